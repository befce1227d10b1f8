#pragma once

#include "ui/toolkit/CLabelUI.h"

// A clickable label with a picture or colour per state: normal, hot (under the mouse), pushed and
// disabled. A click sends "click". A layout may mark one button of a window as its default, pressed by
// Enter, and one as its cancel, pressed by Escape.
class CButtonUI : public CLabelUI {
public:
    std::string_view GetClass() const override { return "ButtonUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Button" || CLabelUI::IsKindOf(kind);
    }

    bool Activate() override;

    const std::string& GetNormalImage() const { return normalImage_; }
    void SetNormalImage(std::string_view description);
    const std::string& GetHotImage() const { return hotImage_; }
    void SetHotImage(std::string_view description);
    const std::string& GetPushedImage() const { return pushedImage_; }
    void SetPushedImage(std::string_view description);
    const std::string& GetDisabledImage() const { return disabledImage_; }
    void SetDisabledImage(std::string_view description);

    bool IsDefaultButton() const { return default_; }
    bool IsCancelButton() const { return cancel_; }
    // Whether Tab stops at the button ("tabstop", on unless the layout says otherwise). A button that
    // is meant for the mouse alone is no stop.
    bool IsTabStop() const { return tabStop_; }
    void SetTabStop(bool stop);

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    QWidget* CreateWidget() override;
    void PaintBkColor(QPainter& painter, const QRect& rect) override;
    void PaintStatusImage(QPainter& painter, const QRect& rect) override;
    std::uint32_t CurrentTextColor() const override;
    std::uint32_t CurrentBorderColor() const override;
    // The picture for the current state, falling back to the normal one.
    virtual const std::string& CurrentImage() const;

    std::string normalImage_;
    std::string hotImage_;
    std::string pushedImage_;
    std::string disabledImage_;
    std::uint32_t hotBkColor_ = 0;
    std::uint32_t pushedBkColor_ = 0;
    std::uint32_t disabledBkColor_ = 0;
    std::uint32_t hotTextColor_ = 0;
    std::uint32_t pushedTextColor_ = 0;
    std::uint32_t hotBorderColor_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    bool tabStop_ = true;
};
