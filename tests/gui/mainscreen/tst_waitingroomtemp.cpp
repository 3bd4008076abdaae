// The meeting waiting room of a temporary account: no way back to the main
// screen.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "base/account/accountmanager.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "gui/mainscreen/meetingwaitingroomscreen.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/windows/mainwindow.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"

#include <QDateTime>

using crv::gui::MainWindow;
using crv::gui::MeetingWaitingRoomScreen;
using windowstest::kWait;

// Opens the waiting room through the facade with a hand-built invitation and looks at the
// resulting screen. The set-up enables the waiting room screen before the window is shown, then
// signs in temporarily and activates context 11, so the room opens with a temporary account as the
// current context. The clean-up switches the screen off again before it stops the rig.
class TestWaitingRoomTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        mainscreentest::setWaitingRoomScreen(true);
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInTemporary());
        rig_.appManager->activateContext(11, ::PeerId(), false);
        QVERIFY(crv::base::Context::current()->isTemporary());
    }
    void cleanupTestCase()
    {
        mainscreentest::setWaitingRoomScreen(false);
        rig_.stop();
    }

    void noBackButton()
    {
        namespace mt = tl::calls::scheduled::meeting;
        using namespace tl::core;
        // The start is taken from the clock, one hour ahead, so the meeting is still to come
        // whenever the test runs; a fixed date would pass some day.
        const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
        const mt::TL_invitationInfo info(
            TLlong(quint64(7200)), TLstring(QStringLiteral("Visitors")), TLBool(true),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(start))), TLint(0),
            QSharedPointer<tl::calls::conference::TL_conferenceCallInfoEmpty>::create());
        rig_.facade()->showWaitingRoom(
            crv::base::MeetingInvitationInfo(QStringLiteral("meeting-token"), info));
        // The screen id is polled first, since the cast below needs the waiting room to be the
        // current screen and gives null for another type.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->currentScreenId(),
                                  int(MainWindow::ScreenWaitingRoom), kWait);
        auto* room = qobject_cast<MeetingWaitingRoomScreen*>(rig_.window()->currentScreen());
        QVERIFY(room);
        QTRY_VERIFY_WITH_TIMEOUT(room->isVisible(), kWait);
        // The title comes from the invitation record, which shows that the room was filled before
        // the button is checked.
        QCOMPARE(room->titleLabel()->text(), QStringLiteral("Visitors"));
        // The room is visible by now, and isHidden() looks at the button's own state, so a pass
        // means the button itself was hidden.
        QVERIFY(room->backButton()->isHidden());
        room->grab().save(guitest::artifactsDir() + QStringLiteral("/waitingroom-temporary.png"));
    }

private:
    mainscreentest::MainScreenRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestWaitingRoomTemp>(argc, argv);
}

#include "tst_waitingroomtemp.moc"
