// The history of one peer on a real context and model: items built from
// server messages (written to a stream and read back by the generated
// factories), live messages, pages, the dialog state, read marks, the unread
// bar, reset, and the model's history side (history lists, filing of
// messages, message tables, sent records, deletions).

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/history/historyservice.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using MessagePtr = QSharedPointer<tl::TLMessage>;

namespace {

constexpr qint32 kOrganization = 7;
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
// Noon of a day, so local days never shift.
constexpr qint32 kDay = 86400;
// 19676 whole days plus 43200 seconds, which is noon UTC.
constexpr qint32 kNoon = 1700049600;

using msgrig::decoded;
using msgrig::richText;
using msgrig::senderOf;
using msgrig::userPeer;

QSharedPointer<tl::reactions::TLMessageReactions> noReactions()
{
    return QSharedPointer<tl::reactions::TL_messageReactions>::create();
}

// A message between the own user and the friend: incoming ones are sent by
// the friend to the own user, outgoing ones the other way round.
MessagePtr textMessage(qint32 id, qint32 date, bool outgoing = false, bool unread = false,
                       const QString& text = QStringLiteral("hello"))
{
    // Unread is false unless a test asks for it, so tests that count unread messages or look for
    // the unread bar pass it explicitly. The sender and the peer swap with the direction; the
    // history it belongs to is the friend's either way.
    return decoded<tl::TLMessage>(tl::TL_message(
        TLBool(unread), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        senderOf(outgoing ? kSelf : kFriend), userPeer(outgoing ? kFriend : kSelf), TLint(date),
        richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        noReactions()));
}

// A message of a kind no code knows.
class OtherMessage final : public tl::TLMessage {
public:
    // The base gets a valid id, sender, peer and date, so the type id is the one thing about this
    // message that the history cannot handle.
    OtherMessage(qint32 id, qint32 date)
        : tl::TLMessage(TLBool(false), TLBool(false), TLint(id), senderOf(kFriend), userPeer(kSelf),
                        TLint(date))
    {
    }
    quint32 typeId() const override { return 0x0badf00du; }
    int byteSize() const override { return 4; }
    // Writing and reading do nothing, so this class cannot go through decoded() like the other
    // messages; its test hands the object straight to addMessage().
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

// The contact flag goes into the link part of the record. It matters to the model: a user who
// arrives as a contact gets a history at once, any other user does not.
QSharedPointer<tl::TLUser> userRecord(qint32 id, const QString& first, bool contact)
{
    return decoded<tl::TLUser>(tl::TL_user(
        TLint(id), TLint(kOrganization), TLstring(first), TLstring("Last"), TLstring("alias"),
        TLlong(5), TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusOnline>::create(TLint(0)),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(contact), TLBool(false),
                                                      TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

// Reports from the history arrive through the event loop, not during the call that caused them.
// The second round picks up events that handlers of the first one may have posted.
void deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A current context with the own user and the friend (not a contact), and
// the friend's history.
struct Rig {
    Rig()
    {
        // The environment has to point at the context and be installed before initialize(), so
        // that code which asks for the current context while the model is being set up finds this
        // one.
        environment.active = &context;
        rig::installEnvironment(&environment);
        context.initialize();
        model = context.model();
        model->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
        model->addUser(userRecord(kFriend, QStringLiteral("Friend"), false), true);
        // The friend is not a contact, so no history exists yet; the last argument asks the model
        // to create it. Tests that pass false only look one up.
        history = model->history(PeerId::User, kFriend, true);
    }
    // The body runs before the members are destroyed, so the installed pointer is taken back while
    // the environment it names still exists.
    ~Rig() { rig::installEnvironment(nullptr); }

    // False marks the message as arriving live, which also puts the history on its list. With true
    // the message is only filed, as liveEchoOfPlacedMessage() shows.
    HistoryBaseMessage* live(const MessagePtr& message)
    {
        return model->addMessage(message, false);
    }

    rig::TestEnvironment environment;
    // Declared after the environment and therefore destroyed before it. The model and history
    // pointers below belong to the context and are valid only as long as it is.
    rig::TestContext context{kOrganization};
    RVModel* model = nullptr;
    History* history = nullptr;
};

// Returns the flags only if the history was reported exactly once, otherwise the negated number of
// reports: 0 for none, -2 for two. A comparison with the expected flags thus also proves that the
// changes were merged into one report.
int historyFlags(const rig::RecordingMember& member, const History* history)
{
    int flags = 0;
    int calls = 0;
    for (const rig::Call& call : member.calls) {
        if (call.name == QLatin1String("onHistoryUpdated") && call.object == history) {
            flags |= int(call.value);
            ++calls;
        }
    }
    return calls == 1 ? flags : -calls;
}

// The same rule as historyFlags() for reports about the peer: one report gives its flags, any
// other number gives a value of zero or less. The peer is compared by address.
int peerFlags(const rig::RecordingMember& member, const void* peer)
{
    int flags = 0;
    int calls = 0;
    for (const rig::Call& call : member.calls) {
        if (call.name == QLatin1String("onPeerUpdated") && call.object == peer) {
            flags |= int(call.value);
            ++calls;
        }
    }
    return calls == 1 ? flags : -calls;
}

// Walks the blocks in order and the items inside each, so the result shows the order of the list
// and not just which messages are in it. Date headers and the unread bar are components of a
// message and add no ids.
QList<int> placedIds(const History* history)
{
    QList<int> ids;
    for (const HistoryBlock* block : history->blocks()) {
        for (int i = 0; i < block->count(); ++i)
            ids.append(static_cast<const HistoryBaseMessage*>(block->itemAt(i))->id());
    }
    return ids;
}

// The unread bar on message `id`, or no bar for -1.
bool barIsOn(const History* history, int id)
{
    // Both sides have to agree: the history must name this message as the carrier, and the message
    // itself must have the component. Either one alone would hide a bar left behind or never
    // attached.
    HistoryItem* bar = history->unreadBarItem();
    if (id == -1)
        return !bar;
    return bar && bar == history->findMessage(id) &&
           bar->hasComponent(HistoryItemComponent::UnreadBar);
}

}  // namespace

// Each test builds its own Rig and so starts with a new model and an empty friend's history. The
// storage directory and the application clock are shared by the whole run.
class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void freshModelHistories();
    void historyNeedsPeer();
    void contactGetsHistory();
    void privateMessageFiledUnderSender();
    void conversationPageFillsHistory();

    void createMessageKinds();
    void unknownMessageHidden();
    void liveMessages_data();
    void liveMessages();
    void pendingAlwaysLast();
    void prependHeaderRules_data();
    void prependHeaderRules();
    void appendPage();
    void placedPageNoReport();
    void liveEchoOfPlacedMessage();
    void dialogState_data();
    void dialogState();
    void bottomLoadedPullsNewer();
    void readMarksNeverLower();
    void idsAtTheirLimit_data();
    void idsAtTheirLimit();
    void deleteHistoryUpTo_data();
    void deleteHistoryUpTo();
    void unreadBar_data();
    void unreadBar();
    void deletedUnread_data();
    void deletedUnread();
    void barPassedOnByReadDeletion();
    void barBackAfterJump_data();
    void barBackAfterJump();
    void resetHistory();
    void joinedSinceNewestPage_data();
    void joinedSinceNewestPage();
    void loadedWindow();
    void lastEditableMessage();
    void reportsOncePerBurst();

    void duplicateIdKeptFirst();
    void lastUnregisterDropsTable();
    void tableKeepsOthersWhenFirstLeaves();
    void sentMessagesOrdered();
    void deleteMessagesRedrawsReplies();
    void clearDeletesMessages();

private:
    QTemporaryDir dir_;
};

void TestHistory::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
}

void TestHistory::freshModelHistories()
{
    Rig rig;
    // False asks for an existing history only, so a new model must already hold this one. It takes
    // row 0 of list 0, and the friend's history created by the rig follows in row 1.
    History* bookmarks = rig.model->history(PeerId::Bookmarks, 1, false);
    QVERIFY(bookmarks);
    QCOMPARE(rig.model->historyList(0).value(0), bookmarks);
    QCOMPARE(bookmarks->listRow(), 0);
    QCOMPARE(rig.history->listRow(), 1);
    QCOMPARE(rig.model->historyList(0).size(), 2);
    QVERIFY(rig.model->historyList(1).isEmpty());
    QCOMPARE(rig.history->peer(), rig.model->findPeer(PeerId::User, kFriend));
    QCOMPARE(rig.history->peer()->history(), rig.history);
    // Asking again gives the same object.
    QCOMPARE(rig.model->history(PeerId::User, kFriend, true), rig.history);
}

void TestHistory::historyNeedsPeer()
{
    Rig rig;
    testsupport::LogRecorder log;
    // A lookup for an unknown peer fails silently, while a request to create the history logs an
    // error. Neither of them may create the peer as a side effect, which the last check confirms.
    QVERIFY(!rig.model->history(PeerId::User, 77, false));
    QCOMPARE(log.count(QStringLiteral("history() => null peer")), 0);
    QVERIFY(!rig.model->history(PeerId::User, 77, true));
    QCOMPARE(log.count(QStringLiteral("history() => null peer")), 1);
    QVERIFY(!rig.model->findPeer(PeerId::User, 77));
}

void TestHistory::contactGetsHistory()
{
    Rig rig;
    // Recording starts before the users are added, because the history of the contact is created,
    // and reported, while its record is being added.
    rig::RecordingMember member(&rig.context, QString(), nullptr, true);
    rig.model->addUser(userRecord(30, QStringLiteral("Stranger"), false), true);
    QVERIFY(!rig.model->history(PeerId::User, 30, false));
    // Differs from the user above in the contact flag, apart from id and name, so the history
    // found next is due to that flag.
    rig.model->addUser(userRecord(31, QStringLiteral("Contact"), true), true);
    History* created = rig.model->history(PeerId::User, 31, false);
    QVERIFY(created);
    QVERIFY(member.calls.contains(rig::Call{QStringLiteral("onHistoryCreated"), created, 0}));
}

void TestHistory::privateMessageFiledUnderSender()
{
    Rig rig;
    // The message is addressed to the own user, yet it belongs to the conversation with the other
    // side. Filing it by its recipient would put it into a history of the user with themselves.
    HistoryBaseMessage* item = rig.live(textMessage(10, kNoon));
    QVERIFY(item);
    QCOMPARE(item->history(), rig.history);
    QCOMPARE(rig.model->message(MessageKey{PeerId{PeerId::User, kFriend}, 10}), item);

    // From nobody the model knows a peer for: dropped.
    const MessagePtr orphan = decoded<tl::TLMessage>(tl::TL_message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(11),
        QSharedPointer<tl::TL_senderIdUser>::create(
            QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserIdTemp>::create(TLlong(5)))),
        userPeer(kSelf), TLint(kNoon), richText(QStringLiteral("x")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), noReactions()));
    QVERIFY(!rig.model->addMessage(orphan, false));
}

void TestHistory::conversationPageFillsHistory()
{
    Rig rig;
    rig.model->addUser(userRecord(40, QStringLiteral("Other"), false), true);
    // The page holds one conversation with top message 10 and two unread. No message comes with
    // it, so everything checked below is taken from the conversation record alone.
    tl::core::TLptrVector<tl::conversation::TLConversation> page;
    page.append(decoded<tl::conversation::TLConversation>(tl::conversation::TL_conversation(
        userPeer(40), TLint(10), TLint(kNoon), TLint(kNoon), TLint(2),
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create())));
    rig.model->parseConversations(page, 0);
    History* filled = rig.model->history(PeerId::User, 40, false);
    QVERIFY(filled);
    QCOMPARE(filled->topMessageId(), 10);
    QCOMPARE(filled->unreadCount(), 2);
    // Derived from the record: top 10 minus 2 unread gives 8.
    QCOMPARE(filled->localReadMark(), 8);
    QCOMPARE(filled->bottomLoaded(), 1);
    QVERIFY(filled->isLoaded());
    QCOMPARE(filled->lastMessageTime(), QDateTime::fromSecsSinceEpoch(kNoon));
    // The stored row must equal the real index in the list, or whoever uses the row to address the
    // list would reach another conversation.
    QCOMPARE(filled->listRow(), int(rig.model->historyList(0).indexOf(filled)));
}

void TestHistory::createMessageKinds()
{
    Rig rig;
    const MessagePtr reply = decoded<tl::TLMessage>(tl::TL_messageReply(
        TLBool(true), TLBool(false), TLBool(true), TLint(21), TLint(20), senderOf(kFriend),
        userPeer(kSelf), TLint(kNoon), richText(QStringLiteral("re")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), noReactions()));
    // Written first by the own user a day earlier and passed on by the friend, so author and
    // sender differ. The author checked below is the original writer.
    const MessagePtr forwarded = decoded<tl::TLMessage>(tl::TL_messageForwarded(
        TLBool(false), TLBool(false), TLint(22), senderOf(kSelf), TLint(kNoon - kDay),
        senderOf(kFriend), userPeer(kSelf), TLint(kNoon), richText(QStringLiteral("fw")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), noReactions()));
    const MessagePtr empty = decoded<tl::TLMessage>(
        tl::TL_messageEmpty(TLBool(false), TLBool(true), TLBool(true), TLBool(false), TLBool(false),
                            TLint(23), senderOf(kSelf), userPeer(kFriend), TLint(kNoon)));
    const MessagePtr service = decoded<tl::TLMessage>(tl::TL_messageService(
        TLBool(false), TLBool(false), TLint(24), senderOf(kFriend), userPeer(kSelf), TLint(kNoon),
        QSharedPointer<tl::TL_messageActionEmpty>::create()));

    HistoryBaseMessage* plain = rig.history->createMessage(textMessage(20, kNoon, true));
    QVERIFY(plain->toHistoryMessage());
    QCOMPARE(plain->id(), 20);
    QVERIFY(plain->isOutgoing());
    QCOMPARE(plain->text(), QStringLiteral("hello"));
    QCOMPARE(plain->sender(), rig.model->findPeer(PeerId::User, kSelf)->toSender());

    HistoryBaseMessage* replyItem = rig.history->createMessage(reply);
    // The id of the answered message is kept as it came.
    QCOMPARE(replyItem->toHistoryMessage()->replyToId(), 20);
    QVERIFY(replyItem->isEdited());
    QVERIFY(replyItem->isUnread());

    HistoryBaseMessage* forwardedItem = rig.history->createMessage(forwarded);
    QVERIFY(forwardedItem->isForwarded());
    QCOMPARE(forwardedItem->author(), rig.model->findPeer(PeerId::User, kSelf)->toSender());

    HistoryBaseMessage* emptyItem = rig.history->createMessage(empty);
    // An empty message becomes an ordinary message that is already deleted, so its id stays taken
    // and can be found, while a service message is a kind of its own.
    QVERIFY(emptyItem->toHistoryMessage());
    QVERIFY(emptyItem->isDeleted());

    HistoryBaseMessage* serviceItem = rig.history->createMessage(service);
    QVERIFY(serviceItem->isServiceMessage());
    QVERIFY(!serviceItem->toHistoryMessage());

    // Each one is registered under the history's peer; asking again for a
    // known id gives the stored item unchanged.
    for (HistoryBaseMessage* item : {plain, replyItem, forwardedItem, emptyItem, serviceItem}) {
        QCOMPARE(rig.model->message(MessageKey{rig.history->peerId(), item->id()}), item);
        // createMessage() builds and registers an item but does not place it. Items get a block
        // only when a page or a live message puts them into the list.
        QVERIFY(!item->block());
    }
    QCOMPARE(rig.history->createMessage(textMessage(20, kNoon + 5, false)), plain);
    QVERIFY(plain->isOutgoing());
}

void TestHistory::unknownMessageHidden()
{
    Rig rig;
    // With the bottom loaded an ordinary live message would be placed and become the last item, so
    // the missing last item at the end is due to the unknown type.
    rig.history->setBottomLoaded(1);
    testsupport::LogRecorder log;
    HistoryBaseMessage* item =
        rig.history->addMessage(MessagePtr(new OtherMessage(30, kNoon)), false);
    QVERIFY(item);
    QCOMPARE(log.count(QStringLiteral("unknown message type")), 1);
    QVERIFY(log.lines().join(QString()).contains(QStringLiteral("chat::history")));
    QVERIFY(item->isDeleted());
    QVERIFY(item->toHistoryMessage());
    // The hidden item is registered all the same, so its id is known to the model like that of any
    // other message.
    QCOMPARE(rig.model->message(MessageKey{rig.history->peerId(), 30}), item);
    QVERIFY(!rig.history->lastMessageItem());
}

void TestHistory::liveMessages_data()
{
    QTest::addColumn<int>("bottomLoaded");
    QTest::addColumn<bool>("placed");
    QTest::newRow("bottom not loaded") << 0 << false;
    QTest::newRow("bottom loaded") << 1 << true;
}

// Live messages go into the list only if its bottom is loaded; otherwise they would stand directly
// after older items with a gap between them. In both cases they are registered, mark the history
// as loaded and update the last message, which the conversation list needs.
void TestHistory::liveMessages()
{
    QFETCH(int, bottomLoaded);
    QFETCH(bool, placed);
    Rig rig;
    rig.history->setBottomLoaded(bottomLoaded);
    HistoryBaseMessage* first = rig.live(textMessage(5, kNoon));
    HistoryBaseMessage* second = rig.live(textMessage(6, kNoon + 60));
    HistoryBaseMessage* nextDay = rig.live(textMessage(7, kNoon + kDay));

    QVERIFY(rig.history->isLoaded());
    QCOMPARE(rig.history->lastMessage(), nextDay);
    QCOMPARE(rig.history->lastMessageTime(), QDateTime::fromSecsSinceEpoch(kNoon + kDay));
    QCOMPARE(bool(first->block()), placed);
    if (placed) {
        QCOMPARE(placedIds(rig.history), (QList<int>{5, 6, 7}));
        // The first item of the list and the first item of each new day carry a date header.
        // Message 6 comes a minute after 5 and has none, message 7 a day later has one.
        QVERIFY(first->hasComponent(HistoryItemComponent::DateHeader));
        QVERIFY(!second->hasComponent(HistoryItemComponent::DateHeader));
        QVERIFY(nextDay->hasComponent(HistoryItemComponent::DateHeader));
        QCOMPARE(rig.history->topMessageId(), 7);
        QCOMPARE(rig.history->minLoadedId(), 5);
        QCOMPARE(rig.history->maxLoadedId(), 7);
    } else {
        QVERIFY(rig.history->isEmpty());
        // -1 means that no range of ids is loaded.
        QCOMPARE(rig.history->minLoadedId(), -1);
        QCOMPARE(rig.history->maxLoadedId(), -1);
    }
}

void TestHistory::pendingAlwaysLast()
{
    Rig rig;
    // Sets the top to 50 and marks the bottom as loaded, so the live message 50 is placed.
    rig.history->setDialogState(50, 0);
    HistoryBaseMessage* top = rig.live(textMessage(50, kNoon));
    HistoryMessage* copy =
        rig.model->addForwardedMessage(PeerId::User, kFriend, -1, top->toHistoryMessage());
    QVERIFY(copy);
    QVERIFY(copy->isPending());
    QVERIFY(copy->isOutgoing());
    QCOMPARE(copy->text(), QStringLiteral("hello"));
    QCOMPARE(rig.history->lastMessage(), copy);
    // The pending copy has no server id yet, so it must not widen the loaded range or move the
    // top: all three stay at 50, although the copy is the last message.
    QCOMPARE(rig.history->minLoadedId(), 50);
    QCOMPARE(rig.history->maxLoadedId(), 50);
    QCOMPARE(rig.history->topMessageId(), 50);
    // An older message noted later does not replace it.
    rig.live(textMessage(40, kNoon));
    QCOMPARE(rig.history->lastMessage(), copy);
}

void TestHistory::prependHeaderRules_data()
{
    QTest::addColumn<qint32>("pageDate");
    QTest::addColumn<bool>("oldHeader");
    // One hour before noon is still the same day, so the header moves from the old first item up
    // to the page. A day earlier the old item still begins its own day and keeps its header.
    QTest::newRow("same day") << kNoon - 3600 << false;
    QTest::newRow("day before") << kNoon - kDay << true;
}

void TestHistory::prependHeaderRules()
{
    QFETCH(qint32, pageDate);
    QFETCH(bool, oldHeader);
    Rig rig;
    rig.history->setBottomLoaded(1);
    HistoryBaseMessage* old = rig.live(textMessage(10, kNoon));
    QVERIFY(old->hasComponent(HistoryItemComponent::DateHeader));

    // Pages come newest first and are stored oldest first. In the row for the same day, 9 is from
    // 11:00 and 8 from 10:59, while 7 is from the day before: 7 and 8 begin their days and get
    // headers, 9 gets none, and 10 loses the one it had.
    rig.history->prependTlMessages(
        {textMessage(9, pageDate), textMessage(8, pageDate - 60), textMessage(7, pageDate - kDay)});
    QCOMPARE(placedIds(rig.history), (QList<int>{7, 8, 9, 10}));
    QCOMPARE(old->hasComponent(HistoryItemComponent::DateHeader), oldHeader);
    HistoryBaseMessage* oldest = rig.history->firstMessageItem();
    QCOMPARE(oldest->id(), 7);
    QVERIFY(oldest->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(rig.history->findMessage(8)->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(!rig.history->findMessage(9)->hasComponent(HistoryItemComponent::DateHeader));
    QCOMPARE(rig.history->minLoadedId(), 7);
}

void TestHistory::appendPage()
{
    Rig rig;
    rig::RecordingMember member(&rig.context);
    // A page is placed without the bottom being marked as loaded, unlike a live message. It is
    // given newest first here too, and comes out as 1, 2, 3.
    rig.history->appendTlMessages(
        {textMessage(3, kNoon + kDay), textMessage(2, kNoon + 60), textMessage(1, kNoon)});
    QCOMPARE(placedIds(rig.history), (QList<int>{1, 2, 3}));
    QVERIFY(rig.history->findMessage(1)->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(!rig.history->findMessage(2)->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(rig.history->findMessage(3)->hasComponent(HistoryItemComponent::DateHeader));
    QCOMPARE(rig.history->maxLoadedId(), 3);
    deliver();
    QVERIFY(peerFlags(member, rig.history->peer()) & History::HistoryChanged);
}

void TestHistory::placedPageNoReport()
{
    Rig rig;
    rig.history->appendTlMessages({textMessage(2, kNoon + 60), textMessage(1, kNoon)});
    // Delivers the report of the first page before recording starts, so that anything recorded
    // later comes from the repeated pages.
    deliver();
    rig::RecordingMember member(&rig.context, QString(), nullptr, true);
    // Compared at the end to show that a page without new messages leaves no extra block behind.
    const int blocks = int(rig.history->blocks().size());
    rig.history->prependTlMessages({textMessage(2, kNoon + 60), textMessage(1, kNoon)});
    rig.history->appendTlMessages({textMessage(2, kNoon + 60)});
    deliver();
    QCOMPARE(int(rig.history->blocks().size()), blocks);
    QVERIFY(member.calls.isEmpty());
}

// A conversation opened before it is on a list (a group joined by its
// link): its page places the messages, and the live copy of one of them
// that follows still puts the conversation on its list, with no second item.
void TestHistory::liveEchoOfPlacedMessage()
{
    Rig rig;
    rig.history->appendTlMessages({textMessage(2, kNoon + 60), textMessage(1, kNoon)});
    HistoryBaseMessage* placed = rig.history->findMessage(2);
    // Filed only, as drafts and search results are: still off the list.
    QCOMPARE(rig.model->addMessage(textMessage(2, kNoon + 60), true), placed);
    deliver();
    QVERIFY(!rig.history->isLoaded());
    rig::RecordingMember member(&rig.context);
    QCOMPARE(rig.live(textMessage(2, kNoon + 60)), placed);
    QVERIFY(rig.history->isLoaded());
    QCOMPARE(placedIds(rig.history), (QList<int>{1, 2}));
    deliver();
    // The report names the new place on the list and nothing else. As no item was added,
    // HistoryChanged must be absent.
    QCOMPARE(peerFlags(member, rig.history->peer()), int(History::HistoryLoaded));
}

void TestHistory::dialogState_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("storedUnread");
    QTest::addColumn<int>("localMark");
    QTest::addColumn<int>("inboxMark");
    // A count below zero is stored as zero. Without unread messages the local mark moves to the
    // top id, while the server's mark stays unset at -1, because the conversation did not state
    // it. With 4 unread both become 100 - 4 = 96.
    QTest::newRow("negative") << -3 << 0 << 100 << -1;
    QTest::newRow("none") << 0 << 0 << 100 << -1;
    QTest::newRow("four") << 4 << 4 << 96 << 96;
}

void TestHistory::dialogState()
{
    QFETCH(int, unread);
    QFETCH(int, storedUnread);
    QFETCH(int, localMark);
    QFETCH(int, inboxMark);
    Rig rig;
    // Puts the history around a distant message first, so that the checks below show the dialog
    // state leading it back to the newest messages.
    rig.history->setAroundMessageId(70);
    rig.history->setDialogState(100, unread);
    QCOMPARE(rig.history->unreadCount(), storedUnread);
    QCOMPARE(rig.history->localReadMark(), localMark);
    QCOMPARE(rig.history->readMark(History::ServerInbox), inboxMark);
    QCOMPARE(rig.history->topMessageId(), 100);
    // No message has been placed, yet the top id already counts as the loaded range: newer
    // messages can follow it directly, and older ones are still to be asked for.
    QCOMPARE(rig.history->minLoadedId(), 100);
    QCOMPARE(rig.history->maxLoadedId(), 100);
    QCOMPARE(rig.history->aroundMessageId(), History::kNoAroundMessage);
    QCOMPARE(rig.history->bottomLoaded(), 1);
    QCOMPARE(rig.history->topLoaded(), 0);
}

void TestHistory::bottomLoadedPullsNewer()
{
    Rig rig;
    // Registered while the history was not at its bottom.
    for (int id : {11, 12, 14})
        rig.live(textMessage(id, kNoon + id));
    QVERIFY(rig.history->isEmpty());
    // Marks the bottom as loaded with top 10, and the history then looks for registered messages
    // with the next ids one by one.
    rig.history->setDialogState(10, 0);
    // 11 and 12 follow the top; 13 is missing, so 14 stays out.
    QCOMPARE(placedIds(rig.history), (QList<int>{11, 12}));
    // The top moves along with the messages taken in, from 10 to 12, so that 13 can continue the
    // list when it arrives.
    QCOMPARE(rig.history->topMessageId(), 12);
    QVERIFY(!rig.history->findMessage(14)->block());
}

void TestHistory::readMarksNeverLower()
{
    Rig rig;
    rig.history->setDialogState(100, 0);
    // True stands for what the own user has read according to the server, false for what the peer
    // has read. The two marks are kept apart, and each of them ignores a lower value.
    rig.history->applyReadHistory(90, true);
    QCOMPARE(rig.history->readMark(History::ServerInbox), 90);
    rig.history->applyReadHistory(80, true);
    QCOMPARE(rig.history->readMark(History::ServerInbox), 90);
    // The server's mark of 90 lies behind the local one and does not pull it back. Otherwise
    // messages the user has already seen would count as unread again.
    QCOMPARE(rig.history->localReadMark(), 100);
    rig.history->applyReadHistory(95, false);
    rig.history->applyReadHistory(60, false);
    QCOMPARE(rig.history->readMark(History::ReadByPeer), 95);
    // The local mark keeps the same rule when raised directly: 50 is below 100 and changes
    // nothing.
    rig.history->raiseLocalReadMark(50);
    QCOMPARE(rig.history->localReadMark(), 100);
}

void TestHistory::idsAtTheirLimit_data()
{
    constexpr int kMax = std::numeric_limits<qint32>::max();
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("unread");
    QTest::addColumn<QList<int>>("live");
    QTest::addColumn<int>("storedUnread");
    QTest::addColumn<int>("localMark");
    QTest::addColumn<int>("barOn");
    // Looking for the message after the top would need an id one above the largest, so the step
    // must be avoided and not merely fail to find anything.
    QTest::newRow("top at the limit") << kMax << 0 << QList<int>{} << 0 << kMax << -1;
    // The messages reach the largest id one after the other. The mark stays at the first of them,
    // so the two above it are unread and the bar stands on the lower of the two.
    QTest::newRow("last two unread")
        << kMax - 2 << 0 << QList<int>{kMax - 2, kMax - 1, kMax} << 2 << kMax - 2 << kMax - 1;
    // The mark is one below the limit, so the first unread message is the one with the largest id
    // itself.
    QTest::newRow("one unread at the top")
        << kMax << 1 << QList<int>{kMax} << 1 << kMax - 1 << kMax;
    // The difference -5 - 2147483647 is below the smallest 32-bit value, so the mark stops at that
    // value, and the unread count ends at zero.
    QTest::newRow("more unread than ids")
        << -5 << kMax << QList<int>{} << 0 << std::numeric_limits<qint32>::min() << -1;
    // Here 5 - 2147483647 = -2147483642 still fits. The count is already at its largest value when
    // the unread message 6 arrives, and it has to stay there instead of wrapping around to a
    // negative number.
    QTest::newRow("unread from the lowest mark")
        << 5 << kMax << QList<int>{6} << kMax << 5 - kMax << -1;
}

// Ids and counts come from the server: none of them may overflow, and the
// walks over ids stop at the last one.
void TestHistory::idsAtTheirLimit()
{
    QFETCH(int, top);
    QFETCH(int, unread);
    QFETCH(QList<int>, live);
    QFETCH(int, storedUnread);
    QFETCH(int, localMark);
    QFETCH(int, barOn);
    Rig rig;
    rig.history->setDialogState(top, unread);
    for (int id : live)
        rig.live(textMessage(id, kNoon, false, true));
    // The count is brought up to date before the bar, as in the other tests here.
    rig.history->updateUnreadCount();
    rig.history->updateUnreadBar();
    QCOMPARE(rig.history->unreadCount(), storedUnread);
    QCOMPARE(rig.history->localReadMark(), localMark);
    QVERIFY(barIsOn(rig.history, barOn));
    // Sets the bottom once more with the final top id, which in three of the rows is the largest
    // id there is; the call must come back.
    rig.history->setBottomLoaded(1);
    QCOMPARE(rig.history->bottomLoaded(), 1);
}

void TestHistory::deleteHistoryUpTo_data()
{
    QTest::addColumn<int>("maxId");
    QTest::addColumn<QList<int>>("placed");
    QTest::addColumn<QList<int>>("visible");
    // From the top id upwards the whole list is emptied. Below the top the items stay placed and
    // are only marked deleted: with 2 the list still holds 1, 2 and 3, but only 3 is not deleted.
    QTest::newRow("above top") << 9 << QList<int>{} << QList<int>{};
    QTest::newRow("at top") << 3 << QList<int>{} << QList<int>{};
    QTest::newRow("below top") << 2 << QList<int>{1, 2, 3} << QList<int>{3};
}

void TestHistory::deleteHistoryUpTo()
{
    QFETCH(int, maxId);
    QFETCH(QList<int>, placed);
    QFETCH(QList<int>, visible);
    Rig rig;
    // Marks the bottom as loaded below the first id, so the three live messages are placed.
    rig.history->setDialogState(0, 0);
    for (int id : {1, 2, 3})
        rig.live(textMessage(id, kNoon + id));
    rig.history->deleteHistoryUpTo(maxId);
    QCOMPARE(placedIds(rig.history), placed);
    QList<int> shown;
    for (int id : placed) {
        if (!rig.history->findMessage(id)->isDeleted())
            shown.append(id);
    }
    QCOMPARE(shown, visible);
    QCOMPARE(rig.history->deletedUpToId(), maxId);
    // Deleted messages must not count as unread, so the local mark moves up with the deletion,
    // even past the top: with 9 it is at least 9 although the newest message was 3.
    QVERIFY(rig.history->localReadMark() >= maxId);
}

void TestHistory::unreadBar_data()
{
    QTest::addColumn<bool>("outgoingLast");
    QTest::addColumn<bool>("pendingLast");
    QTest::addColumn<int>("barOn");
    QTest::newRow("incoming") << false << false << 99;
    QTest::newRow("outgoing last") << true << false << -1;
    QTest::newRow("pending last") << false << true << -1;
}

void TestHistory::unreadBar()
{
    QFETCH(bool, outgoingLast);
    QFETCH(bool, pendingLast);
    QFETCH(int, barOn);
    Rig rig;
    // Read up to 97 of 100; the page below brings 99, the oldest loaded.
    rig.history->setDialogState(100, 3);
    // The flags go together: an own message arrives as read, an incoming one as unread.
    rig.live(textMessage(100, kNoon + 100, outgoingLast, !outgoingLast));
    rig.history->prependTlMessages({textMessage(99, kNoon + 99, false, true)});
    if (pendingLast) {
        rig.model->addForwardedMessage(PeerId::User, kFriend, -1,
                                       rig.history->findMessage(99)->toHistoryMessage());
    }
    // Refreshed before the bar, because an own or a pending message at the end means that the user
    // has answered and everything before it is read.
    rig.history->updateUnreadCount();
    QCOMPARE(rig.history->minLoadedId(), 99);
    // The count stays 3 although only 99 and 100 are loaded: 98 is known from the dialog state and
    // still counts. The bar then goes to 99, the oldest unread message that is loaded.
    QCOMPARE(rig.history->unreadCount(), outgoingLast || pendingLast ? 0 : 3);
    rig.history->updateUnreadBar();
    QVERIFY(barIsOn(rig.history, barOn));
}

void TestHistory::deletedUnread_data()
{
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("barOn");
    QTest::newRow("nothing") << QList<int>{} << 4 << 97;
    // The bar moves to the first unread message left. With 97 and 98 gone that is 99, and 4 - 2 =
    // 2 remain.
    QTest::newRow("the first two") << QList<int>{97, 98} << 2 << 99;
    QTest::newRow("one in the middle") << QList<int>{98} << 3 << 97;
    QTest::newRow("the first") << QList<int>{97} << 3 << 98;
    QTest::newRow("the last") << QList<int>{100} << 3 << 97;
    // 96 is the read mark itself, so it was not counted and its deletion changes neither the count
    // nor the bar.
    QTest::newRow("a read one") << QList<int>{96} << 4 << 97;
    QTest::newRow("all unread") << QList<int>{97, 98, 99, 100} << 0 << -1;
}

// Unread messages deleted by the server leave the unread count, the chat
// list total and the unread bar.
void TestHistory::deletedUnread()
{
    QFETCH(QList<int>, deleted);
    QFETCH(int, unread);
    QFETCH(int, barOn);
    Rig rig;
    rig.history->setDialogState(96, 0);
    // Sent with the unread flag, but it does not count: the messages above the mark of 96 are
    // counted, which leaves 97 to 100, so 4.
    rig.live(textMessage(96, kNoon + 96, false, true));
    for (int id = 97; id <= 100; ++id)
        rig.live(textMessage(id, kNoon + id, false, true));
    rig.history->updateUnreadCount();
    QCOMPARE(rig.history->localReadMark(), 96);
    QCOMPARE(rig.history->unreadCount(), 4);
    // The bar is placed before the deletion, so the test sees it move or go away and not just
    // being placed for the first time.
    rig.history->updateUnreadBar();

    tl::core::TLvector<TLint> ids;
    for (int id : deleted)
        ids.append(TLint(id));
    rig.model->deleteMessages(PeerId::User, kFriend, ids);
    // Neither the count nor the bar is refreshed by the test after the deletion; deleteMessages()
    // has to do both itself.
    QCOMPARE(rig.history->unreadCount(), unread);
    // No other history of this model has unread messages, so the total of the list must equal the
    // count of this one.
    QCOMPARE(rig.model->unreadCount(0), unread);
    QVERIFY(barIsOn(rig.history, barOn));

    // A message read afterwards still counts the rest right.
    rig.history->raiseLocalReadMark(97);
    // Expected by hand from the ids above the new mark. In the row without 97 and 98 this leaves
    // 99 and 100, so 2; with nothing deleted it is 3.
    int left = 0;
    for (int id = 98; id <= 100; ++id)
        left += deleted.contains(id) ? 0 : 1;
    QCOMPARE(rig.history->unreadCount(), left);
    QCOMPARE(rig.model->unreadCount(0), left);
}

// A read message that carries the bar hands it on when deleted; the next
// unread message then moves that bar instead of adding a second one.
void TestHistory::barPassedOnByReadDeletion()
{
    Rig rig;
    rig.history->setDialogState(96, 0);
    for (int id = 96; id <= 98; ++id)
        rig.live(textMessage(id, kNoon + id, false, true));
    rig.history->updateUnreadCount();
    rig.history->updateUnreadBar();
    QVERIFY(barIsOn(rig.history, 97));
    // Read while the chat is open: the bar stays where it was.
    rig.history->applyReadHistory(98, true);
    QVERIFY(barIsOn(rig.history, 97));

    // Every message is read by now, so the bar cannot be moved by looking for the first unread
    // one. It goes to the message after the deleted one.
    rig.model->deleteMessages(PeerId::User, kFriend, {TLint(97)});
    QVERIFY(barIsOn(rig.history, 98));

    rig.live(textMessage(99, kNoon + 99, false, true));
    rig.history->updateUnreadCount();
    rig.history->updateUnreadBar();
    QVERIFY(barIsOn(rig.history, 99));
    // barIsOn() looks only at the item the history names, so each message is checked for the
    // component to find a second bar left on 98.
    QList<int> barred;
    for (int id = 96; id <= 99; ++id) {
        if (rig.history->findMessage(id)->hasComponent(HistoryItemComponent::UnreadBar))
            barred.append(id);
    }
    QCOMPARE(barred, QList<int>{99});
}

void TestHistory::barBackAfterJump_data()
{
    QTest::addColumn<bool>("barBeforePage");
    // The chat view places the bar as it asks for the newest page, the
    // histories manager once more when an older page arrives.
    QTest::newRow("placed before the page") << true;
    QTest::newRow("placed after the page") << false;
}

// A jump to a distant message takes the items out of the list and their
// bar with them; back at the newest messages, the same first unread message
// carries it again.
void TestHistory::barBackAfterJump()
{
    QFETCH(bool, barBeforePage);
    Rig rig;
    rig.history->setDialogState(96, 0);
    for (int id = 96; id <= 98; ++id)
        rig.live(textMessage(id, kNoon + id, false, true));
    rig.history->updateUnreadCount();
    rig.history->updateUnreadBar();
    QVERIFY(barIsOn(rig.history, 97));

    // Leaves the newest messages for the surroundings of message 40, which empties the list.
    rig.history->setAroundMessageId(40);
    QVERIFY(rig.history->isEmpty());
    QVERIFY(barIsOn(rig.history, -1));

    rig.history->setAroundMessageId(History::kNoAroundMessage);
    // At this moment the list is empty, so there is no item to carry the bar. The early call must
    // not stop the later one from placing it.
    if (barBeforePage)
        rig.history->updateUnreadBar();
    QList<MessagePtr> page;
    for (int id = 98; id >= 96; --id)
        page.append(textMessage(id, kNoon + id, false, true));
    // Brings the newest messages back as a page, newest first, and only then marks the bottom as
    // loaded, in the order in which an answer from the server would be handled.
    rig.history->appendTlMessages(page);
    rig.history->setBottomLoaded(1);
    QCOMPARE(placedIds(rig.history), (QList<int>{96, 97, 98}));
    // The read mark survived the jump, so 97 and 98 are still the unread ones without a new count
    // being asked for.
    QCOMPARE(rig.history->unreadCount(), 2);
    rig.history->updateUnreadBar();
    QVERIFY(barIsOn(rig.history, 97));
}

void TestHistory::resetHistory()
{
    Rig rig;
    // Together with the two calls below this gives the top, the counts, the marks and the list
    // values that differ from those of a new history, so each check after the reset shows a real
    // change.
    rig.history->setDialogState(10, 2);
    rig.live(textMessage(11, kNoon));
    rig.history->applyReadHistory(9, false);
    rig.history->reset();
    QVERIFY(rig.history->isEmpty());
    QVERIFY(!rig.history->isLoaded());
    QCOMPARE(rig.history->topMessageId(), -1);
    QCOMPARE(rig.history->minLoadedId(), -1);
    QCOMPARE(rig.history->maxLoadedId(), -1);
    QCOMPARE(rig.history->bottomLoaded(), 0);
    QCOMPARE(rig.history->aroundMessageId(), History::kNoAroundMessage);
    QVERIFY(!rig.history->lastMessage());
    QVERIFY(rig.history->lastMessageTime().isNull());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.history->readMark(i), -1);
    QCOMPARE(rig.history->unreadCount(), 0);
    // The total of the list must give back the unread messages of this history as well, or it
    // would show messages that can no longer be opened.
    QCOMPARE(rig.model->unreadCount(0), 0);
    // Resetting clears the contents but not the place: the history keeps its row after the
    // bookmarks.
    QCOMPARE(rig.history->listRow(), 1);
}

void TestHistory::joinedSinceNewestPage_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("group") << int(PeerId::Chat);
    QTest::newRow("anonymous group") << int(PeerId::AnonymousChat);
    QTest::newRow("channel") << int(PeerId::Channel);
}

// The newest page a conversation gave before the user joined it (by an
// invitation link, say) may hold nothing; once joined it is asked for again,
// once.
void TestHistory::joinedSinceNewestPage()
{
    QFETCH(int, type);
    Rig rig;
    crv::base::RVPeerData* found = rig.model->findOrCreatePeer(qint8(type), 31);
    // The pointer is tested before the call, so a peer that could not be made fails the check
    // below instead of ending the test run.
    crv::base::RVConversationPeer* peer = found ? found->toConversationPeer() : nullptr;
    QVERIFY(peer);
    peer->setRole(crv::base::RVChatParticipant::NoRole);
    History* history = rig.model->history(PeerId{qint8(type), 31}, true);
    QVERIFY(history);
    history->setBottomLoaded(1);
    // Only noted and not checked, because the test makes no claim about what a user outside is
    // told; the last line compares against it.
    const bool outsideNeeds = history->needsBottomLoad();
    peer->setRole(crv::base::RVChatParticipant::Regular);
    // The bottom was marked as loaded while the user was outside, so joining makes that page out
    // of date.
    QVERIFY(history->needsBottomLoad());
    // Going through 0 stands for a new load of the newest page, this time made by a member, and
    // that settles the request.
    history->setBottomLoaded(0);
    history->setBottomLoaded(1);
    QVERIFY(!history->needsBottomLoad());
    // Leaving again is no reason to ask for it.
    peer->setRole(crv::base::RVChatParticipant::NoRole);
    QCOMPARE(history->needsBottomLoad(), outsideNeeds);
}

void TestHistory::loadedWindow()
{
    Rig rig;
    QVERIFY(rig.history->needsBottomLoad());
    // With nothing unread there is nothing missing, even though no message is loaded.
    QVERIFY(rig.history->isUnreadLoaded());
    rig.history->setDialogState(100, 5);
    QVERIFY(!rig.history->needsBottomLoad());
    QVERIFY(rig.history->isLoadedId(100));
    QVERIFY(!rig.history->isLoadedId(99));
    // Read up to 95 on the server; only 100 is loaded.
    QVERIFY(!rig.history->isUnreadLoaded());
    // Messages 96 to 99 are unread but lie before the loaded range. Once the top is loaded too, no
    // older messages are left to ask for, so the unread ones count as loaded.
    rig.history->setTopLoaded(1);
    QVERIFY(rig.history->isUnreadLoaded());

    // A jump to a distant message drops the window but keeps the marks.
    rig.live(textMessage(101, kNoon));
    QVERIFY(!rig.history->isEmpty());
    rig.history->setAroundMessageId(40);
    QVERIFY(rig.history->isEmpty());
    QCOMPARE(rig.history->aroundMessageId(), 40);
    QCOMPARE(rig.history->bottomLoaded(), 0);
    QCOMPARE(rig.history->topLoaded(), 0);
    QCOMPARE(rig.history->minLoadedId(), -1);
    // The top id still tells what the newest message is, but it no longer belongs to a loaded
    // range, so isLoadedId() denies it below.
    QCOMPARE(rig.history->topMessageId(), 101);
    QCOMPARE(rig.history->readMark(History::ServerInbox), 95);
    QVERIFY(!rig.history->isLoadedId(101));

    // Loaded, a user, no bot, no contact, no 0x800 flag.
    QVERIFY(rig.history->canOfferContact());
    rig.live(textMessage(102, kNoon, true));
    QVERIFY(rig.history->canOfferContact());
    RVUser* user = rig.history->peer()->toUser();
    user->setReportSpamBarHidden(true);
    QVERIFY(!rig.history->canOfferContact());
    // A history just created, with no message in it and no dialog state.
    History* fresh = rig.model->history(PeerId::User, kSelf, true);
    QVERIFY(!fresh->canOfferContact());
}

void TestHistory::lastEditableMessage()
{
    Rig rig;
    // Puts the own message at an age of 1000 seconds, which has to be below the configured timeout
    // for the first checks to hold.
    crv::appClock()->setServerTime(kNoon + 1000);
    const qint32 timeout = crv::config::runtimeConfig().editMessageTimeout;
    rig.history->setDialogState(0, 0);
    HistoryBaseMessage* own = rig.live(textMessage(1, kNoon, true));
    QCOMPARE(rig.history->lastEditableMessage(), own->toHistoryMessage());
    // A newer incoming message is passed over.
    rig.live(textMessage(2, kNoon + 10));
    QCOMPARE(rig.history->lastEditableMessage(), own->toHistoryMessage());
    // Once the clock passes the timeout for the newest item, the search stops
    // there, although the own message behind it is still young enough.
    crv::appClock()->setServerTime(kNoon + 10 + timeout);
    QVERIFY(!rig.history->lastEditableMessage());
}

void TestHistory::reportsOncePerBurst()
{
    Rig rig;
    // Lets the reports caused by building the rig go out before anything is recorded.
    deliver();
    rig::RecordingMember member(&rig.context, QString(), nullptr, true);
    rig.history->setDialogState(0, 0);
    rig.live(textMessage(1, kNoon, false, true));
    rig.live(textMessage(2, kNoon + 10, false, true));
    rig.history->applyReadHistory(1, true);
    deliver();
    // Four changes in a row without the event loop running end in a single report with all their
    // flags joined. The comparison is exact, so a missing flag, an extra flag or a second report
    // each fail it.
    QCOMPARE(historyFlags(member, rig.history), History::HeightChanged | History::ItemsChanged |
                                                    History::UnreadMessageAdded |
                                                    History::ReadMarksChanged);
    QCOMPARE(peerFlags(member, rig.history->peer()), int(History::HistoryLoaded));

    member.calls.clear();
    // A read message from a page: the history reports its new height but no unread message, and
    // the peer hears that the contents changed.
    rig.history->appendTlMessages({textMessage(3, kNoon + 20)});
    deliver();
    QCOMPARE(historyFlags(member, rig.history), int(History::HeightChanged));
    QCOMPARE(peerFlags(member, rig.history->peer()), int(History::HistoryChanged));

    member.calls.clear();
    // Items are taken out and others put in before the loop runs, so the one report must still say
    // that the items changed and not just the height.
    rig.history->clearItems();
    rig.history->appendTlMessages({textMessage(4, kNoon + 30)});
    deliver();
    QVERIFY(historyFlags(member, rig.history) & History::ItemsChanged);

    member.calls.clear();
    rig.history->reset();
    deliver();
    // The reset is all the peer is told; the loss of the items is not reported to it separately.
    QCOMPARE(peerFlags(member, rig.history->peer()), int(History::HistoryReset));
}

void TestHistory::duplicateIdKeptFirst()
{
    Rig rig;
    testsupport::LogRecorder log;
    HistoryBaseMessage* first = rig.history->createMessage(textMessage(5, kNoon));
    // Built directly, because createMessage() would return the stored item for a known id and
    // never reach the check for duplicates.
    auto* second = new HistoryMessage(rig.history);
    second->setId(5);
    QVERIFY(!rig.model->registerMessage(second));
    QCOMPARE(log.count(QStringLiteral("registerMessage: message(5) already exists")), 1);
    QCOMPARE(rig.model->message(MessageKey{rig.history->peerId(), 5}), first);
    // A refused message is not taken over by the model, so it still belongs to the test.
    delete second;
}

void TestHistory::lastUnregisterDropsTable()
{
    Rig rig;
    testsupport::LogRecorder log;
    HistoryBaseMessage* item = rig.history->createMessage(textMessage(5, kNoon));
    // Unregistering does not delete the item: the pointer is used again below and registered a
    // second time.
    QVERIFY(rig.model->unregisterMessage(item));
    QVERIFY(rig.model->messages(rig.history->peerId()).isEmpty());
    QVERIFY(!rig.model->message(MessageKey{rig.history->peerId(), 5}));
    QVERIFY(!rig.model->unregisterMessage(item));
    // The number in the text is the id of the friend, whose table is gone together with its last
    // message.
    QCOMPARE(log.count(QStringLiteral("unregisterMessage: rid(2) messages table not exists")), 1);
    // The table has to exist again for the next case: with 5 in it, the failure is a missing
    // message and not a missing table, and the log text differs.
    rig.model->registerMessage(item);
    auto* other = new HistoryMessage(rig.history);
    other->setId(6);
    QVERIFY(!rig.model->unregisterMessage(other));
    QCOMPARE(log.count(QStringLiteral("unregisterMessage: message(6) not exists")), 1);
    // Never registered, so nobody else will delete it.
    delete other;
}

// The first registered message leaves while others stay: they are still
// found and listed, a duplicate of one of them is still refused, and the
// table goes with the last of them.
void TestHistory::tableKeepsOthersWhenFirstLeaves()
{
    Rig rig;
    testsupport::LogRecorder log;
    const PeerId peer = rig.history->peerId();
    HistoryBaseMessage* first = rig.history->createMessage(textMessage(5, kNoon));
    HistoryBaseMessage* second = rig.history->createMessage(textMessage(6, kNoon + 1));
    HistoryBaseMessage* third = rig.history->createMessage(textMessage(7, kNoon + 2));
    QVERIFY(rig.model->unregisterMessage(first));
    QVERIFY(!rig.model->message(MessageKey{peer, 5}));
    // Asked for right after the first one left, since the remaining messages must not depend on
    // the one that started the table.
    QCOMPARE(rig.model->message(MessageKey{peer, 6}), second);

    auto* duplicate = new HistoryMessage(rig.history);
    duplicate->setId(6);
    QVERIFY(!rig.model->registerMessage(duplicate));
    QCOMPARE(log.count(QStringLiteral("registerMessage: message(6) already exists")), 1);
    QCOMPARE(rig.model->message(MessageKey{peer, 6}), second);
    delete duplicate;

    QVERIFY(rig.model->registerMessage(first));
    // No order is promised for this list, so it is sorted by id before it is compared.
    QList<HistoryBaseMessage*> listed = rig.model->messages(peer);
    std::sort(listed.begin(), listed.end(),
              [](HistoryBaseMessage* a, HistoryBaseMessage* b) { return a->id() < b->id(); });
    QCOMPARE(listed, (QList<HistoryBaseMessage*>{first, second, third}));

    // Leaves in an order other than that of registration, so the table must not rely on the first
    // or the last one going at a particular time.
    for (HistoryBaseMessage* item : {second, first, third})
        QVERIFY(rig.model->unregisterMessage(item));
    QVERIFY(rig.model->messages(peer).isEmpty());
    QVERIFY(!rig.model->unregisterMessage(third));
    QCOMPARE(log.count(QStringLiteral("unregisterMessage: rid(2) messages table not exists")), 1);
    // Gives the three items back to the model, so they are not left without an owner when the test
    // ends.
    for (HistoryBaseMessage* item : {first, second, third})
        QVERIFY(rig.model->registerMessage(item));
}

void TestHistory::sentMessagesOrdered()
{
    Rig rig;
    HistoryBaseMessage* source = rig.history->createMessage(textMessage(5, kNoon));
    QList<HistoryMessage*> copies;
    // The negative ids are those of copies still being sent, and they are made out of order on
    // purpose.
    for (int id : {-3, -1, -2})
        copies.append(rig.history->addForwardCopy(id, source->toHistoryMessage()));
    rig.model->registerSentMessage({100, copies.at(0), nullptr, 0, {}});
    rig.model->registerSentMessage({50, copies.at(1), nullptr, 0, {}});
    rig.model->registerSentMessage({70, copies.at(2), nullptr, 0, {}});
    QList<int> ids;
    for (const SentMessage& sent : rig.model->sentMessages(rig.history->peerId()))
        ids.append(sent.message->id());
    // The result follows the message ids. By order of registration it would be -3, -1, -2, and by
    // rising random id (50, 70, 100) it would be -1, -2, -3.
    QCOMPARE(ids, (QList<int>{-3, -2, -1}));
    QVERIFY(rig.model->sentMessages(PeerId{PeerId::User, 99}).isEmpty());
    QCOMPARE(rig.model->sentMessageFor(copies.at(1)).randomId, qint64(50));
    // For a message that is not being sent the model returns a record without a message, so
    // callers test that pointer and not the random id.
    QVERIFY(!rig.model->sentMessageFor(source->toHistoryMessage()).message);
    QVERIFY(rig.history->hasSendingMessages());
}

void TestHistory::deleteMessagesRedrawsReplies()
{
    Rig rig;
    rig::RecordingMember member(&rig.context, QString(), nullptr, true);
    rig.history->setDialogState(0, 0);
    HistoryBaseMessage* reply = rig.live(textMessage(5, kNoon));
    // Message 4 was never received, but a reply can point to it. The link is made by hand here;
    // message 5 itself is an ordinary text.
    const MessageKey unknown{rig.history->peerId(), 4};
    rig.model->addLinkedMessage(unknown, reply->toHistoryMessage());
    deliver();
    member.calls.clear();

    tl::core::TLvector<TLint> ids;
    ids.append(TLint(4));
    rig.model->deleteMessages(PeerId::User, kFriend, ids);
    deliver();
    // Although there is no item 4 to delete, the reply that shows it has to be drawn again.
    QVERIFY(member.calls.contains(rig::Call{QStringLiteral("onHistoryItemUpdated"), reply, 0}));

    // A registered message is turned deleted in place and reported.
    ids[0] = TLint(5);
    rig.model->deleteMessages(PeerId::User, kFriend, ids);
    QVERIFY(reply->isDeleted());
    QCOMPARE(rig.model->message(MessageKey{rig.history->peerId(), 5}), reply);
    // No events are processed after the deletion, so this report is made during the call, unlike
    // the merged reports of the history.
    QVERIFY(member.calls.contains(rig::Call{QStringLiteral("onMessageDeleted"), reply, 0}));
    testsupport::LogRecorder log;
    // The link outlives the deletion of both messages and goes only when it is removed. The second
    // removal finds nothing and logs it, and with no link left there is nothing to update.
    QVERIFY(rig.model->removeLinkedMessage(unknown, reply->toHistoryMessage()));
    QVERIFY(!rig.model->removeLinkedMessage(unknown, reply->toHistoryMessage()));
    QCOMPARE(log.count(QStringLiteral("removeLinkedMessage() message not found")), 1);
    QVERIFY(!rig.model->updateLinkedMessages(unknown));
}

void TestHistory::clearDeletesMessages()
{
    Rig rig;
    rig.history->setDialogState(0, 0);
    rig.live(textMessage(1, kNoon));
    // Registered but not placed, so clearing has to deal with messages outside the list as well as
    // with those in it.
    rig.history->createMessage(textMessage(2, kNoon));
    // Empties the queue first, so a report found later cannot be an old one that was merely late.
    // The live message before it has changes waiting.
    deliver();
    rig::RecordingMember member(&rig.context, QString(), nullptr, true);
    rig.model->clear();
    deliver();
    // Subscribers hear that the histories were cleared, and nothing later
    // names a history that is gone.
    QVERIFY(member.calls.contains(rig::Call{QStringLiteral("onHistoryCleared"), rig.history, 0}));
    for (const rig::Call& call : member.calls)
        QVERIFY(call.name != QLatin1String("onHistoryUpdated"));
    // The list is empty altogether, so the bookmarks history that a new model starts with is gone
    // too.
    QVERIFY(rig.model->historyList(0).isEmpty());
    QVERIFY(!rig.model->history(PeerId::User, kFriend, false));
    QVERIFY(!rig.model->message(MessageKey{PeerId{PeerId::User, kFriend}, 1}));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
