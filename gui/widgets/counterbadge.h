#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"

#include <QPoint>
#include <QString>

class QPainter;

namespace crv::gui {

// Where a counter badge sits relative to its point.
enum CounterAnchor {
    AnchorBottomRight = 0,  // right edge at x, bottom at y
    AnchorBottomLeft = 1,   // left edge at x, bottom at y
    AnchorTopRight = 2,     // right edge at x, top at y
    AnchorRightCenter = 4,  // right edge at x, centred on y
    AnchorLeftCenter = 5,   // left edge at x, centred on y
    // Any other value: centred on the point.
};

// A rounded badge with a centred text; nothing for an empty text. The width
// grows by 6 px (scaled) per character after the first.
void paintCounterBadge(QPainter& painter, const QPoint& point, int radius, int height, int minWidth,
                       const Font& font, const QString& text, int anchor, const Color& background,
                       const Color& textColor, const Color& border);

}  // namespace crv::gui
