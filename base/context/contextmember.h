#pragma once

#include <QtGlobal>

namespace crv::base {

class Context;
class History;
class HistoryBaseMessage;
class HistoryMessage;
class HistoryItem;
class RVMediaData;
class RVPeerData;
class RVUser;
class RecentCall;
class ScheduledEvent;
struct TimeRange;

namespace anonymous {
class RVAnonymousUser;
}
namespace meetings {
class ScheduledMeeting;
}

// Base of everything that works on behalf of one Context. While bound, the
// member is in that Context's member set and receives its notifications; every
// handler does nothing by default. GUI thread only.
class ContextMember {
public:
    // Binds to `context` when it is not null.
    explicit ContextMember(Context* context);
    virtual ~ContextMember();

    ContextMember(const ContextMember&) = delete;
    ContextMember& operator=(const ContextMember&) = delete;

    // Moves the member to another Context (null unbinds), then calls
    // onContextChanged with the previous one. The same Context does nothing.
    void setContext(Context* context);
    Context* context() const { return context_; }

    // At the end of the Context's reset, before its model is reset.
    virtual void onContextReset();
    // First thing in the Context's destructor. The default forgets the
    // Context, so that the member's own destruction leaves it alone; an
    // override that keeps the pointer must not outlive the Context.
    virtual void onContextDestroyed();
    // After setContext re-registered the member.
    virtual void onContextChanged(Context* previous);
    virtual void onCurrentPeerChanged(RVPeerData* peer, bool byClick);
    // Once per batch and peer, with every flag raised since the last batch.
    virtual void onPeerUpdated(RVPeerData* peer, int flags);
    virtual void onPeerClickCallbackChanged(bool pending);
    virtual void onAvatarPhotoLoaded(quint64 photoId);
    virtual void onFileMediaLoaded(RVMediaData* media);
    virtual void onFileMediaLoadFailed(RVMediaData* media);
    virtual void onMessageSent(RVPeerData* peer);
    virtual void onStatusPrivacyChanged(int value);
    virtual void onUserAdded(RVUser* user);
    virtual void onScheduledCallAdded(ScheduledEvent* call);
    virtual void onScheduledCallUpdated(ScheduledEvent* call);
    virtual void onRecentCallAdded(RecentCall* call);
    virtual void onScheduledCallsChanged();
    virtual void onScheduledMeetingAdded(meetings::ScheduledMeeting* meeting);
    virtual void onScheduledMeetingUpdated(ScheduledEvent* meeting);
    virtual void onScheduledMeetingsChanged();
    // Gates the six history handlers below; false by default.
    virtual bool isHistoriesSubscriber() const;
    virtual void onHistoryCreated(const History* history);
    virtual void onHistoryUpdated(History* history, int flags);
    virtual void onHistoryCleared(History* history);
    virtual void onHistoryItemUpdated(HistoryItem* item);
    // Sent from the item's destructor: `item` may only be compared.
    virtual void onHistoryItemRemoved(HistoryItem* item);
    virtual void onMessageDeleted(HistoryBaseMessage* message);
    // Sent as soon as the message's media item was replaced or dropped (an
    // edit, or the server's copy of a sent message): the old item is gone.
    virtual void onMessageMediaReplaced(HistoryMessage* message);
    virtual void onCalendarEventsLoaded(const TimeRange& range);
    virtual void onRolesChanged();
    virtual void onBusinessProfileLoaded(anonymous::RVAnonymousUser* user);

private:
    Context* context_;
};

}  // namespace crv::base
