#include "gui/chatview/whiteboardwindow.h"

#include "calls/callsmanager.h"
#include "gui/chatview/drawtoolswidget.h"
#include "gui/chatview/painterwidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QShowEvent>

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
    pageTimer_.setSingleShot(true);
    pageTimer_.setInterval(kPageDelayMs);
    connect(&pageTimer_, &QTimer::timeout, this, &WhiteboardWindow::startPage);
}

WhiteboardWindow::~WhiteboardWindow() = default;

void WhiteboardWindow::setVisible(bool visible)
{
    if (visible && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    RVFloatingWindow::setVisible(visible);
}

void WhiteboardWindow::layoutContent(const QRect& rect)
{
    surface_->setGeometry(rect);
}

void WhiteboardWindow::paintContent(QPainter&, const QRect&) {}

void WhiteboardWindow::showEvent(QShowEvent* event)
{
    RVFloatingWindow::showEvent(event);
    // Restored from minimised: the same page goes on.
    if (!event->spontaneous())
        pageTimer_.start();
}

// The tools popup is a window of its own: it goes along when the page is
// moved, so that it stays where the user put it on the page.
void WhiteboardWindow::moveEvent(QMoveEvent* event)
{
    RVFloatingWindow::moveEvent(event);
    QWidget* popup = surface_->toolsPopup();
    if (popup && popup->isVisible())
        popup->move(popup->pos() + event->pos() - event->oldPos());
}

void WhiteboardWindow::startPage()
{
    if (!isVisible())
        return;
    surface_->setBackground(QPixmap());
    // A page already in Draw mode does not bring its popup back itself.
    surface_->showToolsPopup();
}

void WhiteboardWindow::closeEvent(QCloseEvent* event)
{
    RVFloatingWindow::closeEvent(event);
    if (calls::CallsManager::exists())
        calls::CallsManager::instance()->disableDesktopSharing();
}

}  // namespace crv::gui
