// Group chats and channels: the protocol records and their versions, rights,
// joining, status lines, participants and the protocol names of both kinds,
// on a real context and its model.

#include "app/core/clock.h"
#include "base/model/participants.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/deployment.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QCoreApplication>
#include <QTest>

#include <limits>
#include <memory>

using crv::base::RVChannel;
using crv::base::RVChannelData;
using crv::base::RVChat;
using crv::base::RVChatData;
using crv::base::RVChatParticipant;
using crv::base::RVConversationPeer;
using crv::base::RVModel;
using crv::base::RVPeerData;
using crv::base::RVUser;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The id of the own user that init adds to the model. Other users in the tests have ids from 1000
// up, so they never collide with it.
constexpr qint64 kSelfId = 100;
// Appears again in the expected links as the path part after the host, as in links.test/7/team.
constexpr int kOrganization = 7;

// Stands in for a context where the user is only temporary. Chats created in its model follow
// different rules for rights, joining and writing, which the rows marked temporary check.
class TemporaryContext : public rig::TestContext {
public:
    bool isTemporary() const override { return true; }
};

// Records of a kind the update functions do not know.
class UnknownChat final : public tl::TLChat {
public:
    UnknownChat() : tl::TLChat(TLint(3)) {}
    // An id the update functions have no case for, which sends them to their error branch. The
    // other overrides can be empty because the record is only handed to update and is never
    // written or read.
    quint32 typeId() const override { return 0x0badc0deu; }
    int byteSize() const override { return 8; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

// The channel counterpart, with a type id of its own.
class UnknownChannel final : public tl::TLChannel {
public:
    UnknownChannel() : tl::TLChannel(TLint(3)) {}
    quint32 typeId() const override { return 0x0badc0dfu; }
    int byteSize() const override { return 8; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

// The values are those that role() and participantRole() return, so the tests mix these names with
// plain numbers. They are not consecutive: Creator is 6.
enum RoleCode { Outsider = 0, Regular = 1, Admin = 2, Creator = 6 };

// Builds the role a chat or channel record carries for the own user. A code outside the enum falls
// to the default and becomes an outsider.
QSharedPointer<tl::TLRole> roleOf(int role)
{
    switch (role) {
        case Regular:
            return QSharedPointer<tl::TL_roleRegular>::create();
        case Admin:
            return QSharedPointer<tl::TL_roleAdmin>::create();
        case Creator:
            return QSharedPointer<tl::TL_roleCreator>::create();
        default:
            return QSharedPointer<tl::TL_roleOutsider>::create();
    }
}

// The role of a member is not a field but the type of its record, so each role needs its own
// class. The outsider and creator records hold nothing but the user id.
QSharedPointer<tl::TLChatParticipant> participantOf(qint64 userId, int role)
{
    // User ids are 64 bits wide in the model but 32 in this record, so test ids have to fit in a
    // qint32.
    const TLint id{qint32(userId)};
    switch (role) {
        case Regular:
            return QSharedPointer<tl::TL_chatParticipant>::create(id, TLint(kSelfId), TLint(1700));
        case Admin:
            return QSharedPointer<tl::TL_chatParticipantAdmin>::create(id, TLint(kSelfId),
                                                                       TLint(1700));
        case Creator:
            return QSharedPointer<tl::TL_chatParticipantCreator>::create(id);
        default:
            return QSharedPointer<tl::TL_chatParticipantOutsider>::create(id);
    }
}

// Keeps the order and any repeated users as given, because it is the code under test that has to
// deal with them.
RVChat::ParticipantList participantList(const QList<QPair<qint64, int>>& entries)
{
    RVChat::ParticipantList list;
    for (const auto& entry : entries)
        list.append(participantOf(entry.first, entry.second));
    return list;
}

// True gives the policy under which ordinary members may write only during a call.
QSharedPointer<tl::messages::TLWritePolicy> writePolicy(bool whileCall)
{
    if (whileCall)
        return QSharedPointer<tl::messages::TL_writePolicyAllowedWhileCall>::create();
    return QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create();
}

// True gives the silent policy, false the regular one.
QSharedPointer<tl::calls::TLCallRingPolicy> ringPolicy(bool silent)
{
    if (silent)
        return QSharedPointer<tl::calls::TL_callRingPolicySilent>::create();
    return QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create();
}

// Id 0 gives the empty photo, which takes a picture away when applied. Any other id gives a photo
// with a single cached size of 320 by 160 that carries 64 filler bytes.
QSharedPointer<tl::TLPhoto> photoOf(qint64 id)
{
    if (id == 0)
        return QSharedPointer<tl::TL_photoEmpty>::create();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("m")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id)), TLint(1), TLlong(5)),
        TLint(320), TLint(160), TLstring(std::string(64, 'p'))));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// The fixed values are the ones publicRecordApplies expects back, so the two must be changed
// together. Tests that need something else change the fields of the returned record before
// applying it.
QSharedPointer<tl::TL_chatPublic> publicRecord(qint64 id, qint32 version,
                                               const QString& title = QStringLiteral("Team"))
{
    return QSharedPointer<tl::TL_chatPublic>::create(
        TLint(qint32(id)), TLstring(title), TLstring(QStringLiteral("team")), roleOf(Admin),
        TLint(42), photoOf(0), TLint(12), TLint(version), TLint(1600000000), ringPolicy(false),
        TLstring(QStringLiteral("call-token")), writePolicy(false));
}

// Its role, counts and title differ from those of the public record, so a test can tell from the
// chat which of the two was applied. Both switches it has beyond the public record, democracy and
// history visibility, are on.
QSharedPointer<tl::TL_chatPrivate> privateRecord(qint64 id, qint32 version,
                                                 const QString& title = QStringLiteral("Board"))
{
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(qint32(id)), TLstring(title), TLstring(QStringLiteral("invite-hash")), TLBool(true),
        roleOf(Regular), TLint(17), photoOf(0), TLint(4), TLint(version), TLint(1600000100),
        ringPolicy(true), TLstring(QStringLiteral("board-call")), writePolicy(true), TLBool(true));
}

// Created empty and then filled by field name, so each value can be seen next to its field and a
// test can overwrite a single one.
QSharedPointer<tl::TL_channel> channelRecord(qint64 id, qint32 version,
                                             const QString& title = QStringLiteral("News"))
{
    auto record = QSharedPointer<tl::TL_channel>::create();
    record->id = TLint(qint32(id));
    record->title = TLstring(title);
    record->alias = TLstring(QStringLiteral("news"));
    record->role = roleOf(Admin);
    record->signatures = TLBool(true);
    record->verified = TLBool(true);
    record->restricted = TLBool(false);
    // A nonzero hash that uses the upper half of the 64 bits, so a lost half would show. A channel
    // that has had no record yet reports 0.
    record->accessHash = TLlong(0x1122334455667788ull);
    record->pinnedMsgId = TLint(9);
    record->photo = photoOf(0);
    record->participantsCount = TLint(300);
    record->version = TLint(version);
    record->about = TLstring(QStringLiteral("Daily news"));
    record->createdAt = TLint(1600000200);
    record->isListed = TLBool(true);
    return record;
}

}  // namespace

// Each test function, and each data row of one, runs between its own init and cleanup and so
// starts with a fresh model that holds only the own user. Changes are read from the objects
// directly, while reports to listeners are read through delivered, which also empties the
// recorder.
class TestChatsAndChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void publicRecordApplies();
    void privateRecordApplies();
    void chatVersions_data();
    void chatVersions();
    void emptyChatAlwaysApplies();
    void channelRecordApplies();
    void channelVersions_data();
    void channelVersions();
    void restrictedChannelIsNotPublic_data();
    void restrictedChannelIsNotPublic();
    void emptyChannel();
    void unknownRecords();
    void profilePhoto();
    void initials_data();
    void initials();
    void chatRights_data();
    void chatRights();
    void joining_data();
    void joining();
    void chatReadOnly_data();
    void chatReadOnly();
    void channelRights_data();
    void channelRights();
    void chatStatus_data();
    void chatStatus();
    void writeOnlyWhileCallReports();
    void democracy();
    void addParticipants();
    void channelParticipants();
    void channelRecordMovesOwnMemberRole_data();
    void channelRecordMovesOwnMemberRole();
    void setParticipantsReplaces();
    void removeParticipants();
    void updateParticipantRoles();
    void protocolNames();
    void channelSenderId();

private:
    // Usable only between init and cleanup, while context_ exists.
    RVModel* model() const { return context_->model(); }
    RVUser* addUser(qint64 id, bool online = false);
    // The flags delivered for the peer since the last call.
    int delivered(RVPeerData* peer);

    // The recorder is attached to this context and has to go first. Declared in this order the
    // members would also be destroyed in the right one, since destruction runs backwards.
    std::unique_ptr<rig::TestContext> context_;
    std::unique_ptr<TemporaryContext> temporary_;
    std::unique_ptr<rig::RecordingMember> member_;
};

// Done once for all tests: the link host is what the expected links start with, and the colours
// have to be loaded before chatStatus reads the colour of a status line.
void TestChatsAndChannels::initTestCase()
{
    crv::config::deployment().linkHost = QStringLiteral("links.test");
    crv::gui::style.loadColors();
}

// Called by Qt Test before every test function and every data row.
void TestChatsAndChannels::init()
{
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    // A second, separate context: its model has its own chats, and neither the recorder nor the
    // own user is added to it.
    temporary_ = std::make_unique<TemporaryContext>();
    member_ = std::make_unique<rig::RecordingMember>(context_.get());
    // The own user must be in the model before the tests run, because participant lists and signed
    // sender ids refer to it.
    const auto self = QSharedPointer<tl::TL_userSelf>::create(
        TLint(qint32(kSelfId)), TLint(kOrganization), TLstring(QStringLiteral("Own")),
        TLstring(QStringLiteral("User")), TLstring(QString()), TLstring(QString()),
        TLstring(QString()), photoOf(0), QSharedPointer<tl::TL_userStatusEmpty>::create(),
        TLBool(false), TLstring(QStringLiteral("token")),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create());
    model()->addUser(self, true);
    QCOMPARE(model()->selfUserId(), kSelfId);
    // Delivers and drops whatever the setup reported, so the first check of a test sees only its
    // own changes. No report is asked for here, which is why the peer is null.
    delivered(nullptr);
}

// The recorder goes before the context it was attached to.
void TestChatsAndChannels::cleanup()
{
    member_.reset();
    temporary_.reset();
    context_.reset();
}

// Finds or creates the user, so it can be called for an id that exists already. It also decides
// who is known: a participant whose id was never added here is skipped by the lists.
RVUser* TestChatsAndChannels::addUser(qint64 id, bool online)
{
    RVUser* user = model()->findOrCreateUser(id);
    const qint32 now = crv::appClock()->serverTime();
    // The status is a moment in server time. One hour ahead means online until then, one hour back
    // means last seen then; the hour keeps a slow run from changing the outcome.
    user->setStatus(online ? now + 3600 : now - 3600);
    return user;
}

int TestChatsAndChannels::delivered(RVPeerData* peer)
{
    // Reports are queued, so the loop has to run before the recorder is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The flags of all reports for the peer are joined with OR, so the result is the same whether
    // two changes arrive merged or one by one. A result of 0 means no flag was reported.
    int flags = 0;
    for (const rig::Call& call : member_->calls) {
        if (call.name == QLatin1String("onPeerUpdated") && call.object == peer)
            flags |= int(call.value);
    }
    // Clears the reports of every peer, not just the one asked for, so each call covers only what
    // happened since the last.
    member_->calls.clear();
    return flags;
}

// Fixes the state of a chat and a channel that have been created by id but have had no record yet.
void TestChatsAndChannels::construction()
{
    RVChat* chat = model()->findOrCreateChat(21);
    // The type numbers 1 for chats and 2 for channels are checked as plain values, so renumbering
    // them would fail here.
    QCOMPARE(chat->type(), qint8(1));
    QCOMPARE(chat->toChat(), chat);
    QVERIFY(!chat->toChannel());
    QVERIFY(chat->supportsConferenceCalls());
    QVERIFY(!chat->hasConferenceCall());
    QVERIFY(!chat->isDemocracy());
    QVERIFY(!chat->isCallRingSilent());
    QVERIFY(!chat->isHistoryVisible());
    QVERIFY(!chat->writeOnlyWhileCall());
    QVERIFY(chat->inviteHash().isEmpty());
    auto* chatInput = chat->inputPeer().dynamicCast<tl::TL_inputPeerChat>().data();
    QVERIFY(chatInput);
    QCOMPARE(chatInput->chatId.value, 21);

    RVChannel* channel = model()->findOrCreateChannel(22);
    QCOMPARE(channel->type(), qint8(2));
    QCOMPARE(channel->toChannel(), channel);
    QVERIFY(!channel->toChat());
    // A channel is its own sender, so the pointer must lead to the same object; the cast is needed
    // because the sender is a base class.
    QCOMPARE(channel->toSender(), static_cast<crv::base::RVSender*>(channel));
    QVERIFY(!channel->supportsConferenceCalls());
    QVERIFY(channel->about().isEmpty());
    QVERIFY(!channel->isVerified() && !channel->hasSignatures() && !channel->isListed());
    auto* channelInput = channel->inputPeer().dynamicCast<tl::TL_inputPeerChannel>().data();
    QVERIFY(channelInput);
    QCOMPARE(channelInput->channelId.value, 22);
    // Without a record there is no access hash to send, and the input peer carries 0.
    QCOMPARE(channelInput->accessHash.value, quint64(0));
}

// Every field is compared after one update, so a field that update leaves out shows up by name.
void TestChatsAndChannels::publicRecordApplies()
{
    RVChat* chat = model()->findOrCreateChat(30);
    // Switched on beforehand so that the later check proves the public record turns democracy off.
    chat->setDemocracy(true, false);
    auto record = publicRecord(30, 3);
    // The helper builds the regular policies, which match the state of a new chat. Swapping in the
    // other two makes sure the checks below see a change.
    record->callRingPolicy_ = ringPolicy(true);
    record->regularWritePolicy_ = writePolicy(true);

    QVERIFY(RVChatData::update(chat, record, true));
    QVERIFY(chat->isPublic());
    QCOMPARE(chat->title(), QStringLiteral("Team"));
    QCOMPARE(chat->name(), QStringLiteral("Team"));
    QCOMPARE(chat->alias(), QStringLiteral("team"));
    QVERIFY(!chat->isDemocracy());
    QCOMPARE(chat->callInvitationToken(), QStringLiteral("call-token"));
    QCOMPARE(chat->role(), 2);
    QCOMPARE(chat->pinnedMessageId(), 42);
    QCOMPARE(chat->membersCount(), 12);
    QCOMPARE(chat->createdAt(), 1600000000);
    QVERIFY(chat->writeOnlyWhileCall());
    QVERIFY(chat->isCallRingSilent());
    QCOMPARE(chat->version(), 3);
    // Only the write policy change reports, with the whole chat set.
    QCOMPARE(delivered(chat), 0x180581f);
}

void TestChatsAndChannels::privateRecordApplies()
{
    RVChat* chat = model()->findOrCreateChat(31);
    // Starts from the opposite value, so isPublic can only become false through the record.
    chat->setPublic(true);
    QVERIFY(RVChatData::update(chat, privateRecord(31, 8), true));
    QVERIFY(!chat->isPublic());
    QCOMPARE(chat->title(), QStringLiteral("Board"));
    QCOMPARE(chat->inviteHash(), QStringLiteral("invite-hash"));
    QCOMPARE(chat->callInvitationToken(), QStringLiteral("board-call"));
    QVERIFY(chat->isDemocracy());
    QCOMPARE(chat->role(), 1);
    QCOMPARE(chat->pinnedMessageId(), 17);
    QCOMPARE(chat->membersCount(), 4);
    QCOMPARE(chat->createdAt(), 1600000100);
    QVERIFY(chat->writeOnlyWhileCall());
    QVERIFY(chat->isHistoryVisible());
    QVERIFY(chat->isCallRingSilent());
    QCOMPARE(chat->version(), 8);

    // Version 9 is needed because the chat now stores 8 and would refuse an equal one. This record
    // turns the three switches off again, which shows that they follow the record both ways.
    auto later = privateRecord(31, 9, QStringLiteral("Board 2"));
    later->historyVisibility = TLBool(false);
    later->democracy = TLBool(false);
    later->callRingPolicy_ = ringPolicy(false);
    QVERIFY(RVChatData::update(chat, later, true));
    QVERIFY(!chat->isHistoryVisible());
    QVERIFY(!chat->isDemocracy());
    QVERIFY(!chat->isCallRingSilent());
}

// A record is applied only if its version is higher than the stored one: 5 passes over 4, while 5
// over 5 and 4 over 5 are refused. A stored -1 means no record so far and lets version 0 through.
// Both kinds of chat share these rules.
void TestChatsAndChannels::chatVersions_data()
{
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("incoming");
    QTest::addColumn<bool>("storeVersion");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("after");

    for (const bool isPublic : {true, false}) {
        const char* kind = isPublic ? "public" : "private";
        // Returns a pointer because a lambda with a deduced return type would drop the reference
        // newRow gives and try to copy the row.
        auto row = [&](const char* name) {
            return &QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(name))));
        };
        *row("first record") << isPublic << -1 << 0 << true << true << 0;
        *row("newer, stored") << isPublic << 4 << 5 << true << true << 5;
        *row("newer, not stored") << isPublic << 4 << 5 << false << true << 4;
        *row("equal") << isPublic << 5 << 5 << true << false << 5;
        *row("older") << isPublic << 5 << 4 << true << false << 5;
    }
}

// Applies one record and then offers the same record again, so the stored version is checked both
// directly and by its effect.
void TestChatsAndChannels::chatVersions()
{
    QFETCH(bool, isPublic);
    QFETCH(int, stored);
    QFETCH(int, incoming);
    QFETCH(bool, storeVersion);
    QFETCH(bool, applied);
    QFETCH(int, after);

    RVChat* chat = model()->findOrCreateChat(40);
    chat->setTitle(QStringLiteral("Before"));
    chat->setVersion(stored);
    // Both branches are converted to the base pointer first; the two record pointers have no
    // common type for the conditional to pick.
    const QSharedPointer<tl::TLChat> record =
        isPublic ? QSharedPointer<tl::TLChat>(publicRecord(40, incoming))
                 : QSharedPointer<tl::TLChat>(privateRecord(40, incoming));
    QCOMPARE(RVChatData::update(chat, record, storeVersion), applied);
    QCOMPARE(chat->version(), after);
    QCOMPARE(chat->title(), applied ? (isPublic ? QStringLiteral("Team") : QStringLiteral("Board"))
                                    : QStringLiteral("Before"));
    // An untouched chat has role 1, the same as the private record brings, so for private rows it
    // is the title that tells whether the record was applied.
    QCOMPARE(chat->role(), applied ? (isPublic ? 2 : 1) : 1);

    // A version that was not stored lets the same record through again.
    chat->setTitle(QStringLiteral("Between"));
    // After a stored update the versions are equal and the record is refused. With 4 still stored
    // after the update to 5, it passes again. A record refused the first time is refused here too.
    const bool again = RVChatData::update(chat, record, false);
    QCOMPARE(again, applied && !storeVersion);
}

// The record of a deleted chat carries only the id, so there is no version to compare and it gets
// past the version check.
void TestChatsAndChannels::emptyChatAlwaysApplies()
{
    RVChat* chat = model()->findOrCreateChat(41);
    QVERIFY(RVChatData::update(chat, publicRecord(41, 9), true));
    QCOMPARE(chat->version(), 9);
    QVERIFY(chat->isMember());

    QVERIFY(RVChatData::update(chat, QSharedPointer<tl::TL_chatEmpty>::create(TLint(41)), true));
    QCOMPARE(chat->title(), QStringLiteral("Chat deleted"));
    QCOMPARE(chat->avatarText(), QStringLiteral("C"));
    QCOMPARE(chat->membersCount(), 0);
    QCOMPARE(chat->role(), 0);
    QVERIFY(chat->callInvitationToken().isEmpty());
    // Asking to store the version changes nothing here: the 9 of the last full record stays, and a
    // later full record has to be newer than that.
    QCOMPARE(chat->version(), 9);
    QVERIFY(chat->isNotJoined());
    QCOMPARE(chat->statusText().text(), QStringLiteral("no members"));

    // Applied again whatever the stored version.
    chat->setTitle(QStringLiteral("Back"));
    QVERIFY(RVChatData::update(chat, QSharedPointer<tl::TL_chatEmpty>::create(TLint(41)), false));
    QCOMPARE(chat->title(), QStringLiteral("Chat deleted"));
}

// Compares every field of the record, including the access hash, which goes into the input peer
// and not into a field of its own.
void TestChatsAndChannels::channelRecordApplies()
{
    RVChannel* channel = model()->findOrCreateChannel(50);
    QVERIFY(RVChannelData::update(channel, channelRecord(50, 2), true));
    auto* input = channel->inputPeer().dynamicCast<tl::TL_inputPeerChannel>().data();
    QVERIFY(input);
    QCOMPARE(input->channelId.value, 50);
    QCOMPARE(input->accessHash.value, 0x1122334455667788ull);
    QCOMPARE(channel->title(), QStringLiteral("News"));
    QCOMPARE(channel->alias(), QStringLiteral("news"));
    QCOMPARE(channel->role(), 2);
    QVERIFY(channel->hasSignatures());
    QVERIFY(channel->isVerified());
    // There is no public field in the record; the channel is public because restricted is false.
    QVERIFY(channel->isPublic());
    QCOMPARE(channel->pinnedMessageId(), 9);
    QCOMPARE(channel->membersCount(), 300);
    QCOMPARE(channel->about(), QStringLiteral("Daily news"));
    QVERIFY(channel->isListed());
    QCOMPARE(channel->createdAt(), 1600000200);
    QCOMPARE(channel->version(), 2);
    QCOMPARE(channel->statusText().text(), QStringLiteral("300 members"));
    // None of these changes reaches listeners as a peer update, unlike the write policy of a chat.
    QCOMPARE(delivered(channel), 0);

    channel->setAbout(QStringLiteral("Weekly"));
    QCOMPARE(channel->about(), QStringLiteral("Weekly"));
}

// The same version rule as for chats: only a higher number is applied, and -1 lets the first
// record through.
void TestChatsAndChannels::channelVersions_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("incoming");
    QTest::addColumn<bool>("storeVersion");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("after");
    QTest::newRow("first record") << -1 << 0 << true << true << 0;
    QTest::newRow("newer, stored") << 1 << 2 << true << true << 2;
    QTest::newRow("newer, not stored") << 1 << 2 << false << true << 1;
    QTest::newRow("equal") << 2 << 2 << true << false << 2;
    QTest::newRow("older") << 3 << 2 << true << false << 3;
}

void TestChatsAndChannels::channelVersions()
{
    QFETCH(int, stored);
    QFETCH(int, incoming);
    QFETCH(bool, storeVersion);
    QFETCH(bool, applied);
    QFETCH(int, after);

    RVChannel* channel = model()->findOrCreateChannel(51);
    channel->setTitle(QStringLiteral("Before"));
    channel->setVersion(stored);
    QCOMPARE(RVChannelData::update(channel, channelRecord(51, incoming), storeVersion), applied);
    QCOMPARE(channel->version(), after);
    QCOMPARE(channel->title(), applied ? QStringLiteral("News") : QStringLiteral("Before"));
    const auto* input = channel->inputPeer().dynamicCast<tl::TL_inputPeerChannel>().data();
    // A refused record must not leave parts behind. The hash is still 0 in that case, so the
    // version is checked before any field is taken over.
    QCOMPARE(input->accessHash.value, applied ? 0x1122334455667788ull : 0ull);
}

void TestChatsAndChannels::restrictedChannelIsNotPublic_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<bool>("isPublic");
    QTest::newRow("open") << false << true;
    QTest::newRow("restricted") << true << false;
}

// The alias is in the record in both rows, so only the restricted flag can account for the missing
// link.
void TestChatsAndChannels::restrictedChannelIsNotPublic()
{
    QFETCH(bool, restricted);
    QFETCH(bool, isPublic);
    RVChannel* channel = model()->findOrCreateChannel(52);
    // Starts from the opposite of the expected value, so the update has to change it in both rows.
    channel->setPublic(!isPublic);
    auto record = channelRecord(52, 1);
    record->restricted = TLBool(restricted);
    QVERIFY(RVChannelData::update(channel, record, true));
    QCOMPARE(channel->isPublic(), isPublic);
    QCOMPARE(channel->link(), isPublic ? QStringLiteral("https://links.test/7/news") : QString());
}

// A full record comes first, to give the empty one something to wipe.
void TestChatsAndChannels::emptyChannel()
{
    RVChannel* channel = model()->findOrCreateChannel(53);
    QVERIFY(RVChannelData::update(channel, channelRecord(53, 6), true));
    QVERIFY(RVChannelData::update(channel, QSharedPointer<tl::TL_channelEmpty>::create(TLint(53)),
                                  true));
    QCOMPARE(channel->title(), QStringLiteral("Channel deleted"));
    QCOMPARE(channel->name(), QStringLiteral("Channel deleted"));
    QCOMPARE(channel->avatarText(), QStringLiteral("C"));
    QCOMPARE(channel->membersCount(), 0);
    QCOMPARE(channel->role(), 0);
    // The version of the last full record is kept, as with chats.
    QCOMPARE(channel->version(), 6);
    QVERIFY(channel->isNotJoined());
    // The role is now 0, and a channel can be written to only by an admin or its creator.
    QVERIFY(channel->isReadOnly());
}

// A record that is null or of an unknown type must be refused with an error line and leave the
// object exactly as it was.
void TestChatsAndChannels::unknownRecords()
{
    RVChat* chat = model()->findOrCreateChat(60);
    QVERIFY(RVChatData::update(chat, publicRecord(60, 1), true));
    RVChannel* channel = model()->findOrCreateChannel(61);
    QVERIFY(RVChannelData::update(channel, channelRecord(61, 1), true));
    // Drops the reports of the two valid updates, so the zero checks at the end speak for the
    // refused ones.
    delivered(chat);

    // Created after the valid updates, so that the total line count covers only the refused
    // records.
    LogRecorder log;
    QVERIFY(!RVChatData::update(chat, QSharedPointer<UnknownChat>::create(), true));
    // A null record takes the same path as an unknown type: it is logged and refused, not
    // dereferenced.
    QVERIFY(!RVChatData::update(chat, QSharedPointer<tl::TLChat>(), true));
    QVERIFY(!RVChannelData::update(channel, QSharedPointer<UnknownChannel>::create(), true));
    QVERIFY(!RVChannelData::update(channel, QSharedPointer<tl::TLChannel>(), true));

    QCOMPARE(log.count(QStringLiteral("ERROR RVChatData::update() unknown chat type id")), 2);
    QCOMPARE(log.count(QStringLiteral("ERROR RVChannelData::update() unknown channel type id")), 2);
    // One unknown and one null record for each kind make four lines. A matching total rules out
    // further log lines.
    QCOMPARE(log.lines().size(), 4);
    QCOMPARE(chat->title(), QStringLiteral("Team"));
    QCOMPARE(chat->version(), 1);
    QCOMPARE(chat->role(), 2);
    QCOMPARE(channel->title(), QStringLiteral("News"));
    QCOMPARE(channel->version(), 1);
    QCOMPARE(delivered(chat), 0);
    QCOMPARE(delivered(channel), 0);
}

// Follows a photo from the record into the chat, checks that the model hands out the same object
// for its id, and then takes it away again.
void TestChatsAndChannels::profilePhoto()
{
    RVChat* chat = model()->findOrCreateChat(62);
    auto record = publicRecord(62, 1);
    record->photo_ = photoOf(777);
    QVERIFY(RVChatData::update(chat, record, true));
    QVERIFY(chat->photoMedia());
    // The chat must point at the object the model keeps, not at a copy; both sides are brought to
    // the base type so that the addresses can be compared.
    QCOMPARE(static_cast<crv::base::RVMediaData*>(model()->photo(777)), chat->photoMedia());

    // The helper puts an empty photo into the record. The version has to be 2, or the record would
    // be refused and the old photo would stay.
    auto removed = publicRecord(62, 2);
    QVERIFY(RVChatData::update(chat, removed, true));
    QVERIFY(!chat->photoMedia());

    RVChannel* channel = model()->findOrCreateChannel(63);
    auto channelWithPhoto = channelRecord(63, 1);
    channelWithPhoto->photo = photoOf(778);
    QVERIFY(RVChannelData::update(channel, channelWithPhoto, true));
    QCOMPARE(static_cast<crv::base::RVMediaData*>(model()->photo(778)), channel->photoMedia());
}

// The avatar text is the first character that is not blank, in upper case, or a question mark if
// there is none. "  sales desk" gives S.
void TestChatsAndChannels::initials_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("initials");
    QTest::newRow("word") << QStringLiteral("team") << QStringLiteral("T");
    QTest::newRow("blanks first") << QStringLiteral("  sales desk") << QStringLiteral("S");
    QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("?");
    QTest::newRow("empty") << QString() << QStringLiteral("?");
    // Upper case has to work beyond ASCII: a small e with an acute accent becomes its capital.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e9quipe") << QStringLiteral("\u00c9");
}

void TestChatsAndChannels::initials()
{
    QFETCH(QString, title);
    QFETCH(QString, initials);
    RVChat* chat = model()->findOrCreateChat(64);
    // A title is set first so that the empty row is a real change and not a repeat of the starting
    // state.
    chat->setTitle(QStringLiteral("Before"));
    QVERIFY(RVChatData::update(chat, publicRecord(64, 1, title), true));
    QCOMPARE(chat->avatarText(), initials);
    // Only the avatar text skips blanks; the name keeps the title as it came.
    QCOMPARE(chat->name(), title);

    RVChannel* channel = model()->findOrCreateChannel(65);
    channel->setTitle(QStringLiteral("Before"));
    QVERIFY(RVChannelData::update(channel, channelRecord(65, 1, title), true));
    QCOMPARE(channel->avatarText(), initials);
    QCOMPARE(channel->name(), title);
}

// The five administrative rights go together. Admins and creators have them, and so does a regular
// member in a democracy, but nobody has them in a temporary context.
void TestChatsAndChannels::chatRights_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("democracy");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("rights");
    QTest::addColumn<bool>("manageAdmins");
    QTest::addColumn<bool>("notJoined");
    QTest::addColumn<bool>("member");

    QTest::newRow("regular") << 1 << false << false << false << false << false << true;
    QTest::newRow("admin") << 2 << false << false << true << false << false << true;
    QTest::newRow("creator") << 6 << false << false << true << true << false << true;
    QTest::newRow("regular, democracy") << 1 << true << false << true << false << false << true;
    QTest::newRow("not joined") << 0 << false << false << false << false << true << false;
    // Democracy raises members only, so somebody who has not joined gains nothing from it.
    QTest::newRow("not joined, democracy") << 0 << true << false << false << false << true << false;
    QTest::newRow("temporary admin") << 2 << false << true << false << false << false << false;
    // Managing admins depends on the creator role alone and therefore remains, although the other
    // rights are gone.
    QTest::newRow("temporary creator") << 6 << false << true << false << true << false << false;
    QTest::newRow("temporary, democracy") << 1 << true << true << false << false << false << false;
    // A temporary user with role 0 does not count as not joined and is not a member either.
    QTest::newRow("temporary, no role") << 0 << true << true << false << false << false << false;
}

void TestChatsAndChannels::chatRights()
{
    QFETCH(int, role);
    QFETCH(bool, democracy);
    QFETCH(bool, temporary);
    QFETCH(bool, rights);
    QFETCH(bool, manageAdmins);
    QFETCH(bool, notJoined);
    QFETCH(bool, member);

    // The same code is checked against two models; the row picks the one whose context is
    // temporary or not.
    rig::TestContext* context = temporary ? temporary_.get() : context_.get();
    RVChat* chat = context->model()->findOrCreateChat(70);
    chat->setRole(role);
    // The second argument is false, so only the mode changes and the participants keep their
    // roles.
    chat->setDemocracy(democracy, false);

    QCOMPARE(chat->canAddMembers(), rights);
    QCOMPARE(chat->canRemoveMembers(), rights);
    QCOMPARE(chat->canEditInfo(), rights);
    QCOMPARE(chat->canDeleteMessages(), rights);
    QCOMPARE(chat->isAdmin(), rights);
    QCOMPARE(chat->canManageAdmins(), manageAdmins);
    // These two are not opposites: in the temporary rows both are false, which is why each has its
    // own column.
    QCOMPARE(chat->isNotJoined(), notJoined);
    QCOMPARE(chat->isMember(), member);
}

// Joining needs role 0, an ordinary context, and either a public chat or an invite hash. The link
// is worked out separately, so there are rows with a link that cannot be joined and one that can
// be joined without a link.
void TestChatsAndChannels::joining_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("canJoin");
    QTest::addColumn<QString>("link");

    const QString invite = QStringLiteral("https://links.test/7/joinchat/h4sh");
    QTest::newRow("private with hash")
        << 0 << false << QString() << "h4sh" << false << true << invite;
    // A public chat can be joined without any link to show for it.
    QTest::newRow("public, no alias, no hash")
        << 0 << true << QString() << QString() << false << true << QString();
    QTest::newRow("public with alias") << 0 << true << "team" << QString() << false << true
                                       << QStringLiteral("https://links.test/7/team");
    // With both present the invite link is used, not the one made from the alias.
    QTest::newRow("hash beats alias") << 0 << true << "team"
                                      << "h4sh" << false << true << invite;
    // An alias is of no use while the chat is private: it gives neither a link nor a way in.
    QTest::newRow("private, no hash")
        << 0 << false << "team" << QString() << false << false << QString();
    // Members cannot join again but still get the link, so they can pass it on.
    QTest::newRow("member with hash")
        << 1 << false << QString() << "h4sh" << false << false << invite;
    QTest::newRow("admin of a public chat")
        << 2 << true << QString() << QString() << false << false << QString();
    // The link is still given here. It contains 7 although the temporary context is created
    // without arguments, so the row relies on the default organization of the test context.
    QTest::newRow("temporary") << 0 << true << QString() << "h4sh" << true << false << invite;
}

// Sets the four inputs by hand and not through a record, so each combination can be tried,
// including those no single record would carry.
void TestChatsAndChannels::joining()
{
    QFETCH(int, role);
    QFETCH(bool, isPublic);
    QFETCH(QString, alias);
    QFETCH(QString, hash);
    QFETCH(bool, temporary);
    QFETCH(bool, canJoin);
    QFETCH(QString, link);

    rig::TestContext* context = temporary ? temporary_.get() : context_.get();
    RVChat* chat = context->model()->findOrCreateChat(71);
    chat->setRole(role);
    chat->setPublic(isPublic);
    chat->setAlias(alias);
    chat->setInviteHash(hash);
    QCOMPARE(chat->canJoin(), canJoin);
    QCOMPARE(chat->link(), link);
}

// Writing needs membership and, where only calls open the chat, either a running call or admin
// rights. No call runs in these rows, so that policy shuts out regular members.
void TestChatsAndChannels::chatReadOnly_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("democracy");
    QTest::addColumn<bool>("whileCall");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("startBroadcast");

    QTest::newRow("regular") << 1 << false << false << false << false << false;
    QTest::newRow("not joined") << 0 << false << false << false << true << false;
    QTest::newRow("regular, calls only") << 1 << false << true << false << true << false;
    QTest::newRow("admin, calls only") << 2 << false << true << false << false << false;
    // In a democracy a regular member has the rights of an admin, and so the policy does not shut
    // them out.
    QTest::newRow("democracy, calls only") << 1 << true << true << false << false << false;
    QTest::newRow("creator") << 6 << false << false << false << false << true;
    QTest::newRow("creator, calls only") << 6 << false << true << false << false << true;
    // A temporary user may write without any role, unlike somebody in an ordinary context who has
    // not joined.
    QTest::newRow("temporary, no role") << 0 << false << false << true << false << false;
    // The creator role gives no admin rights in a temporary context, so the policy applies here
    // and the broadcast is refused as well.
    QTest::newRow("temporary creator, calls only") << 6 << false << true << true << true << false;
}

void TestChatsAndChannels::chatReadOnly()
{
    QFETCH(int, role);
    QFETCH(bool, democracy);
    QFETCH(bool, whileCall);
    QFETCH(bool, temporary);
    QFETCH(bool, readOnly);
    QFETCH(bool, startBroadcast);

    rig::TestContext* context = temporary ? temporary_.get() : context_.get();
    RVChat* chat = context->model()->findOrCreateChat(72);
    chat->setRole(role);
    chat->setDemocracy(democracy, false);
    chat->setWriteOnlyWhileCall(whileCall);

    QCOMPARE(chat->isReadOnly(), readOnly);
    // No conference call runs here.
    QCOMPARE(chat->canStartConferenceCall(), !readOnly);
    // Broadcasts take more than the right to write: only the creator in an ordinary context may
    // start one.
    QCOMPARE(chat->canStartBroadcast(), startBroadcast);
    // There is nothing to join without a running call, whatever the role.
    QVERIFY(!chat->canJoinConferenceCall());
    QVERIFY(!chat->canJoinBroadcast());
}

// Channels have two levels. Admins may write, but changing members, details or messages takes the
// creator. There is no democracy or temporary column because these rows do not vary either.
void TestChatsAndChannels::channelRights_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("creatorRights");
    QTest::addColumn<bool>("notJoined");
    QTest::addColumn<bool>("admin");

    QTest::newRow("not joined") << 0 << true << false << true << false;
    QTest::newRow("regular") << 1 << true << false << false << false;
    // Counts as an admin and may write, yet has none of the creator's rights.
    QTest::newRow("admin") << 2 << false << false << false << true;
    QTest::newRow("creator") << 6 << false << true << false << true;
}

// Checks the five creator rights against one column, so a right that was opened to admins would
// fail in the admin row.
void TestChatsAndChannels::channelRights()
{
    QFETCH(int, role);
    QFETCH(bool, readOnly);
    QFETCH(bool, creatorRights);
    QFETCH(bool, notJoined);
    QFETCH(bool, admin);

    RVChannel* channel = model()->findOrCreateChannel(73);
    channel->setRole(role);
    QCOMPARE(channel->isReadOnly(), readOnly);
    QCOMPARE(channel->canAddMembers(), creatorRights);
    QCOMPARE(channel->canRemoveMembers(), creatorRights);
    QCOMPARE(channel->canEditInfo(), creatorRights);
    QCOMPARE(channel->canManageAdmins(), creatorRights);
    QCOMPARE(channel->canDeleteMessages(), creatorRights);
    QCOMPARE(channel->isNotJoined(), notJoined);
    QCOMPARE(channel->isMember(), !notJoined);
    QCOMPARE(channel->isAdmin(), admin);
    // Channels do not support calls, so even the creator is refused.
    QVERIFY(!channel->canStartConferenceCall());
    QVERIFY(!channel->canStartBroadcast());
    QVERIFY(!channel->hasConferenceCall());
}

// The online part appears only when the chat has more than one member and somebody is online. One
// member online therefore reads "1 member", while two members with one online read "2 members, 1
// online".
void TestChatsAndChannels::chatStatus_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("online");
    QTest::addColumn<int>("offline");
    QTest::addColumn<int>("leftNow");
    QTest::addColumn<QString>("status");

    QTest::newRow("no members") << 0 << 0 << 0 << 0 << QStringLiteral("no members");
    QTest::newRow("one member online") << 1 << 1 << 0 << 0 << QStringLiteral("1 member");
    QTest::newRow("five, none online") << 5 << 0 << 2 << 0 << QStringLiteral("5 members");
    QTest::newRow("five, two online") << 5 << 2 << 1 << 0 << QStringLiteral("5 members, 2 online");
    QTest::newRow("two, one online") << 2 << 1 << 0 << 0 << QStringLiteral("2 members, 1 online");
    // The member count comes from the server and may be lower than the participants known here.
    // The count decides the text, so two people online do not show up.
    QTest::newRow("count below the map") << 1 << 2 << 0 << 0 << QStringLiteral("1 member");
    // An offline stamp of the current second: the member has just left.
    QTest::newRow("one online, one just gone")
        << 2 << 1 << 0 << 1 << QStringLiteral("2 members, 1 online");
    // Neither the member who left an hour ago nor the one who left this second is online, so no
    // online part is shown.
    QTest::newRow("only one just gone") << 3 << 0 << 1 << 1 << QStringLiteral("3 members");
    // Counts from the server below zero.
    QTest::newRow("count below zero") << -5 << 1 << 1 << 0 << QStringLiteral("no members");
    // The lowest 32-bit value must be handled like any other count below one.
    QTest::newRow("smallest count")
        << std::numeric_limits<qint32>::min() << 0 << 0 << 0 << QStringLiteral("no members");
}

// Fills the chat with users in three states and compares the complete status line, including its
// colour and refresh delay.
void TestChatsAndChannels::chatStatus()
{
    QFETCH(int, members);
    QFETCH(int, online);
    QFETCH(int, offline);
    QFETCH(int, leftNow);
    QFETCH(QString, status);

    RVChat* chat = model()->findOrCreateChat(80);
    // One counter runs through the three loops, so every user gets a new id and none is added
    // twice.
    qint64 next = 1000;
    for (int i = 0; i < online; ++i)
        chat->addParticipant(addUser(next++, true), 1, false);
    for (int i = 0; i < offline; ++i)
        chat->addParticipant(addUser(next++, false), 1, false);
    for (int i = 0; i < leftNow; ++i) {
        RVUser* user = model()->findOrCreateUser(next++);
        // Online means a time later than now. With the current second the user is already offline,
        // and the clock moving on before the check does not change that.
        user->setStatus(crv::appClock()->serverTime());
        chat->addParticipant(user, 1, false);
    }
    // Set after the users are added, so that the count of the row stands whatever adding did to
    // it.
    chat->setMembersCount(members);

    const crv::base::PeerStatus line = chat->statusText();
    QCOMPARE(line.text(), status);
    QVERIFY(!line.color().isNull());
    // The colour is read through the pointer checked just above and holds a value only because
    // initTestCase loaded the colours.
    QCOMPARE(line.color()->color, QColor(153, 153, 153));
    QCOMPARE(line.refreshDelay(), 0);
}

// Only a real change is reported. Of the four calls the first and third repeat the current value
// and stay silent; the second and fourth flip it and report.
void TestChatsAndChannels::writeOnlyWhileCallReports()
{
    RVChat* chat = model()->findOrCreateChat(81);
    chat->setWriteOnlyWhileCall(false);
    QCOMPARE(delivered(chat), 0);
    chat->setWriteOnlyWhileCall(true);
    QCOMPARE(delivered(chat), 0x180581f);
    chat->setWriteOnlyWhileCall(true);
    QCOMPARE(delivered(chat), 0);
    chat->setWriteOnlyWhileCall(false);
    QCOMPARE(delivered(chat), 0x180581f);
}

// The second argument of setDemocracy says whether the participants' roles move along with the
// mode. The four users cover each role code once.
void TestChatsAndChannels::democracy()
{
    RVChat* chat = model()->findOrCreateChat(82);
    chat->addParticipant(addUser(1001), 1, true);
    chat->addParticipant(addUser(1002), 0, true);
    chat->addParticipant(addUser(1003), 6, true);
    chat->addParticipant(addUser(1004), 2, true);

    // Without the second argument the mode changes but user 1001 stays a regular member.
    chat->setDemocracy(true, false);
    QVERIFY(chat->isDemocracy());
    QCOMPARE(chat->participantRole(1001), 1);

    // Regular members become admins. The outsider, the creator and the existing admin keep their
    // roles.
    chat->setDemocracy(true, true);
    QCOMPARE(chat->participantRole(1001), 2);
    QCOMPARE(chat->participantRole(1002), 0);
    QCOMPARE(chat->participantRole(1003), 6);
    QCOMPARE(chat->participantRole(1004), 2);

    chat->setDemocracy(false, true);
    QVERIFY(!chat->isDemocracy());
    QCOMPARE(chat->participantRole(1001), 1);
    QCOMPARE(chat->participantRole(1002), 0);
    QCOMPARE(chat->participantRole(1003), 6);
    // This user was an admin before democracy began and ends as a regular member: the earlier role
    // is not remembered, and leaving the mode lowers every admin.
    QCOMPARE(chat->participantRole(1004), 1);
}

// Users 1001 and 1003 and the own user are known to the model, while 1002 and 1004 are not.
// Unknown ones are logged and skipped, which leaves three participants from five entries.
void TestChatsAndChannels::addParticipants()
{
    RVChat* chat = model()->findOrCreateChat(83);
    addUser(1001);
    addUser(1003);
    LogRecorder log;
    chat->addParticipants(participantList(
        {{1001, Regular}, {1002, Admin}, {kSelfId, Admin}, {1003, Creator}, {1004, Regular}}));

    QCOMPARE(log.count(QStringLiteral("ERROR addParticipants() user not found")), 2);
    QCOMPARE(chat->participants().size(), 3);
    // The count follows the participants actually added, not the length of the list.
    QCOMPARE(chat->membersCount(), 3);
    QCOMPARE(chat->participantRole(1001), 1);
    QCOMPARE(chat->participantRole(kSelfId), 2);
    QCOMPARE(chat->participantRole(1003), 6);
    QVERIFY(!chat->isParticipant(1002));
    QVERIFY(chat->creator());
    QCOMPARE(chat->creator()->id(), 1003);
    // The list names the own user as an admin, and the role of the chat itself follows that entry.
    QCOMPARE(chat->role(), 2);
    QCOMPARE(delivered(chat), 0x800);

    // A participant already present keeps its role.
    chat->addParticipants(participantList({{1001, Admin}}));
    QCOMPARE(chat->participantRole(1001), 1);
    // The report is sent for the list as such, even when it changed nobody.
    QCOMPARE(delivered(chat), 0x800);
}

// Channels receive the admins and the other members as two lists. User 1001 is in both and has to
// keep the creator role of the first list; 1009 is unknown and gives the one error line.
void TestChatsAndChannels::channelParticipants()
{
    RVChannel* channel = model()->findOrCreateChannel(84);
    channel->setRole(1);
    addUser(1001);
    addUser(1002);
    LogRecorder log;
    channel->setParticipants(participantList({{kSelfId, Admin}, {1001, Creator}, {1009, Admin}}),
                             participantList({{1001, Regular}, {1002, Regular}}));

    QCOMPARE(log.count(QStringLiteral("ERROR addParticipants() user not found")), 1);
    // The own user, 1001 and 1002: five entries less one repeat and one unknown user.
    QCOMPARE(channel->participants().size(), 3);
    QCOMPARE(channel->membersCount(), 3);
    QCOMPARE(channel->participantRole(kSelfId), 2);
    QCOMPARE(channel->participantRole(1001), 6);
    QCOMPARE(channel->participantRole(1002), 1);
    // Channels keep their own role.
    QCOMPARE(channel->role(), 1);
    QCOMPARE(delivered(channel), 0x800);
}

// Both directions are covered, because the list may say either more or less than the newer record.
void TestChatsAndChannels::channelRecordMovesOwnMemberRole_data()
{
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("recordRole");
    QTest::addColumn<bool>("admin");
    QTest::newRow("admin rights taken") << int(Admin) << int(Regular) << false;
    QTest::newRow("admin rights given") << int(Regular) << int(Admin) << true;
}

// The member list of the last full fetch follows the own role of a newer
// record; the other members keep theirs.
void TestChatsAndChannels::channelRecordMovesOwnMemberRole()
{
    QFETCH(int, listed);
    QFETCH(int, recordRole);
    QFETCH(bool, admin);
    RVChannel* channel = model()->findOrCreateChannel(86);
    addUser(1001);
    addUser(1002);
    channel->setParticipants(participantList({{1001, Creator}, {1002, Admin}}),
                             participantList({{kSelfId, listed}}));
    // Makes sure the list really starts out opposite to what the record will bring.
    QCOMPARE(channel->isParticipantAdmin(kSelfId), !admin);

    const auto record = channelRecord(86, 3);
    record->role = roleOf(recordRole);
    // Only the own role is in the record, so the update has to find the own user in the list and
    // change that entry alone.
    QVERIFY(RVChannelData::update(channel, record, true));
    QCOMPARE(channel->isParticipantAdmin(kSelfId), admin);
    QCOMPARE(channel->participantRole(kSelfId), recordRole);
    QCOMPARE(channel->participantRole(1001), int(Creator));
    QCOMPARE(channel->participantRole(1002), int(Admin));
}

// Unlike adding, setting replaces everything: who is missing from the new list goes, and who
// remains takes the new role.
void TestChatsAndChannels::setParticipantsReplaces()
{
    RVChat* chat = model()->findOrCreateChat(85);
    chat->addParticipant(addUser(1001), 6, true);
    chat->addParticipant(addUser(1002), 1, true);
    // Known to the model but not yet a participant; without this the new creator would be skipped
    // as an unknown user.
    addUser(1003);
    QCOMPARE(chat->creator()->id(), 1001);

    chat->setParticipants(participantList({{1003, Creator}, {1002, Admin}}));
    QVERIFY(!chat->isParticipant(1001));
    QCOMPARE(chat->participantRole(1002), 2);
    // The creator pointer has to move with the list, because the former creator is no longer a
    // participant.
    QCOMPARE(chat->creator()->id(), 1003);
    QCOMPARE(chat->membersCount(), 2);
    QCOMPARE(delivered(chat), 0x800);

    // An empty list is valid and leaves neither participants nor a creator behind.
    chat->setParticipants(participantList({}));
    QVERIFY(chat->participants().isEmpty());
    QVERIFY(!chat->creator());
    QCOMPARE(chat->membersCount(), 0);
}

// Removing other members changes only the list and the count. Removing the own user also ends the
// own membership.
void TestChatsAndChannels::removeParticipants()
{
    RVChat* chat = model()->findOrCreateChat(86);
    chat->setRole(2);
    chat->addParticipant(addUser(1001), 1, true);
    chat->addParticipant(addUser(1002), 1, true);
    chat->addParticipant(model()->user(kSelfId), 2, true);
    // Drops the reports of the setup, so that the flags below come from the removals alone.
    delivered(chat);

    RVChat::UserIdList others;
    // User 1999 is no participant and is passed over: the count goes from 3 to 2, not to 1.
    others << TLint(1001) << TLint(1999);
    chat->removeParticipants(others);
    QVERIFY(!chat->isParticipant(1001));
    QCOMPARE(chat->membersCount(), 2);
    QCOMPARE(chat->role(), 2);
    QCOMPARE(delivered(chat), 0x800);

    RVChat::UserIdList self;
    self << TLint(qint32(kSelfId));
    chat->removeParticipants(self);
    QCOMPARE(chat->membersCount(), 1);
    // The role was 2 and falls to 0 because the own user was in the list; that is the state of a
    // chat that has not been joined.
    QCOMPARE(chat->role(), 0);
    QVERIFY(chat->isNotJoined());
    // The second flag was absent after the first removal and comes with the change of the own
    // role.
    QCOMPARE(delivered(chat), 0x800 | 0x1000);
}

// Changes the roles of existing participants and never adds anyone. User 1002 is known to the
// model, so only the missing membership can be the reason it is left out.
void TestChatsAndChannels::updateParticipantRoles()
{
    RVChat* chat = model()->findOrCreateChat(87);
    chat->setRole(1);
    chat->addParticipant(addUser(1001), 1, true);
    chat->addParticipant(model()->user(kSelfId), 1, true);
    addUser(1002);
    delivered(chat);

    chat->updateParticipantRoles(participantList({{1001, Admin}, {1002, Admin}}));
    QCOMPARE(chat->participantRole(1001), 2);
    QVERIFY(!chat->isParticipant(1002));
    QCOMPARE(chat->membersCount(), 2);
    // The first list does not name the own user, so the role of the chat stays.
    QCOMPARE(chat->role(), 1);
    QCOMPARE(delivered(chat), 0x800);

    chat->updateParticipantRoles(participantList({{kSelfId, Admin}}));
    QCOMPARE(chat->participantRole(kSelfId), 2);
    // Once the own user is in the list, the role of the chat follows it and the rights that depend
    // on it open up at once.
    QCOMPARE(chat->role(), 2);
    QVERIFY(chat->canAddMembers());
    QCOMPARE(delivered(chat), 0x800 | 0x1000);
}

// Each kind must name itself with its own protocol types; a mix-up would send a chat id where a
// channel id is expected.
void TestChatsAndChannels::protocolNames()
{
    RVChat* chat = model()->findOrCreateChat(88);
    const auto chatPeer = chat->tlPeer().dynamicCast<tl::TL_peerChat>();
    QVERIFY(chatPeer);
    QCOMPARE(chatPeer->chatId.value, 88);
    const auto chatAlias = chat->aliasType().dynamicCast<tl::alias::TL_aliasTypeChat>();
    QVERIFY(chatAlias);
    QCOMPARE(chatAlias->chatId.value, 88);
    // Chats post as the own user.
    const auto chatSender = chat->senderId().dynamicCast<tl::TL_senderIdUser>();
    QVERIFY(chatSender);

    RVChannel* channel = model()->findOrCreateChannel(89);
    const auto channelPeer = channel->tlPeer().dynamicCast<tl::TL_peerChannel>();
    QVERIFY(channelPeer);
    QCOMPARE(channelPeer->channelId.value, 89);
    const auto channelAlias = channel->aliasType().dynamicCast<tl::alias::TL_aliasTypeChannel>();
    QVERIFY(channelAlias);
    QCOMPARE(channelAlias->channelId.value, 89);

    // Taken before the title is set: the sender is the channel itself, so the name read later is
    // the current one.
    crv::base::RVSender* sender = channel->toSender();
    channel->setTitle(QStringLiteral("Bulletin"));
    QCOMPARE(sender->peer(), static_cast<RVPeerData*>(channel));
    QVERIFY(!sender->anonymousUser());
    // Compared as the provider base, whose address may differ from that of the channel object.
    QCOMPARE(sender->avatarProvider(), static_cast<crv::base::AvatarProvider*>(channel));
    QCOMPARE(sender->id(), 89);
    QCOMPARE(sender->name(), QStringLiteral("Bulletin"));
}

// The signatures setting decides the type of the sender id. Without it the id names only the
// channel; with it the author is added.
void TestChatsAndChannels::channelSenderId()
{
    RVChannel* channel = model()->findOrCreateChannel(90);
    const auto plain = channel->senderId().dynamicCast<tl::TL_senderIdChannel>();
    QVERIFY(plain);
    QCOMPARE(plain->channelId.value, 90);

    // Only the setting changes here, so the different type below is due to it alone.
    channel->setSignatures(true);
    const auto signedId = channel->senderId().dynamicCast<tl::TL_senderIdChannelSigned>();
    QVERIFY(signedId);
    QCOMPARE(signedId->channelId.value, 90);
    // The author is wrapped twice, in a composite id and in the user id inside it, and each cast
    // is checked before the next layer is read.
    const auto composite = signedId->userId.dynamicCast<tl::TL_compositeUserIdCorvanto>();
    QVERIFY(composite);
    const auto author = composite->id.dynamicCast<tl::TL_corvantoUserId>();
    QVERIFY(author);
    // The author is the own user that init added, since a post from here is signed by the person
    // writing it.
    QCOMPARE(author->id.value, qint32(kSelfId));
}

// Provides main with an application object, which the event processing in delivered needs.
QTEST_MAIN(TestChatsAndChannels)
#include "tst_chatsandchannels.moc"
