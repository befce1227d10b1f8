#pragma once

#include "platform/user_texts.h"

#include "ui/toolkit/CNotifyPump.h"

#include <cstdint>
#include <string>

class CPaintManagerUI;

// The membership page (page 6): the offer, its price and the pay method; "PostOrder" buys it.
class CPayMember : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager) { manager_ = manager; }

    // The main window calls this as it shows the page.
    void ShowMembershipOffer();
    void OnMemberClick(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    CPaintManagerUI* manager_ = nullptr;
};

// The three texts of the offer: the price it is compared with, the saving and the price.
struct MembershipOffer {
    std::string total;
    std::string saving;
    std::string price;
};
// From the membership price and the store's discount in tenths. Without a discount there is nothing to
// compare with: all three show the price.
MembershipOffer MembershipOfferTexts(float price, int16_t discount);

inline constexpr const char* kMemberPaidText =
    TAV_TEXT("Message", "尊贵的VIP用户，将为您跳转至[我的订单]，请自行下载享用游戏！");
inline constexpr const char* kMemberPayFailedText = TAV_TEXT("Message", "支付失败，请联系客服！");
