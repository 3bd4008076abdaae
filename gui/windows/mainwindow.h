#pragma once

#include "app/core/rvtypes.h"
#include "gui/core/animation.h"
#include "gui/windows/sysmainwindow.h"

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <functional>

class QAction;

namespace crv {
class SingleQueuedCall;
namespace base {
class Context;
}
}  // namespace crv

namespace crv::gui {

class AbstractScreen;
class Dialog;
class MessageBox;
class OverlayLayer;
class TitleBar;

// The application's main window: the full-window screens, created on first
// use and switched with a short animation; the overlay for dialogs; the tray
// icon and its menu; the update prompts; the unread badge; the saved
// placement, the compact layout and the closing rules.
class MainWindow : public system::SysMainWindow {
    Q_OBJECT

public:
    enum ScreenId : int {
        NoScreen = -1,
        ScreenConnecting = 0,
        ScreenStartup = 1,
        ScreenLock = 2,
        ScreenHome = 3,
        ScreenMain = 4,
        ScreenCall = 5,
        ScreenWaitingRoom = 6,
        ScreenCount = 7,
    };

    // Makes the screen of one id; screens 3 to 6 get the current context.
    // The folders that build those screens register their maker at start-up.
    using ScreenMaker = std::function<AbstractScreen*(MainWindow* window, base::Context* context)>;
    static void setScreenMaker(int id, ScreenMaker maker);

    // Delay of the placement save after the last move or resize; tests
    // shrink it.
    struct Timings {
        int placementSaveDelayMs = 2000;
    };
    static Timings& timings();

    MainWindow();
    ~MainWindow() override;

    // The screen of the id, made on first use; null for -1, for an unknown
    // id (logged), for a screen that needs a context without one, and for a
    // screen no maker builds.
    QWidget* screen(int id);
    void setCurrentScreen(int id);
    AbstractScreen* currentScreen() const;
    int currentScreenId() const { return currentScreenId_; }
    // An existing screen of the id, never made here.
    AbstractScreen* existingScreen(int id) const;
    // Closes and forgets every screen and the overlay; no current screen.
    void resetScreens();
    // Every screen's open chat keeps its typed text as the draft.
    void keepDrafts();
    // x 0, below the title bar when the window draws its own, full width.
    QRect contentRect() const;

    int layoutMode() const { return layoutMode_; }
    void setLayoutMode(int mode);
    TitleBar* titleBar() const { return titleBar_; }
    OverlayLayer* overlay() const { return overlay_; }

    // Hosts the dialog on the overlay, made on the first dialog.
    void showDialog(Dialog* dialog, bool closeOnClickOutside, bool replaceAll);
    void showInfo(const QString& text, const QString& dialogName);
    void showError(const QString& text, const QString& dialogName);

    bool isMinimized() const;
    // Once, before the first show: the saved placement, or the default size
    // centred on the primary screen. Once the window manager has framed the
    // shown window, a frame reaching past the screen's free area brings the
    // window inside it.
    void restorePlacement();
    bool isPlacementSavePending() const { return placementTimer_.isActive(); }

    // Merges the unread count requests of one event-loop pass into one count.
    SingleQueuedCall* unreadCounterRefresh() const { return unreadRefresh_; }
    void updateTrayMenu();
    // Fades the tray badge in again unless it is fading in.
    void animateTrayBadge();
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    QAction* updateAction() const { return updateAction_; }
    QAction* notificationsAction() const { return notificationsAction_; }
    // The tray image as drawn now: the normal or the selected one, with the
    // update pulse and the unread badge.
    QPixmap trayPixmap(bool selected) const;
    int trayPulse() const { return trayPulse_.value(); }
    bool isTrayPulsing() const { return !trayPulse_.isFinished(); }
    int normalWidth() const { return normalWidth_; }
    bool isWidthAnimating() const { return !widthAnimation_.isFinished(); }

public slots:
    void showNewVersionNotification(QString version);
    void showAppLog();
    void showNetDiagnostic();
    void showCallDiagnostic();
    void askAboutClose();
    void askAboutUpdate(QString version, bool isMandatoryUpdate);
    void onUpdaterStateChanged(int state);
    void onUpdaterDownloadProgress(tint64 bytesLoaded, tint64 bytesTotal);
    void changeLayoutMode();
    void showFromTray();
    void savePlacement();
    void handleUnreadCounterUpdated();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void switchNotifications();
    void onUpdateAction();

signals:
    // The tray menu switched the desktop notifications preference.
    void notificationsSwitched();

protected:
    void initTrayIcon() override;
    void updateTrayIcon() override;
    bool isTitleBarArea(const QPoint& point) override;
    void onGeometryChanged() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateWidthStep();
    void layoutWindow();
    void switchExtendedLog();
    void setTrayPulse(bool on);
    void onInput();
    void fitFrameToScreen();
    void watchFocusOnActivation(QObject* watched, QEvent* event);

    int layoutMode_ = 0;
    int normalWidth_;
    AnimatedValue<int> widthAnimation_;
    // The width the last animation set, until the window has taken it; -1
    // when none is pending.
    int widthTarget_ = -1;
    AnimatedValue<int> trayPulse_;
    AnimatedValue<int> badgeFade_;
    bool placementRestored_ = false;
    // The frame still to be checked against the free area after a show.
    bool frameCheckPending_ = false;
    // The manager's frame margins from the last show; none before it.
    QMargins knownFrame_;
    QTimer placementTimer_;
    int currentScreenId_ = NoScreen;
    QAction* updateAction_ = nullptr;
    QAction* notificationsAction_ = nullptr;
    SingleQueuedCall* unreadRefresh_;
    TitleBar* titleBar_;
    std::array<QPointer<AbstractScreen>, ScreenCount> screens_;
    OverlayLayer* overlay_ = nullptr;
    // The open "close application?" question, if any.
    QPointer<MessageBox> closeQuestion_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    // The application name and the updater's line, without the badge.
    QString trayToolTip_;
    bool userAsked_ = false;
    // The widget that had the keyboard when the window was activated while
    // it was hidden (a running animation hides the children of its widget),
    // and the one the activation gave the keyboard to instead (null before
    // that): the first gets it back when it shows, unless the keyboard has
    // moved on since.
    QPointer<QWidget> awaitedFocus_;
    QPointer<QWidget> stopgapFocus_;
    // The floating call window, taken off its stay-on-top level while the
    // overlay's dialogs would lie under it; it goes back when they are gone.
    QPointer<QWidget> loweredCallWindow_;
    void keepDialogsInSight();
    void restoreLoweredWindows();
};

}  // namespace crv::gui
