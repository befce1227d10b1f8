/*
 * Keeps a value inside a range and paints the matching share of the bar, either as an image or as
 * a rounded block of colour. Both range setters pass the stored value through SetValue again, so
 * it follows every change of the limits. Skin attributes run through the same setters.
 */
#include "ui/toolkit/CProgressUI.h"

#include "ui/toolkit/control_accessibility.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void CProgressUI::SetMinValue(int value) {
    min_ = value;
    SetValue(value_);
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    SetValue(value_);
}

void CProgressUI::SetValue(int value) {
    const int previous = value_;
    // An empty or reversed range collapses to min_, since std::clamp requires low <= high.
    // Clamping is immediate, so max must come before value: 150 given while max_ is 100 is stored
    // as 100 and stays so when max_ becomes 200.
    value_ = max_ > min_ ? std::clamp(value, min_, max_) : min_;
    Invalidate();
    if (value_ != previous) {
        AccessibleValueChanged(*this, value_);
    }
}

void CProgressUI::SetForeColor(std::uint32_t argb) {
    foreColor_ = argb;
    Invalidate();
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "min") {
        SetMinValue(ParseInt(value));
    } else if (name == "max") {
        SetMaxValue(ParseInt(value));
    } else if (name == "value") {
        SetValue(ParseInt(value));
    } else if (name == "forecolor") {
        SetForeColor(ParseColor(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CProgressUI::PaintStatusImage(QPainter& painter, const QRect& rect) {
    if (max_ <= min_ || value_ <= min_) {
        return;
    }
    // Multiplied in 64 bits before dividing, which keeps the fraction: 30 of 0..100 on a 200 pixel
    // bar gives 60.
    const int width =
        static_cast<int>(static_cast<long long>(rect.width()) * (value_ - min_) / (max_ - min_));
    const QRect filled(rect.left(), rect.top(), width, rect.height());
    if (filled.isEmpty()) {
        return;
    }
    if (!foreImage_.empty()) {
        painter.save();
        // The image is laid out over the whole bar and clipped, so progress uncovers it instead of
        // squeezing it.
        painter.setClipRect(filled, Qt::IntersectClip);
        DrawImage(painter, rect, foreImage_);
        painter.restore();
    } else if (foreColor_ != 0) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(foreColor_));
        const qreal radius = std::min<qreal>(borderRound_, rect.height() / 2.0);
        painter.drawRoundedRect(QRectF(filled), radius, radius);
        painter.restore();
    }
}
