#pragma once

#include "base/callwatcher.h"
#include "voxalin/voxalin.h"

#include <QRect>
#include <QWidget>

class QScreen;

class QPainter;

namespace crv::gui {

// A red frame around the whole screen shared in the current call: a
// frameless, click-through window that stays on top and covers exactly that
// screen. Hidden whenever no screen (as opposed to a window) is shared.
class ScreensharingHighlightWindow : public QWidget, public calls::CallWatcher {
    Q_OBJECT

public:
    explicit ScreensharingHighlightWindow(QWidget* parent = nullptr);
    ~ScreensharingHighlightWindow() override;

    int borderWidth() const { return borderWidth_; }
    // The last decision: the frame is meant to be shown.
    bool isHighlightShown() const { return highlightShown_; }
    // Shows the frame when `visible` and the shared screen is known, else
    // hides it.
    void setHighlightVisible(bool visible);

    void callStateChanged(CallStates state) override;

public slots:
    void onScreenAdded(QScreen* screen);
    void onScreenRemoved(QScreen* screen);
    void onScreenGeometryChanged(const QRect& geometry);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The window's shape is the frame alone: without a compositor the
    // transparent inside would cover the screen in black.
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintFrame(QPainter& painter, const QColor& colour) const;
    void onVideoMuteChanged(voxalin::VideoRendererType type, bool isMuted);
    // Covers the shared screen; false when a window, or no known screen, is
    // shared.
    bool placeOnSharedScreen();
    void decide(bool condition);

    int borderWidth_;
    bool highlightShown_ = false;
};

}  // namespace crv::gui
