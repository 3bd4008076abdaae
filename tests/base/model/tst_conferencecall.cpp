// The live conference call of a context's model: participant state changes
// and their notifications, versions, increments and full lists, subscribers
// and the unknown-user stand-in. Protocol objects are written to a stream
// and read back through the generated factories.

#include "base/model/anonymoususer.h"
#include "base/model/conferencecall.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/participants.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
namespace conf = tl::calls::conference;
using P = ConferenceCallParticipant;

// Qt Test keeps each data cell by meta type, and StateList is used as a column. Declaring the id
// here is enough for Qt to register the pair and list around it. It has to stand at global scope
// and before the first column that uses it.
Q_DECLARE_METATYPE(crv::base::CallParticipantId)

using StateList = QList<QPair<crv::base::CallParticipantId, qint32>>;

namespace {

// The rig's context and the call inside fullInfo both use this number, and selfAndInitiator
// expects it back in the peer key. kChat likewise names the same chat 5 that fullInfo writes as
// its peer.
constexpr qint32 kOrganization = 7;
const PeerId kChat{PeerId::Chat, 5};

using msgrig::decoded;

// Spreads a state word over ten protocol booleans. The arguments are positional, so their order
// must stay that of the constructor. A swap would make one flag come back as another, which
// protocolStateBits detects.
QSharedPointer<conf::TLCallParticipantState> stateOf(qint32 word)
{
    // Any non-zero mask result counts as true, so the flag's position in the word does not matter.
    const auto flag = [word](qint32 bit) { return TLBool((word & bit) != 0); };
    return QSharedPointer<conf::TL_callParticipantState>::create(
        flag(P::IsConnected), flag(P::IsAudioMuted), flag(P::IsVideoPublished),
        flag(P::IsCameraMuted), flag(P::IsScreenMuted), flag(P::IsLeaving),
        flag(P::IsAllowedToSpeak), flag(P::IsRequestedToSpeak), flag(P::IsSvcEnabled),
        flag(P::IsSpeaking));
}

// Both forms carry a 64-bit id and differ only in the constructor, which is how the receiving side
// can tell the own anonymous participant from the others.
QSharedPointer<tl::TLAnonymousParticipantId> anonymousId(bool self, qint64 id)
{
    if (self)
        return QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(quint64(id)));
    return QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(id)));
}

// A participant as the server lists it.
QSharedPointer<conf::TLConferenceCallParticipant> participantOf(const CallParticipantId& id,
                                                                qint32 state)
{
    // A user id is narrowed to 32 bits here, while an anonymous id keeps all 64. Test ids of users
    // must therefore fit into qint32 to come back unchanged.
    if (id.type() == CallParticipantId::User) {
        return decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(qint32(id.id()))), stateOf(state)));
    }
    return decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipantAnonymous(
        anonymousId(id.type() == CallParticipantId::AnonymousSelf, id.id()), stateOf(state)));
}

// Builds a complete call description, writes it and reads it back, so the tests apply what a
// parser produces. Id 900 and chat 5 match the calls most tests construct, but the initiator is
// always user 44. Applying the list therefore also replaces the initiator a call was created with.
// The result can be null and callers check it before dereferencing.
QSharedPointer<conf::TL_conferenceCallFullInfo> fullInfo(
    const QList<QPair<CallParticipantId, qint32>>& participants, qint32 version)
{
    // The entries keep the order given by the test, including those whose state lacks IsConnected.
    // Leaving such entries out is the job of the call, not of this helper.
    tl::core::TLptrVector<conf::TLConferenceCallParticipant> list;
    for (const auto& [id, state] : participants)
        list.append(participantOf(id, state));
    const conf::TL_conferenceCall basic(
        TLint(kOrganization), TLlong(900),
        QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(5)),
        QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(44)), TLint(1700000000),
        QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(true)), TLBool(false),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
    const conf::TL_conferenceCallFullInfo info(
        QSharedPointer<conf::TL_conferenceCall>::create(basic), list,
        QSharedPointer<tl::TL_mentionedUserEntities>::create(), TLint(version));
    // The factory returns the abstract base type. The concrete one is handed out only if the
    // object read back really is a full info; otherwise the caller gets a null pointer and its
    // QVERIFY fails.
    const QSharedPointer<conf::TLConferenceCallFullInfo> read =
        decoded<conf::TLConferenceCallFullInfo>(info);
    return read && read->asConferenceCallFullInfo()
               ? read.dynamicCast<conf::TL_conferenceCallFullInfo>()
               : QSharedPointer<conf::TL_conferenceCallFullInfo>();
}

// Gives only the number and drops the id's type. User 8 and anonymous 8 would read the same in a
// log, so a test that tells them apart must compare ids instead.
QString idText(const ConferenceCallParticipantPtr& p)
{
    return p ? QString::number(p->id().id()) : QStringLiteral("null");
}

// Writes every notification as "name" or "name(id)".
class RecordingSubscriber : public ConferenceCallSubscriber {
public:
    // Grows over the subscriber's whole life. Attaching to a call already adds "callChanged", so
    // tests clear the list after setConferenceCall when they want to see only the later events.
    QStringList events;
    // Optional hook that runs inside the notification itself. It lets a test detach or delete
    // subscribers while the call is still going through them.
    std::function<void(RecordingSubscriber*)> onEvent;

    void onParticipantConnected(const ConferenceCallParticipantPtr& p) override
    {
        add("connected", p);
    }
    void onParticipantLeaving(const ConferenceCallParticipantPtr& p) override { add("leaving", p); }
    void onParticipantDisconnected(const ConferenceCallParticipantPtr& p) override
    {
        add("disconnected", p);
    }
    void onParticipantVideoPublishedChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("videoPublished", p);
    }
    void onParticipantVideoMuteChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("videoMute", p);
    }
    void onParticipantAudioMuteChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("audioMute", p);
    }
    void onParticipantCameraMuteChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("cameraMute", p);
    }
    void onParticipantScreenMuteChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("screenMute", p);
    }
    void onParticipantRequestToSpeakChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("requestToSpeak", p);
    }
    void onParticipantAllowedToSpeakChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("allowedToSpeak", p);
    }
    void onParticipantSpeakingChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("speaking", p);
    }
    void onParticipantStateChanged(const ConferenceCallParticipantPtr& p) override
    {
        add("state", p);
    }
    void onParticipantsChanged() override { add("participants"); }
    void onConferenceCallDestroyed() override { add("destroyed"); }
    void onConferenceCallChanged() override { add("callChanged"); }

private:
    // All overrides end here, so the order of entries is exactly the order in which the call told
    // this subscriber. Events without a participant use the default null pointer and are logged by
    // name alone.
    void add(const char* name, const ConferenceCallParticipantPtr& p = {})
    {
        events.append(p ? QStringLiteral("%1(%2)").arg(QLatin1String(name), idText(p))
                        : QLatin1String(name));
        // The entry is stored before the hook runs, so an event that detaches this subscriber or
        // deletes another one is still in the list afterwards.
        if (onEvent)
            onEvent(this);
    }
};

// The common call type of these tests: video is allowed and participants may speak by default.
ConferenceCallType democracy()
{
    return ConferenceCallType(ConferenceCallType::Democracy, true, true);
}

}  // namespace

// Every test builds its own context and call, so no participants or versions carry over from one
// test to the next. Only the storage directory is shared.
class TestConferenceCall : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the first test and skips all tests if it fails. The storage
    // root has to be redirected before any context exists, so that stored data goes to the
    // temporary directory.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    }

    // Qt Test pairs a test with its table by name: the slot with the suffix _data runs first, and
    // the test then runs once per row.
    void stateChanges_data();
    void stateChanges();
    void firstSetStateNotifiesWithoutLog();
    void protocolStateBits();

    void versions();
    void increments();
    void fullListMerge();
    void subscribersDetachInsideNotification();
    void destroyingTellsSubscribers();
    void subscriberSwitchesCalls();

    void unmutedParticipants_data();
    void unmutedParticipants();
    void unknownCaller();
    void callerUserFoundLater();
    void selfAndInitiator();

private:
    // Removes the directory when the test object is destroyed, so it has to live as long as all
    // the contexts the tests create.
    QTemporaryDir dir_;
};

// Each row starts from the word "initial", calls updateState(flag, on, notify) and lists the
// expected result and events in order. Specific events come first and the general "state" last.
void TestConferenceCall::stateChanges_data()
{
    QTest::addColumn<qint32>("initial");
    QTest::addColumn<qint32>("flag");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("events");

    const qint32 c = P::IsConnected;
    // The bit is set already, so the call reports no change and stays silent even though notify is
    // true.
    QTest::newRow("unchanged flag") << c << c << true << true << false << QStringList{};
    QTest::newRow("flag 0") << c << 0 << true << true << false << QStringList{};
    // Connecting and disconnecting alter the set of visible participants, so "participants" comes
    // before the event of the single participant.
    QTest::newRow("connects") << 0 << c << true << true << true
                              << QStringList{"participants", "connected(17)", "state(17)"};
    QTest::newRow("disconnects") << c << c << false << true << true
                                 << QStringList{"participants", "disconnected(17)", "state(17)"};
    QTest::newRow("video published") << c << qint32(P::IsVideoPublished) << true << true << true
                                     << QStringList{"videoPublished(17)", "state(17)"};
    // Camera and screen each have an event of their own, followed by the shared "videoMute". A
    // listener interested in either kind of video needs only the shared one.
    QTest::newRow("camera") << c << qint32(P::IsCameraMuted) << true << true << true
                            << QStringList{"cameraMute(17)", "videoMute(17)", "state(17)"};
    QTest::newRow("screen") << c << qint32(P::IsScreenMuted) << true << true << true
                            << QStringList{"screenMute(17)", "videoMute(17)", "state(17)"};
    // This flag has no event of its own in either direction; listeners learn of it through "state"
    // alone.
    QTest::newRow("svc set") << c << qint32(P::IsSvcEnabled) << true << true << true
                             << QStringList{"state(17)"};
    QTest::newRow("svc cleared") << (c | P::IsSvcEnabled) << qint32(P::IsSvcEnabled) << false
                                 << true << true << QStringList{"state(17)"};
    QTest::newRow("audio") << c << qint32(P::IsAudioMuted) << true << true << true
                           << QStringList{"audioMute(17)", "state(17)"};
    // The notify argument suppresses only the closing "state" event. The specific "audioMute" is
    // still sent.
    QTest::newRow("audio, no notify")
        << c << qint32(P::IsAudioMuted) << true << false << true << QStringList{"audioMute(17)"};
    QTest::newRow("request to speak") << c << qint32(P::IsRequestedToSpeak) << true << true << true
                                      << QStringList{"requestToSpeak(17)", "state(17)"};
    QTest::newRow("allowed to speak") << c << qint32(P::IsAllowedToSpeak) << true << true << true
                                      << QStringList{"allowedToSpeak(17)", "state(17)"};
    QTest::newRow("speaking") << c << qint32(P::IsSpeaking) << true << true << true
                              << QStringList{"speaking(17)", "state(17)"};
    QTest::newRow("leaving set") << c << qint32(P::IsLeaving) << true << true << true
                                 << QStringList{"leaving(17)", "state(17)"};
    // Only setting the flag sends "leaving". Clearing it still returns true, and with notify off
    // nothing at all is sent.
    QTest::newRow("leaving cleared")
        << (c | P::IsLeaving) << qint32(P::IsLeaving) << false << false << true << QStringList{};
}

// Brings a participant to the initial word before anyone listens, then makes a single change and
// checks the return value, the events and the resulting word.
void TestConferenceCall::stateChanges()
{
    QFETCH(qint32, initial);
    QFETCH(qint32, flag);
    QFETCH(bool, on);
    QFETCH(bool, notify);
    QFETCH(bool, changed);
    QFETCH(QStringList, events);

    rig::TestContext context(kOrganization);
    context.initialize();
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 0);
    // addParticipant refuses a participant that is not connected. For the row "connects", whose
    // initial word is 0, the bit is therefore added here and taken away again below.
    const ConferenceCallParticipantPtr p =
        call.addParticipant(participantOf(CallParticipantId(0, 17), initial | P::IsConnected));
    QVERIFY(p);
    if (!(initial & P::IsConnected))
        p->updateState(P::IsConnected, false, false);
    QCOMPARE(p->state(), initial);

    RecordingSubscriber subscriber;
    subscriber.setConferenceCall(&call);
    // Drops the "callChanged" that attaching produced, leaving only what updateState causes.
    subscriber.events.clear();
    QCOMPARE(p->updateState(flag, on, notify), changed);
    QCOMPARE(subscriber.events, events);
    // The expected word is worked out from the row. In "svc cleared" the initial word holds
    // IsConnected and IsSvcEnabled, and clearing the second leaves IsConnected. A row without a
    // change must keep its initial word.
    QCOMPARE(p->state(), changed ? (on ? initial | flag : initial & ~flag) : initial);
}

// The first setState on a new participant sends events but writes no log line. A later change does
// both. The recorder is created first so that it sees everything the context and the call log.
void TestConferenceCall::firstSetStateNotifiesWithoutLog()
{
    testsupport::LogRecorder log;
    rig::TestContext context(kOrganization);
    context.initialize();
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 0);
    const ConferenceCallParticipantPtr p =
        call.addParticipant(participantOf(CallParticipantId(0, 17), P::IsConnected));
    QVERIFY(p);
    RecordingSubscriber subscriber;
    subscriber.setConferenceCall(&call);
    subscriber.events.clear();

    // Only the audio bit differs from the word the participant was added with, so just "audioMute"
    // and the general "state" follow.
    p->setState(P::IsConnected | P::IsAudioMuted);
    QCOMPARE(subscriber.events, (QStringList{"audioMute(17)", "state(17)"}));
    QCOMPARE(log.count(QStringLiteral("Participant state flag changed")), 0);

    // An equal word tells nobody.
    subscriber.events.clear();
    p->setState(P::IsConnected | P::IsAudioMuted);
    QVERIFY(subscriber.events.isEmpty());

    p->setState(P::IsConnected);
    QCOMPARE(subscriber.events, (QStringList{"audioMute(17)", "state(17)"}));
    // The first count proves that one line was written in total, the second that its text matches
    // down to the line break. The flag's new value 0 and the user's number 17 are part of that
    // text.
    QCOMPARE(log.count(QStringLiteral("Participant state flag changed")), 1);
    QCOMPARE(log.count(
                 QStringLiteral("Participant state flag changed: IsAudioMuted = 0 [ uid = 17 ]\n")),
             1);
}

void TestConferenceCall::protocolStateBits()
{
    // Every protocol field sets its own bit and nothing else.
    const qint32 flags[] = {P::IsConnected,        P::IsVideoPublished, P::IsCameraMuted,
                            P::IsScreenMuted,      P::IsSvcEnabled,     P::IsAudioMuted,
                            P::IsRequestedToSpeak, P::IsAllowedToSpeak, P::IsSpeaking,
                            P::IsLeaving};
    // Flags are tried one at a time. With all of them set at once, two exchanged fields would
    // still give the same word and go unnoticed.
    for (qint32 flag : flags) {
        const QSharedPointer<conf::TLConferenceCallParticipant> read =
            participantOf(CallParticipantId(1, 3), flag);
        QCOMPARE(P::stateFromTL(read->state), flag);
    }
    // A missing state object counts as no flags at all rather than as an error.
    QCOMPARE(P::stateFromTL({}), 0);
    // Every flag has a name of its own.
    QSet<QString> names;
    for (qint32 flag : flags)
        names.insert(P::flagName(flag));
    // The set merges equal names, so its size matches the number of flags only if no two share a
    // name.
    QCOMPARE(names.size(), int(std::size(flags)));
}

// A call at version 4 accepts 4 again and then its successor 5. From 5 it refuses 7, which would
// skip a step, and 3, which is older. A refused version leaves the stored one as it was.
void TestConferenceCall::versions()
{
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 4);
    QVERIFY(call.acceptVersion(4));
    QCOMPARE(call.version(), 4);
    QVERIFY(call.acceptVersion(5));
    QCOMPARE(call.version(), 5);
    QVERIFY(!call.acceptVersion(7));
    QCOMPARE(call.version(), 5);
    QVERIFY(!call.acceptVersion(3));
    QCOMPARE(call.version(), 5);
}

// Follows one participant through single additions and removals, without a full list.
void TestConferenceCall::increments()
{
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 0);
    // Before the first addition there is no participant map at all, so participants() is null
    // while the count is still usable and gives 0.
    QVERIFY(!call.participants());
    QCOMPARE(call.participantCount(), 0);
    RecordingSubscriber subscriber;
    subscriber.setConferenceCall(&call);
    subscriber.events.clear();

    // Not connected: nothing.
    QVERIFY(!call.addParticipant(participantOf(CallParticipantId(0, 8), P::IsAudioMuted)));
    QVERIFY(subscriber.events.isEmpty());
    QCOMPARE(call.participantCount(), 0);

    const ConferenceCallParticipantPtr added =
        call.addParticipant(participantOf(CallParticipantId(0, 8), P::IsConnected));
    QVERIFY(added);
    QCOMPARE(added->call(), &call);
    QCOMPARE(added->callId(), qint64(900));
    // Adding sends no "state" event, unlike connecting through updateState.
    QCOMPARE(subscriber.events, (QStringList{"participants", "connected(8)"}));
    QCOMPARE(call.participant(CallParticipantId(0, 8)), added);

    // Present already: returned unchanged, nobody told.
    subscriber.events.clear();
    // The second entry says that audio is muted, yet the stored state stays plain IsConnected. New
    // state for a known participant has to come through another way than addParticipant.
    QCOMPARE(call.addParticipant(
                 participantOf(CallParticipantId(0, 8), P::IsConnected | P::IsAudioMuted)),
             added);
    QCOMPARE(added->state(), qint32(P::IsConnected));
    QVERIFY(subscriber.events.isEmpty());

    // The type belongs to the key: anonymous 8 is not user 8, so this removal finds nobody and is
    // silent.
    call.removeParticipant(CallParticipantId(1, 8));
    QVERIFY(subscriber.events.isEmpty());
    call.removeParticipant(CallParticipantId(0, 8));
    QCOMPARE(subscriber.events, (QStringList{"participants", "disconnected(8)"}));
    QCOMPARE(call.participantCount(), 0);

    // A participant no longer in the map tells nobody.
    subscriber.events.clear();
    // The object outlives its removal and still takes the flag, hence the true result. Only the
    // notification is left out.
    QVERIFY(added->setFlag(P::IsAudioMuted, true));
    QVERIFY(subscriber.events.isEmpty());

    // A new call type is announced as "participants"; there is no separate event for it.
    call.setCallType(ConferenceCallType(ConferenceCallType::Broadcast, true, false));
    QCOMPARE(subscriber.events, (QStringList{"participants"}));
    QVERIFY(call.isBroadcast());
}

void TestConferenceCall::fullListMerge()
{
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 5);
    // One id per case of the merge: 10 is new, 20 is listed but not connected, 30 is missing from
    // the list, and 40 stays with a changed state.
    const CallParticipantId a(0, 10), b(0, 20), c(0, 30), d(0, 40);
    for (const CallParticipantId& id : {b, c, d})
        QVERIFY(call.addParticipant(participantOf(id, P::IsConnected)));
    const ConferenceCallParticipantPtr kept = call.participant(d);
    kept->setState(P::IsConnected);  // later changes are logged

    RecordingSubscriber subscriber;
    subscriber.setConferenceCall(&call);
    subscriber.events.clear();
    const QSharedPointer<conf::TL_conferenceCallFullInfo> info = fullInfo(
        {{a, P::IsConnected}, {b, P::IsAudioMuted}, {d, P::IsConnected | P::IsAudioMuted}}, 2);
    QVERIFY(info);
    // The list carries version 2 while the call is at 5. acceptVersion would refuse such a step
    // back, but a full list replaces the state and its version with it.
    call.applyFullInfo(*info, info->version.value);

    // Changes to participants who stay come first, then arrivals, then departures. Both 20 and 30
    // are reported as disconnected, though for different reasons. "participants" comes once at the
    // very end, after all single events, whereas a single addition sends it first.
    QCOMPARE(subscriber.events,
             (QStringList{"audioMute(40)", "state(40)", "connected(10)", "disconnected(20)",
                          "disconnected(30)", "participants"}));
    // The version follows the list even when lower.
    QCOMPARE(call.version(), 2);
    QCOMPARE(call.participants()->keys(), (QList<CallParticipantId>{a, d}));
    // The existing object stays.
    QCOMPARE(call.participant(d), kept);
    QVERIFY(kept->isAudioMuted());
    QCOMPARE(call.initiator(), CallParticipantId(0, 44));
}

// Subscribers may detach or delete each other while they are being told. The call must neither
// reach one that has left nor stumble over the changed list.
void TestConferenceCall::subscribersDetachInsideNotification()
{
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 0);

    // Whichever is told first detaches itself and the other: one call in all.
    RecordingSubscriber first, second;
    first.setConferenceCall(&call);
    second.setConferenceCall(&call);
    bool detached = false;
    const auto detachBoth = [&](RecordingSubscriber*) {
        // The flag is set before detaching starts, so an event raised by setConferenceCall itself
        // re-enters the hook and returns at once.
        if (std::exchange(detached, true))
            return;
        first.setConferenceCall(nullptr);
        second.setConferenceCall(nullptr);
    };
    first.events.clear();
    second.events.clear();
    first.onEvent = detachBoth;
    second.onEvent = detachBoth;
    QVERIFY(call.addParticipant(participantOf(CallParticipantId(0, 3), P::IsConnected)));
    // Summing both logs keeps the test independent of which subscriber is told first. The addition
    // would normally send "participants" and "connected(3)" to each; here only one delivery of the
    // first event may remain.
    QCOMPARE(first.events.count(QStringLiteral("participants")) +
                 second.events.count(QStringLiteral("participants")),
             1);
    QCOMPARE(first.events.count(QStringLiteral("connected(3)")) +
                 second.events.count(QStringLiteral("connected(3)")),
             0);
    QVERIFY(!first.conferenceCall());
    QVERIFY(!second.conferenceCall());

    // One deletes the other from inside a notification.
    auto* a = new RecordingSubscriber;
    // Created on the heap because one of them is deleted by the other's hook in the middle of a
    // notification.
    auto* b = new RecordingSubscriber;
    a->setConferenceCall(&call);
    b->setConferenceCall(&call);
    RecordingSubscriber* survivor = nullptr;
    const auto deleteOther = [&](RecordingSubscriber* self) {
        // Only the first event deletes. Without this check the survivor's next event would delete
        // the same object a second time.
        if (survivor)
            return;
        survivor = self;
        delete (self == a ? b : a);
    };
    a->onEvent = deleteOther;
    b->onEvent = deleteOther;
    call.removeParticipant(CallParticipantId(0, 3));
    QVERIFY(survivor);
    // The entry skipped by mid(1) is the "callChanged" from attaching. The survivor must still get
    // both removal events, although the other one vanished during the round.
    QCOMPARE(survivor->events.mid(1), (QStringList{"participants", "disconnected(3)"}));
    delete survivor;
}

void TestConferenceCall::destroyingTellsSubscribers()
{
    rig::TestContext context(kOrganization);
    // Held by pointer so that the call can be destroyed in mid-test while its subscribers live on.
    auto call = std::make_unique<ConferenceCall>(context.model(), democracy(), 900, kChat,
                                                 CallParticipantId(0, 1), 0);
    const ConferenceCallParticipantPtr held =
        call->addParticipant(participantOf(CallParticipantId(0, 3), P::IsConnected));
    RecordingSubscriber first, second;
    first.setConferenceCall(call.get());
    second.setConferenceCall(call.get());
    first.events.clear();
    second.events.clear();
    call.reset();
    // The call announces its end first, and the change to no call follows. Afterwards
    // conferenceCall() is null, so no subscriber keeps a pointer to the destroyed object.
    QCOMPARE(first.events, (QStringList{"destroyed", "callChanged"}));
    QCOMPARE(second.events, (QStringList{"destroyed", "callChanged"}));
    QVERIFY(!first.conferenceCall());
    QVERIFY(!second.conferenceCall());
    // A participant held elsewhere outlives the call's map.
    QCOMPARE(held->id(), CallParticipantId(0, 3));
}

void TestConferenceCall::subscriberSwitchesCalls()
{
    rig::TestContext context(kOrganization);
    ConferenceCall one(context.model(), democracy(), 1, kChat, CallParticipantId(0, 1), 0);
    ConferenceCall two(context.model(), democracy(), 2, kChat, CallParticipantId(0, 1), 0);
    {
        // The inner scope ends the subscriber's life while both calls still exist.
        RecordingSubscriber subscriber;
        subscriber.setConferenceCall(&one);
        subscriber.setConferenceCall(&one);
        subscriber.setConferenceCall(&two);
        // Three calls give two events: attaching to "one" a second time changes nothing and is
        // silent. Moving to "two" sends a single "callChanged", not one for leaving and another
        // for joining.
        QCOMPARE(subscriber.events, (QStringList{"callChanged", "callChanged"}));
        QCOMPARE(subscriber.conferenceCall(), &two);
        subscriber.events.clear();
        one.setCallType(democracy());
        QVERIFY(subscriber.events.isEmpty());
    }
    // The destroyed subscriber left the call: telling it would crash.
    two.setCallType(democracy());
}

// Each row gives a call type and a full list and says whether anyone but the own participant can
// be heard or seen.
void TestConferenceCall::unmutedParticipants_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<StateList>("participants");
    QTest::addColumn<bool>("expected");
    using List = QList<QPair<CallParticipantId, qint32>>;
    const qint32 c = P::IsConnected;
    // The bits say "muted", so a participant without them counts as sending. Video is off only
    // when camera and screen are both muted.
    const qint32 videoOff = P::IsCameraMuted | P::IsScreenMuted;
    const CallParticipantId self(2, 5), other(0, 9);
    const int democracyKind = ConferenceCallType::Democracy;
    const int moderatedKind = ConferenceCallType::Moderated;
    QTest::newRow("no participants yet") << democracyKind << List{} << false;
    // Being alone counts as true, even though the own audio and video are all muted.
    QTest::newRow("self alone") << democracyKind << List{{self, c | P::IsAudioMuted | videoOff}}
                                << true;
    // In a moderated call an open microphone is not enough. The other participant also needs
    // IsAllowedToSpeak, which the next row adds.
    QTest::newRow("moderated, nobody allowed")
        << moderatedKind << List{{self, c}, {other, c}} << false;
    QTest::newRow("moderated, other allowed")
        << moderatedKind << List{{self, c}, {other, c | P::IsAllowedToSpeak}} << true;
    QTest::newRow("all muted") << democracyKind
                               << List{{self, c}, {other, c | P::IsAudioMuted | videoOff}} << false;
    // The other's audio and screen are muted but the camera is not, and one open source is enough.
    QTest::newRow("muted, camera on")
        << democracyKind << List{{self, c}, {other, c | P::IsAudioMuted | P::IsScreenMuted}}
        << true;
    QTest::newRow("other unmuted")
        << democracyKind << List{{self, c}, {other, c | videoOff}} << true;
}

void TestConferenceCall::unmutedParticipants()
{
    QFETCH(int, kind);
    QFETCH(StateList, participants);
    QFETCH(bool, expected);
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(),
                        ConferenceCallType(ConferenceCallType::Type(kind), true, false), 900, kChat,
                        CallParticipantId(0, 1), 0);
    // The row with an empty list gets no full info at all, so it tests a call that has not yet
    // received its participants rather than one that received an empty list.
    if (!participants.isEmpty()) {
        const QSharedPointer<conf::TL_conferenceCallFullInfo> info = fullInfo(participants, 1);
        QVERIFY(info);
        call.applyFullInfo(*info, 1);
    }
    QCOMPARE(call.hasUnmutedParticipants(), expected);
}

// A participant whose user the model does not know still gets a usable caller, with a name and an
// avatar made from the id.
void TestConferenceCall::unknownCaller()
{
    rig::TestContext context(kOrganization);
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(0, 1), 0);
    // Built directly on the call and never added to it; the caller lookup does not need an entry
    // in the participant map.
    ConferenceCallParticipant anonymous(&call, CallParticipantId(1, 17), P::IsConnected);
    CallerUser* caller = anonymous.callerUser();
    QVERIFY(caller);
    QCOMPARE(caller->name(), QStringLiteral("User #17"));
    QCOMPARE(caller->participantId(), CallParticipantId(1, 17));
    AvatarProvider* avatar = caller->avatarProvider();
    QVERIFY(avatar);
    QCOMPARE(avatar->avatarText(), QStringLiteral("?"));
    QVERIFY(!avatar->avatarPhoto(40));
    // The negated id is hashed.
    QCOMPARE(&avatar->avatarColor(0), &crv::gui::style.peerColor(-17, true, 0));
    // Addresses are compared, not values: avatarColor has to return a reference to the style's own
    // colour, not to a copy of it.
    QCOMPARE(&avatar->avatarColor(1), &crv::gui::style.peerColor(-17, true, 1));

    // Id 0 names nobody, so the text has no number in it.
    ConferenceCallParticipant nobody(&call, CallParticipantId(0, 0), 0);
    QCOMPARE(nobody.callerUser()->name(), QStringLiteral("Unknown user"));
    QVERIFY(!call.initiatorCaller());
}

void TestConferenceCall::callerUserFoundLater()
{
    rig::TestContext context(kOrganization);
    RVModel* model = context.model();
    ConferenceCall call(model, democracy(), 900, kChat, CallParticipantId(0, 17), 0);
    ConferenceCallParticipant user(&call, CallParticipantId(0, 17), P::IsConnected);
    QCOMPARE(user.callerUser()->name(), QStringLiteral("User #17"));
    RVUser* record = model->findOrCreateUser(17);
    QCOMPARE(user.callerUser(), static_cast<CallerUser*>(record));
    QCOMPARE(call.initiatorCaller(), static_cast<CallerUser*>(record));
    QVERIFY(user.isInitiator());
    // The input form of the id.
    QVERIFY(user.inputParticipant());
}

void TestConferenceCall::selfAndInitiator()
{
    rig::TestContext context(kOrganization);
    // The initiator has the own anonymous type, so the call counts as own before any participant
    // is known.
    ConferenceCall call(context.model(), democracy(), 900, kChat, CallParticipantId(2, 5), 0);
    QVERIFY(call.isOwn());
    // The own id stays at type 0 and number 0 until a list contains an entry of the own type.
    QCOMPARE(call.selfParticipantId(), CallParticipantId(0, 0));
    const QSharedPointer<conf::TL_conferenceCallFullInfo> info =
        fullInfo({{CallParticipantId(0, 9), P::IsConnected | P::IsVideoPublished},
                  {CallParticipantId(2, 5), P::IsConnected | P::IsVideoPublished}},
                 1);
    QVERIFY(info);
    call.applyFullInfo(*info, 1);
    QCOMPARE(call.selfParticipantId(), CallParticipantId(2, 5));
    QCOMPARE(call.videoPublishedCount(), 2);
    // The own video is not counted.
    QCOMPARE(call.activeVideoCount(), 1);
    // The key is made of the organization and the chat id alone, so it is available although
    // peer() finds no such chat in the model.
    QCOMPARE(call.peerKey(), (ConferenceCallPeerKey{kOrganization, kChat}));
    QVERIFY(!call.peer());
    QVERIFY(!call.isMeetingCall());
    // The full list named another initiator.
    QCOMPARE(call.initiator(), CallParticipantId(0, 44));
    QVERIFY(!call.isOwn());
}

// The slots are declared in this source file, so its moc output has to be included below the
// class.
QTEST_MAIN(TestConferenceCall)
#include "tst_conferencecall.moc"
