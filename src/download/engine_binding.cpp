#include "download/engine_binding.h"

#include "download/CDownWrapper.h"

#include <algorithm>
#include <climits>

namespace {

// Never destroyed: releasing the binding shuts the engine down, which only the process's end may do.
std::unique_ptr<DownEngine::CDownWrapper>* binding = nullptr;

}  // namespace

DownEngine::CDownWrapper& EngineBinding() {
    if (binding == nullptr) {
        binding = new std::unique_ptr<DownEngine::CDownWrapper>();
    }
    if (!*binding) {
        *binding = std::make_unique<DownEngine::CDownWrapper>();
    }
    return **binding;
}

void SetEngineBinding(std::unique_ptr<DownEngine::CDownWrapper> replacement) {
    if (binding == nullptr) {
        binding = new std::unique_ptr<DownEngine::CDownWrapper>();
    }
    *binding = std::move(replacement);
}

bool ApplySpeedLimit(std::uint32_t kibPerSecond) {
    return EngineBinding().setSpeedLimit(static_cast<int>(std::min<std::uint32_t>(kibPerSecond, INT32_MAX)));
}
