#pragma once

#include <QSharedPointer>

#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

namespace tl::core {
class TLstream;
}

namespace crv::base {

// Takes the containers decodeGlobalMessage decodes.
class GlobalMessageSink {
public:
    virtual ~GlobalMessageSink() = default;
    virtual void userUpdates(const QSharedPointer<tl::updates::TL_userUpdates>& updates) = 0;
    virtual void userUpdates(const QSharedPointer<tl::updates::TL_userUpdatesShort>& updates) = 0;
    virtual void transientUpdates(
        const QSharedPointer<tl::updates::TL_transientUpdates>& updates) = 0;
    virtual void transientUpdates(
        const QSharedPointer<tl::updates::TL_transientUpdatesShort>& updates) = 0;
    // False: account updates are dropped, undecoded, with a WARN line.
    virtual bool takesAccountUpdates() const = 0;
    virtual void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdates>& updates) = 0;
    virtual void accountUpdates(
        const QSharedPointer<tl::updates::TL_accountUpdatesShort>& updates) = 0;
};

// One unsolicited server message, the stream starting at its constructor id
// (word 0): update containers are decoded and handed to the sink; the rest
// is logged or ignored. Bad input throws RVException.
void decodeGlobalMessage(tl::core::TLstream& stream, GlobalMessageSink& sink);

}  // namespace crv::base
