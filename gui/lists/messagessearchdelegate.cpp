/*
 * Paints the rows of a search inside one conversation, choosing one of three painters by the roles
 * of the index: header, status or message. paint() reads the peer, the count or the message from
 * the model on each call and keeps nothing between calls. Geometry, avatars and text lines come
 * from the shared rows helpers, so these rows are laid out with the same building blocks as other
 * lists. sizeHint() has to tell the status row from the rest as paint() does, since that row is
 * lower.
 */
#include "gui/lists/messagessearchdelegate.h"

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyle>

namespace crv::gui {

using namespace rows;
using Roles = ModelPeerMessagesSearch;

namespace {

constexpr Qt::Alignment kTextAlign = Qt::AlignLeft | Qt::AlignVCenter;

// The translation context is written out because a free function has no tr() of its own.
void paintHeader(QPainter& p, const QRect& rect, base::RVPeerData* peer)
{
    const Style& st = style;
    const RowGeometry row(rect);
    p.fillRect(rect, static_cast<const QBrush&>(st.panelBackground));
    const RVPixmap* badge = typeBadge(peer, false);
    paintPeerAvatar(p, peer, row.avatar, st.fontBold16, 0, AvatarShape::Ellipse);
    drawFirstLine(p, row, badge, nullptr, peer->name(),
                  nameWidth(row, 0, badgeWidth(badge), nullptr), st.text, QString(), 0,
                  st.secondaryText);
    if (row.secondLine)
        drawSecondLine(
            p, row, row.width, QString(), st.text,
            QCoreApplication::translate("crv::gui::MessagesSearchDelegate", "Search in this chat"),
            st.secondaryText);
}

void paintStatus(QPainter& p, const QRect& rect, int total)
{
    QString text;
    // Zero and one have sentences of their own; a total of 5 gives "Found 5 messages".
    if (total == 0)
        text = QCoreApplication::translate("crv::gui::MessagesSearchDelegate", "No messages found");
    else if (total == 1)
        text = QCoreApplication::translate("crv::gui::MessagesSearchDelegate", "Found 1 message");
    else
        text = QCoreApplication::translate("crv::gui::MessagesSearchDelegate", "Found %0 messages")
                   .arg(QString::number(total));
    setPen(p, style.secondaryText);
    setFont(p, style.fontRegular13B);
    // Only the left edge moves in: with a paddingX of 8 the text starts 16 pixels into the row,
    // centred over its full height.
    p.drawText(rect.adjusted(2 * style.businessCardList.paddingX, 0, 0, 0), kTextAlign, text);
}

void paintMessage(QPainter& p, const QStyleOptionViewItem& option,
                  const base::HistoryBaseMessage* message)
{
    const Style& st = style;
    const RowGeometry row(option.rect);
    const base::History* history = message->history();
    // A message without a history leaves the title empty instead of stopping the row.
    const base::RVPeerData* peer = history ? history->peer() : nullptr;

    // The hover fill goes first, as everything after it is painted on top.
    fillHover(p, option);
    // The time is measured in the title's font and drawn in the smaller one.
    const MessageTime time = messageTime(message);
    // Without a sender the avatar's place stays blank and the text does not move.
    if (base::RVSender* sender = message->sender())
        paintAvatar(p, sender->avatarProvider(), row.avatar, st.fontBold16, 0,
                    AvatarShape::Ellipse);
    drawFirstLine(p, row, nullptr, time.status, peer ? peer->name() : QString(),
                  nameWidth(row, time.width, 0, time.status), st.text, time.text, time.width,
                  st.secondaryText);
    if (row.secondLine)
        drawSecondLine(p, row, row.width, messagePrefix(message, peer), st.controlText,
                       message->previewText(), message->hasMedia() ? st.accent : st.secondaryText);
}

}  // namespace

MessagesSearchDelegate::MessagesSearchDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize MessagesSearchDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = style.businessCardList.rowHeight;
    // The division is in whole pixels: a rowHeight of 61 gives a status row of 30.
    return QSize(-1, index.data(Roles::StatusRole).toBool() ? height / 2 : height);
}

void MessagesSearchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (!painter)
        return;
    QPainter& p = *painter;
    // The painters change pen and font, so the state is saved once here and restored after
    // whichever branch ran.
    p.save();
    if (index.data(Roles::HeaderRole).toBool()) {
        // The pointer travels as void*, so the model must store it as exactly the type cast to
        // here. A header without a peer paints nothing.
        if (auto* peer = static_cast<base::RVPeerData*>(index.data(Roles::PeerRole).value<void*>()))
            paintHeader(p, option.rect, peer);
    } else if (index.data(Roles::StatusRole).toBool()) {
        paintStatus(p, option.rect, index.data(Roles::TotalCountRole).toInt());
    } else if (auto* message = static_cast<const base::HistoryBaseMessage*>(
                   index.data(Roles::MessageRole).value<void*>())) {
        paintMessage(p, option, message);
    }
    p.restore();
}

}  // namespace crv::gui
