// Same-run cost of findTextEntities with mentions, hashtags, bot commands and
// code over 10,000 seeded message texts, against running each expression it
// uses once over the same texts with globalMatch (target: at most 2x).
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

#include "gui/text/textentities.h"
#include "tests/tl/core/benchutil.h"

namespace {

// Builds one set of texts, prepares both contenders outside the timing, then hands them to
// bench::inTurn as two callables over the same texts. The first finds entities with
// findTextEntities; the second walks the matches of each expression that the same flags select.
// The medians of the two sample lists go to bench::report with the target, and what it returns is
// the exit code.
constexpr int kTexts = 10000;
constexpr int kRepetitions = 7;
constexpr double kTarget = 2.0;

QStringList messages()
{
    const QStringList words{
        QStringLiteral("the"),       QStringLiteral("meeting"),
        QStringLiteral("moved"),     QStringLiteral("to"),
        QStringLiteral("Thursday,"), QStringLiteral("please"),
        QStringLiteral("check"),     QStringLiteral("notes."),
        QStringLiteral("thanks!"),   QStringLiteral("v1.2.3"),
        QStringLiteral("e.g."),      QStringLiteral("(see"),
        QStringLiteral("below)"),    QStringLiteral("ok?"),
        QStringLiteral("a-b_c"),     QStringLiteral("50%"),
        QStringLiteral("x=1"),       QStringLiteral("\u043f\u0440\u0438\u0432\u0435\u0442")};
    // The fenced block brings line breaks into texts whose pieces are otherwise joined by single
    // spaces.
    const QStringList specials{QStringLiteral("example.com"),
                               QStringLiteral("https://docs.site.org/a/b?x=1&y=2"),
                               QStringLiteral("(http://wiki.net/Page_(x))"),
                               QStringLiteral("name.zzz"),
                               QStringLiteral("mail@host.io"),
                               QStringLiteral("@team_lead"),
                               QStringLiteral("@ab"),
                               QStringLiteral("#release"),
                               QStringLiteral("/deploy@build_bot"),
                               QStringLiteral("`make test`"),
                               QStringLiteral("```\nint x = 1;\n```")};
    // A fixed seed makes the generator deterministic, so runs can be compared with each other.
    QRandomGenerator random(20261228);
    QStringList out;
    out.reserve(kTexts);
    for (int t = 0; t < kTexts; ++t) {
        QString text;
        // bounded(30) gives 0 to 29, so a text has 4 to 33 pieces, 18.5 on average. With one piece
        // in eight taken from the specials, that is about 2.3 specials per text.
        const int n = 4 + int(random.bounded(30));
        for (int i = 0; i < n; ++i) {
            if (i)
                text += QLatin1Char(' ');
            if (random.bounded(8) == 0)
                text += specials.at(int(random.bounded(specials.size())));
            else
                text += words.at(int(random.bounded(words.size())));
        }
        out.append(text);
    }
    return out;
}

// A write to a volatile counts as an effect, so the compiler can't drop the matching loop whose
// sum ends here.
volatile qint64 sink;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using crv::gui::TextParseFlag;
    // The same flags choose the expressions and steer the finder, so both sides look for the same
    // kinds of entity.
    const int flags = TextParseFlag::Links | TextParseFlag::Mentions | TextParseFlag::Hashtags |
                      TextParseFlag::BotCommands | TextParseFlag::Mono;
    const QStringList texts = messages();
    const QList<const QRegularExpression*> expressions = crv::gui::entityExpressions(flags);
    // Compiles the patterns now; otherwise their first use inside a timed run would pay for it.
    for (const QRegularExpression* e : expressions)
        e->optimize();
    qint64 entities = 0;
    {
        // One untimed call takes any first-use cost out of the samples.
        QString warm = texts.first();
        crv::gui::findTextEntities(warm, flags, false);
    }

    const bench::Samples ns = bench::inTurn(
        kRepetitions,
        [&] {
            qint64 sum = 0;
            for (const QString& text : texts) {
                // The finder gets its own copy, so the texts stay the same for later repetitions.
                // QString shares its data until written to, so a deep copy happens just when the
                // finder changes the text, and then counts towards its time.
                QString copy = text;
                const crv::gui::TextEntities found = crv::gui::findTextEntities(copy, flags, false);
                sum += found.size();
            }
            // Assigned, not added, so the printed count is that of one repetition and not of all
            // seven.
            entities = sum;
        },
        [&] {
            qint64 sum = 0;
            for (const QString& text : texts) {
                for (const QRegularExpression* e : expressions) {
                    QRegularExpressionMatchIterator it = e->globalMatch(text);
                    // The iterator finds further matches as it advances, so it has to be walked to
                    // the end for the full cost to be counted.
                    while (it.hasNext())
                        sum += it.next().capturedStart();
                }
            }
            sink = sum;
        });
    // With seven repetitions the median is the fourth value in order, so a single slow run hardly
    // moves it.
    const bench::Result result{double(bench::median(ns.first)), double(bench::median(ns.second))};
    std::printf("%d texts, %lld entities, %lld expressions\n", kTexts,
                static_cast<long long>(entities), static_cast<long long>(expressions.size()));
    return bench::report("findTextEntities against one globalMatch per expression", result,
                         kTarget);
}
