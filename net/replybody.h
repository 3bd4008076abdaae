#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>

namespace crv::net {

// Collects the body of one HTTP reply, never more than it may hold: the
// length the reply announces, or maxBytes where it announces none. An
// announced length above maxBytes, or a body that grows past its limit,
// stops the reading and aborts the reply in the next turn of the event loop;
// the reply's own buffer holds at most one read chunk, so nothing past the
// limit is kept. A reply that reports an error and does not finish by
// itself is aborted the same way. Made right after the request, before the
// reply's other readyRead connections; a child of the reply.
class ReplyBody : public QObject {
    Q_OBJECT

public:
    // error() of a body that went past its limit.
    static constexpr QNetworkReply::NetworkError kTooLarge = QNetworkReply::UnknownContentError;
    // The largest amount the reply buffers before it is read.
    static constexpr qint64 kReadChunk = 64 * 1024;

    ReplyBody(QNetworkReply* reply, qint64 maxBytes);

    // The body collected by the reply of `reply`, or null.
    static ReplyBody* of(QNetworkReply* reply);

    // kTooLarge once the limit was passed, otherwise the reply's error.
    QNetworkReply::NetworkError error() const;
    bool exceeded() const { return exceeded_; }
    // The most the body may bring: maxBytes or the smaller announced length.
    qint64 limit() const { return limit_; }
    // Every byte taken from the reply so far, at most limit() + 1.
    qint64 received() const { return received_; }

    // Reads what the reply still holds, then hands over the bytes collected
    // since the last call; empty once the limit was passed.
    QByteArray take();

private:
    void onMetaData();
    void onError();
    // Aborts the reply in the next turn of the event loop, if it still runs.
    void abortLater();
    void readAvailable();
    void fail();

    QNetworkReply* reply_;
    qint64 maxBytes_;
    qint64 limit_;
    qint64 received_ = 0;
    QByteArray data_;
    bool exceeded_ = false;
};

}  // namespace crv::net
