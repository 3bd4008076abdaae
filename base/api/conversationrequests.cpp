// Read status, conversation information, membership, joining and editing.

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "net/error.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <QCoreApplication>

namespace crv::base {

// The values of a channel request, handed to its reply handlers.
struct ChannelReqParams {
    QString title;
    QString about;
    QString alias;
    bool isPrivate = true;
    qint64 channelId = 0;
};

namespace {

using InputUsers = tl::core::TLptrVector<tl::TLInputUser>;

// Error codes of deleting a conversation that still has members.
constexpr int kChannelNonEmpty = 22;
constexpr int kChatNonEmpty = 23;
// The members dialog adding members.
constexpr int kAddMembersMode = 1;

// The request API's texts share one translation context.
struct ApiTexts {
    Q_DECLARE_TR_FUNCTIONS(ApiWrapper)
};

// The channel input peer a channel stores; null for any other kind.
const tl::TL_inputPeerChannel* channelInputPeer(const RVChannel* channel)
{
    const QSharedPointer<tl::TLInputPeer> peer = channel->inputPeer();
    return peer ? peer->asInputPeerChannel() : nullptr;
}

// A new channel input peer from the channel's own.
QSharedPointer<tl::TLInputPeer> copyOf(const tl::TL_inputPeerChannel* peer)
{
    return QSharedPointer<tl::TL_inputPeerChannel>::create(peer->channelId, peer->accessHash);
}

// The model's input users of the ids it knows, in the set's order.
InputUsers knownInputUsers(const Context* context, const QSet<qint64>& userIds)
{
    InputUsers users;
    for (qint64 id : userIds) {
        if (const RVUser* user = context ? context->model()->user(id) : nullptr)
            users.append(user->inputUser());
    }
    return users;
}

void writeError(const char* line)
{
    AppLog::instance()->msgv("api", AppLog::Error, true, LogNormal, line);
}

// Writes the line, then shows `message` in an error box.
ApiWrapper::Failed withErrorBox(ApiWrapper::Failed line, const char* message)
{
    return [line = std::move(line), message](const Error& error) {
        line(error);
        UiFacade::instance()->showError(ApiTexts::tr(message), QString());
    };
}

}  // namespace

void ApiWrapper::requestFullConversationInfo(const RVConversationPeer* conversation)
{
    using Request = tl::conversation::TLPGetFullConversation;
    using Answer = Request::Answer;
    send(make<Request>(conversation->inputPeer(), tl::core::TLint(conversation->version())),
         rpc::makeCallback<Answer>(
             [this](QSharedPointer<Answer> answer) {
                 if (answer && context_)
                     context_->model()->addConversationFull(*answer);
             },
             commonErrorLine<Request>()));
}

void ApiWrapper::getPeer(const QSharedPointer<tl::TLInputPeer>& peer)
{
    using Request = tl::conversation::TLPGetPeers;
    using Answer = Request::Answer;
    tl::core::TLptrVector<tl::TLInputPeer> peers;
    peers.append(peer);
    send(make<Request>(std::move(peers)),
         rpc::makeCallback<Answer>(
             [this](QSharedPointer<Answer> answer) {
                 tl::conversation::TL_getPeersResponse* response =
                     answer ? answer->asGetPeersResponse() : nullptr;
                 if (response && context_)
                     context_->model()->addPeers(response->mentionedUserEntities);
             },
             commonErrorLine<Request>()));
}

void ApiWrapper::clearPeerHistory(const RVPeerData* peer)
{
    const History* history = peer->history();
    if (!history || history->isEmpty()) {
        writeError("clearPeerHistory() peer without active history");
        return;
    }
    fireAndForget<tl::messages::TLPDeleteHistory>(peer->inputPeer(),
                                                  tl::core::TLint(history->maxLoadedId()));
}

void ApiWrapper::deleteConversation(const RVPeerData* peer, qint32 messageId, bool flag)
{
    using Request = tl::conversation::TLPDeleteConversation;
    send(make<Request>(peer->inputPeer(), tl::core::TLint(messageId), tl::core::TLBool(flag)),
         rpc::makeErrorCallback([this](const Error& error) {
             logError(QLatin1String(Request::kClassName), error);
             if (error.code() == kChatNonEmpty && context_ && context_->isCurrent())
                 UiFacade::instance()->showInfo(
                     ApiTexts::tr("Please remove all members from the chat before delete."),
                     QString());
         }));
}

void ApiWrapper::deleteChannel(const RVChannel* channel)
{
    const tl::TL_inputPeerChannel* peer = channelInputPeer(channel);
    if (!peer) {
        writeError("deleteChannel() inputPeer not a channel");
        return;
    }
    using Request = tl::conversation::TLPDeleteChannel;
    send(make<Request>(copyOf(peer)), rpc::makeErrorCallback([this](const Error& error) {
             logError(QLatin1String(Request::kClassName), error);
             if (error.code() == kChannelNonEmpty && context_ && context_->isCurrent())
                 UiFacade::instance()->showInfo(
                     ApiTexts::tr("Please remove all members from the channel before delete."),
                     QString());
         }));
}

void ApiWrapper::editChatDemocracy(const RVChat* chat, bool democracy)
{
    fireAndForget<tl::conversation::TLPEditChatDemocracy>(
        QSharedPointer<tl::TL_inputPeerChat>::create(tl::core::TLint(qint32(chat->peerId().id))),
        tl::core::TLBool(democracy));
}

void ApiWrapper::addConversationUsers(const RVConversationPeer* conversation,
                                      const QSet<qint64>& userIds)
{
    InputUsers users;
    for (qint64 id : userIds) {
        if (const RVUser* user = context_ ? context_->model()->user(id) : nullptr)
            users.append(QSharedPointer<tl::TL_inputUser>::create(
                low32(id), tl::core::TLlong(quint64(user->accessHash()))));
    }
    fireAndForget<tl::conversation::TLPAddConversationUsers>(conversation->inputPeer(),
                                                             std::move(users));
}

void ApiWrapper::deleteConversationUser(const RVConversationPeer* conversation, const RVUser* user)
{
    InputUsers users;
    users.append(user->inputUser());
    fireAndForget<tl::conversation::TLPDeleteConversationUsers>(conversation->inputPeer(),
                                                                std::move(users));
}

void ApiWrapper::joinConversation(const RVConversationPeer* conversation)
{
    if (conversation->isPublic()) {
        InputUsers self;
        self.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        send(make<tl::conversation::TLPAddConversationUsers>(conversation->inputPeer(),
                                                             std::move(self)),
             errorLine(QStringLiteral("TLPAddConversationUsers(userSelf)")));
        return;
    }
    if (const RVChat* chat = conversation->isChat() ? conversation->toChat() : nullptr)
        send(make<tl::conversation::TLPJoinConversation>(tl::core::TLstring(chat->inviteHash())),
             errorLine(QStringLiteral("TLPJoinConversation(token)")));
}

void ApiWrapper::editConversationAdmins(const RVConversationPeer* conversation,
                                        const QSet<qint64>& userIds, bool admin)
{
    QSharedPointer<tl::TLInputRole> role;
    if (admin)
        role = QSharedPointer<tl::TL_inputRoleAdmin>::create();
    else
        role = QSharedPointer<tl::TL_inputRoleRegular>::create();

    if (conversation->isAnonymousChat()) {
        tl::core::TLvector<tl::core::TLlong> ids;
        for (qint64 id : userIds)
            ids.append(tl::core::TLlong(quint64(id)));
        if (!ids.isEmpty())
            fireAndForget<tl::anonymous::TLPUpdateAnonymousConversationStaff>(
                conversation->inputPeer(), std::move(ids), role);
        return;
    }
    InputUsers users;
    for (qint64 id : userIds) {
        const RVUser* user = context_ ? context_->model()->user(id) : nullptr;
        if (user)
            users.append(user->inputUser());
        else
            writeError("editConversationAdmins() user not found");
    }
    if (!users.isEmpty())
        fireAndForget<tl::conversation::TLPUpdateConversationStaff>(conversation->inputPeer(),
                                                                    std::move(users), role);
}

void ApiWrapper::editConversationTitle(const RVConversationPeer* conversation, const QString& title)
{
    fireAndForget<tl::conversation::TLPEditConversationTitle>(conversation->inputPeer(),
                                                              tl::core::TLstring(title));
}

void ApiWrapper::editConversationPhoto(const RVConversationPeer* conversation,
                                       const QSharedPointer<tl::TLInputPhoto>& photo)
{
    fireAndForget<tl::conversation::TLPEditConversationPhoto>(conversation->inputPeer(), photo,
                                                              automaticCrop());
}

void ApiWrapper::editChannelSignatures(const RVChannel* channel, bool signatures)
{
    const tl::TL_inputPeerChannel* peer = channelInputPeer(channel);
    if (!peer) {
        writeError("editChannelSignatures() inputPeer not a channel");
        return;
    }
    fireAndForget<tl::conversation::TLPEditChannelSignatures>(copyOf(peer),
                                                              tl::core::TLBool(signatures));
}

void ApiWrapper::updateConversationAlias(const RVPeerData* conversation, const QString& alias)
{
    QSharedPointer<tl::alias::TLAliasType> type;
    QString line;
    const qint64 id = conversation->peerId().id;
    if (conversation->isChat()) {
        type = QSharedPointer<tl::alias::TL_aliasTypeChat>::create(tl::core::TLint(qint32(id)));
        line = QStringLiteral("TLPUpdateAlias(TL_aliasTypeChat)");
    } else if (conversation->isChannel()) {
        type = QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(tl::core::TLint(qint32(id)));
        line = QStringLiteral("TLPUpdateAlias(TL_aliasTypeChannel)");
    } else if (conversation->isAnonymousChat()) {
        type = QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(
            tl::core::TLlong(quint64(id)));
        line = QStringLiteral("TLPUpdateAlias(TL_aliasTypeAnonymousChat)");
    } else {
        return;
    }
    send(make<tl::alias::TLPUpdateAlias>(type, tl::core::TLstring(alias)), errorLine(line));
}

void ApiWrapper::createPrivateChat(const QString& title, const QSet<qint64>& userIds)
{
    createChat(QSharedPointer<tl::conversation::TL_inputChatPrivate>::create(
        knownInputUsers(context_, userIds), tl::core::TLstring(title), tl::core::TLBool(true)));
}

void ApiWrapper::createPublicChat(const QString& title, const QSet<qint64>& userIds,
                                  const QString& alias)
{
    createChat(QSharedPointer<tl::conversation::TL_inputChatPublic>::create(
        knownInputUsers(context_, userIds), tl::core::TLstring(title), tl::core::TLstring(alias)));
}

void ApiWrapper::createChat(const QSharedPointer<tl::conversation::TLInputChat>& chat)
{
    using Request = tl::conversation::TLPCreateChat;
    using Answer = Request::Answer;
    send(make<Request>(chat), rpc::makeCallback<Answer>(
                                  [this](QSharedPointer<Answer> answer) {
                                      tl::conversation::TL_createChatResponse* created =
                                          answer ? answer->asCreateChatResponse() : nullptr;
                                      if (created && created->chat && context_)
                                          context_->model()->addChat(created->chat);
                                  },
                                  commonErrorLine<Request>()));
}

void ApiWrapper::getMessageReadStatus(const QSharedPointer<tl::TLInputPeer>& peer, int messageId)
{
    sendAnswerIgnored<tl::messages::TLPGetMessageReadStatus>(peer, tl::core::TLint(messageId));
}

AbstractAsyncOp ApiWrapper::joinConversationByToken(const QString& token, Done onSuccess,
                                                    Failed onFailure)
{
    using Request = tl::conversation::TLPJoinConversation;
    return send(make<Request>(tl::core::TLstring(token)),
                completion<Request::Answer>(std::move(onSuccess), std::move(onFailure)));
}

AbstractAsyncOp ApiWrapper::joinAnonymousConversationByToken(const QString& token,
                                                             const QString& name, Done onSuccess,
                                                             Failed onFailure)
{
    using Request = tl::anonymous::TLPJoinAnonymousConversationByToken;
    return send(make<Request>(tl::core::TLstring(token), tl::core::TLstring(name)),
                completion<Request::Answer>(std::move(onSuccess), std::move(onFailure)));
}

void ApiWrapper::deleteAnonymousConversationUser(const RVConversationPeer* conversation,
                                                 const anonymous::RVAnonymousUser* user)
{
    tl::core::TLvector<tl::core::TLlong> ids;
    ids.append(tl::core::TLlong(quint64(user->id())));
    fireAndForget<tl::anonymous::TLPDeleteAnonymousConversationUsers>(conversation->inputPeer(),
                                                                      std::move(ids));
}

void ApiWrapper::suspendAnonymousChat(const anonymous::RVAnonymousChat* chat)
{
    using Request = tl::anonymous::TLPSuspendAnonymousChat;
    send(make<Request>(chat->inputPeer()),
         rpc::makeCallback<Request::Answer>(
             [](QSharedPointer<Request::Answer>) {},
             withErrorBox(commonErrorLine<Request>(),
                          QT_TRANSLATE_NOOP("ApiWrapper", "Failed to suspend anonymous chat."))));
}

void ApiWrapper::resumeAnonymousChat(const anonymous::RVAnonymousChat* chat)
{
    using Request = tl::anonymous::TLPResumeAnonymousChat;
    send(make<Request>(chat->inputPeer()),
         rpc::makeCallback<Request::Answer>(
             [](QSharedPointer<Request::Answer>) {},
             withErrorBox(commonErrorLine<Request>(),
                          QT_TRANSLATE_NOOP("ApiWrapper", "Failed to resume anonymous chat."))));
}

void ApiWrapper::createChannel(const QString& title, const QString& about, bool isPrivate,
                               const QString& alias)
{
    using Request = tl::conversation::TLPCreateChannel;
    using Answer = Request::Answer;
    using Callback = rpc::RpcResultCallbackWithParamEx<Answer, ChannelReqParams>;
    ChannelReqParams params{title, about, alias, isPrivate, 0};
    send(make<Request>(tl::core::TLstring(title), tl::core::TLstring(about),
                       tl::core::TLBool(isPrivate), tl::core::TLstring(alias),
                       tl::core::TLvector<tl::core::TLint>()),
         Callback::create(
             [this](QSharedPointer<Answer> answer, ChannelReqParams asked) {
                 tl::conversation::TL_createChannelResponse* created =
                     answer ? answer->asCreateChannelResponse() : nullptr;
                 if (created && context_)
                     addCreatedChannel(*created, asked);
             },
             [](Error error, ChannelReqParams) {
                 logError(QLatin1String(Request::kClassName), error);
             },
             params));
}

void ApiWrapper::addCreatedChannel(const tl::conversation::TL_createChannelResponse& created,
                                   const ChannelReqParams& asked)
{
    auto record = QSharedPointer<tl::TL_channel>::create();
    record->id = created.channelId;
    record->title = tl::core::TLstring(asked.title);
    record->alias = tl::core::TLstring(asked.alias);
    record->role = QSharedPointer<tl::TL_roleCreator>::create();
    record->signatures = tl::core::TLBool(false);
    record->verified = tl::core::TLBool(true);
    record->restricted = tl::core::TLBool(asked.isPrivate);
    record->accessHash = created.accessHash;
    record->pinnedMsgId = tl::core::TLint(0);
    record->photo = QSharedPointer<tl::TL_photoEmpty>::create();
    record->participantsCount = tl::core::TLint(1);
    record->version = tl::core::TLint(0);
    record->about = tl::core::TLstring(asked.about);
    record->createdAt = tl::core::TLint(appClock()->serverTime());
    record->isListed = tl::core::TLBool(false);
    record->isFavorite = tl::core::TLBool(false);
    record->isLiked = tl::core::TLBool(false);
    record->favoritesCount = tl::core::TLint(0);
    record->likesCount = tl::core::TLint(0);
    record->categoryIds.append(tl::core::TLint(0));

    RVModel* model = context_->model();
    model->addChannel(record);
    RVChannel* channel = model->channel(qint64(created.channelId.value));
    if (!channel || !context_->isCurrent())
        return;
    context_->setCurrentPeer(channel->peerId(), false);
    UiFacade::instance()->showConversationMembersDialog(channel, kAddMembersMode, true, false);
}

void ApiWrapper::editChannelInfo(const RVChannel* channel, const QString& title,
                                 const QString& about)
{
    const tl::TL_inputPeerChannel* peer = channelInputPeer(channel);
    if (!peer) {
        writeError("editChannelInfo() inputPeer not a channel");
        return;
    }
    using Request = tl::conversation::TLPEditChannelInfo;
    using Answer = Request::Answer;
    using Callback = rpc::RpcResultCallbackWithParamEx<Answer, ChannelReqParams>;
    ChannelReqParams params{title, about, QString(), true, channel->peerId().id};
    send(make<Request>(copyOf(peer), tl::core::TLstring(title), tl::core::TLstring(about),
                       tl::core::TLvector<tl::core::TLint>()),
         Callback::create(
             [this](QSharedPointer<Answer> answer, ChannelReqParams asked) {
                 tl::conversation::TL_editChannelInfoResponse* edited =
                     answer ? answer->asEditChannelInfoResponse() : nullptr;
                 RVChannel* known =
                     edited && context_ ? context_->model()->channel(asked.channelId) : nullptr;
                 if (!known || !known->isOlderThan(edited->version.value))
                     return;
                 known->setTitle(asked.title);
                 known->setAbout(asked.about);
                 context_->peerUpdated(known, RVPeerData::Name | RVPeerData::Info);
             },
             [](Error error, ChannelReqParams) {
                 logError(QLatin1String(Request::kClassName), error);
             },
             params));
}

}  // namespace crv::base
