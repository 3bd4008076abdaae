#include "base/values/callparticipantid.h"

#include <QMap>
#include <QtTest>

using crv::base::CallParticipantId;

class CallParticipantIdTest : public QObject {
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<qint32>("typeA");
        QTest::addColumn<qint64>("idA");
        QTest::addColumn<qint32>("typeB");
        QTest::addColumn<qint64>("idB");
        QTest::addColumn<int>("order");  // -1 a < b, 0 equal, 1 b < a
        QTest::newRow("equal") << 1 << qint64(5) << 1 << qint64(5) << 0;
        QTest::newRow("same id, other type") << 0 << qint64(5) << 2 << qint64(5) << -1;
        QTest::newRow("type before id") << 0 << qint64(900) << 1 << qint64(3) << -1;
        QTest::newRow("ids signed") << 1 << qint64(-7) << 1 << qint64(2) << -1;
        QTest::newRow("larger id") << 2 << qint64(8) << 2 << qint64(4) << 1;
    }
    void compare()
    {
        QFETCH(qint32, typeA);
        QFETCH(qint64, idA);
        QFETCH(qint32, typeB);
        QFETCH(qint64, idB);
        QFETCH(int, order);
        const CallParticipantId a(typeA, idA);
        const CallParticipantId b(typeB, idB);
        QCOMPARE(a == b, order == 0);
        QCOMPARE(a != b, order != 0);
        QCOMPARE(a < b, order < 0);
        QCOMPARE(b<a, order> 0);
    }

    void nullAndFields()
    {
        QVERIFY(CallParticipantId().isNull());
        QCOMPARE(CallParticipantId().type(), 0);
        QVERIFY(CallParticipantId(2, 0).isNull());
        const CallParticipantId anonymous(1, -3);
        QVERIFY(!anonymous.isNull());
        QCOMPARE(anonymous.type(), 1);
        QCOMPARE(anonymous.id(), -3);

        QMap<CallParticipantId, int> byId;
        byId.insert({1, 4}, 1);
        byId.insert({0, 9}, 2);
        byId.insert({1, 4}, 3);
        QCOMPARE(byId.size(), 2);
        QCOMPARE(byId.firstKey(), CallParticipantId(0, 9));
        QCOMPARE(byId.value({1, 4}), 3);
    }
};

QTEST_GUILESS_MAIN(CallParticipantIdTest)
#include "tst_callparticipantid.moc"
