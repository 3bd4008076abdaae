/*
 * Checks CallEntity, the record of one call, by calling its setters and reading back getters,
 * reports and signal counts, with no Context behind it. A slot with a _data partner runs once for
 * each row that partner adds, fetching the columns by name. Two tests control time through the
 * fake counters at the top: one replaces the entity's local time source, the other restarts the
 * application clock on fake tick functions. Both settings outlive the entity under test, so each
 * of these tests puts the default back at its end.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "app/core/clock.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"

using namespace crv;

namespace {

// Seconds handed out by fakeLocalTime(). ratingDue() moves it by hand, so an hour's call takes no
// waiting.
qint64 fakeNow = 0;

// Passed by address to setLocalTimeSource(). A plain function carries no state of its own, so the
// value it returns sits in fakeNow.
qint64 fakeLocalTime()
{
    return fakeNow;
}

// Application clock ticks, one a millisecond.
quint64 fakeAwakeMs = 0;
// Time spent asleep. Only fakeWithSleepTicks() adds it, which lets a test tell a duration that
// counts sleep from one that doesn't.
quint64 fakeSleptMs = 0;

quint64 fakeAwakeTicks()
{
    return fakeAwakeMs;
}

// With 15000 awake and 50000 slept this gives 65000, while fakeAwakeTicks() gives 15000.
quint64 fakeWithSleepTicks()
{
    return fakeAwakeMs + fakeSleptMs;
}

}  // namespace

class TestCallEntity : public QObject {
    Q_OBJECT
private slots:
    void identityText_data();
    void identityText();
    void activeStates_data();
    void activeStates();
    void stateAndFlagNotices();
    void subscriptions();
    void jsonReport();
    void textReportAndDiagnostics();
    void resetValues();
    void ratingNeedsTwoDisconnections();
    void ratingDue_data();
    void ratingDue();
    void durationOnAppClock_data();
    void durationOnAppClock();
    void mediaPermission_data();
    void mediaPermission();
    void speakingWithoutConferenceModel();
    void managerOwnsOneRecord();
};

void TestCallEntity::identityText_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<qint64>("peer");
    QTest::addColumn<qint64>("callId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("unassigned");
    // The text is the call id, then the peer id as rid and the account as orgid.
    QTest::newRow("assigned") << 5 << qint64(1002) << qint64(77) << "77<rid:1002,orgid:5>" << false
                              << false;
    // An account with call id 0 is unassigned but not empty.
    QTest::newRow("being set up") << 5 << qint64(1002) << qint64(0) << "0<rid:1002,orgid:5>"
                                  << false << true;
    // The call id prints as unsigned: -1 has all 64 bits set and comes out as 2^64 - 1. The peer
    // id keeps its sign.
    QTest::newRow("above 2^63") << 1 << qint64(-3) << qint64(-1)
                                << "18446744073709551615<rid:-3,orgid:1>" << false << false;
    // Without an account the id is empty, and an empty id doesn't count as unassigned, although
    // its call id is 0 as well.
    QTest::newRow("no account") << 0 << qint64(4) << qint64(0) << "0<rid:4,orgid:0>" << true
                                << false;
}

void TestCallEntity::identityText()
{
    QFETCH(qint32, account);
    QFETCH(qint64, peer);
    QFETCH(qint64, callId);
    const CallId id(account, PeerId{PeerId::Chat, peer}, callId);
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(bool, unassigned);
    QCOMPARE(id.toString(), text);
    QCOMPARE(id.isEmpty(), empty);
    QCOMPARE(id.isUnassigned(), unassigned);
    QVERIFY(id == CallId(account, PeerId{PeerId::Chat, peer}, callId));
    // The peer's type takes part in the comparison: the same number under another type is another
    // call.
    QVERIFY(!(id == CallId(account, PeerId{PeerId::AnonymousChat, peer}, callId)));
}

void TestCallEntity::activeStates_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("active");
    // Indexed by the state's number: 0, 5, 6 and 9 are inactive, the other six active.
    const bool expected[] = {false, true, true, true, true, false, false, true, true, false};
    for (qint32 s = 0; s < 10; ++s)
        QTest::addRow("state %d", s) << s << expected[s];
    // Numbers outside the table must count as active, so an unknown state is treated as a call in
    // progress and not as no call.
    QTest::newRow("10") << 10 << true;
    QTest::newRow("negative") << -1 << true;
}

void TestCallEntity::activeStates()
{
    QFETCH(qint32, state);
    CallEntity call;
    call.setState(state);
    QFETCH(bool, active);
    QCOMPARE(call.isActive(), active);
    QCOMPARE(isActiveCallState(state), call.isActive());
}

void TestCallEntity::stateAndFlagNotices()
{
    CallEntity call;
    QSignalSpy states(&call, &CallEntity::stateChanged);
    QSignalSpy data(&call, &CallEntity::dataChanged);
    call.setState(ACTIVE);
    // Repeating the current state must stay silent, or the count below would be 2.
    call.setState(ACTIVE);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(0).value<CallStates>(), ACTIVE);

    call.setFlags(Incoming | Scheduled, true);
    call.setFlags(Incoming, true);
    // The spy has counted since before the setState() calls, so this pins the total for everything
    // so far, not what setFlags() emits alone.
    QCOMPARE(data.size(), 2);
    QVERIFY(call.isIncoming());
    QVERIFY(call.isScheduledCall());
    call.setConference(true);
    // The Scheduled bit was set above, but a conference no longer counts as a scheduled call.
    QVERIFY(!call.isScheduledCall());
    call.setFlags(Incoming, false);
    QVERIFY(!call.isIncoming());
    // This test never sets Accepted, so testFlags() passes when at least one of the given bits is
    // set. It also shows that setConference() left Scheduled in place.
    QVERIFY(call.testFlags(Scheduled | Accepted));

    call.setIdentity(CallId(7, PeerId{PeerId::Chat, 12}, 0));
    // The key is made of account and peer; the call id has no part in it.
    QCOMPARE(call.peerKey(), (base::OrganizationPeerId{7, PeerId{PeerId::Chat, 12}}));
    // No Context for the account: no peer, no conference.
    QCOMPARE(call.peer(), nullptr);
    QCOMPARE(call.conferenceCall(), nullptr);
    QCOMPARE(call.duration(), 0);
    call.activate();
    QVERIFY(call.activationTime() > 0);
    // Runs on real time. The 5 s bound leaves room for a slow machine, yet still catches a
    // duration counted from zero instead of from the activation.
    QVERIFY(call.duration() >= 0 && call.duration() < 5);
}

void TestCallEntity::subscriptions()
{
    CallEntity call;
    QSignalSpy data(&call, &CallEntity::dataChanged);
    // -1 means no substream is known for that subscription.
    QCOMPARE(call.subscriptionSubstream(4), -1);
    // A substream of 2 creates no entry, while 1 does just below.
    call.setSubscriptionSubstream(4, 2);
    QCOMPARE(call.subscriptionCount(), 0);
    call.setSubscriptionSubstream(4, 1);
    QCOMPARE(call.subscriptionCount(), 1);
    QCOMPARE(call.subscriptionSubstream(4), 1);
    call.setSubscriptionSubstream(4, 1);
    // One notice in total for three calls, of which just one changed anything.
    QCOMPARE(data.size(), 1);

    const base::CallParticipantId user(qint64(55));
    // An empty participant id creates no entry either.
    call.setSubscriptionParticipant(9, base::CallParticipantId());
    QCOMPARE(call.subscriptionCount(), 1);
    call.setSubscriptionParticipant(9, user);
    call.setSubscriptionParticipant(6, user);
    // Two subscriptions may hold the same participant. The lookup gives the lower id, 6, though 9
    // was added first.
    QCOMPARE(call.subscriptionIdOf(user), 6);
    // 0 is the answer for no match, so it can't serve as a subscription id in this lookup.
    QCOMPARE(call.subscriptionIdOf(base::CallParticipantId(qint64(56))), 0);
    // An entry made through its participant still has no substream.
    QCOMPARE(call.subscriptionSubstream(9), -1);

    data.clear();
    // Removing an unknown id changes nothing and must send no notice.
    call.removeSubscription(77);
    QCOMPARE(data.size(), 0);
    call.removeSubscription(6);
    QCOMPARE(data.size(), 1);
    // With 6 gone, the lookup falls back to the participant's other subscription.
    QCOMPARE(call.subscriptionIdOf(user), 9);

    call.setOffer(VideoSub, QStringLiteral("sub offer"), 9);
    QCOMPARE(call.offer(VideoSub, 9), QStringLiteral("sub offer"));
    // Offers of VideoSub are kept for each subscription id, so asking without the id doesn't find
    // the one stored under 9.
    QVERIFY(call.offer(VideoSub).isEmpty());
    call.clearRtcInfo(VideoSub, 9);
    QVERIFY(call.offer(VideoSub, 9).isEmpty());
    // clearRtcInfo() drops the connection texts but keeps the subscription and its participant.
    QCOMPARE(call.subscriptionParticipant(9), user);
}

void TestCallEntity::jsonReport()
{
    CallEntity call;
    // Nothing was stored under 42; the report must still be valid JSON with its full set of keys.
    const QJsonObject empty =
        QJsonDocument::fromJson(call.report(VideoSub, true, 42).toUtf8()).object();
    // The list can be compared in this order because QJsonObject keeps its keys sorted. The
    // spelling is compared letter by letter.
    QCOMPARE(empty.keys(), (QStringList{"iceCandidatesLocal", "iceCandidatesRemote", "sdpAnswer",
                                        "sdpOffer", "statictics"}));
    QCOMPARE(empty.value("sdpOffer").toString(), QString());
    QVERIFY(empty.value("iceCandidatesLocal").toArray().isEmpty());
    QCOMPARE(empty.value("statictics"), QJsonValue(QString()));

    // Text holding a JSON object is embedded as an object, while other text stays a string. The
    // checks below read sdpOffer as an object and sdpAnswer as a string.
    call.setOffer(P2P, QStringLiteral("{\"sdp\":\"v=0\"}"));
    call.setAnswer(P2P, QStringLiteral("plain answer"));
    call.addLocalCandidate(P2P, QStringLiteral("{\"c\":1}"));
    // An array is valid JSON but not an object, so it's expected back as the string "[1]".
    call.addLocalCandidate(P2P, QStringLiteral("[1]"));
    const QJsonObject full = QJsonDocument::fromJson(call.report(P2P, true).toUtf8()).object();
    QCOMPARE(full.value("sdpOffer").toObject().value("sdp").toString(), QStringLiteral("v=0"));
    QCOMPARE(full.value("sdpAnswer").toString(), QStringLiteral("plain answer"));
    const QJsonArray local = full.value("iceCandidatesLocal").toArray();
    QCOMPARE(local.size(), 2);
    QCOMPARE(local.at(0).toObject().value("c").toInt(), 1);
    QCOMPARE(local.at(1).toString(), QStringLiteral("[1]"));
}

void TestCallEntity::textReportAndDiagnostics()
{
    CallEntity call;
    QCOMPARE(call.diagnosticsText(), QString());
    call.setOffer(P2P, QStringLiteral("O"));
    call.addRemoteCandidate(P2P, QStringLiteral("r1"));
    call.setStatistics(P2P, QStringLiteral("S"));
    // Sections without data keep their headings: the missing answer and the missing local
    // candidates leave just blank lines.
    const QString report = QStringLiteral(
        "\nOffer SDP:\nO\n\nAnswer SDP:\n\n\nLocal ICE candidates:\n\nRemote ICE "
        "candidates:\nr1\n\nStatistics:\nS");
    QCOMPARE(call.report(P2P, false), report);
    // A one-to-one call gives a single block: a heading, the same text as report(), and a closing
    // line break.
    QCOMPARE(call.diagnosticsText(),
             QStringLiteral("=============\nCommon\n=============\n") + report + "\n");

    // From here on the text is split by stream, with blocks for those that hold data.
    call.setConference(true);
    call.setOffer(VideoPublish, QStringLiteral("P"));
    call.setOffer(VideoSub, QStringLiteral("V"), 3);
    call.setSubscriptionParticipant(3, base::CallParticipantId(qint64(8)));
    const QString text = call.diagnosticsText();
    QVERIFY(text.startsWith(QStringLiteral("=============\nVideoPublish\n=============\n")));
    // The heading is built from the subscription id 3 and the participant id 8.
    QVERIFY(text.contains(QStringLiteral("=============\nVideoSub_3_rid_8\n=============\n")));
    QVERIFY(!text.contains(QStringLiteral("AudioRoom")));
    // P2P was filled earlier in this test, yet a conference doesn't print its block.
    QVERIFY(!text.contains(QStringLiteral("Common")));
}

void TestCallEntity::resetValues()
{
    CallEntity call;
    call.setIdentity(CallId(3, PeerId{PeerId::User, 9}, 11));
    call.setState(ACTIVE);
    call.setFlags(MicrophoneMuted, true);
    // This flag is on by default, so it's switched off here to show that reset() switches it on
    // again.
    call.setConnectionFlags(SeparateDesktopTrack, false);
    // The second argument is what sets RelayOnly, checked on the next line.
    call.setTurnConfigs({config::TurnConfig(QStringLiteral("turn:1.2.3.4"), "u", "p")}, true);
    QVERIFY(call.testConnectionFlags(RelayOnly));
    call.setDesktopCaptureSourceId(voxalin::DesktopCaptureSourceId{1, 99, 2});
    call.setCallType(Audio);
    call.setMediaRole(Participant);
    call.setJoinToken(QStringLiteral("tok"));
    call.setSubscriptionSubstream(5, 0);
    call.countDisconnection();
    call.activate();
    QVERIFY(call.isValid());

    // Created after the setup, so that the counts below belong to reset() alone.
    QSignalSpy states(&call, &CallEntity::stateChanged);
    QSignalSpy data(&call, &CallEntity::dataChanged);
    call.reset();
    // The state falls from ACTIVE to INACTIVE without stateChanged. A listener that must notice a
    // reset has to watch dataChanged.
    QCOMPARE(states.size(), 0);
    QCOMPARE(data.size(), 1);
    QCOMPARE(call.state(), qint32(INACTIVE));
    QVERIFY(call.identity().isEmpty());
    QVERIFY(call.peerId().isEmpty());
    QCOMPARE(call.flags(), 0);
    QVERIFY(call.testConnectionFlags(SeparateDesktopTrack));
    QVERIFY(!call.testConnectionFlags(RelayOnly));
    // -1 is the id when no desktop source is chosen.
    QCOMPARE(call.desktopCaptureSourceId().id, qint64(-1));
    QCOMPARE(call.callType(), -1);
    QCOMPARE(call.mediaRole(), -1);
    QVERIFY(call.turnConfigs().isEmpty());
    QVERIFY(call.joinToken().isEmpty());
    QCOMPARE(call.subscriptionCount(), 0);
    QCOMPARE(call.disconnectionCount(), 0);
    QCOMPARE(call.duration(), 0);
    QVERIFY(call.conferenceParams().type().defaultAllowedToSpeak());
    QVERIFY(!call.isValid());
}

void TestCallEntity::ratingNeedsTwoDisconnections()
{
    CallEntity call;
    call.activate();
    call.countDisconnection();
    // One disconnection is too few, whatever the duration.
    QVERIFY(!call.isRatingDue());
    call.countDisconnection();
    // Activated just now: not 60 s yet.
    QVERIFY(!call.isRatingDue());
}

void TestCallEntity::ratingDue_data()
{
    QTest::addColumn<int>("disconnections");
    QTest::addColumn<bool>("activated");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("due");
    // The rows sit on the limits: two disconnections and 60 s are just enough, while one
    // disconnection, 59 s or a missing activation each prevent the rating.
    QTest::newRow("two, a minute") << 2 << true << qint64(60) << true;
    QTest::newRow("three, an hour") << 3 << true << qint64(3600) << true;
    QTest::newRow("two, 59 s") << 2 << true << qint64(59) << false;
    QTest::newRow("one, an hour") << 1 << true << qint64(3600) << false;
    QTest::newRow("none, an hour") << 0 << true << qint64(3600) << false;
    QTest::newRow("never activated") << 3 << false << qint64(3600) << false;
}

void TestCallEntity::ratingDue()
{
    QFETCH(int, disconnections);
    QFETCH(bool, activated);
    QFETCH(qint64, seconds);
    QFETCH(bool, due);
    // Must precede activate(), so that the start and the later reading come from the same source:
    // 1700000060 - 1700000000 gives 60.
    CallEntity::setLocalTimeSource(&fakeLocalTime);
    fakeNow = 1700000000;
    CallEntity call;
    if (activated)
        call.activate();
    for (int i = 0; i < disconnections; ++i)
        call.countDisconnection();
    fakeNow += seconds;
    QCOMPARE(call.isRatingDue(), due);
    QCOMPARE(call.duration(), activated ? qint32(seconds) : 0);
    QCOMPARE(call.activationTime(), activated ? qint32(1700000000) : 0);
    // A null source brings back the default for the tests that follow.
    CallEntity::setLocalTimeSource(nullptr);
}

void TestCallEntity::durationOnAppClock_data()
{
    QTest::addColumn<qint64>("awakeMs");
    QTest::addColumn<qint64>("sleptMs");
    QTest::addColumn<qint32>("duration");
    QTest::addColumn<bool>("due");
    // Durations round down to whole seconds: 125400 ms gives 125, and 59999 ms in the next row
    // gives 59, still short of the minute.
    QTest::newRow("two minutes") << qint64(125400) << qint64(0) << 125 << true;
    QTest::newRow("59 s") << qint64(59999) << qint64(0) << 59 << false;
    // Sleep counts as call time: 10 s awake and 50 s asleep make 60 s, which is enough for the
    // rating.
    QTest::newRow("a minute, most asleep") << qint64(10000) << qint64(50000) << 60 << true;
    QTest::newRow("an hour") << qint64(3600000) << qint64(0) << 3600 << true;
    QTest::newRow("just activated") << qint64(0) << qint64(0) << 0 << false;
}

// The local time comes from the machine's date, which may be set back or
// forward during the call; the duration follows the time really spent.
void TestCallEntity::durationOnAppClock()
{
    QFETCH(qint64, awakeMs);
    QFETCH(qint64, sleptMs);
    QFETCH(qint32, duration);
    QFETCH(bool, due);
    // Starting above zero shows that the duration is a difference: 130400 - 5000 = 125400 ms in
    // the first row.
    fakeAwakeMs = 5000;
    fakeSleptMs = 0;
    appClock()->start(1000000, 1, &fakeAwakeTicks, &fakeWithSleepTicks);
    CallEntity call;
    // The date can't be predicted, so it's read before and after activate() and the activation
    // time must lie in between.
    const qint64 before = appClock()->localTime();
    call.activate();
    const qint64 after = appClock()->localTime();
    QVERIFY(call.activationTime() >= before && call.activationTime() <= after);
    call.countDisconnection();
    call.countDisconnection();
    fakeAwakeMs += quint64(awakeMs);
    fakeSleptMs += quint64(sleptMs);
    QCOMPARE(call.duration(), duration);
    QCOMPARE(call.isRatingDue(), due);
    // The activation time stays the machine's date of the start.
    QVERIFY(call.activationTime() >= before && call.activationTime() <= after);
    call.reset();
    QCOMPARE(call.duration(), 0);
    // Without arguments the clock leaves the fake ticks, which later tests don't advance.
    appClock()->start();
}

void TestCallEntity::mediaPermission_data()
{
    QTest::addColumn<bool>("conference");
    QTest::addColumn<int>("callType");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("videoAllowed");
    // Outside a conference the call type doesn't restrict video.
    QTest::newRow("one-to-one audio") << false << int(Audio) << int(Participant) << true;
    QTest::newRow("conference video") << true << int(Video) << int(Participant) << true;
    QTest::newRow("conference screen") << true << int(Screen) << int(Broadcaster) << true;
    QTest::newRow("conference audio") << true << int(Audio) << int(Participant) << false;
    QTest::newRow("broadcast viewer") << true << int(Video) << int(Viewer) << false;
    // -1 is what reset() leaves in both fields. Unknown values don't forbid video; an Audio type
    // or a Viewer role does.
    QTest::newRow("unknown type and role") << true << -1 << -1 << true;
}

void TestCallEntity::mediaPermission()
{
    QFETCH(bool, conference);
    QFETCH(int, callType);
    QFETCH(int, role);
    QFETCH(bool, videoAllowed);
    CallEntity call;
    call.setConference(conference);
    call.setCallType(callType);
    call.setMediaRole(role);
    QCOMPARE(call.isVideoAllowed(), videoAllowed);
    // No camera on this machine: never allowed.
    QVERIFY(!call.isCameraAllowed());
}

void TestCallEntity::speakingWithoutConferenceModel()
{
    // No Context, so no conference model: a conference counts as the user's
    // own unless it came in.
    CallEntity call;
    call.setConference(true);
    call.setIdentity(CallId(4, PeerId{PeerId::Chat, 8}, 9));
    QVERIFY(call.isOwn());
    QVERIFY(call.canSpeak());
    call.setFlags(RequestedToSpeak, true);
    // The flag is set, but a user who can already speak isn't shown as asking to.
    QVERIFY(!call.isRequestingToSpeak());
    // Incoming alone turns ownership off, and with it the right to speak, so the stored request
    // now counts.
    call.setFlags(Incoming, true);
    QVERIFY(!call.isOwn());
    QVERIFY(!call.canSpeak());
    QVERIFY(call.isRequestingToSpeak());
    call.setFlags(AllowedToSpeak, true);
    QVERIFY(call.canSpeak());
}

void TestCallEntity::managerOwnsOneRecord()
{
    calls::CallsManager* manager = calls::CallsManager::instance();
    QVERIFY(manager);
    // Repeated calls must give the same manager, as it holds the one call record.
    QCOMPARE(calls::CallsManager::instance(), manager);
    QVERIFY(manager->callEntity());
    QVERIFY(!manager->callEntity()->isActive());
    calls::CallsManager::deleteInstance();
    // After deletion, the next instance() builds a new manager with a record of its own. It's
    // deleted again so that none is left at exit.
    QVERIFY(calls::CallsManager::instance()->callEntity());
    calls::CallsManager::deleteInstance();
}

QTEST_GUILESS_MAIN(TestCallEntity)
#include "tst_callentity.moc"
