#include "net/connectionowner.h"

namespace crv::net {

ConnectionService::~ConnectionService() = default;
ConnectionSession::~ConnectionSession() = default;

}  // namespace crv::net
