// Files written by the call recorders, checked with the ffprobe and ffmpeg
// programs. The media come from FFmpeg's lavfi sources.

#include "mmedia/callsrecorder.h"
#include "mmedia/callsrecorderworker.h"
#include "tests/mmedia/recorderfeed.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using crv::calls::CallsRecorder;
using crv::voxalin::EncodedVideoFrame;
using testsupport::I420Frame;

namespace {

// Succeeds only on a normal exit with code 0 within two minutes. On failure *out is left as it
// was, so callers must check the result first. exitCode() means nothing after a crash, hence the
// test of exitStatus() before it.
bool run(const QString& program, const QStringList& arguments, QByteArray* out)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *out = p.readAllStandardOutput();
    return true;
}

// A failed run gives an empty object. Chains of value() on it end in empty arrays and zeros, so a
// caller's comparison fails instead of the test crashing.
QJsonObject probe(const QString& file, const QStringList& what)
{
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             QStringList{"-v", "error", "-of", "json"} + what + QStringList{file}, &out))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}

QJsonArray streamsOf(const QString& file)
{
    return probe(file, {"-show_streams", "-show_format"}).value("streams").toArray();
}

// Samples of a generated signal, as 16-bit PCM.
std::vector<qint16> pcm(double frequency, int rate, int channels, double seconds)
{
    // The samples pass through a file in a temporary directory that is removed on return. An empty
    // vector reports failure, which the callers' size checks catch: 5 s at 16000 Hz mono must give
    // 80000 samples, at 48000 Hz stereo 480000.
    QTemporaryDir dir;
    const QString out = dir.filePath("tone.raw");
    const bool made =
        testsupport::makeMedia({"-f", "lavfi", "-i",
                                QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                                    .arg(frequency)
                                    .arg(rate)
                                    .arg(seconds),
                                "-ac", QString::number(channels), "-f", "s16le"},
                               out);
    QFile f(out);
    if (!made || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<qint16> samples(size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// Raw I420 pictures of the test pattern, one after the other.
QByteArray pictures(const QString& size, int count, int rate)
{
    // The source is asked for count / rate seconds, 45 pictures at 15 a second being 3 s; the cast
    // keeps the division from being done in integers.
    QTemporaryDir dir;
    const QString out = dir.filePath("pictures.yuv");
    if (!testsupport::makeMedia(testsupport::testPicture(size, double(count) / rate, rate) +
                                    QStringList{"-pix_fmt", "yuv420p", "-f", "rawvideo"},
                                out))
        return QByteArray();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Packet {
    QByteArray bytes;
    bool key = false;
    qint64 timeMs = 0;
};

// The packets of an encoded test pattern, demuxed as the call library would
// hand them over.
QList<Packet> encodedPackets(const QStringList& codec, const QString& container, int seconds)
{
    // With a key picture at least every 15, two seconds give about 30 packets. An empty list
    // reports failure.
    QList<Packet> packets;
    QTemporaryDir dir;
    const QString out = dir.filePath("encoded." + container);
    if (!testsupport::makeMedia(testsupport::testPicture("320x240", seconds, 15) + codec +
                                    QStringList{"-g", "15", "-f", container},
                                out))
        return packets;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, out.toUtf8().constData(), nullptr, nullptr) < 0)
        return packets;
    avformat_find_stream_info(input, nullptr);
    const AVRational base = input->streams[0]->time_base;
    AVPacket* packet = av_packet_alloc();
    qint64 index = 0;
    while (av_read_frame(input, packet) >= 0) {
        Packet p;
        // The constructor copies the bytes. It has to, since av_packet_unref() gives the packet's
        // buffer back before the next read.
        p.bytes = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
        p.key = packet->flags & AV_PKT_FLAG_KEY;
        // A raw H.264 stream can have packets without a timestamp. Their time then comes from
        // their place at 15 pictures a second: 0, 66, 133 ms.
        p.timeMs = packet->pts != AV_NOPTS_VALUE
                       ? av_rescale_q(packet->pts, base, AVRational{1, 1000})
                       : index * 1000 / 15;
        packets.append(p);
        ++index;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return packets;
}

// The power of one frequency in the samples, from a two-value recurrence instead of a full
// transform. The callers compare results for the same samples only. With no samples the result is
// not a number, and a comparison with it fails.
double goertzel(const std::vector<qint16>& samples, double frequency, int rate)
{
    const double w = 2 * M_PI * frequency / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (qint16 x : samples) {
        const double s0 = double(x) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(samples.size());
}

// The EBML document type of a file: "webm" or "matroska".
QByteArray docType(const QString& file)
{
    // The type is a plain string near the start of the file, so a look at the first 64 bytes
    // replaces a parser.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray head = f.read(64);
    if (head.contains("webm"))
        return "webm";
    if (head.contains("matroska"))
        return "matroska";
    return QByteArray();
}

QString artifactsDir()
{
    const QString dir =
        qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS", BRIVOLA_TEST_ARTIFACTS_DEFAULT);
    QDir().mkpath(dir);
    return dir;
}

// Feeds 10 ms chunks of the two sources until either runs out.
bool feedAudio(CallsRecorder* recorder, const std::vector<qint16>& a, int rateA, int channelsA,
               const std::vector<qint16>& b, int rateB, int channelsB, int chunks)
{
    // A chunk of 10 ms has rate / 100 frames, 160 at 16000 Hz and 480 at 48000 Hz. Offsets count
    // samples, so the channels come in as well: chunk 2 of a 48 kHz stereo source starts at sample
    // 2 * 480 * 2 = 1920. A vector that is not empty must reach to the last chunk, 500 * 960 =
    // 480000 samples in audioOnly().
    const quint64 framesA = quint64(rateA / 100);
    const quint64 framesB = quint64(rateB / 100);
    for (int i = 0; i < chunks; ++i) {
        // A full audio queue drops a chunk while recordAudioData() still returns true, so a loss
        // would show only later in the file. Waiting with a limit of 100, below the 128 slots,
        // prevents it.
        if (!testsupport::waitForRoom(recorder, 100))
            return false;
        if (!a.empty() && !recorder->recordAudioData(
                              testsupport::pcmChunk(a.data() + i * framesA * quint64(channelsA),
                                                    framesA, quint64(channelsA), rateA, 0)))
            return false;
        if (!b.empty() && !recorder->recordAudioData(
                              testsupport::pcmChunk(b.data() + i * framesB * quint64(channelsB),
                                                    framesB, quint64(channelsB), rateB, 1)))
            return false;
    }
    return true;
}

// Feeds `seconds` of a 440 Hz tone in 10 ms chunks of one source.
bool feedTone(CallsRecorder* recorder, double seconds)
{
    // The 10 s tone is generated on the first call and reused by later ones. It has 960000
    // samples, enough for 1000 chunks; the size test refuses a longer feed and also a tone that
    // could not be made.
    static const std::vector<qint16> tone = pcm(440, 48000, 2, 10);
    const int chunks = int(seconds * 100);
    if (tone.size() < size_t(chunks) * 960)
        return false;
    for (int i = 0; i < chunks; ++i) {
        if (!testsupport::waitForRoom(recorder, 100) ||
            !recorder->recordAudioData(
                testsupport::pcmChunk(tone.data() + size_t(i) * 960, 480, 2, 48000, 1)))
            return false;
    }
    return true;
}

double durationOf(const QString& file)
{
    return probe(file, {"-show_format"})
        .value("format")
        .toObject()
        .value("duration")
        .toString()
        .toDouble();
}

// What ffmpeg reports while decoding the whole file; empty when clean.
QByteArray decodeErrors(const QString& file)
{
    // The output is decoded and thrown away, which leaves just the messages. A fixed text is added
    // for a non-zero exit code, so that a silent failure does not look like an empty, good result.
    QProcess p;
    p.start(testsupport::ffmpegProgram(), {"-v", "error", "-i", file, "-f", "null", "-"});
    if (!p.waitForFinished(120000))
        return "ffmpeg did not finish";
    return p.readAllStandardError() + (p.exitCode() != 0 ? "exit code" : "");
}

// Lowers the process's largest file size for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // the write fails with an error instead, much as on a full disk. This is set before the
        // limit is lowered, and the limit is lifted before the old handler returns.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the saved values keeps the hard limit. Lowering that as well could not be
        // undone by an unprivileged process.
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace

class TestCallsRecordFiles : public QObject {
    Q_OBJECT

private slots:
    // The recorders from instance() outlive a test function, also one that stopped at a failed
    // check. They are deleted before the posted events are sent, so that deferred deletes they
    // cause are carried out in the same pass.
    void cleanup()
    {
        for (int i = 0; i < CallsRecorder::kCount; ++i)
            CallsRecorder::deleteInstance(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void audioOnly()
    {
        const std::vector<qint16> low = pcm(440, 16000, 1, 5);
        const std::vector<qint16> high = pcm(880, 48000, 2, 5);
        QCOMPARE(low.size(), size_t(80000));
        QCOMPARE(high.size(), size_t(480000));
        QTemporaryDir dir;
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        QVERIFY(feedAudio(&recorder, low, 16000, 1, high, 48000, 2, 500));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        // Shorter than the tail: nothing reaches the disk before the end.
        QVERIFY(!QFileInfo::exists(file));
        recorder.reset();
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(docType(file), QByteArray("webm"));
        const QJsonObject info = probe(file, {"-show_streams", "-show_format"});
        const QJsonArray streams = info.value("streams").toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject audio = streams[0].toObject();
        QCOMPARE(audio.value("codec_name").toString(), QString("opus"));
        QCOMPARE(audio.value("sample_rate").toString(), QString("48000"));
        QCOMPARE(audio.value("channels").toInt(), 2);
        const double duration =
            info.value("format").toObject().value("duration").toString().toDouble();
        QVERIFY2(std::abs(duration - 5.0) <= 0.1, qPrintable(QString::number(duration)));
        QByteArray decoded;
        QVERIFY(run(testsupport::ffmpegProgram(),
                    {"-v", "error", "-i", file, "-ac", "1", "-ar", "48000", "-f", "s16le", "-"},
                    &decoded));
        std::vector<qint16> mono(size_t(decoded.size() / 2));
        std::memcpy(mono.data(), decoded.constData(), mono.size() * 2);
        const double at440 = goertzel(mono, 440, 48000);
        const double at880 = goertzel(mono, 880, 48000);
        // 1300 Hz is in neither source and serves as the floor. Each tone has to carry more than
        // 100 times its power, which shows that both sources reached the mix.
        const double elsewhere = goertzel(mono, 1300, 48000);
        QVERIFY2(at440 > 100 * elsewhere, qPrintable(QString::number(at440 / elsewhere)));
        QVERIFY2(at880 > 100 * elsewhere, qPrintable(QString::number(at880 / elsewhere)));
    }

    void tailMovesInHalves()
    {
        QTemporaryDir dir;
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        // The tail holds the newest bytes of the file in memory. When its 131072 bytes are full,
        // the older half of 65536 goes to disk.
        QCOMPARE(recorder.worker()->tailCapacity(), 131072);
        const QString file = recorder.worker()->filePath();
        // Noise keeps the encoder at its full rate.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-20000, 20000);
        std::vector<qint16> samples(960 * 100);
        for (qint16& s : samples)
            s = qint16(noise(random));
        int chunks = 0;
        // Stops when the file appears, or at 6000 chunks, one minute of audio, so that a recorder
        // that writes nothing fails the check below instead of running on.
        while (!QFileInfo::exists(file) && chunks < 6000) {
            QVERIFY(testsupport::waitForRoom(&recorder, 50));
            QVERIFY(recorder.recordAudioData(
                testsupport::pcmChunk(samples.data() + (chunks % 100) * 960, 480, 2, 48000, 1)));
            ++chunks;
        }
        QVERIFY(QFileInfo::exists(file));
        // The first half of the full tail, no more.
        QTRY_COMPARE(QFileInfo(file).size(), qint64(65536));
        // More than 10 s of audio must fit before the first write. Since 131072 bytes in 10 s is
        // about 105 kbit/s, an earlier file would mean a higher rate than that or a write before
        // the tail was full.
        QVERIFY2(chunks > 1000, qPrintable(QString::number(chunks)));
        recorder.reset();
        QVERIFY(QFileInfo(file).size() > 65536);
        const QJsonArray streams = streamsOf(file);
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams[0].toObject().value("codec_name").toString(), QString("opus"));
    }

    void localVideoWithSharedAudio()
    {
        testsupport::LogRecorder log;
        const std::vector<qint16> low = pcm(440, 16000, 1, 6);
        const std::vector<qint16> high = pcm(880, 48000, 2, 6);
        const QByteArray large = pictures("640x480", 45, 15);
        const QByteArray small = pictures("320x240", 15, 15);
        QCOMPARE(large.size(), 45 * 460800);
        QCOMPARE(small.size(), 15 * 115200);
        QTemporaryDir dir;
        // The audio recorder does the encoding and the video recorder, opened with shared audio,
        // gets its packets: PCM goes to the first alone, and the Opus stream is looked for in the
        // second's file.
        CallsRecorder* audio = CallsRecorder::instance(0);
        CallsRecorder* local = CallsRecorder::instance(1);
        QVERIFY(audio->init(dir.path(), nullptr, false));
        QVERIFY(local->init(dir.path() + "/video", nullptr, true));
        const QString file = local->worker()->filePath();
        QVERIFY(file.endsWith("(Video local).mkv"));
        I420Frame big(640, 480, 0);
        I420Frame little(320, 240, 0);
        // Copies picture k into the buffer of its size and returns the record for it with its
        // time, 666 ms for k = 10 and 3000 ms for k = 45, the first small one. The next call of
        // the same size overwrites the buffer.
        auto frameAt = [&](int k) {
            crv::voxalin::VideoFrameData ref;
            if (k < 45) {
                std::memcpy(big.bytes.data(), large.constData() + qsizetype(k) * 460800, 460800);
                ref = big.record;
            } else {
                std::memcpy(little.bytes.data(), small.constData() + qsizetype(k - 45) * 115200,
                            115200);
                ref = little.record;
            }
            ref.renderTimeMs = k * 1000 / 15;
            return ref;
        };
        // Before any shared audio no frame is written; the newest is held.
        for (int k = 0; k < 10; ++k)
            QVERIFY(testsupport::pushFrame(local, frameAt(k)));
        QTRY_COMPARE_WITH_TIMEOUT(local->pendingRecords(), 0, 30000);
        const quint64 lowFrames = 160;
        const quint64 highFrames = 480;
        int k = 10;
        for (int i = 0; i < 600; ++i) {
            QVERIFY(testsupport::waitForRoom(audio, 100));
            QVERIFY(audio->recordAudioData(
                testsupport::pcmChunk(low.data() + i * lowFrames, lowFrames, 1, 16000, 0)));
            QVERIFY(audio->recordAudioData(
                testsupport::pcmChunk(high.data() + i * highFrames * 2, highFrames, 2, 48000, 1)));
            // The first shared packets are written before the frames go on.
            if (i == 20)
                QTRY_COMPARE_WITH_TIMEOUT(audio->pendingRecords(), 0, 30000);
            // A frame every 66.7 ms of audio.
            if (i >= 20 && k < 60 && (i - 20) * 3 >= (k - 10) * 20) {
                // A new size drops the frames still queued: let them go first.
                if (k == 45)
                    QTRY_COMPARE_WITH_TIMEOUT(local->pendingRecords(), 0, 30000);
                // The condition stands for (k - 10) * 20 / 3 chunks after chunk 20, without
                // fractions: frame 10 goes at i = 20, frame 11 at 27, frame 12 at 34, frame 13 at
                // 40. The last one, 59, goes at 347, well before the audio ends at 600.
                QVERIFY(testsupport::pushFrame(local, frameAt(k)));
                ++k;
            }
        }
        QCOMPARE(k, 60);
        QTRY_COMPARE_WITH_TIMEOUT(audio->pendingRecords(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(local->pendingRecords(), 0, 30000);
        // The video recorder goes first, while the audio recorder that supplies its packets still
        // exists.
        CallsRecorder::deleteInstance(1);
        CallsRecorder::deleteInstance(0);
        QVERIFY(log.count("new video params: 640x480, 15 FPS, bitrate=468 kbps, "
                          "trackType = 0") >= 1);
        const QJsonArray streams = streamsOf(file);
        QStringList codecs;
        for (const QJsonValue& s : streams)
            codecs << s.toObject().value("codec_name").toString();
        codecs.sort();
        QCOMPARE(codecs, QStringList({"opus", "vp8"}));
        // Each decoded frame is listed with its own size. Of frames 0 to 59 the first nine are not
        // in the file, which leaves 51.
        const QJsonArray frames =
            probe(file, {"-select_streams", "v", "-show_entries", "frame=width,height"})
                .value("frames")
                .toArray();
        QStringList sizes;
        for (const QJsonValue& f : frames) {
            const QString size = QStringLiteral("%1x%2")
                                     .arg(f.toObject().value("width").toInt())
                                     .arg(f.toObject().value("height").toInt());
            // Adds a size only where it differs from the one before, so a frame of the old size
            // after the change would give a third entry.
            if (sizes.isEmpty() || sizes.last() != size)
                sizes << size;
        }
        QCOMPARE(sizes, QStringList({"640x480", "320x240"}));
        // Of the ten frames before the first shared packet only the last is in
        // the file, and no video comes before the audio.
        QCOMPARE(frames.size(), 51);
        // Reads just the first packet of a stream. A stream without packets gives not-a-number,
        // which differs from a real time of 0.
        auto firstTime = [&](const char* stream) {
            const QJsonArray packets = probe(file, {"-select_streams", stream, "-show_entries",
                                                    "packet=pts_time", "-read_intervals", "%+#1"})
                                           .value("packets")
                                           .toArray();
            return packets.isEmpty()
                       ? qQNaN()
                       : packets.first().toObject().value("pts_time").toString().toDouble();
        };
        const double firstAudio = firstTime("a");
        const double firstVideo = firstTime("v");
        QVERIFY(!qIsNaN(firstAudio) && !qIsNaN(firstVideo));
        QVERIFY2(
            firstVideo >= firstAudio,
            qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(firstVideo).arg(firstAudio)));
        QByteArray ignored;
        const QString shot = artifactsDir() + "/tst_callsrecordfiles-video-local.png";
        QVERIFY(run(testsupport::ffmpegProgram(),
                    {"-v", "error", "-y", "-i", file, "-frames:v", "1", shot}, &ignored));
        QVERIFY(QFileInfo(shot).size() > 0);
    }

    // The codec number goes with the stream type: 1 is VP8, 2 VP9 and 3 H.264. The first two give
    // a file marked webm and H.264 one marked matroska, under the same .mkv ending. H.264 is
    // encoded without B-frames, so packet times rise in the order of the packets.
    void passThrough_data()
    {
        QTest::addColumn<QStringList>("encoder");
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("codecName");
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("VP8") << QStringList{"-c:v", "libvpx"} << "ivf" << 1 << 0 << "vp8"
                             << QByteArray("webm");
        QTest::newRow("VP9") << QStringList{"-c:v", "libvpx-vp9"} << "ivf" << 2 << 0 << "vp9"
                             << QByteArray("webm");
        QTest::newRow("H.264") << (testsupport::h264() + QStringList{"-bf", "0"}) << "h264" << 3
                               << 0 << "h264" << QByteArray("matroska");
        QTest::newRow("VP8 rotated")
            << QStringList{"-c:v", "libvpx"} << "ivf" << 1 << 90 << "vp8" << QByteArray("webm");
    }
    void passThrough()
    {
        QFETCH(QStringList, encoder);
        QFETCH(QString, container);
        QFETCH(int, codec);
        QFETCH(int, rotation);
        QFETCH(QString, codecName);
        QFETCH(QByteArray, doc);
        testsupport::LogRecorder log;
        const QList<Packet> packets = encodedPackets(encoder, container, 2);
        QVERIFY(packets.size() >= 25);
        // The first packet must be a key one, as a recording that starts with another frame fails;
        // see failedHeaderLeavesNoFile().
        QVERIFY(packets.first().key);
        QTemporaryDir dir;
        CallsRecorder recorder(2);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        for (const Packet& p : packets) {
            EncodedVideoFrame e;
            e.direction = 1;
            e.codec = codec;
            e.width = 320;
            e.height = 240;
            e.data = reinterpret_cast<const uint8_t*>(p.bytes.constData());
            e.size = quint64(p.bytes.size());
            e.keyFrame = p.key;
            e.timeMs = p.timeMs + 100;
            e.rotation = rotation;
            // Keeps the queue well below its 16 slots. The loss of an encoded frame can also
            // return true, so the count of written packets further down is the real check.
            QVERIFY(testsupport::waitForRoom(&recorder, 8));
            QVERIFY(recorder.recordVideoFrame(e));
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        recorder.reset();
        QVERIFY(file.endsWith("(Video remote).mkv"));
        QCOMPARE(docType(file), doc);
        const QJsonArray streams = streamsOf(file);
        QJsonObject video;
        for (const QJsonValue& s : streams) {
            if (s.toObject().value("codec_type").toString() == "video")
                video = s.toObject();
        }
        QCOMPARE(video.value("codec_name").toString(), codecName);
        QCOMPARE(video.value("width").toInt(), 320);
        const QJsonArray written =
            probe(file, {"-select_streams", "v", "-show_entries", "packet=flags"})
                .value("packets")
                .toArray();
        QCOMPARE(written.size(), packets.size());
        QVERIFY(written.first().toObject().value("flags").toString().startsWith("K"));
        QCOMPARE(log.count("new video resolution = 320x240 (trackType = 1)"), 1);
        QCOMPARE(log.count("new video rotation angle = 90 (trackType = 1)"),
                 rotation == 90 ? 1 : 0);
    }

    void timeRestarts_data()
    {
        // The last time before the jump is 5000. A jump to 0 counts as a new start of the encoder
        // and the recording goes on; a step back to 4000 is refused.
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("continues");
        QTest::newRow("restart at 0") << qint64(0) << true;
        QTest::newRow("back to 4000") << qint64(4000) << false;
    }
    void timeRestarts()
    {
        QFETCH(qint64, after);
        QFETCH(bool, continues);
        testsupport::LogRecorder log;
        QTemporaryDir dir;
        CallsRecorder recorder(1);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        I420Frame frame(160, 120, 0);
        QList<qint64> times;
        for (qint64 t = 0; t <= 5000; t += 250)
            times << t;
        times << after << after + 250;
        for (qint64 t : times) {
            frame.record.renderTimeMs = t;
            QVERIFY(testsupport::pushFrame(&recorder, frame.record));
            // Each frame is taken by the worker before the next is sent, so a missing packet comes
            // from its time and not from a full ring.
            QTRY_COMPARE(recorder.pendingRecords(), 0);
        }
        recorder.reset();
        const QJsonArray packets =
            probe(file, {"-select_streams", "v", "-show_entries", "packet=pts_time"})
                .value("packets")
                .toArray();
        double last = 0;
        for (const QJsonValue& p : packets)
            last = std::max(last, p.toObject().value("pts_time").toString().toDouble());
        if (continues) {
            QCOMPARE(packets.size(), times.size());
            // The restarted times are moved behind the old ones: 5251 is 5000 + 1 + 250, which
            // puts the frame at 0 at 5001.
            QCOMPARE(qRound(last * 1000), 5251);
            QVERIFY(log.count("CallsRecorderWorker::writeVideoFrame() new video encoding start "
                              "detected") >= 1);
        } else {
            // Both late frames are left out, 4250 as well, since it is still before 5000; 21 of 23
            // remain. The message counted is the one for 4000.
            QCOMPARE(packets.size(), times.size() - 2);
            QCOMPARE(qRound(last * 1000), 5000);
            QCOMPARE(log.count("incorrect renderTimeMs = 4000 < 5000"), 1);
        }
    }

    // Names of this second and the next are taken: the recording gets its
    // own file and leaves theirs alone.
    void sameSecondGetsItsOwnFile()
    {
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        for (int s : {0, 1}) {
            taken.append(dir.filePath(
                QStringLiteral("Call Record %1 (Audio only).mkv")
                    .arg(now.addSecs(s).toString(QStringLiteral("yyyy.MM.dd hh.mm.ss")))));
            QFile f(taken.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("an earlier recording");
        }
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        QVERIFY2(!taken.contains(file), qPrintable(file));
        // The name is settled in init(), before any byte is written, and the number goes between
        // the kind and the extension.
        QVERIFY2(file.endsWith(QStringLiteral(" (Audio only) (2).mkv")), qPrintable(file));
        QVERIFY(feedTone(&recorder, 1.5));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        recorder.reset();
        for (const QString& earlier : taken) {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("an earlier recording"));
        }
        QCOMPARE(decodeErrors(file), QByteArray());
        // 1.5 s are 150 chunks; less the 63 kept back, 87 remain, 0.87 s.
        const double duration = durationOf(file);
        // The lone source's last 63 chunks stay in the mixer.
        QVERIFY2(std::abs(duration - 0.87) <= 0.1, qPrintable(QString::number(duration)));
    }

    // The folder is removed while the recording is still in memory: it is
    // made again for the file.
    void folderRemovedMeanwhile()
    {
        QTemporaryDir dir;
        const QString location = dir.filePath(QStringLiteral("Call records"));
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(location, nullptr, false));
        const QString file = recorder.worker()->filePath();
        QVERIFY(feedTone(&recorder, 1.5));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        // Removed only after init() had made it and the queue had run empty: 1.5 s of audio do not
        // fill the tail, so no part of the file is lost with the folder.
        QVERIFY(QDir(location).removeRecursively());
        recorder.reset();
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(decodeErrors(file), QByteArray());
        const double duration = durationOf(file);
        QVERIFY2(std::abs(duration - 0.87) <= 0.1, qPrintable(QString::number(duration)));
    }

    // A move of the tail's first half that stops part way (a full disk) is
    // taken back, so that the next one does not leave the partial bytes
    // inside the file.
    void failedWriteIsTakenBack()
    {
        testsupport::LogRecorder log;
        QTemporaryDir dir;
        CallsRecorder recorder(0);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        std::mt19937 random(11);
        std::uniform_int_distribution<int> noise(-20000, 20000);
        std::vector<qint16> samples(960 * 100);
        for (qint16& s : samples)
            s = qint16(noise(random));
        int chunk = 0;
        // Feeds chunks until done() holds; gives false when the recorder refuses one or when chunk
        // reaches 20000, 200 s of audio, with done() still unmet. chunk is shared by the three
        // phases below, so the samples run on and its last value is the total fed.
        auto feedUntil = [&](const std::function<bool()>& done) {
            while (!done() && chunk < 20000) {
                if (!testsupport::waitForRoom(&recorder, 50) ||
                    !recorder.recordAudioData(testsupport::pcmChunk(
                        samples.data() + (chunk % 100) * 960, 480, 2, 48000, 1)))
                    return false;
                ++chunk;
            }
            return done();
        };
        QVERIFY(feedUntil([&] { return QFileInfo(file).size() == 65536; }));
        {
            // 1000 bytes of the next half still fit, then the write fails part way. The block ends
            // the limit before feeding goes on, so the retry can succeed.
            FileSizeLimit limit(65536 + 1000);
            QVERIFY(limit.ok());
            QVERIFY(
                feedUntil([&] { return log.count("dropDataPartToFile() failed writing to") > 0; }));
        }
        // Had the partial bytes stayed, the next half would have ended at 66536 + 65536 = 132072
        // instead of 131072.
        QVERIFY(feedUntil([&] { return QFileInfo(file).size() > 65536 + 1000; }));
        // Whole halves only.
        QCOMPARE(QFileInfo(file).size(), qint64(131072));
        const int fed = chunk;
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pendingRecords(), 0, 30000);
        recorder.reset();
        QCOMPARE(decodeErrors(file), QByteArray());
        const double duration = durationOf(file);
        // The 63 chunks are those the mixer keeps for a lone source; the rest must be in the file.
        // A half that was dropped instead of kept for the retry would shorten it by far more than
        // the 0.1 s allowed.
        const double expected = (fed - 63) / 100.0;
        QVERIFY2(std::abs(duration - expected) <= 0.1,
                 qPrintable(QString("%1 %2").arg(duration).arg(expected)));
    }

    void failedHeaderLeavesNoFile()
    {
        QTemporaryDir dir;
        CallsRecorder recorder(2);
        QVERIFY(recorder.init(dir.path(), nullptr, false));
        const QString file = recorder.worker()->filePath();
        const QByteArray bytes(500, 'd');
        EncodedVideoFrame e;
        e.direction = 1;
        e.codec = 1;
        e.width = 320;
        e.height = 240;
        e.data = reinterpret_cast<const uint8_t*>(bytes.constData());
        e.size = quint64(bytes.size());
        // The recording opens with a frame that is not a key frame and fails on it. The call below
        // still returns true because the frame was queued; the failure comes later on the worker
        // thread, hence the wait for isFailed().
        e.keyFrame = false;
        e.timeMs = 10;
        QVERIFY(recorder.recordVideoFrame(e));
        QTRY_VERIFY(recorder.worker()->isFailed());
        // A broken recording takes no more frames.
        e.keyFrame = true;
        // Apart from the key flag this is the same frame that was queued before, so the refusal
        // comes from the recorder's failed state.
        QVERIFY(!recorder.recordVideoFrame(e));
        recorder.reset();
        QVERIFY(!QFileInfo::exists(file));
        // Looks at the whole folder, so a file left under another name would be found too.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallsRecordFiles)
#include "tst_callsrecordfiles.moc"
