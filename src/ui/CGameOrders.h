#pragma once

#include "platform/user_texts.h"

#include "service/order_records.h"
#include "ui/toolkit/CNotifyPump.h"

#include <cstdint>
#include <string>
#include <vector>

class CPaintManagerUI;
class CControlUI;
class IDialogBuilderCallback;

// The my-orders page (page 2): one row per order the store holds for this machine, fetched anew each time
// the page is shown. An unpaid order can be paid again from its row; a paid one opens its files.
class CGameOrders : public CNotifyPump {
public:
    // The main window's paint manager and its builder callback, for finding controls and making rows.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback = nullptr) {
        manager_ = manager;
        builderCallback_ = builderCallback;
    }

    // Fetches the orders through the loading window and rebuilds the rows; a failed fetch keeps the rows
    // of the last one. The main window calls this as it shows the page.
    void refreshOrders();
    // Shows the rows again in the language now in force, without fetching.
    void Retranslate() { ShowOrders(); }

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    void OnOrdersClick(TNotifyUI& msg);
    // Shows `order` in a row made from the row layout.
    void ShowOrder(CControlUI& row, const OrderInfo& order, bool alternate) const;
    void PayOrder(std::int32_t index);
    void OpenOrderFiles(std::int32_t index);
    void ShowEmptyPage();
    // Makes the list show the orders last fetched.
    void ShowOrders();

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    // The orders the rows show: those of the last fetch that succeeded.
    std::vector<OrderInfo> shown_;
};

// What a row of my orders says the order bought.
std::string OrderTitle(const OrderInfo& order);

inline constexpr const char* kMembershipTitle = TAV_TEXT("CGameOrders", "永久会员");
inline constexpr const char* kPaidText = TAV_TEXT("CGameOrders", "已支付");
inline constexpr const char* kUnpaidText = TAV_TEXT("CGameOrders", "未支付");
inline constexpr const char* kRepaidMembershipText =
    TAV_TEXT("Message", "尊贵的永久用户，请自行下载享用游戏！");
inline constexpr const char* kRepaidOrderText = TAV_TEXT("Message", "付款完成，请自行下载游戏！");
