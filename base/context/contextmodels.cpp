#include "base/context/contextmodels.h"

#include <utility>

namespace crv::base {

namespace {

std::shared_ptr<ContextModels::Maker>& registeredMaker()
{
    static std::shared_ptr<ContextModels::Maker> maker;
    return maker;
}

}  // namespace

void ContextModels::setMaker(std::shared_ptr<Maker> maker)
{
    registeredMaker() = std::move(maker);
}

ContextModels::ContextModels(Context* context) : maker_(registeredMaker())
{
    if (!maker_)
        return;
    users_ = maker_->makeUsers(context);
    usersSearch_ = maker_->makeUsersSearch(context);
    listedChannels_ = maker_->makeListedChannels(context);
}

ContextModels::~ContextModels()
{
    if (!maker_)
        return;
    if (listedChannels_)
        maker_->destroyListedChannels(listedChannels_);
    if (usersSearch_)
        maker_->destroy(usersSearch_);
    if (users_)
        maker_->destroy(users_);
}

}  // namespace crv::base
