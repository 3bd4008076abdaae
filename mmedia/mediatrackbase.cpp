/*
 * Implements a ring of reusable decoded frames and the playback state that the interface shows for
 * a media item. A writer fills the next slot through write(), while a reader looks at the oldest
 * one and moves on with advance(), both under the queue's mutex. Frames are accepted only between
 * start() and reset(). The track keeps state, position and a picture of its own, falls back on the
 * queue when it has no picture, and asks for a repaint after changes.
 */
#include "mmedia/mediatrackbase.h"

#include <QMutexLocker>

namespace crv::mmedia {

VideoFrameQueue::~VideoFrameQueue()
{
    freeFrames();
}

// Takes no lock itself: start() and reset() already hold the mutex, which is not recursive, so
// locking here would deadlock.
void VideoFrameQueue::freeFrames()
{
    for (VideoFrame*& frame : frames_) {
        delete frame;
        frame = nullptr;
    }
}

void VideoFrameQueue::start()
{
    QMutexLocker lock(&mutex_);
    if (active_)
        return;
    readIndex_ = 0;
    writeIndex_ = 0;
    freeFrames();
    for (VideoFrame*& frame : frames_)
        frame = new VideoFrame();
    active_ = true;
}

void VideoFrameQueue::reset()
{
    QMutexLocker lock(&mutex_);
    if (!active_)
        return;
    active_ = false;
    readIndex_ = 0;
    writeIndex_ = 0;
    freeFrames();
}

void VideoFrameQueue::flush()
{
    QMutexLocker lock(&mutex_);
    if (!active_)
        return;
    readIndex_ = 0;
    writeIndex_ = 0;
}

int VideoFrameQueue::write(const Filler& filler)
{
    QMutexLocker lock(&mutex_);
    if (!filler)
        return 1;
    if (!active_)
        return 0;
    // The indexes count on without wrapping; only the slot is taken modulo kSize. With readIndex_
    // 3 and writeIndex_ 8 the ring is full, as slot 8 % 5 = 3 is still the reader's.
    if (writeIndex_ == readIndex_ + kSize)
        return 3;
    VideoFrame* frame = frames_[quint32(writeIndex_) % kSize];
    if (!filler(frame))
        return 1;
    frame->state = 2;
    ++writeIndex_;
    return 4;
}

VideoFrame* VideoFrameQueue::current()
{
    QMutexLocker lock(&mutex_);
    if (!active_ || readIndex_ >= writeIndex_)
        return nullptr;
    VideoFrame* frame = frames_[quint32(readIndex_) % kSize];
    return frame->state == 2 ? frame : nullptr;
}

QImage VideoFrameQueue::currentImage()
{
    QMutexLocker lock(&mutex_);
    if (!active_ || readIndex_ >= writeIndex_)
        return QImage();
    const VideoFrame* frame = frames_[quint32(readIndex_) % kSize];
    return frame->state == 2 ? frame->image.copy() : QImage();
}

void VideoFrameQueue::advance()
{
    QMutexLocker lock(&mutex_);
    // The newest frame is never passed, so a picture remains when the writer falls behind: with
    // indexes 4 and 5, 4 < 4 fails.
    if (active_ && readIndex_ < writeIndex_ - 1 && frames_[quint32(readIndex_) % kSize]->state == 2)
        ++readIndex_;
}

MediaTrackBase::MediaTrackBase(qint64 id, qint32 durationSeconds, const QString& name)
    : id_(id),
      duration_(qint64(durationSeconds) * 1000),
      name_(name.isEmpty() ? QStringLiteral("unnamed") : name)
{
}

MediaTrackBase::~MediaTrackBase() = default;

void MediaTrackBase::setState(qint32 newState)
{
    if (newState == state_)
        return;
    // Runs before the assignments, so the derived track still sees the old state and position.
    onStateChanging(state_, newState);
    state_ = newState;
    if (newState != 0 && newState != 1)
        position_ = 0;
    repaint();
}

void MediaTrackBase::setPosition(qint64 milliseconds)
{
    if (milliseconds == position_)
        return;
    position_ = milliseconds;
    repaint();
}

float MediaTrackBase::progress() const
{
    if (duration_ == 0 || (state_ != 0 && state_ != 1))
        return 0.0f;
    return float(position_) / float(duration_);
}

void MediaTrackBase::setVideoFrame(const VideoFrame& frame)
{
    if (frame.state != 2 || frame.image.isNull())
        return;
    position_ = qint64(frame.pts * 1000.0);
    frame_ = frame.image;
    ++frameCount_;
    repaint();
}

void MediaTrackBase::setFrameImage(const QImage& image)
{
    if (image.isNull())
        return;
    frame_ = image;
    ++frameCount_;
    repaint();
}

void MediaTrackBase::notifyFrameShown()
{
    ++frameCount_;
    repaint();
}

QImage MediaTrackBase::currentFrame()
{
    if (!frame_.isNull())
        return frame_;
    return frameQueue_.currentImage();
}

}  // namespace crv::mmedia
