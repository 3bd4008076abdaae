// The bars and popups over the message list: the report-spam bar's clicks,
// the jump button's unread badge, and the members popup of a chat whose
// members come from the loopback test server.

#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/lists/listrig.h"
#include "tests/gui/support/guitest.h"

#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "gui/chatview/chatmembersselector.h"
#include "gui/chatview/historyoverlay.h"
#include "gui/chatview/spambar.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/roles.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using crv::gui::ChatMembersSelector;
using crv::gui::JumpToBottomButton;
using crv::gui::ReportSpamBar;
using crv::gui::UnreadCounterWidget;
using listrig::TLint;

namespace {

// Drives the overlay widgets with simulated mouse input and compares their signals, geometry,
// pixels and rows with values worked out from the current style. A single rig and a recording
// facade serve the whole class: they are set up once, and init and cleanup open and close the
// rig's state around each test. The popup tests first give the server its answer for the full-chat
// request, then add the chat to the model and hand it to the selector, and wait for the rows to
// arrive. Widgets under test are children of a host on the stack, so they go when the test
// function returns.
constexpr qint32 kChat = 301;
// Member i of a chat gets the id kFirstMember + i, so the second member is user 501. The popup
// tests find rows and users by this sum.
constexpr qint32 kFirstMember = 500;
using FullConversation = tl::conversation::TLPGetFullConversation;

// Expected sizes go through the same scale as the style, so the geometry checks do not depend on a
// scale of one.
int px(int value)
{
    return crv::gui::scaled(value, crv::gui::style.scale);
}

// The server's full record of the chat with `members` members.
QByteArray fullChat(qint32 id, qint32 members)
{
    tl::core::TLptrVector<tl::TLChatParticipant> participants;
    tl::core::TLptrVector<tl::TLUser> users;
    for (qint32 i = 0; i < members; ++i) {
        // A participant carries ids and no name; the user appended below under the same id
        // supplies it. With three members the loop gives ids 500, 501 and 502, named Member0 to
        // Member2.
        participants.append(QSharedPointer<tl::TL_chatParticipant>::create(
            TLint(kFirstMember + i), TLint(ctxtest::kSelfId), TLint(1700)));
        users.append(
            listrig::person(kFirstMember + i, QStringLiteral("Member%1").arg(i), QString()));
    }
    return ctxtest::bytesOf(tl::conversation::TL_conversationFullChat(
        chatrecord::privateChat(id, members, 2), participants, users));
}

// Also keeps the peers whose profile was asked for.
class ProfileFacade : public guitest::RecordingFacade {
public:
    void showPeerInfo(crv::base::RVPeerData* peer, bool reload) override
    {
        // The address is kept before the call goes on to the base, which still records it as text
        // in calls.
        profiles.append(peer);
        RecordingFacade::showPeerInfo(peer, reload);
    }
    // Bare addresses, used for identity checks and not dereferenced here. The facade outlives a
    // single test, so init empties the list.
    QList<const void*> profiles;
};

}  // namespace

class TestChatOverlays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void spamBarClicks_data();
    void spamBarClicks();
    void spamBarHover();

    void counterTexts_data();
    void counterTexts();
    void jumpButton();

    void membersPopup_data();
    void membersPopup();
    void memberClickOpensProfile();
    void nullThenChat();
    void resetDropsTheChat();

private:
    crv::base::RVChat* chat(qint32 members);

    listrig::ListRig rig_;
    ProfileFacade facade_;
};

void TestChatOverlays::initTestCase()
{
    crv::registerContextModels();
    QString reason;
    // QFAIL returns from the function, so the facade is not installed when the rig did not start.
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    // The facade is registered by pointer to a member, which stays valid until cleanupTestCase
    // puts the shared one back.
    crv::UiFacade::registerImplementation(&facade_);
}

void TestChatOverlays::cleanupTestCase()
{
    rig_.finish();
    // Without this the registered pointer would still name facade_ after the test object is gone.
    crv::UiFacade::registerImplementation(guitest::facade());
    crv::unregisterContextModels();
}

void TestChatOverlays::init()
{
    rig_.begin();
    facade_.clear();
    // The base's clear() does not know this list, so it is emptied separately.
    facade_.profiles.clear();
}

void TestChatOverlays::cleanup()
{
    rig_.end();
}

// Adds the chat with its member count but without the members themselves: the popup is sized from
// the count at once and has no rows until the full record arrives. Pass the same number here as to
// fullChat.
crv::base::RVChat* TestChatOverlays::chat(qint32 members)
{
    crv::base::RVChat* added = rig_.model()->addChat(chatrecord::privateChat(kChat, members, 1));
    return added;
}

void TestChatOverlays::spamBarClicks_data()
{
    // The gesture text picks the branch in spamBarClicks. "close" is handled by the final else, so
    // a new gesture needs its own branch or it would click the close button.
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("closes");
    QTest::newRow("press and release inside") << "inside" << 1 << 0;
    QTest::newRow("press, leave, release") << "leave" << 0 << 0;
    QTest::newRow("press, drag out, release outside") << "drag out" << 0 << 0;
    QTest::newRow("release without a press") << "release only" << 0 << 0;
    QTest::newRow("close button") << "close" << 0 << 1;
}

void TestChatOverlays::spamBarClicks()
{
    QFETCH(QString, gesture);
    QFETCH(int, clicks);
    QFETCH(int, closes);

    QWidget host;
    host.resize(600, 200);
    auto* bar = new ReportSpamBar(&host);
    bar->setGeometry(0, 50, 600, crv::gui::style.common.barHeight);
    QVERIFY(guitest::showAndExpose(&host));
    QSignalSpy clicked(bar, &ReportSpamBar::clicked);
    QSignalSpy closed(bar, &ReportSpamBar::closed);
    const QPoint middle = bar->rect().center();

    if (gesture == "inside") {
        QTest::mouseClick(bar, Qt::LeftButton, {}, middle);
    } else if (gesture == "leave") {
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        // Shows that the press registered; otherwise the check after the leave would pass without
        // proving anything.
        QVERIFY(bar->isPressed());
        guitest::sendLeave(bar);
        QVERIFY(!bar->isPressed());
        // The release lands inside the bar again, so a bar that looked just at the release
        // position would wrongly report a click.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
    } else if (gesture == "drag out") {
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        // The point is in the bar's coordinates. The bar sits at y 50, so -20 is y 30 of the host:
        // outside the bar but still over the window.
        QTest::mouseMove(bar, QPoint(middle.x(), -20));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(middle.x(), -20));
    } else if (gesture == "release only") {
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
    } else {
        crv::gui::IconButton* close = bar->closeButton();
        // QRect::right() is left + width - 1, so a button flush with the edge of the 600 wide bar
        // ends at 599.
        QCOMPARE(close->geometry().right(), bar->width() - 1);
        QCOMPARE(close->y(), (bar->height() - close->height()) / 2);
        // The click goes to the child button. The row expects one closed and no clicked, so it
        // must not count as a click on the bar too.
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    }
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(closed.size(), closes);
    QVERIFY(!bar->isPressed());
}

void TestChatOverlays::spamBarHover()
{
    QWidget host;
    host.resize(600, 200);
    auto* bar = new ReportSpamBar(&host);
    bar->setGeometry(0, 50, 600, crv::gui::style.common.barHeight);
    QVERIFY(guitest::showAndExpose(&host));
    QCOMPARE(bar->cursor().shape(), Qt::PointingHandCursor);
    // The window may open under the pointer, so the pointer is moved below the bar before the
    // unhovered colour is read. The hover state follows from events, hence the wait.
    QTest::mouseMove(&host, QPoint(300, 180));
    QTRY_VERIFY(!bar->underMouse());
    const QPoint corner(4, 4);
    QCOMPARE(guitest::pixelAt(bar, corner), QColor(Qt::white));
    // The close button shows its grey cross on the bar's colour.
    crv::gui::IconButton* close = bar->closeButton();
    // iconRect() is relative to the button while the image is grabbed from the bar, so the
    // rectangle is moved by the button's position.
    const QRect icon = close->iconRect().translated(close->pos());
    const QColor cross = crv::gui::style.controlIcon->color;
    QString mismatch = guitest::crossIconMismatch(bar->grab().toImage(), icon, Qt::white, cross);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!guitest::saveScreenshot(bar, "spam-bar").isEmpty());

    QTest::mouseMove(bar, bar->rect().center());
    QTRY_VERIFY(bar->underMouse());
    QCOMPARE(guitest::pixelAt(bar, corner), crv::gui::style.listHighlight->color);
    // Hovering changes the ground and leaves the cross as it was: same rectangle and cross colour,
    // with the highlight behind it.
    mismatch = guitest::crossIconMismatch(bar->grab().toImage(), icon,
                                          crv::gui::style.listHighlight->color, cross);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!guitest::saveScreenshot(bar, "spam-bar-hovered").isEmpty());
    QTest::mouseMove(&host, QPoint(300, 150));
    QTRY_VERIFY(!bar->underMouse());
    QCOMPARE(guitest::pixelAt(bar, corner), QColor(Qt::white));
}

void TestChatOverlays::counterTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing at 0") << 0 << "";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("999") << 999 << "999";
    // The first count that no longer fits: 999 is still written out, and from 1000 on the text
    // stays "999+".
    QTest::newRow("1000") << 1000 << "999+";
    QTest::newRow("far above") << 25000 << "999+";
}

void TestChatOverlays::counterTexts()
{
    QFETCH(int, count);
    QFETCH(QString, text);

    QWidget host;
    host.resize(200, 200);
    host.setAutoFillBackground(true);
    // The badge's pixel is read from the host, so the host gets a known white ground.
    host.setPalette(QPalette(Qt::white));
    auto* button = new JumpToBottomButton(&host);
    button->move(50, 50);
    QVERIFY(guitest::showAndExpose(&host));
    // Starting from 7 makes the row with 0 prove that an existing badge is cleared, not merely
    // that a new one starts empty.
    button->setCount(7);
    button->setCount(count);
    UnreadCounterWidget* counter = button->counter();
    QCOMPARE(counter->count(), count);
    QCOMPARE(counter->text(), text);
    const int charWidth = crv::gui::style.fontRegular10->metrics.averageCharWidth();
    // The badge is as wide as it is high plus one average character width per character: "999+"
    // adds four widths, and an empty text leaves a square.
    QCOMPARE(counter->width(), counter->height() + charWidth * int(text.size()));
    QCOMPARE(counter->height(), px(16));
    QCOMPARE(counter->y(), 0);
    QCOMPARE(counter->x(), (button->width() - counter->width()) / 2);

    // The badge's colour at its centre, or the button's white under it.
    const QColor centre = guitest::pixelAt(&host, counter->geometry().center() + button->pos());
    if (count == 0)
        QVERIFY(centre != crv::gui::style.unreadCounter->color);
    else
        QVERIFY(centre != QColor(Qt::white));
    if (count == 1000)
        QVERIFY(!guitest::saveScreenshot(&host, "jump-button-999plus").isEmpty());
}

void TestChatOverlays::jumpButton()
{
    QWidget host;
    host.resize(200, 200);
    auto* jump = new JumpToBottomButton(&host);
    QVERIFY(guitest::showAndExpose(&host));
    const int side = px(42);
    // The strip of px(6) above the round button gives the badge room. The badge starts at y 0 and
    // is px(16) high, so it also covers the top of the button.
    QCOMPARE(jump->size(), QSize(side, side + px(6)));
    QCOMPARE(jump->button()->geometry(), QRect(0, px(6), side, side));
    QVERIFY(jump->button()->flags() & crv::gui::IconButton::Round);
    QSignalSpy clicked(jump, &JumpToBottomButton::clicked);
    // The click is sent to the inner button, and the outer widget has to pass it on as its own
    // clicked signal exactly once.
    QTest::mouseClick(jump->button(), Qt::LeftButton, {}, jump->button()->rect().center());
    QCOMPARE(clicked.size(), 1);
}

void TestChatOverlays::membersPopup_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("rows");
    // The list shows at most five rows at a time: eight members give a height of five rows, two
    // members a height of two.
    QTest::newRow("eight members, five rows") << 8 << 5;
    QTest::newRow("two members, two rows") << 2 << 2;
}

void TestChatOverlays::membersPopup()
{
    QFETCH(int, members);
    QFETCH(int, rows);

    // The test moves animations on by hand through this clock, while the waits for the server run
    // in real time.
    guitest::FakeAnimationClock clock;
    rig_.server().setRule(
        FullConversation::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, fullChat(kChat, members), 300));
    crv::base::RVChat* board = chat(members);
    QWidget host;
    host.resize(500, 500);
    auto* selector = new ChatMembersSelector(&host, rig_.context.get());
    QVERIFY(guitest::showAndExpose(&host));
    selector->setConversation(board);
    crv::gui::ListView* view = selector->list()->listView();
    // Checked before control returns to the event loop, so the answer cannot have been handled yet
    // and the loading state is what shows.
    QCOMPARE(view->emptyText(), QStringLiteral("Loading..."));
    QCOMPARE(selector->members()->rowCount(), 0);

    const int shadow = selector->shadowMargin();
    const int inner = crv::gui::style.common.radius;
    // Half the corner radius lies between the shadow margin and the list on each side. The
    // division rounds down, so with an odd radius the right and bottom sides get the extra pixel;
    // the total size below adds the whole radius once.
    const QRect list(shadow + inner / 2, shadow + inner / 2, px(250), rows * px(55));
    QCOMPARE(selector->list()->geometry(), list);
    QCOMPARE(selector->size(),
             QSize(px(250) + 2 * shadow + inner, rows * px(55) + 2 * shadow + inner));

    selector->popup(0);
    clock.advance(300);
    QVERIFY(selector->isVisible());
    QVERIFY(!guitest::saveScreenshot(selector, QStringLiteral("members-loading-%1").arg(members))
                 .isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(FullConversation::kTypeId).size(), 1, ctxtest::kWait);
    QTRY_COMPARE_WITH_TIMEOUT(selector->members()->rowCount(), members, ctxtest::kWait);
    // The rows have arrived and the list has not moved or grown, because it was already sized from
    // the chat's member count.
    QCOMPARE(selector->list()->geometry(), list);
    QCOMPARE(view->model()->index(0, 0).data(crv::ModelUsers::UserIdRole).toLongLong(),
             qint64(kFirstMember));
    clock.advance(100);
    QVERIFY(!guitest::saveScreenshot(selector, QStringLiteral("members-popup-%1").arg(members))
                 .isEmpty());
}

void TestChatOverlays::memberClickOpensProfile()
{
    guitest::FakeAnimationClock clock;
    rig_.server().setRule(FullConversation::kTypeId,
                          testserver::RequestRule(testserver::Reply::Answer, fullChat(kChat, 3)));
    crv::base::RVChat* board = chat(3);
    QWidget host;
    host.resize(500, 500);
    auto* selector = new ChatMembersSelector(&host, rig_.context.get());
    QVERIFY(guitest::showAndExpose(&host));
    selector->setConversation(board);
    selector->popup(0);
    clock.advance(300);
    QTRY_COMPARE_WITH_TIMEOUT(selector->members()->rowCount(), 3, ctxtest::kWait);

    crv::gui::ListView* view = selector->list()->listView();
    const QModelIndex second = view->model()->index(1, 0);
    // The model's own object, whose address is compared below with the one the facade was given.
    const auto* user = rig_.model()->user(kFirstMember + 1);
    QVERIFY(user);
    // visualRect() is in viewport coordinates, so the mouse events go to the viewport and not to
    // the view.
    const QPoint at = view->visualRect(second).center();
    QTest::mouseMove(view->viewport(), at);
    QTRY_VERIFY(selector->list()->underMouse());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The recorded text says "object" for the peer whichever user it is, so the next check
    // compares the address to prove that the second member was opened.
    QCOMPARE(facade_.calls, QStringList("showPeerInfo object false"));
    QCOMPARE(facade_.profiles, QList<const void*>{user});
}

void TestChatOverlays::nullThenChat()
{
    rig_.server().setRule(FullConversation::kTypeId,
                          testserver::RequestRule(testserver::Reply::Answer, fullChat(kChat, 2)));
    crv::base::RVChat* board = chat(2);
    QWidget host;
    auto* selector = new ChatMembersSelector(&host, rig_.context.get());
    // Without a chat the selector also gives up its context and shows the empty text rather than
    // the loading one.
    selector->setConversation(nullptr);
    QVERIFY(!selector->context());
    QVERIFY(!selector->conversation());
    QCOMPARE(selector->list()->listView()->emptyText(), QStringLiteral("No results found"));
    QCOMPARE(selector->members()->rowCount(), 0);

    // Back to a chat: bound to its context again, and its members are asked.
    selector->setConversation(board);
    QCOMPARE(selector->context(), static_cast<crv::base::Context*>(rig_.context.get()));
    QCOMPARE(selector->list()->listView()->emptyText(), QStringLiteral("Loading..."));
    // The popup is not opened in this test, so setting the chat is by itself enough to send the
    // request.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(FullConversation::kTypeId).size(), 1, ctxtest::kWait);
    QTRY_COMPARE_WITH_TIMEOUT(selector->members()->rowCount(), 2, ctxtest::kWait);
}

// A reset of the context while the popup lists a chat frees the chat: the
// popup hides and lets it go, and neither a relayout, a repaint nor an update
// of the chat the context gets again reaches the freed one.
void TestChatOverlays::resetDropsTheChat()
{
    guitest::FakeAnimationClock clock;
    rig_.server().setRule(FullConversation::kTypeId,
                          testserver::RequestRule(testserver::Reply::Answer, fullChat(kChat, 3)));
    crv::base::RVChat* board = chat(3);
    QWidget host;
    host.resize(500, 500);
    auto* selector = new ChatMembersSelector(&host, rig_.context.get());
    QVERIFY(guitest::showAndExpose(&host));
    selector->setConversation(board);
    selector->popup(0);
    clock.advance(300);
    QTRY_COMPARE_WITH_TIMEOUT(selector->members()->rowCount(), 3, ctxtest::kWait);

    // From here on board points at a freed chat and must not be used.
    rig_.context->reset();
    // The reset model is set up again by hand, with the own user added, before the chat is put
    // back.
    rig_.context->model()->init();
    rig_.model()->addUser(ctxtest::selfRecord(), true);
    // The same chat comes back at another address.
    crv::base::RVChat* again = chat(3);
    // These three calls would touch the old chat if the selector still held it. The update names a
    // chat with the same id, yet the selector must not take it up by itself.
    selector->updateSize();
    selector->repaint();
    selector->onPeerUpdated(again, crv::base::RVPeerData::Participants);
    QVERIFY(!selector->conversation());
    QVERIFY(selector->isHidden());
    QCOMPARE(selector->members()->rowCount(), 0);

    // Opened on the chat again: its members are asked once more.
    const qsizetype asked = rig_.arrivals(FullConversation::kTypeId).size();
    selector->setConversation(again);
    selector->popup(0);
    clock.advance(300);
    // The request made before the reset is still among the arrivals, so the wait is for one more
    // than were counted before reopening.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(FullConversation::kTypeId).size(), asked + 1,
                              ctxtest::kWait);
    QTRY_COMPARE_WITH_TIMEOUT(selector->members()->rowCount(), 3, ctxtest::kWait);
    QVERIFY(selector->isVisible());
}

BRIVOLA_GUI_TEST_MAIN(TestChatOverlays)

#include "tst_chatoverlays.moc"
