#include "gui/chatview/whiteboardwindow.h"

#include "calls/callsmanager.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QShowEvent>
#include <QTimer>

namespace crv::gui {

namespace {

constexpr int kWindowFlags = 8;

}  // namespace

WhiteboardWindow::WhiteboardWindow()
    : RVFloatingWindow(kWindowFlags, Qt::Window, nullptr),
      surface_(new PainterWidget(this, nullptr, true))
{
    setWindowTitle(
        tr("%0 - whiteboard").replace(QStringLiteral("%0"), QGuiApplication::applicationName()));
}

WhiteboardWindow::~WhiteboardWindow() = default;

void WhiteboardWindow::layoutContent(const QRect& rect)
{
    surface_->setGeometry(rect);
}

void WhiteboardWindow::paintContent(QPainter&, const QRect&) {}

void WhiteboardWindow::showEvent(QShowEvent* event)
{
    RVFloatingWindow::showEvent(event);
    QTimer::singleShot(kPageDelayMs, this, &WhiteboardWindow::startPage);
}

void WhiteboardWindow::startPage()
{
    if (!isVisible())
        return;
    surface_->setBackground(QPixmap());
    if (PainterToolsPopup* popup = surface_->toolsPopup()) {
        popup->show();
        popup->move(surface_->mapToGlobal(QPoint(0, 0)));
        popup->raise();
    }
}

void WhiteboardWindow::closeEvent(QCloseEvent* event)
{
    RVFloatingWindow::closeEvent(event);
    if (calls::CallsManager::exists())
        calls::CallsManager::instance()->disableDesktopSharing();
}

}  // namespace crv::gui
