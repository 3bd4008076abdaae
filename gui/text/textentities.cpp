/*
 * Finds links, e-mail addresses, mentions, hashtags, bot commands and code in a text and returns
 * them as entities ordered by offset. Code comes first: findCode strips the backticks and may add
 * newlines, so all later steps work on the rewritten text. The main loop then asks one NextMatch
 * per expression for a candidate, takes the earliest, and lets CommandTracker refuse it inside a
 * text command or link region. Links must also pass the scheme and domain sets, which stay empty
 * until initLinkSets has run. Code entities are merged in as the loop passes them, and an entity
 * that starts inside code is dropped.
 */
#include "gui/text/textentities.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include "app/core/hashing.h"
#include "gui/text/textcommand.h"

namespace crv::gui {

namespace {

// Entity offsets are stored as qint32, so this lies behind any usable start: a missing candidate
// loses every "less than" comparison without a separate test.
constexpr qsizetype kNoMatch = std::numeric_limits<qint32>::max();

// Start of the text, or one separator character.
#define SEPARATOR_CHARS R"(\s\.,:;<>|'"\[\]\{\}`~!%\^\*\(\)\-\+=\x{10})"
// Objects at namespace scope are built from top to bottom within a file, so these strings must
// stay above the expressions joined from them. The parentheses become group 1 there, a number that
// the spanOf calls rely on.
const QString kSeparator = QStringLiteral("(^|[" SEPARATOR_CHARS "])");
const QString kCodeSeparator = QStringLiteral("(^|[" SEPARATOR_CHARS R"(\?]))");
// In the code expressions this is group 4, after the lead and the two delimiters. At the end of
// the text it captures nothing, and spanOf then leaves the end alone.
const QString kCodeEnd = QStringLiteral("([" SEPARATOR_CHARS R"(\?]|$))");
#undef SEPARATOR_CHARS

// Group 1 is the scheme and group 3 the last label; at least one dot is required. The look-behind
// stops a match from starting in the middle of a word without capturing a separator, so the match
// itself is the span.
const QRegularExpression domainRegex(
    QStringLiteral(R"((?<![\w\$\-\_%=\.])(?:([a-zA-Z]+)://)?)"
                   R"(((?:[A-Za-z\x{0410}-\x{044F}\x{0401}\x{0451}0-9\-\_]+\.){1,10})"
                   R"(([A-Za-z\x{0440}\x{0444}\-\d]{2,22})(\:\d+)?))"),
    QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression explicitDomainRegex(
    QStringLiteral(R"((?<![\w\$\-\_%=\.])(?:([a-zA-Z]+)://))"
                   R"(((?:[A-Za-z\x{0410}-\x{044F}\x{0401}\x{0451}0-9\-\_]+\.){0,5})"
                   R"(([A-Za-z\x{0440}\x{0444}\-\d]{2,22})(\:\d+)?))"),
    QRegularExpression::UseUnicodePropertiesOption);
// Anchored only at the end, as it runs on the text in front of an "@": for "to joe" it gives
// "joe".
const QRegularExpression emailLocalPartRegex(QStringLiteral(R"([a-zA-Z\-_\.0-9]{1,256}$)"));
const QRegularExpression emailPrefix(QStringLiteral(R"(^[a-zA-Z\-_\.0-9]{1,256}\@)"));
const QRegularExpression hashtagRegex(kSeparator + QStringLiteral(R"(#[\w]{2,64}([\W]|$))"),
                                      QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression mentionRegex(kSeparator + QStringLiteral(R"(@[A-Za-z_0-9]{3,32}([\W]|$))"),
                                      QRegularExpression::UseUnicodePropertiesOption);
// Group 2 is the optional bot name, so the closing character is group 3 here, not 2 as for
// hashtags and mentions. Without the Unicode option \W also matches a Cyrillic letter, which
// therefore ends a command.
const QRegularExpression botCommand(
    kSeparator + QStringLiteral(R"(/[A-Za-z_0-9\-]{1,64}(@[A-Za-z_0-9]{5,32})?([\W]|$))"));
// The body may span lines and is lazy: the block ends at the first closing delimiter that is
// followed by a separator or the end of the text. Groups 2 and 3 are the delimiters, three or four
// backticks each, so findCode has to measure them.
const QRegularExpression preBlockRegex(kCodeSeparator +
                                           QStringLiteral(R"((````?)[\s\S]+?(````?))") + kCodeEnd,
                                       QRegularExpression::UseUnicodePropertiesOption);
// Same groups as preBlockRegex, but the body cannot cross a U+000A.
const QRegularExpression inlineCodeRegex(kCodeSeparator + QStringLiteral(R"((`)[^\n]+?(`))") +
                                             kCodeEnd,
                                         QRegularExpression::UseUnicodePropertiesOption);

QSet<quint32> schemes;
QSet<quint32> topLevelDomains;
bool linkSetsReady = false;

const char* const kSchemes[] = {"itmss", "http", "https", "ftp", "corvo"};

// clang-format off
const char* const kTopLevelDomains[] = {
    // Country codes.
    "ac", "ad", "ae", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "au", "aw",
    "ax", "az", "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg",
    "eh", "er", "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gd", "ge", "gf", "gg",
    "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn",
    "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm", "jo",
    "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li",
    "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mg", "mh", "mk", "ml", "mm",
    "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne",
    "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk",
    "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "ru", "rs", "rw", "sa", "sb",
    "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "su",
    "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tp",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk", "um", "us", "uy", "uz", "va", "vc", "ve", "vg",
    "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "za", "zm", "zw",
    // Generic.
    "arpa", "aero", "asia", "biz", "cat", "com", "coop", "info", "int", "jobs", "mobi", "museum",
    "name", "net", "org", "post", "pro", "tel", "travel", "xxx", "edu", "gov", "mil",
    //
    "local",
    // Internationalised, in their ASCII form.
    "xn--lgbbat1ad8j", "xn--54b7fta0cc", "xn--fiqs8s", "xn--fiqz9s", "xn--wgbh1c", "xn--node",
    "xn--j6w193g", "xn--h2brj9c", "xn--mgbbh1a71e", "xn--fpcrj9c3d", "xn--gecrj9c", "xn--s9brj9c",
    "xn--xkc2dl3a5ee0h", "xn--45brj9c", "xn--mgba3a4f16a", "xn--mgbayh7gpa", "xn--80ao21a",
    "xn--mgbx4cd0ab", "xn--l1acc", "xn--mgbc0a9azcg", "xn--mgb9awbf", "xn--mgbai9azgqp6j",
    "xn--ygbi2ammx", "xn--wgbl6a", "xn--p1ai", "xn--mgberp4a5d4ar", "xn--90a3ac", "xn--yfro4i67o",
    "xn--clchc0ea0b2g2a9gcd", "xn--3e0b707e", "xn--fzc2c9e2c", "xn--xkc2al3hye2a", "xn--mgbtf8fl",
    "xn--kprw13d", "xn--kpry57d", "xn--o3cw4h", "xn--pgbs0dh", "xn--j1amh", "xn--mgbaam7a8h",
    "xn--mgb2ddes", "xn--ogbpf8fl",
    // Cyrillic.
    "\xD1\x80\xD1\x84",
};
// clang-format on

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Start and end of a whole match, moved inwards past a separator that the
// given groups captured; a missing match gives kNoMatch for both.
struct Span {
    qsizetype start = kNoMatch;
    qsizetype end = kNoMatch;
};

Span spanOf(const QRegularExpressionMatch& m, int leadGroup, int tailGroup)
{
    if (!m.hasMatch())
        return {};
    // For " #tag," the match covers 0 to 6, and the groups holding the space and the comma narrow
    // it to 1 to 5. The closing separator stays outside the span so that it can open the next
    // candidate: in "#aa #bb" one space serves both.
    Span span{m.capturedStart(), m.capturedEnd()};
    if (leadGroup > 0 && m.capturedLength(leadGroup) > 0)
        span.start = m.capturedEnd(leadGroup);
    // The closing character may be two units (an emoji): the span ends where
    // it starts, never inside a surrogate pair.
    if (tailGroup > 0 && m.capturedLength(tailGroup) > 0)
        span.end = m.capturedStart(tailGroup);
    return span;
}

// The text with every lone surrogate replaced by U+FFFD: same length and
// offsets, valid UTF-16. Matching checks a subject from the start position to
// its end unless told it is valid, which makes a long text quadratic, and an
// invalid one matches nothing at all.
QString validUtf16(const QString& text)
{
    QString valid = text;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar ch = text.at(i);
        if (!ch.isSurrogate())
            continue;
        // A proper pair is kept and stepped over as a whole. A high half with no low half after
        // it, or a low half met on its own, falls to the replacement.
        if (ch.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            valid[i] = QChar::ReplacementCharacter;
    }
    return valid;
}

// The first match of an expression at or after a position. Positions only
// grow, and a match found from an earlier position that starts at or after
// the new one is the match from the new one too (the expressions look behind
// into the whole text), so it is kept instead of matching again. `text` must
// be valid UTF-16 (validUtf16).
class NextMatch {
public:
    // Both arguments are held by reference, so the subject must outlive this object and stay
    // unchanged while it is in use.
    NextMatch(const QRegularExpression& expression, const QString& text)
        : expression_(expression), text_(text)
    {
    }

    const QRegularExpressionMatch& from(qsizetype position)
    {
        // Matches again on first use, on a step back, or when the kept match starts before the
        // position. A failed search is kept as well, since an expression with no match from an
        // earlier position has none from a later one.
        if (from_ < 0 || position < from_ ||
            (match_.hasMatch() && match_.capturedStart() < position)) {
            // With the check off, matching an invalid subject is undefined behaviour, so the raw
            // text must not be passed here.
            match_ = expression_.match(text_, position, QRegularExpression::NormalMatch,
                                       QRegularExpression::DontCheckSubjectStringMatchOption);
            from_ = position;
        }
        return match_;
    }

private:
    const QRegularExpression& expression_;
    const QString& text_;
    QRegularExpressionMatch match_;
    qsizetype from_ = -1;
};

// Where the text commands of a rich text are, while a phase walks through it.
class CommandTracker {
public:
    // Starting at 0 in rich text makes the first beginPass look for a command at once.
    CommandTracker(const QString& text, bool rich)
        : text_(text), rich_(rich), next_(rich ? 0 : text.size())
    {
    }

    // At the start of a pass that begins at `from`.
    void beginPass(qsizetype from)
    {
        // Nothing to do while the next known command is still ahead: the link state then holds for
        // the whole stretch up to it.
        if (rich_ && from >= next_)
            lookFrom(from);
    }

    // Whether a candidate that starts at s may be taken; else `resume` is
    // where the search goes on.
    bool accept(qsizetype s, qsizetype& resume)
    {
        if (!rich_)
            return true;
        const QChar* begin = text_.constData();
        const QChar* end = begin + text_.size();
        // Steps over each command in front of the candidate, so that the link state is the one in
        // force at s.
        while (next_ < s) {
            const QChar* at = begin + next_;
            const QChar* after = skipTextCommand(at, end, true);
            if (after == at)
                break;
            const qsizetype afterPos = after - begin;
            // The candidate starts among the units of the command itself, so it is not visible
            // text; the search goes on behind the command.
            if (afterPos > s) {
                resume = afterPos;
                return false;
            }
            lookFrom(afterPos);
        }
        if (inLink_) {
            // Past s even when a malformed command before s stopped the
            // advance, so the search always moves on.
            resume = std::max(next_, s);
            return false;
        }
        return true;
    }

private:
    void lookFrom(qsizetype from)
    {
        // The command found last is now behind, so what it opened takes effect. This must come
        // before pendingLink_ is overwritten with the state of the command found next.
        inLink_ = pendingLink_;
        const qsizetype found = text_.indexOf(QChar(kTextCommand), from);
        if (found < 0) {
            next_ = text_.size();
            pendingLink_ = false;
        } else {
            next_ = found;
            pendingLink_ = commandStartsLink(text_, found);
        }
    }

    const QString& text_;
    const bool rich_;
    // Offset of the first command not yet passed, or the text size when there is none.
    qsizetype next_;
    // Whether the command at next_ opens a link; inLink_ is the same for the last command passed.
    bool pendingLink_ = false;
    bool inLink_ = false;
};

// Pre blocks and inline code; rewrites text when any was found.
TextEntities findCode(QString& text, bool rich)
{
    TextEntities code;
    QString rebuilt;
    // Start of the text not yet copied to the rebuilt one. It stays behind when a candidate is
    // refused, so that text is copied later unchanged.
    qsizetype offset = 0;
    qsizetype search = 0;
    const qsizetype length = text.size();
    CommandTracker commands(text, rich);
    const QString subject = validUtf16(text);
    NextMatch nextPre(preBlockRegex, subject);
    NextMatch nextCode(inlineCodeRegex, subject);
    while (search < length) {
        commands.beginPass(search);
        const QRegularExpressionMatch pre = nextPre.from(search);
        const QRegularExpressionMatch inlineCode = nextCode.from(search);
        if (!pre.hasMatch() && !inlineCode.hasMatch())
            break;
        const Span preSpan = spanOf(pre, 1, 4);
        const Span codeSpan = spanOf(inlineCode, 1, 4);
        // A tie goes to the pre block, because inlineCodeRegex also matches at the first backtick
        // of "```x```".
        const bool isPre = preSpan.start <= codeSpan.start;
        const QRegularExpressionMatch& tag = isPre ? pre : inlineCode;
        const Span span = isPre ? preSpan : codeSpan;

        qsizetype resume = 0;
        if (!commands.accept(span.start, resume)) {
            search = resume;
            continue;
        }

        qsizetype innerStart = span.start + tag.capturedLength(2);
        qsizetype innerEnd = span.end - tag.capturedLength(3);
        qsizetype outerStart = span.start;
        qsizetype outerEnd = span.end;
        bool newlineBefore = false;
        bool newlineAfter = false;
        // A pre block gets lines of its own. In "a ```x``` b" the spaces around the block are
        // dropped and a newline is put on each side, giving "a\nx\nb" with the entity at offset 2
        // and length 1. Inline code keeps its surroundings: "a `x` b" becomes "a x b".
        if (isPre) {
            // Stops at offset, since the text before it is already copied. With rich passed on, a
            // U+0010 is not trimmed away as a blank.
            while (outerStart > offset && !isTextNewline(text.at(outerStart - 1)) &&
                   isTextSpace(text.at(outerStart - 1), rich))
                --outerStart;
            newlineBefore = outerStart > 0 && !isTextNewline(text.at(outerStart - 1));

            // Drops the rest of the opening line when it is blank, up to and including its
            // newline. Indentation on the next line stays, and if other text comes first nothing
            // is removed.
            for (qsizetype i = innerStart; i < innerEnd; ++i) {
                const QChar ch = text.at(i);
                if (isTextNewline(ch)) {
                    innerStart = i + 1;
                    break;
                }
                if (!isTextSpace(ch, false))
                    break;
            }
            // The same from the back: a last line holding only blanks goes together with the
            // newline before it.
            for (qsizetype i = innerEnd; i > innerStart; --i) {
                const QChar ch = text.at(i - 1);
                if (isTextNewline(ch)) {
                    innerEnd = i - 1;
                    break;
                }
                if (!isTextSpace(ch, false))
                    break;
            }

            while (outerEnd < length && !isTextNewline(text.at(outerEnd)) &&
                   isTextSpace(text.at(outerEnd), false))
                ++outerEnd;
            newlineAfter = outerEnd < length && !isTextNewline(text.at(outerEnd));
        }

        if (rebuilt.isEmpty())
            rebuilt.reserve(length);
        rebuilt.append(QStringView(text).mid(offset, outerStart - offset));
        if (newlineBefore)
            rebuilt.append(QLatin1Char('\n'));
        const qsizetype innerLength = std::max<qsizetype>(innerEnd - innerStart, 0);
        // The size of the rebuilt text is the entity's offset only at this point, after the added
        // newline and before the inner text is appended.
        code.append({isPre ? TextEntityKind::Pre : TextEntityKind::Code, qint32(rebuilt.size()),
                     qint32(innerLength), QString()});
        rebuilt.append(QStringView(text).mid(innerStart, innerLength));
        if (newlineAfter)
            rebuilt.append(QLatin1Char('\n'));
        // Continues behind the swallowed blanks, so they are not copied a second time.
        offset = search = outerEnd;
    }
    // The text is replaced only after the loop, because the tracker refers to it and all positions
    // until here count in its old form.
    if (!rebuilt.isEmpty()) {
        rebuilt.append(QStringView(text).mid(offset));
        text = rebuilt;
    }
    return code;
}

// Refuses names that the expression lets through, such as "@1abc", "@_abc" and "@abc_"; "@abc1"
// passes. The span must hold at least one unit after the "@", which mentionRegex guarantees with
// its minimum of three.
bool isValidMention(const QString& text, const Span& span)
{
    const QChar first = text.at(span.start + 1);  // after the "@"
    const QChar last = text.at(span.end - 1);
    const char16_t f = first.unicode();
    const char16_t l = last.unicode();
    const bool firstOk = isAsciiLetter(f) || (f >= 128 && first.isLetter());
    const bool lastOk =
        isAsciiLetter(l) || isAsciiDigit(l) || (l >= 128 && (last.isLetter() || last.isNumber()));
    return firstOk && lastOk;
}

bool isOpener(char16_t c)
{
    return c == '(' || c == '[' || c == '{' || c == '<';
}

char16_t openerOf(char16_t c)
{
    switch (c) {
        case ')':
            return '(';
        case ']':
            return '[';
        case '}':
            return '{';
        case '>':
            return '<';
        default:
            return 0;
    }
}

// Where a link whose host ends at `from` ends.
qsizetype scanLinkEnd(const QString& text, qsizetype from)
{
    // Brackets are paired on a stack of positions. In "example.com/a(b)." the scan starts at 11,
    // the pair at 13 and 15 matches, and the final dot is left out, so the end is 16.
    const qsizetype length = text.size();
    QVarLengthArray<qsizetype, 16> openers;
    qsizetype p = from;
    for (; p < length; ++p) {
        QChar ch = text.at(p);
        if (isLinkEnd(ch))
            break;
        if (isAlmostLinkEnd(ch)) {
            // A run of such punctuation belongs to the link only when more link text follows it.
            qsizetype q = p + 1;
            while (q < length && isAlmostLinkEnd(text.at(q)))
                ++q;
            if (q >= length || isLinkEnd(text.at(q)))
                break;
            // The unit after the run still has to go through the bracket checks below, as it may
            // open or close one.
            p = q;
            ch = text.at(q);
        }
        const char16_t c = ch.unicode();
        if (isOpener(c)) {
            openers.append(p);
        } else if (const char16_t opener = openerOf(c)) {
            // A closing bracket that was not opened inside the link belongs to the text around it,
            // as in "(example.com/a)".
            if (openers.isEmpty())
                break;
            const qsizetype popped = openers.last();
            openers.removeLast();
            // With a wrong partner the link is cut before the opener: "/a(b]" keeps "/a". An
            // opener that is never closed does not cut it.
            if (text.at(popped).unicode() != opener) {
                p = popped;
                break;
            }
        }
    }
    return p;
}

}  // namespace

// U+000A is also a space to isTextSpace, so findCode has to ask this first wherever a newline must
// stop the trimming.
bool isTextNewline(QChar ch)
{
    return ch.unicode() == 0x0A || ch.unicode() == 0x9C;
}

bool isTextSpace(QChar ch, bool rich)
{
    // All control characters count as blanks. The exception in rich text keeps the start of a
    // command from being trimmed off, which would leave its remaining units as plain text.
    const char16_t c = ch.unicode();
    if (c < 0x20)
        return !(rich && c == kTextCommand);
    switch (c) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0xAD:
        case 0x2028:
        case 0x2029:
        case 0xFFFC:
            return true;
        default:
            return ch.isSpace();
    }
}

bool isLinkEnd(QChar ch)
{
    // Surrogates end a link, so an emoji outside the basic plane stops scanLinkEnd at its first
    // unit. U+0010 falls under the first range, so a text command ends a link too.
    const char16_t c = ch.unicode();
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || ch.isSpace() ||
           (c >= 0x2028 && c <= 0x202C) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xFE00 && c <= 0xFE0E) || c == 0xFFFC;
}

bool isAlmostLinkEnd(QChar ch)
{
    // These end a link only when nothing but an end follows them; scanLinkEnd looks ahead to
    // decide.
    switch (ch.unicode()) {
        case '!':
        case '"':
        case '\'':
        case ',':
        case '.':
        case ':':
        case '?':
            return true;
        default:
            return false;
    }
}

bool commandStartsLink(const QString& text, qsizetype pos)
{
    // The code and the unit after it must both exist; a command cut off by the end of the text
    // opens nothing.
    if (pos + 2 >= text.size())
        return false;
    const char16_t code = text.at(pos + 1).unicode();
    if (code == char16_t(TextCommand::LinkIndex))
        return text.at(pos + 2).unicode() != 0;
    return code != char16_t(TextCommand::InlineLink);
}

quint32 linkSetHash(QStringView text)
{
    QVarLengthArray<char16_t, 32> bytes(text.size());
    // The fixed byte order gives the same values on every platform. Case is not folded here, so
    // callers pass lower-case text.
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = qToLittleEndian(text[i].unicode());
    return base::crc32(bytes.constData(), qint32(bytes.size() * 2));
}

void initLinkSets()
{
    if (linkSetsReady)
        return;
    linkSetsReady = true;
    schemes.reserve(std::size(kSchemes));
    for (const char* scheme : kSchemes)
        schemes.insert(linkSetHash(QString::fromLatin1(scheme)));
    // One entry is written as UTF-8 bytes; read as Latin-1 it would become one character per byte
    // and its hash would match no host.
    topLevelDomains.reserve(std::size(kTopLevelDomains));
    for (const char* domain : kTopLevelDomains)
        topLevelDomains.insert(linkSetHash(QString::fromUtf8(domain)));
}

const QSet<quint32>& validUrlSchemes()
{
    return schemes;
}

const QSet<quint32>& validTopLevelDomains()
{
    return topLevelDomains;
}

const QRegularExpression& botCommandRegex()
{
    return botCommand;
}

const QRegularExpression& emailPrefixRegex()
{
    return emailPrefix;
}

QList<const QRegularExpression*> entityExpressions(int flags)
{
    // The pointers refer to the static objects above, so the caller does not own them.
    QList<const QRegularExpression*> list{&domainRegex, &explicitDomainRegex};
    if (flags & TextParseFlag::Hashtags)
        list.append(&hashtagRegex);
    if (flags & TextParseFlag::Mentions)
        list.append(&mentionRegex);
    if (flags & TextParseFlag::BotCommands)
        list.append(&botCommand);
    if (flags & TextParseFlag::Mono) {
        list.append(&preBlockRegex);
        list.append(&inlineCodeRegex);
    }
    return list;
}

TextEntities findTextEntities(QString& text, int flags, bool rich)
{
    // Must stay first: the length, the subject, the tracker and every offset below refer to the
    // text as findCode leaves it.
    const TextEntities code = (flags & TextParseFlag::Mono) ? findCode(text, rich) : TextEntities();
    TextEntities result;
    const qsizetype length = text.size();
    if (length == 0)
        return result;
    initLinkSets();

    // Text before offset is used up, while search is where the expressions look next. They part
    // when a domain is refused: search moves past it, but offset stays so that the refused text
    // can still become the local part of an address.
    qsizetype offset = 0;
    qsizetype search = 0;
    // End of the last refused mention, kept apart from search so that the other expressions still
    // see that stretch.
    qsizetype mentionSkip = 0;
    qsizetype codeIndex = 0;
    // End of the code emitted so far; an entity that starts before it is dropped.
    qsizetype coveredEnd = 0;
    CommandTracker commands(text, rich);
    const bool withHashtags = flags & TextParseFlag::Hashtags;
    const bool withMentions = flags & TextParseFlag::Mentions;
    const bool withBotCommands = flags & TextParseFlag::BotCommands;
    const QString subject = validUtf16(text);
    NextMatch nextDomain(domainRegex, subject);
    NextMatch nextExplicitDomain(explicitDomainRegex, subject);
    NextMatch nextHashtag(hashtagRegex, subject);
    NextMatch nextMention(mentionRegex, subject);
    NextMatch nextBotCommand(botCommand, subject);
    while (offset < length) {
        commands.beginPass(offset);
        QRegularExpressionMatch domain = nextDomain.from(search);
        const QRegularExpressionMatch explicitDomain = nextExplicitDomain.from(search);
        Span hashtag;
        if (withHashtags)
            hashtag = spanOf(nextHashtag.from(search), 1, 2);
        Span mention;
        if (withMentions) {
            QRegularExpressionMatch m = nextMention.from(std::max(mentionSkip, search));
            while (m.hasMatch()) {
                mention = spanOf(m, 1, 2);
                if (isValidMention(text, mention))
                    break;
                mentionSkip = mention.end;
                // Cleared so that a refused mention cannot win the comparison below when no other
                // follows.
                mention = Span();
                m = nextMention.from(std::max(mentionSkip, search));
            }
        }
        Span bot;
        if (withBotCommands)
            bot = spanOf(nextBotCommand.from(search), 1, 3);
        if (!domain.hasMatch() && !explicitDomain.hasMatch() && hashtag.start == kNoMatch &&
            mention.start == kNoMatch && bot.start == kNoMatch)
            break;
        if (explicitDomain.hasMatch() &&
            (!domain.hasMatch() || explicitDomain.capturedStart() < domain.capturedStart()))
            domain = explicitDomain;
        const Span host = spanOf(domain, 0, 0);

        TextEntity entity;
        Span chosen;
        // The kinds begin with different characters, so two starts are equal only when both are
        // missing.
        if (mention.start < hashtag.start && mention.start < host.start &&
            mention.start < bot.start) {
            entity.kind = TextEntityKind::Mention;
            chosen = mention;
        } else if (hashtag.start < host.start && hashtag.start < bot.start) {
            entity.kind = TextEntityKind::Hashtag;
            chosen = hashtag;
        } else if (bot.start < host.start) {
            entity.kind = TextEntityKind::BotCommand;
            chosen = bot;
        } else {
            entity.kind = TextEntityKind::Url;
            chosen = host;
        }
        if (chosen.start == kNoMatch)
            break;
        qsizetype resume = 0;
        if (!commands.accept(chosen.start, resume)) {
            // Offset moves too, so text inside a refused region cannot become part of an address.
            offset = search = resume;
            continue;
        }

        if (entity.kind == TextEntityKind::Url) {
            const QString scheme = domain.captured(1).toLower();
            const QString topLevel = domain.captured(3).toLower();
            bool email = false;
            if (scheme.isEmpty() && host.start > offset + 1 &&
                text.at(host.start - 1) == QLatin1Char('@')) {
                const QRegularExpressionMatch local = emailLocalPartRegex.match(
                    QStringView(subject).mid(offset, host.start - 1 - offset));
                if (local.hasMatch()) {
                    email = true;
                    entity.kind = TextEntityKind::Email;
                    chosen.start = offset + std::max<qsizetype>(local.capturedStart(), 0);
                }
            }
            if (!email) {
                const bool schemeValid = scheme.isEmpty() || schemes.contains(linkSetHash(scheme));
                const bool topLevelValid =
                    !scheme.isEmpty() || topLevelDomains.contains(linkSetHash(topLevel));
                if (!schemeValid || !topLevelValid) {
                    search = host.end;
                    continue;
                }
                const qsizetype end = scanLinkEnd(text, host.end);
                // Text glued to the host makes it a link only after "/" or "?", so "example.com#a"
                // is refused. In "example.com." the scan stops at once and the host stands alone.
                // The length test comes first because the host may end the text.
                if (end > host.end && text.at(host.end) != QLatin1Char('/') &&
                    text.at(host.end) != QLatin1Char('?')) {
                    search = host.end;
                    continue;
                }
                chosen.end = end;
            }
        }
        entity.offset = qint32(chosen.start);
        entity.length = qint32(chosen.end - chosen.start);

        // Code that starts at or before the entity goes out first, which keeps the result ordered.
        // For "`@name` #tag" the rewritten text has code from 0 to 5, so the mention at 0 is
        // dropped and the hashtag at 6 stays.
        while (codeIndex < code.size() && code.at(codeIndex).offset <= chosen.start) {
            const TextEntity& block = code.at(codeIndex++);
            result.append(block);
            coveredEnd = std::max<qsizetype>(coveredEnd, block.offset + block.length);
        }
        if (chosen.start >= coveredEnd)
            result.append(entity);
        offset = search = chosen.end;
    }
    // Code behind the last entity, or all of it when nothing else was found.
    while (codeIndex < code.size())
        result.append(code.at(codeIndex++));
    return result;
}

}  // namespace crv::gui
