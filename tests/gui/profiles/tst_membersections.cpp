// The members sections of the group and anonymous group profiles on the
// real main screen, signed in at the loopback test server: "Remove" by the
// own role, the confirmation and the removal request after the list changed,
// private groups not joined, the list's bounds and clicks on members.

#include "tests/gui/profiles/panelrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/hostiletexts.h"

#include "app/core/clock.h"
#include "base/model/anonymoususer.h"
#include "gui/lists/anonymousparticipants.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userdelegate.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/membersections.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/scrollarea.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/users.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <limits>

using paneltest::kWait;
using namespace crv::gui;
using crv::base::RVChatParticipant;
using crv::base::anonymous::RVAnonymousChat;
using crv::base::anonymous::RVAnonymousUser;

namespace {

// Scans column 0 of the top-level rows and returns the first match. Without a match it returns an
// invalid index, whose row() is -1, so a caller comparing the row with 1 or 2 fails instead of
// taking some other row.
QModelIndex rowOf(const QAbstractItemModel* model, int role, qint64 id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QVariant value = index.data(role);
        // This role hands out the user object as a void pointer rather than a number, so the id
        // has to be read through the object. Any other role is compared as a 64-bit integer.
        if (role == crv::ModelAnonymousChatParticipants::AnonymousUserRole) {
            const auto* user = static_cast<const RVAnonymousUser*>(value.value<void*>());
            if (user && user->id() == id)
                return index;
        } else if (value.toLongLong() == id) {
            return index;
        }
    }
    return QModelIndex();
}

// Where "Remove" lies on the row, whether the row shows it or not.
QPoint removePoint(QListView* view, const QModelIndex& index)
{
    // The text is measured in the font and wording expected on the row, and the row's rectangle
    // comes from the view. The result is in viewport coordinates, which can lie outside the
    // viewport for a row scrolled away; that is why the show helpers scroll to the list first.
    const QRect text = style.fontRegular13->metrics.boundingRect(QStringLiteral("Remove"));
    return userRowActionRect(view->visualRect(index), text).center();
}

// Serializes a request so that a test can compare it whole with what the server received: a wrong
// group, a wrong member or an extra entry each make the bytes differ.
QByteArray bytesOf(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

// The screen position of the last pointer move or entry that the toolkit
// passed on to one of its windows while this lives.
class PointerMoves : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread before
    // their receivers do, so no particular window has to be known beforehand.
    PointerMoves() { QCoreApplication::instance()->installEventFilter(this); }
    ~PointerMoves() override { QCoreApplication::instance()->removeEventFilter(this); }

    // In global screen coordinates, rounded to whole pixels. It stays (0, 0) until the first move
    // or entry arrives.
    QPoint last;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Mouse moves and entries both derive from QSinglePointEvent; for other kinds of event the
        // cast mostly gives null and they are passed over. isWindowType() is true for a QWindow
        // and false for a QWidget, so a move counts when it reaches the window, not when a widget
        // inside gets it.
        const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
        if (pointer && object->isWindowType() &&
            (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
            last = pointer->globalPosition().toPoint();
        // False lets the event go on to its receiver. True would swallow the very moves that the
        // list needs for its hover.
        return false;
    }
};

}  // namespace

// All tests share one rig and its running panel, but each makes its own group and members. The
// usual path is: fill the group, bring up its section with showMembers() or
// showAnonymousMembers(), find the row with rowOf(), press with pressRemove(), then read or answer
// the box through the rig.
class TestMemberSections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The shared users models of each context, as the program makes them.
        crv::registerContextModels();
        QString reason;
        // When this function fails, Qt Test runs none of the tests, so they can rely on the panel
        // and the profile being there.
        QVERIFY2(rig_.startPanel(&reason), qPrintable(reason));
        QVERIFY(rig_.profile());
    }
    void cleanupTestCase()
    {
        // Undone in the reverse order of the set-up: the panel stops while the models it was
        // started with are still registered.
        rig_.stopPanel();
        crv::unregisterContextModels();
    }
    // Runs after every test and every data row, so a question left open, as in removeByRole(),
    // does not cover the panel for the next one.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // "Remove" goes with the right to remove members; without it the same
    // spot of the row is a row click, which opens the member's profile.
    void removeByRole_data()
    {
        // The role is the plain number given to the rig: 6 for the creator, 2 for an admin, 1 for
        // a regular member, 0 for someone who has not joined. Democracy gives the right to role 1
        // but not to role 0, so it takes membership too.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("democracy");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<bool>("removes");
        QTest::newRow("creator") << 6 << false << false << true;
        QTest::newRow("admin") << 2 << false << false << true;
        QTest::newRow("regular") << 1 << false << false << false;
        QTest::newRow("regular, democracy") << 1 << true << false << true;
        QTest::newRow("public, not joined") << 0 << false << true << false;
        QTest::newRow("public, not joined, democracy") << 0 << true << true << false;
    }
    void removeByRole()
    {
        QFETCH(int, role);
        QFETCH(bool, democracy);
        QFETCH(bool, isPublic);
        QFETCH(bool, removes);
        crv::base::RVChat* chat = rig_.chat(role, isPublic);
        chat->setDemocracy(democracy, false);
        crv::base::RVUser* member = rig_.person(QStringLiteral("Member"));
        chat->addParticipant(member, RVChatParticipant::Regular, true);
        ChatMembersSection* section = showMembers(chat);
        QVERIFY(section);
        UsersList* list = section->usersList();
        // An empty text rectangle means that the delegate offers no action. Checking it before the
        // click separates a wrong right from a click that went astray.
        QCOMPARE(!list->delegate()->actionTextRect().isEmpty(), removes);

        const QModelIndex index =
            rowOf(section->membersModel(), crv::ModelUsers::UserIdRole, member->id());
        QVERIFY(index.isValid());
        // The same spot is pressed in both cases. Only the delegate's action decides whether the
        // click becomes a question or a plain row click.
        QVERIFY(pressRemove(list->listView(), index));
        if (removes) {
            QVERIFY(rig_.settleBox());
            QCOMPARE(rig_.currentText(),
                     QStringLiteral("Remove %1 from the group?").arg(member->name()));
            QCOMPARE(rig_.currentBox()->buttons(), int(MessageBox::YesNo));
            QCOMPARE(rig_.currentBox()->property("uid").toLongLong(), member->id());
            // The panel still shows the group, so the click on the action did not count as a row
            // click as well.
            QCOMPARE(rig_.profile()->peer(), chat);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.profile()->peer(), member, kWait);
            // Looked at only after the profile has changed, when the click has already taken
            // effect; checked earlier, the absence of a box would prove little.
            QVERIFY(!rig_.currentHolder());
        }
    }

    // The question shows the member's name as written: a name holding text
    // commands neither formats the question nor adds a link to it.
    void removeQuestionShowsNameAsWritten_data() { guitest::addHostileTextRows(); }
    void removeQuestionShowsNameAsWritten()
    {
        // "text" is the raw name given to the member, "shown" is how the question has to present
        // it.
        QFETCH(QString, text);
        QFETCH(QString, shown);
        crv::base::RVChat* chat = rig_.chat(6, false);
        crv::base::RVUser* member = rig_.person(text);
        chat->addParticipant(member, RVChatParticipant::Regular, true);
        ChatMembersSection* section = showMembers(chat);
        QVERIFY(section);
        UsersList* list = section->usersList();
        const QModelIndex index =
            rowOf(section->membersModel(), crv::ModelUsers::UserIdRole, member->id());
        QVERIFY(index.isValid());
        QVERIFY(pressRemove(list->listView(), index));
        QVERIFY(rig_.settleBox());
        // The full name goes into the question, with "Last" after the given part: "Bob" would read
        // "Remove Bob Last from the group?".
        QCOMPARE(rig_.currentText(), QStringLiteral("Remove %1 Last from the group?").arg(shown));
        const crv::gui::RichText& rich = rig_.currentBox()->text();
        // The right words alone do not prove plain text, because links and formatting flags are
        // held apart from them. Hence no link may exist and each block must have flags 0.
        QVERIFY(rich.links.isEmpty());
        for (const crv::gui::ITextBlock* block : rich.blocks)
            QCOMPARE(block->textFlags(), 0u);
    }

    // The box keeps the user id: rows that shift while it is open change
    // nothing about whom "Yes" removes.
    void removalAfterTheListChanged()
    {
        crv::base::RVChat* chat = rig_.chat(6, false);
        crv::base::RVUser* alice = rig_.person(QStringLiteral("Alice"));
        crv::base::RVUser* bob = rig_.person(QStringLiteral("Bob"));
        crv::base::RVUser* carol = rig_.person(QStringLiteral("Carol"));
        for (crv::base::RVUser* user : {alice, bob, carol})
            chat->addParticipant(user, RVChatParticipant::Regular, true);
        ChatMembersSection* section = showMembers(chat);
        QVERIFY(section);
        UsersList* list = section->usersList();
        crv::ModelConversationMembers* model = section->membersModel();
        const QModelIndex index = rowOf(model, crv::ModelUsers::UserIdRole, bob->id());
        // Alice, Bob and Carol take rows 0, 1 and 2. The starting row is pinned here so that the
        // later shift is known to be a real one.
        QCOMPARE(index.row(), 1);
        QVERIFY(pressRemove(list->listView(), index));
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(), QStringLiteral("Remove Bob Last from the group?"));

        // Alice leaves and Aaron joins: Bob's row is the second one still,
        // while the first one is someone else; then Alice's place goes too.
        chat->removeParticipant(alice->id(), true);
        crv::base::RVUser* aaron = rig_.person(QStringLiteral("Aaron"));
        chat->addParticipant(aaron, RVChatParticipant::Regular, true);
        crv::base::RVUser* abel = rig_.person(QStringLiteral("Abel"));
        chat->addParticipant(abel, RVChatParticipant::Regular, true);
        // Announces the changed participants to the program. The model is then polled, as its rows
        // need not be up to date when this call returns.
        rig_.context()->peerUpdated(chat, crv::base::RVPeerData::Participants);
        // With Alice gone and Aaron and Abel ahead of him, Bob moves from row 1 to row 2. Row 1
        // now belongs to someone else, so a box that had kept the row would remove the wrong
        // person. The wait has to end before "Yes" is clicked, or the shift would not be tested.
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(model, crv::ModelUsers::UserIdRole, bob->id()).row(), 2,
                                  kWait);
        QVERIFY(!rowOf(model, crv::ModelUsers::UserIdRole, alice->id()).isValid());

        using Delete = tl::conversation::TLPDeleteConversationUsers;
        // The server's count runs on for as long as the shared rig lives, so the test looks for
        // one more than before and not for a fixed number.
        const int before = rig_.arrivals(Delete::kTypeId);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Delete::kTypeId), before + 1, kWait);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(bob->inputUser());
        // The count has just grown, so last() has an entry to return and it is the request made by
        // this click. The expected request is built from the group and a list with Bob alone.
        QCOMPARE(rig_.service.sessions->arrivals(Delete::kTypeId).last().method,
                 bytesOf(Delete(chat->inputPeer(), users)));
    }

    // The same for an anonymous group: the member is found again by id.
    void anonymousRemovalAfterTheListChanged()
    {
        RVAnonymousChat* chat = rig_.anonymousChat(2);
        RVAnonymousUser* first = guest(QStringLiteral("Ann"));
        RVAnonymousUser* second = guest(QStringLiteral("Ben"));
        chat->addParticipant(first, RVChatParticipant::Regular, true);
        chat->addParticipant(second, RVChatParticipant::Regular, true);
        AnonymousChatMembersSection* section = showAnonymousMembers(chat);
        QVERIFY(section);
        // Role 2 brings the action here; without it the press below would be an ordinary row click
        // and no box would open.
        QVERIFY(!section->delegate()->actionTextRect().isEmpty());
        const int role = crv::ModelAnonymousChatParticipants::AnonymousUserRole;
        const QModelIndex index = rowOf(section->proxy(), role, second->id());
        // Ann has row 0 and Ben row 1.
        QCOMPARE(index.row(), 1);
        QVERIFY(pressRemove(section->listView(), index));
        QVERIFY(rig_.settleBox());
        QCOMPARE(rig_.currentText(), QStringLiteral("Remove Ben from the conversation?"));

        chat->removeParticipant(first->id(), true);
        rig_.context()->peerUpdated(chat, crv::base::RVPeerData::Participants);
        // Ann's leaving moves Ben from row 1 to row 0 and row 1 ceases to exist. A box that
        // remembered the row would now find nobody there, while the id still leads to Ben.
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(section->proxy(), role, second->id()).row(), 0, kWait);

        using Delete = tl::anonymous::TLPDeleteAnonymousConversationUsers;
        const int before = rig_.arrivals(Delete::kTypeId);
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Delete::kTypeId), before + 1, kWait);
        // Unlike the request for a group, which takes input users, this one takes bare 64-bit ids,
        // so the signed id is converted before it is wrapped.
        tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> ids;
        ids.append(tl::core::TLlong(quint64(second->id())));
        QCOMPARE(rig_.service.sessions->arrivals(Delete::kTypeId).last().method,
                 bytesOf(Delete(chat->inputPeer(), ids)));
    }

    // An anonymous member other than oneself gets "Remove" only from an
    // admin; oneself never.
    void anonymousRemoveByRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("removes");
        QTest::newRow("creator") << 6 << true;
        QTest::newRow("admin") << 2 << true;
        QTest::newRow("regular") << 1 << false;
    }
    void anonymousRemoveByRole()
    {
        QFETCH(int, role);
        QFETCH(bool, removes);
        RVAnonymousChat* chat = rig_.anonymousChat(role);
        RVAnonymousUser* other = guest(QStringLiteral("Other"));
        chat->addParticipant(other, RVChatParticipant::Regular, true);
        AnonymousChatMembersSection* section = showAnonymousMembers(chat);
        QVERIFY(section);
        QCOMPARE(!section->delegate()->actionTextRect().isEmpty(), removes);
        const QModelIndex index = rowOf(
            section->proxy(), crv::ModelAnonymousChatParticipants::AnonymousUserRole, other->id());
        // Expected for the regular role as well: hasAction() answers for the row, here a member
        // other than oneself, while the role shows in the text rectangle checked above.
        QVERIFY(section->delegate()->hasAction(index));
        QVERIFY(pressRemove(section->listView(), index));
        if (removes) {
            QVERIFY(rig_.settleBox());
            QCOMPARE(rig_.currentText(), QStringLiteral("Remove Other from the conversation?"));
        } else {
            // The click is handled synchronously: nothing was asked.
            QCoreApplication::processEvents();
            // Events still in the queue have run by now, so a box opened through a posted event
            // would also be caught.
            QVERIFY(!rig_.currentHolder());
        }
    }

    // Public or joined groups list their members; a private group not
    // joined keeps the members title without the list in the group
    // section, while the anonymous section is empty. The panel hides both.
    void notJoined_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("listed");
        QTest::newRow("group, private, joined") << false << false << 1 << false << true;
        QTest::newRow("group, private, not joined") << false << false << 0 << false << false;
        QTest::newRow("group, public, not joined") << false << true << 0 << false << true;
        QTest::newRow("anonymous, private, joined") << true << false << 1 << false << true;
        QTest::newRow("anonymous, private, not joined") << true << false << 0 << true << false;
        QTest::newRow("anonymous, public, not joined") << true << true << 0 << false << true;
    }
    void notJoined()
    {
        QFETCH(bool, anonymous);
        QFETCH(bool, isPublic);
        QFETCH(int, role);
        QFETCH(bool, empty);
        QFETCH(bool, listed);
        // Both kinds of section are reduced to a common base and a plain widget, so the checks
        // below the branches serve either one. A failed helper leaves both null and is caught by
        // the check after the branches.
        BaseSection* section = nullptr;
        QWidget* list = nullptr;
        if (anonymous) {
            RVAnonymousChat* chat = rig_.anonymousChat(1);
            // The role of the data row replaces the 1 given on creation; with role 0 the group
            // counts as not joined.
            chat->setRole(role);
            chat->setPublic(isPublic);
            chat->addParticipant(guest(QStringLiteral("Visitor")), RVChatParticipant::Regular,
                                 true);
            // Passing "listed" on keeps the helper from scrolling to a list that is not shown.
            AnonymousChatMembersSection* members = showAnonymousMembers(chat, listed);
            section = members;
            list = members ? members->listView() : nullptr;
        } else {
            crv::base::RVChat* chat = rig_.chat(role, isPublic);
            chat->addParticipant(rig_.person(QStringLiteral("Visitor")), RVChatParticipant::Regular,
                                 true);
            ChatMembersSection* members = showMembers(chat, listed);
            section = members;
            list = members ? members->usersList() : nullptr;
        }
        QVERIFY(section);
        QCOMPARE(section->isVisible(), listed);
        QCOMPARE(section->isEmpty(), empty);
        const int width = rig_.profileContent()->width();
        // Laid out at the width the content has at present, the section has to answer false. The
        // sizes below are read after this call and so belong to this layout.
        QCOMPARE(section->updateLayout(width), false);
        if (empty) {
            QCOMPARE(section->size(), QSize(0, 0));
            // An empty section has size 0 by 0, so there is no title or list position left to
            // check.
            return;
        }
        // Band, gap, title, gap; then the list or nothing.
        const int titleBottom =
            style.px8 + section->topMargin() + section->titleLabel()->height() + style.px8;
        // isVisibleTo() asks whether the label would show if the section did. Plain isVisible()
        // would be false whenever the panel hides the section, as it does for the private group
        // not joined.
        QCOMPARE(section->titleLabel()->isVisibleTo(section), true);
        QCOMPARE(section->titleLabel()->text(), QStringLiteral("Members"));
        QCOMPARE(list->isVisibleTo(section), listed);
        // Without the list the section ends right where the list would have begun; with it, the
        // list's height is added and nothing more.
        QCOMPARE(section->height(), listed ? titleBottom + list->height() : titleBottom);
        if (listed)
            QCOMPARE(list->y(), titleBottom);
    }

    // One row per member, at least 50 px high, at most 300 px wide, from
    // the content inset.
    void listBounds_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        // The height comes from the style, so a new row height needs no new numbers here. The
        // minimum of 50 is spelled out only for a single member; the other rows expect the plain
        // product, which holds while two rows reach 50, that is from a row height of 25.
        const int row = style.userList.rowHeight;
        QTest::newRow("group, one, wide") << false << 1 << 800 << QSize(300, qMax(row, 50));
        QTest::newRow("group, three, narrow") << false << 3 << 260 << QSize(260, 3 * row);
        QTest::newRow("anonymous, one, wide") << true << 1 << 800 << QSize(300, qMax(row, 50));
        // A width of 301 is one above the limit, so the list must already stop at 300.
        QTest::newRow("anonymous, four, wide") << true << 4 << 301 << QSize(300, 4 * row);
        QTest::newRow("anonymous, two, narrow") << true << 2 << 120 << QSize(120, 2 * row);
    }
    void listBounds()
    {
        QFETCH(bool, anonymous);
        QFETCH(int, members);
        QFETCH(int, width);
        QFETCH(QSize, size);
        BaseSection* section = nullptr;
        QWidget* list = nullptr;
        if (anonymous) {
            RVAnonymousChat* chat = rig_.anonymousChat(2);
            for (int i = 0; i < members; ++i)
                chat->addParticipant(guest(QStringLiteral("Guest %1").arg(i)),
                                     RVChatParticipant::Regular, true);
            AnonymousChatMembersSection* shown = showAnonymousMembers(chat);
            section = shown;
            list = shown ? shown->listView() : nullptr;
        } else {
            crv::base::RVChat* chat = rig_.chat(2, false);
            for (int i = 0; i < members; ++i)
                chat->addParticipant(rig_.person(QStringLiteral("Person %1").arg(i)),
                                     RVChatParticipant::Regular, true);
            ChatMembersSection* shown = showMembers(chat);
            section = shown;
            list = shown ? shown->usersList() : nullptr;
        }
        QVERIFY(section);
        // The width is set directly, whatever the panel's own width is, so one window size serves
        // narrow and wide cases alike.
        section->updateLayout(width);
        QCOMPARE(list->size(), size);
        QCOMPARE(list->x(), style.profileSections.avatarMargin);
        // Only the list is capped: at 800 the section is still 800 wide while its list takes 300.
        QCOMPARE(section->width(), width);
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1. A list at y
        // 60 with height 50 has its bottom at 109 and the section must be 110 high.
        QCOMPARE(section->height(), list->geometry().bottom() + 1);
    }

    // A members count from the server beyond what rows of the list can
    // hold: the list stops at the largest widget height.
    void listOfLargestCount()
    {
        crv::base::RVChat* chat = rig_.chat(2, false);
        chat->addParticipant(rig_.person(QStringLiteral("Only")), RVChatParticipant::Regular, true);
        // Only one member is really there, but the height follows the count. Multiplied by a row
        // height of 50, for example, 2147483647 gives 107374182350, far outside a 32-bit int, so
        // the limit must apply before the value is narrowed.
        chat->setMembersCount(std::numeric_limits<qint32>::max());
        ChatMembersSection* shown = showMembers(chat);
        QVERIFY(shown);
        shown->updateLayout(800);
        // QWIDGETSIZE_MAX is 16777215, the largest height Qt lets a widget have. The width keeps
        // its usual cap of 300.
        QCOMPARE(shown->usersList()->size(), QSize(300, QWIDGETSIZE_MAX));
    }

    // With feature 4 off a click on an anonymous business member opens
    // nothing: the panel stays on the group.
    void anonymousClickDoesNothing()
    {
        RVAnonymousChat* chat = rig_.anonymousChat(2);
        RVAnonymousUser* business = guest(QStringLiteral("Shop"), true);
        chat->addParticipant(business, RVChatParticipant::Regular, true);
        AnonymousChatMembersSection* section = showAnonymousMembers(chat);
        QVERIFY(section);
        const QModelIndex index =
            rowOf(section->proxy(), crv::ModelAnonymousChatParticipants::AnonymousUserRole,
                  business->id());
        QVERIFY(index.isValid());
        ListView* view = section->listView();
        // A point near the row's top left corner and not removePoint(): the admin role has
        // "Remove" here, and a click on that would ask a question.
        const QPoint at = view->visualRect(index).topLeft() + QPoint(20, 20);
        QVERIFY(pointAt(view, at));
        // The spy proves that the click did land on a row. Without it, a click that missed the
        // list would pass the checks below just as well.
        QSignalSpy clicked(view, &QAbstractItemView::clicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig_.mainScreen()->currentView(), ProfileView::kViewId);
        QCOMPARE(rig_.profile()->peer(), chat);
        QVERIFY(!rig_.currentHolder());
    }

    // Members coming online move up under a resting pointer: the hover and
    // its "Remove" stay with the row under the pointer, not with the member
    // who was there.
    void rowsMoveUnderThePointer()
    {
        constexpr int kMembers = 8;
        crv::base::RVChat* chat = rig_.chat(2, false);
        // Statuses are set from the server's time, not the local clock, so they stay in the past
        // or the future even if the two differ.
        const qint32 now = crv::appClock()->serverTime();
        QList<crv::base::RVUser*> members;
        for (int i = 0; i < kMembers; ++i) {
            crv::base::RVUser* user = rig_.person(QStringLiteral("Seen %1").arg(i));
            // Each member was last seen 1000 seconds before the previous one, from now - 1000 to
            // now - 8000. The most recent comes first, so row i holds members[i].
            user->setStatus(now - 1000 * (i + 1));
            chat->addParticipant(user, RVChatParticipant::Regular, true);
            members.append(user);
        }
        ChatMembersSection* section = showMembers(chat);
        QVERIFY(section);
        ListView* view = section->usersList()->listView();
        QAbstractItemModel* rows = view->model();
        QCOMPARE(rows->rowCount(), kMembers);
        const QModelIndex spot = rows->index(3, 0);
        QCOMPARE(spot.data(crv::ModelUsers::UserIdRole).toLongLong(), members[3]->id());
        QVERIFY(pointAt(view, removePoint(view, spot)));
        // The hover is painted some time after the pointer arrives, so the row is grabbed again
        // until its "Remove" appears.
        QTRY_VERIFY_WITH_TIMEOUT(showsRemove(view, 3), kWait);
        QVERIFY(!showsRemove(view, 4));

        // The last one comes online: everybody from row 0 moves down one.
        members.last()->setStatus(now + 3600);
        rig_.context()->peerUpdated(members.last(), crv::base::RVPeerData::Status);
        QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, 0).data(crv::ModelUsers::UserIdRole).toLongLong(),
                                  members.last()->id(), kWait);
        // The order is now 7, 0, 1, 2, 3, 4, 5, 6: row 3 went from members[3] to members[2], and
        // members[3], who had the hover, is on row 4.
        QCOMPARE(rows->index(3, 0).data(crv::ModelUsers::UserIdRole).toLongLong(),
                 members[2]->id());
        QTRY_VERIFY_WITH_TIMEOUT(showsRemove(view, 3), kWait);
        // Row 4 holds the member who was under the pointer before, so a hover that had followed
        // the member would show here. The pointer itself has not moved since.
        QVERIFY(!showsRemove(view, 4));

        // A click there now asks about the member under the pointer.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          removePoint(view, rows->index(3, 0)));
        QVERIFY(rig_.settleBox());
        // The id, and not just the presence of a box, shows that the click was matched to the
        // present row.
        QCOMPARE(rig_.currentBox()->property("uid").toLongLong(), members[2]->id());
    }

    // A group with members, "Remove" shown on the hovered row.
    void screenshot()
    {
        crv::base::RVChat* chat = rig_.chat(6, false);
        for (const char* name : {"Alice", "Bob", "Carol"})
            chat->addParticipant(rig_.person(QString::fromLatin1(name)), RVChatParticipant::Regular,
                                 true);
        ChatMembersSection* section = showMembers(chat);
        QVERIFY(section);
        UsersList* list = section->usersList();
        // The middle one of three rows, so the picture has rows without the hover on either side.
        const QModelIndex index = list->listView()->model()->index(1, 0);
        QVERIFY(pointAt(list->listView(), removePoint(list->listView(), index)));
        // An empty result means that no picture was saved, which counts as a failure.
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "profile_group_members").isEmpty());
    }

private:
    RVAnonymousUser* guest(const QString& name, bool business = false)
    {
        // Static, so ids go on rising through all tests. The rig's model outlives a single test,
        // and a repeated id could meet a user added by an earlier one.
        static qint64 next = 0x700000100;
        QSharedPointer<tl::TLAccountType> kind;
        if (business)
            kind = QSharedPointer<tl::TL_accountTypeBusiness>::create();
        else
            kind = QSharedPointer<tl::TL_accountTypeRegular>::create();
        return rig_.model()->addAnonymousUser(
            QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
                tl::core::TLlong(quint64(next++)), tl::core::TLstring(name), kind));
    }
    // The panel on the group with its members section, scrolled into view
    // when it is listed.
    ChatMembersSection* showMembers(crv::base::RVChat* chat, bool listed = true)
    {
        // A failed step gives null and is left to the caller to check, because QVERIFY returns
        // without a value and so cannot stand in a function that returns a pointer.
        rig_.historyOf(chat);
        if (!rig_.showInfo(chat))
            return nullptr;
        // The kind of content depends on the peer shown. The cast gives null when the panel has
        // content for something other than a group.
        auto* content = dynamic_cast<ChatProfileContent*>(rig_.profileContent());
        if (!content)
            return nullptr;
        ChatMembersSection* section = content->membersSection();
        // Guards against a section that still belongs to the group of an earlier test: both its
        // chat and its peer must be the one asked for.
        if (section->chat() != chat || section->peer() != chat)
            return nullptr;
        // The tests use the real pointer, so the rows must be within the visible part of the panel
        // before any point on them is worked out.
        if (listed)
            rig_.profile()->scrollArea()->ensureWidgetVisible(section->usersList());
        return section;
    }
    AnonymousChatMembersSection* showAnonymousMembers(RVAnonymousChat* chat, bool listed = true)
    {
        rig_.historyOf(chat);
        if (!rig_.showInfo(chat))
            return nullptr;
        // The same steps as in showMembers(), for the other content type. This section holds its
        // list view directly, without a UsersList around it.
        auto* content = dynamic_cast<AnonymousChatProfileContent*>(rig_.profileContent());
        if (!content)
            return nullptr;
        AnonymousChatMembersSection* section = content->membersSection();
        if (section->chat() != chat || section->peer() != chat)
            return nullptr;
        if (listed)
            rig_.profile()->scrollArea()->ensureWidgetVisible(section->listView());
        return section;
    }
    // Whether the row draws its "Remove", in the red of the row action.
    static bool showsRemove(ListView* view, int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        const QRect text = style.fontRegular13->metrics.boundingRect(QStringLiteral("Remove"));
        const QRect area = userRowActionRect(view->visualRect(index), text);
        // Renders the viewport afresh with its present hover state, so the answer comes from what
        // is painted and not from what the delegate reports.
        const QImage image = view->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // The area is in logical pixels and the image in device pixels: at a ratio of 2
                // the point (10, 5) is read at (20, 10).
                const QColor c = image.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                // A range and not one exact colour, since smoothed letter edges blend with the
                // background.
                if (c.red() > 140 && c.green() < 110 && c.blue() < 100)
                    ++red;
            }
        }
        // More than five matching points are needed, so a few stray reddish pixels do not pass for
        // the text.
        return red > 5;
    }
    // Points at the row's "Remove" action, then clicks it.
    bool pressRemove(QListView* view, const QModelIndex& index)
    {
        // The pointer has to rest on the spot first, because QTest::mouseClick() sends its events
        // to the widget without moving the real pointer. If the pointer does not arrive, no click
        // is made and the result is false.
        const QPoint at = removePoint(view, index);
        if (!pointAt(view, at))
            return false;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    // Moves the real pointer onto a point of the list's rows.
    bool pointAt(QAbstractItemView* view, const QPoint& at)
    {
        // From outside the list, so that it sees the pointer enter even when
        // the spot is where the pointer already was; and only once the
        // toolkit has had the move outside, as it passes on no move to the
        // spot where it last had the pointer.
        QPoint outside = rig_.window()->mapToGlobal(QPoint(2, 2));
        // Setting the pointer to where it already is would cause no move, and the wait below would
        // run out. One pixel further is still outside the list.
        if (QCursor::pos() == outside)
            outside += QPoint(1, 1);
        // Must exist before the pointer is moved, or the move it has to record could slip past it.
        PointerMoves moves;
        QCursor::setPos(outside);
        // Waits on both sides: the toolkit has passed on the move to this very position, and the
        // viewport no longer counts as under the mouse.
        if (!QTest::qWaitFor(
                [&] { return moves.last == outside && !view->viewport()->underMouse(); }, kWait))
            return pointerMissed("leaving the list", view, outside);
        const QPoint spot = view->viewport()->mapToGlobal(at);
        QCursor::setPos(spot);
        // underMouse() turns true once the viewport has received its enter event, so the list
        // knows of the pointer before a caller clicks or looks at the hover.
        if (!QTest::qWaitFor([view] { return view->viewport()->underMouse(); }, kWait))
            return pointerMissed("entering the list", view, spot);
        return true;
    }
    // Says where the pointer is and what lies under it.
    static bool pointerMissed(const char* step, QAbstractItemView* view, const QPoint& wanted)
    {
        // Collects the usual reasons for a miss: the pointer ended elsewhere, or another widget, a
        // popup or a mouse grabber was in the way. The result is false in every case, so pointAt()
        // can report and fail in one statement.
        const QPoint pointer = QCursor::pos();
        const QWidget* under = QApplication::widgetAt(pointer);
        const QWidget* popup = QApplication::activePopupWidget();
        const QRect list(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
        qWarning(
            "pointer missed %s: at %d,%d (wanted %d,%d), list %d,%d %dx%d visible %d, "
            "under it %s \"%s\", popup %s, mouse grabber %s",
            step, pointer.x(), pointer.y(), wanted.x(), wanted.y(), list.x(), list.y(),
            list.width(), list.height(), int(view->viewport()->isVisible()),
            under == view->viewport() ? "the list's"
            : under                   ? under->metaObject()->className()
                                      : "nothing",
            under ? qPrintable(under->objectName()) : "",
            popup ? popup->metaObject()->className() : "none",
            QWidget::mouseGrabber() ? QWidget::mouseGrabber()->metaObject()->className() : "none");
        return false;
    }

    // A member of the test object, so it lasts from initTestCase() to cleanupTestCase() and
    // carries its model, server and window from test to test.
    paneltest::Rig rig_;
};

int main(int argc, char** argv)
{
    // The runner is given the test class as a type, and its result becomes the exit code of the
    // program.
    return paneltest::runWithWindowManager<TestMemberSections>(argc, argv);
}

#include "tst_membersections.moc"
