// Painting, elision, clipping and hit tests of the rich text, drawn into
// images with the theme's fonts at scale 1 (DejaVu for Hebrew and Arabic).
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/text/richtext.h"
#include "gui/text/textbidi.h"
#include "gui/text/textpainter.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

using crv::gui::RichText;
using crv::gui::style;
using crv::gui::TextParseFlag;
using crv::gui::TextParseOptions;
using crv::gui::TextSelection;

namespace {

// Pixels. The text's naturalWidth is in 1/64 of a pixel, so the tests multiply by 64 or shift
// right by 6 before they compare the two; naturalHeight is in whole pixels.
const int kWidth = 300;

TextParseOptions options(int flags, int direction = Qt::LayoutDirectionAuto)
{
    TextParseOptions out;
    out.flags = flags;
    out.direction = direction;
    return out;
}

// Measurements in the tests use the same font the text is parsed with, so the expected positions
// follow the theme.
const crv::gui::Font& baseFont()
{
    return style.defaultTextStyle.font;
}

// Multiline is the default because many sources rely on "\n" to start a new line. A caller that
// passes its own flags has to add it again if it needs that.
RichText parsed(const QString& source, int flags = TextParseFlag::Multiline)
{
    return RichText(baseFont(), source, options(flags));
}

QImage blank(int width = kWidth, int height = 120)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The white fill is what lets the helpers below treat
    // darker pixels as something drawn.
    image.fill(Qt::white);
    return image;
}

QImage painted(const RichText& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
               const TextSelection* selection = nullptr, int width = kWidth, int height = 120)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    p.setPen(Qt::black);
    text.draw(p, 0, 0, width, align, selection);
    return image;
}

bool isInk(QRgb c)
{
    // One channel under 200 is enough, so pure red or blue counts as ink too, while the faint edge
    // pixels of smoothed glyphs do not.
    return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
}

// Emoji pixels are coloured; text in a grey pen is not.
bool isColoured(QRgb c)
{
    // The spread between the strongest and weakest channel tells colour from grey: (120, 120, 120)
    // gives 0, (250, 200, 50) gives 200.
    const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
    return hi - lo > 60;
}

// Returns the smallest rectangle around the pixels that satisfy pred. When none does, the result
// is an empty rectangle, which the tests use to say that nothing was drawn. The area must lie
// inside the image, as it is not clipped here.
template <typename Pred>
QRect inkBounds(const QImage& image, Pred pred, const QRect& area = QRect())
{
    // Only a null rectangle, with both width and height 0, stands for the whole image. An area of
    // width 0 with a real height is searched as it is and finds nothing.
    const QRect r = area.isNull() ? image.rect() : area;
    QRect out;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (pred(image.pixel(x, y)))
                out |= QRect(x, y, 1, 1);
        }
    }
    return out;
}

// A QRect as second argument would also fit the template's pred, but on an equal match a plain
// function is preferred to a template, so such calls come here.
QRect inkBounds(const QImage& image, const QRect& area = QRect())
{
    return inkBounds(image, isInk, area);
}

// The row bottom itself is not looked at, unlike QRect::bottom(), which is the last row inside.
bool columnHasInk(const QImage& image, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        if (isInk(image.pixel(x, y)))
            return true;
    }
    return false;
}

// The centre of the widest run of blank columns between the first and the
// last inked column of the band.
int widestGapCentre(const QImage& image, int top, int bottom)
{
    // Without ink the rectangle is empty, its right edge lies left of its left edge, the loop does
    // not run and the result is -1.
    const QRect ink = inkBounds(image, QRect(0, top, image.width(), bottom - top));
    int best = 0;
    int bestCentre = -1;
    int run = 0;
    for (int x = ink.left(); x <= ink.right(); ++x) {
        if (!columnHasInk(image, x, top, bottom)) {
            ++run;
            if (run > best) {
                best = run;
                // At column x the run covers x - run + 1 to x. For blank columns 10 to 15, run is
                // 6 at x = 15 and the centre is 15 - 3 = 12. Of two equally wide gaps the first
                // one stays.
                bestCentre = x - run / 2;
            }
        } else {
            run = 0;
        }
    }
    return bestCentre;
}

void saveArtifact(const QImage& image, const QString& name)
{
    const QString dir = guitest::artifactsDir();
    QDir().mkpath(dir);
    // The image is a by-product for looking at. Callers put the data row's tag into the name, so
    // that each row keeps its own picture.
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString emojiText(int count)
{
    // The four UTF-8 bytes become two UTF-16 units, so the string has twice as many units as
    // emoji.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString out;
    for (int i = 0; i < count; ++i)
        out += grin;
    return out;
}

}  // namespace

// The drawing tests parse a source, paint it into a white image and judge the result by where ink
// of some colour lies, not by comparing it with stored pictures. The hit tests instead pass a
// point to the text and check the answer. Theme values supply the measures in both.
class TestTextPainter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void painting_data();
    void painting();
    void linkAndMonoColours();
    void selection_data();
    void selection();
    void emojiSizes_data();
    void emojiSizes();

    void elision_data();
    void elision();
    void elisionCutsLongLine();
    void elidedEmojiBecomesDots();
    void elidedEmojiRowStaysInside_data();
    void elidedEmojiRowStaysInside();
    void clipShapesOnlyVisibleLines();
    void refusedDrawing();

    void linkAt();
    void stateAt();
    void symbolAt_data();
    void symbolAt();
    void adjustSelection_data();
    void adjustSelection();
    void wordSeparators_data();
    void wordSeparators();

    void bidiLevels_data();
    void bidiLevels();

    void gallery();

private:
    // Handed over by address in two tests, so it is a member that outlives them and no local
    // variable. init() takes it out again before the next test.
    crv::gui::TextStyle colouredStyle_;
};

void TestTextPainter::initTestCase()
{
    // The sprites have to be there before the first emoji is painted.
    crv::emoji::loadSprites(style.emojiSizes.normal.pixel, style.emojiSizes.large.pixel,
                            style.emojiSizes.picker.pixelSize, style.emojiSizes.small.pixel);
    // Missing sheets are reported here once, and not as puzzling blank areas in each emoji test.
    QVERIFY2(!crv::emoji::sheet(0, 0).isNull(), "the emoji sheets did not load");
    colouredStyle_ = style.defaultTextStyle;
    // Link, mono and selection get one strong channel each, which simple thresholds can tell apart
    // from each other and from the black pen.
    colouredStyle_.linkColor = crv::gui::Color(230, 0, 0, 255);
    colouredStyle_.monoColor = crv::gui::Color(0, 0, 230, 255);
    colouredStyle_.selectionColor = crv::gui::Color(0, 255, 0, 255);
}

void TestTextPainter::init()
{
    // Done before a test and not at the end of one, because a failing QVERIFY returns early and
    // would skip the reset. It also runs before each data row.
    crv::gui::setDefaultTextStyle(nullptr);
}

// ---- painting

void TestTextPainter::painting_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("align");
    // The text picks the branch in painting() that judges the image; a misspelt one ends in the
    // QFAIL there.
    QTest::addColumn<QString>("expect");
    const int left = Qt::AlignLeft | Qt::AlignTop;
    const int centre = Qt::AlignHCenter | Qt::AlignTop;
    QTest::newRow("left line") << "Hello world" << left << "starts left";
    QTest::newRow("centred line") << "Hello world" << centre << "centred";
    // The alignment is left, yet the ink is expected at the right edge: with automatic direction a
    // Hebrew paragraph starts on the right.
    QTest::newRow("hebrew pushed right") << u"\u05E9\u05DC\u05D5\u05DD"_qs << left << "ends right";
    // One letter, a space and eight letters. Read from the right, the single letter stands at the
    // far right, so the gap falls right of the middle. Drawn in logical order it would fall on the
    // left, as in the Latin row.
    QTest::newRow("hebrew reordered")
        << u"\u05D0 \u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8"_qs << left << "gap right";
    QTest::newRow("arabic reordered")
        << u"\u0641\u064A \u0645\u0631\u062D\u0628\u0627\u0628\u0643\u0645\u0645\u0631\u062D"_qs
        << left << "gap right";
    QTest::newRow("latin not reordered") << "a bcdefghij" << left << "gap left";
    QTest::newRow("emoji between hebrew words")
        << u"\u05D0\u05D1\u05D2 "_qs + emojiText(1) + u" \u05D3\u05D4\u05D5"_qs << left
        << "emoji between";
}

void TestTextPainter::painting()
{
    QFETCH(QString, source);
    QFETCH(int, align);
    QFETCH(QString, expect);
    const RichText text = parsed(source);
    QVERIFY(!text.blocks.isEmpty());
    const QImage image = painted(text, Qt::Alignment(align));
    saveArtifact(image, QStringLiteral("painting-") + QTest::currentDataTag());
    const int h = baseFont()->height;
    const QRect ink = inkBounds(image, QRect(0, 0, kWidth, h));
    QVERIFY(!ink.isEmpty());
    // No ink below the first line height proves that the text was not wrapped.
    QVERIFY(inkBounds(image, QRect(0, h, kWidth, image.height() - h)).isEmpty());

    if (expect == "starts left") {
        QVERIFY2(ink.left() <= 2, qPrintable(QString::number(ink.left())));
    } else if (expect == "centred") {
        const QImage leftImage = painted(text, Qt::AlignLeft | Qt::AlignTop);
        const int free = kWidth * 64 - text.naturalWidth;
        // Half the free width, rounded to a whole pixel in 1/64 units. With free = 14000, half is
        // 7000, adding 32 gives 7032, masking gives 6976, and 6976 / 64 = 109 pixels.
        const int shift = ((free / 2 + 32) & ~63) / 64;
        // Because the shift is whole pixels, the glyphs look the same in both images and both ends
        // of the ink must move by exactly this amount.
        QCOMPARE(ink.left() - inkBounds(leftImage).left(), shift);
        QCOMPARE(ink.right() - inkBounds(leftImage).right(), shift);
    } else if (expect == "ends right") {
        QVERIFY2(ink.right() >= kWidth - 3, qPrintable(QString::number(ink.right())));
        QVERIFY(ink.left() > kWidth / 2);
    } else if (expect == "gap right" || expect == "gap left") {
        const int gap = widestGapCentre(image, 0, h);
        // The middle of the ink and not of the image, as the right-to-left lines do not start at
        // column 0.
        const int middle = (ink.left() + ink.right()) / 2;
        if (expect == "gap right")
            QVERIFY2(gap > middle, qPrintable(QStringLiteral("%1 %2").arg(gap).arg(middle)));
        else
            QVERIFY2(gap >= 0 && gap < middle,
                     qPrintable(QStringLiteral("%1 %2").arg(gap).arg(middle)));
    } else if (expect == "emoji between") {
        const QRect emoji = inkBounds(image, isColoured, QRect(0, 0, kWidth, h));
        QVERIFY(!emoji.isEmpty());
        // Takes only the words into account: there must be uncoloured ink on both sides of the
        // emoji, so it was not moved to either end of the line.
        auto greyInk = [](QRgb c) { return isInk(c) && !isColoured(c); };
        QVERIFY(!inkBounds(image, greyInk, QRect(0, 0, emoji.left(), h)).isEmpty());
        QVERIFY(
            !inkBounds(image, greyInk, QRect(emoji.right() + 1, 0, kWidth - emoji.right() - 1, h))
                 .isEmpty());
    } else {
        QFAIL("unknown expectation");
    }
}

void TestTextPainter::linkAndMonoColours()
{
    // The coloured style has to be in place before the text is painted, or link and mono text
    // would not have the colours looked for below.
    crv::gui::setDefaultTextStyle(&colouredStyle_);
    const int flags = TextParseFlag::Multiline | TextParseFlag::Links | TextParseFlag::Mono;
    const RichText text = parsed(QStringLiteral("plain https://example.com `mono` end"), flags);
    const QImage image = painted(text);
    saveArtifact(image, QStringLiteral("colours"));
    auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; };
    auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; };
    auto black = [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; };
    const QRect redInk = inkBounds(image, red);
    const QRect blueInk = inkBounds(image, blue);
    const QRect blackInk = inkBounds(image, black);
    QVERIFY(!redInk.isEmpty());
    QVERIFY(!blueInk.isEmpty());
    QVERIFY(!blackInk.isEmpty());
    // Reading order: plain, link, mono, plain.
    QVERIFY(blackInk.left() < redInk.left());
    QVERIFY(redInk.right() < blueInk.left());
    QVERIFY(blackInk.right() > blueInk.right());
    // The mono run holds no black pixels, the link none either.
    QVERIFY(inkBounds(image, black, blueInk).isEmpty());
    // Two columns are left out at each side, so a dark pixel of a neighbouring character at the
    // edge does not count against the link.
    QVERIFY(inkBounds(image, black, redInk.adjusted(2, 0, -2, 0)).isEmpty());
}

void TestTextPainter::selection_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("line");
    // Expected selection fill at the line's left edge, before the right edge
    // and whether anything of the line is filled at all.
    QTest::addColumn<bool>("leftEdge");
    // These flags describe positions in the picture, not in the text. In a right-to-left line the
    // end of the line is at the left edge.
    QTest::addColumn<bool>("rightEdge");
    QTest::addColumn<bool>("any");
    QTest::newRow("part of a run") << "Hello world\nSecond" << 0 << 5 << 0 << true << false << true;
    QTest::newRow("inner part") << "Hello world\nSecond" << 3 << 8 << 0 << false << false << true;
    QTest::newRow("continues past the line end")
        << "Hello world\nSecond" << 3 << 14 << 0 << false << true << true;
    QTest::newRow("continued from the line above")
        << "Hello world\nSecond" << 3 << 14 << 1 << true << false << true;
    QTest::newRow("not reaching a line")
        << "Hello world\nSecond" << 0 << 5 << 1 << false << false << false;
    // The space is unit 3 and alone on its line. It is filled, whereas the trailing spaces in the
    // next row are not.
    QTest::newRow("a line of one space is kept")
        << "ab\n \ncd" << 3 << 4 << 1 << true << false << true;
    QTest::newRow("trailing spaces draw nothing")
        << "ab    \ncd" << 2 << 6 << 0 << false << false << false;
    // The selection leaves out unit 0, the letter at the right edge, and runs past the line feed
    // at unit 7. So the fill misses the right edge and reaches the left one.
    QTest::newRow("right to left continues past the line end")
        << u"\u05D0\u05D1\u05D2\u05D3 \u05D4\u05D5\n\u05D6\u05D7"_qs << 1 << 9 << 0 << true << false
        << true;
}

void TestTextPainter::selection()
{
    QFETCH(QString, source);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, line);
    QFETCH(bool, leftEdge);
    QFETCH(bool, rightEdge);
    QFETCH(bool, any);
    crv::gui::setDefaultTextStyle(&colouredStyle_);
    const RichText text = parsed(source);
    // The offsets in the rows count units of the source, so they only hold if parsing kept the
    // text unchanged.
    QCOMPARE(text.text, source);
    const TextSelection selection{quint16(from), quint16(to)};
    const QImage image = painted(text, Qt::AlignLeft | Qt::AlignTop, &selection);
    saveArtifact(image, QStringLiteral("selection-") + QTest::currentDataTag());
    const int h = baseFont()->height;
    const int y = line * h + h / 2;
    auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; };
    QCOMPARE(green(image.pixel(0, y)), leftEdge);
    QCOMPARE(green(image.pixel(kWidth - 1, y)), rightEdge);
    QCOMPARE(!inkBounds(image, green, QRect(0, line * h, kWidth, h)).isEmpty(), any);
}

void TestTextPainter::emojiSizes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("large");
    // In these rows the large size needs both a skip block and few emoji: two with the block are
    // large, four with it are not, and two without it are not.
    QTest::newRow("two with a skip block") << 2 << true << true;
    QTest::newRow("four with a skip block") << 4 << true << false;
    QTest::newRow("two without a skip block") << 2 << false << false;
}

void TestTextPainter::emojiSizes()
{
    QFETCH(int, count);
    QFETCH(bool, skip);
    QFETCH(bool, large);
    RichText text = parsed(emojiText(count));
    if (skip)
        text.setSkipBlock(30, baseFont()->height);
    QCOMPARE(text.isEmojiOnly(), large);
    const QImage image = painted(text);
    saveArtifact(image, QStringLiteral("emoji-") + QTest::currentDataTag());
    const QRect ink = inkBounds(image, isColoured);
    QVERIFY(!ink.isEmpty());
    const int size = large ? style.emojiSizes.large.logical : style.emojiSizes.normal.logical;
    const int other = large ? style.emojiSizes.normal.logical : style.emojiSizes.large.logical;
    // If both sizes were equal, the comparison of distances below could not tell which one was
    // used.
    QVERIFY(size != other);
    // The grinning face fills most of its cell.
    QVERIFY2(ink.height() <= size + 1, qPrintable(QString::number(ink.height())));
    // The ink must be nearer to the expected size than to the other. Were they 36 and 18, ink 34
    // high would be 2 away from the one and 16 from the other.
    QVERIFY2(qAbs(ink.height() - size) < qAbs(ink.height() - other),
             qPrintable(QString::number(ink.height())));
}

// ---- elision

void TestTextPainter::elision_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("dots");
    // The first paragraph would fit the width by itself. The dots are due to the second one, which
    // one line has no room for.
    QTest::newRow("two paragraphs") << "First line\nSecond line" << true;
    QTest::newRow("fits") << "First line" << false;
}

void TestTextPainter::elision()
{
    QFETCH(QString, source);
    QFETCH(bool, dots);
    const RichText text = parsed(source);
    QImage elided = blank();
    {
        // The inner block ends the painter before the image is saved and read.
        QPainter p(&elided);
        p.setPen(Qt::black);
        text.drawElided(p, 0, 0, kWidth, 1);
    }
    saveArtifact(elided, QStringLiteral("elided-") + QTest::currentDataTag());
    const int h = baseFont()->height;
    QVERIFY(inkBounds(elided, QRect(0, h, kWidth, elided.height() - h)).isEmpty());
    const RichText first = parsed(QStringLiteral("First line"));
    const QImage plain = painted(first);
    const QRect plainInk = inkBounds(plain);
    const QRect ink = inkBounds(elided);
    if (!dots) {
        // When nothing is cut, drawElided() has to give the same pixels as draw().
        QCOMPARE(elided, plain);
        return;
    }
    const qreal dotsWidth = QFontMetricsF(baseFont()->font).horizontalAdvance(u"..."_qs);
    // Half the width of the dots is enough to prove they are there, and leaves room for the blank
    // part around the glyphs.
    QVERIFY2(ink.right() > plainInk.right() + dotsWidth / 2,
             qPrintable(QStringLiteral("%1 %2").arg(ink.right()).arg(plainInk.right())));
    // The dots sit at the baseline: the added columns hold only low ink.
    const QRect tail =
        inkBounds(elided, QRect(plainInk.right() + 2, 0, kWidth - plainInk.right() - 2, h));
    QVERIFY(!tail.isEmpty());
    QVERIFY2(tail.height() <= 3, qPrintable(QString::number(tail.height())));
    // The row bound excludes marks that hang below the baseline, one row of smoothing aside.
    QVERIFY(tail.bottom() <= baseFont()->ascent + 1);
}

void TestTextPainter::elisionCutsLongLine()
{
    const RichText text = parsed(QStringLiteral("A rather long line of text that cannot fit here"));
    const int width = 120;
    // Guards the test itself: the text must be wider than 120 * 64 = 7680 units, or there would be
    // nothing to cut.
    QVERIFY(text.naturalWidth > width * 64);
    QImage image = blank();
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        text.drawElided(p, 0, 0, width, 1);
    }
    saveArtifact(image, QStringLiteral("elided-long"));
    const int h = baseFont()->height;
    const QRect ink = inkBounds(image);
    QVERIFY(ink.bottom() < h);
    // The limit includes the dots, so the text has to be cut early enough to leave room for them.
    QVERIFY2(ink.right() < width, qPrintable(QString::number(ink.right())));
    // The line ends in three dots: low ink in the last columns.
    const QRect tail = inkBounds(image, QRect(ink.right() - 6, 0, 7, h));
    QVERIFY2(tail.height() <= 3, qPrintable(QString::number(tail.height())));
}

void TestTextPainter::elidedEmojiBecomesDots()
{
    const QString source = QStringLiteral("Hello there ") + emojiText(1) + u"\nmore"_qs;
    const RichText text = parsed(source);
    const RichText words = parsed(QStringLiteral("Hello there"));
    // Only 12 pixels follow "Hello there", and they have to hold the space as well. The checks
    // below expect dots in them and not one coloured pixel of the emoji.
    const int width = (words.naturalWidth >> 6) + 12;
    QImage image = blank();
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        text.drawElided(p, 0, 0, width, 1);
    }
    saveArtifact(image, QStringLiteral("elided-emoji"));
    QVERIFY(inkBounds(image, isColoured).isEmpty());
    const QRect plain = inkBounds(painted(words));
    const QRect tail = inkBounds(
        image, QRect(plain.right() + 2, 0, kWidth - plain.right() - 2, baseFont()->height));
    QVERIFY(!tail.isEmpty());
    QVERIFY2(tail.height() <= 3, qPrintable(QString::number(tail.height())));
}

void TestTextPainter::elidedEmojiRowStaysInside_data()
{
    QTest::addColumn<QString>("source");
    // Each group is one emoji made of two code points, followed by a space: five UTF-16 units in
    // all. A cut must not be worked out from single units.
    const QString thumb = u"\U0001F44D\U0001F3FD "_qs;
    const QString keycap = u"1\uFE0F\u20E3 "_qs;
    QTest::newRow("toned thumbs") << thumb.repeated(8) + u"end"_qs;
    QTest::newRow("keycaps") << keycap.repeated(8) + u"end"_qs;
    QTest::newRow("mixed")
        << u"a\U0001F1E9\U0001F1EA 1\uFE0F\u20E3 \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D"
           u"\U0001F466 \U0001F44D\U0001F3FD \U0001FAE0 \u2764\uFE0F \u2764 \u00A9\uFE0F \u263Ab"_qs;
}

// Emoji followed by a space take the space's width in the elided line too,
// so the line and its dots stay inside the width at every width.
void TestTextPainter::elidedEmojiRowStaysInside()
{
    QFETCH(QString, source);
    const RichText text(baseFont(), source, options(0));
    // The loop goes up to 200 pixels, so a longer text means that the line has to be cut at every
    // width tried.
    QVERIFY(text.naturalWidth > 200 * 64);
    // Going pixel by pixel lets the cut fall at many places: inside an emoji, at its space and
    // inside the last word.
    for (int width = 40; width <= 200; ++width) {
        QImage image = blank();
        {
            QPainter p(&image);
            p.setPen(Qt::black);
            text.drawElided(p, 0, 0, width, 1);
        }
        const QRect ink = inkBounds(image);
        // The emptiness test matters, since an empty rectangle has right() = -1 and would pass the
        // width check with nothing drawn.
        QVERIFY2(!ink.isEmpty() && ink.right() < width,
                 qPrintable(QStringLiteral("width %1, ink to %2").arg(width).arg(ink.right())));
    }
}

void TestTextPainter::clipShapesOnlyVisibleLines()
{
    QString source;
    const int lines = 200;
    for (int i = 0; i < lines; ++i) {
        if (i)
            source += u'\n';
        source += QStringLiteral("Line number %1").arg(i);
    }
    const RichText text = parsed(source);
    const int h = baseFont()->height;
    // Each source line takes exactly one line height, which the pixel bands below depend on.
    QCOMPARE(text.naturalHeight, lines * h);
    QImage image = blank(kWidth, lines * h);
    QPainter p(&image);
    p.setPen(Qt::black);
    const int firstLine = 80;
    const int clipLines = 40;
    p.setClipRect(QRect(0, firstLine * h, kWidth, clipLines * h));
    // The painter object is made here directly, and not through RichText::draw(), because its
    // count of shaped lines is read afterwards.
    crv::gui::TextPainter painter(&text, &p);
    painter.draw(0, 0, kWidth, Qt::AlignLeft | Qt::AlignTop, 0, -1);
    p.end();
    // This is the check that matters for speed. The clip alone would keep the other lines out of
    // the image even if all 200 had been shaped.
    QCOMPARE(painter.shapedLines, clipLines);
    QVERIFY(inkBounds(image, QRect(0, 0, kWidth, firstLine * h)).isEmpty());
    QVERIFY(!inkBounds(image, QRect(0, firstLine * h, kWidth, h)).isEmpty());
    QVERIFY(!inkBounds(image, QRect(0, (firstLine + clipLines - 1) * h, kWidth, h)).isEmpty());
    // The 40 lines after the clip, 120 to 159, stay blank.
    QVERIFY(inkBounds(image, QRect(0, (firstLine + clipLines) * h, kWidth, 40 * h)).isEmpty());
}

void TestTextPainter::refusedDrawing()
{
    const RichText text = parsed(QStringLiteral("Something"));
    QImage image = blank();
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        text.drawElided(p, 0, 0, kWidth, 0);
        text.drawElided(p, 0, 0, kWidth, -3);
        // The font is removed from a copy, so text itself stays usable and const.
        RichText fontless = text;
        fontless.font = crv::gui::Font();
        fontless.drawElided(p, 0, 0, kWidth, 1);
        fontless.draw(p, 0, 0, kWidth);
    }
    // Line counts of 0 and -3 and the two calls without a font must all return without drawing.
    QVERIFY(inkBounds(image).isEmpty());
}

// ---- hit tests

void TestTextPainter::linkAt()
{
    const RichText text = parsed(QStringLiteral("go https://example.com"), TextParseFlag::Links);
    QCOMPARE(text.links.size(), 1);
    const int h = baseFont()->height;
    // The link is the last part of the text, so the text's right edge in pixels is also the
    // link's.
    const int linkEnd = text.naturalWidth >> 6;
    QCOMPARE(text.linkAt(linkEnd - 5, h / 2, kWidth), text.links.first());
    // Needed beside the comparison above, because two null pointers would also compare as equal.
    QVERIFY(text.linkAt(linkEnd - 5, h / 2, kWidth).data());
    QVERIFY(!text.linkAt(kWidth, h / 2, kWidth));
    QVERIFY(!text.linkAt(linkEnd + 10, h / 2, kWidth));
    // Two pixels in is still over "go", which is plain text. The calls after it miss the line
    // below, to the left and above.
    QVERIFY(!text.linkAt(2, h / 2, kWidth));
    QVERIFY(!text.linkAt(linkEnd - 5, h + 2, kWidth));
    QVERIFY(!text.linkAt(-1, h / 2, kWidth));
    QVERIFY(!text.linkAt(linkEnd - 5, -1, kWidth));
}

void TestTextPainter::stateAt()
{
    RichText text = parsed(QStringLiteral("abc ") + emojiText(1));
    const int skipWidth = 40;
    text.setSkipBlock(skipWidth, baseFont()->height);
    const int h = baseFont()->height;
    // The total includes the skip block at the end, so total - 20 is the middle of that 40 pixel
    // block. It is expected not to count as text.
    const int total = text.naturalWidth >> 6;
    const QRect emoji = inkBounds(painted(text), isColoured);
    QVERIFY(!emoji.isEmpty());
    struct Probe {
        int x;
        bool inText;
    };
    for (const Probe probe :
         {Probe{3, true}, Probe{emoji.center().x(), true}, Probe{total - skipWidth / 2, false}}) {
        QSharedPointer<crv::AbstractTextLink> link;
        // Starting from the opposite value makes a call that leaves inText untouched fail.
        bool inText = !probe.inText;
        text.stateAt(link, inText, probe.x, h / 2, kWidth);
        QCOMPARE(inText, probe.inText);
        QVERIFY(!link);
    }
}

void TestTextPainter::symbolAt_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("line");
    // The symbol is an index in UTF-16 units, and after tells that the point is in its later half.
    // Together they give a cursor position, symbol + after: 4 and true mean position 5.
    QTest::addColumn<int>("symbol");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("upon");
    const qreal hWidth = QFontMetricsF(baseFont()->font).horizontalAdvance(u'H');
    // Below the text the symbol is the text's length, 5, with both flags false.
    QTest::newRow("below the last line") << "Hello" << 5 << 3 << 5 << false << false;
    QTest::newRow("right of a left-to-right line") << "Hello" << 250 << 0 << 4 << true << false;
    // Same point as in the row above, but a line feed follows the line, and here the point counts
    // as upon the text.
    QTest::newRow("right of a line that goes on")
        << "Hello\nworld" << 250 << 0 << 4 << true << true;
    // The text sits at the right, so x = 2 lies past its end. The answer is the last letter, 3,
    // with after set.
    QTest::newRow("left of a right-to-left line")
        << u"\u05E9\u05DC\u05D5\u05DD"_qs << 2 << 0 << 3 << true << false;
    QTest::newRow("first half of a character")
        << "Hello" << int(hWidth * 0.25) << 0 << 0 << false << true;
    QTest::newRow("later half of a character")
        << "Hello" << int(hWidth * 0.8) << 0 << 0 << true << true;
    // "Hello" takes units 0 to 4 and the line feed 5, so the second line starts at 6.
    QTest::newRow("second line") << "Hello\nworld" << 1 << 1 << 6 << false << true;
    // A letter with a combining accent is one cluster of two units, split
    // in two equal parts.
    const QString accented = u"e\u0301"_qs;
    const qreal cluster = QFontMetricsF(baseFont()->font).horizontalAdvance(accented);
    QTest::newRow("cluster first quarter") << accented << 0 << 0 << 0 << false << true;
    // Each unit gets half the cluster's width. At 0.40 the point is in the first unit, 0 to 0.5,
    // and past its middle at 0.25, hence 0 with after set; at 0.60 it is in the second, before its
    // middle at 0.75.
    QTest::newRow("cluster second quarter")
        << accented << int(cluster * 0.40) << 0 << 0 << true << true;
    QTest::newRow("cluster third quarter")
        << accented << int(cluster * 0.60) << 0 << 1 << false << true;
    QTest::newRow("cluster last quarter")
        << accented << int(cluster * 0.90) << 0 << 1 << true << true;
    // A character outside the basic plane is one character of two units: a
    // boundary never falls between them.
    const QString wide = u"\U0001D400"_qs;
    const qreal pair = QFontMetricsF(baseFont()->font).horizontalAdvance(wide);
    QTest::newRow("pair first half") << wide << int(pair * 0.40) << 0 << 0 << false << true;
    // Symbol 1 with after set is position 2 and the row above gives 0; position 1, inside the
    // pair, does not come up.
    QTest::newRow("pair later half") << wide << int(pair * 0.60) << 0 << 1 << true << true;
    QTest::newRow("pair after a letter")
        << u"a\U0001D400"_qs
        << int(QFontMetricsF(baseFont()->font).horizontalAdvance(u"a"_qs) + pair * 0.40) << 0 << 1
        << false << true;
}

void TestTextPainter::symbolAt()
{
    QFETCH(QString, source);
    QFETCH(int, x);
    QFETCH(int, line);
    QFETCH(int, symbol);
    QFETCH(bool, after);
    QFETCH(bool, upon);
    const RichText text = parsed(source);
    const int h = baseFont()->height;
    // An index and flags that no row expects show whether symbolAt() really wrote all three
    // results.
    quint16 gotSymbol = 999;
    bool gotAfter = !after;
    bool gotUpon = !upon;
    text.symbolAt(gotSymbol, gotAfter, gotUpon, x, line * h + h / 2, kWidth);
    QCOMPARE(int(gotSymbol), symbol);
    QCOMPARE(gotAfter, after);
    QCOMPARE(gotUpon, upon);
}

void TestTextPainter::adjustSelection_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A plain number. In the rows below 2 widens the selection to words and 3 to paragraphs, while
    // 1 returns it unchanged.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("wantFrom");
    QTest::addColumn<int>("wantTo");
    const QString words = QStringLiteral("say snake_case, ok");
    // The word "snake_case" takes units 4 to 13, so 6 to 7 grows to 4 to 14, where to is
    // exclusive. The underscore does not split the word.
    QTest::newRow("inside a joined word") << words << 6 << 7 << 2 << 4 << 14;
    QTest::newRow("on the comma") << words << 14 << 14 << 2 << 14 << 15;
    const QString lines = QStringLiteral("one\ntwo two\nthree");
    QTest::newRow("second of three lines") << lines << 6 << 7 << 3 << 4 << 11;
    // An empty selection on the feed at 11 takes the paragraph before it, from 4, and the feed
    // itself, up to 12. From inside the paragraph the result stops at 11, without the feed.
    QTest::newRow("on a line feed") << lines << 11 << 11 << 3 << 4 << 12;
    QTest::newRow("other kind unchanged") << lines << 6 << 7 << 1 << 6 << 7;
    // Offsets past the end and reversed ones are returned as they came, neither clamped nor
    // swapped.
    QTest::newRow("from past the text") << lines << 40 << 41 << 2 << 40 << 41;
    QTest::newRow("to below from") << lines << 6 << 2 << 2 << 6 << 2;
}

void TestTextPainter::adjustSelection()
{
    QFETCH(QString, source);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, kind);
    QFETCH(int, wantFrom);
    QFETCH(int, wantTo);
    const RichText text = parsed(source);
    QCOMPARE(text.text, source);
    const TextSelection got = text.adjustSelection({quint16(from), quint16(to)}, kind);
    QCOMPARE(int(got.from), wantFrom);
    QCOMPARE(int(got.to), wantTo);
}

void TestTextPainter::wordSeparators_data()
{
    QTest::addColumn<QString>("chars");
    QTest::addColumn<bool>("separator");
    QTest::newRow("punctuation") << " !\"#$%&'()*+,-./:;<=>?@[]^`{|}~\n" << true;
    // The backslash and the underscore are left out of the punctuation above because they belong
    // to words.
    QTest::newRow("word characters") << u"\\_aZ09\u05D0\u0416\u00E9"_qs << false;
}

void TestTextPainter::wordSeparators()
{
    QFETCH(QString, chars);
    QFETCH(bool, separator);
    for (const QChar ch : chars)
        QVERIFY2(crv::gui::isWordSeparator(ch) == separator, qPrintable(QString(ch)));
}

// ---- bidi levels

void TestTextPainter::bidiLevels_data()
{
    QTest::addColumn<QString>("text");
    // The paragraph's own level: 0 for left to right, 1 for right to left. In the expected digits,
    // one for each UTF-16 unit, even levels run to the right and odd ones to the left.
    QTest::addColumn<int>("base");
    // Units marked "o" count as objects (emoji, skip blocks).
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("levels");
    const QString alef = u"\u05D0"_qs;
    const QString bet = u"\u05D1"_qs;
    QTest::newRow("latin") << "ab c" << 0 << ""
                           << "0000";
    // The spaces at both ends of the Hebrew stay at the base level 0, since they stand between
    // text of different directions.
    QTest::newRow("hebrew in latin") << "a " + alef + bet + " b" << 0 << ""
                                     << "001100";
    // Digits keep running left to right inside Hebrew, so they get level 2 above the base 1.
    QTest::newRow("numbers in hebrew") << alef + " 12" << 1 << ""
                                       << "1122";
    QTest::newRow("latin in a right-to-left paragraph") << alef + " ab" << 1 << ""
                                                        << "1122";
    // The "x" is treated as an object, and takes the direction of the Hebrew on both sides: 111
    // and not 101.
    QTest::newRow("object between hebrew") << alef + "x" + bet << 0 << ".o."
                                           << "111";
    QTest::newRow("object between latin in rtl") << "axb" << 1 << ".o."
                                                 << "222";
    // The opening control keeps the outer level 0 and the closing one has the inner level 1, so
    // control characters get a level as well.
    QTest::newRow("embedding and boundary neutral")
        << u"a\u202B"_qs + alef + u"\u202Cb"_qs << 0 << ""
        << "00110";
    // The override turns the Latin letters into right-to-left text at level 1; without it they
    // would stay at 0.
    QTest::newRow("override") << u"\u202Eab\u202C"_qs << 0 << ""
                              << "0111";
}

void TestTextPainter::bidiLevels()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(QString, objects);
    QFETCH(QString, levels);
    const int n = int(text.size());
    QList<quint8> classes(n);
    // A unit the resolver did not write would show up as "99" in the joined string.
    QList<quint8> out(n, 99);
    crv::gui::bidiClasses(text.constData(), n, classes.data());
    for (int i = 0; i < objects.size() && i < n; ++i) {
        if (objects.at(i) == u'o')
            classes[i] = quint8(QChar::DirCS);
    }
    crv::gui::resolveBidiLevels(classes.data(), n, base, out.data());
    QString got;
    for (quint8 level : out)
        got += QString::number(level);
    QCOMPARE(got, levels);
}

// ---- screenshots

void TestTextPainter::gallery()
{
    const int flags = TextParseFlag::Multiline | TextParseFlag::Links | TextParseFlag::Mono;
    QImage image = blank(kWidth, 260);
    QPainter p(&image);
    p.setPen(Qt::black);
    int y = 4;
    // Draws at the current y and then moves y down by the text's height and a gap of 6, so the
    // order of the calls is the order in the picture. The margins of 4 pixels leave 292 for the
    // text.
    auto put = [&](const RichText& text, const TextSelection* selection = nullptr) {
        text.draw(p, 4, y, kWidth - 8, Qt::AlignLeft | Qt::AlignTop, selection);
        y += text.heightForWidth(kWidth - 8) + 6;
    };
    put(parsed(QStringLiteral("Several lines with a link https://example.com/path and `code` "
                              "that wrap at the width of the gallery"),
               flags));
    put(parsed(QStringLiteral("Emoji ") + emojiText(3) + QStringLiteral(" in text")));
    RichText big = parsed(emojiText(2));
    big.setSkipBlock(20, baseFont()->height);
    put(big);
    put(parsed(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "_qs +
               u"\u0645\u0631\u062D\u0628\u0627"_qs));
    const TextSelection selection{6, 30};
    put(parsed(QStringLiteral("Selected words over a wrapped line of text here")), &selection);
    // Drawn without put(), so y still points at this line when the last check looks for ink there.
    parsed(QStringLiteral("An elided line that is far too long for the box"))
        .drawElided(p, 4, y, 150, 1);
    p.end();
    saveArtifact(image, QStringLiteral("gallery"));
    // The area is 160 wide, which covers the elided line from 4 to 154. The rest of the picture is
    // only saved to be looked at.
    QVERIFY(!inkBounds(image, QRect(0, y, 160, baseFont()->height)).isEmpty());
}

BRIVOLA_GUI_TEST_MAIN(TestTextPainter)
#include "tst_textpainter.moc"
