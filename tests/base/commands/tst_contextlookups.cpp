// The look-ups of the current context and of a context by organisation, and
// the application manager dropping queued file tasks when it resets or
// switches contexts.

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "tests/filetasks/taskrig.h"
#include "tests/support/runtimeconfigscope.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <memory>

using crv::FileTasksManager;
using crv::base::Context;
using crv::base::RVAppManager;

namespace {

// Holds the worker until released, so the next task stays queued.
class GateTask : public crv::FileTask {
public:
    // The gate is borrowed, so the semaphore must outlive the run of process().
    explicit GateTask(QSemaphore* gate) : FileTask(nullptr), gate_(gate) {}
    void process() override
    {
        // Blocks the worker thread itself, so a task added after this one cannot start before the
        // release.
        gate_->acquire();
        setStatus(Processed);
    }
    void onProcessed() override {}

private:
    QSemaphore* gate_;
};

}  // namespace

// Each test builds its own application manager, while the facade object serves all tests and is
// cleared before each one. The file tasks manager is a global instance, so it is removed after
// every test, or a queue left by one would be seen by the next.
class TestContextLookups : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        crv::UiFacade::registerImplementation(&facade_);
        facade_.clear();
    }
    void cleanup()
    {
        // The managers go while the facade is still registered, so anything they show on the way
        // out still has a receiver.
        manager_.reset();
        FileTasksManager::deleteInstance();
        crv::UiFacade::registerImplementation(nullptr);
    }

    void nothingBeforeSignIn()
    {
        QCOMPARE(Context::current(), nullptr);
        QCOMPARE(Context::find(3), nullptr);
        QCOMPARE(Context::findDefault(), nullptr);
        // The same look-ups are repeated with a manager that has no contexts yet, and must still
        // give null.
        manager_ = std::make_unique<RVAppManager>(nullptr, nullptr);
        QCOMPARE(Context::current(), nullptr);
        QCOMPARE(Context::find(3), nullptr);
        QCOMPARE(Context::find(0), nullptr);
        QCOMPARE(Context::findDefault(), nullptr);
    }

    void findByOrganization()
    {
        manager_ = std::make_unique<RVAppManager>(nullptr, nullptr);
        manager_->createTempContext(5, QStringLiteral("t5"));
        QVERIFY(Context::find(5));
        QCOMPARE(Context::find(5), manager_->findContext(5));
        // An organisation without a context.
        QCOMPARE(Context::find(6), nullptr);
        // Creating a context does not make it the current one. That takes activateContext below.
        QCOMPARE(Context::current(), nullptr);
        manager_->activateContext(5, ::PeerId(), false);
        QCOMPARE(Context::current(), manager_->findContext(5));
    }

    // Before the server's configuration: the built-in default id (3).
    void findDefaultUsesTheConfiguredId()
    {
        manager_ = std::make_unique<RVAppManager>(nullptr, nullptr);
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->createTempContext(8, QStringLiteral("t8"));
        // Checks the built-in value first, since the next comparison is only meaningful if the
        // default id is 3.
        QCOMPARE(crv::config::RuntimeConfig().defaultOrganizationId, 3);
        QCOMPARE(Context::findDefault(), manager_->findContext(3));
        {
            // The changed id applies inside this block only, and the look-up must follow it
            // although context 3 still exists.
            const testsupport::RuntimeConfigScope scope(
                [](crv::config::RuntimeConfig& config) { config.defaultOrganizationId = 8; });
            QCOMPARE(Context::findDefault(), manager_->findContext(8));
        }
        {
            const testsupport::RuntimeConfigScope scope(
                [](crv::config::RuntimeConfig& config) { config.defaultOrganizationId = 9; });
            // There is no context 9, so the result is null and not a fallback to context 3 or 8.
            QCOMPARE(Context::findDefault(), nullptr);
        }
    }

    void managerDropsQueuedTasks_data()
    {
        QTest::addColumn<int>("action");
        // The number selects the call that must drop the queue: 0 resets the manager, 1 activates
        // context 5, 2 activates id 0.
        QTest::newRow("reset") << 0;
        QTest::newRow("another context") << 1;
        QTest::newRow("no context after one") << 2;
    }
    // A task waiting in the queue is dropped and shows nothing.
    void managerDropsQueuedTasks()
    {
        QFETCH(int, action);
        manager_ = std::make_unique<RVAppManager>(nullptr, nullptr);
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->createTempContext(5, QStringLiteral("t5"));
        // Only this row starts with a current context, so that activating id 0 really goes from a
        // context to none.
        if (action == 2)
            manager_->activateContext(3, ::PeerId(), false);

        // Set before the tasks are added, because the worker will still sit in the gate task when
        // the file tasks manager is stopped.
        crv::fileTasksTimings().stopWait = 100;
        QSemaphore gate;
        // The order matters: the gate task occupies the worker first, so the upload behind it is
        // still waiting when the manager goes.
        FileTasksManager::instance()->addTask(crv::FileTaskPtr(new GateTask(&gate)));
        FileTasksManager::instance()->addTask(crv::FileTaskPtr(
            new crv::FilesUploadTask(manager_->findContext(3), ::PeerId{0, 1}, {}, 0)));
        // The file tasks manager will be gone by the time the thread ends. The QPointer turns null
        // when the thread object is deleted, which the test can still watch.
        QPointer<QThread> thread = FileTasksManager::instance()->workerThread();

        if (action == 0)
            manager_->reset(false);
        if (action == 1)
            manager_->activateContext(5, ::PeerId(), false);
        if (action == 2)
            manager_->activateContext(0, ::PeerId(), false);
        // Checked before the release, so the instance must be gone even though its worker is still
        // blocked.
        QVERIFY(!FileTasksManager::exists());
        gate.release();
        // The gate is a local of this test and the task holds a plain pointer to it, so the thread
        // has to end before the test returns.
        QTRY_VERIFY(thread.isNull());
        // Leaves time for a late error to reach the facade before the check that there is none.
        QTest::qWait(50);
        QVERIFY(facade_.errors.isEmpty());
        // The timings are global, so the defaults are put back for the tests that follow.
        crv::fileTasksTimings() = crv::FileTasksTimings();
    }

    // The same context again keeps the queue.
    void sameContextKeepsTasks()
    {
        manager_ = std::make_unique<RVAppManager>(nullptr, nullptr);
        manager_->createTempContext(3, QStringLiteral("t3"));
        manager_->activateContext(3, ::PeerId(), false);
        FileTasksManager::instance();
        // Same organisation but another peer: only a change of the context drops the tasks, not a
        // change of the peer.
        manager_->activateContext(3, ::PeerId{0, 4}, false);
        QVERIFY(FileTasksManager::exists());
    }

private:
    taskrig::RecordingFacade facade_;
    std::unique_ptr<RVAppManager> manager_;
};

QTEST_MAIN(TestContextLookups)
#include "tst_contextlookups.moc"
