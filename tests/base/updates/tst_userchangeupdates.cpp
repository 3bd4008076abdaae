// The user updates of users, contacts, account settings and conversation
// membership, applied through the user stream's dispatcher of a real
// Context: the change, the flags its members hear and the lines written.

#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/businessprofile.h"
#include "base/model/peerdata.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
using crv::base::RVModel;
using crv::base::RVPeerData;
using crv::base::RVUser;
using handlerrig::peerOf;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;

namespace {

constexpr qint32 kUserId = 8;
constexpr qint32 kBotId = 9;
constexpr qint32 kConversation = 30;
// The conversation updates are measured against this version. A carried version of 6 is accepted,
// while an equal 5 and a lower 4 both count as old, so an update has to be strictly newer than
// what is stored.
constexpr qint32 kStoredVersion = 5;
// Comes between the level name and the message, so a full expected line reads "ERROR", this
// prefix, then for instance "UserPhone: user not found".
const QString kPrefix = QStringLiteral(" - updates::user - <7> ");

}  // namespace

// Qt Test runs init() and cleanup() around each data row, so every row starts from newly added
// peers. A case builds one update, sends it through apply(), then checks the log with
// expectLine(), the reported flags with delivered(), and finally the model state. A slot named
// with _data supplies the rows of the slot that has the same name without it.
class TestUserChangeUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void users_data();
    void users();
    void deletedThenJoined();
    void contactLinkRepeated();
    void statusPrivacy();
    void conversationRole_data();
    void conversationRole();
    void conversationParticipants_data();
    void conversationParticipants();
    void conversationToken_data();
    void conversationToken();
    void contactGroupsIgnored();
    void business_data();
    void business();

private:
    template <class U>
    void apply(const QSharedPointer<U>& update)
    {
        rig_.applyUser(update);
    }
    // Returns the flags reported for the peer since the previous call and starts again from
    // nothing. Tests therefore also call it with the result ignored, to drop what their own setup
    // caused before the update under test is applied.
    int delivered(RVPeerData* peer) { return rig_.delivered(peer); }
    void expectLine(const LogRecorder& log, const QString& line);

    handlerrig::HandlerRig rig_;
    // Both pointers are set anew by init() from the model of the current rig, so they are meant
    // for use between init() and cleanup() and must not be carried from one case to the next.
    RVUser* user_ = nullptr;
    RVUser* bot_ = nullptr;
};

void TestUserChangeUpdates::initTestCase()
{
    // Runs once, before the first case. A failure here makes Qt Test skip all the test functions
    // instead of running them without storage.
    QVERIFY(rig_.prepareStorage());
}

void TestUserChangeUpdates::init()
{
    rig_.start();
    user_ = rig_.model->addUser(msgrig::userRecord(kUserId, kOrganization, QStringLiteral("Ann")),
                                true);
    bot_ =
        rig_.model->addUser(msgrig::userRecord(kBotId, kOrganization, QStringLiteral("Bot")), true);
    // The bot info is what sets this user apart from user_, which gets none. The "not a bot" row
    // depends on that difference.
    bot_->setBotInfo(crv::base::RVBotInfo(tl::bot::TL_botInfo()));
    // Chat, channel and anonymous chat all get the same number, so an update resolved by number
    // without regard to type would change the wrong peer and be noticed.
    for (int type : {1, 2, 5}) {
        auto* conversation =
            rig_.model->findOrCreatePeer(qint8(type), kConversation)->toConversationPeer();
        conversation->setVersion(kStoredVersion);
        // Role 1 is neither of the roles the role test sends (0 and 2), so an accepted update has
        // to change it and a refused one leaves a recognisable 1.
        conversation->setRole(1);
    }
    rig_.listen();
}

void TestUserChangeUpdates::cleanup()
{
    // Qt Test calls this after a failed case as well, so the rig is stopped whatever the outcome.
    rig_.stop();
}

// An empty expected line means that nothing at all may be logged; otherwise there must be exactly
// one line, and it must be the expected one. A failing check returns from this helper and not from
// the calling test, which goes on with its remaining checks although the case is already marked as
// failed.
void TestUserChangeUpdates::expectLine(const LogRecorder& log, const QString& line)
{
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestUserChangeUpdates::users_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint32>("userId");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    const QString error = QStringLiteral("ERROR") + kPrefix;
    QTest::newRow("bot started") << "BotStarted" << kBotId << 0x400000 << QString();
    QTest::newRow("bot stopped") << "BotStopped" << kBotId << 0x400000 << QString();
    // The user exists but has no bot info, and the log still says "user not found": the message
    // covers both an unknown id and a user who is not a bot.
    QTest::newRow("not a bot") << "BotStarted" << kUserId << 0
                               << error + QStringLiteral("BotStarted: user not found");
    QTest::newRow("phone") << "UserPhone" << kUserId << 0x20 << QString();
    QTest::newRow("phone, unknown")
        << "UserPhone" << 77 << 0 << error + QStringLiteral("UserPhone: user not found");
    QTest::newRow("contact link") << "ContactLink" << kUserId << 0x80 << QString();
    QTest::newRow("edit contact") << "EditContact" << kUserId << 0x1 << QString();
    QTest::newRow("edit, unknown")
        << "EditContact" << 77 << 0 << error + QStringLiteral("EditContact: user not found");
    // The mask 0x4807ff is 0x400000 + 0x80000 + 0x7ff. It takes in the bot flag, the business info
    // flag and the low eleven bits, so the single flags of the phone, name, photo, link and
    // blocked rows are all part of it. Replacing the info, even by an empty one, reports the whole
    // set.
    QTest::newRow("info") << "UserInfo" << kUserId << 0x4807ff << QString();
    QTest::newRow("empty info") << "UserInfoEmpty" << kUserId << 0x4807ff << QString();
    QTest::newRow("photo") << "UserPhoto" << kUserId << 0x2 << QString();
    QTest::newRow("photo, unknown")
        << "UserPhoto" << 77 << 0 << error + QStringLiteral("UserPhoto: user not found");
    QTest::newRow("blocked") << "UserBlocked" << kUserId << 0x100 << QString();
    // Blocking an unknown user is dropped without a line, unlike the other updates for user 77 in
    // this table, which log an error.
    QTest::newRow("blocked, unknown, silent") << "UserBlocked" << 77 << 0 << QString();
    QTest::newRow("deleted, unknown")
        << "UserDeleted" << 77 << 0 << error + QStringLiteral("UserDeleted: user not found");
    QTest::newRow("joined, unknown")
        << "UserJoined" << 77 << 0 << error + QStringLiteral("UserJoined: user not found");
}

void TestUserChangeUpdates::users()
{
    QFETCH(QString, kind);
    QFETCH(qint32, userId);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Stays null for id 77, which belongs to no user in the model.
    RVUser* target = userId == kBotId ? bot_ : userId == kUserId ? user_ : nullptr;
    // The stop needs something to undo: without a started bot, the final check for "not started"
    // would hold even if the update did nothing.
    if (kind == QLatin1String("BotStopped"))
        bot_->botInfo()->setStarted(true);
    // For the same reason the user first gets an info, so that the empty one has to remove it.
    if (kind == QLatin1String("UserInfoEmpty"))
        user_->setUserInfo(crv::base::RVUserInfo(tl::TL_userInfo()));

    // Created after the setup above, so that only lines written from here on are counted.
    LogRecorder log;
    const TLint id(userId);
    if (kind == QLatin1String("BotStarted")) {
        // The user id is the third argument of the two bot updates but the second one of the
        // deleted and joined updates. All three are TLint, so a swapped order would still compile.
        apply(QSharedPointer<up::TL_userUpdateBotStarted>::create(TLint(0), TLint(0), id));
    } else if (kind == QLatin1String("BotStopped")) {
        apply(QSharedPointer<up::TL_userUpdateBotStopped>::create(TLint(0), TLint(0), id));
    } else if (kind == QLatin1String("UserPhone")) {
        auto update = QSharedPointer<up::TL_userUpdateUserPhone>::create();
        update->userId = id;
        // The plus in the middle is deliberate input: the phone is expected back as "1555", so
        // every plus sign has to go and not just the leading one.
        update->phone = TLstring(QStringLiteral("+1+555"));
        apply(update);
    } else if (kind == QLatin1String("ContactLink")) {
        auto update = QSharedPointer<up::TL_userUpdateContactLink>::create();
        update->userId = id;
        // Just the first of the three values is true, and the user must be a contact afterwards,
        // so the contact state is taken from that one.
        update->link = QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(false),
                                                                     TLBool(false));
        apply(update);
    } else if (kind == QLatin1String("EditContact")) {
        auto update = QSharedPointer<up::TL_userUpdateEditContact>::create();
        update->userId = id;
        update->firstName = TLstring(QStringLiteral("Anna"));
        update->lastName = TLstring(QStringLiteral("Lee"));
        apply(update);
    } else if (kind.startsWith(QLatin1String("UserInfo"))) {
        // The prefix test catches both "UserInfo" and "UserInfoEmpty". They share one update type
        // and differ in the info record it carries.
        auto update = QSharedPointer<up::TL_userUpdateUserInfo>::create();
        update->userId = id;
        if (kind == QLatin1String("UserInfo")) {
            auto info = QSharedPointer<tl::TL_userInfo>::create();
            info->about = TLstring(QStringLiteral("about me"));
            info->gender = QSharedPointer<tl::TL_genderNotSpecified>::create();
            info->birthday = QSharedPointer<tl::TL_dateTime>::create(TLlong(0));
            update->info = info;
        } else {
            update->info = QSharedPointer<tl::TL_userInfoEmpty>::create();
        }
        apply(update);
    } else if (kind == QLatin1String("UserPhoto")) {
        auto update = QSharedPointer<up::TL_userUpdateUserPhoto>::create();
        update->userId = id;
        update->photo = msgrig::photoOf(600);
        apply(update);
    } else if (kind == QLatin1String("UserBlocked")) {
        auto update = QSharedPointer<up::TL_userUpdateUserBlocked>::create();
        update->userId = id;
        update->blocked = TLBool(true);
        apply(update);
    } else if (kind == QLatin1String("UserDeleted")) {
        apply(QSharedPointer<up::TL_userUpdateUserDeleted>::create(TLint(0), id, TLint(0)));
    } else if (kind == QLatin1String("UserJoined")) {
        apply(QSharedPointer<up::TL_userUpdateUserJoined>::create(TLint(0), id, TLint(0)));
    }

    expectLine(log, line);
    // With an unknown user there is no peer to ask for flags or state, so the log line is the
    // whole check.
    if (!target)
        return;
    QCOMPARE(delivered(target), flags);
    // Among the rows with a known user, "not a bot" is the one that expects no flags. The null
    // test comes first because user_ has no bot info to ask.
    if (!flags) {
        QVERIFY(!target->botInfo() || !target->botInfo()->isStarted());
        return;
    }
    // The chain has no branch for the deleted and joined kinds, since their rows here use an
    // unknown id and have already returned; deletedThenJoined() covers a known user. In the photo
    // branch both sides are cast to the same base type for QCOMPARE, and the user must hold the
    // very object the model keeps under id 600.
    if (kind == QLatin1String("BotStarted"))
        QVERIFY(bot_->botInfo()->isStarted());
    else if (kind == QLatin1String("BotStopped"))
        QVERIFY(!bot_->botInfo()->isStarted());
    else if (kind == QLatin1String("UserPhone"))
        QCOMPARE(user_->phone(), QStringLiteral("1555"));
    else if (kind == QLatin1String("ContactLink"))
        QVERIFY(user_->isContact());
    else if (kind == QLatin1String("EditContact"))
        QCOMPARE(user_->name(), QStringLiteral("Anna Lee"));
    else if (kind == QLatin1String("UserInfo"))
        QVERIFY(user_->userInfo());
    else if (kind == QLatin1String("UserInfoEmpty"))
        QVERIFY(!user_->userInfo());
    else if (kind == QLatin1String("UserPhoto"))
        QCOMPARE(static_cast<crv::base::RVMediaData*>(user_->photoMedia()),
                 static_cast<crv::base::RVMediaData*>(rig_.model->photo(600)));
    else if (kind == QLatin1String("UserBlocked"))
        QVERIFY(user_->isBlocked());
}

void TestUserChangeUpdates::deletedThenJoined()
{
    // Alias, status and photo are filled first, so that each empty value found after the deletion
    // is the work of the update and not the starting state.
    user_->setAlias(QStringLiteral("ann"));
    user_->setStatus(1700000000);
    auto photo = QSharedPointer<up::TL_userUpdateUserPhoto>::create();
    photo->userId = TLint(kUserId);
    photo->photo = msgrig::photoOf(600);
    apply(photo);
    QVERIFY(user_->photoMedia());
    // Drops the flags of the photo update, so the next reading belongs to the deletion alone.
    delivered(user_);

    apply(QSharedPointer<up::TL_userUpdateUserDeleted>::create(TLint(0), TLint(kUserId), TLint(0)));
    // Deletion keeps the user in the model and at the same address; it empties the object and
    // marks it, so pointers to it stay valid.
    QCOMPARE(rig_.model->user(kUserId), user_);
    QVERIFY(user_->alias().isEmpty());
    QVERIFY(!user_->photoMedia());
    QVERIFY(user_->isDeleted());
    QCOMPARE(user_->status(), 0);
    // The deletion reports the same full mask as a replaced info.
    QCOMPARE(delivered(user_), 0x4807ff);

    // Joining lifts the deleted mark and reports 0x400 alone. The photo and alias wiped before do
    // not come back.
    apply(QSharedPointer<up::TL_userUpdateUserJoined>::create(TLint(0), TLint(kUserId), TLint(0)));
    QVERIFY(!user_->isDeleted());
    QVERIFY(!user_->photoMedia());
    QVERIFY(user_->alias().isEmpty());
    QCOMPARE(delivered(user_), 0x400);
}

void TestUserChangeUpdates::contactLinkRepeated()
{
    // The stored state already agrees with the link below, so applying it must report nothing. The
    // second value of the link is true here and still brings no flag.
    user_->setContact(true);
    user_->setContactLinkFlag2(false);
    auto update = QSharedPointer<up::TL_userUpdateContactLink>::create();
    update->userId = TLint(kUserId);
    update->link =
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true), TLBool(false));
    apply(update);
    QCOMPARE(delivered(user_), 0);
    QVERIFY(user_->isContact());
}

void TestUserChangeUpdates::statusPrivacy()
{
    // Pending events are processed first, so that a notification still in the queue is counted
    // too. The recorded calls are then cleared, which makes each count cover just the time since
    // the previous one.
    const auto count = [this] {
        QCoreApplication::processEvents();
        int n = 0;
        for (const rig::Call& call : rig_.member->calls)
            n += call.name == QLatin1String("onStatusPrivacyChanged") ? 1 : 0;
        rig_.member->calls.clear();
        return n;
    };
    // One update object is sent several times with its privacy value exchanged in between. The
    // model is read right after each apply(), so the new value has to be in place when the
    // dispatcher returns.
    auto update = QSharedPointer<up::TL_userUpdateStatusPrivacyChanged>::create();
    update->statusPrivacy = QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create();
    apply(update);
    // The privacy kinds are stored as numbers: everybody is 0, contacts 1, nobody 2.
    QCOMPARE(rig_.model->statusPrivacy(), 2);
    QCOMPARE(count(), 1);
    // Sending the same value again must not notify a second time.
    apply(update);
    QCOMPARE(count(), 0);
    update->statusPrivacy = QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create();
    apply(update);
    QCOMPARE(rig_.model->statusPrivacy(), 1);
    update->statusPrivacy = QSharedPointer<tl::TL_userStatusPrivacyForAll>::create();
    apply(update);
    QCOMPARE(rig_.model->statusPrivacy(), 0);
    // Covers the last two changes together, 2 to 1 and 1 to 0, with one notification for each.
    QCOMPARE(count(), 2);
}

void TestUserChangeUpdates::conversationRole_data()
{
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<int>("role");  // 0 outsider, 2 admin
    QTest::addColumn<int>("roleAfter");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    const QString old =
        QStringLiteral("INFO") + kPrefix + QStringLiteral("ConversationRole: old version");
    QTest::newRow("chat admin") << 1 << 6 << 2 << 2 << 0x1000 << QString();
    QTest::newRow("channel outsider") << 2 << 6 << 0 << 0 << 0x1000 << QString();
    QTest::newRow("anonymous chat admin") << 5 << 6 << 2 << 2 << 0x1000 << QString();
    // Version 5 equals the stored one and is refused: role 1 stays, no flag is reported, and the
    // refusal is logged at INFO level.
    QTest::newRow("old version") << 1 << 5 << 2 << 1 << 0 << old;
    // Type 0 is a user, which has no role to set. The update is dropped without a line, and
    // roleAfter is not looked at because the peer does not convert to a conversation.
    QTest::newRow("user, silent") << 0 << 6 << 2 << 1 << 0 << QString();
}

void TestUserChangeUpdates::conversationRole()
{
    QFETCH(int, peerType);
    QFETCH(qint32, version);
    QFETCH(int, role);
    QFETCH(int, roleAfter);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Type 0 selects the ordinary user; the other types share the conversation number. The update
    // below must be addressed by the same choice.
    RVPeerData* peer = rig_.model->findPeer(qint8(peerType), peerType ? kConversation : kUserId);
    crv::base::History* history = rig_.model->history(peer->peerId(), true);
    // The history has to start unloaded, or its loaded state at the end would prove nothing about
    // the update.
    QVERIFY(!history->isLoaded());
    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateConversationRole>::create();
    update->peer = peerOf(peerType, peerType ? kConversation : kUserId);
    if (role == 2)
        update->role = QSharedPointer<tl::TL_roleAdmin>::create();
    else
        update->role = QSharedPointer<tl::TL_roleOutsider>::create();
    update->version = TLint(version);
    apply(update);

    expectLine(log, line);
    // The history reports its own load state.
    const int historyFlags = RVPeerData::HistoryLoaded | RVPeerData::History;
    // Just the two history bits are masked out, so any other unexpected flag still fails the row.
    QCOMPARE(delivered(peer) & ~historyFlags, flags);
    // A conversation's unloaded history is set for a fresh load, old version or not.
    QCOMPARE(history->isLoaded(), peerType != 0);
    if (auto* conversation = peer->toConversationPeer()) {
        QCOMPARE(conversation->role(), roleAfter);
        // Holds for accepted updates too: a role update with version 6 leaves the stored version
        // at 5. A later update is therefore still compared with 5.
        QCOMPARE(conversation->version(), kStoredVersion);
    }
}

void TestUserChangeUpdates::conversationParticipants_data()
{
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<qint32>("version");
    // Serves as the expected size of the chat's participant list and also decides whether the chat
    // must report its flag.
    QTest::addColumn<int>("chatMembers");
    QTest::addColumn<QString>("line");

    QTest::newRow("chat") << 1 << kConversation << 6 << 1 << QString();
    QTest::newRow("old version") << 1 << kConversation << 5 << 0
                                 << QStringLiteral("INFO") + kPrefix +
                                        QStringLiteral("ConversationParticipants: old version");
    // Channels and anonymous chats take no participants from this update, and nothing is logged,
    // though the version is new and the peer exists.
    QTest::newRow("channel of the same number") << 2 << kConversation << 6 << 0 << QString();
    QTest::newRow("anonymous chat of the same number") << 5 << kConversation << 6 << 0 << QString();
    QTest::newRow("missing chat, silent") << 1 << 99 << 6 << 0 << QString();
}

void TestUserChangeUpdates::conversationParticipants()
{
    QFETCH(int, peerType);
    QFETCH(qint32, id);
    QFETCH(qint32, version);
    QFETCH(int, chatMembers);
    QFETCH(QString, line);

    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateConversationParticipants>::create();
    update->peer = peerOf(peerType, id);
    // One participant is enough: the list starts empty, so its size becomes 1 if the update is
    // applied and stays 0 if not.
    update->participants.append(
        QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(kUserId)));
    update->version = TLint(version);
    apply(update);

    expectLine(log, line);
    // All three conversations are checked in every row, whichever one was addressed, so a list
    // that lands on another peer with the number 30 is caught.
    QCOMPARE(int(rig_.model->chat(kConversation)->participants().size()), chatMembers);
    QVERIFY(rig_.model->channel(kConversation)->participants().isEmpty());
    QVERIFY(rig_.model->anonymousChat(kConversation)->participants().isEmpty());
    // Read from the chat even when the update names another peer; in those rows it must have
    // reported nothing.
    QCOMPARE(delivered(rig_.model->chat(kConversation)), chatMembers ? 0x800 : 0);
}

void TestUserChangeUpdates::conversationToken_data()
{
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("line");

    const QString info = QStringLiteral("INFO") + kPrefix;
    QTest::newRow("chat") << 1 << 6 << true << QString();
    QTest::newRow("anonymous chat") << 5 << 6 << true << QString();
    QTest::newRow("channel") << 2 << 6 << false
                             << info + QStringLiteral(
                                           "ConversationToken: peer isn't chat conversation");
    // Two reasons for refusal apply here, an old version and a peer that is no chat. The expected
    // line names the version, so that check has to come before the one on the kind of
    // conversation.
    QTest::newRow("channel, old version")
        << 2 << 5 << false << info + QStringLiteral("ConversationToken: old version");
    QTest::newRow("chat, old version")
        << 1 << 4 << false << info + QStringLiteral("ConversationToken: old version");
    // A user has no conversation version to compare, so this refusal has its own message. The role
    // update, by contrast, passes over a user silently.
    QTest::newRow("user") << 0 << 6 << false
                          << info + QStringLiteral("ConversationToken: peer isn't conversation");
}

void TestUserChangeUpdates::conversationToken()
{
    QFETCH(int, peerType);
    QFETCH(qint32, version);
    QFETCH(bool, stored);
    QFETCH(QString, line);

    RVPeerData* peer = rig_.model->findPeer(qint8(peerType), peerType ? kConversation : kUserId);
    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateConversationToken>::create();
    update->peer = peerOf(peerType, peerType ? kConversation : kUserId);
    update->newToken = TLstring(QStringLiteral("new-token"));
    update->version = TLint(version);
    apply(update);

    expectLine(log, line);
    QCOMPARE(delivered(peer), stored ? 0x4000 : 0);
    // Chat and anonymous chat are reached through their common base, which holds the invite hash.
    // Channel and user leave the pointer null, and for them the log line and the flags are the
    // whole check.
    crv::base::RVChatPeer* chat =
        peerType == 1   ? static_cast<crv::base::RVChatPeer*>(rig_.model->chat(kConversation))
        : peerType == 5 ? rig_.model->anonymousChat(kConversation)
                        : nullptr;
    if (chat)
        QCOMPARE(chat->inviteHash(), stored ? QStringLiteral("new-token") : QString());
}

// The five contact group updates are sent with nothing filled in. They must be accepted without a
// log line and leave the user's flags alone.
void TestUserChangeUpdates::contactGroupsIgnored()
{
    LogRecorder log;
    apply(QSharedPointer<up::TL_userUpdateAssignContactGroup>::create());
    apply(QSharedPointer<up::TL_userUpdateUnassignContactGroup>::create());
    apply(QSharedPointer<up::TL_userUpdateNewContactGroup>::create());
    apply(QSharedPointer<up::TL_userUpdateEditContactGroup>::create());
    apply(QSharedPointer<up::TL_userUpdateDeleteContactGroup>::create());
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(delivered(user_), 0);
}

void TestUserChangeUpdates::business_data()
{
    QTest::addColumn<QString>("kind");
    // Tells whether user_ owns a business profile before the update is applied.
    QTest::addColumn<bool>("profile");
    QTest::addColumn<qint32>("userId");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    const QString error = QStringLiteral("ERROR") + kPrefix;
    QTest::newRow("info") << "Info" << true << kUserId << 0x80000 << QString();
    // An info equal to the stored one still reports 0x80000, so there is no comparison that would
    // suppress the notification.
    QTest::newRow("info, equal") << "InfoEqual" << true << kUserId << 0x80000 << QString();
    // Info updates are dropped silently when the profile or the user is missing, whereas photo and
    // gallery updates log an error in the corresponding rows.
    QTest::newRow("info, no profile") << "Info" << false << kUserId << 0 << QString();
    QTest::newRow("info, unknown user") << "Info" << true << 77 << 0 << QString();
    // A new profile photo is stored without any flag on the user; the same goes for the gallery
    // changes below.
    QTest::newRow("photo") << "Photo" << true << kUserId << 0 << QString();
    QTest::newRow("photo, no profile")
        << "Photo" << false << kUserId << 0
        << error + QStringLiteral("BusinessProfilePhotoChanged: profile not found");
    QTest::newRow("photo, unknown user")
        << "Photo" << true << 77 << 0
        << error + QStringLiteral("BusinessProfilePhotoChanged: user not found");
    QTest::newRow("gallery add") << "GalleryAdd" << true << kUserId << 0 << QString();
    // The gallery belongs to the user and exists without a profile, yet adding to it is refused
    // when there is no profile.
    QTest::newRow("gallery add, no profile")
        << "GalleryAdd" << false << kUserId << 0
        << error + QStringLiteral("BusinessProfileGalleryPhotoAdded: profile not found");
    QTest::newRow("gallery remove") << "GalleryRemove" << true << kUserId << 0 << QString();
    // Removing an id that is not in the gallery changes nothing and is not logged.
    QTest::newRow("gallery remove, unknown id")
        << "GalleryRemoveOther" << true << kUserId << 0 << QString();
    QTest::newRow("gallery remove, unknown user")
        << "GalleryRemove" << true << 77 << 0
        << error + QStringLiteral("BusinessProfileGalleryPhotoRemoved: user not found");
}

void TestUserChangeUpdates::business()
{
    QFETCH(QString, kind);
    QFETCH(bool, profile);
    QFETCH(qint32, userId);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Two calls with the same name give equal records, which is what the "info, equal" row needs.
    // The time inside the info is one second before the updatedAt that the updates carry.
    const auto infoOf = [](const QString& name) {
        auto info = QSharedPointer<tl::business::TL_businessInfo>::create();
        info->name = TLstring(name);
        info->privacy = QSharedPointer<tl::business::TL_businessProfilePrivacy>::create();
        info->updatedAt = QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000));
        return info;
    };
    const auto updatedAt = QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000001));
    if (profile) {
        auto record = QSharedPointer<tl::business::TL_businessProfile>::create();
        record->info = infoOf(QStringLiteral("Shop"));
        record->photo = QSharedPointer<tl::TL_photoEmpty>::create();
        user_->setBusinessProfile(*record);
    }
    // The gallery starts with photo 801 alone, so the expected counts are 2 after adding 802, 0
    // after removing 801, and 1 after a refused change or the unknown id 999.
    user_->photoGallery()->append(rig_.model->addPhoto(msgrig::photoOf(801)));
    // Drops whatever the profile and gallery setup reported.
    delivered(user_);

    LogRecorder log;
    const TLint id(userId);
    if (kind.startsWith(QLatin1String("Info"))) {
        auto update = QSharedPointer<up::TL_userUpdateBusinessInfoChanged>::create();
        update->userId = id;
        update->info = infoOf(kind == QLatin1String("Info") ? QStringLiteral("Store")
                                                            : QStringLiteral("Shop"));
        update->updatedAt = updatedAt;
        apply(update);
    } else if (kind == QLatin1String("Photo")) {
        auto update = QSharedPointer<up::TL_userUpdateBusinessProfilePhotoChanged>::create();
        update->userId = id;
        update->photo = msgrig::photoOf(800);
        update->updatedAt = updatedAt;
        apply(update);
    } else if (kind == QLatin1String("GalleryAdd")) {
        auto update = QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoAdded>::create();
        update->userId = id;
        update->photo = msgrig::photoOf(802);
        update->updatedAt = updatedAt;
        apply(update);
    } else {
        auto update = QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>::create();
        update->userId = id;
        update->fileId = TLlong(kind == QLatin1String("GalleryRemove") ? 801 : 999);
        update->updatedAt = updatedAt;
        apply(update);
    }

    expectLine(log, line);
    // Read from user_ in the rows for user 77 as well, where it shows that an update for somebody
    // else leaves this user alone.
    QCOMPARE(delivered(user_), flags);
    crv::base::RVBusinessProfile* stored = user_->businessProfile().data();
    // An update must not create a missing profile: one exists afterwards exactly when the setup
    // made it.
    QCOMPARE(stored != nullptr, profile);
    const bool applied = profile && userId == kUserId;
    if (kind.startsWith(QLatin1String("Info")) && stored)
        QCOMPARE(stored->info().name(), applied && kind == QLatin1String("Info")
                                            ? QStringLiteral("Store")
                                            : QStringLiteral("Shop"));
    if (kind == QLatin1String("Photo")) {
        // No profile: the photo is not even made.
        QCOMPARE(rig_.model->photo(800) != nullptr, applied);
        // In the unknown user row both sides are null: the profile began with an empty photo, and
        // the model never made number 800. When the update is applied, both are the same new
        // photo.
        if (stored)
            QCOMPARE(stored->photo(), rig_.model->photo(800));
    }
    if (kind == QLatin1String("GalleryAdd"))
        QCOMPARE(user_->photoGallery()->count(), applied ? 2 : 1);
    if (kind.startsWith(QLatin1String("GalleryRemove")))
        QCOMPARE(user_->photoGallery()->count(),
                 applied && kind == QLatin1String("GalleryRemove") ? 0 : 1);
}

// Supplies main() with an application object, which the event processing in the tests needs. The
// .moc include after it is required because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestUserChangeUpdates)
#include "tst_userchangeupdates.moc"
