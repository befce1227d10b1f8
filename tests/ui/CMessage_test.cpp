#include "ui/CMessage.h"

#include "ui/frame_messages.h"
#include "ui/toolkit/CLabelUI.h"

#include "store_ui_fixture.h"

#include <QFontMetrics>
#include <Qt>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;

using MessageTest = StoreUiTest;

TEST_F(MessageTest, EveryWayOfAnsweringGivesItsCode) {
    enum class Answer { Confirm, Cancel, CloseButton, Escape };
    enum class Dialog { Message, Question, QuestionEscapeCancels };
    const struct {
        Dialog dialog;
        Answer answer;
        UINT code;
    } cases[] = {
        {Dialog::Question, Answer::Confirm, IDYES},
        {Dialog::Question, Answer::Cancel, IDNO},
        {Dialog::Question, Answer::CloseButton, IDNO},
        {Dialog::Question, Answer::Escape, IDYES},
        {Dialog::QuestionEscapeCancels, Answer::Confirm, IDYES},
        {Dialog::QuestionEscapeCancels, Answer::Cancel, IDNO},
        {Dialog::QuestionEscapeCancels, Answer::CloseButton, IDNO},
        {Dialog::QuestionEscapeCancels, Answer::Escape, IDNO},
        {Dialog::Message, Answer::Confirm, IDYES},
        {Dialog::Message, Answer::CloseButton, IDNO},
        {Dialog::Message, Answer::Escape, IDYES},
    };
    for (const auto& c : cases) {
        const bool question = c.dialog != Dialog::Message;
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
        const UINT code = c.dialog == Dialog::Message    ? ShowMessage("已完成。", 0)
                          : c.dialog == Dialog::Question ? AskConfirm("要继续吗？", 0)
                                                         : AskConfirm("要继续吗？", 0, EscapeMeans::Cancel);
        EXPECT_EQ(code, c.code) << "dialog " << static_cast<int>(c.dialog) << ", answer "
                                << static_cast<int>(c.answer);
        EXPECT_EQ(shown, question ? "要继续吗？" : "已完成。");
        EXPECT_EQ(findWindow("msgframe"), nullptr);
    }
}

TEST_F(MessageTest, LongTextMakesTheDialogTallerInsteadOfBeingCut) {
    const std::string longText =
        "MoonHarbor_Complete_Edition_v2.1.zip 已暂停：磁盘空间不足！\r\n保存目录：/home/player/Games/"
        "Tavrinel/下载\r\n还需 2.00 GB，可用 312.50 MB。请释放空间后在任务菜单中点击“启动任务”继续下载。";
    for (const bool question : {false, true}) {
        for (const std::string& text : {std::string("已完成。"), longText}) {
            int height = 0;
            int textHeight = 0;
            int room = 0;
            watch.onWindow("msgframe", [&](CWindowWnd* window) {
                ASSERT_TRUE(flushPostedEvents()) << "the dialog's resizing";
                height = window->GetWidget()->height();
                auto* output = dynamic_cast<CLabelUI*>(findControl(window, "Output"));
                room = output->GetPos().marginsRemoved(output->GetTextPadding()).height();
                textHeight =
                    QFontMetrics(output->GetManager()->GetFont(output->GetFont()))
                        .boundingRect(QRect(0, 0,
                                            output->GetPos().width() - output->GetTextPadding().left() -
                                                output->GetTextPadding().right(),
                                            1 << 20),
                                      Qt::TextWordWrap | Qt::AlignHCenter, QString::fromStdString(text))
                        .height();
                window->Close(IDYES);
            });
            question ? AskConfirm(text, 0) : ShowMessage(text, 0);
            if (text == longText) {
                EXPECT_GT(height, 200) << question;
            } else {
                EXPECT_EQ(height, 200) << question;
            }
            EXPECT_GE(room, textHeight) << question << " " << text;
        }
    }
}

TEST_F(MessageTest, OnlyTheQuestionOffersCancel) {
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
        const HWND handle = window->GetHWND();
        clock.advance(30s + 999ms);
        const std::int64_t read = clock.reads();
        ASSERT_TRUE(waitUntil([&] { return clock.reads() >= read + 2; })) << "two checks of the limit";
        ASSERT_TRUE(flushPostedEvents()) << "a close those checks posted";
        openAtThirty = ::IsWindow(handle);
        clock.advance(1ms);
    });
    EXPECT_EQ(AskConfirm(kQuitQuestion, 0), IDNO);
    EXPECT_TRUE(openAtThirty);
}

}  // namespace
