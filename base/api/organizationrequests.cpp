// Leaving the Context's organisation.

#include "app/core/uifacade.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "tl/schema/organization/requests.h"

#include <QCoreApplication>
#include <QPointer>

namespace crv::base {

namespace {

// The request API's texts share one translation context.
struct ApiTexts {
    Q_DECLARE_TR_FUNCTIONS(ApiWrapper)
};

}  // namespace

void ApiWrapper::leaveOrganization(bool force, const QString& password)
{
    using Request = tl::organization::TLPLeaveOrganization;
    // The prompt outlives this call: it reaches the request object through
    // its Context, so a Context gone by then is not touched.
    QPointer<Context> context(context_);
    send(make<Request>(tl::core::TLBool(force), tl::core::TLstring(password)),
         rpc::makeErrorCallback([context, force, password](const Error& error) {
             logError(QLatin1String(Request::kClassName), error);
             UiFacade* ui = UiFacade::instance();
             switch (error.code()) {
                 case 51:
                     ui->askAccountPassword([context, force](const QString& typed) {
                         if (context && context->apiWrapper())
                             context->apiWrapper()->leaveOrganization(force, typed);
                     });
                     break;
                 case 93:
                     ui->showInfo(
                         ApiTexts::tr("Unable to leave community. You are the last super admin."),
                         QStringLiteral("dlg_unable_leave_community_1"));
                     break;
                 case 20:
                 case 52:
                     ui->showInfo(
                         ApiTexts::tr("Unable to leave community right now. Please repeat later"),
                         QStringLiteral("dlg_unable_leave_community_2"));
                     break;
                 case 23:
                 case 22:
                     ui->confirmLeaveOrganization(true, password);
                     break;
                 default:
                     ui->showError(ApiTexts::tr("Failed to leave community."), QString());
                     break;
             }
         }));
}

}  // namespace crv::base
