#pragma once

#include "base/model/rvmodel.h"

#include <QObject>

namespace crv::base {
class Context;
class ScheduledCall;
class ScheduledEvent;
}  // namespace crv::base

namespace crv::gui {

class ContextMenu;

// The scheduled call of `key` in the context's model, or null.
base::ScheduledCall* findScheduledCall(base::Context* context, const base::ScheduledCallKey& key);

// The row menu of a scheduled call: "Decline" for an invitation, acting at
// once, else "Cancel", which asks first. The call is looked up again when
// chosen; the menu deletes itself once closed and `owner` bounds the handlers.
ContextMenu* makeScheduledCallMenu(QObject* owner, base::Context* context,
                                   const base::ScheduledCallKey& key, bool request);

// A meeting's actions menu at the cursor; one without entries is dropped.
void showMeetingActions(base::ScheduledEvent* meeting, QObject* parent);

}  // namespace crv::gui
