#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QThreadPool;

// The format of picture bytes by their signature ("png", "jpeg", "gif", "bmp"); empty when it is none of
// these. Decoding with the format named spares the toolkit trying every image plugin it has (and loading
// each one) before its built-in decoders.
QByteArray PictureFormat(std::string_view bytes);
// The picture in `bytes`, of a format named by its signature or else found by the toolkit; a null image
// when it cannot be decoded.
QImage DecodePicture(std::string_view bytes);
// The name of a skin picture's version at twice the pixels: "Common/Close.png" -> "Common/Close@2x.png".
std::string HighResolutionName(std::string_view path);

// The decoded pictures every window shares: those of the skin archive and those fetched from http or
// https addresses. Used on the UI thread only; fetches, and the decoding of what they bring, run on the
// store's own threads, and their result comes back to the UI thread, which then repaints every window.
class ImageStore {
public:
    // How long a fetch may wait and how much it may bring.
    struct FetchLimits {
        std::chrono::seconds connect;
        std::chrono::seconds silent;  // nothing arrives for this long
        std::chrono::seconds total;
        std::size_t maxBytes;
    };
    // Fetches the bytes behind an address within the limits; nothing on failure, or soon after `stop`
    // has been set. Runs on a thread of the store. The program hands in one that keeps its HTTPS rules.
    using Fetcher = std::function<std::optional<std::string>(
        const std::string& url, const FetchLimits& limits, const std::atomic<bool>& stop)>;

    static ImageStore& Instance();

    // A picture of the skin, decoded once; nullptr when it is missing or cannot be decoded. On a screen
    // of more than one pixel per unit the skin's version at twice the pixels is taken where it has one
    // (its device pixel ratio is 2, its size in units that of the plain picture).
    const QImage* Skin(std::string_view path, qreal devicePixelRatio = 1.0);
    // The picture behind an address once it has arrived; nullptr while it is on its way and after a
    // failure. The first call asks for the fetch, which starts once the event loop runs again (so that a
    // paint that meets many new addresses is not held up starting them); a failed address is not
    // fetched again.
    const QImage* Remote(const std::string& url);
    // True once the address has arrived or failed.
    bool RemoteSettled(const std::string& url) const;
    // Nobody shows the address any more: a fetch of it that has not ended is stopped (or never starts),
    // and a later Remote asks for it afresh. Nothing changes for an address that has arrived or failed.
    void Unwanted(const std::string& url);

    // Without a fetcher (at first, or after SetFetcher(nullptr)) no address is fetched: each one fails.
    void SetFetcher(Fetcher fetcher);
    // Forgets every decoded picture (a new skin, or a test starting afresh).
    void Clear();
    // Stops the fetches on their way and waits until none runs, so that the program can end without a
    // transfer left on a thread under it. Pictures still wanted are fetched again when asked for.
    void StopFetches();

private:
    ImageStore();
    ~ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    using StopFlag = std::shared_ptr<std::atomic<bool>>;
    enum class State { Pending, Ready, Failed };
    struct RemoteEntry {
        State state = State::Pending;
        QImage image;
        StopFlag stop = std::make_shared<std::atomic<bool>>(false);  // this fetch's own
    };

    const QImage* Decoded(std::string_view path, qreal imageRatio);
    void StartFetches();
    // A fetched picture, decoded (null when the fetch or the decoding failed), on the UI thread; `fetch`
    // tells the fetch it came from, which may be one that has since been stopped.
    void Arrived(const std::string& url, const StopFlag& fetch, QImage image);
    // Tells every fetch on its way to stop.
    void StopPending();

    std::unordered_map<std::string, std::optional<QImage>> skin_;
    std::unordered_map<std::string, RemoteEntry> remote_;
    // Addresses asked for and not yet handed to a thread.
    std::vector<std::string> toFetch_;
    bool startPosted_ = false;
    Fetcher fetcher_;
    std::unique_ptr<QThreadPool> threads_;
};
