#pragma once

#include "base/context/contextmember.h"
#include "base/values/peerid.h"
#include "gui/lists/calendarroles.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSortFilterProxyModel>

namespace crv {

namespace base {
class ScheduledCall;
}

// Every scheduled meeting, then every scheduled call of the context's model,
// as the calendar's rows; rows are only appended or all dropped at once.
class ModelCalendar : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    // Beside the roles of calendarroles.h.
    enum Role : int {
        CalendarPeerIdRole = 256,
        CalendarPeerRole = 258,
        CalendarPeerNameRole = 265,
        CalendarIsCallRole = 283,
        CalendarIsMeetingRole = 285,
        CalendarEventIdRole = 287,
    };

    ModelCalendar(base::Context* context, QObject* parent);
    ~ModelCalendar() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // An event already listed is ignored.
    void addEvent(base::ScheduledEvent* event);
    void updateEvent(base::ScheduledEvent* event);
    void clear();

    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onScheduledCallAdded(base::ScheduledEvent* call) override;
    void onScheduledCallUpdated(base::ScheduledEvent* call) override;
    void onScheduledMeetingAdded(base::meetings::ScheduledMeeting* meeting) override;
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    // The context's model destroys the events after this.
    void onContextReset() override;

    // No range check.
    base::ScheduledEvent* eventAt(int row) const { return rows_.at(row); }

private:
    void indexCall(base::ScheduledEvent* event);

    QHash<const base::ScheduledEvent*, int> rowOfEvent_;
    QList<base::ScheduledEvent*> rows_;
    QMultiHash<PeerId, base::ScheduledCall*> callsOfPeer_;
};

// The calendar's open events, of one local day when set, earliest first.
class ModelCalendarProxy : public QSortFilterProxyModel, public base::ContextMember {
    Q_OBJECT

public:
    ModelCalendarProxy(base::Context* context, QObject* parent);
    ~ModelCalendarProxy() override;

    // An invalid date shows every day.
    void setDate(const QDate& day);
    QModelIndex sourceIndex(int row) const;
    ModelCalendar* source() const { return source_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QDate day_;
    ModelCalendar* source_;
};

}  // namespace crv
