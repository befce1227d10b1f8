#include "ui/price_text.h"

#include "ui/translated_texts.h"

std::string PriceText(float price) {
    std::string shown = translatedTexts().decimal(static_cast<double>(price));
    // A sum or a difference that comes to nothing may carry the sign of a tiny negative part.
    if (shown == "-0.00") {
        shown.erase(0, 1);
    }
    return shown;
}
