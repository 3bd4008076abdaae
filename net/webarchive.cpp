// The web-archive fallback of the endpoints manager: the archive's latest
// copy of the endpoint-list document, asking once for a snapshot when it has
// none.

#include "app/core/applog.h"
#include "config/deployment.h"
#include "net/dcendpointsmanager.h"
#include "net/replybody.h"
#include "net/timings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::dcepmanager";

QString networkError(QNetworkReply::NetworkError error)
{
    return QStringLiteral("network error #%1").arg(int(error));
}

}  // namespace

void DcEndpointsManager::loadNetworkConfigurationFromWebArchive(bool createSnapshot)
{
    const QString target = endpointsUrl(config::apiHost());
    const QString query =
        config::webArchiveUrl() +
        QStringLiteral("/cdx/search/cdx?url=%1&fl=timestamp&output=json&limit=-1").arg(target);
    QNetworkAccessManager* manager = networkManager();
    manager->clearConnectionCache();
    QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(query)));
    new ReplyBody(reply, connectionTimings().archiveAnswerMaxBytes);
    setActiveReply(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, target, createSnapshot] {
        onArchiveLookup(reply, target, createSnapshot);
    });
}

void DcEndpointsManager::onArchiveLookup(QNetworkReply* reply, const QString& target,
                                         bool createSnapshot)
{
    reply->deleteLater();
    if (reply == activeReply_)
        requestTimer_.stop();
    ReplyBody* received = ReplyBody::of(reply);
    const QByteArray body = received ? received->take() : reply->readAll();
    const QNetworkReply::NetworkError error = received ? received->error() : reply->error();
    if (error != QNetworkReply::NoError) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "loadNetworkConfigurationFromWebArchive()", networkError(error));
        tryNextSource();
        return;
    }
    const QString timestamp = parseArchiveTimestamp(body);
    if (!timestamp.isEmpty()) {
        loadNetworkConfiguration(config::webArchiveUrl() +
                                 QStringLiteral("/web/%1if_/%2").arg(timestamp, target));
    } else if (createSnapshot) {
        createWebArchiveSnapshot(
            target, [this] { loadNetworkConfigurationFromWebArchive(false); },
            [this] { tryNextSource(); });
    } else {
        tryNextSource();
    }
}

void DcEndpointsManager::createWebArchiveSnapshot(const QString& url, std::function<void()> onDone,
                                                  std::function<void()> onFailed)
{
    QNetworkRequest request{QUrl(config::webArchiveSnapshotUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QStringLiteral("{\"url\": \"%1\"}").arg(url).toUtf8();
    QNetworkReply* reply = networkManager()->post(request, body);
    // Only the status counts: the answer is read under the archive's cap so
    // that an endless one is not buffered.
    new ReplyBody(reply, connectionTimings().archiveAnswerMaxBytes);
    setActiveReply(reply);
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, onDone = std::move(onDone), onFailed = std::move(onFailed)] {
            reply->deleteLater();
            if (reply == activeReply_)
                requestTimer_.stop();
            QNetworkReply::NetworkError error = reply->error();
            if (const ReplyBody* received = ReplyBody::of(reply);
                received && received->exceeded()) {
                // Cut short for its length: the status it came with decides.
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                error = status >= 200 && status < 300 ? QNetworkReply::NoError
                        : status == 500               ? QNetworkReply::InternalServerError
                                                      : ReplyBody::kTooLarge;
            }
            // The service answers 500 when it archived the page all the same.
            if (error != QNetworkReply::NoError && error != QNetworkReply::InternalServerError) {
                AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                         "createWebArchiveSnapshot()", networkError(error));
                onFailed();
            } else {
                onDone();
            }
        });
}

QString DcEndpointsManager::parseArchiveTimestamp(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray rows = document.array();
    if (!document.isArray() || rows.size() != 2)
        return {};
    const QJsonArray header = rows.at(0).toArray();
    qsizetype column = -1;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header.at(i).isString() && header.at(i).toString() == QLatin1String("timestamp")) {
            column = i;
            break;
        }
    }
    const QJsonArray row = rows.at(1).toArray();
    if (column < 0 || column >= row.size())
        return {};
    const QString value = row.at(column).toString();
    // The stamp goes into the copy's address: digits only.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,14}$"));
    return digits.match(value).hasMatch() ? value : QString();
}

}  // namespace crv::net
