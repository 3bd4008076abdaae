// The transport's wide integer values: words on the stream, texts, type ids
// and the end-of-stream failure.

#include "tl/core/rvexception.h"
#include "tl/schema/transport/wideint.h"

#include <QTest>
#include "tests/tl/schema/wordutil.h"

using tl::core::RVLObject;
using tl::core::TLint128;
using tl::core::TLint256;
using tl::core::TLstream;

namespace {

using schematest::words;

using schematest::streamOf;

QString zeros(int groups)
{
    QStringList parts;
    for (int i = 0; i < groups; ++i)
        parts << QStringLiteral("00000000");
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class TransportValuesTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("toString");
        QTest::addColumn<QString>("valueString");
        QTest::addColumn<QString>("expectedToString");
        QTest::addColumn<QString>("expectedValue");
        const TLint128 mixed({1, 10, 4294967295u, 0});
        QTest::newRow("int128 mixed") << mixed.toString() << mixed.valueString()
                                      << QStringLiteral("00000001 0000000a ffffffff 00000000")
                                      << QStringLiteral("00000001 0000000a ffffffff 00000000");
        const TLint128 zero128;
        QTest::newRow("int128 zero")
            << zero128.toString() << zero128.valueString() << zeros(4) << zeros(4);
        const TLint256 zero256;
        QTest::newRow("int256 zero") << zero256.toString() << zero256.valueString()
                                     << QStringLiteral("0x") + zeros(8) << zeros(8);
        const TLint256 mixed256({0xdeadbeefu, 1, 2, 3, 4, 5, 6, 0x80000000u});
        QTest::newRow("int256 mixed")
            << mixed256.toString() << mixed256.valueString()
            << QStringLiteral(
                   "0xdeadbeef 00000001 00000002 00000003 00000004 00000005 "
                   "00000006 80000000")
            << QStringLiteral(
                   "deadbeef 00000001 00000002 00000003 00000004 00000005 "
                   "00000006 80000000");
    }

    void texts()
    {
        QFETCH(QString, toString);
        QFETCH(QString, valueString);
        QFETCH(QString, expectedToString);
        QFETCH(QString, expectedValue);
        QCOMPARE(toString, expectedToString);
        QCOMPARE(valueString, expectedValue);
    }

    void valueKinds_data()
    {
        QTest::addColumn<quint32>("typeId");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<bool>("model");
        QTest::addColumn<bool>("request");
        QTest::addColumn<quint32>("expectedId");
        QTest::addColumn<int>("expectedSize");
        const TLint128 a;
        const TLint256 b;
        const RVLObject& ra = a;
        const RVLObject& rb = b;
        QTest::newRow("int128") << ra.typeId() << ra.byteSize() << ra.isModel() << ra.isRequest()
                                << 0x4bb5362bu << 16;
        QTest::newRow("int256") << rb.typeId() << rb.byteSize() << rb.isModel() << rb.isRequest()
                                << 0x0929c32fu << 32;
    }

    void valueKinds()
    {
        QFETCH(quint32, typeId);
        QFETCH(int, byteSize);
        QFETCH(bool, model);
        QFETCH(bool, request);
        QFETCH(quint32, expectedId);
        QFETCH(int, expectedSize);
        QCOMPARE(typeId, expectedId);
        QCOMPARE(byteSize, expectedSize);
        QVERIFY(!model);
        QVERIFY(!request);
    }

    void wordsInHeldOrder()
    {
        // No constructor id: the words alone, word 0 first, each read back in place.
        TLstream stream;
        TLint128({0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}).write(stream);
        TLint256({1, 2, 3, 4, 5, 6, 7, 8}).write(stream);
        QCOMPARE(words(stream), (QList<quint32>{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u,
                                                1, 2, 3, 4, 5, 6, 7, 8}));
        TLint128 a;
        TLint256 b;
        a.fromStream(stream);
        b.fromStream(stream);
        QCOMPARE(stream.readCursor(), 12);
        QCOMPARE(a, TLint128({0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}));
        QCOMPARE(b, TLint256({1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(!(a == TLint128({0x11111111u, 0x22222222u, 0x33333333u, 0x44444445u})));
    }

    void bytesKeepTheirOrder()
    {
        QByteArray bytes;
        for (int i = 0; i < 32; ++i)
            bytes.append(char(i + 1));
        const TLint128 a = TLint128::fromBytes(bytes);
        const TLint256 b = TLint256::fromBytes(bytes);
        // Byte 0 is the low byte of word 0.
        QCOMPARE(a.words[0], 0x04030201u);
        QCOMPARE(a.words[3], 0x100f0e0du);
        QCOMPARE(b.words[7], 0x201f1e1du);
        QCOMPARE(a.toBytes(), bytes.left(16));
        QCOMPARE(b.toBytes(), bytes);
        TLstream stream;
        a.write(stream);
        QCOMPARE(stream.toByteArray(), bytes.left(16));
    }

    void shortStreamFailsAfterConsumingIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("available");
        QTest::newRow("int128, 3 words") << 128 << 3;
        QTest::newRow("int128, none") << 128 << 0;
        QTest::newRow("int256, 7 words") << 256 << 7;
    }

    void shortStreamFailsAfterConsumingIt()
    {
        QFETCH(int, kind);
        QFETCH(int, available);
        QList<quint32> list;
        for (int i = 0; i < available; ++i)
            list << quint32(i + 1);
        TLstream stream = streamOf(list);
        try {
            if (kind == 128) {
                TLint128 value;
                value.fromStream(stream);
            } else {
                TLint256 value;
                value.fromStream(stream);
            }
            QFAIL("read past the end");
        } catch (const RVException& e) {
            QCOMPARE(e.message(), std::string("EOS"));
        }
        QCOMPARE(stream.readCursor(), available);
    }
};

QTEST_APPLESS_MAIN(TransportValuesTest)
#include "tst_transportvalues.moc"
