/*
 * Keeps the process's one engine binding and gives two ways to it: EngineBinding() returns the
 * object itself, making it if there is none, and SharedEngine() returns a forwarder that looks it
 * up anew on each call. The proxy and speed limit settings go through EngineBinding() too, so
 * applying one can be what creates the engine. No lock guards the pointer, so calls must stay on
 * one thread.
 */
#include "download/engine_binding.h"

#include "download/CDownWrapper.h"
#include "service/proxy_route.h"

#include <algorithm>
#include <climits>

namespace {

// Never destroyed: releasing the binding shuts the engine down, which only the process's end may do.
std::unique_ptr<DownEngine::CDownWrapper>* binding = nullptr;

// Holds no state, so one constant instance stays valid whichever binding is in place.
class ForwardingEngine : public DownloadEngine {
public:
    XlTaskHandle createTask(const EngineTaskParams& params) const override {
        return EngineBinding().createTask(params);
    }
    bool startTask(XlTaskHandle task) const override { return EngineBinding().startTask(task); }
    void stopTask(XlTaskHandle task) const override { EngineBinding().stopTask(task); }
    bool forceStopTask(XlTaskHandle task) const override { return EngineBinding().forceStopTask(task); }
    bool queryTaskInfoEx(XlTaskHandle task, EngineTaskInfo& info) const override {
        return EngineBinding().queryTaskInfoEx(task, info);
    }
    void delTempFile(const EngineTaskParams& params) const override { EngineBinding().delTempFile(params); }
    void deleteTask(XlTaskHandle task) const override { EngineBinding().deleteTask(task); }
};

}  // namespace

const DownloadEngine& SharedEngine() {
    static const ForwardingEngine engine;
    return engine;
}

DownEngine::CDownWrapper& EngineBinding() {
    if (binding == nullptr) {
        binding = new std::unique_ptr<DownEngine::CDownWrapper>();
    }
    if (!*binding) {
        *binding = std::make_unique<DownEngine::CDownWrapper>();
    }
    return **binding;
}

// The binding replaced is destroyed here, and references from EngineBinding() end with it. After a
// null replacement the next EngineBinding() call makes a new one.
void SetEngineBinding(std::unique_ptr<DownEngine::CDownWrapper> replacement) {
    if (binding == nullptr) {
        binding = new std::unique_ptr<DownEngine::CDownWrapper>();
    }
    *binding = std::move(replacement);
}

// The result is the engine's answer alone; the store's proxy is already set by then.
bool ApplyProxy(const ProxyChoice& choice) {
    setStoreProxy(choice);
    DownEngine::EngineProxy record;
    DownEngine::buildProxyRecord(record, choice);
    return EngineBinding().setProxy(record);
}

bool ApplySpeedLimit(std::uint32_t kibPerSecond) {
    // Capped before the cast, since a larger value does not fit an int: 3000000000 becomes
    // 2147483647.
    return EngineBinding().setSpeedLimit(static_cast<int>(std::min<std::uint32_t>(kibPerSecond, INT32_MAX)));
}
