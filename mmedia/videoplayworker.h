#pragma once

#include "app/core/rvtypes.h"
#include "mmedia/mediareader.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace crv::mmedia {

class VideoFrameQueue;

// Decodes the pictures of one playback into the track's frame queue, scaled
// to the display size when asked. Lives on the player's video thread; the
// player takes the frames through peekFrame. States: 0 playing, 1 paused,
// 2 stopped, 3 error.
class VideoPlayWorker : public QObject {
    Q_OBJECT

public:
    using ReaderSource = std::function<std::shared_ptr<MediaReader>()>;

    // fromAudioQueue: a video with sound takes its packets from the queue
    // that the audio worker fills; without one it reads the file itself.
    VideoPlayWorker(QThread* thread, VideoFrameQueue* frameQueue, ReaderSource readerSource,
                    bool fromAudioQueue = true);
    ~VideoPlayWorker() override;

    // GUI thread: moves the queue on and gives its current ready frame.
    VideoFrame* peekFrame();
    // The frame filler handed to the queue; decodes one frame.
    bool fillFrame(qint32& result, VideoFrame* frame);

public slots:
    void play(int type, bool paused);
    void pause();
    void resume();
    void stop();
    void setPosition(ttime_ms position);
    void setScalingHint(QSize scalingHint);
    void videoReadTimerShot();

signals:
    void stateChanged(int state);
    void progress(ttime_ms progress);
    void canReadPausedVideoFrame();
    void finished();

private:
    void setState(qint32 state);

    QThread* thread_;
    ReaderSource readerSource_;
    std::shared_ptr<MediaReader> reader_;
    QTimer* readTimer_;
    qint32 state_ = 2;
    // Read and written by the GUI thread's peekFrame, reset by this thread.
    std::atomic<double> lastProgressPts_{0.0};
    qint32 playType_ = -1;
    bool fromAudioQueue_;
    VideoFrameQueue* frameQueue_;
    VideoFrame scratchFrame_;
    // Set once by the player before the first command, then through the
    // queued slot; read by the filler.
    std::atomic<qint32> hintWidth_{-1};
    std::atomic<qint32> hintHeight_{-1};
};

}  // namespace crv::mmedia
