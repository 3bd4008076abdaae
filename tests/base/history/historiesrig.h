#pragma once

// The histories manager against the loopback test server: the real network
// service, an active test Context of organisation 7 with the own user and a
// friend, the friend's history, the server's history store and a subscriber
// that records what the manager tells it.

#include "base/context/context.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "net/timings.h"
#include "tests/base/api/apirig.h"
#include "tests/base/history/messagerig.h"
#include "tests/server/historystore.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <memory>

namespace histrig {

using crv::base::HistoriesManager;
using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::base::MediaPreview;

using testserver::HistoryRequest;
using testserver::HistoryStore;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
constexpr qint32 kOther = 3;
// Message dates: noon plus the id, within one day so large ids fit.
constexpr qint32 kNoon = 1700049600;

inline QSharedPointer<tl::TLUser> friendRecord(qint32 id, const QString& first)
{
    return msgrig::decoded<tl::TLUser>(tl::TL_user(
        TLint(id), TLint(apitest::kOrganization), TLstring(first), TLstring("Last"),
        TLstring("alias"), TLlong(5), TLstring(""), TLstring(""),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusOnline>::create(TLint(0)),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(false), TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

// A message of the conversation with `peer`: incoming ones from the peer,
// outgoing ones from the own user; replyTo > 0 makes it a reply, photo
// gives it a photo.
inline tl::TLMessage* newMessage(qint32 peer, qint32 id, bool outgoing, qint32 replyTo,
                                 bool photo = false)
{
    const auto from = msgrig::senderOf(outgoing ? kSelf : peer);
    const auto to = msgrig::userPeer(outgoing ? peer : kSelf);
    const auto text = msgrig::richText(QStringLiteral("text %1").arg(id));
    QSharedPointer<tl::TLMessageMedia> media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    if (photo)
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(msgrig::photoOf(1000 + id));
    const auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    if (replyTo > 0)
        return new tl::TL_messageReply(TLBool(false), TLBool(outgoing), TLBool(false), TLint(id),
                                       TLint(replyTo), from, to, TLint(kNoon + id % 86400), text,
                                       media, TLint(0), reactions);
    return new tl::TL_message(TLBool(false), TLBool(outgoing), TLBool(false), TLBool(false),
                              TLint(id), from, to, TLint(kNoon + id % 86400), text, media, TLint(0),
                              reactions);
}

inline QByteArray messageBytes(qint32 peer, qint32 id, bool outgoing = false, qint32 replyTo = 0,
                               bool photo = false)
{
    std::unique_ptr<tl::TLMessage> message(newMessage(peer, id, outgoing, replyTo, photo));
    return apitest::bytesOf(*message);
}

inline QSharedPointer<tl::TLMessage> message(qint32 peer, qint32 id, bool outgoing = false,
                                             qint32 replyTo = 0)
{
    const QByteArray bytes = messageBytes(peer, id, outgoing, replyTo);
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::TLMessage::create(in);
}

template <typename Error>
QByteArray errorBytes()
{
    return apitest::bytesOf(Error());
}

inline QByteArray notFoundConversation()
{
    return errorBytes<tl::TL_errorNotFoundConversation>();
}

// Code 34, a temporary error.
inline QByteArray floodWait()
{
    return errorBytes<tl::TL_errorBadRequestFloodWait20>();
}

// What the manager told, in order: "<handler> <peer id>[ <kind>]".
class RecordingSubscriber : public crv::base::HistoriesManagerSubscriber {
public:
    explicit RecordingSubscriber(HistoriesManager* manager) : manager_(manager)
    {
        manager_->addSubscriber(this);
    }
    ~RecordingSubscriber() override { manager_->removeSubscriber(this); }

    void onHistoryMessagesLoaded(History* history) override { add("loaded", history); }
    void onHistoryLoadFailed(History* history) override { add("failed", history); }
    void onHistoryUnreadLoaded(History* history) override { add("unread", history); }
    void onHistoryMediaLoaded(History* history, MediaPreview kind) override
    {
        add(QStringLiteral("media %1").arg(kind), history);
    }
    void onHistoryLoadingChanged(History* history) override
    {
        add(manager_->isLoading(history) ? "loading" : "idle", history);
    }

    QStringList events;

private:
    void add(const QString& name, History* history)
    {
        events.append(QStringLiteral("%1 %2").arg(name).arg(history->peer()->peerId().id));
    }

    HistoriesManager* manager_;
};

// Per test case: start(); per test: begin() and end().
class Rig {
public:
    bool start(QString* reason)
    {
        // Flood-wait answers, the temporary errors of these tests, pause
        // sending for a moment only.
        crv::net::connectionTimings().floodPause = 20;
        return api.start(reason);
    }

    void begin()
    {
        api.begin();
        context()->initialize();
        model()->addUser(msgrig::selfRecord(kSelf, apitest::kOrganization), true);
        model()->addUser(friendRecord(kFriend, QStringLiteral("Friend")), true);
        model()->addUser(friendRecord(kOther, QStringLiteral("Other")), true);
        // The own user's record carries a token of its own; the server's
        // is the one the requests must carry.
        context()->setOrganizationToken(QString::fromLatin1(apitest::organizationToken()));
        history = model()->history(PeerId::User, kFriend, true);
        other = model()->history(PeerId::User, kOther, true);
        store = std::make_unique<HistoryStore>(api.server());
        subscriber = std::make_unique<RecordingSubscriber>(manager());
    }

    void end()
    {
        subscriber.reset();
        api.end();
        store.reset();
        history = other = nullptr;
    }

    crv::base::Context* context() const { return api.context.get(); }
    crv::base::RVModel* model() const { return context()->model(); }
    HistoriesManager* manager() const { return context()->historiesManager(); }

    QByteArray peerBytes(const History* of) const
    {
        return apitest::bytesOf(*of->peer()->inputPeer());
    }
    qint32 peerOf(const History* of) const { return qint32(of->peer()->peerId().id); }

    // Stored at the server for the history's peer; with a media type, as
    // photo messages listed under it.
    void serve(const History* of, qint32 from, qint32 to, const QByteArray& mediaType = {})
    {
        for (qint32 id = from; id <= to; ++id)
            store->addMessage(peerBytes(of), id,
                              messageBytes(peerOf(of), id, false, 0, !mediaType.isEmpty()),
                              mediaType);
    }
    // Registered in the model without being placed.
    void remember(const History* of, qint32 from, qint32 to)
    {
        for (qint64 id = from; id <= to; ++id)
            model()->addMessage(message(peerOf(of), qint32(id)), true);
    }
    // Placed in the history, newest first.
    void place(History* of, const QList<qint32>& ids)
    {
        QList<QSharedPointer<tl::TLMessage>> page;
        for (qint32 id : ids)
            page.append(message(peerOf(of), id));
        of->prependTlMessages(page);
    }

    QList<HistoryRequest> requests(quint32 methodId) const { return store->requests(methodId); }
    // Waits until the server saw `count` requests of the method.
    bool waitRequests(quint32 methodId, int count, int timeout = apitest::kWait)
    {
        QElapsedTimer timer;
        timer.start();
        while (requests(methodId).size() < count) {
            if (timer.elapsed() > timeout)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
    // Runs the event loop for a while, for answers that must not come.
    static void settle(int ms = 300) { QTest::qWait(ms); }

    apitest::ApiRig api;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<RecordingSubscriber> subscriber;
    History* history = nullptr;
    History* other = nullptr;
};

}  // namespace histrig
