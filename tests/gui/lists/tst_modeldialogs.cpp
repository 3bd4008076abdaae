// The chat list model and its proxy over a real context on loopback: the
// rows follow the context's history lists and server pages, the
// notifications repaint rows, and the proxy filters and orders them.

#include "listrig.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/history/draft.h"
#include "base/history/history.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "tl/schema/root/notify.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using crv::DialogsComparator;
using crv::ModelDialogs;
using crv::ModelDialogsProxy;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;

namespace {

// The rows a dataChanged spy saw, each as "first-last".
QStringList changedRows(const QSignalSpy& spy)
{
    // One string per signal, in order of arrival, so a test can compare the whole list at once. A
    // signal that names roles adds a second entry, "roles": rows 0 to 1 with roles give {"0-1",
    // "roles"}. An expected list with only "2-2" therefore also checks that the model named no
    // roles, which in Qt means that everything in the row may have changed.
    QStringList out;
    for (const QList<QVariant>& args : spy) {
        const QModelIndex first = args.at(0).toModelIndex();
        const QModelIndex last = args.at(1).toModelIndex();
        out.append(QStringLiteral("%1-%2").arg(first.row()).arg(last.row()));
        if (!args.at(2).value<QList<int>>().isEmpty())
            out.append(QStringLiteral("roles"));
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot with a _data
// partner once for each row of that table. One rig serves the whole run, and init() and cleanup()
// bracket each test on it. The tests ask for most roles by bare number, so a renumbered role shows
// up here as a failure.
class TestModelDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsFollowTheListAndServerPages();
    void otherListsStayOut();
    void fetchingNeedsAContext();
    void notifications();
    void typedDraftRepaintsItsRow();
    void onlineTimeRunsOut_data();
    void onlineTimeRunsOut();
    void dayChangeRedrawsEveryRow();
    void muteEndRedrawsItsRow_data();
    void muteEndRedrawsItsRow();
    void contextResetEmptiesTheRows();
    void roles();
    void currentCallRoles();
    void comparatorRules_data();
    void comparatorRules();
    void comparatorAsMetaType();
    void proxyHidesUnlistedRows();
    void pickModePutsBookmarksFirst();
    void sameSecondSortsByName();
    void changesKeepTheFullSortOrder_data();
    void changesKeepTheFullSortOrder();

private:
    // Started once and finished once, with a begin() and end() pair around each test in between.
    // The models under test are built on its context, and its store holds the conversations that
    // the server answers with.
    ListRig rig_;
};

void TestModelDialogs::initTestCase()
{
    QString reason;
    // A failure here stops the run before the first test, and the reason text is all that tells
    // why, so it is passed on to QFAIL.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestModelDialogs::cleanupTestCase()
{
    rig_.finish();
}

void TestModelDialogs::init()
{
    rig_.begin();
}

void TestModelDialogs::cleanup()
{
    // The models and proxies given to watch() are locals of the test function and are already
    // destroyed when cleanup() runs, so the watching ends before the rig closes the test.
    rig_.unwatch();
    rig_.end();
}

void TestModelDialogs::rowsFollowTheListAndServerPages()
{
    // Made before the model, so this history has to come from the copy taken at construction and
    // not from a later creation signal.
    rig_.listedUser(41, "First", 1700000000);
    ModelDialogs model(rig_.context.get(), 0);
    // The bookmarks history and user 41, copied at construction.
    QCOMPARE(listrig::peerIds(model), (QList<PeerId>{PeerId{PeerId::Bookmarks, 1}, user(41)}));
    QVERIFY(model.canFetchMore({}));

    // 31 conversations on the server, the newest first: a page of 30, then
    // the rest in the complete answer.
    QList<QSharedPointer<tl::conversation::TLConversation>> conversations;
    QList<PeerId> expected{PeerId{PeerId::Bookmarks, 1}, user(41)};
    for (int i = 0; i < 31; ++i) {
        rig_.person(200 + i, QStringLiteral("Peer%1").arg(i));
        conversations.append(listrig::conversation(200 + i, 1700001000 - i));
        expected.append(user(200 + i));
    }
    rig_.store->setConversations(conversations);
    const qint32 offset = rig_.model()->conversationsOffset(0);
    rig_.watch(&model);
    // One call is enough for the whole list: the test never asks again, yet the wait below ends
    // only when the model has nothing more to fetch. The 33 rows are the bookmarks, user 41 and
    // the 31 conversations. The new rows are appended behind user 41 although they are newer,
    // because sorting is left to the proxy.
    model.fetchMore({});
    QTRY_VERIFY_WITH_TIMEOUT(!model.canFetchMore({}), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 33, kWait);
    QCOMPARE(listrig::peerIds(model), expected);
    // Pages of 30 from the list's offset on, each below the oldest date
    // seen before it.
    const auto sent = rig_.requests(tl::conversation::TLPGetConversations::kTypeId);
    const QString text = rig_.requestsText(tl::conversation::TLPGetConversations::kTypeId);
    // 31 conversations do not fit in a page of 30, so there are at least two requests. The exact
    // number is left open, as only the pages themselves matter.
    QVERIFY2(sent.size() >= 2, qPrintable(text));
    QCOMPARE(sent.at(0).offset, offset);
    // The conversations are dated from 1700001000 down to 1700001000 - 30 = 1700000970. A request
    // carries either the offset the list started with or a date in that range, so one that skipped
    // below the oldest conversation or started above the newest would fail.
    for (const testserver::ListRequest& request : sent) {
        QVERIFY2(request.limit == 30, qPrintable(text));
        QVERIFY2(request.offset == offset ||
                     (request.offset <= 1700001000 && request.offset >= 1700001000 - 30),
                 qPrintable(text));
    }
    // Each row is its history's list row, and listed.
    for (int row = 0; row < model.rowCount(); ++row) {
        // Role 256 gives the peer of a row. Going from the row to its history and back to
        // listRow() checks both directions, since other code finds the row to repaint through
        // listRow().
        const PeerId peer = model.index(row, 0).data(256).value<PeerId>();
        QCOMPARE(rig_.model()->history(peer, false)->listRow(), row);
    }
    QVERIFY(model.index(32, 0).data(266).toBool());
    // Complete: a fetch sends nothing more.
    const qsizetype before = sent.size();
    model.fetchMore({});
    QCOMPARE(rig_.requests(tl::conversation::TLPGetConversations::kTypeId).size(), before);
}

void TestModelDialogs::otherListsStayOut()
{
    // The second argument picks the history list that the model follows: users and bookmarks are
    // in list 0, channels in list 1. Both models stand on the same context, so each hears of every
    // new history and has to leave out those of the other list.
    ModelDialogs chats(rig_.context.get(), 0);
    ModelDialogs channels(rig_.context.get(), 1);
    rig_.watch(&chats);
    rig_.watch(&channels);
    const int before = chats.rowCount();
    rig_.channelHistory(5);
    // Compared without waiting: a new history gets its row within the call that creates it.
    QCOMPARE(chats.rowCount(), before);
    QCOMPARE(listrig::peerIds(channels), QList<PeerId>{(PeerId{PeerId::Channel, 5})});
    rig_.listedUser(41, "First", 1700000000);
    QCOMPARE(chats.rowCount(), before + 1);
    QCOMPARE(channels.rowCount(), 1);
    // A history already listed is not appended twice.
    chats.onHistoryCreated(rig_.model()->history(user(41), false));
    chats.onHistoryCreated(nullptr);
    QCOMPARE(chats.rowCount(), before + 1);
}

void TestModelDialogs::fetchingNeedsAContext()
{
    // A model without a context is a valid empty model: it has no rows, offers nothing to fetch,
    // and an explicit fetchMore() has to return without touching the missing context.
    ModelDialogs model(nullptr, 0);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.canFetchMore({}));
    model.fetchMore({});
    QVERIFY(!model.index(0, 0).data(256).isValid());
}

void TestModelDialogs::notifications()
{
    rig_.makeCurrent(true);
    crv::base::History* first = rig_.listedUser(41, "First", 1700000000);
    crv::base::History* second = rig_.listedUser(42, "Second", 1700000000);
    crv::base::History* channel = rig_.channelHistory(5);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    const int secondRow = second->listRow();
    // The changes of the set-up come first, with a marker.
    rig_.context->peerUpdated(second->peer(), crv::base::RVPeerData::Name);
    QTRY_VERIFY_WITH_TIMEOUT(changedRows(spy).contains(QStringLiteral("%1-%1").arg(secondRow)),
                             kWait);
    spy.clear();

    // Only the server draft bit counts; the second history is the marker.
    rig_.context->historyUpdated(first, crv::base::History::ItemsChanged);
    rig_.context->historyUpdated(channel, crv::base::History::ServerDraftChanged);
    rig_.context->historyUpdated(second, crv::base::History::ServerDraftChanged);
    QTRY_COMPARE_WITH_TIMEOUT(changedRows(spy), QStringList{QStringLiteral("%1-%1").arg(secondRow)},
                              kWait);
    spy.clear();

    // The name and the notify settings (a muted chat's badge is grey) are
    // shown; the phone number is not.
    rig_.context->peerUpdated(first->peer(), crv::base::RVPeerData::Phone);
    rig_.context->peerUpdated(channel->peer(), crv::base::RVPeerData::Name);
    rig_.context->peerUpdated(second->peer(), crv::base::RVPeerData::Name);
    QTRY_COMPARE_WITH_TIMEOUT(changedRows(spy), QStringList{QStringLiteral("%1-%1").arg(secondRow)},
                              kWait);
    spy.clear();
    rig_.context->peerUpdated(first->peer(), crv::base::RVPeerData::NotifySettings);
    rig_.context->peerUpdated(second->peer(), crv::base::RVPeerData::Name);
    const QString firstRow = QStringLiteral("%1-%1").arg(first->listRow());
    QTRY_VERIFY_WITH_TIMEOUT(changedRows(spy).contains(QStringLiteral("%1-%1").arg(secondRow)),
                             kWait);
    // No second wait is needed: the report for the first row was sent before the marker, so its
    // repaint is in the spy by the time the marker is.
    QVERIFY2(changedRows(spy).contains(firstRow), qPrintable(changedRows(spy).join(' ')));
    spy.clear();

    // A change of all peers repaints every row.
    rig_.context->peerUpdated(nullptr, crv::base::RVPeerData::Status);
    QTRY_COMPARE_WITH_TIMEOUT(changedRows(spy),
                              QStringList{QStringLiteral("0-%1").arg(model.rowCount() - 1)}, kWait);
}

// The row shows the draft being typed: typing it, and dropping it (an edit
// given up), repaint the row, so no stale "Draft:" stays.
void TestModelDialogs::typedDraftRepaintsItsRow()
{
    // The draft calls below go through the history alone, and a history's changes are reported
    // only while its context is the current one. Without this line the two draft repaints would
    // never come.
    rig_.makeCurrent(true);
    crv::base::History* first = rig_.listedUser(41, "First", 1700000000);
    crv::base::History* second = rig_.listedUser(42, "Second", 1700000000);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    const QString firstRow = QStringLiteral("%1-%1").arg(first->listRow());
    const QString secondRow = QStringLiteral("%1-%1").arg(second->listRow());
    // The changes of the set-up come first; the second row is the marker.
    const auto flush = [&] {
        rig_.context->peerUpdated(second->peer(), crv::base::RVPeerData::Name);
        return QTest::qWaitFor([&] { return changedRows(spy).contains(secondRow); }, kWait);
    };
    QVERIFY(flush());
    spy.clear();

    first->setDraftText(QStringLiteral("typed"));
    QVERIFY(flush());
    QVERIFY2(changedRows(spy).contains(firstRow), qPrintable(changedRows(spy).join(' ')));
    spy.clear();

    // Dropping the draft has to repaint the row just as typing does. The last check makes sure
    // that the draft is really gone, so the repaint shows the row without it.
    first->setDraft(nullptr);
    QVERIFY(flush());
    QVERIFY2(changedRows(spy).contains(firstRow), qPrintable(changedRows(spy).join(' ')));
    QVERIFY(!first->draft());
}

void TestModelDialogs::onlineTimeRunsOut_data()
{
    QTest::addColumn<bool>("heardLater");
    QTest::newRow("online when the list is made") << false;
    QTest::newRow("online by a later update") << true;
}

// A contact's online time runs out with nothing heard about it (its client
// went away): the row is drawn again then, when the status says offline and
// the dot goes; the contact online for another hour is the next wake-up.
void TestModelDialogs::onlineTimeRunsOut()
{
    QFETCH(bool, heardLater);
    // Builds a listed contact by hand because listedUser() is not told to make a contact. A last
    // message time together with setLoaded() is what lists the history.
    const auto contactHistory = [this](qint32 id, const QString& name) {
        rig_.person(id, name, QString(), true);
        crv::base::History* history = rig_.historyOf(user(id));
        history->setLastMessageTime(1700000000);
        history->setLoaded();
        return history;
    };
    crv::base::History* leaving = contactHistory(41, "Leaving");
    crv::base::History* staying = contactHistory(42, "Staying");
    crv::base::RVUser* leaver = leaving->peer()->toUser();
    crv::base::RVUser* stayer = staying->peer()->toUser();
    QVERIFY(leaver->isContact());
    const qint32 now = crv::appClock()->serverTime();
    // Two end times, two seconds and an hour ahead, show that the model wakes for the nearest one
    // and then sets itself up for the next.
    stayer->setStatus(now + 3600);
    if (!heardLater)
        leaver->setStatus(now + 2);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    // Each repaint of a row, with what the dot then shows.
    QStringList drawn;
    connect(&model, &QAbstractItemModel::dataChanged, &model,
            [&](const QModelIndex& first, const QModelIndex& last) {
                // A repaint may cover a range, so each history is matched by whether its row lies
                // within first to last. The status is read at the moment of the signal: a repaint
                // that came too early would be noted as "Leaving online" and would not satisfy the
                // wait for "Leaving offline".
                for (const crv::base::History* history : {leaving, staying}) {
                    const crv::base::RVUser* user = history->peer()->toUser();
                    if (first.row() <= history->listRow() && history->listRow() <= last.row())
                        drawn.append(user->name() + (user->isOnline() ? " online" : " offline"));
                }
            });
    if (heardLater) {
        leaver->setStatus(now + 2);
        rig_.context->peerUpdated(leaver, crv::base::RVPeerData::Status);
        QTRY_VERIFY_WITH_TIMEOUT(drawn.contains("Leaving online"), kWait);
    }
    QVERIFY(leaver->isOnline());
    QTRY_VERIFY_WITH_TIMEOUT(drawn.contains("Leaving offline"), kWait);
    QVERIFY2(!drawn.contains("Staying offline"), qPrintable(drawn.join(", ")));
    QVERIFY(stayer->isOnline());
    QVERIFY(model.onlineRunOut().timer().isActive());
    // The timer counts in milliseconds. Of the hour that the staying contact has, about 3600000
    // are left after the short wait, so a value above 3500000 proves that the timer now aims at
    // that contact, with 100 seconds to spare for a slow run.
    QVERIFY(model.onlineRunOut().timer().interval() > 3500 * 1000);
}

// Rows show a time for today and a date for other days: when the local day
// changes with the list open, every row is drawn again, in its order; the
// day is looked at every minute.
void TestModelDialogs::dayChangeRedrawsEveryRow()
{
    rig_.listedUser(41, "First", 1700000000);
    rig_.listedUser(42, "Second", 1700000500);
    ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    rig_.watch(&proxy);
    ModelDialogs* model = proxy.dialogs();
    QVERIFY(model->dayTimer().isActive());
    QCOMPARE(model->dayTimer().interval(), 60000);
    QVERIFY(!model->dayTimer().isSingleShot());
    const QDate today = QDateTime::fromSecsSinceEpoch(crv::appClock()->localTime()).date();
    // A difference of one day is allowed, since midnight may pass between building the model and
    // reading the clock here.
    QVERIFY(qAbs(model->shownDay().daysTo(today)) <= 1);
    const QList<PeerId> order = listrig::peerIds(proxy);
    QCOMPARE(order.size(), 2);

    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    // Being told the day that is already shown must not repaint anything, or the list would be
    // redrawn at every tick of the minute timer.
    model->checkDay(model->shownDay());
    QCOMPARE(changed.size(), 0);
    model->checkDay(model->shownDay().addDays(1));
    // The model holds three rows, but the proxy hides the unlisted bookmarks, so the full range
    // seen from the proxy is 0 to 1. The "roles" entry shows that this repaint names the roles it
    // concerns, and the next line that it moves no row.
    QCOMPARE(changedRows(changed), (QStringList{"0-1", "roles"}));
    QCOMPARE(listrig::peerIds(proxy), order);
    changed.clear();
    model->checkDay(model->shownDay());
    QCOMPARE(changed.size(), 0);
}

void TestModelDialogs::muteEndRedrawsItsRow_data()
{
    QTest::addColumn<bool>("heardLater");
    QTest::newRow("muted when the list is made") << false;
    QTest::newRow("muted by a later update") << true;
}

// A chat muted for a while: when its mute runs out with the list open, its
// row is drawn again (its unread badge no longer grey); a chat muted for
// another hour is the next wake-up, and the minute check finds a mute that
// ended while the timer could not run.
void TestModelDialogs::muteEndRedrawsItsRow()
{
    QFETCH(bool, heardLater);
    crv::base::History* ending = rig_.listedUser(41, "Ending", 1700000000);
    crv::base::History* staying = rig_.listedUser(42, "Staying", 1700000500);
    const qint32 now = crv::appClock()->serverTime();
    // Changes the setting the way a server update does, through the context's model. The end of
    // the mute is an absolute server time in seconds, which is why now is read from serverTime()
    // and not from the local clock.
    const auto mute = [this](qint32 id, qint32 until) {
        rig_.model()->updateNotifySettings(tl::TL_userNotifySettings(
            listrig::TLint(ctxtest::kOrganization),
            QSharedPointer<tl::TL_notifyPeer>::create(msgrig::userPeer(id)),
            QSharedPointer<tl::TL_notifySettingStateMuted>::create(listrig::TLint(until),
                                                                   listrig::TLBool(true))));
    };
    mute(42, now + 3600);
    if (!heardLater)
        mute(41, now + 1);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    QStringList drawn;
    connect(&model, &QAbstractItemModel::dataChanged, &model,
            [&](const QModelIndex& first, const QModelIndex& last) {
                for (const crv::base::History* history : {ending, staying}) {
                    const crv::base::RVPeerData* peer = history->peer();
                    // Worked out at the time of the signal, so the entry tells what a view would
                    // draw at that repaint. A mute whose time has passed counts as unmuted without
                    // any change to the stored setting, and that is why the model needs a timer of
                    // its own.
                    const bool muted =
                        peer->notifySettings().isMuted(crv::appClock()->serverTime());
                    if (first.row() <= history->listRow() && history->listRow() <= last.row())
                        drawn.append(peer->name() + (muted ? " muted" : " unmuted"));
                }
            });
    if (heardLater) {
        mute(41, now + 1);
        QTRY_VERIFY_WITH_TIMEOUT(drawn.contains("Ending muted"), kWait);
    }
    QVERIFY(model.muteTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(drawn.contains("Ending unmuted"), kWait);
    QVERIFY2(!drawn.contains("Staying unmuted"), qPrintable(drawn.join(", ")));
    // With the first mute over, the timer must run again for the other one, which has nearly an
    // hour left.
    QVERIFY(model.muteTimer().isActive());
    QVERIFY(model.muteTimer().interval() > 3500 * 1000);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Gives the check a time one second after the remaining mute ends at now + 3600, in place of
    // waiting for it. Just that row is repainted, the mute that ended earlier is not reported
    // again, and with no mute left to wait for the timer stops.
    model.checkMuteEnds(now + 3601);
    const QString row = QString::number(staying->listRow());
    QCOMPARE(changedRows(changed), QStringList{row + "-" + row});
    QVERIFY(!model.muteTimer().isActive());
}

void TestModelDialogs::contextResetEmptiesTheRows()
{
    rig_.listedUser(41, "First", 1700000000);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QCOMPARE(model.rowCount(), 2);
    rig_.context->reset();
    // The rows have to go during reset() itself, in one model reset, as nothing is waited for
    // here. The model stays attached to the context: the history made afterwards gets a row, and
    // it is the only one, as the old bookmarks row is gone too.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    rig_.listedUser(45, "Again", 1700000000);
    QCOMPARE(listrig::peerIds(model), QList<PeerId>{user(45)});
}

void TestModelDialogs::roles()
{
    crv::base::History* plain = rig_.listedUser(41, "Anna", 1700000000);
    rig_.person(42, "Bob", "bobby");
    crv::base::History* aliased = rig_.historyOf(user(42));
    crv::base::History* channel = rig_.channelHistory(5);
    // Set before the models are built, so role 262 has to be true for this row without any change
    // being reported to them.
    rig_.context->setCurrentPeer(user(41), false);
    ModelDialogs model(rig_.context.get(), 0);
    ModelDialogs channels(rig_.context.get(), 1);
    rig_.watch(&model);
    rig_.watch(&channels);

    const QModelIndex a = model.index(plain->listRow(), 0);
    const QModelIndex b = model.index(aliased->listRow(), 0);
    // Role 265 joins the name, " @" and the alias. Without an alias the "@" stays, so "Anna" gives
    // "Anna @", while a channel gives its bare name.
    QCOMPARE(a.data(265).toString(), QStringLiteral("Anna @"));
    QCOMPARE(b.data(265).toString(), QStringLiteral("Bob @bobby"));
    QCOMPARE(channels.index(channel->listRow(), 0).data(265).toString(), channel->peer()->name());
    QCOMPARE(a.data(263).toInt(), 0);
    QCOMPARE(a.data(258).value<void*>(), static_cast<void*>(plain->peer()));
    QVERIFY(a.data(262).toBool());
    QVERIFY(!b.data(262).toBool());
    // User 41 was given a message time and is listed. User 42 merely has a history, so it has a
    // row in the model but is not marked as listed.
    QVERIFY(a.data(266).toBool());
    QVERIFY(!b.data(266).toBool());
    const DialogsComparator key = a.data(264).value<DialogsComparator>();
    QCOMPARE(key.peerType, qint8(0));
    QCOMPARE(key.peerId, qint64(41));
    QCOMPARE(key.time, 1700000000);
    QCOMPARE(key.name, QStringLiteral("Anna"));
    QCOMPARE(key.group, 0);
    // isValid() is checked as well because toBool() is also false for an empty QVariant. These
    // roles must answer with a real false, unlike the unknown roles further down.
    for (int role : {274, 275, 278, 279}) {
        QVERIFY(a.data(role).isValid());
        QVERIFY(!a.data(role).toBool());
    }
    // No call: no duration, no call marks.
    QVERIFY(!a.data(267).isValid());
    QVERIFY(!a.data(268).toBool());
    QVERIFY(!a.data(269).toBool());
    // Unknown roles, other columns and rows out of range.
    for (int role : {257, 259, 270, 276, 0})
        QVERIFY(!a.data(role).isValid());
    QVERIFY(!model.index(model.rowCount(), 0).data(256).isValid());
    QVERIFY(!model.index(-1, 0).data(256).isValid());
    QVERIFY(!model.data(model.index(0, 0).siblingAtColumn(1), 256).isValid());
}

void TestModelDialogs::currentCallRoles()
{
    crv::base::History* caller = rig_.listedUser(41, "Caller", 1700000000);
    crv::base::History* other = rig_.listedUser(42, "Other", 1700000000);
    ModelDialogs model(rig_.context.get(), 0);
    rig_.watch(&model);
    const QModelIndex a = model.index(caller->listRow(), 0);
    const QModelIndex b = model.index(other->listRow(), 0);
    // The call entity belongs to a process-wide manager, not to the rig, and the model reads its
    // state when a role is asked for. The test can therefore change the call and read the same
    // indexes again.
    crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
    QVERIFY(call);
    const crv::base::OrganizationPeerId key = caller->peer()->organizationPeerId();
    QCOMPARE(key.organizationId, ctxtest::kOrganization);

    // The last call was with the peer, but it is over.
    call->setIdentity(crv::CallId(key, 5));
    call->setState(crv::INACTIVE);
    QVERIFY(!a.data(267).isValid());
    QVERIFY(!a.data(268).toBool());
    QVERIFY(!a.data(269).toBool());

    call->setState(crv::CONNECTING);
    call->activate();
    // The duration may grow while the test runs, so the value from the model is held between two
    // readings taken just before and just after it.
    const int before = call->duration();
    const QVariant duration = a.data(267);
    const int after = call->duration();
    QVERIFY(duration.isValid());
    QVERIFY(duration.toInt() >= before && duration.toInt() <= after);
    QVERIFY(a.data(268).toBool());
    QVERIFY(a.data(269).toBool());
    QVERIFY(!b.data(267).isValid());
    QVERIFY(!b.data(268).toBool());

    // The same peer in another organisation is another peer.
    call->setIdentity(crv::CallId(key.organizationId + 1, key.peerId, 5));
    QVERIFY(!a.data(267).isValid());
    QVERIFY(!a.data(268).toBool());

    call->setIdentity(crv::CallId(key, 5));
    // The identity matches again, so it is the state alone that hides the duration: a call being
    // closed counts as over, like INACTIVE above.
    call->setState(crv::DISCONNECTING);
    QVERIFY(!a.data(267).isValid());
    // Drops the shared manager, so the identity and state set here do not carry over into the
    // tests that follow.
    crv::calls::CallsManager::deleteInstance();
}

void TestModelDialogs::comparatorRules_data()
{
    QTest::addColumn<DialogsComparator>("a");
    QTest::addColumn<DialogsComparator>("b");
    QTest::addColumn<bool>("aFirst");
    QTest::addColumn<bool>("bFirst");
    // As a signed byte 255 is -1. A default comparator has this peer type too.
    const qint8 none = static_cast<qint8>(255);
    // The fields are peer type, peer id, time, name and group. In each row the fields that should
    // not matter point the other way where possible: here the name "a" would put the second one
    // first, but the group is compared before it.
    QTest::newRow("lower group first") << DialogsComparator{0, 1, 100, "z", 0}
                                       << DialogsComparator{0, 1, 5, "a", 1} << true << false;
    // Outside group 0 the time field holds a position and sorts upwards, so 1 comes before 2. In
    // group 0 the larger time comes first. The higher id and the later name of the first one must
    // not count.
    QTest::newRow("section by position") << DialogsComparator{0, 9, 1, "z", 2}
                                         << DialogsComparator{0, 1, 2, "a", 2} << true << false;
    QTest::newRow("section, same position: equivalent")
        << DialogsComparator{0, 9, 1, "a", 3} << DialogsComparator{1, 1, 1, "b", 3} << false
        << false;
    QTest::newRow("histories newest first")
        << DialogsComparator{0, 9, 200, "z", 0} << DialogsComparator{0, 1, 100, "a", 0} << true
        << false;
    // By character code "Bob" would come first, since capitals precede small letters. Ignoring
    // case puts "anna" first, even though its id is the higher one.
    QTest::newRow("same second, name ignoring case")
        << DialogsComparator{0, 9, 100, "anna", 0} << DialogsComparator{0, 1, 100, "Bob", 0} << true
        << false;
    QTest::newRow("same name, lower type first")
        << DialogsComparator{0, 9, 100, "Ann", 0} << DialogsComparator{1, 1, 100, "ann", 0} << true
        << false;
    // -1 sorts before 0. Read as unsigned the type would be 255 and come last, and the expected
    // result would turn round.
    QTest::newRow("type compared signed") << DialogsComparator{none, 9, 100, "", 0}
                                          << DialogsComparator{0, 1, 100, "", 0} << true << false;
    QTest::newRow("same type, lower id first")
        << DialogsComparator{2, -5, 100, "x", 0} << DialogsComparator{2, 3, 100, "x", 0} << true
        << false;
    QTest::newRow("identical") << DialogsComparator{2, 3, 100, "x", 0}
                               << DialogsComparator{2, 3, 100, "x", 0} << false << false;
}

void TestModelDialogs::comparatorRules()
{
    QFETCH(DialogsComparator, a);
    QFETCH(DialogsComparator, b);
    QFETCH(bool, aFirst);
    QFETCH(bool, bFirst);
    // Asking in both directions tells "equivalent" from "after": both answers false means that
    // neither comes first, and both true would break the strict ordering that sorting relies on.
    QCOMPARE(a < b, aFirst);
    QCOMPARE(b < a, bFirst);
}

void TestModelDialogs::comparatorAsMetaType()
{
    ModelDialogs model(nullptr, 0);  // registers the type
    const QMetaType type = QMetaType::fromName("crv::DialogsComparator");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<DialogsComparator>());
    const QVariant newer = QVariant::fromValue(DialogsComparator{0, 1, 200, "a", 0});
    const QVariant older = QVariant::fromValue(DialogsComparator{0, 1, 100, "a", 0});
    // "Less" means earlier in the list, not older: the key with time 200 sorts before the one with
    // time 100.
    QCOMPARE(QVariant::compare(newer, older), QPartialOrdering::Less);
    QCOMPARE(QVariant::compare(older, newer), QPartialOrdering::Greater);
    // An invalid value converts to the default comparator.
    const DialogsComparator fallback = DialogsComparator::fromVariant(QVariant());
    QCOMPARE(fallback.peerType, static_cast<qint8>(255));
    QCOMPARE(fallback.peerId, qint64(0));
    QCOMPARE(fallback.time, 0);
    QVERIFY(fallback.name.isEmpty());
    QCOMPARE(fallback.group, 0);
    QCOMPARE(DialogsComparator::fromVariant(QVariant(QStringLiteral("x"))).peerType,
             static_cast<qint8>(255));
    QCOMPARE(DialogsComparator::fromVariant(older).time, 100);
}

void TestModelDialogs::proxyHidesUnlistedRows()
{
    rig_.listedUser(41, "First", 1700000000);
    rig_.person(42, "Second");
    crv::base::History* unlisted = rig_.historyOf(user(42));
    ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    rig_.watch(&proxy);
    rig_.watch(proxy.dialogs());
    // The bookmarks history and user 42 are not listed.
    QCOMPARE(listrig::peerIds(proxy), QList<PeerId>{user(41)});
    // listRow() is a row of the model, not of the proxy, so it goes through mapFromSource(). A row
    // that is filtered out maps to an invalid index.
    QCOMPARE(proxy.mapFromSource(proxy.sourceIndexAt(unlisted->listRow())).isValid(), false);
    // Listing it shows it, in time order.
    unlisted->setLastMessageTime(1700000500);
    unlisted->setLoaded();
    QTRY_COMPARE_WITH_TIMEOUT(listrig::peerIds(proxy), (QList<PeerId>{user(42), user(41)}), kWait);
    QCOMPARE(proxy.mapFromSource(proxy.sourceIndexAt(unlisted->listRow())).row(), 0);
}

void TestModelDialogs::pickModePutsBookmarksFirst()
{
    rig_.listedUser(41, "First", 1700000000);
    rig_.listedUser(42, "Second", 1700000100);
    ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    rig_.watch(&proxy);
    const PeerId bookmarks{PeerId::Bookmarks, 1};
    QCOMPARE(listrig::peerIds(proxy), (QList<PeerId>{user(42), user(41)}));
    proxy.setMode(true);
    // Pick mode shows the bookmarks although they are not listed, and puts them on top whatever
    // their time. Leaving the mode hides them again.
    QCOMPARE(listrig::peerIds(proxy), (QList<PeerId>{bookmarks, user(42), user(41)}));
    proxy.setMode(false);
    QCOMPARE(listrig::peerIds(proxy), (QList<PeerId>{user(42), user(41)}));
    // Listed, it goes back to its place by time.
    crv::base::History* saved = rig_.model()->history(bookmarks, false);
    // This time lies between user 41 at 1700000000 and user 42 at 1700000100, so by time the
    // bookmarks belong in the middle. Pick mode must still lift them to the top afterwards.
    saved->setLastMessageTime(1700000050);
    saved->setLoaded();
    QTRY_COMPARE_WITH_TIMEOUT(listrig::peerIds(proxy),
                              (QList<PeerId>{user(42), bookmarks, user(41)}), kWait);
    proxy.setMode(true);
    QCOMPARE(listrig::peerIds(proxy), (QList<PeerId>{bookmarks, user(42), user(41)}));
}

void TestModelDialogs::sameSecondSortsByName()
{
    rig_.listedUser(41, "Bob", 1700000000);
    rig_.listedUser(42, "anna", 1700000000);
    rig_.listedUser(43, "Carl", 1699999999);
    ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    rig_.watch(&proxy);
    // Users 41 and 42 share a second and were made in the order "Bob", "anna", so neither the time
    // nor the order of creation can give this result.
    QCOMPARE(listrig::peerIds(proxy), (QList<PeerId>{user(42), user(41), user(43)}));
}

void TestModelDialogs::changesKeepTheFullSortOrder_data()
{
    QTest::addColumn<bool>("drafts");
    QTest::newRow("last messages") << false;
    // A server draft alone dates the activity of its row.
    QTest::newRow("server drafts too") << true;
}

// After a random series of activity changes, ties included, the proxy shows
// the order that a fresh sort of the same histories gives.
void TestModelDialogs::changesKeepTheFullSortOrder()
{
    QFETCH(bool, drafts);
    // Only the current context reports changes of its histories.
    rig_.makeCurrent(true);
    // The fixed seed makes each run go through the same steps, so a failure can be repeated.
    QRandomGenerator random(7);
    QList<crv::base::History*> histories;
    // "Bob" and "bob" are equal when case is ignored, so at the same second such histories are
    // decided by the last key, the peer id.
    const QStringList names{QStringLiteral("anna"), QStringLiteral("Bob"), QStringLiteral("bob"),
                            QStringLiteral("Carl"), QStringLiteral("dora")};
    for (int i = 0; i < 40; ++i)
        histories.append(rig_.listedUser(100 + i, names.at(i % names.size()),
                                         1700000000 + int(random.bounded(8)) * 10));
    ModelDialogsProxy proxy(rig_.context.get(), 0, nullptr);
    rig_.watch(&proxy);
    int newest = 1700000100;
    for (int step = 0; step < 120; ++step) {
        crv::base::History* history = histories.at(int(random.bounded(histories.size())));
        // Often the same second as another history, so ties are decided by name.
        const int time =
            random.bounded(3) == 0 ? ++newest : 1700000000 + int(random.bounded(12)) * 10;
        if (drafts && random.bounded(2) == 0)
            history->setServerDraft(
                std::make_unique<crv::base::DraftMessage>(QStringLiteral("draft"), time));
        else
            history->setLastMessageTime(time);
        // Delivers the events posted by this change at once, so the proxy has moved the row before
        // the next step and handles the changes one by one.
        QCoreApplication::sendPostedEvents();
        // The comparison is made after steps 9, 19 and so on up to 119, twelve times in all. The
        // steps between them let errors of single moves add up.
        if (step % 10 != 9)
            continue;
        // The long-lived proxy moved its rows one change at a time, while this one sorts all of
        // them from the start. Any difference is a row that was left in the wrong place.
        ModelDialogsProxy fresh(rig_.context.get(), 0, nullptr);
        QCOMPARE(listrig::peerIds(proxy), listrig::peerIds(fresh));
        QList<DialogsComparator> keys;
        for (int row = 0; row < proxy.rowCount(); ++row)
            keys.append(
                DialogsComparator::fromVariant(proxy.index(row, 0).data(crv::ComparatorRole)));
        // Needed besides the comparison above, which would also pass if both proxies were wrong in
        // the same way. This checks the shown order against the comparator itself.
        QVERIFY(std::is_sorted(keys.begin(), keys.end()));
    }
}

// Supplies main() with an application object, which the timers and posted events in these tests
// need.
QTEST_MAIN(TestModelDialogs)
#include "tst_modeldialogs.moc"
