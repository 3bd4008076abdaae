// The rich-text object: parsing into blocks, words, layout, markup and
// export, with the theme's fonts at scale 1.
#include "config/deployment.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/richtext.h"
#include "gui/text/textcommand.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

using crv::gui::ITextBlock;
using crv::gui::RichText;
using crv::gui::style;
using crv::gui::TextBlockType;
using crv::gui::TextParseFlag;
using crv::gui::TextParseOptions;

namespace {

// Builds RichText objects from short sources and compares their text, block sequence, links and
// measured sizes with expected values, mostly from data tables. Sources pass through parsed() or
// marked(), which parse in the constructor; shape() and blockText() then turn the resulting blocks
// into strings that can be compared. Widths in the object are in 1/64 pixel while heights and the
// width arguments are whole pixels, hence the many factors of 64. The text style, the two site
// hosts and the layout direction are process-wide state: init() resets the first two before each
// test, and the one test that changes the direction puts it back itself.
const int kMessageFlags = TextParseFlag::Multiline | TextParseFlag::Links |
                          TextParseFlag::Mentions | TextParseFlag::Hashtags |
                          TextParseFlag::BotCommands | TextParseFlag::Mono;

// Leaves the other fields of TextParseOptions, such as maxWidth and maxHeight, at their defaults;
// widthBudget() sets those itself.
TextParseOptions options(int flags, int direction = Qt::LayoutDirectionAuto)
{
    TextParseOptions out;
    out.flags = flags;
    out.direction = direction;
    return out;
}

const crv::gui::Font& baseFont()
{
    return style.defaultTextStyle.font;
}

// The text is taken literally as far as tags go; marked() is the variant that reads them.
// minResizeWidth is in pixels and also decides where an over-wide word is cut, so tests that count
// words pass a large value such as 1000.
RichText parsed(const QString& source, int flags = 0, int minResizeWidth = 0)
{
    return RichText(baseFont(), source, options(flags), minResizeWidth);
}

// The final true turns on the markup reading of tags and backslash escapes; the 0 before it is the
// minimum resize width.
RichText marked(const QString& markup, int flags = 0)
{
    return RichText(baseFont(), markup, options(flags), 0, true);
}

// One letter a block: N newline, T text, E emoji, S skip; a link index
// follows in brackets.
QString shape(const RichText& text)
{
    QString out;
    for (const ITextBlock* block : text.blocks) {
        switch (block->type()) {
            case TextBlockType::Newline:
                out += u'N';
                break;
            case TextBlockType::Text:
                out += u'T';
                break;
            case TextBlockType::Emoji:
                out += u'E';
                break;
            case TextBlockType::Skip:
                out += u'S';
                break;
        }
        // Link indexes are 1-based and 0 means no link, so TT[1]T is plain text, a text block on
        // links.at(0), then plain text again.
        if (block->linkIndex())
            out += QStringLiteral("[%1]").arg(block->linkIndex());
    }
    return out;
}

// A block stores just its start, so its end is the start of the next block, or the end of the text
// for the last one. Trailing spaces that belong to a block are therefore part of the result.
QString blockText(const RichText& text, int i)
{
    const int from = text.blocks.at(i)->from;
    const int to = i + 1 < text.blocks.size() ? text.blocks.at(i + 1)->from : int(text.text.size());
    return text.text.mid(from, to - from);
}

// Gives null when block i is of another kind, for instance an emoji; at() still requires i to be a
// valid index.
const crv::gui::TextBlock* textBlock(const RichText& text, int i)
{
    return dynamic_cast<const crv::gui::TextBlock*>(text.blocks.at(i));
}

int lineHeight()
{
    return baseFont()->height;
}

// Measures with Qt directly, as an independent check on the object's own figures. The result is
// rounded to 1/64 pixel, so 10.5 px gives 672; callers allow a unit or two of difference because
// separately rounded parts need not add up to the rounded whole.
qint32 advance(const QString& text, const QFont& font)
{
    return qint32(qRound(QFontMetricsF(font).horizontalAdvance(text) * 64));
}

// Code points above U+FFFF, such as U+1F600, become two UTF-16 units, so one emoji counts as 2 in
// block offsets.
QString emojiText(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// A command is framed by the same marker unit at both ends, with the code directly after the first
// one and the arguments, one unit each where they are numbers, in between.
QString command(crv::gui::TextCommand code, const QString& args = QString())
{
    return QString(QChar(crv::gui::kTextCommand)) + QChar(char16_t(code)) + args +
           QChar(crv::gui::kTextCommand);
}

}  // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the slot of the same
// name without the suffix, which then runs once a row. Renaming one of a pair without the other
// breaks the link between them.
class TestRichText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void cleaning_data();
    void cleaning();
    void marks_data();
    void marks();
    void flagEmojiTakesTheSpaces();
    void webLinks_data();
    void webLinks();
    void siteLinks_data();
    void siteLinks();
    void preRunOnItsOwnLines();
    void malformedCommandIsText();
    void lengthCap();
    void pendingLinkCap_data();
    void pendingLinkCap();
    void widthBudget();
    void linksInARow();

    void naturalSize_data();
    void naturalSize();
    void direction_data();
    void direction();
    void interfaceDirection_data();
    void interfaceDirection();
    void emojiOnly_data();
    void emojiOnly();
    void heightBelowMinimum();
    void longWordSplitOnlyAtLineStart();
    void skipBlock();
    void copies();
    void defaultTextStyle();
    void emptyText();

    void words_data();
    void words();
    void linkKeepsSlashParts();
    void overWideWordPieces();
    void italicOverhang();

    void markup_data();
    void markup();
    void markupLink();
    void escapedMarkup_data();
    void escapedMarkup();
    void exportText_data();
    void exportText();
};

// Runs once before the first test, so the emoji table is in place before a source is parsed.
void TestRichText::initTestCase()
{
    crv::emoji::initTable();
}

// Qt Test calls this before each test and each data row. A failed check returns from its test at
// once and skips any clean-up at the end, so the reset belongs here: a style or host left behind
// by one test would otherwise change the results of the next.
void TestRichText::init()
{
    crv::gui::setDefaultTextStyle(nullptr);
    crv::config::deployment().microblogHost.clear();
    crv::config::deployment().photoSharingHost.clear();
}

// ---- parsing

void TestRichText::cleaning_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blocks");
    const int ml = TextParseFlag::Multiline;
    // The soft hyphen is turned into a space like the one in the next row, so it is trimmed from
    // the end together with the line feed and spaces around it.
    QTest::newRow("trimmed") << " \n\t hello \u00AD\n " << ml << "hello"
                             << "T";
    QTest::newRow("soft hyphen in a word") << "ab\u00ADcd" << 0 << "ab cd"
                                           << "T";
    QTest::newRow("object replacement") << "ab\uFFFCcd" << 0 << "ab cd"
                                        << "T";
    // These characters vanish without leaving a space, unlike the soft hyphen and the object
    // replacement character above.
    QTest::newRow("c1 controls dropped") << "\u0085a\u0080b\u009F" << 0 << "ab"
                                         << "T";
    QTest::newRow("embedding marks dropped") << "a\u202Ab\u202C" << 0 << "ab"
                                             << "T";
    QTest::newRow("u+009c breaks with multiline") << "ab\u009Ccd" << ml << "ab\ncd"
                                                  << "TNT";
    QTest::newRow("line feed breaks with multiline") << "ab\ncd" << ml << "ab\ncd"
                                                     << "TNT";
    QTest::newRow("line feed is a space without") << "ab\ncd" << 0 << "ab cd"
                                                  << "T";
    // The surrogates are appended as QChar values because a string literal can't name one with an
    // escape. Neither has its partner: the high one is followed by b and the low one ends the
    // text.
    QTest::newRow("lone surrogates dropped")
        << QString(QStringLiteral("a")) + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) << 0
        << "ab"
        << "T";
}

void TestRichText::cleaning()
{
    QFETCH(QString, source);
    QFETCH(int, flags);
    QFETCH(QString, text);
    QFETCH(QString, blocks);
    const RichText rich = parsed(source, flags);
    QCOMPARE(rich.text, text);
    QCOMPARE(shape(rich), blocks);
}

void TestRichText::marks_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    const QString grin = emojiText(0x1F600);
    // At most two combining marks stay on a letter. The third is dropped, and the x after it is
    // kept.
    QTest::newRow("two kept of three")
        << QString::fromUtf8("e\u0301\u0302\u0303x") << QString::fromUtf8("e\u0301\u0302x");
    QTest::newRow("two kept") << QString::fromUtf8("e\u0301\u0302")
                              << QString::fromUtf8("e\u0301\u0302");
    // An emoji keeps no combining mark at all, and the letter behind it starts as ordinary text.
    QTest::newRow("after an emoji")
        << grin + QChar(0x0301) + QStringLiteral("x") << grin + QStringLiteral("x");
}

void TestRichText::marks()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    QCOMPARE(parsed(source).text, text);
}

void TestRichText::flagEmojiTakesTheSpaces()
{
    // Two regional indicators form one flag, four UTF-16 units long, and must give a single emoji
    // block rather than two.
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    const RichText rich = parsed(flag + QStringLiteral("  word"));
    QCOMPARE(shape(rich), QStringLiteral("ET"));
    QCOMPARE(blockText(rich, 0), flag + QStringLiteral("  "));
    // Both spaces stay in the emoji block's text, yet the padding is one space width of the base
    // font. The word that follows therefore starts its block without leading spaces.
    QCOMPARE(rich.blocks.at(0)->rpadding, baseFont()->spaceWidth * 64);
    QCOMPARE(rich.blocks.at(0)->lpadding, 0);
    QCOMPARE(blockText(rich, 1), QStringLiteral("word"));
}

void TestRichText::webLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("full");
    QTest::newRow("short, in full") << "example.com/path" << true;
    QTest::newRow("long, shortened") << "https://example.com/" + QString(300, u'a') << false;
}

void TestRichText::webLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, full);
    const RichText rich =
        parsed(QStringLiteral("see ") + link + QStringLiteral(" now"), kMessageFlags);
    QCOMPARE(shape(rich), QStringLiteral("TT[1]T"));
    QCOMPARE(rich.links.size(), 1);
    auto* web = dynamic_cast<crv::TextLink*>(rich.links.at(0).data());
    QVERIFY(web);
    // The link object keeps the whole address whether or not the shown text was cut, so opening or
    // exporting it doesn't depend on what is displayed.
    QCOMPARE(web->text(), link);
    QCOMPARE(web->fullDisplayed(), full);
    const QString shown = blockText(rich, 1);
    if (full) {
        QCOMPARE(shown, link);
    } else {
        QVERIFY(shown.size() < link.size());
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // With the ellipsis taken off, what is left must be an unchanged beginning of the address:
        // the cut happens at the end, not in the middle.
        QVERIFY(link.startsWith(shown.chopped(1)));
    }
}

void TestRichText::siteLinks_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("target");
    const int micro = TextParseFlag::MicroblogLinks;
    const int photo = TextParseFlag::PhotoSharingLinks;
    QTest::newRow("hashtag, microblog")
        << "a #news b" << micro << "micro.test" << QByteArray("TextLink")
        << "https://micro.test/hashtag/news?src=hash";
    QTest::newRow("hashtag, photo sharing")
        << "a #news b" << photo << "photo.test" << QByteArray("TextLink")
        << "https://photo.test/explore/tags/news/";
    QTest::newRow("mention, microblog") << "a @someone b" << micro << "micro.test"
                                        << QByteArray("TextLink") << "https://micro.test/someone";
    // Without a host no site address can be built, so the site flag has no effect and the hashtag
    // becomes an in-app HashtagLink. The next row is the reverse case: a host is set but the flag
    // is missing, with the same outcome.
    QTest::newRow("hashtag, empty host")
        << "a #news b" << micro << "" << QByteArray("HashtagLink") << "#news";
    QTest::newRow("hashtag, no site flag")
        << "a #news b" << 0 << "micro.test" << QByteArray("HashtagLink") << "#news";
}

void TestRichText::siteLinks()
{
    QFETCH(QString, source);
    QFETCH(int, site);
    QFETCH(QString, host);
    QFETCH(QByteArray, type);
    QFETCH(QString, target);
    // Both settings get the same host, so the site flag alone decides which address form comes
    // out: with the photo flag #news ends in /explore/tags/news/, with the microblog flag in
    // /hashtag/news?src=hash.
    crv::config::deployment().microblogHost = host;
    crv::config::deployment().photoSharingHost = host;
    const RichText rich = parsed(source, kMessageFlags | site);
    QCOMPARE(rich.links.size(), 1);
    QCOMPARE(rich.links.at(0)->text_type(), type);
    QCOMPARE(rich.links.at(0)->text(), target);
    QCOMPARE(shape(rich), QStringLiteral("TT[1]T"));
}

void TestRichText::preRunOnItsOwnLines()
{
    const RichText rich = parsed(QStringLiteral("before ```code``` after"), kMessageFlags);
    // The space on either side of the backticks gives way to a line feed, so the code stands on a
    // line of its own with no stray space at the line ends.
    QCOMPARE(rich.text, QStringLiteral("before\ncode\nafter"));
    QCOMPARE(shape(rich), QStringLiteral("TNTNT"));
    QVERIFY(rich.blocks.at(2)->textFlags() & crv::gui::TextBlockFlag::Pre);
    // Block 4 is the text after the code; the Pre flag must end with the closing backticks.
    QVERIFY(!(rich.blocks.at(4)->textFlags() & crv::gui::TextBlockFlag::Pre));
}

void TestRichText::malformedCommandIsText()
{
    // A colour component of 300 is no command.
    const QString source = QStringLiteral("a") + QChar(0x10) + QChar(0x09) + QChar(300) + QChar(1) +
                           QChar(2) + QChar(3) + QChar(0x10) + QStringLiteral("b");
    const RichText rich = parsed(source, TextParseFlag::RichText);
    // The rejected command is treated as ordinary characters. The marker and the 0x09 become two
    // spaces, 300 is a printable letter and stays, and 1, 2, 3 and the closing marker become four
    // more spaces. Runs of spaces are not merged.
    QCOMPARE(rich.text, QString(QStringLiteral("a  ")) + QChar(300) + QStringLiteral("    b"));
    // A well-formed one is executed and leaves no text.
    const RichText good =
        parsed(QStringLiteral("a") +
                   command(crv::gui::TextCommand::Color,
                           QString() + QChar(1) + QChar(2) + QChar(3) + QChar(4)) +
                   QStringLiteral("b"),
               TextParseFlag::RichText);
    QCOMPARE(good.text, QStringLiteral("ab"));
    // The command shows nothing but still ends the current block, because the text after it has
    // different formatting: a and b are two blocks.
    QCOMPARE(shape(good), QStringLiteral("TT"));
}

void TestRichText::lengthCap()
{
    QString source;
    while (source.size() < 40000)
        source += QStringLiteral("word ");
    const RichText rich = parsed(source);
    // The two bounds together mean exactly 32768 units. That is 6553 times the 5-unit "word " plus
    // 3, so the text stops inside a word at "wor"; the cap doesn't look for a word boundary.
    QVERIFY(rich.text.size() > 32767);
    QVERIFY(rich.text.size() <= 32768);
    QVERIFY(source.startsWith(rich.text));
    QCOMPARE(rich.blocks.size(), 1);
    QCOMPARE(rich.blocks.last()->from, 0);
}

void TestRichText::pendingLinkCap_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("linked");
    // The new link takes the index after the pending ones: with 32766 before it that is 32767, the
    // highest index made here. One more pending link would need 32768, and the address stays plain
    // text.
    QTest::newRow("32766 pending: the link is made") << 32766 << true;
    QTest::newRow("32767 pending: plain text") << 32767 << false;
}

void TestRichText::pendingLinkCap()
{
    QFETCH(int, before);
    QFETCH(bool, linked);
    // Inline links that show no text, each closed again.
    const QString empty =
        crv::gui::textCommandInlineLink(QStringLiteral("a")) + crv::gui::textCommandLinkIndex(0);
    QString source;
    // The source grows to several hundred thousand units, so the space is taken in one step; 32
    // covers the "x example.com" tail.
    source.reserve(empty.size() * before + 32);
    for (int i = 0; i < before; ++i)
        source += empty;
    source += QStringLiteral("x example.com");
    const RichText rich = parsed(source, TextParseFlag::RichText | TextParseFlag::Links);
    QCOMPARE(rich.text, QStringLiteral("x example.com"));
    if (linked) {
        // The empty links count towards the index, so the one visible link is number 32767 and the
        // list has as many entries.
        QCOMPARE(shape(rich), QStringLiteral("TT[%1]").arg(before + 1));
        QCOMPARE(rich.links.size(), before + 1);
        QVERIFY(rich.links.last());
        QCOMPARE(rich.links.last()->text(), QStringLiteral("example.com"));
    } else {
        QCOMPARE(shape(rich), QStringLiteral("T"));
        // No visible block refers to a link here, so the list ends up empty and doesn't keep the
        // pending entries.
        QVERIFY(rich.links.isEmpty());
    }
}

void TestRichText::widthBudget()
{
    QString source;
    // Switching bold on and off before each word forces a block per word, which gives the parser
    // many points at which it can stop.
    for (int i = 0; i < 40; ++i)
        source += command(i % 2 ? crv::gui::TextCommand::BoldOff : crv::gui::TextCommand::BoldOn) +
                  QStringLiteral("word%1 ").arg(i);
    const RichText full = parsed(source, TextParseFlag::RichText);
    TextParseOptions limited = options(TextParseFlag::RichText);
    limited.maxWidth = 100;
    limited.maxHeight = lineHeight() - 1;  // one line: budget 100 px
    const RichText cut(baseFont(), source, limited);
    QVERIFY(cut.blocks.size() < full.blocks.size());
    QVERIFY(full.text.startsWith(cut.text));
    qint64 sum = 0;
    for (int i = 0; i + 1 < cut.blocks.size(); ++i)
        sum += cut.blocks.at(i)->width;
    // Parsing goes on while the blocks so far fit the budget and stops after the one that passes
    // it. So the sum without the last block is at most 6400 units, and with it more than 6400. The
    // limit is thus a point to stop parsing, not a hard limit on the width of the result.
    QVERIFY(sum <= 100 * 64);
    QVERIFY(sum + cut.blocks.last()->width > 100 * 64);
}

void TestRichText::linksInARow()
{
    // Two links in a row, each at its own offset with its own text.
    const RichText rich = parsed(QStringLiteral("@someone #tagged"), kMessageFlags);
    // The space between the two must end the mention without being swallowed by the hashtag; a
    // wrong offset would show up in either link's text.
    QCOMPARE(rich.links.size(), 2);
    QCOMPARE(rich.links.at(0)->text(), QStringLiteral("@someone"));
    QCOMPARE(rich.links.at(1)->text(), QStringLiteral("#tagged"));
    QCOMPARE(rich.text, QStringLiteral("@someone #tagged"));
}

// ---- layout

void TestRichText::naturalSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<int>("lines");
    QTest::newRow("two lines") << "ab\nlonger"
                               << "longer" << 2;
    // The line feed at the end is trimmed and adds no third, empty line.
    QTest::newRow("trailing line feed") << "ab\nlonger\n"
                                        << "longer" << 2;
    QTest::newRow("one line") << "ab cd"
                              << "ab cd" << 1;
}

void TestRichText::naturalSize()
{
    QFETCH(QString, source);
    QFETCH(QString, wide);
    QFETCH(int, lines);
    const RichText rich = parsed(source, TextParseFlag::Multiline, 1000);
    QCOMPARE(rich.naturalHeight, lines * lineHeight());
    // The widest line, with room for the overhang of its last glyph.
    const crv::gui::TextBlock* last = textBlock(rich, int(rich.blocks.size()) - 1);
    // rbearing is zero or negative in these tests, and its negation is the room the last glyph
    // needs beyond its advance. naturalWidth includes that room, so it is taken off before
    // comparing with the plain advance.
    const qint32 overhang = -last->words.last().rbearing;
    QVERIFY(qAbs(rich.naturalWidth - overhang - advance(wide, baseFont()->font)) <= 2);
    // At 10000 px nothing wraps, so the laid-out height has to agree with the natural one, where
    // just the line feeds make lines.
    QCOMPARE(rich.heightForWidth(10000), rich.naturalHeight);
}

void TestRichText::direction_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("second");
    // The values are Qt's: 0 left to right, 1 right to left, 2 undecided. Digits and punctuation
    // don't settle a direction, so 123 is passed over and the first Hebrew letter makes the
    // paragraph 1; abc after the line feed gives 0.
    QTest::newRow("hebrew after digits") << QString::fromUtf8("123 שלום\nabc") << 1 << 0;
    QTest::newRow("arabic after punctuation") << QString::fromUtf8("(!) مرحبا\n123") << 1 << 2;
    QTest::newRow("digits only") << "123 456\n" + QString::fromUtf8("שלום") << 2 << 1;
    QTest::newRow("latin") << "abc\n..." << 0 << 2;
}

void TestRichText::direction()
{
    QFETCH(QString, source);
    QFETCH(int, direction);
    QFETCH(int, second);
    const RichText rich = parsed(source, TextParseFlag::Multiline);
    QCOMPARE(rich.direction, direction);
    // This comes before the cast below on purpose: a failed comparison leaves the test, so the
    // cast is reached just when block 1 really is a newline.
    QCOMPARE(shape(rich), QStringLiteral("TNT"));
    // The first paragraph's direction is held by the object itself, and that of a later paragraph
    // by the newline block in front of it.
    QCOMPARE(static_cast<const crv::gui::NewlineBlock*>(rich.blocks.at(1))->direction, second);
    // A direction given in the options is every paragraph's.
    const RichText fixed(baseFont(), source, options(TextParseFlag::Multiline, Qt::RightToLeft));
    QCOMPARE(fixed.direction, 1);
    QCOMPARE(static_cast<const crv::gui::NewlineBlock*>(fixed.blocks.at(1))->direction, 1);
}

// A line that starts with an outside name of the other writing direction
// gets the interface's direction through a leading mark.
void TestRichText::interfaceDirection_data()
{
    QTest::addColumn<int>("interface");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("direction");  // of the line as laid out
    const QString hebrew = QString::fromUtf8("שלום added Ann");
    const QString latin = QStringLiteral("Ann added ") + QString::fromUtf8("שלום");
    const QString lrm(QChar(0x200E));
    const QString rlm(QChar(0x200F));
    const int ltr = Qt::LeftToRight;
    const int rtl = Qt::RightToLeft;
    QTest::newRow("hebrew first") << ltr << hebrew << lrm << ltr;
    // The mark goes before the quote, at the very start of the line, even though the first strong
    // letter comes four characters later.
    QTest::newRow("after quotes and digits")
        << ltr << QStringLiteral("\"12 ") + hebrew << lrm << ltr;
    QTest::newRow("arabic first") << ltr << QString::fromUtf8("مرحبا: hi") << lrm << ltr;
    QTest::newRow("latin first") << ltr << latin << QString() << ltr;
    // With no strong letter there is nothing to correct, so no mark is added and the parsed line
    // stays undecided.
    QTest::newRow("no strong character")
        << ltr << QStringLiteral("12:30") << QString() << int(Qt::LayoutDirectionAuto);
    QTest::newRow("empty") << ltr << QString() << QString() << ltr;
    QTest::newRow("latin first, right to left") << rtl << latin << rlm << rtl;
    QTest::newRow("hebrew first, right to left") << rtl << hebrew << QString() << rtl;
}

void TestRichText::interfaceDirection()
{
    QFETCH(int, interface);
    QFETCH(QString, source);
    QFETCH(QString, mark);
    QFETCH(int, direction);
    QGuiApplication::setLayoutDirection(Qt::LayoutDirection(interface));
    const QString line = crv::gui::inInterfaceDirection(source);
    // Put back before the first comparison, since a failed one would return and leave the whole
    // application right to left; init() doesn't reset this.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(line, mark + source);
    // An empty line stays empty, without even a mark, and has no paragraph to examine; the
    // direction in that row is not used.
    if (line.isEmpty())
        return;
    QCOMPARE(parsed(line).direction, direction);
}

void TestRichText::emojiOnly_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("large");
    const QString e = emojiText(0x1F600);
    QTest::newRow("one") << e << true << true;
    // Spaces between the emoji don't count against the limit, which is three; the next row has
    // four and falls back to the normal size.
    QTest::newRow("three with spaces")
        << e + QStringLiteral(" ") + e + QStringLiteral("  ") + e << true << true;
    QTest::newRow("four") << e + e + e + e << true << false;
    QTest::newRow("with a letter") << e + QStringLiteral("a") << true << false;
    // The same single emoji as in the first row, without the trailing skip block, is not reported
    // as emoji-only.
    QTest::newRow("no skip block") << e << false << false;
}

void TestRichText::emojiOnly()
{
    QFETCH(QString, source);
    QFETCH(bool, skip);
    QFETCH(bool, large);
    RichText rich = parsed(source);
    if (skip)
        rich.setSkipBlock(30, 10);
    QCOMPARE(rich.isEmojiOnly(), large);
    const int size = large ? style.emojiSizes.large.logical : style.emojiSizes.normal.logical;
    // An emoji block is as wide as the picture plus the side spacing on both sides, in 1/64 pixel.
    const int width = (2 * style.emojiSizes.sideSpacing + size) * 64;
    // One pixel is far narrower than an emoji, so this also shows that a tight layout leaves the
    // block widths alone.
    rich.heightForWidth(1);
    for (const ITextBlock* block : rich.blocks) {
        if (block->type() == TextBlockType::Emoji)
            QCOMPARE(block->width, width);
    }
}

void TestRichText::heightBelowMinimum()
{
    const QString source = QStringLiteral("some words that wrap over several lines of text");
    const RichText rich = parsed(source, 0, 80);
    QCOMPARE(rich.minResizeWidth, 80 * 64);
    // A width below the minimum is treated as the minimum, so 10 and 80 lay out alike.
    QCOMPARE(rich.heightForWidth(10), rich.heightForWidth(80));
    QVERIFY(rich.heightForWidth(80) > lineHeight());
    QVERIFY(rich.heightForWidth(80) >= rich.heightForWidth(200));
}

void TestRichText::longWordSplitOnlyAtLineStart()
{
    const QString word(60, u'm');
    const RichText alone = parsed(word, 0, 50);
    const RichText after = parsed(QStringLiteral("ab ") + word, 0, 50);
    const int width = 120;
    const int aloneHeight = alone.heightForWidth(width);
    // The height must cover several lines, or the word would not have been split at 120 px and the
    // comparison below would prove little.
    QVERIFY(aloneHeight >= 3 * lineHeight());
    // After other words it first moves to a new line whole.
    QCOMPARE(after.heightForWidth(width), lineHeight() + aloneHeight);
}

void TestRichText::skipBlock()
{
    RichText rich = parsed(QStringLiteral("hello"));
    rich.setSkipBlock(40, 12);
    // The skip block takes up one character, an underscore, in the text, so that it has an offset
    // like other blocks.
    QCOMPARE(rich.text, QStringLiteral("hello_"));
    QCOMPARE(shape(rich), QStringLiteral("TS"));
    const ITextBlock* first = rich.blocks.last();
    const int width = rich.naturalWidth;
    rich.setSkipBlock(40, 12);
    QCOMPARE(rich.text, QStringLiteral("hello_"));
    // A second call with the same size leaves the existing block in place, so its address is
    // unchanged; the pointer is compared and not followed.
    QCOMPARE(rich.blocks.last(), first);
    QCOMPARE(rich.naturalWidth, width);
    rich.setSkipBlock(60, 12);
    QCOMPARE(rich.text, QStringLiteral("hello_"));
    QCOMPARE(shape(rich), QStringLiteral("TS"));
    // A new size replaces the old one instead of adding to it: 60 - 40 = 20 px more, or 1280
    // units, and still a single underscore.
    QCOMPARE(rich.naturalWidth, width + 20 * 64);
    rich.removeSkipBlock();
    QCOMPARE(rich.text, QStringLiteral("hello"));
    QCOMPARE(shape(rich), QStringLiteral("T"));
    // Removing a skip block that isn't there does nothing; in particular it must not take the last
    // letter of hello.
    rich.removeSkipBlock();
    QCOMPARE(rich.text, QStringLiteral("hello"));
}

void TestRichText::copies()
{
    // Made on the heap so that it can be destroyed before the copy is used again. The copy must
    // own its blocks, or the checks after the delete would read freed ones.
    auto* source =
        new RichText(parsed(QStringLiteral("see example.com/x and @someone"), kMessageFlags));
    const RichText copy(*source);
    const QSharedPointer<crv::AbstractTextLink> first = copy.links.at(0);
    // setLink() takes the 1-based index that blocks carry, so 1 replaces links.at(0). The copy has
    // a list of its own and keeps the earlier link object.
    source->setLink(1, QSharedPointer<crv::AbstractTextLink>(new crv::HashtagLink("#x")));
    QCOMPARE(copy.links.at(0), first);
    QCOMPARE(source->links.at(0)->text(), QStringLiteral("#x"));
    // Taken while the source still exists, for comparison with the copy's layout afterwards.
    // Replacing the link changed its target but not the shown text, so the heights must agree.
    const int height = source->heightForWidth(40);
    delete source;
    QCOMPARE(copy.links.size(), 2);
    QCOMPARE(copy.links.at(0)->text(), QStringLiteral("example.com/x"));
    QCOMPARE(shape(copy), QStringLiteral("TT[1]TT[2]"));
    QCOMPARE(copy.heightForWidth(40), height);
    // Out-of-range indexes are ignored.
    RichText other = copy;
    // Valid indexes run from 1 to 2 here; 0 stands for no link and 3 is one past the end.
    other.setLink(0, nullptr);
    other.setLink(3, nullptr);
    QCOMPARE(other.links, copy.links);
}

void TestRichText::defaultTextStyle()
{
    QCOMPARE(crv::gui::currentTextStyle(), &style.defaultTextStyle);
    crv::gui::setDefaultTextStyle(&style.whiteTextStyle);
    QCOMPARE(crv::gui::currentTextStyle(), &style.whiteTextStyle);
    // The address of this local is handed to the global setting, so it has to live until the
    // setting is cleared below.
    crv::gui::TextStyle tall = style.defaultTextStyle;
    tall.lineHeight = 40.5f;
    crv::gui::setDefaultTextStyle(&tall);
    // The fraction is dropped line by line: 40.5 counts as 40, and two lines give 80, not the 81
    // of a sum cut at the end.
    QCOMPARE(parsed(QStringLiteral("a\nb"), TextParseFlag::Multiline).naturalHeight, 80);
    crv::gui::setDefaultTextStyle(nullptr);
    QCOMPARE(crv::gui::currentTextStyle(), &style.defaultTextStyle);
    // With the default style back, a line is again as high as the base font.
    QCOMPARE(parsed(QStringLiteral("a\nb"), TextParseFlag::Multiline).naturalHeight,
             2 * lineHeight());
}

void TestRichText::emptyText()
{
    const RichText empty;
    QCOMPARE(empty.heightForWidth(0), 0);
    QCOMPARE(empty.heightForWidth(100), 0);
    // A source of nothing but spaces and line feeds is trimmed to nothing, so it yields no blocks
    // and no newline, and measures like the default-constructed object.
    const RichText blank = parsed(QStringLiteral("  \n "), TextParseFlag::Multiline);
    QVERIFY(blank.blocks.isEmpty());
    QCOMPARE(blank.heightForWidth(0), 0);
    QCOMPARE(blank.naturalWidth, 0);
}

// ---- words

void TestRichText::words_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("lspaces");
    QTest::addColumn<int>("rspaces");
    QTest::newRow("two words") << "ab cd" << QStringList{"ab", "cd"} << 0 << 0;
    QTest::newRow("leading spaces") << "  ab" << QStringList{"ab"} << 2 << 0;
    QTest::newRow("trailing space") << "ab " << QStringList{"ab"} << 0 << 1;
}

void TestRichText::words()
{
    QFETCH(QString, source);
    QFETCH(QStringList, words);
    QFETCH(int, lspaces);
    QFETCH(int, rspaces);
    // Bold commands keep the outer spaces inside the text.
    const QString on = command(crv::gui::TextCommand::BoldOn);
    // The minimum width of 1000 px keeps the words whole. Cleaning trims the ends of the source,
    // and with a command there instead of a space the outer spaces survive.
    const RichText rich = parsed(on + source + on, TextParseFlag::RichText, 1000);
    QCOMPARE(rich.text, source);
    const crv::gui::TextBlock* block = textBlock(rich, 0);
    QVERIFY(block);
    // The text is bold, so the expected widths must be measured with the bold variant; the base
    // font's would not match.
    const QFont font = crv::gui::fontForFlags(baseFont(), crv::gui::TextBlockFlag::Bold)->font;
    const qint32 space = advance(QStringLiteral(" "), font);
    QCOMPARE(block->words.size(), words.size());
    qint32 sum = 0;
    for (int i = 0; i < words.size(); ++i) {
        const crv::gui::TextWord& word = block->words.at(i);
        // A word's offset counts from the start of the whole text and leaves out leading spaces:
        // in "  ab" the word begins at 2.
        QCOMPARE(rich.text.mid(word.from, words.at(i).size()), words.at(i));
        QVERIFY(word.width > 0);
        QVERIFY(qAbs(word.width - advance(words.at(i), font)) <= 1);
        const bool last = i + 1 == words.size();
        // An inner word carries the single space that follows it, and the last word the trailing
        // spaces of the block, which may be none.
        QVERIFY(qAbs(word.rpadding - (last ? rspaces * space : space)) <= 1);
        sum += word.width + (last ? 0 : word.rpadding);
    }
    // The spaces after the last word are not part of the block's width but are its rpadding,
    // checked below. For "ab cd" the width is ab, one space and cd; for "ab " it is ab alone.
    QCOMPARE(block->width, sum);
    // Leading spaces belong to the block rather than to its first word.
    QVERIFY(qAbs(block->lpadding - lspaces * space) <= 1);
    QCOMPARE(block->rpadding, block->words.last().rpadding);
}

void TestRichText::linkKeepsSlashParts()
{
    const QString path = QStringLiteral("alpha/beta");
    const QString inLink = crv::gui::textCommandInlineLink(QStringLiteral("https://x.org")) + path +
                           crv::gui::textCommandLinkIndex(0);
    const RichText link = parsed(inLink, TextParseFlag::RichText, 1000);
    QCOMPARE(link.text, path);
    QCOMPARE(shape(link), QStringLiteral("T[1]"));
    // Inside a link the slash is no place to break, so the path is one word; the same path as
    // plain text is split into two after the slash.
    QCOMPARE(textBlock(link, 0)->words.size(), 1);
    const RichText plain = parsed(path, 0, 1000);
    QCOMPARE(textBlock(plain, 0)->words.size(), 2);
}

void TestRichText::overWideWordPieces()
{
    const QString word(20, u'm');
    // Twenty letters m are much wider than the 30 px minimum, so the word has to be stored in
    // pieces that can be wrapped separately.
    const RichText rich = parsed(word, 0, 30);
    const crv::gui::TextBlock* block = textBlock(rich, 0);
    const QList<crv::gui::TextWord>& words = block->words;
    QVERIFY(words.size() > 2);
    const qint32 one = advance(QStringLiteral("m"), baseFont()->font);
    qint32 sum = 0;
    for (int i = 0; i < words.size(); ++i) {
        const crv::gui::TextWord& w = words.at(i);
        // The sign of the width is a marker: negative means that the word goes on in the next
        // piece, positive that it ends here. Code that adds up widths has to take the absolute
        // value, as the sum below does.
        if (i + 1 < words.size())
            QVERIFY(w.width < 0);
        else
            QVERIFY(w.width > 0);
        if (i > 0)
            QVERIFY(qAbs(qAbs(w.width) - one) <= 1);  // one grapheme a piece
        sum += qAbs(w.width);
    }
    // The first piece ends before the word grew wider than 30 px.
    QVERIFY(qAbs(words.first().width) <= 30 * 64);
    // One more letter would have gone past 1920 units, so the first piece is as long as it can be.
    QVERIFY(qAbs(words.first().width) + one > 30 * 64);
    QCOMPARE(block->width, sum);
}

void TestRichText::italicOverhang()
{
    const QString on = command(crv::gui::TextCommand::ItalicOn);
    const RichText italic = parsed(on + QStringLiteral("elf"), TextParseFlag::RichText);
    // The slanted f leans out past its advance, and a negative rbearing records by how much. A
    // last letter that stays within its advance, like the m below, gives 0.
    QVERIFY(textBlock(italic, 0)->words.last().rbearing < 0);
    const RichText plain = parsed(QStringLiteral("elm"));
    QCOMPARE(textBlock(plain, 0)->words.last().rbearing, 0);
}

// ---- markup and export

void TestRichText::markup_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<int>("boldBlock");
    // The last column is the index of the one bold block, and -1 means that no block is bold.
    QTest::newRow("bold") << "a <b>bold</b> c"
                          << "a bold c"
                          << "TTT" << 1;
    // An opening tag must match exactly to count; otherwise it stays as visible text. The closing
    // tag is removed even so, which is why "</b>" is missing from the expected text here and in
    // the similar rows below.
    QTest::newRow("space before >") << "<b >x</b>"
                                    << "<b >x"
                                    << "T" << -1;
    QTest::newRow("single quotes") << "<a href='u.org'>n</a>"
                                   << "<a href='u.org'>n"
                                   << "T" << -1;
    QTest::newRow("escaped tag") << "\\<b>x"
                                 << "<b>x"
                                 << "T" << -1;
    // In the markup itself this is a, two backslashes, b and one backslash. The pair gives one
    // backslash, and the single one at the end, with nothing to escape, disappears.
    QTest::newRow("escaped backslash") << "a\\\\b\\"
                                       << "a\\b"
                                       << "T" << -1;
    QTest::newRow("other attribute") << "<a  href=\"u.org\" id=\"1\">n</a>"
                                     << "<a  href=\"u.org\" id=\"1\">n"
                                     << "T" << -1;
    // An address this long makes no link, but the tag is still consumed: the name shows as plain
    // text and the address doesn't leak into it.
    QTest::newRow("4096-unit url") << "<a href=\"" + QString(4096, u'x') + "\">name</a>"
                                   << "name"
                                   << "T" << -1;
}

void TestRichText::markup()
{
    QFETCH(QString, markup);
    QFETCH(QString, text);
    QFETCH(QString, blocks);
    QFETCH(int, boldBlock);
    const RichText rich = marked(markup);
    QCOMPARE(rich.text, text);
    QCOMPARE(shape(rich), blocks);
    QVERIFY(rich.links.isEmpty());
    for (int i = 0; i < rich.blocks.size(); ++i)
        QCOMPARE(bool(rich.blocks.at(i)->textFlags() & crv::gui::TextBlockFlag::Bold),
                 i == boldBlock);
}

// Outside text escaped for the markup shows as written, with no format, link
// or command of its own.
void TestRichText::escapedMarkup_data()
{
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("text");
    QTest::newRow("tags") << "<b>x</b> <a href=\"https://x.org\">y</a>"
                          << "<b>x</b> <a href=\"https://x.org\">y</a>";
    // The last backslash is the delicate case: unescaped at the end of the markup it would be
    // dropped, as the markup table shows.
    QTest::newRow("backslashes") << "\\o/ a\\\\b \\"
                                 << "\\o/ a\\\\b \\";
    // The command's three units show as one space together, whereas the rejected command in
    // malformedCommandIsText() leaves a space for each unit that isn't printable.
    QTest::newRow("command") << QStringLiteral("a") + QChar(0x10) + QChar(1) + QChar(0x10) +
                                    QStringLiteral("b")
                             << "a b";
}

void TestRichText::escapedMarkup()
{
    QFETCH(QString, outside);
    QFETCH(QString, text);
    // Escaping and then parsing as markup must give the outside text back, so names or messages
    // can be put into a marked-up line without adding tags to it.
    const RichText rich = marked(crv::gui::markupEscaped(outside));
    QCOMPARE(rich.text, text);
    QVERIFY(rich.links.isEmpty());
    for (const crv::gui::ITextBlock* block : rich.blocks)
        QCOMPARE(block->textFlags(), 0u);
}

void TestRichText::markupLink()
{
    const RichText rich =
        marked(QStringLiteral("<b>Hi</b> <a  href=\"https://x.org/p\">name</a>!"));
    QCOMPARE(rich.text, QStringLiteral("Hi name!"));
    // The blocks are the bold Hi, the space, the linked name and the exclamation mark. The two
    // spaces before href are accepted, unlike a space before the closing bracket.
    QCOMPARE(shape(rich), QStringLiteral("TTT[1]T"));
    QCOMPARE(rich.links.size(), 1);
    QCOMPARE(rich.links.at(0)->text_type(), QByteArray("TextLink"));
    QCOMPARE(rich.links.at(0)->text(), QStringLiteral("https://x.org/p"));
    // The shown text is a name and not the address, so the link is not fully displayed. The export
    // below still gives the name: the address replaces the shown text for a shortened web link,
    // not for a named one.
    QCOMPARE(rich.links.at(0)->fullDisplayed(), false);
    QCOMPARE(rich.toString(0, int(rich.text.size())), QStringLiteral("Hi name!"));
}

void TestRichText::exportText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    const QString longLink = "https://example.com/" + QString(300, u'a');
    // When the selection covers the whole link, the export holds the full address in place of the
    // shown text with its ellipsis.
    QTest::newRow("whole shortened link")
        << "go " + longLink + " now" << 0 << 100000 << "go " + longLink + " now";
    // A partial selection gives just the characters on screen: offsets 3 to 10 are the first seven
    // of the address.
    QTest::newRow("part of a shortened link") << "go " + longLink << 3 << 10 << "https:/";
    QTest::newRow("mention") << "hi @someone" << 0 << 100 << "hi @someone";
    QTest::newRow("plain part") << "hello world" << 2 << 7 << "llo w";
}

void TestRichText::exportText()
{
    QFETCH(QString, source);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    RichText rich = parsed(source, kMessageFlags);
    // Adds the trailing underscore so that the rows reaching the end of the text also prove that
    // it is left out of the export.
    rich.setSkipBlock(30, 10);
    QVERIFY(rich.text.endsWith(u'_'));
    // The offsets refer to the shown text, which is shorter than the source when a link was cut.
    // The 100000 in the table stands for the end and is brought down to the text's size first.
    QCOMPARE(rich.toString(from, std::min(to, int(rich.text.size()))), expected);
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class definition, for the slots to be found.
BRIVOLA_GUI_TEST_MAIN(TestRichText)
#include "tst_richtext.moc"
