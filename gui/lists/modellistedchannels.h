#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"
#include "base/values/peerid.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QSortFilterProxyModel>

namespace tl::conversation {
class TLGetListedChannelsResponse;
}

namespace crv {

namespace base {
class Context;
class RVChannel;
}  // namespace base

// The organisation's catalogue of listed channels, one per context: the
// channels the page or the dialog handed over, in the order they came; it
// then follows the channels' listing and repaints their rows.
class ModelListedChannels : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    enum Role : int {
        PeerIdRole = 256,
        ChannelIdRole = 257,  // signed 64-bit
        PeerRole = 258,
        ActiveRole = 262,
        ChannelRole = 287,
        ChannelNameRole = 288,
    };

    explicit ModelListedChannels(base::Context* context);
    ~ModelListedChannels() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The catalogue of the context's models, or null.
    static ModelListedChannels* of(base::Context* context);

    // A channel already held changes nothing.
    void addChannel(base::RVChannel* channel);
    // The channels of a listed-channels answer, added to the context's
    // model and then here.
    void addChannels(const tl::conversation::TLGetListedChannelsResponse& answer);
    void clear();

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onContextReset() override;

private:
    // A channel not held changes nothing.
    void removeChannel(base::RVChannel* channel);

    QMap<PeerId, int> rowOfPeer_;
    QList<base::RVChannel*> channels_;
};

// Listed channels by title (code units, then the smaller id first),
// filtered by title ignoring case.
class ListedChannelsProxyModel : public QSortFilterProxyModel, public search::ISearchable {
    Q_OBJECT

public:
    ListedChannelsProxyModel(QAbstractItemModel* source, QObject* parent);

    // The list's search field sets the proxy's filter instead.
    void search(const QString& text) override;
    // Titles are matched in composed form, so the text is too.
    void setFilterFixedString(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

namespace gui {

// A listed channel: avatar, channel icon and title, and "registered" for a
// joined channel; the open conversation's row in the accent colour.
class ListedChannelDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit ListedChannelDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace gui
}  // namespace crv
