#pragma once

#include "resume_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xldl {

// The file a resume record lives in holds two slots of one size, written in turn and in place. The file
// is made once, while the disk has room, and every later record overwrites the older slot within the
// file's own blocks: a disk that filled meanwhile still takes the newest progress. A slot is the line
// "xldl-slot <sequence> <length> <checksum>", the record's text and zeros to its end; a slot that a
// crash cut short fails its checksum, and the other one, a record older, is read instead.

// One slot of `slotBytes` holding `state` as record number `sequence`; empty when it does not fit.
std::string encodeStateSlot(const ResumeState& state, uint64_t sequence, size_t slotBytes);
// The newest whole record of a record file's bytes. The file of an older engine, one record's text, is
// read as well.
std::optional<ResumeState> decodeStateFile(std::string_view bytes);

// Reads the record file `name` in the folder open as `folderFd`: at most a small size, and only from a
// regular file.
std::optional<ResumeState> readStateFile(int folderFd, const std::string& name);
// Writes `state` into the record file `name`: in place when the file there is one of slots that the
// record fits, else into a file made anew as `tempName`, synced and renamed over it. Where the disk has
// no room for that, the record goes in place with only the largest of its ranges that fit: a record may
// claim less than is written, never more. False when nothing could be written (errno in `error`); the
// newest record written before then stays readable.
bool writeStateFile(int folderFd, const std::string& name, const std::string& tempName,
                    const ResumeState& state, int* error = nullptr);

}  // namespace xldl
