#include "filetasks/filetask.h"

#include "base/context.h"

namespace crv {

FileTask::FileTask(base::Context* context) : context_(context) {}

FileTask::~FileTask() = default;

base::Context* FileTask::context() const
{
    return context_.data();
}

}  // namespace crv
