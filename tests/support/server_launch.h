#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// What the launchers of the system's servers (nginx, the proxies) share.

// A port on 127.0.0.1 nobody listens on right now; 0 when none could be had. Another process may take it
// before the server does: the server then fails to start and the caller tries another.
int freeLoopbackPort();

// The whole of a text file the server wrote (its pid file, its log); empty when it cannot be read.
std::string readText(const std::filesystem::path& file);

}  // namespace testing_support
