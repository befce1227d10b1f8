#include "package/install_origin.h"

#include "platform/atomic_file.h"
#include "platform/plain_name.h"
#include "platform/small_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOriginFile = "Origin.dat";
// PATH_MAX: a record longer than any path names none.
constexpr std::size_t kMaxOriginBytes = 4096;

bool isPlainAbsolutePath(std::string_view path) {
    return path.size() > 1 && path.size() <= kMaxOriginBytes && path.front() == '/' &&
           isPlainRelativePath(path.substr(1));
}

}  // namespace

std::optional<fs::path> readInstallOrigin(const fs::path& installDir) {
    SmallFile record = readSmallFile(installDir / kOriginFile, kMaxOriginBytes);
    if (record.result != SmallFileRead::Ok || !isPlainAbsolutePath(record.content)) {
        return std::nullopt;
    }
    return fs::path(std::move(record.content));
}

void recordInstallOrigin(const fs::path& installDir, const fs::path& origin, const fs::path& installed) {
    std::error_code ec;
    if (!isPlainAbsolutePath(origin.native()) || fs::equivalent(origin, installed, ec)) {
        return;
    }
    if (readInstallOrigin(installDir) != origin) {
        writeFileAtomically(installDir / kOriginFile, origin.native(), 0644);
    }
}

bool isStartableFile(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}
