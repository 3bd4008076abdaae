// Hexadecimal texts read as 64-bit values, most significant digit first.

#include "tl/core/hex.h"
#include "tl/core/rvexception.h"
#include "tl/core/values.h"

#include <QTest>

using tl::core::hexCharToByte;
using tl::core::TLlong;

class TestHexValues : public QObject {
    Q_OBJECT

private slots:
    void fromHexBigEndian_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint64>("value");
        QTest::newRow("empty") << QByteArray() << quint64(0);
        QTest::newRow("ff") << QByteArray("ff") << quint64(255);
        QTest::newRow("14 leading zeros") << QByteArray("00000000000000ff") << quint64(255);
        QTest::newRow("16 digits")
            << QByteArray("0123456789abcdef") << Q_UINT64_C(0x0123456789abcdef);
        QTest::newRow("all ones") << QByteArray("ffffffffffffffff") << ~quint64(0);
    }
    void fromHexBigEndian()
    {
        QFETCH(QByteArray, text);
        QFETCH(quint64, value);
        QCOMPARE(TLlong::fromHexBigEndian(text).value, value);
    }

    void fingerprintOnTheWire()
    {
        // Read big-endian, written low word first.
        tl::core::TLstream s;
        TLlong::fromHexBigEndian("0123456789abcdef").write(s);
        QCOMPARE(quint32(s[0]), 0x89abcdefu);
        QCOMPARE(quint32(s[1]), 0x01234567u);
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("what");
        QTest::newRow("17 digits")
            << QByteArray("00000000000000000")
            << QStringLiteral(
                   "TLlong::fromHexBigEndian : [bad hex string size \"00000000000000000\"]");
        QTest::newRow("upper case")
            << QByteArray("FF") << QStringLiteral("hexCharToByte() : [bad hex char]");
        QTest::newRow("blank") << QByteArray("f f")
                               << QStringLiteral("hexCharToByte() : [bad hex char]");
        QTest::newRow("x prefix") << QByteArray("0xff")
                                  << QStringLiteral("hexCharToByte() : [bad hex char]");
    }
    void refusedTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, what);
        try {
            TLlong::fromHexBigEndian(text);
            QFAIL("accepted");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    void digits()
    {
        const char* digits = "0123456789abcdef";
        for (int i = 0; i < 16; ++i)
            QCOMPARE(int(hexCharToByte(digits[i])), i);
        for (char c : {'g', 'A', 'F', '/', ':', '`', '\0'})
            QVERIFY_THROWS_EXCEPTION(RVException, hexCharToByte(c));
    }
};

QTEST_APPLESS_MAIN(TestHexValues)
#include "tst_hexvalues.moc"
