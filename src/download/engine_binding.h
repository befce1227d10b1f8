#pragma once

#include "service/proxy_choice.h"

#include <cstdint>
#include <memory>

class DownloadEngine;
namespace DownEngine {
class CDownWrapper;
}

// The download engine the client shares, loaded on first use from the running executable's folder and
// kept until the process ends. UI thread only.
DownEngine::CDownWrapper& EngineBinding();

// The shared engine as the download list reaches it: each call goes to the binding in place at that
// moment, so that a binding put in place later is the one used.
const DownloadEngine& SharedEngine();

// Puts another binding in place (tests: the engine this build made, or none at all).
void SetEngineBinding(std::unique_ptr<DownEngine::CDownWrapper> binding);

// Limits all downloads together to this many KiB/s (0: no limit), at once.
bool ApplySpeedLimit(std::uint32_t kibPerSecond);

// Every store request, picture and download goes as `choice` says from now on: the requests and
// pictures that start next, and the downloads under way, which reconnect that way at once. False when
// the engine refused it (it then downloads nothing until a usable choice is applied).
bool ApplyProxy(const ProxyChoice& choice);
