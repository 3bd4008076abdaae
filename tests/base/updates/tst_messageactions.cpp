// The conversation changes of service messages, pushed as new messages
// through the user stream's dispatcher of a real Context: each action's
// effect, its miss and old-version lines, and the message still filed.

#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/peerdata.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace streamrig;
using crv::base::RVConversationPeer;
using crv::base::RVModel;
using crv::base::RVPeerData;
using handlerrig::peerOf;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;

namespace {

// The chat, the channel, the anonymous chat and the user all get the number 30. A handler that
// looked at the number and ignored the peer's type would change the wrong one, and the rows would
// show it.
constexpr qint32 kPeer = 30;
// Version 6 in a row is newer and applies; 5 and below are old. The stored number is expected to
// stay 5 in every row.
constexpr qint32 kStoredVersion = 5;
// Sits between the level and the action's name: "INFO", this and "ChatCreate: old version" make up
// one complete expected line.
const QString kPrefix = QStringLiteral(" - updates::user - <7> [messageAction] ");

// "id:role" entries, role 6 creator, 2 admin, else regular.
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> chatParticipants(
    const QList<QPair<qint32, int>>& entries)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>> list;
    // Each role is its own class, and the creator's takes nothing but the id. A role other than 6
    // or 2 isn't rejected but becomes a plain participant, so {9, 1} gives a regular member.
    for (const auto& [id, role] : entries) {
        if (role == 6)
            list.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(id)));
        else if (role == 2)
            list.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(TLint(id), TLint(1),
                                                                            TLint(1700)));
        else
            list.append(
                QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(1), TLint(1700)));
    }
    return list;
}

// Id 3 is the own identity.
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>
anonymousParticipants(const QList<QPair<qint64, int>>& entries)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>
        list;
    // Unlike in chatParticipants(), the role is a separate object here and the class of the id
    // tells whether the entry is the own identity. The two choices are independent, so any id can
    // be given any role.
    for (const auto& [id, role] : entries) {
        QSharedPointer<tl::TLAnonymousParticipantId> participant;
        if (id == 3)
            participant = QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(3));
        else
            participant =
                QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(id)));
        QSharedPointer<tl::TLRole> tlRole;
        if (role == 6)
            tlRole = QSharedPointer<tl::TL_roleCreator>::create();
        else if (role == 2)
            tlRole = QSharedPointer<tl::TL_roleAdmin>::create();
        else
            tlRole = QSharedPointer<tl::TL_roleRegular>::create();
        list.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            participant, tlRole));
    }
    return list;
}

// Turns the name in a row into the action to send. The names match those in the expected log
// lines. One that isn't listed doesn't fail but falls through to the last return, so a misspelt
// name would show up as the unknown action.
QSharedPointer<tl::TLMessageAction> actionOf(const QString& name, qint32 version)
{
    const TLint v(version);
    const TLstring title(QStringLiteral("New"));
    // Lists user 9 as well as the creator 8, the same two members that init() puts in the chat.
    // The applied row can thus show that 8 changes from role 1 to 6.
    if (name == QLatin1String("ChatCreate"))
        return QSharedPointer<tl::TL_messageActionChatCreate>::create(
            title, chatParticipants({{8, 6}, {9, 1}}), v);
    if (name == QLatin1String("ChatEditDemocracy"))
        return QSharedPointer<tl::TL_messageActionChatEditDemocracy>::create(TLBool(true), v);
    // User 1 isn't among the members set up in init(), so adding it is visible in the state.
    if (name == QLatin1String("ChatAddUsers"))
        return QSharedPointer<tl::TL_messageActionChatAddUsers>::create(chatParticipants({{1, 1}}),
                                                                        v);
    if (name == QLatin1String("ChatDeleteUsers"))
        return QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(
            chatParticipants({{9, 1}}), v);
    // This action and the next carry the same entry, user 8 with role 2, which is why their
    // applied rows expect the same state.
    if (name == QLatin1String("ConversationAddAdmins"))
        return QSharedPointer<tl::TL_messageActionConversationAddAdmins>::create(
            chatParticipants({{8, 2}}), v);
    if (name == QLatin1String("ConversationDeleteAdmins"))
        return QSharedPointer<tl::TL_messageActionConversationDeleteAdmins>::create(
            chatParticipants({{8, 2}}), v);
    if (name == QLatin1String("ConversationEditTitle"))
        return QSharedPointer<tl::TL_messageActionConversationEditTitle>::create(title, v);
    if (name == QLatin1String("ConversationEditPhoto"))
        return QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
            msgrig::photoOf(700), v);
    if (name == QLatin1String("AnonymousChatCreate"))
        return QSharedPointer<tl::TL_messageActionAnonymousChatCreate>::create(
            title, anonymousParticipants({{2, 6}, {3, 1}}), v);
    // Identity 3 is left out of the anonymous chat in init() so that it can be added here.
    if (name == QLatin1String("AnonymousConversationAddParticipants"))
        return QSharedPointer<tl::TL_messageActionAnonymousConversationAddParticipants>::create(
            anonymousParticipants({{3, 1}}), v);
    // Removes the one participant that the anonymous chat starts with, which leaves the list
    // empty.
    if (name == QLatin1String("AnonymousConversationDeleteParticipants"))
        return QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::create(
            anonymousParticipants({{2, 1}}), v);
    if (name == QLatin1String("AnonymousConversationAddAdmins"))
        return QSharedPointer<tl::TL_messageActionAnonymousConversationAddAdmins>::create(
            anonymousParticipants({{2, 2}}), v);
    if (name == QLatin1String("AnonymousConversationDeleteAdmins"))
        return QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteAdmins>::create(
            anonymousParticipants({{2, 2}}), v);
    // Has no version to compare, so the version in its row has no effect.
    if (name == QLatin1String("ContactJoined"))
        return QSharedPointer<tl::TL_messageActionContactJoined>::create();
    if (name == QLatin1String("ChannelCreate"))
        return QSharedPointer<tl::TL_messageActionChannelCreate>::create(title, v);
    // The fallback, reached by the name Pinned in the table. It stands for an action that the
    // handler doesn't know and reports by its id.
    return QSharedPointer<tl::TL_messageActionConversationEditPinnedMessage>::create(TLint(4), v);
}

}  // namespace

// One test driven by one table: actionOf() builds the action, a service message carries it to the
// peer the row chooses, and stateOf() condenses the outcome into a string that the row can spell
// out.
class TestMessageActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actions_data();
    void actions();

private:
    // Title, photo, participants with their roles, democracy; or, for the
    // user, its deleted flag.
    QString stateOf(RVPeerData* peer) const;
    // Reading the flags also starts a new period, so a test should call this once and use the
    // result.
    int delivered(RVPeerData* peer) { return rig_.delivered(peer); }

    handlerrig::HandlerRig rig_;
};

void TestMessageActions::initTestCase()
{
    QVERIFY(rig_.prepareStorage());
}

void TestMessageActions::init()
{
    rig_.start();
    // User 30 shares its number with the conversations and is the target of the rows with peer
    // type 0. Users 8 and 9 are the chat's members, and 8 is also the sender of every message.
    for (qint32 id : {8, 9, kPeer})
        rig_.model->addUser(msgrig::userRecord(id, kOrganization, QStringLiteral("U%1").arg(id)),
                            true);
    for (qint64 id : {2, 3})
        rig_.model->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            TLlong(quint64(id)), TLstring(QStringLiteral("A")),
            QSharedPointer<tl::TL_accountTypeRegular>::create()));
    // Title and members give the starting state "T0|8:1,9:1", which the table keeps as chat0. A
    // change here has to be repeated there.
    auto* chat = rig_.model->findOrCreateChat(kPeer);
    chat->setTitle(QStringLiteral("T0"));
    chat->setParticipants(chatParticipants({{8, 1}, {9, 1}}));
    // Gets a title but no participants, so its starting state is "C0|" with nothing after the bar.
    auto* channel = rig_.model->findOrCreateChannel(kPeer);
    channel->setTitle(QStringLiteral("C0"));
    // Starts as "A0|2:1", the table's anonymous0. Identity 3 exists as a user but isn't a
    // participant yet.
    auto* anonymousChat = rig_.model->findOrCreatePeer(5, kPeer)->toAnonymousChat();
    anonymousChat->setTitle(QStringLiteral("A0"));
    anonymousChat->setParticipants(anonymousParticipants({{2, 1}}));
    // The casts are needed because a braced list in a range-based for must have a single element
    // type, and these are three different classes.
    for (RVConversationPeer* conversation :
         {static_cast<RVConversationPeer*>(chat), static_cast<RVConversationPeer*>(channel),
          static_cast<RVConversationPeer*>(anonymousChat)})
        conversation->setVersion(kStoredVersion);
    // Marked as deleted so that ContactJoined has something to undo; a user who was already
    // present would look the same before and after.
    rig_.model->user(kPeer)->setDeleted(true);
    // Kept last, so that titles, members and versions set above don't get mixed in with the flags
    // of the message under test.
    rig_.listen();
}

void TestMessageActions::cleanup()
{
    rig_.stop();
}

// For a conversation the result is the title, a bar and the members as id:role, then a suffix for
// each extra that is set, such as "T0|8:2,9:2|democracy". Rows compare the whole string, so an
// unexpected change to any of these parts fails too.
QString TestMessageActions::stateOf(RVPeerData* peer) const
{
    // Users are dealt with first, as they have no title or participants and the code below needs a
    // conversation.
    if (crv::base::RVUser* user = peer->toUser())
        return user->isDeleted() ? QStringLiteral("deleted") : QStringLiteral("present");
    RVConversationPeer* conversation = peer->toConversationPeer();
    QStringList roles;
    QList<qint64> ids = conversation->participants().keys();
    // Sorted so that the string doesn't depend on the order in which the container returns its
    // keys.
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids)
        roles.append(QStringLiteral("%1:%2").arg(id).arg(conversation->participantRole(id)));
    QString state = conversation->title() + QLatin1Char('|') + roles.join(QLatin1Char(','));
    if (conversation->photoMedia())
        state += QStringLiteral("|photo");
    // Only ordinary chats are asked for this, so the check on toChat() has to come before the
    // call.
    if (peer->toChat() && peer->toChat()->isDemocracy())
        state += QStringLiteral("|democracy");
    return state;
}

void TestMessageActions::actions_data()
{
    QTest::addColumn<QString>("action");
    // 0 is the user, 1 the chat, 2 the channel and 5 the anonymous chat, each with the number
    // kPeer.
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QString>("state");
    // A row with 0 makes no demand on the flags, since masking with 0 always gives 0. Such rows
    // rest on the state and the line.
    QTest::addColumn<int>("flags");  // at least these, for the conversation
    QTest::addColumn<QString>("line");

    const QString info = QStringLiteral("INFO") + kPrefix;
    const QString error = QStringLiteral("ERROR") + kPrefix;
    const QString chat0 = QStringLiteral("T0|8:1,9:1");
    const QString anonymous0 = QStringLiteral("A0|2:1");

    // The title and the roles both come from the action, and the member list is taken over with
    // its new roles: 8 moves from 1 to 6, 9 stays at 1.
    QTest::newRow("chat create") << "ChatCreate" << 1 << 6 << "New|8:6,9:1" << 0x180581f
                                 << QString();
    QTest::newRow("chat create, old")
        << "ChatCreate" << 1 << 5 << chat0 << 0 << info + "ChatCreate: old version";
    // Chat 30 does exist, but the message is addressed to channel 30. The lookup goes by type, so
    // this is a miss and the channel keeps its title.
    QTest::newRow("chat create in a channel")
        << "ChatCreate" << 2 << 6 << "C0|" << 0 << error + "ChatCreate: chat not found";
    // The action names no members, yet both now read as role 2: with democracy on, regular members
    // are reported with the admin role.
    QTest::newRow("democracy") << "ChatEditDemocracy" << 1 << 6 << "T0|8:2,9:2|democracy"
                               << 0x180581f << QString();
    QTest::newRow("democracy, old")
        << "ChatEditDemocracy" << 1 << 4 << chat0 << 0 << info + "ChatEditDemocracy: old version";
    QTest::newRow("add users") << "ChatAddUsers" << 1 << 6 << "T0|1:1,8:1,9:1" << 0x800
                               << QString();
    QTest::newRow("add users, old")
        << "ChatAddUsers" << 1 << 5 << chat0 << 0 << info + "ChatAddUsers: old version";
    QTest::newRow("delete users") << "ChatDeleteUsers" << 1 << 6 << "T0|8:1" << 0x800 << QString();
    // Sent to the anonymous chat, which isn't a chat for this action, so participant 2 stays where
    // it is.
    QTest::newRow("delete users, missing chat") << "ChatDeleteUsers" << 5 << 6 << anonymous0 << 0
                                                << error + "ChatDeleteUsers: chat not found";
    QTest::newRow("add admins") << "ConversationAddAdmins" << 1 << 6 << "T0|8:2,9:1" << 0x800
                                << QString();
    // The role isn't lowered to 1: the entry in the action carries role 2, and that is what user 8
    // ends up with, just as after adding admins.
    QTest::newRow("delete admins, same effect")
        << "ConversationDeleteAdmins" << 1 << 6 << "T0|8:2,9:1" << 0x800 << QString();
    QTest::newRow("add admins, channel untouched")
        << "ConversationAddAdmins" << 2 << 6 << "C0|" << 0
        << error + "ConversationAddAdmins: chat not found";
    QTest::newRow("delete admins, old") << "ConversationDeleteAdmins" << 1 << 5 << chat0 << 0
                                        << info + "ConversationDeleteAdmins: old version";
    // Title changes work on any conversation, so the channel and the anonymous chat accept the
    // action that chats use, and their members are left alone.
    QTest::newRow("title of a channel")
        << "ConversationEditTitle" << 2 << 6 << "New|" << 0x1 << QString();
    QTest::newRow("title of an anonymous chat")
        << "ConversationEditTitle" << 5 << 6 << "New|2:1" << 0x1 << QString();
    QTest::newRow("title, old") << "ConversationEditTitle" << 1 << 5 << chat0 << 0
                                << info + "ConversationEditTitle: old version";
    // A user isn't a conversation, hence the different wording of the miss. The state still reads
    // deleted, as init() left it.
    QTest::newRow("title of a user") << "ConversationEditTitle" << 0 << 6 << "deleted" << 0
                                     << error + "ConversationEditTitle: conversation not found";
    QTest::newRow("photo") << "ConversationEditPhoto" << 1 << 6 << chat0 + "|photo" << 0x2
                           << QString();
    // Version 2 is well below the stored 5, and the missing photo suffix shows that the picture
    // wasn't set.
    QTest::newRow("photo, old") << "ConversationEditPhoto" << 1 << 2 << chat0 << 0
                                << info + "ConversationEditPhoto: old version";
    // Participant 2 rises from role 1 to 6 and identity 3 joins, both from the list in the action.
    QTest::newRow("anonymous create")
        << "AnonymousChatCreate" << 5 << 6 << "New|2:6,3:1" << 0x30181f << QString();
    QTest::newRow("anonymous create, old") << "AnonymousChatCreate" << 5 << 5 << anonymous0 << 0
                                           << info + "AnonymousChatCreate: old version";
    QTest::newRow("anonymous create in a chat")
        << "AnonymousChatCreate" << 1 << 6 << chat0 << 0
        << error + "AnonymousChatCreate: anonymous chat not found";
    QTest::newRow("anonymous add")
        << "AnonymousConversationAddParticipants" << 5 << 6 << "A0|2:1,3:1" << 0x800 << QString();
    QTest::newRow("anonymous add, old")
        << "AnonymousConversationAddParticipants" << 5 << 5 << anonymous0 << 0
        << info + "AnonymousConversationAddParticipants: old version";
    // The wording says chat where AnonymousChatCreate says anonymous chat. The test looks for the
    // exact text, so the two can't be made alike in the table alone.
    QTest::newRow("anonymous add in a chat")
        << "AnonymousConversationAddParticipants" << 1 << 6 << chat0 << 0
        << error + "AnonymousConversationAddParticipants: chat not found";
    QTest::newRow("anonymous delete")
        << "AnonymousConversationDeleteParticipants" << 5 << 6 << "A0|" << 0x800 << QString();
    QTest::newRow("anonymous delete, old")
        << "AnonymousConversationDeleteParticipants" << 5 << 1 << anonymous0 << 0
        << info + "AnonymousConversationDeleteParticipants: old version";
    QTest::newRow("anonymous add admins")
        << "AnonymousConversationAddAdmins" << 5 << 6 << "A0|2:2" << 0x800 << QString();
    // As with chats, the role in the entry decides: it is 2, so removing and adding admins end in
    // the same state.
    QTest::newRow("anonymous delete admins")
        << "AnonymousConversationDeleteAdmins" << 5 << 6 << "A0|2:2" << 0x800 << QString();
    QTest::newRow("anonymous delete admins, old")
        << "AnonymousConversationDeleteAdmins" << 5 << 5 << anonymous0 << 0
        << info + "AnonymousConversationDeleteAdmins: old version";
    QTest::newRow("contact joined") << "ContactJoined" << 0 << 0 << "present" << 0x400 << QString();
    // The action brings the title New, but the channel keeps C0 and no line is written: it is
    // accepted without any effect on the channel.
    QTest::newRow("channel create") << "ChannelCreate" << 2 << 6 << "C0|" << 0 << QString();
    QTest::newRow("unknown action")
        << "Pinned" << 1 << 6 << chat0 << 0 << error + "unknown action id(0x3002b6a6)";
}

void TestMessageActions::actions()
{
    QFETCH(QString, action);
    QFETCH(int, peerType);
    QFETCH(qint32, version);
    QFETCH(QString, state);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Finds the peer without creating it, so each type used in the table must have been set up in
    // init() under the number kPeer.
    RVPeerData* peer = rig_.model->findPeer(qint8(peerType), kPeer);
    QVERIFY(peer);
    const qint32 messageId = 70;
    // The action travels inside a service message from user 8, addressed to the peer under test.
    // It therefore takes the same route as a new message and not one of its own.
    auto message = QSharedPointer<tl::TL_messageService>::create(
        TLBool(false), TLBool(false), TLint(messageId), msgrig::senderOf(8),
        peerOf(peerType, kPeer), TLint(1700000070), actionOf(action, version));
    // Placed after the peer lookup and the building of the message, so that just the delivery is
    // recorded.
    LogRecorder log;
    rig_.applyUser(QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message, TLlong(0), TLint(0)));

    QCOMPARE(stateOf(peer), state);
    // Only the flags named in the row are required. The new message may raise others on the same
    // peer, so an exact comparison would tie the row to more than the action.
    QCOMPARE(delivered(peer) & flags, flags);
    // Filing the message may log lines of its own, so the count is limited to those carrying the
    // action tag.
    const QStringList actionLines = log.lines().filter(QStringLiteral("[messageAction]"));
    QCOMPARE(actionLines.size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
    // The service message itself is still filed.
    QVERIFY(
        rig_.model->message(crv::base::MessageKey{rig_.model->messagePeerId(*message), messageId}));
    // Holds for applied rows as well: the handler compares the action's version with the stored
    // one but leaves 5 in place. Users have no version and are skipped.
    if (RVConversationPeer* conversation = peer->toConversationPeer())
        QCOMPARE(conversation->version(), kStoredVersion);
}

// The moc output included below belongs to the class declared in this source file; without it
// Q_OBJECT wouldn't link.
QTEST_MAIN(TestMessageActions)
#include "tst_messageactions.moc"
