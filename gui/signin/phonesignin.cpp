/*
 * Helpers for signing in by phone: they build the code check from the stored number and the typed
 * code, send it, and hand the resulting authorization to the account manager.
 */
#include "gui/signin/phonesignin.h"

#include "app/core/applog.h"
#include "base/account/accountmanager.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/securecodedata.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"

namespace crv::gui {

QString sendingPhoneNumber(const QString& phone)
{
    // Looks at the first character only: "4420" becomes "+4420" and "+4420" stays, but "004420"
    // becomes "+004420".
    if (phone.isEmpty() || phone.startsWith(QLatin1Char('+')))
        return phone;
    return QLatin1Char('+') + phone;
}

void logRequestError(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

QSharedPointer<tl::auth::TLPAuthorizeAccount> authorizeAccountRequest(const SecureCodeData& data,
                                                                      const QString& password)
{
    using tl::core::TLstring;
    // The number comes from the configuration at the time of the call, not from the code data, so
    // it must be stored before this runs.
    return QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(
        TLstring(sendingPhoneNumber(config::signInPhone())), TLstring(data.deliveryId()),
        TLstring(data.code()), TLstring(password));
}

void sendAuthorization(
    rpc::RpcSender& sender, const SecureCodeData& data, const QString& password,
    std::function<void(const QSharedPointer<tl::auth::TLAuthorization>&)> onAuthorization,
    std::function<void(const Error&)> onError)
{
    sender.send(authorizeAccountRequest(data, password),
                rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(std::move(onAuthorization),
                                                                      std::move(onError)),
                kPhoneSignInOptions, 0, nullptr);
}

void storePhoneAuthorization(const QSharedPointer<tl::auth::TLAuthorization>& authorization)
{
    // With no account manager the authorization is dropped silently; otherwise it is recorded as
    // one obtained by phone.
    if (base::AccountManager* accounts = base::AccountManager::instance())
        accounts->updateAuthorization(authorization, config::AuthKeyRecord::ByPhone);
}

}  // namespace crv::gui
