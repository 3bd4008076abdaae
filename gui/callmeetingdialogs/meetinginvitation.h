#pragma once

#include <QString>

namespace crv::base {
class RVPeerData;
class ScheduledEvent;
}  // namespace crv::base

namespace crv::gui {

// Hands an invitation mail to the user's mail program: for a scheduled
// meeting with its join link and start, for a quick meeting with its call
// link. False when the mail program could not be opened.
bool meetingInvitationText(const base::ScheduledEvent* meeting);
bool meetingInvitationText(int organizationId, const QString& title, const QString& token);

// The visit id an anonymous chat carries in its metadata; empty for any
// other peer and for null.
QString visitIdOf(const base::RVPeerData* peer);

}  // namespace crv::gui
