/*
 * Moves tasks from a locked queue to a worker thread and back through queued signals. addTask()
 * appends and signals, processTasks() drains the queue on the worker's thread, and onTaskReady()
 * finishes each task on the manager's thread. The mutex guards just the queue, and an atomic flag
 * tells the worker to stop. Stopping detaches the worker first, then lets it delete itself once
 * its thread has ended.
 */
#include "filetasks/filetasksmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <memory>
#include <utility>

namespace crv {

FileTasksTimings& fileTasksTimings()
{
    static FileTasksTimings timings;
    return timings;
}

FileTasksWorker::FileTasksWorker(FileTasksManager* manager) : manager_(manager) {}

FileTasksWorker::~FileTasksWorker() = default;

void FileTasksWorker::start()
{
    // Must be cleared before the early return, or a worker with a live thread would leave
    // processTasks() at once.
    stopped_.store(false);
    if (thread_)
        return;
    thread_ = new QThread();
    moveToThread(thread_);
    thread_->start(QThread::InheritPriority);
}

void FileTasksWorker::stop()
{
    stopped_.store(true);
    if (!thread_)
        return;
    QThread* thread = std::exchange(thread_, nullptr);
    // quit() ends the event loop but does not interrupt a process() call in progress, so the wait
    // below can time out with the thread still running.
    thread->quit();
    thread->wait(QDeadlineTimer(fileTasksTimings().stopWait, Qt::CoarseTimer));
    stoppedThread_ = thread;
}

void FileTasksWorker::release()
{
    QThread* thread = stoppedThread_ ? stoppedThread_ : thread_;
    // Runs once: from the finished() connection or right here.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto dispose = [thread, this, done] {
        if (done->exchange(true))
            return;
        if (thread)
            thread->wait();
        delete thread;
        delete this;
    };
    if (!thread || thread->isFinished()) {
        dispose();
        return;
    }
    // Still running a task: worker and thread go once the thread has
    // finished, on the GUI thread, never while it runs.
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), dispose);
    // It may have finished before the connection was made.
    if (thread->isFinished())
        dispose();
}

void FileTasksWorker::processTasks()
{
    // One wake-up drains the whole queue, so later wake-ups may find it empty and return.
    while (!stopped_.load()) {
        FileTaskPtr task = manager_->takeTask();
        if (!task)
            return;
        task->process();
        // A stop during process() drops the result.
        if (stopped_.load())
            return;
        emit taskReady(task);
    }
}

FileTasksManager::FileTasksManager()
{
    // Queued signals need the argument's type registered. The signal spells it without the
    // namespace, hence the second name.
    qRegisterMetaType<FileTaskPtr>("FileTaskPtr");
    qRegisterMetaType<FileTaskPtr>();
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &FileTasksManager::onIdle);
}

FileTasksManager::~FileTasksManager()
{
    stop();
}

QThread* FileTasksManager::workerThread() const
{
    return worker_ ? worker_->workerThread() : nullptr;
}

void FileTasksManager::addTask(const FileTaskPtr& task)
{
    if (!task)
        return;
    if (!worker_) {
        worker_ = new FileTasksWorker(this);
        connect(this, &FileTasksManager::havePendingTasks, worker_, &FileTasksWorker::processTasks,
                Qt::QueuedConnection);
        connect(worker_, &FileTasksWorker::taskReady, this, &FileTasksManager::onTaskReady,
                Qt::QueuedConnection);
        worker_->start();
    }
    {
        // Append before emitting: if the worker has just found the queue empty, the signal that
        // follows still wakes it for this task.
        QMutexLocker lock(&queueMutex_);
        queue_.append(task);
    }
    ++unfinished_;
    emit havePendingTasks();
    idleTimer_.start(fileTasksTimings().idle);
}

FileTaskPtr FileTasksManager::takeTask()
{
    QMutexLocker lock(&queueMutex_);
    return queue_.isEmpty() ? FileTaskPtr() : queue_.takeFirst();
}

void FileTasksManager::stop()
{
    {
        QMutexLocker lock(&queueMutex_);
        queue_.clear();
    }
    // Clearing worker_ first makes the next addTask() build a new worker, even if the old thread
    // is still finishing.
    if (FileTasksWorker* worker = std::exchange(worker_, nullptr)) {
        disconnect(worker, nullptr, this, nullptr);
        disconnect(this, nullptr, worker, nullptr);
        worker->stop();
        worker->release();
    }
    unfinished_ = 0;
    idleTimer_.stop();
}

void FileTasksManager::onTaskReady(FileTaskPtr task)
{
    // Keeps the count from going below zero if a result arrives after stop() has reset it.
    if (unfinished_ > 0)
        --unfinished_;
    if (task)
        task->onProcessed();
}

// A task still queued or running keeps the worker: the timer is armed again.
void FileTasksManager::onIdle()
{
    if (unfinished_ > 0) {
        idleTimer_.start(fileTasksTimings().idle);
        return;
    }
    stop();
}

}  // namespace crv
