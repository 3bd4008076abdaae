#include "net/httploadmanager.h"

#include "app/platform/environment.h"
#include "net/replybody.h"
#include "net/timings.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>

namespace crv::net {

// ---------------------------------------------------------------------------
// HttpLoader

HttpLoader::HttpLoader(const QString& url, Callback progress, Callback finished, qint32 timeoutMs)
    : url_(url), progress_(std::move(progress)), finished_(std::move(finished))
{
    timer_.setSingleShot(true);
    timer_.setInterval(timeoutMs);
    connect(&timer_, &QTimer::timeout, this, &HttpLoader::onLoadTimeout);
}

HttpLoader::~HttpLoader()
{
    timer_.stop();
    state_ = Aborted;
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QByteArray HttpLoader::data() const
{
    return state_ == Done ? data_ : QByteArray();
}

bool HttpLoader::setReply(QNetworkReply* reply)
{
    if (!reply || reply_ || state_ == Loading)
        return false;
    state_ = Loading;
    reply_ = reply;
    body_ = new ReplyBody(reply, connectionTimings().httpLoadMaxBytes);
    errorText_.clear();
    bytesTotal_ = 0;
    bytesReceived_ = 0;
    data_.clear();
    timer_.start();
    connect(reply, &QNetworkReply::finished, this, &HttpLoader::onFinished, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpLoader::onLoadProgress,
            Qt::QueuedConnection);
    return true;
}

void HttpLoader::abort()
{
    timer_.stop();
    state_ = Aborted;
    if (reply_)
        reply_->abort();
}

void HttpLoader::refuseScheme()
{
    state_ = Failed;
    errorCode_ = QNetworkReply::ProtocolUnknownError;
    errorText_ = QStringLiteral("Protocol \"%1\" is unknown").arg(QUrl(url_).scheme());
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (state_ == Failed && finished_)
                finished_();
        },
        Qt::QueuedConnection);
}

void HttpLoader::onLoadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // A reply already finished may still have progress queued.
    if (bytesReceived <= 0 || !reply_)
        return;
    bytesReceived_ = qint32(bytesReceived);
    if (bytesTotal > 0)
        bytesTotal_ = qint32(bytesTotal);
    // An aborted reply is closed; its queued reports bring nothing to read.
    data_.append(body_->take());
    timer_.start();
    if (progress_)
        progress_();
}

void HttpLoader::onLoadTimeout()
{
    timer_.stop();
    errorCode_ = kTimeoutError;
    errorText_ = QStringLiteral("Http connection timeout");
    state_ = Aborted;
    if (reply_)
        reply_->abort();
}

void HttpLoader::onFinished()
{
    if (!reply_)
        return;
    timer_.stop();
    // Whatever arrived after the last progress report.
    const QByteArray rest = body_->take();
    // A cancel or a time-out that came first keeps its own ending.
    const QNetworkReply::NetworkError error = state_ == Loading ? body_->error() : reply_->error();
    if (state_ == Loading && body_->exceeded()) {
        state_ = Failed;
        errorCode_ = qint32(error);
        errorText_ = QStringLiteral("Http body too large");
        data_.clear();
    } else if (error == QNetworkReply::NoError) {
        data_.append(rest);
        state_ = Done;
        bytesTotal_ = qint32(data_.size());
    } else if (error == QNetworkReply::OperationCanceledError) {
        if (errorCode_ == kTimeoutError)
            state_ = Failed;
    } else {
        state_ = Failed;
        errorCode_ = qint32(error);
        errorText_ = reply_->errorString();
    }
    detachReply();
    if (finished_ && state_ != Aborted)
        finished_();
}

void HttpLoader::detachReply()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    body_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
}

// ---------------------------------------------------------------------------
// HttpLoadWorker

void HttpLoadWorker::processTasks()
{
    for (;;) {
        if (stopped_)
            return;
        const HttpLoaderPtr loader = manager_->takeNext();
        if (!loader)
            return;
        platform::IPlatformEnvironment* env = platform::environment();
        QNetworkAccessManager* access = env ? env->networkAccessManager() : nullptr;
        if (!access)
            continue;
        // The address comes from server data: nothing but the web, never
        // local files or embedded resources.
        const QUrl url(loader->url());
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            loader->refuseScheme();
            continue;
        }
        QNetworkReply* reply = access->get(QNetworkRequest(url));
        if (!loader->setReply(reply)) {
            reply->abort();
            reply->deleteLater();
        }
    }
}

// ---------------------------------------------------------------------------
// HttpLoadManager

HttpLoadManager::HttpLoadManager()
{
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &HttpLoadManager::stop);
}

HttpLoadManager::~HttpLoadManager()
{
    const QPointer<HttpLoadWorker> worker = worker_;
    reset();
    // No event loop may run after the clean-up to delete it later.
    delete worker.data();
}

HttpLoaderPtr HttpLoadManager::load(const QString& url, HttpLoader::Callback progress,
                                    HttpLoader::Callback finished, qint32 timeoutMs)
{
    if (!worker_) {
        worker_ = new HttpLoadWorker(this);
        connect(this, &HttpLoadManager::loaderAdded, worker_, &HttpLoadWorker::processTasks);
    }
    auto loader = HttpLoaderPtr::create(url, std::move(progress), std::move(finished), timeoutMs);
    {
        QMutexLocker lock(&mutex_);
        queue_.append(loader);
    }
    emit loaderAdded();
    idleTimer_.start(connectionTimings().httpLoadIdle);
    return loader;
}

qsizetype HttpLoadManager::queuedCount() const
{
    QMutexLocker lock(&mutex_);
    return queue_.size();
}

HttpLoaderPtr HttpLoadManager::takeNext()
{
    QMutexLocker lock(&mutex_);
    return queue_.isEmpty() ? HttpLoaderPtr() : queue_.takeFirst();
}

void HttpLoadManager::stop()
{
    QList<HttpLoaderPtr> dropped;
    {
        QMutexLocker lock(&mutex_);
        dropped.swap(queue_);
    }
    idleTimer_.stop();
}

void HttpLoadManager::reset()
{
    stop();
    if (!worker_)
        return;
    if (!worker_->isStopped()) {
        worker_->markStopped();
        if (QThread* thread = worker_->ownThread()) {
            thread->quit();
            thread->wait(5000);
            thread->deleteLater();
        }
    }
    worker_->deleteLater();
    worker_ = nullptr;
}

}  // namespace crv::net
