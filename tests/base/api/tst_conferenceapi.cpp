// Guests and participants of conference calls and the participants of a
// scheduled meeting, end to end on loopback: the words the server receives
// for each call, the line an error writes, the calls that send nothing, and
// the conference peer that every conference request names.

#include "apirig.h"
#include "profilerig.h"

#include "base/api/conferencepeer.h"
#include "base/model/conferencecall.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/values/callsnapshotparams.h"
#include "config/globalconfig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/audit/audit.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::decoded;
using apitest::kWait;
using apitest::notFound;
using apitest::wordBytes;
using apitest::words;
using crv::base::ApiWrapper;
using crv::base::CallParticipantId;
using crv::base::ConferenceCall;
using crv::base::ConferenceCallParticipant;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// A chat id fits one 32-bit word on the wire, while the anonymous chat id and the call id need
// two. The halves of those two differ, so swapped words fail a comparison: kCallId is expected as
// 0x55667788, then 0x11223344.
constexpr qint32 kChatId = 300;
constexpr qint64 kAnonymousChatId = 0x123456789;
constexpr qint64 kCallId = 0x1122334455667788;
// 203 is also what is left of kWideId when it is cut to 32 bits (0x1000000cb gives 0xcb), so on
// the wire the two users differ by hash alone: 9 for this one, 0 for the wide one.
constexpr qint32 kOtherId = 203;
constexpr qint64 kOtherHash = 9;
// A user the model holds under an id wider than 32 bits.
constexpr qint64 kWideId = 0x1000000cb;
// Stands before each list in the expected words and is followed by the element count, so an empty
// list is the pair kVector, 0.
constexpr quint32 kVector = 0x1cb5c415;

const PeerId kChat{PeerId::Chat, kChatId};
const PeerId kAnonymousChat{PeerId::AnonymousChat, kAnonymousChatId};

// Encodes through TLstring itself, so the length and padding come from the serializer. The tests
// therefore check which strings are sent and in what order, not how one string is encoded.
QByteArray text(const char* value)
{
    return bytesOf(TLstring(QString::fromUtf8(value)));
}

QByteArray chatPeerWords()
{
    return wordBytes({0xb883de11, quint32(kChatId)});
}

// The id is split by hand, low word first: 0x123456789 becomes 0x23456789 and 0x1. A change to
// kAnonymousChatId needs both words changed here.
QByteArray anonymousChatPeerWords()
{
    return wordBytes({0x1a13d6f0, 0x23456789, 0x1});
}

// The user id takes one word, so the upper half of a wider id is dropped: inputUser(kWideId, 0)
// ends in 0xcb, 0, 0. The hash is made unsigned before the shift, so a negative one is not
// sign-extended.
QByteArray inputUser(qint64 id, qint64 hash)
{
    return wordBytes(
        {0x78e80271, quint32(quint64(id)), quint32(quint64(hash)), quint32(quint64(hash) >> 32)});
}

// The id ties this record to kChat. The other values only fill the record, and no test here
// compares them.
QSharedPointer<tl::TLChat> chatRecord()
{
    return decoded<tl::TLChat>(tl::TL_chatPublic(
        TLint(kChatId), TLstring("Room"), TLstring("room"),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(1), TLint(0),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create()));
}

QSharedPointer<tl::anonymous::TLAnonymousChat> anonymousChatRecord()
{
    return decoded<tl::anonymous::TLAnonymousChat>(tl::anonymous::TL_anonymousChatInPrivate(
        TLlong(quint64(kAnonymousChatId)), TLstring("Guests"),
        QSharedPointer<tl::TL_photoEmpty>::create(), QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2), TLint(1)));
}

// Writes every notification of the call it watches.
class CallWatcher : public crv::base::ConferenceCallSubscriber {
public:
    void onParticipantConnected(const crv::base::ConferenceCallParticipantPtr&) override
    {
        heard.append(QStringLiteral("connected"));
    }
    void onParticipantLeaving(const crv::base::ConferenceCallParticipantPtr&) override
    {
        heard.append(QStringLiteral("leaving"));
    }
    void onParticipantDisconnected(const crv::base::ConferenceCallParticipantPtr&) override
    {
        heard.append(QStringLiteral("disconnected"));
    }
    void onParticipantStateChanged(const crv::base::ConferenceCallParticipantPtr&) override
    {
        heard.append(QStringLiteral("state"));
    }
    void onParticipantsChanged() override { heard.append(QStringLiteral("participants")); }
    void onConferenceCallDestroyed() override { heard.append(QStringLiteral("destroyed")); }
    void onConferenceCallChanged() override { heard.append(QStringLiteral("changed")); }

    // One short name per notification, in the order heard. The participants handed to the
    // callbacks are ignored, so an empty list means that none of the overridden callbacks ran
    // since the last clear.
    QStringList heard;
};

using Send = std::function<void(ApiWrapper*, const ConferenceCall*)>;
using IdSet = QSet<qint64>;

}  // namespace

// Lets QTest keep these types in QVariant, as addColumn and QFETCH require. The macro specialises
// a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Send)
Q_DECLARE_METATYPE(IdSet)
Q_DECLARE_METATYPE(testserver::RequestRule)

class TestConferenceRequests : public QObject {
    Q_OBJECT

private slots:
    // QTest calls initTestCase and cleanupTestCase once, and init and cleanup around each data
    // row. The rig is thus started once, while the records are added to the model again for every
    // row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void conferenceRequests_data();
    void conferenceRequests();
    void noConferencePeer_data();
    void noConferencePeer();
    void conferencePeerOfPeerId_data();
    void conferencePeerOfPeerId();
    void callSnapshotNamesTheSamePeer_data();
    void callSnapshotNamesTheSamePeer();

    void meetingParticipants_data();
    void meetingParticipants();

private:
    // Sends through `send`, then a request that must arrive: true when that
    // one came alone, so nothing else went out.
    bool nothingElseSent(const std::function<void()>& send);
    crv::base::RVModel* model() const { return rig_.context->model(); }

    apitest::ApiRig rig_;
    // Removes its folder when destroyed, which happens before rig_ goes because it is declared
    // later; cleanupTestCase has torn the service down by then.
    QTemporaryDir storage_;
};

void TestConferenceRequests::initTestCase()
{
    QVERIFY(storage_.isValid());
    // Set before the rig starts, so that whatever reads the storage root during the start finds
    // the temporary folder. A failure in this method makes QTest skip the tests.
    crv::config::setStorageRootPath(storage_.path());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestConferenceRequests::cleanupTestCase()
{
    rig_.service.tearDown();
}

void TestConferenceRequests::init()
{
    // The timings are one shared object reached by reference. Assigning a default one undoes any
    // change left from earlier.
    crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
    rig_.begin();
    model()->init();
    model()->addUser(profiletest::selfRecord(), false);
    model()->addUser(profiletest::personRecord(profiletest::kPersonId, profiletest::kPersonHash),
                     false);
    model()->addUser(profiletest::personRecord(kOtherId, kOtherHash), false);
    // Created from the id alone, with no record behind it, which is why meetingParticipants()
    // expects the hash 0 for this user.
    QVERIFY(model()->findOrCreateUser(kWideId));
    QVERIFY(model()->addChat(chatRecord()));
    QVERIFY(model()->addAnonymousChat(anonymousChatRecord()));
}

void TestConferenceRequests::cleanup()
{
    rig_.end();
    // QTest calls cleanup after a failed row too, so the faults noted by the server are compared
    // for each row, not just for those that passed.
    QCOMPARE(rig_.server().faults(), QStringList());
}

// The probe is a block request sent after `send` through the same wrapper. Once it has arrived,
// anything `send` caused should show up beside it in the list of methods.
bool TestConferenceRequests::nothingElseSent(const std::function<void()>& send)
{
    using Probe = tl::account::TLPBlock;
    rig_.server().setRule(Probe::kTypeId, RequestRule(Reply::Answer));
    send();
    rig_.api()->blockUser(1);
    if (!QTest::qWaitFor([&] { return !rig_.server().arrivals(Probe::kTypeId).isEmpty(); }, kWait))
        return false;
    // Waits until no request is pending, so that the list below is read after all sending is over.
    if (!QTest::qWaitFor([&] { return !rig_.api()->hasPendingRequests(); }, kWait))
        return false;
    // List equality checks length as well as content: one more request, before or after the probe,
    // makes this false.
    return rig_.requestMethods() == QList<quint32>{Probe::kTypeId};
}

// Rows are built before init() runs for them, so they hold a PeerId and a callable instead of
// model pointers; conferenceRequests() creates the call and passes it in.
void TestConferenceRequests::conferenceRequests_data()
{
    QTest::addColumn<PeerId>("chat");
    QTest::addColumn<Send>("send");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<RequestRule>("rule");
    QTest::addColumn<QStringList>("lines");

    using tl::calls::conference::TLPDeleteParticipant;
    using tl::conversation::TLPSendConferenceCallInvitation;
    const RequestRule answered(Reply::Answer);
    const RequestRule failing(Reply::Error, notFound());
    const QStringList noLines;

    const Send invite = [](ApiWrapper* api, const ConferenceCall* call) {
        api->sendConferenceCallInvitation(call, {"+4420", "+331"}, {"ann@example.org"});
    };
    // The layout is the method word, the conference peer, the phone numbers as one counted list
    // and the e-mail addresses as another.
    const QByteArray inviteWords = wordBytes({0xdaa8cf60}) + chatPeerWords() +
                                   wordBytes({kVector, 2}) + text("+4420") + text("+331") +
                                   wordBytes({kVector, 1}) + text("ann@example.org");
    QTest::newRow("invitation of a chat's call")
        << kChat << invite << TLPSendConferenceCallInvitation::kTypeId << inviteWords << answered
        << noLines;
    QTest::newRow("invitation failing")
        << kChat << invite << TLPSendConferenceCallInvitation::kTypeId << inviteWords << failing
        << QStringList{"ERROR TLPSendConferenceCallInvitation Error::NotFound"};
    // The numbers come in the reverse of the first row's order. The two rows together show that
    // the caller's order is kept, since no sort could satisfy both.
    QTest::newRow("invitation by phone only, anonymous chat's call")
        << kAnonymousChat << Send([](ApiWrapper* api, const ConferenceCall* call) {
               api->sendConferenceCallInvitation(call, {"+331", "+4420"}, {});
           })
        << TLPSendConferenceCallInvitation::kTypeId
        << wordBytes({0xdaa8cf60}) + anonymousChatPeerWords() + wordBytes({kVector, 2}) +
               text("+331") + text("+4420") + wordBytes({kVector, 0})
        << answered << noLines;
    // An empty list is still written, with a count of 0, so the e-mail addresses stay in second
    // place.
    QTest::newRow("invitation by e-mail only")
        << kChat << Send([](ApiWrapper* api, const ConferenceCall* call) {
               api->sendConferenceCallInvitation(call, {}, {"b@example.org", "ann@example.org"});
           })
        << TLPSendConferenceCallInvitation::kTypeId
        << wordBytes({0xdaa8cf60}) + chatPeerWords() + wordBytes({kVector, 0, kVector, 2}) +
               text("b@example.org") + text("ann@example.org")
        << answered << noLines;

    // Makes a Send that builds its participant when it runs, because the participant needs the
    // call. Type and id are captured by value, since the Send outlives this function. The
    // const_cast is there because Send receives a const call and the participant takes a mutable
    // one.
    const auto remove = [](qint32 type, qint64 id) {
        return Send([type, id](ApiWrapper* api, const ConferenceCall* call) {
            api->deleteConferenceCallParticipant(
                call, QSharedPointer<ConferenceCallParticipant>::create(
                          const_cast<ConferenceCall*>(call), CallParticipantId(type, id), 1));
        });
    };
    // The call id follows the peer, low word first. The rows below add the participant, whose form
    // depends on its type.
    const QByteArray removeHead =
        wordBytes({0xb747d7dd}) + chatPeerWords() + wordBytes({0x55667788, 0x11223344});
    // A user id is sent as its low 32 bits: 0x100000005 arrives as 5.
    QTest::newRow("removing a user")
        << kChat << remove(CallParticipantId::User, 0x100000005) << TLPDeleteParticipant::kTypeId
        << removeHead + wordBytes({0x4c7e998b, 5}) << answered << noLines;
    // An anonymous id keeps all 64 bits: 0x2233445566 arrives as 0x33445566, then 0x22.
    QTest::newRow("removing an anonymous participant")
        << kChat << remove(CallParticipantId::Anonymous, 0x2233445566)
        << TLPDeleteParticipant::kTypeId << removeHead + wordBytes({0x12be293d, 0x33445566, 0x22})
        << answered << noLines;
    // This type is one word with no id, so the 77 given here must not appear in the request.
    QTest::newRow("removing the own anonymous identity")
        << kChat << remove(CallParticipantId::AnonymousSelf, 77) << TLPDeleteParticipant::kTypeId
        << removeHead + wordBytes({0x5f733774}) << answered << noLines;
    QTest::newRow("removing from an anonymous chat's call")
        << kAnonymousChat << remove(CallParticipantId::User, 201) << TLPDeleteParticipant::kTypeId
        << wordBytes({0xb747d7dd}) + anonymousChatPeerWords() +
               wordBytes({0x55667788, 0x11223344, 0x4c7e998b, 201})
        << answered << noLines;
    QTest::newRow("removing failing")
        << kChat << remove(CallParticipantId::User, 201) << TLPDeleteParticipant::kTypeId
        << removeHead + wordBytes({0x4c7e998b, 201}) << failing
        << QStringList{"ERROR TLPDeleteParticipant Error::NotFound"};
}

void TestConferenceRequests::conferenceRequests()
{
    QFETCH(PeerId, chat);
    QFETCH(Send, send);
    QFETCH(quint32, method);
    QFETCH(QByteArray, request);
    QFETCH(RequestRule, rule);
    QFETCH(QStringList, lines);

    ConferenceCall* call = model()->addConferenceCall(
        chat, kCallId, CallParticipantId(profiletest::kSelfId),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    CallWatcher watcher;
    watcher.setConferenceCall(call);
    // Drops whatever attaching the watcher may have written, so the final check covers just the
    // request and its reply.
    watcher.heard.clear();

    // The rule has to be in place before the request goes out, because it decides how the server
    // replies.
    rig_.server().setRule(method, rule);
    LogRecorder log;
    send(rig_.api(), call);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(method).first();
    QCOMPARE(words(arrival.method), words(request));
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    // The request stays pending until its reply is handled. Reading the log earlier could miss the
    // error line.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(apiLines(log), lines);
    QCOMPARE(rig_.requestMethods(), QList<quint32>{method});

    // The answer or error leaves the call as it was.
    QCOMPARE(model()->conferenceCall(chat), call);
    // Still 0 in the removal rows too: the participant given to the request was never added to the
    // call.
    QCOMPARE(call->participantCount(), 0);
    QCOMPARE(call->id(), kCallId);
    QCOMPARE(watcher.heard, QStringList());
}

void TestConferenceRequests::noConferencePeer_data()
{
    QTest::addColumn<PeerId>("chat");
    QTest::addColumn<Send>("send");
    QTest::addColumn<QString>("line");

    const Send invite = [](ApiWrapper* api, const ConferenceCall* call) {
        api->sendConferenceCallInvitation(call, {"+4420"}, {"ann@example.org"});
    };
    const Send remove = [](ApiWrapper* api, const ConferenceCall* call) {
        api->deleteConferenceCallParticipant(
            call, QSharedPointer<ConferenceCallParticipant>::create(
                      const_cast<ConferenceCall*>(call), CallParticipantId(201), 1));
    };
    const QString inviteLine = "ERROR sendConferenceCallInvitation() no conference peer";
    const QString removeLine = "ERROR deleteConferenceCallParticipant() no conference peer";
    // init() adds no chat with this id. The user below is in the model, so that row fails because
    // of the peer's type, not because the peer is unknown.
    const PeerId unknownChat{PeerId::Chat, 999};
    const PeerId user{PeerId::User, profiletest::kPersonId};
    const PeerId nobody;
    QTest::newRow("invitation, chat not in the model") << unknownChat << invite << inviteLine;
    QTest::newRow("invitation, a user's conversation") << user << invite << inviteLine;
    QTest::newRow("invitation, no conversation") << nobody << invite << inviteLine;
    QTest::newRow("removal, chat not in the model") << unknownChat << remove << removeLine;
    QTest::newRow("removal, a user's conversation") << user << remove << removeLine;
}

void TestConferenceRequests::noConferencePeer()
{
    QFETCH(PeerId, chat);
    QFETCH(Send, send);
    QFETCH(QString, line);

    ConferenceCall* call = model()->addConferenceCall(
        chat, kCallId, CallParticipantId(profiletest::kSelfId),
        crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true, true));
    LogRecorder log;
    // The log recorder is created first, so it takes in the refusal. The comparison below also
    // requires that the probe itself writes no line.
    QVERIFY(nothingElseSent([&] { send(rig_.api(), call); }));
    QCOMPARE(apiLines(log), QStringList{line});
}

// Empty expected bytes mean that no peer is built and the result is null.
void TestConferenceRequests::conferencePeerOfPeerId_data()
{
    QTest::addColumn<PeerId>("peer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("chat") << kChat << chatPeerWords();
    // 0x1fffffffe loses its top bit and leaves 0xfffffffe, a value that would be negative as a
    // signed 32-bit id and must still pass unchanged.
    QTest::newRow("chat id as its low 32 bits")
        << PeerId{PeerId::Chat, 0x1fffffffe} << wordBytes({0xb883de11, 0xfffffffe});
    QTest::newRow("anonymous chat, low word first") << kAnonymousChat << anonymousChatPeerWords();
    // The number is that of the known chat, here and for the channel, so the null result depends
    // on the type and not on the id.
    QTest::newRow("user") << PeerId{PeerId::User, kChatId} << QByteArray();
    QTest::newRow("channel") << PeerId{PeerId::Channel, kChatId} << QByteArray();
    QTest::newRow("external user") << PeerId{PeerId::ExternalUser, 1} << QByteArray();
    QTest::newRow("bookmarks") << PeerId{PeerId::Bookmarks, 1} << QByteArray();
    QTest::newRow("no peer") << PeerId() << QByteArray();
}

void TestConferenceRequests::conferencePeerOfPeerId()
{
    QFETCH(PeerId, peer);
    QFETCH(QByteArray, expected);
    const QSharedPointer<tl::calls::conference::TLInputConferencePeer> built =
        crv::base::inputConferencePeer(peer);
    QCOMPARE(built.isNull(), expected.isEmpty());
    if (built)
        QCOMPARE(words(bytesOf(*built)), words(expected));
}

void TestConferenceRequests::callSnapshotNamesTheSamePeer_data()
{
    QTest::addColumn<PeerId>("chat");
    QTest::addColumn<QByteArray>("peerWords");
    QTest::newRow("chat") << kChat << chatPeerWords();
    QTest::newRow("anonymous chat") << kAnonymousChat << anonymousChatPeerWords();
    QTest::newRow("user") << PeerId{PeerId::User, profiletest::kPersonId} << QByteArray();
}

// For a chat the snapshot is sent and `saved` runs. For a user no peer can be named, so nothing is
// sent and `failed` runs instead.
void TestConferenceRequests::callSnapshotNamesTheSamePeer()
{
    QFETCH(PeerId, chat);
    QFETCH(QByteArray, peerWords);
    using Request = tl::audit::TLPSaveCallSnapshot;
    crv::base::CallSnapshotParams params;
    params.peerId = chat;
    params.callId = kCallId;
    params.participantId = CallParticipantId(201);
    params.description = QStringLiteral("board");
    const auto file =
        QSharedPointer<tl::TL_inputFile>::create(TLlong(5), TLint(1), TLstring("a"), TLstring("b"));
    QStringList heard;
    const auto saved = [&] { heard.append(QStringLiteral("saved")); };
    const auto failed = [&] { heard.append(QStringLiteral("failed")); };
    if (peerWords.isEmpty()) {
        QVERIFY(
            nothingElseSent([&] { rig_.api()->saveCallSnapshot(file, params, saved, failed); }));
        QCOMPARE(heard, QStringList{"failed"});
        return;
    }
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer));
    rig_.api()->saveCallSnapshot(file, params, saved, failed);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    const QList<quint32> sent = words(rig_.server().arrivals(Request::kTypeId).first().method);
    const QList<quint32> expected = words(peerWords);
    // Skips the method word and compares as many words as the peer has, two for a chat and three
    // for an anonymous chat. The rest of the request is not checked here.
    QCOMPARE(sent.mid(1, expected.size()), expected);
    // Comparing the whole list also shows that `failed` has not run beside `saved`.
    QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList{"saved"}, kWait);
}

void TestConferenceRequests::meetingParticipants_data()
{
    QTest::addColumn<IdSet>("ids");
    QTest::addColumn<RequestRule>("rule");
    QTest::addColumn<QStringList>("lines");
    const RequestRule answered(Reply::Answer);
    QTest::newRow("known users") << IdSet{profiletest::kPersonId, kOtherId, profiletest::kSelfId}
                                 << answered << QStringList();
    // 555 and 0x500000000 belong to no user added by init(), so one user is left in the request
    // and no line is written.
    QTest::newRow("unknown ids skipped")
        << IdSet{555, profiletest::kPersonId, 0x500000000} << answered << QStringList();
    QTest::newRow("wide id as its low 32 bits") << IdSet{kWideId} << answered << QStringList();
    // Unlike a call without a conference peer, a set with no known user does not stop the request:
    // it goes out with the count 0.
    QTest::newRow("none known, sent empty") << IdSet{555, 556} << answered << QStringList();
    QTest::newRow("empty set, sent empty") << IdSet{} << answered << QStringList();
    QTest::newRow("failing") << IdSet{profiletest::kPersonId}
                             << RequestRule(Reply::Error, notFound())
                             << QStringList{
                                    "ERROR TLPAddParticipantToScheduledMeeting "
                                    "Error::NotFound"};
}

void TestConferenceRequests::meetingParticipants()
{
    QFETCH(IdSet, ids);
    QFETCH(RequestRule, rule);
    QFETCH(QStringList, lines);
    using Request = tl::calls::scheduled::meeting::TLPAddParticipantToScheduledMeeting;

    // In the set's own order, the ids the model knows.
    const QHash<qint64, qint64> hashes{{profiletest::kPersonId, profiletest::kPersonHash},
                                       {kOtherId, kOtherHash},
                                       {profiletest::kSelfId, 0},
                                       {kWideId, 0}};
    // QSet has no fixed order, so the expected users are collected by walking the same set that is
    // handed to the call. The count is written before them, hence the separate buffer.
    QByteArray users;
    quint32 count = 0;
    for (qint64 id : ids) {
        if (!hashes.contains(id))
            continue;
        users += inputUser(id, hashes.value(id));
        ++count;
    }
    // The meeting id 0x8000000000000009 gives the words 9 and 0x80000000. Its top bit is set, so
    // the id has to be carried as unsigned.
    const QByteArray request = wordBytes({0x9fe8c060, 9, 0x80000000, kVector, count}) + users;

    rig_.server().setRule(Request::kTypeId, rule);
    LogRecorder log;
    rig_.api()->addParticipantToScheduledMeeting(0x8000000000000009ull, ids);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(Request::kTypeId).first();
    QCOMPARE(words(arrival.method), words(request));
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.api()->hasPendingRequests(), kWait);
    QCOMPARE(apiLines(log), lines);
    QCOMPARE(rig_.requestMethods(), QList<quint32>{Request::kTypeId});
}

// Supplies main(). The generated moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(TestConferenceRequests)
#include "tst_conferenceapi.moc"
