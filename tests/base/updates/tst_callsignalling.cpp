// One-to-one call signalling pushed through the transient stream's
// dispatcher of a real Context, and the call actions of service messages
// through its user stream: each reaches the real call manager, or is refused
// with its log line.

#include "base/model/rvmodel.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callsrpcsender.h"
#include "calls/callstimings.h"
#include "calls/managersignalling.h"
#include "calls/rtcproxy.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace streamrig;
using crv::CallEntity;
using crv::CallId;
using crv::calls::CallsManager;
using crv::calls::RtcProxy;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;
namespace sig = tl::calls;

namespace {

// Drives the update handlers behind HandlerRig with hand-built call updates and judges the outcome
// by the log lines LogRecorder catches, the state of the manager's one CallEntity, and the signals
// of both. A typical test puts the entity into a known state with setCall, starts the recorder,
// applies one update and compares. The entity belongs to a CallsManager that is deleted after each
// row, so no call carries over to the next. The call library, the signalling registration and the
// sound server last for the whole run and are taken down in the opposite order.
constexpr qint32 kOtherOrganization = 8;
// A second user the model knows. An offer from this id gets past the peer lookup, so in
// offerDuringCall it is the manager that turns it away and not the handler.
constexpr qint32 kOtherFriend = 6;
// Left out of the model by init, which makes it the peer that the handler cannot find.
constexpr qint32 kStranger = 99;
constexpr qint64 kCallId = 77;
const PeerId kFriendPeer{PeerId::User, kFriend};
// Both prefixes have to match the logged text letter for letter, because the tests search for them
// as substrings. A change to the category or to the log layout makes the counts below come out as
// 0.
const QString kInfo = QStringLiteral("INFO - updates::t - <7> ");
const QString kError = QStringLiteral("ERROR - updates::t - <7> ");

// Asks for the instance at each use. A pointer kept across rows would dangle, since cleanup
// deletes the manager. withoutCallLayer uses CallsManager::exists() instead, so that its check
// does not itself go through instance().
CallsManager* manager()
{
    return CallsManager::instance();
}

CallEntity* call()
{
    return manager()->callEntity();
}

// The current call, as far as the handlers look at it.
void setCall(qint32 organization, qint64 callId, qint32 state, bool incoming = false)
{
    call()->setIdentity(CallId(organization, kFriendPeer, callId));
    call()->setCallType(crv::Audio);
    call()->setMediaRole(crv::Participant);
    call()->setFlags(crv::Incoming, incoming);
    // For INACTIVE the identity, type, role and direction are set but the state is left as the new
    // manager has it. The rows without an active call still find a matching id and organisation
    // this way, so a refusal there can only come from the state.
    if (state == crv::INACTIVE)
        return;
    // Later states are reached by way of CONNECTING: ACTIVE goes CONNECTING, Accepted flag,
    // ACTIVE. A call left in CONNECTING does not get the flag, so with incoming set it counts as
    // still ringing, which callActions tells apart from PREACTIVE and ACTIVE.
    call()->setState(crv::CONNECTING);
    if (state != crv::CONNECTING) {
        call()->setFlags(crv::Accepted, true);
        call()->setState(state);
    }
}

// The participant is kFriend whichever peer offerUpdate is given. The rows with an unknown or a
// second user therefore vary the peer alone.
QSharedPointer<sig::TLCallParticipant> participant()
{
    return QSharedPointer<sig::TL_callParticipantUser>::create(TLint(kFriend));
}

// Each entry of turns must hold at least three strings, in the order url, username, credential,
// since they are read by position. An empty list is allowed and gives an offer without servers.
QSharedPointer<sig::TL_offer> offerOf(const QString& payload, bool audioOnly,
                                      const QList<QStringList>& turns, bool relayOnly)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<sig::TLTurnConfig>> list;
    for (const QStringList& turn : turns)
        list.append(QSharedPointer<sig::TL_turnConfig>::create(
            TLstring(turn.at(0)), TLstring(turn.at(1)), TLstring(turn.at(2))));
    return QSharedPointer<sig::TL_offer>::create(
        TLBool(audioOnly), TLstring(payload),
        QSharedPointer<sig::TL_turnConfigs>::create(TLBool(relayOnly), list));
}

// The id goes through quint64 because TLlong is built from an unsigned value here; the bits stay
// the same. The peer is built apart from the participant, and it is the peer that ends up in the
// call's identity, as offer() checks.
QSharedPointer<up::TL_transientUpdateOffer> offerUpdate(qint32 organization, qint32 peerId,
                                                        qint64 callId,
                                                        const QSharedPointer<sig::TL_offer>& offer)
{
    return QSharedPointer<up::TL_transientUpdateOffer>::create(
        TLint(organization), handlerrig::peerOf(0, peerId), participant(), TLlong(quint64(callId)),
        TLint(1700000000), offer);
}

// A name that matches none of the tests below gives the cancel reason, so a misspelt row would
// quietly test cancel. signalOf relies on this last branch when it passes "cancel".
QSharedPointer<sig::TLDropReason> reasonOf(const QString& name)
{
    if (name == QLatin1String("upgraded"))
        return QSharedPointer<sig::TL_dropReasonCallUpgraded>::create(TLint(55));
    if (name == QLatin1String("busy"))
        return QSharedPointer<sig::TL_dropReasonBusy>::create();
    if (name == QLatin1String("failure"))
        return QSharedPointer<sig::TL_dropReasonFailure>::create();
    if (name == QLatin1String("timeout"))
        return QSharedPointer<sig::TL_dropReasonTimeout>::create();
    return QSharedPointer<sig::TL_dropReasonCancel>::create();
}

// The other user's end: a connection of its own that makes the offer.
class OfferingEnd {
public:
    // The proxy works in P2P mode, the same mode under which offer() later looks up the payload in
    // the receiving call.
    OfferingEnd() : proxy_(crv::P2P)
    {
        call_.setCallType(crv::Audio);
        call_.setMediaRole(crv::Participant);
    }
    // Runs on each way out of the test, also when a failed check returns early. The body of a
    // destructor runs before the members go, so the connection is released while proxy_ and call_
    // still exist.
    ~OfferingEnd() { proxy_.releaseConnection(); }
    OfferingEnd(const OfferingEnd&) = delete;
    OfferingEnd& operator=(const OfferingEnd&) = delete;

    // Returns the payload, or an empty string if the connection cannot be made or no offer turns
    // up in time. The caller has to check for the empty string before using it.
    QString offer()
    {
        // The spy is attached before createOffer, so an offer that is emitted at once is not
        // missed.
        QSignalSpy offers(&proxy_, &RtcProxy::offerReady);
        if (!proxy_.createConnection(call_))
            return QString();
        proxy_.createOffer();
        // Keeps the event loop running while it waits and returns as soon as the spy has a signal;
        // the 10000 milliseconds are only the upper limit.
        if (!QTest::qWaitFor([&] { return !offers.isEmpty(); }, 10000))
            return QString();
        return offers.first().first().toString();
    }

private:
    // Declared before proxy_, so it is destroyed after it. The entity handed to createConnection
    // therefore outlives the proxy.
    CallEntity call_;
    RtcProxy proxy_;
};

// The update lines of the stream's own category.
QStringList transientLines(const LogRecorder& log)
{
    // Gives a snapshot: lines logged later are not in the list. The manager's own lines carry
    // another category and have to be looked for in the recorder itself.
    return log.lines().filter(QStringLiteral(" - updates::t - "));
}

}  // namespace

// Qt Test runs init and cleanup around each data row, not just around each test function. A row
// can therefore count on an idle call and an unused manager, while rig_ and pulse_ are the same
// objects throughout.
class TestCallSignalling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void offer_data();
    void offer();
    void offerRefused_data();
    void offerRefused();
    void offerDuringCall();
    void currentCallChecks_data();
    void currentCallChecks();
    void dropReason_data();
    void dropReason();
    void mediaSwitch_data();
    void mediaSwitch();
    void renegotiation_data();
    void renegotiation();
    void callActions_data();
    void callActions();
    void withoutCallLayer();

private:
    QSharedPointer<up::TLTransientUpdate> signalOf(const QString& type, qint32 organization,
                                                   qint64 callId) const;

    handlerrig::HandlerRig rig_;
    testsupport::PulseRig pulse_;
};

void TestCallSignalling::initTestCase()
{
    // Speaker and microphone are in place before the call library is initialised. A failed check
    // here makes Qt Test skip the test functions. addSpeaker is checked against a negative number,
    // the other two as true or false.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("spk", "Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addToneMicrophone("mic", "Mic", 440, 0.5), qPrintable(pulse_.error()));
    QVERIFY(rig_.prepareStorage());
    QVERIFY(crv::calls::initializeCallLibrary());
    // Connects the handlers to the call layer. Without it an offer ends in the "no call manager"
    // line that withoutCallLayer expects.
    crv::calls::registerCallSignalling();
}

void TestCallSignalling::cleanupTestCase()
{
    // The sender and the manager go while the library is still up, then the registration, the
    // library and last the sound server they ran on.
    crv::calls::CallsRpcSender::deleteInstance();
    CallsManager::deleteInstance();
    crv::calls::unregisterCallSignalling();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestCallSignalling::init()
{
    // An ended call stays in its last state for the whole test.
    crv::calls::callsTimings() = crv::calls::CallsTimings();
    // The line above first puts back the defaults, then this one value is raised. dropReason and
    // callActions compare with DISCONNECTING right after the update, so the follow-up must not
    // move the call on before they look.
    crv::calls::callsTimings().endFollowUp = 600000;
    rig_.start();
    // Both users are filed before the rig listens, so the first update of a row already finds its
    // peer.
    for (qint32 id : {kFriend, kOtherFriend})
        rig_.model->addUser(msgrig::userRecord(id, kOrganization, QStringLiteral("U%1").arg(id)),
                            true);
    rig_.listen();
}

void TestCallSignalling::cleanup()
{
    // The application's order: the sender before the manager.
    crv::calls::CallsRpcSender::deleteInstance();
    // The CallEntity goes with its manager, so a pointer from call() must not be used past this
    // point.
    CallsManager::deleteInstance();
    rig_.stop();
}

// Builds the updates that concern a call already running. A type other than Answer and Candidate
// gives a Drop with the cancel reason. The fixed contents come back in the expected lines: the
// true of the answer is logged as [audioOnly] = 1, the candidate text as it stands.
QSharedPointer<up::TLTransientUpdate> TestCallSignalling::signalOf(const QString& type,
                                                                   qint32 organization,
                                                                   qint64 callId) const
{
    const TLint org{organization};
    const TLlong id{quint64(callId)};
    if (type == QLatin1String("Answer"))
        return QSharedPointer<up::TL_transientUpdateAnswer>::create(
            org, participant(), id,
            QSharedPointer<sig::TL_answer>::create(TLBool(true),
                                                   TLstring(QStringLiteral("{\"a\":1}"))));
    if (type == QLatin1String("Candidate"))
        return QSharedPointer<up::TL_transientUpdateCandidate>::create(
            org, participant(), id, TLstring(QStringLiteral("candidate:1")));
    return QSharedPointer<up::TL_transientUpdateDrop>::create(
        org, participant(), id, TLint(1700000000), reasonOf("cancel"));
}

void TestCallSignalling::offer_data()
{
    // The inner lists follow the order offerOf reads. offer() also uses the third string, the
    // credential, to search the log.
    QTest::addColumn<QList<QStringList>>("turns");
    QTest::addColumn<bool>("relayOnly");

    QTest::newRow("two servers") << QList<QStringList>{{"turn:127.0.0.1:9", "u1", "secret-1"},
                                                       {"turns:127.0.0.2:9", "u2", "secret-2"}}
                                 << false;
    QTest::newRow("relay only") << QList<QStringList>{{"turn:127.0.0.3:9", "u3", "secret-3"}}
                                << true;
}

void TestCallSignalling::offer()
{
    QFETCH(QList<QStringList>, turns);
    QFETCH(bool, relayOnly);

    // Lives until the test function returns, so the offering side keeps its connection open while
    // the offer is handled.
    OfferingEnd far;
    const QString payload = far.offer();
    // Stops here if the offering side failed, so that this is not mistaken for a fault of the
    // handler.
    QVERIFY(!payload.isEmpty());
    // Started after the payload is made; what the offering side logs is not recorded.
    LogRecorder log;
    rig_.applyTransient(
        offerUpdate(kOrganization, kFriend, 501, offerOf(payload, true, turns, relayOnly)));

    // An accepted offer turns the idle call into a ringing one: CONNECTING, incoming, and with the
    // identity taken from the update's organisation, peer and call id.
    QCOMPARE(call()->state(), qint32(crv::CONNECTING));
    QVERIFY(call()->isIncoming());
    QCOMPARE(call()->identity(), CallId(kOrganization, kFriendPeer, 501));
    QCOMPARE(call()->callType(), qint32(crv::Audio));
    QCOMPARE(call()->offer(crv::P2P), payload);
    // Compared with the row's value and not just with true, so the row without relay also proves
    // that the flag stays off.
    QCOMPARE(call()->testConnectionFlags(crv::RelayOnly), relayOnly);
    QCOMPARE(call()->turnConfigs().size(), turns.size());
    // The sizes were compared above, which keeps at(i) in range. The servers must come out in the
    // order they were sent.
    for (qsizetype i = 0; i < turns.size(); ++i) {
        const crv::config::TurnConfig& turn = call()->turnConfigs().at(i);
        QCOMPARE((QStringList{turn.url(), turn.username(), turn.credential()}), turns.at(i));
    }
    const QStringList lines = transientLines(log);
    QCOMPARE(lines.filter(kInfo + QStringLiteral("Offer")).size(), 1);
    // The credentials stay out of the stream's lines.
    for (const QStringList& turn : turns)
        QVERIFY(lines.filter(turn.at(2)).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("ERROR")).isEmpty());
}

void TestCallSignalling::offerRefused_data()
{
    QTest::addColumn<qint32>("organization");
    QTest::addColumn<qint32>("peer");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("line");

    // Each row has one thing wrong: the organisation is right where the peer is unknown, and the
    // peer is known where the organisation is foreign. Either refusal is tried with and without a
    // running call.
    QTest::newRow("unknown peer, no call")
        << kOrganization << kStranger << false << kError + "Offer: peer not found";
    QTest::newRow("unknown peer, during a call")
        << kOrganization << kStranger << true << kError + "Offer: peer not found";
    QTest::newRow("other organisation")
        << kOtherOrganization << kFriend << false << kError + "Offer: other organization id";
    QTest::newRow("other organisation, during a call")
        << kOtherOrganization << kFriend << true << kError + "Offer: other organization id";
}

void TestCallSignalling::offerRefused()
{
    QFETCH(qint32, organization);
    QFETCH(qint32, peer);
    QFETCH(bool, running);
    QFETCH(QString, line);

    if (running)
        setCall(kOrganization, kCallId, crv::ACTIVE);
    // Copies, taken before the update. Without a running call they hold the values of the
    // untouched entity, so the same comparison serves both cases.
    const CallId before = call()->identity();
    const qint32 state = call()->state();
    LogRecorder log;
    // The payload is no usable session description. That does not matter, because the handler
    // refuses the update before the manager gets to read it.
    rig_.applyTransientAsIs(offerUpdate(
        organization, peer, 502, offerOf(QStringLiteral("{\"isOffer\":true}"), true, {}, false)));

    QCOMPARE(log.count(line), 1);
    // "sig => " starts the manager's lines about received signals, so a count of 0 shows that the
    // offer did not get there.
    QCOMPARE(log.count(QStringLiteral("sig => ")), 0);
    QCOMPARE(call()->identity(), before);
    QCOMPARE(call()->state(), state);
    // Nothing goes back to the caller either, neither a drop nor a busy.
    QCOMPARE(log.count(QStringLiteral("sendDrop")) + log.count(QStringLiteral("sendBusy")), 0);
}

void TestCallSignalling::offerDuringCall()
{
    setCall(kOrganization, kCallId, crv::ACTIVE);
    // Attached after setCall, whose own state changes would otherwise be counted.
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    LogRecorder log;
    // Known user and own organisation, so the handler lets it through. The call id 99 has nothing
    // to do with kStranger.
    rig_.applyTransient(offerUpdate(kOrganization, kOtherFriend, 99,
                                    offerOf(QStringLiteral("{\"isOffer\":true,\"sdpMessage\":"
                                                           "\"v=0\"}"),
                                            false, {}, false)));

    // The manager answers busy; the running call goes on.
    QCOMPARE(log.count("WARN - calls::manager - sig => offer received, but unexpected call state"),
             1);
    QCOMPARE(log.count(QStringLiteral("sendBusy()")), 1);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(call()->identity(), CallId(kOrganization, kFriendPeer, kCallId));
    // For the stream this offer is in order: the refusal is the manager's and leaves no error in
    // the stream's category.
    QVERIFY(transientLines(log).filter(QStringLiteral("ERROR")).isEmpty());
}

void TestCallSignalling::currentCallChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("callState");
    QTest::addColumn<qint32>("callOrganization");
    QTest::addColumn<qint32>("updateOrganization");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("managerLine");  // empty: the manager is not called

    const qint32 org = kOrganization;
    const qint32 other = kOtherOrganization;
    // Without an active call the organisation is not looked at.
    QTest::newRow("answer, no call") << "Answer" << int(crv::INACTIVE) << org << other
                                     << kError + "Answer: call inactive" << QString();
    QTest::newRow("candidate, no call") << "Candidate" << int(crv::INACTIVE) << org << other
                                        << kError + "Candidate: call inactive" << QString();
    QTest::newRow("drop, no call") << "Drop" << int(crv::INACTIVE) << org << other
                                   << kError + "Drop: call inactive" << QString();
    // Here the update is foreign and the call is at home; the two rows after it have it the other
    // way round. Any difference between the two organisations is enough for a refusal.
    QTest::newRow("answer, other organisation")
        << "Answer" << int(crv::CONNECTING) << org << other
        << kError + "Answer: other organization id" << QString();
    QTest::newRow("candidate, other organisation")
        << "Candidate" << int(crv::CONNECTING) << other << org
        << kError + "Candidate: other organization id" << QString();
    // The text for a drop lacks the word "other" that the answer and the candidate have. The test
    // searches for the line as it is logged.
    QTest::newRow("drop, other organisation") << "Drop" << int(crv::ACTIVE) << other << org
                                              << kError + "Drop: organization id" << QString();
    // The manager names the id differently for each signal, callId, uuid and callid, while the
    // value is kCallId in all three rows.
    QTest::newRow("answer") << "Answer" << int(crv::CONNECTING) << org << org << QString()
                            << "sig => answer received ( [callId] = 77, [audioOnly] = 1 )";
    QTest::newRow("candidate") << "Candidate" << int(crv::CONNECTING) << org << org << QString()
                               << "sig => candidate received ( [uuid] = 77, [candidate] = "
                                  "candidate:1 )";
    QTest::newRow("drop") << "Drop" << int(crv::ACTIVE) << org << org << QString()
                          << "sig => drop received ( [callid] = 77 )";
}

void TestCallSignalling::currentCallChecks()
{
    QFETCH(QString, type);
    QFETCH(int, callState);
    QFETCH(qint32, callOrganization);
    QFETCH(qint32, updateOrganization);
    QFETCH(QString, line);
    QFETCH(QString, managerLine);

    setCall(callOrganization, kCallId, callState);
    LogRecorder log;
    rig_.applyTransientAsIs(signalOf(type, updateOrganization, kCallId));

    const QStringList lines = transientLines(log);
    // Candidate and Drop tell their call id first; Answer says nothing when it passes.
    const QString first = kInfo + type + QStringLiteral(": 77");
    QCOMPARE(lines.filter(first).size(), type == QLatin1String("Answer") ? 0 : 1);
    // A row expects either an error line or a manager line, so an empty line also means that no
    // error at all may show up.
    QCOMPARE(lines.filter(QStringLiteral("ERROR")).size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QCOMPARE(lines.filter(line).size(), 1);
    QCOMPARE(log.count(QStringLiteral("sig => ")), managerLine.isEmpty() ? 0 : 1);
    if (!managerLine.isEmpty()) {
        QVERIFY2(log.count(managerLine) == 1, qPrintable(log.lines().join(QLatin1Char('\n'))));
    } else {
        // After a refusal the call must be in the state setCall gave it.
        QCOMPARE(call()->state(), qint32(callState));
    }
    // Being logged is not enough: the candidate also has to be stored with the call, under the P2P
    // mode.
    if (type == QLatin1String("Candidate") && !managerLine.isEmpty())
        QCOMPARE(call()->remoteCandidates(crv::P2P), QStringList{QStringLiteral("candidate:1")});
}

void TestCallSignalling::dropReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("state");

    // The only reason that leads to a state other than DISCONNECTING. The test derives
    // isDroppedByPeer from this column, so UPGRADING also means that it must be false.
    QTest::newRow("upgraded") << "upgraded" << int(crv::UPGRADING);
    QTest::newRow("busy") << "busy" << int(crv::DISCONNECTING);
    QTest::newRow("failure") << "failure" << int(crv::DISCONNECTING);
    QTest::newRow("timeout") << "timeout" << int(crv::DISCONNECTING);
    QTest::newRow("cancel") << "cancel" << int(crv::DISCONNECTING);
}

void TestCallSignalling::dropReason()
{
    QFETCH(QString, reason);
    QFETCH(int, state);

    // The drop below carries the same organisation and call id, so it passes the checks that
    // currentCallChecks covers and the reason alone decides.
    setCall(kOrganization, kCallId, crv::ACTIVE);
    rig_.applyTransient(QSharedPointer<up::TL_transientUpdateDrop>::create(
        TLint(kOrganization), participant(), TLlong(quint64(kCallId)), TLint(1700000000),
        reasonOf(reason)));

    QCOMPARE(call()->state(), qint32(state));
    // Only a plain drop is the other side hanging up.
    QCOMPARE(manager()->isDroppedByPeer(), state == crv::DISCONNECTING);
}

void TestCallSignalling::mediaSwitch_data()
{
    QTest::addColumn<bool>("screen");
    QTest::addColumn<int>("callState");
    QTest::addColumn<qint64>("currentCallId");
    QTest::addColumn<qint32>("updateOrganization");
    QTest::addColumn<qint64>("updateCallId");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("taken");

    const qint32 org = kOrganization;
    // Runs the same seven cases for video and for screen sharing, fourteen rows in all. The kind
    // in front keeps the row names apart.
    for (const bool screen : {false, true}) {
        const char* name = screen ? "screen" : "video";
        QTest::addRow("%s off", name)
            << screen << int(crv::ACTIVE) << kCallId << org << kCallId << true << true;
        QTest::addRow("%s on", name)
            << screen << int(crv::ACTIVE) << kCallId << org << kCallId << false << true;
        // The call need not be active.
        QTest::addRow("%s off, call not active", name)
            << screen << int(crv::INACTIVE) << kCallId << org << kCallId << true << true;
        QTest::addRow("%s, another call id", name)
            << screen << int(crv::ACTIVE) << kCallId << org << qint64(78) << true << false;
        QTest::addRow("%s, another organisation", name)
            << screen << int(crv::ACTIVE) << kCallId << kOtherOrganization << kCallId << true
            << false;
        // -1 is no call state. mediaSwitch takes a negative value as the order to reset the entity
        // instead of calling setCall.
        QTest::addRow("%s, call record cleared", name)
            << screen << -1 << kCallId << org << kCallId << true << false;
        // Call id 0 names no call, not the outgoing call still without its id.
        QTest::addRow("%s, call id 0", name)
            << screen << int(crv::CONNECTING) << qint64(0) << org << qint64(0) << true << false;
    }
}

void TestCallSignalling::mediaSwitch()
{
    QFETCH(bool, screen);
    QFETCH(int, callState);
    QFETCH(qint64, currentCallId);
    QFETCH(qint32, updateOrganization);
    QFETCH(qint64, updateCallId);
    QFETCH(bool, disabled);
    QFETCH(bool, taken);

    if (callState >= 0)
        setCall(kOrganization, currentCallId, callState);
    else
        call()->reset();
    const qint32 flag = screen ? crv::RemoteDesktopDisabled : crv::RemoteVideoDisabled;
    // The opposite of what the update asks for, so a change shows.
    call()->setFlags(flag, !disabled);
    // Attached after the flag is preset, so only signals caused by the update are counted.
    QSignalSpy mutes(manager(), &CallsManager::videoMuteChanged);
    LogRecorder log;
    const TLint org{updateOrganization};
    const TLlong id{quint64(updateCallId)};
    if (screen)
        rig_.applyTransientAsIs(QSharedPointer<up::TL_transientUpdateScreenSharingDisabled>::create(
            org, id, TLBool(disabled)));
    else
        rig_.applyTransientAsIs(
            QSharedPointer<up::TL_transientUpdateVideoDisabled>::create(org, id, TLBool(disabled)));

    const QString name =
        screen ? QStringLiteral("ScreenSharingDisabled") : QStringLiteral("VideoDisabled");
    const QStringList lines = transientLines(log);
    // The handler logs what it received before it judges it, so this line is expected for refused
    // updates too, for example "VideoDisabled: 78 1".
    QCOMPARE(lines
                 .filter(QStringLiteral("%1%2: %3 %4")
                             .arg(kInfo, name)
                             .arg(updateCallId)
                             .arg(disabled ? 1 : 0))
                 .size(),
             1);
    // A wrong call id, a wrong organisation, a cleared record and id 0 all end in the same error
    // text.
    QCOMPARE(lines.filter(kError + name + QStringLiteral(": another id")).size(), taken ? 0 : 1);
    // In the "video off" row disabled is true, the flag starts as false and must become true. With
    // call id 78 instead of 77 it must still be false.
    QCOMPARE(call()->testFlags(flag), taken ? disabled : !disabled);
    QCOMPARE(mutes.size(), taken ? 1 : 0);
    if (taken) {
        QCOMPARE(mutes.first().at(0).value<crv::voxalin::VideoRendererType>(),
                 screen ? crv::voxalin::RemoteDesktopVideo : crv::voxalin::RemoteVideo);
        QCOMPARE(mutes.first().at(1).toBool(), disabled);
    }
}

void TestCallSignalling::renegotiation_data()
{
    QTest::addColumn<QString>("name");

    // The names double as log text: the test expects kInfo followed by the name.
    QTest::newRow("accept") << "AcceptCallRenegotiation";
    QTest::newRow("decline") << "DeclineCallRenegotiation";
    QTest::newRow("request") << "RequestCallRenegotiation";
}

void TestCallSignalling::renegotiation()
{
    QFETCH(QString, name);

    // The call is active and has the id of the update, so nothing about the call could be the
    // reason for ignoring it.
    setCall(kOrganization, kCallId, crv::ACTIVE);
    const TLint org{kOrganization};
    const TLlong id{quint64(kCallId)};
    QSharedPointer<up::TLTransientUpdate> update;
    if (name == QLatin1String("AcceptCallRenegotiation"))
        update = QSharedPointer<up::TL_transientUpdateAcceptCallRenegotiation>::create(
            org, id, QSharedPointer<sig::TL_answer>::create(TLBool(true), TLstring()), TLlong(3));
    else if (name == QLatin1String("DeclineCallRenegotiation"))
        update = QSharedPointer<up::TL_transientUpdateDeclineCallRenegotiation>::create(org, id,
                                                                                        TLlong(3));
    else
        update = QSharedPointer<up::TL_transientUpdateRequestCallRenegotiation>::create(
            org, id, TLint(1700000000), offerOf(QString(), true, {}, false), TLlong(3));
    QSignalSpy changes(call(), &CallEntity::stateChanged);
    LogRecorder log;
    rig_.applyTransientAsIs(update);

    const QStringList lines = transientLines(log);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(kInfo + name), qPrintable(lines.first()));
    // No line from any calls:: category and no state change: these updates are logged by the
    // handler and go no further.
    QCOMPARE(log.count(QStringLiteral(" - calls::")), 0);
    QCOMPARE(changes.size(), 0);
}

void TestCallSignalling::callActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<qint64>("actionCallId");
    QTest::addColumn<int>("callState");
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("stopped");  // the manager was asked to stop a call
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("identity");

    // The identity as text, for comparing with toString() at the end of the test. Most rows expect
    // it unchanged.
    const QString current = CallId(kOrganization, kFriendPeer, kCallId).toString();
    const int connecting = crv::CONNECTING;
    const int active = crv::ACTIVE;
    const int ended = crv::DISCONNECTING;
    QTest::newRow("create, ringing here")
        << "CallCreate" << kCallId << connecting << true << true << ended << current;
    // stopped is true although the call goes on. The manager is asked to stop call 78, but the
    // current one is 77, so it keeps ringing.
    QTest::newRow("create, another call ringing")
        << "CallCreate" << qint64(78) << connecting << true << true << connecting << current;
    // From here to "create, talking" the manager is not even asked: the handler stops a call on
    // CallCreate only if it is incoming and not yet accepted.
    QTest::newRow("create, outgoing")
        << "CallCreate" << kCallId << connecting << false << false << connecting << current;
    QTest::newRow("create, accepted") << "CallCreate" << kCallId << int(crv::PREACTIVE) << true
                                      << false << int(crv::PREACTIVE) << current;
    QTest::newRow("create, talking")
        << "CallCreate" << kCallId << active << true << false << active << current;
    QTest::newRow("finish") << "CallFinish" << kCallId << active << false << true << ended
                            << current;
    QTest::newRow("finish, another call")
        << "CallFinish" << qint64(78) << active << false << true << active << current;
    QTest::newRow("cancel, ringing here")
        << "CallCancel" << kCallId << connecting << true << true << ended << current;
    QTest::newRow("cancel, another call")
        << "CallCancel" << qint64(78) << connecting << true << true << connecting << current;
    // An upgrade does not end the call but moves it to chat 55, the number carried by the action.
    // The call id becomes 0.
    QTest::newRow("upgraded") << "CallUpgraded" << kCallId << active << false << true
                              << int(crv::UPGRADING)
                              << CallId(kOrganization, PeerId{PeerId::Chat, 55}, 0).toString();
    QTest::newRow("upgraded, another call")
        << "CallUpgraded" << qint64(78) << active << false << true << active << current;
}

void TestCallSignalling::callActions()
{
    QFETCH(QString, action);
    QFETCH(qint64, actionCallId);
    QFETCH(int, callState);
    QFETCH(bool, incoming);
    QFETCH(bool, stopped);
    QFETCH(int, state);
    QFETCH(QString, identity);

    setCall(kOrganization, kCallId, callState, incoming);
    const TLlong id{quint64(actionCallId)};
    QSharedPointer<tl::TLMessageAction> tlAction;
    // Any other name in the column builds a CallUpgraded action.
    if (action == QLatin1String("CallCreate"))
        tlAction = QSharedPointer<tl::TL_messageActionCallCreate>::create(id);
    else if (action == QLatin1String("CallFinish"))
        tlAction = QSharedPointer<tl::TL_messageActionCallFinish>::create(id, TLint(30));
    else if (action == QLatin1String("CallCancel"))
        tlAction = QSharedPointer<tl::TL_messageActionCallCancel>::create(id, participant());
    else
        tlAction =
            QSharedPointer<tl::TL_messageActionCallUpgraded>::create(id, TLint(55), TLint(30));
    const qint32 messageId = 80;
    auto message = QSharedPointer<tl::TL_messageService>::create(
        TLBool(false), TLBool(false), TLint(messageId), msgrig::senderOf(kFriend),
        handlerrig::peerOf(0, kFriend), TLint(1700000080), tlAction);
    LogRecorder log;
    rig_.applyUser(QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message, TLlong(0), TLint(0)));

    QCOMPARE(log.count(QStringLiteral("INFO - updates::user - <7> [messageAction] ") + action), 1);
    QCOMPARE(log.lines().filter(QStringLiteral("[messageAction]")).size(), 1);
    QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = ")), stopped ? 1 : 0);
    // The logged id is built from the action and not from the current call: for "finish, another
    // call" it holds 78 while the entity has 77.
    if (stopped)
        QCOMPARE(log.count(QStringLiteral("stop call  ( [callId] = %1")
                               .arg(CallId(kOrganization, kFriendPeer, actionCallId).toString())),
                 1);
    QCOMPARE(call()->state(), qint32(state));
    QCOMPARE(call()->identity().toString(), identity);
    // The service message itself is still filed.
    QVERIFY(
        rig_.model->message(crv::base::MessageKey{rig_.model->messagePeerId(*message), messageId}));
}

void TestCallSignalling::withoutCallLayer()
{
    crv::calls::unregisterCallSignalling();
    // Puts the registration back even if a check below returns early. The tests that run
    // afterwards and cleanupTestCase count on it.
    auto restore = qScopeGuard([] { crv::calls::registerCallSignalling(); });
    LogRecorder log;
    rig_.applyTransient(
        offerUpdate(kOrganization, kFriend, 503, offerOf(QStringLiteral("{}"), true, {}, false)));
    rig_.applyTransientAsIs(signalOf(QStringLiteral("Drop"), kOrganization, kCallId));

    // Nothing to hand the offer to: one line, and no manager made; the drop
    // finds no call.
    QCOMPARE(
        log.count(QStringLiteral("WARN - calls::manager - signalingOfferP2P(): no call manager")),
        1);
    QCOMPARE(log.count(kError + QStringLiteral("Drop: call inactive")), 1);
    QVERIFY(!CallsManager::exists());
}

QTEST_MAIN(TestCallSignalling)
#include "tst_callsignalling.moc"
