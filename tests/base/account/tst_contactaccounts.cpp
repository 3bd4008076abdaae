// The test server's second account as the signed-in client sees it: signed
// in by phone, the account's contexts load the other account's user in their
// common organisation from the contact list.

#include "tests/base/account/signinrig.h"

#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/contacts/contacts.h"

using signintest::kWait;
using tl::core::TLstring;

namespace {

const QString kPhone = QStringLiteral("+15550100");
const QString kOtherPhone = QStringLiteral("+15550143");

}  // namespace

class TestContactAccounts : public QObject {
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

    void otherAccountIsContact()
    {
        rig_.signIn->addAccount(kOtherPhone, 43, {{3, 3}});
        QVERIFY(rig_.startToSignIn());

        signintest::Requester pages;
        auto sent = pages.call<tl::auth::TLSentCode>(QSharedPointer<tl::auth::TLPSendCode>::create(
            TLstring(kPhone), QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(),
            TLstring("en"), TLstring()));
        QVERIFY(sent && sent->asSentCode());
        auto authorization = pages.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(TLstring(kPhone),
                                                                  sent->asSentCode()->phoneCodeHash,
                                                                  TLstring("12345"), TLstring()));
        QVERIFY(authorization && authorization->asAuthorization());
        rig_.accounts->updateAuthorization(authorization, crv::config::AuthKeyRecord::ByPhone);
        QCOMPARE(rig_.signIn->accountOf(rig_.keyId()), 42);

        // The common organisation lists the other account's user; the one
        // the other account is not in has nothing to list.
        QTRY_COMPARE_WITH_TIMEOUT(contactsAnswer(3), tl::contacts::TL_contacts::kTypeId, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(contactsAnswer(7), tl::contacts::TL_contactsNotModified::kTypeId,
                                  kWait);
        crv::base::Context* context = rig_.appManager->findContext(3);
        QVERIFY(context);
        QCOMPARE(context->model()->selfUserId(), qint64(42 + 3));
        QTRY_VERIFY_WITH_TIMEOUT(context->model()->user(43 + 3), kWait);
        // The model keeps the phone's digits.
        QCOMPARE(QStringLiteral("+") + context->model()->user(43 + 3)->phone(), kOtherPhone);
        QCOMPARE(context->model()->user(43 + 3)->lastName(), QStringLiteral("User 46"));
        QVERIFY(!rig_.appManager->findContext(7)->model()->user(43 + 3));
    }

private:
    // The result the server gave to the contact list request of an organisation.
    quint32 contactsAnswer(qint32 organization) const
    {
        for (const testserver::ClientItem& item :
             rig_.service.sessions->arrivals(tl::contacts::TLPGetContacts::kTypeId)) {
            if (item.organizationId != organization)
                continue;
            for (const testserver::ServerItem& answer : rig_.service.sessions->sent()) {
                if (answer.reqMsgId == item.msgId)
                    return answer.resultId;
            }
        }
        return 0;
    }

    signintest::SignInRig rig_;
};

int main(int argc, char** argv)
{
    return signintest::runTests<TestContactAccounts>(argc, argv);
}

#include "tst_contactaccounts.moc"
