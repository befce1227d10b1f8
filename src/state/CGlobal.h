#pragma once

#include "platform/user_texts.h"

#include "platform/drives.h"
#include "service/game_info.h"
#include "service/home_data.h"
#include "service/order_records.h"
#include "service/service_reply.h"
#include "state/app_settings.h"
#include "tasks/singleton.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The state the whole client shares: the settings, the command line, the selection the views hand
// to each other and the store replies that several views read.
//
// Store jobs write the reply members while the UI thread waits in the modal loop of the window that
// committed them, and the UI thread reads them only after that window has closed; nothing else
// touches them, so there is no lock.
class CGlobal : public Util::Singleton<CGlobal> {
public:
    // Takes the command line of this process and sets the switch flags from it.
    CGlobal();
    // The same with a given command line (program name first).
    explicit CGlobal(std::vector<std::string> args);
    ~CGlobal() override;

    // Fills `settings` from the settings store; on the very first run writes the defaults instead.
    void ReadSettings();
    // Fills the proxy's settings alone, before anything else is read: the first request goes their way.
    // Without a settings store they keep their defaults, and nothing is written.
    void ReadProxySettings();
    // Writes the first-run defaults from the catalogue's options; 1 on success, 0 when the store
    // cannot be created or written.
    int WriteDefaultSettings();
    // The download folder of a first run: "Tavrinel" on the place with the most free space, created,
    // else the executable's folder.
    std::string DefaultSaveDir();
    // Finds the place with the most whole GiB free (ties keep the earlier one, less than 1 GiB never
    // counts) into bestDriveRoot and bestDriveFreeGb.
    bool FindBestDrive();

    uint32_t firstRun = 0;
    AppSettings settings;
    int32_t argc = 0;
    std::vector<std::string> argv;
    int32_t bestDriveFreeGb = 0;
    std::filesystem::path bestDriveRoot;
    int32_t currentGameId = 0;
    int32_t currentVersionId = 0;
    int32_t payMethod = 1;
    std::vector<int32_t> selectedPlugins;
    int32_t pack = 0;
    float price = 99.0f;
    ServiceReply<HomeData> homeReply;
    ServiceReply<CreateOrderResult> createReply;
    ServiceReply<OrdersData> ordersReply;
    std::map<int32_t, ServiceReply<GameInfo>> gameCache;

    // Where the settings live and which places FindBestDrive weighs; tests point them elsewhere.
    std::filesystem::path settingsFile;
    std::function<std::vector<DriveRoot>()> listDrives = listDriveRoots;
    // Shows a text to the user; start-up points it at the message dialog, until then it goes to
    // standard error.
    std::function<void(const std::string& text)> tellUser;

private:
    // Settings that cannot be stored are said once, not each time they are read again.
    bool toldSettingsUnwritable_ = false;
};

// Said when the settings folder cannot be written; the folder and the download folder follow.
inline constexpr const char* kSettingsUnwritableText =
    TAV_TEXT("Message", "无法保存设置，请检查设置文件夹是否可以写入：");
inline constexpr const char* kSettingsDownloadFolderText = TAV_TEXT("Message", "\n本次下载的文件将保存到：");

// Payment methods and the value that says none is offered.
inline constexpr int32_t kPayAlipay = 1;
inline constexpr int32_t kPayWechat = 2;
inline constexpr int32_t kPayNone = 999;
