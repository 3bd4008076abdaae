#pragma once

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "app/asyncop.h"
#include "net/rpcsender.h"

namespace tl {
class TLInputPeer;
class TLInputPhoto;
}  // namespace tl
namespace tl::account {
class TLNavigationState;
}

namespace crv {

class Error;

namespace base {

class Context;
class IOrganizationContext;

// The options word of a request: the time-out in milliseconds in the low 32
// bits, the number of sends (the first included) in the high 32 bits.
constexpr quint64 kRequestOptions = 0x300001388ull;
constexpr quint64 kAliasRequestOptions = 0x2000007D0ull;

constexpr rpc::RequestOptions requestOptions(quint64 word)
{
    return rpc::RequestOptions{quint32(word), qint32(quint32(word >> 32))};
}

// The request object of one Context: one method per server request, each
// sent within the Context's organisation. Failures without a handler of
// their own are written to the log under "api". GUI thread only.
class ApiWrapper : public rpc::RpcSenderInContext {
public:
    using Done = std::function<void()>;
    using Failed = std::function<void(const Error&)>;

    explicit ApiWrapper(Context* context);
    // Forgets both handles; the sender's destructor then cancels every
    // request still pending.
    ~ApiWrapper() override;

    // The owning Context; null without one.
    IOrganizationContext* organizationContext() override;
    Context* context() const { return context_; }

    // Cancels every pending request, then the alias look-up, then the
    // navigation state.
    void reset();

    // Business profile.
    void editBusinessProfilePhoto(const QSharedPointer<tl::TLInputPhoto>& photo);
    void addBusinessProfileGalleryPhoto(const QSharedPointer<tl::TLInputPhoto>& photo);
    void delBusinessProfileGalleryPhoto(quint64 photoId);

    // Who read a message; the answer is dropped.
    void getMessageReadStatus(const QSharedPointer<tl::TLInputPeer>& peer, int messageId);

    // Joining by invitation token: onSuccess on the answer, onFailure with the
    // error unchanged; nothing is logged. Both must be callable.
    AbstractAsyncOp joinConversationByToken(const QString& token, Done onSuccess, Failed onFailure);
    AbstractAsyncOp joinAnonymousConversationByToken(const QString& token, const QString& name,
                                                     Done onSuccess, Failed onFailure);

    // Either function may be empty.
    void finishScheduledMeeting(quint64 meetingId, Done onDone, Failed onError);

    // Contacts, photo, alias and navigation state. User ids go as their low
    // 32 bits.
    void editContact(qint64 userId, const QString& firstName, const QString& lastName);
    void deleteContact(qint64 userId);
    void updateProfilePhoto(const QSharedPointer<tl::TLInputPhoto>& photo);
    // The uploaded organisation photo goes nowhere yet.
    void updateOrganizationPhoto(const QSharedPointer<tl::TLInputPhoto>& photo);
    void updateUserAlias(const QString& alias);
    // Nothing on a temporary Context; otherwise cancels the previous one.
    void updateNavigationState(const QSharedPointer<tl::account::TLNavigationState>& state);

    // Settings announced back through updates.
    void editChatHistoryVisibility(const QSharedPointer<tl::TLInputPeer>& peer, bool visible);
    void resetNotifySettings();

    // Blocking and bots.
    void blockUser(qint64 userId);
    void unblockUser(qint64 userId);
    void reportSpam(qint64 userId);
    void startBot(qint64 userId);
    void stopBot(qint64 userId);

private:
    // The frame (base/api/apiframe.h).
    static qint32 low32(qint64 id) { return qint32(quint32(quint64(id))); }
    static void logError(const QString& text, const Error& error);

    template <typename Request, typename... Args>
    static QSharedPointer<Request> make(Args&&... args);
    AbstractAsyncOp send(const QSharedPointer<tl::core::RVLRequest>& request,
                         const rpc::RpcAbstractCallbackPtr& callback,
                         quint64 options = kRequestOptions);

    // Callback shapes: errors as the common line only; the answer decoded and
    // dropped, errors as the common line; the caller's completion functions.
    static rpc::RpcAbstractCallbackPtr errorLine(const QString& text);
    template <typename Answer>
    static rpc::RpcAbstractCallbackPtr answerIgnored(const QString& text);
    template <typename Answer>
    static rpc::RpcAbstractCallbackPtr completion(Done onSuccess, Failed onFailure);

    // The request built from `args`, errors as the common line under its
    // class name, the handle dropped.
    template <typename Request, typename... Args>
    void fireAndForget(Args&&... args);

    Context* context_;
    AbstractAsyncOp navigationStateRequest_;
    AbstractAsyncOp aliasRequest_;
};

}  // namespace base
}  // namespace crv
