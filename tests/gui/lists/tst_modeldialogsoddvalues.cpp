// The chat list model over a real context on loopback when the server's
// conversation pages carry odd values: one conversation twice in a page,
// conversations of peers the client was never told about, unread counts
// below zero and at the top of the range, dates at the ends of the range.

#include "listrig.h"

#include "base/context/context.h"
#include "base/history/history.h"
#include "gui/lists/modeldialogs.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QTest>

#include <limits>

using crv::ModelDialogs;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using tl::core::TLint;

namespace {

constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

QSharedPointer<tl::conversation::TLConversation> entry(const QSharedPointer<tl::TLPeer>& peer,
                                                       qint32 top, qint32 date, qint32 unread)
{
    return QSharedPointer<tl::conversation::TL_conversation>::create(
        peer, TLint(top), TLint(date), TLint(date), TLint(unread),
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create());
}

}  // namespace

class TestModelDialogsOddValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        if (!rig_.start(&reason))
            QFAIL(qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init() { rig_.begin(); }
    void cleanup()
    {
        rig_.unwatch();
        rig_.end();
    }

    void oddPage();
    void unreadCounts_data();
    void unreadCounts();

private:
    // Fetches every page into a fresh model of the chats list.
    void fetchAll(ModelDialogs& model)
    {
        rig_.watch(&model);
        model.fetchMore({});
        QTRY_VERIFY_WITH_TIMEOUT(!model.canFetchMore({}), kWait);
    }

    ListRig rig_;
};

// The same conversation twice, peers never named and dates at both ends:
// one row per known peer, each its history's list row.
void TestModelDialogsOddValues::oddPage()
{
    rig_.person(200, QStringLiteral("Twice"));
    rig_.person(201, QStringLiteral("Early"));
    rig_.person(202, QStringLiteral("Late"));
    rig_.store->setConversations({
        entry(msgrig::userPeer(200), 9, 1700001000, 1),
        entry(msgrig::userPeer(202), 9, 2000000000, 0),
        entry(msgrig::userPeer(200), 9, 1700000900, 1),
        entry(msgrig::userPeer(7777), 9, 1700000800, 3),
        entry(QSharedPointer<tl::TL_peerChat>::create(TLint(8888)), 9, 1700000700, 2),
        entry(msgrig::userPeer(201), 9, kMin, 0),
    });
    ModelDialogs model(rig_.context.get(), 0);
    fetchAll(model);
    const QList<PeerId> rows = listrig::peerIds(model);
    QCOMPARE(rows.count(user(200)), 1);
    QCOMPARE(rows.count(user(201)), 1);
    QCOMPARE(rows.count(user(202)), 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const PeerId peer = model.index(row, 0).data(256).value<PeerId>();
        QCOMPARE(rig_.model()->history(peer, false)->listRow(), row);
    }
    QCOMPARE(rig_.model()->history(user(200), false)->unreadCount(), 1);
    QVERIFY(rig_.model()->totalUnreadCount() >= 0);
}

// Unread counts of the list: none below zero, the largest kept.
void TestModelDialogsOddValues::unreadCounts_data()
{
    QTest::addColumn<QList<qint32>>("counts");
    QTest::addColumn<QList<qint32>>("shown");
    QTest::newRow("negative") << QList<qint32>{-5, 2} << QList<qint32>{0, 2};
    QTest::newRow("smallest") << QList<qint32>{kMin, 2} << QList<qint32>{0, 2};
    QTest::newRow("largest twice") << QList<qint32>{kMax, kMax} << QList<qint32>{kMax, kMax};
}

void TestModelDialogsOddValues::unreadCounts()
{
    QFETCH(QList<qint32>, counts);
    QFETCH(QList<qint32>, shown);
    QList<QSharedPointer<tl::conversation::TLConversation>> page;
    for (int i = 0; i < counts.size(); ++i) {
        rig_.person(300 + i, QStringLiteral("P%1").arg(i));
        page.append(entry(msgrig::userPeer(300 + i), kMax, 1700001000 - i, counts.at(i)));
    }
    rig_.store->setConversations(page);
    ModelDialogs model(rig_.context.get(), 0);
    fetchAll(model);
    for (int i = 0; i < counts.size(); ++i)
        QCOMPARE(rig_.model()->history(user(300 + i), false)->unreadCount(), shown.at(i));
    QVERIFY(rig_.model()->totalUnreadCount() >= 0);
}

QTEST_MAIN(TestModelDialogsOddValues)
#include "tst_modeldialogsoddvalues.moc"
