// Business profile requests.

#include "base/api/apiframe.h"
#include "tl/schema/business/requests.h"

namespace crv::base {

void ApiWrapper::editBusinessProfilePhoto(const QSharedPointer<tl::TLInputPhoto>& photo)
{
    fireAndForget<tl::business::TLPEditBusinessProfilePhoto>(photo, automaticCrop());
}

void ApiWrapper::addBusinessProfileGalleryPhoto(const QSharedPointer<tl::TLInputPhoto>& photo)
{
    fireAndForget<tl::business::TLPAddBusinessProfileGalleryPhoto>(photo);
}

void ApiWrapper::delBusinessProfileGalleryPhoto(quint64 photoId)
{
    fireAndForget<tl::business::TLPDelBusinessProfileGalleryPhoto>(tl::core::TLlong(photoId));
}

}  // namespace crv::base
