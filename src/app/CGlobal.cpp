/*
 * Fills the client's state from the process's command line and the settings file. Construction
 * stores the arguments and runs the switch scan over them; ReadSettings later loads the stored
 * values. When the store does not open for reading, defaults come from the catalogue's options and
 * the roomiest drive, so homeReply must be filled before that call.
 */
#include "app/CGlobal.h"

#include "app/switches.h"
#include "platform/folders.h"
#include "platform/settings_store.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The arguments this process was started with, program name first.
std::vector<std::string> ownCommandLine() {
    // The kernel ends each argument with a NUL, so an empty one survives the split: "a\0\0b\0"
    // gives "a", "" and "b".
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < raw.size()) {
        const size_t end = raw.find('\0', start);
        args.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return args;
}

// The catalogue's options are 16-bit and signed: -1 becomes 0xFFFFFFFF.
uint32_t widen(int16_t option) {
    return static_cast<uint32_t>(static_cast<int32_t>(option));
}

}  // namespace

CGlobal::CGlobal() : CGlobal(ownCommandLine()) {}

// Members initialise in declaration order, so argc must stay declared ahead of argv: its count is
// read from args before args is moved away.
CGlobal::CGlobal(std::vector<std::string> args)
    : argc(static_cast<int32_t>(args.size())),
      argv(std::move(args)),
      settingsFile(SettingsStore::defaultPath()) {
    std::vector<const char*> pointers;
    for (const auto& a : argv) {
        pointers.push_back(a.c_str());
    }
    recognizeSwitches(g_switches, argc, pointers.data());
}

CGlobal::~CGlobal() = default;

void CGlobal::ReadSettings() {
    const std::optional<SettingsStore> store = SettingsStore::openForRead(settingsFile);
    if (!store) {
        firstRun = 1;
        WriteDefaultSettings();
        return;
    }
    // A key missing from the store leaves the member's present value in place.
    settings.close = store->readNumber("Close").value_or(settings.close);
    settings.desktop = store->readNumber("Desktop").value_or(settings.desktop);
    settings.autoRun = store->readNumber("AutoRun").value_or(settings.autoRun);
    settings.saveDir = store->readText("SaveDir").value_or(settings.saveDir);
    settings.keepDownloads = store->readNumber("KeepDownloads").value_or(settings.keepDownloads);
    settings.speedLimit = store->readNumber("SpeedLimit").value_or(settings.speedLimit);
}

// Sets each default in memory and in the store together. Returns 0 with the settings untouched
// when the store cannot be opened.
int CGlobal::WriteDefaultSettings() {
    std::optional<SettingsStore> store = SettingsStore::createOrOpen(settingsFile);
    if (!store) {
        return 0;
    }
    const StoreOptions& options = homeReply.data.options;
    settings.close = widen(options.noclose);
    store->writeNumber("Close", settings.close);
    settings.desktop = widen(options.desktop);
    store->writeNumber("Desktop", settings.desktop);
    settings.autoRun = widen(options.autorun);
    store->writeNumber("AutoRun", settings.autoRun);

    if (FindBestDrive()) {
        const fs::path folder = bestDriveRoot / "Tavrinel";
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The folder's existence decides, not the result of creating it: one left from earlier is
        // accepted, and a failed creation leaves saveDir to the fallback below.
        if (fs::is_directory(folder, ec)) {
            settings.saveDir = folder.string();
        }
    }
    if (settings.saveDir.empty()) {
        settings.saveDir = executableDir().string();
    }
    store->writeText("SaveDir", settings.saveDir);
    settings.keepDownloads = 1;
    store->writeNumber("KeepDownloads", settings.keepDownloads);
    settings.speedLimit = 0;
    store->writeNumber("SpeedLimit", settings.speedLimit);
    return 1;
}

bool CGlobal::FindBestDrive() {
    for (const DriveRoot& drive : listDrives()) {
        // Whole GiB, rounded down: 1.5 GiB free counts as 1, and half a GiB as 0.
        const auto gib = static_cast<int64_t>(drive.freeBytes >> 30);
        // The strict comparison keeps the first of equally free drives. The best values are
        // members, so a repeated call replaces them only with a larger one.
        if (gib > bestDriveFreeGb) {
            bestDriveRoot = drive.root;
            bestDriveFreeGb = static_cast<int32_t>(std::min<int64_t>(gib, INT32_MAX));
        }
    }
    // True only when the best drive has at least one whole GiB free.
    return bestDriveFreeGb > 0 && !bestDriveRoot.empty();
}
