#pragma once

#include "config/authkeyrecord.h"
#include "config/callsconfig.h"
#include "config/dcendpoints.h"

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

// The main window's last normal geometry and whether it was maximised.
struct WindowPlacement {
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool maximized = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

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

// The call settings ("settings") and the user's own TURN server (not stored).
const CallsConfig& callsConfig();
void setCallsConfig(const CallsConfig& config);
const TurnConfig& customTurnConfig();
void setCustomTurnConfig(const TurnConfig& config);

// Lock-screen failures in a row ("settings").
qint32 failedPasscodeAttempts();
void setFailedPasscodeAttempts(qint32 attempts);
// Main window and main screen layout ("settings"); the screen uses a ratio of
// at least 0.2.
const WindowPlacement& windowPlacement();
void setWindowPlacement(const WindowPlacement& placement);
float mainSplitterRatio();
void setMainSplitterRatio(float ratio);

// Resume point of the random message-id generator ("settings1").
quint32 messageIdCounter();
void setMessageIdCounter(quint32 counter);
// The phone number last entered at sign-in ("settings1").
QString signInPhone();
void setSignInPhone(const QString& phone);

// Endpoints of the network layer and the one of the last good connection
// ("settings"); the empty endpoint clears the saved one.
const DcEndpoints& dcEndpoints();
void setDcEndpoints(const DcEndpoints& endpoints);
const DcEndpoint& savedEndpoint();
void setSavedEndpoint(const DcEndpoint& endpoint);

// The server's OAuth token, for the call screens' web panel.
QString oauthToken();
void setOAuthToken(const QString& token);

// The stored authorisation ("settings1"), changed in place.
AuthKeyRecord& authKeyRecord();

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
