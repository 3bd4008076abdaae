// The calendar model and its day filter over a real context on loopback:
// meetings and scheduled calls of the context's model as rows, their roles,
// the refresh on changes and renames, the local day bounds and the order.

#include "meetingrig.h"

#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "gui/lists/modelcalendar.h"
#include "tests/support/logrecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using crv::ModelCalendar;
using crv::ModelCalendarProxy;
using namespace meetingrig;

namespace {

// Shared start second of the events. Tests shift it by a few seconds to force an order, and leave
// it equal to show the rule for ties.
constexpr qint64 kFuture = 1900000000;

// "m<id>" for a meeting row, "c<id>" for a call row.
QStringList events(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        // Role 285 tells a meeting from a call and 287 holds the id, so a meeting and a call with
        // the same id stay distinct in the result.
        out.append((at.data(285).toBool() ? QStringLiteral("m") : QStringLiteral("c")) +
                   QString::number(at.data(287).toULongLong()));
    }
    return out;
}

// The rows a model's dataChanged signals named, in order.
QList<int> changedRows(const QSignalSpy& spy)
{
    QList<int> out;
    // Arguments 0 and 1 are the top-left and bottom-right index of the signal. A range is expanded
    // row by row, so one signal for rows 0 to 3 gives the same list as four signals for single
    // rows.
    for (const QList<QVariant>& call : spy) {
        const QModelIndex first = call.at(0).value<QModelIndex>();
        const QModelIndex last = call.at(1).value<QModelIndex>();
        for (int row = first.row(); row <= last.row(); ++row)
            out.append(row);
    }
    // Sorted because the order in which rows are announced is not under test. A row announced
    // twice stays in the list twice, so a doubled repaint still fails a comparison.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// One rig is started for the whole class, while begin() and end() enclose each test. Users 41 and
// 42 are added anew before each test, so tests may rename them or reset the context without
// touching the next one.
class TestCalendarList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void meetingsBeforeCalls();
    void rolesOfBothKinds();
    void noDayListsEveryOpenEvent();
    void dayBoundsInLocalTime();
    void closedCallLeavesAtItsChange();
    void renamesRefreshTheUsersCalls();
    void unknownEventWritesAWarning();
    void contextResetEmptiesTheRows();

private:
    MeetingRig rig_;
};

void TestCalendarList::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestCalendarList::cleanupTestCase()
{
    rig_.finish();
}

void TestCalendarList::init()
{
    rig_.begin();
    rig_.person(41, QStringLiteral("Ann"));
    rig_.person(42, QStringLiteral("Bob"));
}

void TestCalendarList::cleanup()
{
    // The watched models are locals of the test function and already destroyed here, so the watch
    // is dropped before the rig ends the test.
    rig_.unwatch();
    rig_.end();
}

void TestCalendarList::meetingsBeforeCalls()
{
    // Kinds, peers and ids are added out of order, so the expected list cannot come from the order
    // of insertion. Call 9 precedes call 3 because peer 41 sorts before peer 42.
    rig_.addCall(9, 41, kFuture);
    rig_.addMeeting(2, kFuture);
    rig_.addCall(3, 42, kFuture);
    rig_.addMeeting(1, kFuture);
    ModelCalendarProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.source());
    // Meetings by id, then calls by peer and id.
    QCOMPARE(events(*proxy.source()), (QStringList{"m1", "m2", "c9", "c3"}));
    // The same second: the order of construction holds.
    QCOMPARE(events(proxy), (QStringList{"m1", "m2", "c9", "c3"}));
    // Later additions come after.
    rig_.addMeeting(5, kFuture + 1);
    // One second earlier than the rest, this call moves ahead of the meetings: the start time
    // outranks the kind, which shows through only among equal starts.
    rig_.addCall(4, 41, kFuture - 1);
    QCOMPARE(events(proxy), (QStringList{"c4", "m1", "m2", "c9", "c3", "m5"}));
}

void TestCalendarList::rolesOfBothKinds()
{
    rig_.model()->findOrCreateChat(31)->setTitle(QStringLiteral("Team"));
    auto* meeting = rig_.addMeeting(1, kFuture, 31);
    rig_.addCall(2, 41, kFuture + 60);
    // User 77 is not among the rig's users, so this call's peer cannot be resolved. User 41 is the
    // one who scheduled it, which the "By" and "Host" roles show further down.
    rig_.model()->addScheduledCall(*callRecord(3, 77, kFuture, QStringLiteral("Lost"), 41), 0);
    ModelCalendar model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    // Calls by key: the unknown peer {255, 0} has the smallest type.
    QCOMPARE(events(model), (QStringList{"m1", "c3", "c2"}));
    const QModelIndex m = model.index(0, 0);
    QCOMPARE(m.data(256).value<PeerId>(), (PeerId{PeerId::Chat, 31}));
    // The role carries an RVPeerData pointer as void*. The expected value goes through the same
    // base first, since casting a derived object straight to void* may give another address.
    QCOMPARE(m.data(258).value<void*>(),
             static_cast<void*>(static_cast<crv::base::RVPeerData*>(rig_.model()->chat(31))));
    QCOMPARE(m.data(265).toString(), QStringLiteral("Team"));
    QCOMPARE(m.data(283).toBool(), false);
    QCOMPARE(m.data(285).toBool(), true);
    QCOMPARE(m.data(288).toLongLong(), kFuture);
    QCOMPARE(m.data(289).toString(), QStringLiteral("Weekly"));
    QCOMPARE(m.data(290).toBool(), false);
    QCOMPARE(m.data(291).toBool(), false);
    QCOMPARE(m.data(292).toBool(), true);
    QCOMPARE(m.data(294).value<void*>(), static_cast<void*>(meeting));
    QCOMPARE(m.data(295).toString(), QStringLiteral("By Me Myself"));
    QCOMPARE(m.data(296).toString(), QStringLiteral("Host: me"));
    QCOMPARE(m.data(297).toBool(), true);
    QVERIFY(m.data(298).isValid());
    // No participants: an empty list, still a value.
    QVERIFY(m.data(299).isValid());
    QCOMPARE(m.data(299).toList(), QVariantList());
    // Set after the index was taken, so the role must read the live meeting and not a copy from
    // construction. The plain index stays usable because no row is added or removed in between.
    meeting->setParticipants({crv::base::meetings::MeetingParticipant(meeting, 41, 1, 2),
                              crv::base::meetings::MeetingParticipant(meeting, 42, 1, 1)});
    QCOMPARE(m.data(299).toList(), (QVariantList{qint64(41), qint64(42)}));

    const QModelIndex c = model.index(2, 0);
    QCOMPARE(c.data(256).value<PeerId>(), (PeerId{PeerId::User, 41}));
    QCOMPARE(c.data(258).value<void*>(),
             static_cast<void*>(static_cast<crv::base::RVPeerData*>(rig_.model()->user(41))));
    QCOMPARE(c.data(265).toString(), QStringLiteral("Ann"));
    QCOMPARE(c.data(283).toBool(), true);
    QCOMPARE(c.data(285).toBool(), false);
    QCOMPARE(c.data(287).toULongLong(), quint64(2));
    QCOMPARE(c.data(289).toString(), QStringLiteral("Sync"));
    QCOMPARE(c.data(296).toString(), QStringLiteral("Host: me"));
    // These roles belong to meetings only. The check is for an invalid variant, because toBool()
    // or toList() would also turn a missing value into an ordinary looking default.
    for (int role : {292, 294, 297, 299})
        QVERIFY2(!c.data(role).isValid(), qPrintable(QString::number(role)));

    // A call whose peer is unknown, scheduled by another user, as a request.
    const QModelIndex lost = model.index(1, 0);
    QCOMPARE(lost.data(256).value<PeerId>(), PeerId());
    // With no peer, the pointer role is an invalid variant, while the name role is a valid but
    // empty string. Comparing with QVariant(QString()) keeps the two cases apart.
    QVERIFY(!lost.data(258).isValid());
    QCOMPARE(lost.data(265), QVariant(QString()));
    QCOMPARE(lost.data(290).toBool(), true);
    QCOMPARE(lost.data(295).toString(), QStringLiteral("By Ann"));
    QCOMPARE(lost.data(296).toString(), QStringLiteral("Host: Ann"));
    // Roles just outside the ranges and in their gaps, asked of a meeting row, which answers the
    // most roles.
    for (int role : {0, 257, 284, 286, 293, 300})
        QVERIFY2(!m.data(role).isValid(), qPrintable(QString::number(role)));
    // The rows are 0 to 2, so row 3 is one past the end and has to give an invalid variant.
    QVERIFY(!model.data(model.index(3, 0), 289).isValid());
}

void TestCalendarList::noDayListsEveryOpenEvent()
{
    rig_.addMeeting(1, kFuture + 300);
    // Closed before the proxy exists, so this covers the filter's first pass; the reaction to a
    // later change has its own test.
    rig_.addMeeting(2, kFuture + 100)->setClosed(true);
    rig_.addCall(3, 41, kFuture + 200);
    rig_.addCall(4, 42, kFuture)->setClosed(true);
    // Forty days before the others and still expected first: without a date there is no time bound
    // at all, and only closed events are left out.
    rig_.addMeeting(5, kFuture - 86400 * 40, 0, true);
    ModelCalendarProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    QCOMPARE(events(proxy), (QStringList{"m5", "c3", "m1"}));
}

void TestCalendarList::dayBoundsInLocalTime()
{
    const QDate day(2030, 5, 14);
    // The four starts sit on both edges of the day. Midnight of the 14th and 23:59:59 that evening
    // belong to it; one second before the first and one second after the last do not.
    rig_.addMeeting(1, localSeconds(day, 0, 0));
    rig_.addMeeting(2, localSeconds(day.addDays(-1), 23, 59, 59));
    rig_.addCall(3, 41, localSeconds(day, 23, 59, 59));
    rig_.addCall(4, 42, localSeconds(day.addDays(1), 0, 0));
    ModelCalendarProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    proxy.setDate(day);
    QCOMPARE(events(proxy), (QStringList{"m1", "c3"}));
    // Not the UTC day: the run's zone is ahead of UTC.
    QVERIFY(QDateTime::fromSecsSinceEpoch(localSeconds(day, 0, 0)).toUTC().date() != day);
    proxy.setDate(day.addDays(-1));
    QCOMPARE(events(proxy), (QStringList{"m2"}));
    // An invalid date lifts the bounds again, so all four events return in order of their start.
    proxy.setDate(QDate());
    QCOMPARE(events(proxy), (QStringList{"m2", "m1", "c3", "c4"}));
}

void TestCalendarList::closedCallLeavesAtItsChange()
{
    crv::base::ScheduledEvent* call = rig_.addCall(3, 41, kFuture);
    rig_.addMeeting(1, kFuture + 1);
    ModelCalendarProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    QCOMPARE(events(proxy), (QStringList{"c3", "m1"}));
    // Nothing refreshes the proxy by hand. The change has to arrive as a dataChanged of the
    // source, on which the proxy filters that row again.
    call->setClosed(true);
    QCOMPARE(events(proxy), (QStringList{"m1"}));
    // The closed call is only hidden by the proxy; the source keeps its row.
    QCOMPARE(proxy.source()->rowCount(), 2);
}

void TestCalendarList::renamesRefreshTheUsersCalls()
{
    rig_.addMeeting(1, kFuture, 31);
    rig_.addCall(2, 41, kFuture);
    rig_.addCall(3, 42, kFuture);
    rig_.addCall(4, 41, kFuture);
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(31);
    ModelCalendar model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    QCOMPARE(events(model), (QStringList{"m1", "c2", "c4", "c3"}));
    // The batch of the set-up's peers goes first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    crv::base::RVUser* ann = rig_.model()->user(41);
    ann->setFirstName(QStringLiteral("Anna"));
    rig_.context->peerUpdated(ann, crv::base::RVPeerData::Name);
    // Rows 1 and 2 are neighbours, yet two signals are expected: the model announces a user's
    // calls one by one and does not join them into a range.
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changedRows(changed), (QList<int>{1, 2}));
    QCOMPARE(model.index(2, 0).data(265).toString(), QStringLiteral("Anna"));

    // A chat's rename and a status change refresh nothing.
    changed.clear();
    chat->setTitle(QStringLiteral("Renamed"));
    rig_.context->peerUpdated(chat, crv::base::RVPeerData::Name);
    rig_.context->peerUpdated(rig_.model()->user(42), crv::base::RVPeerData::Status);
    // Peer updates are delivered later through the event loop. Without running it here, the zero
    // below would hold even if a repaint were on its way.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 0);

    // A null peer repaints every row at once.
    model.onPeerUpdated(nullptr, 0);
    QCOMPARE(changedRows(changed), (QList<int>{0, 1, 2, 3}));
}

void TestCalendarList::unknownEventWritesAWarning()
{
    auto* meeting = rig_.addMeeting(1, kFuture);
    ModelCalendar model(rig_.context.get(), nullptr);
    rig_.watch(&model);
    // The rows go while the meeting lives on in the context, so its next change arrives for an
    // event the model does not list.
    model.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    testsupport::LogRecorder log;
    meeting->setClosed(true);
    // An unlisted event must not be announced as a changed row, and it must not be added silently
    // either; one log line is the whole effect.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(QLatin1String("WARN")), qPrintable(log.lines().first()));
    QVERIFY(log.lines().first().contains(
        QLatin1String("ModelCalendar::updateEvent() event not found")));
    // Listed again once announced.
    rig_.context->notifyScheduledMeetingAdded(meeting);
    // The meeting is closed by now but is listed all the same, since the source model does not
    // filter.
    QCOMPARE(events(model), QStringList{"m1"});
}

void TestCalendarList::contextResetEmptiesTheRows()
{
    rig_.addMeeting(1, kFuture);
    rig_.addCall(2, 41, kFuture);
    ModelCalendarProxy proxy(rig_.context.get(), nullptr);
    rig_.watch(&proxy);
    QCOMPARE(proxy.rowCount(), 2);
    rig_.context->reset();
    QCOMPARE(proxy.rowCount(), 0);
    QCOMPARE(proxy.source()->rowCount(), 0);
    // The peer index went with the rows: a new user of the old id refreshes
    // nothing.
    rig_.model()->init();
    rig_.person(41, QStringLiteral("Ann"));
    QSignalSpy changed(proxy.source(), &QAbstractItemModel::dataChanged);
    // Called directly, so the result needs no event loop. An entry left over for user 41 would
    // make the model announce rows it no longer has.
    proxy.source()->onPeerUpdated(rig_.model()->user(41), crv::base::RVPeerData::Name);
    QCOMPARE(changed.size(), 0);
    // The models stay connected across the reset, and a call added afterwards appears without
    // building them again.
    rig_.addCall(5, 41, kFuture);
    QCOMPARE(events(proxy), QStringList{"c5"});
}

MEETINGRIG_TEST_MAIN(TestCalendarList)

#include "tst_calendarlist.moc"
