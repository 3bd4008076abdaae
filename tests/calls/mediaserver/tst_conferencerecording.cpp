// Local recording of a conference call against the real media server: this
// program (account 42) creates the conference in a chat, two call peers
// (accounts 43 and 44) join by invitation and publish generated cameras of
// their own colours. The whole call records the audio room and the own
// published screen; one participant's recording follows the subscription
// that shows it.

#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

#include "app/appservicesimpl.h"
#include "base/context/context.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/managersignalling.h"
#include "calls/rtcproxy.h"
#include "mmedia/callsrecorder.h"
#include "tests/base/api/profilerig.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/calls/callpeer/callpeerrig.h"
#include "tests/calls/callsfacade.h"
#include "tests/server/conferencebridge.h"
#include "tests/support/janusrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tests/support/windowmanager.h"
#include "tests/support/x11testwindow.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"

using crv::CallEntity;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallParams;
using crv::base::ConferenceCallType;
using crv::calls::CallsManager;
using crv::calls::CallsRecorder;
using crv::calls::RtcProxy;
using testserver::ConferenceRequest;
using testsupport::PulseRig;
using namespace callpeertest;
namespace conf = tl::calls::conference;

namespace {

constexpr qint32 kChatId = 40;
// The two conferences get different ids, so waiting for "destroyed 900" in the media log cannot be
// satisfied by the video conference, whose line reads "destroyed 901".
constexpr qint64 kAudioCallId = 900;
constexpr qint64 kVideoCallId = 901;
constexpr qint32 kAccountC = 44;
constexpr qint32 kUserC = 47;
constexpr double kToneC = 880;
constexpr uint32_t kScreenRgb = 0x20c040;
// Milliseconds. It bounds each wait on its own, not a whole test, and a wait ends as soon as its
// condition holds.
constexpr int kWait = 30000;

CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

// Looked up again on each use instead of being kept. The tests also read its record mode before
// the first call and after a call has ended, so a proxy is expected here outside a call too.
RtcProxy* audioRoom()
{
    return manager()->proxy(crv::AudioRoom);
}

RtcProxy* publisher()
{
    return manager()->proxy(crv::VideoPublish);
}

// May return null while there is no connection for the id, which is why subscribeConnected() tests
// the pointer before it asks for the state.
RtcProxy* subscription(tsubscriptionid id)
{
    return manager()->proxy(crv::VideoSub, id);
}

// A recorder object may exist without recording, so both conditions count. The tests expect index
// 0 for the audio room, 1 for the publisher and 2 for the one recorded subscription.
bool recording(qint32 index)
{
    const CallsRecorder* recorder = CallsRecorder::existing(index);
    return recorder && recorder->isInitialised();
}

// The proxy the recorder of that index records for; null when it is not
// recording.
RtcProxy* recordingFor(qint32 index)
{
    return recording(index) ? CallsRecorder::existing(index)->proxy() : nullptr;
}

// The records one recorder queued while it lives, counted on the threads
// that queue them.
class RecordCounter {
public:
    // Create it after recording has started: with no recorder at that index nothing is connected
    // and the count stays 0. The direct connection runs the lambda on the emitting thread, so the
    // counter is atomic. The lambda holds its own share of the counter, which keeps it valid if a
    // record arrives while this object is being destroyed.
    explicit RecordCounter(qint32 index) : count_(std::make_shared<std::atomic<int>>(0))
    {
        if (CallsRecorder* recorder = CallsRecorder::existing(index))
            connection_ = QObject::connect(
                recorder, &CallsRecorder::recordAdded, recorder, [count = count_] { ++*count; },
                Qt::DirectConnection);
    }
    // Disconnecting a connection that was never made does nothing, so the case without a recorder
    // needs no check.
    ~RecordCounter() { QObject::disconnect(connection_); }
    RecordCounter(const RecordCounter&) = delete;
    RecordCounter& operator=(const RecordCounter&) = delete;

    int count() const { return count_->load(); }

private:
    std::shared_ptr<std::atomic<int>> count_;
    QMetaObject::Connection connection_;
};

// Records a recorder takes before its file is checked: about a second of
// audio blocks or of frames.
constexpr int kRecords = 50;

// The subscription showing the participant; 0 when none does.
tsubscriptionid shownBy(CallParticipantId participant)
{
    // Walks the manager's subscriptions and asks the call whom each one shows. The first match
    // wins, and 0 can mean "none" because the callers treat it as no valid id.
    for (tsubscriptionid id : manager()->subscriptions()) {
        if (call()->subscriptionParticipant(qint32(id)) == participant)
            return id;
    }
    return 0;
}

// The non-empty recording files of one kind ("Audio only", "Video local",
// "Video remote") in the folder.
int recordFiles(const QString& folder, const QString& kind)
{
    // A folder that does not exist yields an empty list and so 0, which lets callers poll before
    // the file appears. A file of size 0 is left out, so the count also proves that something was
    // written.
    int n = 0;
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("Call Record * (%1).mkv").arg(kind)}, QDir::Files))
        n += file.size() > 0 ? 1 : 0;
    return n;
}

// Builds the log line of a mode change from the mode's number. The tests find -1 on switching off,
// 0 for the audio room, 1 for the publisher and 2 for a subscription.
QString recordLine(qint32 mode)
{
    return QStringLiteral("Set record mode = %1 , encoded = 0").arg(mode);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and these depend on it. outsideActive()
// needs a manager that has had no call yet, and the later tests pass on the conference, the shared
// window and the subscriptions. Each test records into folders of its own under folders_, so a
// file count of 1 is not disturbed by earlier recordings.
class TestConferenceRecording : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void outsideActive_data();
    void outsideActive();
    // The next four share one video conference with both peers: it starts
    // in wholeCall and ends in switchedSubscription.
    void wholeCall();
    void refusedWhileActive_data();
    void refusedWhileActive();
    void participant();
    void switchedSubscription();

private:
    // Narrows the requests the bridge has seen to one account by its key id, so that A, B and C
    // publishing video can be told apart although they use the same method.
    QList<ConferenceRequest> from(quint64 keyId, quint32 method) const
    {
        QList<ConferenceRequest> out;
        for (const ConferenceRequest& r : bridge_->requests(method)) {
            if (r.keyId == keyId)
                out.append(r);
        }
        return out;
    }
    // Compares whole log lines, not parts of them: "destroyed 90" would not match "destroyed 900".
    bool logged(const QString& line) const { return bridge_->mediaLog().contains(line); }
    crv::base::RVPeerData* chat() const
    {
        return manager_->findContext(kOrg)->model()->findPeer(PeerId::Chat, kChatId);
    }
    // A peer's invitation taken, with video.
    void join(PeerProcess& peer);
    // A peer's camera on and published.
    void cameraOn(PeerProcess& peer, quint64 keyId);
    // The subscription showing the participant, asked for until there is
    // one; its id once its connection is up, 0 on failure.
    tsubscriptionid subscribeConnected(CallParticipantId participant);

    callstest::CallsFacade facade_;
    testsupport::JanusRig janus_;
    PulseRig pulse_;
    TwoAccounts accounts_;
    QByteArray keyC_;
    // Returned by the server when keyC_ is registered; sign-in and the filter in from() both use
    // it to name account C.
    quint64 keyIdC_ = 0;
    std::unique_ptr<testserver::ConferenceBridge> bridge_;
    std::unique_ptr<crv::base::RVOrganization> organization_;
    PeerProcess peerB_;
    PeerProcess peerC_;
    // Kept in a member because the screen shared in wholeCall() is still being recorded by the
    // tests after it.
    std::unique_ptr<testsupport::X11TestWindow> window_;
    QTemporaryDir folders_;
};

void TestConferenceRecording::initTestCase()
{
    // The order matters here. The media server comes first because the bridge needs its URL, and
    // the sound server comes before the peers because they start in its environment.
    QVERIFY(folders_.isValid());
    QVERIFY2(janus_.start(), qPrintable(janus_.error()));
    const QString sound = callpeertest::startSound(pulse_);
    QVERIFY2(sound.isEmpty(), qPrintable(sound));
    // Account C's own devices. The set-up of peer C below refers to them by the same names, "Mic
    // C" and "Speaker C", so the two places have to change together.
    QVERIFY2(pulse_.addSpeaker("spk_c", "Speaker C") >= 0 &&
                 pulse_.addToneMicrophone("mic_c", "Mic C", kToneC, 0.5),
             qPrintable(pulse_.error()));

    startCase(&facade_);
    QVERIFY(crv::calls::initializeCallLibrary());
    startTest();
    accounts_.setUp(rig_);
    // The third account, signed in under its own key.
    accounts_.signIn->addAccount(QStringLiteral("+15550144"), kAccountC, {{kOrg, 3}});
    // The token exists once the account has been added with its organization, so this follows
    // addAccount().
    accounts_.updates->addToken(kOrg, accounts_.signIn->organizationToken(kAccountC, kOrg));
    // The buffer starts uninitialised and is filled completely by randomBytes() before the server
    // registers it.
    keyC_ = QByteArray(crv::base::AuthKey::kSize, Qt::Uninitialized);
    crv::base::randomBytes(keyC_.data(), int(keyC_.size()));
    keyIdC_ = rig_.server.registerKey(keyC_);
    accounts_.signIn->signIn(keyIdC_, kAccountC);
    // Requests for the TURN configuration get a fixed answer with nothing in its list, so the call
    // does not depend on a relay.
    rig_.sessions->setRule(
        tl::calls::TLPGetTurnConfig::kTypeId,
        {testserver::Reply::Answer,
         nettest::serializedBytes(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {}))});
    // Built from the sessions and updates of the rig and the accounts, so cleanupTestCase()
    // releases the bridge before either of them.
    bridge_ = std::make_unique<testserver::ConferenceBridge>(*rig_.sessions, *accounts_.updates,
                                                             janus_.url(), accounts_.signIn.get());
    // Fixes the id of the first conference, which lets outsideActive() compare callId() with a
    // known number.
    bridge_->setNextCallId(kAudioCallId);

    // Signalling is registered and the model is filled with the users and the chat before updates
    // start, so an update about the call finds them in place.
    crv::calls::registerCallSignalling();
    crv::base::Context* context = openContext(*manager_, rig_, accounts_, organization_);
    QVERIFY(context);
    crv::base::RVModel* model = context->model();
    QVERIFY(model->addUser(selfRecordOf(kUserA, accounts_.tokenOf(kAccountA)), false));
    QVERIFY(model->addUser(profiletest::personRecord(kUserC, 0x0c0d), false));
    QVERIFY(model->findOrCreateChat(kChatId));
    context->startUpdates();

    // The general set-up describes account B. The user id and the camera colour are what set this
    // peer apart from C.
    QJsonObject setUpB = peerSetUp(rig_, accounts_);
    setUpB.insert("selfUser", kUserB);
    setUpB.insert("errorLines", true);
    setUpB.insert("camera", "c04020");
    QVERIFY(peerB_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(), setUpB));
    // The general set-up covers just the two standard accounts, so C's key, organization token,
    // microphone and speaker are passed one by one.
    QJsonObject setUpC = peerSetUpFor(
        rig_, keyC_, kOrg,
        QString::fromLatin1(accounts_.signIn->organizationToken(kAccountC, kOrg)), kUserA,
        PulseRig::microphoneName(QStringLiteral("Mic C")), QStringLiteral("Speaker C"));
    setUpC.insert("selfUser", kUserC);
    setUpC.insert("errorLines", true);
    setUpC.insert("camera", "2040c0");
    QVERIFY(peerC_.start(QStringLiteral(BRIVOLA_CALLPEER), pulse_.environment(), setUpC));
}

void TestConferenceRecording::cleanupTestCase()
{
    // Teardown goes from users to providers: first the peer processes and the window, then the
    // singletons of the call code, then the manager, the bridge and the accounts. The call library
    // is cleaned up after the objects that use it, and the sound and media servers stop last.
    peerB_.stop();
    peerC_.stop();
    window_.reset();
    crv::calls::unregisterCallSignalling();
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    manager_.reset();
    bridge_.reset();
    accounts_.reset();
    organization_.reset();
    endTest();
    endCase();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
    janus_.stop();
}

void TestConferenceRecording::join(PeerProcess& peer)
{
    // Drops earlier output, so the check for "failed conference" below sees just what this join
    // printed.
    peer.clearLines();
    // Sends one line of words: chat, call id, inviting user and "video", starting "conference 40
    // 901". The call id is fixed, so this helper works for the video conference and not for the
    // audio one.
    peer.command("conference " + QByteArray::number(kChatId) + " " +
                 QByteArray::number(kVideoCallId) + " " + QByteArray::number(kUserA) + " video");
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), int(crv::ACTIVE), kWait);
    QVERIFY2(!peer.lines().contains("failed conference"), peer.lines().join(", ").constData());
}

void TestConferenceRecording::cameraOn(PeerProcess& peer, quint64 keyId)
{
    peer.command("camera");
    QTRY_VERIFY2_WITH_TIMEOUT(peer.lines().contains("camera on"),
                              peer.lines().join(", ").constData(), kWait);
    // "camera on" is the peer's own word; this waits until its publish request has reached the
    // server as well. The count must be exactly 1, so a second request under the same key would
    // fail the wait.
    QTRY_COMPARE_WITH_TIMEOUT(from(keyId, conf::TLPPublishVideo::kTypeId).size(), 1, kWait);
}

// Reports failure as 0 because the Qt Test check macros contain a plain return, which does not
// compile in a function that returns a value. Callers have to check the id before they use it.
tsubscriptionid TestConferenceRecording::subscribeConnected(CallParticipantId participant)
{
    // The manager may subscribe by itself once the participant publishes.
    tsubscriptionid id = 0;
    // The lambda runs on every poll: it first looks for a subscription made meanwhile and asks for
    // one just when there is none. Asking again is harmless to the result, since the id is read
    // from the manager's list and not from the request.
    if (!QTest::qWaitFor(
            [&id, participant] {
                if ((id = shownBy(participant)) != 0)
                    return true;
                manager()->subscribeVideo(participant);
                return false;
            },
            kWait))
        return 0;
    // Being listed is not enough: recording starts on a connected subscription, so the id is
    // handed out after the connection is up.
    if (!QTest::qWaitFor(
            [id] { return subscription(id) && subscription(id)->state() == RtcProxy::Connected; },
            kWait))
        return 0;
    return id;
}

void TestConferenceRecording::outsideActive_data()
{
    QTest::addColumn<bool>("afterCall");
    QTest::newRow("no call yet") << false;
    QTest::newRow("ended call") << true;
}

// Before the call and once it ended the whole-call and subscription switches
// do nothing and write nothing; the participant switch only keeps its choice.
void TestConferenceRecording::outsideActive()
{
    QFETCH(bool, afterCall);
    // The folder is named after the data row, so each row can prove that its own folder was not
    // created.
    const QString folder = folders_.filePath(QTest::currentDataTag());
    if (afterCall) {
        // The call records its audio room until it ends; the end resets the
        // recorder.
        manager()->startConferenceCall(
            chat(), ConferenceCallParams(
                        ConferenceCallType(ConferenceCallType::Democracy, false, true), false));
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
        QCOMPARE(call()->callId(), kAudioCallId);
        QTRY_COMPARE_WITH_TIMEOUT(audioRoom()->state(), qint32(RtcProxy::Connected), kWait);
        // Recorded into a "-during" folder, because the row's own folder must still not exist when
        // the checks after the call look for it.
        manager()->setRecordingEnabled(true, folder + QStringLiteral("-during"));
        QCOMPARE(audioRoom()->recordMode(), qint32(crv::voxalin::AudioOnly));
        QCOMPARE(recordingFor(0), audioRoom());
        // Nobody else has joined this conference, so dropping it ends it on the server too, which
        // the "destroyed 900" line confirms.
        manager()->dropCall(crv::DropForAll);
        QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kAudioCallId)), kWait);
        QVERIFY(!recording(0));
    }
    // Tests for "not active" instead of "inactive", so that one check fits both rows, before any
    // call and after one.
    QVERIFY(call()->state() != crv::ACTIVE);

    // Created after the first call's recording, whose mode changes would otherwise be counted
    // below.
    testsupport::LogRecorder log;
    manager()->setRecordingEnabled(true, folder);
    manager()->setRecordingEnabled(tsubscriptionid(1), true, folder);
    manager()->setRecordingEnabled(tsubscriptionid(1), false);
    manager()->setRecordingEnabled(false);
    // The refusal messages in refusedWhileActive_data() contain "RecordingEnabled", so a count of
    // 0 means the switches were ignored without an error and not refused with one.
    QVERIFY2(log.count(QStringLiteral("RecordingEnabled")) == 0 &&
                 log.count(QStringLiteral("Set record mode")) == 0,
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index)
        QVERIFY(!recording(index));
    QCOMPARE(audioRoom()->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(publisher()->recordMode(), qint32(crv::voxalin::Off));
    // An ignored switch must not even create the folder.
    QVERIFY(!QFileInfo::exists(folder));

    manager()->setRecordingEnabled(CallParticipantId(kUserB), true, folder);
    QCOMPARE(manager()->recordedParticipant(), CallParticipantId(kUserB));
    // There is one choice at a time: choosing C replaces B without B being switched off first.
    manager()->setRecordingEnabled(CallParticipantId(kUserC), true, folder);
    QCOMPARE(manager()->recordedParticipant(), CallParticipantId(kUserC));
    // Switching off another participant than the recorded one keeps it.
    manager()->setRecordingEnabled(CallParticipantId(kUserB), false);
    QCOMPARE(manager()->recordedParticipant(), CallParticipantId(kUserC));
    manager()->setRecordingEnabled(CallParticipantId(kUserC), false);
    QVERIFY(manager()->recordedParticipant().isNull());
    QVERIFY2(log.count(QStringLiteral("RecordingEnabled")) == 0 &&
                 log.count(QStringLiteral("Set record mode")) == 0,
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index)
        QVERIFY(!recording(index));
    QVERIFY(!QFileInfo::exists(folder));
}

// Recording the whole video conference: the audio room records audio only,
// the publisher the own screen; off resets both recorders and leaves the
// screen's file.
void TestConferenceRecording::wholeCall()
{
    // Must be set before the conference starts, because join() sends the peers this same id.
    bridge_->setNextCallId(kVideoCallId);
    manager()->startConferenceCall(
        chat(),
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), false));
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::ACTIVE), kWait);
    QCOMPARE(call()->callId(), kVideoCallId);
    // The peers join after the call is active here, since their command names a conference that
    // must already exist.
    join(peerB_);
    join(peerC_);

    window_ = std::make_unique<testsupport::X11TestWindow>();
    QVERIFY2(window_->show("shared screen", kScreenRgb, 0, 0, 640, 480), window_->error().c_str());
    const crv::voxalin::DesktopCaptureSourceList sources =
        crv::voxalin::GetDeviceManager()->desktopCaptureSources();
    QVERIFY(sources && !sources->empty());
    manager()->enableDesktopSharing(sources->front().id);
    // Counts requests under A's own key, so a peer's camera cannot satisfy the wait. The request
    // precedes the connection, which is waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(from(accounts_.keyId, conf::TLPPublishVideo::kTypeId).size(), 1,
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(publisher()->state(), qint32(RtcProxy::Connected), kWait);
    QCOMPARE(audioRoom()->state(), qint32(RtcProxy::Connected));

    const QString folder = folders_.filePath(QStringLiteral("whole"));
    // Starts the log with nothing recording, so the counts below belong to the switches of this
    // test alone.
    testsupport::LogRecorder log;
    manager()->setRecordingEnabled(true, folder);
    // Compared at once, without polling: both connections are up, so the switch is expected to
    // have taken effect by the time the call returns.
    QCOMPARE(audioRoom()->recordMode(), qint32(crv::voxalin::AudioOnly));
    QCOMPARE(audioRoom()->recordLocationPath(), folder);
    QCOMPARE(publisher()->recordMode(), qint32(crv::voxalin::VideoLocal));
    QCOMPARE(publisher()->recordLocationPath(), folder);
    QCOMPARE(recordingFor(0), audioRoom());
    // The recorder of the audio room is the one not marked as using external audio; those at index
    // 1 and 2 are.
    QVERIFY(!CallsRecorder::existing(0)->isExternalAudio());
    QCOMPARE(CallsRecorder::existing(0)->locationPath(), folder);
    QCOMPARE(recordingFor(1), publisher());
    QVERIFY(CallsRecorder::existing(1)->isExternalAudio());
    QCOMPARE(CallsRecorder::existing(1)->locationPath(), folder);
    // No participant has been chosen, so the recorder for subscriptions stays unused although the
    // whole call is recorded.
    QVERIFY(!recording(2));
    QCOMPARE(log.count(recordLine(0)), 1);
    QCOMPARE(log.count(recordLine(1)), 1);
    // Again while on: the connections keep their mode and write no line.
    manager()->setRecordingEnabled(true, folder);
    // One line for the audio room and one for the publisher make 2; a restart by the second switch
    // would raise the count to 4 or more.
    QCOMPARE(log.count(QStringLiteral("Set record mode")), 2);
    QCOMPARE(recordingFor(0), audioRoom());
    QCOMPARE(recordingFor(1), publisher());
    {
        // Counted after the repeated switch, so it also shows that recording went on. The block
        // ends before the recorders are switched off, which disconnects both counters first.
        const RecordCounter audio(0);
        const RecordCounter screen(1);
        QTRY_VERIFY_WITH_TIMEOUT(audio.count() >= kRecords && screen.count() >= kRecords, kWait);
    }

    manager()->setRecordingEnabled(false);
    QCOMPARE(audioRoom()->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(publisher()->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(audioRoom()->recordLocationPath().isEmpty());
    // Two connections were recording, so switching off writes two lines with mode -1.
    QCOMPARE(log.count(recordLine(-1)), 2);
    QVERIFY(!recording(0));
    QVERIFY(!recording(1));
    // File counts are polled, because a file may get its contents some time after the recorder has
    // been switched off.
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(folder, "Video local"), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(folder, "Audio only"), 1, kWait);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

void TestConferenceRecording::refusedWhileActive_data()
{
    QTest::addColumn<bool>("nullParticipant");
    QTest::addColumn<QString>("line");
    // The texts must match the logged lines to the letter, including the two spaces after the
    // first method name.
    QTest::newRow("null participant")
        << true
        << QStringLiteral(
               "ERROR - calls::manager - setParticipantRecordingEnabled()  "
               "participant id is null");
    // The id 77 belongs to no subscription, which makes the manager refuse it while the call is
    // active.
    QTest::newRow("unknown subscription")
        << false
        << QStringLiteral(
               "ERROR - calls::manager - setSubscriptionRecordingEnabled() "
               "video subscription is not found ( [subscriptionId] = 77 )");
}

// Refused switches in the active conference: one error line, nothing records.
void TestConferenceRecording::refusedWhileActive()
{
    QFETCH(bool, nullParticipant);
    QFETCH(QString, line);
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    const QString folder = folders_.filePath(QTest::currentDataTag());
    testsupport::LogRecorder log;
    if (nullParticipant)
        manager()->setRecordingEnabled(CallParticipantId(), true, folder);
    else
        manager()->setRecordingEnabled(tsubscriptionid(77), true, folder);
    // The same kind of switch was ignored silently outside a call; in an active call it has to
    // leave exactly one error line.
    QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QCOMPARE(log.count(QStringLiteral("Set record mode")), 0);
    QVERIFY(manager()->recordedParticipant().isNull());
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index)
        QVERIFY(!recording(index));
    QVERIFY(!QFileInfo::exists(folder));
}

// One participant's recording follows the subscription showing it: one made
// later for it records itself once connected, with the whole call's folder;
// recording another participant moves the recording to that one's
// subscription; the whole call's off stops it.
void TestConferenceRecording::participant()
{
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    const CallParticipantId b(kUserB);
    const CallParticipantId c(kUserC);
    const QString whole = folders_.filePath(QStringLiteral("participants-whole"));
    // This folder stays uncreated: B's subscription is made after the choice and records into the
    // whole call's folder, which is checked further down.
    const QString ofB = folders_.filePath(QStringLiteral("participant-b"));
    const QString ofC = folders_.filePath(QStringLiteral("participant-c"));
    const QString ofSubscription = folders_.filePath(QStringLiteral("subscription-c"));

    // B is chosen while nobody shows it: nothing records yet.
    manager()->setRecordingEnabled(true, whole);
    QCOMPARE(recordingFor(0), audioRoom());
    QCOMPARE(recordingFor(1), publisher());
    manager()->setRecordingEnabled(b, true, ofB);
    QCOMPARE(manager()->recordedParticipant(), b);
    QVERIFY(!recording(2));

    // C's subscription is not recorded; B's, made after the choice, records
    // itself once connected, into the whole call's folder.
    cameraOn(peerC_, keyIdC_);
    const tsubscriptionid showsC = subscribeConnected(c);
    QVERIFY2(showsC != 0, qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))));
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(!recording(2));
    cameraOn(peerB_, accounts_.peerKeyId);
    const tsubscriptionid showsB = subscribeConnected(b);
    QVERIFY2(showsB != 0, qPrintable(bridge_->mediaLog().join(QLatin1String(" | "))));
    // Polled, because the subscription may already count as connected a moment before it switches
    // its own recording on.
    QTRY_COMPARE_WITH_TIMEOUT(subscription(showsB)->recordMode(), qint32(crv::voxalin::VideoRemote),
                              kWait);
    QCOMPARE(subscription(showsB)->recordLocationPath(), whole);
    QCOMPARE(recordingFor(2), subscription(showsB));
    QVERIFY(CallsRecorder::existing(2)->isExternalAudio());
    QCOMPARE(CallsRecorder::existing(2)->locationPath(), whole);
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::Off));
    {
        // Lets the recorder take 50 frames before it is moved away from B, so that B's file has
        // contents to be counted.
        const RecordCounter frames(2);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= kRecords, kWait);
    }

    // Another participant: B's subscription stops, C's records into its
    // folder.
    testsupport::LogRecorder log;
    // C's subscription is already connected, so it records at once and into the folder given here,
    // unlike B's, which came later and took the whole call's folder.
    manager()->setRecordingEnabled(c, true, ofC);
    QCOMPARE(manager()->recordedParticipant(), c);
    QCOMPARE(subscription(showsB)->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::VideoRemote));
    QCOMPARE(subscription(showsC)->recordLocationPath(), ofC);
    QCOMPARE(recordingFor(2), subscription(showsC));
    QCOMPARE(CallsRecorder::existing(2)->locationPath(), ofC);
    // Moving the recording costs one line for B going off and one for C going on; the audio room
    // and the publisher write none.
    QCOMPARE(log.count(recordLine(-1)), 1);
    QCOMPARE(log.count(recordLine(2)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(whole, "Video remote"), 1, kWait);
    QVERIFY(!QFileInfo::exists(ofB));
    {
        const RecordCounter frames(2);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= kRecords, kWait);
    }

    // One subscription on its own, off and on again into another folder.
    manager()->setRecordingEnabled(showsC, false);
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(!recording(2));
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(ofC, "Video remote"), 1, kWait);
    // A third folder keeps the two recordings of C apart, so each folder is expected to hold
    // exactly one remote file.
    manager()->setRecordingEnabled(showsC, true, ofSubscription);
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::VideoRemote));
    QCOMPARE(recordingFor(2), subscription(showsC));
    QCOMPARE(CallsRecorder::existing(2)->locationPath(), ofSubscription);
    {
        // The publisher has been recording since the start of this test; counting on it again
        // shows that the changes to subscriptions left it alone.
        const RecordCounter screen(1);
        const RecordCounter frames(2);
        QTRY_VERIFY_WITH_TIMEOUT(screen.count() >= kRecords && frames.count() >= kRecords, kWait);
    }

    // The whole call's off also stops the recorded participant's
    // subscription.
    manager()->setRecordingEnabled(false);
    QCOMPARE(audioRoom()->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(publisher()->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(subscription(showsC)->recordMode(), qint32(crv::voxalin::Off));
    QCOMPARE(subscription(showsB)->recordMode(), qint32(crv::voxalin::Off));
    // The whole call's off also forgets the chosen participant, so a later subscription showing C
    // would not start recording by itself.
    QVERIFY(manager()->recordedParticipant().isNull());
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index)
        QVERIFY(!recording(index));
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(whole, "Video local"), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(ofSubscription, "Video remote"), 1, kWait);
}

// A subscription switched onto the recorded participant records it, with the
// whole call's folder; a removed subscription ends its recording.
void TestConferenceRecording::switchedSubscription()
{
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
    const CallParticipantId b(kUserB);
    const CallParticipantId c(kUserC);
    // Both subscriptions are left over from participant(), which stops their recording but does
    // not unsubscribe them, so they are looked up and not requested again.
    const tsubscriptionid showsB = shownBy(b);
    const tsubscriptionid showsC = shownBy(c);
    QVERIFY(showsB != 0 && showsC != 0);
    const QString whole = folders_.filePath(QStringLiteral("switched-whole"));
    const QString ofC = folders_.filePath(QStringLiteral("switched-c"));

    manager()->setRecordingEnabled(true, whole);
    manager()->setRecordingEnabled(c, true, ofC);
    QCOMPARE(recordingFor(2), subscription(showsC));
    {
        const RecordCounter frames(2);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= kRecords, kWait);
    }
    // Removing the subscription frees recorder 2 but keeps C as the chosen participant. The switch
    // below relies on that: it is what makes B's former subscription start recording.
    manager()->unsubscribeVideo(showsC);
    QVERIFY(!manager()->subscriptions().contains(showsC));
    QVERIFY(!recording(2));
    QCOMPARE(manager()->recordedParticipant(), c);
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(ofC, "Video remote"), 1, kWait);

    QCOMPARE(subscription(showsB)->recordMode(), qint32(crv::voxalin::Off));
    // The id stays the same and just the participant behind it changes from B to C. Recording then
    // goes to the whole call's folder and not to the one given with C, as with a subscription made
    // after the choice.
    manager()->switchSubscriptionTo(showsB, c);
    QCOMPARE(call()->subscriptionParticipant(qint32(showsB)), c);
    QCOMPARE(subscription(showsB)->recordMode(), qint32(crv::voxalin::VideoRemote));
    QCOMPARE(subscription(showsB)->recordLocationPath(), whole);
    QCOMPARE(recordingFor(2), subscription(showsB));
    QCOMPARE(CallsRecorder::existing(2)->locationPath(), whole);
    // The manager's own state was checked right after the call; this line shows that the switch
    // has also reached the media server.
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("switched %1 %2").arg(kVideoCallId).arg(showsB)),
                             kWait);
    {
        // Counts records after the server has switched, so the frames come from the subscription
        // in its new role.
        const RecordCounter frames(2);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= kRecords, kWait);
    }

    manager()->setRecordingEnabled(false);
    QCOMPARE(subscription(showsB)->recordMode(), qint32(crv::voxalin::Off));
    QVERIFY(manager()->recordedParticipant().isNull());
    for (qint32 index = 0; index < CallsRecorder::kCount; ++index)
        QVERIFY(!recording(index));
    // The folder holds one remote file, from the switched subscription, and one of the own screen;
    // C's earlier file went to the other folder.
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(whole, "Video remote"), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(recordFiles(whole, "Video local"), 1, kWait);

    // A leaves the regular conference; it ends when B and C have left too.
    manager()->dropCall(crv::DropForAll);
    QTRY_COMPARE_WITH_TIMEOUT(call()->state(), qint32(crv::INACTIVE), kWait);
    peerB_.command("drop");
    peerC_.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(peerB_.state(), int(crv::INACTIVE), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peerC_.state(), int(crv::INACTIVE), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(logged(QString("destroyed %1").arg(kVideoCallId)), kWait);
    // The log is read once at the end, so an error line from any of the earlier tests it still
    // holds fails here as well.
    for (const QString& line : bridge_->mediaLog())
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
    QVERIFY(facade_.errors.isEmpty());
}

int main(int argc, char** argv)
{
    // A captures this X server's screen, where a window manager takes the
    // shared window; the windows of Qt stay off screen.
    testsupport::WindowManagerScope windowManager(QStringLiteral("640x480x24"));
    if (!windowManager.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    // Qt chooses its platform plugin when the application object is constructed, so this has to be
    // set before QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // User data goes to a temporary home that is declared before the application, so it is removed
    // after the application has been destroyed.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Registered by address, so it has to outlive the test run; as a local declared before the
    // test object it is destroyed after it.
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    TestConferenceRecording test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conferencerecording.moc"
