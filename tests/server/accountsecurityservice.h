#pragma once

// The security side of one account: its two-step password (or none) with
// the hint and the recovery address (shown obfuscated, confirmed or not), a
// recovery code minted per recovery request, and the password of the e-mail
// sign-in. The requests that read or change them are answered from that
// state with the server's own refusals: a wrong password gets the invalid-
// password error (51), a check without a password the unset one (53), a
// wrong recovery code the invalid-code error. Leaving an organisation and
// deleting the account are refused with 51 unless they carry the two-step
// password; with it they are refused for the probation period, so the
// account stays as it is:
//
//     testserver::AccountSecurityService security(sessions);
//     security.setPassword("secret", "abc", "alice@example.test", true);
//     ... the client asks for recovery ...
//     const qint32 code = security.recoveryCode();
//
// The service must go before its session server. Every member function may be
// called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace testserver {

struct AccountSecurityState;

class AccountSecurityService {
public:
    explicit AccountSecurityService(SessionServer& sessions);
    // Takes its responders away.
    ~AccountSecurityService();
    AccountSecurityService(const AccountSecurityService&) = delete;
    AccountSecurityService& operator=(const AccountSecurityService&) = delete;

    // A two-step password with its hint and recovery address; an empty
    // password turns it off (and drops hint, address and code).
    void setPassword(const QString& password, const QString& hint, const QString& email,
                     bool confirmed);
    bool hasPassword() const;
    QString password() const;
    QString hint() const;
    // The address as set, not obfuscated.
    QString email() const;
    bool isEmailConfirmed() const;
    // The code of the last recovery request; 0 before one.
    qint32 recoveryCode() const;

    // The password of the e-mail sign-in; empty until set.
    void setEmailPassword(const QString& password);
    QString emailPassword() const;

    // The next `times` requests of that method id get this error object.
    void setError(quint32 methodId, const QByteArray& errorBody, int times = 1);

    // The address as the settings answer shows it: its first character, then
    // "***" up to the at sign.
    static QString obfuscated(const QString& email);

private:
    SessionServer& sessions_;
    std::shared_ptr<AccountSecurityState> state_;
};

}  // namespace testserver
