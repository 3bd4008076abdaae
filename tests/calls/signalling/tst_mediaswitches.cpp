// The in-call media switches of the call manager over one-to-one and
// conference calls: the flags they set, the signals for the call screens, the
// connections they start and the notices that reach the loopback server.

#include <QtTest>

#include <QSignalSpy>
#include <QWidget>

#include <functional>
#include <memory>

#include "calls/rtcproxy.h"
#include "tests/calls/signalling/conferencerig.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/userid.h"

using namespace conferencetest;
using testsupport::LogRecorder;
namespace sig = tl::calls;

namespace {

constexpr qint64 kCallId = 77;
// The second participant that enterConference adds beside the user's own record, so the conference
// is not a party of one.
constexpr qint32 kOther = 301;

CallsManager* manager()
{
    return CallsManager::instance();
}

// The ten flags go by position and are the same for every user, so two records differ in the user
// id alone. Reordering them would still compile, as all are TLBool.
QSharedPointer<conf::TL_conferenceCallParticipant> participantRecord(qint32 userId)
{
    using tl::core::TLBool;
    return QSharedPointer<conf::TL_conferenceCallParticipant>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(userId)),
        QSharedPointer<conf::TL_callParticipantState>::create(
            TLBool(true), TLBool(false), TLBool(true), TLBool(false), TLBool(true), TLBool(false),
            TLBool(true), TLBool(false), TLBool(false), TLBool(false)));
}

// The local video signals as "type:muted" texts, in their order.
QStringList videoSignals(const QSignalSpy& spy)
{
    QStringList out;
    // The first number is the renderer type, 0 for the camera and 1 for the screen, and the second
    // is 1 when muted. Screen sharing that takes the camera's place thus reads "0:1", "1:0":
    // camera muted, then screen unmuted.
    for (const QList<QVariant>& change : spy)
        out.append(QStringLiteral("%1:%2")
                       .arg(int(change[0].value<crv::voxalin::VideoRendererType>()))
                       .arg(change[1].toBool() ? 1 : 0));
    return out;
}

// Adds "name value" for `item` when it is a `Request`.
template <typename Request>
bool appendNotice(QStringList& out, const testserver::ClientItem& item, const char* name,
                  tl::core::TLBool Request::*field)
{
    // The type id is compared before the body is read as a Request, so an item of another kind is
    // never decoded as this one. The result tells the caller whether the item was matched and the
    // search can stop.
    if (item.methodId != Request::kTypeId)
        return false;
    const QSharedPointer<Request> request = requestOf<Request>(item);
    out.append(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(((*request).*field).value));
    return true;
}

// Shows a real window as the whiteboard when asked and gives its X window
// number.
struct WhiteboardFacade : callstest::CallsFacade {
    void showWhiteboard(bool place) override
    {
        // Recorded before the window check, so the case without a window can still prove that the
        // whiteboard was asked for.
        shown.append(place);
        if (!withWindow)
            return;
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Whiteboard"));
        window->resize(320, 240);
        window->show();
    }
    qint64 whiteboardWindowNumber() override
    {
        // The count lets the test wait until the number has been asked for. It also rises when
        // there is no window and the answer is 0.
        ++numberRequests;
        return window ? qint64(window->winId()) : 0;
    }

    QList<bool> shown;
    bool withWindow = true;
    // Owned here, so the window lasts until the test body ends and its number stays valid for the
    // comparisons.
    std::unique_ptr<QWidget> window;
    int numberRequests = 0;
};

}  // namespace

// Each test puts the call into a state with enterOneToOne or enterConference, or through an
// invitation, and then works the switches of the manager. It checks three things side by side: the
// flags on the call, the signals caught by spies, and the requests that notices() reads back from
// the server.
class TestMediaSwitches : public ConferenceTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startCallLibraryCase()); }
    void cleanupTestCase() { endConferenceCase(); }
    void init() { startConferenceTest(); }
    void cleanup()
    {
        // whiteboard() registers a facade that lives on its own stack and is gone by now. The
        // shared one is put back before the teardown, and this also runs when a failed check has
        // left the test early.
        crv::UiFacade::registerImplementation(&facade_);
        endConferenceTest();
    }

    void oneToOneSharing_data();
    void oneToOneSharing();
    void cameraUnmuteStartsPublisher_data();
    void cameraUnmuteStartsPublisher();
    void invitationPendingOnlyFlags();
    void viewerOnlyMicrophone();
    void noticesOnlyWhenActive_data();
    void noticesOnlyWhenActive();
    void whiteboard_data();
    void whiteboard();

private:
    // A one-to-one video call with the user, in `state`; `exchanged` clears
    // the separate desktop track as the offer and answer do.
    void enterOneToOne(bool exchanged, bool cameraOn, qint32 state)
    {
        call()->setIdentity(CallId(kOrg, kUserPeer, kCallId));
        call()->setCallType(crv::Video);
        call()->setMediaRole(crv::Participant);
        // The flag is the inverse of the argument: with exchanged true it is cleared, and the
        // screen then has to share the one video track with the camera.
        call()->setConnectionFlags(crv::SeparateDesktopTrack, !exchanged);
        call()->setFlags(crv::DesktopMuted, true);
        call()->setFlags(crv::CameraMuted, !cameraOn);
        // The state comes last, so whatever reacts to the change finds the identity, role and
        // flags already set.
        enterState(state);
    }
    // A conference in the chat of `type`, the user taking part as `role`,
    // camera and screen off, no connection started.
    crv::base::ConferenceCall* enterConference(ConferenceCallType::Type type, qint32 role,
                                               qint32 state)
    {
        crv::base::ConferenceCall* conference = model()->addConferenceCall(
            kChat, kCallId, CallParticipantId(kUser), ConferenceCallType(type, true, true));
        // QVERIFY returns without a value and can't be used in a function that returns a pointer.
        // Null goes back instead, and the callers wrap the call in QVERIFY.
        if (!conference)
            return nullptr;
        conference->addParticipant(participantRecord(profiletest::kSelfId));
        conference->addParticipant(participantRecord(kOther));
        call()->setIdentity(CallId(kOrg, kChat, kCallId));
        call()->setConference(true);
        call()->setConferenceParams(
            ConferenceCallParams(ConferenceCallType(type, true, true), false));
        call()->setCallType(crv::Video);
        call()->setMediaRole(role);
        call()->setFlags(crv::CameraMuted | crv::DesktopMuted, true);
        enterState(state);
        manager()->setConferenceCall(conference);
        return conference;
    }
    // Walks the call through the states before the wanted one instead of jumping there.
    // RECONNECTING becomes CONNECTING, ACTIVE, RECONNECTING, while PREACTIVE follows CONNECTING
    // directly, so that call has never been active.
    void enterState(qint32 state)
    {
        call()->setState(crv::CONNECTING);
        if (state == crv::CONNECTING)
            return;
        if (state == crv::PREACTIVE) {
            call()->setState(crv::PREACTIVE);
            return;
        }
        call()->setState(crv::ACTIVE);
        if (state != crv::ACTIVE)
            call()->setState(state);
    }
    // The media notices that reached the server, as "name value" texts in
    // their order, once a later request has arrived behind them.
    QStringList notices()
    {
        const bool conference = call()->isConference();
        // The two kinds of call use different schemas, so the marker has to be looked up under the
        // type id that belongs to the current call.
        const quint32 marker = conference ? conf::TLPUpdateConnectionState::kTypeId
                                          : sig::TLPUpdateConnectionState::kTypeId;
        // Markers of earlier calls remain in the server's list, so a new one shows only as a
        // higher count, not as a list that is no longer empty.
        const qsizetype before = arrivals(marker).size();
        signalling()->sendUpdateConnectionState(true);
        // A lost marker must not pass for silence. The returned text makes the list non-empty, so
        // tests that expect no notices fail here too.
        if (!QTest::qWaitFor([&] { return arrivals(marker).size() > before; }, 20000))
            return {QStringLiteral("no marker")};
        QStringList out;
        // Goes through everything received since the test began, so the result grows from call to
        // call. Callers compare the whole list or skip the part they have already seen.
        for (const testserver::ClientItem& item : rig_.sessions->items()) {
            // The chain stops at the first kind that matches, so an item adds one text at most.
            // The markers and other requests match none and leave no trace.
            appendNotice(out, item, "disableVideo", &sig::TLPDisableVideo::disabled) ||
                appendNotice(out, item, "disableScreen", &sig::TLPDisableScreenSharing::disabled) ||
                appendNotice(out, item, "muteVideo", &conf::TLPMuteVideo::muted) ||
                appendNotice(out, item, "muteScreen", &conf::TLPMuteScreen::muted) ||
                appendNotice(out, item, "muteAudio", &conf::TLPMuteAudio::muted);
        }
        return out;
    }
};

void TestMediaSwitches::oneToOneSharing_data()
{
    QTest::addColumn<bool>("exchanged");
    QTest::addColumn<bool>("cameraOn");
    QTest::addColumn<QStringList>("startSignals");
    QTest::addColumn<QStringList>("startNotices");
    QTest::addColumn<bool>("replacedCamera");
    QTest::addColumn<QStringList>("stopSignals");
    QTest::addColumn<QStringList>("stopNotices");
    // The screen goes in place of the camera and gives it back.
    QTest::newRow("one track, camera on")
        << true << true << QStringList{"0:1", "1:0"} << QStringList{"disableScreen 0"} << true
        << QStringList{"0:0", "1:1"} << QStringList{"disableScreen 1"};
    // The camera is already muted, so the only signal is the screen's. The notices still mention
    // the video: "disableVideo 1" goes ahead of the screen's notice on start and behind it on
    // stop.
    QTest::newRow("one track, camera off")
        << true << false << QStringList{"1:0"} << QStringList{"disableVideo 1", "disableScreen 0"}
        << false << QStringList{"1:1"} << QStringList{"disableScreen 1", "disableVideo 1"};
    // Before the exchange the screen is a track of its own.
    QTest::newRow("own track, camera on")
        << false << true << QStringList{"1:0"} << QStringList{"disableScreen 0"} << false
        << QStringList{"1:1"} << QStringList{"disableScreen 1"};
}

void TestMediaSwitches::oneToOneSharing()
{
    QFETCH(bool, exchanged);
    QFETCH(bool, cameraOn);
    QFETCH(QStringList, startSignals);
    QFETCH(QStringList, startNotices);
    QFETCH(bool, replacedCamera);
    QFETCH(QStringList, stopSignals);
    QFETCH(QStringList, stopNotices);
    enterOneToOne(exchanged, cameraOn, crv::ACTIVE);
    // Created after the call is set up, so flag changes made during the setup are not counted.
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);

    crv::voxalin::DesktopCaptureSourceId screen;
    screen.id = 5;
    manager()->enableDesktopSharing(screen);
    QCOMPARE(videoSignals(video), startSignals);
    QVERIFY(!call()->testFlags(crv::DesktopMuted));
    // Muted if it was off before or had to give way. With the camera on, one track gives false ||
    // true, so muted; a track of its own gives false || false, so the camera stays on.
    QCOMPARE(call()->testFlags(crv::CameraMuted), !cameraOn || replacedCamera);
    // This flag marks a camera muted by the sharing rather than by the user. It stays clear when
    // the camera was off beforehand, so that stopping does not switch it on.
    QCOMPARE(call()->testFlags(crv::CameraMutedByDesktop), replacedCamera);
    QCOMPARE(call()->desktopCaptureSourceId(), screen);
    QCOMPARE(notices(), startNotices);
    // Already sharing: nothing more.
    manager()->enableDesktopSharing(screen);
    QCOMPARE(video.size(), startSignals.size());

    video.clear();
    // The spy can be cleared but the server's list can't, so the notices of the start are skipped
    // by their number.
    const qsizetype sent = startNotices.size();
    manager()->disableDesktopSharing();
    QCOMPARE(videoSignals(video), stopSignals);
    QVERIFY(call()->testFlags(crv::DesktopMuted));
    // The camera is back as it was before the sharing: on again if the screen had replaced it,
    // still off if the user had it off.
    QCOMPARE(call()->testFlags(crv::CameraMuted), !cameraOn);
    QVERIFY(!call()->testFlags(crv::CameraMutedByDesktop));
    QCOMPARE(call()->desktopCaptureSourceId(), crv::voxalin::DesktopCaptureSourceId());
    QCOMPARE(notices().mid(sent), stopNotices);
    // Stopping also asks the facade to hide the whiteboard, though none was shown here. The second
    // stop below must not ask again.
    QCOMPARE(facade_.whiteboardHides, 1);
    // Already stopped: nothing more.
    manager()->disableDesktopSharing();
    QCOMPARE(video.size(), stopSignals.size());
    QCOMPARE(facade_.whiteboardHides, 1);
}

void TestMediaSwitches::cameraUnmuteStartsPublisher_data()
{
    // The enums travel as int, a type the test columns know without registration, and are cast
    // back when the conference is entered.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("publishes");
    QTest::newRow("regular conference")
        << int(ConferenceCallType::Democracy) << int(crv::Participant) << true;
    // A broadcaster's publisher is started by the join, not by the camera.
    QTest::newRow("broadcast") << int(ConferenceCallType::Broadcast) << int(crv::Broadcaster)
                               << false;
}

void TestMediaSwitches::cameraUnmuteStartsPublisher()
{
    QFETCH(int, type);
    QFETCH(int, role);
    QFETCH(bool, publishes);
    QVERIFY(enterConference(ConferenceCallType::Type(type), role, crv::ACTIVE));
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);
    QSignalSpy audio(manager(), &CallsManager::audioMuteChanged);
    manager()->switchCamera();
    QVERIFY(!call()->testFlags(crv::CameraMuted));
    QCOMPARE(videoSignals(video), QStringList{"0:0"});
    QCOMPARE(manager()->proxy(crv::VideoPublish)->isStarted(), publishes);
    // Nothing else is touched.
    QVERIFY(!manager()->proxy(crv::AudioRoom)->isStarted());
    QVERIFY(!manager()->proxy(crv::P2P)->isStarted());
    QVERIFY(call()->testFlags(crv::DesktopMuted));
    QVERIFY(audio.isEmpty());
    // The server is told about the camera in both rows; only the publisher depends on the role and
    // type.
    QCOMPARE(notices(), QStringList{"muteVideo 0"});
    if (publishes) {
        // The publish request may arrive later than the marker that notices() waited for, so it is
        // polled for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!arrivals(conf::TLPPublishVideo::kTypeId).isEmpty(), 20000);
        const auto published =
            requestOf<conf::TLPPublishVideo>(arrivals(conf::TLPPublishVideo::kTypeId).first());
        // An offer is an SDP text, where a line beginning with "m=video" opens a video section.
        // Finding it shows that the request offers video and isn't merely present.
        QVERIFY(crv::base::fromTLstring(published->offer).contains("m=video"));
    } else {
        QVERIFY(arrivals(conf::TLPPublishVideo::kTypeId).isEmpty());
    }
}

void TestMediaSwitches::invitationPendingOnlyFlags()
{
    crv::base::ConferenceCall* conference =
        model()->addConferenceCall(kChat, kCallId, CallParticipantId(kUser),
                                   ConferenceCallType(ConferenceCallType::Democracy, true, true));
    QVERIFY(conference);
    conference->addParticipant(participantRecord(profiletest::kSelfId));
    // The call is set up by the manager itself here, not by enterConference, so the pending flag
    // and the muted camera below are its doing.
    manager()->signalingJoinableConferenceCall(conference);
    QVERIFY(call()->testFlags(crv::InvitationPending));
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);
    QSignalSpy audio(manager(), &CallsManager::audioMuteChanged);

    manager()->switchMicrophone();
    manager()->switchCamera();
    manager()->switchCamera();
    // Three switches from a muted camera give on, off, on. The odd number leaves the camera flag
    // changed at the end, while the signals show that each step took effect.
    manager()->switchCamera();
    manager()->setDesktopMuted(false);
    manager()->enableDesktopSharing(crv::voxalin::DesktopCaptureSourceId{0, 5, 0});
    QVERIFY(call()->testFlags(crv::MicrophoneMuted));
    QVERIFY(!call()->testFlags(crv::CameraMuted));
    // Neither of the two attempts to turn on the screen has any effect while the invitation is
    // pending: the flag, the signals and the capture source all stay as they were.
    QVERIFY(call()->testFlags(crv::DesktopMuted));
    QCOMPARE(audio.size(), 1);
    QCOMPARE(videoSignals(video), (QStringList{"0:0", "0:1", "0:0"}));
    for (qint32 kind : {crv::AudioRoom, crv::VideoPublish, crv::P2P})
        QVERIFY(!manager()->proxy(kind)->isStarted());
    QCOMPARE(call()->state(), qint32(crv::INACTIVE));
    QCOMPARE(call()->desktopCaptureSourceId(), crv::voxalin::DesktopCaptureSourceId());
    // Joining makes the call active: a marker sent then arrives behind
    // anything sent before.
    call()->setState(crv::CONNECTING);
    // Joined into one text so that a failure shows all the notices at once.
    QCOMPARE(notices().join(","), QString());
    QVERIFY(arrivals(conf::TLPPublishVideo::kTypeId).isEmpty());
}

void TestMediaSwitches::viewerOnlyMicrophone()
{
    QVERIFY(enterConference(ConferenceCallType::Broadcast, crv::Viewer, crv::ACTIVE));
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);
    QSignalSpy audio(manager(), &CallsManager::audioMuteChanged);
    LogRecorder log;
    // The whole flag word is kept, so a change to any flag is noticed, not only to the camera and
    // screen ones.
    const qint32 flags = call()->flags();

    manager()->switchCamera();
    manager()->setCameraMuted(false);
    manager()->setDesktopMuted(false);
    manager()->enableDesktopSharing(crv::voxalin::DesktopCaptureSourceId{0, 5, 0});
    manager()->disableDesktopSharing();
    manager()->enableWhiteboard();
    QCOMPARE(call()->flags(), flags);
    QVERIFY(video.isEmpty());
    QCOMPARE(log.count("showWhiteboard"), 0);
    // A viewer shares nothing, so even the request to stop sharing ends before the whiteboard is
    // touched.
    QCOMPARE(facade_.whiteboardHides, 0);
    QVERIFY(!manager()->proxy(crv::VideoPublish)->isStarted());

    // The microphone still switches; a viewer tells the server nothing.
    manager()->switchMicrophone();
    QVERIFY(call()->testFlags(crv::MicrophoneMuted));
    QCOMPARE(audio.size(), 1);
    QVERIFY(notices().isEmpty());
}

void TestMediaSwitches::noticesOnlyWhenActive_data()
{
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("expected");
    // The camera going on and off gives the first two notices. Sharing on one track with the
    // camera off then sends "disableVideo 1" again before "disableScreen 0". The microphone switch
    // adds none in a one-to-one call.
    QTest::newRow("one-to-one, active")
        << false << int(crv::ACTIVE)
        << QStringList{"disableVideo 0", "disableVideo 1", "disableVideo 1", "disableScreen 0"};
    QTest::newRow("one-to-one, reconnecting") << false << int(crv::RECONNECTING) << QStringList();
    QTest::newRow("one-to-one, preactive") << false << int(crv::PREACTIVE) << QStringList();
    // Here each of the four steps gives exactly one notice, the microphone included, and the
    // screen does not repeat the camera's.
    QTest::newRow("conference, active")
        << true << int(crv::ACTIVE)
        << QStringList{"muteVideo 0", "muteVideo 1", "muteScreen 0", "muteAudio 1"};
    QTest::newRow("conference, reconnecting") << true << int(crv::RECONNECTING) << QStringList();
}

// The camera goes on and off, the screen is shared, the microphone muted:
// the flags and signals follow every time, the notices only in ACTIVE. Each
// switch waits for what it sent, as a later notice of a kind replaces an
// earlier one still pending.
void TestMediaSwitches::noticesOnlyWhenActive()
{
    QFETCH(bool, conference);
    QFETCH(int, state);
    QFETCH(QStringList, expected);
    if (conference)
        QVERIFY(enterConference(ConferenceCallType::Democracy, crv::Participant, state));
    else
        enterOneToOne(true, false, state);
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);
    QSignalSpy audio(manager(), &CallsManager::audioMuteChanged);
    const std::function<void()> steps[] = {
        [] { manager()->switchCamera(); },
        [] { manager()->switchCamera(); },
        [] {
            manager()->enableDesktopSharing(crv::voxalin::DesktopCaptureSourceId{0, 5, 0});
        },
        [] { manager()->switchMicrophone(); },
    };
    // Overwritten after each step, not appended to: notices() returns the full list each time, so
    // the last result holds the notices of all four steps.
    QStringList sent;
    for (const std::function<void()>& step : steps) {
        step();
        sent = notices();
    }
    QVERIFY(call()->testFlags(crv::CameraMuted));
    QVERIFY(!call()->testFlags(crv::DesktopMuted));
    QVERIFY(call()->testFlags(crv::MicrophoneMuted));
    // The same in every row, whatever the state, as the signals serve the local screens and don't
    // depend on what is sent.
    QCOMPARE(videoSignals(video), (QStringList{"0:0", "0:1", "1:0"}));
    QCOMPARE(audio.size(), 1);
    QCOMPARE(sent, expected);
}

void TestMediaSwitches::whiteboard_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("starts sharing") << false << true << QStringList{"disableScreen 0"};
    // The shared window changes without a new notice.
    QTest::newRow("already sharing") << true << true << QStringList{"disableScreen 0"};
    QTest::newRow("no window") << false << false << QStringList();
}

void TestMediaSwitches::whiteboard()
{
    QFETCH(bool, sharing);
    QFETCH(bool, withWindow);
    QFETCH(QStringList, expected);
    // Stands in for the shared facade during this test only; cleanup() registers the shared one
    // again.
    WhiteboardFacade ui;
    ui.withWindow = withWindow;
    crv::UiFacade::registerImplementation(&ui);
    // The screen has a track of its own here, so the camera stays on and adds no signals or
    // notices to those of the whiteboard.
    enterOneToOne(false, true, crv::ACTIVE);
    const crv::voxalin::DesktopCaptureSourceId screen{0, 5, 0};
    if (sharing) {
        manager()->enableDesktopSharing(screen);
        QCOMPARE(notices(), expected);
    }
    // Starts listening after the first sharing, so only what the whiteboard causes is counted.
    QSignalSpy video(manager(), &CallsManager::videoMuteChanged);
    manager()->enableWhiteboard();
    QCOMPARE(ui.shown, QList<bool>{true});
    // The window number may be asked for some time after the whiteboard is shown, so the test
    // waits for the request before it looks at the result.
    QTRY_COMPARE_WITH_TIMEOUT(ui.numberRequests, 1, 5000);
    // When the screen was already shared this is the same list as above. As the list only grows,
    // equality proves that moving to the whiteboard sent no second notice.
    QCOMPARE(notices(), expected);
    // A window number of 0 means there is nothing to capture, so the call stays as it was and no
    // sharing starts.
    if (!withWindow) {
        QVERIFY(call()->testFlags(crv::DesktopMuted));
        QCOMPARE(call()->desktopCaptureSourceId(), crv::voxalin::DesktopCaptureSourceId());
        QVERIFY(video.isEmpty());
        return;
    }
    // The number is the X window of the shown whiteboard.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const qint64 window = qint64(ui.window->winId());
    QVERIFY(window != 0);
    QVERIFY(!call()->testFlags(crv::DesktopMuted));
    // The source has switched from the screen to the window: the first member is 1 where the
    // screen above had 0, and the second now carries the window number.
    QCOMPARE(call()->desktopCaptureSourceId(),
             (crv::voxalin::DesktopCaptureSourceId{1, window, 0}));
    // If the screen was shared already, it is unmuted before and after, so replacing the source
    // gives no signal.
    QCOMPARE(videoSignals(video), sharing ? QStringList() : QStringList{"1:0"});
}

// The whiteboard is a real QWidget and so needs a QApplication, which this macro creates when the
// test is built with Qt Widgets.
QTEST_MAIN(TestMediaSwitches)
#include "tst_mediaswitches.moc"
