#include "store/catalogue_requests.h"

#include "service/common_values.h"
#include "service/store_call.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"

#include <string>
#include <utility>

namespace {

constexpr int kHomeAttempts = 5;
constexpr std::chrono::seconds kHomeRetryWait{1};

}  // namespace

void requestHome(CGlobal& global, RequestWindow& window, WaitClock& clock) {
    const CommonValues& common = commonValues();
    // Attempts decode over what the earlier ones left, starting from the state's own reply; the UI thread
    // takes the result over only while the window still waits for it.
    ServiceReply<HomeData> reply = global.homeReply;
    bool decoded = false;
    auto storeReply = [&] {
        std::function<void()> apply;
        if (decoded) {
            apply = [&global, reply]() mutable { global.homeReply = std::move(reply); };
        }
        return apply;
    };

    for (int attempt = 0; attempt < kHomeAttempts; ++attempt) {
        const TransferResult result = postStore(
            "/game/v2", {{"channel", common.channel}, {"hwid", common.hwid}, {"verify", common.verify}},
            {{"version", std::to_string(common.version)}});
        // Read into a copy: a reply that fails half-way leaves what the earlier attempts brought.
        ServiceReply<HomeData> attemptReply = reply;
        const ReplyRead read = readReply("/game/v2", result, attemptReply);
        if (read == ReplyRead::Unreadable) {
            // Asking again brings the same.
            window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
            window.end(0, storeReply());
            return;
        }
        if (read == ReplyRead::Decoded) {
            reply = std::move(attemptReply);
            decoded = true;
            if (reply.code != 200) {
                window.showMessage(MessageOwner::ThisWindow, reply.message);
                window.end(0, storeReply());
                return;
            }
            if (!reply.data.items.empty()) {
                window.end(1, storeReply());
                return;
            }
        }
        clock.sleepFor(kHomeRetryWait);
        if (window.ended()) {
            return;
        }
    }
    window.showMessage(MessageOwner::NoWindow, store_text::kNetworkFailed);
    window.end(0, storeReply());
}

void requestGame(CGlobal& global, RequestWindow& window) {
    const int32_t gameId = global.currentGameId;
    if (global.gameCache.contains(gameId)) {
        window.end(1);
        return;
    }
    const CommonValues& common = commonValues();
    const TransferResult result =
        postStore("/game/v2/game",
                  {{"channel", common.channel}, {"gameid", std::to_string(gameId)}, {"hwid", common.hwid}});
    ServiceReply<GameInfo> reply;
    const ReplyRead read = readReply("/game/v2/game", result, reply);
    if (read == ReplyRead::Unreadable) {
        window.showUnusableReply(MessageOwner::ThisWindow, store_text::kServerError);
        window.end(0);
        return;
    }
    if (read == ReplyRead::NotUsable || reply.code != 200 || reply.data.game.items.empty()) {
        window.end(0);
        return;
    }
    // Keyed by the id asked for, whatever id the reply names; a game cached meanwhile keeps its entry.
    window.end(1, [&global, gameId, reply = std::move(reply)]() mutable {
        global.gameCache.try_emplace(gameId, std::move(reply));
    });
}
