/*
 * Exercises the life of a native-style window on top of Qt: creation, modal loops, posted and sent
 * messages, timers, ownership, placement and closing. Windows are built from small in-memory
 * layouts and record the messages they get in received, which the tests read after running the
 * event loop. Handles outlive their windows here, and posting to a dead one must fail quietly,
 * also from other threads. Dialogs with deleteOnFinal set free themselves when their window ends,
 * so the tests do not touch them after that and keep a handle or a return code instead.
 */
#include "ui/toolkit/CWindowWnd.h"

#include "ui/toolkit/CButtonUI.h"

#include "ui_fixture.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace ui_testing;
using testing_support::flushPostedEvents;
using testing_support::processEvents;
using testing_support::waitUntil;

constexpr const char* kPlain = R"(<Window size="200,120"><VerticalLayout bkcolor="#FF202126"/></Window>)";
constexpr const char* kLarge = R"(<Window size="600,400"><VerticalLayout bkcolor="#FF17181C"/></Window>)";
// The normal and hot background colours differ clearly, so a single pixel on screen tells which
// state was last drawn.
constexpr const char* kButton =
    R"(<Window size="300,200"><VerticalLayout bkcolor="#FF17181C" inset="20,20,20,20">
  <Button name="Open" height="60" bkcolor="#FF2A2B31" hotbkcolor="#FF3D7BF7"/>
</VerticalLayout></Window>)";

class WindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Plain.xml", kPlain}, {"Large.xml", kLarge}, {"Button.xml", kButton}});
    }
    // Opens a visible window and hands its ownership to the caller. It uses EXPECT because ASSERT
    // needs a function that returns void.
    static std::unique_ptr<LayoutWindow> open(const char* name, HWND owner = 0,
                                              const char* file = "Plain.xml") {
        auto window = std::make_unique<LayoutWindow>(file);
        EXPECT_NE(window->Create(owner, name, WS_POPUP | WS_VISIBLE, 0), 0u);
        return window;
    }
};

TEST_F(WindowTest, ModalWindowEndedFromAWorkerReturnsItsCode) {
    auto owner = open("owner", 0, "Large.xml");
    auto* dialog = new LayoutWindow("Plain.xml");
    // The dialog deletes itself once it is finished, hence the plain new without an owner in the
    // test.
    dialog->deleteOnFinal = true;
    const HWND handle =
        dialog->Create(owner->GetHWND(), "loading", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(dialog->GetWidget()->size(), QSize(200, 120));

    // The worker ends the dialog once its modal loop runs.
    std::promise<void> looping;
    // A zero timer fires when an event loop next runs, which here is the one inside ShowModal, so
    // the promise is kept only when the dialog is really looping.
    QTimer::singleShot(0, [&looping] { looping.set_value(); });
    std::thread worker([dialog, running = looping.get_future()] {
        // The wait is bounded, so a loop that never starts fails here rather than leaving the
        // worker waiting on the promise for good.
        EXPECT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        dialog->Close(42);
        // A second ending, as a late job would send, finds no window.
        dialog->Close(0);
    });
    const UINT code = dialog->ShowModal();
    worker.join();

    // The first ending decides the code: 42 is kept although the worker also called Close(0).
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(owner->IsWindow());
    processEvents();
}

TEST_F(WindowTest, WindowClosedWhileBeingCreatedStillReturnsItsCode) {
    auto owner = open("owner");
    auto* dialog = new LayoutWindow("Plain.xml");
    dialog->deleteOnFinal = true;
    ASSERT_NE(dialog->Create(owner->GetHWND(), "loading", WS_POPUP, WS_EX_TOOLWINDOW), 0u);
    // Ends the dialog before any modal loop exists. ShowModal must then return at once with that
    // code instead of waiting for an ending that has already happened.
    dialog->Close(0);
    EXPECT_EQ(dialog->ShowModal(), 0u);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderWithTheirParameters) {
    auto window = open("main");
    ASSERT_TRUE(window->PostMessage(WM_USER + 984, 7, -3));
    ASSERT_TRUE(PostMessage(window->GetHWND(), WM_USER + 994, 0x1234, 0));
    // The thread is joined before the wait, so its post is queued after the two above and the
    // order of arrival is fixed.
    std::thread([handle = window->GetHWND()] { PostMessage(handle, WM_USER + 995, 1, 2); }).join();
    ASSERT_TRUE(waitUntil([&] { return window->received.size() == 3; }));
    EXPECT_EQ(window->received[0].msg, WM_USER + 984);
    EXPECT_EQ(window->received[0].wParam, 7u);
    EXPECT_EQ(window->received[0].lParam, -3);
    EXPECT_EQ(window->received[1].wParam, 0x1234u);
    EXPECT_EQ(window->received[2].msg, WM_USER + 995);
}

TEST_F(WindowTest, PostingToAWindowThatIsGoneIsHarmless) {
    auto window = open("main");
    const HWND handle = window->GetHWND();
    // Posted while the window exists, delivered after it is gone: dropped.
    ASSERT_TRUE(PostMessage(handle, WM_USER + 1, 0, 0));
    // The object stays alive in the unique_ptr, so received can still be read to show that nothing
    // was delivered.
    window->DestroyWindow();
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(window->received.empty());

    // With the window gone, posts report failure, a send returns 0 and Close does nothing, whether
    // reached through the old handle or through the object.
    EXPECT_FALSE(PostMessage(handle, WM_USER + 2, 0, 0));
    EXPECT_FALSE(window->PostMessage(WM_USER + 3));
    EXPECT_EQ(SendMessage(handle, WM_USER + 4), 0);
    EXPECT_FALSE(PostMessage(0, WM_USER + 5));
    window->Close(1);
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(window->received.empty());
}

TEST_F(WindowTest, WorkersPostingWhileTheWindowGoesAwayNeverReachIt) {
    auto* window = new LayoutWindow("Plain.xml");
    window->deleteOnFinal = true;
    const HWND handle = window->Create(0, "main", WS_POPUP | WS_VISIBLE, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // Workers hold the handle and never the object, which is deleted while they are still
        // posting.
        workers.emplace_back([&] {
            while (!stop) {
                if (!PostMessage(handle, WM_USER + 10, 0, 0)) {
                    ++refused;
                }
            }
        });
    }
    // Makes sure posts really arrive before the window is destroyed; otherwise the test might only
    // cover a window that was never reached.
    ASSERT_TRUE(waitUntil([&] { return !window->received.empty(); })) << "posts that reached the window";
    window->DestroyWindow();  // deletes the object
    // Posts are refused once the handle is dead, so a rising count shows that the workers went on
    // posting after the destruction. The window pointer must not be used from here on.
    ASSERT_TRUE(waitUntil([&] { return refused > 100; }));
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(flushPostedEvents()) << "the posts still queued, dropped";
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(WindowTest, TimersFireWithTheirIdsAndStopWhenKilled) {
    auto window = open("main");
    ASSERT_TRUE(window->SetTimer(2019, 5));
    ASSERT_TRUE(window->SetTimer(2022, 7));
    auto fired = [&](WPARAM id) {
        int count = 0;
        for (const Received& r : window->received) {
            // The comparison yields 0 or 1, so this counts the WM_TIMER messages that carry the
            // given id.
            count += r.msg == WM_TIMER && r.wParam == id;
        }
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return fired(2019) >= 2 && fired(2022) >= 2; }));
    for (const Received& r : window->received) {
        EXPECT_TRUE(r.wParam == 2019 || r.wParam == 2022);
    }

    EXPECT_TRUE(window->KillTimer(2019));
    // The first call removed the timer, so a second one finds nothing to stop and says so.
    EXPECT_FALSE(window->KillTimer(2019));
    window->received.clear();
    // Three firings of the 7 ms timer span at least two of its periods, about 14 ms, in which a
    // surviving 5 ms timer would have fired.
    ASSERT_TRUE(waitUntil([&] { return fired(2022) >= 3; }));
    EXPECT_EQ(fired(2019), 0);

    window->DestroyWindow();
    window->received.clear();
    // A timer started now with a longer period fires after the window's would have, had they survived.
    int marks = 0;
    QTimer marker;
    QObject::connect(&marker, &QTimer::timeout, [&marks] { ++marks; });
    marker.start(10);
    ASSERT_TRUE(waitUntil([&] { return marks >= 2; })) << "the marker timer";
    EXPECT_TRUE(window->received.empty());
    // A window that is gone accepts no new timers.
    EXPECT_FALSE(window->SetTimer(1297, 5));
}

TEST_F(WindowTest, QuitEndsEveryModalLoopButKeepsTheWindows) {
    auto outer = std::make_unique<LayoutWindow>("Large.xml");
    ASSERT_NE(outer->Create(0, "main", WS_POPUP | WS_VISIBLE, 0), 0u);
    auto inner = std::make_unique<LayoutWindow>("Plain.xml");
    ASSERT_NE(inner->Create(outer->GetHWND(), "msgframe", WS_POPUP, WS_EX_TOOLWINDOW), 0u);

    // Starts at a value that the loop cannot return here, so a 0 afterwards proves that ShowModal
    // came back and set it.
    UINT innerCode = 99;
    // The inner loop starts from inside the outer one, as a dialog opened by the main window does.
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        // Must be armed before ShowModal, which blocks. It fires inside the inner loop, and that
        // one quit has to end both loops.
        QTimer::singleShot(10, [] { PostQuitMessage(0); });
        innerCode = inner->ShowModal();
    });
    const UINT outerCode = outer->ShowModal();
    EXPECT_TRUE(started);
    EXPECT_EQ(innerCode, 0u);
    EXPECT_EQ(outerCode, 0u);
    // Quitting ends the loops without closing anything, unlike Close, so both windows still exist.
    EXPECT_TRUE(outer->IsWindow());
    EXPECT_TRUE(inner->IsWindow());
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
    auto owner = open("main", 0, "Large.xml");
    auto owned = open("optionframe", owner->GetHWND());
    owner->DestroyWindow();
    // The owned object survives in its unique_ptr; what goes with the owner is its window.
    EXPECT_FALSE(owned->IsWindow());
}

TEST_F(WindowTest, CentresOverTheOwnerInsideTheWorkArea) {
    auto owner = open("main", 0, "Large.xml");
    // A 600 x 400 owner at (100, 80) has its centre at (399, 279) in QRect's whole numbers, and so
    // has a 200 x 120 dialog at (300, 220).
    owner->GetWidget()->move(100, 80);
    auto dialog = open("msgframe", owner->GetHWND());
    dialog->CenterWindow();
    EXPECT_EQ(dialog->GetWidget()->geometry().center(), owner->GetWidget()->geometry().center());

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The owner's centre now lies 199 pixels past the right edge and 149 past the bottom, so plain
    // centring would put the dialog off the screen and it has to be pulled back inside.
    owner->GetWidget()->move(area.right() - 100, area.bottom() - 50);
    dialog->CenterWindow();
    EXPECT_TRUE(area.contains(dialog->GetWidget()->frameGeometry()));
}

TEST_F(WindowTest, SystemCommandsMinimiseAndClose) {
    auto window = open("main");
    // SendMessage is handled before it returns, so the effect can be checked without running the
    // event loop.
    window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(window->GetWidget()->isMinimized());
    window->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(window->IsWindow());
}

// The user clicks a button, a dialog opens over it and holds the input until the user answers it: the
// pointer went to the dialog, so the button is not lit while the dialog is up nor once it has gone,
// until the pointer comes back over it. A dialog with an owner blocks the window through Qt, one without
// an owner (a message at start-up) only by its loop.
TEST_F(WindowTest, ButtonIsNoLongerHotOnceADialogOpenedOverItHasClosed) {
    struct Case {
        const char* what;
        bool owned;
    };
    const Case cases[] = {{"owned dialog", true}, {"dialog without an owner", false}};
    auto owner = open("main", 0, "Button.xml");
    // Away from the corner where the offscreen pointer rests.
    owner->GetWidget()->move(300, 240);
    auto* button = dynamic_cast<CButtonUI*>(owner->GetManager().FindControl("Open"));
    ASSERT_NE(button, nullptr);
    QWidget* widget = button->GetWidget();
    // The handler below is set once for all cases and reads the running case through this pointer,
    // so it must be set before the click.
    const Case* current = nullptr;
    // Starts as true, the failing value, so the check also fails if the timer that reads the real
    // state never runs.
    bool hotWhileOpen = true;
    UINT code = 0;
    owner->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType != "click") {
            return;
        }
        auto* dialog = new LayoutWindow("Plain.xml");
        dialog->deleteOnFinal = true;
        ASSERT_NE(
            dialog->Create(current->owned ? owner->GetHWND() : 0, "msgframe", WS_POPUP, WS_EX_TOOLWINDOW),
            0u);
        dialog->CenterWindow();
        // Queued before ShowModal because that call blocks; it runs within the dialog's loop and
        // plays the user who answers the dialog.
        QTimer::singleShot(0, [&, dialog] {
            hotWhileOpen = button->IsHot();
            QTest::mouseMove(dialog->GetWidget(), QPoint(100, 100));
            QTest::mouseClick(dialog->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
            dialog->Close(IDOK);
        });
        code = dialog->ShowModal();
    };
    int step = 0;
    for (const Case& c : cases) {
        current = &c;
        hotWhileOpen = true;
        code = 0;
        // Each case at a point of its own: Qt ignores a move to where the pointer already is.
        const QPoint point = widget->rect().center() + QPoint(10 * step++, 0);
        QTest::mouseMove(widget, point);
        ASSERT_TRUE(waitUntil([&] { return button->IsHot(); })) << c.what;
        // The click handler runs the whole modal loop inside this call, so code already holds the
        // dialog's answer when it returns.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
        ASSERT_EQ(code, IDOK) << c.what;
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_FALSE(hotWhileOpen) << c.what;
        EXPECT_FALSE(button->IsHot()) << c.what;
        // What the screen shows, not a fresh drawing: the button was drawn again when it went dark.
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(owner->GetWidget()->winId()).toImage();
        // This is the button's bkcolor from the layout; a button still drawn hot would show 3D7BF7
        // here.
        EXPECT_EQ(shown.pixelColor(widget->geometry().center()), QColor(0x2A, 0x2B, 0x31)) << c.what;

        QTest::mouseMove(widget, point + QPoint(0, 5));
        EXPECT_TRUE(waitUntil([&] { return button->IsHot(); })) << c.what << ": the pointer moved over it";
        // The layout's inset of 20 keeps the button away from this corner. step is 1 and then 2,
        // so the point differs between the cases too.
        QTest::mouseMove(owner->GetWidget(), QPoint(5, 5 + step));
        ASSERT_TRUE(waitUntil([&] { return !button->IsHot(); })) << c.what << ": the pointer left it";
    }
}

}  // namespace
