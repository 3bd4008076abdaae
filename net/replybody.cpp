#include "net/replybody.h"

#include <QVariant>

namespace crv::net {

ReplyBody::ReplyBody(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), reply_(reply), maxBytes_(qMax<qint64>(maxBytes, 0)), limit_(maxBytes_)
{
    reply->setReadBufferSize(qMin(maxBytes_ + 1, kReadChunk));
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyBody::readAvailable);
    connect(reply, &QNetworkReply::errorOccurred, this, &ReplyBody::onError);
}

ReplyBody* ReplyBody::of(QNetworkReply* reply)
{
    return reply ? reply->findChild<ReplyBody*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QNetworkReply::NetworkError ReplyBody::error() const
{
    return exceeded_ ? kTooLarge : reply_->error();
}

QByteArray ReplyBody::take()
{
    readAvailable();
    QByteArray out;
    out.swap(data_);
    return out;
}

void ReplyBody::onMetaData()
{
    if (exceeded_)
        return;
    // An inflated body has no announced length: Qt drops the header.
    limit_ = maxBytes_;
    const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid())
        return;
    const qint64 length = announced.toLongLong();
    if (length > maxBytes_ || length < 0) {
        fail();
        return;
    }
    limit_ = length;
}

void ReplyBody::abortLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reply_->isRunning())
                reply_->abort();
        },
        Qt::QueuedConnection);
}

void ReplyBody::onError()
{
    // A content encoding that inflates too far is reported as an error, but
    // the reply is left running without an end; the abort finishes it and
    // keeps that first error.
    abortLater();
}

void ReplyBody::readAvailable()
{
    if (exceeded_ || !reply_->isOpen())
        return;
    for (;;) {
        const qint64 available = reply_->bytesAvailable();
        if (available <= 0)
            return;
        // One byte past the limit is enough to know it was passed.
        const qint64 room = limit_ + 1 - received_;
        const QByteArray chunk = reply_->read(qMin(available, room));
        if (chunk.isEmpty())
            return;
        received_ += chunk.size();
        if (received_ > limit_) {
            fail();
            return;
        }
        data_.append(chunk);
    }
}

void ReplyBody::fail()
{
    exceeded_ = true;
    data_.clear();
    data_.squeeze();
    // In a later turn, so that no caller's handler runs inside a read; the
    // reply's buffer stays full until then and no more is taken in.
    abortLater();
}

}  // namespace crv::net
