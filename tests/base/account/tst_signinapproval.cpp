/*
 * Drives the test server's sign-in from both ends: the client asks for a code and checks its
 * authorization through requester_, while the test approves codes, prepares the account and reads
 * the server's state through rig_.signIn. Each test calls startToSignIn() before its first
 * request, and approvals and sign-ins are then tied to rig_.keyId(). Comparing the client's answer
 * with the server's state shows that a refusal also changed nothing on the server.
 */
#include "tests/base/account/signinrig.h"

#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/users.h"

using signintest::kWait;
using signintest::Requester;
using tl::core::TLstring;

namespace {

// A missing answer or one of another type gives an empty string, so callers test isEmpty() for
// failure.
QString codeOf(const QSharedPointer<tl::auth::TLRequestAuthenticationResponse>& answer)
{
    auto fields = answer ? answer->asRequestAuthenticationResponse() : nullptr;
    return fields ? QString::fromStdString(fields->code.cdata(TLstring::kTypeId)->value)
                  : QString();
}

// Returns null when the check is refused; the tests then read the reason from error.
QSharedPointer<tl::auth::TLAuthorization> checkAuthorization(Requester& requester,
                                                             crv::Error* error)
{
    return requester.call<tl::auth::TLAuthorization>(
        QSharedPointer<tl::auth::TLPGetCurrentAuthorization>::create(), error);
}

// The organisations the account record lists as registered (with an own user).
QList<qint32> registeredIn(const QSharedPointer<tl::auth::TLAuthorization>& answer)
{
    QList<qint32> ids;
    // Each step is guarded, so a null answer, another answer type or a missing account ends in an
    // empty list and not in a crash.
    auto fields = answer ? answer->asAuthorization() : nullptr;
    auto account = fields && fields->account ? fields->account->asAccount() : nullptr;
    if (!account)
        return ids;
    for (const auto& user : account->users) {
        // Users of other kinds are skipped; the account's order is kept, and the comparisons with
        // lists such as {3, 7} depend on it.
        if (auto self = user->asUserSelf())
            ids.append(self->organizationId_.value);
    }
    return ids;
}

}  // namespace

// The test server's sign-in by an approved code and its registration in an
// organisation, over the real network service.
class TestSignInApproval : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init() { QVERIFY(rig_.setUp()); }
    void cleanup() { rig_.tearDown(); }

    void freshCodeEachRequest()
    {
        QVERIFY(rig_.startToSignIn());
        const QString first = requestCode();
        const QString second = requestCode();
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(first != second);
        // The second request replaced the first code on the server.
        QCOMPARE(rig_.signIn->authenticationCode(rig_.keyId()), second);
        // Only the code issued last is approved.
        QVERIFY(!rig_.signIn->approve(rig_.keyId(), first));
        // The right code under another key is refused too: an approval has to match both.
        QVERIFY(!rig_.signIn->approve(rig_.keyId() + 1, second));
        QVERIFY(rig_.signIn->approve(rig_.keyId(), second));
    }

    void checkFailsUntilApproved()
    {
        QVERIFY(rig_.startToSignIn());
        const QString code = requestCode();
        crv::Error error;
        QVERIFY(!checkAuthorization(requester_, &error));
        QCOMPARE(error.toString(), crv::Error::codeName(error.code()));
        // A code of 0 could pass the comparison above, so it is ruled out separately.
        QVERIFY(error.code() != 0);
        QVERIFY(!rig_.signIn->isSignedIn(rig_.keyId()));

        // The code was issued before the refused check, so that refusal neither used it up nor
        // replaced it.
        QVERIFY(rig_.signIn->approve(rig_.keyId(), code));
        auto answer = checkAuthorization(requester_, &error);
        QVERIFY(answer && answer->asAuthorization());
        QVERIFY(answer->asAuthorization()->expires.value > 0);
        QCOMPARE(answer->asAuthorization()->account->asAccount()->id.value, 42);
        // The inner parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(registeredIn(answer), (QList<qint32>{3, 7}));
        QVERIFY(rig_.signIn->isSignedIn(rig_.keyId()));
        QCOMPARE(rig_.signIn->accountOf(rig_.keyId()), 42);

        // One approval gives one sign-in.
        QVERIFY(!checkAuthorization(requester_, &error));
    }

    // The rows belong to the account set in registerUser(): 5 and 9 are listed there with 1 and 2,
    // 3 is registered already, 11 is listed with 0 and 12 is absent. The "registered" column is
    // read only for accepted rows, as a refusal brings no account to list.
    void registerUser_data()
    {
        QTest::addColumn<qint32>("organization");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<qint32>>("registered");
        QTest::newRow("open") << 5 << true << QList<qint32>{3, 5};
        QTest::newRow("invited") << 9 << true << QList<qint32>{3, 9};
        QTest::newRow("already registered") << 3 << false << QList<qint32>{3};
        QTest::newRow("not allowed") << 11 << false << QList<qint32>{3};
        QTest::newRow("unknown") << 12 << false << QList<qint32>{3};
    }
    void registerUser()
    {
        QFETCH(qint32, organization);
        QFETCH(bool, accepted);
        QFETCH(QList<qint32>, registered);
        rig_.signIn->setAccount(42, {{3, 3}, {5, 1}, {9, 2}, {11, 0}});
        QVERIFY(rig_.startToSignIn());
        // Signs the key in directly, without a code or an approval.
        rig_.signIn->signIn(rig_.keyId());

        crv::Error error;
        auto answer = requester_.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPRegisterUser>::create(tl::core::TLint(organization),
                                                              TLstring(" Ann "), TLstring("Lee  ")),
            &error);
        // The shared pointer is turned into a bool because both sides of the comparison need the
        // same type.
        QCOMPARE(bool(answer), accepted);
        if (accepted) {
            QCOMPARE(registeredIn(answer), registered);
            QVERIFY(!rig_.signIn->organizationToken(organization).isEmpty());
            // User ids are the account's id plus the organisation's: 42 + 5 = 47 and 42 + 9 = 51.
            QCOMPARE(rig_.signIn->userOf(42, organization), 42 + organization);
        } else {
            QVERIFY(error.code() != 0);
            // After a refusal organisation 3 still has its earlier user 45, while 11 and 12 have
            // none and read as 0.
            QCOMPARE(rig_.signIn->userOf(42, organization),
                     organization == 3 ? 42 + organization : 0);
        }
    }

    void registerUserNeedsSignIn()
    {
        // Organisation 5 is set up as in the accepted row of registerUser(), so the missing
        // sign-in is what refuses the request.
        rig_.signIn->setAccount(42, {{5, 1}});
        QVERIFY(rig_.startToSignIn());
        crv::Error error;
        QVERIFY(!requester_.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPRegisterUser>::create(tl::core::TLint(5), TLstring("A"),
                                                              TLstring("B")),
            &error));
        QCOMPARE(rig_.signIn->userOf(42, 5), 0);
    }

    void errorsOnDemand_data()
    {
        QTest::addColumn<quint32>("method");
        QTest::newRow("code") << tl::auth::TLPRequestAuthentication::kTypeId;
        QTest::newRow("check") << tl::auth::TLPGetCurrentAuthorization::kTypeId;
        QTest::newRow("register") << tl::auth::TLPRegisterUser::kTypeId;
    }
    void errorsOnDemand()
    {
        QFETCH(quint32, method);
        QVERIFY(rig_.startToSignIn());
        // Together these steps let all three methods succeed: the sign-in and the open
        // organisation 5 serve the registration, the approved code serves the check. A refusal
        // below can then come only from the error that is set.
        rig_.signIn->signIn(rig_.keyId());
        rig_.signIn->setAccount(42, {{5, 1}});
        const QString code = requestCode();
        QVERIFY(rig_.signIn->approve(rig_.keyId(), code));

        // One request uses the error up: the second send() succeeds without anything being
        // cleared.
        rig_.signIn->setError(method, nettest::serializedBytes(tl::TL_errorForbidden()));
        crv::Error error;
        QVERIFY(!send(method, &error));
        QCOMPARE(error.toString(), crv::Error::codeName(error.code()));
        QVERIFY(error.code() != 0);
        // Answered again afterwards: the approval still holds.
        QVERIFY(send(method, &error));
    }

    void silenceOnDemand()
    {
        QVERIFY(rig_.startToSignIn());
        const quint32 method = tl::auth::TLPRequestAuthentication::kTypeId;
        rig_.signIn->setSilence(method, 1);
        // The first send goes unanswered; the resend gets a code.
        QVERIFY(!requestCode().isEmpty());
        // One requestCode() call makes two arrivals, the unanswered send and its resend.
        QCOMPARE(rig_.arrivals(method), 2);
    }

private:
    QString requestCode(crv::Error* error = nullptr)
    {
        return codeOf(requester_.call<tl::auth::TLRequestAuthenticationResponse>(
            QSharedPointer<tl::auth::TLPRequestAuthentication>::create(), error));
    }
    // One request of the method; true when it was answered with its result.
    bool send(quint32 method, crv::Error* error)
    {
        if (method == tl::auth::TLPRequestAuthentication::kTypeId)
            return !requestCode(error).isEmpty();
        if (method == tl::auth::TLPGetCurrentAuthorization::kTypeId)
            return bool(checkAuthorization(requester_, error));
        // Any other method id ends here, so a new row in errorsOnDemand_data() needs its own
        // branch above. Organisation 5 must be open in the account the caller has set.
        return bool(requester_.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPRegisterUser>::create(tl::core::TLint(5), TLstring("A"),
                                                              TLstring("B")),
            error));
    }

    signintest::SignInRig rig_;
    // Declared after the rig and therefore destroyed before it.
    Requester requester_;
};

int main(int argc, char** argv)
{
    return signintest::runTests<TestSignInApproval>(argc, argv);
}

#include "tst_signinapproval.moc"
