#include "app/crashhandler.h"

#include <QDir>

namespace crv {
namespace {

QString& dumpsFolder()
{
    static QString path;
    return path;
}

QString& executable()
{
    static QString path;
    return path;
}

}  // namespace

bool initCrashHandler(const QString& dumpsPath, const QString& executablePath)
{
    dumpsFolder() = QDir::toNativeSeparators(QDir::cleanPath(dumpsPath));
    executable() = executablePath;
    QDir().mkpath(dumpsFolder());
    return false;
}

QString crashDumpsPath()
{
    return dumpsFolder();
}
QString crashExecutablePath()
{
    return executable();
}

}  // namespace crv
