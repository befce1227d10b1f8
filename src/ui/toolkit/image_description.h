#pragma once

#include <QMargins>
#include <QRect>

#include <optional>
#include <string>
#include <string_view>

// "file='Images/Blue.png' source='0,0,720,66' dest='0,0,32,32' corner='4,4,4,4' fade='180'", or a bare
// name. source picks a part of the picture, dest places it inside the control (default: the whole
// control), corner keeps the edges of a stretched picture unscaled, fade is its opacity (0 to 255).
struct ImageDescription {
    std::string file;
    std::optional<QRect> source;
    std::optional<QRect> dest;
    QMargins corner;
    int fade = 255;
};

// Nothing for an empty text or one without a file.
std::optional<ImageDescription> ParseImageDescription(std::string_view text);

// An http or https address rather than a name in the skin.
bool IsRemoteImage(std::string_view file);
