#include "gui/callmeetingdialogs/createscheduledmeetingdialog.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledmeeting.h"
#include "config/defaults.h"
#include "config/runtimeconfig.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/roles.h"

#include <QDateTime>

#include <algorithm>

namespace crv::gui {
namespace {

namespace mt = tl::calls::scheduled::meeting;

const rpc::RequestOptions kScheduleOptions{5000, 3};

// The feature that offers the moderated call.
constexpr quint32 kFeatureModeratedCalls = 7;

DialogMetrics scheduleMetrics()
{
    return DialogMetrics(gui::style.scale, 400, 320, 30, 30);
}

QAbstractItemModel* usersSearchOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->usersSearch() : nullptr;
}

QString selfName(base::Context* context)
{
    base::RVModel* model = context ? context->model() : nullptr;
    base::RVPeerData* self = model ? model->selfUser() : nullptr;
    return self ? self->name() : QString();
}

QSharedPointer<tl::TL_realDateTime> realDateTime(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

}  // namespace

CreateScheduledMeetingDialog::CreateScheduledMeetingDialog(base::Context* context)
    : ContextDialog(context, tr("Next"), tr("Cancel"), scheduleMetrics()),
      contacts_(usersSearchOf(this->context()), this)
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    const QString name = selfName(this->context());
    topicInput_ = new LineInput(this, tr("Meeting topic"), limits.chatMaxTitleLength,
                                gui::style.fontRegular14, gui::style.fontRegular11);
    topicInput_->setText(tr("Meeting with %0").replace(QLatin1String("%0"), name));
    hostInput_ = new LineInput(this, tr("Host name"), limits.chatMaxTitleLength,
                               gui::style.fontRegular14, gui::style.fontRegular11);
    hostInput_->setText(name);
    const QDateTime start = serverDateTime().addSecs(1800);
    dateInput_ = new DateTimeInput(this, tr("Start date"), gui::style.fontRegular14,
                                   gui::style.fontRegular11, DateTimeInput::Caption);
    dateInput_->setDateTime(start);
    dateInput_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    timeInput_ = new DateTimeInput(this, tr("Start time"), gui::style.fontRegular14,
                                   gui::style.fontRegular11, DateTimeInput::Caption);
    timeInput_->setDateTime(start);
    timeInput_->setDisplayFormat(QStringLiteral("hh:mm"));
    guestsBox_ = new Checkbox(this, tr("Non-registered users are allowed"),
                              gui::style.fontRegular14, gui::style.common.checkboxSize);
    paramsWidget_ = new ConferenceCallParamsWidget(
        this, config::isFeatureAvailable(kFeatureModeratedCalls), false, true);
    usersList_ = new UsersList(&contacts_, UsersList::Searchable | UsersList::Checkable, this,
                               this->context());

    connect(topicInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(hostInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(dateInput_, &QDateTimeEdit::dateTimeChanged, this, &Dialog::updateAcceptButton);
    connect(timeInput_, &QDateTimeEdit::dateTimeChanged, this, &Dialog::updateAcceptButton);
    connect(usersList_, &UsersList::selectionChanged, this,
            &CreateScheduledMeetingDialog::onSelectionChanged);
    setPage(FormPage);
}

CreateScheduledMeetingDialog::~CreateScheduledMeetingDialog() = default;

base::IOrganizationContext* CreateScheduledMeetingDialog::organizationContext()
{
    return context();
}

void CreateScheduledMeetingDialog::setPage(int page)
{
    page_ = page;
    for (QWidget* widget : {static_cast<QWidget*>(topicInput_), static_cast<QWidget*>(hostInput_),
                            static_cast<QWidget*>(dateInput_), static_cast<QWidget*>(timeInput_),
                            static_cast<QWidget*>(guestsBox_)})
        widget->setVisible(page == FormPage);
    paramsWidget_->setVisible(page == PreferencesPage);
    usersList_->setVisible(page == ParticipantsPage);
    if (page == FormPage) {
        setTitle(tr("Schedule a meeting"));
        setFocusProxy(topicInput_);
        hostInput_->setFocus();
    } else if (page == PreferencesPage) {
        setTitle(tr("Schedule a meeting"));
        setFocusProxy(paramsWidget_);
        paramsWidget_->setFocus();
    } else {
        setTitle(tr("Participants"));
        setFocusProxy(usersList_);
        usersList_->setFocus();
    }
    updateHolder();
    updateAcceptButton();
    show();
}

QDateTime CreateScheduledMeetingDialog::startDateTime() const
{
    return QDateTime(dateInput_->date(), timeInput_->time());
}

bool CreateScheduledMeetingDialog::checkStartTime()
{
    const qint64 start = startDateTime().toSecsSinceEpoch();
    const QDateTime now = serverDateTime();
    if (start > now.toSecsSinceEpoch() + 5)
        return true;
    if (dateInput_->date() < now.date()) {
        UiFacade::instance()->showInfo(tr("Please select correct date."), QString());
        dateInput_->setError(true, QString());
    } else {
        UiFacade::instance()->showInfo(tr("Please select correct time."), QString());
        timeInput_->setError(true, QString());
    }
    return false;
}

bool CreateScheduledMeetingDialog::canAccept()
{
    if (page_ == FormPage)
        return !hostInput_->text().isEmpty() && !topicInput_->text().isEmpty();
    return true;
}

bool CreateScheduledMeetingDialog::onAccept()
{
    if (page_ == FormPage) {
        if (checkStartTime())
            setPage(PreferencesPage);
    } else if (page_ == PreferencesPage) {
        setPage(ParticipantsPage);
    } else if (!checkStartTime()) {
        setPage(FormPage);
    } else {
        sendRequest();
    }
    return false;
}

void CreateScheduledMeetingDialog::sendRequest()
{
    const base::ConferenceCallParams params = paramsWidget_->params();
    // The selection is a set; the request lists it by ascending id.
    QList<qint64> ids(usersList_->selection().cbegin(), usersList_->selection().cend());
    std::sort(ids.begin(), ids.end());
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>>
        participants;
    for (qint64 id : ids)
        participants.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
            tl::core::TLint(qint32(id)), QSharedPointer<tl::TL_inputRoleRegular>::create()));
    setBusy(true);
    auto request = QSharedPointer<mt::TLPScheduleMeeting>::create(
        realDateTime(startDateTime().toSecsSinceEpoch()), tl::core::TLstring(topicInput_->text()),
        participants, params.type().toTL(), tl::core::TLBool(guestsBox_->isChecked()),
        tl::core::TLint(0));
    send(request,
         rpc::RpcCallbackEx<mt::TLScheduleMeetingResponse>::create(
             [this](QSharedPointer<mt::TLScheduleMeetingResponse> answer) { onScheduled(answer); },
             [this](const Error& error) { onScheduleError(error); }),
         kScheduleOptions);
}

void CreateScheduledMeetingDialog::onScheduled(
    const QSharedPointer<mt::TLScheduleMeetingResponse>& answer)
{
    mt::TL_scheduleMeetingResponse* reply = answer ? answer->asScheduleMeetingResponse() : nullptr;
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (reply && model) {
        const mt::TL_scheduledMeeting record(
            reply->scheduledMeetingId, tl::core::TLint(qint32(model->selfUserId())),
            tl::core::TLstring(topicInput_->text()),
            realDateTime(startDateTime().toSecsSinceEpoch()), reply->invitationToken,
            tl::core::TLint(0), tl::core::TLBool(true), tl::core::TLBool(guestsBox_->isChecked()));
        if (base::meetings::ScheduledMeeting* meeting = model->addScheduledMeeting(record, false))
            UiFacade::instance()->showMeetingShareDialog(meeting);
    }
    close();
}

void CreateScheduledMeetingDialog::onScheduleError(const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             QStringLiteral("TLPScheduleMeeting ") + error.toString());
    setBusy(false);
    UiFacade::instance()->showError(tr("Failed to schedule a meeting."), QString());
}

void CreateScheduledMeetingDialog::onSelectionChanged()
{
    const qsizetype count = usersList_->selection().size();
    if (count > 0)
        setTitle(tr("Participants (%0)").replace(QLatin1String("%0"), QString::number(count)));
    else
        setTitle(tr("Participants"));
    updateAcceptButton();
}

int CreateScheduledMeetingDialog::contentHeight()
{
    const int gap = metrics().largeSpacing;
    if (page_ == FormPage)
        return topicInput_->height() + hostInput_->height() + dateInput_->height() +
               timeInput_->height() + guestsBox_->height() + 5 * gap;
    if (page_ == PreferencesPage)
        return paramsWidget_->sizeHint().height();
    return usersList_->preferredHeight();
}

void CreateScheduledMeetingDialog::layoutContent()
{
    const int width = contentWidth();
    const int gap = metrics().largeSpacing;
    if (page_ == FormPage) {
        int y = 0;
        for (QWidget* input :
             {static_cast<QWidget*>(topicInput_), static_cast<QWidget*>(hostInput_),
              static_cast<QWidget*>(dateInput_), static_cast<QWidget*>(timeInput_)}) {
            input->setGeometry(0, y, width, input->height());
            y += input->height() + gap;
        }
        guestsBox_->move(0, y + gap);
    } else if (page_ == PreferencesPage) {
        paramsWidget_->setGeometry(0, 0, width, paramsWidget_->sizeHint().height());
    } else {
        usersList_->setGeometry(rect());
    }
}

void CreateScheduledMeetingDialog::paintContent(QPainter&) {}

}  // namespace crv::gui
