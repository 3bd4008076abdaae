// Lookups over the emoji table: find, byIndex and flagForCountry.
#include <QCoreApplication>
#include <QTest>

#include "emojitestdata.h"
#include "gui/text/emoji/emoji.h"

using crv::emoji::allEmoji;
using crv::emoji::One;
using emojitest::text;

class TstEmojiLookup : public QObject {
    Q_OBJECT

private slots:
    void byIndex_data();
    void byIndex();
    void find_data();
    void find();
    void flagForCountry_data();
    void flagForCountry();
};

void TstEmojiLookup::byIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("found");
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("0") << 0 << true;
    QTest::newRow("3128") << 3128 << true;
    QTest::newRow("3129") << 3129 << false;
    QTest::newRow("min") << std::numeric_limits<int>::min() << false;
}

void TstEmojiLookup::byIndex()
{
    QFETCH(int, index);
    QFETCH(bool, found);
    const One* one = crv::emoji::byIndex(index);
    QCOMPARE(one != nullptr, found);
    if (found)
        QCOMPARE(one, &allEmoji[size_t(index)]);
}

void TstEmojiLookup::find_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("index");  // -1: none
    QTest::addColumn<int>("length");

    QTest::newRow("keycap one") << text({'1', 0x20E3}) << 2722 << 2;
    QTest::newRow("keycap one with selector") << text({'1', 0xFE0F, 0x20E3}) << 2722 << 3;
    QTest::newRow("grinning then text") << text({0x1F600, 'a', 'b'}) << 0 << 2;
    QTest::newRow("plain text") << QStringLiteral("hello") << -1 << -1;
    QTest::newRow("empty") << QString() << -1 << -1;
}

void TstEmojiLookup::find()
{
    QFETCH(QString, input);
    QFETCH(int, index);
    QFETCH(int, length);

    int written = -1;
    const One* one =
        crv::emoji::find(input.constData(), input.constData() + input.size(), &written);
    QCOMPARE(one ? one->index : -1, index);
    QCOMPARE(written, length);
    // Without a length pointer the entry is the same.
    QCOMPARE(crv::emoji::find(input.constData(), input.constData() + input.size()), one);
}

void TstEmojiLookup::flagForCountry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("flag");  // empty: none

    const QString germany = text({0x1F1E9, 0x1F1EA});
    QTest::newRow("DE") << QStringLiteral("DE") << germany;
    QTest::newRow("de") << QStringLiteral("de") << germany;
    QTest::newRow("dE") << QStringLiteral("dE") << germany;
    QTest::newRow("US") << QStringLiteral("US") << text({0x1F1FA, 0x1F1F8});
    QTest::newRow("EU") << QStringLiteral("eu") << text({0x1F1EA, 0x1F1FA});
    QTest::newRow("one letter") << QStringLiteral("D") << QString();
    QTest::newRow("three letters") << QStringLiteral("DEU") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no such flag") << QStringLiteral("UU") << QString();
    QTest::newRow("left-out region") << QStringLiteral("AC") << QString();
    QTest::newRow("digits") << QStringLiteral("12") << QString();
    // U+00CB upper-cased maps to U+1F170, an emoji by itself: not a flag.
    QTest::newRow("latin-1 letter") << QStringLiteral("\u00EBA") << QString();
    QTest::newRow("beyond latin-1") << QStringLiteral("\u0416A") << QString();
}

void TstEmojiLookup::flagForCountry()
{
    QFETCH(QString, code);
    QFETCH(QString, flag);
    const One* one = crv::emoji::flagForCountry(code);
    QCOMPARE(one ? one->text : QString(), flag);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::emoji::initTable();
    TstEmojiLookup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emojilookup.moc"
