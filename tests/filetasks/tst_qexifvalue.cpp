#include "filetasks/qexifvalue.h"

#include <QTest>
#include <QTextCodec>

using crv::QExifRational;
using crv::QExifSignedRational;
using crv::QExifValue;

class TestQExifValue : public QObject {
    Q_OBJECT

private slots:
    void nullValue()
    {
        QExifValue v;
        QVERIFY(v.isNull());
        QCOMPARE(v.type(), int(QExifValue::Byte));
        QCOMPARE(v.count(), 0);
        QCOMPARE(v.toLong(), 0u);
        QVERIFY(v.toString().isEmpty());
        QVERIFY(QExifValue() == v);
        QVERIFY(!QExifValue(quint8(0)).isNull());
    }

    void shortValue()
    {
        QExifValue v(quint16(5));
        QCOMPARE(v.type(), int(QExifValue::Short));
        QCOMPARE(v.toShort(), quint16(5));
        QCOMPARE(v.toLong(), 5u);
        QCOMPARE(v.toSignedLong(), 5);
        QCOMPARE(v.toByte(), quint8(0));
        QCOMPARE(v.toShortVector(), QVector<quint16>{5});

        QExifValue two(QVector<quint16>{3, 4});
        QCOMPARE(two.count(), 2);
        QCOMPARE(two.toShort(), quint16(0));
        QCOMPARE(two.toShortVector(), (QVector<quint16>{3, 4}));
    }

    void widening_data()
    {
        QTest::addColumn<QExifValue>("value");
        QTest::addColumn<quint16>("asShort");
        QTest::addColumn<quint32>("asLong");
        QTest::addColumn<qint32>("asSigned");
        QTest::newRow("byte") << QExifValue(quint8(200)) << quint16(200) << 200u << 200;
        QTest::newRow("long") << QExifValue(quint32(70000)) << quint16(0) << 70000u << 70000;
        QTest::newRow("signed") << QExifValue(qint32(-3)) << quint16(0) << quint32(-3) << -3;
        QTest::newRow("rational") << QExifValue(QExifRational(1, 2)) << quint16(0) << 0u << 0;
        QTest::newRow("bytes") << QExifValue(QVector<quint8>{1, 2}) << quint16(0) << 0u << 0;
    }

    void widening()
    {
        QFETCH(QExifValue, value);
        QFETCH(quint16, asShort);
        QFETCH(quint32, asLong);
        QFETCH(qint32, asSigned);
        QCOMPARE(value.toShort(), asShort);
        QCOMPARE(value.toLong(), asLong);
        QCOMPARE(value.toSignedLong(), asSigned);
    }

    void rationals()
    {
        QExifValue r(QExifRational(3, 4));
        QCOMPARE(r.type(), int(QExifValue::Rational));
        QCOMPARE(r.toRational(), QExifRational(3, 4));
        QCOMPARE(r.toSignedRational(), QExifSignedRational(0, 0));
        QExifValue s(QVector<QExifSignedRational>{{-1, 2}, {5, 6}});
        QCOMPARE(s.type(), int(QExifValue::SignedRational));
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.toSignedRational(), QExifSignedRational(0, 0));
        QCOMPARE(s.toSignedRationalVector().at(0), QExifSignedRational(-1, 2));
    }

    void texts_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("ascii") << int(QExifValue::AsciiText) << QByteArray("ASCII\0\0\0", 8);
        QTest::newRow("unicode") << int(QExifValue::UnicodeText) << QByteArray("UNICODE\0", 8);
        QTest::newRow("undefined") << int(QExifValue::UndefinedText) << QByteArray(8, '\0');
    }

    void texts()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, prefix);
        QExifValue v(QStringLiteral("abc"), QExifValue::TextEncoding(encoding));
        QCOMPARE(v.type(), int(QExifValue::Undefined));
        QCOMPARE(v.toByteArray().left(8), prefix);
        QCOMPARE(v.count(), v.toByteArray().size());
        QCOMPARE(int(v.textEncoding()), encoding);
        QCOMPARE(v.toString(), QStringLiteral("abc"));
        if (encoding == QExifValue::AsciiText)
            QCOMPARE(v.count(), 11);
    }

    void jisText()
    {
        QExifValue v(QStringLiteral("abc"), QExifValue::JisText);
        if (!QTextCodec::codecForName("JIS X 0208")) {
            QVERIFY(v.isNull());
            return;
        }
        QCOMPARE(v.type(), int(QExifValue::Undefined));
        QCOMPARE(v.toByteArray().left(8), QByteArray("JIS\0\0\0\0\0", 8));
        QCOMPARE(v.textEncoding(), QExifValue::JisText);
        QCOMPARE(v.toString(), QStringLiteral("abc"));
    }

    void plainText()
    {
        QExifValue v(QStringLiteral("Grüße"));
        QCOMPARE(v.type(), int(QExifValue::Ascii));
        QCOMPARE(v.count(), int(QStringLiteral("Grüße").toUtf8().size()) + 1);
        QCOMPARE(v.toString(), QStringLiteral("Grüße"));
        QCOMPARE(v.toByteArray(), QStringLiteral("Grüße").toUtf8());
        QCOMPARE(v.textEncoding(), QExifValue::PlainText);
        QExifValue outside(QStringLiteral("x"), QExifValue::TextEncoding(9));
        QCOMPARE(outside.type(), int(QExifValue::Ascii));
        QCOMPARE(outside.count(), 2);
    }

    void undefinedWithoutText()
    {
        QExifValue prefixOnly(QByteArray("ASCII\0\0\0", 8));
        QCOMPARE(prefixOnly.textEncoding(), QExifValue::PlainText);
        QVERIFY(prefixOnly.toString().isEmpty());

        const QByteArray raw("XYZW1234abc");
        QExifValue unknown(raw);
        QCOMPARE(unknown.textEncoding(), QExifValue::PlainText);
        QVERIFY(unknown.toString().isEmpty());
        QCOMPARE(unknown.toByteArray(), raw);
        QCOMPARE(unknown.count(), raw.size());
    }

    void dateTime()
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
        QExifValue v(when);
        QCOMPARE(v.type(), int(QExifValue::Ascii));
        QCOMPARE(v.toString(), QStringLiteral("2024:03:05 07:08:09"));
        QCOMPARE(v.count(), 20);
        QCOMPARE(v.toDateTime(), when);
        QVERIFY(!QExifValue(QStringLiteral("2024:03:05")).toDateTime().isValid());
        QVERIFY(!QExifValue(quint32(1)).toDateTime().isValid());
    }

    void identity()
    {
        QExifValue a(quint32(7));
        QExifValue copy = a;
        QVERIFY(copy == a);
        QVERIFY(!(QExifValue(quint32(7)) == a));
        copy = QExifValue();
        QVERIFY(copy.isNull());
        QCOMPARE(a.toLong(), 7u);
    }
};

QTEST_GUILESS_MAIN(TestQExifValue)
#include "tst_qexifvalue.moc"
