#include "gui/text/richtext.h"

#include "gui/text/richtextparser.h"
#include "gui/text/textcommand.h"
#include "gui/text/textengine.h"
#include "gui/theme/style.h"

#include <QGuiApplication>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace crv::gui {
namespace {

const TextStyle* gTextStyle = nullptr;

Font sameSizeOf(const Font& base, const Font& family)
{
    if (family.size() == base.size() && family.flags() == base.flags())
        return family;
    return Font(base.size(), base.flags(), fontFamilies().value(family.family()));
}

int paragraphDirection(const QString& text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const QChar::Direction dir = QChar::direction(code);
        if (dir == QChar::DirL)
            return Qt::LeftToRight;
        if (dir == QChar::DirR || dir == QChar::DirAL)
            return Qt::RightToLeft;
    }
    return Qt::LayoutDirectionAuto;
}

qint32 blockRightBearing(const ITextBlock* block)
{
    if (block->type() != TextBlockType::Text)
        return 0;
    const auto* text = static_cast<const TextBlock*>(block);
    return text->words.isEmpty() ? 0 : text->words.last().rbearing;
}

}  // namespace

Font fontForFlags(const Font& base, quint32 flags)
{
    if (flags & (TextBlockFlag::Code | TextBlockFlag::Pre))
        return sameSizeOf(base, style.fontMono10);
    Font result = base;
    if (flags & TextBlockFlag::Bold)
        result = result.bold();
    else if (flags & TextBlockFlag::Semibold)
        result = sameSizeOf(base, style.fontSemibold13G);
    if (flags & TextBlockFlag::Italic)
        result = result.italic();
    if (flags & TextBlockFlag::Underline)
        result = result.underline();
    if (flags & TextBlockFlag::Tilde)
        result = style.fontSemibold13G;
    return result;
}

const TextStyle* currentTextStyle()
{
    ensureTextStyle();
    return gTextStyle;
}

void setDefaultTextStyle(const TextStyle* textStyle)
{
    gTextStyle = textStyle ? textStyle : &style.defaultTextStyle;
}

void ensureTextStyle()
{
    if (!gTextStyle)
        gTextStyle = &style.defaultTextStyle;
}

// ---- blocks

ITextBlock::ITextBlock(quint16 from, TextBlockType type, quint32 flags, quint16 linkIndex)
    : from(from), flags((flags & 0xFF) | (quint32(type) << 8) | (quint32(linkIndex) << 12))
{
}

const Color& ITextBlock::color() const
{
    static const Color none;
    return none;
}

TextBlock::TextBlock(const Font& font, const QString& text, qint32 minResizeWidth, quint16 from,
                     quint16 length, quint32 flags, quint16 linkIndex)
    : ITextBlock(from, TextBlockType::Text, flags, linkIndex)
{
    if (length > 0 && !font.isNull()) {
        splitWords(*this, fontForFlags(font, flags)->font, text.mid(from, length), minResizeWidth,
                   from, linkIndex != 0);
    }
}

SkipBlock::SkipBlock(quint16 from, qint32 width, qint32 height, quint16 linkIndex)
    : ITextBlock(from, TextBlockType::Skip, 0, linkIndex), height(height)
{
    this->width = width * 64;
}

// ---- the text

RichText::RichText(int minResizeWidth) : minResizeWidth(minResizeWidth * 64) {}

RichText::RichText(const Font& font, const QString& text, const TextParseOptions& options,
                   int minResizeWidth, bool rich)
    : minResizeWidth(minResizeWidth * 64)
{
    if (rich)
        setRichText(font, text, options);
    else
        setText(font, text, options);
}

RichText::RichText(const RichText& other)
{
    copyFrom(other);
}

RichText& RichText::operator=(const RichText& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

RichText::~RichText()
{
    clear();
}

void RichText::copyFrom(const RichText& other)
{
    minResizeWidth = other.minResizeWidth;
    naturalWidth = other.naturalWidth;
    naturalHeight = other.naturalHeight;
    text = other.text;
    font = other.font;
    direction = other.direction;
    links = other.links;
    blocks.reserve(other.blocks.size());
    for (const ITextBlock* block : other.blocks)
        blocks.append(block->clone());
}

void RichText::setText(const Font& newFont, const QString& source, const TextParseOptions& options)
{
    ensureTextStyle();
    font = newFont;
    clear();
    RichTextParser(this, source, options);
    recountNaturalSize(true, options.direction);
}

void RichText::setRichText(const Font& newFont, const QString& markup,
                           const TextParseOptions& options)
{
    TextParseOptions rich = options;
    rich.flags |= TextParseFlag::RichText;
    setText(newFont, markupToCommands(markup), rich);
}

void RichText::clear()
{
    qDeleteAll(blocks);
    blocks.clear();
    links.clear();
    naturalWidth = 0;
    naturalHeight = 0;
    direction = Qt::LayoutDirectionAuto;
}

void RichText::setLink(int index, const QSharedPointer<AbstractTextLink>& link)
{
    if (index < 1 || index > links.size())
        return;
    links[index - 1] = link;
}

void RichText::setSkipBlock(int width, int height)
{
    if (!blocks.isEmpty() && blocks.last()->type() == TextBlockType::Skip) {
        const auto* skip = static_cast<const SkipBlock*>(blocks.last());
        if (((skip->width + 32) >> 6) == width && skip->height == height)
            return;
        text.truncate(skip->from);
        delete blocks.takeLast();
    }
    text.append(u'_');
    blocks.append(new SkipBlock(quint16(text.size() - 1), width, height, 0));
    recountNaturalSize(false);
}

void RichText::removeSkipBlock()
{
    if (blocks.isEmpty() || blocks.last()->type() != TextBlockType::Skip)
        return;
    text.truncate(blocks.last()->from);
    delete blocks.takeLast();
    recountNaturalSize(false);
}

bool RichText::isEmojiOnly() const
{
    if (blocks.size() < 2 || blocks.last()->type() != TextBlockType::Skip)
        return false;
    int emoji = 0;
    for (const ITextBlock* block : blocks) {
        if (block->type() == TextBlockType::Emoji)
            ++emoji;
        else if (block->type() != TextBlockType::Skip)
            return false;
    }
    return emoji <= 3;
}

void RichText::updateEmojiWidths() const
{
    const qint32 size =
        isEmojiOnly() ? style.emojiSizes.large.logical : style.emojiSizes.normal.logical;
    const qint32 width = (2 * style.emojiSizes.sideSpacing + size) * 64;
    for (ITextBlock* block : blocks) {
        if (block->type() == TextBlockType::Emoji)
            block->width = width;
    }
}

int RichText::blockHeight(const ITextBlock* block) const
{
    if (block->type() == TextBlockType::Skip)
        return static_cast<const SkipBlock*>(block)->height;
    const float line = currentTextStyle()->lineHeight;
    const int fontHeight = font.isNull() ? 0 : font->height;
    return int(std::max(line, float(fontHeight)));
}

void RichText::recountNaturalSize(bool initial, int optionsDirection)
{
    naturalWidth = 0;
    naturalHeight = 0;
    updateEmojiWidths();
    qint32 lineWidth = 0;
    qint32 lineHeight = 0;
    qint32 lastPadding = 0;
    qint32 lastBearing = 0;
    int paragraphStart = 0;
    NewlineBlock* paragraphOpener = nullptr;
    auto settle = [&](int end) {
        if (!initial)
            return;
        const int value =
            (optionsDirection == Qt::LeftToRight || optionsDirection == Qt::RightToLeft)
                ? optionsDirection
                : paragraphDirection(text, paragraphStart, end);
        if (paragraphOpener)
            paragraphOpener->direction = value;
        else
            direction = value;
    };
    const ITextBlock* last = nullptr;
    for (ITextBlock* block : blocks) {
        last = block;
        if (block->type() == TextBlockType::Newline) {
            settle(block->from);
            naturalHeight += lineHeight ? lineHeight : blockHeight(block);
            naturalWidth = std::max(naturalWidth, lineWidth);
            lineWidth = 0;
            lineHeight = 0;
            lastPadding = 0;
            lastBearing = 0;
            paragraphStart = block->from;
            paragraphOpener = static_cast<NewlineBlock*>(block);
            continue;
        }
        const qint32 bearing = blockRightBearing(block);
        lineWidth += lastPadding + lastBearing + block->lpadding + block->width - bearing;
        lastPadding = block->rpadding;
        lastBearing = bearing;
        lineHeight = std::max(lineHeight, blockHeight(block));
    }
    settle(int(text.size()));
    if (lineWidth < 1)
        return;
    naturalHeight += lineHeight ? lineHeight : (last ? blockHeight(last) : 0);
    naturalWidth = std::max(naturalWidth, lineWidth);
}

int RichText::heightForWidth(int width) const
{
    const qint32 layoutWidth = std::max(width * 64, minResizeWidth);
    if (layoutWidth >= naturalWidth)
        return naturalHeight;
    if (blocks.isEmpty())
        return 0;
    updateEmojiWidths();

    int sum = 0;
    qint32 free = layoutWidth;
    qint32 padding = 0;
    qint32 bearing = 0;
    int height = 0;
    bool broken = false;  // the line so far holds only pieces of a split word
    for (const ITextBlock* block : blocks) {
        const int h = blockHeight(block);
        if (block->type() == TextBlockType::Newline) {
            sum += height ? height : h;
            free = layoutWidth - block->width;
            padding = block->rpadding;
            bearing = 0;
            height = 0;
            broken = true;
            continue;
        }
        const qint32 k = blockRightBearing(block);
        const qint32 next = free + k - bearing - padding - block->lpadding - block->width;
        if (next >= 0) {
            free = next;
            padding = block->rpadding;
            bearing = k;
            height = std::max(height, h);
            broken = false;
            continue;
        }
        if (block->type() == TextBlockType::Text) {
            const auto* textBlock = static_cast<const TextBlock*>(block);
            const QList<TextWord>& words = textBlock->words;
            if (words.isEmpty()) {
                padding += block->lpadding;
                height = std::max(height, h);
                broken = false;
                continue;
            }
            int candidate = 0;
            int candidateHeight = height;
            for (int i = 0; i < words.size(); ++i) {
                const TextWord& word = words.at(i);
                const qint32 u = std::abs(word.width);
                const qint32 b = i == 0 ? block->lpadding : 0;
                free = free + word.rbearing - padding - bearing - b - u;
                if (free < 0) {
                    // The line ends before the candidate, with the height it
                    // had there.
                    const int c = candidate;
                    sum += candidateHeight;
                    const TextWord& start = words.at(c);
                    free = layoutWidth + start.rbearing - std::abs(start.width);
                    padding = start.rpadding;
                    bearing = start.rbearing;
                    height = h;
                    broken = true;
                    candidate = c + 1;
                    candidateHeight = height;
                    i = c;
                    continue;
                }
                padding = word.rpadding;
                bearing = word.rbearing;
                height = std::max(height, h);
                if (word.width >= 0) {
                    broken = false;
                    candidate = i + 1;
                    candidateHeight = height;
                } else if (broken) {
                    candidate = i + 1;
                    candidateHeight = height;
                }
            }
            continue;
        }
        sum += height;
        free = layoutWidth - block->width;
        padding = block->rpadding;
        bearing = 0;
        height = h;
        broken = true;
    }
    if (free < layoutWidth)
        sum += height;
    return sum;
}

// ---- markup and export

QString textCommandLinkIndex(int index)
{
    QString out;
    out.append(QChar(kTextCommand));
    out.append(QChar(char16_t(TextCommand::LinkIndex)));
    out.append(QChar(char16_t(index)));
    out.append(QChar(kTextCommand));
    return out;
}

QString textCommandInlineLink(const QString& url)
{
    if (url.size() >= 4096)
        return QString();
    QString out;
    out.append(QChar(kTextCommand));
    out.append(QChar(char16_t(TextCommand::InlineLink)));
    out.append(QChar(char16_t(url.size())));
    out.append(url);
    out.append(QChar(kTextCommand));
    return out;
}

namespace {

QString flagCommand(TextCommand code)
{
    QString out;
    out.append(QChar(kTextCommand));
    out.append(QChar(char16_t(code)));
    out.append(QChar(kTextCommand));
    return out;
}

}  // namespace

QString markupEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QChar(kTextCommand))
            continue;
        if (ch == u'\\' || ch == u'<')
            out.append(u'\\');
        out.append(ch);
    }
    return out;
}

QString inInterfaceDirection(const QString& text)
{
    const int own = paragraphDirection(text, 0, int(text.size()));
    const Qt::LayoutDirection interface = QGuiApplication::layoutDirection();
    if (own == Qt::LayoutDirectionAuto || own == interface)
        return text;
    const QChar mark(interface == Qt::RightToLeft ? 0x200F : 0x200E);
    return mark + text;
}

QString markupToCommands(const QString& markup)
{
    QString out;
    out.reserve(markup.size());
    const qsizetype n = markup.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = markup.at(i);
        if (ch == u'\\') {
            if (i + 1 < n)
                out.append(markup.at(i + 1));
            i += 2;
            continue;
        }
        if (ch != u'<') {
            out.append(ch);
            ++i;
            continue;
        }
        const QStringView rest = QStringView(markup).mid(i);
        struct Tag {
            const char16_t* text;
            TextCommand code;
        };
        static const Tag kTags[] = {
            {u"<b>", TextCommand::BoldOn},      {u"</b>", TextCommand::BoldOff},
            {u"<i>", TextCommand::ItalicOn},    {u"</i>", TextCommand::ItalicOff},
            {u"<u>", TextCommand::UnderlineOn}, {u"</u>", TextCommand::UnderlineOff},
        };
        bool done = false;
        for (const Tag& tag : kTags) {
            const QStringView tagText(tag.text);
            if (rest.startsWith(tagText)) {
                out.append(flagCommand(tag.code));
                i += tagText.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (rest.startsWith(u"</a>")) {
            out.append(textCommandLinkIndex(0));
            i += 4;
            continue;
        }
        if (rest.startsWith(u"<a ")) {
            qsizetype j = 2;
            while (j < rest.size() && rest.at(j) == u' ')
                ++j;
            if (rest.mid(j).startsWith(u"href=\"")) {
                const qsizetype urlStart = j + 6;
                const qsizetype quote = rest.indexOf(u'"', urlStart);
                if (quote >= 0 && quote + 1 < rest.size() && rest.at(quote + 1) == u'>') {
                    out.append(
                        textCommandInlineLink(rest.mid(urlStart, quote - urlStart).toString()));
                    i += quote + 2;
                    continue;
                }
            }
        }
        out.append(ch);
        ++i;
    }
    return out;
}

QString RichText::toString(int from, int to) const
{
    QString out;
    const int count = int(blocks.size());
    auto blockEnd = [&](int i) {
        return i + 1 < count ? int(blocks.at(i + 1)->from) : int(text.size());
    };
    auto part = [&](int start, int end) {
        const int a = std::max(start, from);
        const int b = std::min(end, to);
        return b > a ? text.mid(a, b - a) : QString();
    };
    for (int i = 0; i < count;) {
        const ITextBlock* block = blocks.at(i);
        const quint16 index = block->linkIndex();
        if (block->type() == TextBlockType::Skip) {
            ++i;
            continue;
        }
        if (!index) {
            out.append(part(block->from, blockEnd(i)));
            ++i;
            continue;
        }
        const int start = block->from;
        int j = i;
        while (j + 1 < count && blocks.at(j + 1)->linkIndex() == index &&
               blocks.at(j + 1)->type() != TextBlockType::Skip)
            ++j;
        const int end = blockEnd(j);
        const QString shown = part(start, end);
        const QSharedPointer<AbstractTextLink> link =
            index <= links.size() ? links.at(index - 1) : QSharedPointer<AbstractTextLink>();
        QString written = shown;
        if (link && !link->text().isEmpty() && from <= start && to >= end) {
            const QString& full = link->text();
            const QUrl url(full, QUrl::TolerantMode);
            const QString display = url.isValid() ? url.toDisplayString() : full;
            if (display.startsWith(shown) ||
                (shown.size() >= 4 && display.startsWith(shown.left(shown.size() - 3))) ||
                full.startsWith(shown))
                written = full;
        }
        out.append(written);
        i = j + 1;
    }
    return out;
}

}  // namespace crv::gui
