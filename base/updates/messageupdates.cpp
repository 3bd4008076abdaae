// The user updates of messages and histories: new, edited, deleted and
// hidden messages, reactions, drafts, read marks, history and conversation
// deletion, and the empty update.

#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/history/messagereactions.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kUser;

namespace {

// The server's copy of a message this client sent: the pending item takes
// its id, sender, date, flags and content in place.
void completePending(RVModel* model, HistoryMessage* pending, tl::TLMessage& message)
{
    pending->setFailed(false);
    model->unregisterMessage(pending);
    pending->setId(message.id.value);
    pending->setSender(model->sender(message.fromId, true));
    const qint64 pendingDate = pending->date();
    pending->setDate(message.date.value);
    pending->setOutgoing(message.isOutgoing.value);
    pending->setUnread(message.isUnread.value);
    pending->setHidden(false);
    pending->setDeleted(false);
    if (tl::TL_message* plain = message.asMessage()) {
        pending->setEdited(plain->isEdited.value);
        pending->setMedia(plain->media);
    } else if (tl::TL_messageReply* reply = message.asMessageReply()) {
        pending->setEdited(reply->isEdited.value);
        pending->setMedia(reply->media);
        pending->setReplyToId(reply->replyTo.value);
    } else if (tl::TL_messageForwarded* forwarded = message.asMessageForwarded()) {
        pending->setForwardSource(model->sender(forwarded->originalFrom, true));
        pending->setMedia(forwarded->media);
    } else if (tl::TL_messageEmpty* empty = message.asMessageEmpty()) {
        pending->setHidden(empty->isHidden.value);
        pending->setDeleted(empty->isDeleted.value);
    }
    if (History* history = pending->history()) {
        history->resortMessage(pending);
        history->updateLastMessage(pending, false);
        history->replacePendingDate(pending, pendingDate);
    }
    pending->updateMediaIndex();
    pending->repaint(true);
    model->registerMessage(pending);
}

}  // namespace

void UserUpdatesHandler::handler(const up::TL_userUpdateNewMessage* update) const
{
    RVModel* m = model();
    const QSharedPointer<tl::TLMessage>& message = update->message;
    if (!m || !message)
        return;
    if (tl::TL_messageService* service = message->asMessageService())
        applyMessageAction(*service);

    const qint64 randomId = qint64(update->randomId.value);
    HistoryBaseMessage* item = nullptr;
    const SentMessage sent = m->sentMessage(randomId);
    if (sent.message) {
        // Completed only in the conversation the echo belongs to; an echo
        // that names another one is filed as a message of its own and the
        // pending one keeps waiting.
        History* pendingHistory = sent.message->history();
        if (pendingHistory && pendingHistory->peerId() == m->messagePeerId(*message)) {
            HistoryBaseMessage* copy =
                m->message(MessageKey{pendingHistory->peerId(), message->id.value});
            m->unregisterSentMessage(randomId);
            if (copy && copy != sent.message) {
                // A page brought the server's copy first: it stands for the
                // message, also as the chat's last one, and the pending item
                // goes.
                const bool wasLast = pendingHistory->lastMessage() == sent.message;
                m->unregisterMessage(sent.message);
                pendingHistory->destroyItem(sent.message);
                if (wasLast)
                    pendingHistory->updateLastMessage(copy, false);
                item = copy;
            } else {
                completePending(m, sent.message, *message);
                item = sent.message;
            }
        } else {
            updateslog::write(
                kUser, AppLog::Warn, LogNormal, orgId(),
                QStringLiteral("NewMessage: random id %1 of another conversation").arg(randomId));
        }
    }
    if (!item)
        item = m->addMessage(message, false);
    if (!item) {
        // A chat the model does not know yet: its unread count reaches the
        // totals only from the server.
        askForUnreadCounts();
        return;
    }
    History* history = item->history();
    if (!history)
        return;
    if (item->isOutgoing()) {
        history->raiseLocalReadMark(item->id());
        return;
    }
    // Raising the base recounts: a message that counts as read leaves it
    // unknown, so that it changes no unread count.
    if (item->isRead())
        return;
    history->guessLocalReadMark(item->id() - 1);
    history->updateUnreadCount();

    // No sound while the stream catches up.
    const bool presented = DesktopNotifier::instance()->notifyMessage(item, !isUpdating());
    if (presented || (context() && context()->isCurrent()))
        context()->messageReceived(history->peer(), item->id());
}

void UserUpdatesHandler::handler(const up::TL_userUpdateEditMessage* update) const
{
    RVModel* m = model();
    if (!m)
        return;
    const MessageKey key{toPeerId(update->peer), update->messageId.value};
    HistoryBaseMessage* item = m->message(key);
    if (!item) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "EditMessage: message not found");
        return;
    }
    item->setText(update->newText ? fromTLstring(update->newText->text) : QString(), false);
    if (item->isMessage()) {
        HistoryMessage* edited = item->toHistoryMessage();
        const QSharedPointer<tl::TLMessageMedia>& media = update->newMedia;
        // Media the message gains with the edit (the preview of a link now
        // in its text) is built; media it already has is refreshed.
        if (!edited->media() && media && !media->asMessageMediaEmpty())
            edited->setMedia(media);
        else
            edited->updateMedia(media);
        edited->updateMediaIndex();
    }
    item->setEdited(true);
    item->repaint(true);
    m->updateLinkedMessages(key);
    History* history = item->history();
    if (history && history->lastMessage() == item && context())
        context()->peerUpdated(history->peer(), RVPeerData::History);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateDeleteMessages* update) const
{
    if (RVModel* m = model()) {
        const PeerId peer = toPeerId(update->peer);
        m->deleteMessages(peer.type, peer.id, update->messages);
    }
}

void UserUpdatesHandler::handler(const up::TL_userUpdateHideMessages* update) const
{
    if (RVModel* m = model()) {
        const PeerId peer = toPeerId(update->peer);
        m->deleteMessages(peer.type, peer.id, update->messages);
    }
}

void UserUpdatesHandler::handler(const up::TL_userUpdateMessageReactions* update) const
{
    RVModel* m = model();
    HistoryBaseMessage* item =
        m ? m->message(MessageKey{toPeerId(update->peer), update->messageId.value}) : nullptr;
    if (!item || !item->isMessage())
        return;
    const MessageReactionList list = update->reactions
                                         ? MessageReactionList::fromProtocol(*update->reactions)
                                         : MessageReactionList();
    if (item->toHistoryMessage()->setReactions(list))
        item->repaint(true);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateDraftChanged* update) const
{
    RVModel* m = model();
    History* history = m ? m->history(toPeerId(update->peer), true) : nullptr;
    if (!history)
        return;
    std::unique_ptr<Draft> draft = Draft::fromTL(update->draft, context());
    // No server draft any more: a local draft that matched it goes too.
    if (!draft && history->isDraftSynced())
        history->setDraft(nullptr);
    history->setServerDraft(std::move(draft));
    history->setLoaded();
}

void UserUpdatesHandler::handler(const up::TL_userUpdateReadHistory* update) const
{
    const PeerId peer = toPeerId(update->peer);
    if (peer.type == PeerId::None)
        return;
    RVModel* m = model();
    History* history = m ? m->history(peer, false) : nullptr;
    if (!history) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "ReadHistory: history not found");
        if (update->unreadDelta.value != 0)
            askForUnreadCounts();
        return;
    }
    const bool inbox = update->unreadDelta.value != 0;
    history->applyReadHistory(update->readUntil.value, inbox);
    // Before its list page came, what the history counts is not what the
    // totals held for it.
    if (inbox && history->isUnreadGuessed())
        askForUnreadCounts();
    if (inbox)
        DesktopNotifier::instance()->removeNotifications(orgId(), peer, update->readUntil.value);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateDeleteHistory* update) const
{
    RVModel* m = model();
    History* history = m ? m->history(toPeerId(update->peer), false) : nullptr;
    if (!history) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "DeleteHistory: history not found");
        return;
    }
    DesktopNotifier::instance()->removeNotifications(orgId(), history->peerId(),
                                                     update->deletedUntil.value);
    history->deleteHistoryUpTo(update->deletedUntil.value);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateDeleteConversation* update) const
{
    RVModel* m = model();
    const PeerId peerId = toPeerId(update->peer);
    RVPeerData* peer = m ? m->findPeer(peerId.type, peerId.id) : nullptr;
    if (!peer) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "DeleteConversation: peer not found");
        return;
    }
    DesktopNotifier::instance()->removeNotifications(orgId(), peerId, 0x7fffffff);
    if (context()->currentPeer() == peerId)
        context()->setCurrentPeer(PeerId{}, false);
    if (RVConversationPeer* conversation = peer->toConversationPeer())
        conversation->setRole(0);
    if (peerId.type == PeerId::Chat || peerId.type == PeerId::AnonymousChat)
        m->removeConferenceCall(peerId);
    if (RVUser* user = peer->toUser())
        user->setInConversationList(false);
    History* history = m->history(peerId, false);
    if (!history) {
        updateslog::write(kUser, AppLog::Error, LogNormal, orgId(),
                          "DeleteConversation: history didn't attached");
        return;
    }
    history->reset();
}

void UserUpdatesHandler::handler(const up::TL_userUpdateEmpty*) const
{
    updateslog::write(kUser, AppLog::Error, LogNormal, orgId(), "empty update");
}

}  // namespace crv::base
