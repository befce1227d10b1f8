#pragma once

#include "platform/user_texts.h"

#include "ui/CDialogBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CControlUI;
class CTabLayoutUI;
class PaymentRequest;

// The payment dialog of the order in createReply: it fetches the order's QR code on a worker, shows it
// with the pay method's logo and hint, the amount to pay and how long the code stays valid, and then asks for
// the payment status every 1.5 seconds, each time on a worker so that a slow store never holds the window. It
// ends with 1 once the order is paid, and with 0 when the user closes it, the service refuses, the code
// cannot be fetched, or more than 60 whole seconds have passed since the code appeared.
class CQrcodeDlg : public CDialogBase {
public:
    // `amount`: what the order costs, as its opener knows it.
    CQrcodeDlg(HWND owner, float amount);
    ~CQrcodeDlg() override;

    static constexpr UINT kStatusTimer = 1298;
    static constexpr UINT kPollMs = 1500;
    static constexpr int kLimitSeconds = 60;
    // Keeps the seconds left in step with the clock; the text changes once a second.
    static constexpr UINT kCountdownTimer = 1299;
    static constexpr UINT kCountdownMs = 250;

    // UI thread, from the fetch: the picture bytes become the code, and the status poll starts.
    void ShowQrCode(const std::string& picture);
    void StopPolling();

protected:
    std::string_view GetWindowClassName() const override { return "UIPayView"; }
    void InitDialog() override { StartPayment(); }
    void OnClick(TNotifyUI& msg) override;
    void RetranslateUi() override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // What the scan has come to, as written, to be said again in another language.
    const char* shownStatus_ = nullptr;
    void StartPayment();
    // A tick of the poll timer: starts a poll on a worker unless one is under way.
    void PollStatus();
    // UI thread, from a poll: what the service said of the payment.
    void ApplyStatus(std::optional<std::int16_t> status);
    bool ExpiryReached() const;
    void ShowSecondsLeft();
    void Expire();
    // Ends the dialog with `code` unless the fetch has ended it already.
    void EndByItself(UINT code);

    CControlUI* loadingAnim_ = nullptr;
    CTabLayoutUI* qrPages_ = nullptr;
    UINT timerId_ = 0;
    bool busy_ = false;  // a poll is under way
    bool expiring_ = false;
    HWND owner_;
    float amount_;
    std::string qrUrl_;
    std::string orderNo_;
    std::int64_t createdAt_;
    std::shared_ptr<PaymentRequest> request_;
};

inline constexpr const char* kPayScannedText = TAV_TEXT("CQrcodeDlg", "扫码成功，请支付！");
inline constexpr const char* kPayDoneText = TAV_TEXT("CQrcodeDlg", "付款完成，您可以下载游戏啦！");
inline constexpr const char* kPayExpiredText = TAV_TEXT("Message", "等待时间过长，二维码已经失效！");
inline constexpr const char* kPayAlipayHint = TAV_TEXT("CQrcodeDlg", "请使用支付宝扫码支付");
inline constexpr const char* kPayWechatHint = TAV_TEXT("CQrcodeDlg", "请使用微信扫码支付");
inline constexpr const char* kPayCountdownFormat = TAV_COUNTED_TEXT("CQrcodeDlg", "二维码将在 %n 秒后失效");

// Pays the order of createReply, which costs `amount`, in the payment dialog, modal over `owner`: 1 when
// it has been paid, 0 otherwise. UI thread only.
int RunPayment(HWND owner, float amount);
