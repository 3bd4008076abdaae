#pragma once

#include <QMetaType>
#include <QPointer>
#include <QSharedPointer>
#include <QtGlobal>

namespace crv {

class FileTaskOwner;

// One user action that sends or sets something from local data, in two
// halves: `process` does the slow work on the file-task worker thread and
// never touches widgets or the interface; `onProcessed` runs on the GUI
// thread once the task is back and does no slow work. A task is used by one
// thread at a time.
class FileTask {
public:
    enum Status : qint32 { New = 0, Processed = 1, Failed = 2 };

    explicit FileTask(FileTaskOwner* owner);
    virtual ~FileTask();
    FileTask(const FileTask&) = delete;
    FileTask& operator=(const FileTask&) = delete;

    virtual void process() = 0;
    virtual void onProcessed() = 0;

    // The owner the result goes to (the account context); null once it is
    // gone.
    FileTaskOwner* context() const;
    qint32 status() const { return status_; }
    void setStatus(qint32 status) { status_ = status; }

private:
    qint32 status_ = New;
    FileTaskOwner* owner_ = nullptr;
    QPointer<QObject> ownerObject_;
};

using FileTaskPtr = QSharedPointer<FileTask>;

}  // namespace crv

Q_DECLARE_METATYPE(crv::FileTaskPtr)
