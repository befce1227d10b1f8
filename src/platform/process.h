#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Starts `program` with `args` as its arguments, never through a shell. A program name without a
// slash is looked up in PATH. With a `workDir`, the child starts there. The caller waits for it.
std::optional<pid_t> startProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& workDir = {});

// The same for a program nobody waits for: its exit status is collected in the background.
bool launchDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& workDir = {});
