#include "package/CResReader.h"
#include "package/file_crc32.h"
#include "package/install_folder.h"
#include "package/install_origin.h"
#include "package/relative_name.h"
#include "package/zip_archive.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/json_parse.h"
#include "platform/process.h"
#include "platform/rapidjson_config.h"
#include "platform/small_file.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The channel that means "none named": Config.dat may then supply the recorded one.
constexpr std::string_view kMainChannel = "main";
constexpr const char* kConfigFile = "Config.dat";
constexpr const char* kInstalledExecutable = "Tavrinel2";
constexpr int kMaxJsonDepth = 64;
// A channel is a short name: a Config.dat longer than this holds none.
constexpr std::size_t kMaxConfigBytes = 1024;

// The parsed "Files.json" when it is a JSON object.
std::optional<rapidjson::Document> parseObject(const std::vector<std::uint8_t>& bytes) {
    rapidjson::Document doc;
    rapidjson::MemoryStream memory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    if (parseDepthLimited(doc, stream, kMaxJsonDepth).IsError() || !doc.IsObject()) {
        return std::nullopt;
    }
    return doc;
}

struct ListedItem {
    std::string name;
    RelativeName target;
};

// The member "files" as names that stay inside the installation folder; nothing when it is missing,
// not an array of strings, or one of its names could reach outside.
std::optional<std::vector<ListedItem>> listedItems(const rapidjson::Document& doc) {
    const auto files = doc.FindMember("files");
    if (files == doc.MemberEnd() || !files->value.IsArray()) {
        return std::nullopt;
    }
    std::vector<ListedItem> items;
    for (const rapidjson::Value& element : files->value.GetArray()) {
        if (!element.IsString()) {
            return std::nullopt;
        }
        std::string name(element.GetString(), element.GetStringLength());
        std::optional<RelativeName> target = parseRelativeName(name);
        if (!target) {
            return std::nullopt;
        }
        items.push_back({std::move(name), std::move(*target)});
    }
    return items;
}

// Whether the installed file of a listed item is not the one the archive holds.
bool differsFromArchive(const InstallFolder& folder, const RelativeName& target, const ZipArchive& archive,
                        std::uint64_t index) {
    const std::optional<FileSum> installed = folder.regularFileSum(target);
    const std::optional<ZipArchive::ItemSum> packed = archive.sum(index);
    return installed && packed && (installed->size != packed->size || installed->crc != packed->crc);
}

// Extracts every listed item the archive holds and that is not installed yet. With `upgrade` (another
// build of the client is about to be installed) an installed file that differs from the archive's is
// replaced too, so that a new client never runs with the engine of an old one. False when one that
// should be there is not.
bool installItems(const ZipArchive& archive, const std::vector<ListedItem>& items, const fs::path& installDir,
                  bool upgrade) {
    const std::optional<InstallFolder> folder = InstallFolder::open(installDir);
    for (const ListedItem& item : items) {
        const std::optional<std::uint64_t> index = archive.find(item.name);
        if (!index) {
            continue;
        }
        if (!folder) {
            return false;
        }
        const bool isFolder = archive.name(*index).ends_with('/');
        const bool replace = upgrade && !isFolder && folder->contains(item.target) &&
                             differsFromArchive(*folder, item.target, archive, *index);
        if (folder->contains(item.target) && !replace) {
            continue;
        }
        if (isFolder) {
            RelativeName asFolder = item.target;
            asFolder.folder = true;
            folder->makeFolders(asFolder);
        } else {
            const std::optional<unsigned> stored = archive.unixMode(*index);
            const unsigned mode = stored && (*stored & 0111) ? 0755 : 0644;
            const auto extract = [&](int fd) { return archive.extract(*index, fd); };
            if (replace) {
                // The old file stays where the new one could not be written: the client still starts.
                folder->replaceFile(item.target, mode, extract);
            } else {
                folder->createFile(item.target, mode, extract);
            }
        }
        if (!folder->contains(item.target)) {
            return false;
        }
    }
    return true;
}

// Records a named channel, or takes the recorded one when none is named.
void keepChannel(std::string& channel, const fs::path& installDir) {
    const fs::path config = installDir / kConfigFile;
    if (channel != kMainChannel) {
        writeFileAtomically(config, channel, 0644);
        return;
    }
    // Anything but a short regular file (a folder, a pipe, a link to a device) counts as no record.
    SmallFile recorded = readSmallFile(config, kMaxConfigBytes);
    if (recorded.result == SmallFileRead::Ok && !recorded.content.empty()) {
        channel = std::move(recorded.content);
    }
}

// Writes a copy of `from` beside `to` under a temporary name and renames it over `to`: a client running
// from the old file keeps the file it runs, and a copy cut short is never taken for the installed one.
bool replaceWithCopy(const fs::path& from, const fs::path& to) {
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    std::string temp = to.string() + ".XXXXXX";
    UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (!out) {
        return false;
    }
    bool ok = in && ::fchmod(out.get(), 0755) == 0;
    while (ok) {
        const ssize_t n = ::sendfile(out.get(), in.get(), nullptr, 1 << 20);
        if (n == 0) {
            break;
        }
        ok = n > 0 || errno == EINTR;
    }
    ok = ok && ::fsync(out.get()) == 0;
    ok = out.close() && ok;
    ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

// Whether the installed executable is the running one, byte for byte (by CRC-32, as the installed copy
// is compared). Nothing when none is installed.
std::optional<bool> installedIsRunning(const fs::path& running, const fs::path& installed) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(installed, ec))) {
        return std::nullopt;
    }
    const std::uint32_t runningCrc = FileCrc32(running);
    const std::uint32_t installedCrc = FileCrc32(installed);
    return runningCrc != 0 && installedCrc != 0 && runningCrc == installedCrc;
}

// Puts the running executable in place as the installed one; true when an installed one is there.
bool placeInstalledCopy(const fs::path& running, const fs::path& installed, std::optional<bool> same) {
    std::error_code ec;
    if (same) {
        const fs::file_status status = fs::symlink_status(installed, ec);
        if (!*same) {
            fs::remove(installed, ec);
        } else if (fs::is_regular_file(status) && status.permissions() == fs::perms(0755)) {
            // The same program: left as it is, since a client started from it may be running.
            return true;
        }
    }
    replaceWithCopy(running, installed);
    return fs::is_regular_file(fs::symlink_status(installed, ec));
}

// Why the installed copy goes on as it is, on standard error: nothing is lost, so no box interrupts the
// user.
void goOnAsItIs(const fs::path& origin, std::string_view why) {
    std::cerr << "Tavrinel2: " << origin.string() << ": " << why << "; this copy goes on as it is"
              << std::endl;
}

// The installed copy's start (at login, from a shortcut): when the program it was installed from has
// become another build (an upgrade put a new one in its place), installs that build as a start of it
// would and runs the new copy in place of this process. Returns when there is nothing to do or when
// something on the way failed.
void updateFromOrigin(const BootstrapContext& context, const fs::path& installed) {
    const std::optional<fs::path> origin = readInstallOrigin(context.installDir);
    if (!origin || !isStartableFile(*origin)) {
        return;
    }
    const std::uint32_t originCrc = FileCrc32(*origin);
    const std::uint32_t runningCrc = FileCrc32(context.runningExecutable);
    if (originCrc == 0 || runningCrc == 0 || originCrc == runningCrc) {
        return;
    }
    CResReader reader(*origin);
    const std::int64_t offset = reader.Locate();
    std::vector<std::uint8_t> filesJson;
    std::vector<std::uint8_t> setupZip;
    if (offset >= 0 || !reader.LoadIndex(offset) || !reader.ReadEntry("Files.json", filesJson) ||
        !reader.ReadEntry("Setup.zip", setupZip)) {
        goOnAsItIs(*origin, "no intact resource package");
        return;
    }
    const std::optional<rapidjson::Document> doc = parseObject(filesJson);
    const std::optional<ZipArchive> archive = ZipArchive::open(setupZip);
    const std::optional<std::vector<ListedItem>> items = doc ? listedItems(*doc) : std::nullopt;
    if (!archive || !items) {
        goOnAsItIs(*origin, "its resource package is damaged");
        return;
    }
    if (!installItems(*archive, *items, context.installDir, true)) {
        goOnAsItIs(*origin, "its files could not be installed");
        return;
    }
    // The copy must be the build just compared, or the new copy would find an origin it differs from
    // again.
    if (!replaceWithCopy(*origin, installed) || FileCrc32(installed) != originCrc) {
        goOnAsItIs(*origin, "it could not be copied");
        return;
    }
    std::cerr << "Tavrinel2: updated from " << origin->string() << ", starting the new copy" << std::endl;
    context.exec(installed, context.arguments);
    goOnAsItIs(*origin, "the new copy could not be started");
}

// The arguments this process was started with, program name first.
std::vector<std::string> ownCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = std::min(raw.find('\0', start), raw.size());
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace

int CResReader::Bootstrap(BootstrapContext& context) const {
    const fs::path installed = context.installDir / kInstalledExecutable;
    if (context.fix) {
        updateFromOrigin(context, installed);
    }
    std::vector<std::uint8_t> filesJson;
    std::vector<std::uint8_t> setupZip;
    if (!ReadEntry("Files.json", filesJson) || !ReadEntry("Setup.zip", setupZip)) {
        return 0;
    }
    const std::optional<rapidjson::Document> doc = parseObject(filesJson);
    if (!doc) {
        context.showError(kMessageDamaged);
        return 0;
    }
    const std::optional<ZipArchive> archive = ZipArchive::open(setupZip);
    if (!archive) {
        // Start-up goes on without installing anything.
        context.showError(kMessageDamaged);
        return 1;
    }
    const std::optional<std::vector<ListedItem>> items = listedItems(*doc);
    if (!items) {
        context.showError(kMessageDamaged);
        return 0;
    }
    // Only a start that installs the client compares it; the installed copy's own start does not.
    const std::optional<bool> sameProgram =
        context.fix ? std::optional<bool>(true) : installedIsRunning(context.runningExecutable, installed);
    const bool upgrade = sameProgram.has_value() && !*sameProgram;
    if (!installItems(*archive, *items, context.installDir, upgrade)) {
        context.showError(kMessageEngineFailed);
        return 0;
    }
    keepChannel(context.channel, context.installDir);
    if (context.fix) {
        return 1;
    }
    if (!placeInstalledCopy(context.runningExecutable, installed, sameProgram)) {
        context.showError(kMessageEngineFailed);
        return 0;
    }
    recordInstallOrigin(context.installDir, context.origin, installed);
    context.launch(installed, {"/fix"}, context.installDir);
    context.endProcess(0);
    // Reached only when endProcess is a stand-in that returns: start-up must not go on.
    return 0;
}

BootstrapContext defaultBootstrapContext() {
    BootstrapContext context;
    context.installDir = installDir();
    // Opens the image this process runs, whatever its name leads to by now.
    context.runningExecutable = "/proc/self/exe";
    std::error_code ec;
    fs::path started = fs::read_symlink(context.runningExecutable, ec);
    // A name that has led elsewhere since this process started is no origin.
    if (!ec && !started.native().ends_with(" (deleted)")) {
        context.origin = std::move(started);
    }
    context.arguments = ownCommandLine();
    context.showError = showErrorOnStandardError;
    context.launch = [](const fs::path& program, const std::vector<std::string>& args,
                        const fs::path& workDir) { return launchDetached(program, args, workDir); };
    context.endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    context.exec = [](const fs::path& program, const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        if (argv.empty()) {
            argv.push_back(const_cast<char*>(program.c_str()));
        }
        argv.push_back(nullptr);
        // Every descriptor of this process is opened close-on-exec: the new image takes the
        // single-instance lock afresh, and nothing else of this one stays open in it.
        std::fflush(nullptr);
        ::execv(program.c_str(), argv.data());
    };
    return context;
}

void showErrorOnStandardError(std::string_view text) {
    std::cerr << "错误: " << text << std::endl;
}
