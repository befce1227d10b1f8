#include "store/payment_requests.h"

#include "service/common_values.h"
#include "service/debug_output.h"
#include "service/order_records.h"
#include "service/store_call.h"
#include "service/store_texts.h"

#include <utility>

namespace {

// How the debug output names the QR code's request: its address may carry a signature.
constexpr const char* kQrRequest = "the QR code";

// A refusal's text as it came; of a picture, what it is rather than kilobytes of escaped bytes.
void logQrReply(const TransferResult& result) {
    if (result.status == 0) {
        if (result.stoppedBy == TransferStop::None) {
            writeDebugOutput(std::string(kQrRequest) + ": no answer");
        }
    } else if (isPlainText(result.body)) {
        writeDebugOutput(result.body);
    } else {
        writeDebugOutput(std::string(kQrRequest) + ": " + replySummary(result));
    }
}

}  // namespace

void requestQrImage(const std::string& qrUrl, const std::string& orderNo, QrCodeWindow& window) {
    if (qrUrl.empty() || orderNo.empty()) {
        window.end(0);
        return;
    }
    TransferResult result;
    // The address may name any host: only a verified https peer gets the order number and the hwid.
    if (isHttpsUrl(qrUrl)) {
        result = postForm(qrUrl, {{"order", orderNo}, {"hwid", commonValues().hwid}},
                          {{"_time", currentTimeMillis()}});
        logQrReply(result);
    } else {
        writeDebugOutput(std::string(kQrRequest) + ": not asked, its address is not https");
    }

    if (stoppedReply(kQrRequest, result)) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        window.end(0);
        return;
    }
    if (!isUsableReply(result)) {
        window.showMessage(MessageOwner::ThisWindow, store_text::kServerError);
        window.end(0);
        return;
    }
    if (mentionsJson(result.rawHeader)) {
        ServiceReply<NoData> refusal;
        if (readReply(kQrRequest, result, refusal) != ReplyRead::Decoded) {
            window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
            window.end(0);
            return;
        }
        window.showMessage(MessageOwner::ThisWindow,
                           refusal.code == 0 ? store_text::kServerError : refusal.message);
        window.end(0);
        return;
    }
    window.showQrCode(std::move(result.body));
}

std::optional<int16_t> requestStatus(const std::string& orderNo, QrCodeWindow& window) {
    // The order number comes from the service: encoded, it stays one path segment whatever it holds.
    const TransferResult result =
        postStore("/game/v2/status/" + percentEncode(orderNo), {{"hwid", commonValues().hwid}});
    ServiceReply<PayStatus> reply;
    const ReplyRead read = readReply("/game/v2/status", result, reply);
    if (read == ReplyRead::NotUsable) {
        window.showMessage(MessageOwner::MainWindow, store_text::kNetworkFailed);
        return std::nullopt;
    }
    if (read == ReplyRead::Unreadable) {
        // The order may still be paid meanwhile: the poll goes on, and the dialog's time limit ends it.
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        return std::nullopt;
    }
    window.serviceReached();
    if (reply.code == 200) {
        return reply.data.status;
    }
    if (reply.code > 0) {
        window.stopPolling();
        window.showMessage(MessageOwner::ThisWindow, reply.message);
        window.end(0);
    }
    return std::nullopt;
}
