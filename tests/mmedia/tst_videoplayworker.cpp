// The video playback worker on real clips: states and reports, the frame
// queue it fills, end of stream, animation loops, scaling and progress.

#include "mmedia/ffmpegmediareader.h"
#include "mmedia/mediatrackbase.h"
#include "mmedia/videoplayworker.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using crv::mmedia::FFmpegMediaReader;
using crv::mmedia::MediaReader;
using crv::mmedia::VideoFrame;
using crv::mmedia::VideoFrameQueue;
using crv::mmedia::VideoPlayWorker;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A worker on the test's thread over one clip, with every report in order.
struct Rig {
    // Empty data leaves the reader null, which gives a worker with nothing to read.
    explicit Rig(const QByteArray& data)
    {
        if (!data.isEmpty()) {
            reader = std::make_shared<FFmpegMediaReader>(data);
            reader->open();
        }
        // The worker asks for its reader through this callback. Counting the calls lets a test
        // show that a refused play() did not even ask.
        worker = std::make_unique<VideoPlayWorker>(QThread::currentThread(), &queue, [this] {
            ++fetches;
            return reader;
        });
        // Everything is on one thread, so the slots run as the signals are emitted and events
        // keeps their true order across both signals.
        QObject::connect(worker.get(), &VideoPlayWorker::stateChanged, worker.get(),
                         [this](int state) { events << QStringLiteral("state %1").arg(state); });
        QObject::connect(worker.get(), &VideoPlayWorker::finished, worker.get(),
                         [this] { events << QStringLiteral("finished"); });
    }
    // Members are destroyed in reverse order, which would take events away before the worker.
    // Dropping the worker first means a report sent while it goes still has a list to land in.
    ~Rig() { worker.reset(); }

    // Takes frames as the player would, until `done` or the time is up;
    // gives the pts of every new frame seen.
    std::vector<double> consume(const std::function<bool()>& done, int ms)
    {
        std::vector<double> seen;
        const VideoFrame* last = nullptr;
        double lastPts = -1;
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            VideoFrame* frame = worker->peekFrame();
            // The queue may hand out the same frame object again with new content, so the pointer
            // alone does not tell a new frame; the pts is compared as well.
            if (frame && (frame != last || frame->pts != lastPts)) {
                seen.push_back(frame->pts);
                sizes.push_back(frame->image.size());
                last = frame;
                lastPts = frame->pts;
            }
            // Runs the event loop. The worker's read timer lives on this thread and could not fire
            // without it.
            QTest::qWait(2);
        }
        return seen;
    }
    QTimer* readTimer() { return worker->findChild<QTimer*>(QStringLiteral("readTimer")); }

    // Declared before the worker, which holds its address, so it is destroyed after it.
    VideoFrameQueue queue;
    std::shared_ptr<FFmpegMediaReader> reader;
    std::unique_ptr<VideoPlayWorker> worker;
    QStringList events;
    std::vector<QSize> sizes;
    int fetches = 0;
};

}  // namespace

class TestVideoPlayWorker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QByteArray clip_;

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // "-bf 0" turns B-frames off, so frames are stored in the order they are shown.
        QVERIFY(testsupport::makeMedia(
            testsupport::testPicture("160x120", 1) + testsupport::h264() + QStringList{"-bf", "0"},
            dir_.filePath("clip.mp4")));
        clip_ = bytesOf(dir_.filePath("clip.mp4"));
    }

    void audioTypeIsRefused()
    {
        Rig rig(clip_);
        testsupport::LogRecorder log;
        rig.worker->play(1, false);
        QCOMPARE(rig.events, QStringList{"state 3"});
        QCOMPARE(log.count("VideoPlayWorker::play() invalid track type = 1"), 1);
        // The type is checked before the reader is asked for.
        QCOMPARE(rig.fetches, 0);
        QVERIFY(!rig.readTimer()->isActive());
        rig.worker->play(4, false);
        QCOMPARE(log.count("VideoPlayWorker::play() invalid track type = 4"), 1);
        // A stop after the failure reports nothing.
        rig.worker->stop();
        // This also covers the second refused play(): it was logged, but the worker was in state 3
        // already and did not report it again.
        QCOMPARE(rig.events, QStringList{"state 3"});
    }

    void noReader()
    {
        Rig rig({});
        testsupport::LogRecorder log;
        rig.worker->play(0, false);
        QCOMPARE(rig.events, QStringList{"state 3"});
        QCOMPARE(log.count("VideoPlayWorker::play() reader is not initialized"), 1);
    }

    void pausedStartReadsOnlyAfterResume()
    {
        Rig rig(clip_);
        rig.worker->play(0, true);
        QCOMPARE(rig.events, QStringList{"state 1"});
        QVERIFY(!rig.readTimer()->isActive());
        // The queue is started and still empty.
        QCOMPARE(rig.queue.write([](VideoFrame*) { return false; }), 1);
        QVERIFY(!rig.queue.current());
        rig.worker->resume();
        QCOMPARE(rig.events, (QStringList{"state 1", "state 0"}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.queue.current(), 2000);
        QCOMPARE(rig.queue.current()->pts, 0.0);
    }

    void stopTwiceReportsOnce()
    {
        Rig rig(clip_);
        rig.worker->play(0, false);
        rig.worker->stop();
        rig.worker->stop();
        QCOMPARE(rig.events, (QStringList{"state 0", "state 2"}));
        // The queue is reset: nothing can be written into it.
        QCOMPARE(rig.queue.write([](VideoFrame*) { return true; }), 0);
        // A pause from the stopped state reports 1.
        rig.worker->pause();
        QCOMPARE(rig.events.last(), QStringLiteral("state 1"));
    }

    void endOfVideo()
    {
        Rig rig(clip_);
        rig.worker->play(0, false);
        const std::vector<double> seen =
            rig.consume([&] { return rig.events.contains("finished"); }, 5000);
        // The stop is reported before finished, and each comes once.
        QCOMPARE(rig.events, (QStringList{"state 0", "state 2", "finished"}));
        // The loop polls and can miss a frame, so the limit is set below the clip's full count.
        QVERIFY2(seen.size() >= 20, qPrintable(QString::number(seen.size())));
        QCOMPARE(rig.queue.write([](VideoFrame*) { return true; }), 0);
        QVERIFY(!rig.readTimer()->isActive());
    }

    void animationLoopsSilently()
    {
        Rig rig(clip_);
        rig.worker->play(3, false);
        bool wrapped = false;
        double previous = -1;
        QDeadlineTimer deadline(8000);
        int frames = 0;
        while (!wrapped && !deadline.hasExpired()) {
            VideoFrame* frame = rig.worker->peekFrame();
            if (frame && frame->pts != previous) {
                // A pts lower than the one before, such as 0 after 0.9, means that the clip has
                // started over.
                if (frame->pts < previous)
                    wrapped = true;
                previous = frame->pts;
                ++frames;
            }
            QTest::qWait(2);
        }
        QVERIFY2(wrapped, qPrintable(QString("%1 frames, last %2, %3")
                                         .arg(frames)
                                         .arg(previous)
                                         .arg(rig.events.join(','))));
        QVERIFY(frames >= 25);
        // Going round reports neither a stop nor an end; the first state is all that is heard.
        QCOMPARE(rig.events, QStringList{"state 0"});
    }

    void scalingHints_data()
    {
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("size");
        QTest::newRow("none") << QSize(-1, -1) << QSize(160, 120);
        // A hint with a side of zero or less is ignored, and the clip's own 160 x 120 stays.
        QTest::newRow("0 x 200") << QSize(0, 200) << QSize(160, 120);
        // The hint is taken as it is: a 4:3 picture is stretched to 16:9 without keeping its
        // proportions.
        QTest::newRow("320 x 180") << QSize(320, 180) << QSize(320, 180);
    }

    void scalingHints()
    {
        QFETCH(QSize, hint);
        QFETCH(QSize, size);
        Rig rig(clip_);
        // Set before play(), so the very first frame has the size as well; the loop below checks
        // each frame seen.
        rig.worker->setScalingHint(hint);
        rig.worker->play(0, false);
        rig.consume([&] { return rig.sizes.size() >= 10; }, 5000);
        QVERIFY(rig.sizes.size() >= 10);
        for (const QSize& got : rig.sizes)
            QCOMPARE(got, size);
        const QImage image = rig.queue.currentImage();
        QVERIFY(crv::mmedia::isImageAligned(image));
        // The stretched picture is the clip's, not an empty buffer.
        QVERIFY(image.pixel(size.width() / 2, size.height() / 4) != 0);
    }

    void seekWhilePaused()
    {
        Rig rig(clip_);
        QSignalSpy paused(rig.worker.get(), &VideoPlayWorker::canReadPausedVideoFrame);
        rig.worker->play(0, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.queue.current(), 2000);
        rig.worker->setPosition(500);
        // While playing, a seek empties the queue and sends no signal. While paused it also
        // signals that one picture can be read.
        QCOMPARE(paused.size(), 0);
        // Checked before the event loop runs, so the read timer has had no chance to refill the
        // queue.
        QVERIFY(!rig.queue.current());
        rig.worker->pause();
        rig.worker->setPosition(200);
        QCOMPARE(paused.size(), 1);
        QVERIFY(!rig.queue.current());
    }

    void progressFromPeekedFrames()
    {
        Rig rig({});
        QSignalSpy progress(rig.worker.get(), &VideoPlayWorker::progress);
        // play() is not called here, so the test starts the queue itself; without this write()
        // would store nothing.
        rig.queue.start();
        const auto write = [&](double pts) {
            return rig.queue.write([pts](VideoFrame* frame) {
                frame->image = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
                frame->pts = pts;
                return true;
            });
        };
        QCOMPARE(write(0.15), 4);
        QCOMPARE(rig.worker->peekFrame()->pts, 0.15);
        QCOMPARE(progress.size(), 0);
        QCOMPARE(write(0.9996), 4);
        QCOMPARE(rig.worker->peekFrame()->pts, 0.9996);
        // 0.15 s was too early for a report. 0.9996 s is 999.6 ms and is rounded to 1000, not cut
        // to 999.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(1000));
        QCOMPARE(write(1.15), 4);
        rig.worker->peekFrame();
        // 1.15 s is 150 ms after the last report, which is too soon; 1.25 s is 250 ms after it and
        // is reported as 1250.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(write(1.25), 4);
        rig.worker->peekFrame();
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(1250));
        rig.queue.reset();
        QVERIFY(!rig.worker->peekFrame());
    }
};

QTEST_MAIN(TestVideoPlayWorker)
#include "tst_videoplayworker.moc"
