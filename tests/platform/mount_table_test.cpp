/*
 * Checks how mountinfo text is turned into MountEntry values. The first test feeds single lines
 * and compares whole entries, the second feeds several lines to check order and skipping, and the
 * last reads the table of the running process. A line that breaks the format yields no entry, and
 * the lines around it are still read.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// MountEntry, outside the anonymous one. Brackets surround the fields that may be empty or hold
// blanks, so that a failed comparison shows where they begin and end.
void PrintTo(const MountEntry& m, std::ostream* out) {
    *out << m.id << " " << m.parentId << " " << m.device << " [" << m.root << "] [" << m.mountPoint << "] "
         << m.options << " (" << m.optionalFields.size() << " optional) - [" << m.type << "] [" << m.source
         << "] " << m.superOptions;
}

namespace {

// A case without an entry stands for a line that has to be rejected. The fields are separated by
// single blanks: two blanks in a row enclose an empty field. That is valid for the source, as in
// "tmpfs  rw,size=10k", but not for the parent id, as in "22  1 8:1", where an empty field is no
// number.
TEST(MountTable, ReadsEachLineAsTheKernelWritesIt) {
    struct Case {
        const char* what;
        std::string line;
        std::optional<MountEntry> entry;
    };
    // An escape is a backslash with three octal digits that fit one byte: \040 is 32, a blank;
    // \011 is 9, a tab; \012 is 10, a line feed; \043 is 35, a hash; \134 is 92, the backslash
    // itself. In the case where backslashes stay, 9 is no octal digit, \0 and \04 are too short,
    // and \400 would be 256, one more than a byte holds.
    const Case cases[] = {
        {"the example of the manual",
         "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
         MountEntry{36,
                    35,
                    "98:0",
                    "/mnt1",
                    "/mnt2",
                    "rw,noatime",
                    {"master:1"},
                    "ext3",
                    "/dev/root",
                    "rw,errors=continue"}},
        {"no optional fields", "22 1 8:1 / / rw - ext4 /dev/sda1 rw",
         MountEntry{22, 1, "8:1", "/", "/", "rw", {}, "ext4", "/dev/sda1", "rw"}},
        {"two optional fields",
         "41 22 0:45 / /mnt/share rw shared:7 master:2 - cifs //nas/games rw,vers=3.1.1",
         MountEntry{41,
                    22,
                    "0:45",
                    "/",
                    "/mnt/share",
                    "rw",
                    {"shared:7", "master:2"},
                    "cifs",
                    "//nas/games",
                    "rw,vers=3.1.1"}},
        {"a blank, a tab, a line feed and a backslash in the paths and the source",
         R"(43 22 8:17 /sub\040dir /media/my\040disk\011a\012b\134c rw - ext4 /dev/disk/by-label/My\040Disk rw)",
         MountEntry{43,
                    22,
                    "8:17",
                    "/sub dir",
                    "/media/my disk\ta\nb\\c",
                    "rw",
                    {},
                    "ext4",
                    "/dev/disk/by-label/My Disk",
                    "rw"}},
        {"a hash, which newer kernels escape too", R"(44 22 0:50 / /srv/a\043b rw - tmpfs tmpfs rw)",
         MountEntry{44, 22, "0:50", "/", "/srv/a#b", "rw", {}, "tmpfs", "tmpfs", "rw"}},
        {"backslashes that start no escape stay", R"(45 22 0:51 / /x\9y\0\400 rw - tmpfs a\04 rw)",
         MountEntry{45, 22, "0:51", "/", R"(/x\9y\0\400)", "rw", {}, "tmpfs", R"(a\04)", "rw"}},
        {"an empty source is an empty field", "46 22 0:52 / /run/empty rw - tmpfs  rw,size=10k",
         MountEntry{46, 22, "0:52", "/", "/run/empty", "rw", {}, "tmpfs", "", "rw,size=10k"}},
        {"a type with a subtype", "47 22 0:53 / /srv/remote rw - fuse.sshfs me@host:/ rw,user_id=1000",
         MountEntry{
             47, 22, "0:53", "/", "/srv/remote", "rw", {}, "fuse.sshfs", "me@host:/", "rw,user_id=1000"}},
        {"no separator", "22 1 8:1 / / rw ext4 /dev/sda1 rw", std::nullopt},
        {"the separator without three fields after it", "22 1 8:1 / / rw - ext4 /dev/sda1", std::nullopt},
        {"the separator among the first six fields", "22 1 8:1 / - rw ext4 /dev/sda1 rw", std::nullopt},
        {"an id that is no number", "x 1 8:1 / / rw - ext4 /dev/sda1 rw", std::nullopt},
        {"a device without its minor", "22 1 8 / / rw - ext4 /dev/sda1 rw", std::nullopt},
        {"a device that is no number", "22 1 8:b / / rw - ext4 /dev/sda1 rw", std::nullopt},
        {"blanks in place of single separators", "22  1 8:1 / / rw - ext4 /dev/sda1 rw", std::nullopt},
        {"an empty line", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<MountEntry> entries = parseMountInfo(c.line + "\n");
        // A rejected line leaves the vector empty, which becomes nullopt here so that it can be
        // compared with the expectation directly.
        const std::optional<MountEntry> entry =
            entries.empty() ? std::nullopt : std::optional<MountEntry>(entries.front());
        // Without this check a second entry made from the same line would go unnoticed, since only
        // the first is compared.
        EXPECT_LE(entries.size(), 1u) << c.what;
        EXPECT_EQ(entry, c.entry) << c.what;
    }
}

TEST(MountTable, KeepsTheOrderOfTheTextAndSkipsOnlyTheBadLines) {
    const std::vector<MountEntry> entries = parseMountInfo(
        "25 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "garbage\n"
        "\n"
        "28 25 254:1 / / rw - ext4 /dev/vda1 rw\n"
        "30 28 8:1 / /boot/efi rw - vfat /dev/sda1 rw");  // the last line without its line feed
    // The ids are enough to show both which lines survived and in which order: 25, 28 and 30,
    // without the garbage and the empty line between them.
    std::vector<unsigned> ids;
    for (const MountEntry& e : entries) {
        ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{25, 28, 30}));
}

TEST(MountTable, ThisProcessHasARoot) {
    const std::vector<MountEntry> entries = readMountInfo();
    // The root mount is the one entry looked for, because the other mounts differ from machine to
    // machine.
    EXPECT_TRUE(
        std::any_of(entries.begin(), entries.end(), [](const MountEntry& e) { return e.mountPoint == "/"; }));
}

}  // namespace
