/*
 * Decodes one catalogue reply and checks each field of the options and the item list against it.
 * It also pins down how numbers that do not match the field's type are converted.
 */
#include "service/home_data.h"

#include "service/service_reply.h"

#include <gtest/gtest.h>

namespace {

// Every key of the catalogue with a value of its own, so that a key read into the wrong field shows.
TEST(HomeData, EveryKeyLandsInItsField) {
    ServiceReply<HomeData> reply;
    json::decode(
        R"({"code":200,"message":"ok","data":{"verify":-5000000000,"advanced":3,)"
        R"("options":{"payment":1,"wxpay":2,"alipay":3,"noclose":-1,"autorun":5,"desktop":6,"pack":7,)"
        R"("discount":8,"price":99,"zip":"z","remote":"r","advice":"a","version":"v"},)"
        R"("items":[{"id":11,"product":"p","visible":1,"logo":"l","icon":"i"}]}})",
        reply);

    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.message, "ok");
    const HomeData& d = reply.data;
    // Only the low 32 bits are kept: -5000000000 plus twice 4294967296 is 3589934592, which read
    // as a signed 32-bit number is -705032704. Clamping to the smallest int would fail here.
    EXPECT_EQ(d.verify, static_cast<int32_t>(-5000000000LL & 0xFFFFFFFF));
    EXPECT_EQ(d.advanced, 3);
    const StoreOptions& o = d.options;
    EXPECT_EQ(o.payment, 1);
    EXPECT_EQ(o.wxpay, 2);
    EXPECT_EQ(o.alipay, 3);
    // Negative, to show that the sign survives decoding.
    EXPECT_EQ(o.noclose, -1);
    EXPECT_EQ(o.autorun, 5);
    EXPECT_EQ(o.desktop, 6);
    EXPECT_EQ(o.pack, 7);
    EXPECT_EQ(o.discount, 8);
    EXPECT_EQ(o.price, 99.0f);
    EXPECT_EQ(o.zip, "z");
    EXPECT_EQ(o.remote, "r");
    EXPECT_EQ(o.advice, "a");
    EXPECT_EQ(o.version, "v");
    // Guards the element accesses below, which would be undefined on an empty list.
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].id, 11);
    EXPECT_EQ(d.items[0].product, "p");
    // The number 1 in the reply has to be accepted as true.
    EXPECT_TRUE(d.items[0].visible);
    EXPECT_EQ(d.items[0].logo, "l");
    EXPECT_EQ(d.items[0].icon, "i");
}

}  // namespace
