#include "ui/toolkit/CMenuWnd.h"

#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/WindowImplBase.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace {
constexpr int kIconSize = 16;
constexpr int kIconLeft = 12;
}  // namespace

void CMenuElementUI::SetIcon(std::string_view description) {
    icon_ = std::string(description);
    Invalidate();
}

void CMenuElementUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "icon") {
        SetIcon(value);
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

// The base class paints first, so the icon lies on top of the button's own picture.
void CMenuElementUI::PaintStatusImage(QPainter& painter, const QRect& rect) {
    CButtonUI::PaintStatusImage(painter, rect);
    if (!icon_.empty()) {
        // The icon is centred vertically: in an item 32 high it starts (32 - 16) / 2 = 8 pixels
        // below the top.
        const QRect square(rect.left() + kIconLeft, rect.top() + (rect.height() - kIconSize) / 2, kIconSize,
                           kIconSize);
        DrawImage(painter, square, icon_);
    }
}

// The stored looks are applied just before insertion, so they override the same attributes set on
// the element earlier, while values set after insertion win. Controls of other types are inserted
// unchanged.
bool CMenuUI::AddAt(CControlUI* control, int index) {
    if (auto* element = dynamic_cast<CMenuElementUI*>(control)) {
        for (const auto& [name, value] : itemAttributes_) {
            element->SetAttribute(name, value);
        }
    }
    return CVerticalLayoutUI::AddAt(control, index);
}

CMenuElementUI* CMenuUI::AddMenuItem(std::string_view name, std::string_view text,
                                     std::string_view userData) {
    auto* element = new CMenuElementUI();
    element->SetName(name);
    element->SetText(text);
    element->SetUserData(userData);
    // A refused element has no owner yet, so it is deleted here and the caller gets nullptr.
    if (!Add(element)) {
        delete element;
        return nullptr;
    }
    return element;
}

// Hidden items add neither height nor a gap. With insets of 4 and 4, a child padding of 2 and
// three visible items of height 32 without padding, the result is 8 + 96 + 2 * 2 = 108.
int CMenuUI::GetContentHeight() const {
    int height = inset_.top() + inset_.bottom();
    int shown = 0;
    for (const CControlUI* item : items_) {
        if (item->IsVisible()) {
            height += item->GetFixedHeight() + item->GetPadding().top() + item->GetPadding().bottom();
            ++shown;
        }
    }
    // There is one gap fewer than there are items; the max keeps an empty menu from subtracting a
    // gap.
    return height + std::max(0, shown - 1) * childPadding_;
}

void CMenuUI::SetAttribute(std::string_view name, std::string_view value) {
    // "itemheight" is stored as "height"; the bare name "item" has nothing after the prefix and
    // goes to the base class.
    if (name.size() > 4 && name.starts_with("item")) {
        const std::string itemName(name.substr(4));
        // Removing the old entry first keeps one value per name, so a new "itemheight" replaces
        // the built-in 32. Only items inserted afterwards get the new value.
        std::erase_if(itemAttributes_, [&](const auto& entry) { return entry.first == itemName; });
        itemAttributes_.emplace_back(itemName, std::string(value));
    } else {
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

CMenuWnd::CMenuWnd(std::string layoutFile, const QPoint& screenPoint, MenuCommandHandler onCommand)
    : layoutFile_(std::move(layoutFile)), anchor_(screenPoint), onCommand_(std::move(onCommand)) {}

CMenuWnd::~CMenuWnd() {
    if (IsWindow()) {
        DestroyWindow();
    }
}

CMenuWnd* CMenuWnd::CreateMenu(std::string_view layoutFile, const QPoint& screenPoint,
                               MenuCommandHandler onCommand) {
    auto* menu = new CMenuWnd(std::string(layoutFile), screenPoint, std::move(onCommand));
    menu->Create(0, "menuwnd", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    return menu;
}

CMenuUI* CMenuWnd::GetMenuUI() const {
    // Gives nullptr while no root is attached, and also when the root is some other kind of
    // control.
    return dynamic_cast<CMenuUI*>(paintManager_.GetRoot());
}

void CMenuWnd::ResizeMenu() {
    QWidget* widget = GetWidget();
    CMenuUI* menu = GetMenuUI();
    if (widget == nullptr || menu == nullptr) {
        return;
    }
    // A fixed width on the menu wins; otherwise the layout's initial width is used, but at least
    // 120.
    const int width = menu->GetFixedWidth() > 0 ? menu->GetFixedWidth()
                                                : std::max(120, paintManager_.GetInitSize().width());
    const int height = std::max(menu->GetContentHeight(), 8);
    widget->resize(width, height);
    QScreen* screen = QGuiApplication::screenAt(anchor_);
    // An anchor that lies on no screen falls back to the primary one.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    QPoint pos = anchor_;
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919, an
        // anchor at 1850 with width 120 would end at 1970, so the menu flips to the left of the
        // anchor and starts at 1730. The max stops the flip at the area's edge; the vertical case
        // works the same way.
        if (pos.x() + width > area.right() + 1) {
            pos.setX(std::max(area.left(), pos.x() - width));
        }
        if (pos.y() + height > area.bottom() + 1) {
            pos.setY(std::max(area.top(), pos.y() - height));
        }
    }
    widget->move(pos);
    // The root is laid out over the widget's current rectangle, so this has to follow the resize.
    paintManager_.UpdateLayout();
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != "click") {
        return;
    }
    auto* element = dynamic_cast<CMenuElementUI*>(msg.pSender);
    if (element == nullptr) {
        return;
    }
    MenuCmd command{element->GetName(), element->GetUserData(), element->GetText()};
    Close(0);
    if (!onCommand_) {
        return;
    }
    // Queued after the close, so a command that opens a dialog finds the menu gone. The call keeps its
    // own copies: the opener may delete the menu before it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [onCommand = onCommand_, command = std::move(command)] { onCommand(command); }, Qt::QueuedConnection);
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_CREATE:
            AttachLayout(*this, paintManager_, layoutFile_);
            paintManager_.AddNotifier(this);
            ResizeMenu();
            return 0;
        case WM_KILLFOCUS:
            Close(0);
            return 0;
        case WM_KEYDOWN:
            // Other keys leave the switch and get the default handling.
            if (wParam == VK_ESCAPE) {
                Close(0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(uMsg, wParam, lParam);
}
