/*
 * Decodes the server's global messages and applies the call signalling among the transient updates
 * to the call manager before the container goes on to the Context of its organization. onResult
 * builds a Sink on the stack for one message, and the decoder calls the Sink overload that fits
 * the container it read. The route and its Sink share one RVAppManager pointer that neither owns,
 * so the manager has to outlive the installed callback. User updates skip the signalling step and
 * go straight to their Context.
 */
#pragma once

// Hands the one-to-one call signalling of the transient stream straight to
// the call manager: offers, answers, candidates, drops and the video and
// screen-sharing switches. Installed as the network service's global
// callback in place of the application manager's; every container still
// reaches its Context as the manager would route it.

#include "base/appmanager/globalmessages.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/tltext.h"
#include "base/values/peerid.h"
#include "calls/callsmanager.h"
#include "net/rpccallback.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/updates/transientupdates.h"

namespace callstest {

class OneToOneRoute : public crv::rpc::RpcAbstractCallback {
public:
    explicit OneToOneRoute(crv::base::RVAppManager* manager) : manager_(manager) {}

    void onResult(tl::core::TLstream& stream) override
    {
        // The Sink holds nothing but the manager pointer, so no state passes from one message to
        // the next.
        Sink sink(manager_);
        try {
            // An RVException from decoding or from a handler it calls ends this message here and
            // does not reach the caller of onResult. Updates applied before the throw stay
            // applied.
            crv::base::decodeGlobalMessage(stream, sink);
        } catch (const RVException&) {
        }
    }
    void onError(const crv::Error&) override {}

    // Applies one update to the call manager, if it is call signalling.
    static void apply(const tl::updates::TLTransientUpdate& update)
    {
        namespace up = tl::updates;
        namespace sig = tl::calls;
        crv::calls::CallsManager* calls = crv::calls::CallsManager::instance();
        // The first matching cast decides, and an update of another type falls through the whole
        // chain without effect.
        if (const auto* offer = dynamic_cast<const up::TL_transientUpdateOffer*>(&update)) {
            const bool audioOnly = offer->offer->audioOnly.value;
            // The cast gives null when the field is empty or holds another constructor, and
            // relay-only then counts as false.
            const auto* turns =
                dynamic_cast<const sig::TL_turnConfigs*>(offer->offer->turnConfigs.data());
            calls->signalingOfferP2P(
                crv::CallId(offer->organizationId_.value, crv::base::toPeerId(offer->peer),
                            qint64(offer->callId.value)),
                audioOnly ? crv::Audio : crv::Video,
                crv::base::fromTLstring(offer->offer->payload_), {},
                turns && turns->relayOnly.value);
        } else if (const auto* answer =
                       dynamic_cast<const up::TL_transientUpdateAnswer*>(&update)) {
            calls->signalingAnswer(qint64(answer->callId.value), answer->answer->audioOnly.value,
                                   crv::base::fromTLstring(answer->answer->payload_));
        } else if (const auto* candidate =
                       dynamic_cast<const up::TL_transientUpdateCandidate*>(&update)) {
            calls->signalingCandidate(qint64(candidate->callId.value),
                                      crv::base::fromTLstring(candidate->message));
        } else if (const auto* drop = dynamic_cast<const up::TL_transientUpdateDrop*>(&update)) {
            // The flag is true only for the call-upgraded reason. Another reason, or none, makes
            // it a plain drop.
            calls->signalingDrop(
                qint64(drop->callId.value),
                drop->reason.dynamicCast<sig::TL_dropReasonCallUpgraded>() != nullptr);
        } else if (const auto* video =
                       dynamic_cast<const up::TL_transientUpdateVideoDisabled*>(&update)) {
            // Unlike the branches above, this one and the next pass no call id, just the switch
            // itself.
            calls->disableRemoteVideo(video->disabled.value);
        } else if (const auto* screen =
                       dynamic_cast<const up::TL_transientUpdateScreenSharingDisabled*>(&update)) {
            calls->disableRemoteDesktopVideo(screen->disabled.value);
        }
    }

private:
    class Sink final : public crv::base::GlobalMessageSink {
    public:
        explicit Sink(crv::base::RVAppManager* manager) : manager_(manager) {}
        void userUpdates(const QSharedPointer<tl::updates::TL_userUpdates>& updates) override
        {
            // An update for an organization without a Context is dropped silently.
            if (crv::base::Context* context = manager_->findContext(updates->organizationId.value))
                context->handleUserUpdates(updates);
        }
        void userUpdates(const QSharedPointer<tl::updates::TL_userUpdatesShort>& updates) override
        {
            if (crv::base::Context* context = manager_->findContext(updates->organizationId.value))
                context->handleUserUpdates(updates);
        }
        void transientUpdates(
            const QSharedPointer<tl::updates::TL_transientUpdates>& updates) override
        {
            // Updates are applied in the order of the container, and null entries are skipped. The
            // container is routed afterwards, so the call manager has seen all its signalling
            // before the Context handles it.
            for (const auto& update : updates->updates) {
                if (update)
                    apply(*update);
            }
            route(updates);
        }
        void transientUpdates(
            const QSharedPointer<tl::updates::TL_transientUpdatesShort>& updates) override
        {
            if (updates->update)
                apply(*updates->update);
            route(updates);
        }
        // Account updates are declined here, and the two overloads below have empty bodies.
        bool takesAccountUpdates() const override { return false; }
        void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdates>&) override {}
        void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdatesShort>&) override {}

    private:
        // Serves the full and the short container alike, since both carry an organizationId.
        template <class T>
        void route(const QSharedPointer<T>& updates)
        {
            if (crv::base::Context* context = manager_->findContext(updates->organizationId.value))
                context->handleTransientUpdates(updates);
        }
        crv::base::RVAppManager* manager_;
    };

    crv::base::RVAppManager* manager_;
};

}  // namespace callstest
