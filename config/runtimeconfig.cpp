#include "config/runtimeconfig.h"

namespace crv::config {
namespace {

RuntimeConfig& stored()
{
    static RuntimeConfig value;
    return value;
}

}  // namespace

const RuntimeConfig& runtimeConfig() { return stored(); }
void setRuntimeConfig(const RuntimeConfig& config) { stored() = config; }

}  // namespace crv::config
