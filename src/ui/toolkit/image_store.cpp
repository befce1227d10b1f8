#include "ui/toolkit/image_store.h"

#include "service/curl_library.h"
#include "service/store_settings.h"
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

std::string lowerKey(std::string_view path) {
    std::string key(path);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return c == '\\' ? '/' : static_cast<char>(std::tolower(c)); });
    return key;
}

constexpr std::size_t kMaxPictureBytes = 16u << 20;

std::size_t appendPictureBytes(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    if (body->size() + size * count > kMaxPictureBytes) {
        return 0;  // ends the transfer: no picture of ours is that large
    }
    body->append(data, size * count);
    return size * count;
}

int stopWhenAsked(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// A picture is a plain web resource: one GET over https, with the store's trust settings, redirects to
// https only, and limits so that a stalled server cannot hold a worker for ever.
std::optional<std::string> fetchPicture(const std::string& url, const std::atomic<bool>& stop) {
    const CurlLibrary* library = curlLibrary();
    if (library == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(library->easyInit(), library->easyCleanup);
    if (!curl) {
        return std::nullopt;
    }
    std::string body;
    const std::string trustedCa = caFile();
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && library->easySetopt(curl.get(), option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 5L);
    set(CURLOPT_USERAGENT, "Tavrinel2.0");
    set(CURLOPT_CONNECTTIMEOUT, 30L);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, 10L);
    set(CURLOPT_TIMEOUT, 60L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustedCa.empty()) {
        set(CURLOPT_CAINFO, trustedCa.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_WRITEFUNCTION, appendPictureBytes);
    set(CURLOPT_WRITEDATA, &body);
    // Called while the transfer waits as well as while it moves: a stop is seen within about a second.
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
    set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
    long status = 0;
    if (!ok || library->easyPerform(curl.get()) != CURLE_OK ||
        library->easyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
        status > 299 || body.empty()) {
        return std::nullopt;
    }
    return body;
}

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
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

ImageStore::ImageStore() : fetcher_(fetchPicture), threads_(std::make_unique<QThreadPool>()) {}

ImageStore::~ImageStore() {
    StopPending();
    threads_->clear();
    threads_->waitForDone();
}

ImageStore& ImageStore::Instance() {
    static ImageStore store;
    return store;
}

const QImage* ImageStore::Skin(std::string_view path) {
    const std::string key = lowerKey(path);
    auto found = skin_.find(key);
    if (found == skin_.end()) {
        std::optional<QImage> decoded;
        if (const auto bytes = CPaintManagerUI::LoadResource(path)) {
            if (const QImage image = DecodePicture(*bytes); !image.isNull()) {
                decoded = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    remote_.emplace(url, RemoteEntry{});
    toFetch_.push_back(url);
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
    urls.swap(toFetch_);
    for (std::string& url : urls) {
        const auto found = remote_.find(url);
        if (found == remote_.end() || found->second.state != State::Pending) {
            continue;  // no longer wanted
        }
        threads_->start([url = std::move(url), fetcher = fetcher_, stop = found->second.stop] {
            std::optional<std::string> bytes;
            if (!stop->load()) {
                try {
                    bytes = fetcher(url, *stop);
                } catch (...) {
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
        CPaintManagerUI::InvalidateAll();
    } else {
        found->second.state = State::Failed;
    }
}

void ImageStore::SetFetcher(Fetcher fetcher) {
    fetcher_ = fetcher ? std::move(fetcher) : Fetcher(fetchPicture);
}

void ImageStore::StopPending() {
    for (auto& [url, entry] : remote_) {
        if (entry.state == State::Pending) {
            entry.stop->store(true);
        }
    }
    toFetch_.clear();
}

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
