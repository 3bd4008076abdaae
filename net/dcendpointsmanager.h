#pragma once

#include "config/dcendpoints.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QByteArray;
class QNetworkAccessManager;
class QNetworkReply;

namespace crv::net {

class BackendIpResolver;
struct BackendAddress;

// The endpoints the connections dial. Each run fetches the service's network
// configuration from the first source that delivers it (the resolved backend
// address, the default server address, a web archive's copy) and ends by
// rebuilding the list from the stored endpoints and the built-in defaults.
// Lives on the GUI thread; the endpoint accessors may be called from any
// thread.
class DcEndpointsManager : public QObject {
    Q_OBJECT

public:
    enum DiscoveryState { Idle = 0, Resolving = 1, DefaultAddress = 2, WebArchive = 3 };

    DcEndpointsManager();
    ~DcEndpointsManager() override;

    // Starts a run; ignored while one is in progress.
    void updateEndpoints();

    // The current endpoint; the empty endpoint when the list is empty.
    config::DcEndpoint currentEndpoint() const;
    // Moves to the next endpoint, from the last back to the first.
    void switchToNextEndpoint();
    qint32 endpointsCount() const;
    // A copy of the whole list.
    config::DcEndpoints endpoints() const;

    DiscoveryState state() const { return state_; }

    // "https://<host>:8090/endpoints/9010".
    static QString endpointsUrl(const QString& host);
    // The capture time stamp of a CDX answer (1 to 14 digits), or empty.
    static QString parseArchiveTimestamp(const QByteArray& body);

signals:
    // The run has ended; the list and the current index are final.
    void updated();

private:
    void tryNextSource();
    void onResolved(const BackendAddress& result);
    void onResolveFailed();
    void loadNetworkConfiguration(const QString& url);
    void onNetworkConfiguration(QNetworkReply* reply);
    void applyEndpoints();
    void setActiveReply(QNetworkReply* reply);
    QNetworkAccessManager* networkManager();

    // The web-archive fallback.
    void loadNetworkConfigurationFromWebArchive(bool createSnapshot);
    void onArchiveLookup(QNetworkReply* reply, const QString& target, bool createSnapshot);
    void createWebArchiveSnapshot(const QString& url, std::function<void()> onDone,
                                  std::function<void()> onFailed);

    mutable QMutex mutex_;
    DiscoveryState state_ = Idle;
    qint32 currentIndex_ = 0;
    config::DcEndpoints endpoints_;
    std::unique_ptr<BackendIpResolver> resolver_;
    QTimer requestTimer_;
    QNetworkAccessManager* networkManager_ = nullptr;
    QNetworkReply* activeReply_ = nullptr;
    QMetaObject::Connection timeoutConnection_;
};

}  // namespace crv::net
