#include "net/sessiondata.h"

#include <QWriteLocker>

namespace crv::net {

void SessionData::clear()
{
    {
        QWriteLocker lock(&queuedLock);
        queuedRequests.clear();
    }
    {
        QWriteLocker lock(&sentLock);
        sentRequests.clear();
    }
    {
        QWriteLocker lock(&resendLock);
        resendRequests.clear();
    }
    {
        QWriteLocker lock(&messageIdsLock);
        messageIds.clear();
    }
    {
        QWriteLocker lock(&answersLock);
        answers.clear();
    }
    {
        QWriteLocker lock(&droppedLock);
        droppedRequests.clear();
    }
    {
        QWriteLocker lock(&unsolicitedLock);
        unsolicited.clear();
    }
    QWriteLocker lock(&idsLock);
    salt = 0;
    sessionId = 0;
    contentMessageCount = 0;
    serverSessionId = 0;
    serverSalt = 0;
    firstMessageId = 0;
    resendCount = 0;
    timeoutCount = 0;
}

bool SessionData::hasRequests()
{
    {
        QWriteLocker lock(&queuedLock);
        if (!queuedRequests.isEmpty())
            return true;
    }
    {
        QWriteLocker lock(&sentLock);
        if (!sentRequests.isEmpty())
            return true;
    }
    {
        QWriteLocker lock(&resendLock);
        if (!resendRequests.isEmpty())
            return true;
    }
    QWriteLocker lock(&droppedLock);
    return !droppedRequests.isEmpty();
}

}  // namespace crv::net
