#pragma once

#include "service/request_window.h"

#include <cstdint>
#include <optional>
#include <string>

// Fetches the payment QR code of order `orderNo` from `qrUrl`, an address the service handed out, and
// hands the picture to `window`. Only an https address is asked; any other counts as no answer.
void requestQrImage(const std::string& qrUrl, const std::string& orderNo, QrCodeWindow& window);

// One payment status poll of order `orderNo`: the status the service reports (1 scanned, 2 paid), or
// none. A refusal stops the poll and ends `window` with 0. A reply that cannot be read gives no status
// and is told as a server error; the poll goes on. Runs on a worker.
std::optional<int16_t> requestStatus(const std::string& orderNo, QrCodeWindow& window);
