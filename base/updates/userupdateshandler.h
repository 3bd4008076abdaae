#pragma once

#include "base/context/contextmember.h"
#include "base/updates/persistupdateshandler.h"
#include "base/updates/updatesprocessor.h"
#include "net/error.h"
#include "net/rpcsender.h"
#include "tl/schema/updates/dispatchers.h"

#include <QSharedPointer>
#include <QTimer>

namespace tl {
class TLMentionedUserEntities;
class TL_messageService;
}  // namespace tl

namespace tl::updates {
class TLUserDifference;
class TLUserState;
class TL_userState;
class TLUserUpdate;
}  // namespace tl::updates

namespace crv::base {

class RVModel;

// The user update stream of one Context: the signed-in user's updates within
// its organisation, kept in seq order, caught up by state and difference
// requests sent within the organisation, and applied to the Context's model
// and histories one update at a time. Owned by the Context. GUI thread only.
class UserUpdatesHandler : public PersistUpdatesHandler,
                           public UpdatesProcessor<tl::updates::TLUserUpdate>,
                           public AbstractUserUpdatesHandler,
                           public ContextMember,
                           public rpc::RpcSenderInContext {
public:
    explicit UserUpdatesHandler(Context* context);
    ~UserUpdatesHandler() override;

    bool hasState() const override;
    void clearState() override;
    AbstractAsyncOp makeStateRequest() override;
    AbstractAsyncOp makeDifferenceRequest() override;
    bool handleUpdates(const QSharedPointer<tl::TLModel>& updates) override;
    void clearPending() override;
    IOrganizationContext* organizationContext() override;
    void applyUpdate(const UpdatePtr& update) override;
    void onGapTimeout() override;

    // The seq of the last applied update; -1 without state.
    qint32 localSeq() const { return localSeq_; }

    // Asks the server for the unread totals again, for changes the stream
    // could not count (updates of chats the model does not know yet), and
    // sets them once the stream stands where the answer was made, no local
    // read having been made since the question; the seq stays. One question
    // at a time: asked meanwhile, it asks once more after it.
    void refreshUnreadCounts();
    bool isRefreshingUnreadCounts() const;

    // The replies of the stream's two requests.
    void onUpdatesState(QSharedPointer<tl::updates::TLUserState> state);
    void onUpdatesStateError(Error error);
    void onUpdatesDifference(QSharedPointer<tl::updates::TLUserDifference> difference);
    void onUpdatesDifferenceError(Error error);

    // The action a service message carries, applied to its conversation
    // before the message is filed.
    void applyMessageAction(const tl::TL_messageService& message) const;

    void handler(const tl::updates::TL_userUpdateAcceptScheduledCallRequest* update) const override;
    void handler(
        const tl::updates::TL_userUpdateAcceptScheduledMeetingRequest* update) const override;
    void handler(const tl::updates::TL_userUpdateAlias* update) const override;
    void handler(
        const tl::updates::TL_userUpdateAnonymousChatMetadataChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateAnonymousChatStateChanged* update) const override;
    void handler(
        const tl::updates::TL_userUpdateAnonymousConversationParticipants* update) const override;
    void handler(const tl::updates::TL_userUpdateAssignContactGroup* update) const override;
    void handler(const tl::updates::TL_userUpdateAvailabilityStatus* update) const override;
    void handler(const tl::updates::TL_userUpdateBotStarted* update) const override;
    void handler(const tl::updates::TL_userUpdateBotStopped* update) const override;
    void handler(
        const tl::updates::TL_userUpdateBusinessAvailabilityChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateBusinessInfoChanged* update) const override;
    void handler(
        const tl::updates::TL_userUpdateBusinessProfileGalleryPhotoAdded* update) const override;
    void handler(
        const tl::updates::TL_userUpdateBusinessProfileGalleryPhotoRemoved* update) const override;
    void handler(
        const tl::updates::TL_userUpdateBusinessProfilePhotoChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateBusinessScheduleChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateCallAccepted* update) const override;
    void handler(const tl::updates::TL_userUpdateCallToken* update) const override;
    void handler(const tl::updates::TL_userUpdateCancelScheduledCall* update) const override;
    void handler(const tl::updates::TL_userUpdateCancelScheduledMeeting* update) const override;
    void handler(const tl::updates::TL_userUpdateChangeScheduledMeetingInvitationToken* update)
        const override;
    void handler(const tl::updates::TL_userUpdateChannelDeleted* update) const override;
    void handler(const tl::updates::TL_userUpdateChannelFavorite* update) const override;
    void handler(const tl::updates::TL_userUpdateChannelLiked* update) const override;
    void handler(const tl::updates::TL_userUpdateChannelListed* update) const override;
    void handler(const tl::updates::TL_userUpdateChannelSignatures* update) const override;
    void handler(const tl::updates::TL_userUpdateChatHistoryVisibility* update) const override;
    void handler(const tl::updates::TL_userUpdateContactLink* update) const override;
    void handler(const tl::updates::TL_userUpdateConversationParticipants* update) const override;
    void handler(const tl::updates::TL_userUpdateConversationRole* update) const override;
    void handler(const tl::updates::TL_userUpdateConversationToken* update) const override;
    void handler(const tl::updates::TL_userUpdateDeleteContactGroup* update) const override;
    void handler(const tl::updates::TL_userUpdateDeleteConversation* update) const override;
    void handler(const tl::updates::TL_userUpdateDeleteHistory* update) const override;
    void handler(const tl::updates::TL_userUpdateDeleteMessages* update) const override;
    void handler(const tl::updates::TL_userUpdateDraftChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateEditContact* update) const override;
    void handler(const tl::updates::TL_userUpdateEditContactGroup* update) const override;
    void handler(const tl::updates::TL_userUpdateEditMessage* update) const override;
    void handler(const tl::updates::TL_userUpdateEmpty* update) const override;
    void handler(const tl::updates::TL_userUpdateHideMessages* update) const override;
    void handler(const tl::updates::TL_userUpdateMessageReactions* update) const override;
    void handler(const tl::updates::TL_userUpdateNewContactGroup* update) const override;
    void handler(const tl::updates::TL_userUpdateNewMessage* update) const override;
    void handler(const tl::updates::TL_userUpdateNewRecentCall* update) const override;
    void handler(const tl::updates::TL_userUpdateNotifyScheduledCall* update) const override;
    void handler(const tl::updates::TL_userUpdateNotifyScheduledMeeting* update) const override;
    void handler(const tl::updates::TL_userUpdateNotifySettings* update) const override;
    void handler(const tl::updates::TL_userUpdateReadHistory* update) const override;
    void handler(const tl::updates::TL_userUpdateRequestScheduledCall* update) const override;
    void handler(const tl::updates::TL_userUpdateRequestScheduledMeeting* update) const override;
    void handler(const tl::updates::TL_userUpdateResetNotifySettings* update) const override;
    void handler(const tl::updates::TL_userUpdateScheduledCallExpired* update) const override;
    void handler(const tl::updates::TL_userUpdateScheduledCallStarted* update) const override;
    void handler(const tl::updates::TL_userUpdateScheduledMeetingStarted* update) const override;
    void handler(const tl::updates::TL_userUpdateStatusPrivacyChanged* update) const override;
    void handler(const tl::updates::TL_userUpdateUnassignContactGroup* update) const override;
    void handler(const tl::updates::TL_userUpdateUserBlocked* update) const override;
    void handler(const tl::updates::TL_userUpdateUserDeleted* update) const override;
    void handler(const tl::updates::TL_userUpdateUserInfo* update) const override;
    void handler(const tl::updates::TL_userUpdateUserJoined* update) const override;
    void handler(const tl::updates::TL_userUpdateUserPhone* update) const override;
    void handler(const tl::updates::TL_userUpdateUserPhoto* update) const override;

private:
    RVModel* model() const;
    qint32 orgId() const;
    void setUnreadCounts(const tl::updates::TL_userState& state);
    // refreshUnreadCounts for the update handlers, through the Context.
    void askForUnreadCounts() const;
    void sendCountsRequest();
    void onUnreadCounts(QSharedPointer<tl::updates::TLUserState> reply);
    void onUnreadCountsError(Error error);
    // Sets the held totals when the stream reached their seq; asks again
    // when they cannot be used.
    void settleUnreadCounts();
    void askCountsAgain();
    void finishCounts();
    void dropCounts();
    // Applies one difference when `reached` is ahead of the local seq; false
    // when it is not (nothing applied).
    bool applyDifference(const UpdateList& updates,
                         const QSharedPointer<tl::TLMentionedUserEntities>& mentioned,
                         const QSharedPointer<tl::updates::TLUserState>& reached);

    AbstractAsyncOp countsOp_;
    // The answer waiting for the stream to reach its seq.
    QSharedPointer<tl::updates::TLUserState> heldCounts_;
    // The local reads counted when the question went.
    quint64 readsAtQuestion_ = 0;
    int countsTries_ = 0;
    bool countsAgain_ = false;
    // Unsent reads put the question off.
    QTimer countsDelay_;
};

}  // namespace crv::base
