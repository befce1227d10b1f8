#pragma once

#include "service/request_window.h"

class CGlobal;

// The create and orders requests end `window` with 0 after a message whenever they get no reply they can
// use; a reply that cannot be read at all is told through showUnusableReply.

// Creates an order for `currentGameId` (999: the membership), `currentVersionId` and `selectedPlugins`,
// paid by `payMethod`, and stores the reply in `createReply`. Sends nothing unless the pay method is 1 or 2.
void requestCreate(CGlobal& global, RequestWindow& window);

// Creates a membership order paid by `payMethod` and stores the reply in `createReply`.
void requestCreateVip(CGlobal& global, RequestWindow& window);

// This machine's orders, numbered from 1 in list order, replacing `ordersReply`.
void requestOrders(CGlobal& global, RequestWindow& window);

// Tells the service who this client is; ends `window` with 1 on any usable reply, without reading it.
// Only a reply the client had to stop (too large, led away from https) is told, as a server error.
void requestReport(RequestWindow& window);
