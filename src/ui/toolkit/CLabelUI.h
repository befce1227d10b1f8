#pragma once

#include "ui/toolkit/CControlUI.h"

#include <QString>

// A text in one of the paint manager's fonts. With HTML display on, "{b}...{/b}" in the text is bold
// (also "{i}", "{u}" and "{n}" for a line break); everything else is shown as it is.
class CLabelUI : public CControlUI {
public:
    std::string_view GetClass() const override { return "LabelUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Label" || CControlUI::IsKindOf(kind);
    }

    std::uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(std::uint32_t argb);
    int GetFont() const { return font_; }
    void SetFont(int index);
    bool IsShowHtml() const { return showHtml_; }
    void SetShowHtml(bool show = true);
    const QMargins& GetTextPadding() const { return textPadding_; }
    void SetTextPadding(const QMargins& padding);
    // Qt alignment flags of the text.
    int GetTextStyle() const { return align_; }
    // Whether the text is broken into lines to fit the width, and whether a line too long ends in "…".
    bool IsWordBreak() const { return wordBreak_; }
    bool IsEndEllipsis() const { return endEllipsis_; }

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintText(QPainter& painter, const QRect& rect) override;
    virtual std::uint32_t CurrentTextColor() const;

    std::uint32_t textColor_ = 0;
    std::uint32_t disabledTextColor_ = 0;
    int font_ = -1;
    bool showHtml_ = false;
    bool wordBreak_ = false;
    bool endEllipsis_ = false;
    int align_ = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins textPadding_;
};

// The label markup as HTML, every other character escaped.
QString MarkupToHtml(std::string_view text);
