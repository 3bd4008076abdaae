// The account's own types and requests: password settings, navigation states,
// notification settings, status, blocking and deletion. Words with the read
// back, refusals, request kinds and answers, and the redacted passwords.

#include "tl/schema/account/account.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::account;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

using States = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLNavigationState>>;
using InputUsers = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>;
using NotifyPeers = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLNotifyPeer>>;
using UserSettings = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUserNotifySettings>>;
using AccountSettings = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLAccountNotifySettings>>;

// "a@b": the length byte and the three bytes in one word.
constexpr quint32 kAtB = 0x62406103;
constexpr quint32 kInputSelf = 0x0d248c94;
constexpr quint32 kInputPeerUser = 0x65ddcb5d;

States states(const QSharedPointer<TLNavigationState>& state)
{
    States out;
    out.append(state);
    return out;
}

QSharedPointer<tl::TLInputPeer> inputPeerUser(int userId, quint64 accessHash)
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(userId, accessHash);
}

QSharedPointer<tl::TLNotifySettingState> enabled(bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateEnabled>::create(TLBool(previews));
}

QSharedPointer<tl::TLNotifySettingState> muted(int until, bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateMuted>::create(until, TLBool(previews));
}

// A string's value string: its words in hex.
QString stringHex(const char* text)
{
    QStringList parts;
    for (quint32 w : stringWords(text))
        parts << QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

enum Kind { Plain, Authorized, Organization };

Kind kindOf(const tl::core::RVLRequest& request)
{
    if (dynamic_cast<const tl::TLOrganizationRequest*>(&request))
        return Organization;
    if (dynamic_cast<const tl::TLAuthorizedRequest*>(&request))
        return Authorized;
    return Plain;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class AccountTest : public QObject {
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
        const TLstring e("");

        const Reader settings = reader<TLTwoAuthPasswordSettings>();
        QTest::newRow("twoAuthPasswordSettingsEmpty")
            << make<TL_twoAuthPasswordSettingsEmpty>() << settings << QList<quint32>{0x7724d20b}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("twoAuthPasswordSettings")
            << make<TL_twoAuthPasswordSettings>(TLstring("a@b"), TLBool(true), TLstring("abc"))
            << settings << QList<quint32>{0x17344a96, kAtB, kTrue, kAbc}
            << QStringLiteral(
                   "\t[obfuscatedEmail] = \"a@b\"\n\t[flagConfirmed] = true\n\t[hint] = <redacted>")
            << QStringLiteral("62406103 997275b5 <redacted>");

        const Reader state = reader<TLNavigationState>();
        QTest::newRow("navigationStateConversations")
            << make<TL_navigationStateConversations>() << state << QList<quint32>{0xad60bef9}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("navigationStateChatInfo")
            << make<TL_navigationStateChatInfo>(-7) << state
            << QList<quint32>{0xca4ed579, 0xfffffff9} << QStringLiteral("\t[chatId] = -7")
            << QStringLiteral("fffffff9");
        QTest::newRow("navigationStateSettings")
            << make<TL_navigationStateSettings>() << state << QList<quint32>{0x13175269}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("navigationStateConversation")
            << make<TL_navigationStateConversation>(inputPeerUser(5, Q_UINT64_C(0x100000002)))
            << state << QList<quint32>{0x7c74454e, kInputPeerUser, 5, 2, 1}
            << QStringLiteral("\t[peer] = \t[userId] = 5\n\t[accessHash] = 4294967298")
            << QStringLiteral("00000005 00000002 00000001");
        QTest::newRow("navigationStateContacts")
            << make<TL_navigationStateContacts>() << state << QList<quint32>{0x6a1be35d}
            << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("navigationStateUserInfo")
            << make<TL_navigationStateUserInfo>(
                   QSharedPointer<tl::TLInputUser>(obj<tl::TL_inputUserSelf>()))
            << state << QList<quint32>{0xbaf68b45, kInputSelf} << QStringLiteral("\t[user] = ")
            << QStringLiteral("");

        QTest::newRow("checkUsernameResponse")
            << make<TL_checkUsernameResponse>(TLstring("abc"), TLBool(false))
            << reader<TLCheckUsernameResponse>() << QList<quint32>{0xcadcd480, kAbc, kFalse}
            << QStringLiteral("\t[username] = \"abc\"\n\t[available] = false")
            << QStringLiteral("63626103 bc799737");
        QTest::newRow("getNotifySettingsResponse, two empty lists")
            << make<TL_getNotifySettingsResponse>(UserSettings(), AccountSettings())
            << reader<TLGetNotifySettingsResponse>()
            << QList<quint32>{0x170abf2c, kVector, 0, kVector, 0}
            << QStringLiteral("\t[userSettings] = ") + kEmptyVector +
                   QStringLiteral("\n\t[accountSettings] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000 1cb5c415 00000000");
        QTest::newRow("getNotifySettingsResponse, one of each")
            << from<TL_getNotifySettingsResponse>([] {
                   UserSettings users;
                   users.append(QSharedPointer<tl::TL_userNotifySettings>::create(
                       3, obj<tl::TL_notifyPeerAll>(), enabled(true)));
                   AccountSettings account;
                   account.append(QSharedPointer<tl::TL_accountNotifySettingsChats>::create(
                       muted(100, false)));
                   return QSharedPointer<TL_getNotifySettingsResponse>::create(users, account);
               })
            << reader<TLGetNotifySettingsResponse>()
            << QList<quint32>{0x170abf2c, kVector,    1,     0x77f4b23b, 3,
                              0x667b7058, 0x2385c590, kTrue, kVector,    1,
                              0x45a11ab0, 0x229f86aa, 100,   kFalse}
            << QString() << QString();
        QTest::newRow("verifyTwoAuthPasswordResponse")
            << make<TL_verifyTwoAuthPasswordResponse>(TLBool(true))
            << reader<TLVerifyTwoAuthPasswordResponse>() << QList<quint32>{0x2ac86483, kTrue}
            << QStringLiteral("\t[isValid] = true") << QStringLiteral("997275b5");

        QTest::newRow("getCurrentAccount")
            << make<TLPGetCurrentAccount>() << request << QList<quint32>{0xb481707c}
            << QStringLiteral("b481707c") << QStringLiteral("b481707c");
        // As the client sends it for the chat list: 24 bytes.
        QTest::newRow("updateNavigationState, chat list")
            << make<TLPUpdateNavigationState>(states(obj<TL_navigationStateConversations>()),
                                              InputUsers())
            << request << QList<quint32>{0x3ea3965b, kVector, 1, 0xad60bef9, kVector, 0}
            << QString() << QStringLiteral("3ea3965b 1cb5c415 00000001  1cb5c415 00000000");
        QTest::newRow("updateNavigationState, conversation and a user")
            << from<TLPUpdateNavigationState>([] {
                   InputUsers users;
                   users.append(obj<tl::TL_inputUserSelf>());
                   return QSharedPointer<TLPUpdateNavigationState>::create(
                       states(QSharedPointer<TL_navigationStateConversation>::create(
                           inputPeerUser(9, 0))),
                       users);
               })
            << request << QList<quint32>{0x3ea3965b, kVector, 1, 0x7c74454e, kInputPeerUser, 9, 0,
                                         0,          kVector, 1, kInputSelf}
            << QString() << QString();
        QTest::newRow("getNotifySettings, as sent")
            << make<TLPGetNotifySettings>(NotifyPeers()) << request
            << QList<quint32>{0x35474e30, kVector, 0} << QString()
            << QStringLiteral("35474e30 1cb5c415 00000000");
        QTest::newRow("getNotifySettings, two peers") << from<TLPGetNotifySettings>([] {
            NotifyPeers peers;
            peers.append(obj<tl::TL_notifyPeerUsers>());
            peers.append(QSharedPointer<tl::TL_notifyPeer>::create(
                QSharedPointer<tl::TL_peerUser>::create(4)));
            return QSharedPointer<TLPGetNotifySettings>::create(peers);
        }) << request << QList<quint32>{0x35474e30, kVector,    2, 0xe0e68bdc,
                                        0x80a52daf, 0xe18f6db2, 4}
                                                      << QString() << QString();
        QTest::newRow("updateStatus offline")
            << make<TLPUpdateStatus>(TLBool(true)) << request << QList<quint32>{0xbc174f1c, kTrue}
            << QString() << QStringLiteral("bc174f1c 997275b5");
        QTest::newRow("updateStatus online")
            << make<TLPUpdateStatus>(TLBool(false)) << request << QList<quint32>{0xbc174f1c, kFalse}
            << QString() << QStringLiteral("bc174f1c bc799737");
        QTest::newRow("updateAccountNotifySettings, users")
            << make<TLPUpdateAccountNotifySettings>(QSharedPointer<tl::TLAccountNotifySettings>(
                   QSharedPointer<tl::TL_accountNotifySettingsUsers>::create(enabled(true))))
            << request << QList<quint32>{0xb8bf7e36, 0xa3c025cb, 0x2385c590, kTrue} << QString()
            << QStringLiteral("b8bf7e36 997275b5");
        QTest::newRow("resetAccountNotifySettings")
            << make<TLPResetAccountNotifySettings>() << request << QList<quint32>{0x46acb7af}
            << QString() << QStringLiteral("46acb7af");
        QTest::newRow("unblock 5")
            << make<TLPUnblock>(5) << request << QList<quint32>{0x975c4b9b, 5} << QString()
            << QStringLiteral("975c4b9b 00000005");
        QTest::newRow("block 5") << make<TLPBlock>(5) << request << QList<quint32>{0xf13c3406, 5}
                                 << QString() << QStringLiteral("f13c3406 00000005");
        // Turning the password off: the current one, no new password, no hint.
        QTest::newRow("updateTwoAuthPassword, off")
            << make<TLPUpdateTwoAuthPassword>(TLstring("abc"), e, e) << request
            << QList<quint32>{0x82cd4480, kAbc, 0, 0} << QString()
            << QStringLiteral("82cd4480 <redacted> <redacted> <redacted>");
        QTest::newRow("updateTwoAuthPassword, change")
            << make<TLPUpdateTwoAuthPassword>(TLstring("abc"), TLstring("ab"), TLstring("a@b"))
            << request << QList<quint32>{0x82cd4480, kAbc, kAb, kAtB} << QString()
            << QStringLiteral("82cd4480 <redacted> <redacted> <redacted>");
        QTest::newRow("setNewTwoAuthPasswordWithEmail")
            << make<TLPSetNewTwoAuthPasswordWithEmail>(TLstring("abc"), TLstring("ab"),
                                                       TLstring("a@b"))
            << request << QList<quint32>{0xd7884a1b, kAbc, kAb, kAtB} << QString()
            << QStringLiteral("d7884a1b <redacted> <redacted> 62406103");
        QTest::newRow("resetTwoAuthSettings")
            << make<TLPResetTwoAuthSettings>() << request << QList<quint32>{0x86ca0067} << QString()
            << QString();
        // The e-mail before the password.
        QTest::newRow("updateTwoAuthPasswordRecoveryEmail")
            << make<TLPUpdateTwoAuthPasswordRecoveryEmail>(TLstring("a@b"), TLstring("abc"))
            << request << QList<quint32>{0xcac7222b, kAtB, kAbc} << QString()
            << QStringLiteral("cac7222b 62406103 <redacted>");
        QTest::newRow("deleteAccount, first attempt")
            << make<TLPDeleteAccount>(TLBool(false), e) << request
            << QList<quint32>{0x3ee6fc74, kFalse, 0} << QString()
            << QStringLiteral("3ee6fc74 bc799737 <redacted>");
        QTest::newRow("deleteAccount, forced with password")
            << make<TLPDeleteAccount>(TLBool(true), TLstring("abc")) << request
            << QList<quint32>{0x3ee6fc74, kTrue, kAbc} << QString() << QString();
        QTest::newRow("getTwoAuthPasswordSettings")
            << make<TLPGetTwoAuthPasswordSettings>() << request << QList<quint32>{0xc06412fc}
            << QString() << QString();
        QTest::newRow("requestTwoAuthPasswordRecovery")
            << make<TLPRequestTwoAuthPasswordRecovery>() << request << QList<quint32>{0x5058de23}
            << QString() << QString();
        QTest::newRow("resetTwoAuthPassword") << make<TLPResetTwoAuthPassword>(123456) << request
                                              << QList<quint32>{0x6997d075, 123456} << QString()
                                              << QStringLiteral("6997d075 <redacted>");
        QTest::newRow("verifyTwoAuthPassword")
            << make<TLPVerifyTwoAuthPassword>(TLstring("abc")) << request
            << QList<quint32>{0xe59cc8a7, kAbc} << QString()
            << QStringLiteral("e59cc8a7 <redacted>");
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

        const Reader state = reader<TLNavigationState>();
        QTest::newRow("vector id to TLNavigationState")
            << state << QList<quint32>{kVector, 0}
            << QStringLiteral("TLNavigationState::create : [bad type id : 0x1cb5c415]") << 0;
        QTest::newRow("true id to TLNavigationState")
            << state << QList<quint32>{kTrue}
            << QStringLiteral("TLNavigationState::create : [bad type id : 0x997275b5]") << 0;
        QTest::newRow("false id to TLNavigationState")
            << state << QList<quint32>{kFalse}
            << QStringLiteral("TLNavigationState::create : [bad type id : 0xbc799737]") << 0;
        QTest::newRow("request id to TLNavigationState")
            << state << QList<quint32>{0x3ea3965b}
            << QStringLiteral("TLNavigationState::create : [bad type id : 0x3ea3965b]") << 0;
        QTest::newRow("conversation state holding a peer, not an input peer")
            << state << QList<quint32>{0x7c74454e, 0xe18f6db2, 5}
            << QStringLiteral("TLInputPeer::create : [bad type id : 0xe18f6db2]") << 1;
        QTest::newRow("user info state holding an input peer")
            << state << QList<quint32>{0xbaf68b45, kInputPeerUser, 5, 0, 0}
            << QStringLiteral("TLInputUser::create : [bad type id : 0x65ddcb5d]") << 1;
        QTest::newRow("chat info without its id")
            << state << QList<quint32>{0xca4ed579} << QStringLiteral("TLstream::operator>> : [EOS]")
            << 1;

        const Reader settings = reader<TLTwoAuthPasswordSettings>();
        QTest::newRow("verify answer to TLTwoAuthPasswordSettings")
            << settings << QList<quint32>{0x2ac86483, kTrue}
            << QStringLiteral("TLTwoAuthPasswordSettings::create : [bad type id : 0x2ac86483]")
            << 0;
        QTest::newRow("password settings with a word for its Bool")
            << settings << QList<quint32>{0x17344a96, 0, 1, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 3;
        QTest::newRow("password settings without its hint")
            << settings << QList<quint32>{0x17344a96, 0, kTrue}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 3;
        QTest::newRow("settings answer to TLCheckUsernameResponse")
            << reader<TLCheckUsernameResponse>() << QList<quint32>{0x17344a96}
            << QStringLiteral("TLCheckUsernameResponse::create : [bad type id : 0x17344a96]") << 0;
        QTest::newRow("settings answer to TLVerifyTwoAuthPasswordResponse")
            << reader<TLVerifyTwoAuthPasswordResponse>() << QList<quint32>{0x7724d20b}
            << QStringLiteral(
                   "TLVerifyTwoAuthPasswordResponse::create : [bad type id : 0x7724d20b]")
            << 0;

        const Reader notify = reader<TLGetNotifySettingsResponse>();
        QTest::newRow("account setting among the user settings")
            << notify << QList<quint32>{0x170abf2c, kVector, 1, 0x45a11ab0, 0x229f86aa, 1, kTrue}
            << QStringLiteral("TLUserNotifySettings::create : [bad type id : 0x45a11ab0]") << 3;
        QTest::newRow("user setting among the account settings")
            << notify << QList<quint32>{0x170abf2c, kVector, 0,          kVector,    1,
                                        0x77f4b23b, 3,       0x667b7058, 0x2385c590, kTrue}
            << QStringLiteral("TLAccountNotifySettings::create : [bad type id : 0x77f4b23b]") << 5;
        QTest::newRow("user setting with a foreign state")
            << notify
            << QList<quint32>{0x170abf2c, kVector, 1, 0x77f4b23b, 3, 0x667b7058, 0x667b7058}
            << QStringLiteral("TLNotifySettingState::create : [bad type id : 0x667b7058]") << 6;
        QTest::newRow("notify settings without the vector id")
            << notify << QList<quint32>{0x170abf2c, 0, kVector, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x00000000)]")
            << 2;
        QTest::newRow("notify settings with a negative count")
            << notify << QList<quint32>{0x170abf2c, kVector, 0, kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 5;
        QTest::newRow("notify settings without the second list")
            << notify << QList<quint32>{0x170abf2c, kVector, 0}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;
        QTest::newRow("verify answer to TLGetNotifySettingsResponse")
            << notify << QList<quint32>{0x2ac86483, kTrue}
            << QStringLiteral("TLGetNotifySettingsResponse::create : [bad type id : 0x2ac86483]")
            << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // A field-less answer takes its id alone and yields its own constructor.
    void emptySettingsReadOneWord()
    {
        TLstream s = streamOf({0x7724d20b, 0x17344a96});
        const QSharedPointer<TLTwoAuthPasswordSettings> settings =
            TLTwoAuthPasswordSettings::create(s);
        QCOMPARE(s.readCursor(), 1);
        QVERIFY(settings->asTwoAuthPasswordSettingsEmpty());
        QVERIFY(!settings->asTwoAuthPasswordSettings());

        TLstream full = streamOf({0x17344a96, kAtB, kFalse, kAbc});
        const QSharedPointer<TLTwoAuthPasswordSettings> read =
            TLTwoAuthPasswordSettings::create(full);
        TL_twoAuthPasswordSettings* set = read->asTwoAuthPasswordSettings();
        QVERIFY(set);
        QCOMPARE(set->hint, TLstring("abc"));
        QCOMPARE(set->obfuscatedEmail, TLstring("a@b"));
        QVERIFY(!set->flagConfirmed.value);
    }

    void stateAccessors()
    {
        const QList<quint32> ids = {0xad60bef9, 0xca4ed579, 0x13175269,
                                    0x7c74454e, 0x6a1be35d, 0xbaf68b45};
        const QList<QList<quint32>> bodies = {{}, {7},         {}, {kInputPeerUser, 1, 0, 0},
                                              {}, {kInputSelf}};
        for (int i = 0; i < ids.size(); ++i) {
            TLstream s = streamOf(QList<quint32>{ids[i]} + bodies[i]);
            const QSharedPointer<TLNavigationState> st = TLNavigationState::create(s);
            QCOMPARE(st->typeId(), ids[i]);
            const QList<const void*> answered = {
                st->asNavigationStateConversations(), st->asNavigationStateChatInfo(),
                st->asNavigationStateSettings(),      st->asNavigationStateConversation(),
                st->asNavigationStateContacts(),      st->asNavigationStateUserInfo()};
            QList<const void*> expected(6, nullptr);
            expected[i] = dynamic_cast<const void*>(st.data());
            QCOMPARE(answered, expected);
        }
    }

    void kinds_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("getCurrentAccount") << make<TLPGetCurrentAccount>() << Authorized;
        QTest::newRow("updateNavigationState") << make<TLPUpdateNavigationState>() << Organization;
        QTest::newRow("getNotifySettings") << make<TLPGetNotifySettings>() << Authorized;
        QTest::newRow("updateStatus") << make<TLPUpdateStatus>() << Organization;
        QTest::newRow("updateAccountNotifySettings")
            << make<TLPUpdateAccountNotifySettings>() << Authorized;
        QTest::newRow("resetAccountNotifySettings")
            << make<TLPResetAccountNotifySettings>() << Authorized;
        QTest::newRow("unblock") << make<TLPUnblock>() << Authorized;
        QTest::newRow("block") << make<TLPBlock>() << Authorized;
        QTest::newRow("updateTwoAuthPassword") << make<TLPUpdateTwoAuthPassword>() << Authorized;
        QTest::newRow("setNewTwoAuthPasswordWithEmail")
            << make<TLPSetNewTwoAuthPasswordWithEmail>() << Authorized;
        QTest::newRow("resetTwoAuthSettings") << make<TLPResetTwoAuthSettings>() << Authorized;
        QTest::newRow("updateTwoAuthPasswordRecoveryEmail")
            << make<TLPUpdateTwoAuthPasswordRecoveryEmail>() << Authorized;
        QTest::newRow("deleteAccount") << make<TLPDeleteAccount>() << Authorized;
        QTest::newRow("getTwoAuthPasswordSettings")
            << make<TLPGetTwoAuthPasswordSettings>() << Plain;
        QTest::newRow("requestTwoAuthPasswordRecovery")
            << make<TLPRequestTwoAuthPasswordRecovery>() << Plain;
        QTest::newRow("resetTwoAuthPassword") << make<TLPResetTwoAuthPassword>() << Plain;
        QTest::newRow("verifyTwoAuthPassword") << make<TLPVerifyTwoAuthPassword>() << Authorized;
    }

    void kinds()
    {
        QFETCH(Maker, make);
        QFETCH(Kind, kind);
        const Object object = make();
        const auto* request = dynamic_cast<const tl::core::RVLRequest*>(object.data());
        QVERIFY(request && request->isRequest() && !request->isModel());
        QCOMPARE(kindOf(*request), kind);
    }

    void answers()
    {
        static_assert(std::is_same_v<TLPGetCurrentAccount::Answer, tl::TLAccount>);
        static_assert(std::is_same_v<TLPUpdateNavigationState::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPGetNotifySettings::Answer, TLGetNotifySettingsResponse>);
        static_assert(std::is_same_v<TLPUpdateStatus::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPUpdateAccountNotifySettings::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPResetAccountNotifySettings::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPUnblock::Answer, void>);
        static_assert(std::is_same_v<TLPBlock::Answer, void>);
        static_assert(std::is_same_v<TLPUpdateTwoAuthPassword::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPSetNewTwoAuthPasswordWithEmail::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPResetTwoAuthSettings::Answer, void>);
        static_assert(std::is_same_v<TLPUpdateTwoAuthPasswordRecoveryEmail::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPDeleteAccount::Answer, tl::auth::TLLogoutResponse>);
        static_assert(
            std::is_same_v<TLPGetTwoAuthPasswordSettings::Answer, TLTwoAuthPasswordSettings>);
        static_assert(std::is_same_v<TLPRequestTwoAuthPasswordRecovery::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPResetTwoAuthPassword::Answer, tl::RVLVoid>);
        static_assert(
            std::is_same_v<TLPVerifyTwoAuthPassword::Answer, TLVerifyTwoAuthPasswordResponse>);

        // The answers of the senders are read with these creates.
        TLstream account =
            streamOf({0xad6d32f3, 0, 0, 0, kVector, 0, kVector, 0, kVector, 0, kVector, 0});
        QCOMPARE(TLPGetCurrentAccount::Answer::create(account)->typeId(), 0xad6d32f3u);
        QCOMPARE(account.readCursor(), 12);
        TLstream logout = streamOf({0xa362e844});
        QCOMPARE(TLPDeleteAccount::Answer::create(logout)->typeId(), 0xa362e844u);
    }

    void secrets_data()
    {
        QTest::addColumn<Maker>("make");
        const TLstring x("k9QzV7wX");
        const TLstring e("");
        QTest::newRow("updateTwoAuthPassword.currentPassword")
            << make<TLPUpdateTwoAuthPassword>(x, e, e);
        QTest::newRow("updateTwoAuthPassword.newPassword")
            << make<TLPUpdateTwoAuthPassword>(e, x, e);
        QTest::newRow("updateTwoAuthPassword.hint") << make<TLPUpdateTwoAuthPassword>(e, e, x);
        QTest::newRow("setNewTwoAuthPasswordWithEmail.password")
            << make<TLPSetNewTwoAuthPasswordWithEmail>(x, e, e);
        QTest::newRow("setNewTwoAuthPasswordWithEmail.hint")
            << make<TLPSetNewTwoAuthPasswordWithEmail>(e, x, e);
        QTest::newRow("updateTwoAuthPasswordRecoveryEmail.password")
            << make<TLPUpdateTwoAuthPasswordRecoveryEmail>(e, x);
        QTest::newRow("deleteAccount.password") << make<TLPDeleteAccount>(TLBool(true), x);
        QTest::newRow("verifyTwoAuthPassword.password") << make<TLPVerifyTwoAuthPassword>(x);
    }

    void secrets()
    {
        QFETCH(Maker, make);
        checkSecret(make(), "k9QzV7wX", QString());
    }

    // The recovery code is a number: neither its decimal nor its hex prints.
    void secretCode()
    {
        const qint32 code = 0x5ec0de17;
        TLPResetTwoAuthPassword request(code);
        TLstream stream;
        request.write(stream);
        QCOMPARE(words(stream), (QList<quint32>{0x6997d075, 0x5ec0de17}));
        QCOMPARE(request.byteSize(), 8);
        for (const QString& printed : {request.toString(), request.valueString()}) {
            QVERIFY2(!printed.contains(QStringLiteral("5ec0de17")), qPrintable(printed));
            QVERIFY2(!printed.contains(QString::number(code)), qPrintable(printed));
            QVERIFY(printed.contains(QStringLiteral("<redacted>")));
        }
    }

    // The e-mail and the obfuscated e-mail print; the password's hint, typed
    // by the user like the password, does not.
    void plainFields()
    {
        TLPUpdateTwoAuthPassword change(TLstring("k9QzV7wX"), TLstring("k9QzV7wX"),
                                        TLstring("myhint"));
        QVERIFY(!change.toString().contains(QStringLiteral("myhint")));
        QVERIFY(!change.valueString().contains(stringHex("myhint")));
        TLPSetNewTwoAuthPasswordWithEmail set(TLstring("k9QzV7wX"), TLstring("myhint"),
                                              TLstring("me@example.org"));
        QVERIFY(set.valueString().contains(stringHex("me@example.org")));
        QVERIFY(!set.valueString().contains(stringHex("myhint")));
        TL_twoAuthPasswordSettings settings(TLstring("m***@example.org"), TLBool(true),
                                            TLstring("myhint"));
        QVERIFY(settings.toString().contains(QStringLiteral("\"m***@example.org\"")));
        QVERIFY(settings.toString().contains(QStringLiteral("[hint] = <redacted>")));
        QVERIFY(!settings.toString().contains(QStringLiteral("myhint")));
    }

    void faults()
    {
        // Unset objects are refused by name, never dereferenced; printing shows nothing.
        TL_navigationStateConversation conversation;
        TLstream out;
        QCOMPARE(exceptionText([&] { conversation.write(out); }),
                 QStringLiteral("TL_navigationStateConversation::writeFields : [null field peer]"));
        QCOMPARE(
            exceptionText([&] { conversation.byteSize(); }),
            QStringLiteral("TL_navigationStateConversation::fieldsByteSize : [null field peer]"));
        QCOMPARE(conversation.toString(), QStringLiteral("\t[peer] = "));
        TL_navigationStateUserInfo info;
        QVERIFY(
            exceptionText([&] { info.byteSize(); }).contains(QStringLiteral("null field user")));
        TLPUpdateAccountNotifySettings update;
        QVERIFY(exceptionText([&] {
                    update.write(out);
                }).contains(QStringLiteral("null field settings")));

        // Requests are never read.
        TLstream in = streamOf({0xf13c3406, 5});
        TLPBlock block;
        QCOMPARE(exceptionText([&] { block.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));

        // Defaults.
        TL_navigationStateChatInfo chat;
        QCOMPARE(chat.chatId.value, 0);
        TL_twoAuthPasswordSettings settings;
        QVERIFY(!settings.flagConfirmed.value);
        QCOMPARE(settings.byteSize(), 16);
        TL_getNotifySettingsResponse notify;
        QCOMPARE(notify.userSettings.size(), 0);
        QCOMPARE(notify.byteSize(), 20);
        TLPUpdateNavigationState nav;
        QCOMPARE(nav.byteSize(), 20);
        QCOMPARE(TLPDeleteAccount().byteSize(), 12);
    }
};

QTEST_GUILESS_MAIN(AccountTest)
#include "tst_account.moc"
