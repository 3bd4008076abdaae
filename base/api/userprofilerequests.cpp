// User profile, extended profile and availability requests.

#include "app/core/applog.h"
#include "base/api/apiframe.h"
#include "base/context/context.h"
#include "base/model/anonymoususer.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "base/model/userinfo.h"
#include "base/model/userstatustext.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/root/users.h"
#include "tl/schema/users/availability/availability.h"
#include "tl/schema/users/users.h"

namespace crv::base {

namespace {

// The answer for a user without an extended profile.
constexpr int kNoExtendedProfile = 135;

}  // namespace

// Both extended-profile readers: no line for a user without one, false to
// the caller on every failure.
template <typename Request>
ApiWrapper::Failed ApiWrapper::extendedProfileFailure(const Completion& done)
{
    return [done](const Error& error) {
        if (error.code() != kNoExtendedProfile)
            logError(QLatin1String(Request::kClassName), error);
        if (done)
            done(false);
    };
}

RVUser* ApiWrapper::userById(qint32 id) const
{
    if (!context_ || !context_->model())
        return nullptr;
    return context_->model()->user(id);
}

qint32 ApiWrapper::userKey(const RVUser* user)
{
    return low32(user->id());
}

anonymous::RVAnonymousUser* ApiWrapper::anonymousUserById(qint64 id) const
{
    if (!context_ || !context_->model())
        return nullptr;
    return context_->model()->anonymousUser(id);
}

void ApiWrapper::storeForAnonymousUser(
    qint64 id, const std::function<void(anonymous::RVAnonymousUser*)>& store,
    const Completion& done)
{
    anonymous::RVAnonymousUser* owner = anonymousUserById(id);
    if (!owner)
        return;
    store(owner);
    if (done)
        done(true);
}

void ApiWrapper::requestFullUserInfo(const RVUser* user)
{
    using Request = tl::users::TLPGetFullUser;
    const auto onAnswer = [this](QSharedPointer<Request::Answer> answer) {
        tl::TL_userFull* full = answer->asUserFull();
        if (!full || !full->user)
            return;
        // The user the answer names, whoever was asked for.
        RVUser* named = userById(full->user->id_.value);
        if (!named)
            return;
        if (tl::TL_userInfo* info = full->info ? full->info->asUserInfo() : nullptr)
            named->setUserInfo(RVUserInfo(*info));
        else if (!named->isBot())
            named->resetExtendedInfo();
        context_->peerUpdated(named, RVPeerData::UserUpdateFlags);
    };
    send(make<Request>(user->inputUser()),
         rpc::makeCallback<Request::Answer>(onAnswer, commonErrorLine<Request>()));
}

void ApiWrapper::editUserProfile(const RVUserInfo& info)
{
    fireAndForget<tl::users::TLPEditUserInfo>(info.toInputUserInfo());
}

void ApiWrapper::storeForUser(qint32 id, const std::function<void(RVUser*)>& store,
                              const Completion& done)
{
    RVUser* owner = userById(id);
    if (!owner)
        return;
    store(owner);
    if (done)
        done(true);
    // Looked up again: the completion may have changed the model.
    if (RVUser* again = userById(id))
        context_->peerUpdated(again, RVPeerData::BusinessProfile);
}

AbstractAsyncOp ApiWrapper::requestExtendedUserProfile(const RVUser* user, Completion done)
{
    using Request = tl::business::TLPGetExtendedUserProfile;
    const qint32 id = userKey(user);
    const auto onAnswer = [this, id, done](QSharedPointer<Request::Answer> answer) {
        storeForUser(
            id,
            [&answer](RVUser* owner) {
                tl::business::TL_extendedUserProfile* profile = answer->asExtendedUserProfile();
                owner->setExtendedProfile(profile ? fromTLstring(profile->json) : QString());
            },
            done);
    };
    return send(
        make<Request>(user->inputUser()),
        rpc::makeCallback<Request::Answer>(onAnswer, extendedProfileFailure<Request>(done)));
}

AbstractAsyncOp ApiWrapper::requestExtendedUserProfile(const anonymous::RVAnonymousUser* user,
                                                       Completion done)
{
    using Request = tl::business::TLPGetExtendedUserProfileOfAnonUser;
    const qint64 id = user->id();
    const auto onAnswer = [this, id, done](QSharedPointer<Request::Answer> answer) {
        storeForAnonymousUser(
            id,
            [&answer](anonymous::RVAnonymousUser* owner) {
                tl::business::TL_extendedUserProfile* profile = answer->asExtendedUserProfile();
                owner->setExtendedProfile(profile ? fromTLstring(profile->json) : QString());
            },
            done);
    };
    return send(
        make<Request>(tl::core::TLlong(quint64(id))),
        rpc::makeCallback<Request::Answer>(onAnswer, extendedProfileFailure<Request>(done)));
}

AbstractAsyncOp ApiWrapper::requestExtendedUserAvailablity(const RVUser* user, Completion done)
{
    using Request = tl::users::availability::TLPGetAvailabilityStatus;
    const qint32 id = userKey(user);
    const auto onAnswer = [this, id, done](QSharedPointer<Request::Answer> answer) {
        // Without a loaded extended profile the owner keeps nothing.
        storeForUser(
            id,
            [&answer](RVUser* owner) {
                if (tl::users::availability::TL_availabilityStatus* status =
                        answer->asAvailabilityStatus())
                    owner->updateExtendedAvailability(*status);
            },
            done);
    };
    const auto onError = [done](const Error& error) {
        logError(QLatin1String(Request::kClassName), error);
        if (done)
            done(false);
    };
    return send(make<Request>(id), rpc::makeCallback<Request::Answer>(onAnswer, onError));
}

AbstractAsyncOp ApiWrapper::setExtendedUserAvailablity(
    const RVBusinessExtendedAvailability& availability)
{
    const QSharedPointer<tl::users::availability::TLAvailabilityStatus> status =
        availability.toTL();
    if (!status) {
        AppLog::instance()->msgv("api", AppLog::Error, true, LogNormal,
                                 "setExtendedUserAvailablity() unknown availability kind");
        return {};
    }
    return sendAnswerIgnored<tl::users::availability::TLPSetAvailabilityStatus>(status);
}

}  // namespace crv::base
