/*
 * Gives the optional screen hooks empty or zero defaults, so a subclass overrides only those it
 * needs.
 */
#include "gui/windows/abstractscreen.h"

#include "gui/windows/mainwindow.h"

namespace crv::gui {

AbstractScreen::AbstractScreen(QWidget* mainWindow) : RVAnimatedWidget(mainWindow) {}

AbstractScreen::~AbstractScreen() = default;

void AbstractScreen::afterActivate() {}

void AbstractScreen::aboutToHide() {}

int AbstractScreen::currentView()
{
    return 0;
}

void AbstractScreen::setLayoutMode(int) {}

void AbstractScreen::setCounters(int, int, int, int) {}

void AbstractScreen::keepDrafts() {}

int AbstractScreen::layoutMode() const
{
    const auto* window = qobject_cast<const MainWindow*>(parentWidget());
    // Falls back to 0, the normal mode, when the parent is no MainWindow.
    return window ? window->layoutMode() : 0;
}

}  // namespace crv::gui
