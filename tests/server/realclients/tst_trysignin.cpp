// What the sign-in service gives a person trying the client by hand, over
// real sessions: the QR codes the clients show, approved on demand as a
// signed-in phone would, and the codes it mails, handed to a listener in
// place of a mailbox.

#include "app/core/applog.h"
#include "tests/server/realclients/accountsrig.h"

#include "tl/schema/auth/email.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/transport/void.h"

#include <QTest>

#include <algorithm>

using accountstest::AccountsRig;
using accountstest::kAccountA;
using tl::core::TLstring;

namespace {

QString textOf(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

}  // namespace

class TestTrySignIn : public QObject {
    Q_OBJECT

private slots:
    // The clients' log, made on this thread so that it can be deleted here.
    void initTestCase() { crv::AppLog::instance(); }
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init()
    {
        rig_ = std::make_unique<AccountsRig>();
        QVERIFY(rig_->start());
        QVERIFY(rig_->a.ready());
        QVERIFY(rig_->b.ready());
    }
    void cleanup() { rig_.reset(); }

    void qrCodesApprovedOnDemand();
    void mailedCodesReachTheListener();
    void emailPasswordChangedBySignedInKey();
    void codesOutliveTheirLifetime();

private:
    // The QR code the client's key is issued; empty when refused.
    QString requestQrCode(accountstest::AccountClient& client)
    {
        auto issued = client.call<tl::auth::TLRequestAuthenticationResponse>(
            QSharedPointer<tl::auth::TLPRequestAuthentication>::create());
        auto* fields = issued->answer ? issued->answer->asRequestAuthenticationResponse() : nullptr;
        return fields ? textOf(fields->code) : QString();
    }

    bool checkAuthorization(accountstest::AccountClient& client)
    {
        auto check = client.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPGetCurrentAuthorization>::create());
        return check->answer && check->answer->asAuthorization();
    }

    std::unique_ptr<AccountsRig> rig_;
};

void TestTrySignIn::qrCodesApprovedOnDemand()
{
    testserver::SignInService& signIn = *rig_->signIn;
    // Nothing shown yet: nothing to approve.
    QVERIFY(signIn.approvePending().isEmpty());

    QVERIFY(!requestQrCode(rig_->a).isEmpty());
    QVERIFY(!requestQrCode(rig_->b).isEmpty());
    QVERIFY(!checkAuthorization(rig_->a));

    QList<quint64> both = {rig_->a.keyId, rig_->b.keyId};
    std::sort(both.begin(), both.end());
    QCOMPARE(signIn.approvePending(), both);
    // Approved and not used yet: not approved twice.
    QVERIFY(signIn.approvePending().isEmpty());

    QVERIFY(checkAuthorization(rig_->a));
    QVERIFY(signIn.isSignedIn(rig_->a.keyId));
    QCOMPARE(signIn.accountOf(rig_->a.keyId), kAccountA);
    // Used: the next check has nothing to take, the other key still has.
    QVERIFY(!checkAuthorization(rig_->a));
    QVERIFY(checkAuthorization(rig_->b));

    // A new code shown after its approval waits for the next one.
    QVERIFY(!requestQrCode(rig_->a).isEmpty());
    QVERIFY(!checkAuthorization(rig_->a));
    QCOMPARE(signIn.approvePending(), QList<quint64>{rig_->a.keyId});
    QVERIFY(checkAuthorization(rig_->a));
}

void TestTrySignIn::mailedCodesReachTheListener()
{
    testserver::SignInService& signIn = *rig_->signIn;
    QList<QPair<QString, QString>> mailed;
    signIn.setMailListener([&mailed](const QString& email, const QString& code) {
        mailed.append({email, code});
    });
    const QString address = QStringLiteral("cara@example.test");

    auto confirmation = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPRequestEmailConfirmation>::create(TLstring(address)));
    QVERIFY(!confirmation->failed);
    QCOMPARE(mailed.size(), 1);
    QCOMPARE(mailed.at(0).first, address);
    QVERIFY(!mailed.at(0).second.isEmpty());
    QCOMPARE(mailed.at(0).second, signIn.emailCode(address));

    // Asked again while it is pending: refused, nothing mailed.
    auto again = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPRequestEmailConfirmation>::create(TLstring(address)));
    QVERIFY(again->failed);
    QCOMPARE(mailed.size(), 1);

    // A recovery of a registered address mails its own code.
    const QString registered = QStringLiteral("dan@example.test");
    signIn.addEmailAccount(registered, QStringLiteral("secret-7"));
    auto recovery = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPRequestEmailPasswordRecovery>::create(TLstring(registered)));
    QVERIFY(!recovery->failed);
    QCOMPARE(mailed.size(), 2);
    QCOMPARE(mailed.at(1).first, registered);
    QCOMPARE(mailed.at(1).second, signIn.emailCode(registered));
}

void TestTrySignIn::emailPasswordChangedBySignedInKey()
{
    testserver::SignInService& signIn = *rig_->signIn;
    QString mailedCode;
    signIn.setMailListener(
        [&mailedCode](const QString&, const QString& code) { mailedCode = code; });
    const QString address = QStringLiteral("cara@example.test");
    const auto change = [](const QString& current, const QString& next) {
        return QSharedPointer<tl::auth::TLPChangeEmailPassword>::create(TLstring(current),
                                                                        TLstring(next));
    };

    // Not signed in by e-mail: refused.
    QVERIFY(rig_->a.call<tl::RVLVoid>(change(QString(), QStringLiteral("harbour-88")))->failed);

    QVERIFY(!rig_->a
                 .call<tl::RVLVoid>(QSharedPointer<tl::auth::TLPRequestEmailConfirmation>::create(
                     TLstring(address)))
                 ->failed);
    auto signedUp =
        rig_->a.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPSignUpByEmail>::create(
            TLstring(address), TLstring("harbour-77"), TLstring(mailedCode)));
    QVERIFY(signedUp->answer && signedUp->answer->asAuthorization());

    auto wrong = rig_->a.call<tl::RVLVoid>(
        change(QStringLiteral("harbour-70"), QStringLiteral("harbour-88")));
    QVERIFY(wrong->failed);
    QCOMPARE(wrong->error.toString(), QStringLiteral("Error::BadRequestPasswordInvalid"));
    QCOMPARE(signIn.emailPassword(address), QStringLiteral("harbour-77"));

    auto right = rig_->a.call<tl::RVLVoid>(
        change(QStringLiteral("harbour-77"), QStringLiteral("harbour-88")));
    QVERIFY(!right->failed);
    QCOMPARE(signIn.emailPassword(address), QStringLiteral("harbour-88"));

    // The other key signs in with the new password only.
    auto old =
        rig_->b.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPSignInByEmail>::create(
            TLstring(address), TLstring("harbour-77")));
    QVERIFY(old->failed);
    auto fresh =
        rig_->b.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPSignInByEmail>::create(
            TLstring(address), TLstring("harbour-88")));
    QVERIFY(fresh->answer && fresh->answer->asAuthorization());
}

// With a lifetime, a sent code hash and a mailed code expire; an expired
// mailed code asked for again is replaced, not refused as pending.
void TestTrySignIn::codesOutliveTheirLifetime()
{
    testserver::SignInService& signIn = *rig_->signIn;
    signIn.setCodeLifetime(2);
    QStringList mailed;
    signIn.setMailListener([&mailed](const QString&, const QString& code) { mailed.append(code); });
    const QString address = QStringLiteral("cara@example.test");
    const auto confirm = [&] {
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::auth::TLPRequestEmailConfirmation>::create(TLstring(address)));
    };
    QVERIFY(!confirm()->failed);
    QCOMPARE(mailed.size(), 1);
    QVERIFY(confirm()->failed);
    QCOMPARE(mailed.size(), 1);

    // The phone code is taken until its time is up (a right code keeps its
    // hash), then refused as expired.
    auto sent = rig_->b.call<tl::auth::TLSentCode>(QSharedPointer<tl::auth::TLPSendCode>::create(
        TLstring(accountstest::kPhoneB),
        QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(), TLstring("en"),
        TLstring()));
    QVERIFY(sent->answer && sent->answer->asSentCode());
    const TLstring hash = sent->answer->asSentCode()->phoneCodeHash;
    const auto authorize = [&] {
        return rig_->b.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(
                TLstring(accountstest::kPhoneB), hash, TLstring(accountstest::kCode), TLstring()));
    };
    QVERIFY(authorize()->answer);
    QTRY_COMPARE_WITH_TIMEOUT(authorize()->error.toString(),
                              QStringLiteral("Error::BadRequestCodeExpired"), 10000);

    // The mailed code, older still, is expired too; asked again, a new one.
    auto signUp =
        rig_->a.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPSignUpByEmail>::create(
            TLstring(address), TLstring("harbour-77"), TLstring(mailed.first())));
    QCOMPARE(signUp->error.toString(), QStringLiteral("Error::BadRequestCodeExpired"));
    QVERIFY(!confirm()->failed);
    QCOMPARE(mailed.size(), 2);
    QVERIFY(mailed.at(1) != mailed.at(0));
    QCOMPARE(signIn.emailCode(address), mailed.at(1));
}

QTEST_GUILESS_MAIN(TestTrySignIn)
#include "tst_trysignin.moc"
