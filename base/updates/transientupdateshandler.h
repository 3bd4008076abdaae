/*
 * Joins three roles in one stream object. UpdatesHandlerBase supplies the paused flag and the
 * calls that drive the stream, UpdatesProcessor holds and orders the updates, and
 * AbstractTransientUpdatesHandler is the interface of the per-type handlers. Data goes from
 * onUpdates into the processor, comes back through applyUpdate or, after a hole, by way of
 * onGapTimeout, and ends in a handler overload. As the flag lives in one base and the sequence in
 * another, the pause and reset operations here have to keep the two in step.
 */
#pragma once

#include "base/context/contextmember.h"
#include "base/updates/updateshandlerbase.h"
#include "base/updates/updatesprocessor.h"
#include "tl/schema/updates/dispatchers.h"

namespace tl::updates {
class TLTransientUpdate;
}

namespace crv::base {

class RVModel;

// The transient update stream of one Context: short-lived events numbered
// by useq and put in order, never fetched again. A hole is waited for a
// while and then skipped; containers that come while the stream is paused
// are lost. Owned by the Context. GUI thread only.
class TransientUpdatesHandler : public UpdatesHandlerBase,
                                public UpdatesProcessor<tl::updates::TLTransientUpdate>,
                                public ContextMember,
                                public AbstractTransientUpdatesHandler {
public:
    // The new stream is paused with localSeq_ at -1, and its gap interval is read now, so a later
    // change to updatesTimings() does not reach it.
    explicit TransientUpdatesHandler(Context* context);
    // Held updates go with the object without being applied. The gap timer is a member too, and
    // its connection ends with it, so the timeout cannot call into a destroyed stream.
    ~TransientUpdatesHandler() override;

    // Unlike reset(), which leaves the stream paused, this returns a running stream to running.
    void restart() override;
    // Does not promise that the updates were applied: they may be held for a hole, or dropped
    // because their useq has passed.
    bool onUpdates(const QSharedPointer<tl::TLModel>& updates) override;
    void onStart() override;
    // Drops what is held but keeps localSeq_, so numbering carries on after the pause; onReset
    // drops both.
    void onPause() override;
    void onReset() override;
    // Called by the processor's keepers while processPending runs. A container handed in from
    // inside a handler is only held, and is looked at once that run is over.
    void applyUpdate(const UpdatePtr& update) override;
    void onGapTimeout() override;

    // The useq of the last applied container; -1 before the first.
    qint32 localSeq() const { return localSeq_; }

    // The handlers borrow the update: the keeper that is being applied holds it for the length of
    // the call, so a handler that needs it later must copy what it wants. They are const and so
    // cannot move localSeq_ or touch the held updates directly.
    void handler(
        const tl::updates::TL_transientUpdateAcceptCallRenegotiation* update) const override;
    void handler(const tl::updates::TL_transientUpdateAnswer* update) const override;
    void handler(const tl::updates::TL_transientUpdateButtonClickResult* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateCallParticipantConnected* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateCallParticipantDisconnected* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateCallParticipantStateChanged* update) const override;
    void handler(const tl::updates::TL_transientUpdateCandidate* update) const override;
    void handler(const tl::updates::TL_transientUpdateChannelFavoritesCount* update) const override;
    void handler(const tl::updates::TL_transientUpdateChannelLikesCount* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateChannelParticipantsCount* update) const override;
    void handler(const tl::updates::TL_transientUpdateChoiceSubmitResult* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateConferenceCallAnswerAudio* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateConferenceCallAnswerVideo* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateConferenceCallCandidate* update) const override;
    void handler(const tl::updates::TL_transientUpdateConferenceCallChanged* update) const override;
    void handler(const tl::updates::TL_transientUpdateConferenceCallCreated* update) const override;
    void handler(const tl::updates::TL_transientUpdateConferenceCallDrop* update) const override;
    void handler(const tl::updates::TL_transientUpdateConferenceCallJoined* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateConferenceCallVideoSubscribed* update) const override;
    void handler(const tl::updates::TL_transientUpdateConferenceCallVideoSubstreamSwitched* update)
        const override;
    void handler(
        const tl::updates::TL_transientUpdateConferenceCallVideoSwitched* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateDeclineCallRenegotiation* update) const override;
    void handler(const tl::updates::TL_transientUpdateDrop* update) const override;
    void handler(const tl::updates::TL_transientUpdateEmpty* update) const override;
    void handler(const tl::updates::TL_transientUpdateOffer* update) const override;
    void handler(const tl::updates::TL_transientUpdateReactedToMessage* update) const override;
    void handler(
        const tl::updates::TL_transientUpdateRequestCallRenegotiation* update) const override;
    void handler(const tl::updates::TL_transientUpdateScheduledMeetingParticipantAdded* update)
        const override;
    void handler(const tl::updates::TL_transientUpdateScheduledMeetingParticipantChanged* update)
        const override;
    void handler(const tl::updates::TL_transientUpdateScreenSharingDisabled* update) const override;
    void handler(const tl::updates::TL_transientUpdateSlowLink* update) const override;
    void handler(const tl::updates::TL_transientUpdateStartScheduledCall* update) const override;
    void handler(const tl::updates::TL_transientUpdateTwoStepAuthEnabled* update) const override;
    void handler(const tl::updates::TL_transientUpdateTyping* update) const override;
    void handler(const tl::updates::TL_transientUpdateUserStatus* update) const override;
    void handler(const tl::updates::TL_transientUpdateVideoDisabled* update) const override;
    void handler(const tl::updates::TL_transientUpdateWebPage* update) const override;

private:
    // Null without a Context, so handlers check the result before they look up peers.
    RVModel* model() const;
    // Used for the log prefix; 0 stands for no Context.
    qint32 orgId() const;
};

}  // namespace crv::base
