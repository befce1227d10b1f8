#pragma once

#include <filesystem>

// The full path of the running executable; empty when it cannot be read.
std::filesystem::path runningExecutablePath();
