// The dialogs on a message: who has read it, loaded from the loopback
// server in the message's context, and the confirmation of a deletion with
// its choice of deleting for everyone.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/history/historymessage.h"
#include "base/model/rvchat.h"
#include "gui/accountdialogs/deletemessagesdialog.h"
#include "gui/accountdialogs/messagereadstatusdialog.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/userid.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using accounttest::DialogRig;
using accounttest::kWait;
using crv::gui::DeleteMessagesDialog;
using crv::gui::MessageReadStatusDialog;

namespace {

// The same id is used for the chat record and for the peer of each message, which ties the
// messages to chat_. The two uses have to stay equal.
constexpr qint32 kChat = 631;
constexpr quint32 kReadStatus = tl::messages::TLPGetMessageReadStatus::kTypeId;
// Readers with a user record, by first name; 799 has none.
const QList<std::pair<qint32, QString>> kPeople{
    {701, QStringLiteral("bob")}, {702, QStringLiteral("Alice")}, {703, QStringLiteral("Zed")}};

// Builds the serialized reply for a list of readers. Each reader gets an entry in readBy, but a
// user record is added just for those found in kPeople: {702, 799} gives two entries and one
// record, which leaves 799 as a reader without a name.
QByteArray statusAnswer(const QList<qint64>& readers, bool temporaryIds = false)
{
    using namespace tl::core;
    tl::messages::TL_messageReadStatus answer;
    for (qint64 id : readers) {
        // Temporary ids travel as 64-bit values and ordinary ones as 32-bit values, so the
        // narrowing cast is made on the ordinary branch alone. The ids used in this test fit
        // either way.
        if (temporaryIds)
            answer.readBy.append(QSharedPointer<tl::TL_corvantoUserIdTemp>::create(TLlong(id)));
        else
            answer.readBy.append(QSharedPointer<tl::TL_corvantoUserId>::create(TLint(qint32(id))));
    }
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    // Records follow the order of kPeople and readBy follows the order of the caller. Neither is
    // the order expected on screen, so a correct list has to come from sorting.
    for (const auto& person : kPeople) {
        if (readers.contains(person.first))
            mentioned->users.append(accounttest::personRecord(
                person.first, person.second, QStringLiteral("Tester"), false, false));
    }
    answer.mentionedUserEntities = mentioned;
    return nettest::serializedBytes(answer);
}

// Reads the names through the model attached to the view, so they come in the order of the rows
// shown and not in the order of the server's answer.
QStringList shownNames(const MessageReadStatusDialog* dialog)
{
    QStringList names;
    QAbstractItemModel* model = dialog->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data(264).toString());
    return names;
}

}  // namespace

// One signed-in rig, one group and one friend serve all cases. The read status cases put a message
// into the model, prepare the server's answer and then open the dialog, in that order. The
// deletion cases need no server answer and look at the two signals the dialog can send.
class TestMessageDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        chat_ = rig_.model()->addChat(
            accounttest::privateChatRecord(kChat, QStringLiteral("Readers"), false));
        QVERIFY(chat_);
        // The friend gives the one-to-one rows their name: the switch is expected to read "Delete
        // for Dora Tester".
        friend_ = accounttest::addPerson(rig_, 640, QStringLiteral("Dora"));
        QVERIFY(friend_);
    }
    void cleanupTestCase() { rig_.stop(); }
    // Requests recorded by an earlier case or data row are dropped, so the one decoded in a test
    // was sent during that test.
    void init() { rig_.service.sessions->clearRecords(); }
    void cleanup()
    {
        // An empty rule replaces the answer a case has set, so that a held reply or an error does
        // not leak into the next one.
        rig_.service.sessions->setRule(kReadStatus, {});
        QVERIFY(rig_.clearOverlay());
    }

    void readers_data();
    void readers();
    void readStatusError();
    void readerClicks();
    void deletion_data();
    void deletion();
    void deletionCancelled();

private:
    crv::base::HistoryBaseMessage* chatMessage(qint32 id);
    MessageReadStatusDialog* openReadStatus(crv::base::HistoryBaseMessage* message);

    DialogRig rig_;
    crv::base::RVChat* chat_ = nullptr;
    crv::base::RVUser* friend_ = nullptr;
};

// Adds a message from user 42 to the group directly in the model, without the server. Everything
// but the id is the same each time, so callers must pass an id not used before: 90, 95, and 101
// upwards in readers().
crv::base::HistoryBaseMessage* TestMessageDialogs::chatMessage(qint32 id)
{
    using namespace tl::core;
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(id), msgrig::senderOf(42),
        QSharedPointer<tl::TL_peerChat>::create(TLint(kChat)), TLint(1700000000),
        msgrig::richText(QStringLiteral("Read me")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return rig_.model()->addMessage(message, false);
}

// The server's answer must be set before this call, because the dialog asks for the read status
// without any further action by the test.
MessageReadStatusDialog* TestMessageDialogs::openReadStatus(crv::base::HistoryBaseMessage* message)
{
    rig_.facade()->showDialog(new MessageReadStatusDialog(message), false, false);
    return rig_.waitFor<MessageReadStatusDialog>();
}

void TestMessageDialogs::readers_data()
{
    QTest::addColumn<QList<qint64>>("readers");
    QTest::addColumn<bool>("temporaryIds");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("emptyText");
    // Upper-case letters have lower codes than lower-case ones: A is 65, U is 85, Z is 90 and b is
    // 98. So "bob" ends up last, and the substitute name "User #799" is sorted like any other
    // name.
    QTest::newRow("sorted by name, case-sensitively")
        << QList<qint64>{701, 799, 703, 702} << false
        << QStringList{"Alice Tester", "User #799", "Zed Tester", "bob Tester"}
        << "Nobody read yet";
    // The temporary form of an id has to lead to the same user: 702 is still Alice, and 799 still
    // falls back to its number.
    QTest::newRow("temporary ids") << QList<qint64>{702, 799} << true
                                   << QStringList{"Alice Tester", "User #799"} << "Nobody read yet";
    QTest::newRow("nobody") << QList<qint64>{} << false << QStringList{} << "Nobody read yet";
}

void TestMessageDialogs::readers()
{
    QFETCH(QList<qint64>, readers);
    QFETCH(bool, temporaryIds);
    QFETCH(QStringList, names);
    QFETCH(QString, emptyText);
    // The function runs once for each data row. The static counter gives the rows the ids 101, 102
    // and 103, so no row reuses a message that is already in the model.
    static qint32 nextId = 100;
    crv::base::HistoryBaseMessage* message = chatMessage(++nextId);
    QVERIFY(message);
    // Hold keeps the reply at the server until releaseHeld(). Without it the answer could come
    // before the busy state has been checked.
    rig_.service.sessions->setRule(kReadStatus,
                                   {testserver::Reply::Hold, statusAnswer(readers, temporaryIds)});
    MessageReadStatusDialog* dialog = openReadStatus(message);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Seen by"));
    QCOMPARE(dialog->context(), rig_.context());
    // The height is that of six rows of 55, 330 in all, and is checked while no reader is known
    // yet. It does not depend on the number of readers.
    QCOMPARE(dialog->height(), 6 * 55);
    // Busy until the answer comes.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isEnabled(), kWait);
    QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());
    QCOMPARE(dialog->listView()->emptyText(), QStringLiteral("Loading..."));
    const auto request = accounttest::waitDecoded<tl::messages::TLPGetMessageReadStatus>(rig_);
    QVERIFY(request);
    QCOMPARE(request->messageId.value, message->id());
    // Both pointers are dereferenced next, so a missing peer has to fail here and not crash.
    QVERIFY(request->peer && chat_->inputPeer());
    // The peers are separate objects behind base-class pointers. Comparing their serialized bytes
    // compares type and content, where comparing the pointers would compare identity.
    QCOMPARE(nettest::serializedBytes(*request->peer),
             nettest::serializedBytes(*chat_->inputPeer()));
    // The reply must have reached the held state before it is released, otherwise there would be
    // nothing to release and the dialog would stay busy.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->heldCount(), 1, kWait);
    rig_.service.sessions->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isEnabled(), kWait);
    // The loading text is replaced in every row of the table, even when there are readers and the
    // view has no need to show it.
    QCOMPARE(dialog->listView()->emptyText(), emptyText);
    QCOMPARE(shownNames(dialog), names);
    if (names.size() > 2)
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("messagereadstatus")));
    if (names.isEmpty())
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("messagereadstatus_nobody")));
}

void TestMessageDialogs::readStatusError()
{
    crv::base::HistoryBaseMessage* message = chatMessage(90);
    QVERIFY(message);
    rig_.answer(kReadStatus, nettest::serializedBytes(tl::TL_errorForbidden()), true);
    // The recorder has to exist before the dialog opens, since opening it leads to the request
    // whose failure is logged.
    testsupport::LogRecorder log;
    MessageReadStatusDialog* dialog = openReadStatus(message);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->listView()->emptyText(),
                              QStringLiteral("Failed to get read status"), kWait);
    // A failed request also ends the busy state, so the user can still close the dialog.
    QVERIFY(dialog->isEnabled());
    // No box: the dialog stays on top.
    QCOMPARE(rig_.current<MessageReadStatusDialog>(), dialog);
    // One line without a category: the request's name and the error's.
    bool logged = false;
    // Comparing the end of the line leaves the time stamp in front open, yet it still demands that
    // nothing follows the error's name. Trimming removes a line break at the end.
    for (const QString& line : log.lines())
        logged |= line.trimmed().endsWith(
            QStringLiteral(" - ERROR TLPGetMessageReadStatus Error::Forbidden"));
    QVERIFY2(logged, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("messagereadstatus_error")));
}

void TestMessageDialogs::readerClicks()
{
    crv::base::HistoryBaseMessage* message = chatMessage(95);
    QVERIFY(message);
    rig_.answer(kReadStatus, statusAnswer({799, 702}));
    MessageReadStatusDialog* dialog = openReadStatus(message);
    QVERIFY(dialog);
    // The answer names 799 first, but sorting puts Alice in row 0 and the unknown reader in row 1.
    // The clicks below rely on these rows, so the list must be filled first.
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(dialog), (QStringList{"Alice Tester", "User #799"}),
                              kWait);
    QPointer<MessageReadStatusDialog> guard(dialog);
    crv::gui::ListView* view = dialog->listView();
    // An item view receives mouse events on its viewport, and visualRect() is given in the
    // viewport's coordinates, so the click is sent there and not to the view.
    const auto click = [view](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    };
    // The unknown reader: nothing happens.
    click(1);
    // That nothing happens can be shown just for a limited time: the dialog must live through 300
    // ms. It also has to be alive for the next click, which uses its view.
    QVERIFY(!QTest::qWaitFor([&] { return guard.isNull(); }, 300));
    click(0);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
}

// The switch is offered when deleting for everyone is allowed and the conversation is not the
// saved messages. The note takes its place in the group where it is not allowed. Saved messages
// show neither. The last column tells which signal is expected: deleteSelected when true,
// hideSelected when false.
void TestMessageDialogs::deletion_data()
{
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<bool>("forEveryone");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("switchText");
    QTest::addColumn<bool>("switchShown");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("noteShown");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("one message, one-to-one, unchecked")
        << "user" << true << 1 << false << "Do you want to delete this message?"
        << "Delete for Dora Tester" << true << "This will delete it just for you." << false
        << false;
    QTest::newRow("one message, one-to-one, checked")
        << "user" << true << 1 << true << "Do you want to delete this message?"
        << "Delete for Dora Tester" << true << "This will delete it just for you." << false << true;
    // The count changes the wording: 1 gives "this message" and "it", while 3 gives "3 messages"
    // and "them".
    QTest::newRow("three in a group, not for everyone")
        << "chat" << false << 3 << false << "Do you want to delete 3 messages?"
        << "Delete for everyone" << false << "This will delete them just for you." << true << false;
    QTest::newRow("group, for everyone, checked")
        << "chat" << true << 2 << true << "Do you want to delete 2 messages?"
        << "Delete for everyone" << true << "This will delete them just for you." << false << true;
    QTest::newRow("saved messages")
        << "bookmarks" << true << 2 << false << "Do you want to delete 2 messages?"
        << "Delete for everyone" << false << "This will delete them just for you." << false
        << false;
}

void TestMessageDialogs::deletion()
{
    QFETCH(QString, conversation);
    QFETCH(bool, forEveryone);
    QFETCH(int, count);
    QFETCH(bool, check);
    QFETCH(QString, question);
    QFETCH(QString, switchText);
    QFETCH(bool, switchShown);
    QFETCH(QString, note);
    QFETCH(bool, noteShown);
    QFETCH(bool, deleted);
    crv::base::RVPeerData* peer = chat_;
    if (conversation == QLatin1String("user"))
        peer = friend_;
    else if (conversation == QLatin1String("bookmarks"))
        peer = rig_.model()->findPeer(PeerId::Bookmarks, 1);
    QVERIFY(peer);
    auto* dialog = new DeleteMessagesDialog(peer, forEveryone, count);
    // The spies are connected before the dialog is shown. They keep their counts after the dialog
    // has been destroyed, which is when they are read.
    QSignalSpy everyone(dialog, &DeleteMessagesDialog::deleteSelected);
    QSignalSpy hidden(dialog, &DeleteMessagesDialog::hideSelected);
    rig_.facade()->showDialog(dialog, false, false);
    QCOMPARE(rig_.waitFor<DeleteMessagesDialog>(), dialog);
    QVERIFY(dialog->title().isEmpty());
    QCOMPARE(dialog->acceptText(), QStringLiteral("Delete"));
    QCOMPARE(dialog->cancelText(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->questionLabel()->text(), question);
    // Texts are checked for hidden widgets too, so the dialog has to fill in both the switch and
    // the note whichever one it shows.
    QCOMPARE(dialog->everyoneSwitch()->text(), switchText);
    QCOMPARE(dialog->noteLabel()->text(), note);
    // isVisible() is true just when all parents are visible as well, so these two checks mean
    // something only after waitFor() has seen the dialog on screen.
    QCOMPARE(dialog->everyoneSwitch()->isVisible(), switchShown);
    QCOMPARE(dialog->noteLabel()->isVisible(), noteShown);
    // The switch starts off, so accepting the dialog without touching it deletes the messages for
    // the user alone.
    QVERIFY(!dialog->everyoneSwitch()->isChecked());
    // At most one of the two is visible in any row, and both are expected at the same place. The
    // cast gives the two branches a common type.
    const QWidget* below =
        switchShown ? static_cast<QWidget*>(dialog->everyoneSwitch()) : dialog->noteLabel();
    if (switchShown || noteShown) {
        QCOMPARE(below->x(), dialog->questionLabel()->x());
        // bottom() is y + height - 1: a question 20 high at y 0 and a gap of 16 put the widget at
        // 35, while the dialog's height is counted with the full 20 + 16.
        QCOMPARE(below->y(), dialog->questionLabel()->geometry().bottom() + crv::gui::style.px16);
        QCOMPARE(dialog->height(),
                 dialog->questionLabel()->height() + crv::gui::style.px16 + below->height());
    } else {
        QCOMPARE(dialog->height(), dialog->questionLabel()->height());
    }
    if (check)
        QTest::mouseClick(dialog->everyoneSwitch(), Qt::LeftButton);
    QCOMPARE(dialog->everyoneSwitch()->isChecked(), check);
    // Pictures are saved for the first three rows run, which is enough to show the switch and the
    // note.
    static int shots = 0;
    if (shots++ < 3)
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("deletemessages_%1").arg(conversation)));
    QPointer<DeleteMessagesDialog> guard(dialog);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    // Accepting sends exactly one of the two signals, chosen by the switch: on gives
    // deleteSelected, off or hidden gives hideSelected.
    QCOMPARE(everyone.count(), deleted ? 1 : 0);
    QCOMPARE(hidden.count(), deleted ? 0 : 1);
}

void TestMessageDialogs::deletionCancelled()
{
    // Both ways of leaving without consent are tried, the Cancel button and the dismissal of the
    // box, each with a fresh dialog.
    for (bool escape : {false, true}) {
        auto* dialog = new DeleteMessagesDialog(friend_, true, 1);
        QSignalSpy everyone(dialog, &DeleteMessagesDialog::deleteSelected);
        QSignalSpy hidden(dialog, &DeleteMessagesDialog::hideSelected);
        rig_.facade()->showDialog(dialog, false, false);
        QCOMPARE(rig_.waitFor<DeleteMessagesDialog>(), dialog);
        // The switch is turned on first, so the case covers a user who chose to delete for
        // everyone and then changed their mind.
        QTest::mouseClick(dialog->everyoneSwitch(), Qt::LeftButton);
        QPointer<DeleteMessagesDialog> guard(dialog);
        if (escape)
            QVERIFY(rig_.dismissBox());
        else
            QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
        QCOMPARE(everyone.count(), 0);
        QCOMPARE(hidden.count(), 0);
    }
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestMessageDialogs>(argc, argv);
}

#include "tst_messagedialogs.moc"
