#include "ui/price_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PriceText, EveryPriceShowsTwoDecimals) {
    const struct {
        float price;
        const char* shown;
    } cases[] = {
        {99.0f, "99.00"},
        {99.5f, "99.50"},
        // Floats a little under or over what the store wrote: 9.89999962, 59.9500008, 1.14999998.
        {9.9f, "9.90"},
        {59.95f, "59.95"},
        {1.15f, "1.15"},
        {0.1f + 0.2f, "0.30"},
        {0.0f, "0.00"},
        // A saving or a sum that comes to nothing, from the negative side.
        {-0.0f, "0.00"},
        {-0.001f, "0.00"},
        {-1.5f, "-1.50"},
        {1234567.5f, "1234567.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PriceText(c.price), c.shown) << c.price;
    }
}

}  // namespace
