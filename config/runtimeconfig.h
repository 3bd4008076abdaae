#pragma once

#include <QtGlobal>

namespace crv::config {

// The runtime configuration that the server's network configuration fills.
struct RuntimeConfig {
    // The organisation that a link without an organisation opens in.
    qint32 defaultOrganizationId = 3;
};

const RuntimeConfig& runtimeConfig();
void setRuntimeConfig(const RuntimeConfig& config);

}  // namespace crv::config
