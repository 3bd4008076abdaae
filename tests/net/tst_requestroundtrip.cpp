// Requests that no other test sends, each sent once through the real request
// sender, session and connection to the test server: the server reads the
// request's own words back (strict mode), answers with a result or an error
// object, and the reply callback gets that object decoded.

#include "net/rpccallbacks.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tl/schema/all.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>

using crv::rpc::RequestOptions;
using testserver::Reply;
using testserver::RequestRule;
namespace ts = tl::testsupport;

namespace {

constexpr int kWait = 30000;
// Counted arrivals: a loaded machine must not make the session send again.
constexpr RequestOptions kNoResend{60000, 1};

// What reached the reply callback: the decoded result or error object.
struct Received {
    bool result = false;
    bool error = false;
    int code = -1;
    quint32 typeId = 0;
    QByteArray bytes;  // the decoded object written again
};

using CallbackFor = std::function<crv::rpc::RpcAbstractCallbackPtr(Received*)>;

void take(Received* out, const tl::core::RVLObject& object)
{
    out->typeId = object.typeId();
    out->bytes = nettest::serializedBytes(object);
}

// A callback that decodes the result with T::create.
template <class T>
CallbackFor decodedAs()
{
    return [](Received* out) {
        return crv::rpc::RpcCallbackEx<T>::create(
            [out](QSharedPointer<T> r) {
                out->result = true;
                take(out, dynamic_cast<const tl::core::RVLObject&>(*r));
            },
            [out](crv::Error e) {
                out->error = true;
                out->code = e.code();
                if (e.tlError())
                    take(out, dynamic_cast<const tl::core::RVLObject&>(*e.tlError()));
            });
    };
}

QSharedPointer<tl::core::RVLRequest> filledRequest(quint32 id)
{
    for (const auto& r : ts::requestCases()) {
        if (r.id == id)
            return r.make();
    }
    return {};
}

QByteArray filledModel(quint32 id)
{
    for (const auto& m : ts::modelCases()) {
        if (m.id == id)
            return nettest::serializedBytes(*m.make());
    }
    return {};
}

// The error object an echoError request carries: its own answer.
QByteArray carriedError(const QSharedPointer<tl::core::RVLRequest>& request)
{
    const auto echo = request.dynamicCast<tl::debug::TLPEchoError>();
    return echo && echo->error
               ? nettest::serializedBytes(dynamic_cast<const tl::core::RVLObject&>(*echo->error))
               : QByteArray();
}

}  // namespace

Q_DECLARE_METATYPE(CallbackFor)

class TestRequestRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void init()
    {
        QVERIFY(rig_.setUp(true));
        QVERIFY(rig_.startConnected(kWait));
        rig_.sessions->setStrict(7, token_);
        sender_.context = &organization_;
    }
    void cleanup() { rig_.tearDown(); }

    void roundTrip_data()
    {
        QTest::addColumn<quint32>("method");
        QTest::addColumn<bool>("inOrganization");
        QTest::addColumn<quint32>("answerId");  // 0: the error the request carries
        QTest::addColumn<bool>("isError");
        QTest::addColumn<CallbackFor>("callback");

        namespace calls = tl::calls;
        namespace org = tl::organization;
        const quint32 kVoid = tl::RVL_void::kTypeId;
        QTest::newRow("getTurnConfig")
            << calls::TLPGetTurnConfig::kTypeId << true << calls::TL_turnConfigs::kTypeId << false
            << decodedAs<calls::TLTurnConfigs>();
        QTest::newRow("joinConferenceCallByToken")
            << calls::conference::TLPJoinConferenceCallByToken::kTypeId << true
            << tl::TL_errorBadRequest::kTypeId << true << decodedAs<tl::TLModel>();
        QTest::newRow("joinMeetingCallByToken")
            << calls::scheduled::meeting::TLPJoinMeetingCallByToken::kTypeId << true
            << tl::TL_errorNotFound::kTypeId << true << decodedAs<tl::TLModel>();
        QTest::newRow("requestNewOrganization") << org::TLPRequestNewOrganization::kTypeId << false
                                                << kVoid << false << decodedAs<tl::RVLVoid>();
        QTest::newRow("getFullOrganization")
            << org::TLPGetFullOrganization::kTypeId << false << org::TL_organization::kTypeId
            << false << decodedAs<org::TLOrganization>();
        QTest::newRow("createGroupAnonymousChat")
            << tl::anonymous::TLPCreateGroupAnonymousChat::kTypeId << true
            << tl::anonymous::TL_createGroupAnonymousChatResponse::kTypeId << false
            << decodedAs<tl::anonymous::TLCreateGroupAnonymousChatResponse>();
        QTest::newRow("registerDevice") << tl::push::TLPRegisterDevice::kTypeId << false << kVoid
                                        << false << decodedAs<tl::RVLVoid>();
        QTest::newRow("unregisterDevice") << tl::push::TLPUnregisterDevice::kTypeId << false
                                          << kVoid << false << decodedAs<tl::RVLVoid>();
        QTest::newRow("enableFailure") << tl::debug::TLPEnableFailure::kTypeId << false << kVoid
                                       << false << decodedAs<tl::RVLVoid>();
        QTest::newRow("echoError")
            << tl::debug::TLPEchoError::kTypeId << false << 0u << true << decodedAs<tl::RVLVoid>();
    }

    void roundTrip()
    {
        QFETCH(quint32, method);
        QFETCH(bool, inOrganization);
        QFETCH(quint32, answerId);
        QFETCH(bool, isError);
        QFETCH(CallbackFor, callback);

        const QSharedPointer<tl::core::RVLRequest> request = filledRequest(method);
        QVERIFY(request);
        const QByteArray answer = answerId ? filledModel(answerId) : carriedError(request);
        QVERIFY(!answer.isEmpty());
        rig_.sessions->setRule(method, RequestRule(isError ? Reply::Error : Reply::Answer, answer));

        Received received;
        sender_.send(request, callback(&received), kNoResend);
        QTRY_VERIFY_WITH_TIMEOUT(received.result || received.error, kWait);

        // The server read the request's own words, inside the organisation's
        // envelope where the request belongs to one.
        const auto arrived = rig_.sessions->arrivals(method);
        QCOMPARE(arrived.size(), 1);
        const testserver::ClientItem& item = arrived.first();
        QCOMPARE(item.method, nettest::serializedBytes(*request));
        QCOMPARE(item.inOrganization, inOrganization);
        if (inOrganization) {
            QCOMPARE(item.organizationId, 7);
            QCOMPARE(item.organizationToken, token_);
        }
        QCOMPARE(rig_.sessions->faults(), QStringList());

        // The callback got the object the server sent, decoded whole.
        QCOMPARE(received.error, isError);
        QCOMPARE(received.result, !isError);
        QCOMPARE(received.typeId, nettest::word(answer, 0));
        QCOMPARE(received.bytes, answer);
        if (isError) {
            // A server error's code, from the object the server sent.
            tl::core::TLstream stream(answer.constData(), quint32(answer.size()));
            const int code = crv::Error(tl::TLError::create(stream)).code();
            QVERIFY(code >= 4);
            QCOMPARE(received.code, code);
        }
    }

private:
    nettest::ServiceRig rig_;
    QByteArray token_ = QByteArrayLiteral("org-token-7");
    nettest::TestOrganization organization_{7, QString::fromLatin1(token_)};
    nettest::TestSender sender_;
};

QTEST_GUILESS_MAIN(TestRequestRoundTrip)
#include "tst_requestroundtrip.moc"
