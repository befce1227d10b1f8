#pragma once

#include "ui/toolkit/CButtonUI.h"

// A tick box, or with a group name one of a set of options of which at most one is ticked. A click
// sends "click" first and only then changes the ticked state, so a handler still sees the state the
// user clicked on. Every change of state sends "selectchanged". An option bound to a tab layout
// ("bindtablayoutname", "bindtabindex") selects that page when it becomes ticked.
class COptionUI : public CButtonUI {
public:
    std::string_view GetClass() const override { return "OptionUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Option" || CButtonUI::IsKindOf(kind);
    }

    bool Activate() override;

    bool IsSelected() const { return selected_; }
    // Ticks or unticks; with `notify`, "selectchanged" goes out for this option and for any option of
    // its group that this unticks.
    virtual void Selected(bool selected, bool notify = true);
    // Ticks or unticks without notifications and without selecting the bound page: for an option that
    // follows a page shown by other means.
    void ShowSelected(bool selected);
    const std::string& GetGroup() const { return group_; }
    // The tab layout page this option shows when selected ("bindtablayoutname", "bindtabindex").
    const std::string& GetBoundTabLayout() const { return bindTabLayout_; }
    int GetBoundTabIndex() const { return bindTabIndex_; }
    void SetGroup(std::string_view group) { group_ = std::string(group); }

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintBkColor(QPainter& painter, const QRect& rect) override;
    const std::string& CurrentImage() const override;
    std::uint32_t CurrentTextColor() const override;
    std::uint32_t CurrentBorderColor() const override;

private:
    void ChangeSelection(bool selected, bool notify, bool showPage);
    void SelectBoundPage();

    bool selected_ = false;
    std::string group_;
    std::string selectedImage_;
    std::string selectedHotImage_;
    std::uint32_t selectedBkColor_ = 0;
    std::uint32_t selectedTextColor_ = 0;
    std::uint32_t selectedBorderColor_ = 0;
    std::string bindTabLayout_;
    int bindTabIndex_ = -1;
};
