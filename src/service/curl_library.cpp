#include "service/curl_library.h"

#include "service/curl_dependencies.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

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
    const bool found = resolve(library, "curl_global_init", globalInit) &&
                       resolve(library, "curl_easy_init", curl.easyInit) &&
                       resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                       resolve(library, "curl_easy_perform", curl.easyPerform) &&
                       resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                       resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                       resolve(library, "curl_slist_append", curl.slistAppend) &&
                       resolve(library, "curl_slist_free_all", curl.slistFreeAll);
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
