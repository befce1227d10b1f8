#pragma once

#include "ui/toolkit/CControlUI.h"

#include <memory>

class QBuffer;
class QByteArray;
class QMovie;

// An animated GIF from the skin ("bkimage" names the file), drawn centred at its own aspect ratio.
// It plays from PlayGif until StopGif, or from the start with "autoplay". On a screen of more than one
// pixel per unit the skin's version at twice the pixels ("name@2x.gif") is played where there is one.
class CGifAnimUI : public CControlUI {
public:
    CGifAnimUI();
    ~CGifAnimUI() override;

    std::string_view GetClass() const override { return "GifAnimUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "GifAnim" || CControlUI::IsKindOf(kind);
    }

    void PlayGif();
    void PauseGif();
    void StopGif();
    bool IsPlaying() const;
    // 0 until the file has been loaded (or when it is not an animation).
    int GetFrameCount();

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintBkImage(QPainter& painter, const QRect& rect) override;

private:
    bool Load();

    std::unique_ptr<QByteArray> bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
    std::string loaded_;
    // The screen's pixels per unit the movie was chosen for, and those of the movie's own frames (2
    // for the skin's version at twice the pixels).
    double loadedFor_ = 1.0;
    double frameRatio_ = 1.0;
    bool autoPlay_ = false;
};
