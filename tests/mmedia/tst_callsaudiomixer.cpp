// The recorder's buffer rings and the audio mixer of call recordings.

#include "mmedia/buffersqueue.h"
#include "mmedia/callsaudiomixer.h"
#include "tests/support/logrecorder.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

using crv::calls::BuffersQueue;
using crv::calls::CallsAudioMixer;
using crv::voxalin::EncodedAudioData;

namespace {

// One chunk over `samples`; the vector must outlive the chunk.
EncodedAudioData chunkOf(const std::vector<qint16>& samples, qint32 source, qint32 rate,
                         quint64 channels)
{
    EncodedAudioData c;
    c.direction = source;
    c.data = samples.data();
    c.size = samples.size() * 2;
    c.samplesPerChannel = samples.size() / channels;
    c.bytesPerSample = 2;
    c.channels = channels;
    c.sampleRate = rate;
    return c;
}

std::vector<qint16> constant(qsizetype count, qint16 value)
{
    return std::vector<qint16>(size_t(count), value);
}

}  // namespace

class TestCallsAudioMixer : public QObject {
    Q_OBJECT

private slots:
    void pushBounds_data()
    {
        QTest::addColumn<bool>("nullData");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("null pointer") << true << 8 << false;
        QTest::newRow("length 0") << false << 0 << false;
        QTest::newRow("one byte over") << false << 17 << false;
        QTest::newRow("whole buffer") << false << 16 << true;
        QTest::newRow("one byte") << false << 1 << true;
    }
    void pushBounds()
    {
        QFETCH(bool, nullData);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        BuffersQueue ring;
        ring.init(4, 16);
        const QByteArray bytes(32, 'x');
        BuffersQueue::Slot* slot =
            ring.push(nullData ? nullptr : bytes.constData(), quint64(length));
        QCOMPARE(slot != nullptr, accepted);
        QCOMPARE(ring.isEmpty(), !accepted);
        if (slot) {
            QCOMPARE(slot->size, quint32(length));
            QVERIFY(slot->valid);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(slot->data.get()), length),
                     bytes.left(length));
        }
    }

    void fullRingAndOrder()
    {
        BuffersQueue ring;
        QVERIFY(!ring.pop());
        ring.init(3, 4);
        // A second init keeps the ring as it is.
        ring.init(8, 64);
        QCOMPARE(ring.bufferSize(), quint32(4));
        QVERIFY(!ring.pop());
        std::vector<quint8*> datas;
        for (char c : {'a', 'b', 'c'}) {
            const QByteArray item(4, c);
            BuffersQueue::Slot* slot = ring.push(item.constData(), 4);
            QVERIFY(slot);
            datas.push_back(slot->data.get());
        }
        QVERIFY(ring.isFull());
        const QByteArray more(4, 'd');
        QVERIFY(!ring.push(more.constData(), 4));
        QVERIFY(ring.pop());
        QVERIFY(!ring.isFull());
        // The released slot is the one filled next.
        BuffersQueue::Slot* slot = ring.push(more.constData(), 4);
        QVERIFY(slot);
        QCOMPARE(slot->data.get(), datas[0]);
        QCOMPARE(char(datas[1][0]), 'b');
        QVERIFY(ring.pop());
        QVERIFY(ring.pop());
        QVERIFY(ring.pop());
        QVERIFY(ring.isEmpty());
        QVERIFY(!ring.pop());
    }

    void clearedRing()
    {
        BuffersQueue ring;
        ring.init(2, 8);
        const QByteArray item(8, 'z');
        QVERIFY(ring.push(item.constData(), 8));
        QVERIFY(ring.push(item.constData(), 8));
        QVERIFY(ring.isFull());
        ring.clear();
        QVERIFY(!ring.push(item.constData(), 8));
        QVERIFY(!ring.isFull());
        QVERIFY(ring.isEmpty());
        QVERIFY(!ring.pop());
    }

    void queuing_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("10 ms 48 kHz stereo") << 48000 << 2 << 480 << true;
        QTest::newRow("10 ms 16 kHz mono") << 16000 << 1 << 160 << true;
        QTest::newRow("1000 frames 48 kHz stereo") << 48000 << 2 << 1000 << false;
        QTest::newRow("40 ms 16 kHz mono") << 16000 << 1 << 640 << false;
    }
    void queuing()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(bool, accepted);
        testsupport::LogRecorder log;
        CallsAudioMixer mixer;
        std::vector<std::vector<qint16>> inputs;
        for (int i = 0; i < 64; ++i) {
            std::vector<qint16> samples(size_t(frames * channels));
            for (size_t k = 0; k < samples.size(); ++k)
                samples[k] = qint16(8000 * std::sin(2 * M_PI * 440 *
                                                    double(i * frames + int(k) / channels) / rate));
            inputs.push_back(std::move(samples));
        }
        EncodedAudioData out;
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
            QCOMPARE(mixer.addAudioFrame(chunkOf(inputs[size_t(i)], 0, rate, quint64(channels))),
                     accepted);
        }
        if (!accepted) {
            QVERIFY(log.count("CallsAudioMixer::addAudioFrame() audio data enqueue is failed") > 0);
            QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
            return;
        }
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Mixed);
        QCOMPARE(out.sampleRate, 48000);
        QCOMPARE(out.channels, quint64(2));
        QCOMPARE(out.bytesPerSample, 2);
        QCOMPARE(out.size, out.samplesPerChannel * 4);
        if (rate == 48000) {
            // Unchanged: a copy of the oldest chunk.
            QCOMPARE(out.samplesPerChannel, quint64(frames));
            QCOMPARE(std::memcmp(out.data, inputs[0].data(), inputs[0].size() * 2), 0);
        } else {
            // The resampler holds some frames back at first.
            QVERIFY(out.samplesPerChannel < 480);
            QVERIFY(out.samplesPerChannel > 400);
        }
        // 63 remain: a lone source waits again.
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
    }

    void steadyResampling()
    {
        CallsAudioMixer mixer;
        const std::vector<qint16> samples = constant(160, 1000);
        for (int i = 0; i < 70; ++i)
            QVERIFY(mixer.addAudioFrame(chunkOf(samples, 1, 16000, 1)));
        EncodedAudioData out;
        QList<quint64> frames;
        while (mixer.mixAudioFrames(out) == CallsAudioMixer::Mixed)
            frames.append(out.samplesPerChannel);
        QCOMPARE(frames.size(), 7);
        QCOMPARE(frames.last(), quint64(480));
    }

    void unequalHeads()
    {
        testsupport::LogRecorder log;
        CallsAudioMixer mixer;
        const std::vector<qint16> a = constant(480 * 2, 1);
        const std::vector<qint16> b = constant(441 * 2, 2);
        QVERIFY(mixer.addAudioFrame(chunkOf(a, 0, 48000, 2)));
        QVERIFY(mixer.addAudioFrame(chunkOf(b, 1, 48000, 2)));
        EncodedAudioData out;
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Discarded);
        QCOMPARE(log.count("CallsAudioMixer: different frame sizes, discarding them"), 1);
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
        // Both rings were released: equal heads mix again.
        QVERIFY(mixer.addAudioFrame(chunkOf(a, 0, 48000, 2)));
        QVERIFY(mixer.addAudioFrame(chunkOf(a, 1, 48000, 2)));
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Mixed);
    }

    void sampleSums_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("mixed");
        QTest::newRow("both highest") << 32767 << 32767 << 32767;
        QTest::newRow("minus one and zero") << -1 << 0 << -1;
        QTest::newRow("both lowest") << -32768 << -32768 << -32768;
        QTest::newRow("opposite") << 32767 << -32768 << -1;
        QTest::newRow("three and zero") << 3 << 0 << 1;
    }
    void sampleSums()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, mixed);
        CallsAudioMixer mixer;
        const std::vector<qint16> x = constant(960, qint16(a));
        const std::vector<qint16> y = constant(960, qint16(b));
        QVERIFY(mixer.addAudioFrame(chunkOf(x, 0, 48000, 2)));
        QVERIFY(mixer.addAudioFrame(chunkOf(y, 1, 48000, 2)));
        EncodedAudioData out;
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Mixed);
        QCOMPARE(out.samplesPerChannel, quint64(480));
        const auto* s = static_cast<const qint16*>(out.data);
        for (int i = 0; i < 960; ++i)
            QCOMPARE(int(s[i]), mixed);
    }

    void sourcesOutsideTheInputs()
    {
        CallsAudioMixer mixer;
        const std::vector<qint16> x = constant(960, 5);
        QVERIFY(!mixer.addAudioFrame(chunkOf(x, 2, 48000, 2)));
        QVERIFY(!mixer.addAudioFrame(chunkOf(x, -1, 48000, 2)));
        EncodedAudioData out;
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
    }

    void resamplerFailure()
    {
        testsupport::LogRecorder log;
        CallsAudioMixer mixer;
        // More channels than the resampler takes: it can not be opened.
        const std::vector<qint16> wide = constant(160 * 100, 0);
        QVERIFY(!mixer.addAudioFrame(chunkOf(wide, 0, 16000, 100)));
        QCOMPARE(log.count("call recorder: swr_init failed"), 1);
        const std::vector<qint16> fine = constant(960, 7);
        QVERIFY(!mixer.addAudioFrame(chunkOf(fine, 1, 48000, 2)));
        EncodedAudioData out;
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Failed);
        mixer.reset();
        QVERIFY(mixer.addAudioFrame(chunkOf(fine, 0, 48000, 2)));
        QVERIFY(mixer.addAudioFrame(chunkOf(fine, 1, 48000, 2)));
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Mixed);
        QCOMPARE(static_cast<const qint16*>(out.data)[0], qint16(7));
    }
};

QTEST_GUILESS_MAIN(TestCallsAudioMixer)
#include "tst_callsaudiomixer.moc"
