/*
 * Plays an animated picture, named by the background image description, inside a control. Load is
 * the common entry: PlayGif, GetFrameCount and painting call it first, and it reloads only when
 * the file or the wanted resolution has changed. QMovie drives the frames, and each new one
 * invalidates the control, whose painting then draws the current frame.
 */
#include "ui/toolkit/CGifAnimUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/image_description.h"
#include "ui/toolkit/image_store.h"

#include <QBuffer>
#include <QByteArray>
#include <QMovie>
#include <QPainter>
#include <QWidget>

#include <optional>
#include <string>

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI() {
    if (movie_) {
        movie_->stop();
    }
}

bool CGifAnimUI::Load() {
    const auto description = ParseImageDescription(bkImage_);
    if (!description) {
        return false;
    }
    // HasWidget is asked first because GetWidget would create the widget. A screen ratio of 1.5
    // already asks for the double-size picture.
    const double wanted = HasWidget() && GetWidget()->devicePixelRatioF() > 1.0 ? 2.0 : 1.0;
    // The key is the wanted ratio, not the one found: without a double-size file, loadedFor_ is
    // 2.0 and frameRatio_ 1.0, and the next call still hits. After a failed load movie_ is null,
    // so the next call tries again.
    if (movie_ && loaded_ == description->file && loadedFor_ == wanted) {
        return true;
    }
    const bool wasRunning = IsPlaying();
    // The movie reads from the buffer and the buffer from the bytes, so they are released in that
    // order and built in reverse.
    movie_.reset();
    buffer_.reset();
    bytes_.reset();
    frameRatio_ = 1.0;
    std::optional<std::string> content;
    if (wanted > 1.0) {
        content = CPaintManagerUI::LoadResource(HighResolutionName(description->file));
        frameRatio_ = content ? 2.0 : 1.0;
    }
    if (!content) {
        content = CPaintManagerUI::LoadResource(description->file);
    }
    if (!content) {
        return false;
    }
    bytes_ = std::make_unique<QByteArray>(content->data(), static_cast<qsizetype>(content->size()));
    buffer_ = std::make_unique<QBuffer>(bytes_.get());
    buffer_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(buffer_.get(), PictureFormat(*content));
    if (!movie_->isValid()) {
        movie_.reset();
        return false;
    }
    loaded_ = description->file;
    loadedFor_ = wanted;
    // The movie belongs to the control and ends the connection with it; a control without a widget yet
    // (hidden) has nothing to repaint.
    QObject::connect(movie_.get(), &QMovie::frameChanged, [this](int) { Invalidate(); });
    // Decodes the first frame, so there is a picture to paint before the movie is started.
    movie_->jumpToFrame(0);
    if (wasRunning) {
        movie_->start();
    }
    return true;
}

void CGifAnimUI::PlayGif() {
    if (!Load()) {
        return;
    }
    if (movie_->state() == QMovie::Paused) {
        movie_->setPaused(false);
    } else if (movie_->state() == QMovie::NotRunning) {
        movie_->start();
    }
}

void CGifAnimUI::PauseGif() {
    if (movie_ && movie_->state() == QMovie::Running) {
        movie_->setPaused(true);
    }
}

// Rewinds as well, so the first frame is shown; PauseGif keeps the current one.
void CGifAnimUI::StopGif() {
    if (movie_) {
        movie_->stop();
        movie_->jumpToFrame(0);
        Invalidate();
    }
}

bool CGifAnimUI::IsPlaying() const {
    return movie_ && movie_->state() == QMovie::Running;
}

// Loads the file if needed. Zero means a failed load or a format that does not tell its frame
// count.
int CGifAnimUI::GetFrameCount() {
    return Load() ? movie_->frameCount() : 0;
}

void CGifAnimUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "autoplay") {
        autoPlay_ = ui_attr::ParseBool(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CGifAnimUI::PaintBkImage(QPainter& painter, const QRect& rect) {
    if (!Load()) {
        return;
    }
    // Autoplay waits for the first paint and is used up by it; otherwise the next paint after
    // StopGif would start the movie again.
    if (autoPlay_ && movie_->state() == QMovie::NotRunning) {
        autoPlay_ = false;
        movie_->start();
    }
    QImage frame = movie_->currentImage();
    if (frame.isNull()) {
        return;
    }
    frame.setDevicePixelRatio(frameRatio_);
    // A 200x100 frame at ratio 2 counts as 100x50; in a 60x60 rectangle it becomes 60x30, placed
    // 15 below the top.
    const QSize size = frame.deviceIndependentSize().toSize().scaled(rect.size(), Qt::KeepAspectRatio);
    const QRect target(rect.left() + (rect.width() - size.width()) / 2,
                       rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}
