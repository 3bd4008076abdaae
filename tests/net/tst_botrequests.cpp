// Bot search and button clicks sent within an organisation over the real
// network service: both arrive wrapped with the organisation's id and token,
// and the search answer decodes into its bots and hit count.

#include "net/rpccallbacks.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/ui/requests.h"

#include <QTest>

using crv::rpc::RequestOptions;
using nettest::word;
using testserver::Reply;
using testserver::RequestRule;

namespace {

// The type word in front of each user in the hand-written search answer; the callback reads such
// users with asUserEmpty().
constexpr quint32 kUserEmpty = 0x55bb490b;
constexpr int kWait = 30000;
// Counted arrivals: a loaded machine must not make the session send again.
constexpr RequestOptions kNoResend{60000, 1};

// The words of an organisation's envelope: id, token, then the request.
void checkEnvelope(const testserver::ClientItem& item, qint32 organizationId,
                   const QByteArray& token, const tl::core::RVLObject& request)
{
    QVERIFY(item.inOrganization);
    QCOMPARE(item.organizationId, organizationId);
    QCOMPARE(item.organizationToken, token);
    const QByteArray body = item.body;
    // Word 0 is skipped, and the organisation's id is word 1.
    QCOMPARE(qint32(word(body, 1)), organizationId);
    // The token has a one-byte length in front and is padded to a multiple of four; the 8 covers
    // words 0 and 1. For the 11 bytes of "org-token-7" this is (1 + 11 + 3) / 4 * 4 = 12, plus 8,
    // so the request starts at byte 20. This holds for short tokens, whose length fits in that one
    // byte.
    const int queryAt = (1 + int(token.size()) + 3) / 4 * 4 + 8;
    // Compares everything up to the end of the body, so extra bytes after the request would fail
    // too.
    QCOMPARE(body.mid(queryAt), nettest::serializedBytes(request));
}

}  // namespace

// The discovery servers start once, but init() builds a new test server, session layer and service
// for each test, so the arrivals counted belong to that test alone.
class TestBotRequests : public QObject {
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
        sender_.context = &organization_;
    }
    void cleanup() { rig_.tearDown(); }

    void searchBots()
    {
        // Kept as a local so that checkEnvelope() can serialise the same request again; the sender
        // gets a copy.
        tl::bot::TLPSearchBots request(tl::core::TLstring(QStringLiteral("weather")),
                                       tl::core::TLint(20), tl::core::TLint(40));
        // The rule is set before sending, so that the first arrival already gets this answer.
        // After two type words come the count 2, two users of three words each with ids 77 and 78,
        // and the hit count 12.
        rig_.sessions->setRule(
            tl::bot::TLPSearchBots::kTypeId,
            RequestRule(Reply::Answer,
                        testserver::wordBytes({tl::bot::TL_searchBotsResponse::kTypeId, 0x1cb5c415,
                                               2, kUserEmpty, 77, 7, kUserEmpty, 78, 7, 12})));
        QList<qint32> ids;
        qint32 hits = -1;
        sender_.send(QSharedPointer<tl::bot::TLPSearchBots>::create(request),
                     crv::rpc::RpcCallbackEx<tl::bot::TLSearchBotsResponse>::create(
                         [&](QSharedPointer<tl::bot::TLSearchBotsResponse> r) {
                             const auto* page = r->asSearchBotsResponse();
                             for (const auto& user : page->bots)
                                 ids << user->asUserEmpty()->id_.value;
                             // Set after the ids, so once the wait below sees 12 the list is
                             // complete. The initial -1 cannot be mistaken for the answer.
                             hits = page->totalHits.value;
                         }),
                     kNoResend);
        QTRY_COMPARE_WITH_TIMEOUT(hits, 12, kWait);
        QCOMPARE(ids, (QList<qint32>{77, 78}));
        const auto arrived = rig_.sessions->arrivals(tl::bot::TLPSearchBots::kTypeId);
        QCOMPARE(arrived.size(), 1);
        checkEnvelope(arrived.first(), 7, token_, request);
    }

    // No rule is set for this request, so the session server's default reply has to complete the
    // void callback.
    void clickButton()
    {
        tl::ui::TLPClickButton request(
            QSharedPointer<tl::TL_inputPeerChat>::create(tl::core::TLint(31)), tl::core::TLint(5),
            tl::core::TLint(900), tl::core::TLint(2),
            tl::core::TLlong(Q_INT64_C(0x1122334455667788)));
        bool done = false;
        sender_.send(QSharedPointer<tl::ui::TLPClickButton>::create(request),
                     crv::rpc::RpcCallbackEx<tl::RVLVoid>::create(
                         [&](QSharedPointer<tl::RVLVoid>) { done = true; }),
                     kNoResend);
        QTRY_VERIFY_WITH_TIMEOUT(done, kWait);
        const auto arrived = rig_.sessions->arrivals(tl::ui::TLPClickButton::kTypeId);
        QCOMPARE(arrived.size(), 1);
        checkEnvelope(arrived.first(), 7, token_, request);
    }

private:
    nettest::ServiceRig rig_;
    // Declared before organization_, whose initialiser reads it; members are initialised in
    // declaration order.
    QByteArray token_ = QByteArrayLiteral("org-token-7");
    nettest::TestOrganization organization_{7, QString::fromLatin1(token_)};
    nettest::TestSender sender_;
};

QTEST_GUILESS_MAIN(TestBotRequests)
#include "tst_botrequests.moc"
