/*
 * Runs a chain of single decode jobs for each animation: decodeNext() starts decodeFrame() on the
 * pool, and the end of that job calls decodeNext() again. Frames travel through pending, which the
 * job and the render pass share under the task's mutex, and after being shown move to cached,
 * which the pool never touches. With at most one job per task, the reader needs no lock as long as
 * it is used from the job or between jobs. Streamed tasks skip the cache and pause the chain when
 * enough frames wait.
 */
#include "mmedia/gifplayworker.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "mmedia/ffmpegmediareader.h"
#include "mmedia/gifmediareader.h"
#include "mmedia/mediatrack.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace crv::mmedia {

namespace {

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv("mmedia", AppLog::Error, true, LogNormal, args...);
}

qint64 nowMs()
{
    return platform::clock()->elapsedMs();
}

qint64 bytesOf(const VideoFrame& frame)
{
    return frame.image.sizeInBytes();
}

}  // namespace

GifPlayWorker::GifPlayWorker() : renderTimer_(this)
{
    renderTimer_.setObjectName(QStringLiteral("renderTimer"));
    renderTimer_.setInterval(16);
    // onRenderFrames() starts the timer again at its end, so a slow pass delays the next one
    // instead of piling up timeouts.
    renderTimer_.setSingleShot(true);
    connect(&renderTimer_, &QTimer::timeout, this, &GifPlayWorker::onRenderFrames);
}

GifPlayWorker::~GifPlayWorker()
{
    stopAll();
}

bool GifPlayWorker::isPlaying(const QSharedPointer<MediaTrack>& track) const
{
    return track && tasks_.contains(track->id());
}

void GifPlayWorker::play(const QSharedPointer<MediaTrack>& track)
{
    // A track that already has a task is left as it is; its animation does not start over.
    if (!track || track->id() == 0 || tasks_.contains(track->id()))
        return;
    track->setState(0);
    auto* task = new GifTask;
    task->track = track;
    bool shares = false;
    for (GifTask* other : std::as_const(tasks_)) {
        if (other->track->mediaId() == track->mediaId()) {
            shares = true;
            break;
        }
    }
    if (shares) {
        // No reader and no decode job: this task gets its pictures from deliverFrame() when the
        // decoding task shows one.
        task->sharesFrames = true;
    } else {
        const qint32 type = track->type();
        std::unique_ptr<MediaReader> reader;
        // The GIF reader is made without a duration scan, so opening it does not decode the
        // frames; the only position asked of it here is 0, which works without one.
        if (type == 0 || type == 3)
            reader = std::make_unique<FFmpegMediaReader>(track->mediaData());
        else if (type == 2)
            reader = std::make_unique<GifMediaReader>(track->mediaData(), false);
        else
            logError("GifPlayerWorker::play() incorrect track type =", type);
        if (reader) {
            if (reader->open()) {
                task->reader = std::move(reader);
                // The watcher emits finished on the thread it lives in, not on the pool, so the
                // direct call runs decodeNext() there. The connection is made before the first job
                // so that its end is not missed.
                connect(
                    &task->watcher, &QFutureWatcher<void>::finished, this,
                    [this, task] { decodeNext(task); }, Qt::DirectConnection);
                decodeNext(task);
            } else {
                logError("GifPlayerWorker::play() failed initializing reader for track type =",
                         type);
            }
        }
    }
    // Inserted even if no reader was opened: the render pass then finds nothing to show, and
    // another play() of the track does nothing until stop().
    tasks_.insert(track->id(), task);
    if (!renderTimer_.isActive())
        renderTimer_.start();
}

void GifPlayWorker::decodeNext(GifTask* task)
{
    if (task->stopRequested.load())
        return;
    qsizetype ahead = 0;
    qint64 aheadBytes = 0;
    qint64 kept = 0;
    {
        QMutexLocker lock(&task->mutex);
        ahead = task->pending.size();
        aheadBytes = task->pendingBytes;
        // Frames waiting and frames already shown count together. At 800x600 with 4 bytes a pixel
        // a frame takes 1,920,000 bytes, so the 35th reaches the 64 MiB budget.
        kept = task->pendingBytes + task->cachedBytes;
    }
    if (!task->streaming && kept >= kKeptBytesBudget) {
        // Kept whole it would take more memory than the budget: the frames
        // shown are let go from now on.
        task->streaming = true;
        task->cached.clear();
        task->cachedBytes = 0;
        task->cacheIndex = 0;
    }
    // At least one frame ahead, however large.
    if (task->streaming && ahead > 0 &&
        (ahead >= kStreamedFramesAhead || aheadBytes >= kKeptBytesBudget)) {
        // With no job started, no finished signal will come; onRenderFrames() has to resume the
        // chain after it has shown a frame.
        task->waitingForRoom = true;
        return;
    }
    task->waitingForRoom = false;
    if (task->endOfStream.load()) {
        // A loop that gave no picture would only spin.
        if (!task->streaming || task->loopFrames.load() == 0)
            return;
        // No job runs, so the reader is free to go back to the start.
        task->reader->setPosition(0);
        // Counts anew for the coming pass, so a pass that yields no picture ends the decoding at
        // the check above.
        task->loopFrames.store(0);
        task->endOfStream.store(false);
    }
    // The job gets only the task, which therefore must outlive it; destroyTask() waits for that.
    task->watcher.setFuture(QtConcurrent::run(&pool_, &GifPlayWorker::decodeFrame, task));
}

// Runs on a pool thread and handles one read. It must not touch cached or the render state, which
// are used without a lock elsewhere.
void GifPlayWorker::decodeFrame(GifTask* task)
{
    if (!task || task->stopRequested.load())
        return;
    const qint32 result = task->reader->readVideoFrame(&task->decodeTarget, false);
    // A failed read ends the decoding like the end of the stream: the frames
    // decoded so far keep looping.
    if (result == MediaReader::EndOfStream || result == MediaReader::Error ||
        result == MediaReader::NotOpen) {
        task->endOfStream.store(true);
        return;
    }
    // Any other result, such as NoData, adds no frame and sets no end; the finished signal simply
    // leads to another read.
    if (result != MediaReader::Ok)
        return;
    QImage& decoded = task->decodeTarget.image;
    // A hint with a side of 0 or less means no scaling. Otherwise the picture gets exactly the
    // hinted size, even if that changes its proportions.
    const QSize hint = task->track->scalingHint();
    VideoFrame frame;
    // The kept picture owns its pixels. A large one is copied beside the
    // frames kept before it, and the reader's own picture, no longer shared,
    // takes the next frame in place; a small one is handed over.
    if (hint.width() <= 0 || hint.height() <= 0 || hint == decoded.size())
        frame.image = task->keptFrames.keep(decoded);
    else
        frame.image = task->keptFrames.keep(
            decoded.scaled(hint, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    decoded = QImage();
    frame.pts = task->decodeTarget.pts;
    frame.state = 2;
    task->loopFrames.fetch_add(1);
    // Locked only now, so the render pass never waits for decoding, scaling or copying.
    QMutexLocker lock(&task->mutex);
    task->pendingBytes += bytesOf(frame);
    task->pending.append(frame);
}

void GifPlayWorker::onRenderFrames()
{
    // Returning without a restart lets the timer rest while nothing plays; play() starts it again.
    if (tasks_.isEmpty())
        return;
    for (GifTask* task : std::as_const(tasks_)) {
        if (task->sharesFrames)
            continue;
        const VideoFrame* candidate = nullptr;
        VideoFrame first;
        // Once set, this stays set, and the task replays cached without the lock.
        if (task->playFromCache) {
            candidate = &task->cached.at(task->cacheIndex);
        } else {
            QMutexLocker lock(&task->mutex);
            if (!task->pending.isEmpty()) {
                // A copy, so that the lock can be released before the frame is shown; the pixels
                // are shared, not duplicated.
                first = task->pending.first();
                candidate = &first;
            } else {
                // Replay starts only after pending has run empty, so every decoded frame has been
                // shown and cached first. A streamed task has an empty cache and never switches.
                task->playFromCache = task->endOfStream.load() && !task->cached.isEmpty();
                if (task->playFromCache)
                    candidate = &task->cached.at(task->cacheIndex);
            }
        }
        if (!candidate || candidate->state != 2 || candidate->image.isNull())
            continue;
        const qint64 now = nowMs();
        // A time stamp of 0.0 begins a pass and is shown at once. Otherwise the wait is the gap
        // between time stamps, rounded to milliseconds: after a frame with pts 0.10 shown at 5000,
        // one with 0.14 is due at 5040.
        const bool due =
            candidate->pts == 0.0 ||
            now - task->lastShownAtMs >= qint64((candidate->pts - task->lastShownPts) * 1000 + 0.5);
        if (!due)
            continue;
        const QImage image = candidate->image;
        const double pts = candidate->pts;
        deliverFrame(task->track, image);
        task->lastShownPts = pts;
        task->lastShownAtMs = now;
        if (task->playFromCache) {
            task->cacheIndex = (task->cacheIndex + 1) % int(task->cached.size());
        } else {
            if (!task->streaming) {
                task->cached.append(first);
                task->cachedBytes += bytesOf(first);
            }
            {
                // The decode job only appends, and frames are removed only here, so the first
                // entry is still the one just shown.
                QMutexLocker lock(&task->mutex);
                task->pendingBytes -= bytesOf(first);
                task->pending.removeFirst();
            }
            // The chain stopped for lack of room, and a place has just been freed.
            if (task->waitingForRoom)
                decodeNext(task);
        }
    }
    renderTimer_.start();
}

void GifPlayWorker::deliverFrame(const QSharedPointer<MediaTrack>& track, const QImage& image)
{
    const qint64 mediaId = track->mediaId();
    // Reaches the decoding task's own track as well as those sharing its frames.
    for (GifTask* task : std::as_const(tasks_)) {
        if (task->track->mediaId() == mediaId)
            task->track->setFrameImage(image);
    }
}

void GifPlayWorker::destroyTask(GifTask* task)
{
    if (!task->sharesFrames) {
        // The flag comes before the wait: a job not yet begun returns at once, and a running one
        // finishes its frame.
        task->stopRequested.store(true);
        task->watcher.waitForFinished();
    }
    // Disconnected before the future is replaced, so that no finished signal can start another
    // decodeNext() on a task about to be deleted.
    task->watcher.disconnect();
    task->watcher.setFuture(QFuture<void>());
    delete task;
}

void GifPlayWorker::stop(const QSharedPointer<MediaTrack>& track)
{
    if (!track)
        return;
    const qint64 mediaId = track->mediaId();
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        // Matched by media and not by track: stopping one track ends all that show the same media,
        // since the sharing ones have no decoder of their own.
        if (it.value()->track->mediaId() == mediaId) {
            destroyTask(it.value());
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
}

void GifPlayWorker::stopAll()
{
    for (GifTask* task : std::as_const(tasks_))
        destroyTask(task);
    tasks_.clear();
}

}  // namespace crv::mmedia
