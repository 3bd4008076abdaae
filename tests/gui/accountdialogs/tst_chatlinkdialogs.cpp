// The invite link and public link dialogs on the real overlay of the
// signed-in main window, against the loopback server.

#include "tests/gui/accountdialogs/grouprecords.h"

#include "base/context/aliaschecker.h"
#include "base/context/contextmember.h"
#include "base/model/anonymouschat.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "gui/accountdialogs/chatlinkdialogs.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QPointer>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::AliasChecker;
using crv::gui::ChatInviteLinkDialog;
using crv::gui::ConversationPublicLinkDialog;
using testsupport::LogRecorder;
namespace an = tl::anonymous;
namespace conv = tl::conversation;

namespace {

// Passed around as int so that the data tables need no registered type. The invite link tests use
// the first two kinds; Channel is for makeConversation(). The token helpers and makeGroup() test
// for AnonymousGroup alone and would treat a channel as a group chat.
enum Kind { GroupChat, AnonymousGroup, Channel };

QByteArray notFound()
{
    return nettest::serializedBytes(tl::TL_errorNotFound());
}

// Each kind has its own response type. The answer has to be paired with tokenMethod() for the same
// kind, or the client would receive a type that does not belong to its request.
QByteArray tokenAnswer(int kind, const QString& token)
{
    if (kind == AnonymousGroup)
        return nettest::serializedBytes(
            an::TL_updateAnonymousChatInvitationTokenResponse(tl::core::TLstring(token)));
    return nettest::serializedBytes(
        conv::TL_updateChatInvitationTokenResponse(tl::core::TLstring(token)));
}

quint32 tokenMethod(int kind)
{
    return kind == AnonymousGroup ? an::TLPUpdateAnonymousChatInvitationToken::kTypeId
                                  : conv::TLPUpdateChatInvitationToken::kTypeId;
}

// The link the dialog is expected to show: token "old" gives a path ending in "/7/joinchat/old".
// An empty token would still give a link, so copy() handles that case itself.
QString joinLink(const QString& token)
{
    return QStringLiteral("https://%1/7/joinchat/%2").arg(dialogtest::kLinkHost, token);
}

// Makes a picture name per data row: "invitelink_fetched" in the row "group chat, 32-bit id"
// becomes "invitelink_fetched_group_chat_32-bit_id". Meant for tests with data rows, since the tag
// is what keeps the names of the rows apart.
QString tagName(const QString& prefix)
{
    QString name = prefix + QLatin1Char('_') + QString::fromLatin1(QTest::currentDataTag());
    return name.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(','));
}

// A member of the context that tells when it saw a peer report.
class UpdateWatcher : public crv::base::ContextMember {
public:
    using ContextMember::ContextMember;
    // Stores each report unfiltered; the tests pick out the peer and the flags they care about.
    void onPeerUpdated(crv::base::RVPeerData* peer, int flags) override
    {
        reports.append({peer, flags});
    }
    QList<QPair<crv::base::RVPeerData*, int>> reports;
};

}  // namespace

// The tests build a conversation in the model with makeGroup() or makeConversation(), open a
// dialog on it and compare three places: the dialog, the model and the requests at the server.
// Held replies make the waiting states visible, and an UpdateWatcher shows what the rest of the
// context is told. Rules, held replies and open dialogs are removed after each data row, while the
// conversations stay in the shared rig.
class TestChatLinkDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    // Runs before each data row, so the request counts below start from zero.
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        for (quint32 id : {an::TLPUpdateAnonymousChatInvitationToken::kTypeId,
                           conv::TLPUpdateChatInvitationToken::kTypeId,
                           tl::alias::TLPCheckAlias::kTypeId, tl::alias::TLPUpdateAlias::kTypeId})
            rig_.service.sessions->setRule(id, {});
        // Some tests end with a reply still held, such as copy() without a hash. It is let go here
        // so that it cannot turn up in the middle of a later test.
        rig_.service.sessions->releaseHeld();
        QVERIFY(rig_.clearOverlay());
    }

    void linkAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("group chat") << int(GroupChat);
        QTest::newRow("anonymous group") << int(AnonymousGroup);
    }
    // A group whose hash is known gets its link shown straight from the model, with no request to
    // the server.
    void linkAtOnce()
    {
        QFETCH(int, kind);
        crv::base::RVChatPeer* group = makeGroup(kind, 101, QStringLiteral("known_hash"));
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Invite Link"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QCOMPARE(dialog->linkLabel()->text(), joinLink(QStringLiteral("known_hash")));
        QVERIFY(dialog->linkLabel()->isVisible());
        QCOMPARE(dialog->descriptionLabel()->text(),
                 QStringLiteral("Anyone who has Brivola installed will be able to join your "
                                "group by following this link."));
        QCOMPARE(dialog->copyButton()->text(), QStringLiteral("Copy Link"));
        QCOMPARE(dialog->revokeButton()->text(), QStringLiteral("Revoke Link"));
        // The parts stack in their order.
        QVERIFY(dialog->descriptionLabel()->y() > dialog->linkLabel()->y());
        QVERIFY(dialog->copyButton()->y() > dialog->descriptionLabel()->y());
        QVERIFY(dialog->revokeButton()->y() > dialog->copyButton()->y());
        QVERIFY(DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_shown"))));
        // Both token methods are looked at in both rows, so a request of the wrong kind would be
        // noticed as well.
        QCOMPARE(rig_.service.sessions->arrivals(tokenMethod(GroupChat)).size(), 0);
        QCOMPARE(rig_.service.sessions->arrivals(tokenMethod(AnonymousGroup)).size(), 0);
    }

    // 9000000102 does not fit into 32 bits, whose largest unsigned value is 4294967295. An id cut
    // short on its way into the request would therefore fail the comparison.
    void tokenFetched_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("id");
        QTest::newRow("group chat, 32-bit id") << int(GroupChat) << qint64(102);
        QTest::newRow("anonymous group, 64-bit id") << int(AnonymousGroup) << qint64(9000000102LL);
    }
    void tokenFetched()
    {
        QFETCH(int, kind);
        QFETCH(qint64, id);
        // The reply is held back so that the dialog can be examined while it waits; releaseHeld()
        // below lets it through.
        rig_.service.sessions->setRule(
            tokenMethod(kind),
            {testserver::Reply::Hold, tokenAnswer(kind, QStringLiteral("fresh_token"))});
        crv::base::RVChatPeer* group = makeGroup(kind, id, QString());
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        QVERIFY(!rig_.waitForRequest(tokenMethod(kind)).isEmpty());
        // Until the token arrives the label is hidden and empty, so no half-built link without a
        // token can be seen.
        QVERIFY(!dialog->linkLabel()->isVisible());
        QVERIFY(dialog->linkLabel()->text().isEmpty());
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_waiting"))));
        if (kind == AnonymousGroup) {
            const auto request =
                accounttest::decodedRequest<an::TLPUpdateAnonymousChatInvitationToken>(rig_);
            QVERIFY(request);
            QCOMPARE(qint64(request->anonChatId.value), id);
        } else {
            const auto request =
                accounttest::decodedRequest<conv::TLPUpdateChatInvitationToken>(rig_);
            QVERIFY(request);
            QCOMPARE(qint64(request->chatId.value), id);
        }
        rig_.service.sessions->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->linkLabel()->text(),
                                  joinLink(QStringLiteral("fresh_token")), kWait);
        QVERIFY(dialog->linkLabel()->isVisible());
        // The token goes into the model too, so that the next dialog for this group can show it at
        // once.
        QCOMPARE(group->inviteHash(), QStringLiteral("fresh_token"));
        QVERIFY(dialog->isEnabled());
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_fetched"))));
        // Storing the token changes the group; that must not make the dialog ask a second time.
        QCOMPARE(rig_.count(tokenMethod(kind)), 1);
    }

    void copy_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::newRow("shown link") << "copy_hash";
        QTest::newRow("no link yet") << "";
    }
    void copy()
    {
        QFETCH(QString, hash);
        // Without a hash the token request never gets its answer here.
        rig_.service.sessions->setRule(tokenMethod(GroupChat), {testserver::Reply::Hold});
        // Each row has its own chat, so the row without a link cannot pick up a hash from the
        // other one.
        crv::base::RVChatPeer* group = makeGroup(GroupChat, hash.isEmpty() ? 104 : 103, hash);
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        // A known text goes in first. With no link yet the clipboard is expected to end up empty,
        // and this text shows that the click replaced the contents.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QStringLiteral("before"));
        QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(), QStringLiteral("Invite link has been copied to clipboard"), kWait);
        QCOMPARE(DialogRig::clipboardText(), hash.isEmpty() ? QString() : joinLink(hash));
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_copied"))));
        QVERIFY(rig_.dismissBox());
        // The message lay on top of the dialog; once dismissed, the very same dialog must be
        // current again.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ChatInviteLinkDialog>(), dialog, kWait);
    }

    void revoke_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("group chat, cancelled") << int(GroupChat) << false;
        QTest::newRow("group chat, revoked") << int(GroupChat) << true;
        QTest::newRow("anonymous group, revoked") << int(AnonymousGroup) << true;
    }
    void revoke()
    {
        QFETCH(int, kind);
        QFETCH(bool, confirm);
        rig_.answer(tokenMethod(kind), tokenAnswer(kind, QStringLiteral("new_token")));
        // Both group chat rows use chat 105. makeGroup() sets the hash to "old" each time, so the
        // rows do not depend on their order.
        crv::base::RVChatPeer* group =
            makeGroup(kind, kind == AnonymousGroup ? 9000000105LL : 105, QStringLiteral("old"));
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->revokeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig_.currentText(),
            QStringLiteral("Current link will be deactivated, and a new one will be generated"),
            kWait);
        QCOMPARE(rig_.currentBox()->acceptText(), QStringLiteral("Revoke"));
        QCOMPARE(rig_.currentBox()->cancelText(), QStringLiteral("Cancel"));
        QVERIFY(
            DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_revoke"))));
        // Created after the dialog is open and before the question is answered, so that it records
        // what the answer causes and not what creating the group caused.
        UpdateWatcher watcher(rig_.context());
        // Counts the reports about this group whose flags contain 0x4000, the bit that
        // peerReports_data() uses for a changed token. Other bits may be set beside it.
        const auto tokenReports = [&watcher, group] {
            int n = 0;
            for (const auto& report : std::as_const(watcher.reports))
                n += report.first == group && (report.second & 0x4000) ? 1 : 0;
            return n;
        };
        QVERIFY(rig_.clickBox(confirm));
        // Either answer closes the question and brings back the dialog that asked it.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ChatInviteLinkDialog>(), dialog, kWait);
        // Cancelling must leave no trace: the old link, no request and no report.
        if (!confirm) {
            QCOMPARE(dialog->linkLabel()->text(), joinLink(QStringLiteral("old")));
            QCOMPARE(rig_.service.sessions->arrivals(tokenMethod(kind)).size(), 0);
            QCOMPARE(tokenReports(), 0);
            return;
        }
        QVERIFY(!rig_.waitForRequest(tokenMethod(kind)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->linkLabel()->text(),
                                  joinLink(QStringLiteral("new_token")), kWait);
        // The label and the model have to agree, otherwise a reopened dialog would show the
        // revoked link.
        QCOMPARE(group->inviteHash(), QStringLiteral("new_token"));
        // The profile and other views of the group learn of the new token.
        QTRY_COMPARE_WITH_TIMEOUT(tokenReports(), 1, kWait);
        // The dialog must be usable again once the reply has been handled.
        QVERIFY(dialog->isEnabled());
        QVERIFY(DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_new"))));
    }

    // The log line names the method, so the expected text differs by kind although the error is
    // the same.
    void revokeFails_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("group chat")
            << int(GroupChat) << "TLPUpdateChatInvitationToken Error::NotFound";
        QTest::newRow("anonymous group")
            << int(AnonymousGroup) << "TLPUpdateAnonymousChatInvitationToken Error::NotFound";
    }
    void revokeFails()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        rig_.answer(tokenMethod(kind), notFound(), true);
        crv::base::RVChatPeer* group =
            makeGroup(kind, kind == AnonymousGroup ? 9000000106LL : 106, QStringLiteral("kept"));
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        // Started after the dialog has opened, so that the single line counted below belongs to
        // the revocation.
        LogRecorder log;
        QTest::mouseClick(dialog->revokeButton(), Qt::LeftButton);
        // Confirms the question about revoking; the error reply arrives after this.
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Error happened"), kWait);
        QCOMPARE(accounttest::uncategorizedLines(log, "ERROR", line), 1);
        QVERIFY(DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("invitelink_error"))));
        QVERIFY(rig_.dismissBox());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<ChatInviteLinkDialog>(), dialog, kWait);
        // A failed revocation changes nothing: the server gave no new token, so the old link stays
        // in the dialog and in the model.
        QCOMPARE(dialog->linkLabel()->text(), joinLink(QStringLiteral("kept")));
        QCOMPARE(group->inviteHash(), QStringLiteral("kept"));
        QVERIFY(dialog->isEnabled());
    }

    // The label may change just when the report is about the dialog's own group and contains
    // 0x4000. The row with 0x4000 | 0x1 = 0x4001 requires a test of the bit, since comparing the
    // whole value would overlook it.
    void peerReports_data()
    {
        QTest::addColumn<bool>("samePeer");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("token of this group") << true << 0x4000 << true;
        QTest::newRow("token among other flags") << true << (0x4000 | 0x1) << true;
        QTest::newRow("other flag of this group") << true << 0x1 << false;
        QTest::newRow("token of another group") << false << 0x4000 << false;
    }
    void peerReports()
    {
        QFETCH(bool, samePeer);
        QFETCH(int, flags);
        QFETCH(bool, replaced);
        crv::base::RVChatPeer* group =
            makeGroup(AnonymousGroup, 9000000107LL, QStringLiteral("first"));
        crv::base::RVChatPeer* other = makeGroup(AnonymousGroup, 9000000108LL, QStringLiteral("x"));
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        UpdateWatcher watcher(rig_.context());
        crv::base::RVChatPeer* changed = samePeer ? group : other;
        // Changes the model without telling the dialog. In the row with flag 0x1 the group already
        // holds "second" while the label must still say "first", so the label follows the report
        // and not the model alone.
        changed->setInviteHash(QStringLiteral("second"));
        rig_.context()->peerUpdated(changed, flags);
        // Two rows expect the label to stay as it is, and there is no change to wait for. The
        // watcher belongs to the same context, so its copy of the report shows that the report was
        // delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.reports.isEmpty(), kWait);
        QCOMPARE(dialog->linkLabel()->text(),
                 joinLink(replaced ? QStringLiteral("second") : QStringLiteral("first")));
        // The new token is taken from the model; no row may ask the server for it.
        QCOMPARE(rig_.service.sessions->arrivals(tokenMethod(AnonymousGroup)).size(), 0);
    }

    // Closing with the token request pending drops its reply.
    void closedWhilePending()
    {
        rig_.service.sessions->setRule(
            tokenMethod(GroupChat),
            {testserver::Reply::Hold, tokenAnswer(GroupChat, QStringLiteral("late"))});
        // Created without a hash, so that opening the dialog sends the token request.
        crv::base::RVChatPeer* group = makeGroup(GroupChat, 109, QString());
        ChatInviteLinkDialog* dialog = openInvite(group);
        QVERIFY(dialog);
        QVERIFY(!rig_.waitForRequest(tokenMethod(GroupChat)).isEmpty());
        QPointer<ChatInviteLinkDialog> guard(dialog);
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        // Started after closing, to catch what the late reply might write to the log.
        LogRecorder log;
        rig_.service.sessions->releaseHeld();
        // Without this wait the checks below would pass simply because the reply had not arrived
        // yet.
        QVERIFY(rig_.waitAnswerTaken(tokenMethod(GroupChat)));
        // The token "late" must not reach the group, no box may open and nothing about the method
        // may be logged.
        QVERIFY(group->inviteHash().isEmpty());
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(log.count(QStringLiteral("TLPUpdateChatInvitationToken")), 0);
    }

    // Whether accepting sends a request follows from the state. Empty sends the field as it is:
    // "old_chat" if untouched, "" if cleared. Unchanged means the text was edited back to the
    // present alias and sends nothing, which is also why clearing an absent alias ends there.
    // Available sends the new name, and TooShort cannot be accepted.
    void publicLink_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("alias");  // the present one
        QTest::addColumn<QString>("edit");   // "" none, "restore", "clear", else typed anew
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("sentAlias");
        QTest::addColumn<qint64>("id");

        QTest::newRow("chat, save at once")
            << int(GroupChat) << "old_chat"
            << "" << int(AliasChecker::Empty) << true << "old_chat" << qint64(121);
        QTest::newRow("channel, restored alias")
            << int(Channel) << "old_chan"
            << "restore" << int(AliasChecker::Unchanged) << false << "" << qint64(122);
        QTest::newRow("anonymous group, cleared alias")
            << int(AnonymousGroup) << "old_anon"
            << "clear" << int(AliasChecker::Empty) << true << "" << qint64(9000000123LL);
        QTest::newRow("chat, cleared absent alias")
            << int(GroupChat) << ""
            << "clear" << int(AliasChecker::Unchanged) << false << "" << qint64(124);
        QTest::newRow("channel, new free alias")
            << int(Channel) << "old_chan2"
            << "new_name" << int(AliasChecker::Available) << true << "new_name" << qint64(125);
        QTest::newRow("anonymous group, too short")
            << int(AnonymousGroup) << "old_anon2"
            << "ab" << int(AliasChecker::TooShort) << false << "" << qint64(9000000126LL);
    }
    void publicLink()
    {
        QFETCH(int, kind);
        QFETCH(QString, alias);
        QFETCH(QString, edit);
        QFETCH(int, state);
        QFETCH(bool, sent);
        QFETCH(QString, sentAlias);
        QFETCH(qint64, id);
        // Used by the row with a new name alone, the one that reaches the server with a check.
        rig_.answer(tl::alias::TLPCheckAlias::kTypeId,
                    nettest::serializedBytes(tl::alias::TL_checkAliasResponse(
                        tl::core::TLstring(edit), tl::core::TLBool(true))));
        rig_.answer(tl::alias::TLPUpdateAlias::kTypeId, accounttest::voidAnswer());
        crv::base::RVConversationPeer* conversation = makeConversation(kind, id, alias);
        QVERIFY(conversation);
        rig_.facade()->showDialog(new ConversationPublicLinkDialog(conversation), true, false);
        auto* dialog = rig_.waitFor<ConversationPublicLinkDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Public Link"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Save"));
        QCOMPARE(dialog->linkInput()->text(), alias);
        QCOMPARE(dialog->linkInput()->prefix(),
                 QStringLiteral("https://%1/7/").arg(dialogtest::kLinkHost));
        // The present alias is not checked on opening, so the state is Empty even when the field
        // is filled.
        QCOMPARE(dialog->checker().state(), int(AliasChecker::Empty));
        QVERIFY(!dialog->checker().isWaiting());
        // Types one character and removes it, so the field was edited but holds the present alias
        // again.
        if (edit == QLatin1String("restore")) {
            QTest::keyClicks(dialog->linkInput(), QStringLiteral("x"));
            QTest::keyClick(dialog->linkInput(), Qt::Key_Backspace);
        } else if (edit == QLatin1String("clear")) {
            // The text is typed first so that clearing is a real change even where the field was
            // empty to begin with: "" becomes "abc" and then "" again.
            QTest::keyClicks(dialog->linkInput(), QStringLiteral("abc"));
            dialog->linkInput()->clear();
        } else if (!edit.isEmpty()) {
            dialog->linkInput()->clear();
            QTest::keyClicks(dialog->linkInput(), edit);
        }
        // Waited for because Available depends on the server's answer; the other states are
        // reached without one.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->checker().state(), state, kWait);
        const bool active = state != AliasChecker::TooShort;
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), active, kWait);
        // "new_name" takes eight keystrokes but must cost a single check, so the unfinished names
        // may not be sent. The other rows settle without asking the server.
        QCOMPARE(rig_.count(tl::alias::TLPCheckAlias::kTypeId),
                 state == AliasChecker::Available ? 1 : 0);
        QVERIFY(DialogRig::save(rig_.currentHolder(), tagName(QStringLiteral("publiclink"))));
        QPointer<ConversationPublicLinkDialog> guard(dialog);
        // Accepts through the keyboard, so that an inactive button is covered as well: Return must
        // then leave the dialog open.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        if (!active) {
            QCOMPARE(rig_.current<ConversationPublicLinkDialog>(), dialog);
            return;
        }
        // Closed at once, answered or not.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        if (!sent) {
            QCOMPARE(rig_.service.sessions->arrivals(tl::alias::TLPUpdateAlias::kTypeId).size(), 0);
            return;
        }
        const auto request = accounttest::waitDecoded<tl::alias::TLPUpdateAlias>(rig_);
        QVERIFY(request && request->aliasType);
        QCOMPARE(crv::base::fromTLstring(request->alias), sentAlias);
        // Each kind names its conversation in an alias type of its own. The comparison in 64 bits
        // keeps the long anonymous ids, such as 9000000123, whole.
        switch (kind) {
            case GroupChat:
                QVERIFY(request->aliasType->asAliasTypeChat());
                QCOMPARE(qint64(request->aliasType->asAliasTypeChat()->chatId.value), id);
                break;
            case Channel:
                QVERIFY(request->aliasType->asAliasTypeChannel());
                QCOMPARE(qint64(request->aliasType->asAliasTypeChannel()->channelId.value), id);
                break;
            default:
                QVERIFY(request->aliasType->asAliasTypeAnonymousChat());
                QCOMPARE(qint64(request->aliasType->asAliasTypeAnonymousChat()->anonChatId.value),
                         id);
                break;
        }
    }

    // The dialog is accepted without an edit, which sends the present alias as in the row "chat,
    // save at once", and the server refuses it.
    void publicLinkFails()
    {
        rig_.answer(tl::alias::TLPUpdateAlias::kTypeId, notFound(), true);
        crv::base::RVConversationPeer* conversation =
            makeConversation(Channel, 111, QStringLiteral("failing"));
        LogRecorder log;
        rig_.facade()->showDialog(new ConversationPublicLinkDialog(conversation), true, false);
        auto* dialog = rig_.waitFor<ConversationPublicLinkDialog>();
        QVERIFY(dialog);
        QVERIFY(rig_.clickBox(true));
        QVERIFY(!rig_.waitForRequest(tl::alias::TLPUpdateAlias::kTypeId).isEmpty());
        // Compares the whole list of errors, so exactly one is allowed. Its text includes the
        // alias type, which tells a failed channel update from that of a chat.
        QTRY_COMPARE_WITH_TIMEOUT(
            accounttest::apiErrors(log),
            QStringList{QStringLiteral("TLPUpdateAlias(TL_aliasTypeChannel) Error::NotFound")},
            kWait);
        // The failure goes to the log alone: the dialog closes as after a success and no box
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ConversationPublicLinkDialog>(), kWait);
        QVERIFY(!rig_.currentBox());
    }

private:
    // Adds the group to the model, or returns null if the model gives none, which openInvite()
    // passes on. Ids of ordinary chats are narrowed to 32 bits, so large ids belong to
    // AnonymousGroup.
    crv::base::RVChatPeer* makeGroup(int kind, qint64 id, const QString& hash)
    {
        crv::base::RVChatPeer* group = nullptr;
        if (kind == AnonymousGroup)
            group = rig_.model()->addAnonymousChat(
                accounttest::privateGroupRecord(id, QStringLiteral("Anonymous %1").arg(id), hash,
                                                QSharedPointer<tl::TL_roleCreator>::create()));
        else
            group = rig_.model()->addChat(accounttest::privateChatRecord(
                qint32(id), QStringLiteral("Group %1").arg(id), false));
        // The chat record is built without the hash, so it is set here for both kinds. This also
        // overwrites a hash left by an earlier row with the same id, and an empty one makes the
        // dialog fetch a token.
        if (group)
            group->setInviteHash(hash);
        return group;
    }

    // Counterpart of makeGroup() for the public link tests. Chats and anonymous groups are created
    // with the creator role. The kinds without a case of their own end in the anonymous branch.
    crv::base::RVConversationPeer* makeConversation(int kind, qint64 id, const QString& alias)
    {
        crv::base::RVConversationPeer* conversation = nullptr;
        switch (kind) {
            case GroupChat:
                conversation = rig_.model()->addChat(
                    DialogRig::chatRecord(qint32(id), QStringLiteral("Public %1").arg(id),
                                          QSharedPointer<tl::TL_roleCreator>::create()));
                break;
            case Channel:
                conversation = rig_.model()->addChannel(accounttest::channelRecord(
                    qint32(id), QStringLiteral("Channel %1").arg(id), QString()));
                break;
            default:
                conversation = rig_.model()->addAnonymousChat(
                    accounttest::publicGroupRecord(id, QStringLiteral("Open %1").arg(id), alias,
                                                   QSharedPointer<tl::TL_roleCreator>::create()));
                break;
        }
        // The records for chats and channels are built without the alias, so it is set here, an
        // empty one included. The dialog compares the edited text with it to tell Unchanged from a
        // new name.
        if (conversation)
            conversation->setAlias(alias);
        return conversation;
    }

    // Returns null for a null group or if the dialog does not appear, so one QVERIFY in the test
    // covers both. The dialog belongs to the overlay once shown and is deleted on closing; the
    // caller must not delete it.
    ChatInviteLinkDialog* openInvite(crv::base::RVChatPeer* group)
    {
        if (!group)
            return nullptr;
        rig_.facade()->showDialog(new ChatInviteLinkDialog(group), true, false);
        return rig_.waitFor<ChatInviteLinkDialog>();
    }

    // One signed-in session serves the whole class. The conversations stay in its model, which is
    // why the tests number theirs apart, from 101 upwards and from 9000000102 for anonymous groups
    // with long ids.
    accounttest::AccountRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestChatLinkDialogs>(argc, argv);
}

#include "tst_chatlinkdialogs.moc"
