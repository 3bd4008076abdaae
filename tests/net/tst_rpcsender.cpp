// Requests through the request sender against the loopback test server:
// results, server errors, time-outs, organisation wrapping, refusals, the
// pending table and handles, cancelling, destroying the sender (also inside
// its own handler) and each callback family's unhandled-error line.

#include "net/rpccallbacks.h"
#include "tests/net/rpcrig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/storage/storage.h"

#include <QTest>

using crv::Error;
using crv::rpc::RequestOptions;
using nettest::initUpload;
using nettest::LogRecorder;
using nettest::Outcome;
using nettest::ping;
using nettest::RpcRig;
using nettest::TestOrganization;
using nettest::TestSender;
using nettest::word;
using testserver::Reply;
using testserver::RequestRule;

namespace {

// The server keys its reply rules and its records of arrivals by these words. A serialized body
// starts with the same word, which is why organizationRequest() can compare word 0 of a body with
// one of them.
constexpr quint32 kTestPing = 0xbfbdd23c;
constexpr quint32 kInvokeInOrganization = 0x99ed7f32;
constexpr quint32 kInitUpload = 0xde1c7d6f;
constexpr quint32 kDropAnswer = 0xf886c4fa;
constexpr int kWait = 20000;
// Tests that count arrivals: a loaded machine must not make the session send again.
constexpr RequestOptions kNoResend{60000, 1};

}  // namespace

// Each test sends through a TestSender to the server in rpc_, which init() builds anew, so rules
// and recorded items do not carry over. The callbacks write into an Outcome or into locals of the
// test. They run while the test waits in a QTRY macro or qWait(), except for refusals, which are
// reported before send() returns.
class TestRpcSender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void result();
    void errors_data();
    void errors();
    void organizationRequest();
    void nullContext();
    void unwritableRequest();
    void tooLargeForAPacket();
    void stoppedService();
    void nullCallback();
    void cancel();
    void senderDestroyed();
    void senderDestroyedInHandler();
    void unhandledErrorLines_data();
    void unhandledErrorLines();
    void errorCallbackConsumesResult();

private:
    // Copy of the process-wide connection timings, taken before they are changed and put back once
    // after the last test.
    crv::net::ConnectionTimings saved_;
    std::unique_ptr<RpcRig> rpc_;
};

void TestRpcSender::initTestCase()
{
    saved_ = crv::net::connectionTimings();
    // connectionTimings() returns a reference to shared settings, so this holds for every test of
    // the class. The frequent check lets the time-outs of 300 and 400 used below be noticed soon
    // after they fall due.
    crv::net::connectionTimings().timeoutCheck = 50;
}

void TestRpcSender::cleanupTestCase()
{
    crv::net::connectionTimings() = saved_;
}

void TestRpcSender::init()
{
    rpc_ = std::make_unique<RpcRig>();
    QVERIFY(rpc_->start());
}

void TestRpcSender::cleanup()
{
    // The rig is destroyed here and not by the next init(), so its server and service are gone
    // before the clock is reset. The clock is shared and outlives the rig, so a time set during
    // one test would otherwise reach the next.
    rpc_.reset();
    nettest::resetClock();
}

// Follows one request from pending to finished. The checks straight after send() rely on the event
// loop not having run yet: the answer cannot be delivered before the first QTRY macro, so the
// request must still be in the pending table.
void TestRpcSender::result()
{
    TestSender sender;
    Outcome outcome;
    crv::AbstractAsyncOp op = sender.send(ping(41), outcome.callback(), RequestOptions{});
    QVERIFY(!op.isNull());
    QVERIFY(sender.hasPendingRequests());
    QVERIFY(!op.isFinished());
    // Comparing the whole list checks the echoed number and the count together: {41} passes, while
    // {41, 41} or {0} would not.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{41}, kWait);
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(!sender.hasPendingRequests());
    QVERIFY(op.isFinished());
    // A second ping shows the first ran its handler once only.
    sender.send(ping(42), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs.size(), 2, kWait);
    QCOMPARE(outcome.pongs, (QList<quint64>{41, 42}));
}

// The serverError column chooses how the server treats the ping, and also whether the error must
// carry a decoded object. The name column is the text that Error::toString() gives for the code.
void TestRpcSender::errors_data()
{
    QTest::addColumn<bool>("serverError");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("not found") << true << 127 << "Error::NotFoundFile";
    QTest::newRow("time-out") << false << 1 << "Error::RequestTimeout";
}

void TestRpcSender::errors()
{
    QFETCH(bool, serverError);
    QFETCH(int, code);
    QFETCH(QString, name);
    LogRecorder log;
    if (serverError) {
        rpc_->rig.sessions->setRule(
            kTestPing,
            RequestRule(Reply::Error,
                        nettest::serializedBytes(tl::TL_errorNotFoundFile(tl::core::TLlong(9)))));
    } else {
        // The server takes the ping and never answers, so the error can come only from the
        // client's own time-out.
        rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Silence));
    }
    TestSender sender;
    Outcome outcome;
    // One send with a time-out of 400: in the silent row the request fails after that single wait,
    // with no second attempt to lengthen the test.
    crv::AbstractAsyncOp op = sender.send(ping(1), outcome.callback(), RequestOptions{400, 1});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.errors, QList<int>{code}, kWait);
    QVERIFY(outcome.pongs.isEmpty());
    QCOMPARE(outcome.errorValues.first().toString(), name);
    QVERIFY(op.isFinished());
    if (serverError) {
        const auto object = outcome.errorValues.first().tlError();
        QVERIFY(object);
        // The error holds its object through a base type. The cast shows that the decoder built
        // the concrete class from the bytes, and the 9 put into the rule above must come back in
        // its field.
        auto* notFound = dynamic_cast<tl::TL_errorNotFoundFile*>(object.data());
        QVERIFY(notFound);
        QCOMPARE(notFound->fileId.value, quint64(9));
        // The log line is waited for, not compared at once, so the test does not depend on whether
        // it is written before or after the callback runs.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("ERROR - net::session - Error::NotFoundFile"), 1,
                                  kWait);
    } else {
        // A time-out is made on the client's side, so there is no server object to carry.
        QVERIFY(!outcome.errorValues.first().tlError());
    }
}

void TestRpcSender::organizationRequest()
{
    // The token has five characters but six bytes in UTF-8, because the last letter takes two. A
    // length counted in characters would therefore fail the checks of the body below. The
    // organization is declared before the sender, which keeps a plain pointer to it, and so
    // outlives it.
    TestOrganization organization(4242, QStringLiteral("tok-Ä"));
    TestSender sender;
    sender.context = &organization;
    bool done = false;
    sender.send(initUpload(),
                crv::rpc::RpcCallbackEx<tl::RVLVoid>::create(
                    [&](QSharedPointer<tl::RVLVoid>) { done = true; }),
                kNoResend);
    QTRY_VERIFY_WITH_TIMEOUT(done, kWait);
    const QList<testserver::ClientItem> items = rpc_->rig.sessions->items(kInvokeInOrganization);
    // A slow machine may see the request again after a reconnect; every copy
    // is the same wrapped request.
    QVERIFY(!items.isEmpty());
    for (const auto& item : items)
        QCOMPARE(item.body, items.first().body);
    // The inner request must not show up as a message of its own: the server records the envelope,
    // and the query is found inside that envelope's body.
    QVERIFY(rpc_->rig.sessions->items(kInitUpload).isEmpty());
    // organizationId, the token as a string, then the query.
    const QByteArray body = items.first().body;
    QCOMPARE(word(body, 0), kInvokeInOrganization);
    QCOMPARE(qint32(word(body, 1)), 4242);
    const QByteArray token = QStringLiteral("tok-Ä").toUtf8();
    // Two words, the constructor and the organization id, fill bytes 0 to 7. Byte 8 is the length
    // of a short string and its text starts at byte 9.
    QCOMPARE(int(quint8(body[8])), int(token.size()));
    QCOMPARE(body.mid(9, token.size()), token);
    // The length byte and the text are padded to a multiple of four, then the two leading words
    // are added. With six token bytes: (1 + 6 + 3) / 4 * 4 = 8, plus 8 gives 16, so the query
    // starts at word 4.
    const int queryAt = (1 + token.size() + 3) / 4 * 4 + 8;
    QCOMPARE(word(body, queryAt / 4), kInitUpload);
    QCOMPARE(body.mid(queryAt), nettest::serializedBytes(*initUpload()));
}

// initUpload() belongs to an organization, and this sender has no context to take one from. The
// refusal comes from the sender itself, before a session is asked, as the "rpc" category of the
// log line shows.
void TestRpcSender::nullContext()
{
    LogRecorder log;
    TestSender sender;
    Outcome outcome;
    crv::AbstractAsyncOp op = sender.send(initUpload(), outcome.callback(), RequestOptions{});
    // No event loop has run since send(), so this also proves that the error handler was called
    // from inside send(). A caller must be ready for its handler to run before it has received the
    // operation.
    QCOMPARE(outcome.errors, QList<int>{3});
    QCOMPARE(log.count("CRITICAL - rpc - unable to send request with null context"), 1);
    QVERIFY(op.isFinished());
    QVERIFY(!sender.hasPendingRequests());
    // A ping afterwards is the first thing the server sees.
    sender.send(ping(5), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs.size(), 1, kWait);
    QVERIFY(rpc_->rig.sessions->items(kInvokeInOrganization).isEmpty());
    QVERIFY(rpc_->rig.sessions->items(kInitUpload).isEmpty());
    // Still one error: the refusal is not reported a second time while the later ping is sent and
    // answered.
    QCOMPARE(outcome.errors, QList<int>{3});
}

// A required field left empty: refused at once with code 3; the session
// and the connection go on.
void TestRpcSender::unwritableRequest()
{
    LogRecorder log;
    TestSender sender;
    Outcome outcome;
    // The settings pointer is null, which is found only when the session writes the request to
    // bytes. The log line therefore comes from the session, unlike the one for a missing context,
    // yet the caller sees the same code 3.
    crv::AbstractAsyncOp op =
        sender.send(QSharedPointer<tl::account::TLPUpdateAccountNotifySettings>::create(
                        QSharedPointer<tl::TLAccountNotifySettings>()),
                    outcome.callback(), RequestOptions{});
    QCOMPARE(outcome.errors, QList<int>{3});
    QCOMPARE(log.count("CRITICAL - net::session - sendRequest() unable to write request:"), 1);
    QCOMPARE(log.count("null field settings"), 1);
    QVERIFY(op.isFinished());
    QVERIFY(!sender.hasPendingRequests());
    sender.send(ping(7), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{7}, kWait);
    // The ping sent afterwards has been answered by now, so the refused request would have arrived
    // already had any of it gone out.
    QVERIFY(
        rpc_->rig.sessions->items(tl::account::TLPUpdateAccountNotifySettings::kTypeId).isEmpty());
}

// A request that no packet can carry, its organisation envelope included:
// refused at once with code 3 before send returns; the connection goes on.
void TestRpcSender::tooLargeForAPacket()
{
    // The token adds 300000 bytes to a file part of 800000. Together that is 1100000, above the
    // packet limit of 1038336, although the part alone stays below it.
    const QString token(300000, QLatin1Char('t'));
    TestOrganization organization(4242, token);
    LogRecorder log;
    TestSender sender;
    sender.context = &organization;
    QList<int> errors;
    // Fits alone, not with the envelope and its token.
    crv::AbstractAsyncOp op = sender.send(
        QSharedPointer<tl::storage::TLPSaveFilePart>::create(
            tl::core::TLlong(7), tl::core::TLint(0), tl::core::TLstring(std::string(800000, 'p'))),
        crv::rpc::RpcCallbackEx<tl::RVLVoid>::create(
            nullptr, [&](const crv::Error& error) { errors.append(error.code()); }),
        RequestOptions{});
    QCOMPARE(errors, QList<int>{3});
    QCOMPARE(log.count("ERROR - net::session - sendRequest() request too large for a packet:"), 1);
    QVERIFY(op.isFinished());
    QVERIFY(!sender.hasPendingRequests());
    Outcome outcome;
    sender.send(ping(8), outcome.callback(), RequestOptions{});
    QTRY_COMPARE_WITH_TIMEOUT(outcome.pongs, QList<quint64>{8}, kWait);
    QVERIFY(rpc_->rig.sessions->items(kInvokeInOrganization).isEmpty());
    // A count of one means the connection that served the ping is the one opened at the start: the
    // refusal did not cause a reconnect.
    QCOMPARE(rpc_->rig.server.connectionCount(), 1);
}

// Checks two ways of having nothing to send through: a service that was stopped, and no service at
// all. In both, send() returns a null operation and no handler runs, so the null operation is the
// caller's one sign that nothing was sent.
void TestRpcSender::stoppedService()
{
    rpc_->service->stop(false);
    TestSender sender;
    Outcome outcome;
    crv::AbstractAsyncOp op = sender.send(ping(1), outcome.callback(), RequestOptions{});
    QVERIFY(op.isNull());
    // A null operation counts as finished, so code that only asks isFinished() does not wait for
    // it forever.
    QVERIFY(op.isFinished());
    QVERIFY(!sender.hasPendingRequests());
    QCOMPARE(rpc_->service->sessionCount(), 0);
    crv::rpc::setNetworkService(nullptr);
    QVERIFY(sender.send(ping(1), outcome.callback(), RequestOptions{}).isNull());
    // Gives a late callback time to arrive before the lists are checked for being empty.
    QTest::qWait(200);
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(outcome.pongs.isEmpty());
}

// A request without a callback has nobody to report to, so it never enters the pending table: its
// operation is valid but finished from the start.
void TestRpcSender::nullCallback()
{
    auto sender = std::make_unique<TestSender>();
    crv::AbstractAsyncOp op = sender->send(ping(1), {}, kNoResend);
    QVERIFY(!op.isNull());
    QVERIFY(op.isFinished());
    QVERIFY(!sender->hasPendingRequests());
    // Neither destroying the sender nor cancelling the operation afterwards may touch the request,
    // because the sender no longer tracks it. The operation must also stay usable after its sender
    // is gone.
    sender.reset();
    op.cancel();
    // Still sent, and not dropped.
    QTRY_COMPARE_WITH_TIMEOUT(rpc_->rig.sessions->items(kTestPing).size(), 1, kWait);
    QTest::qWait(200);
    QVERIFY(rpc_->rig.sessions->items(kDropAnswer).isEmpty());
}

void TestRpcSender::cancel()
{
    // The answer is held back for 300 ms, which leaves time to cancel after the request has
    // reached the server and before its answer comes.
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Answer, {}, 300));
    TestSender sender;
    Outcome outcome;
    // An id that belongs to no pending request is reported with false and changes nothing.
    QVERIFY(!sender.cancelRequest(12345));
    crv::AbstractAsyncOp op = sender.send(ping(1), outcome.callback(), RequestOptions{});
    // Cancelling must wait for the arrival: a request that was never sent would need no drop
    // message, and the check for one below would fail.
    QTRY_VERIFY_WITH_TIMEOUT(!rpc_->rig.sessions->items(kTestPing).isEmpty(), kWait);
    op.cancel();
    QVERIFY(op.isFinished());
    QVERIFY(!sender.hasPendingRequests());
    QTRY_VERIFY_WITH_TIMEOUT(!rpc_->rig.sessions->items(kDropAnswer).isEmpty(), kWait);
    // Twice the answer's delay, so an answer sent in spite of the drop would have reached the
    // handlers by now.
    QTest::qWait(600);
    QVERIFY(outcome.pongs.isEmpty());
    QVERIFY(outcome.errors.isEmpty());
}

void TestRpcSender::senderDestroyed()
{
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Hold));
    auto sender = std::make_unique<TestSender>();
    Outcome outcome;
    QList<crv::AbstractAsyncOp> ops;
    ops << sender->send(ping(1), outcome.callback(), RequestOptions{}, 0)
        << sender->send(ping(2), outcome.callback(), RequestOptions{}, 0)
        << sender->send(ping(3), outcome.callback(), RequestOptions{}, 20);
    // The last argument of send() selects the session: the two requests with 0 share one and the
    // request with 20 gets its own, so three requests make two sessions.
    QCOMPARE(rpc_->service->sessionCount(), 2);
    // At least three, not exactly three, because the default options allow the session to send a
    // request again on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(rpc_->rig.sessions->heldCount() >= 3, kWait);
    for (const crv::AbstractAsyncOp& op : std::as_const(ops))
        QVERIFY(!op.isFinished());
    sender.reset();
    for (const crv::AbstractAsyncOp& op : std::as_const(ops))
        QVERIFY(op.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(rpc_->rig.sessions->items(kDropAnswer).size() >= 3, kWait);
    // The held answers go out after the sender is gone. They must reach neither handler, although
    // the Outcome they would write to still exists.
    rpc_->rig.sessions->releaseHeld();
    QTest::qWait(500);
    QVERIFY(outcome.pongs.isEmpty());
    QVERIFY(outcome.errors.isEmpty());
}

// The sender is deleted by the handler it is calling, while a second request is pending. The
// pending one must be cancelled, and its handler must never run.
void TestRpcSender::senderDestroyedInHandler()
{
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Answer, {}, 800));
    // A plain pointer, because the handler deletes the sender itself and then clears the pointer,
    // which the test checks later.
    auto* sender = new TestSender;
    int results = 0;
    int laterResults = 0;
    sender->send(ping(1),
                 crv::rpc::RpcCallbackEx<tl::TLTestPingResponse>::create(
                     [&](QSharedPointer<tl::TLTestPingResponse>) {
                         ++results;
                         delete sender;
                         sender = nullptr;
                     }),
                 RequestOptions{}, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!rpc_->rig.sessions->items(kTestPing).isEmpty(), kWait);
    // Both answers take 800 ms, so sending the second ping at least 300 ms later keeps it pending
    // when the first answer arrives and its handler deletes the sender.
    QTest::qWait(300);
    sender->send(ping(2),
                 crv::rpc::RpcCallbackEx<tl::TLTestPingResponse>::create(
                     [&](QSharedPointer<tl::TLTestPingResponse>) { ++laterResults; }),
                 RequestOptions{}, 20);
    QTRY_COMPARE_WITH_TIMEOUT(results, 1, kWait);
    QVERIFY(!sender);
    // The second request, still pending then, had its answer dropped.
    QTRY_VERIFY_WITH_TIMEOUT(!rpc_->rig.sessions->items(kDropAnswer).isEmpty(), kWait);
    // Longer than the 800 ms delay, so the second answer's time has passed before the counters are
    // checked for the last time.
    QTest::qWait(1200);
    QCOMPARE(results, 1);
    QCOMPARE(laterResults, 0);
}

// The family number selects the case in unhandledErrorLines(). Each callback family names itself
// in its line, and the error-only family logs at level ERROR where the other four use WARN.
void TestRpcSender::unhandledErrorLines_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("line");
    QTest::newRow("callback ex") << 0
                                 << "WARN RpcCallbackResultEx() unhandled rpc error: "
                                    "Error::RequestTimeout";
    QTest::newRow("result") << 1 << "WARN RpcCallback() unhandled rpc error: Error::RequestTimeout";
    QTest::newRow("with param")
        << 2 << "WARN RpcCallbackWithParam() unhandled rpc error: Error::RequestTimeout";
    QTest::newRow("with param ex")
        << 3 << "WARN RpcCallbackResultWithParamEx() unhandled rpc error: Error::RequestTimeout";
    QTest::newRow("error ex")
        << 4 << "ERROR RpcCallbackErrorEx() unhandled rpc error: Error::RequestTimeout";
}

namespace {
// Target for the two families that call a member function. The test declares it before the sender,
// so it outlives the callback's raw pointer to it.
struct Receiver {
    void onPong(QSharedPointer<tl::TLTestPingResponse>) { ++results; }
    void onPongWith(QSharedPointer<tl::TLTestPingResponse>, int) { ++results; }
    int results = 0;
};
}  // namespace

void TestRpcSender::unhandledErrorLines()
{
    QFETCH(int, family);
    QFETCH(QString, line);
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Silence));
    LogRecorder log;
    Receiver receiver;
    crv::rpc::RpcAbstractCallbackPtr callback;
    using Ping = tl::TLTestPingResponse;
    // Every callback here is made without an error handler, by leaving the argument out or passing
    // an empty one, so the time-out can surface only in the log. The 7 is the extra parameter that
    // the two families with a parameter hand to their result handler.
    switch (family) {
        case 0:
            callback = crv::rpc::RpcCallbackEx<Ping>::create([](QSharedPointer<Ping>) {});
            break;
        case 1:
            callback =
                crv::rpc::RpcResultCallback<Receiver, Ping>::create(&receiver, &Receiver::onPong);
            break;
        case 2:
            callback = crv::rpc::RpcResultCallbackWithParam<Receiver, Ping, int>::create(
                &receiver, &Receiver::onPongWith, nullptr, 7);
            break;
        case 3:
            callback = crv::rpc::RpcResultCallbackWithParamEx<Ping, int>::create(
                [](QSharedPointer<Ping>, int) {}, {}, 7);
            break;
        default:
            callback = crv::rpc::RpcErrorCallbackEx::create();
            break;
    }
    TestSender sender;
    sender.send(ping(1), callback, RequestOptions{300, 1});
    QTRY_COMPARE_WITH_TIMEOUT(log.count(line), 1, kWait);
    QVERIFY(!sender.hasPendingRequests());
}

// A callback that knows only errors gets a successful answer: the request must still leave the
// pending table, and the error handler must stay silent.
void TestRpcSender::errorCallbackConsumesResult()
{
    TestSender sender;
    int errors = 0;
    crv::AbstractAsyncOp op = sender.send(
        ping(1), crv::rpc::RpcErrorCallbackEx::create([&](Error) { ++errors; }), RequestOptions{});
    QVERIFY(sender.hasPendingRequests());
    // The pending table is watched because a result has no handler here whose call could be waited
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(!sender.hasPendingRequests(), kWait);
    QVERIFY(op.isFinished());
    QCOMPARE(errors, 0);
}

QTEST_GUILESS_MAIN(TestRpcSender)
#include "tst_rpcsender.moc"
