// Answers to a bot message: a button press and chosen items.

#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/context/pendingrequests.h"
#include "base/model/peerdata.h"
#include "tl/schema/ui/requests.h"

namespace crv::base {

qint64 ApiWrapper::newInlineRequestId()
{
    return context_ ? context_->pendingRequests()->add() : 0;
}

void ApiWrapper::inlineKeyboardButtonClick(const RVPeerData* peer, qint64 senderId, int messageId,
                                           int buttonId)
{
    const qint64 requestId = newInlineRequestId();
    if (!peer)
        return;
    fireAndForget<tl::ui::TLPClickButton>(peer->inputPeer(), low32(senderId),
                                          tl::core::TLint(messageId), tl::core::TLint(buttonId),
                                          tl::core::TLlong(quint64(requestId)));
}

void ApiWrapper::inlineMultiChoiceSubmit(const RVPeerData* peer, qint64 senderId, int messageId,
                                         const QList<QString>& items)
{
    const qint64 requestId = newInlineRequestId();
    if (!peer)
        return;
    tl::core::TLvector<tl::core::TLstring> chosen;
    for (const QString& item : items)
        chosen.append(tl::core::TLstring(item));
    fireAndForget<tl::ui::TLPSubmitChoice>(peer->inputPeer(), low32(senderId),
                                           tl::core::TLint(messageId), std::move(chosen),
                                           tl::core::TLlong(quint64(requestId)));
}

}  // namespace crv::base
