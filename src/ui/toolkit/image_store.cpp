/*
 * Decodes pictures and keeps them for reuse, in one cache for skin files and another for web
 * addresses. A skin picture is loaded and decoded during the call that asks for it. An address
 * goes from a pending entry to a queued start on the UI thread, then to a pool thread that fetches
 * and decodes, and back to the UI thread, which records the outcome. The caches are touched on the
 * UI thread alone; a worker shares with its entry only a stop flag, which also identifies the
 * fetch.
 */
#include "ui/toolkit/image_store.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/skin_archive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Makes "Common\Close.PNG" and "common/close.png" share one cache entry.
std::string lowerKey(std::string_view path) {
    std::string key(path);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return c == '\\' ? '/' : static_cast<char>(std::tolower(c)); });
    return key;
}

using namespace std::chrono_literals;

// A stalled server must not hold a worker for ever, and no picture of ours comes near the size cap.
constexpr ImageStore::FetchLimits kPictureLimits{
    .connect = 30s, .silent = 10s, .total = 60s, .maxBytes = std::size_t{16} << 20};

}  // namespace

QByteArray PictureFormat(std::string_view bytes) {
    static constexpr struct {
        std::string_view signature;
        const char* format;
    } kSignatures[] = {
        {"\x89PNG\r\n\x1a\n", "png"},
        {"\xff\xd8\xff", "jpeg"},
        {"GIF87a", "gif"},
        {"GIF89a", "gif"},
        {"BM", "bmp"},
    };
    for (const auto& [signature, format] : kSignatures) {
        if (bytes.starts_with(signature)) {
            return QByteArray(format);
        }
    }
    return {};
}

QImage DecodePicture(std::string_view bytes) {
    // The length is passed on as an int below, so a larger buffer is refused rather than cut.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const QByteArray format = PictureFormat(bytes);
    if (format.isEmpty()) {
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        return image;
    }
    // With detection on, the toolkit asks every plugin whether it reads the format, loading each.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The byte array borrows the caller's memory without copying it, so `bytes` must stay alive
    // until the reader has finished.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::string HighResolutionName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/close" has no extension and becomes
    // "a.b/close@2x".
    const std::size_t stem =
        dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ? path.size() : dot;
    std::string name(path.substr(0, stem));
    name += "@2x";
    name += path.substr(stem);
    return name;
}

ImageStore::ImageStore() : threads_(std::make_unique<QThreadPool>()) {}

// The flags are set first so that running fetches can give up early, then queued work is dropped,
// and only then does the wait begin.
ImageStore::~ImageStore() {
    StopPending();
    threads_->clear();
    threads_->waitForDone();
}

ImageStore& ImageStore::Instance() {
    static ImageStore store;
    return store;
}

const QImage* ImageStore::Skin(std::string_view path, qreal devicePixelRatio) {
    if (devicePixelRatio > 1.0) {
        if (const QImage* sharp = Decoded(HighResolutionName(path), 2.0)) {
            return sharp;
        }
    }
    return Decoded(path, 1.0);
}

// A failure is cached as an empty optional, so a missing file is looked up once until Clear. The
// returned pointer survives later insertions, because unordered_map does not move its elements,
// but not Clear.
const QImage* ImageStore::Decoded(std::string_view path, qreal imageRatio) {
    const std::string key = lowerKey(path);
    auto found = skin_.find(key);
    if (found == skin_.end()) {
        std::optional<QImage> decoded;
        if (const auto bytes = CPaintManagerUI::LoadResource(path)) {
            if (const QImage image = DecodePicture(*bytes); !image.isNull()) {
                // Premultiplied ARGB is converted to once here because Qt's raster painter blends
                // it quickly.
                decoded = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // With ratio 2 a picture of 64 by 64 pixels measures 32 by 32 units.
                decoded->setDevicePixelRatio(imageRatio);
            }
        }
        found = skin_.emplace(key, std::move(decoded)).first;
    }
    return found->second ? &*found->second : nullptr;
}

const QImage* ImageStore::Remote(const std::string& url) {
    auto found = remote_.find(url);
    if (found != remote_.end()) {
        return found->second.state == State::Ready ? &found->second.image : nullptr;
    }
    // The pending entry goes in before the fetch is queued, so a repeated call finds it and does
    // not queue the address twice.
    remote_.emplace(url, RemoteEntry{});
    toFetch_.push_back(url);
    // One posted start serves every address gathered until it runs.
    if (!startPosted_) {
        startPosted_ = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { ImageStore::Instance().StartFetches(); },
            Qt::QueuedConnection);
    }
    return nullptr;
}

void ImageStore::StartFetches() {
    startPosted_ = false;
    std::vector<std::string> urls;
    // The queue is emptied in one step, and the flag above is already cleared, so an address asked
    // for later posts a new start.
    urls.swap(toFetch_);
    for (std::string& url : urls) {
        const auto found = remote_.find(url);
        if (found == remote_.end() || found->second.state != State::Pending) {
            continue;  // no longer wanted
        }
        // The task holds its own copies of the address and fetcher and a share of the flag, so it
        // reads no member of the store. A fetcher set later applies only to tasks not yet created.
        threads_->start([url = std::move(url), fetcher = fetcher_, stop = found->second.stop] {
            std::optional<std::string> bytes;
            if (fetcher && !stop->load()) {
                try {
                    bytes = fetcher(url, kPictureLimits, *stop);
                } catch (...) {
                    // An exception counts as a failed fetch; one leaving a pool thread would end
                    // the program.
                    bytes.reset();
                }
            }
            // Decoded here, off the UI thread, which may have a few hundred logos arriving at once.
            QImage image;
            if (bytes && !stop->load()) {
                image = DecodePicture(*bytes).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            // The store and every control belong to the UI thread: the result is handed over there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [url, stop, image = std::move(image)]() mutable {
                    ImageStore::Instance().Arrived(url, stop, std::move(image));
                },
                Qt::QueuedConnection);
        });
    }
}

bool ImageStore::RemoteSettled(const std::string& url) const {
    const auto found = remote_.find(url);
    return found != remote_.end() && found->second.state != State::Pending;
}

void ImageStore::Unwanted(const std::string& url) {
    const auto found = remote_.find(url);
    if (found == remote_.end() || found->second.state != State::Pending) {
        return;
    }
    // The worker shares this flag, so it still sees the stop after the entry is erased.
    found->second.stop->store(true);
    remote_.erase(found);
    std::erase(toFetch_, url);
}

void ImageStore::Arrived(const std::string& url, const StopFlag& fetch, QImage image) {
    auto found = remote_.find(url);
    // A stopped fetch's outcome says nothing about the address: a later fetch of it may be on its way.
    if (found == remote_.end() || found->second.stop != fetch || fetch->load()) {
        return;
    }
    if (!image.isNull()) {
        found->second.image = std::move(image);
        found->second.state = State::Ready;
        // Controls that were given nullptr get the picture when this repaint makes them ask again.
        CPaintManagerUI::InvalidateAll();
    } else {
        found->second.state = State::Failed;
    }
}

void ImageStore::SetFetcher(Fetcher fetcher) {
    fetcher_ = std::move(fetcher);
}

// The entries stay pending here; the callers that live on, Clear and StopFetches, remove them
// afterwards.
void ImageStore::StopPending() {
    for (auto& [url, entry] : remote_) {
        if (entry.state == State::Pending) {
            entry.stop->store(true);
        }
    }
    toFetch_.clear();
}

// Does not wait for workers: their late answers find no entry, or one with another flag. Pointers
// handed out earlier are invalid after this.
void ImageStore::Clear() {
    StopPending();
    skin_.clear();
    remote_.clear();
}

void ImageStore::StopFetches() {
    StopPending();
    threads_->clear();
    threads_->waitForDone();
    // Whatever was on its way is asked for afresh; an answer still queued for the UI thread comes from a
    // stopped fetch and is dropped.
    std::erase_if(remote_, [](const auto& entry) { return entry.second.state == State::Pending; });
}
