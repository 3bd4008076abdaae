// The open conversation across a reset of its context (as after missed
// updates): the current peer stays, the model starts over; on the real main
// screen with the conversation view and the chats page, signed in at the
// loopback test server.

#include "tests/gui/chatview/composerrig.h"

#include "gui/chatview/messageinput.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textinput.h"
#include "gui/windows/uifacadeimpl.h"

#include <QApplication>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using crv::base::RVPeerData;

class TestMainScreenReset : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
        rig_.mainScreen()->setCurrentPage(0);
    }
    void cleanupTestCase() { composertest::stop(rig_); }

    void openChatComesBack_data();
    void openChatComesBack();
    void laterChoiceStays();
    void focusStaysWhereItWas_data();
    void focusStaysWhereItWas();
    void lostChatShowsEmptyState();

private:
    enum Kind { Listed, Known, Bookmarks };
    enum Where { InComposer, InSearch, InBox };

    // Resets the context as missed updates do and starts it over.
    void startOver()
    {
        crv::base::Context* ctx = rig_.context();
        ctx->reset();
        ctx->initialize();
        ctx->start();
    }
    // The user back in the new model; with `listed`, the conversation too,
    // as the conversation list brings it.
    void bringBack(const PeerId& id, bool listed)
    {
        rig_.model()->addUser(msgrig::userRecord(qint32(id.id), chatviewtest::kOrganization,
                                                 QStringLiteral("Friend")),
                              true);
        if (listed) {
            History* history = rig_.model()->history(id, true);
            history->setLastMessageTime(chatviewtest::kNoon + 600);
            history->setLoaded();
        }
    }
    // The chats page's row of the peer, or an invalid index.
    QModelIndex rowOf(const PeerId& id) const
    {
        auto* page = qobject_cast<crv::gui::PageChats*>(rig_.mainScreen()->existingPage(0));
        if (!page)
            return {};
        const QAbstractItemModel* rows = page->dialogsModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (index.data(crv::PeerIdRole).value<PeerId>() == id)
                return index;
        }
        return {};
    }

    Rig rig_;
};

void TestMainScreenReset::openChatComesBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("listed again") << int(Listed);
    QTest::newRow("known again") << int(Known);
    // The new model starts with it.
    QTest::newRow("bookmarks") << int(Bookmarks);
}

// The view empties with the old model and shows the current peer's
// conversation again once the new model holds the peer; the chat list's
// marked row and the view agree.
void TestMainScreenReset::openChatComesBack()
{
    QFETCH(int, kind);
    RVPeerData* peer =
        kind == Bookmarks ? rig_.model()->findPeer(PeerId::Bookmarks, 1) : rig_.friendWith(3);
    QVERIFY(peer);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();
    QCOMPARE(rig_.mainScreen()->currentView(), 2);

    startOver();
    QCOMPARE(rig_.context()->currentPeer(), id);
    QVERIFY(!rig_.view()->history());
    QVERIFY(!rig_.view()->peer());

    if (kind != Bookmarks) {
        // Started over without the peer: the empty state until it is back.
        QCoreApplication::processEvents();
        QVERIFY(!rig_.view()->history());
        QCOMPARE(rig_.mainScreen()->currentView(), 1);
        bringBack(id, kind == Listed);
    }
    RVPeerData* again = rig_.model()->findPeer(id.type, id.id);
    QVERIFY(again);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->history(), kWait);
    QCOMPARE(rig_.view()->peer(), again);
    QCOMPARE(rig_.view()->history(), again->history());
    QCOMPARE(rig_.mainScreen()->currentView(), 2);
    QCOMPARE(rig_.context()->currentPeer(), id);
    QVERIFY(rig_.settle(again->history()));
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->messageInput()->isVisible(), kWait);
    QCOMPARE(rig_.view()->messageInput()->history(), again->history());
    if (kind == Listed) {
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).isValid(), kWait);
        QVERIFY(rowOf(id).data(crv::IsActiveRole).toBool());
    }
}

// A conversation opened after the reset stays open when the old current
// peer comes back.
void TestMainScreenReset::laterChoiceStays()
{
    RVPeerData* peer = rig_.friendWith(2);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();

    startOver();
    RVPeerData* other = rig_.friendWith(2);
    History* shown = rig_.openAndSettle(other);
    QVERIFY(shown);
    bringBack(id, true);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).isValid(), kWait);
    QCOMPARE(rig_.view()->history(), shown);
    QCOMPARE(rig_.context()->currentPeer(), other->peerId());
    QVERIFY(!rowOf(id).data(crv::IsActiveRole).toBool());
}

void TestMainScreenReset::focusStaysWhereItWas_data()
{
    QTest::addColumn<int>("where");
    QTest::newRow("composer") << int(InComposer);
    QTest::newRow("chat list search") << int(InSearch);
    QTest::newRow("box over the window") << int(InBox);
}

// The conversation coming back after the reset takes the keyboard only when
// the composer had it.
void TestMainScreenReset::focusStaysWhereItWas()
{
    QFETCH(int, where);
    RVPeerData* peer = rig_.friendWith(3);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();
    auto* page = qobject_cast<crv::gui::PageChats*>(rig_.mainScreen()->existingPage(0));
    QVERIFY(page);
    QWidget* search = page->searchField();
    QWidget* composer = rig_.view()->messageInput()->textField();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), composer, kWait);
    QWidget* expected = composer;
    if (where == InSearch) {
        search->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && (QApplication::focusWidget() == search ||
                                            search->isAncestorOf(QApplication::focusWidget())),
            kWait);
        expected = QApplication::focusWidget();
    } else if (where == InBox) {
        rig_.facade()->showInfo(QStringLiteral("Over the chat"), QStringLiteral("info"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->findChildren<crv::gui::MessageBox*>().isEmpty(),
                                 kWait);
        crv::gui::MessageBox* box = rig_.window()->findChildren<crv::gui::MessageBox*>().first();
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && (QApplication::focusWidget() == box ||
                                            box->isAncestorOf(QApplication::focusWidget())),
            kWait);
        expected = QApplication::focusWidget();
    }
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), expected, kWait);

    startOver();
    bringBack(id, true);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.view()->history(), kWait);
    QCOMPARE(rig_.mainScreen()->currentView(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), expected);
    if (where == InBox)
        QVERIFY(chatviewtest::closeBoxes(rig_.window()));
}

// A conversation that does not come back leaves the empty state of no
// conversation, not an empty conversation view; a conversation chosen then
// opens as usual.
void TestMainScreenReset::lostChatShowsEmptyState()
{
    RVPeerData* peer = rig_.friendWith(2);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();

    startOver();
    QCoreApplication::processEvents();
    QCOMPARE(rig_.context()->currentPeer(), id);
    QCOMPARE(rig_.mainScreen()->currentView(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig_.mainScreen()->existingView(1) && rig_.mainScreen()->existingView(1)->isVisible(),
        kWait);
    QVERIFY(!rig_.view()->isVisible());

    RVPeerData* other = rig_.friendWith(2);
    History* shown = rig_.openAndSettle(other);
    QVERIFY(shown);
    QCOMPARE(rig_.mainScreen()->currentView(), 2);
    QVERIFY(rig_.view()->isVisible());
    QCOMPARE(rig_.view()->history(), shown);
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestMainScreenReset>(argc, argv);
}

#include "tst_mainscreenreset.moc"
