#include "ui/price_text.h"

#include <charconv>

std::string PriceText(float price) {
    // Not printf: Qt puts the session's locale in force, which may write a decimal comma.
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, static_cast<double>(price), std::chars_format::fixed, 2);
    if (error != std::errc()) {
        return "0.00";
    }
    std::string shown(text, end);
    // A sum or a difference that comes to nothing may carry the sign of a tiny negative part.
    if (shown == "-0.00") {
        shown.erase(0, 1);
    }
    return shown;
}
