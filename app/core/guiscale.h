#pragma once

#include <QtGlobal>

namespace crv {

// The user's GUI scale choices.
enum GuiScaleChoice : quint8 {
    GuiScaleAuto = 0,
    GuiScale100 = 1,
    GuiScale125 = 2,
    GuiScale150 = 3,
    GuiScale200 = 4,
};

// The effective scale index 1 to 4 for a choice. "Auto" takes 1 on a
// high-density display, else follows the screen's logical dots per inch.
quint8 guiScaleIndexFor(quint8 choice, qreal devicePixelRatio, float logicalDpi);

// The theme's scale factor for an index 1 to 4 (1.0 for anything else).
double guiScaleFactor(quint8 index);

}  // namespace crv
