#pragma once

// The account side of the test server, over its session layer: sign-in by
// phone code with a sign-in state per key id, the account record it gives
// (organisations with a registration state and, for each registered one, the
// own user with a token issued per organisation), the current account, sign-
// out, temporary sign-in by link token, and the account-wide reads (notify
// settings, business status, OAuth token, public organisations in pages); an
// organisation's loads (own full user, contacts, business categories and
// profiles), navigation state, status and receipts only with the token issued
// for it. More accounts, each signed in by its own phone with the same code,
// see each other's users in their common registered organisations as
// contacts. Sign-in by a code that a signed-in device approves (a fresh code
// per request, an error until approve()), and registration in an open or
// invited organisation. E-mail accounts with mailed codes, OAuth codes of
// the test identity provider and, on demand, the server configuration. A
// request it cannot answer gets an error object,
// never another type:
//
//     testserver::SignInService signIn(sessions);
//     signIn.setAccount(42, {{3, 3}, {7, 3}, {9, 2}});
//     signIn.addAccount("+15550143", 43, {{3, 3}});
//     QTRY_VERIFY(signIn.isSignedIn(keyId));
//
// The service must go before its session server. Every member function may be
// called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tl {
class TL_userFull;
class TLPhoto;
class TLUserInfo;
class TLUserStatusPrivacy;
}  // namespace tl
namespace tl::administration {
class TLAccountRole;
}
namespace tl::business {
class TL_businessInfo;
}

namespace testserver {

struct SignInServiceState;

// One organisation of the account record: its id and registration state
// (0 not allowed, 1 open, 2 invited, 3 registered).
struct AccountOrganization {
    qint32 id = 0;
    qint32 registrationState = 3;
};

// One page of public organisations: how many records it holds and whether
// more are announced.
struct PublicPage {
    int count = 0;
    bool moreAvailable = false;
};

class SignInService {
public:
    // The phone and code it accepts; expiry of a sign-in one day after the
    // server's clock.
    static constexpr qint32 kSignInSeconds = 86400;
    // The id of the first account a new number signs up as; the next ones follow.
    static constexpr qint32 kFirstSignUpAccount = 700;

    explicit SignInService(SessionServer& sessions);
    // Takes its responders away.
    ~SignInService();
    SignInService(const SignInService&) = delete;
    SignInService& operator=(const SignInService&) = delete;

    void setCredentials(const QString& phone, const QString& code);
    // The account a sign-in gives; its own user in each registered
    // organisation gets id `id` + organisation id and a fresh token.
    void setAccount(qint32 id, const QList<AccountOrganization>& organizations);
    // Another account, signed in by `phone` and the same code; its users
    // follow the same rule.
    void addAccount(const QString& phone, qint32 id,
                    const QList<AccountOrganization>& organizations);
    // The organisations of an account given before, from now on; the tokens
    // issued stay, registered ones without get theirs.
    void setOrganizations(qint32 id, const QList<AccountOrganization>& organizations);
    // The name of the account's own users; "Own" and "User <organisation>"
    // until set.
    void setAccountName(qint32 id, const QString& firstName, const QString& lastName);
    // From now on a number without an account that signs in with the right
    // code gets a new account in these organisations; until then it is
    // refused as a wrong code. Its first registration names it.
    void setSignUpOrganizations(const QList<AccountOrganization>& organizations);
    // The names of an account's own users and its phone; empty for an
    // unknown account.
    QPair<QString, QString> accountName(qint32 id) const;
    QString accountPhone(qint32 id) const;
    // The profile the account's own full user carries where profiles are
    // editable; null gives the names only.
    void setAccountInfo(qint32 id, const QSharedPointer<tl::TLUserInfo>& info);
    // The username of the account's own user in the organisation; empty
    // (none) until set.
    void setAccountAlias(qint32 id, qint32 organizationId, const QString& alias);
    // The profile photo of the account's own user in the organisation; null
    // (none) until set.
    void setAccountPhoto(qint32 id, qint32 organizationId,
                         const QSharedPointer<tl::TLPhoto>& photo);
    // The last-seen rule the account's own users carry; null: everybody.
    void setStatusPrivacy(qint32 id, const QSharedPointer<tl::TLUserStatusPrivacy>& privacy);
    // Whether the organisation's record lets its users edit their own
    // profiles; false until set.
    void setEditableProfiles(qint32 organizationId, bool editable);
    // The account's business information while it is a business account,
    // which its business status answers as active; null (the start) makes
    // it a regular account again.
    void setBusinessInfo(qint32 id, const QSharedPointer<tl::business::TL_businessInfo>& info);
    QSharedPointer<tl::business::TL_businessInfo> businessInfo(qint32 id) const;
    // The organisation's name in its records; "Org <id>" until set.
    void setOrganizationName(qint32 organizationId, const QString& name);
    // A role of the account in an organisation, in its account record from now on.
    void addRole(qint32 id, qint32 organizationId,
                 const QSharedPointer<tl::administration::TLAccountRole>& role);
    // The link token of a temporary sign-in and the organisations it grants.
    void setTempAccount(const QString& token, qint64 tempAccountId,
                        const QList<qint32>& organizations);
    // Without pages the signed-in account's own organisations are its public
    // ones, states 0 to 3 as set.
    void setPublicPages(const QList<PublicPage>& pages);
    void setOAuthToken(const QString& token);
    // A token the reCAPTCHA test script issued, good for one code (its
    // requests refused for their delivery type do not use it up). Once one is
    // added, a code request must carry one not used yet.
    void addRecaptchaToken(const QString& token);
    // The first Bool of the phone check for the account of that phone (true
    // by default; false for a phone of no account).
    void setPhoneRegistered(const QString& phone, bool registered);
    // A phone the phone check and the code request refuse as invalid.
    void addInvalidPhone(const QString& phone);
    // What a code request answers: the delivery types offered for another
    // code (0 SMS, 1 call, 2 in-app) and the wait before it, in seconds.
    // None and 60 by default.
    void setSentCode(const QList<qint32>& deliveryTypes, qint32 retryTimeout);
    // Code requests by that delivery type are refused as a wrong type; their
    // reCAPTCHA token stays valid for the next request.
    void refuseDeliveryType(qint32 deliveryType);
    // Makes the account of that phone a two-step account: a right code
    // needs this password too.
    void setPassword(const QString& phone, const QString& password);
    // The code hashes sent so far are expired from now on.
    void expireCodeHashes();
    // A code hash or a mailed code is expired that many seconds after it
    // was sent (0, the default: never); asked again, an expired mailed code
    // is replaced by a fresh one.
    void setCodeLifetime(qint32 seconds);
    // One code request as it arrived: phone, delivery type (0 SMS, 1 call,
    // 2 in-app, -1 other), language and reCAPTCHA token.
    struct CodeRequest {
        QString phone;
        qint32 deliveryType = -1;
        QString langCode;
        QString recaptchaToken;
    };
    QList<CodeRequest> codeRequests() const;
    // The phone and hash of every code delivery cancelled.
    QList<QPair<QString, QString>> cancelledDeliveries() const;
    // E-mail accounts: an address that signs in with its password as the
    // account of setAccount(). A confirmation (for an address not registered)
    // or a recovery (for a registered one) mails a fresh code, kept for
    // emailCode(); asked again while it is pending, the request gets
    // errorAlreadyProcessed. Signing up or resetting with the pending code
    // registers the address or sets its new password and signs in. A key
    // signed in by an address changes its password with the current one.
    void addEmailAccount(const QString& email, const QString& password);
    QString emailPassword(const QString& email) const;
    // The code mailed last to that address and still pending; empty none.
    QString emailCode(const QString& email) const;
    // Called with each code mailed and its address, on the server thread
    // with the service's lock held: it must not call the service.
    using MailListener = std::function<void(const QString& email, const QString& code)>;
    void setMailListener(const MailListener& listener);
    // The pending codes expire from now on.
    void expireEmailCodes();
    // One e-mail request as it arrived: its method id and its text fields
    // in the order sent.
    struct EmailRequest {
        quint32 methodId = 0;
        QStringList fields;
    };
    QList<EmailRequest> emailRequests() const;

    // OAuth sign-in: a code the identity provider issued, good once, taken
    // only with that provider type (constructor id) and redirect address.
    void addOAuthCode(const QString& code);
    void setOAuthClient(quint32 oauthTypeId, const QString& redirectUri);
    struct OAuthRequest {
        quint32 oauthTypeId = 0;
        QString code;
        QString redirectUri;
    };
    QList<OAuthRequest> oauthRequests() const;

    // The server configuration: from now on getConfig is answered (valid
    // for an hour from the server's clock) with this minimum password
    // length and these providers; setError() makes it fail on demand.
    struct OAuthClient {
        quint32 oauthTypeId = 0;
        QString baseUrl;
        QString scope;
        QString clientId;
    };
    void serveConfig(qint32 minPasswordLength, const QList<OAuthClient>& clients = {});

    // The next `times` requests of that method id get this error object.
    void setError(quint32 methodId, const QByteArray& errorBody, int times = 1);
    // The next `times` requests of that method id get no answer (0: answered again).
    void setSilence(quint32 methodId, int times = 1);

    // Stands in for a signed-in phone that scanned the code issued to that
    // key: its next authorization check signs it in as the account of
    // setAccount(). False when the key was issued no such code.
    bool approve(quint64 keyId, const QString& code);
    // The code issued last to that key; empty for none.
    QString authenticationCode(quint64 keyId) const;
    // approve() for every key issued a code that is not approved yet; the
    // keys approved, in ascending order.
    QList<quint64> approvePending();

    // Marks a key signed in (as a stored sign-in from an earlier run would be),
    // as the account of setAccount() or as `accountId`.
    void signIn(quint64 keyId);
    void signIn(quint64 keyId, qint32 accountId);
    bool isSignedIn(quint64 keyId) const;
    // The account a key is signed in as; 0 none.
    qint32 accountOf(quint64 keyId) const;
    // The key signed in last as that account; 0 none.
    quint64 keyOf(qint32 accountId) const;
    // Every key signed in as that account, in the order they signed in.
    QList<quint64> keysOf(qint32 accountId) const;
    // When the key signed in (server Unix time); 0 for a key not signed in.
    qint32 signedInAt(quint64 keyId) const;
    // Signs the key out, as its own logout would; false when it was not
    // signed in.
    bool signOut(quint64 keyId);
    // The account's own full user in the organisation, as its getFullUser
    // of itself is answered; null for an unknown account.
    QSharedPointer<tl::TL_userFull> ownFullUser(qint32 accountId, qint32 organizationId) const;
    // The own user of an account in an organisation where it is registered;
    // 0 none.
    qint32 userOf(qint32 accountId, qint32 organizationId) const;
    // The account whose own user that is; 0 none.
    qint32 accountOfUser(qint32 organizationId, qint32 userId) const;
    // The account the token of an organisation was issued to; 0 none.
    qint32 accountOfToken(qint32 organizationId, const QByteArray& token) const;
    // The token issued for the own user in an organisation (of the account of
    // setAccount(), or of `accountId`); empty for none.
    QByteArray organizationToken(qint32 organizationId) const;
    QByteArray organizationToken(qint32 accountId, qint32 organizationId) const;
    // The registration state of an account in an organisation (0 to 3);
    // -1 when its record does not list the organisation.
    qint32 registrationState(qint32 accountId, qint32 organizationId) const;
    // An administrator's invitation: the account's record lists the
    // organisation as inviting it from now on. False where the record does
    // not list it or the account is registered or invited there already.
    bool invite(qint32 accountId, qint32 organizationId);
    // A change an account's own request made to its place in an
    // organisation: registered there, its invitation declined, or left.
    struct MembershipChange {
        enum class Kind { Registered, Declined, Left };
        Kind kind = Kind::Registered;
        qint32 accountId = 0;
        qint32 organizationId = 0;
        quint64 keyId = 0;  // of the session that asked
    };
    // Called on the server thread after the request's answer is made, with
    // the session server's lock held and the service's not: it may add
    // pushes to the answer and call the service, not the session server.
    using MembershipListener = std::function<void(const MembershipChange&, Response& answer)>;
    void setMembershipListener(const MembershipListener& listener);
    // Asked before a request to leave an organisation is answered, on the
    // server thread with the session server's lock held and the service's
    // not: a non-empty error body is the answer, and the account stays.
    using LeaveCheck = std::function<QByteArray(const ClientItem& request)>;
    void setLeaveCheck(const LeaveCheck& check);
    // Called on the server thread after a key's own logout is answered,
    // with the account it was signed in as, the session server's lock held
    // and the service's not: it may add pushes to the answer and call the
    // service, not the session server.
    using SignOutListener = std::function<void(qint32 accountId, Response& answer)>;
    void setSignOutListener(const SignOutListener& listener);
    // The hash of the last code sent.
    QByteArray codeHash() const;
    qint32 accountId() const;

private:
    SessionServer& sessions_;
    std::shared_ptr<SignInServiceState> state_;
};

}  // namespace testserver
