#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace crv::base {

// Name of the MIME type of a file (by name and contents).
QString mimeTypeName(const QString& filePath);
// Name of the MIME type of the given contents.
QString mimeTypeName(const QByteArray& data);
// Name of the MIME type by a file name and the contents of an open device.
QString mimeTypeName(const QString& fileName, QIODevice* device);

}  // namespace crv::base
