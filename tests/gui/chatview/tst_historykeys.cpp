// Scrolling the conversation's message list by keys pressed in the composer,
// in the real main screen signed in at the loopback test server: the keys
// the composer does not use move the list and show its scroll bar, the ones
// it uses keep moving the caret, and paging up loads the older slices.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/draft.h"
#include "base/history/historiesmanager.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modelusers.h"
#include "gui/widgets/textinput.h"

#include <QTextBlock>
#include <QTextCursor>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;

class TestHistoryKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::registerContextModels();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::unregisterContextModels();
    }

    void unusedKeysScrollTheList_data();
    void unusedKeysScrollTheList();
    void composerKeepsCaretKeys_data();
    void composerKeepsCaretKeys();
    void pagingUpLoadsToTheStart();
    void shortHistoryStaysPut();

private:
    crv::gui::TextInput* field() const { return rig_.view()->messageInput()->textField(); }
    crv::gui::ScrollBar* overlayBar() const
    {
        return rig_.view()->messageList()->overlayScrollBar();
    }
    History* openAndSettle(crv::base::RVPeerData* peer)
    {
        History* history = rig_.openAndSettle(peer);
        [&] { QVERIFY(history); }();
        return history;
    }

    Rig rig_;
};

void TestHistoryKeys::unusedKeysScrollTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("steps");
    QTest::newRow("page up") << int(Qt::Key_PageUp) << -1 << 0;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 1 << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 1;
}

// In the empty composer the keys it cannot use move the list by a page or a
// step and show the list's scroll bar, wherever the pointer is.
void TestHistoryKeys::unusedKeysScrollTheList()
{
    QFETCH(int, key);
    QFETCH(int, pages);
    QFETCH(int, steps);
    History* history = openAndSettle(rig_.friendWith(400));
    QVERIFY(history);
    QScrollBar* bar = rig_.bar();
    // Well inside the loaded messages, away from both ends.
    QVERIFY(bar->maximum() > 4 * bar->pageStep());
    bar->setValue(bar->maximum() - 2 * bar->pageStep());
    QVERIFY(rig_.settle(history));
    QVERIFY(field()->toPlainText().isEmpty());
    rig_.view()->messageList()->hideScrollBar();
    QVERIFY(!overlayBar()->isVisible());

    const int before = bar->value();
    QTest::keyClick(field(), Qt::Key(key));
    QCOMPARE(bar->value(), before + pages * bar->pageStep() + steps * bar->singleStep());
    QTRY_VERIFY_WITH_TIMEOUT(overlayBar()->isVisible(), kWait);
    QVERIFY(history->draft() == nullptr || history->draft()->type() != crv::base::Draft::EditType);
}

void TestHistoryKeys::composerKeepsCaretKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("caret");
    // In the text "first line\nsecond": 3 is after "fir", 14 after "sec".
    QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 14 << 11;
    QTest::newRow("end") << int(Qt::Key_End) << int(Qt::NoModifier) << 3 << 10;
    QTest::newRow("ctrl home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 14 << 0;
    QTest::newRow("ctrl end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 3 << 17;
    QTest::newRow("up on the first line") << int(Qt::Key_Up) << int(Qt::NoModifier) << 3 << 0;
    QTest::newRow("down on the last line") << int(Qt::Key_Down) << int(Qt::NoModifier) << 14 << 17;
    QTest::newRow("page up on the first line")
        << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 3 << 0;
    QTest::newRow("page down on the last line")
        << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 14 << 17;
}

// Keys that can still move the composer's caret move it and leave the list
// where it is.
void TestHistoryKeys::composerKeepsCaretKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(int, caret);
    History* history = openAndSettle(rig_.friendWith(400));
    QVERIFY(history);
    QScrollBar* bar = rig_.bar();
    bar->setValue(bar->maximum() - 2 * bar->pageStep());
    QVERIFY(rig_.settle(history));
    field()->setPlainText(QStringLiteral("first line\nsecond"));
    QTextCursor cursor = field()->textCursor();
    cursor.setPosition(start);
    field()->setTextCursor(cursor);

    const int before = bar->value();
    QTest::keyClick(field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field()->textCursor().position(), caret);
    QCOMPARE(bar->value(), before);
    QCOMPARE(field()->toPlainText(), QStringLiteral("first line\nsecond"));

    // Once the caret can go no further that way, the same key moves the list.
    if (modifiers == Qt::NoModifier && key != Qt::Key_Home && key != Qt::Key_End) {
        QTest::keyClick(field(), Qt::Key(key));
        QCOMPARE(field()->textCursor().position(), caret);
        const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        const bool up = key == Qt::Key_PageUp || key == Qt::Key_Up;
        QCOMPARE(bar->value(),
                 before + (up ? -1 : 1) * (page ? bar->pageStep() : bar->singleStep()));
    }
    field()->clear();
}

// Page Up pressed over and over from the newest message loads the older
// slices as the list nears its top, until the first message is on screen.
void TestHistoryKeys::pagingUpLoadsToTheStart()
{
    History* history = openAndSettle(rig_.friendWith(300));
    QVERIFY(history);
    const qint32 firstLoaded = history->minLoadedId();
    QVERIFY(firstLoaded > 1);
    QScrollBar* bar = rig_.bar();
    for (int i = 0; i < 500 && !(bar->value() == 0 && history->minLoadedId() == 1); ++i) {
        const int before = bar->value();
        QTest::keyClick(field(), Qt::Key_PageUp);
        if (before > bar->pageStep())
            QCOMPARE(bar->value(), before - bar->pageStep());
        if (bar->value() == 0)
            QVERIFY(rig_.settle(history));
    }
    QCOMPARE(history->minLoadedId(), 1);
    QCOMPARE(bar->value(), 0);
    QVERIFY(rig_.content()->isMessageVisible(1));

    // And Page Down takes the list back to the newest message.
    for (int i = 0; i < 500 && bar->value() < bar->maximum(); ++i)
        QTest::keyClick(field(), Qt::Key_PageDown);
    QVERIFY(rig_.settle(history));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(rig_.content()->isMessageVisible(300));
}

// A history that fits the list has nothing to scroll: the keys neither move
// it nor show a scroll bar.
void TestHistoryKeys::shortHistoryStaysPut()
{
    History* history = openAndSettle(rig_.friendWith(2));
    QVERIFY(history);
    QScrollBar* bar = rig_.bar();
    QCOMPARE(bar->maximum(), 0);
    for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Down}) {
        QTest::keyClick(field(), key);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!overlayBar()->isVisible());
    }
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestHistoryKeys>(argc, argv);
}

#include "tst_historykeys.moc"
