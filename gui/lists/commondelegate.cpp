/*
 * Paints the rows of chat and search lists, choosing the kind of row from the index's roles. paint
 * tests the roles in a fixed order and the first that holds decides; a row with none of them is
 * painted as a chat if it carries a peer. The row painters share the geometry and the line drawing
 * of the rows helpers, and go from background to avatar to text so that later parts lie on top. No
 * state is kept between calls, so what a row shows depends on its roles, the objects they point to
 * and the style.
 */
#include "gui/lists/commondelegate.h"

#include "app/core/clock.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/businessinfo.h"
#include "base/model/peerdata.h"
#include "base/model/rvuser.h"
#include "gui/core/durationtext.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/counterbadge.h"

#include <QPainter>
#include <QStyle>

namespace crv::gui {

using namespace rows;

namespace {

constexpr Qt::Alignment kTextAlign = Qt::AlignLeft | Qt::AlignVCenter;

// The cast is unchecked: the model must have stored a pointer to this very type under the role. A
// role without a value gives null, which the callers in paint test before they paint.
template <typename T>
T* pointerRole(const QModelIndex& index, int role)
{
    return static_cast<T*>(index.data(role).value<void*>());
}

// The draft a chat row shows: one with text. A reply or a forward begun
// without words leaves the row as without a draft.
const base::Draft* shownDraft(const base::History* history)
{
    const base::Draft* draft = history->draft();
    return draft && !draft->text().isEmpty() ? draft : nullptr;
}

// A selected row gets the solid accent fill in place of the hover effect, never both. The cast to
// QBrush settles which fillRect overload is meant.
void fillBackground(QPainter& p, const QStyleOptionViewItem& option, bool selected)
{
    if (selected)
        p.fillRect(option.rect, static_cast<const QBrush&>(style.accent));
    else
        fillHover(p, option);
}

// The counter text: the unread count, "999+" above 999.
QString unreadText(int count)
{
    return count > 999 ? QStringLiteral("999+") : QString::number(count);
}

}  // namespace

CommonDelegate::CommonDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

// Section headers and the "See more.." row get half the normal height, rounded down: 55 would give
// 27. The list of roles has to match the header branches in paint, or a header would be laid out
// at full height.
QSize CommonDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = style.businessCardList.rowHeight;
    for (int role : {PeopleHeaderRole, MessagesHeaderRole, BotsHeaderRole, BusinessesHeaderRole,
                     SeeMoreRole}) {
        if (index.data(role).toBool())
            return QSize(-1, height / 2);
    }
    return QSize(-1, height);
}

void CommonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    if (!painter)
        return;
    QPainter& p = *painter;
    // Some row painters return early, but they return into this method, so the restore at the end
    // is still reached and pen, font and render hints do not leak into the next row.
    p.save();
    if (index.data(PeopleHeaderRole).toBool()) {
        paintSectionHeader(p, option.rect, tr("Global search results"));
    } else if (index.data(MessagesHeaderRole).toBool()) {
        // One message has a string of its own; 0 takes the plural and reads "0 messages found".
        const int total = index.data(TotalCountRole).toInt();
        paintSectionHeader(p, option.rect,
                           total == 1 ? tr("1 message found")
                                      : tr("%0 messages found").arg(QString::number(total)));
    } else if (index.data(BusinessesHeaderRole).toBool()) {
        paintSectionHeader(p, option.rect, tr("Businesses found"));
    } else if (index.data(BotsHeaderRole).toBool()) {
        paintSectionHeader(p, option.rect, tr("Bots found"));
    } else if (index.data(SeeMoreRole).toBool()) {
        paintSeeMoreRow(p, option);
    } else if (index.data(InPeopleRole).toBool()) {
        // A result row without its object is left blank.
        if (auto* peer = pointerRole<base::RVPeerData>(index, PeerRole))
            paintUserRow(p, option, peer, index.data(IsActiveRole).toBool());
    } else if (index.data(InMessagesRole).toBool()) {
        if (auto* message = pointerRole<const base::HistoryBaseMessage>(index, MessageRole))
            paintMessageRow(p, option, message);
    } else if (index.data(InBusinessesRole).toBool()) {
        if (auto* card = pointerRole<const base::RVBusinessCard>(index, BusinessCardRole))
            paintBusinessCardRow(p, option, card, index.data(CategoryNameRole).toString());
    } else if (auto* peer = pointerRole<base::RVPeerData>(index, PeerRole)) {
        // Rows outside the search sections end up here, conversations and bots alike.
        paintChatRow(p, option, index, peer, index.data(IsActiveRole).toBool());
    }
    p.restore();
}

void CommonDelegate::paintSeeMoreRow(QPainter& p, const QStyleOptionViewItem& option) const
{
    // No background is filled here, so this row shows neither hover nor selection.
    setPen(p, style.accent);
    setFont(p, style.fontRegular13B);
    p.drawText(option.rect.adjusted(2 * style.businessCardList.paddingX, 0, 0, 0), kTextAlign,
               tr("See more.."));
}

// Paints a conversation in two lines: name with badge, status and time above, prefix and preview
// with the unread counter below. Time and status are settled first because their widths limit the
// name, and the counter is drawn before the second line because it shortens it. On a selected row
// the colours turn to white or light variants that stand out on the accent fill.
void CommonDelegate::paintChatRow(QPainter& p, const QStyleOptionViewItem& option,
                                  const QModelIndex& index, base::RVPeerData* peer,
                                  bool selected) const
{
    const Style& st = style;
    const Font& nameFont = st.fontSemibold13D;
    const int gap = st.businessCardList.spacing;
    const RowGeometry row(option.rect);
    // Can be null. Then there is no preview and no counter, the time and status come only from a
    // running call or broadcast, and the method ends after the first line.
    const base::History* history = peer->history();
    const Color white(Qt::white);

    fillBackground(p, option, selected);

    // The time column and the status icon: a running call, else the history.
    QString time;
    const RVPixmap* status = nullptr;
    // A call wins over a broadcast when both roles are set, and either one replaces the time and
    // status of the last message.
    const bool call = index.data(OngoingCallRole).toBool();
    if (call || index.data(OngoingBroadcastRole).toBool()) {
        const int seconds = index.data(CallDurationRole).toInt();
        // With a duration of 0 the time column stays empty and only the icon shows.
        if (seconds != 0)
            time = formatDuration(seconds);
        const unsigned slot =
            call ? (selected ? icons::kCallWhite : icons::kCall) : icons::kBcallLive;
        status = st.pixmap(slot);
        // A null pixmap is treated as no icon, so that no room is kept for it in the name's line.
        if (status && status->isNull())
            status = nullptr;
    } else if (history) {
        time = timeText(history->lastActivityTime());
        status = statusIcon(history->lastMessage(), selected);
    }
    // A running duration is measured by its length, so it does not shift.
    const int timeWidth = call ? nameFont->metrics.averageCharWidth() * int(time.size())
                               : nameFont->metrics.horizontalAdvance(time);

    // The second line.
    QString preview;
    Color previewColor = selected ? white : st.secondaryText;
    bool acting = false;
    if (history) {
        // The sources are tried by urgency: what the others are doing now, then a draft with text,
        // then the last message. Only one of them is shown.
        if (history->hasUserActions()) {
            preview = history->actingText();
            // Remembered for the prefix below: an action text gets neither "Draft:" nor a message
            // prefix, even while a draft exists.
            acting = true;
            if (!selected)
                previewColor = st.accent;
        } else if (const base::Draft* draft = shownDraft(history)) {
            preview = draft->text();
        } else if (const base::HistoryBaseMessage* last = history->lastMessage()) {
            preview = last->previewText();
            if (!selected && last->hasMedia())
                previewColor = st.accent;
        } else if (history->topMessageId() > 0) {
            // Reached when no last message is at hand although a top message id is known, which
            // sets a cleared chat apart from one with nothing to tell.
            preview = tr("History cleared");
        }
    }

    const RVPixmap* badge = typeBadge(peer, selected);

    paintPeerAvatar(p, peer, row.avatar, st.fontBold16, 0, AvatarShape::Ellipse);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The dot is limited to contacts who are online; other users and peers that are not users get
    // none.
    if (const base::RVUser* user = peer->toUser(); user && user->isContact() && user->isOnline()) {
        p.setPen(Qt::NoPen);
        p.setBrush(static_cast<const QBrush&>(selected ? st.lightGreen : st.online));
        p.drawEllipse(row.dot);
    }
    int secondWidth = row.width;
    const int unread = history ? history->unreadCount() : 0;
    if (unread > 0) {
        const QString counter = unreadText(unread);
        // Muting is judged against the server's time at each paint. It greys the counter, except
        // on a selected row, where the counter is white with accent text either way.
        const bool muted = peer->notifySettings().isMuted(appClock()->serverTime());
        const Color& fill = selected ? white : (muted ? st.secondaryText : st.unreadCounter);
        const int size = int(16 * st.scale);
        paintCounterBadge(p, QPoint(row.x1, option.rect.bottom() - st.businessCardList.paddingY),
                          int(8 * st.scale), size, size, st.fontRegular10B, counter,
                          AnchorBottomRight, fill, selected ? st.accent : white, Color());
        // Keeps the second line clear of the counter, which grows with its digits. At scale 1,
        // with px5 as 5, "7" takes 16 plus the gap and "999+" takes 16 + 3 * 5 = 31 plus the gap.
        secondWidth -= size + int(counter.size() - 1) * st.px5 + gap;
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    drawFirstLine(p, row, badge, status, peer->name(),
                  nameWidth(row, timeWidth, badgeWidth(badge), status), selected ? white : st.text,
                  time, timeWidth, selected ? white : st.secondaryText);

    if (!history || !row.secondLine)
        return;
    // A named local, so that it lives until the method returns and spans drawSecondLine; an
    // unnamed temporary would be gone at the end of this statement.
    const SelectedTextStyle textStyle(selected);
    QString prefix;
    Color prefixColor = selected ? white : st.accent;
    if (!acting) {
        // The same test as for the preview, so the prefix and the text always speak of the same
        // thing. The draft prefix has the error colour unless the row is selected.
        if (shownDraft(history)) {
            prefix = tr("Draft:");
            if (!selected)
                prefixColor = st.errorText;
        } else {
            prefix = messagePrefix(history->lastMessage(), peer);
        }
    }
    drawSecondLine(p, row, secondWidth, prefix, prefixColor, preview, previewColor);
}

// Paints a found person or peer: no time and no status icon, so the name is given their room
// through the zero width and the null pointer. The second line is the alias with "@".
void CommonDelegate::paintUserRow(QPainter& p, const QStyleOptionViewItem& option,
                                  base::RVPeerData* peer, bool selected) const
{
    const Style& st = style;
    const RowGeometry row(option.rect);
    const Color white(Qt::white);

    fillBackground(p, option, selected);
    paintPeerAvatar(p, peer, row.avatar, st.fontBold16, 0, AvatarShape::Ellipse);
    const RVPixmap* badge = typeBadge(peer, selected);
    drawFirstLine(p, row, badge, nullptr, peer->name(),
                  nameWidth(row, 0, badgeWidth(badge), nullptr), selected ? white : st.text,
                  QString(), 0, st.secondaryText);

    // Peers that are not users and users without an alias keep just the name line.
    const base::RVUser* user = peer->toUser();
    if (!user || user->alias().isEmpty() || !row.secondLine)
        return;
    const SelectedTextStyle textStyle(selected);
    drawSecondLine(p, row, row.width, QString(), white, QLatin1Char('@') + user->alias(),
                   selected ? white : st.accent);
}

void CommonDelegate::paintMessageRow(QPainter& p, const QStyleOptionViewItem& option,
                                     const base::HistoryBaseMessage* message) const
{
    // The row shows the chat the message belongs to, so without a history or a peer nothing is
    // painted, not even the background.
    base::History* history = message->history();
    base::RVPeerData* peer = history ? history->peer() : nullptr;
    if (!peer)
        return;
    const Style& st = style;
    const RowGeometry row(option.rect);
    // A message row is never painted as selected, so the unselected colours are used throughout.
    fillBackground(p, option, false);
    const MessageTime time = messageTime(message);
    const RVPixmap* badge = typeBadge(peer, false);
    paintPeerAvatar(p, peer, row.avatar, st.fontBold16, 0, AvatarShape::Ellipse);
    drawFirstLine(p, row, badge, time.status, peer->name(),
                  nameWidth(row, time.width, badgeWidth(badge), time.status), st.text, time.text,
                  time.width, st.secondaryText);
    if (row.secondLine)
        drawSecondLine(p, row, row.width, messagePrefix(message, peer), st.accent,
                       message->previewText(), message->hasMedia() ? st.accent : st.secondaryText);
}

// Paints a business in three lines: name, category and address. The lines are placed here by font
// metrics, while avatar and dot still use the common row geometry.
void CommonDelegate::paintBusinessCardRow(QPainter& p, const QStyleOptionViewItem& option,
                                          const base::RVBusinessCard* card,
                                          const QString& category) const
{
    const Style& st = style;
    const auto& m = st.businessCardList;
    const Font& nameFont = st.fontSemibold13D;
    const Font& lineFont = st.fontRegular12;
    const RowGeometry row(option.rect);
    const int left = option.rect.left() + m.paddingX + m.avatarSize + m.paddingX + m.spacing;
    // right() is inclusive, hence the +1. For a row from 0 to 299 with a padding of 10 and left at
    // 65 the width is 225, which ends the text at 289 and leaves 10 columns free.
    const int width = option.rect.right() - m.paddingX - left + 1;
    const int top = option.rect.top() + m.paddingY;

    fillBackground(p, option, false);
    paintBusinessCardAvatar(p, card, row.avatar, st.fontBold16, 0, AvatarShape::Ellipse);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // Unlike the online dot of a chat row, this one is drawn in any state and only its colour
    // changes.
    p.setBrush(static_cast<const QBrush&>(card->availability().color()));
    p.drawEllipse(row.dot);
    p.setRenderHint(QPainter::Antialiasing, false);

    setPen(p, st.text);
    setFont(p, nameFont);
    p.drawText(QPoint(left, top + nameFont->ascent), elided(nameFont, card->name(), width));
    setPen(p, st.secondaryText);
    setFont(p, lineFont);
    // Drawing text at a point puts its baseline there, so each line adds the ascent to its top.
    // With top 5, name height 17, line ascent 11 and line height 14 the baselines are 33 for the
    // category and 47 for the address.
    const int second = top + nameFont->height + lineFont->ascent;
    p.drawText(QPoint(left, second), elided(lineFont, category, width));
    p.drawText(QPoint(left, second + lineFont->height), elided(lineFont, card->address(), width));
}

}  // namespace crv::gui
