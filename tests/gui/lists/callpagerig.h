#pragma once

// The calls page's lists over a signed-in context: the sign-in rig's
// account signed in by phone at the loopback test server, the calls
// controllers made by their member factories, organisation 7's context
// with its update stream running, and the server's records of recent and
// scheduled calls with the pages that carry them.

#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/updates/userupdateshandler.h"
#include "calls/callscontroller.h"
#include "tests/base/account/signinrig.h"
#include "tests/base/context/contextimplrig.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QAbstractItemModelTester>

#include <memory>
#include <vector>

namespace callpage {

using signintest::kWait;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace rc = tl::calls::recent;
namespace sc = tl::calls::scheduled;

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

constexpr qint32 kOrganization = 7;
// Users of the organisation the server mentions in its pages.
constexpr qint32 kAlice = 501;
constexpr qint32 kBob = 502;
constexpr qint32 kCarol = 503;
// A user the model never hears of.
constexpr qint32 kStranger = 599;

inline QString nameOf(qint32 userId)
{
    switch (userId) {
        case kAlice:
            return QStringLiteral("Alice");
        case kBob:
            return QStringLiteral("Bob");
        case kCarol:
            return QStringLiteral("Carol");
        default:
            return QStringLiteral("User%1").arg(userId);
    }
}

inline QSharedPointer<tl::TLRealDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// What the server knows of a recent call.
struct RecentEntry {
    qint64 id = 0;
    qint32 user = kAlice;
    QString title = QStringLiteral("Call");
    bool outgoing = false;
    qint64 createdAt = 1700000000;
    qint32 duration = 0;
    bool started = true;
    // A call in a chat the model knows, in place of the user's.
    qint32 chat = 0;
};

inline QSharedPointer<tl::TLPeer> peerOf(const RecentEntry& entry)
{
    if (entry.chat)
        return QSharedPointer<tl::TL_peerChat>::create(TLint(entry.chat));
    return msgrig::userPeer(entry.user);
}

inline QSharedPointer<rc::TLRecentCall> recentRecord(const RecentEntry& entry)
{
    return msgrig::decoded<rc::TLRecentCall>(rc::TL_recentCall(
        TLlong(quint64(entry.id)), peerOf(entry),
        QSharedPointer<tl::calls::TL_callTypeRegular>::create(), TLstring(entry.title),
        TLBool(entry.outgoing), at(entry.createdAt), TLint(entry.duration), TLBool(entry.started)));
}

// What the server knows of a scheduled call.
struct ScheduledEntry {
    qint64 id = 0;
    qint32 user = kAlice;
    QString title = QStringLiteral("Sync");
    qint64 startAt = 1800000000;
};

inline QSharedPointer<sc::TLScheduledCall> scheduledRecord(const ScheduledEntry& entry)
{
    return msgrig::decoded<sc::TLScheduledCall>(
        sc::TL_scheduledCall(TLlong(quint64(entry.id)), msgrig::userPeer(entry.user), TLint(kAlice),
                             TLstring(entry.title), at(entry.startAt), TLBool(false)));
}

// The users of `ids` that the server knows (the stranger stays unknown).
inline QSharedPointer<tl::TLMentionedUserEntities> mentioning(const QList<qint32>& ids)
{
    Vector<tl::TLUser> users;
    for (qint32 id : ids) {
        if (id != kStranger)
            users.append(msgrig::userRecord(id, kOrganization, nameOf(id)));
    }
    return QSharedPointer<tl::TL_mentionedUserEntities>::create(
        users, Vector<tl::TLExternalUser>(), Vector<tl::TLChat>(), Vector<tl::TLChannel>(),
        Vector<tl::anonymous::TLAnonymousUser>(), Vector<tl::anonymous::TLAnonymousChat>());
}

// A page of the call history; `complete` says that no more follow.
inline QByteArray recentPage(const QList<RecentEntry>& calls, bool complete)
{
    Vector<rc::TLRecentCall> records;
    QList<qint32> users;
    for (const RecentEntry& entry : calls) {
        records.append(recentRecord(entry));
        if (!entry.chat)
            users.append(entry.user);
    }
    if (complete)
        return testserver::objectBytes(rc::TL_recentCalls(records, mentioning(users)));
    return testserver::objectBytes(rc::TL_recentCallsSlice(records, mentioning(users)));
}

inline QByteArray scheduledPage(const QList<ScheduledEntry>& calls, bool complete)
{
    Vector<sc::TLScheduledCall> records;
    QList<qint32> users;
    for (const ScheduledEntry& entry : calls) {
        records.append(scheduledRecord(entry));
        users.append(entry.user);
    }
    if (complete)
        return testserver::objectBytes(
            sc::TL_getScheduledCallsResponse(records, mentioning(users)));
    return testserver::objectBytes(
        sc::TL_getScheduledCallsResponseSlice(records, mentioning(users)));
}

class CallPageRig {
public:
    // Once per test program.
    bool startServers(QString* reason)
    {
        crv::calls::registerContextMembers();
        return sign.startServers(reason);
    }
    void finish()
    {
        sign.finish();
        crv::calls::unregisterContextMembers();
    }

    // Per test: signed in by phone, organisation 7's context with its update
    // stream through its first run.
    bool begin()
    {
        if (!sign.setUp() || !sign.startToSignIn() || !sign.signInByPhone())
            return false;
        if (!QTest::qWaitFor([this] { return sign.appManager->findContext(kOrganization); }, kWait))
            return false;
        context = sign.appManager->findContext(kOrganization);
        crv::base::UserUpdatesHandler* stream = context->userUpdatesHandler();
        return QTest::qWaitFor([stream] { return stream->hasState() && !stream->isUpdating(); },
                               kWait);
    }
    void end()
    {
        testers.clear();
        context = nullptr;
        sign.tearDown();
    }

    crv::base::RVModel* model() const { return context->model(); }
    crv::calls::CallsController* controller() const
    {
        return crv::calls::CallsController::of(context);
    }
    testserver::SessionServer& server() { return *sign.service.sessions; }

    void answer(quint32 methodId, const QByteArray& body)
    {
        server().setRule(methodId, testserver::RequestRule(testserver::Reply::Answer, body));
    }
    // The decoded requests of a method that arrived, in order.
    template <typename Request>
    QList<QSharedPointer<Request>> requests()
    {
        QList<QSharedPointer<Request>> out;
        for (const testserver::ClientItem& item : server().arrivals(Request::kTypeId))
            out.append(ctxtest::requestOf<Request>(item));
        return out;
    }
    // Waits until `count` requests of the method have arrived and their
    // answers have been handled.
    bool settle(quint32 methodId, int count)
    {
        if (!QTest::qWaitFor([&] { return server().arrivals(methodId).size() >= count; }, kWait))
            return false;
        return QTest::qWaitFor([this] { return !controller()->hasPendingRequests(); }, kWait);
    }

    // One page of the call history, by default the last one.
    bool loadRecent(const QList<RecentEntry>& calls, bool complete = true)
    {
        const int before = int(server().arrivals(rc::TLPGetRecentCalls::kTypeId).size());
        answer(rc::TLPGetRecentCalls::kTypeId, recentPage(calls, complete));
        controller()->loadRecentCalls();
        return settle(rc::TLPGetRecentCalls::kTypeId, before + 1);
    }
    // One page of a scheduled-call list, by default the last one.
    bool loadScheduled(crv::base::ScheduledCallType type, const QList<ScheduledEntry>& calls,
                       bool complete = true)
    {
        const quint32 method = type == crv::base::ScheduledCallType::Requests
                                   ? sc::TLPGetScheduledCallsRequests::kTypeId
                                   : sc::TLPGetScheduledCalls::kTypeId;
        const int before = int(server().arrivals(method).size());
        answer(method, scheduledPage(calls, complete));
        controller()->loadScheduledCalls(type);
        return settle(method, before + 1);
    }
    crv::base::ScheduledCall* scheduledCall(qint32 user, qint64 id) const
    {
        crv::base::ScheduledEvent* event = model()->scheduledCall(
            crv::base::ScheduledCallKey{PeerId{PeerId::User, user}, quint64(id)});
        return event ? event->toScheduledCall() : nullptr;
    }

    // Checks the model for the rest of the test.
    void watch(QAbstractItemModel* model)
    {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }

    signintest::SignInRig sign;
    crv::base::Context* context = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

}  // namespace callpage
