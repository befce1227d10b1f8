#pragma once

#include "service/home_data.h"

#include <cstdint>

class CGlobal;

// The pay method the catalogue's options leave: 1 when only Alipay is offered, 2 when only WeChat Pay
// is, the store's "payment" when both are (whatever its value), and 999 when neither is.
int32_t derivePayMethod(const StoreOptions& options);

// After the catalogue has loaded: sets `payMethod` from its options and copies "pack" and "price".
void applyStoreOptions(CGlobal& global);
