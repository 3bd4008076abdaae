#pragma once

#include "base/context/contextmember.h"
#include "base/model/avatarowner.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/waitingroomcontrol.h"

#include <QRect>

namespace crv::base {
class RVUser;
}

namespace crv::gui {

class IconButton;
class Label;
class MeetingCountdownTimer;

// The avatar of a meeting without an organizer: the meeting's colour and
// the first letter of its title, "?" for an empty one.
class SimpleMeetingAvatarProvider : public base::AvatarProvider {
public:
    SimpleMeetingAvatarProvider(qint64 meetingId, const QString& text);

    QSharedPointer<AbstractPhoto> avatarPhoto(qint32 size) override;
    const gui::Color& avatarColor(int index) override;
    QString avatarText() override;

private:
    qint64 meetingId_;
    QString text_;
};

// Screen 6: a meeting that has not started, with its avatar, title, start
// and countdown. Hands over to the call screen's pre-join view once the
// meeting's conference runs, and to the main screen when a meeting without
// a chat closes.
class MeetingWaitingRoomScreen : public AbstractScreen,
                                 public base::ContextMember,
                                 public WaitingRoomControl {
    Q_OBJECT

public:
    MeetingWaitingRoomScreen(QWidget* mainWindow, base::Context* context);
    ~MeetingWaitingRoomScreen() override;

    void setScheduledMeeting(base::meetings::ScheduledMeeting* meeting) override;
    void setQuickMeeting(const base::JoinableConferenceCall& meeting) override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;

    void onScheduledMeetingUpdated(base::ScheduledEvent* meeting) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    qint64 meetingId() const { return meetingId_; }
    base::RVUser* organizer() const { return organizer_; }
    QRect avatarRect() const { return avatarRect_; }
    IconButton* backButton() const { return backButton_; }
    Label* titleLabel() const { return titleLabel_; }
    Label* startLabel() const { return startLabel_; }
    MeetingCountdownTimer* countdown() const { return countdown_; }

protected:
    void showChildren() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setStartTime(qint64 seconds);
    void updateBackButton();
    void layoutScreen();
    // Hands over to the pre-join view when the chat's conference runs and
    // the model holds it.
    bool joinRunningConference(base::RVPeerData* chat);

    qint64 meetingId_ = 0;
    base::RVUser* organizer_ = nullptr;
    QRect avatarRect_;
    IconButton* backButton_;
    Label* titleLabel_;
    Label* startLabel_;
    MeetingCountdownTimer* countdown_;
};

}  // namespace crv::gui
