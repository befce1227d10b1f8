#pragma once

#include "devstore/store_db.h"

#include <string>
#include <string_view>

namespace devstore {

// Text made safe inside HTML elements and attribute values.
std::string escapeHtml(std::string_view text);

// The payment simulator's page for one order: what it is, its state, and the confirm button while it
// is not paid.
std::string paymentPage(const StoredOrder& order, std::string_view note);

// A page with a title and one paragraph (both plain text).
std::string plainPage(std::string_view title, std::string_view text);

}  // namespace devstore
