/*
 * Checks the folder chooser at three points: the folder it opens in, its language and colours, and
 * its end when its owner goes. The first two build the dialog and inspect it without waiting for a
 * choice, while the last makes the blocking call and relies on a timer to end it.
 */
#include "ui/folder_dialog.h"

#include "support/temp_home.h"
#include "support/ui_test_support.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class FolderDialogTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget is made.
    void SetUp() override { testing_support::uiApp(); }

    testing_support::TempHome home;
};

TEST_F(FolderDialogTest, OpensInTheCurrentFolderOrTheNearestOneAboveIt) {
    const fs::path games = home.path() / "游戏" / "下载";
    fs::create_directories(games);
    testing_support::writeFile(home.path() / "a-file", "x");
    const struct {
        fs::path start;
        fs::path opens;
    } cases[] = {
        {games, games},
        {games / "gone" / "deeper", games},  // the folder was removed since it was chosen
        {home.path() / "a-file", home.path()},
        {"relative/folder", QDir::homePath().toStdString()},
        {"", QDir::homePath().toStdString()},
    };
    // A start that does not exist is climbed until a folder is found: from games/gone/deeper two
    // levels up to games. A file gives way to the folder holding it, and a relative or empty start
    // to the home folder.
    for (const auto& c : cases) {
        EXPECT_EQ(ExistingFolderAtOrAbove(c.start), c.opens) << c.start;
        const std::unique_ptr<QFileDialog> dialog = MakeFolderDialog(nullptr, c.start);
        EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), c.opens) << c.start;
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    }
}

TEST_F(FolderDialogTest, SpeaksChineseInTheSkinsDarkColours) {
    const std::unique_ptr<QFileDialog> dialog = MakeFolderDialog(nullptr, home.path());
    // Only Qt's own dialog is built of child widgets, which the button search and the grabbed
    // picture below depend on.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    testing_support::processEvents();

    EXPECT_EQ(dialog->windowTitle().toStdString(), "请选择您的配置存放文件夹:");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton* button : buttons->buttons()) {
        texts << button->text();
    }
    // Qt's own words, in the program's language: 选择 (choose) and 取消 (cancel).
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("选择"))) << texts.join(' ').toStdString();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("取消"))) << texts.join(' ').toStdString();

    const QImage picture = dialog->grab().toImage();
    // The sample is taken four pixels below the top edge, halfway across.
    const QColor background = picture.pixelColor(picture.width() / 2, 4);
    EXPECT_LT(background.lightness(), 64) << "a dark window";
    EXPECT_LT(dialog->palette().color(QPalette::Base).lightness(), 48);
    EXPECT_GT(dialog->palette().color(QPalette::Text).lightness(), 200);
    dialog->hide();
}

// The window the chooser is open over goes meanwhile (the program is asked to end): the chooser goes
// with it, and what asked for it learns that nothing was chosen.
TEST_F(FolderDialogTest, AnOwnerThatGoesWhileTheChooserIsOpenTakesItAlong) {
    auto* owner = new QWidget;
    owner->show();
    // The timer can fire only once an event loop runs, which here is the chooser's own, so the
    // owner goes while the call below is still waiting. The owner is deleted by this and must not
    // be deleted again.
    QTimer::singleShot(0, owner, [owner] { owner->deleteLater(); });
    EXPECT_EQ(AskForFolder(owner, home.path()), std::nullopt);
}

}  // namespace
