#pragma once

#include "net/request.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QtGlobal>

namespace crv::net {

// The record a session shares with its connection thread. Every group of
// fields has its own read-write lock; take it around every access.
struct SessionData {
    explicit SessionData(qint32 layer = 0) : layer(layer) {}
    SessionData(const SessionData&) = delete;
    SessionData& operator=(const SessionData&) = delete;

    // Empties the tables and zeroes the scalars (not the layer), each under
    // its lock taken for writing.
    void clear();
    // Any of queued, sent, resend or dropped requests non-empty.
    bool hasRequests();

    const qint32 layer;  // protocol layer, set once

    // idsLock
    quint64 salt = 0;
    quint64 sessionId = 0;
    qint32 contentMessageCount = 0;
    quint64 serverSessionId = 0;
    quint64 serverSalt = 0;
    quint64 firstMessageId = 0;
    quint64 resendCount = 0;
    quint64 timeoutCount = 0;

    QMap<quint64, RequestPtr> queuedRequests;   // by request id; queuedLock
    QMap<quint64, RequestPtr> sentRequests;     // by message id; sentLock
    QMap<quint64, RequestPtr> resendRequests;   // by request id; resendLock
    QMap<quint64, RequestPtr> droppedRequests;  // by message id; droppedLock
    QMap<quint64, quint64> messageIds;          // request id -> message id; messageIdsLock
    QMap<quint64, Response> answers;            // by request id; answersLock
    QList<Response> unsolicited;                // arrival order; unsolicitedLock

    QReadWriteLock idsLock;
    QReadWriteLock sentLock;
    QReadWriteLock queuedLock;
    QReadWriteLock resendLock;
    QReadWriteLock droppedLock;
    QReadWriteLock messageIdsLock;
    QReadWriteLock answersLock;
    QReadWriteLock unsolicitedLock;
};

}  // namespace crv::net
