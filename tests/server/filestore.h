#pragma once

// The test server's files for part downloads: a store of files by id with
// their access hashes and the files clients uploaded, the answer to one getFile request read word
// by word (a file part, or errorNotFoundFile for an unknown id or a wrong hash), faults for chosen
// parts, a pace for large files, and a record of every part asked for with the session that carried
// it. Not locked: the session server calls it under its own mutex.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QtGlobal>

#include <functional>

namespace tl::core {
class TLstream;
}

namespace testserver {

enum class PartFault {
    Fail,       // errorInternalServerError
    Short,      // half of the bytes asked for
    Empty,      // no bytes
    Oversized,  // 1024 bytes more than asked for
};

// One getFile request as the server read it.
struct FilePartRecord {
    quint64 sessionId = 0;
    quint32 sessionType = 0;  // of that session's init request; 0 none seen
    qint32 organizationId = 0;
    quint64 fileId = 0;
    quint64 accessHash = 0;
    qint32 offset = 0;
    qint32 limit = 0;
    qint32 answeredBytes = -1;  // -1: an error was answered
    bool fault = false;
    // How long the answer waited (a paced file, see FileStore::setPace).
    qint32 delayMs = 0;
    // The same part asked for again in the same session (a resend): answered
    // as the first time, its fault not counted again.
    bool repeat = false;
};

class FileStore {
public:
    static constexpr quint32 kGetFile = 0xfb2e764b;
    static constexpr quint32 kFile = 0x6cfd5758;
    static constexpr quint32 kFileTypeJpeg = 0x38256d62;
    static constexpr quint32 kInputFileLocation = 0xd3361a6f;
    static constexpr quint32 kErrorNotFoundFile = 0x8e7ef99a;
    static constexpr quint32 kErrorInternalServerError = 0x5f966896;
    static constexpr qint32 kMtime = 1700000000;

    void addFile(quint64 fileId, quint64 accessHash, const QByteArray& bytes);
    // Files uploaded to the server, served under `accessHash` when no added
    // file has the id; `bytes` gives nothing for an id not uploaded whole.
    void setUploaded(std::function<QByteArray(quint64)> bytes, quint64 accessHash);
    // The next `times` requests for that part get the fault; a resend in the
    // same session gets what the first request got.
    void setFault(quint64 fileId, qint32 offset, PartFault fault, int times = 1);
    // From now on every part of a file of at least `minSize` bytes is
    // answered `delayMs` late, as by a server of limited bandwidth; 0 answers
    // at once.
    void setPace(qint64 minSize, qint32 delayMs);
    void clear();

    // `request` is read after its constructor id. The TL_file or the error
    // object; `error` tells which. A malformed request throws RVException.
    QByteArray answer(tl::core::TLstream& request, quint64 sessionId, quint32 sessionType,
                      bool* error);

    const QList<FilePartRecord>& parts() const { return parts_; }
    void clearParts() { parts_.clear(); }

private:
    struct StoredFile {
        quint64 accessHash = 0;
        QByteArray bytes;
    };
    QHash<quint64, StoredFile> files_;
    std::function<QByteArray(quint64)> uploaded_;
    quint64 uploadedHash_ = 0;
    qint64 paceMinSize_ = 0;
    qint32 paceDelayMs_ = 0;
    QHash<QPair<quint64, qint32>, QPair<PartFault, int>> faults_;
    QList<FilePartRecord> parts_;
    // Every (session id, file id, offset) asked for, and the fault each got
    // the first time (absent when none).
    QSet<QPair<quint64, QPair<quint64, qint32>>> seen_;
    QHash<QPair<quint64, QPair<quint64, qint32>>, PartFault> seenFaults_;
};

// A TL_file of type jpeg.
QByteArray filePartBody(const QByteArray& bytes, qint32 mtime = FileStore::kMtime);

}  // namespace testserver
