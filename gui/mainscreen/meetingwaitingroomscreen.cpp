/*
 * Shows a meeting that has yet to start and leaves the screen when the model reports that it runs
 * or has closed. Either setter stores the id, organizer, title and start time and then lays the
 * screen out, which also fixes the rectangle paintEvent() draws the avatar in. The two update
 * handlers act only while meetingId_ is not 0. Handing over sets it to 0 first, so later updates
 * are ignored until a setter stores a new meeting.
 */
#include "gui/mainscreen/meetingwaitingroomscreen.h"

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callscreens/meetingcountdowntimer.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"

#include <QDateTime>
#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kMainScreen = 4;

}  // namespace

SimpleMeetingAvatarProvider::SimpleMeetingAvatarProvider(qint64 meetingId, const QString& text)
    : meetingId_(meetingId), text_(text)
{
}

QSharedPointer<AbstractPhoto> SimpleMeetingAvatarProvider::avatarPhoto(qint32)
{
    return nullptr;
}

const gui::Color& SimpleMeetingAvatarProvider::avatarColor(int index)
{
    // The cast keeps the low eight bits of the index, so 257 picks the same colour as 1.
    return gui::style.peerColor(meetingId_, true, quint8(index));
}

QString SimpleMeetingAvatarProvider::avatarText()
{
    return text_.isEmpty() ? QStringLiteral("?") : base::firstLetter(text_);
}

MeetingWaitingRoomScreen::MeetingWaitingRoomScreen(QWidget* mainWindow, base::Context* context)
    : AbstractScreen(mainWindow), base::ContextMember(context)
{
    backButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kSvgArrowBack2),
                                 scaled(25, gui::style.scale), Color(0, 0, 0, 255),
                                 IconButton::LightenOnHover);
    backButton_->resize(scaled(48, gui::style.scale), scaled(48, gui::style.scale));
    connect(backButton_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showScreen(kMainScreen); });
    titleLabel_ = new Label(this, QString(), gui::style.fontSemibold18, Qt::AlignCenter);
    titleLabel_->setColors(Color(Qt::white));
    startLabel_ = new Label(this, QString(), gui::style.fontRegular14, Qt::AlignCenter);
    startLabel_->setColors(Color(Qt::white));
    countdown_ = new MeetingCountdownTimer(this);
}

MeetingWaitingRoomScreen::~MeetingWaitingRoomScreen() = default;

// A null meeting leaves the one already shown in place. The organizer stays null when there is no
// model or the model does not know the user, and the avatar is then drawn from the title.
void MeetingWaitingRoomScreen::setScheduledMeeting(base::meetings::ScheduledMeeting* meeting)
{
    if (!meeting)
        return;
    base::RVModel* model = context() ? context()->model() : nullptr;
    meetingId_ = qint64(meeting->id());
    organizer_ = model ? model->user(meeting->scheduledBy()) : nullptr;
    titleLabel_->setText(Label::plainText(meeting->copyTitle()));
    setStartTime(meeting->startAt());
    layoutScreen();
}

void MeetingWaitingRoomScreen::setQuickMeeting(const base::JoinableConferenceCall& meeting)
{
    meetingId_ = meeting.invitation.meetingId();
    // Without this the avatar of an earlier scheduled meeting's organizer would be painted for
    // this meeting.
    organizer_ = nullptr;
    titleLabel_->setText(Label::plainText(meeting.invitation.title()));
    setStartTime(meeting.invitation.startAt());
    layoutScreen();
}

// Takes seconds since the epoch, with 0 for no start time: the date line is then emptied and takes
// no room. It does not lay out, so callers run layoutScreen() afterwards.
void MeetingWaitingRoomScreen::setStartTime(qint64 seconds)
{
    countdown_->setTargetTime(seconds);
    if (seconds != 0) {
        const QString when = formatDateTime(QDateTime::fromSecsSinceEpoch(seconds),
                                            QStringLiteral("dd.MM.yyyy, hh:mm"));
        // The placeholder is replaced after translation, so a translation may move %0 but has to
        // keep it.
        startLabel_->setText(tr("The meeting will start on %0\nPlease join on time")
                                 .replace(QLatin1String("%0"), when));
    } else {
        startLabel_->setText(QString());
    }
}

void MeetingWaitingRoomScreen::activate()
{
    updateBackButton();
}

void MeetingWaitingRoomScreen::cleanup() {}

bool MeetingWaitingRoomScreen::isExclusive()
{
    return false;
}

void MeetingWaitingRoomScreen::showChildren()
{
    // The base call comes first so that the rule for temporary accounts has the last word on the
    // back button.
    AbstractScreen::showChildren();
    updateBackButton();
}

void MeetingWaitingRoomScreen::updateBackButton()
{
    backButton_->setVisible(!base::isTempAccount());
}

// Every false return leaves meetingId_ as it was, so the screen keeps waiting and a later update
// can try again, for instance when the chat already reports a conference that the model does not
// hold yet.
bool MeetingWaitingRoomScreen::joinRunningConference(base::RVPeerData* chat)
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!chat || !model || !chat->hasConferenceCall())
        return false;
    base::ConferenceCall* call = model->conferenceCall(chat->peerId());
    if (!call)
        return false;
    // Cleared before the join view opens, so an update that arrives during the handover cannot
    // open it a second time.
    meetingId_ = 0;
    base::JoinableConferenceCall joinable;
    joinable.call = call;
    UiFacade::instance()->showConferenceCallJoin(joinable);
    return true;
}

void MeetingWaitingRoomScreen::onScheduledMeetingUpdated(base::ScheduledEvent* event)
{
    base::meetings::ScheduledMeeting* meeting = event ? event->toScheduledMeeting() : nullptr;
    if (!meeting || meetingId_ == 0 || qint64(meeting->id()) != meetingId_)
        return;
    // The chat is tested first, so a closed meeting that has a chat does not lead to the main
    // screen.
    if (meeting->hasChat()) {
        joinRunningConference(meeting->chat());
    } else if (meeting->isClosed()) {
        meetingId_ = 0;
        UiFacade::instance()->showScreen(kMainScreen);
    }
}

// Covers a meeting whose chat exists before its conference runs: the start then shows up as a
// change of the chat. The meeting is looked up again by id, and updates of other peers are
// dropped.
void MeetingWaitingRoomScreen::onPeerUpdated(base::RVPeerData* peer, int)
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (!peer || !model || meetingId_ == 0)
        return;
    base::ScheduledEvent* event = model->scheduledMeeting(quint64(meetingId_));
    base::meetings::ScheduledMeeting* meeting = event ? event->toScheduledMeeting() : nullptr;
    if (!meeting || !meeting->hasChat() || meeting->chat() != peer)
        return;
    joinRunningConference(peer);
}

void MeetingWaitingRoomScreen::resizeEvent(QResizeEvent* event)
{
    AbstractScreen::resizeEvent(event);
    layoutScreen();
}

void MeetingWaitingRoomScreen::layoutScreen()
{
    const int s = scaled(16, gui::style.scale);
    const int e = scaled(36, gui::style.scale);
    const int c = scaled(100, gui::style.scale);
    const int w = width();
    const int h = height();
    // The width limits are set before the heights are read below, as a label's height may depend
    // on its width.
    titleLabel_->setMaxWidth(w - 2 * e);
    startLabel_->setMaxWidth(w - 2 * e);
    countdown_->resize(w - 2 * e, countdown_->height());
    backButton_->move(0, 0);
    const int titleHeight = titleLabel_->isEmpty() ? 0 : titleLabel_->height();
    const int startHeight = startLabel_->isEmpty() ? 0 : startLabel_->height();
    // Centres the whole column. The six gaps are two under the avatar, one after each label and
    // two above the countdown. With a height of 600, a gap of 16, an avatar of 100, labels of 24
    // and 40 and a countdown of 60, the avatar's top is (600 - 96 - 100 - 64 - 60) / 2 = 140.
    avatarRect_ = QRect(
        (w - c) / 2, (h - 6 * s - c - titleHeight - startHeight - countdown_->height()) / 2, c, c);
    int y = avatarRect_.bottom() + 2 * s;
    for (Label* label : {titleLabel_, startLabel_}) {
        if (label->isEmpty())
            continue;
        label->move((w - label->width()) / 2, y);
        y += label->height() + s;
    }
    countdown_->move(e, y + 2 * s);
    // The avatar is painted and is no child widget, so a new rectangle, organizer or title shows
    // only after a repaint.
    update();
}

void MeetingWaitingRoomScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // While this returns true, nothing else is painted here.
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), QColor(0, 0, 0));
    if (organizer_) {
        paintPeerAvatar(painter, organizer_, avatarRect_, gui::style.fontSemibold35, 0, 0);
    } else {
        SimpleMeetingAvatarProvider provider(meetingId_, titleLabel_->text());
        paintAvatar(painter, &provider, avatarRect_, gui::style.fontSemibold35, 0, 0);
    }
}

}  // namespace crv::gui
