// Authorisation-key creation by a real connection against the test server:
// the whole exchange, every server fault it must refuse, an undecodable
// answer that leaves the exchange waiting, and a key whose first byte is zero.

#include "net/timings.h"
#include "tests/net/netrig.h"

#include <QTest>

#include <ctime>
#include <memory>

using nettest::Client;
using nettest::LogRecorder;
using testserver::DhFault;
using testserver::EventKind;
using testserver::ExchangeFaults;
using testserver::PqFault;
using testserver::TestServer;

// Lets the fault set travel through the data table as a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(ExchangeFaults)

class TestAuthExchange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void createsKey();
    void fingerprintAmongOthers();
    void serverFaults_data();
    void serverFaults();
    void unknownAnswerId();
    void keyWithLeadingZeroByte();
    void otherSessionsWait();

private:
    // One server serves all test functions; init() puts its settings back between them.
    TestServer* server_ = nullptr;
};

void TestAuthExchange::initTestCase()
{
    crv::appClock()->start();
    // The whole exchange must end within the socket-connect time-out; give
    // a loaded machine room.
    crv::net::connectionTimings().socketConnect = 60000;
    crv::net::connectionTimings().initConnection = 60000;
    server_ = new TestServer;
    QVERIFY(server_->start());
}

void TestAuthExchange::cleanupTestCase()
{
    delete server_;
    // The key and the clock are global, so both are put back; createsKey() leaves the clock
    // shifted by its skew.
    crv::config::setTestServerKey({}, {}, {});
    crv::appClock()->setServerTime(qint32(std::time(nullptr)));
}

// Runs before every test function and every data row. Clearing the events makes the exact counts
// below hold for a single run.
void TestAuthExchange::init()
{
    server_->setExchangeFaults(ExchangeFaults());
    // The decoy comes first, so the client has to look past it to find the key it knows.
    server_->setFingerprints({TestServer::kDecoyFingerprint, server_->keyFingerprint()});
    server_->setTimeSkew(0);
    server_->clearEvents();
}

void TestAuthExchange::createsKey()
{
    const qint32 skew = 1000;
    server_->setTimeSkew(skew);
    LogRecorder log;
    Client client;
    client.start(*server_);
    QTRY_COMPARE_WITH_TIMEOUT(client.service.received().size(), 1, 60000);
    const crv::base::AuthKeyPtr key = client.service.received().constFirst();
    // The server's record is waited for separately, because the client having its key does not
    // show that the event is already logged.
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::AuthKeyCreated), 1, 20000);
    QCOMPARE(key->keyId(), server_->last(EventKind::AuthKeyCreated).keyId);
    QCOMPARE(key->key(), server_->key(key->keyId()));
    QCOMPARE(key->key().size(), 256);

    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Initialization), 20000);
    // Pairs are (old, new), and each new state is the next pair's old one: 1 to 3 to 5 to 6, with
    // no detour or repeat.
    const QList<QPair<int, int>> expected{{1, 3}, {3, 5}, {5, 6}};
    QCOMPARE(client.session.transitions, expected);
    QVERIFY(client.session.errors.isEmpty());
    // Both clocks count whole seconds, so one second of rounding is allowed: an offset from 999 to
    // 1001 passes.
    QVERIFY(qAbs(crv::appClock()->serverTimeOffset() - skew) <= 1);
    // One line per phase shows that the exchange went straight through, without a restart.
    for (const char* line :
         {"auth initDH", "auth waitServerDH", "auth waitResponseToClientDH", "auth finished"})
        QCOMPARE(log.count(QLatin1String(line)), 1);
    QCOMPARE(server_->count(EventKind::HandshakeError), 0);
    QCOMPARE(server_->count(EventKind::SetClientDHParams), 1);
}

void TestAuthExchange::fingerprintAmongOthers()
{
    // The client's key in the middle of three.
    server_->setFingerprints(
        {TestServer::kDecoyFingerprint, server_->keyFingerprint(), Q_UINT64_C(0xfedcba9876543210)});
    Client client;
    client.start(*server_);
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Initialization), 60000);
    QCOMPARE(client.service.received().size(), 1);
}

void TestAuthExchange::serverFaults_data()
{
    QTest::addColumn<ExchangeFaults>("faults");
    QTest::addColumn<bool>("decoysOnly");
    QTest::addColumn<QString>("line");

    // Adds one row: the faults, whether the server offers decoy fingerprints only, and the log
    // text that the refusal must produce.
    auto row = [](const char* name, ExchangeFaults f, const char* line, bool decoys = false) {
        QTest::newRow(name) << f << decoys << QString::fromLatin1(line);
    };
    ExchangeFaults f;
    f.wrongNonce = true;
    row("wrong nonce", f, "processInitDH() invalid client nonce received");
    // The fault set is empty here; the refusal comes from the fingerprint list that serverFaults()
    // installs when the last argument is true.
    row("no fingerprint match", ExchangeFaults(), "unable to find public key fingerprint", true);
    f = {};
    f.pq = PqFault::Even;
    row("even pq", f, "unable to find prime factors");
    f = {};
    f.pq = PqFault::NineBytes;
    row("9-byte pq", f, "unable to find prime factors");
    // Replaces the previous value of the same field, so no reset is needed; `f = {}` is used where
    // another field must be cleared.
    f.pq = PqFault::WideFactor;
    row("factor above 32 bits", f, "unable to find prime factors");
    f = {};
    f.serverDhParamsFail = true;
    row("serverDHParamsFail", f, "AuthImpl::processServerDH bad serverDHParams");
    f = {};
    f.badInnerHash = true;
    row("bad inner hash", f, "decrypted sha1 != calculated sha1");
    f = {};
    f.dhGenFail = true;
    row("dhGenFail", f, "DH exchange failed");
    f = {};
    // The client sends its parameters again after the first two retry answers and gives up on the
    // third, which makes three messages in total.
    f.dhGenRetries = 3;
    row("three dhGenRetry", f, "DH exchange, too many retries");
    f = {};
    f.serverDhKeyId = Q_UINT64_C(0x1122334455667788);
    row("non-zero key id", f, "AuthImpl::handleMsg() msg authkeyid should be 0");
    f = {};
    f.dh = DhFault::PrimeNotSafe;
    row("prime not safe", f, "unsafe DH prime");
    f.dh = DhFault::PrimeComposite;
    row("composite prime, prime half", f, "unsafe DH prime");
    f.dh = DhFault::PrimeHalfComposite;
    row("prime with a composite half", f, "unsafe DH prime");
    f = {};
    f.dh = DhFault::PrimeTooLong;
    row("prime over 2048 bits", f, "unsafe DH prime");
    f = {};
    f.dh = DhFault::GeneratorOutOfRange;
    row("g = 8", f, "DH generator out of range");
    f = {};
    f.dh = DhFault::GaOutOfRange;
    row("g_a = 2", f, "g_a out of range");
}

void TestAuthExchange::serverFaults()
{
    QFETCH(ExchangeFaults, faults);
    QFETCH(bool, decoysOnly);
    QFETCH(QString, line);
    server_->setExchangeFaults(faults);
    // Replaces the list set by init(), which restores it before the next row.
    if (decoysOnly)
        server_->setFingerprints({TestServer::kDecoyFingerprint, Q_UINT64_C(0x1111111111111111)});
    LogRecorder log;
    Client client;
    client.start(*server_);
    // The error report and the state change are waited for one after the other, as seeing the
    // first does not prove that the second has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(client.session.errors.contains(2), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(client.session.reached(crv::net::Error), 20000);
    // Comparing the whole list also rules out a second error report.
    QCOMPARE(client.session.errors, QList<int>{2});
    QCOMPARE(log.count(line), 1);
    QVERIFY(client.service.received().isEmpty());
    // The failing check writes one ERROR line in the connection's category.
    bool tagged = false;
    // The count above finds the text anywhere in the log; this loop requires text and category to
    // be on the same line.
    for (const QString& l : log.lines())
        tagged = tagged || (l.contains(line) && l.contains(QLatin1String("ERROR - net::conn -")));
    QVERIFY(tagged);
    // A pq of nine bytes is logged as 0, which shows that it was not cut down to its low eight
    // bytes.
    if (faults.pq == PqFault::NineBytes)
        QCOMPARE(log.count(QStringLiteral("pq: 0")), 1);
    if (faults.dhGenRetries == 3) {
        // The first message and two retries, each with retryId 0 (checked by the server).
        QCOMPARE(server_->count(EventKind::SetClientDHParams), 3);
        QCOMPARE(server_->count(EventKind::HandshakeError), 0);
    }
    // The row with a non-zero key id is exempt from this check.
    if (faults.serverDhKeyId == 0)
        QCOMPARE(log.count(QStringLiteral("auth failed")), 1);
}

void TestAuthExchange::unknownAnswerId()
{
    ExchangeFaults faults;
    faults.unknownAnswerId = true;
    server_->setExchangeFaults(faults);
    LogRecorder log;
    Client client;
    client.start(*server_);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("MTResPQ::create")) == 1, 60000);
    bool critical = false;
    for (const QString& l : log.lines())
        critical = critical || (l.contains(QLatin1String("MTResPQ::create")) &&
                                l.contains(QLatin1String("CRITICAL - net::conn -")));
    QVERIFY(critical);
    // The packet is dropped; the exchange still waits for its answer.
    QTest::qWait(200);
    // The pause gives a wrong failure time to show up; after it the state must be unchanged, with
    // no error reported.
    QCOMPARE(client.session.state, int(crv::net::Authorization));
    QVERIFY(client.session.errors.isEmpty());
    QCOMPARE(log.count(QStringLiteral("auth failed")), 0);
}

void TestAuthExchange::keyWithLeadingZeroByte()
{
    // The server retries every attempt whose shared secret has a non-zero
    // first byte (one in 256 has it zero); a client that runs out of retries
    // is replaced by a new one. The key keeps all 256 bytes on both sides.
    ExchangeFaults faults;
    faults.zeroLeadingKeyByte = true;
    server_->setExchangeFaults(faults);
    std::unique_ptr<Client> client;
    crv::base::AuthKeyPtr key;
    // A client makes up to three attempts, so it succeeds with a chance of about 3 in 256, and
    // some 85 clients are needed on average. With 2000 clients the chance of finding no such key
    // is below one in a billion.
    for (int attempt = 0; attempt < 2000 && !key; ++attempt) {
        // The assignment destroys the previous client, which stops its connection before the new
        // one starts.
        client = std::make_unique<Client>();
        client->start(*server_);
        // Either outcome ends an attempt: a key arrived, or the client gave up with error 2.
        QTRY_VERIFY_WITH_TIMEOUT(
            !client->service.received().isEmpty() || client->session.errors.contains(2), 60000);
        if (!client->service.received().isEmpty())
            key = client->service.received().constFirst();
    }
    QVERIFY(key);
    QCOMPARE(key->key().size(), 256);
    // A key handled as a number would lose this byte and come out 255 bytes long.
    QCOMPARE(key->key().at(0), '\0');
    // Exactly one creation is expected over all the clients, since those that gave up completed no
    // key.
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::AuthKeyCreated), 1, 20000);
    QCOMPARE(key->keyId(), server_->last(EventKind::AuthKeyCreated).keyId);
    QCOMPARE(key->key(), server_->key(key->keyId()));
    QTRY_COMPARE_WITH_TIMEOUT(client->session.state, int(crv::net::Initialization), 20000);
    QVERIFY(client->session.errors.isEmpty());
}

void TestAuthExchange::otherSessionsWait()
{
    // A file session never creates a key: it waits in "authorization".
    LogRecorder log;
    Client client(20);
    client.start(*server_);
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Authorization), 60000);
    // Leaves time for an unwanted exchange to begin before its absence is checked on the server
    // and in the log.
    QTest::qWait(200);
    QCOMPARE(server_->count(EventKind::ReqPq), 0);
    QCOMPARE(log.count(QStringLiteral("auth initDH")), 0);
    // The main session's key reaches it through the service.
    QByteArray bytes(256, '\x5a');
    // The server is not told of this key. The service's update alone has to move the connection
    // on, so the test ends at Initialization.
    client.service.updateAuthKeyAsync(crv::base::makeAuthKey(bytes.constData()));
    QTRY_COMPARE_WITH_TIMEOUT(client.session.state, int(crv::net::Initialization), 20000);
}

QTEST_GUILESS_MAIN(TestAuthExchange)
#include "tst_authexchange.moc"
