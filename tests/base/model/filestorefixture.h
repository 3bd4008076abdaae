#pragma once

// The loopback test server with its file store, connected the way the
// application connects, for tests whose photos load from it; and the
// pictures they store there.

#include "config/globalconfig.h"
#include "tests/net/servicerig.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>

namespace modeltest {

constexpr int kFileStoreWait = 30000;

// A PNG of that size in one colour.
inline QByteArray pngPicture(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class FileStoreFixture {
public:
    // Empty when connected; otherwise what failed.
    QString start()
    {
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder");
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
        QString reason;
        if (!rig.startServers(&reason))
            return reason;
        if (!rig.setUp(true))
            return QStringLiteral("test server did not start");
        if (!rig.startConnected(kFileStoreWait))
            return QStringLiteral("not connected");
        return QString();
    }
    void stop() { rig.tearDown(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    nettest::ServiceRig rig;

private:
    QTemporaryDir dir_;
};

}  // namespace modeltest
