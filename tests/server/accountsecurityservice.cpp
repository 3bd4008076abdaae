/*
 * Answers account security requests for a test session server from one in-memory state. The
 * constructor hooks the state up for the ids in kMethods; a request then reaches answer, which
 * serves a queued fault first and otherwise parses the bytes and hands the result to
 * answerRequest. The switch there checks the request against the state, changes the state where
 * the request asks for it and builds the reply. Tests set up and inspect the same state through
 * the accessors, which hold its mutex. The destructor clears the responders through the session
 * server, which therefore has to be alive at that point.
 */
#include "tests/server/accountsecurityservice.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

namespace testserver {

namespace {

namespace acc = tl::account;

// The constructor registers and the destructor clears by this one list, so the two stay in step. A
// new id also needs a case in answerRequest, or it gets the internal server error of the default
// branch.
const quint32 kMethods[] = {
    acc::TLPGetTwoAuthPasswordSettings::kTypeId,
    acc::TLPVerifyTwoAuthPassword::kTypeId,
    acc::TLPSetNewTwoAuthPasswordWithEmail::kTypeId,
    acc::TLPUpdateTwoAuthPassword::kTypeId,
    acc::TLPUpdateTwoAuthPasswordRecoveryEmail::kTypeId,
    acc::TLPRequestTwoAuthPasswordRecovery::kTypeId,
    acc::TLPResetTwoAuthPassword::kTypeId,
    acc::TLPDeleteAccount::kTypeId,
    tl::auth::TLPChangeEmailPassword::kTypeId,
    tl::organization::TLPLeaveOrganization::kTypeId,
};

// Takes the raw value of the string, decoded as UTF-8; toString would add quotes and break the
// password comparisons.
QString textOf(const tl::core::TLstring& text)
{
    return QString::fromStdString(text.cdata(tl::core::TLstring::kTypeId)->value);
}

}  // namespace

struct AccountSecurityState {
    Response answer(const ClientItem& item);
    Response answerRequest(quint32 methodId, const QSharedPointer<tl::core::RVLRequest>& request);
    // Takes no lock: setPassword calls it with the mutex already held, and a second lock of this
    // non-recursive mutex by the same thread would deadlock.
    void turnOff();
    // Whether a change may go on with this current password: the password
    // itself, or anything while the recovery address is unconfirmed.
    bool accepts(const QString& current) const { return current == password || !confirmed; }
    // Carries the current hint in the error, so a client whose password is refused receives the
    // hint with the refusal.
    Response invalid() const { return errorResponse(tl::TL_errorBadRequestPasswordInvalid(hint)); }

    QMutex mutex;
    // Empty means that no two-step password is set; there is no separate flag for it.
    QString password;
    QString hint;
    QString email;
    // Besides being reported in the settings, this decides whether recovery can be requested and
    // whether accepts insists on the current password.
    bool confirmed = false;
    // 0 means that no recovery is pending; issued codes start at 100000, so they cannot be
    // mistaken for it.
    qint32 code = 0;
    // Independent of the two-step password: turnOff leaves it alone.
    QString emailPassword;
    struct Fault {
        QByteArray body;
        int times = 0;
    };
    // Keyed by method id, with one entry per method: setting another fault for the same id
    // replaces the earlier one and its remaining count.
    QHash<quint32, Fault> faults;
};

void AccountSecurityState::turnOff()
{
    password.clear();
    hint.clear();
    email.clear();
    confirmed = false;
    code = 0;
}

Response AccountSecurityState::answer(const ClientItem& item)
{
    // Faults are served before the request is parsed, so a faulted request neither changes the
    // state nor needs to be well formed.
    auto fault = faults.find(item.methodId);
    if (fault != faults.end()) {
        Response response;
        response.error = true;
        response.body = fault->body;
        // The count drops after the body has been copied, because erasing invalidates the
        // iterator. With times = 2 the first answer leaves 1 and the second removes the entry; a
        // count of 0 or less still gives one error.
        if (--fault->times <= 0)
            faults.erase(fault);
        return response;
    }
    QSharedPointer<tl::core::RVLRequest> request;
    // Bytes that cannot be read as a request become an error reply, so the exception does not
    // leave the responder.
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        return errorResponse(tl::TL_errorInternalServerError());
    }
    return answerRequest(item.methodId, request);
}

Response AccountSecurityState::answerRequest(quint32 methodId,
                                             const QSharedPointer<tl::core::RVLRequest>& request)
{
    using tl::core::TLBool;
    using tl::core::TLstring;
    const Response done = resultResponse(tl::RVL_void());
    switch (methodId) {
        case acc::TLPGetTwoAuthPasswordSettings::kTypeId:
            // Without a password the answer is a different constructor, not a settings object with
            // empty fields.
            if (password.isEmpty())
                return resultResponse(acc::TL_twoAuthPasswordSettingsEmpty());
            return resultResponse(
                acc::TL_twoAuthPasswordSettings(TLstring(AccountSecurityService::obfuscated(email)),
                                                TLBool(confirmed), TLstring(hint)));
        case acc::TLPVerifyTwoAuthPassword::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPVerifyTwoAuthPassword>();
            if (password.isEmpty())
                return errorResponse(tl::TL_errorBadRequestPasswordUnset());
            // Compares strictly instead of using accepts: an unconfirmed address does not make a
            // wrong password verify. The cast yields null if the request is of another type, which
            // is refused in the same way.
            if (!fields || textOf(fields->password) != password)
                return invalid();
            return resultResponse(acc::TL_verifyTwoAuthPasswordResponse(TLBool(true)));
        }
        case acc::TLPSetNewTwoAuthPasswordWithEmail::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPSetNewTwoAuthPasswordWithEmail>();
            if (!fields)
                return errorResponse(tl::TL_errorInternalServerError());
            password = textOf(fields->password);
            hint = textOf(fields->hint);
            email = textOf(fields->email);
            // A newly given address starts unconfirmed. Until setPassword marks it confirmed,
            // recovery requests are refused and accepts lets any current password through.
            confirmed = false;
            return done;
        }
        case acc::TLPUpdateTwoAuthPassword::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPUpdateTwoAuthPassword>();
            if (password.isEmpty())
                return errorResponse(tl::TL_errorBadRequestPasswordUnset());
            // With password "a" and an unconfirmed address, a current password of "b" is accepted;
            // once the address is confirmed, only "a" is.
            if (!fields || !accepts(textOf(fields->currentPassword)))
                return invalid();
            const QString next = textOf(fields->newPassword);
            // An empty new password is the request to switch the two-step password off, which also
            // drops the hint, the address and any pending code.
            if (next.isEmpty()) {
                turnOff();
            } else {
                password = next;
                hint = textOf(fields->hint);
            }
            return done;
        }
        case acc::TLPUpdateTwoAuthPasswordRecoveryEmail::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPUpdateTwoAuthPasswordRecoveryEmail>();
            if (password.isEmpty())
                return errorResponse(tl::TL_errorBadRequestPasswordUnset());
            if (!fields || !accepts(textOf(fields->password)))
                return invalid();
            email = textOf(fields->email);
            // The confirmation belonged to the previous address, so it is withdrawn even if the
            // same address is sent again.
            confirmed = false;
            return done;
        }
        case acc::TLPRequestTwoAuthPasswordRecovery::kTypeId:
            if (password.isEmpty())
                return errorResponse(tl::TL_errorBadRequestPasswordUnset());
            if (!confirmed)
                return errorResponse(tl::TL_errorBadRequestEmailUnconfirmed());
            // The upper bound is exclusive, so the code lies between 100000 and 999999 and has six
            // digits. A repeated request overwrites the earlier code, which then no longer works.
            code = QRandomGenerator::global()->bounded(100000, 1000000);
            return done;
        case acc::TLPResetTwoAuthPassword::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPResetTwoAuthPassword>();
            // The test for 0 comes first so that a request carrying code 0 cannot match while no
            // recovery is pending.
            if (!fields || code == 0 || fields->code.value != code)
                return errorResponse(tl::TL_errorBadRequestCodeInvalid());
            // Resetting removes the password instead of replacing it. It also clears the code, so
            // a code works once.
            turnOff();
            return done;
        }
        case tl::auth::TLPChangeEmailPassword::kTypeId: {
            const auto fields = request.dynamicCast<tl::auth::TLPChangeEmailPassword>();
            if (!fields || textOf(fields->password) != emailPassword)
                return invalid();
            emailPassword = textOf(fields->newPassword);
            return done;
        }
        case acc::TLPDeleteAccount::kTypeId: {
            const auto fields = request.dynamicCast<acc::TLPDeleteAccount>();
            // With no password set there is nothing the request could prove, so it is refused too,
            // even if it carries an empty password.
            if (password.isEmpty() || !fields || textOf(fields->password) != password)
                return invalid();
            // The right password still ends in an error, so tests can tell the two refusals apart
            // while the account is kept.
            return errorResponse(tl::TL_errorBadRequestAuthkeyProbationPeriod());
        }
        case tl::organization::TLPLeaveOrganization::kTypeId: {
            const auto fields = request.dynamicCast<tl::organization::TLPLeaveOrganization>();
            if (password.isEmpty() || !fields || textOf(fields->password) != password)
                return invalid();
            return errorResponse(tl::TL_errorBadRequestAuthkeyProbationPeriod());
        }
        default:
            return errorResponse(tl::TL_errorInternalServerError());
    }
}

AccountSecurityService::AccountSecurityService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<AccountSecurityState>())
{
    setStateResponders(sessions_, kMethods, state_);
}

AccountSecurityService::~AccountSecurityService()
{
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
}

void AccountSecurityService::setPassword(const QString& password, const QString& hint,
                                         const QString& email, bool confirmed)
{
    QMutexLocker lock(&state_->mutex);
    // Goes through turnOff so that no hint, address, confirmation or code outlives the password;
    // the other arguments are ignored in this case.
    if (password.isEmpty()) {
        state_->turnOff();
        return;
    }
    state_->password = password;
    state_->hint = hint;
    state_->email = email;
    state_->confirmed = confirmed;
}

bool AccountSecurityService::hasPassword() const
{
    QMutexLocker lock(&state_->mutex);
    return !state_->password.isEmpty();
}

QString AccountSecurityService::password() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->password;
}

QString AccountSecurityService::hint() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->hint;
}

QString AccountSecurityService::email() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->email;
}

bool AccountSecurityService::isEmailConfirmed() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->confirmed;
}

qint32 AccountSecurityService::recoveryCode() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->code;
}

void AccountSecurityService::setEmailPassword(const QString& password)
{
    QMutexLocker lock(&state_->mutex);
    state_->emailPassword = password;
}

QString AccountSecurityService::emailPassword() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->emailPassword;
}

void AccountSecurityService::setError(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(methodId, {errorBody, times});
}

QString AccountSecurityService::obfuscated(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (email.isEmpty() || at <= 0)
        return email;
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

}  // namespace testserver
