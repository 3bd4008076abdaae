/*
 * Works out where the parts of a peer or message row go and draws them. A caller builds the row
 * geometry from the item's rectangle, picks the badge and the delivery icon, measures the time,
 * and gets from these the width left for the name. The drawing functions take the same values
 * again, so widths and icons have to be the ones that were measured. Metrics, fonts and pixmaps
 * come from the shared style object.
 */
#include "gui/lists/rowpainting.h"

#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvuser.h"
#include "gui/text/richtext.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace crv::gui::rows {

RowGeometry::RowGeometry(const QRect& rect) : top_(rect.top())
{
    const auto& m = style.businessCardList;
    const int left = rect.left();
    const int size = m.avatarSize;
    const int dotSize = m.textSpacing;
    const int corner = size - 1;
    // With a left edge of 0, padding 10, avatar size 40 and dot size 10, the avatar covers x 10 to
    // 49 and the dot 39 to 48, one pixel inside the avatar's edge. The text column then starts at
    // 60. The dot is built from two corner points, both of which belong to it, hence the extra -1.
    avatar = QRect(left + m.paddingX, top_ + m.paddingY, size, size);
    dot = QRect(QPoint(left + m.paddingX + corner - dotSize, top_ + m.paddingY + corner - dotSize),
                QPoint(left + m.paddingX + corner - 1, top_ + m.paddingY + corner - 1));
    x0 = left + m.paddingX + size + m.paddingX;
    x1 = rect.right() - m.paddingX;
    width = x1 - x0 + 1;
    // The first line is placed from the row's top and the second from its bottom, so extra row
    // height goes between them. y1 is a baseline, y2 the top of a text box.
    y1 = top_ + m.paddingY + style.px3 + style.fontSemibold13D->ascent;
    const int textHeight = style.fontRegular13B->height;
    y2 = rect.bottom() - m.paddingY - style.px3 - textHeight;
    secondLine = y2 >= -textHeight;
}

int RowGeometry::badgeY(int iconHeight) const
{
    // For the same icon height a badge sits px3 - px1 lower than a status icon.
    return statusY(iconHeight) + style.px3 - style.px1;
}

int RowGeometry::statusY(int iconHeight) const
{
    // Centres the icon on a band that starts at the top padding and is px3, the name's ascent and
    // the second font's descent high. With 3, 12 and 3 and an icon 10 high, the offset below the
    // padding is (18 - 10) / 2 = 4.
    return top_ + style.businessCardList.paddingY +
           (style.px3 + style.fontSemibold13D->ascent + style.fontRegular13B->descent -
            iconHeight) /
               2;
}

const RVPixmap* typeBadge(const base::RVPeerData* peer, bool white)
{
    if (!peer)
        return nullptr;
    // The first matching kind wins, so the order decides for a peer that answers to several: a bot
    // is marked as a bot before the system user test is reached.
    unsigned slot = 0;
    if (peer->isChat()) {
        slot = white ? icons::kBadgeGroupWhite : icons::kBadgeGroup;
    } else if (peer->isChannel()) {
        slot = white ? icons::kBadgeChannelWhite : icons::kBadgeChannel;
    } else if (peer->isBot()) {
        slot = white ? icons::kBadgeBotWhite : icons::kBadgeBot;
    } else if (peer->isAnonymousChat()) {
        slot = white ? icons::kBadgeAnonchatWhite : icons::kBadgeAnonchat;
    } else if (peer->isExternalUser()) {
        slot = white ? icons::kBadgeEmailWhite : icons::kBadgeEmail;
    } else if (const base::RVUser* user = peer->toUser(); user && user->isSystem()) {
        slot = white ? icons::kBadgeSystemuserWhite : icons::kBadgeSystemuser;
    } else {
        return nullptr;
    }
    const RVPixmap* icon = style.pixmap(slot);
    // An empty pixmap counts as no icon, so callers reserve no width for it.
    return icon && !icon->isNull() ? icon : nullptr;
}

int badgeWidth(const RVPixmap* badge)
{
    return badge ? badge->width() + style.px6 : 0;
}

const RVPixmap* statusIcon(const base::HistoryBaseMessage* message, bool selected)
{
    if (!message || message->isDeleted())
        return nullptr;
    // Failed is tested before pending, and pending before sent or read. The qualified isFailed()
    // call asks the base class itself, past any override; the plain call, made only while pending,
    // lets an override report its failed upload.
    unsigned slot = 0;
    // Only a failed send marks the row: the message's own flag, or a failed
    // upload while it is still pending; not a received medium's load state
    // (a received GIF misses its cache before it loads).
    if (message->HistoryBaseMessage::isFailed() || (message->isPending() && message->isFailed())) {
        slot = icons::kStatusFail;
    } else if (message->isPending()) {
        slot = selected ? icons::kTime2 : icons::kTime4;
    } else if (message->showsStatus()) {
        const bool read = message->isReadByPeer();
        if (selected)
            slot = read ? icons::kDoubleWhiteCheck2 : icons::kWhiteCheck1;
        else
            slot = read ? icons::kDoubleGreenCheck1 : icons::kGreenCheck1;
    } else {
        return nullptr;
    }
    const RVPixmap* icon = style.pixmap(slot);
    return icon && !icon->isNull() ? icon : nullptr;
}

QString timeText(const QDateTime& time)
{
    // Today by the server's clock: the message times are the server's too.
    const QDate today = serverDateTime().date();
    // The message time is converted before its date is compared. A message of today reads "9:05",
    // one of 3 February 2024 reads "3.02.24".
    const QDateTime local = time.toLocalTime();
    return formatDateTime(
        local, local.date() == today ? QStringLiteral("h:mm") : QStringLiteral("d.MM.yy"));
}

QString messagePrefix(const base::HistoryBaseMessage* message, const base::RVPeerData* peer)
{
    if (!message || !message->isMessage() || message->isForwarded() || message->isDeleted())
        return QString();
    // Tested before the chat kind, so own messages get the prefix in one-to-one chats too, whereas
    // names appear in group chats only.
    if (message->isOutgoing())
        return QCoreApplication::translate("crv::gui::CommonDelegate", "You:");
    if (!peer || !peer->isChat() || !message->sender())
        return QString();
    base::RVPeerData* sender = message->sender()->peer();
    const base::RVUser* user = sender ? sender->toUser() : nullptr;
    // A name of the other writing direction keeps its colon on the
    // preview's side.
    return user ? inInterfaceDirection(user->firstName() + QLatin1Char(':')) : QString();
}

TextParseOptions previewOptions()
{
    TextParseOptions options;
    options.flags = TextParseFlag::Links;
    return options;
}

int naturalWidth(const RichText& text)
{
    // The laid-out width counts in 64ths of a pixel and is rounded up, so the last glyph is not
    // cut: 640 gives 10, 641 gives 11.
    return (text.naturalWidth + 63) / 64;
}

QString elided(const Font& font, const QString& text, int width)
{
    // Callers subtract icons and gaps without checking, so a narrow row can bring a negative width
    // here; it is treated as 0.
    return font->metrics.elidedText(text, Qt::ElideRight, std::max(width, 0));
}

void setPen(QPainter& p, const Color& color)
{
    p.setPen(static_cast<const QPen&>(color));
}

void setFont(QPainter& p, const Font& font)
{
    // A null font leaves the painter's current font in place.
    if (!font.isNull())
        p.setFont(font->font);
}

void fillHover(QPainter& p, const QStyleOptionViewItem& option)
{
    if (option.state & QStyle::State_MouseOver)
        p.fillRect(option.rect, static_cast<const QBrush&>(style.listHighlight));
}

void drawIcon(QPainter& p, const RVPixmap* icon, int x, int y)
{
    if (icon)
        p.drawPixmap(QPoint(x, y), icon->pixmap());
}

MessageTime messageTime(const base::HistoryBaseMessage* message)
{
    // The message must not be null. For a deleted one the text stays empty and the width is 0,
    // which leaves the name the space.
    MessageTime out;
    out.status = statusIcon(message, false);
    if (!message->isDeleted())
        out.text = timeText(QDateTime::fromSecsSinceEpoch(message->date()));
    out.width = style.fontSemibold13D->metrics.horizontalAdvance(out.text);
    return out;
}

int nameWidth(const RowGeometry& row, int timeWidth, int badgeWidth, const RVPixmap* status)
{
    const int gap = style.businessCardList.spacing;
    // The badge width passed in already includes the gap after the badge. With a row width of 230,
    // gap 8, time 30, badge 18 and a status icon 12 wide, the name gets 230 - 56 = 174, then 174 -
    // (2 + 12) = 160.
    int width = row.width - (gap + timeWidth + badgeWidth);
    if (status)
        width -= gap / 4 + status->width();
    return width;
}

void drawFirstLine(QPainter& p, const RowGeometry& row, const RVPixmap* badge,
                   const RVPixmap* status, const QString& name, int nameWidth,
                   const Color& nameColor, const QString& time, int timeWidth,
                   const Color& timeColor)
{
    if (status)
        drawIcon(p, status,
                 row.x1 - style.businessCardList.spacing / 4 - status->width() - timeWidth,
                 row.statusY(status->height()));
    if (badge)
        drawIcon(p, badge, row.x0, row.badgeY(badge->height()));
    const Font& nameFont = style.fontSemibold13D;
    setPen(p, nameColor);
    setFont(p, nameFont);
    // The point is a baseline, not a top edge. The name moves right by the badge and its gap, or
    // starts at x0 without a badge.
    p.drawText(QPoint(row.x0 + badgeWidth(badge), row.y1), elided(nameFont, name, nameWidth));
    setPen(p, timeColor);
    setFont(p, style.fontRegular12);
    p.drawText(QPoint(row.x1 - timeWidth, row.y1), time);
}

void drawSecondLine(QPainter& p, const RowGeometry& row, int width, const QString& prefix,
                    const Color& prefixColor, const QString& preview, const Color& previewColor)
{
    constexpr Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    const Font& font = style.fontRegular13B;
    int left = row.x0;
    if (!prefix.isEmpty()) {
        const RichText prefixText(font, prefix, TextParseOptions());
        // A long sender name is cut so that the preview keeps half the line.
        const int natural = naturalWidth(prefixText);
        // In a width of 200 a prefix of 60 is drawn whole, and with px5 at 5 the preview gets 135.
        // A prefix of 140 is cut to 100, which leaves 95.
        const int prefixWidth = std::min(natural, std::max(width / 2, 0));
        setPen(p, prefixColor);
        if (prefixWidth < natural)
            prefixText.drawElided(p, left, row.y2, prefixWidth, 1, align);
        else
            prefixText.draw(p, left, row.y2, prefixWidth, align);
        left += prefixWidth + style.px5;
        width -= prefixWidth + style.px5;
    }
    if (preview.isEmpty())
        return;
    const RichText previewText(font, preview, previewOptions());
    setPen(p, previewColor);
    previewText.drawElided(p, left, row.y2, width, 1, align);
}

SelectedTextStyle::SelectedTextStyle(bool selected) : selected_(selected)
{
    // The default text style is shared by the texts drawn meanwhile, so the object has to live
    // through the whole drawing of the row. Two selected ones must not nest: the end of the inner
    // one resets the style for the outer one as well.
    if (selected_)
        setDefaultTextStyle(&style.whiteTextStyle);
}

SelectedTextStyle::~SelectedTextStyle()
{
    if (selected_)
        setDefaultTextStyle(nullptr);
}

}  // namespace crv::gui::rows
