// The bubble of an ordinary message: layout, painting and hit testing.

#include "base/history/history.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymediadraw.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace crv::base {

namespace {

// A length of the theme that its history table does not hold.
int s(int base)
{
    return gui::scaled(base, gui::style.scale);
}

int pixels(qint32 width64)
{
    // Text widths come in 64ths of a pixel and are rounded up, so that a line measured at its
    // natural width is not wrapped for a lost fraction: 640 gives 10 and 641 gives 11.
    return (width64 + 63) / 64;
}

const gui::Font& nameFont()
{
    return gui::style.fontBold14;
}

const gui::Font& infoFont()
{
    return gui::style.fontRegular13D;
}

const gui::Font& textFont()
{
    return gui::style.fontSemibold13E;
}

int fontHeight(const gui::Font& font)
{
    // A font not yet loaded counts as height 0, which lets layout run without one.
    return font.isNull() ? 0 : font->height;
}

int textWidth(const gui::Font& font, const QString& text)
{
    return font.isNull() ? 0 : font->metrics.horizontalAdvance(text);
}

bool isChoice(const HistoryMedia* media)
{
    return media->type() == HistoryMedia::InlineKeyboard ||
           media->type() == HistoryMedia::MultiChoice;
}

bool isPhoto(const HistoryMedia* media)
{
    return media->type() == HistoryMedia::Photo || media->type() == HistoryMedia::PhotoGallery;
}

// A limited header width: one more than needed while it fits.
int headerWidth(int natural, int content)
{
    // With a padding of 10 and a content width of 300, a natural width of 200 gives 221, while 290
    // would need 310 and is held at 300.
    const int w = natural + 2 * historyMetrics().paddingX;
    return w < content ? w + 1 : content;
}

}  // namespace

void HistoryMessage::buildBlockTexts()
{
    // Returning before the built flags are set leaves the texts to a later layout, when the font
    // exists. The flags spare parsing the same header and reply again at each new width.
    if (textFont().isNull())
        return;
    gui::TextParseOptions plain;
    plain.flags = kPlainOptions;
    if (forward_ && !forward_->headerBuilt) {
        forward_->header.setText(nameFont(), forward_->text, plain);
        forward_->headerBuilt = true;
    }
    if (reply_ && !reply_->textsBuilt) {
        reply_->nameText.setText(nameFont(), reply_->name, plain);
        reply_->previewText.setText(textFont(), reply_->preview, plain);
        reply_->textsBuilt = true;
    }
}

// Computes the height of the body and the width of the bubble, stores both with setBodySize and
// returns the height. The heights of the text, forward header and reply are kept as well, because
// painting and hit testing rebuild their positions from them. The blocks are measured in an order
// that matters: text and media set a first width, and the headers and reactions can then widen it.
int HistoryMessage::layout(int width)
{
    const HistoryMetrics& m = historyMetrics();
    // Cleared before the deleted case returns, so that no measure of an earlier layout survives.
    textHeight_ = 0;
    gap_ = 0;
    nameShown_ = false;
    if (isDeleted()) {
        infoWidth_ = infoHeight_ = 0;
        setBodySize(0, 0);
        return 0;
    }
    buildBlockTexts();

    // The label first: the text's skip block is made from it, and an
    // emoji-only text (which shows no name) is told by that block.
    infoWidth_ = timeTextWidth() + 2 * s(2);
    infoHeight_ = fontHeight(infoFont()) + 2 * s(2);
    // The extra width is the icon's slot plus the space before it. paintInfo subtracts the same
    // two amounts to place the time, so both places must change together.
    if (showsStatusIcon() || isFailed()) {
        infoWidth_ += s(6) + m.statusWidth;
        infoHeight_ = qMax(infoHeight_, s(10));
    }
    const bool media = hasMedia();
    const gui::RichText& text = richText();
    const bool withText = hasText() && !text.blocks.isEmpty();
    // The skip block holds room for the time label at the end of the last line. It is needed when
    // the text is the lowest part of the bubble; with media below the text, its size is set to
    // zero.
    if (withText) {
        // Replacing the block in place spares a second measure of the text.
        if (!media || media_->isAboveText())
            setTextSkipBlock(m.skipWidth + infoWidth_, int(0.9 * infoHeight_));
        else
            setTextSkipBlock(0, 0);
    }
    const bool emojiOnly = withText && text.isEmojiOnly();
    // An item attached to the one before it continues that sender's run, so the name is not
    // repeated.
    nameShown_ = namesSender() && !emojiOnly && !isAttachedToPrevious();

    int available = width;
    if (nameShown_)
        available -= m.avatarSize - m.avatarGap;
    int content = available - 2 * m.paddingX;
    int body = 0;
    int bubble = 0;
    const bool headed = nameShown_ || forward_ || reply_;
    // Media decides the first bubble width. A picture also narrows the content width to its own,
    // so that a caption or header wraps or is cut at the picture's edge instead of widening the
    // bubble.
    if (media) {
        if (hasPictureMedia()) {
            body = media_->layout(available);
            bubble = qMax(s(100), media_->width());
            content = bubble - 2 * m.paddingX;
        } else if (media_->hasPadding()) {
            body = media_->layout(available - 2 * m.paddingX) + 3 * m.paddingY;
            bubble = media_->width() + 2 * m.paddingX;
        } else {
            body = media_->layout(available);
            bubble = media_->width();
        }
        if (headed)
            body += m.blockGap * (hasPictureMedia() ? 2 : 1);
    }
    if (withText) {
        // Short text keeps its natural width and makes a narrow bubble; longer text wraps at the
        // content width. A text of 180 in a content of 300 is measured at 180, one of 900 at 300.
        const int g = qMin(pixels(text.naturalWidth), content);
        textHeight_ = emojiOnly ? gui::style.emojiSizes.large.logical : text.heightForWidth(g);
        if (!media) {
            bubble = g + 2 * m.paddingX;
            body += 2 * m.paddingY + textHeight_;
        } else if (isChoice(media_.get())) {
            bubble = qMax(bubble, g + 2 * m.paddingX);
            body += m.paddingY + textHeight_;
        } else if (isPhoto(media_.get())) {
            body += m.blockGap + textHeight_ + m.paddingY;
        } else {
            bubble = qMax(bubble, g + 2 * m.paddingX);
            body += s(10) + textHeight_;
        }
    }
    // With neither text nor media, the time label alone sets the smallest bubble; the height below
    // has the same fallback.
    if (bubble == 0)
        bubble = infoWidth_ + s(24);
    if (body == 0)
        body = infoHeight_ + s(12);
    if (nameShown_) {
        const int w = textWidth(nameFont(), sender()->name()) + 2 * m.paddingX;
        bubble = qMax(bubble, w < content ? w + 1 : content);
        body += fontHeight(nameFont());
    }
    if (forward_) {
        bubble = qMax(bubble, headerWidth(pixels(forward_->header.naturalWidth), content));
        // Measured at the width the bubble has reached so far, since the wrapped height depends on
        // it.
        forward_->height = forward_->header.heightForWidth(bubble - 2 * m.paddingX);
        body += forward_->height;
    }
    if (reply_) {
        const int thumbnail = reply_->thumbnail ? m.replyThumbnail + m.blockGap : 0;
        const int name = pixels(reply_->nameText.naturalWidth);
        // A long preview must not stretch the bubble. At a scale of 1, a name of 120 and a preview
        // of 340 count as 200, and the bar's 8 makes 208 without a thumbnail. paintHeader elides
        // what does not fit.
        const int preview = qMin(pixels(reply_->previewText.naturalWidth), s(200));
        const int natural = s(8) + qMax(name, preview) + thumbnail;
        const int lines = fontHeight(textFont()) + fontHeight(nameFont());
        reply_->height = reply_->thumbnail ? qMax(m.replyThumbnail, lines) : lines;
        bubble = qMax(bubble, headerWidth(natural, content));
        body += reply_->height + 2 * m.blockGap;
    }
    if (!reactions_.isEmpty()) {
        body += s(6) + reactionchips::emojiSize();
        // Chips and the time label share the bottom row, so the bubble has to hold both side by
        // side.
        bubble = qMax(bubble, reactionsWidth() + infoWidth_ + s(24));
    }
    gap_ = bottomGap();
    // The space below the bubble is part of the item's height; bubbleRect takes it off again.
    body += gap_;
    setBodySize(body, bubble);
    return body;
}

int HistoryMessage::timeTextWidth() const
{
    // A negative width means not measured yet. Layout and painting both ask for it, so the
    // measured value is kept.
    if (timeWidth_ < 0)
        timeWidth_ = textWidth(infoFont(), timeText());
    return timeWidth_;
}

int HistoryMessage::reactionsWidth() const
{
    // The kind of chat is passed on because it decides whether a chip shows its count, and so how
    // wide it is.
    const History* owner = history();
    const bool userChat = owner && owner->peer() && owner->peer()->type() == PeerId::User;
    int row = 0;
    for (const MessageReaction& reaction : reactions_)
        row += reactionchips::width(reaction.count(), userChat);
    return row;
}

bool HistoryMessage::showsStatusIcon() const
{
    return showsStatus() || (isPending() && !inChannel()) || isFailed();
}

QRect HistoryMessage::bubbleRect() const
{
    const HistoryMetrics& m = historyMetrics();
    const int top = m.groupGap / 2;
    // Coordinates are relative to the item's top, and the rectangle is built from inclusive
    // corners. A body of 60 with a gap of 4 and a groupGap of 6 runs from 3 to 58, which is 56
    // high, or 60 - 4.
    const int bottom = bodyHeight() - gap_ - 1 + top;
    // Room for the avatar is kept for each item with a sender outside the bookmarks, also where no
    // avatar is painted, so that the bubbles of a run line up.
    const int avatarSpace = sender() && !inBookmarks() ? m.avatarSize + m.avatarGap : 0;
    const int historyWidth = HistoryItem::history()->width();
    const int left = isOwnSide() ? historyWidth - (m.bubbleMargin + width() + avatarSpace + 1)
                                 : m.bubbleMargin + avatarSpace;
    return QRect(QPoint(left, top), QPoint(left + width() - 1, bottom));
}

QRect HistoryMessage::avatarRect() const
{
    // An empty rectangle stands for no avatar; paint and linkAt both test for it.
    if (!sender() || inBookmarks())
        return {};
    const HistoryMetrics& m = historyMetrics();
    const int left = isOwnSide()
                         ? HistoryItem::history()->width() - (m.bubbleMargin + m.avatarSize + 1)
                         : m.bubbleMargin;
    return QRect(left, m.groupGap / 2, m.avatarSize, m.avatarSize);
}

int HistoryMessage::headerHeight() const
{
    const HistoryMetrics& m = historyMetrics();
    int height = 0;
    if (nameShown_)
        height += fontHeight(nameFont());
    if (forward_)
        height += forward_->height;
    // The reply has a gap above and one below, as in layout.
    if (reply_)
        height += 2 * m.blockGap + reply_->height;
    return height;
}

QRect HistoryMessage::textRect() const
{
    // Built from the stored measures of the last layout. Painting, link lookup and textPositionAt
    // share this rectangle, so a change here moves the drawn text and its hit area together.
    if (!hasText() || textHeight_ <= 0)
        return {};
    const HistoryMetrics& m = historyMetrics();
    const QRect bubble = bubbleRect();
    const bool media = hasMedia();
    int top = bubble.top();
    if (!media || media_->hasPadding() || isChoice(media_.get()))
        top += m.paddingY;
    if (nameShown_ || forward_ || reply_) {
        if (media)
            top += media_->hasPadding() ? m.blockGap : s(10);
        top += headerHeight();
    }
    if (media && media_->isAboveText())
        top += media_->height() + m.blockGap;
    // The same limit as in layout: the natural width, or the inside of the bubble when the text
    // had to wrap.
    const int width = qMin(pixels(richText().naturalWidth), bubble.width() - 2 * m.paddingX);
    return QRect(bubble.left() + m.paddingX, top, width, textHeight_);
}

QPoint HistoryMessage::mediaPosition() const
{
    const HistoryMetrics& m = historyMetrics();
    const QRect bubble = bubbleRect();
    // The counterpart of textRect for the media. It reads media_ without a test, so callers check
    // hasMedia() first.
    const bool padded = media_->hasPadding();
    int x = padded ? bubble.left() + m.paddingX : bubble.left();
    int y = padded ? bubble.top() + m.paddingY : bubble.top();
    if (nameShown_ || forward_ || reply_)
        y += (padded ? m.blockGap : s(10)) + headerHeight();
    if (!media_->isAboveText() && hasText())
        y += textHeight_ + (isChoice(media_.get()) ? m.paddingY : m.blockGap);
    return QPoint(x, y);
}

bool HistoryMessage::drawsBubble() const
{
    // A header or padded media needs a box to stand on. Without them, large emoji and media with
    // no text are drawn bare.
    if (nameShown_ || forward_ || reply_ || (hasMedia() && media_->hasPadding()))
        return true;
    return !(isEmojiOnly() || (!hasText() && hasMedia()));
}

QSharedPointer<Link> HistoryMessage::senderLink() const
{
    // The flag marks the link as made, not the pointer, so even a null answer is kept. While the
    // services or the peer are missing it stays unset, and the next call tries again.
    if (!senderLinkMade_) {
        HistoryItemServices* services = HistoryItemServices::instance();
        RVSender* from = sender();
        RVPeerData* peer = from ? from->peer() : nullptr;
        if (!services || !peer)
            return {};
        senderLink_ = services->peerLink(peer);
        senderLinkMade_ = true;
    }
    return senderLink_;
}

int HistoryMessage::reactionRowTop() const
{
    // Counted up from the bubble's bottom, so the row keeps its place whatever text or media is
    // above it.
    return bubbleRect().bottom() - historyMetrics().paddingY - reactionchips::emojiSize() - s(4);
}

QRect HistoryMessage::reactionChipAt(int index) const
{
    const History* owner = history();
    const bool userChat = owner && owner->peer() && owner->peer()->type() == PeerId::User;
    int x = bubbleRect().left() + historyMetrics().paddingX;
    // Each chip starts after the widths and spacings of those before it: with widths of 40 and 50
    // and a spacing of 4, chip 2 starts 98 after the padding. The index must be valid.
    for (int i = 0; i < index; ++i)
        x += reactionchips::width(reactions_.at(i).count(), userChat) + reactionchips::spacing();
    return QRect(x, reactionRowTop(), reactionchips::width(reactions_.at(index).count(), userChat),
                 reactionchips::height());
}

void HistoryMessage::paint(QPainter* painter, int top, const HistoryPaintArgs& args)
{
    // Paints from back to front: box, outline, avatar and tail, header, media, text, time,
    // reactions, and last the tint of a selection. The rectangles are relative to the item, so
    // `top` is added to each one used here.
    if (!painter || isDeleted() || width() <= 0)
        return;
    QPainter& p = *painter;
    const HistoryMetrics& m = historyMetrics();
    HistoryItemServices* services = HistoryItemServices::instance();
    const bool own = isOwnSide();
    const gui::Color& fill = own ? gui::style.outgoingBubble : gui::style.incomingBubble;
    const gui::Color& shadow = own ? gui::style.outgoingBubbleEdge : gui::style.incomingBubbleEdge;
    const gui::CornerImages* corners =
        own ? &gui::style.outgoingBubbleCorners : &gui::style.incomingBubbleCorners;
    const QRect bubble = bubbleRect().translated(0, top);
    const bool selected = args.flags & HistoryPaintArgs::Selected;
    const bool highlighted = args.flags & HistoryPaintArgs::Highlighted;
    const bool withBubble = drawsBubble();
    const bool emojiOnly = isEmojiOnly();

    if (withBubble && services) {
        services->paintRoundedBox(p, bubble, fill, shadow, corners);
        if (!selected && !hasPictureMedia()) {
            // A small rounded square, with about half the bubble's radius, fills the corner that
            // touches an attached neighbour and makes it less round. A run of messages then looks
            // joined.
            const qreal r = gui::style.scale / 2 + m.bubbleRadius / 2;
            const qreal side = 1 + 2 * r;
            const bool right = isOutgoing();
            const qreal x = right ? bubble.right() + 1 - side : bubble.left();
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill->brush);
            if (isAttachedToPrevious())
                p.drawRoundedRect(QRectF(x, bubble.top(), side, side), r, r);
            if (isAttachedToNext())
                p.drawRoundedRect(QRectF(x, bubble.bottom() + 1 - side, side, side), r, r);
            p.restore();
        }
    }
    if (withBubble && highlighted) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(gui::style.highlightBubble->color);
        pen.setWidthF(1.25);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(bubble), m.bubbleRadius, m.bubbleRadius);
        p.restore();
    }

    // Declared outside the block because the selection tint at the end covers the tail too; an
    // empty path means that none was drawn.
    QPainterPath tail;
    const QRect avatar = avatarRect().translated(0, top);
    // The avatar belongs to the last message of a run, the one with nothing attached after it.
    if (!isAttachedToNext() && !avatar.isEmpty()) {
        if (services)
            services->paintAvatar(p, sender()->avatarProvider(), avatar);
        const bool showTail =
            withBubble && !emojiOnly && !(hasPictureMedia() && !nameShown_) && !highlighted;
        if (showTail) {
            const int half = s(5);
            const int cy = avatar.center().y();
            // right() of a QRect is the last pixel inside, so the edge is one further: a bubble
            // ending at 299 has its tail start at 300.
            const qreal edge = own ? bubble.right() + 1 : bubble.left();
            const qreal tip = own ? edge + half : edge - half;
            tail.moveTo(edge, cy - half);
            tail.lineTo(tip, cy);
            tail.lineTo(edge, cy + half);
            tail.closeSubpath();
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(tail, fill->brush);
            p.restore();
        }
    }

    paintHeader(p, bubble);
    if (hasMedia()) {
        const QPoint at = mediaPosition();
        media_->paint(&p, at.x(), at.y() + top);
    }
    const QRect textBox = textRect();
    // A selected message gets one tint over everything, so the partial selection is not passed to
    // the text.
    if (!textBox.isEmpty()) {
        p.setPen(gui::style.text->pen);
        p.setFont(textFont()->font);
        richText().draw(p, textBox.left(), textBox.top() + top, textBox.width(),
                        Qt::AlignLeft | Qt::AlignTop, selected ? nullptr : &args.selection);
    }
    // Media can hide the time, except over large emoji, where it is drawn regardless.
    if (!(hasMedia() && !media_->isTimeVisible()) || emojiOnly)
        paintInfo(p, top);
    if (!reactions_.isEmpty())
        paintReactions(p, top, fill);
    if (selected) {
        p.save();
        // The opacity would apply to whatever is painted next, so it is set between save and
        // restore.
        p.setOpacity(0.25);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(gui::style.textSelection->brush);
        p.drawRoundedRect(QRectF(bubble), m.bubbleRadius, m.bubbleRadius);
        if (!tail.isEmpty())
            p.drawPath(tail);
        p.restore();
    }
}

void HistoryMessage::paintHeader(QPainter& p, const QRect& bubble) const
{
    const HistoryMetrics& m = historyMetrics();
    const int x = bubble.left() + m.paddingX;
    const int content = bubble.width() - 2 * m.paddingX;
    // Name, forward header and reply follow each other downwards by the heights that layout
    // stored. linkAt walks the same steps, so a change of order or spacing must be made in both.
    int y = bubble.top() + m.paddingY;
    const gui::Color& accent = gui::style.accent;
    if (nameShown_ && !nameFont().isNull()) {
        p.setFont(nameFont()->font);
        p.setPen(gui::style.peerColor(sender()->id(), true, 0)->pen);
        // Layout caps the width a name may ask for, so a long one is cut here.
        const QString name =
            nameFont()->metrics.elidedText(sender()->name(), Qt::ElideRight, content);
        // drawText takes the baseline, hence the ascent added to the top.
        p.drawText(x, y + nameFont()->ascent, name);
        y += fontHeight(nameFont());
    }
    if (forward_) {
        p.setPen(accent->pen);
        forward_->header.draw(p, x, y, content);
        y += forward_->height;
    }
    if (reply_) {
        y += m.blockGap;
        p.fillRect(QRect(x, y, s(2), reply_->height), accent->brush);
        int left = x + s(8);
        if (reply_->thumbnail) {
            if (reply_->thumbnail->isLoaded()) {
                // In the device's pixels at a fractional ratio, as the photos.
                const qreal ratio = mediadraw::pictureRatio(&p);
                const int side = mediadraw::devicePixels(m.replyThumbnail, ratio);
                p.drawPixmap(left, y,
                             reply_->thumbnail->roundedPixmap(
                                 side, side, AbstractPhoto::RoundedCornersSmall, 0, ratio));
            }
            // The text moves aside even while the thumbnail is loading, so it does not jump when
            // the picture arrives.
            left += m.replyThumbnail + m.blockGap;
        }
        const int w = qMax(0, x + content - left);
        p.setPen(accent->pen);
        reply_->nameText.drawElided(p, left, y, w, 1);
        p.setPen(gui::style.black->pen);
        reply_->previewText.drawElided(p, left, y + fontHeight(nameFont()), w, 1);
    }
}

void HistoryMessage::paintInfo(QPainter& p, int top) const
{
    const HistoryMetrics& m = historyMetrics();
    if (infoFont().isNull())
        return;
    const QRect bubble = bubbleRect().translated(0, top);
    // The label lies on the media when there is no text to hold it. There, and behind large emoji,
    // it gets a dark translucent plate and white text to stay readable.
    const bool overMedia = hasMedia() && media_->hasTimeOverlay() && !hasText();
    const bool dark = overMedia || isEmojiOnly();
    int bottom = bubble.bottom();
    if (overMedia)
        bottom -= s(3);
    else if (hasMedia() && media_->type() == HistoryMedia::MultiChoice)
        bottom -= s(26);
    const int right = bubble.right() - m.infoInset;
    // Anchored at its bottom right corner; the + 1 makes up for inclusive edges. With right at 290
    // and a width of 50, the box covers 241 to 290.
    const QRect box(right - infoWidth_ + 1, bottom - infoHeight_ + 1, infoWidth_, infoHeight_);
    if (dark) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 128));
        p.drawRoundedRect(QRectF(box), s(3), s(3));
        p.restore();
    }
    int textRight = box.right() - s(2);
    if (showsStatusIcon() || isFailed()) {
        // Failure comes before pending, and pending before the read state. The plain icons are
        // chosen by the side of the bubble or its light background, the white ones on the dark
        // plate.
        unsigned slot = gui::icons::kStatusFail;
        if (!isFailed()) {
            if (isPending())
                slot = dark ? gui::icons::kTime2
                            : (isOwnSide() ? gui::icons::kTime1 : gui::icons::kTime4);
            else if (!isReadByPeer())
                slot = dark ? gui::icons::kWhiteCheck1 : gui::icons::kGreenCheck1;
            else
                slot = dark ? gui::icons::kDoubleWhiteCheck2 : gui::icons::kDoubleGreenCheck1;
        }
        // The icon sits at the right of its slot; the time ends 6 before it.
        const int iconRight = box.right() - s(2);
        const gui::RVPixmap* icon = gui::style.pixmap(slot);
        if (icon && !icon->isNull())
            p.drawPixmap(iconRight - icon->width() + 1,
                         box.top() + (box.height() - icon->height()) / 2, icon->pixmap());
        // Moved even when the icon is missing, so the time keeps the place that layout reserved
        // for it.
        textRight = iconRight - m.statusWidth - s(6);
    }
    p.setFont(infoFont()->font);
    p.setPen(dark ? QColor(Qt::white) : gui::style.secondaryText->color);
    const int w = timeTextWidth();
    p.drawText(QRect(textRight - w + 1, box.top(), w, box.height()), Qt::AlignCenter, timeText());
}

void HistoryMessage::paintReactions(QPainter& p, int top, const gui::Color& bubble) const
{
    const History* owner = history();
    const bool userChat = owner && owner->peer() && owner->peer()->type() == PeerId::User;
    const int emojiSize = reactionchips::emojiSize();
    // Derived from the bubble's own fill, so that idle chips stand out on either side's colour.
    const gui::Color idle = bubble.darker(110);
    for (int i = 0; i < reactions_.size(); ++i) {
        const MessageReaction& reaction = reactions_.at(i);
        const QRect chip = reactionChipAt(i).translated(0, top);
        const bool chosen = reaction.isChosen();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(chosen ? gui::style.accent->brush : idle->brush);
        p.drawRoundedRect(QRectF(chip), reactionchips::radius(), reactionchips::radius());
        p.restore();
        if (const emoji::One* one = reaction.emoji()) {
            const gui::RVPixmap picture = emoji::pixmap(one, 3);
            if (!picture.isNull())
                p.drawPixmap(QRect(chip.left() + s(4), chip.top() + s(3), emojiSize, emojiSize),
                             picture.pixmap());
        }
        if (reactionchips::countShown(reaction.count(), userChat) &&
            !gui::style.fontBold10.isNull()) {
            const int left = chip.left() + s(4) + emojiSize + s(2);
            // The count is centred in what remains right of the emoji. A chip from 100 to 139 with
            // an emoji of 16, at a scale of 1, leaves 122 as the left and 140 - 122 - 2 = 16 as
            // the width.
            const QRect digits(left, chip.top(), chip.right() + 1 - left - s(2), chip.height());
            p.setFont(gui::style.fontBold10->font);
            p.setPen(chosen ? QColor(Qt::white) : gui::style.accent->color);
            p.drawText(digits, Qt::AlignCenter, QString::number(reaction.count()));
        }
    }
}

void HistoryMessage::linkAt(int x, int y, QSharedPointer<Link>& link, bool* overText) const
{
    // Both results are cleared first, so each early return below means no link and no text.
    link.reset();
    if (overText)
        *overText = false;
    if (isDeleted())
        return;
    const HistoryMetrics& m = historyMetrics();
    const QRect bubble = bubbleRect();
    if (!bubble.contains(x, y)) {
        const QRect avatar = avatarRect();
        if (!avatar.isEmpty()) {
            const qreal dx = x - (avatar.left() + avatar.width() / 2.0);
            const qreal dy = y - (avatar.top() + avatar.height() / 2.0);
            // The avatar is round: with a width of 40, a point 15 right and 15 below the centre is
            // about 21 away and misses, though it is inside the square.
            if (std::sqrt(dx * dx + dy * dy) < avatar.width() / 2.0)
                link = senderLink();
        }
        return;
    }
    const QRect content = bubble.adjusted(m.paddingX, m.paddingY, -m.paddingX, -m.paddingY);
    // Media gets coordinates relative to its own corner. It is tried in the bubble's padding,
    // since pictures reach the edge, and again at the end when nothing else was hit.
    const auto mediaHit = [&] {
        if (!hasMedia())
            return;
        const QPoint at = mediaPosition();
        if (x < at.x() || y < at.y() || x > at.x() + media_->width() ||
            y > at.y() + media_->height())
            return;
        media_->linkAt(x - at.x(), y - at.y(), link);
    };
    if (!content.contains(x, y)) {
        mediaHit();
        return;
    }
    // Follows paintHeader downwards. Each row counts over the full content width, not just where
    // its words are.
    int line = content.top();
    if (nameShown_) {
        const int h = fontHeight(nameFont());
        if (y >= line && y < line + h) {
            link = senderLink();
            return;
        }
        line += h;
    }
    if (forward_) {
        if (y >= line && y < line + forward_->height) {
            link = forward_->link;
            return;
        }
        line += forward_->height;
    }
    if (reply_) {
        line += m.blockGap;
        if (y >= line && y < line + reply_->height) {
            link = reply_->link;
            return;
        }
        line += reply_->height + m.blockGap;
    }
    const QRect textBox = textRect();
    // Inside the text the search ends here even without a link, so that the caller learns that the
    // point is over text.
    if (textBox.contains(x, y)) {
        const QSharedPointer<AbstractTextLink>& found =
            richText().linkAt(x - textBox.left(), y - textBox.top(), textBox.width());
        link = found;
        if (overText)
            *overText = true;
        return;
    }
    if (!reactions_.isEmpty()) {
        const int rowTop = reactionRowTop();
        if (y >= rowTop && y < rowTop + reactionchips::height()) {
            RVPeerData* peer = history() ? history()->peer() : nullptr;
            for (int i = 0; i < reactions_.size(); ++i) {
                if (!reactionChipAt(i).contains(x, y))
                    continue;
                const emoji::One* one = reactions_.at(i).emoji();
                HistoryItemServices* services = HistoryItemServices::instance();
                // A chip that can't be used, as in a read-only chat, gives no link but still ends
                // the search, so media under it does not answer.
                if (peer && !peer->isReadOnly() && one && services)
                    link = services->reactionLink(peer, id(), one);
                return;
            }
        }
    }
    mediaHit();
}

int HistoryMessage::textPositionAt(int x, int y) const
{
    const QRect textBox = textRect();
    // A point outside the text gives 0, the same value as the start of the text.
    if (!textBox.contains(x, y))
        return 0;
    quint16 symbol = 0;
    bool after = false;
    bool upon = false;
    richText().symbolAt(symbol, after, upon, x - textBox.left(), y - textBox.top(),
                        textBox.width());
    // The result is a position between symbols: a point counted as after symbol 7 gives 8,
    // otherwise 7.
    return symbol + (after ? 1 : 0);
}

}  // namespace crv::base
