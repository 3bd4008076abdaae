// The user updates of anonymous chats, channels, aliases and a chat's
// history visibility, applied through the user stream's dispatcher of a real
// Context: what each changes, the flags its members hear, and the lines
// written for misses and old versions.

#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/peerdata.h"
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
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
using crv::base::RVChatParticipant;
using crv::base::RVModel;
using crv::base::RVPeerData;
using crv::base::anonymous::RVAnonymousChat;
using handlerrig::peerOf;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;

namespace {

// The three ids differ from each other, and none equals 99 or 77, the numbers the rows use for
// peers that the model doesn't hold.
constexpr qint64 kAnonymous = 40;
constexpr qint32 kChannel = 41;
constexpr qint32 kChat = 42;
// init() stamps this on all three conversations. An update at 6 is newer and applies, while 5
// itself already counts as old. Tests that read version() back expect 5 even after an applied
// update: the handler compares against the stored version but doesn't advance it.
constexpr qint32 kStoredVersion = 5;

// Returned as the base type, so the result can be assigned to an update's peer field or put in an
// array beside other peer kinds. The id is 64 bits wide here, against 32 in chatPeer().
QSharedPointer<tl::TLPeer> anonymousPeer(qint64 id)
{
    return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(id)));
}

QSharedPointer<tl::TLPeer> chatPeer(qint32 id)
{
    return QSharedPointer<tl::TL_peerChat>::create(TLint(id));
}

}  // namespace

// Qt Test calls init() before and cleanup() after each data row, so every row starts from newly
// prepared conversations and no row may rely on what an earlier one did. Rows state the expected
// result, the flags and the log line; the test slots build the update from the remaining columns.
class TestConversationUpdates : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: this one runs once before all tests, the other two around
    // each row. Renaming one would turn it into an ordinary test.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name and isn't run as a test
    // itself, so the two names have to stay in step.
    void anonymousState_data();
    void anonymousState();
    void anonymousMetadata_data();
    void anonymousMetadata();
    void anonymousParticipants_data();
    void anonymousParticipants();
    void channelSignaturesAndListing_data();
    void channelSignaturesAndListing();
    void channelDeleted();
    void channelDeletedMisses();
    void alias_data();
    void alias();
    void historyVisibility_data();
    void historyVisibility();
    void ignoredUpdates();

private:
    // A template, so that each test can pass the pointer to its concrete update type without a
    // cast.
    template <class U>
    void apply(const QSharedPointer<U>& update)
    {
        rig_.applyUser(update);
    }
    // The flags merged for the peer since the last call.
    int delivered(RVPeerData* peer) { return rig_.delivered(peer); }

    // One rig serves the whole run. Its storage is prepared once, and it is started and stopped
    // around every row.
    handlerrig::HandlerRig rig_;
    // The three pointers are looked up again in init() for each row, since they belong to the
    // model of the rig as started for that row. Don't carry them over from one row to the next.
    RVAnonymousChat* anonymous_ = nullptr;
    crv::base::RVChannel* channel_ = nullptr;
    crv::base::RVChat* chat_ = nullptr;
};

// If this check fails, Qt Test runs none of the tests, so they needn't check the storage again.
void TestConversationUpdates::initTestCase()
{
    QVERIFY(rig_.prepareStorage());
}

void TestConversationUpdates::init()
{
    // Has to come first, as the lookups below go through the rig's model.
    rig_.start();
    // Peer type 5 is the anonymous chat kind, so toAnonymousChat() gives the typed object that the
    // tests keep. Channels and chats have lookups of their own.
    anonymous_ = rig_.model->findOrCreatePeer(5, kAnonymous)->toAnonymousChat();
    anonymous_->setVersion(kStoredVersion);
    channel_ = rig_.model->findOrCreateChannel(kChannel);
    channel_->setVersion(kStoredVersion);
    chat_ = rig_.model->findOrCreateChat(kChat);
    chat_->setVersion(kStoredVersion);
    // Comes last, so that creating the peers and setting their versions isn't mixed in with the
    // flags a test later reads through delivered().
    rig_.listen();
}

// Qt Test calls this even after a failed check, which keeps each start() paired with a stop().
void TestConversationUpdates::cleanup()
{
    rig_.stop();
}

void TestConversationUpdates::anonymousState_data()
{
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<bool>("suspend");
    QTest::addColumn<bool>("suspendedAfter");
    QTest::addColumn<int>("flags");
    // An empty line means that the update must log nothing at all, not merely that the text is of
    // no interest. The other tables here use the column the same way.
    QTest::addColumn<QString>("line");

    // A new anonymous chat counts as suspended, as the two rows that change nothing show by
    // expecting true. So this row is the one where the state really flips.
    QTest::newRow("normal") << kAnonymous << 6 << false << false << 0x100000 << QString();
    // The chat is already suspended, yet the flag is still expected: an applied update is
    // announced even when the state comes out the same.
    QTest::newRow("suspended") << kAnonymous << 6 << true << true << 0x100000 << QString();
    // Version 5 against a stored 5 is refused, so the comparison is strict. The update asks for
    // the normal state, and the chat staying suspended proves that it wasn't applied.
    QTest::newRow("same version")
        << kAnonymous << 5 << false << true << 0
        << "INFO - updates::user - <7> AnonymousChatStateChanged: old version";
    // A miss leaves no line for this update, whereas the metadata and participants updates report
    // an unknown anonymous chat as an error.
    QTest::newRow("unknown chat, silent") << qint64(99) << 6 << false << true << 0 << QString();
}

void TestConversationUpdates::anonymousState()
{
    QFETCH(qint64, chatId);
    QFETCH(qint32, version);
    QFETCH(bool, suspend);
    QFETCH(bool, suspendedAfter);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Created just before the update is built, so that the line count below covers the handling of
    // the update and not the setup.
    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateAnonymousChatStateChanged>::create();
    update->anonChatId = TLlong(quint64(chatId));
    if (suspend)
        update->newState = QSharedPointer<tl::anonymous::TL_anonymousChatStateSuspended>::create();
    else
        update->newState = QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create();
    update->version = TLint(version);
    apply(update);

    // Checked on the chat from init() even when the update names chat 99; in that row it shows
    // that a miss doesn't touch another chat.
    QCOMPARE(anonymous_->isSuspended(), suspendedAfter);
    QCOMPARE(anonymous_->version(), kStoredVersion);
    QCOMPARE(delivered(anonymous_), flags);
    // The count rules out extra lines, and the check after it ties the single line to the expected
    // text. On failure the recorded lines are printed, joined by bars.
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::anonymousMetadata_data()
{
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    // Version 9 jumps over 6 to 8 and still applies: a gap isn't an obstacle, the number just has
    // to be above the stored 5.
    QTest::newRow("applied") << kAnonymous << 9 << "visit-2" << 0x200000 << QString();
    QTest::newRow("old version")
        << kAnonymous << 4 << "visit-1" << 0
        << "INFO - updates::user - <7> AnonymousChatMetadataChanged: old version";
    // The version is high enough here, so the missing chat is the one reason for the refusal.
    QTest::newRow("unknown chat")
        << qint64(99) << 9 << "visit-1" << 0
        << "ERROR - updates::user - <7> AnonymousChatMetadataChanged: anonymous chat not found";
}

void TestConversationUpdates::anonymousMetadata()
{
    QFETCH(qint64, chatId);
    QFETCH(qint32, version);
    QFETCH(QString, value);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // Two keys tell a replacement from a merge: visitId is in the update too, with a new value,
    // while old is missing from it. After a merge, old would still read x.
    RVAnonymousChat::MetaData before;
    before.insert(TLstring(QStringLiteral("visitId")), TLstring(QStringLiteral("visit-1")));
    before.insert(TLstring(QStringLiteral("old")), TLstring(QStringLiteral("x")));
    anonymous_->setMetadata(before);

    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateAnonymousChatMetadataChanged>::create();
    update->anonChatId = TLlong(quint64(chatId));
    update->newMetaData.insert(TLstring(QStringLiteral("visitId")),
                               TLstring(QStringLiteral("visit-2")));
    update->version = TLint(version);
    apply(update);

    // The next check uses flags != 0 as the sign that the update was applied: old must be gone
    // exactly in that row and still be there in the others.
    QCOMPARE(anonymous_->metaData(QStringLiteral("visitId")), value);
    // A new map replaces the old one whole.
    QCOMPARE(anonymous_->metaData(QStringLiteral("old")).isEmpty(), flags != 0);
    QCOMPARE(delivered(anonymous_), flags);
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::anonymousParticipants_data()
{
    QTest::addColumn<bool>("chatPeerType");
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<qint32>("version");
    // Members left after the update. Zero also stands for an untouched chat, since the test gives
    // it no participants beforehand.
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    QTest::newRow("applied") << false << kAnonymous << 6 << 2 << 0x800 << QString();
    QTest::newRow("old version")
        << false << kAnonymous << 5 << 0 << 0
        << "INFO - updates::user - <7> AnonymousConversationParticipants: old version";
    QTest::newRow("unknown chat") << false << qint64(99) << 6 << 0 << 0
                                  << "ERROR - updates::user - <7> "
                                     "AnonymousConversationParticipants: anonymous chat not found";
    // A chat of the same number names no anonymous chat.
    QTest::newRow("chat peer of the same number")
        << true << kAnonymous << 6 << 0 << 0
        << "ERROR - updates::user - <7> AnonymousConversationParticipants: anonymous chat not "
           "found";
}

void TestConversationUpdates::anonymousParticipants()
{
    QFETCH(bool, chatPeerType);
    QFETCH(qint64, chatId);
    QFETCH(qint32, version);
    QFETCH(int, members);
    QFETCH(int, flags);
    QFETCH(QString, line);

    // An ordinary chat with the number 40 now exists beside the anonymous chat 40. Without it, the
    // row with the chat peer couldn't show that the peer's type counts as well as its number.
    rig_.model->findOrCreateChat(kAnonymous);
    // Users 2 and 3 are the ones the participant list below refers to, so the model knows them
    // before the update arrives.
    for (qint64 id : {2, 3}) {
        rig_.model->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            TLlong(quint64(id)), TLstring(QStringLiteral("N")),
            QSharedPointer<tl::TL_accountTypeRegular>::create()));
    }
    // The result is dropped on purpose. The call closes the period that delivered() reports on, so
    // flags raised by the setup above don't count towards the update.
    delivered(nullptr);

    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateAnonymousConversationParticipants>::create();
    update->peer = chatPeerType ? chatPeer(qint32(chatId)) : anonymousPeer(chatId);
    // The self form of the id marks participant 2 as the own identity, which is where
    // selfAnonymousUserId() gets its 2 from.
    update->participants.append(
        QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(2)),
            QSharedPointer<tl::TL_roleCreator>::create()));
    // A second participant class with the plain form of the id. It has to be counted too: the
    // applied row expects 2 members, not 1.
    update->participants.append(
        QSharedPointer<tl::anonymous::TL_anonymousConversationParticipantTemp>::create(
            QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(3)),
            QSharedPointer<tl::TL_roleRegular>::create()));
    update->version = TLint(version);
    apply(update);

    QCOMPARE(int(anonymous_->participants().size()), members);
    // Stays 0 as long as no list with a self entry has been applied.
    QCOMPARE(anonymous_->selfAnonymousUserId(), members ? qint64(2) : qint64(0));
    QCOMPARE(anonymous_->version(), kStoredVersion);
    QCOMPARE(delivered(anonymous_), flags);
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::channelSignaturesAndListing_data()
{
    // Chooses which of the two updates the row sends. They share a table because their checks
    // differ in one getter.
    QTest::addColumn<bool>("listing");
    QTest::addColumn<qint32>("channelId");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    // Signatures raise a wider set of flags than listing: 0x4381f contains the 0x40000 of the
    // listed row along with other bits.
    QTest::newRow("signatures") << false << kChannel << 6 << true << 0x4381f << QString();
    QTest::newRow("signatures, old") << false << kChannel << 5 << false << 0
                                     << "INFO - updates::user - <7> ChannelSignatures: old version";
    QTest::newRow("signatures, unknown")
        << false << 99 << 6 << false << 0
        << "ERROR - updates::user - <7> ChannelSignatures: channel not found";
    QTest::newRow("listed") << true << kChannel << 6 << true << 0x40000 << QString();
    // An old listing is dropped without a line, while an old signatures update writes one. An
    // unknown channel is an error for both.
    QTest::newRow("listed, old, silent") << true << kChannel << 2 << false << 0 << QString();
    QTest::newRow("listed, unknown")
        << true << 99 << 6 << false << 0
        << "ERROR - updates::user - <7> ChannelListed: channel not found";
}

void TestConversationUpdates::channelSignaturesAndListing()
{
    QFETCH(bool, listing);
    QFETCH(qint32, channelId);
    QFETCH(qint32, version);
    QFETCH(bool, changed);
    QFETCH(int, flags);
    QFETCH(QString, line);

    LogRecorder log;
    // Both branches send true, and a new channel reads false for either setting, so the getter
    // alone shows whether the update took effect.
    if (listing) {
        auto update = QSharedPointer<up::TL_userUpdateChannelListed>::create();
        update->channelId = TLint(channelId);
        update->isListed = TLBool(true);
        update->version = TLint(version);
        apply(update);
        QCOMPARE(channel_->isListed(), changed);
    } else {
        auto update = QSharedPointer<up::TL_userUpdateChannelSignatures>::create();
        update->channelId = TLint(channelId);
        update->signatures = TLBool(true);
        update->version = TLint(version);
        apply(update);
        QCOMPARE(channel_->hasSignatures(), changed);
    }
    QCOMPARE(channel_->version(), kStoredVersion);
    QCOMPARE(delivered(channel_), flags);
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::channelDeleted()
{
    // The role, the loaded bottom and the current peer are all set to something other than their
    // expected end state. Otherwise the checks below would hold without the update doing anything.
    channel_->setRole(RVChatParticipant::Admin);
    crv::base::History* history = rig_.model->history(channel_->peerId(), true);
    QVERIFY(history);
    history->setBottomLoaded(1);
    rig_.context->setCurrentPeer(channel_->peerId(), false);
    delivered(nullptr);

    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateChannelDeleted>::create();
    update->channelId = TLint(kChannel);
    apply(update);

    // Deleting resets the channel instead of removing it: the role drops to 0, but the model still
    // returns the same object.
    QCOMPARE(channel_->role(), 0);
    QCOMPARE(rig_.model->channel(kChannel), channel_);
    QVERIFY(rig_.context->currentPeer().isEmpty());
    QCOMPARE(history->bottomLoaded(), 0);
    // Masked, so further flags are allowed here, unlike the exact comparisons in the tests with
    // rows.
    QCOMPARE(delivered(channel_) & 0x4381f, 0x4381f);
    // Looks just for lines that name this update; other lines don't fail the test.
    QCOMPARE(log.count(QStringLiteral("ChannelDeleted")), 0);
}

// Unlike channelDeleted(), this test never asks for the channel's history, and that is what leads
// to the first line.
void TestConversationUpdates::channelDeletedMisses()
{
    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateChannelDeleted>::create();
    update->channelId = TLint(kChannel);
    apply(update);
    QCOMPARE(log.count(QStringLiteral(
                 "ERROR - updates::user - <7> ChannelDeleted: history didn't attached")),
             1);
    // The missing history doesn't stop the reset: the role still goes from the 1 of a new channel
    // to 0.
    QCOMPARE(channel_->role(), 0);

    // The same update object is sent again with another id. The recorder goes on collecting, so
    // the total of 2 at the end means one line for each miss.
    update->channelId = TLint(99);
    apply(update);
    QCOMPARE(
        log.count(QStringLiteral("ERROR - updates::user - <7> ChannelDeleted: channel not found")),
        1);
    QCOMPARE(log.lines().size(), 2);
}

void TestConversationUpdates::alias_data()
{
    QTest::addColumn<int>("target");  // 0 user, 1 chat, 2 anonymous chat, 3 unknown
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QString>("aliasAfter");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    QTest::newRow("chat, newer") << 1 << 6 << "fresh" << 0x8 << QString();
    // The alias stays as it was, yet the 0x8 flag is still raised. A listener that hears it can't
    // conclude that the alias has changed.
    QTest::newRow("chat, old still reported")
        << 1 << 5 << "before" << 0x8 << "INFO - updates::user - <7> UpdateAlias: old version";
    QTest::newRow("anonymous chat, newer") << 2 << 6 << "fresh" << 0x8 << QString();
    // Version 0 would be old for any of the conversations, but for a user the version isn't
    // compared.
    QTest::newRow("user, any version") << 0 << 0 << "fresh" << 0x8 << QString();
    QTest::newRow("unknown peer") << 3 << 6 << "before" << 0
                                  << "ERROR - updates::user - <7> UpdateAlias: peer not found";
}

void TestConversationUpdates::alias()
{
    QFETCH(int, target);
    QFETCH(qint32, version);
    QFETCH(QString, aliasAfter);
    QFETCH(int, flags);
    QFETCH(QString, line);

    crv::base::RVUser* user = rig_.model->findOrCreateUser(8);
    // The arrays are indexed by target. Slot 3, the unknown peer, holds the chat as a bystander
    // whose alias must stay as it was.
    crv::base::AliasOwner* owners[] = {user, chat_, anonymous_, chat_};
    // The same objects again under their other base type, because alias() is reached through
    // AliasOwner and delivered() takes an RVPeerData.
    RVPeerData* peers[] = {user, chat_, anonymous_, chat_};
    // Done while the rig is already listening, and no flags are discarded afterwards. The unknown
    // peer row expects 0 for this chat, so setAlias() by itself mustn't raise any.
    owners[target]->setAlias(QStringLiteral("before"));
    QSharedPointer<tl::TLPeer> peers_tl[] = {QSharedPointer<tl::TL_peerUser>::create(TLint(8)),
                                             chatPeer(kChat), anonymousPeer(kAnonymous),
                                             chatPeer(77)};

    LogRecorder log;
    auto update = QSharedPointer<up::TL_userUpdateAlias>::create();
    update->alias = TLstring(QStringLiteral("fresh"));
    update->peer = peers_tl[target];
    update->version = TLint(version);
    apply(update);

    QCOMPARE(owners[target]->alias(), aliasAfter);
    QCOMPARE(delivered(peers[target]), flags);
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::historyVisibility_data()
{
    QTest::addColumn<qint32>("chatId");
    QTest::addColumn<qint32>("version");
    // Both refusals are written at INFO level and vanish under the normal log level, so the rows
    // cover each refusal with and without its line.
    QTest::addColumn<bool>("extendedLog");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");

    QTest::newRow("applied") << kChat << 6 << true << true << 0x1000000 << QString();
    QTest::newRow("old version") << kChat << 5 << true << false << 0
                                 << "INFO - updates::user - <7> ChatHistoryVisibility: old version";
    // An unknown chat is just an INFO line here, while the other updates that report a missing
    // peer use ERROR.
    QTest::newRow("unknown chat, extended log")
        << 99 << 6 << true << false << 0
        << "INFO - updates::user - <7> ChatHistoryVisibility: chat not found";
    QTest::newRow("unknown chat, normal log") << 99 << 6 << false << false << 0 << QString();
    QTest::newRow("old version, normal log") << kChat << 1 << false << false << 0 << QString();
}

void TestConversationUpdates::historyVisibility()
{
    QFETCH(qint32, chatId);
    QFETCH(qint32, version);
    QFETCH(bool, extendedLog);
    QFETCH(bool, visible);
    QFETCH(int, flags);
    QFETCH(QString, line);

    LogRecorder log;
    // Lowered after the recorder is in place and just before the update, so that it governs the
    // handling alone.
    if (!extendedLog)
        crv::AppLog::instance()->setLogLevel(crv::LogNormal);
    auto update = QSharedPointer<up::TL_userUpdateChatHistoryVisibility>::create();
    update->chatId = TLint(chatId);
    update->visible = TLBool(true);
    update->version = TLint(version);
    apply(update);
    // The level sits on a shared instance and has to be put back before the checks: a failing
    // QCOMPARE returns at once and would leave the later tests without their INFO lines.
    crv::AppLog::instance()->setLogLevel(crv::LogExtended);

    QCOMPARE(chat_->isHistoryVisible(), visible);
    QCOMPARE(delivered(chat_), flags);
    QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QVERIFY2(log.count(line) == 1, qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestConversationUpdates::ignoredUpdates()
{
    LogRecorder log;
    // Sent with no fields filled in. That is enough, as these updates must neither log, nor raise
    // flags, nor change the channel.
    apply(QSharedPointer<up::TL_userUpdateChannelFavorite>::create());
    apply(QSharedPointer<up::TL_userUpdateChannelLiked>::create());
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(delivered(channel_), 0);
    // 1 is the role of a new channel, the value that channelDeletedMisses() sees fall to 0.
    QCOMPARE(channel_->role(), 1);
    QCOMPARE(channel_->version(), kStoredVersion);
}

// The class is declared in a source file, so the moc output has to be included below it for
// Q_OBJECT to link.
QTEST_MAIN(TestConversationUpdates)
#include "tst_conversationupdates.moc"
