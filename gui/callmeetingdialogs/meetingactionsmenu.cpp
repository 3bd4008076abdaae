/*
 * Builds and runs the context menu of one scheduled meeting. The constructor keeps only the
 * meeting's context and id, creates the popup and fills it once from the meeting's state at that
 * moment. Handlers that need the meeting itself look it up again by id when their entry is chosen,
 * while the link, calendar and export handlers work on values copied during the build. Decline,
 * cancel and revoke first go through a message box, and only its confirmation reaches the calls
 * controller.
 */
#include "gui/callmeetingdialogs/meetingactionsmenu.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/callmeetingdialogs/meetingparticipantsdialog.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/messagebox.h"

#include <QClipboard>
#include <QGuiApplication>

namespace crv::gui {
namespace {

// Travels through confirm() as a plain int. The confirmation handler takes whatever is neither
// Decline nor Cancel as Revoke, so a new value needs a branch of its own there.
enum Action : int { Decline, Cancel, Revoke };

const Color& red()
{
    static const Color color(252, 82, 29, 255);
    return color;
}

RVPixmap icon(unsigned slot)
{
    return gui::style.pixmapCopy(slot);
}

void showInfo(const QString& text)
{
    UiFacade::instance()->showInfo(text, QString());
}

// The meeting of that id while its context still holds it.
base::meetings::ScheduledMeeting* findMeeting(base::Context* context, quint64 id)
{
    // Each step passes null on, so a context that is gone, an id without an event and an event
    // that gives no scheduled meeting all end as null for the caller.
    base::RVModel* model = context ? context->model() : nullptr;
    base::ScheduledEvent* event = model ? model->scheduledMeeting(id) : nullptr;
    return event ? event->toScheduledMeeting() : nullptr;
}

}  // namespace

MeetingActionsMenu::MeetingActionsMenu(base::ScheduledEvent* meeting, QObject* parent)
    : QObject(parent)
{
    // With a null event, or one that gives no scheduled meeting, the context stays null and the id
    // 0; addEntries() then finds nothing and the menu stays empty.
    if (base::meetings::ScheduledMeeting* held =
            meeting ? meeting->toScheduledMeeting() : nullptr) {
        context_ = held->context();
        meetingId_ = held->id();
    }
    menu_ = new ContextMenu(scaled(220, gui::style.scale), Color(Qt::white), Color(Qt::black),
                            gui::style.fontRegular14, true);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // The popup's end brings the end of this object. deleteLater() leaves the deletion to the
    // event loop instead of doing it inside the popup's own destruction.
    connect(menu_, SIGNAL(destroyed()), this, SLOT(deleteLater()));
    addEntries();
}

// A menu that was never shown has no hide to delete it.
MeetingActionsMenu::~MeetingActionsMenu()
{
    // menu_ is null once the popup has deleted itself, so it is not deleted twice. The disconnect
    // comes before the delete because destroyed() would otherwise call deleteLater() on an object
    // that is already being destroyed.
    if (menu_ && !menu_->isVisible()) {
        disconnect(menu_, nullptr, this, nullptr);
        delete menu_.data();
    }
}

ContextMenu* MeetingActionsMenu::menu() const
{
    return menu_;
}

bool MeetingActionsMenu::isEmpty() const
{
    return !menu_ || menu_->isEmpty();
}

void MeetingActionsMenu::popup(const QPoint& global)
{
    if (menu_)
        menu_->popup(global);
}

// Replaces characters one for one, so the length of the title is kept. For example "../a/b" first
// becomes ".._a_b", then its leading dots go too and the result is "Meeting-___a_b". An empty
// title gives just "Meeting-".
QString MeetingActionsMenu::exportFileName(const QString& title)
{
    QString name = title;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // Stops at the first character that is not a dot, so dots further in, as in "v1.2", stay.
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    return QStringLiteral("Meeting-") + name;
}

base::meetings::ScheduledMeeting* MeetingActionsMenu::meeting() const
{
    return findMeeting(context_.data(), meetingId_);
}

// Runs once, from the constructor: the set of entries does not follow later changes of the meeting
// while the menu is open.
void MeetingActionsMenu::addEntries()
{
    base::meetings::ScheduledMeeting* meeting = this->meeting();
    if (!meeting)
        return;
    auto add = [this](const QString& text, unsigned slot, const Color& colour, auto handler) {
        ContextMenuAction* action = menu_->addAction(text, icon(slot), colour);
        // Queued, so the handler runs from the event loop and not inside the action's signal,
        // while the popup may still be closing. With this object as receiver, the handler is
        // dropped if the object dies first.
        connect(action, &QAction::toggled, this, handler, Qt::QueuedConnection);
    };
    const Color plain;
    if (meeting->hasChat() && meeting->chat())
        add(tr("Open Meeting Chat"), icons::kSvgMeetingActionOpenChat, plain, [this] {
            // Looked up again, because the pointer used while building may have been freed by the
            // time the entry is chosen.
            base::meetings::ScheduledMeeting* found = this->meeting();
            if (base::RVChat* chat = found ? found->chat() : nullptr)
                UiFacade::instance()->showPeerHistory(chat);
        });
    // At most one of decline and cancel is offered: an open request can be declined, any other
    // meeting can be cancelled as long as it has no chat, and one with a chat gets neither.
    if (meeting->isOpenRequest())
        add(tr("Decline invitation"), icons::kSvgMeetingActionCancel, red(), [this] {
            if (base::meetings::ScheduledMeeting* found = this->meeting())
                confirm(tr("Are you sure want decline invitation to meeting \"%0\"?")
                            .replace(QLatin1String("%0"), found->copyTitle()),
                        QString(), QString(), Decline);
        });
    else if (!meeting->hasChat())
        add(tr("Cancel meeting"), icons::kSvgMeetingActionCancel, red(), [this] {
            if (base::meetings::ScheduledMeeting* found = this->meeting())
                confirm(tr("Are you sure want to cancel meeting \"%0\"?")
                            .replace(QLatin1String("%0"), found->copyTitle()),
                        QString(), QString(), Cancel);
        });
    // The menu of a meeting that is not the user's own ends here.
    if (!meeting->isOwn())
        return;
    if (!meeting->hasChat())
        add(tr("Show invitees"), icons::kSvgMeetingActionAddToCalendar, plain, [this] {
            if (base::meetings::ScheduledMeeting* found = this->meeting())
                UiFacade::instance()->showDialog(new MeetingParticipantsDialog(found), true, false);
        });
    // Captured by value, so the handler needs neither this object nor a live meeting; the link
    // uses the token read when the menu was built.
    const qint32 organizationId = meeting->organizationId();
    const QString token = meeting->invitationToken();
    add(tr("Copy Invitation Link"), icons::kSvgMeetingActionCopyInvitation, plain,
        [organizationId, token] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard)
                return;
            clipboard->setText(AppLink::joinMeetingLink(organizationId, token));
            showInfo(tr("Meeting invite link has been copied to clipboard"));
        });
    add(tr("Share Link by Email"), icons::kSvgMeetingActionShareEmail, plain, [this] {
        base::meetings::ScheduledMeeting* found = this->meeting();
        // A meeting that is gone ends quietly; the notice appears only when the mail draft could
        // not be opened.
        if (found && !meetingInvitationText(found))
            showInfo(tr("Unable to share meeting link"));
    });
    add(tr("Share by QR Code"), icons::kSvgMeetingActionCopyInvitation, plain, [this] {
        if (base::meetings::ScheduledMeeting* found = this->meeting())
            UiFacade::instance()->showDialog(new ScanScheduledMeetingQrDialog(found), true, false);
    });
    // Rendered once here and captured by the Outlook, export and calendar handlers, which
    // therefore still work after the meeting is gone.
    const QString event = meeting->toVEvent();
    const QString title = meeting->copyTitle();
    if (system::canShareByOutlook())
        add(tr("Share Event by Outlook"), icons::kSvgMeetingActionShareOutlook, plain,
            [event, title] {
                if (!AppServices::instance()->shareIcsEventByMail(
                        QString(),
                        tr("Meeting invitation (%0)").replace(QLatin1String("%0"), title),
                        tr("Invitation to a scheduled meeting"), event))
                    showInfo(tr("Unable to share meeting event by email"));
            });
    add(tr("Export Meeting"), icons::kSvgMeetingActionExport, plain, [event, title] {
        if (!AppServices::instance()->exportIcsEvent(exportFileName(title), event))
            showInfo(tr("Unable to export meeting"));
    });
    if (system::canAddToCalendar())
        add(tr("Add to Calendar"), icons::kSvgMeetingActionAddToCalendar, plain, [event] {
            if (!AppServices::instance()->openIcsEvent(event))
                showInfo(tr("Unable to add meeting event to calendar"));
        });
    add(tr("Revoke Link"), icons::kSvgMeetingActionCancel, red(), [this] {
        confirm(tr("Current link will be deactivated, and a new one will be generated"),
                tr("Revoke"), tr("Cancel"), Revoke);
    });
}

// Shows the box and returns; the action runs later from the box's confirmed signal. An empty
// acceptText selects the yes/no form, which decline and cancel use, while revoke passes its own
// button texts.
void MeetingActionsMenu::confirm(const QString& text, const QString& acceptText,
                                 const QString& cancelText, int action)
{
    base::meetings::ScheduledMeeting* meeting = this->meeting();
    if (!meeting)
        return;
    auto* box = acceptText.isEmpty() ? new MessageBox(text, MessageBox::YesNo, 0)
                                     : new MessageBox(text, acceptText, cancelText, 0);
    // Looked up again on confirmation: the meeting may be gone by then.
    const QPointer<base::Context> context = meeting->context();
    const quint64 id = meeting->id();
    // The box is the receiver and the lambda captures no menu object, so the confirmation still
    // works after the menu and this object have been deleted.
    connect(box, &MessageBox::confirmed, box, [context, id, action] {
        base::meetings::ScheduledMeeting* found = findMeeting(context.data(), id);
        calls::CallsController* controller = calls::CallsController::of(context.data());
        if (!found || !controller)
            return;
        if (action == Decline)
            controller->decline(found);
        else if (action == Cancel)
            controller->cancel(found);
        else
            controller->revokeLink(found);
    });
    UiFacade::instance()->showDialog(box, true, false);
}

}  // namespace crv::gui
