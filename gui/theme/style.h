#pragma once

#include <QColor>

#include "gui/theme/cornerimages.h"

namespace crv::gui {

// The theme record that every widget reads through the global `style`.
class Style {
public:
    explicit Style(float scale = 1.0f);

    // Makes the corner image sets for this style's scale.
    void load();

    // Draws a rounded rectangle of the radius in `fill`, with a band of the
    // edge thickness in `edge` under its bottom when `edge` is valid, and cuts
    // it into the four corners of `corners`.
    void makeCorners(int radius, const QColor& fill, const QColor& edge,
                     CornerImages& corners) const;

    float scale;

    CornerImages whiteCorners;       // radius 9, white
    CornerImages smallWhiteCorners;  // radius 4, white
};

extern Style style;

}  // namespace crv::gui
