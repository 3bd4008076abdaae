#pragma once

#include "base/model/rvmodel.h"
#include "base/values/peerid.h"

#include <QString>
#include <QtGlobal>

namespace tl::calls::scheduled {
class TL_scheduledCall;
}
namespace tl::calls::recent {
class TL_recentCall;
}

namespace crv::base {

class RVPeerData;
class ScheduledCall;

namespace meetings {
class ScheduledMeeting;
}

// Something planned for a start time: a title (without direction overrides,
// embeddings and isolates), the start and two lifecycle flags. Owned by the
// model; GUI thread only.
class ScheduledEvent : public RVModelObject {
public:
    enum Type : int { Meeting = 0, Call = 1 };

    ScheduledEvent(RVModel* model, const QString& title, qint64 startAt, bool request);
    ScheduledEvent(const ScheduledEvent&) = delete;
    ScheduledEvent& operator=(const ScheduledEvent&) = delete;

    virtual int type() const = 0;
    virtual ScheduledCall* toScheduledCall() { return nullptr; }
    virtual meetings::ScheduledMeeting* toScheduledMeeting() { return nullptr; }
    // Tells the Context.
    virtual void notifyChanged() = 0;
    virtual ~ScheduledEvent();

    QString copyTitle() const { return title_; }
    qint64 startAt() const { return startAt_; }
    // The request flag is set and the event is not closed.
    bool isOpenRequest() const { return request_ && !closed_; }
    bool isClosed() const { return closed_; }
    // A changed value is stored and told; an equal one does nothing.
    void setRequest(bool request);
    void setClosed(bool closed);

private:
    QString title_;
    qint64 startAt_;
    bool request_;
    bool closed_ = false;
};

// A call with one peer, planned for a time.
class ScheduledCall : public ScheduledEvent {
public:
    ScheduledCall(RVModel* model, const tl::calls::scheduled::TL_scheduledCall& call, bool request);
    ~ScheduledCall() override;

    int type() const override { return Call; }
    ScheduledCall* toScheduledCall() override { return this; }
    // The call first, then the set of calls.
    void notifyChanged() override;

    // Its peer is {255, 0} when the peer was unknown at creation.
    const ScheduledCallKey& key() const { return key_; }
    RVPeerData* peer() const { return peer_; }
    qint64 scheduledBy() const { return scheduledBy_; }
    bool isAudioOnly() const { return audioOnly_; }
    // 0 while an open request, else 1.
    int status() const { return isOpenRequest() ? 0 : 1; }

private:
    ScheduledCallKey key_;
    RVPeerData* peer_ = nullptr;
    qint64 scheduledBy_ = 0;
    bool audioOnly_ = false;
};

// One entry of the recent-calls list.
class RecentCall : public RVModelObject {
public:
    RecentCall(RVModel* model, const tl::calls::recent::TL_recentCall& call);

    qint64 callId() const { return callId_; }
    // Null when the peer was unknown at creation.
    RVPeerData* peer() const { return peer_; }
    // "---" for an untitled call; no direction overrides, embeddings or
    // isolates.
    QString title() const;
    bool isOutgoing() const { return isOutgoing_; }
    qint64 createdAt() const { return createdAt_; }
    qint32 duration() const { return duration_; }
    bool isStarted() const { return isStarted_; }

private:
    qint64 callId_ = 0;
    RVPeerData* peer_ = nullptr;
    QString title_;
    bool isOutgoing_ = false;
    qint64 createdAt_ = 0;
    qint32 duration_ = 0;
    bool isStarted_ = false;
};

}  // namespace crv::base
