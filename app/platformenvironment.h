#pragma once

#include "app/platform/environment.h"

namespace crv {

// The application's answers to the network layer: its clock, the shared
// access manager, the application manager's active context, the device
// description and the boxes shown for fatal session errors.
class PlatformEnvironment : public platform::IPlatformEnvironment {
public:
    ~PlatformEnvironment() override;

    Clock* clock() override;
    QNetworkAccessManager* networkAccessManager() override;
    base::IOrganizationContext* activeContext() override;
    QString deviceModel() override;
    QString deviceName() override;
    QString applicationVersion() override;
    void onAuthError() override;
    void onUnsupportedLayerError() override;
    void onStreamError() override;
    void notifyLanguageChanged() override;
};

}  // namespace crv
