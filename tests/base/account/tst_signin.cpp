/*
 * Signs the client's account manager and application manager in against a test server, then
 * compares both ends: the account, contexts and stored key record on the client, and the requests
 * and answers the server recorded. Most tests call startToSignIn() and then signIn(), which
 * obtains a code, trades it for an authorization and hands that to the account manager. One rig
 * serves all tests, with init() and cleanup() around each, while the key record is process-wide
 * and gets overwritten by reread(). Results that depend on the network are polled with the QTRY
 * macros, and counts of arrivals run from the last clearRecords(), which restart() calls.
 */
#include "tests/base/account/signinrig.h"

#include <QDir>

#include "app/core/clock.h"
#include "base/appmanager/applink.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/updates/accountupdateshandler.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/account/account.h"
#include "tl/schema/auth/email.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/users.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/difference.h"

using crv::base::AccountManager;
using crv::base::RVAppManager;
using signintest::kWait;
using testsupport::LogRecorder;
using tl::core::TLstring;

namespace {

const QString kPhone = QStringLiteral("+15550100");
const QString kCode = QStringLiteral("12345");

QString secureFile()
{
    // Built on each call, so the path follows the storage root in force at that moment.
    return crv::config::storageRootPath() + QStringLiteral("/settings1");
}

// The stored record as the secure settings file holds it.
crv::config::AuthKeyRecord reread()
{
    // Blank the record in memory first, so that the values seen afterwards come from the file and
    // are not left over from the running client.
    crv::config::authKeyRecord() = crv::config::AuthKeyRecord();
    crv::rvApp()->unlock(QString());
    // The caller gets a copy, but the process-wide record has been replaced as well. A test that
    // wants to check the record in memory has to do so before calling this.
    return crv::config::authKeyRecord();
}

}  // namespace

// Sign-in by phone code without the interface, then restarts and sign-outs on
// the same files.
class TestSignIn : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test; if it fails, none of the tests run.
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init()
    {
        // The record has to be gone before setUp(), or a key stored by the preceding test could be
        // loaded as this one's. A missing file, as on a first run, only makes remove() return
        // false, which is ignored.
        QFile::remove(secureFile());
        QVERIFY(rig_.setUp());
    }
    // Qt Test also calls this after a test that failed halfway, so tests need no tear-down of
    // their own for the rig.
    void cleanup() { rig_.tearDown(); }

    void signInByPhoneCode()
    {
        QVERIFY(rig_.startToSignIn());
        // An expiry of -1 marks a key that nobody is signed in with; the sign-out tests look for
        // the same value.
        QCOMPARE(crv::config::authKeyRecord().expiry, -1);
        QVERIFY(rig_.keyId() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::config::TLPGetConfig::kTypeId), 1, kWait);

        signIn();

        // The record holds the server's expiry and kind 1, also on disk.
        const qint32 expiry = crv::config::authKeyRecord().expiry;
        // The expiry was fixed at sign-in and the server time has moved on since, so the two are
        // compared with a tolerance. If 2 seconds have passed, the difference is -2 and its
        // absolute value is well below 60.
        QVERIFY(qAbs(expiry - (crv::appClock()->serverTime() +
                               testserver::SignInService::kSignInSeconds)) < 60);
        // The expiry was copied to a local before this call, because reread() replaces the record
        // it came from.
        const crv::config::AuthKeyRecord stored = reread();
        QCOMPARE(stored.expiry, expiry);
        QCOMPARE(stored.kind, 1);
        QCOMPARE(stored.key->keyId(), rig_.keyId());

        QCOMPARE(rig_.accounts->account()->id(), qint64(42));
        QVERIFY(rig_.accounts->account()->asPersistent());
        QVERIFY(rig_.accounts->updatesHandler());
        checkContexts();
        // Each context's own full user was answered under its token.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Counts answers rather than requests, so a request that was refused does not
                // count. The QTRY macro evaluates the lambda anew on each poll, which is why the
                // count starts from zero here.
                int answered = 0;
                for (const testserver::ServerItem& item : rig_.service.sessions->sent())
                    answered += item.resultId == tl::TL_userFull::kTypeId ? 1 : 0;
                // One answer for each of the contexts 3 and 7; more are accepted, since a context
                // may ask again.
                return answered >= 2;
            }(),
            kWait);

        // The account-wide reads: the settings with an empty peer list.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 1,
                                  kWait);
        const auto settings =
            rig_.service.sessions->arrivals(tl::account::TLPGetNotifySettings::kTypeId);
        // The whole body is compared as bytes, so an added field or a listed peer would fail the
        // test even though the method is the same.
        QCOMPARE(
            settings.first().method,
            testserver::wordBytes({tl::account::TLPGetNotifySettings::kTypeId, 0x1cb5c415u, 0}));
        // An account-wide request must not be wrapped in an organisation's call.
        QVERIFY(!settings.first().inOrganization);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::business::TLPGetBusinessProfileStatus::kTypeId),
                                  1, kWait);
        QCOMPARE(rig_.arrivals(tl::auth::TLPGetOAuthToken::kTypeId), 0);

        // No organisation is active yet: the sign-in screen's organisation page.
        QCOMPARE(rig_.appManager->activeContext(), nullptr);
        QCOMPARE(rig_.facade.screens.last(), int(RVAppManager::ScreenStartup));

        // The page's pick.
        rig_.appManager->activateContext(7, ::PeerId(), false);
        // Activation takes effect within the call, so the context and the screen are compared
        // without polling.
        QCOMPARE(rig_.appManager->activeContext(), rig_.appManager->findContext(7));
        // Without the home screen's feature the account's screen is the main one.
        QCOMPARE(rig_.facade.screens.last(), int(RVAppManager::ScreenMain));
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.arrivals(tl::account::TLPUpdateNavigationState::kTypeId, 7) >= 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId, 7) >= 1,
                                 kWait);
        // Context 3 exists too, but only the active context reports a status. The check comes
        // after the status for 7 has arrived, when reporting is known to have begun.
        QCOMPARE(rig_.arrivals(tl::account::TLPUpdateStatus::kTypeId, 3), 0);
    }

    void wrongCodeRefused()
    {
        QVERIFY(rig_.startToSignIn());
        signintest::Requester pages;
        // The server has to have issued a code before one can be refused.
        QVERIFY(pages.call<tl::auth::TLSentCode>(sendCode()));
        crv::Error error;
        // The hash is the server's own, which leaves the code as the only wrong part of the
        // request. A refused call returns null and fills the error.
        QVERIFY(!pages.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(
                TLstring(kPhone), TLstring(std::string(rig_.signIn->codeHash().constData())),
                TLstring("99999"), TLstring()),
            &error));
        QCOMPARE(error.toString(), QStringLiteral("Error::BadRequestCodeInvalid"));
        QVERIFY(!rig_.signIn->isSignedIn(rig_.keyId()));
        // No authorization reached the account manager, so the account keeps the id 0 of the
        // signed-out state.
        QCOMPARE(rig_.accounts->account()->id(), qint64(0));
    }

    // A restart on the same files: the account is fetched again.
    void restartRebuildsContexts()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        restart();
        // restart() cleared the server's records, so this one request belongs to the new run.
        // Signing in does not send it, as the authorization already brings the account.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetCurrentAccount::kTypeId), 1,
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->id(), qint64(42), kWait);
        checkContexts();
    }

    // A stored key of the temporary kind does not survive a restart: the client drops it instead
    // of fetching the account.
    void restartWithTemporaryKindResets()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        crv::config::authKeyRecord().kind = crv::config::AuthKeyRecord::Temporary;
        // Saving is essential, because restart() reads the record back from disk and would
        // otherwise lose the changed kind.
        QVERIFY(crv::rvApp()->saveSettings(crv::AppServices::SecureSettings));
        // Must exist before the restart, as the warning is logged during it.
        LogRecorder log;
        restart();
        QTRY_COMPARE_WITH_TIMEOUT(log.count("WARN - app::manager - authkey expired"), 1, kWait);
        QCOMPARE(rig_.arrivals(tl::account::TLPGetCurrentAccount::kTypeId), 0);
        // The record in memory is checked first; the next line overwrites it with the one on disk.
        QCOMPARE(crv::config::authKeyRecord().expiry, -1);
        QCOMPARE(reread().expiry, -1);
    }

    // The same id only updates; another id replaces the account, its
    // contexts go and their caches stay.
    void accountIdDecides()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        // Wait for the read that sign-in itself causes. Only then does a count that is still 1
        // further down prove that the second fetch caused no new one.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 1,
                                  kWait);
        // Kept as pointers because identity is what counts: a fetch that returns id 42 again has
        // to leave these very objects in place.
        crv::base::Account* first = rig_.accounts->account();
        crv::base::AccountUpdatesHandler* handler = rig_.accounts->updatesHandler();
        rig_.accounts->getAccount();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetCurrentAccount::kTypeId), 1,
                                  kWait);
        // That something does not happen cannot be polled for, so give the client time to handle
        // the answer and to send any request that would follow.
        QTest::qWait(300);
        QCOMPARE(rig_.accounts->account(), first);
        QCOMPARE(rig_.accounts->updatesHandler(), handler);
        QCOMPARE(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 1);

        const QString cache = crv::config::storageRootPath() + QStringLiteral("/cache/3");
        QVERIFY(QDir(cache).exists());
        // From now on the server answers with account 43 and organisation 5, so the contexts 3 and
        // 7 have no place in the new account.
        rig_.setAccount(43, {{5, 3}});
        rig_.accounts->getAccount();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.accounts->account()->id(), qint64(43), kWait);
        QVERIFY(rig_.accounts->updatesHandler() != nullptr);
        QCOMPARE(rig_.appManager->findContext(3), nullptr);
        QCOMPARE(rig_.appManager->findContext(7), nullptr);
        QVERIFY(rig_.appManager->findContext(5));
        QVERIFY(QDir(cache).exists());
        // One read for account 42 and one for 43 make two in total.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::account::TLPGetNotifySettings::kTypeId), 2,
                                  kWait);
    }

    void logoutConnected()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        // Remembered now, since the sign-out ends with a different key and the server is asked
        // about this one.
        const quint64 oldKey = rig_.keyId();
        // Emptied so that the first entry below is the screen logout() itself shows.
        rig_.facade.clear();
        rig_.appManager->logout();
        QCOMPARE(rig_.facade.screens.value(0), int(RVAppManager::ScreenEmpty));
        // The client is signed out locally at once: these checks run before any wait for the
        // server's answer.
        QCOMPARE(rig_.accounts->account()->id(), qint64(0));
        QVERIFY(rig_.accounts->account()->asTemp());
        QCOMPARE(rig_.accounts->updatesHandler(), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(tl::auth::TLPLogOut::kTypeId), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.signIn->isSignedIn(oldKey), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.appManager->runState(), qint32(RVAppManager::Resetting),
                                  kWait);
        // The restart is delayed by this many milliseconds, which leaves time to see the Resetting
        // state and to read the record before a new key is made.
        QCOMPARE(rig_.appManager->restartTimer().interval(), 1500);
        QCOMPARE(reread().expiry, -1);
        // The restart makes a new key and lands on the sign-in screen.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.keyId() != 0 && rig_.keyId() != oldKey, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.facade.screens.contains(RVAppManager::ScreenStartup), kWait);
        // Counted again after the restart, to show that the new run does not repeat the request.
        QCOMPARE(rig_.arrivals(tl::auth::TLPLogOut::kTypeId), 1);
    }

    void logoutDisconnected()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        // With the connection down the request cannot be delivered, so logout() must reset without
        // waiting for an answer. That is why the state below is compared directly, whereas
        // logoutConnected() polls for it.
        rig_.service.service->stop(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.service.service->state() != crv::net::ServiceConnected,
                                 kWait);
        rig_.appManager->logout();
        QCOMPARE(rig_.appManager->runState(), qint32(RVAppManager::Resetting));
        QTest::qWait(300);
        QCOMPARE(rig_.arrivals(tl::auth::TLPLogOut::kTypeId), 0);
        QCOMPARE(reread().expiry, -1);
    }

    // The server deletes the account and signs its keys out: the client ends
    // on the sign-in screen under a new key, with the record, the cached
    // media and the local passcode gone, and sends the request only once.
    void deleteAccountEndsSignedOut()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        const quint64 oldKey = rig_.keyId();
        const QString cache = crv::config::storageRootPath() + QStringLiteral("/cache");
        // The cache has to exist beforehand, or finding it gone at the end would prove nothing.
        // The same goes for the passcode set next.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(cache + QStringLiteral("/3")).exists(), kWait);
        crv::rvApp()->setPasscode(QStringLiteral("4321"));
        QVERIFY(crv::rvApp()->hasPasscode());
        // The responder captures this plain pointer, while the object stays owned by the rig.
        testserver::SignInService* accounts = rig_.signIn.get();
        rig_.service.sessions->setResponder(
            tl::account::TLPDeleteAccount::kTypeId, [accounts](const testserver::ClientItem& item) {
                testserver::Response done =
                    testserver::resultResponse(tl::auth::TL_logoutResponse());
                // The account is found from the key that sent the request, and then each of its
                // keys is signed out, the sender's included. Listing them in the response is what
                // makes the server drop them after answering.
                for (const quint64 key : accounts->keysOf(accounts->accountOf(item.keyId))) {
                    accounts->signOut(key);
                    done.revokedKeys.append(key);
                }
                return done;
            });
        rig_.facade.clear();
        // Reset so that an authorisation error counted below can only come from the deletion.
        rig_.service.environment.clear();
        rig_.accounts->deleteAccount(false, QString());
        // The key refused, the program's environment resets the authorisation.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.service.environment.authErrors > 0, kWait);
        // The test stands in for the program here, as the rig's environment only counts the error.
        rig_.appManager->resetAuthorization(true);

        QTRY_VERIFY_WITH_TIMEOUT(rig_.keyId() != 0 && rig_.keyId() != oldKey, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.facade.screens.contains(RVAppManager::ScreenStartup), kWait);
        QCOMPARE(rig_.arrivals(tl::account::TLPDeleteAccount::kTypeId), 1);
        QVERIFY(!rig_.signIn->isSignedIn(oldKey));
        QCOMPARE(rig_.accounts->account()->id(), qint64(0));
        QVERIFY(rig_.appManager->contexts().empty());
        // The whole cache goes, unlike in accountIdDecides(), where replacing the account keeps
        // it.
        QVERIFY(!QDir(cache).exists());
        QVERIFY(!crv::rvApp()->hasPasscode());
        QCOMPARE(reread().expiry, -1);
        QVERIFY(rig_.facade.boxes.isEmpty());
    }

    // A link of a call with no account: a temporary account with its two
    // organisations.
    void temporaryAccount()
    {
        QVERIFY(rig_.startToSignIn());
        // The id does not fit in 32 bits: cut to that size, 9000000001 would become 410065409, so
        // the comparison below also shows that the full width is kept.
        rig_.signIn->setTempAccount(QStringLiteral("link-token"), 9000000001LL, {11, 12});
        QList<crv::Error> errors;
        rig_.accounts->authorizeTempAccount(QStringLiteral("link-token"),
                                            [&errors](const crv::Error& e) { errors.append(e); });
        QTRY_VERIFY_WITH_TIMEOUT(rig_.accounts->account()->asTemp(), kWait);
        QCOMPARE(rig_.accounts->account()->id(), qint64(9000000001LL));
        QVERIFY(errors.isEmpty());
        QCOMPARE(crv::config::authKeyRecord().kind, 3);
        QCOMPARE(reread().kind, 3);
        // reread() has just replaced the record in memory, so this looks at the expiry that was
        // stored.
        QVERIFY(crv::config::authKeyRecord().expiry > crv::appClock()->serverTime());
        QCOMPARE(rig_.appManager->contexts().size(), size_t(2));
        for (qint32 id : {11, 12}) {
            crv::base::Context* context = rig_.appManager->findContext(id);
            QVERIFY(context);
            QCOMPARE(context->organizationToken(),
                     QString::fromLatin1(rig_.signIn->organizationToken(id)));
        }
        // Only a persistent account has an updates handler; signInByPhoneCode() checks the
        // opposite case.
        QCOMPARE(rig_.accounts->updatesHandler(), nullptr);

        // A wrong token: the caller hears the error, nothing changes.
        rig_.accounts->authorizeTempAccount(QStringLiteral("other"),
                                            [&errors](const crv::Error& e) { errors.append(e); });
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWait);
        QCOMPARE(errors.first().toString(), QStringLiteral("Error::BadRequestCodeInvalid"));
        QCOMPARE(rig_.accounts->account()->id(), qint64(9000000001LL));
    }

    // Receipts go out under the organisation's own token; another token is
    // refused.
    void receiptsUnderIssuedToken()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        crv::base::Context* context = rig_.appManager->findContext(3);
        context->onMessageReceived(context->model()->selfUser(), 5);
        const quint32 method = tl::messages::TLPReceiveMessages::kTypeId;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method, 3), 1, kWait);
        QCOMPARE(rig_.service.sessions->arrivals(method).first().organizationToken,
                 rig_.signIn->organizationToken(3));
        // The answer to each receipt, by its message id.
        auto answerTo = [this](const testserver::ClientItem& request) {
            // Answers are matched by message id because other requests are answered in between.
            // Until the answer is there the result is 0, which equals no expected type and keeps
            // the QTRY macro polling.
            for (const testserver::ServerItem& item : rig_.service.sessions->sent())
                if (item.reqMsgId == request.msgId)
                    return item.resultId;
            // Unsigned, since the lambda's return type is deduced and both returns must agree on
            // it.
            return 0u;
        };
        QTRY_COMPARE_WITH_TIMEOUT(answerTo(rig_.service.sessions->arrivals(method).first()),
                                  tl::RVL_void::kTypeId, kWait);
        // Changes the client's side only; the server still expects the token it issued. The next
        // receipt is therefore sent as usual and refused on arrival.
        context->setOrganizationToken(QStringLiteral("not-issued"));
        context->onMessageReceived(context->model()->selfUser(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method, 3), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(answerTo(rig_.service.sessions->arrivals(method).last()),
                                  tl::TL_errorUnauthorizedUser::kTypeId, kWait);
    }

    // An organisation's unread counter tells the account's lists and the
    // main window.
    void unreadCountTellsAccount()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        // Records the organisation ids it is told about. It is declared after signIn() because it
        // subscribes to the account that signing in creates.
        struct Lists : crv::base::PersistentAccountSubscriber {
            using PersistentAccountSubscriber::PersistentAccountSubscriber;
            void onOrganizationUpdated(crv::base::RVOrganization* organization) override
            {
                updated.append(organization->id());
            }
            QList<qint32> updated;
        } lists(rig_.accounts->account());
        rig_.facade.clear();
        rig_.appManager->findContext(7)->model()->setUnreadCount(0, 5);
        QCOMPARE(lists.updated, QList<qint32>{7});
        QCOMPARE(rig_.facade.unreadRefreshes, 1);
        // Setting the same count again is no change, so the list must still hold the single entry
        // from the first call.
        rig_.appManager->findContext(7)->model()->setUnreadCount(0, 5);
        QCOMPARE(lists.updated.size(), 1);
    }

    // The own user's account type follows the account's business flag.
    void ownUserAccountType()
    {
        QVERIFY(rig_.startToSignIn());
        signIn();
        // selfUser() is cast to the concrete type for the account type's accessors; a user of
        // another type would give null and stop at the check below.
        auto* self =
            dynamic_cast<crv::base::RVUser*>(rig_.appManager->findContext(3)->model()->selfUser());
        QVERIFY(self);
        // While the account is not a business one, the type still reads 0 after being set to 1.
        // Once the flag is set it reads 1, with no further call to setAccountType().
        self->setAccountType(1);
        QCOMPARE(self->accountType(), 0);
        rig_.accounts->account()->asPersistent()->setBusiness(true);
        QCOMPARE(self->accountType(), 1);
    }

    // A pending call link with no account signs in a temporary account on
    // connecting.
    void pendingCallLinkSignsInTemporarily()
    {
        rig_.signIn->setTempAccount(QStringLiteral("call-token"), 77, {11, 12});
        // The link and the server's account have to be in place before start(), since the client
        // acts on the link when it connects. The last part of the path, call-token, is the token
        // registered above.
        crv::AppLink::setPending(
            crv::AppLink(crv::AppLink::prefix() + QStringLiteral("org/11/calls/call-token")));
        QVERIFY(!crv::AppLink::pending().isEmpty());
        QVERIFY(rig_.appManager->start());
        // The id is needed as well, because the signed-out account with id 0 also counts as
        // temporary.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.accounts->account()->asTemp() && rig_.accounts->account()->id() == 77, kWait);
        QCOMPARE(rig_.arrivals(tl::auth::TLPAuthorizeTempAccount::kTypeId), 1);
        QCOMPARE(crv::config::authKeyRecord().kind, 3);
        QVERIFY(rig_.appManager->findContext(11));
        QVERIFY(rig_.appManager->findContext(12));
        QCOMPARE(rig_.appManager->contexts().size(), size_t(2));
        QVERIFY(!rig_.facade.screens.contains(RVAppManager::ScreenStartup));
        // The pending link is static and would outlive this test, so it is emptied here.
        crv::AppLink::setPending(crv::AppLink());
    }

private:
    // Makes a fresh request on each call, for signIn() and wrongCodeRefused() alike.
    QSharedPointer<tl::auth::TLPSendCode> sendCode()
    {
        return QSharedPointer<tl::auth::TLPSendCode>::create(
            TLstring(kPhone), QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(),
            TLstring("en"), TLstring());
    }

    // The code page's requests, its hand-over and the cancel.
    void signIn()
    {
        // A check that fails in this helper marks the test as failed but returns only from the
        // helper, so the calling test goes on with its next line.
        signintest::Requester pages;
        auto checked = pages.call<tl::auth::TLCheckedPhone>(
            QSharedPointer<tl::auth::TLPCheckPhone>::create(TLstring(kPhone)));
        // Two things are checked: that an answer came at all, and that it is of the expected
        // constructor.
        QVERIFY(checked && checked->asCheckedPhone());
        auto sent = pages.call<tl::auth::TLSentCode>(sendCode());
        QVERIFY(sent && sent->asSentCode());
        // The hash ties the later requests to this code: both the authorization and the cancel
        // have to send it.
        const TLstring hash = sent->asSentCode()->phoneCodeHash;
        QVERIFY(!crv::base::fromTLstring(hash).isEmpty());
        auto authorization = pages.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(TLstring(kPhone), hash,
                                                                  TLstring(kCode), TLstring()));
        QVERIFY(authorization && authorization->asAuthorization());
        // Until here only the server knows of the sign-in. This call creates the account and its
        // contexts on the client and stores the record.
        rig_.accounts->updateAuthorization(authorization, crv::config::AuthKeyRecord::ByPhone);
        auto cancelled = pages.call<tl::RVLVoid>(
            QSharedPointer<tl::auth::TLPCancelCodeDelivery>::create(TLstring(kPhone), hash));
        QVERIFY(cancelled);
        QVERIFY(rig_.signIn->isSignedIn(rig_.keyId()));
    }

    // Contexts for 3 and 7 only, each with its own user and issued token,
    // and its loads seen at the server under that token.
    void checkContexts()
    {
        QCOMPARE(rig_.appManager->contexts().size(), size_t(2));
        QCOMPARE(rig_.appManager->findContext(9), nullptr);
        for (qint32 id : {3, 7}) {
            crv::base::Context* context = rig_.appManager->findContext(id);
            QVERIFY2(context, qPrintable(QString::number(id)));
            QCOMPARE(context->organizationToken(),
                     QString::fromLatin1(rig_.signIn->organizationToken(id)));
            // Each organisation has its own user for the account: 42 + 3 = 45 and 42 + 7 = 49.
            QCOMPARE(context->model()->selfUserId(), qint64(42 + id));
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    int n = 0;
                    for (const testserver::ClientItem& item : rig_.service.sessions->items()) {
                        if (!item.inOrganization || item.organizationId != id)
                            continue;
                        // One request under a wrong token is enough to fail: the records are kept,
                        // so each later poll finds it again until the time runs out.
                        if (item.organizationToken != rig_.signIn->organizationToken(id))
                            return false;
                        ++n;
                    }
                    // Without this an organisation that sent no request at all would pass.
                    return n > 0;
                }(),
                kWait);
            // The stream's state, answered for the issued token.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (const testserver::UpdateRequest& request :
                         rig_.updates->requests(tl::updates::TLPGetUserState::kTypeId)) {
                        // A refused request does not count, so the state must have been asked for
                        // under a token the server accepted.
                        if (request.organizationId == id && !request.refused)
                            return true;
                    }
                    return false;
                }(),
                kWait);
        }
    }

    // Managers and service go; the record comes back from disk.
    void restart()
    {
        rig_.dropManagers();
        rig_.service.service->stop(false);
        // Only when the service has stopped are the records cleared, so that nothing from the old
        // run is counted in the new one.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.service->state(), qint32(crv::net::ServiceStopped),
                                  kWait);
        rig_.service.sessions->clearRecords();
        // Done before the new managers exist, so that they start from the stored record, as a
        // newly launched program would.
        reread();
        rig_.makeManagers();
        rig_.facade.clear();
        QVERIFY(rig_.appManager->start());
    }

    // Shared by all tests of the class; whatever setUp() and tearDown() do not renew carries over
    // from one test to the next.
    signintest::SignInRig rig_;
};

int main(int argc, char** argv)
{
    return signintest::runTests<TestSignIn>(argc, argv);
}

#include "tst_signin.moc"
