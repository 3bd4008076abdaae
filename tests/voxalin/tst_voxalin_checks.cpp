// The checks a connection makes on frames and audio blocks before they reach
// the host, and the command types that do nothing.
#include <QTest>

#include <vector>

#include "tests/voxalin/voxalinfixture.h"
#include "voxalin/src/log.h"
#include "voxalin/src/rtc_connection.h"

using namespace crv::voxalin;
using namespace voxtest;

namespace {

// All cases point their frames and audio blocks at this buffer. 64 bytes cover the largest size
// declared valid in the tables: a video frame of 27 bytes and an audio block of 8 * 2 * 2 = 32. A
// new row with a bigger accepted size needs a bigger buffer.
const uint8_t kBytes[64] = {};

}  // namespace

// The three data-driven cases follow one pattern: build a fresh connection with its own event
// recorder, hand one frame or block straight to the connection's callback, then compare two
// counts. An accepted input must add one event and no log line, a refused one must add no event
// and exactly one log line. The recorded log spans all rows, so log counts are compared with a
// value taken just before the call.
class TestVoxalinChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cases count log lines, so the recorder has to be installed before the first of them
    // runs.
    void initTestCase() { setLogCallback(&recordLog); }
    void cleanupTestCase() { setLogCallback(nullptr); }
    void videoFrame_data();
    void videoFrame();
    void encodedFrame_data();
    void encodedFrame();
    void audioData_data();
    void audioData();
    void commandsWithoutEffect();
};

// The later rows differ from the accepted first row in one value each, so a failure points at a
// single check.
void TestVoxalinChecks::videoFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("strideV");
    QTest::addColumn<qlonglong>("renderTimeMs");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<bool>("delivered");
    // 5x3 needs 15 + 2 * 3 * 2 = 27 bytes.
    QTest::newRow("odd size, enough bytes") << 5 << 3 << 3 << 0LL << 27ULL << true << true;
    // The chroma height rounds up: 3 luma rows need 2 chroma rows. Rounded down to 1 row, the
    // frame would seem to need 15 + 3 + 3 = 21 bytes, and these 26 would be accepted.
    QTest::newRow("odd size, one byte short") << 5 << 3 << 3 << 0LL << 26ULL << true << false;
    QTest::newRow("no data") << 5 << 3 << 3 << 0LL << 27ULL << false << false;
    QTest::newRow("zero width") << 0 << 3 << 3 << 0LL << 27ULL << true << false;
    // With a V stride of 0 the planes add up to 15 + 3 * 2 = 21 bytes, which fits into 27. The
    // size check alone would let this frame through, so the stride has to be checked by itself.
    QTest::newRow("zero V stride") << 5 << 3 << 0 << 0LL << 27ULL << true << false;
    QTest::newRow("negative render time") << 5 << 3 << 3 << -1LL << 27ULL << true << false;
}

void TestVoxalinChecks::videoFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, strideV);
    QFETCH(qlonglong, renderTimeMs);
    QFETCH(qulonglong, size);
    QFETCH(bool, withData);
    QFETCH(bool, delivered);
    RecordingEvents events;
    RtcConnectionImpl connection(&events, nullptr, RtcConnectionOptions{});
    VideoFrameData frame;
    frame.width = width;
    frame.height = height;
    frame.data = withData ? kBytes : nullptr;
    // Tight strides for a width of 5: 5 bytes of luma, and half of that rounded up, 3, for the
    // chroma planes. They stay the same in the zero width row, so there the width itself has to be
    // refused.
    frame.strideY = 5;
    frame.strideU = 3;
    frame.strideV = strideV;
    frame.renderTimeMs = renderTimeMs;
    frame.size = size;
    const int before = countLog("RtcConnectionImpl::OnVideoFrame() invalid video frame", 2);
    connection.OnVideoFrame(frame);
    QCOMPARE(events.count("frame"), delivered ? 1 : 0);
    QCOMPARE(countLog("RtcConnectionImpl::OnVideoFrame() invalid video frame", 2),
             before + (delivered ? 0 : 1));
}

void TestVoxalinChecks::encodedFrame_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<qlonglong>("timeMs");
    QTest::addColumn<bool>("keyFrame");
    QTest::addColumn<uint>("width");
    QTest::addColumn<bool>("delivered");
    // A delta frame may leave its size at 0 x 0; the third row shows that a key frame may not.
    QTest::newRow("delta frame without size") << 1 << 10ULL << 0LL << false << 0u << true;
    QTest::newRow("key frame with size") << 2 << 10ULL << 5LL << true << 640u << true;
    QTest::newRow("key frame without size") << 2 << 10ULL << 5LL << true << 0u << false;
    // This row and the negative time row change one field of the accepted delta frame, so the
    // missing size cannot be what gets them refused.
    QTest::newRow("no codec") << 0 << 10ULL << 0LL << false << 0u << false;
    QTest::newRow("empty") << 3 << 0ULL << 0LL << false << 0u << false;
    QTest::newRow("negative time") << 1 << 10ULL << -1LL << false << 0u << false;
}

void TestVoxalinChecks::encodedFrame()
{
    QFETCH(int, codec);
    QFETCH(qulonglong, size);
    QFETCH(qlonglong, timeMs);
    QFETCH(bool, keyFrame);
    QFETCH(uint, width);
    QFETCH(bool, delivered);
    RecordingEvents events;
    RtcConnectionImpl connection(&events, nullptr, RtcConnectionOptions{});
    EncodedVideoFrame frame;
    frame.codec = codec;
    frame.data = kBytes;
    frame.size = size;
    frame.timeMs = timeMs;
    frame.keyFrame = keyFrame;
    frame.width = width;
    // The height follows the width, so the one column decides whether the frame has a size: 640
    // gives 640 x 480, and 0 gives 0 x 0.
    frame.height = width ? 480 : 0;
    const int before = countLog("RtcConnectionImpl::OnEncodedVideoFrame() invalid video frame", 2);
    connection.OnEncodedVideoFrame(frame);
    QCOMPARE(events.count("encodedframe"), delivered ? 1 : 0);
    QCOMPARE(countLog("RtcConnectionImpl::OnEncodedVideoFrame() invalid video frame", 2),
             before + (delivered ? 0 : 1));
}

void TestVoxalinChecks::audioData_data()
{
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<qulonglong>("channels");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("16 kHz mono") << 2 << 16000 << 1ULL << true;
    QTest::newRow("48 kHz stereo") << 2 << 48000 << 2ULL << true;
    QTest::newRow("one byte per sample") << 1 << 48000 << 2ULL << false;
    // 16000 is accepted above and 8000 is not, so the lowest accepted rate lies between them; the
    // rows do not pin it down further.
    QTest::newRow("8 kHz") << 2 << 8000 << 1ULL << false;
    // Together with the 48000 row this fixes the upper limit as inclusive: 48000 passes and 48001
    // does not.
    QTest::newRow("above 48 kHz") << 2 << 48001 << 1ULL << false;
    QTest::newRow("no channels") << 2 << 48000 << 0ULL << false;
}

void TestVoxalinChecks::audioData()
{
    QFETCH(int, bytesPerSample);
    QFETCH(int, sampleRate);
    QFETCH(qulonglong, channels);
    QFETCH(bool, delivered);
    RecordingEvents events;
    RtcConnectionImpl connection(&events, nullptr, RtcConnectionOptions{});
    EncodedAudioData data;
    data.data = kBytes;
    data.samplesPerChannel = 8;
    data.channels = channels;
    data.bytesPerSample = bytesPerSample;
    // The size is derived from the other fields, so no row is refused over a size that contradicts
    // them. 48 kHz stereo gives 8 * 2 * 2 = 32 bytes, and the row without channels gives 0.
    data.size = data.samplesPerChannel * channels * static_cast<uint64_t>(bytesPerSample);
    data.sampleRate = sampleRate;
    const int before = countLog("RtcConnectionImpl::OnEncodedVideoFrame() invalid audio data", 2);
    connection.OnEncodedAudioData(data);
    QCOMPARE(events.count("audio"), delivered ? 1 : 0);
    QCOMPARE(countLog("RtcConnectionImpl::OnEncodedVideoFrame() invalid audio data", 2),
             before + (delivered ? 0 : 1));
}

// Commands are passed to handleCommand() directly instead of through the queue, so their effect
// can be checked right after the call, with no waiting.
void TestVoxalinChecks::commandsWithoutEffect()
{
    RecordingEvents events;
    RtcConnectionImpl connection(&events, nullptr, RtcConnectionOptions{});
    // Marks the end of the log so far. Lines of earlier cases stay in the log and must not be
    // counted here.
    const size_t from = logSize();
    RtcCommand unknown;
    unknown.owner = &connection;
    unknown.type = 0;
    connection.handleCommand(unknown);
    QCOMPARE(countLogSince(from, "RtcConnection::handleCommand() unknown command type"), 1);

    // A mute of kind 3 and a type without a meaning do nothing.
    RtcCommand mute;
    mute.owner = &connection;
    mute.type = 10;
    mute.value = 3;
    mute.flag = 1;
    connection.handleCommand(mute);
    RtcCommand eleven;
    eleven.owner = &connection;
    eleven.type = 11;
    connection.handleCommand(eleven);
    // The one added line is that of the unknown type 0. Comparing the whole log size shows that
    // neither the mute nor type 11 logged anything at all.
    QCOMPARE(logSize(), from + 1);
    QCOMPARE(events.size(), size_t(0));
    QVERIFY(!connection.getRenderer(static_cast<VideoRendererType>(4)));
    QVERIFY(!connection.getRenderer(static_cast<VideoRendererType>(-1)));

    // The record mode is kept by the connection and read without a command.
    RtcCommand record;
    record.owner = &connection;
    record.type = 17;
    record.value = VideoLocalRemote;
    record.flag = 1;
    connection.handleCommand(record);
    // The mode and the flag come back through two separate getters: value gives the mode, which
    // the log prints as 3, and a flag of 1 turns encoded recording on.
    QCOMPARE(connection.recordMode(), VideoLocalRemote);
    QVERIFY(connection.isMediaRecordEncoded());
    QCOMPARE(countLogSince(from, "RtcConnection::handleCommand() set media record mode 3"), 1);
}

QTEST_GUILESS_MAIN(TestVoxalinChecks)
#include "tst_voxalin_checks.moc"
