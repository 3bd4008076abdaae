// The file-task queue and its worker thread: order, the thread's life, the
// idle stop and what a deleted manager leaves behind.

#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"

#include "taskrig.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QPointer>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using crv::FileTask;
using crv::FileTaskPtr;
using crv::FileTasksManager;

namespace {

// What the tasks of one test did, in order.
struct Journal {
    QStringList processed;
    QStringList delivered;
    QList<QThread*> processThreads;
    QList<QThread*> deliveryThreads;
    // Set while a task's process runs on the worker thread.
    std::atomic<int> running{0};
};

class RecordingTask : public FileTask {
public:
    RecordingTask(Journal* journal, const QString& name, int sleepMs = 0,
                  QSemaphore* gate = nullptr)
        : FileTask(nullptr), journal_(journal), name_(name), sleepMs_(sleepMs), gate_(gate)
    {
    }

    void process() override
    {
        journal_->running.fetch_add(1);
        if (gate_)
            gate_->acquire();
        if (sleepMs_ > 0)
            QThread::msleep(sleepMs_);
        // The journal's lists are read by the GUI thread only after the
        // task has come back or the thread has finished.
        journal_->processed.append(name_);
        journal_->processThreads.append(QThread::currentThread());
        setStatus(Processed);
        journal_->running.fetch_sub(1);
    }
    void onProcessed() override
    {
        journal_->delivered.append(name_);
        journal_->deliveryThreads.append(QThread::currentThread());
    }

private:
    Journal* journal_;
    QString name_;
    int sleepMs_;
    QSemaphore* gate_;
};

FileTaskPtr task(Journal* journal, const QString& name, int sleepMs = 0, QSemaphore* gate = nullptr)
{
    return FileTaskPtr(new RecordingTask(journal, name, sleepMs, gate));
}

}  // namespace

class TestFileTasksManager : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        crv::UiFacade::registerImplementation(&facade_);
        facade_.clear();
    }
    void cleanup()
    {
        FileTasksManager::deleteInstance();
        crv::fileTasksTimings() = crv::FileTasksTimings();
        crv::UiFacade::registerImplementation(nullptr);
    }

    void defaultTimings()
    {
        const crv::FileTasksTimings timings;
        QCOMPARE(timings.idle, 60000);
        QCOMPARE(timings.stopWait, 5000);
        QCOMPARE(timings.request, 5000);
    }

    void handleRegisteredUnderBothNames()
    {
        FileTasksManager::instance();
        const QMetaType plain = QMetaType::fromName("FileTaskPtr");
        const QMetaType qualified = QMetaType::fromName("crv::FileTaskPtr");
        QVERIFY(plain.isValid());
        QVERIFY(qualified.isValid());
        QCOMPARE(plain.id(), qMetaTypeId<FileTaskPtr>());
        QCOMPARE(qualified.id(), qMetaTypeId<FileTaskPtr>());
    }

    void tasksComeBackInOrderOnTheGuiThread()
    {
        Journal journal;
        FileTasksManager* manager = FileTasksManager::instance();
        QVERIFY(!manager->isRunning());
        manager->addTask(task(&journal, "first", 50));
        manager->addTask(task(&journal, "second"));
        QVERIFY(manager->isRunning());
        QThread* worker = manager->workerThread();
        QVERIFY(worker);
        QVERIFY(worker != QThread::currentThread());

        QTRY_COMPARE(journal.delivered.size(), 2);
        QCOMPARE(journal.processed, QStringList({"first", "second"}));
        QCOMPARE(journal.delivered, QStringList({"first", "second"}));
        QCOMPARE(journal.processThreads, QList<QThread*>({worker, worker}));
        QCOMPARE(journal.deliveryThreads,
                 QList<QThread*>({QThread::currentThread(), QThread::currentThread()}));
    }

    // The worker goes after the idle time; the next task starts a new thread.
    void workerLivesOnlyWhileThereIsWork()
    {
        crv::fileTasksTimings().idle = 100;
        Journal journal;
        FileTasksManager* manager = FileTasksManager::instance();
        manager->addTask(task(&journal, "one"));
        QPointer<QThread> first = manager->workerThread();
        QVERIFY(first);
        QTRY_COMPARE(journal.delivered.size(), 1);
        QTRY_VERIFY(!manager->isRunning());
        QTRY_VERIFY(first.isNull());

        manager->addTask(task(&journal, "two"));
        QVERIFY(manager->isRunning());
        QPointer<QThread> second = manager->workerThread();
        QVERIFY(second);
        QTRY_COMPARE(journal.delivered, QStringList({"one", "two"}));
        QCOMPARE(journal.processThreads.last(), second.data());
    }

    // The idle time passing while a task runs, or while tasks still wait,
    // drops nothing: the worker stays until the queue is done.
    void idleStopWaitsForUnfinishedTasks()
    {
        crv::fileTasksTimings().idle = 50;
        Journal journal;
        FileTasksManager* manager = FileTasksManager::instance();
        manager->addTask(task(&journal, "slow", 400));
        manager->addTask(task(&journal, "queued"));
        manager->addTask(task(&journal, "last", 100));
        QTRY_COMPARE_WITH_TIMEOUT(journal.delivered, QStringList({"slow", "queued", "last"}), 5000);
        QTRY_VERIFY(!manager->isRunning());
    }

    // A task still running when the manager goes is waited for up to the
    // stop wait, dropped without onProcessed; the queued one never runs and
    // shows nothing. The thread and the worker outlive the wait until the
    // thread has finished.
    void deletedManagerDropsEverything()
    {
        crv::fileTasksTimings().stopWait = 200;
        Journal journal;
        QSemaphore gate;
        FileTasksManager* manager = FileTasksManager::instance();
        manager->addTask(task(&journal, "running", 0, &gate));
        manager->addTask(FileTaskPtr(
            new crv::FilesUploadTask(nullptr, ::PeerId{0, 1}, {}, crv::FilesUploadTask::Files)));
        QPointer<QThread> thread = manager->workerThread();
        QTRY_COMPARE(journal.running.load(), 1);

        QElapsedTimer clock;
        clock.start();
        FileTasksManager::deleteInstance();
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 150 && waited < 4000, qPrintable(QString::number(waited)));
        QVERIFY(!FileTasksManager::exists());
        // Still running: nothing of it is deleted yet.
        QVERIFY(thread);
        QVERIFY(thread->isRunning());
        QTest::qWait(50);
        QVERIFY(thread);

        gate.release();
        QTRY_VERIFY(thread.isNull());
        QCOMPARE(journal.processed, QStringList({"running"}));
        QVERIFY(journal.delivered.isEmpty());
        QTest::qWait(50);
        QVERIFY(journal.delivered.isEmpty());
        QVERIFY(facade_.errors.isEmpty());
    }

    // Deleted while the task waits in the queue behind a quick one.
    void deletedManagerDiscardsAQueuedTask()
    {
        Journal journal;
        FileTasksManager* manager = FileTasksManager::instance();
        manager->addTask(task(&journal, "a", 100));
        manager->addTask(task(&journal, "b"));
        QTRY_COMPARE(journal.running.load(), 1);
        FileTasksManager::deleteInstance();
        QTest::qWait(200);
        QCOMPARE(journal.processed, QStringList({"a"}));
        QVERIFY(journal.delivered.isEmpty());
    }

    void stopWhenIdleDoesNothing()
    {
        FileTasksManager* manager = FileTasksManager::instance();
        manager->stop();
        QVERIFY(!manager->isRunning());
        QCOMPARE(manager->workerThread(), nullptr);
        QVERIFY(!manager->takeTask());
    }

private:
    taskrig::RecordingFacade facade_;
};

QTEST_MAIN(TestFileTasksManager)
#include "tst_filetasksmanager.moc"
