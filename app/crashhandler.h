#pragma once

#include <QString>

namespace crv {

// Prepares the crash-dump folder and remembers it with the executable path.
// No crash reporter is installed, so the result is always false.
bool initCrashHandler(const QString& dumpsPath, const QString& executablePath);
QString crashDumpsPath();
QString crashExecutablePath();

}  // namespace crv
