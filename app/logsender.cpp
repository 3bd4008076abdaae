/*
 * Posts a log to the report server as a multipart form and tracks the outcome as a small state
 * machine. send() builds the body, starts the request and enters the sending state; the reply's
 * finished signal leads to onReplyFinished(), which settles on sent or failed. stateChanged goes
 * out only when the value differs, so listeners see transitions, not repeats. reply_ marks the
 * request under way, and one guarded pointer holds the shared sender.
 */
#include "app/logsender.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "app/core/applog.h"
#include "app/rvapp.h"
#include "config/deployment.h"

namespace crv {
namespace {

const char* const kCategory = "log::sender";

constexpr tint32 kIdle = 0;
constexpr tint32 kSending = 1;
constexpr tint32 kSent = 2;
constexpr tint32 kFailed = 3;

// Clears itself when the application, as parent, deletes the sender, so exists() and instance() do
// not see a dangling pointer.
QPointer<AppLogSender> theSender;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

}  // namespace

int& reportStallTimeoutMs()
{
    // Handed out by reference: an assignment through it changes the limit for later uploads.
    static int timeoutMs = 60000;
    return timeoutMs;
}

QUrl reportUrl(const QString& path)
{
    // The path is joined on as plain text, so it brings its own leading slash. Strict parsing
    // makes a malformed address invalid instead of repairing it.
    const QUrl url(config::reportServerUrl() + path, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return url;
    return QUrl();
}

AppLogSender* AppLogSender::instance()
{
    if (!theSender) {
        theSender = new AppLogSender(QCoreApplication::instance());
        if (RVApp* app = rvApp())
            connect(theSender, &AppLogSender::stateChanged, app, &RVApp::onLogSenderStateChanged);
    }
    return theSender;
}

bool AppLogSender::exists()
{
    return !theSender.isNull();
}

void AppLogSender::deleteInstance()
{
    // Deleting null does nothing, and the guarded pointer is null afterwards, so the next
    // instance() builds a new sender.
    delete theSender.data();
}

AppLogSender::AppLogSender(QObject* parent) : QObject(parent) {}

void AppLogSender::setState(tint32 state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void AppLogSender::send(const QByteArray& data, const QString& logId)
{
    if (state_ == kSending) {
        logLine(AppLog::Warn, LogNormal, "log upload already started");
        return;
    }
    // Going through idle makes a repeated result visible: a second failure runs 3, 0, 3, while 3
    // to 3 would return early in setState() and tell nobody.
    if (state_ == kSent || state_ == kFailed)
        setState(kIdle);
    if (reply_)
        reply_->deleteLater();
    reply_ = nullptr;

    if (data.isEmpty()) {
        logLine(AppLog::Error, LogNormal, "nothing to send");
        setState(kFailed);
        return;
    }

    logLine(AppLog::Info, LogExtended, "uploading log to server...");
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart user;
    user.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"user\""));
    user.setBody(logId.toLatin1());
    body->append(user);
    QHttpPart log;
    log.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    log.setHeader(QNetworkRequest::ContentDispositionHeader,
                  QStringLiteral("form-data; name=\"log\"; filename=\"log\""));
    log.setBody(data);
    body->append(log);

    // A stalled server fails the upload, so that the user may send again.
    QNetworkReply* reply =
        RVApp::httpPost(reportUrl(QStringLiteral("/add_log")), body, reportStallTimeoutMs());
    // The network code reads the parts while it sends, so the body must live as long as the reply
    // and is freed with it.
    body->setParent(reply);
    reply_ = reply;
    // The answer's body is not used: dropped as it comes, so that a large one
    // is not held in memory.
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply] { reply->skip(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this, &AppLogSender::onReplyFinished);
    setState(kSending);
}

void AppLogSender::onReplyFinished()
{
    if (!reply_) {
        if (auto* stray = qobject_cast<QNetworkReply*>(sender()))
            stray->deleteLater();
        logLine(AppLog::Error, LogNormal, "reply, without active request");
        setState(kFailed);
        return;
    }

    // Forget the reply first: a listener of stateChanged may start a new upload.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        logLine(AppLog::Error, LogNormal, QStringLiteral("network error (%1)").arg(int(error)));
        setState(kFailed);
    } else {
        setState(kSent);
    }
    // Deferred, because this slot runs inside the reply's own signal.
    reply->deleteLater();
}

}  // namespace crv
