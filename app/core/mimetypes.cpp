#include "app/core/mimetypes.h"

#include <QMimeDatabase>

namespace crv::base {

namespace {

// QMimeDatabase is a handle on Qt's shared database; one for all look-ups.
const QMimeDatabase mimeDatabase;

}  // namespace

QString mimeTypeName(const QString& filePath)
{
    return mimeDatabase.mimeTypeForFile(filePath).name();
}

QString mimeTypeName(const QByteArray& data)
{
    return mimeDatabase.mimeTypeForData(data).name();
}

QString mimeTypeName(const QString& fileName, QIODevice* device)
{
    return mimeDatabase.mimeTypeForFileNameAndData(fileName, device).name();
}

}  // namespace crv::base
