/*
 * Turns protocol records of planned and recent calls into model objects, with cleaned titles and
 * times as plain seconds. Peers are looked up once, during construction, so one that the model
 * learns of later does not appear in an existing object. The flag setters drop equal values and
 * pass real changes to the virtual notifyChanged, through which a subclass tells its Context.
 */
#include "base/model/scheduledevent.h"

#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/tltext.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

namespace crv::base {
namespace {

template <typename Time>
qint64 secondsOf(const QSharedPointer<Time>& time)
{
    // A missing time becomes 0, which callers cannot tell from a real timestamp of 0.
    return time ? qint64(time->timestamp().value) : 0;
}

RVPeerData* findPeerOf(const RVModel* model, const QSharedPointer<tl::TLPeer>& peer)
{
    const PeerId id = toPeerId(peer);
    // A missing model, an empty id and an unknown peer all give null.
    return model && !id.isEmpty() ? model->findPeer(id.type, id.id) : nullptr;
}

}  // namespace

ScheduledEvent::ScheduledEvent(RVModel* model, const QString& title, qint64 startAt, bool request)
    : RVModelObject(model),
      title_(withoutFormattingCharacters(title)),
      startAt_(startAt),
      request_(request)
{
}

ScheduledEvent::~ScheduledEvent() = default;

void ScheduledEvent::setRequest(bool request)
{
    if (request == request_)
        return;
    // Stored before the notification, so a listener that reads the event back sees the new state.
    request_ = request;
    notifyChanged();
}

void ScheduledEvent::setClosed(bool closed)
{
    if (closed == closed_)
        return;
    closed_ = closed;
    notifyChanged();
}

ScheduledCall::ScheduledCall(RVModel* model, const tl::calls::scheduled::TL_scheduledCall& call,
                             bool request)
    : ScheduledEvent(model, fromTLstring(call.title), secondsOf(call.startAt), request),
      peer_(findPeerOf(model, call.peer)),
      scheduledBy_(qint64(call.scheduledBy.value)),
      audioOnly_(call.audioOnly.value)
{
    // Calls whose peers are unknown share the same empty peer id and are told apart by callId
    // alone.
    key_.peer = peer_ ? peer_->peerId() : PeerId{};
    key_.callId = quint64(call.id.value);
}

ScheduledCall::~ScheduledCall() = default;

void ScheduledCall::notifyChanged()
{
    if (Context* owner = context()) {
        owner->notifyScheduledCallChanged(this);
        owner->notifyScheduledCallsChanged();
    }
}

RecentCall::RecentCall(RVModel* model, const tl::calls::recent::TL_recentCall& call)
    : RVModelObject(model),
      callId_(qint64(call.callId.value)),
      peer_(findPeerOf(model, call.peer)),
      title_(withoutFormattingCharacters(fromTLstring(call.title))),
      isOutgoing_(call.isOutgoing.value),
      createdAt_(secondsOf(call.createdAt)),
      duration_(call.duration.value),
      isStarted_(call.isStarted.value)
{
}

QString RecentCall::title() const
{
    return title_.isEmpty() ? QStringLiteral("---") : title_;
}

}  // namespace crv::base
