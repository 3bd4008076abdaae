// Anonymous chats and their members: the protocol records and their
// versions, what each kind keeps, participants, permissions, avatar texts and
// the model's side (creation, full records, senders), on a real context.

#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/participants.h"
#include "base/model/rvmodel.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/unknownrecord.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using crv::base::CallParticipantId;
using crv::base::RVChatParticipant;
using crv::base::RVModel;
using crv::base::RVPeerData;
using crv::base::anonymous::RVAnonymousChat;
using crv::base::anonymous::RVAnonymousUser;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The number init() gives to each test's context.
constexpr int kOrganization = 7;

// The tests' own numbering, passed as int through the data tables; chatRecord() turns it into one
// of the protocol's record types.
enum Kind { InPrivate, GroupPrivate, GroupPublic };

// Differs from the ordinary test context in this one answer, so temporaryMembership() sees the
// effect of that alone.
class TemporaryContext : public rig::TestContext {
public:
    bool isTemporary() const override { return true; }
};

using UnknownAnonymousChat =
    testsupport::UnknownRecord<tl::anonymous::TLAnonymousChat, 0x0badc0deu>;
using UnknownAnonymousUser =
    testsupport::UnknownRecord<tl::anonymous::TLAnonymousUser, 0x0badc0dfu>;

// The tests write roles as plain numbers: 1 regular, 2 admin, 6 creator. Any other number, such as
// 0, gives the outsider record.
QSharedPointer<tl::TLRole> roleOf(int role)
{
    switch (role) {
        case RVChatParticipant::Regular:
            return QSharedPointer<tl::TL_roleRegular>::create();
        case RVChatParticipant::Admin:
            return QSharedPointer<tl::TL_roleAdmin>::create();
        case RVChatParticipant::Creator:
            return QSharedPointer<tl::TL_roleCreator>::create();
        default:
            return QSharedPointer<tl::TL_roleOutsider>::create();
    }
}

QSharedPointer<tl::anonymous::TLAnonymousChatState> stateOf(bool suspended)
{
    if (suspended)
        return QSharedPointer<tl::anonymous::TL_anonymousChatStateSuspended>::create();
    return QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create();
}

RVAnonymousChat::MetaData metaOf(const QString& key, const QString& value)
{
    RVAnonymousChat::MetaData data;
    data.insert(TLstring(key), TLstring(value));
    return data;
}

// Describes a chat independently of its record type. The defaults make a normal public group, and
// a test changes only the fields it is about. Values the chosen kind has no field for are dropped
// by chatRecord(), so a token set for a public group has no effect.
struct Record {
    int kind = GroupPublic;
    // The id newChat() uses by default, so a record and its chat match without further setup.
    qint64 id = 50;
    // Above the -1 a new chat starts with, so a first update applies.
    qint32 version = 1;
    QString title = QStringLiteral("Room");
    // Differs from the role 1 of a new chat, so an applied record can be told from a refused one.
    int role = RVChatParticipant::Admin;
    bool suspended = false;
    // Independent of any participant list, which lets the tests tell the record's count from the
    // number of listed members.
    qint32 count = 3;
    bool whileCall = false;
    QString alias = QStringLiteral("room");
    QString token = QStringLiteral("invite-token");
    QString callToken = QStringLiteral("call-token");
    bool tokenEnabled = true;
    QString metaValue = QStringLiteral("v1");
};

// The three chat records have these fields in common; the template fills them on the concrete type
// before the caller adds what is specific to it.
template <typename T>
void fillCommon(T& out, const Record& in)
{
    out.id = TLlong(quint64(in.id));
    out.title = TLstring(in.title);
    // No picture, which is why the tests expect photoMedia() to stay null.
    out.photo = QSharedPointer<tl::TL_photoEmpty>::create();
    out.role = roleOf(in.role);
    out.state = stateOf(in.suspended);
    out.participantsCount = TLint(in.count);
    out.version = TLint(in.version);
}

QSharedPointer<tl::messages::TLWritePolicy> policyOf(bool whileCall)
{
    if (whileCall)
        return QSharedPointer<tl::messages::TL_writePolicyAllowedWhileCall>::create();
    return QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create();
}

QSharedPointer<tl::anonymous::TLAnonymousChat> chatRecord(const Record& in)
{
    // This kind carries the common fields only: no alias, tokens, write policy or metadata.
    if (in.kind == InPrivate) {
        auto out = QSharedPointer<tl::anonymous::TL_anonymousChatInPrivate>::create();
        fillCommon(*out, in);
        return out;
    }
    // The private group has an invitation token and its enabled flag where the public one has an
    // alias.
    if (in.kind == GroupPrivate) {
        auto out = QSharedPointer<tl::anonymous::TL_anonymousChatGroupPrivate>::create();
        fillCommon(*out, in);
        out->token = TLstring(in.token);
        out->regularWritePolicy = policyOf(in.whileCall);
        out->invitationTokenEnabled = TLBool(in.tokenEnabled);
        out->callInvitationToken = TLstring(in.callToken);
        out->metaData = metaOf(QStringLiteral("visitId"), in.metaValue);
        return out;
    }
    auto out = QSharedPointer<tl::anonymous::TL_anonymousChatGroupPublic>::create();
    fillCommon(*out, in);
    out->alias = TLstring(in.alias);
    out->regularWritePolicy = policyOf(in.whileCall);
    out->callInvitationToken = TLstring(in.callToken);
    out->metaData = metaOf(QStringLiteral("visitId"), in.metaValue);
    return out;
}

// A business record shows up as account type 1 in the user, a regular one as 0.
QSharedPointer<tl::anonymous::TLAnonymousUser> userRecord(qint64 id, const QString& name,
                                                          bool business = false)
{
    QSharedPointer<tl::TLAccountType> type;
    if (business)
        type = QSharedPointer<tl::TL_accountTypeBusiness>::create();
    else
        type = QSharedPointer<tl::TL_accountTypeRegular>::create();
    return QSharedPointer<tl::anonymous::TL_anonymousUser>::create(TLlong(quint64(id)),
                                                                   TLstring(name), type);
}

// The self form is how a participant list tells the chat which member is the own user;
// selfAnonymousUserId() is expected to follow it.
QSharedPointer<tl::TLAnonymousParticipantId> participantIdOf(qint64 id, bool self)
{
    if (self)
        return QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(quint64(id)));
    return QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(id)));
}

// Entries (id, role, self); the temporary form for odd ids, as servers mix both.
RVAnonymousChat::ParticipantList participants(const QList<std::tuple<qint64, int, bool>>& entries)
{
    RVAnonymousChat::ParticipantList list;
    for (const auto& [id, role, self] : entries) {
        // Ids 2 and 3 in one list thus give one plain and one temporary entry, and the chat must
        // treat them alike.
        if (id % 2)
            list.append(
                QSharedPointer<tl::anonymous::TL_anonymousConversationParticipantTemp>::create(
                    participantIdOf(id, self), roleOf(role)));
        else
            list.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
                participantIdOf(id, self), roleOf(role)));
    }
    return list;
}

}  // namespace

// Each test, and each row of a data table, gets a fresh context and a recording member from
// init(). The usual path is to build a record with the helpers above, hand it to a chat from
// newChat() or to the model, then compare the chat's getters and the update flags collected by
// delivered(). Users must be in the model before a participant list names them, since unknown ids
// are logged and skipped.
class TestAnonymousChats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newChatIsSuspended();
    void versions_data();
    void versions();
    void kindsApply_data();
    void kindsApply();
    void kindsKeepEarlierValues_data();
    void kindsKeepEarlierValues();
    void emptyRecord();
    void unknownRecords();
    void addParticipants();
    void setParticipantsReplaces();
    void removeOwnParticipant();
    void updateParticipantRoles();
    void permissions_data();
    void permissions();
    void temporaryMembership();
    void avatarText_data();
    void avatarText();
    void nameWithoutDirectionControls();
    void userRecords_data();
    void userRecords();
    void modelSide();
    void fullRecord_data();
    void fullRecord();

private:
    RVModel* model() const { return context_->model(); }
    RVAnonymousChat* newChat(qint64 id = 50);
    // Lets pending events run, returns the combined onPeerUpdated flags for that peer and empties
    // the record.
    int delivered(RVPeerData* peer);

    std::unique_ptr<rig::TestContext> context_;
    // Built on the context, so it is declared after it and goes first when the members are
    // destroyed.
    std::unique_ptr<rig::RecordingMember> member_;
};

void TestAnonymousChats::initTestCase()
{
    crv::config::deployment().linkHost = QStringLiteral("links.test");
    // modelSide() compares avatar colours with the style's, so the colours are loaded before any
    // test.
    crv::gui::style.loadColors();
}

void TestAnonymousChats::init()
{
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    member_ = std::make_unique<rig::RecordingMember>(context_.get());
    // Called for its side effect: it throws away whatever the setup itself caused to be recorded.
    delivered(nullptr);
}

void TestAnonymousChats::cleanup()
{
    // The member was built with a pointer to the context, so it goes first.
    member_.reset();
    context_.reset();
}

RVAnonymousChat* TestAnonymousChats::newChat(qint64 id)
{
    // Type 5 is the anonymous chat. An id already known gives back the same object, so a second
    // call for one id does not start afresh.
    RVPeerData* peer = model()->findOrCreatePeer(5, id);
    return peer ? peer->toAnonymousChat() : nullptr;
}

int TestAnonymousChats::delivered(RVPeerData* peer)
{
    // Updates may still be queued, so they are let through before the recorded calls are read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    int flags = 0;
    for (const rig::Call& call : member_->calls) {
        // Several updates merge into one value: one with Participants and one with Role give both
        // bits. Updates of other peers are not counted.
        if (call.name == QLatin1String("onPeerUpdated") && call.object == peer)
            flags |= int(call.value);
    }
    // Everything is cleared, other peers' calls too, so each result covers only the time since the
    // previous call.
    member_->calls.clear();
    return flags;
}

// Pins down the state before any record has arrived: nothing may be started or joined and the chat
// is read-only, because it counts as suspended until a record says otherwise.
void TestAnonymousChats::newChatIsSuspended()
{
    RVAnonymousChat* chat = newChat();
    QVERIFY(chat);
    // Asking again must give the same object, not a second chat with that id.
    QCOMPARE(model()->findOrCreatePeer(5, 50), static_cast<RVPeerData*>(chat));
    QCOMPARE(model()->anonymousChat(50), chat);
    QCOMPARE(chat->type(), qint8(5));
    QVERIFY(chat->isAnonymousChat());
    QVERIFY(!chat->toChat());
    QVERIFY(chat->isSuspended());
    QVERIFY(!chat->isInPrivate());
    QVERIFY(!chat->isInvitationTokenEnabled());
    QCOMPARE(chat->selfAnonymousUserId(), qint64(0));
    // Below any version a record carries here, so even version 0 counts as newer.
    QCOMPARE(chat->version(), -1);
    QVERIFY(chat->isReadOnly());
    QVERIFY(!chat->canCall());
    QVERIFY(!chat->canStartConferenceCall());
    QVERIFY(!chat->canJoinConferenceCall());
    QVERIFY(!chat->canStartBroadcast());
    QVERIFY(!chat->canJoinBroadcast());
    // These two hold in spite of the suspension; they do not depend on the chat's state.
    QVERIFY(chat->supportsConferenceCalls());
    QVERIFY(chat->canAddMembers());

    // The cast gives null for any other type, so it is checked before the id is read through it.
    const auto peer = chat->tlPeer().dynamicCast<tl::TL_peerAnonymousChat>();
    QVERIFY(peer);
    QCOMPARE(peer->anonChatId.value, quint64(50));
    const auto alias = chat->aliasType().dynamicCast<tl::alias::TL_aliasTypeAnonymousChat>();
    QVERIFY(alias);
    QCOMPARE(alias->anonChatId.value, quint64(50));
    const auto sender = chat->senderId().dynamicCast<tl::TL_senderIdAnonymousUser>();
    QVERIFY(sender);
    // Zero, since no participant list has named the own user yet.
    QCOMPARE(sender->anonUserId.value, quint64(0));
}

// A record applies only if its version is above the stored one. Whether that version is then kept
// is a separate choice of the caller.
void TestAnonymousChats::versions_data()
{
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<qint32>("incoming");
    QTest::addColumn<bool>("storeVersion");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<qint32>("versionAfter");

    // 0 is above -1, so the record applies and the stored version becomes 0.
    QTest::newRow("never set, stored") << -1 << 0 << true << true << 0;
    QTest::newRow("never set, not stored") << -1 << 7 << false << true << -1;
    QTest::newRow("equal refused") << 4 << 4 << true << false << 4;
    QTest::newRow("older refused") << 4 << 3 << true << false << 4;
    QTest::newRow("newer stored") << 4 << 5 << true << true << 5;
    // 9 is above 4, so the contents change, but the version stays at 4 and a later record with
    // version 5 would still apply.
    QTest::newRow("newer not stored") << 4 << 9 << false << true << 4;
}

void TestAnonymousChats::versions()
{
    QFETCH(qint32, stored);
    QFETCH(qint32, incoming);
    QFETCH(bool, storeVersion);
    QFETCH(bool, applied);
    QFETCH(qint32, versionAfter);

    RVAnonymousChat* chat = newChat();
    chat->setTitle(QStringLiteral("Before"));
    // Starts the chat at the row's stored version without applying a record, so title, state and
    // role are still the initial ones.
    chat->setVersion(stored);
    Record record;
    record.version = incoming;
    record.title = QStringLiteral("After");
    // The return value tells whether the record was taken, and the checks below hold it against
    // what really changed.
    QCOMPARE(chat->update(chatRecord(record), storeVersion), applied);
    QCOMPARE(chat->version(), versionAfter);
    QCOMPARE(chat->title(), applied ? QStringLiteral("After") : QStringLiteral("Before"));
    // A new chat is suspended and the record says normal, so the flag flips exactly when the
    // record was applied.
    QCOMPARE(chat->isSuspended(), !applied);
    QCOMPARE(chat->role(), applied ? qint32(RVChatParticipant::Admin) : qint32(1));
}

void TestAnonymousChats::kindsApply_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<bool>("whileCall");
    QTest::addColumn<int>("role");

    // The rows mix kind, state, policy and role. The in-private rows leave whileCall false because
    // their record has no write policy.
    QTest::newRow("public") << int(GroupPublic) << false << true << int(RVChatParticipant::Creator);
    QTest::newRow("public suspended") << int(GroupPublic) << true << false << 2;
    QTest::newRow("private group") << int(GroupPrivate) << false << true << 1;
    QTest::newRow("in private") << int(InPrivate) << false << false << 1;
    QTest::newRow("in private outsider") << int(InPrivate) << true << false << 0;
}

void TestAnonymousChats::kindsApply()
{
    QFETCH(int, kind);
    QFETCH(bool, suspended);
    QFETCH(bool, whileCall);
    QFETCH(int, role);

    RVAnonymousChat* chat = newChat();
    Record record;
    record.kind = kind;
    record.suspended = suspended;
    record.whileCall = whileCall;
    record.role = role;
    record.tokenEnabled = true;
    // Applies because version 1 is above the new chat's -1.
    QVERIFY(chat->update(chatRecord(record), true));

    QCOMPARE(chat->title(), QStringLiteral("Room"));
    QCOMPARE(chat->isSuspended(), suspended);
    QCOMPARE(chat->role(), qint32(role));
    // Comes from the record's count, as no participants were given.
    QCOMPARE(chat->membersCount(), 3);
    QCOMPARE(chat->version(), 1);
    QVERIFY(!chat->photoMedia());
    QCOMPARE(chat->isInPrivate(), kind == InPrivate);
    QCOMPARE(chat->isPublic(), kind == GroupPublic);
    // Each value is expected only from the kind whose record carries it; for the others the getter
    // gives its empty default.
    QCOMPARE(chat->alias(), kind == GroupPublic ? QStringLiteral("room") : QString());
    QCOMPARE(chat->inviteHash(), kind == GroupPrivate ? QStringLiteral("invite-token") : QString());
    QCOMPARE(chat->isInvitationTokenEnabled(), kind == GroupPrivate);
    QCOMPARE(chat->callInvitationToken(),
             kind == InPrivate ? QString() : QStringLiteral("call-token"));
    QCOMPARE(chat->writeOnlyWhileCall(), whileCall);
    QCOMPARE(chat->metaData(QStringLiteral("visitId")),
             kind == InPrivate ? QString() : QStringLiteral("v1"));
    // A key that was never sent reads as an empty string, not as an error.
    QCOMPARE(chat->metaData(QStringLiteral("missing")), QString());
}

// Each row applies two kinds in turn to one chat, to show which values the second record replaces
// and which it leaves alone.
void TestAnonymousChats::kindsKeepEarlierValues_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("public then private") << int(GroupPublic) << int(GroupPrivate);
    QTest::newRow("private then public") << int(GroupPrivate) << int(GroupPublic);
    QTest::newRow("public then in private") << int(GroupPublic) << int(InPrivate);
    QTest::newRow("private then in private") << int(GroupPrivate) << int(InPrivate);
}

void TestAnonymousChats::kindsKeepEarlierValues()
{
    QFETCH(int, first);
    QFETCH(int, second);

    RVAnonymousChat* chat = newChat();
    Record record;
    record.kind = first;
    QVERIFY(chat->update(chatRecord(record), true));
    record.kind = second;
    // Has to rise: the first record's version 1 was stored, and an equal one would be refused.
    record.version = 2;
    // All three are changed whatever the second kind is; those it has no field for never reach the
    // chat, and so the old value shows.
    record.alias = QStringLiteral("other");
    record.token = QStringLiteral("other-token");
    record.metaValue = QStringLiteral("v2");
    QVERIFY(chat->update(chatRecord(record), true));

    // Once public, a chat stays so when a private record follows: public then private ends with
    // alias room, hash other-token and isPublic() still true.
    QCOMPARE(chat->isPublic(), first == GroupPublic || second == GroupPublic);
    QCOMPARE(chat->alias(), second == GroupPublic  ? QStringLiteral("other")
                            : first == GroupPublic ? QStringLiteral("room")
                                                   : QString());
    QCOMPARE(chat->inviteHash(), second == GroupPrivate  ? QStringLiteral("other-token")
                                 : first == GroupPrivate ? QStringLiteral("invite-token")
                                                         : QString());
    // Unlike the public flag, this one follows the latest record alone.
    QCOMPARE(chat->isInPrivate(), second == InPrivate);
    // An in-private record leaves the group's metadata as it was.
    QCOMPARE(chat->metaData(QStringLiteral("visitId")),
             second == InPrivate ? QStringLiteral("v1") : QStringLiteral("v2"));
}

// Fills a chat with as many values as possible, then applies the record of a deleted chat and
// checks both what it clears and what it leaves.
void TestAnonymousChats::emptyRecord()
{
    // Has to come first, since addParticipants() resolves ids through the model.
    model()->addAnonymousUser(userRecord(2, QStringLiteral("Ann")));
    RVAnonymousChat* chat = newChat();
    Record record;
    record.kind = GroupPrivate;
    record.version = 6;
    record.whileCall = true;
    QVERIFY(chat->update(chatRecord(record), true));
    // A private group's record brings no alias and does not make the chat public, so both are set
    // by hand. Below, the alias is cleared while the public flag stays.
    chat->setAlias(QStringLiteral("kept-alias"));
    chat->setPublic(true);
    chat->addParticipants(participants({{2, 6, false}}));
    // Makes sure there is a creator to lose; otherwise the later check would prove nothing.
    QVERIFY(chat->creator());

    // This record holds an id and no version, and it is accepted although the chat already stores
    // version 6.
    QVERIFY(chat->update(QSharedPointer<tl::anonymous::TL_anonymousChatEmpty>::create(TLlong(50)),
                         true));
    QCOMPARE(chat->title(), QStringLiteral("Chat deleted"));
    QCOMPARE(chat->membersCount(), 0);
    QVERIFY(chat->participants().isEmpty());
    QVERIFY(!chat->creator());
    QCOMPARE(chat->role(), 0);
    QVERIFY(chat->alias().isEmpty());
    QVERIFY(chat->callInvitationToken().isEmpty());
    QVERIFY(!chat->photoMedia());
    QVERIFY(chat->metaData(QStringLiteral("visitId")).isEmpty());
    // Untouched by a deleted chat.
    QCOMPARE(chat->version(), 6);
    QVERIFY(!chat->isSuspended());
    QVERIFY(chat->isPublic());
    QCOMPARE(chat->inviteHash(), QStringLiteral("invite-token"));
    QVERIFY(chat->writeOnlyWhileCall());
    QVERIFY(chat->isInvitationTokenEnabled());
    // The chat is emptied but stays in the model under its id, so pointers to it remain good.
    QCOMPARE(model()->anonymousChat(50), chat);
}

// Records of an unknown type and null ones must be logged and change nothing. Both chat and user
// get known values first, so a partial change would show.
void TestAnonymousChats::unknownRecords()
{
    RVAnonymousChat* chat = newChat();
    Record record;
    QVERIFY(chat->update(chatRecord(record), true));
    RVAnonymousUser* user = model()->addAnonymousUser(userRecord(2, QStringLiteral("Ann"), true));

    // Created after the setup, so it holds only the lines from the four calls below.
    LogRecorder log;
    QVERIFY(!chat->update(QSharedPointer<UnknownAnonymousChat>::create(TLlong(3)), true));
    // A null record ends in the same error line as an unknown type, which makes the count 2.
    QVERIFY(!chat->update(QSharedPointer<tl::anonymous::TLAnonymousChat>(), true));
    user->update(QSharedPointer<UnknownAnonymousUser>::create(TLlong(3)));
    // No user 9 is in the model, so this entry is skipped and logged.
    chat->addParticipants(participants({{9, 1, false}}));

    QCOMPARE(log.count(QStringLiteral("ERROR RVAnonymousChat::update() unknown anon chat type id")),
             2);
    QCOMPARE(log.count(QStringLiteral("ERROR RVAnonymousUser::update() unknown type id")), 1);
    QCOMPARE(log.count(QStringLiteral("ERROR addParticipants() anonymous user not found")), 1);
    // Two chat errors, one user error and one participant error: 2 + 1 + 1, so nothing else was
    // logged.
    QCOMPARE(log.lines().size(), 4);
    QCOMPARE(chat->title(), QStringLiteral("Room"));
    QCOMPARE(chat->version(), 1);
    QCOMPARE(user->name(), QStringLiteral("Ann"));
    QCOMPARE(user->accountType(), 1);
    QVERIFY(chat->participants().isEmpty());
}

void TestAnonymousChats::addParticipants()
{
    for (qint64 id : {2, 3, 4})
        model()->addAnonymousUser(userRecord(id, QStringLiteral("N%1").arg(id)));
    RVAnonymousChat* chat = newChat();
    // Drops the updates from creating the chat, so the later check sees those of addParticipants()
    // alone.
    delivered(chat);

    LogRecorder log;
    // Covers three cases at once: 3 is the own user, 7 is not in the model, and both 2 and 4 are
    // creators.
    chat->addParticipants(
        participants({{2, 6, false}, {3, 1, true}, {7, 2, false}, {4, 6, false}}));
    QCOMPARE(log.count(QStringLiteral("addParticipants() anonymous user not found")), 1);
    QCOMPARE(chat->participants().size(), 3);
    // Counts the entries that were added, so the skipped 7 is not among them.
    QCOMPARE(chat->membersCount(), 3);
    QCOMPARE(chat->participantRole(2), 6);
    QCOMPARE(chat->participantRole(3), 1);
    QCOMPARE(chat->participantRole(4), 6);
    QVERIFY(!chat->isParticipant(7));
    // The first creator in the list is kept; 4 holds the role too but does not replace 2.
    QCOMPARE(chat->creator()->id(), qint64(2));
    QCOMPARE(chat->selfAnonymousUserId(), qint64(3));
    auto* entry = chat->participants().value(3)->toAnonymousUser();
    QVERIFY(entry);
    QCOMPARE(entry->anonymousUser(), model()->anonymousUser(3));
    QVERIFY(!entry->isOnline());
    // The entry is backed by an anonymous user, so the conversion to an ordinary user gives null.
    QVERIFY(!entry->toUser());
    // Compared for equality, so any further flag would fail the test.
    QCOMPARE(delivered(chat), int(RVPeerData::Participants));

    // A repeated id keeps its role.
    chat->addParticipants(participants({{2, 1, false}, {3, 2, true}}));
    // The second list offers role 1 for id 2 and role 2 for id 3; both are ignored. Role changes
    // go through updateParticipantRoles() or setParticipants().
    QCOMPARE(chat->participantRole(2), 6);
    QCOMPARE(chat->participantRole(3), 1);
    QCOMPARE(chat->participants().size(), 3);
    const auto sender = chat->senderId().dynamicCast<tl::TL_senderIdAnonymousUser>();
    QVERIFY(sender);
    // The sender was 0 in a new chat and is 3 now that a self entry has named the own user.
    QCOMPARE(sender->anonUserId.value, quint64(3));
}

// Member 2 is only in the old list, 4 only in the new one and 3 in both with a different role, so
// removal, addition and role change are covered by one call.
void TestAnonymousChats::setParticipantsReplaces()
{
    for (qint64 id : {2, 3, 4})
        model()->addAnonymousUser(userRecord(id, QStringLiteral("N%1").arg(id)));
    RVAnonymousChat* chat = newChat();
    chat->addParticipants(participants({{2, 6, false}, {3, 1, false}}));
    delivered(chat);
    chat->setParticipants(participants({{4, 2, false}, {3, 2, false}}));
    // The keys come back as 3, 4 although the list named 4 first.
    QCOMPARE(chat->participants().keys(), QList<qint64>({3, 4}));
    // Was 1 before: replacing the list takes the new role, which addParticipants() would not do
    // for a known id.
    QCOMPARE(chat->participantRole(3), 2);
    // Creator 2 left with the old list and the new one names no other, so no stale pointer may
    // remain.
    QVERIFY(!chat->creator());
    QCOMPARE(chat->membersCount(), 2);
    QCOMPARE(delivered(chat), int(RVPeerData::Participants));
}

// Removes another member first and the own user second, to show that only the second costs the
// chat its role and rights.
void TestAnonymousChats::removeOwnParticipant()
{
    for (qint64 id : {2, 3})
        model()->addAnonymousUser(userRecord(id, QStringLiteral("N%1").arg(id)));
    RVAnonymousChat* chat = newChat();
    Record record;
    record.role = RVChatParticipant::Admin;
    QVERIFY(chat->update(chatRecord(record), true));
    // The own user 2 is an admin, as the record says, and 3 is a regular member.
    chat->addParticipants(participants({{2, 2, true}, {3, 1, false}}));
    QVERIFY(chat->isAdmin());
    QVERIFY(chat->canRemoveMembers());
    delivered(chat);

    RVAnonymousChat::ParticipantIdList ids;
    ids.append(participantIdOf(3, false));
    chat->removeParticipants(ids);
    // Removing somebody else leaves the own role alone.
    QCOMPARE(chat->role(), 2);
    // The count follows the participant list, one member left, and not the record's 3 less one.
    QCOMPARE(chat->membersCount(), 1);
    QCOMPARE(delivered(chat), int(RVPeerData::Participants));

    ids.clear();
    // The id in its self form, as it was added.
    ids.append(participantIdOf(2, true));
    chat->removeParticipants(ids);
    // With the own entry gone the role drops to 0, and the rights checked below go with it.
    QCOMPARE(chat->role(), 0);
    QVERIFY(chat->participants().isEmpty());
    QCOMPARE(chat->membersCount(), 0);
    // The own id is remembered after the removal, so the chat still knows who the user is.
    QCOMPARE(chat->selfAnonymousUserId(), qint64(2));
    QVERIFY(!chat->isAdmin());
    QVERIFY(!chat->canRemoveMembers());
    QVERIFY(!chat->canEditInfo());
    QVERIFY(!chat->canManageAdmins());
    QVERIFY(!chat->canDeleteMessages());
    QVERIFY(chat->isNotJoined());
    QVERIFY(chat->isReadOnly());
}

void TestAnonymousChats::updateParticipantRoles()
{
    for (qint64 id : {2, 3})
        model()->addAnonymousUser(userRecord(id, QStringLiteral("N%1").arg(id)));
    RVAnonymousChat* chat = newChat();
    // The own user is 2; both members start as regular.
    chat->addParticipants(participants({{2, 1, true}, {3, 1, false}}));
    delivered(chat);

    // Id 5 is no participant. It is passed over and not added, unlike in addParticipants().
    chat->updateParticipantRoles(participants({{3, 2, false}, {5, 2, false}}));
    QCOMPARE(chat->participantRole(3), 2);
    QVERIFY(!chat->isParticipant(5));
    QCOMPARE(chat->role(), 1);
    // Only another member's role changed, so no Role flag is sent.
    QCOMPARE(delivered(chat), int(RVPeerData::Participants));

    // The entry does not use the self form, yet id 2 is already known as the own user, so the
    // chat's own role has to follow to 6.
    chat->updateParticipantRoles(participants({{2, 6, false}}));
    QCOMPARE(chat->participantRole(2), 6);
    QCOMPARE(chat->role(), 6);
    QVERIFY(chat->isAdmin());
    // A change of the own role is reported with both flags.
    QCOMPARE(delivered(chat), int(RVPeerData::Participants | RVPeerData::Role));
}

void TestAnonymousChats::permissions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<int>("role");
    // call, conference, join conference, broadcast, manage admins, delete
    // others' messages, remove, edit, read-only; F: the broadcast feature.
    QTest::addColumn<QString>("expected");

    // One-to-one calls are possible only in this kind. An admin may also remove members and edit,
    // but conferences, broadcasts and managing admins are out.
    QTest::newRow("in private") << int(InPrivate) << false << 2 << "100000110";
    // Suspension takes the call away and makes the chat read-only; removing and editing stay.
    QTest::newRow("in private suspended") << int(InPrivate) << true << 2 << "000000111";
    QTest::newRow("group admin") << int(GroupPublic) << false << 2 << "010F11110";
    QTest::newRow("group creator") << int(GroupPrivate) << false << 6 << "010F11110";
    // Starting a conference needs no admin role, while all four management rights do.
    QTest::newRow("group regular") << int(GroupPublic) << false << 1 << "010F00000";
    // Differs from the regular member in the last digit alone: an outsider cannot write.
    QTest::newRow("group outsider") << int(GroupPublic) << false << 0 << "010F00001";
    // Nothing can be started any more and the chat is read-only, but an admin keeps the management
    // rights.
    QTest::newRow("group suspended") << int(GroupPublic) << true << 2 << "000011111";
}

void TestAnonymousChats::permissions()
{
    QFETCH(int, kind);
    QFETCH(bool, suspended);
    QFETCH(int, role);
    QFETCH(QString, expected);

    RVAnonymousChat* chat = newChat();
    Record record;
    record.kind = kind;
    record.suspended = suspended;
    record.role = role;
    QVERIFY(chat->update(chatRecord(record), true));
    // The answers are gathered in one string so that a failure shows all nine together and not
    // just the first wrong one.
    QString got;
    for (bool value :
         {chat->canCall(), chat->canStartConferenceCall(), chat->canJoinConferenceCall(),
          chat->canStartBroadcast(), chat->canManageAdmins(), chat->canDeleteMessages(),
          chat->canRemoveMembers(), chat->canEditInfo(), chat->isReadOnly()})
        got.append(value ? QLatin1Char('1') : QLatin1Char('0'));
    // The broadcast answer depends on whether feature 7 is available, so the test asks the same
    // question instead of fixing 0 or 1.
    expected.replace(QLatin1Char('F'),
                     crv::config::isFeatureAvailable(7) ? QLatin1Char('1') : QLatin1Char('0'));
    QCOMPARE(got, expected);
    QVERIFY(chat->canAddMembers());
    QVERIFY(!chat->canJoinBroadcast());
    // In an ordinary context every role except outsider counts as membership.
    QCOMPARE(chat->isMember(), role != 0);
}

void TestAnonymousChats::temporaryMembership()
{
    // A context of its own, apart from the one init() made, since only this one reports itself as
    // temporary.
    TemporaryContext temporary;
    RVPeerData* peer = temporary.model()->findOrCreatePeer(5, 8);
    RVAnonymousChat* chat = peer->toAnonymousChat();
    Record record;
    // In an ordinary context role 0 means not joined, as removeOwnParticipant() shows. Here it
    // must not.
    record.role = 0;
    QVERIFY(chat->update(chatRecord(record), true));
    QVERIFY(!chat->isNotJoined());
    // No conference call runs.
    QVERIFY(!chat->isMember());
}

// The avatar shows the first character of the name in upper case, or a question mark if there is
// none.
void TestAnonymousChats::avatarText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "ann"
                           << "A";
    QTest::newRow("empty") << ""
                           << "?";
    // The name is not trimmed: its first character is the blank, so the blank is shown.
    QTest::newRow("leading blank") << " ann"
                                   << " ";
    QTest::newRow("accented") << QString::fromUtf8("élan") << QString::fromUtf8("É");
    // This emoji takes two UTF-16 units. Taking just one QChar would cut it in half, so the whole
    // character is expected.
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80 ann")
                           << QString::fromUtf8("\xF0\x9F\x98\x80");
}

void TestAnonymousChats::avatarText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    RVAnonymousUser* user = model()->addAnonymousUser(userRecord(2, name));
    // These names hold no control characters and must come through unchanged, leading blank
    // included.
    QCOMPARE(user->name(), name);
    QCOMPARE(user->avatarText(), text);
    // The same text has to be reachable through the provider interface.
    QCOMPARE(user->avatarProvider()->avatarText(), text);
}

// A name cannot reverse the text shown after it.
void TestAnonymousChats::nameWithoutDirectionControls()
{
    RVAnonymousUser* user =
        model()->addAnonymousUser(userRecord(2, u"\u2068ann\u202E \u202Abo"_qs));
    // The three direction controls are dropped and the ordinary blank between the words stays.
    QCOMPARE(user->name(), QStringLiteral("ann bo"));
    QCOMPARE(user->avatarText(), QStringLiteral("A"));
    RVAnonymousUser* blank = model()->addAnonymousUser(userRecord(3, u"\u202E"_qs));
    // A name made of nothing but a control character ends up empty, and the avatar then falls back
    // to the question mark.
    QCOMPARE(blank->name(), QString());
    QCOMPARE(blank->avatarText(), QStringLiteral("?"));
    RVAnonymousUser* commands =
        model()->addAnonymousUser(userRecord(4, u"\u0010\u0001\u0010ann\u0010\u0002\u0010"_qs));
    // The control characters before and after the word are removed as well, not only the direction
    // marks.
    QCOMPARE(commands->name(), QStringLiteral("ann"));
}

void TestAnonymousChats::userRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("self");
    QTest::addColumn<int>("accountType");
    QTest::addColumn<int>("participantType");

    // 0 other, 1 other business, 2 own, 3 own empty, 4 empty.
    QTest::newRow("other") << 0 << "Bo" << false << 0 << int(CallParticipantId::Anonymous);
    QTest::newRow("business") << 1 << "Bo" << false << 1 << int(CallParticipantId::Anonymous);
    // The own record carries no account type, so the 1 expected here is left over from the
    // business record applied first.
    QTest::newRow("own") << 2 << "Me" << true << 1 << int(CallParticipantId::AnonymousSelf);
    QTest::newRow("own empty") << 3 << "" << true << 1 << int(CallParticipantId::AnonymousSelf);
    // An empty record clears the name, but neither the id nor the account type.
    QTest::newRow("empty") << 4 << "" << false << 1 << int(CallParticipantId::Anonymous);
}

// Applies each record form to a user that already exists, so what a form leaves out shows as the
// earlier value.
void TestAnonymousChats::userRecords()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, self);
    QFETCH(int, accountType);
    QFETCH(int, participantType);

    // A business identity first: only the full record changes the kind.
    RVAnonymousUser* user = model()->addAnonymousUser(userRecord(9, QStringLiteral("Old"), true));
    QVERIFY(!user->isSelf());
    QSharedPointer<tl::anonymous::TLAnonymousUser> record;
    const TLlong id(9);
    switch (kind) {
        case 0:
        case 1:
            // Kind 0 gives a regular account and replaces the earlier business type with 0; kind 1
            // keeps it at 1.
            record = userRecord(9, name, kind == 1);
            break;
        case 2:
            record =
                QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(id, TLstring(name));
            break;
        case 3:
            record = QSharedPointer<tl::anonymous::TL_anonymousUserSelfEmpty>::create(id);
            break;
        default:
            record = QSharedPointer<tl::anonymous::TL_anonymousUserEmpty>::create(id);
            break;
    }
    // The record updates the existing object in place, so pointers held elsewhere stay good.
    QCOMPARE(model()->addAnonymousUser(record), user);
    QCOMPARE(user->name(), name);
    QCOMPARE(user->isSelf(), self);
    QCOMPARE(user->accountType(), accountType);
    QCOMPARE(user->participantId().type(), participantType);
    QCOMPARE(user->participantId().id(), qint64(9));
    QCOMPARE(user->id(), qint64(9));
    QVERIFY(!user->peer());
    QCOMPARE(user->anonymousUser(), user);
    // Still a single user: no record form may add a second entry for id 9.
    QCOMPARE(model()->anonymousUsers(), QList<RVAnonymousUser*>({user}));
}

void TestAnonymousChats::modelSide()
{
    Record record;
    record.id = 61;
    record.version = 3;
    // The model creates the chat for an id it does not know yet.
    RVAnonymousChat* chat = model()->addAnonymousChat(chatRecord(record));
    QVERIFY(chat);
    const auto input = chat->inputPeer().dynamicCast<tl::TL_inputPeerAnonymousChat>();
    QVERIFY(input);
    QCOMPARE(input->anonChatId.value, quint64(61));
    // Added without its version: the same version applies again.
    QCOMPARE(chat->version(), -1);
    record.title = QStringLiteral("Again");
    QCOMPARE(model()->addAnonymousChat(chatRecord(record)), chat);
    QCOMPARE(chat->title(), QStringLiteral("Again"));
    // A chat and an anonymous chat of the same number are different peers.
    QVERIFY(!model()->chat(61));
    // A lookup gives null for an unknown id and does not create the chat as findOrCreatePeer()
    // would.
    QVERIFY(!model()->anonymousChat(62));

    RVAnonymousUser* user = model()->addAnonymousUser(userRecord(4, QStringLiteral("Ann")));
    QCOMPARE(model()->anonymousUser(4), user);
    QVERIFY(!model()->anonymousUser(5));
    const auto senderId = QSharedPointer<tl::TL_senderIdAnonymousUser>::create(TLlong(4));
    crv::base::RVSender* sender = model()->sender(senderId, true);
    // The user itself serves as the sender; no separate object is made for it.
    QCOMPARE(sender, static_cast<crv::base::RVSender*>(user));
    QCOMPARE(sender->name(), QStringLiteral("Ann"));
    QVERIFY(
        !model()->sender(QSharedPointer<tl::TL_senderIdAnonymousUser>::create(TLlong(5)), true));
    // The colour comes from the id, and both variants, 0 and 1, must match the style's.
    QCOMPARE(user->avatarColor(0)->color, crv::gui::style.peerColor(4, true, 0)->color);
    QCOMPARE(user->avatarColor(1)->color, crv::gui::style.peerColor(4, true, 1)->color);

    // From here on the test uses lookups by id and no longer touches the chat and user pointers
    // from above.
    model()->clear();
    QVERIFY(!model()->anonymousUser(4));
    QVERIFY(!model()->anonymousChat(61));
    QVERIFY(model()->anonymousUsers().isEmpty());
}

// The incoming record has version 2 throughout; the rows vary what the model knows beforehand.
void TestAnonymousChats::fullRecord_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<bool>("participantsSet");

    QTest::newRow("newer") << true << 1 << true;
    // 2 is not above 2, so the basic record is refused and the participant list is left out with
    // it.
    QTest::newRow("same version") << true << 2 << false;
    // The stored value is not used in this row, because no chat is created beforehand.
    QTest::newRow("unknown chat") << false << -1 << false;
}

void TestAnonymousChats::fullRecord()
{
    QFETCH(bool, known);
    QFETCH(qint32, stored);
    QFETCH(bool, participantsSet);

    if (known)
        newChat(70)->setVersion(stored);
    Record record;
    record.id = 70;
    record.version = 2;
    // Far more than the two listed participants, so the final check can tell which of the two
    // numbers the chat took.
    record.count = 40;
    auto full = QSharedPointer<tl::conversation::TL_conversationFullAnonymousChat>::create();
    full->basicInfo = chatRecord(record);
    full->participants = participants({{2, 6, false}, {3, 1, true}});
    // The full record brings the users its participant list refers to, so the ids can be resolved
    // without adding users beforehand.
    full->users.append(userRecord(2, QStringLiteral("Ann")));
    full->users.append(QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(
        TLlong(3), TLstring(QStringLiteral("Me"))));
    model()->addConversationFull(*full);

    // The users are added whatever happens to the chat.
    QVERIFY(model()->anonymousUser(2));
    QVERIFY(model()->anonymousUser(3)->isSelf());
    RVAnonymousChat* chat = model()->anonymousChat(70);
    // A full record for an unknown chat must not create it.
    QCOMPARE(chat != nullptr, known);
    if (!chat)
        return;
    // The full record's version is stored when it applies, so the stored 1 becomes 2, unlike in
    // addAnonymousChat(), which leaves it at -1.
    QCOMPARE(chat->version(), participantsSet ? 2 : stored);
    QCOMPARE(chat->participants().size(), participantsSet ? 2 : 0);
    // The own id is learned from the participant list, so it stays 0 when the list is not applied.
    QCOMPARE(chat->selfAnonymousUserId(), participantsSet ? qint64(3) : qint64(0));
    // The listed participants are not the whole chat: the record's count stays.
    if (participantsSet)
        QCOMPARE(chat->membersCount(), 40);
}

QTEST_MAIN(TestAnonymousChats)
#include "tst_anonymouschats.moc"
