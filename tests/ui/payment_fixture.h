#pragma once

#include "store_ui_fixture.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace store_ui {

// A small QR-like PNG, as the payment host sends it.
inline std::string qrPicture() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 64; y += 8) {
        for (int x = (y / 8) % 2 * 8; x < 64; x += 16) {
            for (int dy = 0; dy < 8; ++dy) {
                for (int dx = 0; dx < 8; ++dx) {
                    image.setPixel(x + dx, y + dy, 0xFF000000);
                }
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

inline Reply pictureReply(std::string bytes = qrPicture()) {
    Reply reply;
    reply.body = std::move(bytes);
    reply.contentType = "image/png";
    return reply;
}

// The payment side of a test store: the order created, its QR code on /pay/qr, and the status poll
// answering the scripted statuses in turn (the last one from then on).
class PaymentScript {
public:
    PaymentScript(HttpsTestServer& server, std::vector<int> statuses) : state_(std::make_shared<State>()) {
        state_->statuses = std::move(statuses);
        createReply = R"({"code":200,"message":"ok","data":{"order_sn":"SN20240131","qrurl":"https://)" +
                      server.hostPort() + R"(/pay/qr"}})";
        server.reply("/game/v2/create", jsonReply(createReply));
        server.reply("/game/v2/createvip", jsonReply(createReply));
        server.reply("/pay/qr", pictureReply());
        server.handle("/game/v2/status/", [state = state_](const testing_support::ReceivedRequest&) {
            const std::size_t n = state->polls.fetch_add(1);
            const int status = state->statuses[std::min(n, state->statuses.size() - 1)];
            if (state->onPoll) {
                state->onPoll(n + 1);
            }
            return jsonReply(R"({"code":200,"message":"ok","data":{"status":)" + std::to_string(status) +
                             "}}");
        });
    }

    std::size_t polls() const { return state_->polls.load(); }
    // Called on the server's thread with the poll's number (from 1), before it is answered; set it
    // before the dialog opens.
    void onPoll(std::function<void(std::size_t)> action) { state_->onPoll = std::move(action); }

    std::string createReply;

private:
    struct State {
        std::vector<int> statuses;
        std::atomic<std::size_t> polls{0};
        std::function<void(std::size_t)> onPoll;
    };
    std::shared_ptr<State> state_;
};

}  // namespace store_ui
