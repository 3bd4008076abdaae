// The generated emoji matcher: edge cases, the Unicode emoji data read at test
// time, and a fuzz run against the reference matcher.
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

#include "emojitestdata.h"
#include "gui/text/emoji/emoji.h"

using crv::emoji::allEmoji;
using crv::emoji::matchSequence;
using emojitest::hexes;
using emojitest::text;

namespace {

constexpr int kUntouched = -7;

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString s;
    for (const char16_t u : codeUnits)
        s += QChar(u);
    return s;
}

// Result + 1 of the entry with exactly this text.
int resultOf(const QString& entryText)
{
    for (const crv::emoji::One& one : allEmoji) {
        if (one.text == entryText)
            return one.index + 1;
    }
    return -1000;
}

// Runs the matcher on a copy in a heap buffer of exactly the text's size, so
// that a read at or past end is caught by AddressSanitizer.
struct Exact {
    explicit Exact(const QString& s) : size(s.size()), data(new QChar[size_t(s.size())])
    {
        std::copy(s.constBegin(), s.constEnd(), data.get());
    }
    const QChar* begin() const { return data.get(); }
    const QChar* end() const { return data.get() + size; }
    qsizetype size;
    std::unique_ptr<QChar[]> data;
};

const emojitest::ReferenceMatcher& reference()
{
    static const emojitest::ReferenceMatcher matcher;
    return matcher;
}

const QList<emojitest::Line>& unicodeLines()
{
    static const QList<emojitest::Line> lines =
        emojitest::readEmojiTest(QStringLiteral(BRIVOLA_EMOJI_TEST_FILE));
    return lines;
}

QSet<QString> tableKeys()
{
    QSet<QString> keys;
    for (const crv::emoji::One& one : allEmoji)
        keys.insert(emojitest::withoutSelectors(one.text));
    return keys;
}

}  // namespace

class TstEmojiMatcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void edgeCases_data();
    void edgeCases();
    void everyEntryReachable();
    void tableTextsAreQualified();
    void unicodeLinesInTable();
    void otherUnicodeLines();
    void fuzz();
};

void TstEmojiMatcher::initTestCase()
{
    QVERIFY2(!unicodeLines().isEmpty(), BRIVOLA_EMOJI_TEST_FILE " (Debian package unicode-data)");
}

void TstEmojiMatcher::edgeCases_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("length");  // kUntouched: nothing written

    const char32_t fe0f = 0xFE0F;
    const char32_t zwj = 0x200D;
    const char32_t man = 0x1F468;
    const char32_t woman = 0x1F469;
    const char32_t girl = 0x1F467;
    const char32_t boy = 0x1F466;
    const QString england = text({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F});
    const QString kiss = text({woman, zwj, 0x2764, fe0f, zwj, 0x1F48B, zwj, woman});
    const QString familyMwg = text({man, zwj, woman, zwj, girl});

    QTest::newRow("empty range") << QString() << 0 << kUntouched;
    QTest::newRow("grinning, x") << text({0x1F600, 'x'}) << 1 << 2;
    QTest::newRow("grinning, two selectors") << text({0x1F600, fe0f, fe0f}) << 1 << 3;
    QTest::newRow("selector between halves") << units({0xD83D, 0xFE0F, 0xDE00}) << 1 << 3;
    QTest::newRow("red heart") << text({0x2764}) << 2580 << 1;
    QTest::newRow("red heart, selector") << text({0x2764, fe0f}) << 2580 << 2;
    QTest::newRow("copyright bare") << text({0xA9}) << 0 << kUntouched;
    QTest::newRow("copyright, x") << text({0xA9, 'x'}) << 0 << kUntouched;
    QTest::newRow("trade mark bare") << text({0x2122}) << 0 << kUntouched;
    QTest::newRow("copyright, selector") << text({0xA9, fe0f}) << 2780 << 2;
    QTest::newRow("trade mark, selector") << text({0x2122, fe0f}) << 2779 << 2;
    QTest::newRow("registered, selector") << text({0xAE, fe0f}) << 2781 << 2;
    QTest::newRow("family mwgb") << text({man, zwj, woman, zwj, girl, zwj, boy}) << 1555 << 11;
    QTest::newRow("family mwg, trailing zwj")
        << familyMwg + QChar(0x200D) << resultOf(familyMwg) << 8;
    QTest::newRow("kiss") << kiss << resultOf(kiss) << 11;
    QTest::newRow("kiss without selector")
        << emojitest::withoutSelectors(kiss) << resultOf(kiss) << 10;
    QTest::newRow("england") << england << 3111 << 14;
    QTest::newRow("black flag, one tag")
        << text({0x1F3F4, 0xE0067}) << resultOf(text({0x1F3F4})) << 2;
    QTest::newRow("united states") << text({0x1F1FA, 0x1F1F8}) << 3114 << 4;
    QTest::newRow("UU") << text({0x1F1FA, 0x1F1FA}) << 0 << kUntouched;
    QTest::newRow("one regional indicator") << text({0x1F1FA}) << 0 << kUntouched;
    QTest::newRow("1") << QStringLiteral("1") << 0 << kUntouched;
    QTest::newRow("10") << QStringLiteral("10") << 0 << kUntouched;
    QTest::newRow("keycap 1") << text({'1', 0x20E3}) << 2723 << 2;
    QTest::newRow("# alone") << QStringLiteral("#") << 0 << kUntouched;
    QTest::newRow("# selector") << text({'#', fe0f}) << 0 << kUntouched;
    QTest::newRow("# keycap") << text({'#', 0x20E3}) << 2734 << 2;
    QTest::newRow("# selector keycap") << text({'#', fe0f, 0x20E3}) << 2734 << 3;
    QTest::newRow("# selector keycap selector") << text({'#', fe0f, 0x20E3, fe0f}) << 2734 << 4;
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << 0 << kUntouched;
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << 0 << kUntouched;
    QTest::newRow("lone selector") << text({fe0f}) << 0 << kUntouched;
    QTest::newRow("thumbs up, tone") << text({0x1F44D, 0x1F3FD}) << 141 << 4;
    QTest::newRow("thumbs up, half of a pair at end")
        << units({0xD83D, 0xDC4D, 0xD83C}) << 138 << 2;
    QTest::newRow("man, zwj, end") << text({man, zwj}) << resultOf(text({man})) << 2;
    QTest::newRow("plain letter") << QStringLiteral("a") << 0 << kUntouched;
}

void TstEmojiMatcher::edgeCases()
{
    QFETCH(QString, input);
    QFETCH(int, result);
    QFETCH(int, length);

    const Exact exact(input);
    int written = kUntouched;
    QCOMPARE(matchSequence(exact.begin(), exact.end(), &written), result);
    QCOMPARE(written, length);
    QCOMPARE(matchSequence(exact.begin(), exact.end(), nullptr), result);
    QCOMPARE(reference().match(exact.begin(), exact.end(), nullptr), result);
}

void TstEmojiMatcher::everyEntryReachable()
{
    for (const crv::emoji::One& one : allEmoji) {
        QString input = one.text;
        const bool strict =
            input == text({0xA9}) || input == text({0xAE}) || input == text({0x2122});
        if (strict)
            input += QChar(0xFE0F);
        const Exact exact(input);
        int length = kUntouched;
        QCOMPARE(matchSequence(exact.begin(), exact.end(), &length), one.index + 1);
        QCOMPARE(length, int(input.size()));
    }
}

void TstEmojiMatcher::tableTextsAreQualified()
{
    QHash<QString, QString> qualified;  // key -> fully-qualified text, Emoji 12.1 or lower
    for (const emojitest::Line& line : unicodeLines()) {
        if (line.status == QLatin1String("fully-qualified") && line.upTo12_1())
            qualified.insert(emojitest::withoutSelectors(line.text), line.text);
    }
    const QString eyeBubble = text({0x1F441, 0x200D, 0x1F5E8});
    for (const crv::emoji::One& one : allEmoji) {
        const QString key = emojitest::withoutSelectors(one.text);
        QVERIFY2(qualified.contains(key), qPrintable(hexes(one.text)));
        // Single code points and the eye in a speech bubble are stored without
        // U+FE0F; every other text is the fully-qualified one.
        if (one.text.toUcs4().size() == 1 || one.text == eyeBubble)
            QCOMPARE(one.text, key);
        else
            QCOMPARE(hexes(one.text), hexes(qualified.value(key)));
    }
}

void TstEmojiMatcher::unicodeLinesInTable()
{
    const QSet<QString> keys = tableKeys();
    const QSet<QString> bare{text({0xA9}), text({0xAE}), text({0x2122})};
    int checked = 0;
    for (const emojitest::Line& line : unicodeLines()) {
        if (line.status == QLatin1String("component") || !line.upTo12_1())
            continue;
        const QString key = emojitest::withoutSelectors(line.text);
        if (!keys.contains(key))
            continue;
        const Exact exact(line.text);
        int length = kUntouched;
        const int result = matchSequence(exact.begin(), exact.end(), &length);
        const QString where = QStringLiteral("line %1: %2").arg(line.number).arg(hexes(line.text));
        if (bare.contains(line.text)) {
            QVERIFY2(result == 0 && length == kUntouched, qPrintable(where));
        } else {
            const crv::emoji::One* one = result > 0 ? &allEmoji[size_t(result - 1)] : nullptr;
            QVERIFY2(one && emojitest::withoutSelectors(one->text) == key, qPrintable(where));
            QVERIFY2(length == int(line.text.size()), qPrintable(where));
        }
        ++checked;
    }
    QVERIFY(checked > 3129);
}

void TstEmojiMatcher::otherUnicodeLines()
{
    const QSet<QString> keys = tableKeys();
    int leftOutUpTo12_1 = 0;
    int others = 0;
    for (const emojitest::Line& line : unicodeLines()) {
        if (keys.contains(emojitest::withoutSelectors(line.text)))
            continue;
        if (line.status == QLatin1String("fully-qualified") && line.upTo12_1())
            ++leftOutUpTo12_1;
        ++others;
        const Exact exact(line.text);
        int length = kUntouched;
        int expectedLength = kUntouched;
        const int result = matchSequence(exact.begin(), exact.end(), &length);
        QVERIFY2(result == reference().match(exact.begin(), exact.end(), &expectedLength),
                 qPrintable(QString::number(line.number)));
        QCOMPARE(length, expectedLength);
    }
    QCOMPARE(leftOutUpTo12_1, 49);
    QVERIFY(others > 49);
}

void TstEmojiMatcher::fuzz()
{
    // Fragments: every line of emoji-test.txt, prose, and stray units.
    QList<QString> pieces;
    for (const emojitest::Line& line : unicodeLines())
        pieces.append(line.text);
    const QList<QString> extra{QStringLiteral("a"),       QStringLiteral(" "),
                               QStringLiteral("Hello, "), QStringLiteral("\u043f\u0440\u0438"),
                               QStringLiteral("#"),       QStringLiteral("1"),
                               QString(QChar(0xFE0F)),    QString(QChar(0x200D)),
                               QString(QChar(0x20E3)),    QString(QChar(0xD83D)),
                               QString(QChar(0xDE00)),    QString(QChar(0xA9))};
    QRandomGenerator random(20240611);
    const emojitest::ReferenceMatcher& ref = reference();
    qint64 positions = 0;
    for (int round = 0; round < 200000; ++round) {
        QString s;
        const int count = 1 + int(random.bounded(4));
        for (int i = 0; i < count; ++i) {
            const bool stray = random.bounded(4) == 0;
            s +=
                stray ? extra[random.bounded(extra.size())] : pieces[random.bounded(pieces.size())];
        }
        // Mutations: double, drop or move selectors, split surrogate pairs.
        const int mutations = int(random.bounded(3));
        for (int m = 0; m < mutations && !s.isEmpty(); ++m) {
            const qsizetype at = random.bounded(s.size());
            switch (random.bounded(5)) {
                case 0:
                    if (s[at] == QChar(0xFE0F))
                        s.insert(at, QChar(0xFE0F));
                    else
                        s.insert(at + 1, QChar(0xFE0F));
                    break;
                case 1: {
                    const qsizetype selector = s.indexOf(QChar(0xFE0F), at);
                    s.remove(selector >= 0 ? selector : at, 1);
                    break;
                }
                case 2:
                    if (s[at].isHighSurrogate())
                        s.insert(at + 1, QChar(0xFE0F));
                    else
                        s.insert(at, QChar(0xD83D));
                    break;
                case 3:
                    s.remove(at, 1);
                    break;
                default:
                    s.insert(at, QChar(char16_t('a' + random.bounded(26))));
                    break;
            }
        }
        // Cut anywhere.
        const qsizetype from = random.bounded(s.size() + 1);
        const qsizetype to = from + random.bounded(s.size() - from + 1);
        const Exact exact(s.mid(from, to - from));
        for (const QChar* p = exact.begin(); p <= exact.end(); ++p) {
            int length = kUntouched;
            int expectedLength = kUntouched;
            const int result = matchSequence(p, exact.end(), &length);
            const int expected = ref.match(p, exact.end(), &expectedLength);
            if (result != expected || length != expectedLength) {
                QFAIL(qPrintable(QStringLiteral("round %1 at %2 of [%3]: %4/%5, expected %6/%7")
                                     .arg(round)
                                     .arg(p - exact.begin())
                                     .arg(hexes(s.mid(from, to - from)))
                                     .arg(result)
                                     .arg(length)
                                     .arg(expected)
                                     .arg(expectedLength)));
            }
            ++positions;
        }
    }
    QVERIFY(positions > 200000);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::emoji::initTable();
    TstEmojiMatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emojimatcher.moc"
