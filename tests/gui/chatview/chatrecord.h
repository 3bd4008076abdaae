#pragma once

// A private chat as the server sends it, for the tests of the widgets that
// show chats and their members.

#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

namespace chatrecord {

// "Board" with `members` members at `version`; the own role is regular.
inline QSharedPointer<tl::TLChat> privateChat(qint32 id, qint32 members, qint32 version)
{
    using tl::core::TLBool;
    using tl::core::TLint;
    using tl::core::TLstring;
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(id), TLstring(QStringLiteral("Board")), TLstring(QStringLiteral("hash")),
        TLBool(false), QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(members), TLint(version),
        TLint(1600000000), QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(),
        TLstring(QString()), QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLBool(true));
}

}  // namespace chatrecord
