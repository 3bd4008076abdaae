/*
 * Shows one scheduled meeting as a single column of labels and link-style buttons and carries out
 * their actions. The constructor creates the controls, prepare() decides which of them are
 * visible, and contentHeightForWidth() and layoutContent() walk the same column() list to measure
 * and place them. The handlers share the raw meeting_ pointer, which a context reset sets to null,
 * so its users have to allow for null. Revoking goes through a confirmation box to a server
 * request, whose answer stores the new token and refreshes the link.
 */
#include "gui/callmeetingdialogs/meetinginfodialog.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/tltext.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/label.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"

#include <QDateTime>

namespace crv::gui {
namespace {

namespace mt = tl::calls::scheduled::meeting;

const rpc::RequestOptions kRevokeOptions{5000, 3};
constexpr int kLeftCentred = Qt::AlignLeft | Qt::AlignVCenter;

// Lets the constructor's base initialiser take a null event.
base::Context* contextOf(base::ScheduledEvent* event)
{
    return event ? event->context() : nullptr;
}

TextButton* actionButton(QWidget* parent, const QString& text)
{
    return new TextButton(parent, text, TextButton::LinkStyle, Color(0xff2e7d6au),
                          Color(QColor(176, 176, 176)), gui::style.fontRegular14, 0xffffff);
}

void showInfo(const QString& text)
{
    UiFacade::instance()->showInfo(text, QString());
}

}  // namespace

// The accept button gets a text only when the meeting already has a chat at this point. The title
// is copied, so the mail subject and the export name keep the one the dialog was opened with.
MeetingInfoDialog::MeetingInfoDialog(base::ScheduledEvent* event)
    : ContextDialog(contextOf(event), tr("Meeting details"),
                    event && event->toScheduledMeeting() && event->toScheduledMeeting()->hasChat()
                        ? tr("Open meeting chat")
                        : QString(),
                    tr("Close"), DialogMetrics(gui::style.scale, 360, 0, 30, 30)),
      meeting_(event ? event->toScheduledMeeting() : nullptr),
      title_(event ? event->copyTitle() : QString())
{
    titleLabel_ =
        new Label(this, Label::plainText(title_), gui::style.fontSemibold14, kLeftCentred);
    // A null event counts as second 0, so the label then shows the start of the Unix epoch.
    const qint64 start = event ? event->startAt() : 0;
    dateLabel_ = new Label(
        this,
        formatDateTime(QDateTime::fromSecsSinceEpoch(start), QStringLiteral("dddd, MMMM d, hh:mm")),
        gui::style.fontRegular14, kLeftCentred);
    // Starts without text; prepare() fills in the link, and only for an own meeting.
    linkLabel_ = new Label(this, QString(), gui::style.fontRegular14, kLeftCentred, -1,
                           tr("Invite Link"), Label::CopyMenu);
    noteLabel_ = new Label(
        this,
        tr("Anyone who has %0 installed will be able to join meeting by following this link.")
            .replace(QLatin1String("%0"), QStringLiteral("Brivola")),
        gui::style.fontRegular13, kLeftCentred);
    noteLabel_->setColors(gui::style.mutedText);
    copyButton_ = actionButton(this, tr("Copy link"));
    outlookButton_ = actionButton(this, tr("Share event by Outlook"));
    mailButton_ = actionButton(this, tr("Share link by email"));
    exportButton_ = actionButton(this, tr("Export meeting"));
    calendarButton_ = actionButton(this, tr("Add to calendar"));
    revokeButton_ = actionButton(this, tr("Revoke link"));

    connect(outlookButton_, &AbstractButton::clicked, this, [this] {
        // The order of the two conditions matters: toVEvent() is reached only with a meeting
        // present, and a cleared meeting_ leads to the same notice as a failed mail. The export
        // and calendar handlers work the same way.
        if (!meeting_ ||
            !AppServices::instance()->shareIcsEventByMail(
                QString(), tr("Meeting invitation (%0)").replace(QLatin1String("%0"), title_),
                tr("Invitation to a scheduled meeting"), meeting_->toVEvent()))
            showInfo(tr("Unable to share meeting event by email"));
    });
    connect(exportButton_, &AbstractButton::clicked, this, [this] {
        if (!meeting_ || !AppServices::instance()->exportIcsEvent(
                             MeetingActionsMenu::exportFileName(title_), meeting_->toVEvent()))
            showInfo(tr("Unable to export meeting"));
    });
    connect(calendarButton_, &AbstractButton::clicked, this, [this] {
        if (!meeting_ || !AppServices::instance()->openIcsEvent(meeting_->toVEvent()))
            showInfo(tr("Unable to add meeting event to calendar"));
    });
    connect(copyButton_, &AbstractButton::clicked, this, [this] {
        // Takes the text from the label instead of building the link again, so it follows each
        // refresh made by revokeLink() and onScheduledMeetingUpdated().
        linkLabel_->copyText();
        showInfo(tr("Meeting invite link has been copied to clipboard"));
    });
    connect(mailButton_, &AbstractButton::clicked, this, [this] {
        // A null meeting_ needs no check here: meetingInvitationText() returns false for it, which
        // shows the notice.
        if (!meetingInvitationText(meeting_))
            showInfo(tr("Unable to share meeting link"));
    });
    connect(revokeButton_, &AbstractButton::clicked, this, [this] {
        auto* box =
            new MessageBox(tr("Current link will be deactivated, and a new one will be generated"),
                           tr("Revoke"), tr("Cancel"), 0);
        // The dialog is the receiver, so the connection goes with it and a box confirmed after the
        // dialog is destroyed sends nothing.
        connect(box, &MessageBox::confirmed, this, &MeetingInfoDialog::revokeLink);
        UiFacade::instance()->showDialog(box, true, false);
    });
}

MeetingInfoDialog::~MeetingInfoDialog() = default;

base::IOrganizationContext* MeetingInfoDialog::organizationContext()
{
    return context();
}

bool MeetingInfoDialog::isOwn() const
{
    return meeting_ && meeting_->isOwn();
}

// Built afresh on each call from the context's organization id and the meeting's current token, so
// a caller that has just stored a new token gets the new link. The id falls back to 0 without a
// context.
QString MeetingInfoDialog::joinLink() const
{
    const qint32 organizationId = context() ? context()->organizationId() : 0;
    return meeting_ ? AppLink::joinMeetingLink(organizationId, meeting_->invitationToken())
                    : QString();
}

// The link, its note and the copy, mail and revoke buttons belong to own meetings. Title, date and
// export show for every meeting, while Outlook and calendar depend on what the system supports.
void MeetingInfoDialog::prepare()
{
    const bool own = isOwn();
    for (QWidget* widget : {static_cast<QWidget*>(linkLabel_), static_cast<QWidget*>(noteLabel_),
                            static_cast<QWidget*>(copyButton_), static_cast<QWidget*>(mailButton_),
                            static_cast<QWidget*>(revokeButton_)})
        widget->setVisible(own);
    titleLabel_->setVisible(true);
    dateLabel_->setVisible(true);
    exportButton_->setVisible(true);
    outlookButton_->setVisible(system::canShareByOutlook());
    calendarButton_->setVisible(system::canAddToCalendar());
    if (own)
        linkLabel_->setText(Label::plainText(joinLink()));
    // Comes last, because the height and the layout depend on which controls are visible and on
    // the link's text.
    updateHolder();
}

// The chat is read when the button is pressed, not when the dialog was built. Without a meeting or
// a chat it returns false and opens nothing.
bool MeetingInfoDialog::onAccept()
{
    base::RVChat* chat = meeting_ && meeting_->hasChat() ? meeting_->chat() : nullptr;
    if (!chat)
        return false;
    UiFacade::instance()->showPeerHistory(chat);
    return true;
}

// The one source of the order for both measuring and placing: a control missing here would be
// neither counted nor moved.
QList<QWidget*> MeetingInfoDialog::column() const
{
    return {titleLabel_,    dateLabel_,  linkLabel_,    noteLabel_,      copyButton_,
            outlookButton_, mailButton_, exportButton_, calendarButton_, revokeButton_};
}

// Adds up the visible controls with px16 above the copy button, px8 above the others and nothing
// above the first. With only a title 20 high, a date 20 high and an export button 24 high, and px8
// equal to 8, the result is 20 + 8 + 20 + 8 + 24 = 80.
int MeetingInfoDialog::contentHeightForWidth(int width)
{
    int height = 0;
    bool first = true;
    for (QWidget* widget : column()) {
        // isHidden() reads the control's own flag. isVisible() is also false while the dialog
        // itself is not yet shown, and the height would then come out as 0.
        if (widget->isHidden())
            continue;
        if (!first)
            height += widget == copyButton_ ? gui::style.px16 : gui::style.px8;
        first = false;
        auto* label = qobject_cast<Label*>(widget);
        height += label ? label->heightForWidth(width) : widget->height();
    }
    return height;
}

void MeetingInfoDialog::layoutContent()
{
    const int width = contentWidth();
    // Set before the loop, which reads each label's height(): the height of a wrapped text depends
    // on its width.
    for (Label* label : {titleLabel_, dateLabel_, linkLabel_, noteLabel_})
        label->setMaxWidth(width);
    int y = 0;
    bool first = true;
    for (QWidget* widget : column()) {
        if (widget->isHidden())
            continue;
        // The same gaps as in contentHeightForWidth(). Change both together, or the column no
        // longer ends at the measured height.
        if (!first)
            y += widget == copyButton_ ? gui::style.px16 : gui::style.px8;
        first = false;
        widget->move(0, y);
        y += widget->height();
    }
}

void MeetingInfoDialog::onScheduledMeetingUpdated(base::ScheduledEvent* event)
{
    // Updates of other meetings are told apart by pointer and ignored.
    if (!meeting_ || !event || event->toScheduledMeeting() != meeting_)
        return;
    if (isOwn())
        linkLabel_->setText(Label::plainText(joinLink()));
    updateHolder();
    // The link is refreshed first, then the dialog closes if the update closed the meeting or the
    // meeting has a chat.
    if (meeting_->isClosed() || meeting_->hasChat())
        close();
}

void MeetingInfoDialog::onContextReset()
{
    // Requests are cancelled before the pointer is dropped, so a pending revoke is not left to
    // answer into a closing dialog.
    cancelAllRequests();
    meeting_ = nullptr;
    close();
}

void MeetingInfoDialog::revokeLink()
{
    if (!meeting_)
        return;
    using Request = mt::TLPUpdateScheduledMeetingInvitationToken;
    // Undone on both ways out: at the end of the answer handler and in onRevokeError(). A further
    // way out would have to do the same.
    setBusy(true);
    // The answer handler gets the id and looks the meeting up in the model again, since the
    // meeting may be gone when the answer arrives.
    const quint64 id = meeting_->id();
    send(QSharedPointer<Request>::create(tl::core::TLlong(id)),
         rpc::RpcCallbackEx<Request::Answer>::create(
             [this, id](QSharedPointer<Request::Answer> answer) {
                 base::RVModel* model = context() ? context()->model() : nullptr;
                 base::ScheduledEvent* event = model ? model->scheduledMeeting(id) : nullptr;
                 base::meetings::ScheduledMeeting* found =
                     event ? event->toScheduledMeeting() : nullptr;
                 mt::TL_invitationTokenResponse* reply =
                     answer ? answer->asInvitationTokenResponse() : nullptr;
                 // Without the meeting or with an answer of another kind, nothing is stored and
                 // only the busy state ends.
                 if (found && reply) {
                     // The token has to be stored before the label is set, because joinLink()
                     // reads it from the meeting.
                     found->setInvitationToken(base::fromTLstring(reply->token));
                     if (found == meeting_)
                         linkLabel_->setText(Label::plainText(joinLink()));
                     updateHolder();
                 }
                 setBusy(false);
             },
             [this](const Error& error) { onRevokeError(error); }),
         kRevokeOptions);
}

// The error's details go to the log, while the user sees a general message. The dialog stays open
// and leaves its busy state, so revoking can be tried again.
void MeetingInfoDialog::onRevokeError(const Error& error)
{
    AppLog::instance()->msgv(
        nullptr, AppLog::Error, true, LogNormal,
        QStringLiteral("TLPUpdateScheduledMeetingInvitationToken ") + error.toString());
    UiFacade::instance()->showError(tr("Error happened"), QString());
    setBusy(false);
}

}  // namespace crv::gui
