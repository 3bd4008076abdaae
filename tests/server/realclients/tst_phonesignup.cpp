// A phone number the demo world does not know signs up with the sent code:
// it gets an account of its own, registers in the open community under the
// name it gives, and the world's accounts see it join, find it and write to
// it; a new session on its key is still signed in.

#include "app/core/applog.h"
#include "tests/server/realclients/demorig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"

#include <QTest>

using namespace demotest;
namespace up = tl::updates;

namespace {

const QString kNewPhone = QStringLiteral("+4915111122233");
// A sign-up on a freshly started demo takes this id, so the tests can name the account before it
// exists.
constexpr qint32 kNewAccount = testserver::SignInService::kFirstSignUpAccount;
// A user id in an organisation is the account id plus the organisation id, so the new user's id is
// known in advance too.
constexpr qint32 kNewUser = kNewAccount + kOrganization;

// Keeps what a session is pushed, in order of arrival, split into account updates and user
// updates. The tests poll joined(), textFrom() and joinSeq() until the expected update is there,
// so each of them has a plain "not yet" result.
class Recorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        // The type id is only looked at in place; the cursor stays on it, because the reader
        // chosen below has to start from that id.
        const quint32 id = quint32(stream[stream.readCursor()]);
        if (id == up::TL_accountUpdatesShort::kTypeId) {
            const auto container = up::TLAccountUpdates::create(stream);
            accountUpdates.append(container->asAccountUpdatesShort()->update);
            return;
        }
        // Whatever is not the short account container is read as user updates.
        readUserUpdates(stream, updates);
    }
    // Errors of single requests reach the callback of that request, so nothing is kept here.
    void onError(const crv::Error&) override {}

    bool joined(qint32 userId) const
    {
        for (const auto& update : updates) {
            const auto* joined = update ? update->asUserUpdateUserJoined() : nullptr;
            if (joined && joined->userId.value == userId)
                return true;
        }
        return false;
    }
    // The text of the first recorded message from this user. It is empty while there is none, so a
    // wait that compares it with the expected text simply goes on.
    QString textFrom(qint32 userId) const
    {
        for (const auto& update : updates) {
            const auto* added = update ? update->asUserUpdateNewMessage() : nullptr;
            // Every step of this chain may give null: another kind of update, an update without a
            // message, or a message not sent by a user. Such entries are passed over.
            const auto* message = added && added->message ? added->message->asMessage() : nullptr;
            const auto* sender =
                message && message->fromId ? message->fromId->asSenderIdUser() : nullptr;
            if (sender && message->message &&
                sender->userId->asCompositeUserIdCorvanto()->id->asCorvantoUserId()->id.value ==
                    userId)
                return textOf(message->message->text);
        }
        return QString();
    }

    // The seq of the join of the organisation on the account stream; 0 none.
    qint32 joinSeq(qint32 organizationId) const
    {
        for (const auto& update : accountUpdates) {
            const auto* join = update ? update->asAccountUpdateJoinOrganization() : nullptr;
            // The first join that matches wins; a later one for the same organisation would not
            // show here.
            if (join && join->organizationId.value == organizationId)
                return join->seq().value;
        }
        return 0;
    }

    QList<QSharedPointer<up::TLUserUpdate>> updates;
    QList<QSharedPointer<up::TLAccountUpdate>> accountUpdates;
};

// The TL type id of the error, for comparing with a kTypeId; 0 when the error carries no TL error.
quint32 errorId(const crv::Error& error)
{
    return error.tlError() ? error.tlError()->typeId() : 0;
}

// The registration state of the organisation in the account record; -1 absent.
int stateIn(const tl::TL_account& record, qint32 organizationId)
{
    // Gives 1 for open registration, 3 for registered and 0 for another state. An absent
    // organisation gives -1, so it can't be mistaken for an unknown state.
    for (const auto& organization : record.joinedOrganizations) {
        const auto* o = organization->asOrganization();
        if (!o || o->id.value != organizationId)
            continue;
        if (o->registrationState->asRegistrationStateRegistrationOpen())
            return 1;
        if (o->registrationState->asRegistrationStateRegistered())
            return 3;
        return 0;
    }
    return -1;
}

}  // namespace

// The fixture brings the demo world with its accounts A and B and their recorders; this class adds
// a third client, C, whose key starts without an account. Each test function gets a new world, so
// both can expect the same first sign-up id.
class TestPhoneSignUp : public QObject, private DemoFixture<Recorder> {
    Q_OBJECT

private slots:
    void initTestCase() { crv::AppLog::instance(); }
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init()
    {
        startDemo();
        // Has to be set before the sign-up: the test expects this organisation as open in the
        // record of the new account.
        rig_->signIn->setSignUpOrganizations({{kOrganization, 1}});
        pushesC_ = QSharedPointer<Recorder>::create();
        QVERIFY(c_.start(rig_->server));
        // Set before the client is waited for, so that pushes are recorded from the beginning.
        c_.session->setGlobalCallback(pushesC_);
        QVERIFY(c_.ready());
    }
    void cleanup()
    {
        // C's session talks to the server of the rig, so it goes before the demo is stopped.
        c_.session.reset();
        stopDemo();
    }

    void newNumberSignsUp();
    void wrongCodeMakesNoAccount();

private:
    // Asks for a code the way a client does: check the phone, then send the code. Either reply may
    // call the phone registered, and then the result is empty, so a hash in hand also shows that
    // the number is still unknown.
    QString sentHash()
    {
        auto checked = c_.call<tl::auth::TLCheckedPhone>(
            QSharedPointer<tl::auth::TLPCheckPhone>::create(TLstring(kNewPhone)));
        if (!checked->answer || checked->answer->asCheckedPhone()->phoneRegistered.value)
            return QString();
        auto sent = c_.call<tl::auth::TLSentCode>(QSharedPointer<tl::auth::TLPSendCode>::create(
            TLstring(kNewPhone), QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create(),
            TLstring("en"), TLstring()));
        const auto* code = sent->answer ? sent->answer->asSentCode() : nullptr;
        if (!code || code->phoneRegistered.value)
            return QString();
        return textOf(code->phoneCodeHash);
    }
    // Returns the whole callback, not just the answer, because one test reads the account from it
    // and the other the error.
    QSharedPointer<accountstest::AnswerCallback<tl::auth::TLAuthorization>> authorize(
        const QString& hash, const QString& code)
    {
        return c_.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPAuthorizeAccount>::create(
                TLstring(kNewPhone), TLstring(hash), TLstring(code), TLstring()));
    }

    AccountClient c_;
    // Replaced together with the session in the restart step, so it holds only what the current
    // session was pushed.
    QSharedPointer<Recorder> pushesC_;
};

void TestPhoneSignUp::newNumberSignsUp()
{
    const QString hash = sentHash();
    QVERIFY(!hash.isEmpty());
    auto signedIn = authorize(hash, accountstest::kCode);
    QVERIFY(signedIn->answer);
    const tl::TL_account* record = signedIn->answer->asAuthorization()->account->asAccount();
    QVERIFY(record);
    QCOMPARE(record->id.value, kNewAccount);
    QCOMPARE(textOf(record->phone), kNewPhone);
    // Signed up but not registered: the organisation is listed as open, and the record has no user
    // in it yet.
    QCOMPARE(stateIn(*record, kOrganization), 1);
    QVERIFY(record->users.isEmpty());
    QCOMPARE(rig_->signIn->accountOf(c_.keyId), kNewAccount);
    // Its account stream is there from the start, empty.
    auto state = c_.call<up::TLAccountState>(QSharedPointer<up::TLPGetAccountState>::create());
    // On failure the message is the error's type id in hex, which can be looked up in the schema.
    QVERIFY2(state->answer, qPrintable(QString::number(errorId(state->error), 16)));
    QCOMPARE(state->answer->asAccountState()->seq.value, 0);

    // Sent without an organisation token: C has none until this registration has gone through.
    auto registered =
        c_.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPRegisterUser>::create(
            TLint(kOrganization), TLstring("Nora"), TLstring("Lind")));
    QVERIFY(registered->answer);
    // The pointer now looks into the second answer and stays valid as long as `registered` holds
    // it.
    record = registered->answer->asAuthorization()->account->asAccount();
    QCOMPARE(stateIn(*record, kOrganization), 3);
    QCOMPARE(record->users.size(), 1);
    const auto* self = record->users[0]->asUserSelf();
    QVERIFY(self);
    QCOMPARE(self->id_.value, kNewUser);
    QCOMPARE(textOf(self->firstName_), QStringLiteral("Nora"));
    QCOMPARE(textOf(self->lastName_), QStringLiteral("Lind"));
    // Requests inside the organisation carry this token; the same bytes are used again after the
    // restart below.
    const QByteArray tokenC = rig_->signIn->organizationToken(kNewAccount, kOrganization);
    QVERIFY(!tokenC.isEmpty());

    // Its first request there brings the join on its account stream, next
    // after the empty state.
    auto first = c_.call<tl::conversation::TLConversations>(
        QSharedPointer<tl::conversation::TLPGetConversations>::create(
            TLint(0), TLint(50),
            tl::core::TLTypeBoxed<
                tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()),
        tokenC);
    QVERIFY(first->answer);
    // Waits for any seq but 0 and compares afterwards, so a wrong number fails with its value
    // instead of as a timeout. The stream stood at 0, so the join must be 1.
    QVERIFY(QTest::qWaitFor([&] { return pushesC_->joinSeq(kOrganization) != 0; }, kWait));
    QCOMPARE(pushesC_->joinSeq(kOrganization), 1);

    // The world's accounts see it join and find it by its name.
    QVERIFY(QTest::qWaitFor([&] { return pushesA_->joined(kNewUser); }, kWait));
    QVERIFY(QTest::qWaitFor([&] { return pushesB_->joined(kNewUser); }, kWait));
    // The query is in lower case and the name is not, so the search has to ignore case to give
    // this one hit.
    auto found = rig_->a.call<tl::search::TLSearchUsersResponse>(
        QSharedPointer<tl::search::TLPSearchUsers>::create(TLstring("nora"), TLint(10), TLint(0)),
        token(kAccountA));
    QVERIFY(found->answer);
    const auto* hits = found->answer->asSearchUsersResponse();
    QCOMPARE(hits->users.size(), 1);
    QCOMPARE(hits->users[0]->id_.value, kNewUser);
    QCOMPARE(textOf(hits->users[0]->asUser()->firstName_), QStringLiteral("Nora"));

    // A writes to it; it gets the message.
    auto sent = rig_->a.call<tl::RVLVoid>(textMessage(inputUser(kNewUser), "Welcome!", 7001),
                                          token(kAccountA));
    QVERIFY2(sent->answer, qPrintable(QString::number(errorId(sent->error), 16)));
    QVERIFY(QTest::qWaitFor([&] { return pushesC_->textFrom(kUserA) == "Welcome!"; }, kWait));

    // Started again on the same key: still that account, the chat still there.
    c_.session.reset();
    // A new recorder, so that nothing pushed to the old session can be taken for something the new
    // one received.
    pushesC_ = QSharedPointer<Recorder>::create();
    // Built on the same service object as before, which is what keeps the key; only the session is
    // new.
    c_.session = std::make_unique<crv::net::Session>(0, 9010, &c_.service);
    c_.session->setGlobalCallback(pushesC_);
    c_.session->start();
    // No code is asked for and no sign-in is sent: the key alone has to lead to the account.
    auto current =
        c_.call<tl::TLAccount>(QSharedPointer<tl::account::TLPGetCurrentAccount>::create());
    QVERIFY(current->answer);
    QCOMPARE(current->answer->asAccount()->id.value, kNewAccount);
    QCOMPARE(stateIn(*current->answer->asAccount(), kOrganization), 3);
    auto list = c_.call<tl::conversation::TLConversations>(
        QSharedPointer<tl::conversation::TLPGetConversations>::create(
            TLint(0), TLint(50),
            tl::core::TLTypeBoxed<
                tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()),
        tokenC);
    QVERIFY(list->answer);
    QStringList peers;
    // Conversations with other kinds of peer are left out; the list is kept as text so that a
    // failure can print it.
    for (const auto& item : list->answer->asConversations()->conversations) {
        if (const auto* user = item->peer->asPeerUser())
            peers.append(QStringLiteral("user %1").arg(user->userId.value));
    }
    QVERIFY2(peers.contains(QStringLiteral("user %1").arg(kUserA)), qPrintable(peers.join(',')));
}

void TestPhoneSignUp::wrongCodeMakesNoAccount()
{
    // The hash is a real one, so the first refusal can come only from the code.
    const QString hash = sentHash();
    QVERIFY(!hash.isEmpty());
    auto refused = authorize(hash, QStringLiteral("11111"));
    QVERIFY(refused->failed);
    QCOMPARE(errorId(refused->error), tl::TL_errorBadRequestCodeInvalid::kTypeId);
    // 0 means that the key has no account. The next check shows that the first sign-up id has not
    // been given to this number either.
    QCOMPARE(rig_->signIn->accountOf(c_.keyId), 0);
    QCOMPARE(rig_->signIn->accountPhone(kNewAccount), QString());
    // The reverse case, the right code with a hash that was not the one issued: refused with the
    // same error, and the key still has no account.
    auto other = authorize(QStringLiteral("0000"), accountstest::kCode);
    QVERIFY(other->failed);
    QCOMPARE(errorId(other->error), tl::TL_errorBadRequestCodeInvalid::kTypeId);
    QCOMPARE(rig_->signIn->accountOf(c_.keyId), 0);
}

QTEST_GUILESS_MAIN(TestPhoneSignUp)
#include "tst_phonesignup.moc"
