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

// Pushed message ids, each with the index of the own message it confirms.
using Pushes = QList<QPair<qint32, int>>;

QSharedPointer<tl::TLMessage> message(qint32 id, bool outgoing)
{
    return QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(outgoing ? kSelf : kFriend), msgrig::userPeer(outgoing ? kFriend : kSelf),
        TLint(1700000000 + id), msgrig::richText(QStringLiteral("m%1").arg(id)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

QSharedPointer<up::TL_userUpdateNewMessage> newMessage(qint32 id, bool outgoing,
                                                       qint64 randomId = 0)
{
    return QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message(id, outgoing), TLlong(quint64(randomId)), TLint(0));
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
            crv::base::SentMessage{700 + i, item->toHistoryMessage(), nullptr});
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

QTEST_MAIN(TestPendingOrder)
#include "tst_pendingorder.moc"
