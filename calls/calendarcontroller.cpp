/*
 * Fetches calendar events for a time window, asking the server only for what extends the range the
 * model already holds. loadCalendar sends the request, onGetCalendar stores peers and events and
 * then notifies the Context, and onGetCalendarError decides between waiting, asking again and
 * showing an error. Both handlers receive the window first asked for, so a repeated load works out
 * the missing part again from the model's state at that time. The retry timer and its window hold
 * at most one delayed load, which a newly sent request or reset drops.
 */
#include "calls/calendarcontroller.h"

#include <QCoreApplication>

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "calls/callscontroller.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/root/datetime.h"

namespace crv::calendar {

namespace {

constexpr char kLog[] = "calendar::controller";
// The server asks for a pause before the same request comes again.
constexpr int kFloodWaitCode = 34;

QSharedPointer<tl::TL_realDateTime> dateTime(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(tl::core::TLlong(quint64(seconds)));
}

}  // namespace

const QByteArray CalendarController::kMemberKey = QByteArrayLiteral("calendar::CalendarController");

CalendarController* CalendarController::of(const base::Context* context)
{
    // The Context hands out its members by key as a base type, so the cast also gives null when no
    // member is there.
    return context ? dynamic_cast<CalendarController*>(context->factoryMember(kMemberKey))
                   : nullptr;
}

CalendarController::CalendarController(base::Context* context) : base::ContextMember(context)
{
    retryTimer_.setSingleShot(true);
    // The timer is a member, so the connection and its captured this end together with the
    // controller.
    QObject::connect(&retryTimer_, &QTimer::timeout, [this] { loadCalendar(retryWindow_); });
}

CalendarController::~CalendarController() = default;

base::IOrganizationContext* CalendarController::organizationContext()
{
    return context();
}

void CalendarController::loadCalendar(const base::TimeRange& window)
{
    // Empty and reversed windows are dropped here, before they can reach the range arithmetic
    // below.
    if (window.from >= window.to || !context())
        return;
    const base::TimeRange* loaded = context()->model()->calendarRange();
    base::TimeRange request = window;
    // A range of 0 to 0 means nothing is loaded, and the window is requested whole. Otherwise,
    // with 100 to 200 loaded, a window of 150 to 300 requests 200 to 300, 50 to 120 requests 50 to
    // 100, 300 to 400 requests 200 to 400, and 50 to 300 is requested in full.
    if (loaded->from != 0 || loaded->to != 0) {
        if (loaded->from <= window.from && window.to <= loaded->to)
            return;
        // The gap between the loaded range and the window comes too, so the
        // loaded range stays one interval.
        request.from = window.from < loaded->from ? window.from : loaded->to;
        request.to = window.to > loaded->to ? window.to : loaded->from;
    }
    // A load waiting for its pause gives way to this one; past this point the timer must not fire
    // for the older window.
    retryTimer_.stop();
    using Callback =
        rpc::RpcResultCallbackWithParam<CalendarController, tl::calendar::TLGetCalendarResponse,
                                        base::TimeRange>;
    auto callback = Callback::create(this, &CalendarController::onGetCalendar,
                                     &CalendarController::onGetCalendarError, window);
    currentRequest_ = send(QSharedPointer<tl::calendar::TLPGetCalendar>::create(
                               dateTime(request.from), dateTime(request.to)),
                           callback, calls::callsControllerTimings().send, 0);
}

void CalendarController::reset()
{
    cancelAllRequests();
    currentRequest_.cancel();
    // Without this a delayed load would send a new request after the reset.
    retryTimer_.stop();
}

void CalendarController::onGetCalendar(QSharedPointer<tl::calendar::TLGetCalendarResponse> reply,
                                       base::TimeRange window)
{
    if (!context())
        return;
    base::RVModel* model = context()->model();
    if (reply) {
        // The peers mentioned by the events go in first, so they are known when the events are
        // added.
        model->addPeers(reply->mentionedUserEntities);
        model->addCalendarEvents(reply->events, window.from, window.to);
    }
    context()->notifyCalendarEventsLoaded(window);
}

void CalendarController::onGetCalendarError(Error error, base::TimeRange window)
{
    if (error.isTemporary()) {
        AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                                 "onGetCalendarError:", error.toString());
        // Starting the single-shot timer again restarts the pause, and the latest window replaces
        // the one that waited.
        if (error.code() == kFloodWaitCode) {
            retryWindow_ = window;
            retryTimer_.start(calls::callsControllerTimings().floodWaitRetryMs);
            return;
        }
        // Other temporary errors go back through loadCalendar at once, which sends nothing if the
        // window has been loaded in the meantime.
        loadCalendar(window);
        return;
    }
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal,
                             "onGetCalendarError:", error.toString());
    UiFacade::instance()->showError(
        QCoreApplication::translate("crv::RVApp", "Failed to load calendar."), QString());
}

}  // namespace crv::calendar
