// A conference in the window on the real media server: the own user starts
// it in a group chat of the main window, the call peer program joins by
// invitation through the loopback server's conference bridge, and the call
// screen shows it with its participants and the join notice, until the
// own hang-up.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/pulserig.h"

#include "base/model/conferencecall.h"
#include "calls/callsmodule.h"
#include "config/callsconfig.h"
#include "gui/callscreens/calleventmanager.h"
#include "gui/callscreens/calleventnotification.h"
#include "gui/callscreens/callparticipantslist.h"
#include "gui/chatview/callchatpanel.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/widgets/listview.h"
#include "mmedia/audioplaydevice.h"
#include "tl/schema/calls/conference/service.h"

#include <QScopeGuard>
#include <QSignalSpy>

using callviewtest::CallViewRig;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::gui::CallScreen;
using crv::gui::MainWindow;
using dialogtest::kWait;
namespace gm = crv::gui;
namespace conf = tl::calls::conference;

namespace {

constexpr qint32 kGroupId = 66;
constexpr qint64 kConferenceId = 940;

}  // namespace

class TestConferenceWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void conferenceOnTheCallScreen();

private:
    crv::UiFacadeImpl* facade() const { return rig_.facade(); }
    CallScreen* callScreen() const
    {
        return qobject_cast<CallScreen*>(rig_.window()->existingScreen(MainWindow::ScreenCall));
    }
    testsupport::JanusRig janus_;
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
};

void TestConferenceWindow::initTestCase()
{
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    const QString sound = peercalltest::PeerCall::setUpSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::calls::initializeCallLibrary());
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new CallScreen(window, context);
                               });
    crv::gui::CallSidePanel::setChatPanelMaker([](QWidget* parent, CallScreen* screen) {
        return new crv::gui::CallChatPanel(parent, screen);
    });
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY2(call_.startOnSound(rig_, pulse_, &reason), qPrintable(reason));
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.service.sessions, *rig_.updates,
                                                             janus_.url(), rig_.signIn.get());
    bridge_->setNextCallId(kConferenceId);
}

void TestConferenceWindow::cleanupTestCase()
{
    call_.stop();
    bridge_.reset();
    rig_.stop();
    crv::gui::CallSidePanel::setChatPanelMaker({});
    MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    crv::calls::cleanupCallLibrary();
    crv::mmedia::uninitialize();
    pulse_.stop();
    janus_.stop();
}

// The own conference takes the call screen with the participants section
// open; the peer's join shows in the list and as a notice; the own hang-up
// ends it and leaves the call screen.
void TestConferenceWindow::conferenceOnTheCallScreen()
{
    const auto hangUp = qScopeGuard([this] { call_.end(); });
    rig_.model()->findOrCreateChat(kGroupId);
    crv::base::RVPeerData* group = rig_.model()->findPeer(PeerId::Chat, kGroupId);
    QVERIFY(group);
    QSignalSpy changes(facade(), &crv::UiFacade::callGuiModeChanged);
    rig_.manager()->startConferenceCall(
        group, ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, false, true),
                                    false));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QCOMPARE(rig_.call()->callId(), kConferenceId);
    QCOMPARE(bridge_->requests(conf::TLPCreateConferenceCall::kTypeId).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::InMainWindow), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenCall));
    CallScreen* screen = callScreen();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->mode(), int(CallScreen::ModeCall), kWait);
    QVERIFY(screen->callWidget()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(screen->sidePanel()->isParticipantsOpen(), kWait);
    QAbstractItemModel* rows = screen->sidePanel()->participantsList()->listView()->model();
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 1, kWait);

    // The peer takes the invitation and joins.
    call_.peer.command("conference " + QByteArray::number(kGroupId) + " " +
                       QByteArray::number(kConferenceId) + " " +
                       QByteArray::number(rig_.model()->selfUserId()));
    QTRY_COMPARE_WITH_TIMEOUT(call_.peer.state(), qint32(crv::ACTIVE), peercalltest::kCallWait);
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 2, kWait);
    crv::gui::CallEventManager* events = screen->callWidget()->eventManager();
    QTRY_COMPARE_WITH_TIMEOUT(events->notifications().size(), 1, kWait);
    QCOMPARE(events->notifications().first()->text(), QStringLiteral("Joined the conference"));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), "conference_call_screen"));
    QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));

    // The own hang-up: the call ends here and the main screen comes back.
    rig_.manager()->dropCall();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(facade()->callGuiMode(), int(gm::NoCallGui), kWait);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenMain));
    QCOMPARE(changes.first().first().toInt(), int(gm::InMainWindow));
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestConferenceWindow>(argc, argv);
}

#include "tst_conferencewindow.moc"
