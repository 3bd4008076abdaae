// The chats page on the real facade's main screen after a sign-in, with the
// loopback server answering the conversation list and the searches.

#include "tests/gui/mainscreen/pagechatsrig.h"

#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/accountdialogs/createchatdialog.h"
#include "gui/lists/modelbotssearch.h"
#include "gui/lists/modelbusinesssearch.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/lists/modeloverallsearch.h"
#include "gui/lists/userproxies.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/profiles/businesssearchfilterwidget.h"
#include "gui/profiles/searchmodepanel.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/lists/listrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/datetime.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <atomic>
#include <memory>

using crv::gui::MainScreen;
using crv::gui::PageChats;
using crv::gui::SearchMode;
using testsupport::LogRecorder;
using windowstest::kWait;

namespace {

// Ids of the requests the tests follow: the profile is scripted through a responder, the user
// search is read from the store's records, and the advanced business search is only counted.
constexpr quint32 kProfile = tl::business::TLPGetBusinessProfile::kTypeId;
constexpr quint32 kUsers = tl::search::TLPSearchUsers::kTypeId;
constexpr quint32 kAdvanced = tl::business::TLPSearchBusinessesAdvanced::kTypeId;
// Milliseconds the server holds each profile answer. It has to leave room for a second press while
// the first answer is still outstanding; too short a delay would let the first profile arrive
// before it can be cancelled.
constexpr int kProfileDelay = 700;

QByteArray profileAnswer()
{
    using namespace tl::core;
    namespace biz = tl::business;
    // The texts and numbers are filler. The test that uses this answer asks only whether a user
    // has a business profile, never what stands in it.
    const auto info = QSharedPointer<biz::TL_businessInfo>::create(
        TLstring(QStringLiteral("Shop")), TLstring(QStringLiteral("desc")),
        TLstring(QStringLiteral("addr")), TLstring(QStringLiteral("b@x.test")),
        TLstring(QStringLiteral("call")), TLlong(12), TLTypeBoxed<TLvector<TLstring>>(),
        TLstring(QStringLiteral("x.test")),
        QSharedPointer<biz::TL_businessProfilePrivacy>::create(TLBool(true), TLBool(false)),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
    return ctxtest::bytesOf(
        biz::TL_businessProfile(info, QSharedPointer<tl::TL_photoEmpty>::create(),
                                QSharedPointer<biz::TL_businessSchedule>::create(
                                    TLTypeBoxed<TLptrVector<biz::TLBusinessScheduleItem>>()),
                                QSharedPointer<biz::TL_businessAvailabilityBusy>::create(),
                                QSharedPointer<biz::TL_businessProfileStatusActive>::create(),
                                QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000))));
}

void press(crv::gui::ListView* list, const QModelIndex& index)
{
    // Brings the row into view before its rectangle is read, since the click goes to a point of
    // the viewport and the lists here are longer than the window.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Records the profiles the page asks the seam for, while registered.
class ProfileRecorder : public crv::UiFacade {
public:
    // Deliberately empty: while the recorder is registered, a request to activate the window ends
    // here.
    void activateMainWindow() override {}
    void showBusinessProfile(crv::base::RVUser* user) override
    {
        // A call without a user is kept as 0 rather than dropped, so it would still spoil the
        // comparison with the expected list of ids.
        shown.append(user ? user->id() : 0);
    }
    QList<qint64> shown;
};

void click(QWidget* widget)
{
    // The point is in the widget's own coordinates. The event is delivered before the call
    // returns, so callers can check the new mode in the next line and need to wait only for
    // answers of the server.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The first row of the list's model with `role` true.
QModelIndex rowWith(const QAbstractItemModel* model, int role, int andRole = -1)
{
    // Both roles have to be true in the same row; andRole below 0 switches the second condition
    // off. Without a match the result is an invalid index, so callers can poll isValid() until the
    // rows have arrived.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(role).toBool() && (andRole < 0 || index.data(andRole).toBool()))
            return index;
    }
    return {};
}

}  // namespace

// Runs all the tests on one signed-in rig, one chats page and one list store that answers its
// searches. init() brings the page back to an empty query on the "All" tab before each test, which
// is why the tests can assume that typing starts there. User 200, whom several tests search, comes
// from addPeers(); a context reset deletes these users, so they must then be added again.
class TestPageChats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(pagechatstest::start(rig_, &reason), qPrintable(reason));
        // The store is made on the rig's session server and filled before the client connects, so
        // no search can reach the server ahead of its data.
        store_ = std::make_unique<testserver::ListStore>(*rig_.service.sessions);
        store_->setUsers(listrig::people({61, 62, 63, 64}));
        store_->setBots(listrig::bots({71}));
        store_->setMessages(listrig::messages(2));
        listrig::setBusinesses(*store_, {81, 82});

        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        QVERIFY(pagechatstest::showChats(rig_, 7));
        // The tests use context(), which looks up community 7, while other code may ask for the
        // current context. They have to be the same object.
        QCOMPARE(crv::base::Context::current(), context());
        QVERIFY(page());
        // The conversations' users are known to the model; their histories
        // are listed as a loaded page leaves them.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig_.arrivals(tl::conversation::TLPGetConversations::kTypeId, 7) > 0, kWait);
        addPeers();
    }
    void cleanupTestCase()
    {
        rig_.service.sessions->setResponder(kProfile, {});
        // The store works on the rig's session server, so it goes before the rig is stopped.
        store_.reset();
        pagechatstest::setChatPages(false);
        rig_.stop();
    }
    void init()
    {
        // pageActions() ends on page 1, so the page is chosen anew before each test.
        screen()->setCurrentPage(0);
        // The tab first: a tab change enters its mode.
        page()->searchModePanel()->setMode(int(SearchMode::All));
        page()->clearSearch();
        // A separate step, because an empty query alone does not leave the search of a
        // conversation.
        page()->setSearchMode(SearchMode::None);
        QCOMPARE(page()->searchMode(), SearchMode::None);
    }

    // The first letter enters "All"; after "People" the next search starts
    // there.
    void typingEntersTheTabsMode()
    {
        PageChats* chats = page();
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        QCOMPARE(chats->searchModePanel()->isVisible(), false);
        // Real key events, so the search starts the way it does for a user, through the field's
        // own signals.
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("a"));
        QCOMPARE(chats->searchMode(), SearchMode::All);
        QCOMPARE(chats->list()->model(), chats->overallSearchModel());
        QVERIFY(chats->searchModePanel()->isVisible());
        QCOMPARE(chats->list()->emptyText(), QStringLiteral("No results found"));
        // The four users in the store are enough for the people section to end in a "more" row,
        // which appears only with the server's answer and so has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(
            rowWith(chats->overallSearchModel(), crv::SeeMoreRole, crv::InPeopleRole).isValid(),
            kWait);
        QVERIFY(!guitest::saveScreenshot(screen(), QStringLiteral("pagechats-search")).isEmpty());

        // The buttons are taken by position: 2 is "People", and 4, used further down, is
        // "Business".
        click(chats->searchModePanel()->buttons().at(2));
        QCOMPARE(chats->searchMode(), SearchMode::People);
        QCOMPARE(chats->list()->model(), chats->peopleSearchModel());
        QCOMPARE(chats->searchField()->input()->caption(), QStringLiteral("Search users"));

        chats->searchField()->input()->clear();
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        // The letter "a" may have caused user searches already. Counting before the "b" makes the
        // growth belong to it, and the last request then has to carry "b" alone.
        const int before = int(store_->requests(kUsers).size());
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("b"));
        QCOMPARE(chats->searchMode(), SearchMode::People);
        QTRY_VERIFY_WITH_TIMEOUT(store_->requests(kUsers).size() > before, kWait);
        QCOMPARE(store_->requests(kUsers).last().query, QStringLiteral("b"));
    }

    // Emptying the query leaves a search, except the one of a conversation,
    // which only the clear button leaves.
    void emptyingReturnsToTheList()
    {
        PageChats* chats = page();
        // Set up before the first letter, so that it also records the switches into and out of the
        // ordinary search, not just those of the conversation.
        QSignalSpy peerSearch(chats, &PageChats::messagesSearchModeChanged);
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("x"));
        QCOMPARE(chats->searchMode(), SearchMode::All);
        chats->searchField()->input()->clear();
        QCOMPARE(chats->searchMode(), SearchMode::None);

        crv::base::RVUser* user = context()->model()->user(200);
        QVERIFY(user);
        // Opens the search of one conversation, still without a query. The tabs disappear because
        // they have no meaning inside a single conversation.
        chats->searchPeerMessages(user);
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        QVERIFY(chats->isPeerMessagesSearch());
        QVERIFY(!chats->searchModePanel()->isVisible());
        QCOMPARE(chats->list()->model(), chats->peerMessagesSearchModel());
        // Typed and emptied again to show that the conversation search survives an empty query,
        // where "All" has just ended.
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("y"));
        chats->searchField()->input()->clear();
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        // The button stays although the field is empty, as it is the way out of this mode.
        QVERIFY(chats->searchField()->clearButton()->isVisible());
        click(chats->searchField()->clearButton());
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        QList<bool> flags;
        for (const QList<QVariant>& args : peerSearch)
            flags.append(args.at(0).toBool());
        // One value per change of mode: false on entering "All" with "x", false on emptying it,
        // true on opening the conversation search, false on the clear button. The "y" typed and
        // removed in between adds none.
        QCOMPARE(flags, (QList<bool>{false, false, true, false}));
    }

    // Escape in a conversation's search field empties the query first, then
    // leaves the search, as the clear button does.
    void escapeLeavesTheConversationSearch()
    {
        PageChats* chats = page();
        crv::base::RVUser* user = context()->model()->user(200);
        QVERIFY(user);
        chats->searchPeerMessages(user);
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("plan"));
        // The field holds "plan", so this press only empties it. The second press meets an empty
        // field and leaves the mode.
        QTest::keyClick(chats->searchField()->input(), Qt::Key_Escape);
        QCOMPARE(chats->searchField()->text(), QString());
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        QTest::keyClick(chats->searchField()->input(), Qt::Key_Escape);
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        QVERIFY(!chats->searchField()->clearButton()->isVisible());
    }

    // The conversation view's search button leaves a conversation search with
    // its text: the list and the field agree again.
    void leavingTheConversationSearchEmptiesTheField()
    {
        PageChats* chats = page();
        crv::base::RVUser* user = context()->model()->user(200);
        QVERIFY(user);
        // Created before the search opens, so the two signals expected below are true for entering
        // and false for leaving. Typing "plan" must not add a third.
        QSignalSpy peerSearch(chats, &PageChats::messagesSearchModeChanged);
        chats->searchPeerMessages(user);
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("plan"));
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        // A null user means leaving. The query has to go too, or the field would show "plan" above
        // the plain list of conversations.
        chats->searchPeerMessages(nullptr);
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        QCOMPARE(chats->searchField()->text(), QString());
        QVERIFY(!chats->searchField()->clearButton()->isVisible());
        QCOMPARE(peerSearch.size(), 2);
        QCOMPARE(peerSearch.last().at(0).toBool(), false);

        // The next letter starts a search of its own.
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("x"));
        // "All" and not a conversation search: nothing of the old search may decide where the next
        // one starts.
        QCOMPARE(chats->searchMode(), SearchMode::All);
        QCOMPARE(chats->searchField()->text(), QStringLiteral("x"));
    }

    // A section's "more" row selects its tab and runs the query there.
    void moreRowSwitchesTheTab()
    {
        PageChats* chats = page();
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(
            rowWith(chats->overallSearchModel(), crv::SeeMoreRole, crv::InPeopleRole).isValid(),
            kWait);
        // The overall search may have asked for users itself, so only a request beyond this number
        // shows that the People tab ran the query.
        const int before = int(store_->requests(kUsers).size());
        // The row is looked up again instead of keeping the index from the wait, since an answer
        // arriving in between could have moved it.
        press(chats->list(),
              rowWith(chats->overallSearchModel(), crv::SeeMoreRole, crv::InPeopleRole));
        QCOMPARE(chats->searchMode(), SearchMode::People);
        // The page and the panel each hold the mode, and a change made through a row must reach
        // both.
        QCOMPARE(chats->searchModePanel()->mode(), int(SearchMode::People));
        QCOMPARE(chats->list()->model(), chats->peopleSearchModel());
        QTRY_VERIFY_WITH_TIMEOUT(store_->requests(kUsers).size() > before, kWait);
        QCOMPARE(store_->requests(kUsers).last().query, QStringLiteral("a"));
    }

    // A section header has no peer (type 255): the press changes nothing.
    void rowWithoutPeerOnlyScrolls()
    {
        PageChats* chats = page();
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(
            rowWith(chats->overallSearchModel(), crv::PeopleHeaderRole).isValid(), kWait);
        const QModelIndex header = rowWith(chats->overallSearchModel(), crv::PeopleHeaderRole);
        QCOMPARE(header.data(crv::PeerIdRole).value<PeerId>().type, PeerId::None);
        const PeerId current = context()->currentPeer();
        // Starts recording right before the press, so that only messages caused by it are counted.
        LogRecorder log;
        press(chats->list(), header);
        QCOMPARE(context()->currentPeer(), current);
        QCOMPARE(chats->searchMode(), SearchMode::All);
        QCOMPARE(log.count(QStringLiteral("showMessage")), 0);
        // The header has been scrolled into view; overlapping the viewport is enough, it need not
        // be wholly visible.
        QVERIFY(chats->list()->viewport()->rect().intersects(chats->list()->visualRect(header)));
    }

    // Two quick presses on business cards: two requests, the first
    // cancelled; only the second answer reaches the profile.
    void businessCardPressedTwice()
    {
        PageChats* chats = page();
        // The responder and the test share this counter. It is atomic, so the count holds
        // whichever thread runs the responder, and the shared pointer keeps it alive for as long
        // as the responder does.
        auto seen = std::make_shared<std::atomic<int>>(0);
        const QByteArray body = profileAnswer();
        rig_.service.sessions->setResponder(kProfile, [seen, body](const testserver::ClientItem&) {
            seen->fetch_add(1);
            testserver::Response response;
            response.body = body;
            response.delayMs = kProfileDelay;
            return response;
        });
        click(chats->searchModePanel()->buttons().at(4));
        QCOMPARE(chats->searchMode(), SearchMode::Business);
        // This mode brings its own filter panel and its own delegate, because its rows are cards
        // and not conversations.
        QVERIFY(chats->businessFilterPanel()->isVisible());
        QCOMPARE(chats->list()->itemDelegate()->metaObject()->className(),
                 "crv::gui::BusinessCardDelegate");
        // One query change, so no earlier answer resets the rows later.
        chats->searchField()->input()->setText(QStringLiteral("shop"));
        QTRY_COMPARE_WITH_TIMEOUT(chats->businessSearchModel()->rowCount(), 2, kWait);
        // The role carries the card as an untyped pointer, so the cast must name exactly the type
        // the model stored. A row without a card gives null, which the check below catches before
        // either user is used.
        auto userOf = [chats](int row) {
            auto* card = static_cast<const crv::base::RVBusinessCard*>(
                chats->businessSearchModel()
                    ->index(row, 0)
                    .data(crv::ModelBusinessSearch::CardRole)
                    .value<void*>());
            return card ? static_cast<crv::base::RVUser*>(card->peer()) : nullptr;
        };
        crv::base::RVUser* first = userOf(0);
        crv::base::RVUser* second = userOf(1);
        QVERIFY(first && second && first != second);
        // Neither user has a profile yet, so one found later must come from an answer given in
        // this test.
        QVERIFY(!first->businessProfile() && !second->businessProfile());

        ProfileRecorder recorder;
        // From here on profile requests go to a local object. The rig's facade has to be
        // registered again before the function ends, as the recorder dies with it.
        crv::UiFacade::registerImplementation(&recorder);
        const int before = rig_.arrivals(kProfile);
        press(chats->list(), chats->businessSearchModel()->index(0, 0));
        // The second press comes while the first answer is still held.
        QTRY_COMPARE_WITH_TIMEOUT(seen->load(), 1, kWait);
        press(chats->list(), chats->businessSearchModel()->index(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(seen->load(), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(second->businessProfile(), kWait);
        // The first answer was sent before the second.
        QVERIFY(!first->businessProfile());
        QCOMPARE(rig_.arrivals(kProfile), before + 2);
        crv::UiFacade::registerImplementation(rig_.facade());
        // Exactly one call, for the second user: the first press must not open a profile
        // afterwards.
        QCOMPARE(recorder.shown, QList<qint64>{second->id()});
        rig_.service.sessions->setResponder(kProfile, {});
    }

    // The location is searched as typed, without pattern meaning.
    void locationIsPlainText_data()
    {
        QTest::addColumn<QString>("location");
        // As a regular expression a lone parenthesis is invalid, and ".*" matches any text. Either
        // would give itself away if the input were treated as a pattern.
        QTest::newRow("parenthesis") << QStringLiteral("(");
        QTest::newRow("pattern") << QStringLiteral(".*");
    }
    void locationIsPlainText()
    {
        QFETCH(QString, location);
        PageChats* chats = page();
        click(chats->searchModePanel()->buttons().at(4));
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("shop"));
        crv::gui::BusinessSearchFilterWidget* filter = chats->businessFilterPanel();
        // Taken before the click, as the panel's growth is the only sign that it unfolds; it is
        // polled because the height may change in steps.
        const int collapsed = filter->height();
        click(filter->advancedSearchButton());
        QVERIFY(filter->isActivated());
        QTRY_VERIFY_WITH_TIMEOUT(filter->height() > collapsed, kWait);
        const int before = rig_.arrivals(kAdvanced);
        QTest::keyClicks(filter->locationInput(), location);
        // The widget and the model's searcher each hold a filter. Both must have the text exactly
        // as typed before the request is waited for.
        QCOMPARE(filter->filter().location, location);
        QCOMPARE(chats->businessSearchModel()->searcher().filter().location, location);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.arrivals(kAdvanced) > before, kWait);
        // Switching the advanced search off has to empty the searcher's filter as well; the page
        // is shared, so a location left there would narrow later business searches.
        filter->setActivated(false);
        QVERIFY(chats->businessSearchModel()->searcher().filter().isEmpty());
    }

    // The bookmarks conversation becomes current; the list scrolls to it
    // (to the top while it has no row).
    void bookmarksButton()
    {
        PageChats* chats = page();
        // Scrolls away from the top first. This relies on the 30 users of addPeers() overfilling
        // the list; with the bar at 0 from the start, the check for the top would prove nothing.
        chats->list()->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(chats->list()->verticalScrollBar()->value() > 0, kWait);
        click(chats->bookmarksButton());
        QCOMPARE(context()->currentPeer(), (PeerId{PeerId::Bookmarks, 1}));
        // Stays invalid when no row belongs to the bookmarks. The two cases then ask for different
        // things: the whole row inside the viewport, or the scroll bar at 0.
        QModelIndex row;
        for (int i = 0; i < chats->dialogsModel()->rowCount(); ++i) {
            const QModelIndex index = chats->dialogsModel()->index(i, 0);
            if (index.data(crv::PeerIdRole).value<PeerId>() == PeerId{PeerId::Bookmarks, 1})
                row = index;
        }
        if (row.isValid())
            QVERIFY(chats->list()->viewport()->rect().contains(chats->list()->visualRect(row)));
        else
            QCOMPARE(chats->list()->verticalScrollBar()->value(), 0);
    }

    // "New Group" and "New Anonymous Group" stand on page 0 only and open
    // their creation dialogs.
    void pageActions()
    {
        PageChats* chats = page();
        QStringList texts;
        for (const auto& action : chats->pageActions())
            texts.append(action.text);
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("New Group"), QStringLiteral("New Anonymous Group")}));
        QVERIFY(chats->actionsButton()->isVisible());
        LogRecorder log;
        // Searches all widgets of the application, so the dialog is found whatever its parent is.
        // As a lambda it looks again at each poll.
        const auto createDialogs = [] {
            QList<crv::gui::CreateChatDialog*> found;
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* dialog = qobject_cast<crv::gui::CreateChatDialog*>(widget))
                    found.append(dialog);
            return found;
        };
        // Runs the action itself without opening the menu. What counts here is that it leads to a
        // dialog.
        chats->pageActions().at(0).action();
        QTRY_COMPARE_WITH_TIMEOUT(createDialogs().size(), 1, kWait);
        QCOMPARE(log.count(QStringLiteral("showCreateChatDialog")), 0);
        createDialogs().first()->close();
        // Closing may only hide a widget. Waiting until none is left makes sure the dialog is
        // deleted and cannot be found by a later search.
        QTRY_VERIFY_WITH_TIMEOUT(createDialogs().isEmpty(), kWait);
        const auto anonymousDialogs = [] {
            QList<crv::gui::CreateAnonymousChatDialog*> found;
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* dialog = qobject_cast<crv::gui::CreateAnonymousChatDialog*>(widget))
                    found.append(dialog);
            return found;
        };
        chats->pageActions().at(1).action();
        QTRY_COMPARE_WITH_TIMEOUT(anonymousDialogs().size(), 1, kWait);
        QCOMPARE(log.count(QStringLiteral("showCreateAnonymousChatDialog")), 0);
        anonymousDialogs().first()->close();
        QTRY_VERIFY_WITH_TIMEOUT(anonymousDialogs().isEmpty(), kWait);

        // Page 1 is another object of the same class. It differs in its history list and offers no
        // actions, so the rule for the actions has to look at the page and not at the type.
        screen()->setCurrentPage(1);
        auto* anonymous = qobject_cast<PageChats*>(screen()->existingPage(1));
        QVERIFY(anonymous && anonymous != chats);
        QCOMPARE(anonymous->historyListIndex(), 2);
        QCOMPARE(anonymous->pageId(), 0);
        QVERIFY(anonymous->pageActions().isEmpty());
        QVERIFY(anonymous->bookmarksButton()->isVisible());
    }

    // Header: the search field starts right of the bookmarks button.
    void headerLayout()
    {
        PageChats* chats = page();
        const QRect button = chats->bookmarksButton()->geometry();
        QCOMPARE(button.left(), 10);
        // QRect::right() is left + width - 1, so the 1 leads to the first pixel beside the button
        // and the 5 is the gap. A button 32 wide at 10 has its right edge at 41, and the header
        // starts at 47.
        QCOMPARE(chats->headerRect().left(), button.right() + 1 + 5);
        QVERIFY(chats->searchField()->geometry().left() >= chats->headerRect().left());
        QCOMPARE(chats->list()->geometry().top(), chats->contentRect().top());
        // The same convention: a list that reaches the lower edge of the page has its last pixel
        // row at height - 1.
        QCOMPARE(chats->list()->geometry().bottom(), chats->height() - 1);
    }

    // Another conversation opening without the search button (a call's new
    // group, a notification, a jump into another chat, the bookmarks button)
    // ends the search of the one before, with its text; the same
    // conversation again, or none, keeps it.
    void anotherConversationEndsTheConversationSearch_data()
    {
        // The way the other conversation opens: 0 sets it on the context, 1 goes through a click
        // on a peer, 2 uses the page's button. All three must end the search alike.
        QTest::addColumn<int>("how");
        QTest::newRow("set") << 0;
        QTest::newRow("clicked") << 1;
        QTest::newRow("bookmarks button") << 2;
    }
    void anotherConversationEndsTheConversationSearch()
    {
        QFETCH(int, how);
        PageChats* chats = page();
        crv::base::RVUser* user = context()->model()->user(200);
        QVERIFY(user);
        // Makes the searched conversation the current one first, so that the repeats below do not
        // count as a change to another.
        context()->setCurrentPeer(PeerId{PeerId::User, 200}, false);
        chats->searchPeerMessages(user);
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("plan"));
        // Created after the search has opened, so its opening signal is not included and the list
        // has to stay empty until the other conversation comes.
        QSignalSpy peerSearch(chats, &PageChats::messagesSearchModeChanged);
        context()->setCurrentPeer(PeerId{PeerId::User, 200}, false);
        // The step through no conversation and back to user 200 must not count as leaving. A page
        // that merely compared the new peer with the previous one would end the search here.
        context()->setCurrentPeer(PeerId(), false);
        context()->setCurrentPeer(PeerId{PeerId::User, 200}, false);
        QCOMPARE(chats->searchMode(), SearchMode::PeerMessages);
        QCOMPARE(chats->peerMessagesSearchModel()->peer(), user);
        QCOMPARE(chats->searchField()->text(), QStringLiteral("plan"));
        QVERIFY(peerSearch.isEmpty());

        // Only the button leads to the bookmarks; the other two ways use user 201, the second one
        // from addPeers().
        const PeerId other = how == 2 ? PeerId{PeerId::Bookmarks, 1} : PeerId{PeerId::User, 201};
        if (how == 0)
            context()->setCurrentPeer(other, false);
        else if (how == 1)
            context()->peerClicked(other);
        else
            click(chats->bookmarksButton());
        QCOMPARE(context()->currentPeer(), other);
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        // Besides leaving the mode, the model must let go of the user, or it would still be
        // searching a conversation that is no longer shown.
        QVERIFY(!chats->peerMessagesSearchModel()->peer());
        QCOMPARE(chats->searchField()->text(), QString());
        // A single signal although mode, text and model all change: listeners must not see the
        // search end twice.
        QCOMPARE(peerSearch.size(), 1);
        QCOMPARE(peerSearch.last().at(0).toBool(), false);
        context()->setCurrentPeer(PeerId(), false);
    }

    // A context reset (as after missed updates) deletes the searched
    // conversation: the page leaves its search, and no row reads it.
    void contextResetEndsTheConversationSearch()
    {
        PageChats* chats = page();
        crv::base::RVUser* user = context()->model()->user(200);
        QVERIFY(user);
        chats->searchPeerMessages(user);
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("hit"));
        // The header and, once answered, the status row.
        QTRY_VERIFY_WITH_TIMEOUT(chats->peerMessagesSearchModel()->rowCount() >= 2, kWait);
        QSignalSpy peerSearch(chats, &PageChats::messagesSearchModeChanged);
        // After this call the user object is gone, so the local pointer must not be used again.
        // The checks follow without waiting, because the page has to let go during the reset and
        // not some time later.
        context()->reset();
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), chats->dialogsModel());
        QCOMPARE(chats->searchField()->text(), QString());
        QCOMPARE(chats->peerMessagesSearchModel()->rowCount(), 0);
        QVERIFY(!chats->peerMessagesSearchModel()->peer());
        QVERIFY(!peerSearch.isEmpty());
        // The number of signals is left open here; what counts is that the last one reports the
        // end of the search.
        QCOMPARE(peerSearch.last().at(0).toBool(), false);
        // Paints at once instead of at the next event loop pass, so a row that still read the
        // deleted model would do so inside this test.
        chats->list()->repaint();
        // The other searches hold nothing of the old model either.
        QCOMPARE(chats->botsSearchModel()->rowCount(), 0);
        // Brings the context back to work for the tests that follow and fills the emptied model
        // again, including user 200.
        context()->initialize();
        context()->start();
        addPeers();
    }

private:
    // Users the conversation list shows, with loaded histories.
    void addPeers()
    {
        crv::base::RVModel* model = context()->model();
        // Creates users 200 to 229 with falling times: 200 gets 1700001000 and 229 gets
        // 1700000971. No two are equal, so the order by time is unambiguous. The user is added
        // before its history, which refers to it by id.
        for (int i = 0; i < 30; ++i) {
            model->addUser(listrig::person(200 + i, QStringLiteral("Peer%1").arg(i), QString()),
                           true);
            crv::base::History* history = model->history(PeerId{PeerId::User, 200 + i}, true);
            history->setLastMessageTime(1700001000 - i);
            history->setLoaded();
        }
        // At least 30, as the list may hold other conversations too. A time-out returns only from
        // this helper, so the caller goes on with the failure recorded.
        QTRY_VERIFY_WITH_TIMEOUT(page()->dialogsModel()->rowCount() >= 30, kWait);
    }
    MainScreen* screen() const
    {
        // Looked up on each call rather than stored. initTestCase() checks that the page exists,
        // and the tests rely on that when they use the result without a check.
        return qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
    }
    PageChats* page() const { return qobject_cast<PageChats*>(screen()->existingPage(0)); }
    crv::base::Context* context() const { return rig_.appManager->findContext(7); }

    // Members are destroyed in reverse order, so the store declared after the rig also goes before
    // it if cleanupTestCase() has not run.
    mainscreentest::MainScreenRig rig_;
    std::unique_ptr<testserver::ListStore> store_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestPageChats>(argc, argv);
}

#include "tst_pagechats.moc"
