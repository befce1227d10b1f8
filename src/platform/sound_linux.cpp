#include "platform/sound.h"

#include <canberra.h>

#include <mutex>

namespace {

// One context for the process, made on first use: connecting to the sound server is the slow part.
struct SoundContext {
    std::mutex lock;
    ca_context* context = nullptr;
    bool failed = false;

    ~SoundContext() {
        if (context != nullptr) {
            ca_context_destroy(context);
        }
    }

    ca_context* get() {
        if (context == nullptr && !failed) {
            failed = ca_context_create(&context) != CA_SUCCESS;
            if (!failed) {
                ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tavrinel2", nullptr);
            }
        }
        return context;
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
    ca_context* context = sounds.get();
    if (context == nullptr) {
        return false;
    }
    // ca_context_play queues the sound and returns; the server plays it.
    return ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_EVENT_DESCRIPTION,
                           "Download finished", nullptr) == CA_SUCCESS;
}
