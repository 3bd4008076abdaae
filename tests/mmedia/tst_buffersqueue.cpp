// The ring of audio blocks and the mixer's two-input state around it.

#include "mmedia/buffersqueue.h"
#include "mmedia/callsaudiomixer.h"

#include <QTest>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

using crv::calls::BuffersQueue;
using crv::calls::CallsAudioMixer;
using crv::calls::MixerAudioState;
using crv::voxalin::EncodedAudioData;

namespace {

constexpr quint32 kBlocks = 128;
constexpr quint32 kBlockBytes = 3840;

// The bytes of the n-th pushed block: its number, then a pattern.
QByteArray blockBytes(int n, int length)
{
    QByteArray bytes(length, char(n * 7 + 1));
    const int head = qMin(length, int(sizeof(n)));
    std::memcpy(bytes.data(), &n, size_t(head));
    return bytes;
}

EncodedAudioData chunkOf(const std::vector<qint16>& samples, qint32 direction, qint32 rate,
                         quint64 channels)
{
    EncodedAudioData c;
    c.direction = direction;
    c.data = samples.data();
    c.size = samples.size() * 2;
    c.samplesPerChannel = samples.size() / channels;
    c.bytesPerSample = 2;
    c.channels = channels;
    c.sampleRate = rate;
    return c;
}

}  // namespace

class TestBuffersQueue : public QObject {
    Q_OBJECT

private slots:
    // Every row is a list of steps run on one queue, each with its outcome:
    //   "N*op"       the step N times
    //   "setup C B"  init with C blocks of B bytes
    //   "push"       a block of the queue's size is taken ("push!": refused)
    //   "big!"       a block one byte over the size is refused
    //   "pop"        the oldest block reaches the consumer ("pop!": refused,
    //                the consumer is not called; "pop~": no consumer given)
    //   "full", "empty", "ready" (and "!full", "!empty", "!ready")
    //   "teardown", "rewind"
    void steps_data()
    {
        QTest::addColumn<QStringList>("steps");
        const QString setUp = QStringLiteral("setup 128 3840");
        QTest::newRow("128 pushes fill, the next is refused, one pop frees one")
            << QStringList{setUp, "127*push", "!full", "push", "full", "push!",
                           "pop", "!full",    "push",  "full", "push!"};
        QTest::newRow("first in, first out across the wrap")
            << QStringList{setUp, "128*push", "100*pop", "100*push", "128*pop", "empty", "pop!"};
        QTest::newRow("pop on an empty queue calls no consumer")
            << QStringList{setUp, "empty", "pop!", "push", "pop", "pop!", "empty"};
        QTest::newRow("pop without a consumer")
            << QStringList{setUp, "3*push", "pop~", "pop", "pop~", "empty"};
        QTest::newRow("a block over the size is refused")
            << QStringList{setUp, "big!", "empty", "push", "big!", "pop", "empty"};
        QTest::newRow("a full queue refuses a block over the size too")
            << QStringList{"setup 2 16", "2*push", "big!", "full", "2*pop"};
        QTest::newRow("nothing works before set-up")
            << QStringList{"!ready", "push!", "pop!", "!full", "empty"};
        QTest::newRow("after teardown push and pop fail until set-up")
            << QStringList{setUp,   "5*push", "teardown", "!ready", "push!", "pop!", "!full",
                           "empty", setUp,    "ready",    "empty",  "push",  "pop",  "empty"};
        QTest::newRow("teardown of a full queue, then a smaller set-up")
            << QStringList{setUp,    "128*push", "teardown", "!full", "setup 2 8",
                           "2*push", "full",     "push!",    "2*pop"};
        QTest::newRow("set-up on a ready queue changes nothing")
            << QStringList{setUp,   "3*push",   "setup 4 16", "ready", "3*pop",
                           "empty", "128*push", "full",       "push!", "128*pop"};
        QTest::newRow("rewind drops what waits and starts at the first block") << QStringList{
            setUp, "5*push", "3*pop", "rewind", "empty", "!full", "pop!", "push", "pop", "empty"};
        QTest::newRow("rewind of a full queue") << QStringList{
            setUp, "128*push", "rewind", "!full", "empty", "128*push", "full", "128*pop"};
        QTest::newRow("rewind before set-up and after teardown does nothing") << QStringList{
            "rewind", "!ready", "push!", setUp, "push", "teardown", "rewind", "!ready", "pop!"};
    }
    void steps()
    {
        QFETCH(QStringList, steps);
        BuffersQueue queue;
        // What the queue holds: the numbers of the waiting blocks.
        std::deque<int> waiting;
        // Where each ring index was found, to see pushes land in ring order.
        std::map<quint32, const quint8*> blockAt;
        quint32 writeIndex = 0;
        quint32 capacity = 0;
        int pushed = 0;
        for (const QString& step : steps) {
            int times = 1;
            QString op = step;
            if (const qsizetype star = step.indexOf('*'); star > 0) {
                times = step.left(star).toInt();
                op = step.mid(star + 1);
            }
            for (int t = 0; t < times; ++t) {
                const QByteArray where =
                    (step + QStringLiteral(" #") + QString::number(t)).toUtf8();
                if (op.startsWith("setup ")) {
                    const QStringList args = op.split(' ');
                    const bool wasReady = queue.isReady();
                    queue.init(args[1].toUInt(), args[2].toUInt());
                    if (!wasReady) {
                        capacity = args[1].toUInt();
                        writeIndex = 0;
                        blockAt.clear();
                    }
                    QVERIFY2(queue.isReady(), where);
                    QCOMPARE(queue.capacity(), capacity);
                } else if (op == "push" || op == "push!") {
                    const bool accepted = op == "push";
                    const int length = int(queue.bufferSize() ? queue.bufferSize() : 16);
                    const QByteArray bytes = blockBytes(pushed, length);
                    BuffersQueue::Slot* slot = queue.push(bytes.constData(), quint64(length));
                    QVERIFY2((slot != nullptr) == accepted, where);
                    if (!slot)
                        continue;
                    QCOMPARE(slot->size, quint32(length));
                    QVERIFY(slot->valid);
                    const quint32 index = writeIndex++ % capacity;
                    if (const auto it = blockAt.find(index); it != blockAt.end())
                        QVERIFY2(it->second == slot->data.get(), where);
                    else
                        blockAt[index] = slot->data.get();
                    waiting.push_back(pushed++);
                } else if (op == "big!") {
                    const int length = int(queue.bufferSize()) + 1;
                    const QByteArray bytes = blockBytes(pushed, length);
                    QVERIFY2(!queue.push(bytes.constData(), quint64(length)), where);
                } else if (op == "pop" || op == "pop!") {
                    int calls = 0;
                    const BuffersQueue::Slot* seen = nullptr;
                    QByteArray got;
                    const bool ok = queue.pop([&](const BuffersQueue::Slot& slot) {
                        ++calls;
                        seen = &slot;
                        QVERIFY(slot.valid);
                        got = QByteArray(reinterpret_cast<const char*>(slot.data.get()),
                                         qsizetype(slot.size));
                    });
                    QVERIFY2(ok == (op == "pop"), where);
                    QCOMPARE(calls, ok ? 1 : 0);
                    if (!ok)
                        continue;
                    QVERIFY2(!waiting.empty(), where);
                    QCOMPARE(got, blockBytes(waiting.front(), int(queue.bufferSize())));
                    waiting.pop_front();
                    // Released once the consumer has had it.
                    QVERIFY(!seen->valid);
                    QCOMPARE(seen->size, quint32(0));
                } else if (op == "pop~") {
                    QVERIFY2(queue.pop(), where);
                    QVERIFY2(!waiting.empty(), where);
                    waiting.pop_front();
                } else if (op == "teardown") {
                    queue.clear();
                    waiting.clear();
                } else if (op == "rewind") {
                    queue.rewind();
                    if (queue.isReady()) {
                        waiting.clear();
                        writeIndex = 0;
                    }
                } else if (op == "full" || op == "!full") {
                    QVERIFY2(queue.isFull() == (op == "full"), where);
                } else if (op == "empty" || op == "!empty") {
                    QVERIFY2(queue.isEmpty() == (op == "empty"), where);
                } else if (op == "ready" || op == "!ready") {
                    QVERIFY2(queue.isReady() == (op == "ready"), where);
                } else {
                    QFAIL(qPrintable("unknown step " + step));
                }
            }
        }
    }

    void stateSetUpAndTeardown()
    {
        MixerAudioState state;
        state.setUp();
        for (const MixerAudioState::Input& in : state.inputs) {
            QVERIFY(in.frames.isEmpty());
            QVERIFY(!in.resampler);
            QVERIFY(in.ring.isReady());
            QVERIFY(in.ring.isEmpty());
            QCOMPARE(in.ring.capacity(), kBlocks);
            QCOMPARE(in.ring.bufferSize(), kBlockBytes);
        }
        const QByteArray block = blockBytes(1, int(kBlockBytes));
        QVERIFY(state.inputs[1].ring.push(block.constData(), kBlockBytes));
        state.tearDown();
        for (MixerAudioState::Input& in : state.inputs) {
            QVERIFY(!in.ring.isReady());
            QVERIFY(!in.ring.push(block.constData(), kBlockBytes));
            QVERIFY(!in.ring.pop());
        }
        // Set up again, both rings take blocks.
        state.setUp();
        for (MixerAudioState::Input& in : state.inputs)
            QVERIFY(in.ring.push(block.constData(), kBlockBytes));
    }

    // Chunks are added to each input of a mixer, some of them mixed away,
    // then the mixer is reset.
    void stateReset_data()
    {
        QTest::addColumn<int>("chunksA");
        QTest::addColumn<int>("chunksB");
        QTest::addColumn<int>("mixes");
        QTest::addColumn<bool>("resampleB");
        QTest::addColumn<bool>("readyA");
        QTest::addColumn<bool>("readyB");
        QTest::newRow("nothing ever queued") << 0 << 0 << 0 << false << true << true;
        QTest::newRow("data waiting in both") << 3 << 2 << 0 << false << false << false;
        QTest::newRow("data waiting in one") << 0 << 5 << 0 << false << true << false;
        QTest::newRow("full ring in one") << 128 << 0 << 0 << false << false << true;
        QTest::newRow("both mixed away") << 2 << 2 << 2 << false << true << true;
        QTest::newRow("one left after mixing") << 2 << 1 << 1 << false << false << true;
        QTest::newRow("resampled, waiting") << 1 << 4 << 0 << true << false << false;
        QTest::newRow("resampled, mixed away") << 1 << 1 << 1 << true << true << true;
    }
    void stateReset()
    {
        QFETCH(int, chunksA);
        QFETCH(int, chunksB);
        QFETCH(int, mixes);
        QFETCH(bool, resampleB);
        QFETCH(bool, readyA);
        QFETCH(bool, readyB);
        CallsAudioMixer mixer;
        const std::vector<qint16> a(960, 1000);
        // 10 ms at 16 kHz mono is 480 frames once resampled, like 10 ms of `a`.
        const std::vector<qint16> b(resampleB ? 160 : 960, 3000);
        for (int i = 0; i < chunksA; ++i)
            QVERIFY(mixer.addAudioFrame(chunkOf(a, 0, 48000, 2)));
        for (int i = 0; i < chunksB; ++i)
            QVERIFY(
                mixer.addAudioFrame(resampleB ? chunkOf(b, 1, 16000, 1) : chunkOf(b, 1, 48000, 2)));
        EncodedAudioData out;
        for (int i = 0; i < mixes; ++i)
            QVERIFY(mixer.mixAudioFrames(out) != CallsAudioMixer::NotReady);
        QCOMPARE(mixer.state().inputs[1].resampler != nullptr, resampleB);

        mixer.reset();
        const std::array<bool, 2> ready{readyA, readyB};
        for (size_t d = 0; d < 2; ++d) {
            const MixerAudioState::Input& in = mixer.state().inputs[d];
            QVERIFY(in.frames.isEmpty());
            QVERIFY(in.ring.isEmpty());
            QVERIFY(!in.resampler);
            QCOMPARE(in.ring.isReady(), ready[d]);
            if (in.ring.isReady()) {
                QCOMPARE(in.ring.capacity(), kBlocks);
                QCOMPARE(in.ring.bufferSize(), kBlockBytes);
            }
        }
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);

        // Nothing of before comes back: one new chunk each mixes to their mean.
        const std::vector<qint16> x(960, 100);
        const std::vector<qint16> y(960, 301);
        QVERIFY(mixer.addAudioFrame(chunkOf(x, 0, 48000, 2)));
        QVERIFY(mixer.addAudioFrame(chunkOf(y, 1, 48000, 2)));
        for (const MixerAudioState::Input& in : mixer.state().inputs) {
            QVERIFY(in.ring.isReady());
            QCOMPARE(in.frames.size(), 1);
        }
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::Mixed);
        QCOMPARE(out.samplesPerChannel, quint64(480));
        const auto* s = static_cast<const qint16*>(out.data);
        QCOMPARE(s[0], qint16(200));
        QCOMPARE(s[959], qint16(200));
        QCOMPARE(mixer.mixAudioFrames(out), CallsAudioMixer::NotReady);
    }
};

QTEST_GUILESS_MAIN(TestBuffersQueue)
#include "tst_buffersqueue.moc"
