// The call's user pickers on the real main window with organisation 7
// signed in at the loopback test server and the real call manager, and the
// upcoming-meeting row painter.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callmeetingdialogs/upcomingmeetingdelegate.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/segmentedbutton.h"
#include "tests/gui/callmeetingdialogs/meetingrecords.h"
#include "tests/gui/support/paintrecorder.h"
#include "tests/server/liststore.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <algorithm>

using crv::gui::ContactsPickerDialog;
using crv::gui::UpcomingMeetingDelegate;
using crv::gui::UpgradeCallDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;

namespace {

// The kind sets two of the three flags in a user's contact link. A Stranger has both off, a
// Private contact has the first on, and a Public contact has the first and the third on. The
// pickers sort people by these flags, so each expected id list below rests on them.
enum Kind { Stranger, Private, Public };

// The other side of the call in addUsersToTheCall. This user is also an ordinary private contact
// and a search result, so a list without 5101 shows that it was left out on purpose.
constexpr qint32 kPeer = 5101;

// Builds a user record in which only the id, the first name and the link flags vary; everything
// else is the same for all test users. TL_user takes its values by position, so their order has to
// follow its constructor. The record goes through msgrig::decoded and comes back as the base type
// TLUser, which is what the model and the server store are given.
QSharedPointer<tl::TLUser> person(qint32 id, const QString& first, Kind kind)
{
    using namespace tl::core;
    return msgrig::decoded<tl::TLUser>(
        tl::TL_user(TLint(id), TLint(dialogtest::kOrganization), TLstring(first), TLstring("Test"),
                    TLstring(QString()), TLlong(9), TLstring(""), TLstring(""),
                    QSharedPointer<tl::TL_photoEmpty>::create(),
                    QSharedPointer<tl::TL_userStatusEmpty>::create(),
                    QSharedPointer<tl::contacts::TL_link>::create(
                        TLBool(kind != Stranger), TLBool(false), TLBool(kind == Public)),
                    TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

// The user ids of the rows, ascending, each once (the server search may
// find a listed user again).
QList<qint64> ids(const QAbstractItemModel& model)
{
    // Sorting has to come before std::unique, which drops only neighbouring duplicates. Rows 5104,
    // 5102, 5104 become 5102, 5104, 5104 and then 5102, 5104. Callers can therefore compare with a
    // plain ascending list, whatever order the view shows.
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant id = model.index(row, 0).data(crv::ModelUsers::UserIdRole);
        // A row without a user id is skipped; converted anyway, it would turn up in the result as
        // id 0.
        if (id.isValid())
            out.append(id.toLongLong());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Replaces the query by key events, as a user would type it. The old text is deleted explicitly
// because keyClicks sends nothing for an empty string, so typeQuery(list, QString()) clears the
// field by the Backspace alone. It does not wait for the list to follow; callers wait for the rows
// they expect.
void typeQuery(crv::gui::UsersList* list, const QString& text)
{
    crv::gui::LineInput* input = list->searchField()->input();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

// Clicks the row of a user in the list; false when it is not shown.
bool clickUser(crv::gui::UsersList* list, qint64 id)
{
    // Searches the model that the view really uses, so a user filtered out by the query or the
    // kind is not found. False also comes back when the pointer does not count as over the list
    // within kWait.
    QAbstractItemModel* model = list->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(crv::ModelUsers::UserIdRole).toLongLong() != id)
            continue;
        // Scrolling comes first, so that the rectangle read next lies in the visible part.
        // visualRect is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the list view itself.
        list->listView()->scrollTo(index);
        QWidget* viewport = list->listView()->viewport();
        const QPoint at = list->listView()->visualRect(index).center();
        // The list takes clicks only with the pointer over it.
        if (!list->underMouse())
            guitest::sendEnter(list);
        // The move and the wait come before the click: a click sent while underMouse() is still
        // false would not be taken, and the caller would fail later at a less obvious place.
        QTest::mouseMove(viewport, at);
        if (!QTest::qWaitFor([list] { return list->underMouse(); }, kWait))
            return false;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

// Hands a mouse event straight to the delegate without a view. The position is relative to the row
// and is shifted by the row's top: (349, 22) sent to row 1 becomes (349, 132), inside the option
// rectangle that starts at y 110. Both must use the same coordinates for the delegate's hit test
// to work.
void send(UpcomingMeetingDelegate& delegate, QStandardItemModel& model, QEvent::Type type, int row,
          const QPoint& at)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, row * 110, 400, 110);
    // As in real Qt events, the button that changed is the left one in both cases, but the set of
    // buttons still held is already empty on release.
    QMouseEvent event(type, at + option.rect.topLeft(), at + option.rect.topLeft(), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    delegate.editorEvent(&event, &model, option, model.index(row, 0));
}

}  // namespace

// Runs the pickers against one signed-in rig and one server store, both set up once and shared by
// the tests. The dialog tests show a picker, wait for its list to settle, act through mouse and
// keys, and then wait for the dialog to be deleted. The painter tests use their own item model and
// call the delegate directly. Boxes and calls are cleared between tests, which withoutCallPeer
// relies on.
class TestCallUserPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The shared users models of each context, as the program makes them.
        crv::registerContextModels();
        // start() fills in the reason on failure, and QVERIFY2 prints it.
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        // The expected lists below follow from these six people: 5101 to 5103 are private
        // contacts, 5104 and 5105 are public ones, and 5106 is no contact and belongs in none of
        // the pickers' lists. Adding or changing a person means adjusting those lists.
        const QList<QSharedPointer<tl::TLUser>> people{
            person(kPeer, QStringLiteral("Paula"), Private),
            person(5102, QStringLiteral("Ann"), Private),
            person(5103, QStringLiteral("Bob"), Private),
            person(5104, QStringLiteral("Cat"), Public),
            person(5105, QStringLiteral("Dan"), Public),
            person(5106, QStringLiteral("Eve"), Stranger)};
        for (const auto& user : people)
            QVERIFY(rig_.model()->addUser(user, true));
        // The server search finds everybody, the call's peer too.
        store_ = std::make_unique<testserver::ListStore>(*rig_.service.sessions);
        store_->setUsers(people);
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of the setup: the store refers to the rig's sessions, so
        // it goes before the rig is stopped.
        store_.reset();
        rig_.stop();
        crv::unregisterContextModels();
    }
    // Starts each test with the session records cleared, so that a request made in an earlier test
    // is not taken for one of its own.
    void init() { rig_.service.sessions->clearRecords(); }
    // Runs after failed tests as well. A failing QVERIFY returns from the test at once, so an open
    // box or a running call has to be ended here and not at the end of the test.
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        QVERIFY(DialogRig::endCall());
    }

    // The call's peer is never offered, not even when searched for; "Add"
    // follows the selection and sends the picked users.
    void addUsersToTheCall()
    {
        crv::base::RVUser* peer = rig_.model()->user(kPeer);
        QVERIFY(peer);
        // The call has to be under way before the dialog is created, since its peer is what the
        // dialog leaves out.
        crv::calls::CallsManager::instance()->startCallP2P(peer, crv::Audio);
        QVERIFY(DialogRig::callState() != 0);

        rig_.facade()->showDialog(new UpgradeCallDialog(rig_.context()), true, false);
        auto* dialog = rig_.waitFor<UpgradeCallDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add users to the call"));
        // Private and public contacts alike, without the call's peer.
        QCOMPARE(ids(dialog->contacts()), (QList<qint64>{5102, 5103, 5104, 5105}));
        // Nothing is selected yet, so there is nobody to add and the button must not react.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("add-users-to-call")));

        typeQuery(dialog->usersList(), QStringLiteral("Paula"));
        // Waits until the query has reached the server, so that the check after it covers a real
        // search and not just the local filter.
        QTRY_VERIFY_WITH_TIMEOUT(!store_->requests(tl::search::TLPSearchUsers::kTypeId).isEmpty(),
                                 kWait);
        QVERIFY(!ids(dialog->contacts()).contains(kPeer));
        typeQuery(dialog->usersList(), QString());
        // Clearing the query must bring back the whole list, again without the peer and without
        // anybody the search turned up who is not a contact.
        QTRY_COMPARE_WITH_TIMEOUT(ids(dialog->contacts()), (QList<qint64>{5102, 5103, 5104, 5105}),
                                  kWait);
        QVERIFY(!ids(dialog->contacts()).contains(kPeer));

        // Each click toggles one user, so the selection goes {5102}, {5102, 5103}, {5103}, {} and
        // finally {5103}. The button has to stay active when one of two is dropped and go inactive
        // only with the last. Ending on 5103 after 5102 was picked and dropped lets the request
        // below show that no old pick is sent.
        QVERIFY(clickUser(dialog->usersList(), 5102));
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
        QVERIFY(clickUser(dialog->usersList(), 5103));
        QVERIFY(clickUser(dialog->usersList(), 5102));
        QVERIFY(rig_.currentHolder()->acceptButton()->isActive());
        QVERIFY(clickUser(dialog->usersList(), 5103));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder()->acceptButton()->isActive(), kWait);
        QCOMPARE(dialog->usersList()->selection(), QSet<qint64>());
        QVERIFY(clickUser(dialog->usersList(), 5103));
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);

        // QPointer turns null when the dialog is deleted, so the wait at the end proves that it is
        // gone and not merely hidden.
        QPointer<UpgradeCallDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        const QByteArray sent = rig_.waitForRequest(tl::calls::TLPUpgradeCall::kTypeId);
        // The expected request is built from the same call and the single remaining user, then
        // compared byte for byte. A wrong peer, another call id, an extra user or a different
        // order of fields would all show up.
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(rig_.model()->user(5103)->inputUser());
        const qint64 callId = crv::calls::CallsManager::instance()->callEntity()->callId();
        QCOMPARE(sent, nettest::serializedBytes(tl::calls::TLPUpgradeCall(
                           peer->inputPeer(), tl::core::TLlong(quint64(callId)), users)));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }

    // Without a peer record of the call nothing is left out.
    void withoutCallPeer()
    {
        // Depends on the cleanup of the test before: the call entity still exists, but it must
        // have no peer.
        QVERIFY(!crv::calls::CallsManager::instance()->callEntity()->peer());
        rig_.facade()->showDialog(new UpgradeCallDialog(rig_.context()), true, false);
        auto* dialog = rig_.waitFor<UpgradeCallDialog>();
        QVERIFY(dialog);
        // The same list as during the call plus 5101. The stranger 5106 stays out here too.
        QCOMPARE(ids(dialog->contacts()), (QList<qint64>{kPeer, 5102, 5103, 5104, 5105}));
    }

    // Contacts first; "Public" and back swap the kinds; the search filters
    // within the kind shown.
    void pickerKinds()
    {
        // Tells three outcomes apart: empty when the callback never ran, -1 when it ran without a
        // user, and otherwise the id of the picked user.
        std::optional<qint64> picked;
        int calls = 0;
        auto* dialog = new ContactsPickerDialog(QStringLiteral("Select a user"),
                                                [&](const crv::base::RVUser* user) {
                                                    ++calls;
                                                    picked = user ? user->id() : -1;
                                                });
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<ContactsPickerDialog>());
        QCOMPARE(dialog->title(), QStringLiteral("Select a user"));
        crv::gui::UsersList* list = dialog->usersList();
        // This is the model behind the view, so the ids read from it are those left after
        // filtering. The pointer is fetched once and stays in use while the kinds are swapped.
        QAbstractItemModel* shown = list->listView()->model();
        // 5101 is offered here, because no call is running and this user is a private contact like
        // the others.
        QCOMPARE(ids(*shown), (QList<qint64>{kPeer, 5102, 5103}));
        QCOMPARE(list->y(), dialog->kindButton()->height() + crv::gui::style.px16);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("contacts-picker")));

        // Segment 0 stands for the contacts and segment 1 for "Public".
        QTest::mouseClick(dialog->kindButton()->segment(1), Qt::LeftButton, {},
                          dialog->kindButton()->segment(1)->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(ids(*shown), (QList<qint64>{5104, 5105}), kWait);
        typeQuery(list, QStringLiteral("Dan"));
        QTRY_COMPARE_WITH_TIMEOUT(ids(*shown), (QList<qint64>{5105}), kWait);
        QTest::mouseClick(dialog->kindButton()->segment(0), Qt::LeftButton, {},
                          dialog->kindButton()->segment(0)->rect().center());
        // "Dan" is still in the search field when the kind goes back. Only the disappearance of
        // 5105 is awaited here; the next query then checks the filter within the contacts.
        QTRY_VERIFY_WITH_TIMEOUT(!ids(*shown).contains(5105), kWait);
        typeQuery(list, QStringLiteral("Ann"));
        QTRY_COMPARE_WITH_TIMEOUT(ids(*shown), (QList<qint64>{5102}), kWait);

        QPointer<ContactsPickerDialog> guard(dialog);
        // One click on a row both picks the user and closes the dialog; no accept button is
        // needed.
        QVERIFY(clickUser(list, 5102));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(calls, 1);
        QCOMPARE(picked, std::optional<qint64>(5102));
    }

    // An id the model lacks closes the picker without a call back.
    void pickerUnknownUser()
    {
        int calls = 0;
        auto* dialog = new ContactsPickerDialog(QStringLiteral("Select a user"),
                                                [&](const crv::base::RVUser*) { ++calls; });
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<ContactsPickerDialog>());
        QPointer<ContactsPickerDialog> guard(dialog);
        // Emitted by hand, since no row can carry an id that the model does not know.
        emit dialog->usersList()->peerClicked(PeerId(PeerId::User, 987654));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Counted only after the dialog is gone, so a callback made while it closes would be
        // noticed too.
        QCOMPARE(calls, 0);
    }

    // Rows of 110 with "Unknown" without a meeting; Start only with role
    // 295, the more button then at the right margin.
    void rowPainting()
    {
        crv::base::meetings::ScheduledMeeting* meeting = meetingrecords::add(
            rig_.model(), {9700, QStringLiteral("Quarterly"), QStringLiteral("tk")});
        QVERIFY(meeting);
        QStandardItemModel model(3, 1);
        // Fills one row with what the delegate reads. The entry travels as void*, which can only
        // be turned back into the type it came from; that is why the callers below convert the
        // meeting to ScheduledEvent* first. A null entry stands for a row without a meeting.
        auto set = [&](int row, void* entry, bool start, bool ignore) {
            model.setData(model.index(row, 0), QVariant::fromValue(entry),
                          UpcomingMeetingDelegate::MeetingRole);
            model.setData(model.index(row, 0), start, UpcomingMeetingDelegate::StartShownRole);
            model.setData(model.index(row, 0), ignore, UpcomingMeetingDelegate::IgnorePressRole);
            model.setData(model.index(row, 0), QStringLiteral("Host: Me"),
                          UpcomingMeetingDelegate::ThirdLineRole);
            model.setData(model.index(row, 0), QVariant::fromValue(qint64(1800000000)),
                          UpcomingMeetingDelegate::StartTimeRole);
        };
        set(0, static_cast<crv::base::ScheduledEvent*>(meeting), true, false);
        set(1, nullptr, false, false);
        set(2, static_cast<crv::base::ScheduledEvent*>(meeting), true, true);
        UpcomingMeetingDelegate delegate;
        // The pixel numbers below hold at scale 1 only, so this is checked before them.
        QCOMPARE(crv::gui::style.scale, 1.0f);
        // A width of -1 means that the hint fixes only the height.
        QCOMPARE(delegate.sizeHint({}, model.index(0, 0)), QSize(-1, 110));

        const QRect row(0, 0, 400, 110);
        const QRect start = delegate.startRect(row);
        // The right margin is 14, so Start begins at 400 - 14 - 72 = 314 and covers x 314 to 385.
        // Without Start the more button takes the margin place at 354; with it, the button moves
        // to 314 - 4 - 32 = 278, leaving a gap of 4.
        QCOMPARE(start, QRect(400 - 14 - 72, 9, 72, 28));
        QCOMPARE(delegate.moreRect(row, false), QRect(400 - 14 - 32, 9, 32, 28));
        QCOMPARE(delegate.moreRect(row, true), QRect(400 - 14 - 72 - 4 - 32, 9, 32, 28));

        auto withStart = painttest::paintItem(delegate, model.index(0, 0), row);
        QVERIFY(withStart->findText(QStringLiteral("Quarterly")));
        QVERIFY(withStart->findText(QStringLiteral("Start")));
        QVERIFY(withStart->findText(QStringLiteral("Meeting ID: XXX-XXX-XXX")));
        QVERIFY(withStart->findText(QStringLiteral("Host: Me")));
        // Exactly one filled shape, in the accent colour, may lie in the Start place; row 1 must
        // have none there.
        const QList<painttest::ShapeRecord> fills =
            withStart->shapesAt(painttest::ShapeRecord::Path, start);
        QCOMPARE(fills.size(), 1);
        QCOMPARE(fills.first().brush, QColor(crv::gui::style.accent->color));
        auto unknown = painttest::paintItem(delegate, model.index(1, 0), row);
        QVERIFY(unknown->findText(QStringLiteral("Unknown")));
        QVERIFY(!unknown->findText(QStringLiteral("Start")));
        QVERIFY(unknown->shapesAt(painttest::ShapeRecord::Path, start).isEmpty());

        // Room for two rows of 110. The image starts out white, so a pixel that no row paints over
        // can be told from a painted one.
        QImage image(400, 220, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read and the image is saved.
            QPainter painter(&image);
            for (int r = 0; r < 2; ++r) {
                QStyleOptionViewItem option;
                option.rect = QRect(0, r * 110, 400, 110);
                delegate.paint(&painter, option, model.index(r, 0));
            }
        }
        // The centre of Start is (349, 22). The same place one row lower, (349, 132), stays white
        // because row 1 has no Start button. Pixel (10, 109) lies on the last line of row 0, where
        // the grey separator runs.
        QCOMPARE(image.pixelColor(start.center()), QColor(crv::gui::style.accent->color));
        QCOMPARE(image.pixelColor(start.center() + QPoint(0, 110)), QColor(Qt::white));
        QCOMPARE(image.pixelColor(10, 109), QColor(240, 240, 240));
        QVERIFY(QDir().mkpath(guitest::artifactsDir()));
        QVERIFY(image.save(guitest::artifactsDir() + QStringLiteral("/upcoming-meeting-rows.png")));
    }

    // A press and release inside a button emit its signal; a release on
    // another row or a row that ignores presses emits nothing.
    void rowPresses_data()
    {
        // The button column names a place to press, not what is drawn there: "more" is the more
        // button's place beside Start, and "more1" its place at the margin when Start is missing.
        // An empty expected value means that no signal may come.
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("releaseRow");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");

        QTest::newRow("start") << 0 << 0 << "start"
                               << "accepted";
        QTest::newRow("more") << 0 << 0 << "more"
                              << "more";
        QTest::newRow("released on another row") << 0 << 1 << "start"
                                                 << "";
        // The Start centre at x 349 lies just left of the more button, which begins at 354 in this
        // row, so the press hits nothing.
        QTest::newRow("start place without start") << 1 << 1 << "start"
                                                   << "";
        QTest::newRow("more without start") << 1 << 1 << "more1"
                                            << "more";
        QTest::newRow("row ignoring presses") << 2 << 2 << "start"
                                              << "";
    }
    void rowPresses()
    {
        QFETCH(int, pressRow);
        QFETCH(int, releaseRow);
        QFETCH(QString, button);
        QFETCH(QString, expected);
        QStandardItemModel model(3, 1);
        // Row 0 shows Start, row 1 does not, and row 2 shows it but ignores presses. No meeting is
        // set, since the signals carry only the index.
        for (int row = 0; row < 3; ++row) {
            model.setData(model.index(row, 0), row != 1, UpcomingMeetingDelegate::StartShownRole);
            model.setData(model.index(row, 0), row == 2, UpcomingMeetingDelegate::IgnorePressRole);
        }
        UpcomingMeetingDelegate delegate;
        QSignalSpy accepted(&delegate, &UpcomingMeetingDelegate::accepted);
        QSignalSpy more(&delegate, &UpcomingMeetingDelegate::more);
        const QRect row(0, 0, 400, 110);
        const QPoint at = button == QLatin1String("start") ? delegate.startRect(row).center()
                          : button == QLatin1String("more")
                              ? delegate.moreRect(row, true).center()
                              : delegate.moreRect(row, false).center();
        // Press and release are separate calls on the same delegate, which has to remember the
        // press to compare the release with it.
        send(delegate, model, QEvent::MouseButtonPress, pressRow, at);
        send(delegate, model, QEvent::MouseButtonRelease, releaseRow, at);
        // Both counts are checked each time, so the wrong signal fails the test as much as a
        // missing one.
        QCOMPARE(accepted.count(), expected == QLatin1String("accepted") ? 1 : 0);
        QCOMPARE(more.count(), expected == QLatin1String("more") ? 1 : 0);
        QSignalSpy& fired = expected == QLatin1String("accepted") ? accepted : more;
        // The signal must carry the index of the pressed row. The guard is needed because first()
        // may not be called on an empty spy.
        if (!expected.isEmpty())
            QCOMPARE(fired.first().first().value<QModelIndex>(), model.index(pressRow, 0));
    }

private:
    DialogRig rig_;
    // Declared after the rig, so it is also destroyed before it.
    std::unique_ptr<testserver::ListStore> store_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallUserPickers>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_calluserpickers.moc"
