// Call recording at real-time pace: 20 s of 640x480 frames at 15 fps into
// the "Video local" recorder, with 10 ms audio chunks into recorder 0, whose
// Opus packets it shares. Checks that no frame is lost and compares the CPU
// time of the two worker threads with the ffmpeg program encoding the same
// raw input to VP8 (936768 bit/s, GOP 60) and Opus (64 kbit/s) in WebM on
// one thread.
//
// The same encoding costs markedly more CPU time when the thread sleeps
// between frames, as it does at real-time pace, than in one continuous run,
// so ffmpeg runs twice: reading its input at the same pace (-re), and at
// full speed.

#include "mmedia/callsrecorder.h"
#include "mmedia/callsrecorderworker.h"
#include "tests/mmedia/recorderfeed.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include <sys/resource.h>

using crv::calls::CallsRecorder;

namespace {

constexpr int kSeconds = 20;
constexpr int kFrames = kSeconds * 15;

// CPU seconds of the thread a recorder's worker runs on.
double workerCpu(CallsRecorder* recorder)
{
    double cpu = 0;
    QMetaObject::invokeMethod(
        recorder->worker(),
        [&cpu] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            cpu = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        },
        Qt::BlockingQueuedConnection);
    return cpu;
}

double childCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of one ffmpeg run encoding the raw input, or -1 when it fails.
double referenceCpu(const QString& video, const QString& audio, const QString& output, bool paced)
{
    const QStringList pace = paced ? QStringList{"-re"} : QStringList{};
    const QStringList videoInput{"-f",      "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                 "640x480", "-r",       "15",       "-i",      video};
    const QStringList audioInput{"-f", "s16le", "-ar", "48000", "-ac", "2", "-i", audio};
    const QStringList encoding{"-t",       QString::number(kSeconds),
                               "-threads", "1",
                               "-c:v",     "libvpx",
                               "-b:v",     "936768",
                               "-g",       "60",
                               "-c:a",     "libopus",
                               "-b:a",     "64000",
                               "-f",       "webm"};
    const QStringList arguments = pace + videoInput + pace + audioInput + encoding;
    const double before = childCpu();
    if (!testsupport::makeMedia(arguments, output))
        return -1;
    return childCpu() - before;
}

}  // namespace

class BenchCallRecorder : public QObject {
    Q_OBJECT

private slots:
    void realTimeRecording()
    {
        QTemporaryDir dir;
        const QString video = dir.filePath("input.yuv");
        const QString audio = dir.filePath("input.raw");
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("640x480", kSeconds, 15) +
                                           QStringList{"-pix_fmt", "yuv420p", "-f", "rawvideo"},
                                       video));
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(kSeconds + 1),
             "-ac", "2", "-f", "s16le"},
            audio));
        QFile videoFile(video);
        QFile audioFile(audio);
        QVERIFY(videoFile.open(QIODevice::ReadOnly));
        QVERIFY(audioFile.open(QIODevice::ReadOnly));
        const QByteArray pcm = audioFile.readAll();
        testsupport::LogRecorder log;
        CallsRecorder* mixer = CallsRecorder::instance(0);
        CallsRecorder* local = CallsRecorder::instance(1);
        QVERIFY(mixer->init(dir.filePath("out"), nullptr, false));
        QVERIFY(local->init(dir.filePath("out"), nullptr, true));
        const QString file = local->worker()->filePath();
        const double startMixer = workerCpu(mixer);
        const double startLocal = workerCpu(local);
        testsupport::I420Frame frame(640, 480, 0);
        QElapsedTimer clock;
        clock.start();
        int frames = 0;
        for (int tick = 0; tick < kSeconds * 100 + 50; ++tick) {
            while (clock.elapsed() < tick * 10)
                QThread::msleep(1);
            const auto* samples = reinterpret_cast<const qint16*>(pcm.constData()) + tick * 960;
            QVERIFY(mixer->recordAudioData(testsupport::pcmChunk(samples, 480, 2, 48000, 0)));
            QVERIFY(mixer->recordAudioData(testsupport::pcmChunk(samples, 480, 2, 48000, 1)));
            // The first frame waits for the first shared packet.
            if (tick >= 30 && frames < kFrames && (tick - 30) * 15 >= frames * 100) {
                QCOMPARE(videoFile.read(reinterpret_cast<char*>(frame.bytes.data()), 460800),
                         qint64(460800));
                frame.record.renderTimeMs = frames * 1000 / 15;
                QVERIFY(local->recordVideoFrame(frame.record));
                ++frames;
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(local->pendingRecords(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(mixer->pendingRecords(), 0, 30000);
        const double mixerCpu = workerCpu(mixer) - startMixer;
        const double localCpu = workerCpu(local) - startLocal;
        const double recorderCpu = mixerCpu + localCpu;
        CallsRecorder::deleteInstance(1);
        CallsRecorder::deleteInstance(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(log.count("queue is full"), 0);
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-count_packets",
                                "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file});
        QVERIFY(probe.waitForFinished(60000));
        const int written = probe.readAllStandardOutput().trimmed().toInt();

        const double paced = referenceCpu(video, audio, dir.filePath("paced.webm"), true);
        QVERIFY(paced > 0);
        const double unpaced = referenceCpu(video, audio, dir.filePath("unpaced.webm"), false);
        QVERIFY(unpaced > 0);
        qInfo(
            "20 s call recording: %d of %d frames written, workers %.3f s CPU (audio %.3f, "
            "video %.3f); ffmpeg at the same pace %.3f s CPU, ratio %.2f; ffmpeg at full speed "
            "%.3f s CPU, ratio %.2f (target <= 1.3)",
            written, kFrames, recorderCpu, mixerCpu, localCpu, paced, recorderCpu / paced, unpaced,
            recorderCpu / unpaced);
        QCOMPARE(written, kFrames);
    }
};

QTEST_GUILESS_MAIN(BenchCallRecorder)
#include "bench_callrecorder.moc"
