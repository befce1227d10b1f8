#include "app/client_session.h"

#include "app/CGlobal.h"
#include "app/startup_probe.h"
#include "app/store/store_options.h"
#include "ui/CFrameWnd.h"
#include "ui/CLoadingDlg.h"
#include "ui/loading_request.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/ui_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int kCatalogueFailed = 4;

// Runs a task once, on the turn of the event loop after the first paint of any window: work that can
// wait must not hold up the loading window's first picture.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> task) : task_(std::move(task)) {
        QCoreApplication::instance()->installEventFilter(this);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { task_(); });
    }
    ~AfterFirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    AfterFirstPaint(const AfterFirstPaint&) = delete;
    AfterFirstPaint& operator=(const AfterFirstPaint&) = delete;

    void cancel() {
        QCoreApplication::instance()->removeEventFilter(this);
        timer_.stop();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            timer_.start(0);
        }
        return false;
    }

private:
    std::function<void()> task_;
    QTimer timer_;
};

}  // namespace

int RunStoreClient() {
    EnsureUiApplication();
    // The main window's layout needs nothing from the catalogue: it is built while the catalogue loads,
    // once the loading window has been painted.
    std::unique_ptr<PreparedLayout> prepared;
    AfterFirstPaint prepare([&prepared] { prepared = PrepareLayout(CFrameWnd::kSkinFile); });
    if (RunLoading(LoadingArgument(loading_method::kCatalogue), 0) == 0) {
        return kCatalogueFailed;
    }
    prepare.cancel();
    CGlobal& global = *CGlobal::Instance();
    applyStoreOptions(global);
    // After the options: a first run takes its default settings from them.
    global.ReadSettings();

    CFrameWnd* frame = CFrameWnd::Instance();
    frame->UsePreparedLayout(std::move(prepared));
    if (frame->Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE) != 0) {
        InstallStartupProbes(*frame);
        frame->ShowModal();
    }
    // The main window's end also stops the worker pool, letting queued requests finish.
    CFrameWnd::Destroy();
    // Tile pictures may still be on their way: they are stopped before the program ends.
    ImageStore::Instance().StopFetches();
    return 0;
}
