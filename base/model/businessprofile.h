#pragma once

#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"

#include <QSharedPointer>

namespace tl::business {
class TL_businessProfile;
}

namespace crv {
class AbstractPhoto;
}

namespace crv::base {

class RVBusinessProfileOwner;
class RVPhotoMedia;

// A business's profile in the model: information, weekly hours,
// availability and photo. Created and held by its owner, which tells the
// subscribers when a setter changes it.
class RVBusinessProfile : public RVModelObject {
public:
    RVBusinessProfile(RVBusinessProfileOwner* owner, RVModel* model);
    RVBusinessProfile(const RVBusinessProfile&) = delete;
    RVBusinessProfile& operator=(const RVBusinessProfile&) = delete;
    virtual ~RVBusinessProfile();

    // Replaces all four parts; tells nobody.
    void update(const tl::business::TL_businessProfile& profile);

    const RVBusinessInfo& info() const { return info_; }
    const RVBusinessSchedule& schedule() const { return schedule_; }
    const RVBusinessAvailability& availability() const { return availability_; }
    RVPhotoMedia* photo() const { return photo_; }

    // Tells the owner only when the value differs.
    void setInfo(const RVBusinessInfo& info);
    // Tell the owner always.
    void setSchedule(const RVBusinessSchedule& schedule);
    void setAvailability(const RVBusinessAvailability& availability);
    // Tells the owner when it is another object.
    void setPhoto(RVPhotoMedia* photo);

    // Width 0: the largest of the photo's first family; null without photo.
    QSharedPointer<AbstractPhoto> photoForSize(int width) const;

private:
    RVBusinessProfileOwner* owner_;
    RVBusinessInfo info_;
    RVBusinessSchedule schedule_;
    RVBusinessAvailability availability_;
    RVPhotoMedia* photo_ = nullptr;
};

}  // namespace crv::base
