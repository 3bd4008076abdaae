/*
 * Decodes the two upload requests and keeps what they carried, so a file can be handed back whole.
 * An announcement sets a file's layout; each later part is logged first, then checked against that
 * layout, and only a part that fits goes into the file's map, while the others leave a fault line.
 * Assembly joins that map on request and caches the result, which a new announcement or newly
 * stored part drops.
 */
#include "tests/server/uploadstore.h"

#include "tl/core/tlstream.h"
#include "tl/core/tlstring.h"

namespace testserver {

namespace {

// The low word comes first: words 1 then 2 give 0x200000001. Separate statements fix the read
// order, and the quint32 casts prevent sign extension.
quint64 readLong(tl::core::TLstream& s)
{
    const quint32 low = quint32(s.readOneUnit());
    const quint32 high = quint32(s.readOneUnit());
    return (quint64(high) << 32) | low;
}

}  // namespace

void UploadStore::record(quint32 methodId, const QByteArray& method, quint64 sessionId)
{
    if (methodId != kInitUpload && methodId != kSaveFilePart)
        return;
    tl::core::TLstream s(method.constData(), quint32(method.size()));
    // Skips the constructor id, already known from methodId.
    s.readOneUnit();
    if (methodId == kInitUpload) {
        UploadInitRecord init;
        init.sessionId = sessionId;
        init.fileId = readLong(s);
        init.size = s.readOneUnit();
        init.uploadType = quint32(s.readOneUnit());
        init.partSize = s.readOneUnit();
        inits_.append(init);
        File& file = files_[init.fileId];
        file.size = init.size;
        file.partSize = init.partSize;
        file.joined.clear();
        return;
    }
    UploadPartRecord part;
    part.sessionId = sessionId;
    part.fileId = readLong(s);
    part.index = s.readOneUnit();
    tl::core::TLstring bytes;
    bytes.fromStream(s);
    const std::string& raw = bytes.cdata(tl::core::TLstring::kTypeId)->value;
    part.bytes = QByteArray(raw.data(), qsizetype(raw.size()));
    // The session is part of the match, so the same part sent over another session is checked and
    // stored again.
    for (const UploadPartRecord& earlier : parts_) {
        if (earlier.sessionId == part.sessionId && earlier.fileId == part.fileId &&
            earlier.index == part.index)
            part.repeat = true;
    }
    parts_.append(part);
    if (part.repeat)
        return;

    const QString where = QStringLiteral("file %1 part %2").arg(part.fileId).arg(part.index);
    auto found = files_.find(part.fileId);
    if (found == files_.end()) {
        faults_.append(where + QStringLiteral(": not announced"));
        return;
    }
    File& file = found.value();
    // Rounds up in 64 bits: size 2500 with part size 1000 gives 3 parts, the last expected to hold
    // 500 bytes. A part size of zero or less gives 0, so every index is out of range.
    const qint64 count =
        file.partSize > 0 ? (qint64(file.size) + file.partSize - 1) / file.partSize : 0;
    const qint64 expected = part.index == count - 1
                                ? qint64(file.size) - qint64(part.index) * file.partSize
                                : file.partSize;
    if (part.index < 0 || part.index >= count)
        faults_.append(where + QStringLiteral(": index out of range"));
    else if (part.bytes.size() != expected)
        faults_.append(
            where + QStringLiteral(": %1 bytes, %2 expected").arg(part.bytes.size()).arg(expected));
    else {
        file.parts.insert(part.index, part.bytes);
        file.joined.clear();
    }
}

void UploadStore::clear()
{
    files_.clear();
    inits_.clear();
    parts_.clear();
    faults_.clear();
}

QByteArray UploadStore::assembled(quint64 fileId) const
{
    const auto found = files_.constFind(fileId);
    if (found == files_.cend() || found->partSize <= 0)
        return QByteArray();
    if (!found->joined.isEmpty())
        return found->joined;
    const qint64 count = (qint64(found->size) + found->partSize - 1) / found->partSize;
    if (found->parts.size() != count)
        return QByteArray();
    QByteArray out;
    out.reserve(found->size);
    // QMap iterates by ascending key, so arrival order does not matter.
    for (const QByteArray& part : found->parts)
        out += part;
    // Writes through a const method, so even readers need the caller's mutex.
    found->joined = out;
    return out;
}

}  // namespace testserver
