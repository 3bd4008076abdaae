#pragma once

// The business requests of an organisation: the gallery and the current
// availability of a user as set here, and the edits (information, upgrade,
// hours, availability, gallery and cover photos) answered with void. While
// it lives it also answers the business and extended profile requests of
// users and anonymous users and the declared availability. What
// arrived stays in the session server's arrivals. Faults per method as the
// sign-in service has them:
//
//     testserver::BusinessService business(sessions);
//     business.setGallery(77, {photo});
//     business.setSilence(tl::business::TLPEditBusinessInfo::kTypeId);
//
// The service must go before its session server. Every member function may be
// called from any thread.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QtGlobal>

#include <memory>

namespace tl {
class TLPhoto;
}
namespace tl::business {
class TLBusinessCurrentAvailability;
class TL_businessProfile;
}  // namespace tl::business
namespace tl::users::availability {
class TL_availabilityStatus;
}

namespace testserver {

struct BusinessServiceState;

class BusinessService {
public:
    explicit BusinessService(SessionServer& sessions);
    // Takes its responders away.
    ~BusinessService();
    BusinessService(const BusinessService&) = delete;
    BusinessService& operator=(const BusinessService&) = delete;

    // What the gallery request answers for that user id; no photos unless set.
    void setGallery(qint32 userId, const QList<QSharedPointer<tl::TLPhoto>>& photos);
    // What the current availability answers for every user; busy unless set.
    void setCurrentAvailability(
        const QSharedPointer<tl::business::TLBusinessCurrentAvailability>& availability);
    // The profile requests of one user (0 for the own user) or anonymous
    // user: the business profile (not found unless set), the extended
    // profile's JSON ("{}" unless set) and the declared availability (not
    // found unless set).
    void setBusinessProfile(qint64 userId, const tl::business::TL_businessProfile& profile);
    void setExtendedProfile(qint64 userId, const QString& json);
    void setAvailability(qint32 userId,
                         const tl::users::availability::TL_availabilityStatus& status);

    // The next `times` requests of that method id get this error object.
    void setError(quint32 methodId, const QByteArray& errorBody, int times = 1);
    // The next `times` requests of that method id get no answer.
    void setSilence(quint32 methodId, int times = 1);
    // Answers (and errors) of that method id wait this long; 0 for none.
    void setDelay(quint32 methodId, int delayMs);

private:
    SessionServer& sessions_;
    std::shared_ptr<BusinessServiceState> state_;
};

}  // namespace testserver
