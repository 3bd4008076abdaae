// Same-run cost of matchSequence at every position of 1 MiB of UTF-16 text
// (5 % table emoji, the rest Latin and Cyrillic prose) against the reference
// matcher of the tests (target: at least 10x faster). Without a target: the
// same against a hash matcher that also keeps the keys' prefixes and stops at
// the first unit that continues none, and the cost per position on pure ASCII
// against a loop reading each unit once.
#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "emojitestdata.h"
#include "gui/text/emoji/emoji.h"
#include "tests/tl/core/benchutil.h"

namespace {

constexpr qsizetype kUnits = 1024 * 1024 / 2;  // 1 MiB of UTF-16
constexpr int kRepetitions = 5;
constexpr double kTarget = 10.0;

QString mixedText()
{
    const QStringList words{
        QStringLiteral("the"),
        QStringLiteral("morning"),
        QStringLiteral("train"),
        QStringLiteral("arrived"),
        QStringLiteral("late,"),
        QStringLiteral("and"),
        QStringLiteral("everyone"),
        QStringLiteral("smiled."),
        QStringLiteral("\u0443\u0442\u0440\u043e"),
        QStringLiteral("\u043f\u043e\u0435\u0437\u0434"),
        QStringLiteral("\u043f\u0440\u0438\u0448\u0451\u043b"),
        QStringLiteral("\u043f\u043e\u0437\u0434\u043d\u043e,"),
        QStringLiteral("\u0438"),
        QStringLiteral("\u0432\u0441\u0435"),
        QStringLiteral("\u0443\u043b\u044b\u0431\u043d\u0443\u043b\u0438\u0441\u044c.")};
    QRandomGenerator random(7);
    QString text;
    text.reserve(kUnits + 64);
    qsizetype emojiUnits = 0;
    while (text.size() < kUnits) {
        if (emojiUnits < text.size() / 20) {
            const crv::emoji::One& one =
                crv::emoji::allEmoji[random.bounded(int(crv::emoji::allEmoji.size()))];
            text += one.text;
            emojiUnits += one.text.size();
        } else {
            text += words[random.bounded(words.size())];
        }
        text += u' ';
    }
    text.truncate(kUnits);
    return text;
}

volatile qint64 sink;

// The reference with a set of key prefixes, to stop early.
class PrunedMatcher {
public:
    PrunedMatcher()
    {
        for (const crv::emoji::One& one : crv::emoji::allEmoji) {
            const QString key = emojitest::withoutSelectors(one.text);
            const std::u16string k(reinterpret_cast<const char16_t*>(key.utf16()),
                                   size_t(key.size()));
            keys_.emplace(k, one.index);
            for (size_t n = 1; n < k.size(); ++n)
                prefixes_.insert(k.substr(0, n));
        }
    }

    int match(const QChar* begin, const QChar* end, int* length) const
    {
        std::u16string current;
        const QChar* p = begin;
        int result = 0;
        int matched = 0;
        while (p != end) {
            current.push_back(p->unicode());
            const auto found = keys_.find(current);
            const bool prefix = prefixes_.count(current) != 0;
            if (found == keys_.end() && !prefix)
                break;
            ++p;
            bool selector = false;
            if (p != end && p->unicode() == 0xFE0F) {
                ++p;
                selector = true;
            }
            const bool bare = current == u"\u00A9" || current == u"\u00AE" || current == u"\u2122";
            if (found != keys_.end() && (selector || !bare)) {
                result = found->second + 1;
                matched = int(p - begin);
            }
            if (!prefix)
                break;
        }
        if (result && length)
            *length = matched;
        return result;
    }

private:
    std::unordered_map<std::u16string, int> keys_;
    std::unordered_set<std::u16string> prefixes_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    crv::emoji::initTable();
    const emojitest::ReferenceMatcher reference;

    const QString mixed = mixedText();
    const QChar* begin = mixed.constData();
    const QChar* end = begin + mixed.size();

    qint64 fastSum = 0;
    qint64 slowSum = 0;
    const bench::Samples mixedNs = bench::inTurn(
        kRepetitions,
        [&] {
            qint64 sum = 0;
            for (const QChar* p = begin; p != end; ++p) {
                int length = 0;
                sum += reference.match(p, end, &length) + length;
            }
            slowSum = sum;
        },
        [&] {
            qint64 sum = 0;
            for (const QChar* p = begin; p != end; ++p) {
                int length = 0;
                sum += crv::emoji::matchSequence(p, end, &length) + length;
            }
            fastSum = sum;
        });
    const double fast = bench::median(mixedNs.second) / 1e6;  // ms
    const double slow = bench::median(mixedNs.first) / 1e6;
    if (fastSum != slowSum) {
        std::printf("matchers disagree on the mixed text\n");
        return 2;
    }
    const double ratio = slow / fast;
    std::printf(
        "mixed text, %lld positions: matchSequence %.2f ms, reference %.2f ms, "
        "ratio %.1fx (target >= %.0fx)\n",
        static_cast<long long>(mixed.size()), fast, slow, ratio, kTarget);

    const PrunedMatcher pruned;
    qint64 prunedSum = 0;
    const bench::Samples prunedNs = bench::inTurn(
        kRepetitions,
        [&] {
            qint64 sum = 0;
            for (const QChar* p = begin; p != end; ++p) {
                int length = 0;
                sum += pruned.match(p, end, &length) + length;
            }
            prunedSum = sum;
        },
        [&] {
            qint64 sum = 0;
            for (const QChar* p = begin; p != end; ++p) {
                int length = 0;
                sum += crv::emoji::matchSequence(p, end, &length) + length;
            }
            fastSum = sum;
        });
    const double fast2 = bench::median(prunedNs.second) / 1e6;
    const double prunedMs = bench::median(prunedNs.first) / 1e6;
    if (prunedSum != fastSum) {
        std::printf("matchers disagree on the mixed text\n");
        return 2;
    }
    std::printf(
        "mixed text against the prefix-pruned hash matcher: %.2f ms against %.2f ms, "
        "ratio %.1fx (no target)\n",
        fast2, prunedMs, prunedMs / fast2);

    QString prose;
    prose.reserve(kUnits);
    while (prose.size() < kUnits)
        prose += QStringLiteral("The quick brown fox jumps over the lazy dog, 42 times. ");
    prose.truncate(kUnits);
    const QChar* asciiBegin = prose.constData();
    const QChar* asciiEnd = asciiBegin + prose.size();
    const bench::Samples asciiNs = bench::inTurn(
        kRepetitions,
        [&] {
            qint64 sum = 0;
            for (const QChar* p = asciiBegin; p != asciiEnd; ++p)
                sum += p->unicode();
            sink = sum;
        },
        [&] {
            qint64 sum = 0;
            for (const QChar* p = asciiBegin; p != asciiEnd; ++p)
                sum += crv::emoji::matchSequence(p, asciiEnd, nullptr);
            sink = sum;
        });
    const double match = bench::median(asciiNs.second) / 1e6;
    const double read = bench::median(asciiNs.first) / 1e6;
    std::printf(
        "pure ASCII: matchSequence %.2f ns per position, reading each unit %.2f ns "
        "(%.1fx)\n",
        match * 1e6 / double(prose.size()), read * 1e6 / double(prose.size()), match / read);

    if (ratio < kTarget) {
        std::printf("FAILED: ratio below target\n");
        return 1;
    }
    return 0;
}
