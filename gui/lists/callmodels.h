#pragma once

#include "base/context/contextmember.h"
#include "base/model/rvmodel.h"
#include "base/values/peerid.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QSortFilterProxyModel>
#include <QVariant>

namespace crv {

namespace base {
class RecentCall;
class ScheduledCall;
}  // namespace base

// The call history of a context: one row per recent call, in the order the
// calls became known (ascending id at construction). Rows are only
// appended; all go at once when the context is reset.
class ModelRecentCalls : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    enum Role : int {
        PeerIdRole = 256,
        PeerRole = 258,
        NameRole = 265,
        RecentRole = 284,
        CallIdRole = 287,
        TitleRole = 288,
        OutgoingRole = 289,
        StartedRole = 290,
        CreatedAtRole = 291,
        DurationRole = 292,
    };

    ModelRecentCalls(base::Context* context, QObject* parent);
    ~ModelRecentCalls() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onRecentCallAdded(base::RecentCall* call) override;
    // The context's model is about to free every record.
    void onContextReset() override;

    void clear();
    // The record of a row; null out of range.
    const base::RecentCall* callAt(int row) const;

private:
    QList<base::RecentCall*> rows_;
    QMap<quint64, int> rowById_;
    QMultiMap<PeerId, quint64> idsByPeer_;
};

// The call history as the calls page shows it: newest first, filtered by
// the peer's name, paged in from the server.
class ModelRecentCallsProxy : public QSortFilterProxyModel, public base::ContextMember {
    Q_OBJECT

public:
    ModelRecentCallsProxy(base::Context* context, QObject* parent);
    ~ModelRecentCallsProxy() override;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QModelIndex sourceIndex(int row) const;
    ModelRecentCalls* recentCalls() const { return source_; }
    // Names are matched in composed form, so the text is too.
    void setFilterFixedString(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ModelRecentCalls* source_;
};

// The scheduled calls of a context, both server lists and closed calls
// included, in key order at construction and then by arrival. Rows are
// only appended; all go at once when the context is reset.
class ModelScheduledCalls : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    enum Role : int {
        PeerIdRole = 256,
        PeerRole = 258,
        NameRole = 265,
        ScheduledRole = 283,
        CallIdRole = 287,
        OpenRequestRole = 288,
        ClosedRole = 289,
        TitleRole = 290,
        StartAtRole = 291,
    };

    ModelScheduledCalls(base::Context* context, QObject* parent);
    ~ModelScheduledCalls() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onScheduledCallAdded(base::ScheduledEvent* call) override;
    void onScheduledCallUpdated(base::ScheduledEvent* call) override;
    // The context's model is about to free every record.
    void onContextReset() override;

    void clear();
    // The record of a row; null out of range.
    const base::ScheduledCall* callAt(int row) const;

private:
    void append(base::ScheduledCall* call);

    QList<base::ScheduledCall*> rows_;
    QMap<base::ScheduledCallKey, int> rowByKey_;
    QMultiMap<PeerId, quint64> idsByPeer_;
};

// One tab of scheduled calls: the open requests or the other calls, closed
// ones left out, earliest start first, filtered by the peer's name and
// paged in per list.
class ModelScheduledCallsProxy : public QSortFilterProxyModel, public base::ContextMember {
    Q_OBJECT

public:
    ModelScheduledCallsProxy(base::Context* context, QObject* parent);
    ~ModelScheduledCallsProxy() override;

    // A base::ScheduledCallType value.
    void setFilterKind(int kind);
    int filterKind() const { return filterKind_; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QModelIndex sourceIndex(int row) const;
    ModelScheduledCalls* scheduledCalls() const { return source_; }
    // Names are matched in composed form, so the text is too.
    void setFilterFixedString(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ModelScheduledCalls* source_;
    int filterKind_ = 1;
};

}  // namespace crv
