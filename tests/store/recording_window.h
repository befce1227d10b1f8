#pragma once

#include "service/request_window.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace store_test {

inline std::string ownerName(MessageOwner owner) {
    switch (owner) {
        case MessageOwner::ThisWindow:
            return "this";
        case MessageOwner::MainWindow:
            return "main";
        case MessageOwner::NoWindow:
            return "none";
    }
    return "?";
}

// A window that writes down what a request does to it, one line per call ("message(this): ...", "end 1"),
// and that can end by itself the way a time limit or the user would.
template <typename Window>
class RecordingWindow : public Window {
public:
    std::vector<std::string> events;

    // Safe from any thread, as a window's own time limit is.
    void closeByItself() { ended_ = true; }

    void showMessage(MessageOwner owner, const std::string& text) override {
        record("message(" + ownerName(owner) + "): " + text);
    }
    void showUnusableReply(MessageOwner owner, const std::string& text) override {
        record("unusable(" + ownerName(owner) + "): " + text);
    }

    // Like a real window: `apply` runs only while the window is open, and an ended window stays ended.
    void end(int code, std::function<void()> apply) override {
        if (ended_) {
            record("end " + std::to_string(code) + " after the window was gone");
            return;
        }
        if (apply) {
            apply();
        }
        ended_ = true;
        record("end " + std::to_string(code));
    }

    bool ended() const override { return ended_; }

protected:
    void record(std::string event) { events.push_back(std::move(event)); }

private:
    std::atomic<bool> ended_{false};
};

class RecordingQrWindow : public RecordingWindow<QrCodeWindow> {
public:
    void showQrCode(std::string picture) override { record("qr code: " + picture); }
    void stopPolling() override { record("stop polling"); }
};

class RecordingFilesWindow : public RecordingWindow<FilesWindow> {
public:
    ServiceReply<OrderFilesData> shown;

    void showFiles(ServiceReply<OrderFilesData> reply) override {
        record("files: " + std::to_string(reply.data.files.size()));
        shown = std::move(reply);
    }
    void showFailed() override { record("failed"); }
    void addDownload(int32_t gameId, int32_t versionId, const OrderFile& file) override {
        record("download " + std::to_string(gameId) + "/" + std::to_string(versionId) + " #" +
               std::to_string(file.index) + " " + file.file);
    }
};

}  // namespace store_test
