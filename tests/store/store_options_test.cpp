/*
 * Checks how the pay method is chosen from the store's options, and that start-up copies those
 * options into the global state.
 */
#include "store/store_options.h"

#include "state/CGlobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StoreOptions, PayMethodFollowsWhatTheStoreOffers) {
    struct Case {
        int16_t alipay, wxpay, payment;
        int32_t payMethod;
    };
    // A nonzero value, even a negative one, counts as offered. Alipay alone gives 1 and wxpay
    // alone gives 2, whatever payment says; neither gives 999. With both, payment is taken
    // unchanged: {1, 1, 7} gives 7.
    const std::vector<Case> cases = {
        {1, 0, 2, 1}, {5, 0, 0, 1}, {0, 1, 1, 2}, {0, -1, 0, 2}, {0, 0, 1, 999},
        {1, 1, 2, 2}, {1, 1, 1, 1}, {1, 1, 7, 7}, {1, 1, 0, 0},  {-3, 4, -5, -5},
    };
    for (const Case& c : cases) {
        StoreOptions options;
        options.alipay = c.alipay;
        options.wxpay = c.wxpay;
        options.payment = c.payment;
        EXPECT_EQ(derivePayMethod(options), c.payMethod)
            << "alipay " << c.alipay << ", wxpay " << c.wxpay << ", payment " << c.payment;
    }
}

TEST(StoreOptions, StartUpCopiesPackAndPriceAndSetsThePayMethod) {
    CGlobal global{std::vector<std::string>{"Tavrinel2"}};
    StoreOptions& options = global.homeReply.data.options;
    options.alipay = 0;
    options.wxpay = 0;
    options.pack = -1;
    options.price = 49.9f;

    applyStoreOptions(global);

    EXPECT_EQ(global.payMethod, 999);
    EXPECT_EQ(global.pack, -1);
    // Exact float comparison is right here, since the price is only copied.
    EXPECT_EQ(global.price, 49.9f);
}

}  // namespace
