#pragma once

#include "base/context/contextmember.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/userproxies.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

namespace crv {

// The invitees of one meeting, in the order of its participant list; reset
// whenever the list is loaded or changes. A reset of the Context, which
// frees the meeting, empties it for good. GUI thread only.
class ModelMeetingParticipants : public QAbstractListModel,
                                 public base::ContextMember,
                                 public base::meetings::ScheduledMeetingSubscriber {
    Q_OBJECT

public:
    enum Role : int {
        UserIdRole = 287,
        NameRole = 288,
        InvitationStatusRole = 289,
        MeetingRoleRole = 290,
        EntryRole = 291,
    };

    ModelMeetingParticipants(base::Context* context, base::meetings::ScheduledMeeting* meeting,
                             QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void onContextReset() override;
    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    void onScheduledMeetingsChanged() override;
    void onParticipantsLoaded() override;
    void onParticipantAdded(const base::meetings::MeetingParticipant& participant) override;
    void onParticipantChanged(const base::meetings::MeetingParticipant& participant) override;

private:
    // The meeting while it can be read: bound to a Context and not gone.
    base::meetings::ScheduledMeeting* liveMeeting() const;
    void reset();
};

// The invitees in display order: the creator, then accepted, declined and
// pending invitations (other answers last), each group by name.
class ModelMeetingParticipantsSorted : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ModelMeetingParticipantsSorted(base::Context* context,
                                   base::meetings::ScheduledMeeting* meeting, QObject* parent);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The people who can still be invited: the context's contacts that are not
// invitees yet, and every row of the server search. Does not own its source.
class ModelMeetingAddParticipants : public UsersProxyBase,
                                    public base::meetings::ScheduledMeetingSubscriber {
    Q_OBJECT

public:
    ModelMeetingAddParticipants(base::Context* context, base::meetings::ScheduledMeeting* meeting,
                                QObject* parent);

    void onParticipantsLoaded() override;
    void onParticipantAdded(const base::meetings::MeetingParticipant& participant) override;
    void onParticipantChanged(const base::meetings::MeetingParticipant& participant) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Filters every row again.
    void refilter();
};

}  // namespace crv
