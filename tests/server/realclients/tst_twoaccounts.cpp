// Two accounts at one test server, each signed in by its own phone over a
// real session under its own key: their records, own users and tokens, each
// other as contacts, the organisation's update stream for both, pushes to
// one key's newest session and transient updates counted per key.

#include "app/core/applog.h"
#include "tests/server/realclients/accountsrig.h"

#include "tl/schema/account/account.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/users/users.h"

#include <QTest>

using accountstest::AccountClient;
using accountstest::AccountsRig;
using accountstest::kAccountA;
using accountstest::kAccountB;
using accountstest::kCode;
using accountstest::kOrganization;
using accountstest::kPhoneA;
using accountstest::kPhoneB;
using accountstest::kWait;
using tl::core::TLstring;

namespace up = tl::updates;

namespace {

// The bytes are taken as UTF-8, as QString::fromStdString does.
QString textOf(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

// Only builds the request; the caller chooses which client, and so which key, sends it.
QSharedPointer<tl::auth::TLPSendCode> sendCode(const QString& phone)
{
    return QSharedPointer<tl::auth::TLPSendCode>::create(
        TLstring(phone), QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(),
        TLstring("en"), TLstring());
}

// Phone and hash are separate arguments so that a test can pair the hash of one phone with the
// number of another.
QSharedPointer<tl::auth::TLPAuthorizeAccount> authorize(const QString& phone, const QString& hash,
                                                        const QString& code)
{
    return QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(TLstring(phone), TLstring(hash),
                                                                 TLstring(code), TLstring());
}

// The code hash a client gets for `phone`.
QString codeHash(AccountClient& client, const QString& phone)
{
    auto sent = client.call<tl::auth::TLSentCode>(sendCode(phone));
    // A refused request and an answer of another type both give an empty string, which the callers
    // check before they use the hash.
    if (!sent->answer || !sent->answer->asSentCode())
        return QString();
    return textOf(sent->answer->asSentCode()->phoneCodeHash);
}

// 0 when the error carries no TL error, so comparing with a kTypeId then fails cleanly.
quint32 errorId(const crv::Error& error)
{
    return error.tlError() ? error.tlError()->typeId() : 0;
}

}  // namespace

// Each test function, and each data row, runs on a rig of its own, so sign-ins, counters and
// recorded requests start from nothing. Only bothSignInByPhone() completes a sign-in; the stream
// and push tests work with the tokens the rig hands out.
class TestTwoAccounts : public QObject {
    Q_OBJECT

private slots:
    // The clients' log, made on this thread so that it can be deleted here.
    void initTestCase() { crv::AppLog::instance(); }
    // Runs after the last cleanup(), when no rig and none of its sessions is left to write to the
    // log.
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init()
    {
        rig_ = std::make_unique<AccountsRig>();
        QVERIFY(rig_->start());
    }
    void cleanup() { rig_.reset(); }

    void bothSignInByPhone();
    void wrongSignInRefused_data();
    void wrongSignInRefused();
    void organizationStreamForBoth_data();
    void organizationStreamForBoth();
    void pushToOneKey();
    void pushToKeySkipsFileSession();
    void transientUseqPerKey();

private:
    std::unique_ptr<AccountsRig> rig_;
};

void TestTwoAccounts::bothSignInByPhone()
{
    // The three arrays run in parallel: index 0 is the first client with its phone and account,
    // index 1 the second.
    AccountClient* clients[] = {&rig_->a, &rig_->b};
    const QString phones[] = {kPhoneA, kPhoneB};
    const qint32 accounts[] = {kAccountA, kAccountB};
    // Both ask for a code before either signs in: each phone keeps its own.
    const QString hashes[] = {codeHash(rig_->a, kPhoneA), codeHash(rig_->b, kPhoneB)};
    QVERIFY(!hashes[0].isEmpty());
    // Two equal hashes would mean that the second request had taken over the first one's code.
    QVERIFY(hashes[0] != hashes[1]);

    for (int i = 0; i < 2; ++i) {
        AccountClient& client = *clients[i];
        const qint32 account = accounts[i];
        const qint32 ownUser = account + kOrganization;
        // 1 - i is the other index: for i = 0 it takes accounts[1], for i = 1 accounts[0]. Adding
        // the organisation id turns the account id into the user id.
        const qint32 otherUser = accounts[1 - i] + kOrganization;
        auto signedIn =
            client.call<tl::auth::TLAuthorization>(authorize(phones[i], hashes[i], kCode));
        QVERIFY(signedIn->answer && signedIn->answer->asAuthorization());
        const tl::TL_account* record = signedIn->answer->asAuthorization()->account->asAccount();
        QVERIFY(record);
        QCOMPARE(record->id.value, account);
        QCOMPARE(textOf(record->phone), phones[i]);
        // One user, because the account belongs to one organisation; it has to come as the "self"
        // kind, which carries the token.
        QCOMPARE(record->users.size(), 1);
        const tl::TL_userSelf* self = record->users[0]->asUserSelf();
        QVERIFY(self);
        QCOMPARE(self->id_.value, ownUser);
        QCOMPARE(self->organizationId_.value, kOrganization);
        // The token travels as a string but is used as bytes in requests, hence the conversion
        // before it is compared with the rig's.
        const QByteArray token = textOf(self->organizationToken).toLatin1();
        QCOMPARE(token, rig_->token(account));

        // The service must agree with itself in every direction: key to account and back, account
        // to user and back, and token to account.
        QCOMPARE(rig_->signIn->accountOf(client.keyId), account);
        QCOMPARE(rig_->signIn->keyOf(account), client.keyId);
        QCOMPARE(rig_->signIn->userOf(account, kOrganization), ownUser);
        QCOMPARE(rig_->signIn->accountOfUser(kOrganization, ownUser), account);
        QCOMPARE(rig_->signIn->accountOfToken(kOrganization, token), account);

        // Sent without a token, so the account can be found only by the key that has just signed
        // in.
        auto current =
            client.call<tl::TLAccount>(QSharedPointer<tl::account::TLPGetCurrentAccount>::create());
        QVERIFY(current->answer && current->answer->asAccount());
        QCOMPARE(current->answer->asAccount()->id.value, account);

        // The own full user and the contacts come by the token's account.
        auto full = client.call<tl::TLUserFull>(QSharedPointer<tl::users::TLPGetFullUser>::create(
                                                    QSharedPointer<tl::TL_inputUserSelf>::create()),
                                                token);
        QVERIFY(full->answer && full->answer->asUserFull());
        QCOMPARE(full->answer->asUserFull()->user->id_.value, ownUser);
        // In the first pass the other account has not signed in yet and still has to be listed:
        // being a contact does not depend on a sign-in.
        auto contacts = client.call<tl::contacts::TLContacts>(
            QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring()), token);
        QVERIFY(contacts->answer);
        const tl::contacts::TL_contacts* list = contacts->answer->asContacts();
        QVERIFY(list);
        QCOMPARE(list->users.size(), 1);
        QCOMPARE(list->users[0]->id_.value, otherUser);
        QVERIFY(list->users[0]->asUser());
        QCOMPARE(textOf(list->users[0]->asUser()->phone), phones[1 - i]);
        // The answer holds users and contact entries in two lists, and both must name the same
        // person.
        QCOMPARE(list->contacts.size(), 1);
        QCOMPARE(list->contacts[0]->asContact()->userId.value, otherUser);
    }
    QVERIFY(rig_->token(kAccountA) != rig_->token(kAccountB));
}

void TestTwoAccounts::wrongSignInRefused_data()
{
    // The code is asked for askedPhone, while the sign-in is sent for phone; they differ only in
    // the row about the other phone's hash.
    QTest::addColumn<QString>("askedPhone");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    // The code is the right one here, so only the unknown number can be the cause of the refusal.
    QTest::newRow("unknown phone") << "+15550199"
                                   << "+15550199" << kCode;
    QTest::newRow("wrong code") << kPhoneB << kPhoneB << "11111";
    // Hash and code are both good, but the hash was issued for the other number.
    QTest::newRow("other phone's hash") << kPhoneA << kPhoneB << kCode;
}

void TestTwoAccounts::wrongSignInRefused()
{
    QFETCH(QString, askedPhone);
    QFETCH(QString, phone);
    QFETCH(QString, code);
    const QString hash = codeHash(rig_->b, askedPhone);
    // Holds for the unknown phone as well: it is given a hash, and the refusal comes only at the
    // sign-in.
    QVERIFY(!hash.isEmpty());
    auto refused = rig_->b.call<tl::auth::TLAuthorization>(authorize(phone, hash, code));
    QVERIFY(refused->failed);
    // The three causes give one and the same error, so a client can't tell from it which part was
    // wrong.
    QCOMPARE(errorId(refused->error), tl::TL_errorBadRequestCodeInvalid::kTypeId);
    QVERIFY(!rig_->signIn->isSignedIn(rig_->b.keyId));
    // 0 means that no key is signed in to the account. The check above asks the same from the side
    // of the key.
    QCOMPARE(rig_->signIn->keyOf(kAccountB), quint64(0));
    auto current =
        rig_->b.call<tl::TLAccount>(QSharedPointer<tl::account::TLPGetCurrentAccount>::create());
    QVERIFY(current->failed);
    // After a failed sign-in the key is still unknown to the server, which is a different error
    // from that of the wrong code.
    QCOMPARE(errorId(current->error), tl::TL_errorUnauthorizedUser::kTypeId);
}

void TestTwoAccounts::organizationStreamForBoth_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<bool>("answered");
    QTest::newRow("first account") << kAccountA << true;
    QTest::newRow("second account") << kAccountB << true;
    // Account 0 stands for a token that was never issued; see how the token is chosen in the test.
    QTest::newRow("no account") << 0 << false;
}

void TestTwoAccounts::organizationStreamForBoth()
{
    QFETCH(qint32, account);
    QFETCH(bool, answered);
    const QByteArray token = account ? rig_->token(account) : QByteArray("forged");
    // Client A sends in every row, also with the second account's token and without having signed
    // in by phone, so it is the token that decides and not the key.
    auto state =
        rig_->a.call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(), token);
    QVERIFY(state->done);
    // `answered` is compared with the negated failure, so one line covers the rows that succeed
    // and the one that is refused.
    QCOMPARE(!state->failed, answered);
    const QList<testserver::UpdateRequest> seen =
        rig_->updates->requests(up::TLPGetUserState::kTypeId);
    QVERIFY(!seen.isEmpty());
    // The update service notes refused requests too, so the last entry must show the same outcome
    // as the client saw.
    QCOMPARE(seen.last().refused, !answered);
    // Other requests of the organisation take only a token issued for it.
    auto contacts = rig_->a.call<tl::contacts::TLContacts>(
        QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring()), token);
    QCOMPARE(!contacts->failed, answered);
}

void TestTwoAccounts::pushToOneKey()
{
    // Both clients make a request first, so that the server has a session for each key; a push to
    // a key without one goes nowhere.
    QVERIFY(rig_->b
                .call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                       rig_->token(kAccountB))
                ->answer);
    QVERIFY(rig_->a
                .call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                       rig_->token(kAccountA))
                ->answer);
    // Packs an empty update with a chosen useq. The bytes go straight to the sessions, past the
    // counter of the update service, so the numbers 5 to 8 merely tell the pushes apart.
    const auto empty = [](qint32 useq) {
        return nettest::serializedBytes(up::TL_transientUpdatesShort(
            kOrganization, QSharedPointer<up::TL_transientUpdateEmpty>::create(kOrganization),
            useq));
    };
    rig_->sessions->pushTo(rig_->b.keyId, empty(5));
    // The last argument holds this push back, so the 7 for the other key leaves before it.
    rig_->sessions->pushTo(rig_->b.keyId, empty(6), 300);
    rig_->sessions->pushTo(rig_->a.keyId, empty(7));
    // A key without a session gets nothing.
    rig_->sessions->pushTo(0x5eedu, empty(8));

    QTRY_COMPARE_WITH_TIMEOUT(rig_->b.pushes->updates().size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->a.pushes->updates().size(), 1, kWait);
    // Each recorder has only the numbers sent to its own key, and in the order of sending.
    QCOMPARE(rig_->b.pushes->updates()[0].first, 5);
    QCOMPARE(rig_->b.pushes->updates()[1].first, 6);
    QCOMPARE(rig_->a.pushes->updates()[0].first, 7);

    QList<quint64> keys;
    for (const testserver::ServerItem& item :
         rig_->sessions->sent(up::TL_transientUpdatesShort::kTypeId))
        keys.append(item.keyId);
    // The server's own record in sending order: 5 to B, 7 to A, then the delayed 6 to B. The push
    // to the unknown key has left no entry.
    QCOMPARE(keys, (QList<quint64>{rig_->b.keyId, rig_->a.keyId, rig_->b.keyId}));
}

// A file session of the same key that spoke last (an upload, say) does not
// take the key's pushes from its main session.
void TestTwoAccounts::pushToKeySkipsFileSession()
{
    // The main session speaks first here, so that the file session below is the later one of the
    // two.
    QVERIFY(rig_->a
                .call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                       rig_->token(kAccountA))
                ->answer);
    auto filePushes = QSharedPointer<accountstest::PushRecorder>::create();
    // Uses A's service and so A's key. It is a local object and ends with the function, before
    // cleanup() destroys the service it points to.
    crv::net::Session file(20, 9010, &rig_->a.service);
    file.setGlobalCallback(filePushes);
    file.start();
    auto pong = QSharedPointer<accountstest::AnswerCallback<tl::TLTestPingResponse>>::create();
    file.sendRequest(QSharedPointer<tl::TLPTestPingRequest>::create(tl::core::TLlong(7)), pong,
                     5000, 3);
    // The ping must be answered before the push: only then is the file session known to the server
    // as the one that spoke last.
    QVERIFY(QTest::qWaitFor([&] { return pong->done; }, kWait));
    QVERIFY(pong->answer);

    rig_->sessions->pushTo(
        rig_->a.keyId,
        nettest::serializedBytes(up::TL_transientUpdatesShort(
            kOrganization, QSharedPointer<up::TL_transientUpdateEmpty>::create(kOrganization), 9)));
    QTRY_COMPARE_WITH_TIMEOUT(rig_->a.pushes->updates().size(), 1, kWait);
    QCOMPARE(rig_->a.pushes->updates()[0].first, 9);
    // Checked after the main session has received the push; checked earlier, an empty list would
    // prove nothing.
    QVERIFY(filePushes->transients.isEmpty());
}

void TestTwoAccounts::transientUseqPerKey()
{
    QVERIFY(rig_->a
                .call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                       rig_->token(kAccountA))
                ->answer);
    // As above, each key needs a session before anything can be pushed to it.
    QVERIFY(rig_->b
                .call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                       rig_->token(kAccountB))
                ->answer);
    const auto update = [] {
        return QSharedPointer<up::TL_transientUpdateEmpty>::create(kOrganization);
    };
    // pushTransient() returns the useq it gave. The calls go A, B, A and give 1, 1, 2; one counter
    // shared by both keys would give 1, 2, 3.
    QCOMPARE(rig_->updates->pushTransient(rig_->a.keyId, kOrganization, update()), 1);
    QCOMPARE(rig_->updates->pushTransient(rig_->b.keyId, kOrganization, update()), 1);
    QCOMPARE(rig_->updates->pushTransient(rig_->a.keyId, kOrganization, update()), 2);
    // A full container counts the same way.
    testserver::PushPolicy full;
    full.container = testserver::Container::Full;
    // B's second push gets 2 although its first went out in the other container, so the form has
    // no counter of its own.
    QCOMPARE(rig_->updates->pushTransient(rig_->b.keyId, kOrganization, update(), full), 2);
    QCOMPARE(rig_->updates->lastUseq(rig_->a.keyId), 2);
    // A key that was never pushed to reads as 0, and its first push would be 1.
    QCOMPARE(rig_->updates->lastUseq(0x5eedu), 0);

    QTRY_COMPARE_WITH_TIMEOUT(rig_->a.pushes->transients.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_->b.pushes->transients.size(), 2, kWait);
    QCOMPARE(rig_->a.pushes->updates()[0].first, 1);
    QCOMPARE(rig_->a.pushes->updates()[1].first, 2);
    QCOMPARE(rig_->b.pushes->updates()[0].first, 1);
    // The cast gives null for the short form, so the check below also shows that the policy
    // reached the wire.
    const up::TL_transientUpdates* second = rig_->b.pushes->transients[1]->asTransientUpdates();
    QVERIFY(second);
    QCOMPARE(second->useq.value, 2);
    QCOMPARE(second->organizationId.value, kOrganization);
}

// Runs the tests on a QCoreApplication: the sessions and the waits need an event loop but no
// display.
QTEST_GUILESS_MAIN(TestTwoAccounts)
#include "tst_twoaccounts.moc"
