// Own messages sent while the other side writes too, over the wire: the
// Context's stream takes the pushes of the loopback update service. The
// server may file the other side's message first and echo the own one
// afterwards; once confirmed, every message stands in the order of its id,
// as a reload of the conversation would show it.

// The handler rig pushes every update through the loopback server.
#define HANDLERRIG_OVER_WIRE

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvmodel.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "tests/base/updates/handlerrig.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

namespace {

using crv::base::History;
using crv::base::HistoryBaseMessage;
using namespace streamrig;
namespace up = tl::updates;

constexpr qint32 kSelf = 1;
// A chat the list never showed, opened afresh (a bot's, say).
constexpr qint32 kFresh = 9;

// Pushed message ids, each with the index of the own message it confirms.
using Pushes = QList<QPair<qint32, int>>;

QSharedPointer<tl::TLMessage> message(qint32 id, bool outgoing, qint32 other = kFriend)
{
    return QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(outgoing ? kSelf : other), msgrig::userPeer(outgoing ? other : kSelf),
        TLint(1700000000 + id), msgrig::richText(QStringLiteral("m%1").arg(id)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

QSharedPointer<up::TL_userUpdateNewMessage> newMessage(qint32 id, bool outgoing,
                                                       qint64 randomId = 0, qint32 other = kFriend)
{
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message(id, outgoing, other), TLlong(quint64(randomId)), TLint(0));
}

}  // namespace

class TestPendingOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void echoAfterOtherSide_data();
    void echoAfterOtherSide();
    void firstPageOfAFreshChat_data();
    void firstPageOfAFreshChat();
    void olderPageOfAFreshChat();
    void newestPageBeforeTheEcho();

private:
    handlerrig::HandlerRig rig_;
    History* history_ = nullptr;
};

void TestPendingOrder::initTestCase()
{
    QVERIFY(rig_.prepareStorage());
}

void TestPendingOrder::init()
{
    rig_.start();
    rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    history_ = rig_.model->history(::PeerId::User, kFriend, true);
    QVERIFY(history_);
    history_->setBottomLoaded(1);
    rig_.applyUser(newMessage(20, false));
    QCOMPARE(historyIds(history_), QList<qint32>{20});
}

void TestPendingOrder::cleanup()
{
    history_ = nullptr;
    rig_.stop();
}

// pending: own messages filed as the controller files them (local ids -3,
// -4, ..., random ids 700, 701, ...); pushes: in arrival order, an id with
// the index of the pending message it confirms (-1: the other side's).
void TestPendingOrder::echoAfterOtherSide_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<Pushes>("pushes");
    QTest::addColumn<QList<qint32>>("ids");

    QTest::newRow("the other side's older message came first")
        << 1 << Pushes{{31, -1}, {32, 0}} << QList<qint32>{20, 31, 32};
    QTest::newRow("two of theirs came first")
        << 1 << Pushes{{31, -1}, {32, -1}, {33, 0}} << QList<qint32>{20, 31, 32, 33};
    QTest::newRow("theirs is newer") << 1 << Pushes{{31, -1}, {30, 0}} << QList<qint32>{20, 30, 31};
    QTest::newRow("two own, theirs between")
        << 2 << Pushes{{31, 0}, {32, -1}, {33, 1}} << QList<qint32>{20, 31, 32, 33};
    QTest::newRow("two own, theirs first, own echoes in turn")
        << 2 << Pushes{{31, -1}, {32, 0}, {33, 1}} << QList<qint32>{20, 31, 32, 33};
}

void TestPendingOrder::echoAfterOtherSide()
{
    QFETCH(int, pending);
    QFETCH(Pushes, pushes);
    QFETCH(QList<qint32>, ids);

    QList<HistoryBaseMessage*> own;
    for (int i = 0; i < pending; ++i) {
        HistoryBaseMessage* item = rig_.model->addMessage(message(-3 - i, true), false);
        QVERIFY(item && item->toHistoryMessage());
        rig_.model->registerSentMessage(
            crv::base::SentMessage{700 + i, item->toHistoryMessage(), nullptr, 0, {}});
        own.append(item);
    }
    for (const auto& [id, index] : std::as_const(pushes))
        rig_.applyUser(newMessage(id, index >= 0, index >= 0 ? 700 + index : 0));

    QCOMPARE(historyIds(history_), ids);
    // The own items are the ones completed, not copies.
    for (const auto& [id, index] : std::as_const(pushes)) {
        if (index >= 0)
            QCOMPARE(own.at(index)->id(), id);
    }
    // The last message of the chat list is the newest.
    QCOMPARE(history_->lastMessage() ? history_->lastMessage()->id() : 0, ids.last());
}

// The first own message of a chat never listed, answered at once: the first
// page, asked for after sending, may bring the own message and the answer
// before or after their pushes. The chat's last message is the answer
// whatever the order; an older message never takes its place.
void TestPendingOrder::firstPageOfAFreshChat_data()
{
    QTest::addColumn<QStringList>("events");
    // The own message already stands in the chat, at its bottom.
    QTest::addColumn<bool>("placed");
    const QString page = QStringLiteral("page");
    const QString echo = QStringLiteral("echo");
    const QString answer = QStringLiteral("answer");
    QTest::newRow("page first") << QStringList{page, echo, answer} << false;
    QTest::newRow("page between") << QStringList{echo, page, answer} << false;
    QTest::newRow("page last") << QStringList{echo, answer, page} << false;
    // The pending item goes from its block, which it leaves empty.
    QTest::newRow("page first, own message shown") << QStringList{page, echo, answer} << true;
}

void TestPendingOrder::firstPageOfAFreshChat()
{
    QFETCH(QStringList, events);
    QFETCH(bool, placed);
    rig_.model->addUser(msgrig::userRecord(kFresh, kOrganization, QStringLiteral("Bot")), true);
    History* fresh = rig_.model->history(::PeerId::User, kFresh, true);
    QVERIFY(fresh);
    if (placed)
        fresh->setBottomLoaded(1);
    HistoryBaseMessage* own = rig_.model->addMessage(message(-3, true, kFresh), false);
    QVERIFY(own && own->toHistoryMessage());
    rig_.model->registerSentMessage(
        crv::base::SentMessage{700, own->toHistoryMessage(), nullptr, 0, {}});
    QCOMPARE(fresh->lastMessage(), own);
    // Laid out, as a shown chat is.
    fresh->resizeToWidth(600);

    for (const QString& event : std::as_const(events)) {
        if (event == QLatin1String("page")) {
            // Newest first, as the server pages.
            fresh->prependTlMessages({message(2, false, kFresh), message(1, true, kFresh)});
            fresh->setTopLoaded(1);
        } else if (event == QLatin1String("echo")) {
            rig_.applyUser(newMessage(1, true, 700, kFresh));
        } else {
            rig_.applyUser(newMessage(2, false, 0, kFresh));
        }
        QVERIFY(fresh->lastMessage());
    }
    QCOMPARE(fresh->lastMessage()->id(), 2);
    QVERIFY(!fresh->lastMessage()->isOutgoing());
    // One item per message: the own one stands once.
    QCOMPARE(rig_.model->message(crv::base::MessageKey{::PeerId{::PeerId::User, kFresh}, 1})
                 ->isOutgoing(),
             true);
    QVERIFY(!rig_.model->message(crv::base::MessageKey{::PeerId{::PeerId::User, kFresh}, -3}));
    // The chat shows each message once, in no empty block, and the blocks
    // follow one another at the heights of what they hold.
    QCOMPARE(historyIds(fresh), (QList<qint32>{1, 2}));
    int y = fresh->blocks().isEmpty() ? 0 : fresh->blocks().first()->top();
    for (crv::base::HistoryBlock* block : fresh->blocks()) {
        QVERIFY(!block->isEmpty());
        QCOMPARE(block->top(), y);
        const int stored = block->height();
        QCOMPARE(block->layout(fresh->width()), stored);
        y += block->height();
    }
    QCOMPARE(fresh->height(), y + fresh->blocks().first()->top());
}

// Scrolling up a chat the list never showed: an older page leaves the last
// message as it was.
void TestPendingOrder::olderPageOfAFreshChat()
{
    rig_.model->addUser(msgrig::userRecord(kFresh, kOrganization, QStringLiteral("Bot")), true);
    History* fresh = rig_.model->history(::PeerId::User, kFresh, true);
    QVERIFY(fresh);
    fresh->prependTlMessages({message(4, false, kFresh), message(3, true, kFresh)});
    QVERIFY(fresh->lastMessage());
    QCOMPARE(fresh->lastMessage()->id(), 4);
    fresh->prependTlMessages({message(2, false, kFresh), message(1, true, kFresh)});
    fresh->setTopLoaded(1);
    QCOMPARE(historyIds(fresh), (QList<qint32>{1, 2, 3, 4}));
    QCOMPARE(fresh->lastMessage()->id(), 4);
}

// Sharing a contact into a chat never listed opens that chat at once: its
// newest page brings the server's copy of the own message before the push,
// and the pending item the page placed goes when the push comes. The copy
// is the chat's last message then, not none.
void TestPendingOrder::newestPageBeforeTheEcho()
{
    rig_.model->addUser(msgrig::userRecord(kFresh, kOrganization, QStringLiteral("Bot")), true);
    History* fresh = rig_.model->history(::PeerId::User, kFresh, true);
    QVERIFY(fresh);
    HistoryBaseMessage* own = rig_.model->addMessage(message(-3, true, kFresh), false);
    QVERIFY(own && own->toHistoryMessage());
    rig_.model->registerSentMessage(
        crv::base::SentMessage{700, own->toHistoryMessage(), nullptr, 0, {}});
    fresh->resizeToWidth(600);

    // The newest page, as the histories manager files it.
    fresh->prependTlMessages({message(1, true, kFresh)});
    fresh->setTopLoaded(1);
    fresh->setBottomLoaded(1);
    rig_.applyUser(newMessage(1, true, 700, kFresh));

    QCOMPARE(historyIds(fresh), QList<qint32>{1});
    QVERIFY(fresh->lastMessage());
    QCOMPARE(fresh->lastMessage(),
             rig_.model->message(crv::base::MessageKey{::PeerId{::PeerId::User, kFresh}, 1}));
}

QTEST_MAIN(TestPendingOrder)
#include "tst_pendingorder.moc"
