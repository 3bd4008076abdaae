// Rich-text set-up, layout and copy costs on generated messages, against
// QTextLayout on the same texts and fonts in the same run.
#include "gui/text/emoji/emoji.h"
#include "gui/text/richtext.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextLayout>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using crv::gui::RichText;
using crv::gui::TextParseFlag;

namespace {

// Times setting, measuring and copying RichText objects on one generated set of messages, with
// QTextLayout as the yardstick for the first two. The objects built in the set-up phases stay
// alive, and the later phases re-break, measure or copy those same objects, so the order of the
// phases matters. The ratios are printed beside their targets but not enforced: the program
// returns 0 whatever they are.
constexpr int kMessages = 10000;

QStringList generate()
{
    static const char* const kWords[] = {"the",    "message", "arrives", "today", "meeting",
                                         "please", "review",  "quick",   "note",  "budget",
                                         "team",   "later",   "thanks",  "about", "report"};
    const QString hebrew = QString::fromUtf8("שלום עולם");
    // The fixed seed repeats the same texts from run to run. The distributions' algorithms are
    // left to the standard library, so another library may give other texts.
    std::mt19937 random(20261228);
    std::uniform_int_distribution<int> length(3, 40);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    QStringList out;
    for (int m = 0; m < kMessages; ++m) {
        QString text;
        const int count = length(random);
        for (int i = 0; i < count; ++i) {
            // One draw from 0 to 99 picks the kind of piece: 4% links, 3% mentions, 3% hashtags,
            // 4% emoji, 2% Hebrew, 1% line breaks and 83% plain words. For k = 12 and i = 5, the
            // offset i % 2 = 1 takes the second of the two emoji.
            const int k = kind(random);
            if (k < 4)
                text += QStringLiteral("example%1.com/path/%2").arg(k).arg(i);
            else if (k < 7)
                text += QStringLiteral("@user_%1").arg(i * 7);
            else if (k < 10)
                text += QStringLiteral("#tag%1").arg(i);
            else if (k < 14)
                text += QString::fromUcs4(U"\U0001F600\U0001F44D" + (i % 2), 1);
            else if (k < 16)
                text += hebrew;
            else if (k < 17)
                text += QLatin1Char('\n');
            else
                text += QLatin1String(kWords[word(random)]);
            text += QLatin1Char(' ');
        }
        out.append(text);
    }
    return out;
}

// Can run again on the same layout, because beginLayout() drops the earlier lines. A line needs
// its width before the next is created, since the width decides where the next one starts; an
// invalid line means the text is used up.
void breakLines(QTextLayout& layout, qreal width)
{
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
    }
    layout.endLayout();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    crv::emoji::initTable();
    const QStringList texts = generate();
    const crv::gui::Font& font = crv::gui::style.defaultTextStyle.font;
    const QFont qfont = font->font;
    crv::gui::TextParseOptions options;
    options.flags = TextParseFlag::Multiline | TextParseFlag::Links | TextParseFlag::Mentions |
                    TextParseFlag::Hashtags | TextParseFlag::BotCommands | TextParseFlag::Mono;

    QElapsedTimer timer;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    // Reserving before the timer starts keeps the vector's growth out of the measurement.
    layouts.reserve(kMessages);
    timer.start();
    for (const QString& text : texts) {
        auto layout = std::make_unique<QTextLayout>(text, qfont);
        // A QTextLayout does its shaping when lines are created, not in its constructor, so the
        // first break belongs to the set-up cost.
        breakLines(*layout, 400);
        layouts.push_back(std::move(layout));
    }
    const qint64 baselineSet = timer.nsecsElapsed();

    // The empty objects are made before the timer restarts, so the loop measures setText() alone.
    std::vector<RichText> rich(kMessages, RichText(100));
    timer.restart();
    for (int i = 0; i < kMessages; ++i)
        rich[i].setText(font, texts.at(i), options);
    const qint64 richSet = timer.nsecsElapsed();

    // Each width differs from the one used before it, the first from the 400 of the set-up, so a
    // pass never repeats the previous width.
    const int widths[] = {250, 320, 180};
    timer.restart();
    for (int width : widths) {
        for (auto& layout : layouts)
            breakLines(*layout, width);
    }
    const qint64 baselineBreak = timer.nsecsElapsed();
    // Adding up the heights and printing the sum keeps the calls from being optimised away.
    qint64 sum = 0;
    timer.restart();
    for (int width : widths) {
        for (const RichText& one : rich)
            sum += one.heightForWidth(width);
    }
    const qint64 richBreak = timer.nsecsElapsed();

    timer.restart();
    std::vector<RichText> copies;
    // This allocation is inside the timed part, but it happens once and spares the copies from
    // being moved as the vector grows.
    copies.reserve(kMessages);
    for (const RichText& one : rich)
        copies.push_back(one);
    const qint64 richCopy = timer.nsecsElapsed();

    std::printf("messages: %d (height sum %lld)\n", kMessages, static_cast<long long>(sum));
    std::printf(
        "setText: %.1f ms, QTextLayout set and break: %.1f ms, ratio %.2f (target <= 2.5)\n",
        richSet / 1e6, baselineSet / 1e6, double(richSet) / double(baselineSet));
    std::printf(
        "heightForWidth x3: %.1f ms, QTextLayout re-break x3: %.1f ms, ratio %.3f (target "
        "<= 0.5)\n",
        richBreak / 1e6, baselineBreak / 1e6, double(richBreak) / double(baselineBreak));
    std::printf("copy: %.1f ms, ratio to setText %.3f (target <= 0.05)\n", richCopy / 1e6,
                double(richCopy) / double(richSet));
    return 0;
}
