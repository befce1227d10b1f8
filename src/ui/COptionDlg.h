#pragma once

#include "platform/user_texts.h"

#include "state/app_settings.h"
#include "ui/CDialogBase.h"
#include "ui/proxy_section.h"

#include <functional>
#include <optional>
#include <string>

class CControlUI;

// The settings dialog: download folder, close behaviour, unfinished downloads kept at exit, the download
// speed limit and its schedule (edited in a dialog of its own), how many downloads run at once, desktop
// launcher, start with the session, the language the windows speak, the proxy. It works on a copy of the
// settings, read afresh when it opens; Apply stores the copy, writes or removes the session's autostart entry
// to match it, makes it the application's settings (the speed limit, its schedule and the proxy hold at once
// for the store's requests and the engine, the number of downloads for the next one that starts, the language
// for every open window) and ends with 1; closing or Cancel ends with 0 and changes nothing. The proxy's
// password goes to the secret store, never to the settings.
class COptionDlg : public CDialogBase {
public:
    COptionDlg();

    // Asks the user for a folder; nothing when the user cancels. Replaceable for tests.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& startFolder)>;
    static void SetFolderChooser(FolderChooser chooser);

    // Opens the dialog modally over `owner` (the main window); returns its end code.
    static UINT Run(HWND owner);

protected:
    std::string_view GetWindowClassName() const override { return "UIOptionView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    void RetranslateUi() override;

private:
    void ShowFreeSpace(const std::string& folder);
    void ChooseFolder();
    void EditSchedule();
    // The schedule's button says how many windows it has.
    void ShowSchedule();
    void Save();

    CControlUI* closeBtn_ = nullptr;
    CControlUI* saveDir_ = nullptr;
    CControlUI* diskSpace_ = nullptr;
    AppSettings settings_;
    ProxySection proxy_{paintManager_};
};

inline constexpr const char* kFolderMissingText = TAV_TEXT("Message", "您设置的文件夹不存在，请重新设置。");
inline constexpr const char* kFolderNotLocalText =
    TAV_TEXT("Message", "您设置的文件夹非本地磁盘，请重新设置。");
inline constexpr const char* kMaxDownloadsRangeText =
    TAV_TEXT("Message", "同时下载的任务数须在 1 到 16 之间，请重新设置。");
