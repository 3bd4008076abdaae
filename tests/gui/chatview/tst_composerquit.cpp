// Quitting with text typed in the open chat: the text becomes the chat's
// draft and reaches the server before the session ends, on the real
// conversation view signed in at the loopback test server.

#include "tests/gui/chatview/composerrig.h"

#include "base/appmanager/rvappmanager.h"
#include "base/history/draft.h"
#include "base/model/tltext.h"
#include "config/globalconfig.h"
#include "gui/chatview/messageinput.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textinput.h"
#include "gui/windows/uifacadeimpl.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/transport/requests.h"

#include <QElapsedTimer>

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;

namespace {

using UpdateDraft = tl::conversation::TLPUpdateDraft;

}  // namespace

class TestComposerQuit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
    }
    void cleanupTestCase()
    {
        crv::UiFacadeImpl::timings() = crv::UiFacadeImpl::Timings();
        composertest::stop(rig_);
    }
    void cleanup() { rig_.store->setDelay(UpdateDraft::kTypeId, 0); }

    void keepWaitsForTheSave_data();
    void keepWaitsForTheSave();
    void connectingScreenKeepsTypedText();
    void noInputWhileKeeping();
    void contextResetKeepsTypedText_data();
    void contextResetKeepsTypedText();
    void contextResetTextKeptForStop_data();
    void contextResetTextKeptForStop();

    // Closing the window and confirming sends the typed text as the chat's
    // draft ahead of the session's end.
    void quitKeepsTypedText()
    {
        History* history = rig_.openAndSettle(rig_.friendWith(3));
        QVERIFY(history);
        crv::gui::MessageInput* input = rig_.view()->messageInput();
        input->textField()->setFocus();
        const QString typed = QStringLiteral("half a thought, saved on the way out");
        QTest::keyClicks(input->textField(), typed);
        QCOMPARE(input->text(), typed);
        QVERIFY(!history->draft());
        QVERIFY(rig_.requests(UpdateDraft::kTypeId, history).isEmpty());
        // The stop resets the context: its histories are gone afterwards.
        const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());

        rig_.facade()->closeMainWindow();
        QCOMPARE(rig_.currentText(), QStringLiteral("Do you really want to close application?"));
        QVERIFY(rig_.clickBox(true));
        QTRY_COMPARE_WITH_TIMEOUT(int(crv::config::exitReason()), int(crv::ExitReasonQuit), kWait);
        QCOMPARE(rig_.appManager->runState(), qint32(crv::base::RVAppManager::Stopped));

        const auto& sessions = *rig_.service.sessions;
        QTRY_VERIFY_WITH_TIMEOUT(!sessions.arrivals(tl::MTPDestroySession::kTypeId).isEmpty(),
                                 kWait);
        QList<testserver::HistoryRequest> saves;
        for (const testserver::HistoryRequest& request : rig_.store->requests(UpdateDraft::kTypeId))
            if (request.peer == peer)
                saves.append(request);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(composertest::draftText(saves.first().draft), typed);
        // Sent before the session was given up.
        const QList<testserver::ClientItem> sent = sessions.arrivals(UpdateDraft::kTypeId);
        QVERIFY(!sent.isEmpty());
        QVERIFY(sent.last().msgId <
                sessions.arrivals(tl::MTPDestroySession::kTypeId).first().msgId);
    }

private:
    // The texts of the plain drafts the server saw for the peer.
    QStringList savedTexts(const QByteArray& peer) const
    {
        QStringList texts;
        for (const testserver::HistoryRequest& request : rig_.store->requests(UpdateDraft::kTypeId))
            if (request.peer == peer)
                texts.append(composertest::draftText(request.draft));
        return texts;
    }

    Rig rig_;
};

// Keeping the drafts sends the open chat's text and runs what follows once
// the server has answered the save, or after the bound when it never does.
void TestComposerQuit::keepWaitsForTheSave_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("boundMs");
    QTest::newRow("answered late") << true << 600 << 60000;
    QTest::newRow("never answered") << false << 0 << 600;
}

void TestComposerQuit::keepWaitsForTheSave()
{
    QFETCH(bool, answered);
    QFETCH(int, delayMs);
    QFETCH(int, boundMs);
    History* history = rig_.openAndSettle(rig_.friendWith(2));
    QVERIFY(history);
    const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("still typing %1").arg(QTest::currentDataTag());
    QTest::keyClicks(input->textField(), typed);

    crv::UiFacadeImpl::timings().draftSaveBoundMs = boundMs;
    if (answered)
        rig_.store->setDelay(UpdateDraft::kTypeId, delayMs);
    else
        rig_.store->silenceNext(UpdateDraft::kTypeId);
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfter = -1;
    rig_.facade()->keepDrafts([&] { ranAfter = clock.elapsed(); });
    QCOMPARE(ranAfter, qint64(-1));
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    QTRY_VERIFY_WITH_TIMEOUT(ranAfter >= 0, kWait);
    QCOMPARE(savedTexts(peer), QStringList{typed});
    QVERIFY2(ranAfter >= (answered ? delayMs : boundMs), qPrintable(QString::number(ranAfter)));
    if (answered)
        QVERIFY2(ranAfter < boundMs, qPrintable(QString::number(ranAfter)));
    // The view still shows the text.
    QCOMPARE(input->text(), typed);
}

// The connecting screen, which takes the whole window, replaces the main
// screen at once after typing: the text is still the chat's draft, locally
// and on the server.
void TestComposerQuit::connectingScreenKeepsTypedText()
{
    History* history = rig_.openAndSettle(rig_.friendWith(2));
    QVERIFY(history);
    const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("typed just before the connecting screen");
    QTest::keyClicks(input->textField(), typed);
    QVERIFY(!history->draft());

    rig_.facade()->showScreen(crv::gui::MainWindow::ScreenConnecting);
    QCOMPARE(rig_.window()->currentScreenId(), int(crv::gui::MainWindow::ScreenConnecting));
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    QTRY_COMPARE_WITH_TIMEOUT(savedTexts(peer), QStringList{typed}, kWait);

    // Back on a new main screen, the chat brings the text back.
    rig_.facade()->showScreen(crv::gui::MainWindow::ScreenMain);
    QVERIFY(rig_.openAndSettle(history->peer()) == history);
    QCOMPARE(rig_.view()->messageInput()->text(), typed);
}

// While the drafts are kept for a stop, keys and clicks reach no window:
// nothing typed or sent then would outlast the stop. Afterwards they do
// again.
void TestComposerQuit::noInputWhileKeeping()
{
    History* history = rig_.openAndSettle(rig_.friendWith(2));
    QVERIFY(history);
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("before the stop");
    QTest::keyClicks(input->textField(), typed);

    const crv::base::HistoryBaseMessage* last = history->lastMessage();
    crv::UiFacadeImpl::timings().draftSaveBoundMs = 600;
    rig_.store->silenceNext(UpdateDraft::kTypeId);
    bool ran = false;
    rig_.facade()->keepDrafts([&ran] { ran = true; });
    QVERIFY(!ran);
    QTest::keyClicks(input->textField(), QStringLiteral(" and after"));
    QTest::keyClick(input->textField(), Qt::Key_Return);
    QTest::mouseClick(input->sendButton(), Qt::LeftButton);
    QCOMPARE(input->text(), typed);
    QCOMPARE(history->lastMessage(), last);

    QTRY_VERIFY_WITH_TIMEOUT(ran, kWait);
    QTest::keyClicks(input->textField(), QStringLiteral("!"));
    QCOMPARE(input->text(), typed + QStringLiteral("!"));
    input->clear();
    history->setDraftText(QString());
}

// The context starts over (missed updates) right after typing, before the
// pause that saves the draft: once the chat is back, listed again or opened
// again, the typed text is its draft, locally and on the server.
void TestComposerQuit::contextResetKeepsTypedText_data()
{
    QTest::addColumn<bool>("listed");
    QTest::newRow("listed again") << true;
    QTest::newRow("opened again") << false;
}

void TestComposerQuit::contextResetKeepsTypedText()
{
    QFETCH(bool, listed);
    crv::base::RVPeerData* peer = rig_.friendWith(2);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();
    const QByteArray inputPeer = chatviewtest::bytesOf(*peer->inputPeer());
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("typed just before a restart %1").arg(listed);
    QTest::keyClicks(input->textField(), typed);
    QVERIFY(input->draftSaveTimer().isActive());
    QVERIFY(!rig_.historyOf(peer)->draft());

    crv::base::Context* ctx = rig_.context();
    ctx->reset();
    ctx->initialize();
    ctx->start();
    QVERIFY(!input->history());
    QVERIFY(savedTexts(inputPeer).isEmpty());

    // The same user and conversation in the new model.
    rig_.model()->addUser(
        msgrig::userRecord(qint32(id.id), chatviewtest::kOrganization, QStringLiteral("Friend")),
        true);
    if (listed) {
        History* again = rig_.model()->history(id, true);
        again->setLoaded();
        QTRY_VERIFY_WITH_TIMEOUT(again->draft(), kWait);
        QCOMPARE(again->draft()->text(), typed);
        QTRY_COMPARE_WITH_TIMEOUT(savedTexts(inputPeer), QStringList{typed}, kWait);
    }
    // The view shows the chat once it is opened again.
    QVERIFY(rig_.openAndSettle(rig_.friendWith(2)));
    History* again = rig_.openAndSettle(rig_.model()->findPeer(id.type, id.id));
    QVERIFY(again);
    QCOMPARE(rig_.view()->messageInput()->text(), typed);
    QVERIFY(again->draft());
    QCOMPARE(again->draft()->text(), typed);
    // Listed again, the chat was open once more: leaving it saved the same
    // text again.
    QTRY_COMPARE_WITH_TIMEOUT(savedTexts(inputPeer), QStringList(listed ? 2 : 1, typed), kWait);
}

// The context starts over right after typing and the chat is neither listed
// nor opened again before a stop: keeping the drafts for the stop saves the
// typed text as the chat's draft while the model holds the chat; a chat gone
// from the model has nothing to take it.
void TestComposerQuit::contextResetTextKeptForStop_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("known again") << true;
    QTest::newRow("gone") << false;
}

void TestComposerQuit::contextResetTextKeptForStop()
{
    QFETCH(bool, known);
    crv::base::RVPeerData* peer = rig_.friendWith(2);
    QVERIFY(rig_.openAndSettle(peer));
    const PeerId id = peer->peerId();
    const QByteArray inputPeer = chatviewtest::bytesOf(*peer->inputPeer());
    crv::gui::MessageInput* input = rig_.view()->messageInput();
    input->textField()->setFocus();
    const QString typed = QStringLiteral("typed before a restart and a stop %1").arg(known);
    QTest::keyClicks(input->textField(), typed);
    QVERIFY(input->draftSaveTimer().isActive());

    crv::base::Context* ctx = rig_.context();
    ctx->reset();
    ctx->initialize();
    ctx->start();
    // Another chat is open when the stop comes.
    QVERIFY(rig_.openAndSettle(rig_.friendWith(2)));
    if (known) {
        rig_.model()->addUser(msgrig::userRecord(qint32(id.id), chatviewtest::kOrganization,
                                                 QStringLiteral("Friend")),
                              true);
    }
    QVERIFY(!rig_.model()->history(id, false));

    bool ran = false;
    rig_.facade()->keepDrafts([&ran] { ran = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ran, kWait);
    if (known) {
        History* again = rig_.model()->history(id, false);
        QVERIFY(again);
        QVERIFY(again->draft());
        QCOMPARE(again->draft()->text(), typed);
        QCOMPARE(savedTexts(inputPeer), QStringList{typed});
    } else {
        QVERIFY(!rig_.model()->findPeer(id.type, id.id));
        QVERIFY(savedTexts(inputPeer).isEmpty());
    }
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestComposerQuit>(argc, argv);
}

#include "tst_composerquit.moc"
