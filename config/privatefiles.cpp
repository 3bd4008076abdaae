#include "config/privatefiles.h"

#include <QDir>
#include <QFileInfo>

namespace crv::config {

bool makePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    const QString absolute = info.absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makePrivateFolder(parent))
        return false;
    // Someone else may make it at the same moment; it is there either way.
    return QDir().mkdir(absolute, kPrivateFolderPermissions) || QFileInfo(absolute).isDir();
}

}  // namespace crv::config
