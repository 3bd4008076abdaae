/*
 * Lists the invitees of a scheduled meeting with their invitation status and opens the dialog that
 * adds more. The constructor ties a sorted model to the list, prepare() asks the calls controller
 * to load the participants, and each model reset makes the dialog adapt its size. The delegate
 * draws a row from the participant pointer the model hands out. Row height and gaps are used in
 * more than one method and have to stay in step.
 */
#include "gui/callmeetingdialogs/meetingparticipantsdialog.h"

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/calleruser.h"
#include "base/model/scheduledmeeting.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/meetinginvitedialog.h"
#include "gui/lists/meetingparticipants.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"

#include <QDateTime>
#include <QPainter>

namespace crv::gui {
namespace {

// Sizes before scaling; px() converts them at the point of use. An avatar of 38 placed 7 below the
// row's top leaves 10 under it in a row of 55.
constexpr int kRowHeight = 55;
constexpr int kAvatarSize = 38;
constexpr int kLeftCentred = Qt::AlignLeft | Qt::AlignVCenter;

DialogMetrics participantsMetrics()
{
    return DialogMetrics(gui::style.scale, 400, 0, 30, 30);
}

int px(int base)
{
    return scaled(base, gui::style.scale);
}

// Accepts null, as titleOf() does, so the constructor's initialiser list can pass its argument on
// unchecked.
base::meetings::ScheduledMeeting* meetingOf(base::ScheduledEvent* event)
{
    return event ? event->toScheduledMeeting() : nullptr;
}

QString titleOf(const base::ScheduledEvent* event)
{
    return event ? event->copyTitle() : QString();
}

Label* captionLabel(QWidget* parent, const QString& text)
{
    auto* label = new Label(parent, text, gui::style.fontSemibold14, kLeftCentred);
    label->setColors(Color(QColor(104, 104, 104)));
    return label;
}

}  // namespace

MeetingParticipantsDelegate::MeetingParticipantsDelegate(QObject* parent)
    : QAbstractItemDelegate(parent)
{
}

MeetingParticipantsDelegate::~MeetingParticipantsDelegate() = default;

// A value other than the three listed reads as "Unknown" and is drawn in black by statusColor(). A
// new status needs a case in both methods.
QString MeetingParticipantsDelegate::statusText(qint32 status)
{
    using P = base::meetings::MeetingParticipant;
    switch (status) {
        case P::Pending:
            return tr("Pending");
        case P::Accepted:
            return tr("Accepted");
        case P::Declined:
            return tr("Declined");
        default:
            return tr("Unknown");
    }
}

QColor MeetingParticipantsDelegate::statusColor(qint32 status)
{
    using P = base::meetings::MeetingParticipant;
    switch (status) {
        case P::Pending:
            return QColor(68, 85, 102);
        case P::Accepted:
            return QColor(0, 183, 0);
        case P::Declined:
            return QColor(192, 47, 29);
        default:
            return QColor(Qt::black);
    }
}

// Only the height is given. It has to equal the row height that contentHeight() multiplies, or the
// dialog would not fit its rows.
QSize MeetingParticipantsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(-1, px(kRowHeight));
}

void MeetingParticipantsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The model hands the participant out as a void pointer, so the cast holds for this role only.
    // The null check comes before save(), which keeps save() and restore() paired.
    auto* participant = static_cast<base::meetings::MeetingParticipant*>(
        index.data(ModelMeetingParticipants::EntryRole).value<void*>());
    if (!participant)
        return;
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect avatar(row.left() + px(8), row.top() + px(7), px(kAvatarSize), px(kAvatarSize));
    base::CallerUser* user = participant->user();
    if (user)
        paintAvatar(*painter, user->avatarProvider(), avatar, gui::style.fontBold16, 0, 0);
    else
        paintUnknownAvatar(*painter, avatar, gui::style.fontBold16);

    const Font& font = gui::style.fontSemibold13;
    const int fontHeight = font->height;
    // Centres one line of text on the avatar. With unscaled sizes, a row at 0 and a font height of
    // 18, the avatar starts at 7 and the text at 7 + (38 - 18) / 2 = 17.
    const int textTop = avatar.top() + qRound((px(kAvatarSize) - fontHeight) / 2.0);
    // QRect includes its bottom right point, hence the - 1: 18 pixel rows starting at 17 end at
    // 34.
    const QRect text(QPoint(avatar.right() + px(6), textTop),
                     QPoint(row.right() - px(35), textTop + fontHeight - 1));
    painter->setFont(font->font);
    // Name and status share one rectangle, the name on the left and the status on the right, so
    // the name is cut 100 short: of a width of 260 it gets 160. qMax() keeps a narrow row from
    // giving a negative width.
    const QString name = user ? font->metrics.elidedText(user->name(), Qt::ElideRight,
                                                         qMax(0, text.width() - px(100)))
                              : QStringLiteral("???");
    painter->setPen(QColor(Qt::black));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    const qint32 status = participant->invitationStatus();
    painter->setPen(statusColor(status));
    painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, statusText(status));
    // Takes back the font, pen and render hint, so they do not carry over into what is painted
    // next.
    painter->restore();
}

MeetingParticipantsDialog::MeetingParticipantsDialog(base::ScheduledEvent* meeting)
    : ContextDialog(base::Context::current(), titleOf(meeting), QString(), QString(),
                    participantsMetrics()),
      meeting_(meeting),
      participants_(new ModelMeetingParticipantsSorted(context(), meetingOf(meeting), this))
{
    // A null meeting counts as second 0, as the label needs some date.
    const QDateTime start =
        QDateTime::fromSecsSinceEpoch(meeting ? meeting->startAt() : 0, Qt::LocalTime);
    dateLabel_ = captionLabel(this, formatDateTime(start, QStringLiteral("dddd, MMMM d, hh:mm")));
    const RVPixmap icon = gui::style.pixmapCopy(icons::kSvgActionsButton);
    addButton_ = new IconButton(this, icon, icon.height(), Color(Qt::transparent),
                                IconButton::LightenOnHover);
    inviteesCaption_ = captionLabel(this, tr("Invitees"));
    statusCaption_ = captionLabel(this, tr("Status"));
    list_ = new ListView(this, ListView::TopLine);
    list_->setModel(participants_);
    list_->setItemDelegate(new MeetingParticipantsDelegate(list_));
    list_->setCurrentIndex(participants_->index(0, 0));
    // The height depends on the number of rows, so the dialog has to be measured again when the
    // model is reset.
    connect(participants_, &QAbstractItemModel::modelReset, this, [this] { updateHolder(); });
    connect(addButton_, &AbstractButton::clicked, this, [this] { openInviteDialog(); });
}

MeetingParticipantsDialog::~MeetingParticipantsDialog() = default;

// Needs both the meeting and a controller; if either is missing, the list keeps what the model
// already holds.
void MeetingParticipantsDialog::prepare()
{
    base::meetings::ScheduledMeeting* meeting = meetingOf(meeting_);
    calls::CallsController* controller = calls::CallsController::of(context());
    if (meeting && controller)
        controller->loadParticipants(meeting->id(), {});
}

bool MeetingParticipantsDialog::canAccept()
{
    return true;
}

// There is nothing to save, so accepting succeeds at once.
bool MeetingParticipantsDialog::onAccept()
{
    return true;
}

int MeetingParticipantsDialog::contentHeight()
{
    // Room for at least two rows, even when the list is empty: unscaled, one participant still
    // gets 110, and three get 165.
    const int rows = qMax(2, participants_->rowCount());
    // The two gaps are those that layoutContent() puts above and below the button.
    return 2 * px(16) + dateLabel_->height() + addButton_->height() + px(kRowHeight) * rows;
}

void MeetingParticipantsDialog::layoutContent()
{
    const int width = contentWidth();
    dateLabel_->move((width - dateLabel_->width()) / 2, 0);
    // bottom() is the last pixel row inside the rectangle. Under a label 20 high, unscaled, it is
    // 19 and the button starts at 19 + 16 = 35.
    addButton_->move(px(12), dateLabel_->geometry().bottom() + px(16));
    // Resized before the captions are placed, since they are centred on the button's final height,
    // and the list starts below it.
    addButton_->resize(addButton_->width(), px(26));
    const int captionTop =
        addButton_->y() + (addButton_->height() - inviteesCaption_->height()) / 2;
    inviteesCaption_->move(addButton_->geometry().right() + px(12), captionTop);
    statusCaption_->move(width - statusCaption_->width() - px(42), captionTop);
    const int listTop = addButton_->geometry().bottom() + px(16);
    // A dialog too low for the part above the list gives the list height 0, not a negative one.
    list_->setGeometry(0, listTop, width, qMax(0, height() - listTop));
}

void MeetingParticipantsDialog::openInviteDialog()
{
    // Read at the moment of the click: after a context reset meeting_ is null and no dialog opens.
    if (base::meetings::ScheduledMeeting* meeting = meetingOf(meeting_))
        UiFacade::instance()->showDialog(new MeetingInviteDialog(meeting), true, false);
}

void MeetingParticipantsDialog::onContextReset()
{
    // Cleared before close(), so a handler that still runs meanwhile finds no meeting instead of
    // an old pointer.
    meeting_ = nullptr;
    close();
}

}  // namespace crv::gui
