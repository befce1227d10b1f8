#include "store/order_requests.h"

#include "service/common_values.h"
#include "service/store_call.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

// Both create calls: `body` gets "payby" last, the reply goes to `createReply` on success.
void createOrder(CGlobal& global, RequestWindow& window, std::string_view path, FormFields body) {
    const int32_t payMethod = global.payMethod;
    if (payMethod != kPayAlipay && payMethod != kPayWechat) {
        window.showMessage(MessageOwner::ThisWindow, store_text::kPayMethodWrong);
        window.end(0);
        return;
    }
    body.emplace_back("payby", std::to_string(payMethod));

    const TransferResult result = postStore(path, body);
    ServiceReply<CreateOrderResult> reply;
    const ReplyRead read = readReply(path, result, reply);
    if (read == ReplyRead::Unreadable) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kPayFailed);
        window.end(0);
        return;
    }
    if (read == ReplyRead::Decoded) {
        if (reply.code == 200) {
            window.end(
                1, [&global, reply = std::move(reply)]() mutable { global.createReply = std::move(reply); });
            return;
        }
        if (reply.code > 0) {
            window.showMessage(MessageOwner::ThisWindow, reply.message);
            window.end(0);
            return;
        }
    }
    window.showMessage(MessageOwner::ThisWindow, store_text::kPayFailed);
    window.end(0);
}

}  // namespace

void requestCreate(CGlobal& global, RequestWindow& window) {
    const CommonValues& common = commonValues();
    const bool membership = global.currentGameId == kMembershipGameId;
    const std::string gameId = std::to_string(membership ? kMembershipGameId : global.currentGameId);
    // The membership is sent with version "0", so a currentVersionId left over from a game chosen
    // earlier does not get into the order.
    const std::string versionId = membership ? "0" : std::to_string(global.currentVersionId);
    createOrder(global, window, "/game/v2/create",
                {{"channel", common.channel},
                 {"gameid", gameId},
                 {"versionid", versionId},
                 {"pluginsid", joinIds(global.selectedPlugins)},
                 {"hwid", common.hwid}});
}

void requestCreateVip(CGlobal& global, RequestWindow& window) {
    const CommonValues& common = commonValues();
    // Sends no game, version or plugin fields; createOrder adds the pay method to these two.
    createOrder(global, window, "/game/v2/createvip", {{"channel", common.channel}, {"hwid", common.hwid}});
}

void requestOrders(CGlobal& global, RequestWindow& window) {
    const TransferResult result = postStore("/game/v2/orders", {{"hwid", commonValues().hwid}});
    ServiceReply<OrdersData> reply;
    const ReplyRead read = readReply("/game/v2/orders", result, reply);
    if (read == ReplyRead::Unreadable) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kQueryFailed);
        window.end(0);
        return;
    }
    if (read == ReplyRead::Decoded) {
        if (reply.code == 200) {
            assignIndexes(reply.data);
            window.end(
                1, [&global, reply = std::move(reply)]() mutable { global.ordersReply = std::move(reply); });
            return;
        }
        if (reply.code > 0) {
            window.showMessage(MessageOwner::ThisWindow, reply.message);
            window.end(0);
            return;
        }
    }
    window.showMessage(MessageOwner::ThisWindow, store_text::kQueryFailed);
    window.end(0);
}

void requestReport(RequestWindow& window) {
    const CommonValues& common = commonValues();
    const TransferResult result =
        postStore("/newgames/report.php",
                  {{"channel", common.channel}, {"hwid", common.hwid}, {"verify", common.verify}});
    // Not decoded: any answer will do, but one the client had to stop is none the store should send.
    if (stoppedReply("/newgames/report.php", result)) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        window.end(0);
        return;
    }
    window.end(isUsableReply(result) ? 1 : 0);
}
