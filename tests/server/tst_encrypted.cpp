// Encrypted messages both ways under a registered key, the faults the server
// can put into its own, what it drops from the client, and its raw writes,
// checked by a scripted client written apart from the server.

#include "tests/server/client/scriptedclient.h"
#include "tests/server/testserver.h"
#include "tl/schema/transport/messages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using testserver::ClientMessage;
using testserver::EventKind;
using testserver::MessageFault;
using testserver::SendOptions;
using testserver::TestServer;
using testserver::WriteMode;

Q_DECLARE_METATYPE(MessageFault)

namespace {

constexpr quint64 kSalt = Q_UINT64_C(0x5a17000000000001);
constexpr quint64 kSession = Q_UINT64_C(0xc0ffee0012345678);

QByteArray pongBody(quint64 msgId, quint64 pingId)
{
    return scripted::serialised(tl::MT_pong(tl::core::TLlong(msgId), tl::core::TLlong(pingId)));
}

// A connected client with a key the server knows.
struct Fixture {
    TestServer server;
    scripted::Client client;
    QByteArray key = scripted::random(256);
    quint64 keyId = 0;
    quint64 msgId = (quint64(QDateTime::currentSecsSinceEpoch()) << 32);

    void start()
    {
        keyId = server.registerKey(key);
        QCOMPARE(keyId, scripted::keyIdOf(key));
        server.setSalt(kSalt);
        QVERIFY(server.start());
        QVERIFY(client.connectTo(server.address(), server.port()));
        client.sendPreamble();
    }

    void send(const QByteArray& body, quint32 seqNo)
    {
        msgId += 4;
        scripted::Header h;
        h.salt = Q_UINT64_C(0x1111222233334444);
        h.sessionId = kSession;
        h.msgId = msgId;
        h.seqNo = seqNo;
        client.sendPacket(scripted::encryptMessage(key, h, body), keyId);
    }

    // Exactly what arrives until `count` bytes are there (or 5 s pass).
    QByteArray readBytes(int count)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            client.buffer() += client.socket().readAll();
            if (client.buffer().size() >= count || timer.elapsed() > 5000)
                break;
            client.socket().waitForReadyRead(100);
        }
        const QByteArray out = client.buffer();
        client.buffer().clear();
        return out;
    }

    scripted::Opened receive(quint64* prefix = nullptr)
    {
        scripted::Packet packet;
        if (!client.readPacket(&packet)) {
            return scripted::Opened();
        }
        if (prefix)
            *prefix = packet.prefix;
        return scripted::decryptMessage(key, packet.payload);
    }
};

#define START(f)                        \
    do {                                \
        (f).start();                    \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

}  // namespace

class EncryptedTest : public QObject {
    Q_OBJECT

private slots:
    void clientMessagesAreRecorded()
    {
        Fixture f;
        START(f);
        // Bodies of 16 and 20 bytes: no padding and 12 bytes of it.
        const QByteArray first = pongBody(1, 2).left(16);
        const QByteArray second = pongBody(3, 4);
        f.send(first, 1);
        f.send(second, 2);
        f.send(first, 3);
        QTRY_COMPARE(f.server.count(EventKind::Message), 3);
        const QList<ClientMessage> messages = f.server.messages();
        for (int i = 0; i < 3; ++i) {
            const ClientMessage& m = messages[i];
            QCOMPARE(m.keyId, f.keyId);
            QCOMPARE(m.salt, Q_UINT64_C(0x1111222233334444));
            QCOMPARE(m.sessionId, kSession);
            QCOMPARE(m.seqNo, quint32(i + 1));
            QCOMPARE(m.msgId, f.msgId - quint64(8 - 4 * i));
            QCOMPARE(m.msgKey.size(), 16);
        }
        QCOMPARE(messages[0].body, first);
        QCOMPARE(messages[0].length, 16u);
        QCOMPARE(messages[0].padding, 0);
        QCOMPARE(messages[1].body, second);
        QCOMPARE(messages[1].length, 20u);
        QCOMPARE(messages[1].padding, 12);
        QCOMPARE(messages[1].constructorId(), tl::MT_pong::kTypeId);
        QCOMPARE(f.server.count(EventKind::BadMessage), 0);
    }

    void serverMessagesUseItsSaltAndTheClientsSession()
    {
        Fixture f;
        START(f);
        f.send(pongBody(1, 2), 1);
        QTRY_COMPARE(f.server.count(EventKind::Message), 1);
        SendOptions options;
        options.seqNo = 7;
        f.server.sendMessage(pongBody(5, 6), options);
        quint64 prefix = 0;
        const scripted::Opened o = f.receive(&prefix);
        QCOMPARE(prefix, f.keyId);
        QVERIFY(o.sizeOk);
        QVERIFY(o.msgKeyOk);
        QCOMPARE(o.header.salt, kSalt);
        QCOMPARE(o.header.sessionId, kSession);
        QCOMPARE(o.header.seqNo, 7u);
        QCOMPARE(o.body, pongBody(5, 6));
        // Message ids: the server's time above, odd counters below.
        QVERIFY(qAbs(qint64(o.header.msgId >> 32) - QDateTime::currentSecsSinceEpoch()) <= 2);
        QCOMPARE(o.header.msgId % 4, quint64(1));

        options.msgId = Q_UINT64_C(0x6500000000000005);
        options.salt = 9;
        options.sessionId = 10;
        f.server.sendMessage(pongBody(5, 6), options);
        const scripted::Opened given = f.receive();
        QCOMPARE(given.header.msgId, Q_UINT64_C(0x6500000000000005));
        QCOMPARE(given.header.salt, quint64(9));
        QCOMPARE(given.header.sessionId, quint64(10));
        QVERIFY(given.msgKeyOk);
    }

    void faultsOfServerMessages_data()
    {
        QTest::addColumn<MessageFault>("fault");
        QTest::newRow("bad salt") << MessageFault::BadSalt;
        QTest::newRow("bad session id") << MessageFault::BadSessionId;
        QTest::newRow("bad msgSize") << MessageFault::BadMsgSize;
        QTest::newRow("bad msgKey") << MessageFault::BadMsgKey;
        QTest::newRow("foreign key id") << MessageFault::ForeignKeyId;
    }

    void faultsOfServerMessages()
    {
        QFETCH(MessageFault, fault);
        Fixture f;
        START(f);
        f.send(pongBody(1, 2), 1);
        QTRY_COMPARE(f.server.count(EventKind::Message), 1);
        SendOptions options;
        options.fault = fault;
        f.server.sendMessage(pongBody(5, 6), options);
        quint64 prefix = 0;
        const scripted::Opened o = f.receive(&prefix);
        QCOMPARE(prefix != f.keyId, fault == MessageFault::ForeignKeyId);
        QCOMPARE(o.sizeOk, fault != MessageFault::BadMsgSize);
        if (fault == MessageFault::BadMsgSize)
            return;
        QCOMPARE(o.msgKeyOk, fault != MessageFault::BadMsgKey);
        QCOMPARE(o.header.salt != kSalt, fault == MessageFault::BadSalt);
        QCOMPARE(o.header.sessionId != kSession, fault == MessageFault::BadSessionId);
    }

    void manyMessagesInOneWrite()
    {
        Fixture f;
        START(f);
        f.send(pongBody(1, 2), 1);
        QTRY_COMPARE(f.server.count(EventKind::Message), 1);
        SendOptions options;
        options.copies = 50;
        f.server.sendMessage(pongBody(5, 6), options);
        QSet<quint64> ids;
        for (int i = 0; i < 50; ++i) {
            const scripted::Opened o = f.receive();
            QVERIFY(o.msgKeyOk);
            ids.insert(o.header.msgId);
        }
        QCOMPARE(ids.size(), 50);
        QCOMPARE(f.server.last(EventKind::Sent).detail, QStringLiteral("message 0xe86aa18d x50"));
    }

    void droppedClientMessages_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<EventKind>("kind");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unknown key id") << 0 << EventKind::UnknownKeyId << QString();
        QTest::newRow("ciphertext changed")
            << 1 << EventKind::BadMessage << QStringLiteral("bad msgKey");
        QTest::newRow("partial block")
            << 2 << EventKind::BadMessage << QStringLiteral("payload of 52 bytes");
        QTest::newRow("too short to decrypt")
            << 3 << EventKind::BadMessage << QStringLiteral("payload of 16 bytes");
    }

    void droppedClientMessages()
    {
        QFETCH(int, damage);
        QFETCH(EventKind, kind);
        QFETCH(QString, detail);
        Fixture f;
        START(f);
        scripted::Header h;
        h.sessionId = kSession;
        h.msgId = f.msgId + 4;
        QByteArray payload = scripted::encryptMessage(f.key, h, pongBody(1, 2));
        quint64 prefix = f.keyId;
        if (damage == 0)
            prefix ^= 1;
        else if (damage == 1)
            payload[70] = char(payload[70] ^ 0x01);  // the last block: body and padding
        else if (damage == 2)
            payload = payload.left(52);
        else
            payload = payload.left(16);
        f.client.sendPacket(payload, prefix);
        QTRY_COMPARE(f.server.count(kind), 1);
        if (!detail.isEmpty())
            QCOMPARE(f.server.last(kind).detail, detail);
        QCOMPARE(f.server.count(EventKind::Message), 0);
        // The connection goes on.
        f.send(pongBody(3, 4), 2);
        QTRY_COMPARE(f.server.count(EventKind::Message), 1);
    }

    void handlerAnswersOnTheServerThread()
    {
        Fixture f;
        QThread* serverThread = nullptr;
        f.server.setMessageHandler([&f, &serverThread](const ClientMessage& m) {
            serverThread = QThread::currentThread();
            f.server.sendMessage(pongBody(m.msgId, 77));
        });
        START(f);
        f.send(pongBody(1, 2), 1);
        const scripted::Opened o = f.receive();
        QVERIFY(o.msgKeyOk);
        QCOMPARE(o.body, pongBody(f.msgId, 77));
        QVERIFY(serverThread && serverThread != QThread::currentThread());
    }

    void rawWrites()
    {
        Fixture f;
        START(f);
        QTRY_COMPARE(f.server.count(EventKind::Preamble), 1);
        f.server.writeRaw(QByteArray("\x01\x02\x03", 3));
        QCOMPARE(f.readBytes(3), QByteArray("\x01\x02\x03", 3));

        f.server.sendErrorPacket(-404);
        scripted::Packet packet;
        QVERIFY(f.client.readPacket(&packet));
        QVERIFY(packet.errorPacket);
        QCOMPARE(packet.errorCode, -404);

        QList<QByteArray> payloads;
        for (int i = 0; i < 50; ++i)
            payloads.append(scripted::le64Bytes(quint64(i)));
        f.server.sendPackets(payloads, 99);
        for (int i = 0; i < 50; ++i) {
            QVERIFY(f.client.readPacket(&packet));
            QCOMPARE(packet.prefix, quint64(99));
            QCOMPARE(packet.payload, payloads[i]);
        }

        f.server.sendPlain(pongBody(1, 2), 5);
        quint64 prefix = 0;
        QCOMPARE(f.client.readPlain(&prefix), pongBody(1, 2));
        QCOMPARE(prefix, quint64(5));

        f.server.closeConnection();
        QVERIFY(f.client.waitForClose());
        QTRY_COMPARE(f.server.connectionCount(), 0);
        // Nothing left to write to.
        f.server.sendErrorPacket(-1);
        QTRY_COMPARE(f.server.last(EventKind::Sent).detail,
                     QStringLiteral("error packet: no open connection"));
    }

    void bytePieces()
    {
        Fixture f;
        START(f);
        QTRY_COMPARE(f.server.count(EventKind::Preamble), 1);
        f.server.setWriteMode(WriteMode::BytePieces);
        const QByteArray payload = scripted::le64Bytes(Q_UINT64_C(0x0102030405060708));
        f.server.sendPacket(payload, 3);
        // 4 + 1 + 8 + 8 bytes, one every 10 ms, each arriving on its own.
        QElapsedTimer timer;
        timer.start();
        int reads = 0;
        while (f.client.buffer().size() < 21 && timer.elapsed() < 5000) {
            const QByteArray bytes = f.client.socket().readAll();
            f.client.buffer() += bytes;
            reads += bytes.isEmpty() ? 0 : 1;
            if (f.client.buffer().size() < 21)
                f.client.socket().waitForReadyRead(1000);
        }
        QCOMPARE(f.client.buffer().size(), 21);
        QVERIFY2(timer.elapsed() >= 150, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(reads >= 10, qPrintable(QString::number(reads)));
        scripted::Packet packet;
        QVERIFY(f.client.readPacket(&packet, 100));
        QCOMPARE(packet.prefix, quint64(3));
        QCOMPARE(packet.payload, payload);

        // Closing waits for the pieces already queued.
        f.server.sendErrorPacket(-7);
        f.server.closeConnection();
        QVERIFY(f.client.readPacket(&packet));
        QCOMPARE(packet.errorCode, -7);
        QVERIFY(f.client.waitForClose());
    }

    void connectionsAreAddressedById()
    {
        Fixture f;
        START(f);
        scripted::Client second;
        QVERIFY(second.connectTo(f.server.address(), f.server.port()));
        second.sendPreamble();
        QTRY_COMPARE(f.server.count(EventKind::Preamble), 2);
        QCOMPARE(f.server.connectionCount(), 2);
        const int firstId = f.server.events(EventKind::Connected)[0].connection;
        const int secondId = f.server.events(EventKind::Connected)[1].connection;
        QVERIFY(firstId != secondId);
        f.server.sendErrorPacket(-1);  // the newest
        f.server.sendErrorPacket(-2, firstId);
        scripted::Packet packet;
        QVERIFY(second.readPacket(&packet));
        QCOMPARE(packet.errorCode, -1);
        QVERIFY(f.client.readPacket(&packet));
        QCOMPARE(packet.errorCode, -2);
    }

    void clientErrorPacketIsRecorded()
    {
        Fixture f;
        START(f);
        // Mask 0, marker 1, the code.
        f.client.write(QByteArray("\x00\x00\x00\x00\x01", 5) + scripted::le32Bytes(quint32(-444)));
        QTRY_COMPARE(f.server.count(EventKind::ErrorPacket), 1);
        QCOMPARE(f.server.last(EventKind::ErrorPacket).detail, QStringLiteral("-444"));
    }

    void notStarted()
    {
        TestServer server;
        server.sendMessage(pongBody(1, 2));
        QCOMPARE(server.last(EventKind::Sent).detail, QStringLiteral("not running"));
        QCOMPARE(server.port(), quint16(0));
        QVERIFY(server.salt() != 0);
    }
};

QTEST_GUILESS_MAIN(EncryptedTest)
#include "tst_encrypted.moc"
