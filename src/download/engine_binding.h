#pragma once

#include <cstdint>
#include <memory>

namespace DownEngine {
class CDownWrapper;
}

// The download engine the client shares, loaded on first use from the running executable's folder and
// kept until the process ends. UI thread only.
DownEngine::CDownWrapper& EngineBinding();

// Puts another binding in place (tests: the engine this build made, or none at all).
void SetEngineBinding(std::unique_ptr<DownEngine::CDownWrapper> binding);

// Limits all downloads together to this many KiB/s (0: no limit), at once.
bool ApplySpeedLimit(std::uint32_t kibPerSecond);
