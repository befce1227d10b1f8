#include "app/client_session.h"

#include "app/CGlobal.h"
#include "app/startup_probe.h"
#include "app/store/store_options.h"
#include "ui/CFrameWnd.h"
#include "ui/CLoadingDlg.h"
#include "ui/loading_request.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/first_paint.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/ui_application.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

constexpr int kCatalogueFailed = 4;

}  // namespace

int RunStoreClient() {
    EnsureUiApplication();
    // The main window's layout needs nothing from the catalogue: it is built while the catalogue loads,
    // once the loading window has been painted.
    std::unique_ptr<PreparedLayout> prepared;
    QTimer prepare;
    prepare.setSingleShot(true);
    QObject::connect(&prepare, &QTimer::timeout,
                     [&prepared] { prepared = PrepareLayout(CFrameWnd::kSkinFile); });
    const QPointer<StartAfterFirstPaint> watch =
        new StartAfterFirstPaint(QCoreApplication::instance(), &prepare);
    const int loaded = RunLoading(LoadingArgument(loading_method::kCatalogue), 0);
    delete watch.data();
    prepare.stop();
    if (loaded == 0) {
        return kCatalogueFailed;
    }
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
