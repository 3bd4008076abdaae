/*
 * Turns a stored choice into a scale index, then an index into a factor.
 */
#include "app/core/guiscale.h"

namespace crv {

quint8 guiScaleIndexFor(quint8 choice, qreal devicePixelRatio, float logicalDpi)
{
    // Auto and out-of-range values, such as 9, fall through to detection.
    if (choice >= GuiScale100 && choice <= GuiScale200)
        return choice;
    if (devicePixelRatio > 1.0)
        return GuiScale100;
    if (logicalDpi <= 108.0f)
        return GuiScale100;
    // Upper bounds are inclusive: 120 dpi passes 108 and stops here; 132.5 goes on to 150%.
    if (logicalDpi <= 132.0f)
        return GuiScale125;
    if (logicalDpi <= 168.0f)
        return GuiScale150;
    return GuiScale200;
}

double guiScaleFactor(quint8 index)
{
    switch (index) {
        case GuiScale125:
            return 1.25;
        case GuiScale150:
            return 1.5;
        case GuiScale200:
            return 2.0;
        default:
            return 1.0;
    }
}

}  // namespace crv
