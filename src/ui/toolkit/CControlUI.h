#pragma once

#include "ui/toolkit/ui_types.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CPaintManagerUI;
class QPainter;
class QWidget;

// The base of every control: a name, a text, a place in the layout and a look. Each control draws
// into a widget of its own, created on first use and parented to its container's widget. Controls
// belong to the UI thread.
class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The class name ("ButtonUI", ...), and whether the control is of a kind ("Button", "Label", ...)
    // or derives from it.
    virtual std::string_view GetClass() const { return "ControlUI"; }
    virtual bool IsKindOf(std::string_view kind) const { return kind == "Control"; }

    const std::string& GetName() const { return name_; }
    void SetName(std::string_view name) { name_ = std::string(name); }
    // Texts are UTF-8.
    virtual std::string GetText() const { return text_; }
    virtual void SetText(std::string_view text);
    const std::string& GetToolTip() const { return toolTip_; }
    void SetToolTip(std::string_view text);
    // What a screen reader calls the control where its text or tooltip would not do ("accessiblename");
    // see control_accessibility.h.
    const std::string& GetAccessibleName() const { return accessibleName_; }
    void SetAccessibleName(std::string_view name);
    bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }
    const std::string& GetUserData() const { return userData_; }
    void SetUserData(std::string_view data) { userData_ = std::string(data); }

    // Colours are 0xAARRGGBB; 0 draws nothing.
    std::uint32_t GetBkColor() const { return bkColor_; }
    void SetBkColor(std::uint32_t argb);
    std::uint32_t GetBorderColor() const { return borderColor_; }
    void SetBorderColor(std::uint32_t argb);
    int GetBorderSize() const { return borderSize_; }
    void SetBorderSize(int size);
    int GetBorderRound() const { return borderRound_; }
    void SetBorderRound(int radius);
    // Image descriptions (see image_description.h).
    const std::string& GetBkImage() const { return bkImage_; }
    void SetBkImage(std::string_view description);
    const std::string& GetForeImage() const { return foreImage_; }
    void SetForeImage(std::string_view description);

    // Layout: a fixed size (0 lets the container decide), limits, the outer margin, and floating
    // placement at `pos` inside the parent.
    int GetFixedWidth() const { return fixedSize_.width(); }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return fixedSize_.height(); }
    void SetFixedHeight(int height);
    QSize GetMinSize() const { return minSize_; }
    QSize GetMaxSize() const { return maxSize_; }
    const QMargins& GetPadding() const { return padding_; }
    void SetPadding(const QMargins& padding);
    bool IsFloat() const { return float_; }
    const QRect& GetFloatPos() const { return floatPos_; }
    void SetFloat(bool floating, const QRect& pos);

    // The control's rectangle in its window's client coordinates, and its placement inside the parent.
    QRect GetPos() const;
    virtual void SetPos(const QRect& rectInParent);

    CControlUI* GetParent() const { return parent_; }
    CPaintManagerUI* GetManager() const { return manager_; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

    // The nearest virtual window named on this control or an ancestor.
    std::string GetVirtualWnd() const;
    void SetVirtualWnd(std::string_view name) { virtualWnd_ = std::string(name); }

    // This control or a descendant with exactly this name; of several, the one created first, so
    // that a page's own control wins over a row added to some list later under the same name.
    CControlUI* FindControl(std::string_view name);
    // Creation order of controls across the program.
    std::uint64_t GetSerial() const { return serial_; }
    // Visits this control and every descendant, parents first.
    virtual void ForEachControl(const std::function<void(CControlUI*)>& visit);
    // The deepest visible control under a point in window client coordinates.
    virtual CControlUI* FindControlAt(const QPoint& clientPoint);

    virtual void SetAttribute(std::string_view name, std::string_view value);

    // The layout's text for the attribute `name` ("text", "tooltip", "accessiblename", "prompttext"),
    // given in the language it is written in and shown in the language in force. The control keeps it
    // so that a change of language shows it again translated; a text set later from code in its place
    // ends that.
    void SetLayoutText(std::string_view name, const std::string& context, const std::string& source);
    // Shows the layout's texts again in the language now in force.
    void Retranslate();

    // The user's click: "click" and whatever the control does next. False when hidden or disabled.
    virtual bool Activate();

    // The control's widget, made when first asked for. A container makes its children's widgets with its
    // own and for a child shown later, so hidden parts of a window (the pages of a tab layout not
    // selected) cost no widgets until they are shown.
    QWidget* GetWidget();
    bool HasWidget() const { return !widget_.isNull(); }
    // Puts a widget made before its container had one under the container's, once the container has.
    void AttachWidgetToParent();
    void Invalidate();
    // Asks the container to place its children again (a size or visibility changed).
    void NeedParentUpdate();

    // Painting, called by the control's widget.
    virtual void DoPaint(QPainter& painter, const QRect& rect);
    // Hot (under the mouse) and pushed states of the widget.
    bool IsHot() const;
    bool IsPushed() const;

protected:
    virtual QWidget* CreateWidget();
    // Called once the widget has been made and placed under its parent's.
    virtual void WidgetCreated() {}
    virtual void PaintBkColor(QPainter& painter, const QRect& rect);
    virtual void PaintBkImage(QPainter& painter, const QRect& rect);
    virtual void PaintStatusImage(QPainter& painter, const QRect& rect);
    virtual void PaintText(QPainter& painter, const QRect& rect);
    virtual void PaintBorder(QPainter& painter, const QRect& rect);
    // Clips to the rounded rectangle when the control has a border radius.
    void ClipToShape(QPainter& painter, const QRect& rect) const;
    bool DrawImage(QPainter& painter, const QRect& rect, std::string_view description);
    // The border colour for the current state.
    virtual std::uint32_t CurrentBorderColor() const { return borderColor_; }

    std::string name_;
    std::string text_;
    std::string toolTip_;
    std::string accessibleName_;
    bool visible_ = true;
    bool enabled_ = true;
    std::uintptr_t tag_ = 0;
    std::string userData_;
    std::string virtualWnd_;
    std::uint32_t bkColor_ = 0;
    std::uint32_t borderColor_ = 0;
    int borderSize_ = 0;
    int borderRound_ = 0;
    std::string bkImage_;
    std::string foreImage_;
    QSize fixedSize_{0, 0};
    QSize minSize_{0, 0};
    QSize maxSize_{99999, 99999};
    QMargins padding_;
    bool float_ = false;
    QRect floatPos_;
    CControlUI* parent_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
    QPointer<QWidget> widget_;

    // The code set `shown` for the attribute `name`: a layout text it replaces is no longer said again.
    void ReplaceLayoutText(std::string_view name, std::string_view shown);

private:
    struct LayoutText {
        std::string attribute;
        std::string context;
        std::string source;
        std::string shown;
    };
    std::vector<LayoutText> layoutTexts_;
    std::uint64_t serial_;
};

// Parsing helpers shared by the controls' attributes.
namespace ui_attr {
bool ParseBool(std::string_view value);
int ParseInt(std::string_view value, int fallback = 0);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
std::uint32_t ParseColor(std::string_view value);
QMargins ParseMargins(std::string_view value);
QRect ParseRect(std::string_view value);
QSize ParseSize(std::string_view value);
}  // namespace ui_attr
