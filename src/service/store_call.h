#pragma once

#include "service/transport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One request to the store API host: `path` on it, the body fields as given, and the query fields
// followed by "_time", read now.
TransferResult postStore(std::string_view path, const FormFields& body, FormFields query = {});

// The ids in decimal, in the order held, joined by "," without spaces; empty for none.
std::string joinIds(const std::vector<int32_t>& ids);

// True when `url` names the https scheme, in any letter case.
bool isHttpsUrl(std::string_view url);

// True when the raw header text of a reply mentions "application/json" anywhere, in any header.
bool mentionsJson(std::string_view rawHeader);
