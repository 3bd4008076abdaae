#pragma once

#include "app/core/asyncop.h"
#include "base/context/contextmember.h"
#include "base/model/peerdata.h"
#include "base/values/peerid.h"
#include "net/rpcsender.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <array>

namespace tl {
class RVLVoid;
class TLInputMedia;
class TLMessageMedia;
class TLUsersStatuses;
}  // namespace tl
namespace tl::contacts {
class TLContacts;
}
namespace tl::conversation {
class TLConversations;
}
namespace tl::messages {
class TLInputMessageContent;
class TLRichText;
}  // namespace tl::messages

namespace crv {

class Error;

namespace emoji {
struct One;
}

// The own presence as the status timer reports it.
enum OnlineStatus : qint32 {
    Online = 1,
    Offline = 2,
};

namespace base {

class HistoryBaseMessage;
class HistoryMessage;

// The send options of a context's own requests: time-out per send in ms and
// how many sends. Tests may shrink them before sending.
struct ContextRequestTimings {
    rpc::RequestOptions request{5000, 3};
    rpc::RequestOptions status{2000, 3};
    // A conversation page that failed for a passing reason is asked again
    // after this long; after a flood error after the longer wait.
    qint32 conversationsRetry = 2000;
    qint32 conversationsFloodRetry = 20000;
};

// The process-wide record.
ContextRequestTimings& contextRequestTimings();

// The messages and lists of one context on the server: every outgoing
// message is filed as a pending copy (negative local id, random id record in
// the model) before its request goes out; the echo from the update stream
// confirms it, the error handlers here mark it failed. Loads the contacts,
// their statuses and the conversation pages, and reports the own presence.
// GUI thread only; after reset or destruction no handler runs.
class ContextController : public ContextMember, public rpc::RpcSenderInContext {
public:
    // Load states of the contacts and of each conversation category.
    enum LoadState : qint32 {
        NotLoaded = 0,   // not loaded yet or running; more pages may come
        Loaded = 1,      // complete
        LoadFailed = 2,  // no further load until reset
    };

    explicit ContextController(Context* context);
    // The operation handles go without cancelling; the sender then cancels
    // whatever is pending.
    ~ContextController() override;

    // The bound context's organisation; null when unbound.
    IOrganizationContext* organizationContext() override;

    // Negative, starting at -2147483646; after -1 comes -2147483647.
    qint32 nextLocalMessageId();

    // Files a pending own message (text, optional media for the local copy)
    // in the peer's history; null for a null peer or when the model drops it.
    HistoryBaseMessage* createPendingMessage(RVPeerData* peer, const QString& text,
                                             const QSharedPointer<tl::TLMessageMedia>& media);
    static QSharedPointer<tl::messages::TLRichText> makeRichText(const QString& text);

    // Outgoing messages. False (nothing filed, nothing drawn) for an unknown
    // or read-only conversation.
    bool sendMessage(const PeerId& peer, const QString& text,
                     const QSharedPointer<tl::TLMessageMedia>& media,
                     const QSharedPointer<tl::TLInputMedia>& inputMedia);
    // A message filed earlier (after an upload or a GIF pick).
    bool sendMediaMessage(HistoryBaseMessage* message,
                          const QSharedPointer<tl::TLInputMedia>& inputMedia);
    void sendMessageReply(const PeerId& peer, qint32 replyToId, const QString& text,
                          const QSharedPointer<tl::TLMessageMedia>& media,
                          const QSharedPointer<tl::TLInputMedia>& inputMedia);
    // The card of a contact or of the own user.
    void sendContact(const PeerId& destination, const PeerId& contact);
    // Nothing changes locally; the edit comes back as an update.
    void editMessage(const PeerId& peer, qint32 messageId, const QString& text,
                     const QSharedPointer<tl::TLInputMedia>& inputMedia);
    void forwardMessages(const PeerId& source, const PeerId& destination,
                         const QList<HistoryMessage*>& messages);
    // True when something was retried: the upload of a medium still
    // uploading, or the request again (a kept record keeps its random id).
    bool resendMessage(HistoryMessage* message);

    // Toggles one emoticon among the own user's reactions to a message. The
    // request carries the own set after the toggle, newest first, cut to the
    // per-user limit; the local list changes only once the server accepts.
    // Nothing is sent for an unknown or read-only conversation, an unknown
    // message or an item that is not a message.
    void sendReaction(const PeerId& peer, qint32 messageId, const emoji::One* emoji);

    // Cancels the list loads and every request in flight; the local id
    // counter stays.
    void reset();

    // Contacts (then the statuses), once per context life.
    void loadContacts();
    // The statuses again once the contacts are in: changes pushed while the
    // connection was down are not pushed again.
    void reloadStatuses();
    qint32 contactsLoadState() const { return contactsState_; }
    // The next page of a category.
    void loadConversations(ConversationCategories category);
    qint32 conversationsLoadState(ConversationCategories category) const;
    // Only the newest status request is ever in flight.
    void updateMyStatus(OnlineStatus status);

    // Reply handlers.
    void onSendMessageError(Error error, quint64 randomId);
    void onForwardMessagesError(Error error, QList<quint64> randomIds);
    void onEditMessageError(Error error);
    void onContactsLoaded(QSharedPointer<tl::contacts::TLContacts> contacts);
    void onContactsError(Error error);
    void onStatusesLoaded(QSharedPointer<tl::TLUsersStatuses> statuses);
    void onStatusesError(Error error);
    void onConversationsLoaded(QSharedPointer<tl::conversation::TLConversations> page,
                               ConversationCategories category);
    void onConversationsError(Error error, ConversationCategories category);
    // The accepted toggle applied to the message's reactions.
    void onReactionSent(const emoji::One* emoji, bool removing, HistoryMessage* message);
    void onReactionError(Error error);

private:
    // A read-only or missing conversation gives null.
    RVPeerData* writablePeer(const PeerId& peer) const;
    // Repaints the chat row whose last message this is.
    void showSendState(HistoryMessage* message);
    quint64 registerSent(HistoryMessage* message, RVPeerData* forwardedFrom,
                         qint32 forwardedMessageId,
                         const QSharedPointer<tl::TLInputMedia>& inputMedia = {});
    static QSharedPointer<tl::messages::TLInputMessageContent> content(
        const QString& text, const QSharedPointer<tl::TLInputMedia>& inputMedia);
    void sendPlain(RVPeerData* peer,
                   const QSharedPointer<tl::messages::TLInputMessageContent>& body,
                   quint64 randomId);
    void sendReply(RVPeerData* peer, qint32 replyToId,
                   const QSharedPointer<tl::messages::TLInputMessageContent>& body,
                   quint64 randomId);
    // One forward request for the messages `ids` of `from`, each with its
    // random id, in the current forwarding mode.
    void sendForward(RVPeerData* from, RVPeerData* to, const QList<qint32>& ids,
                     const QList<quint64>& randomIds);
    // The failed mark and, after a lasting error, the record.
    void markFailed(const Error& error, quint64 randomId);
    void sendStatuses();
    void sendStatus(OnlineStatus status);

    qint32 localIdCounter_ = qint32(0x80000001u);
    AbstractAsyncOp statusOp_;
    AbstractAsyncOp contactsOp_;
    qint32 contactsState_ = NotLoaded;
    std::array<AbstractAsyncOp, 3> conversationsOps_;
    std::array<qint32, 3> conversationsStates_{};
    // The page again after a passing failure: the list asks only when its
    // view looks for more rows, which an empty list does not do by itself.
    std::array<QTimer, 3> conversationsRetries_;
};

}  // namespace base
}  // namespace crv
