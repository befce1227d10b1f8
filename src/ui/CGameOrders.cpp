/*
 * Fills the order list from the store's reply and acts on the button in each row. A successful
 * fetch copies the reply into shown_, and the list builds its rows from that copy on demand. A
 * row's button carries the order's index as its tag and the action as its name; a click reads both
 * back and looks the index up in the reply held by CGlobal. Paying first puts the order's details
 * into CGlobal, then opens the payment window, and on success posts a message to the main window.
 */
#include "ui/CGameOrders.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "state/CGlobal.h"
#include "store/order_requests.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/COrderFiles.h"
#include "ui/CQrcodeDlg.h"
#include "ui/frame_messages.h"
#include "ui/list_rows.h"
#include "ui/main_window.h"
#include "ui/skin_palette.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/translated_texts.h"

namespace {

constexpr int kTitleFont = 7;
// A paid order has the colour of what is done; one still to pay, that of money due.
constexpr std::uint32_t kPaidColour = palette::kGold;
constexpr std::uint32_t kUnpaidColour = palette::kPrice;

// Searches the reply in CGlobal, not shown_, and the first order with this index wins. The pointer
// reaches into that reply's vector, so it must not be kept across anything that may replace the
// reply.
const OrderInfo* findOrder(std::int32_t index) {
    for (const OrderInfo& order : CGlobal::Instance()->ordersReply.data.orders) {
        if (order.index == index) {
            return &order;
        }
    }
    return nullptr;
}

}  // namespace

std::string OrderTitle(const OrderInfo& order) {
    if (order.game.id == kMembershipGameId) {
        return UiText("CGameOrders", kMembershipTitle);
    }
    // Game "A", version "B" and plugins "P" and "Q" give "A B 包含：P Q " before translation. The
    // trailing space stays in the result, so a caller that joins more text to it has to trim it.
    std::string title = order.game.name + " " + order.version.name;
    if (!order.plugins.empty()) {
        title += UiText("CGameOrders", " 包含：");
        for (const OrderRef& plugin : order.plugins) {
            title += plugin.name + " ";
        }
    }
    return title;
}

bool CGameOrders::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameOrders> map[] = {{"click", "", &CGameOrders::OnOrdersClick}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

void CGameOrders::refreshOrders() {
    // RunLoading returns only when the loading window has ended, so the reply can be read on the
    // next line. The fetch comes first in the condition and therefore runs even without a manager.
    if (RunLoading(requestOrders, MainWindowHandle()) == 1 && manager_ != nullptr) {
        shown_ = CGlobal::Instance()->ordersReply.data.orders;
        ShowOrders();
    }
    // Runs after a failed fetch too, so a list that has no rows yet still turns to the empty page.
    ShowEmptyPage();
}

void CGameOrders::ShowOrders() {
    if (manager_ != nullptr) {
        if (auto* list = dynamic_cast<CListUI*>(manager_->FindControl("OrderList"))) {
            // However many orders there are, only the rows near the shown part of the list are made;
            // each is made afresh from the layout, as a row's look depends on its order.
            CListUI::TileSource source;
            // Runs when the list needs a row, not here, so it reads manager_ and builderCallback_
            // as they are at that time.
            source.make = [this]() -> CControlUI* {
                CDialogBuilder builder;
                return builder.Create("OrderItem.xml", builderCallback_, manager_);
            };
            source.show = [this](CControlUI& row, int index) {
                // Rows alternate from the top: index 0 is blue, 1 is brown, 2 is blue again.
                ShowOrder(row, shown_[static_cast<std::size_t>(index)], index % 2 == 1);
            };
            // ShowOrder sets the membership font and colour and hides a button, but never puts
            // them back; a reused row would carry them over to another order.
            source.reuse = false;
            list->SetTileSource(static_cast<int>(shown_.size()), std::move(source));
        }
    }
}

void CGameOrders::ShowEmptyPage() {
    if (manager_ == nullptr) {
        return;
    }
    auto* list = dynamic_cast<CListUI*>(manager_->FindControl("OrderList"));
    auto* pages = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("SellFrame"));
    if (list != nullptr && pages != nullptr) {
        // Page 0 holds the list and page 1 is shown in its place when there are no orders.
        pages->SelectItem(list->GetTileCount() == 0 ? 1 : 0);
    }
}

void CGameOrders::ShowOrder(CControlUI& row, const OrderInfo& order, bool alternate) const {
    const bool membershipOrder = order.game.id == kMembershipGameId;
    if (CControlUI* background = row.FindControl("Background")) {
        background->SetBkImage(alternate ? kBrownRow : kBlueRow);
    }
    if (CControlUI* title = row.FindControl("Title")) {
        title->SetText(OrderTitle(order));
        if (auto* label = dynamic_cast<CLabelUI*>(title); label != nullptr && membershipOrder) {
            label->SetFont(kTitleFont);
            label->SetTextColor(palette::kGold);
        }
    }
    if (CControlUI* createdAt = row.FindControl("CreateAt")) {
        createdAt->SetText(ShownDateTime(order.create_at));
    }
    // Only status 2 counts as paid; every other value gets the unpaid text, colour and button.
    const bool paid = order.status == 2;
    if (CControlUI* status = row.FindControl("Status")) {
        status->SetText(UiText("CGameOrders", paid ? kPaidText : kUnpaidText));
        if (auto* label = dynamic_cast<CLabelUI*>(status)) {
            label->SetTextColor(paid ? kPaidColour : kUnpaidColour);
        }
    }
    if (CControlUI* handle = row.FindControl("Handle")) {
        // The tag is how OnOrdersClick finds the order again, as the button keeps no other link to
        // it.
        SetTagId(handle, order.index);
        handle->SetText(paid ? UiText("CGameOrders", "下载") : UiText("CGameOrders", "支付"));
        // Among many rows' buttons a reader tells them apart by their order, and two orders of the same
        // by when each was made.
        std::string title = OrderTitle(order);
        // Drops the space OrderTitle leaves at the end: in "A B " the last other character is at
        // 2, so erasing starts at 3. For a title of spaces alone the search gives npos, which plus
        // 1 is 0, and everything goes.
        title.erase(title.find_last_not_of(' ') + 1);
        handle->SetAccessibleName(handle->GetText() + "，" + title + "，" + ShownDateTime(order.create_at));
        // The name selects the action in OnOrdersClick and must match the names compared there.
        handle->SetName(paid ? "Download" : "Payoff");
        if (membershipOrder && CGlobal::Instance()->homeReply.data.advanced == 1) {
            // A member has no use for a membership order's button. The new name matches no action,
            // so a click on it would do nothing.
            handle->SetName("NoAction");
            handle->SetVisible(false);
        }
    }
}

void CGameOrders::OnOrdersClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const std::int32_t index = TagId(msg.pSender);
    // Tags of zero or below name no order here and are dropped before any lookup.
    if (index <= 0) {
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "Payoff")) {
        PayOrder(index);
    } else if (equalsIgnoringCase(name, "Download")) {
        OpenOrderFiles(index);
    }
}

void CGameOrders::PayOrder(std::int32_t index) {
    const OrderInfo* found = findOrder(index);
    if (found == nullptr) {
        return;
    }
    // The payment runs a modal loop in which the orders may be fetched anew: work on a copy.
    const OrderInfo order = *found;
    CGlobal& global = *CGlobal::Instance();
    global.currentGameId = 0;
    global.currentVersionId = 0;
    // Emptied first, so that no plugin or version from an earlier choice is mixed into this
    // payment; a membership order leaves both unset.
    global.selectedPlugins.clear();
    const bool membershipOrder = order.game.id == kMembershipGameId;
    if (membershipOrder) {
        global.currentGameId = kMembershipGameId;
    } else {
        global.currentGameId = order.game.id;
        global.currentVersionId = order.version.id;
        for (const OrderRef& plugin : order.plugins) {
            global.selectedPlugins.push_back(plugin.id);
        }
    }
    global.payMethod = order.payby;
    // The existing order's number and QR code stand in for a fresh reply to creating an order,
    // since RunPayment is passed just the owner and the price.
    global.createReply.data.order = order.order;
    global.createReply.data.url = order.qrcode;

    const HWND mainWindow = MainWindowHandle();
    if (RunPayment(mainWindow, order.price) != 1) {
        return;
    }
    if (membershipOrder) {
        // Set at once, so that rows made after this already hide the membership button.
        global.homeReply.data.advanced = 1;
        ShowMessage(kRepaidMembershipText, mainWindow);
    } else {
        ShowMessage(kRepaidOrderText, mainWindow);
    }
    ::PostMessage(mainWindow, frame_msg::kShowOrders);
}

void CGameOrders::OpenOrderFiles(std::int32_t index) {
    // The lookup only checks that the order is still in the reply; the index is what gets passed
    // on.
    if (findOrder(index) != nullptr) {
        RunOrderFiles(MainWindowHandle(), index, 0);
    }
}
