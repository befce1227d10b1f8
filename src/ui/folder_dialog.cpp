#include "ui/folder_dialog.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "请选择您的配置存放文件夹:";

// The skin's colours for Qt's own dialog.
QPalette darkPalette() {
    const QColor window(0x20, 0x21, 0x26);
    const QColor base(0x17, 0x18, 0x1C);
    const QColor raised(0x2A, 0x2B, 0x31);
    const QColor text(0xE8, 0xE8, 0xEA);
    const QColor secondary(0x9A, 0x9C, 0xA3);
    const QColor disabled(0x5C, 0x5E, 0x66);
    const QColor accent(0x3D, 0x7B, 0xF7);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, raised.lighter(130));
    palette.setColor(QPalette::Midlight, raised.lighter(115));
    palette.setColor(QPalette::Mid, QColor(0x33, 0x34, 0x3A));
    palette.setColor(QPalette::Dark, base.darker(120));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, raised);
    return palette;
}

}  // namespace

fs::path ExistingFolderAtOrAbove(const fs::path& start) {
    std::error_code error;
    for (fs::path folder = start; !folder.empty(); folder = folder.parent_path()) {
        if (folder.is_absolute() && fs::is_directory(folder, error)) {
            return folder;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return fs::path(QDir::homePath().toStdString());
}

std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* owner, const fs::path& start) {
    auto dialog = std::make_unique<QFileDialog>(owner, QString::fromUtf8(kTitle));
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
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (dialog.isNull()) {
        return std::nullopt;
    }
    const std::unique_ptr<QFileDialog> done(dialog.data());
    if (!accepted || done->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return done->selectedFiles().constFirst().toStdString();
}
