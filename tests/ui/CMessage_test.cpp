/*
 * Checks the message and question dialogs: the code each answer returns, how the size follows the
 * text, and the limit on an unanswered question. ShowMessage and AskConfirm return only when the
 * dialog has closed, so each test registers a watch handler for msgframe first. The handler runs
 * while the dialog is open, answers or measures it, and copies what it sees into locals that the
 * test compares afterwards.
 */
#include "ui/CMessage.h"

#include "ui/frame_messages.h"
#include "ui/toolkit/CLabelUI.h"

#include "store_ui_fixture.h"

#include "service/debug_output.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <Qt>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;

using MessageTest = StoreUiTest;

TEST_F(MessageTest, EveryWayOfAnsweringGivesItsCode) {
    enum class Answer { Confirm, Cancel, CloseButton, Escape };
    enum class Dialog { Message, Question, QuestionEscapeCancels };
    // Escape means yes on a message and on a plain question; only EscapeMeans::Cancel turns it
    // into no. The close button gives no everywhere, even on a message. A message has no cancel
    // button, so that pair is left out.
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
                // The dialog takes its final size through posted events; sizes read before they
                // have run would not be the ones the user sees.
                ASSERT_TRUE(flushPostedEvents()) << "the dialog's resizing";
                height = window->GetWidget()->height();
                auto* output = dynamic_cast<CLabelUI*>(findControl(window, "Output"));
                // The height left for text once the label's padding is taken off.
                room = output->GetPos().marginsRemoved(output->GetTextPadding()).height();
                // Measures the text independently of the dialog, in the label's own font and its
                // width without padding. The height of 1 << 20, or 1,048,576 pixels, is merely
                // large enough never to limit the result.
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
                // 200 is the height a short text gets, with or without the cancel button; a long
                // text must push the dialog beyond it.
                EXPECT_GT(height, 200) << question;
            } else {
                EXPECT_EQ(height, 200) << question;
            }
            EXPECT_GE(room, textHeight) << question << " " << text;
        }
    }
}

// However long a text, the dialog stays on the screen with its button, and shows the text's beginning in
// lines that fit it; the whole goes to the debug output.
TEST_F(MessageTest, ATextOfTwentyThousandCharactersShowsItsBeginningAndTheButtonStaysOnTheScreen) {
    std::string manyLines;
    for (int i = 1; i <= 2000; ++i) {
        manyLines += "第" + std::to_string(i) + "行\n";
    }
    std::string words;
    // Eight bytes at a time, so the loop ends at exactly 20,000 with 2,500 words.
    while (words.size() < 20'000) {
        words += "refused ";
    }
    // The cases strain different things: wide characters without spaces, one word with nowhere to
    // break, ordinary wrapping, and more lines than a screen can hold.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"chinese",
         [] {
             std::string text;
             // Each of these characters takes three bytes in UTF-8, so the text has 20,000
             // characters in 60,000 bytes.
             for (int i = 0; i < 20'000; ++i) {
                 text += "拒";
             }
             return text;
         }()},
        {"one word", std::string(20'000, 'x')},
        {"words", words},
        {"2,000 lines", manyLines},
    };
    // The part of the screen left free by panels and taskbars, in the same global coordinates as
    // the rectangles taken below.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        for (const bool question : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (question ? ", question" : ", message"));
            QRect dialog;
            QRect button;
            std::string shown;
            int room = 0;
            int textHeight = 0;
            int textWidth = 0;
            watch.onWindow("msgframe", [&](CWindowWnd* window) {
                ASSERT_TRUE(flushPostedEvents()) << "the dialog's resizing";
                QWidget* widget = window->GetWidget();
                // Includes the window's frame, so that a title bar pushed off the screen would
                // count too.
                dialog = widget->frameGeometry();
                QWidget* confirm = findControl(window, "confirm_btn")->GetWidget();
                // The button knows its place only within its parent; its corner is mapped to the
                // screen to be comparable with the other two rectangles.
                button = QRect(confirm->mapToGlobal(QPoint(0, 0)), confirm->size());
                auto* output = dynamic_cast<CLabelUI*>(findControl(window, "Output"));
                shown = textOf(output);
                const QRect area = output->GetPos().marginsRemoved(output->GetTextPadding());
                room = area.height();
                // Measures the shortened text that is shown, not the whole one, since only that
                // has to fit the label.
                const QRect needed =
                    QFontMetrics(output->GetManager()->GetFont(output->GetFont()))
                        .boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignHCenter,
                                      QString::fromStdString(shown));
                textHeight = needed.height();
                textWidth = needed.width();
                // With this variable set, each dialog is also saved there as a picture named by
                // the case's index: the question with Chinese text becomes
                // message-long-0-question.png.
                if (const char* folder = std::getenv("TAVRINEL_GRAB_DIR")) {
                    testing_support::grabToPng(window, std::filesystem::path(folder) /
                                                           ("message-long-" + std::to_string(&c - cases) +
                                                            (question ? "-question" : "") + ".png"));
                }
                window->Close(IDYES);
            });
            // Captures only what is written while this one dialog is shown, so a text logged for
            // an earlier case cannot satisfy the check below.
            testing::internal::CaptureStderr();
            question ? AskConfirm(c.text, 0) : ShowMessage(c.text, 0);
            const std::string logged = testing::internal::GetCapturedStderr();

            EXPECT_TRUE(screen.contains(dialog)) << "dialog " << dialog.y() << "+" << dialog.height();
            EXPECT_TRUE(dialog.contains(button));
            EXPECT_TRUE(screen.contains(button));
            EXPECT_GE(room, textHeight) << "every line shown is drawn whole";
            // Qt::TextWordWrap breaks only between words, so the single word of x passes only if
            // the shown text is itself short enough or already split into lines.
            EXPECT_LE(textWidth, dialog.width());
            EXPECT_TRUE(shown.ends_with("…")) << shown;
            // QString counts UTF-16 units, so a Chinese character is one here and not the three
            // bytes it has in the std::string.
            EXPECT_LT(QString::fromStdString(shown).size(), 1000) << "characters";
            // The log is searched for the text in the form printableLine gives it, not for the raw
            // text with its line breaks.
            EXPECT_NE(logged.find(printableLine(c.text)), std::string::npos) << "the whole text in the log";
        }
    }
}

TEST_F(MessageTest, OnlyTheQuestionOffersCancel) {
    // Both start at the wrong answer, so a handler that did not run would fail the test.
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
        // 30.999 seconds count as 30 whole ones and leave the question open; one millisecond more
        // reaches 31.
        clock.advance(30s + 999ms);
        const std::int64_t read = clock.reads();
        // Further reads of the clock show that the dialog has looked at its limit since the jump;
        // without them it might be open only because it had not checked yet.
        ASSERT_TRUE(waitUntil([&] { return clock.reads() >= read + 2; })) << "two checks of the limit";
        ASSERT_TRUE(flushPostedEvents()) << "a close those checks posted";
        // The handle can be asked even if the window has already been destroyed, which the pointer
        // could not.
        openAtThirty = ::IsWindow(handle);
        clock.advance(1ms);
    });
    // The handler returns without answering or closing, so this no can come only from the limit.
    EXPECT_EQ(AskConfirm(kQuitQuestion, 0), IDNO);
    EXPECT_TRUE(openAtThirty);
}

}  // namespace
