#include "ui/toolkit/image_store.h"

#include "service/transport.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/skin_archive.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <cctype>

namespace {

std::string lowerKey(std::string_view path) {
    std::string key(path);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return c == '\\' ? '/' : static_cast<char>(std::tolower(c));
    });
    return key;
}

std::optional<std::string> fetchThroughTransport(const std::string& url) {
    TransferResult result = postForm(url, {}, {});
    if (result.status < 200 || result.status > 299 || result.body.empty()) {
        return std::nullopt;
    }
    return std::move(result.body);
}

}  // namespace

ImageStore::ImageStore() : fetcher_(fetchThroughTransport) {}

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
            QImage image;
            if (image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()))) {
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
    const std::uint64_t generation = generation_;
    Fetcher fetcher = fetcher_;
    QThreadPool::globalInstance()->start([generation, url, fetcher] {
        std::optional<std::string> bytes;
        try {
            bytes = fetcher(url);
        } catch (...) {
            bytes.reset();
        }
        // The store and every control belong to the UI thread: the result is handed over there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [generation, url, bytes = std::move(bytes)]() mutable {
                ImageStore::Instance().Arrived(generation, url, std::move(bytes));
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

bool ImageStore::RemoteSettled(const std::string& url) const {
    const auto found = remote_.find(url);
    return found != remote_.end() && found->second.state != State::Pending;
}

void ImageStore::Arrived(std::uint64_t generation, const std::string& url, std::optional<std::string> bytes) {
    if (generation != generation_) {
        return;
    }
    auto found = remote_.find(url);
    if (found == remote_.end()) {
        return;
    }
    QImage image;
    if (bytes && image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()))) {
        found->second.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        found->second.state = State::Ready;
        CPaintManagerUI::InvalidateAll();
    } else {
        found->second.state = State::Failed;
    }
}

void ImageStore::SetFetcher(Fetcher fetcher) {
    fetcher_ = fetcher ? std::move(fetcher) : Fetcher(fetchThroughTransport);
}

void ImageStore::Clear() {
    skin_.clear();
    remote_.clear();
    ++generation_;
}
