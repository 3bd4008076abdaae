#include "base/context/contextcontroller.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/filemedia.h"
#include "base/model/peerdata.h"
#include "base/model/randommessageid.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/userstatustext.h"
#include "config/appsettings.h"
#include "config/runtimeconfig.h"
#include "gui/text/emoji/emoji.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/core/interfaces.h"
#include "tl/schema/account/account.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/userstatus.h"

#include <QCoreApplication>

#include <algorithm>

namespace crv::base {

namespace {

constexpr const char kLog[] = "context::controller";

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

void logError(const char* label, const Error& error)
{
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, label, error.toString());
}

void logWarning(const char* label, const Error& error)
{
    AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal, label, error.toString());
}

// The controller's texts have a translation context of their own.
struct ControllerTexts {
    Q_DECLARE_TR_FUNCTIONS(ContextController)
};

rpc::RequestOptions sendOptions()
{
    return contextRequestTimings().request;
}

enum ErrorCode : int {
    AlreadyProcessed = 10,
    BadRequestFloodWait = 34,
    ImageFormatNotSupported = 35,
    BadRequestTooManyReactions = 66,
    ForbiddenActionForMessages = 89,
};

qint32 reactionsLimit()
{
    return std::max(config::runtimeConfig().maxUserReactionsPerMessage, 0);
}

// Takes the own reaction off an entry: an entry of one goes away.
void dropOwnReaction(MessageReactionList& list, qsizetype index)
{
    MessageReaction& entry = list[index];
    if (entry.count() <= 1) {
        list.removeAt(index);
        return;
    }
    entry.setCount(entry.count() - 1);
    entry.setChosenAt(0);
}

}  // namespace

ContextRequestTimings& contextRequestTimings()
{
    static ContextRequestTimings timings;
    return timings;
}

ContextController::ContextController(Context* context) : ContextMember(context)
{
    for (std::size_t i = 0; i < conversationsRetries_.size(); ++i) {
        conversationsRetries_[i].setSingleShot(true);
        conversationsRetries_[i].callOnTimeout(
            [this, i] { loadConversations(ConversationCategories(i)); });
    }
}

ContextController::~ContextController() = default;

IOrganizationContext* ContextController::organizationContext()
{
    return context();
}

qint32 ContextController::nextLocalMessageId()
{
    // Wraps through 0 back to the most negative id but one.
    qint32 next = qint32(quint32(localIdCounter_) + 1u);
    if (next == 0)
        next = qint32(0x80000001u);
    localIdCounter_ = next;
    return next;
}

QSharedPointer<tl::messages::TLRichText> ContextController::makeRichText(const QString& text)
{
    return QSharedPointer<tl::messages::TL_richText>::create(
        TLstring(text), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>());
}

HistoryBaseMessage* ContextController::createPendingMessage(
    RVPeerData* peer, const QString& text, const QSharedPointer<tl::TLMessageMedia>& media)
{
    if (!peer || !context())
        return nullptr;
    auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(true), TLBool(false), TLBool(false), TLint(nextLocalMessageId()),
        peer->senderId(), peer->tlPeer(), TLint(appClock()->serverTime()), makeRichText(text),
        media, TLint(0), reactions);
    return context()->model()->addMessage(message, false);
}

RVPeerData* ContextController::writablePeer(const PeerId& peer) const
{
    if (!context())
        return nullptr;
    RVPeerData* found = context()->model()->findPeer(peer.type, peer.id);
    if (!found || found->isReadOnly())
        return nullptr;
    return found;
}

quint64 ContextController::registerSent(HistoryMessage* message, RVPeerData* forwardedFrom,
                                        qint32 forwardedMessageId,
                                        const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    const quint64 randomId = RandomMessageIdGenerator::instance()->next();
    context()->model()->registerSentMessage(
        SentMessage{qint64(randomId), message, forwardedFrom, forwardedMessageId, inputMedia});
    return randomId;
}

QSharedPointer<tl::messages::TLInputMessageContent> ContextController::content(
    const QString& text, const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    if (inputMedia)
        return QSharedPointer<tl::messages::TL_inputMessageContentMedia>::create(makeRichText(text),
                                                                                 inputMedia);
    return QSharedPointer<tl::messages::TL_inputMessageContentText>::create(makeRichText(text));
}

void ContextController::sendPlain(RVPeerData* peer,
                                  const QSharedPointer<tl::messages::TLInputMessageContent>& body,
                                  quint64 randomId)
{
    auto request = QSharedPointer<tl::messages::TLPSendMessage>::create(
        peer->inputPeer(), body, TLlong(randomId), TLBool(true));
    send(request,
         rpc::RpcResultCallbackWithParam<ContextController, tl::RVLVoid, quint64>::create(
             this, nullptr, &ContextController::onSendMessageError, randomId),
         sendOptions());
}

void ContextController::sendReply(RVPeerData* peer, qint32 replyToId,
                                  const QSharedPointer<tl::messages::TLInputMessageContent>& body,
                                  quint64 randomId)
{
    auto request = QSharedPointer<tl::messages::TLPSendMessageReply>::create(
        peer->inputPeer(), TLint(replyToId), body, TLlong(randomId), TLBool(true));
    send(request,
         rpc::RpcResultCallbackWithParam<ContextController, tl::RVLVoid, quint64>::create(
             this, nullptr, &ContextController::onSendMessageError, randomId),
         sendOptions());
}

void ContextController::sendForward(RVPeerData* from, RVPeerData* to, const QList<qint32>& ids,
                                    const QList<quint64>& randomIds)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> items;
    for (qsizetype i = 0; i < ids.size(); ++i)
        items.append(QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(
            TLint(ids[i]), TLlong(randomIds[i])));
    auto request = QSharedPointer<tl::messages::TLPForwardMessages>::create(
        from->inputPeer(), to->inputPeer(), items,
        TLBool(config::appSettings().anonymousForwarding()), TLBool(true));
    send(request,
         rpc::RpcResultCallbackWithParam<ContextController, tl::RVLVoid, QList<quint64>>::create(
             this, nullptr, &ContextController::onForwardMessagesError, randomIds),
         sendOptions());
}

bool ContextController::sendMessage(const PeerId& peer, const QString& text,
                                    const QSharedPointer<tl::TLMessageMedia>& media,
                                    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    RVPeerData* target = writablePeer(peer);
    if (!target)
        return false;
    HistoryBaseMessage* filed = createPendingMessage(target, text, media);
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    if (!message)
        return false;
    // A card or place sent here goes again with it on a resend.
    const quint64 randomId = registerSent(message, nullptr, 0, inputMedia);
    sendPlain(target, content(text, inputMedia), randomId);
    context()->notifyMessageSent(target);
    return true;
}

bool ContextController::sendMediaMessage(HistoryBaseMessage* filed,
                                         const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    if (!message || !context())
        return false;
    History* history = message->history();
    RVPeerData* target = history ? history->peer() : nullptr;
    if (!target || target->isReadOnly())
        return false;
    const quint64 randomId = registerSent(message, nullptr, 0, inputMedia);
    sendPlain(target,
              QSharedPointer<tl::messages::TL_inputMessageContentMedia>::create(
                  makeRichText(message->text()), inputMedia),
              randomId);
    context()->notifyMessageSent(target);
    return true;
}

void ContextController::sendMessageReply(const PeerId& peer, qint32 replyToId, const QString& text,
                                         const QSharedPointer<tl::TLMessageMedia>& media,
                                         const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    RVPeerData* target = writablePeer(peer);
    if (!target)
        return;
    auto pending = QSharedPointer<tl::TL_messageReply>::create(
        TLBool(true), TLBool(true), TLBool(false), TLint(nextLocalMessageId()), TLint(replyToId),
        target->senderId(), target->tlPeer(), TLint(appClock()->serverTime()), makeRichText(text),
        media, TLint(0), QSharedPointer<tl::reactions::TL_messageReactions>::create());
    HistoryBaseMessage* filed = context()->model()->addMessage(pending, false);
    HistoryMessage* message = filed ? filed->toHistoryMessage() : nullptr;
    if (!message)
        return;
    const quint64 randomId = registerSent(message, nullptr, 0, inputMedia);
    sendReply(target, replyToId, content(text, inputMedia), randomId);
    context()->notifyMessageSent(target);
}

void ContextController::sendContact(const PeerId& destination, const PeerId& contact)
{
    if (!context())
        return;
    RVUser* user = context()->model()->user(qint32(contact.id));
    if (!user || (!user->isContact() && !user->isSelf()))
        return;
    QString phone = user->phone();
    if (!phone.isEmpty() && !phone.startsWith(QLatin1Char('+')))
        phone.prepend(QLatin1Char('+'));
    auto media = QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring(phone), TLstring(user->email()), TLstring(user->firstName()),
        TLstring(user->lastName()), TLint(qint32(user->id())));
    auto inputMedia = QSharedPointer<tl::TL_inputMediaContact>::create(
        TLstring(phone), TLstring(user->email()), TLstring(user->firstName()),
        TLstring(user->lastName()));
    if (!sendMessage(destination, QString(), media, inputMedia))
        AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                                 "sendContact() sendMessage failed");
}

void ContextController::editMessage(const PeerId& peer, qint32 messageId, const QString& text,
                                    const QSharedPointer<tl::TLInputMedia>& inputMedia)
{
    RVPeerData* target = writablePeer(peer);
    if (!target)
        return;
    auto request = QSharedPointer<tl::messages::TLPEditMessage>::create(
        target->inputPeer(), TLint(messageId), content(text, inputMedia), TLBool(false));
    send(request,
         rpc::RpcResultCallback<ContextController, tl::RVLVoid>::create(
             this, nullptr, &ContextController::onEditMessageError),
         sendOptions());
}

void ContextController::forwardMessages(const PeerId& source, const PeerId& destination,
                                        const QList<HistoryMessage*>& messages)
{
    if (!context())
        return;
    RVModel* model = context()->model();
    RVPeerData* from = model->findPeer(source.type, source.id);
    RVPeerData* to = model->findPeer(destination.type, destination.id);
    if (!from || !to || to->isReadOnly())
        return;
    const bool showSource =
        !config::appSettings().anonymousForwarding() && !from->isAnonymousChat();

    QList<qint32> ids;
    QList<quint64> randomIds;
    for (HistoryMessage* message : messages) {
        // A message deleted since it was chosen would leave an empty copy
        // and an id the server refuses.
        if (!message || message->isDeleted())
            continue;
        const qint32 localId = nextLocalMessageId();
        HistoryMessage* copy =
            showSource ? model->addForwardedMessage(to->type(), to->id(), localId,
                                                    message->author(), message)
                       : model->addForwardedMessage(to->type(), to->id(), localId, message);
        if (!copy)
            continue;
        ids.append(message->id());
        randomIds.append(registerSent(copy, from, message->id()));
    }
    // Every message went since it was chosen: no empty forward goes out.
    if (ids.isEmpty() && !messages.isEmpty())
        return;
    sendForward(from, to, ids, randomIds);
    context()->notifyMessageSent(to);
}

bool ContextController::resendMessage(HistoryMessage* message)
{
    // A message with the server's id went out already; a failed download of
    // its file marks it failed too, but sends nothing again.
    if (!message || !context() || !message->isFailed() || !message->isPending())
        return false;
    RVMediaData* media =
        message->hasMedia() && message->media() ? message->media()->mediaData() : nullptr;
    // A file not uploaded yet (its upload running or failed) is uploaded
    // first; the message goes out when that upload finishes.
    if (media && (media->isUploading() || context()->isUploadFailed(quint64(media->id())))) {
        media->retryUpload();
        return true;
    }
    // So is every photo of a gallery not uploaded yet; the gallery goes out
    // once the last of them has.
    if (!media && message->hasMedia() && message->media()) {
        bool waiting = false;
        for (RVMediaData* photo : message->media()->mediaDataList()) {
            if (!photo)
                continue;
            if (context()->isUploadFailed(quint64(photo->id()))) {
                photo->retryUpload();
                waiting = true;
            } else if (photo->isUploading()) {
                waiting = true;
            }
        }
        if (waiting)
            return true;
    }
    History* history = message->history();
    RVPeerData* target = history ? history->peer() : nullptr;
    if (!target || target->isReadOnly())
        return false;

    RVModel* model = context()->model();
    const SentMessage record = model->sentMessageFor(message);
    const bool known = record.randomId != 0 && record.message;
    // A file uploaded from here goes again as the upload it was sent with.
    QSharedPointer<tl::TLInputMedia> inputMedia = known ? record.inputMedia : nullptr;
    if (!inputMedia && media)
        inputMedia = media->toInputMedia();
    const auto body = content(message->text(), inputMedia);

    // A copy goes again only with its source conversation and the id it had
    // there; neither is ever guessed.
    if (message->isForwarded() &&
        (!known || !record.forwardedFrom || record.forwardedMessageId == 0))
        return false;
    // Cleared before the send: a request refused at once marks it failed again.
    message->setFailed(false);
    showSendState(message);
    if (message->isForwarded()) {
        sendForward(record.forwardedFrom, target, {record.forwardedMessageId},
                    {quint64(record.randomId)});
    } else {
        const quint64 randomId =
            known ? quint64(record.randomId) : registerSent(message, nullptr, 0);
        if (message->isReply())
            sendReply(target, message->replyToId(), body, randomId);
        else
            sendPlain(target, body, randomId);
    }
    context()->notifyMessageSent(target);
    return true;
}

void ContextController::showSendState(HistoryMessage* message)
{
    // The chat row shows its last message's failed mark or clock.
    History* history = message->history();
    if (history && history->lastMessage() == message)
        context()->peerUpdated(history->peer(), RVPeerData::History);
}

void ContextController::markFailed(const Error& error, quint64 randomId)
{
    if (!context())
        return;
    RVModel* model = context()->model();
    const SentMessage record = model->sentMessage(qint64(randomId));
    if (record.randomId != 0 && record.message) {
        record.message->setFailed(true);
        if (History* history = record.message->history()) {
            history->itemResized(record.message, false);
            showSendState(record.message);
        }
    }
    if (error.isTemporary())
        return;
    model->unregisterSentMessage(qint64(randomId));
    // The failed message stays known under an id the server has not seen:
    // its history puts it back when it loads its newest messages again, and
    // a forwarded copy keeps the source that a resend needs.
    if (record.randomId != 0 && record.message)
        registerSent(record.message, record.forwardedFrom, record.forwardedMessageId,
                     record.inputMedia);
}

void ContextController::onSendMessageError(Error error, quint64 randomId)
{
    logError("TLPSendMessage", error);
    // Re-seeded first: the failed message's new id must not repeat one the
    // server has seen.
    if (error.code() == AlreadyProcessed)
        RandomMessageIdGenerator::instance()->reset(true);
    markFailed(error, randomId);
    if (error.code() == ImageFormatNotSupported)
        UiFacade::instance()->showInfo(ControllerTexts::tr("Image format is not supported."),
                                       QString());
}

void ContextController::onForwardMessagesError(Error error, QList<quint64> randomIds)
{
    logError("TLPForwardMessages", error);
    if (error.code() == AlreadyProcessed)
        RandomMessageIdGenerator::instance()->reset(true);
    for (quint64 randomId : randomIds)
        markFailed(error, randomId);
}

void ContextController::onEditMessageError(Error error)
{
    logError("TLPEditMessage", error);
    if (!context() || !context()->isCurrent())
        return;
    if (error.code() == ForbiddenActionForMessages)
        UiFacade::instance()->showInfo(
            ControllerTexts::tr("Message wasn't changed due to a limitation"), QString());
    else
        UiFacade::instance()->showError(ControllerTexts::tr("An error occured. Please try again."),
                                        QString());
}

void ContextController::sendReaction(const PeerId& peer, qint32 messageId, const emoji::One* emoji)
{
    if (!context() || !emoji)
        return;
    RVModel* model = context()->model();
    RVPeerData* target = model->findPeer(peer.type, peer.id);
    if (!target || target->isReadOnly())
        return;
    HistoryBaseMessage* item = model->message(MessageKey{peer, messageId});
    if (!item || !item->isMessage())
        return;
    HistoryMessage* message = item->toHistoryMessage();
    if (!message)
        return;

    MessageReactionList own = message->reactions();
    std::stable_sort(own.begin(), own.end(),
                     [](const MessageReaction& a, const MessageReaction& b) {
                         return a.chosenAt() > b.chosenAt();
                     });
    bool removing = false;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReaction>> reactions;
    for (const MessageReaction& entry : std::as_const(own)) {
        if (!entry.isChosen())
            continue;
        if (entry.emoticon() == emoji->text) {
            removing = true;
            continue;
        }
        reactions.append(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(entry.emoticon())));
    }
    if (!removing) {
        reactions.prepend(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoji->text)));
        // The oldest own reactions fall off the end.
        const qint32 limit = reactionsLimit();
        if (reactions.size() > limit)
            reactions.resize(limit);
    }

    auto request = QSharedPointer<tl::messages::TLPSendReaction>::create(
        target->inputPeer(), TLint(messageId), reactions);
    // The message stays valid while the request is held: a reset cancels the
    // requests before the model frees its messages.
    send(request,
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [this, emoji, removing, message](QSharedPointer<tl::RVLVoid>) {
                 onReactionSent(emoji, removing, message);
             },
             [this](Error error) { onReactionError(error); }),
         sendOptions());
}

void ContextController::onReactionSent(const emoji::One* emoji, bool removing,
                                       HistoryMessage* message)
{
    MessageReactionList list = message->reactions();
    const auto found = std::find_if(list.cbegin(), list.cend(), [emoji](const MessageReaction& r) {
        return r.emoticon() == emoji->text;
    });
    const qsizetype index = found == list.cend() ? -1 : qsizetype(found - list.cbegin());
    if (removing) {
        if (index < 0 || !list[index].isChosen())
            return;
        dropOwnReaction(list, index);
    } else if (index < 0) {
        // At the limit the first own reaction from the last allowed place on
        // gives way to the new one.
        const qint32 limit = reactionsLimit();
        for (qsizetype i = 0; i < list.size() && list[i].isChosen(); ++i) {
            if (i >= limit - 1) {
                dropOwnReaction(list, i);
                break;
            }
        }
        list.prepend(MessageReaction(emoji->text, 1, appClock()->serverTime()));
    } else {
        MessageReaction& entry = list[index];
        entry.setCount(entry.count() + 1);
        entry.setChosenAt(appClock()->serverTime());
    }
    if (message->setReactions(list)) {
        if (History* history = message->history())
            history->itemResized(message, true);
    }
}

void ContextController::onReactionError(Error error)
{
    logError("TLPSendReaction", error);
    if (error.code() == BadRequestTooManyReactions)
        UiFacade::instance()->showError(ControllerTexts::tr("Message reactions limit reached."),
                                        QString());
    else
        UiFacade::instance()->showError(QStringLiteral("An error occured. Please try again."),
                                        QString());
}

void ContextController::reset()
{
    statusOp_.cancel();
    contactsOp_.cancel();
    contactsState_ = NotLoaded;
    for (std::size_t i = 0; i < conversationsOps_.size(); ++i) {
        conversationsRetries_[i].stop();
        conversationsOps_[i].cancel();
        conversationsStates_[i] = NotLoaded;
    }
    cancelAllRequests();
}

void ContextController::loadContacts()
{
    if (!context() || context()->isTemporary() || contactsState_ != NotLoaded ||
        !contactsOp_.isFinished())
        return;
    auto request = QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring());
    contactsOp_ =
        send(request,
             rpc::RpcResultCallback<ContextController, tl::contacts::TLContacts>::create(
                 this, &ContextController::onContactsLoaded, &ContextController::onContactsError),
             sendOptions());
}

void ContextController::onContactsLoaded(QSharedPointer<tl::contacts::TLContacts> contacts)
{
    if (tl::contacts::TL_contacts* full = contacts ? contacts->asContacts() : nullptr)
        context()->model()->addUsers(full->users, true);
    else if (contacts && contacts->asContactsNotModified())
        AppLog::instance()->msgv(kLog, AppLog::Info, true, LogExtended,
                                 "TLPGetContacts: not modified");
    contactsState_ = Loaded;
    sendStatuses();
}

void ContextController::onContactsError(Error error)
{
    if (error.isTemporary()) {
        logWarning("TLPGetContacts", error);
        loadContacts();
        return;
    }
    logError("TLPGetContacts", error);
    UiFacade::instance()->showError(ControllerTexts::tr("Error during the contacts loading."),
                                    QString());
    contactsState_ = LoadFailed;
}

void ContextController::reloadStatuses()
{
    if (!context() || context()->isTemporary() || contactsState_ != Loaded)
        return;
    sendStatuses();
}

void ContextController::sendStatuses()
{
    send(QSharedPointer<tl::contacts::TLPGetStatuses>::create(),
         rpc::RpcResultCallback<ContextController, tl::TLUsersStatuses>::create(
             this, &ContextController::onStatusesLoaded, &ContextController::onStatusesError),
         sendOptions());
}

void ContextController::onStatusesLoaded(QSharedPointer<tl::TLUsersStatuses> statuses)
{
    tl::TL_usersStatuses* list = statuses ? statuses->asUsersStatuses() : nullptr;
    if (!list)
        return;
    for (const auto& item : list->statuses) {
        tl::TL_userStatusContainer* container = item ? item->asUserStatusContainer() : nullptr;
        if (!container)
            continue;
        RVUser* user = context()->model()->user(container->userId.value);
        if (!user)
            continue;
        user->setStatus(RVUserStatus::timeOf(container->status.data()));
        context()->peerUpdated(user, RVPeerData::Status);
    }
}

void ContextController::onStatusesError(Error error)
{
    if (error.isTemporary()) {
        logWarning("TLPGetStatuses", error);
        sendStatuses();
        return;
    }
    logError("TLPGetStatuses", error);
    UiFacade::instance()->showError(ControllerTexts::tr("Error during the contacts loading."),
                                    QString());
}

qint32 ContextController::conversationsLoadState(ConversationCategories category) const
{
    const auto index = std::size_t(category);
    return index < conversationsStates_.size() ? conversationsStates_[index] : LoadFailed;
}

void ContextController::loadConversations(ConversationCategories category)
{
    const auto index = std::size_t(category);
    if (!context() || context()->isTemporary() || index >= conversationsStates_.size() ||
        conversationsStates_[index] != NotLoaded || !conversationsOps_[index].isFinished())
        return;
    conversationsRetries_[index].stop();
    auto request = QSharedPointer<tl::conversation::TLPGetConversations>::create(
        TLint(context()->model()->conversationsOffset(uint(index))), TLint(30),
        RVPeerData::conversationsFilters(category));
    conversationsOps_[index] = send(
        request,
        rpc::RpcResultCallbackWithParam<
            ContextController, tl::conversation::TLConversations,
            ConversationCategories>::create(this, &ContextController::onConversationsLoaded,
                                            &ContextController::onConversationsError, category),
        sendOptions());
}

void ContextController::onConversationsLoaded(
    QSharedPointer<tl::conversation::TLConversations> page, ConversationCategories category)
{
    const auto index = std::size_t(category);
    if (!page || index >= conversationsStates_.size())
        return;
    RVModel* model = context()->model();
    const qint32 before = model->conversationsOffset(uint(index));
    model->addPeers(page->mentionedUserEntities);
    model->parseConversations(page->conversations, uint(index));
    model->addMessages(page->messages, false);
    for (const auto& settings : page->notifySettings) {
        if (tl::TL_userNotifySettings* entry =
                settings ? settings->asUserNotifySettings() : nullptr)
            model->updateNotifySettings(*entry);
    }
    if (page->asConversationsSlice()) {
        if (model->conversationsOffset(uint(index)) != before)
            return;
        AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                                 "TLPGetConversations: min top message date has not changed");
        UiFacade::instance()->showError(ControllerTexts::tr("Failed to load conversations."),
                                        QString());
        conversationsStates_[index] = LoadFailed;
        return;
    }
    conversationsStates_[index] = Loaded;
}

void ContextController::onConversationsError(Error error, ConversationCategories category)
{
    const auto index = std::size_t(category);
    if (error.isTemporary()) {
        logWarning("TLPGetConversations", error);
        if (index < conversationsRetries_.size())
            conversationsRetries_[index].start(error.code() == BadRequestFloodWait
                                                   ? contextRequestTimings().conversationsFloodRetry
                                                   : contextRequestTimings().conversationsRetry);
        return;
    }
    logError("TLPGetConversations", error);
    UiFacade::instance()->showError(ControllerTexts::tr("Failed to load conversations."),
                                    QString());
    if (index < conversationsStates_.size())
        conversationsStates_[index] = LoadFailed;
}

void ContextController::updateMyStatus(OnlineStatus status)
{
    if (!context() || context()->isTemporary())
        return;
    sendStatus(status);
}

void ContextController::sendStatus(OnlineStatus status)
{
    auto request = QSharedPointer<tl::account::TLPUpdateStatus>::create(TLBool(status != Online));
    statusOp_ = send(request,
                     rpc::RpcCallbackEx<tl::RVLVoid>::create([](QSharedPointer<tl::RVLVoid>) {},
                                                             [this, status](Error error) {
                                                                 logError("TLPUpdateStatus", error);
                                                                 if (error.isTemporary())
                                                                     updateMyStatus(status);
                                                             }),
                     contextRequestTimings().status);
}

}  // namespace crv::base
