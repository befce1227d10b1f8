#include "service/curl_library.h"

#include "platform/shared_library.h"
#include "service/curl_dependencies.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// Kept open for the life of the process: transfers and the download engine share it.
const CurlLibrary* openCurl() {
    // One library at a time: the loader's lock is held for each opening, and another thread that opens
    // a library or starts a thread meanwhile (the UI thread at start-up) waits for one, not for all.
    for (const char* const* name = kCurlDependencies; *name != nullptr; ++name) {
        ::dlopen(*name, RTLD_LAZY | RTLD_LOCAL);
    }
    void* library = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "Tavrinel2: libcurl cannot be opened: %s\n", ::dlerror());
        return nullptr;
    }
    static CurlLibrary curl;
    using Init = CURLcode (*)(long);
    Init globalInit = nullptr;
    const bool found = resolveSymbol(library, "curl_global_init", globalInit) &&
                       resolveSymbol(library, "curl_easy_init", curl.easyInit) &&
                       resolveSymbol(library, "curl_easy_setopt", curl.easySetopt) &&
                       resolveSymbol(library, "curl_easy_perform", curl.easyPerform) &&
                       resolveSymbol(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                       resolveSymbol(library, "curl_easy_cleanup", curl.easyCleanup) &&
                       resolveSymbol(library, "curl_slist_append", curl.slistAppend) &&
                       resolveSymbol(library, "curl_slist_free_all", curl.slistFreeAll);
    if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "Tavrinel2: libcurl cannot be initialised\n");
        return nullptr;
    }
    return &curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    static const CurlLibrary* const library = openCurl();
    return library;
}
