// The transient updates of presence, channel member counts, inline results,
// reactions and link previews, applied through the transient stream's
// dispatcher of a real Context; and the link preview an edit brings, through
// the user stream.

#include "app/core/clock.h"
#include "base/context/pendingrequests.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/messagereactions.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/webpagemedia.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "base/values/peerid.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "tests/base/updates/handlerrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace streamrig;
using crv::base::RVModel;
using crv::base::RVPeerData;
using handlerrig::peerOf;
using testsupport::LogRecorder;
using tl::core::TLstring;
namespace up = tl::updates;

namespace {

// The channel init puts in the model at version 5. memberCount measures its updates against that
// version.
constexpr qint32 kChannel = 44;

// Builds a reactions record from pairs of emoji and count and keeps the order given. That order
// matters to reactions(), which sends the same counters in two different orders. An empty list
// gives a record with no counters, which is what editBringsLinkPreview passes. The date in the
// counters is zero, so these tests say nothing about when a reaction was made.
QSharedPointer<tl::reactions::TL_messageReactions> reactionsOf(
    const QList<QPair<QString, int>>& counters)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> list;
    for (const auto& [text, count] : counters)
        list.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(text)), TLint(count),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
    return QSharedPointer<tl::reactions::TL_messageReactions>::create(list);
}

}  // namespace

// QTest runs init and cleanup around each test function and each data row, so a row starts with a
// new Context holding the friend and the channel, and nothing a row changes in the model reaches
// the next. The usual path is to build a schema record, send it with apply, then read the model
// object and the change flags from delivered. Tests that need a stored message first bring it in
// through the user stream.
class TestPresenceUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userStatus_data();
    void userStatus();
    void goneOfflineNow_data();
    void goneOfflineNow();
    void memberCount();
    void inlineResults();
    void reactions();
    void webPage();
    void editBringsLinkPreview();

private:
    // Takes a pointer to the concrete update type, so a test can keep its pointer, change a field
    // and send the same object again, as memberCount, reactions and webPage do.
    template <class U>
    void apply(const QSharedPointer<U>& update)
    {
        rig_.applyTransient(update);
    }
    int delivered(RVPeerData* peer) { return rig_.delivered(peer); }

    // Lives as long as the test object. init and cleanup start and stop the Context inside it for
    // each row, so pointers taken from rig_.model must not be kept from one row to the next.
    handlerrig::HandlerRig rig_;
};

void TestPresenceUpdates::initTestCase()
{
    // Done once for the whole run, before the first init starts a Context.
    QVERIFY(rig_.prepareStorage());
}

void TestPresenceUpdates::init()
{
    rig_.start();
    // The tests use the result of user(kFriend) without a null check, so the friend has to be in
    // the model before they run.
    rig_.model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    // Version 5 is the mark memberCount works from: an update with version 5 is refused and one
    // with version 6 is applied.
    rig_.model->findOrCreateChannel(kChannel)->setVersion(5);
    rig_.listen();
}

void TestPresenceUpdates::cleanup()
{
    rig_.stop();
}

// A status that is neither online nor offline is expected to set the time to 0, and it raises the
// same 0x40 flag as the other two. The row for the own user expects the starting value 77 and no
// flag, which is how an ignored update shows.
void TestPresenceUpdates::userStatus_data()
{
    QTest::addColumn<bool>("self");
    QTest::addColumn<int>("kind");  // 0 online, 1 offline, 2 other
    QTest::addColumn<qint32>("time");
    QTest::addColumn<int>("flags");

    // userStatus repeats the times 1900000000 and 1600000000 as literals when it builds the
    // update, so a changed time in these rows has to be changed there as well.
    QTest::newRow("online") << false << 0 << 1900000000 << 0x40;
    QTest::newRow("offline") << false << 1 << 1600000000 << 0x40;
    QTest::newRow("other kind") << false << 2 << 0 << 0x40;
    QTest::newRow("own user ignored") << true << 0 << 77 << 0;
}

void TestPresenceUpdates::userStatus()
{
    QFETCH(bool, self);
    QFETCH(int, kind);
    QFETCH(qint32, time);
    QFETCH(int, flags);

    // User 1 is the own user here, and no test adds it: the Context is expected to have it
    // already.
    crv::base::RVUser* user = rig_.model->user(self ? 1 : kFriend);
    // 77 differs from the times expected in the three rows for the friend, so an update that had
    // no effect would fail there. In the row for the own user it has to survive.
    user->setStatus(77);
    auto update = QSharedPointer<up::TL_transientUpdateUserStatus>::create();
    update->userId = TLint(self ? 1 : kFriend);
    if (kind == 0)
        update->status = QSharedPointer<tl::TL_userStatusOnline>::create(TLint(1900000000));
    else if (kind == 1)
        update->status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(1600000000));
    else
        update->status = QSharedPointer<tl::TL_userStatusEmpty>::create();
    LogRecorder log;
    apply(update);
    QCOMPARE(user->status(), time);
    QCOMPARE(delivered(user), flags);
    // Ignoring the own user is normal handling, so that row must log nothing either.
    QVERIFY(log.lines().isEmpty());
}

// A user gone offline this very second, or at a time our server clock has
// not reached yet, is offline at once: last seen just now, and not counted
// online in a group, not even for the rest of that second.
void TestPresenceUpdates::goneOfflineNow_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("aheadSeconds");  // the status time, from our server clock
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("text");

    // The offset is added to the server time read in the test. An offset of 0 gives a status time
    // equal to now, 5 gives one the clock has yet to reach, and -60 gives exactly one minute ago.
    // For the online row the same field is a time still to come, now + 60.
    QTest::newRow("offline this second") << true << 0 << false << "last seen just now";
    QTest::newRow("offline, server clock ahead") << true << 5 << false << "last seen just now";
    QTest::newRow("offline a minute ago") << true << -60 << false << "last seen 1 minute ago";
    QTest::newRow("online for a minute") << false << 60 << true << "Online";
}

void TestPresenceUpdates::goneOfflineNow()
{
    QFETCH(bool, offline);
    QFETCH(int, aheadSeconds);
    QFETCH(bool, online);
    QFETCH(QString, text);

    crv::base::RVUser* user = rig_.model->user(kFriend);
    crv::base::RVChat* chat = rig_.model->findOrCreateChat(81);
    // The friend is the one participant added, so the online part of the chat's text depends on
    // this user's status alone. The count is set to 2 afterwards, so the text reads "2 members"
    // whatever adding a participant does to the count.
    chat->addParticipant(user, crv::base::RVChatParticipant::Regular, false);
    chat->setMembersCount(2);
    // Retried when the second changes on the way.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The expected texts hold for this second. The offline times are built from it, and the
        // clock is read again after the texts are taken to see that it has not moved.
        const qint32 now = crv::appClock()->serverTime();
        auto update = QSharedPointer<up::TL_transientUpdateUserStatus>::create();
        update->userId = TLint(kFriend);
        if (offline)
            update->status =
                QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now + aheadSeconds));
        else
            update->status =
                QSharedPointer<tl::TL_userStatusOnline>::create(TLint(now + aheadSeconds));
        apply(update);
        // The three results are stored before the clock is checked and compared only after it.
        // QCOMPARE leaves the function on a mismatch, so comparing here would fail a run that had
        // merely crossed into the next second instead of trying again.
        const bool seenOnline = user->isOnline();
        const QString seenText = user->statusText().text();
        const QString count = chat->statusText().text();
        if (crv::appClock()->serverTime() != now)
            continue;
        QCOMPARE(seenOnline, online);
        QCOMPARE(seenText, text);
        QCOMPARE(count,
                 online ? QStringLiteral("2 members, 1 online") : QStringLiteral("2 members"));
        return;
    }
    // Reached when the second changed during all five attempts, so a run without one valid
    // comparison fails instead of passing unchecked.
    QFAIL("the clock kept changing");
}

// Checks the version rule for the member count. An update applies when its version is above the
// stored 5, and applying it leaves the stored version alone, so version 6 works twice, first with
// 20 members and then with 21.
void TestPresenceUpdates::memberCount()
{
    RVPeerData* channel = rig_.model->channel(kChannel);
    auto* conversation = channel->toConversationPeer();
    conversation->setMembersCount(10);
    auto update = QSharedPointer<up::TL_transientUpdateChannelParticipantsCount>::create();
    update->channelId = TLint(kChannel);
    update->participantsCount = TLint(20);
    update->version = TLint(5);
    apply(update);
    // Version 5 equals the stored one, so the count stays 10 and no change is told.
    QCOMPARE(conversation->membersCount(), 10);
    QCOMPARE(delivered(channel), 0);

    update->version = TLint(6);
    apply(update);
    QCOMPARE(conversation->membersCount(), 20);
    QCOMPARE(delivered(channel), 0x800);
    // The stored version did not move: the same version applies again.
    update->participantsCount = TLint(21);
    apply(update);
    QCOMPARE(conversation->membersCount(), 21);
    QCOMPARE(delivered(channel), 0x800);
    QCOMPARE(conversation->version(), 5);
}

// A result arriving on the stream ends the pending request whose id it carries as its random id.
// Three requests are registered, one is ended by a button click and one by a submitted choice, and
// the third must survive an update with an id nobody waits for.
void TestPresenceUpdates::inlineResults()
{
    crv::base::PendingRequests* pending = rig_.context->pendingRequests();
    const qint64 button = pending->add();
    const qint64 choice = pending->add();
    const qint64 other = pending->add();

    auto click = QSharedPointer<up::TL_transientUpdateButtonClickResult>::create();
    click->peer = msgrig::userPeer(kFriend);
    click->randomId = TLlong(quint64(button));
    click->result = TLstring(QStringLiteral("done"));
    apply(click);
    auto submit = QSharedPointer<up::TL_transientUpdateChoiceSubmitResult>::create();
    submit->peer = msgrig::userPeer(kFriend);
    submit->randomId = TLlong(quint64(choice));
    apply(submit);
    // Never registered: nothing changes.
    click->randomId = TLlong(quint64(other + 100));
    apply(click);

    // remove serves as the probe: it returns false for an id that is no longer registered, so a
    // false here means the update had already taken the request out.
    QVERIFY(!pending->remove(button));
    QVERIFY(!pending->remove(choice));
    QVERIFY(pending->remove(other));
}

// Checks when an update replaces the stored reactions. The same counters in another order count as
// no change, while one different count brings in the whole new list with its order.
void TestPresenceUpdates::reactions()
{
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(70),
        msgrig::senderOf(kFriend), msgrig::userPeer(1), TLint(1700000070),
        msgrig::richText(QStringLiteral("hi")), QSharedPointer<tl::TL_messageMediaEmpty>::create(),
        TLint(0), reactionsOf({{QStringLiteral("a"), 3}, {QStringLiteral("b"), 1}}));
    rig_.context->userUpdatesHandler()->applyUpdate(
        QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), message,
                                                            TLlong(0), TLint(0)));
    // Messages are looked up by peer and id together. The message goes from the friend to user 1,
    // and the peer it is stored under is taken from the model instead of being assumed.
    const auto peer = rig_.model->messagePeerId(*message);
    auto* item = rig_.model->message(crv::base::MessageKey{peer, 70})->toHistoryMessage();
    QVERIFY(item);
    QCOMPARE(item->reactions().size(), 2);

    auto update = QSharedPointer<up::TL_transientUpdateReactedToMessage>::create();
    update->peer = msgrig::userPeer(kFriend);
    update->messageId = TLint(70);
    // The same counters in another order keep the stored list.
    update->reactions = reactionsOf({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 3}});
    apply(update);
    // The update listed b first, yet a with its 3 is still at the front, so the stored list was
    // kept.
    QCOMPARE(item->reactions().at(0).emoticon(), QStringLiteral("a"));
    QCOMPARE(item->reactions().at(0).count(), 3);

    // The count of b goes from 1 to 4, which is a real change, so b now comes first as in the
    // update.
    update->reactions = reactionsOf({{QStringLiteral("b"), 4}, {QStringLiteral("a"), 3}});
    apply(update);
    QCOMPARE(item->reactions().at(0).emoticon(), QStringLiteral("b"));
    QCOMPARE(item->reactions().at(0).count(), 4);

    // A message the model does not hold.
    update->messageId = TLint(71);
    update->reactions = reactionsOf({{QStringLiteral("c"), 9}});
    apply(update);
    // The update named message 71, so message 70 keeps its two counters and does not get the
    // single c.
    QCOMPARE(item->reactions().size(), 2);
}

// The same page id, 500, is sent first as pending and then in full. The first update creates the
// page in the model and the second fills that same object.
void TestPresenceUpdates::webPage()
{
    auto pending = QSharedPointer<tl::opengraph::TL_webPagePending>::create(
        TLlong(500), TLstring(QStringLiteral("https://example.test/a")));
    auto update = QSharedPointer<up::TL_transientUpdateWebPage>::create();
    update->webPage = pending;
    apply(update);
    crv::base::RVWebpageMedia* page = rig_.model->webpage(500);
    QVERIFY(page);
    QCOMPARE(page->state(), crv::base::RVWebpageMedia::Pending);

    update->webPage = QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(500), TLstring(QStringLiteral("Title")), QSharedPointer<tl::TL_photoEmpty>::create(),
        TLstring(QStringLiteral("https://example.test/a")), TLstring(QStringLiteral("About")));
    apply(update);
    // Comparing the pointers matters because a message may hold on to the page while it is
    // pending. The object has to stay and change its state.
    QCOMPARE(rig_.model->webpage(500), page);
    QCOMPARE(page->state(), crv::base::RVWebpageMedia::Loaded);
}

// A text message edited to hold a link shows the preview sent with the edit
// and is filed under web links; another link's page takes its place; an
// edit without it takes it away again.
void TestPresenceUpdates::editBringsLinkPreview()
{
    // The preview lays itself out with the theme's fonts.
    crv::gui::style.loadFonts();
    // The message starts with no media and no reactions, so the preview found later can only have
    // come with the edit.
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(80),
        msgrig::senderOf(kFriend), msgrig::userPeer(1), TLint(1700000080),
        msgrig::richText(QStringLiteral("the plan")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0), reactionsOf({}));
    rig_.applyUser(QSharedPointer<up::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message, TLlong(0), TLint(0)));
    const auto peer = rig_.model->messagePeerId(*message);
    auto* base = rig_.model->message(crv::base::MessageKey{peer, 80});
    QVERIFY(base);
    auto* item = base->toHistoryMessage();
    QVERIFY(item);
    QVERIFY(!item->media());
    // The list in the history's media index that this test reads for messages holding a link.
    constexpr int kWebLinks = 7;

    const QString url = QStringLiteral("https://example.test/plan");
    auto page = QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(700), TLstring(QStringLiteral("example.test")),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(url),
        TLstring(QStringLiteral("A page")));
    // Started after the new message was applied, so the count below covers the log of the first
    // edit and not that of the message's arrival.
    LogRecorder log;
    rig_.applyUser(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(80),
        msgrig::richText(QStringLiteral("the plan ") + url),
        QSharedPointer<tl::TL_messageMediaWebPage>::create(page), TLint(0)));
    QVERIFY(item->isEdited());
    QVERIFY(item->media());
    QCOMPARE(item->media()->type(), crv::base::HistoryMedia::Webpage);
    QCOMPARE(item->media()->mediaId(), qint64(700));
    // This pointer is kept for the second edit, which must neither replace page 700 nor write the
    // data of page 701 into it.
    crv::base::RVWebpageMedia* preview = rig_.model->webpage(700);
    QVERIFY(preview);
    QCOMPARE(preview->url(), url);
    QCOMPARE(preview->description(), QStringLiteral("A page"));
    QVERIFY(item->history()->mediaIndex(kWebLinks).contains(80));
    QCOMPARE(log.count(QStringLiteral("null media in local message")), 0);

    // Another link in its place: the message shows the other page, and the
    // first page, which other messages may show, stays as it was.
    const QString other = QStringLiteral("https://example.test/other");
    auto otherPage = QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(701), TLstring(QStringLiteral("example.test")),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(other),
        TLstring(QStringLiteral("Another page")));
    rig_.applyUser(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(80),
        msgrig::richText(QStringLiteral("the plan ") + other),
        QSharedPointer<tl::TL_messageMediaWebPage>::create(otherPage), TLint(0)));
    QVERIFY(item->media());
    QCOMPARE(item->media()->mediaId(), qint64(701));
    QCOMPARE(rig_.model->webpage(700), preview);
    QCOMPARE(preview->id(), qint64(700));
    QCOMPARE(preview->url(), url);
    QVERIFY(rig_.model->webpage(701));
    QCOMPARE(rig_.model->webpage(701)->url(), other);
    // Changing one link for another keeps the message in the web link list. It leaves the list
    // with the last edit, which carries no media.
    QVERIFY(item->history()->mediaIndex(kWebLinks).contains(80));

    // Both the link in the text and the media are gone from this edit. The message has to drop its
    // preview and also its entry in the index, or the list would still name a message without a
    // link.
    rig_.applyUser(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), msgrig::userPeer(kFriend), TLint(80),
        msgrig::richText(QStringLiteral("the plan")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0)));
    QVERIFY(!item->media());
    QVERIFY(!item->history()->mediaIndex(kWebLinks).contains(80));
}

QTEST_MAIN(TestPresenceUpdates)
#include "tst_presenceupdates.moc"
