/*
 * Runs the message and question dialogs for real and checks the code each way of closing them
 * returns. ShowMessage and AskConfirm return only once their dialog has ended, so each test
 * registers a window handler first, and that handler plays the user. The timeout test moves a fake
 * clock instead of waiting.
 */
#include "ui/CMessage.h"

#include "ui/frame_messages.h"

#include "store_ui_fixture.h"

#include <Qt>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;

using MessageTest = StoreUiTest;

TEST_F(MessageTest, EveryWayOfAnsweringGivesItsCode) {
    enum class Answer { Confirm, Cancel, CloseButton, Escape };
    // The code depends on the way of closing, not on the kind of dialog: Escape counts as yes even
    // for a question, and the close button as no even for a plain message.
    const struct {
        bool question;
        Answer answer;
        UINT code;
    } cases[] = {
        {true, Answer::Confirm, IDYES}, {true, Answer::Cancel, IDNO},    {true, Answer::CloseButton, IDNO},
        {true, Answer::Escape, IDYES},  {false, Answer::Confirm, IDYES}, {false, Answer::CloseButton, IDNO},
        {false, Answer::Escape, IDYES},
    };
    for (const auto& c : cases) {
        std::string shown;
        watch.onWindow("msgframe", [&](CWindowWnd* window) {
            shown = textOf(findControl(window, "Output"));
            switch (c.answer) {
                case Answer::Confirm:
                    testing_support::click(findControl(window, "confirm_btn"));
                    break;
                case Answer::Cancel:
                    testing_support::click(findControl(window, "cancel_btn"));
                    break;
                case Answer::CloseButton:
                    testing_support::click(findControl(window, "closebtn"));
                    break;
                case Answer::Escape:
                    testing_support::pressKey(window, Qt::Key_Escape);
                    break;
            }
        });
        const UINT code = c.question ? AskConfirm("要继续吗？", 0) : ShowMessage("已完成。", 0);
        EXPECT_EQ(code, c.code) << "question " << c.question << ", answer " << static_cast<int>(c.answer);
        EXPECT_EQ(shown, c.question ? "要继续吗？" : "已完成。");
        EXPECT_EQ(findWindow("msgframe"), nullptr);
    }
}

TEST_F(MessageTest, OnlyTheQuestionOffersCancel) {
    // Both flags start at the opposite of the expected value, so a handler that does not run fails
    // the test.
    bool messageHasCancel = true;
    bool questionHasCancel = false;
    watch.onWindow("msgframe", [&](CWindowWnd* window) {
        messageHasCancel = findControl(window, "cancel_btn") != nullptr;
        window->Close(IDYES);
    });
    ShowMessage("a", 0);
    watch.onWindow("msgframe", [&](CWindowWnd* window) {
        questionHasCancel = findControl(window, "cancel_btn") != nullptr;
        window->Close(IDYES);
    });
    AskConfirm("b", 0);
    EXPECT_FALSE(messageHasCancel);
    EXPECT_TRUE(questionHasCancel);
}

TEST_F(MessageTest, UnansweredQuestionSaysNoOnceMoreThanThirtyWholeSecondsHavePassed) {
    FakeSteadyClock clock;
    bool openAtThirty = false;
    watch.onWindow("msgframe", [&](CWindowWnd* window) {
        // The handle is kept because the window may be destroyed while events run; IsWindow can be
        // asked about a handle either way.
        const HWND handle = window->GetHWND();
        // At 30.999 s the whole seconds passed are still 30, which is not more than thirty, so the
        // question must stay open.
        clock.advance(30s + 999ms);
        processEvents(350ms);  // several of the dialog's checks
        openAtThirty = ::IsWindow(handle);
        // This makes 31.000 s. The handler leaves without answering, so the IDNO comes from the
        // dialog's own check of the clock.
        clock.advance(1ms);
    });
    EXPECT_EQ(AskConfirm(kQuitQuestion, 0), IDNO);
    EXPECT_TRUE(openAtThirty);
}

}  // namespace
