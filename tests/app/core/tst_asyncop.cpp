/*
 * Tests two helpers: AbstractAsyncOp, a shared handle to a running operation, and
 * SingleQueuedCall, which merges repeated requests into one later method call. For the handle,
 * FakeOp notes cancellation and destruction in an OpRecord that the test reads afterwards. For the
 * queued calls, Owner counts how often its slot runs, and each processEvents() stands for one turn
 * of the event loop.
 */
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include "app/core/asyncop.h"
#include "app/core/singlequeuedcall.h"

using crv::AbstractAsyncOp;
using crv::AbstractAsyncOpImpl;
using crv::SingleQueuedCall;

namespace {

// Kept outside the operation so that it can still be read once the operation is gone. Tests
// declare it before the handles, so it is destroyed after them.
struct OpRecord {
    int cancels = 0;
    bool deleted = false;
    bool finished = false;
};

class FakeOp : public AbstractAsyncOpImpl {
public:
    explicit FakeOp(OpRecord& record) : record_(record) {}
    ~FakeOp() override { record_.deleted = true; }
    void cancel() override
    {
        ++record_.cancels;
        // Cancelling also finishes the operation, so copies of a handle see isFinished() become
        // true.
        record_.finished = true;
    }
    bool isFinished() const override { return record_.finished; }

private:
    OpRecord& record_;
};

}  // namespace

// Owner of queued calls; counts the calls of its methods.
class Owner : public QObject {
    Q_OBJECT

public:
    // The slot is given by name as a string, so renaming handleUpdate does not cause a compile
    // error here; the calls would just stop arriving.
    Owner() : call(this, "handleUpdate"), missing(this, "noSuchMethod"), none(this, nullptr) {}

    SingleQueuedCall call;
    SingleQueuedCall missing;
    SingleQueuedCall none;
    int calls = 0;
    // 0 turns this off, because calls is already at least 1 when the two are compared.
    int rescheduleOnCall = 0;  // call number that schedules once more
    // Points to a counter outside the object, which can be checked after the owner has been
    // deleted.
    int* outsideCounter = nullptr;

public slots:
    void handleUpdate()
    {
        ++calls;
        if (outsideCounter)
            ++*outsideCounter;
        if (calls == rescheduleOnCall)
            call.schedule();
    }
};

class TestAsyncOp : public QObject {
    Q_OBJECT

private slots:
    void emptyHandle();
    void isFinishedFollowsOperation();
    void assignmentCancelsHeld();
    void assignEmptyCancelsAndClears();
    void assignSameOperation();
    void selfAssignment();
    void cancelEmptiesHandle();
    void copiesShareAndDestructionDoesNotCancel();

    void schedulesMergeIntoOneCall();
    void scheduleInsideMethodRunsNextTurn();
    void missingMethodHasNoEffect();
    void nullMethodDoesNothing();
    void destroyedOwnerDropsPendingCall();
};

void TestAsyncOp::emptyHandle()
{
    AbstractAsyncOp handle;
    QVERIFY(handle.isNull());
    QVERIFY(handle.isFinished());
    handle.cancel();
    QVERIFY(handle.isNull());
    QVERIFY(handle.isFinished());
}

void TestAsyncOp::isFinishedFollowsOperation()
{
    OpRecord record;
    AbstractAsyncOp handle(new FakeOp(record));
    QVERIFY(!handle.isNull());
    QVERIFY(!handle.isFinished());
    record.finished = true;
    QVERIFY(handle.isFinished());
    QVERIFY(!handle.isNull());
}

void TestAsyncOp::assignmentCancelsHeld()
{
    OpRecord first, second;
    AbstractAsyncOp member(new FakeOp(first));
    // The held operation is cancelled and, having no other handle, freed. The new one must come
    // through untouched.
    member = AbstractAsyncOp(new FakeOp(second));
    QCOMPARE(first.cancels, 1);
    QVERIFY(first.deleted);
    QCOMPARE(second.cancels, 0);
    QVERIFY(!second.deleted);
    QVERIFY(!member.isFinished());

    OpRecord third;
    const AbstractAsyncOp other(new FakeOp(third));
    // The same rule for copying from a named handle; other keeps sharing the third operation.
    member = other;
    QCOMPARE(second.cancels, 1);
    QVERIFY(second.deleted);
    QCOMPARE(third.cancels, 0);
    QVERIFY(!member.isFinished());
}

void TestAsyncOp::assignEmptyCancelsAndClears()
{
    OpRecord record;
    AbstractAsyncOp member(new FakeOp(record));
    member = AbstractAsyncOp();
    QCOMPARE(record.cancels, 1);
    QVERIFY(record.deleted);
    QVERIFY(member.isNull());
    QVERIFY(member.isFinished());
}

void TestAsyncOp::assignSameOperation()
{
    OpRecord record;
    AbstractAsyncOp a(new FakeOp(record));
    const AbstractAsyncOp b = a;
    // Both handles share one operation. It is cancelled once, but b keeps it alive, so a ends up
    // holding it again in its finished state.
    a = b;
    QCOMPARE(record.cancels, 1);
    QVERIFY(!record.deleted);
    QVERIFY(!a.isNull());
    QVERIFY(a.isFinished());
}

void TestAsyncOp::selfAssignment()
{
    OpRecord record;
    AbstractAsyncOp a(new FakeOp(record));
    AbstractAsyncOp& same = a;
    // Through a reference, which is the same handle. Here no second handle keeps the operation, so
    // it is cancelled and freed and the handle ends empty, unlike in assignSameOperation.
    a = same;
    QCOMPARE(record.cancels, 1);
    QVERIFY(record.deleted);
    QVERIFY(a.isNull());
}

void TestAsyncOp::cancelEmptiesHandle()
{
    OpRecord record;
    AbstractAsyncOp a(new FakeOp(record));
    AbstractAsyncOp copy = a;
    a.cancel();
    QCOMPARE(record.cancels, 1);
    QVERIFY(a.isNull());
    QVERIFY(!record.deleted);  // the copy still holds it
    QVERIFY(copy.isFinished());
    // The handle is already empty, so the operation is not cancelled a second time.
    a.cancel();
    QCOMPARE(record.cancels, 1);
}

void TestAsyncOp::copiesShareAndDestructionDoesNotCancel()
{
    OpRecord record;
    {
        AbstractAsyncOp a(new FakeOp(record));
        {
            const AbstractAsyncOp copy(a);
            QVERIFY(!copy.isFinished());
            record.finished = true;
            QVERIFY(copy.isFinished());
            record.finished = false;
        }
        QVERIFY(!record.deleted);
        QCOMPARE(record.cancels, 0);
    }
    // The last handle frees the operation without cancelling it; only assignment and cancel() do
    // that.
    QVERIFY(record.deleted);
    QCOMPARE(record.cancels, 0);
}

void TestAsyncOp::schedulesMergeIntoOneCall()
{
    Owner owner;
    // Ten requests before the event loop runs leave one pending call, and schedule() itself calls
    // nothing.
    for (int i = 0; i < 10; ++i)
        owner.call.schedule();
    QCOMPARE(owner.calls, 0);
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 1);

    owner.call.schedule();
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 2);
}

void TestAsyncOp::scheduleInsideMethodRunsNextTurn()
{
    Owner owner;
    // The first call schedules again from inside the slot. That request must neither be lost nor
    // run in the same turn, so calls goes from 1 to 2 only with the next processEvents().
    owner.rescheduleOnCall = 1;
    owner.call.schedule();
    owner.call.schedule();
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 2);
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 2);
}

void TestAsyncOp::missingMethodHasNoEffect()
{
    Owner owner;
    // Expects one matching warning and fails the test if it does not come, so this also proves
    // that the call was attempted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchMethod"));
    owner.missing.schedule();
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 0);

    // Idle again afterwards: a new request posts a new call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchMethod"));
    owner.missing.schedule();
    QCoreApplication::processEvents();
}

void TestAsyncOp::nullMethodDoesNothing()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    Owner owner;
    owner.none.schedule();
    QCoreApplication::processEvents();
    QCOMPARE(owner.calls, 0);
}

void TestAsyncOp::destroyedOwnerDropsPendingCall()
{
    int counter = 0;
    auto* owner = new Owner;
    owner->outsideCounter = &counter;
    owner->call.schedule();
    // The call is still pending here. Qt discards events posted to a destroyed object, so the slot
    // must not run.
    delete owner;
    QCoreApplication::processEvents();
    QCOMPARE(counter, 0);
}

QTEST_GUILESS_MAIN(TestAsyncOp)

#include "tst_asyncop.moc"
