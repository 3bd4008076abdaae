#pragma once

#include "app/core/rvsingleton.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkReply;
class QThread;

namespace crv::net {

class HttpLoadManager;
class ReplyBody;

// One plain HTTP(S) download held in memory. It fails on its own when no
// data arrives within its interval, and when the body grows past its
// announced length or connectionTimings().httpLoadMaxBytes (errorCode
// ReplyBody::kTooLarge). Failures show only in state, errorCode and
// errorText.
class HttpLoader : public QObject {
    Q_OBJECT

public:
    enum State : qint32 { Idle = 0, Failed = 1, Aborted = 2, Loading = 3, Done = 4 };
    // errorCode after an inactivity time-out (QNetworkReply's time-out error).
    static constexpr qint32 kTimeoutError = 4;

    using Callback = std::function<void()>;

    HttpLoader(const QString& url, Callback progress, Callback finished, qint32 timeoutMs);
    ~HttpLoader() override;

    const QString& url() const { return url_; }
    qint32 state() const { return state_; }
    qint32 errorCode() const { return errorCode_; }
    const QString& errorText() const { return errorText_; }
    qint32 bytesReceived() const { return bytesReceived_; }
    qint32 bytesTotal() const { return bytesTotal_; }
    bool isLoading() const { return state_ == Loading; }
    // The body once Done; empty before and otherwise.
    QByteArray data() const;

    // Takes the request in flight; false, leaving the reply to the caller,
    // when the loader has one already or is loading.
    bool setReply(QNetworkReply* reply);
    // Ends the download without reporting it.
    void abort();
    // A URL whose scheme is not http or https is refused: Failed with
    // QNetworkReply::ProtocolUnknownError, reported in a later turn of the
    // event loop.
    void refuseScheme();

public slots:
    void onFinished();
    void onLoadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onLoadTimeout();

private:
    void detachReply();

    QString url_;
    Callback progress_;
    Callback finished_;
    QByteArray data_;
    qint32 state_ = Idle;
    qint32 errorCode_ = 0;
    QString errorText_;
    qint32 bytesTotal_ = 0;
    qint32 bytesReceived_ = 0;
    QTimer timer_;
    QNetworkReply* reply_ = nullptr;
    ReplyBody* body_ = nullptr;  // the reply's child, gone with it
};

using HttpLoaderPtr = QSharedPointer<HttpLoader>;

// Issues the queued loaders' GET requests on the application's shared
// network access manager. Stays in the thread of the first download.
class HttpLoadWorker : public QObject {
    Q_OBJECT

public:
    explicit HttpLoadWorker(HttpLoadManager* manager) : manager_(manager) {}

    bool isStopped() const { return stopped_; }
    void markStopped() { stopped_ = true; }
    // A thread of its own; none, the shared access manager is not thread-safe.
    QThread* ownThread() const { return thread_; }

public slots:
    void processTasks();

private:
    HttpLoadManager* manager_;
    QThread* thread_ = nullptr;
    bool stopped_ = false;
};

// The process-wide HTTP download queue, for the animations of GIF media. Each
// load restarts the idle timer (connectionTimings().httpLoadIdle), whose end
// stops the queue.
class HttpLoadManager : public QObject, public RVSingleton<HttpLoadManager> {
    Q_OBJECT

public:
    HttpLoadManager();
    ~HttpLoadManager() override;

    // Queues a download of `url` and starts it before returning.
    HttpLoaderPtr load(const QString& url, HttpLoader::Callback progress,
                       HttpLoader::Callback finished, qint32 timeoutMs);

    HttpLoadWorker* worker() const { return worker_; }
    bool idleTimerActive() const { return idleTimer_.isActive(); }
    qsizetype queuedCount() const;

signals:
    void loaderAdded();

public slots:
    // Drops the loaders still waiting and stops the idle timer.
    void stop();
    // stop(), then ends the worker; the next load makes a new one.
    void reset();

private:
    friend class HttpLoadWorker;
    // The first waiting loader, taken out of the queue; null when none.
    HttpLoaderPtr takeNext();

    HttpLoadWorker* worker_ = nullptr;
    QTimer idleTimer_;
    QList<HttpLoaderPtr> queue_;
    mutable QMutex mutex_;
};

}  // namespace crv::net
