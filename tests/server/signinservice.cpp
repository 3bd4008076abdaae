/*
 * Plays the sign-in side of a server for tests: it answers requests to sign in by phone, e-mail,
 * OAuth, temporary token or approved code, and keeps the accounts, organisations and tokens behind
 * them in memory. The constructor registers responders with the session server; a request passes
 * through one dispatcher, which tries injected faults, then parses, then picks a handler by method
 * id. Tests prepare and inspect the same state through the setters and getters, which lock its
 * mutex. A key must sign in before account requests work, while organisation requests need the
 * token issued on registration. Membership and logout listeners are called after the lock is
 * released, so they may call back into the service.
 */
#include "tests/server/signinservice.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/oauthclientconfig.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/config/config.h"
#include "tl/schema/config/network.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/invites/invites.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/users/users.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <optional>

namespace testserver {

namespace {

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// The ids the constructor registers and the destructor clears. A new case in answer() is reached
// only if its id is registered too, here or in kConfigMethods.
const quint32 kMethods[] = {
    tl::auth::TLPCheckPhone::kTypeId,
    tl::auth::TLPSendCode::kTypeId,
    tl::auth::TLPAuthorizeAccount::kTypeId,
    tl::auth::TLPCancelCodeDelivery::kTypeId,
    tl::account::TLPGetCurrentAccount::kTypeId,
    tl::auth::TLPLogOut::kTypeId,
    tl::account::TLPGetNotifySettings::kTypeId,
    tl::business::TLPGetBusinessProfileStatus::kTypeId,
    tl::auth::TLPGetOAuthToken::kTypeId,
    tl::organization::TLPGetPublicOrganizations::kTypeId,
    tl::auth::TLPAuthorizeTempAccount::kTypeId,
    tl::account::TLPUpdateNavigationState::kTypeId,
    tl::account::TLPUpdateStatus::kTypeId,
    tl::users::TLPGetFullUser::kTypeId,
    tl::contacts::TLPGetContacts::kTypeId,
    tl::business::TLPGetBusinessCategories::kTypeId,
    tl::business::TLPGetExtendedUserProfile::kTypeId,
    tl::business::TLPGetBusinessProfile::kTypeId,
    tl::messages::TLPReceiveMessages::kTypeId,
    tl::auth::TLPRequestAuthentication::kTypeId,
    tl::auth::TLPGetCurrentAuthorization::kTypeId,
    tl::auth::TLPRegisterUser::kTypeId,
    tl::invites::TLPDeclineInvitation::kTypeId,
    tl::organization::TLPLeaveOrganization::kTypeId,
    tl::auth::TLPSignInByEmail::kTypeId,
    tl::auth::TLPRequestEmailConfirmation::kTypeId,
    tl::auth::TLPRequestEmailPasswordRecovery::kTypeId,
    tl::auth::TLPSignUpByEmail::kTypeId,
    tl::auth::TLPResetEmailPassword::kTypeId,
    tl::auth::TLPAuthorizeByOAuth::kTypeId,
    tl::auth::TLPChangeEmailPassword::kTypeId,
};

// Answered only once serveConfig() was called.
const quint32 kConfigMethods[] = {tl::config::TLPGetConfig::kTypeId};

// Requests of an organisation: answered only with the token issued for it.
const QSet<quint32> kOrganizationMethods = {
    tl::account::TLPUpdateNavigationState::kTypeId,
    tl::account::TLPUpdateStatus::kTypeId,
    tl::users::TLPGetFullUser::kTypeId,
    tl::contacts::TLPGetContacts::kTypeId,
    tl::business::TLPGetBusinessCategories::kTypeId,
    tl::business::TLPGetExtendedUserProfile::kTypeId,
    tl::business::TLPGetBusinessProfile::kTypeId,
    tl::messages::TLPReceiveMessages::kTypeId,
};

// Gives the raw bytes of the value; callers compare them directly with stored strings or turn them
// into a QString as UTF-8.
std::string text(const TLstring& value)
{
    return value.cdata(TLstring::kTypeId)->value;
}

// Makes 32 hex characters out of 16 random bytes. Being plain ASCII without a zero byte, the
// result survives the std::string(constData()) conversions below and can be cut short, as the
// mailed codes (8 characters) and authentication codes (12) are.
QByteArray freshToken()
{
    // The bytes may start uninitialised because the loop overwrites each of them before they are
    // read.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes.toHex();
}

// Builds the organisation as it goes over the wire from the plain numbers the tests use: state 0
// is closed, 1 open, 2 invited and 3 registered. The category and most texts are fixed
// placeholders.
QSharedPointer<tl::organization::TL_organization> organizationRecord(
    qint32 id, qint32 state, bool editableProfiles = false, const QString& name = QString())
{
    QSharedPointer<tl::organization::TLRegistrationState> registration;
    switch (state) {
        case 0:
            registration = QSharedPointer<
                tl::organization::TL_registrationStateRegistrationNotAllowed>::create();
            break;
        case 1:
            registration =
                QSharedPointer<tl::organization::TL_registrationStateRegistrationOpen>::create();
            break;
        case 2:
            registration =
                QSharedPointer<tl::organization::TL_registrationStateRegistrationInvited>::create();
            break;
        // The rest of the code tests for 3 when it means a member; here any number other than 0, 1
        // and 2 is sent as registered.
        default:
            registration =
                QSharedPointer<tl::organization::TL_registrationStateRegistered>::create();
            break;
    }
    // An empty name falls back to one made from the id, so organisation 7 is sent as "Org 7".
    // Callers can therefore pass the result of a failed name lookup straight in.
    return QSharedPointer<tl::organization::TL_organization>::create(
        TLint(id), QSharedPointer<tl::TL_email>::create(TLstring(), TLBool(false)),
        TLstring(name.isEmpty() ? QStringLiteral("Org %1").arg(id) : name), TLstring(), TLstring(),
        QSharedPointer<tl::TL_photoEmpty>::create(), registration,
        QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                        TLstring("C")),
        QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(),
        TLBool(editableProfiles));
}

// Maps the wire type to the number that CodeRequest and refuseDeliveryType() use.
qint32 deliveryTypeNumber(const QSharedPointer<tl::auth::TLAuthCodeDeliveryType>& type)
{
    // A missing type is switched on as 0 and ends, like an unlisted one, as -1, so a malformed
    // request can still be recorded instead of dereferencing null.
    switch (type ? type->typeId() : 0) {
        case tl::auth::TL_authCodeDeliveryTypeSMS::kTypeId:
            return 0;
        case tl::auth::TL_authCodeDeliveryTypePhoneCall::kTypeId:
            return 1;
        case tl::auth::TL_authCodeDeliveryTypeCorvanto::kTypeId:
            return 2;
        default:
            return -1;
    }
}

// The way back from deliveryTypeNumber() for 0, 1 and 2. It has no error value: a number other
// than 0 and 1 yields the third type.
QSharedPointer<tl::auth::TLAuthCodeDeliveryType> deliveryTypeObject(qint32 type)
{
    if (type == 0)
        return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create();
    if (type == 1)
        return QSharedPointer<tl::auth::TL_authCodeDeliveryTypePhoneCall>::create();
    return QSharedPointer<tl::auth::TL_authCodeDeliveryTypeCorvanto>::create();
}

// One account that signs in by phone, with the tokens issued for its own users.
struct Account {
    // Brace lists in SignInServiceState::accounts and addAccount() fill these fields by position,
    // so a field added or moved here has to be matched there.
    QString phone;
    // Lookups such as accountOf() and accountOfToken() return 0 for "no account", so an account
    // needs a nonzero id to be recognised in their results.
    qint32 id = 0;
    // Each entry carries the registration state: 0 closed, 1 open, 2 invited, 3 registered.
    // Registering, leaving, declining and invite() move it between these values.
    QList<AccountOrganization> organizations;
    // Keyed by organisation id. Holding the right token is what admits an organisation request,
    // see byToken().
    QMap<qint32, QByteArray> tokens;
    QString firstName;
    QString lastName;
    QList<QSharedPointer<tl::administration::TLMembership>> roles;
    QSharedPointer<tl::TLUserStatusPrivacy> statusPrivacy;   // null: everybody
    QSharedPointer<tl::TLUserInfo> info;                     // null: the names only
    QMap<qint32, QString> aliases;                           // its usernames, by organisation
    QMap<qint32, QSharedPointer<tl::TLPhoto>> photos;        // its profile photos, by organisation
    QSharedPointer<tl::business::TL_businessInfo> business;  // null: a regular account

    // Being listed is not enough: only state 3 counts, so an invited account (2) or one that may
    // still join (1) is not a member.
    bool registered(qint32 organizationId) const
    {
        for (const AccountOrganization& organization : organizations) {
            if (organization.id == organizationId && organization.registrationState == 3)
                return true;
        }
        return false;
    }
    // Fills in the tokens that are missing and leaves existing ones alone, so a client that
    // already holds a token keeps working when the organisations are set again. It must run after
    // each change of a state to 3, since it skips the other states.
    void issueTokens()
    {
        for (const AccountOrganization& organization : std::as_const(organizations)) {
            if (organization.registrationState == 3 && !tokens.contains(organization.id))
                tokens.insert(organization.id, freshToken());
        }
    }
    // Whether one of its roles there may manage the roles: a super admin.
    bool managesRoles(qint32 organizationId) const
    {
        // Each level of a membership may be null or of another kind, so every step is checked
        // before the next pointer is followed.
        for (const auto& entry : roles) {
            const auto* membership = entry ? entry->asMembership() : nullptr;
            const auto* context = membership && membership->context
                                      ? membership->context->asRoleContextOrganization()
                                      : nullptr;
            const auto* role =
                membership && membership->role ? membership->role->asAccountRole() : nullptr;
            // A role counts only in the organisation of its context: an admin of organisation 7
            // manages nothing in organisation 8.
            if (!context || !role || context->organizationId.value != organizationId)
                continue;
            for (const auto& permission : role->permissions) {
                if (permission && permission->asPermissionManageRole())
                    return true;
            }
        }
        return false;
    }
};

}  // namespace

// All that the service knows, shared between SignInService and the responders. Its member
// functions take no lock themselves, so whoever calls them has to hold the mutex.
struct SignInServiceState {
    Response answer(const ClientItem& item);
    Response error(const tl::core::RVLObject& object) const;
    Response result(const tl::core::RVLObject& object) const;
    QSharedPointer<tl::TL_account> accountRecord(const Account& account) const;
    QSharedPointer<tl::TL_userSelf> selfUser(const Account& account, qint32 organizationId) const;
    QSharedPointer<tl::TL_userFull> ownFullUser(const Account& account,
                                                qint32 organizationId) const;
    Response contacts(const Account& account, qint32 organizationId) const;
    Response organizationAnswer(const ClientItem& item) const;
    // The lookups return pointers into the accounts list. They hold only while the lock is held
    // and nothing is appended, since an append may move the elements.
    const Account* byId(qint32 id) const;
    const Account* byPhone(const std::string& phone) const;
    const Account* byToken(qint32 organizationId, const QByteArray& token) const;
    int indexOf(qint32 id) const;
    Response sendCode(const QSharedPointer<tl::auth::TLPSendCode>& fields);
    Response emailAnswer(const ClientItem& item,
                         const QSharedPointer<tl::core::RVLRequest>& request, qint32 now);
    Response mailCode(const QString& email);
    Response configAnswer(qint32 now) const;
    // A code sent at that time is no good any more.
    bool outlived(qint32 sentAt, qint32 now) const
    {
        // The end is exclusive: with a lifetime of 60, a code sent at 1000 still works at 1059 and
        // is refused at 1060.
        return codeLifetime > 0 && now - sentAt >= codeLifetime;
    }
    const Account* ofKey(quint64 keyId) const
    {
        // A key that is not signed in yields -1 and so a null account; index 0 is a real account
        // and must not be taken for "none".
        const int index = signedIn.value(keyId, -1);
        return index >= 0 ? &accounts[index] : nullptr;
    }
    // Every way of signing in comes through here, because the four containers have to change
    // together. Signing in again with another account simply moves the key to it.
    void markSignedIn(quint64 keyId, int index)
    {
        signedIn.insert(keyId, index);
        lastKeys.insert(index, keyId);
        // Removing the key first keeps it in the list once and moves a repeated sign-in to the
        // end, which keysOf() relies on for its order.
        signInOrder.removeAll(keyId);
        signInOrder.append(keyId);
        signedInSince.insert(keyId, qint32(QDateTime::currentSecsSinceEpoch()));
    }

    // Guards all the fields below. It is not recursive, so code that already holds it must not
    // call a public method of SignInService that locks it again.
    QMutex mutex;
    // One code serves all phone numbers; what ties a sign-in to its number is the code hash.
    QString code = QStringLiteral("12345");
    QSet<qint32> editableProfiles;             // organisations whose users edit their own profiles
    QHash<qint32, QString> organizationNames;  // "Org <id>" where none is set
    // The first is the account of setCredentials() and setAccount().
    QList<Account> accounts{
        Account{QStringLiteral("+15550100"), 42, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    // A further request for the same phone replaces its entry, so the earlier hash stops matching.
    QHash<QString, QByteArray> hashes;  // the last code hash of each phone
    QByteArray hash;                    // the last one sent
    // Key id to the index of its account (which keeps its place when the
    // first account is set again), and back to the key signed in last.
    QHash<quint64, int> signedIn;
    // An entry may be out of date, as a sign-out does not clear it; keyOf() checks it against
    // signedIn before using it.
    QHash<int, quint64> lastKeys;
    // The keys in the order they signed in, and when each did.
    QList<quint64> signInOrder;
    // Entries outlive the sign-out, so signedInAt() looks at signedIn first.
    QHash<quint64, qint32> signedInSince;
    // While this is empty, each attempt to authorise a temporary account is refused.
    QString tempToken;
    qint64 tempAccountId = 0;
    QList<qint32> tempOrganizations;
    QList<PublicPage> pages;
    QString oauthToken = QStringLiteral("oauth");
    QSet<QString> recaptchaTokens;   // issued by the reCAPTCHA test script, not used yet
    bool recaptchaRequired = false;  // once a token was added
    // What a number is reported as when set here; without an entry, having an account decides. It
    // does not affect whether the sign-in itself succeeds.
    QHash<QString, bool> phoneRegistered;
    // The organisations a number without an account signs up with; unset:
    // such a number is refused.
    std::optional<QList<AccountOrganization>> signUpOrganizations;
    // Moves past ids already in use when an account is made, so it may jump over those given to
    // addAccount().
    qint32 nextSignUpId = SignInService::kFirstSignUpAccount;
    QSet<QString> invalidPhones;
    QList<qint32> offeredTypes;
    qint32 retryTimeout = 60;
    // Delivery types by number; a request for one of them is refused but leaves its reCAPTCHA
    // token usable.
    QSet<qint32> refusedTypes;
    QHash<QString, QString> passwords;  // of the two-step accounts, by phone
    // Holds hashes rather than phones, so a code sent after expireCodeHashes() has a new hash and
    // works again.
    QSet<QByteArray> expiredHashes;
    // Seconds a sent or mailed code stays good (0: for ever), and when each
    // code hash was sent and each pending mailed code was mailed.
    qint32 codeLifetime = 0;
    QHash<QByteArray, qint32> hashSentAt;
    QHash<QString, qint32> emailCodeSentAt;
    QList<SignInService::CodeRequest> codeRequests;
    QList<QPair<QString, QString>> cancelled;
    // A canned reply that answer() gives instead of handling a method, a limited number of times.
    struct Fault {
        // When set, the reply is marked as silence and the body stays empty.
        bool silence = false;
        QByteArray body;
        // Replies still to be given; the entry is erased when the count reaches 0.
        int times = 0;
    };
    // One entry for each method id, so a later setError() or setSilence() replaces the earlier
    // one.
    QHash<quint32, Fault> faults;
    // The code issued last to each key, and the keys whose code was approved.
    QHash<quint64, QString> authenticationCodes;
    // An approval is used up when the client collects its authorization, and withdrawn when it
    // asks for a new code.
    QSet<quint64> approved;
    // E-mail accounts by address, the codes mailed and still pending, and
    // the e-mail requests in order.
    QHash<QString, QString> emailPasswords;
    QHash<QString, QString> emailCodes;
    // Applies to all mailed codes, those mailed later included, because checkCode() looks only at
    // this flag and not at when it was set.
    bool emailCodesExpired = false;
    SignInService::MailListener mailListener;
    // A logout leaves the entry behind, so a reader must also check that the key is still signed
    // in.
    QHash<quint64, QString> emailOfKey;  // the address each key signed in with
    QList<SignInService::EmailRequest> emailRequests;
    // A code is removed by the request that signs in with it, so it works once.
    QSet<QString> oauthCodes;  // issued by the identity provider, not used yet
    quint32 oauthTypeId = tl::auth::TL_oAuthTypeAzure::kTypeId;
    QString redirectUri = QStringLiteral("http://127.0.0.1:1337/");
    QList<SignInService::OAuthRequest> oauthRequests;
    // Tells the destructor whether the config responder was registered and has to be cleared.
    bool configServed = false;
    qint32 minPasswordLength = 6;
    QList<SignInService::OAuthClient> oauthClients;
    // The change the request being answered made, for the listener.
    std::optional<SignInService::MembershipChange> change;
    SignInService::MembershipListener membershipListener;
    // Asked before a leave is handled; a body that is not empty refuses the leave and is sent as
    // the error.
    SignInService::LeaveCheck leaveCheck;
    // The account the logout being answered signed a key out of; 0 none.
    qint32 signedOut = 0;
    SignInService::SignOutListener signOutListener;
};

// The body is the serialised error object. The flag is also what emailAnswer() reads to see
// whether checkCode() refused a code.
Response SignInServiceState::error(const tl::core::RVLObject& object) const
{
    Response response;
    response.error = true;
    response.body = objectBytes(object);
    return response;
}

Response SignInServiceState::result(const tl::core::RVLObject& object) const
{
    Response response;
    response.body = objectBytes(object);
    return response;
}

// Returns the first match or -1. The setters that take an account id walk the whole list instead
// and change each account with that id.
int SignInServiceState::indexOf(qint32 id) const
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts[i].id == id)
            return i;
    }
    return -1;
}

const Account* SignInServiceState::byId(qint32 id) const
{
    const int index = indexOf(id);
    return index >= 0 ? &accounts[index] : nullptr;
}

// The text must match exactly: "+15550100" and "15550100" are two different numbers.
const Account* SignInServiceState::byPhone(const std::string& phone) const
{
    for (const Account& account : accounts) {
        if (account.phone.toStdString() == phone)
            return &account;
    }
    return nullptr;
}

const Account* SignInServiceState::byToken(qint32 organizationId, const QByteArray& token) const
{
    // Needed because value() gives an empty array for an account without a token in the
    // organisation. Without this check an empty token would match the first such account.
    if (token.isEmpty())
        return nullptr;
    for (const Account& account : accounts) {
        if (account.tokens.value(organizationId) == token)
            return &account;
    }
    return nullptr;
}

// Describes the account as the client receives it after signing in. With states 1, 2 and 3 in its
// list, two organisations go to the joined ones, one to the invited ones, and one user is added.
QSharedPointer<tl::TL_account> SignInServiceState::accountRecord(const Account& account) const
{
    auto record = QSharedPointer<tl::TL_account>::create();
    record->id = TLint(account.id);
    record->phone = TLstring(account.phone);
    record->email = TLstring();
    for (const auto& role : account.roles)
        record->roles.append(role);
    for (const AccountOrganization& organization : account.organizations) {
        auto fields = organizationRecord(organization.id, organization.registrationState,
                                         editableProfiles.contains(organization.id),
                                         organizationNames.value(organization.id));
        // Only state 2 is listed as invited. Closed and open organisations go with the joined
        // ones, and their own registration state tells the client the difference.
        if (organization.registrationState == 2)
            record->invitedOrganizations.append(fields);
        else
            record->joinedOrganizations.append(fields);
        // The user carries the token for its organisation, so it exists only where the account is
        // registered.
        if (organization.registrationState == 3)
            record->users.append(selfUser(account, organization.id));
    }
    return record;
}

// The extra info depends on the organisation first: where profiles cannot be edited it is sent
// empty, even if setAccountInfo() gave the account one. Where they can, the stored info wins over
// one made of the bare names.
QSharedPointer<tl::TL_userFull> SignInServiceState::ownFullUser(const Account& account,
                                                                qint32 organizationId) const
{
    // Where users edit their profiles, the own profile holds the own name.
    QSharedPointer<tl::TLUserInfo> info;
    const auto self = selfUser(account, organizationId);
    if (editableProfiles.contains(organizationId) && account.info)
        info = account.info;
    else if (editableProfiles.contains(organizationId))
        info = QSharedPointer<tl::TL_userInfo>::create(
            self->firstName_, self->lastName_, QSharedPointer<tl::TL_genderNotSpecified>::create(),
            QSharedPointer<tl::TL_dateTimeEmpty>::create(), TLstring(), TLstring(), TLstring(),
            TLstring(), TLstring());
    else
        info = QSharedPointer<tl::TL_userInfoEmpty>::create();
    return QSharedPointer<tl::TL_userFull>::create(self, info);
}

// The user id is the sum of account and organisation id: account 42 is user 49 in organisation 7.
// contacts(), userOf() and accountOfUser() use the same sum, so it has to change in all of them
// together.
QSharedPointer<tl::TL_userSelf> SignInServiceState::selfUser(const Account& account,
                                                             qint32 organizationId) const
{
    // The first name alone decides on the placeholders: when it is empty, organisation 7 shows
    // "Own" and "User 7", whatever the last name is. Alias, photo and token are those of this
    // organisation; a missing photo or privacy is replaced by a default object rather than sent as
    // null.
    return QSharedPointer<tl::TL_userSelf>::create(
        TLint(account.id + organizationId), TLint(organizationId),
        TLstring(account.firstName.isEmpty() ? QStringLiteral("Own") : account.firstName),
        TLstring(account.firstName.isEmpty() ? QStringLiteral("User %1").arg(organizationId)
                                             : account.lastName),
        TLstring(account.aliases.value(organizationId)), TLstring(account.phone), TLstring(),
        account.photos.value(organizationId)
            ? account.photos.value(organizationId)
            : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false),
        TLstring(std::string(account.tokens.value(organizationId).constData())),
        account.statusPrivacy ? account.statusPrivacy
                              : QSharedPointer<tl::TLUserStatusPrivacy>(
                                    QSharedPointer<tl::TL_userStatusPrivacyForAll>::create()));
}

// Lists the other accounts registered in the same organisation, so two test clients see each other
// as soon as both have registered.
Response SignInServiceState::contacts(const Account& account, qint32 organizationId) const
{
    tl::contacts::TL_contacts list;
    for (const Account& other : accounts) {
        if (other.id == account.id || !other.registered(organizationId))
            continue;
        // Must equal the id that selfUser() gives the other account, or the two clients would know
        // one user by different ids.
        const qint32 userId = other.id + organizationId;
        list.contacts.append(QSharedPointer<tl::TL_contact>::create(
            TLint(userId), TLBool(true), TLBool(false),
            tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()));
        // The names are placeholders and not those set by setAccountName(): user 49 is "Contact
        // User 49". The long number is derived from the id, 49001 for user 49, so it stays the
        // same from one answer to the next.
        list.users.append(QSharedPointer<tl::TL_user>::create(
            TLint(userId), TLint(organizationId), TLstring("Contact"),
            TLstring(QStringLiteral("User %1").arg(userId)), TLstring(),
            TLlong(quint64(userId) * 1000 + 1), TLstring(other.phone), TLstring(),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusEmpty>::create(),
            QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true),
                                                          TLBool(false)),
            TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
    }
    // Alone in the organisation: nothing to list, as before any contact exists.
    if (list.users.isEmpty())
        return result(tl::contacts::TL_contactsNotModified());
    return result(list);
}

// Serves the methods in kOrganizationMethods. The token alone decides who is asking; whether the
// key is signed in is not looked at.
Response SignInServiceState::organizationAnswer(const ClientItem& item) const
{
    // The token is looked up under the organisation the request names, so a token of one
    // organisation does not open another.
    const Account* account =
        item.inOrganization ? byToken(item.organizationId, item.organizationToken) : nullptr;
    if (!account)
        return error(tl::TL_errorUnauthorizedUser(TLint(item.organizationId)));
    switch (item.methodId) {
        case tl::users::TLPGetFullUser::kTypeId:
            return result(*ownFullUser(*account, item.organizationId));
        case tl::contacts::TLPGetContacts::kTypeId:
            return contacts(*account, item.organizationId);
        case tl::business::TLPGetBusinessCategories::kTypeId:
            return result(tl::business::TL_businessCategoriesResponse());
        case tl::business::TLPGetExtendedUserProfile::kTypeId:
            return result(tl::business::TL_extendedUserProfile(TLstring("{}")));
        case tl::business::TLPGetBusinessProfile::kTypeId:
            return error(tl::TL_errorNotFound());
        // Navigation state, status and receiving messages end up here: they are acknowledged and
        // nothing is stored.
        default:
            return result(tl::RVL_void());
    }
}

// Checks in a fixed order, phone, reCAPTCHA token, delivery type, and changes the code state only
// once all have passed. A refused request thus leaves an earlier code hash of the phone in force.
Response SignInServiceState::sendCode(const QSharedPointer<tl::auth::TLPSendCode>& fields)
{
    // The cast gives null when the parsed request is of another type.
    if (!fields)
        return error(tl::TL_errorBadRequest());
    SignInService::CodeRequest asked;
    asked.phone = QString::fromStdString(text(fields->phoneNumber));
    asked.deliveryType = deliveryTypeNumber(fields->deliveryType);
    asked.langCode = QString::fromStdString(text(fields->langCode));
    asked.recaptchaToken = QString::fromStdString(text(fields->recaptchaToken));
    // Recorded before the checks, so tests also see the requests that are refused.
    codeRequests.append(asked);
    if (invalidPhones.contains(asked.phone))
        return error(tl::TL_errorBadRequestPhoneNumberInvalid());
    // The requirement starts with the first addRecaptchaToken(); until then the token in the
    // request is ignored.
    if (recaptchaRequired && !recaptchaTokens.contains(asked.recaptchaToken))
        return error(tl::TL_errorBadRequestInvalidReCaptchaToken());
    // The token stays for the request by the next delivery type.
    if (refusedTypes.contains(asked.deliveryType))
        return error(tl::TL_errorBadRequestWrongDeliveryType());
    // Used up only now that the request is accepted, so each token serves one sent code.
    recaptchaTokens.remove(asked.recaptchaToken);
    hash = freshToken();
    // Replaces the hash of this phone: after two requests only the second hash signs in.
    hashes.insert(asked.phone, hash);
    hashSentAt.insert(hash, qint32(QDateTime::currentSecsSinceEpoch()));
    // A value from setPhoneRegistered() wins; without one the number is registered when an account
    // has it.
    const bool registered =
        phoneRegistered.value(asked.phone, byPhone(asked.phone.toStdString()) != nullptr);
    tl::auth::TL_sentCode sent(TLBool(registered), TLstring(std::string(hash.constData())), {},
                               TLint(retryTimeout));
    for (qint32 type : std::as_const(offeredTypes))
        sent.availableDeliveryTypes.append(deliveryTypeObject(type));
    return result(sent);
}

// Shared by confirmation and recovery, so an address has one pending code whichever of the two
// asked for it.
Response SignInServiceState::mailCode(const QString& email)
{
    // Read again here instead of taking the time from emailAnswer(), and used both for the age of
    // the old code and as the start of the new one.
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    // An outlived code is replaced by a fresh one.
    if (emailCodes.contains(email) && !outlived(emailCodeSentAt.value(email), now))
        return error(tl::TL_errorAlreadyProcessed());
    // The first eight of the 32 hex characters.
    const QString code = QString::fromLatin1(freshToken().left(8));
    emailCodes.insert(email, code);
    emailCodeSentAt.insert(email, now);
    // Called while the request is still being answered, unlike the membership and logout
    // listeners, which run afterwards.
    if (mailListener)
        mailListener(email, code);
    return result(tl::RVL_void());
}

// Handles the e-mail and OAuth methods. Whatever address is used, a successful sign-in leads to
// the first account; the address only decides which password applies.
Response SignInServiceState::emailAnswer(const ClientItem& item,
                                         const QSharedPointer<tl::core::RVLRequest>& request,
                                         qint32 now)
{
    const auto signInAs = [&](const QString& email) {
        // Index 0 is the account of setCredentials() and setAccount().
        markSignedIn(item.keyId, 0);
        // An OAuth sign-in passes no address. Forgetting the earlier one keeps the key from
        // changing the password of an address it is no longer signed in with.
        if (email.isEmpty())
            emailOfKey.remove(item.keyId);
        else
            emailOfKey.insert(item.keyId, email);
        return result(tl::auth::TL_authorization(TLint(now + SignInService::kSignInSeconds),
                                                 accountRecord(accounts.first())));
    };
    const auto toText = [](const TLstring& value) { return QString::fromStdString(text(value)); };
    // The pending code of an address checked: 0 when it is right.
    const auto checkCode = [&](const QString& email, const QString& code) -> Response {
        // An unknown address and a wrong code get the same error, and it comes before expiry: an
        // old code is reported as expired only if it is otherwise right.
        const auto pending = emailCodes.constFind(email);
        if (pending == emailCodes.constEnd() || pending.value() != code)
            return error(tl::TL_errorBadRequestCodeInvalid());
        if (emailCodesExpired || outlived(emailCodeSentAt.value(email), now))
            return error(tl::TL_errorBadRequestCodeExpired());
        // A default response has no error set, which the callers take as "go on". The code is not
        // removed here; each caller does that once its own checks have passed.
        return Response();
    };
    switch (item.methodId) {
        case tl::auth::TLPSignInByEmail::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPSignInByEmail>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString email = toText(fields->email);
            const QString password = toText(fields->password);
            // Recorded before the password is checked, so failed attempts show up in
            // emailRequests() as well.
            emailRequests.append({item.methodId, {email, password}});
            const auto known = emailPasswords.constFind(email);
            // An unknown address and a wrong password are answered alike.
            if (known == emailPasswords.constEnd() || known.value() != password)
                return error(tl::TL_errorBadRequestPasswordInvalid(TLstring()));
            return signInAs(email);
        }
        case tl::auth::TLPRequestEmailConfirmation::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPRequestEmailConfirmation>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString email = toText(fields->email);
            emailRequests.append({item.methodId, {email}});
            // Confirmation is for new addresses only; a known one has to go through recovery,
            // which makes the opposite check.
            if (emailPasswords.contains(email))
                return error(tl::TL_errorConflict());
            return mailCode(email);
        }
        case tl::auth::TLPRequestEmailPasswordRecovery::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPRequestEmailPasswordRecovery>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString email = toText(fields->email);
            emailRequests.append({item.methodId, {email}});
            // Without an account there is no password to recover, so no code is mailed.
            if (!emailPasswords.contains(email))
                return error(tl::TL_errorNotFound());
            return mailCode(email);
        }
        case tl::auth::TLPSignUpByEmail::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPSignUpByEmail>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString email = toText(fields->email);
            const QString password = toText(fields->password);
            const QString code = toText(fields->code);
            emailRequests.append({item.methodId, {email, password, code}});
            // Checked again although the confirmation did so, because the address may have gained
            // a password since the code was mailed.
            if (emailPasswords.contains(email))
                return error(tl::TL_errorConflict());
            const Response refused = checkCode(email, code);
            if (refused.error)
                return refused;
            // Makes the code work once and lets mailCode() send a new one, which it refuses while
            // a code is pending.
            emailCodes.remove(email);
            emailPasswords.insert(email, password);
            return signInAs(email);
        }
        case tl::auth::TLPResetEmailPassword::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPResetEmailPassword>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString email = toText(fields->email);
            const QString code = toText(fields->code);
            const QString password = toText(fields->password);
            emailRequests.append({item.methodId, {email, code, password}});
            // The code is checked before the account, so an unknown address without a pending code
            // is told the code is invalid, not that the account is missing.
            const Response refused = checkCode(email, code);
            if (refused.error)
                return refused;
            if (!emailPasswords.contains(email))
                return error(tl::TL_errorNotFound());
            // Done after the last check, so a refused reset leaves the code pending.
            emailCodes.remove(email);
            emailPasswords.insert(email, password);
            // A reset signs the key in at once, with no separate sign-in request.
            return signInAs(email);
        }
        case tl::auth::TLPChangeEmailPassword::kTypeId: {
            // The password of the address the key signed in with.
            auto fields = request.dynamicCast<tl::auth::TLPChangeEmailPassword>();
            // The request names no address; it is taken from the key's last e-mail sign-in.
            const QString email = emailOfKey.value(item.keyId);
            // Both tests are needed: the address stays stored after a logout, and a key signed in
            // by phone may have none.
            if (!signedIn.contains(item.keyId) || email.isEmpty())
                return error(tl::TL_errorUnauthorizedAccount());
            if (!fields)
                return error(tl::TL_errorBadRequest());
            const QString password = toText(fields->password);
            const QString next = toText(fields->newPassword);
            // Unlike in the other cases, a request from a key that is not signed in is refused
            // before it is recorded.
            emailRequests.append({item.methodId, {email, password, next}});
            if (emailPasswords.value(email) != password)
                return error(tl::TL_errorBadRequestPasswordInvalid(TLstring()));
            // The key stays signed in and its address does not change; only the next sign-in needs
            // the new password.
            emailPasswords.insert(email, next);
            return result(tl::RVL_void());
        }
        case tl::auth::TLPAuthorizeByOAuth::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPAuthorizeByOAuth>();
            if (!fields)
                return error(tl::TL_errorBadRequest());
            SignInService::OAuthRequest asked;
            // A missing type is recorded as 0.
            asked.oauthTypeId = fields->oauthType ? fields->oauthType->typeId() : 0;
            asked.code = toText(fields->code);
            asked.redirectUri = toText(fields->redirectUri);
            oauthRequests.append(asked);
            // The order matters: remove() runs only if type and redirect address match, so a
            // request with a wrong address does not use up the code.
            if (asked.oauthTypeId != oauthTypeId || asked.redirectUri != redirectUri ||
                !oauthCodes.remove(asked.code))
                return error(tl::TL_errorBadRequestCodeInvalid());
            return signInAs(QString());
        }
        default:
            return error(tl::TL_errorBadRequest());
    }
}

// Most values are constants for the tests. What varies is the time, the minimum password length,
// the OAuth clients and the redirect address, so a change through setOAuthClient() shows in the
// next config.
Response SignInServiceState::configAnswer(qint32 now) const
{
    namespace tc = tl::config;
    tc::TL_config config;
    config.date = TLint(now);
    config.expires = TLint(3600);
    // Widened before the shift because 2147483648 does not fit a 32-bit int.
    config.fileSizeLimit = TLlong(quint64(1) << 31);
    auto protocol = QSharedPointer<tc::TL_protocolConfig>::create();
    protocol->thisDc = TLint(1);
    protocol->sessionExpireTimeout = TLint(3600);
    protocol->networkConfiguration = QSharedPointer<tc::TL_networkConfiguration>::create();
    protocol->maxPacketLength = TLint(0xFD800);
    config.protocolConfig = protocol;
    auto calls = QSharedPointer<tc::TL_callConfig>::create();
    calls->callTimeout = TLint(30);
    calls->acceptTimeout = TLint(45);
    config.callConfig = calls;
    config.botConfig = QSharedPointer<tc::TL_botConfig>::create();
    auto codes = QSharedPointer<tc::TL_authCodeConfig>::create();
    // Matches the five characters of the default code; setCredentials() with a longer or shorter
    // code does not change it.
    codes->codeLength = TLint(5);
    config.authCodeConfig = codes;
    auto organizations = QSharedPointer<tc::TL_organizationConfig>::create();
    organizations->minNameLength = TLint(1);
    organizations->maxNameLength = TLint(64);
    config.organizationConfig = organizations;
    config.aliasConfig = QSharedPointer<tc::TL_aliasConfig>::create();
    config.userConfig = QSharedPointer<tc::TL_userConfig>::create();
    config.conversationConfig = QSharedPointer<tc::TL_conversationConfig>::create();
    config.gifConfig = QSharedPointer<tc::TL_gifConfig>::create();
    auto conferences = QSharedPointer<tc::TL_conferenceCallsConfig>::create();
    conferences->timeout = TLint(30);
    conferences->service =
        QSharedPointer<tl::calls::conference::TL_conferenceCallServiceJanus>::create();
    config.conferenceCallsConfig = conferences;
    auto auth = QSharedPointer<tc::TL_authConfig>::create();
    auth->minPasswordLength = TLint(minPasswordLength);
    config.authConfig = auth;
    config.contactConfig = QSharedPointer<tc::TL_contactConfig>::create();
    for (const SignInService::OAuthClient& client : oauthClients) {
        QSharedPointer<tl::auth::TLOAuthType> type;
        // Any other type id is sent as the Azure type.
        if (client.oauthTypeId == tl::auth::TL_oAuthTypeRavelsko::kTypeId)
            type = QSharedPointer<tl::auth::TL_oAuthTypeRavelsko>::create();
        else
            type = QSharedPointer<tl::auth::TL_oAuthTypeAzure>::create();
        // All clients get the one redirect address that the OAuth sign-in is later compared with.
        config.oauthClientConfig.append(QSharedPointer<tl::auth::TL_oAuthClientConfig>::create(
            TLstring(client.clientId), TLstring(client.scope), TLstring(client.baseUrl),
            TLstring("code"), TLstring(redirectUri), type));
    }
    return result(config);
}

// Dispatches one request. Faults come first, then parsing, then the organisation methods, the
// config, the e-mail methods and the rest; the first stage that fits gives the answer. The caller
// must hold the lock.
Response SignInServiceState::answer(const ClientItem& item)
{
    // Looked up before parsing, so a fault also answers a request whose body could not be read.
    auto fault = faults.find(item.methodId);
    if (fault != faults.end()) {
        // Copied because the entry may be erased on the next line.
        const Fault f = fault.value();
        // With times at 2 the first request leaves 1 and the second erases the entry, so the third
        // is handled normally.
        if (--fault->times <= 0)
            faults.erase(fault);
        Response response;
        response.silence = f.silence;
        response.error = true;
        response.body = f.body;
        return response;
    }

    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        // Runs for organisation and config methods too, so an unreadable body gets the internal
        // error whatever the method.
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        return error(tl::TL_errorInternalServerError());
    }
    // One reading of the clock serves the expiry checks and the sign-in times in the answer.
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());

    // These need a token, not a signed-in key, and so leave before the checks by key below.
    if (kOrganizationMethods.contains(item.methodId))
        return organizationAnswer(item);
    if (item.methodId == tl::config::TLPGetConfig::kTypeId)
        return configAnswer(now);
    switch (item.methodId) {
        case tl::auth::TLPSignInByEmail::kTypeId:
        case tl::auth::TLPRequestEmailConfirmation::kTypeId:
        case tl::auth::TLPRequestEmailPasswordRecovery::kTypeId:
        case tl::auth::TLPSignUpByEmail::kTypeId:
        case tl::auth::TLPResetEmailPassword::kTypeId:
        case tl::auth::TLPAuthorizeByOAuth::kTypeId:
        case tl::auth::TLPChangeEmailPassword::kTypeId:
            return emailAnswer(item, request, now);
        default:
            break;
    }

    switch (item.methodId) {
        case tl::auth::TLPCheckPhone::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPCheckPhone>();
            // A request that is not of the expected type is treated as one with an empty phone.
            const QString phone =
                fields ? QString::fromStdString(text(fields->phoneNumber)) : QString();
            if (invalidPhones.contains(phone))
                return error(tl::TL_errorBadRequestPhoneNumberInvalid());
            const bool registered =
                phoneRegistered.value(phone, byPhone(phone.toStdString()) != nullptr);
            return result(tl::auth::TL_checkedPhone(TLBool(registered), TLBool(false)));
        }
        case tl::auth::TLPSendCode::kTypeId:
            return sendCode(request.dynamicCast<tl::auth::TLPSendCode>());
        // Only recorded for cancelledDeliveries(): the code hash of the phone stays in force, and
        // a request of the wrong type is acknowledged as well.
        case tl::auth::TLPCancelCodeDelivery::kTypeId:
            if (auto fields = request.dynamicCast<tl::auth::TLPCancelCodeDelivery>())
                cancelled.append({QString::fromStdString(text(fields->phoneNumber)),
                                  QString::fromStdString(text(fields->phoneCodeHash))});
            return result(tl::RVL_void());
        // Signs in by phone, checking in this order: hash, expiry, code, then the password of a
        // two-step account. The order decides which error a client with several wrong values sees.
        case tl::auth::TLPAuthorizeAccount::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPAuthorizeAccount>();
            const QString phone =
                fields ? QString::fromStdString(text(fields->phoneNumber)) : QString();
            const Account* account = fields ? byPhone(phone.toStdString()) : nullptr;
            // Empty when no code was sent to this phone, which the next check refuses, so an empty
            // hash in the request cannot pass.
            const QByteArray sent = hashes.value(phone);
            // A number without an account goes on only if setSignUpOrganizations() was called;
            // otherwise it gets the same error as a wrong hash.
            if (!fields || (!account && !signUpOrganizations) || sent.isEmpty() ||
                text(fields->phoneCodeHash) != sent.toStdString())
                return error(tl::TL_errorBadRequestCodeInvalid());
            // Checked before the code itself, so after the lifetime even a wrong code is reported
            // as expired.
            if (expiredHashes.contains(sent) || outlived(hashSentAt.value(sent), now))
                return error(tl::TL_errorBadRequestCodeExpired());
            if (text(fields->phoneCode) != code.toStdString())
                return error(tl::TL_errorBadRequestCodeInvalid());
            // A new number signs up: an account of its own, registered nowhere yet.
            if (!account) {
                Account fresh;
                fresh.phone = phone;
                // Skips ids taken by other accounts: if the next two are in use, the new account
                // gets the third.
                while (indexOf(nextSignUpId) >= 0)
                    ++nextSignUpId;
                fresh.id = nextSignUpId++;
                fresh.organizations = *signUpOrganizations;
                // Has an effect only for organisations that the sign-up list already gives in
                // state 3.
                fresh.issueTokens();
                accounts.append(fresh);
                // Drops a "not registered" set for the test, so that from now on the number is
                // reported by its account.
                phoneRegistered.remove(phone);
                // Taken from the list after the append, since the record and the index must refer
                // to the stored account and not to the local one.
                account = &accounts.last();
            }
            // Looked up by phone, so it applies to an account that has just signed up as well.
            const auto password = passwords.constFind(account->phone);
            if (password != passwords.constEnd() &&
                text(fields->password) != password.value().toStdString())
                return error(tl::TL_errorBadRequestPasswordInvalid(TLstring()));
            // The index is stored rather than the pointer, which a later append could leave
            // dangling.
            markSignedIn(item.keyId, indexOf(account->id));
            return result(tl::auth::TL_authorization(TLint(now + SignInService::kSignInSeconds),
                                                     accountRecord(*account)));
        }
        case tl::account::TLPGetCurrentAccount::kTypeId: {
            const Account* account = ofKey(item.keyId);
            if (!account)
                return error(tl::TL_errorUnauthorizedUser(TLint(0)));
            return result(*accountRecord(*account));
        }
        case tl::auth::TLPLogOut::kTypeId:
            // Set only if the key was signed in, so the responder tells the listener nothing about
            // a repeated logout.
            if (const Account* account = ofKey(item.keyId))
                signedOut = account->id;
            // The last key, sign-in time and address stay stored; their readers check signedIn
            // first. The answer is the same for a key that was not signed in.
            signedIn.remove(item.keyId);
            signInOrder.removeAll(item.keyId);
            return result(tl::auth::TL_logoutResponse());
        case tl::account::TLPGetNotifySettings::kTypeId:
            if (!signedIn.contains(item.keyId))
                return error(tl::TL_errorUnauthorizedUser(TLint(0)));
            return result(tl::account::TL_getNotifySettingsResponse());
        case tl::business::TLPGetBusinessProfileStatus::kTypeId: {
            const Account* account = ofKey(item.keyId);
            if (!account)
                return error(tl::TL_errorUnauthorizedUser(TLint(0)));
            if (account->business)
                return result(tl::business::TL_businessProfileStatusActive());
            return result(tl::business::TL_businessProfileStatusInactive());
        }
        case tl::auth::TLPGetOAuthToken::kTypeId:
            if (!signedIn.contains(item.keyId))
                return error(tl::TL_errorUnauthorizedUser(TLint(0)));
            return result(tl::auth::TL_oAuthToken(TLstring(oauthToken)));
        case tl::organization::TLPGetPublicOrganizations::kTypeId: {
            auto fields = request.dynamicCast<tl::organization::TLPGetPublicOrganizations>();
            // Without pages set: the signed-in account's own organisations,
            // each with its registration state, in one page.
            const int own = signedIn.value(item.keyId, -1);
            // Pages set by a test take over completely. Without them only offset 0 is answered,
            // and other offsets fall through to the error at the end.
            if (pages.isEmpty() && own >= 0 && fields && fields->offset.value == 0) {
                tl::organization::TL_searchOrganizationsResponse answer;
                for (const AccountOrganization& organization : accounts[own].organizations)
                    answer.organizations.append(
                        organizationRecord(organization.id, organization.registrationState,
                                           editableProfiles.contains(organization.id),
                                           organizationNames.value(organization.id)));
                answer.moreAvailable = TLBool(false);
                return result(answer);
            }
            // Running offset of the current page. With pages of 3 and 2 entries the valid offsets
            // are 0 and 3; offset 3 yields ids 1003 and 1004, while 2 or 5 is a bad request.
            int start = 0;
            for (const PublicPage& page : std::as_const(pages)) {
                if (fields && fields->offset.value == start) {
                    tl::organization::TL_searchOrganizationsResponse answer;
                    // These are made up on the spot, all open for registration (state 1), and
                    // belong to no account.
                    for (int i = 0; i < page.count; ++i)
                        answer.organizations.append(organizationRecord(1000 + start + i, 1));
                    answer.moreAvailable = TLBool(page.moreAvailable);
                    return result(answer);
                }
                start += page.count;
            }
            return error(tl::TL_errorBadRequest());
        }
        case tl::auth::TLPAuthorizeTempAccount::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPAuthorizeTempAccount>();
            // The empty check matters: without it a request with an empty token would match when
            // no temporary account is set.
            if (!fields || tempToken.isEmpty() || text(fields->token) != tempToken.toStdString())
                return error(tl::TL_errorBadRequestCodeInvalid());
            tl::auth::TL_tempAuthorization answer;
            answer.expires = TLint(now + SignInService::kSignInSeconds);
            answer.tempAccountId = TLlong(quint64(tempAccountId));
            // The tokens are stored with the first account, so organisation requests made with
            // them are answered as that account.
            QMap<qint32, QByteArray>& tokens = accounts.first().tokens;
            for (qint32 organization : std::as_const(tempOrganizations)) {
                // Replaces a token the account already had there, unlike issueTokens(), so the old
                // one stops working.
                tokens.insert(organization, freshToken());
                // The permission list is left empty; the client gets the organisation and its
                // token.
                answer.permissions.append(QSharedPointer<tl::acl::TL_tempPermissionSet>::create(
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>>(),
                    TLint(organization),
                    TLstring(std::string(tokens.value(organization).constData()))));
            }
            return result(answer);
        }
        case tl::auth::TLPRequestAuthentication::kTypeId: {
            const QString issued = QString::fromLatin1(freshToken().left(12));
            // A new request replaces the key's earlier code, which approve() then no longer
            // accepts.
            authenticationCodes.insert(item.keyId, issued);
            // Approval belongs to the code it was given for, so it does not carry over to the new
            // one.
            approved.remove(item.keyId);
            return result(tl::auth::TL_requestAuthenticationResponse(TLstring(issued)));
        }
        case tl::auth::TLPGetCurrentAuthorization::kTypeId: {
            // Not found means not approved yet, so a client can ask again until approve() or
            // approvePending() has run.
            if (!approved.contains(item.keyId))
                return error(tl::TL_errorNotFound());
            // Used up together with the code: a second call without a new approval is refused.
            approved.remove(item.keyId);
            authenticationCodes.remove(item.keyId);
            markSignedIn(item.keyId, 0);
            return result(tl::auth::TL_authorization(TLint(now + SignInService::kSignInSeconds),
                                                     accountRecord(accounts.first())));
        }
        case tl::auth::TLPRegisterUser::kTypeId: {
            auto fields = request.dynamicCast<tl::auth::TLPRegisterUser>();
            // The key identifies the account here, not an organisation token, which exists only
            // after registering.
            const int index = signedIn.value(item.keyId, -1);
            if (!fields || index < 0)
                return error(tl::TL_errorUnauthorizedAccount());
            Account& account = accounts[index];
            bool found = false;
            for (AccountOrganization& organization : account.organizations) {
                // Open and invited organisations may be joined. A closed one (0), one joined
                // already (3) and one not listed all lead to the forbidden error below.
                if (organization.id == fields->organizationId.value &&
                    (organization.registrationState == 1 || organization.registrationState == 2)) {
                    organization.registrationState = 3;
                    found = true;
                }
            }
            if (!found)
                return error(tl::TL_errorForbidden());
            // An account without a name takes the one it registers with.
            if (account.firstName.isEmpty() && account.lastName.isEmpty()) {
                account.firstName = QString::fromStdString(text(fields->firstName));
                account.lastName = QString::fromStdString(text(fields->lastName));
            }
            // Has to follow the change to state 3 and come before the record is built, or the user
            // in the answer would have no token.
            account.issueTokens();
            // Left for the responder, which passes it to the listener once the lock is released.
            change = SignInService::MembershipChange{
                SignInService::MembershipChange::Kind::Registered, account.id,
                fields->organizationId.value, item.keyId};
            return result(tl::auth::TL_authorization(TLint(now + SignInService::kSignInSeconds),
                                                     accountRecord(account)));
        }
        case tl::organization::TLPLeaveOrganization::kTypeId: {
            // A member who leaves may register again; the token of its user
            // there no longer serves.
            const Account* member = item.inOrganization
                                        ? byToken(item.organizationId, item.organizationToken)
                                        : nullptr;
            if (!member)
                return error(tl::TL_errorUnauthorizedUser(TLint(item.organizationId)));
            // byToken() gives read-only access, so the account is looked up again to change it.
            Account& account = accounts[indexOf(member->id)];
            // The organisation keeps its last super admin.
            const auto otherAdmin = [&](const Account& other) {
                // Registration is tested as well because leaving does not take roles away: an
                // admin who has left still holds the role but no longer counts.
                return other.id != account.id && other.registered(item.organizationId) &&
                       other.managesRoles(item.organizationId);
            };
            // The only registered admin is refused, while an ordinary member or one of two admins
            // may go.
            if (account.managesRoles(item.organizationId) &&
                std::none_of(accounts.cbegin(), accounts.cend(), otherAdmin))
                return error(tl::TL_errorForbiddenLastOrganizationSuperAdmin());
            // State 1 is open, so the account can register again without an invitation.
            for (AccountOrganization& organization : account.organizations) {
                if (organization.id == item.organizationId)
                    organization.registrationState = 1;
            }
            // After registering again issueTokens() finds none and makes a new one, so the old
            // token stays useless.
            account.tokens.remove(item.organizationId);
            change = SignInService::MembershipChange{SignInService::MembershipChange::Kind::Left,
                                                     account.id, item.organizationId, item.keyId};
            return result(tl::RVL_void());
        }
        case tl::invites::TLPDeclineInvitation::kTypeId: {
            // A declined invitation is gone: the community is closed to the account.
            auto fields = request.dynamicCast<tl::invites::TLPDeclineInvitation>();
            const int index = signedIn.value(item.keyId, -1);
            if (!fields || index < 0)
                return error(tl::TL_errorUnauthorizedAccount());
            for (AccountOrganization& organization : accounts[index].organizations) {
                if (organization.id == fields->organizationId.value &&
                    organization.registrationState == 2) {
                    // State 0 refuses registration; invite() can open the way again, as it accepts
                    // states below 2.
                    organization.registrationState = 0;
                    change = SignInService::MembershipChange{
                        SignInService::MembershipChange::Kind::Declined, accounts[index].id,
                        organization.id, item.keyId};
                    return result(tl::RVL_void());
                }
            }
            return error(tl::TL_errorForbidden());
        }
        default:
            return error(tl::TL_errorBadRequest());
    }
}

// Registers the general responders first and then sets special ones for registration, declining,
// leaving and logout. That order matters, because the later call is meant to take the place of the
// earlier one for those methods.
SignInService::SignInService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<SignInServiceState>())
{
    setStateResponders(sessions_, kMethods, state_);
    // Registration and declines tell the listener, outside the service's lock.
    const std::weak_ptr<SignInServiceState> weak = state_;
    for (quint32 method :
         {tl::auth::TLPRegisterUser::kTypeId, tl::invites::TLPDeclineInvitation::kTypeId,
          tl::organization::TLPLeaveOrganization::kTypeId}) {
        // Captures a weak pointer, so a responder that outlives the service neither keeps its
        // state alive nor touches freed memory.
        sessions_.setResponder(method, [weak](const ClientItem& item) {
            const auto alive = weak.lock();
            Response response;
            if (!alive) {
                // With the service gone there is nothing to answer from, so the request is left
                // without a reply.
                response.silence = true;
                return response;
            }
            LeaveCheck check;
            if (item.methodId == tl::organization::TLPLeaveOrganization::kTypeId) {
                // Copies the check under the lock and calls it without, so it may ask the service
                // about the account that wants to leave.
                QMutexLocker lock(&alive->mutex);
                check = alive->leaveCheck;
            }
            // A refused leave changes nothing.
            if (check) {
                // An empty result lets the leave go on to answer(), which still applies its own
                // rules. The lock is not held between the two steps.
                const QByteArray refusal = check(item);
                if (!refusal.isEmpty()) {
                    response.error = true;
                    response.body = refusal;
                    return response;
                }
            }
            std::optional<MembershipChange> change;
            MembershipListener listener;
            {
                QMutexLocker lock(&alive->mutex);
                // Cleared before the request so that nothing left over can be reported as this
                // request's change.
                alive->change.reset();
                response = alive->answer(item);
                // Takes the change out while the lock is still held, before another request can
                // set its own.
                change.swap(alive->change);
                listener = alive->membershipListener;
            }
            // A refused request sets no change and so calls nobody. The listener runs after the
            // state has changed and before the response is returned.
            if (change && listener)
                listener(*change, response);
            return response;
        });
    }
    // A logout tells its listener, outside the service's lock.
    sessions_.setResponder(tl::auth::TLPLogOut::kTypeId, [weak](const ClientItem& item) {
        const auto alive = weak.lock();
        Response response;
        if (!alive) {
            response.silence = true;
            return response;
        }
        qint32 accountId = 0;
        SignOutListener listener;
        {
            QMutexLocker lock(&alive->mutex);
            // Reset first, since answer() sets it only when a signed-in key logs out.
            alive->signedOut = 0;
            response = alive->answer(item);
            std::swap(accountId, alive->signedOut);
            listener = alive->signOutListener;
        }
        // Only logouts requested by a client arrive here; signOut() does not tell the listener.
        if (accountId != 0 && listener)
            listener(accountId, response);
        return response;
    });
}

// Clears the responders from the session server, which is held by reference and so has to outlive
// this object.
SignInService::~SignInService()
{
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
    bool served = false;
    {
        // The flag is read in a scope of its own, so the lock is released before the session
        // server is called.
        QMutexLocker lock(&state_->mutex);
        served = state_->configServed;
    }
    if (served) {
        for (quint32 method : kConfigMethods)
            sessions_.setResponder(method, {});
    }
}

// An address that exists already gets the new password.
void SignInService::addEmailAccount(const QString& email, const QString& password)
{
    QMutexLocker lock(&state_->mutex);
    state_->emailPasswords.insert(email, password);
}

QString SignInService::emailPassword(const QString& email) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->emailPasswords.value(email);
}

// Empty once the code has been used or if none was mailed; a code that has only expired is still
// returned.
QString SignInService::emailCode(const QString& email) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->emailCodes.value(email);
}

void SignInService::expireEmailCodes()
{
    QMutexLocker lock(&state_->mutex);
    state_->emailCodesExpired = true;
}

QList<SignInService::EmailRequest> SignInService::emailRequests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->emailRequests;
}

// Each code added signs in once.
void SignInService::addOAuthCode(const QString& code)
{
    QMutexLocker lock(&state_->mutex);
    state_->oauthCodes.insert(code);
}

// A sign-in must match both values exactly. The address is also the one sent to the clients in the
// config.
void SignInService::setOAuthClient(quint32 oauthTypeId, const QString& redirectUri)
{
    QMutexLocker lock(&state_->mutex);
    state_->oauthTypeId = oauthTypeId;
    state_->redirectUri = redirectUri;
}

QList<SignInService::OAuthRequest> SignInService::oauthRequests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->oauthRequests;
}

// Until this is called, config requests have no responder. It may be called again to replace the
// values.
void SignInService::serveConfig(qint32 minPasswordLength, const QList<OAuthClient>& clients)
{
    {
        QMutexLocker lock(&state_->mutex);
        state_->minPasswordLength = minPasswordLength;
        state_->oauthClients = clients;
        state_->configServed = true;
    }
    // Comes after the values are stored, so the first config request already finds them, and
    // outside the lock.
    setStateResponders(sessions_, kConfigMethods, state_);
}

// The phone belongs to the first account, but the code applies to all numbers.
void SignInService::setCredentials(const QString& phone, const QString& code)
{
    QMutexLocker lock(&state_->mutex);
    state_->accounts.first().phone = phone;
    state_->code = code;
}

// Changes the first account in place. Keys signed in with it stay signed in and see the new id,
// while names, roles and existing tokens are kept.
void SignInService::setAccount(qint32 id, const QList<AccountOrganization>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    Account& account = state_->accounts.first();
    account.id = id;
    account.organizations = organizations;
    account.issueTokens();
}

// Appending leaves the indexes of keys already signed in untouched.
void SignInService::addAccount(const QString& phone, qint32 id,
                               const QList<AccountOrganization>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    // Positional: phone, id and organisations, with the remaining fields left at their empty
    // values.
    Account account{phone, id, organizations, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    account.issueTokens();
    state_->accounts.append(account);
}

// Replaces the whole list, current registration states included; tokens are added for newly
// registered entries. An unknown id changes nothing, as with the other setters by id.
void SignInService::setOrganizations(qint32 id, const QList<AccountOrganization>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id) {
            account.organizations = organizations;
            account.issueTokens();
        }
    }
}

void SignInService::setAccountName(qint32 id, const QString& firstName, const QString& lastName)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id) {
            account.firstName = firstName;
            account.lastName = lastName;
        }
    }
}

// Calling this is what allows sign-up: even an empty list lets new numbers in, as accounts without
// organisations.
void SignInService::setSignUpOrganizations(const QList<AccountOrganization>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    state_->signUpOrganizations = organizations;
}

QPair<QString, QString> SignInService::accountName(qint32 id) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(id);
    return account ? qMakePair(account->firstName, account->lastName) : QPair<QString, QString>();
}

QString SignInService::accountPhone(qint32 id) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(id);
    return account ? account->phone : QString();
}

// Reaches clients only in organisations whose profiles can be edited, see ownFullUser().
void SignInService::setAccountInfo(qint32 id, const QSharedPointer<tl::TLUserInfo>& info)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.info = info;
    }
}

void SignInService::setAccountAlias(qint32 id, qint32 organizationId, const QString& alias)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.aliases.insert(organizationId, alias);
    }
}

// A null pointer turns the account back into a regular one, whose business status is inactive.
void SignInService::setBusinessInfo(qint32 id,
                                    const QSharedPointer<tl::business::TL_businessInfo>& info)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.business = info;
    }
}

QSharedPointer<tl::business::TL_businessInfo> SignInService::businessInfo(qint32 id) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(id);
    return account ? account->business : nullptr;
}

void SignInService::setAccountPhoto(qint32 id, qint32 organizationId,
                                    const QSharedPointer<tl::TLPhoto>& photo)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.photos.insert(organizationId, photo);
    }
}

void SignInService::setStatusPrivacy(qint32 id,
                                     const QSharedPointer<tl::TLUserStatusPrivacy>& privacy)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.statusPrivacy = privacy;
    }
}

void SignInService::setEditableProfiles(qint32 organizationId, bool editable)
{
    QMutexLocker lock(&state_->mutex);
    if (editable)
        state_->editableProfiles.insert(organizationId);
    else
        state_->editableProfiles.remove(organizationId);
}

// An empty name brings back the "Org <id>" default.
void SignInService::setOrganizationName(qint32 organizationId, const QString& name)
{
    QMutexLocker lock(&state_->mutex);
    state_->organizationNames.insert(organizationId, name);
}

// Adds to the roles the account has; the role is bound to this one organisation. It counts as a
// super admin role if it holds the permission to manage roles.
void SignInService::addRole(qint32 id, qint32 organizationId,
                            const QSharedPointer<tl::administration::TLAccountRole>& role)
{
    QMutexLocker lock(&state_->mutex);
    for (Account& account : state_->accounts) {
        if (account.id == id)
            account.roles.append(QSharedPointer<tl::administration::TL_membership>::create(
                role, QSharedPointer<tl::administration::TL_roleContextOrganization>::create(
                          TLint(organizationId))));
    }
}

// Only prepares the next authorisation: tokens issued for an earlier temporary account are kept,
// and an empty token switches the feature off.
void SignInService::setTempAccount(const QString& token, qint64 tempAccountId,
                                   const QList<qint32>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    state_->tempToken = token;
    state_->tempAccountId = tempAccountId;
    state_->tempOrganizations = organizations;
}

// The offsets follow from the page sizes in this order. An empty list brings back the signed-in
// account's own organisations.
void SignInService::setPublicPages(const QList<PublicPage>& pages)
{
    QMutexLocker lock(&state_->mutex);
    state_->pages = pages;
}

void SignInService::setOAuthToken(const QString& token)
{
    QMutexLocker lock(&state_->mutex);
    state_->oauthToken = token;
}

// From the first call on, each request for a code needs a token from this set, also after all of
// them are used up.
void SignInService::addRecaptchaToken(const QString& token)
{
    QMutexLocker lock(&state_->mutex);
    state_->recaptchaTokens.insert(token);
    state_->recaptchaRequired = true;
}

void SignInService::setPhoneRegistered(const QString& phone, bool registered)
{
    QMutexLocker lock(&state_->mutex);
    state_->phoneRegistered.insert(phone, registered);
}

void SignInService::addInvalidPhone(const QString& phone)
{
    QMutexLocker lock(&state_->mutex);
    state_->invalidPhones.insert(phone);
}

void SignInService::setSentCode(const QList<qint32>& deliveryTypes, qint32 retryTimeout)
{
    QMutexLocker lock(&state_->mutex);
    state_->offeredTypes = deliveryTypes;
    state_->retryTimeout = retryTimeout;
}

void SignInService::refuseDeliveryType(qint32 deliveryType)
{
    QMutexLocker lock(&state_->mutex);
    state_->refusedTypes.insert(deliveryType);
}

// Stored by phone, so it can be set before the account exists.
void SignInService::setPassword(const QString& phone, const QString& password)
{
    QMutexLocker lock(&state_->mutex);
    state_->passwords.insert(phone, password);
}

// Ages are worked out when a code is checked, so the new lifetime also applies to codes sent
// earlier.
void SignInService::setCodeLifetime(qint32 seconds)
{
    QMutexLocker lock(&state_->mutex);
    state_->codeLifetime = seconds;
}

// Covers the latest hash of each phone. Earlier hashes no longer match anyway, and later ones are
// not affected.
void SignInService::expireCodeHashes()
{
    QMutexLocker lock(&state_->mutex);
    for (const QByteArray& sent : std::as_const(state_->hashes))
        state_->expiredHashes.insert(sent);
}

QList<SignInService::CodeRequest> SignInService::codeRequests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->codeRequests;
}

QList<QPair<QString, QString>> SignInService::cancelledDeliveries() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->cancelled;
}

// Replaces a silence or error set before for this method and takes effect before the request is
// parsed.
void SignInService::setError(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(methodId, {false, errorBody, times});
}

void SignInService::setSilence(quint32 methodId, int times)
{
    QMutexLocker lock(&state_->mutex);
    // Lifts whatever fault the method has, one from setError() included.
    if (times <= 0)
        state_->faults.remove(methodId);
    else
        state_->faults.insert(methodId, {true, {}, times});
}

// Accepts only the last code issued to this key. The key is not signed in yet: that happens when
// its client asks for the current authorization.
bool SignInService::approve(quint64 keyId, const QString& code)
{
    QMutexLocker lock(&state_->mutex);
    const auto issued = state_->authenticationCodes.constFind(keyId);
    if (issued == state_->authenticationCodes.constEnd() || issued.value() != code)
        return false;
    state_->approved.insert(keyId);
    return true;
}

QString SignInService::authenticationCode(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->authenticationCodes.value(keyId);
}

// Approves each key with an outstanding code and returns only those not approved before.
QList<quint64> SignInService::approvePending()
{
    QMutexLocker lock(&state_->mutex);
    QList<quint64> keys;
    for (auto it = state_->authenticationCodes.cbegin(); it != state_->authenticationCodes.cend();
         ++it) {
        if (!state_->approved.contains(it.key()))
            keys.append(it.key());
    }
    // QHash has no fixed order of iteration, so sorting makes the result repeatable.
    std::sort(keys.begin(), keys.end());
    for (quint64 key : std::as_const(keys))
        state_->approved.insert(key);
    return keys;
}

void SignInService::signIn(quint64 keyId)
{
    QMutexLocker lock(&state_->mutex);
    state_->markSignedIn(keyId, 0);
}

// An unknown account id leaves the key as it was.
void SignInService::signIn(quint64 keyId, qint32 accountId)
{
    QMutexLocker lock(&state_->mutex);
    const int index = state_->indexOf(accountId);
    if (index >= 0)
        state_->markSignedIn(keyId, index);
}

bool SignInService::isSignedIn(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->signedIn.contains(keyId);
}

qint32 SignInService::accountOf(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->ofKey(keyId);
    return account ? account->id : 0;
}

QSharedPointer<tl::TL_userFull> SignInService::ownFullUser(qint32 accountId,
                                                           qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(accountId);
    return account ? state_->ownFullUser(*account, organizationId) : nullptr;
}

// Returns the key that signed in last with this account, or 0 if that key has since signed out or
// moved. If key 5 signs in to one account and then to another, the first account yields 0, even if
// an older key is still signed in to it; keysOf() finds that one.
quint64 SignInService::keyOf(qint32 accountId) const
{
    QMutexLocker lock(&state_->mutex);
    const int index = state_->indexOf(accountId);
    // For an unknown account the index is -1, which has no entry and gives 0.
    const quint64 key = state_->lastKeys.value(index);
    return index >= 0 && state_->signedIn.value(key, -1) == index ? key : 0;
}

// Ordered by sign-in, oldest first; an unknown account gives an empty list because index -1 must
// not match keys without an entry.
QList<quint64> SignInService::keysOf(qint32 accountId) const
{
    QMutexLocker lock(&state_->mutex);
    const int index = state_->indexOf(accountId);
    QList<quint64> keys;
    for (const quint64 key : std::as_const(state_->signInOrder)) {
        if (index >= 0 && state_->signedIn.value(key, -1) == index)
            keys.append(key);
    }
    return keys;
}

// Needs the check, as the time of a signed-out key is still stored.
qint32 SignInService::signedInAt(quint64 keyId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->signedIn.contains(keyId) ? state_->signedInSince.value(keyId) : 0;
}

// Acts as the server ending the session: the return value tells whether the key was signed in, and
// a second call gives false.
bool SignInService::signOut(quint64 keyId)
{
    QMutexLocker lock(&state_->mutex);
    state_->signInOrder.removeAll(keyId);
    return state_->signedIn.remove(keyId) > 0;
}

bool SignInService::invite(qint32 accountId, qint32 organizationId)
{
    QMutexLocker lock(&state_->mutex);
    const int index = state_->indexOf(accountId);
    if (index < 0)
        return false;
    for (AccountOrganization& organization : state_->accounts[index].organizations) {
        // Closed (0) and open (1) become invited. An account already invited or registered is left
        // alone, and so is one that does not list the organisation.
        if (organization.id == organizationId && organization.registrationState < 2) {
            organization.registrationState = 2;
            return true;
        }
    }
    return false;
}

// -1 stands for an unknown account or an organisation it does not list, which differs from 0, the
// closed state.
qint32 SignInService::registrationState(qint32 accountId, qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    if (const Account* account = state_->byId(accountId)) {
        for (const AccountOrganization& organization : account->organizations) {
            if (organization.id == organizationId)
                return organization.registrationState;
        }
    }
    return -1;
}

void SignInService::setMembershipListener(const MembershipListener& listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->membershipListener = listener;
}

void SignInService::setLeaveCheck(const LeaveCheck& check)
{
    QMutexLocker lock(&state_->mutex);
    state_->leaveCheck = check;
}

void SignInService::setSignOutListener(const SignOutListener& listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->signOutListener = listener;
}

void SignInService::setMailListener(const MailListener& listener)
{
    QMutexLocker lock(&state_->mutex);
    state_->mailListener = listener;
}

// Account 42 in organisation 7 gives 49; an account that is not registered there gives 0.
qint32 SignInService::userOf(qint32 accountId, qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(accountId);
    return account && account->registered(organizationId) ? accountId + organizationId : 0;
}

// Undoes the sum of userOf(): user 49 in organisation 7 is account 42. The registration check
// rejects ids that only happen to hit another account.
qint32 SignInService::accountOfUser(qint32 organizationId, qint32 userId) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(userId - organizationId);
    return account && account->registered(organizationId) ? account->id : 0;
}

qint32 SignInService::accountOfToken(qint32 organizationId, const QByteArray& token) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byToken(organizationId, token);
    return account ? account->id : 0;
}

// The token of the first account, empty if it has none there.
QByteArray SignInService::organizationToken(qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    return state_->accounts.first().tokens.value(organizationId);
}

QByteArray SignInService::organizationToken(qint32 accountId, qint32 organizationId) const
{
    QMutexLocker lock(&state_->mutex);
    const Account* account = state_->byId(accountId);
    return account ? account->tokens.value(organizationId) : QByteArray();
}

// The last hash sent to any phone, empty before the first code; a test with several numbers gets
// only the latest.
QByteArray SignInService::codeHash() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->hash;
}

qint32 SignInService::accountId() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->accounts.first().id;
}

}  // namespace testserver
