/*
 * Computes embedding levels for a stretch of text after the Unicode bidirectional algorithm, with
 * isolates treated as plain neutrals. bidiClasses() gives every UTF-16 unit a class, and
 * resolveBidiLevels() works on that array in place, so the classes are used up by the call. It
 * first assigns explicit levels from the embedding controls, then hands each run of equal level to
 * resolveRun(), and last gives levels to the units set aside. Putting the text into visual order
 * is left to the caller.
 */
#include "gui/text/textbidi.h"

#include <QVarLengthArray>

#include <algorithm>

namespace crv::gui {
namespace {

constexpr quint8 kMaxLevel = 61;

constexpr quint8 L = QChar::DirL;
constexpr quint8 R = QChar::DirR;
constexpr quint8 EN = QChar::DirEN;
constexpr quint8 ES = QChar::DirES;
constexpr quint8 ET = QChar::DirET;
constexpr quint8 AN = QChar::DirAN;
constexpr quint8 CS = QChar::DirCS;
constexpr quint8 B = QChar::DirB;
constexpr quint8 S = QChar::DirS;
constexpr quint8 WS = QChar::DirWS;
constexpr quint8 ON = QChar::DirON;
constexpr quint8 LRE = QChar::DirLRE;
constexpr quint8 LRO = QChar::DirLRO;
constexpr quint8 AL = QChar::DirAL;
constexpr quint8 RLE = QChar::DirRLE;
constexpr quint8 RLO = QChar::DirRLO;
constexpr quint8 PDF = QChar::DirPDF;
constexpr quint8 NSM = QChar::DirNSM;
constexpr quint8 BN = QChar::DirBN;

bool isNeutral(quint8 c)
{
    return c == B || c == S || c == WS || c == ON;
}

// The strong direction a resolved class stands for next to neutrals.
quint8 strongOf(quint8 c)
{
    // European and Arabic numbers count as R here, so a space between Hebrew text and a digit
    // takes the Hebrew side's direction.
    return c == L ? L : R;
}

// The weak, neutral and implicit rules over one level run; `at` lists the
// run's units in order.
void resolveRun(quint8* cls, quint8* levels, const int* at, int count, quint8 level, quint8 sor,
                quint8 eor)
{
    // W1
    quint8 prev = sor;
    // Since prev is read after the replacement, several marks in a row all take the class of their
    // base; marks that open the run take sor.
    for (int j = 0; j < count; ++j) {
        quint8& c = cls[at[j]];
        if (c == NSM)
            c = prev;
        prev = c;
    }
    // W2, W3
    quint8 lastStrong = sor;
    for (int j = 0; j < count; ++j) {
        quint8& c = cls[at[j]];
        if (c == L || c == R || c == AL)
            lastStrong = c;
        else if (c == EN && lastStrong == AL)
            c = AN;
    }
    // This needs its own pass after W2, which must still tell AL from R: digits after AL become
    // AN, digits after R stay EN.
    for (int j = 0; j < count; ++j) {
        if (cls[at[j]] == AL)
            cls[at[j]] = R;
    }
    // W4
    for (int j = 1; j + 1 < count; ++j) {
        quint8& c = cls[at[j]];
        const quint8 before = cls[at[j - 1]];
        const quint8 after = cls[at[j + 1]];
        // Only a single separator between two numbers joins them: in "1,2" the comma becomes EN,
        // while in "1,,2" neither comma has numbers on both sides.
        if (c == ES && before == EN && after == EN)
            c = EN;
        else if (c == CS && before == after && (before == EN || before == AN))
            c = before;
    }
    // W5
    for (int j = 0; j < count;) {
        if (cls[at[j]] != ET) {
            ++j;
            continue;
        }
        int end = j;
        while (end < count && cls[at[end]] == ET)
            ++end;
        // One European number on either side turns the whole row of terminators into EN, so the
        // sign in "$5" stays with its digit.
        if ((j > 0 && cls[at[j - 1]] == EN) || (end < count && cls[at[end]] == EN)) {
            for (int t = j; t < end; ++t)
                cls[at[t]] = EN;
        }
        j = end;
    }
    // W6
    for (int j = 0; j < count; ++j) {
        quint8& c = cls[at[j]];
        if (c == ES || c == ET || c == CS)
            c = ON;
    }
    // W7
    lastStrong = sor;
    for (int j = 0; j < count; ++j) {
        quint8& c = cls[at[j]];
        if (c == L || c == R)
            lastStrong = c;
        else if (c == EN && lastStrong == L)
            c = L;
    }
    // N1, N2
    const quint8 embedding = (level & 1) ? R : L;
    for (int j = 0; j < count;) {
        if (!isNeutral(cls[at[j]])) {
            ++j;
            continue;
        }
        int end = j;
        while (end < count && isNeutral(cls[at[end]]))
            ++end;
        // A row of neutrals takes the direction both sides agree on, else that of the run's level.
        // At level 0, a space between R and L becomes L; between R and EN it becomes R. At the
        // run's edges sor and eor stand in for the missing neighbour.
        const quint8 leading = j > 0 ? strongOf(cls[at[j - 1]]) : sor;
        const quint8 trailing = end < count ? strongOf(cls[at[end]]) : eor;
        const quint8 value = leading == trailing ? leading : embedding;
        for (int t = j; t < end; ++t)
            cls[at[t]] = value;
        j = end;
    }
    // I1, I2
    for (int j = 0; j < count; ++j) {
        const quint8 c = cls[at[j]];
        quint8 value = level;
        // R must end on an odd level, L and numbers on an even one. At level 0 R gets 1 and a
        // number 2; at level 1 R stays at 1, and L and numbers get 2.
        if (!(level & 1)) {
            if (c == R)
                value = level + 1;
            else if (c == AN || c == EN)
                value = level + 2;
        } else if (c == L || c == EN || c == AN) {
            value = level + 1;
        }
        levels[at[j]] = value;
    }
}

}  // namespace

void bidiClasses(const QChar* text, int length, quint8* classes)
{
    for (int i = 0; i < length; ++i) {
        char32_t code = text[i].unicode();
        // Both units of a pair get the class of the whole code point, so later steps can work by
        // unit without looking at the text again.
        if (QChar::isHighSurrogate(code) && i + 1 < length && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            classes[i] = classes[i + 1] = quint8(QChar::direction(code));
            ++i;
            continue;
        }
        classes[i] = quint8(QChar::direction(code));
    }
}

void resolveBidiLevels(quint8* cls, int length, int baseLevel, quint8* levels)
{
    struct Saved {
        quint8 level;
        quint8 override;  // 0 none, else the class forced on the text
    };
    // Every push raises the level by at least one and none goes past kMaxLevel, so with a base
    // level of 0 or more the depth stays within the array.
    Saved stack[kMaxLevel + 2];
    int depth = 0;
    int overflow = 0;
    quint8 level = quint8(baseLevel);
    quint8 override = 0;
    QVarLengthArray<int, 4096> kept;  // the units that survive X9

    for (int i = 0; i < length; ++i) {
        quint8& c = cls[i];
        if (c > QChar::DirBN)
            c = ON;  // isolates are not special here
        switch (c) {
            case RLE:
            case RLO:
            case LRE:
            case LRO: {
                const bool rtl = c == RLE || c == RLO;
                // The next odd level for right-to-left, the next even one for left-to-right: from
                // 0 these are 1 and 2, from 1 they are 3 and 2.
                const int next = rtl ? ((level + 1) | 1) : ((level + 2) & ~1);
                if (next <= kMaxLevel && overflow == 0) {
                    stack[depth++] = {level, override};
                    level = quint8(next);
                    override = c == RLO ? R : (c == LRO ? L : 0);
                } else {
                    // Embeddings beyond the limit are only counted, so that their PDFs lower this
                    // count and do not pop a level that is still open.
                    ++overflow;
                }
                levels[i] = level;
                c = BN;
                break;
            }
            case PDF:
                if (overflow > 0) {
                    --overflow;
                } else if (depth > 0) {
                    --depth;
                    level = stack[depth].level;
                    override = stack[depth].override;
                }
                levels[i] = level;
                c = BN;
                break;
            case BN:
                levels[i] = level;
                break;
            case B:
                // A paragraph separator ends all open embeddings and itself gets the base level.
                depth = 0;
                overflow = 0;
                level = quint8(baseLevel);
                override = 0;
                levels[i] = level;
                kept.append(i);
                break;
            default:
                levels[i] = level;
                if (override)
                    c = override;
                kept.append(i);
                break;
        }
    }

    const int count = int(kept.size());
    // The explicit levels, kept apart while the runs are resolved.
    QVarLengthArray<quint8, 4096> embedding(count);
    for (int j = 0; j < count; ++j)
        embedding[j] = levels[kept[j]];
    for (int start = 0; start < count;) {
        const quint8 runLevel = embedding[start];
        int end = start;
        while (end < count && embedding[end] == runLevel)
            ++end;
        // The neighbours' levels come from the copy, because resolveRun() has already raised some
        // entries of levels for the previous run.
        const quint8 before = start > 0 ? embedding[start - 1] : quint8(baseLevel);
        const quint8 after = end < count ? embedding[end] : quint8(baseLevel);
        // The higher of the two levels at a border decides its direction: between a run at 0 and
        // one at 1 it is R for both runs.
        const quint8 sor = (std::max(runLevel, before) & 1) ? R : L;
        const quint8 eor = (std::max(runLevel, after) & 1) ? R : L;
        resolveRun(cls, levels, kept.constData() + start, end - start, runLevel, sor, eor);
        start = end;
    }

    for (int i = 0; i < length; ++i) {
        // Controls take the level of the unit before them, so they do not split a run; going
        // forward lets a row of them inherit the same level.
        if (cls[i] == BN)
            levels[i] = i > 0 ? levels[i - 1] : quint8(baseLevel);
    }
}

}  // namespace crv::gui
