// The test server's framing: exact bytes of its packets, and its decoder on
// whole, cut and broken input.

#include "tests/server/framing.h"

#include <QTest>

using testserver::FrameDecoder;
using testserver::Mask;

namespace {

const Mask kMask = {0x11, 0x22, 0x33, 0x44};
constexpr quint64 kPrefix = Q_UINT64_C(0x0807060504030201);

QByteArray words(int count, quint32 first = 0xdeadbeef)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const quint32 w = first + quint32(i);
        for (int b = 0; b < 4; ++b)
            out.append(char(w >> (8 * b)));
    }
    return out;
}

// A header as the reader sees it: mask, marker bytes and count, prefix bytes.
QByteArray header(const QByteArray& markerBytes, quint64 prefix)
{
    QByteArray out;
    for (quint8 m : kMask)
        out.append(char(m));
    int index = 0;
    for (char b : markerBytes)
        out.append(char(quint8(b) ^ kMask[index++ % 4]));
    for (int i = 0; i < 8; ++i)
        out.append(char(quint8(prefix >> (8 * i)) ^ kMask[index++ % 4]));
    return out;
}

QList<FrameDecoder::Frame> drain(FrameDecoder& decoder)
{
    QList<FrameDecoder::Frame> out;
    FrameDecoder::Frame frame;
    while (decoder.next(&frame))
        out.append(frame);
    return out;
}

}  // namespace

class FramingTest : public QObject {
    Q_OBJECT

private slots:
    void goldenBytes()
    {
        // L = 3: marker 3 ^ M0, prefix bytes from M1 on, payload unmasked.
        const QByteArray packet = testserver::encodePacket(words(1), kPrefix, kMask);
        QCOMPARE(packet.toHex(' '),
                 QByteArray("11 22 33 44 12 23 31 47 15 27 35 43 19 ef be ad de"));
    }

    void markerForms_data()
    {
        QTest::addColumn<int>("payloadWords");
        QTest::addColumn<QByteArray>("expectedHeader");
        QTest::newRow("empty payload, L 2") << 0 << header(QByteArray("\x02", 1), kPrefix);
        QTest::newRow("124 words, L 126, short") << 124 << header(QByteArray("\x7e", 1), kPrefix);
        QTest::newRow("125 words, L 127, long")
            << 125 << header(QByteArray("\x7f\x7f\x00\x00", 4), kPrefix);
        QTest::newRow("2000 words, long")
            << 2000 << header(QByteArray("\x7f\xd2\x07\x00", 4), kPrefix);
        QTest::newRow("70000 words, three count bytes")
            << 70000 << header(QByteArray("\x7f\x72\x11\x01", 4), kPrefix);
    }

    void markerForms()
    {
        QFETCH(int, payloadWords);
        QFETCH(QByteArray, expectedHeader);
        const QByteArray payload = words(payloadWords);
        const QByteArray packet = testserver::encodePacket(payload, kPrefix, kMask);
        QCOMPARE(packet.left(expectedHeader.size()).toHex(' '), expectedHeader.toHex(' '));
        QCOMPARE(packet.mid(expectedHeader.size()), payload);
        // With the short marker the prefix's byte 0 takes M1, with the long one M0.
        const char prefix0 = packet[expectedHeader.size() - 8];
        QCOMPARE(quint8(prefix0), quint8(0x01 ^ (payloadWords + 2 <= 126 ? 0x22 : 0x11)));
    }

    void errorPacketGoldenBytes()
    {
        // -404 = 0xfffffe6c: the marker 1 and the four code bytes are masked.
        QCOMPARE(testserver::encodeErrorPacket(-404, kMask).toHex(' '),
                 QByteArray("11 22 33 44 10 4e cd bb ee"));
    }

    void decodesEverySizeItWrites()
    {
        for (int n = 0; n <= 600; ++n) {
            const QByteArray payload = words(n, quint32(n) << 16);
            const quint64 prefix = Q_UINT64_C(0x1122334455667788) + quint64(n);
            FrameDecoder decoder;
            decoder.feed(testserver::encodePacket(payload, prefix, testserver::randomMask()));
            const QList<FrameDecoder::Frame> frames = drain(decoder);
            QCOMPARE(frames.size(), 1);
            QVERIFY(!frames[0].errorPacket);
            QCOMPARE(frames[0].prefix, prefix);
            QCOMPARE(frames[0].payload, payload);
            QCOMPARE(frames[0].words, n + 2);
            QCOMPARE(decoder.buffered(), 0);
        }
    }

    void bytesOneByOneCompleteOnce()
    {
        const QByteArray packet = testserver::encodePacket(words(130), kPrefix, kMask);
        FrameDecoder decoder;
        int complete = 0;
        for (int i = 0; i < packet.size(); ++i) {
            decoder.feed(packet.mid(i, 1));
            const int got = int(drain(decoder).size());
            complete += got;
            QCOMPARE(complete, i + 1 == packet.size() ? 1 : 0);
        }
        QCOMPARE(decoder.state(), FrameDecoder::State::Header);
    }

    void shortHeaderWaits()
    {
        FrameDecoder decoder;
        decoder.feed(QByteArray("\x11\x22\x33\x44", 4));
        QVERIFY(drain(decoder).isEmpty());
        QCOMPARE(decoder.state(), FrameDecoder::State::Header);
        QCOMPARE(decoder.buffered(), 4);
    }

    void manyPacketsInOneWrite()
    {
        QByteArray all;
        for (int i = 0; i < 50; ++i)
            all += testserver::encodePacket(words(i % 7, quint32(i)), quint64(i + 1),
                                            testserver::randomMask());
        FrameDecoder decoder;
        decoder.feed(all);
        const QList<FrameDecoder::Frame> frames = drain(decoder);
        QCOMPARE(frames.size(), 50);
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(frames[i].prefix, quint64(i + 1));
            QCOMPARE(frames[i].payload, words(i % 7, quint32(i)));
        }
    }

    void oneWordIsAnErrorPacket()
    {
        FrameDecoder decoder;
        decoder.feed(testserver::encodeErrorPacket(-429, kMask));
        const QList<FrameDecoder::Frame> frames = drain(decoder);
        QCOMPARE(frames.size(), 1);
        QVERIFY(frames[0].errorPacket);
        QCOMPARE(frames[0].errorCode, -429);
        QCOMPARE(frames[0].words, 1);
    }

    void brokenHeaders_data()
    {
        QTest::addColumn<QByteArray>("markerBytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("marker 0x00")
            << QByteArray("\x00", 1) << QStringLiteral("incorrect size marker 0x00");
        QTest::newRow("marker 0x80")
            << QByteArray("\x80", 1) << QStringLiteral("incorrect size marker 0x80");
        QTest::newRow("marker 0xff")
            << QByteArray("\xff", 1) << QStringLiteral("incorrect size marker 0xff");
        QTest::newRow("long count 0")
            << QByteArray("\x7f\x00\x00\x00", 4) << QStringLiteral("incorrect packet length 0");
        // 259,584 words are 1,038,336 bytes: the limit itself.
        QTest::newRow("long count at the limit")
            << QByteArray("\x7f\x00\xf6\x03", 4)
            << QStringLiteral("incorrect packet length 1038336");
    }

    void brokenHeaders()
    {
        QFETCH(QByteArray, markerBytes);
        QFETCH(QString, error);
        FrameDecoder decoder;
        decoder.feed(header(markerBytes, kPrefix) + words(4));
        QVERIFY(drain(decoder).isEmpty());
        QCOMPARE(decoder.state(), FrameDecoder::State::Error);
        QCOMPARE(decoder.error(), error);
        // An error stays.
        decoder.feed(testserver::encodePacket(words(1), 1, kMask));
        QVERIFY(drain(decoder).isEmpty());
    }

    void justBelowTheLimitIsRead()
    {
        FrameDecoder decoder(8004);
        decoder.feed(testserver::encodePacket(words(1998), 5, kMask));
        QCOMPARE(drain(decoder).size(), 1);
        FrameDecoder small(8000);
        small.feed(testserver::encodePacket(words(1998), 5, kMask));
        QVERIFY(drain(small).isEmpty());
        QCOMPARE(small.state(), FrameDecoder::State::Error);
    }

    void preamble_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("well formed")
            << QByteArray("\x00\x9a\x01\xff\x30\x9a\x01\xff\x30", 9) << QString();
        QTest::newRow("first byte") << QByteArray("\x01\x9a\x01\xff\x30\x9a\x01\xff\x30", 9)
                                    << QStringLiteral("first preamble byte 0x01");
        QTest::newRow("word not zero") << QByteArray("\x00\x9a\x01\xff\x30\x9a\x01\xff\x31", 9)
                                       << QStringLiteral("preamble word is not zero");
        QTest::newRow("short") << QByteArray("\x00\x9a", 2)
                               << QStringLiteral("preamble of 2 bytes");
    }

    void preamble()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QCOMPARE(testserver::checkPreamble(bytes), problem);
    }
};

QTEST_APPLESS_MAIN(FramingTest)
#include "tst_framing.moc"
