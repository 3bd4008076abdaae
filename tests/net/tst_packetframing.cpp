// Packet framing: the client's writer and reader on a buffer, against the
// test server's own framing over loopback TCP, and the reader's refusals.

#include "config/runtimeconfig.h"
#include "net/packet.h"
#include "tests/net/netrig.h"

#include <QBuffer>
#include <QTcpSocket>
#include <QTest>

using crv::net::PacketReader;
using crv::net::PacketWriter;
using nettest::LogRecorder;
using testserver::EventKind;
using testserver::TestServer;
using tl::core::TLstream;

// Checks the packet framing from both ends: frames go through a QBuffer first, then over loopback
// to and from a TestServer, and finally hand-made headers are fed to the reader to see them
// refused. The socket tests share one server whose event counters keep growing, so waits compare
// with a count taken beforehand. A socket goes through connectSocket() before a packet is sent in
// either direction. QVERIFY inside a helper returns from that helper alone, so STEP ends the
// calling test too once the helper has recorded a failure.
#define STEP(call)                      \
    do {                                \
        call;                           \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

namespace {

// Words 0x01000000 + i: no word is zero, every one differs.
TLstream pattern(int words)
{
    // Neighbouring words differ by one, so a lost, repeated or swapped word shows up in a
    // comparison; zero words give an empty stream.
    TLstream s(words);
    for (int i = 0; i < words; ++i)
        s[i] = 0x01000000 + i;
    return s;
}

QByteArray bytesOf(const TLstream& s)
{
    // QByteArray copies the bytes here, so the result stays valid when `s` is a temporary, as in
    // bytesOf(pattern(5)).
    return QByteArray(reinterpret_cast<const char*>(s.constData()), s.byteSize());
}

}  // namespace

class TestPacketFraming : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void writerLayout_data();
    void writerLayout();
    void preamble();
    void clientToServer_data();
    void clientToServer();
    void serverToClient_data();
    void serverToClient();
    void bytePieces();
    void errorPacket();
    void refusedHeaders_data();
    void refusedHeaders();
    void packetSizeLimit();

private:
    // A socket connected to the server, its preamble seen.
    void connectSocket(QTcpSocket& socket);
    // Reads until a packet completes or the reader stops.
    void readPacket(QTcpSocket& socket, PacketReader& reader);

    // Owned here: created in initTestCase() and deleted in cleanupTestCase(), so its write mode
    // and counters carry over from one test to the next.
    TestServer* server_ = nullptr;
};

void TestPacketFraming::initTestCase()
{
    server_ = new TestServer;
    QVERIFY(server_->start());
}

void TestPacketFraming::cleanupTestCase()
{
    delete server_;
}

void TestPacketFraming::connectSocket(QTcpSocket& socket)
{
    // Taken before connecting, because preambles of earlier sockets are in the count already and
    // would satisfy a plain "greater than zero".
    const int before = server_->count(EventKind::Preamble);
    socket.connectToHost(QHostAddress::LocalHost, server_->port());
    QVERIFY(socket.waitForConnected(20000));
    PacketWriter::writePreamble(&socket);
    socket.flush();
    QTRY_VERIFY_WITH_TIMEOUT(server_->count(EventKind::Preamble) > before, 20000);
}

void TestPacketFraming::readPacket(QTcpSocket& socket, PacketReader& reader)
{
    auto step = [&] {
        // WaitHeader ends the loop as well as Complete and Failed: a header that is still short
        // stays in the socket, and looping on would spin without letting the event loop fetch
        // more.
        while (socket.bytesAvailable() > 0) {
            const qint32 state = reader.read(&socket);
            if (state != PacketReader::Reading)
                break;
        }
        // Asks the reader again instead of using the loop's result, since the loop does not run
        // when no bytes are waiting.
        return reader.state() == PacketReader::Complete || reader.state() == PacketReader::Failed;
    };
    QTRY_VERIFY_WITH_TIMEOUT(step(), 20000);
}

void TestPacketFraming::writerLayout_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("shortForm");
    QTest::newRow("empty") << 0 << true;
    // The length counts the prefix's two words: 124 + 2 = 126 still fits the one-byte marker,
    // while 125 + 2 = 127 equals 0x7F, the marker of the long form.
    QTest::newRow("124 words: L = 126") << 124 << true;
    QTest::newRow("125 words: L = 127") << 125 << false;
    QTest::newRow("600 words") << 600 << false;
}

void TestPacketFraming::writerLayout()
{
    QFETCH(int, words);
    QFETCH(bool, shortForm);
    // Eight different bytes, so the order in which the prefix is written and read back can be told
    // from the result.
    const quint64 prefix = Q_UINT64_C(0x8877665544332211);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    PacketWriter::write(&buffer, pattern(words), prefix);
    const QByteArray bytes = buffer.data();
    const auto m = [&](int i) { return quint8(bytes[i % 4]); };
    // Four mask bytes and the marker make 5; the long form adds a three-byte count. With the
    // prefix, 124 words take 5 + 8 + 496 = 509 bytes and 125 words take 8 + 8 + 500 = 516.
    const int header = shortForm ? 5 : 8;
    QCOMPARE(bytes.size(), header + 8 + words * 4);
    const quint32 length = quint32(words + 2);
    if (shortForm) {
        QCOMPARE(quint8(bytes[4]) ^ m(0), quint8(length));
        // The prefix's byte 0 takes M1 after a short marker.
        QCOMPARE(quint8(bytes[5]) ^ m(1), quint8(0x11));
    } else {
        QCOMPARE(quint8(bytes[4]) ^ m(0), quint8(0x7F));
        // The count is little-endian and uses up M1 to M3, so the prefix starts again at M0. For
        // 600 words it is 602 = 0x25A, unmasked as 5A 02 00.
        const quint32 count = quint32(quint8(bytes[5]) ^ m(1)) |
                              quint32(quint8(bytes[6]) ^ m(2)) << 8 |
                              quint32(quint8(bytes[7]) ^ m(3)) << 16;
        QCOMPARE(count, length);
        QCOMPARE(quint8(bytes[8]) ^ m(0), quint8(0x11));
    }
    // Compared without the mask: the words after the prefix are sent as they are.
    QCOMPARE(bytes.mid(header + 8), bytesOf(pattern(words)));

    buffer.seek(0);
    PacketReader reader;
    QCOMPARE(reader.read(&buffer), qint32(PacketReader::Complete));
    const TLstream& packet = reader.packet();
    QCOMPARE(packet.size(), words + 2);
    // The prefix stays in the packet as its first two words, low half first, so the payload starts
    // at byte 8.
    QCOMPARE(quint32(packet[0]), 0x44332211u);
    QCOMPARE(quint32(packet[1]), 0x88776655u);
    QCOMPARE(bytesOf(packet).mid(8), bytesOf(pattern(words)));
    QVERIFY(!reader.isErrorPacket());
}

void TestPacketFraming::preamble()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    PacketWriter::writePreamble(&buffer);
    const QByteArray bytes = buffer.data();
    QCOMPARE(bytes.size(), 9);
    QCOMPARE(bytes[0], '\0');
    // One zero byte, then a four-byte group sent twice; the groups are compared with each other,
    // so their value is left open.
    QCOMPARE(bytes.mid(5, 4), bytes.mid(1, 4));
}

void TestPacketFraming::clientToServer_data()
{
    QTest::addColumn<int>("words");
    for (int words : {0, 1, 2, 3, 4, 123, 124, 125, 126, 127, 300, 600})
        QTest::addRow("%d words", words) << words;
}

void TestPacketFraming::clientToServer()
{
    QFETCH(int, words);
    QTcpSocket socket;
    STEP(connectSocket(socket));
    // An unencrypted message: message id, body length, body.
    TLstream payload = pattern(words);
    // The body length leaves out the three leading words: 3 words announce an empty body, 600
    // words announce 597 * 4 = 2388 bytes.
    if (words >= 3)
        payload[2] = (words - 3) * 4;
    const int plain = server_->count(EventKind::PlainMessage);
    const int refused = server_->count(EventKind::HandshakeError);
    PacketWriter::write(&socket, payload, 0);
    socket.flush();
    if (words >= 3) {
        QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::PlainMessage), plain + 1, 20000);
        const testserver::ClientMessage message = server_->last(EventKind::PlainMessage).message;
        // Words 0 and 1 of the pattern, with word 1 as the high half.
        QCOMPARE(message.msgId, Q_UINT64_C(0x0100000101000000));
        QCOMPARE(message.body, bytesOf(payload).mid(12));
    } else {
        // Fewer than three words cannot hold an id and a length, so the frame arrives intact but
        // its content is refused; 2 words are reported as 8 bytes.
        QTRY_COMPARE_WITH_TIMEOUT(server_->count(EventKind::HandshakeError), refused + 1, 20000);
        QCOMPARE(server_->last(EventKind::HandshakeError).detail,
                 QStringLiteral("unencrypted payload of %1 bytes").arg(words * 4));
    }
    QCOMPARE(server_->count(EventKind::BadFrame), 0);
}

void TestPacketFraming::serverToClient_data()
{
    clientToServer_data();
}

void TestPacketFraming::serverToClient()
{
    QFETCH(int, words);
    QTcpSocket socket;
    STEP(connectSocket(socket));
    const quint64 prefix = Q_UINT64_C(0x0123456789abcdef);
    server_->sendPacket(bytesOf(pattern(words)), prefix);
    PacketReader reader;
    STEP(readPacket(socket, reader));
    QCOMPARE(reader.state(), qint32(PacketReader::Complete));
    const TLstream& packet = reader.packet();
    QCOMPARE(packet.size(), words + 2);
    // The cast to quint32 comes first because the low word, 0x89abcdef, is negative as a signed
    // int and would otherwise fill the high half with ones.
    QCOMPARE(quint64(quint32(packet[0])) | quint64(quint32(packet[1])) << 32, prefix);
    QCOMPARE(bytesOf(packet).mid(8), bytesOf(pattern(words)));
    // The reader took exactly one frame and left no byte behind.
    QCOMPARE(socket.bytesAvailable(), qint64(0));
}

void TestPacketFraming::bytePieces()
{
    QTcpSocket socket;
    STEP(connectSocket(socket));
    server_->setWriteMode(testserver::WriteMode::BytePieces);
    server_->sendPacket(bytesOf(pattern(5)), 7);
    PacketReader reader;
    int calls = 0;
    int completions = 0;
    bool intact = false;
    auto step = [&] {
        while (socket.bytesAvailable() > 0) {
            ++calls;
            if (reader.read(&socket) != PacketReader::Reading)
                break;
        }
        if (reader.state() == PacketReader::Complete) {
            ++completions;
            // Compared before reset(), which prepares the reader for the next packet.
            intact = bytesOf(reader.packet()).mid(8) == bytesOf(pattern(5));
            reader.reset();
        }
        return server_->count(EventKind::Sent) > 0 && completions > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(step(), 20000);
    // Put back ahead of the checks below, as a failing QCOMPARE returns at once and the server is
    // shared with later tests.
    server_->setWriteMode(testserver::WriteMode::Whole);
    QCOMPARE(completions, 1);
    QVERIFY(intact);
    // Shows that the frame really came in pieces; a single read would not have tested resuming.
    QVERIFY(calls > 1);
    QCOMPARE(reader.state(), qint32(PacketReader::WaitHeader));
}

void TestPacketFraming::errorPacket()
{
    QTcpSocket socket;
    STEP(connectSocket(socket));
    server_->sendErrorPacket(-404);
    PacketReader reader;
    STEP(readPacket(socket, reader));
    QVERIFY(reader.isErrorPacket());
    QCOMPARE(std::as_const(reader.packet())[0], -404);
}

void TestPacketFraming::refusedHeaders_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("line");
    // Mask bytes zero: the header as it reads.
    const QByteArray mask(4, '\0');
    // Brings the input to 13 bytes or more; under 9 the reader would report WaitHeader and not
    // judge the marker.
    const QByteArray rest(8, '\x55');
    QTest::newRow("marker 0x00") << mask + QByteArray(1, '\x00') + rest
                                 << QStringLiteral("PacketReader: incgorrect size marker");
    QTest::newRow("marker 0x80") << mask + QByteArray(1, '\x80') + rest
                                 << QStringLiteral("PacketReader: incgorrect size marker");
    // The size is passed explicitly because the zero bytes would otherwise end the literal early.
    QTest::newRow("long count 0") << mask + QByteArray("\x7f\x00\x00\x00", 4) + rest
                                  << QStringLiteral("PacketReader: incorrect packet length: 0");
    // 259584 words = 1,038,336 bytes: the default limit itself.
    QTest::newRow("count at the limit")
        << mask + QByteArray("\x7f\x00\xf6\x03", 4) + rest
        << QStringLiteral("PacketReader: incorrect packet length: 1038336");
}

void TestPacketFraming::refusedHeaders()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, line);
    LogRecorder log;
    QBuffer buffer(&header);
    buffer.open(QIODevice::ReadOnly);
    PacketReader reader;
    QCOMPARE(reader.read(&buffer), qint32(PacketReader::Failed));
    QCOMPARE(log.count(line), 1);
    QVERIFY(log.lines().constLast().contains(QStringLiteral("ERROR - net::proto -")));
    // It stays failed until reset.
    QCOMPARE(reader.read(&buffer), qint32(PacketReader::Failed));
    reader.reset();
    QCOMPARE(reader.state(), qint32(PacketReader::WaitHeader));
}

void TestPacketFraming::packetSizeLimit()
{
    // 0xFD800 is 1038336, the byte length that refusedHeaders() sees refused, so the limit itself
    // is already too long.
    QCOMPARE(crv::config::maxPacketLength(), 0xFD800);
    // 2,000 words: accepted, waits for its words.
    QByteArray header = QByteArray(4, '\0') + QByteArray("\x7f\xd0\x07\x00", 4);
    QBuffer buffer(&header);
    buffer.open(QIODevice::ReadOnly);
    PacketReader reader;
    QCOMPARE(reader.read(&buffer), qint32(PacketReader::WaitHeader));  // under 9 bytes
    // The buffer is reopened at position 0 and offers the whole header again, which works because
    // the short read above kept none of its 8 bytes.
    header += QByteArray(8, '\0');
    buffer.close();
    buffer.setBuffer(&header);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(reader.read(&buffer), qint32(PacketReader::Reading));
}

QTEST_GUILESS_MAIN(TestPacketFraming)
#include "tst_packetframing.moc"
