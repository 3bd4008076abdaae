#pragma once

#include <QList>
#include <QSet>
#include <QString>

class QRegularExpression;

namespace crv::gui {

// The numbers are stored and compared.
enum class TextEntityKind : qint32 {
    Url = 0,
    CustomUrl = 1,  // target in data
    Email = 2,
    Hashtag = 3,
    Mention = 4,
    BotCommand = 5,
    Bold = 6,
    Italic = 7,
    Code = 8,
    Pre = 9,
};

struct TextEntity {
    TextEntityKind kind = TextEntityKind::Url;
    qint32 offset = 0;  // first UTF-16 unit
    qint32 length = 0;  // in UTF-16 units
    QString data;       // the target of a custom link, else empty

    friend bool operator==(const TextEntity&, const TextEntity&) = default;
};

using TextEntities = QList<TextEntity>;

// Parse option bits shared by the parser, the renderer and their callers.
struct TextParseFlag {
    enum : int {
        Multiline = 0x1,
        Links = 0x2,
        RichText = 0x4,
        Mentions = 0x8,
        Hashtags = 0x10,
        BotCommands = 0x20,
        Mono = 0x40,
        MicroblogLinks = 0x100,
        PhotoSharingLinks = 0x400,
    };
};

// Character classes on single UTF-16 units.
bool isTextNewline(QChar ch);
// In the rich variant U+0010 is no space.
bool isTextSpace(QChar ch, bool rich);
bool isLinkEnd(QChar ch);
bool isAlmostLinkEnd(QChar ch);

// Whether the command at `pos` opens a link region.
bool commandStartsLink(const QString& text, qsizetype pos);

// Fills the scheme and top-level-domain sets once.
void initLinkSets();
// CRC-32 values of the accepted URL schemes and top-level domains (their
// lower-case UTF-16 forms as little-endian bytes); empty before initLinkSets.
const QSet<quint32>& validUrlSchemes();
const QSet<quint32>& validTopLevelDomains();
// The CRC-32 the sets hold for a text.
quint32 linkSetHash(QStringView text);

// Bot commands alone (message input), and the e-mail prefix (link creation).
const QRegularExpression& botCommandRegex();
const QRegularExpression& emailPrefixRegex();

// The expressions findTextEntities runs with these flags (the domain pair
// always, then hashtags, mentions, bot commands, pre blocks and inline code
// as asked).
QList<const QRegularExpression*> entityExpressions(int flags);

// Links, e-mail addresses and, as `flags` asks (Mentions, Hashtags,
// BotCommands, Mono), mentions, hashtags, bot commands, pre blocks and inline
// code, ordered by offset. With Mono the delimiters of code are removed from
// `text`, and the offsets refer to the rewritten text. `rich`: the text
// carries text commands, and nothing inside a link region is detected.
TextEntities findTextEntities(QString& text, int flags, bool rich);

}  // namespace crv::gui
