/*
 * Paints a centred logo with one line of text below it, directly in paintEvent and without child
 * widgets. Both rectangles are worked out from the current size on each call, so no geometry is
 * stored and resizing has nothing to update.
 */
#include "gui/windows/dummyscreen.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace crv::gui {
namespace {

QString connectingText()
{
    return DummyScreen::tr("Connecting...");
}

}  // namespace

DummyScreen::DummyScreen(QWidget* mainWindow) : AbstractScreen(mainWindow) {}

DummyScreen::~DummyScreen() = default;

void DummyScreen::activate() {}

void DummyScreen::cleanup() {}

bool DummyScreen::isExclusive()
{
    return true;
}

QRect DummyScreen::logoRect() const
{
    const RVPixmap* logo = gui::style.pixmap(icons::kLogoMain);
    const QSize size = logo && !logo->isNull() ? QSize(logo->width(), logo->height()) : QSize();
    QRect rect(QPoint(), size);
    rect.moveCenter(this->rect().center());
    return rect;
}

// QRect::bottom() is top + height - 1, so the added 1 gives the first row below the logo. With no
// logo the invalid rectangle's bottom lands one above the centre, and the text starts px16 below
// mid-height.
QRect DummyScreen::textRect() const
{
    const QFontMetrics& metrics = gui::style.fontRegular14->metrics;
    const QRect bounds = metrics.boundingRect(connectingText());
    const QRect logo = logoRect();
    return QRect((width() - bounds.width()) / 2, logo.bottom() + 1 + gui::style.px16,
                 bounds.width(), bounds.height());
}

void DummyScreen::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A true result ends the paint here, so the normal content is not drawn over the animation.
    if (paintAnimation(painter))
        return;
    painter.fillRect(event->rect(), gui::style.white->color);
    if (const RVPixmap* logo = gui::style.pixmap(icons::kLogoMain); logo && !logo->isNull())
        painter.drawPixmap(logoRect().topLeft(), logo->pixmap());
    painter.setFont(gui::style.fontRegular14->font);
    painter.setPen(gui::style.secondaryText->color);
    painter.drawText(textRect(), Qt::AlignCenter, connectingText());
}

void DummyScreen::resizeEvent(QResizeEvent*) {}

}  // namespace crv::gui
