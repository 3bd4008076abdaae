// The member registry: binding, rebinding, unbinding, the Context's
// destruction, and broadcasts whose handlers delete or move members. Run
// under AddressSanitizer in CI: a member that touched a dead Context, or a
// broadcast that reached a deleted member, fails there.
#include <QtTest>

#include <QScopeGuard>

#include <memory>

#include "contextrig.h"

using namespace rig;

namespace {

// A member made by a registered factory; writes its notice of the Context's
// destruction and its own deletion to a shared log.
class FactoryMember : public RecordingMember {
public:
    // The log is borrowed and written to again from the destructor, so it has to outlive both the
    // member and the Context that owns it.
    FactoryMember(Context* context, QString name, QStringList* log)
        : RecordingMember(context), name_(std::move(name)), log_(log)
    {
        // Reads name_, because the parameter name has already been moved from at this point.
        log_->append(QStringLiteral("made ") + name_);
    }
    ~FactoryMember() override { log_->append(QStringLiteral("deleted ") + name_); }
    void onContextDestroyed() override
    {
        // The base handler comes first, so the recorded call and the alive check are done before
        // the shared log gets its "told" entry.
        RecordingMember::onContextDestroyed();
        log_->append(QStringLiteral("told ") + name_);
    }

private:
    QString name_;
    QStringList* log_;
};

// Members the Context makes for itself (its update streams).
int ownMembers()
{
    // Built from a temporary Context at the first call and kept for the rest of the run. Tests
    // subtract it from memberCount(), so that their expected numbers count just the members they
    // add.
    static const int count = TestContext().memberCount();
    return count;
}

}  // namespace

// Qt Test runs the private slots one by one and takes the rows for a slot from the one with the
// same name plus _data. A failed QCOMPARE or QVERIFY returns from the slot at once, so whatever
// must be undone sits in destructors or scope guards.
class TestContextMember : public QObject {
    Q_OBJECT

private slots:
    void boundAtConstructionIsTold();
    void unboundGetsNothingUntilBound();
    void setContextToSameChangesNothing();
    void setContextToNullUnbinds();
    void setContextMovesToAnotherContext();
    void memberDestroyedFirstLeavesTheSet();
    void contextDestroyedFirst();
    void destroyedHandlerDeletesAnotherMember();
    void handlerDeletesMemberMidBroadcast_data();
    void handlerDeletesMemberMidBroadcast();
    void handlerRebindsMemberMidBroadcast();
    void deletionDuringPeerBatch();
    void deletionDuringHistoryBatch();
    void factoryMembers();
};

void TestContextMember::boundAtConstructionIsTold()
{
    TestContext context;
    RecordingMember member(&context);
    QCOMPARE(member.context(), &context);
    context.notifyRolesChanged();
    // The exact list also shows that binding through the constructor makes no onContextChanged
    // call, unlike binding through setContext().
    QCOMPARE(member.names(), QStringList{"onRolesChanged"});
}

void TestContextMember::unboundGetsNothingUntilBound()
{
    TestContext context;
    RecordingMember member(nullptr);
    QCOMPARE(member.context(), nullptr);
    context.notifyRolesChanged();
    QVERIFY(member.calls.isEmpty());

    member.setContext(&context);
    // The pointer in the recorded call is the Context being left, which is null for a member that
    // had none.
    QCOMPARE(member.calls, (QList<Call>{{"onContextChanged", nullptr, 0}}));
    context.notifyRolesChanged();
    QCOMPARE(member.names(), (QStringList{"onContextChanged", "onRolesChanged"}));
}

void TestContextMember::setContextToSameChangesNothing()
{
    TestContext context;
    RecordingMember member(&context);
    member.setContext(&context);
    QVERIFY(member.calls.isEmpty());
    // Still counted once: setting the same Context neither drops the member nor enters it a second
    // time.
    QCOMPARE(context.memberCount() - ownMembers(), 1);
    context.notifyRolesChanged();
    QCOMPARE(member.names(), QStringList{"onRolesChanged"});
}

void TestContextMember::setContextToNullUnbinds()
{
    TestContext context;
    RecordingMember member(&context);
    member.setContext(nullptr);
    QCOMPARE(member.context(), nullptr);
    QCOMPARE(member.calls, (QList<Call>{{"onContextChanged", &context, 0}}));
    QCOMPARE(context.memberCount() - ownMembers(), 0);
    context.notifyRolesChanged();
    // The one call is the onContextChanged from unbinding; the broadcast added nothing.
    QCOMPARE(member.calls.size(), 1);
}

void TestContextMember::setContextMovesToAnotherContext()
{
    TestContext first(1);
    TestContext second(2);
    RecordingMember member(&first);
    member.setContext(&second);
    QCOMPARE(member.context(), &second);
    // A move is told as a single change carrying the old Context, not as an unbind followed by a
    // bind.
    QCOMPARE(member.calls, (QList<Call>{{"onContextChanged", &first, 0}}));
    QCOMPARE(first.memberCount() - ownMembers(), 0);
    QCOMPARE(second.memberCount() - ownMembers(), 1);

    first.notifyRolesChanged();
    QCOMPARE(member.calls.size(), 1);
    second.notifyRolesChanged();
    QCOMPARE(member.names(), (QStringList{"onContextChanged", "onRolesChanged"}));
}

void TestContextMember::memberDestroyedFirstLeavesTheSet()
{
    TestContext context;
    auto member = std::make_unique<RecordingMember>(&context);
    RecordingMember other(&context);
    QCOMPARE(context.memberCount() - ownMembers(), 2);
    // Runs the member's destructor while the Context lives. If the pointer stayed in the set, the
    // broadcast below would call into freed memory.
    member.reset();
    QCOMPARE(context.memberCount() - ownMembers(), 1);
    context.notifyRolesChanged();
    QCOMPARE(other.names(), QStringList{"onRolesChanged"});
}

void TestContextMember::contextDestroyedFirst()
{
    // Held by pointers so that the test, not the scope, decides who dies first.
    auto context = std::make_unique<TestContext>();
    auto first = std::make_unique<RecordingMember>(context.get());
    auto second = std::make_unique<RecordingMember>(context.get());
    context->notifyRolesChanged();
    context.reset();

    for (RecordingMember* member : {first.get(), second.get()}) {
        QCOMPARE(member->names(), (QStringList{"onRolesChanged", "onContextDestroyed"}));
        // Told before the Context took anything down.
        QVERIFY(member->contextAliveAtDestroyed);
        // The link is already cleared here, which is what lets the members be destroyed later
        // without reaching for the Context.
        QCOMPARE(member->context(), nullptr);
    }
    // Their own destruction leaves the dead Context alone.
    first.reset();
    second.reset();
}

void TestContextMember::destroyedHandlerDeletesAnotherMember()
{
    auto context = std::make_unique<TestContext>();
    auto a = std::make_unique<RecordingMember>(context.get());
    auto b = std::make_unique<RecordingMember>(context.get());
    // Whichever is told first deletes the other, which is still bound.
    a->onCall = [&](const Call& call) {
        if (call.name == "onContextDestroyed")
            b.reset();
    };
    // The two handlers mirror each other, so the test does not depend on the order in which
    // members are told.
    b->onCall = [&](const Call& call) {
        if (call.name == "onContextDestroyed")
            a.reset();
    };
    context.reset();
    // One pointer is null and one is set. A sum of 2 would mean that neither handler ran, and 0
    // that the deleted member was called as well.
    QCOMPARE(int(bool(a)) + int(bool(b)), 1);
    RecordingMember* survivor = a ? a.get() : b.get();
    QCOMPARE(survivor->names(), QStringList{"onContextDestroyed"});
    QCOMPARE(survivor->context(), nullptr);
}

void TestContextMember::handlerDeletesMemberMidBroadcast_data()
{
    QTest::addColumn<bool>("deletesItself");
    QTest::newRow("another member") << false;
    QTest::newRow("itself") << true;
}

void TestContextMember::handlerDeletesMemberMidBroadcast()
{
    QFETCH(bool, deletesItself);
    TestContext context;
    // Three members; the first one told deletes either the others or itself.
    std::unique_ptr<RecordingMember> members[3];
    for (auto& member : members)
        member = std::make_unique<RecordingMember>(&context);
    int told = 0;
    for (auto& member : members) {
        RecordingMember* self = member.get();
        // self is captured by value because it ends with each pass of the loop; the counter, the
        // array and the flag outlive the loop and are captured by reference.
        self->onCall = [&, self](const Call&) {
            if (++told > 1)
                return;
            // Copied out: deleting itself also deletes this closure and
            // what it captured.
            RecordingMember* const me = self;
            // Points at the array in the test function, which stays in place when the closure is
            // destroyed.
            std::unique_ptr<RecordingMember>* const list = members;
            const bool itself = deletesItself;
            for (int i = 0; i < 3; ++i) {
                // With deletesItself true, just the slot holding me matches and is reset. With it
                // false, that slot gives true == false and is kept, while the other two give false
                // == false and are reset.
                if ((list[i].get() == me) == itself)
                    list[i].reset();
            }
        };
    }
    context.notifyRolesChanged();

    int alive = 0;
    for (auto& member : members) {
        if (member) {
            ++alive;
            QCOMPARE(member->names(), QStringList{"onRolesChanged"});
        }
    }
    QCOMPARE(alive, deletesItself ? 2 : 1);
    // Deleting itself leaves two members still to be told, so 1 + 2 = 3 calls. Deleting the others
    // leaves nobody after the first, so 1.
    QCOMPARE(told, deletesItself ? 3 : 1);
    QCOMPARE(context.memberCount() - ownMembers(), alive);
}

void TestContextMember::handlerRebindsMemberMidBroadcast()
{
    TestContext context;
    TestContext other(8);
    RecordingMember a(&context);
    RecordingMember b(&context);
    // Whichever is told first moves the other to another Context.
    bool moved = false;
    auto moveTo = [&moved, &other](RecordingMember* target) {
        // target is copied, as the parameter ends when moveTo returns; moved and other are locals
        // of the test and can be held by reference.
        return [&moved, &other, target](const Call& call) {
            // The flag limits the test to one move. Without it, the later broadcast from the other
            // Context would make the moved member pull its partner over too.
            if (call.name == "onRolesChanged" && !moved) {
                moved = true;
                target->setContext(&other);
            }
        };
    };
    a.onCall = moveTo(&b);
    b.onCall = moveTo(&a);
    context.notifyRolesChanged();

    // The moved member was not told by the Context it left.
    RecordingMember* movedMember = a.context() == &other ? &a : &b;
    RecordingMember* stayed = movedMember == &a ? &b : &a;
    QCOMPARE(movedMember->names(), QStringList{"onContextChanged"});
    QCOMPARE(stayed->names(), QStringList{"onRolesChanged"});
    other.notifyRolesChanged();
    QCOMPARE(movedMember->names(), (QStringList{"onContextChanged", "onRolesChanged"}));
}

void TestContextMember::deletionDuringPeerBatch()
{
    TestContext context;
    auto a = std::make_unique<RecordingMember>(&context);
    auto b = std::make_unique<RecordingMember>(&context);
    // Runs at each call the member gets; from the second one on, the pointer is already null and
    // reset() does nothing.
    a->onCall = [&](const Call&) { b.reset(); };
    b->onCall = [&](const Call&) { a.reset(); };
    context.peerUpdated(token<RVPeerData>(0), 0x1);
    context.peerUpdated(token<RVPeerData>(1), 0x1);
    // QTRY_COMPARE runs the event loop until the values match or time runs out, so delivery need
    // not happen inside peerUpdated(). The survivor can be picked only after this, since both
    // members exist until the first call.
    QTRY_COMPARE(int(bool(a)) + int(bool(b)), 1);
    RecordingMember* survivor = a ? a.get() : b.get();
    // The survivor gets both peers; the deleted member is never called again.
    QTRY_COMPARE(survivor->calls.size(), 2);
}

void TestContextMember::deletionDuringHistoryBatch()
{
    TestEnvironment environment;
    installEnvironment(&environment);
    // Declared after the environment and before the Context, so on any exit the Context goes
    // first, then the environment is uninstalled, and then it is destroyed.
    const auto forget = qScopeGuard([] { installEnvironment(nullptr); });
    TestContext context;
    environment.active = &context;
    // A subscriber that deletes itself at its first history call.
    auto self = std::make_unique<RecordingMember>(&context, QString(), nullptr, true);
    RecordingMember other(&context, QString(), nullptr, true);
    // Nothing may follow the reset, because it destroys the closure that is running.
    self->onCall = [&](const Call&) { self.reset(); };
    context.historyUpdated(token<History>(0), 0x1);
    context.historyUpdated(token<History>(1), 0x1);
    context.historyItemUpdated(token<HistoryItem>(0));
    // Two histories and one item make three calls. Waiting for the other subscriber to get them
    // all shows that the batch went on past the deletion.
    QTRY_COMPARE(other.calls.size(), 3);
    QVERIFY(!self);
}

void TestContextMember::factoryMembers()
{
    QStringList log;
    const auto factory = [&log](const QString& name) {
        // The name is copied because the outer parameter refers to a temporary that is gone by the
        // time a Context calls the factory. The log is a local of the test and is held by
        // reference.
        return [&log, name](Context* context) -> std::unique_ptr<ContextMember> {
            return std::make_unique<FactoryMember>(context, name, &log);
        };
    };
    // Registered factories apply to Contexts built later, so leaving them would let other tests
    // call closures that refer to a dead log. The guard also runs when a check fails early.
    const auto cleanup = qScopeGuard([] {
        for (const char* key : {"calls", "lists", "none"})
            Context::registerMemberFactory(key, nullptr);
    });
    Context::registerMemberFactory("calls", factory(QStringLiteral("calls")));
    Context::registerMemberFactory("lists", factory(QStringLiteral("lists")));
    // A factory may return null: no member is added, and looking up its key gives null just as an
    // unknown key does.
    Context::registerMemberFactory("none",
                                   [](Context*) { return std::unique_ptr<ContextMember>(); });

    auto context = std::make_unique<TestContext>();
    // Both members are made while the Context is being constructed, before anything asks for them.
    QCOMPARE(log, (QStringList{"made calls", "made lists"}));
    // The cast holds because the factory under this key makes a FactoryMember. The Context owns
    // the object, so the pointer must not be used after the reset below.
    auto* calls = static_cast<RecordingMember*>(context->factoryMember("calls"));
    QVERIFY(calls);
    QVERIFY(context->factoryMember("lists"));
    QCOMPARE(context->factoryMember("none"), nullptr);
    QCOMPARE(context->factoryMember("unknown"), nullptr);
    QCOMPARE(calls->context(), context.get());
    QCOMPARE(context->memberCount() - ownMembers(), 2);
    context->notifyRolesChanged();
    QCOMPARE(calls->names(), QStringList{"onRolesChanged"});

    // Told first, while the Context still stands; then deleted, last made first.
    log.clear();
    context.reset();
    // Checked first, so that the two-entry range taken below is known to exist.
    QCOMPARE(log.size(), 4);
    // Compared as a set, since the order of telling is left open; the order of deletion is checked
    // exactly.
    QCOMPARE(QSet<QString>(log.begin(), log.begin() + 2),
             (QSet<QString>{"told calls", "told lists"}));
    QCOMPARE(log.mid(2), (QStringList{"deleted lists", "deleted calls"}));

    // A new factory under a known key replaces it; a null one removes it.
    Context::registerMemberFactory("calls", factory(QStringLiteral("calls2")));
    Context::registerMemberFactory("lists", nullptr);
    log.clear();
    {
        // The inner scope ends the Context's life before the last check, which needs the deletion
        // to be logged.
        TestContext second;
        QCOMPARE(log, QStringList{"made calls2"});
        QCOMPARE(second.factoryMember("lists"), nullptr);
    }
    // Looks at the last entry because the notice of the Context's destruction is logged before it.
    QCOMPARE(log.last(), QStringLiteral("deleted calls2"));
}

QTEST_MAIN(TestContextMember)
#include "tst_contextmember.moc"
