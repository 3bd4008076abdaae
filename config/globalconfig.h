#pragma once

#include <QString>
#include <QtGlobal>

namespace crv {

// Why the previous run stopped; kept in the "settings" file.
enum AppExitReasons : quint8 {
    ExitReasonRunning = 0,
    ExitReasonQuit = 1,
    ExitReasonUpdateRestart = 2,
    ExitReasonSystemQuit = 3,
    ExitReasonRestart = 4,
};

}  // namespace crv

namespace crv::config {

// Display values, filled by the GUI set-up.
quint8 guiScaleIndex();
void setGuiScaleIndex(quint8 index);
bool isHiDpi();
void setHiDpi(bool on);
float devicePixelRatio();
void setDevicePixelRatio(float ratio);
qint32 integerDevicePixelRatio();
void setIntegerDevicePixelRatio(qint32 ratio);

// Paths, filled by the storage-folder set-up.
QString bundlePath();
void setBundlePath(const QString& path);
QString contentsPath();
QString storageRootPath();
void setStorageRootPath(const QString& path);

// Folders remembered by the file dialogs for the rest of the run.
QString lastSaveFolder();
void setLastSaveFolder(const QString& path);
QString lastOpenFolder();
void setLastOpenFolder(const QString& path);

// Exit reason bookkeeping (AppExitReasons values).
quint8 previousExitReason();
void setPreviousExitReason(quint8 reason);
quint8 exitReason();
void setExitReason(quint8 reason);

// Constant switches of this build.
qint32 backendEnvironment();
void setBackendEnvironment(qint32 environment);
bool autoConferences();
void setAutoConferences(bool on);
bool testMode();
void setTestMode(bool on);

// Puts the values marked for reset back to their initial values; the first
// step of start-up.
void resetConfiguration();

}  // namespace crv::config
