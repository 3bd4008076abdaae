#include "gui/chatview/screenshoteditwindow.h"

#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"

#include <QCloseEvent>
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
    connect(surface_, &PainterWidget::accepted, this, [this] { answered_ = true; });
    connect(surface_, &PainterWidget::canceled, this, [this] { answered_ = true; });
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

void ScreenshotEditWindow::closeEvent(QCloseEvent* event)
{
    RVWidget::closeEvent(event);
    // A close from the window system (not from the capture) ends the
    // capture as Cancel does, so that the main window comes back.
    if (event->isAccepted() && event->spontaneous() && !answered_) {
        answered_ = true;
        emit canceled();
    }
}

}  // namespace crv::gui
