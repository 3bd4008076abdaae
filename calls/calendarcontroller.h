#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QTimer>

#include "app/core/asyncop.h"
#include "base/context/callscontrol.h"
#include "base/context/contextmember.h"
#include "base/model/timerange.h"
#include "net/error.h"
#include "net/rpcsender.h"

namespace tl::calendar {
class TLGetCalendarResponse;
}

namespace crv::base {
class Context;
}

namespace crv::calendar {

// Loads the meetings and scheduled calls of a time window that the model of
// its Context does not hold yet. Made by the Context's member factory and
// owned by it; GUI thread only.
class CalendarController : public base::ContextMember,
                           public rpc::RpcSenderInContext,
                           public base::CallsControl {
public:
    static const QByteArray kMemberKey;
    // The controller of a Context; null when none was made.
    static CalendarController* of(const base::Context* context);

    explicit CalendarController(base::Context* context);
    ~CalendarController() override;

    base::IOrganizationContext* organizationContext() override;

    void loadCalendar(const base::TimeRange& window);
    void reset();

    void onGetCalendar(QSharedPointer<tl::calendar::TLGetCalendarResponse> reply,
                       base::TimeRange window);
    void onGetCalendarError(Error error, base::TimeRange window);

    void resetRequests() override { reset(); }

private:
    AbstractAsyncOp currentRequest_;
    // A load the server asked to wait for.
    QTimer retryTimer_;
    base::TimeRange retryWindow_;
};

}  // namespace crv::calendar
