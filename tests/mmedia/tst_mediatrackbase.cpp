/*
 * Tests the state, position and frame handling of MediaTrackBase through a small subclass that
 * records its hooks, and the ring of frames in VideoFrameQueue. A frame reaches a track in two
 * ways: set directly, when the track holds the image itself, or written into its queue by a
 * callback and moved on with advance(). currentFrame() looks at the held image first and then at
 * the queue. The queue takes frames only between start() and reset(), and its write() reports the
 * outcome as a number, which the tests check one by one.
 */
#include "mmedia/mediatrackbase.h"

#include <QTest>

#include <atomic>
#include <thread>

using crv::mmedia::MediaTrackBase;
using crv::mmedia::VideoFrame;
using crv::mmedia::VideoFrameQueue;

namespace {

// Records the calls of the two hooks, with the position seen at repaint.
class RecordingTrack : public MediaTrackBase {
public:
    using MediaTrackBase::MediaTrackBase;
    qint64 mediaId() const override { return 7; }
    bool isDownloading() const override { return false; }
    bool isUploading() const override { return false; }
    bool isDownloaded() const override { return true; }
    bool isUploadingFlag() const override { return false; }
    bool isPlayable() const override { return id() != 0; }
    QByteArray mediaData() const override { return {}; }
    void cancelDownload() override {}
    // Keeps old and new state as a pair, so a test sees the order of changes and any call too
    // many.
    void onStateChanging(qint32 oldState, qint32 newState) override
    {
        changes.append({oldState, newState});
    }
    // Reads the position at the moment of the call. That is how setState() can be shown to clear
    // the position before it repaints and not after.
    void repaint() override { repaintPositions.append(position()); }
    // Sets the inherited type directly, as the tests have no model to take it from.
    void setType(qint32 t) { type_ = t; }

    QList<QPair<qint32, qint32>> changes;
    QList<qint64> repaintPositions;
};

// A solid colour lets a single pixel tell which picture is shown.
QImage picture(QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace

class TestMediaTrackBase : public QObject {
    Q_OBJECT

private slots:
    // The second argument is a length in seconds, while duration() gives milliseconds: 12 becomes
    // 12000. An empty name is replaced by "unnamed", and a track that has not played is in state
    // -1, which counts as stopped.
    void newTrack()
    {
        RecordingTrack track(5, 12, QString());
        QCOMPARE(track.name(), QStringLiteral("unnamed"));
        QCOMPARE(track.state(), -1);
        QVERIFY(track.isStopped());
        QCOMPARE(track.progress(), 0.0f);
        QVERIFY(track.currentFrame().isNull());
        QCOMPARE(track.duration(), 12000);
        QCOMPARE(track.type(), -1);
        QCOMPARE(track.scalingHint(), QSize(-1, -1));
        RecordingTrack named(5, 0, "clip.mp4");
        QCOMPARE(named.name(), QStringLiteral("clip.mp4"));
    }

    void types_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("animation");
        QTest::newRow("video") << 0 << false << false;
        QTest::newRow("audio") << 1 << true << false;
        QTest::newRow("gif") << 2 << false << true;
        QTest::newRow("mp4 animation") << 3 << false << true;
    }

    void types()
    {
        QFETCH(int, type);
        QFETCH(bool, audio);
        QFETCH(bool, animation);
        RecordingTrack track(1, 1, "x");
        track.setType(type);
        QCOMPARE(track.isAudio(), audio);
        QCOMPARE(track.isAnimation(), animation);
    }

    // Of these states only 1 keeps the place. At 2500 ms of a 10 s track the progress is 0.25; the
    // other states drop both position and progress to zero.
    void setState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<float>("progress");
        QTest::newRow("paused keeps") << 1 << qint64(2500) << 0.25f;
        QTest::newRow("stopped clears") << 2 << qint64(0) << 0.0f;
        QTest::newRow("error clears") << 3 << qint64(0) << 0.0f;
        QTest::newRow("none clears") << -1 << qint64(0) << 0.0f;
    }

    void setState()
    {
        QFETCH(int, state);
        QFETCH(qint64, position);
        QFETCH(float, progress);
        RecordingTrack track(1, 10, "x");
        // Starts from state 0 so that there is a position to lose. The records of this set-up are
        // cleared before the change under test.
        track.setState(0);
        track.setPosition(2500);
        QCOMPARE(track.progress(), 0.25f);
        track.changes.clear();
        track.repaintPositions.clear();
        track.setState(state);
        QCOMPARE(track.changes, (QList<QPair<qint32, qint32>>{{0, state}}));
        // The position is cleared before the repaint.
        QCOMPARE(track.repaintPositions, QList<qint64>{position});
        QCOMPARE(track.progress(), progress);
        // The error state 3 clears the position like a stop but does not count as stopped.
        QCOMPARE(track.isStopped(), state == 2 || state == -1);
        // Setting the same state again calls neither hook.
        track.setState(state);
        QCOMPARE(track.changes.size(), 1);
        QCOMPARE(track.repaintPositions.size(), 1);
    }

    // With a duration of 0 the progress stays 0 and nothing is divided by it. Setting an unchanged
    // position does not repaint a second time.
    void positionAndProgress()
    {
        RecordingTrack track(1, 0, "x");
        track.setState(0);
        track.repaintPositions.clear();
        track.setPosition(300);
        track.setPosition(300);
        QCOMPARE(track.repaintPositions, QList<qint64>{300});
        QCOMPARE(track.progress(), 0.0f);
    }

    // setVideoFrame() takes a frame only when its state is 2 and it has an image. The first call
    // fails on the state and the second on the image, and neither counts or repaints.
    void setVideoFrame()
    {
        RecordingTrack track(1, 10, "x");
        VideoFrame frame;
        frame.image = picture(0xff00ff00);
        frame.pts = 1.2349;
        frame.state = 0;
        track.setVideoFrame(frame);
        VideoFrame empty;
        empty.state = 2;
        track.setVideoFrame(empty);
        QCOMPARE(track.frameCount(), 0u);
        QVERIFY(track.repaintPositions.isEmpty());
        frame.state = 2;
        track.setVideoFrame(frame);
        // The time of 1.2349 s is 1234.9 ms and is cut, not rounded, to 1234.
        QCOMPARE(track.position(), 1234);
        QCOMPARE(track.frameCount(), 1u);
        QCOMPARE(track.currentFrame().pixel(0, 0), 0xff00ff00u);
        track.setFrameImage(QImage());
        QCOMPARE(track.frameCount(), 1u);
        track.setFrameImage(picture(0xffff0000));
        track.notifyFrameShown();
        // One from setVideoFrame(), one from the red picture and one from notifyFrameShown(),
        // which counts without a new image. The null image added nothing, and none of these later
        // calls moved the position.
        QCOMPARE(track.frameCount(), 3u);
        QCOMPARE(track.position(), 1234);
    }

    void currentFramePrefersHeldImage()
    {
        RecordingTrack track(1, 10, "x");
        track.frameQueue().start();
        track.frameQueue().write([](VideoFrame* f) {
            f->image = picture(0xff0000ff);
            return true;
        });
        track.setFrameImage(picture(0xffff0000));
        QCOMPARE(track.currentFrame().pixel(0, 0), 0xffff0000u);
        // Letting go of the held image uncovers the queue's frame, which was there all along.
        track.clearFrame();
        QCOMPARE(track.currentFrame().pixel(0, 0), 0xff0000ffu);
        track.frameQueue().reset();
        QVERIFY(track.currentFrame().isNull());
    }

    // Codes from write(): 0 when the queue is not running, 1 when there is no callback or the
    // callback declines, 3 when the ring is full and 4 when a frame went in.
    void queueResults()
    {
        VideoFrameQueue queue;
        int calls = 0;
        // Each call that really fills a frame gets the next number as its colour, so the pixel
        // value tells which write is current.
        const auto fill = [&calls](VideoFrame* f) {
            f->image = picture(0xff000000 | ++calls);
            return true;
        };
        QCOMPARE(queue.write(fill), 0);
        // A missing callback is reported as 1 even though the queue has not been started.
        QCOMPARE(queue.write({}), 1);
        queue.start();
        QVERIFY(!queue.current());
        // A declined frame is not published, so there is still no current one.
        QCOMPARE(queue.write([](VideoFrame*) { return false; }), 1);
        QVERIFY(!queue.current());
        QCOMPARE(queue.write(fill), 4);
        // One ready frame stays current.
        queue.advance();
        QCOMPARE(queue.current()->image.pixel(0, 0), 0xff000001u);
        QCOMPARE(queue.write(fill), 4);
        queue.advance();
        QCOMPARE(queue.current()->image.pixel(0, 0), 0xff000002u);
        // Frame 2 is current and frames 3 to 6 go in behind it, so the ring holds five. The next
        // write finds it full and returns without running the callback, which is why `calls` stays
        // at 6.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(queue.write(fill), 4);
        QCOMPARE(queue.write(fill), 3);
        QCOMPARE(calls, 6);
        // flush() empties the ring but leaves it running, so write 7 succeeds and is current at
        // once. reset() also stops it, and the next write gives 0.
        queue.flush();
        QVERIFY(!queue.current());
        QCOMPARE(queue.write(fill), 4);
        QCOMPARE(queue.current()->image.pixel(0, 0), 0xff000007u);
        queue.reset();
        QVERIFY(!queue.current());
        QCOMPARE(queue.write(fill), 0);
    }

    // A writer thread fills the ring while this thread reads and advances.
    void writerThread()
    {
        RecordingTrack track(1, 10, "x");
        track.frameQueue().start();
        std::atomic<bool> done{false};
        std::atomic<int> written{0};
        std::thread writer([&] {
            int n = 0;
            while (n < 500) {
                const int r = track.frameQueue().write([&n](VideoFrame* f) {
                    // A slot keeps its image between uses, so it is allocated once and then
                    // painted over. If the reader still shares those pixels, fill() detaches first
                    // and the reader's copy does not change.
                    if (f->image.isNull())
                        f->image = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
                    f->image.fill(QColor(n % 256, 0, 0));
                    f->pts = n / 25.0;
                    return true;
                });
                // The number goes up only when the frame went in. On a full ring the writer yields
                // and tries the same frame again, so all 500 are written in order.
                if (r == 4)
                    written = ++n;
                else
                    std::this_thread::yield();
            }
            // Set after the last change of `written`, so a reader that sees `done` also sees the
            // full count.
            done = true;
        });
        double lastPts = -1;
        // Goes on after the writer has finished as long as a frame is current, and leaves through
        // the break below.
        while (!done || track.frameQueue().current()) {
            const QImage image = track.currentFrame();
            if (!image.isNull())
                QVERIFY(image.size() == QSize(8, 8));
            track.frameQueue().advance();
            if (done && written == 500) {
                // The newest frame stays current.
                VideoFrame* last = track.frameQueue().current();
                QVERIFY(last);
                lastPts = last->pts;
                break;
            }
        }
        writer.join();
        QCOMPARE(written.load(), 500);
        // The start value of -1 would remain if the loop ended without a current frame.
        QVERIFY(lastPts >= 0);
    }
};

QTEST_MAIN(TestMediaTrackBase)
#include "tst_mediatrackbase.moc"
