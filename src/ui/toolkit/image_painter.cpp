/*
 * Paints a described picture into a control's rectangle. The description is parsed, its picture is
 * found, and the source and target areas are clipped before the painter is touched, so every early
 * return leaves the painter as it was. Sizes are kept in device-independent units until the draw
 * call, where the source alone is converted to the picture's own pixels.
 */
#include "ui/toolkit/image_painter.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/image_description.h"
#include "ui/toolkit/image_store.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <string>

namespace {

// QPainter takes the source rectangle in image pixels: at ratio 2, the units 10,0,20,20 become the
// pixels 20,0,40,40.
QRectF inPixels(const QRect& units, qreal ratio) {
    return QRectF(units.x() * ratio, units.y() * ratio, units.width() * ratio, units.height() * ratio);
}

// Nine-patch drawing: the corners keep their size, the edges stretch along one axis, the middle both.
// `source` and `corner` are in the picture's units, `dest` in the painter's.
void drawCornered(QPainter& painter, const QImage& image, const QRect& source, const QRect& dest,
                  const QMargins& corner) {
    const qreal ratio = image.devicePixelRatio();
    // The left and top margins are served first and the opposite ones get what remains, so bands
    // never overlap: margins of 8 and 8 on a width of 10 become 8 and 2. The target margins are
    // limited again in the same way.
    const int sl = std::min(corner.left(), source.width());
    const int sr = std::min(corner.right(), source.width() - sl);
    const int st = std::min(corner.top(), source.height());
    const int sb = std::min(corner.bottom(), source.height() - st);
    const int dl = std::min(sl, dest.width());
    const int dr = std::min(sr, dest.width() - dl);
    const int dt = std::min(st, dest.height());
    const int db = std::min(sb, dest.height() - dt);

    // Each axis has four cut positions bounding three bands. The far one is computed from the
    // width because QRect::right() is one less than left plus width.
    const int sxs[4] = {source.left(), source.left() + sl, source.left() + source.width() - sr,
                        source.left() + source.width()};
    const int sys[4] = {source.top(), source.top() + st, source.top() + source.height() - sb,
                        source.top() + source.height()};
    const int dxs[4] = {dest.left(), dest.left() + dl, dest.left() + dest.width() - dr,
                        dest.left() + dest.width()};
    const int dys[4] = {dest.top(), dest.top() + dt, dest.top() + dest.height() - db,
                        dest.top() + dest.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // QRect includes its second corner, hence the -1; a band without extent then has width
            // or height 0 and is passed over below.
            const QRect from(QPoint(sxs[column], sys[row]), QPoint(sxs[column + 1] - 1, sys[row + 1] - 1));
            const QRect to(QPoint(dxs[column], dys[row]), QPoint(dxs[column + 1] - 1, dys[row + 1] - 1));
            if (from.width() > 0 && from.height() > 0 && to.width() > 0 && to.height() > 0) {
                painter.drawImage(to, image, inPixels(from, ratio));
            }
        }
    }
}

}  // namespace

// A picture named in the manager takes precedence over an address or skin file of the same name.
const QImage* ResolveImage(std::string_view file, CPaintManagerUI* manager, qreal devicePixelRatio) {
    if (manager != nullptr) {
        if (const QImage* named = manager->GetImage(file)) {
            return named;
        }
    }
    if (IsRemoteImage(file)) {
        return ImageStore::Instance().Remote(std::string(file));
    }
    return ImageStore::Instance().Skin(file, devicePixelRatio);
}

bool DrawImageDescription(QPainter& painter, const QRect& controlRect, std::string_view description,
                          CPaintManagerUI* manager) {
    const auto parsed = ParseImageDescription(description);
    if (!parsed || controlRect.isEmpty()) {
        return false;
    }
    const qreal deviceRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage* image = ResolveImage(parsed->file, manager, deviceRatio);
    if (image == nullptr || image->isNull()) {
        return false;
    }
    const qreal imageRatio = image->devicePixelRatio();
    const QRect units(QPoint(0, 0), image->deviceIndependentSize().toSize());
    // A source reaching beyond the picture is cut to it: '16,0,64,32' on a picture of 32 by 32
    // leaves 16 by 32.
    QRect source = parsed->source.value_or(units).intersected(units);
    if (source.isEmpty()) {
        return false;
    }
    QRect dest = controlRect;
    if (parsed->dest) {
        // The description's target is relative to the control, so it is moved to the control's
        // corner and kept within its bounds.
        dest = parsed->dest->translated(controlRect.topLeft()).intersected(controlRect);
    }
    if (dest.isEmpty()) {
        return false;
    }
    painter.save();
    // The fade multiplies the opacity already set on the painter: a fade of 51 under an opacity of
    // 0.5 draws at 0.1.
    painter.setOpacity(painter.opacity() * parsed->fade / 255.0);
    // Compared in device pixels: a plain picture on a screen of two pixels per unit is scaled too.
    const bool exact = qFuzzyCompare(deviceRatio, imageRatio) && source.size() == dest.size();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    if (parsed->corner.isNull()) {
        painter.drawImage(dest, *image, inPixels(source, imageRatio));
    } else {
        drawCornered(painter, *image, source, dest, parsed->corner);
    }
    painter.restore();
    return true;
}
