/*
 * Supplies do-nothing defaults, so a call controller overrides just what it handles; resetRequests
 * stays pure and must be implemented.
 */
#include "base/context/callscontrol.h"

namespace crv::base {

CallsControl::~CallsControl() = default;

void CallsControl::requestConferenceCalls() {}

void CallsControl::requestConferenceCallFullInfo(const ConferenceCall*) {}

bool CallsControl::joinMeetingFromLink(const MeetingInvitationInfo&)
{
    return false;
}

bool CallsControl::isCallActive() const
{
    return false;
}

}  // namespace crv::base
