#pragma once

// Errors and silences queued per method, each standing in for a number of
// answers in turn. Not locked: its owner's mutex guards it.

#include "tests/server/sessions.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace testserver {

class FaultQueue {
public:
    void failNext(quint32 methodId, const QByteArray& errorBody, int times)
    {
        faults_[methodId].append(Fault{false, errorBody, times});
    }
    void silenceNext(quint32 methodId, int times)
    {
        faults_[methodId].append(Fault{true, QByteArray(), times});
    }
    // The answer in place of `response` while a fault of the method is
    // queued; `response` itself otherwise.
    Response apply(quint32 methodId, const Response& response)
    {
        auto fault = faults_.find(methodId);
        if (fault == faults_.end() || fault->isEmpty())
            return response;
        Fault& next = fault->first();
        Response injected;
        injected.delayMs = response.delayMs;
        if (next.silence) {
            injected.silence = true;
        } else {
            injected.error = true;
            injected.body = next.error;
        }
        if (--next.times <= 0)
            fault->removeFirst();
        return injected;
    }
    void clear() { faults_.clear(); }

private:
    struct Fault {
        bool silence = false;
        QByteArray error;
        int times = 0;
    };
    QHash<quint32, QList<Fault>> faults_;
};

}  // namespace testserver
