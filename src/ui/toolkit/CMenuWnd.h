#pragma once

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <QPoint>

#include <functional>

// One item of a menu: a button with an optional icon ("icon", an image description drawn in a 16 x 16
// square at the left) whose user data travels with the command.
class CMenuElementUI : public CButtonUI {
public:
    std::string_view GetClass() const override { return "MenuElementUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "MenuElement" || CButtonUI::IsKindOf(kind);
    }
    const std::string& GetIcon() const { return icon_; }
    void SetIcon(std::string_view description);
    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintStatusImage(QPainter& painter, const QRect& rect) override;

private:
    std::string icon_;
};

// The items of a menu, top to bottom. The menu's attributes that start with "item" ("itemheight",
// "itemtextcolor", "itemhotbkcolor", ...) give every item its look, items added later included.
class CMenuUI : public CVerticalLayoutUI {
public:
    std::string_view GetClass() const override { return "MenuUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "Menu" || CVerticalLayoutUI::IsKindOf(kind);
    }

    bool AddAt(CControlUI* control, int index) override;
    CMenuElementUI* AddMenuItem(std::string_view name, std::string_view text, std::string_view userData);
    // Height of the visible items and the insets.
    int GetContentHeight() const;
    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    std::vector<std::pair<std::string, std::string>> itemAttributes_{{"height", "32"}};
};

// What the opener of a menu does with the item chosen. It runs once the menu has closed, maybe after the
// opener deleted the menu: a handler for a window keeps its handle and finds it again, or finds it gone.
using MenuCommandHandler = std::function<void(const MenuCmd&)>;

// A pop-up menu built from a layout whose root is a Menu. A click on an item closes the menu and then,
// from the event loop on the UI thread, gives the handler a MenuCmd (name, user data, text). The menu
// also closes, without a command, when it loses the focus or on Escape. The opener owns the object and
// deletes it (its native window closes with it if still open).
class CMenuWnd : public CWindowWnd, public INotifyUI {
public:
    // Opens the menu with its top-left corner at a screen point (moved to stay on the screen). An empty
    // handler drops the choice.
    static CMenuWnd* CreateMenu(std::string_view layoutFile, const QPoint& screenPoint,
                                MenuCommandHandler onCommand);
    ~CMenuWnd() override;

    CMenuUI* GetMenuUI() const;
    CPaintManagerUI& GetManager() { return paintManager_; }
    // Fits the window to its items again after they changed.
    void ResizeMenu();
    void Notify(TNotifyUI& msg) override;

protected:
    std::string_view GetWindowClassName() const override { return "MenuWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    CMenuWnd(std::string layoutFile, const QPoint& screenPoint, MenuCommandHandler onCommand);

    std::string layoutFile_;
    QPoint anchor_;
    MenuCommandHandler onCommand_;
    CPaintManagerUI paintManager_;
};
