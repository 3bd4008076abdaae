#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QByteArray;
class QNetworkReply;
class QUdpSocket;

namespace crv::net {

// An IPv4 address of the API host and its record's time to live (seconds).
struct BackendAddress {
    QString address;
    qint32 ttl = 0;
};

// Looks the API host up with its own queries: DNS-over-HTTPS services first,
// then public DNS servers, one after the other, until one gives a usable
// answer or the attempt's time runs out. Lives on the GUI thread.
class BackendIpResolver : public QObject {
    Q_OBJECT

public:
    explicit BackendIpResolver(QObject* parent = nullptr);
    ~BackendIpResolver() override;

    // Starts an attempt from the first provider.
    void resolve();

    // The first A record of a DNS-over-HTTPS JSON answer ("Answer" or
    // "AnswerSection" form); empty address and TTL 0 when there is none.
    static BackendAddress parseDnsJson(const QByteArray& body);

    // The UDP port of the plain DNS servers; 0 restores the standard 53.
    // Tests point it at an unprivileged port.
    static void setTestDnsPort(quint16 port);

signals:
    void resolved(crv::net::BackendAddress result);
    void failed();

private:
    void nextProvider();
    void queryDnsOverHttps(const QString& urlTemplate, const QString& host);
    void queryDnsServer(const QString& server, const QString& host);
    // Emits resolved and ends the attempt when the answer is usable: an IPv4
    // address and a TTL above 0.
    bool accept(const QString& address, qint32 ttl);

    qint32 index_ = 0;
    QTimer timer_;
    QPointer<QNetworkReply> reply_;
    QPointer<QUdpSocket> dnsSocket_;
};

}  // namespace crv::net

Q_DECLARE_METATYPE(crv::net::BackendAddress)
