#include "state_file.h"

#include "http_headers.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace xldl {

namespace {

constexpr std::string_view kSlotMagic = "xldl-slot ";
// How a record began before it had slots.
constexpr std::string_view kOlderRecord = "xldl-resume 1\n";
// Two slots of a few lines and at most a few thousand ranges.
constexpr size_t kMaxFileBytes = 256 * 1024;
constexpr size_t kSlotAlign = 4096;
// The slot's first line at its longest: magic, two 20-digit numbers, 16 hex digits, blanks, newline.
constexpr size_t kSlotHeadBytes = 80;

uint64_t checksum(std::string_view head, std::string_view text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const std::string_view part : {head, text}) {
        for (const char c : part) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
    return hash;
}

std::string hex(uint64_t value) {
    std::string text(16, '0');
    for (size_t i = 16; i-- > 0; value >>= 4) {
        text[i] = "0123456789abcdef"[value & 15];
    }
    return text;
}

struct Slot {
    uint64_t sequence = 0;
    ResumeState state;
};

std::optional<Slot> decodeSlot(std::string_view slot) {
    const size_t lineEnd = slot.substr(0, kSlotHeadBytes).find('\n');
    if (lineEnd == std::string_view::npos || slot.substr(0, kSlotMagic.size()) != kSlotMagic) {
        return std::nullopt;
    }
    const std::string_view line = slot.substr(0, lineEnd);
    const size_t sumAt = line.rfind(' ');
    const std::string_view head = line.substr(0, sumAt);
    const std::string_view numbers = head.substr(std::min(kSlotMagic.size(), head.size()));
    const size_t space = numbers.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto sequence = parseDecimal(numbers.substr(0, space));
    const auto length = parseDecimal(numbers.substr(space + 1));
    if (!sequence || !length || static_cast<uint64_t>(*length) > slot.size() - lineEnd - 1) {
        return std::nullopt;
    }
    const std::string_view text = slot.substr(lineEnd + 1, static_cast<size_t>(*length));
    if (line.substr(sumAt + 1) != hex(checksum(head, text))) {
        return std::nullopt;
    }
    auto state = decodeResumeState(text);
    if (!state) {
        return std::nullopt;
    }
    return Slot{static_cast<uint64_t>(*sequence), std::move(*state)};
}

size_t digits(int64_t value) {
    return std::to_string(value).size();
}

// `state` with the largest of its ranges that fit a slot of `slotBytes`.
ResumeState fitted(const ResumeState& state, size_t slotBytes) {
    ResumeState kept = state;
    kept.ranges.clear();
    const size_t fixed = kSlotHeadBytes + encodeResumeState(kept).size();
    size_t room = slotBytes > fixed ? slotBytes - fixed : 0;
    std::vector<std::pair<int64_t, int64_t>> bySize = state.ranges;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
    for (const auto& range : bySize) {
        const size_t cost = digits(range.first) + digits(range.second) + 2;  // " a-b"
        if (cost <= room) {
            kept.ranges.push_back(range);
            room -= cost;
        }
    }
    std::sort(kept.ranges.begin(), kept.ranges.end());
    return kept;
}

bool writeAll(int fd, const std::string& bytes, off_t offset) {
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                                   offset + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> readAll(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxFileBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    for (size_t got = 0; got < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return bytes;
}

// Where the next record goes in a record file that is already there.
struct Room {
    size_t slotBytes = 0;  // 0: the file is not one to write in place
    int slot = 0;
    uint64_t sequence = 1;
};

Room roomIn(int fd) {
    struct stat st {};
    // Written through only when the file is nothing but the record: never another name's file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size <= 0 ||
        st.st_size % (2 * kSlotAlign) != 0) {
        return {};
    }
    const auto bytes = readAll(fd);
    if (!bytes) {
        return {};
    }
    Room room;
    room.slotBytes = bytes->size() / 2;
    const std::string_view all = *bytes;
    const auto first = decodeSlot(all.substr(0, room.slotBytes));
    const auto second = decodeSlot(all.substr(room.slotBytes));
    // The slot of the newest record is left alone.
    if (first && (!second || first->sequence >= second->sequence)) {
        room.slot = 1;
        room.sequence = first->sequence + 1;
    } else if (second) {
        room.sequence = second->sequence + 1;
    }
    return room;
}

bool writeSlot(int fd, const Room& room, const ResumeState& state) {
    const std::string slot = encodeStateSlot(state, room.sequence, room.slotBytes);
    return !slot.empty() && writeAll(fd, slot, static_cast<off_t>(room.slotBytes) * room.slot) &&
           ::fdatasync(fd) == 0;
}

// A new record file: the record in the first slot, the second written as zeros so that the file holds
// every block it will ever need.
bool makeAnew(int folderFd, const std::string& name, const std::string& tempName, const ResumeState& state) {
    const size_t needed = kSlotHeadBytes + encodeResumeState(state).size();
    // Room for twice the ranges: a record grows as the segments split.
    size_t slotBytes = (2 * needed + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
    slotBytes = std::min(slotBytes, kMaxFileBytes / 2);
    std::string bytes = encodeStateSlot(state, 1, slotBytes);
    if (bytes.empty()) {
        bytes = encodeStateSlot(fitted(state, slotBytes), 1, slotBytes);
    }
    bytes.resize(2 * slotBytes, '\0');
    // Made anew: whatever has the name (a link to another file, say) is not written through.
    ::unlinkat(folderFd, tempName.c_str(), 0);
    UniqueFd file(
        ::openat(folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    const bool ok = file && writeAll(file.get(), bytes, 0) && ::fdatasync(file.get()) == 0 && file.close() &&
                    ::renameat(folderFd, tempName.c_str(), folderFd, name.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlinkat(folderFd, tempName.c_str(), 0);
        errno = error;
    }
    return ok;
}

}  // namespace

std::string encodeStateSlot(const ResumeState& state, uint64_t sequence, size_t slotBytes) {
    const std::string text = encodeResumeState(state);
    const std::string head =
        std::string(kSlotMagic) + std::to_string(sequence) + " " + std::to_string(text.size());
    std::string slot = head + " " + hex(checksum(head, text)) + "\n" + text;
    if (slot.size() > slotBytes) {
        return {};
    }
    slot.resize(slotBytes, '\0');
    return slot;
}

std::optional<ResumeState> decodeStateFile(std::string_view bytes) {
    if (bytes.substr(0, kOlderRecord.size()) == kOlderRecord) {
        return decodeResumeState(bytes);
    }
    if (bytes.empty() || bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    auto first = decodeSlot(bytes.substr(0, bytes.size() / 2));
    auto second = decodeSlot(bytes.substr(bytes.size() / 2));
    if (first && second) {
        if (first->sequence == second->sequence) {
            return std::nullopt;  // no telling which is newer
        }
        return std::move(first->sequence > second->sequence ? first->state : second->state);
    }
    if (first) {
        return std::move(first->state);
    }
    if (second) {
        return std::move(second->state);
    }
    return std::nullopt;
}

std::optional<ResumeState> readStateFile(int folderFd, const std::string& name) {
    const UniqueFd file(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    const auto bytes = file ? readAll(file.get()) : std::nullopt;
    return bytes ? decodeStateFile(*bytes) : std::nullopt;
}

bool writeStateFile(int folderFd, const std::string& name, const std::string& tempName,
                    const ResumeState& state, int* error) {
    const UniqueFd file(::openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    const Room room = file ? roomIn(file.get()) : Room{};
    if (room.slotBytes > 0 && writeSlot(file.get(), room, state)) {
        return true;
    }
    if (makeAnew(folderFd, name, tempName, state)) {
        return true;
    }
    const int failure = errno;
    // No room for a file of slots that the record fits: the one there takes what fits of it.
    if (room.slotBytes > 0 && writeSlot(file.get(), room, fitted(state, room.slotBytes))) {
        return true;
    }
    if (error != nullptr) {
        *error = failure;
    }
    return false;
}

}  // namespace xldl
