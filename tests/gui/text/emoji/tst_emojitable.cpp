// The emoji table after initTable: records, skin tones, couples, selectors,
// lengths and the picker categories.
#include <QCoreApplication>
#include <QMap>
#include <QTest>

#include <algorithm>

#include "emojitestdata.h"
#include "gui/text/emoji/emoji.h"

using crv::emoji::allEmoji;
using crv::emoji::categoryList;
using crv::emoji::One;
using emojitest::text;

namespace {

constexpr int kEntries = 3129;
constexpr char32_t kTones[5] = {0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF};
constexpr int kCouples[3] = {1468, 1494, 1520};
constexpr int kNoCategory = -1;

// Category ranges: [first, last] index.
constexpr int kRanges[7][2] = {{0, 1619},    {1620, 1803}, {1804, 1918}, {1919, 2246},
                               {2247, 2371}, {2372, 2578}, {2579, 3124}};

// Base text with the modifier after its first code point, a U+FE0F that
// followed that code point dropped.
QString tonedText(const QString& base, char32_t tone)
{
    const qsizetype first = base.at(0).isHighSurrogate() ? 2 : 1;
    QString rest = base.mid(first);
    if (rest.startsWith(QChar(0xFE0F)))
        rest.remove(0, 1);
    return base.left(first) + QString::fromUcs4(&tone, 1) + rest;
}

bool isCoupleVariant(int index)
{
    return std::any_of(std::begin(kCouples), std::end(kCouples),
                       [index](int c) { return index > c && index <= c + 25; });
}

int categoryOf(const One* one)
{
    for (int k = 0; k < 7; ++k) {
        if (categoryList(k).contains(one))
            return k;
    }
    return kNoCategory;
}

}  // namespace

class TstEmojiTable : public QObject {
    Q_OBJECT

private slots:
    void indexEqualsPosition();
    void tellingRows_data();
    void tellingRows();
    void toneVariants();
    void couples_data();
    void couples();
    void needsSelectorList();
    void lengthsAndSelectors();
    void fixedPlaces_data();
    void fixedPlaces();
    void categories_data();
    void categories();
    void uncategorised();
    void sameListTwice();
    void emptyListOutside_data();
    void emptyListOutside();
};

void TstEmojiTable::indexEqualsPosition()
{
    QCOMPARE(int(allEmoji.size()), kEntries);
    QVERIFY(allEmoji.capacity() == allEmoji.size());
    for (int i = 0; i < kEntries; ++i) {
        QCOMPARE(allEmoji[size_t(i)].index, i);
        QVERIFY(!allEmoji[size_t(i)].text.isEmpty());
    }
    // The texts refer to one block, back to back.
    for (int i = 1; i < kEntries; ++i) {
        const One& prev = allEmoji[size_t(i - 1)];
        QCOMPARE(allEmoji[size_t(i)].text.constData(), prev.text.constData() + prev.text.size());
    }
}

void TstEmojiTable::tellingRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("toneBase");
    QTest::addColumn<bool>("needsSelector");
    QTest::addColumn<bool>("hasToneVariants");
    QTest::addColumn<int>("category");

    QTest::newRow("grinning") << 0 << text({0x1F600}) << -1 << false << false << 0;
    QTest::newRow("smiling") << 8 << text({0x263A}) << -1 << true << false << 0;
    QTest::newRow("thumbs up") << 137 << text({0x1F44D}) << -1 << false << true << 0;
    QTest::newRow("thumbs up light")
        << 138 << text({0x1F44D, 0x1F3FB}) << 137 << false << false << kNoCategory;
    QTest::newRow("blond man") << 433 << text({0x1F471, 0x200D, 0x2642, 0xFE0F}) << -1 << false
                               << true << 0;
    QTest::newRow("blond man light") << 434 << text({0x1F471, 0x1F3FB, 0x200D, 0x2642, 0xFE0F})
                                     << 433 << false << false << kNoCategory;
    QTest::newRow("couple light") << 1469 << text({0x1F46B, 0x1F3FB}) << -1 << false << false
                                  << kNoCategory;
    QTest::newRow("family mwgb") << 1554
                                 << text({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D,
                                          0x1F466})
                                 << -1 << false << false << 0;
    QTest::newRow("red heart") << 2579 << text({0x2764}) << -1 << true << false << 6;
    QTest::newRow("keycap 0") << 2721 << text({0x30, 0xFE0F, 0x20E3}) << -1 << false << false << 6;
    QTest::newRow("copyright") << 2779 << text({0xA9}) << -1 << true << false << 6;
    QTest::newRow("england") << 3110
                             << text(
                                    {0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F})
                             << -1 << false << false << 6;
    QTest::newRow("united states") << 3113 << text({0x1F1FA, 0x1F1F8}) << -1 << false << false << 6;
    QTest::newRow("family") << 3128 << text({0x1F46A}) << -1 << false << false << kNoCategory;
}

void TstEmojiTable::tellingRows()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, toneBase);
    QFETCH(bool, needsSelector);
    QFETCH(bool, hasToneVariants);
    QFETCH(int, category);

    const One& one = allEmoji[size_t(index)];
    QCOMPARE(emojitest::hexes(one.text), emojitest::hexes(text));
    QCOMPARE(one.toneBase ? one.toneBase->index : -1, toneBase);
    QCOMPARE(one.needsSelector, needsSelector);
    QCOMPARE(one.hasToneVariants, hasToneVariants);
    QCOMPARE(categoryOf(&one), category);
}

void TstEmojiTable::toneVariants()
{
    QMap<int, int> basesPerCategory;
    int variants = 0;
    for (int i = 0; i < kEntries; ++i) {
        const One& one = allEmoji[size_t(i)];
        if (one.toneBase) {
            ++variants;
            QVERIFY2(one.toneBase->hasToneVariants, qPrintable(QString::number(i)));
        }
        if (!one.hasToneVariants)
            continue;
        QVERIFY(!one.toneBase);
        ++basesPerCategory[categoryOf(&one)];
        QVERIFY(i + 5 < kEntries);
        for (int t = 0; t < 5; ++t) {
            const One& variant = allEmoji[size_t(i + 1 + t)];
            QCOMPARE(variant.toneBase, &one);
            QCOMPARE(emojitest::hexes(variant.text),
                     emojitest::hexes(tonedText(one.text, kTones[t])));
            QVERIFY(!variant.hasToneVariants && !variant.needsSelector);
        }
    }
    QCOMPARE(variants, 1330);
    const QMap<int, int> expected{{0, 222}, {3, 43}, {5, 1}};
    QCOMPARE(basesPerCategory, expected);
}

void TstEmojiTable::couples_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<char32_t>("couple");
    QTest::addColumn<char32_t>("first");
    QTest::addColumn<char32_t>("second");
    QTest::newRow("woman and man")
        << 1468 << char32_t(0x1F46B) << char32_t(0x1F469) << char32_t(0x1F468);
    QTest::newRow("women") << 1494 << char32_t(0x1F46D) << char32_t(0x1F469) << char32_t(0x1F469);
    QTest::newRow("men") << 1520 << char32_t(0x1F46C) << char32_t(0x1F468) << char32_t(0x1F468);
}

void TstEmojiTable::couples()
{
    QFETCH(int, index);
    QFETCH(char32_t, couple);
    QFETCH(char32_t, first);
    QFETCH(char32_t, second);

    const One& base = allEmoji[size_t(index)];
    QCOMPARE(base.text, text({couple}));
    QVERIFY(!base.hasToneVariants && !base.toneBase);
    QCOMPARE(categoryOf(&base), 0);
    for (int j = 0; j < 25; ++j) {
        const char32_t t1 = kTones[j / 5];
        const char32_t t2 = kTones[j % 5];
        const QString expected =
            t1 == t2 ? text({couple, t1}) : text({first, t1, 0x200D, 0x1F91D, 0x200D, second, t2});
        const One& one = allEmoji[size_t(index + 1 + j)];
        QCOMPARE(emojitest::hexes(one.text), emojitest::hexes(expected));
        QVERIFY(!one.toneBase && !one.hasToneVariants);
        QCOMPARE(categoryOf(&one), kNoCategory);
    }
}

void TstEmojiTable::needsSelectorList()
{
    const QList<uint> expected{
        0x263A, 0x2639,  0x2620,  0x270C,  0x261D,  0x270D,  0x1F575, 0x2618,  0x2B50,  0x26A1,
        0x2604, 0x2600,  0x26C5,  0x2601,  0x2744,  0x2603,  0x26C4,  0x2614,  0x2602,  0x2615,
        0x26BD, 0x26BE,  0x26F3,  0x1F3CB, 0x26F9,  0x1F3CC, 0x2708,  0x26F5,  0x2693,  0x26FD,
        0x26F2, 0x26FA,  0x26EA,  0x231A,  0x2328,  0x260E,  0x231B,  0x2696,  0x2699,  0x2694,
        0x26B0, 0x26B1,  0x2697,  0x2709,  0x2702,  0x2712,  0x270F,  0x2764,  0x2763,  0x262E,
        0x271D, 0x262A,  0x2638,  0x2721,  0x262F,  0x2626,  0x2648,  0x2649,  0x264A,  0x264B,
        0x264C, 0x264D,  0x264E,  0x264F,  0x2650,  0x2651,  0x2652,  0x2653,  0x269B,  0x2622,
        0x2623, 0x1F21A, 0x1F237, 0x2734,  0x3299,  0x3297,  0x1F170, 0x1F171, 0x1F17E, 0x2B55,
        0x26D4, 0x2668,  0x2757,  0x203C,  0x2049,  0x303D,  0x26A0,  0x269C,  0x267B,  0x1F22F,
        0x2747, 0x2733,  0x24C2,  0x267F,  0x1F17F, 0x1F202, 0x2139,  0x23CF,  0x25B6,  0x25C0,
        0x27A1, 0x2B05,  0x2B06,  0x2B07,  0x2197,  0x2198,  0x2199,  0x2196,  0x2195,  0x2194,
        0x21AA, 0x21A9,  0x2934,  0x2935,  0x2716,  0x2122,  0x00A9,  0x00AE,  0x3030,  0x2714,
        0x2611, 0x26AB,  0x26AA,  0x25AA,  0x25AB,  0x25FE,  0x25FD,  0x25FC,  0x25FB,  0x2B1B,
        0x2B1C, 0x2660,  0x2663,  0x2665,  0x2666,  0x1F004, 0x1F3F3};
    QList<uint> actual;
    for (const One& one : allEmoji) {
        if (!one.needsSelector)
            continue;
        const QList<uint> codePoints = one.text.toUcs4();
        QCOMPARE(codePoints.size(), 1);  // single code points, stored without U+FE0F
        actual.append(codePoints.first());
    }
    QCOMPARE(actual, expected);
}

void TstEmojiTable::lengthsAndSelectors()
{
    QMap<int, int> histogram;
    int withSelector = 0;
    int endingWithSelector = 0;
    int units = 0;
    for (const One& one : allEmoji) {
        ++histogram[int(one.text.size())];
        units += int(one.text.size());
        withSelector += one.text.contains(QChar(0xFE0F)) ? 1 : 0;
        endingWithSelector += one.text.endsWith(QChar(0xFE0F)) ? 1 : 0;
    }
    const QMap<int, int> expected{{1, 166}, {2, 1095}, {3, 42},  {4, 778}, {5, 166}, {6, 17},
                                  {7, 775}, {8, 15},   {11, 12}, {12, 60}, {14, 3}};
    QCOMPARE(histogram, expected);
    QCOMPARE(units, 12965);
    QCOMPARE(withSelector, 610);
    QCOMPARE(endingWithSelector, 591);
}

void TstEmojiTable::fixedPlaces_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("1 grinning big eyes") << 1 << text({0x1F603});
    QTest::newRow("2 grinning smiling eyes") << 2 << text({0x1F604});
    QTest::newRow("1494 women holding hands") << 1494 << text({0x1F46D});
    QTest::newRow("1520 men holding hands") << 1520 << text({0x1F46C});
    QTest::newRow("1618 gem, end of clothing") << 1618 << text({0x1F48E});
    QTest::newRow("1619 closed umbrella") << 1619 << text({0x1F302});
    QTest::newRow("1620 dog face") << 1620 << text({0x1F436});
    QTest::newRow("1803 fog") << 1803 << text({0x1F32B});
    QTest::newRow("1804 green apple") << 1804 << text({0x1F34F});
    QTest::newRow("1919 soccer ball") << 1919 << text({0x26BD});
    QTest::newRow("2247 automobile") << 2247 << text({0x1F697});
    QTest::newRow("2372 watch") << 2372 << text({0x231A});
    QTest::newRow("2578 unlocked") << 2578 << text({0x1F513});
    for (int d = 0; d <= 9; ++d)
        QTest::newRow(qPrintable(QStringLiteral("keycap %1").arg(d)))
            << 2721 + d << text({char32_t('0' + d), 0xFE0F, 0x20E3});
    QTest::newRow("keycap #") << 2733 << text({'#', 0xFE0F, 0x20E3});
    QTest::newRow("keycap *") << 2734 << text({'*', 0xFE0F, 0x20E3});
    QTest::newRow("trade mark") << 2778 << text({0x2122});
    QTest::newRow("registered") << 2780 << text({0xAE});
    QTest::newRow("white flag") << 2868 << text({0x1F3F3});
    QTest::newRow("black flag") << 2869 << text({0x1F3F4});
    QTest::newRow("pirate flag") << 2870 << text({0x1F3F4, 0x200D, 0x2620, 0xFE0F});
    QTest::newRow("chequered flag") << 2871 << text({0x1F3C1});
    QTest::newRow("triangular flag") << 2872 << text({0x1F6A9});
    QTest::newRow("rainbow flag") << 2873 << text({0x1F3F3, 0xFE0F, 0x200D, 0x1F308});
    QTest::newRow("united nations") << 2874 << text({0x1F1FA, 0x1F1F3});
    QTest::newRow("afghanistan") << 2875 << text({0x1F1E6, 0x1F1EB});
    QTest::newRow("aland islands") << 2876 << text({0x1F1E6, 0x1F1FD});
    QTest::newRow("united kingdom") << 3109 << text({0x1F1EC, 0x1F1E7});
    QTest::newRow("scotland") << 3111
                              << text({0x1F3F4, 0xE0067, 0xE0062, 0xE0073, 0xE0063, 0xE0074,
                                       0xE007F});
    QTest::newRow("wales") << 3112
                           << text({0x1F3F4, 0xE0067, 0xE0062, 0xE0077, 0xE006C, 0xE0073, 0xE007F});
    QTest::newRow("zimbabwe") << 3124 << text({0x1F1FF, 0x1F1FC});
}

void TstEmojiTable::fixedPlaces()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(emojitest::hexes(allEmoji[size_t(index)].text), emojitest::hexes(text));
}

void TstEmojiTable::categories_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("wholeRange");

    QTest::newRow("0 people") << 0 << 435 << false;
    QTest::newRow("1 nature") << 1 << 184 << true;
    QTest::newRow("2 food") << 2 << 115 << true;
    QTest::newRow("3 activities") << 3 << 113 << false;
    QTest::newRow("4 travel") << 4 << 125 << true;
    QTest::newRow("5 objects") << 5 << 202 << false;
    QTest::newRow("6 symbols") << 6 << 546 << true;
}

void TstEmojiTable::categories()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(bool, wholeRange);

    const QList<const One*>& list = categoryList(kind);
    const int first = kRanges[kind][0];
    const int last = kRanges[kind][1];
    QCOMPARE(list.size(), size);
    QCOMPARE(list.first()->index, first);
    QCOMPARE(list.capacity(), list.size());
    for (qsizetype i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1]->index < list[i]->index);

    // The list holds every entry of its range except tone variants (and, in
    // category 0, the couple variants).
    qsizetype at = 0;
    for (int i = first; i <= last; ++i) {
        const One* one = &allEmoji[size_t(i)];
        const bool listed = at < list.size() && list[at] == one;
        const bool expected = wholeRange || (!one->toneBase && !isCoupleVariant(i));
        QVERIFY2(listed == expected, qPrintable(QString::number(i)));
        if (listed)
            ++at;
    }
    QCOMPARE(at, list.size());
}

void TstEmojiTable::uncategorised()
{
    const QList<QString> texts{text({0x1F5E8}), text({0x1F491}), text({0x1F48F}), text({0x1F46A})};
    for (int i = 0; i < 4; ++i) {
        const One* one = &allEmoji[size_t(3125 + i)];
        QCOMPARE(one->text, texts[i]);
        QCOMPARE(categoryOf(one), kNoCategory);
    }
    int listed = 0;
    for (int k = 0; k < 7; ++k)
        listed += int(categoryList(k).size());
    QCOMPARE(listed, 1720);
}

void TstEmojiTable::sameListTwice()
{
    for (int k = 0; k < 7; ++k)
        QCOMPARE(&categoryList(k), &categoryList(k));
    QVERIFY(&categoryList(0) != &categoryList(1));
}

void TstEmojiTable::emptyListOutside_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("7") << 7;
    QTest::newRow("-2") << -2;
    QTest::newRow("-1") << -1;
}

void TstEmojiTable::emptyListOutside()
{
    QFETCH(int, kind);
    QVERIFY(categoryList(kind).isEmpty());
    QCOMPARE(&categoryList(kind), &categoryList(7));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::emoji::initTable();
    TstEmojiTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emojitable.moc"
