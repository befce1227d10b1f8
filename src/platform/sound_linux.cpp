#include "platform/sound.h"

#include "platform/shared_library.h"

#include <canberra.h>
#include <dlfcn.h>

#include <mutex>

namespace {

// libcanberra is opened on the first sound rather than linked: the program then does not load it and the
// codecs it pulls in at every start, for a sound that plays when a download finishes.
struct SoundContext {
    using Create = int (*)(ca_context**);
    using ChangeProps = int (*)(ca_context*, ...);
    using Play = int (*)(ca_context*, uint32_t, ...);
    using Destroy = int (*)(ca_context*);

    std::mutex lock;
    void* library = nullptr;
    ca_context* context = nullptr;
    Play play = nullptr;
    Destroy destroy = nullptr;
    bool tried = false;

    ~SoundContext() {
        if (context != nullptr && destroy != nullptr) {
            destroy(context);
        }
        if (library != nullptr) {
            ::dlclose(library);
        }
    }

    bool open() {
        if (tried) {
            return context != nullptr;
        }
        tried = true;
        library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return false;
        }
        Create create = nullptr;
        ChangeProps changeProps = nullptr;
        if (!resolveSymbol(library, "ca_context_create", create) ||
            !resolveSymbol(library, "ca_context_change_props", changeProps) ||
            !resolveSymbol(library, "ca_context_play", play) ||
            !resolveSymbol(library, "ca_context_destroy", destroy) || create(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        changeProps(context, CA_PROP_APPLICATION_NAME, "Tavrinel2", nullptr);
        return true;
    }
};

SoundContext& soundContext() {
    static SoundContext instance;
    return instance;
}

}  // namespace

bool playSoundFile(const std::filesystem::path& file) {
    SoundContext& sounds = soundContext();
    const std::lock_guard guard(sounds.lock);
    if (!sounds.open()) {
        return false;
    }
    // The sound server plays the file; this returns as soon as it is queued.
    return sounds.play(sounds.context, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_EVENT_DESCRIPTION,
                       "Download finished", nullptr) == CA_SUCCESS;
}
