#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace crv::gui {

class Color;

// A pixmap that knows whether it was made for a high-density display: then
// it holds `ratio` device pixels per logical pixel, and the QPixmap's own
// device pixel ratio is `ratio` (1.0 otherwise).
class RVPixmap {
public:
    RVPixmap() = default;
    // Loads a file or resource; a file that cannot be read gives a null pixmap.
    RVPixmap(const QString& path, bool hiDpi, float ratio);
    RVPixmap(const QPixmap& pixmap, bool hiDpi, float ratio);

    bool isNull() const { return pixmap_.isNull(); }
    // Logical size.
    int width() const;
    int height() const;
    QRect rect() const { return QRect(0, 0, width(), height()); }
    // Size in device pixels.
    QSize pixelSize() const { return pixmap_.size(); }

    // A part given in device pixels, with the same density.
    RVPixmap copy(int x, int y, int w, int h) const;
    const QPixmap& pixmap() const { return pixmap_; }
    void scaleToWidth(int w);

    bool isHiDpi() const { return hiDpi_; }
    float ratio() const { return ratio_; }

    // Every pixel with alpha above 0 takes the colour's red, green and blue
    // and keeps its alpha. The colour must not be null.
    RVPixmap colorized(const Color& color) const;

private:
    void applyRatio();

    QPixmap pixmap_;
    bool hiDpi_ = false;
    float ratio_ = 1.0f;
};

}  // namespace crv::gui
