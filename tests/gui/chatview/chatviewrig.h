#pragma once

// The conversation view as view 2 of the real main screen, on the real
// facade's main window, signed in at the loopback test server. The server's
// history store serves the conversation with one user of organisation 7, a
// mix of texts of 20-300 characters with emoji, replies, forwards and a photo
// every 50 messages.

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyview.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/scrollarea.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/mainscreen/mainscreenrig.h"
#include "tests/server/historystore.h"
#include "tests/support/windowmanager.h"
#include "tl/schema/account/account.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/userupdates.h"

#include <QScrollBar>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace chatviewtest {

using crv::base::History;
using crv::gui::HistoryContent;
using crv::gui::HistoryView;
using crv::gui::MainScreen;
using windowstest::kWait;

constexpr qint32 kOrganization = 7;
// The own user of the signed-in account; the rig reads the model's.
inline qint32 selfId = 42;
constexpr qint32 kNoon = 1700049600;

inline QByteArray bytesOf(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

// The message boxes on the main window's overlay, by their text.
inline QStringList boxTexts(QWidget* window)
{
    QStringList texts;
    for (crv::gui::MessageBox* box : window->findChildren<crv::gui::MessageBox*>())
        texts.append(box->text().text);
    return texts;
}

// Closes the boxes and waits until they are gone.
inline bool closeBoxes(QWidget* window)
{
    for (crv::gui::MessageBox* box : window->findChildren<crv::gui::MessageBox*>())
        box->close();
    return QTest::qWaitFor(
        [window] { return window->findChildren<crv::gui::MessageBox*>().isEmpty(); }, kWait);
}

// Message `id` of the mix in the conversation with `peer`; a pushed one is
// incoming and unread.
inline tl::TLMessage* mixMessage(qint32 peer, qint32 id, bool pushed = false)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    const bool outgoing = !pushed && id % 3 == 0;
    const auto from = msgrig::senderOf(outgoing ? selfId : peer);
    const auto to = msgrig::userPeer(outgoing ? peer : selfId);
    static const QString words = QStringLiteral(
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua ut enim ad minim veniam quis nostrud "
        "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat duis aute irure "
        "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla ");
    const int length = 20 + (id * 37) % 281;
    QString text = QStringLiteral("%1 ").arg(id);
    while (text.size() < length)
        text += words.mid((id * 11) % 60, length - text.size());
    if (id % 4 == 0)
        text += QString::fromUtf8(" \xF0\x9F\x98\x80\xF0\x9F\x91\x8D");
    QSharedPointer<tl::TLMessageMedia> media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    if (id % 50 == 0)
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(msgrig::photoOf(5000 + id));
    const auto rich = msgrig::richText(text);
    const auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    const TLint date(kNoon + id * 60);
    if (id % 7 == 0 && id > 1 && !pushed)
        return new tl::TL_messageReply(TLBool(false), TLBool(outgoing), TLBool(false), TLint(id),
                                       TLint(id - 1), from, to, date, rich, media, TLint(0),
                                       reactions);
    if (id % 11 == 0 && !pushed)
        return new tl::TL_messageForwarded(TLBool(false), TLBool(outgoing), TLint(id),
                                           msgrig::senderOf(peer), TLint(kNoon), from, to, date,
                                           rich, media, reactions);
    return new tl::TL_message(TLBool(pushed), TLBool(outgoing), TLBool(false), TLBool(false),
                              TLint(id), from, to, date, rich, media, TLint(0), reactions);
}

inline QByteArray mixBytes(qint32 peer, qint32 id, bool pushed = false)
{
    std::unique_ptr<tl::TLMessage> message(mixMessage(peer, id, pushed));
    return bytesOf(*message);
}

inline QSharedPointer<tl::TLMessage> mixRecord(qint32 peer, qint32 id, bool pushed = false)
{
    const QByteArray bytes = mixBytes(peer, id, pushed);
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::TLMessage::create(in);
}

// The constructor id of the navigation state each navigation request the
// server saw carried.
inline QList<quint32> navigationStates(const signintest::SignInRig& rig)
{
    QList<quint32> states;
    for (const testserver::ClientItem& item :
         rig.service.sessions->arrivals(tl::account::TLPUpdateNavigationState::kTypeId)) {
        // The method id, the states vector's id and count, then the first
        // state.
        if (item.method.size() >= 16)
            states.append(qFromLittleEndian<quint32>(item.method.constData() + 12));
    }
    return states;
}

class Rig : public mainscreentest::MainScreenRig {
public:
    bool startAll(QString* reason)
    {
        if (!start(reason))
            return false;
        MainScreen::setViewMaker(HistoryView::kViewId,
                                 [](MainScreen* screen) { return new HistoryView(screen); });
        // Pages 0 and 1 as at program start: the conversations beside the
        // view column.
        for (const int page : {0, 1})
            MainScreen::setPageMaker(page, [page](MainScreen* screen) {
                return new crv::gui::PageChats(screen, page == 1);
            });
        if (!showWindow() || !startConnected() || !signInByPhone()) {
            *reason = QStringLiteral("no sign-in");
            return false;
        }
        appManager->activateContext(kOrganization, ::PeerId(), false);
        // Contexts report their histories only while they are the active one.
        environment_.active = context();
        rig::installEnvironment(&environment_);
        facade()->showScreen(crv::gui::MainWindow::ScreenMain);
        if (!mainScreen() || !waitForUpdateStates()) {
            *reason = QStringLiteral("no main screen");
            return false;
        }
        store = std::make_unique<testserver::HistoryStore>(*service.sessions);
        // The server's copies of sent messages get ids above every seeded
        // conversation's.
        updates->setNextMessageId(kOrganization, 1000000);
        if (!model()->selfUser())
            model()->addUser(msgrig::selfRecord(selfId, kOrganization), true);
        if (model()->selfUserId() != 0)
            selfId = qint32(model()->selfUserId());
        return true;
    }
    void stopAll()
    {
        store.reset();
        rig::installEnvironment(nullptr);
        MainScreen::setViewMaker(HistoryView::kViewId, {});
        for (const int page : {0, 1})
            MainScreen::setPageMaker(page, {});
        stop();
    }

    crv::base::Context* context() const { return appManager->findContext(kOrganization); }
    crv::base::RVModel* model() const { return context()->model(); }
    MainScreen* mainScreen() const
    {
        return qobject_cast<MainScreen*>(window()->screen(crv::gui::MainWindow::ScreenMain));
    }
    HistoryView* view() const { return qobject_cast<HistoryView*>(mainScreen()->view(2)); }
    HistoryContent* content() const { return view()->content(); }
    QScrollBar* bar() const { return view()->messageList()->verticalScrollBar(); }
    int viewportHeight() const { return view()->messageList()->viewport()->height(); }

    // A new user of organisation 7 whose conversation the server holds with
    // `count` messages; the newest one is known as the dialog's top message
    // with `unread` unread ones.
    crv::base::RVPeerData* friendWith(qint32 count, qint32 unread = 0)
    {
        const qint32 id = nextUser_++;
        model()->addUser(msgrig::userRecord(id, kOrganization, QStringLiteral("Friend")), true);
        crv::base::RVPeerData* peer = model()->findPeer(PeerId::User, id);
        const QByteArray input = bytesOf(*peer->inputPeer());
        for (qint32 message = 1; message <= count; ++message)
            store->addMessage(input, message, mixBytes(id, message));
        History* history = model()->history(PeerId::User, id, true);
        if (count > 0) {
            history->prependTlMessages({mixRecord(id, count)});
            history->setDialogState(count, unread);
            // As the conversation list does with a dialog.
            history->setLoaded();
        }
        return peer;
    }
    History* historyOf(crv::base::RVPeerData* peer) const
    {
        return model()->history(peer->peerId(), true);
    }
    // The conversation made current as a click in the chat list does.
    void open(crv::base::RVPeerData* peer) { context()->setCurrentPeer(peer->peerId(), true); }
    // Until the manager has nothing pending for the history.
    bool settle(History* history) const
    {
        return QTest::qWaitFor(
            [this, history] {
                return !context()->historiesManager()->isLoading(history) &&
                       !content()->loadTimer().isActive() && inStep(history);
            },
            kWait);
    }
    // The content has taken the history's last change: a slice's rows are
    // laid out by the history at once, the content's size and scroll follow
    // with the context's next history update.
    bool inStep(History* history) const
    {
        return content()->history() != history ||
               content()->height() == std::max(viewportHeight(), history->height());
    }
    // Opens the peer's conversation and waits until the view shows it at
    // rest and its slices settle; null when that does not happen in time.
    History* openAndSettle(crv::base::RVPeerData* peer)
    {
        open(peer);
        History* history = historyOf(peer);
        const bool shown = QTest::qWaitFor(
            [this, history] {
                return view()->history() == history && view()->isAnimationStopped() &&
                       mainScreen()->isAnimationStopped();
            },
            kWait);
        return shown && settle(history) ? history : nullptr;
    }
    QList<testserver::HistoryRequest> requests(quint32 methodId, const History* of) const
    {
        QList<testserver::HistoryRequest> found;
        const QByteArray input = bytesOf(*of->peer()->inputPeer());
        for (const testserver::HistoryRequest& request : store->requests(methodId))
            if (request.peer == input)
                found.append(request);
        return found;
    }
    // Pushes a new incoming message of the peer on organisation 7's stream.
    void push(crv::base::RVPeerData* peer, qint32 id)
    {
        auto update = QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->message = mixRecord(qint32(peer->peerId().id), id, true);
        update->randomId = msgrig::TLlong(0);
        store->addMessage(bytesOf(*peer->inputPeer()), id,
                          mixBytes(qint32(peer->peerId().id), id, true));
        updates->appendUser(kOrganization, update);
    }

    // With `pushed` messages pushed after message 5 of the history just
    // opened: the unread bar is on message 6 before and after the view
    // settles, and the read mark is on screen, at the last message only
    // when all of them fit. Fails the running test otherwise.
    void checkUnreadBarKept(History* history, qint32 pushed) const
    {
        crv::base::HistoryBaseMessage* first =
            model()->message(crv::base::MessageKey{history->peerId(), 6});
        QVERIFY(first && first->block());
        QCOMPARE(history->unreadBarItem(), first);
        QTRY_VERIFY_WITH_TIMEOUT(history->localReadMark() > 5, kWait);
        QVERIFY(settle(history));
        QCOMPARE(history->unreadBarItem(), first);
        QVERIFY(content()->isMessageVisible(history->localReadMark()));
        const bool fits = content()->isMessageVisible(5 + pushed);
        QCOMPARE(history->localReadMark() == 5 + pushed, fits);
        QCOMPARE(fits, pushed == 1);
    }

    std::unique_ptr<testserver::HistoryStore> store;

private:
    rig::TestEnvironment environment_;
    qint32 nextUser_ = 500;
};

using windowstest::runWithWindowManager;

}  // namespace chatviewtest
