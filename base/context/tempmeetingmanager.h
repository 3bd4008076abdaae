#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "base/model/conferencecall.h"

class QTimer;

namespace crv {
class Error;
}

namespace crv::base {

class MeetingInvitationInfo;

// Intervals of a link join; tests may shrink them.
struct TempMeetingTimings {
    qint32 poll = 5000;  // asking again while the call has not started
};

// The process-wide record.
TempMeetingTimings& tempMeetingTimings();

// Carries a call or meeting link through in a temporary context: asks what
// the link invites to, checks a temporary account's permission, waits in the
// waiting room until the call starts, asks for a display name, puts the
// conversation and its conference call into the model and opens the pre-join
// view; then follows the call's state. Owned by its TempContextImpl.
class TempMeetingManager : public ContextMember,
                           public calls::CallWatcher,
                           public ConferenceCallSubscriber {
public:
    TempMeetingManager(bool isMeeting, const QString& token, Context* context);
    ~TempMeetingManager() override;

    void start();
    void getInvitationInfo();
    void join(const QString& name);

    void callStateChanged(CallStates state) override;
    void onConferenceCallDestroyed() override;

    bool isMeeting() const { return isMeeting_; }
    const MeetingInvitationInfo* invitation() const { return invitation_.get(); }
    bool isPolling() const;

private:
    void onInvitationInfo(const MeetingInvitationInfo& info);
    void onInvitationFailed(const Error& error);
    // A temporary account needs the permission for this meeting or call.
    bool isPermitted() const;

    bool isMeeting_;
    QString token_;
    std::unique_ptr<MeetingInvitationInfo> invitation_;
    std::unique_ptr<QTimer> pollTimer_;
    // Answers and dialog signals that outlive the manager die with it.
    std::unique_ptr<QObject> guard_;
};

}  // namespace crv::base
