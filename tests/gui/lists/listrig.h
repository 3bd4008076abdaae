/*
 * Free functions build schema records with fixed filler, so that a test names just the fields it
 * cares about, and ListRig holds the context whose model and server take them. Its begin() makes
 * the context first, then adds the own user, then sets the list store on the context's server;
 * end() goes the other way, starting with the model testers. In between, a test fills the model or
 * the store, lets a list model work, and compares its rows through peerIds() or the requests it
 * sent through requestsText(). The store exists only between begin() and end(), and the request
 * readers use it without a check.
 */
#pragma once

// An organisation context against the loopback test server (the context
// rig of the core's tests) with builders for the server's answers to
// conversation pages and searches, and the model records the list models
// show.

#include "base/history/history.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "tests/base/context/contextimplrig.h"
#include "tests/server/liststore.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace listrig {

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// The form in which records take their lists; an empty one is written Vector<T>(), as for the
// commands in bot().
template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

inline QSharedPointer<tl::TL_mentionedUserEntities> noEntities()
{
    // Default-constructed, for answers that mention nobody.
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// A person as the server sends it: first name only, the alias as given.
inline QSharedPointer<tl::TLUser> person(qint32 id, const QString& first, const QString& alias,
                                         bool contact = false)
{
    // Passed through msgrig::decoded, unlike bot(), which hands out the record it created. The
    // contact argument sets the first flag of the link alone; the other two stay false.
    return msgrig::decoded<tl::TLUser>(tl::TL_user(
        TLint(id), TLint(ctxtest::kOrganization), TLstring(first), TLstring(""), TLstring(alias),
        TLlong(5), TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(contact), TLBool(false),
                                                      TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

inline QSharedPointer<tl::TLUser> bot(qint32 id, const QString& alias)
{
    // Each bot has the same name, "Bot", so tests have to tell them apart by id or alias.
    return QSharedPointer<tl::TL_userBot>::create(
        TLint(id), TLint(ctxtest::kOrganization), TLlong(7), TLstring(alias), TLstring("Bot"),
        TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::bot::TL_botInfo>::create(TLstring(""), TLstring(""),
                                                    Vector<tl::bot::TLCommand>()),
        QSharedPointer<tl::bot::TL_botStateStarted>::create(), TLBool(false));
}

// The private chat with a user as a conversation list entry.
inline QSharedPointer<tl::conversation::TLConversation> conversation(qint32 userId, qint32 date)
{
    // The one date fills both date fields, so a test can't set them apart through this builder.
    return QSharedPointer<tl::conversation::TL_conversation>::create(
        msgrig::userPeer(userId), TLint(9), TLint(date), TLint(date), TLint(0),
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create());
}

// A text message from `from` to the own user.
inline QSharedPointer<tl::TLMessage> message(qint32 id, qint32 from, const QString& text)
{
    using namespace msgrig;
    // The time is the same for each message, so only the id can tell which of two is newer.
    return decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       senderOf(from), userPeer(ctxtest::kSelfId), TLint(1700000000),
                       richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

// Messages `first`.. from user `from`.
inline QList<QSharedPointer<tl::TLMessage>> messages(int count, qint32 first = 200,
                                                     qint32 from = 42)
{
    QList<QSharedPointer<tl::TLMessage>> out;
    // Ids count upwards: messages(3) gives 200, 201 and 202, all from user 42 with the text "hit".
    // A count of 0 gives an empty list.
    for (int i = 0; i < count; ++i)
        out.append(message(first + i, from, QStringLiteral("hit")));
    return out;
}

// Records the message search files nowhere (left out of its pages).
inline QList<QSharedPointer<tl::TLMessage>> skippedMessages(int count, qint32 first = 900)
{
    // With the default ids these start at 900, clear of messages(), whose own defaults reach 900
    // only with more than 700 records.
    QList<QSharedPointer<tl::TLMessage>> out;
    for (int i = 0; i < count; ++i)
        out.append(QSharedPointer<tl::TL_messageEmpty>::create(
            TLBool(false), TLBool(false), TLBool(true), TLBool(false), TLBool(false),
            TLint(first + i), msgrig::senderOf(42), msgrig::userPeer(ctxtest::kSelfId),
            TLint(1700000000)));
    return out;
}

inline QList<QSharedPointer<tl::TLUser>> people(const QList<qint32>& ids)
{
    QList<QSharedPointer<tl::TLUser>> out;
    // The name carries the id, so user 61 is "Found61" and can be checked by name; the alias is
    // left empty.
    for (qint32 id : ids)
        out.append(person(id, QStringLiteral("Found%1").arg(id), QString()));
    return out;
}

inline QList<QSharedPointer<tl::TLUser>> bots(const QList<qint32>& ids)
{
    QList<QSharedPointer<tl::TLUser>> out;
    // Id 61 gets the alias "bot61". The order of the ids is kept, and a repeated id gives a
    // repeated record.
    for (qint32 id : ids)
        out.append(bot(id, QStringLiteral("bot%1").arg(id)));
    return out;
}

// Cards "Shop<id>" of category 12 and their owners.
inline void setBusinesses(testserver::ListStore& store, const QList<qint32>& ids)
{
    QList<QSharedPointer<tl::business::TLBusinessCard>> cards;
    QList<QSharedPointer<tl::TLUser>> owners;
    for (qint32 id : ids) {
        // The id is both the last field of the card and the user id of the owner added below,
        // which ties the two together: id 31 gives "Shop31" and a user named "Owner31".
        cards.append(QSharedPointer<tl::business::TL_businessCard>::create(
            TLstring(QStringLiteral("Shop%1").arg(id)), QSharedPointer<tl::TL_photoEmpty>::create(),
            TLlong(12), QSharedPointer<tl::business::TL_businessCurrentAvailabilityBusy>::create(),
            TLstring("Main St"), TLint(id)));
        owners.append(person(id, QStringLiteral("Owner%1").arg(id), QString()));
    }
    // Cards and owners go in together, one owner per card and in the same order.
    store.setBusinesses(cards, owners);
}

class ListRig : public ctxtest::ContextRig {
public:
    // A new context, the own user in its model and the list answers on.
    void begin()
    {
        // Has to come first: the lines below use the model and the server of the new context.
        ctxtest::ContextRig::begin();
        model()->addUser(ctxtest::selfRecord(), true);
        store = std::make_unique<testserver::ListStore>(server());
    }
    void end()
    {
        // The testers go before the context, so that they don't check models while what those show
        // is being torn down.
        testers.clear();
        // The store was built on this context's server, so it is dropped while the server is still
        // there.
        store.reset();
        ctxtest::ContextRig::end();
    }
    QList<testserver::ListRequest> requests(quint32 methodId) const
    {
        return store->requests(methodId);
    }
    // "query offset/limit" of each request of the method, for messages.
    QString requestsText(quint32 methodId) const
    {
        // A request for "ab" with offset 20, limit 10 and message id 5 reads "ab 20/10 #5".
        // Several are joined by ", " in the order the store returns them, and none at all gives an
        // empty string, so one comparison checks number, order and content.
        QStringList out;
        for (const testserver::ListRequest& request : store->requests(methodId))
            out.append(QStringLiteral("%1 %2/%3 #%4")
                           .arg(request.query)
                           .arg(request.offset)
                           .arg(request.limit)
                           .arg(request.msgId));
        return out.join(QStringLiteral(", "));
    }

    crv::base::RVUser* person(qint32 id, const QString& first, const QString& alias = QString(),
                              bool contact = false)
    {
        // The qualified name is needed, as this method hides the free builder of the same name.
        return model()->addUser(listrig::person(id, first, alias, contact), true);
    }
    crv::base::History* historyOf(const PeerId& peer) { return model()->history(peer, true); }
    // A listed history of a new user, last active at `date`.
    crv::base::History* listedUser(qint32 id, const QString& first, int date)
    {
        person(id, first);
        crv::base::History* history = historyOf(PeerId{PeerId::User, id});
        // The activity time is set by hand, as no message is added to the history here.
        history->setLastMessageTime(date);
        history->setLoaded();
        return history;
    }
    crv::base::History* channelHistory(qint64 id)
    {
        // The channel is put in the model before its history is asked for. Unlike listedUser(),
        // this sets neither an activity time nor the loaded state; a test that needs them sets
        // them itself.
        model()->findOrCreateChannel(id);
        return historyOf(PeerId{PeerId::Channel, id});
    }

    // Checks the model for the rest of the test.
    void watch(QAbstractItemModel* model)
    {
        // The tester checks the model now and again on its change signals, and reports a breach as
        // a QtTest failure. It doesn't own the model.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    // For a test that needs the checks to stop before end(); it drops the testers of all watched
    // models, not of one.
    void unwatch() { testers.clear(); }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::unique_ptr<testserver::ListStore> store;
};

// The peer ids of a model's rows, in row order.
inline QList<PeerId> peerIds(const QAbstractItemModel& model, int role = 256)
{
    QList<PeerId> out;
    // Covers top-level rows and column 0 only. The default role, 256, is Qt::UserRole. A row
    // without a PeerId under the role still adds a default one, so the list is as long as the
    // model.
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role).value<PeerId>());
    return out;
}

inline PeerId user(qint64 id)
{
    // Short form for writing the lists that peerIds() is compared with.
    return PeerId{PeerId::User, id};
}

}  // namespace listrig
