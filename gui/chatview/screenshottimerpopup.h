#pragma once

#include "gui/widgets/floatingwindow.h"

#include <QTimer>

namespace crv::gui {

class FlatButton;
class Label;

// The countdown before a screenshot: hides the main window, counts down
// from 10 seconds (5 more per "+") and then grabs every screen into the
// screenshot editors. "Cancel" only hides it; the main window stays hidden.
// The passcode lock ends the countdown at its next tick.
class ScreenshotTimerPopup : public RVFloatingWindow {
    Q_OBJECT

public:
    // The countdown's tick and the pause between hiding and the grab.
    struct Timing {
        int tickMs = 1000;
        int captureDelayMs = 200;
    };
    static Timing& timing();

    ScreenshotTimerPopup();
    ~ScreenshotTimerPopup() override;

    // Shows, raises and activates the one popup that `owner` keeps for its
    // lifetime, making it on first use.
    static ScreenshotTimerPopup* open(QObject* owner);

    int secondsLeft() const { return secondsLeft_; }
    const QTimer& countdown() const { return timer_; }
    Label* label() const { return label_; }
    FlatButton* addTimeButton() const { return addTime_; }
    FlatButton* captureNowButton() const { return captureNow_; }
    FlatButton* cancelButton() const { return cancel_; }

    bool isDragArea(const QPoint& point) override;
    void layoutContent(const QRect& rect) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void capture();
    void adjustSize();
    void onTimerTick();
    void onAddTimeClicked();
    void onCaptureNowClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateLabel();
    void hideAndCapture();

    QTimer timer_;
    int secondsLeft_ = 0;
    QString pattern_;
    Label* label_;
    FlatButton* addTime_;
    FlatButton* captureNow_;
    FlatButton* cancel_;
};

}  // namespace crv::gui
