#pragma once

#include "base/model/avatarowner.h"
#include "base/model/scheduledevent.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl::calls::scheduled::meeting {
class TLInvitationStatus;
class TL_scheduledMeeting;
}  // namespace tl::calls::scheduled::meeting

namespace crv::base {

class CallerUser;
class RVChat;

namespace meetings {

class ScheduledMeeting;
class ScheduledMeetingSubscriber;

// One entry of a meeting's participant list; entries with equal user ids
// stand for the same participant.
class MeetingParticipant {
public:
    enum Role : qint32 { OtherRole = 0, Regular = 1, Admin = 2, Creator = 6 };
    enum InvitationStatus : qint32 { Unknown = 0, Pending = 1, Accepted = 2, Declined = 3 };

    MeetingParticipant(ScheduledMeeting* meeting, qint64 userId, qint32 role,
                       qint32 invitationStatus)
        : meeting_(meeting), userId_(userId), role_(role), invitationStatus_(invitationStatus)
    {
    }

    static qint32 invitationStatusFromTL(
        const QSharedPointer<tl::calls::scheduled::meeting::TLInvitationStatus>& status);

    qint64 userId() const { return userId_; }
    qint32 role() const { return role_; }
    qint32 invitationStatus() const { return invitationStatus_; }
    // The user record once the model has it (then kept); null until then.
    CallerUser* user();

private:
    ScheduledMeeting* meeting_;
    qint64 userId_;
    qint32 role_;
    qint32 invitationStatus_;
    CallerUser* user_ = nullptr;
};

// A meeting with its invitation token, the chat the server opens for it, its
// participant list with its own observers, and an avatar. Owned by the
// model; GUI thread only.
class ScheduledMeeting : public ScheduledEvent, public AvatarOwner {
public:
    ScheduledMeeting(RVModel* model,
                     const tl::calls::scheduled::meeting::TL_scheduledMeeting& meeting,
                     bool request);
    // Detaches the remaining subscribers without calling them.
    ~ScheduledMeeting() override;

    int type() const override { return Meeting; }
    ScheduledMeeting* toScheduledMeeting() override { return this; }
    // The set of meetings first, then the meeting.
    void notifyChanged() override;

    quint64 id() const { return id_; }
    qint64 scheduledBy() const { return scheduledBy_; }
    bool isOwn() const { return isOwn_; }
    QString invitationToken() const { return invitationToken_; }
    qint64 chatId() const { return chatId_; }
    bool hasChat() const { return chatId_ != 0; }
    // 0 while an open request; else 1 without a chat, 2 with one.
    int status() const;

    // A changed token tells the meeting's change.
    void setInvitationToken(const QString& token);
    // A changed id tells the set of meetings, then the meeting.
    void setChatId(const qint64& chatId);
    // Looked up until found, then kept.
    RVChat* chat();

    const QList<MeetingParticipant>& participants() const { return participants_; }
    void setParticipants(const QList<MeetingParticipant>& participants);
    // False, changing nothing, for a user id already listed.
    bool addParticipant(const MeetingParticipant& participant);
    // False, changing nothing, for a user id not listed.
    bool updateParticipant(const MeetingParticipant& participant);
    bool hasParticipant(qint64 userId) const;

    void addSubscriber(ScheduledMeetingSubscriber* subscriber);
    void removeSubscriber(ScheduledMeetingSubscriber* subscriber);

    // The meeting as one iCalendar VEVENT, lines joined by CR LF, none after
    // the last.
    QString toVEvent() const;
    // Unix seconds as a UTC iCalendar date-time ("yyyyMMddThhmmssZ").
    static QString formatVEventTime(qint64 seconds);

private:
    template <typename Fn>
    void notifySubscribers(Fn notify);

    quint64 id_ = 0;
    qint64 scheduledBy_ = 0;
    QString invitationToken_;
    qint64 chatId_ = 0;
    bool isOwn_ = false;
    QList<MeetingParticipant> participants_;
    QSet<ScheduledMeetingSubscriber*> subscribers_;
    RVChat* chat_ = nullptr;
};

// Watches one meeting's participant list from construction to destruction.
class ScheduledMeetingSubscriber {
public:
    explicit ScheduledMeetingSubscriber(ScheduledMeeting* meeting);
    ScheduledMeetingSubscriber(const ScheduledMeetingSubscriber&) = delete;
    ScheduledMeetingSubscriber& operator=(const ScheduledMeetingSubscriber&) = delete;

    virtual void onParticipantsLoaded() = 0;
    virtual void onParticipantAdded(const MeetingParticipant& participant) = 0;
    virtual void onParticipantChanged(const MeetingParticipant& participant) = 0;
    virtual ~ScheduledMeetingSubscriber();

    // Null once the meeting is gone.
    ScheduledMeeting* meeting() const { return meeting_; }

private:
    friend class ScheduledMeeting;

    ScheduledMeeting* meeting_;
};

}  // namespace meetings
}  // namespace crv::base
