#pragma once

#include "mmedia/mediareader.h"

#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace crv::mmedia {

class MediaTrack;

// Animates GIFs and mp4 animations: decodes each animation's frames on a
// pool of its own, shows them on the GUI thread at the pace of their time
// stamps, and replays the frames kept from the first pass until stopped.
// Tracks that show the same media share one decoding.
class GifPlayWorker : public QObject {
    Q_OBJECT

public:
    struct GifTask {
        QSharedPointer<MediaTrack> track;
        std::unique_ptr<MediaReader> reader;
        std::atomic<bool> endOfStream{false};
        bool sharesFrames = false;
        VideoFrame decodeTarget;
        double lastShownPts = 0.0;
        qint64 lastShownAtMs = 0;
        qint32 cacheIndex = 0;
        QList<VideoFrame> pending;
        QList<VideoFrame> cached;
        bool playFromCache = false;
        QMutex mutex;
        std::atomic<bool> stopRequested{false};
        QFutureWatcher<void> watcher;
    };

    GifPlayWorker();
    ~GifPlayWorker() override;

    void play(const QSharedPointer<MediaTrack>& track);
    void stop(const QSharedPointer<MediaTrack>& track);
    void stopAll();
    bool isPlaying(const QSharedPointer<MediaTrack>& track) const;
    // The task of a track id, or null.
    const GifTask* task(qint64 trackId) const { return tasks_.value(trackId, nullptr); }

public slots:
    void onRenderFrames();

private:
    void decodeNext(GifTask* task);
    static void decodeFrame(GifTask* task);
    void deliverFrame(const QSharedPointer<MediaTrack>& track, const QImage& image);
    void destroyTask(GifTask* task);

    QMap<qint64, GifTask*> tasks_;
    QThreadPool pool_;
    QTimer renderTimer_;
};

}  // namespace crv::mmedia
