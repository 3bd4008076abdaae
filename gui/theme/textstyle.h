#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"

namespace crv::gui {

// The fonts and colours the rich-text engine draws with.
struct TextStyle {
    Font font;
    Font linkFont;  // the same font, underlined
    Color linkColor;
    Color linkPressedColor;
    Color monoColor;
    Color selectionColor;  // fills the rectangles behind selected text
    Color extraColor;
    // The line height is the larger of this and the font's height.
    float lineHeight = 0.0f;
};

}  // namespace crv::gui
