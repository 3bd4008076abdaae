#pragma once

#include <QPixmap>
#include <QString>

namespace crv::gui {

// A QR code of the text (UTF-8, error correction MEDIUM) with a quiet zone
// of the style's two-pixel value, drawn black on white over a square of
// `size` pixels. A text the code cannot hold gives a plain white square.
// With a ratio above 1 the code is drawn with that many device pixels per
// pixel, for a display of that density.
QPixmap qrCodePixmap(const QString& text, int size, qreal ratio = 1.0);

}  // namespace crv::gui
