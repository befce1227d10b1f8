#pragma once

#include "ui/toolkit/CControlUI.h"

#include <memory>

class QBuffer;
class QByteArray;
class QMovie;

// An animated GIF from the skin ("bkimage" names the file), drawn centred at its own aspect ratio.
// It plays from PlayGif until StopGif, or from the start with "autoplay".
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
    bool autoPlay_ = false;
};
