/*
 * Drives AccountManager against the loopback server and checks which requests arrived, what became
 * of the account, and which boxes or log lines an error left. Each test begins at the sign-in
 * screen with an emptied facade, as init() builds the rig anew and cleanup() drops it. A test
 * usually scripts the server's answer first, then calls the manager and waits for the outcome
 * within a time limit. Where nothing more may happen, a short pause comes before the last
 * comparison, so that a stray retry or callback would show.
 */
#include "tests/base/account/signinrig.h"

#include "base/model/businessinfo.h"
#include "base/updates/accountupdateshandler.h"
#include "tests/support/logrecorder.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"

using crv::base::AccountManager;
using crv::base::RVAppManager;
using signintest::kWait;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLstring;

namespace {

QByteArray bytes(const tl::core::RVLObject& object)
{
    return nettest::serializedBytes(object);
}

// Gives the serialised error for a code from the data tables. A code without a case of its own,
// such as the 0 of the "other" rows, gives the plain TL_errorBadRequest. The tests use 34 where
// they need an error that the manager treats as temporary.
QByteArray errorBody(int code)
{
    switch (code) {
        case 20:
            return bytes(tl::TL_errorBadRequestAuthkeyProbationPeriod());
        case 22:
            return bytes(tl::TL_errorBadRequestChannelNonEmpty());
        case 23:
            return bytes(tl::TL_errorBadRequestChatNonEmpty());
        case 34:
            return bytes(tl::TL_errorBadRequestFloodWait20());
        case 51:
            return bytes(tl::TL_errorBadRequestPasswordInvalid(TLstring("hint")));
        case 52:
            return bytes(tl::TL_errorBadRequestPasswordProbationPeriod());
        case 53:
            return bytes(tl::TL_errorBadRequestPasswordUnset());
        default:
            return bytes(tl::TL_errorBadRequest());
    }
}

// An account record without organisations.
QSharedPointer<tl::TL_account> bareAccount(qint32 id)
{
    // Only the id is filled in, which is enough for applyAuthorization() to tell one account from
    // another.
    auto record = QSharedPointer<tl::TL_account>::create();
    record->id = tl::core::TLint(id);
    return record;
}

}  // namespace

class TestAccountManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Flood waits and request time-outs pause for a fraction of their
        // real length; time-outs are checked often enough for that.
        crv::net::connectionTimings().floodPause = 20;
        crv::net::connectionTimings().timeoutCheck = 50;
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        // The tables choose errors by number. Tying some of the numbers to names here makes a
        // renumbering fail at the start, where it would otherwise make the rows test different
        // errors.
        QCOMPARE(crv::Error::codeName(51), QStringLiteral("Error::BadRequestPasswordInvalid"));
        QCOMPARE(crv::Error::codeName(22), QStringLiteral("Error::BadRequestChannelNonEmpty"));
        QCOMPARE(crv::Error::codeName(52),
                 QStringLiteral("Error::BadRequestPasswordProbationPeriod"));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init()
    {
        // The timings are shared by the whole process and getAccountTimeout() shortens one, so
        // each test starts from the defaults again.
        crv::base::accountRequestTimings() = crv::base::AccountRequestTimings();
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.startToSignIn());
        // Reaching the sign-in screen was itself recorded. Clearing here lets the tests compare
        // the number of boxes and questions from zero.
        rig_.facade.clear();
    }
    void cleanup() { rig_.tearDown(); }

    // A logout gives up sooner than other requests: two sends of 2000 ms against three of 5000 ms.
    void requestTimingDefaults()
    {
        const crv::base::AccountRequestTimings timings;
        QCOMPARE(timings.request.timeout, quint32(5000));
        QCOMPARE(timings.request.maxSends, 3);
        QCOMPARE(timings.logout.timeout, quint32(2000));
        QCOMPARE(timings.logout.maxSends, 2);
    }

    // Follows the account through the manager's life. A new manager has a persistent account that
    // is still null and no updates handler; reset() puts a temporary account in its place. With
    // the manager gone instance() is null, and isTempAccount() is true then as well.
    void constructionAndInstance()
    {
        QCOMPARE(AccountManager::instance(), rig_.accounts.get());
        QVERIFY(rig_.accounts->account()->asPersistent());
        QVERIFY(rig_.accounts->account()->isNull());
        QCOMPARE(rig_.accounts->updatesHandler(), nullptr);
        QVERIFY(!crv::base::isTempAccount());
        rig_.accounts->reset();
        QVERIFY(rig_.accounts->account()->asTemp());
        QVERIFY(crv::base::isTempAccount());
        rig_.accounts.reset();
        QCOMPARE(AccountManager::instance(), nullptr);
        QVERIFY(crv::base::isTempAccount());
    }

    // Temporary errors retry at once with the box; others reset.
    void getAccountErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("flood wait") << 34 << true;
        // The code is not used in this row. The test leaves the key signed out on the server, and
        // the error comes from that.
        QTest::newRow("unauthorized") << 0 << false;
    }
    void getAccountErrors()
    {
        QFETCH(int, code);
        QFETCH(bool, temporary);
        LogRecorder log;
        if (temporary) {
            // The error is given to one request. The repeated one gets the real answer because the
            // key is signed in, hence two arrivals, one box and account 42 at the end.
            rig_.signIn->setError(tl::account::TLPGetCurrentAccount::kTypeId, errorBody(code));
            rig_.signIn->signIn(rig_.keyId());
        }
        rig_.accounts->getAccount();
        if (temporary) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->id(), qint64(42), kWait);
            QCOMPARE(rig_.arrivals(tl::account::TLPGetCurrentAccount::kTypeId), 2);
            QCOMPARE(rig_.facade.boxes.size(), 1);
            QCOMPARE(rig_.facade.boxes.first().text,
                     QStringLiteral("Failed to retrieve the account"));
            QCOMPARE(rig_.facade.boxes.first().dialogName, QStringLiteral("dlg_failed_getaccount"));
            QVERIFY(rig_.facade.boxes.first().error);
            QCOMPARE(log.count("ERROR - account::manager - TLPGetCurrentAccount "
                               "Error::BadRequestFloodWait20"),
                     1);
            QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Running));
        } else {
            // An error that is not temporary sends the application manager into its reset without
            // any box, and the account stays without an id.
            QTRY_COMPARE_WITH_TIMEOUT(rig_.appManager->runState(), qint32(RVAppManager::Resetting),
                                      kWait);
            QCOMPARE(log.count("ERROR - account::manager - TLPGetCurrentAccount "
                               "Error::UnauthorizedUser"),
                     1);
            QVERIFY(rig_.facade.boxes.isEmpty());
            QCOMPARE(rig_.accounts->account()->id(), qint64(0));
        }
    }

    // Three silent sends, each timed out: the time-out's box, then a new
    // request.
    void getAccountTimeout()
    {
        // Three sends of 300 ms fail the request after about 0.9 s, where the default would need
        // 15 s. The value has to be in place before getAccount() is called.
        crv::base::accountRequestTimings().request.timeout = 300;
        rig_.signIn->signIn(rig_.keyId());
        const quint32 method = tl::account::TLPGetCurrentAccount::kTypeId;
        rig_.signIn->setSilence(method, 1000);
        rig_.accounts->getAccount();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.boxes.size(), 1, kWait);
        QCOMPARE(rig_.facade.boxes.first().dialogName, QStringLiteral("dlg_failed_getaccount"));
        // Counted while the server is still silent. A higher count at the end shows that the
        // account came from a further send and not from a late answer to an old one.
        const int silent = rig_.arrivals(method);
        rig_.signIn->setSilence(method, 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->id(), qint64(42), kWait);
        QVERIFY(rig_.arrivals(method) > silent);
    }

    // With a key record of the temporary kind getAccount() must not reach the server. There is no
    // event to wait for in that case, so the test pauses and then counts. The next setUp() resets
    // the record.
    void temporaryKindSendsNothing()
    {
        crv::config::authKeyRecord().kind = crv::config::AuthKeyRecord::Temporary;
        rig_.accounts->getAccount();
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(tl::account::TLPGetCurrentAccount::kTypeId), 0);
    }

    // Applying the same id again keeps the account object and its updates handler, so pointers
    // held elsewhere stay valid. Another id brings a handler tied to the new account and a fresh
    // read of the settings.
    void sameIdOnlyUpdates()
    {
        rig_.accounts->applyAuthorization(bareAccount(42));
        crv::base::Account* account = rig_.accounts->account();
        crv::base::AccountUpdatesHandler* handler = rig_.accounts->updatesHandler();
        QVERIFY(handler);
        QCOMPARE(handler->account(), account->asPersistent());
        rig_.accounts->applyAuthorization(bareAccount(42));
        QCOMPARE(rig_.accounts->account(), account);
        QCOMPARE(rig_.accounts->updatesHandler(), handler);
        // Two calls with id 42 lead to one request of each kind, since the second call changes no
        // account. The change to 43 below raises the count for the notify settings to 2.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 1,
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::business::TLPGetBusinessProfileStatus::kTypeId),
                                  1, kWait);

        rig_.accounts->applyAuthorization(bareAccount(43));
        QCOMPARE(rig_.accounts->account()->id(), qint64(43));
        QVERIFY(rig_.accounts->updatesHandler());
        QCOMPARE(rig_.accounts->updatesHandler()->account(),
                 rig_.accounts->account()->asPersistent());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 2,
                                  kWait);
    }

    // The application manager starts, pauses and restarts the account's
    // stream with the contexts.
    void accountStreamFollowsAppManager()
    {
        rig_.accounts->applyAuthorization(bareAccount(42));
        crv::base::AccountUpdatesHandler* handler = rig_.accounts->updatesHandler();
        QVERIFY(!handler->isPaused());
        // A handler that has no state yet begins by asking the server for one, so this request
        // shows that the stream has started.
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig_.updates->requests(tl::updates::TLPGetAccountState::kTypeId).isEmpty(), kWait);
        rig_.appManager->deactivateAccount();
        QVERIFY(handler->isPaused());
        rig_.appManager->activateAccount();
        QVERIFY(!handler->isPaused());
        // With its state, a new session makes it ask for the difference.
        QTRY_VERIFY_WITH_TIMEOUT(handler->hasState(), kWait);
        rig_.appManager->onSessionCreated();
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig_.updates->requests(tl::updates::TLPGetAccountDifference::kTypeId).isEmpty(),
            kWait);
    }

    // Account containers reach the stream once there is one.
    void accountContainersRouted()
    {
        tl::updates::TL_accountUpdatesShort push(
            QSharedPointer<tl::updates::TL_accountUpdateEmpty>::create(tl::core::TLint(1)));
        tl::core::TLstream before;
        push.write(before);
        {
            // The inner block ends this recorder before the second one is made, so the line
            // expected here is not mixed with the count after the sign-in.
            LogRecorder log;
            rig_.appManager->handlerGlobal(before);
            QCOMPARE(log.count("handlerGlobal() unhandled account updates"), 1);
            // A container that nobody handles is left unread with the cursor at the start; a
            // handled one is read to its end, as the last check shows.
            QCOMPARE(before.readCursor(), quint32(0));
        }
        rig_.accounts->applyAuthorization(bareAccount(42));
        // The same update is written to a stream of its own, because handling moves the read
        // cursor.
        tl::core::TLstream after;
        push.write(after);
        LogRecorder log;
        rig_.appManager->handlerGlobal(after);
        QCOMPARE(log.count("handlerGlobal() unhandled account updates"), 0);
        QCOMPARE(after.readCursor(), after.size());
    }

    void deleteAccount_data()
    {
        // Each row expects a single reaction to the error: a password prompt, the delete question
        // or a box. Every other count is 0.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("asks");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("password invalid") << 51 << 1 << 0 << QString() << QString();
        QTest::newRow("channel non-empty") << 22 << 0 << 1 << QString() << QString();
        QTest::newRow("chat non-empty") << 23 << 0 << 1 << QString() << QString();
        QTest::newRow("key probation")
            << 20 << 0 << 0 << "Unable to delete account right now. Please repeat later"
            << "dlg_unable_delete_account";
        QTest::newRow("password probation")
            << 52 << 0 << 0 << "Unable to delete account right now. Please repeat later"
            << "dlg_unable_delete_account";
        QTest::newRow("other") << 0 << 0 << 0 << "Failed to delete account"
                               << "dlg_failed_delete_account";
    }
    void deleteAccount()
    {
        QFETCH(int, code);
        QFETCH(int, asks);
        QFETCH(int, questions);
        QFETCH(QString, box);
        QFETCH(QString, dialog);
        LogRecorder log;
        rig_.service.sessions->setRule(tl::account::TLPDeleteAccount::kTypeId,
                                       {testserver::Reply::Error, errorBody(code), 0, 1});
        rig_.accounts->deleteAccount(false, QStringLiteral("pw"));
        // The log line is the one trace that all rows have in common, so the wait is for that and
        // the row's own reaction is compared afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - account::manager - TLPDeleteAccount"), 1,
                                  kWait);
        QCOMPARE(rig_.facade.passwordAsks.size(), asks);
        QCOMPARE(rig_.facade.deleteQuestions.size(), questions);
        QCOMPARE(rig_.facade.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(rig_.facade.boxes.first().text, box);
            QCOMPARE(rig_.facade.boxes.first().dialogName, dialog);
            // Just the plain error comes as an error box. The two probation periods are shown as
            // information, since the user can repeat the deletion later.
            QCOMPARE(rig_.facade.boxes.first().error, code == 0);
        }
        // The question carries force as true together with the password already given, so agreeing
        // to it can repeat the request without asking for the password again.
        if (questions)
            QCOMPARE(rig_.facade.deleteQuestions.first(), qMakePair(true, QStringLiteral("pw")));
        // A refused deletion must leave the application running; the reset follows a successful
        // one, as deleteAccountChain() checks.
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Running));
    }

    // The usual chain: password, then the creator question, then deleted.
    void deleteAccountChain()
    {
        const quint32 method = tl::account::TLPDeleteAccount::kTypeId;
        rig_.service.sessions->setRule(method, {testserver::Reply::Error, errorBody(51), 0, 1});
        rig_.accounts->deleteAccount(false, QString());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.passwordAsks.size(), 1, kWait);
        // The next answer is scripted before the callback is called, because the callback itself
        // sends the next request.
        rig_.service.sessions->setRule(method, {testserver::Reply::Error, errorBody(23), 0, 1});
        rig_.facade.passwordAsks.first()(QStringLiteral("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.deleteQuestions.size(), 1, kWait);
        QCOMPARE(rig_.facade.deleteQuestions.first(), qMakePair(true, QStringLiteral("secret")));
        rig_.service.sessions->setRule(
            method, {testserver::Reply::Answer, bytes(tl::auth::TL_logoutResponse()), 0, 1});
        // The recording facade only stores the question, so the test makes the call that follows
        // the user's consent.
        rig_.accounts->deleteAccount(true, QStringLiteral("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.appManager->runState(), qint32(RVAppManager::Resetting),
                                  kWait);

        const auto sent = rig_.service.sessions->arrivals(method);
        QCOMPARE(sent.size(), 3);
        // Builds the bytes of the request expected for the given arguments. Comparing whole
        // requests shows the order of the chain: no force and no password, then the password
        // "secret", then force with the same password.
        auto words = [](bool force, const char* password) {
            tl::core::TLstream s;
            tl::account::TLPDeleteAccount(TLBool(force), TLstring(password)).write(s);
            return s.toByteArray();
        };
        QCOMPARE(sent[0].method, words(false, ""));
        QCOMPARE(sent[1].method, words(false, "secret"));
        QCOMPARE(sent[2].method, words(true, "secret"));
    }

    void passwordSettings_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("withNoPassword");
        QTest::addColumn<int>("settings");
        QTest::addColumn<int>("noPassword");
        QTest::addColumn<int>("boxes");
        QTest::newRow("set") << bytes(tl::account::TL_twoAuthPasswordSettings(
                                    TLstring("a***@example.org"), TLBool(true), TLstring("pet")))
                             << true << 1 << 0 << 0;
        QTest::newRow("empty") << bytes(tl::account::TL_twoAuthPasswordSettingsEmpty()) << true << 0
                               << 1 << 0;
        // Without the second callback an empty answer has no visible effect: no settings, no call
        // and no box.
        QTest::newRow("empty, no callback")
            << bytes(tl::account::TL_twoAuthPasswordSettingsEmpty()) << false << 0 << 0 << 0;
        QTest::newRow("error") << QByteArray() << true << 0 << 0 << 1;
    }
    void passwordSettings()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, withNoPassword);
        QFETCH(int, settings);
        QFETCH(int, noPassword);
        QFETCH(int, boxes);
        LogRecorder log;
        const quint32 method = tl::account::TLPGetTwoAuthPasswordSettings::kTypeId;
        // An empty answer in the table marks the error row, which gets the plain error.
        if (answer.isEmpty())
            rig_.service.sessions->setRule(method, {testserver::Reply::Error, errorBody(0)});
        else
            rig_.service.sessions->setRule(method, {testserver::Reply::Answer, answer});
        QList<crv::base::AccountPasswordSettings> got;
        int none = 0;
        std::function<void()> onNone;
        // Outside this branch the function stays empty, which is how the manager is told that
        // there is no callback for a missing password.
        if (withNoPassword)
            onNone = [&none] { ++none; };
        rig_.accounts->getPasswordSettings(
            [&got](const crv::base::AccountPasswordSettings& s) { got.append(s); }, onNone);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), 1, kWait);
        // One outcome of the three is expected, so their sum reaches 1 whichever it is. The row
        // without a callback expects none and relies on the arrival above and the pause below.
        if (settings + noPassword + boxes > 0)
            QTRY_COMPARE_WITH_TIMEOUT(int(got.size()) + none + int(rig_.facade.boxes.size()), 1,
                                      kWait);
        QTest::qWait(300);
        QCOMPARE(got.size(), settings);
        QCOMPARE(none, noPassword);
        QCOMPARE(rig_.facade.boxes.size(), boxes);
        if (settings) {
            QCOMPARE(got.first().hint(), QStringLiteral("pet"));
            QCOMPARE(got.first().obfuscatedEmail(), QStringLiteral("a***@example.org"));
            QVERIFY(got.first().isEmailConfirmed());
        }
        if (boxes) {
            QCOMPARE(rig_.facade.boxes.first().text, QStringLiteral("Error happened"));
            QCOMPARE(rig_.facade.boxes.first().dialogName, QString());
            QCOMPARE(
                log.count("ERROR - account::manager - TLPGetPasswordSettings Error::BadRequest"),
                1);
        }
    }

    void verifyPassword_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Read only when the answer is empty; the rows with an answer leave it at 0.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("valid");
        QTest::addColumn<int>("invalid");
        QTest::addColumn<int>("boxes");
        QTest::newRow("valid") << bytes(tl::account::TL_verifyTwoAuthPasswordResponse(TLBool(true)))
                               << 0 << 1 << 0 << 0;
        QTest::newRow("not valid")
            << bytes(tl::account::TL_verifyTwoAuthPasswordResponse(TLBool(false))) << 0 << 0 << 1
            << 0;
        // Codes 51 and 53 count the same as an answer of false: the invalid callback runs and no
        // box is shown. Other errors show the box and run neither callback.
        QTest::newRow("code 51") << QByteArray() << 51 << 0 << 1 << 0;
        QTest::newRow("code 53") << QByteArray() << 53 << 0 << 1 << 0;
        QTest::newRow("other") << QByteArray() << 0 << 0 << 0 << 1;
    }
    void verifyPassword()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(int, valid);
        QFETCH(int, invalid);
        QFETCH(int, boxes);
        const quint32 method = tl::account::TLPVerifyTwoAuthPassword::kTypeId;
        if (answer.isEmpty())
            rig_.service.sessions->setRule(method, {testserver::Reply::Error, errorBody(code)});
        else
            rig_.service.sessions->setRule(method, {testserver::Reply::Answer, answer});
        int validCalls = 0;
        int invalidCalls = 0;
        rig_.accounts->verifyPassword(
            QStringLiteral("typed"), [&validCalls] { ++validCalls; },
            [&invalidCalls] { ++invalidCalls; });
        // The sum covers all three possible outcomes, so the wait ends with the first of them and
        // the comparisons below tell which one it was.
        QTRY_COMPARE_WITH_TIMEOUT(validCalls + invalidCalls + int(rig_.facade.boxes.size()), 1,
                                  kWait);
        QCOMPARE(validCalls, valid);
        QCOMPARE(invalidCalls, invalid);
        QCOMPARE(rig_.facade.boxes.size(), boxes);
        if (boxes)
            QCOMPARE(rig_.facade.boxes.first().text, QStringLiteral("Error happened"));
    }

    // A reset must cut off the callbacks of a request that is still open. Both callbacks raise the
    // same counter, so a late answer of either kind would show.
    void resetDropsRequestInFlight()
    {
        const quint32 method = tl::account::TLPGetTwoAuthPasswordSettings::kTypeId;
        rig_.service.sessions->setRule(method, {testserver::Reply::Hold});
        int calls = 0;
        rig_.accounts->getPasswordSettings(
            [&calls](const crv::base::AccountPasswordSettings&) { ++calls; },
            [&calls] { ++calls; });
        // The held request proves that the reset falls between the sending and the answer.
        // Resetting earlier could drop the request before it was ever sent.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->heldCount(), 1, kWait);
        rig_.accounts->reset();
        rig_.service.sessions->releaseHeld();
        QTest::qWait(500);
        QCOMPARE(calls, 0);
        QVERIFY(rig_.facade.boxes.isEmpty());
    }

    // Authorising a temporary user adds a context for organisation 21 with its token. The
    // signed-in account 42 and the expiry in the key record must stay as they were.
    void temporaryUser()
    {
        rig_.accounts->applyAuthorization(bareAccount(42));
        const qint32 expiry = crv::config::authKeyRecord().expiry;
        rig_.service.sessions->setRule(
            tl::auth::TLPAuthorizeTempUser::kTypeId,
            {testserver::Reply::Answer,
             bytes(tl::auth::TL_tempUserAuthorization(
                 tl::core::TLint(999), tl::core::TLlong(77),
                 QSharedPointer<tl::acl::TL_tempPermissionSet>::create(
                     tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>>(),
                     tl::core::TLint(21), TLstring("t21"))))});
        // The error callback does nothing, so a failure would show as a time-out of the wait for
        // the context.
        rig_.accounts->authorizeTempUser(21, QStringLiteral("link"), [](const crv::Error&) {});
        QTRY_VERIFY_WITH_TIMEOUT(rig_.appManager->findContext(21), kWait);
        QCOMPARE(rig_.appManager->findContext(21)->organizationToken(), QStringLiteral("t21"));
        QCOMPARE(rig_.accounts->account()->id(), qint64(42));
        QCOMPARE(crv::config::authKeyRecord().expiry, expiry);
    }

    // Pages of 20, 20 and 7 at 0, 20 and 40; an empty page ends the paging.
    void publicOrganizations_data()
    {
        // The first two columns describe the pages the server gives out, `offsets` the requests
        // expected for them and `kept` the organisations left in the account. In the first row 20
        // + 20 + 7 gives 47.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<bool>>("more");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("kept");
        QTest::newRow("three pages") << QList<int>{20, 20, 7} << QList<bool>{true, true, false}
                                     << QList<int>{0, 20, 40} << 47;
        // The second page is empty although it announces more, so the paging stops there. The
        // third page with its 5 entries is never asked for and 20 remain.
        QTest::newRow("empty page")
            << QList<int>{20, 0, 5} << QList<bool>{true, true, false} << QList<int>{0, 20} << 20;
        // Two pages are scripted and the second announces more, so the request at offset 40 gets
        // an error. The 40 organisations already read are kept.
        QTest::newRow("error ends")
            << QList<int>{20, 20} << QList<bool>{true, true} << QList<int>{0, 20, 40} << 40;
    }
    void publicOrganizations()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<bool>, more);
        QFETCH(QList<int>, offsets);
        QFETCH(int, kept);
        QList<testserver::PublicPage> pages;
        for (int i = 0; i < counts.size(); ++i)
            pages.append({counts[i], more[i]});
        rig_.signIn->setPublicPages(pages);
        LogRecorder log;
        rig_.accounts->getPublicOrganizations(0);
        const quint32 method = tl::organization::TLPGetPublicOrganizations::kTypeId;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), int(offsets.size()), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->asPersistent()->organizations().size(),
                                  qsizetype(kept), kWait);
        // The expected count has been reached already; the pause leaves time for a request too
        // many to arrive before it is compared again.
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(method), int(offsets.size()));
        const auto sent = rig_.service.sessions->arrivals(method);
        // Each request must ask for 20 entries at the offset the row gives, and in that order.
        for (int i = 0; i < offsets.size(); ++i) {
            tl::core::TLstream s;
            tl::organization::TLPGetPublicOrganizations(tl::core::TLint(20),
                                                        tl::core::TLint(offsets[i]))
                .write(s);
            QCOMPARE(sent[i].method, s.toByteArray());
        }
        // Comparing with a QByteArray compares the text of the row's name; two plain character
        // pointers would be compared by address.
        QCOMPARE(log.count("ERROR - account::manager - TLPGetPublicOrganizations"),
                 QTest::currentDataTag() == QByteArray("error ends") ? 1 : 0);
    }

    // A temporary error repeats the same request, byte for byte, so no page is skipped. The repeat
    // brings the one page of 7.
    void publicOrganizationsRetryTemporary()
    {
        rig_.signIn->setPublicPages({{7, false}});
        const quint32 method = tl::organization::TLPGetPublicOrganizations::kTypeId;
        rig_.signIn->setError(method, errorBody(34));
        rig_.accounts->getPublicOrganizations(0);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->asPersistent()->organizations().size(),
                                  qsizetype(7), kWait);
        const auto sent = rig_.service.sessions->arrivals(method);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, sent[1].method);
    }

    // With a temporary account the two reads send nothing; a page is asked
    // for and dropped.
    void temporaryAccountReads()
    {
        rig_.accounts->reset();
        // The first page announces more, yet just one request may arrive: the temporary account
        // takes no organisations, and the paging ends with the dropped page.
        rig_.signIn->setPublicPages({{3, true}, {3, false}});
        rig_.accounts->getBusinessProfileStatus();
        rig_.accounts->getNotifySettings();
        rig_.accounts->getPublicOrganizations(0);
        const quint32 method = tl::organization::TLPGetPublicOrganizations::kTypeId;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), 1, kWait);
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(method), 1);
        QCOMPARE(rig_.arrivals(tl::business::TLPGetBusinessProfileStatus::kTypeId), 0);
        QCOMPARE(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 0);
    }

    void businessStatusErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("boxes");
        // A temporary error is repeated without a box here, unlike in getAccount(), which shows
        // its box and retries as well.
        QTest::newRow("flood wait retries") << 34 << 2 << 0;
        QTest::newRow("other shows the box") << 0 << 1 << 1;
    }
    void businessStatusErrors()
    {
        QFETCH(int, code);
        QFETCH(int, sends);
        QFETCH(int, boxes);
        // With the key signed in, the repeated request gets a proper answer and the retry ends
        // after the second send.
        rig_.signIn->signIn(rig_.keyId());
        const quint32 method = tl::business::TLPGetBusinessProfileStatus::kTypeId;
        rig_.signIn->setError(method, errorBody(code));
        rig_.accounts->getBusinessProfileStatus();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), sends, kWait);
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(method), sends);
        QCOMPARE(rig_.facade.boxes.size(), boxes);
        if (boxes) {
            QCOMPARE(rig_.facade.boxes.first().text,
                     QStringLiteral("Failed to retrieve the business profile status"));
            QCOMPARE(rig_.facade.boxes.first().dialogName,
                     QStringLiteral("dlg_failed_getprofilestatus"));
        }
        // Neither the error nor the answer to the retry may turn the account into a business one.
        QVERIFY(!rig_.accounts->account()->asPersistent()->isBusiness());
    }

    void oauthToken()
    {
        rig_.signIn->signIn(rig_.keyId());
        rig_.signIn->setOAuthToken(QStringLiteral("tok-1"));
        rig_.accounts->getOAuthToken();
        QTRY_COMPARE_WITH_TIMEOUT(crv::config::oauthToken(), QStringLiteral("tok-1"), kWait);
        QVERIFY(rig_.facade.boxes.isEmpty());

        // The first part left a token in the configuration. A failed request must empty it, so
        // that the old token is not used any further.
        rig_.signIn->setError(tl::auth::TLPGetOAuthToken::kTypeId, errorBody(0));
        rig_.accounts->getOAuthToken();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.boxes.size(), 1, kWait);
        QCOMPARE(crv::config::oauthToken(), QString());
        QCOMPARE(rig_.facade.boxes.first().text,
                 QStringLiteral("Failed to obtain authorization token"));
        QCOMPARE(rig_.facade.boxes.first().dialogName, QString());
    }

    void notifySettingsNonTemporaryErrorOnlyLogged()
    {
        rig_.signIn->signIn(rig_.keyId());
        const quint32 method = tl::account::TLPGetNotifySettings::kTypeId;
        rig_.signIn->setError(method, errorBody(0));
        LogRecorder log;
        rig_.accounts->getNotifySettings();
        // The log line is the only sign of this error, so the wait is for that. Then the test
        // makes sure that neither a second request nor a box follows.
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count("ERROR - account::manager - getNotifySettings() Error::BadRequest"), 1,
            kWait);
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(method), 1);
        QVERIFY(rig_.facade.boxes.isEmpty());
    }

    // Switching the business profile: boxes, no retry.
    void businessSwitch_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("error");
        // A successful upgrade shows no box, while a successful downgrade reports itself with an
        // information box.
        QTest::newRow("upgrade") << true << false << QString() << false;
        QTest::newRow("downgrade")
            << false << false << "Account downgraded to Basic successfully" << false;
        QTest::newRow("upgrade fails")
            << true << true << "Failed upgrade to Business account" << true;
        QTest::newRow("downgrade fails")
            << false << true << "Failed downgrade to Basic account" << true;
    }
    void businessSwitch()
    {
        QFETCH(bool, upgrade);
        QFETCH(bool, fails);
        QFETCH(QString, box);
        QFETCH(bool, error);
        const quint32 method = upgrade ? tl::business::TLPUpgradeToBusiness::kTypeId
                                       : tl::business::TLPDowngradeFromBusiness::kTypeId;
        // Code 34 makes the reading requests try again. Using it here shows that a switch is sent
        // once even when the error is temporary.
        if (fails)
            rig_.service.sessions->setRule(method, {testserver::Reply::Error, errorBody(34)});
        crv::base::PersistentAccount* account = rig_.accounts->account()->asPersistent();
        // The account starts in the opposite state of the one asked for, so that a change is
        // visible. An upgrade goes from false to true, and a failed upgrade stays false.
        account->setBusiness(!upgrade);
        const bool before = account->isBusiness();
        if (upgrade)
            rig_.accounts->activateBusinessProfile(crv::base::RVBusinessInfo());
        else
            rig_.accounts->deactivateBusinessProfile();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), 1, kWait);
        if (!box.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(rig_.facade.boxes.size(), 1, kWait);
        // The successful upgrade has no box to wait for, so this pause also gives its answer time
        // to reach the account before the state is compared.
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(method), 1);
        QCOMPARE(rig_.facade.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(rig_.facade.boxes.first().text, box);
            QCOMPARE(rig_.facade.boxes.first().error, error);
            QCOMPARE(rig_.facade.boxes.first().dialogName, QString());
        }
        if (fails)
            QCOMPARE(account->isBusiness(), before);
        else
            QCOMPARE(account->isBusiness(), upgrade);
    }

private:
    // One rig serves the whole run: the servers and the facade stay, while init() and cleanup()
    // renew what belongs to a single test.
    signintest::SignInRig rig_;
};

// Qt Test's own main macros are not used, because runTests() has to set up the storage and the
// application before the test object is made.
int main(int argc, char** argv)
{
    return signintest::runTests<TestAccountManager>(argc, argv);
}

#include "tst_accountmanager.moc"
