/*
 * Ties a task to its owner, and context() gives null once the QObject tracked by QPointer is
 * destroyed.
 */
#include "filetasks/filetask.h"

#include "filetasks/filetaskowner.h"

#include <QObject>

namespace crv {

FileTask::FileTask(FileTaskOwner* owner)
    : owner_(owner), ownerObject_(owner ? owner->fileTaskOwnerObject() : nullptr)
{
}

FileTask::~FileTask() = default;

FileTaskOwner* FileTask::context() const
{
    return ownerObject_ ? owner_ : nullptr;
}

}  // namespace crv
