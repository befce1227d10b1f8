#pragma once

#include "service/order_files.h"
#include "service/service_reply.h"

#include <cstdint>
#include <functional>
#include <string>

// Whose child a message dialog of a store request is.
enum class MessageOwner {
    ThisWindow,  // the window that runs the request
    MainWindow,
    NoWindow,
};

// The window that runs a store request, as the request sees it. Windows implement it by handing each
// call over to the UI thread; tests implement it by recording.
//
// A window may end while its request is still running (the loading window's time limit, the user closing
// a dialog). From then on every call does nothing, and `end` drops its `apply`: a late request never
// touches a window that is gone nor state that the UI thread or another request is using.
class RequestWindow {
public:
    virtual ~RequestWindow() = default;

    // Shows `text` (UTF-8) in the message dialog and returns once it has been dismissed.
    virtual void showMessage(MessageOwner owner, const std::string& text) = 0;
    // The same for a reply that came but cannot be used (see ReplyRead::Unreadable). Whoever opened the
    // window then adds no guess of its own at what went wrong, such as that the network failed.
    virtual void showUnusableReply(MessageOwner owner, const std::string& text) { showMessage(owner, text); }
    // Runs `apply` on the UI thread and then ends the window with `code`, 1 for success and 0 for failure.
    // This is how a request stores its results: on the UI thread, and only while its window is open.
    virtual void end(int code, std::function<void()> apply = {}) = 0;
    // True once the window has ended, whoever ended it.
    virtual bool ended() const = 0;
};

// The payment QR dialog.
class QrCodeWindow : public RequestWindow {
public:
    // Shows the picture bytes as the QR code, notes the time and starts the payment status poll.
    virtual void showQrCode(std::string picture) = 0;
    virtual void stopPolling() = 0;
    // A status poll got a reply it could read (whatever it said): a later failure to get one is news.
    virtual void serviceReached() {}
};

// The order files window.
class FilesWindow : public RequestWindow {
public:
    // Lists the files of `reply`, already numbered, keeps the record for the confirmation and offers it.
    virtual void showFiles(ServiceReply<OrderFilesData> reply) = 0;
    // Shows the window's failure mark; the window stays open.
    virtual void showFailed() = 0;
    // Hands one file to the download list.
    virtual void addDownload(int32_t gameId, int32_t versionId, const OrderFile& file) = 0;
};
