#include "ui/CQrcodeDlg.h"

#include "service/store_texts.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "payment_fixture.h"
#include "stalled_store.h"
#include "support/unreadable_replies.h"

#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;

class PaymentDialogTest : public StoreUiTest {
protected:
    void order(const std::string& reply) {
        global().createReply = {};
        json::decode(reply, global().createReply);
    }

    // Every text "QrScaned" showed while the dialog was up, in order, without repeats.
    void recordProgress() {
        sampler.setInterval(5);
        QObject::connect(&sampler, &QTimer::timeout, [this] {
            CWindowWnd* dialog = findWindow("payframe");
            if (dialog == nullptr) {
                return;
            }
            const std::string text = textOf(findControl(dialog, "QrScaned"));
            if (progress.empty() || progress.back() != text) {
                progress.push_back(text);
            }
            if (CControlUI* code = findControl(dialog, "QRcode"); code != nullptr && !pictureShown) {
                pictureShown = code->GetBkImage() == "QrcodeGraph.png" &&
                               code->GetManager()->GetImage("QrcodeGraph.png") != nullptr;
                // For looking at: the dialog as the code appears, when TAVRINEL_GRAB_DIR is set.
                const char* folder = std::getenv("TAVRINEL_GRAB_DIR");
                if (pictureShown && folder != nullptr) {
                    testing_support::grabToPng(dialog, std::filesystem::path(folder) / "payment.png");
                }
            }
        });
        sampler.start();
    }

    // Once a dialog has ended: every job it left on a worker has finished, and what those handed to the
    // UI thread has been handled. Its timers went with its window, so nothing of it can act any more.
    void settle() {
        ASSERT_EQ(findWindow("payframe"), nullptr);
        ThreadPool::Destroy();
        ASSERT_TRUE(flushPostedEvents());
        ThreadPool::Destroy();  // anything those started
    }

    QTimer sampler;
    std::vector<std::string> progress;
    bool pictureShown = false;
};

TEST_F(PaymentDialogTest, ScannedThenPaidEndsWithOneOnTheFourthPoll) {
    PaymentScript store(server, {0, 1, 1, 2});
    order(store.createReply);
    recordProgress();
    EXPECT_EQ(RunPayment(0, 30.0f), 1);
    EXPECT_EQ(store.polls(), 4u);
    EXPECT_TRUE(pictureShown);
    const std::vector<std::string> expected{"请在二维码失效前完成支付", kPayScannedText};
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(progress.begin(), progress.begin() + 2), expected);
    // The order number is one path segment, the picture is asked for that order.
    EXPECT_EQ(server.requestsTo("/game/v2/status/SN20240131").size(), 4u);
    const auto qr = server.requestsTo("/pay/qr");
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_NE(qr.front().body.find("order=SN20240131"), std::string::npos) << qr.front().body;
}

// The limit counts whole seconds from the moment the code appeared: 60.9 s still polls, 61.1 s ends.
TEST_F(PaymentDialogTest, CodeNeverPaidEndsWithZeroAtTheFirstPollAfterSixtyOneSeconds) {
    FakeSteadyClock clock;
    PaymentScript store(server, {0});
    store.onPoll([&clock](std::size_t poll) {
        clock.advance(poll == 1 ? std::chrono::milliseconds(60'900) : std::chrono::milliseconds(200));
    });
    order(store.createReply);
    std::vector<std::string> told;
    answerMessages(told);
    EXPECT_EQ(RunPayment(0, 30.0f), 0);
    EXPECT_EQ(store.polls(), 2u);
    EXPECT_EQ(told, std::vector<std::string>{kPayExpiredText});
    settle();
    EXPECT_EQ(store.polls(), 2u);
}

// The amount is the opener's, in the price format; the seconds the code stays valid count down on the
// dialog's clock from the moment the code appears, to 0 at the last second the poll still takes it.
TEST_F(PaymentDialogTest, ShowsTheAmountAndCountsTheCodesSecondsDown) {
    FakeSteadyClock clock;
    PaymentScript store(server, {0});
    order(store.createReply);
    std::string amount;
    std::vector<std::string> countdown;
    watch.onWindow("payframe", [&](CWindowWnd* dialog) {
        amount = textOf(findControl(dialog, "PayAmount"));
        CControlUI* left = findControl(dialog, "QrCountdown");
        ASSERT_NE(left, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] { return dynamic_cast<CTabLayoutUI*>(findControl(dialog, "QrLayout"))->GetCurSel() == 1; }));
        const struct {
            std::chrono::milliseconds step;
            const char* shown;
        } steps[] = {
            {0ms, "二维码将在 60 秒后失效"},     {999ms, "二维码将在 60 秒后失效"},
            {1ms, "二维码将在 59 秒后失效"},     {14'500ms, "二维码将在 45 秒后失效"},
            {45'000ms, "二维码将在 0 秒后失效"},
        };
        for (const auto& step : steps) {
            clock.advance(step.step);
            const std::int64_t read = clock.reads();
            // Four reads of the clock after the step: the poll reads it at most twice a tick, so the
            // countdown has seen the new time.
            EXPECT_TRUE(waitUntil([&] { return clock.reads() >= read + 4 && textOf(left) == step.shown; }))
                << step.shown << ", shows " << textOf(left);
            countdown.push_back(textOf(left));
        }
        if (const char* folder = std::getenv("TAVRINEL_GRAB_DIR")) {
            testing_support::grabToPng(dialog, std::filesystem::path(folder) / "payment-countdown.png");
        }
        testing_support::click(findControl(dialog, "closebtn"));
    });
    EXPECT_EQ(RunPayment(0, 128.5f), 0);
    EXPECT_EQ(amount, "128.50");
    EXPECT_EQ(countdown, (std::vector<std::string>{"二维码将在 60 秒后失效", "二维码将在 60 秒后失效",
                                                   "二维码将在 59 秒后失效", "二维码将在 45 秒后失效",
                                                   "二维码将在 0 秒后失效"}));
    settle();
}

TEST_F(PaymentDialogTest, PayMethodChoosesHintAndLogo) {
    struct Case {
        int32_t payMethod;
        const char* hint;
        const char* logo;
    };
    const Case cases[] = {{1, kPayAlipayHint, "file='Images/ali.png'"},
                          {2, kPayWechatHint, "file='Images/we.png'"},
                          {999, kPayWechatHint, "file='Images/we.png'"}};
    Reply slow = pictureReply();
    slow.delayMs = 300;
    server.reply("/pay/qr", slow);
    order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":"https://)" + server.hostPort() +
          R"(/pay/qr"}})");
    for (const Case& c : cases) {
        global().payMethod = c.payMethod;
        std::string hint;
        std::string logo;
        watch.onWindow("payframe", [&](CWindowWnd* dialog) {
            hint = textOf(findControl(dialog, "PayText"));
            logo = findControl(dialog, "PayLogo")->GetBkImage();
            testing_support::click(findControl(dialog, "closebtn"));
        });
        EXPECT_EQ(RunPayment(0, 30.0f), 0) << c.payMethod;
        EXPECT_EQ(hint, c.hint) << c.payMethod;
        EXPECT_EQ(logo, c.logo) << c.payMethod;
    }
    // Each dialog was closed while its picture was on the way: the late pictures start no poll.
    settle();
    EXPECT_TRUE(server.requestsTo("/game/v2/status/").empty());
}

TEST_F(PaymentDialogTest, FetchThatFailsEndsWithZeroAndSaysWhy) {
    struct Case {
        const char* name;
        Reply qrReply;
        bool withAddress;
        const char* told;  // nullptr: silently
    };
    Reply refused = jsonReply(R"({"code":403,"message":"订单已关闭","data":{}})");
    Reply refusedWithoutCode = jsonReply(R"({"code":0,"message":"","data":{}})");
    Reply broken;
    broken.status = 500;
    broken.body = "internal server error";
    const Case cases[] = {
        {"refused", refused, true, "订单已关闭"},
        {"refused without a code", refusedWithoutCode, true, store_text::kServerError},
        {"server error", broken, true, store_text::kServerError},
        {"no address", pictureReply(), false, nullptr},
    };
    for (const Case& c : cases) {
        server.reply("/pay/qr", c.qrReply);
        const std::string url = c.withAddress ? "https://" + server.hostPort() + "/pay/qr" : "";
        order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":")" + url + R"("}})");
        std::string told;
        HWND owner = 0;
        HWND dialog = 0;
        watch.onWindow("msgframe", [&](CWindowWnd* message) {
            told = textOf(findControl(message, "Output"));
            owner = message->GetOwner();
            if (CWindowWnd* pay = findWindow("payframe")) {
                dialog = pay->GetHWND();
            }
            testing_support::click(findControl(message, "confirm_btn"));
        });
        EXPECT_EQ(RunPayment(0, 30.0f), 0) << c.name;
        if (c.told != nullptr) {
            EXPECT_EQ(told, c.told) << c.name;
            EXPECT_EQ(owner, dialog) << c.name;
        } else {
            settle();
            EXPECT_TRUE(told.empty()) << c.name;
        }
    }
    EXPECT_TRUE(server.requestsTo("/game/v2/status/").empty());
}

// A failed poll is reported and the poll goes on, a refusal ends the dialog.
TEST_F(PaymentDialogTest, FailedPollIsReportedAndARefusalEndsWithZero) {
    server.reply("/pay/qr", pictureReply());
    order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":"https://)" + server.hostPort() +
          R"(/pay/qr"}})");
    auto polls = std::make_shared<std::atomic<int>>(0);
    server.handle("/game/v2/status/", [polls](const testing_support::ReceivedRequest&) {
        if (polls->fetch_add(1) == 0) {
            Reply broken;
            broken.status = 502;
            broken.body = "bad gateway, nothing here";
            return broken;
        }
        return jsonReply(R"({"code":410,"message":"订单已取消","data":{}})");
    });
    std::vector<std::string> told;
    answerMessages(told, 2);
    EXPECT_EQ(RunPayment(0, 30.0f), 0);
    EXPECT_EQ(told, (std::vector<std::string>{store_text::kNetworkFailed, "订单已取消"}));
    settle();
    EXPECT_EQ(polls->load(), 2);
}

// A store that accepts the poll and then says nothing: the dialog goes on serving the user (a timer on the
// UI thread keeps firing) and closes at once when asked, and the poll that ends later changes nothing.
TEST_F(PaymentDialogTest, StalledPollLeavesTheDialogResponsiveAndClosable) {
    server.reply("/pay/qr", pictureReply());
    order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":"https://)" + server.hostPort() +
          R"(/pay/qr"}})");
    Reply stall = jsonReply(R"({"code":200,"message":"ok","data":{"status":2}})");
    stall.delayMs = StalledStore::kStallMs;
    server.reply("/game/v2/status/SN1", stall);
    StalledStore store;
    int ticksWhilePolling = -1;
    // The poll can only end by its limit, and then the user hears that the network failed.
    bool pollEnded = false;
    watch.onWindow("payframe", [&](CWindowWnd* dialog) {
        watch.onWindow("msgframe", [&](CWindowWnd* message) {
            pollEnded = true;
            testing_support::click(findControl(message, "confirm_btn"));
        });
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/game/v2/status/SN1").empty(); }))
            << "the store has the poll";
        const int before = store.ticks();
        EXPECT_TRUE(waitUntil([&] { return store.ticks() - before >= 3; })) << "the UI thread's timer";
        ticksWhilePolling = pollEnded ? 0 : store.ticks() - before;
        testing_support::click(findControl(dialog, "closebtn"));
    });
    EXPECT_EQ(RunPayment(0, 30.0f), 0);
    EXPECT_GT(ticksWhilePolling, 0) << "the UI thread waited for the store";
    EXPECT_EQ(server.requestsTo("/game/v2/status/SN1").size(), 1u) << "one poll at a time";
}

// An outage is told once, not at every poll; once the store answers again, the next outage is news.
TEST_F(PaymentDialogTest, UnreachableStoreIsToldOncePerOutage) {
    server.reply("/pay/qr", pictureReply());
    order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":"https://)" + server.hostPort() +
          R"(/pay/qr"}})");
    auto polls = std::make_shared<std::atomic<int>>(0);
    server.handle("/game/v2/status/", [polls](const testing_support::ReceivedRequest&) {
        const int poll = polls->fetch_add(1) + 1;
        if (poll == 1 || poll == 2 || poll == 4) {
            Reply down;
            down.status = 503;
            down.body = "unavailable";
            return down;
        }
        return jsonReply(poll == 3 ? R"({"code":200,"message":"ok","data":{"status":0}})"
                                   : R"({"code":200,"message":"ok","data":{"status":2}})");
    });
    std::vector<std::string> told;
    answerMessages(told, 4);
    EXPECT_EQ(RunPayment(0, 30.0f), 1);
    EXPECT_EQ(polls->load(), 5);
    EXPECT_EQ(told, (std::vector<std::string>{store_text::kNetworkFailed, store_text::kNetworkFailed}));
}

// Answers that cannot be read are told once, as the server's fault, and the poll goes on: the order may
// still be paid. Once the store answers readably again, the next such answer is news.
TEST_F(PaymentDialogTest, UnreadableStatusIsToldOnceAndThePollGoesOn) {
    server.reply("/pay/qr", pictureReply());
    order(R"({"code":200,"message":"ok","data":{"order_sn":"SN1","qrurl":"https://)" + server.hostPort() +
          R"(/pay/qr"}})");
    const std::vector<testing_support::UnreadableReply> unreadable = testing_support::unreadableReplies();
    auto polls = std::make_shared<std::atomic<int>>(0);
    server.handle("/game/v2/status/", [polls, unreadable](const testing_support::ReceivedRequest&) {
        const int poll = polls->fetch_add(1) + 1;
        if (poll <= 3 || poll == 5) {
            return unreadable[static_cast<std::size_t>(poll * 2) % unreadable.size()].reply;
        }
        return jsonReply(poll == 4 ? R"({"code":200,"message":"ok","data":{"status":0}})"
                                   : R"({"code":200,"message":"ok","data":{"status":2}})");
    });
    std::vector<std::string> told;
    answerMessages(told, 2);
    EXPECT_EQ(RunPayment(0, 30.0f), 1);
    EXPECT_EQ(polls->load(), 6);
    EXPECT_EQ(told, (std::vector<std::string>{store_text::kServerError, store_text::kServerError}));
}

// A picture nothing can read still shows the page of the code and polls until paid.
TEST_F(PaymentDialogTest, UnreadablePictureStillPolls) {
    PaymentScript store(server, {2});
    server.reply("/pay/qr", pictureReply("these bytes are not a picture"));
    order(store.createReply);
    recordProgress();
    EXPECT_EQ(RunPayment(0, 30.0f), 1);
    EXPECT_FALSE(pictureShown);
    EXPECT_EQ(store.polls(), 1u);
}

}  // namespace
