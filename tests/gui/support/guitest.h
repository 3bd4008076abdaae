#pragma once

// Shared fixture of the interface tests: the application with the theme built
// as at program start, a recording UI facade, a fake animation clock,
// screenshots and pixel samples, and a private X server with a window
// manager for the tests that need one.

#include "app/core/uifacade.h"
#include "tests/support/windowmanager.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

class QScreen;
class QWidget;
class QWindow;

namespace guitest {

// A UI facade that records every call as one line of text (the operation,
// then its arguments separated by spaces) and answers as a dismissed dialog.
class RecordingFacade : public crv::UiFacade {
public:
    RecordingFacade() = default;

    QStringList calls;
    // Given by screen() when set; else the primary screen.
    QScreen* screenOverride = nullptr;
    // Given by mainWindowHandle().
    QWindow* mainWindow = nullptr;
    bool minimized = false;
    // The media of the last showMediaPreview call.
    const void* previewedMedia = nullptr;

    void clear() { calls.clear(); }

    void activateMainWindow() override;
    void showInfo(const QString& text, const QString& dialogName) override;
    void showError(const QString& text, const QString& dialogName) override;
    QWindow* mainWindowHandle() override;
    QScreen* screen() override;
    bool isMainWindowMinimized() override;
    bool isHistoryViewActive() override;
    void animateTrayBadge() override;
    QObject* createNotificationPopup(crv::DesktopNotifier* notifier) override;
    void setNotification(QObject* popup, const crv::DesktopNotification& record) override;
    void showScreen(int screen) override;
    void showMainWindow() override;
    void resetWindows() override;
    void showConnectionStateDialog() override;
    void showAboutDialog(bool checkUpdates) override;
    void updateCallGuiMode() override;
    void requestConfirmation(const crv::ConfirmationRequest& request) override;
    void showPhotoUploadDialog(int purpose, const QSharedPointer<crv::FileReader>& reader,
                               qint8 peerType, qint64 peerId) override;
    QWidget* createScreenshotEditWindow(QObject* toolBar) override;
    void setScreenshotBackground(QWidget* window, const QPixmap& picture) override;
    QPixmap screenshotImage(QWidget* window) override;
    void showWaitingRoom(const crv::base::MeetingInvitationInfo& invitation) override;
    void showWaitingRoom(crv::base::ScheduledEvent* meeting) override;
    void showConferenceCallJoin(const crv::base::JoinableConferenceCall& call) override;
    void showMainPage(int page) override;
    void showJoinAnonymousChatDialog(crv::base::anonymous::RVAnonymousChat* chat) override;
    void showPeerHistory(crv::base::RVPeerData* peer) override;
    void requestUnreadCounterRefresh() override;
    void showPeerInfo(crv::base::RVPeerData* peer, bool reload) override;
    void askAccountPassword(std::function<void(const QString&)> onPassword) override;
    void confirmLeaveOrganization(bool creator, const QString& password) override;
    void confirmDeleteAccount(bool force, const QString& password) override;
    void showMediaPreview(crv::base::RVMediaData* media) override;
    void showMediaPreview(int kind, crv::base::RVMediaData* media,
                          crv::base::HistoryMessage* message, int index) override;
    void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll) override;
    void showConversationMembersDialog(crv::base::RVConversationPeer* conversation, int mode,
                                       bool closeOnClickOutside, bool replaceAll) override;
    void showOrganizationInvitation(int organizationId, const QString& name,
                                    std::function<void()> onAccept) override;
    void showOrganizationRegistration(int organizationId, const QString& name) override;

protected:
    void record(const char* operation, const QStringList& arguments = {});
};

// The facade that BRIVOLA_GUI_TEST_MAIN registered.
RecordingFacade* facade();

// The GUI scale index of this run: BRIVOLA_TEST_GUI_SCALE, 1 when unset or
// outside 1 to 4.
int guiScaleIndex();

// Builds the global style of the scale index and loads it, as the program
// does at GUI start.
void initStyle();

// While it lives, the application clock runs on fake time, so animations
// move only when the test advances it. Starts at 1,000 ms.
class FakeAnimationClock {
public:
    FakeAnimationClock();
    ~FakeAnimationClock();
    FakeAnimationClock(const FakeAnimationClock&) = delete;
    FakeAnimationClock& operator=(const FakeAnimationClock&) = delete;

    // Runs the animation tick at the current time, so that values started
    // since take it as their start, then moves the time on by `ms` with one
    // tick per 10 ms of it. A 100 ms fade started now ends in advance(100).
    void advance(qint64 ms);
    // Moves the time on without a tick, as while the GUI thread is busy.
    void skip(qint64 ms);
    qint64 now() const;

private:
    static quint64 ticks();
    static inline quint64 base_ = 0;
    static inline quint64 current_ = 0;
    static inline quint64 resumedAt_ = 0;
    static inline bool running_ = false;
};

// The folder of this program's screenshots:
// $BRIVOLA_TEST_ARTIFACTS/<program>/ (a "-scale<N>" suffix above scale 1).
QString artifactsDir();
// Grabs the widget into <artifactsDir>/<name>.png; the path, or empty on
// failure.
QString saveScreenshot(QWidget* widget, const QString& name);
// The colour at a logical point of the widget's grab.
QColor pixelAt(QWidget* widget, const QPoint& point);
// Checks a cross (an X through its square) drawn at `icon` (logical
// coordinates) of a grab: the points off the cross, the corners and edge
// midpoints a tenth in, show `surround`, and its centre `cross`. Empty when
// so, else the first point that differs.
QString crossIconMismatch(const QImage& grab, const QRect& icon, const QColor& surround,
                          const QColor& cross);
// Shows the widget and waits (bounded) until its window is exposed.
bool showAndExpose(QWidget* widget);
// Sends the widget a pointer enter at (1, 1) or a leave. The test pointer may
// rest where a new window opens, so hover tests start with a leave.
void sendEnter(QWidget* widget);
void sendLeave(QWidget* widget);
// The JPEG bytes of a `side` x `side` square of one colour.
QByteArray jpegSquare(const QColor& colour, int side);

// A private Xvfb with openbox on it (tests/support/windowmanager.h).
using WindowManagerScope = testsupport::WindowManagerScope;

// Made after the application: the style, the facade registration. Undone in
// reverse order at destruction.
class GuiTestSetup {
public:
    GuiTestSetup();
    ~GuiTestSetup();
    GuiTestSetup(const GuiTestSetup&) = delete;
    GuiTestSetup& operator=(const GuiTestSetup&) = delete;

private:
    RecordingFacade facade_;
};

}  // namespace guitest

#define BRIVOLA_GUI_TEST_MAIN(TestClass)        \
    int main(int argc, char** argv)             \
    {                                           \
        QApplication app(argc, argv);           \
        guitest::GuiTestSetup setup;            \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }

#define BRIVOLA_GUI_TEST_MAIN_WM(TestClass)                                                   \
    int main(int argc, char** argv)                                                           \
    {                                                                                         \
        guitest::WindowManagerScope windowManager;                                            \
        if (!windowManager.isReady()) {                                                       \
            qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error())); \
            return 1;                                                                         \
        }                                                                                     \
        QApplication app(argc, argv);                                                         \
        guitest::GuiTestSetup setup;                                                          \
        TestClass test;                                                                       \
        return QTest::qExec(&test, argc, argv);                                               \
    }
