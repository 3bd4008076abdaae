#pragma once

#include <QString>

class QNetworkAccessManager;

namespace crv {

struct Clock;

namespace base {
class IOrganizationContext;
}

namespace platform {

// What the network layer needs from the application: its clock, the shared
// access manager, the active organisation, the device description, and the
// reactions to fatal session errors. The application has one implementation.
class IPlatformEnvironment {
public:
    virtual ~IPlatformEnvironment();

    virtual Clock* clock() = 0;
    virtual QNetworkAccessManager* networkAccessManager() = 0;
    // Null when no context is active.
    virtual base::IOrganizationContext* activeContext() = 0;
    virtual QString deviceModel() = 0;
    virtual QString deviceName() = 0;
    virtual QString applicationVersion() = 0;
    virtual void onAuthError() = 0;
    virtual void onUnsupportedLayerError() = 0;
    virtual void onStreamError() = 0;
    virtual void notifyLanguageChanged() = 0;
};

// The stored environment; null before initPlatform and after shutdownPlatform.
// Read from any thread without a lock; written only at those two moments.
IPlatformEnvironment* environment();

// The environment's clock, or the application clock while none is stored.
Clock* clock();

// Only the platform start-up and clean-up call this.
void setEnvironment(IPlatformEnvironment* environment);

}  // namespace platform

}  // namespace crv
