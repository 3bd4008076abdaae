/*
 * Turns a few plain values into the schema objects a server would send, so that a test names only
 * the fields it cares about. A Meeting passes through record() to become the wire object, and
 * add() hands that object to the model. Invitees are built separately by invitee(), which gets its
 * answer state from status().
 */
#pragma once

// Scheduled meetings and their invitees as the server describes them, for
// the meeting dialogs' tests over the dialog rig.

#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "tests/base/history/messagerig.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/roles.h"

namespace meetingrecords {

struct Meeting {
    qint64 id = 0;
    QString title;
    QString token;
    qint32 chatId = 0;
    bool own = true;
    qint64 start = 1800000000;
    // Independent of own: a meeting scheduled by someone else needs both fields changed.
    qint32 scheduledBy = 42;
};

inline tl::calls::scheduled::meeting::TL_scheduledMeeting record(const Meeting& m)
{
    using namespace tl::core;
    // The arguments are positional, and the last flag is false for every meeting built here.
    return tl::calls::scheduled::meeting::TL_scheduledMeeting(
        TLlong(quint64(m.id)), TLint(m.scheduledBy), TLstring(m.title),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(m.start))), TLstring(m.token),
        TLint(m.chatId), TLBool(m.own), TLBool(false));
}

// Added through the model's own operation; `request` marks an invitation
// still to be answered.
inline crv::base::meetings::ScheduledMeeting* add(crv::base::RVModel* model, const Meeting& m,
                                                  bool request = false)
{
    return model->addScheduledMeeting(record(m), request);
}

inline QSharedPointer<tl::calls::scheduled::meeting::TLInvitationStatus> status(qint32 code)
{
    namespace mt = tl::calls::scheduled::meeting;
    // Only 2 and 3 are told apart; any other code, 0 or a mistyped 7 included, silently gives a
    // pending invitation.
    switch (code) {
        case 2:
            return QSharedPointer<mt::TL_invitationStatusAccepted>::create();
        case 3:
            return QSharedPointer<mt::TL_invitationStatusDeclined>::create();
        default:
            return QSharedPointer<mt::TL_invitationStatusPending>::create();
    }
}

inline QSharedPointer<tl::calls::scheduled::meeting::TL_scheduledMeetingParticipant> invitee(
    qint32 userId, qint32 statusCode)
{
    // Every invitee gets the regular role.
    return QSharedPointer<tl::calls::scheduled::meeting::TL_scheduledMeetingParticipant>::create(
        tl::core::TLint(userId), QSharedPointer<tl::TL_roleRegular>::create(), status(statusCode));
}

}  // namespace meetingrecords
