#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The decoded pictures every window shares: those of the skin archive and those fetched from http or
// https addresses. Used on the UI thread only; fetches run on Qt's global thread pool and their result
// comes back to the UI thread, which then repaints every window.
class ImageStore {
public:
    // Fetches the bytes behind an address; nothing on failure. Runs on a pool thread.
    using Fetcher = std::function<std::optional<std::string>(const std::string& url)>;

    static ImageStore& Instance();

    // A picture of the skin, decoded once; nullptr when it is missing or cannot be decoded.
    const QImage* Skin(std::string_view path);
    // The picture behind an address once it has arrived; nullptr while it is on its way and after a
    // failure. The first call starts the fetch; a failed address is not fetched again.
    const QImage* Remote(const std::string& url);
    // True once the address has arrived or failed.
    bool RemoteSettled(const std::string& url) const;

    // The default fetches with one GET over https, trusting what the store requests trust.
    void SetFetcher(Fetcher fetcher);
    // Forgets every decoded picture (a new skin, or a test starting afresh).
    void Clear();

private:
    ImageStore();

    enum class State { Pending, Ready, Failed };
    struct RemoteEntry {
        State state = State::Pending;
        QImage image;
    };

    void Arrived(std::uint64_t generation, const std::string& url, std::optional<std::string> bytes);

    std::unordered_map<std::string, std::optional<QImage>> skin_;
    std::unordered_map<std::string, RemoteEntry> remote_;
    Fetcher fetcher_;
    std::uint64_t generation_ = 0;
};
