/*
 * Runs the main window: it holds the page views, switches between pages, and drives the slide show
 * and the downloads from timers. A click reaches Notify first, which handles the close and
 * minimise buttons itself and passes the rest on, to OnFrameClick among others. Pages and dialogs
 * ask for something by posting a frame_msg value, which HandleCustomMessage answers. Page changes
 * made here go through SelectPage, and the tab's notification then updates the highlight and loads
 * what the page needs. The constructor starts the thread pool and the destructor ends it, so the
 * order of steps in both matters.
 */
#include "ui/CFrameWnd.h"
#include "ui/toolkit/ui_text.h"

#include "download/CDownWrapper.h"
#include "download/engine_binding.h"
#include "platform/ascii_case.h"
#include "service/proxy_route.h"
#include "service/store_texts.h"
#include "service/transport.h"
#include "state/CGlobal.h"
#include "state/identity_values.h"
#include "state/system_description.h"
#include "store/order_requests.h"
#include "tasks/thread_pool.h"
#include "ui/CLicenseDlg.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMenuDlg.h"
#include "ui/CMessage.h"
#include "ui/COptionDlg.h"
#include "ui/documents.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/price_text.h"
#include "ui/shell_open.h"
#include "ui/slide_show.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/image_store.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace {

// Zero until InitFrame stores the handle, and again after the destructor. Atomic, so that it can
// be read from any thread without a lock.
std::atomic<HWND> mainWindowHandle{0};

// The names the views are registered under. A view added in the constructor also needs its name in
// the destructor's list, or it stays registered while the window goes away.
constexpr const char* kCenterFrame = "CenterFrame";
constexpr const char* kDetailFrame = "DetailFrame";
constexpr const char* kCreateOrderFrame = "CreateOrder";
constexpr const char* kPayMemberFrame = "PayMember";
constexpr const char* kOrdersFrame = "OrdersFrame";
constexpr const char* kDownloadFrame = "DownloadFrame";

// Followed by the version the build gives.
constexpr const char* kVersionLabel = QT_TRANSLATE_NOOP("CFrameWnd", "版本 ");
constexpr const char* kMemberAdText =
    QT_TRANSLATE_NOOP("CFrameWnd", "您已是永久会员，全场游戏及修改器地图包免费畅玩！");
constexpr const char* kMemberButtonText = QT_TRANSLATE_NOOP("CFrameWnd", "{b}尊贵永久会员{/b}");
// The membership card's title for a member: what the user has, in place of the offer the layout names.
constexpr const char* kMemberCardTitle = QT_TRANSLATE_NOOP("CFrameWnd", "尊贵永久会员");

// WM_SYSCOMMAND for a double click on the caption.
constexpr WPARAM kCaptionMaximize = SC_MAXIMIZE | static_cast<WPARAM>(HTCAPTION);

void tick(CPaintManagerUI& manager, const char* name) {
    if (auto* option = dynamic_cast<COptionUI*>(manager.FindControl(name))) {
        option->Selected(true, true);
    }
}

}  // namespace

HWND MainWindowHandle() {
    return mainWindowHandle.load();
}

// The function keeps the handle, not a pointer, and looks the window up at each command. A command
// that comes after the window has gone finds no CFrameWnd and does nothing.
std::function<void(const MenuCmd&)> MainWindowMenuCommands() {
    return [frame = MainWindowHandle()](const MenuCmd& command) {
        if (auto* main = dynamic_cast<CFrameWnd*>(CWindowWnd::FromHandle(frame))) {
            main->OnMenuCommand(command);
        }
    };
}

// Null when the handle leads to no CFrameWnd, so callers have to test the result.
CGameDownload* MainWindowDownloads() {
    auto* main = dynamic_cast<CFrameWnd*>(CWindowWnd::FromHandle(MainWindowHandle()));
    return main != nullptr ? &main->Downloads() : nullptr;
}

CFrameWnd::CFrameWnd() {
    // Counterpart of cancelStoreTransfers in the destructor: a window made after another one has
    // gone needs transfers to run again.
    resumeStoreTransfers();
    // The call is made for its effect: it creates the pool, so the first workers are running
    // before a view has a job for them.
    ThreadPool::Instance();
    centerView_.SetManager(&paintManager_, this);
    AddVirtualWnd(kCenterFrame, &centerView_);
    detailsView_.SetManager(&paintManager_, this);
    AddVirtualWnd(kDetailFrame, &detailsView_);
    orderView_.SetManager(&paintManager_, this);
    AddVirtualWnd(kCreateOrderFrame, &orderView_);
    memberView_.SetManager(&paintManager_);
    AddVirtualWnd(kPayMemberFrame, &memberView_);
    ordersView_.SetManager(&paintManager_, this);
    AddVirtualWnd(kOrdersFrame, &ordersView_);
    downloadView_.SetManager(&paintManager_, this);
    AddVirtualWnd(kDownloadFrame, &downloadView_);
}

CFrameWnd::~CFrameWnd() {
    // The timers stop first, so that no tick polls the downloads while they are being saved or
    // removed below.
    KillTimer(kSlideTimer);
    KillTimer(kDownloadTimer);
    KillTimer(kQueueTimer);
    // Unfinished downloads are kept for the next start or abandoned with their temporary files, as the
    // settings say; finished files stay.
    downloadView_.saveOrRemoveAll();
    // Only the handle was kept, since the menu may have closed in the meantime; it is looked up
    // again before use.
    if (CWindowWnd* menu = CWindowWnd::FromHandle(menu_)) {
        menu->DestroyWindow();
    }
    // The native window may be gone already, as after AskToQuit(true), and is then not destroyed a
    // second time.
    if (IsWindow()) {
        DestroyWindow();
    }
    mainWindowHandle.store(0);
    for (const char* name :
         {kCenterFrame, kDetailFrame, kCreateOrderFrame, kPayMemberFrame, kOrdersFrame, kDownloadFrame}) {
        RemoveVirtualWnd(name);
    }
    // Quitting waits for nothing on the network: what is under way ends within about a second, and what
    // is still queued fails at once. Then every job has finished and the workers are joined.
    cancelStoreTransfers();
    // Members are destroyed only after this body has ended, so the views still exist while the
    // last jobs finish.
    ThreadPool::Destroy();
}

void CFrameWnd::InitFrame() {
    // Stored before anything else, because pages use MainWindowHandle as the owner of their
    // dialogs and the target of their messages.
    mainWindowHandle.store(GetHWND());
    // The desktop draws the icon at sizes of its own: the sharpest version serves them all.
    if (const QImage* icon = ImageStore::Instance().Skin("Images/Icon.png", 2.0)) {
        SetIcon(*icon);
    }
    CenterWindow();
    ShowVersion();

    if (!EngineBinding().init()) {
        ShowMessage(kEngineFailedText, 0);
        // Posted, so that the window is not closed in the middle of its own initialisation. The
        // return leaves the timers unstarted and the downloads unrestored.
        PostMessage(WM_CLOSE);
        return;
    }

    CGlobal& global = *CGlobal::Instance();
    // Before the kept downloads come back: one the schedule pauses now waits instead of starting.
    downloadView_.followSpeedSettings();
    // The downloads go the way the store's requests already go.
    ApplyProxy(storeProxy());
    downloadView_.restoreDownloads();
    downloadView_.prepareEndChoices();
    // Without an address OpenServiceAddress would have nothing to open, so the button is hidden.
    if (global.homeReply.data.options.advice.empty()) {
        if (CControlUI* service = paintManager_.FindControl("servicebtn")) {
            service->SetVisible(false);
        }
    }
    closeBtn_ = paintManager_.FindControl("closebtn");
    minBtn_ = paintManager_.FindControl("minbtn");
    menuBtn_ = paintManager_.FindControl("menubtn");
    previousBtn_ = paintManager_.FindControl("PreviousUI");
    // Needed before the help page is looked up below, since PageOf and SelectPage work on this tab
    // layout.
    pages_ = dynamic_cast<CTabLayoutUI*>(paintManager_.FindControl("RightTablayout"));

    if (auto* loading = dynamic_cast<CGifAnimUI*>(paintManager_.FindControl("Loading"))) {
        loading->PlayGif();
    }
    if (global.firstRun != 0) {
        // Posted, so that the settings open from the message loop and do not hold up the rest of
        // this method.
        PostMessage(frame_msg::kOpenSettings);
    }
    // The help document sits on a page of its own: it is read when that page is first shown, not
    // before the window's first paint.
    const int helpPage = PageOf(paintManager_.FindControl("HelpDoc"));
    // Two cases must load now: a help control that lies on no page, and a help page already
    // showing, which sends no further tabselect. PageOf also gives -1 when pages_ is null, so the
    // first test keeps the second from using a null pointer.
    if (helpPage < 0 || helpPage == pages_->GetCurSel()) {
        LoadHelp();
    }
    UpdateMembershipTexts();
    centerView_.FillCatalogue();
    SetTimer(kSlideTimer, kSlideTimerMs);
    // Two polls a second. The queue timer is not started here: a poll starts it when it finds a
    // download waiting.
    SetTimer(kDownloadTimer, 500);
    // Shown last, once the texts and the catalogue are in place.
    ShowWindow(true);
}

std::string CFrameWnd::VersionText() {
    return UiText("CFrameWnd", kVersionLabel) + TAVRINEL_VERSION;
}

// The price is formatted once for all three texts, so they cannot disagree. At a price of 5 the
// last one reads "券后5.00，立即开通".
MembershipCard MembershipCardTexts(float price) {
    const std::string shown = PriceText(price);
    return {FillIn(UiText("CFrameWnd", "%1 元成为永久会员，所有游戏及修改器地图包，全部免费下！"), {shown}),
            FillIn(UiText("CFrameWnd", "券后%1，{b}永久会员{/b}"), {shown}),
            FillIn(UiText("CFrameWnd", "券后%1，立即开通"), {shown})};
}

void CFrameWnd::ShowVersion() {
    if (CControlUI* version = paintManager_.FindControl("ClientVer")) {
        version->SetText(VersionText());
    }
}

void CFrameWnd::RetranslateUi() {
    ShowVersion();
    downloadView_.retellTexts();
    // A document not read yet is left alone: LoadHelp reads it when its page is first shown.
    if (helpLoaded_) {
        ShowDocument(dynamic_cast<CRichEditUI*>(paintManager_.FindControl("HelpDoc")), "Help.rtf");
    }
    UpdateMembershipTexts();
    ordersView_.Retranslate();
    orderView_.Retranslate();
    const CGlobal& global = *CGlobal::Instance();
    // While the current game is not in the cache there are no details to show again.
    if (global.gameCache.count(global.currentGameId) != 0) {
        detailsView_.ShowGameDetails();
    }
}

// Chooses between three states. A member sees what they have, on buttons that do nothing; with
// pack at 0 there is no offer and all five controls are hidden; otherwise the offer is shown with
// its price. It can run again at any time, and does so after a language change and when the orders
// are shown.
void CFrameWnd::UpdateMembershipTexts() {
    const CGlobal& global = *CGlobal::Instance();
    // The buttons are renamed below, so they are found by their layout names only the first time.
    const char* const names[] = {"PayVip1", "PayVip2", "PayVip3"};
    for (int i = 0; i < 3; ++i) {
        if (vipButtons_[i] == nullptr) {
            vipButtons_[i] = paintManager_.FindControl(names[i]);
        }
    }
    auto& buttons = vipButtons_;
    CControlUI* adText = paintManager_.FindControl("VipAdText");
    CControlUI* sale = paintManager_.FindControl("VIPSale");
    // Translates what it is given, so constants such as kMemberAdText are passed as they stand.
    // HTML display is only switched on here, never off.
    auto setText = [](CControlUI* control, const std::string& text, bool html) {
        if (control == nullptr) {
            return;
        }
        control->SetText(UiText("CFrameWnd", text.c_str()));
        if (auto* label = dynamic_cast<CLabelUI*>(control); label != nullptr && html) {
            label->SetShowHtml(true);
        }
    };

    if (global.homeReply.data.advanced != 0) {
        if (buttons[0] != nullptr) {
            buttons[0]->SetVisible(false);
        }
        setText(adText, kMemberAdText, true);
        setText(buttons[1], kMemberButtonText, false);
        setText(buttons[2], kMemberButtonText, false);
        for (CControlUI* button : buttons) {
            if (button != nullptr) {
                // OnFrameClick has no branch for this name, so the button no longer leads to the
                // membership page.
                button->SetName("NoAction");
                button->SetEnabled(false);
            }
        }
        setText(sale, kMemberCardTitle, false);
        if (sale != nullptr) {
            sale->SetVisible(true);
        }
        return;
    }
    // Comes after the member test: a member keeps the texts set above even when pack is 0.
    if (global.pack == 0) {
        for (CControlUI* control : {buttons[0], buttons[1], buttons[2], adText, sale}) {
            if (control != nullptr) {
                control->SetVisible(false);
            }
        }
        return;
    }
    setText(buttons[0], QT_TRANSLATE_NOOP("CFrameWnd", "点击此处"), false);
    const MembershipCard card = MembershipCardTexts(global.price);
    setText(buttons[1], card.member, false);
    setText(buttons[2], card.join, false);
    setText(adText, card.ad, true);
    for (CControlUI* button : buttons) {
        if (button != nullptr) {
            // OnFrameClick opens the membership page for this name, so the three buttons act alike
            // whatever the layout called them.
            button->SetName("PayVip");
        }
    }
    if (sale != nullptr) {
        sale->SetVisible(true);
    }
}

void CFrameWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == "click" && msg.pSender != nullptr) {
        if (equalsIgnoringCase(msg.pSender->GetName(), "closebtn")) {
            // With close set to 1 the button minimises the window; any other value asks whether to
            // quit. OnSysCommand applies the same rule to SC_CLOSE, so the two have to change
            // together.
            if (CGlobal::Instance()->settings.close == 1) {
                PostMessage(WM_SYSCOMMAND, SC_MINIMIZE);
            } else {
                AskToQuit(true);
            }
            return;
        }
        if (minBtn_ != nullptr && msg.pSender == minBtn_) {
            SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
            return;
        }
    }
    // A slide the user turned to stays a whole period before the show goes on.
    if (msg.sType == "tabselect" && msg.pSender != nullptr && msg.pSender->GetName() == "GraphUI" &&
        !rotatingSlides_) {
        SetTimer(kSlideTimer, kSlideTimerMs);
    }
    NotifyPump(msg);
}

bool CFrameWnd::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CFrameWnd> map[] = {
        {"click", "", &CFrameWnd::OnFrameClick},
        {"tabselect", "", &CFrameWnd::OnTabSelect},
        {"itemselect", "", &CFrameWnd::OnItemSelect},
    };
    return DispatchNotifyMap(this, map, msg) || WindowImplBase::OnNotifyMap(msg);
}

void CFrameWnd::OnFrameClick(TNotifyUI& msg) {
    if (menuBtn_ != nullptr && msg.pSender == menuBtn_) {
        menu_ = CMenuDlg::Open(GetHWND(), menuBtn_);
    }
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "PreviousUI")) {
        // Read before SelectPage, which changes the current page.
        const int from = pages_ != nullptr ? pages_->GetCurSel() : -1;
        SelectPage(kCataloguePage);
        // Back from a game's pages (Escape presses this button too), the user is where they left off.
        if (from == kDetailsPage || from == kCreateOrderPage) {
            centerView_.FocusOpenedTile();
        }
    } else if (equalsIgnoringCase(name, "Service")) {
        OpenServiceAddress();
    } else if (equalsIgnoringCase(name, "PayVip")) {
        ShowMembershipPage();
    } else if (equalsIgnoringCase(name, "ToOpenDir")) {
        openSaveFolder();
    } else if (equalsIgnoringCase(name, "ClientVer")) {
        CopyServiceText();
    }
}

void CFrameWnd::OnTabSelect(TNotifyUI& msg) {
    // Other tab layouts, such as the slides in "GraphUI", send tabselect too; their index is not a
    // page number.
    if (msg.pSender == nullptr || msg.pSender->GetName() != "RightTablayout") {
        return;
    }
    const auto index = static_cast<int>(msg.wParam);
    if (index == PageOf(paintManager_.FindControl("HelpDoc"))) {
        LoadHelp();
    }
    if (previousBtn_ != nullptr) {
        // Pages 0 to 3 hide the back button; from 4 on it is shown.
        previousBtn_->SetVisible(index > 3);
    }
    HighlightNavigation(index);
    if (index == kOrdersPage) {
        // The orders page is the current one by now, so this call refreshes the list. Called from
        // another page, ShowOrdersPage only selects the page and the refresh comes through here.
        ShowOrdersPage();
    }
}

LRESULT CFrameWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
    bHandled = false;
    // Compared whole, low bits included: only the double click on the caption is swallowed, and a
    // maximise command from elsewhere goes on.
    if (wParam == kCaptionMaximize) {
        bHandled = true;
        return 0;
    }
    // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 becomes
    // 0xF060, which is SC_CLOSE.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        bHandled = true;
        if (CGlobal::Instance()->settings.close == 1) {
            PostMessage(WM_SYSCOMMAND, SC_MINIMIZE);
            return 0;
        }
        // A minimised window is brought back before the question, so that the user sees what is
        // being asked and by which program.
        if (QWidget* widget = GetWidget()) {
            QApplication::alert(widget, 500);
            if (widget->isMinimized()) {
                widget->showNormal();
            }
        }
        ShowWindow(true, true);
        AskToQuit(false);
    }
    return 0;
}

LRESULT CFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
    // Taken as handled unless a branch says otherwise: an unknown timer or message sets it back to
    // false and goes on to the common handling.
    bHandled = true;
    CGlobal& global = *CGlobal::Instance();
    switch (uMsg) {
        case WM_TIMER:
            if (wParam == kSlideTimer) {
                NextSlide();
            } else if (wParam == kDownloadTimer) {
                downloadView_.pollTasks();
                // The flag keeps each poll from calling SetTimer again. That would restart the
                // period every 500 ms, and a longer one would never run out.
                if (downloadView_.hasWaiting() && !queueTimerOn_) {
                    queueTimerOn_ = true;
                    SetTimer(kQueueTimer, kQueueTimerMs);
                }
            } else if (wParam == kQueueTimer) {
                // Once startWaiting returns false the timer rests, until a poll finds a waiting
                // download and starts it again.
                if (!downloadView_.startWaiting()) {
                    KillTimer(kQueueTimer);
                    queueTimerOn_ = false;
                }
            } else {
                bHandled = false;
            }
            return 0;
        case frame_msg::kOpenSettings:
            COptionDlg::Run(GetHWND());
            return 0;
        case frame_msg::kQuit:
            AskToQuit(true);
            return 0;
        case frame_msg::kQuitNow:
            DestroyWindow();
            return 0;
        case frame_msg::kShowLicense:
            CLicenseDlg::Run(GetHWND());
            return 0;
        case frame_msg::kShowDetails:
            // The page is selected only when the details could be shown; otherwise the user stays
            // where they are.
            if (detailsView_.ShowGameDetails()) {
                SelectPage(kDetailsPage);
            }
            return 0;
        case frame_msg::kShowCreateOrder:
            // Filled before it is selected, so the page does not appear with the game shown last.
            orderView_.ShowOrderPage();
            if (global.payMethod == kPayAlipay) {
                tick(paintManager_, "Alipay1");
            } else if (global.payMethod == kPayWechat) {
                tick(paintManager_, "Wepay1");
            }
            SelectPage(kCreateOrderPage);
            return 0;
        case frame_msg::kShowMembership:
            // Set first, so that the membership is already the current game when its page is
            // filled.
            global.currentGameId = kMembershipGameId;
            ShowMembershipPage();
            return 0;
        case frame_msg::kShowOrders:
            // A payment that ends here may have made the user a member: the offer must not stay up.
            UpdateMembershipTexts();
            ShowOrdersPage();
            return 0;
        case frame_msg::kShowDownloads:
            SelectPage(kDownloadsPage);
            return 0;
        default:
            bHandled = false;
            return 0;
    }
}

void CFrameWnd::ShowMembershipPage() {
    const int32_t payMethod = CGlobal::Instance()->payMethod;
    if (payMethod == kPayAlipay) {
        tick(paintManager_, "Alipay2");
    } else if (payMethod == kPayWechat) {
        tick(paintManager_, "Wepay2");
    }
    memberView_.ShowMembershipOffer();
    SelectPage(kMembershipPage);
}

void CFrameWnd::ShowOrdersPage() {
    // Selecting the page refreshes it through OnTabSelect; a page already shown is refreshed here.
    if (pages_ == nullptr || pages_->GetCurSel() == kOrdersPage) {
        ordersView_.refreshOrders();
    }
    SelectPage(kOrdersPage);
}

void CFrameWnd::openSaveFolder() {
    ShellOpen(CGlobal::Instance()->settings.saveDir);
}

// Climbs from the control to the ancestor directly below pages_ and returns that one's index: for
// a label in a box on page 2 the result is 2. Returns -1 when the control is null or lies outside
// the tab layout, or when there is no tab layout.
int CFrameWnd::PageOf(CControlUI* control) const {
    if (pages_ == nullptr || control == nullptr) {
        return -1;
    }
    for (CControlUI* parent = control; parent != nullptr; parent = parent->GetParent()) {
        if (parent->GetParent() == pages_) {
            return pages_->GetItemIndex(parent);
        }
    }
    return -1;
}

void CFrameWnd::LoadHelp() {
    if (!helpLoaded_) {
        // Set before the document is read, so reading is tried once and not again at each visit to
        // the page.
        helpLoaded_ = true;
        ShowDocument(dynamic_cast<CRichEditUI*>(paintManager_.FindControl("HelpDoc")), "Help.rtf");
    }
}

void CFrameWnd::HighlightNavigation(int page) {
    // A game's details and its order are reached from the catalogue and lead back to it.
    const int navPage = page == kDetailsPage || page == kCreateOrderPage ? kCataloguePage : page;
    // Every way of reaching a page ends here (page buttons, the membership card, buttons on other pages,
    // paid orders, new downloads), so the highlight cannot stay on a page no longer shown. A page without a
    // button of its own, as the membership's, leaves none highlighted.
    const std::vector<COptionUI*> navigation = paintManager_.GetOptionGroup("nav");
    // The index alone is not enough: a button may be bound to another tab layout, where the same
    // number means something else.
    const auto shown = std::find_if(navigation.begin(), navigation.end(), [navPage](const COptionUI* nav) {
        return nav->GetBoundTabIndex() == navPage && nav->GetBoundTabLayout() == "RightTablayout";
    });
    for (COptionUI* nav : navigation) {
        // Not Selected: that would show the button's own page, which for a details page is the catalogue.
        nav->ShowSelected(shown != navigation.end() && nav == *shown);
    }
}

void CFrameWnd::SelectPage(int index) {
    if (pages_ != nullptr) {
        pages_->SelectItem(index);
        pages_->NeedUpdate();
    }
}

void CFrameWnd::NextSlide() {
    // The slide timer runs on every page; away from the details page its ticks end here.
    if (pages_ == nullptr || pages_->GetCurSel() != kDetailsPage) {
        return;
    }
    auto* slides = dynamic_cast<CTabLayoutUI*>(paintManager_.FindControl("GraphUI"));
    if (slides == nullptr || slides->GetCount() < 1) {
        return;
    }
    // Must stay set for the whole call: Notify would take a tabselect sent during it for the
    // user's own turn and restart the timer.
    rotatingSlides_ = true;
    StepSlide(*slides, 1);
    rotatingSlides_ = false;
}

void CFrameWnd::OpenServiceAddress() {
    const std::string& advice = CGlobal::Instance()->homeReply.data.options.advice;
    // The address comes from the store: only a web address goes to the browser.
    if (IsWebAddress(advice)) {
        ShellOpen(advice);
    }
}

void CFrameWnd::CopyServiceText() {
    // Clicks on the version label are counted across calls, and those before number kServiceClicks
    // do nothing. The count then starts again from zero, whether or not the request below
    // succeeds.
    if (++serviceClicks_ < kServiceClicks) {
        return;
    }
    serviceClicks_ = 0;
    LoadingEnd how;
    if (RunLoading([](CGlobal&, RequestWindow& window) { requestReport(window); }, GetHWND(), &how) != 1) {
        // After an unusable reply the network text would mislead, since an answer did arrive.
        if (!how.unusableReply) {
            ShowMessage(store_text::kNetworkFailed, GetHWND());
        }
        return;
    }
    const std::string text =
        "用户数据：\r\n" + g_userInfo + "\r\n" + g_hwid + "\r\n" + BuildSystemDescription() + "\r\n";
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(text));
    }
    ShowMessage(kServiceCopiedText, GetHWND());
}

void CFrameWnd::OnMenuCommand(const MenuCmd& command) {
    const std::string& name = command.szName;
    // For the commands on a single download this key says which one is meant.
    const std::string& key = command.szUserData;
    if (equalsIgnoringCase(name, "ToOpenDir")) {
        openSaveFolder();
    } else if (equalsIgnoringCase(name, "PauseTask")) {
        downloadView_.pauseTask(key);
    } else if (equalsIgnoringCase(name, "StartTask")) {
        downloadView_.startTask(key);
    } else if (equalsIgnoringCase(name, "RetryTask")) {
        downloadView_.retryTask(key);
    } else if (equalsIgnoringCase(name, "DeleteTask")) {
        const std::string question = downloadView_.deleteQuestion(key);
        // An empty question means there is nothing to ask, and the download is deleted at once.
        // Otherwise only IDYES deletes it, and Escape counts as cancelling.
        if (question.empty() || AskConfirm(question, GetHWND(), EscapeMeans::Cancel) == IDYES) {
            downloadView_.deleteTask(key);
        }
    } else if (equalsIgnoringCase(name, "SelectTask")) {
        downloadView_.revealFile(key);
    } else if (const std::optional<EndAction> end = EndChoiceOf(name)) {
        // Reached when EndChoiceOf knows the name as one of the endings; any other name goes on to
        // the commands for all downloads.
        downloadView_.chooseEnd(*end);
    } else if (equalsIgnoringCase(name, "PauseAll")) {
        downloadView_.pauseAll();
    } else if (equalsIgnoringCase(name, "StartAll")) {
        downloadView_.startAll();
    } else if (equalsIgnoringCase(name, "RemoveAll")) {
        // Unfinished downloads lose what they had fetched: asked first, unless there is nothing to lose.
        if (!downloadView_.hasTasks() ||
            AskConfirm(kRemoveAllQuestion, GetHWND(), EscapeMeans::Cancel) == IDYES) {
            downloadView_.removeAll();
        }
    }
}

// With destroy the window is destroyed at once, which leads to the normal teardown. Without it
// only the message loop is told to end, and the window is left standing. Any answer but yes
// changes nothing.
void CFrameWnd::AskToQuit(bool destroy) {
    if (AskConfirm(kQuitQuestion, GetHWND()) != IDYES) {
        return;
    }
    if (destroy) {
        DestroyWindow();
    } else {
        PostQuitMessage(0);
    }
}
