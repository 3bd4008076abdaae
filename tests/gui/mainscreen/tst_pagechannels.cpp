// The channels page on the real facade's main screen after a sign-in: the
// directory request at creation, its failures and repeats, the tabs, the
// search and its message rows, and the action that follows pushed roles.

#include "tests/gui/mainscreen/pagerig.h"

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/organization.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyview.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechannels.h"
#include "gui/mainscreen/pagestimings.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/segmentedbutton.h"
#include "net/timings.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tests/net/sessionrig.h"
#include "tests/server/historystore.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/search/search.h"
#include "tl/schema/updates/accountupdates.h"

#include <QPointer>

#include <memory>

using crv::gui::PageChannels;
using windowstest::kWait;

namespace {

namespace adm = tl::administration;
namespace conv = tl::conversation;
using msgrig::TLBool;
using msgrig::TLint;
using msgrig::TLlong;
using msgrig::TLstring;
// These type ids choose which request a server rule, a responder or an arrival count applies to.
// The constant that scripts an answer must also be the one that takes it away again, as
// cleanupTestCase() does for both.
constexpr quint32 kListed = conv::TLPGetListedChannels::kTypeId;
constexpr quint32 kSearch = tl::search::TLPSearchMessages::kTypeId;
// The community that the page under test belongs to. The current context must report this id, and
// roles meant to change the page are granted and revoked in it.
constexpr qint32 kOrganization = 7;
// Shared by the grant and the revocation: a revoking update carries no role, only this id, so it
// must equal the one inside channelCreatorRole().
constexpr qint64 kCreatorRole = 44;

// Serializes a directory with one channel record per id, in the order given: {951, 952} yields
// records made with the texts "Dir 951" and "Dir 952". The texts differ by id so that the rows can
// be told apart in the screenshot.
QByteArray listedAnswer(const QList<qint32>& ids)
{
    conv::TL_getListedChannelsResponse answer;
    for (qint32 id : ids)
        answer.channels.append(
            accounttest::channelRecord(id, QStringLiteral("Dir %1").arg(id), QString()));
    return nettest::serializedBytes(answer);
}

// A role of one community that may create channels.
QSharedPointer<adm::TL_accountRole> channelCreatorRole()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<adm::TLPermission>> permissions;
    // The only permission of the role. Once the role is granted in a community, that community's
    // hasPermission(4) turns true, which is what the role tests wait for.
    permissions.append(QSharedPointer<adm::TL_permissionCreateChannel>::create());
    return QSharedPointer<adm::TL_accountRole>::create(
        TLlong(kCreatorRole), TLstring("Publisher"),
        QSharedPointer<adm::TL_accountRoleTypeOrganization>::create(), permissions);
}

// Says where a role applies. The same role can thus be pushed to the page's community or to
// community 3, and only the former may change the page.
QSharedPointer<adm::TL_roleContextOrganization> inOrganization(qint32 id)
{
    return QSharedPointer<adm::TL_roleContextOrganization>::create(TLint(id));
}

// Message `id` of user 501 in channel `channel`.
QSharedPointer<tl::TL_message> channelMessage(qint32 channel, qint32 id, const QString& text)
{
    // The time grows by 60 seconds with each id, so the order by id and the order by time agree:
    // message 25 gets 1700001500 and message 200 gets 1700012000.
    return QSharedPointer<tl::TL_message>::create(
        TLBool(false), TLBool(false), TLBool(false), TLBool(true), TLint(id), msgrig::senderOf(501),
        QSharedPointer<tl::TL_peerChannel>::create(TLint(channel)), TLint(1700000000 + id * 60),
        msgrig::richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

// The search's answer: one message of the channel, which it names with its
// sender.
QByteArray foundAnswer(qint32 channel, qint32 id)
{
    // The message refers to its sender and its channel by id alone, so the answer has to carry
    // both records beside it. No other answer in this test names the found channel, and
    // messageResultOpensItsMessage() later looks it up in the model.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>> messages;
    messages.append(channelMessage(channel, id, QStringLiteral("needle %1").arg(id)));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>> users;
    users.append(msgrig::userRecord(501, kOrganization, QStringLiteral("Poster")));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChannel>> channels;
    channels.append(accounttest::channelRecord(channel, QStringLiteral("News"), QString()));
    // decltype of a member names the field's own type without an object, so each unused list is an
    // empty value of the right type. The lists are positional: users come first and channels
    // fourth, and swapping two of them would not describe the same answer.
    const auto entities = QSharedPointer<tl::TL_mentionedUserEntities>::create(
        users, decltype(tl::TL_mentionedUserEntities::extUsers)(),
        decltype(tl::TL_mentionedUserEntities::chats)(), channels,
        decltype(tl::TL_mentionedUserEntities::anonUsers)(),
        decltype(tl::TL_mentionedUserEntities::anonChats)());
    return nettest::serializedBytes(tl::search::TL_foundMessages(messages, entities, TLint(1)));
}

// A post of the channel's history.
QSharedPointer<tl::TLMessage> post(qint32 channel, qint32 id)
{
    // Uses the same sender and time rule as the found message, but another text: id 25 reads
    // "needle 25" in the search and "post 25 of the channel" in the history, so the two sources
    // can be told apart.
    return channelMessage(channel, id, QStringLiteral("post %1 of the channel").arg(id));
}

void press(crv::gui::ListView* list, const QModelIndex& index)
{
    // visualRect() is in viewport coordinates, so a row scrolled out of sight has its centre
    // outside the viewport and the click would miss it. Scrolling has to come first.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// The page's request limits and the network's flood pause, shrunk for one
// test and given back after it.
class ShrunkTimes {
public:
    ShrunkTimes()
    {
        // The members below are initialized before this body runs, so they already hold the values
        // from before the shrink when these two lines overwrite them.
        crv::gui::pagesTimings().listedChannelsTimeout = 300;
        crv::net::connectionTimings().floodPause = 300;
    }
    ~ShrunkTimes()
    {
        // Runs at the end of the test's scope, also when a failed check returns early, so no later
        // test sees the short times. The page timings go back as a whole, the network ones only in
        // the field changed here.
        crv::gui::pagesTimings() = pages_;
        crv::net::connectionTimings().floodPause = floodPause_;
    }

private:
    // Copies rather than references: a reference would follow the shrunk values and leave the
    // destructor nothing to restore.
    const crv::gui::PagesTimings pages_ = crv::gui::pagesTimings();
    const qint32 floodPause_ = crv::net::connectionTimings().floodPause;
};

}  // namespace

// Drives one signed-in rig and one page through all the tests, which Qt Test runs in the order
// they are declared. Since page_ is shared, a test has to hand it on as it found it: tab 0
// selected, no search, no extra roles. Tests that need the request made at creation build a second
// page on the same screen instead, because page_ has already sent its own.
class TestPageChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The maker is registered on the class, not on one screen, so it outlives the rig unless
        // cleanupTestCase() replaces it. Without it messageResultOpensItsMessage() would have no
        // history view to open.
        crv::gui::MainScreen::setViewMaker(
            crv::gui::HistoryView::kViewId,
            [](crv::gui::MainScreen* screen) { return new crv::gui::HistoryView(screen); });
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        // The rule must stand before showPage(), which creates the page and with it the request.
        // Clearing the records in between leaves out whatever the sign-in sent, so
        // initializeFillsTheDirectoryOnce() can expect a count of exactly 1.
        rig_.service.sessions->setRule(kListed,
                                       {testserver::Reply::Answer, listedAnswer({951, 952}), 300});
        rig_.service.sessions->clearRecords();
        page_ = rig_.showPage();
        // When initTestCase() fails, Qt Test skips the test functions, so they can use page_
        // without checking it for null.
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 2);
    }
    void cleanupTestCase()
    {
        rig_.service.sessions->setRule(kListed, {});
        rig_.service.sessions->setRule(kSearch, {});
        rig_.stopAll();
        // An empty maker takes the place of the lambda registered in initTestCase().
        crv::gui::MainScreen::setViewMaker(crv::gui::HistoryView::kViewId, {});
    }
    // Runs after each test function and each data row. It matters after failureShowsTheError(),
    // whose message would otherwise still be up when temporaryErrorsSendAgain() expects no text.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void initializeFillsTheDirectoryOnce()
    {
        QVERIFY(page_->tabBar() && page_->tabBar()->isVisible());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No channels found"));
        QTRY_COMPARE_WITH_TIMEOUT(page_->listedModel()->rowCount(), 2, kWait);
        // Read once both rows are in, so it counts a finished exchange: a single request brought
        // the two channels.
        QCOMPARE(rig_.arrivals(kListed, 7), 1);
        // The tab decides which model the one list shows: 1 is the directory, 0 the dialogs'
        // model. The test goes back to tab 0 for those after it.
        selectTab(1);
        QCOMPARE(page_->list()->model(), page_->listedModel());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagechannels_listed"));
        selectTab(0);
        QCOMPARE(page_->list()->model(), page_->channelsModel());
    }

    void tabsWaitWhileSearching()
    {
        // Calls the page's slot directly, so the search starts at once and the text field stays
        // out of it. Only the switch of model and empty text is checked here, not an answer.
        page_->onSearchQueryChanged(QStringLiteral("zzzz"));
        QVERIFY(page_->isSearchActive());
        QCOMPARE(page_->list()->model(), page_->messagesModel());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No messages found"));
        // During a search the choice of tab is only remembered. The list stays on the messages
        // until the search is cleared and then shows the directory, the model of the tab chosen
        // meanwhile, not that of the tab the search began on.
        selectTab(1);
        QCOMPARE(page_->list()->model(), page_->messagesModel());
        page_->onSearchCleared();
        QVERIFY(!page_->isSearchActive());
        QCOMPARE(page_->list()->model(), page_->listedModel());
        QCOMPARE(page_->list()->emptyText(), QStringLiteral("No channels found"));
        selectTab(0);
    }

    void failureShowsTheError()
    {
        rig_.service.sessions->setRule(
            kListed,
            {testserver::Reply::Error, nettest::serializedBytes(tl::TL_errorNotFound()), 0, 1});
        rig_.service.sessions->clearRecords();
        // A page on the stack is destroyed when the test returns. With the screen as its parent
        // this is still sound, since a QObject removes itself from its parent when it is
        // destroyed.
        PageChannels fresh(rig_.screen);
        fresh.initialize();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Failed to get listed channels"), kWait);
        // One arrival when the message shows: this error is final for the page, unlike the
        // time-out and the flood wait below, which lead to another request.
        QCOMPARE(rig_.arrivals(kListed, 7), 1);
    }

    // The request's limits as the code reads them, before any test shrinks
    // them.
    void listedTimingDefaults()
    {
        // A fresh object gives the defaults of the type, the accessor what the pages really read.
        // Both are compared, because a changed shared value would not show in the fresh object.
        const crv::gui::PagesTimings defaults;
        QCOMPARE(defaults.listedChannelsTimeout, 5000u);
        QCOMPARE(defaults.listedChannelsSends, 3);
        QCOMPARE(crv::gui::pagesTimings().listedChannelsTimeout, 5000u);
        QCOMPARE(crv::gui::pagesTimings().listedChannelsSends, 3);
    }

    // A request that times out after its sends, or meets a flood wait, is
    // sent again, without a message, until the directory arrives.
    void temporaryErrorsSendAgain_data()
    {
        QTest::addColumn<bool>("flood");
        // Each row uses a channel of its own. isListed() asks the context's model, which outlives
        // the page, so a repeated id could be found there from the row before.
        QTest::addColumn<qint32>("channel");
        // Counts all requests including the answered one, so sends - 1 of them fail: 4 means three
        // silences and an answer, 2 means one flood error and an answer.
        QTest::addColumn<int>("sends");
        // Three sends of the first request unanswered, then a new one.
        QTest::newRow("time-out") << false << 953 << 4;
        QTest::newRow("flood wait") << true << 954 << 2;
    }
    void temporaryErrorsSendAgain()
    {
        QFETCH(bool, flood);
        QFETCH(qint32, channel);
        QFETCH(int, sends);

        const ShrunkTimes times;
        const QByteArray directory = listedAnswer({channel});
        // The responder holds a copy of the pointer, so all copies of the lambda count on the same
        // number. An int captured by value would be read-only in this lambda.
        auto seen = std::make_shared<int>(0);
        rig_.service.sessions->setResponder(kListed, [=](const testserver::ClientItem&) {
            // Number of this arrival, from 0. For the time-out row 0, 1 and 2 stay silent and 3
            // gets the directory; for the flood row 0 gets the error and 1 the directory.
            const int n = (*seen)++;
            testserver::Response response;
            if (n < sends - 1 && flood) {
                response.error = true;
                response.body = nettest::serializedBytes(tl::TL_errorBadRequestFloodWait20());
            } else if (n < sends - 1) {
                response.silence = true;
            } else {
                // Later arrivals are answered too, so one request too many would not hang the test
                // but show up in the count below.
                response.body = directory;
            }
            return response;
        });
        rig_.service.sessions->clearRecords();
        {
            // The page lives only until its channel is listed. The arrivals are read after it is
            // gone, so it cannot add to them through a later request.
            PageChannels fresh(rig_.screen);
            fresh.initialize();
            QTRY_VERIFY_WITH_TIMEOUT(isListed(channel), kWait);
        }
        rig_.service.sessions->setResponder(kListed, {});
        const QList<testserver::ClientItem> arrived = rig_.service.sessions->arrivals(kListed);
        QCOMPARE(arrived.size(), sends);
        // A repeat must go out for the same community as the first request, so each arrival is
        // checked and not just the last.
        for (const testserver::ClientItem& item : arrived)
            QCOMPARE(item.organizationId, kOrganization);
        // Sent again on the shrunk time-out, well before the default one.
        if (!flood)
            QVERIFY2(arrived.last().msecs - arrived.first().msecs < 5000,
                     qPrintable(QString::number(arrived.last().msecs - arrived.first().msecs)));
        QVERIFY(rig_.currentText().isEmpty());
    }

    // "New Channel" follows the create-channel right of the page's own
    // community as the server grants and revokes it; a role of another
    // community leaves it off.
    void newChannelFollowsPushedRoles()
    {
        crv::base::Context* context = crv::base::Context::current();
        QCOMPARE(context->organizationId(), kOrganization);
        crv::base::RVOrganization* organization = context->organization();
        // The starting point matters: with the right already present, the waits below would
        // succeed before any update had arrived.
        QVERIFY(organization && !organization->hasPermission(4));
        QVERIFY(page_->pageActions().isEmpty());
        QVERIFY(!page_->actionsButton()->isVisible());

        crv::base::Context* other = rig_.appManager->findContext(3);
        QVERIFY(other && other->organization());
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleGranted>::create(
                channelCreatorRole(), inOrganization(3), TLint(0)));
        // Waits until the other community really has the right. Only then does the check that the
        // page still has no action say something; made earlier, it would pass just because the
        // update was still under way.
        QTRY_VERIFY_WITH_TIMEOUT(other->organization()->hasPermission(4), kWait);
        QVERIFY(page_->pageActions().isEmpty());

        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleGranted>::create(
                channelCreatorRole(), inOrganization(kOrganization), TLint(0)));
        // The button's visibility is waited for separately below, as it may follow the list of
        // actions a little later.
        QTRY_COMPARE_WITH_TIMEOUT(actionTexts(), QStringList{QStringLiteral("New Channel")}, kWait);
        QVERIFY(organization->hasPermission(4));
        QTRY_VERIFY_WITH_TIMEOUT(page_->actionsButton()->isVisible(), kWait);

        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleRevoked>::create(
                TLlong(kCreatorRole), inOrganization(kOrganization), TLint(0)));
        QTRY_VERIFY_WITH_TIMEOUT(page_->pageActions().isEmpty(), kWait);
        QVERIFY(!organization->hasPermission(4));
        QVERIFY(!page_->actionsButton()->isVisible());
    }

    // An actions menu opened before the right is taken away closes with it;
    // a change of another right leaves it open.
    void openMenuFollowsPushedRoles()
    {
        // The previous test revoked the role, so this one grants it again to get a button that can
        // be clicked.
        crv::base::RVOrganization* organization = crv::base::Context::current()->organization();
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleGranted>::create(
                channelCreatorRole(), inOrganization(kOrganization), TLint(0)));
        QTRY_VERIFY_WITH_TIMEOUT(page_->actionsButton()->isVisible(), kWait);
        QTest::mouseClick(page_->actionsButton(), Qt::LeftButton, {},
                          page_->actionsButton()->rect().center());
        // A QPointer turns null when the menu is deleted, so the checks below can tell a closed
        // menu from a deleted one without touching freed memory.
        QPointer<crv::gui::ContextMenu> menu = page_->actionsMenu();
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("New Channel"));

        // A second id lets the community hold both roles at once, so that each can be revoked
        // without the other.
        constexpr qint64 kReporterRole = 45;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<adm::TLPermission>> permissions;
        permissions.append(QSharedPointer<adm::TL_permissionReportSpam>::create());
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleGranted>::create(
                QSharedPointer<adm::TL_accountRole>::create(
                    TLlong(kReporterRole), TLstring("Reporter"),
                    QSharedPointer<adm::TL_accountRoleTypeOrganization>::create(), permissions),
                inOrganization(kOrganization), TLint(0)));
        // Proof that the unrelated change has reached the organization. Without this wait the menu
        // would be found open merely because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(organization->hasPermission(13), kWait);
        QVERIFY(menu && menu->isVisible());

        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleRevoked>::create(
                TLlong(kCreatorRole), inOrganization(kOrganization), TLint(0)));
        // The menu may be hidden or already deleted, and both count as closed.
        QTRY_VERIFY_WITH_TIMEOUT(!menu || !menu->isVisible(), kWait);
        QVERIFY(page_->pageActions().isEmpty());
        QVERIFY(!page_->actionsMenu() || !page_->actionsMenu()->isVisible());
        // Takes back the second role as well, so the shared community ends without the rights this
        // test added.
        rig_.updates->appendAccount(
            QSharedPointer<tl::updates::TL_accountUpdateRoleRevoked>::create(
                TLlong(kReporterRole), inOrganization(kOrganization), TLint(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!organization->hasPermission(13), kWait);
    }

    // A message row of the search opens its channel at that message; the
    // section header opens nothing.
    void messageResultOpensItsMessage()
    {
        constexpr qint32 kChannel = 961;
        constexpr qint32 kMessage = 25;
        crv::base::Context* context = crv::base::Context::current();
        // Starts without a conversation, so that a current peer found later can only come from the
        // press on a row.
        context->setCurrentPeer(::PeerId(), false);
        rig_.service.sessions->setRule(
            kSearch, {testserver::Reply::Answer, foundAnswer(kChannel, kMessage)});
        page_->searchField()->input()->setText(QStringLiteral("needle"));
        // Row 0 is the section header and row 1 the single message of the answer.
        QTRY_COMPARE_WITH_TIMEOUT(page_->messagesModel()->rowCount(), 2, kWait);
        QVERIFY(page_->isSearchActive());
        QCOMPARE(page_->list()->model(), page_->messagesModel());
        crv::base::RVChannel* channel = context->model()->channel(kChannel);
        QVERIFY(channel);

        // The server holds the channel's history; the channel's dialog knows
        // its newest post, as the channel list does.
        constexpr qint32 kNewest = 200;
        testserver::HistoryStore store(*rig_.service.sessions);
        // The store files the posts under the channel's serialized input peer, so the bytes are
        // taken from the client's own channel object rather than built by hand.
        const QByteArray input = nettest::serializedBytes(*channel->inputPeer());
        for (qint32 id = 1; id <= kNewest; ++id)
            store.addMessage(input, id, nettest::serializedBytes(*post(kChannel, id)));
        crv::base::History* history = context->model()->history(channel->peerId(), true);
        QVERIFY(history);
        // Only post 200 is put into the client's history. Message 25 has to be fetched from the
        // store, which is why isLoadedId(25) turning true shows that the jump loaded its
        // surroundings.
        history->prependTlMessages({post(kChannel, kNewest)});
        history->setDialogState(kNewest, 0);
        history->setLoaded();

        // The header comes first, while no conversation is open: had it opened one, the next check
        // would find a peer.
        press(page_->list(), page_->messagesModel()->index(0, 0));
        QVERIFY(context->currentPeer().isEmpty());

        press(page_->list(), page_->messagesModel()->index(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(context->currentPeer(), channel->peerId(), kWait);
        QCOMPARE(rig_.screen->currentView(), 2);
        auto* view = qobject_cast<crv::gui::HistoryView*>(rig_.screen->existingView(2));
        QVERIFY(view);
        // Compares the pointers: the view must show the model's own history object, the one
        // prepared above, not a second one for the same channel.
        QCOMPARE(view->history(), history);
        QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(kMessage), kWait);
        // The view jumps to the message and flashes it.
        QTRY_COMPARE_WITH_TIMEOUT(view->content()->highlightedId(), kMessage, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->content()->isMessageVisible(kMessage), kWait);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagechannels_message"));

        // Ends the search and closes the conversation, because the page and the context outlast
        // this test.
        page_->clearSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!page_->isSearchActive(), kWait);
        context->setCurrentPeer(::PeerId(), false);
    }

private:
    // QVERIFY returns only from this helper. A failed selection is recorded, but the calling test
    // goes on.
    void selectTab(int index) { QVERIFY(pagetest::selectSegment(page_->tabBar(), index)); }
    bool isListed(qint32 channel) const
    {
        crv::ModelListedChannels* listed =
            crv::ModelListedChannels::of(crv::base::Context::current());
        // The model is looked up for the current context and may be null. The condition then ends
        // the loop before it starts, and the answer is false, which a polling caller simply asks
        // again.
        for (int row = 0; listed && row < listed->rowCount(); ++row) {
            if (listed->index(row, 0).data(crv::ModelListedChannels::ChannelIdRole).toLongLong() ==
                channel)
                return true;
        }
        return false;
    }
    QStringList actionTexts() const
    {
        // Built anew on each call, so a QTRY comparison sees the present actions each time it
        // polls. The order is that of pageActions().
        QStringList texts;
        for (const auto& action : page_->pageActions())
            texts.append(action.text);
        return texts;
    }

    pagetest::PageRig<PageChannels> rig_;
    PageChannels* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestPageChannels>(argc, argv);
}

#include "tst_pagechannels.moc"
