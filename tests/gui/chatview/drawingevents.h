#pragma once

// Pointer events sent straight to a drawing surface or a tool grid, so that
// a test controls every press, move and release.

#include "gui/chatview/buttongrids.h"

#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

namespace drawingtest {

// A move carries `buttons` as held; a press or release is of `button`.
inline void send(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButton button,
                 Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons,
                      {});
    QCoreApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    send(widget, QEvent::MouseButtonPress, point, button, button);
}

inline void move(QWidget* widget, const QPoint& point, Qt::MouseButtons held = Qt::LeftButton)
{
    send(widget, QEvent::MouseMove, point, Qt::NoButton, held);
}

inline void release(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    send(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

// A left drag through the points, released at the last one.
inline void drag(QWidget* widget, const QList<QPoint>& points)
{
    press(widget, points.first());
    for (int i = 1; i < points.size(); ++i)
        move(widget, points[i]);
    release(widget, points.last());
}

// A click on one cell of a grid.
inline void clickCell(crv::gui::ButtonGrid* grid, int index)
{
    press(grid, grid->cellRect(index).center());
    release(grid, grid->cellRect(index).center());
}

}  // namespace drawingtest
