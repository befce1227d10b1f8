#pragma once

#include "service/transport.h"

#include <QTimer>

#include <chrono>

namespace store_ui {

// For tests of a store that takes a request and then says nothing. While it lives, store requests give
// up after a few seconds in all (so that a worker a stalled request holds is free by the test's end),
// and a timer on the UI thread counts its ticks: if they stop while a request waits, the UI thread is
// the one waiting.
class StalledStore {
public:
    StalledStore() : limits_(transferLimits()) {
        setTransferLimits({.connectSeconds = 120, .silentSeconds = 600, .totalSeconds = 3});
        QObject::connect(&beat_, &QTimer::timeout, [this] { ++ticks_; });
        beat_.start(10);
    }
    ~StalledStore() { setTransferLimits(limits_); }
    StalledStore(const StalledStore&) = delete;
    StalledStore& operator=(const StalledStore&) = delete;

    int ticks() const { return ticks_; }

    // A stall longer than any test.
    static constexpr int kStallMs = 600'000;

private:
    TransferLimits limits_;
    QTimer beat_;
    int ticks_ = 0;
};

}  // namespace store_ui
