// The user updates of business profiles: information, schedule,
// availability, profile photo, gallery and the availability status.

#include "base/context/context.h"
#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/updates/updateslog.h"
#include "base/updates/userupdateshandler.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/availability/availability.h"

namespace crv::base {

namespace up = tl::updates;
using updateslog::kUser;

namespace {

// The profile of a known user, or null; `name` names the update in the miss
// lines, none when null.
RVBusinessProfile* profileOf(RVModel* model, qint32 userId, qint32 organizationId, const char* name,
                             RVUser** user)
{
    *user = model ? model->user(userId) : nullptr;
    // `*user` is written before any test, so it can be set although the result is null: a known
    // user without a business profile gives a non-null `*user` and a null return. Callers that
    // need the profile must test the result, not the user.
    if (!*user) {
        if (name)
            updateslog::write(kUser, AppLog::Error, LogNormal, organizationId,
                              QStringLiteral("%1: user not found").arg(QLatin1String(name)));
        return nullptr;
    }
    // A raw pointer taken out of the user's holder: it is meant for use within the handler call
    // and is not to be kept.
    RVBusinessProfile* profile = (*user)->businessProfile().data();
    if (!profile && name)
        updateslog::write(kUser, AppLog::Error, LogNormal, organizationId,
                          QStringLiteral("%1: profile not found").arg(QLatin1String(name)));
    return profile;
}

}  // namespace

// The null name keeps the lookup quiet, so an update for an unknown user, or for one without a
// profile, is dropped with no log line. The schedule and availability handlers do the same.
void UserUpdatesHandler::handler(const up::TL_userUpdateBusinessInfoChanged* update) const
{
    RVUser* user = nullptr;
    RVBusinessProfile* profile = profileOf(model(), update->userId.value, orgId(), nullptr, &user);
    tl::business::TL_businessInfo* info = update->info ? update->info->asBusinessInfo() : nullptr;
    if (!profile || !info)
        return;
    // The profile takes the new info first and the notice goes out second, so whoever reads the
    // profile on peerUpdated finds the new value.
    profile->setInfo(RVBusinessInfo(*info));
    context()->peerUpdated(user, RVPeerData::BusinessProfile);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateBusinessScheduleChanged* update) const
{
    RVUser* user = nullptr;
    RVBusinessProfile* profile = profileOf(model(), update->userId.value, orgId(), nullptr, &user);
    // Null both when the update has no schedule and when the schedule is of another constructor;
    // either way the stored schedule stays as it was.
    tl::business::TL_businessSchedule* schedule =
        update->schedule ? update->schedule->asBusinessSchedule() : nullptr;
    if (!profile || !schedule)
        return;
    profile->setSchedule(RVBusinessSchedule(*schedule));
    context()->peerUpdated(user, RVPeerData::BusinessProfile);
}

void UserUpdatesHandler::handler(const up::TL_userUpdateBusinessAvailabilityChanged* update) const
{
    RVUser* user = nullptr;
    RVBusinessProfile* profile = profileOf(model(), update->userId.value, orgId(), nullptr, &user);
    if (!profile)
        return;
    // No constructor is picked here, unlike for info and schedule: the pointer goes to
    // RVBusinessAvailability as it came.
    profile->setAvailability(RVBusinessAvailability(update->availability));
    context()->peerUpdated(user, RVPeerData::BusinessProfile);
}

// A miss is logged here because the lookup gets a name. A non-null profile also proves that
// model() is not null, since the user was found through it. No peerUpdated is sent from this
// handler.
void UserUpdatesHandler::handler(const up::TL_userUpdateBusinessProfilePhotoChanged* update) const
{
    RVUser* user = nullptr;
    if (RVBusinessProfile* profile =
            profileOf(model(), update->userId.value, orgId(), "BusinessProfilePhotoChanged", &user))
        profile->setPhoto(model()->addPhoto(update->photo));
}

void UserUpdatesHandler::handler(
    const up::TL_userUpdateBusinessProfileGalleryPhotoAdded* update) const
{
    RVUser* user = nullptr;
    // The profile itself is not used, but a user without one gets no gallery change. Past this
    // test `user` is non-null.
    if (!profileOf(model(), update->userId.value, orgId(), "BusinessProfileGalleryPhotoAdded",
                   &user))
        return;
    // The photo is added to the model only when the user has a gallery to hold it.
    if (RVPhotoMediaCollection* gallery = user->photoGallery().data())
        gallery->append(model()->addPhoto(update->photo));
}

void UserUpdatesHandler::handler(
    const up::TL_userUpdateBusinessProfileGalleryPhotoRemoved* update) const
{
    RVUser* user = nullptr;
    if (!profileOf(model(), update->userId.value, orgId(), "BusinessProfileGalleryPhotoRemoved",
                   &user))
        return;
    // Removal goes by the file id, while adding goes by the whole photo.
    if (RVPhotoMediaCollection* gallery = user->photoGallery().data())
        gallery->removeByFileId(qint64(update->fileId.value));
}

// The status belongs to the user, not to the business profile, so a user without a profile is
// updated too. Unknown users and missing statuses are ignored without a log line.
void UserUpdatesHandler::handler(const up::TL_userUpdateAvailabilityStatus* update) const
{
    RVUser* user = model() ? model()->user(update->userId.value) : nullptr;
    tl::users::availability::TL_availabilityStatus* status =
        update->status ? update->status->asAvailabilityStatus() : nullptr;
    if (user && status)
        user->updateExtendedAvailability(*status);
}

}  // namespace crv::base
