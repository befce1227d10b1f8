#pragma once

#include <memory>

namespace DownEngine {
class CDownWrapper;
}

// The download engine the client shares, loaded on first use from the running executable's folder and
// kept until the process ends. UI thread only.
DownEngine::CDownWrapper& EngineBinding();

// Puts another binding in place (tests: the engine this build made, or none at all).
void SetEngineBinding(std::unique_ptr<DownEngine::CDownWrapper> binding);
