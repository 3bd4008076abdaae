#pragma once

// Helpers of the own account's dialog tests: requests counted and decoded
// whatever organisation (if any) they came from, a request barrier, and the
// ERROR lines written without a category.

#include "base/api/apiwrapper.h"
#include "tests/gui/accountdialogs/accountrig.h"
#include "tl/schema/users/users.h"

namespace accounttest {

// The requests of a method that organisation 7 sent, whatever others sent.
inline int organizationRequests(const DialogRig& rig, quint32 methodId)
{
    int count = 0;
    for (const testserver::ClientItem& item : rig.service.sessions->arrivals(methodId)) {
        if (item.inOrganization && item.organizationId == kOrganization)
            ++count;
    }
    return count;
}

// The requests of a method, within an organisation or not.
inline int arrivals(const DialogRig& rig, quint32 methodId)
{
    return int(rig.service.sessions->arrivals(methodId).size());
}

// The n-th request of a method (within an organisation or not), decoded once
// it has arrived.
template <class Request>
QSharedPointer<Request> arrivedRequest(const DialogRig& rig, int n)
{
    if (!QTest::qWaitFor([&] { return arrivals(rig, Request::kTypeId) >= n; }, kWait))
        return nullptr;
    const QByteArray bytes = rig.service.sessions->arrivals(Request::kTypeId).at(n - 1).method;
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

// One more request of the context, arrived: whatever a dialog sent before it
// has arrived by then.
inline bool requestBarrier(DialogRig& rig)
{
    const int asked = organizationRequests(rig, tl::users::TLPGetFullUser::kTypeId);
    crv::base::RVPeerData* self = rig.model()->selfUser();
    crv::base::RVUser* user = self ? self->toUser() : nullptr;
    if (!user)
        return false;
    rig.context()->apiWrapper()->requestFullUserInfo(user);
    return QTest::qWaitFor(
        [&] { return organizationRequests(rig, tl::users::TLPGetFullUser::kTypeId) > asked; },
        kWait);
}

// An ERROR line without a category ending in the text.
inline bool hasPlainError(const testsupport::LogRecorder& log, const QString& text)
{
    for (const QString& line : log.lines()) {
        if (line.trimmed().endsWith(QStringLiteral(" - ERROR ") + text))
            return true;
    }
    return false;
}

}  // namespace accounttest
