/*
 * Keeps a context's listed channels as rows, with a map from peer id to row beside the list so
 * that a peer update finds its row without a search. Channels come in from a server answer or one
 * by one, and afterwards a change of a channel's listing adds or removes its row. The sorting
 * proxy reads title and id through the model's roles, and the delegate paints a row from the
 * channel pointer and the active flag. The list and the map have to change together, between the
 * begin and end calls of the Qt model.
 */
#include "gui/lists/modellistedchannels.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/rowpainting.h"
#include "gui/painting/painting.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"
#include "tl/schema/conversation/channels.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace crv {

using base::RVChannel;

ModelListedChannels::ModelListedChannels(base::Context* context)
    : QAbstractListModel(nullptr), base::ContextMember(context)
{
}

ModelListedChannels::~ModelListedChannels() = default;

int ModelListedChannels::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(channels_.size());
}

QVariant ModelListedChannels::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= channels_.size())
        return QVariant();
    RVChannel* channel = channels_.at(index.row());
    if (!channel)
        return QVariant();
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(channel->peerId());
        case ChannelIdRole:
            // Handed out as a signed 64-bit number because the proxy's lessThan() reads it back
            // with toLongLong() to order equal titles.
            return QVariant::fromValue(qint64(channel->peerId().id));
        case PeerRole:
        case ChannelRole:
            return QVariant::fromValue(static_cast<void*>(channel));
        case ActiveRole:
            return channel->isActive();
        case ChannelNameRole:
            return channel->name();
        default:
            return QVariant();
    }
}

ModelListedChannels* ModelListedChannels::of(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->listedChannels() : nullptr;
}

void ModelListedChannels::addChannels(const tl::conversation::TLGetListedChannelsResponse& answer)
{
    base::Context* own = context();
    if (!own)
        return;
    for (const QSharedPointer<tl::TLChannel>& record : answer.channels) {
        // The context's model turns the record into its channel object first, and a record it
        // returns no channel for is skipped.
        if (base::RVChannel* peer = own->model()->addChannel(record))
            addChannel(peer);
    }
}

void ModelListedChannels::addChannel(RVChannel* channel)
{
    // The check by id keeps one row per channel, so a page that is delivered twice adds nothing
    // the second time.
    if (!channel || rowOfPeer_.contains(channel->peerId()))
        return;
    // New channels go to the end, so no row number already in the map changes.
    const int row = int(channels_.size());
    beginInsertRows(QModelIndex(), row, row);
    rowOfPeer_.insert(channel->peerId(), row);
    channels_.append(channel);
    endInsertRows();
}

void ModelListedChannels::removeChannel(RVChannel* channel)
{
    const auto found = rowOfPeer_.constFind(channel->peerId());
    if (found == rowOfPeer_.constEnd())
        return;
    const int row = *found;
    beginRemoveRows(QModelIndex(), row, row);
    rowOfPeer_.erase(found);
    channels_.removeOne(channel);
    // The rows below the removed one move up, and their numbers in the map must follow: with rows
    // 0 to 3 and row 1 removed, the remaining 0, 2, 3 become 0, 1, 2. Without this, later updates
    // would repaint the wrong rows.
    for (int& at : rowOfPeer_) {
        if (at > row)
            --at;
    }
    endRemoveRows();
}

void ModelListedChannels::clear()
{
    beginResetModel();
    rowOfPeer_.clear();
    channels_.clear();
    endResetModel();
}

// A null peer redraws the whole list. For a channel, a change of its listing decides whether it
// has a row, and other changes redraw the row it already has.
void ModelListedChannels::onPeerUpdated(base::RVPeerData* peer, int flags)
{
    if (!peer) {
        const int count = rowCount();
        // An empty list has no first and last index to announce.
        if (count > 0)
            emit dataChanged(index(0, 0), index(count - 1, 0), {});
        return;
    }
    RVChannel* channel = peer->toChannel();
    if (!channel)
        return;
    // Both calls do nothing when the list already agrees, so a repeated notice is harmless.
    if (flags & base::RVPeerData::Listed) {
        if (channel->isListed())
            addChannel(channel);
        else
            removeChannel(channel);
        return;
    }
    if (!channel->isListed())
        return;
    const auto found = rowOfPeer_.constFind(channel->peerId());
    // A listed channel may be missing here when it has changed before being handed over; that is
    // logged and no row is made for it.
    if (found == rowOfPeer_.constEnd()) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                 "ModelListedChannels::onPeerUpdated() channel not found");
        return;
    }
    const QModelIndex at = index(*found, 0);
    // An empty role list tells the views that all roles may have changed.
    emit dataChanged(at, at, {});
}

void ModelListedChannels::onContextReset()
{
    clear();
}

ListedChannelsProxyModel::ListedChannelsProxyModel(QAbstractItemModel* source, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
    setSortRole(ModelListedChannels::ChannelNameRole);
    setFilterRole(ModelListedChannels::ChannelNameRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    sort(0, Qt::AscendingOrder);
}

void ListedChannelsProxyModel::search(const QString&) {}

// Hides the Qt function of the same name, which is not virtual: a call through a
// QSortFilterProxyModel pointer would not come here.
void ListedChannelsProxyModel::setFilterFixedString(const QString& text)
{
    setComposedFilter(*this, text);
}

bool ListedChannelsProxyModel::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const
{
    return composedFilterAccepts(*this, sourceRow, sourceParent);
}

bool ListedChannelsProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Comparing with case puts "Zebra" before "apple", since capital Latin letters have smaller
    // code units than small ones. The filter, by contrast, ignores case.
    const int byTitle = QString::compare(
        left.data(ModelListedChannels::ChannelNameRole).toString(),
        right.data(ModelListedChannels::ChannelNameRole).toString(), Qt::CaseSensitive);
    // Equal titles fall through to the ids, so their order does not depend on which channel
    // arrived first.
    if (byTitle != 0)
        return byTitle < 0;
    // Ids take all 64 bits.
    return left.data(ModelListedChannels::ChannelIdRole).toLongLong() <
           right.data(ModelListedChannels::ChannelIdRole).toLongLong();
}

namespace gui {

ListedChannelDelegate::ListedChannelDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QSize ListedChannelDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Only the height is given; the width is left unset.
    return QSize(-1, style.listedChannelList.rowHeight);
}

void ListedChannelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QPainter& p = *painter;
    const QRect& rect = option.rect;
    const ListedChannelListMetrics& metrics = style.listedChannelList;
    const int m = metrics.paddingX;
    const int t = metrics.paddingY;
    const int a = metrics.avatarSize;
    const QRect avatar(rect.left() + m, rect.top() + t, a, a);
    // Left edge of the text column: with a margin of 10, an avatar of 40 and a spacing of 2, it
    // starts 62 pixels into the row.
    const int x0 = rect.left() + m + a + m + metrics.spacing;

    auto* peer =
        static_cast<base::RVPeerData*>(index.data(ModelListedChannels::ChannelRole).value<void*>());
    const bool active = index.data(ModelListedChannels::ActiveRole).toBool();
    const RVPixmap* icon = rows::typeBadge(peer, active);
    const int iconSpace = rows::badgeWidth(icon);
    const Font& titleFont = style.fontSemibold13;
    const Font& labelFont = style.fontRegular13;
    // QRect::right() is the last pixel inside the row, hence the + 1. The title gives up the space
    // of the badge and of the right margin, so a long name is cut short before the edge.
    const QString title = peer ? rows::elided(titleFont, peer->name(),
                                              rect.right() + 1 - (m + x0 + iconSpace + style.px9))
                               : QString();

    // The background is drawn before the check for a peer, so a row without one is still filled.
    // The active colour takes the place of the hover effect.
    if (active)
        p.fillRect(rect, static_cast<const QBrush&>(style.accent));
    else
        rows::fillHover(p, option);
    if (!peer)
        return;
    paintPeerAvatar(p, peer, avatar, style.fontBold16, 0, AvatarShape::Ellipse);
    const int d = style.px3;
    // Centres the badge on the height made up of the label's descent, the gap and the title's
    // ascent, then lifts it by one style pixel.
    if (icon)
        rows::drawIcon(p, icon, x0,
                       rect.top() + t + d +
                           (labelFont->descent + d + titleFont->ascent - icon->height()) / 2 -
                           style.px1);
    rows::setPen(p, active ? style.white : style.black);
    rows::setFont(p, titleFont);
    // Drawing at a point sets the baseline, so the ascent is added to place the top of the text.
    // The label below subtracts its descent from the bottom edge for the same reason.
    p.drawText(QPoint(x0 + iconSpace, rect.top() + t + d + titleFont->ascent), title);

    const base::RVConversationPeer* conversation = peer->toConversationPeer();
    if (conversation && !conversation->isNotJoined()) {
        rows::setPen(p, active ? style.white : style.secondaryText);
        rows::setFont(p, labelFont);
        p.drawText(QPoint(x0, rect.bottom() - t - labelFont->descent), tr("registered"));
    }
}

}  // namespace gui
}  // namespace crv
