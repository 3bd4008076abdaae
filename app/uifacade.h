#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class QWindow;

namespace crv {

class DesktopNotifier;
namespace base {
class RVPeerData;
class RVConversationPeer;
}
struct DesktopNotification;

// A message box that asks the user to confirm: its text, button set, text
// colour, whether only its buttons close it, whether it replaces every dialog
// shown so far, and what runs on confirmation.
struct ConfirmationRequest {
    QString text;
    int buttons = 0;
    int colorIndex = 0;
    bool cancelDisabled = false;
    bool replaceAll = false;
    std::function<void()> onConfirm;
};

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

    // Screens of the main window: 0 empty, 1 sign-in, 2 lock, 3 home, 4 main.
    virtual void showScreen(int screen);
    virtual void showMainWindow();
    virtual void resetWindows();
    virtual void showConnectionStateDialog();
    virtual void showAboutDialog(bool checkUpdates);
    virtual void updateCallGuiMode();
    // A confirmation box; the stand-in never confirms.
    virtual void requestConfirmation(const ConfirmationRequest& request);

    // Opens a peer's profile (a model peer; null is ignored).
    virtual void showPeerInfo(base::RVPeerData* peer, bool reload);
    // Asks for the account's password; the typed one goes to `onPassword`.
    // The stand-in never calls it.
    virtual void askAccountPassword(std::function<void(const QString&)> onPassword);
    // Asks whether to leave the organisation; yes leaves it through the
    // current Context's request object with `creator` and `password`.
    virtual void confirmLeaveOrganization(bool creator, const QString& password);

    // Hosts an in-window dialog, taking ownership; the stand-in deletes it.
    virtual void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll);
    // Opens the members dialog of a conversation in `mode` (1: adding
    // members) through showDialog with the two flags.
    virtual void showConversationMembersDialog(base::RVConversationPeer* conversation, int mode,
                                               bool closeOnClickOutside, bool replaceAll);

signals:
    void mainWndStateChanged();

protected:
    UiFacade() = default;

    // The stand-in's line: one WARN naming the operation.
    static void logMissing(const char* operation);
};

}  // namespace crv
