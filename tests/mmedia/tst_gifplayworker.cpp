// The animation worker on real GIFs: shared decoding, the replay from the
// frames kept, the render timer's life and readers that fail.

#include "mmedia/frameblocks.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using crv::mmedia::GifPlayWorker;
using crv::mmedia::MediaTrack;
using crv::mmedia::MediaTrackModel;
using TrackPtr = QSharedPointer<MediaTrack>;

namespace {

// A file that cannot be opened gives an empty array and no error, so a bad path only shows later,
// when the bytes are used.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands for a chat item of the test's model.
struct FakeItem {
    // The worker takes type 2 as a GIF and type 3 as an mp4 animation. Type 1, audio, is refused
    // with a log line.
    qint32 type = 2;
    qint64 mediaId = 0;
    QByteArray bytes;
};

// The pointer is really the address of a FakeItem: track() casts it one way and this function
// casts it back. It must not be dereferenced as a HistoryMedia.
FakeItem* itemOf(crv::base::HistoryMedia* key)
{
    return reinterpret_cast<FakeItem*>(key);
}

// Answers from the FakeItem behind the key, so a test picks type, media id and bytes for each
// track. The key is not checked: it has to come from track(), and its item must still be alive.
class Model : public mmediatest::DownloadedModel {
public:
    Kind chatTrackKind(crv::base::HistoryMedia* item) override
    {
        return {itemOf(item)->type, true, false};
    }
    qint64 mediaId(crv::base::HistoryMedia* item, crv::base::RVMediaData*) override
    {
        return itemOf(item)->mediaId;
    }
    QByteArray data(crv::base::HistoryMedia* item, crv::base::RVMediaData*) override
    {
        return itemOf(item)->bytes;
    }
    bool isDocument(crv::base::HistoryMedia*) override { return false; }
};

}  // namespace

// Each test has its own worker on the stack and plays tracks built by track(). Rendering moves on
// only while the event loop runs, that is inside the QTRY macros and the wait calls; between them
// the test can read task fields of a finished pass without anything moving.
class TestGifPlayWorker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    Model model_;
    // Owns the items whose addresses the tracks carry. They stay until the test object goes, which
    // is after the tracks local to the tests. Holding them by pointer keeps their addresses fixed
    // when the vector grows.
    std::vector<std::unique_ptr<FakeItem>> items_;
    QByteArray fiveFrames_;
    QByteArray oneFrame_;
    // Generated ids start at 101, clear of the id 7 that the sharing test picks by hand.
    qint64 nextMedia_ = 100;

    // A media id of 0 asks for a fresh one, so two tracks made from the same bytes do not share
    // frames unless the caller gives both the same id.
    TrackPtr track(const QByteArray& bytes, qint64 mediaId = 0, qint32 type = 2)
    {
        auto item = std::make_unique<FakeItem>();
        item->type = type;
        item->mediaId = mediaId ? mediaId : ++nextMedia_;
        item->bytes = bytes;
        // The raw address is taken before the item moves into the vector. That is fine, because
        // moving a unique_ptr leaves the object where it is.
        TrackPtr t(new MediaTrack(reinterpret_cast<crv::base::HistoryMedia*>(item.get()), 0,
                                  QStringLiteral("gif")));
        items_.push_back(std::move(item));
        return t;
    }
    // Plays `gif` and waits for the end of its first pass; null when it does
    // not end in time.
    static const GifPlayWorker::GifTask* afterFirstPass(GifPlayWorker& worker, const TrackPtr& gif)
    {
        worker.play(gif);
        const GifPlayWorker::GifTask* task = worker.task(gif->id());
        // qWaitFor runs the event loop, which the render timer needs. An animation over the budget
        // does not switch to playFromCache, so for such a clip this would give null after three
        // seconds.
        if (!task || !QTest::qWaitFor([task] { return task->playFromCache; }, 3000))
            return nullptr;
        return task;
    }
    static QTimer* renderTimer(GifPlayWorker& worker)
    {
        // The timer is reached by its object name, so renaming it in the worker makes this return
        // null.
        return worker.findChild<QTimer*>(QStringLiteral("renderTimer"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        crv::mmedia::setMediaTrackModel(&model_);
        // Half a second at 10 frames a second makes the five frames that the tests below count on.
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("64x48", 0.5, 10),
                                       dir_.filePath("five.gif")));
        QVERIFY(testsupport::makeMedia(
            testsupport::testPicture("64x48", 1, 10) + QStringList{"-frames:v", "1"},
            dir_.filePath("one.gif")));
        fiveFrames_ = bytesOf(dir_.filePath("five.gif"));
        oneFrame_ = bytesOf(dir_.filePath("one.gif"));
    }

    // The model is a member of this object, so the global pointer to it is cleared before it goes
    // away.
    void cleanupTestCase() { crv::mmedia::setMediaTrackModel(nullptr); }

    // Sharing goes by media id, not by content: `first` and `second` both have id 7, while `other`
    // has the same bytes under an id of its own and plays on when the pair is stopped.
    void sharedMediaStopsTogether()
    {
        GifPlayWorker worker;
        TrackPtr first = track(fiveFrames_, 7);
        TrackPtr second = track(fiveFrames_, 7);
        TrackPtr other = track(fiveFrames_);
        worker.play(first);
        // Playing a track that is already playing must leave it in place, still owning its frames.
        worker.play(first);
        worker.play(second);
        worker.play(other);
        QCOMPARE(first->state(), 0);
        QCOMPARE(second->state(), 0);
        QVERIFY(!worker.task(first->id())->sharesFrames);
        QVERIFY(worker.task(second->id())->sharesFrames);
        // The second track has no reader of its own; it gets its pictures from the decoding done
        // for the first.
        QVERIFY(!worker.task(second->id())->reader);
        QTRY_VERIFY_WITH_TIMEOUT(first->frameCount() >= 3, 3000);
        // Both show the same pictures as they come.
        QCOMPARE(second->frameCount(), first->frameCount());
        QCOMPARE(second->currentFrame(), first->currentFrame());
        QCOMPARE(first->currentFrame().size(), QSize(64, 48));
        // Stopping the track that only borrows frames also ends the one that decodes them.
        worker.stop(second);
        QVERIFY(!worker.isPlaying(first));
        QVERIFY(!worker.isPlaying(second));
        QVERIFY(worker.isPlaying(other));
        // The states stay as they were.
        QCOMPARE(first->state(), 0);
    }

    // A track that cannot be shown, by its type or by its bytes, is still registered as playing.
    // The failure is seen only in the log, in the null reader and in a frame count that stays at
    // 0.
    void audioTrackShowsNothing()
    {
        GifPlayWorker worker;
        testsupport::LogRecorder log;
        TrackPtr audio = track(fiveFrames_, 0, 1);
        worker.play(audio);
        QCOMPARE(log.count("GifPlayerWorker::play() incorrect track type = 1"), 1);
        QVERIFY(worker.isPlaying(audio));
        QSignalSpy ticks(renderTimer(worker), &QTimer::timeout);
        // Five ticks give the worker the chance to show something, so the zero below is not just a
        // matter of looking too early.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 5, 2000);
        QCOMPARE(audio->frameCount(), quint64(0));
        TrackPtr broken = track(QByteArray("not an image at all"));
        worker.play(broken);
        QCOMPARE(log.count("GifPlayerWorker::play() failed initializing reader for track type = 2"),
                 1);
        QVERIFY(worker.isPlaying(broken));
        QVERIFY(!worker.task(broken->id())->reader);
    }

    void replayNeedsNoDecoding()
    {
        GifPlayWorker worker;
        TrackPtr gif = track(fiveFrames_);
        const GifPlayWorker::GifTask* task = afterFirstPass(worker, gif);
        QVERIFY(task);
        // After the first pass all five frames are in `cached` and nothing is left in `pending`.
        // The stream has ended and the last job is done, so the spy set up below can count only
        // new jobs.
        QCOMPARE(task->cached.size(), 5);
        QVERIFY(task->pending.isEmpty());
        QVERIFY(task->endOfStream);
        QVERIFY(task->watcher.isFinished());
        QSignalSpy jobs(const_cast<QFutureWatcher<void>*>(&task->watcher),
                        &QFutureWatcher<void>::started);
        const quint64 shown = gif->frameCount();
        // Two more loops at 10 frames a second, with no decoding job.
        QTRY_VERIFY_WITH_TIMEOUT(gif->frameCount() >= shown + 10, 3000);
        QCOMPARE(jobs.size(), 0);
        // The pictures are those of the first pass, in a loop.
        QCOMPARE(task->cached.first().pts, 0.0);
        // Five frames 0.1 s apart start at 0, 0.1, 0.2, 0.3 and 0.4 s. The tolerance allows for
        // times that are not exact in binary.
        QVERIFY(qAbs(task->cached.last().pts - 0.4) < 1e-9);
    }

    // Frames large enough to be kept in blocks: the pictures are those a
    // plain reader gives, they outlive the worker while copies of them are
    // held, and the blocks go with the last copy.
    void largeFramesKeptAsDecoded()
    {
        using crv::mmedia::FrameBlocks;
        // At four bytes a pixel a 480x270 frame takes 518400 bytes. The check on kMinFrameBytes
        // below makes sure that this is enough for blocks to be used at all.
        const QString path = dir_.filePath("wide.gif");
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("480x270", 0.5, 10), path));
        const QByteArray bytes = bytesOf(path);
        QList<QImage> plain;
        {
            QBuffer buffer;
            buffer.setData(bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QImageReader reader(&buffer);
            QImage image;
            while (reader.read(&image))
                plain.append(image);
        }
        QCOMPARE(plain.size(), 5);
        QVERIFY(plain.first().sizeInBytes() >= FrameBlocks::kMinFrameBytes);
        // The block count is shared by the whole process, so the test compares with the value
        // before it and not with zero.
        const int before = FrameBlocks::liveBlocks();
        QList<QImage> kept;
        {
            GifPlayWorker worker;
            TrackPtr gif = track(bytes);
            const GifPlayWorker::GifTask* task = afterFirstPass(worker, gif);
            QVERIFY(task);
            QCOMPARE(task->cached.size(), 5);
            // Copying a QImage shares its pixels, so `kept` holds on to the same memory the worker
            // decoded into.
            for (const auto& frame : std::as_const(task->cached))
                kept.append(frame.image);
            QVERIFY(FrameBlocks::liveBlocks() > before);
        }
        // Worker and track are gone here, and only the copies in `kept` can keep the blocks alive.
        // The comparison that follows would show memory reused too early.
        QVERIFY(FrameBlocks::liveBlocks() > before);
        for (int i = 0; i < plain.size(); ++i)
            QCOMPARE(kept.at(i), plain.at(i));
        kept.clear();
        QTRY_COMPARE_WITH_TIMEOUT(FrameBlocks::liveBlocks(), before, 3000);
    }

    void scaledToTheHint()
    {
        GifPlayWorker worker;
        TrackPtr gif = track(fiveFrames_);
        // The hint is set before play(). Going from 64x48 to 32x40 changes the proportions, so the
        // frame takes the exact size of the hint and is not fitted inside it.
        gif->setScalingHint(QSize(32, 40));
        worker.play(gif);
        QTRY_VERIFY_WITH_TIMEOUT(gif->frameCount() >= 1, 3000);
        QCOMPARE(gif->currentFrame().size(), QSize(32, 40));
    }

    // A single picture still counts as shown on each timer tick, so the frame count goes up in
    // step with the ticks and does not stand still.
    void oneFrameEveryTick()
    {
        GifPlayWorker worker;
        TrackPtr gif = track(oneFrame_);
        worker.play(gif);
        const GifPlayWorker::GifTask* task = worker.task(gif->id());
        QTRY_VERIFY_WITH_TIMEOUT(task->playFromCache, 3000);
        QSignalSpy ticks(renderTimer(worker), &QTimer::timeout);
        // Waiting for one tick puts both start values right after it. No events run between
        // reading the two counters, so they belong to the same moment.
        QVERIFY(ticks.wait(1000));
        const quint64 start = gif->frameCount();
        const qsizetype startTicks = ticks.size();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= startTicks + 10, 2000);
        QCOMPARE(gif->frameCount() - start, quint64(ticks.size() - startTicks));
    }

    void timerRunsOnceMoreAfterTheLastStop()
    {
        GifPlayWorker worker;
        TrackPtr gif = track(fiveFrames_);
        worker.play(gif);
        QTimer* timer = renderTimer(worker);
        QVERIFY(timer->isActive());
        QSignalSpy ticks(timer, &QTimer::timeout);
        QVERIFY(ticks.wait(1000));
        // stop() leaves the timer running. It goes off with the next tick, which finds nothing
        // left to play, and that is why the test waits for one more timeout before it looks.
        worker.stop(gif);
        QVERIFY(timer->isActive());
        QVERIFY(ticks.wait(1000));
        QVERIFY(!timer->isActive());
        // The next play starts it again.
        worker.play(gif);
        QVERIFY(timer->isActive());
        worker.stopAll();
        QVERIFY(!worker.isPlaying(gif));
    }

    // Frames far larger together than the budget: a few are decoded ahead,
    // the shown ones are let go, and every loop decodes the animation anew.
    void largeAnimationStaysInTheBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("type");
        QTest::addColumn<QSize>("size");
        QTest::newRow("GIF") << "large.gif" << 2 << QSize(1280, 720);
        QTest::newRow("mp4 animation") << "large.mp4" << 3 << QSize(1280, 720);
        // Fewer frames ahead than usual fit into the budget.
        QTest::newRow("large frames") << "larger.mp4" << 3 << QSize(2400, 2400);
    }

    void largeAnimationStaysInTheBudget()
    {
        // Sizes at four bytes a pixel: 1280x720 is 3686400 bytes a frame and 88473600 for 24
        // frames; 2400x2400 is 23040000 a frame and 552960000 in all.
        QFETCH(QString, name);
        QFETCH(qint32, type);
        QFETCH(QSize, size);
        // 24 frames, more than the budget decoded.
        const QString path = dir_.filePath(name);
        QStringList arguments = testsupport::testPicture(
            QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), 1, 24);
        if (type == 3)
            arguments += testsupport::h264();
        QVERIFY(testsupport::makeMedia(arguments, path));
        const qint64 frameBytes = qint64(size.width()) * size.height() * 4;
        // Guards the test itself: if the budget grew past the clip, the worker could keep every
        // frame and the checks below would mean nothing.
        QVERIFY(24 * frameBytes > GifPlayWorker::kKeptBytesBudget);

        GifPlayWorker worker;
        TrackPtr clip = track(bytesOf(path), 0, type);
        worker.play(clip);
        // The const is cast away because locking the task's mutex changes it.
        auto* task = const_cast<GifPlayWorker::GifTask*>(worker.task(clip->id()));
        QVERIFY(task && task->reader);
        auto keptBytes = [task] {
            qint64 bytes = 0;
            // A decoding job may be adding frames meanwhile, so both lists are added up under one
            // lock.
            QMutexLocker lock(&task->mutex);
            for (const auto& frame : std::as_const(task->pending))
                bytes += frame.image.sizeInBytes();
            for (const auto& frame : std::as_const(task->cached))
                bytes += frame.image.sizeInBytes();
            return bytes;
        };
        // Past the end of the first loop and into the second, looking at
        // what is kept on every poll.
        qint64 most = 0;
        // QTRY evaluates its expression on each poll, so this both samples the peak and tests for
        // the end. With 24 frames in a loop, 36 shown frames is halfway through the second.
        auto intoSecondLoop = [&] {
            most = qMax(most, keptBytes());
            return clip->frameCount() >= 36;
        };
        QTRY_VERIFY_WITH_TIMEOUT(intoSecondLoop(), 20000);
        // One frame over the budget is allowed.
        QVERIFY2(most <= GifPlayWorker::kKeptBytesBudget + frameBytes,
                 qPrintable(QStringLiteral("%1 bytes kept").arg(most)));
        // Frames already shown were let go, so there is no complete set to replay from and the
        // second loop has to decode again.
        QVERIFY(!task->playFromCache);
        QCOMPARE(clip->currentFrame().size(), size);
    }

    // A reader that fails part way ends the decoding: the frames decoded so
    // far keep looping and no further job runs.
    void failingReadEndsTheDecoding()
    {
        // Three fifths of the file keeps the header and some whole frames. The reader therefore
        // opens, and the failure comes only later, during decoding.
        const QByteArray cut = fiveFrames_.left(fiveFrames_.size() * 3 / 5);
        GifPlayWorker worker;
        TrackPtr gif = track(cut);
        worker.play(gif);
        const GifPlayWorker::GifTask* task = worker.task(gif->id());
        QVERIFY(task->reader);
        QTRY_VERIFY_WITH_TIMEOUT(task->playFromCache, 3000);
        QVERIFY(task->endOfStream);
        QVERIFY(!task->cached.isEmpty());
        // Between one and four frames survive the cut.
        QVERIFY(task->cached.size() < 5);
        QSignalSpy jobs(const_cast<QFutureWatcher<void>*>(&task->watcher),
                        &QFutureWatcher<void>::started);
        const quint64 shown = gif->frameCount();
        // With at most four frames kept, four more shown means that the loop has come round at
        // least once.
        QTRY_VERIFY_WITH_TIMEOUT(gif->frameCount() >= shown + 4, 3000);
        QCOMPARE(jobs.size(), 0);
    }
};

QTEST_MAIN(TestGifPlayWorker)
#include "tst_gifplayworker.moc"
