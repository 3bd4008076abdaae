// Scheduled meeting requests.

#include "app/core/applog.h"
#include "base/api/apiframe.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"

namespace crv::base {

void ApiWrapper::finishScheduledMeeting(quint64 meetingId, Done onDone, Failed onError)
{
    using Request = tl::calls::scheduled::meeting::TLPFinishScheduledMeeting;
    send(make<Request>(tl::core::TLlong(meetingId)),
         rpc::makeCallback<Request::Answer>(
             [onDone = std::move(onDone)](QSharedPointer<Request::Answer>) {
                 AppLog::instance()->msgv("api", AppLog::Info, true, LogExtended,
                                          Request::kClassName);
                 if (onDone)
                     onDone();
             },
             [onError = std::move(onError)](const Error& error) {
                 logError(QLatin1String(Request::kClassName), error);
                 if (onError)
                     onError(error);
             }));
}

}  // namespace crv::base
