/*
 * Turns a layout file into a window's controls and routes the window's messages. The layout is
 * built on the spot or ahead of time by PrepareLayout; either way attachBuilt settles corners,
 * title and size before the controls are attached. WM_CREATE leads to OnCreate, which needs the
 * manager initialised and the layout in place before it calls InitWindow. Apart from hit tests and
 * system commands, other messages go to HandleCustomMessage, then to the paint manager, and to
 * DefWindowProc when neither handled them.
 */
#include "ui/toolkit/WindowImplBase.h"

#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/see_through.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace {

// Fits the window to the layout's settings and gives it the layout's controls.
void attachBuilt(CWindowWnd& window, CPaintManagerUI& manager, CControlUI* root) {
    QWidget* widget = window.GetWidget();
    if (manager.GetRoundCorner() > 0 && !WindowsCanBeSeeThrough()) {
        // The corners outside the rounded panel would come out black: the panel fills the window.
        // A see-through panel shows the window's own background, which takes the panel's colour.
        manager.SetRoundCorner(0);
        if (root != nullptr) {
            root->SetBorderRound(0);
            // A colour of 0 counts as not set and leaves the window's palette as it is.
            if (widget != nullptr && root->GetBkColor() != 0) {
                QPalette palette = widget->palette();
                // The OR fills the alpha byte: 0x80F0F0F0 becomes 0xFFF0F0F0, the same colour but
                // opaque.
                palette.setColor(QPalette::Window, QColor::fromRgb(root->GetBkColor() | 0xFF000000u));
                widget->setPalette(palette);
            }
        }
    }
    if (widget != nullptr) {
        if (!manager.GetTitle().empty()) {
            widget->setWindowTitle(QString::fromStdString(manager.GetTitle()));
        }
        // Asked again because the block above may have set it to 0; only a window that can be
        // see-through gets this far.
        if (manager.GetRoundCorner() > 0) {
            widget->setAttribute(Qt::WA_TranslucentBackground);
        }
        const QSize size = manager.GetInitSize();
        // Qt sets WA_Resized once a widget was given a size explicitly, so a size chosen before
        // the layout is attached wins over the layout's.
        if (size.isValid() && !size.isEmpty() && !widget->testAttribute(Qt::WA_Resized)) {
            widget->resize(size);
        }
    }
    if (root != nullptr) {
        manager.AttachDialog(root);
    }
}

}  // namespace

CControlUI* AttachLayout(CWindowWnd& window, CPaintManagerUI& manager, std::string_view skinFile,
                         IDialogBuilderCallback* callback) {
    manager.Init(&window);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skinFile, callback, &manager);
    attachBuilt(window, manager, root);
    return root;
}

std::unique_ptr<PreparedLayout> PrepareLayout(std::string_view skinFile) {
    auto layout = std::make_unique<PreparedLayout>();
    layout->skinFile = std::string(skinFile);
    layout->settings = std::make_unique<CPaintManagerUI>();
    CDialogBuilder builder;
    layout->root.reset(builder.Create(skinFile, nullptr, layout->settings.get()));
    if (!layout->root) {
        return nullptr;
    }
    // The widgets of the controls shown, under a root widget that gets its window when attached.
    layout->root->GetWidget();
    return layout;
}

LRESULT CaptionHitTest(const CWindowWnd& window, const CPaintManagerUI& manager, LPARAM screenPoint) {
    const QPoint client = window.ScreenToClient(QPoint(PointParamX(screenPoint), PointParamY(screenPoint)));
    return manager.IsCaptionPoint(client) ? HTCAPTION : HTCLIENT;
}

// The paint manager, a member, takes the controls down before the base destroys the native window.
WindowImplBase::~WindowImplBase() = default;

LRESULT WindowImplBase::OnCreate() {
    const std::string skinFile = GetSkinFolder() + GetSkinFile();
    // The match is on the whole path, and folder and file are joined without adding a separator.
    if (prepared_ && prepared_->skinFile == skinFile) {
        paintManager_.Init(this);
        // attachBuilt reads corners, title and size from this window's manager, so the prepared
        // settings must be taken over first.
        paintManager_.TakeLayoutSettings(*prepared_->settings);
        // release() gives up ownership, so the reset below does not delete the controls just
        // attached.
        attachBuilt(*this, paintManager_, prepared_->root.release());
    } else {
        AttachLayout(*this, paintManager_, skinFile, this);
    }
    // Also drops a layout prepared for a different skin file, together with its controls.
    prepared_.reset();
    paintManager_.AddNotifier(this);
    paintManager_.AddMessageFilter(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    switch (uMsg) {
        case WM_CREATE:
            return OnCreate();
        case WM_NCHITTEST:
            return CaptionHitTest(*this, paintManager_, lParam);
        case WM_SYSCOMMAND: {
            const LRESULT result = OnSysCommand(uMsg, wParam, lParam, handled);
            return handled ? result : DefWindowProc(uMsg, wParam, lParam);
        }
        default:
            break;
    }
    // handled is still false here, since the cases that could change it have returned.
    LRESULT result = HandleCustomMessage(uMsg, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    result = paintManager_.MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    return DefWindowProc(uMsg, wParam, lParam);
}
