#include "ui/toolkit/ui_application.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

std::thread fontSetup;  // started and joined on the UI thread
constexpr int kBackgroundNice = 10;

}  // namespace

void StartFontSetup() {
    if (!fontSetup.joinable()) {
        // Fontconfig keeps the configuration it reads here for the whole process, and a later reader
        // (the toolkit's font database) takes it instead of reading it again.
        fontSetup = std::thread([] {
            // Wanted only once the first window is built: the threads start-up waits for come first.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
            FcInit();
        });
    }
}

void FinishFontSetup() {
    if (fontSetup.joinable()) {
        fontSetup.join();
    }
}

QApplication* EnsureUiApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return existing;
    }
    // The toolkit's font database would otherwise read the font configuration a second time beside the
    // thread still reading it.
    FinishFontSetup();
    static int argc = 1;
    static char name[] = "Tavrinel2";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, as the application object of a GUI program does.
    static QApplication* application = new QApplication(argc, argv);
    return application;
}

void ShowStartupError(std::string_view text) {
    EnsureUiApplication();
    QMessageBox box(QMessageBox::Question, QStringLiteral("错误"),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startuperror"));
    box.exec();
}
