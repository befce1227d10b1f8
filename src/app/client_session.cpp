#include "app/client_session.h"

#include "app/end_signals.h"
#include "app/startup_probe.h"
#include "i18n/language.h"
#include "service/store_texts.h"
#include "service/transport.h"
#include "state/CGlobal.h"
#include "state/autostart.h"
#include "state/language_setting.h"
#include "state/single_instance.h"
#include "store/catalogue_requests.h"
#include "store/store_options.h"
#include "ui/CFrameWnd.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/main_window.h"
#include "ui/picture_fetch.h"
#include "ui/stored_proxy.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/first_paint.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/ui_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kCatalogueFailed = 4;

void bringToFront(CWindowWnd& main) {
    if (QWidget* widget = main.GetWidget(); widget != nullptr && widget->isMinimized()) {
        main.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    }
    main.ShowWindow(true, true);
    // A dialog the main window is waiting for stays above it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    if (const char* report = std::getenv("TAVRINEL_FRONT_REPORT"); report != nullptr && *report != '\0') {
        std::ofstream(report, std::ios::app) << "front" << std::endl;
    }
}

// Requests from later starts to come to the front. One that comes before the main window exists waits
// for it.
class FrontRequests {
public:
    explicit FrontRequests(const InstanceLock* instance) {
        if (instance == nullptr || instance->requests() < 0) {
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(instance->requests(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, instance] {
            if (instance->acceptRequests() > 0) {
                asked_ = true;
                answer();
            }
        });
    }

    // Brings the main window to the front when a request waits for it.
    void answer() {
        CWindowWnd* main = CWindowWnd::FromHandle(MainWindowHandle());
        if (asked_ && main != nullptr) {
            asked_ = false;
            bringToFront(*main);
        }
    }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool asked_ = false;
};

}  // namespace

void InstallChosenLanguage(const std::filesystem::path& settingsFile) {
    InstallUiLanguage(resolveLanguage(ReadLanguageSetting(settingsFile), QLocale::system()));
}

int RunStoreClient(const InstanceLock* instance) {
    EnsureUiApplication();
    InstallChosenLanguage(CGlobal::Instance()->settingsFile);
    // Store requests were cancelled when an earlier main window closed: a new session makes them again.
    resumeStoreTransfers();
    FetchPicturesOverHttps();
    ResumeModalLoops();
    FrontRequests front(instance);
    // Asked to end from outside: as a confirmed quit, whatever window is open and whatever request is
    // under way, without asking and without waiting on the network.
    bool endAsked = false;
    const EndSignals ending([&endAsked] {
        endAsked = true;
        cancelStoreTransfers();
        EndModalLoops();
    });
    // The catalogue is the first request, and goes the user's way already.
    UseStoredProxy(*CGlobal::Instance());
    // The main window's layout needs nothing from the catalogue: it is built while the catalogue loads,
    // once the loading window has been painted.
    std::unique_ptr<PreparedLayout> prepared;
    QTimer prepare;
    prepare.setSingleShot(true);
    QObject::connect(&prepare, &QTimer::timeout,
                     [&prepared] { prepared = PrepareLayout(CFrameWnd::kSkinFile); });
    const QPointer<StartAfterFirstPaint> watch =
        new StartAfterFirstPaint(QCoreApplication::instance(), &prepare);
    LoadingEnd how;
    const int loaded =
        RunLoading([](CGlobal& global, RequestWindow& window) { requestHome(global, window); }, 0, &how);
    delete watch.data();
    prepare.stop();
    if (endAsked) {
        return 0;
    }
    if (loaded == 0) {
        // A store that never answered told the user nothing: the client does not just vanish.
        if (how.byLimit) {
            ShowMessage(store_text::kNetworkFailed, 0);
        }
        return kCatalogueFailed;
    }
    CGlobal& global = *CGlobal::Instance();
    applyStoreOptions(global);
    // Settings that cannot be stored are said before the main window; start-up goes on after it.
    global.tellUser = [](const std::string& text) { ShowMessage(text, 0); };
    // After the options: a first run takes its default settings from them.
    global.ReadSettings();
    // An entry left from an earlier choice or an installation that moved is put right here; one that
    // already agrees costs a read of one small file.
    if (!SyncAutostart(global.settings.autoRun == 1)) {
        global.tellUser(AutostartFailedText());
    }

    CFrameWnd* frame = CFrameWnd::Instance();
    frame->UsePreparedLayout(std::move(prepared));
    if (frame->Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE) != 0) {
        InstallStartupProbes(*frame);
        front.answer();
        frame->ShowModal();
    }
    // The main window's end also stops the worker pool, letting queued requests finish.
    CFrameWnd::Destroy();
    // Tile pictures may still be on their way: they are stopped before the program ends.
    ImageStore::Instance().StopFetches();
    return 0;
}
