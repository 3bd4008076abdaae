// Odd values from the server in message updates, applied to a real
// Context's model and histories through the stream's dispatcher: ids at and
// below zero and at the ends of the range, dates at the ends of the range,
// very long texts and names, edits and deletions of messages and chats the
// client does not know, replies and forwards naming unknown messages and
// users, and odd reaction counts.

#include "base/history/desktopnotifier.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/history/messagereactions.h"
#include "base/historyinputcommand.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"
#include "tests/base/updates/streamrig.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace streamrig;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::base::HistoryMessage;
using crv::base::RVModel;
namespace up = tl::updates;

namespace {

// The id of the account that init() registers as its own. Friend messages are addressed to it, and
// it is the sender of the own message in the edit row of draftOnClearedMessage().
constexpr qint32 kSelf = 1;
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

// Makes a new, empty object on every call, so reactionsOf() can append counters to its result
// without changing the reactions of another message.
QSharedPointer<tl::reactions::TL_messageReactions> noReactions()
{
    return QSharedPointer<tl::reactions::TL_messageReactions>::create();
}

// An unread message of the friend.
QSharedPointer<tl::TLMessage> fromFriend(qint32 id, qint32 date,
                                         const QString& text = QStringLiteral("hi"))
{
    // The first flag marks the message unread, the second would mark it outgoing. The date is
    // passed as given, so a row can combine a plain id with an odd date.
    return QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(kFriend), msgrig::userPeer(kSelf), TLint(date), msgrig::richText(text),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), noReactions());
}

// Here the date is derived from the id, so id 30 is dated 1700000030. The sum is a signed 32-bit
// one: ids above 447483647 would overflow it, which is why the odd values go into replyTo and not
// into id.
QSharedPointer<tl::TLMessage> replyFromFriend(qint32 id, qint32 replyTo)
{
    return QSharedPointer<tl::TL_messageReply>::create(
        TLBool(true), TLBool(false), TLBool(false), TLint(id), TLint(replyTo),
        msgrig::senderOf(kFriend), msgrig::userPeer(kSelf), TLint(1700000000 + id),
        msgrig::richText(QStringLiteral("reply")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), noReactions());
}

// The zero TLlong is the random id by which the echo of an own message names the pending one. No
// message in these tests is pending, so there is nothing to confirm.
QSharedPointer<up::TL_userUpdateNewMessage> newMessageUpdate(
    const QSharedPointer<tl::TLMessage>& message)
{
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), message,
                                                               TLlong(0), TLint(0));
}

// Keeps order and duplicates as given; deleteUnknown() relies on that to name the same message
// twice in one update.
tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> idsOf(const QList<qint32>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> out;
    for (qint32 id : ids)
        out.append(TLint(id));
    return out;
}

QSharedPointer<tl::reactions::TL_messageReactions> reactionsOf(const QList<qint32>& counts)
{
    auto reactions = noReactions();
    static const QStringList emoticons{QStringLiteral("\U0001F44D"), QStringLiteral("\u2764"),
                                       QStringLiteral("\U0001F602")};
    // The emoji is picked by position modulo three, so up to three counts get distinct reactions;
    // a fourth would repeat the first emoji. Counts go in unchecked, since zero and negative ones
    // are what the rows are about.
    for (int i = 0; i < counts.size(); ++i)
        reactions->reactionCounters.append(
            QSharedPointer<tl::reactions::TL_reactionCounter>::create(
                QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
                    tl::core::TLstring(emoticons.at(i % emoticons.size()))),
                TLint(counts.at(i)), QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
    return reactions;
}

}  // namespace

// QTest runs init() and cleanup() around every data row, so each row starts with its own Context
// and an empty friend chat. A test builds schema objects with the helpers above, hands them to
// apply() and then inspects the model.
class TestOddMessageValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oddIds_data();
    void oddIds();
    void oddDates_data();
    void oddDates();
    void longText();
    void editUnknown_data();
    void editUnknown();
    void deleteUnknown();
    void replyToUnknown_data();
    void replyToUnknown();
    void reactionCounts_data();
    void reactionCounts();
    void readMarksAtEnds_data();
    void readMarksAtEnds();
    void draftOnClearedMessage_data();
    void draftOnClearedMessage();

private:
    template <class U>
    void apply(const QSharedPointer<U>& update)
    {
        // A direct call: the tests read the model on the next line, without running an event loop
        // in between.
        context_->userUpdatesHandler()->applyUpdate(update);
    }
    // Counts what is queued, not what was shown. The cast gives QCOMPARE the same type on both
    // sides, as it does not compare an int with a container's size type.
    int notices() const { return int(crv::DesktopNotifier::instance()->queue().size()); }

    // Declared first and so destroyed last: the directory stays on disk until the other members
    // are gone.
    QTemporaryDir storage_;
    // Installed by address, as facade_ is, so both must outlive their registration; cleanup()
    // takes them out again after each row.
    rig::TestEnvironment environment_;
    std::unique_ptr<StreamContext> context_;
    // Borrowed from context_, as is history_. Both are set anew by init() and must not be used
    // once cleanup() has run.
    RVModel* model_ = nullptr;
    History* history_ = nullptr;
    // Created at the end of init(), so that log lines of the setup do not enter the counts a test
    // compares.
    std::unique_ptr<LogLines> log_;
    rig::RecordingFacade facade_;
};

void TestOddMessageValues::initTestCase()
{
    // Runs once, before the first init(), so the storage root already points into the temporary
    // directory when the first Context is made.
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
}

void TestOddMessageValues::init()
{
    context_ = std::make_unique<StreamContext>(kOrganization);
    // The environment names the new context before it is installed, and is installed before
    // initialize(), so whatever initialize() looks up there finds this row's context.
    environment_.active = context_.get();
    rig::installEnvironment(&environment_);
    context_->initialize();
    model_ = context_->model();
    model_->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
    model_->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    // With true the history is made if there is none; with false, as in editUnknown(), it is only
    // looked up and may be null.
    history_ = model_->history(::PeerId::User, kFriend, true);
    // Marks the chat as loaded down to its newest message, so arriving messages are placed in it
    // and historyIds() can list them.
    history_->setBottomLoaded(1);
    crv::config::appSettings().setDesktopNotifications(true);
    crv::config::appSettings().setPlaySound(false);
    crv::UiFacade::registerImplementation(&facade_);
    crv::DesktopNotifier::instance()->clear();
    // Suppressed notices still enter the queue; longText() depends on finding one there.
    crv::DesktopNotifier::instance()->setSuppressed(true);
    log_ = std::make_unique<LogLines>();
}

void TestOddMessageValues::cleanup()
{
    // The teardown order matters: the model is cleared while its context still exists, and the
    // environment is removed only after the context is destroyed, so the destructor still runs
    // with it installed.
    log_.reset();
    crv::DesktopNotifier::instance()->clear();
    crv::DesktopNotifier::instance()->setSuppressed(false);
    context_->model()->clear();
    context_.reset();
    crv::UiFacade::registerImplementation(nullptr);
    rig::installEnvironment(nullptr);
}

// Ids at the ends of the range are placed and counted like any other.
void TestOddMessageValues::oddIds_data()
{
    QTest::addColumn<qint32>("id");
    QTest::newRow("smallest") << kMin;
    QTest::newRow("zero") << 0;
    QTest::newRow("largest") << kMax;
}

void TestOddMessageValues::oddIds()
{
    QFETCH(qint32, id);
    apply(newMessageUpdate(fromFriend(id, 1700000000)));
    // Comparing the whole list also catches a message placed twice or not at all.
    QCOMPARE(historyIds(history_), QList<qint32>{id});
    // Only the bounds are fixed: one message may count as zero or one unread, but an odd id must
    // not push the count to -1 or 2.
    QVERIFY(history_->unreadCount() >= 0);
    QVERIFY(history_->unreadCount() <= 1);
}

// A date at either end of the range gives a day and a time to show.
void TestOddMessageValues::oddDates_data()
{
    // Read as Unix seconds in UTC, -1 is the last second of 1969, the smallest value falls in
    // December 1901 and the largest in January 2038.
    QTest::addColumn<qint32>("date");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("smallest") << kMin;
    QTest::newRow("largest") << kMax;
}

void TestOddMessageValues::oddDates()
{
    QFETCH(qint32, date);
    apply(newMessageUpdate(fromFriend(10, date)));
    apply(newMessageUpdate(fromFriend(11, 1700000000)));
    // Order follows the id, not the date. In the "largest" row message 10 is dated 2147483647,
    // later than the 1700000000 of message 11, and still stands before it; the last message must
    // be 11 as well.
    QCOMPARE(historyIds(history_), (QList<qint32>{10, 11}));
    HistoryBaseMessage* odd = model_->message({history_->peerId(), 10});
    QVERIFY(odd);
    QVERIFY(odd->day().isValid());
    QVERIFY(!odd->toHistoryMessage()->timeText().isEmpty());
    QCOMPARE(history_->lastMessage(), model_->message({history_->peerId(), 11}));
}

// A text of 100,000 characters and a sender with a name as long: the
// preview and the notice stay short.
void TestOddMessageValues::longText()
{
    const QString longName(100000, QLatin1Char('n'));
    // Adds the friend again under the same id, so the message below comes from a sender with the
    // long name.
    model_->addUser(msgrig::userRecord(kFriend, kOrganization, longName), true);
    // Ends in a lone high surrogate where the text is cut.
    QString text(99999, QLatin1Char('x'));
    // The emoji takes two UTF-16 units, which makes 99,999 + 2 = 100,001. A cut at 100,000 units
    // falls between its two halves.
    text += QStringLiteral("\U0001F600");
    apply(newMessageUpdate(fromFriend(20, 1700000000, text)));
    HistoryBaseMessage* item = model_->message({history_->peerId(), 20});
    QVERIFY(item);
    // A loose bound, not the exact length of a preview: it only tells a shortened text from the
    // full one.
    QVERIFY(item->previewText().size() < 1000);
    // Must come before the next check: QCOMPARE leaves the test on failure, so first() is never
    // called on an empty queue.
    QCOMPARE(notices(), 1);
    QVERIFY(crv::DesktopNotifier::instance()->queue().first().text.size() < 1000);
}

// Edits of a message never loaded, in a chat the client knows and in ones it
// does not, change nothing and make no history.
void TestOddMessageValues::editUnknown_data()
{
    // Selects the schema class of the peer in editUnknown(): 1 is a chat, 2 a channel, 5 an
    // anonymous chat, and anything else a user.
    QTest::addColumn<int>("peerType");
    QTest::addColumn<qint32>("peerId");
    QTest::addColumn<qint32>("messageId");
    QTest::newRow("known chat, unknown message") << 0 << kFriend << 99;
    // Message id 1 is also the id of the friend's loaded message. An edit that looked up the id
    // without regard to the peer would change that one, and the text check would notice.
    QTest::newRow("unknown user") << 0 << 4242 << 1;
    QTest::newRow("unknown chat") << 1 << 4242 << 1;
    QTest::newRow("unknown channel") << 2 << 4242 << 1;
    QTest::newRow("unknown anonymous chat") << 5 << 4242 << 1;
}

void TestOddMessageValues::editUnknown()
{
    QFETCH(int, peerType);
    QFETCH(qint32, peerId);
    QFETCH(qint32, messageId);
    apply(newMessageUpdate(fromFriend(1, 1700000000)));
    QSharedPointer<tl::TLPeer> peer;
    switch (peerType) {
        case 1:
            peer = QSharedPointer<tl::TL_peerChat>::create(TLint(peerId));
            break;
        case 2:
            peer = QSharedPointer<tl::TL_peerChannel>::create(TLint(peerId));
            break;
        case 5:
            // The id of an anonymous chat is 64 bits wide, unlike the other peers' ids, hence the
            // widening.
            peer = QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(peerId)));
            break;
        default:
            peer = msgrig::userPeer(peerId);
    }
    apply(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), peer, TLint(messageId), msgrig::richText(QStringLiteral("edited")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0)));
    // The friend's history exists since init(), so the check is for the other rows: a lookup that
    // may not create must still find nothing after the edit.
    if (peerId != kFriend)
        QVERIFY(!model_->history(crv::base::toPeerId(peer), false));
    QCOMPARE(historyIds(history_), QList<qint32>{1});
    QCOMPARE(model_->message({history_->peerId(), 1})->text(), QStringLiteral("hi"));
    QCOMPARE(log_->count(QStringLiteral("EditMessage: message not found")), 1);
}

// Deleting ids never loaded, duplicated ones and ones at the ends of the
// range removes only the loaded one named.
void TestOddMessageValues::deleteUnknown()
{
    apply(newMessageUpdate(fromFriend(1, 1700000000)));
    apply(newMessageUpdate(fromFriend(2, 1700000001)));
    // Of these ids only 2 is loaded. Its second mention meets a message that the first has already
    // removed.
    apply(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), idsOf({kMin, -1, 0, 2, 2, 77, kMax}),
        TLint(0)));
    QVERIFY(!model_->message({history_->peerId(), 1})->isDeleted());
    const HistoryBaseMessage* removed = model_->message({history_->peerId(), 2});
    // Either outcome passes: the message is gone from the model, or is still held but marked as
    // deleted.
    QVERIFY(!removed || removed->isDeleted());
    // And in a chat the client does not know.
    apply(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
        TLint(kOrganization), QSharedPointer<tl::TL_peerChat>::create(TLint(4242)), idsOf({1, 2}),
        TLint(0)));
    // The ids 1 and 2 were named for chat 4242. The friend's message 1 must survive, as an id
    // counts only together with its peer.
    QVERIFY(!model_->message({history_->peerId(), 1})->isDeleted());
}

// A reply naming a message the client does not hold, or odd ids, quotes
// "Message unavailable" and does not point anywhere.
void TestOddMessageValues::replyToUnknown_data()
{
    // 12345 and the largest id lie above the reply's own id 30, so these rows point forward to a
    // message that would be newer than the reply.
    QTest::addColumn<qint32>("replyTo");
    QTest::newRow("unknown") << 12345;
    QTest::newRow("zero") << 0;
    QTest::newRow("smallest") << kMin;
    QTest::newRow("largest") << kMax;
}

void TestOddMessageValues::replyToUnknown()
{
    QFETCH(qint32, replyTo);
    apply(newMessageUpdate(replyFromFriend(30, replyTo)));
    HistoryMessage* item = model_->message({history_->peerId(), 30})->toHistoryMessage();
    QVERIFY(item);
    // The quoted message must not leave an entry of its own in the chat; only the reply is listed.
    QCOMPARE(historyIds(history_), QList<qint32>{30});
    QVERIFY(!item->previewText().isEmpty());
}

// Counts of a reaction below one name nobody and are not shown; huge ones
// stay as they are.
void TestOddMessageValues::reactionCounts_data()
{
    QTest::addColumn<QList<qint32>>("counts");
    QTest::addColumn<QList<qint32>>("kept");
    QTest::newRow("zero and negative") << QList<qint32>{0, -5} << QList<qint32>{};
    // The sum of the two does not fit a qint32. Each count is compared by itself, in the order it
    // was sent.
    QTest::newRow("huge") << QList<qint32>{kMax, 3} << QList<qint32>{kMax, 3};
    QTest::newRow("smallest with one") << QList<qint32>{kMin, 1} << QList<qint32>{1};
}

void TestOddMessageValues::reactionCounts()
{
    QFETCH(QList<qint32>, counts);
    QFETCH(QList<qint32>, kept);
    // The reactions update only names id 40, so the message has to be in the model first.
    apply(newMessageUpdate(fromFriend(40, 1700000000)));
    apply(QSharedPointer<up::TL_userUpdateMessageReactions>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(40), reactionsOf(counts), TLint(0)));
    HistoryMessage* item = model_->message({history_->peerId(), 40})->toHistoryMessage();
    QList<qint32> shown;
    for (const crv::base::MessageReaction& reaction : item->reactions())
        shown.append(reaction.count());
    QCOMPARE(shown, kept);
}

// Read marks at the ends of the range.
void TestOddMessageValues::readMarksAtEnds_data()
{
    QTest::addColumn<qint32>("readUntil");
    QTest::addColumn<int>("unread");
    // The loaded unread messages are 50 and 51. The smallest mark lies below both and leaves 2
    // unread; the largest covers both and leaves 0.
    QTest::newRow("smallest") << kMin << 2;
    QTest::newRow("largest") << kMax << 0;
}

void TestOddMessageValues::readMarksAtEnds()
{
    QFETCH(qint32, readUntil);
    QFETCH(int, unread);
    apply(newMessageUpdate(fromFriend(50, 1700000000)));
    apply(newMessageUpdate(fromFriend(51, 1700000001)));
    apply(QSharedPointer<up::TL_userUpdateReadHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(readUntil), TLint(-1), TLint(0)));
    QCOMPARE(history_->unreadCount(), unread);
    apply(QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(readUntil), TLint(0), TLint(0)));
    // After the largest mark both messages are already read, so deleting them must not be
    // subtracted again, which would give -2.
    QVERIFY(history_->unreadCount() >= 0);
}

// A server draft that replies to or edits a message, then the history that
// holds the message is emptied (its own or another chat's): the drafts can
// still be read and sent.
void TestOddMessageValues::draftOnClearedMessage_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("otherChat");
    QTest::addColumn<bool>("conversation");
    QTest::newRow("reply, own chat, history deleted") << false << false << false;
    QTest::newRow("edit, own chat, history deleted") << true << false << false;
    QTest::newRow("reply, other chat, history deleted") << false << true << false;
    QTest::newRow("reply, other chat, conversation deleted") << false << true << true;
}

void TestOddMessageValues::draftOnClearedMessage()
{
    QFETCH(bool, edit);
    QFETCH(bool, otherChat);
    QFETCH(bool, conversation);
    // Has to differ from kSelf and kFriend, or the "other chat" rows would work on a chat already
    // in use.
    constexpr qint32 kOther = 6;
    model_->addUser(msgrig::userRecord(kOther, kOrganization, QStringLiteral("Other")), true);
    History* other = model_->history(::PeerId::User, kOther, true);
    other->setBottomLoaded(1);
    // The chat that holds the quoted message and is emptied later. The draft itself stays in the
    // friend's chat in every row, so with otherChat its target vanishes from a different history.
    History* holder = otherChat ? other : history_;
    const qint32 holderPeer = otherChat ? kOther : kFriend;
    // For an edit the message is outgoing, with sender and recipient swapped: an own message sent
    // to the holder. Otherwise it is one the holder's user sent to the own account.
    auto quoted = QSharedPointer<tl::TL_message>::create(
        TLBool(false), TLBool(edit), TLBool(false), TLBool(false), TLint(60),
        msgrig::senderOf(edit ? kSelf : holderPeer), msgrig::userPeer(edit ? holderPeer : kSelf),
        TLint(1700000000), msgrig::richText(QStringLiteral("quoted")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), noReactions());
    apply(newMessageUpdate(quoted));
    // The model must hold the message before the draft arrives, otherwise emptying the chat would
    // take nothing away from the draft.
    QVERIFY(model_->message({holder->peerId(), 60}));
    QSharedPointer<tl::messages::TLMessageDraft> draft;
    if (edit)
        draft = QSharedPointer<tl::messages::TL_messageDraftEdit>::create(
            msgrig::richText(QStringLiteral("draft")), quoted, TLint(1700000001));
    else
        draft = QSharedPointer<tl::messages::TL_messageDraftReply>::create(
            msgrig::richText(QStringLiteral("draft")), quoted, TLint(1700000001));
    apply(QSharedPointer<up::TL_userUpdateDraftChanged>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), draft, TLint(0)));
    // From here two drafts matter: the server's, and after restoreDraft() the composer's. The end
    // of the test checks both.
    QVERIFY(history_->serverDraft());
    // Taken into the composer as well.
    history_->restoreDraft();
    QVERIFY(history_->draft());

    // Both branches address the holder's chat. Deleting the history takes an upper id, and kMax
    // covers every message in it.
    if (conversation)
        apply(QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
            TLint(kOrganization), msgrig::userPeer(holderPeer), TLint(0), TLint(0), TLint(0)));
    else
        apply(QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
            TLint(kOrganization), msgrig::userPeer(holderPeer), TLint(kMax), TLint(0), TLint(0)));
    QVERIFY(historyIds(holder).isEmpty());
    // The pointers are fetched again after the deletion, since a draft may have been dropped with
    // it. A null one is skipped; one that is left must still convert without its message.
    for (crv::base::Draft* left : {history_->draft(), history_->serverDraft()}) {
        if (!left)
            continue;
        // Read as the composer and the draft saving do.
        QVERIFY(left->toInputMessageDraft());
        QVERIFY(left->createCommand());
    }
}

// Supplies main() with an application object and runs the private slots as tests. The moc include
// below is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestOddMessageValues)
#include "tst_oddmessagevalues.moc"
