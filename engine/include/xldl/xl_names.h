#pragma once

// The names the engine keeps for itself, on both sides of the interface. A download's temporary files are
// named after its file with one of these endings, so no file the engine is asked for may end in one: the
// engine refuses such a name (kXlReservedFileName), and the client refuses it before it gets that far.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace xldl {

// The longest file name the engine takes, in bytes: what a Linux folder keeps (NAME_MAX).
inline constexpr std::size_t kMaxFileNameBytes = 255;

inline constexpr std::string_view kPartSuffix = ".part";                 // the bytes written so far
inline constexpr std::string_view kStateSuffix = ".part.state";          // the record a resume starts from
inline constexpr std::string_view kStateTempSuffix = ".part.state.new";  // the record while it is replaced
inline constexpr std::array<std::string_view, 3> kTemporarySuffixes = {kPartSuffix, kStateSuffix,
                                                                       kStateTempSuffix};

// The ending of `name` that makes it one of the engine's temporary names, or an empty view.
constexpr std::string_view temporarySuffixOf(std::string_view name) {
    for (const std::string_view suffix : kTemporarySuffixes) {
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            return suffix;
        }
    }
    return {};
}

constexpr bool isTemporaryFileName(std::string_view name) {
    return !temporarySuffixOf(name).empty();
}

// A download's temporary files are "<stem>.part", "<stem>.part.state" and "<stem>.part.state.new" beside
// its file. The stem is the file's name wherever all three fit in a name; a longer name's stem is its
// beginning and a hash of the whole name, ending in ".part" so that it can be no file's own name (and so
// no other download's stem). The same name always gives the same stem: a later run finds what an earlier
// one left. Empty, and so are the names made from it, only when the hash could not be made. These are
// made by the xldl_names library, which the client links as well as the engine: whatever looks at a
// download's temporary files finds them under the engine's names.
std::string temporaryStem(const std::string& fileName);
std::string partFileName(const std::string& fileName);

// The part of the download that `temporaryName` (one ending in a temporary suffix) belongs to.
std::string partOwning(std::string_view temporaryName);

}  // namespace xldl
