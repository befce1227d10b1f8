#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace download_testing {

// The SHA-256 of a file's bytes as hex; empty when it cannot be read.
std::string sha256OfFile(const std::filesystem::path& file);
std::string sha256Of(std::string_view bytes);

// `size` bytes that differ at every offset, the same for the same seed.
std::string randomBytes(size_t size, uint64_t seed = 1);

// A large file written quickly: a hole almost everywhere, but an 8-byte stamp of its own offset every
// 64 KiB, so a byte written at a wrong place still shows in the digest.
void writeStampedSparseFile(const std::filesystem::path& file, int64_t size);

}  // namespace download_testing
