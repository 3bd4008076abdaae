#pragma once

#include "base/context/contextmember.h"
#include "gui/widgets/rvanimatedwidget.h"

class QPainter;

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class MainScreen;

// Base of the main screen's views. A view belongs to the main screen's
// context even when it lives inside another widget.
class AbstractView : public RVAnimatedWidget, public base::ContextMember {
    Q_OBJECT

public:
    explicit AbstractView(MainScreen* mainScreen);
    AbstractView(QWidget* parent, MainScreen* mainScreen);
    ~AbstractView() override;

    virtual int viewId() = 0;
    virtual void activate();
    virtual void deactivate();
    virtual void reset();
    virtual void setPeer(base::RVPeerData* peer);
    // The conversation view's jumps; other views ignore them.
    virtual void showLastMessage();
    virtual void showMessage(qint32 id);
    // The conversation view's join-call button and draft; others ignore them.
    virtual void updateJoinCallButton();
    virtual void saveDraft();
    virtual void setLayoutMode(bool compact);
    virtual bool isInHistory();
    virtual bool isDisposable();

    // The parent as a main screen; null when the view lives elsewhere.
    MainScreen* parentMainScreen() const;
    MainScreen* mainScreen() const { return mainScreen_; }
    bool isCurrentView();

protected:
    // The running fade or slide, else the chat background pattern over the
    // whole view; false while an animation was painted.
    bool paintBackground(QPainter& painter);

private:
    MainScreen* const mainScreen_;
};

// View 1: the empty placeholder with the tiled background pattern.
class DummyView : public AbstractView {
    Q_OBJECT

public:
    explicit DummyView(MainScreen* mainScreen);
    ~DummyView() override;

    int viewId() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace crv::gui
