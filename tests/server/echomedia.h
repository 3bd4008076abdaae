#pragma once

// The media of a sent message as the server files it: an uploaded document or
// voice recording becomes the document or audio record the echo carries.

#include <QSharedPointer>
#include <QtGlobal>

#include <functional>

namespace tl {
class TLMessageMedia;
namespace messages {
class TLInputMessageContent;
}  // namespace messages
}  // namespace tl

namespace testserver {

// `uploadedSize` gives the bytes stored under a file id. Media the server
// does not file here (photos, galleries, references) give an empty media.
QSharedPointer<tl::TLMessageMedia> echoedMedia(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize);

}  // namespace testserver
