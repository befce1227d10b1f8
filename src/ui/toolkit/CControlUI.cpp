/*
 * Holds the state of a control (text, look, place in the layout) and mirrors it into a QWidget
 * that is made only when GetWidget is first called. Setters store the value first, then repaint
 * through Invalidate or ask the container for a new layout through NeedParentUpdate; both do
 * nothing when there is no widget or container, so a control can be set up fully beforehand.
 * Layout strings enter through SetAttribute, which parses them with the ui_attr helpers.
 * Translated texts enter through SetLayoutText, which records their source so that Retranslate can
 * repeat them. DoPaint runs the virtual paint steps from the background up to the focus ring.
 */
#include "ui/toolkit/CControlUI.h"

#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_accessibility.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/image_painter.h"
#include "ui/toolkit/keyboard_focus.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace ui_attr {

// Anything but "true" in some mix of case or exactly "1" is false, so empty text and "yes" both
// switch an attribute off.
bool ParseBool(std::string_view value) {
    return equalsIgnoringCase(value, "true") || value == "1";
}

// Reads the leading number and ignores what follows it: "12px" gives 12. Empty text, text without
// a number, a leading plus sign and a value outside int give the fallback.
int ParseInt(std::string_view value, int fallback) {
    // from_chars does not skip blanks itself; without this loop the second number of "4, 8" would
    // be lost. The cast is needed because isspace is undefined for negative char values.
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) {
        value.remove_prefix(1);
    }
    int out = fallback;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
    return error == std::errc() ? out : fallback;
}

// After an optional prefix the rest must be hexadecimal to its last character and fit 32 bits.
// Anything else gives 0, the colour that draws nothing.
std::uint32_t ParseColor(std::string_view value) {
    std::size_t digits = 0;
    if (value.starts_with('#')) {
        value.remove_prefix(1);
    } else if (value.starts_with("0x") || value.starts_with("0X")) {
        value.remove_prefix(2);
    }
    digits = value.size();
    std::uint32_t out = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out, 16);
    if (error != std::errc() || end != value.data() + value.size()) {
        return 0;
    }
    // The count of digits decides, not the value: "#000000" becomes opaque black, 0xFF000000,
    // while "#00000000" stays 0. "#80FF8000" has eight digits and keeps its own alpha of 0x80.
    return digits == 6 ? (0xFF000000u | out) : out;
}

namespace {
// Splits at commas. An empty field in the middle counts as 0, so "1,,3" gives 1, 0, 3. Empty text
// gives an empty list and a trailing comma adds nothing, which is why the callers resize the
// result before indexing it.
std::vector<int> ints(std::string_view value) {
    std::vector<int> out;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        out.push_back(ParseInt(value.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
    return out;
}
}  // namespace

// The order is left, top, right, bottom. Missing numbers become 0 and extra ones are dropped, so
// "5" sets the left margin alone.
QMargins ParseMargins(std::string_view value) {
    auto n = ints(value);
    n.resize(4, 0);
    return QMargins(n[0], n[1], n[2], n[3]);
}

// The text gives left, top, right and bottom edges, but QRect's second point is the last pixel
// inside, hence the minus one: "10,20,110,50" is 100 wide and 30 high. Empty text gives an empty
// rectangle.
QRect ParseRect(std::string_view value) {
    auto n = ints(value);
    n.resize(4, 0);
    return QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1));
}

QSize ParseSize(std::string_view value) {
    auto n = ints(value);
    n.resize(2, 0);
    return QSize(n[0], n[1]);
}

}  // namespace ui_attr

namespace {
std::uint64_t nextSerial = 0;  // controls are made on the UI thread only

// A fill in the accent's blues, on which a ring of the accent would not show.
bool isAccentFill(std::uint32_t argb) {
    const QColor color = QColor::fromRgba(argb);
    // Green is not looked at. 0xFF3080FF passes with alpha 0xFF, blue 0xFF and red 0x30; white
    // fails on its red, and a mostly transparent blue fails on its alpha.
    return color.alpha() > 0x80 && color.blue() >= 0xC0 && color.red() < 0x70;
}

// Just inside the control's edge, following its rounded corners, over whatever the control drew.
void paintFocusRing(QPainter& painter, const QRect& rect, int borderRound, std::uint32_t fill) {
    // A stroke is centred on its path, so moving the path in by half the pen's width keeps the
    // whole ring inside the control.
    const bool onAccent = isAccentFill(fill);
    // On the accent the ring sits a little further in, so that a rim of the fill frames it.
    const qreal inset = kFocusRingWidth / 2.0 + (onAccent ? 2 : 0);
    // The radius shrinks with the inset so that the ring runs parallel to the control's corner.
    // The floor of 3 also gives square controls, whose difference would be negative, a slightly
    // rounded ring.
    const qreal radius = std::max(3.0, borderRound - inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(onAccent ? kFocusRingOnAccentColor : kFocusRingColor));
    pen.setWidthF(kFocusRingWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}
}  // namespace

// The first control gets 1 and later ones get larger numbers; FindControl relies on this order.
CControlUI::CControlUI() : serial_(++nextSerial) {}

// widget_ is a QPointer, so it is already null here if Qt deleted the widget along with its
// parent. Otherwise the binding is cut first, because the widget lives on until the event loop
// deletes it and must not lead back to a control that is gone.
CControlUI::~CControlUI() {
    if (widget_) {
        BindWidgetToControl(widget_.data(), nullptr);
        widget_->hide();
        // Deferred: the widget may be inside one of its own event handlers right now.
        widget_->deleteLater();
    }
}

QWidget* CControlUI::CreateWidget() {
    return new ControlWidget();
}

// Makes the widget on the first call, and again if Qt has deleted the earlier one. The tooltip and
// the enabled state set before that are carried over here.
QWidget* CControlUI::GetWidget() {
    if (!widget_) {
        QWidget* widget = CreateWidget();
        BindWidgetToControl(widget, this);
        widget->setToolTip(QString::fromStdString(toolTip_));
        widget->setEnabled(enabled_);
        // Stored before the container and the hooks below are called, so that a GetWidget call
        // made from there returns this widget and does not create a second.
        widget_ = widget;
        if (auto* container = dynamic_cast<CContainerUI*>(parent_)) {
            widget->setParent(container->GetChildHost());
            container->StackInOrder(*this);
        }
        // A widget without a parent yet (the root of a layout) would be shown as a window of its own; it
        // takes its visibility when it gets its parent.
        if (widget->parentWidget() != nullptr) {
            // setParent hides a widget, so the visibility has to be applied after it.
            widget->setVisible(visible_);
        }
        WidgetCreated();
        AccessibleWidgetCreated(*this);
    }
    return widget_.data();
}

// Repaints on each call, but reports a new accessible name only when the text differs; the
// comparison must therefore come before the assignment.
void CControlUI::SetText(std::string_view text) {
    ReplaceLayoutText("text", text);
    const bool changed = text_ != text;
    text_ = std::string(text);
    Invalidate();
    if (changed) {
        AccessibleNameChanged(*this);
    }
}

void CControlUI::SetToolTip(std::string_view text) {
    ReplaceLayoutText("tooltip", text);
    toolTip_ = std::string(text);
    if (widget_) {
        widget_->setToolTip(QString::fromStdString(toolTip_));
    }
    AccessibleToolTipChanged(*this);
}

void CControlUI::SetAccessibleName(std::string_view name) {
    ReplaceLayoutText("accessiblename", name);
    if (accessibleName_ != name) {
        accessibleName_ = std::string(name);
        AccessibleNameChanged(*this);
    }
}

// The flag is kept whether or not there is a widget. Setting the value it already has returns
// early and causes no new layout.
void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    if (widget_ && widget_->parentWidget() != nullptr) {
        widget_->setVisible(visible);
    } else if (widget_) {
        // Showing a widget without a parent would open it as a window. This call applies visible_
        // if the container has its widget by now; otherwise the flag waits until the widget is
        // attached.
        AttachWidgetToParent();
    } else if (visible && parent_ != nullptr && parent_->HasWidget()) {
        // First showing of a control whose widget was put off. GetWidget applies visible_ itself.
        GetWidget();
    }
    NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) {
        widget_->setEnabled(enabled);
        widget_->update();
    }
}

void CControlUI::SetBkColor(std::uint32_t argb) {
    bkColor_ = argb;
    Invalidate();
}

void CControlUI::SetBorderColor(std::uint32_t argb) {
    borderColor_ = argb;
    Invalidate();
}

// Negative sizes are stored as 0, which PaintBorder takes as no border.
void CControlUI::SetBorderSize(int size) {
    borderSize_ = std::max(0, size);
    Invalidate();
}

void CControlUI::SetBorderRound(int radius) {
    borderRound_ = std::max(0, radius);
    Invalidate();
}

void CControlUI::SetBkImage(std::string_view description) {
    bkImage_ = std::string(description);
    Invalidate();
}

void CControlUI::SetForeImage(std::string_view description) {
    foreImage_ = std::string(description);
    Invalidate();
}

void CControlUI::SetFixedWidth(int width) {
    fixedSize_.setWidth(std::max(0, width));
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    fixedSize_.setHeight(std::max(0, height));
    NeedParentUpdate();
}

void CControlUI::SetPadding(const QMargins& padding) {
    padding_ = padding;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool floating, const QRect& pos) {
    float_ = floating;
    floatPos_ = pos;
    NeedParentUpdate();
}

// Without a widget the result is an empty rectangle, which contains no point, so FindControlAt
// does not hit such a control.
QRect CControlUI::GetPos() const {
    if (!widget_) {
        return {};
    }
    const QWidget* top = widget_->window();
    return QRect(widget_->mapTo(top, QPoint(0, 0)), widget_->size());
}

// Creates the widget if there is none yet, so placing a control gives up the saving of a late
// widget.
void CControlUI::SetPos(const QRect& rectInParent) {
    GetWidget()->setGeometry(rectInParent);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    manager_ = manager;
    parent_ = parent;
    AttachWidgetToParent();
}

// Never creates a widget: it acts only when both the control and its container already have one.
// The check of HasWidget has to come before the child host is asked for.
void CControlUI::AttachWidgetToParent() {
    auto* container = dynamic_cast<CContainerUI*>(parent_);
    if (!widget_ || container == nullptr || !container->HasWidget()) {
        return;
    }
    QWidget* host = container->GetChildHost();
    // A widget already under the right host is left alone, so repeated calls neither hide nor
    // restack it.
    if (widget_->parentWidget() != host) {
        widget_->setParent(host);
        container->StackInOrder(*this);
        widget_->setVisible(visible_);
    }
}

std::string CControlUI::GetVirtualWnd() const {
    for (const CControlUI* control = this; control != nullptr; control = control->parent_) {
        if (!control->virtualWnd_.empty()) {
            return control->virtualWnd_;
        }
    }
    return {};
}

// Walks the whole tree without stopping at a match, since visiting order is not creation order,
// and keeps the lowest serial. Returns null when nothing matches.
CControlUI* CControlUI::FindControl(std::string_view name) {
    CControlUI* found = nullptr;
    ForEachControl([&](CControlUI* control) {
        if (control->name_ == name && (found == nullptr || control->serial_ < found->serial_)) {
            found = control;
        }
    });
    return found;
}

// A plain control has no children to visit. FindControl reaches descendants only through overrides
// of this method.
void CControlUI::ForEachControl(const std::function<void(CControlUI*)>& visit) {
    visit(this);
}

CControlUI* CControlUI::FindControlAt(const QPoint& clientPoint) {
    return visible_ && GetPos().contains(clientPoint) ? this : nullptr;
}

bool CControlUI::Activate() {
    return visible_ && enabled_;
}

// update() only schedules a paint, so several setters called in a row lead to one repaint. Without
// a widget nothing is lost, as the first paint reads the fields.
void CControlUI::Invalidate() {
    if (widget_) {
        widget_->update();
    }
}

void CControlUI::NeedParentUpdate() {
    if (auto* container = dynamic_cast<CContainerUI*>(parent_)) {
        container->NeedUpdate();
    }
}

bool CControlUI::IsHot() const {
    return widget_ && widget_->isEnabled() && widget_->underMouse();
}

// Only widgets derived from QAbstractButton can be pushed. qobject_cast gives null for other
// widgets and for no widget at all, and both count as not pushed.
bool CControlUI::IsPushed() const {
    const auto* button = qobject_cast<const QAbstractButton*>(widget_.data());
    return button != nullptr && button->isDown();
}

// Names are matched exactly, in lower case, and an unknown one is ignored without notice.
void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "name") {
        SetName(value);
    } else if (name == "text") {
        SetText(value);
    } else if (name == "tooltip") {
        SetToolTip(value);
    } else if (name == "accessiblename") {
        SetAccessibleName(value);
    } else if (name == "visible") {
        SetVisible(ParseBool(value));
    } else if (name == "enabled") {
        SetEnabled(ParseBool(value));
    } else if (name == "width") {
        SetFixedWidth(ParseInt(value));
    } else if (name == "height") {
        SetFixedHeight(ParseInt(value));
    } else if (name == "minwidth") {
        // The limits, like "float" and "pos" below, go straight into the fields and send no
        // NeedParentUpdate.
        minSize_.setWidth(ParseInt(value));
    } else if (name == "minheight") {
        minSize_.setHeight(ParseInt(value));
    } else if (name == "maxwidth") {
        maxSize_.setWidth(ParseInt(value));
    } else if (name == "maxheight") {
        maxSize_.setHeight(ParseInt(value));
    } else if (name == "padding") {
        SetPadding(ParseMargins(value));
    } else if (name == "float") {
        float_ = ParseBool(value);
    } else if (name == "pos") {
        floatPos_ = ParseRect(value);
    } else if (name == "bkcolor") {
        SetBkColor(ParseColor(value));
    } else if (name == "bordercolor") {
        SetBorderColor(ParseColor(value));
    } else if (name == "bordersize") {
        SetBorderSize(ParseInt(value));
    } else if (name == "borderround") {
        SetBorderRound(ParseInt(value));
    } else if (name == "bkimage") {
        SetBkImage(value);
    } else if (name == "foreimage") {
        SetForeImage(value);
    } else if (name == "virtualwnd") {
        SetVirtualWnd(value);
    } else if (name == "tag") {
        SetTag(static_cast<std::uintptr_t>(ParseInt(value)));
    } else if (name == "userdata") {
        SetUserData(value);
    }
}

// The record is added after SetAttribute, whose setter drops the old one if its text differs. The
// erase then removes a record that stayed because the text was the same, so an attribute has at
// most one.
void CControlUI::SetLayoutText(std::string_view name, const std::string& context, const std::string& source) {
    const std::string shown = UiText(context.c_str(), source.c_str());
    SetAttribute(name, shown);
    std::erase_if(layoutTexts_, [&](const LayoutText& kept) { return kept.attribute == name; });
    layoutTexts_.push_back(LayoutText{std::string(name), context, source, shown});
}

// Equal text keeps the record: with "Pause" shown from the layout, SetText("Pause") leaves it
// translatable, while SetText("3 files") ends that.
void CControlUI::ReplaceLayoutText(std::string_view name, std::string_view shown) {
    std::erase_if(layoutTexts_,
                  [&](const LayoutText& kept) { return kept.attribute == name && kept.shown != shown; });
}

void CControlUI::Retranslate() {
    // Loops over a copy because SetLayoutText erases from and appends to layoutTexts_, which would
    // invalidate both the iteration and the strings passed to it.
    for (const LayoutText& kept : std::vector<LayoutText>(layoutTexts_)) {
        SetLayoutText(kept.attribute, kept.context, kept.source);
    }
}

// The clip covers the background, images and text only. It is lifted before the border and the
// ring, which follow the rounded corners themselves, and the ring comes last so that nothing
// covers it.
void CControlUI::DoPaint(QPainter& painter, const QRect& rect) {
    painter.save();
    ClipToShape(painter, rect);
    PaintBkColor(painter, rect);
    PaintBkImage(painter, rect);
    PaintStatusImage(painter, rect);
    PaintText(painter, rect);
    painter.restore();
    PaintBorder(painter, rect);
    if (ShowsFocusRing(widget_.data())) {
        paintFocusRing(painter, rect, borderRound_, bkColor_);
    }
}

void CControlUI::ClipToShape(QPainter& painter, const QRect& rect) const {
    if (borderRound_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), borderRound_, borderRound_);
        // Intersecting keeps a clip the painter already has; replacing it could let the control
        // draw outside that area.
        painter.setClipPath(path, Qt::IntersectClip);
    }
}

void CControlUI::PaintBkColor(QPainter& painter, const QRect& rect) {
    if (bkColor_ != 0) {
        painter.fillRect(rect, QColor::fromRgba(bkColor_));
    }
}

void CControlUI::PaintBkImage(QPainter& painter, const QRect& rect) {
    if (!bkImage_.empty()) {
        DrawImage(painter, rect, bkImage_);
    }
}

void CControlUI::PaintStatusImage(QPainter& painter, const QRect& rect) {
    if (!foreImage_.empty()) {
        DrawImage(painter, rect, foreImage_);
    }
}

// The base stores a text but draws none; controls that show it override this step.
void CControlUI::PaintText(QPainter&, const QRect&) {}

void CControlUI::PaintBorder(QPainter& painter, const QRect& rect) {
    const std::uint32_t color = CurrentBorderColor();
    if (borderSize_ <= 0 || color == 0) {
        return;
    }
    painter.save();
    QPen pen(QColor::fromRgba(color));
    pen.setWidth(borderSize_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Moves the stroke's centre line in by half its width so that it stays inside rect. With size
    // 4 and radius 8 the line sits 2 further in with radius 6, and its outer edge has radius 8
    // again, matching ClipToShape.
    const qreal half = borderSize_ / 2.0;
    const QRectF inner = QRectF(rect).adjusted(half, half, -half, -half);
    if (borderRound_ > 0) {
        painter.drawRoundedRect(inner, std::max(0.0, borderRound_ - half),
                                std::max(0.0, borderRound_ - half));
    } else {
        painter.drawRect(inner);
    }
    painter.restore();
}

// The paint steps here ignore the result, so an image that fails to draw does not stop the later
// ones.
bool CControlUI::DrawImage(QPainter& painter, const QRect& rect, std::string_view description) {
    return DrawImageDescription(painter, rect, description, manager_);
}
