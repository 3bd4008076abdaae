// The row action base and the user rows: clicks, hover and the cursor on a
// real list view with mouse tracking, and the painting of user rows on the
// recording device (hover-only action, check marks, the search section's
// header, the status before the action, badges).

#include "rowrig.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/participants.h"
#include "base/model/rvchat.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userdelegate.h"
#include "gui/lists/userproxies.h"
#include "gui/theme/iconslots.h"

#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using crv::gui::RowAction;
using crv::gui::UserDelegate;
using ctxtest::kWait;
using listrig::ListRig;
using namespace rowrig;
namespace icons = crv::gui::icons;

namespace {

// The contacts over the users search in a list view with mouse tracking, its
// rows painted by a user delegate with "Remove" or no action.
struct ActionList {
    ActionList(QAbstractItemModel* source, bool withAction) : proxy(source, nullptr)
    {
        // Without tracking, a widget gets move events only while a button is held, and the hover
        // tests would see nothing.
        view.setMouseTracking(true);
        // setItemDelegate() takes no ownership, so the view is made the delegate's parent and
        // frees it.
        delegate = new UserDelegate(false, true, &view);
        if (withAction)
            delegate->setAction(RowAction{QStringLiteral("Remove"), st().accent});
        view.setItemDelegate(delegate);
        view.setModel(&proxy);
        // Room for four rows, one more than addPeople() gives, so each person's row can be reached
        // by the mouse without scrolling.
        view.resize(rowWidth(), 4 * st().userList.rowHeight);
    }

    // Declared before the view and therefore destroyed after it, so the view never outlives its
    // model.
    crv::ModelContacts proxy;
    QListView view;
    UserDelegate* delegate = nullptr;
};

}  // namespace

// The click and hover tests send events to a shown ActionList, while most painting checks call
// paintRow() with a bare rectangle and compare the recorded texts, fills and icon places. init()
// and cleanup() put a begin() and an end() of the rig round every slot and every data row, so
// people added by one do not reach the next.
class TestUserRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clickOnTheAction();
    void releaseOnAnotherRowsAction();
    void hoverShowsTheHand();
    void emptyActionConsumesNothing();
    void actionOnlyOnHover();
    void checkMarks();
    void separatorRow();
    void statusStopsBeforeTheAction();
    void badges_data();
    void badges();
    void rowWithoutUserPaintsNothing();

private:
    void addPeople();
    QStyleOptionViewItem optionFor(const QListView& view, const QModelIndex& index) const;
    QPoint actionCentre(const QListView& view, const UserDelegate& delegate, int row) const;
    // Asked of the context on each call, because the model goes away with the context at the end
    // of every test.
    crv::ModelUsersSearch* usersSearch() const { return rig_.context->models()->usersSearch(); }

    ListRig rig_;
};

void TestUserRows::initTestCase()
{
    // Registered before the rig starts and taken back only after finish(), so that the
    // registration covers every context the rig makes.
    crv::registerContextModels();
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestUserRows::cleanupTestCase()
{
    rig_.finish();
    crv::unregisterContextModels();
}

void TestUserRows::init()
{
    rig_.begin();
}

void TestUserRows::cleanup()
{
    // Comes before end(), which destroys the context's own models.
    rig_.unwatch();
    rig_.end();
}

void TestUserRows::addPeople()
{
    // The tests count on this order: a contacts proxy shows Alice in row 0, Bob in row 1 and Carol
    // in row 2. Bob has no alias.
    rig_.person(10, "Alice", "alice", true);
    rig_.person(11, "Bob", "", true);
    rig_.person(12, "Carol", "carol", true);
}

QStyleOptionViewItem TestUserRows::optionFor(const QListView& view, const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    // visualRect() is in viewport coordinates, the same as the mouse events sent to the viewport,
    // so a point worked out from this option can be clicked as it is.
    option.rect = view.visualRect(index);
    return option;
}

QPoint TestUserRows::actionCentre(const QListView& view, const UserDelegate& delegate,
                                  int row) const
{
    // The place is asked of the delegate rather than fixed in pixels, so clicks still hit after a
    // change of font, scale or action text. The row has to be laid out in the view, and the
    // delegate has to have its action set.
    return delegate.actionRect(optionFor(view, view.model()->index(row, 0))).center();
}

void TestUserRows::clickOnTheAction()
{
    addPeople();
    ActionList list(usersSearch(), true);
    QVERIFY(guitest::showAndExpose(&list.view));
    crv::ModelContacts& proxy = list.proxy;
    QListView& view = list.view;
    UserDelegate* delegate = list.delegate;
    QSignalSpy clicked(delegate, &crv::gui::AbstractActionDelegate::actionClicked);

    const QPoint action = actionCentre(view, *delegate, 1);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, action);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, action);
    QCOMPARE(clicked.size(), 1);
    // The signal carries an index of the model the view shows, the proxy, and not of the users
    // model below it.
    QCOMPARE(clicked.at(0).at(0).value<QModelIndex>(), proxy.index(1, 0));
    // The delegate consumed the events on the action, so the view never saw a click that would
    // select Bob's row.
    QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());

    // A press beside the action selects the row and clicks nothing.
    const QPoint beside = view.visualRect(proxy.index(2, 0)).topLeft() + QPoint(20, 10);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, beside);
    // The spy is not cleared in between, so the count of one is still the first click.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(view.selectionModel()->selectedIndexes(), QModelIndexList{proxy.index(2, 0)});
}

void TestUserRows::releaseOnAnotherRowsAction()
{
    addPeople();
    ActionList list(usersSearch(), true);
    QVERIFY(guitest::showAndExpose(&list.view));
    crv::ModelContacts& proxy = list.proxy;
    QListView& view = list.view;
    UserDelegate* delegate = list.delegate;
    QSignalSpy clicked(delegate, &crv::gui::AbstractActionDelegate::actionClicked);
    // Pressed on Alice's action and released on Bob's: a click needs both on the same row.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, actionCentre(view, *delegate, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, actionCentre(view, *delegate, 1));
    QCOMPARE(clicked.size(), 0);
    // The delegate's own state: the release elsewhere cleared the pressed
    // row, so a later release on that row's action clicks nothing.
    const auto send = [&](QEvent::Type type, int row, const QPoint& at) {
        // The event goes straight to the delegate, with the index chosen here and not by the view.
        // That makes the return value visible, which tells the view whether the event was
        // consumed.
        QMouseEvent event(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        const QModelIndex index = proxy.index(row, 0);
        return delegate->editorEvent(&event, &proxy, optionFor(view, index), index);
    };
    QVERIFY(send(QEvent::MouseButtonPress, 0, actionCentre(view, *delegate, 0)));
    QVERIFY(!send(QEvent::MouseButtonRelease, 1, actionCentre(view, *delegate, 1)));
    QVERIFY(!send(QEvent::MouseButtonRelease, 0, actionCentre(view, *delegate, 0)));
    QCOMPARE(clicked.size(), 0);
    // A press outside the action is left to the view.
    QVERIFY(!send(QEvent::MouseButtonPress, 0, QPoint(5, 5)));
}

void TestUserRows::hoverShowsTheHand()
{
    addPeople();
    ActionList list(usersSearch(), true);
    QVERIFY(guitest::showAndExpose(&list.view));
    crv::ModelContacts& proxy = list.proxy;
    QListView& view = list.view;
    UserDelegate* delegate = list.delegate;
    // The pointer may happen to lie over the new window; the leave gives a known start without
    // hover.
    guitest::sendLeave(&view);
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);

    QTest::mouseMove(view.viewport(), actionCentre(view, *delegate, 1));
    // QTest::mouseMove() moves the cursor and the event can arrive later through the window
    // system, so the state is polled and not read at once.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->isActionHovered(), kWait);
    QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
    // The hovered action is underlined, another row's is not.
    const QModelIndex hovered = proxy.index(1, 0);
    // paintRow() gives both rows the mouse-over state, so both show "Remove". The underline is
    // then the only mark of the row whose action the pointer is really on.
    auto rec = paintRow(*delegate, hovered, view.visualRect(hovered),
                        QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(rec->findText("Remove"));
    QVERIFY(rec->findText("Remove")->font.underline());
    rec = paintRow(*delegate, proxy.index(0, 0), view.visualRect(proxy.index(0, 0)),
                   QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(rec->findText("Remove"));
    QVERIFY(!rec->findText("Remove")->font.underline());

    guitest::sendLeave(&view);
    // Read without waiting: the hover and the hand have to be gone by the time the leave has been
    // handled.
    QVERIFY(!delegate->isActionHovered());
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
}

void TestUserRows::emptyActionConsumesNothing()
{
    addPeople();
    ActionList list(usersSearch(), false);
    QVERIFY(guitest::showAndExpose(&list.view));
    crv::ModelContacts& proxy = list.proxy;
    QListView& view = list.view;
    UserDelegate* delegate = list.delegate;
    QSignalSpy clicked(delegate, &crv::gui::AbstractActionDelegate::actionClicked);
    // Where a "Remove" would lie.
    delegate->setAction(RowAction{QStringLiteral("Remove"), st().accent});
    // The point is worked out while the action still has its text, since an empty action would not
    // say where "Remove" lies.
    const QPoint at = actionCentre(view, *delegate, 1);
    // With the action gone the same point is an ordinary part of row 1, so the move and the click
    // below belong to the view, which selects the row.
    delegate->setAction(RowAction());
    QTest::mouseMove(view.viewport(), at);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(clicked.size(), 0);
    QVERIFY(!delegate->isActionHovered());
    QCOMPARE(view.selectionModel()->selectedIndexes(), QModelIndexList{proxy.index(1, 0)});
    // Painted with the mouse over, the state in which an action with a text would be drawn.
    auto rec = paintRow(*delegate, proxy.index(1, 0), view.visualRect(proxy.index(1, 0)),
                        QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(!rec->findText("Remove"));
}

void TestUserRows::actionOnlyOnHover()
{
    addPeople();
    crv::ModelContacts proxy(usersSearch(), nullptr);
    UserDelegate delegate;
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    const QRect rect(0, 0, rowWidth(), st().userList.rowHeight);
    auto plain = paintRow(delegate, proxy.index(0, 0), rect);
    QVERIFY(!plain->findText("Remove"));
    // The row's background ends st().px1 above its bottom edge, so this is the rectangle a fill
    // would have; at a height of 55 and a px1 of 1 it is 54 high. An invalid colour means that
    // nothing was filled there.
    QVERIFY(!fillAt(*plain, QRect(0, 0, rect.width(), rect.height() - st().px1)).isValid());
    auto hovered = paintRow(delegate, proxy.index(0, 0), rect,
                            QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(hovered->findText("Remove"));
    QCOMPARE(colorOf(*hovered, "Remove"), color(st().accent));
    const QRect action = delegate.actionRect([&] {
        QStyleOptionViewItem option;
        option.rect = rect;
        return option;
    }());
    // The action hangs on the row's right and bottom edges, px8 and one font descent inside them.
    // QRect's right() and bottom() lie one pixel inside the real edge on both sides of each
    // comparison, so that pixel cancels out.
    QCOMPARE(action.right(), rect.right() - st().px8);
    QCOMPARE(action.bottom(), rect.bottom() - st().fontRegular13->descent);
    QCOMPARE(fillAt(*hovered, QRect(0, 0, rect.width(), rect.height() - st().px1)),
             color(st().userListHighlight));
}

void TestUserRows::checkMarks()
{
    addPeople();
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->addParticipant(rig_.model()->user(10), crv::base::RVChatParticipant::Regular, false);
    crv::ModelConversationAddMembers proxy(chat, nullptr);
    UserDelegate delegate(true, true, nullptr);
    QSet<qint64> toggled{10};
    // The delegate reads the set through the pointer at each painting. The clear() and insert()
    // below therefore take effect without another call, and the set has to stay alive as long as
    // rows are painted.
    delegate.setToggledIds(&toggled);
    const QRect rect(0, 0, rowWidth(), st().userList.rowHeight);
    const QRect background(0, 0, rect.width(), rect.height() - st().px1);
    const crv::gui::RVPixmap* check = st().pixmap(icons::kListCheck);
    QVERIFY(check && !check->isNull());
    const QModelIndex member = proxy.index(0, 0);  // Alice, in the chat
    const QModelIndex other = proxy.index(1, 0);   // Bob
    // Role 262 is the stored state, and an id in the set turns it round. Alice, stored true, is
    // checked while 10 is not in the set and unchecked once it is; Bob, stored false, is checked
    // only when 11 is in it.
    QCOMPARE(member.data(262), QVariant(true));

    // Toggled away from her stored state: nothing changed.
    auto rec = paintRow(delegate, member, rect);
    QVERIFY(iconTargets(*rec, icons::kListCheck).isEmpty());
    QVERIFY(!fillAt(*rec, background).isValid());

    // Her stored state shown faded on the toggled background.
    toggled.clear();
    rec = paintRow(delegate, member, rect);
    QCOMPARE(fillAt(*rec, background), color(st().accentLight));
    // Since bottom() minus top() is the height less one, the + 1 makes this half of the free
    // height: for a 55 high row and a 15 high icon (54 - 15 + 1) / 2 = 20. The same margin is
    // taken off at the right to place the mark across.
    const int v = (rect.bottom() - rect.top() - check->height() + 1) / 2;
    const QRectF mark(
        rect.right() - 2 * st().userList.paddingX + st().px16 - check->width() - v + 1, v,
        check->width(), check->height());
    QCOMPARE(iconTargets(*rec, icons::kListCheck), QList<QRectF>{mark});
    rec = paintRow(delegate, member, rect, QStyle::State_Enabled | QStyle::State_MouseOver);
    // darker(105) divides the colour's value by 1.05, so hover still shows on a row that already
    // has the toggled background.
    QCOMPARE(fillAt(*rec, background), color(st().accentLight.darker(105)));

    // A newly toggled user gets the full check.
    toggled.insert(11);
    rec = paintRow(delegate, other, rect);
    QCOMPARE(iconTargets(*rec, icons::kListCheck), QList<QRectF>{mark});

    // Faded and full checks differ on screen.
    const auto pixelOfMark = [&](const QModelIndex& index) {
        // The recorded rectangle is the same for a faded and a full check, so the two are told
        // apart by real pixels: the row is painted on white, and the darkest pixel inside the mark
        // stands for its strength.
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        delegate.paint(&p, option, index);
        // The painter has to be finished before the image it paints on is read.
        p.end();
        QColor darkest = Qt::white;
        for (int y = int(mark.top()); y < int(mark.bottom()); ++y)
            for (int x = int(mark.left()); x < int(mark.right()); ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        return darkest;
    };
    QVERIFY(pixelOfMark(member).lightness() > pixelOfMark(other).lightness());

    // Without check mode, no row is changed.
    UserDelegate plain(false, true, nullptr);
    // The set holds 11 and not 10, so in check mode Alice's row would carry the mark and the
    // background; only the delegate's first argument differs.
    plain.setToggledIds(&toggled);
    rec = paintRow(plain, member, rect);
    QVERIFY(iconTargets(*rec, icons::kListCheck).isEmpty());
    QVERIFY(!fillAt(*rec, background).isValid());

    // The check mode list on screen.
    QListView view;
    // The view is declared last in this test, so it is destroyed before the proxy and the set of
    // ids that it paints from.
    auto* shown = new UserDelegate(true, true, &view);
    shown->setToggledIds(&toggled);
    view.setItemDelegate(shown);
    view.setModel(&proxy);
    view.resize(rowWidth(), 4 * st().userList.rowHeight);
    QVERIFY(guitest::showAndExpose(&view));
    QVERIFY(!guitest::saveScreenshot(&view, "check-mode").isEmpty());
}

void TestUserRows::separatorRow()
{
    addPeople();
    rig_.store->setUsers(listrig::people({60, 61}));
    crv::ModelContacts proxy(usersSearch(), nullptr);
    usersSearch()->search("Found");
    // Three contacts, the separator and two found users make six. The found users join the listed
    // users as well, but are no contacts and so show up once. The answer comes over loopback,
    // hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.rowCount(), 6, kWait);
    const QModelIndex separator = proxy.index(3, 0);
    QCOMPARE(separator.data(278), QVariant(true));
    UserDelegate delegate;
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    const int height = delegate.sizeHint(QStyleOptionViewItem(), separator).height();
    // int() cuts the fraction off; a row height of 55 gives 33.
    QCOMPARE(height, int(st().userList.rowHeight * 0.6));
    // The fixed number of pixels holds at scale 1 only; at other scales the comparison above has
    // to do.
    if (st().scale == 1.0f)
        QCOMPARE(height, 33);
    // A width of -1 leaves the width open: the delegate's hint settles the height alone.
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), proxy.index(0, 0)),
             QSize(-1, st().userList.rowHeight));
    const QRect rect(0, 0, rowWidth(), height);
    auto rec = paintRow(delegate, separator, rect, QStyle::State_Enabled | QStyle::State_MouseOver);
    // An action is set and the mouse is over the row, yet the header is the one text drawn, so the
    // separator offers no action.
    QCOMPARE(rec->texts.size(), 1);
    QCOMPARE(rec->texts.first().text, QStringLiteral("Global search result"));
    QCOMPARE(fillAt(*rec, rect), color(st().panelBackground));

    QListView view;
    view.setItemDelegate(new UserDelegate(false, true, &view));
    view.setModel(&proxy);
    view.resize(rowWidth(), 6 * st().userList.rowHeight);
    QVERIFY(guitest::showAndExpose(&view));
    // The view has to ask for each row's own height; with uniform item sizes the separator would
    // get that of a user's row.
    QCOMPARE(view.visualRect(separator).height(), height);
    QVERIFY(!guitest::saveScreenshot(&view, "contacts-with-search").isEmpty());
}

void TestUserRows::statusStopsBeforeTheAction()
{
    crv::base::RVUser* user = rig_.person(10, "Alice", "alice", true);
    user->setStatus(1600000000);
    const QString status = user->statusText().text();
    QVERIFY(!status.isEmpty());
    crv::ModelContacts proxy(usersSearch(), nullptr);
    UserDelegate delegate;
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    // Wide enough for the whole status, but not for the status and the action together. With a
    // status of 120 and an action of 50 pixels at scale 1 the row is 56 + 60 + 50 + 16 = 182 wide.
    const int width = 56 * st().scale + st().fontRegular13->metrics.horizontalAdvance(status) / 2 +
                      delegate.actionTextRect().width() + 16 * st().scale;
    const QRect rect(0, 0, width, st().userList.rowHeight);
    // The hovered row holds the name, the status and the action; the baseline is what picks out
    // the status among them.
    const qreal baseline =
        rect.bottom() - (st().userList.paddingY + st().fontRegular13->descent + st().px5);
    auto plain = paintRow(delegate, proxy.index(0, 0), rect);
    QCOMPARE(plain->textOn(baseline), status);
    auto hovered = paintRow(delegate, proxy.index(0, 0), rect,
                            QStyle::State_Enabled | QStyle::State_MouseOver);
    const QString elided = hovered->textOn(baseline);
    // The beginning of the status has to survive, followed by the ellipsis character, so an empty
    // or replaced text does not pass.
    QVERIFY(elided.startsWith(status.left(1)));
    QVERIFY(elided.contains(QChar(0x2026)));
    QStyleOptionViewItem option;
    option.rect = rect;
    // findText() also finds a part of a text, so the ellipsis leads to the shortened status line.
    const TextRecord* line = hovered->findText(QString(QChar(0x2026)));
    QVERIFY(line);
    QVERIFY(rightEdge(*line) <= delegate.actionRect(option).left());
}

void TestUserRows::badges_data()
{
    QTest::addColumn<bool>("showAdminBadge");
    QTest::addColumn<bool>("publicContact");
    QTest::addColumn<int>("badge");
    // Both conditions for a badge hold in this row and one badge is expected: the admin badge goes
    // before the public contact's.
    QTest::newRow("admin badge") << true << true << int(icons::kBadgeAdmin);
    QTest::newRow("public contact when admin badges are off")
        << false << true << int(icons::kBadgePublicContact);
    // The user is still an admin of the chat here, and -1 stands for no badge at all.
    QTest::newRow("none") << false << false << -1;
}

void TestUserRows::badges()
{
    QFETCH(bool, showAdminBadge);
    QFETCH(bool, publicContact);
    QFETCH(int, badge);
    crv::base::RVUser* user = rig_.person(10, "Alice", "alice", true);
    user->setContactLinkFlag2(publicContact);
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->addParticipant(user, crv::base::RVChatParticipant::Admin, false);
    crv::ModelConversationMembers members(chat, nullptr);
    QCOMPARE(members.rowCount(), 1);
    // Checked first, so that a missing admin badge below can only come from the delegate's flag
    // and not from the members model.
    QCOMPARE(members.index(0, 0).data(1256), QVariant(true));
    UserDelegate delegate(false, showAdminBadge, nullptr);
    const QRect rect(0, 0, rowWidth(), st().userList.rowHeight);
    auto rec = paintRow(delegate, members.index(0, 0), rect);
    // Other icons of the row are left out. Comparing the whole list also catches both badges drawn
    // together, or one drawn twice.
    QList<unsigned> badges;
    for (unsigned slot : iconsDrawn(*rec)) {
        if (slot == icons::kBadgeAdmin || slot == icons::kBadgePublicContact)
            badges.append(slot);
    }
    QCOMPARE(badges, badge < 0 ? QList<unsigned>{} : QList<unsigned>{unsigned(badge)});
    const TextRecord* name = rec->findText("Alice");
    QVERIFY(name);
    const crv::gui::UserRowGeometry row(rect);
    // Text is placed by its baseline, which lies one ascent below the top of the letters: a line
    // top of 10, a px3 of 3 and an ascent of 12 give 25.
    QCOMPARE(name->baseline,
             QPointF(row.textStart, row.lineTop + st().px3 + st().fontRegular13->ascent));
    if (badge >= 0) {
        const crv::gui::RVPixmap* icon = st().pixmap(unsigned(badge));
        // The name's right edge is rounded before the gap is added: 101.4 and a px5 of 5 give 106.
        // With no icon drawn, value(0) is an empty rectangle and the comparison fails without
        // reading past the list.
        QCOMPARE(iconTargets(*rec, unsigned(badge)).value(0).left(),
                 qRound(rightEdge(*name)) + st().px5);
        QCOMPARE(iconTargets(*rec, unsigned(badge)).value(0).width(), qreal(icon->width()));
    }
}

void TestUserRows::rowWithoutUserPaintsNothing()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), true, 286);
    UserDelegate delegate(true, true, nullptr);
    delegate.setAction(RowAction{QStringLiteral("Remove"), st().accent});
    // A missing id reads as 0, because an invalid variant converts to 0. With 0 in the set, a row
    // without a user would count as toggled if the delegate looked at the id alone.
    QSet<qint64> toggled{0};
    delegate.setToggledIds(&toggled);
    // Hover, an action, check mode and a matching id are all on at once, so everything that could
    // be drawn has its chance to appear.
    auto rec = paintRow(delegate, model.index(0, 0), QRect(0, 0, rowWidth(), 55),
                        QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(rec->texts.isEmpty());
    QVERIFY(rec->shapes.isEmpty());
    QVERIFY(rec->pixmaps.isEmpty());
}

ROWRIG_TEST_MAIN(TestUserRows)

#include "tst_userrows.moc"
