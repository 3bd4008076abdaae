// Playback costs: the video worker's frame fill with and without a scaling
// hint, and the first pass of an animation against a bare image reader loop.

#include "mmedia/ffmpegmediareader.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/mediatrackbase.h"
#include "mmedia/videoplayworker.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/mediafiles.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace crv::mmedia;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The model of the benchmark's one animation.
class Model : public mmediatest::DownloadedModel {
public:
    explicit Model(const QByteArray& bytes) : bytes_(bytes) {}
    Kind chatTrackKind(crv::base::HistoryMedia*) override { return {2, true, false}; }
    // The base class derives the id from the item's address; with a single item one constant will
    // do.
    qint64 mediaId(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return 1; }
    QByteArray data(crv::base::HistoryMedia*, crv::base::RVMediaData*) override { return bytes_; }
    bool isDocument(crv::base::HistoryMedia*) override { return false; }

private:
    QByteArray bytes_;
};

// Microseconds per frame filled over `frames` frames, the reader looping.
double fillMicros(const QByteArray& clip, const QSize& hint, int frames)
{
    // The lambda below hands the worker this same reader, so the loop can rewind what the worker
    // reads from.
    auto reader = std::make_shared<FFmpegMediaReader>(clip);
    if (!reader->open())
        return -1;
    VideoFrameQueue queue;
    VideoPlayWorker worker(QThread::currentThread(), &queue, [reader] { return reader; });
    worker.setScalingHint(hint);
    // Paused: the worker holds the reader and reads nothing by itself.
    worker.play(0, true);
    VideoFrame frame;
    qint32 result = 0;
    qint64 nanos = 0;
    int done = 0;
    QElapsedTimer timer;
    while (done < frames) {
        // Restarted for each frame, so the sum holds the time spent inside fillFrame and leaves
        // out the setPosition call.
        timer.start();
        const bool ok = worker.fillFrame(result, &frame);
        const qint64 spent = timer.nsecsElapsed();
        if (ok) {
            nanos += spent;
            // Only filled frames count, so a call that merely reports the end adds neither time
            // nor a frame.
            ++done;
        } else if (result == MediaReader::EndOfStream) {
            // A clip may hold fewer frames than asked for. At 25 frames a second the 4-second clip
            // has 100, so 200 fills go through it twice with one rewind between.
            reader->setPosition(0);
        } else {
            // Any other failure gives -1, which the caller's check for positive results catches
            // before a ratio is formed.
            return -1;
        }
    }
    // Nanoseconds to microseconds, then per frame: 300,000,000 ns over 200 frames is 300,000 us,
    // or 1500 us each.
    return double(nanos) / 1000.0 / frames;
}

}  // namespace

class BenchPlayback : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        QVERIFY(
            testsupport::makeMedia(testsupport::testPicture("1280x720", 4) + testsupport::h264(),
                                   dir_.filePath("hd.mp4")));
        // Ten seconds at ten frames a second give the 100 frames that gifFirstPass counts.
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("480x270", 10, 10),
                                       dir_.filePath("hundred.gif")));
    }

    void scaledFill()
    {
        const QByteArray clip = bytesOf(dir_.filePath("hd.mp4"));
        // A short run whose result is dropped, so that first-use costs do not fall on the unscaled
        // figure and flatter the ratio.
        fillMicros(clip, QSize(-1, -1), 20);
        const double plain = fillMicros(clip, QSize(-1, -1), 200);
        const double scaled = fillMicros(clip, QSize(640, 360), 200);
        QVERIFY(plain > 0 && scaled > 0);
        qInfo("1280x720 fill: %.0f us unscaled, %.0f us at 640x360, ratio %.2f (target <= 2.0)",
              plain, scaled, scaled / plain);
        // With 1500 us unscaled and 2400 us scaled the ratio is 1.6 and passes; above 3000 us it
        // would fail.
        QVERIFY2(scaled / plain <= 2.0, "missed");
    }

    void gifFirstPass()
    {
        const QByteArray gif = bytesOf(dir_.filePath("hundred.gif"));
        QElapsedTimer timer;
        timer.start();
        {
            QBuffer buffer;
            buffer.setData(gif);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            int frames = 0;
            // The loop ends at the end of the animation or at a frame that fails to decode; the
            // count after it tells which, so a broken read cannot serve as the baseline.
            while (reader.canRead() && !reader.read().isNull())
                ++frames;
            QCOMPARE(frames, 100);
        }
        const qint64 bare = timer.elapsed();

        Model model(gif);
        // The model is a local registered through a global setter, so it has to be unset again
        // before this function returns normally.
        setMediaTrackModel(&model);
        GifPlayWorker worker;
        // The model's address merely serves as a non-null item key. The model's overrides ignore
        // the item, so it is never read as a HistoryMedia there.
        QSharedPointer<MediaTrack> track(
            new MediaTrack(reinterpret_cast<crv::base::HistoryMedia*>(&model), 10, "gif"));
        timer.start();
        worker.play(track);
        // The loop below polls this pointer, so the task has to outlive the pass; stopAll is
        // called after the last use of it.
        const GifPlayWorker::GifTask* task = worker.task(track->id());
        // Each decode job is scheduled from the GUI thread when the last ends.
        QDeadlineTimer deadline(60000);
        // Waiting for events lets the decode jobs be scheduled without spinning, which would take
        // CPU time from the decoding being measured.
        while (!task->endOfStream && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(task->endOfStream);
        // Taken before stopAll, so tearing the worker down is not part of the pass.
        const qint64 pass = timer.elapsed();
        worker.stopAll();
        setMediaTrackModel(nullptr);
        qInfo(
            "100-frame 480x270 GIF: first pass %lld ms, bare reader %lld ms, ratio %.2f "
            "(target <= 1.5)",
            pass, bare, double(pass) / double(qMax<qint64>(1, bare)));
        QVERIFY2(double(pass) / double(qMax<qint64>(1, bare)) <= 1.5, "missed");
    }
};

QTEST_MAIN(BenchPlayback)
#include "bench_playback.moc"
