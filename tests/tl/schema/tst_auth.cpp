// Sign-in types: by phone, by e-mail, token and OAuth, sessions, temporary
// sign-in and sign-in approval. Exact words with the read-back round trip,
// refusals, the interface roles of the replies, and redacted secrets.

#include "tl/schema/acl/permissions.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/oauthclientconfig.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::auth;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

constexpr quint32 kPlusOne = 0x00312b02;  // "+1"
constexpr quint32 kEn = 0x006e6502;       // "en"
constexpr quint32 kCd = 0x00646302;       // "cd"
constexpr quint32 kSms = 0x19384cec;
constexpr quint32 kPhoneCall = 0x86d36c76;
constexpr quint32 kInService = 0xab306da1;
const TLstring kNone("");

using Types = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLAuthCodeDeliveryType>>;
using Sets = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermissionSet>>;
using Sessions = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLAuthSession>>;
using Strings = tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>;

Types types(const QList<QSharedPointer<TLAuthCodeDeliveryType>>& list)
{
    Types out;
    for (const auto& t : list)
        out.append(t);
    return out;
}

QSharedPointer<TLAuthCodeDeliveryType> sms()
{
    return obj<TL_authCodeDeliveryTypeSMS>();
}

QSharedPointer<TLAuthCodeDeliveryType> phoneCall()
{
    return obj<TL_authCodeDeliveryTypePhoneCall>();
}

QSharedPointer<tl::acl::TLTempPermissionSet> set(int organizationId, const char* token)
{
    return QSharedPointer<tl::acl::TL_tempPermissionSet>::create(
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>>(), organizationId,
        TLstring(token));
}

const QList<quint32> kEmptyAccount = {0xad6d32f3, 7, 0,       0, kVector, 0,
                                      kVector,    0, kVector, 0, kVector, 0};

// The seven interface predicates of a model, as a bit set in their order.
int predicates(const tl::core::RVLModel& m)
{
    return (m.isError() << 0) | (m.isAuthorizationResponse() << 1) |
           (m.isTempAuthorizationResponse() << 2) | (m.isLogoutResponse() << 3) |
           (m.isTempPermission() << 4) | (m.isTempPermissionSet() << 5) |
           (m.isTempUserAuthorizationResponse() << 6);
}

}  // namespace

class AuthTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();

        // By phone.
        QTest::newRow("checkedPhone registered, not invited")
            << make<TL_checkedPhone>(TLBool(true), TLBool(false)) << reader<TLCheckedPhone>()
            << QList<quint32>{0x8513626f, kTrue, kFalse}
            << QStringLiteral("\t[phoneRegistered] = true\n\t[phoneInvited] = false")
            << QStringLiteral("997275b5 bc799737");
        QTest::newRow("sentCode without delivery types")
            << make<TL_sentCode>(TLBool(true), TLstring("abc"), Types(), 60) << reader<TLSentCode>()
            << QList<quint32>{0x4df73280, kTrue, kAbc, kVector, 0, 60}
            << QStringLiteral(
                   "\t[phoneRegistered] = true\n\t[phoneCodeHash] = \"abc\"\n"
                   "\t[availableDeliveryTypes] = ") +
                   kEmptyVector + QStringLiteral("\n\t[retryTimeout] = 60")
            << QStringLiteral("997275b5 63626103 1cb5c415 00000000 0000003c");
        // Wire order kept, a repeated type kept as a second element.
        QTest::newRow("sentCode SMS, phone call, SMS")
            << make<TL_sentCode>(TLBool(false), kNone, types({sms(), phoneCall(), sms()}), 30)
            << reader<TLSentCode>()
            << QList<quint32>{0x4df73280, kFalse, 0, kVector, 3, kSms, kPhoneCall, kSms, 30}
            << QString() << QStringLiteral("bc799737 00000000 1cb5c415 00000003    0000001e");
        QTest::newRow("authCodeDeliveryTypeSMS")
            << make<TL_authCodeDeliveryTypeSMS>() << reader<TLAuthCodeDeliveryType>()
            << QList<quint32>{kSms} << QString() << QString();
        QTest::newRow("authCodeDeliveryTypePhoneCall")
            << make<TL_authCodeDeliveryTypePhoneCall>() << reader<TLAuthCodeDeliveryType>()
            << QList<quint32>{kPhoneCall} << QString() << QString();
        QTest::newRow("authCodeDeliveryTypeCorvanto")
            << make<TL_authCodeDeliveryTypeCorvanto>() << reader<TLAuthCodeDeliveryType>()
            << QList<quint32>{kInService} << QString() << QString();
        QTest::newRow("authorization with an empty account")
            << from<TL_authorization>([] {
                   auto account = QSharedPointer<tl::TL_account>::create();
                   account->id = 7;
                   return QSharedPointer<TL_authorization>::create(3600, account);
               })
            << reader<TLAuthorization>() << QList<quint32>{0x610f8c3c, 3600} + kEmptyAccount
            << QString()
            << QStringLiteral(
                   "00000e10 00000007 00000000 00000000 1cb5c415 00000000 "
                   "1cb5c415 00000000 1cb5c415 00000000 1cb5c415 00000000");
        QTest::newRow("checkRegistrationResponse open")
            << make<TL_checkRegistrationResponse>(
                   QSharedPointer<tl::organization::TLRegistrationState>(
                       obj<tl::organization::TL_registrationStateRegistrationOpen>()))
            << reader<TLCheckRegistrationResponse>() << QList<quint32>{0x12b2ad76, 0xbaec9d26}
            << QStringLiteral("\t[state] = ") << QString();
        QTest::newRow("checkPhone")
            << make<TLPCheckPhone>(TLstring("+1")) << request
            << QList<quint32>{0x0aa4b59b, kPlusOne} << QStringLiteral("0aa4b59b 00312b02")
            << QStringLiteral("0aa4b59b 00312b02");
        // SMS is the one word between the number and "en".
        QTest::newRow("sendCode by SMS")
            << make<TLPSendCode>(TLstring("+1"), sms(), TLstring("en"), TLstring("abc")) << request
            << QList<quint32>{0x6bdc66d6, kPlusOne, kSms, kEn, kAbc}
            << QStringLiteral("6bdc66d6 00312b02  006e6502 <redacted>")
            << QStringLiteral("6bdc66d6 00312b02  006e6502 <redacted>");
        // The code page's empty password is one zero word, not left out.
        QTest::newRow("authorizeAccount without a password")
            << make<TLPAuthorizeAccount>(TLstring("+1"), TLstring("abc"), TLstring("ab"), kNone)
            << request << QList<quint32>{0xc8d1cc33, kPlusOne, kAbc, kAb, 0} << QString()
            << QStringLiteral("c8d1cc33 00312b02 63626103 <redacted> <redacted>");
        QTest::newRow("cancelCodeDelivery")
            << make<TLPCancelCodeDelivery>(TLstring("+1"), TLstring("abc")) << request
            << QList<quint32>{0xe0cc96e1, kPlusOne, kAbc} << QString()
            << QStringLiteral("e0cc96e1 00312b02 63626103");
        QTest::newRow("checkRegistration: 8 bytes")
            << make<TLPCheckRegistration>(5) << request << QList<quint32>{0x42e64a47, 5}
            << QString() << QStringLiteral("42e64a47 00000005");
        QTest::newRow("registerUser")
            << make<TLPRegisterUser>(5, TLstring("abc"), TLstring("ab")) << request
            << QList<quint32>{0x973f7265, 5, kAbc, kAb} << QString()
            << QStringLiteral("973f7265 00000005 63626103 00626102");

        // By e-mail, token and OAuth.
        QTest::newRow("oAuthToken")
            << make<TL_oAuthToken>(TLstring("abc")) << reader<TLOAuthToken>()
            << QList<quint32>{0xae6d88c4, kAbc} << QStringLiteral("\t[token] = <redacted>")
            << QStringLiteral("<redacted>");
        QTest::newRow("oAuthClientConfig Azure")
            << make<TL_oAuthClientConfig>(TLstring("abc"), kNone, kNone, kNone, TLstring("ab"),
                                          QSharedPointer<TLOAuthType>(obj<TL_oAuthTypeAzure>()))
            << reader<TLOAuthClientConfig>()
            << QList<quint32>{0xcc03fa30, kAbc, 0, 0, 0, kAb, 0xf6e28d0a}
            << QStringLiteral(
                   "\t[clientId] = \"abc\"\n\t[scope] = \"\"\n\t[baseUrl] = \"\"\n"
                   "\t[responseType] = \"\"\n\t[redirectUri] = \"ab\"\n"
                   "\t[oauthType] = ")
            << QStringLiteral("63626103 00000000 00000000 00000000 00626102 ");
        QTest::newRow("oAuthClientConfigEmpty")
            << make<TL_oAuthClientConfigEmpty>() << reader<TLOAuthClientConfig>()
            << QList<quint32>{0x458f4eb6} << QString() << QString();
        QTest::newRow("oAuthTypeRavelsko") << make<TL_oAuthTypeRavelsko>() << reader<TLOAuthType>()
                                           << QList<quint32>{0xbe0f1bfe} << QString() << QString();
        QTest::newRow("signInByEmail")
            << make<TLPSignInByEmail>(TLstring("abc"), TLstring("ab")) << request
            << QList<quint32>{0xd38ef592, kAbc, kAb} << QString()
            << QStringLiteral("d38ef592 63626103 <redacted>");
        // The same three texts: sign-up sends the password first, reset the code.
        QTest::newRow("signUpByEmail: password, code")
            << make<TLPSignUpByEmail>(TLstring("abc"), TLstring("ab"), TLstring("cd")) << request
            << QList<quint32>{0xaea109a3, kAbc, kAb, kCd} << QString() << QString();
        QTest::newRow("resetEmailPassword: code, password")
            << make<TLPResetEmailPassword>(TLstring("abc"), TLstring("cd"), TLstring("ab"))
            << request << QList<quint32>{0xf7fb5bda, kAbc, kCd, kAb} << QString() << QString();
        QTest::newRow("requestEmailConfirmation")
            << make<TLPRequestEmailConfirmation>(TLstring("abc")) << request
            << QList<quint32>{0xf6711500, kAbc} << QString() << QStringLiteral("f6711500 63626103");
        QTest::newRow("requestEmailPasswordRecovery")
            << make<TLPRequestEmailPasswordRecovery>(TLstring("abc")) << request
            << QList<quint32>{0x4e1a3062, kAbc} << QString() << QStringLiteral("4e1a3062 63626103");
        QTest::newRow("changeEmailPassword")
            << make<TLPChangeEmailPassword>(TLstring("abc"), TLstring("ab")) << request
            << QList<quint32>{0x839955e5, kAbc, kAb} << QString()
            << QStringLiteral("839955e5 <redacted> <redacted>");
        // The untyped detail is written whole.
        QTest::newRow("authorizeByToken")
            << make<TLPAuthorizeByToken>(TLstring("abc"),
                                         QSharedPointer<tl::TLModel>(obj<TL_oAuthTypeGoogle>()))
            << request << QList<quint32>{0x59b7fa4e, kAbc, 0xd667f6a9} << QString()
            << QStringLiteral("59b7fa4e <redacted> ");
        QTest::newRow("authorizeByPersonalizedToken")
            << make<TLPAuthorizeByPersonalizedToken>(TLstring("abc")) << request
            << QList<quint32>{0x9a2773b3, kAbc} << QString()
            << QStringLiteral("9a2773b3 <redacted>");
        QTest::newRow("authorizeByOAuth: leading zero")
            << make<TLPAuthorizeByOAuth>(QSharedPointer<TLOAuthType>(obj<TL_oAuthTypeGoogle>()),
                                         TLstring("ab"), TLstring("abc"))
            << request << QList<quint32>{0x07de2e24, 0xd667f6a9, kAb, kAbc} << QString()
            << QStringLiteral("07de2e24  <redacted> 63626103");
        QTest::newRow("getOAuthToken")
            << make<TLPGetOAuthToken>() << request << QList<quint32>{0x4f379136}
            << QStringLiteral("4f379136") << QStringLiteral("4f379136");

        // Sessions, temporary sign-in, approval.
        QTest::newRow("activeSessions empty")
            << make<TL_activeSessions>(Sessions()) << reader<TLActiveSessions>()
            << QList<quint32>{0xc810acfd, kVector, 0}
            << QStringLiteral("\t[sessions] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        QTest::newRow("authSession with empty titles")
            << make<TL_authSession>(Q_UINT64_C(0x0000000100000002), kNone, kNone, 1700000000,
                                    TLstring("abc"))
            << reader<TLAuthSession>() << QList<quint32>{0x134843af, 2, 1, 0, 0, 1700000000, kAbc}
            << QStringLiteral(
                   "\t[authKeyId] = 4294967298\n\t[appTitle] = \"\"\n"
                   "\t[deviceTitle] = \"\"\n\t[authTime] = 1700000000\n"
                   "\t[authLocation] = \"abc\"")
            << QStringLiteral("00000002 00000001 00000000 00000000 6553f100 63626103");
        QTest::newRow("activeSessions one") << from<TL_activeSessions>([] {
            Sessions list;
            list.append(
                QSharedPointer<TL_authSession>::create(Q_UINT64_C(9), kNone, kNone, 0, kNone));
            return QSharedPointer<TL_activeSessions>::create(list);
        }) << reader<TLActiveSessions>() << QList<quint32>{0xc810acfd, kVector, 1, 0x134843af, 9,
                                                           0,          0,       0, 0,          0}
                                            << QString() << QString();
        QTest::newRow("tempAuthorization without sets")
            << make<TL_tempAuthorization>(3600, Q_UINT64_C(5), Sets())
            << reader<TLTempAuthorization>() << QList<quint32>{0x37001289, 3600, 5, 0, kVector, 0}
            << QString() << QString();
        QTest::newRow("tempAuthorization two sets in order")
            << from<TL_tempAuthorization>([] {
                   Sets sets;
                   sets.append(set(7, "ab"));
                   sets.append(set(3, ""));
                   return QSharedPointer<TL_tempAuthorization>::create(1, Q_UINT64_C(5), sets);
               })
            << reader<TLTempAuthorization>()
            << QList<quint32>{0x37001289, 1, 5,   0,          kVector, 2, 0x666d7819, kVector,
                              0,          7, kAb, 0x666d7819, kVector, 0, 3,          0}
            << QString() << QString();
        QTest::newRow("tempUserAuthorization")
            << make<TL_tempUserAuthorization>(3600, Q_UINT64_C(9), set(7, "ab"))
            << reader<TLTempUserAuthorization>()
            << QList<quint32>{0x6c0d4cfd, 3600, 9, 0, 0x666d7819, kVector, 0, 7, kAb} << QString()
            << QStringLiteral("00000e10 00000009 00000000 1cb5c415 00000000 00000007 <redacted>");
        QTest::newRow("requestAuthenticationResponse")
            << make<TL_requestAuthenticationResponse>(TLstring("abc"))
            << reader<TLRequestAuthenticationResponse>() << QList<quint32>{0xcff277b9, kAbc}
            << QStringLiteral("\t[code] = <redacted>") << QStringLiteral("<redacted>");
        QTest::newRow("logoutResponse") << make<TL_logoutResponse>() << reader<TLLogoutResponse>()
                                        << QList<quint32>{0xa362e844} << QString() << QString();
        QTest::newRow("getActiveSessions") << make<TLPGetActiveSessions>() << request
                                           << QList<quint32>{0xd34cc518} << QString() << QString();
        // Low word first: 12 bytes.
        QTest::newRow("terminateSession")
            << make<TLPTerminateSession>(Q_UINT64_C(0x0000000100000002)) << request
            << QList<quint32>{0xc406e343, 2, 1} << QString()
            << QStringLiteral("c406e343 00000002 00000001");
        QTest::newRow("resetAuthorizations")
            << make<TLPResetAuthorizations>() << request << QList<quint32>{0x9c9d18cb} << QString()
            << QString();
        QTest::newRow("getCurrentAuthorization")
            << make<TLPGetCurrentAuthorization>() << request << QList<quint32>{0x998f5ab5}
            << QString() << QString();
        QTest::newRow("logOut") << make<TLPLogOut>() << request << QList<quint32>{0xa0036c4d}
                                << QString() << QStringLiteral("a0036c4d");
        QTest::newRow("authorizeTempAccount") << make<TLPAuthorizeTempAccount>(TLstring("abc"))
                                              << request << QList<quint32>{0x81c7b8f0, kAbc}
                                              << QString() << QStringLiteral("81c7b8f0 <redacted>");
        QTest::newRow("authorizeTempUser")
            << make<TLPAuthorizeTempUser>(5, TLstring("abc")) << request
            << QList<quint32>{0x7dc8f0af, 5, kAbc} << QString()
            << QStringLiteral("7dc8f0af 00000005 <redacted>");
        QTest::newRow("requestAuthentication")
            << make<TLPRequestAuthentication>() << request << QList<quint32>{0x5c72912b}
            << QString() << QString();
        QTest::newRow("approveAuthenticationRequest")
            << make<TLPApproveAuthenticationRequest>(Q_UINT64_C(0x0000000300000004), TLstring("ab"))
            << request << QList<quint32>{0xc2122ed7, 4, 3, kAb} << QString()
            << QStringLiteral("c2122ed7 00000004 00000003 <redacted>");
        QTest::newRow("sendInvites")
            << from<TLPSendInvites>([] {
                   Strings to;
                   to.append(TLstring("abc"));
                   to.append(TLstring("ab"));
                   return QSharedPointer<TLPSendInvites>::create(to, kNone);
               })
            << request << QList<quint32>{0xb051af3b, kVector, 2, kAbc, kAb, 0} << QString()
            << QStringLiteral("b051af3b 1cb5c415 00000002 63626103 00626102 00000000");
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const QList<quint32> sentHead = {0x4df73280, kTrue, kAbc};
        QTest::newRow("sent code to TLCheckedPhone")
            << reader<TLCheckedPhone>() << QList<quint32>{0x4df73280, kTrue}
            << QStringLiteral("TLCheckedPhone::create : [bad type id : 0x4df73280]") << 0;
        QTest::newRow("checked phone among the delivery types")
            << reader<TLSentCode>() << sentHead + QList<quint32>{kVector, 2, kSms, 0x8513626f, 1}
            << QStringLiteral("TLAuthCodeDeliveryType::create : [bad type id : 0x8513626f]") << 6;
        QTest::newRow("delivery types with a negative count")
            << reader<TLSentCode>() << sentHead + QList<quint32>{kVector, 0xffffffff, 1}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 5;
        QTest::newRow("delivery types without the vector id")
            << reader<TLSentCode>() << sentHead + QList<quint32>{0x2dc6d526, 0, 1}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 4;
        QTest::newRow("delivery types counting more than the stream holds")
            << reader<TLSentCode>() << sentHead + QList<quint32>{kVector, 3, kSms}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 5;
        QTest::newRow("sent code ending before retryTimeout")
            << reader<TLSentCode>() << sentHead + QList<quint32>{kVector, 0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 5;
        QTest::newRow("checked phone flag neither Bool")
            << reader<TLCheckedPhone>() << QList<quint32>{0x8513626f, kTrue, 1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 3;
        QTest::newRow("authorization of another account id")
            << reader<TLAuthorization>() << QList<quint32>{0x610f8c3c, 1, 0x12345678}
            << QStringLiteral("TLAccount::create : [bad type id : 0x12345678]") << 2;
        QTest::newRow("registration reply with a delivery type as state")
            << reader<TLCheckRegistrationResponse>() << QList<quint32>{0x12b2ad76, kSms}
            << QStringLiteral("TLRegistrationState::create : [bad type id : 0x19384cec]") << 1;
        QTest::newRow("OAuth type to TLOAuthClientConfig")
            << reader<TLOAuthClientConfig>() << QList<quint32>{0xd667f6a9}
            << QStringLiteral("TLOAuthClientConfig::create : [bad type id : 0xd667f6a9]") << 0;
        QTest::newRow("empty configuration to TLOAuthType")
            << reader<TLOAuthType>() << QList<quint32>{0x458f4eb6}
            << QStringLiteral("TLOAuthType::create : [bad type id : 0x458f4eb6]") << 0;
        QTest::newRow("zero to TLOAuthToken")
            << reader<TLOAuthToken>() << QList<quint32>{0, 0}
            << QStringLiteral("TLOAuthToken::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("configuration with a delivery type as OAuth type")
            << reader<TLOAuthClientConfig>() << QList<quint32>{0xcc03fa30, 0, 0, 0, 0, 0, kSms}
            << QStringLiteral("TLOAuthType::create : [bad type id : 0x19384cec]") << 6;
        QTest::newRow("temp authorization among the sessions")
            << reader<TLActiveSessions>() << QList<quint32>{0xc810acfd, kVector, 1, 0x37001289}
            << QStringLiteral("TLAuthSession::create : [bad type id : 0x37001289]") << 3;
        QTest::newRow("permission among the permission sets")
            << reader<TLTempAuthorization>()
            << QList<quint32>{0x37001289, 1, 5, 0, kVector, 1, 0x14df3465, 0, 0}
            << QStringLiteral("TLTempPermissionSet::create : [bad type id : 0x14df3465]") << 6;
        QTest::newRow("temp user authorization with a foreign set")
            << reader<TLTempUserAuthorization>() << QList<quint32>{0x6c0d4cfd, 1, 9, 0, 0x12b2ad76}
            << QStringLiteral("TLTempPermissionSet::create : [bad type id : 0x12b2ad76]") << 4;
        QTest::newRow("authorization to TLLogoutResponse")
            << reader<TLLogoutResponse>() << QList<quint32>{0x610f8c3c}
            << QStringLiteral("TLLogoutResponse::create : [bad type id : 0x610f8c3c]") << 0;
        QTest::newRow("logout response to TLAuthorization")
            << reader<TLAuthorization>() << QList<quint32>{0xa362e844}
            << QStringLiteral("TLAuthorization::create : [bad type id : 0xa362e844]") << 0;
        QTest::newRow("temp authorization to RVLAuthorizationResponse")
            << reader<tl::RVLAuthorizationResponse>() << QList<quint32>{0x37001289}
            << QStringLiteral("RVLAuthorizationResponse::create : [bad type id : 0x37001289]") << 0;
        QTest::newRow("authorization to RVLTempUserAuthorizationResponse")
            << reader<tl::RVLTempUserAuthorizationResponse>() << QList<quint32>{0x610f8c3c}
            << QStringLiteral(
                   "RVLTempUserAuthorizationResponse::create : [bad type id : 0x610f8c3c]")
            << 0;
        QTest::newRow("code running past the end")
            << reader<TLRequestAuthenticationResponse>() << QList<quint32>{0xcff277b9, 8, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << -1;
        QTest::newRow("session at the end of the stream")
            << reader<TLAuthSession>() << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // Over every model of the schema: the sign-in replies and the temporary
    // permissions answer exactly their own interface predicate.
    void interfaceRoles()
    {
        const QMap<quint32, int> own = {
            {0x610f8c3c, 1 << 1}, {0x37001289, 1 << 2}, {0xa362e844, 1 << 3}, {0x14df3465, 1 << 4},
            {0x8135834e, 1 << 4}, {0x666d7819, 1 << 5}, {0x6c0d4cfd, 1 << 6}};
        int seen = 0;
        for (const auto& c : tl::testsupport::modelCases()) {
            const QSharedPointer<tl::core::RVLModel> m = c.make();
            const int bits = predicates(*m) & ~1;
            QCOMPARE(bits, own.value(c.id, 0));
            seen += own.contains(c.id);
        }
        QCOMPARE(seen, own.size());

        // The logout response stands on its interface and tl::TLObject only.
        TL_logoutResponse logout;
        QVERIFY(!isTLModel(logout));
        QVERIFY(dynamic_cast<tl::TLObject*>(&logout) != nullptr);
        QVERIFY(dynamic_cast<tl::RVLLogoutResponse*>(&logout) != nullptr);
        QCOMPARE(logout.asLogoutResponse(), &logout);
        QCOMPARE(logout.byteSize(), 4);
        QVERIFY(dynamic_cast<tl::TLModel*>(QSharedPointer<TL_authorization>::create().data()));
    }

    void interfaceCreates()
    {
        TLstream a = streamOf(QList<quint32>{0x610f8c3c, 1} + kEmptyAccount);
        const auto auth = tl::RVLAuthorizationResponse::create(a);
        QVERIFY(dynamic_cast<TL_authorization*>(auth.data()));
        QCOMPARE(a.readCursor(), a.size());

        TLstream l = streamOf({0xa362e844, 0xdeadbeef});
        QVERIFY(dynamic_cast<TL_logoutResponse*>(tl::RVLLogoutResponse::create(l).data()));
        QCOMPARE(l.readCursor(), 1);

        TLstream t = streamOf({0x37001289, 1, 5, 0, kVector, 0});
        QVERIFY(dynamic_cast<TL_tempAuthorization*>(
            tl::RVLTempAuthorizationResponse::create(t).data()));
        TLstream u = streamOf({0x6c0d4cfd, 1, 9, 0, 0x666d7819, kVector, 0, 7, 0});
        QVERIFY(dynamic_cast<TL_tempUserAuthorization*>(
            tl::RVLTempUserAuthorizationResponse::create(u).data()));
    }

    void requestKinds()
    {
        const auto check = [](const tl::core::RVLRequest& r, bool unauthorized, bool authorization,
                              bool authorized, bool logout, bool temp, bool organization) {
            QCOMPARE(dynamic_cast<const tl::TLUnauthorizedRequest*>(&r) != nullptr, unauthorized);
            QCOMPARE(dynamic_cast<const tl::TLAuthorizationRequest*>(&r) != nullptr, authorization);
            QCOMPARE(dynamic_cast<const tl::TLAuthorizedRequest*>(&r) != nullptr, authorized);
            QCOMPARE(dynamic_cast<const tl::TLLogoutRequest*>(&r) != nullptr, logout);
            QCOMPARE(dynamic_cast<const tl::TLTempAuthorizationRequest*>(&r) != nullptr, temp);
            QCOMPARE(dynamic_cast<const tl::TLOrganizationRequest*>(&r) != nullptr, organization);
            QVERIFY(dynamic_cast<const tl::TLRequest*>(&r) != nullptr);
        };
        check(TLPSendCode(), true, false, false, false, false, false);
        check(TLPCheckPhone(), false, false, false, false, false, false);
        check(TLPCancelCodeDelivery(), false, false, false, false, false, false);
        check(TLPAuthorizeAccount(), false, true, false, false, false, false);
        check(TLPRegisterUser(), false, false, true, false, false, false);
        check(TLPSignInByEmail(), false, true, false, false, false, false);
        check(TLPRequestEmailConfirmation(), true, false, false, false, false, false);
        check(TLPChangeEmailPassword(), false, false, true, false, false, false);
        check(TLPAuthorizeByToken(), false, true, false, false, false, false);
        check(TLPGetOAuthToken(), false, false, true, false, false, false);
        check(TLPLogOut(), false, false, true, true, false, false);
        check(TLPAuthorizeTempAccount(), false, false, false, false, true, false);
        check(TLPAuthorizeTempUser(), false, false, true, false, false, false);
        check(TLPRequestAuthentication(), true, false, false, false, false, false);
        check(TLPSendInvites(), false, false, true, false, false, true);

        static_assert(std::is_same_v<TLPSendCode::Answer, TLSentCode>);
        static_assert(std::is_same_v<TLPCancelCodeDelivery::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPGetCurrentAuthorization::Answer, TLAuthorization>);
        static_assert(std::is_same_v<TLPLogOut::Answer, TLLogoutResponse>);
        static_assert(std::is_same_v<TLPCheckRegistration::Answer, void>);
        static_assert(std::is_same_v<TLPAuthorizeByToken::Answer, void>);
        static_assert(
            std::is_same_v<decltype(TLPAuthorizeByToken::detail), QSharedPointer<tl::TLModel>>);
    }

    void secrets_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("label");
        const char* s = "k9QzV7wX";
        const TLstring x(s);
        const TLstring e("");
        const auto google = QSharedPointer<TLOAuthType>(obj<TL_oAuthTypeGoogle>());
        QTest::newRow("sendCode.recaptchaToken") << make<TLPSendCode>(e, sms(), e, x) << QString();
        QTest::newRow("authorizeAccount.phoneCode")
            << make<TLPAuthorizeAccount>(e, e, x, e) << QString();
        QTest::newRow("authorizeAccount.password")
            << make<TLPAuthorizeAccount>(e, e, e, x) << QString();
        QTest::newRow("signInByEmail.password") << make<TLPSignInByEmail>(e, x) << QString();
        QTest::newRow("signUpByEmail.password") << make<TLPSignUpByEmail>(e, x, e) << QString();
        QTest::newRow("signUpByEmail.code") << make<TLPSignUpByEmail>(e, e, x) << QString();
        QTest::newRow("resetEmailPassword.code")
            << make<TLPResetEmailPassword>(e, x, e) << QString();
        QTest::newRow("resetEmailPassword.password")
            << make<TLPResetEmailPassword>(e, e, x) << QString();
        QTest::newRow("changeEmailPassword.password")
            << make<TLPChangeEmailPassword>(x, e) << QString();
        QTest::newRow("changeEmailPassword.newPassword")
            << make<TLPChangeEmailPassword>(e, x) << QString();
        QTest::newRow("authorizeByToken.token")
            << make<TLPAuthorizeByToken>(x, QSharedPointer<tl::TLModel>(obj<TL_oAuthTypeGoogle>()))
            << QString();
        QTest::newRow("authorizeByPersonalizedToken.token")
            << make<TLPAuthorizeByPersonalizedToken>(x) << QString();
        QTest::newRow("authorizeByOAuth.code")
            << make<TLPAuthorizeByOAuth>(google, x, e) << QString();
        QTest::newRow("oAuthToken.token") << make<TL_oAuthToken>(x) << QStringLiteral("token");
        QTest::newRow("authorizeTempAccount.token")
            << make<TLPAuthorizeTempAccount>(x) << QString();
        QTest::newRow("authorizeTempUser.token") << make<TLPAuthorizeTempUser>(1, x) << QString();
        QTest::newRow("requestAuthenticationResponse.code")
            << make<TL_requestAuthenticationResponse>(x) << QStringLiteral("code");
        QTest::newRow("approveAuthenticationRequest.code")
            << make<TLPApproveAuthenticationRequest>(Q_UINT64_C(1), x) << QString();
        QTest::newRow("tempPermissionSet.organizationToken")
            << Maker([] { return Object(set(1, "k9QzV7wX")); })
            << QStringLiteral("organizationToken");
        // Nested: the set inside a temporary user authorization.
        QTest::newRow("tempUserAuthorization.permissions.organizationToken")
            << make<TL_tempUserAuthorization>(1, Q_UINT64_C(2), set(1, "k9QzV7wX"))
            << QStringLiteral("organizationToken");
    }

    void secrets()
    {
        QFETCH(Maker, make);
        QFETCH(QString, label);
        checkSecret(make(), "k9QzV7wX", label);
    }

    // What is not secret prints in full.
    void plainFields()
    {
        TL_sentCode code(TLBool(true), TLstring("hashvalue"), Types(), 1);
        QVERIFY(code.toString().contains(QStringLiteral("\"hashvalue\"")));
        TL_authSession session(Q_UINT64_C(77), TLstring("app"), TLstring("dev"), 0, TLstring("x"));
        QVERIFY(session.toString().contains(QStringLiteral("[authKeyId] = 77")));
        TLPCheckPhone phone(TLstring("+1"));
        QCOMPARE(phone.valueString(), QStringLiteral("0aa4b59b 00312b02"));
        TL_oAuthClientConfig config(TLstring("client"), kNone, kNone, kNone, kNone,
                                    QSharedPointer<TLOAuthType>(obj<TL_oAuthTypeAzure>()));
        QVERIFY(config.toString().contains(QStringLiteral("\"client\"")));
    }

    void faults()
    {
        // Unset objects are refused by name, never dereferenced; printing shows nothing.
        TL_authorization auth;
        TLstream out;
        QCOMPARE(exceptionText([&] { auth.write(out); }),
                 QStringLiteral("TL_authorization::writeFields : [null field account]"));
        QCOMPARE(exceptionText([&] { auth.byteSize(); }),
                 QStringLiteral("TL_authorization::fieldsByteSize : [null field account]"));
        QCOMPARE(auth.toString(), QStringLiteral("\t[expires] = 0\n\t[account] = "));
        TLPSendCode send;
        QVERIFY(exceptionText([&] {
                    send.write(out);
                }).contains(QStringLiteral("null field deliveryType")));
        TLPAuthorizeByOAuth oauth;
        QVERIFY(exceptionText([&] {
                    oauth.byteSize();
                }).contains(QStringLiteral("null field oauthType")));
        // Requests are never read.
        TLstream in = streamOf({0x0aa4b59b, 0});
        TLPCheckPhone phone;
        QCOMPARE(exceptionText([&] { phone.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        // Defaults.
        TL_sentCode code;
        QVERIFY(!code.phoneRegistered.value);
        QCOMPARE(code.retryTimeout.value, 0);
        QCOMPARE(code.availableDeliveryTypes.size(), 0);
        QCOMPARE(code.byteSize(), 24);
        QVERIFY(TL_oAuthClientConfig().oauthType.isNull());
        QCOMPARE(TL_authSession().byteSize(), 28);
    }
};

QTEST_GUILESS_MAIN(AuthTest)
#include "tst_auth.moc"
