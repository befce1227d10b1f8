#include "service/common_values.h"

#include <chrono>
#include <utility>

namespace {

// Written once by start-up before any other thread exists; the threads started afterwards only read it,
// and starting a thread orders that write before their reads.
CommonValues& storedValues() {
    static CommonValues values;
    return values;
}

}  // namespace

void setCommonValues(CommonValues values) {
    storedValues() = std::move(values);
}

const CommonValues& commonValues() {
    return storedValues();
}

std::string currentTimeMillis() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    return std::to_string(sinceEpoch.count());
}
