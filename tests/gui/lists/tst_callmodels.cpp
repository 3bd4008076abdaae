// The recent and scheduled calls lists of the calls page over a signed-in
// context at the loopback test server: the rows and roles, the proxies'
// order, tabs and search, paging through the calls controller, repaints on
// pushed peer changes, the change of a request the user accepted, and the
// models emptied by a context reset.

#include "callpagerig.h"

#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/scheduledevent.h"
#include "gui/lists/callmodels.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using crv::ModelRecentCalls;
using crv::ModelRecentCallsProxy;
using crv::ModelScheduledCalls;
using crv::ModelScheduledCallsProxy;
using crv::base::ScheduledCallType;
using namespace callpage;

namespace {

// The call ids of a model's rows, in row order.
QList<quint64> callIds(const QAbstractItemModel& model)
{
    QList<quint64> out;
    // Takes the base model type, so the same helper reads a source or a proxy. Ids are read as
    // quint64 because they may exceed the signed range.
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(287).value<quint64>());
    return out;
}

// The first rows of each dataChanged, in order; a whole-model repaint shows
// as "first-last".
QStringList changedRows(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& signal : spy) {
        const int first = signal.at(0).toModelIndex().row();
        const int last = signal.at(1).toModelIndex().row();
        // A signal for row 2 alone gives "2", one for rows 0 to 3 gives "0-3". Signals keep their
        // order of emission, so a test that does not care about it sorts the result itself.
        out.append(first == last ? QString::number(first)
                                 : QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return out;
}

// The warnings without a category that the log received: "<time> - WARN
// <text>", with no category field.
QStringList warnings(const testsupport::LogRecorder& log)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        const QStringList parts = line.trimmed().split(QStringLiteral(" - "));
        // A category would be a third part, so exactly two parts mean a line without one. For
        // "<time> - WARN call not found" the result is "call not found", as mid(5) drops "WARN "
        // with its space. A text that itself contains " - " is left out.
        if (parts.size() == 2 && parts.at(1).startsWith(QLatin1String("WARN ")))
            out.append(parts.at(1).mid(5));
    }
    return out;
}

// Entries whose start times rise with the id, one minute per step: id 9 is created at newest -
// 5460 and id 8 a minute before it. The user is left at the entry's default, and the search and
// repaint tests count on that being Alice.
QList<RecentEntry> history(const QList<qint64>& ids, qint64 newest = 1700000000)
{
    QList<RecentEntry> out;
    for (qint64 id : ids) {
        RecentEntry entry;
        entry.id = id;
        entry.createdAt = newest - 60 * (100 - id);
        out.append(entry);
    }
    return out;
}

// Both scheduled lists as the server's last pages.
bool loadBoth(CallPageRig& rig, const QList<ScheduledEntry>& requests,
              const QList<ScheduledEntry>& scheduled)
{
    // The second list is loaded only if the first one succeeded, so a failure stops at the list
    // that caused it.
    return rig.loadScheduled(ScheduledCallType::Requests, requests) &&
           rig.loadScheduled(ScheduledCallType::Scheduled, scheduled);
}

// The two scheduled tabs of the page, watched.
struct Tabs {
    // Each tab owns a proxy with a source model of its own, and both sources hold the calls of
    // both kinds. The upcoming tab keeps the proxy's default kind 1, so only the other one is
    // switched, and that before the watch begins.
    explicit Tabs(CallPageRig& rig)
        : invitations(rig.context, nullptr), upcoming(rig.context, nullptr)
    {
        invitations.setFilterKind(0);
        rig.watch(&invitations);
        rig.watch(&upcoming);
    }
    ModelScheduledCallsProxy invitations;
    ModelScheduledCallsProxy upcoming;
};

}  // namespace

// The servers start once for the class, and each test runs between begin() and end() of the same
// rig. If begin() fails in init(), Qt Test does not run the test function, so the tests can take a
// signed-in context for granted.
class TestCallModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init() { QVERIFY(rig_.begin()); }
    void cleanup() { rig_.end(); }

    void recentRoles_data();
    void recentRoles();
    void recentNewestFirstAndPaged();
    void recentStatesStopPaging_data();
    void recentStatesStopPaging();
    void recentAnnouncedTwice();
    void recentRepaints();

    void scheduledRolesAndTabs();
    void acceptedRequestMovesToUpcoming();
    void closedCallsLeaveBothTabs();
    void searchFiltersBothTabs();
    void searchInEitherForm_data();
    void searchInEitherForm();
    void scheduledPaging_data();
    void scheduledPaging();
    void otherKindPagesNothing();
    void updateWithoutRowWarns();

    void contextResetEmptiesBoundModels();

private:
    CallPageRig rig_;
};

void TestCallModels::recentRoles_data()
{
    QTest::addColumn<qint32>("user");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<bool>("started");

    // The two rows carry opposite values for outgoing and started, so a mix-up of roles 289 and
    // 290 fails in both. The second row also covers the placeholder for an empty title.
    QTest::newRow("known peer") << kAlice << "Standup"
                                << "Standup" << true << false;
    QTest::newRow("unknown peer, no title") << kStranger << ""
                                            << "---" << false << true;
}

void TestCallModels::recentRoles()
{
    QFETCH(qint32, user);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    QFETCH(bool, outgoing);
    QFETCH(bool, started);

    RecentEntry entry;
    // The top bit is set, which puts the id above the largest signed 64-bit value. It must come
    // back from role 287 unchanged and still unsigned.
    entry.id = 0x8000000000000005;
    entry.user = user;
    entry.title = title;
    entry.outgoing = outgoing;
    entry.started = started;
    entry.createdAt = 1700000123;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Role 292 gives them as a date-time that
    // many seconds after the epoch, not as a number.
    entry.duration = 3725;
    QVERIFY(rig_.loadRecent({entry}));

    ModelRecentCalls model(rig_.context, nullptr);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex row = model.index(0, 0);
    crv::base::RVPeerData* peer = rig_.model()->findPeer(PeerId::User, user);
    // The expectations below follow from whether the peer was found. This check ties that to the
    // data row, so a fixture that lost Alice could not pass as the unknown case.
    QCOMPARE(peer != nullptr, user != kStranger);

    const PeerId expectedId = peer ? PeerId{PeerId::User, user} : PeerId{};
    // The stored type is compared as well, since value() converts where it can and would hide a
    // role that holds another type.
    QCOMPARE(row.data(256).metaType(), QMetaType::fromType<PeerId>());
    QCOMPARE(row.data(256).value<PeerId>(), expectedId);
    QCOMPARE(row.data(258).value<void*>(), static_cast<void*>(peer));
    QCOMPARE(row.data(265).toString(), peer ? nameOf(user) + QStringLiteral(" Last") : QString());
    QCOMPARE(row.data(284).toBool(), true);
    QCOMPARE(row.data(287).metaType(), QMetaType::fromType<quint64>());
    QCOMPARE(row.data(287).value<quint64>(), quint64(0x8000000000000005));
    QCOMPARE(row.data(288).toString(), shownTitle);
    QCOMPARE(row.data(289).toBool(), outgoing);
    QCOMPARE(row.data(290).toBool(), started);
    QCOMPARE(row.data(291).metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(row.data(291).toLongLong(), qint64(1700000123));
    QCOMPARE(row.data(292).toDateTime(), QDateTime::fromSecsSinceEpoch(3725));
    // Comparing two date-times compares the moments only, so the local time spec needs a check of
    // its own.
    QCOMPARE(row.data(292).toDateTime().timeSpec(), Qt::LocalTime);
    // No other role and no other row.
    QVERIFY(!row.data(283).isValid());
    QVERIFY(!row.data(293).isValid());
    QVERIFY(!row.data(Qt::DisplayRole).isValid());
    // Only row 0 exists, so index(1, 0) is out of range; the line after it asks with an invalid
    // index directly.
    QVERIFY(!model.data(model.index(1, 0), 287).isValid());
    QVERIFY(!model.data(QModelIndex(), 287).isValid());
}

void TestCallModels::recentNewestFirstAndPaged()
{
    ModelRecentCallsProxy proxy(rig_.context, nullptr);
    // Only the source is watched while pages are being counted. Checks on the proxy would call
    // fetchMore() themselves and add requests to the count.
    rig_.watch(proxy.recentCalls());
    QCOMPARE(proxy.rowCount(), 0);
    QVERIFY(proxy.canFetchMore(QModelIndex()));

    // Creation times do not follow the ids: the proxy orders by time.
    QList<RecentEntry> first;
    for (qint64 id = 30; id > 20; --id) {
        RecentEntry entry;
        entry.id = id;
        entry.user = id % 2 ? kAlice : kBob;
        // Ten different times for ids 30 to 21: id 30 gets offset 0, id 29 gets 300, id 27 gets
        // 900. By time, call 27 is therefore the newest and call 30 the oldest.
        entry.createdAt = 1700000000 + ((id * 7) % 10) * 100;
        first.append(entry);
    }
    // The answer has to be in place before fetchMore(), which sends the request.
    rig_.answer(rc::TLPGetRecentCalls::kTypeId, recentPage(first, false));
    proxy.fetchMore(QModelIndex());
    QVERIFY(rig_.settle(rc::TLPGetRecentCalls::kTypeId, 1));
    QCOMPARE(proxy.rowCount(), 10);
    QList<qint64> times;
    for (int row = 0; row < proxy.rowCount(); ++row)
        times.append(proxy.index(row, 0).data(291).toLongLong());
    QList<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QCOMPARE(times, sorted);
    // The source keeps the order of arrival.
    QCOMPARE(callIds(*proxy.recentCalls()),
             (QList<quint64>{30, 29, 28, 27, 26, 25, 24, 23, 22, 21}));
    // The argument is a row of the source. Source row 3 is call 27, whereas row 3 of the sorted
    // proxy would be call 28.
    QCOMPARE(proxy.sourceIndex(3).data(287).value<quint64>(), quint64(27));

    // The next page starts below the lowest known id, ten at a time; a call
    // newer than all arrives on top.
    QVERIFY(proxy.canFetchMore(QModelIndex()));
    QList<RecentEntry> second = history({20, 19});
    // The lowest ids but one get the latest time of all, so the paging order by id and the shown
    // order by time now disagree.
    second.first().createdAt = 1800000000;
    rig_.answer(rc::TLPGetRecentCalls::kTypeId, recentPage(second, false));
    proxy.fetchMore(QModelIndex());
    QVERIFY(rig_.settle(rc::TLPGetRecentCalls::kTypeId, 2));
    const auto sent = rig_.requests<rc::TLPGetRecentCalls>();
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(0) && sent.at(1));
    // With no call known yet, the first request asks from the largest signed 64-bit value
    // downwards. The second starts from 21, the lowest id of the first page, and not from the
    // oldest call.
    QCOMPARE(sent.at(0)->offsetId.value, quint64(std::numeric_limits<qint64>::max()));
    QCOMPARE(sent.at(1)->offsetId.value, quint64(21));
    QCOMPARE(sent.at(0)->limit.value, 10);
    QCOMPARE(sent.at(1)->limit.value, 10);
    QCOMPARE(proxy.rowCount(), 12);
    // Call 20 has a lower id than the whole first page and still comes first, because of its later
    // creation time.
    QCOMPARE(proxy.index(0, 0).data(287).value<quint64>(), quint64(20));

    // Complete now; the proxy's own checks page no further.
    rig_.answer(rc::TLPGetRecentCalls::kTypeId, recentPage(history({18}), true));
    proxy.fetchMore(QModelIndex());
    QVERIFY(rig_.settle(rc::TLPGetRecentCalls::kTypeId, 3));
    // Call 20 is on top of the view, yet the offset is 19: the next page depends on the lowest id
    // alone.
    QCOMPARE(rig_.requests<rc::TLPGetRecentCalls>().at(2)->offsetId.value, quint64(19));
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
    // The list is complete, so checks on the proxy can be switched on without causing further
    // requests.
    rig_.watch(&proxy);
    QCOMPARE(proxy.rowCount(), 13);
    // Its time is 1700000000 - 60 * 82, a minute before that of call 19, which makes it the last
    // of the 13 rows.
    QCOMPARE(proxy.index(12, 0).data(287).value<quint64>(), quint64(18));
}

void TestCallModels::recentStatesStopPaging_data()
{
    QTest::addColumn<bool>("complete");
    QTest::addColumn<qint32>("state");
    // The text of the message box expected for the state; an empty text means that no box may
    // appear.
    QTest::addColumn<QString>("error");

    QTest::newRow("complete list") << true << 1 << "";
    // A page that is not the last but brings nothing new leaves the lowest known id at 8. The next
    // request would be the same one again, so the controller goes to state 2 and paging ends.
    QTest::newRow("page without a new call") << false << 2 << "Failed to load recent calls.";
}

void TestCallModels::recentStatesStopPaging()
{
    QFETCH(bool, complete);
    QFETCH(qint32, state);
    QFETCH(QString, error);

    QVERIFY(rig_.loadRecent(history({9, 8}), false));
    ModelRecentCallsProxy proxy(rig_.context, nullptr);
    QCOMPARE(proxy.rowCount(), 2);
    QVERIFY(proxy.canFetchMore(QModelIndex()));
    // Boxes shown before this point are dropped, so the list below holds only what this page
    // caused.
    rig_.sign.facade.clear();

    // The complete list brings one more call; the other page only known ones.
    const QList<RecentEntry> page = complete ? history({7}) : history({9, 8});
    rig_.answer(rc::TLPGetRecentCalls::kTypeId, recentPage(page, complete));
    proxy.fetchMore(QModelIndex());
    // The count includes the request made by loadRecent() above, so the page fetched here is the
    // second.
    QVERIFY(rig_.settle(rc::TLPGetRecentCalls::kTypeId, 2));
    QCOMPARE(rig_.controller()->recentCallsState(), state);
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
    // Call 7 makes the third row in the complete case. In the other case calls 9 and 8 are already
    // listed and must not be doubled.
    QCOMPARE(proxy.rowCount(), complete ? 3 : 2);
    QStringList shown;
    for (const signintest::Box& box : rig_.sign.facade.boxes)
        shown.append(box.text);
    QCOMPARE(shown, error.isEmpty() ? QStringList() : QStringList{error});
    // Paging has stopped in both cases, so the proxy can be watched; its checks must not start it
    // again.
    rig_.watch(&proxy);
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
}

void TestCallModels::recentAnnouncedTwice()
{
    QVERIFY(rig_.loadRecent(history({4, 3})));
    ModelRecentCalls model(rig_.context, nullptr);
    rig_.watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    QVERIFY(rig_.loadRecent(history({2})));
    crv::base::RecentCall* call = rig_.model()->recentCall(2);
    QVERIFY(call);
    // Loading has announced call 2 once already. This repeats it, and the next line announces call
    // 4, which the model has held since its construction.
    rig_.context->notifyRecentCallAdded(call);
    rig_.context->notifyRecentCallAdded(rig_.model()->recentCall(4));
    QCOMPARE(inserted.size(), 1);
    // At construction the calls come by ascending id, 3 before 4; a later one is appended,
    // although its id is lower than both.
    QCOMPARE(callIds(model), (QList<quint64>{3, 4, 2}));
}

void TestCallModels::recentRepaints()
{
    QList<RecentEntry> calls = history({5, 4, 3, 2});
    // Rows are built by ascending id, so after these changes row 0 is the stranger's call 2, rows
    // 1 and 3 are Bob's calls 3 and 5, and row 2 is Alice's call 4.
    calls[0].user = kBob;
    calls[2].user = kBob;
    calls[3].user = kStranger;
    QVERIFY(rig_.loadRecent(calls));
    // Carol is known but has no call.
    rig_.model()->addUser(msgrig::userRecord(kCarol, kOrganization, nameOf(kCarol)), true);
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(77);
    crv::base::RVPeerData* channel = rig_.model()->findOrCreateChannel(78);

    ModelRecentCalls model(rig_.context, nullptr);
    rig_.watch(&model);
    QCOMPARE(callIds(model), (QList<quint64>{2, 3, 4, 5}));
    // The page's own peer reports go first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Created after the pending reports have been delivered, so the spy starts from zero for the
    // rename.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    testsupport::LogRecorder log;

    // Bob renamed at the server: his two rows repaint, with every role.
    auto rename = QSharedPointer<tl::updates::TL_userUpdateEditContact>::create(
        TLint(kOrganization), TLint(kBob), TLstring("Robert"), TLstring("Roe"), TLint(0));
    // The rename takes the whole way from a pushed server update through the context to the model,
    // while the calls of onPeerUpdated() further down test the model alone.
    rig_.sign.updates->appendUser(kOrganization, rename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, kWait);
    QStringList rows = changedRows(changed);
    // One signal per row is expected, but which of Bob's rows comes first is left open.
    rows.sort();
    QCOMPARE(rows, (QStringList{"1", "3"}));
    // In dataChanged an empty list of roles means that all of them may have changed, so views read
    // the whole row again.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
    QCOMPARE(model.index(3, 0).data(265).toString(), QStringLiteral("Robert Roe"));
    changed.clear();

    // A chat, a channel, Bob's status and Carol's rename repaint nothing;
    // Alice's photo repaints her row.
    model.onPeerUpdated(chat, crv::base::RVPeerData::Name);
    model.onPeerUpdated(channel, crv::base::RVPeerData::Name | crv::base::RVPeerData::Photo);
    model.onPeerUpdated(rig_.model()->user(kBob), crv::base::RVPeerData::Status);
    model.onPeerUpdated(rig_.model()->user(kCarol), crv::base::RVPeerData::Name);
    // The calls above were direct, so a repaint would already be recorded here without the event
    // loop.
    QCOMPARE(changed.size(), 0);
    model.onPeerUpdated(rig_.model()->user(kAlice), crv::base::RVPeerData::Photo);
    QCOMPARE(changedRows(changed), (QStringList{"2"}));

    // Peers in general: every row, also the one without a peer.
    changed.clear();
    model.onPeerUpdated(nullptr, 0);
    // One signal covers the whole range here, unlike the separate signals for the rows of a single
    // peer.
    QCOMPARE(changedRows(changed), (QStringList{"0-3"}));
    // Peers without a call were reported above, Carol among them. That is an ordinary case and
    // must not be logged.
    QCOMPARE(warnings(log), QStringList());

    // An empty model says nothing.
    ModelRecentCalls empty(nullptr, nullptr);
    QSignalSpy quiet(&empty, &QAbstractItemModel::dataChanged);
    // A model without rows has no last row to name, and a range from 0 to -1 would be invalid, so
    // nothing may be emitted. The model is built without a context as well.
    empty.onPeerUpdated(nullptr, 0);
    QCOMPARE(quiet.size(), 0);
    QCOMPARE(empty.rowCount(), 0);
}

void TestCallModels::scheduledRolesAndTabs()
{
    ScheduledEntry request{11, kAlice, QStringLiteral("Review"), 1800000300};
    ScheduledEntry agreed{12, kStranger, QStringLiteral("Planning"), 1800000100};
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Requests, {request}));
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Scheduled, {agreed}));

    ModelScheduledCallsProxy proxy(rig_.context, nullptr);
    // Both lists were loaded as complete, so the proxy can be watched from the start without
    // fetching pages.
    rig_.watch(&proxy);
    rig_.watch(proxy.scheduledCalls());
    ModelScheduledCalls& source = *proxy.scheduledCalls();
    // Kind 1, the scheduled calls, is the default; kind 0 shows the requests.
    QCOMPARE(proxy.filterKind(), 1);
    // Key order: the unknown peer's type code, 255 as a signed byte, sorts
    // before the user's.
    QCOMPARE(callIds(source), (QList<quint64>{12, 11}));

    const QModelIndex open = source.index(1, 0);
    crv::base::RVPeerData* alice = rig_.model()->user(kAlice);
    QCOMPARE(open.data(256).value<PeerId>(), (PeerId{PeerId::User, kAlice}));
    QCOMPARE(open.data(258).value<void*>(), static_cast<void*>(alice));
    QCOMPARE(open.data(265).toString(), QStringLiteral("Alice Last"));
    QCOMPARE(open.data(283).toBool(), true);
    QVERIFY(!open.data(284).isValid());
    QCOMPARE(open.data(287).value<quint64>(), quint64(11));
    // Role 288 is true for a request that is still open. It is false for an agreed call, as with
    // call 12 below, and for a request once it has been closed.
    QCOMPARE(open.data(288).toBool(), true);
    QCOMPARE(open.data(289).toBool(), false);
    QCOMPARE(open.data(290).toString(), QStringLiteral("Review"));
    QCOMPARE(open.data(291).toLongLong(), qint64(1800000300));
    QVERIFY(!open.data(292).isValid());

    // A call whose peer is missing keeps its key's peer id.
    const QModelIndex other = source.index(0, 0);
    QCOMPARE(other.data(256).value<PeerId>(), PeerId{});
    QCOMPARE(other.data(258).value<void*>(), nullptr);
    QCOMPARE(other.data(265).toString(), QString());
    QCOMPARE(other.data(288).toBool(), false);

    // Each tab shows its kind; switching resets the view, not the source.
    QCOMPARE(callIds(proxy), (QList<quint64>{12}));
    QSignalSpy proxyReset(&proxy, &QAbstractItemModel::modelReset);
    QSignalSpy sourceReset(&source, &QAbstractItemModel::modelReset);
    proxy.setFilterKind(0);
    QCOMPARE(callIds(proxy), (QList<quint64>{11}));
    // The change of kind is announced as one reset of the proxy. The source stays as it is, since
    // it holds the calls of both kinds.
    QCOMPARE(proxyReset.size(), 1);
    QCOMPARE(sourceReset.size(), 0);
}

void TestCallModels::acceptedRequestMovesToUpcoming()
{
    QVERIFY(loadBoth(rig_,
                     {{21, kAlice, QStringLiteral("A"), 1800000500},
                      {22, kBob, QStringLiteral("B"), 1800000200}},
                     {{23, kBob, QStringLiteral("C"), 1800000400},
                      {24, kAlice, QStringLiteral("D"), 1800000100}}));
    Tabs tabs(rig_);
    ModelScheduledCallsProxy& invitations = tabs.invitations;
    ModelScheduledCallsProxy& upcoming = tabs.upcoming;
    // Earliest start first in both tabs.
    QCOMPARE(callIds(invitations), (QList<quint64>{22, 21}));
    QCOMPARE(callIds(upcoming), (QList<quint64>{24, 23}));
    QSignalSpy invitationsReset(&invitations, &QAbstractItemModel::modelReset);
    QSignalSpy upcomingReset(&upcoming, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&invitations, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&upcoming, &QAbstractItemModel::rowsInserted);

    // The page accepts through the calls controller; the server agrees.
    const int listRequests =
        int(rig_.server().arrivals(sc::TLPGetScheduledCalls::kTypeId).size() +
            rig_.server().arrivals(sc::TLPGetScheduledCallsRequests::kTypeId).size());
    rig_.server().setRule(sc::TLPAcceptScheduledCallRequest::kTypeId,
                          testserver::RequestRule(testserver::Reply::Answer));
    // The call is looked up by its peer together with its id. Nothing changes in the tabs until
    // the server has answered, hence the wait on the next line.
    rig_.controller()->accept(rig_.scheduledCall(kAlice, 21));
    QTRY_COMPARE_WITH_TIMEOUT(callIds(invitations), (QList<quint64>{22}), kWait);
    // Call 21 starts at 1800000500, after call 23 at 1800000400, so it is sorted in at the end.
    QCOMPARE(callIds(upcoming), (QList<quint64>{24, 23, 21}));
    // The move is one row removed here and one inserted there. A reset of either tab would cost
    // its view the selection and the scroll position.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(invitationsReset.size(), 0);
    QCOMPARE(upcomingReset.size(), 0);
    // No list was requested again: the move comes from the changed record of the call alone.
    QCOMPARE(int(rig_.server().arrivals(sc::TLPGetScheduledCalls::kTypeId).size() +
                 rig_.server().arrivals(sc::TLPGetScheduledCallsRequests::kTypeId).size()),
             listRequests);
    // The tab's source held all four calls from the start. Accepting changed only which of them
    // pass the filter.
    QCOMPARE(upcoming.scheduledCalls()->rowCount(), 4);
}

void TestCallModels::closedCallsLeaveBothTabs()
{
    QVERIFY(loadBoth(rig_, {{31, kAlice, QStringLiteral("A"), 1800000500}},
                     {{32, kBob, QStringLiteral("B"), 1800000400},
                      {33, kAlice, QStringLiteral("C"), 1800000100}}));
    Tabs tabs(rig_);
    const ModelScheduledCallsProxy& invitations = tabs.invitations;
    ModelScheduledCallsProxy& upcoming = tabs.upcoming;
    ModelScheduledCalls& source = *upcoming.scheduledCalls();
    // This spies on the source of the upcoming tab only, which also announces the change of the
    // request, call 31, although its tab does not show it.
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);

    // Started, cancelled or expired, a call is closed: as the updates will.
    rig_.scheduledCall(kAlice, 31)->setClosed(true);
    rig_.scheduledCall(kBob, 32)->setClosed(true);
    QCOMPARE(callIds(invitations), QList<quint64>());
    QCOMPARE(callIds(upcoming), (QList<quint64>{33}));
    QCOMPARE(changed.size(), 2);
    // Both stay in the source, marked closed.
    QCOMPARE(source.rowCount(), 3);
    // Source rows are ordered by peer and then by id: Alice's calls 31 and 33 are rows 0 and 1,
    // and Bob's call 32 is row 2.
    QCOMPARE(callIds(source), (QList<quint64>{31, 33, 32}));
    QCOMPARE(source.index(0, 0).data(289).toBool(), true);
    // Once closed, the request no longer counts as an open one, so both flags change together.
    QCOMPARE(source.index(0, 0).data(288).toBool(), false);
    QCOMPARE(source.index(2, 0).data(289).toBool(), true);
    QCOMPARE(source.index(1, 0).data(289).toBool(), false);
}

void TestCallModels::searchFiltersBothTabs()
{
    // The titles are single letters that match none of the searches, and call 45 has no known peer
    // and so an empty name. A hit can come only from the name of a peer.
    QVERIFY(loadBoth(rig_,
                     {{41, kAlice, QStringLiteral("A"), 1800000500},
                      {42, kBob, QStringLiteral("B"), 1800000400}},
                     {{43, kBob, QStringLiteral("C"), 1800000300},
                      {44, kAlice, QStringLiteral("D"), 1800000200},
                      {45, kStranger, QStringLiteral("E"), 1800000100}}));
    QVERIFY(rig_.loadRecent(history({9, 8})));
    Tabs tabs(rig_);
    ModelScheduledCallsProxy& invitations = tabs.invitations;
    ModelScheduledCallsProxy& upcoming = tabs.upcoming;
    ModelRecentCallsProxy previous(rig_.context, nullptr);
    rig_.watch(&previous);

    // The page sets one fixed string on every proxy; case does not matter.
    for (QSortFilterProxyModel* proxy :
         std::initializer_list<QSortFilterProxyModel*>{&invitations, &upcoming, &previous})
        proxy->setFilterFixedString(QStringLiteral("LIC"));
    // "LIC" lies in the middle of "Alice Last", so the search matches inside the name and is not
    // bound to its beginning.
    QCOMPARE(callIds(invitations), (QList<quint64>{41}));
    QCOMPARE(callIds(upcoming), (QList<quint64>{44}));
    QCOMPARE(callIds(previous), (QList<quint64>{9, 8}));
    // Only this tab gets the new text. Each proxy keeps a filter of its own, so the page has to
    // set all of them.
    upcoming.setFilterFixedString(QStringLiteral("ob"));
    QCOMPARE(callIds(upcoming), (QList<quint64>{43}));
    previous.setFilterFixedString(QStringLiteral("ob"));
    QCOMPARE(callIds(previous), QList<quint64>());
    // An empty text lifts the filter. Call 45, which no search on a name could find, is back and
    // comes first with the earliest start.
    upcoming.setFilterFixedString(QString());
    QCOMPARE(callIds(upcoming), (QList<quint64>{45, 44, 43}));
}

void TestCallModels::searchInEitherForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // An "e" followed by U+0308, the combining diaeresis: two characters that show as the single
    // character U+00EB. The first row types the capital U+00CB, so it also needs the comparison to
    // ignore case.
    const QString decomposed = QString::fromUtf8("Zoe\u0308 Una");
    QTest::newRow("two characters, typed as one")
        << decomposed << QString::fromUtf8("\u00cb U") << true;
    QTest::newRow("one character, typed as two")
        << QString::fromUtf8("Zo\u00eb Una") << QString::fromUtf8("zoe\u0308") << true;
    // Both forms are brought together, but the mark is not dropped: a plain "e" does not find the
    // letter that carries it.
    QTest::newRow("the mark still counts") << decomposed << QStringLiteral("zoe u") << false;
}

// A letter with its mark is found in the peer's name on every tab whether the
// name or the typed text holds it as one character or as two.
void TestCallModels::searchInEitherForm()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QVERIFY(loadBoth(rig_, {{41, kAlice, QStringLiteral("A"), 1800000500}},
                     {{43, kAlice, QStringLiteral("C"), 1800000300},
                      {44, kBob, QStringLiteral("D"), 1800000200}}));
    QVERIFY(rig_.loadRecent(history({9})));
    crv::base::RVUser* alice = rig_.model()->user(kAlice);
    QVERIFY(alice);
    alice->setFirstName(name);
    // With no last name, name() is exactly the given text. The check after it proves that the user
    // keeps the form as set, without which the data rows would not differ.
    alice->setLastName(QString());
    QCOMPARE(alice->name(), name);
    Tabs tabs(rig_);
    ModelRecentCallsProxy previous(rig_.context, nullptr);
    rig_.watch(&previous);
    tabs.invitations.setFilterFixedString(typed);
    tabs.upcoming.setFilterFixedString(typed);
    previous.setFilterFixedString(typed);
    QCOMPARE(callIds(tabs.invitations), found ? QList<quint64>{41} : QList<quint64>());
    // Bob's call 44 is the counterpart that must stay out, so a filter that lets everything pass
    // fails here.
    QCOMPARE(callIds(tabs.upcoming), found ? QList<quint64>{43} : QList<quint64>());
    QCOMPARE(callIds(previous), found ? QList<quint64>{9} : QList<quint64>());
}

void TestCallModels::scheduledPaging_data()
{
    QTest::addColumn<int>("kind");
    // The request type that the kind must lead to; the test answers it and then reads the arrivals
    // of the same type.
    QTest::addColumn<quint32>("method");

    // The first start of the pages.
    QTest::addColumn<qint64>("first");

    QTest::newRow("invitations") << 0 << sc::TLPGetScheduledCallsRequests::kTypeId
                                 << qint64(1800000000);
    QTest::newRow("upcoming") << 1 << sc::TLPGetScheduledCalls::kTypeId << qint64(1800000000);
    // Starts past 2038 page on from the latest start too.
    QTest::newRow("invitations past 2038")
        << 0 << sc::TLPGetScheduledCallsRequests::kTypeId << (qint64(1) << 31);
    // 4102444800 is the first second of 2100 in UTC. Like 1 << 31 in the row above it, it is
    // beyond the largest signed 32-bit value, so a start squeezed into that type would come out
    // negative.
    QTest::newRow("upcoming in 2100")
        << 1 << sc::TLPGetScheduledCalls::kTypeId << qint64(4102444800);
}

void TestCallModels::scheduledPaging()
{
    QFETCH(int, kind);
    QFETCH(quint32, method);
    QFETCH(qint64, first);

    ModelScheduledCallsProxy proxy(rig_.context, nullptr);
    // The kind decides which of the two lists fetchMore() asks for, so it is set before the first
    // page.
    proxy.setFilterKind(kind);
    rig_.watch(proxy.scheduledCalls());
    QVERIFY(proxy.canFetchMore(QModelIndex()));

    QList<ScheduledEntry> page;
    // The fifteen starts run from first + 10 to first + 150, in steps of ten seconds.
    for (qint64 id = 1; id <= 15; ++id)
        page.append({id, id % 2 ? kAlice : kBob, QStringLiteral("S"), first + id * 10});
    rig_.answer(method, scheduledPage(page, false));
    proxy.fetchMore(QModelIndex());
    QVERIFY(rig_.settle(method, 1));
    QCOMPARE(proxy.rowCount(), 15);
    QCOMPARE(proxy.index(0, 0).data(291).toLongLong(), first + 10);
    // A full page that is not marked as the last leaves the list open for more.
    QVERIFY(proxy.canFetchMore(QModelIndex()));

    // The last page completes the list.
    rig_.answer(method, scheduledPage({{16, kAlice, QStringLiteral("S"), first + 500}}, true));
    proxy.fetchMore(QModelIndex());
    QVERIFY(rig_.settle(method, 2));
    QCOMPARE(proxy.rowCount(), 16);
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
    // Complete: the proxy's own checks page no further.
    rig_.watch(&proxy);

    // Both pages asked for 15, the second one after the latest start.
    QList<qint32> limits;
    QList<quint64> offsets;
    // The loop serves both kinds, so each arrival is read as either request type and the pointer
    // of the other type is null.
    for (const testserver::ClientItem& item : rig_.server().arrivals(method)) {
        auto request = ctxtest::requestOf<sc::TLPGetScheduledCalls>(item);
        auto requests = ctxtest::requestOf<sc::TLPGetScheduledCallsRequests>(item);
        const QSharedPointer<tl::TLRealDateTime> date =
            request ? request->offsetDate : (requests ? requests->offsetDate : nullptr);
        limits.append(request ? request->limit.value : (requests ? requests->limit.value : -1));
        // If neither type fits or the date is missing, 1 is recorded here and -1 above. Neither
        // value is expected, so such a request fails the comparison instead of crashing.
        offsets.append(date ? date->timestamp().value : quint64(1));
    }
    QCOMPARE(limits, (QList<qint32>{15, 15}));
    // The first page starts from 0. The second starts from the latest start received, first + 150
    // of call 15, which is 1800000150 in the first two data rows.
    QCOMPARE(offsets, (QList<quint64>{0, quint64(first + 150)}));
    // The other list was not asked.
    const quint32 other =
        kind == 0 ? sc::TLPGetScheduledCalls::kTypeId : sc::TLPGetScheduledCallsRequests::kTypeId;
    // Fetching one tab must leave the list of the other alone, even though both kinds share a
    // source.
    QCOMPARE(rig_.server().arrivals(other).size(), 0);
}

void TestCallModels::otherKindPagesNothing()
{
    // The controller keeps paging state for the two lists only.
    ModelScheduledCallsProxy proxy(rig_.context, nullptr);
    // Kind 2 is neither of the two tabs, so no call passes the filter and no list belongs to it.
    proxy.setFilterKind(2);
    rig_.watch(&proxy);
    QVERIFY(!proxy.canFetchMore(QModelIndex()));
    // Answers are ready for both lists, each with more to come, so nothing but the kind itself
    // holds the paging back.
    rig_.answer(sc::TLPGetScheduledCalls::kTypeId, scheduledPage({}, false));
    rig_.answer(sc::TLPGetScheduledCallsRequests::kTypeId, scheduledPage({}, false));
    // Called although canFetchMore() said no, so fetchMore() has to refuse by itself.
    proxy.fetchMore(QModelIndex());
    // Checked first because a request could still be on its way to the server, where the counts of
    // arrivals below would not see it yet.
    QVERIFY(!rig_.controller()->hasPendingRequests());
    QCOMPARE(rig_.server().arrivals(sc::TLPGetScheduledCalls::kTypeId).size(), 0);
    QCOMPARE(rig_.server().arrivals(sc::TLPGetScheduledCallsRequests::kTypeId).size(), 0);
    QCOMPARE(proxy.rowCount(), 0);
}

void TestCallModels::updateWithoutRowWarns()
{
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Requests,
                               {{51, kAlice, QStringLiteral("A"), 1800000500}}));
    ModelScheduledCalls model(rig_.context, nullptr);
    rig_.watch(&model);
    // The rows are dropped while the call stays in the data model, so its next change finds no
    // row.
    model.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    testsupport::LogRecorder log;

    rig_.scheduledCall(kAlice, 51)->setRequest(false);
    // Alice's rows went with clear(), so her rename finds none. The single warning expected below
    // belongs to the changed call; a peer without rows is not worth one.
    model.onPeerUpdated(rig_.model()->user(kAlice), crv::base::RVPeerData::Name);
    QCOMPARE(warnings(log), QStringList{QStringLiteral(
                                "ModelScheduledCalls::onScheduledCallUpdated() call not found")});
    QCOMPARE(changed.size(), 0);
    // A change is not taken as an announcement: the call is not added by way of its update.
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void TestCallModels::contextResetEmptiesBoundModels()
{
    QVERIFY(rig_.loadRecent(history({3, 2, 1})));
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Scheduled,
                               {{61, kAlice, QStringLiteral("A"), 1800000500}}));
    // Held by pointers so that the test can destroy the models itself at the end, after the checks
    // on them.
    auto recent = std::make_unique<ModelRecentCallsProxy>(rig_.context, nullptr);
    auto scheduled = std::make_unique<ModelScheduledCallsProxy>(rig_.context, nullptr);
    // The sources are watched: the proxies' checks would page on their own.
    rig_.watch(recent->recentCalls());
    rig_.watch(scheduled->scheduledCalls());
    QCOMPARE(recent->rowCount(), 3);
    QCOMPARE(scheduled->rowCount(), 1);
    QSignalSpy recentReset(recent->recentCalls(), &QAbstractItemModel::modelReset);
    QSignalSpy scheduledReset(scheduled->scheduledCalls(), &QAbstractItemModel::modelReset);

    // The records go with the reset; the rows went just before.
    rig_.context->reset();
    QCOMPARE(recentReset.size(), 1);
    QCOMPARE(scheduledReset.size(), 1);
    QCOMPARE(recent->rowCount(), 0);
    QCOMPARE(scheduled->rowCount(), 0);
    QCOMPARE(recent->recentCalls()->rowCount(), 0);
    // The record is gone from the data model, so a row left behind would refer to a call that no
    // longer exists.
    QVERIFY(!rig_.model()->recentCall(3));
    // Repaints after the reset touch nothing.
    recent->recentCalls()->onPeerUpdated(nullptr, 0);
    scheduled->scheduledCalls()->onPeerUpdated(nullptr, 0);

    // Later pages fill the same models again.
    QVERIFY(rig_.loadRecent(history({7})));
    // The source was emptied but stays bound to the context, so the new call arrives as in a fresh
    // model.
    QCOMPARE(callIds(*recent), QList<quint64>{7});
    // The checkers refer to the source models, so they are dropped before the proxies go;
    // otherwise they would still be attached while the models are torn down.
    rig_.testers.clear();
    scheduled.reset();
    recent.reset();
}

int main(int argc, char** argv)
{
    return signintest::runTests<TestCallModels>(argc, argv);
}

#include "tst_callmodels.moc"
