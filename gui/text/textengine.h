#pragma once

// The one place that reaches Qt's private text engine.

#include <QString>

class QFont;

namespace crv::gui {

class TextBlock;

// Fills the block's words, width and paddings from the shaped text of the
// block (`text`, which starts at `from` in the whole text). Words wider than
// `minResizeWidth` are cut at grapheme boundaries; in a link a break after
// "/" does not end a word.
void splitWords(TextBlock& block, const QFont& font, const QString& text, qint32 minResizeWidth,
                quint16 from, bool link);

}  // namespace crv::gui
