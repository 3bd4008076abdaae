// Business profile requests.

#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/photocollection.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/photos/photos.h"

namespace crv::base {

namespace {

// "Error::BusinessProfileErrorNotFound".
constexpr int kBusinessNotFoundCode = 9;

// Failures reach the caller only.
ApiWrapper::Failed failureToCaller(ApiWrapper::Completion done)
{
    return [done = std::move(done)](const Error&) {
        if (done)
            done(false);
    };
}

}  // namespace

AbstractAsyncOp ApiWrapper::requestBusinessProfile(const RVUser* user, Completion done)
{
    using Request = tl::business::TLPGetBusinessProfile;
    const qint32 id = userKey(user);
    const auto onAnswer = [this, id, done](QSharedPointer<Request::Answer> answer) {
        storeForUser(
            id,
            [&answer](RVUser* owner) {
                if (tl::business::TL_businessProfile* profile = answer->asBusinessProfile())
                    owner->setBusinessProfile(*profile);
            },
            done);
    };
    // A profile the server does not know any more (the user went back to a
    // regular account) is dropped here too, so that nothing still offers it.
    const auto onError = [this, id, done](const Error& error) {
        const bool gone = error.code() == kNotFoundCode || error.code() == kBusinessNotFoundCode;
        RVUser* owner = gone ? userById(id) : nullptr;
        const bool dropped = owner && owner->dropBusinessProfile();
        if (done)
            done(false);
        if (RVUser* again = dropped ? userById(id) : nullptr)
            context_->peerUpdated(again, RVPeerData::BusinessProfile);
    };
    return send(make<Request>(user->inputUser()),
                rpc::makeCallback<Request::Answer>(onAnswer, onError));
}

AbstractAsyncOp ApiWrapper::requestBusinessProfile(const anonymous::RVAnonymousUser* user,
                                                   Completion done)
{
    using Request = tl::business::TLPGetBusinessProfileOfAnonUser;
    const qint64 id = user->id();
    const auto onAnswer = [this, id, done](QSharedPointer<Request::Answer> answer) {
        storeForAnonymousUser(
            id,
            [&answer](anonymous::RVAnonymousUser* owner) {
                if (tl::business::TL_businessProfile* profile = answer->asBusinessProfile())
                    owner->setBusinessProfile(*profile);
            },
            done);
        // Not a peer: the members hear of it instead. Looked up again, as
        // the completion may have changed the model.
        if (anonymous::RVAnonymousUser* again = anonymousUserById(id))
            context_->notifyBusinessProfileLoaded(again);
    };
    return send(make<Request>(tl::core::TLlong(quint64(id))),
                rpc::makeCallback<Request::Answer>(onAnswer, failureToCaller(done)));
}

void ApiWrapper::replaceGallery(RVBusinessProfileOwner* owner, const tl::photos::TLPhotos& answer)
{
    // A photo the model makes no media for (not a full photo) is left out,
    // so that the gallery holds no empty places.
    QList<RVPhotoMedia*> photos;
    for (const QSharedPointer<tl::TLPhoto>& photo : answer.photos) {
        if (RVPhotoMedia* media = context_->model()->addPhoto(photo))
            photos.append(media);
    }
    owner->photoGallery()->setPhotos(photos);
}

void ApiWrapper::requestBusinessPhotoGallery(const RVUser* user)
{
    using Request = tl::business::TLPGetBusinessGallery;
    const qint32 id = userKey(user);
    const auto onAnswer = [this, id](QSharedPointer<Request::Answer> answer) {
        if (RVUser* owner = userById(id))
            replaceGallery(owner, *answer);
    };
    send(make<Request>(user->inputUser()),
         rpc::makeCallback<Request::Answer>(onAnswer, commonErrorLine<Request>()));
}

void ApiWrapper::requestBusinessPhotoGallery(const anonymous::RVAnonymousUser* user)
{
    using Request = tl::business::TLPGetBusinessGalleryOfAnonUser;
    const qint64 id = user->id();
    const auto onAnswer = [this, id](QSharedPointer<Request::Answer> answer) {
        if (anonymous::RVAnonymousUser* owner = anonymousUserById(id))
            replaceGallery(owner, *answer);
    };
    send(make<Request>(tl::core::TLlong(quint64(id))),
         rpc::makeCallback<Request::Answer>(onAnswer, commonErrorLine<Request>()));
}

AbstractAsyncOp ApiWrapper::requestBusinessCurrentAvalability(const RVUser* user,
                                                              AvailabilityFn callback)
{
    using Request = tl::business::TLPGetBusinessCurrentAvailability;
    const auto onAnswer = [callback](QSharedPointer<Request::Answer> answer) {
        if (callback)
            callback(RVBusinessAvailability(answer));
    };
    return send(make<Request>(user->inputUser()),
                rpc::makeCallback<Request::Answer>(onAnswer, commonErrorLine<Request>()));
}

void ApiWrapper::editBusinessInfo(const RVBusinessInfo& info)
{
    sendAnswerIgnored<tl::business::TLPEditBusinessInfo>(info.toTL());
}

void ApiWrapper::editBusinessSchedule(const RVBusinessSchedule& schedule)
{
    sendAnswerIgnored<tl::business::TLPEditBusinessSchedule>(schedule.toTL());
}

void ApiWrapper::setBusinessAvailability(const RVBusinessAvailability& availability)
{
    sendAnswerIgnored<tl::business::TLPSetBusinessAvailability>(availability.toTL());
}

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
