#include "gui/widgets/buttontooltip.h"

#include "gui/theme/style.h"

#include <QPainter>
#include <QPainterPath>

namespace crv::gui {

ButtonTooltip::ButtonTooltip(QWidget* parent, const QString& text, const Font& font,
                             const Color& textColor, const Color& background)
    : RVAnimatedWidget(parent),
      RVWidgetShadowImpl(1),
      font_(font),
      textColor_(textColor),
      background_(background),
      padding_(gui::style.px10),
      arrowSize_(gui::style.px8),
      text_(text)
{
    setBackgroundColor(background);
    adjustSize();
}

ButtonTooltip::~ButtonTooltip() = default;

void ButtonTooltip::setText(const QString& text)
{
    text_ = text;
    adjustSize();
    update();
}

void ButtonTooltip::setArrowSide(int side)
{
    arrowSide_ = side;
    update();
}

QSize ButtonTooltip::sizeHint() const
{
    const int a = shadowMargin();
    const int p = padding_;
    const int advance = font_.isNull() ? 0 : font_->metrics.horizontalAdvance(text_);
    const int fontHeight = font_.isNull() ? 0 : font_->height;
    return QSize(advance + 2 * (a + p), arrowSize_ + fontHeight + (3 * p) / 2 + 2 * a);
}

QRect ButtonTooltip::shadowRect() const
{
    const int w = width();
    const int h = height();
    const int u = arrowSize_;
    switch (arrowSide_) {
        case 0:
            return QRect(QPoint(u, 0), QPoint(w - 1, h - 1));
        case 1:
            return QRect(QPoint(0, 0), QPoint(w - 1 - u, h - 1));
        case 2:
            return QRect(QPoint(0, u), QPoint(w - 1, h - 1));
        case 3:
            return QRect(QPoint(0, 0), QPoint(w - 1, h - 1 - u));
        default:
            return QRect();
    }
}

QRect ButtonTooltip::bodyRect() const
{
    const QRect shadow = shadowRect();
    if (shadow.isEmpty())
        return QRect();
    const int a = shadowMargin();
    return shadow.adjusted(a, a, -a, -a);
}

void ButtonTooltip::resizeEvent(QResizeEvent* event)
{
    RVAnimatedWidget::resizeEvent(event);
    builtShadowRect_ = shadowRect();
    updateShadow(builtShadowRect_, gui::style.common.radius);
}

void ButtonTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    const QRect body = bodyRect();
    if (body.isEmpty())
        return;
    drawShadow(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_->brush);

    const int w = width();
    const int h = height();
    const int a = shadowMargin();
    const int u = arrowSize_;
    const int q = (3 * u) / 4;
    const int cx = a + body.width() / 2;
    const int cy = a + body.height() / 2;
    QPoint base1;
    QPoint base2;
    QPoint tip;
    QPoint outward;
    switch (arrowSide_) {
        case 0:
            base1 = QPoint(a + u, cy - q);
            base2 = QPoint(a + u, cy + q);
            tip = QPoint(a, cy);
            outward = QPoint(-1, 0);
            break;
        case 1:
            base1 = QPoint(w - 2 * u, cy - q);
            base2 = QPoint(w - 2 * u, cy + q);
            tip = QPoint(w - u, cy);
            outward = QPoint(1, 0);
            break;
        case 2:
            base1 = QPoint(cx - q, a + u);
            base2 = QPoint(cx + q, a + u);
            tip = QPoint(cx, a);
            outward = QPoint(0, -1);
            break;
        default:
            base1 = QPoint(cx - q, h - 2 * u);
            base2 = QPoint(cx + q, h - 2 * u);
            tip = QPoint(cx, h - 1 - u);
            outward = QPoint(0, 1);
            break;
    }
    QPainterPath arrow;
    arrow.setFillRule(Qt::OddEvenFill);
    arrow.moveTo(base1);
    arrow.lineTo(base2);
    arrow.lineTo(tip);
    arrow.closeSubpath();
    painter.drawPath(arrow);

    painter.setPen(QColor(0, 0, 0, 48));
    painter.drawLine(tip + outward, base1 + outward);
    painter.drawLine(tip + outward, base2 + outward);

    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(body, 4, 4);

    painter.setPen(textColor_->color);
    if (!font_.isNull())
        painter.setFont(font_->font);
    painter.drawText(body, Qt::AlignCenter, text_);
}

}  // namespace crv::gui
