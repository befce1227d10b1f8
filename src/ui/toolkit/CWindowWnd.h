#pragma once

#include "ui/toolkit/ui_types.h"

#include <QPoint>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPaintManagerUI;
class QImage;
class QTimer;
class QWidget;
class WindowHost;

// What a window is to the desktop and its screen readers, by its styles: the main window (an overlapped
// window), a menu (a pop-up shown without taking the focus) or a dialog (any other pop-up).
enum class WindowKind { Main, Dialog, Menu };

// A native window and its message handling. Every window is frameless and draws its own title bar;
// the styles only decide stacking (tool, topmost) and activation (a no-activate pop-up, such as a
// menu, is shown without taking the focus and gets WM_KILLFOCUS when the user presses the mouse
// anywhere else).
//
// Messages reach HandleMessage on the UI thread: the toolkit's own (WM_CREATE, WM_CLOSE, WM_TIMER ...)
// and those posted with PostMessage, which any thread may call with a window's handle. A handle whose
// window is gone takes nothing, so a late post from a worker is harmless.
class CWindowWnd {
public:
    CWindowWnd();
    // Destroys a native window that still exists, without calling OnFinalMessage.
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return handle_.load(); }
    bool IsWindow() const { return GetHWND() != 0; }
    QWidget* GetWidget() const;
    const std::string& GetWindowName() const { return name_; }
    WindowKind GetKind() const;
    HWND GetOwner() const { return owner_; }
    CPaintManagerUI* GetPaintManager() const { return paintManager_; }
    void SetPaintManager(CPaintManagerUI* manager) { paintManager_ = manager; }

    // Creates the native window owned by `parent` (0 for none) and sends it WM_CREATE; shows it when
    // the style has WS_VISIBLE. A size of CW_USEDEFAULT keeps the size WM_CREATE gave it. 0 on failure.
    HWND Create(HWND parent, std::string_view name, std::uint32_t style, std::uint32_t exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs a nested loop that blocks input to other windows until this one is
    // destroyed or a quit message arrives; returns the code it was closed with. Only the returned
    // value may be used afterwards: the window may have deleted itself.
    UINT ShowModal();
    // Ends the window with a code (posts WM_CLOSE with the code in wParam). Safe from any thread while
    // the object exists; a worker that may outlive the window keeps its handle and posts WM_CLOSE to it.
    void Close(UINT code = IDOK);
    // Centres over the owner, or the screen without one, kept inside the screen's work area.
    void CenterWindow();
    void ResizeClient(int cx, int cy);
    void SetIcon(const QImage& image);

    // Runs the message through HandleMessage now; UI thread only.
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the UI thread; any thread. False when the window is gone.
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Timer `id` sends WM_TIMER with wParam = id every `elapseMs` until killed; setting it again restarts it.
    bool SetTimer(UINT id, UINT elapseMs);
    bool KillTimer(UINT id);
    bool HasTimer(UINT id) const { return timers_.count(id) != 0; }

    // Destroys the native window: owned windows first, then WM_DESTROY, then OnFinalMessage.
    void DestroyWindow();

    QPoint ScreenToClient(const QPoint& screen) const;
    QPoint ClientToScreen(const QPoint& client) const;

    // The window with this handle, on the UI thread; nullptr once it is gone.
    static CWindowWnd* FromHandle(HWND handle);
    // Every live window, in order of creation.
    static std::vector<CWindowWnd*> AllWindows();

protected:
    // The language the windows speak has changed and the layout's texts are shown in it again: the window
    // sets the texts it gave its controls from code (messages, states, the rows of its lists) again.
    virtual void RetranslateUi() {}

    virtual std::string_view GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Called once the native window is gone; a self-owning window deletes itself here.
    virtual void OnFinalMessage(HWND handle);
    // The default handling: WM_CLOSE destroys, WM_SYSCOMMAND minimises, maximises, restores or closes.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    friend class WindowHost;
    friend class MessageDispatcher;
    struct ModalState;

    LRESULT Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void PrepareToShow();
    // Qt tells every window that another translation is in force.
    void LanguageChanged();

    std::atomic<HWND> handle_{0};
    std::string name_;
    HWND owner_ = 0;
    std::uint32_t style_ = 0;
    std::uint32_t exStyle_ = 0;
    WindowHost* host_ = nullptr;
    CPaintManagerUI* paintManager_ = nullptr;
    std::map<UINT, QTimer*> timers_;
    std::shared_ptr<ModalState> modal_;
    bool destroying_ = false;
    bool finalCall_ = true;
};

// Thread-safe posting by handle; false when the window is gone.
bool PostMessage(HWND handle, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
// UI thread only; 0 when the window is gone.
LRESULT SendMessage(HWND handle, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
bool IsWindow(HWND handle);
// Ends every running modal loop (innermost first) with `code`; the windows themselves stay. Any thread.
void PostQuitMessage(int code);
// For a program asked to end from outside (its session logs out): ends every running modal loop with 0,
// and every later ShowModal returns 0 at once without showing its window, until ResumeModalLoops. UI
// thread only.
void EndModalLoops();
void ResumeModalLoops();
