#include "testmodels.h"
#include "testutil.h"

#include "tl/core/tlcore.h"

#include <QTest>

#include <memory>
#include <utility>

using namespace tl::core;
using namespace testutil;
using testtl::TLItem;

using IntVector = TLTypeBoxed<TLvector<TLint>>;
using LongVector = TLTypeBoxed<TLvector<TLlong>>;
using StringVector = TLTypeBoxed<TLvector<TLstring>>;
using ItemVector = TLTypeBoxed<TLptrVector<TLItem>>;
using StringMap = TLTypeBoxed<TLmap<TLstring, TLstring>>;
using LongItemMap = TLTypeBoxed<TLptrMap<TLlong, TLItem>>;
using IntItemMap = TLTypeBoxed<TLptrMap<TLint, TLItem>>;

using ContainerPtr = std::shared_ptr<RVLObject>;
Q_DECLARE_METATYPE(ContainerPtr)

namespace {

template <class C>
ContainerPtr boxed(C c)
{
    return std::make_shared<C>(std::move(c));
}

// Items of a stream: a string as words.
QList<quint32> stringWords(const char* s)
{
    TLstream t;
    t << std::string(s);
    return words(t);
}

// A vector of `count` items made by `item`, and the words the items give
// written one by one with their own write().
template <class T, class Make>
std::pair<ContainerPtr, QList<quint32>> largeVector(int count, Make item)
{
    TLTypeBoxed<TLvector<T>> vector;
    TLstream oneByOne;
    for (int i = 0; i < count; ++i) {
        const T value = item(i);
        vector.append(value);
        value.write(oneByOne);
    }
    return {boxed(std::move(vector)), words(oneByOne)};
}

}  // namespace

class TestContainers : public QObject {
    Q_OBJECT

private slots:
    void emptyBoxedVector();
    void twoInts();
    void roundTrip_data();
    void roundTrip();
    void plainVectorWrites_data();
    void plainVectorWrites();
    void duplicateKey();
    void keyOrder();
    void mapTexts();
    void pointerVectorTexts();
    void mapWhereVectorExpected();
    void wrongBoxId_data();
    void wrongBoxId();
    void badCounts_data();
    void badCounts();
    void countZero();
    void bareForms();
    void itemWithUnknownId();
    void longVectorShortOfWords();
    void stringVectorBadItem();
    void rereadReplacesContent();
    void nullItems();
    void copiesShareItems();
    void boxedIsItsContainer();
};

void TestContainers::emptyBoxedVector()
{
    const IntVector v;
    TLstream s;
    v.write(s);
    QCOMPARE(words(s), (QList<quint32>{0x1CB5C415u, 0}));
    QCOMPARE(v.byteSize(), 8);
    QCOMPARE(v.typeId(), 0x1CB5C415u);
    QCOMPARE(v.valueString(), QString("1cb5c415 00000000"));
    QCOMPARE(v.toString(), QString("\n\t{typeid = 0x1cb5c415}\n\titems count = 0\n\t{\n\n\t}"));
    QVERIFY(!v.isModel());
    QVERIFY(!v.isRequest());
}

void TestContainers::twoInts()
{
    IntVector v;
    v.append(1);
    v.append(2);
    TLstream s;
    v.write(s);
    QCOMPARE(words(s), (QList<quint32>{0x1CB5C415u, 2, 1, 2}));
    QCOMPARE(v.byteSize(), 16);
    QCOMPARE(v.valueString(), QString("1cb5c415 00000002 00000001 00000002"));
    QCOMPARE(v.toString(),
             QString("\n\t{typeid = 0x1cb5c415}\n\titems count = 2\n\t{\n1 , \n\t2\n\t}"));
    IntVector back;
    back.fromStream(s);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).value, 1);
    QCOMPARE(back.at(1).value, 2);
    QCOMPARE(s.readCursor(), 4);
}

// Write, read back, same value, size equal to the bytes written.
void TestContainers::roundTrip_data()
{
    QTest::addColumn<ContainerPtr>("value");
    QTest::addColumn<ContainerPtr>("fresh");
    QTest::addColumn<QList<quint32>>("expected");

    QTest::newRow("int vector") << boxed(IntVector{-1, 0, 7}) << boxed(IntVector{})
                                << QList<quint32>{0x1CB5C415u, 3, 0xffffffffu, 0, 7};
    QTest::newRow("long vector") << boxed(LongVector{0x0000000100000002ull, ~0ull})
                                 << boxed(LongVector{})
                                 << QList<quint32>{0x1CB5C415u, 2, 2, 1, 0xffffffffu, 0xffffffffu};
    // Read four at a time, then one by one: whole runs and every remainder.
    for (int count : {4, 5, 6, 7, 9}) {
        IntVector ints;
        QList<quint32> intWords{0x1CB5C415u, quint32(count)};
        for (int i = 0; i < count; ++i) {
            ints.append(TLint(i * 0x01020304 - 5));
            intWords.append(quint32(i * 0x01020304 - 5));
        }
        QTest::addRow("int vector of %d", count) << boxed(ints) << boxed(IntVector{1}) << intWords;
    }
    // Two at a time, then the last one.
    for (int count : {1, 3, 4}) {
        LongVector longs;
        QList<quint32> longWords{0x1CB5C415u, quint32(count)};
        for (int i = 0; i < count; ++i) {
            const quint64 value = 0x8000000100000003ull * quint64(i + 1);
            longs.append(TLlong(value));
            longWords << quint32(value) << quint32(value >> 32);
        }
        QTest::addRow("long vector of %d", count)
            << boxed(longs) << boxed(LongVector{}) << longWords;
    }
    QTest::newRow("string vector")
        << boxed(StringVector{TLstring("a"), TLstring(""), TLstring("hello")})
        << boxed(StringVector{})
        << QList<quint32>{0x1CB5C415u, 3} + stringWords("a") + stringWords("") +
               stringWords("hello");
    QTest::newRow("item vector")
        << boxed(ItemVector{testtl::num(5), testtl::text("t"),
                            QSharedPointer<testtl::TL_itemEmpty>::create()})
        << boxed(ItemVector{})
        << QList<quint32>{0x1CB5C415u, 3, testtl::TL_itemNum::kId, 5, testtl::TL_itemText::kId} +
               stringWords("t") + QList<quint32>{testtl::TL_itemEmpty::kId};
    QTest::newRow("empty item vector") << boxed(ItemVector{}) << boxed(ItemVector{testtl::num(1)})
                                       << QList<quint32>{0x1CB5C415u, 0};
    StringMap sm;
    sm.insert(TLstring("k"), TLstring("v"));
    sm.insert(TLstring("a"), TLstring("b"));
    QTest::newRow("string map") << boxed(sm) << boxed(StringMap{})
                                << QList<quint32>{0x2DC6D526u, 2} + stringWords("a") +
                                       stringWords("b") + stringWords("k") + stringWords("v");
    LongItemMap lm;
    lm.insert(TLlong(~0ull), testtl::num(1));
    lm.insert(TLlong(3), testtl::text("x"));
    QTest::newRow("long to item map")
        << boxed(lm) << boxed(LongItemMap{})
        << QList<quint32>{0x2DC6D526u, 2, 3, 0, testtl::TL_itemText::kId} + stringWords("x") +
               QList<quint32>{0xffffffffu, 0xffffffffu, testtl::TL_itemNum::kId, 1};
    IntItemMap im;
    im.insert(TLint(1), testtl::num(10));
    im.insert(TLint(-1), testtl::num(20));
    QTest::newRow("int to item map")
        << boxed(im) << boxed(IntItemMap{})
        << QList<quint32>{
               0x2DC6D526u, 2, 0xffffffffu, testtl::TL_itemNum::kId, 20, 1, testtl::TL_itemNum::kId,
               10};
    QTest::newRow("empty map") << boxed(StringMap{}) << boxed(sm) << QList<quint32>{0x2DC6D526u, 0};
}

void TestContainers::roundTrip()
{
    QFETCH(ContainerPtr, value);
    QFETCH(ContainerPtr, fresh);
    QFETCH(QList<quint32>, expected);
    TLstream s;
    value->write(s);
    QCOMPARE(words(s), expected);
    QCOMPARE(value->byteSize(), s.byteSize());
    fresh->fromStream(s);
    QCOMPARE(s.readCursor(), s.size());
    QCOMPARE(fresh->valueString(), value->valueString());
    QCOMPARE(fresh->toString(), value->toString());
    QCOMPARE(fresh->byteSize(), s.byteSize());
    TLstream again;
    fresh->write(again);
    QCOMPARE(again.toByteArray(), s.toByteArray());
}

// Vectors of plain words go out in one step: the same words as item by
// item, wherever the write cursor stands and whoever shares the words.
void TestContainers::plainVectorWrites_data()
{
    QTest::addColumn<ContainerPtr>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("items");

    QTest::newRow("int") << boxed(IntVector{-1, 0, 7, 0x7fffffff}) << 4
                         << QList<quint32>{0xffffffffu, 0, 7, 0x7fffffffu};
    QTest::newRow("long") << boxed(LongVector{0x0000000100000002ull, ~0ull, 0}) << 3
                          << QList<quint32>{2, 1, 0xffffffffu, 0xffffffffu, 0, 0};
    QTest::newRow("double") << boxed(TLTypeBoxed<TLvector<TLdouble>>{1.0, -0.5}) << 2
                            << QList<quint32>{0, 0x3ff00000u, 0, 0xbfe00000u};
    QTest::newRow("bool") << boxed(TLTypeBoxed<TLvector<TLBool>>{true, false, true}) << 3
                          << QList<quint32>{0x997275B5u, 0xBC799737u, 0x997275B5u};
    QTest::newRow("empty int") << boxed(IntVector{}) << 0 << QList<quint32>{};
    // Long enough for the bulk loop, with every length of tail after it.
    for (int count : {1024, 1025, 1026, 1027}) {
        const auto ints = largeVector<TLint>(count, [](int i) { return TLint(i * -40503 + 7); });
        QTest::addRow("int %d", count) << ints.first << count << ints.second;
        const auto longs = largeVector<TLlong>(
            count, [](int i) { return TLlong(quint64(i) * 0x9E3779B97F4A7C15ull); });
        QTest::addRow("long %d", count) << longs.first << count << longs.second;
        const auto doubles =
            largeVector<TLdouble>(count, [](int i) { return TLdouble((i - 512) * -1.25e-3); });
        QTest::addRow("double %d", count) << doubles.first << count << doubles.second;
        const auto bools = largeVector<TLBool>(count, [](int i) { return TLBool(i % 3 == 1); });
        QTest::addRow("bool %d", count) << bools.first << count << bools.second;
    }
}

void TestContainers::plainVectorWrites()
{
    QFETCH(ContainerPtr, value);
    QFETCH(QList<quint32>, items);
    QFETCH(int, count);
    const QList<quint32> written = QList<quint32>{0x1CB5C415u, quint32(count)} + items;
    const int total = int(written.size());
    // Appended to an empty stream.
    TLstream s;
    value->write(s);
    QCOMPARE(words(s), written);
    QCOMPARE(value->byteSize(), s.byteSize());
    QCOMPARE(s.writeCursor(), total);

    // Over a shared stream, from its second word and past its end.
    TLstream base = streamOf({0xaa, 0xbb, 0xcc});
    TLstream over = base;
    over.moveWriteCursor(1);
    value->write(over);
    QCOMPARE(words(base), (QList<quint32>{0xaa, 0xbb, 0xcc}));
    QCOMPARE(words(over), QList<quint32>{0xaa} + written);
    QCOMPARE(over.writeCursor(), 1 + total);

    // Inside a larger stream: the words after it stay.
    TLstream inside(total + 2);
    inside[total + 1] = 0x55;
    inside.moveWriteCursor(1);
    value->write(inside);
    QCOMPARE(words(inside), QList<quint32>{0} + written + QList<quint32>{0x55});
}

void TestContainers::duplicateKey()
{
    TLstream s = streamOf(QList<quint32>{0x2DC6D526u, 2} + stringWords("a") + stringWords("1") +
                          stringWords("a") + stringWords("2"));
    StringMap m;
    m.fromStream(s);
    QCOMPARE(m.size(), 1);
    QCOMPARE(m.value(TLstring("a")).cdata(TLstring::kTypeId)->value, std::string("2"));
    QCOMPARE(s.readCursor(), s.size());
}

void TestContainers::keyOrder()
{
    StringMap m;
    m.insert(TLstring("b"), TLstring("2"));
    m.insert(TLstring("abc"), TLstring("3"));
    m.insert(TLstring("ab"), TLstring("1"));
    TLstream s;
    m.write(s);
    QCOMPARE(words(s),
             (QList<quint32>{0x2DC6D526u, 3} + stringWords("ab") + stringWords("1") +
              stringWords("abc") + stringWords("3") + stringWords("b") + stringWords("2")));
    // Scalar keys: signed for TLint, unsigned for TLlong.
    IntItemMap im;
    im.insert(TLint(5), testtl::num(0));
    im.insert(TLint(-5), testtl::num(0));
    QCOMPARE(im.firstKey().value, -5);
    LongItemMap lm;
    lm.insert(TLlong(0x8000000000000000ull), testtl::num(0));
    lm.insert(TLlong(1), testtl::num(0));
    QCOMPARE(lm.firstKey().value, quint64(1));
}

void TestContainers::mapTexts()
{
    StringMap m;
    m.insert(TLstring("b"), TLstring("2"));
    m.insert(TLstring("a"), TLstring("1"));
    QCOMPARE(m.toString(),
             QString("\n\t{typeid = 0x2dc6d526}\n\t{\n\"a\" -> \"1\" , \n\t\"b\" -> \"2\"\n\t}"));
    QCOMPARE(m.valueString(), QString("2dc6d526 00000002 00006101 00003101 00006201 00003201"));
    IntItemMap im;
    im.insert(TLint(4), testtl::num(9));
    QCOMPARE(im.toString(), QString("\n\t{typeid = 0x2dc6d526}\n\t{\n4 -> \t[num] = 9\n\t}"));
    QCOMPARE(im.valueString(), QString("2dc6d526 00000001 00000004 00000009"));
    QCOMPARE(StringMap().toString(), QString("\n\t{typeid = 0x2dc6d526}\n\t{\n\n\t}"));
}

void TestContainers::pointerVectorTexts()
{
    ItemVector v{testtl::num(1), testtl::text("z")};
    QCOMPARE(v.toString(), QString("\n\t{typeid = 0x1cb5c415}\n\titems count = 2\n\t{\n"
                                   "\t[num] = 1 , \n\t\t[text] = \"z\"\n\t}"));
    QCOMPARE(v.valueString(), QString("1cb5c415 00000002 00000001 00007a01"));
}

void TestContainers::mapWhereVectorExpected()
{
    TLstream s = streamOf({0x2DC6D526u, 0});
    IntVector v{1};
    CHECK_THROWS_AS(v.fromStream(s), TLBadTypeIdException,
                    "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                    "0x2dc6d526)]");
    QCOMPARE(s.readCursor(), 1);
    QCOMPARE(v.size(), 1);
}

void TestContainers::wrongBoxId_data()
{
    QTest::addColumn<ContainerPtr>("container");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("what");
    QTest::newRow("vector meets map id")
        << boxed(ItemVector{}) << 0x2DC6D526u
        << "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: 0x2dc6d526)]";
    QTest::newRow("map meets vector id")
        << boxed(StringMap{}) << 0x1CB5C415u
        << "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, bad id: 0x1cb5c415)]";
    QTest::newRow("pointer map meets 0")
        << boxed(LongItemMap{}) << 0u
        << "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, bad id: 0x00000000)]";
}

void TestContainers::wrongBoxId()
{
    QFETCH(ContainerPtr, container);
    QFETCH(quint32, word);
    QFETCH(QString, what);
    TLstream s = streamOf({word, 0});
    CHECK_THROWS_AS(container->fromStream(s), TLBadTypeIdException, what);
    QCOMPARE(s.readCursor(), 1);
}

void TestContainers::badCounts_data()
{
    QTest::addColumn<ContainerPtr>("container");
    QTest::addColumn<QList<quint32>>("content");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("cursor");
    const quint32 vec = 0x1CB5C415u, map = 0x2DC6D526u;
    QTest::newRow("vector -1") << boxed(IntVector{}) << QList<quint32>{vec, 0xffffffffu, 1}
                               << "TLvector::fromStream : [items count < 0]" << 2;
    QTest::newRow("pointer vector -1") << boxed(ItemVector{}) << QList<quint32>{vec, 0xffffffffu}
                                       << "TLptrVector::fromStream : [items count < 0]" << 2;
    QTest::newRow("map -1") << boxed(StringMap{}) << QList<quint32>{map, 0xffffffffu}
                            << "TLmap::fromStream : [items count < 0]" << 2;
    QTest::newRow("pointer map -1") << boxed(IntItemMap{}) << QList<quint32>{map, 0x80000000u}
                                    << "TLptrMap::fromStream : [items count < 0]" << 2;
    QTest::newRow("vector count over words left")
        << boxed(IntVector{}) << QList<quint32>{vec, 3, 1, 2}
        << "TLvector::fromStream : [items count > available]" << 2;
    QTest::newRow("vector huge count")
        << boxed(StringVector{}) << QList<quint32>{vec, 0x7fffffffu, 0}
        << "TLvector::fromStream : [items count > available]" << 2;
    QTest::newRow("pointer vector huge count")
        << boxed(ItemVector{}) << QList<quint32>{vec, 0x7fffffffu}
        << "TLptrVector::fromStream : [items count > available]" << 2;
    QTest::newRow("map huge count") << boxed(StringMap{}) << QList<quint32>{map, 0x10000000u, 0}
                                    << "TLmap::fromStream : [items count > available]" << 2;
    QTest::newRow("pointer map huge count")
        << boxed(LongItemMap{}) << QList<quint32>{map, 2, 0}
        << "TLptrMap::fromStream : [items count > available]" << 2;
    QTest::newRow("count missing")
        << boxed(IntVector{}) << QList<quint32>{vec} << "TLstream::operator>> : [EOS]" << 1;
    QTest::newRow("map value missing")
        << boxed(StringMap{}) << QList<quint32>{map, 1} + stringWords("k")
        << "TLstream::operator>>(string) : [EOS]" << 3;
    QTest::newRow("pointer map value missing") << boxed(IntItemMap{}) << QList<quint32>{map, 1, 7}
                                               << "TLstream::operator[] : [invalid position]" << 3;
}

void TestContainers::badCounts()
{
    QFETCH(ContainerPtr, container);
    QFETCH(QList<quint32>, content);
    QFETCH(QString, what);
    QFETCH(int, cursor);
    TLstream s = streamOf(content);
    CHECK_THROWS(container->fromStream(s), what);
    QCOMPARE(s.readCursor(), cursor);
}

void TestContainers::countZero()
{
    TLstream s = streamOf({0x1CB5C415u, 0, 0x2DC6D526u, 0, 0xabcdu});
    IntVector v{4, 5};
    v.fromStream(s);
    QVERIFY(v.isEmpty());
    QCOMPARE(s.readCursor(), 2);
    StringMap m;
    m.insert(TLstring("x"), TLstring("y"));
    m.fromStream(s);
    QVERIFY(m.isEmpty());
    QCOMPARE(s.readCursor(), 4);
}

void TestContainers::bareForms()
{
    TLvector<TLint> v{3};
    TLstream s;
    v.write(s);
    QCOMPARE(words(s), (QList<quint32>{1, 3}));
    QCOMPARE(v.byteSize(), 8);
    QCOMPARE(v.typeId(), 0x1CB5C415u);
    QCOMPARE(v.valueString(), QString("00000001 00000003"));
    QCOMPARE(v.toString(), QString("\titems count = 1\n\t{\n3\n\t}"));
    TLvector<TLint> back;
    back.fromStream(s);
    QCOMPARE(back.size(), 1);
    QCOMPARE((TLmap<TLstring, TLstring>().byteSize()), 4);
    QCOMPARE((TLptrMap<TLint, TLItem>().typeId()), 0x2DC6D526u);
    QCOMPARE(TLptrVector<TLItem>().valueString(), QString("00000000"));
}

void TestContainers::itemWithUnknownId()
{
    TLstream s = streamOf({0x1CB5C415u, 3, testtl::TL_itemNum::kId, 1, 0xdeadbeefu, 0, 0});
    ItemVector v;
    CHECK_THROWS_AS(v.fromStream(s), TLBadTypeIdException,
                    "TLItem::create : [bad type id : 0xdeadbeef]");
    QCOMPARE(s.readCursor(), 4);
    QCOMPARE(v.size(), 3);
    QVERIFY(v.at(0));
    QCOMPARE(v.at(0)->asItemNum()->num.value, 1);
    QVERIFY(v.at(1).isNull());
    QVERIFY(v.at(2).isNull());
}

void TestContainers::longVectorShortOfWords()
{
    // Two items fit the one-word-per-item check but need four words.
    TLstream s = streamOf({0x1CB5C415u, 2, 5, 0, 6});
    LongVector v;
    CHECK_THROWS(v.fromStream(s), "TLstream::readOneUnit : [EOS]");
    QCOMPARE(v.size(), 2);
    QCOMPARE(v.at(0).value, quint64(5));
    QCOMPARE(v.at(1).value, quint64(6));  // the low half read before the failure
    QCOMPARE(s.readCursor(), 5);
}

void TestContainers::stringVectorBadItem()
{
    TLstream s =
        streamOf(QList<quint32>{0x1CB5C415u, 2} + stringWords("ok") + QList<quint32>{0x000000ffu});
    StringVector v;
    CHECK_THROWS(v.fromStream(s), "TLstream::operator>>(string) : [bad first byte]");
    QCOMPARE(v.size(), 2);
    QCOMPARE(v.at(0).cdata(TLstring::kTypeId)->value, std::string("ok"));
    QCOMPARE(v.at(1).cdata(TLstring::kTypeId)->value, std::string());
    QCOMPARE(s.readCursor(), 3);
}

void TestContainers::rereadReplacesContent()
{
    IntVector v{9, 9, 9};
    TLstream s = streamOf({0x1CB5C415u, 1, 4});
    v.fromStream(s);
    QCOMPARE(v.size(), 1);
    QCOMPARE(v.at(0).value, 4);
    // Items read are whole items: the list grows, is copied and compares as
    // one made item by item.
    TLstream five = streamOf({0x1CB5C415u, 5, 1, 2, 3, 4, 5});
    v.fromStream(five);
    const IntVector before = v;
    v.append(6);
    QCOMPARE(static_cast<const QList<TLint>&>(v), (QList<TLint>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(before.size(), 5);
    const RVLObject& last = before.at(4);
    QCOMPARE(last.toString(), TLint(5).toString());

    // A shared map is emptied without touching the other copy.
    StringMap m;
    m.insert(TLstring("old"), TLstring("1"));
    const StringMap copy = m;
    TLstream t = streamOf(QList<quint32>{0x2DC6D526u, 1} + stringWords("new") + stringWords("2"));
    m.fromStream(t);
    QCOMPARE(m.size(), 1);
    QVERIFY(m.contains(TLstring("new")));
    QCOMPARE(copy.size(), 1);
    QVERIFY(copy.contains(TLstring("old")));
}

void TestContainers::nullItems()
{
    ItemVector v{testtl::num(1), QSharedPointer<TLItem>()};
    TLstream s;
    CHECK_THROWS(v.write(s), "TLptrVector::write : [null item]");
    CHECK_THROWS(v.byteSize(), "TLptrVector::byteSize : [null item]");
    QCOMPARE(v.valueString(), QString("1cb5c415 00000002 00000001 "));
    QCOMPARE(v.toString(), QString("\n\t{typeid = 0x1cb5c415}\n\titems count = 2\n\t{\n"
                                   "\t[num] = 1 , \n\t\n\t}"));
    IntItemMap m;
    m.insert(TLint(1), QSharedPointer<TLItem>());
    CHECK_THROWS(m.write(s), "TLptrMap::write : [null item]");
    CHECK_THROWS(m.byteSize(), "TLptrMap::byteSize : [null item]");
    QCOMPARE(m.valueString(), QString("2dc6d526 00000001 00000001 "));
}

void TestContainers::copiesShareItems()
{
    ItemVector a{testtl::num(1), testtl::num(2)};
    const ItemVector b = a;
    QCOMPARE(a.at(0).data(), b.at(0).data());
    QCOMPARE(a.constData(), b.constData());  // one storage block
    a.append(testtl::num(3));                // detaches a only
    QCOMPARE(b.size(), 2);
    QCOMPARE(a.at(1).data(), b.at(1).data());
}

void TestContainers::boxedIsItsContainer()
{
    // A boxed container is its bare container and a Qt container.
    IntVector boxed{1, 2};
    TLvector<TLint>& bare = boxed;
    QList<TLint>& list = boxed;
    QCOMPARE(bare.TLvector<TLint>::byteSize(), 12);
    QCOMPARE(bare.byteSize(), 16);  // virtual: the boxed form
    QCOMPARE(list.size(), 2);
    const IntVector fromBare(bare);
    QCOMPARE(fromBare.size(), 2);
    // Virtual calls through the root take the boxed form.
    RVLObject& root = boxed;
    QCOMPARE(root.byteSize(), 16);
}

QTEST_GUILESS_MAIN(TestContainers)
#include "tst_containers.moc"
