#pragma once

#include "service/request_window.h"
#include "service/wait_clock.h"

class CGlobal;

// The catalogue, decoded into `homeReply` over what it holds. Up to five attempts, each followed by a
// one-second wait when it brought no usable reply or an empty catalogue; a refusal, and a reply that
// cannot be read (told as a server error), end at once. Ends `window` with 1 once the catalogue holds a
// game. Stops early when `window` has ended meanwhile.
void requestHome(CGlobal& global, RequestWindow& window, WaitClock& clock = systemWaitClock());

// The details of `currentGameId`, fetched once per game and run into `gameCache` under that id. Ends
// `window` with 1 when the game is cached or has a version to sell; shows nothing but for a reply that
// cannot be read, told as a server error.
void requestGame(CGlobal& global, RequestWindow& window);
