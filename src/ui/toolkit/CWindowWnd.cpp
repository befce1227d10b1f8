#include "ui/toolkit/CWindowWnd.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_accessibility.h"
#include "ui/toolkit/keyboard_focus.h"
#include "ui/toolkit/window_host.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <mutex>
#include <unordered_map>

// Outcome of one ShowModal call. It is shared between the window, the modal stack and ShowModal
// itself, so the code can still be read after the window object has deleted itself. loop is set
// only while the nested loop exists.
struct CWindowWnd::ModalState {
    UINT code = 0;
    bool finished = false;
    QEventLoop* loop = nullptr;
};

namespace {

// Not recursive, so it must not be held while a window's code runs. FromHandle and AllWindows copy
// their result out and release it first.
std::mutex registryLock;
// Handle -> window, in creation order by handle value. Guarded by registryLock.
std::map<HWND, CWindowWnd*> registry;
// Counts up without taking handles back, so a stale handle does not come to name a newer window. 0
// stands for no window.
std::atomic<HWND> nextHandle{0x10000};
// Held as void because ModalState is private to CWindowWnd; MessageDispatcher, a friend, casts the
// entries back.
std::vector<std::shared_ptr<void>> modalStack;  // UI thread only
bool modalLoopsEnded = false;                   // UI thread only

constexpr QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x403);
constexpr QEvent::Type kQuitMessage = static_cast<QEvent::Type>(QEvent::User + 0x404);

// Carries the handle and not a pointer, as the window may be destroyed while the event waits. Qt
// owns a posted event and deletes it after delivery.
struct PostedMessage : QEvent {
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(kPostedMessage), handle(h), msg(m), wParam(w), lParam(l) {}
    HWND handle;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct QuitMessage : QEvent {
    explicit QuitMessage(int c) : QEvent(kQuitMessage), code(c) {}
    int code;
};

}  // namespace

// Receives posted messages on the UI thread and hands them to the window their handle names, if it
// still exists.
class MessageDispatcher : public QObject {
public:
    // Null until an application object exists. The first caller may be a worker thread, so
    // call_once makes a single dispatcher and lets rivals wait until it is stored.
    static MessageDispatcher* Instance() {
        static std::atomic<MessageDispatcher*> instance{nullptr};
        MessageDispatcher* current = instance.load();
        if (current == nullptr && QCoreApplication::instance() != nullptr) {
            static std::once_flag once;
            std::call_once(once, [] {
                auto* dispatcher = new MessageDispatcher();
                // The move comes before setParent, because Qt refuses a parent that lives in
                // another thread.
                dispatcher->moveToThread(QCoreApplication::instance()->thread());
                dispatcher->setParent(QCoreApplication::instance());
                instance.store(dispatcher);
            });
            current = instance.load();
        }
        return current;
    }

    static void EndAllModalLoops(UINT code);

protected:
    bool event(QEvent* event) override {
        if (event->type() == kPostedMessage) {
            const auto* posted = static_cast<PostedMessage*>(event);
            if (CWindowWnd* window = CWindowWnd::FromHandle(posted->handle)) {
                window->Dispatch(posted->msg, posted->wParam, posted->lParam);
            }
            return true;
        }
        if (event->type() == kQuitMessage) {
            EndAllModalLoops(static_cast<UINT>(static_cast<QuitMessage*>(event)->code));
            return true;
        }
        return QObject::event(event);
    }
};

void MessageDispatcher::EndAllModalLoops(UINT code) {
    // quit only marks a loop to end; the nested exec calls then return one after another, from the
    // innermost outwards. Each state gets the same code.
    for (auto it = modalStack.rbegin(); it != modalStack.rend(); ++it) {
        auto* state = static_cast<CWindowWnd::ModalState*>(it->get());
        state->code = code;
        state->finished = true;
        if (state->loop != nullptr) {
            state->loop->quit();
        }
    }
}

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    if (IsWindow()) {
        // The derived part is already destroyed here, so WM_DESTROY reaches only the base
        // HandleMessage. A derived class that must see it has to call DestroyWindow earlier.
        finalCall_ = false;
        DestroyWindow();
    }
}

QWidget* CWindowWnd::GetWidget() const {
    return host_;
}

WindowKind CWindowWnd::GetKind() const {
    if (exStyle_ & WS_EX_NOACTIVATE) {
        return WindowKind::Menu;
    }
    return (style_ & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? WindowKind::Main : WindowKind::Dialog;
}

HWND CWindowWnd::Create(HWND parent, std::string_view name, std::uint32_t style, std::uint32_t exStyle, int x,
                        int y, int cx, int cy) {
    if (IsWindow() || QApplication::instance() == nullptr || MessageDispatcher::Instance() == nullptr) {
        return 0;
    }
    name_ = std::string(name);
    owner_ = parent;
    style_ = style;
    exStyle_ = exStyle;
    destroying_ = false;

    // Before the window exists: a reader keeps whatever it was first told the window is.
    InstallAccessibility();
    auto* host = new WindowHost(this);
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (exStyle & WS_EX_NOACTIVATE) {
        flags = Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint;
        host->setAttribute(Qt::WA_ShowWithoutActivating);
        host->WatchOutsideClicks();
    } else if (exStyle & WS_EX_TOOLWINDOW) {
        flags = Qt::Tool | Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    host->setWindowFlags(flags);
    host->setObjectName(QString::fromStdString(name_));
    host->setWindowTitle(QString::fromStdString(name_));
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    if (cx != CW_USEDEFAULT && cy != CW_USEDEFAULT) {
        host->resize(cx, cy);
    }
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) {
        host->move(x, y);
    }
    host_ = host;

    const HWND handle = nextHandle.fetch_add(1);
    {
        std::lock_guard guard(registryLock);
        registry[handle] = this;
    }
    handle_.store(handle);

    Dispatch(WM_CREATE, 0, 0);
    if (!IsWindow()) {
        return 0;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(true, (exStyle & WS_EX_NOACTIVATE) == 0);
    }
    return handle;
}

void CWindowWnd::PrepareToShow() {
    if (host_ == nullptr || owner_ == 0) {
        return;
    }
    if (CWindowWnd* owner = FromHandle(owner_); owner != nullptr && owner->host_ != nullptr) {
        // winId forces Qt to make the native window; until then windowHandle may be null and no
        // transient parent can be set. The link ties the window to its owner for the window
        // system. If the owner is gone, the window is shown without one.
        host_->winId();
        owner->host_->winId();
        if (host_->windowHandle() != nullptr && owner->host_->windowHandle() != nullptr) {
            host_->windowHandle()->setTransientParent(owner->host_->windowHandle());
        }
    }
}

void CWindowWnd::LanguageChanged() {
    if (destroying_) {
        return;
    }
    if (paintManager_ != nullptr) {
        paintManager_->Retranslate();
    }
    RetranslateUi();
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (host_ == nullptr) {
        return;
    }
    if (!show) {
        host_->hide();
        return;
    }
    PrepareToShow();
    host_->show();
    if (takeFocus) {
        host_->raise();
        host_->activateWindow();
    }
}

UINT CWindowWnd::ShowModal() {
    if (host_ == nullptr || !IsWindow()) {
        return 0;
    }
    if (modalLoopsEnded) {
        return 0;
    }
    // The local pointer keeps the state alive. After the loop has run, only this and the UI
    // thread's stack are used, no members.
    auto state = std::make_shared<ModalState>();
    modal_ = state;
    // The dialog takes the pointer from the windows under it, whether or not Qt blocks them (it does
    // not without an owner), so none keeps a control lit that the pointer has left.
    for (CWindowWnd* other : AllWindows()) {
        if (other != this && other->host_ != nullptr) {
            other->host_->LosePointer();
        }
    }
    if (owner_ != 0 && ::IsWindow(owner_)) {
        // Qt applies a change of modality when a window is shown, so a visible one is hidden
        // first.
        if (host_->isVisible()) {
            host_->hide();
        }
        host_->setWindowModality(Qt::ApplicationModal);
    }
    ShowWindow(true, true);
    // If the window has already been destroyed, nothing would be left to end a loop started now.
    if (!state->finished) {
        QEventLoop loop;
        state->loop = &loop;
        modalStack.push_back(state);
        loop.exec();
        // The entry leaves the stack before the loop goes out of scope, so EndAllModalLoops does
        // not meet a pointer to a dead loop.
        modalStack.erase(std::find(modalStack.begin(), modalStack.end(), std::shared_ptr<void>(state)));
        state->loop = nullptr;
    }
    // The wParam of the last WM_CLOSE or the code of a quit message; 0 if the window was destroyed
    // without either.
    return state->code;
}

// Posted rather than sent, so the close waits for the event loop instead of destroying the window
// under its caller.
void CWindowWnd::Close(UINT code) {
    ::PostMessage(GetHWND(), WM_CLOSE, code, 0);
}

void CWindowWnd::CenterWindow() {
    if (host_ == nullptr) {
        return;
    }
    QScreen* screen = host_->screen() != nullptr ? host_->screen() : QGuiApplication::primaryScreen();
    QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QRect reference = area;
    if (CWindowWnd* owner = FromHandle(owner_); owner != nullptr && owner->host_ != nullptr) {
        reference = owner->host_->frameGeometry();
    }
    const QSize size = host_->frameGeometry().size();
    // QRect::center rounds down from the last pixel, which the added 1 makes up for: in a
    // reference from 0 to 999, a window 400 wide gets 499 - 200 + 1 = 300.
    QPoint pos = reference.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
    // The far edge is limited first and the near edge last, so a window larger than the work area
    // keeps its top left corner in view. With an area from 0 to 1919 and a width of 400, x is at
    // most 1520.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height())));
    host_->move(pos);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (host_ != nullptr) {
        host_->resize(cx, cy);
    }
}

void CWindowWnd::SetIcon(const QImage& image) {
    if (host_ != nullptr && !image.isNull()) {
        host_->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return IsWindow() ? Dispatch(uMsg, wParam, lParam) : 0;
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(GetHWND(), uMsg, wParam, lParam);
}

bool CWindowWnd::SetTimer(UINT id, UINT elapseMs) {
    if (host_ == nullptr || !IsWindow()) {
        return false;
    }
    // Drops a running timer with this id, so setting it again starts a full new interval.
    KillTimer(id);
    auto* timer = new QTimer();
    timer->setInterval(static_cast<int>(elapseMs));
    const HWND handle = GetHWND();
    // Captures the handle and id instead of this, so a tick looks the window up afresh. HasTimer
    // stops a tick for an id that has been killed.
    QObject::connect(timer, &QTimer::timeout, timer, [handle, id] {
        if (CWindowWnd* window = CWindowWnd::FromHandle(handle); window != nullptr && window->HasTimer(id)) {
            window->Dispatch(WM_TIMER, id, 0);
        }
    });
    timers_[id] = timer;
    timer->start();
    return true;
}

bool CWindowWnd::KillTimer(UINT id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return false;
    }
    QTimer* timer = found->second;
    timers_.erase(found);
    timer->stop();
    // Deferred: the timer may be the one whose tick is running now.
    timer->deleteLater();
    return true;
}

LRESULT CWindowWnd::Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Concerns the loops and not this window, so HandleMessage does not see it.
    if (uMsg == WM_QUIT) {
        MessageDispatcher::EndAllModalLoops(static_cast<UINT>(wParam));
        return 0;
    }
    // Noted before the handler runs, so ShowModal gets the code even when a derived class handles
    // WM_CLOSE itself. A later WM_CLOSE overwrites it.
    if (uMsg == WM_CLOSE && modal_) {
        modal_->code = static_cast<UINT>(wParam);
    }
    return HandleMessage(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            if (host_ == nullptr) {
                return 0;
            }
            // Windows keeps the low four bits of a system command for itself, so they are masked
            // off: 0xF012 becomes 0xF010.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    host_->showMinimized();
                    break;
                case SC_MAXIMIZE:
                    host_->showMaximized();
                    break;
                case SC_RESTORE:
                    host_->showNormal();
                    break;
                case SC_CLOSE:
                    // Sent as a message and not as a direct DestroyWindow, so an override can
                    // react to it first. The modal code becomes 0.
                    Dispatch(WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_KEYDOWN:
            // As in a dialog box: Enter presses the default button, Escape the cancel button.
            if (paintManager_ != nullptr && wParam == VK_RETURN) {
                // 1 tells the sender that a button was pressed, 0 that the key had no effect here.
                return PressDefaultButton(paintManager_->GetRoot()) ? 1 : 0;
            }
            if (paintManager_ != nullptr && wParam == VK_ESCAPE) {
                return PressCancelButton(paintManager_->GetRoot()) ? 1 : 0;
            }
            return 0;
        default:
            return 0;
    }
}

void CWindowWnd::DestroyWindow() {
    // destroying_ stops a second run when a WM_DESTROY handler or an owned window calls back into
    // this method.
    if (host_ == nullptr || destroying_) {
        return;
    }
    destroying_ = true;
    const HWND handle = GetHWND();

    // Owned windows go while this one still has the handle they know as their owner. The walk uses
    // a copy of the registry, because each destroyed window erases its own entry.
    for (CWindowWnd* window : AllWindows()) {
        if (window != this && window->owner_ == handle) {
            window->DestroyWindow();
        }
    }
    while (!timers_.empty()) {
        KillTimer(timers_.begin()->first);
    }
    // The handle and host are still valid here, so the handler can use both; the timers are
    // already gone.
    HandleMessage(WM_DESTROY, 0, 0);

    {
        std::lock_guard guard(registryLock);
        registry.erase(handle);
    }
    handle_.store(0);

    // host_ is cleared before hiding, so calls made back into this object find no window. Deletion
    // is deferred because one of the host's own events may be running.
    WindowHost* host = host_;
    host_ = nullptr;
    host->Detach();
    host->hide();
    host->deleteLater();

    if (modal_) {
        modal_->finished = true;
        if (modal_->loop != nullptr) {
            modal_->loop->quit();
        }
        modal_.reset();
    }
    // Must stay last: an override may delete the object, after which no member may be touched.
    if (finalCall_) {
        OnFinalMessage(handle);
    }
}

void CWindowWnd::OnFinalMessage(HWND) {}

// Without a host the point comes back unchanged, here and in ClientToScreen.
QPoint CWindowWnd::ScreenToClient(const QPoint& screen) const {
    return host_ != nullptr ? host_->mapFromGlobal(screen) : screen;
}

QPoint CWindowWnd::ClientToScreen(const QPoint& client) const {
    return host_ != nullptr ? host_->mapToGlobal(client) : client;
}

CWindowWnd* CWindowWnd::FromHandle(HWND handle) {
    std::lock_guard guard(registryLock);
    const auto found = registry.find(handle);
    return found == registry.end() ? nullptr : found->second;
}

std::vector<CWindowWnd*> CWindowWnd::AllWindows() {
    std::lock_guard guard(registryLock);
    std::vector<CWindowWnd*> windows;
    windows.reserve(registry.size());
    for (const auto& [handle, window] : registry) {
        windows.push_back(window);
    }
    return windows;
}

bool PostMessage(HWND handle, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A quit message is not tied to a window, so the handle is ignored.
    if (uMsg == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wParam));
        return true;
    }
    // True means only that the message was queued; the window may still be destroyed before
    // delivery.
    std::lock_guard guard(registryLock);
    if (handle == 0 || registry.count(handle) == 0) {
        return false;
    }
    // The dispatcher exists: it was made when the first window was created.
    QCoreApplication::postEvent(MessageDispatcher::Instance(),
                                new PostedMessage(handle, uMsg, wParam, lParam));
    return true;
}

LRESULT SendMessage(HWND handle, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* window = CWindowWnd::FromHandle(handle);
    return window != nullptr ? window->SendMessage(uMsg, wParam, lParam) : 0;
}

bool IsWindow(HWND handle) {
    return CWindowWnd::FromHandle(handle) != nullptr;
}

void EndModalLoops() {
    // Set before the loops end, so code that runs while they unwind cannot open another modal
    // window.
    modalLoopsEnded = true;
    MessageDispatcher::EndAllModalLoops(0);
}

void ResumeModalLoops() {
    modalLoopsEnded = false;
}

void PostQuitMessage(int code) {
    // Goes through the event queue because modalStack may be touched only on the UI thread.
    // Without an application there is no dispatcher and nothing happens.
    if (MessageDispatcher* dispatcher = MessageDispatcher::Instance()) {
        QCoreApplication::postEvent(dispatcher, new QuitMessage(code));
    }
}
