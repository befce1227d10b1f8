#include "state/CGlobal.h"

#include <QCoreApplication>

#include "platform/folders.h"
#include "platform/settings_store.h"
#include "schedule/schedule_records.h"
#include "state/language_setting.h"
#include "state/proxy_settings.h"
#include "state/switches.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The arguments this process was started with, program name first.
std::vector<std::string> ownCommandLine() {
    // Each argument ends with a NUL: "a\0b\0" gives "a" and "b", and an empty argument stays as an
    // empty entry. An unreadable file gives no arguments.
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

// Whether downloads can be created in `folder`: an absolute path to a folder that is there, or can be
// made, and that the user may write into.
bool usableFolder(const std::string& folder) {
    // A NUL inside the text would cut the path short at c_str(), so access() would test another
    // folder than the one stored.
    if (folder.empty() || folder.find('\0') != std::string::npos || !fs::path(folder).is_absolute()) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome of the creation is ignored because this test decides. Creating a file in a
    // folder takes both write and search permission.
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

CGlobal::CGlobal() : CGlobal(ownCommandLine()) {}

// argc is declared before argv, so it takes the size before args is moved from; keep that order.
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

namespace {
std::string said(const char* text) {
    return QCoreApplication::translate("Message", text).toStdString();
}
}  // namespace

void CGlobal::ReadSettings() {
    const std::optional<SettingsStore> store = SettingsStore::openForRead(settingsFile);
    bool stored = true;
    if (!store) {
        firstRun = 1;
        stored = WriteDefaultSettings() != 0;
    } else {
        settings.close = store->readNumber("Close").value_or(settings.close);
        settings.desktop = store->readNumber("Desktop").value_or(settings.desktop);
        settings.autoRun = store->readNumber("AutoRun").value_or(settings.autoRun);
        settings.saveDir = store->readText("SaveDir").value_or(settings.saveDir);
        settings.keepDownloads = store->readNumber("KeepDownloads").value_or(settings.keepDownloads);
        settings.speedLimit = store->readNumber("SpeedLimit").value_or(settings.speedLimit);
        if (const auto most = store->readNumber("MaxDownloads"); most && IsMaxDownloadsInRange(*most)) {
            settings.maxDownloads = *most;
        }
        if (const auto windows = store->readRecords(kSpeedScheduleKey)) {
            settings.speedSchedule = ScheduleFromRecords(*windows);
        }
        readProxySettings(*store, settings);
        settings.language = ReadLanguageSetting(*store);
    }
    // Every download is created in this folder: one that is missing or cannot be used would make
    // each of them fail, so the first run's choice stands in for it.
    if (!usableFolder(settings.saveDir)) {
        settings.saveDir = DefaultSaveDir();
    }
    if (!stored && !toldSettingsUnwritable_) {
        toldSettingsUnwritable_ = true;
        // Put together here, in the language the windows speak, since the folders are part of it.
        const std::string text = said(kSettingsUnwritableText) + settingsFile.parent_path().string() +
                                 said(kSettingsDownloadFolderText) + settings.saveDir;
        if (tellUser) {
            tellUser(text);
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
}

void CGlobal::ReadProxySettings() {
    if (const std::optional<SettingsStore> store = SettingsStore::openForRead(settingsFile)) {
        readProxySettings(*store, settings);
    }
}

int CGlobal::WriteDefaultSettings() {
    std::optional<SettingsStore> store = SettingsStore::createOrOpen(settingsFile);
    if (!store) {
        return 0;
    }
    const StoreOptions& options = homeReply.data.options;
    settings.close = widen(options.noclose);
    bool written = store->writeNumber("Close", settings.close);
    settings.desktop = widen(options.desktop);
    written = store->writeNumber("Desktop", settings.desktop) && written;
    settings.autoRun = widen(options.autorun);
    written = store->writeNumber("AutoRun", settings.autoRun) && written;
    settings.saveDir = DefaultSaveDir();
    written = store->writeText("SaveDir", settings.saveDir) && written;
    settings.keepDownloads = 1;
    written = store->writeNumber("KeepDownloads", settings.keepDownloads) && written;
    settings.speedLimit = 0;
    written = store->writeNumber("SpeedLimit", settings.speedLimit) && written;
    settings.maxDownloads = AppSettings{}.maxDownloads;
    written = store->writeNumber("MaxDownloads", settings.maxDownloads) && written;
    const AppSettings defaults;
    settings.proxyMode = defaults.proxyMode;
    settings.proxyType = defaults.proxyType;
    settings.proxyHost = defaults.proxyHost;
    settings.proxyPort = defaults.proxyPort;
    settings.proxyUser = defaults.proxyUser;
    written = writeProxySettings(*store, settings) && written;
    settings.language = defaults.language;
    written = WriteLanguageSetting(*store, settings.language) && written;
    return written ? 1 : 0;
}

std::string CGlobal::DefaultSaveDir() {
    if (FindBestDrive()) {
        const fs::path folder = bestDriveRoot / "Tavrinel";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (fs::is_directory(folder, ec)) {
            return folder.string();
        }
    }
    const fs::path beside = executableDir();
    return beside.empty() ? homeDir().string() : beside.string();
}

bool CGlobal::FindBestDrive() {
    for (const DriveRoot& drive : listDrives()) {
        // Shifting by 30 keeps whole GiB: 1.9 GiB counts as 1, and 0.9 GiB as 0, which cannot beat
        // the initial 0. The comparison starts from the best place already held, also on a later
        // call.
        const auto gib = static_cast<int64_t>(drive.freeBytes >> 30);
        if (gib > bestDriveFreeGb) {
            bestDriveRoot = drive.root;
            bestDriveFreeGb = static_cast<int32_t>(std::min<int64_t>(gib, INT32_MAX));
        }
    }
    return bestDriveFreeGb > 0 && !bestDriveRoot.empty();
}
