// Who owns an alias, and opening what it names.

#include "app/core/uifacade.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/values/peerid.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>

namespace crv::base {

namespace {

void showNotFound()
{
    UiFacade::instance()->showInfo(QCoreApplication::translate("ApiWrapper", "Not found"),
                                   QString());
}

}  // namespace

void ApiWrapper::resolveAlias(const QString& alias)
{
    using Request = tl::alias::TLPResolveAlias;
    using Answer = Request::Answer;
    aliasRequest_ =
        send(make<Request>(tl::core::TLstring(alias)),
             rpc::makeCallback<Answer>(
                 [this](QSharedPointer<Answer> answer) {
                     tl::alias::TL_resolveAliasResponse* response =
                         answer ? answer->asResolveAliasResponse() : nullptr;
                     if (!response || !context_)
                         return;
                     RVModel* model = context_->model();
                     model->addPeers(response->mentionedUserEntities);
                     const PeerId id = toPeerId(response->resolvedPeer);
                     RVPeerData* peer = model->findPeer(id.type, id.id);
                     if (!context_->isCurrent())
                         return;
                     if (!peer) {
                         showNotFound();
                         return;
                     }
                     if (peer->isChat() || peer->isChannel() || peer->isAnonymousChat()) {
                         model->history(id, true);
                         context_->setCurrentPeer(id, false);
                         return;
                     }
                     UiFacade::instance()->showPeerInfo(peer, false);
                 },
                 [this](const Error& error) {
                     if (error.code() == kNotFoundCode) {
                         if (context_ && context_->isCurrent())
                             showNotFound();
                         return;
                     }
                     logError(QLatin1String(Request::kClassName), error);
                 }),
             apiRequestTimings().alias);
}

}  // namespace crv::base
