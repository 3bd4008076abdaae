#pragma once

#include "app/core/rvsingleton.h"
#include "app/core/rvtypes.h"
#include "mmedia/mediareader.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWeakPointer>
#include <memory>

class QIODevice;

namespace crv::mmedia {

struct VideoAttributes {
    QImage preview;
    qint32 width = 0;
    qint32 height = 0;
    qint64 duration = 0;
    bool isAnimation = false;
};

class AudioPlayDevice;
class AudioPlayWorker;
class GifPlayWorker;
class MediaTrack;
class VideoPlayWorker;

// The media player: plays a track with an audio and a video worker on two
// threads of its own (animations on the GIF worker) and the built-in sounds
// on the output device. GUI thread only. The probing functions are reentrant
// and use no player state: each opens its own reader.
class Player : public QObject, public RVSingleton<Player> {
    Q_OBJECT

public:
    Player();
    ~Player() override;

    void play(const QSharedPointer<MediaTrack>& track, bool paused);
    void pause();
    void resume(tint32 fadeInMs);
    void stop(const QSharedPointer<MediaTrack>& track);
    void setPosition(qint64 milliseconds);
    void setVolume(float volume);
    float volume() const;
    void mute(tint32 durationMs);
    void unmute();
    void setVideoScalingHint(const QSize& hint);
    bool isPlayingVideo() const;
    bool isPlayingAudio() const;
    void reset();
    void stopGif();

    // The built-in sounds, by index.
    void play(qint32 soundIndex, bool loop);
    void playAfter(qint32 soundIndex, qint64 delayMs);
    void stop(qint32 soundIndex);
    void cancelAwaiting(qint32 soundIndex);

    // The current track's reader; the workers fetch it when they start.
    std::shared_ptr<MediaReader> reader() const { return reader_; }
    QSharedPointer<MediaTrack> currentTrack() const { return current_; }
    QSharedPointer<MediaTrack> awaitingTrack() const { return awaiting_; }
    // The track whose end the last finished() reported; null once it is gone.
    QSharedPointer<MediaTrack> finishedTrack() const { return finished_.toStrongRef(); }
    GifPlayWorker* gifWorker() const { return gifWorker_; }
    AudioPlayWorker* audioWorker() const { return audioWorker_; }

    static std::unique_ptr<MediaReader> createReaderForKind(const QString& path, QIODevice* device);
    static std::unique_ptr<MediaReader> createReaderForKind(const QByteArray& data);
    static qint64 getDuration(const QString& path);
    static qint64 getDuration(const QByteArray& data);
    // As getDuration, but sound whose length the header only guesses is
    // read whole to count it: for a worker thread (a file being sent).
    static qint64 measureDuration(const QString& path);
    static VideoAttributes getVideoAttributes(const QString& path);
    static VideoAttributes getVideoAttributes(const QByteArray& data);
    static bool isAnimationData(const QByteArray& data);
    static bool hasAudioData(const QByteArray& data);
    // The same two questions of a file; only what the demuxer needs is read.
    static bool isAnimationFile(const QString& path);
    static bool hasAudioFile(const QString& path);

signals:
    void playCmd(int type, bool paused);
    void pauseCmd();
    void resumeCmd(tint32 fadeInDurationMs);
    void muteCmd(tint32 durationMs);
    void unmuteCmd();
    void setPositionCmd(ttime_ms positionMs);
    void setVolumeCmd(tfloat32 volume);
    void setScalingHint(QSize scalingHint);
    void stopCmd(bool justNow);
    void finished();

public slots:
    void onWorkerStateChanged(int state);
    void onWorkerProgress(ttime_ms time);
    void showVideoFrameTimerShot();
    void readPausedVideoFrame();
    void checkAwaitingPlayback();

private:
    bool deviceReady() const;
    // The reader reads the file at `path` when one is given, else `data`.
    void startWorkers(const QString& path, const QByteArray& data);
    void stopWorkers();
    void updateAwaitingTimer();
    // Ends the current playback and starts an awaiting track.
    void endPlayback();
    // Plays the current video on from its position after its sound went away.
    void continueWithoutSound();

    AudioPlayDevice* device_;
    std::shared_ptr<MediaReader> reader_;
    QSharedPointer<MediaTrack> current_;
    QSharedPointer<MediaTrack> awaiting_;
    QWeakPointer<MediaTrack> finished_;
    // Each playback gets new worker threads: a finished thread started again
    // would hand objects moved to it the property binding state of its old run.
    AudioPlayWorker* audioWorker_ = nullptr;
    std::unique_ptr<QThread> audioThread_;
    VideoPlayWorker* videoWorker_ = nullptr;
    std::unique_ptr<QThread> videoThread_;
    GifPlayWorker* gifWorker_ = nullptr;
    QTimer videoFrameTimer_;
    double lastFramePts_ = 0.0;
    double lastFrameDelay_ = 0.0;
    double frameTimer_ = 0.0;
    QTimer awaitingTimer_;
    QMap<qint32, qint64> scheduled_;
    // Counts the playbacks: a report still queued from the workers of an
    // earlier one is dropped.
    quint64 playback_ = 0;
    // A stop was asked for the current playback.
    bool stopAsked_ = false;
};

}  // namespace crv::mmedia
