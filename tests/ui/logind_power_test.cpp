#include "ui/logind_power.h"

#include "support/logind_standin.h"
#include "support/scoped_env.h"
#include "support/ui_test_support.h"

#include "desktop_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LogindStandIn;
using testing_support::waitUntil;
using Calls = std::vector<std::string>;

// The record of one Inhibit call: its name, then logind's four arguments in order, which are what
// is inhibited, who asks, why, and the mode. The match is exact, so a change to any of them fails
// the tests.
const std::string kInhibit = "Inhibit idle Tavrinel2 正在下载 block";

class LogindPowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::uiApp();
        if (desktopBusAddress().empty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        }
        client = connectToDesktopBus(kClient);
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        power.reset();
        logind.reset();
        QDBusConnection::disconnectFromBus(kClient);
    }

    LogindStandIn& startLogind(QString canSuspend = "yes", QString canPowerOff = "yes") {
        logind = std::make_unique<LogindStandIn>(desktopBusAddress(), std::move(canSuspend),
                                                 std::move(canPowerOff));
        EXPECT_TRUE(logind->registered());
        return *logind;
    }
    LogindPower& makePower() {
        power = std::make_unique<LogindPower>(client);
        return *power;
    }
    // What logind sent before has reached the client, and what the client made of it has been done.
    void settle() {
        if (logind != nullptr) {
            logind->flush();
        }
        EXPECT_TRUE(roundTrip(client));
    }

    static constexpr const char* kClient = "power-client";
    // QDBusConnection has no default constructor; this placeholder stands until SetUp assigns the
    // real connection.
    QDBusConnection client{QString()};
    std::unique_ptr<LogindStandIn> logind;
    std::unique_ptr<LogindPower> power;
};

// "challenge" allows it once the user has given a password.
TEST_F(LogindPowerTest, TheMenuMayOfferWhatLogindSaysTheUserMayDo) {
    const struct {
        const char* answer;
        bool allowed;
    } cases[] = {{"yes", true}, {"challenge", true}, {"no", false}, {"na", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        startLogind(c.answer, c.answer);
        makePower();
        EXPECT_FALSE(power->canSuspend()) << "nothing allowed before logind answers";
        EXPECT_FALSE(power->canPowerOff());
        power->refresh();
        // Two recorded calls prove only that the questions arrived; the answers are certain to be
        // in after settle().
        EXPECT_TRUE(waitUntil([&] { return logind->calls().size() == 2; }));
        settle();
        EXPECT_EQ(logind->calls(), (Calls{"CanSuspend", "CanPowerOff"}));
        EXPECT_EQ(power->canSuspend(), c.allowed);
        EXPECT_EQ(power->canPowerOff(), c.allowed);
        power.reset();
        logind.reset();
    }
    // Different answers to the two questions would expose a mix-up that the equal pairs above
    // cannot.
    startLogind("yes", "no");
    makePower().refresh();
    settle();
    EXPECT_TRUE(power->canSuspend());
    EXPECT_FALSE(power->canPowerOff()) << "each on its own answer";
}

TEST_F(LogindPowerTest, WhileDownloadsRunOneIdleInhibitorIsHeldAndClosingItLetsTheMachineSleep) {
    startLogind();
    makePower().keepAwake(true);
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 1; }));
    power->keepAwake(true);
    settle();
    EXPECT_EQ(logind->calls(), Calls{kInhibit}) << "one inhibitor, whatever runs";
    const std::vector<LogindStandIn::Inhibitor> taken = logind->inhibitors();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].what, "idle") << "idleness only: the user may still suspend";
    EXPECT_EQ(taken[0].mode, "block");

    power->keepAwake(false);
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 0; })) << "released by closing its descriptor";
    power->keepAwake(true);
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 1; }));
    EXPECT_EQ(logind->calls(), (Calls{kInhibit, kInhibit}));
    power.reset();
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 0; })) << "nor held past the client's end";
}

// logind may answer after the downloads have stopped: the inhibitor that comes then is not kept.
TEST_F(LogindPowerTest, AnInhibitorThatComesAfterTheDownloadsStoppedIsNotKept) {
    startLogind().holdAnswers(true);
    makePower().keepAwake(true);
    EXPECT_TRUE(waitUntil([&] { return logind->calls().size() == 1; }));
    // The last wish counts: the first request is still unanswered, so these three changes send
    // nothing and end at "not wanted".
    power->keepAwake(false);
    power->keepAwake(true);
    power->keepAwake(false);
    logind->holdAnswers(false);
    settle();
    EXPECT_EQ(logind->calls(), Calls{kInhibit}) << "one question out at a time";
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 0; }));
    // One inhibitor was given out although none is held now, so the client did receive it and let
    // it go.
    ASSERT_EQ(logind->inhibitors().size(), 1u);

    // Wanted again while the answer was on its way: that one is kept.
    logind->holdAnswers(true);
    power->keepAwake(true);
    power->keepAwake(false);
    power->keepAwake(true);
    logind->holdAnswers(false);
    EXPECT_TRUE(waitUntil([&] { return logind->held() == 1; }));
    settle();
    // The list keeps released inhibitors too: one from the first half and one from this half make
    // two.
    EXPECT_EQ(logind->inhibitors().size(), 2u);
}

TEST_F(LogindPowerTest, SuspendAndPowerOffLeaveItToThePolicyWithTheUserToAsk) {
    startLogind();
    int refusals = 0;
    makePower().suspend([&] { ++refusals; });
    power->powerOff([&] { ++refusals; });
    EXPECT_TRUE(waitUntil([&] { return logind->calls().size() == 2; }));
    settle();
    EXPECT_EQ(logind->calls(), (Calls{"Suspend true", "PowerOff true"})) << "interactive";
    EXPECT_EQ(refusals, 0);

    logind->refuseWith("org.freedesktop.DBus.Error.AccessDenied");
    power->suspend([&] { ++refusals; });
    // The different step tells the callbacks apart: 1 + 10 = 11 needs one refusal of each, while
    // two of the same kind would give 2 or 20.
    power->powerOff([&] { refusals += 10; });
    EXPECT_TRUE(waitUntil([&] { return refusals == 11; })) << "each refusal told";
}

// Without logind (no bus, or a bus without it) nothing is offered, nothing is held, and what is asked
// for is refused at once; nothing waits.
TEST_F(LogindPowerTest, WithoutLogindNothingIsOfferedOrHeldAndAskingIsRefused) {
    QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
    const struct {
        const char* what;
        QDBusConnection bus;
    } cases[] = {{"a bus without logind", client}, {"no bus", none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogindPower without(c.bus);
        without.refresh();
        // Asked for with nobody to grant it; the later keepAwake(false) must cope with having
        // nothing to release.
        without.keepAwake(true);
        int refusals = 0;
        without.suspend([&] { ++refusals; });
        without.powerOff([&] { ++refusals; });
        EXPECT_TRUE(waitUntil([&] { return refusals == 2; }));
        settle();
        EXPECT_FALSE(without.canSuspend());
        EXPECT_FALSE(without.canPowerOff());
        without.keepAwake(false);
    }
    // Qt keeps a named connection until it is disconnected by that name, even when the connecting
    // failed.
    QDBusConnection::disconnectFromBus("no-bus");
}

TEST_F(LogindPowerTest, LogindIsAskedOnTheBusTheEnvironmentNamesOrNowhere) {
    {
        testing_support::ScopedEnv off("TAVRINEL_LOGIN1_BUS", "off");
        EXPECT_FALSE(Login1Bus().isConnected());
    }
    startLogind();
    testing_support::ScopedEnv named("TAVRINEL_LOGIN1_BUS", desktopBusAddress());
    LogindPower onNamedBus(Login1Bus());
    onNamedBus.refresh();
    EXPECT_TRUE(waitUntil([&] { return onNamedBus.canSuspend(); }));
    EXPECT_EQ(logind->calls(), (Calls{"CanSuspend", "CanPowerOff"}));
}

}  // namespace
