/*
 * Changes one environment variable on construction and puts back its earlier state, set or unset,
 * on destruction.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <utility>

namespace testing_support {

namespace {

void setOrUnset(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        // Copied, because the text getenv points to may change with the next setenv.
        previous_ = old;
    }
    setOrUnset(name_, value);
}

ScopedEnv::~ScopedEnv() {
    setOrUnset(name_, previous_);
}

}  // namespace testing_support
