#include "gui/theme/style.h"

#include <QPainter>

#include "gui/theme/scaling.h"

namespace crv::gui {

Style style(1.0f);

Style::Style(float scale) : scale(scale) {}

void Style::load()
{
    makeCorners(scaled(9, scale), QColor(Qt::white), QColor(), whiteCorners);
    makeCorners(scaled(4, scale), QColor(Qt::white), QColor(), smallWhiteCorners);
}

void Style::makeCorners(int radius, const QColor& fill, const QColor& edge,
                        CornerImages& corners) const
{
    if (radius <= 0) {
        for (int i = 0; i < 4; ++i)
            *corners.image(i) = QImage();
        return;
    }
    const int r = radius;
    const int e = edge.isValid() ? int(2.0f * scale) : 0;
    QImage image(3 * r, 3 * r + e, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(image.rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (edge.isValid()) {
            p.setBrush(edge);
            p.drawRoundedRect(QRectF(0, e, 3 * r, 3 * r), r, r, Qt::AbsoluteSize);
        }
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, 3 * r, 3 * r), r, r, Qt::AbsoluteSize);
    }
    *corners.image(0) = image.copy(0, 0, r, r);
    *corners.image(1) = image.copy(2 * r, 0, r, r);
    *corners.image(2) = image.copy(0, 2 * r, r, r + e);
    *corners.image(3) = image.copy(2 * r, 2 * r, r, r + e);
}

}  // namespace crv::gui
