#include "gui/callmeetingdialogs/createscheduledcalldialog.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"

#include <QDateTime>
#include <QPainter>

namespace crv::gui {
namespace {

namespace sc = tl::calls::scheduled;

const rpc::RequestOptions kScheduleOptions{5000, 3};

DialogMetrics scheduleMetrics()
{
    return DialogMetrics(gui::style.scale, 320, 0, 30, 30);
}

void logLine(AppLog::MessageType level, const QString& text)
{
    AppLog::instance()->msgv(nullptr, level, true, LogNormal, text);
}

}  // namespace

CreateScheduledCallDialog::CreateScheduledCallDialog(base::RVPeerData* peer)
    : ContextDialog(tr("Schedule a call"), tr("Create"), tr("Close"), scheduleMetrics()),
      peer_(peer),
      avatarSize_(gui::style.px50)
{
    titleInput_ = new LineInput(this, tr("Enter a call title"), -1, gui::style.fontRegular14,
                                gui::style.fontRegular11);
    const QDateTime start = serverDateTime().addSecs(1800);
    dateInput_ = new DateTimeInput(this, tr("Date"), gui::style.fontRegular14,
                                   gui::style.fontRegular11, DateTimeInput::Caption);
    dateInput_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateInput_->setDateTime(start);
    timeInput_ = new DateTimeInput(this, tr("Time"), gui::style.fontRegular14,
                                   gui::style.fontRegular11, DateTimeInput::Caption);
    timeInput_->setDisplayFormat(QStringLiteral("hh:mm"));
    timeInput_->setDateTime(start);
    setFocusProxy(titleInput_);
    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(dateInput_, &QDateTimeEdit::dateTimeChanged, this, &Dialog::updateAcceptButton);
    connect(timeInput_, &QDateTimeEdit::dateTimeChanged, this, &Dialog::updateAcceptButton);
}

CreateScheduledCallDialog::~CreateScheduledCallDialog() = default;

base::IOrganizationContext* CreateScheduledCallDialog::organizationContext()
{
    return context();
}

void CreateScheduledCallDialog::onContextReset()
{
    cancelAllRequests();
    pending_ = false;
    peer_ = nullptr;
    close();
}

QDateTime CreateScheduledCallDialog::startDateTime() const
{
    return QDateTime(dateInput_->date(), timeInput_->time());
}

bool CreateScheduledCallDialog::canAccept()
{
    return !titleInput_->text().isEmpty();
}

bool CreateScheduledCallDialog::onAccept()
{
    const QDateTime start = startDateTime();
    const QDateTime now = serverDateTime();
    if (start.toSecsSinceEpoch() > now.toSecsSinceEpoch() + 5) {
        if (pending_) {
            logLine(AppLog::Warn, QStringLiteral("TLPScheduleCall already pending"));
            return false;
        }
        if (!peer_)
            return false;
        pending_ = true;
        auto request = QSharedPointer<sc::TLPScheduleCall>::create(
            peer_->inputPeer(),
            QSharedPointer<tl::TL_realDateTime>::create(
                tl::core::TLlong(quint64(start.toSecsSinceEpoch()))),
            tl::core::TLstring(titleInput_->text()), tl::core::TLBool(false));
        send(request,
             rpc::RpcCallbackEx<sc::TLScheduleCallResponse>::create(
                 [this](QSharedPointer<sc::TLScheduleCallResponse>) {
                     pending_ = false;
                     close();
                 },
                 [this](const Error& error) { onScheduleError(error); }),
             kScheduleOptions);
        return false;
    }
    if (dateInput_->date() < now.date()) {
        UiFacade::instance()->showInfo(QStringLiteral("Please select correct date."), QString());
        dateInput_->setError(true, QString());
    } else if (start >= now.addMSecs(-now.time().msec())) {
        // Within the next 5 s: neither a message nor a request.
    } else {
        UiFacade::instance()->showInfo(QStringLiteral("Please select correct time."), QString());
        timeInput_->setError(true, QString());
    }
    return false;
}

void CreateScheduledCallDialog::onScheduleError(const Error& error)
{
    pending_ = false;
    logLine(AppLog::Error, QStringLiteral("TLPScheduleCall ") + error.toString());
    UiFacade::instance()->showError(QStringLiteral("Failed to schedule a call."), QString());
}

int CreateScheduledCallDialog::contentHeight()
{
    const int gap = metrics().largeSpacing;
    return avatarSize_ + 3 * gap + titleInput_->height() + dateInput_->height() +
           timeInput_->height();
}

void CreateScheduledCallDialog::layoutContent()
{
    const int width = contentWidth();
    const int gap = metrics().largeSpacing;
    titleInput_->setGeometry(0, avatarSize_ + gap, width, titleInput_->height());
    dateInput_->setGeometry(0, titleInput_->geometry().bottom() + gap, width, dateInput_->height());
    timeInput_->setGeometry(0, dateInput_->geometry().bottom() + gap, width, timeInput_->height());
}

QRect CreateScheduledCallDialog::nameRect() const
{
    const int left = avatarSize_ + metrics().largeSpacing;
    return QRect(left, 0, qMax(0, width() - left), avatarSize_);
}

void CreateScheduledCallDialog::paintContent(QPainter& painter)
{
    if (!peer_)
        return;
    paintPeerAvatar(painter, peer_, QRect(0, 0, avatarSize_, avatarSize_), gui::style.fontBold16, 0,
                    0);
    const Font& font = gui::style.fontRegular14;
    const QRect rect = nameRect();
    painter.setFont(font->font);
    painter.setPen(QColor(0x2E, 0x7D, 0x6A));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     font->metrics.elidedText(peer_->name(), Qt::ElideRight, rect.width()));
}

}  // namespace crv::gui
