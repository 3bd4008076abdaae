// The users list, the communities list and the communities grid: row clicks
// and check toggles over the real user models of a context at the loopback
// test server, the row action, and the grid's layout in the space it gets.

#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/lists/listrig.h"
#include "tests/gui/support/guitest.h"

#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "gui/lists/modelorganizations.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/organizationdelegates.h"
#include "gui/lists/userdelegate.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/organizationsgrid.h"
#include "gui/profiles/organizationslist.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

#include <memory>
#include <vector>

using crv::gui::OrganizationsGrid;
using crv::gui::OrganizationsList;
using crv::gui::UsersList;

namespace {

constexpr qint32 kChat = 301;
constexpr qint64 kFree = 10;    // a contact outside the chat
constexpr qint64 kMember = 11;  // a contact already in it
constexpr qint64 kOther = 12;   // a second contact outside it

// Expected sizes go through the same scaling as the widgets, so the checks hold at whatever scale
// the style has when the test runs.
int px(int value)
{
    return crv::gui::scaled(value, crv::gui::style.scale);
}

// The row of the model whose user has the id.
QModelIndex rowOf(const QAbstractItemModel& model, qint64 id)
{
    // Scans column 0 from the top, so the first row with the id wins. An id that has no row gives
    // an invalid index, which clicks() checks for before it uses the result.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data(crv::ModelUsers::UserIdRole).toLongLong() == id)
            return index;
    }
    return QModelIndex();
}

QPoint actionPoint(UsersList& list, const QModelIndex& index)
{
    // The delegate gets an option with nothing but the row's rectangle filled in. That rectangle
    // is in viewport coordinates, so the returned point can go straight into a mouse event on the
    // viewport.
    QStyleOptionViewItem option;
    option.rect = list.listView()->visualRect(index);
    return list.delegate()->actionRect(option).center();
}

// A click on the row's left part, the pointer moved there first.
void clickRow(UsersList& list, const QModelIndex& index)
{
    // An item view takes its mouse input on the viewport, and visualRect() is relative to it as
    // well. Sending the events to the list itself would shift them.
    QWidget* viewport = list.listView()->viewport();
    // A row is 55 units high, so 20 units down and 20 in from the corner is inside the row and
    // away from the action, which actionArea() relies on.
    const QPoint at = list.listView()->visualRect(index).topLeft() + QPoint(px(20), px(20));
    // The list ignores a reported row click while the pointer is elsewhere, as
    // clickOutsideTheListIsDropped() shows, so the move has to come before the click.
    QTest::mouseMove(viewport, at);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
}

// Communities "Org1".. with their records, ids 1..
class Communities {
public:
    explicit Communities(int count)
    {
        for (int i = 1; i <= count; ++i) {
            // The vector owns the records through unique_ptr, so growing it moves the pointers and
            // not the records. The raw address stored in the item below stays valid while this
            // object lives.
            records_.push_back(std::make_unique<crv::base::RVOrganization>(
                nullptr, i, QStringLiteral("Org%1").arg(i), QString(), QString(),
                QStringLiteral("org%1").arg(i), true, nullptr, nullptr, nullptr, 3));
            auto* item = new QStandardItem(QStringLiteral("Org%1").arg(i));
            item->setData(i, Qt::UserRole);
            // The record travels as an untyped pointer, so a reader of OrganizationRole has to
            // cast it back to RVOrganization. The id is stored apart from it, under UserRole.
            item->setData(QVariant::fromValue(static_cast<void*>(records_.back().get())),
                          crv::ModelOrganizations::OrganizationRole);
            model.appendRow(item);
        }
        proxy.setSourceModel(&model);
    }

    // The widgets under test work on these models. Each test declares its Communities before the
    // list or grid, so the widget is destroyed first and never outlives its rows.
    QStandardItemModel model;
    // The grid's search works through this proxy: gridSearch() types into the field and reads the
    // remaining row count here, while the source model keeps its rows.
    QSortFilterProxyModel proxy;

private:
    std::vector<std::unique_ptr<crv::base::RVOrganization>> records_;
};

}  // namespace

// Qt Test runs initTestCase() and cleanupTestCase() once, and init() and cleanup() around every
// data row. A row therefore starts with the same three users and no chat left over for it to rely
// on.
class TestUsersLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void clicks_data();
    void clicks();
    void clickOutsideTheListIsDropped();
    void actionArea_data();
    void actionArea();
    void selectionCalls();

    void currentOrganization();
    void organizationsListLook();

    void gridLayout_data();
    void gridLayout();
    void gridSearch();

private:
    crv::base::RVChat* boardWithMember();

    // The one rig shared by all tests: started once, then opened and closed around each data row
    // by begin() and end().
    listrig::ListRig rig_;
};

void TestUsersLists::initTestCase()
{
    crv::registerContextModels();
    QString reason;
    // A failure here makes Qt Test skip all the test functions, so none of them runs against a rig
    // that did not start.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestUsersLists::cleanupTestCase()
{
    rig_.finish();
    // Registers the guitest facade as the implementation again once the rig has finished. The
    // models registered at the start go last.
    crv::UiFacade::registerImplementation(guitest::facade());
    crv::unregisterContextModels();
}

void TestUsersLists::init()
{
    rig_.begin();
    rig_.person(kFree, "Alice", "", true);
    rig_.person(kMember, "Bob", "", true);
    rig_.person(kOther, "Carol", "", true);
}

void TestUsersLists::cleanup()
{
    rig_.end();
}

// Puts Bob, and nobody else, into chat 301. In a list of candidates for that chat his row is then
// the one that cannot be selected, while Alice and Carol can be.
crv::base::RVChat* TestUsersLists::boardWithMember()
{
    crv::base::RVChat* board = rig_.model()->addChat(chatrecord::privateChat(kChat, 2, 1));
    board->addParticipant(rig_.model()->user(kMember), crv::base::RVChatParticipant::Regular, true);
    return board;
}

void TestUsersLists::construction_data()
{
    // The mode is a sum of bits: 1 shows the search field and 4 turns the check boxes on, while 2
    // alone changes neither. So 5 = 1 + 4 and 7 = 1 + 2 + 4 expect both.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("plain") << 0 << false << false;
    QTest::newRow("search field") << 1 << true << false;
    QTest::newRow("member marks") << 2 << false << false;
    QTest::newRow("check boxes") << 4 << false << true;
    QTest::newRow("search and check boxes") << 5 << true << true;
    QTest::newRow("all three") << 7 << true << true;
}

void TestUsersLists::construction()
{
    QFETCH(int, mode);
    QFETCH(bool, search);
    QFETCH(bool, checkable);
    QWidget host;
    // There is no source model here, so the constructor and the getters below have to work without
    // one.
    UsersList list(nullptr, mode, &host, rig_.context.get());
    QCOMPARE(list.mode(), mode);
    QCOMPARE(list.isSearchVisible(), search);
    QCOMPARE(list.isSelectionEnabled(), checkable);
    QCOMPARE(list.listView()->emptyText(), QStringLiteral("No users found"));
    QCOMPARE(list.listView()->itemDelegate(), list.delegate());
    // Taking the difference of two heights cancels whatever fixed part heightForRows() adds, such
    // as room for a search field, and leaves the height of a single row in every mode.
    QCOMPARE(list.heightForRows(1) - list.heightForRows(0), px(55));
    QVERIFY(list.selection().isEmpty());
}

// The changes column counts selectionChanged signals and peers counts peerClicked signals. A click
// leads to at most one of the two: check mode toggles the selection, plain mode reports the peer.
void TestUsersLists::clicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("user");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<qint64>>("selected");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("peers");
    using Ids = QList<qint64>;
    QTest::newRow("check: a selectable row toggles on")
        << 4 << true << kFree << 1 << Ids{kFree} << 1 << 0;
    // The first click makes the set {10} and the second empties it. Both are changes, so two
    // signals are expected although the selection ends as it began.
    QTest::newRow("check: twice toggles back") << 4 << true << kFree << 2 << Ids{} << 2 << 0;
    QTest::newRow("check: a row that is not selectable")
        << 4 << true << kMember << 1 << Ids{} << 0 << 0;
    QTest::newRow("check: selection disabled") << 4 << false << kFree << 1 << Ids{} << 0 << 0;
    QTest::newRow("search and check") << 5 << true << kOther << 1 << Ids{kOther} << 1 << 0;
    QTest::newRow("plain: the peer") << 0 << true << kFree << 1 << Ids{} << 0 << 1;
    // The missing selectable flag holds back the check toggle only: in plain mode Bob's row
    // reports its peer like any other.
    QTest::newRow("plain: a member row too") << 0 << true << kMember << 1 << Ids{} << 0 << 1;
}

void TestUsersLists::clicks()
{
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    QFETCH(qint64, user);
    QFETCH(int, clicks);
    QFETCH(QList<qint64>, selected);
    QFETCH(int, changes);
    QFETCH(int, peers);

    crv::ModelConversationAddMembers candidates(boardWithMember(), nullptr);
    UsersList list(&candidates, mode, nullptr, rig_.context.get());
    list.resize(400, 400);
    // This is true for the plain rows too, and clicks there still select nothing. Enabling
    // selection does not turn a plain list into one with check boxes.
    list.setSelectionEnabled(enabled);
    // The clicks need real row rectangles and a window that takes pointer events, so the list is
    // shown and exposed before anything is located in it.
    QVERIFY(guitest::showAndExpose(&list));
    QSignalSpy changed(&list, &UsersList::selectionChanged);
    QSignalSpy peerClicked(&list, &UsersList::peerClicked);
    const QModelIndex index = rowOf(candidates, user);
    QVERIFY(index.isValid());
    // Checks the model's side before the clicks, so that a wrong flag shows up here and not as a
    // puzzling selection below.
    QCOMPARE(bool(index.flags() & Qt::ItemIsSelectable), user != kMember);
    for (int i = 0; i < clicks; ++i)
        clickRow(list, index);
    QTRY_VERIFY(list.underMouse());
    // The selection is a set without a fixed order. Sorting its values makes them comparable with
    // the expected list.
    QList<qint64> have = list.selection().values();
    std::sort(have.begin(), have.end());
    QCOMPARE(have, selected);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(peerClicked.size(), peers);
    // The signal's argument can be read only if a signal came, since first() needs a non-empty
    // list.
    if (peers)
        QCOMPARE(peerClicked.first().first().value<PeerId>(), listrig::user(user));
    // Just one data row meets all three conditions, the single toggle of a selectable row, so the
    // picture is saved once and not overwritten.
    if (mode == 4 && clicks == 1 && changes == 1)
        QVERIFY(!guitest::saveScreenshot(&list, "users-check-mode").isEmpty());
}

void TestUsersLists::clickOutsideTheListIsDropped()
{
    crv::ModelConversationAddMembers candidates(boardWithMember(), nullptr);
    QWidget host;
    host.resize(600, 600);
    // The host owns the list and is declared after the model, so the list is deleted while its
    // model still exists.
    auto* list = new UsersList(&candidates, 4, &host, rig_.context.get());
    // The list covers 400 x 400 of a 600 x 600 host. That leaves (500, 500) inside the window but
    // outside the list.
    list->setGeometry(0, 0, 400, 400);
    QVERIFY(guitest::showAndExpose(&host));
    QSignalSpy changed(list, &UsersList::selectionChanged);
    const QModelIndex free = rowOf(candidates, kFree);
    clickRow(*list, free);
    QCOMPARE(list->selection(), QSet<qint64>{kFree});

    // The view reports a row while the pointer is elsewhere; so does an
    // invalid index.
    QTest::mouseMove(&host, QPoint(500, 500));
    QTRY_VERIFY(!list->underMouse());
    // Calls the slot directly, as the view would on a click. Had the list accepted it, the checked
    // row would have toggled off, leaving an empty set and a second signal.
    list->onItemClicked(free);
    list->onItemClicked(QModelIndex());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list->selection(), QSet<qint64>{kFree});
}

void TestUsersLists::actionArea_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("plain") << 0;
    QTest::newRow("check boxes") << 4;
}

void TestUsersLists::actionArea()
{
    QFETCH(int, mode);
    crv::base::RVChat* board = boardWithMember();
    // This model lists the chat's participants, so Alice has to join before she has a row. Unlike
    // in the other tests, kFree is a member here.
    board->addParticipant(rig_.model()->user(kFree), crv::base::RVChatParticipant::Regular, true);
    crv::ModelConversationMembers members(board, nullptr);
    UsersList list(&members, mode, nullptr, rig_.context.get());
    list.setAction({QStringLiteral("Remove"), crv::gui::style.accent});
    list.resize(400, 300);
    QVERIFY(guitest::showAndExpose(&list));
    QSignalSpy actions(&list, &UsersList::actionClicked);
    QSignalSpy changed(&list, &UsersList::selectionChanged);
    QSignalSpy peers(&list, &UsersList::peerClicked);

    const QModelIndex index = rowOf(members, kFree);
    // The action point means something only on a row that the model gives an action, so this is
    // checked before the click.
    QVERIFY(index.data(crv::ModelUsers::HasActionRole).toBool());
    QWidget* viewport = list.listView()->viewport();
    const QPoint action = actionPoint(list, index);
    QTest::mouseMove(viewport, action);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, action);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first().first().value<QModelIndex>(), index);
    // The action takes the click for itself: the row below it neither reports its peer nor
    // toggles, in both modes.
    QCOMPARE(peers.size(), 0);
    QCOMPARE(changed.size(), 0);
    QVERIFY(list.selection().isEmpty());

    // The next click beside the action is a row click again.
    clickRow(list, index);
    QCOMPARE(actions.size(), 1);
    // The counters run on from the action click, where both stood at 0. The row click adds one
    // peer in mode 0 and one selection change in mode 4.
    QCOMPARE(peers.size(), mode == 0 ? 1 : 0);
    QCOMPARE(changed.size(), mode == 0 ? 0 : 1);
}

// Selecting and deselecting by call stays silent, unlike a click, while clearSelection() does
// signal. The calls add 10 and 12, drop 12 and add 9999, leaving {10, 9999} with no signal;
// clearing then brings the count to 1.
void TestUsersLists::selectionCalls()
{
    crv::ModelConversationAddMembers candidates(boardWithMember(), nullptr);
    UsersList list(&candidates, 4, nullptr, rig_.context.get());
    QSignalSpy changed(&list, &UsersList::selectionChanged);
    list.select(kFree);
    list.select(kOther);
    list.deselect(kOther);
    // Ids outside the rows stay too.
    list.select(9999);
    QCOMPARE(list.selection(), (QSet<qint64>{kFree, 9999}));
    QCOMPARE(changed.size(), 0);
    list.clearSelection();
    QVERIFY(list.selection().isEmpty());
    QCOMPARE(changed.size(), 1);
}

void TestUsersLists::currentOrganization()
{
    Communities communities(4);
    OrganizationsList list(&communities.proxy, nullptr, nullptr);
    // Rows are 50 units high, so at scale 1 a height of 150 shows three of the four. The last one
    // starts out of view, which gives the scroll check below something to prove.
    list.resize(300, 150);
    QVERIFY(guitest::showAndExpose(&list));
    QItemSelectionModel* selection = list.listView()->selectionModel();
    // The selection model promises no order for its indexes, so the row numbers are sorted before
    // they are compared.
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& index : selection->selectedIndexes())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    // Ids count from 1 and rows from 0, so community 4 is row 3.
    list.setCurrentOrganization(4);
    QCOMPARE(list.currentOrganization(), 4);
    QCOMPARE(selectedRows(), QList<int>{3});
    // Scrolled so that the row shows.
    QVERIFY(list.listView()->viewport()->rect().intersects(
        list.listView()->visualRect(communities.proxy.index(3, 0))));
    // A plain select: the earlier mark stays.
    list.setCurrentOrganization(2);
    QCOMPARE(selectedRows(), (QList<int>{1, 3}));
    // An id without a row is still kept as the current one, but it neither adds a mark nor removes
    // the earlier ones.
    list.setCurrentOrganization(77);
    QCOMPARE(list.currentOrganization(), 77);
    QCOMPARE(selectedRows(), (QList<int>{1, 3}));
    QVERIFY(!guitest::saveScreenshot(&list, "organizations-list").isEmpty());
    // Zero is the way to drop the marks: it clears both rows, which an unknown id such as 77 does
    // not.
    list.setCurrentOrganization(0);
    QCOMPARE(selectedRows(), QList<int>{});

    // The user cannot select: a click marks nothing.
    QSignalSpy clicked(&list, &OrganizationsList::itemClicked);
    const QPoint first = list.listView()->visualRect(communities.proxy.index(0, 0)).center();
    QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(selectedRows(), QList<int>{});
}

void TestUsersLists::organizationsListLook()
{
    QStandardItemModel empty;
    OrganizationsList list(&empty, nullptr, nullptr);
    QVERIFY(!list.isSearchVisible());
    QCOMPARE(list.listView()->emptyText(), QStringLiteral("No communities found"));
    // NoSelection stops the user's clicks from selecting but leaves the selection model open to
    // calls from code, which is how setCurrentOrganization() can still mark a row.
    QCOMPARE(list.listView()->selectionMode(), QAbstractItemView::NoSelection);
    // Here the absolute height is compared, so it also shows that without a search field nothing
    // is added to the rows.
    QCOMPARE(list.heightForRows(2), 2 * px(50));
    QVERIFY(qobject_cast<crv::gui::OrganizationDelegate*>(list.listView()->itemDelegate()));
}

void TestUsersLists::gridLayout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<QPoint>("viewAt");
    // At scale 1 the view starts at 35 - 1 + 16 = 50, while the grid's height counts 35 + 16 = 51
    // on top of the view. One tile row ends at 170 in a grid 171 high.
    const int top = px(35) - 1 + px(16);
    const int shown = px(120);
    // With rows set to 0 the grid works out the number itself. Five tiles need 5 * 120 + 8 = 608
    // of the 800 available, so one row is enough.
    QTest::newRow("five in 800 x 600")
        << 5 << QSize(800, 600) << 0 << QSize(5 * shown + px(8), shown)
        << QSize(5 * shown + px(8), shown + px(35) + px(16)) << QPoint(0, top);
    // A fixed row count wins over the need: five tiles fit in one row, yet the view is 240 high.
    QTest::newRow("two fixed rows")
        << 5 << QSize(800, 600) << 2 << QSize(5 * shown + px(8), 2 * shown)
        << QSize(5 * shown + px(8), 2 * shown + px(35) + px(16)) << QPoint(0, top);
    // A width of 500 holds four columns, 4 * 120 + 8 = 488. Nine tiles then take three rows, the
    // last with a single tile.
    QTest::newRow("wraps into rows")
        << 9 << QSize(500, 600) << 0 << QSize(4 * shown + px(8), 3 * shown)
        << QSize(4 * shown + px(8), 3 * shown + px(35) + px(16)) << QPoint(0, top);
    // The height left for tiles is 300 - 51 = 249, and 249 / 120 gives 2 whole rows. The view is
    // 240 high although nine tiles need three rows, and the grid comes to 291.
    QTest::newRow("rows cut at the height")
        << 9 << QSize(500, 300) << 0 << QSize(4 * shown + px(8), shown * ((300 - px(51)) / shown))
        << QSize(4 * shown + px(8), shown * ((300 - px(51)) / shown) + px(51)) << QPoint(0, top);
    // Narrower than a tile: one column, never a division by zero.
    const int one = shown + px(8);
    // The view is 120 + 8 = 128 wide even though 60 is offered. The grid does not get narrower
    // than the search field's 250, so the view sits centred at (250 - 128) / 2 = 61.
    QTest::newRow("narrower than a tile") << 3 << QSize(60, 2000) << 0 << QSize(one, 3 * shown)
                                          << QSize(std::max(one, px(250)), 3 * shown + px(51))
                                          << QPoint((std::max(one, px(250)) - one) / 2, top);
    // Without tiles the view takes the search field's width and keeps the height of one row
    // instead of shrinking to nothing.
    QTest::newRow("no community") << 0 << QSize(800, 600) << 0 << QSize(px(250), shown)
                                  << QSize(px(250), shown + px(51)) << QPoint(0, top);
    QTest::newRow("no community, two rows")
        << 0 << QSize(800, 600) << 2 << QSize(px(250), 2 * shown)
        << QSize(px(250), 2 * shown + px(51)) << QPoint(0, top);
}

void TestUsersLists::gridLayout()
{
    QFETCH(int, count);
    QFETCH(QSize, available);
    QFETCH(int, rows);
    QFETCH(QSize, view);
    QFETCH(QSize, grid);
    QFETCH(QPoint, viewAt);

    Communities communities(count);
    QWidget host;
    // Takes the larger value in each direction, since the grid can exceed the space offered: 60 x
    // 2000 against a grid of 250 x 411 gives a host of 250 x 2000.
    host.resize(available.expandedTo(grid));
    OrganizationsGrid tiles(&communities.proxy, nullptr, &host);
    QCOMPARE(tiles.listView()->emptyText(), QStringLiteral("No communities found"));
    QCOMPARE(tiles.listView()->gridSize(), QSize(px(120), px(120)));
    tiles.setRows(rows);
    tiles.updateLayout(available);
    QCOMPARE(tiles.listView()->size(), view);
    QCOMPARE(tiles.size(), grid);
    QCOMPARE(tiles.listView()->pos(), viewAt);
    // The field is centred over the grid: in a grid 608 wide it starts at (608 - 250) / 2 = 179,
    // and in one of 250 at 0.
    QCOMPARE(tiles.searchField()->geometry(),
             QRect((grid.width() - px(250)) / 2, 0, px(250), px(35)));
    if (count == 5 && rows == 0) {
        QVERIFY(guitest::showAndExpose(&host));
        QVERIFY(!guitest::saveScreenshot(&tiles, "organizations-grid").isEmpty());
    }
}

void TestUsersLists::gridSearch()
{
    Communities communities(12);
    OrganizationsGrid tiles(&communities.proxy, nullptr, nullptr);
    QSignalSpy layout(&tiles, &OrganizationsGrid::layoutChanged);
    tiles.updateLayout(QSize(800, 600));
    QTest::keyClicks(tiles.searchField()->input(), "Org1");
    // "Org1", "Org10", "Org11", "Org12".
    QCOMPARE(communities.proxy.rowCount(), 4);
    // The signal tells the owner that the layout is due again. The test plays that owner and calls
    // updateLayout() with the space before it checks the new size.
    QVERIFY(!layout.isEmpty());
    tiles.updateLayout(QSize(800, 600));
    QCOMPARE(tiles.listView()->size(), QSize(4 * px(120) + px(8), px(120)));

    // Every query reports.
    layout.clear();
    // The query is now "Org", which matches all twelve names.
    QTest::keyClick(tiles.searchField()->input(), Qt::Key_Backspace);
    QCOMPARE(communities.proxy.rowCount(), 12);
    QVERIFY(!layout.isEmpty());
    layout.clear();
    QTest::keyClicks(tiles.searchField()->input(), "1");
    QVERIFY(!layout.isEmpty());

    // Rows coming and going.
    layout.clear();
    // The query is "Org1" again, so the new name passes the filter and reaches the grid as a row.
    // The item needs no id or record, as the grid is never shown here.
    communities.model.appendRow(new QStandardItem(QStringLiteral("Org13")));
    QVERIFY(!layout.isEmpty());
    layout.clear();
    // Source row 0 is "Org1", which the filter lets through. Removing a row it hides, such as
    // "Org2", would not remove any row from the proxy.
    communities.model.removeRow(0);
    QVERIFY(!layout.isEmpty());
    layout.clear();
    // Clearing resets the model instead of removing rows one by one, so this covers a separate
    // notification.
    communities.model.clear();
    QVERIFY(!layout.isEmpty());
}

BRIVOLA_GUI_TEST_MAIN(TestUsersLists)

#include "tst_userslists.moc"
