#pragma once

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include "app/core/asyncop.h"
#include "net/rpcsender.h"

namespace tl {
class TLInputFile;
class TLInputPeer;
class TLInputPhoto;
class TLNotifyPeer;
}  // namespace tl
namespace tl::conversation {
class TLInputChat;
class TL_createChannelResponse;
}  // namespace tl::conversation
namespace tl::account {
class TLNavigationState;
}
namespace tl::photos {
class TLPhotos;
}

namespace crv {

class Error;

namespace base {

class ConferenceCall;
class ConferenceCallParticipant;
class Context;
class MeetingInvitationInfo;
class RVBusinessAvailability;
class RVBusinessProfileOwner;
class RVBusinessExtendedAvailability;
class RVBusinessInfo;
class RVBusinessSchedule;
class RVUser;
class RVUserInfo;
class RVPeerData;
class RVConversationPeer;
class RVChat;
class RVChannel;
class RVUserAction;
class NotificationsState;
class IOrganizationContext;
struct ChannelReqParams;
struct CallSnapshotParams;
namespace anonymous {
class RVAnonymousChat;
class RVAnonymousUser;
}  // namespace anonymous

// The options word of a request: the time-out in milliseconds in the low 32
// bits, the number of sends (the first included) in the high 32 bits.
constexpr quint64 kRequestOptions = 0x300001388ull;
constexpr quint64 kAliasRequestOptions = 0x2000007D0ull;

constexpr rpc::RequestOptions requestOptions(quint64 word)
{
    return rpc::RequestOptions{quint32(word), qint32(quint32(word >> 32))};
}

// The options words the requests go out with, the words above by default.
// Tests may shrink them before sending.
struct ApiRequestTimings {
    quint64 request = kRequestOptions;
    quint64 alias = kAliasRequestOptions;
};

// The process-wide record.
ApiRequestTimings& apiRequestTimings();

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

    // Told whether an answer was stored (false on any failure); not called
    // when the user has left the model by the time of the answer. May be
    // empty.
    using Completion = std::function<void(bool)>;
    using AvailabilityFn = std::function<void(const RVBusinessAvailability&)>;

    // User profile and availability. Answers go to the user looked up again
    // by id; a user gone by then is dropped without a trace.
    void requestFullUserInfo(const RVUser* user);
    void editUserProfile(const RVUserInfo& info);
    AbstractAsyncOp requestExtendedUserProfile(const RVUser* user, Completion done);
    // The same for an anonymous user: nothing is reported to the Context.
    AbstractAsyncOp requestExtendedUserProfile(const anonymous::RVAnonymousUser* user,
                                               Completion done);
    AbstractAsyncOp requestExtendedUserAvailablity(const RVUser* user, Completion done);
    // A kind outside 0-3 has no protocol form: nothing is sent, an ERROR line
    // is written and the handle is empty.
    AbstractAsyncOp setExtendedUserAvailablity(const RVBusinessExtendedAvailability& availability);

    // Business profile: the readers store into the model, except the current
    // availability, which only the callback gets (not on a failure).
    AbstractAsyncOp requestBusinessProfile(const RVUser* user, Completion done);
    // For an anonymous user the members are told the profile loaded in place
    // of a peer report.
    AbstractAsyncOp requestBusinessProfile(const anonymous::RVAnonymousUser* user, Completion done);
    void requestBusinessPhotoGallery(const RVUser* user);
    void requestBusinessPhotoGallery(const anonymous::RVAnonymousUser* user);
    AbstractAsyncOp requestBusinessCurrentAvalability(const RVUser* user, AvailabilityFn callback);
    // The editors change nothing locally.
    void editBusinessInfo(const RVBusinessInfo& info);
    void editBusinessSchedule(const RVBusinessSchedule& schedule);
    void setBusinessAvailability(const RVBusinessAvailability& availability);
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

    // Conversation information and membership. Only the first two use their
    // answer; the others change nothing locally on success.
    void requestFullConversationInfo(const RVConversationPeer* conversation);
    void getPeer(const QSharedPointer<tl::TLInputPeer>& peer);
    // Nothing is sent for a peer without loaded history items.
    void clearPeerHistory(const RVPeerData* peer);
    void deleteConversation(const RVPeerData* peer, qint32 messageId, bool flag);
    // Nothing is sent for a channel without a channel input peer.
    void deleteChannel(const RVChannel* channel);
    void editChatDemocracy(const RVChat* chat, bool democracy);
    // Ids the model does not know are skipped; the request goes even empty.
    void addConversationUsers(const RVConversationPeer* conversation, const QSet<qint64>& userIds);
    void deleteConversationUser(const RVConversationPeer* conversation, const RVUser* user);
    void deleteAnonymousConversationUser(const RVConversationPeer* conversation,
                                         const anonymous::RVAnonymousUser* user);
    // Any failure shows an error box after the line.
    void suspendAnonymousChat(const anonymous::RVAnonymousChat* chat);
    void resumeAnonymousChat(const anonymous::RVAnonymousChat* chat);
    // A public conversation adds the own user; a private chat joins by its
    // invite hash; anything else sends nothing.
    void joinConversation(const RVConversationPeer* conversation);

    // Editing conversations: errors write one line, success changes nothing.
    void editConversationAdmins(const RVConversationPeer* conversation, const QSet<qint64>& userIds,
                                bool admin);
    void editConversationTitle(const RVConversationPeer* conversation, const QString& title);
    void editConversationPhoto(const RVConversationPeer* conversation,
                               const QSharedPointer<tl::TLInputPhoto>& photo);
    // Nothing is sent for a channel without a channel input peer.
    void editChannelSignatures(const RVChannel* channel, bool signatures);
    // Chats, channels and anonymous groups only; other peers send nothing.
    void updateConversationAlias(const RVPeerData* conversation, const QString& alias);
    // The created chat is added to the model, not selected.
    void createPrivateChat(const QString& title, const QSet<qint64>& userIds);
    void createPublicChat(const QString& title, const QSet<qint64>& userIds, const QString& alias);
    // The created channel is added from what was asked; on the current
    // Context it becomes the current peer and its members dialog opens.
    void createChannel(const QString& title, const QString& about, bool isPrivate,
                       const QString& alias);
    // A newer version sets the title and description. Nothing is sent for a
    // channel without a channel input peer.
    void editChannelInfo(const RVChannel* channel, const QString& title, const QString& about);

    // Either function may be empty.
    void finishScheduledMeeting(quint64 meetingId, Done onDone, Failed onError);
    // Ids the model does not know are skipped; the request goes even empty.
    void addParticipantToScheduledMeeting(quint64 meetingId, const QSet<qint64>& userIds);

    // Guests invited into a conference call, and a participant removed from
    // it; the call must not be null. A call whose conversation the model
    // lacks, or that is neither a chat nor an anonymous chat, sends nothing
    // and writes an ERROR line. Success changes nothing locally.
    void sendConferenceCallInvitation(const ConferenceCall* call, const QStringList& phones,
                                      const QStringList& emails);
    void deleteConferenceCallParticipant(const ConferenceCall* call,
                                         QSharedPointer<ConferenceCallParticipant> participant);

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
    // A new contact by phone ("+" put in front when missing) or a known user
    // by id; the user found becomes the current peer on the current Context.
    void importContact(const QString& firstName, const QString& lastName, const QString& phone,
                       const QString& email);
    void addContact(qint64 userId, const QString& firstName, const QString& lastName);

    // What the own user is doing in the conversation, stamped with the
    // server time of the call.
    void updateUserTyping(const RVPeerData* peer, const RVUserAction& action);

    // Settings announced back through updates.
    void editChatHistoryVisibility(const QSharedPointer<tl::TLInputPeer>& peer, bool visible);
    void resetNotifySettings();
    void updateNotifySettings(const QSharedPointer<tl::TLNotifyPeer>& peer,
                              const NotificationsState& state);

    // The peer owning an alias (given without its "@"): a conversation is
    // opened, anything else shows its profile. A new call cancels the last.
    void resolveAlias(const QString& alias);

    // What a chat invitation token stands for; in the current context the
    // conversation is added to the model and opened (its history when a
    // member, else the join dialog or its profile).
    void getInvitationInfo(const QString& token);
    // What a meeting (`isScheduledMeeting`) or call invitation token stands
    // for, handed to `onResult`; both handlers must be set.
    AbstractAsyncOp getMeetingInvitationInfo(
        bool isScheduledMeeting, const QString& token,
        std::function<void(const MeetingInvitationInfo&)> onResult, Failed onError);

    // A bot message's button press or chosen items, under a fresh pending
    // inline request id.
    void inlineKeyboardButtonClick(const RVPeerData* peer, qint64 senderId, int messageId,
                                   int buttonId);
    void inlineMultiChoiceSubmit(const RVPeerData* peer, qint64 senderId, int messageId,
                                 const QList<QString>& items);

    // Leaves the Context's organisation; a failure may ask for the password
    // or a confirmation, which call this again.
    void leaveOrganization(bool force, const QString& password);

    // Blocking and bots.
    void blockUser(qint64 userId);
    void unblockUser(qint64 userId);
    void reportSpam(qint64 userId);
    void startBot(qint64 userId);
    void stopBot(qint64 userId);

    // Stores an uploaded call picture with its description. A peer the model
    // does not know sends nothing and calls neither function; a peer that is
    // neither a chat nor an anonymous chat calls `failed` and sends nothing.
    void saveCallSnapshot(QSharedPointer<tl::TLInputFile> file, const CallSnapshotParams& params,
                          std::function<void()> saved, std::function<void()> failed);

private:
    // One of the two invitation lookups of getMeetingInvitationInfo.
    template <typename Request>
    AbstractAsyncOp sendMeetingInvitationRequest(
        const QString& token, std::function<void(const MeetingInvitationInfo&)> onResult,
        Failed onError);
    // The frame (base/api/apiframe.h).
    static qint32 low32(qint64 id) { return qint32(quint32(quint64(id))); }
    // A new pending inline request id of the Context; 0 without one.
    qint64 newInlineRequestId();
    static void logError(const QString& text, const Error& error);
    // The model's user of a 32-bit id; null without a Context or user.
    RVUser* userById(qint32 id) const;
    // A user's 32-bit id, as the handlers keep it.
    static qint32 userKey(const RVUser* user);
    // The model's anonymous user of an id; null without a Context or user.
    anonymous::RVAnonymousUser* anonymousUserById(qint64 id) const;
    // With the anonymous user of `id` still in the model: `store` fills it and
    // the completion gets true.
    void storeForAnonymousUser(qint64 id,
                               const std::function<void(anonymous::RVAnonymousUser*)>& store,
                               const Completion& done);
    // Sends a chat creation; the created chat goes to the model.
    void createChat(const QSharedPointer<tl::conversation::TLInputChat>& chat);
    // Adds the provisional record of a created channel; on the current
    // Context selects it and opens its members dialog.
    void addCreatedChannel(const tl::conversation::TL_createChannelResponse& created,
                           const ChannelReqParams& asked);
    // With the user of `id` still in the model: `store` fills it, the
    // completion gets true, then the user's business profile is reported.
    void storeForUser(qint32 id, const std::function<void(RVUser*)>& store, const Completion& done);
    // The owner's gallery replaced by the model's media of the answer's photos.
    void replaceGallery(RVBusinessProfileOwner* owner, const tl::photos::TLPhotos& answer);

    template <typename Request, typename... Args>
    static QSharedPointer<Request> make(Args&&... args);
    AbstractAsyncOp send(const QSharedPointer<tl::core::RVLRequest>& request,
                         const rpc::RpcAbstractCallbackPtr& callback,
                         quint64 options = apiRequestTimings().request);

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
    // The same with the answer decoded and dropped; the handle is returned.
    template <typename Request, typename... Args>
    AbstractAsyncOp sendAnswerIgnored(Args&&... args);
    // The common error line under the request's class name.
    template <typename Request>
    static Failed commonErrorLine();
    // The extended-profile readers' failure: the line unless the user has no
    // extended profile, then false to the caller.
    template <typename Request>
    static Failed extendedProfileFailure(const Completion& done);

    Context* context_;
    AbstractAsyncOp navigationStateRequest_;
    AbstractAsyncOp aliasRequest_;
};

}  // namespace base
}  // namespace crv
