#pragma once

#include "platform/user_texts.h"

#include "ui/toolkit/CNotifyPump.h"

#include <memory>
#include <string>

class CPaintManagerUI;
class IDialogBuilderCallback;

// The order creation page (page 5): the chosen version, its free extras, the game's plugins as tick
// boxes, the total and the pay method; "PostOrder" creates the order and opens the payment dialog.
class CCreateOrder : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback = nullptr) {
        manager_ = manager;
        builderCallback_ = builderCallback;
    }

    // The main window calls this as it shows the page.
    void ShowOrderPage();
    // Says the page's texts again in the language now in force, keeping the plugins the user ticked.
    void Retranslate();
    // "Total" and "PayMoney" from the version's price and the ticked plugins.
    void UpdateTotal();
    void OnOrderClick(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    void AddGift(const std::string& text);

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    // Lets a recomputation queued on the UI thread see whether this view still exists.
    std::shared_ptr<CCreateOrder*> self_ = std::make_shared<CCreateOrder*>(this);
};

inline constexpr const char* kOrderPaidText =
    TAV_TEXT("Message", "付款完成，将为您跳转至[我的订单]，请自行下载游戏！");
inline constexpr const char* kOrderFixedGift = TAV_TEXT("CCreateOrder", "专属在线客服权益，替您答疑解惑");

// An add-on's row: "+5.00元 修改器".
std::string PluginPriceText(const std::string& product, float price);
