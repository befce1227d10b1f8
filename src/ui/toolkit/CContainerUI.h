#pragma once

#include "ui/toolkit/CControlUI.h"

#include <vector>

// A control that owns children. The plain container lays every child over its whole inner area;
// the layouts below stack them. Children are deleted with their container, and Remove deletes too.
class CContainerUI : public CControlUI {
public:
    CContainerUI() = default;
    ~CContainerUI() override;

    std::string_view GetClass() const override { return "ContainerUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Container" || CControlUI::IsKindOf(kind);
    }

    // Takes ownership. False (and nothing taken) for nullptr or a control that already has a parent.
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes and deletes.
    virtual bool Remove(CControlUI* control);
    bool RemoveAt(int index);
    virtual void RemoveAll();
    int GetCount() const { return static_cast<int>(items_.size()); }
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(const CControlUI* control) const;

    const QMargins& GetInset() const { return inset_; }
    void SetInset(const QMargins& inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);

    // The widget the children's widgets live in.
    virtual QWidget* GetChildHost() { return GetWidget(); }
    // Puts a child's new widget among its siblings' in the order of the children, so that a widget made
    // late (a child shown for the first time) is drawn under the children after it, as it would have been.
    void StackInOrder(CControlUI& child);
    // Places the children again inside the current rectangle; while a LayoutHold is on the container,
    // once when the last hold ends.
    virtual void NeedUpdate();

    // Many children added one by one would each lay out every child placed before them again: a hold
    // makes that one pass at its end.
    class LayoutHold {
    public:
        explicit LayoutHold(CContainerUI& container);
        ~LayoutHold();
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        CContainerUI& container_;
    };

    // The control that Left (Right) presses while the focus is on a button inside this container: the
    // first (second) of the two names of "arrowbuttons", as a row of previous and next buttons has it;
    // nullptr when the container names none.
    CControlUI* ArrowButton(int qtKey);

    void SetPos(const QRect& rectInParent) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    void ForEachControl(const std::function<void(CControlUI*)>& visit) override;
    CControlUI* FindControlAt(const QPoint& clientPoint) override;
    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    // Lays the children out inside `inner` (child-host coordinates, inset already removed).
    virtual void LayoutChildren(const QRect& inner);
    // The inner rectangle of the child host.
    virtual QRect InnerRect();
    // Stacks the children along one axis: fixed sizes first, the rest share what is left, each child
    // placed across the stack by the child alignment.
    void StackChildren(const QRect& inner, Qt::Orientation along);
    void PlaceFloat(CControlUI* child, const QRect& inner);
    bool Adopt(CControlUI* control);
    // Makes the widgets of the children that are shown.
    void WidgetCreated() override;

    std::vector<CControlUI*> items_;
    QMargins inset_;
    int childPadding_ = 0;
    // Placement across the stacking direction of children narrower than the layout.
    Qt::Alignment childAlign_ = Qt::AlignLeft | Qt::AlignTop;

private:
    int layoutHolds_ = 0;
    bool layoutWanted_ = false;
    std::string arrowButtons_[2];  // pressed by Left and Right
};

// Stacks children top to bottom: fixed heights first, the rest share what is left.
class CVerticalLayoutUI : public CContainerUI {
public:
    std::string_view GetClass() const override { return "VerticalLayoutUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "VerticalLayout" || CContainerUI::IsKindOf(kind);
    }

protected:
    void LayoutChildren(const QRect& inner) override { StackChildren(inner, Qt::Vertical); }
};

// Stacks children left to right: fixed widths first, the rest share what is left.
class CHorizontalLayoutUI : public CContainerUI {
public:
    std::string_view GetClass() const override { return "HorizontalLayoutUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "HorizontalLayout" || CContainerUI::IsKindOf(kind);
    }

protected:
    void LayoutChildren(const QRect& inner) override { StackChildren(inner, Qt::Horizontal); }
};
