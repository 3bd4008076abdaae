/*
 * Checks the two text formatters for call times and byte progress against fixed tables of input
 * and expected text. Each data slot fills the rows that the slot of the same name then reads one
 * at a time. The rows sit mostly at the edges: unit changes, rounding, negative input and the
 * limits of the integer types.
 */
#include "gui/core/durationtext.h"

#include <QtTest>

#include <limits>

class DurationTextTest : public QObject {
    Q_OBJECT

private slots:
    void duration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << QStringLiteral("00:00");
        QTest::newRow("under a minute") << 59 << QStringLiteral("00:59");
        QTest::newRow("minutes padded") << 65 << QStringLiteral("01:05");
        QTest::newRow("last before an hour") << 3599 << QStringLiteral("59:59");
        // The hour part appears from 3600 on and isn't padded, while minutes and seconds keep two
        // digits.
        QTest::newRow("an hour") << 3600 << QStringLiteral("1:00:00");
        QTest::newRow("hours unpadded") << 36061 << QStringLiteral("10:01:01");
        QTest::newRow("over a day in hours") << 90061 << QStringLiteral("25:01:01");
        // 2147483647 is 596523 * 3600 + 847, and 847 seconds are 14:07.
        QTest::newRow("largest") << std::numeric_limits<int>::max()
                                 << QStringLiteral("596523:14:07");
        QTest::newRow("negative as zero") << -5 << QStringLiteral("00:00");
        // The smallest int has no positive counterpart, so negating it would overflow; it has to
        // be caught as negative.
        QTest::newRow("smallest as zero")
            << std::numeric_limits<int>::min() << QStringLiteral("00:00");
    }
    void duration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(crv::gui::formatDuration(seconds), text);
    }

    void bytesProgress_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(0) << qint64(1023) << QStringLiteral("0 / 1023 bytes");
        // The total alone picks the unit for both numbers. Whole Kb are cut, so 1023 bytes show as
        // 0.
        QTest::newRow("first Kb total")
            << qint64(1023) << qint64(1024) << QStringLiteral("0 / 1 Kb");
        // One byte below 1 MB is 1023.999 Kb, cut to 1023 instead of rounding up to 1024.
        QTest::newRow("last Kb total")
            << qint64(1048575) << qint64(1048575) << QStringLiteral("1023 / 1023 Kb");
        QTest::newRow("MB") << qint64(524288) << qint64(2097152) << QStringLiteral("0.5 / 2.0 MB");
        QTest::newRow("unit by total")
            << qint64(2000) << qint64(1048576) << QStringLiteral("0.0 / 1.0 MB");
        QTest::newRow("nothing of nothing")
            << qint64(0) << qint64(0) << QStringLiteral("0 / 0 bytes");
        // There is no unit above MB, and the sizes no longer fit 32 bits: 3 * 1024 = 3072.
        QTest::newRow("over 4 GiB") << qint64(3) * 1073741824 << qint64(5) * 1073741824
                                    << QStringLiteral("3072.0 / 5120.0 MB");
        QTest::newRow("a TiB") << qint64(1) << (qint64(1) << 40)
                               << QStringLiteral("0.0 / 1048576.0 MB");
    }
    void bytesProgress()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(crv::gui::formatBytesProgress(done, total), text);
    }
};

QTEST_GUILESS_MAIN(DurationTextTest)
#include "tst_durationtext.moc"
