#include "app/core/singlequeuedcall.h"

#include <QByteArray>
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
    QObject* owner = parent();
    if (!owner)
        return;
    // Looked up by name once, on the first call, when the owner is built
    // whole; a name it lacks is left to the by-name call, which reports it.
    if (!resolved_) {
        resolved_ = true;
        const QByteArray signature = QByteArray(method_) + "()";
        const int index = owner->metaObject()->indexOfMethod(signature.constData());
        if (index >= 0)
            target_ = owner->metaObject()->method(index);
    }
    if (target_.isValid())
        target_.invoke(owner, Qt::AutoConnection);
    else
        QMetaObject::invokeMethod(owner, method_, Qt::AutoConnection);
}

}  // namespace crv
