#include "base/context/contextmember.h"

#include "base/context/context.h"

namespace crv::base {

ContextMember::ContextMember(Context* context) : context_(context)
{
    if (context_)
        context_->addMember(this);
}

ContextMember::~ContextMember()
{
    if (context_)
        context_->removeMember(this);
}

void ContextMember::setContext(Context* context)
{
    if (context == context_)
        return;
    Context* previous = context_;
    context_ = context;
    if (previous)
        previous->removeMember(this);
    if (context_)
        context_->addMember(this);
    onContextChanged(previous);
}

void ContextMember::onContextReset() {}

void ContextMember::onContextDestroyed()
{
    context_ = nullptr;
}

void ContextMember::onContextChanged(Context*) {}
void ContextMember::onCurrentPeerChanged(RVPeerData*, bool) {}
void ContextMember::onPeerUpdated(RVPeerData*, int) {}
void ContextMember::onPeerClickCallbackChanged(bool) {}
void ContextMember::onAvatarPhotoLoaded(quint64) {}
void ContextMember::onFileMediaLoaded(RVMediaData*) {}
void ContextMember::onFileMediaLoadFailed(RVMediaData*) {}
void ContextMember::onMessageSent(RVPeerData*) {}
void ContextMember::onStatusPrivacyChanged(int) {}
void ContextMember::onUserAdded(RVUser*) {}
void ContextMember::onScheduledCallAdded(ScheduledEvent*) {}
void ContextMember::onScheduledCallUpdated(ScheduledEvent*) {}
void ContextMember::onRecentCallAdded(RecentCall*) {}
void ContextMember::onScheduledCallsChanged() {}
void ContextMember::onScheduledMeetingAdded(meetings::ScheduledMeeting*) {}
void ContextMember::onScheduledMeetingUpdated(ScheduledEvent*) {}
void ContextMember::onScheduledMeetingsChanged() {}

bool ContextMember::isHistoriesSubscriber() const
{
    return false;
}

void ContextMember::onHistoryCreated(const History*) {}
void ContextMember::onHistoryUpdated(History*, int) {}
void ContextMember::onHistoryCleared(History*) {}
void ContextMember::onHistoryItemUpdated(HistoryItem*) {}
void ContextMember::onHistoryItemRemoved(HistoryItem*) {}
void ContextMember::onMessageDeleted(HistoryBaseMessage*) {}
void ContextMember::onMessageMediaReplaced(HistoryMessage*) {}
void ContextMember::onCalendarEventsLoaded(const TimeRange&) {}
void ContextMember::onRolesChanged() {}
void ContextMember::onBusinessProfileLoaded(anonymous::RVAnonymousUser*) {}

}  // namespace crv::base
