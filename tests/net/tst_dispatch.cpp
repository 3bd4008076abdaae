// The session's reply dispatch against the loopback test server: answers in
// request-id order, then unsolicited objects in arrival order to the global
// callback (from read position 0), error answers logged and turned into
// errors, and a result of the wrong type reported as a stream error without
// stopping the rest.

#include "net/rpccallbacks.h"
#include "tests/net/rpcrig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QSignalSpy>
#include <QTest>

using crv::rpc::RequestOptions;
using nettest::LogRecorder;
using nettest::ping;
using nettest::RpcRig;
using nettest::TestSender;
using testserver::Reply;
using testserver::RequestRule;

namespace {

// Identifies the ping request when a server rule is set and when the received requests are
// counted.
constexpr quint32 kTestPing = 0xbfbdd23c;
// Upper bound in milliseconds for the QTRY checks, which return as soon as their condition holds.
constexpr int kWait = 20000;

// Builds a received answer by hand: the object is serialized into a new stream, which is moved
// into the response. The error flag is independent of the content: wrongResultType passes an error
// object without it, errorForCancelledRequest passes the same object with it.
crv::net::Response response(const tl::core::RVLObject& object, bool isError = false)
{
    tl::core::TLstream stream;
    object.write(stream);
    return crv::net::Response(std::move(stream), isError);
}

// Records every pushed object's first word, read from the stream.
struct PushReceiver {
    // Expects the stream at the type id. A pong with value 6 becomes "push 6"; any other object is
    // recorded as its id in hex, so an unexpected push shows up in the comparison.
    void onPush(tl::core::TLstream& stream)
    {
        const quint32 id = quint32(stream.readOneUnit());
        pushes.append(id == tl::TL_testPingResponse::kTypeId
                          ? QStringLiteral("push %1").arg(stream.readOneUnit())
                          : QString::number(id, 16));
    }
    QStringList pushes;
};

}  // namespace

// Every test gets a fresh rig and sends pings through a TestSender. Three tests then place made-up
// responses in the session with inject(); the last one lets the server send real ones. Answers end
// up as text in order_ and pushes in receiver_, so one list comparison covers both content and
// sequence.
class TestDispatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void order();
    void wrongResultType();
    void errorForCancelledRequest();
    void pushFromServer();

private:
    crv::rpc::RpcAbstractCallbackPtr pingCallback(const QString& tag);
    void inject(const QMap<quint64, crv::net::Response>& answers,
                const QList<crv::net::Response>& unsolicited);

    crv::net::ConnectionTimings saved_;
    std::unique_ptr<RpcRig> rpc_;
    QStringList order_;
    PushReceiver receiver_;
};

void TestDispatch::initTestCase()
{
    // A copy taken before the change, since connectionTimings() hands out the shared object;
    // cleanupTestCase() writes it back.
    saved_ = crv::net::connectionTimings();
    crv::net::connectionTimings().timeoutCheck = 50;
}

void TestDispatch::cleanupTestCase()
{
    crv::net::connectionTimings() = saved_;
}

void TestDispatch::init()
{
    // QTest uses one test object for all slots, so records of the previous test would otherwise
    // still be here.
    order_.clear();
    receiver_.pushes.clear();
    rpc_ = std::make_unique<RpcRig>();
    // If this fails, QTest doesn't run the test function, so the tests can count on a started
    // service.
    QVERIFY(rpc_->start());
    // The callback is given a plain pointer to receiver_, which stays valid because the rig is
    // destroyed after each test while the member lives on.
    rpc_->service->setGlobalCallback(
        crv::rpc::RpcGlobalCallback<PushReceiver>::create(&receiver_, &PushReceiver::onPush));
}

void TestDispatch::cleanup()
{
    rpc_.reset();
    nettest::resetClock();
}

// Results and errors go to the same list, as "a 10" or "a error 102", so comparing order_ also
// proves that no unexpected error arrived. The tag is captured by value because the callback
// outlives this call.
crv::rpc::RpcAbstractCallbackPtr TestDispatch::pingCallback(const QString& tag)
{
    return crv::rpc::RpcCallbackEx<tl::TLTestPingResponse>::create(
        [this, tag](QSharedPointer<tl::TLTestPingResponse> r) {
            order_.append(
                QStringLiteral("%1 %2").arg(tag).arg(r->asTestPingResponse()->pong.value));
        },
        [this, tag](crv::Error e) {
            order_.append(QStringLiteral("%1 error %2").arg(tag).arg(e.code()));
        });
}

// Puts answers and pushes where the connection thread leaves them and runs
// one dispatch.
void TestDispatch::inject(const QMap<quint64, crv::net::Response>& answers,
                          const QList<crv::net::Response>& unsolicited)
{
    crv::net::Session* session = rpc_->service->session(0);
    crv::net::SessionData& data = session->data();
    {
        // Each lock covers one container and is released at the end of its block, before the
        // dispatch starts, so the dispatch is free to take the locks itself.
        QWriteLocker lock(&data.answersLock);
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            data.answers.insert(it.key(), it.value());
    }
    {
        QWriteLocker lock(&data.unsolicitedLock);
        data.unsolicited.append(unsolicited);
    }
    // Called directly, so the callbacks have run by the time this returns and the tests can
    // compare without waiting.
    session->responseReceived();
}

void TestDispatch::order()
{
    // The server takes the pings but never answers, so the injected answers are the only ones.
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Silence));
    TestSender sender;
    QList<crv::rpc::RpcAbstractCallbackPtr> callbacks{pingCallback("a"), pingCallback("b"),
                                                      pingCallback("c")};
    for (int i = 0; i < 3; ++i)
        sender.send(ping(i), callbacks.at(i), RequestOptions{});
    const quint64 a = callbacks.at(0)->requestId();
    const quint64 b = callbacks.at(1)->requestId();
    const quint64 c = callbacks.at(2)->requestId();
    // The expected order a, b, c rests on ids growing in the order of sending.
    QVERIFY(a < b && b < c);
    // Waits until the server has all three pings, so that the answers are injected for requests
    // that have really left.
    QTRY_VERIFY_WITH_TIMEOUT(rpc_->rig.sessions->items(kTestPing).size() >= 3, kWait);

    // Stored in the order c, a, b; the pushes were read once already.
    QMap<quint64, crv::net::Response> answers;
    // The value names the request, 10 for a, 20 for b and 30 for c, so an answer given to the
    // wrong callback would show as well.
    answers.insert(c, response(tl::TL_testPingResponse(tl::core::TLlong(30))));
    answers.insert(a, response(tl::TL_testPingResponse(tl::core::TLlong(10))));
    answers.insert(b, response(tl::TL_testPingResponse(tl::core::TLlong(20))));
    QList<crv::net::Response> pushes{response(tl::TL_testPingResponse(tl::core::TLlong(2))),
                                     response(tl::TL_testPingResponse(tl::core::TLlong(1)))};
    // Consumes the type id. Unless the dispatch goes back to position 0, onPush would take the
    // value for the id and record "2" instead of "push 2".
    for (crv::net::Response& push : pushes)
        push.stream.readOneUnit();
    inject(answers, pushes);
    QCOMPARE(order_, (QStringList{"a 10", "b 20", "c 30"}));
    QCOMPARE(receiver_.pushes, (QStringList{"push 2", "push 1"}));
    QVERIFY(!sender.hasPendingRequests());
    QVERIFY(rpc_->service->session(0)->data().answers.isEmpty());
    QVERIFY(rpc_->service->session(0)->data().unsolicited.isEmpty());
}

void TestDispatch::wrongResultType()
{
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Silence));
    LogRecorder log;
    TestSender sender;
    auto first = pingCallback("a");
    auto second = pingCallback("b");
    sender.send(ping(1), first, RequestOptions{});
    sender.send(ping(2), second, RequestOptions{});
    // Has to be attached before inject(), because the signal is emitted during the dispatch.
    QSignalSpy streamErrors(rpc_->service->session(0), &crv::net::Session::streamError);
    QMap<quint64, crv::net::Response> answers;
    // An error object sent as an ordinary result to a callback that expects a pong. It belongs to
    // the lower id and so comes first, which makes "b 7" and "push 8" proof that the dispatch
    // carried on.
    answers.insert(first->requestId(), response(tl::TL_errorNotFoundFile(tl::core::TLlong(5))));
    answers.insert(second->requestId(), response(tl::TL_testPingResponse(tl::core::TLlong(7))));
    inject(answers, {response(tl::TL_testPingResponse(tl::core::TLlong(8)))});
    QCOMPARE(streamErrors.size(), 1);
    QCOMPARE(log.count("CRITICAL - net::session - "), 1);
    // Nothing is recorded for "a": its callback gets neither a result nor an error.
    QCOMPARE(order_, QStringList{"b 7"});
    QCOMPARE(receiver_.pushes, QStringList{"push 8"});
    QCOMPARE(rpc_->service->session(0)->state(), int(crv::net::Session::Started));
}

void TestDispatch::errorForCancelledRequest()
{
    rpc_->rig.sessions->setRule(kTestPing, RequestRule(Reply::Silence));
    LogRecorder log;
    TestSender sender;
    auto callback = pingCallback("a");
    sender.send(ping(1), callback, RequestOptions{});
    const quint64 id = callback->requestId();
    // Cancelled before the answer comes in, so the error has no request to go to and the log line
    // is its only trace.
    QVERIFY(sender.cancelRequest(id));
    QMap<quint64, crv::net::Response> answers;
    answers.insert(id, response(tl::TL_errorNotFoundFile(tl::core::TLlong(5)), true));
    inject(answers, {});
    QCOMPARE(log.count("ERROR - net::session - Error::NotFoundFile"), 1);
    // The local variable still holds the callback, so an empty list means it was not called, not
    // that it was gone.
    QVERIFY(order_.isEmpty());
}

void TestDispatch::pushFromServer()
{
    TestSender sender;
    auto callback = pingCallback("a");
    sender.send(ping(4), callback, RequestOptions{});
    // No rule is set here, so the server answers by itself. Waiting for that answer makes sure the
    // session is up before anything is pushed.
    QTRY_COMPARE_WITH_TIMEOUT(order_, QStringList{"a 4"}, kWait);
    rpc_->rig.sessions->push(
        nettest::serializedBytes(tl::TL_testPingResponse(tl::core::TLlong(6))));
    rpc_->rig.sessions->push(
        nettest::serializedBytes(tl::TL_testPingResponse(tl::core::TLlong(9))));
    // These pushes cross the real connection and arrive later, hence the timed check where the
    // injected ones are compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(receiver_.pushes, (QStringList{"push 6", "push 9"}), kWait);
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
