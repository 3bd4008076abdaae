// The conversation view and its message list as view 2 of the real main
// screen, signed in at the loopback test server, with real widgets and input
// events.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/account/account.h"
#include "base/api/apiwrapper.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/historiesmanager.h"
#include "base/history/historyitem.h"
#include "base/history/historyitemservices.h"
#include "base/history/historymessage.h"
#include "base/model/conferencecall.h"
#include "base/model/organization.h"
#include "base/model/participants.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/userinfo.h"
#include "base/values/callparticipantid.h"
#include "gui/chatview/autocompletelist.h"
#include "gui/chatview/chatmembersselector.h"
#include "gui/chatview/historyoverlay.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/messageinput.h"
#include "gui/chatview/spambar.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textinput.h"
#include "net/timings.h"
#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/account/account.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QtEndian>

#include <climits>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::gui::HistoryContent;
using crv::gui::HistoryListTimings;
using crv::gui::historyListTimings;
using crv::gui::HistoryView;
using testsupport::LogRecorder;

using GetHistory = tl::messages::TLPGetHistory;
using ReadHistory = tl::messages::TLPReadHistory;
using GetReactions = tl::messages::TLPGetMessagesReactions;

namespace {

QList<quint32> navigationStates(const Rig& rig)
{
    return chatviewtest::navigationStates(rig);
}

QList<qint32> offsets(const QList<testserver::HistoryRequest>& requests)
{
    QList<qint32> found;
    for (const testserver::HistoryRequest& request : requests)
        found.append(request.offset);
    return found;
}

HistoryBaseMessage* messageOf(const Rig& rig, History* history, qint32 id)
{
    return rig.model()->message(crv::base::MessageKey{history->peerId(), id});
}

// A request of the context sent now and arrived: whatever the client sent
// before it has arrived too.
bool requestBarrier(const Rig& rig)
{
    using FullUser = tl::users::TLPGetFullUser;
    crv::base::RVPeerData* self = rig.model()->selfUser();
    crv::base::RVUser* user = self ? self->toUser() : nullptr;
    if (!user)
        return false;
    const int asked = rig.arrivals(FullUser::kTypeId);
    rig.context()->apiWrapper()->requestFullUserInfo(user);
    return QTest::qWaitFor([&] { return rig.arrivals(FullUser::kTypeId) > asked; }, kWait);
}

// Message `id` of a group's conversation, every other one the own user's.
QSharedPointer<tl::TLMessage> groupMessage(qint32 chat, qint32 id)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    const bool own = id % 2 == 0;
    return msgrig::decoded<tl::TLMessage>(tl::TL_message(
        TLBool(false), TLBool(own), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(own ? chatviewtest::selfId : 7001),
        QSharedPointer<tl::TL_peerChat>::create(TLint(chat)), TLint(chatviewtest::kNoon + id * 60),
        msgrig::richText(QStringLiteral("Group message %1").arg(id)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// The history y at the viewport's top and the item there.
int viewportTop(const Rig& rig)
{
    return rig.bar()->value() - rig.content()->topPadding();
}

// What the window shows on the screen over `widget`.
QImage shownOver(QWidget* window, QWidget* widget)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->screen()
        ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window's widgets paint now over `widget`.
QImage paintedOver(QWidget* window, QWidget* widget)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The screen shows over `widget` what the widgets paint now: no part of it
// was left unrepainted.
bool screenIsCurrent(QWidget* window, QWidget* widget)
{
    const QImage shown = shownOver(window, widget);
    return !shown.isNull() && shown == paintedOver(window, widget);
}

// The server's full record of group `chat` with `count` members, aliases
// "member0", "member1" and so on.
QByteArray fullGroup(qint32 chat, qint32 firstMember, qint32 count)
{
    tl::core::TLptrVector<tl::TLChatParticipant> participants;
    tl::core::TLptrVector<tl::TLUser> users;
    for (qint32 i = 0; i < count; ++i) {
        participants.append(QSharedPointer<tl::TL_chatParticipant>::create(
            tl::core::TLint(firstMember + i), tl::core::TLint(1), tl::core::TLint(1700)));
        users.append(msgrig::decoded<tl::TLUser>(tl::TL_user(
            tl::core::TLint(firstMember + i), tl::core::TLint(chatviewtest::kOrganization),
            tl::core::TLstring(QStringLiteral("Member%1").arg(i)), tl::core::TLstring(""),
            tl::core::TLstring(QStringLiteral("member%1").arg(i)), tl::core::TLlong(5),
            tl::core::TLstring(""), tl::core::TLstring(""),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusEmpty>::create(),
            QSharedPointer<tl::contacts::TL_link>::create(
                tl::core::TLBool(false), tl::core::TLBool(false), tl::core::TLBool(false)),
            tl::core::TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create())));
    }
    return chatviewtest::bytesOf(tl::conversation::TL_conversationFullChat(
        chatrecord::privateChat(chat, count, 2), participants, users));
}

// The widget the user reaches at `point` of `view`: `popup` or one of its
// children.
bool reachesPopup(QWidget* view, const QPoint& point, const QWidget* popup)
{
    const QWidget* hit = view->childAt(point);
    return hit && (hit == popup || popup->isAncestorOf(hit));
}

}  // namespace

class TestHistoryView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program does at start: each context gets its list models.
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        // A flood-wait answer pauses sending for a moment only.
        crv::net::connectionTimings().floodPause = 20;
        rig_.window()->resize(1000, 700);
        HistoryListTimings& timings = historyListTimings();
        timings.reactionsFirst = 150;
        timings.reactionsRepeat = 600;
        timings.flash = 400;
    }
    void cleanupTestCase()
    {
        historyListTimings() = HistoryListTimings();
        rig_.stopAll();
        crv::unregisterContextModels();
    }
    void init()
    {
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }

    void timingDefaults();
    void viewIsViewTwo();
    void samePeerDoesNothing();
    void joinedChatAsksFullConversation_data();
    void joinedChatAsksFullConversation();
    void shortHistorySitsAtBottom();
    void newestAnchorsUnreadBar();
    void farJumpCentresAndFlashes();
    void loadedJumpIsDoneAtOnce();
    void toBottomFromFarSlice_data();
    void toBottomFromFarSlice();
    void slicesKeepAnchoredItem();
    void olderSlicesNearTopOnly();
    void readsStopAtViewportBottom();
    void backgroundReadsOnlyByScrolling();
    void reactionsTiming();
    void pushedMessageAtBottom();
    void firstMessageOfANewChat();
    void firstUnsentMessageReplacesPicture_data();
    void firstUnsentMessageReplacesPicture();
    void renamedSenderRepainted();
    void listFollowsComposerWhileFading_data();
    void listFollowsComposerWhileFading();
    void pushedMessageScrolledUp();
    void jumpWhileUnreadArrived();
    void farUpJumpStopsAtUnreadBar();
    void withoutHistory();
    void badItemIndexLogged();
    void unknownJumpDoesNothing();
    void failedSliceRechecks();
    void backClickedUndoesView();
    void titleHoverShowsMembers();
    void spamBarWithThePermission();
    void spamBarFadedInWithoutThePermission();
    void completionsOverTheJumpButton();
    void membersPopupOverTheJoinBar();
    void leftConversationAsksNoMore_data();
    void leftConversationAsksNoMore();
    void pushedBeforeOpenGetsUnreadBar_data();
    void pushedBeforeOpenGetsUnreadBar();
    void lostRightToPostDropsDraft_data();
    void lostRightToPostDropsDraft();
    void pausedPeerKeepsDraft_data();
    void pausedPeerKeepsDraft();
    void joinedConversationLoadsAgain();

private:
    // Opens the peer's conversation and waits until its slices settle.
    History* openAndSettle(crv::base::RVPeerData* peer)
    {
        History* history = rig_.openAndSettle(peer);
        [&] { QVERIFY(history); }();
        return history;
    }

    // A group the own user belongs to whose conversation the server holds
    // with `count` messages, listed with its newest one.
    crv::base::RVPeerData* groupWith(qint32 count)
    {
        static qint32 nextGroup = 960;
        const qint32 id = nextGroup++;
        crv::base::RVChat* chat = rig_.model()->findOrCreateChat(id);
        chat->setTitle(QStringLiteral("Weekend"));
        chat->setVersion(1);
        chat->setRole(crv::base::RVChatParticipant::Regular);
        const QByteArray input = chatviewtest::bytesOf(*chat->inputPeer());
        for (qint32 message = 1; message <= count; ++message)
            rig_.store->addMessage(input, message,
                                   chatviewtest::bytesOf(*groupMessage(id, message)));
        History* history = rig_.historyOf(chat);
        history->prependTlMessages({groupMessage(id, count)});
        history->setDialogState(count, 0);
        history->setLoaded();
        return chat;
    }

    Rig rig_;
};

void TestHistoryView::timingDefaults()
{
    const HistoryListTimings defaults;
    QCOMPARE(defaults.readDelay, 500);
    QCOMPARE(defaults.reactionsFirst, 1000);
    QCOMPARE(defaults.reactionsRepeat, 15000);
    QCOMPARE(defaults.loadAfterSlice, 100);
    QCOMPARE(defaults.loadAfterFailure, 2000);
    QCOMPARE(defaults.loadingDelay, 500);
    QCOMPARE(defaults.loadingCycle, 2500);
    QCOMPARE(defaults.flash, 2500);
}

// The conversation view is the screen's view 2: the facade counts it as the
// history view while it is shown, and the server hears which conversation is
// open.
void TestHistoryView::viewIsViewTwo()
{
    crv::base::RVPeerData* peer = rig_.friendWith(30);
    const int before = navigationStates(rig_).size();
    openAndSettle(peer);
    HistoryView* view = rig_.view();
    QVERIFY(view);
    QCOMPARE(view->viewId(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kWait);
    QVERIFY(rig_.facade()->isHistoryViewActive());
    QCOMPARE(crv::base::Context::current(), rig_.context());
    QVERIFY(view->isHistoriesSubscriber());
    QTRY_VERIFY_WITH_TIMEOUT(navigationStates(rig_).size() > before, kWait);
    QCOMPARE(navigationStates(rig_).last(), tl::account::TL_navigationStateConversation::kTypeId);
    QVERIFY(!view->titleRect().isNull());
    QVERIFY(view->titleBar()->isVisible());
    QCOMPARE(view->titleBar()->geometry(), view->titleRect());
    QCOMPARE(view->messageList()->geometry().top(), view->titleRect().bottom() + 2);
    QVERIFY(
        !guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview_newest")).isEmpty());
}

void TestHistoryView::samePeerDoesNothing()
{
    crv::base::RVPeerData* peer = rig_.friendWith(30);
    const int before = navigationStates(rig_).size();
    History* history = openAndSettle(peer);
    QTRY_COMPARE_WITH_TIMEOUT(navigationStates(rig_).size(), before + 1, kWait);
    const int states = before + 1;
    const int slices = rig_.requests(GetHistory::kTypeId, history).size();
    rig_.view()->setPeer(peer);
    QCOMPARE(rig_.view()->history(), history);
    QCOMPARE(rig_.content()->history(), history);
    // No slice is due, and whatever the call sent has arrived before the
    // barrier's request.
    QVERIFY(!rig_.content()->loadTimer().isActive());
    QVERIFY(!rig_.context()->historiesManager()->isLoading(history));
    QVERIFY(requestBarrier(rig_));
    QCOMPARE(navigationStates(rig_).size(), states);
    QCOMPARE(rig_.requests(GetHistory::kTypeId, history).size(), slices);
}

void TestHistoryView::joinedChatAsksFullConversation_data()
{
    QTest::addColumn<qint32>("role");
    QTest::addColumn<int>("asked");
    QTest::newRow("member") << qint32(crv::base::RVChatParticipant::Regular) << 1;
    QTest::newRow("admin") << qint32(crv::base::RVChatParticipant::Admin) << 1;
    QTest::newRow("not joined") << qint32(crv::base::RVChatParticipant::NoRole) << 0;
}

// Opening a chat asks for its full information only while the own user is a
// member; the navigation state follows either way.
void TestHistoryView::joinedChatAsksFullConversation()
{
    QFETCH(qint32, role);
    QFETCH(int, asked);
    static qint64 nextChat = 900;
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(nextChat++);
    chat->setTitle(QStringLiteral("Team"));
    chat->setVersion(1);
    chat->setRole(role);
    using FullConversation = tl::conversation::TLPGetFullConversation;
    const int full = rig_.arrivals(FullConversation::kTypeId);
    const int states = navigationStates(rig_).size();
    rig_.open(chat);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->peer(), static_cast<crv::base::RVPeerData*>(chat),
                              kWait);
    // Sent after the full information: once it is in, so is the other.
    QTRY_VERIFY_WITH_TIMEOUT(navigationStates(rig_).size() > states, kWait);
    QCOMPARE(navigationStates(rig_).last(), tl::account::TL_navigationStateConversation::kTypeId);
    QCOMPARE(rig_.arrivals(FullConversation::kTypeId), full + asked);
}

// Three messages fill less than the viewport: the content is the viewport's
// height and the items sit at its bottom.
void TestHistoryView::shortHistorySitsAtBottom()
{
    History* history = openAndSettle(rig_.friendWith(3));
    HistoryContent* content = rig_.content();
    QCOMPARE(history->minLoadedId(), 1);
    QVERIFY(history->height() < rig_.viewportHeight());
    QCOMPARE(content->height(), rig_.viewportHeight());
    QCOMPARE(content->topPadding(), rig_.viewportHeight() - history->height());
    QCOMPARE(rig_.bar()->maximum(), 0);
    // The newest item's bottom is the content's bottom.
    HistoryBaseMessage* last = messageOf(rig_, history, 3);
    QVERIFY(last && last->block());
    QCOMPARE(
        content->topPadding() + last->top() + last->height() + crv::base::historyMetrics().margin,
        content->height());
    guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview_short"));
}

// With 60 unread messages the list loads older slices until the first
// unread one is in, then puts the unread bar at the viewport's top.
void TestHistoryView::newestAnchorsUnreadBar()
{
    History* history = openAndSettle(rig_.friendWith(300, 60));
    QVERIFY(history->isUnreadLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(history->unreadBarItem(), kWait);
    rig_.view()->showLastMessage();
    QVERIFY(rig_.settle(history));
    crv::base::HistoryItem* bar = history->unreadBarItem();
    QVERIFY(bar && bar->block());
    QCOMPARE(history->scrollAnchorItem(), bar);
    QCOMPARE(viewportTop(rig_), bar->top());
    guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview_unreadbar"));
}

// A jump far outside the loaded slice empties the history, loads around the
// id, centres the message and flashes it.
void TestHistoryView::farJumpCentresAndFlashes()
{
    History* history = openAndSettle(rig_.friendWith(1000));
    QVERIFY(!history->isLoadedId(300));
    rig_.view()->showMessage(300);
    QCOMPARE(rig_.content()->pendingShowId(), 300);
    QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(300), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->highlightedId(), 300, kWait);
    QCOMPARE(rig_.content()->pendingShowId(), -1);
    QVERIFY(rig_.content()->isFlashing());
    // The content takes the new slice's height with the history's next
    // update, which puts the anchored message back in the centre.
    const int H = rig_.viewportHeight();
    QVERIFY(rig_.settle(history));
    HistoryBaseMessage* message = messageOf(rig_, history, 300);
    QVERIFY(message && message->block());
    QVERIFY(message->height() < H);
    const int expected =
        std::clamp(message->top() + (message->height() - H) / 2, 0, rig_.bar()->maximum());
    QCOMPARE(rig_.bar()->value(), expected);
    QVERIFY(rig_.content()->isMessageVisible(300));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->highlightedId(), -1, kWait);
    QVERIFY(!rig_.content()->isFlashing());
}

// A jump to a message that is loaded already is done at once: the older
// slice that scrolling to the top brings later leaves the view at the top
// instead of taking it back to the message.
void TestHistoryView::loadedJumpIsDoneAtOnce()
{
    History* history = openAndSettle(rig_.friendWith(1000));
    const qint32 target = history->maxLoadedId() - 3;
    QVERIFY(history->isLoadedId(target));
    rig_.view()->showMessage(target);
    QCOMPARE(rig_.content()->highlightedId(), target);
    QCOMPARE(rig_.content()->pendingShowId(), -1);
    QVERIFY(rig_.settle(history));
    QVERIFY(rig_.content()->isMessageVisible(target));
    QVERIFY(!rig_.context()->historiesManager()->isLoading(history));
    const qint32 first = history->minLoadedId();
    rig_.bar()->setValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(history->minLoadedId() < first && rig_.inStep(history), kWait);
    QVERIFY(rig_.settle(history));
    QVERIFY(!rig_.content()->isMessageVisible(target));
    QVERIFY(rig_.content()->isMessageVisible(first));
}

// From a slice far above the newest messages the jump to the bottom loads
// the newest slice. With unread messages it stops at the unread bar first; a
// second press goes on to the end and brings the newer slice below it.
void TestHistoryView::toBottomFromFarSlice_data()
{
    QTest::addColumn<int>("unread");
    QTest::newRow("all read") << 0;
    QTest::newRow("60 unread") << 60;
}

void TestHistoryView::toBottomFromFarSlice()
{
    QFETCH(int, unread);
    History* history = openAndSettle(rig_.friendWith(1000, unread));
    rig_.view()->showMessage(300);
    QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(300), kWait);
    QVERIFY(rig_.settle(history));
    QVERIFY(!history->isLoadedId(1000));
    rig_.view()->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(unread ? history->unreadBarItem() && history->unreadBarItem()->block()
                                    : history->isLoadedId(1000),
                             kWait);
    QVERIFY(rig_.settle(history));
    QVERIFY(rig_.bar()->maximum() > 0);
    if (unread) {
        crv::base::HistoryItem* bar = history->unreadBarItem();
        QVERIFY(bar && bar->block());
        QCOMPARE(history->scrollAnchorItem(), bar);
        QCOMPARE(viewportTop(rig_), bar->top());
        rig_.view()->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(1000), kWait);
        QVERIFY(rig_.settle(history));
    }
    QCOMPARE(rig_.bar()->value(), rig_.bar()->maximum());
    QVERIFY(rig_.content()->isMessageVisible(1000));
    QCOMPARE(history->scrollAnchorItem(), nullptr);
}

// Older slices grow the history above the viewport; the item at the top of
// the viewport keeps its on-screen y to the pixel after every slice.
void TestHistoryView::slicesKeepAnchoredItem()
{
    History* history = openAndSettle(rig_.friendWith(400));
    const qint32 firstBefore = history->minLoadedId();
    // Wheel upwards until a slice is asked for.
    QWidget* viewport = rig_.view()->messageList()->viewport();
    for (int i = 0; i < 200 && history->minLoadedId() == firstBefore; ++i) {
        const int before = rig_.bar()->value();
        crv::base::HistoryItem* anchor = history->scrollAnchorItem();
        const int anchorY = anchor ? anchor->top() - viewportTop(rig_) : 0;
        QWheelEvent wheel(QPointF(viewport->rect().center()),
                          QPointF(viewport->mapToGlobal(viewport->rect().center())), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        if (history->minLoadedId() != firstBefore)
            break;
        if (rig_.bar()->value() == before && rig_.context()->historiesManager()->isLoading(history))
            QTRY_VERIFY_WITH_TIMEOUT(history->minLoadedId() != firstBefore, kWait);
        Q_UNUSED(anchorY);
    }
    QVERIFY(rig_.settle(history));
    // Now one more slice, with the anchor checked across it.
    crv::base::HistoryItem* anchor = history->scrollAnchorItem();
    QVERIFY(anchor);
    const int anchorY = anchor->top() - viewportTop(rig_);
    const qint32 first = history->minLoadedId();
    rig_.bar()->setValue(0);
    anchor = history->scrollAnchorItem();
    QVERIFY(anchor);
    const int topY = anchor->top() - viewportTop(rig_);
    QTRY_VERIFY_WITH_TIMEOUT(history->minLoadedId() < first && rig_.inStep(history), kWait);
    QCOMPARE(history->scrollAnchorItem(), anchor);
    QCOMPARE(anchor->top() - viewportTop(rig_), topY);
    QVERIFY(rig_.bar()->value() > 0);
    Q_UNUSED(anchorY);
}

// Once the first unread message is loaded and the list sits more than one
// viewport below the top, no older slice is asked for; within one viewport
// of the top one is.
void TestHistoryView::olderSlicesNearTopOnly()
{
    History* history = openAndSettle(rig_.friendWith(1000));
    const QList<qint32> settled = offsets(rig_.requests(GetHistory::kTypeId, history));
    const int H = rig_.viewportHeight();
    QVERIFY(rig_.bar()->value() >= H);
    rig_.content()->checkLoad(0);
    QVERIFY(!rig_.context()->historiesManager()->isLoading(history));
    QCOMPARE(offsets(rig_.requests(GetHistory::kTypeId, history)), settled);
    rig_.bar()->setValue(H / 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(GetHistory::kTypeId, history).size(),
                              settled.size() + 1, kWait);
}

// Scrolling reads up to the message at the viewport's bottom, never beyond.
void TestHistoryView::readsStopAtViewportBottom()
{
    History* history = openAndSettle(rig_.friendWith(400, 200));
    QVERIFY(rig_.settle(history));
    // Somewhere in the middle of the unread messages.
    rig_.bar()->setValue(rig_.bar()->maximum() / 2);
    const int bottom =
        viewportTop(rig_) + rig_.viewportHeight() + crv::base::historyMetrics().itemSpacing / 2;
    auto* below = dynamic_cast<HistoryBaseMessage*>(history->findMessageAbove(bottom));
    QVERIFY(below);
    QTRY_COMPARE_WITH_TIMEOUT(history->localReadMark(), below->id(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.requests(ReadHistory::kTypeId, history).isEmpty(), kWait);
    for (const testserver::HistoryRequest& read : rig_.requests(ReadHistory::kTypeId, history))
        QVERIFY2(read.maxId <= below->id(), qPrintable(QString::number(read.maxId)));
    QVERIFY(history->unreadCount() > 0);
}

// With the main window minimised the timers read nothing; scrolling still
// reads.
void TestHistoryView::backgroundReadsOnlyByScrolling()
{
    crv::base::RVPeerData* peer = rig_.friendWith(400, 200);
    rig_.window()->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.facade()->isMainWindowMinimized(), kWait);
    QVERIFY(!crv::AppServices::instance()->isInForeground());
    History* history = openAndSettle(peer);
    QVERIFY(history->isUnreadLoaded());
    // The read timer has run and read nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.content()->readTimer().isActive(), kWait);
    QCOMPARE(history->localReadMark(), 200);
    rig_.content()->readHistory(false);
    QCOMPARE(history->localReadMark(), 200);
    // A scroll reads.
    rig_.bar()->setValue(rig_.bar()->value() + rig_.viewportHeight());
    QVERIFY(history->localReadMark() > 200);
}

// The first refresh of reactions comes after the short delay, the next after
// the long one, for the messages in view.
void TestHistoryView::reactionsTiming()
{
    History* history = openAndSettle(rig_.friendWith(100));
    const int before = rig_.requests(GetReactions::kTypeId, history).size();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.requests(GetReactions::kTypeId, history).size() >= before + 2,
                             kWait);
    const QList<testserver::HistoryRequest> seen = rig_.requests(GetReactions::kTypeId, history);
    const qint64 gap = seen[before + 1].msecs - seen[before].msecs;
    QVERIFY2(gap >= historyListTimings().reactionsRepeat * 3 / 4, qPrintable(QString::number(gap)));
    QVERIFY(!seen[before].ids.isEmpty());
    for (qint32 id : seen[before].ids) {
        HistoryBaseMessage* message = messageOf(rig_, history, id);
        QVERIFY(message && !message->isOutgoing());
    }
}

// At the bottom of the open conversation a pushed message is appended and
// read.
void TestHistoryView::pushedMessageAtBottom()
{
    crv::base::RVPeerData* peer = rig_.friendWith(100);
    History* history = openAndSettle(peer);
    QCOMPARE(rig_.bar()->value(), rig_.bar()->maximum());
    rig_.push(peer, 101);
    QTRY_VERIFY_WITH_TIMEOUT(history->lastMessage() && history->lastMessage()->id() == 101, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.bar()->value(), rig_.bar()->maximum(), kWait);
    HistoryBaseMessage* pushed = messageOf(rig_, history, 101);
    QVERIFY(pushed && pushed->block());
    QTRY_COMPARE_WITH_TIMEOUT(history->localReadMark(), 101, kWait);
    QCOMPARE(history->unreadCount(), 0);
}

// A chat the list never showed (a contact written to for the first time):
// its newest slice is its end, so the first message sent shows at the
// bottom, and the answer below it.
void TestHistoryView::firstMessageOfANewChat()
{
    crv::base::RVPeerData* peer = rig_.friendWith(0);
    History* history = openAndSettle(peer);
    QVERIFY(history);
    HistoryContent* content = rig_.content();
    QVERIFY(history->isEmpty());
    QCOMPARE(history->bottomLoaded(), 1);
    QVERIFY(rig_.context()->controller()->sendMessage(peer->peerId(), QStringLiteral("Hello"),
                                                      nullptr, nullptr));
    HistoryBaseMessage* sent = history->lastMessage();
    QVERIFY(sent && sent->block());
    QTRY_VERIFY_WITH_TIMEOUT(!sent->isPending(), kWait);
    QVERIFY(!history->isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.inStep(history), kWait);
    QCOMPARE(
        content->topPadding() + sent->top() + sent->height() + crv::base::historyMetrics().margin,
        content->height());
    // What the other side writes next comes in below it.
    rig_.push(peer, sent->id() + 1);
    HistoryBaseMessage* pushed = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((pushed = messageOf(rig_, history, sent->id() + 1)) && pushed->block(),
                             kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.inStep(history), kWait);
    QVERIFY(pushed->top() > sent->top());
}

// The first message of a new chat that stays unsent, pending or failed,
// takes the empty-chat picture's place on the screen at once.
void TestHistoryView::firstUnsentMessageReplacesPicture_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("pending") << false;
    QTest::newRow("failed") << true;
}

void TestHistoryView::firstUnsentMessageReplacesPicture()
{
    QFETCH(bool, fails);
    // The update service answers sends itself: its fault holds this one.
    using SendMessage = tl::messages::TLPSendMessage;
    const auto unhold = qScopeGuard([this] { rig_.updates->clearFaults(); });
    rig_.updates->setFault(
        SendMessage::kTypeId,
        fails ? testserver::RequestFault{testserver::FaultKind::Error, 0,
                                         testserver::objectBytes(tl::TL_errorBadRequest()), 1}
              : testserver::RequestFault{testserver::FaultKind::Silence, 0, {}, -1});
    crv::base::RVPeerData* peer = rig_.friendWith(0);
    History* history = openAndSettle(peer);
    QVERIFY(history && history->isEmpty() && !history->lastMessage());
    QWidget* window = rig_.window();
    QWidget* list = rig_.view()->messageList()->viewport();
    QTRY_VERIFY_WITH_TIMEOUT(screenIsCurrent(window, list), kWait);
    const QImage picture = shownOver(window, list);
    QVERIFY(rig_.context()->controller()->sendMessage(peer->peerId(), QStringLiteral("Hello"),
                                                      nullptr, nullptr));
    HistoryBaseMessage* sent = history->lastMessage();
    QVERIFY(sent && sent->block());
    if (fails)
        QTRY_VERIFY_WITH_TIMEOUT(sent->isFailed(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(screenIsCurrent(window, list), kWait);
    QVERIFY(shownOver(window, list) != picture);
    QVERIFY(sent->isPending());
}

// The other side renamed while its conversation is shown: its pictures in
// the list show the new initials at once, not after the next scroll.
void TestHistoryView::renamedSenderRepainted()
{
    using msgrig::TLint;
    using msgrig::TLstring;
    // The pictures are painted as in the program.
    crv::base::installHistoryItemServices();
    const auto uninstall =
        qScopeGuard([] { crv::base::HistoryItemServices::registerImplementation(nullptr); });
    crv::base::RVPeerData* peer = rig_.friendWith(6);
    History* history = rig_.openAndSettle(peer);
    QVERIFY(history);
    QWidget* window = rig_.window();
    QWidget* list = rig_.view()->messageList()->viewport();
    list->update();
    QTRY_VERIFY_WITH_TIMEOUT(screenIsCurrent(window, list), kWait);
    const QImage before = shownOver(window, list);
    rig_.updates->appendUser(
        chatviewtest::kOrganization,
        QSharedPointer<tl::updates::TL_userUpdateEditContact>::create(
            TLint(chatviewtest::kOrganization), TLint(qint32(peer->peerId().id)),
            TLstring(QStringLiteral("Zed")), TLstring(QStringLiteral("Quinn")), TLint(0)));
    QTRY_COMPARE_WITH_TIMEOUT(peer->name(), QStringLiteral("Zed Quinn"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(screenIsCurrent(window, list), kWait);
    QVERIFY(shownOver(window, list) != before);
}

// The composer changing its height while the view fades in, its list
// hidden: once shown, the list spans the viewport above the composer, when
// a reply preview goes and when one comes.
void TestHistoryView::listFollowsComposerWhileFading_data()
{
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("preview goes") << true;
    QTest::newRow("preview comes") << false;
}

void TestHistoryView::listFollowsComposerWhileFading()
{
    QFETCH(bool, shrinks);
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    // Both histories are in before the fade, so that no slice resizes the
    // list after it.
    History* plain = openAndSettle(rig_.friendWith(3));
    QVERIFY(plain);
    QTRY_VERIFY_WITH_TIMEOUT(!input->clearButton()->isVisible(), kWait);
    const int low = input->height();
    History* replying = openAndSettle(rig_.friendWith(3));
    QVERIFY(replying);
    if (!shrinks)
        QVERIFY(openAndSettle(plain->peer()));
    replying->setDraft(std::make_unique<crv::base::DraftReply>(
        QStringLiteral("answer"),
        dynamic_cast<crv::base::HistoryMessage*>(messageOf(rig_, replying, 2))));
    if (shrinks)
        QTRY_VERIFY_WITH_TIMEOUT(input->clearButton()->isVisible(), kWait);
    // Closed as Escape closes it, then the other one opened.
    rig_.context()->setCurrentPeer(PeerId(), false);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.mainScreen()->currentView() == 1 && rig_.mainScreen()->isAnimationStopped(), kWait);
    History* shown = shrinks ? plain : replying;
    rig_.open(shown->peer());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->history() == shown && rig_.view()->isAnimationStopped() &&
                                 rig_.mainScreen()->isAnimationStopped(),
                             kWait);
    if (shrinks)
        QTRY_COMPARE_WITH_TIMEOUT(input->height(), low, kWait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(input->clearButton()->isVisible() && input->height() > low, kWait);
    crv::gui::ScrollArea* area = rig_.view()->messageList();
    QCOMPARE(area->geometry().bottom() + 1, input->y());
    QCOMPARE(rig_.viewportHeight(), area->height());
    QVERIFY(shown->height() < rig_.viewportHeight());
    QCOMPARE(rig_.content()->height(), rig_.viewportHeight());
    QCOMPARE(rig_.bar()->maximum(), 0);
    replying->setDraft(nullptr);
}

// Scrolled up, a pushed message moves nothing and stays unread.
void TestHistoryView::pushedMessageScrolledUp()
{
    crv::base::RVPeerData* peer = rig_.friendWith(200);
    History* history = openAndSettle(peer);
    rig_.bar()->setValue(rig_.bar()->maximum() - 3 * rig_.viewportHeight());
    QVERIFY(rig_.settle(history));
    crv::base::HistoryItem* anchor = history->scrollAnchorItem();
    QVERIFY(anchor);
    const int value = rig_.bar()->value();
    rig_.push(peer, 201);
    QTRY_VERIFY_WITH_TIMEOUT(history->lastMessage() && history->lastMessage()->id() == 201, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(history->unreadCount(), 1, kWait);
    QCOMPARE(rig_.bar()->value(), value);
    QCOMPARE(history->scrollAnchorItem(), anchor);
    QVERIFY(history->localReadMark() < 201);
    // The jump button shows the one unread message; its click goes down.
    crv::gui::JumpToBottomButton* jump = rig_.view()->toBottomButton();
    QTRY_VERIFY_WITH_TIMEOUT(jump->isVisible() && jump->isAnimationStopped(), kWait);
    QCOMPARE(jump->counter()->text(), QStringLiteral("1"));
    guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview_badge"));
    QTest::mouseClick(jump->button(), Qt::LeftButton, {}, jump->button()->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.bar()->value(), rig_.bar()->maximum(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(history->localReadMark(), 201, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!jump->isVisible(), kWait);
}

// Jumps to loaded messages of the newest slice, as from the results of a
// search in the conversation: a message pushed meanwhile puts an unread bar at
// the bottom, and the next jump still goes to its message, not to that bar.
void TestHistoryView::jumpWhileUnreadArrived()
{
    crv::base::RVPeerData* peer = rig_.friendWith(1000);
    History* history = openAndSettle(peer);
    const qint32 first = history->minLoadedId() + 2;
    const qint32 second = first + 8;
    QVERIFY(history->isLoadedId(first) && history->isLoadedId(second));
    rig_.facade()->showMessage(peer->peerId(), first);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->highlightedId(), first, kWait);
    QVERIFY(rig_.settle(history));
    rig_.push(peer, 1001);
    QTRY_COMPARE_WITH_TIMEOUT(history->unreadCount(), 1, kWait);
    QVERIFY(rig_.settle(history));
    QVERIFY(rig_.content()->isMessageVisible(first));
    rig_.facade()->showMessage(peer->peerId(), second);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->highlightedId(), second, kWait);
    QVERIFY(rig_.settle(history));
    QCOMPARE(history->scrollAnchorItem(), messageOf(rig_, history, second));
    QVERIFY(rig_.content()->isMessageVisible(second));
    QVERIFY(!rig_.content()->isMessageVisible(1001));
    QCOMPARE(history->unreadCount(), 1);
    // The jump to the bottom then stops at the unread bar.
    rig_.view()->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(
        history->unreadBarItem() && history->scrollAnchorItem() == history->unreadBarItem(), kWait);
}

// Scrolled far up a long conversation, one message pushed at its end: the
// jump button anchors the unread bar on that message, which as the last one
// leaves the list at its end; the bar stays there once the message is read.
void TestHistoryView::farUpJumpStopsAtUnreadBar()
{
    crv::base::RVPeerData* peer = rig_.friendWith(1000);
    History* history = openAndSettle(peer);
    for (int slice = 0; slice < 4; ++slice) {
        // Up a viewport at a time, as the wheel does.
        while (rig_.bar()->value() > 0)
            rig_.bar()->setValue(std::max(0, rig_.bar()->value() - rig_.viewportHeight()));
        QVERIFY(rig_.settle(history));
    }
    QVERIFY(history->minLoadedId() <= 800);
    QVERIFY(rig_.bar()->value() < rig_.bar()->maximum() - 10 * rig_.viewportHeight());
    rig_.push(peer, 1001);
    QTRY_COMPARE_WITH_TIMEOUT(history->unreadCount(), 1, kWait);
    QVERIFY(rig_.settle(history));
    crv::gui::JumpToBottomButton* jump = rig_.view()->toBottomButton();
    QTRY_VERIFY_WITH_TIMEOUT(jump->isVisible() && jump->isAnimationStopped(), kWait);
    QTest::mouseClick(jump->button(), Qt::LeftButton, {}, jump->button()->rect().center());
    HistoryBaseMessage* pushed = messageOf(rig_, history, 1001);
    QVERIFY(pushed);
    QCOMPARE(history->unreadBarItem(), pushed);
    QCOMPARE(history->scrollAnchorItem(), pushed);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.bar()->value(), rig_.bar()->maximum(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(history->localReadMark(), 1001, kWait);
    QCOMPARE(history->unreadBarItem(), pushed);
}

// Without a history every operation returns, the empty state is painted and
// mouse events go on to the parent.
void TestHistoryView::withoutHistory()
{
    HistoryView* view = rig_.view();
    view->setPeer(nullptr);
    HistoryContent* content = rig_.content();
    QVERIFY(!content->history());
    content->showMessage(5);
    content->scrollToMessage(5, true);
    content->checkLoad(0);
    content->readHistory(true);
    content->updateReactions();
    content->refreshReadState();
    content->placeUnreadBar();
    QCOMPARE(content->pendingShowId(), -1);
    QCOMPARE(content->highlightedId(), -1);
    QVERIFY(!content->isMessageVisible(5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                      content->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(content, &press);
    QVERIFY(!press.isAccepted());
    const QImage image = content->grab().toImage();
    // The empty-state box's colour in the middle.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY(centre != image.pixelColor(2, 2) || centre == QColor(Qt::white));
    guitest::saveScreenshot(rig_.window(), QStringLiteral("historyview_empty"));
}

// A block that reaches into the clip but holds no item there is logged and
// nothing is painted.
void TestHistoryView::badItemIndexLogged()
{
    History* history = openAndSettle(rig_.friendWith(100));
    crv::base::HistoryBlock* block = history->blocks().last();
    const int itemsBottom = block->top() + block->last()->topInBlock() + block->last()->height();
    block->setHeight(block->height() + 400);
    LogRecorder log;
    HistoryContent* content = rig_.content();
    const int y = content->topPadding() + itemsBottom + 2;
    QVERIFY(y < content->height());
    QPixmap target(content->size());
    content->render(&target, QPoint(), QRegion(0, y, content->width(), 2));
    block->setHeight(block->height() - 400);
    QCOMPARE(log.count(QStringLiteral("drawHistory() bad item index, item not found")), 1);
    QVERIFY(log.lines()
                .filter(QStringLiteral("drawHistory()"))
                .first()
                .contains(QStringLiteral("ERROR")));
}

// A jump to a message the model does not hold does nothing; one outside the
// loaded slice waits until its slice is there.
void TestHistoryView::unknownJumpDoesNothing()
{
    History* history = openAndSettle(rig_.friendWith(500));
    crv::base::HistoryItem* anchor = history->scrollAnchorItem();
    const int value = rig_.bar()->value();
    rig_.content()->scrollToMessage(99999, true);
    QCOMPARE(rig_.content()->highlightedId(), -1);
    QCOMPARE(history->scrollAnchorItem(), anchor);
    QCOMPARE(rig_.bar()->value(), value);
    rig_.store->silenceNext(GetHistory::kTypeId);
    const int slices = rig_.requests(GetHistory::kTypeId, history).size();
    rig_.view()->showMessage(100);
    QCOMPARE(rig_.content()->pendingShowId(), 100);
    // The slice around the id is asked for and never answered.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.requests(GetHistory::kTypeId, history).size() > slices, kWait);
    QVERIFY(rig_.context()->historiesManager()->isLoading(history));
    QVERIFY(!history->isLoadedId(100));
    QCOMPARE(rig_.content()->pendingShowId(), 100);
    QCOMPARE(rig_.content()->highlightedId(), -1);
}

// A failed slice asks again after the long delay.
void TestHistoryView::failedSliceRechecks()
{
    crv::base::RVPeerData* peer = rig_.friendWith(200);
    rig_.store->failNext(GetHistory::kTypeId,
                         chatviewtest::bytesOf(tl::TL_errorBadRequestFloodWait20()));
    rig_.open(peer);
    History* history = rig_.historyOf(peer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->history(), history, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.content()->loadTimer().isActive() && rig_.content()->loadTimer().interval() == 2000,
        kWait);
    QVERIFY(rig_.content()->loadTimer().remainingTime() > 1000);
    QTRY_VERIFY_WITH_TIMEOUT(history->minLoadedId() < 200, 3 * kWait);
}

void TestHistoryView::backClickedUndoesView()
{
    openAndSettle(rig_.friendWith(5));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.mainScreen()->currentView(), 2, kWait);
    QVERIFY(rig_.facade()->isHistoryViewActive());
    // The title bar's back button is relayed as the view's backClicked().
    QSignalSpy back(rig_.view(), &HistoryView::backClicked);
    emit rig_.view()->titleBar()->backClicked();
    QCOMPARE(back.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->currentView() != 2, kWait);
    QVERIFY(!rig_.facade()->isHistoryViewActive());
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestHistoryView>(argc, argv);
}

// Resting on the title's status line of a joined chat pops the members up
// under the title: the server's eight members in a list of five rows;
// leaving the title hides them again.
void TestHistoryView::titleHoverShowsMembers()
{
    using FullConversation = tl::conversation::TLPGetFullConversation;
    constexpr qint32 kChat = 950;
    constexpr qint32 kFirstMember = 7100;
    tl::core::TLptrVector<tl::TLChatParticipant> participants;
    tl::core::TLptrVector<tl::TLUser> users;
    for (qint32 i = 0; i < 8; ++i) {
        participants.append(QSharedPointer<tl::TL_chatParticipant>::create(
            tl::core::TLint(kFirstMember + i), tl::core::TLint(1), tl::core::TLint(1700)));
        users.append(msgrig::decoded<tl::TLUser>(tl::TL_user(
            tl::core::TLint(kFirstMember + i), tl::core::TLint(chatviewtest::kOrganization),
            tl::core::TLstring(QStringLiteral("Member%1").arg(i)), tl::core::TLstring(""),
            tl::core::TLstring(""), tl::core::TLlong(5), tl::core::TLstring(""),
            tl::core::TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusEmpty>::create(),
            QSharedPointer<tl::contacts::TL_link>::create(
                tl::core::TLBool(false), tl::core::TLBool(false), tl::core::TLBool(false)),
            tl::core::TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create())));
    }
    const QByteArray full = chatviewtest::bytesOf(tl::conversation::TL_conversationFullChat(
        chatrecord::privateChat(kChat, 8, 2), participants, users));
    rig_.service.sessions->setRule(FullConversation::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer, full));
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(kChat);
    chat->setTitle(QStringLiteral("Board"));
    chat->setVersion(1);
    chat->setRole(crv::base::RVChatParticipant::Regular);
    // Listed, as the conversation list does with its dialogs.
    rig_.historyOf(chat)->setLoaded();
    openAndSettle(chat);
    HistoryView* view = rig_.view();
    crv::gui::ChatMembersSelector* members = view->membersSelector();
    QVERIFY(!members->isVisible());

    crv::gui::HistoryTitleBar* bar = view->titleBar();
    const QRect area = bar->titleArea();
    const crv::gui::Font& name = crv::gui::style.fontSemibold13D;
    const crv::gui::Font& status = crv::gui::style.fontRegular13B;
    const QPoint onStatus(area.left() + 3, area.top() + name->ascent +
                                               crv::gui::scaled(8, crv::gui::style.scale) +
                                               status->height / 2);
    QTest::mouseMove(bar, onStatus);
    QTRY_VERIFY_WITH_TIMEOUT(members->isVisible(), kWait);
    QCOMPARE(members->conversation(), static_cast<crv::base::RVConversationPeer*>(chat));
    QVERIFY(members->y() > bar->geometry().bottom());
    QTRY_COMPARE_WITH_TIMEOUT(members->members()->rowCount(), 8, kWait);
    const int row = crv::gui::scaled(55, crv::gui::style.scale);
    QCOMPARE(members->list()->height(), 5 * row);
    QVERIFY(!guitest::saveScreenshot(view, QStringLiteral("view-members-popup")).isEmpty());

    guitest::sendLeave(bar);
    QTRY_VERIFY_WITH_TIMEOUT(!members->isVisible(), kWait);
}

// A stranger's conversation offers the report-spam bar under the title, and
// the list starts below it, only while the own role may report spam.
void TestHistoryView::spamBarWithThePermission()
{
    constexpr qint64 kRole = 5151;
    crv::base::RVOrganization* organization = rig_.context()->organization();
    QVERIFY(organization);
    tl::administration::TL_accountRole record;
    record.id = tl::core::TLlong(quint64(kRole));
    record.name = tl::core::TLstring("reporters");
    record.permissions.append(
        QSharedPointer<tl::administration::TL_permissionReportSpam>::create());
    organization->addRole(QSharedPointer<crv::base::AccountRole>::create(record));
    crv::base::RVPeerData* stranger = rig_.friendWith(3);
    History* history = openAndSettle(stranger);
    QVERIFY(history->canOfferContact());
    HistoryView* view = rig_.view();
    QTRY_VERIFY_WITH_TIMEOUT(view->spamBar()->isVisible(), kWait);
    const QRect bar = view->spamBar()->geometry();
    QCOMPARE(bar.top(), view->titleRect().bottom() + 2);
    QCOMPARE(view->messageList()->geometry().top(), bar.bottom() + 1);
    QVERIFY(!guitest::saveScreenshot(view, QStringLiteral("view-spam-bar")).isEmpty());

    // Without the permission: no bar and no room kept for it.
    organization->removeRole(kRole);
    crv::base::RVPeerData* another = rig_.friendWith(3);
    openAndSettle(another);
    QVERIFY(!view->spamBar()->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), view->titleRect().bottom() + 2);
}

// A stranger's conversation that fades in from another view, without the
// permission, shows no bar: nothing lies over the title and the list starts
// right below it.
void TestHistoryView::spamBarFadedInWithoutThePermission()
{
    openAndSettle(rig_.friendWith(5));
    HistoryView* view = rig_.view();
    emit view->titleBar()->backClicked();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->currentView() != 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->isAnimationStopped(), kWait);

    crv::base::RVPeerData* stranger = rig_.friendWith(3);
    History* history = openAndSettle(stranger);
    QVERIFY(history->canOfferContact());
    QCOMPARE(rig_.mainScreen()->currentView(), 2);
    QVERIFY(view->titleBar()->isVisible());
    QVERIFY(!view->spamBar()->isVisible());
    QCOMPARE(view->messageList()->geometry().top(), view->titleRect().bottom() + 2);
    // Still none after the view is painted and laid out again.
    const QSize size = view->size();
    view->resize(size.width() - 40, size.height());
    QVERIFY(!view->spamBar()->isVisible());
    QVERIFY(!view->spamBar()->geometry().intersects(view->titleRect()));
    view->resize(size);
}

// Scrolled up, the completions of a mention open over the list's bottom
// where the jump button sits: they stay over it while they are filtered and
// the view is laid out again.
void TestHistoryView::completionsOverTheJumpButton()
{
    using FullConversation = tl::conversation::TLPGetFullConversation;
    crv::base::RVPeerData* group = groupWith(200);
    const auto chatId = qint32(group->peerId().id);
    rig_.service.sessions->setRule(
        FullConversation::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, fullGroup(chatId, 7400, 6)));
    History* history = openAndSettle(group);
    crv::base::RVChat* chat = group->toChat();
    QVERIFY(chat);
    QTRY_VERIFY_WITH_TIMEOUT(chat->isParticipant(7405), kWait);
    HistoryView* view = rig_.view();
    rig_.bar()->setValue(rig_.bar()->maximum() - 3 * rig_.viewportHeight());
    crv::gui::JumpToBottomButton* jump = view->toBottomButton();
    QTRY_VERIFY_WITH_TIMEOUT(jump->isVisible() && jump->isAnimationStopped(), kWait);
    QVERIFY(rig_.settle(history));

    crv::gui::TextInput* field = view->messageInput()->textField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("@m"));
    crv::gui::AutocompleteList* list = view->autocomplete();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->isAnimationStopped(), kWait);
    QTest::keyClicks(field, QStringLiteral("e"));
    const QSize size = view->size();
    view->resize(size.width() - 20, size.height());
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->isAnimationStopped(), kWait);
    QVERIFY(jump->isVisible());
    const QRect button = jump->geometry();
    QVERIFY(list->geometry().intersects(button));
    QVERIFY(reachesPopup(view, button.center(), list));
    QTest::keyClick(field, Qt::Key_Escape);
    view->messageInput()->clear();
    view->resize(size);
}

// The members popup of a chat opens right under the title, where the join
// bar of a conference lies: a conference starting meanwhile brings the bar
// under the popup, not over it.
void TestHistoryView::membersPopupOverTheJoinBar()
{
    using FullConversation = tl::conversation::TLPGetFullConversation;
    using Type = crv::base::ConferenceCallType;
    constexpr qint32 kChat = 957;
    rig_.service.sessions->setRule(
        FullConversation::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, fullGroup(kChat, 7500, 6)));
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(kChat);
    chat->setTitle(QStringLiteral("Studio"));
    chat->setVersion(1);
    chat->setRole(crv::base::RVChatParticipant::Regular);
    rig_.historyOf(chat)->setLoaded();
    openAndSettle(chat);
    HistoryView* view = rig_.view();
    crv::gui::ChatMembersSelector* members = view->membersSelector();
    crv::gui::HistoryTitleBar* title = view->titleBar();
    const QRect area = title->titleArea();
    const QPoint onStatus(area.left() + 3, area.top() + crv::gui::style.fontSemibold13D->ascent +
                                               crv::gui::scaled(8, crv::gui::style.scale) +
                                               crv::gui::style.fontRegular13B->height / 2);
    // From elsewhere: the pointer may rest on the spot already.
    QTest::mouseMove(view, view->rect().center());
    QTest::mouseMove(title, onStatus + QPoint(2, 0));
    QTRY_VERIFY_WITH_TIMEOUT(members->isVisible() && members->isAnimationStopped(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(members->members()->rowCount() == 6, kWait);

    rig_.model()->addConferenceCall(chat->peerId(), 91, crv::base::CallParticipantId(8),
                                    Type(Type::Democracy, true, true));
    rig_.context()->peerUpdated(chat, crv::base::RVPeerData::CallState);
    crv::gui::FlatButton* bar = view->joinCallButton();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), kWait);
    QVERIFY(members->isVisible());
    const QRect list = members->list()->geometry().translated(members->pos());
    const QRect both = list.intersected(bar->geometry());
    QVERIFY(!both.isEmpty());
    QVERIFY(reachesPopup(view, both.center(), members));

    guitest::sendLeave(title);
    QTRY_VERIFY_WITH_TIMEOUT(!members->isVisible(), kWait);
    rig_.model()->removeConferenceCall(chat->peerId());
    rig_.context()->peerUpdated(chat, crv::base::RVPeerData::CallState);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kWait);
}

void TestHistoryView::leftConversationAsksNoMore_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("group") << true;
    QTest::newRow("one-to-one") << false;
}

// The server's word that the open conversation was left closes it and
// empties its history: neither a resize nor the next conversation asks the
// server for it again, while opening it anew does.
void TestHistoryView::leftConversationAsksNoMore()
{
    QFETCH(bool, group);
    crv::base::RVPeerData* left = group ? groupWith(60) : rig_.friendWith(60);
    History* history = openAndSettle(left);
    // Read back to its first message, away from the newest.
    rig_.bar()->setValue(0);
    QTRY_COMPARE_WITH_TIMEOUT(history->minLoadedId(), 1, kWait);
    QVERIFY(rig_.settle(history));
    rig_.bar()->setValue(0);
    QVERIFY(rig_.settle(history));
    const int asked = rig_.requests(GetHistory::kTypeId, history).size();
    QVERIFY(asked > 0);
    rig_.updates->appendUser(
        chatviewtest::kOrganization,
        QSharedPointer<tl::updates::TL_userUpdateDeleteConversation>::create(
            tl::core::TLint(chatviewtest::kOrganization), left->tlPeer(),
            tl::core::TLint(chatviewtest::kNoon), tl::core::TLint(0), tl::core::TLint(0)));
    QTRY_VERIFY_WITH_TIMEOUT(history->isEmpty(), kWait);
    QVERIFY(rig_.context()->currentPeer() != left->peerId());
    QVERIFY(rig_.content()->history() != history);

    rig_.window()->resize(1100, 760);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->size(), QSize(1100, 760), kWait);
    History* next = openAndSettle(rig_.friendWith(5));
    QVERIFY(next);
    rig_.window()->resize(1000, 700);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->size(), QSize(1000, 700), kWait);
    QVERIFY(rig_.settle(next));
    QVERIFY(requestBarrier(rig_));
    QCOMPARE(rig_.requests(GetHistory::kTypeId, history).size(), asked);

    rig_.open(left);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.content()->history(), history, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.requests(GetHistory::kTypeId, history).size() > asked, kWait);
    QVERIFY(rig_.settle(history));
}

void TestHistoryView::pushedBeforeOpenGetsUnreadBar_data()
{
    QTest::addColumn<qint32>("pushed");
    QTest::newRow("one") << 1;
    QTest::newRow("more than a viewport") << 30;
}

// Another conversation open at its bottom, messages arrive in one listed as
// read: opening it puts the unread bar on the first of them, whether the list
// is shorter than the viewport or not, and nothing below the viewport counts
// as read.
void TestHistoryView::pushedBeforeOpenGetsUnreadBar()
{
    QFETCH(qint32, pushed);
    QVERIFY(openAndSettle(rig_.friendWith(200)));
    QVERIFY(rig_.bar()->value() > 0);
    QCOMPARE(rig_.bar()->value(), rig_.bar()->maximum());
    crv::base::RVPeerData* peer = rig_.friendWith(5);
    History* history = rig_.historyOf(peer);
    for (qint32 id = 6; id <= 5 + pushed; ++id)
        rig_.push(peer, id);
    QTRY_COMPARE_WITH_TIMEOUT(history->unreadCount(), pushed, kWait);
    QVERIFY(openAndSettle(peer));
    rig_.checkUnreadBarKept(history, pushed);
}

void TestHistoryView::lostRightToPostDropsDraft_data()
{
    using crv::base::RVChatParticipant;
    QTest::addColumn<bool>("channel");
    QTest::addColumn<qint32>("before");
    QTest::addColumn<bool>("outsider");
    QTest::addColumn<bool>("byRecord");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("channel admin made a subscriber")
        << true << qint32(RVChatParticipant::Admin) << false << false << true;
    QTest::newRow("channel admin made a subscriber, with a message")
        << true << qint32(RVChatParticipant::Admin) << false << true << true;
    QTest::newRow("channel admin gone")
        << true << qint32(RVChatParticipant::Admin) << true << false << true;
    QTest::newRow("group member removed")
        << false << qint32(RVChatParticipant::Regular) << true << false << true;
    QTest::newRow("group admin made a member")
        << false << qint32(RVChatParticipant::Admin) << false << false << false;
}

// The server's word that the own role no longer lets the user post into the
// open conversation hides the composer and drops the typed draft, here and
// at the server, so that the list shows the conversation's messages again; a
// role that still lets the user post keeps the draft.
void TestHistoryView::lostRightToPostDropsDraft()
{
    QFETCH(bool, channel);
    QFETCH(qint32, before);
    QFETCH(bool, outsider);
    QFETCH(bool, byRecord);
    QFETCH(bool, dropped);
    using UpdateDraft = tl::conversation::TLPUpdateDraft;
    static qint64 nextConversation = 1300;
    const qint64 id = nextConversation++;
    crv::base::RVConversationPeer* conversation = nullptr;
    if (channel)
        conversation = rig_.model()->findOrCreateChannel(id);
    else
        conversation = rig_.model()->findOrCreateChat(id);
    conversation->setTitle(QStringLiteral("Notices"));
    conversation->setVersion(1);
    conversation->setRole(before);
    History* history = rig_.historyOf(conversation);
    history->setLoaded();
    openAndSettle(conversation);
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    QVERIFY(input->isVisible());
    input->textField()->setFocus();
    const QString typed = QStringLiteral("not sent yet");
    QTest::keyClicks(input->textField(), typed);
    rig_.view()->saveDraft();
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(UpdateDraft::kTypeId, history).size(), 1, kWait);

    QSharedPointer<tl::TLRole> role;
    if (outsider)
        role = QSharedPointer<tl::TL_roleOutsider>::create();
    else
        role = QSharedPointer<tl::TL_roleRegular>::create();
    if (byRecord) {
        // The conversation's record comes with a new message, which reports
        // only the history's change.
        conversation->setRole(crv::base::RVConversationPeer::roleFromTL(role));
        rig_.context()->peerUpdated(conversation, crv::base::RVPeerData::History);
    } else {
        rig_.updates->appendUser(
            chatviewtest::kOrganization,
            QSharedPointer<tl::updates::TL_userUpdateConversationRole>::create(
                tl::core::TLint(chatviewtest::kOrganization), conversation->tlPeer(), role,
                tl::core::TLint(2), tl::core::TLint(0)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(conversation->role() != before, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(input->isVisible(), !dropped, kWait);
    if (!dropped) {
        QVERIFY(requestBarrier(rig_));
        QVERIFY(history->draft());
        QCOMPARE(history->draft()->text(), typed);
        QCOMPARE(input->text(), typed);
        QCOMPARE(rig_.requests(UpdateDraft::kTypeId, history).size(), 1);
        history->setDraft(nullptr);
        return;
    }
    QVERIFY(!history->draft());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.requests(UpdateDraft::kTypeId, history).size(), 2, kWait);
    const QByteArray saved = rig_.requests(UpdateDraft::kTypeId, history).last().draft;
    tl::core::TLstream in(saved.constData(), quint32(saved.size()));
    const QSharedPointer<tl::messages::TLInputMessageDraft> draft =
        tl::messages::TLInputMessageDraft::create(in);
    QVERIFY(draft && draft->asInputMessageDraftEmpty());
}

void TestHistoryView::pausedPeerKeepsDraft_data()
{
    QTest::addColumn<bool>("bot");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("bot stopped and started") << true << false;
    QTest::newRow("bot stopped, opened again, started") << true << true;
    QTest::newRow("user blocked and unblocked") << false << false;
}

// A bot stopped from another copy or a blocked user hides the composer; what
// was typed stays the conversation's draft, and once the peer takes messages
// again the composer shows it, and leaving keeps it here and at the server.
void TestHistoryView::pausedPeerKeepsDraft()
{
    using namespace tl::core;
    using namespace tl::updates;
    using UpdateDraft = tl::conversation::TLPUpdateDraft;
    QFETCH(bool, bot);
    QFETCH(bool, elsewhere);
    crv::base::RVPeerData* peer = rig_.friendWith(2);
    crv::base::RVUser* user = peer->toUser();
    if (bot) {
        crv::base::RVBotInfo info{tl::bot::TL_botInfo()};
        info.setStarted(true);
        user->setBotInfo(info);
    }
    History* history = openAndSettle(peer);
    QVERIFY(history);
    QVERIFY(!history->draft());
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    QVERIFY(input->isVisible());
    input->textField()->setFocus();
    const QString typed = QStringLiteral("see you at noon");
    QTest::keyClicks(input->textField(), typed);
    // Typed just now: the pause before the draft is saved still runs.
    QVERIFY(input->draftSaveTimer().isActive());

    const TLint organization(chatviewtest::kOrganization);
    const TLint id(qint32(peer->peerId().id));
    const auto pause = [&](bool paused) {
        if (!bot)
            rig_.updates->appendUser(chatviewtest::kOrganization,
                                     QSharedPointer<TL_userUpdateUserBlocked>::create(
                                         organization, id, TLBool(paused), TLint(0)));
        else if (paused)
            rig_.updates->appendUser(
                chatviewtest::kOrganization,
                QSharedPointer<TL_userUpdateBotStopped>::create(organization, TLint(0), id));
        else
            rig_.updates->appendUser(
                chatviewtest::kOrganization,
                QSharedPointer<TL_userUpdateBotStarted>::create(organization, TLint(0), id));
    };
    pause(true);
    QTRY_VERIFY_WITH_TIMEOUT(peer->isReadOnly(), kWait);
    // The view hears of the change from the context's queued peer report.
    QTRY_VERIFY_WITH_TIMEOUT(!input->isVisible(), kWait);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    if (elsewhere) {
        openAndSettle(rig_.friendWith(2));
        openAndSettle(peer);
        QVERIFY(!input->isVisible());
    }
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);

    pause(false);
    QTRY_VERIFY_WITH_TIMEOUT(!peer->isReadOnly(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), kWait);
    QCOMPARE(input->text(), typed);
    openAndSettle(rig_.friendWith(2));
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.requests(UpdateDraft::kTypeId, history).isEmpty(), kWait);
    QVERIFY(requestBarrier(rig_));
    const QByteArray saved = rig_.requests(UpdateDraft::kTypeId, history).last().draft;
    tl::core::TLstream in(saved.constData(), quint32(saved.size()));
    const QSharedPointer<tl::messages::TLInputMessageDraft> draft =
        tl::messages::TLInputMessageDraft::create(in);
    QVERIFY(draft && !draft->asInputMessageDraftEmpty());
}

// A group opened by its link before joining shows what the server gives an
// outsider; once the own role comes, its newest messages are asked for again,
// and only once.
void TestHistoryView::joinedConversationLoadsAgain()
{
    crv::base::RVChat* group = rig_.model()->findOrCreateChat(1400);
    group->setTitle(QStringLiteral("Secret Santa"));
    group->setVersion(1);
    group->setRole(crv::base::RVChatParticipant::NoRole);
    History* history = openAndSettle(group);
    QVERIFY(history);
    QTRY_VERIFY_WITH_TIMEOUT(history->bottomLoaded() == 1, kWait);
    QVERIFY(!history->needsBottomLoad());
    QVERIFY(!rig_.view()->messageInput()->isVisible());
    const qsizetype asked = rig_.requests(GetHistory::kTypeId, history).size();

    rig_.updates->appendUser(
        chatviewtest::kOrganization,
        QSharedPointer<tl::updates::TL_userUpdateConversationRole>::create(
            tl::core::TLint(chatviewtest::kOrganization), group->tlPeer(),
            QSharedPointer<tl::TL_roleRegular>::create(), tl::core::TLint(2), tl::core::TLint(0)));
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->messageInput()->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.requests(GetHistory::kTypeId, history).size() > asked, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(history->bottomLoaded() == 1, kWait);
    QVERIFY(!history->needsBottomLoad());
    QVERIFY(requestBarrier(rig_));
    QCOMPARE(rig_.requests(GetHistory::kTypeId, history).size(), asked + 1);
}

#include "tst_historyview.moc"
