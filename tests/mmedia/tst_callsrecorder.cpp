// The call recorders: their refusals, rings, modes and states, and two
// producer threads feeding one recorder while its worker muxes.

#include "mmedia/callsrecorder.h"
#include "mmedia/callsrecorderworker.h"
#include "tests/mmedia/recorderfeed.h"
#include "tests/support/logrecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

using crv::calls::CallRecord;
using crv::calls::CallsRecorder;
using crv::voxalin::EncodedAudioData;
using crv::voxalin::EncodedVideoFrame;
using crv::voxalin::VideoFrameData;
using testsupport::I420Frame;

namespace {

// Holds a recorder's worker thread, so that records stay queued.
class WorkerGate {
public:
    // Returns once the worker thread is inside the functor and blocked on open_, so a record
    // pushed afterwards stays in the queue. The worker's thread must run an event loop and must
    // not be the caller's, or the wait for entered_ would not end.
    explicit WorkerGate(CallsRecorder* recorder)
    {
        QMetaObject::invokeMethod(
            recorder->worker(),
            [this] {
                entered_.release();
                open_.acquire();
            },
            Qt::QueuedConnection);
        entered_.acquire();
    }
    // Covers a test that leaves early on a failed check: a gate is declared after its recorder, so
    // it is destroyed first and the worker is free again when the recorder goes.
    ~WorkerGate() { open(); }
    void open()
    {
        // The flag allows two calls, one by the test and one by the destructor, while only one
        // permit is released.
        if (!opened_) {
            opened_ = true;
            open_.release();
        }
    }

private:
    QSemaphore entered_;
    QSemaphore open_;
    bool opened_ = false;
};

// The kinds of the queued records, oldest first; the queue is emptied.
QList<qint32> drain(CallsRecorder* recorder)
{
    // takeRecord() hands one record to the functor, and false ends the loop. Records are taken on
    // the caller's thread, so a WorkerGate has to hold the worker; otherwise it would take some of
    // them and the list would be short.
    QList<qint32> kinds;
    while (recorder->takeRecord([&kinds](const CallRecord& r) { kinds.append(r.kind); })) {
    }
    return kinds;
}

// The frame points into bytes and owns nothing, so the array has to outlive its use. The payload
// is no real bitstream: the tests see these frames refused or drained before the worker is let go.
EncodedVideoFrame encodedFrame(const QByteArray& bytes, qint32 track, bool key)
{
    EncodedVideoFrame e;
    e.direction = track;
    e.codec = 1;
    e.width = 320;
    e.height = 240;
    e.data = reinterpret_cast<const uint8_t*>(bytes.constData());
    e.size = quint64(bytes.size());
    e.keyFrame = key;
    e.timeMs = 0;
    return e;
}

// Gives one line per stream with the codec name before the type, such as "opus,audio". A missing
// program, a timeout or a non-zero exit code gives an empty array, which makes the caller's counts
// fail.
QByteArray probeStreams(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                        "stream=codec_type,codec_name", "-of", "csv=p=0", file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

}  // namespace

class TestCallsRecorder : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Each row breaks one rule of init() and names the message expected for it. Mode 4 is one past
    // the largest mode, 3. Shared audio is refused for mode 0 here, while modes 1 and 2 accept it
    // in the tests below.
    void initRefusals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("emptyPath");
        QTest::addColumn<bool>("external");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty path")
            << 1 << true << false << false << "init() locationPath is empty";
        QTest::newRow("incorrect mode")
            << 4 << false << false << false << "init() incorrect mode = 4";
        QTest::newRow("audio only with shared audio")
            << 0 << false << true << false
            << "init() external audio encoding mode is incompatible with audio "
               "only mode";
        QTest::newRow("twice") << 2 << false << false << true << "init() already initialized";
    }
    void initRefusals()
    {
        QFETCH(int, mode);
        QFETCH(bool, emptyPath);
        QFETCH(bool, external);
        QFETCH(bool, twice);
        QFETCH(QString, line);
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(mode);
        const QString path = emptyPath ? QString() : dir.path();
        // The second call has to fail without harm: the unchanged file path shows that no new
        // recording replaced the first.
        if (twice) {
            QVERIFY(recorder.init(path, nullptr, external));
            const QString first = recorder.worker()->filePath();
            QVERIFY(!recorder.init(path, nullptr, external));
            // The first recording goes on.
            QVERIFY(recorder.isInitialised());
            QCOMPARE(recorder.worker()->filePath(), first);
        } else {
            QVERIFY(!recorder.init(path, nullptr, external));
            QVERIFY(!recorder.isInitialised());
        }
        QCOMPARE(log.count(line), 1);
    }

    void fileName_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("kind");
        QTest::newRow("audio only") << 0 << "a/b/c"
                                    << "Audio only";
        QTest::newRow("video local, slash") << 1 << "x/"
                                            << "Video local";
        QTest::newRow("video remote") << 2 << "Call records"
                                      << "Video remote";
        QTest::newRow("local and remote") << 3 << "deep/er/still"
                                          << "Video local+remote";
    }
    void fileName()
    {
        QFETCH(int, mode);
        QFETCH(QString, sub);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        CallsRecorder recorder(mode);
        const QString location = dir.path() + QLatin1Char('/') + sub;
        QVERIFY(recorder.init(location, nullptr, false));
        QVERIFY(QFileInfo(location).isDir());
        const QString file = recorder.worker()->filePath();
        // With "x/" the location already ends in a slash, so adding another before the file name
        // would show here.
        QVERIFY2(!file.contains(QStringLiteral("//")), qPrintable(file));
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(location).absolutePath());
        // The kind is escaped because the "+" in "Video local+remote" would otherwise be read as a
        // quantifier and the name would not match. The pattern is anchored at both ends, so a
        // numbered suffix would fail too.
        const QRegularExpression name(QStringLiteral("^Call Record \\d{4}\\.\\d\\d\\.\\d\\d "
                                                     "\\d\\d\\.\\d\\d\\.\\d\\d \\(") +
                                      QRegularExpression::escape(kind) +
                                      QStringLiteral("\\)\\.mkv$"));
        QVERIFY2(name.match(QFileInfo(file).fileName()).hasMatch(), qPrintable(file));
        // Nothing is written before the header.
        QVERIFY(!QFileInfo::exists(file));
        recorder.reset();
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!recorder.isInitialised());
    }

    // 640x480 in I420 takes 307200 bytes of luma and twice 76800 of chroma, 460800 in all. One
    // byte less, 460799, must be refused, as must a zero luma stride or a negative time.
    void rawFrameRules_data()
    {
        QTest::addColumn<int>("sizeDelta");
        QTest::addColumn<int>("strideY");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("460800 bytes") << 0 << 640 << qint64(0) << true;
        QTest::newRow("one byte less") << -1 << 640 << qint64(0) << false;
        QTest::newRow("stride 0") << 0 << 0 << qint64(0) << false;
        QTest::newRow("negative time") << 0 << 640 << qint64(-1) << false;
    }
    void rawFrameRules()
    {
        QFETCH(int, sizeDelta);
        QFETCH(int, strideY);
        QFETCH(qint64, time);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(1);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        // Without the gate the worker could take the accepted frame before pendingRecords() is
        // read, and the count of 1 would depend on timing.
        WorkerGate gate(&recorder);
        I420Frame frame(640, 480, 0);
        QCOMPARE(frame.record.size, quint64(460800));
        frame.record.size = quint64(qint64(frame.record.size) + sizeDelta);
        frame.record.strideY = strideY;
        frame.record.renderTimeMs = time;
        QCOMPARE(recorder.recordVideoFrame(frame.record), accepted);
        QCOMPARE(recorder.pendingRecords(), accepted ? 1 : 0);
        QCOMPARE(log.count("CallsRecorder::enqueueVideoRecord() invalid video frame"),
                 accepted ? 0 : 1);
        gate.open();
        recorder.reset();
    }

    void videoRing()
    {
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(1);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        WorkerGate gate(&recorder);
        I420Frame big(640, 480, 0);
        for (int i = 0; i < 16; ++i) {
            big.record.renderTimeMs = i * 66;
            QVERIFY(recorder.recordVideoFrame(big.record));
        }
        QCOMPARE(log.count("video buffers resized to 460800 bytes"), 1);
        // The ring has 16 slots, so the 17th raw frame is refused outright and leaves no trace
        // record: the count stays at 16. Encoded video behaves differently, see encodedRing().
        QVERIFY(!recorder.recordVideoFrame(big.record));
        QCOMPARE(log.count("CallsRecorder::enqueueVideoRecord() video buffers queue is full"), 1);
        QCOMPARE(recorder.pendingRecords(), 16);
        // A new size replaces the ring with the frames queued in it.
        I420Frame small(320, 240, 0);
        // 320x240 needs 115200 bytes, less than the old slots have, and the ring is still
        // replaced. A sender that wants its waiting frames written has to let the queue run empty
        // before it changes the size.
        QVERIFY(recorder.recordVideoFrame(small.record));
        QCOMPARE(log.count("video buffers resized to 115200 bytes"), 1);
        QCOMPARE(recorder.pendingRecords(), 1);
        QVERIFY(recorder.recordVideoFrame(small.record));
        QCOMPARE(log.count("video buffers resized to"), 2);
        // A frame of another track is not this mode's.
        I420Frame remote(320, 240, 1);
        QVERIFY(!recorder.recordVideoFrame(remote.record));
        QCOMPARE(log.count("recordVideoFrame() incorrect record mode"), 1);
        // Encoded frames are refused with shared audio only.
        QCOMPARE(drain(&recorder),
                 QList<qint32>({CallRecord::RawVideoFrame, CallRecord::RawVideoFrame}));
        gate.open();
        recorder.reset();
    }

    void encodedRing()
    {
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(3);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        WorkerGate gate(&recorder);
        const QByteArray bytes(1000, 'v');
        // Mode 3 takes both tracks into one ring, here alternating 0 and 1, with a key frame
        // first. The slots are 524288 bytes although a payload has 1000.
        for (int i = 0; i < 16; ++i)
            QVERIFY(recorder.recordVideoFrame(encodedFrame(bytes, i % 2, i == 0)));
        QCOMPARE(log.count("video buffers resized to 524288 bytes"), 1);
        // A lost encoded frame leaves one trace, not one per frame.
        QVERIFY(recorder.recordVideoFrame(encodedFrame(bytes, 1, false)));
        // The call above found the ring full and still returned true, because a VideoDropped
        // record was queued for it. With that trace waiting, a further loss is refused, even on
        // the other track, so 16 frames and one trace make 17.
        QVERIFY(!recorder.recordVideoFrame(encodedFrame(bytes, 0, false)));
        QCOMPARE(recorder.pendingRecords(), 17);
        // A key frame without dimensions is invalid, and also lost.
        EncodedVideoFrame flat = encodedFrame(bytes, 0, true);
        flat.width = 0;
        // Emptying the queue also removes the trace, so the loss of the flat frame can leave a new
        // one. That is why the call below returns true for an invalid frame: true means that a
        // record was queued, not that the frame was kept.
        QList<qint32> kinds = drain(&recorder);
        QCOMPARE(kinds.size(), 17);
        QCOMPARE(kinds.last(), qint32(CallRecord::VideoDropped));
        QVERIFY(recorder.recordVideoFrame(flat));
        QCOMPARE(log.count("CallsRecorder::enqueueVideoRecord() invalid video frame"), 1);
        QCOMPARE(drain(&recorder), QList<qint32>({CallRecord::VideoDropped}));
        gate.open();
        recorder.reset();

        CallsRecorder shared(2);
        QVERIFY(shared.init(dir.path(), nullptr, true));
        QVERIFY(!shared.recordVideoFrame(encodedFrame(bytes, 1, true)));
        QCOMPARE(log.count("failed since external audio encoding mode is incompatible with "
                           "encoded video recording (only raw video)"),
                 1);
        shared.reset();
    }

    void audioRing_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bytesPerSample");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("48 kHz") << 48000 << 2 << true;
        QTest::newRow("16 kHz") << 16000 << 2 << true;
        QTest::newRow("8 kHz") << 8000 << 2 << false;
        QTest::newRow("4 bytes per sample") << 48000 << 4 << false;
    }
    void audioRing()
    {
        QFETCH(int, rate);
        QFETCH(int, bytesPerSample);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        WorkerGate gate(&recorder);
        std::vector<qint16> samples(960, 3);
        EncodedAudioData chunk = testsupport::pcmChunk(samples.data(), 480, 2, rate, 0);
        chunk.bytesPerSample = bytesPerSample;
        const int before = log.lines().size();
        QCOMPARE(recorder.recordAudioData(chunk), accepted);
        if (!accepted) {
            // Unlike a bad video frame, a chunk of an unsupported format is refused without a log
            // line.
            QCOMPARE(log.lines().size(), before);
            QCOMPARE(recorder.pendingRecords(), 0);
            return;
        }
        // One chunk is queued already, so 127 more fill the 128 slots. The next call finds no slot
        // yet returns true, since it queues an AudioDropped record: 128 + 1 = 129. A caller cannot
        // tell a lost chunk from the result and has to wait for room beforehand.
        for (int i = 1; i < 128; ++i)
            QVERIFY(recorder.recordAudioData(chunk));
        QVERIFY(recorder.recordAudioData(chunk));
        QCOMPARE(log.count("CallsRecorder::recordAudioData() audio buffers queue is full"), 1);
        const QList<qint32> kinds = drain(&recorder);
        QCOMPARE(kinds.size(), 129);
        QCOMPARE(kinds.count(CallRecord::AudioChunk), 128);
        QCOMPARE(kinds.last(), qint32(CallRecord::AudioDropped));
        gate.open();
        recorder.reset();
    }

    void refusalsWhenNotRecording()
    {
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        CallsRecorder recorder(1);
        I420Frame frame(320, 240, 0);
        QVERIFY(!recorder.recordVideoFrame(frame.record));
        QCOMPARE(log.count("recordVideoFrame() recorder is not initialized"), 1);
        std::vector<qint16> samples(960, 3);
        QVERIFY(!recorder.recordAudioData(testsupport::pcmChunk(samples.data(), 480, 2, 48000, 0)));
        QCOMPARE(log.count("recordAudioData() recorder is not initialized"), 1);
        QVERIFY(recorder.init(dir.path(), nullptr, true));
        QVERIFY(!recorder.recordAudioData(testsupport::pcmChunk(samples.data(), 480, 2, 48000, 0)));
        QCOMPARE(log.count("recordAudioData() failed since recorder is in external "
                           "audio encoding "
                           "mode"),
                 1);
        recorder.reset();
    }

    // instance() gives a shared recorder for modes 0 to 3, the same one on a second call, and null
    // outside that range.
    void stateNineResets()
    {
        QTemporaryDir dir;
        testsupport::LogRecorder log;
        QVERIFY(CallsRecorder::instance(4) == nullptr);
        QVERIFY(CallsRecorder::instance(-1) == nullptr);
        CallsRecorder* audio = CallsRecorder::instance(0);
        QCOMPARE(CallsRecorder::instance(0), audio);
        QCOMPARE(audio->mode(), 0);
        QVERIFY(audio->init(dir.path(), nullptr, false));
        QVERIFY(CallsRecorder::instance(1)->init(dir.path(), nullptr, true));
        // Created but not initialised, so state 9 has to log two resets, not three. The recorder
        // objects survive that state and are still used after it; only their recordings end.
        CallsRecorder::instance(2);
        CallsRecorder::notifyCallState(3);
        QVERIFY(audio->isInitialised());
        CallsRecorder::notifyCallState(9);
        QVERIFY(!audio->isInitialised());
        QVERIFY(!CallsRecorder::instance(1)->isInitialised());
        QCOMPARE(log.count("calls:recoder - reset"), 2);
        for (int i = 0; i < CallsRecorder::kCount; ++i)
            CallsRecorder::deleteInstance(i);
    }

    void twoProducers()
    {
        QTemporaryDir dir;
        CallsRecorder recorder(3);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        bool okA = true;
        bool okB = true;
        // Each producer plays one side for 300 chunks of 10 ms: 160 mono samples for side 0, 960
        // interleaved ones for side 1. Every fourth chunk brings a frame, 75 a side from 0 to 2960
        // ms. A failed QVERIFY would return from the lambda alone, so results travel in one flag
        // per thread, read after join().
        auto produce = [&recorder](qint32 side, qint32 rate, quint64 channels, bool* ok) {
            I420Frame frame(160, 120, side, quint8(60 + side * 100));
            const quint64 frames = quint64(rate / 100);
            std::vector<qint16> samples(frames * channels, qint16(1000 * (side + 1)));
            for (int i = 0; i < 300 && *ok; ++i) {
                if (i % 4 == 0) {
                    frame.record.renderTimeMs = i * 10;
                    *ok = testsupport::pushFrame(&recorder, frame.record);
                }
                *ok = *ok && testsupport::waitForRoom(&recorder, 100) &&
                      recorder.recordAudioData(
                          testsupport::pcmChunk(samples.data(), frames, channels, rate, side));
            }
        };
        std::thread a(produce, 0, 16000, 1, &okA);
        std::thread b(produce, 1, 48000, 2, &okB);
        // Both threads are joined before the first check that can return, because destroying a
        // joinable std::thread ends the program.
        a.join();
        b.join();
        QVERIFY(okA);
        QVERIFY(okB);
        // The queue runs empty before reset(), so the probed file does not depend on what a reset
        // does with waiting records.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        recorder.reset();
        const QByteArray streams = probeStreams(file);
        // One video stream for each track, but a single Opus stream into which both audio sources
        // are mixed.
        QCOMPARE(streams.count("video"), 2);
        QCOMPARE(streams.count("opus,audio"), 1);
    }
};

QTEST_GUILESS_MAIN(TestCallsRecorder)
#include "tst_callsrecorder.moc"
