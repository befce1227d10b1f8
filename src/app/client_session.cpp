#include "app/client_session.h"

#include "app/CGlobal.h"
#include "app/startup_probe.h"
#include "app/store/store_options.h"
#include "ui/CFrameWnd.h"
#include "ui/CLoadingDlg.h"
#include "ui/loading_request.h"
#include "ui/toolkit/image_store.h"

namespace {

constexpr int kCatalogueFailed = 4;

}  // namespace

int RunStoreClient() {
    if (RunLoading(LoadingArgument(loading_method::kCatalogue), 0) == 0) {
        return kCatalogueFailed;
    }
    CGlobal& global = *CGlobal::Instance();
    applyStoreOptions(global);
    // After the options: a first run takes its default settings from them.
    global.ReadSettings();

    CFrameWnd* frame = CFrameWnd::Instance();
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
