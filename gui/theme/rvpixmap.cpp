#include "gui/theme/rvpixmap.h"

#include <QImage>

#include "gui/theme/color.h"

namespace crv::gui {

RVPixmap::RVPixmap(const QString& path, bool hiDpi, float ratio)
    : pixmap_(path), hiDpi_(hiDpi), ratio_(ratio)
{
    applyRatio();
}

RVPixmap::RVPixmap(const QPixmap& pixmap, bool hiDpi, float ratio)
    : pixmap_(pixmap), hiDpi_(hiDpi), ratio_(ratio)
{
    applyRatio();
}

void RVPixmap::applyRatio()
{
    if (!pixmap_.isNull())
        pixmap_.setDevicePixelRatio(hiDpi_ ? ratio_ : 1.0);
}

int RVPixmap::width() const
{
    return hiDpi_ ? int(float(pixmap_.width()) / ratio_) : pixmap_.width();
}

int RVPixmap::height() const
{
    return hiDpi_ ? int(float(pixmap_.height()) / ratio_) : pixmap_.height();
}

RVPixmap RVPixmap::copy(int x, int y, int w, int h) const
{
    return RVPixmap(pixmap_.copy(x, y, w, h), hiDpi_, ratio_);
}

void RVPixmap::scaleToWidth(int w)
{
    pixmap_ = pixmap_.scaledToWidth(w, Qt::SmoothTransformation);
    applyRatio();
}

RVPixmap RVPixmap::colorized(const Color& color) const
{
    QImage image = pixmap_.toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor& c = color->color;
    const QRgb rgb = qRgb(c.red(), c.green(), c.blue()) & 0x00ffffffu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                line[x] = (line[x] & 0xff000000u) | rgb;
        }
    }
    return RVPixmap(QPixmap::fromImage(image), hiDpi_, ratio_);
}

}  // namespace crv::gui
