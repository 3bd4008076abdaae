#pragma once

#include "net/rpcsender.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

namespace crv {
class Error;
class SecureCodeData;
}  // namespace crv

namespace tl::auth {
class TLAuthorization;
class TLPAuthorizeAccount;
}  // namespace tl::auth

namespace crv::gui {

// Time-out and sends of the phone sign-in requests.
inline constexpr rpc::RequestOptions kPhoneSignInOptions{5000, 3};

// Error codes the phone sign-in pages tell apart.
enum PhoneSignInError : int {
    AlreadyAuthorizedError = 16,
    CodeExpiredError = 25,
    CodeInvalidError = 26,
    PasswordInvalidError = 51,
    PhoneNumberInvalidError = 56,
};

// The number as it is sent: "+" in front unless it has one; empty stays
// empty.
QString sendingPhoneNumber(const QString& phone);

// The ERROR line of a failed request: its name and the error's name.
void logRequestError(const char* request, const Error& error);

// The code check of the stored phone number with the code request's hash
// and typed code; the password is empty unless the account asks for one.
QSharedPointer<tl::auth::TLPAuthorizeAccount> authorizeAccountRequest(const SecureCodeData& data,
                                                                      const QString& password);

// Sends that code check from `sender`; the answer or the error goes to the
// callbacks, which the sender's end drops.
void sendAuthorization(
    rpc::RpcSender& sender, const SecureCodeData& data, const QString& password,
    std::function<void(const QSharedPointer<tl::auth::TLAuthorization>&)> onAuthorization,
    std::function<void(const Error&)> onError);

// Hands an authorization by phone to the account manager.
void storePhoneAuthorization(const QSharedPointer<tl::auth::TLAuthorization>& authorization);

}  // namespace crv::gui
