#pragma once

#include <sys/mount.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

// A small tmpfs of the test's own, filled up on purpose. Mounting needs root (CI runs as root).
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where, size_t bytes) : where_(where) {
        std::filesystem::create_directories(where_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ =
            ::mount("tavrinel-test", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Writes up to `bytes` into `name`, as far as the disk takes them.
    void fill(const std::string& name, size_t bytes) const {
        std::FILE* file = std::fopen((where_ / name).c_str(), "wb");
        const std::string block(64 * 1024, 'f');
        for (size_t written = 0; file != nullptr && written < bytes; written += block.size()) {
            if (std::fwrite(block.data(), 1, block.size(), file) != block.size() || std::fflush(file) != 0) {
                break;
            }
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace testing_support
