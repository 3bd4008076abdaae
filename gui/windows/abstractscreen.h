#pragma once

#include "gui/widgets/rvanimatedwidget.h"

namespace crv::gui {

// Base of the main window's full-window screens. The main window is always
// the parent; on a switch the old screen gets aboutToHide(), the new one
// activate(), then the animation, afterActivate() and setLayoutMode();
// cleanup() comes right before a screen is deleted.
class AbstractScreen : public RVAnimatedWidget {
    Q_OBJECT

public:
    explicit AbstractScreen(QWidget* mainWindow);
    ~AbstractScreen() override;

    // Prepares the screen each time it becomes current.
    virtual void activate() = 0;
    virtual void cleanup() = 0;
    // Showing an exclusive screen deletes every other one.
    virtual bool isExclusive() = 0;
    virtual void afterActivate();
    virtual void aboutToHide();
    // The id of the view the screen shows; 0 when it has none.
    virtual int currentView();
    virtual void setLayoutMode(int mode);
    // Unread counts of the current context's chats, visits and channels,
    // and of every other context together.
    virtual void setCounters(int chats, int visits, int channels, int otherOrganizations);
    // The text typed in the screen's open chat becomes its draft and is
    // saved; the default has no chat.
    virtual void keepDrafts();

    // The main window's layout mode: 0 normal, 1 compact.
    int layoutMode() const;
};

}  // namespace crv::gui
