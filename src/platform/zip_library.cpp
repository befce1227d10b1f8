#include "platform/zip_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Kept open for the life of the process.
const ZipLibrary* openZip() {
    void* library = ::dlopen("libzip.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "Tavrinel2: libzip cannot be opened: %s\n", ::dlerror());
        return nullptr;
    }
    static ZipLibrary zip;
    const bool found = resolve(library, "zip_error_init", zip.errorInit) &&
                       resolve(library, "zip_error_fini", zip.errorFini) &&
                       resolve(library, "zip_source_buffer_create", zip.sourceBufferCreate) &&
                       resolve(library, "zip_source_free", zip.sourceFree) &&
                       resolve(library, "zip_open_from_source", zip.openFromSource) &&
                       resolve(library, "zip_discard", zip.discard) &&
                       resolve(library, "zip_name_locate", zip.nameLocate) &&
                       resolve(library, "zip_get_name", zip.getName) &&
                       resolve(library, "zip_get_num_entries", zip.getNumEntries) &&
                       resolve(library, "zip_file_get_external_attributes", zip.fileGetExternalAttributes) &&
                       resolve(library, "zip_stat_init", zip.statInit) &&
                       resolve(library, "zip_stat_index", zip.statIndex) &&
                       resolve(library, "zip_fopen_index", zip.fopenIndex) &&
                       resolve(library, "zip_fread", zip.fread) && resolve(library, "zip_fclose", zip.fclose);
    if (!found) {
        std::fprintf(stderr, "Tavrinel2: libzip lacks a function it should have\n");
        return nullptr;
    }
    return &zip;
}

}  // namespace

const ZipLibrary* zipLibrary() {
    static const ZipLibrary* const library = openZip();
    return library;
}
