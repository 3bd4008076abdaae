#pragma once

// What the loopback server saw of a call's signalling.

#include <QList>
#include <QSharedPointer>

#include "tests/server/sessions.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/testsupport.h"

namespace callstest {

// The one-to-one signalling requests that reached the server, in their order.
inline QList<quint32> signallingMethods(const testserver::SessionServer& sessions)
{
    static const QList<quint32> methods{tl::calls::TLPGetTurnConfig::kTypeId,
                                        tl::calls::TLPSendOffer::kTypeId,
                                        tl::calls::TLPSendAnswer::kTypeId,
                                        tl::calls::TLPSendCandidate::kTypeId,
                                        tl::calls::TLPPing::kTypeId,
                                        tl::calls::TLPSendDrop::kTypeId,
                                        tl::calls::TLPUpdateConnectionState::kTypeId,
                                        tl::calls::TLPDisableVideo::kTypeId,
                                        tl::calls::TLPDisableScreenSharing::kTypeId};
    QList<quint32> out;
    for (const testserver::ClientItem& item : sessions.items()) {
        if (methods.contains(item.methodId))
            out.append(item.methodId);
    }
    return out;
}

// The request `item` carries, read back; null when it is another one.
template <typename Request>
QSharedPointer<Request> requestOf(const testserver::ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

}  // namespace callstest
