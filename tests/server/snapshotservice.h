#pragma once

// The server side of call snapshots: saveCallSnapshot is answered when the
// file it names was uploaded whole and with errorNotFoundFile otherwise, or
// with an injected error. Every request is kept with its fields read back:
//
//     testserver::SnapshotService snapshots(*sessions);
//     QTRY_COMPARE(snapshots.saved().size(), 1);
//     QCOMPARE(snapshots.saved()[0].description, "whiteboard");

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace testserver {

struct SnapshotServiceState;

struct SnapshotRecord {
    qint32 organizationId = 0;
    // The conference's peer: "chat <id>" or "anonymous <id>".
    QString peer;
    // "user <id>", "anonymous <id>" or "self".
    QString participant;
    qint64 callId = 0;
    QString description;
    quint64 fileId = 0;
    qint32 parts = 0;
    // The bytes stored under the file id when the request came; 0 unless
    // every part was there.
    qint64 storedSize = 0;
};

class SnapshotService {
public:
    // The method the service answers: saveCallSnapshot.
    static QList<quint32> methods();

    explicit SnapshotService(SessionServer& sessions);
    // Takes its responder back.
    ~SnapshotService();
    SnapshotService(const SnapshotService&) = delete;
    SnapshotService& operator=(const SnapshotService&) = delete;

    // The next `times` requests get the error object.
    void failNext(const QByteArray& errorBody, int times = 1);
    // Every request, in arrival order.
    QList<SnapshotRecord> saved() const;
    void clear();

private:
    SessionServer& sessions_;
    std::shared_ptr<SnapshotServiceState> state_;
};

}  // namespace testserver
