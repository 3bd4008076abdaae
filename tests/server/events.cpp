#include "tests/server/events.h"

#include <QMutexLocker>

namespace testserver {

QString eventKindName(EventKind kind)
{
    switch (kind) {
        case EventKind::Connected:
            return QStringLiteral("connected");
        case EventKind::Preamble:
            return QStringLiteral("preamble");
        case EventKind::BadPreamble:
            return QStringLiteral("bad preamble");
        case EventKind::BadFrame:
            return QStringLiteral("bad frame");
        case EventKind::ErrorPacket:
            return QStringLiteral("error packet");
        case EventKind::PlainMessage:
            return QStringLiteral("plain message");
        case EventKind::ReqPq:
            return QStringLiteral("reqPq");
        case EventKind::ReqDHParams:
            return QStringLiteral("reqDHParams");
        case EventKind::SetClientDHParams:
            return QStringLiteral("setClientDHParams");
        case EventKind::AuthKeyCreated:
            return QStringLiteral("auth key created");
        case EventKind::HandshakeError:
            return QStringLiteral("handshake error");
        case EventKind::Message:
            return QStringLiteral("message");
        case EventKind::BadMessage:
            return QStringLiteral("bad message");
        case EventKind::UnknownKeyId:
            return QStringLiteral("unknown key id");
        case EventKind::Sent:
            return QStringLiteral("sent");
        case EventKind::Disconnected:
            return QStringLiteral("disconnected");
    }
    return QString();
}

quint32 ClientMessage::constructorId() const
{
    if (body.size() < 4)
        return 0;
    return quint32(quint8(body[0])) | (quint32(quint8(body[1])) << 8) |
           (quint32(quint8(body[2])) << 16) | (quint32(quint8(body[3])) << 24);
}

void EventLog::append(const ServerEvent& event)
{
    std::function<void(const ServerEvent&)> observer;
    {
        QMutexLocker lock(&mutex_);
        events_.append(event);
        observer = observer_;
    }
    if (observer)
        observer(event);
}

QList<ServerEvent> EventLog::events() const
{
    QMutexLocker lock(&mutex_);
    return events_;
}

QList<ServerEvent> EventLog::events(EventKind kind) const
{
    QMutexLocker lock(&mutex_);
    QList<ServerEvent> out;
    for (const ServerEvent& e : events_)
        if (e.kind == kind)
            out.append(e);
    return out;
}

int EventLog::count(EventKind kind) const
{
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const ServerEvent& e : events_)
        n += e.kind == kind ? 1 : 0;
    return n;
}

ServerEvent EventLog::last(EventKind kind) const
{
    QMutexLocker lock(&mutex_);
    for (auto it = events_.crbegin(); it != events_.crend(); ++it)
        if (it->kind == kind)
            return *it;
    ServerEvent none;
    none.kind = kind;
    return none;
}

void EventLog::clear()
{
    QMutexLocker lock(&mutex_);
    events_.clear();
}

void EventLog::setObserver(std::function<void(const ServerEvent&)> observer)
{
    QMutexLocker lock(&mutex_);
    observer_ = std::move(observer);
}

}  // namespace testserver
