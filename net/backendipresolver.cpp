/*
 * Looks up the API host's IPv4 address by asking the configured providers one after another, over
 * HTTPS or by plain UDP DNS, until one gives a usable answer. resolve starts one timer for the
 * whole search and nextProvider moves through the list; a query ends either in accept, which stops
 * the timer and emits resolved, or in another call of nextProvider. The failed signal ends the
 * search and also cleans up, since a running query connects to it to drop its socket or reply.
 */
#include "net/backendipresolver.h"

#include "app/core/applog.h"
#include "app/platform/environment.h"
#include "config/defaults.h"
#include "config/deployment.h"
#include "net/replybody.h"
#include "net/timings.h"

#include <QDnsLookup>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QUrl>

#include <memory>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::ipresolver";
constexpr qint32 kDnsServer = 0;
constexpr qint32 kDnsOverHttps = 1;
constexpr quint16 kDnsPort = 53;
// A plain DNS query is sent twice at most, each waiting this long.
constexpr int kDnsTries = 2;
constexpr int kDnsTryTimeout = 5000;

// Zero means the normal port 53. The value is shared by all resolvers in the process.
quint16 testDnsPort = 0;

// The answer of a plain DNS server: its first A record, or an error.
struct DnsReply {
    QDnsLookup::Error error = QDnsLookup::NoError;
    QString address;
    qint32 ttl = 0;
};

// A recursive query for the A records of `host`; empty when the name cannot
// be written.
QByteArray dnsQuery(quint16 id, const QString& host)
{
    QByteArray query;
    query.append(char(id >> 8));
    query.append(char(id & 0xff));
    query.append("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty() || name.size() > 253)
        return {};
    // Each label is preceded by its length, so a.example becomes 1, a, 7, example. Labels stop at
    // 63 bytes because the two top bits of the length byte have another meaning, which skipName
    // tests.
    for (const QByteArray& label : name.split('.')) {
        if (label.isEmpty() || label.size() > 63)
            return {};
        query.append(char(label.size()));
        query.append(label);
    }
    query.append("\x00\x00\x01\x00\x01", 5);
    return query;
}

// Moves `at` past a name; false when it runs over the end.
bool skipName(const QByteArray& data, qsizetype* at)
{
    while (*at < data.size()) {
        const quint8 length = quint8(data[*at]);
        // A length byte with both top bits set begins a two-byte pointer that ends the name. It is
        // stepped over, not followed, so a pointer cannot cause a loop.
        if ((length & 0xc0) == 0xc0) {
            *at += 2;
            return *at <= data.size();
        }
        if (length & 0xc0)
            return false;
        *at += 1 + length;
        if (length == 0)
            return true;
    }
    return false;
}

// Big-endian read of up to four bytes; 0x01 0x2c gives 300. Callers must check the bounds first.
quint32 readBig(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// Reads a reply to the query `id`; false when it is not one.
bool parseDnsReply(const QByteArray& data, quint16 id, DnsReply* reply)
{
    // False means the datagram is no answer to this query, and the caller goes on waiting. From
    // here on true means the query is over, with reply->error telling how.
    if (data.size() < 12 || readBig(data, 0, 2) != id || !(quint8(data[2]) & 0x80))
        return false;
    switch (quint8(data[3]) & 0x0f) {
        case 0:
            break;
        case 1:
            reply->error = QDnsLookup::InvalidRequestError;
            return true;
        case 2:
            reply->error = QDnsLookup::ServerFailureError;
            return true;
        case 3:
            reply->error = QDnsLookup::NotFoundError;
            return true;
        case 4:
        case 5:
            reply->error = QDnsLookup::ServerRefusedError;
            return true;
        default:
            reply->error = QDnsLookup::InvalidReplyError;
            return true;
    }
    const quint32 questions = readBig(data, 4, 2);
    const quint32 answers = readBig(data, 6, 2);
    // Set ahead of the parsing, so that each early return on data that is cut short, or on a reply
    // without answers, reports an invalid reply.
    reply->error = QDnsLookup::InvalidReplyError;
    if (answers == 0)
        return true;
    qsizetype at = 12;
    for (quint32 i = 0; i < questions; ++i) {
        if (!skipName(data, &at) || at + 4 > data.size())
            return true;
        at += 4;
    }
    for (quint32 i = 0; i < answers; ++i) {
        if (!skipName(data, &at) || at + 10 > data.size())
            return true;
        const quint32 type = readBig(data, at, 2);
        const quint32 klass = readBig(data, at + 2, 2);
        const quint32 ttl = readBig(data, at + 4, 4);
        const qsizetype length = qsizetype(readBig(data, at + 8, 2));
        at += 10;
        if (at + length > data.size())
            return true;
        // Records of other types, such as an alias before the address, are stepped over by their
        // length. The ttl is capped at 0x7fffffff so that it cannot turn negative as a qint32.
        if (type == 1 && klass == 1 && length == 4) {
            reply->error = QDnsLookup::NoError;
            reply->address = QHostAddress(readBig(data, at, 4)).toString();
            reply->ttl = qint32(qMin<quint32>(ttl, 0x7fffffff));
            return true;
        }
        at += length;
    }
    // Only other records (an alias): nothing to use.
    reply->error = QDnsLookup::NoError;
    return true;
}

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

}  // namespace

BackendIpResolver::BackendIpResolver(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(connectionTimings().backendResolve);
    connect(&timer_, &QTimer::timeout, this, &BackendIpResolver::failed, Qt::DirectConnection);
}

BackendIpResolver::~BackendIpResolver()
{
    // A reply lives on the shared access manager: end it here.
    if (reply_) {
        // Disconnecting comes first because abort emits finished, whose handler would go on to the
        // next provider.
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }
}

void BackendIpResolver::resolve()
{
    index_ = 0;
    timer_.start(connectionTimings().backendResolve);
    nextProvider();
}

void BackendIpResolver::nextProvider()
{
    const QList<config::DnsResolver> providers = config::backendDnsResolvers();
    const QString host = config::apiHost();
    // Without an API host there is nothing to look up.
    if (host.isEmpty() || index_ >= providers.size()) {
        timer_.stop();
        emit failed();
        return;
    }
    const config::DnsResolver provider = providers.at(index_);
    // The index moves on before the query starts, because a query that fails at once calls
    // nextProvider from inside this call; with the old index it would ask the same provider again.
    ++index_;
    switch (provider.kind) {
        case kDnsOverHttps:
            queryDnsOverHttps(provider.address, host);
            break;
        case kDnsServer:
            queryDnsServer(provider.address, host);
            break;
        default:
            logError("unknown provider type");
            nextProvider();
            break;
    }
}

void BackendIpResolver::queryDnsOverHttps(const QString& urlTemplate, const QString& host)
{
    platform::IPlatformEnvironment* env = platform::environment();
    QNetworkAccessManager* manager = env ? env->networkAccessManager() : nullptr;
    if (!manager) {
        logError("reply failed:", int(QNetworkReply::UnknownNetworkError));
        nextProvider();
        return;
    }
    // The template marks the place of the host name with %0.
    QNetworkRequest request(QUrl(QString(urlTemplate).replace(QLatin1String("%0"), host)));
    request.setRawHeader("Accept", "application/dns-json");
    QNetworkReply* reply = manager->get(request);
    auto* received = new ReplyBody(reply, connectionTimings().dohAnswerMaxBytes);
    reply_ = reply;
    const QMetaObject::Connection onFailed =
        connect(this, &BackendIpResolver::failed, reply, [reply] {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, onFailed] {
        // This must come before nextProvider, which emits failed itself when the list is exhausted
        // and would then run the clean-up on a reply that has already ended.
        disconnect(onFailed);
        reply->deleteLater();
        if (reply_ == reply)
            reply_ = nullptr;
        const QByteArray body = received->take();
        if (received->error() != QNetworkReply::NoError) {
            logError("reply failed:", received->error());
        } else {
            const BackendAddress answer = parseDnsJson(body);
            if (accept(answer.address, answer.ttl))
                return;
        }
        nextProvider();
    });
}

void BackendIpResolver::queryDnsServer(const QString& server, const QString& host)
{
    const QHostAddress address(server);
    const quint16 id = quint16(QRandomGenerator::global()->bounded(0x10000));
    const QByteArray query = dnsQuery(id, host);
    // A server that is not a literal IP address, or a host that cannot be written as a query,
    // passes the turn to the next provider.
    if (address.isNull() || query.isEmpty()) {
        logError("dns lookup failed:", int(QDnsLookup::InvalidRequestError));
        nextProvider();
        return;
    }
    const quint16 port = testDnsPort ? testDnsPort : kDnsPort;
    auto* socket = new QUdpSocket(this);
    auto* retry = new QTimer(socket);
    retry->setSingleShot(true);
    dnsSocket_ = socket;
    const QMetaObject::Connection onFailed =
        connect(this, &BackendIpResolver::failed, socket, [socket, retry] {
            retry->stop();
            socket->disconnect();
            socket->deleteLater();
        });
    // Ends this query: its address is taken or the next provider is asked.
    auto finish = [this, socket, retry, onFailed](const DnsReply& reply) {
        // finish runs inside a signal of the socket or of its child timer, so the socket is
        // removed with deleteLater, not at once. With the timer stopped and the socket
        // disconnected, finish does not run a second time.
        disconnect(onFailed);
        retry->stop();
        socket->disconnect();
        socket->deleteLater();
        if (dnsSocket_ == socket)
            dnsSocket_ = nullptr;
        if (reply.error != QDnsLookup::NoError)
            logError("dns lookup failed:", int(reply.error));
        else if (accept(reply.address, reply.ttl))
            return;
        nextProvider();
    };
    connect(socket, &QUdpSocket::readyRead, this, [socket, address, port, id, finish] {
        while (socket->hasPendingDatagrams()) {
            QHostAddress peer;
            quint16 peerPort = 0;
            QByteArray datagram(qsizetype(qMax<qint64>(socket->pendingDatagramSize(), 0)), '\0');
            const qint64 size =
                socket->readDatagram(datagram.data(), datagram.size(), &peer, &peerPort);
            // Only the server's answer to this query counts.
            if (size < 0 || !peer.isEqual(address, QHostAddress::TolerantConversion) ||
                peerPort != port)
                continue;
            datagram.resize(size);
            DnsReply reply;
            // A datagram that does not match the query leaves the loop running. After finish the
            // socket is on its way out and must not be read further, hence the return.
            if (parseDnsReply(datagram, id, &reply)) {
                finish(reply);
                return;
            }
        }
    });
    auto send = [socket, retry, address, port, query] {
        // Both sends carry the same id, so a late answer to the first is still accepted after the
        // second.
        socket->writeDatagram(query, address, port);
        retry->start(kDnsTryTimeout);
    };
    // The counter is shared through a pointer because the lambda's own captures are const. With
    // two tries of 5000 ms, a silent server costs 10 seconds unless the overall timer ends sooner.
    auto tries = std::make_shared<int>(1);
    connect(retry, &QTimer::timeout, this, [tries, send, finish] {
        if (*tries < kDnsTries) {
            ++*tries;
            send();
            return;
        }
        DnsReply reply;
        reply.error = QDnsLookup::ResolverError;
        finish(reply);
    });
    send();
}

void BackendIpResolver::setTestDnsPort(quint16 port)
{
    testDnsPort = port;
}

bool BackendIpResolver::accept(const QString& address, qint32 ttl)
{
    // An answer with an empty address, such as a reply holding only an alias, or without a
    // positive ttl is refused, and the caller moves on.
    if (address.isEmpty() || ttl <= 0)
        return false;
    // The address becomes the host of an https address: only a plain IPv4
    // address will do.
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // The timer stops before the signal, so no timeout can follow a result. The address is written
    // out from its parsed form, not passed on as received.
    timer_.stop();
    emit resolved(BackendAddress{parsed.toString(), ttl});
    return true;
}

BackendAddress BackendIpResolver::parseDnsJson(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject root = document.object();
        const QJsonValue answer = root.value(QLatin1String("Answer"));
        if (answer.isArray()) {
            // Takes the first record of type 1, an IPv4 address, that has both fields; an alias of
            // type 5 before it is passed over. If none fits, the AnswerSection form below is still
            // tried.
            for (const QJsonValue& item : answer.toArray()) {
                const QJsonObject record = item.toObject();
                if (!record.isEmpty() && record.value(QLatin1String("type")).toInt() == 1 &&
                    record.contains(QLatin1String("TTL")) && record.contains(QLatin1String("data")))
                    return {record.value(QLatin1String("data")).toString(),
                            record.value(QLatin1String("TTL")).toInt()};
            }
        }
        const QJsonValue section = root.value(QLatin1String("AnswerSection"));
        if (section.isArray()) {
            for (const QJsonValue& item : section.toArray()) {
                const QJsonObject record = item.toObject();
                if (!record.isEmpty() && record.contains(QLatin1String("Address")) &&
                    record.contains(QLatin1String("TTL")))
                    return {record.value(QLatin1String("Address")).toString(),
                            record.value(QLatin1String("TTL")).toInt()};
            }
        }
    }
    logError("invalid json format");
    // accept refuses the empty address, so the next provider gets its turn.
    return {};
}

}  // namespace crv::net
