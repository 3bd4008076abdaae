/*
 * Turns a source string into the cleaned text, blocks and links of a RichText in one forward pass
 * run from the constructor. Each round applies the entities due at the read position, then text
 * commands, then takes one character and looks for an emoji there. These steps append to t_->text,
 * and finishBlock() makes a block of the units gathered since blockStart_ with the flags and link
 * index in force, so it must run before either changes. Entity offsets count in the source and
 * block positions in the output, and the two drift apart. Link objects come last, once the highest
 * command index is known.
 */
#include "gui/text/richtextparser.h"

#include "config/deployment.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/textcommand.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QRegularExpression>
#include <QUrl>

namespace crv::gui {
namespace {

constexpr int kMaxTextLength = 32767;
// A link entity is skipped once more than this many links are pending, so at most 32767 are ever
// held and the largest provisional index, 0x8000 + 32767 = 0xFFFF, still fits quint16.
constexpr int kMaxPendingLinks = 32766;

bool isSpaceClass(QChar ch)
{
    const char16_t c = ch.unicode();
    return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0xAD || c == 0x2028 || c == 0x2029 ||
           c == 0xFFFC || ch.isSpace();
}

// Besides white space this covers units that parseChar() would drop anyway. 0x9C is kept out
// because it is a line break in multiline text.
bool isTrimmed(QChar ch)
{
    const char16_t c = ch.unicode();
    return isSpaceClass(ch) || (c >= 0x202A && c <= 0x202C) || (c >= 0xFE00 && c <= 0xFE0E) ||
           (c >= 0x7F && c <= 0x9F && c != 0x9C);
}

bool isMark(QChar ch)
{
    return ch.category() == QChar::Mark_NonSpacing || ch.unicode() == 0x0674;
}

quint32 entityFlag(TextEntityKind kind)
{
    switch (kind) {
        case TextEntityKind::Bold:
            return TextBlockFlag::Semibold;
        case TextEntityKind::Italic:
            return TextBlockFlag::Italic;
        case TextEntityKind::Code:
            return TextBlockFlag::Code;
        case TextEntityKind::Pre:
            return TextBlockFlag::Pre;
        default:
            return 0;
    }
}

}  // namespace

RichTextParser::RichTextParser(RichText* text, const QString& source,
                               const TextParseOptions& options)
    : t_(text), source_(source)
{
    rich_ = options.flags & TextParseFlag::RichText;
    if (options.flags & TextParseFlag::Links)
        entities_ = findTextEntities(source_, options.flags, rich_);
    parse(options);
}

void RichTextParser::parse(const TextParseOptions& options)
{
    multiline_ = options.flags & TextParseFlag::Multiline;
    siteFlags_ = options.flags & (TextParseFlag::MicroblogLinks | TextParseFlag::PhotoSharingLinks);
    const int fontHeight = t_->font.isNull() ? 0 : t_->font->height;
    // The budget is a total line length in 1/64 px, with one line more than the height holds. For
    // 200 x 50 px and a font height of 20 it is 200 * (50 / 20 + 1) * 64 = 38400, that is 600 px
    // of text.
    if (options.maxWidth > 0 && options.maxHeight > 0 && fontHeight > 0)
        budget_ = qint64(options.maxWidth) * (options.maxHeight / fontHeight + 1) * 64;

    start_ = source_.constData();
    ptr_ = start_;
    end_ = start_ + source_.size();
    // Only ptr_ and end_ move while trimming; start_ stays at the source's first unit because
    // entity offsets are measured from it. In rich text a command unit stops the trimming, so that
    // no command loses its opening or closing unit.
    while (ptr_ != end_ && isTrimmed(*ptr_) && !(rich_ && ptr_->unicode() == kTextCommand))
        ++ptr_;
    while (ptr_ != end_ && isTrimmed(*(end_ - 1)) &&
           !(rich_ && (end_ - 1)->unicode() == kTextCommand))
        --end_;

    t_->text.resize(0);
    t_->text.reserve(end_ - ptr_);
    plain13_ = !t_->font.isNull() && t_->font.size() == 13 && t_->font.flags() == 0;
    while (nextEntity_ < entities_.size() && entities_.at(nextEntity_).length <= 0)
        ++nextEntity_;

    // The pass at end_ itself is intended: there applyEntities() closes whatever flags are still
    // open, and parseChar() sees a null character and drops it.
    for (; ptr_ <= end_; ++ptr_) {
        applyEntities();
        if (rich_) {
            bool any = false;
            while (ptr_ < end_ && ptr_->unicode() == kTextCommand && parseCommand())
                any = true;
            // The commands moved ptr_, so entities that start or end at the new position are due
            // before the next character is read.
            if (any)
                applyEntities();
        }
        parseChar();
        checkEmoji();
        if (stop_ || t_->text.size() > kMaxTextLength)
            break;
    }
    // Past the width budget nothing after the block that exceeded it stays.
    if (stop_) {
        // blockStart_ is advanced before updateWidth() sets stop_, so the cut keeps the block that
        // went over the budget and removes only the units gathered after it.
        t_->text.truncate(blockStart_);
        emoji_ = nullptr;
    } else {
        finishBlock();
    }
    flagEnds_.clear();

    // Links: command indexes first, then the pending links after them.
    while (t_->links.size() < maxCommandLink_)
        t_->links.append(nullptr);
    // Indexes above 0x8000 are provisional and number the pending links from 1. With a highest
    // command index of 2, a block with 0x8003 gives n = 3 and final index 5. The first block of a
    // link creates its object and later blocks share it. Slots of command indexes stay null here
    // and are filled through setLink().
    for (ITextBlock* block : t_->blocks) {
        const quint16 index = block->linkIndex();
        if (index <= 0x8000)
            continue;
        const int n = index - 0x8000;
        const int final = maxCommandLink_ + n;
        while (t_->links.size() < final)
            t_->links.append(nullptr);
        if (!t_->links.at(final - 1)) {
            const PendingLink& link = pending_.at(n - 1);
            t_->setLink(final, makeLink(link.text, link.kind));
        }
        block->setLinkIndex(quint16(final));
    }
    t_->links.squeeze();
    t_->blocks.squeeze();
    t_->text.squeeze();
}

QSharedPointer<AbstractTextLink> RichTextParser::makeLink(const QString& text, int kind) const
{
    const config::Deployment& hosts = config::deployment();
    const bool microblog =
        (siteFlags_ & TextParseFlag::MicroblogLinks) && !hosts.microblogHost.isEmpty();
    const bool photos =
        (siteFlags_ & TextParseFlag::PhotoSharingLinks) && !hosts.photoSharingHost.isEmpty();
    // The kinds are those chosen by linkFromText(), with -5 for a custom URL taking the default
    // branch. For hashtags and mentions an enabled site with a configured host replaces the
    // internal link, the microblog before the photo site, and mid(1) strips the leading "#" or
    // "@".
    switch (kind) {
        case 1:
            return QSharedPointer<AbstractTextLink>(new TextLink(text, true));
        case 0:
            return QSharedPointer<AbstractTextLink>(new TextLink(text, false));
        case -1:
            return QSharedPointer<AbstractTextLink>(new EmailLink(text));
        case -2:
            if (microblog)
                return QSharedPointer<AbstractTextLink>(
                    new TextLink(QStringLiteral("https://%1/hashtag/%2?src=hash")
                                     .arg(hosts.microblogHost, text.mid(1)),
                                 true));
            if (photos)
                return QSharedPointer<AbstractTextLink>(
                    new TextLink(QStringLiteral("https://%1/explore/tags/%2/")
                                     .arg(hosts.photoSharingHost, text.mid(1)),
                                 true));
            return QSharedPointer<AbstractTextLink>(new HashtagLink(text));
        case -3:
            if (microblog)
                return QSharedPointer<AbstractTextLink>(new TextLink(
                    QStringLiteral("https://%1/%2").arg(hosts.microblogHost, text.mid(1)), true));
            if (photos)
                return QSharedPointer<AbstractTextLink>(new TextLink(
                    QStringLiteral("https://%1/%2/").arg(hosts.photoSharingHost, text.mid(1)),
                    true));
            return QSharedPointer<AbstractTextLink>(new MentionLink(text));
        case -4:
            return QSharedPointer<AbstractTextLink>(new BotCommandLink(text));
        default:
            return QSharedPointer<AbstractTextLink>(new CustomTextLink(text));
    }
}

void RichTextParser::setFlag(quint32 flag, bool on)
{
    // An unchanged flag must not end the block, or repeated commands would cut the text into
    // needless pieces. On a real change the gathered text is closed first, as it belongs to the
    // old flags.
    if (bool(flags_ & flag) == on)
        return;
    finishBlock();
    if (on)
        flags_ |= flag;
    else
        flags_ &= ~flag;
}

void RichTextParser::applyEntities()
{
    // An entity that starts where a link ends applies at its own offset: after
    // a link the loop runs again at the new position.
    bool again = true;
    while (again) {
        again = false;
        applyEntitiesOnce(&again);
    }
}

void RichTextParser::applyEntitiesOnce(bool* again)
{
    const qsizetype pos = ptr_ - start_;
    // Ends are handled before starts, so a flag that ends where another entity of its kind begins
    // is cleared and then set again. The map is sorted by end offset, which lets the loop look at
    // the first key only; at end_ every remaining flag is closed.
    while (!flagEnds_.isEmpty() && (flagEnds_.firstKey() <= pos || ptr_ >= end_)) {
        const QList<quint32> ended = flagEnds_.first();
        for (qsizetype i = ended.size(); i-- > 0;) {
            const quint32 flag = ended.at(i);
            if (flags_ & flag) {
                finishBlock();
                flags_ &= ~flag;
                if (flag == TextBlockFlag::Pre)
                    newlineNeeded_ = true;
            }
        }
        flagEnds_.erase(flagEnds_.begin());
    }
    while (nextEntity_ < entities_.size()) {
        const TextEntity& entity = entities_.at(nextEntity_);
        const bool isLink = int(entity.kind) <= int(TextEntityKind::BotCommand);
        // An entity wholly behind the read position is passed over, for example one lying inside a
        // link that was just consumed in one step.
        if (entity.length <= 0 || entity.offset + entity.length <= pos ||
            (isLink && pending_.size() > kMaxPendingLinks)) {
            ++nextEntity_;
            continue;
        }
        if (entity.offset > pos)
            break;
        const TextEntity current = entity;
        ++nextEntity_;
        if (const quint32 flag = entityFlag(current.kind)) {
            // Preformatted text starts on its own line unless it is first or already follows a
            // newline block. When one such entity directly follows another, the feed added here
            // also settles newlineNeeded_ in finishBlock(), so only one newline separates them.
            if (flag == TextBlockFlag::Pre) {
                finishBlock();
                if (!t_->blocks.isEmpty() && t_->blocks.last()->type() != TextBlockType::Newline) {
                    finishBlock();
                    t_->text.append(u'\n');
                    finishBlock();
                }
            }
            if (!(flags_ & flag)) {
                finishBlock();
                flags_ |= flag;
                flagEnds_[current.offset + current.length].append(flag);
            }
            continue;
        }
        const QString range = source_.mid(current.offset, current.length);
        QString linkText;
        QString shown;
        int kind = 0;
        if (current.kind == TextEntityKind::CustomUrl) {
            linkText = current.data;
            shown = range;
            kind = -5;
        } else {
            linkText = range;
            linkFromText(linkText, &kind, &shown);
        }
        // The text before the link is closed first, then the shown form becomes a block under the
        // provisional index. It is appended whole, without passing through parseChar() or
        // checkEmoji(), and ptr_ jumps to the end of the entity in the source. Resetting the index
        // to 0 also ends a link that a command had opened.
        finishBlock();
        pending_.append({linkText, kind});
        linkIndex_ = quint16(0x8000 + pending_.size());
        t_->text.append(shown);
        ptr_ = start_ + current.offset + current.length;
        finishBlock();
        linkIndex_ = 0;
        *again = ptr_ < end_;
        return;
    }
}

void RichTextParser::linkFromText(const QString& linkText, int* kind, QString* shown) const
{
    const QChar first = linkText.isEmpty() ? QChar() : linkText.at(0);
    if (first == u'#' || first == u'@' || first == u'/') {
        *kind = first == u'#' ? -2 : first == u'@' ? -3 : -4;
        *shown = linkText;
        return;
    }
    if (emailPrefixRegex().match(linkText).hasMatch()) {
        *kind = -1;
        *shown = linkText;
        return;
    }
    // The URL is encoded and parsed again to get a readable form, which is then cut to 500 scaled
    // pixels. Kind 1 records that the whole form is shown, kind 0 that it was shortened; without a
    // font nothing is cut.
    const QUrl url(linkText, QUrl::TolerantMode);
    const QString encoded =
        url.isValid() ? QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded)) : QString();
    const QUrl again(encoded, QUrl::TolerantMode);
    const QString display = again.isValid() ? again.toDisplayString() : linkText;
    *shown = t_->font.isNull()
                 ? display
                 : t_->font->metrics.elidedText(display, Qt::ElideRight, scaled(500, style.scale));
    *kind = *shown == display ? 1 : 0;
}

bool RichTextParser::parseCommand()
{
    // Returning false leaves the unit to parseChar() as an ordinary character. The last argument
    // turns false at 0x7FFF pending links, since one more would wrap the index 0x8000 + 0x8000 to
    // 0 in quint16.
    const QChar* after = skipTextCommand(ptr_, end_, pending_.size() < 0x7FFF);
    if (after == ptr_)
        return false;
    const char16_t code = ptr_[1].unicode();
    switch (code) {
        case char16_t(TextCommand::BoldOn):
        case char16_t(TextCommand::BoldOff):
            setFlag(TextBlockFlag::Bold, code == char16_t(TextCommand::BoldOn));
            break;
        case char16_t(TextCommand::ItalicOn):
        case char16_t(TextCommand::ItalicOff):
            setFlag(TextBlockFlag::Italic, code == char16_t(TextCommand::ItalicOn));
            break;
        case char16_t(TextCommand::UnderlineOn):
        case char16_t(TextCommand::UnderlineOff):
            setFlag(TextBlockFlag::Underline, code == char16_t(TextCommand::UnderlineOn));
            break;
        case char16_t(TextCommand::LinkIndex):
            if (ptr_[2].unicode() != linkIndex_) {
                finishBlock();
                linkIndex_ = ptr_[2].unicode();
            }
            break;
        // The unit after the code holds the URL's length and the URL follows it. The link stays in
        // force over the coming text until a link index command or a link entity changes
        // linkIndex_.
        case char16_t(TextCommand::InlineLink):
            finishBlock();
            pending_.append({QString(ptr_ + 3, ptr_[2].unicode()), 0});
            linkIndex_ = quint16(0x8000 + pending_.size());
            break;
        case char16_t(TextCommand::Color): {
            const quint32 value = (quint32(ptr_[2].unicode()) << 24) |
                                  (quint32(ptr_[3].unicode()) << 16) |
                                  (quint32(ptr_[4].unicode()) << 8) | ptr_[5].unicode();
            if (!hasColor_ || value != color_) {
                finishBlock();
                hasColor_ = true;
                color_ = value;
            }
            break;
        }
        case char16_t(TextCommand::NoColor):
            if (hasColor_) {
                finishBlock();
                hasColor_ = false;
            }
            break;
        case char16_t(TextCommand::Skip):
            addSkipBlock(ptr_[2].unicode(), ptr_[3].unicode());
            break;
        default:
            break;
    }
    ptr_ = after;
    return true;
}

void RichTextParser::parseChar()
{
    extra_ = 0;
    ch_ = ptr_ < end_ ? *ptr_ : QChar();
    const char16_t c = ch_.unicode();
    const bool lowNext = ptr_ + 1 < end_ && ptr_[1].isLowSurrogate();
    if ((c >= 0x2028 && c <= 0x202C) || c == 0 || (c >= 0xFE00 && c <= 0xFE0E) ||
        (c >= 0x7F && c <= 0x9F && c != 0x9C) || ch_.isLowSurrogate() ||
        (ch_.isHighSurrogate() && !lowNext)) {
        lastDropped_ = true;
        return;
    }
    if (isMark(ch_)) {
        // A base character keeps at most two combining marks: after a letter the third is dropped,
        // and lastDropped_ then rejects further ones until another character is kept. Marks after
        // an emoji or a dropped character are rejected too, having no base to sit on.
        if (lastDropped_ || emoji_ || marks_ >= 2) {
            lastDropped_ = true;
            return;
        }
        ++marks_;
    } else {
        marks_ = 0;
    }
    if (ch_.isHighSurrogate()) {
        t_->text.append(ch_);
        ++ptr_;
        ch_ = *ptr_;
        extra_ = 1;
    }
    lastDropped_ = false;
    if (plain13_ && ch_ == u'~')
        setFlag(TextBlockFlag::Tilde, true);
    else
        setFlag(TextBlockFlag::Tilde, false);

    const bool newline = multiline_ && (c == 0x0A || c == 0x9C);
    // The first call closes the line's text and the second makes the feed a block of its own;
    // finishBlock() recognizes a newline only when it is the block's single unit. Without the
    // multiline option 0x0A becomes a space.
    if (newline) {
        finishBlock();
        t_->text.append(u'\n');
        finishBlock();
    } else if (!extra_ && isSpaceClass(ch_)) {
        // A space does not end a pending emoji but joins its block, where finishBlock() turns it
        // into right padding.
        t_->text.append(u' ');
    } else {
        if (emoji_)
            finishBlock(-extra_);
        t_->text.append(ch_);
    }
}

void RichTextParser::checkEmoji()
{
    if (ptr_ >= end_)
        return;
    const QChar* at = ptr_ - extra_;
    int length = 0;
    const emoji::One* found = emoji::find(at, end_, &length);
    if (!found || length <= 0)
        return;
    // parseChar() has already taken the first character, one unit or a surrogate pair, so only the
    // rest is copied. A sequence of 5 units starting with a pair leaves 5 - 1 - 1 = 3. ptr_ ends
    // on the last unit because the main loop steps once more.
    const int tail = length - 1 - extra_;
    for (int i = 0; i < tail; ++i)
        t_->text.append(ptr_[1 + i]);
    ptr_ += tail;
    int sequence = length;
    if (found->needsSelector && !t_->text.endsWith(QChar(0xFE0F))) {
        t_->text.append(QChar(0xFE0F));
        ++sequence;
    }
    // Only the text before the emoji is closed now. The emoji waits in emoji_ so that following
    // spaces can still join it.
    finishBlock(-sequence);
    emoji_ = found;
}

void RichTextParser::updateWidth(const ITextBlock* block)
{
    widthSum_ += block->width;
    // The sum is rounded down to whole pixels first: with a budget of 38400, a sum of 38463 still
    // passes and 38464 stops the parse.
    if ((widthSum_ & ~qint64(63)) > budget_)
        stop_ = true;
}

void RichTextParser::finishBlock(int leaveOut)
{
    if (linkIndex_ < 0x8000 && linkIndex_ > maxCommandLink_)
        maxCommandLink_ = linkIndex_;
    // A negative leaveOut keeps that many units at the end for the next block. With "ab" and a
    // two-unit emoji gathered from 0, finishBlock(-2) makes a block of length 2 and moves
    // blockStart_ to 2.
    const int length = int(t_->text.size()) + leaveOut - blockStart_;
    if (length < 1)
        return;
    const bool singleFeed = length == 1 && t_->text.at(blockStart_) == u'\n';
    if (newlineNeeded_) {
        newlineNeeded_ = false;
        // Text following a preformatted part gets a newline inserted before it, which shifts the
        // gathered units by one; a feed already there serves instead.
        if (!singleFeed) {
            t_->text.insert(blockStart_, u'\n');
            t_->blocks.append(new NewlineBlock(quint16(blockStart_), flags_, linkIndex_));
            ++blockStart_;
        }
    }
    ITextBlock* block = nullptr;
    if (emoji_) {
        block = new EmojiBlock(quint16(blockStart_), flags_, linkIndex_, emoji_);
        if (t_->text.at(blockStart_ + length - 1) == u' ' && !t_->font.isNull())
            block->rpadding = t_->font->spaceWidth * 64;
        emoji_ = nullptr;
        lastDropped_ = true;
    } else if (singleFeed) {
        block = new NewlineBlock(quint16(blockStart_), flags_, linkIndex_);
        lastDropped_ = false;
    } else {
        block = new TextBlock(t_->font, t_->text, t_->minResizeWidth, quint16(blockStart_),
                              quint16(length), flags_, linkIndex_);
        lastDropped_ = false;
    }
    t_->blocks.append(block);
    blockStart_ += length;
    updateWidth(block);
}

void RichTextParser::addSkipBlock(int width, int height)
{
    finishBlock();
    // The placeholder unit gives the block a position of its own in the text, like any other
    // block.
    t_->text.append(u'_');
    auto* block = new SkipBlock(quint16(blockStart_), width, height, linkIndex_);
    t_->blocks.append(block);
    ++blockStart_;
    updateWidth(block);
}

}  // namespace crv::gui
