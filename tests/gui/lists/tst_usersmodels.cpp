// The users models and their proxies over a real context on loopback: the
// context's shared models, rows kept in step with the context's model, the
// server search section with its paging, the sort key, and the six proxies'
// filters and flags.

#include "listrig.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/lists/userscomparator.h"
#include "tests/support/logrecorder.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using crv::ModelContacts;
using crv::ModelUsers;
using crv::ModelUsersSearch;
using crv::UsersComparator;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using namespace listrig;

namespace {

// The user ids of the rows, "-" for the separator.
QStringList ids(const QAbstractItemModel& model)
{
    // Reads through the roles alone, so it serves the users models and their proxies alike: 278 is
    // true for the separator and 287 holds the user's id. A contact 10 above a found user 60 gives
    // "10", "-", "60".
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        out.append(at.data(278).toBool() ? QStringLiteral("-")
                                         : QString::number(at.data(287).toLongLong()));
    }
    return out;
}

}  // namespace

// The tests put users into the context's model, let the models follow, and compare whole lists
// from ids(), so that a wrong order, a missing row and a double one all fail the same check.
// Changes and answers can arrive through the event loop, so such lists are polled for up to kWait;
// where a handler is called directly, the result is read at once. Each slot has its own begin()
// and end() of the rig, and the shared models live no longer than that.
class TestUsersModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void contextHoldsTheModels();
    void rowsFollowTheContextModel();
    void unknownUserWritesAWarning();
    void roles();
    void searchPages();
    void emptyPageFetchesTheNext();
    void clearingTheQueryResetsOnce();
    void searchErrorKeepsTheRows();
    void separatorRow();
    void comparator_data();
    void comparator();
    void userComingOnlineMovesToTheTop();
    void renamedUserMoves_data();
    void renamedUserMoves();
    void proxyOrderFollowsTheKeys();
    void foundRowFollowsItsUser_data();
    void foundRowFollowsItsUser();
    void onlineTimeRunsOut();
    void lastSeenTextsAge();

    void contactsFilter_data();
    void contactsFilter();
    void excludedIdsAlsoInTheServerSection();
    void letterCase();
    void markedLettersInEitherForm_data();
    void markedLettersInEitherForm();
    void directMatchingAgreesWithTheBase_data();
    void directMatchingAgreesWithTheBase();
    void addMembersMarksMembers();
    void adminsAndMembers();
    void otherConversationChangesNothing();
    void nullConversationEmptiesAndDetaches();
    void blockedAndPeopleSearch();

private:
    // Users 10..13 in the context's model, with the search section filled by
    // "Found" 60 and 61 when asked.
    void addPeople();
    // Not kept in a member: the model is gone after end(), and the next begin() brings another.
    ModelUsersSearch* usersSearch() const { return rig_.context->models()->usersSearch(); }
    void fillSearch();
    // A people search for "found": the server section's 60 and 61 only.
    void findOnlyFound(crv::ModelPeopleSearch& search);

    ListRig rig_;
};

void TestUsersModels::initTestCase()
{
    // Before the rig makes its first context, since the context's shared models are what these
    // tests are about.
    crv::registerContextModels();
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestUsersModels::cleanupTestCase()
{
    rig_.finish();
    crv::unregisterContextModels();
}

void TestUsersModels::init()
{
    rig_.begin();
}

void TestUsersModels::cleanup()
{
    // Before end(), as some of the watched models belong to the context that it destroys.
    rig_.unwatch();
    rig_.end();
}

void TestUsersModels::addPeople()
{
    // Carol comes first and alice is in lower case, so that sorting shows: the shared model keeps
    // 12, 10, 11, 13, a proxy gives 10, 11, 12, 13, and a comparison by plain character codes
    // would put alice last.
    rig_.person(12, "Carol", "carol", true);
    rig_.person(10, "alice", "", true);
    rig_.person(11, "Bob", "bobby", true);
    crv::base::RVUser* dan = rig_.person(13, "Dan", "dan");
    // Dan is no contact but a public one, which gives the two filter flags of the contacts proxy
    // something to tell apart.
    dan->setContactLinkFlag2(true);
}

void TestUsersModels::fillSearch()
{
    // The store has to hold the users before the request goes out, or the answer could miss them.
    rig_.store->setUsers(people({60, 61}));
    usersSearch()->search("Found");
    // Only the end of the list is compared, because the found users also join the listed ones: 60
    // and 61 stand before the separator as well as after it, and the rows in front differ from
    // test to test.
    QTRY_VERIFY_WITH_TIMEOUT(ids(*usersSearch()).join(",").endsWith("-,60,61"), kWait);
}

void TestUsersModels::findOnlyFound(crv::ModelPeopleSearch& search)
{
    rig_.store->setUsers(people({60, 61}));
    rig_.watch(&search);
    search.search("found");
    // A failed wait returns from this helper alone, so callers look at currentTestFailed() before
    // they go on.
    QTRY_COMPARE_WITH_TIMEOUT(ids(search), (QStringList{"-", "60", "61"}), kWait);
}

void TestUsersModels::contextHoldsTheModels()
{
    crv::base::ContextModels* models = rig_.context->models();
    QVERIFY(models);
    // These pointers turn null when the models are destroyed, which is how the end of the context
    // is seen below.
    QPointer<ModelUsers> users = models->users();
    QPointer<ModelUsersSearch> search = models->usersSearch();
    QVERIFY(users);
    QVERIFY(search);
    // With no parent object to delete them, the models must still go away together with the
    // context.
    QVERIFY(!users->parent());
    QVERIFY(!search->parent());
    QCOMPARE(users->context(), rig_.context.get());
    QCOMPARE(search->context(), rig_.context.get());
    // The own user was added after the models were made.
    QCOMPARE(ids(*users), QStringList{"100"});
    rig_.end();
    QVERIFY(!users);
    QVERIFY(!search);
    // The test ended the context itself; cleanup() needs one that it can end.
    rig_.begin();
}

void TestUsersModels::rowsFollowTheContextModel()
{
    addPeople();
    // A model made now reads the users by ascending id.
    ModelUsers users(rig_.context.get(), nullptr);
    rig_.watch(&users);
    // The order by id comes from reading the users that were already there. The shared model,
    // which saw them arrive, has them in the order of their arrival.
    QCOMPARE(ids(users), (QStringList{"10", "11", "12", "13", "100"}));
    QSignalSpy inserted(&users, &QAbstractItemModel::rowsInserted);
    rig_.person(5, "Eve");
    // The second call changes the user who is there already, so there is one insertion. The new
    // row goes to the end, after 100, because the users model itself does not sort.
    rig_.person(5, "Eve again");
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(ids(users), (QStringList{"10", "11", "12", "13", "100", "5"}));
    // The same announcement again, sent directly: a user who has a row gets no second one.
    users.onUserAdded(rig_.model()->user(5));
    QCOMPARE(inserted.size(), 1);

    // In the search model a new user lands just before the separator.
    fillSearch();
    ModelUsersSearch* search = usersSearch();
    QSignalSpy searchInserted(search, &QAbstractItemModel::rowsInserted);
    rig_.person(7, "Gina");
    QCOMPARE(searchInserted.size(), 1);
    // The shared model had the own user first, then the others as added.
    QCOMPARE(ids(*search),
             (QStringList{"100", "12", "10", "11", "13", "5", "60", "61", "7", "-", "60", "61"}));
    // Eight listed users fill the rows 0 to 7, so the new one takes row 8, where the separator
    // was, and the separator moves on to row 9.
    QCOMPARE(searchInserted.at(0).at(1).toInt(), 8);

    // A context reset empties the models.
    QSignalSpy reset(&users, &QAbstractItemModel::modelReset);
    rig_.context->reset();
    // The number of resets is left open; what counts is that both models end up empty.
    QVERIFY(reset.size() >= 1);
    QCOMPARE(users.rowCount(), 0);
    QCOMPARE(search->rowCount(), 0);
    // The query goes along with the rows, so no old search is left to be continued.
    QVERIFY(search->searcher().query().isEmpty());
}

void TestUsersModels::unknownUserWritesAWarning()
{
    ModelUsers users(rig_.context.get(), nullptr);
    rig_.watch(&users);
    // Made without the announcement that gives a user a row, so the model has nothing to repaint
    // for 77.
    crv::base::RVUser* stranger = rig_.model()->findOrCreateUser(77);
    QSignalSpy changed(&users, &QAbstractItemModel::dataChanged);
    testsupport::LogRecorder log;
    users.onPeerUpdated(stranger, 0x40);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains("WARN"), qPrintable(log.lines().first()));
    QVERIFY(log.lines().first().contains("ModelUsers::onPeerUpdated() user not found"));

    // A known user repaints its row; a null peer every row; a chat nothing.
    users.onPeerUpdated(rig_.model()->user(ctxtest::kSelfId), 0x40);
    users.onPeerUpdated(nullptr, 0);
    users.onPeerUpdated(rig_.model()->findOrCreateChat(5), 0x800);
    // One signal for the own user's row and one for the null peer; the chat adds none. The log
    // still holds just the warning about the stranger.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(log.lines().size(), 1);
    // A model without a context has no rows, so there is no range to announce even when every peer
    // is meant.
    ModelUsers empty(nullptr, nullptr);
    QSignalSpy none(&empty, &QAbstractItemModel::dataChanged);
    empty.onPeerUpdated(nullptr, 0);
    QCOMPARE(none.size(), 0);
}

void TestUsersModels::roles()
{
    addPeople();
    fillSearch();
    ModelUsersSearch* search = usersSearch();
    rig_.watch(search);
    QCOMPARE(ids(*search),
             (QStringList{"100", "12", "10", "11", "13", "60", "61", "-", "60", "61"}));
    const QModelIndex alice = search->index(2, 0);
    QCOMPARE(alice.data(256).value<PeerId>(), user(10));
    QCOMPARE(alice.data(259).value<void*>(), static_cast<void*>(rig_.model()->user(10)));
    QCOMPARE(alice.data(262), QVariant(false));
    QCOMPARE(alice.data(265).toString(), QStringLiteral("alice @"));
    // This is the text the filter looks in: the name, a space, the mark and the alias. The mark
    // stays when the alias is empty, so "alice @" can be typed as a filter too.
    QCOMPARE(alice.data(274), QVariant(false));
    QCOMPARE(alice.data(286), QVariant(true));
    QCOMPARE(alice.data(287), QVariant::fromValue(qint64(10)));
    // A user without an alias answers with a null string and not with a lone "@".
    QVERIFY(alice.data(288).toString().isNull());
    QVERIFY(!alice.data(Qt::DisplayRole).isValid());
    QCOMPARE(search->index(3, 0).data(288).toString(), QStringLiteral("@bobby"));
    QCOMPARE(search->index(3, 0).data(265).toString(), QStringLiteral("Bob @bobby"));

    // Seven listed rows and the separator come first, so row 8 is the first found user.
    const QModelIndex found = search->index(8, 0);
    QCOMPARE(found.data(287), QVariant::fromValue(qint64(60)));
    QCOMPARE(found.data(274), QVariant(true));
    // Invalid and not false: a found row leaves these roles unanswered, whereas alice's listed row
    // answers 262 with false and 286 with true.
    QVERIFY(!found.data(262).isValid());
    QVERIFY(!found.data(286).isValid());
    QVERIFY(!found.data(288).isValid());
    const UsersComparator key = UsersComparator::fromVariant(search->index(9, 0).data(264));
    // The weight of a found row is its place in the answer, counted from 0: 61 came second. This
    // is what keeps the server's order through the sorting.
    QCOMPARE(key.weight, qint64(1));
    QCOMPARE(key.id, qint64(61));
    QVERIFY(key.isSearchResult);
    QCOMPARE(QMetaType::fromName("crv::UsersComparator"), QMetaType::fromType<UsersComparator>());
}

void TestUsersModels::searchPages()
{
    addPeople();
    ModelUsersSearch* search = usersSearch();
    // No model tester here: it would fetch the next pages itself.
    rig_.store->setUsers(people({60, 61, 62, 63, 64, 65, 66}));
    QSignalSpy inserted(search, &QAbstractItemModel::rowsInserted);
    search->search("@Found");
    QTRY_VERIFY_WITH_TIMEOUT(ids(*search).contains("-"), kWait);
    // The five found users joined the listed rows one by one as the
    // context's model announced them; then the separator and the page came
    // in one insertion.
    QCOMPARE(inserted.last().at(1).toInt(), 10);
    // The own user, four people and five found users fill the rows 0 to 9. The separator is then
    // row 10 and the first page rows 11 to 15.
    QCOMPARE(inserted.last().at(2).toInt(), 15);
    QVERIFY(search->canFetchMore({}));
    inserted.clear();
    search->fetchMore({});
    // Twelve listed users (the own one, four people, seven found), the separator, and seven found
    // rows make 20.
    QTRY_COMPARE_WITH_TIMEOUT(search->rowCount(), 12 + 1 + 7, kWait);
    // The "@" typed in front is not part of what is sent.
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).at(0).query,
             QStringLiteral("Found"));
    // The second page: only its users, after the last found user.
    QCOMPARE(inserted.last().at(1).toInt(), 12 + 5 + 1);
    // The last two found users joined the listed ones first and pushed the separator to row 12.
    // The first page then lies in rows 13 to 17, and the new users come in at 18 and 19.
    QCOMPARE(inserted.last().at(2).toInt(), 12 + 5 + 2);
    QVERIFY(!search->canFetchMore({}));
}

void TestUsersModels::emptyPageFetchesTheNext()
{
    ModelUsersSearch* search = usersSearch();
    // No model tester here: it would fetch the next pages itself.
    rig_.store->setUsers(people({60, 61, 62, 63, 64, 65}));
    search->search("Found");
    QTRY_VERIFY_WITH_TIMEOUT(ids(*search).contains("-"), kWait);
    QVERIFY(search->canFetchMore({}));
    // The base for the count below: up to here only the first page has been asked for.
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).size(), 1);
    const int rows = search->rowCount();
    QSignalSpy inserted(search, &QAbstractItemModel::rowsInserted);
    // An answer without users that still promises more. There is no row to add, and so nothing
    // that would make a view ask again; the model itself has to request the next page.
    search->onUsersFound({}, true);
    QCOMPARE(search->rowCount(), rows);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(tl::search::TLPSearchUsers::kTypeId).size(), 2, kWait);
    // Five users came with the first page and none with the empty one, so the next request starts
    // at 5 and brings the sixth and last.
    QCOMPARE(rig_.requests(tl::search::TLPSearchUsers::kTypeId).at(1).offset, 5);
    QTRY_VERIFY_WITH_TIMEOUT(!search->canFetchMore({}), kWait);
}

void TestUsersModels::clearingTheQueryResetsOnce()
{
    addPeople();
    fillSearch();
    ModelUsersSearch* search = usersSearch();
    rig_.watch(search);
    QSignalSpy reset(search, &QAbstractItemModel::modelReset);
    QSignalSpy removed(search, &QAbstractItemModel::rowsRemoved);
    search->search(QString());
    // The separator and the found rows go in one reset; taking them out row by row would show up
    // in the other spy.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(removed.size(), 0);
    // 60 and 61 stay as listed users, because the context's model knows them since the search.
    QCOMPARE(ids(*search), (QStringList{"100", "12", "10", "11", "13", "60", "61"}));
}

void TestUsersModels::searchErrorKeepsTheRows()
{
    addPeople();
    ModelUsersSearch* search = usersSearch();
    rig_.store->setUsers(people({60, 61, 62, 63, 64, 65}));
    // Set up before the search starts: the first page still comes through, and the request for the
    // second gets the error.
    rig_.store->failNext(tl::search::TLPSearchUsers::kTypeId,
                         ctxtest::bytesOf(tl::TL_errorNotFound()), 1, 1);
    testsupport::LogRecorder log;
    search->search("Found");
    QTRY_VERIFY_WITH_TIMEOUT(ids(*search).contains("-"), kWait);
    QVERIFY(search->canFetchMore({}));
    // Taken before the failing request, to show that neither the separator nor the first page is
    // lost.
    const QStringList shown = ids(*search);
    search->fetchMore({});
    // The error ends the paging. If more were still promised, a view would go on asking for the
    // page that failed.
    QTRY_VERIFY_WITH_TIMEOUT(!search->canFetchMore({}), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().join("\n").contains("search::users"), kWait);
    QCOMPARE(ids(*search), shown);
}

void TestUsersModels::separatorRow()
{
    addPeople();
    fillSearch();
    ModelUsersSearch* search = usersSearch();
    // Five listed users and the two found ones that joined them fill the rows 0 to 6.
    const QModelIndex separator = search->index(7, 0);
    QCOMPARE(separator.data(278), QVariant(true));
    // Without these flags neither a click nor the keyboard can make the separator the chosen row.
    QCOMPARE(separator.flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled), Qt::ItemFlags());
    QVERIFY(search->index(8, 0).flags() & Qt::ItemIsSelectable);
    // Goes through every role number in the range, so that a role which begins to answer for the
    // separator is noticed, and not only those known today.
    for (int role = 256; role <= 300; ++role) {
        const bool answered = separator.data(role).isValid();
        QCOMPARE(answered, role == 264 || role == 274 || role == 278);
    }
    QCOMPARE(separator.data(274), QVariant(true));
    const UsersComparator key = UsersComparator::fromVariant(separator.data(264));
    // A weight of -1 lies before 0, the place of the first found user, and so puts the separator
    // at the head of its section.
    QCOMPARE(key.weight, qint64(-1));
    QVERIFY(key.isSearchResult);
    QVERIFY(key < UsersComparator::fromVariant(search->index(8, 0).data(264)));
}

void TestUsersModels::comparator_data()
{
    QTest::addColumn<UsersComparator>("a");
    QTest::addColumn<UsersComparator>("b");
    // One row tests both directions: less is the result of a < b and greater that of b < a. Both
    // false means that neither key goes first.
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("greater");
    using C = UsersComparator;
    // The fields are the id, the weight, the name and the search flag. Where it can, a row lets
    // the weaker fields point the other way: id 9 and "z" would put this key last, but the flag is
    // looked at first.
    QTest::newRow("listed before found")
        << C(9, 0, "z", false) << C(1, -1, "a", true) << true << false;
    QTest::newRow("found by position") << C(9, 0, "z", true) << C(1, 1, "a", true) << true << false;
    QTest::newRow("separator first") << C(0, -1, "", true) << C(1, 0, "a", true) << true << false;
    // The ids and names differ, and still neither is less: inside the search section nothing but
    // the position counts.
    QTest::newRow("equal positions unordered")
        << C(1, 2, "a", true) << C(2, 2, "b", true) << false << false;
    // Among listed users the larger weight goes first, 200 before 100, the opposite of the found
    // rows, where position 0 goes before 1.
    QTest::newRow("recent status first")
        << C(9, 200, "z", false) << C(1, 100, "a", false) << true << false;
    // An unknown status has weight 0, and the rule of the larger weight first puts it behind every
    // known one.
    QTest::newRow("unknown status last")
        << C(1, 0, "a", false) << C(9, 5, "z", false) << false << true;
    QTest::newRow("name ignoring case")
        << C(9, 5, "alice", false) << C(1, 5, "Bob", false) << true << false;
    // "Bob" and "bob" are equal when case is ignored, so the id decides. Two users of the same
    // name thus keep a fixed order from one sort to the next.
    QTest::newRow("same name by id")
        << C(1, 5, "Bob", false) << C(2, 5, "bob", false) << true << false;
    QTest::newRow("equal") << C(1, 5, "Bob", false) << C(1, 5, "Bob", false) << false << false;
}

void TestUsersModels::comparator()
{
    QFETCH(UsersComparator, a);
    QFETCH(UsersComparator, b);
    QFETCH(bool, less);
    QFETCH(bool, greater);
    QCOMPARE(a < b, less);
    QCOMPARE(b < a, greater);
    // The registered type compares through the variant as well.
    UsersComparator::registerMetaType();
    // The key also travels as a role value, so the order has to hold when two variants are
    // compared. Without a known comparison for the type the result would be unordered, never Less.
    const QPartialOrdering order =
        QVariant::compare(QVariant::fromValue(a), QVariant::fromValue(b));
    QCOMPARE(order == QPartialOrdering::Less, less);
}

void TestUsersModels::userComingOnlineMovesToTheTop()
{
    addPeople();
    ModelContacts contacts(usersSearch(), nullptr);
    rig_.watch(&contacts);
    QCOMPARE(ids(contacts), (QStringList{"10", "11", "12", "13"}));
    QSignalSpy reset(&contacts, &QAbstractItemModel::modelReset);
    crv::base::RVUser* carol = rig_.model()->user(12);
    // The status time is the listed user's weight. Carol's becomes larger than that of the three
    // users without a status, and she goes from row 2 to the top.
    carol->setStatus(2000000000);
    // Changing the user tells nobody; the row moves once the context announces the change.
    rig_.context->peerUpdated(carol, 0x40);
    QTRY_COMPARE_WITH_TIMEOUT(ids(contacts), (QStringList{"12", "10", "11", "13"}), kWait);
    // A reset would give the same order, but a view would lose its selection and its place in the
    // list.
    QCOMPARE(reset.size(), 0);
}

void TestUsersModels::renamedUserMoves_data()
{
    QTest::addColumn<bool>("everyPeer");
    QTest::newRow("from the server") << false;
    QTest::newRow("change of every peer") << true;
}

// The rows keep their sort keys between changes of their users: a new name
// moves the row once the change is announced, also after the key was kept.
void TestUsersModels::renamedUserMoves()
{
    QFETCH(bool, everyPeer);
    // The names run against the ids: Walt, xena, Yara is 23, 22, 21. A comparison that minds the
    // case would give 23, 21, 22, so neither that nor an order by id passes.
    rig_.person(21, "Yara", "", true);
    rig_.person(22, "xena", "", true);
    rig_.person(23, "Walt", "", true);
    QSignalSpy changed(usersSearch(), &QAbstractItemModel::dataChanged);
    // A proxy made before the users' changes are announced sorts them by
    // the names they have by now.
    ModelContacts contacts(usersSearch(), nullptr);
    rig_.watch(&contacts);
    QCOMPARE(ids(contacts), (QStringList{"23", "22", "21"}));
    // Lets the announcements of the three new users through first, so that the rename below is the
    // only change still to come. The order must be the same before and after them.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWait);
    QCOMPARE(ids(contacts), (QStringList{"23", "22", "21"}));

    if (everyPeer) {
        rig_.model()->user(22)->setFirstName("Abel");
        rig_.model()->user(21)->setFirstName("ben");
        // Neither rename is announced on its own. The null peer stands for all of them, so every
        // kept key has to be read again: Abel, ben, Walt is 22, 21, 23.
        rig_.context->peerUpdated(nullptr, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ids(contacts), (QStringList{"22", "21", "23"}), kWait);
        return;
    }
    // The server's answer to a search carries the new name.
    rig_.store->setUsers({person(22, "Abel", "", true)});
    usersSearch()->search("Abel");
    // User 22 appears twice: as a contact, moved to the top by the new name, and as the one found
    // row behind the separator.
    QTRY_COMPARE_WITH_TIMEOUT(ids(contacts), (QStringList{"22", "23", "21", "-", "22"}), kWait);
    QCOMPARE(rig_.model()->user(22)->name(), QStringLiteral("Abel"));
}

// Whatever way the proxies read the keys, their order is that of the role
// values: status times with ties, names in both letter cases, the search
// section.
void TestUsersModels::proxyOrderFollowsTheKeys()
{
    const QStringList names{"bob", "Bob", "alice", "Carl", "carl", "dave", "Eve", "eve"};
    // The status at each place belongs to the name at the same place; the user's id is 30 plus
    // that place.
    const qint32 statuses[] = {0, 1700000000, 1700000000, 0, 1600000000, 1700000000, 0, 0};
    QSignalSpy changed(usersSearch(), &QAbstractItemModel::dataChanged);
    ModelContacts contacts(usersSearch(), nullptr);
    rig_.watch(&contacts);
    for (int i = 0; i < names.size(); ++i) {
        crv::base::RVUser* added = rig_.person(30 + i, names.at(i), "", true);
        added->setStatus(statuses[i]);
        rig_.context->peerUpdated(added, 0x40);
    }
    // The changes re-place the rows one by one.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWait);
    fillSearch();

    // The same rows sorted by their role 264 values.
    const auto byRoleValues = [&] {
        // A second way to the same order: the source rows are sorted by what role 264 answers,
        // with nothing taken from the proxy's own sorting.
        QList<QModelIndex> rows;
        for (int row = 0; row < contacts.rowCount(); ++row)
            rows.append(contacts.mapToSource(contacts.index(row, 0)));
        // std::sort is not stable, but no two keys here are equal: listed rows differ at least by
        // id and found rows by position. There is only one possible result.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
            return UsersComparator::fromVariant(a.data(264)) <
                   UsersComparator::fromVariant(b.data(264));
        });
        QStringList out;
        for (const QModelIndex& at : rows)
            out.append(at.data(278).toBool() ? QStringLiteral("-")
                                             : QString::number(at.data(287).toLongLong()));
        return out;
    };
    // The latest status comes first, with alice, Bob and dave tied on it and put in order by name:
    // 32, 31, 35. Then carl alone with the older status: 34. The users without a status follow by
    // name: bob, Carl, and Eve before eve by id: 30, 33, 36, 37. The search section closes the
    // list.
    const QStringList expected{"32", "31", "35", "34", "30", "33", "36", "37", "-", "60", "61"};
    QCOMPARE(byRoleValues(), expected);
    QCOMPARE(ids(contacts), expected);
    // A full sort again, over the kept keys.
    contacts.invalidate();
    QCOMPARE(ids(contacts), expected);
}

void TestUsersModels::foundRowFollowsItsUser_data()
{
    QTest::addColumn<qint64>("status");
    const qint64 now = crv::appClock()->serverTime();
    // Ten seconds ago is over and reads as offline, an hour ahead as online. Both are taken from
    // the server's clock and not from the computer's own.
    QTest::newRow("goes offline") << now - 10;
    QTest::newRow("comes online") << now + 3600;
}

// The people search shows a found user who is no contact only in its
// server section: a change of that user (its status, for the online dot and
// the status line) draws the found row again, as it does the listed row.
void TestUsersModels::foundRowFollowsItsUser()
{
    QFETCH(qint64, status);
    addPeople();
    crv::ModelPeopleSearch people(rig_.context.get(), nullptr);
    findOnlyFound(people);
    if (QTest::currentTestFailed())
        return;
    // Made after the search has been answered, so only what follows the status change is counted.
    QSignalSpy changed(&people, &QAbstractItemModel::dataChanged);
    crv::base::RVUser* found = rig_.model()->user(61);
    found->setStatus(qint32(status));
    rig_.context->peerUpdated(found, 0x40);
    // The separator is row 0 and user 60 row 1, so 61 is row 2. A signal may cover several rows,
    // so any range that contains row 2 will do.
    const auto foundRowChanged = [&] {
        for (const QList<QVariant>& args : changed) {
            const int first = args.at(0).toModelIndex().row();
            const int last = args.at(1).toModelIndex().row();
            if (first <= 2 && 2 <= last)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(foundRowChanged(), kWait);
    // The row is drawn again but keeps its place: found rows are ordered by position, whatever the
    // status.
    QCOMPARE(people.index(2, 0).data(287).toLongLong(), qint64(61));
}

// A user's online time runs out with nothing heard about it (its client
// went away): its rows, the found one of the people search too, are drawn
// again once the status says offline, for the dot and the status line.
void TestUsersModels::onlineTimeRunsOut()
{
    addPeople();
    crv::ModelPeopleSearch people(rig_.context.get(), nullptr);
    findOnlyFound(people);
    if (QTest::currentTestFailed())
        return;
    crv::base::RVUser* leaving = rig_.model()->user(61);
    const qint32 now = crv::appClock()->serverTime();
    // 61 has two seconds left and 60 an hour, so only 61 can run out while the test waits.
    leaving->setStatus(now + 2);
    rig_.model()->user(60)->setStatus(now + 3600);
    rig_.context->peerUpdated(leaving, 0x40);
    // The proxy rows drawn again once the status said offline.
    QStringList drawnOffline;
    connect(&people, &QAbstractItemModel::dataChanged, &people,
            [&](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    // The separator leaves role 259 unanswered, which reads as a null pointer,
                    // hence the check below.
                    const auto* user = static_cast<const crv::base::RVUser*>(
                        people.index(row, 0).data(259).value<void*>());
                    if (user && !user->isOnline())
                        drawnOffline.append(QString::number(user->id()));
                }
            });
    // The list must hold 61 exactly once: 60 is still online and is never recorded, and a second
    // drawing would add another entry.
    QTRY_COMPARE_WITH_TIMEOUT(drawnOffline, QStringList{"61"}, kWait);
    // With 61 done, the timer is set to the next end, that of 60, about 3598 seconds away. The
    // bound of 3500 leaves a slow run some 98 seconds.
    QVERIFY(people.usersSearch()->onlineRunOut().timer().interval() > 3500 * 1000);
}

// A last-seen text ages with the clock and nothing is heard about it: while
// a listed user shows one, the rows are drawn again every 15 s, in their
// order; with no last-seen text left the timer stops.
void TestUsersModels::lastSeenTextsAge()
{
    addPeople();
    ModelContacts contacts(usersSearch(), nullptr);
    rig_.watch(&contacts);
    const QTimer& timer = usersSearch()->lastSeenTimer();
    QVERIFY(!timer.isActive());
    crv::base::RVUser* bob = rig_.model()->user(11);
    // Thirty seconds ago gives a last-seen text, the kind that changes as time passes.
    bob->setStatus(crv::appClock()->serverTime() - 30);
    rig_.context->peerUpdated(bob, 0x40);
    QTRY_VERIFY_WITH_TIMEOUT(timer.isActive(), kWait);
    QCOMPARE(timer.interval(), 15000);
    QVERIFY(!timer.isSingleShot());
    const QStringList order = ids(contacts);

    QSignalSpy changed(&contacts, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(&contacts, &QAbstractItemModel::layoutChanged);
    const int bobRow = int(order.indexOf("11"));
    // indexOf() gives -1 for a missing entry, and the search for a drawn row would then look for a
    // row that does not exist.
    QVERIFY(bobRow >= 0);
    // Fires the timer by hand instead of waiting 15 seconds. timeout is a private signal, so it is
    // called by name, and the cast is needed because the model hands out its timer as const.
    QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(&timer), "timeout"));
    const auto drawn = [&](int row) {
        for (const QList<QVariant>& args : std::as_const(changed)) {
            if (args.at(0).toModelIndex().row() <= row && row <= args.at(1).toModelIndex().row())
                return true;
        }
        return false;
    };
    QVERIFY(drawn(bobRow));
    // The rows are only drawn again: the status time is the same as before, and so is every sort
    // key.
    QCOMPARE(layout.size(), 0);
    QCOMPARE(ids(contacts), order);

    // Back online: nothing ages any more.
    bob->setStatus(crv::appClock()->serverTime() + 3600);
    rig_.context->peerUpdated(bob, 0x40);
    // Fired once more before the check, so the test holds whether the timer stops with the status
    // change or at its next turn, when no last-seen text is left.
    QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(&timer), "timeout"));
    QVERIFY(!timer.isActive());
}

void TestUsersModels::contactsFilter_data()
{
    QTest::addColumn<bool>("contacts");
    QTest::addColumn<bool>("publicContacts");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    // 10-12 contacts, 13 public, 14 both (counts as public), 15 neither.
    QTest::newRow("both") << true << true << "" << QStringList{"10", "11", "12", "13", "14"};
    QTest::newRow("contacts only") << true << false << "" << QStringList{"10", "11", "12"};
    QTest::newRow("public only") << false << true << "" << QStringList{"13", "14"};
    QTest::newRow("neither") << false << false << "" << QStringList{};
    // "@bob" is found in "Bob @bobby", so the beginning of an alias is enough.
    QTest::newRow("by alias") << true << true << "@bob" << QStringList{"11"};
    // No listed user matches "zzz", and the found ones do not contain it either. They stay because
    // the text filters the listed rows only; the server has already chosen the others.
    QTest::newRow("server section stays") << true << false << "zzz" << QStringList{"-", "60", "61"};
}

void TestUsersModels::contactsFilter()
{
    QFETCH(bool, contacts);
    QFETCH(bool, publicContacts);
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    addPeople();
    crv::base::RVUser* both = rig_.person(14, "Fay", "", true);
    both->setContactLinkFlag2(true);
    rig_.person(15, "Gus");
    ModelContacts proxy(usersSearch(), nullptr);
    rig_.watch(&proxy);
    proxy.setFilterFlags(contacts, publicContacts);
    proxy.setFilterFixedString(filter);
    // Only this data row expects a server section, so only here is a search made. The proxy's
    // filter stays "zzz" while the search asks for "Found".
    if (filter == "zzz") {
        fillSearch();
        // The found users are listed users too, but not contacts.
        QCOMPARE(ids(proxy), rows);
        return;
    }
    QCOMPARE(ids(proxy), rows);
}

void TestUsersModels::excludedIdsAlsoInTheServerSection()
{
    addPeople();
    ModelContacts proxy(usersSearch(), nullptr);
    rig_.watch(&proxy);
    // Set before the search, when 60 is still unknown: the exclusion also holds for rows that come
    // later. 11 goes missing from the contacts and 60 from the server section.
    proxy.setExcludedIds({11, 60});
    fillSearch();
    QCOMPARE(ids(proxy), (QStringList{"10", "12", "13", "-", "61"}));
}

void TestUsersModels::letterCase()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    crv::ModelConversationAddMembers add(chat, nullptr);
    ModelContacts contacts(usersSearch(), nullptr);
    rig_.watch(&add);
    rig_.watch(&contacts);
    // The same text goes to both proxies. The one for adding members minds the case and finds
    // nobody, while the contacts ignore it and find Carol.
    add.setFilterFixedString("CAROL");
    contacts.setFilterFixedString("CAROL");
    QCOMPARE(ids(add), QStringList{});
    QCOMPARE(ids(contacts), QStringList{"12"});
    add.setFilterFixedString("Carol");
    QCOMPARE(ids(add), QStringList{"12"});
}

void TestUsersModels::markedLettersInEitherForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    // The same name in two forms: here the letter e is followed by the separate mark U+0308, below
    // the two are the single character U+00EB. Compared character by character they do not match.
    const QString decomposed = QString::fromUtf8("Zoe\u0308 U\u0308nal");
    const QString composed = QString::fromUtf8("Zo\u00eb \u00dcnal");
    QTest::newRow("two characters, typed as one")
        << decomposed << QString::fromUtf8("\u00eb") << QStringList{"20"};
    QTest::newRow("one character, typed as two")
        << composed << QString::fromUtf8("zoe\u0308") << QStringList{"20"};
    // Both the form and the case differ: the name has a capital U with a separate mark, the filter
    // a small letter in one character.
    QTest::newRow("other case, two characters")
        << decomposed << QString::fromUtf8("\u00fcnal") << QStringList{"20"};
    // Bringing both texts to one form does not strip the marks, so a plain "zoe" does not find the
    // marked name.
    QTest::newRow("the mark still counts") << decomposed << QStringLiteral("zoe") << QStringList{};
}

// A letter with its mark is found whether the name or the typed text holds
// it as one character or as two, by the proxies and by the base's matching.
void TestUsersModels::markedLettersInEitherForm()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    rig_.person(20, name, "", true);
    rig_.person(21, "Bob", "", true);
    ModelContacts direct(usersSearch(), nullptr);
    ModelContacts base(usersSearch(), nullptr);
    rig_.watch(&direct);
    rig_.watch(&base);
    direct.setFilterFixedString(filter);
    // The setter of QSortFilterProxyModel is not virtual, so the cast reaches the base's own
    // matching. It takes the text as given, so the composed form is made here; that it finds a
    // decomposed name shows that the filter role answers in composed form.
    static_cast<QSortFilterProxyModel&>(base).setFilterFixedString(
        filter.normalized(QString::NormalizationForm_C));
    QCOMPARE(ids(direct), rows);
    QCOMPARE(ids(base), rows);
}

void TestUsersModels::directMatchingAgreesWithTheBase_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("empty") << "" << QStringList{"16", "10", "11", "12", "13"};
    QTest::newRow("name") << "aro" << QStringList{"12"};
    QTest::newRow("other case") << "BOB" << QStringList{"11"};
    // The text matched is "Carol @carol", so a filter may run from the name over the mark into the
    // alias.
    QTest::newRow("across the alias mark") << "ol @ca" << QStringList{"12"};
    QTest::newRow("mark without alias") << "alice @" << QStringList{"10"};
    // The mark is in every listed text, with an alias or without one, so this filter keeps all
    // contacts.
    QTest::newRow("mark alone") << " @" << QStringList{"16", "10", "11", "12", "13"};
    // The characters are taken literally. Read as a pattern, the open parenthesis would make the
    // expression invalid.
    QTest::newRow("pattern characters") << "(x.y" << QStringList{"16"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

// The proxies match the rows of the users models directly; the base's own
// matching, set through its setter, gives the same rows.
void TestUsersModels::directMatchingAgreesWithTheBase()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    addPeople();
    rig_.person(16, "(x.y)", "", true);
    // Two proxies over the same model, one for each way of matching, so any difference between
    // them comes from the matching alone.
    ModelContacts direct(usersSearch(), nullptr);
    ModelContacts base(usersSearch(), nullptr);
    rig_.watch(&direct);
    rig_.watch(&base);
    direct.setFilterFixedString(filter);
    static_cast<QSortFilterProxyModel&>(base).setFilterFixedString(filter);
    QCOMPARE(ids(direct), rows);
    QCOMPARE(ids(base), rows);
    // A rename re-filters the row in both.
    crv::base::RVUser* bob = rig_.model()->user(11);
    QVERIFY(bob);
    bob->setFirstName(QStringLiteral("(x.y) Carol"));
    // Called directly, so that the change is handled at once and the lists can be compared without
    // waiting.
    usersSearch()->onPeerUpdated(bob, 0);
    // Compared with each other and not with a fixed list, because the outcome depends on the
    // filter: for "aro" Bob now matches beside Carol.
    QCOMPARE(ids(direct), ids(base));
    // Case sensitivity set afterwards holds for both.
    direct.setFilterCaseSensitivity(Qt::CaseSensitive);
    base.setFilterCaseSensitivity(Qt::CaseSensitive);
    QCOMPARE(ids(direct), ids(base));
    // In upper case the filter no longer fits names in small letters. Whatever is left, both ways
    // of matching have to leave the same rows.
    direct.setFilterFixedString(filter.toUpper());
    static_cast<QSortFilterProxyModel&>(base).setFilterFixedString(filter.toUpper());
    QCOMPARE(ids(direct), ids(base));
}

void TestUsersModels::addMembersMarksMembers()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->addParticipant(rig_.model()->user(11), crv::base::RVChatParticipant::Regular, false);
    crv::ModelConversationAddMembers add(chat, nullptr);
    rig_.watch(&add);
    QCOMPARE(add.sourceModel(), usersSearch());
    fillSearch();
    // Members stay in the list and are only marked. 60 and 61 appear in the server section alone,
    // though the source lists them a second time as ordinary users.
    QCOMPARE(ids(add), (QStringList{"10", "11", "12", "13", "-", "60", "61"}));
    const QModelIndex bob = add.index(1, 0);
    QCOMPARE(bob.data(262), QVariant(true));
    // A user who is in the chat already can be seen but not picked.
    QCOMPARE(bob.flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled), Qt::ItemFlags());
    const QModelIndex alice = add.index(0, 0);
    QCOMPARE(alice.data(262), QVariant(false));
    QVERIFY(alice.flags() & Qt::ItemIsSelectable);

    crv::ModelConversationAddMembers none(nullptr, nullptr);
    // Without a conversation there is no context to take the users model from, so the proxy stays
    // without a source and has no rows.
    QVERIFY(!none.sourceModel());
    QCOMPARE(none.rowCount(), 0);
}

void TestUsersModels::adminsAndMembers()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    using crv::base::RVChatParticipant;
    chat->addParticipant(rig_.model()->user(ctxtest::kSelfId), RVChatParticipant::Admin, false);
    chat->addParticipant(rig_.model()->user(10), RVChatParticipant::Creator, false);
    chat->addParticipant(rig_.model()->user(11), RVChatParticipant::Admin, false);
    chat->addParticipant(rig_.model()->user(12), RVChatParticipant::Regular, false);

    crv::ModelConversationAdmins admins(chat, nullptr);
    rig_.watch(&admins);
    // The own user is online for good: on top.
    QCOMPARE(ids(admins), (QStringList{"100", "10", "11", "12"}));
    QCOMPARE(admins.context(), rig_.context.get());
    const QModelIndex own = admins.index(0, 0);
    QVERIFY(own.flags() & Qt::ItemIsEnabled);
    // Enabled but not selectable: the own row looks like the others, yet cannot be picked to
    // change one's own rights.
    QVERIFY(!(own.flags() & Qt::ItemIsSelectable));
    QVERIFY(admins.index(2, 0).flags() & Qt::ItemIsSelectable);
    // The creator counts as an admin here, beside 11, who was made one; only the regular
    // participant 12 answers false.
    QCOMPARE(admins.index(1, 0).data(262), QVariant(true));
    QCOMPARE(admins.index(2, 0).data(262), QVariant(true));
    QCOMPARE(admins.index(3, 0).data(262), QVariant(false));

    crv::ModelConversationMembers members(chat, nullptr);
    rig_.watch(&members);
    QCOMPARE(ids(members), (QStringList{"100", "10", "11", "12"}));
    QList<bool> action, admin;
    for (int row = 0; row < members.rowCount(); ++row) {
        action.append(members.index(row, 0).data(286).toBool());
        admin.append(members.index(row, 0).data(1256).toBool());
    }
    // In the order 100, 10, 11, 12: no action for the own user and none for the creator, but one
    // for the admin and for the regular participant.
    QCOMPARE(action, (QList<bool>{false, false, true, true}));
    QCOMPARE(admin, (QList<bool>{true, true, true, false}));

    // A participants change of the conversation re-filters.
    chat->addParticipant(rig_.model()->user(13), RVChatParticipant::Regular, false);
    rig_.context->peerUpdated(chat, 0x800);
    QTRY_COMPARE_WITH_TIMEOUT(ids(members), (QStringList{"100", "10", "11", "12", "13"}), kWait);
    // Needs no wait of its own, since both proxies hear the same announcement. The new participant
    // 13 is in both lists, as the admins proxy shows every participant and not just the admins.
    QCOMPARE(ids(admins), (QStringList{"100", "10", "11", "12", "13"}));
}

void TestUsersModels::otherConversationChangesNothing()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    crv::base::RVChat* other = rig_.model()->findOrCreateChat(6);
    chat->addParticipant(rig_.model()->user(10), crv::base::RVChatParticipant::Regular, false);
    crv::ModelConversationMembers members(chat, nullptr);
    rig_.watch(&members);
    QCOMPARE(ids(members), QStringList{"10"});
    // Added without an announcement, so the list is behind on purpose; any filtering that runs too
    // early would show 11.
    chat->addParticipant(rig_.model()->user(11), crv::base::RVChatParticipant::Regular, false);
    QSignalSpy layout(&members, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&members, &QAbstractItemModel::rowsInserted);
    // The right kind of change for another chat, then another kind of change for this chat. Both
    // the chat and the participants bit have to fit before the rows are filtered again.
    members.onPeerUpdated(other, 0x800);
    members.onPeerUpdated(chat, 0x40);
    QCOMPARE(layout.size() + inserted.size(), 0);
    QCOMPARE(ids(members), QStringList{"10"});
    members.onPeerUpdated(chat, 0x800);
    QCOMPARE(ids(members), (QStringList{"10", "11"}));
}

void TestUsersModels::nullConversationEmptiesAndDetaches()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->addParticipant(rig_.model()->user(10), crv::base::RVChatParticipant::Regular, false);
    crv::ModelConversationMembers members(nullptr, nullptr);
    rig_.watch(&members);
    QCOMPARE(members.rowCount(), 0);
    QVERIFY(!members.context());
    // In an empty model index(0, 0) is invalid, and asking it for the admin role must give no
    // value rather than false.
    QCOMPARE(members.index(0, 0).data(1256).isValid(), false);
    members.setConversation(chat);
    QCOMPARE(members.context(), rig_.context.get());
    QCOMPARE(ids(members), QStringList{"10"});
    members.setConversation(nullptr);
    QCOMPARE(members.rowCount(), 0);
    // The source and the context go as well, not only the rows, so the proxy keeps no tie to the
    // conversation it showed before.
    QVERIFY(!members.sourceModel());
    QVERIFY(!members.context());

    crv::ModelConversationAdmins admins(nullptr, nullptr);
    QCOMPARE(admins.rowCount(), 0);
}

void TestUsersModels::blockedAndPeopleSearch()
{
    addPeople();
    rig_.model()->user(11)->setBlocked(true);
    rig_.model()->user(13)->setBlocked(true);
    // The context is the proxy's parent and deletes it, so there is no delete here; the QPointer
    // shows that this happens.
    QPointer<crv::ModelBlockedUsers> blocked = new crv::ModelBlockedUsers(rig_.context.get());
    rig_.watch(blocked);
    QCOMPARE(blocked->parent(), rig_.context.get());
    QCOMPARE(ids(*blocked), (QStringList{"11", "13"}));
    blocked->setFilterFixedString("DAN");
    QCOMPARE(ids(*blocked), QStringList{"13"});

    rig_.store->setUsers(people({60}));
    crv::ModelPeopleSearch people(rig_.context.get(), nullptr);
    rig_.watch(&people);
    // The people search has a users search of its own, held as its child, and does not touch the
    // query of the shared one.
    QCOMPARE(people.usersSearch()->parent(), &people);
    QCOMPARE(ids(people), (QStringList{"10", "11", "12", "13"}));
    people.search("found");
    // Read before the server can have answered: search() filters the listed rows at once, and none
    // of the four people matches "found".
    QCOMPARE(ids(people), QStringList{});
    QTRY_COMPARE_WITH_TIMEOUT(ids(people), (QStringList{"-", "60"}), kWait);
    // The same order as in cleanup(): the watched models are let go before the context ends. The
    // begin() at the end gives cleanup() a context again.
    rig_.unwatch();
    rig_.end();
    QVERIFY(!blocked);
    rig_.begin();
}

QTEST_MAIN(TestUsersModels)
#include "tst_usersmodels.moc"
