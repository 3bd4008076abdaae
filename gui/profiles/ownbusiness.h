#pragma once

#include "base/context/context.h"
#include "base/model/businessprofile.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"

#include <QSharedPointer>

namespace crv::gui {

// The own user of the context's model, or null.
inline base::RVUser* ownUser(base::Context* context)
{
    base::RVPeerData* self = context ? context->model()->selfUser() : nullptr;
    return self ? self->toUser() : nullptr;
}

// The own user's business profile, or null.
inline QSharedPointer<base::RVBusinessProfile> ownBusinessProfile(base::Context* context)
{
    base::RVUser* user = ownUser(context);
    return user ? user->businessProfile() : nullptr;
}

}  // namespace crv::gui
