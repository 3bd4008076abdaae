#pragma once

// The call and meeting dialogs over the real facade, its main window and the
// main screen, with account 42 signed in through the loopback test server
// and organisation 7 active. Requests are read back per method id with the
// organisation envelope opened, pushes go through the server's update
// service, and the desktop's URL hand-off is recorded per scheme.

#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "calls/callscontroller.h"
#include "calls/callsmanager.h"
#include "config/deployment.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/widgets/dialog.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/mainscreen/mainscreenrig.h"
#include "tests/gui/support/savedialog.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/userupdates.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace dialogtest {

using windowstest::kWait;

constexpr qint32 kOrganization = 7;
inline const QString kLinkHost = QStringLiteral("links.example.test");

// The URLs the desktop was asked to open, per scheme.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const char* scheme : {"mailto", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"mailto", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // The scheme's hand-off fails as when no program takes it.
    void refuse(const QString& scheme) { QDesktopServices::setUrlHandler(scheme, this, "none"); }
    void accept(const QString& scheme) { QDesktopServices::setUrlHandler(scheme, this, "open"); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class DialogRig : public mainscreentest::MainScreenRig {
public:
    // Once per test program: signed in, organisation 7 current, the chats
    // page shown.
    bool start(QString* reason)
    {
        crv::calls::registerContextMembers();
        crv::config::deployment().linkHost = kLinkHost;
        if (!MainScreenRig::start(reason))
            return false;
        crv::gui::MainScreen::setPageMaker(0, [](crv::gui::MainScreen* screen) {
            return new mainscreentest::SearchPage(screen, 0);
        });
        // No server conference calls unless a test says so.
        service.sessions->setRule(
            tl::calls::conference::TLPGetConferenceCalls::kTypeId,
            {testserver::Reply::Answer,
             nettest::serializedBytes(tl::calls::conference::TL_getConferenceCallsResponse())});
        if (!showWindow() || !startConnected() || !signInByPhone() || !waitForUpdateStates()) {
            *reason = QStringLiteral("no signed-in main window");
            return false;
        }
        appManager->activateContext(kOrganization, PeerId(), false);
        if (!QTest::qWaitFor([this] { return crv::base::Context::current() == context(); },
                             kWait)) {
            *reason = QStringLiteral("organisation 7 is not current");
            return false;
        }
        return true;
    }
    void stop()
    {
        crv::calls::CallsManager::deleteInstance();
        for (int id = 0; id < crv::gui::MainScreen::kPageCount; ++id)
            crv::gui::MainScreen::setPageMaker(id, {});
        MainScreenRig::stop();
        crv::calls::unregisterContextMembers();
    }

    crv::base::Context* context() const { return appManager->findContext(kOrganization); }
    crv::base::RVModel* model() const { return context()->model(); }
    crv::gui::MainScreen* mainScreen() const
    {
        return window() ? qobject_cast<crv::gui::MainScreen*>(window()->currentScreen()) : nullptr;
    }

    // Closes the box on top as Escape does.
    bool dismissBox() const
    {
        if (!settleBox())
            return false;
        QTest::keyClick(currentHolder(), Qt::Key_Escape);
        return true;
    }

    // The requests of a method the server saw from organisation 7 with its
    // token; a request from elsewhere makes the list null.
    std::optional<QList<testserver::ClientItem>> requests(quint32 methodId) const
    {
        QList<testserver::ClientItem> out;
        for (const testserver::ClientItem& item : service.sessions->arrivals(methodId)) {
            if (!item.inOrganization || item.organizationId != kOrganization ||
                item.organizationToken != signIn->organizationToken(kOrganization))
                return std::nullopt;
            out.append(item);
        }
        return out;
    }
    int count(quint32 methodId) const
    {
        const auto list = requests(methodId);
        return list ? int(list->size()) : -1;
    }
    // Waits for the n-th request of a method; its own words, or empty.
    QByteArray waitForRequest(quint32 methodId, int n = 1) const
    {
        if (!QTest::qWaitFor([&] { return count(methodId) >= n; }, kWait))
            return QByteArray();
        return requests(methodId)->at(n - 1).method;
    }
    void answer(quint32 methodId, const QByteArray& body, bool error = false)
    {
        service.sessions->setRule(
            methodId, {error ? testserver::Reply::Error : testserver::Reply::Answer, body});
    }
    // Until the client acknowledged the answer to the last request of a
    // method.
    bool waitAnswerTaken(quint32 methodId) const
    {
        const QList<testserver::ClientItem> sent = service.sessions->arrivals(methodId);
        if (sent.isEmpty())
            return false;
        const quint64 requestId = sent.last().msgId;
        return QTest::qWaitFor(
            [this, requestId] {
                for (const testserver::ServerItem& item : service.sessions->sent()) {
                    if (item.reqMsgId == requestId)
                        return service.sessions->acked().contains(item.msgId);
                }
                return false;
            },
            kWait);
    }

    // Pushes a message of the own user into a group chat through the
    // organisation's update stream, the chat record riding along.
    void pushChatMessage(qint32 chatId, qint32 messageId, const QSharedPointer<tl::TLChat>& chat)
    {
        using namespace tl::core;
        auto message = QSharedPointer<tl::TL_message>::create(
            TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(messageId),
            msgrig::senderOf(5), QSharedPointer<tl::TL_peerChat>::create(TLint(chatId)),
            TLint(1700000000), msgrig::richText(QStringLiteral("joined")),
            QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
        mentioned->users.append(msgrig::userRecord(5, kOrganization, QStringLiteral("Host")));
        if (chat)
            mentioned->chats.append(chat);
        updates->appendUser(kOrganization,
                            QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
                                TLint(kOrganization), message, TLlong(0), TLint(0)),
                            {}, mentioned);
    }

    // A group chat record of the given role.
    static QSharedPointer<tl::TLChat> chatRecord(qint32 id, const QString& title,
                                                 const QSharedPointer<tl::TLRole>& role)
    {
        using namespace tl::core;
        tl::core::TLstream stream;
        tl::TL_chatPublic(TLint(id), TLstring(title), TLstring(""), role, TLint(0),
                          QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(1), TLint(0),
                          QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(),
                          TLstring(""),
                          QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create())
            .write(stream);
        return tl::TLChat::create(stream);
    }

    // The call manager's state; 0 without a call.
    static qint32 callState()
    {
        return crv::calls::CallsManager::exists()
                   ? crv::calls::CallsManager::instance()->callEntity()->state()
                   : 0;
    }
    // Ends any call and waits until the manager is idle.
    static bool endCall()
    {
        if (!crv::calls::CallsManager::exists())
            return true;
        crv::calls::CallsManager::instance()->deactivate();
        return QTest::qWaitFor([] { return callState() == 0; }, kWait);
    }

    static QString clipboardText()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    }

    // One picture of the widget in the test artefacts.
    static bool save(QWidget* widget, const QString& name)
    {
        return !guitest::saveScreenshot(widget, name).isEmpty();
    }

    UrlRecorder urls;
};

using guitest::answerSaveDialog;

}  // namespace dialogtest
