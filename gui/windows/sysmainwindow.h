#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QtGlobal>

class QMoveEvent;
class QResizeEvent;

namespace crv::base {
class HistoryBaseMessage;
}

namespace crv::system {

// Delivers a notification for a history message: the chat's name as summary,
// "<sender>: <preview>" in a group chat (the centre has no subtitle), else the
// preview, and the chat's photo.
void showMessageNotification(base::HistoryBaseMessage* message);
// Delivers a notification with the product name as summary and the text as
// body, with the application's image.
void showTextNotification(const QString& text);

// Answers to the centre's click and close signals for this run's entries.
// A click opens the chat of an organisation's message (none for a plain
// notice), then raises the main window; the entry is closed either way.
void onNotificationAction(quint32 id, const QString& action);
void onNotificationClosed(quint32 id);

// Base of the main window: the desktop's part of its set-up and showing, the
// unread badge and hiding.
class SysMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Delay before a full-screen window is hidden, once it has left full
    // screen; tests shrink it.
    struct Timings {
        int fullScreenHideDelayMs = 3000;
    };
    static Timings& timings();

    explicit SysMainWindow(QWidget* parent = nullptr);
    ~SysMainWindow() override;

    // The window icon, the minimum and initial size from the theme.
    void setupWindow();
    // Makes the tray icon, shows the window and starts answering the
    // notification centre's clicks.
    void showWindow();
    bool hasCustomTitleBar() const;
    bool isSystemTrayAvailable() const;
    // Shows the count on the badge and redraws the tray icon when it changed.
    void setUnreadBadge(qint32 count);
    qint32 unreadCount() const { return unreadCount_; }
    // Hides the window; a full-screen window leaves full screen first and
    // hides after a delay.
    void hideWindow();

protected:
    virtual void initTrayIcon() = 0;
    virtual void updateTrayIcon() = 0;
    virtual bool isTitleBarArea(const QPoint& point) = 0;
    virtual void onGeometryChanged() = 0;

    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    qint32 unreadCount_ = 0;
    bool trayIconMade_ = false;
    bool listening_ = false;
};

}  // namespace crv::system
