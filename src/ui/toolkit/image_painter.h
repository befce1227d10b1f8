#pragma once

#include <QRect>
#include <QtGlobal>

#include <string_view>

class CPaintManagerUI;
class QImage;
class QPainter;

// Draws an image description into a control's rectangle. The picture is looked up among the paint
// manager's named images first, then at its address or in the skin. Returns false, having drawn
// nothing, when the description or its picture is not (yet) usable. A description's source and corner
// are in the units of the plain picture; a picture of several pixels per unit is drawn from all of
// its pixels, so that it stays sharp on a device that has them.
bool DrawImageDescription(QPainter& painter, const QRect& controlRect, std::string_view description,
                          CPaintManagerUI* manager);

// The picture a description names, if it is available now; for a device of more than one pixel per
// unit, the skin's version at twice the pixels where there is one.
const QImage* ResolveImage(std::string_view file, CPaintManagerUI* manager, qreal devicePixelRatio = 1.0);
