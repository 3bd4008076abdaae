#pragma once

// A Context whose streams talk to the test server's update service through
// the real network service: pushed containers reach it the way the
// application routes them, and the tests read what its chat history, its
// counters and the server's request log show.

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvmodel.h"
#include "net/rpccallback.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <algorithm>

namespace streamrig {

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;

constexpr qint32 kOrganization = 7;
constexpr qint32 kFriend = 5;
const QByteArray kToken = QByteArrayLiteral("org-token-7");

// Its start loads nothing but the streams.
class StreamContext : public rig::TestContext {
public:
    using rig::TestContext::TestContext;
    void load() override
    {
        ++loads;
        startUpdates();
    }
    int loads = 0;
};

// The application's routing of pushed containers, for one Context.
class Router : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        const quint32 id = quint32(std::as_const(stream)[stream.readCursor()]);
        if (id == tl::updates::TL_transientUpdatesShort::kTypeId ||
            id == tl::updates::TL_transientUpdates::kTypeId) {
            const auto container = tl::updates::TLTransientUpdates::create(stream);
            if (context)
                transientTaken.append(context->handleTransientUpdates(container));
            return;
        }
        const auto container = qSharedPointerDynamicCast<tl::updates::TLUserUpdates>(
            tl::updates::TLUpdates::create(stream));
        if (context && container)
            userTaken.append(context->handleUserUpdates(container));
    }
    void onError(const crv::Error&) override {}

    crv::base::Context* context = nullptr;
    // What the Context answered for each container handed in, in order.
    QList<bool> userTaken;
    QList<bool> transientTaken;
};

// Every log line written while it lives.
class LogLines : public QObject {
public:
    LogLines()
    {
        connect(
            crv::AppLog::instance(), &crv::AppLog::newMessage, this,
            [this](const QString& line) { lines.append(line); }, Qt::DirectConnection);
    }
    int count(const QString& text) const
    {
        return int(std::count_if(lines.cbegin(), lines.cend(),
                                 [&text](const QString& line) { return line.contains(text); }));
    }
    QStringList lines;
};

// The friend as the server names it.
inline QSharedPointer<tl::TL_mentionedUserEntities> mentionsFriend()
{
    auto mentioned = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    mentioned->users.append(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")));
    return mentioned;
}

// An unread message of the friend in the friend's conversation.
inline QSharedPointer<tl::updates::TL_userUpdateNewMessage> incoming(qint32 messageId,
                                                                     qint64 randomId = 0)
{
    auto message = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(messageId),
        msgrig::senderOf(kFriend), msgrig::userPeer(kFriend), TLint(1700000000 + messageId),
        msgrig::richText(QStringLiteral("m%1").arg(messageId)),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return QSharedPointer<tl::updates::TL_userUpdateNewMessage>::create(
        TLint(kOrganization), message, TLlong(quint64(randomId)), TLint(0));
}

// The message ids of a history, oldest first, as its items stand.
inline QList<qint32> historyIds(const crv::base::History* history)
{
    QList<qint32> ids;
    if (!history)
        return ids;
    history->searchBackward([&ids](const crv::base::HistoryItem* item) {
        if (auto* message = dynamic_cast<const crv::base::HistoryBaseMessage*>(item))
            ids.prepend(message->id());
        return crv::base::HistoryBase::Continue;
    });
    return ids;
}

inline QList<qint32> range(qint32 first, qint32 last)
{
    QList<qint32> out;
    for (qint32 id = first; id <= last; ++id)
        out.append(id);
    return out;
}

}  // namespace streamrig
