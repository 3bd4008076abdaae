#pragma once

// A small HTTP/1.1 server for the discovery tests: plain or TLS, routes by
// path (exact or prefix), answers, delays, stalls or closes, sends a body in
// timed chunks (and may stall after some of them) or streams a long one as
// the peer takes it in, and records every request it read.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QString path;                          // decoded
    QByteArray target;                     // as sent
    QUrlQuery query;                       // values read with QUrl::FullyDecoded
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    QString queryValue(const QString& key) const
    {
        return query.queryItemValue(key, QUrl::FullyDecoded);
    }
};

struct HttpResponse {
    enum Action { Answer, Stall, Close };
    Action action = Answer;
    int status = 200;
    QByteArray contentType = "application/octet-stream";
    QByteArray body;
    int delayMs = 0;
    // With chunkSize > 0 the head goes first and the body follows in chunks
    // of that size, chunkDelayMs apart; with stallAfterChunks >= 0 the server
    // falls silent after that many chunks, the connection staying open.
    int chunkSize = 0;
    int chunkDelayMs = 0;
    int stallAfterChunks = -1;
    // The Content-Length sent: -1 the body's size, -2 none (the end of the
    // connection ends the body), any other value as it stands.
    qint64 contentLength = -1;
    // With streamSize > 0 the body is that many zero bytes, written only as
    // fast as the peer reads them (streamedBytes() counts them).
    qint64 streamSize = 0;
    // More header lines, sent as they stand after the content type.
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(const QByteArray& body, int status = 200)
    {
        HttpResponse r;
        r.status = status;
        r.contentType = "application/json";
        r.body = body;
        return r;
    }
    static HttpResponse error(int status)
    {
        HttpResponse r;
        r.status = status;
        r.contentType = "text/plain";
        r.body = "error";
        return r;
    }
    static HttpResponse stall()
    {
        HttpResponse r;
        r.action = Stall;
        return r;
    }
    static HttpResponse close()
    {
        HttpResponse r;
        r.action = Close;
        return r;
    }
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer : public QTcpServer {
public:
    // TLS with this certificate and key when given; plain HTTP otherwise.
    void setTls(const QSslCertificate& certificate, const QSslKey& key)
    {
        certificate_ = certificate;
        key_ = key;
    }
    bool isTls() const { return !certificate_.isNull(); }

    // A path served exactly, or every path under a prefix ending in "/".
    void route(const QString& path, HttpHandler handler) { routes_[path] = std::move(handler); }
    void clearRoutes() { routes_.clear(); }

    QList<HttpRequest> requests() const { return requests_; }
    void clearRequests()
    {
        requests_.clear();
        streamed_ = 0;
    }
    // Bytes of streamed bodies handed to the sockets so far.
    qint64 streamedBytes() const { return streamed_; }

    QString baseUrl() const
    {
        return QStringLiteral("%1://%2:%3")
            .arg(isTls() ? "https" : "http", serverAddress().toString())
            .arg(serverPort());
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::sslErrors, socket, [] {});
        if (isTls()) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(certificate_);
            config.setPrivateKey(key_);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->setSslConfiguration(config);
            QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            socket->startServerEncryption();
        }
    }

private:
    void read(QSslSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers[name] = value;
            if (name == "content-length")
                length = value.toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        const QUrl url = QUrl::fromEncoded("http://host" + request.target);
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        requests_.append(request);

        HttpResponse response = HttpResponse::error(404);
        if (routes_.contains(request.path)) {
            response = routes_[request.path](request);
        } else {
            for (auto it = routes_.cbegin(); it != routes_.cend(); ++it) {
                if (it.key().endsWith(QLatin1Char('/')) && request.path.startsWith(it.key())) {
                    response = it.value()(request);
                    break;
                }
            }
        }
        QObject::disconnect(socket, &QSslSocket::readyRead, nullptr, nullptr);
        switch (response.action) {
            case HttpResponse::Stall:
                return;
            case HttpResponse::Close:
                socket->abort();
                socket->deleteLater();
                return;
            case HttpResponse::Answer:
                break;
        }
        QPointer<QSslSocket> guarded(socket);
        auto send = [this, guarded, response] {
            if (!guarded)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            out += "Content-Type: " + response.contentType + "\r\n";
            for (const auto& header : response.headers)
                out += header.first + ": " + header.second + "\r\n";
            const qint64 length = response.contentLength == -1
                                      ? qMax<qint64>(response.body.size(), response.streamSize)
                                      : response.contentLength;
            if (length >= 0)
                out += "Content-Length: " + QByteArray::number(length) + "\r\n";
            out += "Connection: close\r\n\r\n";
            if (response.streamSize > 0) {
                guarded->write(out);
                stream(guarded, response.streamSize);
                return;
            }
            if (response.chunkSize > 0) {
                guarded->write(out);
                guarded->flush();
                sendChunk(guarded, response, 0);
                return;
            }
            out += response.body;
            guarded->write(out);
            guarded->disconnectFromHost();
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, send);
        else
            send();
    }

    // Keeps at most one chunk waiting in the socket.
    void stream(QPointer<QSslSocket> socket, qint64 size)
    {
        static constexpr qint64 kChunk = 64 * 1024;
        auto left = std::make_shared<qint64>(size);
        auto topUp = [this, socket, left] {
            if (!socket)
                return;
            while (*left > 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kChunk) {
                const qint64 chunk = qMin(kChunk, *left);
                socket->write(QByteArray(qsizetype(chunk), '\0'));
                *left -= chunk;
                streamed_ += chunk;
            }
            if (*left == 0) {
                *left = -1;
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QSslSocket::bytesWritten, socket, topUp);
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, topUp);
        topUp();
    }

    static void sendChunk(QPointer<QSslSocket> socket, const HttpResponse& response, int index)
    {
        if (!socket)
            return;
        const qsizetype from = qsizetype(index) * response.chunkSize;
        if (from >= response.body.size()) {
            socket->disconnectFromHost();
            return;
        }
        if (response.stallAfterChunks >= 0 && index >= response.stallAfterChunks)
            return;
        socket->write(response.body.mid(from, response.chunkSize));
        socket->flush();
        QTimer::singleShot(response.chunkDelayMs, socket,
                           [socket, response, index] { sendChunk(socket, response, index + 1); });
    }

    QSslCertificate certificate_;
    QSslKey key_;
    QMap<QString, HttpHandler> routes_;
    QMap<QSslSocket*, QByteArray> buffers_;
    QList<HttpRequest> requests_;
    qint64 streamed_ = 0;
};

// The part of a multipart body under the field name; empty when absent.
inline QByteArray multipartField(const QByteArray& body, const QByteArray& name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
    const qsizetype end = body.indexOf("\r\n--", start);
    return body.mid(start, end - start);
}

}  // namespace testsupport
