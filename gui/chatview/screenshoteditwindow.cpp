#include "gui/chatview/screenshoteditwindow.h"

#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"

#include <QResizeEvent>

namespace crv::gui {

ScreenshotEditWindow::ScreenshotEditWindow(QWidget* parent, DrawToolsWidget* tools)
    : RVWidget(parent), surface_(new PainterWidget(this, tools, tools != nullptr))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(surface_, &PainterWidget::selected, this, &ScreenshotEditWindow::selected);
    connect(surface_, &PainterWidget::accepted, this, &ScreenshotEditWindow::accepted);
    connect(surface_, &PainterWidget::canceled, this, &ScreenshotEditWindow::canceled);
}

ScreenshotEditWindow::~ScreenshotEditWindow() = default;

void ScreenshotEditWindow::setBackground(const QPixmap& background)
{
    surface_->setBackground(background);
}

QPixmap ScreenshotEditWindow::image() const
{
    return surface_->image();
}

void ScreenshotEditWindow::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    surface_->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
