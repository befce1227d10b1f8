/*
 * Generates the bytes of catalogue files from their names and puts them on disk under a temporary
 * name first. A name is hashed to a seed, the seed and a block number give eight bytes, and those
 * fill a buffer that goes to a ".part" file. A rename then gives the file its real name, and it
 * has to come after the flush, or a crash could leave a file with the right size and the wrong
 * bytes. The single-file path flushes its own descriptor, while the catalogue path writes all its
 * part files, flushes the file system once and then renames.
 */
#include "devstore/paid_files.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace devstore {

namespace {

// The unsigned multiplication is meant to wrap. A change to this hash changes the content made for
// a name, while files already on disk still count as present because just their size is compared.
uint64_t nameSeed(const std::string& name) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : name) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// splitmix64 indexed by the 8-byte block number, so any offset can be produced without the ones before.
uint64_t block(uint64_t seed, uint64_t index) {
    // The index is raised by one so that block 0 already lies one step away from the bare seed.
    uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// write() may take fewer bytes than asked, so the pointer and the remaining length move on by what
// was taken. A call interrupted by a signal is repeated; on other errors errno is left for the
// caller's message.
bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// lstat does not follow a symbolic link, so a link under the target name counts as absent even
// when it leads to a file of the right size. The content is not read.
bool isPresent(const std::filesystem::path& target, uint64_t bytes) {
    struct stat st {};
    return ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_size) == bytes;
}

}  // namespace

// Works from any offset and for any length by cutting the range at 8-byte borders. With offset 13
// and length 10, the first pass takes 3 bytes of block 1 from its byte 5, and the second takes 7
// bytes of block 2.
void fillPaidBytes(const std::string& name, uint64_t offset, char* out, size_t length) {
    const uint64_t seed = nameSeed(name);
    size_t done = 0;
    while (done < length) {
        const uint64_t position = offset + done;
        const uint64_t value = block(seed, position / 8);
        const size_t skip = position % 8;
        const size_t take = std::min<size_t>(8 - skip, length - done);
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) {
            // The lowest byte goes first by shifting, so the output does not depend on the byte
            // order of the machine.
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        }
        std::memcpy(out + done, bytes + skip, take);
        done += take;
    }
}

namespace {

std::filesystem::path partOf(const std::filesystem::path& dir, const PaidFile& file) {
    return dir / (file.file + ".part");
}

// Writes the content of `file` into its part file, made afresh; with `flush`, it is on disk when this
// returns. A part file that cannot be finished is removed.
bool writePart(const std::filesystem::path& dir, const PaidFile& file, bool flush, std::string& error) {
    const std::filesystem::path part = partOf(dir, file);
    ::unlink(part.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink, and
    // O_NOFOLLOW refuses a symbolic link there.
    UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) {
        error = "cannot create " + part.string() + ": " + std::strerror(errno);
        return false;
    }
    constexpr size_t kChunk = size_t{1} << 20;
    // A small file gets a buffer of its own size. A size of 0 gives an empty buffer, the loop
    // below does not run, and an empty file results.
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(kChunk, file.bytes)));
    for (uint64_t offset = 0; offset < file.bytes; offset += kChunk) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunk, file.bytes - offset));
        fillPaidBytes(file.file, offset, buffer.data(), length);
        if (!writeAll(fd.get(), buffer.data(), length)) {
            // The message is built before the unlink, which could overwrite errno.
            error = "cannot write " + part.string() + ": " + std::strerror(errno);
            ::unlink(part.c_str());
            return false;
        }
    }
    // Closing is checked as well, because a write error may be reported only then.
    if ((flush && ::fsync(fd.get()) != 0) || !fd.close()) {
        error = "cannot write " + part.string() + ": " + std::strerror(errno);
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

// Gives a written part file its name.
bool finish(const std::filesystem::path& dir, const PaidFile& file, std::string& error) {
    const std::filesystem::path part = partOf(dir, file);
    // Both names lie in the same directory, so the rename replaces an old file of the wrong size
    // in one step.
    if (::rename(part.c_str(), (dir / file.file).c_str()) != 0) {
        error = "cannot finish " + (dir / file.file).string() + ": " + std::strerror(errno);
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ensurePaidFile(const std::filesystem::path& dir, const PaidFile& file, std::string& error) {
    if (isPresent(dir / file.file, file.bytes)) {
        return true;
    }
    return writePart(dir, file, true, error) && finish(dir, file, error);
}

bool ensurePaidFiles(const std::filesystem::path& dir, const Catalogue& catalogue, std::string& error,
                     const std::function<void(const PaidFile&)>& progress) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    std::vector<const PaidFile*> written;
    for (const auto& file : catalogue.files) {
        if (isPresent(dir / file.file, file.bytes))
            continue;
        if (progress)
            progress(file);
        // A failure here leaves earlier part files behind without their final names. The next run
        // finds those targets missing and makes the part files afresh.
        if (!writePart(dir, file, false, error))
            return false;
        written.push_back(&file);
    }
    if (written.empty()) {
        return true;
    }
    // One flush for all the files rather than one each: a generated catalogue of thousands of small
    // files is ready in a moment, and still no file has its name before its bytes are on disk.
    UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // syncfs writes out the whole file system that holds the folder, which covers the part files
    // although their descriptors are closed by now.
    if (!folder || ::syncfs(folder.get()) != 0) {
        error = "cannot flush " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    for (const PaidFile* file : written) {
        if (!finish(dir, *file, error))
            return false;
    }
    ::fsync(folder.get());
    return true;
}

}  // namespace devstore
