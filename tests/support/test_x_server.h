#pragma once

#include "support/run_program.h"

#include <memory>
#include <string>

namespace testing_support {

// An X server of the test's own (Xvfb), without any window manager, on a display it picks itself; ended
// with the object.
class TestXServer {
public:
    // `screen` as Xvfb takes it: width x height x depth.
    explicit TestXServer(const std::string& screen = "64x64x24");

    // ":N" once it takes connections; empty when it did not start.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<BackgroundProgram> server_;
    std::string display_;
};

}  // namespace testing_support
