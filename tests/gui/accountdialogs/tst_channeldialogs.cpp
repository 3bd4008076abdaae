// Channel creation, channel details, the conversation title and the listed
// channels on the real overlay, with the requests as the loopback server
// sees them and the members dialog the creation opens.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/api/apiwrapper.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "gui/accountdialogs/conversationeditors.h"
#include "gui/accountdialogs/conversationmembersdialog.h"
#include "gui/accountdialogs/createchanneldialog.h"
#include "gui/accountdialogs/listedchannelsdialog.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "net/timings.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QElapsedTimer>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::base::fromTLstring;
using crv::gui::CreateChannelDialog;
namespace conv = tl::conversation;

namespace {

// Pause in milliseconds that initTestCase() gives the connection. listedChannelsTemporaryError()
// derives its limits from it: at least 2 * 600 * 9 / 10 = 1080 ms for two repeats, and 3 * 600 =
// 1800 ms of silence after closing.
constexpr int kFloodPauseMs = 600;

// Builds one record per id, titled by the id, so 901 becomes "Listed 901". An empty list gives a
// valid answer without channels, which listedChannelsTemporaryError() uses to end the repeats.
QByteArray listedAnswer(const QList<qint32>& ids)
{
    conv::TL_getListedChannelsResponse answer;
    for (qint32 id : ids)
        answer.channels.append(accounttest::channelRecord(id, QStringLiteral("Listed %1").arg(id),
                                                          QStringLiteral("about")));
    return nettest::serializedBytes(answer);
}

}  // namespace

// The slots share one signed-in rig. A test sets the server's replies, clears the recorded
// requests, opens a dialog through the facade and then reads back what the server received.
// Replies and dialogs are reset in cleanup(), but the rig keeps running, so the tests use separate
// id ranges (80x, 811, 82x, 90x) for their conversations.
class TestChannelDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before the rig starts, so that the connection opened there already runs with the
        // short pause.
        crv::net::connectionTimings().floodPause = kFloodPauseMs;
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        // These are the methods whose replies the tests here replace. Rules live in the server,
        // which outlasts a single test, so a flood error left in place would reach the next dialog
        // that lists channels.
        for (quint32 method : {conv::TLPCreateChannel::kTypeId, conv::TLPGetListedChannels::kTypeId,
                               tl::alias::TLPCheckAlias::kTypeId})
            rig_.service.sessions->setRule(method, {});
        QVERIFY(rig_.clearOverlay());
    }

    // The private row has one step, the public rows have two. The last row shows that a public
    // channel may be created with the link left empty. Id 801 also marks the row that saves the
    // pictures of the first step and of the members dialog.
    void create_data()
    {
        QTest::addColumn<bool>("publicChannel");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<qint32>("channelId");
        QTest::newRow("private: Next creates") << false << "" << 801;
        QTest::newRow("public with a link") << true << "news_room" << 802;
        QTest::newRow("public, empty link") << true << "" << 803;
    }
    void create()
    {
        QFETCH(bool, publicChannel);
        QFETCH(QString, alias);
        QFETCH(qint32, channelId);
        // Reports the alias as free. Just the "news_room" row depends on it: the private row has
        // no link step, and the empty link row waits for no check.
        rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                    nettest::serializedBytes(tl::alias::TL_checkAliasResponse(
                        tl::core::TLstring(alias), tl::core::TLBool(true))));
        // The id sent back here is the one the members dialog must show at the end, which proves
        // that the dialog was built from the server's answer.
        rig_.answer(conv::TLPCreateChannel::kTypeId,
                    nettest::serializedBytes(conv::TL_createChannelResponse(
                        tl::core::TLint(channelId), tl::core::TLlong(quint64(555)))));
        // Drops the requests of the previous row, otherwise waitDecoded() could find an older
        // creation with the same title.
        rig_.service.sessions->clearRecords();

        rig_.facade()->showCreateChannelDialog();
        auto* dialog = rig_.waitFor<CreateChannelDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Create Channel"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Next"));
        // With no title typed yet, the dialog must not be acceptable.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
        QTest::keyClicks(dialog->titleInput(), QStringLiteral("News"));
        QTest::keyClicks(dialog->descriptionInput(), QStringLiteral("Daily notes"));
        if (publicChannel)
            QTest::mouseClick(dialog->publicSwitch(), Qt::LeftButton);
        // Checked in the private row too, where nothing was clicked: the switch has to start
        // switched off.
        QCOMPARE(dialog->publicSwitch()->isChecked(), publicChannel);
        if (channelId == 801)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("createchannel")));
        // The dialog is deleted when it closes. The guard turns null then, while the plain pointer
        // would dangle.
        QPointer<CreateChannelDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        // A public channel goes on to the link step inside the same dialog, so the pointer stays
        // valid and the title and button text change in place. A private channel is created by the
        // first click.
        if (publicChannel) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->step(), int(CreateChannelDialog::LinkStep), kWait);
            QCOMPARE(dialog->title(), QStringLiteral("Channel Link"));
            QCOMPARE(dialog->acceptText(), QStringLiteral("Create Channel"));
            // The prefix is kept apart from the typed text, so the request below carries
            // "news_room" and not the whole link.
            QCOMPARE(dialog->linkInput()->prefix(),
                     QStringLiteral("https://%1/7/").arg(dialogtest::kLinkHost));
            QTest::keyClicks(dialog->linkInput(), alias);
            // An empty link starts no check to wait for; the button has to become active without
            // one.
            if (!alias.isEmpty()) {
                const auto check = accounttest::waitDecoded<tl::alias::TLPCheckAlias>(rig_);
                QVERIFY(check && check->aliasType && check->aliasType->asAliasTypeChannel());
                QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(),
                                          int(crv::AliasChecker::Available), kWait);
            }
            // Waited for instead of read once, because the button follows the checker, whose
            // result arrives with the server's answer.
            QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
            if (!alias.isEmpty())
                QVERIFY(
                    DialogRig::save(rig_.currentHolder(), QStringLiteral("createchannel_link")));
            QVERIFY(rig_.clickBox(true));
        }
        // From here on the dialog pointer must not be used; the remaining checks work on the
        // request and on the members dialog.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        const auto request = accounttest::waitDecoded<conv::TLPCreateChannel>(rig_);
        QVERIFY(request);
        QCOMPARE(fromTLstring(request->title), QStringLiteral("News"));
        QCOMPARE(fromTLstring(request->about), QStringLiteral("Daily notes"));
        // The request states the opposite of the switch: switch on means isPrivate is false.
        QCOMPARE(request->isPrivate.value, !publicChannel);
        QCOMPARE(fromTLstring(request->alias), alias);
        // The created channel opens its add-members dialog.
        auto* members = rig_.waitFor<crv::gui::ConversationMembersDialog>();
        QVERIFY(members);
        QVERIFY(members->isAddMode());
        QVERIFY(members->conversation());
        QCOMPARE(members->conversation()->peerId(), (PeerId{PeerId::Channel, channelId}));
        if (channelId == 801)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("createchannel_members")));
    }

    // Types more than the fields hold: of 120 characters the title keeps 100, of 250 the
    // description keeps 200. The surplus is cut while typing, before anything is accepted. The
    // dialog stays open for cleanup() to remove.
    void limits()
    {
        rig_.facade()->showCreateChannelDialog();
        auto* dialog = rig_.waitFor<CreateChannelDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->titleInput(), QString(120, QLatin1Char('t')));
        QTest::keyClicks(dialog->descriptionInput(), QString(250, QLatin1Char('d')));
        QCOMPARE(dialog->titleInput()->text().size(), 100);
        QCOMPARE(dialog->descriptionInput()->text().size(), 200);
    }

    void channelDetails()
    {
        crv::base::RVChannel* channel = rig_.model()->addChannel(
            accounttest::channelRecord(811, QStringLiteral("Board news"), QStringLiteral("Old")));
        QVERIFY(channel);
        rig_.service.sessions->clearRecords();
        rig_.facade()->showDialog(new crv::gui::EditChannelDialog(channel), true, false);
        auto* dialog = rig_.waitFor<crv::gui::EditChannelDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Channel Details"));
        QCOMPARE(dialog->titleInput()->text(), QStringLiteral("Board news"));
        QCOMPARE(dialog->descriptionInput()->text(), QStringLiteral("Old"));
        // Nothing has been clicked yet, so this request comes from opening the dialog.
        QVERIFY(!rig_.waitForRequest(conv::TLPGetFullConversation::kTypeId).isEmpty());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("channeldetails")));
        QPointer<crv::gui::EditChannelDialog> guard(dialog);
        // Accepted without an edit. Unlike the conversation title dialog, this one is expected to
        // send its request even when the texts are unchanged.
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        const auto request = accounttest::waitDecoded<conv::TLPEditChannelInfo>(rig_);
        QVERIFY(request);
        QCOMPARE(fromTLstring(request->title), QStringLiteral("Board news"));
        QCOMPARE(fromTLstring(request->about), QStringLiteral("Old"));
    }

    // The typed text is appended to the title "Board": " 2" gives "Board 2" and one request, while
    // an empty string leaves the title as it was and must send nothing.
    void conversationTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("unchanged") << "" << false;
        QTest::newRow("renamed") << " 2" << true;
    }
    void conversationTitle()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        // Static because the slot runs once per row. The rows get chats 821 and 822, so neither
        // meets a chat the other has already used.
        static qint32 next = 820;
        crv::base::RVChat* chat = rig_.model()->addChat(
            accounttest::privateChatRecord(++next, QStringLiteral("Board"), false));
        QVERIFY(chat);
        rig_.service.sessions->clearRecords();
        rig_.facade()->showDialog(new crv::gui::EditConversationTitleDialog(chat), true, false);
        auto* dialog = rig_.waitFor<crv::gui::EditConversationTitleDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Converstation Title"));
        QCOMPARE(dialog->titleInput()->text(), QStringLiteral("Board"));
        if (sent)
            QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("conversationtitle")));
        // Moves the cursor to the end without selecting, so that the keys append to the title
        // instead of replacing it or landing in front of it.
        dialog->titleInput()->end(false);
        QTest::keyClicks(dialog->titleInput(), typed);
        QPointer<crv::gui::EditConversationTitleDialog> guard(dialog);
        QVERIFY(rig_.clickBox(true));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // A channel details request sent afterwards fences the dialog's.
        rig_.context()->apiWrapper()->requestFullConversationInfo(chat);
        QVERIFY(!rig_.waitForRequest(conv::TLPGetFullConversation::kTypeId).isEmpty());
        // Without the fence, the zero of the "unchanged" row could pass merely because a title
        // request was still on its way.
        QCOMPARE(rig_.count(conv::TLPEditConversationTitle::kTypeId), sent ? 1 : 0);
        if (sent) {
            const auto request = accounttest::decodedRequest<conv::TLPEditConversationTitle>(rig_);
            QVERIFY(request);
            QCOMPARE(fromTLstring(request->title), QStringLiteral("Board 2"));
        }
    }

    void listedChannels()
    {
        rig_.service.sessions->setRule(conv::TLPGetListedChannels::kTypeId,
                                       {testserver::Reply::Answer, listedAnswer({901, 902}), 800});
        rig_.service.sessions->clearRecords();
        rig_.facade()->showListedChannelsDialog();
        auto* dialog = rig_.waitFor<crv::gui::ListedChannelsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Listed Channels"));
        QVERIFY(!rig_.currentHolder()->acceptButton()->isVisible());
        QAbstractItemModel* rows = dialog->list()->listView()->model();
        // Both loading checks have to be made before the answer is in, hence read at once and not
        // waited for.
        QCOMPARE(rows->rowCount(), 0);
        QCOMPARE(dialog->list()->listView()->emptyText(), QStringLiteral("Loading..."));
        QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 2, kWait);
        // The empty text changes with the answer even though there are rows to show. That makes it
        // a sign that loading has ended, which the reopened dialog below relies on.
        QCOMPARE(dialog->list()->listView()->emptyText(), QStringLiteral("No channels found"));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("listedchannels")));
        QVERIFY(rig_.clearOverlay());

        // Reopened: the rows at once, no duplicates after the answer.
        rig_.facade()->showListedChannelsDialog();
        // Clearing the overlay removed the first dialog, so both the dialog and its model have to
        // be fetched anew.
        dialog = rig_.waitFor<crv::gui::ListedChannelsDialog>();
        QVERIFY(dialog);
        rows = dialog->list()->listView()->model();
        QCOMPARE(rows->rowCount(), 2);
        // Reopening asks the server again: the records were cleared once, before the first
        // opening, so two requests are expected. The answer must have been taken before the rows
        // are counted again, or duplicates could still be added after the check.
        QVERIFY(rig_.waitAnswerTaken(conv::TLPGetListedChannels::kTypeId) &&
                rig_.count(conv::TLPGetListedChannels::kTypeId) == 2);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->list()->listView()->emptyText(),
                                  QStringLiteral("No channels found"), kWait);
        QCOMPARE(rows->rowCount(), 2);

        // A row click opens the channel and closes.
        const QRect rect = dialog->list()->listView()->visualRect(rows->index(1, 0));
        // The role carries a void pointer, which has to be cast back by hand. It is read before
        // the click because the click closes the dialog.
        const auto* peer = static_cast<crv::base::RVPeerData*>(
            rows->index(1, 0).data(crv::ModelListedChannels::ChannelRole).value<void*>());
        QVERIFY(peer);
        QPointer<crv::gui::ListedChannelsDialog> guard(dialog);
        QWidget* viewport = dialog->list()->listView()->viewport();
        // The click needs the dialog to be under the mouse, and window systems report that with a
        // delay. Each attempt aims one pixel further right, since a move to the same spot may
        // produce no event. Four waits of kWait / 4 keep the total at about kWait.
        for (int attempt = 0; attempt < 4 && !dialog->underMouse(); ++attempt) {
            QTest::mouseMove(viewport, rect.center() + QPoint(attempt, 0));
            (void)QTest::qWaitFor([dialog] { return dialog->underMouse(); }, kWait / 4);
        }
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), peer->peerId(), kWait);
    }

    // A flood wait repeats the request after the session's pause; closing
    // ends the repeats.
    void listedChannelsTemporaryError()
    {
        rig_.service.sessions->setRule(
            conv::TLPGetListedChannels::kTypeId,
            {testserver::Reply::Error,
             nettest::serializedBytes(tl::TL_errorBadRequestFloodWait20()), 0});
        rig_.service.sessions->clearRecords();
        // Started before the dialog opens, so the measured time also includes the opening. That is
        // harmless for a lower limit, but would not do for an upper one.
        QElapsedTimer clock;
        clock.start();
        rig_.facade()->showListedChannelsDialog();
        auto* dialog = rig_.waitFor<crv::gui::ListedChannelsDialog>();
        QVERIFY(dialog);
        // The third attempt is answered.
        QVERIFY(!rig_.waitForRequest(conv::TLPGetListedChannels::kTypeId, 2).isEmpty());
        // The reply is exchanged after the second request was seen, during the pause before the
        // third.
        rig_.answer(conv::TLPGetListedChannels::kTypeId, listedAnswer({}));
        QVERIFY(!rig_.waitForRequest(conv::TLPGetListedChannels::kTypeId, 3).isEmpty());
        // Two pauses between the first and the third (a coarse timer may
        // fire up to 5 % early).
        QVERIFY2(clock.elapsed() >= 2 * kFloodPauseMs * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->list()->listView()->emptyText(),
                                  QStringLiteral("No channels found"), kWait);
        // The same dialog has lived through both errors, with no error box on top of it.
        QCOMPARE(rig_.current<crv::gui::ListedChannelsDialog>(), dialog);

        // Closed while the server keeps failing: no request after.
        rig_.service.sessions->setRule(
            conv::TLPGetListedChannels::kTypeId,
            {testserver::Reply::Error,
             nettest::serializedBytes(tl::TL_errorBadRequestFloodWait20()), 0});
        rig_.service.sessions->clearRecords();
        rig_.facade()->showListedChannelsDialog();
        QVERIFY(rig_.waitFor<crv::gui::ListedChannelsDialog>());
        QVERIFY(!rig_.waitForRequest(conv::TLPGetListedChannels::kTypeId).isEmpty());
        // The error must have reached the client before the dialog closes. Closed earlier, the
        // test would not cover a repeat that is already due.
        QVERIFY(rig_.waitAnswerTaken(conv::TLPGetListedChannels::kTypeId));
        QVERIFY(rig_.clearOverlay());
        // Counted after closing, as a repeat may still have gone out before that. In the following
        // 1800 ms a surviving timer would have had time to fire and raise the count.
        const int sent = rig_.count(conv::TLPGetListedChannels::kTypeId);
        QTest::qWait(3 * kFloodPauseMs);
        QCOMPARE(rig_.count(conv::TLPGetListedChannels::kTypeId), sent);
    }

    void listedChannelsPermanentError()
    {
        rig_.answer(conv::TLPGetListedChannels::kTypeId,
                    nettest::serializedBytes(tl::TL_errorNotFound()), true);
        rig_.service.sessions->clearRecords();
        rig_.facade()->showListedChannelsDialog();
        // The box comes on top of the dialog.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Failed to get listed channels"), kWait);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("listedchannels_error")));
        // Not found is final, so in contrast to a flood wait the request is not repeated.
        QCOMPARE(rig_.count(conv::TLPGetListedChannels::kTypeId), 1);
        QVERIFY(rig_.dismissBox());
        auto* dialog = rig_.waitFor<crv::gui::ListedChannelsDialog>();
        QVERIFY(dialog);
        // The dialog stays open under the box. No list ever arrived, so it keeps its loading text,
        // and dismissing the box must not start another request.
        QCOMPARE(dialog->list()->listView()->emptyText(), QStringLiteral("Loading..."));
        QCOMPARE(rig_.count(conv::TLPGetListedChannels::kTypeId), 1);
    }

private:
    // Started in initTestCase() and stopped in cleanupTestCase(). What the model has learned stays
    // between tests, as the reopened channel list shows.
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestChannelDialogs>(argc, argv);
}

#include "tst_channeldialogs.moc"
