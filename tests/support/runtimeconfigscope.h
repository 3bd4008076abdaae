#pragma once

// Changes the process-wide runtime configuration for one scope and puts the
// previous record back when it ends:
//
//     const testsupport::RuntimeConfigScope scope(
//         [](crv::config::RuntimeConfig& config) { config.minAliasLength = 3; });

#include "config/runtimeconfig.h"

#include <functional>

namespace testsupport {

class RuntimeConfigScope {
public:
    explicit RuntimeConfigScope(const std::function<void(crv::config::RuntimeConfig&)>& change)
        : saved_(crv::config::runtimeConfig())
    {
        crv::config::RuntimeConfig changed = saved_;
        change(changed);
        crv::config::setRuntimeConfig(changed);
    }
    ~RuntimeConfigScope() { crv::config::setRuntimeConfig(saved_); }

    RuntimeConfigScope(const RuntimeConfigScope&) = delete;
    RuntimeConfigScope& operator=(const RuntimeConfigScope&) = delete;

private:
    crv::config::RuntimeConfig saved_;
};

}  // namespace testsupport
