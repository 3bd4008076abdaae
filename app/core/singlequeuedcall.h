#pragma once

#include <QMetaMethod>
#include <QObject>

namespace crv {

// Merges repeated requests into one queued call of a named method (a slot or
// invokable without arguments) of its owner, on the owner's thread.
class SingleQueuedCall : public QObject {
    Q_OBJECT

public:
    // `method` must outlive the object (a string literal).
    SingleQueuedCall(QObject* owner, const char* method);

    // Asks for one later call; further requests before it runs are merged.
    void schedule();

public slots:
    void doInvoke();

private:
    bool pending_ = false;
    const char* method_;
    bool resolved_ = false;
    QMetaMethod target_;
};

}  // namespace crv
