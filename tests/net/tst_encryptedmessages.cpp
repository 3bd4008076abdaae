// Message encryption between a connection and the test server: what the
// client sends decrypts on the server with the right header and sequence
// numbers, what the server sends reaches the incoming hook, and every damaged
// message is dropped on its own.

#include "app/core/numbers.h"
#include "net/timings.h"
#include "tests/net/netrig.h"
#include "tl/schema/transport/requests.h"

#include <QTest>

using crv::net::Request;
using crv::net::RequestPtr;
using nettest::Client;
using nettest::LogRecorder;
using testserver::EventKind;
using testserver::MessageFault;
using testserver::SendOptions;
using testserver::TestServer;
using tl::core::TLstream;

Q_DECLARE_METATYPE(MessageFault)

namespace {

struct Received {
    quint64 msgId = 0;
    qint32 seqNo = 0;
    QByteArray body;  // from the read cursor to the end
};

QByteArray serialized(const tl::core::RVLObject& object)
{
    TLstream s(object.byteSize() / 4);
    object.write(s);
    return s.toByteArray();
}

RequestPtr pingRequest(quint64 pingId, bool contentRelated)
{
    auto ping = QSharedPointer<tl::MTPPing>::create(tl::core::TLlong(pingId));
    return RequestPtr::create(pingId, ping, contentRelated, 5000, 1);
}

}  // namespace

class TestEncryptedMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clientMessagesDecrypt();
    void resendKeepsMessageId();
    void serverMessagesArrive();
    void damagedMessagesDropped_data();
    void damagedMessagesDropped();
    void foreignKeyIdFails();
    void undecryptablePacketsDropped_data();
    void undecryptablePacketsDropped();

private:
    // A connection in state 6 under a key the server knows, with one
    // message sent so that the server knows its session id.
    void connectClient();
    QList<Received> received() const
    {
        QMutexLocker lock(&mutex_);
        return received_;
    }
    quint64 send(const RequestPtr& request);

    TestServer* server_ = nullptr;
    QByteArray key_;
    std::unique_ptr<Client> client_;
    mutable QMutex mutex_;
    QList<Received> received_;
    const quint64 sessionId_ = Q_UINT64_C(0x1234567890abcdef);
    const quint64 salt_ = Q_UINT64_C(0x0fedcba987654321);
};

void TestEncryptedMessages::initTestCase()
{
    crv::appClock()->start();
    crv::net::connectionTimings().socketConnect = 60000;
    crv::net::connectionTimings().initConnection = 120000;
    server_ = new TestServer;
    QVERIFY(server_->start());
    key_ = QByteArray(256, Qt::Uninitialized);
    crv::base::randomBytes(key_.data(), 256);
    server_->registerKey(key_);
}

void TestEncryptedMessages::cleanupTestCase()
{
    delete server_;
    crv::config::setTestServerKey({}, {}, {});
}

void TestEncryptedMessages::init()
{
    server_->clearEvents();
    {
        QMutexLocker lock(&mutex_);
        received_.clear();
    }
    connectClient();
}

void TestEncryptedMessages::cleanup()
{
    client_.reset();
}

quint64 TestEncryptedMessages::send(const RequestPtr& request)
{
    quint64 id = 0;
    client_->onConnectionThread([&] { id = client_->connection->impl()->sendEncrypted(request); });
    return id;
}

void TestEncryptedMessages::connectClient()
{
    client_ = std::make_unique<Client>();
    client_->service.setKey(crv::base::makeAuthKey(key_.constData()));
    {
        crv::net::SessionData& data = client_->session.data();
        QWriteLocker lock(&data.idsLock);
        data.sessionId = sessionId_;
        data.salt = salt_;
    }
    client_->start(*server_, [this](TLstream& body, quint64 msgId, qint32 seqNo) {
        const QByteArray all = body.toByteArray();
        QMutexLocker lock(&mutex_);
        received_.append({msgId, seqNo, all.mid(body.readCursor() * 4)});
    });
    QTRY_COMPARE_WITH_TIMEOUT(client_->session.state, int(crv::net::Initialization), 60000);
    // The initialisation request goes out on entry; it stays unanswered, and
    // the messages below count from a fresh start.
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::Message), 1, 20000);
    QCOMPARE(server_->last(EventKind::Message).message.constructorId(), 0x4fafaf7eu);
    {
        crv::net::SessionData& data = client_->session.data();
        QWriteLocker lock(&data.idsLock);
        data.contentMessageCount = 0;
    }
    server_->clearEvents();
    send(pingRequest(99, false));
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::Message), 1, 20000);
}

void TestEncryptedMessages::clientMessagesDecrypt()
{
    // Content-related, service, content-related: seqno 1, 2, 3 (the first
    // message of connectClient had 0).
    const QList<RequestPtr> requests{pingRequest(1, true), pingRequest(2, false),
                                     pingRequest(3, true)};
    QList<quint64> ids;
    for (const RequestPtr& r : requests)
        ids.append(send(r));
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::Message), 4, 20000);
    QCOMPARE(server_->count(EventKind::BadMessage), 0);
    const QList<testserver::ServerEvent> events = server_->events(EventKind::Message);
    QCOMPARE(events.constFirst().message.seqNo, 0u);
    for (int i = 0; i < 3; ++i) {
        const testserver::ClientMessage& m = events.at(i + 1).message;
        QCOMPARE(m.keyId, crv::base::authKeyId(key_.constData()));
        QCOMPARE(m.salt, salt_);
        QCOMPARE(m.sessionId, sessionId_);
        QCOMPARE(m.msgId, ids.at(i));
        QCOMPARE(m.seqNo, quint32(i + 1));
        QCOMPARE(m.body, serialized(*requests.at(i)->object()));
        QCOMPARE(m.padding, requests.at(i)->paddingSize());
        QCOMPARE(requests.at(i)->sendCount(), 1);
    }
    // Message ids: server time above, a counter growing by 4 below.
    QCOMPARE(quint32(ids.at(1)) - quint32(ids.at(0)), 4u);
    QVERIFY(qAbs(qint64(ids.at(0) >> 32) - qint64(crv::appClock()->serverTime())) <= 2);
    crv::net::SessionData& data = client_->session.data();
    QReadLocker lock(&data.idsLock);
    QCOMPARE(data.contentMessageCount, 2);
}

void TestEncryptedMessages::resendKeepsMessageId()
{
    const RequestPtr request = pingRequest(7, true);
    const quint64 first = send(request);
    const quint64 second = send(request);
    QCOMPARE(second, first);
    QCOMPARE(request->sendCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::Message), 3, 20000);
    const QList<testserver::ServerEvent> events = server_->events(EventKind::Message);
    QCOMPARE(events.at(1).message.seqNo, 1u);
    QCOMPARE(events.at(2).message.seqNo, 3u);
    QCOMPARE(events.at(2).message.msgId, first);
}

void TestEncryptedMessages::serverMessagesArrive()
{
    const QByteArray body = serialized(tl::MTPPing(tl::core::TLlong(Q_UINT64_C(0xabcdef))));
    SendOptions options;
    options.msgId = Q_UINT64_C(0x5000000000000001);
    options.seqNo = 5;
    server_->sendMessage(body, options);
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 1, 20000);
    const Received r = received().constFirst();
    QCOMPARE(r.msgId, options.msgId);
    QCOMPARE(r.seqNo, 5);
    QCOMPARE(r.body.left(body.size()), body);

    // Several in one write, each with its own id.
    options = SendOptions();
    options.copies = 3;
    server_->sendMessage(body, options);
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 4, 20000);
    QCOMPARE(client_->session.errors, QList<int>());
}

void TestEncryptedMessages::damagedMessagesDropped_data()
{
    QTest::addColumn<MessageFault>("fault");
    QTest::addColumn<QString>("line");
    QTest::newRow("salt") << MessageFault::BadSalt << QStringLiteral("bad srvSalt received");
    QTest::newRow("session id") << MessageFault::BadSessionId
                                << QStringLiteral("bad sessionId received (local %1, msg: ")
                                       .arg(QString::number(sessionId_, 16));
    QTest::newRow("size") << MessageFault::BadMsgSize << QStringLiteral("bad msgSize received");
    QTest::newRow("message key") << MessageFault::BadMsgKey << QStringLiteral("bad msgKey");
}

void TestEncryptedMessages::damagedMessagesDropped()
{
    QFETCH(MessageFault, fault);
    QFETCH(QString, line);
    {
        crv::net::SessionData& data = client_->session.data();
        QWriteLocker lock(&data.idsLock);
        data.serverSalt = server_->salt();
    }
    LogRecorder log;
    const QByteArray body = serialized(tl::MTPPing(tl::core::TLlong(1)));
    SendOptions damaged;
    damaged.fault = fault;
    server_->sendMessage(body, damaged);
    SendOptions sound;
    sound.msgId = Q_UINT64_C(0x6000000000000004);
    server_->sendMessage(body, sound);
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 1, 20000);
    QCOMPARE(received().constFirst().msgId, sound.msgId);
    QCOMPARE(log.count(line), 1);
    QVERIFY(client_->session.errors.isEmpty());
    QCOMPARE(client_->session.state, int(crv::net::Initialization));
}

void TestEncryptedMessages::foreignKeyIdFails()
{
    LogRecorder log;
    SendOptions options;
    options.fault = MessageFault::ForeignKeyId;
    server_->sendMessage(serialized(tl::MTPPing(tl::core::TLlong(1))), options);
    QTRY_VERIFY_WITH_TIMEOUT(client_->session.errors.contains(2), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(client_->session.reached(crv::net::Error), 20000);
    QCOMPARE(log.count(QStringLiteral("msg authkeyid doesn't equal to local authkeyid")), 1);
    QVERIFY(received().isEmpty());
}

void TestEncryptedMessages::undecryptablePacketsDropped_data()
{
    QTest::addColumn<int>("payloadWords");
    QTest::addRow("3 words") << 3;       // under 6 words in all
    QTest::addRow("4 + 7 words") << 11;  // ciphertext not whole blocks
    QTest::addRow("4 + 4 words") << 8;   // one block: shorter than the header
}

void TestEncryptedMessages::undecryptablePacketsDropped()
{
    QFETCH(int, payloadWords);
    LogRecorder log;
    server_->sendPacket(QByteArray(payloadWords * 4, '\x42'),
                        crv::base::authKeyId(key_.constData()));
    SendOptions sound;
    sound.msgId = Q_UINT64_C(0x7000000000000008);
    server_->sendMessage(serialized(tl::MTPPing(tl::core::TLlong(1))), sound);
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 1, 20000);
    QCOMPARE(log.count(QStringLiteral("bad encrypted packet size:")), 1);
    QVERIFY(client_->session.errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestEncryptedMessages)
#include "tst_encryptedmessages.moc"
