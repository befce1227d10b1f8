/*
 * Creates temporary folders for tests and deletes them in destructors, and holds the small file
 * helpers tests use with them. TempHome also points the home variables into its folder through
 * ScopedEnv objects that live as long as it does.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tavrinel-test-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so the string must be writable and holds the created
    // folder's name afterwards.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

}  // namespace

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

TempHome::TempHome() : root_(makeTempDir()) {
    env_.push_back(std::make_unique<ScopedEnv>("HOME", root_.string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", configHome().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", dataHome().string()));
    env_.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", (root_ / ".cache").string()));
    // A desktop session may name its desktop folder in the environment: not this home's.
    env_.push_back(std::make_unique<ScopedEnv>("XDG_DESKTOP_DIR", std::nullopt));
    fs::create_directories(configHome());
    fs::create_directories(dataHome());
}

TempHome::~TempHome() {
    // Ended before the removal, so that the environment no longer names a folder that is gone.
    env_.clear();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void writeFile(const fs::path& file, const std::string& text, bool executable) {
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    {
        // The inner block closes the file before its mode changes and before a caller can run it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    if (executable) {
        fs::permissions(file, fs::perms(0755), fs::perm_options::replace);
    }
}

// Returns an empty string for a file that cannot be opened.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testing_support
