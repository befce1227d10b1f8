#pragma once

#include <string>

// A price as every window shows it: two decimals, and never "-0.00". In Chinese after a point and without
// grouping ("99.00", "1234.50"), whatever the session's locale; in English as the English locale writes it
// ("1,234.50").
std::string PriceText(float price);
