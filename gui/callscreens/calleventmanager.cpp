/*
 * Listens to a conference call and shows what its participants do as notices that stack up and
 * fade. Each participant callback either returns silently or picks a text and an icon for
 * addNotification(), which creates the widget, caps the list and lays it out again. A notice
 * leaves the list through its own fadedOut(), by being the oldest above the cap, or when the call
 * changes or is destroyed. Nothing is shown until setArea() has delivered a valid rectangle.
 */
#include "gui/callscreens/calleventmanager.h"

#include "gui/callscreens/calleventnotification.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QWidget>

namespace crv::gui {
namespace {

int px(int n)
{
    return scaled(n, style.scale);
}

// Distance between the tops of neighbouring notices; with a height of 70 it leaves 5 units between
// them, before scaling.
constexpr int kStep = 75;

}  // namespace

// The starting rectangle has no width or height, so isValid() is false and addNotification() drops
// everything.
CallEventManager::CallEventManager(QWidget* parent)
    : QObject(parent), parent_(parent), area_(QPoint(0, 0), QPoint(-1, -1))
{
}

CallEventManager::~CallEventManager() = default;

QSize CallEventManager::notificationSize()
{
    return QSize(px(300), px(70));
}

void CallEventManager::setArea(const QRect& area)
{
    area_ = area;
    layoutNotifications();
}

base::ConferenceCallParticipantPtr CallEventManager::initiator() const
{
    base::ConferenceCall* call = conferenceCall();
    return call ? call->initiatorParticipant() : base::ConferenceCallParticipantPtr();
}

void CallEventManager::onParticipantConnected(const base::ConferenceCallParticipantPtr& participant)
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !participant || participant->isSelf())
        return;
    addNotification(
        participant,
        call->isBroadcast() ? tr("Joined the broadcasting") : tr("Joined the conference"),
        icons::kCallParticipantJoined);
}

void CallEventManager::onParticipantDisconnected(
    const base::ConferenceCallParticipantPtr& participant)
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !participant || participant->isSelf())
        return;
    addNotification(participant,
                    call->isBroadcast() ? tr("Left the broadcasting") : tr("Left the conference"),
                    icons::kCallParticipantLeft);
}

void CallEventManager::onParticipantRequestToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !participant || !call->isModerated())
        return;
    // A raised hand is announced just in the owner's client and not for the owner's own request; a
    // withdrawn one is announced in either case.
    if (call->isOwn() && !participant->isSelf() && participant->isRequestedToSpeak())
        addNotification(participant, tr("Requested to speak"), icons::kCallRaiseHandActive);
    else if (!participant->isRequestedToSpeak())
        addNotification(participant, tr("Request to speak canceled"), icons::kCallAudioOffActive);
}

void CallEventManager::onParticipantAllowedToSpeakChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    base::ConferenceCall* call = conferenceCall();
    if (!call || !participant || !call->isModerated())
        return;
    const bool selfInOthersCall = participant->isSelf() && !call->isOwn();
    if (participant->isAllowedToSpeak()) {
        // One's own permission in a call run by another appears under the initiator's name, and is
        // dropped if there is no initiator.
        if (selfInOthersCall)
            addNotification(initiator(), tr("Allowed you to speak"), icons::kCallSpeakerSm);
        else if (!participant->isSelf() && !participant->isInitiator())
            addNotification(participant, tr("Allowed to speak"), icons::kCallSpeakerSm);
        return;
    }
    // The request flag still being set marks a refusal, which only the refused person is told
    // about. Without it the change counts as muting.
    if (participant->isRequestedToSpeak()) {
        if (selfInOthersCall)
            addNotification(initiator(), tr("Not allowed you to speak"),
                            icons::kCallAudioOffActive);
        return;
    }
    addNotification(participant, selfInOthersCall ? tr("You were muted") : tr("Was muted"),
                    icons::kCallAudioOffActive);
}

void CallEventManager::onConferenceCallDestroyed()
{
    clearNotifications();
}

void CallEventManager::onConferenceCallChanged()
{
    clearNotifications();
}

void CallEventManager::addNotification(const base::ConferenceCallParticipantPtr& participant,
                                       const QString& text, unsigned icon)
{
    if (!area_.isValid() || !conferenceCall() || !participant)
        return;
    auto* notification = new CallEventNotification(parent_);
    notification->resize(notificationSize());
    connect(notification, &CallEventNotification::fadedOut, this, [this, notification] {
        notifications_.removeOne(notification);
        notification->deleteLater();
        layoutNotifications();
    });
    notifications_.append(notification);
    if (notifications_.size() > kMaxNotifications) {
        CallEventNotification* oldest = notifications_.takeFirst();
        // Cut off first, so a late fadedOut() can't run the handler for a notice that has already
        // left the list.
        oldest->disconnect(this);
        oldest->hide();
        oldest->deleteLater();
    }
    notification->showNotification(participant, text, style.pixmap(icon));
    layoutNotifications();
}

void CallEventManager::layoutNotifications()
{
    const int n = int(notifications_.size());
    for (int i = 0; i < n; ++i) {
        CallEventNotification* notification = notifications_.at(i);
        // i - n runs from -n to -1, so the newest sits lowest. With three notices and a step of 75
        // the tops lie 229, 154 and 79 above the bottom, and the opacities are 0.67, 0.83 and 1.0.
        notification->move(area_.left(), area_.bottom() + (i - n) * px(kStep) - 4);
        notification->setOpacity((i + 1) * 0.5 / n + 0.5);
    }
}

void CallEventManager::clearNotifications()
{
    for (CallEventNotification* notification : notifications_) {
        // Disconnecting keeps fadedOut() from changing the list while it is being walked.
        notification->disconnect(this);
        notification->hide();
        notification->deleteLater();
    }
    notifications_.clear();
}

}  // namespace crv::gui
