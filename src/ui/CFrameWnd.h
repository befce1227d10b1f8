#pragma once

#include "platform/user_texts.h"

#include "tasks/singleton.h"
#include "ui/CCreateOrder.h"
#include "ui/CGameCenter.h"
#include "ui/CGameDetails.h"
#include "ui/CGameDownload.h"
#include "ui/CGameOrders.h"
#include "ui/CPayMember.h"
#include "ui/toolkit/WindowImplBase.h"

#include <cstdint>
#include <string>

class CControlUI;
class CTabLayoutUI;
struct MenuCmd;

// The main window. It hosts the store's pages in "RightTablayout", owns the page views and hands each
// the notifications of its page, and is where views and dialogs send their requests (frame_messages.h):
// it switches pages, asks a view to load and opens the dialogs. It also carries the title buttons with
// the close behaviour the settings choose, the customer-service and folder shortcuts, and the slide
// show's timer.
class CFrameWnd : public WindowImplBase, public Util::Singleton<CFrameWnd> {
public:
    ~CFrameWnd() override;

    static constexpr const char* kSkinFile = "ReleaseDlg.xml";
    // Pages of "RightTablayout".
    static constexpr int kCataloguePage = 0;
    static constexpr int kDownloadsPage = 1;
    static constexpr int kOrdersPage = 2;
    static constexpr int kHelpPage = 3;
    static constexpr int kDetailsPage = 4;
    static constexpr int kCreateOrderPage = 5;
    static constexpr int kMembershipPage = 6;

    static constexpr UINT kSlideTimer = 2019;
    static constexpr UINT kSlideTimerMs = 3000;
    static constexpr UINT kDownloadTimer = 2022;
    // While downloads wait for a place, a place that frees is filled this soon, not at the next refresh:
    // the engine tells nothing by itself, and a small file takes a few milliseconds, so a coarser look
    // leaves the places empty for much of the time (200 files of 256 KiB, three at a time: 0.92 s
    // looking every 10 ms, 0.37 s every millisecond). Each look asks the engine about the running tasks
    // alone, and it runs only while some task waits.
    static constexpr UINT kQueueTimer = 2023;
    static constexpr UINT kQueueTimerMs = 1;
    // Clicks on "ClientVer" that copy the customer-service text.
    static constexpr int kServiceClicks = 10;

    // "版本 2.0", on the button that also copies the customer-service text.
    static std::string VersionText();

    void ShowMembershipPage();
    void ShowOrdersPage();
    // Opens the download folder of the settings.
    void openSaveFolder();
    CGameDownload& Downloads() { return downloadView_; }
    // A command of the download menus, its name in any case. From the event loop: RemoveAll may ask first.
    void OnMenuCommand(const MenuCmd& command);

    // OnFrameNotify: the title buttons, then the views' and this window's message maps.
    void Notify(TNotifyUI& msg) override;

protected:
    std::string_view GetWindowClassName() const override { return "BrowserDlg"; }
    void InitWindow() override { InitFrame(); }
    void RetranslateUi() override;
    std::string GetSkinFile() override { return kSkinFile; }
    // OnFrameSysCommand.
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    // OnFrameMessage: timers, menu commands and the custom messages.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    friend class Util::Singleton<CFrameWnd>;
    CFrameWnd();

    void InitFrame();
    void ShowVersion();
    void UpdateMembershipTexts();
    void OnFrameClick(TNotifyUI& msg);
    void OnTabSelect(TNotifyUI& msg);
    void OnItemSelect(TNotifyUI&) {}
    void CopyServiceText();
    void OpenServiceAddress();
    void SelectPage(int index);
    // Highlights the navigation button of the page shown, and no other.
    void HighlightNavigation(int page);
    // The page of "RightTablayout" that holds `control`; -1 when it is on none.
    int PageOf(CControlUI* control) const;
    void LoadHelp();
    void NextSlide();
    void AskToQuit(bool destroy);

    CGameCenter centerView_;
    CGameDetails detailsView_;
    CCreateOrder orderView_;
    CPayMember memberView_;
    CGameOrders ordersView_;
    CGameDownload downloadView_;
    CControlUI* closeBtn_ = nullptr;
    CControlUI* minBtn_ = nullptr;
    CControlUI* menuBtn_ = nullptr;
    CControlUI* previousBtn_ = nullptr;
    CControlUI* vipButtons_[3] = {};  // "PayVip1" to "PayVip3", whatever they are named now
    CTabLayoutUI* pages_ = nullptr;
    std::int32_t serviceClicks_ = 0;
    HWND menu_ = 0;
    bool helpLoaded_ = false;
    bool queueTimerOn_ = false;
    bool rotatingSlides_ = false;  // the timer, not the user, turns the slide show
};

// The texts of the main window.
inline constexpr const char* kEngineFailedText =
    TAV_TEXT("Message", "更新引擎初始化失败\n请前往官方网站下载最新版本!");
// The membership offer for one price: the main window card's text, the details page's button and
// the order page's.
struct MembershipCard {
    std::string ad;
    std::string member;
    std::string join;
};
MembershipCard MembershipCardTexts(float price);

inline constexpr const char* kServiceCopiedText =
    TAV_TEXT("Message", "系统信息已复制到剪切板中，请在客服对话中粘贴即可!");
inline constexpr const char* kRemoveAllQuestion =
    TAV_TEXT("Message", "您确定删除全部下载任务吗 ？\n未完成的下载将被清除，已下载完成的文件会保留。");
