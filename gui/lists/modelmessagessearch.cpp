#include "gui/lists/modelmessagessearch.h"

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modeldialogs.h"

namespace crv {

using base::History;
using base::HistoryBaseMessage;
using base::RVPeerData;

namespace {

// The messages section's group in the shared sort key.
constexpr int kMessagesGroup = 2;

const RVPeerData* conversationOf(const HistoryBaseMessage* message)
{
    const History* history = dynamic_cast<const History*>(message->history());
    return history ? history->peer() : nullptr;
}

QVariant pointer(const void* value)
{
    return QVariant::fromValue(const_cast<void*>(value));
}

// A page that overlaps the one before (newer matches moved the server's
// offsets on) repeats messages that are listed already: those are left out.
QList<const HistoryBaseMessage*> unlisted(const QList<const HistoryBaseMessage*>& listed,
                                          const QList<const HistoryBaseMessage*>& page)
{
    QList<const HistoryBaseMessage*> out;
    for (const HistoryBaseMessage* message : page) {
        if (!listed.contains(message) && !out.contains(message))
            out.append(message);
    }
    return out;
}

}  // namespace

ModelMessagesSearch::ModelMessagesSearch(base::Context* context, int scope, QObject* parent)
    : QAbstractListModel(parent),
      base::ContextMember(context),
      searcher_(
          context, scope,
          [this](QList<const HistoryBaseMessage*> list, bool more) { onSearchResults(list, more); },
          [this] { onSearchReset(); })
{
    DialogsComparator::registerMetaType();
}

ModelMessagesSearch::~ModelMessagesSearch() = default;

int ModelMessagesSearch::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return results_.isEmpty() ? 0 : int(results_.size()) + 1;
}

QVariant ModelMessagesSearch::data(const QModelIndex& index, int role) const
{
    if (role == InMessagesRole)
        return true;
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    if (role == TotalCountRole)
        return searcher_.totalHits();
    if (index.row() == 0) {
        if (role == MessagesHeaderRole)
            return true;
        if (role == ComparatorRole)
            return QVariant::fromValue(
                DialogsComparator{static_cast<qint8>(255), 0, -1, {}, kMessagesGroup});
        return QVariant();
    }
    const HistoryBaseMessage* message = results_.at(index.row() - 1);
    if (!message)
        return QVariant();
    const RVPeerData* peer = conversationOf(message);
    switch (role) {
        case crv::PeerIdRole:
            return QVariant::fromValue(peer ? message->peerId() : PeerId());
        case crv::PeerRole:
            return peer ? pointer(peer) : QVariant();
        case crv::MessageRole:
            return pointer(message);
        case PeerTypeRole:
            return peer ? QVariant(int(peer->type())) : QVariant();
        case ComparatorRole:
            if (!peer)
                return QVariant::fromValue(DialogsComparator{
                    static_cast<qint8>(255), 0, index.row() - 1, {}, kMessagesGroup});
            return QVariant::fromValue(DialogsComparator{peer->type(), peer->id(), index.row() - 1,
                                                         peer->name(), kMessagesGroup});
        case ListedRole:
            return true;
        case crv::MessageIdRole:
            return int(message->id());
        default:
            return QVariant();
    }
}

Qt::ItemFlags ModelMessagesSearch::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() == 0)
        result &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return result;
}

bool ModelMessagesSearch::canFetchMore(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return searcher_.hasMore();
}

void ModelMessagesSearch::fetchMore(const QModelIndex& parent)
{
    Q_UNUSED(parent);
    if (searcher_.hasMore())
        searcher_.fetch();
}

void ModelMessagesSearch::search(const QString& text)
{
    searcher_.search(text);
}

bool ModelMessagesSearch::isHistoriesSubscriber() const
{
    return false;
}

void ModelMessagesSearch::reset()
{
    searcher_.reset();
    beginResetModel();
    results_.clear();
    endResetModel();
}

void ModelMessagesSearch::onContextReset()
{
    reset();
}

void ModelMessagesSearch::onSearchResults(QList<const HistoryBaseMessage*> messages, bool more)
{
    messages = unlisted(results_, messages);
    if (messages.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int n = int(results_.size());
    const int first = n == 0 ? 0 : n + 1;
    const int last = n + int(messages.size());
    beginInsertRows(QModelIndex(), first, last);
    results_.append(messages);
    endInsertRows();
}

void ModelMessagesSearch::onSearchReset()
{
    beginResetModel();
    results_.clear();
    endResetModel();
}

// One conversation.

ModelPeerMessagesSearch::ModelPeerMessagesSearch(base::Context* context, QObject* parent)
    : QAbstractListModel(parent),
      base::ContextMember(context),
      searcher_(
          context,
          [this](QList<const HistoryBaseMessage*> list, bool more) { onSearchResults(list, more); },
          [this] { onSearchReset(); })
{
    // Runs before the last page is handed over, and also after a failure
    // that brings no page.
    searcher_.setFinishedCallback([this] { showStatusRow(); });
}

ModelPeerMessagesSearch::~ModelPeerMessagesSearch() = default;

int ModelPeerMessagesSearch::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    if (!peer_)
        return 0;
    return 1 + (statusShown_ ? 1 : 0) + int(results_.size());
}

QVariant ModelPeerMessagesSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    if (role == TotalCountRole)
        return searcher_.totalHits();
    const int row = index.row();
    if (row == 0) {
        switch (role) {
            case HeaderRole:
                return true;
            case PeerIdRole:
                return QVariant::fromValue(peer_->peerId());
            case PeerRole:
                return pointer(peer_);
            default:
                return QVariant();
        }
    }
    if (row == 1)
        return role == StatusRole ? QVariant(true) : QVariant();
    const HistoryBaseMessage* message = results_.at(row - 2);
    if (!message)
        return QVariant();
    const RVPeerData* peer = conversationOf(message);
    switch (role) {
        case PeerIdRole:
            return QVariant::fromValue(message->peerId());
        case PeerRole:
            return peer ? pointer(peer) : QVariant();
        case MessageRole:
            return pointer(message);
        case MessageIdRole:
            return int(message->id());
        default:
            return QVariant();
    }
}

Qt::ItemFlags ModelPeerMessagesSearch::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() == 0)
        result &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return result;
}

bool ModelPeerMessagesSearch::canFetchMore(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return peer_ && searcher_.hasMore();
}

void ModelPeerMessagesSearch::fetchMore(const QModelIndex& parent)
{
    Q_UNUSED(parent);
    if (canFetchMore(parent))
        searcher_.fetch();
}

void ModelPeerMessagesSearch::search(const QString& text)
{
    searcher_.search(text);
}

void ModelPeerMessagesSearch::onContextReset()
{
    setPeer(nullptr);
    searcher_.reset();
}

void ModelPeerMessagesSearch::setPeer(const RVPeerData* peer)
{
    if (peer == peer_)
        return;
    nextPeer_ = peer;
    searcher_.setPeer(peer ? peer->inputPeer() : QSharedPointer<tl::TLInputPeer>());
    if (peer_ != nextPeer_)
        onSearchReset();
    searcher_.reset();
}

void ModelPeerMessagesSearch::reset()
{
    searcher_.reset();
}

void ModelPeerMessagesSearch::showStatusRow()
{
    if (!peer_ || statusShown_ || !searcher_.isFinished())
        return;
    beginInsertRows(QModelIndex(), 1, 1);
    statusShown_ = true;
    endInsertRows();
}

void ModelPeerMessagesSearch::onSearchResults(QList<const HistoryBaseMessage*> messages, bool more)
{
    if (!peer_)
        return;
    messages = unlisted(results_, messages);
    if (messages.isEmpty()) {
        if (more)
            searcher_.fetch();
        return;
    }
    const int n = int(results_.size());
    if (!statusShown_) {
        beginInsertRows(QModelIndex(), 1, int(messages.size()) + 1);
        statusShown_ = true;
        results_.append(messages);
        endInsertRows();
        return;
    }
    beginInsertRows(QModelIndex(), n + 2, n + int(messages.size()) + 1);
    results_.append(messages);
    endInsertRows();
}

void ModelPeerMessagesSearch::onSearchReset()
{
    beginResetModel();
    peer_ = nextPeer_;
    results_.clear();
    statusShown_ = false;
    endResetModel();
}

}  // namespace crv
