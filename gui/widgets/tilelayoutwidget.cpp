/*
 * Binds a tile layout to a widget. Paint, pointer and leave events go in to the layout, while its
 * requests to repaint or to take a computed size come back through repaintArea() and setSize().
 * Every move or resize resets the layout to the widget's own rectangle at the origin.
 */
#include "gui/widgets/tilelayoutwidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace crv::gui {

TileLayoutWidget::TileLayoutWidget(QWidget* parent, int minRowHeight)
    : RVWidget(parent), TileLayout(minRowHeight)
{
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
}

TileLayoutWidget::~TileLayoutWidget() = default;

void TileLayoutWidget::repaintArea(const QRect& rect)
{
    // A null rectangle, zero in width and height, asks for the whole widget.
    if (rect.isNull())
        update();
    else
        update(rect);
}

void TileLayoutWidget::setSize(const QSize& size)
{
    resize(size);
    // A hidden widget gets its resize event only when shown; the layout's
    // geometry follows at once.
    TileLayout::setGeometry(QRect(0, 0, width(), height()));
}

void TileLayoutWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
}

void TileLayoutWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // Rounds to whole pixels before the layout sees the position: 10.6 becomes 11.
    mouseMove(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))));
    if (hoveredItem())
        setCursor(Qt::PointingHandCursor);
}

void TileLayoutWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseRelease();
}

void TileLayoutWidget::moveEvent(QMoveEvent*)
{
    TileLayout::setGeometry(QRect(0, 0, width(), height()));
}

void TileLayoutWidget::resizeEvent(QResizeEvent*)
{
    TileLayout::setGeometry(QRect(0, 0, width(), height()));
}

void TileLayoutWidget::leaveEvent(QEvent*)
{
    leave();
}

}  // namespace crv::gui
