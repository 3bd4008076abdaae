#include "tests/server/filestore.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"

namespace testserver {

namespace {

quint64 read64(tl::core::TLstream& s)
{
    const quint64 low = quint32(s.readOneUnit());
    return low | quint64(quint32(s.readOneUnit())) << 32;
}

}  // namespace

void FileStore::addFile(quint64 fileId, quint64 accessHash, const QByteArray& bytes)
{
    files_.insert(fileId, {accessHash, bytes});
}

void FileStore::setUploaded(std::function<QByteArray(quint64)> bytes, quint64 accessHash)
{
    uploaded_ = std::move(bytes);
    uploadedHash_ = accessHash;
}

void FileStore::setFault(quint64 fileId, qint32 offset, PartFault fault, int times)
{
    faults_.insert({fileId, offset}, {fault, times});
}

void FileStore::setPace(qint64 minSize, qint32 delayMs)
{
    paceMinSize_ = minSize;
    paceDelayMs_ = qMax(0, delayMs);
}

void FileStore::clear()
{
    files_.clear();
    faults_.clear();
    parts_.clear();
    seen_.clear();
    seenFaults_.clear();
}

QByteArray FileStore::answer(tl::core::TLstream& request, quint64 sessionId, quint32 sessionType,
                             bool* error)
{
    FilePartRecord record;
    record.sessionId = sessionId;
    record.sessionType = sessionType;
    record.organizationId = request.readOneUnit();
    if (quint32(request.readOneUnit()) != kInputFileLocation)
        throw RVException("FileStore::answer", "location is not an inputFileLocation");
    record.fileId = read64(request);
    record.accessHash = read64(request);
    record.offset = request.readOneUnit();
    record.limit = request.readOneUnit();
    const QPair<quint64, QPair<quint64, qint32>> seenKey{sessionId, {record.fileId, record.offset}};
    record.repeat = seen_.contains(seenKey);
    seen_.insert(seenKey);

    tl::core::TLstream out;
    auto found = files_.constFind(record.fileId);
    QByteArray uploaded;
    if (found == files_.constEnd() && uploaded_ && record.accessHash == uploadedHash_)
        uploaded = uploaded_(record.fileId);
    const bool known =
        found != files_.constEnd() ? found->accessHash == record.accessHash : !uploaded.isEmpty();
    if (!known || record.offset < 0 || record.limit < 0) {
        out << int(kErrorNotFoundFile) << int(quint32(record.fileId))
            << int(quint32(record.fileId >> 32));
        *error = true;
        parts_.append(record);
        return out.toByteArray();
    }

    const QByteArray& bytes = found != files_.constEnd() ? found->bytes : uploaded;
    if (paceDelayMs_ > 0 && bytes.size() >= paceMinSize_)
        record.delayMs = paceDelayMs_;
    QByteArray part = bytes.mid(record.offset, record.limit);
    bool faulty = false;
    PartFault kind = PartFault::Fail;
    if (record.repeat) {
        auto earlier = seenFaults_.constFind(seenKey);
        faulty = earlier != seenFaults_.constEnd();
        if (faulty)
            kind = *earlier;
    } else {
        auto fault = faults_.find({record.fileId, record.offset});
        if (fault != faults_.end()) {
            faulty = true;
            kind = fault->first;
            seenFaults_.insert(seenKey, kind);
            if (--fault->second <= 0)
                faults_.erase(fault);
        }
    }
    if (faulty) {
        record.fault = true;
        switch (kind) {
            case PartFault::Fail:
                out << int(kErrorInternalServerError);
                *error = true;
                parts_.append(record);
                return out.toByteArray();
            case PartFault::Short:
                part = part.left(record.limit / 2);
                break;
            case PartFault::Empty:
                part.clear();
                break;
            case PartFault::Oversized:
                part = bytes.mid(record.offset, record.limit);
                part.append(QByteArray(record.limit + 1024 - part.size(), '\x5a'));
                break;
        }
    }
    record.answeredBytes = qint32(part.size());
    parts_.append(record);
    *error = false;
    return filePartBody(part);
}

QByteArray filePartBody(const QByteArray& bytes, qint32 mtime)
{
    tl::core::TLstream s;
    s << int(FileStore::kFile) << int(FileStore::kFileTypeJpeg) << int(mtime);
    s << bytes.toStdString();
    return s.toByteArray();
}

}  // namespace testserver
