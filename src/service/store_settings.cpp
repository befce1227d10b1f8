/*
 * Resolves each store setting at call time, environment variable first and compiled default
 * second; storeUrl builds on the host found this way, so an override reaches the next URL built.
 */
#include "service/store_settings.h"

#include <cstdlib>

#ifndef TAVRINEL_DEFAULT_STORE_HOST
#error "TAVRINEL_DEFAULT_STORE_HOST must be defined by the build"
#endif
#ifndef TAVRINEL_DEFAULT_FILES_HOST
#error "TAVRINEL_DEFAULT_FILES_HOST must be defined by the build"
#endif
#ifndef TAVRINEL_DEFAULT_CA_FILE
#error "TAVRINEL_DEFAULT_CA_FILE must be defined by the build"
#endif

namespace {

// Read on every call, so a test or a demo can point the client elsewhere without rebuilding.
std::string settingOr(const char* variable, const char* compiledDefault) {
    const char* value = std::getenv(variable);
    // A variable set to empty text counts as unset and yields the compiled default.
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return compiledDefault;
}

}  // namespace

std::string storeApiHost() {
    return settingOr("TAVRINEL_STORE_HOST", TAVRINEL_DEFAULT_STORE_HOST);
}

std::string filesHost() {
    return settingOr("TAVRINEL_FILES_HOST", TAVRINEL_DEFAULT_FILES_HOST);
}

std::string caFile() {
    return settingOr("TAVRINEL_CA_FILE", TAVRINEL_DEFAULT_CA_FILE);
}

std::string storeUrl(std::string_view path) {
    std::string url = "https://" + storeApiHost();
    url += path;
    return url;
}
