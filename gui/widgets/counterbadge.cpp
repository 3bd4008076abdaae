#include "gui/widgets/counterbadge.h"

#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {

void paintCounterBadge(QPainter& painter, const QPoint& point, int radius, int height, int minWidth,
                       const Font& font, const QString& text, int anchor, const Color& background,
                       const Color& textColor, const Color& border)
{
    if (text.isEmpty())
        return;
    const int width = int(float(text.size() - 1) * 6.0f * style.scale) + minWidth;
    QRect r(0, 0, width, height);
    switch (anchor) {
        case AnchorBottomRight:
            r.moveBottomRight(point);
            break;
        case AnchorBottomLeft:
            r.moveBottomLeft(point);
            break;
        case AnchorTopRight:
            r.moveTopRight(point);
            break;
        case AnchorRightCenter:
            r.moveTopRight(QPoint(point.x(), point.y() - height / 2));
            break;
        case AnchorLeftCenter:
            r.moveTopLeft(QPoint(point.x(), point.y() - height / 2));
            break;
        default:
            r.moveCenter(point);
            break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (border.isNull()) {
        painter.setPen(Qt::NoPen);
    } else {
        painter.setPen(QPen(static_cast<const QBrush&>(border), 2.0 * style.scale, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
    }
    painter.setBrush(static_cast<const QBrush&>(background));
    painter.drawRoundedRect(r, radius, radius);
    painter.setPen(static_cast<const QPen&>(textColor));
    if (!font.isNull())
        painter.setFont(font->font);
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace crv::gui
