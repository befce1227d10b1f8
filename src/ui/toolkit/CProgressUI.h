#pragma once

#include "ui/toolkit/CLabelUI.h"

// A horizontal bar filled from the left in proportion to value between min and max, with an optional
// text over it.
class CProgressUI : public CLabelUI {
public:
    std::string_view GetClass() const override { return "ProgressUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Progress" || CLabelUI::IsKindOf(kind);
    }

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    int GetValue() const { return value_; }
    // Kept within min and max.
    void SetValue(int value);
    void SetForeColor(std::uint32_t argb);

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintStatusImage(QPainter& painter, const QRect& rect) override;

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    std::uint32_t foreColor_ = 0xFF3D7BF7;
};
