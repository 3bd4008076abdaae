/*
 * Serves an organisation without an account: the organisation's name and object are absent,
 * profiles can't be edited, and load() merely starts the update streams. Its changing state is the
 * meeting manager, which joinByInvitation() replaces for each link, and which both
 * cancelRequests() and the destructor drop.
 */
#include "base/context/tempcontextimpl.h"

#include "base/context/tempmeetingmanager.h"
#include "config/defaults.h"

namespace crv::base {

namespace {

constexpr quint32 kMeetingsFeature = 8;

}  // namespace

TempContextImpl::TempContextImpl(int organizationId, const QString& organizationToken)
    : organizationId_(organizationId)
{
    setOrganizationToken(organizationToken);
}

// The meeting manager leaves the members of a living Context.
TempContextImpl::~TempContextImpl()
{
    meetingManager_.reset();
}

bool TempContextImpl::hasEditableProfiles() const
{
    return false;
}

QString TempContextImpl::organizationName() const
{
    return QString();
}

RVOrganization* TempContextImpl::organization() const
{
    return nullptr;
}

bool TempContextImpl::isFeature8Available() const
{
    return config::isFeatureAvailable(kMeetingsFeature);
}

bool TempContextImpl::isTemporary() const
{
    return true;
}

void TempContextImpl::load()
{
    startUpdates();
}

void TempContextImpl::cancelRequests()
{
    // Pending answers find their guard gone and are ignored. Until the next joinByInvitation(),
    // meetingManager() returns null.
    meetingManager_.reset();
}

bool TempContextImpl::canHandleUpdates() const
{
    return true;
}

void TempContextImpl::onMessageReceived(const RVPeerData*, int) {}

int TempContextImpl::organizationId() const
{
    return organizationId_;
}

void TempContextImpl::joinByInvitation(bool isMeeting, const QString& token)
{
    // The old manager goes before the new one binds to the Context.
    meetingManager_.reset();
    meetingManager_ = std::make_unique<TempMeetingManager>(isMeeting, token, this);
    // Started only after the member is set, so code reached from start() already sees the new
    // manager.
    meetingManager_->start();
}

}  // namespace crv::base
