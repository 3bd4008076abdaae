#pragma once

#include <QObject>
#include <QString>

class QWindow;

namespace crv {

class DesktopNotifier;
struct DesktopNotification;

// The one way the core asks the interface to show things. The GUI registers
// its implementation at start-up; until then (and in programs without a GUI)
// every call writes one WARN line naming the operation and does what a
// dismissed dialog would.
class UiFacade : public QObject {
    Q_OBJECT

public:
    ~UiFacade() override;

    // The registered implementation, or the stand-in that only logs.
    static UiFacade* instance();
    static bool isRegistered();
    // Takes no ownership; pass null to unregister.
    static void registerImplementation(UiFacade* facade);

    // Restores, raises and focuses the main window.
    virtual void activateMainWindow() = 0;

    // A message box without buttons in the normal or the error text colour. A
    // non-empty dialog name keeps a second box of that name from appearing.
    // Not pure yet: implementations written before these existed still build;
    // the base writes the stand-in's WARN line.
    virtual void showInfo(const QString& text, const QString& dialogName);
    virtual void showError(const QString& text, const QString& dialogName);

    // The main window's native window; null without a main window.
    virtual QWindow* mainWindowHandle();
    // True when the main window is minimised or hidden.
    virtual bool isMainWindowMinimized();

    // True when the main window shows its main screen with the history view.
    virtual bool isHistoryViewActive();
    // Starts the tray icon's animation again once it has finished.
    virtual void animateTrayBadge();
    // The desktop notifier's popup window: a new top-level window that
    // reports every answer to the notifier's onPopupResult (null without an
    // interface), and the record it is to show.
    virtual QObject* createNotificationPopup(DesktopNotifier* notifier);
    virtual void setNotification(QObject* popup, const DesktopNotification& record);
    // Plays a built-in sound `loopCount` more times; stands in for the media
    // player until it exists.
    virtual void playSound(int sound, int loopCount);

signals:
    void mainWndStateChanged();

protected:
    UiFacade() = default;

    // The stand-in's line: one WARN naming the operation.
    static void logMissing(const char* operation);
};

}  // namespace crv
