#pragma once

#include "service/order_files.h"
#include "service/request_window.h"
#include "service/service_reply.h"

#include <cstdint>
#include <string>
#include <vector>

class CGlobal;

// The files of the order numbered `orderIndex` in `ordersReply`, listed in `window`. Sends nothing and
// shows the failure mark when there is no such order or it has no order number. Every reply that brings
// no list ends in a message: the store's refusal, which ends the window, or the server-error text and
// the failure mark.
void requestOrderFiles(CGlobal& global, int32_t orderIndex, FilesWindow& window);

// A member's files of `currentGameId` and `currentVersionId`, through the create call, listed in `window`.
void requestMemberFiles(CGlobal& global, FilesWindow& window);

// The address the store gives now for the file named `fileName`: among the files of order `orderNo`, or
// with no order among a member's files of the game version. Empty when the store does not list the file
// (any more), refuses, or gives no usable answer. Any thread; it shows nothing.
std::string requestFileAddress(const std::string& orderNo, int32_t gameId, int32_t versionId,
                               const std::string& fileName);

// Tells the service that the files of `filesReply` are about to be downloaded and, once it accepts, hands
// the ticked files to the download list. `tickedIndexes` holds the tags of the ticked rows in row order,
// leaving out rows that have no name label. Ends `window` with 1 when a file was handed over. A reply
// that cannot be read ends it with the server-error text; every other failure with the start's own.
void requestStartDownload(const ServiceReply<OrderFilesData>& filesReply,
                          const std::vector<int32_t>& tickedIndexes, FilesWindow& window);
