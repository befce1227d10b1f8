#pragma once

#include <zip.h>

// libzip, opened at run time rather than linked: it brings libcrypto with it, whose loading every start
// would otherwise wait for before `main`. Start-up opens it on a thread of its own before the skin is
// read (see main), and the few reads of zip archives go through this table.
struct ZipLibrary {
    void (*errorInit)(zip_error_t*) = nullptr;
    void (*errorFini)(zip_error_t*) = nullptr;
    zip_source_t* (*sourceBufferCreate)(const void*, zip_uint64_t, int, zip_error_t*) = nullptr;
    void (*sourceFree)(zip_source_t*) = nullptr;
    zip_t* (*openFromSource)(zip_source_t*, int, zip_error_t*) = nullptr;
    void (*discard)(zip_t*) = nullptr;
    zip_int64_t (*nameLocate)(zip_t*, const char*, zip_flags_t) = nullptr;
    const char* (*getName)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    zip_int64_t (*getNumEntries)(zip_t*, zip_flags_t) = nullptr;
    int (*fileGetExternalAttributes)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*,
                                     zip_uint32_t*) = nullptr;
    void (*statInit)(zip_stat_t*) = nullptr;
    int (*statIndex)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*) = nullptr;
    zip_file_t* (*fopenIndex)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t) = nullptr;
    int (*fclose)(zip_file_t*) = nullptr;
};

// The library, opened on the first call (a call on another thread meanwhile waits for that one);
// nullptr when libzip cannot be opened, and then no archive can be read.
const ZipLibrary* zipLibrary();
