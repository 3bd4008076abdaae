#include "base/model/peerclickcallback.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"

#include <QCoreApplication>

#include <memory>

namespace crv::base {

namespace {

// The target's record when the own user may write there; else null, and the
// user is told.
RVPeerData* writableTarget(Context* context, const PeerId& target)
{
    RVPeerData* peer =
        context && context->model() ? context->model()->findPeer(target.type, target.id) : nullptr;
    if (peer && !peer->isReadOnly())
        return peer;
    UiFacade::instance()->showInfo(
        QCoreApplication::translate("QApplication", "Conversation is readonly."), QString());
    return nullptr;
}

}  // namespace

PeerClickCallback::~PeerClickCallback() = default;

ShareContactCallback::ShareContactCallback(const PeerId& contact, Context* context)
    : contact_(contact), context_(context)
{
}

void ShareContactCallback::onPeerClicked(const PeerId& target)
{
    if (!writableTarget(context_, target))
        return;
    context_->controller()->sendContact(target, contact_);
    context_->setCurrentPeer(target, false);
}

ForwardMessagesCallback::ForwardMessagesCallback(const QList<HistoryMessage*>& messages,
                                                 Context* context)
    : context_(context)
{
    for (HistoryMessage* message : messages) {
        if (message)
            keys_.append(MessageKey{message->peerId(), message->id()});
    }
}

QList<HistoryMessage*> ForwardMessagesCallback::liveMessages() const
{
    QList<HistoryMessage*> out;
    RVModel* model = context_ ? context_->model() : nullptr;
    if (!model)
        return out;
    for (const MessageKey& key : keys_) {
        HistoryBaseMessage* item = model->message(key);
        // One deleted meanwhile (taken back by its sender) has nothing to give.
        if (item && item->isMessage() && item->history() && !item->isDeleted())
            out.append(static_cast<HistoryMessage*>(item));
    }
    return out;
}

void ForwardMessagesCallback::onPeerClicked(const PeerId& target)
{
    RVPeerData* peer = writableTarget(context_, target);
    if (!peer)
        return;
    context_->setCurrentPeer(target, false);
    const QList<HistoryMessage*> messages = liveMessages();
    if (messages.isEmpty())
        return;
    History* sourceHistory = messages.first()->history();
    if (peer->isBookmarks()) {
        context_->controller()->forwardMessages(sourceHistory->peerId(), target, messages);
        return;
    }
    // Sent only when the user confirms the draft in the composer. The text
    // typed there stays and goes with the messages; an edited message's
    // text is not the user's own to send.
    if (History* history = peer->history()) {
        const Draft* typed = history->draft();
        const QString text = typed && typed->type() != Draft::EditType ? typed->text() : QString();
        history->setDraft(std::make_unique<DraftForward>(text, sourceHistory->peer(), messages));
    }
}

}  // namespace crv::base
