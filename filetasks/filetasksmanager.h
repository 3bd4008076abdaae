#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>

#include "app/core/rvsingleton.h"
#include "filetasks/filetask.h"

class QThread;

namespace crv {

class FileTasksManager;

// Intervals of the file-task queue, in milliseconds: the worker is released
// after `idle` without a new task; a stopping worker thread is waited for up
// to `stopWait`; each of the three sends of an upload request times out after
// `request`.
struct FileTasksTimings {
    int idle = 60000;
    int stopWait = 5000;
    int request = 5000;
};
FileTasksTimings& fileTasksTimings();

// Runs the queued tasks' `process` one after another on its own thread and
// hands each finished task back. Deleted only after its thread has finished.
class FileTasksWorker : public QObject {
    Q_OBJECT

public:
    explicit FileTasksWorker(FileTasksManager* manager);
    ~FileTasksWorker() override;

    // Clears the stop flag; the first call creates the thread, moves the
    // worker onto it and starts it at the starting thread's priority.
    void start();
    // Sets the stop flag, asks the thread to quit and waits for it up to the
    // stop wait; the thread object goes once it has finished. GUI thread.
    void stop();
    // Deletes the worker once its thread (if any) has finished. GUI thread.
    void release();

    QThread* workerThread() const { return thread_; }

signals:
    void taskReady(FileTaskPtr task);

public slots:
    void processTasks();

private:
    std::atomic<bool> stopped_{false};
    FileTasksManager* manager_;
    QThread* thread_ = nullptr;
    // The last thread, kept after stop() until the worker itself goes.
    QThread* stoppedThread_ = nullptr;
};

// The process-wide queue of file tasks. Tasks are added on the GUI thread,
// prepared in order on one worker thread that exists only while there is
// work, and come back to the GUI thread in the same order, where their
// `onProcessed` runs.
class FileTasksManager : public QObject, public RVSingleton<FileTasksManager> {
    Q_OBJECT

public:
    FileTasksManager();
    ~FileTasksManager() override;

    // Queues the task and wakes the worker, creating it when idle. GUI thread.
    void addTask(const FileTaskPtr& task);
    // The first queued task, removed; null when the queue is empty. Any thread.
    FileTaskPtr takeTask();

    // True while a worker exists.
    bool isRunning() const { return worker_ != nullptr; }
    // The worker's thread; null while idle.
    QThread* workerThread() const;

signals:
    void havePendingTasks();

public slots:
    // Empties the queue and stops the worker; the next task starts a new one.
    void stop();
    void onTaskReady(FileTaskPtr task);

private:
    void onIdle();

    FileTasksWorker* worker_ = nullptr;
    QTimer idleTimer_;
    QMutex queueMutex_;
    QList<FileTaskPtr> queue_;
    // Tasks added and not yet handed back (GUI thread only); the idle stop
    // waits while any remain.
    int unfinished_ = 0;
};

}  // namespace crv
