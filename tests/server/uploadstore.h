#pragma once

// The test server's side of uploads in parts: initUpload announces a file
// (size and part size), saveFilePart stores one part under its file id and
// index. Every part is recorded with the session that carried it; parts that
// break the announced layout (index out of range, a part longer than the part
// size, a short part before the last) are listed as faults. Not locked: the
// session server calls it under its own mutex.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QtGlobal>

namespace testserver {

struct UploadInitRecord {
    quint64 sessionId = 0;
    quint64 fileId = 0;
    qint32 size = 0;
    quint32 uploadType = 0;
    qint32 partSize = 0;
};

struct UploadPartRecord {
    quint64 sessionId = 0;
    quint64 fileId = 0;
    qint32 index = 0;
    QByteArray bytes;
    // The same part again in the same session (a resend of the session).
    bool repeat = false;
};

class UploadStore {
public:
    static constexpr quint32 kInitUpload = 0xde1c7d6f;
    static constexpr quint32 kSaveFilePart = 0xb3c10b69;

    // `method` holds the request's words from its constructor id on; other
    // methods are ignored. A malformed request throws RVException.
    void record(quint32 methodId, const QByteArray& method, quint64 sessionId);
    void clear();

    QList<UploadInitRecord> inits() const { return inits_; }
    QList<UploadPartRecord> parts() const { return parts_; }
    QStringList faults() const { return faults_; }
    // The stored parts of a file joined in index order; empty unless every
    // part of the announced size is there. Joined once and shared after
    // that: every part of a download asks for it.
    QByteArray assembled(quint64 fileId) const;

private:
    struct File {
        qint32 size = 0;
        qint32 partSize = 0;
        QMap<qint32, QByteArray> parts;
        mutable QByteArray joined;
    };
    QHash<quint64, File> files_;
    QList<UploadInitRecord> inits_;
    QList<UploadPartRecord> parts_;
    QStringList faults_;
};

}  // namespace testserver
