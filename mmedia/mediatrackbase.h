#pragma once

#include "mmedia/mediareader.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

namespace crv::mmedia {

// A ring of five decoded frames, written by the video worker's thread and
// read by the GUI thread; every operation holds the mutex.
class VideoFrameQueue {
public:
    static constexpr int kSize = 5;
    using Filler = std::function<bool(VideoFrame*)>;

    VideoFrameQueue() = default;
    ~VideoFrameQueue();
    VideoFrameQueue(const VideoFrameQueue&) = delete;
    VideoFrameQueue& operator=(const VideoFrameQueue&) = delete;

    void start();
    void reset();
    void flush();
    // 1 no filler or the filler failed, 0 inactive, 3 full, 4 written.
    int write(const Filler& filler);
    VideoFrame* current();
    // A copy of the current frame's image, taken under the lock.
    QImage currentImage();
    void advance();

private:
    void freeFrames();

    VideoFrame* frames_[kSize] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool active_ = false;
    qint32 readIndex_ = 0;
    qint32 writeIndex_ = 0;
    QMutex mutex_;
};

// What the interface plays: state, position and pictures of one media item.
// The media model derives the concrete track from it.
class MediaTrackBase {
public:
    MediaTrackBase(qint64 id, qint32 durationSeconds, const QString& name);
    virtual ~MediaTrackBase();
    MediaTrackBase(const MediaTrackBase&) = delete;
    MediaTrackBase& operator=(const MediaTrackBase&) = delete;

    virtual qint64 mediaId() const = 0;
    virtual bool isDownloading() const = 0;
    virtual bool isUploading() const = 0;
    virtual bool isDownloaded() const = 0;
    virtual bool isUploadingFlag() const = 0;
    virtual bool isPlayable() const = 0;
    virtual QByteArray mediaData() const = 0;
    virtual void cancelDownload() = 0;
    virtual void onStateChanging(qint32 oldState, qint32 newState) = 0;
    virtual void repaint() = 0;

    qint64 id() const { return id_; }
    qint32 type() const { return type_; }
    bool isAudio() const { return type_ == 1; }
    bool isAnimation() const { return type_ == 2 || type_ == 3; }
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }
    qint64 duration() const { return duration_; }
    QString name() const { return name_; }
    qint32 state() const { return state_; }
    bool isPlaying() const { return state_ == 0; }
    bool isPaused() const { return state_ == 1; }
    bool isStopped() const { return state_ == 2 || state_ == -1; }
    bool isFailed() const { return state_ == 3; }
    qint64 position() const { return position_; }
    // Also read by the animation decoder's pool threads.
    QSize scalingHint() const
    {
        return QSize(hintWidth_.load(std::memory_order_relaxed),
                     hintHeight_.load(std::memory_order_relaxed));
    }
    quint64 frameCount() const { return frameCount_; }
    VideoFrameQueue& frameQueue() { return frameQueue_; }

    void setState(qint32 newState);
    void setPosition(qint64 milliseconds);
    float progress() const;
    void setScalingHint(const QSize& hint)
    {
        hintWidth_.store(hint.width(), std::memory_order_relaxed);
        hintHeight_.store(hint.height(), std::memory_order_relaxed);
    }
    void setVideoFrame(const VideoFrame& frame);
    void setFrameImage(const QImage& image);
    void clearFrame() { frame_ = QImage(); }
    // A value kept for the track's owner: a size packed with the width in
    // the low half and the height in the high half.
    qint64 userData() const { return userData_; }
    void setUserData(qint64 value) { userData_ = value; }
    void notifyFrameShown();
    QImage currentFrame();

protected:
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    qint32 type_ = -1;

private:
    qint64 id_;
    qint64 duration_;
    QString name_;
    qint32 state_ = -1;
    qint64 position_ = 0;
    std::atomic<qint32> hintWidth_{-1};
    std::atomic<qint32> hintHeight_{-1};
    QImage frame_;
    VideoFrameQueue frameQueue_;
    quint64 frameCount_ = 0;
    qint64 userData_ = 0;
};

}  // namespace crv::mmedia
