/*
 * Finds the root filesystem's UUID and its numeric id. The UUID comes from a kernel request if
 * allowed and answered; otherwise the mount table gives the root's device number, which is matched
 * against the devices behind the by-uuid links. The id is a separate query, limited to certain
 * filesystem types.
 */
#include "identity/volume_source_linux.h"

#include "platform/mount_table.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace identity {

namespace {

// Declared here because the C library's kernel headers may predate the request (Linux 6.5).
struct FsUuid2 {
    uint8_t len;
    uint8_t uuid[16];
};
// The request number encodes the structure's size, so the layout above must stay as the kernel
// defines it.
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid2);

std::optional<std::string> kernelUuid(const std::filesystem::path& root) {
    const UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    FsUuid2 answer{};
    // The request fails where the kernel or filesystem does not support it; the upper bound on the
    // length keeps the loops below inside the array.
    if (::ioctl(fd.get(), kGetFsUuid, &answer) != 0 || answer.len == 0 || answer.len > sizeof answer.uuid)
        return std::nullopt;
    // A filesystem made without a UUID reports the nil UUID, which names nothing.
    if (std::all_of(answer.uuid, answer.uuid + answer.len, [](uint8_t b) { return b == 0; }))
        return std::nullopt;
    std::string text;
    // Produces lowercase digits without hyphens, whereas a link name is returned as it is spelled.
    for (uint8_t i = 0; i < answer.len; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", answer.uuid[i]);
        text += digits;
    }
    return text;
}

}  // namespace

std::optional<std::string> rootDeviceNumber(const std::string& mountinfo) {
    std::optional<std::string> device;
    for (const MountEntry& mount : parseMountInfo(mountinfo)) {
        // No break here: a later mount on "/" covers the earlier ones and must win.
        if (mount.mountPoint == "/")
            device = mount.device;
    }
    return device;
}

std::optional<std::string> uuidLinkFor(const PublicFiles& files, const std::string& deviceNumber) {
    for (const auto& name : files.list("dev/disk/by-uuid")) {
        const auto target = files.linkTarget("dev/disk/by-uuid/" + name);
        if (!target)
            continue;
        // Only the link's last component matters: "../../sda2" leads to sys/class/block/sda2/dev,
        // whose line, such as "8:2", is compared with the wanted number.
        const auto number = files.readLine("sys/class/block/" + target->filename().string() + "/dev");
        if (number && *number == deviceNumber)
            return name;
    }
    return std::nullopt;
}

std::optional<std::string> readRootVolumeUuid(const PublicFiles& files, bool askKernel) {
    if (askKernel) {
        if (auto uuid = kernelUuid(files.root()))
            return uuid;
    }
    const auto mountinfo = files.read("proc/self/mountinfo");
    if (!mountinfo)
        return std::nullopt;
    const auto device = rootDeviceNumber(*mountinfo);
    if (!device)
        return std::nullopt;
    return uuidLinkFor(files, *device);
}

std::optional<std::array<uint32_t, 2>> queryRootFilesystemId(const PublicFiles& files) {
    struct statfs st {};
    if (::statfs(files.root().c_str(), &st) != 0)
        return std::nullopt;
    const auto type = static_cast<unsigned long>(st.f_type);
    // The ext4 magic number is shared by ext2 and ext3, so those pass too.
    if (type != EXT4_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC)
        return std::nullopt;
    return std::array<uint32_t, 2>{static_cast<uint32_t>(st.f_fsid.__val[0]),
                                   static_cast<uint32_t>(st.f_fsid.__val[1])};
}

}  // namespace identity
