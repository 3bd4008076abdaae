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

#include <QHash>
#include <QMutex>

namespace testserver {

namespace {

namespace biz = tl::business;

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
};

// The user id an input user names; 0 for the own user or another kind.
qint32 userIdOf(const QSharedPointer<tl::TLInputUser>& input)
{
    const tl::TL_inputUser* user = input ? input->asInputUser() : nullptr;
    return user ? user->userId.value : 0;
}

}  // namespace

struct BusinessServiceState {
    Response answer(const ClientItem& item);

    QMutex mutex;
    QHash<qint32, QList<QSharedPointer<tl::TLPhoto>>> galleries;
    QSharedPointer<biz::TLBusinessCurrentAvailability> current =
        QSharedPointer<biz::TL_businessCurrentAvailabilityBusy>::create();
    struct Fault {
        bool silence = false;
        QByteArray body;
        int times = 0;
    };
    QHash<quint32, Fault> faults;
    QHash<quint32, int> delays;
};

Response BusinessServiceState::answer(const ClientItem& item)
{
    Response response;
    response.delayMs = delays.value(item.methodId);
    auto fault = faults.find(item.methodId);
    if (fault != faults.end()) {
        response.silence = fault->silence;
        response.error = true;
        response.body = fault->body;
        if (--fault->times <= 0)
            faults.erase(fault);
        return response;
    }
    QSharedPointer<tl::core::RVLRequest> request;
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
            for (const auto& photo : galleries.value(fields ? userIdOf(fields->user) : 0))
                photos.photos.append(photo);
            response.body = objectBytes(photos);
            return response;
        }
        case biz::TLPGetBusinessCurrentAvailability::kTypeId:
            response.body = objectBytes(*current);
            return response;
        default:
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
    for (quint32 method : kMethods)
        sessions_.setResponder(method, {});
}

void BusinessService::setGallery(qint32 userId, const QList<QSharedPointer<tl::TLPhoto>>& photos)
{
    QMutexLocker lock(&state_->mutex);
    state_->galleries.insert(userId, photos);
}

void BusinessService::setCurrentAvailability(
    const QSharedPointer<tl::business::TLBusinessCurrentAvailability>& availability)
{
    QMutexLocker lock(&state_->mutex);
    state_->current = availability;
}

void BusinessService::setError(quint32 methodId, const QByteArray& errorBody, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(methodId, {false, errorBody, times});
}

void BusinessService::setSilence(quint32 methodId, int times)
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.insert(methodId, {true, QByteArray(), times});
}

void BusinessService::setDelay(quint32 methodId, int delayMs)
{
    QMutexLocker lock(&state_->mutex);
    state_->delays.insert(methodId, delayMs);
}

}  // namespace testserver
