#include "ui/COptionDlg.h"

#include "download/engine_binding.h"
#include "i18n/language.h"
#include "platform/settings_store.h"
#include "schedule/schedule_records.h"
#include "service/proxy_route.h"
#include "state/CGlobal.h"
#include "state/autostart.h"
#include "state/desktop_shortcut.h"
#include "state/language_setting.h"
#include "state/proxy_settings.h"
#include "ui/CGameDownload.h"
#include "ui/CMessage.h"
#include "ui/CScheduleDlg.h"
#include "ui/download_folder.h"
#include "ui/folder_dialog.h"
#include "ui/main_window.h"
#include "ui/secret_store.h"
#include "ui/shell_open.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/ui_text.h"
#include "ui/translated_texts.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <filesystem>

namespace {

COptionDlg::FolderChooser& folderChooser() {
    // Built on first use, so a chooser can be set before any dialog exists. While it is empty,
    // ChooseFolder falls back to AskForFolder.
    static COptionDlg::FolderChooser chooser;
    return chooser;
}

// Ticks or unticks the option called `name`, when there is one.
void tick(CPaintManagerUI& manager, const char* name, bool ticked) {
    if (auto* option = dynamic_cast<COptionUI*>(manager.FindControl(name))) {
        option->Selected(ticked, true);
    }
}

// The ticked state of the option called `name`; nothing when there is no such option.
std::optional<bool> ticked(const CPaintManagerUI& manager, const char* name) {
    if (auto* option = dynamic_cast<COptionUI*>(manager.FindControl(name))) {
        return option->IsSelected();
    }
    return std::nullopt;
}

// The speed limit the field shows, in KiB/s; an empty field is no limit.
std::uint32_t speedLimitOf(const std::string& text) {
    std::uint32_t limit = 0;
    // The whole text has to be a number that fits 32 bits: "500" gives 500, while "12x", "-1" and
    // "4294967296" all give 0, which is no limit.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    return error == std::errc() && end == text.data() + text.size() ? limit : 0;
}

// The number of downloads at once the field shows; none when it is not a whole number in range.
std::optional<std::uint32_t> maxDownloadsOf(const std::string& text) {
    std::uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && IsMaxDownloadsInRange(count) ? std::optional(count) : std::nullopt;
}

constexpr LanguageChoice kLanguageChoices[] = {LanguageChoice::FollowSystem, LanguageChoice::Chinese,
                                               LanguageChoice::English};

// The option of the layout that stands for a language.
const char* languageOptionName(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::Chinese:
            return "LanguageChinese";
        case LanguageChoice::English:
            return "LanguageEnglish";
        case LanguageChoice::FollowSystem:
            break;
    }
    return "LanguageSystem";
}

}  // namespace

COptionDlg::COptionDlg() : CDialogBase("OptionDlg.xml") {}

void COptionDlg::SetFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

UINT COptionDlg::Run(HWND owner) {
    return RunModal(new COptionDlg(), owner, "optionframe");
}

void COptionDlg::InitDialog() {
    closeBtn_ = FindControl("closebtn");
    saveDir_ = FindControl("SaveDir");
    diskSpace_ = FindControl("DiskSpace");

    CGlobal& global = *CGlobal::Instance();
    global.ReadSettings();
    settings_ = global.settings;
    if (saveDir_ != nullptr) {
        saveDir_->SetText(settings_.saveDir);
        ShowFreeSpace(settings_.saveDir);
    }
    tick(paintManager_, settings_.close != 0 ? "NoClose" : "ToClose", true);
    tick(paintManager_, "CreateIco", settings_.desktop == 1);
    tick(paintManager_, "AutoRun", settings_.autoRun == 1);
    tick(paintManager_, "KeepDownloads", settings_.keepDownloads != 0);
    if (CControlUI* limit = FindControl("SpeedLimit")) {
        limit->SetText(std::to_string(settings_.speedLimit));
    }
    if (CControlUI* most = FindControl("MaxDownloads")) {
        most->SetText(std::to_string(settings_.maxDownloads));
    }
    ShowSchedule();
    tick(paintManager_, languageOptionName(settings_.language), true);
    // The password this session goes by: read from the secret store at start-up, or the last one applied.
    proxy_.Show(settings_, storeProxy().password);
}

void COptionDlg::RetranslateUi() {
    ShowSchedule();
    if (saveDir_ != nullptr) {
        ShowFreeSpace(saveDir_->GetText());
    }
    proxy_.Retranslate();
}

void COptionDlg::EditSchedule() {
    const HWND self = GetHWND();
    SpeedSchedule schedule = settings_.speedSchedule;
    // The dialog may have gone meanwhile (the program was asked to end).
    if (CScheduleDlg::Run(self, schedule) == 1 && ::IsWindow(self)) {
        settings_.speedSchedule = std::move(schedule);
        ShowSchedule();
    }
}

void COptionDlg::ShowSchedule() {
    if (CControlUI* button = FindControl("SpeedSchedule")) {
        const std::size_t count = settings_.speedSchedule.size();
        const int windows = static_cast<int>(count);
        button->SetText(count == 0 ? UiText("COptionDlg", "计划")
                                   : UiText("COptionDlg", "计划 (%n)", nullptr, windows));
        button->SetAccessibleName(count == 0 ? UiText("COptionDlg", "限速计划")
                                             : UiText("COptionDlg", "限速计划，%n 个时段", nullptr, windows));
    }
}

void COptionDlg::ShowFreeSpace(const std::string& folder) {
    const long long gigabytes = freeGigabytes(folder);
    if (diskSpace_ == nullptr || gigabytes < 0) {
        return;
    }
    // Chinese writes the number plainly, English with its thousands separator.
    diskSpace_->SetText(FillIn(UiText("COptionDlg", "剩余: %1 GB"), {translatedTexts().whole(gigabytes)}));
}

void COptionDlg::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (proxy_.OnClick(name)) {
        return;
    }
    if ((closeBtn_ != nullptr && msg.pSender == closeBtn_) || name == "Cancal") {
        Close(0);
    } else if (name == "Apply") {
        // A number the list cannot use is said, and the dialog stays for the user to mend it.
        auto* most = dynamic_cast<CEditUI*>(FindControl("MaxDownloads"));
        if (most != nullptr && !maxDownloadsOf(most->GetText())) {
            ShowMessage(kMaxDownloadsRangeText, GetHWND());
            return;
        }
        if (!proxy_.Usable()) {
            ShowMessage(kProxyUnusableText, GetHWND());
            return;
        }
        Save();
        Close(1);
    } else if (name == "ChoiceDir") {
        ChooseFolder();
    } else if (name == "SpeedSchedule") {
        EditSchedule();
    } else if (name == "OpenSpace") {
        const std::string folder = saveDir_ != nullptr ? saveDir_->GetText() : std::string();
        ShellOpen(folder.empty() ? std::filesystem::current_path().string() : folder);
    }
}

void COptionDlg::ChooseFolder() {
    if (saveDir_ == nullptr) {
        return;
    }
    // The chooser opens where downloads go now.
    const std::string current = saveDir_->GetText();
    const FolderChooser& chooser = folderChooser();
    // Kept in a local because this object may be deleted while the chooser is open; the handle can
    // then still be tested without touching a member.
    const HWND self = GetHWND();
    const std::optional<std::string> chosen = chooser ? chooser(current) : AskForFolder(GetWidget(), current);
    // The dialog may have gone while the user chose (the program was asked to end).
    if (!chosen || !::IsWindow(self)) {
        return;
    }
    // A refused folder returns before the copy or the field changes, so the former folder stays in
    // force.
    switch (checkDownloadFolder(*chosen)) {
        case FolderCheck::Missing:
            ShowMessage(kFolderMissingText, GetHWND());
            return;
        case FolderCheck::NotLocal:
            ShowMessage(kFolderNotLocalText, GetHWND());
            return;
        case FolderCheck::Local:
            break;
    }
    // Only the copy changes here; the new folder is stored when the user applies.
    settings_.saveDir = *chosen;
    saveDir_->SetText(settings_.saveDir);
    ShowFreeSpace(settings_.saveDir);
}

void COptionDlg::Save() {
    if (const auto toClose = ticked(paintManager_, "ToClose")) {
        settings_.close = *toClose ? 0 : 1;
    }
    if (const auto createIco = ticked(paintManager_, "CreateIco")) {
        settings_.desktop = *createIco ? 1 : 0;
        // A desktop that is not there is said rather than passed over: the user asked for the shortcut.
        if (*createIco) {
            if (const std::string told = DesktopShortcutFailedText(CreateDesktopShortcut()); !told.empty()) {
                ShowMessage(told, GetHWND());
            }
        }
    }
    if (const auto autoRun = ticked(paintManager_, "AutoRun")) {
        settings_.autoRun = *autoRun ? 1 : 0;
    }
    if (const auto keep = ticked(paintManager_, "KeepDownloads")) {
        settings_.keepDownloads = *keep ? 1 : 0;
    }
    if (auto* limit = dynamic_cast<CEditUI*>(FindControl("SpeedLimit"))) {
        settings_.speedLimit = speedLimitOf(limit->GetText());
    }
    if (auto* most = dynamic_cast<CEditUI*>(FindControl("MaxDownloads"))) {
        settings_.maxDownloads = maxDownloadsOf(most->GetText()).value_or(settings_.maxDownloads);
    }
    for (const LanguageChoice choice : kLanguageChoices) {
        if (ticked(paintManager_, languageOptionName(choice)).value_or(false)) {
            settings_.language = choice;
        }
    }
    const ProxyChoice proxy = proxy_.Choice();
    settings_.proxyMode = proxy.mode;
    settings_.proxyType = proxy.type;
    settings_.proxyHost = proxy.host;
    settings_.proxyPort = proxy.port;
    settings_.proxyUser = proxy.user;

    CGlobal& global = *CGlobal::Instance();
    if (std::optional<SettingsStore> store = SettingsStore::createOrOpen(global.settingsFile)) {
        store->writeNumber("Close", settings_.close);
        store->writeNumber("Desktop", settings_.desktop);
        store->writeNumber("AutoRun", settings_.autoRun);
        store->writeText("SaveDir", settings_.saveDir);
        store->writeNumber("KeepDownloads", settings_.keepDownloads);
        store->writeNumber("SpeedLimit", settings_.speedLimit);
        store->writeNumber("MaxDownloads", settings_.maxDownloads);
        store->writeRecords(kSpeedScheduleKey, ScheduleRecords(settings_.speedSchedule));
        writeProxySettings(*store, settings_);
        WriteLanguageSetting(*store, settings_.language);
    }
    // The password of a manual proxy with a user goes to the secret store; without a user none is kept.
    // Either way it holds for this session from now on.
    if (proxy.mode == ProxyMode::Manual) {
        KeepProxyPassword(proxy.user.empty() ? std::string() : proxy.password);
    }
    ApplyProxy(proxy);
    if (!SyncAutostart(settings_.autoRun == 1)) {
        ShowMessage(AutostartFailedText(), GetHWND());
    }
    // What the user applied holds from now on, not only from the next start: the download list starts
    // its waiting tasks up to the new count, and follows the limit and the schedule at once. Without the
    // download list there is only the engine to tell.
    const bool languageChanged = global.settings.language != settings_.language;
    global.settings = settings_;
    // Every open window speaks a new language at once.
    if (languageChanged) {
        InstallUiLanguage(resolveLanguage(settings_.language, QLocale::system()));
    }
    if (CGameDownload* downloads = MainWindowDownloads()) {
        downloads->followSpeedSettings();
    } else {
        ApplySpeedLimit(settings_.speedLimit);
    }
}
