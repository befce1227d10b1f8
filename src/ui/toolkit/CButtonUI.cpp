#include "ui/toolkit/CButtonUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_widgets.h"

#include <QPainter>
#include <QWidget>

// A hidden or disabled button sends nothing and returns false, so true means the press was
// accepted, even where there is no manager to notify.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) {
        return false;
    }
    if (GetManager() != nullptr) {
        GetManager()->SendNotify(this, "click");
    }
    return true;
}

QWidget* CButtonUI::CreateWidget() {
    auto* widget = new ButtonWidget();
    if (!tabStop_) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    return widget;
}

void CButtonUI::SetTabStop(bool stop) {
    tabStop_ = stop;
    if (widget_) {
        widget_->setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
    }
}

void CButtonUI::SetNormalImage(std::string_view description) {
    normalImage_ = std::string(description);
    Invalidate();
}

void CButtonUI::SetHotImage(std::string_view description) {
    hotImage_ = std::string(description);
    Invalidate();
}

void CButtonUI::SetPushedImage(std::string_view description) {
    pushedImage_ = std::string(description);
    Invalidate();
}

void CButtonUI::SetDisabledImage(std::string_view description) {
    disabledImage_ = std::string(description);
    Invalidate();
}

void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "normalimage") {
        SetNormalImage(value);
    } else if (name == "hotimage") {
        SetHotImage(value);
    } else if (name == "pushedimage") {
        SetPushedImage(value);
    } else if (name == "disabledimage") {
        SetDisabledImage(value);
    } else if (name == "hotbkcolor") {
        hotBkColor_ = ParseColor(value);
    } else if (name == "pushedbkcolor") {
        pushedBkColor_ = ParseColor(value);
    } else if (name == "disabledbkcolor") {
        disabledBkColor_ = ParseColor(value);
    } else if (name == "hottextcolor") {
        hotTextColor_ = ParseColor(value);
    } else if (name == "pushedtextcolor") {
        pushedTextColor_ = ParseColor(value);
    } else if (name == "hotbordercolor") {
        hotBorderColor_ = ParseColor(value);
    } else if (name == "default") {
        default_ = ParseBool(value);
    } else if (name == "cancel") {
        cancel_ = ParseBool(value);
    } else if (name == "tabstop") {
        SetTabStop(ParseBool(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

// Zero means a colour was not given. A pushed button without a pushed colour takes the hot one,
// even when the mouse is elsewhere: with only hotbkcolor "#3D7BF7" set, pressing paints
// 0xFF3D7BF7. A disabled button skips both and goes back to bkColor_ if it has no disabled colour.
void CButtonUI::PaintBkColor(QPainter& painter, const QRect& rect) {
    std::uint32_t color = bkColor_;
    if (!IsEnabled()) {
        color = disabledBkColor_ != 0 ? disabledBkColor_ : color;
    } else if (IsPushed() && pushedBkColor_ != 0) {
        color = pushedBkColor_;
    } else if ((IsHot() || IsPushed()) && hotBkColor_ != 0) {
        color = hotBkColor_;
    }
    if (color != 0) {
        painter.fillRect(rect, QColor::fromRgba(color));
    }
}

const std::string& CButtonUI::CurrentImage() const {
    if (!IsEnabled()) {
        return disabledImage_.empty() ? normalImage_ : disabledImage_;
    }
    if (IsPushed() && !pushedImage_.empty()) {
        return pushedImage_;
    }
    if ((IsHot() || IsPushed()) && !hotImage_.empty()) {
        return hotImage_;
    }
    return normalImage_;
}

void CButtonUI::PaintStatusImage(QPainter& painter, const QRect& rect) {
    const std::string& image = CurrentImage();
    if (!image.empty()) {
        DrawImage(painter, rect, image);
    }
    // The foreground image comes last, so it lies over the state's picture.
    CControlUI::PaintStatusImage(painter, rect);
}

std::uint32_t CButtonUI::CurrentTextColor() const {
    if (IsEnabled()) {
        if (IsPushed() && pushedTextColor_ != 0) {
            return pushedTextColor_;
        }
        if ((IsHot() || IsPushed()) && hotTextColor_ != 0) {
            return hotTextColor_;
        }
    }
    return CLabelUI::CurrentTextColor();
}

// Needs the mouse over the button, unlike the fill: a button pushed without it keeps its normal
// border.
std::uint32_t CButtonUI::CurrentBorderColor() const {
    if (IsEnabled() && IsHot() && hotBorderColor_ != 0) {
        return hotBorderColor_;
    }
    return borderColor_;
}
