/*
 * Drives one playback through a single-shot timer: each shot pushes decoded frames into the shared
 * queue and re-arms the timer only while the state is 0. play, resume and setPosition steer that
 * loop, while peekFrame takes frames out at the other end and reports progress. State changes go
 * through setState, which stops the timer and resets the queue as the new state requires. Until
 * play has obtained a reader, a seek or a shot has no effect.
 */
#include "mmedia/videoplayworker.h"

#include "app/core/applog.h"
#include "mmedia/mediatrackbase.h"

#include <QPainter>
#include <QThread>

namespace crv::mmedia {

VideoPlayWorker::VideoPlayWorker(QThread* thread, VideoFrameQueue* frameQueue,
                                 ReaderSource readerSource, bool fromAudioQueue)
    : thread_(thread),
      readerSource_(std::move(readerSource)),
      readTimer_(new QTimer(this)),
      fromAudioQueue_(fromAudioQueue),
      frameQueue_(frameQueue)
{
    readTimer_->setObjectName(QStringLiteral("readTimer"));
    readTimer_->setTimerType(Qt::PreciseTimer);
    readTimer_->setSingleShot(true);
    readTimer_->setInterval(16);
    connect(readTimer_, &QTimer::timeout, this, &VideoPlayWorker::videoReadTimerShot);
    // The timer is a child of this object, so moveToThread takes it along and its shots run on
    // thread_. When that thread finishes, deleteLater removes the worker.
    moveToThread(thread_);
    connect(thread_, &QThread::finished, this, &QObject::deleteLater);
}

VideoPlayWorker::~VideoPlayWorker()
{
    readTimer_->stop();
}

// Leaving state 0 stops the timer, and states 2 and 3 also reset the queue, both before the signal
// goes out. Repeating the current state emits nothing.
void VideoPlayWorker::setState(qint32 state)
{
    if (state != state_) {
        state_ = state;
        if (state != 0)
            readTimer_->stop();
        if (state == 2 || state == 3)
            frameQueue_->reset();
        emit stateChanged(state);
    }
    if (state_ == 2 || state_ == 3)
        lastProgressPts_.store(0.0, std::memory_order_relaxed);
}

void VideoPlayWorker::play(int type, bool paused)
{
    if (type < 0 || type > 3 || type == 1) {
        AppLog::instance()->msgv("mmedia", AppLog::Error, true, LogNormal,
                                 "VideoPlayWorker::play() invalid track type =", type);
        setState(3);
        return;
    }
    // A playback still running or paused is stopped first, which resets the queue before the new
    // reader fills it.
    if (state_ == 0 || state_ == 1)
        setState(2);
    playType_ = type;
    reader_ = readerSource_ ? readerSource_() : nullptr;
    if (!reader_) {
        AppLog::instance()->msgv("mmedia", AppLog::Error, true, LogNormal,
                                 "VideoPlayWorker::play() reader is not initialized");
        setState(3);
        return;
    }
    frameQueue_->start();
    if (paused) {
        setState(1);
        return;
    }
    readTimer_->start(16);
    setState(0);
}

void VideoPlayWorker::pause()
{
    if (state_ == 1)
        return;
    setState(1);
    readTimer_->stop();
}

void VideoPlayWorker::resume()
{
    if (state_ != 1 && state_ != 2)
        return;
    lastProgressPts_.store(0.0, std::memory_order_relaxed);
    setState(0);
    QTimer::singleShot(1, this, &VideoPlayWorker::videoReadTimerShot);
}

void VideoPlayWorker::stop()
{
    if (state_ == 0 || state_ == 1)
        setState(2);
}

void VideoPlayWorker::setPosition(ttime_ms position)
{
    if (!reader_)
        return;
    // The queue is flushed before the reader moves, so frames of the old position do not mix with
    // new ones. In state 1 no timer runs, so the signal tells listeners that a frame can be read.
    frameQueue_->flush();
    reader_->setPosition(position);
    lastProgressPts_.store(0.0, std::memory_order_relaxed);
    if (state_ == 1)
        emit canReadPausedVideoFrame();
}

void VideoPlayWorker::setScalingHint(QSize scalingHint)
{
    if (scalingHint.width() != hintWidth_.load() || scalingHint.height() != hintHeight_.load()) {
        hintWidth_.store(scalingHint.width());
        hintHeight_.store(scalingHint.height());
    }
}

// With a valid hint the picture is decoded into scratchFrame_ and drawn into the queue's frame at
// the hint size; otherwise it is decoded straight into that frame. Width and height scale
// separately: 1280x720 with a 640x640 hint scales by 0.5 and about 0.89.
bool VideoPlayWorker::fillFrame(qint32& result, VideoFrame* frame)
{
    const QSize hint(hintWidth_.load(), hintHeight_.load());
    const bool scaled = hint.width() > 0 && hint.height() > 0;
    VideoFrame* target = scaled ? &scratchFrame_ : frame;
    result = reader_->readVideoFrame(target, fromAudioQueue_ && reader_->hasAudio());
    if (result == MediaReader::Ok && scaled) {
        frame->pts = scratchFrame_.pts;
        QImage& image = frame->image;
        // The frame's image is reused while it still fits and replaced only when its size, format
        // or alignment is wrong.
        if (image.isNull() || image.size() != hint ||
            image.format() != QImage::Format_ARGB32_Premultiplied || !isImageAligned(image))
            image = allocateAlignedImage(hint.width(), hint.height());
        const QImage& source = scratchFrame_.image;
        if (!source.isNull() && !image.isNull()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(double(hint.width()) / source.width(),
                          double(hint.height()) / source.height());
            painter.drawImage(0, 0, source);
        }
    }
    return result == MediaReader::Ok;
}

void VideoPlayWorker::videoReadTimerShot()
{
    if (!reader_)
        return;
    qint32 result = -1;
    int written = 0;
    const VideoFrameQueue::Filler filler = [this, &result](VideoFrame* frame) {
        return fillFrame(result, frame);
    };
    do {
        written = frameQueue_->write(filler);
    } while (written == 4 && result == MediaReader::Ok);
    // The reader's result counts only when the queue did not answer 3. At the end of the stream,
    // types 2 and 3 start over from 0, while type 0 stops and emits finished.
    if (written != 3) {
        if (result == MediaReader::NotOpen || result == MediaReader::Error) {
            setState(3);
            return;
        }
        if (result == MediaReader::EndOfStream) {
            if (playType_ == 2 || playType_ == 3) {
                reader_->setPosition(0);
            } else {
                setState(2);
                emit finished();
                return;
            }
        }
    }
    if (state_ == 0)
        readTimer_->start(16);
}

VideoFrame* VideoPlayWorker::peekFrame()
{
    frameQueue_->advance();
    VideoFrame* frame = frameQueue_->current();
    if (!frame)
        return nullptr;
    // pts is in seconds: after a report at 1.0, a frame at 1.1 stays silent and one at 1.25 emits
    // 1250.
    if (frame->pts - lastProgressPts_.load(std::memory_order_relaxed) > 0.2) {
        lastProgressPts_.store(frame->pts, std::memory_order_relaxed);
        emit progress(ttime_ms(frame->pts * 1000 + 0.5));
    }
    return frame;
}

}  // namespace crv::mmedia
