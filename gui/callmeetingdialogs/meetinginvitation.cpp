/*
 * Turns meeting data into a mail subject and body and opens them as a draft. The overload for a
 * scheduled meeting reads link, title and start from the event, while the other works from the
 * three values it is given. Both end in sendMail() and return its result.
 */
#include "gui/callmeetingdialogs/meetinginvitation.h"

#include "app/core/appservices.h"
#include "app/core/textutils.h"
#include "base/appmanager/applink.h"
#include "base/model/anonymouschat.h"
#include "base/model/scheduledmeeting.h"

#include <QCoreApplication>
#include <QDateTime>

namespace crv::gui {
namespace {

// The invitation texts belong to the application object's translation context.
struct AppTexts {
    Q_DECLARE_TR_FUNCTIONS(crv::RVApp)
};

QString invitationSubject(const QString& title)
{
    return AppTexts::tr("Meeting invitation (%0)").replace(QLatin1String("%0"), title);
}

QString invitationOpening(const QString& link)
{
    return AppTexts::tr(
               "Dear meeting participant, you are invited to join the following meeting "
               "from your web browser, computer, tablet or phone:\n%0")
        .replace(QLatin1String("%0"), link);
}

bool sendMail(const QString& subject, const QString& body)
{
    return AppServices::instance()->openMailDraft(QString(), subject, body);
}

}  // namespace

bool meetingInvitationText(const base::ScheduledEvent* event)
{
    // The cast gives null for a null event as well as for one of another type, so both return
    // false without opening a draft.
    const auto* meeting = dynamic_cast<const base::meetings::ScheduledMeeting*>(event);
    if (!meeting)
        return false;
    const QString link =
        AppLink::joinMeetingLink(meeting->organizationId(), meeting->invitationToken());
    const QString date = formatDateTime(QDateTime::fromSecsSinceEpoch(meeting->startAt()),
                                        QStringLiteral("dd.MM.yyyy hh:mm"));
    QString body = AppTexts::tr(
        "Dear meeting participant, you are invited to join the following meeting from "
        "your web browser, computer, tablet or phone:\n%0\n\nThe meeting is scheduled "
        "to %1.\nIf a change is required you can reject the meeting at any time before "
        "a start.\nIf you need to reschedule it please contact the meeting creator.");
    // Each marker is replaced by name, not by position, so a translation may put the date before
    // the link.
    body.replace(QLatin1String("%0"), link);
    body.replace(QLatin1String("%1"), date);
    return sendMail(invitationSubject(meeting->copyTitle()), body);
}

// Differs from the overload above in using callLink() in place of joinMeetingLink() and the short
// opening alone, as there is no start time to mention.
bool meetingInvitationText(int organizationId, const QString& title, const QString& token)
{
    return sendMail(invitationSubject(title),
                    invitationOpening(AppLink::callLink(organizationId, token)));
}

QString visitIdOf(const base::RVPeerData* peer)
{
    const base::anonymous::RVAnonymousChat* chat = peer ? peer->toAnonymousChat() : nullptr;
    return chat ? chat->metaData(QStringLiteral("visitId")) : QString();
}

}  // namespace crv::gui
