/*
 * Starts Xvfb and builds the display name from the number it announces through -displayfd: "99"
 * becomes ":99", no announcement leaves it empty.
 */
#include "support/test_x_server.h"

#include <signal.h>

#include <vector>

namespace testing_support {

TestXServer::TestXServer(const std::string& screen) {
    AnnouncedProgram started = startAnnounced(
        "/usr/bin/Xvfb",
        std::vector<std::string>{"-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", screen},
        {.parentDeathSignal = SIGTERM});
    server_ = std::move(started.program);
    if (!started.announcement.empty()) {
        display_ = ":" + started.announcement;
    }
}

}  // namespace testing_support
