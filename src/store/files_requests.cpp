#include "store/files_requests.h"

#include "service/common_values.h"
#include "service/store_call.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int32_t kOrderFilesSuccess = 200;
constexpr int32_t kMemberFilesSuccess = 201;

// Shows the failure mark without calling window.end, unlike a refusal, which ends the window with
// 0.
void failFiles(FilesWindow& window) {
    window.showMessage(MessageOwner::ThisWindow, store_text::kServerError);
    window.showFailed();
}

void receiveFiles(std::string_view request, const TransferResult& result, int32_t successCode,
                  FilesWindow& window) {
    ServiceReply<OrderFilesData> reply;
    const ReplyRead read = readReply(request, result, reply);
    if (read == ReplyRead::Unreadable) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        window.showFailed();
        return;
    }
    if (read == ReplyRead::NotUsable || reply.code <= 0) {
        failFiles(window);
        return;
    }
    if (reply.code != successCode) {
        window.showMessage(MessageOwner::ThisWindow, reply.message);
        window.end(0);
        return;
    }
    assignIndexes(reply.data);
    window.showFiles(std::move(reply));
}

}  // namespace

std::string requestFileAddress(const std::string& orderNo, int32_t gameId, int32_t versionId,
                               const std::string& fileName) {
    const CommonValues& common = commonValues();
    const bool member = orderNo.empty();
    const TransferResult result =
        member ? postStore("/game/v2/create", {{"channel", common.channel},
                                               {"gameid", std::to_string(gameId)},
                                               {"versionid", std::to_string(versionId)},
                                               {"pluginsid", "1"},
                                               {"hwid", common.hwid},
                                               {"payby", "1"}})
               : postStore("/game/v2/download", {{"order", orderNo}, {"hwid", common.hwid}});
    ServiceReply<OrderFilesData> reply;
    if (readReply(member ? "/game/v2/create" : "/game/v2/download", result, reply) != ReplyRead::Decoded ||
        reply.code != (member ? kMemberFilesSuccess : kOrderFilesSuccess)) {
        return {};
    }
    const auto& files = reply.data.files;
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const OrderFile& f) { return f.file == fileName; });
    return file != files.end() ? file->url : std::string();
}

void requestOrderFiles(CGlobal& global, int32_t orderIndex, FilesWindow& window) {
    const auto& orders = global.ordersReply.data.orders;
    const auto found =
        std::find_if(orders.begin(), orders.end(), [&](const OrderInfo& o) { return o.index == orderIndex; });
    if (found == orders.end() || found->order.empty()) {
        window.showFailed();
        return;
    }
    const std::string orderNo = found->order;
    receiveFiles("/game/v2/download",
                 postStore("/game/v2/download", {{"order", orderNo}, {"hwid", commonValues().hwid}}),
                 kOrderFilesSuccess, window);
}

void requestMemberFiles(CGlobal& global, FilesWindow& window) {
    const CommonValues& common = commonValues();
    receiveFiles("/game/v2/create",
                 postStore("/game/v2/create", {{"channel", common.channel},
                                               {"gameid", std::to_string(global.currentGameId)},
                                               {"versionid", std::to_string(global.currentVersionId)},
                                               {"pluginsid", "1"},
                                               {"hwid", common.hwid},
                                               {"payby", "1"}}),
                 kMemberFilesSuccess, window);
}

void requestStartDownload(const ServiceReply<OrderFilesData>& filesReply,
                          const std::vector<int32_t>& tickedIndexes, FilesWindow& window) {
    const CommonValues& common = commonValues();
    const OrderFilesData& data = filesReply.data;
    const TransferResult result =
        postStore("/game/v2/startdl", {{"channel", common.channel},
                                       {"hwid", common.hwid},
                                       {"gameid", std::to_string(data.id)},
                                       {"versionid", std::to_string(data.version)}});
    ServiceReply<NoData> reply;
    const ReplyRead read = readReply("/game/v2/startdl", result, reply);
    if (read == ReplyRead::Unreadable) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        window.end(0);
        return;
    }
    if (read == ReplyRead::NotUsable || reply.code != 200) {
        window.showMessage(MessageOwner::ThisWindow, store_text::kStartFailed);
        window.end(0);
        return;
    }
    int handedOver = 0;
    for (const int32_t index : tickedIndexes) {
        const auto file = std::find_if(data.files.begin(), data.files.end(),
                                       [&](const OrderFile& f) { return f.index == index; });
        if (file != data.files.end()) {
            window.addDownload(data.id, data.version, *file);
            ++handedOver;
        }
    }
    window.end(handedOver > 0 ? 1 : 0);
}
