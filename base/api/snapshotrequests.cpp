// Call snapshots kept as audit records of a conference call.

#include "base/api/apiframe.h"
#include "base/api/conferencepeer.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/values/callsnapshotparams.h"
#include "tl/schema/audit/audit.h"
#include "tl/schema/calls/conference/inputs.h"

namespace crv::base {

void ApiWrapper::saveCallSnapshot(QSharedPointer<tl::TLInputFile> file,
                                  const CallSnapshotParams& params, std::function<void()> saved,
                                  std::function<void()> failed)
{
    using Request = tl::audit::TLPSaveCallSnapshot;
    if (!context_)
        return;
    const RVPeerData* peer = context_->model()->findPeer(params.peerId.type, params.peerId.id);
    if (!peer)
        return;
    const QSharedPointer<tl::calls::conference::TLInputConferencePeer> conferencePeer =
        inputConferencePeer(peer->peerId());
    // Conference calls belong to chats and anonymous chats only.
    if (!conferencePeer) {
        if (failed)
            failed();
        return;
    }
    const auto onResult = [saved](QSharedPointer<Request::Answer>) {
        if (saved)
            saved();
    };
    const auto onError = [failed](const Error& error) {
        logError(QLatin1String(Request::kClassName), error);
        if (failed)
            failed();
    };
    send(make<Request>(conferencePeer, params.participantId.toTL(),
                       tl::core::TLlong(quint64(params.callId)),
                       tl::core::TLstring(params.description), std::move(file)),
         rpc::makeCallback<Request::Answer>(onResult, onError));
}

}  // namespace crv::base
