// respack: writes the resource package that the client reads from the end of its executable, and the
// archives that go into it.
#include "package_listing.h"
#include "package_writer.h"
#include "zip_writer.h"

#include "platform/plain_name.h"
#include "platform/rapidjson_config.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed with exit status 2 when the command line itself is wrong; work that fails later goes
// through fail() and exits with 1.
constexpr const char* kUsage =
    "usage: respack --list FILE\n"
    "       respack --append EXECUTABLE NAME=FILE...\n"
    "       respack --out PACKAGE NAME=FILE...\n"
    "       respack --zip ARCHIVE [--dir FOLDER] [--files-json LIST] [ITEM=FILE...]\n"
    "\n"
    "--list     shows the entries of the package at the end of FILE\n"
    "--append   appends a package of the named files to EXECUTABLE\n"
    "--out      writes a package of the named files on its own\n"
    "--zip      writes a ZIP archive of every file below FOLDER and of the named files; with --files-json\n"
    "           also the list {\"files\": [ITEM, ...]} of the named items\n";

// Returns the exit status so that a caller can report and leave in one statement, `return
// fail(...)`.
int fail(const std::string& message) {
    std::cerr << "respack: " << message << "\n";
    return 1;
}

// One NAME=FILE argument taken apart; parseAssignments lets neither part be empty.
struct Assignment {
    std::string name;
    std::string file;
};

// NAME=FILE; empty arguments (a generator expression that named nothing) are skipped.
bool parseAssignments(const std::vector<std::string>& args, std::vector<Assignment>& out,
                      std::string& error) {
    for (const std::string& arg : args) {
        if (arg.empty()) {
            continue;
        }
        // The first "=" splits, so a file path may contain one but a name cannot: "a=b=c" gives
        // the name "a" and the file "b=c".
        const std::size_t eq = arg.find('=');
        // Refuses an empty name ("=x"), an argument without "=" and an empty file ("x=").
        if (eq == 0 || eq == std::string::npos || eq + 1 == arg.size()) {
            error = "expected NAME=FILE, got \"" + arg + "\"";
            return false;
        }
        out.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    }
    return true;
}

// Loads the named files into memory, in argument order, before the target is touched; the first
// unreadable one ends the run with nothing written. No assignments give an empty list, not an
// error.
std::optional<std::vector<respack::PackageItem>> readPackageItems(const std::vector<std::string>& args,
                                                                  std::string& error) {
    std::vector<Assignment> assignments;
    if (!parseAssignments(args, assignments, error)) {
        return std::nullopt;
    }
    std::vector<respack::PackageItem> items;
    for (const Assignment& a : assignments) {
        std::optional<std::vector<std::uint8_t>> data = respack::readFile(a.file);
        if (!data) {
            error = "cannot read " + a.file;
            return std::nullopt;
        }
        items.push_back({a.name, std::move(*data)});
    }
    return items;
}

// Keeps the command-line order; without named items the array is empty but the document is still
// complete.
std::string filesJson(const std::vector<Assignment>& items) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("files");
    writer.StartArray();
    for (const Assignment& a : items) {
        // RapidJSON has this std::string overload only when RAPIDJSON_HAS_STDSTRING is defined
        // before its headers are included.
        writer.String(a.name);
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

int list(const std::string& file) {
    std::string error;
    const auto entries = respack::listPackage(file, error);
    if (!entries) {
        return fail(error);
    }
    // Damage to an entry's data shows in its own line alone; the exit status tells whether the
    // index could be read.
    for (const respack::ListedEntry& e : *entries) {
        std::printf("%-24s offset=%d size=%u crc=%08x %s\n", e.name.c_str(), e.offset, e.size, e.crc,
                    e.intact ? "ok" : "DAMAGED");
    }
    return 0;
}

// Takes the folder's items first and the named ones after them, and writes to disk once all input
// is read and the archive is built in memory. A name found both in the folder and among the named
// items makes makeZip fail, as libzip refuses a second entry of the same name.
int zip(const std::string& archive, const std::vector<std::string>& args) {
    std::string folder;
    std::string listFile;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that stands last has no value, so it falls into `rest`, where parseAssignments
        // rejects it for want of "=". A repeated option keeps its last value.
        if ((args[i] == "--dir" || args[i] == "--files-json") && i + 1 < args.size()) {
            (args[i] == "--dir" ? folder : listFile) = args[i + 1];
            ++i;
        } else {
            rest.push_back(args[i]);
        }
    }
    std::string error;
    std::vector<Assignment> named;
    if (!parseAssignments(rest, named, error)) {
        return fail(error);
    }
    std::vector<respack::ZipItem> items;
    if (!folder.empty()) {
        auto found = respack::folderItems(folder, error);
        if (!found) {
            return fail(error);
        }
        items = std::move(*found);
    }
    for (const Assignment& a : named) {
        // The client installs a listed item only when its path is made of plain names.
        if (!isPlainRelativePath(a.name)) {
            return fail("\"" + a.name + "\" is not a plain relative path; the client would refuse it");
        }
        auto item = respack::fileItem(a.name, a.file, error);
        if (!item) {
            return fail(error);
        }
        items.push_back(std::move(*item));
    }
    const auto bytes = respack::makeZip(items);
    if (!bytes) {
        return fail("cannot build the archive " + archive);
    }
    // The archive goes first, so when it cannot be written the list on disk stays as it was.
    if (!respack::replaceFile(archive, {*bytes}, 0644, error)) {
        return fail(error);
    }
    const std::string list = filesJson(named);
    const std::span<const std::uint8_t> listBytes(reinterpret_cast<const std::uint8_t*>(list.data()),
                                                  list.size());
    if (!listFile.empty() && !respack::replaceFile(listFile, {listBytes}, 0644, error)) {
        return fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Both a command and a target are required, which also makes `args.begin() + 2` below a valid
    // position.
    if (args.size() < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& command = args[0];
    const std::string& target = args[1];
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    std::string error;
    // Extra arguments after FILE fall through to the usage text and status 2.
    if (command == "--list" && rest.empty()) {
        return list(target);
    }
    if (command == "--zip") {
        return zip(target, rest);
    }
    if (command == "--append" || command == "--out") {
        const auto items = readPackageItems(rest, error);
        if (!items) {
            return fail(error);
        }
        const bool ok = command == "--append" ? respack::appendPackage(target, *items, error)
                                              : respack::writePackage(target, *items, error);
        return ok ? 0 : fail(error);
    }
    std::cerr << kUsage;
    return 2;
}
