/*
 * Turns a scheduled meeting into a join link and hands that link to the clipboard, the mail helper
 * or the web calendar, one button for each. The click handlers share meeting_, a pointer the
 * dialog does not own. A context reset sets it to null, so code that runs afterwards has to test
 * it before building a link. Meeting updates can also close the dialog.
 */
#include "gui/callmeetingdialogs/meetingsharedialog.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/appmanager/applink.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/flatbutton.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace crv::gui {
namespace {

// The web calendar's event always lasts half an hour.
constexpr qint64 kCalendarEventSeconds = 1800;

DialogMetrics shareMetrics()
{
    return DialogMetrics(gui::style.scale, 300, 0, 30, 30);
}

FlatButton* shareButton(QWidget* parent, const QString& text)
{
    return new FlatButton(parent, text, Color(0xff2e7d6au), scaled(20, gui::style.scale),
                          gui::style.px9, gui::style.fontSemibold13, false);
}

}  // namespace

// A null meeting is accepted: the base then gets a null context, and meeting_ stays null for the
// handlers to test.
MeetingShareDialog::MeetingShareDialog(base::meetings::ScheduledMeeting* meeting)
    : ContextDialog(meeting ? meeting->context() : nullptr, tr("You meeting is scheduled"),
                    QString(), QString(), shareMetrics()),
      meeting_(meeting)
{
    copyButton_ = shareButton(this, tr("Copy Invitation Link"));
    mailButton_ = shareButton(this, tr("Share Link by Email"));
    calendarButton_ = shareButton(this, tr("Add to Google Calendar"));
    connect(copyButton_, &AbstractButton::clicked, copyButton_, [this] { copyLink(); });
    connect(mailButton_, &AbstractButton::clicked, mailButton_, [this] { mailLink(); });
    connect(calendarButton_, &AbstractButton::clicked, calendarButton_,
            [this] { addToCalendar(); });
}

MeetingShareDialog::~MeetingShareDialog() = default;

int MeetingShareDialog::contentHeightForWidth(int)
{
    // Must cover what layoutContent() stacks: the three button heights plus one gap for each, the
    // last gap lying below the calendar button.
    return copyButton_->height() + mailButton_->height() + calendarButton_->height() +
           3 * gui::style.px8;
}

void MeetingShareDialog::layoutContent()
{
    const int width = contentWidth();
    int y = 0;
    for (FlatButton* button : {copyButton_, mailButton_, calendarButton_}) {
        button->setGeometry(0, y, width, button->height());
        // QRect::bottom() is y + height - 1. With buttons 40 high and a px8 of 8, the tops are 0,
        // 47 and 94, which fits in the 144 that contentHeightForWidth() reports.
        y = button->geometry().bottom() + gui::style.px8;
    }
}

void MeetingShareDialog::onScheduledMeetingUpdated(base::ScheduledEvent* meeting)
{
    // Updates for other meetings are ignored, as are those that come after a reset has cleared
    // meeting_.
    if (!meeting_ || meeting != meeting_)
        return;
    if (meeting_->isClosed() || meeting_->hasChat())
        close();
}

// Dereferences meeting_ without a test, so callers must check it first, as copyLink() and
// addToCalendar() do.
QString MeetingShareDialog::joinLink() const
{
    return AppLink::joinMeetingLink(meeting_->organizationId(), meeting_->invitationToken());
}

void MeetingShareDialog::copyLink()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !meeting_)
        return;
    clipboard->setText(joinLink());
    UiFacade::instance()->showInfo(tr("Meeting invite link has been copied to clipboard"),
                                   QString());
}

void MeetingShareDialog::mailLink()
{
    if (!meetingInvitationText(meeting_))
        UiFacade::instance()->showInfo(tr("Unable to share meeting link"), QString());
}

void MeetingShareDialog::addToCalendar()
{
    // Stays false when there is no meeting, so that case ends in the same message as a calendar
    // that could not be opened.
    bool added = false;
    if (meeting_) {
        // startAt() is read as seconds since the epoch. A meeting that starts at 14:00 is entered
        // as 14:00 to 14:30.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(meeting_->startAt());
        added = AppServices::instance()->openWebCalendarEvent(
            meeting_->copyTitle(), joinLink(), start, start.addSecs(kCalendarEventSeconds));
    }
    if (!added)
        UiFacade::instance()->showInfo(tr("Unable to add event in google calendar"), QString());
}

void MeetingShareDialog::onContextReset()
{
    // Cleared before close(), so anything that still runs while the dialog goes away finds no
    // meeting instead of a freed one.
    meeting_ = nullptr;
    close();
}

}  // namespace crv::gui
