/*
 * Gives views empty defaults for the main screen's calls, so that each overrides only what
 * concerns it, and a shared way to paint the background. mainScreen_ and the Qt parent are kept
 * apart, since a view may sit in another widget. DummyView needs little more than an id and a
 * paint call.
 */
#include "gui/mainscreen/abstractview.h"

#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

#include <QPainter>

namespace crv::gui {

AbstractView::AbstractView(MainScreen* mainScreen) : AbstractView(mainScreen, mainScreen) {}

AbstractView::AbstractView(QWidget* parent, MainScreen* mainScreen)
    : RVAnimatedWidget(parent),
      base::ContextMember(mainScreen ? mainScreen->context() : nullptr),
      mainScreen_(mainScreen)
{
}

AbstractView::~AbstractView() = default;

void AbstractView::activate() {}

void AbstractView::deactivate() {}

void AbstractView::reset() {}

void AbstractView::setPeer(base::RVPeerData*) {}

void AbstractView::showLastMessage() {}

void AbstractView::showMessage(qint32) {}

void AbstractView::updateJoinCallButton() {}

void AbstractView::saveDraft() {}

void AbstractView::setLayoutMode(bool) {}

bool AbstractView::isInHistory()
{
    return true;
}

bool AbstractView::isDisposable()
{
    return false;
}

// Null for a view inside another widget, even where mainScreen() is not.
MainScreen* AbstractView::parentMainScreen() const
{
    return qobject_cast<MainScreen*>(parentWidget());
}

bool AbstractView::paintBackground(QPainter& painter)
{
    // On false the caller should draw nothing more, or it would cover the animation's frame.
    if (paintAnimation(painter))
        return false;
    const RVPixmap* pattern = gui::style.pixmap(icons::kDoodle);
    // A pattern that is not loaded leaves the background unpainted, and the result is still true.
    if (pattern && !pattern->isNull())
        painter.drawTiledPixmap(rect(), pattern->pixmap(), QPoint(0, 0));
    return true;
}

bool AbstractView::isCurrentView()
{
    return mainScreen_ && mainScreen_->currentView() == viewId();
}

DummyView::DummyView(MainScreen* mainScreen) : AbstractView(mainScreen) {}

DummyView::~DummyView() = default;

int DummyView::viewId()
{
    return 1;
}

void DummyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
}

}  // namespace crv::gui
