#pragma once

#include "support/scoped_env.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace testing_support {

// A fresh home folder for one test: HOME and the XDG folders point into a temporary directory,
// which is removed with everything in it afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path configHome() const { return root_ / ".config"; }
    std::filesystem::path dataHome() const { return root_ / ".local" / "share"; }

private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A temporary folder removed with its content at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes `text` to `file`, creating its folders; with `executable`, mode 0755.
void writeFile(const std::filesystem::path& file, const std::string& text, bool executable = false);
std::string readFile(const std::filesystem::path& file);

}  // namespace testing_support
