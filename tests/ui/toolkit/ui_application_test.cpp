/*
 * Checks two things a user sees outside the skinned windows: the startup error box and the
 * tooltips. The error call blocks until someone answers, so its test plants a timer beforehand
 * that reads the box and clicks OK from inside the call. The tooltip test first compares palette
 * and font, then shows a real tooltip and examines its pixels.
 */
#include "ui/toolkit/ui_application.h"

#include "support/ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(StartupErrorTest, ShowsTheTextWithCaptionQuestionIconAndOk) {
    testing_support::uiApp();
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool answered = false;
    // A std::function, not a plain lambda, because it must name itself to try again 5 ms later
    // while no box is up. It captures locals by reference, which live until the blocking call has
    // returned.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(5, answer);
            return;
        }
        // All values are copied before the click, since the click closes the box.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
        answered = true;
    };
    QTimer::singleShot(0, answer);

    ShowStartupError("数据加载失败，文件可能被破坏，请重新下载使用！");

    // Without an answer the values below would still be their defaults, so this check comes first.
    ASSERT_TRUE(answered);
    EXPECT_EQ(title.toStdString(), "错误");
    EXPECT_EQ(text.toStdString(), "数据加载失败，文件可能被破坏，请重新下载使用！");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A tooltip is drawn in the skin's colours and body font, not in the style's pale yellow: the panel, its
// hairline border and the text as the user sees them over a dark window.
TEST(ToolTipTest, TooltipsTakeTheSkinsColoursAndFont) {
    testing_support::uiApp();
    const QPalette palette = QToolTip::palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::ToolTipBase).rgba(), tooltip_look::kBackground);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ToolTipText).rgba(), tooltip_look::kText);
    EXPECT_EQ(QToolTip::font().family().toStdString(), tooltip_look::kFontFamily);
    EXPECT_EQ(QToolTip::font().pixelSize(), 12);

    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.isVisible(); }));
    QLabel* tip = nullptr;
    // showText is repeated on each poll until a visible tip appears. Qt does not hand out the
    // label, so it is found among the top-level widgets by its object name.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        QToolTip::showText(window.mapToGlobal(QPoint(40, 40)), QStringLiteral("查看详情"), &window);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QStringLiteral("qtooltip_label")) {
                tip = qobject_cast<QLabel*>(widget);
            }
        }
        return tip != nullptr;
    }));
    const QImage drawn = tip->grab().toImage();
    ASSERT_GT(drawn.width(), 2 * tooltip_look::kPadding);
    EXPECT_EQ(drawn.pixel(0, 0), tooltip_look::kBorder);
    EXPECT_EQ(drawn.pixel(drawn.width() - 1, drawn.height() / 2), tooltip_look::kBorder);
    // Two pixels in from the corner lies past the border.
    EXPECT_EQ(drawn.pixel(2, 2), tooltip_look::kBackground);
    // The text is there, light on the dark panel.
    int light = 0;
    // Counts pixels with a grey value above 160, wherever the glyphs fall, so the check does not
    // depend on exact font rendering.
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            light += qGray(drawn.pixel(x, y)) > 160 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 20);
    QToolTip::hideText();
}

}  // namespace
