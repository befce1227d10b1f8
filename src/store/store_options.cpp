/*
 * Turns the options of the loaded catalogue into the shared pay method, pack and price; a pay
 * option counts as offered when its flag is not zero.
 */
#include "store/store_options.h"

#include "state/CGlobal.h"

int32_t derivePayMethod(const StoreOptions& options) {
    const bool alipay = options.alipay != 0;
    const bool wechat = options.wxpay != 0;
    if (alipay && !wechat) {
        return kPayAlipay;
    }
    if (!alipay && wechat) {
        return kPayWechat;
    }
    if (!alipay && !wechat) {
        return kPayNone;
    }
    return options.payment;
}

void applyStoreOptions(CGlobal& global) {
    const StoreOptions& options = global.homeReply.data.options;
    global.payMethod = derivePayMethod(options);
    global.pack = options.pack;
    global.price = options.price;
}
