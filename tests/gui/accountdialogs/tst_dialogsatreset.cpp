// The account dialogs that work on a peer, a message or the own user of the
// model, open while their context is reset (as after missed updates): they
// go without a request, and neither the records the context gets again, a
// repaint nor their buttons reach the freed ones.

#include "tests/gui/accountdialogs/grouprecords.h"

#include "base/history/historymessage.h"
#include "base/model/anonymouschat.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "gui/accountdialogs/anonymouschatdialogs.h"
#include "gui/accountdialogs/chatlinkdialogs.h"
#include "gui/accountdialogs/conversationeditors.h"
#include "gui/accountdialogs/deletemessagesdialog.h"
#include "gui/accountdialogs/messagereadstatusdialog.h"
#include "gui/accountdialogs/profiledialogs.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/users/users.h"

#include <QPointer>
#include <QSignalSpy>

using accounttest::DialogRig;
using accounttest::kWait;
namespace conv = tl::conversation;

namespace {

// Selects the dialog of a data row. The table stores the value as an int, and open() turns it into
// a dialog; UserInfo has no case of its own there and is reached through the default branch.
enum Kind {
    ChannelDetails,
    ConversationTitle,
    PublicLink,
    InviteLink,
    JoinGroup,
    DeleteMessages,
    ReadStatus,
    UserInfo
};

constexpr qint32 kChat = 861;
constexpr qint32 kChannel = 862;
constexpr qint64 kGroup = 863;
constexpr qint32 kReader = 870;

// The answer names the reader twice: by id in the list of readers and as a full record among the
// mentioned users. Both use kReader, so the id can be resolved to "Rita" and the list gets its one
// row.
QByteArray readStatusAnswer()
{
    using namespace tl::core;
    tl::messages::TL_messageReadStatus answer;
    answer.readBy.append(QSharedPointer<tl::TL_corvantoUserId>::create(TLint(kReader)));
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    mentioned->users.append(accounttest::personRecord(kReader, QStringLiteral("Rita"),
                                                      QStringLiteral("Tester"), false, false));
    answer.mentionedUserEntities = mentioned;
    return nettest::serializedBytes(answer);
}

}  // namespace

// Each row adds the records, opens one dialog on them, resets the context below it and then adds
// equal records again. Whatever is left of the dialog is painted and operated, so a pointer kept
// to a freed record would be used at that moment. The row passes when the dialog has been
// destroyed and no request or signal came from it.
class TestDialogsAtReset : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    // Clears the overlay after each row, so a dialog left by a failed row is not taken for the one
    // of the next.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void resetClosesDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("channel details") << int(ChannelDetails);
        QTest::newRow("conversation title") << int(ConversationTitle);
        QTest::newRow("public link") << int(PublicLink);
        QTest::newRow("invite link") << int(InviteLink);
        QTest::newRow("join anonymous group") << int(JoinGroup);
        QTest::newRow("delete messages") << int(DeleteMessages);
        QTest::newRow("read status") << int(ReadStatus);
        QTest::newRow("own profile") << int(UserInfo);
    }
    void resetClosesDialog()
    {
        QFETCH(int, kind);
        addRecords();
        rig_.service.sessions->setRule(tl::messages::TLPGetMessageReadStatus::kTypeId,
                                       {testserver::Reply::Answer, readStatusAnswer()});
        // The reset may delete the dialog at any point from here on, so later uses test this
        // pointer first.
        QPointer<crv::gui::Dialog> dialog(open(kind));
        QVERIFY(dialog);
        if (kind == ReadStatus) {
            auto* status = static_cast<crv::gui::MessageReadStatusDialog*>(dialog.data());
            // The reset should meet a filled list, not a request still on its way, so the row of
            // the one reader is awaited first.
            QTRY_COMPARE_WITH_TIMEOUT(status->listView()->model()->rowCount(), 1, kWait);
        }
        // The delete dialog reports its decision through signals, so it is watched by spies. They
        // stay empty for the other kinds.
        std::optional<QSignalSpy> deleted, hidden;
        if (kind == DeleteMessages) {
            auto* confirm = static_cast<crv::gui::DeleteMessagesDialog*>(dialog.data());
            deleted.emplace(confirm, &crv::gui::DeleteMessagesDialog::deleteSelected);
            hidden.emplace(confirm, &crv::gui::DeleteMessagesDialog::hideSelected);
        }
        // Forgets the requests made while opening, so the counts at the end cover only the time
        // from the reset on.
        rig_.service.sessions->clearRecords();

        rig_.context()->reset();
        rig_.context()->initialize();
        rig_.context()->start();
        // The same records come back at other addresses.
        addRecords();

        // repaint() paints at once instead of queueing an update, so the paint code runs now,
        // while the old records are gone and their replacements exist.
        if (dialog)
            dialog->repaint();
        if (kind == InviteLink && dialog) {
            auto* invite = static_cast<crv::gui::ChatInviteLinkDialog*>(dialog.data());
            // If the dialog outlived the reset, its revoke button is pressed and a confirmation
            // accepted. The result of clickBox() is dropped, because it is equally fine when no
            // box appears.
            if (invite->revokeButton()->isVisible()) {
                QTest::mouseClick(invite->revokeButton(), Qt::LeftButton, {},
                                  invite->revokeButton()->rect().center());
                (void)rig_.clickBox(true);
            }
        }
        if (kind == ReadStatus && dialog) {
            auto* status = static_cast<crv::gui::MessageReadStatusDialog*>(dialog.data());
            // An item view draws its rows on the viewport, so that is the widget to repaint.
            status->listView()->viewport()->repaint();
            const QModelIndex first = status->listView()->model()->index(0, 0);
            // Calls the handler directly for the first row. A list emptied by the reset gives an
            // invalid index and is left alone.
            if (first.isValid())
                status->onRowClicked(first);
        }
        // Return goes to whatever dialog is on top; one that still accepted input would now send
        // its request.
        if (crv::gui::DialogHolder* holder = rig_.currentHolder())
            QTest::keyClick(holder, Qt::Key_Return);
        // Being hidden is not enough: the pointer turns null only when the dialog has been
        // destroyed. Waiting allows for a deletion that is deferred to the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);

        // The requests that the editing, link and join dialogs could send. None may have arrived
        // since the records were cleared.
        for (quint32 method :
             {conv::TLPEditChannelInfo::kTypeId, conv::TLPEditConversationTitle::kTypeId,
              tl::alias::TLPUpdateAlias::kTypeId, conv::TLPUpdateChatInvitationToken::kTypeId,
              tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId,
              tl::users::TLPEditUserInfo::kTypeId})
            QCOMPARE(rig_.count(method), 0);
        // Both spies are created together, so testing one of them is enough.
        if (deleted) {
            QCOMPARE(deleted->count(), 0);
            QCOMPARE(hidden->count(), 0);
        }
    }

private:
    // Called before opening and again after the reset. The second call also replaces the three
    // member pointers, which would otherwise still point to records the reset has freed.
    void addRecords()
    {
        accounttest::addPerson(rig_, kReader, QStringLiteral("Rita"));
        chat_ = rig_.model()->addChat(
            accounttest::privateChatRecord(kChat, QStringLiteral("Board"), false));
        if (chat_)
            chat_->setInviteHash(QStringLiteral("boardhash"));
        channel_ = rig_.model()->addChannel(
            accounttest::channelRecord(kChannel, QStringLiteral("News"), QStringLiteral("About")));
        group_ = rig_.model()->addAnonymousChat(accounttest::privateGroupRecord(
            kGroup, QStringLiteral("Hidden"), QStringLiteral("grouphash")));
    }

    crv::gui::Dialog* open(int kind)
    {
        // A record the model did not take yields a null dialog, which the caller reports as a
        // failed check.
        if (!chat_ || !channel_ || !group_)
            return nullptr;
        switch (kind) {
            case ChannelDetails:
                return show<crv::gui::EditChannelDialog>(channel_);
            case ConversationTitle:
                return show<crv::gui::EditConversationTitleDialog>(chat_);
            case PublicLink:
                return show<crv::gui::ConversationPublicLinkDialog>(channel_);
            case InviteLink:
                return show<crv::gui::ChatInviteLinkDialog>(chat_);
            case JoinGroup:
                return show<crv::gui::JoinAnonymousChatDialog>(group_);
            case DeleteMessages:
                return show<crv::gui::DeleteMessagesDialog>(chat_, true, 2);
            case ReadStatus:
                return show<crv::gui::MessageReadStatusDialog>(chatMessage());
            // Handles UserInfo. It works on the own user instead of one of the three records, so
            // that user has to be in the model before the dialog is shown.
            default:
                // An earlier reset dropped the own user: the server's record
                // brings it back.
                if (!rig_.model()->selfUser())
                    rig_.model()->addUser(selfRecord(), true);
                rig_.facade()->showEditUserInfoDialog();
                return rig_.waitFor<crv::gui::EditUserInfoDialog>();
        }
    }

    // Builds the dialog from copies of the arguments and returns it once it is on the overlay. The
    // waiting is by type, so no other dialog of type T should be open.
    template <class T, class... Args>
    T* show(Args... args)
    {
        rig_.facade()->showDialog(new T(args...), false, false);
        return rig_.waitFor<T>();
    }

    // Uses id 42, the same that chatMessage() gives as sender. The token is read from the context
    // on each call, so the record fits the context as it is after a reset.
    QSharedPointer<tl::TLUser> selfRecord() const
    {
        using namespace tl::core;
        return msgrig::decoded<tl::TLUser>(tl::TL_userSelf(
            TLint(42), TLint(accounttest::kOrganization), TLstring("Me"), TLstring("Myself"),
            TLstring("me"), TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false),
            TLstring(rig_.context()->organizationToken()),
            QSharedPointer<tl::TL_userStatusPrivacyForAll>::create()));
    }

    crv::base::HistoryBaseMessage* chatMessage()
    {
        using namespace tl::core;
        // The counter is kept between calls and raised before use: the first message gets id 301,
        // the next 302, so a later call does not meet an id already used here.
        static qint32 next = 300;
        auto message = QSharedPointer<tl::TL_message>::create(
            TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(++next),
            msgrig::senderOf(42), QSharedPointer<tl::TL_peerChat>::create(TLint(kChat)),
            TLint(1700000000), msgrig::richText(QStringLiteral("Read me")),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        return rig_.model()->addMessage(message, false);
    }

    accounttest::AccountRig rig_;
    // These three point to records owned elsewhere and are valid only until the next reset;
    // addRecords() has to run before they are used again.
    crv::base::RVChat* chat_ = nullptr;
    crv::base::RVChannel* channel_ = nullptr;
    crv::base::anonymous::RVAnonymousChat* group_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestDialogsAtReset>(argc, argv);
}

#include "tst_dialogsatreset.moc"
