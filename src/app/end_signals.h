#pragma once

#include "platform/unique_fd.h"

#include <functional>
#include <memory>

class QSocketNotifier;

// A desktop session that logs out, a terminal's Ctrl+C or a plain `kill` ask the client to end with
// SIGTERM, SIGINT or SIGHUP. While an EndSignals lives, such a signal does not kill the process on the
// spot: `onEnd` runs on the UI thread (once per signal) so that the client can end as after a confirmed
// quit, settling what it keeps on disk. The earlier handlers are put back when it goes.
class EndSignals {
public:
    explicit EndSignals(std::function<void()> onEnd);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void()> onEnd_;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};
