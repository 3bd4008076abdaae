// The video connections of a conference in the call manager: the table of
// subscriptions with its limit, refusals, moves and removals, the server's
// offers and candidates, retries of refused subscriptions and the publish
// errors. The loopback server answers the requests; the server's video
// notices are handed to the manager here.

#include <QtTest>

#include <QSignalSpy>

#include "calls/rtcproxy.h"
#include "tests/calls/signalling/conferencerig.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/userid.h"

using namespace conferencetest;
using crv::base::ConferenceCallParticipant;
using testsupport::LogRecorder;

namespace {

constexpr qint64 kCallId = 77;
// User id of the first other participant. participantRecord(kFirstOther + i) and other(i) share
// this numbering, so index 2 is user 303 in the model as well as in the offers.
constexpr qint32 kFirstOther = 301;

CallsManager* manager()
{
    return CallsManager::instance();
}

// A participant's state: connected, publishing with the camera on when
// `video`, else with nothing published.
QSharedPointer<conf::TL_conferenceCallParticipant> participantRecord(qint32 userId, bool video)
{
    using tl::core::TLBool;
    // The flags are positional, so their order matters. Only the third and fourth depend on
    // `video`, and they are opposite: true gives true, false.
    return QSharedPointer<conf::TL_conferenceCallParticipant>::create(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(userId)),
        QSharedPointer<conf::TL_callParticipantState>::create(
            TLBool(true), TLBool(false), TLBool(video), TLBool(!video), TLBool(true), TLBool(false),
            TLBool(true), TLBool(false), TLBool(false), TLBool(false)));
}

// The index counts from zero in the order in which enterVideoConference() adds the others, so
// other(i) has active video when i < publishing. With eight others the last one is other(7), user
// 308.
CallParticipantId other(int index)
{
    return CallParticipantId(qint64(kFirstOther + index));
}

}  // namespace

// Each test but retryDefault() first calls enterVideoConference(), then plays the server by
// handing offers and candidates straight to the manager. What the manager sends is read back
// through arrivals(), what it announces through signal spies, and what it refuses often only
// through its log lines.
class TestConferenceVideo : public ConferenceTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Selects the null output of OpenAL Soft, so that the run needs no sound device. It has to
        // be in the environment before the call library is initialised below.
        qputenv("ALSOFT_DRIVERS", "null");
        startConferenceCase();
        QVERIFY(crv::calls::initializeCallLibrary());
    }
    void cleanupTestCase() { endConferenceCase(); }
    void init()
    {
        startConferenceTest();
        // init() runs before every test function and every data row, so this also undoes the 0
        // that one row of subscribeErrors() writes into the shared timings.
        crv::calls::callsTimings().subscribeRetry = 50;
    }
    void cleanup() { endConferenceTest(); }

    void retryDefault();
    void seventhOfferDropped();
    void subscribeRefusals_data();
    void subscribeRefusals();
    void leavingParticipant_data();
    void leavingParticipant();
    void candidateBeforeOffer();
    void renegotiatedOffer();
    void subscribeErrors_data();
    void subscribeErrors();
    void publishErrors_data();
    void publishErrors();
    void substreamAndSwitch();
    void endedCallTakesNoVideo();

private:
    // An active conference in the chat, observed by the manager, with the
    // own participant and `others` other ones, the first `publishing` of
    // them with active video.
    crv::base::ConferenceCall* enterVideoConference(int others, int publishing);
    // A real session description with a video section, made by a local
    // publisher connection.
    QString videoOffer();
    // The server's offer of subscription `id` showing `participant`.
    void offer(qint32 id, const CallParticipantId& participant)
    {
        // Takes the identity from the call, so enterVideoConference() must have set it before. The
        // same session description serves every subscription; only the id and the participant
        // differ.
        manager()->signalingConferenceCallOffer(call()->identity(), offer_, tsubscriptionid(id),
                                                participant);
    }

    // Made on the first entry into a conference and reused by the later tests, since one test
    // object lives through the whole run. While it is empty, the next entry tries again to make
    // it.
    QString offer_;
};

// Fills the model first, then sets up the call and takes it through CONNECTING to ACTIVE, and only
// then hands the model to the manager. Returns null when the model does not give a conference, so
// callers wrap the result in QVERIFY.
crv::base::ConferenceCall* TestConferenceVideo::enterVideoConference(int others, int publishing)
{
    crv::base::ConferenceCall* conference =
        model()->addConferenceCall(kChat, kCallId, CallParticipantId(kUser),
                                   ConferenceCallType(ConferenceCallType::Democracy, true, true));
    if (!conference)
        return nullptr;
    // The own participant publishes video too, so that a refusal to subscribe to it cannot be put
    // down to missing video.
    conference->addParticipant(participantRecord(profiletest::kSelfId, true));
    // With others = 3 and publishing = 2, users 301 and 302 have active video and 303 has none.
    for (int i = 0; i < others; ++i)
        conference->addParticipant(participantRecord(kFirstOther + i, i < publishing));
    call()->setIdentity(CallId(kOrg, kChat, kCallId));
    call()->setConference(true);
    call()->setConferenceParams(
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Democracy, true, true), true));
    call()->setCallType(crv::Video);
    call()->setMediaRole(crv::Participant);
    call()->setState(crv::CONNECTING);
    call()->setState(crv::ACTIVE);
    manager()->setConferenceCall(conference);
    // Comes last because videoOffer() starts its connection with this call, which must be set up
    // by then.
    if (offer_.isEmpty())
        offer_ = videoOffer();
    return conference;
}

// Gives an empty string when the connection does not start or no offer comes within 20 seconds.
QString TestConferenceVideo::videoOffer()
{
    crv::calls::RtcProxy publisher(crv::VideoPublish);
    // The spy must be connected before createOffer(), or an offer emitted at once would be missed.
    QSignalSpy ready(&publisher, &crv::calls::RtcProxy::offerReady);
    if (!publisher.startConnection(*call()))
        return {};
    publisher.createOffer();
    // wait() reports only signals that arrive while it waits. If the offer was emitted inside
    // createOffer(), it returns false although the spy already holds the offer, hence the second
    // condition.
    if (!ready.wait(20000) && ready.isEmpty())
        return {};
    publisher.releaseConnection();
    return ready.first().first().toString();
}

// The record's defaults are those of the call control.
void TestConferenceVideo::retryDefault()
{
    // Looks at a freshly made record, because init() has already changed the shared one to 50.
    QCOMPARE(crv::calls::CallsTimings().subscribeRetry, 2000);
}

// Six offers fill the table while eight participants publish. After that neither an offer from the
// server nor a request of the manager's own may add a seventh subscription.
void TestConferenceVideo::seventhOfferDropped()
{
    QVERIFY(enterVideoConference(8, 8));
    // An empty offer would mean that videoOffer() failed; this stops the test before it blames the
    // manager.
    QVERIFY(offer_.contains("m=video"));
    QSignalSpy created(manager(), &CallsManager::subscriptionCreated);
    for (int i = 0; i < 6; ++i)
        offer(i + 1, other(i));
    QCOMPARE(created.size(), 6);
    // Subscription ids start at 1 and participants at index 0, so subscription 4 shows other(3),
    // user 304.
    QCOMPARE(manager()->subscriptions(), (QList<tsubscriptionid>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(call()->subscriptionParticipant(4), other(3));

    LogRecorder log;
    offer(7, other(6));
    QCOMPARE(created.size(), 6);
    QVERIFY(!manager()->proxy(crv::VideoSub, 7));
    // The surplus offer is dropped without an error line. The recorder starts after the six
    // accepted offers, so it sees the seventh alone.
    QCOMPARE(log.count("ERROR"), 0);
    QVERIFY(!manager()->subscribeVideo(other(7)));
    // Users 307 and 308 still publish and are not shown, so the missing request is due to the full
    // table and not to a lack of participants to choose from.
    manager()->subscribeAnyVideo();
    QVERIFY(marker());
    QVERIFY(arrivals(conf::TLPSubscribeVideo::kTypeId).isEmpty());
}

// `situation` names the extra setup a row needs. It is empty where the participant alone is the
// reason for the refusal: the test enters with two others and one publishing, so 302 has no video
// and 999 is not in the model.
void TestConferenceVideo::subscribeRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<qint64>("participant");
    QTest::newRow("inactive call") << "inactive" << qint64(kFirstOther);
    QTest::newRow("no conference model") << "no model" << qint64(kFirstOther);
    QTest::newRow("already shown") << "shown" << qint64(kFirstOther);
    QTest::newRow("request pending") << "pending" << qint64(kFirstOther);
    QTest::newRow("own participant") << "" << qint64(profiletest::kSelfId);
    QTest::newRow("no active video") << "" << qint64(kFirstOther + 1);
    QTest::newRow("not in the conference") << "" << qint64(999);
}

// Prepares the row's situation, then makes the same call in each of them. Counting the requests as
// well as checking the result shows that the refusal happens before anything is sent.
void TestConferenceVideo::subscribeRefusals()
{
    QFETCH(QString, situation);
    QFETCH(qint64, participant);
    QVERIFY(enterVideoConference(2, 1));
    const CallParticipantId id(participant);
    int expectedSent = 0;
    if (situation == "inactive") {
        call()->setState(crv::DISCONNECTING);
    } else if (situation == "no model") {
        manager()->setConferenceCall(nullptr);
    } else if (situation == "shown") {
        offer(5, id);
        QVERIFY(manager()->proxy(crv::VideoSub, 5));
    } else if (situation == "pending") {
        // This first request is accepted and reaches the server, so one arrival is expected; the
        // second call below must not add another.
        QVERIFY(manager()->subscribeVideo(id));
        expectedSent = 1;
    }
    QVERIFY(!manager()->subscribeVideo(id));
    QVERIFY(marker());
    const QList<testserver::ClientItem> sent = arrivals(conf::TLPSubscribeVideo::kTypeId);
    QCOMPARE(sent.size(), expectedSent);
    if (expectedSent) {
        const auto request = requestOf<conf::TLPSubscribeVideo>(sent[0]);
        QVERIFY(request);
        QCOMPARE(request->participant->asInputConferenceParticipant()->userId.value, kFirstOther);
        auto* layers = request->substreamParams->asInputVideoSubstreamParamsSVC();
        QVERIFY(layers);
        // A new subscription asks for the lowest spatial layer, 0, with temporal layer 2.
        // substreamAndSwitch() shows that a change of substream alters the spatial layer and keeps
        // the temporal one.
        QCOMPARE(layers->spatialLayer.value, 0);
        QCOMPARE(layers->temporalLayer.value, 2);
    }
}

void TestConferenceVideo::leavingParticipant_data()
{
    QTest::addColumn<int>("publishing");
    QTest::addColumn<qint64>("replacement");
    // The second participant is shown too; the third one is free.
    QTest::newRow("moved to a free participant") << 3 << qint64(kFirstOther + 2);
    // Here 301 and 302 publish and both are shown, so when 301 leaves only 303 is unshown, and it
    // has no video. A replacement of 0 stands for none.
    QTest::newRow("nobody left to show") << 2 << qint64(0);
}

// Subscriptions 1 and 2 show users 301 and 302; then 301 starts to leave. The manager either moves
// subscription 1 to another publisher who is not shown yet or removes it.
void TestConferenceVideo::leavingParticipant()
{
    QFETCH(int, publishing);
    QFETCH(qint64, replacement);
    crv::base::ConferenceCall* conference = enterVideoConference(3, publishing);
    QVERIFY(conference);
    offer(1, other(0));
    offer(2, other(1));
    QSignalSpy switched(manager(), &CallsManager::subscriptionVideoSwitched);
    QSignalSpy removed(manager(), &CallsManager::subscriptionRemoved);

    // Only the model is changed here. The manager observes it and must react by itself, without a
    // call from the test.
    conference->participant(other(0))->setFlag(ConferenceCallParticipant::IsLeaving, true);
    QVERIFY(marker());
    const QList<testserver::ClientItem> sent = arrivals(conf::TLPSwitchVideo::kTypeId);
    if (replacement) {
        // A move keeps the subscription id and its proxy. Only the participant changes, from 301
        // to 303, and the server is told with a single switch request.
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched[0][0].value<tsubscriptionid>(), tsubscriptionid(1));
        QCOMPARE(switched[0][1].value<CallParticipantId>(), CallParticipantId(replacement));
        QCOMPARE(call()->subscriptionParticipant(1), CallParticipantId(replacement));
        QVERIFY(manager()->proxy(crv::VideoSub, 1));
        QVERIFY(removed.isEmpty());
        QCOMPARE(sent.size(), 1);
        const auto request = requestOf<conf::TLPSwitchVideo>(sent[0]);
        QCOMPARE(request->subscriptionId.value, 1);
        QCOMPARE(request->participant->asInputConferenceParticipant()->userId.value,
                 qint32(replacement));
    } else {
        // With nobody to move to, the proxy and the participant entry of subscription 1 both go,
        // and no switch request is sent.
        QVERIFY(switched.isEmpty());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0][0].value<tsubscriptionid>(), tsubscriptionid(1));
        QVERIFY(!manager()->proxy(crv::VideoSub, 1));
        QVERIFY(call()->subscriptionParticipant(1).isNull());
        QVERIFY(sent.isEmpty());
    }
    // In both rows the subscription of the participant who stays is left as it was.
    QCOMPARE(call()->subscriptionParticipant(2), other(1));
}

// A candidate for an unknown subscription is logged and dropped, not stored for later. The same
// candidate is handed in twice, so the offer between the two is all that makes the difference.
void TestConferenceVideo::candidateBeforeOffer()
{
    QVERIFY(enterVideoConference(1, 1));
    LogRecorder log;
    const QString candidate = crv::calls::RtcProxy::candidatePayload("candidate:1 1 udp 1 x", 0);
    manager()->signalingConferenceCallSubscriberCandidate(call()->identity(), 3, candidate);
    QCOMPARE(log.count(QStringLiteral("signalingConferenceCallSubscriberCandidate() ignored ( "
                                      "[callId] = %1, [subscriptionId] = 3 )")
                           .arg(call()->identity().toString())),
             1);
    QVERIFY(call()->remoteCandidates(crv::VideoSub, 3).isEmpty());
    // Once the offer is there the candidate is kept.
    offer(3, other(0));
    manager()->signalingConferenceCallSubscriberCandidate(call()->identity(), 3, candidate);
    QCOMPARE(call()->remoteCandidates(crv::VideoSub, 3), QStringList{candidate});
}

// An offer for an existing subscription is refused unless its connection is renegotiating. The
// test goes through refused, accepted and refused again on one subscription id.
void TestConferenceVideo::renegotiatedOffer()
{
    QVERIFY(enterVideoConference(2, 2));
    offer(1, other(0));
    crv::calls::RtcProxy* subscription = manager()->proxy(crv::VideoSub, 1);
    QVERIFY(subscription);
    LogRecorder log;
    offer(1, other(0));
    // The text must match the manager's log line letter by letter, including the spelling
    // "subscribtion".
    QCOMPARE(log.count("signalingConferenceCallOffer() video subscribtion ( 1 ) already exists"),
             1);

    // The connection asks for a new offer; it goes to the same proxy.
    subscription->OnIceFailed();
    subscription->OnRenegotiationNeeded();
    // The request reaches the server asynchronously, so the test waits for it before looking at
    // the state of the proxy.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPRequestConnectionRenegotiation::kTypeId).size(), 1,
                              20000);
    QVERIFY(subscription->isRenegotiating());
    // With the remote description cleared, the next offer can be taken. Once that offer has set it
    // again, the one after is refused as already set.
    QVERIFY(!subscription->isRemoteDescriptionSet());
    offer(1, other(1));
    // The same pointer shows that the offer went into the existing connection. An accepted offer
    // may also name another participant: subscription 1 now shows 302 instead of 301.
    QCOMPARE(manager()->proxy(crv::VideoSub, 1), subscription);
    QVERIFY(subscription->isRemoteDescriptionSet());
    QCOMPARE(call()->subscriptionParticipant(1), other(1));
    offer(1, other(0));
    QCOMPARE(log.count("signalingConferenceCallOffer() video subscribtion ( 1 ) offer already set"),
             1);
    QCOMPARE(call()->subscriptionParticipant(1), other(1));
}

// `sends` counts the subscribe requests up to the point where the refusal is dealt with: 2 is the
// first request and its retry, 1 means no retry was sent. Only the first two rows lead to a
// resend.
void TestConferenceVideo::subscribeErrors_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<int>("sends");
    QTest::newRow("already subscribed")
        << bodyOf(tl::TL_errorBadRequestAlreadySubscribed()) << false << 2;
    QTest::newRow("not a publisher")
        << bodyOf(tl::TL_errorBadRequestUserNotPublisher()) << false << 2;
    QTest::newRow("already subscribed, participant gone")
        << bodyOf(tl::TL_errorBadRequestAlreadySubscribed()) << true << 1;
    QTest::newRow("another error") << bodyOf(tl::TL_errorBadRequestWrongState()) << false << 1;
}

// Tells apart the refusals that are retried, those whose retry lapses because the participant has
// gone, and those that are given up at once.
void TestConferenceVideo::subscribeErrors()
{
    QFETCH(QByteArray, error);
    QFETCH(bool, leaves);
    QFETCH(int, sends);
    // A participant who leaves does so before the error arrives, and the
    // retry runs as soon as the error is handled.
    if (leaves)
        crv::calls::callsTimings().subscribeRetry = 0;
    crv::base::ConferenceCall* conference = enterVideoConference(1, 1);
    QVERIFY(conference);
    // Refused once; a resend is answered.
    rig_.sessions->setRule(conf::TLPSubscribeVideo::kTypeId,
                           RequestRule(Reply::Error, error, leaves ? 300 : 0, 1));
    LogRecorder log;
    // In the leaving row the rule holds the error back by 300, so the removal that follows this
    // call comes before it. The other rows use 0.
    QVERIFY(manager()->subscribeVideo(other(0)));
    if (leaves)
        conference->removeParticipant(other(0));
    // The rid in the log line is the participant's user id. Waiting for the line makes sure that
    // the refusal has been handled before the steps below.
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("ERROR - calls::rpcsender - TLPSubscribeVideo( [rid] = 301 ) Error::"), 1, 20000);
    if (sends == 2) {
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(conf::TLPSubscribeVideo::kTypeId).size(), 2, 20000);
        // After the resend the participant still counts as taken, so asking for it once more is
        // refused.
        QVERIFY(!manager()->subscribeVideo(other(0)));
        return;
    }
    if (leaves) {
        // The retry has run; back in the conference, the participant can
        // be asked for again.
        QCoreApplication::processEvents();
        // Without this the request below would be refused for another reason: a participant who is
        // not in the conference cannot be subscribed to.
        conference->addParticipant(participantRecord(kFirstOther, true));
    }
    // The request was let go: the participant can be asked for again (the
    // macro evaluates its condition more than once).
    bool again = false;
    // `again` keeps the first success. Without it a repeated evaluation would call
    // subscribeVideo() anew, and that call would be refused because the request is already
    // pending.
    QTRY_VERIFY_WITH_TIMEOUT(again || (again = manager()->subscribeVideo(other(0))), 20000);
    QVERIFY(marker());
    // For these rows this is 1 + 1 = 2: the refused request and the new one. A retry sent in
    // between would make it 3.
    QCOMPARE(arrivals(conf::TLPSubscribeVideo::kTypeId).size(), sends + 1);
}

// Each row fills either `info` or `message`. The empty one means that nothing may be shown in that
// way.
void TestConferenceVideo::publishErrors_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("message");
    QTest::newRow("video not allowed")
        << bodyOf(tl::TL_errorForbiddenVideoNotAllowed())
        << "You are not allowed to publish video stream." << QString();
    QTest::newRow("another error") << bodyOf(tl::TL_errorBadRequestWrongState()) << QString()
                                   << "Failed to publish video stream.";
}

void TestConferenceVideo::publishErrors()
{
    QFETCH(QByteArray, error);
    QFETCH(QString, info);
    QFETCH(QString, message);
    QVERIFY(enterVideoConference(1, 1));
    // The refusal must be in place before publishVideo() sends its request.
    fail(conf::TLPPublishVideo::kTypeId, error);
    LogRecorder log;
    QVERIFY(manager()->publishVideo());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - calls::rpcsender - TLPPublishVideo Error::"), 1,
                              20000);
    const auto sent = arrivals(conf::TLPPublishVideo::kTypeId);
    QCOMPARE(sent.size(), 1);
    // The request carries a description with a video section, so the publisher connection had made
    // its offer before the request went out.
    QVERIFY(crv::base::fromTLstring(requestOf<conf::TLPPublishVideo>(sent[0])->offer)
                .contains("m=video"));
    // The whole lists are compared, so a repeated notice, or one shown in the wrong way, fails as
    // well.
    QCOMPARE(facade_.infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(facade_.errors, message.isEmpty() ? QStringList() : QStringList{message});
    // The publisher is let go; the call goes on.
    QVERIFY(!manager()->proxy(crv::VideoPublish)->isStarted());
    QCOMPARE(call()->state(), qint32(crv::ACTIVE));
}

// Covers both ways to change a running subscription, its substream and its participant: first in
// an active call, then outside it, where the counts of sent requests must stay as they were.
void TestConferenceVideo::substreamAndSwitch()
{
    QVERIFY(enterVideoConference(2, 2));
    offer(1, other(0));
    QSignalSpy substreams(manager(), &CallsManager::subscriptionSubstreamSwitched);
    QSignalSpy switched(manager(), &CallsManager::subscriptionVideoSwitched);
    LogRecorder log;
    manager()->switchSubscriptionSubstream(1, 2);
    QCOMPARE(log.count("switchSubscriptionSubstream() failed, substream 2 is invalid"), 1);
    // Sets the current substream to 0, so that the next call asks for no change. Of the two calls
    // below only the one for substream 1 gives a signal and a request.
    call()->setSubscriptionSubstream(1, 0);
    manager()->switchSubscriptionSubstream(1, 0);
    manager()->switchSubscriptionSubstream(1, 1);
    QCOMPARE(substreams.size(), 1);
    QCOMPARE(substreams[0][1].toInt(), 1);
    // The same participant: the request goes, no signal.
    manager()->switchSubscriptionTo(1, other(0));
    QVERIFY(switched.isEmpty());
    QVERIFY(marker());
    const auto layers = arrivals(conf::TLPSwitchVideoSubstream::kTypeId);
    QCOMPARE(layers.size(), 1);
    const auto substream = requestOf<conf::TLPSwitchVideoSubstream>(layers[0]);
    QVERIFY(substream);
    auto* svc = substream->substreamParams->asInputVideoSubstreamParamsSVC();
    QCOMPARE(svc->spatialLayer.value, 1);
    QCOMPARE(svc->temporalLayer.value, 2);
    QCOMPARE(arrivals(conf::TLPSwitchVideo::kTypeId).size(), 1);

    // Outside ACTIVE nothing is sent.
    call()->setState(crv::RECONNECTING);
    // other(1) publishes and is not the participant shown, so the state of the call is the only
    // reason left to refuse.
    manager()->switchSubscriptionTo(1, other(1));
    QCOMPARE(log.count("switchSubscriptionTo() failed, the call state is not active"), 1);
    call()->setState(crv::DISCONNECTING);
    // The current substream is 1, so 0 would be a real change; the refusal comes from the state
    // and not from equal values.
    manager()->switchSubscriptionSubstream(1, 0);
    QCOMPARE(log.count("switchSubscriptionSubstream() failed, the call state is not active"), 1);
    QVERIFY(marker());
    QCOMPARE(arrivals(conf::TLPSwitchVideo::kTypeId).size(), 1);
    QCOMPARE(arrivals(conf::TLPSwitchVideoSubstream::kTypeId).size(), 1);
}

// A broadcast left by the user waits for the server's drop with its
// publisher up: late video notices neither revive it nor open connections.
void TestConferenceVideo::endedCallTakesNoVideo()
{
    QVERIFY(enterVideoConference(1, 1));
    // enterVideoConference() sets up a Democracy conference, so the parameters are replaced to
    // make the call a broadcast.
    call()->setConferenceParams(
        ConferenceCallParams(ConferenceCallType(ConferenceCallType::Broadcast, true, false), true));
    QVERIFY(call()->isBroadcast());
    // The publisher is started directly, without publishVideo(), so that it is up when the call is
    // dropped.
    QVERIFY(manager()->proxy(crv::VideoPublish)->startConnection(*call()));
    manager()->dropCall(crv::DropForAll);
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));

    // The spies and the recorder start after the drop, so they hold only what the late notices
    // cause.
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    QSignalSpy created(manager(), &CallsManager::subscriptionCreated);
    LogRecorder log;
    manager()->signalingConferenceCallAnswerVideo(
        call()->identity(), QStringLiteral(R"({"isOffer":false,"sdpMessage":"v=0"})"));
    offer(1, other(0));
    QCOMPARE(call()->state(), qint32(crv::DISCONNECTING));
    QVERIFY(changes.isEmpty());
    QVERIFY(created.isEmpty());
    QVERIFY(!manager()->proxy(crv::VideoSub, 1));
    // Unlike an offer beyond the limit in seventhOfferDropped(), which leaves no error in the log,
    // an offer for an ended call is logged as an error.
    QCOMPARE(log.count(QStringLiteral("ERROR - calls::manager - signalingConferenceCallOffer() "
                                      "ignored ( inactive state; [callId] = %1 )")
                           .arg(call()->identity().toString())),
             1);
}

// Makes the main() that runs the private slots as tests. The class has Q_OBJECT and is defined in
// a .cpp, so its moc file is included below, after the class.
QTEST_MAIN(TestConferenceVideo)
#include "tst_conferencevideo.moc"
