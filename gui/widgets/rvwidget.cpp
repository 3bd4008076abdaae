/*
 * Gives the widget a palette of its own whose window brush is transparent everywhere.
 */
#include "gui/widgets/rvwidget.h"

#include <QPalette>

namespace crv::gui {

RVWidget::RVWidget(QWidget* parent) : QWidget(parent)
{
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::transparent));
    setPalette(p);
}

RVWidget::~RVWidget() = default;

}  // namespace crv::gui
