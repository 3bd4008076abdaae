#include "gui/lists/meetingparticipants.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/modelusers.h"

namespace crv {

using base::meetings::MeetingParticipant;
using base::meetings::ScheduledMeeting;

namespace {

// The place of an answer among the groups: accepted, declined, pending,
// then any other.
int statusRank(qint32 status)
{
    switch (status) {
        case MeetingParticipant::Accepted:
            return 0;
        case MeetingParticipant::Declined:
            return 1;
        case MeetingParticipant::Pending:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

ModelMeetingParticipants::ModelMeetingParticipants(base::Context* context,
                                                   ScheduledMeeting* meeting, QObject* parent)
    : QAbstractListModel(parent),
      base::ContextMember(context),
      base::meetings::ScheduledMeetingSubscriber(meeting)
{
}

ScheduledMeeting* ModelMeetingParticipants::liveMeeting() const
{
    return context() ? meeting() : nullptr;
}

void ModelMeetingParticipants::reset()
{
    beginResetModel();
    endResetModel();
}

int ModelMeetingParticipants::rowCount(const QModelIndex& parent) const
{
    const ScheduledMeeting* owner = liveMeeting();
    return parent.isValid() || !owner ? 0 : int(owner->participants().size());
}

QVariant ModelMeetingParticipants::data(const QModelIndex& index, int role) const
{
    const ScheduledMeeting* owner = liveMeeting();
    if (!owner || !index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= owner->participants().size())
        return QVariant();
    const MeetingParticipant& entry = owner->participants().at(index.row());
    switch (role) {
        case UserIdRole:
            return QVariant::fromValue(qint64(entry.userId()));
        case NameRole: {
            const base::RVUser* user =
                owner->model() ? owner->model()->user(entry.userId()) : nullptr;
            return user ? user->name() : QString();
        }
        case InvitationStatusRole:
            return QVariant::fromValue(uint(entry.invitationStatus()));
        case MeetingRoleRole:
            return QVariant::fromValue(uint(entry.role()));
        case EntryRole:
            return QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&entry)));
        default:
            return QVariant();
    }
}

// The meeting goes with the model's reset that follows: the rows leave first.
void ModelMeetingParticipants::onContextReset()
{
    beginResetModel();
    setContext(nullptr);
    endResetModel();
}

void ModelMeetingParticipants::onScheduledMeetingUpdated(base::ScheduledEvent*) {}

void ModelMeetingParticipants::onScheduledMeetingsChanged() {}

void ModelMeetingParticipants::onParticipantsLoaded()
{
    reset();
}

void ModelMeetingParticipants::onParticipantAdded(const MeetingParticipant&)
{
    reset();
}

void ModelMeetingParticipants::onParticipantChanged(const MeetingParticipant&)
{
    reset();
}

ModelMeetingParticipantsSorted::ModelMeetingParticipantsSorted(base::Context* context,
                                                               ScheduledMeeting* meeting,
                                                               QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(new ModelMeetingParticipants(context, meeting, this));
    setDynamicSortFilter(true);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    sort(0, Qt::AscendingOrder);
}

bool ModelMeetingParticipantsSorted::filterAcceptsRow(int, const QModelIndex&) const
{
    return true;
}

bool ModelMeetingParticipantsSorted::lessThan(const QModelIndex& left,
                                              const QModelIndex& right) const
{
    using Roles = ModelMeetingParticipants;
    const bool leftCreator =
        left.data(Roles::MeetingRoleRole).toUInt() == uint(MeetingParticipant::Creator);
    const bool rightCreator =
        right.data(Roles::MeetingRoleRole).toUInt() == uint(MeetingParticipant::Creator);
    if (leftCreator != rightCreator)
        return leftCreator;
    const int leftRank = statusRank(qint32(left.data(Roles::InvitationStatusRole).toUInt()));
    const int rightRank = statusRank(qint32(right.data(Roles::InvitationStatusRole).toUInt()));
    if (leftRank != rightRank)
        return leftRank < rightRank;
    return QString::compare(left.data(Roles::NameRole).toString(),
                            right.data(Roles::NameRole).toString(), Qt::CaseSensitive) < 0;
}

ModelMeetingAddParticipants::ModelMeetingAddParticipants(base::Context* context,
                                                         ScheduledMeeting* meeting, QObject* parent)
    : UsersProxyBase(false, parent), base::meetings::ScheduledMeetingSubscriber(meeting)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    if (models && models->usersSearch())
        setSourceModel(models->usersSearch());
}

bool ModelMeetingAddParticipants::filterAcceptsRow(int sourceRow,
                                                   const QModelIndex& sourceParent) const
{
    if (isSearchRow(sourceRow, sourceParent))
        return true;
    if (!textMatches(sourceRow, sourceParent))
        return false;
    const base::RVUser* user = userAt(sourceRow, sourceParent);
    if (!user || !(user->isContact() || user->contactLinkFlag2()))
        return false;
    const ScheduledMeeting* owner = meeting();
    return !owner || !owner->hasParticipant(user->id());
}

void ModelMeetingAddParticipants::refilter()
{
    beginResetModel();
    endResetModel();
}

void ModelMeetingAddParticipants::onParticipantsLoaded()
{
    refilter();
}

void ModelMeetingAddParticipants::onParticipantAdded(const MeetingParticipant&)
{
    refilter();
}

void ModelMeetingAddParticipants::onParticipantChanged(const MeetingParticipant&)
{
    refilter();
}

}  // namespace crv
