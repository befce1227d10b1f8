/*
 * Fills in the membership offer's labels and turns clicks on its page into a purchase. A pay
 * method click only records the choice in the shared CGlobal state, where the payment dialog later
 * finds it. Buying runs in a fixed order: create the order, take the payment, then mark the user
 * as a member and ask the main window for the orders.
 */
#include "ui/CPayMember.h"

#include "platform/ascii_case.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"
#include "store/order_requests.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/CQrcodeDlg.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/price_text.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"

MembershipOffer MembershipOfferTexts(float price, int16_t discount) {
    if (discount == 0) {
        return {PriceText(price), PriceText(price), PriceText(price)};
    }
    // Adding 1 before the cut to whole units lifts a fraction to the next unit: price 25 at
    // discount 8 gives 32.25, so total 32 and saving 7. An exact quotient also gains one: 88 at 4
    // gives 221.
    const float compared = price / static_cast<float>(discount) * 10.0f + 1.0f;
    const auto total = static_cast<float>(static_cast<long long>(compared));
    return {PriceText(total), PriceText(total - price), PriceText(price)};
}

bool CPayMember::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CPayMember> map[] = {{"click", "", &CPayMember::OnMemberClick}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

void CPayMember::ShowMembershipOffer() {
    if (manager_ == nullptr) {
        return;
    }
    const StoreOptions& options = CGlobal::Instance()->homeReply.data.options;
    const MembershipOffer offer = MembershipOfferTexts(options.price, options.discount);
    // The pointers reach into offer, which must outlive the loop.
    const std::pair<const char*, const std::string*> labels[] = {
        {"VIPTotal", &offer.total}, {"VIPDiscount", &offer.saving}, {"VIPPrice", &offer.price}};
    for (const auto& [name, text] : labels) {
        if (CControlUI* label = manager_->FindControl(name)) {
            label->SetText(*text);
        }
    }
}

void CPayMember::OnMemberClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    const HWND mainWindow = MainWindowHandle();
    CGlobal& global = *CGlobal::Instance();
    if (equalsIgnoringCase(name, "PostOrder")) {
        global.currentGameId = kMembershipGameId;
        LoadingEnd how;
        if (RunLoading(requestCreateVip, mainWindow, &how) != 1) {
            // An unusable reply is not reported as a network failure.
            if (!how.unusableReply) {
                ShowMessage(store_text::kNetworkFailed, mainWindow);
            }
            return;
        }
        // The payment dialog takes its address and order number from createReply, so the order
        // must exist first. It ends with 1 only on status 2; closing it or running out of time
        // lands in the failure branch.
        if (RunPayment(mainWindow, global.homeReply.data.options.price) == 1) {
            global.homeReply.data.advanced = 1;
            ShowMessage(kMemberPaidText, mainWindow);
            ::PostMessage(mainWindow, frame_msg::kShowOrders);
        } else {
            ShowMessage(kMemberPayFailedText, mainWindow);
        }
    } else if (equalsIgnoringCase(name, "Alipay2")) {
        global.payMethod = kPayAlipay;
    } else if (equalsIgnoringCase(name, "Wepay2")) {
        global.payMethod = kPayWechat;
    }
}
