#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int exitCode = -1;   // -1 when it could not be started or did not exit normally
    std::string output;  // standard output, and standard error too when asked for
};

struct ProgramOptions {
    // Exactly this environment; none: the test's own.
    std::optional<std::map<std::string, std::string>> environment;
    bool withStandardError = false;
};

// Runs `program` with `args`, waits for it and collects what it prints.
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

}  // namespace testing_support
