#pragma once

#include <QRect>

#include <string_view>

class CPaintManagerUI;
class QImage;
class QPainter;

// Draws an image description into a control's rectangle. The picture is looked up among the paint
// manager's named images first, then at its address or in the skin. Returns false, having drawn
// nothing, when the description or its picture is not (yet) usable.
bool DrawImageDescription(QPainter& painter, const QRect& controlRect, std::string_view description,
                          CPaintManagerUI* manager);

// The picture a description names, if it is available now.
const QImage* ResolveImage(std::string_view file, CPaintManagerUI* manager);
