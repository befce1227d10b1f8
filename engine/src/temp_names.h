#pragma once

#include <string>
#include <string_view>

namespace xldl {

// A download's temporary files are "<stem>.part", "<stem>.part.state" and "<stem>.part.state.new" beside
// its file. The stem is the file's name wherever all three fit in a name; a longer name's stem is its
// beginning and a hash of the whole name, ending in ".part" so that it can be no file's own name (and so
// no other download's stem). The same name always gives the same stem: a later run finds what an earlier
// one left. Empty, and so are the names made from it, only when the hash could not be made.
std::string temporaryStem(const std::string& fileName);
std::string partFileName(const std::string& fileName);

// The part of the download that `temporaryName` (one ending in a temporary suffix) belongs to.
std::string partOwning(std::string_view temporaryName);

}  // namespace xldl
