#pragma once

// The media of a sent message as the server files it: an uploaded document,
// voice recording, photo or gallery becomes the document, audio or photo
// records the echo carries; a contact and a place come back as they were
// sent.

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace tl {
class TLMessageMedia;
namespace messages {
class TLInputMessageContent;
}  // namespace messages
}  // namespace tl

namespace testserver {

// The access hash of every echoed file; getFile serves an uploaded file
// under it.
constexpr quint64 kEchoedAccessHash = 0x5eed;

// What a responder sees of the uploads: the bytes stored under a file id and
// the organisation of the request. The session server hands it to its
// responders as their `uploadedSize`.
struct UploadedFiles {
    std::function<QByteArray(quint64)> bytes;
    qint32 organizationId = 0;

    qint64 operator()(quint64 fileId) const { return bytes ? bytes(fileId).size() : 0; }
};

// The width and height of a baseline or progressive JPEG picture; 0x0 when
// the bytes hold none.
struct PictureSize {
    qint32 width = 0;
    qint32 height = 0;
};
PictureSize jpegSize(const QByteArray& bytes);

// `uploadedSize` gives the bytes stored under a file id; when it holds
// UploadedFiles, photos and thumbnails get the width and height of their
// pictures and the request's organisation in their locations. `userOfPhone`
// names the user of a shared contact's phone number (0 when none).
// Media the server does not file here (references, videos) give an empty
// media.
QSharedPointer<tl::TLMessageMedia> echoedMedia(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize,
    const std::function<qint32(const QString&)>& userOfPhone = {});

}  // namespace testserver
