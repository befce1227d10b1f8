#include "ui/CQrcodeDlg.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"
#include "store/payment_requests.h"
#include "tasks/thread_pool.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/price_text.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/ui_thread.h"
#include "ui/window_request.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr const char* kQrImageName = "QrcodeGraph.png";
// Behind the code's transparent pixels: the white of its frame.
constexpr QRgb kQrBackground = 0xFFFAFAFA;

}  // namespace

// The payment dialog as its store requests see it: the fetch and the status polls on workers. Whatever
// reaches the dialog goes through the UI thread and is dropped once it has ended.
class PaymentRequest : public QrCodeWindow {
public:
    explicit PaymentRequest(HWND window) : window_(std::make_shared<WindowRequest>(window)) {}

    void showMessage(MessageOwner owner, const std::string& text) override {
        // A store that cannot be reached fails every poll: the user hears of it once, until it answers.
        if (text == store_text::kNetworkFailed && outage_.exchange(true)) {
            return;
        }
        window_->showMessage(owner, text);
    }
    // So does one whose answers cannot be read.
    void showUnusableReply(MessageOwner owner, const std::string& text) override {
        if (!outage_.exchange(true)) {
            window_->showUnusableReply(owner, text);
        }
    }
    void serviceReached() override { outage_ = false; }
    void end(int code, std::function<void()> apply = {}) override { window_->end(code, std::move(apply)); }
    bool ended() const override { return window_->ended(); }

    void showQrCode(std::string picture) override {
        RunOnUiThread([window = window_, picture = std::move(picture)] {
            if (window->ended()) {
                return;
            }
            if (auto* dialog = dynamic_cast<CQrcodeDlg*>(CWindowWnd::FromHandle(window->window()))) {
                dialog->ShowQrCode(picture);
            }
        });
    }
    void stopPolling() override {
        auto stop = [window = window_] {
            if (auto* dialog = dynamic_cast<CQrcodeDlg*>(CWindowWnd::FromHandle(window->window()))) {
                dialog->StopPolling();
            }
        };
        if (OnUiThread()) {
            stop();
        } else {
            RunOnUiThread(stop);
        }
    }

    // UI thread: the dialog ends itself; true when this call ended it.
    bool endByWindow() { return window_->endByWindow(); }

private:
    std::shared_ptr<WindowRequest> window_;
    std::atomic<bool> outage_{false};
};

CQrcodeDlg::CQrcodeDlg(HWND owner, float amount)
    : CDialogBase("QrcodeDlg.xml"), owner_(owner), amount_(amount), createdAt_(SteadyNowNanoseconds()) {}

CQrcodeDlg::~CQrcodeDlg() = default;

LRESULT CQrcodeDlg::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (uMsg == WM_TIMER && wParam == kStatusTimer) {
        handled = true;
        PollStatus();
    } else if (uMsg == WM_TIMER && wParam == kCountdownTimer) {
        handled = true;
        ShowSecondsLeft();
    } else if (uMsg == WM_CLOSE) {
        StopPolling();
        // Whoever closes the dialog, the fetch has nothing left to show in it.
        if (request_ != nullptr) {
            request_->endByWindow();
        }
    }
    return 0;
}

void CQrcodeDlg::RetranslateUi() {
    if (CControlUI* hint = FindControl("PayText")) {
        hint->SetText(UiText("CQrcodeDlg",
                             CGlobal::Instance()->payMethod == kPayAlipay ? kPayAlipayHint : kPayWechatHint));
    }
    if (CControlUI* label = FindControl("QrScaned"); label != nullptr && shownStatus_ != nullptr) {
        label->SetText(UiText("CQrcodeDlg", shownStatus_));
    }
}

void CQrcodeDlg::StartPayment() {
    const CGlobal& global = *CGlobal::Instance();
    auto* logo = FindControl("PayLogo");
    auto* hint = FindControl("PayText");
    if (logo != nullptr && hint != nullptr) {
        const bool alipay = global.payMethod == kPayAlipay;
        hint->SetText(UiText("CQrcodeDlg", alipay ? kPayAlipayHint : kPayWechatHint));
        logo->SetBkImage(alipay ? "file='Images/ali.png'" : "file='Images/we.png'");
    }
    if (CControlUI* amount = FindControl("PayAmount")) {
        amount->SetText(PriceText(amount_));
    }
    loadingAnim_ = FindControl("Loading");
    if (auto* gif = dynamic_cast<CGifAnimUI*>(loadingAnim_)) {
        gif->PlayGif();
    }
    qrPages_ = dynamic_cast<CTabLayoutUI*>(FindControl("QrLayout"));
    if (qrPages_ != nullptr) {
        qrPages_->SelectItem(0);
    }

    // Read here, on the UI thread: the worker never touches the application state.
    qrUrl_ = global.createReply.data.url;
    orderNo_ = global.createReply.data.order;
    request_ = std::make_shared<PaymentRequest>(GetHWND());
    try {
        // The future is dropped: the job reports through the dialog's request.
        ThreadPool::Instance()->commit(
            [request = request_, url = qrUrl_, order = orderNo_] { requestQrImage(url, order, *request); });
    } catch (const std::runtime_error&) {
        EndByItself(0);
    }
}

void CQrcodeDlg::ShowQrCode(const std::string& picture) {
    if (const QImage image = DecodePicture(picture); !image.isNull()) {
        QImage flat(image.size(), QImage::Format_ARGB32);
        flat.fill(kQrBackground);
        {
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        paintManager_.RemoveImage(kQrImageName);
        paintManager_.AddImage(kQrImageName, flat);
        if (CControlUI* code = FindControl("QRcode")) {
            code->SetBkImage(kQrImageName);
            code->Invalidate();
        }
    }
    createdAt_ = SteadyNowNanoseconds();
    timerId_ = SetTimer(kStatusTimer, kPollMs) ? kStatusTimer : 0;
    if (timerId_ != 0) {
        ShowSecondsLeft();
        SetTimer(kCountdownTimer, kCountdownMs);
    }
    if (qrPages_ != nullptr) {
        qrPages_->SelectItem(1);
    }
    if (auto* gif = dynamic_cast<CGifAnimUI*>(loadingAnim_)) {
        gif->StopGif();
    }
}

void CQrcodeDlg::StopPolling() {
    if (timerId_ != 0) {
        KillTimer(timerId_);
        timerId_ = 0;
    }
    // Once nothing is awaited, the code's time no longer counts.
    KillTimer(kCountdownTimer);
}

void CQrcodeDlg::ShowSecondsLeft() {
    CControlUI* label = FindControl("QrCountdown");
    if (label == nullptr) {
        return;
    }
    // The code lasts as long as the poll takes it for valid: until more than the limit's whole seconds
    // have passed.
    const std::int64_t passed = (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond;
    const auto left = static_cast<int>(std::clamp<std::int64_t>(kLimitSeconds - passed, 0, kLimitSeconds));
    const std::string text = UiText("CQrcodeDlg", kPayCountdownFormat, nullptr, left);
    if (label->GetText() != text) {
        label->SetText(text);
    }
}

void CQrcodeDlg::PollStatus() {
    if (request_ == nullptr || expiring_) {
        return;
    }
    // Checked at every tick, so that a poll the store keeps waiting does not stretch the limit.
    if (ExpiryReached()) {
        Expire();
        return;
    }
    if (busy_) {
        return;
    }
    busy_ = true;
    try {
        // The future is dropped: the job hands its answer to the dialog through the UI thread.
        ThreadPool::Instance()->commit([request = request_, order = orderNo_, self = GetHWND()] {
            const std::optional<int16_t> status = requestStatus(order, *request);
            RunOnUiThread([request, status, self] {
                // A poll that ends after the dialog closed changes nothing.
                if (request->ended()) {
                    return;
                }
                if (auto* dialog = dynamic_cast<CQrcodeDlg*>(CWindowWnd::FromHandle(self))) {
                    dialog->ApplyStatus(status);
                }
            });
        });
    } catch (const std::runtime_error&) {
        busy_ = false;
    }
}

void CQrcodeDlg::ApplyStatus(std::optional<int16_t> status) {
    busy_ = false;
    if (expiring_) {
        return;
    }
    if (status == 1) {
        if (CControlUI* label = FindControl("QrScaned")) {
            shownStatus_ = kPayScannedText;
            label->SetText(UiText("CQrcodeDlg", kPayScannedText));
        }
    } else if (status == 2) {
        StopPolling();
        if (CControlUI* label = FindControl("QrScaned")) {
            shownStatus_ = kPayDoneText;
            label->SetText(UiText("CQrcodeDlg", kPayDoneText));
        }
        EndByItself(1);
        return;
    }
    if (ExpiryReached()) {
        Expire();
    }
}

bool CQrcodeDlg::ExpiryReached() const {
    return (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond > kLimitSeconds;
}

void CQrcodeDlg::Expire() {
    StopPolling();
    expiring_ = true;  // no tick may start a poll, nor a late answer count, while the message is up
    const HWND self = GetHWND();
    ShowMessage(kPayExpiredText, self);
    if (CWindowWnd::FromHandle(self) == this) {
        EndByItself(0);
    }
}

void CQrcodeDlg::EndByItself(UINT code) {
    if (request_ == nullptr || request_->endByWindow()) {
        Close(code);
    }
}

void CQrcodeDlg::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "closebtn")) {
        EndByItself(0);
    } else if (equalsIgnoringCase(name, "License")) {
        ::PostMessage(MainWindowHandle(), frame_msg::kShowLicense, static_cast<WPARAM>(GetHWND()));
    }
}

int RunPayment(HWND owner, float amount) {
    return static_cast<int>(CDialogBase::RunModal(new CQrcodeDlg(owner, amount), owner, "payframe"));
}
