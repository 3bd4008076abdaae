/*
 * Outlines the shared screen by leading call state changes, desktop mute changes and direct
 * requests into decide(), which places the window before showing it. A change of screen geometry
 * only moves a frame that is already meant to be shown. Each resize rebuilds the window mask with
 * the routine that also paints, so shape and drawing agree.
 */
#include "gui/widgets/screensharinghighlightwindow.h"

#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/theme/style.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace crv::gui {

ScreensharingHighlightWindow::ScreensharingHighlightWindow(QWidget* parent)
    : QWidget(parent), borderWidth_(gui::style.px3)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(calls::CallsManager::instance(), &calls::CallsManager::videoMuteChanged, this,
            &ScreensharingHighlightWindow::onVideoMuteChanged);
    // Covers the screens present now; onScreenAdded() connects those that come later.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this,
                &ScreensharingHighlightWindow::onScreenGeometryChanged);
    connect(qApp, &QGuiApplication::screenAdded, this,
            &ScreensharingHighlightWindow::onScreenAdded);
    connect(qApp, &QGuiApplication::screenRemoved, this,
            &ScreensharingHighlightWindow::onScreenRemoved);
}

ScreensharingHighlightWindow::~ScreensharingHighlightWindow() = default;

void ScreensharingHighlightWindow::setHighlightVisible(bool visible)
{
    decide(visible);
}

void ScreensharingHighlightWindow::callStateChanged(CallStates)
{
    // No call, an inactive call or a muted desktop hides the frame.
    const CallEntity* call = callEntity();
    decide(call && call->isActive() && !call->testFlags(DesktopMuted));
}

void ScreensharingHighlightWindow::onVideoMuteChanged(voxalin::VideoRendererType type, bool isMuted)
{
    // Other video types must not reach decide(), or muting one of them would hide the frame while
    // the screen is still shared.
    if (type != voxalin::LocalDesktopVideo)
        return;
    decide(!isMuted);
}

void ScreensharingHighlightWindow::onScreenAdded(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this,
            &ScreensharingHighlightWindow::onScreenGeometryChanged);
}

void ScreensharingHighlightWindow::onScreenRemoved(QScreen*) {}

void ScreensharingHighlightWindow::onScreenGeometryChanged(const QRect&)
{
    if (highlightShown_)
        placeOnSharedScreen();
}

bool ScreensharingHighlightWindow::placeOnSharedScreen()
{
    const CallEntity* call = callEntity();
    if (!call)
        return false;
    // Type 0 counts as a screen, and its index is a position in Qt's current screen list. With two
    // screens, 0 and 1 are valid while -1 and 2 are refused.
    const voxalin::DesktopCaptureSourceId& source = call->desktopCaptureSourceId();
    if (source.type != 0)
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (source.index < 0 || source.index >= screens.size())
        return false;
    QScreen* screen = screens.at(source.index);
    // Separate X screens all start at (0, 0): the geometry alone does not
    // say which one is meant.
    setScreen(screen);
    setGeometry(screen->geometry());
    return true;
}

void ScreensharingHighlightWindow::decide(bool condition)
{
    // A false condition skips the placement, and a failed placement hides the frame just as a
    // false condition does.
    if (condition && placeOnSharedScreen()) {
        highlightShown_ = true;
        show();
    } else {
        highlightShown_ = false;
        hide();
    }
}

void ScreensharingHighlightWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter, Qt::red);
}

void ScreensharingHighlightWindow::resizeEvent(QResizeEvent*)
{
    // The mask has the window's size in pixels, so an old one would cut the frame wrongly after a
    // resize.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    paintFrame(painter, Qt::color1);
    painter.end();
    setMask(shape);
}

void ScreensharingHighlightWindow::paintFrame(QPainter& painter, const QColor& colour) const
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, borderWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The outline runs from (b / 2, b / 2) to the right and bottom edges.
    const int b = borderWidth_;
    // The pen straddles its line, so the outline is set in by about half its width. With b = 3 and
    // a width of 100 it runs from x = 1 to 100 - 1 - 2 = 97, which drawRect() gets as a width of
    // 96.
    const int right = width() - 1 - (b + 1) / 2;
    const int bottom = height() - 1 - (b + 1) / 2;
    painter.drawRect(b / 2, b / 2, right - b / 2, bottom - b / 2);
}

}  // namespace crv::gui
