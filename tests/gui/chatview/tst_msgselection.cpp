// The message list under the pointer and the keyboard: text selection by
// character, word and paragraph, message selection by click and drag with
// auto-scroll, the context menu's entries and the selection bar, on the real
// main screen signed in at the loopback test server.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/context/contextcontroller.h"
#include "base/history/draft.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/filemedia.h"
#include "base/model/rvchat.h"
#include "config/appsettings.h"
#include "config/defaults.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/chatview/historyselectionbar.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/messageinput.h"
#include "gui/historylinks/historylinks.h"
#include "gui/lists/modelusers.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textbutton.h"
#include "gui/widgets/textinput.h"
#include "gui/windows/overlaylayer.h"
#include "tests/gui/chatview/msgselectionrig.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTemporaryDir>

using chatviewtest::kWait;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::base::HistoryMessage;
using crv::gui::HistoryContent;
using msgselectiontest::MenuRig;

// Drives the real message list with synthetic mouse and key events and reads the outcome back from
// its state: text selection, selected messages, drag mode, menu entries and the selection bar. The
// usual path is to open a conversation through the rig, make a message visible, turn a place in it
// into a widget point, send events there and compare. One rig serves the whole run, so init
// prepares it ahead of a test and cleanup removes what a test may leave behind. Because the tests
// share one list widget, a selection or an open menu is state that a test has to reckon with.
class TestMsgSelection : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the tests. If the rig can't start, QVERIFY2 prints its reason and Qt
    // Test runs none of the test functions.
    void initTestCase()
    {
        // The models are registered before the rig starts and unregistered only after it has
        // stopped, so they are there for as long as the rig runs. Keep the two orders mirrored.
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        // One fixed size for the whole run keeps bubble widths and line breaks from differing
        // between tests, which matters because events are aimed at points inside the laid-out
        // text.
        rig_.window()->resize(1000, 700);
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::unregisterContextModels();
    }
    // Qt Test calls this before each data row, not just before each test function. A failed check
    // here skips that row's body.
    void init() { QVERIFY(rig_.prepareCase()); }
    // Runs after each row, also when a failed check has made the test return early. That is why
    // the open menu and the faults are cleared here and not at the end of the tests: the silent
    // send set up in menuEntries would otherwise hold back messages of later rows.
    void cleanup()
    {
        rig_.closeMenu();
        rig_.updates->clearFaults();
    }

    void characterWordAndParagraph();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void dragStartsMessageSelection_data();
    void dragStartsMessageSelection();
    void autoScroll_data();
    void autoScroll();
    void clicksToggleWhileSelected();
    void menuEntries_data();
    void menuEntries();
    void fileEntries_data();
    void fileEntries();
    void transferEntries_data();
    void transferEntries();
    void selectionBar();
    void selectionBarAfterReturning();
    void escapeCancelsTheSelectionFirst();
    void escapeEndsTheRecipientChoiceFirst_data();
    void escapeEndsTheRecipientChoiceFirst();

private:
    MenuRig rig_;
    // Holds the file that transferEntries uploads. As a member it outlives the test function, so
    // the file isn't pulled away from an upload task that is still around when the function
    // returns. The directory is removed with the test object.
    QTemporaryDir files_;
};

// A drag inside the text selects characters, a double click a word, a
// press soon after it the paragraph; presses right after the triple click
// are ignored, and Ctrl+C copies the selection.
void TestMsgSelection::characterWordAndParagraph()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* message = rig_.visibleMessage(history, 10);
    QVERIFY(message);
    HistoryContent* content = rig_.content();
    // Three points ever further into the text. The start has to fall on the first character, since
    // the selection is later compared with the beginning of the message, and the third has to take
    // in more characters than the second.
    const QPoint start = rig_.textPoint(message, 2, 0);
    const QPoint partway = rig_.textPoint(message, 40, 0);
    const QPoint along = rig_.textPoint(message, 90, 0);

    // The selection follows the pointer on and back again.
    rig_.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // As in real Qt events, a move names no button of its own and lists the held one in the last
    // argument; a release does the reverse. Without the held button the move would be plain
    // hovering and not a drag.
    rig_.send(QEvent::MouseMove, partway, Qt::NoButton, Qt::LeftButton);
    const QString first = content->selectedText();
    QVERIFY2(first.size() > 1, qPrintable(first));
    rig_.send(QEvent::MouseMove, along, Qt::NoButton, Qt::LeftButton);
    const QString characters = content->selectedText();
    QVERIFY2(characters.size() > first.size() && characters.startsWith(first),
             qPrintable(characters));
    // Going back must shrink the selection to exactly what it was at this point before, so the end
    // follows the pointer and doesn't just grow.
    rig_.send(QEvent::MouseMove, partway, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(content->selectedText(), first);
    rig_.send(QEvent::MouseMove, along, Qt::NoButton, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, along, Qt::LeftButton, Qt::NoButton);
    // The text selection survives the release. Mode 1 stands for characters, 2 for a word and 3
    // for a paragraph. The two checks on the drag mode and the message selection show that
    // selecting text inside one bubble hasn't begun to select messages as well.
    QCOMPARE(content->textItem(), message);
    QCOMPARE(content->textSelectionMode(), 1);
    QCOMPARE(content->selectedText(), characters);
    QVERIFY(message->text().startsWith(characters));
    QCOMPARE(content->dragMode(), 0);
    QVERIFY(content->selection().isEmpty());
    QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), characters);

    // The word "lorem" past the message number.
    const QPoint word = rig_.textPoint(message, 30, 0);
    // Qt delivers a double click as press, release, double click, release, so the full sequence is
    // sent and the widget sees the first click too.
    rig_.send(QEvent::MouseButtonPress, word, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
    rig_.send(QEvent::MouseButtonDblClick, word, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->textSelectionMode(), 2);
    // Trimmed first, so that a space taken along at the edge of the word doesn't count. A space
    // left inside would mean that more than one word was selected.
    const QString chosen = content->selectedText().trimmed();
    QVERIFY2(!chosen.isEmpty() && !chosen.contains(QLatin1Char(' ')), qPrintable(chosen));
    QVERIFY(message->text().contains(chosen));

    // The application clock runs on fake time from the triple click on.
    guitest::FakeAnimationClock clock;
    // Qt has no event for a triple click. The third click arrives as an ordinary press, and the
    // list has to recognise it by how soon it follows the double click, at the same point.
    rig_.send(QEvent::MouseButtonPress, word, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->textSelectionMode(), 3);
    QCOMPARE(content->selectedText().trimmed(), message->text().trimmed());

    // Up to the end of the interval after the triple click, presses and
    // double clicks change nothing.
    const qint64 interval = qint64(QApplication::doubleClickInterval() * 1.5);
    // The interval is one and a half times the double click time, cut to whole milliseconds: 400
    // gives 600. Skipping exactly that far lands on the last moment at which presses are still
    // ignored; the single millisecond skipped further down, to 601, crosses the border.
    clock.skip(interval);
    // Sent at the start of the text and not at the word, so that a press wrongly taken into
    // account would replace the paragraph selection and show up in the checks.
    rig_.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    rig_.send(QEvent::MouseButtonDblClick, start, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->textSelectionMode(), 3);
    QCOMPARE(content->selectedText().trimmed(), message->text().trimmed());
    QVERIFY(
        !guitest::saveScreenshot(rig_.view(), QStringLiteral("msgselection-paragraph")).isEmpty());
    // Once it has passed, a press starts afresh.
    clock.skip(1);
    rig_.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    rig_.send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    // A press without a move begins a character selection of no length: the mode is back to 1 and
    // the text is empty.
    QCOMPARE(content->textSelectionMode(), 1);
    QVERIFY(content->selectedText().isEmpty());
}

// The first two rows sit on both sides of the border: with a limit of 15, a move of 15 px doesn't
// start a drag and one of 16 px does. The distance is strictly greater than the limit, and it
// grows with the interface scale. The last row ignores dy, as it moves to the next message.
void TestMsgSelection::dragStartsMessageSelection_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("toNext");
    QTest::addColumn<bool>("drags");
    const int limit = crv::gui::scaled(15, crv::gui::style.scale);
    QTest::newRow("beside the bubble, within the distance") << true << limit << false << false;
    QTest::newRow("beside the bubble, past the distance") << true << limit + 1 << false << true;
    // The same distance as in the row above, but the press is inside the bubble, where a move
    // selects text. Only leaving the message turns it into a message selection, which the next row
    // covers.
    QTest::newRow("inside the bubble, past the distance") << false << limit + 1 << false << false;
    QTest::newRow("onto the next message") << false << 0 << true << true;
}

// Moving the pressed mouse far enough, or onto another item, selects the
// messages it covers, unless it selects text inside the pressed bubble; a
// drag that starts on a selected message removes them.
void TestMsgSelection::dragStartsMessageSelection()
{
    QFETCH(bool, beside);
    QFETCH(int, dy);
    QFETCH(bool, toNext);
    QFETCH(bool, drags);
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 5);
    QVERIFY(first);
    HistoryMessage* second = rig_.message(history, 6);
    QVERIFY(second);
    HistoryContent* content = rig_.content();
    // Counts the signals as well as the end state, so a selection that was made and dropped again
    // within the drag can't pass for one that never began.
    QSignalSpy changed(content, &HistoryContent::selectionChanged);
    // From the bubble's top, so that a move down stays on the same message;
    // the incoming bubble lies on the left.
    QPoint from = rig_.bubblePoint(first, 0.1);
    // Four pixels from the right edge is clear of an incoming bubble but still in the message's
    // row, which the next check confirms. The press must hit the item without hitting its text.
    if (beside)
        from.setX(content->width() - 4);
    QVERIFY(rig_.itemAtWidget(from) == first);
    const QPoint to = toNext ? rig_.bubblePoint(second, 0.5) : from + QPoint(0, dy);
    // Should the move end on another message, that alone would start a drag and the distance rows
    // would no longer test the distance.
    if (!toNext)
        QVERIFY(rig_.itemAtWidget(to) == first);
    rig_.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    rig_.send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    // Drag mode 0 means no message drag, 1 adds the covered messages to the selection and 2 takes
    // them out.
    QCOMPARE(content->dragMode(), drags ? 1 : 0);
    rig_.send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->dragMode(), 0);
    if (!drags) {
        QVERIFY(content->selection().isEmpty());
        QVERIFY(changed.isEmpty());
        return;
    }
    QVERIFY(content->selection().contains(first));
    // A drag that stays on the pressed message selects that one alone; reaching the next one
    // selects both.
    QCOMPARE(content->selection().contains(second), toNext);
    // A press inside the bubble may have begun a text selection. Once messages are being selected,
    // no item may hold one any more.
    QVERIFY(content->textItem() == nullptr);
    QVERIFY(!changed.isEmpty());

    // Started on a selected message, the drag takes the covered ones out.
    rig_.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // In the row past the distance only the first message is selected by now, in the last row both
    // are. The drag covers both messages either way, so it must end with an empty selection even
    // where the second was never in it.
    rig_.send(QEvent::MouseMove, rig_.bubblePoint(second, 0.5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(content->dragMode(), 2);
    rig_.send(QEvent::MouseButtonRelease, rig_.bubblePoint(second, 0.5), Qt::LeftButton,
              Qt::NoButton);
    QVERIFY(content->selection().isEmpty());
}

void TestMsgSelection::autoScroll_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("step");
    // The divisor for the distance, not a quarter itself. With a divisor of 4 and a limit of 20,
    // 40 px give a step of 10, while 600 px would give 150 and are held at 20.
    const int quarter = crv::gui::scaled(4, crv::gui::style.scale);
    const int limit = int(20 * crv::gui::style.scale + 0.5f);
    QTest::newRow("40 px below") << 40 << std::min(limit, 40 / quarter);
    // Here 2 divided by 4 is 0 in whole numbers, yet the expected step is 1: outside the viewport
    // the list moves by at least one pixel per tick.
    QTest::newRow("just below") << 2 << 1;
    QTest::newRow("far below") << 600 << limit;
    QTest::newRow("40 px above") << -40 << -std::min(limit, 40 / quarter);
    QTest::newRow("far above") << -600 << -limit;
    // The offset is only a marker. The test swaps it for the middle of the viewport, where no
    // scrolling is expected.
    QTest::newRow("inside") << -100000 << 0;
}

// A drag beyond the viewport scrolls by a quarter of the distance on every
// 10 ms tick, never by more than 20 px times the scale.
void TestMsgSelection::autoScroll()
{
    QFETCH(int, offset);
    QFETCH(int, step);
    // Eighty messages with number 60 in view leave room to scroll both ways. Near either end the
    // scroll bar would cut the step short and the comparison would fail.
    History* history = rig_.openFriend(80);
    QVERIFY(history);
    HistoryMessage* middle = rig_.visibleMessage(history, 60);
    QVERIFY(middle);
    HistoryContent* content = rig_.content();
    const int value = rig_.bar()->value();
    const int viewport = rig_.viewportHeight();
    const QPoint from = rig_.bubblePoint(middle, 0.5);
    // Points are in the coordinates of the whole list, in which the viewport spans from the scroll
    // value to the value plus its height. With a value of 3000 and a height of 500, an offset of
    // 40 gives 3540 and one of -40 gives 2960.
    QPoint to(from.x(), offset > 0 ? value + viewport + offset : value + offset);
    if (offset == -100000)
        to.setY(value + viewport / 2);
    rig_.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    HistoryMessage* next = rig_.message(history, 61);
    QVERIFY(next);
    // This first move, onto another item, starts the message drag. The next one leaves the
    // viewport with the drag already running, so the step it sets belongs to a message selection.
    rig_.send(QEvent::MouseMove, rig_.bubblePoint(next, 0.5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(content->dragMode(), 1);
    rig_.send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(content->autoScrollStep(), step);
    QCOMPARE(content->autoScrollTimer().isActive(), step != 0);
    if (step != 0) {
        QCOMPARE(content->autoScrollTimer().interval(), 10);
        // No tick can slip in between reading the value and attaching the spy, because the timer
        // fires only once the event loop runs in the wait below. Several ticks may pass during
        // that wait, so the first reported value is compared and not the current one.
        const int before = rig_.bar()->value();
        QSignalSpy moved(rig_.bar(), &QScrollBar::valueChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty(), kWait);
        QCOMPARE(moved.first().first().toInt() - before, step);
    }
    rig_.send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(content->autoScrollStep(), 0);
    QVERIFY(!content->autoScrollTimer().isActive());
    // The release ends the drag but keeps the selected messages, so they are cleared here.
    content->deselectAction();
}

// With a selection, clicks toggle messages and a right click on an
// unselected one offers only "Select Message".
void TestMsgSelection::clicksToggleWhileSelected()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 7);
    HistoryMessage* second = rig_.message(history, 8);
    QVERIFY(first && second);
    HistoryContent* content = rig_.content();
    QCOMPARE(rig_.menuAt(first), (QStringList{"Reply", "Copy Text", "Forward Message",
                                              "Delete Message", "Select Message"}));
    // menuAt leaves its menu open and choose picks from that menu, so the two calls belong
    // together. The action may take effect only after choose returns, hence the wait.
    QVERIFY(rig_.choose(QStringLiteral("Select Message")));
    QTRY_VERIFY_WITH_TIMEOUT(content->selection().contains(first), kWait);

    QCOMPARE(rig_.menuAt(second), QStringList{"Select Message"});
    rig_.closeMenu();
    QCOMPARE(rig_.menuAt(first),
             (QStringList{"Copy Text", "Forward Selected", "Delete Selected", "Clear Selection"}));
    rig_.closeMenu();
    // Press and release at one point, with no move between them, so this is a toggle and not a
    // drag. It adds the second message; the same click on the first, already selected, removes it.
    QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(second, 0.5));
    QCOMPARE(content->selection(), (QSet<HistoryMessage*>{first, second}));
    QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(first, 0.5));
    QCOMPARE(content->selection(), QSet<HistoryMessage*>{second});
    // Double clicks do nothing while messages are selected.
    rig_.send(QEvent::MouseButtonDblClick, rig_.textPoint(first, 30, 0), Qt::LeftButton);
    // The double click went to the first message, which is no longer selected. The second one
    // still is, and that is enough to keep text selection off.
    QVERIFY(content->selectedText().isEmpty());
    content->deselectAction();
    QVERIFY(content->selection().isEmpty());
}

void TestMsgSelection::menuEntries_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<bool>("react");
    QTest::addColumn<QStringList>("entries");
    // The base list the other rows are built from. Where entries go in right after "Reply", mid(1)
    // drops it and the row puts it back in front: "Reply", "Edit", "Copy Text" and so on.
    const QStringList incoming{"Reply", "Copy Text", "Forward Message", "Delete Message",
                               "Select Message"};
    QTest::newRow("incoming") << "user" << 4 << false << incoming;
    QTest::newRow("incoming with reactions")
        << "user" << 4 << true << (QStringList{"React"} + incoming);
    // An own message in a conversation with a user gets the same entries as a received one here,
    // with neither "Edit" nor "Seen By...".
    QTest::newRow("own old in a conversation") << "user" << 3 << false << incoming;
    QTest::newRow("own in a chat")
        << "chat" << 3 << false
        << (QStringList{"Reply", "Edit"} + incoming.mid(1) + QStringList{"Seen By..."});
    QTest::newRow("incoming in a chat") << "chat" << 4 << false << incoming;
    // Id 0: an own message just sent, not confirmed yet.
    QTest::newRow("own pending in a chat") << "chat" << 0 << false << QStringList{"Delete Message"};
    QTest::newRow("own in a channel")
        << "channel" << 3 << false << (QStringList{"Reply", "Edit"} + incoming.mid(1));
    QTest::newRow("own in an anonymous group")
        << "anonymous" << 3 << false << (QStringList{"Reply", "Edit"} + incoming.mid(1));
    QTest::newRow("text link") << "chat" << 5 << false
                               << (QStringList{"Reply", "Copy Link Address"} + incoming.mid(1));
}

// The entries by conversation kind, direction, reactions and link; "Seen
// By..." only for an own message in a chat.
void TestMsgSelection::menuEntries()
{
    QFETCH(QString, peer);
    QFETCH(qint32, id);
    QFETCH(bool, react);
    QFETCH(QStringList, entries);
    // The setting is application-wide, so each row sets it, on or off. A row that relied on the
    // default would inherit the value of the row before.
    crv::config::setReactionsEnabled(react);
    using crv::base::RVPeerData;
    History* history = nullptr;
    if (peer == QLatin1String("user"))
        history = rig_.openFriend(12);
    else if (peer == QLatin1String("channel"))
        history = rig_.openChat(8, RVPeerData::ChannelType);
    else if (peer == QLatin1String("anonymous"))
        history = rig_.openChat(8, RVPeerData::AnonymousChatType);
    else
        history = rig_.openChat(8);
    QVERIFY(history);
    if (id == 0) {
        // The update service answers sends itself: its fault holds this one.
        rig_.updates->setFault(tl::messages::TLPSendMessage::kTypeId,
                               testserver::RequestFault{testserver::FaultKind::Silence, 0, {}, 1});
        // Sent only after the fault is in place; otherwise the server could confirm the message
        // before the menu opens, and the pending state would be gone.
        QVERIFY(rig_.context()->controller()->sendMessage(
            history->peerId(), QStringLiteral("not confirmed yet"), nullptr, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(history->lastMessage() && history->lastMessage()->isPending() &&
                                     history->lastMessage()->block(),
                                 kWait);
        // An unconfirmed message carries a negative id that is known only after sending. From here
        // on a negative id marks the pending row.
        id = history->lastMessage()->id();
    }
    HistoryMessage* message = rig_.visibleMessage(history, id);
    QVERIFY(message);
    QCOMPARE(message->isPending(), id < 0);
    // In the rig's conversations the ids divisible by 3 are own messages: 3 is own, 4 and 5 are
    // received. The pending message needs the separate test for a negative id, as -1 is not
    // divisible by 3.
    QCOMPARE(message->isOutgoing(), id < 0 || id % 3 == 0);
    QStringList shown;
    // The link entry depends on what lies under the pointer, so for this message the menu is
    // opened on the link itself and not just somewhere on the message.
    if (id == 5) {
        const QPoint link = rig_.linkPoint(message, 0);
        QVERIFY(!link.isNull());
        shown = rig_.menuAtPoint(link);
    } else {
        shown = rig_.menuAt(message);
    }
    QCOMPARE(shown, entries);
    if (id == 3 && peer == QLatin1String("chat")) {
        // Once faded in: a grab during the fade is blank.
        crv::gui::ContextMenu* menu = rig_.content()->contextMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isAnimationStopped(), kWait);
        QVERIFY(
            !guitest::saveScreenshot(menu, QStringLiteral("msgselection-contextmenu")).isEmpty());
    }
}

// The entries belonging to the file come first and depend on its type and on whether it is on
// disk: a document not yet loaded adds none. Kind 0 is the photo; the others are passed on to
// openWithDocument.
void TestMsgSelection::fileEntries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("entries");
    const QStringList own{"Reply", "Copy Text", "Forward Message", "Delete Message",
                          "Select Message"};
    QTest::newRow("photo") << 0
                           << (QStringList{"Open in the Default Viewer", "Save Photo As.."} + own);
    QTest::newRow("document not loaded") << 1 << own;
    QTest::newRow("document downloaded")
        << 2 << (QStringList{"Save Document As..", "Show in Folder.."} + own);
    QTest::newRow("image document downloaded")
        << 3
        << (QStringList{"Open in the Default Viewer", "Save Document As..", "Show in Folder.."} +
            own);
    QTest::newRow("audio document downloaded")
        << 4
        << (QStringList{"Play in the Default Player", "Save Document As..", "Show in Folder.."} +
            own);
}

// File entries lead the menu by link kind and transfer state.
void TestMsgSelection::fileEntries()
{
    QFETCH(int, kind);
    QFETCH(QStringList, entries);
    History* history = nullptr;
    HistoryMessage* message = nullptr;
    int linkType = crv::base::PhotoLinkType;
    // The photo is message 50 of an ordinary conversation, which therefore has to be long enough
    // to contain it. The documents come as message 2 of a conversation made for the row.
    if (kind == 0) {
        history = rig_.openFriend(52);
        QVERIFY(history);
        message = rig_.visibleMessage(history, 50);
    } else {
        history = rig_.openWithDocument(kind);
        QVERIFY(history);
        message = rig_.visibleMessage(history, 2);
        linkType = crv::base::DocumentLinkType;
    }
    QVERIFY(message);
    const QPoint link = rig_.linkPoint(message, linkType);
    QVERIFY(!link.isNull());
    QCOMPARE(rig_.menuAtPoint(link), entries);
}

namespace {

// Unscoped enums, stored as int in the data rows, so that the table needs no metatype registered
// for them.
enum TransferMedia { Document, LongMessage, Voice };
enum TransferState { Untouched, Downloading, Uploading, Downloaded };

// Until destroyed: the server leaves the methods unanswered and voice
// messages are not downloaded when drawn.
class HeldTransfers {
public:
    // The setting is read in the initialiser list, before the body turns it off, so the destructor
    // can put back the user's value. Were it left on, a voice message would start to load once
    // drawn and the "not loaded" row could not be set up.
    HeldTransfers(testserver::SessionServer* server, const QList<quint32>& methods)
        : server_(server),
          methods_(methods),
          autoAudio_(crv::config::appSettings().autoAudioDownload())
    {
        crv::config::appSettings().setAutoAudioDownload(false);
        for (quint32 method : methods_)
            server_->setRule(method, testserver::RequestRule(testserver::Reply::Silence));
    }
    // Also runs when a failed check returns early from the test. The methods get a default rule,
    // not the one they had before, so don't list a method here whose earlier rule is still needed.
    ~HeldTransfers()
    {
        for (quint32 method : methods_)
            server_->setRule(method, testserver::RequestRule());
        crv::config::appSettings().setAutoAudioDownload(autoAudio_);
    }
    // A copy would lift the rules and reset the setting when it is destroyed, while the first
    // object still counts on them.
    HeldTransfers(const HeldTransfers&) = delete;
    HeldTransfers& operator=(const HeldTransfers&) = delete;

private:
    // Not owned. The server has to outlive this object, as the destructor still calls it.
    testserver::SessionServer* server_;
    QList<quint32> methods_;
    bool autoAudio_;
};

// A received message's media: a PDF document, the text preview of a long
// message or a voice message.
QSharedPointer<tl::TLMessageMedia> receivedMedia(int media, quint64 fileId)
{
    using namespace msgrig;
    if (media == Voice)
        return QSharedPointer<tl::TL_messageMediaAudio>::create(
            QSharedPointer<tl::TL_audio>::create(TLlong(fileId), TLlong(5), TLint(1700), TLint(2),
                                                 TLstring(QStringLiteral("audio/ogg")), TLint(4),
                                                 TLint(1)));
    // The file name carries the id, such as "file7" for 7, so documents of different rows differ
    // in name too.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        TLstring(QStringLiteral("file%1").arg(fileId))));
    // A long message travels as a document as well. The preview attribute and the text/plain type
    // further down are what set it apart from the PDF.
    if (media == LongMessage)
        attributes.append(QSharedPointer<tl::TL_documentAttributeTextPreview>::create(
            TLstring(QStringLiteral("The beginning of a long story"))));
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(fileId), TLlong(5), TLint(1700),
            TLstring(media == LongMessage ? QStringLiteral("text/plain")
                                          : QStringLiteral("application/pdf")),
            TLint(4), QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(1),
            attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
}

}  // namespace

// A running transfer puts its cancel entry in front of the usual ones: a received message keeps
// its full list behind it, a message being uploaded has just "Delete Message". A loaded voice
// message offers the same as one not loaded. Documents at rest are covered by fileEntries.
void TestMsgSelection::transferEntries_data()
{
    QTest::addColumn<int>("media");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("entries");
    const QStringList received{"Reply", "Copy Text", "Forward Message", "Delete Message",
                               "Select Message"};
    // No "Copy Text" on a long message's link.
    const QStringList story{"Reply", "Forward Message", "Delete Message", "Select Message"};
    const QStringList pending{"Delete Message"};
    const QStringList download{"Cancel Download"};
    const QStringList upload{"Cancel Upload"};
    QTest::newRow("document downloading")
        << int(Document) << int(Downloading) << download + received;
    QTest::newRow("document uploading") << int(Document) << int(Uploading) << upload + pending;
    QTest::newRow("long message not loaded") << int(LongMessage) << int(Untouched) << story;
    QTest::newRow("long message downloading")
        << int(LongMessage) << int(Downloading) << download + story;
    QTest::newRow("long message uploading")
        << int(LongMessage) << int(Uploading) << upload + pending;
    QTest::newRow("long message downloaded")
        << int(LongMessage) << int(Downloaded)
        << QStringList{"Save Story As..", "Show in Folder.."} + story;
    QTest::newRow("voice not loaded") << int(Voice) << int(Untouched) << received;
    QTest::newRow("voice downloading") << int(Voice) << int(Downloading) << download + received;
    QTest::newRow("voice uploading") << int(Voice) << int(Uploading) << upload + pending;
    QTest::newRow("voice downloaded") << int(Voice) << int(Downloaded) << received;
}

// Documents, long messages and voice messages offer to cancel a running
// transfer, and the entry cancels it; a loaded long message offers saving.
void TestMsgSelection::transferEntries()
{
    QFETCH(int, media);
    QFETCH(int, state);
    QFETCH(QStringList, entries);
    const int linkType = media == Document      ? crv::base::DocumentLinkType
                         : media == LongMessage ? crv::base::LongMessageLinkType
                                                : crv::base::AudioLinkType;
    // Has to exist before a message is opened or a task added. With the download and upload
    // requests unanswered, a transfer stays under way for as long as the menu is being examined,
    // instead of finishing in between.
    HeldTransfers held(rig_.service.sessions.get(),
                       {testserver::FileStore::kGetFile, testserver::UploadStore::kInitUpload,
                        testserver::UploadStore::kSaveFilePart});
    History* history = nullptr;
    HistoryMessage* message = nullptr;
    if (state == Uploading) {
        history = rig_.openFriend(3);
        QVERIFY(history);
        const auto peer = history->peerId();
        crv::FileTaskPtr task;
        if (media == Document) {
            QVERIFY(files_.isValid());
            const QString path = files_.filePath(QStringLiteral("report.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(4096, 'p')), qint64(4096));
            // Closing writes out the buffered data, so the task finds all 4096 bytes on disk.
            file.close();
            task.reset(new crv::FilesUploadTask(rig_.context(), peer, {path},
                                                crv::FilesUploadTask::Files));
        } else if (media == LongMessage) {
            // Thirteen characters repeated 1500 times make 19500.
            task.reset(new crv::LongTextUploadTask(rig_.context(), peer,
                                                   QStringLiteral("a long story ").repeated(1500)));
        } else {
            task.reset(new crv::AudioUploadTask(rig_.context(), peer,
                                                QByteArray("OggS") + QByteArray(2000, 'v'), 1500));
        }
        crv::FileTasksManager::instance()->addTask(task);
        // The sent message shows at once, pending while its file uploads.
        QTRY_VERIFY_WITH_TIMEOUT(
            (message = dynamic_cast<HistoryMessage*>(history->lastMessage())) &&
                message->isPending() && message->media() && message->block(),
            kWait);
        QVERIFY(rig_.visibleMessage(history, message->id()));
    } else {
        // A new id for each row, so that a file cached for an earlier row isn't taken for this
        // one.
        const quint64 fileId = rig_.nextFileId();
        if (state == Downloaded)
            QVERIFY(rig_.cacheFile(fileId, "data"));
        history = rig_.openWithMedia(receivedMedia(media, fileId));
        QVERIFY(history);
        message = rig_.visibleMessage(history, 2);
        QVERIFY(message && message->media());
    }
    crv::base::RVMediaData* data = message->media()->mediaData();
    QVERIFY(data);
    if (state == Downloading)
        data->download(QString());
    // Adding the task only queues the upload, so its start is waited for. The other states are
    // checked straight away, as they are in force before this point: the file was cached before
    // the message was opened, or the download has just been asked for.
    if (state == Uploading)
        QTRY_VERIFY_WITH_TIMEOUT(data->isUploading(), kWait);
    else
        QCOMPARE(data->isDownloaded(), state == Downloaded);
    QCOMPARE(data->isDownloading(), state == Downloading);
    QCOMPARE(data->isUploading(), state == Uploading);
    const QPoint link = rig_.linkPoint(message, linkType);
    QVERIFY(!link.isNull());
    QCOMPARE(rig_.menuAtPoint(link), entries);
    if (state != Downloading && state != Uploading)
        return;

    // Taken before the choice, since cancelling an upload deletes the message. Afterwards it is
    // looked up by id and not through the old pointer.
    const qint32 id = message->id();
    // The cancel entry is the first one in both running states, and the menu read just above is
    // still open.
    QVERIFY(rig_.choose(entries.first()));
    if (state == Downloading) {
        QTRY_VERIFY_WITH_TIMEOUT(!data->isDownloading(), kWait);
        // Tells a cancelled download from one that ended because the file arrived.
        QVERIFY(!data->isDownloaded());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!data->isUploading(), kWait);
        const crv::base::HistoryBaseMessage* after = history->findMessage(id);
        // Both outcomes count as deleted: the message is gone from the history, or it is still
        // found but marked.
        QVERIFY(!after || after->isDeleted());
    }
}

// The bar counts the selection in place of the title bar; its buttons act.
void TestMsgSelection::selectionBar()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 9);
    HistoryMessage* second = rig_.message(history, 10);
    QVERIFY(first && second);
    HistoryContent* content = rig_.content();
    crv::gui::HistorySelectionBar* bar = rig_.view()->selectionBar();
    QVERIFY(rig_.view()->titleBar()->isVisible());
    QVERIFY(!bar->forwardButton()->isVisible());
    // Called for its effect, not its result: it opens the menu from which the next line chooses.
    rig_.menuAt(first);
    QVERIFY(rig_.choose(QStringLiteral("Select Message")));
    QTRY_COMPARE_WITH_TIMEOUT(content->selection().size(), 1, kWait);
    QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(second, 0.5));
    QCOMPARE(bar->forwardButton()->text(), QStringLiteral("FORWARD 2"));
    QCOMPARE(bar->deleteButton()->text(), QStringLiteral("DELETE 2"));
    QVERIFY(bar->forwardButton()->isVisible());
    QVERIFY(bar->deleteButton()->isVisible());
    QVERIFY(bar->cancelButton()->isVisible());
    QVERIFY(!rig_.view()->titleBar()->isVisible());
    const QRect title = rig_.view()->titleRect();
    const QRect forward = bar->forwardButton()->geometry();
    // The margin that centres the button in the title's height, used on the left and between the
    // buttons too. With a title of 48 and a button of 30 it is 9, so the first button starts 9 px
    // in from the left and the top.
    const int m = (title.height() - forward.height()) / 2;
    QCOMPARE(forward.topLeft(), title.topLeft() + QPoint(m, m));
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get past it. A
    // button at 9 that is 100 wide has its right at 108, and with a margin of 9 the next one
    // starts at 118.
    QCOMPARE(bar->deleteButton()->geometry().left(), forward.right() + 1 + m);
    QVERIFY(!guitest::saveScreenshot(rig_.view(), QStringLiteral("msgselection-bar")).isEmpty());
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton, {},
                      bar->cancelButton()->rect().center());
    QVERIFY(content->selection().isEmpty());
    QVERIFY(!bar->forwardButton()->isVisible());
    QVERIFY(rig_.view()->titleBar()->isVisible());
}

// A selection kept while the conversation was closed shows its bar again,
// not the title bar, once the view has faded back in.
void TestMsgSelection::selectionBarAfterReturning()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 9);
    HistoryMessage* second = rig_.message(history, 10);
    QVERIFY(first && second);
    // Fetched before the conversation closes and used again after it reopens: the same list widget
    // stays in place and keeps its selected messages.
    HistoryContent* content = rig_.content();
    rig_.menuAt(first);
    QVERIFY(rig_.choose(QStringLiteral("Select Message")));
    QTRY_COMPARE_WITH_TIMEOUT(content->selection().size(), 1, kWait);
    QTest::mouseClick(content, Qt::LeftButton, {}, rig_.bubblePoint(second, 0.5));
    QCOMPARE(content->selection().size(), 2);

    // Closed as Escape in the composer closes it, then opened again.
    crv::gui::HistoryView* view = rig_.view();
    rig_.context()->setCurrentPeer(PeerId(), false);
    // Without a current peer the main screen goes to view 1. Waiting for its animation as well
    // means the reopening starts from a settled screen and not in the middle of the change.
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.mainScreen()->currentView() == 1 && rig_.mainScreen()->isAnimationStopped(), kWait);
    QVERIFY(rig_.openAndSettle(history->peer()));
    QCOMPARE(content->selection().size(), 2);
    crv::gui::HistorySelectionBar* bar = view->selectionBar();
    QVERIFY(bar->forwardButton()->isVisible());
    QVERIFY(bar->deleteButton()->isVisible());
    QVERIFY(bar->cancelButton()->isVisible());
    QCOMPARE(bar->forwardButton()->text(), QStringLiteral("FORWARD 2"));
    // The fade back in must not bring the title bar up over the selection bar.
    QVERIFY(!view->titleBar()->isVisible());
    QVERIFY(!guitest::saveScreenshot(view, QStringLiteral("msgselection-bar-again")).isEmpty());
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton, {},
                      bar->cancelButton()->rect().center());
    QVERIFY(content->selection().isEmpty());
    QVERIFY(view->titleBar()->isVisible());
}

// Escape in the composer while messages are selected cancels the selection
// as the bar's "Cancel" does; the conversation stays open until the next one.
void TestMsgSelection::escapeCancelsTheSelectionFirst()
{
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 9);
    QVERIFY(first);
    HistoryContent* content = rig_.content();
    crv::gui::HistoryView* view = rig_.view();
    rig_.menuAt(first);
    QVERIFY(rig_.choose(QStringLiteral("Select Message")));
    QTRY_COMPARE_WITH_TIMEOUT(content->selection().size(), 1, kWait);
    QWidget* field = view->messageInput()->textField();
    // Sent to the composer and not to the list that holds the selection, so the key has to find
    // its way from the text field. The effects are checked without waiting: the selection is
    // dropped within the key event.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(content->selection().isEmpty());
    QVERIFY(!view->selectionBar()->cancelButton()->isVisible());
    QVERIFY(view->titleBar()->isVisible());
    QCOMPARE(rig_.context()->currentPeer(), history->peerId());
    // With no selection left, the same key in the same field now closes the conversation.
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), PeerId(), kWait);
}

void TestMsgSelection::escapeEndsTheRecipientChoiceFirst_data()
{
    QTest::addColumn<int>("where");
    QTest::newRow("in the composer") << 0;
    QTest::newRow("in the chats search field") << 1;
    QTest::newRow("on the message list") << 2;
}

// Escape while a forward waits for its recipient ends the choice, wherever
// the focus is on the main screen: the caption goes, nothing is forwarded
// and the conversation stays open; the next Escape in the composer closes it.
void TestMsgSelection::escapeEndsTheRecipientChoiceFirst()
{
    QFETCH(int, where);
    History* history = rig_.openFriend(12);
    QVERIFY(history);
    HistoryMessage* first = rig_.visibleMessage(history, 9);
    QVERIFY(first);
    crv::gui::MainScreen* screen = rig_.mainScreen();
    crv::gui::HistoryView* view = rig_.view();
    rig_.menuAt(first);
    QVERIFY(rig_.choose(QStringLiteral("Forward Message")));
    QTRY_VERIFY_WITH_TIMEOUT(rig_.context()->peerClickCallback(), kWait);
    // The guarded pointer turns null when the overlay is destroyed. That lets the test tell two
    // steps apart: the screen gives up the overlay within the key event, while the object itself
    // may be deleted later, which is waited for.
    QPointer<crv::gui::OverlayLayer> overlay = screen->recipientOverlay();
    QVERIFY(overlay);
    QWidget* field = view->messageInput()->textField();
    QWidget* target = field;
    if (where == 1)
        target = qobject_cast<crv::gui::PageChats*>(screen->page(0))->searchField()->input();
    else if (where == 2)
        target = rig_.content();
    // Delivered straight to the chosen widget, so each row shows that Escape works from there.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!rig_.context()->peerClickCallback());
    QVERIFY(!screen->recipientOverlay());
    QTRY_VERIFY_WITH_TIMEOUT(!overlay, kWait);
    QCOMPARE(rig_.context()->currentPeer(), history->peerId());
    // View 2 is the open conversation; without one the screen shows view 1.
    QCOMPARE(screen->currentView(), 2);
    // The message to be forwarded must not have ended up as a draft of the conversation that
    // stayed open.
    QVERIFY(!history->draft());
    // Goes to the composer in each row, wherever the first Escape was sent.
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), PeerId(), kWait);
}

// Takes the place of Qt Test's own main macro: the helper runs the test class and its result
// becomes the exit code.
int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestMsgSelection>(argc, argv);
}

#include "tst_msgselection.moc"
