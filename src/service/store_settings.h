#pragma once

#include <string>
#include <string_view>

// Where the store lives and whom to trust. Each value is compiled in and can be overridden by the
// environment variable of the same name (TAVRINEL_STORE_HOST, TAVRINEL_FILES_HOST, TAVRINEL_CA_FILE).
std::string storeApiHost();
std::string filesHost();
// Path of a CA file; empty for the system's trust store. With a file, only that CA is trusted.
std::string caFile();

// "https://" + storeApiHost() + path.
std::string storeUrl(std::string_view path);
