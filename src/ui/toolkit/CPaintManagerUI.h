#pragma once

#include "ui/toolkit/ui_interfaces.h"
#include "ui/toolkit/ui_types.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CControlUI;
class COptionUI;
class CWindowWnd;
class QWidget;

// The caption of a layout, as the layout gives it: dragging works at least `left` from the left edge,
// less than `right` from the right edge, and from `top` to below `bottom`.
struct CaptionArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Owns the controls of one window (its root and everything under it), finds them by name, and hands
// their notifications to the window's sinks. The skin archive, fonts and pictures are shared by all.
class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // The program's instance, kept for later window work; nothing on this system needs it.
    static void SetInstance(void* instance);
    static void* GetInstance();
    // Installs a copy of a zip archive as the skin every window reads its layouts and pictures from.
    // A password is not supported. False, leaving the previous skin, when the bytes are not a zip.
    static bool SetResourceZip(const void* data, std::size_t size, const char* password = nullptr);
    static bool HasResourceZip();
    // An entry of the skin, found without regard to case.
    static std::optional<std::string> LoadResource(std::string_view name);
    // Repaints every window (a picture has arrived).
    static void InvalidateAll();

    // Binds the manager to the window it paints.
    void Init(CWindowWnd* window);
    CWindowWnd* GetWindow() const { return window_; }
    HWND GetPaintWindow() const;
    QWidget* GetPaintWidget() const;

    // Takes ownership of the root control (deleting any previous one) and fills the window with it.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }
    // Lays the root out over the window again (its size changed).
    void UpdateLayout();

    CControlUI* FindControl(std::string_view name) const;
    // The deepest visible control at a point in client coordinates.
    CControlUI* FindControl(const QPoint& clientPoint) const;
    CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;
    std::vector<COptionUI*> GetOptionGroup(std::string_view group) const;

    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    // Hands a notification to every sink, in the order they were added.
    void SendNotify(CControlUI* sender, std::string_view type, WPARAM wParam = 0, LPARAM lParam = 0);

    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    // Offers a message to the filters; bHandled tells whether one took it.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    // Fonts by index; an unknown index gives font 0. Sizes are pixels.
    void AddFont(int id, const std::string& family, int pixelSize, bool bold = false, bool underline = false,
                 bool italic = false, bool strikeout = false);
    QFont GetFont(int id) const;
    std::uint32_t GetDefaultTextColor() const { return defaultTextColor_; }
    void SetDefaultTextColor(std::uint32_t argb) { defaultTextColor_ = argb; }

    // Pictures known by a name in this window only (a fetched QR code); they come before the skin's.
    bool AddImage(const std::string& name, const QImage& image);
    void RemoveImage(const std::string& name);
    const QImage* GetImage(std::string_view name) const;

    // The window's size, caption and corner radius, as its layout gives them.
    QSize GetInitSize() const { return initSize_; }
    void SetInitSize(const QSize& size) { initSize_ = size; }
    const CaptionArea& GetCaptionRect() const { return caption_; }
    void SetCaptionRect(const CaptionArea& caption) { caption_ = caption; }
    int GetRoundCorner() const { return roundCorner_; }
    void SetRoundCorner(int radius) { roundCorner_ = radius; }
    // The window's title: what the desktop's window list and screen readers call it.
    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) {
        title_ = std::move(title);
        titleSource_.clear();
    }
    // The layout's title, written in the language of the layouts, shown in the language in force.
    void SetLayoutTitle(const std::string& context, const std::string& source);
    // Shows the layout's texts (the controls' and the title) again in the language now in force.
    void Retranslate();

    // Takes the window settings a layout gave another manager: fonts, default text colour, size, caption,
    // corner radius and title.
    void TakeLayoutSettings(const CPaintManagerUI& other);

    // The caption rule: the point lies in the caption area and the control under it is neither a
    // button nor an option.
    bool IsCaptionPoint(const QPoint& clientPoint) const;

private:
    CWindowWnd* window_ = nullptr;
    CControlUI* root_ = nullptr;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> filters_;
    std::map<int, QFont> fonts_;
    std::map<std::string, QImage, std::less<>> images_;
    std::uint32_t defaultTextColor_ = 0xFFE8E8EA;
    QSize initSize_;
    CaptionArea caption_;
    int roundCorner_ = 0;
    std::string title_;
    std::string titleContext_;
    std::string titleSource_;
};
