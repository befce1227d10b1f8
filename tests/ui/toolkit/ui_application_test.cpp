#include "ui/toolkit/ui_application.h"

#include "support/ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(StartupErrorTest, ShowsTheTextWithCaptionQuestionIconAndOk) {
    testing_support::uiApp();
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool answered = false;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(5, answer);
            return;
        }
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
        answered = true;
    };
    QTimer::singleShot(0, answer);

    ShowStartupError("数据加载失败，文件可能被破坏，请重新下载使用！");

    ASSERT_TRUE(answered);
    EXPECT_EQ(title.toStdString(), "错误");
    EXPECT_EQ(text.toStdString(), "数据加载失败，文件可能被破坏，请重新下载使用！");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace
