// Tavrinel2: the start-up sequence. Everything runs on this thread, which stays the UI thread.
#include "app/client_session.h"
#include "package/CResReader.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "platform/zip_library.h"
#include "service/common_values.h"
#include "service/curl_library.h"
#include "state/CGlobal.h"
#include "state/build_stamp.h"
#include "state/channel.h"
#include "state/hwid.h"
#include "state/identity_values.h"
#include "state/single_instance.h"
#include "state/switches.h"
#include "state/user_info.h"
#include "tasks/task_queue.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/ui_application.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUserInfoFailed = QT_TRANSLATE_NOOP("Startup", "获取用户信息失败，请检查您的系统！");
constexpr const char* kHwidFailed = QT_TRANSLATE_NOOP("Startup", "获取用户标识失败，请检查您的系统！");
constexpr const char* kPackageDamaged =
    QT_TRANSLATE_NOOP("Startup", "数据加载失败，文件可能被破坏，请重新下载使用！");
constexpr const char* kLockNotAFile =
    QT_TRANSLATE_NOOP("Startup", "无法确认程序是否已在运行：\n%1 不是普通文件，请删除它后重新启动。");
constexpr const char* kLockUnopened = QT_TRANSLATE_NOOP(
    "Startup", "无法确认程序是否已在运行：\n无法打开 %1（%2），请检查它所在的文件夹后重新启动。");

constexpr int kNoUserInfo = 2;
constexpr int kNoHwid = 3;
constexpr int kSkinDamaged = 5;
constexpr int kBootstrapFailed = 6;
constexpr int kNoPackage = 7;
// Not one of the start-up failures proper: there is no screen to show a window on.
constexpr int kNoDisplay = 1;
// Whether a client runs cannot be told: this start runs none rather than risk a second.
constexpr int kNoSingleInstance = 8;

// The skin, kept for the life of the process.
std::vector<std::uint8_t> g_skinZip;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether a window can be shown at all: a display server, or a Qt platform chosen outright (such as
// offscreen).
bool displayAvailable() {
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// The start-up error box, in the language the settings ask for; without a display the text goes to
// standard error, where it can be read, in Chinese: there is no application object to translate it.
void showStartupError(const char* source, const QStringList& arguments = {}) {
    if (displayAvailable()) {
        EnsureUiApplication();
        // Some errors come before the application state exists: the settings file is found where it is
        // by default.
        InstallChosenLanguage(SettingsStore::defaultPath());
    }
    QString text = QCoreApplication::translate("Startup", source);
    for (const QString& argument : arguments) {
        text = text.arg(argument);
    }
    if (displayAvailable()) {
        ShowStartupError(text.toStdString());
    } else {
        std::cerr << "错误: " << text.toStdString() << std::endl;
    }
}

// The bootstrap's errors, written in the same context.
void showBootstrapError(std::string_view text) {
    showStartupError(std::string(text).c_str());
}

void showInstanceUnknown(const InstanceUnknown& why) {
    const QString lockFile = QString::fromStdString(why.lockFile.string());
    if (why.error == 0) {
        showStartupError(kLockNotAFile, {lockFile});
    } else {
        showStartupError(kLockUnopened, {lockFile, QString::fromUtf8(std::strerror(why.error))});
    }
}

[[noreturn]] void endProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything a running client would feel: a second client, a rewritten installed copy.
    SwitchTable switches = makeSwitchTable();
    recognizeSwitches(switches, argc, argv);
    InstanceCheck instance = checkInstance(runtimeFolder(), switchGiven(switches, "/fix"));
    if (instance.clientRuns) {
        return 0;
    }
    if (instance.unknown) {
        showInstanceUnknown(*instance.unknown);
        return kNoSingleInstance;
    }

    // Made ready beside the start-up below: the skin needs libzip, the first window's text the fonts and
    // the catalogue request libcurl. The font thread starts first, since creating a thread waits while a
    // library is being opened.
    StartFontSetup();
    std::thread([] {
        zipLibrary();
        curlLibrary();
    }).detach();
    g_buildStamp = computeBuildStamp();

    BuildUserInfo();
    if (g_userInfo.empty()) {
        showStartupError(kUserInfoFailed);
        return kNoUserInfo;
    }
    g_hwid = deriveHwid(g_userInfo);
    if (g_hwid.empty()) {
        showStartupError(kHwidFailed);
        return kNoHwid;
    }
    g_channel = channelFromExecutable(executablePath());

    TaskQueue::Instance();

    CResReader* reader = CResReader::Instance();
    const std::int64_t offset = reader->Locate();
    if (offset >= 0) {
        showStartupError(kPackageDamaged);
        endProcess(kNoPackage);
    }
    reader->LoadIndex(offset);
    reader->ReadEntry("Skin.zip", g_skinZip);
    // A skin that is not a zip archive is as damaged as one that failed its checksum.
    if (g_skinZip.empty() || !CPaintManagerUI::SetResourceZip(g_skinZip.data(), g_skinZip.size())) {
        showStartupError(kPackageDamaged);
        endProcess(kSkinDamaged);
    }

    // The application state parses the command line, so it exists before the switch is read.
    CGlobal::Instance();
    BootstrapContext context = defaultBootstrapContext();
    context.channel = g_channel;
    context.fix = switchGiven(g_switches, "/fix");
    context.showError = showBootstrapError;
    if (reader->Bootstrap(context) == 0) {
        endProcess(kBootstrapFailed);
    }
    g_channel = context.channel;
    setCommonValues({.channel = g_channel, .hwid = g_hwid, .verify = g_userInfo, .version = g_buildStamp});

    int code = kNoDisplay;
    if (displayAvailable()) {
        code = RunStoreClient(instance.lock ? &*instance.lock : nullptr);
    } else {
        std::cerr << "Tavrinel2: no display to show its windows on. Start it in a desktop session, or "
                     "without one under a virtual display: xvfb-run -a "
                  << executablePath().string() << " /fix" << std::endl;
    }

    TaskQueue::Destroy();
    FinishFontSetup();
    if (code != 0) {
        // A catalogue request that outlived its loading window may still be running on a worker: the
        // process ends without waiting for it or running the exit handlers under it.
        endProcess(code);
    }
    return 0;
}
