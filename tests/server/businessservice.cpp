/*
 * Answers business profile, gallery and availability requests for a test session server with data
 * the test has stored beforehand. A request reaches BusinessServiceState::answer, which looks up
 * the delay for its method, serves a queued fault if there is one, and otherwise parses the bytes
 * and picks the reply by method id. Requests that edit something are acknowledged with a void
 * result and leave the stored data as it is. The setters fill the state under its mutex. The
 * destructor clears the responders through the session server, which has to outlive the service.
 */
#include "tests/server/businessservice.h"

#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/users/availability/availability.h"

#include <QHash>
#include <QMutex>

namespace testserver {

namespace {

namespace biz = tl::business;

// Used for both registering and clearing the responders. An id listed here without a case of its
// own in answer is acknowledged with a void result, which is how the edit requests are handled.
const quint32 kMethods[] = {
    biz::TLPGetBusinessGallery::kTypeId,
    biz::TLPGetBusinessCurrentAvailability::kTypeId,
    biz::TLPEditBusinessInfo::kTypeId,
    biz::TLPUpgradeToBusiness::kTypeId,
    biz::TLPEditBusinessSchedule::kTypeId,
    biz::TLPSetBusinessAvailability::kTypeId,
    biz::TLPDelBusinessProfileGalleryPhoto::kTypeId,
    biz::TLPAddBusinessProfileGalleryPhoto::kTypeId,
    biz::TLPEditBusinessProfilePhoto::kTypeId,
    biz::TLPGetBusinessProfile::kTypeId,
    biz::TLPGetBusinessProfileOfAnonUser::kTypeId,
    biz::TLPGetExtendedUserProfile::kTypeId,
    biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId,
    tl::users::availability::TLPGetAvailabilityStatus::kTypeId,
    tl::users::availability::TLPSetAvailabilityStatus::kTypeId,
};

// The user id an input user names; 0 for the own user or another kind.
qint32 userIdOf(const QSharedPointer<tl::TLInputUser>& input)
{
    // A null input gives 0 as well. Data for the own user is therefore stored under id 0, as in
    // setGallery(0, photos).
    const tl::TL_inputUser* user = input ? input->asInputUser() : nullptr;
    return user ? user->userId.value : 0;
}

}  // namespace

struct BusinessServiceState {
    Response answer(const ClientItem& item);

    QMutex mutex;
    // Holds the photo objects themselves, which are serialized at each request; profiles and
    // availabilities are kept as bytes made when they were set.
    QHash<qint32, QList<QSharedPointer<tl::TLPhoto>>> galleries;
    // Starts as busy so that the request has an answer before any setter was called; answer
    // dereferences the pointer, so it must not be null.
    QSharedPointer<biz::TLBusinessCurrentAvailability> current =
        QSharedPointer<biz::TL_businessCurrentAvailabilityBusy>::create();
    struct Fault {
        // Tells a request that gets no reply from one that gets the error body; both kinds share
        // the map and the countdown.
        bool silence = false;
        QByteArray body;
        int times = 0;
    };
    QHash<quint32, Fault> faults;
    // Unlike faults, delays have no count: one stays in force until it is set again, and 0 removes
    // its effect.
    QHash<quint32, int> delays;
    // Keyed by 64-bit ids because the requests for ordinary and for anonymous users both look
    // here; a profile stored under an id answers either kind.
    QHash<qint64, QByteArray> profiles;
    QHash<qint64, QString> extended;
    QHash<qint32, QByteArray> availabilities;
};

namespace {

// An unknown id becomes a not-found error. The response is built from scratch, so the caller has
// to add the delay.
Response profileAnswer(const BusinessServiceState& state, qint64 id)
{
    Response response;
    const auto found = state.profiles.constFind(id);
    response.error = found == state.profiles.constEnd();
    response.body = response.error ? objectBytes(tl::TL_errorNotFound()) : *found;
    return response;
}

QByteArray extendedAnswer(const BusinessServiceState& state, qint64 id)
{
    // A user without a stored profile gets an empty JSON object, not an error as in profileAnswer,
    // so the client still has something to parse.
    return objectBytes(tl::business::TL_extendedUserProfile(
        tl::core::TLstring(state.extended.value(id, QStringLiteral("{}")))));
}

}  // namespace

Response BusinessServiceState::answer(const ClientItem& item)
{
    Response response;
    // Looked up before the fault check so that injected errors are delayed too. The lookup gives 0
    // for a method without a delay.
    response.delayMs = delays.value(item.methodId);
    auto fault = faults.find(item.methodId);
    if (fault != faults.end()) {
        response.silence = fault->silence;
        response.error = true;
        response.body = fault->body;
        // Erasing comes last because it invalidates the iterator. With times = 1 the count falls
        // to 0 and the next request is answered normally.
        if (--fault->times <= 0)
            faults.erase(fault);
        return response;
    }
    QSharedPointer<tl::core::RVLRequest> request;
    // Unreadable bytes are turned into an error reply, keeping the delay already set, so the
    // exception stays inside this function.
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        response.error = true;
        response.body = objectBytes(tl::TL_errorInternalServerError());
        return response;
    }
    switch (item.methodId) {
        case biz::TLPGetBusinessGallery::kTypeId: {
            const auto fields = request.dynamicCast<biz::TLPGetBusinessGallery>();
            tl::photos::TL_photos photos;
            // A user without a stored gallery yields an empty list and thus a valid answer with no
            // photos.
            for (const auto& photo : galleries.value(fields ? userIdOf(fields->user) : 0))
                photos.photos.append(photo);
            response.body = objectBytes(photos);
            return response;
        }
        case biz::TLPGetBusinessCurrentAvailability::kTypeId:
            response.body = objectBytes(*current);
            return response;
        case biz::TLPGetBusinessProfile::kTypeId: {
            const auto fields = request.dynamicCast<biz::TLPGetBusinessProfile>();
            Response found = profileAnswer(*this, fields ? userIdOf(fields->user) : 0);
            // profileAnswer returns a new response without the configured delay; if this were left
            // out, setDelay would have no effect on profile requests.
            found.delayMs = response.delayMs;
            return found;
        }
        case biz::TLPGetBusinessProfileOfAnonUser::kTypeId: {
            const auto fields = request.dynamicCast<biz::TLPGetBusinessProfileOfAnonUser>();
            Response found = profileAnswer(*this, fields ? qint64(fields->anonUserId.value) : 0);
            found.delayMs = response.delayMs;
            return found;
        }
        case biz::TLPGetExtendedUserProfile::kTypeId: {
            const auto fields = request.dynamicCast<biz::TLPGetExtendedUserProfile>();
            response.body = extendedAnswer(*this, fields ? userIdOf(fields->user) : 0);
            return response;
        }
        case biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId: {
            const auto fields = request.dynamicCast<biz::TLPGetExtendedUserProfileOfAnonUser>();
            response.body = extendedAnswer(*this, fields ? qint64(fields->anonUserId.value) : 0);
            return response;
        }
        case tl::users::availability::TLPGetAvailabilityStatus::kTypeId: {
            const auto fields =
                request.dynamicCast<tl::users::availability::TLPGetAvailabilityStatus>();
            const auto found = availabilities.constFind(fields ? fields->userId.value : 0);
            // Only a status stored for exactly this user is returned; unlike the current business
            // availability there is no default, so other ids get the not-found error.
            response.error = found == availabilities.constEnd();
            response.body = response.error ? objectBytes(tl::TL_errorNotFound()) : *found;
            return response;
        }
        default:
            // Reached by the edit, upgrade, photo and availability-setting requests. Their fields
            // are not looked at, so a later read still returns what the test stored.
            response.body = objectBytes(tl::RVL_void());
            return response;
    }
}

BusinessService::BusinessService(SessionServer& sessions)
    : sessions_(sessions), state_(std::make_shared<BusinessServiceState>())
{
    setStateResponders(sessions_, kMethods, state_);
}

BusinessService::~BusinessService()
{
    // Walks the list the constructor registered and puts an empty responder in place of each, so
    // no request is routed to this service afterwards.
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
}

void BusinessService::setGallery(qint32 userId, const QList<QSharedPointer<tl::TLPhoto>>& photos)
{
    QMutexLocker lock(&state_->mutex);
    // Replaces the whole gallery of that user; nothing is appended to an earlier one.
    state_->galleries.insert(userId, photos);
}

void BusinessService::setCurrentAvailability(
    const QSharedPointer<tl::business::TLBusinessCurrentAvailability>& availability)
{
    QMutexLocker lock(&state_->mutex);
    state_->current = availability;
}

void BusinessService::setBusinessProfile(qint64 userId,
                                         const tl::business::TL_businessProfile& profile)
{
    QMutexLocker lock(&state_->mutex);
    // Serialized at once, so changes the test makes to its profile object afterwards do not show
    // in the answers.
    state_->profiles.insert(userId, objectBytes(profile));
}

void BusinessService::setExtendedProfile(qint64 userId, const QString& json)
{
    QMutexLocker lock(&state_->mutex);
    state_->extended.insert(userId, json);
}

void BusinessService::setAvailability(qint32 userId,
                                      const tl::users::availability::TL_availabilityStatus& status)
{
    QMutexLocker lock(&state_->mutex);
    state_->availabilities.insert(userId, objectBytes(status));
}

void BusinessService::setError(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    // Shares its slot with setSilence: for one method the later call wins and replaces the
    // remaining count.
    state_->faults.insert(methodId, {false, errorBody, times});
}

void BusinessService::setSilence(quint32 methodId, int times)
{
    QMutexLocker lock(&state_->mutex);
    // The body stays empty because a silent fault has no error to deliver.
    state_->faults.insert(methodId, {true, QByteArray(), times});
}

void BusinessService::setDelay(quint32 methodId, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->delays.insert(methodId, delayMs);
}

}  // namespace testserver
