// Painting and hit-test costs of the rich text: drawing generated messages
// against a fresh QTextLayout per text, a clip in the middle of a long text
// against a short text, and a link lookup on the last line against a full
// drawing, measured in the same run with the same fonts at width 400.
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/text/richtext.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"
#include "tests/tl/core/benchutil.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cstdio>
#include <random>
#include <vector>

using crv::gui::RichText;
using crv::gui::TextParseFlag;

namespace {

// Runs three comparisons that draw into off-screen images: whole messages, a clipped part of a
// long text, and link lookups near its end. Each one goes through bench::compare, and
// bench::report adds its verdict to a failure count that decides the exit code. Two checks on the
// test data, that the long text is complete and that the link is hit, end the program early with
// 1, because the timings would mean nothing without them.
constexpr int kMessages = 10000;
constexpr int kWidth = 400;
constexpr int kReps = 5;

QStringList generate()
{
    static const char* const kWords[] = {"the",    "message", "arrives", "today", "meeting",
                                         "please", "review",  "quick",   "note",  "budget",
                                         "team",   "later",   "thanks",  "about", "report"};
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    std::mt19937 random(1228);
    std::uniform_int_distribution<int> length(3, 40);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    QStringList out;
    for (int m = 0; m < kMessages; ++m) {
        QString text;
        const int count = length(random);
        for (int i = 0; i < count; ++i) {
            // One draw from 0 to 99 picks the piece: 4% links, 3% emoji, 2% Hebrew, 1% line breaks
            // and 90% words.
            const int k = kind(random);
            if (k < 4)
                text += QStringLiteral("example%1.com/path/%2").arg(k).arg(i);
            else if (k < 7)
                text += QString::fromUcs4(U"\U0001F600", 1);
            else if (k < 9)
                text += hebrew;
            else if (k < 10)
                text += QLatin1Char('\n');
            else
                text += QLatin1String(kWords[word(random)]);
            text += QLatin1Char(' ');
        }
        // Without trimming, a line break drawn as the last piece would leave a blank line at the
        // end.
        out.append(text.trimmed());
    }
    return out;
}

// Short lines: a text holds at most 32767 units.
QString manyLines(int count)
{
    // A line is two characters and a break, so 5000 lines take 5000 * 3 - 1 = 14999 units, well
    // under the limit.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("w%1").arg(i % 10));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    const auto& st = crv::gui::style;
    // Loaded before the first measurement, so that loading the sprites is not counted as drawing.
    crv::emoji::loadSprites(st.emojiSizes.normal.pixel, st.emojiSizes.large.pixel,
                            st.emojiSizes.picker.pixelSize, st.emojiSizes.small.pixel);
    const crv::gui::Font& font = st.defaultTextStyle.font;
    const QFont qfont = font->font;
    crv::gui::TextParseOptions options;
    options.flags = TextParseFlag::Multiline | TextParseFlag::Links;

    const QStringList texts = generate();
    // These are built outside the timing, while the other side makes and breaks its QTextLayout
    // within it: the first comparison sets drawing prepared texts against doing everything per
    // message.
    std::vector<RichText> rich;
    rich.reserve(kMessages);
    for (const QString& text : texts)
        rich.emplace_back(font, text, options);

    QImage image(kWidth, 400, QImage::Format_ARGB32_Premultiplied);
    int failed = 0;

    // 1. Generated messages.
    const bench::Result messages = bench::compare(
        kReps,
        [&] {
            // The painter is set up outside the timed callable, so starting it on the image is not
            // measured.
            QPainter p(&image);
            p.setPen(Qt::black);
            return bench::timed([&] {
                for (const RichText& one : rich)
                    one.draw(p, 0, 0, kWidth);
            });
        },
        [&] {
            QPainter p(&image);
            p.setPen(Qt::black);
            return bench::timed([&] {
                for (const QString& text : texts) {
                    QTextLayout layout(text, qfont);
                    layout.beginLayout();
                    for (;;) {
                        QTextLine line = layout.createLine();
                        if (!line.isValid())
                            break;
                        line.setLineWidth(kWidth);
                    }
                    layout.endLayout();
                    layout.draw(&p, QPointF(0, 0));
                }
            });
        });
    failed += bench::report("draw 10000 messages vs QTextLayout", messages, 1.5);

    // 2. A 40-line clip in the middle of 5000 lines against a 40-line text.
    const RichText longText(font, manyLines(5000), options);
    const RichText shortText(font, manyLines(40), options);
    const int h = font->height;
    // The height equals 5000 single lines just when nothing was cut off and nothing wrapped.
    if (longText.naturalHeight != 5000 * h) {
        std::printf("the long text was cut: %d px, %d units, line %d px\n", longText.naturalHeight,
                    int(longText.text.size()), h);
        return 1;
    }
    // Leaves 2480 lines above the clip and 5000 - 2480 - 40 = 2480 below it, so a drawing that
    // walks all lines from the top would show up in the ratio.
    const int clipTop = 2480 * h;
    const bench::Result clipped = bench::compare(
        31,
        [&] {
            QPainter p(&image);
            p.setPen(Qt::black);
            p.translate(0, -clipTop);
            p.setClipRect(QRect(0, clipTop, kWidth, 40 * h));
            return bench::timed([&] { longText.draw(p, 0, 0, kWidth); }, 50);
        },
        [&] {
            QPainter p(&image);
            p.setPen(Qt::black);
            return bench::timed([&] { shortText.draw(p, 0, 0, kWidth); }, 50);
        });
    failed += bench::report("40-line clip of 5000 lines vs 40 lines", clipped, 2.0);

    // 3. A link lookup on the last line against one full drawing: 200
    // lookups against 200 times one drawing.
    const RichText linked(font, manyLines(4999) + QStringLiteral("\nend https://example.com/x"),
                          options);
    // Half a line above the bottom is the middle of the last line: with h = 20 that is y = 99990,
    // in a line from 99980 to 100000.
    const int lastY = linked.naturalHeight - h / 2;
    // The shift turns 64ths of a pixel into pixels. The last line is by far the widest, so this is
    // an eighth of its width: 12800 gives 200 px and a start at x = 25.
    const int linkX = (linked.naturalWidth >> 6) / 8;
    // As tall as the whole text, so the full drawing is not cut short. At 4 bytes a pixel and h =
    // 20 this takes 400 * 100000 * 4 = 160 MB.
    QImage tall(kWidth, linked.naturalHeight, QImage::Format_ARGB32_Premultiplied);
    int found = 0;
    const bench::Result lookup = bench::compare(
        kReps,
        [&] {
            return bench::timed(
                [&] {
                    // The 200 lookups go five times over 40 neighbouring columns. The first
                    // columns may still lie on the word before the link, so a miss there is
                    // allowed.
                    for (int x = 0; x < 200; ++x)
                        found += linked.linkAt(linkX + x % 40, lastY, kWidth) ? 1 : 0;
                },
                1);
        },
        [&] {
            QPainter p(&tall);
            p.setPen(Qt::black);
            return bench::timed([&] { linked.draw(p, 0, 0, kWidth); }, 1) * 200;
        });
    // With no hit at all, the timing would describe failed lookups. Counting hits also keeps the
    // calls from being optimised away.
    if (found == 0) {
        std::printf("the link on the last line was not found\n");
        return 1;
    }
    // Both sides stand for 200 operations, so the limit of 0.2 lets one lookup cost a fifth of a
    // full drawing.
    failed += bench::report("linkAt on the last line vs a full draw", lookup, 0.2);
    return failed ? 1 : 0;
}
