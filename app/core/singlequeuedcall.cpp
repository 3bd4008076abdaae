#include "app/core/singlequeuedcall.h"

#include <QMetaObject>

namespace crv {

SingleQueuedCall::SingleQueuedCall(QObject* owner, const char* method)
    : QObject(owner), method_(method)
{
}

void SingleQueuedCall::schedule()
{
    if (pending_ || !method_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &SingleQueuedCall::doInvoke, Qt::QueuedConnection);
}

void SingleQueuedCall::doInvoke()
{
    // Cleared first, so that the method may schedule the next call itself.
    pending_ = false;
    if (QObject* owner = parent())
        QMetaObject::invokeMethod(owner, method_, Qt::AutoConnection);
}

}  // namespace crv
