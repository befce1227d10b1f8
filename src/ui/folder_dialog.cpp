#include "ui/folder_dialog.h"

#include "ui/skin_palette.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = QT_TRANSLATE_NOOP("FolderDialog", "请选择您的配置存放文件夹:");

// The skin's colours for Qt's own dialog.
QPalette darkPalette() {
    // fromRgba keeps the alpha of the skin's value, which QColor's constructor from a QRgb would
    // ignore.
    const QColor window = QColor::fromRgba(palette::kPanel);
    const QColor base = QColor::fromRgba(palette::kWindow);
    const QColor raised = QColor::fromRgba(palette::kRaised);
    const QColor text = QColor::fromRgba(palette::kText);
    const QColor secondary = QColor::fromRgba(palette::kSecondaryText);
    const QColor disabled = QColor::fromRgba(palette::kDisabledText);
    const QColor accent = QColor::fromRgba(palette::kAccent);

    QPalette colours;
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Base, base);
    colours.setColor(QPalette::AlternateBase, raised);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::PlaceholderText, secondary);
    colours.setColor(QPalette::Button, raised);
    colours.setColor(QPalette::ButtonText, text);
    colours.setColor(QPalette::BrightText, Qt::white);
    colours.setColor(QPalette::Highlight, accent);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    colours.setColor(QPalette::Link, accent);
    colours.setColor(QPalette::ToolTipBase, raised);
    colours.setColor(QPalette::ToolTipText, text);
    colours.setColor(QPalette::Light, raised.lighter(130));
    colours.setColor(QPalette::Midlight, raised.lighter(115));
    colours.setColor(QPalette::Mid, QColor::fromRgba(palette::kHairline));
    colours.setColor(QPalette::Dark, base.darker(120));
    colours.setColor(QPalette::Shadow, Qt::black);
    // The calls above name no colour group and so set the disabled colours too; these overrides
    // must come after them or they would be lost.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(QPalette::Disabled, role, disabled);
    }
    colours.setColor(QPalette::Disabled, QPalette::Highlight, raised);
    return colours;
}

}  // namespace

fs::path ExistingFolderAtOrAbove(const fs::path& start) {
    std::error_code error;
    for (fs::path folder = start; !folder.empty(); folder = folder.parent_path()) {
        // With an error code given, a folder that cannot be examined counts as absent instead of
        // throwing. For /data/games/new with only /data present, the third round returns /data.
        if (folder.is_absolute() && fs::is_directory(folder, error)) {
            return folder;
        }
        // The root is its own parent, so an absolute path would loop for ever without this stop. A
        // relative path such as games/new shrinks to empty instead, passes no test on the way and
        // ends at the home folder.
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return fs::path(QDir::homePath().toStdString());
}

std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* owner, const fs::path& start) {
    auto dialog = std::make_unique<QFileDialog>(owner, QCoreApplication::translate("FolderDialog", kTitle));
    dialog->setObjectName(QStringLiteral("folderchooser"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Room for the folder names beside the places list; Qt's own size cuts both short.
    dialog->resize(760, 500);
    dialog->setDirectory(QString::fromStdString(ExistingFolderAtOrAbove(start).string()));
    // A dialog of the desktop's own keeps the desktop's look; Qt's own takes the skin's colours.
    dialog->setPalette(darkPalette());
    return dialog;
}

std::optional<std::string> AskForFolder(QWidget* owner, const fs::path& start) {
    // The owner deletes the dialog with itself when it goes while the dialog is open (the program is
    // asked to end): the dialog is watched, not owned, meanwhile.
    const QPointer<QFileDialog> dialog = MakeFolderDialog(owner, start).release();
    // exec runs an event loop of its own, in which the owner can be destroyed; the QPointer is
    // then null and must be tested before the dialog is touched.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (dialog.isNull()) {
        return std::nullopt;
    }
    // Taken back here, the dialog is deleted on every return below; otherwise it would stay with
    // its owner, one more for each call.
    const std::unique_ptr<QFileDialog> done(dialog.data());
    if (!accepted || done->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return done->selectedFiles().constFirst().toStdString();
}
