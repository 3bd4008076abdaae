// The test server's update service against the real network service: state,
// difference and sendMessage requests built from the generated classes and
// sent within the organisation (the account pair outside it), answers and
// pushed containers read with the generated factories, every push policy,
// every request fault and the request log.

#include "config/globalconfig.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "net/timings.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tests/server/updateservice.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testserver::Container;
using testserver::FaultKind;
using testserver::PushPolicy;
using testserver::RequestFault;
using testserver::UpdateRequest;
using testserver::UpdateService;
using tl::core::TLlong;
namespace up = tl::updates;

Q_DECLARE_METATYPE(testserver::FaultKind)

namespace {

constexpr qint32 kOrganization = 7;
constexpr int kWait = 20000;
// Counted requests must not be sent again on a loaded machine.
constexpr crv::rpc::RequestOptions kOnce{60000, 1};

const QByteArray kToken = QByteArrayLiteral("org-token-7");

QByteArray bytesOf(const tl::core::RVLObject& object)
{
    return nettest::serializedBytes(object);
}

QString seqsOf(const QList<QSharedPointer<up::TLUserUpdate>>& updates)
{
    QStringList out;
    for (const auto& update : updates)
        out.append(QString::number(update->seq().value));
    return out.join(QLatin1Char(','));
}

QString userIdsOf(const QSharedPointer<tl::TLMentionedUserEntities>& mentioned)
{
    QStringList out;
    for (const auto& user : std::as_const(mentioned->asMentionedUserEntities()->users))
        out.append(QString::number(user->asUserEmpty()->id_.value));
    return out.join(QLatin1Char(','));
}

// Every pushed container, read with the factory of the persistent streams'
// containers or with the transient one.
class Pushes : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        const quint32 id = quint32(std::as_const(stream)[stream.readCursor()]);
        if (id == up::TL_transientUpdatesShort::kTypeId || id == up::TL_transientUpdates::kTypeId)
            containers.append(up::TLTransientUpdates::create(stream));
        else
            containers.append(up::TLUpdates::create(stream));
    }
    void onError(const crv::Error& error) override { errors.append(error.code()); }

    // "S12" a short user container, "F12,13" a full one, "AS"/"AF" the
    // account's, "TS5"/"TF5" transient ones by useq.
    QStringList labels() const
    {
        QStringList out;
        for (const auto& c : containers) {
            if (auto* user = dynamic_cast<up::TLUserUpdates*>(c.data())) {
                if (auto* one = user->asUserUpdatesShort())
                    out.append(QStringLiteral("S%1").arg(one->update->seq().value));
                else
                    out.append(QLatin1Char('F') + seqsOf(user->asUserUpdates()->updates));
            } else if (auto* account = dynamic_cast<up::TLAccountUpdates*>(c.data())) {
                if (auto* one = account->asAccountUpdatesShort()) {
                    out.append(QStringLiteral("AS%1").arg(one->update->seq().value));
                } else {
                    QStringList seqs;
                    for (const auto& update : std::as_const(account->asAccountUpdates()->updates))
                        seqs.append(QString::number(update->seq().value));
                    out.append(QStringLiteral("AF") + seqs.join(QLatin1Char(',')));
                }
            } else if (auto* transient = dynamic_cast<up::TLTransientUpdates*>(c.data())) {
                if (auto* one = transient->asTransientUpdatesShort())
                    out.append(QStringLiteral("TS%1").arg(one->useq.value));
                else
                    out.append(
                        QStringLiteral("TF%1").arg(transient->asTransientUpdates()->useq.value));
            } else {
                out.append(QStringLiteral("?"));
            }
        }
        return out;
    }

    QList<QSharedPointer<tl::TLModel>> containers;
    QList<int> errors;
};

template <class T>
struct Outcome {
    bool done = false;
    QSharedPointer<T> result;
    int error = -1;
    qint64 elapsed = -1;
};

}  // namespace

class TestUpdateService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void userState();
    void difference_data();
    void difference();
    void refusedOrganizations_data();
    void refusedOrganizations();
    void accountStream();
    void pushPolicies_data();
    void pushPolicies();
    void sendMessageEcho();
    void requestFaults_data();
    void requestFaults();

private:
    template <class T>
    std::shared_ptr<Outcome<T>> send(const QSharedPointer<tl::core::RVLRequest>& request,
                                     crv::base::IOrganizationContext* organization = nullptr,
                                     const crv::rpc::RequestOptions& options = kOnce);
    template <class T>
    QSharedPointer<T> call(const QSharedPointer<tl::core::RVLRequest>& request)
    {
        auto outcome = send<T>(request);
        if (!QTest::qWaitFor([&] { return outcome->done; }, kWait))
            return {};
        return outcome->result;
    }

    QTemporaryDir storage_;
    crv::net::ConnectionTimings savedTimings_;
    nettest::ServiceRig rig_;
    nettest::TestOrganization organization_{kOrganization, QString::fromLatin1(kToken)};
    nettest::TestSender sender_;
    QSharedPointer<Pushes> pushes_;
    std::unique_ptr<UpdateService> updates_;
};

template <class T>
std::shared_ptr<Outcome<T>> TestUpdateService::send(
    const QSharedPointer<tl::core::RVLRequest>& request,
    crv::base::IOrganizationContext* organization, const crv::rpc::RequestOptions& options)
{
    auto outcome = std::make_shared<Outcome<T>>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    sender_.context = organization ? organization : &organization_;
    sender_.send(request,
                 crv::rpc::RpcCallbackEx<T>::create(
                     [outcome, clock](QSharedPointer<T> result) {
                         outcome->result = result;
                         outcome->elapsed = clock->elapsed();
                         outcome->done = true;
                     },
                     [outcome, clock](crv::Error error) {
                         outcome->error = error.code();
                         outcome->elapsed = clock->elapsed();
                         outcome->done = true;
                     }),
                 options);
    return outcome;
}

void TestUpdateService::initTestCase()
{
    QVERIFY(storage_.isValid());
    crv::config::setStorageRootPath(storage_.path());
    savedTimings_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
    crv::net::connectionTimings().floodPause = 200;
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
}

void TestUpdateService::cleanupTestCase()
{
    crv::net::connectionTimings() = savedTimings_;
}

void TestUpdateService::init()
{
    QVERIFY(rig_.setUp(true));
    pushes_ = QSharedPointer<Pushes>::create();
    rig_.service->setGlobalCallback(pushes_);
    QVERIFY(rig_.startConnected(kWait));
    updates_ = std::make_unique<UpdateService>(*rig_.sessions);
    updates_->addOrganization(kOrganization, kToken, 10);
}

void TestUpdateService::cleanup()
{
    updates_.reset();
    rig_.tearDown();
    pushes_.reset();
}

void TestUpdateService::userState()
{
    updates_->setUserCounters(kOrganization, {3, 2, 1, 4, 6, 8});
    const auto reply = call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create());
    QVERIFY(reply);
    const up::TL_userState* state = reply->asUserState();
    QVERIFY(state);
    QCOMPARE(state->seq.value, 10);
    QCOMPARE(state->dialogsUnreadCount.value, 3);
    QCOMPARE(state->chatsUnreadCount.value, 2);
    QCOMPARE(state->anonymousChatsUnreadCount.value, 1);
    QCOMPARE(state->channelsUnreadCount.value, 4);
    QCOMPARE(state->callsUnreadCount.value, 6);
    QCOMPARE(state->meetingsUnreadCount.value, 8);

    const QList<UpdateRequest> log = updates_->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].methodId, up::TLPGetUserState::kTypeId);
    QCOMPARE(log[0].seq, -1);
    QCOMPARE(log[0].organizationId, kOrganization);
    QVERIFY(!log[0].refused);
}

// The log stands at 10 (its floor) and gets `appended` withheld updates;
// every tenth mentions a user of that id. kind: "empty", "slice", "full" or
// an error code.
void TestUpdateService::difference_data()
{
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("floor");
    QTest::addColumn<int>("slice");
    QTest::addColumn<int>("seq");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("seqs");
    QTest::addColumn<int>("stateSeq");
    QTest::addColumn<QString>("users");

    QTest::newRow("at the last seq") << 0 << 10 << 20 << 10 << "empty"
                                     << "" << 0 << "";
    QTest::newRow("ahead of the last seq") << 3 << 10 << 20 << 15 << "empty"
                                           << "" << 0 << "";
    QTest::newRow("below the floor") << 5 << 10 << 20 << 9 << "104"
                                     << "" << 0 << "";
    QTest::newRow("raised floor") << 50 << 30 << 20 << 20 << "104"
                                  << "" << 0 << "";
    QTest::newRow("at the raised floor")
        << 50 << 30 << 20 << 30 << "slice"
        << "31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50" << 50 << "40,50";
    QTest::newRow("the tail") << 50 << 10 << 20 << 50 << "full"
                              << "51,52,53,54,55,56,57,58,59,60" << 60 << "60";
    QTest::newRow("the tail is exactly one slice")
        << 50 << 10 << 20 << 40 << "full"
        << "41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60" << 60 << "50,60";
    QTest::newRow("the whole log in one") << 3 << 10 << 100 << 10 << "full"
                                          << "11,12,13" << 13 << "";
}

void TestUpdateService::difference()
{
    QFETCH(int, appended);
    QFETCH(int, floor);
    QFETCH(int, slice);
    QFETCH(int, seq);
    QFETCH(QString, kind);
    QFETCH(QString, seqs);
    QFETCH(int, stateSeq);
    QFETCH(QString, users);

    updates_->setUserCounters(kOrganization, {1, 1, 0, 0, 0, 0});
    PushPolicy withheld;
    withheld.withhold = true;
    for (int i = 0; i < appended; ++i) {
        const qint32 next = updates_->lastUserSeq(kOrganization) + 1;
        QSharedPointer<tl::TL_mentionedUserEntities> mentioned;
        if (next % 10 == 0) {
            mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
            mentioned->users.append(QSharedPointer<tl::TL_userEmpty>::create(next, kOrganization));
        }
        QCOMPARE(
            updates_->appendUser(kOrganization,
                                 QSharedPointer<up::TL_userUpdateEmpty>::create(kOrganization, 0),
                                 withheld, mentioned),
            next);
    }
    updates_->setUserFloor(kOrganization, floor);
    updates_->setSliceSize(slice);

    auto outcome =
        send<up::TLUserDifference>(QSharedPointer<up::TLPGetUserDifference>::create(seq));
    QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, kWait));
    QCOMPARE(pushes_->containers.size(), 0);
    const QList<UpdateRequest> log = updates_->requests(up::TLPGetUserDifference::kTypeId);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].seq, seq);
    QCOMPARE(log[0].organizationId, kOrganization);

    bool isCode = false;
    const int code = kind.toInt(&isCode);
    if (isCode) {
        QCOMPARE(outcome->error, code);
        return;
    }
    QVERIFY(outcome->result);
    const QSharedPointer<up::TLUserDifference>& reply = outcome->result;
    if (kind == QLatin1String("empty")) {
        QVERIFY(reply->asUserDifferenceEmpty());
        return;
    }
    const bool isSlice = kind == QLatin1String("slice");
    QCOMPARE(reply->asUserDifferenceSlice() != nullptr, isSlice);
    QCOMPARE(reply->asUserDifference() != nullptr, !isSlice);
    const auto& list =
        isSlice ? reply->asUserDifferenceSlice()->updates : reply->asUserDifference()->updates;
    const auto& mentioned = isSlice ? reply->asUserDifferenceSlice()->mentionedUserEntities
                                    : reply->asUserDifference()->mentionedUserEntities;
    const auto& state = isSlice ? reply->asUserDifferenceSlice()->intermediateState
                                : reply->asUserDifference()->state;
    QCOMPARE(seqsOf(list), seqs);
    for (const auto& update : list)
        QVERIFY(update->asUserUpdateEmpty());
    QCOMPARE(userIdsOf(mentioned), users);
    QCOMPARE(state->asUserState()->seq.value, stateSeq);
    QCOMPARE(state->asUserState()->dialogsUnreadCount.value, 1);
}

void TestUpdateService::refusedOrganizations_data()
{
    QTest::addColumn<int>("organization");
    QTest::addColumn<QString>("token");

    QTest::newRow("another token") << kOrganization << "org-token-8";
    QTest::newRow("unknown organisation") << 8 << QString::fromLatin1(kToken);
}

void TestUpdateService::refusedOrganizations()
{
    QFETCH(int, organization);
    QFETCH(QString, token);

    nettest::TestOrganization other(organization, token);
    auto state = send<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(), &other);
    auto difference =
        send<up::TLUserDifference>(QSharedPointer<up::TLPGetUserDifference>::create(4), &other);
    QVERIFY(QTest::qWaitFor([&] { return state->done && difference->done; }, kWait));
    QCOMPARE(state->error, 149);
    QCOMPARE(difference->error, 149);
    const QList<UpdateRequest> log = updates_->requests();
    QCOMPARE(log.size(), 2);
    for (const UpdateRequest& request : log) {
        QVERIFY(request.refused);
        QCOMPARE(request.organizationId, organization);
    }
    QCOMPARE(updates_->requests(up::TLPGetUserDifference::kTypeId).value(0).seq, 4);
}

void TestUpdateService::accountStream()
{
    updates_->startAccountLog(5);
    updates_->setAccountUnreadCount(3);
    PushPolicy withheld;
    withheld.withhold = true;
    for (int i = 0; i < 3; ++i)
        updates_->appendAccount(
            QSharedPointer<up::TL_accountUpdateOrganizationCreated>::create(kOrganization, 0),
            withheld);
    QCOMPARE(updates_->lastAccountSeq(), 8);

    const auto state = call<up::TLAccountState>(QSharedPointer<up::TLPGetAccountState>::create());
    QVERIFY(state);
    QCOMPARE(state->asAccountState()->seq.value, 8);
    QCOMPARE(state->asAccountState()->unreadCount.value, 3);

    updates_->setSliceSize(2);
    const auto slice =
        call<up::TLAccountDifference>(QSharedPointer<up::TLPGetAccountDifference>::create(5));
    QVERIFY(slice && slice->asAccountDifferenceSlice());
    QCOMPARE(slice->asAccountDifferenceSlice()->updates.size(), 2);
    QCOMPARE(slice->asAccountDifferenceSlice()->updates[1]->seq().value, 7);
    QCOMPARE(slice->asAccountDifferenceSlice()->intermediateState->asAccountState()->seq.value, 7);

    const auto tail =
        call<up::TLAccountDifference>(QSharedPointer<up::TLPGetAccountDifference>::create(7));
    QVERIFY(tail && tail->asAccountDifference());
    QCOMPARE(tail->asAccountDifference()->updates.size(), 1);
    QVERIFY(tail->asAccountDifference()->updates[0]->asAccountUpdateOrganizationCreated());
    QCOMPARE(tail->asAccountDifference()->state->asAccountState()->seq.value, 8);

    const auto empty =
        call<up::TLAccountDifference>(QSharedPointer<up::TLPGetAccountDifference>::create(8));
    QVERIFY(empty && empty->asAccountDifferenceEmpty());

    updates_->setAccountFloor(6);
    auto missed =
        send<up::TLAccountDifference>(QSharedPointer<up::TLPGetAccountDifference>::create(5));
    QVERIFY(QTest::qWaitFor([&] { return missed->done; }, kWait));
    QCOMPARE(missed->error, 103);

    QList<qint32> seqs;
    for (const UpdateRequest& request : updates_->requests()) {
        QCOMPARE(request.organizationId, 0);
        seqs.append(request.seq);
    }
    QCOMPARE(seqs, (QList<qint32>{-1, 5, 7, 8, 5}));

    // Pushed: short and full.
    updates_->appendAccount(
        QSharedPointer<up::TL_accountUpdateOrganizationCreated>::create(kOrganization, 0));
    updates_->pushAccount({8, 9}, Container::Full);
    QTRY_COMPARE_WITH_TIMEOUT(pushes_->labels(), (QStringList{"AS9", "AF8,9"}), kWait);
}

// One token per update, in order: "s" short, "f" full (mentioning a user of
// its seq's id), "w" withheld, "r" reordered, "t" twice, "d<ms>" delayed,
// "p<seqs>" logged seqs again in one full container, "ts<useq>"/"tf<useq>"/
// "tr<useq>" a transient update short, full or reordered. The log stands at 10.
void TestUpdateService::pushPolicies_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("pushed");

    QTest::newRow("short") << "s" << QStringList{"S11"};
    QTest::newRow("full with its user") << "f" << QStringList{"F11"};
    QTest::newRow("withheld") << "s w s" << QStringList{"S11", "S13"};
    QTest::newRow("reordered") << "s r s" << QStringList{"S11", "S13", "S12"};
    QTest::newRow("twice") << "t s" << QStringList{"S11", "S11", "S12"};
    QTest::newRow("delayed") << "d400 s" << QStringList{"S12", "S11"};
    QTest::newRow("a container again") << "s s p11,12" << QStringList{"S11", "S12", "F11,12"};
    QTest::newRow("transient by useq") << "ts5 tr6 tf7" << QStringList{"TS5", "TF7", "TS6"};
}

void TestUpdateService::pushPolicies()
{
    QFETCH(QString, script);
    QFETCH(QStringList, pushed);

    for (const QString& token : script.split(QLatin1Char(' '))) {
        PushPolicy policy;
        if (token.startsWith(QLatin1Char('p'))) {
            QList<qint32> seqs;
            for (const QString& seq : token.mid(1).split(QLatin1Char(',')))
                seqs.append(seq.toInt());
            updates_->pushUser(kOrganization, seqs, Container::Full);
            continue;
        }
        if (token.startsWith(QLatin1Char('t')) && token.size() > 2) {
            policy.container = token[1] == QLatin1Char('f') ? Container::Full : Container::Short;
            policy.reorder = token[1] == QLatin1Char('r');
            updates_->pushTransient(
                kOrganization, token.mid(2).toInt(),
                QSharedPointer<up::TL_transientUpdateTwoStepAuthEnabled>::create(kOrganization, 3,
                                                                                 true),
                policy);
            continue;
        }
        QSharedPointer<tl::TL_mentionedUserEntities> mentioned;
        switch (token[0].toLatin1()) {
            case 'f':
                policy.container = Container::Full;
                mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
                mentioned->users.append(QSharedPointer<tl::TL_userEmpty>::create(
                    updates_->lastUserSeq(kOrganization) + 1, kOrganization));
                break;
            case 'w':
                policy.withhold = true;
                break;
            case 'r':
                policy.reorder = true;
                break;
            case 't':
                policy.twice = true;
                break;
            case 'd':
                policy.delayMs = token.mid(1).toInt();
                break;
            default:
                break;
        }
        updates_->appendUser(kOrganization,
                             QSharedPointer<up::TL_userUpdateEmpty>::create(kOrganization, 0),
                             policy, mentioned);
    }
    QTRY_COMPARE_WITH_TIMEOUT(pushes_->containers.size(), pushed.size(), kWait);
    QTest::qWait(300);
    QCOMPARE(pushes_->labels(), pushed);
    QVERIFY(pushes_->errors.isEmpty());
    for (const auto& container : std::as_const(pushes_->containers)) {
        if (auto* user = dynamic_cast<up::TLUserUpdates*>(container.data())) {
            if (auto* full = user->asUserUpdates()) {
                QCOMPARE(full->organizationId.value, kOrganization);
                if (script == QLatin1String("f"))
                    QCOMPARE(userIdsOf(full->mentionedUserEntities), QStringLiteral("11"));
            } else {
                QCOMPARE(user->asUserUpdatesShort()->organizationId.value, kOrganization);
            }
        }
    }
}

void TestUpdateService::sendMessageEcho()
{
    updates_->setOwnUserId(kOrganization, 99);
    updates_->setNextMessageId(kOrganization, 500);
    auto text = QSharedPointer<tl::messages::TL_richText>::create();
    text->text = tl::core::TLstring("hello");
    auto result = send<tl::RVLVoid>(QSharedPointer<tl::messages::TLPSendMessage>::create(
        QSharedPointer<tl::TL_inputPeerUser>::create(42, TLlong(0x77)),
        QSharedPointer<tl::messages::TL_inputMessageContentText>::create(text),
        TLlong(0xabcdef0123ull), false));
    QVERIFY(QTest::qWaitFor([&] { return result->done; }, kWait));
    QVERIFY(result->result);
    QCOMPARE(result->error, -1);

    QTRY_COMPARE_WITH_TIMEOUT(pushes_->labels(), QStringList{"S11"}, kWait);
    QCOMPARE(updates_->lastUserSeq(kOrganization), 11);
    auto* container = dynamic_cast<up::TLUserUpdates*>(pushes_->containers[0].data());
    const up::TL_userUpdateNewMessage* echo =
        container->asUserUpdatesShort()->update->asUserUpdateNewMessage();
    QVERIFY(echo);
    QCOMPARE(echo->randomId.value, 0xabcdef0123ull);
    const tl::TL_message* message = echo->message->asMessage();
    QVERIFY(message);
    QCOMPARE(message->id.value, 500);
    QVERIFY(message->isOutgoing.value);
    QCOMPARE(message->toId->asPeerUser()->userId.value, 42);
    QCOMPARE(message->fromId->asSenderIdUser()
                 ->userId->asCompositeUserIdCorvanto()
                 ->id->asCorvantoUserId()
                 ->id.value,
             99);
    QCOMPARE(message->message->asRichText()->text.toString(), QStringLiteral("\"hello\""));

    // The echo is in the log like any other update.
    const auto difference =
        call<up::TLUserDifference>(QSharedPointer<up::TLPGetUserDifference>::create(10));
    QVERIFY(difference && difference->asUserDifference());
    QCOMPARE(seqsOf(difference->asUserDifference()->updates), QStringLiteral("11"));
    QVERIFY(difference->asUserDifference()->updates[0]->asUserUpdateNewMessage());

    const QList<UpdateRequest> log = updates_->requests(tl::messages::TLPSendMessage::kTypeId);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].organizationId, kOrganization);
}

// The fault serves one state request; the next is answered. error: the
// code the first request fails with, 0 answered, -1 nothing reaches it
// (the reply cannot be read: the session reports a stream error).
void TestUpdateService::requestFaults_data()
{
    QTest::addColumn<FaultKind>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QByteArray>("errorBody");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("minElapsed");

    QTest::newRow("delay") << FaultKind::Delay << 600 << QByteArray() << 0 << 600;
    QTest::newRow("silence") << FaultKind::Silence << 0 << QByteArray() << 1 << 0;
    QTest::newRow("flood") << FaultKind::Flood << 0 << QByteArray() << 34 << 0;
    QTest::newRow("another error")
        << FaultKind::Error << 0 << bytesOf(tl::TL_errorInternalServerError()) << 102 << 0;
    QTest::newRow("undecodable") << FaultKind::Undecodable << 0 << QByteArray() << -1 << 0;
}

void TestUpdateService::requestFaults()
{
    QFETCH(FaultKind, kind);
    QFETCH(int, delayMs);
    QFETCH(QByteArray, errorBody);
    QFETCH(int, error);
    QFETCH(int, minElapsed);

    RequestFault fault;
    fault.kind = kind;
    fault.delayMs = delayMs;
    fault.errorBody = errorBody;
    updates_->setFault(up::TLPGetUserState::kTypeId, fault);

    auto first = send<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(), nullptr,
                                       {kind == FaultKind::Silence ? 500u : 60000u, 1});
    if (error == -1) {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.environment.streamErrors, 1, kWait);
        QTest::qWait(200);
        QVERIFY(!first->done);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return first->done; }, kWait));
    if (error == 0) {
        QVERIFY(first->result);
        QCOMPARE(first->result->asUserState()->seq.value, 10);
    } else {
        QCOMPARE(first->error, error);
    }
    QVERIFY(first->elapsed >= minElapsed);

    const auto second = call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create());
    QVERIFY(second);
    QCOMPARE(second->asUserState()->seq.value, 10);
    QTRY_COMPARE_WITH_TIMEOUT(updates_->requests(up::TLPGetUserState::kTypeId).size(), 2, kWait);
}

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
