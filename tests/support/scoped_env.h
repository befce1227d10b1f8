#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Sets (or, with nullopt, unsets) an environment variable for the life of the object, then restores it.
// Use it before starting threads that read the environment, never while they run.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace testing_support
