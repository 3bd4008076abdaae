/*
 * Checks the source of local file ids, which are negative and count down. One test feeds fixed
 * numbers to firstLocalFileId and compares the start value it derives. The other lets a worker
 * thread and the main thread draw 20000 ids each at the same time, joins the worker, and looks for
 * duplicates and for a falling order within each thread.
 */
#include "app/core/numbers.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <climits>

class TestLocalFileId : public QObject {
    Q_OBJECT

private slots:
    void firstValue_data()
    {
        QTest::addColumn<qint32>("drawn");
        QTest::addColumn<qint64>("first");
        QTest::newRow("zero") << qint32(0) << qint64(-1);
        QTest::newRow("one") << qint32(1) << qint64(-2);
        // The sign is dropped before the remainder by 2048 is taken: -1 counts as 1 and gives -1 -
        // 1 = -2. Masking the low bits would give 2047 and so -2048.
        QTest::newRow("minus one") << qint32(-1) << qint64(-2);
        QTest::newRow("2047") << qint32(2047) << qint64(-2048);
        QTest::newRow("2048 wraps") << qint32(2048) << qint64(-1);
        QTest::newRow("maximum") << qint32(INT_MAX) << qint64(-2048);
        QTest::newRow("minimum") << qint32(INT_MIN) << qint64(-1);
    }

    void firstValue()
    {
        QFETCH(qint32, drawn);
        QFETCH(qint64, first);
        QCOMPARE(crv::base::firstLocalFileId(drawn), first);
    }

    void distinctAcrossThreads()
    {
        const int perThread = 20000;
        QVector<qint64> worker;
        QThread* thread = QThread::create([&worker] {
            for (int i = 0; i < perThread; ++i)
                worker.append(crv::base::nextLocalFileId());
        });
        QVector<qint64> gui;
        thread->start();
        for (int i = 0; i < perThread; ++i)
            gui.append(crv::base::nextLocalFileId());
        // worker is filled by the other thread, so it may be read only after this join.
        QVERIFY(thread->wait(30000));
        delete thread;

        QSet<qint64> all;
        for (qint64 id : gui + worker) {
            QVERIFY(id < 0);
            all.insert(id);
        }
        QCOMPARE(all.size(), 2 * perThread);
        // Each thread sees its own ids decrease.
        for (int i = 1; i < perThread; ++i) {
            QVERIFY(gui[i] < gui[i - 1]);
            QVERIFY(worker[i] < worker[i - 1]);
        }
        const qint64 next = crv::base::nextLocalFileId();
        QVERIFY(next < *std::min_element(gui.begin(), gui.end()));
        QVERIFY(next < *std::min_element(worker.begin(), worker.end()));
    }
};

QTEST_GUILESS_MAIN(TestLocalFileId)
#include "tst_localfileid.moc"
