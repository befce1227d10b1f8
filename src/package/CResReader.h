#pragma once

#include "package/bootstrap_context.h"
#include "package/package_format.h"
#include "platform/unique_fd.h"
#include "tasks/singleton.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Reads the resource package appended to the running executable: finds its header near the end of
// the file, loads the index and hands out entries unscrambled and checked.
//
// The file is opened once, when the reader is made, and every operation reads through that descriptor:
// replacing the executable on disk (a later start installing a new copy) cannot change what a running
// client reads. Used on the UI thread during start-up only.
class CResReader : public Util::Singleton<CResReader> {
public:
    // Reads the running executable, the very file it was started from.
    CResReader();
    // Reads `file` instead (tests, tools).
    explicit CResReader(std::filesystem::path file);
    ~CResReader() override;

    // The header's position counted back from the end of the file (negative), or 0 when no header
    // starts within the search window at the end of the file.
    std::int64_t Locate() const;
    // Reads the header at `offset` (as Locate returns it) and appends its index to `entries`. True
    // when `entries` is not empty afterwards; false when the index could not be read completely.
    bool LoadIndex(std::int64_t offset);
    // Replaces `out` with the data of the entry called `name` (compared ignoring case). Every entry of
    // that name is tried in index order and the last one that passes its CRC wins; an entry that fails
    // its CRC is skipped. False when none passed or a read failed, `out` then holding what the last
    // passing entry gave, if any.
    bool ReadEntry(std::string_view name, std::vector<std::uint8_t>& out) const;

    // Installs the engine files, keeps the channel and, unless this is the installed copy, hands over
    // to the installed copy. 0 when start-up must stop, non-zero when it goes on; after starting the
    // installed copy it ends the process through `context.endProcess`. The installed copy first looks
    // at the program it was installed from: when that has become another build, it installs that build
    // and runs the new copy in its place through `context.exec`.
    int Bootstrap(BootstrapContext& context) const;

    std::filesystem::path path;
    std::vector<std::uint8_t> key;
    std::vector<package::PackageEntry> entries;

private:
    UniqueFd file_;
};
