// The message actions behind the message list's context menu and selection
// bar, seen at the loopback test server: drafts, reactions, forwards,
// deletions, copies, local removal of a pending message, resending, opening
// a photo and the empty-chat picture's sound.

#include "tests/gui/chatview/msgselectionrig.h"

#include "app/core/appservices.h"
#include "app/core/textutils.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/historymedia.h"
#include "base/model/documentmedia.h"
#include "base/model/participants.h"
#include "base/model/peerclickcallback.h"
#include "base/model/tltext.h"
#include "base/updates/userupdateshandler.h"
#include "config/defaults.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/accountdialogs/deletemessagesdialog.h"
#include "gui/chatview/emojiselector.h"
#include "gui/chatview/historyselectionbar.h"
#include "gui/chatview/messageinput.h"
#include "gui/historylinks/historylinks.h"
#include "gui/lists/modelusers.h"
#include "gui/mainscreen/homescreen.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/textinput.h"
#include "mmedia/audioplaydevice.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/uploadstore.h"
#include "tests/support/pulserig.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/updates/userupdates.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

using chatviewtest::kWait;
using crv::base::History;
using crv::base::HistoryMessage;
using crv::gui::HistoryContent;
using msgselectiontest::MenuRig;

namespace {

// Records the URLs the desktop services hand over.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Grows by one entry per URL handed over and is never emptied by the recorder itself. The
    // cases clear it just before the action they look at, so its size afterwards speaks for that
    // action alone.
    QList<QUrl> urls;

public slots:
    // QDesktopServices finds the handler through the meta-object by the name given at
    // registration, so this has to stay a slot called "open" that takes one QUrl. Renaming it
    // without changing the string in initTestCase() would leave the file links unrecorded.
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace

// One application, one loopback server and one sound server serve all the cases. Requests pile up
// in the server's record over the whole run, so the cases compare counts taken before and after a
// step and never rely on absolute numbers. What a case leaves behind, such as a peer click
// callback, a fault or an open box, would reach the next one.
class TestMsgSelectionActions : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the sound server and its default sink have to exist before the audio
    // device is opened, and the context models are registered before the rig starts the
    // application on them. QVERIFY leaves the function at the first failure, and Qt Test then
    // skips the cases.
    void initTestCase()
    {
        // The sounds play into a null sink of a private sound server.
        QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
        // The returned index is negative on failure, and zero is a valid one. The name given here
        // is the one emptyChatSound() records from.
        QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
        // Playback that names no sink goes to the default one, so this sends the application's
        // sounds to the speaker whose monitor is recorded.
        QVERIFY2(pulse_.pactl({"set-default-sink", "speaker"}), qPrintable(pulse_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
        // react() takes the emoji it expects from this table through recentOrCategory(), so the
        // table has to be filled before any case runs.
        crv::emoji::initTable();
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
        // Forwards and reactions are recorded on arrival but get no answer. The cases look at the
        // request alone, and no reply can change the conversation while they do.
        for (const quint32 method :
             {tl::messages::TLPForwardMessages::kTypeId, tl::messages::TLPSendReaction::kTypeId})
            rig_.service.sessions->setRule(method,
                                           testserver::RequestRule(testserver::Reply::Silence));
        // From here on, file URLs opened by the application end up in urls_ and start no viewer or
        // file manager on the machine that runs the tests. Other schemes are not redirected.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "open");
    }
    void cleanupTestCase()
    {
        // The desktop services hold a plain pointer to urls_, so the handler is taken off while
        // that member still exists. The rest is undone in the reverse order of initTestCase(),
        // with the sound server last, after the audio device that plays into it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        rig_.stopAll();
        crv::unregisterContextModels();
        crv::mmedia::uninitialize();
        pulse_.stop();
    }
    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // every row starts from a prepared rig.
    void init() { QVERIFY(rig_.prepareCase()); }
    // This runs after a failed case too. A failing QVERIFY returns from the middle of a case,
    // possibly with a menu open and a fault set, so the tidying of these two is done here and not
    // at the end of each case.
    void cleanup()
    {
        rig_.closeMenu();
        // sendPending() and sendPendingFile() leave their silence on SendMessage in place. Were it
        // kept, a text sent by a later case would stay pending for no visible reason.
        rig_.updates->clearFaults();
    }

    void replyAndEdit();
    void editKeepsTheMarks_data();
    void editKeepsTheMarks();
    void react();
    void reactAtTheScreenEdge_data();
    void reactAtTheScreenEdge();
    void forward();
    void forwardKeepsTheTypedText();
    void forwardOfDeletedMessages();
    void deletedElsewhere();
    void deletionAskedForGoneSelection();
    void deletion_data();
    void deletion();
    void copyThree();
    void pendingAndFailed();
    void pendingGoesUnderTheMenu();
    void pendingFileGoesUnderTheMenu_data();
    void pendingFileGoesUnderTheMenu();
    void pendingFileGoesUnderThePress();
    void sentFileWithFailedDownload();
    void pendingGoesUnderThePointer();
    void clearedWhileAway();
    void selectionOutlivesAJump();
    void openPhoto();
    void openProgramAsksFirst();
    void fileDeletedUnderTheMenu_data();
    void fileDeletedUnderTheMenu();
    void fileEditedAwayUnderThePress();
    void pressedFileGoesAfterThePointerLeft_data();
    void pressedFileGoesAfterThePointerLeft();
    void emptyChatSound();

private:
    // The number covers the run so far and not the current case, so callers keep the value from
    // before a step and wait for that value plus one.
    int arrivals(quint32 method) const
    {
        return int(rig_.service.sessions->arrivals(method).size());
    }
    // "Select Message" on `byMenu`, then a click on each of `clicked`: true
    // when all of them are selected.
    bool selectThenClick(HistoryMessage* byMenu, const QList<HistoryMessage*>& clicked)
    {
        // The menu entry puts the list into selection, after which a plain click toggles a
        // message. The messages in `clicked` must therefore differ from each other and from
        // `byMenu`, or a click would take one out again. They also have to be on screen, since the
        // clicks go to points inside their bubbles.
        HistoryContent* content = rig_.content();
        rig_.menuAt(byMenu);
        if (!rig_.choose(QStringLiteral("Select Message")) ||
            !QTest::qWaitFor([content] { return content->selection().size() == 1; }, kWait))
            return false;
        for (HistoryMessage* message : clicked)
            QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(message, 0.5));
        // Two messages in `clicked` make three expected in the selection, as in copyThree(). The
        // clicks are delivered synchronously, so no wait is needed before counting.
        return content->selection().size() == 1 + clicked.size();
    }
    // A text that the server never answers, shown as a pending message.
    HistoryMessage* sendPending(History* history, const QString& text);
    // A page brings the server's copy of the pending message under `id`,
    // then its echo arrives: the pending item goes.
    crv::base::HistoryBaseMessage* overtake(History* history, HistoryMessage* pending, qint32 id,
                                            const QString& text);
    // A file written at `path` and sent: shown pending while the server holds
    // its parts; the message it makes is never answered.
    HistoryMessage* sendPendingFile(History* history, const QString& path);
    // The held parts are answered, and so are the next ones.
    void releaseParts();

    // A conversation whose second message is a cached file named `name`;
    // null when it is not shown.
    HistoryMessage* cachedFileMessage(const QString& name, History** history);
    // The server tells that the conversation's message went.
    void pushDelete(History* history, qint32 id)
    {
        // The update is queued at the test server and reaches the application over the connection,
        // so nothing has changed when this returns. Callers wait until the message reports
        // isDeleted(). Deleting through the model, as deletedElsewhere() does, takes effect at
        // once instead.
        auto update = QSharedPointer<tl::updates::TL_userUpdateDeleteMessages>::create();
        update->organizationId_ = msgrig::TLint(chatviewtest::kOrganization);
        update->peer = msgrig::userPeer(qint32(history->peerId().id));
        update->messages.append(msgrig::TLint(id));
        rig_.updates->appendUser(chatviewtest::kOrganization, update);
    }

    // "Forward Message" on `message`, into its own chat: the chat gets a
    // forward draft.
    bool forwardHere(History* history, HistoryMessage* message);

    MenuRig rig_;
    // Registered by address with the desktop services between initTestCase() and
    // cleanupTestCase().
    UrlRecorder urls_;
    testsupport::PulseRig pulse_;
};

// The silence is set before the text is sent, so the server has no chance to confirm it. Null
// comes back when the controller refuses the text or when no pending item shows up within kWait.
// The silence stays until cleanup() clears it or another fault for SendMessage replaces it.
HistoryMessage* TestMsgSelectionActions::sendPending(History* history, const QString& text)
{
    using SendMessage = tl::messages::TLPSendMessage;
    // The cast gives null for an empty history as well as for a last item that is not a message,
    // which is why the wait below tests newest() before using it.
    const auto newest = [history] { return dynamic_cast<HistoryMessage*>(history->lastMessage()); };
    rig_.updates->setFault(SendMessage::kTypeId,
                           testserver::RequestFault{testserver::FaultKind::Silence, 0, {}, -1});
    if (!rig_.context()->controller()->sendMessage(history->peerId(), text, nullptr, nullptr))
        return nullptr;
    // A block means that the item has been laid out in the list. Waiting for the pending state
    // alone could return an item that has no position to click at yet.
    if (!QTest::qWaitFor([&] { return newest() && newest()->isPending() && newest()->block(); },
                         kWait))
        return nullptr;
    HistoryMessage* pending = newest();
    return rig_.visibleMessage(history, pending->id());
}

// This plays the awkward order of events: the copy comes in with no link to the pending message,
// and the echo that ties the two together comes second. After a successful return the pending item
// is gone, so callers may compare its address but must not use the object.
crv::base::HistoryBaseMessage* TestMsgSelectionActions::overtake(History* history,
                                                                 HistoryMessage* pending, qint32 id,
                                                                 const QString& text)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    crv::base::Context* context = rig_.context();
    crv::base::RVModel* model = context->model();
    const PeerId peer = history->peerId();
    // The random id is the key that the echo carries, and it has to be read while the pending item
    // still has its record. Zero means that there is no record, as with a file whose parts are
    // still held, so the file cases wait for a non-zero value before they call this.
    const qint64 randomId = model->sentMessageFor(pending).randomId;
    if (randomId == 0)
        return nullptr;
    // The copy has the sender, the chat and the text of the pending message but no random id. The
    // model cannot match the two from it, so a second item appears beside the pending one.
    const auto copy = QSharedPointer<tl::TL_message>::create(
        TLBool(false), TLBool(true), TLBool(false), TLBool(false), TLint(id),
        msgrig::senderOf(chatviewtest::selfId), msgrig::userPeer(qint32(peer.id)),
        TLint(qint32(QDateTime::currentSecsSinceEpoch())), msgrig::richText(text),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    // Getting the pending item back would mean that the copy was merged into it. Then nothing is
    // overtaken and the calling case would test something else, so this counts as failure.
    crv::base::HistoryBaseMessage* server = model->addMessage(copy, false);
    if (!server || server == pending)
        return nullptr;
    // The echo names both the server's id and the random id. The model already has a message under
    // that id, so it is the pending item that has to go. The update is applied directly, so the
    // result can be checked on the next line.
    context->userUpdatesHandler()->applyUpdate(
        QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
            TLint(context->organizationId()), copy, msgrig::TLlong(quint64(randomId)), TLint(0)));
    // Both halves are checked: the copy that came first still stands under its id, and the record
    // for the random id no longer points at any message.
    if (model->message(crv::base::MessageKey{peer, id}) != server ||
        model->sentMessage(randomId).message)
        return nullptr;
    return server;
}

// "Reply" and "Edit" replace the draft; the composer shows it and the list
// marks the message.
void TestMsgSelectionActions::replyAndEdit()
{
    History* history = rig_.openChat(8);
    QVERIFY(history);
    HistoryMessage* own = rig_.visibleMessage(history, 6);
    QVERIFY(own);
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    // This text belongs to no message yet. The reply has to take it over into its draft, which is
    // compared further down.
    input->setText(QStringLiteral("typed so far"));
    // The keyboard elsewhere (a search field, say): the reply is typed next.
    QLineEdit elsewhere(rig_.window());
    // A widget that is not shown cannot take the keyboard focus, so it is shown first. Being a
    // child of the window, it draws the focus away from the composer without another window being
    // activated.
    elsewhere.show();
    elsewhere.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.hasFocus(), kWait);
    rig_.menuAt(own);
    QVERIFY(rig_.choose(QStringLiteral("Reply")));
    // There may be no draft at all until the menu entry's action has run, hence the null test in
    // front of the type.
    QTRY_VERIFY_WITH_TIMEOUT(
        history->draft() && history->draft()->type() == crv::base::Draft::ReplyType, kWait);
    // The static cast relies on the type that was just waited for. A draft of another type need
    // not be a DraftOnMessage.
    const auto* reply = static_cast<const crv::base::DraftOnMessage*>(history->draft());
    QCOMPARE(reply->message(), own);
    QCOMPARE(reply->text(), QStringLiteral("typed so far"));
    QCOMPARE(rig_.content()->draftHighlightId(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(input->preview().hasTitle(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input->textField()->hasFocus(), kWait);

    // Reply has left the focus in the composer. It is moved away again, so that finding it there
    // after Edit shows that Edit moved it as well.
    elsewhere.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.hasFocus(), kWait);
    rig_.menuAt(own);
    QVERIFY(rig_.choose(QStringLiteral("Edit")));
    QTRY_VERIFY_WITH_TIMEOUT(history->draft()->type() == crv::base::Draft::EditType, kWait);
    const auto* edit = static_cast<const crv::base::DraftOnMessage*>(history->draft());
    QCOMPARE(edit->message(), own);
    // Unlike a reply, an edit does not carry the typed text along: "typed so far" gives way to the
    // text of the message.
    QCOMPARE(edit->text(), own->text());
    QTRY_COMPARE_WITH_TIMEOUT(input->text(), own->text(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input->textField()->hasFocus(), kWait);
}

// Each row pairs the text as typed, marks included, with the text that the message shows. In the
// second row the six typed lines become four: both fence lines go, while the four spaces before
// "two" stay, as they are part of the code.
void TestMsgSelectionActions::editKeepsTheMarks_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inline code") << QStringLiteral("call `run()` twice")
                                 << QStringLiteral("call run() twice");
    QTest::newRow("pre block") << QStringLiteral("multi\n```\nline one\n    two\n```\ndone")
                               << QStringLiteral("multi\nline one\n    two\ndone");
}

// An edit starts from the text as written, so that sending it unchanged
// keeps the code marks the message is shown with; from the menu and from
// the Up key in the empty composer alike.
void TestMsgSelectionActions::editKeepsTheMarks()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    // The text is put into the newest of the three messages, the one with id 3. That position
    // matters for the second half, where the Up key has to pick this very message.
    History* history = rig_.openChat(3, crv::base::RVPeerData::ChatType, written);
    QVERIFY(history);
    HistoryMessage* own = rig_.visibleMessage(history, 3);
    QVERIFY(own);
    // The message's own text has lost the marks, so an edit that started from text() would lose
    // them too. This check makes sure that the two strings really differ in the way the row says.
    QCOMPARE(own->text(), shown);
    crv::gui::MessageInput* input = rig_.view()->messageInput();

    rig_.menuAt(own);
    QVERIFY(rig_.choose(QStringLiteral("Edit")));
    QTRY_VERIFY_WITH_TIMEOUT(
        history->draft() && history->draft()->type() == crv::base::Draft::EditType, kWait);
    QCOMPARE(history->draft()->text(), written);
    QTRY_COMPARE_WITH_TIMEOUT(input->text(), written, kWait);

    // Dropping the draft empties the composer, and Up starts an edit only from an empty one.
    // Without the wait the key could still act inside the old text.
    history->setDraft(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(input->isEmpty(), kWait);
    QTest::keyClick(input->textField(), Qt::Key_Up);
    // The key is delivered synchronously, so the draft is there when keyClick() returns. The
    // composer picks it up later, and its text is therefore waited for.
    QVERIFY(history->draft() && history->draft()->type() == crv::base::Draft::EditType);
    QCOMPARE(static_cast<const crv::base::DraftOnMessage*>(history->draft())->message(), own);
    QCOMPARE(history->draft()->text(), written);
    QTRY_COMPARE_WITH_TIMEOUT(input->text(), written, kWait);
}

// "React" pops the emoji-only picker up centred at the cursor; a chosen
// emoji goes to the server as the reaction to the message.
void TestMsgSelectionActions::react()
{
    // The setting has to be on before the menu is built, as the case expects "React" among its
    // entries.
    crv::config::setReactionsEnabled(true);
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, 4);
    QVERIFY(message);
    // value(0) gives an empty string for an empty list, so a menu without entries fails the
    // comparison and does not stop the program.
    const QStringList entries = rig_.menuAt(message);
    QCOMPARE(entries.value(0), QStringLiteral("React"));
    // In the middle of the view the picker has room on all sides and can be centred exactly. The
    // shift near an edge is left to reactAtTheScreenEdge().
    const QPoint cursor = rig_.view()->mapToGlobal(rig_.view()->rect().center());
    QCursor::setPos(cursor);
    // The pointer is moved by the window system, possibly some time after setPos() returns. The
    // picker reads its place from the cursor, so the entry is chosen only after the new position
    // is reported.
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, kWait);
    const int before = arrivals(tl::messages::TLPSendReaction::kTypeId);
    QVERIFY(rig_.choose(QStringLiteral("React")));
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.content()->reactionPicker() && rig_.content()->reactionPicker()->isVisible(), kWait);
    crv::gui::EmojiSelector* picker = rig_.content()->reactionPicker();
    QVERIFY(picker->isEmojiOnly());
    QVERIFY(picker->isWindow());
    // QRect::center() rounds to whole pixels. A width of 300 starting at x = 0 ends at 299 and has
    // its centre at 149, not 150, so a distance of up to two pixels over both axes is accepted.
    QVERIFY((picker->geometry().center() - cursor).manhattanLength() <= 2);
    // The picture and the clicks below need the picker at rest, since a cell may not be at its
    // final place while the picker is still appearing.
    QTRY_VERIFY_WITH_TIMEOUT(picker->isAnimationStopped(), kWait);
    QVERIFY(
        !guitest::saveScreenshot(picker, QStringLiteral("msgselection-reactionpicker")).isEmpty());
    QVERIFY(!picker->emojiPage()->widgets().isEmpty());
    // The pointer takes the strip to "People" and clicks its first cell.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->stripSlotCenter(1));
    // The strip and the pages count differently: the slot clicked above is number 1, while the
    // widget and the category that belong to it both have index 0.
    crv::gui::EmojiCollectionWidget* people = picker->emojiPage()->widgets().value(0);
    QVERIFY(people);
    const QList<const crv::emoji::One*>* peopleList = crv::emoji::recentOrCategory(0);
    QVERIFY(peopleList && !peopleList->isEmpty());
    // Cell 0 shows the first emoji of the category, so this is the one expected in the request. It
    // is taken from the table and not written out, which keeps the case valid when the table
    // changes.
    const crv::emoji::One* chosen = peopleList->first();
    const QPoint cell = people->cellRect(0).center();
    // The strip scrolls the page to the category. Until the cell is inside the visible region, a
    // user could not click it and its position may still change.
    QTRY_VERIFY_WITH_TIMEOUT(people->visibleRegion().contains(cell), kWait);
    // The pointer is moved onto the cell first, and the hover is confirmed before the click, as it
    // would be with a real mouse.
    QTest::mouseMove(people, cell);
    QTRY_COMPARE_WITH_TIMEOUT(people->hovered(), 0, kWait);
    QTest::mouseClick(people, Qt::LeftButton, {}, cell);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::messages::TLPSendReaction::kTypeId), before + 1, kWait);
    using SendReaction = tl::messages::TLPSendReaction;
    const testserver::ClientItem item =
        rig_.service.sessions->arrivals(SendReaction::kTypeId).last();
    // The server keeps the request as raw bytes. Reading them back through the schema checks what
    // was really sent and not what the application meant to send.
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const auto sent = tl::testsupport::readRequest(in).dynamicCast<SendReaction>();
    QVERIFY(sent);
    QCOMPARE(sent->messageId.value, 4);
    QCOMPARE(sent->reactions.size(), 1);
    auto* reaction = sent->reactions.first()->asReactionEmoji();
    QVERIFY(reaction);
    QCOMPARE(crv::base::fromTLstring(reaction->emoticon), chosen->text);
    // The choice closes the picker and the list lets go of it a little later, so its disappearance
    // is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.content()->reactionPicker(), kWait);
    QVERIFY(!rig_.content()->menuMessage());
}

// Near an edge of the screen the picker moves in so that all of it shows.
void TestMsgSelectionActions::reactAtTheScreenEdge_data()
{
    // The corner number holds two answers: its remainder by 2 tells left from right and its half
    // tells top from bottom. Corner 2 has remainder 0 and half 1, which makes it bottom left.
    QTest::addColumn<int>("corner");
    QTest::newRow("top left") << 0;
    QTest::newRow("top right") << 1;
    QTest::newRow("bottom left") << 2;
    QTest::newRow("bottom right") << 3;
}

// For each corner the cursor is put almost into it, and the picker is expected to lie wholly
// inside the screen while touching both of its edges there. Being inside alone would also hold for
// a picker that jumped to the middle.
void TestMsgSelectionActions::reactAtTheScreenEdge()
{
    QFETCH(int, corner);
    crv::config::setReactionsEnabled(true);
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, 4);
    QVERIFY(message);
    QCOMPARE(rig_.menuAt(message).value(0), QStringLiteral("React"));
    const QScreen* screen = rig_.view()->screen();
    QVERIFY(screen);
    // The available area leaves out panels and docks, where the picker would be covered or push
    // against them.
    const QRect area = screen->availableGeometry();
    // Two pixels inside the area keep the point on this screen. For an area from 0 to 1919, corner
    // 1 gives x = 1917 and corner 0 gives x = 2.
    const QPoint cursor(corner % 2 ? area.right() - 2 : area.left() + 2,
                        corner / 2 ? area.bottom() - 2 : area.top() + 2);
    QCursor::setPos(cursor);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, kWait);
    const int before = arrivals(tl::messages::TLPSendReaction::kTypeId);
    QVERIFY(rig_.choose(QStringLiteral("React")));
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.content()->reactionPicker() && rig_.content()->reactionPicker()->isVisible(), kWait);
    crv::gui::EmojiSelector* picker = rig_.content()->reactionPicker();
    QVERIFY2(area.contains(picker->geometry()), qPrintable(QStringLiteral("picker at %1,%2 %3x%4")
                                                               .arg(picker->x())
                                                               .arg(picker->y())
                                                               .arg(picker->width())
                                                               .arg(picker->height())));
    // As close to the cursor as the screen allows: it touches both edges.
    QCOMPARE(corner % 2 ? picker->geometry().right() : picker->x(),
             corner % 2 ? area.right() : area.left());
    // QRect's right() and bottom() are the last pixels inside the rectangle, on both sides of the
    // comparison, so touching means equal values with no correction by one.
    QCOMPARE(corner / 2 ? picker->geometry().bottom() : picker->y(),
             corner / 2 ? area.bottom() : area.top());
    // No emoji is chosen here, so the picker would stay open. It is removed by hand, and its end
    // is waited for so that the next row does not find this picker in place of its own.
    picker->hide();
    picker->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.content()->reactionPicker(), kWait);
    // Opening and closing the picker must not send a reaction by itself.
    QCOMPARE(arrivals(tl::messages::TLPSendReaction::kTypeId), before);
}

// "Forward Message" and the bar's forward button hand the messages, in id
// order, to the next clicked peer; the bookmarks get them at once.
void TestMsgSelectionActions::forward()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    HistoryMessage* second = rig_.message(history, 9);
    QVERIFY(first && second);
    crv::base::Context* context = rig_.context();
    const PeerId bookmarks = PeerId(PeerId::Bookmarks, 1);
    // The last step clicks the bookmarks as a peer, so the model has to know them beforehand.
    QVERIFY(rig_.model()->findPeer(PeerId::Bookmarks, 1));

    // Two selected, forwarded from the bar.
    QVERIFY(selectThenClick(second, {first}));
    crv::gui::FlatButton* button = rig_.view()->selectionBar()->forwardButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The button ends the selection in the click itself, and the bar goes with it. The messages
    // live on only in the callback that waits for a peer.
    QVERIFY(rig_.content()->selection().isEmpty());
    QVERIFY(!button->isVisible());
    const auto* both =
        dynamic_cast<crv::base::ForwardMessagesCallback*>(context->peerClickCallback());
    QVERIFY(both);
    // Message 9 was selected first and 8 second, yet the keys are expected as 8 and 9. The order
    // of the clicks must not show in the forward.
    QCOMPARE(both->keys(),
             (QList<crv::base::MessageKey>{{history->peerId(), 8}, {history->peerId(), 9}}));
    // Without this, the wait for a callback below would be met by the old one, and the menu's own
    // forward would go untested.
    context->resetPeerClickCallback();

    rig_.menuAt(first);
    QVERIFY(rig_.choose(QStringLiteral("Forward Message")));
    QTRY_VERIFY_WITH_TIMEOUT(context->peerClickCallback(), kWait);
    auto* callback =
        dynamic_cast<crv::base::ForwardMessagesCallback*>(context->peerClickCallback());
    QVERIFY(callback);
    QCOMPARE(callback->keys(), (QList<crv::base::MessageKey>{{history->peerId(), 8}}));
    const int before = arrivals(tl::messages::TLPForwardMessages::kTypeId);
    // The click on a peer uses up the waiting callback. For the bookmarks no draft step comes
    // between, so the request goes out directly and can be counted.
    context->peerClicked(bookmarks);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::messages::TLPForwardMessages::kTypeId), before + 1,
                              kWait);
}

// Forwarding into the open chat keeps what the composer holds; it goes with
// the messages.
bool TestMsgSelectionActions::forwardHere(History* history, HistoryMessage* message)
{
    rig_.menuAt(message);
    if (!rig_.choose(QStringLiteral("Forward Message")) ||
        !QTest::qWaitFor([this] { return bool(rig_.context()->peerClickCallback()); }, kWait))
        return false;
    // The peer clicked is the chat that is already open, so the messages are not sent yet. They
    // become a forward draft there, which goes out with the next message.
    rig_.context()->peerClicked(history->peerId());
    return QTest::qWaitFor(
        [history] {
            return history->draft() && history->draft()->type() == crv::base::Draft::ForwardType;
        },
        kWait);
}

// The text is typed before the forward is started, so the forward draft has to take it over. Both
// the draft and the composer are checked, since either one could lose it.
void TestMsgSelectionActions::forwardKeepsTheTypedText()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    QVERIFY(first);
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->setText(QStringLiteral("typed so far"));
    QVERIFY(forwardHere(history, first));
    QCOMPARE(history->draft()->text(), QStringLiteral("typed so far"));
    QTRY_VERIFY_WITH_TIMEOUT(input->preview().hasTitle(), kWait);
    QCOMPARE(input->text(), QStringLiteral("typed so far"));
}

// A forward whose messages were all deleted meanwhile sends no empty
// forward; what was typed with it still goes.
void TestMsgSelectionActions::forwardOfDeletedMessages()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    QVERIFY(first);
    QVERIFY(forwardHere(history, first));
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    QTRY_VERIFY_WITH_TIMEOUT(input->preview().hasTitle(), kWait);

    // The model deletes the message at once, without the server. The pointer stays usable and the
    // message reports itself as deleted.
    rig_.model()->deleteMessage(crv::base::MessageKey{history->peerId(), 8});
    QVERIFY(first->isDeleted());
    // The two counts are taken before Return is pressed: the text has to raise one of them and
    // leave the other alone.
    const int forwards = arrivals(tl::messages::TLPForwardMessages::kTypeId);
    const int sends = arrivals(tl::messages::TLPSendMessage::kTypeId);
    input->setText(QStringLiteral("said alongside"));
    input->textField()->setFocus();
    QTest::keyClick(input->textField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::messages::TLPSendMessage::kTypeId), sends + 1, kWait);
    QCOMPARE(arrivals(tl::messages::TLPForwardMessages::kTypeId), forwards);
    // The forward draft must not outlive the sending. If it stayed, the next text would again be
    // tied to messages that are gone.
    QVERIFY(!history->draft() || history->draft()->type() != crv::base::Draft::ForwardType);
}

// A selected message that the other side deletes leaves the selection: the
// bar counts and forwards only what is still there.
void TestMsgSelectionActions::deletedElsewhere()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    HistoryMessage* second = rig_.message(history, 9);
    QVERIFY(first && second);
    QVERIFY(selectThenClick(second, {first}));

    // The removal is direct, so the selection is compared on the following lines with no waiting.
    rig_.model()->deleteMessage(crv::base::MessageKey{history->peerId(), 9});
    QVERIFY(second->isDeleted());
    QCOMPARE(rig_.content()->selection(), (QSet<HistoryMessage*>{first}));
    crv::gui::FlatButton* button = rig_.view()->selectionBar()->forwardButton();
    // The caption follows the selection: it stood for two messages and has to be counted again
    // when one goes, without any click on the bar.
    QCOMPARE(button->text(), QStringLiteral("FORWARD 1"));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    crv::base::Context* context = rig_.context();
    const auto* callback =
        dynamic_cast<crv::base::ForwardMessagesCallback*>(context->peerClickCallback());
    QVERIFY(callback);
    QCOMPARE(callback->keys(), (QList<crv::base::MessageKey>{{history->peerId(), 8}}));
    context->resetPeerClickCallback();

    // Nor does the open menu of a message act on it once it is gone.
    QVERIFY(!history->draft());
    rig_.menuAt(first);
    QCOMPARE(rig_.content()->menuMessage(), first);
    rig_.model()->deleteMessage(crv::base::MessageKey{history->peerId(), 8});
    // The menu stays open but no longer has a message. Its entries can still be chosen, so the
    // entry below has to check for itself that there is something left to act on.
    QVERIFY(!rig_.content()->menuMessage());
    QVERIFY(rig_.choose(QStringLiteral("Reply")));
    // The entry's action is queued.
    QCoreApplication::sendPostedEvents();
    // The check means something only because the queued action has run by now. Before that there
    // would be no draft in any case.
    QVERIFY(!history->draft());
}

// The question asked for the selection answers for it alone: when the other
// side deletes what was selected meanwhile, the confirmation deletes nothing
// else, neither the message a menu was last opened on.
void TestMsgSelectionActions::deletionAskedForGoneSelection()
{
    using DeleteMessages = tl::messages::TLPDeleteMessages;
    using HideMessages = tl::messages::TLPHideMessages;
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    HistoryMessage* second = rig_.message(history, 9);
    QVERIFY(first && second);
    // Selected by the menu on the first, which a click then takes out again.
    QVERIFY(selectThenClick(first, {second}));
    HistoryContent* content = rig_.content();
    // After this click the first message is neither selected nor meant, but it is still the one
    // the menu was last opened on. A confirmation that fell back to the menu's message would
    // delete it, which the last line of the case would notice.
    QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(first, 0.5));
    QCOMPARE(content->selection(), (QSet<HistoryMessage*>{second}));
    crv::gui::FlatButton* button = rig_.view()->selectionBar()->deleteButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(rig_.waitFor<crv::gui::DeleteMessagesDialog>());

    // The deletion comes while the question is open, through the server as it would from the other
    // side, and empties the selection that the question was asked about.
    pushDelete(history, 9);
    QTRY_VERIFY_WITH_TIMEOUT(second->isDeleted(), kWait);
    QVERIFY(content->selection().isEmpty());

    // The answer may end in either of the two requests, so their counts are added up and a wrong
    // one of either kind is noticed.
    const int deletes = arrivals(DeleteMessages::kTypeId) + arrivals(HideMessages::kTypeId);
    const int sends = arrivals(tl::messages::TLPSendMessage::kTypeId);
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<crv::gui::DeleteMessagesDialog>(), kWait);
    // A later request on the same connection: anything sent by the
    // confirmation has arrived before it.
    QVERIFY(rig_.context()->controller()->sendMessage(history->peerId(), QStringLiteral("after"),
                                                      nullptr, nullptr));
    // That nothing was sent cannot be waited for directly. The text serves as a marker, and the
    // deletion counts are compared once it has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(tl::messages::TLPSendMessage::kTypeId), sends + 1, kWait);
    QCOMPARE(arrivals(DeleteMessages::kTypeId) + arrivals(HideMessages::kTypeId), deletes);
    QVERIFY(!first->isDeleted());
}

// `offered` tells whether the switch for everyone is shown, `everyone` whether the case turns it
// on, and `request` which request must follow. Message 3 with the switch on gives a deletion,
// message 6 with it left alone gives hiding, and incoming message 4 shows no switch and can only
// be hidden.
void TestMsgSelectionActions::deletion_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("everyone");
    QTest::addColumn<quint32>("request");
    QTest::newRow("own, for everyone")
        << 3 << true << true << tl::messages::TLPDeleteMessages::kTypeId;
    QTest::newRow("own, hidden") << 6 << true << false << tl::messages::TLPHideMessages::kTypeId;
    QTest::newRow("incoming") << 4 << false << false << tl::messages::TLPHideMessages::kTypeId;
}

// "Delete Message" asks first; everyone is offered for own messages only, and
// the answer decides between deleting and hiding at the server.
void TestMsgSelectionActions::deletion()
{
    QFETCH(qint32, id);
    QFETCH(bool, offered);
    QFETCH(bool, everyone);
    QFETCH(quint32, request);
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, id);
    QVERIFY(message);
    rig_.menuAt(message);
    QVERIFY(rig_.choose(QStringLiteral("Delete Message")));
    auto* dialog = rig_.waitFor<crv::gui::DeleteMessagesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->everyoneSwitch()->isVisible(), offered);
    // The switch starts off: the row "own, hidden" leaves it untouched and expects the hiding
    // request.
    if (everyone)
        QTest::mouseClick(dialog->everyoneSwitch(), Qt::LeftButton);
    const int before = arrivals(request);
    QVERIFY(rig_.clickBox(true));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(request), before + 1, kWait);
    const auto arrived = rig_.service.sessions->arrivals(request);
    QVERIFY(!arrived.isEmpty());
    // Once the question is answered the list keeps no message from the menu, so a later action
    // cannot pick up this one by mistake.
    QVERIFY(!rig_.content()->menuMessage());
}

// "Copy Text" on three selected messages gives a block per message in id
// order, one empty line apart.
void TestMsgSelectionActions::copyThree()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    // The array is in id order, which is also the order expected in the copied text. The selection
    // below is made in the order 7, 5, 6 to show that the clicks do not decide it.
    HistoryMessage* messages[] = {rig_.visibleMessage(history, 5), rig_.message(history, 6),
                                  rig_.message(history, 7)};
    for (HistoryMessage* message : messages)
        QVERIFY(message && message->block());
    // Selected out of order.
    QVERIFY(selectThenClick(messages[2], {messages[0], messages[1]}));
    // The expected text is built from the messages themselves. Each block has the name and the
    // time on one line and the text below it, and joining with two line breaks leaves one empty
    // line between blocks.
    QStringList blocks;
    for (HistoryMessage* message : messages)
        blocks.append(
            QStringLiteral("%1 (%2)\n%3")
                .arg(message->author()->name(),
                     crv::formatDateTime(message->dateTime(), QStringLiteral("dd.MM.yy hh:mm:ss")),
                     message->text()));
    // Text left from an earlier copy could match the expected one before the action has run.
    QGuiApplication::clipboard()->clear();
    // The menu is opened on one message of the selection, yet the copy has to cover all three.
    rig_.menuAt(messages[1]);
    QVERIFY(rig_.choose(QStringLiteral("Copy Text")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
                              blocks.join(QStringLiteral("\n\n")), kWait);
    // With the selection still there, the next copy would again give the three blocks. After it is
    // dropped, the menu acts on the one message under it, and the result has neither a name nor a
    // time.
    rig_.content()->deselectAction();

    // One message alone: its text.
    rig_.menuAt(messages[0]);
    QVERIFY(rig_.choose(QStringLiteral("Copy Text")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), messages[0]->text(), kWait);
}

// A message still pending offers only local removal, which asks nothing of
// the server and drops its record; a failed one offers resending, which
// sends it again and the server's copy confirms it.
void TestMsgSelectionActions::pendingAndFailed()
{
    using SendMessage = tl::messages::TLPSendMessage;
    History* history = rig_.openFriend(4);
    QVERIFY(history);
    crv::base::Context* context = rig_.context();
    const PeerId peer = history->peerId();
    const auto newest = [history] { return dynamic_cast<HistoryMessage*>(history->lastMessage()); };

    // The update service answers sends itself: its faults hold them back.
    rig_.updates->setFault(SendMessage::kTypeId,
                           testserver::RequestFault{testserver::FaultKind::Silence, 0, {}, -1});
    QVERIFY(context->controller()->sendMessage(peer, QStringLiteral("still on its way"), nullptr,
                                               nullptr));
    // The silence set above keeps the message in this state for as long as the case needs it.
    QTRY_VERIFY_WITH_TIMEOUT(newest() && newest()->isPending() && newest()->block(), kWait);
    HistoryMessage* pending = newest();
    QVERIFY(!pending->isFailed());
    QVERIFY(rig_.visibleMessage(history, pending->id()));
    // The whole list is compared, so an extra entry such as a reply or a forward, which need a
    // message known to the server, would fail here.
    QCOMPARE(rig_.menuAt(pending), QStringList{"Delete Message"});
    const int deletes = arrivals(tl::messages::TLPDeleteMessages::kTypeId) +
                        arrivals(tl::messages::TLPHideMessages::kTypeId);
    // The record exists before the removal. Without this check, the zero expected afterwards could
    // have been there from the start.
    QVERIFY(context->model()->sentMessageFor(pending).randomId != 0);
    QVERIFY(rig_.choose(QStringLiteral("Delete Message")));
    QTRY_VERIFY_WITH_TIMEOUT(pending->isDeleted(), kWait);
    QCOMPARE(context->model()->sentMessageFor(pending).randomId, qint64(0));
    // The removal is immediate: no question is open, unlike in deletion(), because no one else has
    // the message.
    QVERIFY(!rig_.currentHolder());
    QCOMPARE(arrivals(tl::messages::TLPDeleteMessages::kTypeId) +
                 arrivals(tl::messages::TLPHideMessages::kTypeId),
             deletes);

    // Refused once by the server, then answered as usual.
    rig_.updates->setFault(
        SendMessage::kTypeId,
        testserver::RequestFault{testserver::FaultKind::Error, 0,
                                 testserver::objectBytes(tl::TL_errorBadRequest()), 1});
    const QString text = QStringLiteral("refused the first time");
    const int sends = arrivals(SendMessage::kTypeId);
    QVERIFY(context->controller()->sendMessage(peer, text, nullptr, nullptr));
    // The comparison with `pending` keeps the removed message from being taken for the new one
    // while the second text is still on its way into the history.
    QTRY_VERIFY_WITH_TIMEOUT(newest() && newest() != pending && newest()->isFailed(), kWait);
    HistoryMessage* failed = newest();
    QVERIFY(failed->isOutgoing());
    // The refused attempt is counted as one arrival. The resend makes it two, so `sends + 2` below
    // stands for exactly one further attempt.
    QCOMPARE(arrivals(SendMessage::kTypeId), sends + 1);
    QVERIFY(rig_.visibleMessage(history, failed->id()));
    QCOMPARE(rig_.menuAt(failed), (QStringList{"Resend Message", "Delete Message"}));
    crv::gui::ContextMenu* menu = rig_.content()->contextMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
    QVERIFY(!guitest::saveScreenshot(menu, QStringLiteral("msgselection-failed")).isEmpty());
    QVERIFY(rig_.choose(QStringLiteral("Resend Message")));
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(SendMessage::kTypeId), sends + 2, kWait);
    const testserver::ClientItem item =
        rig_.service.sessions->arrivals(SendMessage::kTypeId).last();
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const auto resent = tl::testsupport::readRequest(in).dynamicCast<SendMessage>();
    QVERIFY(resent && resent->content);
    // Each step of the chain gives null when the content is of another kind, so an unexpected
    // request fails the check on `rich` and is not read through a wrong type.
    auto* plain = resent->content->asInputMessageContentText();
    auto* rich = plain && plain->text ? plain->text->asRichText() : nullptr;
    QVERIFY(rich);
    QCOMPARE(crv::base::fromTLstring(rich->text), text);
    // The peer in the request is a new object read from the bytes, so comparing pointers would
    // never match. The serialized forms are compared instead.
    QCOMPARE(chatviewtest::bytesOf(*resent->peer),
             chatviewtest::bytesOf(*history->peer()->inputPeer()));
    // The server's copy confirms it in place.
    QTRY_VERIFY_WITH_TIMEOUT(!failed->isPending(), kWait);
    // The object that failed is the one that was confirmed: it was neither deleted nor replaced,
    // and it now has a positive id from the server and the same text.
    QVERIFY(!failed->isFailed());
    QVERIFY(!failed->isDeleted());
    QVERIFY(failed->id() > 0);
    QCOMPARE(failed->text(), text);
}

// An own message the server holds whose file fails to download shows the
// failure, but offers no resend: the message went out long ago.
void TestMsgSelectionActions::sentFileWithFailedDownload()
{
    using SendMessage = tl::messages::TLPSendMessage;
    const quint64 fileId = rig_.nextFileId();
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        tl::core::TLstring(QStringLiteral("minutes.pdf"))));
    // The server has no file of that id: every part of it is refused.
    History* history = rig_.openWithMedia(
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            tl::core::TLlong(fileId), tl::core::TLlong(5), tl::core::TLint(1700),
            tl::core::TLstring("application/pdf"), tl::core::TLint(4),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(tl::core::TLstring("s")),
            tl::core::TLint(1), attributes, QSharedPointer<tl::TL_documentTypeFile>::create())),
        true);
    QVERIFY(history);
    HistoryMessage* sent = rig_.message(history, 2);
    QVERIFY(sent && sent->isOutgoing() && !sent->isPending() && sent->hasMedia());
    auto* document = dynamic_cast<crv::base::RVDocumentMedia*>(sent->media()->mediaData());
    QVERIFY(document);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The download goes into a temporary folder that is removed at the end of the case. It has to
    // fail, as the server refuses the parts.
    document->download(folder.filePath(QStringLiteral("minutes.pdf")));
    QTRY_VERIFY_WITH_TIMEOUT(document->isFailed() && !document->isDownloading(), kWait);
    // The message takes over the failed state of its file. isFailed() alone therefore does not
    // mean that sending failed, and the offer to resend has to look at more than that.
    QVERIFY(sent->isFailed());

    const int sends = arrivals(SendMessage::kTypeId);
    QVERIFY(rig_.visibleMessage(history, 2));
    const QStringList entries = rig_.menuAt(sent);
    QVERIFY2(!entries.contains(QStringLiteral("Resend Message")), qPrintable(entries.join('|')));
    // Forwarding is still offered, which shows that the menu treats this as an ordinary message
    // held by the server.
    QVERIFY2(entries.contains(QStringLiteral("Forward Message")), qPrintable(entries.join('|')));
    // The controller is asked directly as well, so that the refusal does not depend on the menu
    // hiding the entry.
    QVERIFY(!rig_.context()->controller()->resendMessage(sent));
    QCOMPARE(rig_.message(history, 2), sent);
    QVERIFY(!sent->isDeleted());
    QCOMPARE(arrivals(SendMessage::kTypeId), sends);
}

// A page that brought the server's copy of a pending message first makes
// its echo drop the pending item; the menu opened on it then acts on nothing.
void TestMsgSelectionActions::pendingGoesUnderTheMenu()
{
    History* history = rig_.openFriend(4);
    QVERIFY(history);
    crv::base::RVModel* model = rig_.model();
    const PeerId peer = history->peerId();
    const QString text = QStringLiteral("overtaken by its copy");
    HistoryMessage* pending = sendPending(history, text);
    QVERIFY(pending);
    QCOMPARE(rig_.menuAt(pending), QStringList{"Delete Message"});

    // The conversation has four messages, so this id is free and the copy cannot fall on one of
    // them.
    const qint32 id = 900;
    crv::base::HistoryBaseMessage* server = overtake(history, pending, id, text);
    QVERIFY(server);

    // The count is taken after the overtaking, so whatever comes on top of it would be due to the
    // menu entry alone.
    const int deletes = arrivals(tl::messages::TLPDeleteMessages::kTypeId) +
                        arrivals(tl::messages::TLPHideMessages::kTypeId);
    QVERIFY(rig_.choose(QStringLiteral("Delete Message")));
    QVERIFY(!rig_.content()->menuMessage());
    QVERIFY(!rig_.currentHolder());
    // The copy stands for the same text in the same place. Deleting it in place of the vanished
    // item would remove the real message, so it has to be found untouched.
    QCOMPARE(model->message(crv::base::MessageKey{peer, id}), server);
    QVERIFY(!server->isDeleted());
    QCOMPARE(arrivals(tl::messages::TLPDeleteMessages::kTypeId) +
                 arrivals(tl::messages::TLPHideMessages::kTypeId),
             deletes);
}

// The state of the upload when the menu opens decides its entries: cancelling is offered while
// parts are on their way, and the folder once they are through. Both have to lose their file when
// the item goes.
void TestMsgSelectionActions::pendingFileGoesUnderTheMenu_data()
{
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<QString>("entry");
    QTest::newRow("opened while uploading") << true << QStringLiteral("Cancel Upload");
    QTest::newRow("opened once uploaded") << false << QStringLiteral("Show in Folder..");
}

// The file entries of a menu open on a pending file message whose server
// copy overtakes it act on nothing: the file went with the pending item.
void TestMsgSelectionActions::pendingFileGoesUnderTheMenu()
{
    QFETCH(bool, uploading);
    QFETCH(QString, entry);
    // The guard runs on every way out, also when a check fails halfway. Otherwise the rule that
    // holds file parts would stay at the server and stall uploads in later cases.
    const auto restore = qScopeGuard([this] { releaseParts(); });
    History* history = rig_.openFriend(3);
    QVERIFY(history);
    crv::base::RVModel* model = rig_.model();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryMessage* pending = sendPendingFile(history, folder.filePath("agenda.txt"));
    QVERIFY(pending);
    // The record appears once the upload is finished and the message itself has been sent. Only
    // then is there a random id for overtake() to use.
    const auto sent = [model, pending] { return model->sentMessageFor(pending).randomId != 0; };
    // The parts are released before the menu opens in one row and after it in the other. Both rows
    // reach overtake() in the same state and differ only in the entries that the open menu has.
    if (!uploading) {
        releaseParts();
        QTRY_VERIFY_WITH_TIMEOUT(sent(), kWait);
    }
    const QPoint link = rig_.linkPoint(pending, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    const QStringList entries = rig_.menuAtPoint(link);
    QVERIFY2(entries.contains(entry), qPrintable(entries.join('|')));
    if (uploading) {
        releaseParts();
        QTRY_VERIFY_WITH_TIMEOUT(sent(), kWait);
    }

    crv::base::HistoryBaseMessage* server =
        overtake(history, pending, 902, QStringLiteral("agenda.txt"));
    QVERIFY(server);
    QVERIFY(!rig_.content()->menuMessage());
    urls_.urls.clear();
    QVERIFY(rig_.choose(entry));
    // The entry's action is queued, so it is made to run here. Checked earlier, the list of URLs
    // would be empty whatever the action does.
    QCoreApplication::sendPostedEvents();
    QVERIFY(urls_.urls.isEmpty());
    QCOMPARE(model->message(crv::base::MessageKey{history->peerId(), 902}), server);
    QVERIFY(!server->isDeleted());
}

// A press on a pending file's link, then its server copy overtakes it: the
// button let go there clicks nothing of the pending item.
void TestMsgSelectionActions::pendingFileGoesUnderThePress()
{
    const auto restore = qScopeGuard([this] { releaseParts(); });
    History* history = rig_.openFriend(3);
    QVERIFY(history);
    crv::base::RVModel* model = rig_.model();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryMessage* pending = sendPendingFile(history, folder.filePath("minutes.txt"));
    QVERIFY(pending);
    const QPoint link = rig_.linkPoint(pending, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    // The list has to know the link under the pointer before the press. The move is therefore also
    // sent as an event of its own, and the hover is checked.
    QTest::mouseMove(rig_.content(), link);
    rig_.send(QEvent::MouseMove, link, Qt::NoButton, Qt::NoButton);
    QVERIFY(rig_.content()->hoveredLink());
    // The button stays down while the upload finishes and the item is replaced. The release comes
    // only afterwards, at the same point.
    rig_.send(QEvent::MouseButtonPress, link, Qt::LeftButton);
    releaseParts();
    QTRY_VERIFY_WITH_TIMEOUT(model->sentMessageFor(pending).randomId != 0, kWait);

    crv::base::HistoryBaseMessage* server =
        overtake(history, pending, 903, QStringLiteral("minutes.txt"));
    QVERIFY(server);
    rig_.send(QEvent::MouseButtonRelease, link, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(model->message(crv::base::MessageKey{history->peerId(), 903}), server);
    QVERIFY(!server->isDeleted());
    // A click on the old link could also have ended in a dialog, so none may be open.
    QVERIFY(!QApplication::activeModalWidget());
}

// Null means that the file could not be written or that no uploading item was shown in time. The
// file must stay on disk while the upload runs, so callers keep its temporary folder until the end
// of the case. They also have to call releaseParts() in the end, for which they use a scope guard.
HistoryMessage* TestMsgSelectionActions::sendPendingFile(History* history, const QString& path)
{
    using SendMessage = tl::messages::TLPSendMessage;
    QFile file(path);
    // A short write counts as failure too, and closing the file afterwards brings the 4096 bytes
    // to the disk before the upload reads them.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'a')) != 4096)
        return nullptr;
    file.close();
    // Both rules are set before the task is added. The first keeps the upload from finishing, and
    // the second keeps the message pending after the parts have been let through.
    rig_.service.sessions->setRule(testserver::UploadStore::kSaveFilePart,
                                   testserver::RequestRule(testserver::Reply::Hold));
    rig_.updates->setFault(SendMessage::kTypeId,
                           testserver::RequestFault{testserver::FaultKind::Silence, 0, {}, -1});
    crv::FileTaskPtr task(new crv::FilesUploadTask(rig_.context(), history->peerId(), {path},
                                                   crv::FilesUploadTask::Files));
    crv::FileTasksManager::instance()->addTask(task);
    HistoryMessage* pending = nullptr;
    // The last item may still be an older message with neither media nor upload, so each step is
    // tested before the next one uses it.
    const auto shown = [&] {
        pending = dynamic_cast<HistoryMessage*>(history->lastMessage());
        return pending && pending->isPending() && pending->media() && pending->block() &&
               pending->media()->mediaData() && pending->media()->mediaData()->isUploading();
    };
    if (!QTest::qWaitFor(shown, kWait))
        return nullptr;
    return rig_.visibleMessage(history, pending->id());
}

// The rule is changed before the held parts are let go. In the other order, a part sent in
// response to the first answers could be held again, and the upload would never finish.
void TestMsgSelectionActions::releaseParts()
{
    rig_.service.sessions->setRule(testserver::UploadStore::kSaveFilePart,
                                   testserver::RequestRule());
    rig_.service.sessions->releaseHeld();
}

// The pointer and a text selection on a pending message that its server
// copy overtakes let go of it: moving on, copying and clicking touch nothing
// of the dropped item.
void TestMsgSelectionActions::pendingGoesUnderThePointer()
{
    History* history = rig_.openFriend(4);
    QVERIFY(history);
    HistoryContent* content = rig_.content();
    const QString text = QStringLiteral("overtaken while its words are being chosen");
    HistoryMessage* pending = sendPending(history, text);
    QVERIFY(pending);
    const QPoint start = rig_.textPoint(pending, 2, 0);
    const QPoint along = rig_.textPoint(pending, 60, 0);
    // A move, a press, a move with the button held and a release make up the drag that selects
    // text. The second move carries the left button, as without it the list would see mere
    // hovering.
    rig_.send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    rig_.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    rig_.send(QEvent::MouseMove, along, Qt::NoButton, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, along, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->textItem(), pending);
    QVERIFY(!content->selectedText().isEmpty());
    QCOMPARE(content->hoveredItem(), static_cast<crv::base::HistoryItem*>(pending));

    // The pointer is converted while the item still exists. From overtake() on, it serves for
    // comparing addresses only.
    const auto* gone = static_cast<const crv::base::HistoryItem*>(pending);
    crv::base::HistoryBaseMessage* server = overtake(history, pending, 901, text);
    QVERIFY(server);
    QVERIFY(!content->textItem());
    QVERIFY(content->selectedText().isEmpty());
    QVERIFY(content->hoveredItem() != gone);

    // The known text shows whether the copy wrote anything: with no selection left, the shortcut
    // must not replace it, not even with an empty string.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    HistoryMessage* first = rig_.message(history, 1);
    QVERIFY(first && first->block());
    const QPoint elsewhere = rig_.bubblePoint(first, 0.5);
    rig_.send(QEvent::MouseMove, elsewhere, Qt::NoButton, Qt::NoButton);
    // Moving to another message and clicking makes the list leave the item it hovered before,
    // which is where a kept pointer to the dropped item would be used.
    QTest::mouseClick(content, Qt::LeftButton, {}, elsewhere);
    QVERIFY(content->hoveredItem() != gone);
    QVERIFY(!content->textItem());
}

// A history cleared elsewhere while another screen is shown takes the
// selection with it: back in the chat, no bar offers the messages that went.
// A jump far back drops the newest messages from the list and a jump to
// the bottom brings them back: the selection and its bar go along, and the
// bar's actions still act on the selected messages.
void TestMsgSelectionActions::selectionOutlivesAJump()
{
    History* history = rig_.openFriend(300);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 298);
    HistoryMessage* second = rig_.message(history, 299);
    QVERIFY(first && second);
    HistoryContent* content = rig_.content();
    QVERIFY(selectThenClick(second, {first}));

    // The jump goes from the end of 300 messages to near the start. The list then loads another
    // range, and the checks below make sure that message 298 has really left it.
    content->showMessage(3);
    QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(3) && content->isMessageVisible(3), kWait);
    QVERIFY(!history->isLoadedId(298));
    QVERIFY(rig_.settle(history));
    crv::gui::FlatButton* button = rig_.view()->selectionBar()->forwardButton();
    // The selection is counted while its messages are not in the list at all, so it cannot depend
    // on their being laid out.
    QCOMPARE(content->selection().size(), 2);
    QVERIFY(button->isVisible());

    rig_.view()->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(history->isLoadedId(299) && content->isMessageVisible(299), kWait);
    QVERIFY(rig_.settle(history));
    // The message is looked up again after the return and not taken from the old pointer, as the
    // selection has to hold the item that is now shown.
    HistoryMessage* shown = rig_.message(history, 299);
    QVERIFY(shown && shown->block());
    QCOMPARE(content->selection().size(), 2);
    QVERIFY(content->selection().contains(shown));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(content->selection().isEmpty());
    const auto* both =
        dynamic_cast<crv::base::ForwardMessagesCallback*>(rig_.context()->peerClickCallback());
    QVERIFY(both);
    QCOMPARE(both->keys(),
             (QList<crv::base::MessageKey>{{history->peerId(), 298}, {history->peerId(), 299}}));
    // A callback left waiting would take the next clicked peer as the target of this forward in a
    // later case.
    rig_.context()->resetPeerClickCallback();
}

// The clearing reaches the chat while the home screen is in front of it. The selection has to be
// dropped even so, and it is checked after returning, when a stale bar would become visible.
void TestMsgSelectionActions::clearedWhileAway()
{
    using crv::gui::MainWindow;
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 8);
    HistoryMessage* second = rig_.message(history, 9);
    QVERIFY(first && second);
    HistoryContent* content = rig_.content();
    QVERIFY(selectThenClick(second, {first}));

    // The window builds a screen through the maker registered for it, so one is given for the home
    // screen before switching to it.
    MainWindow::setScreenMaker(MainWindow::ScreenHome,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new crv::gui::HomeScreen(window, context);
                               });
    // The window and the maker outlive the case. Both are put back even if a check fails, or the
    // following cases would run with the home screen in front.
    const auto restore = qScopeGuard([this] {
        rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
        MainWindow::setScreenMaker(MainWindow::ScreenHome, {});
    });
    rig_.window()->setCurrentScreen(MainWindow::ScreenHome);
    QCOMPARE(rig_.window()->currentScreenId(), int(MainWindow::ScreenHome));
    crv::base::Context* context = rig_.context();
    context->userUpdatesHandler()->applyUpdate(
        QSharedPointer<tl::updates::TL_userUpdateDeleteHistory>::create(
            msgrig::TLint(context->organizationId()),
            msgrig::userPeer(qint32(history->peerId().id)), msgrig::TLint(12), msgrig::TLint(0),
            msgrig::TLint(0)));
    // Losing their blocks shows that the messages have left the layout, so the update has taken
    // effect before the chat is shown again.
    QVERIFY(!first->block() && !second->block());

    rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen()->isAnimationStopped(), kWait);
    QVERIFY(content->selection().isEmpty());
    QVERIFY(!rig_.view()->selectionBar()->forwardButton()->isVisible());
}

// "Open in the Default Viewer" on a downloaded image hands its cached file
// to the desktop.
void TestMsgSelectionActions::openPhoto()
{
    History* history = rig_.openWithDocument(3);
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, 2);
    QVERIFY(message);
    const QPoint link = rig_.linkPoint(message, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    QCOMPARE(rig_.menuAtPoint(link).value(0), QStringLiteral("Open in the Default Viewer"));
    urls_.urls.clear();
    QVERIFY(rig_.choose(QStringLiteral("Open in the Default Viewer")));
    // Exactly one URL is expected, so a viewer started twice would fail as well.
    QTRY_COMPARE_WITH_TIMEOUT(urls_.urls.size(), 1, kWait);
    QVERIFY(urls_.urls.first().isLocalFile());
    const auto* document =
        dynamic_cast<const crv::base::RVDocumentMedia*>(message->media()->mediaData());
    QVERIFY(document);
    // The cache finds files by document id. The path is asked from it, so the case does not depend
    // on where cached files are kept.
    QCOMPARE(urls_.urls.first().toLocalFile(),
             rig_.context()->dataCache()->location(quint64(document->id())));
}

// A program sent under a picture's type goes to the desktop from "Open in
// the Default Viewer" only once the user agrees.
void TestMsgSelectionActions::openProgramAsksFirst()
{
    const quint64 fileId = rig_.nextFileId();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("x.desktop"));
    QFile file(path);
    const QByteArray bytes("[Desktop Entry]\nExec=sh\n");
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // The file is made known to the cache under the id that the message will carry, before the
    // conversation is opened. The document then counts as downloaded and the menu can offer to
    // open it.
    rig_.context()->dataCache()->setLocation(fileId, path);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        tl::core::TLstring(QStringLiteral("x.desktop"))));
    // The message claims the type of a picture while its name and its contents are those of a
    // launcher. The declared size is that of the real bytes, so the cached file matches the
    // message.
    History* history = rig_.openWithMedia(
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            tl::core::TLlong(fileId), tl::core::TLlong(5), tl::core::TLint(1700),
            tl::core::TLstring("image/png"), tl::core::TLint(qint32(bytes.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(tl::core::TLstring("s")),
            tl::core::TLint(1), attributes, QSharedPointer<tl::TL_documentTypeFile>::create())));
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, 2);
    QVERIFY(message);
    const QPoint link = rig_.linkPoint(message, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    // The entry is the same as for a real picture, so the difference has to be made when it is
    // chosen.
    QCOMPARE(rig_.menuAtPoint(link).value(0), QStringLiteral("Open in the Default Viewer"));
    urls_.urls.clear();
    QVERIFY(rig_.choose(QStringLiteral("Open in the Default Viewer")));
    // Other boxes may be up: the question is found by its text.
    const auto question = [this]() -> crv::gui::MessageBox* {
        for (auto* box : rig_.window()->findChildren<crv::gui::MessageBox*>()) {
            if (box->text().text.startsWith(
                    QStringLiteral("\"x.desktop\" is a program or a script")))
                return box;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
    // The question is on screen and nothing has been handed over yet, so the desktop does not get
    // the file ahead of the answer.
    QVERIFY(urls_.urls.isEmpty());
    QVERIFY(question()->onAccept());
    // After the agreement the desktop gets the very file that was cached, and gets it once.
    QCOMPARE(urls_.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(chatviewtest::closeBoxes(rig_.window()));
}

// `history` must not be null: it receives the conversation, and receives null when that could not
// be opened. If caching the file fails, it is left as it was, so callers start it at nullptr. The
// file is cached before the conversation is opened, so that the entries for a downloaded file are
// offered.
HistoryMessage* TestMsgSelectionActions::cachedFileMessage(const QString& name, History** history)
{
    const quint64 fileId = rig_.nextFileId();
    const QByteArray bytes("minutes of the meeting\n");
    if (!rig_.cacheFile(fileId, bytes))
        return nullptr;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(tl::core::TLstring(name)));
    *history = rig_.openWithMedia(
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            tl::core::TLlong(fileId), tl::core::TLlong(5), tl::core::TLint(1700),
            tl::core::TLstring("image/png"), tl::core::TLint(qint32(bytes.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(tl::core::TLstring("s")),
            tl::core::TLint(1), attributes, QSharedPointer<tl::TL_documentTypeFile>::create())));
    return *history ? rig_.visibleMessage(*history, 2) : nullptr;
}

// Each row names an entry and what happens to the file while the menu is open: "delete" removes
// the message, "empty" edits it to plain text, and "keyboard" puts buttons where the file was.
void TestMsgSelectionActions::fileDeletedUnderTheMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("change");
    const QString open = QStringLiteral("Open in the Default Viewer");
    QTest::newRow("open") << open << QStringLiteral("delete");
    QTest::newRow("save") << QStringLiteral("Save Document As..") << QStringLiteral("delete");
    QTest::newRow("folder") << QStringLiteral("Show in Folder..") << QStringLiteral("delete");
    QTest::newRow("open, edited away") << open << QStringLiteral("empty");
    QTest::newRow("open, keyboard in its place") << open << QStringLiteral("keyboard");
    QTest::newRow("save, keyboard in its place")
        << QStringLiteral("Save Document As..") << QStringLiteral("keyboard");
}

// The file entries of a menu open on a file that the other side deletes, or
// edits away, act on nothing: the file went from its message.
void TestMsgSelectionActions::fileDeletedUnderTheMenu()
{
    QFETCH(QString, entry);
    QFETCH(QString, change);
    History* history = nullptr;
    HistoryMessage* message = cachedFileMessage(QStringLiteral("minutes.png"), &history);
    QVERIFY(message);
    const QPoint link = rig_.linkPoint(message, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    // The entry has to be there while the file still is. Otherwise the case would pass without
    // having tested anything.
    QVERIFY(rig_.menuAtPoint(link).contains(entry));

    if (change == QLatin1String("delete")) {
        pushDelete(history, 2);
        QTRY_VERIFY_WITH_TIMEOUT(message->isDeleted(), kWait);
    } else {
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        update->organizationId_ = msgrig::TLint(chatviewtest::kOrganization);
        update->peer = msgrig::userPeer(qint32(history->peerId().id));
        update->messageId = msgrig::TLint(2);
        update->newText = msgrig::richText(QStringLiteral("no file after all"));
        update->newMedia = QSharedPointer<tl::TL_messageMediaEmpty>::create();
        // With a keyboard the message still has media, but of another kind. An action that only
        // asked whether there is any media would then treat the buttons as a file.
        if (change == QLatin1String("keyboard")) {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> buttons;
            buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
                msgrig::TLint(1), tl::core::TLstring("Yes"), tl::core::TLstring()));
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
            rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
            update->newMedia = QSharedPointer<tl::TL_messageMediaKeyboard>::create(
                QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
        }
        rig_.updates->appendUser(chatviewtest::kOrganization, update);
        QTRY_VERIFY_WITH_TIMEOUT(message->isEdited(), kWait);
    }
    // Both outcomes are allowed: no media at all, or media that is not a document.
    QVERIFY(!message->media() || message->media()->type() != crv::base::HistoryMedia::Document);
    urls_.urls.clear();
    QVERIFY(rig_.choose(entry));
    QCoreApplication::sendPostedEvents();
    QVERIFY(urls_.urls.isEmpty());
    // Saving would show up as a dialog and not as a URL, so both signs are checked for each row.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(chatviewtest::closeBoxes(rig_.window()));
}

// A press on a file's link, then an edit puts buttons in place of the file:
// the button let go there opens nothing of the file that went, even before
// the list hears of the edit.
void TestMsgSelectionActions::fileEditedAwayUnderThePress()
{
    History* history = nullptr;
    HistoryMessage* message = cachedFileMessage(QStringLiteral("notes.png"), &history);
    QVERIFY(message);
    const QPoint link = rig_.linkPoint(message, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    QTest::mouseMove(rig_.content(), link);
    rig_.send(QEvent::MouseMove, link, Qt::NoButton, Qt::NoButton);
    QVERIFY(rig_.content()->hoveredLink());
    rig_.send(QEvent::MouseButtonPress, link, Qt::LeftButton);

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> buttons;
    buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
        msgrig::TLint(1), tl::core::TLstring("Yes"), tl::core::TLstring()));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
    rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
    auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
    update->organizationId_ = msgrig::TLint(chatviewtest::kOrganization);
    update->peer = msgrig::userPeer(qint32(history->peerId().id));
    update->messageId = msgrig::TLint(2);
    update->newText = msgrig::richText(QStringLiteral("buttons instead"));
    update->newMedia = QSharedPointer<tl::TL_messageMediaKeyboard>::create(
        QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
    // Applied directly, the edit is in the model at once and no events are processed before the
    // release below. Sent through the server, it would need a wait, during which the list could
    // already have dropped the link.
    rig_.context()->userUpdatesHandler()->applyUpdate(update);
    QVERIFY(message->isEdited());
    QCOMPARE(message->media()->type(), crv::base::HistoryMedia::InlineKeyboard);

    urls_.urls.clear();
    rig_.send(QEvent::MouseButtonRelease, link, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendPostedEvents();
    QVERIFY(urls_.urls.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

// The link can lose its file in two ways: the item itself goes, or the item stays and its media is
// replaced. Each row takes one of them.
void TestMsgSelectionActions::pressedFileGoesAfterThePointerLeft_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("pending item overtaken") << QStringLiteral("overtaken");
    QTest::newRow("edited away") << QStringLiteral("keyboard");
}

// A press on a file's link, the pointer moves on to another message with
// the button held, then the file's item goes or its file is edited away: the
// press lets go of the link as when the pointer had stayed.
void TestMsgSelectionActions::pressedFileGoesAfterThePointerLeft()
{
    QFETCH(QString, change);
    // The guard is set for both rows. In the row without an upload there is nothing held, and
    // releasing leaves the rule for file parts at its default.
    const auto restore = qScopeGuard([this] { releaseParts(); });
    const bool overtaken = change == QLatin1String("overtaken");
    History* history = nullptr;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryMessage* message = nullptr;
    if (overtaken) {
        history = rig_.openFriend(3);
        QVERIFY(history);
        message = sendPendingFile(history, folder.filePath("slides.txt"));
    } else {
        message = cachedFileMessage(QStringLiteral("sketch.png"), &history);
    }
    QVERIFY(message);
    HistoryMessage* other = rig_.message(history, 1);
    QVERIFY(other && other->block() && other != message);
    HistoryContent* content = rig_.content();
    const QPoint link = rig_.linkPoint(message, crv::base::DocumentLinkType);
    QVERIFY(!link.isNull());
    QTest::mouseMove(content, link);
    rig_.send(QEvent::MouseMove, link, Qt::NoButton, Qt::NoButton);
    QVERIFY(content->hoveredLink());
    rig_.send(QEvent::MouseButtonPress, link, Qt::LeftButton);
    QVERIFY(content->pressedLink());
    const QPoint elsewhere = rig_.bubblePoint(other, 0.5);
    // The move carries the held button. The hover goes over to the other message while the pressed
    // link stays with the first, so clearing the hovered link alone would not be enough.
    rig_.send(QEvent::MouseMove, elsewhere, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(content->hoveredItem(), static_cast<crv::base::HistoryItem*>(other));
    QVERIFY(content->pressedLink());

    if (overtaken) {
        releaseParts();
        crv::base::RVModel* model = rig_.model();
        QTRY_VERIFY_WITH_TIMEOUT(model->sentMessageFor(message).randomId != 0, kWait);
        QVERIFY(overtake(history, message, 904, QStringLiteral("slides.txt")));
    } else {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> buttons;
        buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
            msgrig::TLint(1), tl::core::TLstring("Yes"), tl::core::TLstring()));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
        rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        update->organizationId_ = msgrig::TLint(chatviewtest::kOrganization);
        update->peer = msgrig::userPeer(qint32(history->peerId().id));
        update->messageId = msgrig::TLint(2);
        update->newText = msgrig::richText(QStringLiteral("buttons instead"));
        update->newMedia = QSharedPointer<tl::TL_messageMediaKeyboard>::create(
            QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
        rig_.context()->userUpdatesHandler()->applyUpdate(update);
        QCOMPARE(message->media()->type(), crv::base::HistoryMedia::InlineKeyboard);
    }
    // The press is checked before the release, as the list must already have let go of the link
    // when its file went.
    QVERIFY(!content->pressedLink());

    urls_.urls.clear();
    // The release happens over the other message, so neither that message nor the lost file may
    // react to it.
    rig_.send(QEvent::MouseButtonRelease, elsewhere, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendPostedEvents();
    QVERIFY(urls_.urls.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

// A click on the empty-chat picture plays the built-in sound; a click
// beside it stays silent.
void TestMsgSelectionActions::emptyChatSound()
{
    crv::base::RVPeerData* peer = rig_.friendWith(0);
    History* history = rig_.historyOf(peer);
    // The friend has no messages, and marking the history as loaded tells the list that none are
    // to come. It can then show the picture for an empty chat.
    history->setLoaded();
    rig_.open(peer);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->history() == history && rig_.view()->isAnimationStopped(),
                             kWait);
    HistoryContent* content = rig_.content();
    QTRY_VERIFY_WITH_TIMEOUT(history->isEmpty() && !history->lastMessage(), kWait);
    std::unique_ptr<testsupport::MonitorRecording> recording = pulse_.recordMonitor("speaker");
    QVERIFY(recording && recording->started());
    // Some frames have to arrive before the clicks, which shows that the recording is running.
    // Silence from a recorder that had not started would prove nothing.
    QVERIFY(recording->waitForFrames(4800, kWait));
    const QPoint centre = content->rect().center();
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(4, 4));
    // The wait counts from the frames present at that moment, so the stretch after the click in
    // the corner is recorded before it is judged.
    QVERIFY(recording->waitForFrames(recording->frames() + 24000, kWait));
    // This is the boundary between the silent part and the rest. It is counted in samples, like
    // the vector itself, and not in frames, so the number of channels does not matter when it is
    // used as an offset.
    const qsizetype quiet = qsizetype(recording->samples().size());
    QVERIFY(testsupport::peakOf(recording->samples().data(), quiet) < 200);
    QTest::mouseClick(content, Qt::LeftButton, {}, centre);
    QVERIFY(recording->waitForFrames(recording->frames() + 48000, kWait));
    const std::vector<int16_t>& samples = recording->samples();
    // Only what was recorded after the boundary is measured. The wide gap between the limits of
    // 200 and 1000 keeps faint noise from passing for the sound.
    QVERIFY(testsupport::peakOf(samples.data() + quiet, qsizetype(samples.size()) - quiet) > 1000);
}

int main(int argc, char** argv)
{
    // The test classes with Q_OBJECT are defined in this source and not in a header, so the
    // generated .moc is included at the end, after both of them.
    return chatviewtest::runWithWindowManager<TestMsgSelectionActions>(argc, argv);
}

#include "tst_msgselectionactions.moc"
