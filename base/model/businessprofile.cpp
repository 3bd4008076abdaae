/*
 * Holds the current profile of one business and replaces its parts from protocol answers or local
 * edits. update works silently, because RVBusinessProfileOwner::setBusinessProfile calls it and
 * then notifies once for the whole answer. The setters store their part first and notify the owner
 * afterwards, so handlers read the new value.
 */
#include "base/model/businessprofile.h"

#include "base/model/businessprofileowner.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"

namespace crv::base {

RVBusinessProfile::RVBusinessProfile(RVBusinessProfileOwner* owner, RVModel* model)
    : RVModelObject(model), owner_(owner)
{
}

RVBusinessProfile::~RVBusinessProfile() = default;

void RVBusinessProfile::update(const tl::business::TL_businessProfile& profile)
{
    tl::business::TL_businessInfo* info = profile.info ? profile.info->asBusinessInfo() : nullptr;
    // Falling back to a default value keeps nothing of an earlier answer when this one has no
    // information.
    info_ = info ? RVBusinessInfo(*info) : RVBusinessInfo();
    tl::business::TL_businessSchedule* schedule =
        profile.schedule ? profile.schedule->asBusinessSchedule() : nullptr;
    schedule_ = schedule ? RVBusinessSchedule(*schedule) : RVBusinessSchedule();
    availability_ = RVBusinessAvailability(profile.availability);
    // The model supplies the photo object; without a model the photo becomes null.
    photo_ = model() ? model()->addPhoto(profile.photo) : nullptr;
}

void RVBusinessProfile::setInfo(const RVBusinessInfo& info)
{
    // Saving unchanged information wakes no subscriber.
    if (info == info_)
        return;
    info_ = info;
    owner_->notifyBusinessProfileChanged();
}

void RVBusinessProfile::setSchedule(const RVBusinessSchedule& schedule)
{
    schedule_ = schedule;
    owner_->notifyBusinessProfileChanged();
}

void RVBusinessProfile::setAvailability(const RVBusinessAvailability& availability)
{
    availability_ = availability;
    owner_->notifyBusinessProfileChanged();
}

void RVBusinessProfile::setPhoto(RVPhotoMedia* photo)
{
    if (photo == photo_)
        return;
    photo_ = photo;
    owner_->notifyBusinessProfileChanged();
}

QSharedPointer<AbstractPhoto> RVBusinessProfile::photoForSize(int width) const
{
    if (!photo_)
        return {};
    // Zero selects the largest photo instead of being passed on as a width.
    if (width == 0)
        return photo_->largestPhoto(0);
    return photo_->photoForSize(width, 0);
}

}  // namespace crv::base
