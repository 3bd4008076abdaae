#include "testutil.h"

#include "tl/core/tlcore.h"
#include "tl/core/tltextstream.h"

#include <QTest>
#include <QTextStream>

#include <limits>
#include <memory>

using namespace tl::core;
using namespace testutil;

using ValuePtr = std::shared_ptr<RVLObject>;
Q_DECLARE_METATYPE(ValuePtr)

namespace {

template <class T, class... A>
ValuePtr make(A&&... a)
{
    return std::make_shared<T>(std::forward<A>(a)...);
}

}  // namespace

class TestValues : public QObject {
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void readAtEnd_data();
    void readAtEnd();
    void longPartialRead();
    void boolForeignWord_data();
    void boolForeignWord();
    void stringSizes_data();
    void stringSizes();
    void stringText_data();
    void stringText();
    void stringOrder_data();
    void stringOrder();
    void scalarOrder();
    void stringConstructors();
    void stringCopyOnWrite();
    void stringReadDetaches();
    void stringFailedReadKeepsValue();
    void stringWithoutPayloadOrdering();
    void textStream_data();
    void textStream();
    void defaults();
};

// Words written, texts and size of each value type, and the round trip.
void TestValues::encodings_data()
{
    QTest::addColumn<ValuePtr>("value");
    QTest::addColumn<ValuePtr>("fresh");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("compact");

    QTest::newRow("int -1") << make<TLint>(-1) << make<TLint>() << QList<quint32>{0xffffffffu}
                            << "-1"
                            << "ffffffff";
    QTest::newRow("int min") << make<TLint>(std::numeric_limits<qint32>::min()) << make<TLint>()
                             << QList<quint32>{0x80000000u} << "-2147483648"
                             << "80000000";
    QTest::newRow("int 42") << make<TLint>(42) << make<TLint>() << QList<quint32>{42} << "42"
                            << "0000002a";
    QTest::newRow("long all bits")
        << make<TLlong>(~quint64(0)) << make<TLlong>() << QList<quint32>{0xffffffffu, 0xffffffffu}
        << "18446744073709551615"
        << "ffffffff ffffffff";
    QTest::newRow("long 0x0000000100000002")
        << make<TLlong>(0x0000000100000002ull) << make<TLlong>() << QList<quint32>{2, 1}
        << "4294967298"
        << "00000002 00000001";
    QTest::newRow("long 0") << make<TLlong>(0) << make<TLlong>(5) << QList<quint32>{0, 0} << "0"
                            << "00000000 00000000";
    QTest::newRow("double 1.0") << make<TLdouble>(1.0) << make<TLdouble>()
                                << QList<quint32>{0x00000000u, 0x3FF00000u} << "1"
                                << "00000000 3ff00000";
    QTest::newRow("double 0.1") << make<TLdouble>(0.1) << make<TLdouble>()
                                << QList<quint32>{0x9999999au, 0x3fb99999u} << "0.1"
                                << "9999999a 3fb99999";
    QTest::newRow("double 1234567") << make<TLdouble>(1234567.0) << make<TLdouble>()
                                    << QList<quint32>{0, 0x4132d687u} << "1.23457e+06"
                                    << "00000000 4132d687";
    QTest::newRow("double -2.5") << make<TLdouble>(-2.5) << make<TLdouble>()
                                 << QList<quint32>{0, 0xc0040000u} << "-2.5"
                                 << "00000000 c0040000";
    QTest::newRow("bool true") << make<TLBool>(true) << make<TLBool>()
                               << QList<quint32>{0x997275B5u} << "true"
                               << "997275b5";
    QTest::newRow("bool false") << make<TLBool>(false) << make<TLBool>(true)
                                << QList<quint32>{0xBC799737u} << "false"
                                << "bc799737";
    QTest::newRow("string empty") << make<TLstring>("") << make<TLstring>("x") << QList<quint32>{0}
                                  << "\"\""
                                  << "00000000";
    QTest::newRow("string abc") << make<TLstring>("abc") << make<TLstring>()
                                << QList<quint32>{0x63626103u} << "\"abc\""
                                << "63626103";
    QTest::newRow("string 5 bytes") << make<TLstring>("hello") << make<TLstring>()
                                    << QList<quint32>{0x6c656805u, 0x00006f6cu} << "\"hello\""
                                    << "6c656805 00006f6c";
    QTest::newRow("string utf-8") << make<TLstring>(QStringLiteral("\u00e9")) << make<TLstring>()
                                  << QList<quint32>{0x00a9c302u} << "\"\u00e9\""
                                  << "00a9c302";
    QTest::newRow("string 17 bytes")
        << make<TLstring>("abcdefghijklmnopq") << make<TLstring>()
        << QList<quint32>{0x63626111u, 0x67666564u, 0x6b6a6968u, 0x6f6e6d6cu, 0x00007170u}
        << "\"abcdefghijklmnopq\""
        << "63626111 67666564 6b6a6968 6f6e6d6c\n00007170";
}

void TestValues::encodings()
{
    QFETCH(ValuePtr, value);
    QFETCH(ValuePtr, fresh);
    QFETCH(QList<quint32>, expected);
    QFETCH(QString, text);
    QFETCH(QString, compact);
    TLstream s;
    value->write(s);
    QCOMPARE(words(s), expected);
    QCOMPARE(value->byteSize(), s.byteSize());
    QCOMPARE(value->toString(), text);
    QCOMPARE(value->valueString(), compact);
    QVERIFY(!value->isModel());
    QVERIFY(!value->isRequest());
    // Round trip.
    fresh->fromStream(s);
    QCOMPARE(s.readCursor(), s.size());
    QCOMPARE(fresh->valueString(), compact);
    QCOMPARE(fresh->toString(), text);
    TLstream again;
    fresh->write(again);
    QCOMPARE(again.toByteArray(), s.toByteArray());
}

void TestValues::readAtEnd_data()
{
    QTest::addColumn<ValuePtr>("value");
    QTest::addColumn<QString>("what");
    QTest::newRow("int") << make<TLint>() << "TLstream::operator>> : [EOS]";
    QTest::newRow("double") << make<TLdouble>() << "TLstream::operator>> : [EOS]";
    QTest::newRow("long") << make<TLlong>() << "TLstream::readOneUnit : [EOS]";
    QTest::newRow("bool") << make<TLBool>() << "TLstream::readOneUnit : [EOS]";
    QTest::newRow("string") << make<TLstring>() << "TLstream::operator>>(string) : [EOS]";
}

void TestValues::readAtEnd()
{
    QFETCH(ValuePtr, value);
    QFETCH(QString, what);
    TLstream s = streamOf({1});
    s.moveReadCursor(1);
    CHECK_THROWS(value->fromStream(s), what);
    QCOMPARE(s.readCursor(), 1);
}

void TestValues::longPartialRead()
{
    TLstream s = streamOf({0x12345678u});
    TLlong v(0xffffffffffffffffull);
    CHECK_THROWS(v.fromStream(s), "TLstream::readOneUnit : [EOS]");
    QCOMPARE(v.value, quint64(0x12345678u));
    QCOMPARE(s.readCursor(), 1);
}

void TestValues::boolForeignWord_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("what");
    QTest::newRow("zero") << 0u << "TLBool::fromStream : [bad type id : 0x00000000]";
    QTest::newRow("one") << 1u << "TLBool::fromStream : [bad type id : 0x00000001]";
    QTest::newRow("vector id") << 0x1CB5C415u << "TLBool::fromStream : [bad type id : 0x1cb5c415]";
    QTest::newRow("true id with a bit off")
        << 0x997275B4u << "TLBool::fromStream : [bad type id : 0x997275b4]";
}

void TestValues::boolForeignWord()
{
    QFETCH(quint32, word);
    QFETCH(QString, what);
    TLstream s = streamOf({word});
    TLBool b(true);
    CHECK_THROWS_AS(b.fromStream(s), TLBadTypeIdException, what);
    QCOMPARE(s.readCursor(), 1);
    QCOMPARE(b.value, true);
}

void TestValues::stringSizes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("size");
    QTest::newRow("0") << 0 << 4;
    QTest::newRow("3") << 3 << 4;
    QTest::newRow("4") << 4 << 8;
    QTest::newRow("7") << 7 << 8;
    QTest::newRow("252") << 252 << 256;
    QTest::newRow("253") << 253 << 256;
    QTest::newRow("254") << 254 << 260;
    QTest::newRow("255") << 255 << 260;
    QTest::newRow("256") << 256 << 260;
    QTest::newRow("257") << 257 << 264;
    QTest::newRow("70000") << 70000 << 70004;
}

void TestValues::stringSizes()
{
    QFETCH(int, length);
    QFETCH(int, size);
    const TLstring s(std::string(static_cast<std::size_t>(length), 'q'));
    QCOMPARE(s.byteSize(), size);
    TLstream out;
    s.write(out);
    QCOMPARE(out.byteSize(), size);
    TLstring back;
    back.fromStream(out);
    QVERIFY(back == s);
}

void TestValues::stringText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString a255(255, QLatin1Char('a'));
    const QString b256(256, QLatin1Char('b'));
    const QString e255(255, QChar(0x00e9));
    const QString e300(300, QChar(0x00e9));
    QTest::newRow("255 characters whole") << a255 << "\"" + a255 + "\"";
    QTest::newRow("256 characters cut") << b256 << "\"" + b256.left(255) + " ...\"";
    QTest::newRow("255 two-byte characters whole") << e255 << "\"" + e255 + "\"";
    QTest::newRow("300 two-byte characters cut") << e300 << "\"" + e300.left(255) + " ...\"";
    QTest::newRow("quotes inside") << "say \"hi\""
                                   << "\"say \"hi\"\"";
    QTest::newRow("percent signs") << "%1 %2"
                                   << "\"%1 %2\"";
}

void TestValues::stringText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TLstring(text).toString(), expected);
}

void TestValues::stringOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("ab < abc") << QByteArray("ab") << QByteArray("abc") << -1;
    QTest::newRow("b > abc") << QByteArray("b") << QByteArray("abc") << 1;
    QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << 0;
    QTest::newRow("empty < a") << QByteArray() << QByteArray("a") << -1;
    QTest::newRow("bytes unsigned") << QByteArray("\x80") << QByteArray("\x7f") << 1;
    QTest::newRow("NUL after prefix") << QByteArray("a\0", 2) << QByteArray("a") << 1;
}

void TestValues::stringOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);
    const TLstring x(a.toStdString());
    const TLstring y(b.toStdString());
    QCOMPARE(x < y, order < 0);
    QCOMPARE(x > y, order > 0);
    QCOMPARE(x == y, order == 0);
    QCOMPARE(y<x, order> 0);
}

void TestValues::scalarOrder()
{
    QVERIFY(TLint(-1) < TLint(1));
    QVERIFY(TLint(std::numeric_limits<qint32>::min()) < TLint(0));
    QVERIFY(TLlong(~quint64(0)) > TLlong(1));
    QVERIFY(TLlong(0x8000000000000000ull) > TLlong(0x7fffffffffffffffull));
    QVERIFY(TLint(3) == 3);
}

void TestValues::stringConstructors()
{
    QCOMPARE(TLstring().cdata(TLstring::kTypeId)->value, std::string());
    QCOMPARE(TLstring(QStringLiteral("\u00e9t\u00e9")).cdata(TLstring::kTypeId)->value,
             std::string("\xc3\xa9t\xc3\xa9"));
    QCOMPARE(TLstring("ab\0cd").cdata(TLstring::kTypeId)->value, std::string("ab"));
    QCOMPARE(TLstring(static_cast<const char*>(nullptr)).cdata(TLstring::kTypeId)->value,
             std::string());
    QCOMPARE(TLstring("").byteSize(), 4);
    const std::string binary("a\0b", 3);
    QCOMPARE(TLstring(binary).cdata(TLstring::kTypeId)->value, binary);
    QCOMPARE(TLstring(binary).typeId(), 0xB5286E24u);
    // Each new string has a payload of its own.
    const TLstring x, y;
    QVERIFY(x.cdata(TLstring::kTypeId) != y.cdata(TLstring::kTypeId));
    QCOMPARE(x.cdata(TLstring::kTypeId)->refCount(), 1);
}

void TestValues::stringCopyOnWrite()
{
    TLstring a("shared");
    const TLstringData* payload = a.cdata(TLstring::kTypeId);
    QCOMPARE(payload->refCount(), 1);
    TLstring b = a;
    QCOMPARE(b.cdata(TLstring::kTypeId), payload);
    QCOMPARE(payload->refCount(), 2);
    TLstring c;
    c = b;
    QCOMPARE(c.cdata(TLstring::kTypeId), payload);
    QCOMPARE(payload->refCount(), 3);
    // Reading through cdata never detaches.
    (void)std::as_const(c).cdata(TLstring::kTypeId)->value.size();
    QCOMPARE(payload->refCount(), 3);

    TLstringData* own = b.data(TLstring::kTypeId);
    QVERIFY(own != payload);
    QCOMPARE(own->refCount(), 1);
    QCOMPARE(payload->refCount(), 2);
    own->value = "changed";
    QCOMPARE(a.cdata(TLstring::kTypeId)->value, std::string("shared"));
    QCOMPARE(c.cdata(TLstring::kTypeId)->value, std::string("shared"));
    QCOMPARE(b.cdata(TLstring::kTypeId)->value, std::string("changed"));
    // The sole holder changes its payload in place.
    QCOMPARE(b.data(TLstring::kTypeId), own);
}

void TestValues::stringReadDetaches()
{
    TLstring a("before");
    TLstring b = a;
    TLstream s;
    s << std::string("after");
    b.fromStream(s);
    QCOMPARE(a.cdata(TLstring::kTypeId)->value, std::string("before"));
    QCOMPARE(b.cdata(TLstring::kTypeId)->value, std::string("after"));
    QCOMPARE(a.cdata(TLstring::kTypeId)->refCount(), 1);
}

void TestValues::stringFailedReadKeepsValue()
{
    TLstring a("keep");
    TLstream s = streamOf({0x000000ffu});
    CHECK_THROWS(a.fromStream(s), "TLstream::operator>>(string) : [bad first byte]");
    QCOMPARE(a.cdata(TLstring::kTypeId)->value, std::string("keep"));
    QCOMPARE(s.readCursor(), 0);
}

void TestValues::stringWithoutPayloadOrdering()
{
    TLstring a("x");
    TLstring b(std::move(a));
    CHECK_THROWS(void(a < b), "TLSharedDataType::cdata : [data == nullptr]");
    CHECK_THROWS(void(b == a), "TLSharedDataType::cdata : [data == nullptr]");
}

void TestValues::textStream_data()
{
    QTest::addColumn<ValuePtr>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int -5") << make<TLint>(-5) << "-5";
    QTest::newRow("long max") << make<TLlong>(~quint64(0)) << "18446744073709551615";
    QTest::newRow("long 7") << make<TLlong>(7) << "7";
    QTest::newRow("bool true") << make<TLBool>(true) << "1";
    QTest::newRow("bool false") << make<TLBool>(false) << "0";
    QTest::newRow("string") << make<TLstring>(QStringLiteral("gr\u00fc\u00df")) << "gr\u00fc\u00df";
    QTest::newRow("string empty") << make<TLstring>() << "";
}

void TestValues::textStream()
{
    QFETCH(ValuePtr, value);
    QFETCH(QString, expected);
    QString out;
    QTextStream ts(&out);
    ts << "[";
    if (auto* v = dynamic_cast<TLint*>(value.get()))
        ts << *v;
    if (auto* v = dynamic_cast<TLlong*>(value.get()))
        ts << *v;
    if (auto* v = dynamic_cast<TLBool*>(value.get()))
        ts << *v;
    if (auto* v = dynamic_cast<TLstring*>(value.get()))
        ts << *v;
    ts << "]";
    ts.flush();
    QCOMPARE(out, "[" + expected + "]");
}

void TestValues::defaults()
{
    QCOMPARE(TLint().value, 0);
    QCOMPARE(TLlong().value, quint64(0));
    QCOMPARE(TLdouble().value, 0.0);
    QCOMPARE(TLBool().value, false);
    QCOMPARE(TLBool().typeId(), 0xBC799737u);
    QCOMPARE(TLint().typeId(), 0xA8509BDAu);
    QCOMPARE(TLlong().typeId(), 0x22076CBAu);
    QCOMPARE(TLdouble().typeId(), 0x2210C154u);
    // A moved-from string prints nothing into a text stream.
    TLstring a("x");
    TLstring b(std::move(a));
    QString out;
    QTextStream ts(&out);
    ts << a << b;
    ts.flush();
    QCOMPARE(out, QString("x"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
