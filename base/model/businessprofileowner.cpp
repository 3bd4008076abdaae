/*
 * Holds the business data of one owner and passes word of changes to its subscribers. The methods
 * that change data do so before calling notifyBusinessProfileChanged, so handlers read the new
 * state. The link is recorded on both sides, in the owner's set and the subscriber's pointer;
 * setBusinessProfileOwner changes both, and either destructor undoes it.
 */
#include "base/model/businessprofileowner.h"

#include "base/model/businessextendedprofile.h"
#include "base/model/businessprofile.h"
#include "base/model/photocollection.h"
#include "tl/schema/users/availability/availability.h"

namespace crv::base {

RVBusinessProfileOwner::RVBusinessProfileOwner(RVModel* model)
    : model_(model), photoGallery_(QSharedPointer<RVPhotoMediaCollection>::create())
{
}

RVBusinessProfileOwner::~RVBusinessProfileOwner()
{
    // Detaching a subscriber removes it from subscribers_, so the loop walks a copy.
    const QSet<RVBusinessProfileSubscriber*> snapshot = subscribers_;
    for (RVBusinessProfileSubscriber* subscriber : snapshot) {
        if (subscribers_.contains(subscriber))
            subscriber->setBusinessProfileOwner(nullptr);
    }
    photoGallery_.reset();
    extendedProfile_.reset();
    businessProfile_.reset();
}

void RVBusinessProfileOwner::setBusinessProfile(const tl::business::TL_businessProfile& profile)
{
    // Updated in place, so pointers handed out earlier show the new data. After a drop, the next
    // answer creates a new object.
    if (!businessProfile_)
        businessProfile_ = QSharedPointer<RVBusinessProfile>::create(this, model_);
    businessProfile_->update(profile);
    notifyBusinessProfileChanged();
}

bool RVBusinessProfileOwner::dropBusinessProfile()
{
    if (!businessProfile_)
        return false;
    // Cleared before notifying, so handlers already find hasBusinessProfile() false.
    businessProfile_.reset();
    notifyBusinessProfileChanged();
    return true;
}

void RVBusinessProfileOwner::setExtendedProfile(const QString& json)
{
    extendedProfile_ = RVBusinessExtendedProfile::fromJson(this, json);
    notifyBusinessProfileChanged();
}

void RVBusinessProfileOwner::updateExtendedAvailability(
    const tl::users::availability::TL_availabilityStatus& status)
{
    // Also keeps the next line from dereferencing a null profile.
    if (!hasExtendedProfile())
        return;
    extendedProfile_->setAvailability(RVBusinessExtendedAvailability(status));
    notifyBusinessProfileChanged();
}

void RVBusinessProfileOwner::setExtendedAvailabilityExpiresAt(const QDateTime& time)
{
    if (!hasExtendedProfile())
        return;
    extendedProfile_->setAvailabilityExpiresAt(time);
    notifyBusinessProfileChanged();
}

void RVBusinessProfileOwner::notifyBusinessProfileChanged()
{
    // A handler may subscribe, unsubscribe or delete subscribers: the pass
    // runs over the set as it was, skipping those no longer in it.
    const QSet<RVBusinessProfileSubscriber*> snapshot = subscribers_;
    for (RVBusinessProfileSubscriber* subscriber : snapshot) {
        if (subscribers_.contains(subscriber))
            subscriber->onBusinessProfileChanged();
    }
}

bool RVBusinessProfileOwner::hasExtendedProfile() const
{
    return extendedProfile_ && !extendedProfile_->isEmpty();
}

bool RVBusinessProfileOwner::hasGalleryPhotos() const
{
    return photoGallery_ && photoGallery_->count() > 0;
}

RVBusinessProfileSubscriber::~RVBusinessProfileSubscriber()
{
    // Null once the owner's destructor has detached this subscriber, so a destroyed owner is not
    // touched.
    if (owner_)
        owner_->unsubscribe(this);
}

void RVBusinessProfileSubscriber::setBusinessProfileOwner(RVBusinessProfileOwner* owner)
{
    // Leaving first makes a repeated call with the same owner end in a single subscription.
    if (owner_)
        owner_->unsubscribe(this);
    owner_ = owner;
    if (owner_)
        owner_->subscribe(this);
}

}  // namespace crv::base
