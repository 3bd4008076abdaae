#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QPixmap>
#include <QTimer>

namespace crv {
class DesktopNotifier;
struct DesktopNotification;
}  // namespace crv

namespace crv::gui {

class FlatButton;
class IconButton;

// The application's own desktop notification: a frameless window in the
// bottom-right corner of the screen with an avatar, up to three lines and
// optional accept and cancel buttons. It reports how each notification ended
// to its owner, exactly once, as a NotificationPopupResult.
class NotificationPopup : public RVAnimatedWidget {
    Q_OBJECT

public:
    // The hide delay and the fade; tests shrink them.
    struct Timings {
        int hideDelayMs = 4500;
        int fadeMs = 200;
    };
    static Timings& timings();

    explicit NotificationPopup(DesktopNotifier* owner);
    ~NotificationPopup() override;

    // Lays out and shows one notification; a second call replaces it and
    // restarts the hide timer.
    void setNotification(const DesktopNotification& record);

    bool isPending() const { return pending_; }
    bool isHideTimerActive() const { return hideTimer_.isActive(); }
    const QPixmap& picture() const { return picture_; }
    IconButton* closeButton() const { return closeButton_; }
    FlatButton* acceptButton() const { return acceptButton_; }
    FlatButton* cancelButton() const { return cancelButton_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void animationFinished(int state) override;

private:
    void finish(int result);
    void paintPicture(const DesktopNotification& record, int textHeight);
    void placeOnScreen();

    DesktopNotifier* owner_;
    bool pending_ = false;
    QTimer hideTimer_;
    QPixmap picture_;
    IconButton* closeButton_;
    FlatButton* acceptButton_;
    FlatButton* cancelButton_;
};

}  // namespace crv::gui
