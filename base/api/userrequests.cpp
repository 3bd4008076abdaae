// Blocking, spam reports and bots.

#include "base/api/apiframe.h"
#include "tl/schema/abuse/abuse.h"
#include "tl/schema/account/account.h"
#include "tl/schema/bot/search.h"

namespace crv::base {

void ApiWrapper::blockUser(qint64 userId)
{
    // The request carries low32(userId) rather than the full 64-bit id. Like its siblings here,
    // the method returns nothing, so a caller can't learn from it whether the request succeeded
    // and must not assume the block is in force.
    fireAndForget<tl::account::TLPBlock>(low32(userId));
}

void ApiWrapper::unblockUser(qint64 userId)
{
    fireAndForget<tl::account::TLPUnblock>(low32(userId));
}

void ApiWrapper::reportSpam(qint64 userId)
{
    fireAndForget<tl::abuse::TLPReportSpam>(low32(userId));
}

void ApiWrapper::startBot(qint64 userId)
{
    fireAndForget<tl::bot::TLPStartBot>(low32(userId));
}

void ApiWrapper::stopBot(qint64 userId)
{
    fireAndForget<tl::bot::TLPStopBot>(low32(userId));
}

}  // namespace crv::base
