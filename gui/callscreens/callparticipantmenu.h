#pragma once

#include "base/model/conferencecall.h"
#include "gui/widgets/toolbox.h"

namespace crv::gui {

class CallScreenAccess;

// The moderator's pop-up beside a participant's row: allow or decline a
// request to speak, mute, snapshot, remove. Shows only the items that apply
// now and reports the chosen id; the participants list carries it out.
class CallParticipantMenu : public MenuToolBox, public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    enum Item { AllowToSpeak = 0, DeclineRequest = 1, Mute = 2, Snapshot = 3, Remove = 4 };

    CallParticipantMenu(QWidget* parent, CallScreenAccess* screen);
    ~CallParticipantMenu() override;

    // Null forgets the participant and hides the menu at once.
    void setParticipant(base::ConferenceCallParticipant* participant);
    base::CallParticipantId participantId() const { return participantId_; }
    void updateItems(base::ConferenceCallParticipant* participant);
    // The ids of the active items, in order.
    QList<int> activeItems() const;

    void onParticipantLeaving(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoPublishedChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantVideoMuteChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAllowedToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;

private:
    bool isShown(const base::ConferenceCallParticipantPtr& participant) const;

    CallScreenAccess* screen_;
    base::CallParticipantId participantId_;
};

}  // namespace crv::gui
