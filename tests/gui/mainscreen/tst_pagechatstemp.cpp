// The chats page of a temporary account: no header, no actions, no search.

#include "tests/gui/mainscreen/pagechatsrig.h"

#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/profiles/searchmodepanel.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"

#include <QSignalSpy>

using crv::gui::MainScreen;
using crv::gui::PageChats;
using crv::gui::SearchMode;
using windowstest::kWait;

// One rig serves the whole class: the sign-in happens once in initTestCase, and the tests look up
// the same page again through screen(). Nothing resets the page between tests, so a new test must
// leave it without a search mode.
class TestPageChatsTemp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The steps build on each other, and a failed QVERIFY returns at once, so a broken start
        // is reported by its own reason.
        QString reason;
        QVERIFY2(pagechatstest::start(rig_, &reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInTemporary());
        QVERIFY(pagechatstest::showChats(rig_, 11));
        // Guards the premise of the tests: on a regular account their checks would say nothing
        // about the temporary page.
        QVERIFY(crv::base::Context::current()->isTemporary());
    }
    void cleanupTestCase()
    {
        pagechatstest::setChatPages(false);
        rig_.stop();
    }

    // No header strip, bookmarks button, actions or search field; the list
    // takes the whole page.
    void noHeader()
    {
        auto* chats = qobject_cast<PageChats*>(screen()->existingPage(0));
        QVERIFY(chats->headerRect().isEmpty());
        QVERIFY(!chats->bookmarksButton()->isVisible());
        QVERIFY(chats->pageActions().isEmpty());
        QVERIFY(!chats->actionsButton()->isVisible());
        QVERIFY(!chats->searchField()->isEnabled());
        QVERIFY(!chats->searchField()->isVisible());
        // The list's geometry is relative to its parent while rect() starts at 0,0, so equality
        // rules out a gap above the list as well as a smaller size.
        QCOMPARE(chats->list()->geometry(), chats->rect());
        QVERIFY(
            !guitest::saveScreenshot(screen(), QStringLiteral("pagechats-temporary")).isEmpty());
    }

    // Every mode but the conversation list is refused.
    void refusesSearchModes_data()
    {
        QTest::addColumn<int>("mode");
        // The mode travels as a plain int and is cast to SearchMode in the test, giving six rows
        // named "mode 1" to "mode 6".
        for (int mode = 1; mode <= 6; ++mode)
            QTest::addRow("mode %d", mode) << mode;
    }
    void refusesSearchModes()
    {
        QFETCH(int, mode);
        auto* chats = qobject_cast<PageChats*>(screen()->existingPage(0));
        // The spy has to be connected before the call, or a signal sent during setSearchMode would
        // go uncounted.
        QSignalSpy changes(chats, &PageChats::messagesSearchModeChanged);
        auto* model = chats->list()->model();
        chats->setSearchMode(SearchMode(mode));
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QCOMPARE(chats->list()->model(), model);
        QCOMPARE(changes.count(), 0);
        // Typing is the second way into a search, so a query must leave the mode at None and the
        // panel hidden too.
        chats->onSearchQueryChanged(QStringLiteral("a"));
        QCOMPARE(chats->searchMode(), SearchMode::None);
        QVERIFY(!chats->searchModePanel()->isVisible());
    }

private:
    MainScreen* screen() const
    {
        return qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
    }

    mainscreentest::MainScreenRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestPageChatsTemp>(argc, argv);
}

#include "tst_pagechatstemp.moc"
