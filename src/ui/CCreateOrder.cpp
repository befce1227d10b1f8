/*
 * Fills the order page from the game and version chosen in CGlobal, and turns clicks on it into an
 * order and a payment. ShowOrderPage rebuilds the gift and plugin rows; from then on the tick
 * boxes in those rows hold the user's choice, and UpdateTotal and "PostOrder" read it back from
 * them. Prices are taken from the cached game each time, not from the labels. SetManager has to
 * come first: without a manager, ShowOrderPage, Retranslate and UpdateTotal do nothing.
 */
#include "ui/CCreateOrder.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "state/CGlobal.h"
#include "store/order_requests.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/CQrcodeDlg.h"
#include "ui/frame_messages.h"
#include "ui/list_rows.h"
#include "ui/main_window.h"
#include "ui/price_text.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/ui_thread.h"

#include <cstdint>
#include <vector>

namespace {

// Null when the current id is not in the cache. The pointer leads into gameCache, so use it at
// once and do not keep it past a change of the cache.
const GameInfo* currentGame() {
    const CGlobal& global = *CGlobal::Instance();
    const auto entry = global.gameCache.find(global.currentGameId);
    return entry == global.gameCache.end() ? nullptr : &entry->second.data;
}

// Returns a copy. Without a game, or when no version has the current id, it is a default
// VersionItem, so callers need no null test.
VersionItem chosenVersion(const GameInfo* game) {
    if (game != nullptr) {
        for (const VersionItem& version : game->game.items) {
            if (version.id == CGlobal::Instance()->currentVersionId) {
                return version;
            }
        }
    }
    return {};
}

// The ids of the ticked plugin rows, in row order.
std::vector<int32_t> tickedPlugins(CContainerUI* list) {
    std::vector<int32_t> ids;
    if (list == nullptr) {
        return ids;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        // The tag holds the plugin's id as ShowOrderPage set it. Zero counts as an id; a row with
        // a negative one is left out.
        const int32_t id = TagId(row);
        auto* plugin = dynamic_cast<COptionUI*>(row->FindControl("Plugin"));
        if (id >= 0 && plugin != nullptr && plugin->IsSelected()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// What the chosen version costs with these plugins.
float orderTotal(const std::vector<int32_t>& pluginIds) {
    const GameInfo* game = currentGame();
    float total = chosenVersion(game).price;
    if (game != nullptr) {
        for (const int32_t id : pluginIds) {
            // The first plugin with this id counts, and an id the game does not have adds nothing.
            // A version at 30 with plugins at 5 and 8 ticked comes to 43.
            for (const PluginItem& plugin : game->game.plugins) {
                if (plugin.id == id) {
                    total += plugin.price;
                    break;
                }
            }
        }
    }
    return total;
}

}  // namespace

bool CCreateOrder::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CCreateOrder> map[] = {{"click", "", &CCreateOrder::OnOrderClick}};
    // The base class is asked only when this map did not take the message.
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

void CCreateOrder::AddGift(const std::string& text) {
    auto* list = dynamic_cast<CContainerUI*>(manager_->FindControl("FreeList"));
    if (list == nullptr) {
        return;
    }
    CDialogBuilder builder;
    CControlUI* row = builder.Create("GiftItem.xml", builderCallback_, manager_);
    if (row == nullptr) {
        return;
    }
    if (CControlUI* gift = row->FindControl("Gift")) {
        gift->SetText(text);
    }
    // The list takes the row over only when Add succeeds; a refused row still belongs to this
    // method and would leak without the delete.
    if (!list->Add(row)) {
        delete row;
    }
}

std::string PluginPriceText(const std::string& product, float price) {
    return FillIn(UiText("CCreateOrder", "+%1元 %2"), {PriceText(price), product});
}

namespace {
// The texts a plugin's row shows and is heard by.
void showPluginTexts(CControlUI& row, const PluginItem& item) {
    row.SetAccessibleName(FillIn(UiText("CCreateOrder", "%1，%2 元"), {item.product, PriceText(item.price)}));
    if (CControlUI* plugin = row.FindControl("Plugin")) {
        plugin->SetText(PluginPriceText(item.product, item.price));
    }
}
}  // namespace

void CCreateOrder::Retranslate() {
    if (manager_ == nullptr) {
        return;
    }
    // The first gift is the program's own; the game's gift, a store's text, stays as it is.
    auto* gifts = dynamic_cast<CContainerUI*>(manager_->FindControl("FreeList"));
    if (CControlUI* first =
            gifts != nullptr && gifts->GetCount() > 0 ? gifts->GetItemAt(0)->FindControl("Gift") : nullptr) {
        first->SetText(UiText("CCreateOrder", kOrderFixedGift));
    }
    const GameInfo* game = currentGame();
    auto* list = dynamic_cast<CContainerUI*>(manager_->FindControl("PluginList"));
    if (game == nullptr || list == nullptr) {
        return;
    }
    // Rows are matched by id and not by position, because ShowOrderPage skips a plugin whose row
    // could not be built. Only texts change, so the ticks stay.
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI& row = *list->GetItemAt(i);
        for (const PluginItem& item : game->game.plugins) {
            if (item.id == TagId(&row)) {
                showPluginTexts(row, item);
            }
        }
    }
}

void CCreateOrder::ShowOrderPage() {
    if (manager_ == nullptr) {
        return;
    }
    const GameInfo* game = currentGame();
    const VersionItem version = chosenVersion(game);
    if (CControlUI* caption = manager_->FindControl("Caption")) {
        caption->SetText(version.product);
    }
    if (CControlUI* memo = manager_->FindControl("Memo")) {
        memo->SetText(version.desc);
    }

    if (auto* gifts = dynamic_cast<CContainerUI*>(manager_->FindControl("FreeList"))) {
        gifts->RemoveAll();
    }
    // Added before the game's own gift, because Retranslate takes row 0 for this one and rewrites
    // its text.
    AddGift(UiText("CCreateOrder", kOrderFixedGift));
    if (game != nullptr && !game->game.gift.empty()) {
        AddGift(game->game.gift);
    }

    if (auto* list = dynamic_cast<CContainerUI*>(manager_->FindControl("PluginList"))) {
        // Rows left from the game shown before would still be read by tickedPlugins and sent with
        // the order.
        list->RemoveAll();
        const std::vector<PluginItem> plugins =
            game != nullptr ? game->game.plugins : std::vector<PluginItem>{};
        for (const PluginItem& item : plugins) {
            CDialogBuilder builder;
            CControlUI* row = builder.Create("PluginItem.xml", builderCallback_, manager_);
            if (row == nullptr) {
                continue;
            }
            // This id is the row's only tie to its plugin: tickedPlugins returns it and
            // Retranslate looks the texts up by it.
            SetTagId(row, item.id);
            showPluginTexts(*row, item);
            if (auto* plugin = dynamic_cast<COptionUI*>(row->FindControl("Plugin"))) {
                if (item.selected) {
                    plugin->Selected(true, true);
                }
            }
            if (CControlUI* price = row->FindControl("Price")) {
                price->SetText(PriceText(item.price));
            }
            if (!list->Add(row)) {
                delete row;
            }
        }
        // A game without plugins shows no plugin heading over an empty list; the page is reused, so the
        // section comes back for the next game that has some.
        if (CControlUI* box = manager_->FindControl("PluginBox")) {
            box->SetVisible(list->GetCount() > 0);
        }
    }
    // Comes last because it reads the ticks set above, so plugins selected beforehand are in the
    // sum from the start.
    UpdateTotal();
}

void CCreateOrder::UpdateTotal() {
    if (manager_ == nullptr) {
        return;
    }
    const float total =
        orderTotal(tickedPlugins(dynamic_cast<CContainerUI*>(manager_->FindControl("PluginList"))));
    CControlUI* totalLabel = manager_->FindControl("Total");
    CControlUI* payMoney = manager_->FindControl("PayMoney");
    // Both labels change or neither does, so the page cannot show two different sums.
    if (totalLabel != nullptr && payMoney != nullptr) {
        totalLabel->SetText(PriceText(total));
        payMoney->SetText(PriceText(total));
    }
}

void CCreateOrder::OnOrderClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    const HWND mainWindow = MainWindowHandle();
    CGlobal& global = *CGlobal::Instance();
    if (equalsIgnoringCase(name, "PayVip")) {
        ::PostMessage(mainWindow, frame_msg::kShowMembership);
    } else if (equalsIgnoringCase(name, "Plugin")) {
        // The tick box changes its state after this notification: the sum is taken once the click has
        // been handled, on this thread, and only while the page's view still exists.
        RunOnUiThread([view = std::weak_ptr<CCreateOrder*>(self_)] {
            if (const auto alive = view.lock()) {
                (*alive)->UpdateTotal();
            }
        });
    } else if (equalsIgnoringCase(name, "PostOrder")) {
        if (manager_ == nullptr) {
            return;
        }
        // Stored before the request runs. The same list gives the amount for the payment dialog
        // below, so the amount fits the choice made at this click.
        global.selectedPlugins =
            tickedPlugins(dynamic_cast<CContainerUI*>(manager_->FindControl("PluginList")));
        // Any result but 1 ends here, with the page and its ticks left as they are.
        if (RunLoading(requestCreate, mainWindow) != 1) {
            return;
        }
        if (RunPayment(mainWindow, orderTotal(global.selectedPlugins)) == 1) {
            ShowMessage(kOrderPaidText, mainWindow);
            ::PostMessage(mainWindow, frame_msg::kShowOrders);
        }
    } else if (equalsIgnoringCase(name, "Alipay1")) {
        // Kept in CGlobal and not in the view: the main window reads it to tick the matching
        // option when it shows this page or the membership page.
        global.payMethod = kPayAlipay;
    } else if (equalsIgnoringCase(name, "Wepay1")) {
        global.payMethod = kPayWechat;
    }
}
