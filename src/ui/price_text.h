#pragma once

#include <string>

// A price as every window shows it: two decimals after a point ("99.00", "9.90"), whatever the
// session's locale, and never "-0.00".
std::string PriceText(float price);
