/*
 * Opens libzip once and fills a table of function pointers that the rest of the program calls
 * through. The table is handed out complete or not at all, so a caller needs one null test on the
 * result and none on the single pointers.
 */
#include "platform/zip_library.h"

#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// Kept open for the life of the process.
const ZipLibrary* openZip() {
    void* library = ::dlopen("libzip.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "Tavrinel2: libzip cannot be opened: %s\n", ::dlerror());
        return nullptr;
    }
    // Static, because the returned address must stay valid after this function ends.
    static ZipLibrary zip;
    // The chain stops at the first missing symbol and may leave the table half filled; the nullptr
    // returned below keeps it from callers.
    const bool found =
        resolveSymbol(library, "zip_error_init", zip.errorInit) &&
        resolveSymbol(library, "zip_error_fini", zip.errorFini) &&
        resolveSymbol(library, "zip_source_buffer_create", zip.sourceBufferCreate) &&
        resolveSymbol(library, "zip_source_free", zip.sourceFree) &&
        resolveSymbol(library, "zip_open_from_source", zip.openFromSource) &&
        resolveSymbol(library, "zip_discard", zip.discard) &&
        resolveSymbol(library, "zip_name_locate", zip.nameLocate) &&
        resolveSymbol(library, "zip_get_name", zip.getName) &&
        resolveSymbol(library, "zip_get_num_entries", zip.getNumEntries) &&
        resolveSymbol(library, "zip_file_get_external_attributes", zip.fileGetExternalAttributes) &&
        resolveSymbol(library, "zip_stat_init", zip.statInit) &&
        resolveSymbol(library, "zip_stat_index", zip.statIndex) &&
        resolveSymbol(library, "zip_fopen_index", zip.fopenIndex) &&
        resolveSymbol(library, "zip_fread", zip.fread) && resolveSymbol(library, "zip_fclose", zip.fclose);
    if (!found) {
        std::fprintf(stderr, "Tavrinel2: libzip lacks a function it should have\n");
        return nullptr;
    }
    return &zip;
}

}  // namespace

const ZipLibrary* zipLibrary() {
    // A failure is kept as well: later calls get the same nullptr and do not try again.
    static const ZipLibrary* const library = openZip();
    return library;
}
