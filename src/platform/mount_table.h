#pragma once

#include <string>
#include <string_view>
#include <vector>

// One line of a mountinfo table (proc_pid_mountinfo(5)):
// "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS".
// The paths, the type and the source are unescaped; the option lists are kept as written, since
// their own commas and equals signs are escaped the same way.
struct MountEntry {
    unsigned id = 0;
    unsigned parentId = 0;
    std::string device;  // "major:minor", as /sys/class/block/*/dev writes it
    std::string root;
    std::string mountPoint;
    std::string options;
    std::vector<std::string> optionalFields;  // "shared:1", "master:2" ...
    std::string type;
    std::string source;
    std::string superOptions;

    bool operator==(const MountEntry&) const = default;
};

// The mounts of a mountinfo text in its order (a later mount at the same place is on top). A line that
// does not have that form is skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// This process's mounts (/proc/self/mountinfo); empty when they cannot be read.
std::vector<MountEntry> readMountInfo();
