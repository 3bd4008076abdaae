#include "base/context/tempcontextimpl.h"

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

// The meeting manager, once it exists, goes first here and in cancelRequests.
TempContextImpl::~TempContextImpl() = default;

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

void TempContextImpl::cancelRequests() {}

bool TempContextImpl::canHandleUpdates() const
{
    return true;
}

void TempContextImpl::onMessageReceived(const RVPeerData*, int) {}

int TempContextImpl::organizationId() const
{
    return organizationId_;
}

}  // namespace crv::base
