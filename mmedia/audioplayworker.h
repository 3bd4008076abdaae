#pragma once

#include "app/core/rvtypes.h"
#include "mmedia/mediareader.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace crv::mmedia {

class AudioPlayDevice;

// Plays the sound of one track on the device's streaming source: reads PCM
// from the shared reader in chunks of about a mebibyte, reports state and
// position, and shapes every start, pause, seek, stop and duck with a gain
// ramp. Lives on the player's audio thread; deletes itself when the thread
// ends. States: 0 playing, 1 paused, 2 stopped, 3 error.
class AudioPlayWorker : public QObject {
    Q_OBJECT

public:
    // Gives the reader of the track to play; called on the audio thread.
    using ReaderSource = std::function<std::shared_ptr<MediaReader>()>;

    AudioPlayWorker(QThread* thread, ReaderSource readerSource);
    ~AudioPlayWorker() override;

    // GUI thread: the time stamp of the sound heard now, in seconds.
    double playbackClock() const;
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    // GUI thread: runs the read timer's check soon (after a built-in sound
    // started, so that the device is paused again once all is quiet).
    void kickReadTimer();

public slots:
    void play(int type, bool paused);
    void pause();
    void resume(tint32 fadeInDurationMs);
    void muteAudio(tint32 durationMs);
    void unmuteAudio();
    void setPosition(ttime_ms position);
    void setVolume(tfloat32 volume);
    void stop(bool justNow);
    void fadeOut(tint32 durationMs);
    void fadeIn(tint32 durationMs);
    void audioReadTimerShot();
    void fadeTimerShot();
    void setPositionAfterFadeOut();
    void pauseAfterFadeOut();
    void muteAfterFadeOut();
    void pauseAudioJustNow();
    void stopAudioJustNow();
    void fadeInAfterMute();

signals:
    void stateChanged(int state);
    void progress(ttime_ms progress);
    void fadeOutFinished();
    void fadeInFinished();
    void canReadPausedVideoFrame();
    void finished();

private:
    void setState(qint32 state);
    void haltPlayback();
    bool readChunk();
    void setPositionNow(ttime_ms ms);
    void restartReadTimer();
    void idleCheck();
    bool deviceOpen() const;

    AudioPlayDevice* device_;
    QThread* thread_;
    ReaderSource readerSource_;
    std::shared_ptr<MediaReader> reader_;
    // The reader as the GUI thread sees it, for the playback clock.
    std::atomic<MediaReader*> clockReader_{nullptr};
    // The decoder's clock at the end of the samples handed to the device,
    // published with them: the decoder runs ahead while it fills a chunk.
    // Odd `clockSeq_` while a hand-over is under way.
    std::atomic<double> queuedClock_{0.0};
    std::atomic<quint32> clockSeq_{0};
    QTimer* readTimer_;
    qint32 state_ = 2;
    bool reading_ = false;
    qint64 remainingSamples_ = 0;
    qint64 startSample_ = 0;
    // Sample frame at the end of the data handed to the device in this run.
    qint64 queuedEndSample_ = 0;
    // The reader gave all its sound: the end is where the queued data ends,
    // whatever length the file's header claimed.
    bool readerDone_ = false;
    // The ramp at the end of the sound has run; it is not started again
    // until the sound comes up (a fade-in) or a new run.
    bool endFaded_ = false;
    qint64 pendingSeekMs_ = 0;
    std::atomic<float> volume_{1.0f};
    QTimer* fadeTimer_;
    float gain_ = 1.0f;
    float fadeStep_ = 0.0f;
    float fadeFloor_ = 0.0f;
    QTimer* actionTimer_;
    qint32 muteDurationMs_ = 0;
    qint64 lastProgressMs_ = 0;
};

}  // namespace crv::mmedia
