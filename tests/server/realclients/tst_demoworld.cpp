// The demo world at a test server, asked by two real sessions of the
// client's network layer, one per account: each account's own list and
// histories of the same chats, history pages down to the first message, a
// sent message echoed to its sender and pushed to the other account's key,
// each account's own update stream, and the call relay's updates beside it;
// the answers to the pages and dialogs of a tryout, replies, forwards,
// edits and deletions reaching both accounts, and the session list; a new
// group, a username and a link preview reaching both accounts; an
// account's presence reaching the other one as its last-seen rule allows;
// each account's own account stream; scheduled calls and meetings, the channel
// directory, new anonymous groups, ended calls and the notification
// settings given back at sign-in; reactions reaching every account of a
// chat, and users and peers as the asking account sees them; an account's
// upgrade to a business account, its edits and downgrade, and the refusals.

#include "app/core/applog.h"
#include "tests/server/callrelay.h"
#include "tests/server/realclients/demorig.h"

#include "tests/support/httpserver.h"
#include "tl/schema/abuse/abuse.h"
#include "tl/schema/account/account.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/config/config.h"
#include "tl/schema/config/network.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/gif/gif.h"
#include "tl/schema/invites/invites.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/search/search.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/ui/requests.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include <functional>
#include <limits>

using namespace demotest;

namespace up = tl::updates;

namespace {

// The two colleagues of the world who are not accounts.
constexpr qint32 kClara = 51;
constexpr qint32 kDavid = 52;
// The helper bot.
constexpr qint32 kHelperBot = 70;

// The pixels that the LZW codes of a GIF frame decode to; -1 when they are
// no well-formed code stream.
qsizetype lzwPixels(const QByteArray& data, int minimum)
{
    const int clear = 1 << minimum;
    QList<QByteArray> table;
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < clear + 2; ++i)
            table.append(QByteArray(1, char(i)));
    };
    reset();
    int width = minimum + 1;
    qsizetype bit = 0;
    qsizetype pixels = 0;
    QByteArray previous;
    while (bit + width <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((quint8(data[bit / 8]) >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minimum + 1;
            previous.clear();
            continue;
        }
        if (code == clear + 1)
            return pixels;
        QByteArray entry;
        if (code < table.size())
            entry = table[code];
        else if (code == table.size() && !previous.isEmpty())
            entry = previous + previous[0];
        else
            return -1;
        if (!previous.isEmpty() && table.size() < 4096)
            table.append(previous + entry[0]);
        if (table.size() == (1 << width) && width < 12)
            ++width;
        pixels += entry.size();
        previous = entry;
    }
    return -1;
}

// The decoded pixel count of each frame of a GIF file, its screen size in
// `size`; empty when it is no well-formed GIF.
QList<qsizetype> gifFramePixels(const QByteArray& gif, QSize* size)
{
    const auto byte = [&gif](qsizetype at) { return at < gif.size() ? int(quint8(gif[at])) : 0; };
    const auto word = [&byte](qsizetype at) { return byte(at) | byte(at + 1) << 8; };
    if (!gif.startsWith("GIF89a") || gif.size() < 13)
        return {};
    *size = QSize(word(6), word(8));
    qsizetype at = 13;
    if (byte(10) & 0x80)
        at += 3 * (2 << (byte(10) & 7));
    // The sub-blocks from `from`, joined; `from` moves past their end.
    const auto blocks = [&](qsizetype& from) {
        QByteArray out;
        while (from < gif.size() && byte(from) != 0) {
            out += gif.mid(from + 1, byte(from));
            from += 1 + byte(from);
        }
        ++from;
        return out;
    };
    QList<qsizetype> frames;
    while (at < gif.size()) {
        const int kind = byte(at);
        if (kind == 0x3b)
            return frames;
        if (kind == 0x21) {
            at += 2;
            blocks(at);
            continue;
        }
        if (kind != 0x2c)
            return {};
        const int flags = byte(at + 9);
        at += 10;
        if (flags & 0x80)
            at += 3 * (2 << (flags & 7));
        const int minimum = byte(at++);
        frames.append(lzwPixels(blocks(at), minimum));
    }
    return {};
}

// The body of a plain GET; empty on an error.
QByteArray fetched(QNetworkAccessManager& access, const QString& url)
{
    const std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(url))));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, kWait))
        return {};
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}
// The business of the world.
constexpr qint32 kBakery = 60;

// The user updates of every container pushed to one session, the peers the
// full containers named, the transient updates with their useq and the
// account updates.
class UpdateRecorder : public crv::rpc::RpcAbstractCallback {
public:
    void onResult(tl::core::TLstream& stream) override
    {
        const quint32 id = quint32(stream[stream.readCursor()]);
        if (id == up::TL_accountUpdatesShort::kTypeId || id == up::TL_accountUpdates::kTypeId) {
            const auto container = up::TLAccountUpdates::create(stream);
            if (const auto* one = container->asAccountUpdatesShort())
                accountUpdates.append(one->update);
            if (const auto* full = container->asAccountUpdates())
                accountUpdates.append(full->updates);
            return;
        }
        if (id == up::TL_transientUpdatesShort::kTypeId) {
            const auto container = up::TLTransientUpdates::create(stream);
            if (const auto* one = container->asTransientUpdatesShort())
                transients.append({one->useq.value, one->update});
            return;
        }
        demotest::readUserUpdates(stream, updates, &named);
    }
    void onError(const crv::Error&) override {}

    // The message of the n-th update, when it is a new message.
    const tl::TL_message* message(int n) const
    {
        auto* update = updates.value(n) ? updates.value(n)->asUserUpdateNewMessage() : nullptr;
        return update && update->message ? update->message->asMessage() : nullptr;
    }

    QList<QSharedPointer<up::TLUserUpdate>> updates;
    QList<QSharedPointer<tl::TLMentionedUserEntities>> named;
    QList<QPair<qint32, QSharedPointer<up::TLTransientUpdate>>> transients;
    QList<QSharedPointer<up::TLAccountUpdate>> accountUpdates;
};

// "online", "offline", "recently" or "empty" for a status; "none" for null.
QString kindOf(const QSharedPointer<tl::TLUserStatus>& status)
{
    if (!status)
        return QStringLiteral("none");
    if (status->asUserStatusOnline())
        return QStringLiteral("online");
    if (status->asUserStatusOffline())
        return QStringLiteral("offline");
    if (status->asUserStatusRecently())
        return QStringLiteral("recently");
    if (status->asUserStatusEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("other");
}

qint32 userOf(const QSharedPointer<tl::TLPeer>& peer)
{
    const auto* user = peer ? peer->asPeerUser() : nullptr;
    return user ? user->userId.value : 0;
}

// The user a sender id names; 0 for another kind of sender.
qint32 senderOf(const QSharedPointer<tl::TLSenderId>& sender)
{
    const auto* user = sender ? sender->asSenderIdUser() : nullptr;
    return user ? user->userId->asCompositeUserIdCorvanto()->id->asCorvantoUserId()->id.value : 0;
}

tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> ids(std::initializer_list<qint32> values)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> out;
    for (qint32 value : values)
        out.append(TLint(value));
    return out;
}

QSharedPointer<tl::TLRealDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// One answer as its constructor and a few of its fields in words.
struct Summary {
    static QSharedPointer<Summary> create(tl::core::TLstream& stream)
    {
        auto out = QSharedPointer<Summary>::create();
        out->typeId = quint32(stream[stream.readCursor()]);
        out->text = describe(out->typeId, stream);
        return out;
    }

    static QString count(qsizetype n, const char* what)
    {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(what));
    }

    static QString describe(quint32 typeId, tl::core::TLstream& stream)
    {
        namespace sc = tl::calls::scheduled;
        switch (typeId) {
            case tl::users::TL_blocked::kTypeId:
                return count(tl::users::TLBlocked::create(stream)->asBlocked()->users.size(),
                             "blocked");
            case tl::conversation::TL_getListedChannelsResponse::kTypeId: {
                QStringList channels;
                const auto listed = tl::conversation::TLGetListedChannelsResponse::create(stream);
                for (const auto& channel : listed->channels) {
                    const auto* c = channel->asChannel();
                    channels.append(
                        QStringLiteral("%1 %2 of %3%4")
                            .arg(c->id.value)
                            .arg(textOf(c->title))
                            .arg(c->participantsCount.value)
                            .arg(c->role->asRoleOutsider() ? QString() : QStringLiteral(", in")));
                }
                return channels.join(QStringLiteral("; "));
            }
            case tl::organization::TL_searchOrganizationsResponse::kTypeId:
                return count(tl::organization::TLSearchOrganizationsResponse::create(stream)
                                 ->asSearchOrganizationsResponse()
                                 ->organizations.size(),
                             "communities");
            case tl::config::TL_config::kTypeId: {
                const auto config = tl::config::TLConfig::create(stream);
                const auto* c = config->asConfig();
                const auto* user = c->userConfig->asUserConfig();
                return QStringLiteral("dc %1, titles %2, names %3-%4, aliases %5-%6, calls %7/%8")
                    .arg(c->protocolConfig->asProtocolConfig()->thisDc.value)
                    .arg(c->conversationConfig->asConversationConfig()->maxTitleLength.value)
                    .arg(user->minFirstNameLength.value)
                    .arg(user->maxFirstNameLength.value)
                    .arg(c->aliasConfig->asAliasConfig()->minAliasLength.value)
                    .arg(c->aliasConfig->asAliasConfig()->maxAliasLength.value)
                    .arg(c->callConfig->asCallConfig()->callTimeout.value)
                    .arg(c->callConfig->asCallConfig()->acceptTimeout.value);
            }
            case sc::TL_scheduleCallResponse::kTypeId: {
                const auto made = sc::TLScheduleCallResponse::create(stream);
                return QStringLiteral("%1 with %2")
                    .arg(made->scheduledCallId.value)
                    .arg(made->peer->asPeerUser()->userId.value);
            }
            case tl::business::TL_extendedUserProfile::kTypeId: {
                const auto profile = tl::business::TLExtendedUserProfile::create(stream);
                const QJsonObject doctor =
                    QJsonDocument::fromJson(textOf(profile->asExtendedUserProfile()->json).toUtf8())
                        .object()
                        .value(QLatin1String("data"))
                        .toObject()
                        .value(QLatin1String("doctor"))
                        .toObject();
                if (doctor.isEmpty())
                    return QStringLiteral("none");
                return QStringLiteral("%1 days, %2 in %3")
                    .arg(doctor.value(QLatin1String("workingHours")).toArray().size())
                    .arg(doctor.value(QLatin1String("user"))
                             .toObject()
                             .value(QLatin1String("firstName"))
                             .toString(),
                         doctor.value(QLatin1String("address"))
                             .toObject()
                             .value(QLatin1String("city"))
                             .toString());
            }
            case sc::TL_getScheduledCallsResponse::kTypeId:
                return count(sc::TLGetScheduledCallsResponse::create(stream)->calls.size(),
                             "calls");
            case sc::meeting::TL_getScheduledMeetingsResponse::kTypeId:
                return count(
                    sc::meeting::TLGetScheduledMeetingsResponse::create(stream)->meetings.size(),
                    "meetings");
            case tl::calls::recent::TL_recentCalls::kTypeId:
                return count(tl::calls::recent::TLRecentCalls::create(stream)->calls.size(),
                             "calls");
            case tl::calendar::TL_getCalendarResponse::kTypeId:
                return count(tl::calendar::TLGetCalendarResponse::create(stream)->events.size(),
                             "events");
            case tl::alias::TL_checkAliasResponse::kTypeId: {
                const auto checked = tl::alias::TLCheckAliasResponse::create(stream);
                const auto* answer = checked->asCheckAliasResponse();
                return textOf(answer->alias) + (answer->available.value
                                                    ? QStringLiteral(" available")
                                                    : QStringLiteral(" taken"));
            }
            case tl::auth::TL_activeSessions::kTypeId: {
                QStringList keys;
                const auto list = tl::auth::TLActiveSessions::create(stream);
                for (const auto& session : list->asActiveSessions()->sessions)
                    keys.append(QString::number(session->asAuthSession()->authKeyId.value, 16));
                return QStringLiteral("keys ") + keys.join(QLatin1Char(' '));
            }
            case tl::search::TL_foundMessages::kTypeId: {
                const auto found = tl::search::TLFoundMessages::create(stream);
                int matching = 0;
                for (const auto& message : found->messages) {
                    const auto* m = message->asMessage();
                    matching += m && textOf(m->message->text).contains(QLatin1String("coffee"));
                }
                return QStringLiteral("%1 of %2 hits, %3 matching")
                    .arg(found->messages.size())
                    .arg(found->totalHits.value)
                    .arg(matching);
            }
            case tl::contacts::TL_importedContacts::kTypeId:
                return count(tl::contacts::TLImportedContacts::create(stream)
                                 ->asImportedContacts()
                                 ->imported.size(),
                             "imported");
            case tl::opengraph::TL_webPage::kTypeId: {
                const auto page = tl::opengraph::TLWebPage::create(stream);
                const auto* loaded = page->asWebPage();
                return QStringLiteral("%1: %2 at %3")
                    .arg(loaded->id.value)
                    .arg(textOf(loaded->title), textOf(loaded->url));
            }
            case tl::opengraph::TL_webPageUnavailable::kTypeId: {
                const auto page = tl::opengraph::TLWebPage::create(stream);
                return QStringLiteral("%1: none at %2")
                    .arg(page->asWebPageUnavailable()->id.value)
                    .arg(textOf(page->asWebPageUnavailable()->url));
            }
            case tl::conversation::TL_createChatResponse::kTypeId: {
                const auto made = tl::conversation::TLCreateChatResponse::create(stream);
                const auto* chat = made->chat->asChatPrivate();
                QStringList members;
                for (const auto& member : made->participants) {
                    if (const auto* creator = member->asChatParticipantCreator())
                        members.append(QStringLiteral("%1*").arg(creator->userId.value));
                    else if (const auto* other = member->asChatParticipant())
                        members.append(QString::number(other->userId.value));
                }
                return QStringLiteral("%1 %2 of %3: %4%5")
                    .arg(chat->id().value)
                    .arg(textOf(chat->title()))
                    .arg(chat->participantsCount().value)
                    .arg(members.join(QLatin1Char(' ')),
                         chat->role()->asRoleCreator() ? QStringLiteral(", mine") : QString());
            }
            case tl::messages::TL_messageReadStatus::kTypeId: {
                QStringList readers;
                const auto status = tl::messages::TLMessageReadStatus::create(stream);
                for (const auto& user : status->readBy)
                    readers.append(QString::number(user->asCorvantoUserId()->id.value));
                return QStringLiteral("read by ") + readers.join(QLatin1Char(' '));
            }
            case tl::business::TL_businessCurrentAvailabilityAvailable::kTypeId:
                return QStringLiteral("available");
            case tl::business::TL_businessProfile::kTypeId: {
                const auto profile = tl::business::TLBusinessProfile::create(stream);
                QStringList hours;
                for (const auto& item :
                     profile->asBusinessProfile()->schedule->asBusinessSchedule()->items) {
                    const auto* open = item->asBusinessScheduleItem();
                    const auto* interval = open->interval->asTimeInterval();
                    hours.append(QStringLiteral("%1 days %2-%3")
                                     .arg(open->repeatOn.size())
                                     .arg(interval->from->asTime()->hours.value)
                                     .arg(interval->to->asTime()->hours.value));
                }
                return hours.join(QStringLiteral(", "));
            }
            case tl::gif::TL_foundGifs::kTypeId: {
                const auto found = tl::gif::TLFoundGifs::create(stream);
                return QStringLiteral("%1 of %2 found")
                    .arg(found->gifs.size())
                    .arg(found->totalCount.value);
            }
            case tl::photos::TL_photos::kTypeId:
                return count(tl::photos::TLPhotos::create(stream)->asPhotos()->photos.size(),
                             "photos");
            case tl::calls::conference::TL_getConferenceCallsResponse::kTypeId:
                return count(tl::calls::conference::TLGetConferenceCallsResponse::create(stream)
                                 ->calls.size(),
                             "conferences");
            default:
                break;
        }
        return QStringLiteral("unexpected");
    }

    quint32 typeId = 0;
    QString text;
};

// A message's counters as "emoticon count" each, "*" after those the
// viewer gave; "none" for null.
QString countersOf(const QSharedPointer<tl::reactions::TLMessageReactions>& reactions)
{
    const auto* all = reactions ? reactions->asMessageReactions() : nullptr;
    if (!all)
        return QStringLiteral("none");
    QStringList out;
    for (const auto& counter : all->reactionCounters) {
        const auto* c = counter->asReactionCounter();
        out.append(QStringLiteral("%1 %2%3")
                       .arg(textOf(c->reaction->asReactionEmoji()->emoticon))
                       .arg(c->count.value)
                       .arg(c->chosenAt->asRealDateTime()->timestamp().value != 0
                                ? QStringLiteral("*")
                                : QString()));
    }
    return out.join(QStringLiteral(", "));
}

// A user as "kind id name, phone", or what its constructor is.
QString personOf(const QSharedPointer<tl::TLUser>& user)
{
    if (!user)
        return QStringLiteral("none");
    if (const auto* self = user->asUserSelf())
        return QStringLiteral("self %1 %2 %3")
            .arg(self->id_.value)
            .arg(textOf(self->firstName_), textOf(self->lastName_));
    if (const auto* bot = user->asUserBot())
        return QStringLiteral("bot %1").arg(bot->id_.value);
    if (const auto* other = user->asUser())
        return QStringLiteral("user %1 %2 %3, %4")
            .arg(other->id_.value)
            .arg(textOf(other->firstName_), textOf(other->lastName_), textOf(other->phone));
    return QStringLiteral("other");
}

tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReaction>> emojis(
    const QStringList& emoticons)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReaction>> out;
    for (const QString& emoticon : emoticons)
        out.append(QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoticon)));
    return out;
}

QList<const tl::TL_message*> messagesOf(const tl::messages::TLMessages& answer)
{
    QList<const tl::TL_message*> out;
    for (const auto& message : answer.messages) {
        if (const auto* m = message->asMessage())
            out.append(m);
    }
    return out;
}

// The type of the error a finished call failed with; 0 when it did not fail.
template <typename Answer>
quint32 failure(const Answer& answer)
{
    return answer->done && answer->failed && answer->error.tlError()
               ? answer->error.tlError()->typeId()
               : 0;
}

}  // namespace

class TestDemoWorld : public QObject, private demotest::DemoFixture<UpdateRecorder> {
    Q_OBJECT

private slots:
    void initTestCase() { crv::AppLog::instance(); }
    void cleanupTestCase() { crv::AppLog::deleteInstance(); }
    void init();
    void cleanup();

    void ownViewOfEachChat_data();
    void ownViewOfEachChat();
    void historyPagesToTheFirst();
    void sentMessageReachesTheOther();
    void repeatedSendFilesOnce_data();
    void repeatedSendFilesOnce();
    void sentDocumentKeepsItsFile();
    void gifCatalogueOnTheWeb_data();
    void gifCatalogueOnTheWeb();
    void sentGifReachesTheOther_data();
    void sentGifReachesTheOther();
    void historyHoldsTheBuiltMedia();
    void unknownTokenRefused();
    void callBesideTheUserStream();
    void tryoutAnswers_data();
    void tryoutAnswers();
    void replyEditDeleteReachBoth();
    void reactionsReachEveryViewer_data();
    void reactionsReachEveryViewer();
    void fullUserAsTheViewerSeesIt_data();
    void fullUserAsTheViewerSeesIt();
    void usersAndPeersAsTheViewerSeesThem();
    void forwardNamesTheOriginal();
    void anonymousForwardNamesNobody();
    void hiddenOnlyForTheViewer();
    void otherSessionEnds();
    void secondKeyOfAnAccount_data();
    void secondKeyOfAnAccount();
    void newGroupReachesItsMembers();
    void groupCallTokenForItsMembers();
    void usernameReachesEveryAccount();
    void botUsernameNamesTheBot_data();
    void botUsernameNamesTheBot();
    void presenceBeforeAnyReport();
    void presenceReachesTheOther();
    void logoutEndsThePresence_data();
    void logoutEndsThePresence();
    void linkPreviewTravelsWithTheMessage();
    void clearedThenLeftGroup();
    void groupChangesReachEveryMember();
    void removedMemberKeepsWhatItSaw();
    void inviteTokenRenewed();
    void renewedTokenReachesTheOtherMembers_data();
    void renewedTokenReachesTheOtherMembers();
    void channelNameReachesEveryMember();
    void groupJoinedByItsLink();
    void blockedThenUnblocked();
    void blockerPresenceHiddenFromTheBlocked();
    void accountNotificationsInOwnStream();
    void lastSeenByTheRule_data();
    void lastSeenByTheRule();
    void contactsRuleFollowsTheContacts();
    void globalSearchFindsPeopleAndMessages();
    void savedMessagesAreTheAccountsOwn();
    void firstMessageToAContact();
    void contactRenamedThenRemoved();
    void numberFollowsTheContacts();
    void readingTellsTheSender();
    void writingReadsWhatCameBefore();
    void groupMessageSeenByItsReaders();
    void typingReachesTheOthers();
    void endedCallsAreRecent();
    void busyCalleeMissedTheCall();
    void blockedCallerRingsNobody();
    void userWithoutAccountCalled_data();
    void userWithoutAccountCalled();
    void draftKeptForItsAccount();
    void groupPhotoReachesEveryMember();
    void ownSettingsComeBack();
    void scheduledCallAnsweredByTheInvitee();
    void scheduledCallRingsAtItsTime();
    void scheduledCallNobodyTookIsDatedAtItsEnd();
    void meetingAnsweredThenCalledOff();
    void meetingsFoundByTitle();
    void listedChannelJoinedAndLeft();
    void seededAnonymousGroupListsItsMembers_data();
    void seededAnonymousGroupListsItsMembers();
    void anonymousGroupOfItsCreator();
    void anonymousGroupJoinedByLink_data();
    void anonymousGroupJoinedByLink();
    void anonymousMemberRemovedByOwner();
    void notifySettingsBackAtSignIn();
    void newChannelOfItsCreator();
    void crowdGroupAndChannel();
    void crowdReadsTheAccountsMessage();
    void newChannelReadJoinedAndPictured();
    void channelMemberCountReachesItsMembers();
    void groupAdminsReachEveryMember();
    void groupMembersByItsManagers_data();
    void groupMembersByItsManagers();
    void removedMemberLosesTheJoinLink();
    void ownProfileReachesEveryAccount();
    void ownPhotoReachesEveryAccount();
    void botFoundBySearch_data();
    void botFoundBySearch();
    void businessFoundBySearch_data();
    void businessFoundBySearch();
    void businessCategoriesAndPlacesListed();
    void botStartedThenStopped();
    void spamReportTakesTicket();
    void botAnswersItsCommands_data();
    void botAnswersItsCommands();
    void botAnswerCarriesItsButtons_data();
    void botAnswerCarriesItsButtons();
    void botAnswersButtonsAndChoices_data();
    void botAnswersButtonsAndChoices();
    void stoppedBotRefusesPresses_data();
    void stoppedBotRefusesPresses();
    void channelSettingsByItsAdministrator();
    void officeChannelOfTheFirstAccount();
    void groupHistoryVisibilityByItsManagers();
    void groupHistoryOfANewMember_data();
    void groupHistoryOfANewMember();
    void anonymousGroupSuspendedByItsOwner();
    void anonymousGroupRenamedByItsOwner();
    void anonymousGroupDeletedByItsOwner();
    void secondOrganizationOfItsOwn();
    void communitiesFoundByName_data();
    void communitiesFoundByName();
    void registeredLaterIsServed();
    void foundCommunityJoinedOrDeclined_data();
    void foundCommunityJoinedOrDeclined();
    void invitedAgainAfterDecline();
    void leftCommunityJoinedAgain();
    void creatorOfChatsAskedBeforeLeaving_data();
    void creatorOfChatsAskedBeforeLeaving();
    void accountDeletionSignsOut_data();
    void accountDeletionSignsOut();
    void lastSuperAdminStays();
    void meetingLinkTellsItsMeeting();
    void meetingInviteesAddedByItsBooker();
    void unservedRequestRefused_data();
    void unservedRequestRefused();
    void communityCategoriesListed();
    void newCommunityRequested_data();
    void newCommunityRequested();
    void peopleHaveUsernames();
    void channelPostsOnlyByItsManagers_data();
    void channelPostsOnlyByItsManagers();
    void channelManagersEditTheirPosts();
    void conversationsFollowTheirFilters_data();
    void conversationsFollowTheirFilters();
    void businessUpgradeReachesEveryKey();
    void businessInfoEditedThenDowngraded();
    void businessRequestRefused_data();
    void businessRequestRefused();
    void businessHoursAndAvailabilityReachEveryone_data();
    void businessHoursAndAvailabilityReachEveryone();
    void businessAccountFoundOnceSearchable_data();
    void businessAccountFoundOnceSearchable();
    void businessGalleryPhotosAddedAndRemoved();
    void galleryPhotoHasItsPictureSize();
    void businessCoverPhotoSetAndSeen();

private:
    // The first account's public anonymous group "Open Owls" (its owner
    // Moth), which the second account joined as Wren; 0 when either failed.
    qint64 owlsWithWren()
    {
        namespace an = tl::anonymous;
        auto made = rig_->a.call<an::TLCreateGroupAnonymousChatResponse>(
            QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(
                QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
                    TLstring("Open Owls"), TLstring("owls"), TLstring("Moth")),
                tl::core::TLBool(false)),
            token(accountstest::kAccountA));
        if (!made->answer)
            return 0;
        const qint64 id =
            qint64(made->answer->asCreateGroupAnonymousChatResponse()->anonChat->id.value);
        const bool joined =
            !rig_->b
                 .call<tl::RVLVoid>(QSharedPointer<an::TLPJoinPublicAnonymousConversation>::create(
                                        TLlong(quint64(id)), TLstring("Wren")),
                                    token(accountstest::kAccountB))
                 ->answer.isNull();
        return joined ? id : 0;
    }
    // `client` started as one more key signed in as `account`, its pushes
    // recorded; null when it could not connect.
    QSharedPointer<UpdateRecorder> signInAnotherKey(AccountClient& client, qint32 account)
    {
        if (!client.start(rig_->server))
            return {};
        auto pushes = QSharedPointer<UpdateRecorder>::create();
        client.session->setGlobalCallback(pushes);
        if (!client.ready())
            return {};
        rig_->signIn->signIn(client.keyId, account);
        return pushes;
    }
    // The first account's new group of `users` named `title`, as answered.
    QSharedPointer<accountstest::AnswerCallback<tl::conversation::TLCreateChatResponse>>
    createGroup(const QString& title, const QList<qint32>& users)
    {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> inputs;
        for (qint32 user : users)
            inputs.append(QSharedPointer<tl::TL_inputUser>::create(TLint(user), TLlong(0)));
        return rig_->a.call<tl::conversation::TLCreateChatResponse>(
            QSharedPointer<tl::conversation::TLPCreateChat>::create(
                QSharedPointer<tl::conversation::TL_inputChatPrivate>::create(
                    inputs, TLstring(title), tl::core::TLBool(true))),
            token(accountstest::kAccountA));
    }
    // Sends `request` within that organisation under `token` and waits for
    // its answer or error.
    template <class Answer>
    QSharedPointer<accountstest::AnswerCallback<Answer>> callIn(
        AccountClient& client, qint32 organizationId, const QByteArray& token,
        const QSharedPointer<tl::TLRequest>& request)
    {
        auto callback = QSharedPointer<accountstest::AnswerCallback<Answer>>::create();
        const quint64 id = client.session->sendRequest(
            QSharedPointer<tl::TL_invokeInOrganization>::create(
                TLint(organizationId), TLstring(QString::fromLatin1(token)), request),
            callback, 5000, 3);
        if (!QTest::qWaitFor([&] { return callback->done; }, kWait))
            client.session->cancel(id);
        return callback;
    }
    // The world's accounts as users of that organisation, with the tokens
    // issued to them there (none where they are not registered).
    QList<testserver::DemoAccount> membersOf(qint32 organizationId) const
    {
        QList<testserver::DemoAccount> members = accounts();
        for (testserver::DemoAccount& member : members) {
            member.userId = member.accountId + organizationId;
            member.token = rig_->signIn->organizationToken(member.accountId, organizationId);
        }
        return members;
    }
    // "Lunch Crew", a new channel of the first account with the second
    // account added as a member; null when either step fails.
    QSharedPointer<tl::TL_inputPeerChannel> channelWithSecondAccount(const char* about)
    {
        auto made = rig_->a.call<tl::conversation::TLCreateChannelResponse>(
            QSharedPointer<tl::conversation::TLPCreateChannel>::create(
                TLstring("Lunch Crew"), TLstring(about), tl::core::TLBool(true), TLstring(""),
                tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
            token(kAccountA));
        if (!made->answer || !made->answer->asCreateChannelResponse())
            return {};
        const auto channel = QSharedPointer<tl::TL_inputPeerChannel>::create(
            made->answer->asCreateChannelResponse()->channelId,
            made->answer->asCreateChannelResponse()->accessHash);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> member;
        member.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
        auto added = rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(channel, member),
            token(kAccountA));
        return added->answer ? channel : QSharedPointer<tl::TL_inputPeerChannel>();
    }

    // The account's conversations in that organisation, each as "user <id>"
    // or "chat <id>", or "refused <error id>".
    QStringList conversationsIn(AccountClient& client, qint32 organizationId,
                                const QByteArray& token)
    {
        auto list = callIn<tl::conversation::TLConversations>(
            client, organizationId, token,
            QSharedPointer<tl::conversation::TLPGetConversations>::create(
                TLint(0), TLint(50),
                tl::core::TLTypeBoxed<
                    tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()));
        if (list->failed)
            return {QStringLiteral("refused %1")
                        .arg(list->error.tlError() ? list->error.tlError()->typeId() : 0, 0, 16)};
        QStringList out;
        const auto* all = list->answer ? list->answer->asConversations() : nullptr;
        if (!all)
            return {QStringLiteral("no list")};
        for (const auto& item : all->conversations) {
            if (const auto* user = item->peer->asPeerUser())
                out.append(QStringLiteral("user %1").arg(user->userId.value));
            else if (const auto* chat = item->peer->asPeerChat())
                out.append(QStringLiteral("chat %1").arg(chat->chatId.value));
            else
                out.append(QStringLiteral("other"));
        }
        return out;
    }
    // The helper bot of the account's bot search for the query, as
    // "<id> <alias> <started|stopped> /<command>..." each, then "of <total>".
    QString botsFound(qint32 account, const char* query, qint32 offset = 0)
    {
        auto answer = client(account).call<tl::bot::TLSearchBotsResponse>(
            QSharedPointer<tl::bot::TLPSearchBots>::create(TLstring(query), TLint(5),
                                                           TLint(offset)),
            token(account));
        if (!answer->answer || !answer->answer->asSearchBotsResponse())
            return QStringLiteral("failed");
        QStringList out;
        const auto* found = answer->answer->asSearchBotsResponse();
        for (const auto& user : found->bots) {
            const auto* bot = user->asUserBot();
            if (!bot) {
                out.append(QStringLiteral("not a bot"));
                continue;
            }
            QString line = QStringLiteral("%1 %2 %3")
                               .arg(bot->id_.value)
                               .arg(textOf(bot->alias), bot->state->asBotStateStarted()
                                                            ? QStringLiteral("started")
                                                            : QStringLiteral("stopped"));
            for (const auto& command : bot->info->asBotInfo()->supportedCommands)
                line += QStringLiteral(" /") + textOf(command->asCommand()->command);
            out.append(line);
        }
        out.append(QStringLiteral("of %1").arg(found->totalHits.value));
        return out.join(QStringLiteral("; "));
    }
    // The first account's business search (advanced with a category, a
    // place or open now), as "<user id> <name> <category id> <open|closed>
    // <address>" each, then the users named and "more" or "last".
    QString businessesFound(const char* query, qint64 category = 0, const char* place = "",
                            bool openNow = false, qint32 offset = 0)
    {
        namespace tb = tl::business;
        QSharedPointer<tl::TLRequest> request;
        if (category == 0 && *place == 0 && !openNow) {
            request = QSharedPointer<tb::TLPSearchBusinesses>::create(TLstring(query), TLint(10),
                                                                      TLint(offset));
        } else {
            tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>> categories;
            if (category != 0)
                categories.append(TLlong(quint64(category)));
            request = QSharedPointer<tb::TLPSearchBusinessesAdvanced>::create(
                TLstring(query), categories, TLstring(place), tl::core::TLBool(openNow), TLint(10),
                TLint(offset));
        }
        auto answer = rig_->a.call<tb::TLSearchBusinessesResponse>(request, token(kAccountA));
        if (!answer->answer || !answer->answer->asSearchBusinessesResponse())
            return QStringLiteral("failed");
        const auto* found = answer->answer->asSearchBusinessesResponse();
        QStringList out;
        for (const auto& item : found->cards) {
            const auto* card = item->asBusinessCard();
            out.append(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(card->userId.value)
                           .arg(textOf(card->name))
                           .arg(qint64(card->categoryId.value))
                           .arg(card->availability &&
                                        card->availability->asBusinessCurrentAvailabilityAvailable()
                                    ? QStringLiteral("open")
                                    : QStringLiteral("closed"),
                                textOf(card->address)));
        }
        QStringList users;
        for (const auto& user : found->users)
            users.append(QString::number(user->id_.value));
        out.append(QStringLiteral("users ") + users.join(QLatin1Char(',')));
        out.append(found->moreAvailable.value ? QStringLiteral("more") : QStringLiteral("last"));
        return out.join(QStringLiteral("; "));
    }
    // The account starts or stops the helper bot; the answer came.
    bool setBot(qint32 account, bool start, qint32 botId = kHelperBot)
    {
        QSharedPointer<tl::TLRequest> request;
        if (start)
            request = QSharedPointer<tl::bot::TLPStartBot>::create(TLint(botId));
        else
            request = QSharedPointer<tl::bot::TLPStopBot>::create(TLint(botId));
        return client(account).call<tl::RVLVoid>(request, token(account))->answer != nullptr;
    }
    // The first account starts the helper bot and sends it the text: true
    // once its message and the bot's answer are back in its stream.
    bool askStartedBot(const QString& text, quint64 randomId)
    {
        if (!setBot(kAccountA, true))
            return false;
        if (!rig_->a
                 .call<tl::RVLVoid>(textMessage(inputUser(kHelperBot), text, randomId),
                                    token(kAccountA))
                 ->answer)
            return false;
        return QTest::qWaitFor([&] { return pushesA_->updates.size() >= 3; }, kWait) &&
               pushesA_->updates.size() == 3;
    }
    // The bytes uploaded by the first account as one part of the file.
    bool uploadAsFirst(qint64 fileId, const QByteArray& bytes)
    {
        const bool started =
            rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::storage::TLPInitUpload>::create(
                        TLlong(fileId), TLint(qint32(bytes.size())),
                        QSharedPointer<tl::storage::TL_uploadTypeDocument>::create(), TLint(4096)),
                    token(kAccountA))
                ->answer != nullptr;
        return started &&
               rig_->a
                   .call<tl::RVLVoid>(
                       QSharedPointer<tl::storage::TLPSaveFilePart>::create(
                           TLlong(fileId), TLint(0),
                           TLstring(std::string(bytes.constData(), size_t(bytes.size())))),
                       token(kAccountA))
                   ->answer;
    }
    // An uploaded file as a photo, or the empty photo for 0.
    static QSharedPointer<tl::TLInputPhoto> inputPhoto(quint64 fileId, const char* name)
    {
        if (fileId == 0)
            return QSharedPointer<tl::TL_inputPhotoEmpty>::create();
        return QSharedPointer<tl::TL_inputPhotoUploaded>::create(
            QSharedPointer<tl::TL_inputFile>::create(TLlong(fileId), TLint(1), TLstring(name),
                                                     TLstring("")),
            TLstring(""), QSharedPointer<tl::TL_inputGeoPointEmpty>::create());
    }
    // "<id> <title> with <peer user>" of each upcoming scheduled call of the
    // account, or each request it has to answer, after the offset.
    QStringList scheduledOf(qint32 account, bool requests, qint64 offset = 0)
    {
        namespace sc = tl::calls::scheduled;
        QSharedPointer<tl::TLRequest> request;
        if (requests)
            request =
                QSharedPointer<sc::TLPGetScheduledCallsRequests>::create(at(offset), TLint(15));
        else
            request = QSharedPointer<sc::TLPGetScheduledCalls>::create(at(offset), TLint(15));
        auto answer =
            client(account).call<sc::TLGetScheduledCallsResponse>(request, token(account));
        if (!answer->answer)
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : answer->answer->calls) {
            const auto* call = item->asScheduledCall();
            out.append(QStringLiteral("%1 %2 with %3")
                           .arg(call->id.value)
                           .arg(textOf(call->title))
                           .arg(userOf(call->peer)));
        }
        return out;
    }
    // "<id> request" or "<id> upcoming" of each scheduled call in the
    // account's calendar from `from` to `to`.
    QStringList calendarOf(qint32 account, qint64 from, qint64 to)
    {
        auto answer = client(account).call<tl::calendar::TLGetCalendarResponse>(
            QSharedPointer<tl::calendar::TLPGetCalendar>::create(at(from), at(to)), token(account));
        if (!answer->answer)
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : answer->answer->events) {
            if (const auto* meeting = item->asCalendarEventScheduledMeeting()) {
                out.append(QStringLiteral("meeting %1 %2")
                               .arg(meeting->scheduledMeeting->asScheduledMeeting()->id.value)
                               .arg(meeting->isRequest_.value ? QStringLiteral("request")
                                                              : QStringLiteral("upcoming")));
                continue;
            }
            const auto* event = item->asCalendarEventScheduledCall();
            if (!event)
                continue;
            out.append(QStringLiteral("%1 %2")
                           .arg(event->scheduledCall->asScheduledCall()->id.value)
                           .arg(event->isRequest_.value ? QStringLiteral("request")
                                                        : QStringLiteral("upcoming")));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // "<id> <title>" of each meeting of the account's upcoming, previous or
    // requests list after (before, for previous) the offset; "slice" ends a
    // page that more pages follow.
    QStringList meetingsOf(qint32 account, char list, qint64 offset = 0)
    {
        namespace mt = tl::calls::scheduled::meeting;
        QSharedPointer<tl::TLRequest> request;
        if (list == 'u')
            request =
                QSharedPointer<mt::TLPGetUpcomingScheduledMeetings>::create(at(offset), TLint(2));
        else if (list == 'p')
            request =
                QSharedPointer<mt::TLPGetPreviousScheduledMeetings>::create(at(offset), TLint(2));
        else
            request =
                QSharedPointer<mt::TLPGetScheduledMeetingsRequests>::create(at(offset), TLint(2));
        auto answer =
            client(account).call<mt::TLGetScheduledMeetingsResponse>(request, token(account));
        if (!answer->answer)
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : answer->answer->meetings) {
            const auto* meeting = item->asScheduledMeeting();
            out.append(QStringLiteral("%1 %2").arg(meeting->id.value).arg(textOf(meeting->title)));
        }
        if (answer->answer->asGetScheduledMeetingsResponseSlice())
            out.append(QStringLiteral("slice"));
        return out;
    }
    // "<user> <creator|regular> <accepted|declined|pending>" of each
    // participant of the meeting as the account reads them; "failed" when
    // the call is refused.
    QStringList meetingParticipants(qint32 account, qint64 id)
    {
        namespace mt = tl::calls::scheduled::meeting;
        auto answer = client(account).call<mt::TLScheduledMeetingParticipants>(
            QSharedPointer<mt::TLPGetScheduledMeetingParticipants>::create(TLlong(quint64(id))),
            token(account));
        if (!answer->answer)
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : answer->answer->participants) {
            const auto* p = item->asScheduledMeetingParticipant();
            out.append(QStringLiteral("%1 %2 %3")
                           .arg(p->userId.value)
                           .arg(p->role->asRoleCreator() ? "creator" : "regular")
                           .arg(p->invitationStatus->asInvitationStatusAccepted()   ? "accepted"
                                : p->invitationStatus->asInvitationStatusDeclined() ? "declined"
                                                                                    : "pending"));
        }
        return out;
    }
    // "channel <id>", "anonymous <id>", "chat <id>" or "user <id>" of each
    // chat in the account's list.
    // The first 50 chats of the account's list; null when the call failed.
    QSharedPointer<tl::conversation::TLConversations> listOf(qint32 account)
    {
        auto list = client(account).call<tl::conversation::TLConversations>(
            QSharedPointer<tl::conversation::TLPGetConversations>::create(
                TLint(0), TLint(50),
                tl::core::TLTypeBoxed<
                    tl::core::TLptrVector<tl::conversation::TLConversationsFilter>>()),
            token(account));
        return list->answer;
    }
    QStringList chatsOf(qint32 account)
    {
        const auto list = listOf(account);
        if (!list || !list->asConversations())
            return {QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : list->asConversations()->conversations) {
            const auto& peer = item->peer;
            if (const auto* channel = peer->asPeerChannel())
                out.append(QStringLiteral("channel %1").arg(channel->channelId.value));
            else if (const auto* anonymous = peer->asPeerAnonymousChat())
                out.append(QStringLiteral("anonymous %1").arg(anonymous->anonChatId.value));
            else if (const auto* chat = peer->asPeerChat())
                out.append(QStringLiteral("chat %1").arg(chat->chatId.value));
            else if (const auto* user = peer->asPeerUser())
                out.append(QStringLiteral("user %1").arg(user->userId.value));
        }
        return out;
    }
    // The account's presence report; the answer came.
    bool reportStatus(qint32 account, bool offline)
    {
        return client(account)
                   .call<tl::RVLVoid>(QSharedPointer<tl::account::TLPUpdateStatus>::create(
                                          tl::core::TLBool(offline)),
                                      token(account))
                   ->answer != nullptr;
    }
    // The user's record in the account's contacts; null when not listed.
    QSharedPointer<tl::TLUser> contact(qint32 account, qint32 userId)
    {
        auto contacts = client(account).call<tl::contacts::TLContacts>(
            QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring("")), token(account));
        if (!contacts->answer || !contacts->answer->asContacts())
            return {};
        for (const auto& user : contacts->answer->asContacts()->users) {
            if (user->asUser() && user->asUser()->id_.value == userId)
                return user;
        }
        return {};
    }
    // The user's status in the account's statuses list; null when not listed.
    QSharedPointer<tl::TLUserStatus> listedStatus(qint32 account, qint32 userId)
    {
        auto answer = client(account).call<tl::TLUsersStatuses>(
            QSharedPointer<tl::contacts::TLPGetStatuses>::create(), token(account));
        if (!answer->answer || !answer->answer->asUsersStatuses())
            return {};
        for (const auto& container : answer->answer->asUsersStatuses()->statuses) {
            if (container->asUserStatusContainer()->userId.value == userId)
                return container->asUserStatusContainer()->status;
        }
        return {};
    }
    QSharedPointer<tl::messages::TLMessages> history(qint32 account, qint32 peerUser, qint32 offset,
                                                     qint32 limit)
    {
        auto answer = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(inputUser(peerUser), TLint(offset),
                                                                TLint(limit)),
            token(account));
        return answer->answer;
    }

    // Sends a text (a reply when `replyTo` is set) from the account to the
    // other one, each under a random id of its own; the answer came.
    bool sendText(qint32 account, qint32 peerUser, const QString& text, qint32 replyTo = 0)
    {
        const TLlong randomId(++lastRandomId_);
        const auto content = QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
            QSharedPointer<tl::messages::TL_richText>::create(
                TLstring(text),
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()));
        QSharedPointer<tl::TLRequest> request;
        if (replyTo)
            request = QSharedPointer<tl::messages::TLPSendMessageReply>::create(
                inputUser(peerUser), TLint(replyTo), content, randomId, tl::core::TLBool(false));
        else
            request = QSharedPointer<tl::messages::TLPSendMessage>::create(
                inputUser(peerUser), content, randomId, tl::core::TLBool(false));
        return client(account).call<tl::RVLVoid>(request, token(account))->answer != nullptr;
    }

    quint64 lastRandomId_ = 900;
};

void TestDemoWorld::init()
{
    startDemo();
}

void TestDemoWorld::cleanup()
{
    stopDemo();
}

void TestDemoWorld::ownViewOfEachChat_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<qint32>("self");
    QTest::addColumn<qint32>("other");
    QTest::newRow("first") << kAccountA << kUserA << kUserB;
    QTest::newRow("second") << kAccountB << kUserB << kUserA;
}

void TestDemoWorld::ownViewOfEachChat()
{
    QFETCH(qint32, account);
    QFETCH(qint32, self);
    QFETCH(qint32, other);

    // The list: the other account first, then the group, the business, the
    // anonymous group and the channel, each with its top message.
    const auto list = listOf(account);
    QVERIFY(list);
    const auto* all = list->asConversations();
    QVERIFY(all);
    QList<quint32> peerTypes;
    for (const auto& item : all->conversations)
        peerTypes.append(item->peer->typeId());
    QCOMPARE(peerTypes, (QList<quint32>{tl::TL_peerUser::kTypeId, tl::TL_peerChat::kTypeId,
                                        tl::TL_peerUser::kTypeId, tl::TL_peerAnonymousChat::kTypeId,
                                        tl::TL_peerChannel::kTypeId}));
    QCOMPARE(userOf(all->conversations.at(0)->peer), other);
    QCOMPARE(userOf(all->conversations.at(2)->peer), 60);
    QCOMPARE(all->messages.size(), all->conversations.size());

    // The one-to-one history as this account sees it: its own messages
    // outgoing, the other's addressed to it.
    const auto page = history(account, other, 0, 100);
    QVERIFY(page);
    const QList<const tl::TL_message*> messages = messagesOf(*page);
    QCOMPARE(messages.size(), 90);
    bool sawOwn = false;
    bool sawOther = false;
    for (const tl::TL_message* m : messages) {
        const qint32 sender = senderOf(m->fromId);
        QVERIFY(sender);
        QCOMPARE(m->isOutgoing.value, sender == self);
        QCOMPARE(userOf(m->toId), sender == self ? other : self);
        sawOwn = sawOwn || sender == self;
        sawOther = sawOther || sender == other;
    }
    QVERIFY(sawOwn);
    QVERIFY(sawOther);
}

void TestDemoWorld::historyPagesToTheFirst()
{
    // Newest first, 40 at a time below the last id seen, until the first.
    QList<qint32> ids;
    qint32 offset = 0;
    for (int pages = 0; pages < 10; ++pages) {
        const auto page = history(kAccountA, kUserB, offset, 40);
        QVERIFY(page);
        const QList<const tl::TL_message*> messages = messagesOf(*page);
        for (const tl::TL_message* m : messages)
            ids.append(m->id.value);
        if (page->asMessages())
            break;
        QVERIFY(page->asMessagesSlice());
        QCOMPARE(page->asMessagesSlice()->count.value, 90);
        QCOMPARE(messages.size(), 40);
        offset = ids.constLast();
    }
    QList<qint32> expected;
    for (qint32 id = 90; id >= 1; --id)
        expected.append(id);
    QCOMPARE(ids, expected);

    // The same text for both accounts, generated alike each start.
    const auto firstPage = history(kAccountA, kUserB, 2, 1);
    const auto mirrorPage = history(kAccountB, kUserA, 2, 1);
    QVERIFY(firstPage);
    QVERIFY(mirrorPage);
    const auto first = messagesOf(*firstPage);
    const auto mirror = messagesOf(*mirrorPage);
    QCOMPARE(first.size(), 1);
    QCOMPARE(mirror.size(), 1);
    QCOMPARE(first[0]->id.value, 1);
    QCOMPARE(textOf(first[0]->message->text), textOf(mirror[0]->message->text));
    QCOMPARE(first[0]->isOutgoing.value, !mirror[0]->isOutgoing.value);
}

void TestDemoWorld::sentMessageReachesTheOther()
{
    auto sent = rig_->a.call<tl::RVLVoid>(
        textMessage(inputUser(kUserB), QStringLiteral("See you at six"), 777), token(kAccountA));
    QVERIFY(sent->answer);

    // The sender's echo carries its random id and is outgoing; the other
    // account gets it incoming, addressed to itself.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* echo = pushesA_->message(0);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(echo);
    QVERIFY(incoming);
    QCOMPARE(pushesA_->updates[0]->asUserUpdateNewMessage()->randomId.value, quint64(777));
    QCOMPARE(echo->id.value, 91);
    QCOMPARE(incoming->id.value, 91);
    QVERIFY(echo->isOutgoing.value);
    QVERIFY(!incoming->isOutgoing.value);
    QVERIFY(incoming->isUnread.value);
    QCOMPARE(userOf(incoming->toId), kUserB);
    QCOMPARE(textOf(incoming->message->text), QStringLiteral("See you at six"));

    // Stored: the newest of the other's history, and in each account's own
    // stream at its seq 1.
    const auto newestPage = history(kAccountB, kUserA, 0, 1);
    QVERIFY(newestPage);
    const auto newest = messagesOf(*newestPage);
    QCOMPARE(newest.size(), 1);
    QCOMPARE(textOf(newest[0]->message->text), QStringLiteral("See you at six"));
    for (qint32 account : {kAccountA, kAccountB}) {
        auto state = client(account).call<up::TLUserState>(
            QSharedPointer<up::TLPGetUserState>::create(), token(account));
        QVERIFY(state->answer);
        QCOMPARE(state->answer->asUserState()->seq.value, 1);
        auto difference = client(account).call<up::TLUserDifference>(
            QSharedPointer<up::TLPGetUserDifference>::create(TLint(0)), token(account));
        QVERIFY(difference->answer);
        const auto* full = difference->answer->asUserDifference();
        QVERIFY(full);
        QCOMPARE(full->updates.size(), 1);
        const auto* message = full->updates.at(0)->asUserUpdateNewMessage()->message->asMessage();
        QCOMPARE(message->isOutgoing.value, account == kAccountA);
    }
}

void TestDemoWorld::repeatedSendFilesOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << QStringLiteral("message");
    QTest::newRow("reply") << QStringLiteral("reply");
    QTest::newRow("forward") << QStringLiteral("forward");
}

// A request sent again under the same random id, as after a lost answer,
// files nothing new: the sender gets the message filed the first time once
// more, with that random id, the other account gets it once, and the next
// message takes the next id.
void TestDemoWorld::repeatedSendFilesOnce()
{
    QFETCH(QString, kind);
    constexpr quint64 kRandomId = 4711;
    QSharedPointer<tl::TLRequest> request;
    if (kind == QLatin1String("reply")) {
        request = QSharedPointer<tl::messages::TLPSendMessageReply>::create(
            inputUser(kUserB), TLint(90),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring("Twice?"),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            TLlong(kRandomId), tl::core::TLBool(false));
    } else if (kind == QLatin1String("forward")) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
        picked.append(QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(
            TLint(1), TLlong(kRandomId)));
        request = QSharedPointer<tl::messages::TLPForwardMessages>::create(
            inputUser(kUserB), inputUser(kUserB), picked, tl::core::TLBool(false),
            tl::core::TLBool(false));
    } else {
        request = textMessage(inputUser(kUserB), QStringLiteral("Twice?"), kRandomId);
    }
    for (int round = 0; round < 2; ++round) {
        QVERIFY(rig_->a.call<tl::RVLVoid>(request, token(kAccountA))->answer);
        QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), round + 1, kWait);
        const auto* echo = pushesA_->updates[round]->asUserUpdateNewMessage();
        QVERIFY(echo && echo->message);
        QCOMPARE(echo->randomId.value, kRandomId);
        QCOMPARE(echo->message->id.value, 91);
        QVERIFY(echo->message->isOutgoing.value);
    }

    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("Once")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QList<qint32> received;
    for (const auto& update : std::as_const(pushesB_->updates)) {
        const auto* incoming = update->asUserUpdateNewMessage();
        received.append(incoming && incoming->message ? incoming->message->id.value : 0);
    }
    QCOMPARE(received, (QList<qint32>{91, 92}));
    const auto page = history(kAccountB, kUserA, 0, 3);
    QVERIFY(page);
    QList<qint32> stored;
    for (const auto& message : page->messages)
        stored.append(message->id.value);
    QCOMPARE(stored, (QList<qint32>{92, 91, 90}));
}

// A sent document reaches the other account as the document its upload
// described: the file's id, type and name.
void TestDemoWorld::sentDocumentKeepsItsFile()
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("notes.txt")));
    auto sent = sendMediaToB(
        QSharedPointer<tl::TL_inputMediaUploadedDocument>::create(
            QSharedPointer<tl::TL_inputFile>::create(TLlong(4242), TLint(1), TLstring("notes.txt"),
                                                     TLstring("")),
            TLstring("text/plain"), QSharedPointer<tl::TL_documentTypeFile>::create(), attributes),
        778);
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(incoming && incoming->media);
    const auto* media = incoming->media->asMessageMediaDocument();
    QVERIFY(media && media->document);
    const auto* document = media->document->asDocument();
    QVERIFY(document);
    QCOMPARE(document->id.value, quint64(4242));
    QCOMPARE(textOf(document->mimeType), QStringLiteral("text/plain"));
    QCOMPARE(document->attributes.size(), 1);
    const auto* name = document->attributes.at(0)->asDocumentAttributeFilename();
    QVERIFY(name);
    QCOMPARE(textOf(name->fileName), QStringLiteral("notes.txt"));
    // Stored with it: the history page carries the same document.
    const auto page = history(kAccountB, kUserA, 0, 1);
    QVERIFY(page);
    const auto newest = messagesOf(*page);
    QCOMPARE(newest.size(), 1);
    QVERIFY(newest[0]->media && newest[0]->media->asMessageMediaDocument());
}

// With the media the build makes: a photo, a document and a voice message
// near the end of the one-to-one chat, each file served whole by getFile.
void TestDemoWorld::historyHoldsTheBuiltMedia()
{
    testserver::DemoMedia media;
    loadBuiltMedia(&media);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(media.voiceSeconds, 4);
    newWorld(media);

    const auto page = history(kAccountB, kUserA, 89, 3);
    QVERIFY(page);
    const QList<const tl::TL_message*> messages = messagesOf(*page);
    QCOMPARE(messages.size(), 3);
    QHash<qint32, const tl::TL_message*> byId;
    for (const tl::TL_message* m : messages) {
        byId.insert(m->id.value, m);
        QVERIFY(m->media);
        QCOMPARE(textOf(m->message->text), QString());
    }
    QVERIFY(byId.contains(86) && byId.contains(87) && byId.contains(88));
    const auto* photo = byId[86]->media->asMessageMediaPhoto();
    QVERIFY(photo && photo->photo && photo->photo->asPhoto());
    QCOMPARE(photo->photo->asPhoto()->sizes.size(), 1);
    const auto* size = photo->photo->asPhoto()->sizes.at(0)->asPhotoSize();
    QVERIFY(size);
    QCOMPARE(size->width.value, 640);
    QCOMPARE(size->height.value, 400);
    const auto* location = size->location->asFileLocation();
    QVERIFY(location);
    const auto* document = byId[87]->media->asMessageMediaDocument();
    QVERIFY(document && document->document->asDocument());
    QCOMPARE(textOf(document->document->asDocument()
                        ->attributes.at(0)
                        ->asDocumentAttributeFilename()
                        ->fileName),
             testserver::DemoWorld::documentName());
    const auto* voice = byId[88]->media->asMessageMediaAudio();
    QVERIFY(voice && voice->audio->asAudio());
    QCOMPARE(voice->audio->asAudio()->duration.value, 4);
    QCOMPARE(textOf(voice->audio->asAudio()->mimeType), QStringLiteral("audio/ogg"));

    // Each file whole, under the id and hash its record names.
    const QList<QPair<quint64, QByteArray>> files = {
        {location->fileId.value, media.photo},
        {document->document->asDocument()->id.value, testserver::DemoWorld::documentText()},
        {voice->audio->asAudio()->id.value, media.voice}};
    for (const auto& [id, bytes] : files) {
        auto answer = client(kAccountB).call<tl::storage::TLFile>(
            QSharedPointer<tl::storage::TLPGetFile>::create(
                TLint(kOrganization),
                QSharedPointer<tl::TL_inputFileLocation>::create(
                    TLlong(id), TLlong(testserver::DemoWorld::kMediaAccessHash)),
                TLint(0), TLint(512 * 1024)));
        QVERIFY(answer->answer && answer->answer->asFile());
        QCOMPARE(QByteArray::fromStdString(
                     answer->answer->asFile()->bytes.cdata(TLstring::kTypeId)->value),
                 bytes);
    }
}

void TestDemoWorld::unknownTokenRefused()
{
    auto answer = rig_->a.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(inputUser(kUserB), TLint(0), TLint(10)),
        QByteArray("not-a-token"));
    QVERIFY(answer->failed);
    QVERIFY(answer->error.tlError());
    QCOMPARE(answer->error.tlError()->typeId(), tl::TL_errorUnauthorizedUser::kTypeId);
}

QTEST_GUILESS_MAIN(TestDemoWorld)
// A call between the two accounts through the call relay next to the world:
// the offer and the answer reach the other account's key under that key's
// own useq, and the world's user stream goes on untouched beside them.
void TestDemoWorld::callBesideTheUserStream()
{
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    relay.setNextCallId(77);
    const QString offerSdp = QStringLiteral("{\"sdpMessage\":\"v=0 offer\"}");
    auto offered =
        rig_->a.call<tc::TLSendOfferResponse>(offerTo(kUserB, offerSdp), token(kAccountA));
    QVERIFY(offered->answer);
    QCOMPARE(offered->answer->callId.value, quint64(77));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QCOMPARE(pushesB_->transients[0].first, 1);
    const auto* offer = pushesB_->transients[0].second->asTransientUpdateOffer();
    QVERIFY(offer);
    QCOMPARE(offer->callParticipant->asCallParticipantUser()->userId.value, kUserA);
    QCOMPARE(textOf(offer->offer->asOffer()->payload_), offerSdp);

    auto answered = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tc::TLPSendAnswer>::create(
            inputUser(kUserA), TLlong(77),
            QSharedPointer<tc::TL_answer>::create(tl::core::TLBool(true), TLstring("answer"))),
        token(kAccountB));
    QVERIFY(answered->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    QCOMPARE(pushesA_->transients[0].first, 1);
    const auto* answer = pushesA_->transients[0].second->asTransientUpdateAnswer();
    QVERIFY(answer);
    QCOMPARE(answer->callParticipant->asCallParticipantUser()->userId.value, kUserB);
    QCOMPARE(answer->callId.value, quint64(77));

    // The call left nothing in either user stream; a message still comes
    // under seq 1.
    QVERIFY(pushesA_->updates.isEmpty());
    QVERIFY(pushesB_->updates.isEmpty());
    for (qint32 account : {kAccountA, kAccountB}) {
        auto state = client(account).call<up::TLUserState>(
            QSharedPointer<up::TLPGetUserState>::create(), token(account));
        QVERIFY(state->answer);
        QCOMPARE(state->answer->asUserState()->seq.value, 0);
    }
    auto sent = rig_->b.call<tl::RVLVoid>(
        textMessage(inputUser(kUserA), QStringLiteral("Call you back"), 778), token(kAccountB));
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QCOMPARE(pushesA_->updates[0]->asUserUpdateNewMessage()->seq_.value, 1);
    QCOMPARE(textOf(pushesA_->message(0)->message->text), QStringLiteral("Call you back"));
    QCOMPARE(pushesA_->transients.size(), 1);
}

Q_DECLARE_METATYPE(QSharedPointer<tl::TLRequest>)

// Served on a web server, the GIF and sticker searches find a sample
// catalogue by page, each size of an entry an animated GIF of its size
// behind both of its addresses.
void TestDemoWorld::gifCatalogueOnTheWeb_data()
{
    namespace tg = tl::gif;
    using Request = QSharedPointer<tl::TLRequest>;
    QTest::addColumn<Request>("request");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<QSize>("largest");
    const QSize gif(200, 150);
    const QSize sticker(160, 160);
    QTest::newRow("trending GIFs")
        << Request(QSharedPointer<tg::TLPSearchTrendingGifs>::create(TLint(20), TLint(0)))
        << QStringList{"demo-cat-1", "demo-hello-1", "demo-thanks-1",
                       "demo-cat-2", "demo-hello-2", "demo-thanks-2"}
        << 6 << gif;
    QTest::newRow("second page of trending GIFs")
        << Request(QSharedPointer<tg::TLPSearchTrendingGifs>::create(TLint(4), TLint(4)))
        << QStringList{"demo-hello-2", "demo-thanks-2"} << 6 << gif;
    QTest::newRow("GIF search") << Request(QSharedPointer<tg::TLPSearchGifs>::create(
                                       TLstring("cat"), TLstring("en"), TLint(20), TLint(0)))
                                << QStringList{"demo-cat-1", "demo-cat-2"} << 2 << gif;
    QTest::newRow("trending stickers")
        << Request(QSharedPointer<tg::TLPSearchTrendingStickers>::create(TLint(20), TLint(0)))
        << QStringList{"demo-sticker-cat", "demo-sticker-hello", "demo-sticker-thanks"} << 3
        << sticker;
    QTest::newRow("sticker search") << Request(QSharedPointer<tg::TLPSearchStickers>::create(
                                           TLstring("thanks"), TLstring("en"), TLint(20), TLint(0)))
                                    << QStringList{"demo-sticker-thanks"} << 1 << sticker;
    QTest::newRow("search for something else")
        << Request(QSharedPointer<tg::TLPSearchGifs>::create(TLstring("dog"), TLstring("en"),
                                                             TLint(20), TLint(0)))
        << QStringList{} << 0 << QSize();
}

void TestDemoWorld::gifCatalogueOnTheWeb()
{
    QFETCH(QSharedPointer<tl::TLRequest>, request);
    QFETCH(QStringList, ids);
    QFETCH(qint32, total);
    QFETCH(QSize, largest);
    testsupport::HttpServer web;
    QVERIFY(web.listen(QHostAddress::LocalHost, 0));
    world_->serveGifsOn(web);

    const auto found = rig_->a.call<tl::gif::TLFoundGifs>(request, token(kAccountA));
    QVERIFY(found->answer);
    QCOMPARE(found->answer->totalCount.value, total);
    QStringList foundIds;
    for (const auto& entry : found->answer->gifs)
        foundIds.append(textOf(entry->id));
    QCOMPARE(foundIds, ids);
    if (ids.isEmpty())
        return;

    // Every size of the first entry, from both addresses.
    const auto& sizes = found->answer->gifs.at(0)->sizes;
    QStringList types;
    for (const auto& size : sizes)
        types.append(textOf(size->type));
    QCOMPARE(types, (QStringList{"s", "m", "x"}));
    QCOMPARE(QSize(sizes.at(2)->width.value, sizes.at(2)->height.value), largest);
    QNetworkAccessManager access;
    for (const auto& size : sizes) {
        for (const QString& url : {textOf(size->url), textOf(size->gifUrl)}) {
            QVERIFY2(url.startsWith(web.baseUrl() + QStringLiteral("/gifs/")), qPrintable(url));
            const QByteArray file = fetched(access, url);
            QSize screen;
            const QList<qsizetype> frames = gifFramePixels(file, &screen);
            QVERIFY2(frames.size() > 1, qPrintable(url));
            QCOMPARE(screen, QSize(size->width.value, size->height.value));
            for (qsizetype pixels : frames)
                QCOMPARE(pixels, qsizetype(screen.width()) * screen.height());
        }
    }
    QVERIFY(fetched(access, web.baseUrl() + QStringLiteral("/gifs/unknown.gif")).isEmpty());
}

// A GIF or sticker of the catalogue sent from A reaches B as that GIF with
// every size, in the history too; an unknown one is empty media.
void TestDemoWorld::sentGifReachesTheOther_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("sticker");
    QTest::addColumn<bool>("known");
    QTest::newRow("GIF") << QStringLiteral("demo-hello-1") << false << true;
    QTest::newRow("sticker") << QStringLiteral("demo-sticker-cat") << true << true;
    QTest::newRow("a sticker's id as a GIF")
        << QStringLiteral("demo-sticker-cat") << false << false;
    QTest::newRow("unknown GIF") << QStringLiteral("nowhere") << false << false;
}

void TestDemoWorld::sentGifReachesTheOther()
{
    QFETCH(QString, id);
    QFETCH(bool, sticker);
    QFETCH(bool, known);
    testsupport::HttpServer web;
    QVERIFY(web.listen(QHostAddress::LocalHost, 0));
    world_->serveGifsOn(web);

    auto sent = sendMediaToB(
        QSharedPointer<tl::TL_inputMediaGiphy>::create(TLstring(id), tl::core::TLBool(sticker)),
        779);
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(incoming && incoming->media);
    if (!known) {
        QVERIFY(incoming->media->asMessageMediaEmpty());
        return;
    }
    const auto* gif = incoming->media->asMessageMediaGiphy();
    QVERIFY(gif);
    QCOMPARE(textOf(gif->id), id);
    QCOMPARE(gif->isSticker.value, sticker);
    QStringList types;
    for (const auto& size : gif->sizes) {
        types.append(textOf(size->type));
        QVERIFY(textOf(size->url).startsWith(web.baseUrl()));
        QVERIFY(textOf(size->gifUrl).startsWith(web.baseUrl()));
        QVERIFY(size->width.value > 0 && size->height.value > 0);
    }
    QCOMPARE(types, (QStringList{"s", "m", "x"}));
    const auto page = history(kAccountB, kUserA, 0, 1);
    QVERIFY(page);
    const auto newest = messagesOf(*page);
    QCOMPARE(newest.size(), 1);
    QVERIFY(newest[0]->media && newest[0]->media->asMessageMediaGiphy());
}

Q_DECLARE_METATYPE(QSharedPointer<tl::TLUserStatusPrivacy>)

// What the pages and dialogs of a tryout ask: each answer's constructor and
// key fields, or the error that stands for a feature the demo lacks.
void TestDemoWorld::tryoutAnswers_data()
{
    namespace sc = tl::calls::scheduled;
    using Request = QSharedPointer<tl::TLRequest>;
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("inOrganization");
    QTest::addColumn<quint32>("typeId");
    QTest::addColumn<QString>("text");

    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    const qint64 now = 1800000000;
    QTest::newRow("blocked users")
        << Request(QSharedPointer<tl::users::TLPGetBlocked>::create()) << true
        << tl::users::TL_blocked::kTypeId << QStringLiteral("0 blocked");
    QTest::newRow("listed channels")
        << Request(QSharedPointer<tl::conversation::TLPGetListedChannels>::create()) << true
        << tl::conversation::TL_getListedChannelsResponse::kTypeId
        << QStringLiteral("402 Coffee Corner of 34; 403 Book Club of 12");
    QTest::newRow("scheduled calls")
        << Request(QSharedPointer<sc::TLPGetScheduledCalls>::create(at(now), TLint(15))) << true
        << sc::TL_getScheduledCallsResponse::kTypeId << QStringLiteral("0 calls");
    QTest::newRow("call invitations")
        << Request(QSharedPointer<sc::TLPGetScheduledCallsRequests>::create(at(now), TLint(15)))
        << true << sc::TL_getScheduledCallsResponse::kTypeId << QStringLiteral("0 calls");
    QTest::newRow("recent calls")
        << Request(
               QSharedPointer<tl::calls::recent::TLPGetRecentCalls>::create(TLlong(0), TLint(10)))
        << true << tl::calls::recent::TL_recentCalls::kTypeId << QStringLiteral("0 calls");
    QTest::newRow("upcoming meetings")
        << Request(QSharedPointer<sc::meeting::TLPGetUpcomingScheduledMeetings>::create(at(now),
                                                                                        TLint(15)))
        << true << sc::meeting::TL_getScheduledMeetingsResponse::kTypeId
        << QStringLiteral("0 meetings");
    QTest::newRow("previous meetings")
        << Request(QSharedPointer<sc::meeting::TLPGetPreviousScheduledMeetings>::create(at(now),
                                                                                        TLint(15)))
        << true << sc::meeting::TL_getScheduledMeetingsResponse::kTypeId
        << QStringLiteral("0 meetings");
    QTest::newRow("meeting invitations")
        << Request(QSharedPointer<sc::meeting::TLPGetScheduledMeetingsRequests>::create(at(now),
                                                                                        TLint(15)))
        << true << sc::meeting::TL_getScheduledMeetingsResponse::kTypeId
        << QStringLiteral("0 meetings");
    QTest::newRow("calendar") << Request(QSharedPointer<tl::calendar::TLPGetCalendar>::create(
                                     at(now - 86400), at(now + 86400)))
                              << true << tl::calendar::TL_getCalendarResponse::kTypeId
                              << QStringLiteral("0 events");
    QTest::newRow("username check")
        << Request(QSharedPointer<tl::alias::TLPCheckAlias>::create(
               TLstring("annaberg"), QSharedPointer<tl::alias::TL_aliasTypeUser>::create()))
        << true << tl::alias::TL_checkAliasResponse::kTypeId
        << QStringLiteral("annaberg available");
    QTest::newRow("community search")
        << Request(QSharedPointer<tl::organization::TLPSearchOrganizations>::create(
               TLstring("Org"), TLint(20), TLint(0)))
        << false << tl::organization::TL_searchOrganizationsResponse::kTypeId
        << QStringLiteral("0 communities");
    QTest::newRow("service configuration")
        << Request(QSharedPointer<tl::config::TLPGetConfig>::create()) << false
        << tl::config::TL_config::kTypeId
        << QStringLiteral("dc 2, titles 100, names 1-255, aliases 5-32, calls 30/45");
    QTest::newRow("active sessions")
        << Request(QSharedPointer<tl::auth::TLPGetActiveSessions>::create()) << false
        << tl::auth::TL_activeSessions::kTypeId << QStringLiteral("keys {own} de700000000002a");
    QTest::newRow("search in chat")
        << Request(QSharedPointer<tl::search::TLPSearchConversationMessages>::create(
               group, TLstring("Coffee"), TLint(10), TLint(0)))
        << true << tl::search::TL_foundMessages::kTypeId
        << QStringLiteral("5 of 5 hits, 5 matching");
    QTest::newRow("search in chat, second page")
        << Request(QSharedPointer<tl::search::TLPSearchConversationMessages>::create(
               group, TLstring("coffee"), TLint(2), TLint(4)))
        << true << tl::search::TL_foundMessages::kTypeId
        << QStringLiteral("1 of 5 hits, 1 matching");
    QTest::newRow("search without a match")
        << Request(QSharedPointer<tl::search::TLPSearchConversationMessages>::create(
               group, TLstring("umbrella"), TLint(10), TLint(0)))
        << true << tl::search::TL_foundMessages::kTypeId
        << QStringLiteral("0 of 0 hits, 0 matching");
    QTest::newRow("seen by")
        << Request(QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(group, TLint(60)))
        << true << tl::messages::TL_messageReadStatus::kTypeId << QStringLiteral("{readers}");
    QTest::newRow("seen by, no such message")
        << Request(QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(group, TLint(999)))
        << true << tl::TL_errorNotFoundMessage::kTypeId << QString();
    const auto newGroup = [](const char* title, std::initializer_list<qint32> users) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> input;
        input.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        for (qint32 user : users)
            input.append(QSharedPointer<tl::TL_inputUser>::create(TLint(user), TLlong(0)));
        return Request(QSharedPointer<tl::conversation::TLPCreateChat>::create(
            QSharedPointer<tl::conversation::TL_inputChatPrivate>::create(input, TLstring(title),
                                                                          tl::core::TLBool(true))));
    };
    QTest::newRow("new group of one")
        << newGroup("Book club", {}) << true << tl::conversation::TL_createChatResponse::kTypeId
        << QStringLiteral("311 Book club of 1: %1*, mine").arg(kUserA);
    QTest::newRow("new group, a member twice")
        << newGroup(" Book club ", {kUserB, 51, kUserB}) << true
        << tl::conversation::TL_createChatResponse::kTypeId
        << QStringLiteral("311 Book club of 3: %1* %2 51, mine").arg(kUserA).arg(kUserB);
    QTest::newRow("new group without a title")
        << newGroup("  ", {kUserB}) << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("new group with an unknown user") << newGroup("Book club", {kUserB, 4711}) << true
                                                    << tl::TL_errorBadRequest::kTypeId << QString();
    const auto newChannel = [](const char* title, bool isPrivate, const char* alias) {
        return Request(QSharedPointer<tl::conversation::TLPCreateChannel>::create(
            TLstring(title), TLstring(""), tl::core::TLBool(isPrivate), TLstring(alias),
            tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()));
    };
    QTest::newRow("new public channel without an alias")
        << newChannel("News", false, " ") << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("new channel without a title")
        << newChannel(" ", true, "") << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("link preview")
        << Request(QSharedPointer<tl::opengraph::TLPGetWebPageByUrl>::create(
               TLstring("https://www.example.org/news?day=1")))
        << true << tl::opengraph::TL_webPage::kTypeId
        << QStringLiteral("800001: www.example.org at https://www.example.org/news?day=1");
    QTest::newRow("link preview, no scheme")
        << Request(QSharedPointer<tl::opengraph::TLPGetWebPageByUrl>::create(
               TLstring("example.org/menu")))
        << true << tl::opengraph::TL_webPage::kTypeId
        << QStringLiteral("800001: example.org at example.org/menu");
    QTest::newRow("link preview, no host")
        << Request(
               QSharedPointer<tl::opengraph::TLPGetWebPageByUrl>::create(TLstring("/notes/today")))
        << true << tl::opengraph::TL_webPageUnavailable::kTypeId
        << QStringLiteral("800001: none at /notes/today");
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputContact>> outsiders;
    outsiders.append(QSharedPointer<tl::TL_inputContact>::create(
        TLlong(1), TLstring("+4930999"), TLstring("eva@example.org"), TLstring("Eva"),
        TLstring("Lind")));
    QTest::newRow("import a contact")
        << Request(
               QSharedPointer<tl::contacts::TLPImportContacts>::create(outsiders, TLstring("ZZ")))
        << true << tl::contacts::TL_importedContacts::kTypeId << QStringLiteral("0 imported");
    // No media server here: Meet Now is refused, and nothing runs.
    QTest::newRow("quick call without a media server")
        << Request(QSharedPointer<tl::calls::conference::TLPCreateQuickCall>::create(
               TLstring("Stand-up"),
               tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>(),
               QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                   create(tl::core::TLBool(true)),
               tl::core::TLBool(true)))
        << true << tl::TL_errorNotSupportedError::kTypeId << QString();
    QTest::newRow("group conference without a media server")
        << Request(QSharedPointer<tl::calls::conference::TLPCreateConferenceCall>::create(
               QSharedPointer<tl::calls::conference::TL_inputConferencePeerChat>::create(
                   TLint(301)),
               QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                   create(tl::core::TLBool(false))))
        << true << tl::TL_errorNotSupportedError::kTypeId << QString();
    QTest::newRow("conference calls")
        << Request(QSharedPointer<tl::calls::conference::TLPGetConferenceCalls>::create()) << true
        << tl::calls::conference::TL_getConferenceCallsResponse::kTypeId
        << QStringLiteral("0 conferences");
    QTest::newRow("username of a chat")
        << Request(QSharedPointer<tl::alias::TLPUpdateAlias>::create(
               QSharedPointer<tl::alias::TL_aliasTypeChat>::create(TLint(301)),
               TLstring("weekendtrip")))
        << true << tl::TL_errorNotSupportedError::kTypeId << QString();
    const auto business = [](qint32 id) {
        return QSharedPointer<tl::TL_inputUser>::create(TLint(id), TLlong(0));
    };
    QTest::newRow("business availability")
        << Request(QSharedPointer<tl::business::TLPGetBusinessCurrentAvailability>::create(
               business(60)))
        << true << tl::business::TL_businessCurrentAvailabilityAvailable::kTypeId
        << QStringLiteral("available");
    QTest::newRow("availability of a non-business")
        << Request(QSharedPointer<tl::business::TLPGetBusinessCurrentAvailability>::create(
               business(kUserB)))
        << true << tl::TL_errorNotFound::kTypeId << QString();
    QTest::newRow("business hours")
        << Request(QSharedPointer<tl::business::TLPGetBusinessProfile>::create(business(60)))
        << true << tl::business::TL_businessProfile::kTypeId
        << QStringLiteral("6 days 7-18, 1 days 8-12");
    QTest::newRow("business gallery")
        << Request(QSharedPointer<tl::business::TLPGetBusinessGallery>::create(business(60)))
        << true << tl::photos::TL_photos::kTypeId << QStringLiteral("0 photos");
    // Without a web server for their files the emoji panel's GIF and
    // sticker tabs find nothing.
    const QString nothing = QStringLiteral("0 of 0 found");
    QTest::newRow("trending GIFs")
        << Request(QSharedPointer<tl::gif::TLPSearchTrendingGifs>::create(TLint(20), TLint(0)))
        << true << tl::gif::TL_foundGifs::kTypeId << nothing;
    QTest::newRow("GIF search") << Request(QSharedPointer<tl::gif::TLPSearchGifs>::create(
                                       TLstring("cat"), TLstring("en"), TLint(20), TLint(0)))
                                << true << tl::gif::TL_foundGifs::kTypeId << nothing;
    QTest::newRow("trending stickers")
        << Request(QSharedPointer<tl::gif::TLPSearchTrendingStickers>::create(TLint(20), TLint(0)))
        << true << tl::gif::TL_foundGifs::kTypeId << nothing;
    QTest::newRow("sticker search") << Request(QSharedPointer<tl::gif::TLPSearchStickers>::create(
                                           TLstring("cat"), TLstring("en"), TLint(20), TLint(0)))
                                    << true << tl::gif::TL_foundGifs::kTypeId << nothing;
    // The world's clock is in the past; a call starts later than the wall
    // clock.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 3600;
    QTest::newRow("schedule a call")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(kUserB), at(later), TLstring("Sync"), tl::core::TLBool(false)))
        << true << sc::TL_scheduleCallResponse::kTypeId
        << QStringLiteral("1001 with %1").arg(kUserB);
    QTest::newRow("schedule a call with a colleague")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(51), at(later), TLstring("Sync"), tl::core::TLBool(true)))
        << true << sc::TL_scheduleCallResponse::kTypeId << QStringLiteral("1001 with 51");
    QTest::newRow("schedule a call that started")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(kUserB), at(later - 7200), TLstring("Sync"), tl::core::TLBool(false)))
        << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("schedule a call without a title")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(kUserB), at(later), TLstring(" "), tl::core::TLBool(false)))
        << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("schedule a call with oneself")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(kUserA), at(later), TLstring("Sync"), tl::core::TLBool(false)))
        << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("schedule a call with a stranger")
        << Request(QSharedPointer<sc::TLPScheduleCall>::create(
               inputUser(4711), at(later), TLstring("Sync"), tl::core::TLBool(false)))
        << true << tl::TL_errorBadRequest::kTypeId << QString();
    QTest::newRow("business extended profile")
        << Request(QSharedPointer<tl::business::TLPGetExtendedUserProfile>::create(business(60)))
        << true << tl::business::TL_extendedUserProfile::kTypeId
        << QStringLiteral("7 days, Corner in Berlin");
    QTest::newRow("extended profile of a non-business")
        << Request(
               QSharedPointer<tl::business::TLPGetExtendedUserProfile>::create(business(kUserB)))
        << true << tl::TL_errorNotFoundSsoId::kTypeId << QString();
    QTest::newRow("own extended profile")
        << Request(QSharedPointer<tl::business::TLPGetExtendedUserProfile>::create(
               QSharedPointer<tl::TL_inputUserSelf>::create()))
        << true << tl::TL_errorNotFoundSsoId::kTypeId << QString();
}

void TestDemoWorld::tryoutAnswers()
{
    QFETCH(QSharedPointer<tl::TLRequest>, request);
    QFETCH(bool, inOrganization);
    QFETCH(quint32, typeId);
    QFETCH(QString, text);

    // The group's last message was written by one of its four members and
    // counts as read by the other three.
    if (text == QLatin1String("{readers}")) {
        auto last = client(kAccountA).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetMessages>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), ids({60})),
            token(kAccountA));
        QVERIFY(last->answer);
        const auto messages = messagesOf(*last->answer);
        QCOMPARE(messages.size(), 1);
        const qint32 author = senderOf(messages[0]->fromId);
        QStringList readers;
        for (qint32 member : {51, 52, kUserA, kUserB}) {
            if (member != author)
                readers.append(QString::number(member));
        }
        text = QStringLiteral("read by ") + readers.join(QLatin1Char(' '));
    }
    text.replace(QLatin1String("{own}"), QString::number(rig_->a.keyId, 16));

    auto answer = rig_->a.call<Summary>(request, inOrganization ? token(kAccountA) : QByteArray());
    QVERIFY(answer->done);
    if (answer->failed) {
        QVERIFY(answer->error.tlError());
        QCOMPARE(answer->error.tlError()->typeId(), typeId);
        QVERIFY(text.isEmpty());
        return;
    }
    QVERIFY(answer->answer);
    QCOMPARE(answer->answer->typeId, typeId);
    QCOMPARE(answer->answer->text, text);
}

// A reply and an edit reach both accounts' streams; a deletion for everyone
// takes the message out of both histories.
void TestDemoWorld::replyEditDeleteReachBoth()
{
    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("Lunch at noon?")));
    QVERIFY(sendText(kAccountB, kUserA, QStringLiteral("Sure"), 91));
    // The reply, then the read of what it answers: A's outbox, B's inbox.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* read = pushes->updates[2]->asUserUpdateReadHistory();
        QVERIFY(read);
        QCOMPARE(read->readUntil.value, 91);
        QCOMPARE(read->unreadDelta.value, pushes == pushesB_ ? -1 : 0);
    }
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[1]->asUserUpdateNewMessage();
        QVERIFY(update);
        const auto* reply = update->message->asMessageReply();
        QVERIFY(reply);
        QCOMPARE(reply->id.value, 92);
        QCOMPARE(reply->replyTo.value, 91);
        QCOMPARE(textOf(reply->message->text), QStringLiteral("Sure"));
        QCOMPARE(reply->isOutgoing.value, pushes == pushesB_);
    }
    // A reply to a message the chat does not hold is refused.
    auto lost = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPSendMessageReply>::create(
            inputUser(kUserA), TLint(555),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring("?"),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            TLlong(1), tl::core::TLBool(false)),
        token(kAccountB));
    QVERIFY(lost->failed);
    QCOMPARE(lost->error.tlError()->typeId(), tl::TL_errorNotFoundMessage::kTypeId);

    // Only the author edits.
    const auto edit = [](qint32 peer, qint32 id, const char* text) {
        return QSharedPointer<tl::messages::TLPEditMessage>::create(
            inputUser(peer), TLint(id),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring(text),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            tl::core::TLBool(false));
    };
    auto foreign = rig_->b.call<tl::RVLVoid>(edit(kUserA, 91, "Mine now"), token(kAccountB));
    QVERIFY(foreign->failed);
    QCOMPARE(foreign->error.tlError()->typeId(), tl::TL_errorForbiddenActionForMessages::kTypeId);
    auto edited = rig_->a.call<tl::RVLVoid>(edit(kUserB, 91, "Lunch at one?"), token(kAccountA));
    QVERIFY(edited->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    for (const auto& [pushes, other] : {qMakePair(pushesA_, kUserB), qMakePair(pushesB_, kUserA)}) {
        const auto* update = pushes->updates[3]->asUserUpdateEditMessage();
        QVERIFY(update);
        QCOMPARE(update->messageId.value, 91);
        QCOMPARE(userOf(update->peer), other);
        QCOMPARE(textOf(update->newText->text), QStringLiteral("Lunch at one?"));
    }
    const auto page = history(kAccountB, kUserA, 92, 1);
    QVERIFY(page);
    const auto stored = messagesOf(*page);
    QCOMPARE(stored.size(), 1);
    QVERIFY(stored[0]->isEdited.value);
    QCOMPARE(textOf(stored[0]->message->text), QStringLiteral("Lunch at one?"));

    // Read by the reply.
    auto seen = rig_->a.call<Summary>(
        QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(inputUser(kUserB), TLint(91)),
        token(kAccountA));
    QVERIFY(seen->answer);
    QCOMPARE(seen->answer->text, QStringLiteral("read by %1").arg(kUserB));

    auto deleted = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPDeleteMessages>::create(inputUser(kUserB), ids({92})),
        token(kAccountA));
    QVERIFY(deleted->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 5, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 5, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[4]->asUserUpdateDeleteMessages();
        QVERIFY(update);
        QCOMPARE(update->messages.size(), 1);
        QCOMPARE(update->messages.at(0).value, 92);
    }
    for (const auto& [account, other] :
         {qMakePair(kAccountA, kUserB), qMakePair(kAccountB, kUserA)}) {
        const auto newestPage = history(account, other, 0, 1);
        QVERIFY(newestPage);
        const auto newest = messagesOf(*newestPage);
        QCOMPARE(newest.size(), 1);
        QCOMPARE(newest[0]->id.value, 91);
    }
    // The next message takes a new id, not the deleted one's.
    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("Or at two?")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 6, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 6, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QVERIFY(pushes->message(5));
        QCOMPARE(pushes->message(5)->id.value, 93);
    }
}

// A forward is a new message of the target chat, naming the original's
// sender and date, for every member of that chat.
void TestDemoWorld::forwardNamesTheOriginal()
{
    const auto page = history(kAccountA, kUserB, 3, 2);
    QVERIFY(page);
    const auto originals = messagesOf(*page);
    QCOMPARE(originals.size(), 2);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(1), TLlong(501)));
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(2), TLlong(502)));
    auto forwarded = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPForwardMessages>::create(
            inputUser(kUserB), QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), picked,
            tl::core::TLBool(false), tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(forwarded->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    for (int i = 0; i < 2; ++i) {
        const tl::TL_message* original = originals.at(1 - i);  // newest first
        QCOMPARE(original->id.value, i + 1);
        const auto* echo = pushesA_->updates[i]->asUserUpdateNewMessage();
        QVERIFY(echo);
        QCOMPARE(echo->randomId.value, quint64(501 + i));
        for (const auto& pushes : {pushesA_, pushesB_}) {
            const auto* update = pushes->updates[i]->asUserUpdateNewMessage();
            QVERIFY(update);
            const auto* copy = update->message->asMessageForwarded();
            QVERIFY(copy);
            QCOMPARE(copy->id.value, 61 + i);
            QCOMPARE(copy->toId->asPeerChat()->chatId.value, 301);
            QCOMPARE(copy->originalDate.value, original->date.value);
            QCOMPARE(testserver::objectBytes(*copy->originalFrom),
                     testserver::objectBytes(*original->fromId));
            QCOMPARE(textOf(copy->message->text), textOf(original->message->text));
        }
    }
    // A message the chat does not hold forwards nothing.
    picked.clear();
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(777), TLlong(503)));
    auto missing = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPForwardMessages>::create(
            inputUser(kUserB), QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), picked,
            tl::core::TLBool(false), tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(missing->failed);
    QCOMPARE(missing->error.tlError()->typeId(), tl::TL_errorNotFoundMessage::kTypeId);
}

// An anonymous forward reaches the chat as the forwarder's own message.
void TestDemoWorld::anonymousForwardNamesNobody()
{
    const auto page = history(kAccountA, kUserB, 3, 1);
    QVERIFY(page);
    const auto originals = messagesOf(*page);
    QCOMPARE(originals.size(), 1);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
    picked.append(QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(
        originals.first()->id, TLlong(511)));
    auto forwarded = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPForwardMessages>::create(
            inputUser(kUserB), QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), picked,
            tl::core::TLBool(true), tl::core::TLBool(true)),
        token(kAccountA));
    QVERIFY(forwarded->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates.first()->asUserUpdateNewMessage();
        QVERIFY(update);
        QVERIFY(!update->message->asMessageForwarded());
        const auto* copy = update->message->asMessage();
        QVERIFY(copy);
        QCOMPARE(copy->toId->asPeerChat()->chatId.value, 301);
        QCOMPARE(senderOf(copy->fromId), kUserA);
        QCOMPARE(textOf(copy->message->text), textOf(originals.first()->message->text));
    }
}

// Deleting for oneself hides the message from that account only.
void TestDemoWorld::reactionsReachEveryViewer_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<qint32>("messageId");
    QTest::newRow("one-to-one chat") << false << 90;
    QTest::newRow("group") << true << 60;
}

// Each account's reactions replace its earlier ones on the message; the
// counters reach every account of the chat, each marking its own, and the
// history and reaction answers carry them.
void TestDemoWorld::reactionsReachEveryViewer()
{
    QFETCH(bool, group);
    QFETCH(qint32, messageId);
    const QString like = QString::fromUtf8("\xF0\x9F\x91\x8D");
    const QString heart = QString::fromUtf8("\xE2\x9D\xA4");
    const auto peerFor = [group](qint32 account) -> QSharedPointer<tl::TLInputPeer> {
        if (group)
            return QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
        return inputUser(account == kAccountA ? kUserB : kUserA);
    };
    const auto react = [&](qint32 account, const QStringList& emoticons) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::messages::TLPSendReaction>::create(
                peerFor(account), TLint(messageId), emojis(emoticons)),
            token(account));
    };
    // The counters of the last update each account got, which must be about
    // the message in its chat.
    const auto pushed = [&](const QSharedPointer<UpdateRecorder>& pushes, qint32 account) {
        const auto* update = pushes->updates.constLast()->asUserUpdateMessageReactions();
        if (!update || update->messageId.value != messageId)
            return QStringLiteral("no reactions update");
        if (group ? !update->peer->asPeerChat()
                  : userOf(update->peer) != (account == kAccountA ? kUserB : kUserA))
            return QStringLiteral("another peer");
        return countersOf(update->reactions);
    };

    QVERIFY(react(kAccountA, {like})->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    QCOMPARE(pushed(pushesA_, kAccountA), like + QStringLiteral(" 1*"));
    QCOMPARE(pushed(pushesB_, kAccountB), like + QStringLiteral(" 1"));

    QVERIFY(react(kAccountB, {heart, like})->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QCOMPARE(pushed(pushesA_, kAccountA), like + QStringLiteral(" 2*, ") + heart + " 1");
    QCOMPARE(pushed(pushesB_, kAccountB), like + QStringLiteral(" 2*, ") + heart + " 1*");

    // Taking all back leaves the other's.
    QVERIFY(react(kAccountA, {})->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QCOMPARE(pushed(pushesA_, kAccountA), heart + QStringLiteral(" 1, ") + like + " 1");
    QCOMPARE(pushed(pushesB_, kAccountB), heart + QStringLiteral(" 1*, ") + like + " 1*");

    // More than the per-user limit is refused and changes nothing.
    auto tooMany = react(kAccountA, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d")});
    QVERIFY(tooMany->failed);
    QCOMPARE(tooMany->error.tlError()->typeId(), tl::TL_errorBadRequestTooManyReactions::kTypeId);
    auto unknown =
        client(kAccountA).call<tl::RVLVoid>(QSharedPointer<tl::messages::TLPSendReaction>::create(
                                                peerFor(kAccountA), TLint(5555), emojis({like})),
                                            token(kAccountA));
    QVERIFY(unknown->failed);
    QCOMPARE(unknown->error.tlError()->typeId(), tl::TL_errorNotFoundMessage::kTypeId);

    // The reaction answer and the messages as each account loads them.
    for (const auto& [account, counters] :
         {qMakePair(kAccountA, heart + QStringLiteral(" 1, ") + like + " 1"),
          qMakePair(kAccountB, heart + QStringLiteral(" 1*, ") + like + " 1*")}) {
        auto answer = client(account).call<tl::messages::TLGetMessagesReactionsResponse>(
            QSharedPointer<tl::messages::TLPGetMessagesReactions>::create(
                peerFor(account), ids({messageId, messageId - 1})),
            token(account));
        QVERIFY(answer->answer);
        const auto& map = answer->answer->asGetMessagesReactionsResponse()->reactions;
        QCOMPARE(countersOf(map.value(TLint(messageId))), counters);
        QCOMPARE(countersOf(map.value(TLint(messageId - 1))), QString());
        auto loaded = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetMessages>::create(peerFor(account),
                                                                 ids({messageId})),
            token(account));
        QVERIFY(loaded->answer);
        const auto messages = messagesOf(*loaded->answer);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(countersOf(messages[0]->reactions), counters);
    }
}

void TestDemoWorld::fullUserAsTheViewerSeesIt_data()
{
    QTest::addColumn<qint32>("userId");  // 0: the asking account itself
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("profile");
    const QString phoneB = accountstest::kPhoneB;
    QTest::newRow("own") << 0 << QStringLiteral("self %1 Anna Berg").arg(kUserA)
                         << QStringLiteral("Anna Berg:  | ");
    QTest::newRow("other account")
        << kUserB << QStringLiteral("user %1 Ben Kaya, %2").arg(kUserB).arg(phoneB)
        << QStringLiteral("Ben Kaya:  | ");
    QTest::newRow("colleague") << kDavid << QStringLiteral("user 52 David Roth, ")
                               << QStringLiteral(
                                      "David Roth: Accountant | Ask me about the "
                                      "budget sheet.");
    QTest::newRow("bot") << kHelperBot << QStringLiteral("bot 70") << QStringLiteral("empty");
    QTest::newRow("unknown") << 999 << QString() << QString();
}

// A full user asked for is that user as the asking account sees it, with
// its profile; the account's own is the one it signed in with.
void TestDemoWorld::fullUserAsTheViewerSeesIt()
{
    QFETCH(qint32, userId);
    QFETCH(QString, person);
    QFETCH(QString, profile);
    // The own user carries the name the sign-in knows.
    rig_->signIn->setAccountName(kAccountA, QStringLiteral("Anna"), QStringLiteral("Berg"));
    QSharedPointer<tl::TLInputUser> input;
    if (userId == 0)
        input = QSharedPointer<tl::TL_inputUserSelf>::create();
    else
        input = QSharedPointer<tl::TL_inputUser>::create(TLint(userId), TLlong(0));
    auto full = rig_->a.call<tl::TLUserFull>(
        QSharedPointer<tl::users::TLPGetFullUser>::create(input), token(kAccountA));
    if (person.isEmpty()) {
        QVERIFY(full->failed);
        QCOMPARE(full->error.tlError()->typeId(), tl::TL_errorNotFoundUser::kTypeId);
        return;
    }
    QVERIFY(full->answer && full->answer->asUserFull());
    QCOMPARE(personOf(full->answer->asUserFull()->user), person);
    const auto* info = full->answer->asUserFull()->info->asUserInfo();
    QCOMPARE(info ? QStringLiteral("%1 %2: %3 | %4")
                        .arg(textOf(info->realFirstName), textOf(info->realLastName),
                             textOf(info->title), textOf(info->about))
                  : QStringLiteral("empty"),
             profile);
}

// Users and peers asked for are those the asking account knows, as it sees
// them; an account's number only while it keeps the asker in its contacts,
// its profile as it last edited it.
void TestDemoWorld::usersAndPeersAsTheViewerSeesThem()
{
    const QString phoneB = accountstest::kPhoneB;
    rig_->signIn->setAccountName(kAccountA, QStringLiteral("Anna"), QStringLiteral("Berg"));
    const auto input = [](qint32 id) -> QSharedPointer<tl::TLInputUser> {
        return QSharedPointer<tl::TL_inputUser>::create(TLint(id), TLlong(0));
    };
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> asked;
    asked.append(QSharedPointer<tl::TL_inputUserSelf>::create());
    for (qint32 id : {kUserB, kClara, 999, kHelperBot})
        asked.append(input(id));
    auto users = rig_->a.call<tl::users::TLUsers>(
        QSharedPointer<tl::users::TLPGetUsers>::create(asked), token(kAccountA));
    QVERIFY(users->answer && users->answer->asUsers());
    QStringList people;
    for (const auto& user : users->answer->asUsers()->users)
        people.append(personOf(user));
    QCOMPARE(people,
             (QStringList{QStringLiteral("self %1 Anna Berg").arg(kUserA),
                          QStringLiteral("user %1 Ben Kaya, %2").arg(kUserB).arg(phoneB),
                          QStringLiteral("user 51 Clara Novak, "), QStringLiteral("bot 70")}));

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputPeer>> peers;
    peers.append(inputUser(kUserB));
    peers.append(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)));
    peers.append(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(999)));
    peers.append(QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(402), TLlong(0)));
    auto found = rig_->a.call<tl::conversation::TLGetPeersResponse>(
        QSharedPointer<tl::conversation::TLPGetPeers>::create(peers), token(kAccountA));
    QVERIFY(found->answer && found->answer->asGetPeersResponse());
    const auto* named =
        found->answer->asGetPeersResponse()->mentionedUserEntities->asMentionedUserEntities();
    QVERIFY(named);
    QCOMPARE(named->users.size(), 1);
    QCOMPARE(personOf(named->users[0]),
             QStringLiteral("user %1 Ben Kaya, %2").arg(kUserB).arg(phoneB));
    QCOMPARE(named->chats.size(), 1);
    QCOMPARE(named->chats[0]->asChatPrivate()->id().value, 301);
    QCOMPARE(named->channels.size(), 1);
    QCOMPARE(named->channels[0]->asChannel()->id.value, 402);

    // Ben's new profile, and Anna out of his contacts: no number for her.
    QVERIFY(rig_->b
                .call<tl::TLUser>(QSharedPointer<tl::users::TLPEditUserInfo>::create(
                                      QSharedPointer<tl::TL_inputUserInfo>::create(
                                          TLstring("Ben"), TLstring("Kaya"),
                                          QSharedPointer<tl::TL_genderMale>::create(),
                                          QSharedPointer<tl::TL_dateTimeEmpty>::create(),
                                          TLstring(""), TLstring(""), TLstring("On the road"),
                                          TLstring("Sales"), TLstring(""))),
                                  token(kAccountB))
                ->answer);
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserA})),
                    token(kAccountB))
                ->answer);
    auto full = rig_->a.call<tl::TLUserFull>(
        QSharedPointer<tl::users::TLPGetFullUser>::create(input(kUserB)), token(kAccountA));
    QVERIFY(full->answer && full->answer->asUserFull());
    QCOMPARE(personOf(full->answer->asUserFull()->user),
             QStringLiteral("user %1 Ben Kaya, ").arg(kUserB));
    const auto* info = full->answer->asUserFull()->info->asUserInfo();
    QVERIFY(info);
    QCOMPARE(textOf(info->about), QStringLiteral("On the road"));
    QCOMPARE(textOf(info->title), QStringLiteral("Sales"));
}

void TestDemoWorld::hiddenOnlyForTheViewer()
{
    auto hidden = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPHideMessages>::create(inputUser(kUserB), ids({90})),
        token(kAccountA));
    QVERIFY(hidden->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const auto* update = pushesA_->updates[0]->asUserUpdateHideMessages();
    QVERIFY(update);
    QCOMPARE(update->messages.at(0).value, 90);
    const auto ownPage = history(kAccountA, kUserB, 0, 1);
    const auto otherPage = history(kAccountB, kUserA, 0, 1);
    QVERIFY(ownPage && otherPage);
    QCOMPARE(messagesOf(*ownPage).value(0)->id.value, 89);
    QCOMPARE(messagesOf(*otherPage).value(0)->id.value, 90);
    // The other account's stream never heard of it.
    auto state = rig_->b.call<up::TLUserState>(QSharedPointer<up::TLPGetUserState>::create(),
                                               token(kAccountB));
    QVERIFY(state->answer);
    QCOMPARE(state->answer->asUserState()->seq.value, 0);
    QVERIFY(pushesB_->updates.isEmpty());
}

// The account's second device leaves the list once ended; an unknown key
// is not found.
void TestDemoWorld::otherSessionEnds()
{
    const QString own = QString::number(rig_->a.keyId, 16);
    const auto list = [this](AccountClient& client) {
        return client.call<Summary>(QSharedPointer<tl::auth::TLPGetActiveSessions>::create());
    };
    auto before = list(rig_->a);
    QVERIFY(before->answer);
    QCOMPARE(before->answer->text, QStringLiteral("keys %1 de700000000002a").arg(own));
    auto unknown = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPTerminateSession>::create(TLlong(12345)));
    QVERIFY(unknown->failed);
    QCOMPARE(unknown->error.tlError()->typeId(), tl::TL_errorNotFound::kTypeId);
    auto ended = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPTerminateSession>::create(TLlong(0x0de700000000002aull)));
    QVERIFY(ended->answer);
    auto after = list(rig_->a);
    QVERIFY(after->answer);
    QCOMPARE(after->answer->text, QStringLiteral("keys %1").arg(own));
    // The other account keeps its own second device until it resets.
    auto theirs = list(rig_->b);
    QVERIFY(theirs->answer);
    QCOMPARE(theirs->answer->text,
             QStringLiteral("keys %1 de700000000002b").arg(QString::number(rig_->b.keyId, 16)));
    auto reset =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::auth::TLPResetAuthorizations>::create());
    QVERIFY(reset->answer);
    auto alone = list(rig_->b);
    QVERIFY(alone->answer);
    QCOMPARE(alone->answer->text,
             QStringLiteral("keys %1").arg(QString::number(rig_->b.keyId, 16)));
}

void TestDemoWorld::secondKeyOfAnAccount_data()
{
    QTest::addColumn<bool>("endAll");
    QTest::newRow("that session ended") << false;
    QTest::newRow("all others ended") << true;
}

// A second key signed in as the first account: the other account's message
// and the account's own one reach both keys, each key's session list names
// the other one, and ending the first from the second signs it out and
// fails its connection as unauthorised, and again when it comes back in a
// new session; a key of the other account is not ended.
void TestDemoWorld::secondKeyOfAnAccount()
{
    QFETCH(bool, endAll);
    AccountClient second;
    const auto pushes = signInAnotherKey(second, kAccountA);
    QVERIFY(pushes);

    auto incoming = rig_->b.call<tl::RVLVoid>(
        textMessage(inputUser(kUserA), QStringLiteral("Are you both there?"), 781),
        token(kAccountB));
    QVERIFY(incoming->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 1, kWait);
    QVERIFY(pushes->message(0));
    QCOMPARE(textOf(pushes->message(0)->message->text), QStringLiteral("Are you both there?"));
    auto own = second.call<tl::RVLVoid>(
        textMessage(inputUser(kUserB), QStringLiteral("Yes, on my laptop"), 782), token(kAccountA));
    QVERIFY(own->answer);
    // The answer, then the read of what it answers, on both keys.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QVERIFY(pushesA_->message(1));
    QVERIFY(pushesA_->message(1)->isOutgoing.value);
    QCOMPARE(textOf(pushesA_->message(1)->message->text), QStringLiteral("Yes, on my laptop"));
    QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 3, kWait);
    QCOMPARE(pushes->updates[1]->asUserUpdateNewMessage()->randomId.value, quint64(782));
    for (const auto& stream : {pushesA_, pushes})
        QVERIFY(stream->updates[2]->asUserUpdateReadHistory());

    // Each key lists itself first, then the other one and the phone.
    const auto listed = [](AccountClient& client) {
        auto list = client.call<Summary>(QSharedPointer<tl::auth::TLPGetActiveSessions>::create());
        return list->answer ? list->answer->text.split(QLatin1Char(' ')).mid(1) : QStringList();
    };
    const QString first = QString::number(rig_->a.keyId, 16);
    const QString laptop = QString::number(second.keyId, 16);
    const QString phone = QStringLiteral("de700000000002a");
    QCOMPARE(listed(rig_->a), (QStringList{first, laptop, phone}));
    QCOMPARE(listed(second), (QStringList{laptop, first, phone}));

    auto foreign = second.call<tl::RVLVoid>(
        QSharedPointer<tl::auth::TLPTerminateSession>::create(TLlong(rig_->b.keyId)));
    QVERIFY(foreign->failed);
    QVERIFY(rig_->signIn->isSignedIn(rig_->b.keyId));

    QSignalSpy unauthorised(rig_->a.session.get(), &crv::net::Session::authError);
    const QSharedPointer<tl::TLRequest> end =
        endAll ? QSharedPointer<tl::TLRequest>(
                     QSharedPointer<tl::auth::TLPResetAuthorizations>::create())
               : QSharedPointer<tl::auth::TLPTerminateSession>::create(TLlong(rig_->a.keyId));
    auto ended = second.call<tl::RVLVoid>(end);
    QVERIFY(ended->answer);
    QVERIFY(!rig_->signIn->isSignedIn(rig_->a.keyId));
    QVERIFY(rig_->signIn->isSignedIn(second.keyId));
    QTRY_VERIFY_WITH_TIMEOUT(!unauthorised.isEmpty(), kWait);
    QCOMPARE(listed(second), endAll ? QStringList{laptop} : (QStringList{laptop, phone}));

    // The ended key coming back in a new session (after a reconnect) is
    // failed as unauthorised again rather than served.
    rig_->a.session = std::make_unique<crv::net::Session>(0, 9010, &rig_->a.service);
    QSignalSpy again(rig_->a.session.get(), &crv::net::Session::authError);
    rig_->a.session->start();
    auto refused = rig_->a.call<Summary>(QSharedPointer<tl::auth::TLPGetActiveSessions>::create(),
                                         {}, 1000, 1);
    QVERIFY(!refused->answer);
    QTRY_VERIFY_WITH_TIMEOUT(!again.isEmpty(), kWait);
    // The key that ended it is still served.
    QCOMPARE(listed(second).value(0), laptop);
}

// A new group of the first account with the second and a colleague: both
// accounts' streams open it with its service message and its record, it
// leads both lists, and a message sent in it reaches the other member.
void TestDemoWorld::newGroupReachesItsMembers()
{
    auto made = createGroup(QStringLiteral("Book club"), {kUserB, 51});
    QVERIFY(made->answer);
    const auto* record = made->answer->chat->asChatPrivate();
    QVERIFY(record);
    QCOMPARE(record->id().value, 311);
    QCOMPARE(made->answer->participants.size(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const bool own = pushes == pushesA_;
        const auto* update = pushes->updates[0]->asUserUpdateNewMessage();
        QVERIFY(update);
        const auto* opening = update->message->asMessageService();
        QVERIFY(opening);
        QCOMPARE(opening->id.value, 1);
        QCOMPARE(opening->isOutgoing.value, own);
        QCOMPARE(opening->toId->asPeerChat()->chatId.value, 311);
        const auto* action = opening->action->asMessageActionChatCreate();
        QVERIFY(action);
        QCOMPARE(textOf(action->title), QStringLiteral("Book club"));
        QCOMPARE(action->participants.size(), 3);
        // The container names the group as this account sees it.
        QCOMPARE(pushes->named.size(), 1);
        const tl::TL_chatPrivate* named = nullptr;
        for (const auto& chat : pushes->named[0]->asMentionedUserEntities()->chats) {
            if (chat->asChatPrivate() && chat->asChatPrivate()->id().value == 311)
                named = chat->asChatPrivate();
        }
        QVERIFY(named);
        QCOMPARE(textOf(named->title()), QStringLiteral("Book club"));
        QCOMPARE(named->participantsCount().value, 3);
        QCOMPARE(bool(named->role()->asRoleCreator()), own);
    }

    // In the second account's list; its members as the group has them.
    const auto list = listOf(kAccountB);
    QVERIFY(list && list->asConversations());
    QList<qint32> groups;
    for (const auto& item : list->asConversations()->conversations) {
        if (const auto* chat = item->peer->asPeerChat())
            groups.append(chat->chatId.value);
    }
    QCOMPARE(groups.size(), 2);
    QVERIFY(groups.contains(311));
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(311));
    auto full = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
        token(kAccountB));
    QVERIFY(full->answer && full->answer->asConversationFullChat());
    const auto& members = full->answer->asConversationFullChat()->participants;
    QCOMPARE(members.size(), 3);
    QCOMPARE(members.at(0)->asChatParticipantCreator()->userId.value, kUserA);
    QCOMPARE(members.at(1)->asChatParticipant()->userId.value, kUserB);
    QCOMPARE(members.at(1)->asChatParticipant()->inviterId.value, kUserA);

    auto sent = rig_->b.call<tl::RVLVoid>(
        textMessage(group, QStringLiteral("First chapter by Friday?"), 779), token(kAccountB));
    QVERIFY(sent->answer);
    // The message, then the read of the opening it follows.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    const tl::TL_message* incoming = pushesA_->message(1);
    QVERIFY(incoming);
    QCOMPARE(incoming->id.value, 2);
    QCOMPARE(incoming->toId->asPeerChat()->chatId.value, 311);
    QVERIFY(pushesA_->updates[2]->asUserUpdateReadHistory());
    QCOMPARE(textOf(incoming->message->text), QStringLiteral("First chapter by Friday?"));

    // The opening is no message to edit or forward; the next group has its
    // own id.
    auto edit = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPEditMessage>::create(
            group, TLint(1),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring("x"),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(edit->failed);
    QCOMPARE(edit->error.tlError()->typeId(), tl::TL_errorForbiddenActionForMessages::kTypeId);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(1), TLlong(504)));
    auto forward = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPForwardMessages>::create(
            group, inputUser(kUserB), picked, tl::core::TLBool(false), tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(forward->failed);
    QCOMPARE(forward->error.tlError()->typeId(), tl::TL_errorForbiddenActionForMessages::kTypeId);
    auto next = rig_->b.call<tl::conversation::TLCreateChatResponse>(
        QSharedPointer<tl::conversation::TLPCreateChat>::create(
            QSharedPointer<tl::conversation::TL_inputChatPrivate>::create(
                tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>(), TLstring("Notes"),
                tl::core::TLBool(true))),
        token(kAccountB));
    QVERIFY(next->answer);
    QCOMPARE(next->answer->chat->asChatPrivate()->id().value, 312);
}

// Every member gets a group's call token with its record, the same for
// each, and the token names the group as a call link; a new group has one
// of its own. The group's join token is no call link.
void TestDemoWorld::groupCallTokenForItsMembers()
{
    const auto callTokenIn = [this](qint32 account, qint32 chatId) {
        const auto list = listOf(account);
        const auto* all = list ? list->asConversations() : nullptr;
        const auto* named = all ? all->mentionedUserEntities->asMentionedUserEntities() : nullptr;
        for (const auto& chat : named ? named->chats : decltype(named->chats)()) {
            if (chat->asChatPrivate() && chat->id_.value == chatId)
                return textOf(chat->asChatPrivate()->callInvitationToken());
        }
        return QStringLiteral("not listed");
    };
    const auto callLink = [this](qint32 account, const QString& link) {
        auto answer = callLinkInfo(account, link);
        if (!answer->answer)
            return refusal(*answer);
        const auto* info = answer->answer->asConferenceCallInvitationTokenInfo();
        const auto* chat = info->peer->asConferencePeerChat();
        return QStringLiteral("%1 %2%3")
            .arg(chat ? chat->chatId.value : 0)
            .arg(textOf(info->chatTitle), info->callInfo->asConferenceCallInfoEmpty()
                                              ? QString()
                                              : QStringLiteral(", running"));
    };
    const QString trip = callTokenIn(kAccountA, 301);
    QVERIFY(!trip.isEmpty());
    QVERIFY(trip != QLatin1String("not listed"));
    QCOMPARE(callTokenIn(kAccountB, 301), trip);
    QCOMPARE(callLink(kAccountB, trip), QStringLiteral("301 Weekend Trip"));
    QCOMPARE(callLink(kAccountB, QStringLiteral("invite")),
             QStringLiteral("error %1").arg(tl::TL_errorNotFoundMeeting::kTypeId));

    auto made = createGroup(QStringLiteral("Book club"), {kUserB});
    QVERIFY(made->answer && made->answer->chat->asChatPrivate());
    const QString club = textOf(made->answer->chat->asChatPrivate()->callInvitationToken());
    QVERIFY(!club.isEmpty());
    QVERIFY(club != trip);
    QCOMPARE(callTokenIn(kAccountB, 311), club);
    QCOMPARE(callLink(kAccountA, club), QStringLiteral("311 Book club"));
}

// A username set by the first account reaches both accounts as an alias
// update of its user and is taken for the second; setting the same again
// changes nothing, clearing it frees it.
void TestDemoWorld::usernameReachesEveryAccount()
{
    const auto update = [](const char* alias) {
        return QSharedPointer<tl::alias::TLPUpdateAlias>::create(
            QSharedPointer<tl::alias::TL_aliasTypeUser>::create(), TLstring(alias));
    };
    const auto check = [this](qint32 account, const char* alias) {
        auto answer = client(account).call<Summary>(
            QSharedPointer<tl::alias::TLPCheckAlias>::create(
                TLstring(alias), QSharedPointer<tl::alias::TL_aliasTypeUser>::create()),
            token(account));
        return answer->answer ? answer->answer->text : QStringLiteral("no answer");
    };
    // "user <id>" of the resolved peer, "not found", or what else came.
    const auto resolve = [this](qint32 account, const char* alias) {
        auto answer = client(account).call<tl::alias::TLResolveAliasResponse>(
            QSharedPointer<tl::alias::TLPResolveAlias>::create(TLstring(alias)), token(account));
        if (answer->failed && answer->error.tlError() &&
            answer->error.tlError()->typeId() == tl::TL_errorNotFound::kTypeId)
            return QStringLiteral("not found");
        const auto* resolved = answer->answer ? answer->answer->asResolveAliasResponse() : nullptr;
        if (!resolved || !resolved->resolvedPeer->asPeerUser())
            return QStringLiteral("other");
        return QStringLiteral("user %1").arg(userOf(resolved->resolvedPeer));
    };
    QCOMPARE(resolve(kAccountB, "@annaberg"), QStringLiteral("not found"));
    QVERIFY(rig_->a.call<tl::RVLVoid>(update("annaberg"), token(kAccountA))->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* alias = pushes->updates[0]->asUserUpdateAlias();
        QVERIFY(alias);
        QCOMPARE(textOf(alias->alias), QStringLiteral("annaberg"));
        QCOMPARE(userOf(alias->peer), kUserA);
        QCOMPARE(alias->version.value, 1);
        QCOMPARE(alias->seq_.value, 1);
    }
    QCOMPARE(check(kAccountB, "AnnaBerg"), QStringLiteral("AnnaBerg taken"));
    QCOMPARE(resolve(kAccountB, "@AnnaBerg"), QStringLiteral("user %1").arg(kUserA));
    QCOMPARE(resolve(kAccountA, "annaberg"), QStringLiteral("user %1").arg(kUserA));
    QCOMPARE(resolve(kAccountA, "@benkaya"), QStringLiteral("not found"));
    QCOMPARE(check(kAccountA, "annaberg"), QStringLiteral("annaberg available"));
    auto taken = rig_->b.call<tl::RVLVoid>(update("ANNABERG"), token(kAccountB));
    QVERIFY(taken->failed);
    QCOMPARE(taken->error.tlError()->typeId(), tl::TL_errorBadRequestAliasOccupied::kTypeId);

    // The second account's contacts name the first by it.
    auto contacts = rig_->b.call<tl::contacts::TLContacts>(
        QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring("")), token(kAccountB));
    QVERIFY(contacts->answer && contacts->answer->asContacts());
    QString username;
    for (const auto& user : contacts->answer->asContacts()->users) {
        if (user->asUser() && user->asUser()->id_.value == kUserA)
            username = textOf(user->asUser()->username);
    }
    QCOMPARE(username, QStringLiteral("annaberg"));

    QVERIFY(rig_->a.call<tl::RVLVoid>(update("annaberg"), token(kAccountA))->answer);
    QVERIFY(rig_->a.call<tl::RVLVoid>(update(""), token(kAccountA))->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* cleared = pushesB_->updates[1]->asUserUpdateAlias();
    QVERIFY(cleared);
    QCOMPARE(textOf(cleared->alias), QString());
    QCOMPARE(cleared->version.value, 2);
    QCOMPARE(cleared->seq_.value, 2);
    QCOMPARE(check(kAccountB, "annaberg"), QStringLiteral("annaberg available"));
    QCOMPARE(resolve(kAccountB, "annaberg"), QStringLiteral("not found"));
}

// The bot's username, in any case, names the bot for every account, with
// its record, and nobody can take it for a user or a check.
void TestDemoWorld::botUsernameNamesTheBot_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<QString>("name");
    QTest::newRow("first account") << kAccountA << QStringLiteral("HelperBot");
    QTest::newRow("second account, other case") << kAccountB << QStringLiteral("helperBOT");
}

void TestDemoWorld::botUsernameNamesTheBot()
{
    QFETCH(qint32, account);
    QFETCH(QString, name);
    auto resolved = client(account).call<tl::alias::TLResolveAliasResponse>(
        QSharedPointer<tl::alias::TLPResolveAlias>::create(TLstring(QLatin1Char('@') + name)),
        token(account));
    QVERIFY2(resolved->answer, "the bot's username is not found");
    const auto* answer = resolved->answer->asResolveAliasResponse();
    QVERIFY(answer && answer->resolvedPeer->asPeerUser());
    QCOMPARE(userOf(answer->resolvedPeer), kHelperBot);
    const auto* named = answer->mentionedUserEntities->asMentionedUserEntities();
    QVERIFY(named);
    QStringList people;
    for (const auto& user : named->users)
        people << personOf(user);
    QVERIFY(people.contains(QStringLiteral("bot %1").arg(kHelperBot)));

    auto checked = client(account).call<Summary>(
        QSharedPointer<tl::alias::TLPCheckAlias>::create(
            TLstring(name), QSharedPointer<tl::alias::TL_aliasTypeUser>::create()),
        token(account));
    QVERIFY(checked->answer);
    QCOMPARE(checked->answer->text, name + QStringLiteral(" taken"));
    auto taken = client(account).call<tl::RVLVoid>(
        QSharedPointer<tl::alias::TLPUpdateAlias>::create(
            QSharedPointer<tl::alias::TL_aliasTypeUser>::create(), TLstring(name)),
        token(account));
    QVERIFY(taken->failed && taken->error.tlError());
    QCOMPARE(taken->error.tlError()->typeId(), tl::TL_errorBadRequestAliasOccupied::kTypeId);
}

// Before either client reported a presence, each account sees the other
// as last seen when the demo began (a chat's title bar has its status
// line), in its statuses list and in the other's user record.
void TestDemoWorld::presenceBeforeAnyReport()
{
    auto contacts = rig_->b.call<tl::contacts::TLContacts>(
        QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring("")), token(kAccountB));
    QVERIFY(contacts->answer && contacts->answer->asContacts());
    QSharedPointer<tl::TLUserStatus> inRecord;
    for (const auto& user : contacts->answer->asContacts()->users) {
        if (user->asUser() && user->asUser()->id_.value == kUserA)
            inRecord = user->asUser()->status;
    }
    QVERIFY(inRecord && inRecord->asUserStatusOffline());
    const qint64 wasOnline = inRecord->asUserStatusOffline()->wasOnline.value;
    QVERIFY2(wasOnline > 0, qPrintable(QString::number(wasOnline)));

    const auto listed = listedStatus(kAccountB, kUserA);
    QVERIFY(listed && listed->asUserStatusOffline());
    QCOMPARE(listed->asUserStatusOffline()->wasOnline.value, wasOnline);
    const auto seenByA = listedStatus(kAccountA, kUserB);
    QVERIFY(seenByA && seenByA->asUserStatusOffline());
    QVERIFY(!listedStatus(kAccountA, kUserA));
}

// The first account going online and then offline reaches the second one
// as transient status updates under the second key's useqs, and shows in
// its statuses list and in the user record of its contacts; an account
// never lists its own presence.
void TestDemoWorld::presenceReachesTheOther()
{
    const auto statuses = [this](qint32 account) {
        QMap<qint32, QSharedPointer<tl::TLUserStatus>> out;
        auto answer = client(account).call<tl::TLUsersStatuses>(
            QSharedPointer<tl::contacts::TLPGetStatuses>::create(), token(account));
        if (!answer->answer || !answer->answer->asUsersStatuses())
            return out;
        for (const auto& container : answer->answer->asUsersStatuses()->statuses)
            out.insert(container->asUserStatusContainer()->userId.value,
                       container->asUserStatusContainer()->status);
        return out;
    };
    const auto contactStatus = [this]() -> QSharedPointer<tl::TLUserStatus> {
        auto contacts = rig_->b.call<tl::contacts::TLContacts>(
            QSharedPointer<tl::contacts::TLPGetContacts>::create(TLstring("")), token(kAccountB));
        if (!contacts->answer || !contacts->answer->asContacts())
            return {};
        for (const auto& user : contacts->answer->asContacts()->users) {
            if (user->asUser() && user->asUser()->id_.value == kUserA)
                return user->asUser()->status;
        }
        return {};
    };
    const auto report = [this](bool offline) {
        return rig_->a
                   .call<tl::RVLVoid>(QSharedPointer<tl::account::TLPUpdateStatus>::create(
                                          tl::core::TLBool(offline)),
                                      token(kAccountA))
                   ->answer != nullptr;
    };

    // Nobody reported a presence yet: each was last seen as the demo began.
    QCOMPARE(kindOf(statuses(kAccountB).value(kUserA)), QStringLiteral("offline"));
    QCOMPARE(kindOf(contactStatus()), QStringLiteral("offline"));

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(report(false));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QCOMPARE(pushesB_->transients[0].first, rig_->updates->lastUseq(rig_->b.keyId));
    const auto* online = pushesB_->transients[0].second->asTransientUpdateUserStatus();
    QVERIFY(online);
    QCOMPARE(online->organizationId_.value, kOrganization);
    QCOMPARE(online->userId.value, kUserA);
    QVERIFY(online->status->asUserStatusOnline());
    const qint64 expires = online->status->asUserStatusOnline()->expires.value;
    QVERIFY2(expires >= before + 300 && expires <= after + 300,
             qPrintable(QString::number(expires)));

    const auto listed = statuses(kAccountB);
    QCOMPARE(listed.keys(), QList<qint32>{kUserA});
    QVERIFY(listed.value(kUserA)->asUserStatusOnline());
    QCOMPARE(listed.value(kUserA)->asUserStatusOnline()->expires.value, expires);
    QVERIFY(contactStatus() && contactStatus()->asUserStatusOnline());
    QVERIFY(!statuses(kAccountA).contains(kUserA));

    QVERIFY(report(true));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    QCOMPARE(pushesB_->transients[1].first, pushesB_->transients[0].first + 1);
    const auto* offline = pushesB_->transients[1].second->asTransientUpdateUserStatus();
    QVERIFY(offline && offline->status->asUserStatusOffline());
    const qint64 wasOnline = offline->status->asUserStatusOffline()->wasOnline.value;
    QVERIFY(wasOnline >= after && wasOnline <= QDateTime::currentSecsSinceEpoch());
    QVERIFY(statuses(kAccountB).value(kUserA)->asUserStatusOffline());

    // Neither report came back to the account that made it.
    QVERIFY(pushesA_->transients.isEmpty());
}

void TestDemoWorld::logoutEndsThePresence_data()
{
    QTest::addColumn<bool>("anotherKey");
    QTest::newRow("its only key") << false;
    QTest::newRow("another key stays") << true;
}

// The first account shown online logs its key out: with no other key signed
// in it is offline for the second account at once, pushed as a report would
// be; while another of its keys stays signed in it stays online.
void TestDemoWorld::logoutEndsThePresence()
{
    QFETCH(bool, anotherKey);
    AccountClient second;
    if (anotherKey)
        QVERIFY(signInAnotherKey(second, kAccountA));
    QVERIFY(reportStatus(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QVERIFY(listedStatus(kAccountB, kUserA)->asUserStatusOnline());

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    auto out =
        rig_->a.call<tl::auth::TLLogoutResponse>(QSharedPointer<tl::auth::TLPLogOut>::create());
    QVERIFY(out->answer);
    QVERIFY(!rig_->signIn->isSignedIn(rig_->a.keyId));
    const auto listed = listedStatus(kAccountB, kUserA);
    QVERIFY(listed);
    if (anotherKey) {
        QVERIFY(listed->asUserStatusOnline());
        return;
    }
    QVERIFY(listed->asUserStatusOffline());
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    QCOMPARE(pushesB_->transients[1].first, pushesB_->transients[0].first + 1);
    const auto* offline = pushesB_->transients[1].second->asTransientUpdateUserStatus();
    QVERIFY(offline && offline->status->asUserStatusOffline());
    QCOMPARE(offline->userId.value, kUserA);
    QVERIFY(offline->status->asUserStatusOffline()->wasOnline.value >= before);
}

// A message sent with the preview the world handed out carries that page to
// the other account; the same address gets the same page again.
void TestDemoWorld::linkPreviewTravelsWithTheMessage()
{
    const auto ask = [this](const char* url) {
        return rig_->a.call<tl::opengraph::TLWebPage>(
            QSharedPointer<tl::opengraph::TLPGetWebPageByUrl>::create(TLstring(url)),
            token(kAccountA));
    };
    auto first = ask("https://bakery.test/menu");
    auto second = ask("https://example.org/");
    auto again = ask("https://bakery.test/menu");
    QVERIFY(first->answer && second->answer && again->answer);
    const quint64 id = first->answer->asWebPage()->id.value;
    QCOMPARE(again->answer->asWebPage()->id.value, id);
    QVERIFY(second->answer->asWebPage()->id.value != id);

    auto sent = sendMediaToB(QSharedPointer<tl::TL_inputMediaWebPage>::create(TLlong(id)), 780,
                             QStringLiteral("Menu: https://bakery.test/menu"));
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const tl::TL_message* incoming = pushesB_->message(0);
    QVERIFY(incoming && incoming->media);
    const auto* media = incoming->media->asMessageMediaWebPage();
    QVERIFY(media && media->webPage && media->webPage->asWebPage());
    QCOMPARE(media->webPage->asWebPage()->id.value, id);
    QCOMPARE(textOf(media->webPage->asWebPage()->title), QStringLiteral("bakery.test"));
    QCOMPARE(textOf(media->webPage->asWebPage()->url), QStringLiteral("https://bakery.test/menu"));
}

// Clearing the group's history hides it from the second account alone;
// leaving takes the group from that account, which can no longer read it,
// and gives the first the members who stay.
void TestDemoWorld::clearedThenLeftGroup()
{
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    const auto newest = [this, &group](qint32 account) {
        auto page = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(group, TLint(0), TLint(100)),
            token(account));
        return page->answer ? messagesOf(*page->answer).size() : -1;
    };
    auto cleared = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPDeleteHistory>::create(group, TLint(58)), token(kAccountB));
    QVERIFY(cleared->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const auto* history = pushesB_->updates[0]->asUserUpdateDeleteHistory();
    QVERIFY(history);
    QCOMPARE(history->peer->asPeerChat()->chatId.value, 301);
    QCOMPARE(history->deletedUntil.value, 58);
    QCOMPARE(newest(kAccountB), 2);
    QCOMPARE(newest(kAccountA), 60);

    auto left =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                                      group, TLint(60), tl::core::TLBool(false)),
                                  token(kAccountB));
    QVERIFY(left->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QVERIFY(pushesB_->updates[1]->asUserUpdateDeleteConversation());
    const auto* members = pushesA_->updates[0]->asUserUpdateConversationParticipants();
    QVERIFY(members);
    QCOMPARE(members->peer->asPeerChat()->chatId.value, 301);
    QCOMPARE(members->participants.size(), 3);
    QCOMPARE(members->version.value, 2);
    for (const auto& member : members->participants)
        QVERIFY(member->asChatParticipant()->userId.value != kUserB);
    // The one who stays sees the leaving as a service message of the leaver.
    const auto* notice = pushesA_->updates[1]->asUserUpdateNewMessage();
    QVERIFY(notice);
    const auto* service = notice->message->asMessageService();
    QVERIFY(service);
    QCOMPARE(service->toId->asPeerChat()->chatId.value, 301);
    QCOMPARE(senderOf(service->fromId), kUserB);
    const auto* gone = service->action->asMessageActionChatDeleteUsers();
    QVERIFY(gone);
    QCOMPARE(gone->participants.size(), 1);
    QCOMPARE(gone->participants[0]->userId.value, kUserB);
    QCOMPARE(gone->version.value, 3);
    QCOMPARE(pushesB_->updates.size(), 2);
    // The one who left may no longer read the group.
    QCOMPARE(newest(kAccountB), -1);
    QCOMPARE(newest(kAccountA), 60);
    auto refused = rig_->b.call<tl::RVLVoid>(textMessage(group, QStringLiteral("Still here?"), 781),
                                             token(kAccountB));
    QVERIFY(refused->failed);
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
}

// A rename, a removal and an addition by the first account each reach both
// accounts as a service message of the group, its record named beside it;
// the removed account no longer writes there until it is added again.
void TestDemoWorld::groupChangesReachEveryMember()
{
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    const auto usersB = [] {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
        return users;
    };
    const auto say = [this, &group](const char* text) {
        return rig_->b.call<tl::RVLVoid>(textMessage(group, QString::fromUtf8(text), 782),
                                         token(kAccountB));
    };
    // The n-th update of both accounts: a service message of the group by
    // the first account, naming the group with `title`.
    const auto service = [this](int n,
                                const QString& title) -> QList<const tl::TL_messageService*> {
        QList<const tl::TL_messageService*> out;
        for (const auto& pushes : {pushesA_, pushesB_}) {
            const auto* update = pushes->updates.value(n)
                                     ? pushes->updates.value(n)->asUserUpdateNewMessage()
                                     : nullptr;
            const auto* message = update ? update->message->asMessageService() : nullptr;
            if (!message || message->toId->asPeerChat()->chatId.value != 301 ||
                message->isOutgoing.value != (pushes == pushesA_) || pushes->named.size() != n + 1)
                return {};
            bool named = false;
            for (const auto& chat : pushes->named[n]->asMentionedUserEntities()->chats) {
                const auto* record = chat->asChatPrivate();
                named = named ||
                        (record && record->id().value == 301 && textOf(record->title()) == title);
            }
            if (!named)
                return {};
            out.append(message);
        }
        return out;
    };

    auto renamed = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPEditConversationTitle>::create(group,
                                                                           TLstring("Trip 2027")),
        token(kAccountA));
    QVERIFY(renamed->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    auto both = service(0, QStringLiteral("Trip 2027"));
    QCOMPARE(both.size(), 2);
    const auto* title = both[1]->action->asMessageActionConversationEditTitle();
    QVERIFY(title);
    QCOMPARE(textOf(title->title), QStringLiteral("Trip 2027"));
    QCOMPARE(title->version.value, 2);
    auto blank = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPEditConversationTitle>::create(group, TLstring("  ")),
        token(kAccountA));
    QVERIFY(blank->failed);

    auto removed = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPDeleteConversationUsers>::create(group, usersB()),
        token(kAccountA));
    QVERIFY(removed->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    both = service(1, QStringLiteral("Trip 2027"));
    QCOMPARE(both.size(), 2);
    const auto* gone = both[1]->action->asMessageActionChatDeleteUsers();
    QVERIFY(gone);
    QCOMPARE(gone->version.value, 3);
    QCOMPARE(gone->participants.size(), 1);
    QCOMPARE(gone->participants.at(0)->asChatParticipant()->userId.value, kUserB);
    auto refused = say("Still here?");
    QVERIFY(refused->failed);
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);

    auto added = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(group, usersB()),
        token(kAccountA));
    QVERIFY(added->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    both = service(2, QStringLiteral("Trip 2027"));
    QCOMPARE(both.size(), 2);
    const auto* back = both[1]->action->asMessageActionChatAddUsers();
    QVERIFY(back);
    QCOMPARE(back->version.value, 4);
    QCOMPARE(back->participants.size(), 1);
    QCOMPARE(back->participants.at(0)->asChatParticipant()->userId.value, kUserB);
    QCOMPARE(back->participants.at(0)->asChatParticipant()->inviterId.value, kUserA);
    QVERIFY(say("Back again")->answer);

    // Nobody unknown joins; a non-member is not removed.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> stranger;
    stranger.append(QSharedPointer<tl::TL_inputUser>::create(TLint(9999), TLlong(0)));
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(
                QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(group, stranger),
                token(kAccountA))
            ->failed);
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversationUsers>::create(
                                   group, stranger),
                               token(kAccountA))
            ->failed);
}

// A member removed by another keeps the group up to its removal, as one
// outside it: it reads what it saw there, which its author then hears of,
// lists it, loads its history and full record, and may delete it. What
// comes after stays hidden; a group it never was in is refused.
void TestDemoWorld::removedMemberKeepsWhatItSaw()
{
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(311));
    QVERIFY(createGroup(QStringLiteral("Book club"), {kUserB})->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(textMessage(group, QStringLiteral("Welcome on board"), 790),
                                   token(kAccountA))
                ->answer);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> usersB;
    usersB.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(
                QSharedPointer<tl::conversation::TLPDeleteConversationUsers>::create(group, usersB),
                token(kAccountA))
            ->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(textMessage(group, QStringLiteral("Behind his back"), 791),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    const int pushedA = int(pushesA_->updates.size());
    const int pushedB = int(pushesB_->updates.size());
    // Each account's view of the group: listed with its unread count and
    // top message, then the ids of its history, the newest first, each
    // text with "*" while unread.
    const auto seen = [this, &group](qint32 account) {
        QString out = QStringLiteral("not listed");
        const auto list = listOf(account);
        for (const auto& item : list ? list->asConversations()->conversations
                                     : decltype(list->asConversations()->conversations)()) {
            const auto* entry = item->asConversation();
            if (entry->peer->asPeerChat() && entry->peer->asPeerChat()->chatId.value == 311)
                out = QStringLiteral("listed %1 unread at %2")
                          .arg(entry->unreadCount.value)
                          .arg(entry->topMessage.value);
        }
        auto page = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(group, TLint(0), TLint(100)),
            token(account));
        if (!page->answer)
            return out + QStringLiteral("; refused");
        for (const auto& message : page->answer->messages) {
            if (const auto* text = message->asMessage())
                out += QStringLiteral("; %1 %2%3")
                           .arg(text->id.value)
                           .arg(textOf(text->message->text),
                                text->isUnread.value ? QStringLiteral("*") : QString());
            else if (const auto* service = message->asMessageService())
                out += QStringLiteral("; %1 service").arg(service->id.value);
        }
        return out;
    };
    QCOMPARE(seen(kAccountB), QStringLiteral("listed 3 unread at 3; 3 service; 2 Welcome on "
                                             "board*; 1 service"));

    auto read = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPReadHistory>::create(group, TLint(4)), token(kAccountB));
    QVERIFY2(read->answer, qPrintable(refusal(*read)));
    // The author hears of the read up to the removal, the reader of its inbox.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), pushedA + 1, kWait);
    const auto* outbox = pushesA_->updates.last()->asUserUpdateReadHistory();
    QVERIFY(outbox);
    QCOMPARE(outbox->peer->asPeerChat()->chatId.value, 311);
    QCOMPARE(outbox->readUntil.value, 3);
    QCOMPARE(outbox->unreadDelta.value, 0);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), pushedB + 1, kWait);
    const auto* inbox = pushesB_->updates.last()->asUserUpdateReadHistory();
    QVERIFY(inbox);
    QCOMPARE(inbox->readUntil.value, 3);
    QCOMPARE(inbox->unreadDelta.value, -3);
    QCOMPARE(seen(kAccountA),
             QStringLiteral("listed 0 unread at 4; 4 Behind his back*; 3 service; 2 Welcome on "
                            "board; 1 service"));
    QCOMPARE(seen(kAccountB), QStringLiteral("listed 0 unread at 3; 3 service; 2 Welcome on "
                                             "board; 1 service"));

    auto full = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
        token(kAccountB));
    QVERIFY2(full->answer, qPrintable(refusal(*full)));
    const auto* chat = full->answer->asConversationFullChat();
    QVERIFY(chat);
    QVERIFY(chat->basicInfo->asChatPrivate() &&
            chat->basicInfo->asChatPrivate()->role()->asRoleOutsider());
    QCOMPARE(chat->participants.size(), 1);
    QVERIFY(
        rig_->b
            .call<tl::RVLVoid>(textMessage(group, QStringLiteral("Hello?"), 792), token(kAccountB))
            ->failed);

    // A group it never was in.
    QVERIFY(createGroup(QStringLiteral("Notes"), {})->answer);
    auto stranger = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(
            QSharedPointer<tl::TL_inputPeerChat>::create(TLint(312)), TLint(0)),
        token(kAccountB));
    QCOMPARE(refusal(*stranger), QStringLiteral("error %1").arg(tl::TL_errorForbidden::kTypeId));

    auto deleted =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                                      group, TLint(3), tl::core::TLBool(false)),
                                  token(kAccountB));
    QVERIFY2(deleted->answer, qPrintable(refusal(*deleted)));
    QTRY_VERIFY_WITH_TIMEOUT(pushesB_->updates.last()->asUserUpdateDeleteConversation(), kWait);
    QCOMPARE(seen(kAccountB), QStringLiteral("not listed; refused"));
    QCOMPARE(seen(kAccountA).section(QLatin1Char(';'), 0, 0),
             QStringLiteral("listed 0 unread at 4"));
}

// Each renewal of a group's join link gives a new token that the group's
// record then carries; a group the account is not in has none to renew.
void TestDemoWorld::inviteTokenRenewed()
{
    const auto renew = [this](qint32 chatId) {
        return rig_->b.call<tl::conversation::TLUpdateChatInvitationTokenResponse>(
            QSharedPointer<tl::conversation::TLPUpdateChatInvitationToken>::create(TLint(chatId)),
            token(kAccountB));
    };
    auto first = renew(301);
    QVERIFY(first->answer);
    const QString one = textOf(first->answer->asUpdateChatInvitationTokenResponse()->token);
    auto second = renew(301);
    QVERIFY(second->answer);
    const QString two = textOf(second->answer->asUpdateChatInvitationTokenResponse()->token);
    QVERIFY(!one.isEmpty());
    QVERIFY(one != two);
    QVERIFY(one != QStringLiteral("invite"));

    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    auto full = rig_->a.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
        token(kAccountA));
    QVERIFY(full->answer && full->answer->asConversationFullChat());
    const auto* record = full->answer->asConversationFullChat()->basicInfo->asChatPrivate();
    QVERIFY(record);
    QCOMPARE(textOf(record->token), two);

    auto unknown = renew(999);
    QVERIFY(unknown->failed);
    QCOMPARE(unknown->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
}

// A renewed join token of a group or a private anonymous group reaches the
// other members as the conversation's token update with a newer version; the
// renewer has it in the answer alone.
void TestDemoWorld::renewedTokenReachesTheOtherMembers_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::newRow("group") << false;
    QTest::newRow("anonymous group") << true;
}

void TestDemoWorld::renewedTokenReachesTheOtherMembers()
{
    QFETCH(bool, anonymous);
    namespace an = tl::anonymous;
    QString fresh;
    if (anonymous) {
        auto renewed = rig_->b.call<an::TLUpdateAnonymousChatInvitationTokenResponse>(
            QSharedPointer<an::TLPUpdateAnonymousChatInvitationToken>::create(TLlong(501)),
            token(kAccountB));
        QVERIFY(renewed->answer);
        fresh = textOf(renewed->answer->asUpdateAnonymousChatInvitationTokenResponse()->token);
    } else {
        auto renewed = rig_->b.call<tl::conversation::TLUpdateChatInvitationTokenResponse>(
            QSharedPointer<tl::conversation::TLPUpdateChatInvitationToken>::create(TLint(301)),
            token(kAccountB));
        QVERIFY(renewed->answer);
        fresh = textOf(renewed->answer->asUpdateChatInvitationTokenResponse()->token);
    }
    QVERIFY(!fresh.isEmpty());
    // The token update the pushes hold, null for none.
    const auto tokenUpdate = [](const QSharedPointer<UpdateRecorder>& pushes)
        -> const up::TL_userUpdateConversationToken* {
        for (const auto& update : pushes->updates) {
            if (const auto* told = update->asUserUpdateConversationToken())
                return told;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(tokenUpdate(pushesA_), kWait);
    const auto* told = tokenUpdate(pushesA_);
    QCOMPARE(told->organizationId_.value, kOrganization);
    QCOMPARE(textOf(told->newToken), fresh);
    if (anonymous) {
        QVERIFY(told->peer->asPeerAnonymousChat());
        QCOMPARE(qint64(told->peer->asPeerAnonymousChat()->anonChatId.value), qint64(501));
    } else {
        QVERIFY(told->peer->asPeerChat());
        QCOMPARE(told->peer->asPeerChat()->chatId.value, 301);
        // Newer than the group the member was given.
        auto full = rig_->a.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), TLint(0)),
            token(kAccountA));
        QVERIFY(full->answer && full->answer->asConversationFullChat());
        const auto* record = full->answer->asConversationFullChat()->basicInfo->asChatPrivate();
        QVERIFY(record);
        QCOMPARE(textOf(record->token), fresh);
        QCOMPARE(told->version.value, record->version().value);
        QVERIFY(told->version.value > 1);
    }
    QVERIFY(!tokenUpdate(pushesB_));
}

// A channel's public name set by its creator reaches every member as an
// alias update of the channel, is taken for other chats and names the
// channel; another member may not change it, nor take a user's name for it;
// a new name frees the old one, which then names nothing.
void TestDemoWorld::channelNameReachesEveryMember()
{
    const auto update = [this](qint32 account, const char* alias) -> quint32 {
        auto answer = client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::alias::TLPUpdateAlias>::create(
                QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(TLint(401)),
                TLstring(alias)),
            token(account));
        if (!answer->done)
            return 1;
        return answer->failed && answer->error.tlError() ? answer->error.tlError()->typeId() : 0;
    };
    const auto check = [this](qint32 account, const char* alias, qint32 channelId) {
        auto answer = client(account).call<Summary>(
            QSharedPointer<tl::alias::TLPCheckAlias>::create(
                TLstring(alias),
                QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(TLint(channelId))),
            token(account));
        return answer->answer ? answer->answer->text : QStringLiteral("no answer");
    };
    // "channel <id>", "not found" or "other".
    const auto resolve = [this](qint32 account, const char* alias) {
        auto answer = client(account).call<tl::alias::TLResolveAliasResponse>(
            QSharedPointer<tl::alias::TLPResolveAlias>::create(TLstring(alias)), token(account));
        if (answer->failed && answer->error.tlError() &&
            answer->error.tlError()->typeId() == tl::TL_errorNotFound::kTypeId)
            return QStringLiteral("not found");
        const auto* resolved = answer->answer ? answer->answer->asResolveAliasResponse() : nullptr;
        if (!resolved || !resolved->resolvedPeer->asPeerChannel())
            return QStringLiteral("other");
        return QStringLiteral("channel %1")
            .arg(resolved->resolvedPeer->asPeerChannel()->channelId.value);
    };
    // The alias updates of the channel in the pushes, in order.
    const auto names = [](const QSharedPointer<UpdateRecorder>& pushes) {
        QStringList out;
        for (const auto& update : pushes->updates) {
            const auto* alias = update->asUserUpdateAlias();
            if (alias && alias->peer->asPeerChannel() &&
                alias->peer->asPeerChannel()->channelId.value == 401)
                out << QStringLiteral("%1 v%2").arg(textOf(alias->alias)).arg(alias->version.value);
        }
        return out;
    };

    QCOMPARE(check(kAccountA, "office_news", 401), QStringLiteral("office_news available"));
    QCOMPARE(update(kAccountA, "office_news"), 0u);
    const QStringList set = {QStringLiteral("office_news v2")};
    QTRY_COMPARE_WITH_TIMEOUT(names(pushesA_), set, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(names(pushesB_), set, kWait);
    QCOMPARE(resolve(kAccountB, "@Office_News"), QStringLiteral("channel 401"));
    QCOMPARE(check(kAccountB, "OFFICE_NEWS", 0), QStringLiteral("OFFICE_NEWS taken"));
    QCOMPARE(check(kAccountA, "Office_News", 401), QStringLiteral("Office_News available"));

    QCOMPARE(update(kAccountB, "benschannel"), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(update(kAccountA, "clara_novak"), tl::TL_errorBadRequestAliasOccupied::kTypeId);
    QCOMPARE(check(kAccountA, "clara_novak", 401), QStringLiteral("clara_novak taken"));

    QCOMPARE(update(kAccountA, "newsroom"), 0u);
    const QStringList renamed = set + QStringList{QStringLiteral("newsroom v3")};
    QTRY_COMPARE_WITH_TIMEOUT(names(pushesB_), renamed, kWait);
    QCOMPARE(resolve(kAccountB, "office_news"), QStringLiteral("not found"));
    QCOMPARE(resolve(kAccountB, "newsroom"), QStringLiteral("channel 401"));
    QCOMPARE(check(kAccountB, "office_news", 0), QStringLiteral("office_news available"));

    QCOMPARE(update(kAccountA, ""), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(names(pushesB_), renamed + QStringList{QStringLiteral(" v4")}, kWait);
    QCOMPARE(resolve(kAccountB, "newsroom"), QStringLiteral("not found"));
}

// A group's join link names that group alone: another account that follows
// it is told the group as an outsider, who may not read it; joining makes it
// a member that hears its role and, like everyone, the new member list, and
// reads the group; the join is announced to both. A renewed link voids the
// old one.
void TestDemoWorld::groupJoinedByItsLink()
{
    const auto invitation = [this](const QString& link) {
        return rig_->b.call<tl::conversation::TLInvitationInfo>(
            QSharedPointer<tl::conversation::TLPGetInvitationInfo>::create(TLstring(link)),
            token(kAccountB));
    };
    const auto join = [this](const QString& link) {
        return rig_->b.call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPJoinConversation>::create(TLstring(link)),
            token(kAccountB));
    };
    const auto readB = [this](qint32 chatId) {
        return rig_->b.call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(chatId)), TLint(0), TLint(20)),
            token(kAccountB));
    };
    const auto linkOf = [this](qint32 chatId) {
        auto full = rig_->a.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(chatId)), TLint(0)),
            token(kAccountA));
        const auto* chat = full->answer ? full->answer->asConversationFullChat() : nullptr;
        const auto* record = chat ? chat->basicInfo->asChatPrivate() : nullptr;
        return record ? textOf(record->token) : QString();
    };

    auto made = createGroup(QStringLiteral("Dock crew"), {kClara});
    QVERIFY(made->answer);
    const qint32 id = made->answer->chat->asChatPrivate()->id().value;
    const QString link = textOf(made->answer->chat->asChatPrivate()->token);
    QVERIFY(!link.isEmpty());
    QCOMPARE(linkOf(id), link);
    // The world's group has a link of its own.
    QVERIFY(!linkOf(301).isEmpty());
    QVERIFY(linkOf(301) != link);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);

    QCOMPARE(failure(invitation(QStringLiteral("nosuchtoken"))), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(join(QStringLiteral("nosuchtoken"))), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(join(QString())), tl::TL_errorNotFound::kTypeId);

    auto info = invitation(link);
    QVERIFY(info->answer);
    const auto* named = info->answer->asInvitationInfoChat();
    QVERIFY(named);
    const auto* outside = named->chat->asChatPrivate();
    QVERIFY(outside);
    QCOMPARE(outside->id().value, id);
    QCOMPARE(textOf(outside->title()), QStringLiteral("Dock crew"));
    QVERIFY(outside->role()->asRoleOutsider());
    QCOMPARE(failure(readB(id)), tl::TL_errorForbidden::kTypeId);

    QVERIFY(join(link)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    // The first update of that type in the account's pushes since the
    // group was made.
    const auto first = [](const QSharedPointer<UpdateRecorder>& pushes, int from, quint32 type) {
        for (int i = from; i < pushes->updates.size(); ++i) {
            if (pushes->updates[i]->typeId() == type)
                return pushes->updates[i];
        }
        return QSharedPointer<tl::updates::TLUserUpdate>();
    };
    const auto roleUpdate = first(pushesB_, 0, tl::updates::TL_userUpdateConversationRole::kTypeId);
    QVERIFY(roleUpdate);
    const auto* role = roleUpdate->asUserUpdateConversationRole();
    QCOMPARE(role->peer->asPeerChat()->chatId.value, id);
    QVERIFY(role->role->asRoleRegular());
    QVERIFY(!first(pushesA_, 1, tl::updates::TL_userUpdateConversationRole::kTypeId));
    for (const auto& [pushes, from] : {qMakePair(pushesA_, 1), qMakePair(pushesB_, 0)}) {
        const auto listUpdate =
            first(pushes, from, tl::updates::TL_userUpdateConversationParticipants::kTypeId);
        QVERIFY(listUpdate);
        const auto* list = listUpdate->asUserUpdateConversationParticipants();
        QCOMPARE(list->peer->asPeerChat()->chatId.value, id);
        QList<qint32> members;
        for (const auto& member : list->participants)
            members.append(member->userId.value);
        QCOMPARE(members, (QList<qint32>{kUserA, kClara, kUserB}));
        const auto messageUpdate =
            first(pushes, from, tl::updates::TL_userUpdateNewMessage::kTypeId);
        QVERIFY(messageUpdate);
        const auto* message = messageUpdate->asUserUpdateNewMessage()->message->asMessageService();
        QVERIFY(message);
        QCOMPARE(message->toId->asPeerChat()->chatId.value, id);
        const auto* joined = message->action->asMessageActionChatAddUsers();
        QVERIFY(joined);
        QCOMPARE(joined->participants.size(), 1);
        QCOMPARE(joined->participants.at(0)->asChatParticipant()->userId.value, kUserB);
    }
    auto read = readB(id);
    QVERIFY(read->answer);
    QVERIFY(!read->answer->asMessages()->messages.isEmpty());
    // Following it again changes nothing.
    QVERIFY(join(link)->answer);
    auto member = invitation(link);
    QVERIFY(member->answer && member->answer->asInvitationInfoChat());
    const auto* inside = member->answer->asInvitationInfoChat()->chat->asChatPrivate();
    QVERIFY(inside->role()->asRoleRegular());
    QCOMPARE(inside->participantsCount().value, 3);

    auto renewed = rig_->a.call<tl::conversation::TLUpdateChatInvitationTokenResponse>(
        QSharedPointer<tl::conversation::TLPUpdateChatInvitationToken>::create(TLint(id)),
        token(kAccountA));
    QVERIFY(renewed->answer);
    QCOMPARE(failure(invitation(link)), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(join(link)), tl::TL_errorNotFound::kTypeId);
}

// A changed notification setting, a reset of them and a changed last-seen
// privacy come back to the account that made them as its own updates, in
// the order sent; the other account hears nothing.
void TestDemoWorld::ownSettingsComeBack()
{
    const auto groupsOff = QSharedPointer<tl::users::TLPUpdateUserNotifySettings>::create(
        QSharedPointer<tl::TL_notifyPeerChats>::create(),
        QSharedPointer<tl::TL_notifySettingStateDisabled>::create(tl::core::TLBool(true)));
    QVERIFY(rig_->a.call<tl::RVLVoid>(groupsOff, token(kAccountA))->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPUpdateUserStatusPrivacy>::create(
                                       QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create()),
                                   token(kAccountA))
                ->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPResetUserNotifySettings>::create(),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);

    const auto* notify = pushesA_->updates[0]->asUserUpdateNotifySettings();
    QVERIFY(notify);
    QCOMPARE(notify->organizationId_.value, kOrganization);
    QCOMPARE(notify->seq_.value, 1);
    const auto* settings =
        notify->notifySettings ? notify->notifySettings->asUserNotifySettings() : nullptr;
    QVERIFY(settings);
    QCOMPARE(settings->organizationId.value, kOrganization);
    QVERIFY(settings->peer && settings->peer->asNotifyPeerChats());
    QVERIFY(settings->state);
    const auto* disabled = settings->state->asNotifySettingStateDisabled();
    QVERIFY(disabled);
    QVERIFY(disabled->showPreviews.value);

    const auto* privacy = pushesA_->updates[1]->asUserUpdateStatusPrivacyChanged();
    QVERIFY(privacy);
    QCOMPARE(privacy->seq_.value, 2);
    QVERIFY(privacy->statusPrivacy && privacy->statusPrivacy->asUserStatusPrivacyForNobody());

    const auto* reset = pushesA_->updates[2]->asUserUpdateResetNotifySettings();
    QVERIFY(reset);
    QCOMPARE(reset->organizationId_.value, kOrganization);
    QCOMPARE(reset->seq_.value, 3);

    // The second account's stream went on without them: its first update is
    // its own.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPResetUserNotifySettings>::create(),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    QVERIFY(pushesB_->updates[0]->asUserUpdateResetNotifySettings());
    QCOMPARE(pushesB_->updates[0]->seq().value, 1);
    QCOMPARE(pushesA_->updates.size(), 3);
}

// Blocking is the asking account's own: the change comes back in its stream
// and its blocked list follows it; the other account hears nothing.
void TestDemoWorld::blockedThenUnblocked()
{
    const auto blockedBy = [this](qint32 account) {
        QList<qint32> out;
        auto list = client(account).call<tl::users::TLBlocked>(
            QSharedPointer<tl::users::TLPGetBlocked>::create(), token(account));
        if (!list->answer)
            return QList<qint32>{-1};
        for (const auto& user : list->answer->asBlocked()->users)
            out.append(user->asBlockedUser()->user->id_.value);
        return out;
    };
    QVERIFY(reportStatus(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    auto blocked =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPBlock>::create(TLint(kUserA)));
    QVERIFY(blocked->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const auto* update = pushesB_->updates[0]->asUserUpdateUserBlocked();
    QVERIFY(update);
    QCOMPARE(update->organizationId().value, kOrganization);
    QCOMPARE(update->userId.value, kUserA);
    QCOMPARE(update->blocked.value, true);
    QCOMPARE(blockedBy(kAccountB), QList<qint32>{kUserA});
    QCOMPARE(blockedBy(kAccountA), QList<qint32>{});
    // The blocker's records of the user say so; the other's do not.
    QVERIFY(contact(kAccountB, kUserA) && contact(kAccountB, kUserA)->asUser()->blocked_.value);
    QVERIFY(contact(kAccountA, kUserB) && !contact(kAccountA, kUserB)->asUser()->blocked_.value);
    // The blocked user's message is refused and reaches nobody.
    auto refused =
        rig_->a.call<tl::RVLVoid>(textMessage(inputUser(kUserB), "Hello?", 4401), token(kAccountA));
    QVERIFY(refused->failed);
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbiddenUserBlocked::kTypeId);

    // Blocking again changes nothing; unblocking comes back the same way.
    QVERIFY(rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPBlock>::create(TLint(kUserA)))
                ->answer);
    auto unblocked =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPUnblock>::create(TLint(kUserA)));
    QVERIFY(unblocked->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QCOMPARE(pushesB_->updates[1]->asUserUpdateUserBlocked()->blocked.value, false);
    QCOMPARE(blockedBy(kAccountB), QList<qint32>{});
    QCOMPARE(pushesA_->updates.size(), 0);
    // With the unblock the blocker gets the user's presence again, the same
    // one as before, under its key's next useq.
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    QCOMPARE(pushesB_->transients[1].first, pushesB_->transients[0].first + 1);
    const auto* again = pushesB_->transients[1].second->asTransientUpdateUserStatus();
    QVERIFY(again);
    QCOMPARE(again->userId.value, kUserA);
    QVERIFY(again->status->asUserStatusOnline());
    const auto* first = pushesB_->transients[0].second->asTransientUpdateUserStatus();
    QCOMPARE(again->status->asUserStatusOnline()->expires.value,
             first->status->asUserStatusOnline()->expires.value);
    QVERIFY(!contact(kAccountB, kUserA)->asUser()->blocked_.value);
    // Unblocked, the user's messages reach the account again.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(textMessage(inputUser(kUserB), "Hello again", 4402),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QVERIFY(pushesB_->message(2));
    QCOMPARE(textOf(pushesB_->message(2)->message->text), QStringLiteral("Hello again"));

    auto unknown =
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPBlock>::create(TLint(9999)));
    QVERIFY(unknown->failed);
    QCOMPARE(unknown->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
}

// An account that blocked a user shows it nothing of its presence: the
// blocked user hears at the block that the presence is gone, gets none of
// its changes, lists none and finds none in the blocker's record, and has
// it back at the unblock. The blocker still sees the user's presence.
void TestDemoWorld::blockerPresenceHiddenFromTheBlocked()
{
    const auto statusOf = [](const QPair<qint32, QSharedPointer<up::TLTransientUpdate>>& pushed) {
        const auto* update = pushed.second->asTransientUpdateUserStatus();
        return update
                   ? QStringLiteral("%1 %2").arg(update->userId.value).arg(kindOf(update->status))
                   : QStringLiteral("other");
    };
    QVERIFY(reportStatus(kAccountB, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    QCOMPARE(statusOf(pushesA_->transients[0]), QStringLiteral("%1 online").arg(kUserB));

    QVERIFY(rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPBlock>::create(TLint(kUserA)))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 2, kWait);
    QCOMPARE(statusOf(pushesA_->transients[1]), QStringLiteral("%1 empty").arg(kUserB));
    QCOMPARE(kindOf(listedStatus(kAccountA, kUserB)), QStringLiteral("none"));
    QVERIFY(contact(kAccountA, kUserB));
    QCOMPARE(kindOf(contact(kAccountA, kUserB)->asUser()->status), QStringLiteral("empty"));

    // Going offline reaches nobody it blocked; the blocker's message after
    // it comes in the same order, with no presence before it.
    QVERIFY(reportStatus(kAccountB, true));
    QVERIFY(sendText(kAccountB, kUserA, QStringLiteral("Still here")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QCOMPARE(pushesA_->transients.size(), 2);
    // The blocked user's presence still reaches the blocker.
    QVERIFY(reportStatus(kAccountA, false));
    QTRY_VERIFY_WITH_TIMEOUT(!pushesB_->transients.isEmpty(), kWait);
    QCOMPARE(statusOf(pushesB_->transients.constLast()), QStringLiteral("%1 online").arg(kUserA));

    QVERIFY(
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::account::TLPUnblock>::create(TLint(kUserA)))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 3, kWait);
    QCOMPARE(statusOf(pushesA_->transients[2]), QStringLiteral("%1 offline").arg(kUserB));
    QCOMPARE(kindOf(listedStatus(kAccountA, kUserB)), QStringLiteral("offline"));
    QCOMPARE(kindOf(contact(kAccountA, kUserB)->asUser()->status), QStringLiteral("offline"));
}

// The account-wide notification settings and their reset come back to the
// account that made them in its own account stream, numbered from 1, and
// its state and difference hold them; the other account's stream stays
// empty.
void TestDemoWorld::accountNotificationsInOwnStream()
{
    const auto chatsOff = QSharedPointer<tl::account::TLPUpdateAccountNotifySettings>::create(
        QSharedPointer<tl::TL_accountNotifySettingsChats>::create(
            QSharedPointer<tl::TL_notifySettingStateDisabled>::create(tl::core::TLBool(false))));
    QVERIFY(rig_->a.call<tl::RVLVoid>(chatsOff)->answer);
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::account::TLPResetAccountNotifySettings>::create())
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->accountUpdates.size(), 2, kWait);

    const auto* changed = pushesA_->accountUpdates[0]->asAccountUpdateNotifySettings();
    QVERIFY(changed);
    QCOMPARE(changed->seq_.value, 1);
    QVERIFY(changed->notifySettings);
    const auto* chats = changed->notifySettings->asAccountNotifySettingsChats();
    QVERIFY(chats);
    QVERIFY(chats->state && chats->state->asNotifySettingStateDisabled());
    QCOMPARE(chats->state->asNotifySettingStateDisabled()->showPreviews.value, false);
    const auto* reset = pushesA_->accountUpdates[1]->asAccountUpdateResetNotifySettings();
    QVERIFY(reset);
    QCOMPARE(reset->seq_.value, 2);

    const auto stateOf = [this](qint32 account) {
        auto state = client(account).call<up::TLAccountState>(
            QSharedPointer<up::TLPGetAccountState>::create());
        return state->answer && state->answer->asAccountState()
                   ? state->answer->asAccountState()->seq.value
                   : -1;
    };
    QCOMPARE(stateOf(kAccountA), 2);
    QCOMPARE(stateOf(kAccountB), 0);

    // From each seq: what came after it, then nothing.
    const auto after = [this](qint32 seq) {
        auto answer = rig_->a.call<up::TLAccountDifference>(
            QSharedPointer<up::TLPGetAccountDifference>::create(TLint(seq)));
        QStringList out;
        if (!answer->answer)
            return QStringList{QStringLiteral("failed")};
        if (answer->answer->asAccountDifferenceEmpty())
            return QStringList{QStringLiteral("empty")};
        const auto* difference = answer->answer->asAccountDifference();
        if (!difference)
            return QStringList{QStringLiteral("other")};
        for (const auto& update : difference->updates)
            out.append(QString::number(update->seq().value));
        out.append(QStringLiteral("at %1").arg(difference->state->asAccountState()->seq.value));
        return out;
    };
    QCOMPARE(after(0), (QStringList{"1", "2", "at 2"}));
    QCOMPARE(after(1), (QStringList{"2", "at 2"}));
    QCOMPARE(after(2), QStringList{"empty"});

    // The second account's first setting is its own seq 1.
    QVERIFY(rig_->b.call<tl::RVLVoid>(chatsOff)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 1, kWait);
    QCOMPARE(pushesB_->accountUpdates[0]->seq().value, 1);
    QCOMPARE(pushesA_->accountUpdates.size(), 2);
}

void TestDemoWorld::lastSeenByTheRule_data()
{
    QTest::addColumn<QSharedPointer<tl::TLUserStatusPrivacy>>("rule");
    QTest::addColumn<bool>("exact");
    const tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> none;
    QTest::newRow("everybody") << QSharedPointer<tl::TLUserStatusPrivacy>(
                                      QSharedPointer<tl::TL_userStatusPrivacyForAll>::create(none))
                               << true;
    QTest::newRow("contacts") << QSharedPointer<tl::TLUserStatusPrivacy>(
                                     QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create(
                                         none))
                              << true;
    QTest::newRow("nobody") << QSharedPointer<tl::TLUserStatusPrivacy>(
                                   QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create(none))
                            << false;
    QTest::newRow("nobody but the other")
        << QSharedPointer<tl::TLUserStatusPrivacy>(
               QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create(ids({kUserB})))
        << true;
    QTest::newRow("everybody but the other")
        << QSharedPointer<tl::TLUserStatusPrivacy>(
               QSharedPointer<tl::TL_userStatusPrivacyForAll>::create(ids({kUserB})))
        << false;
}

// The other account sees the exact presence only where the last-seen rule
// lets it, otherwise that it was seen recently: at once when the rule
// changes, in each later report, in its statuses list and in the user
// record; the account itself hears no presence.
void TestDemoWorld::lastSeenByTheRule()
{
    QFETCH(QSharedPointer<tl::TLUserStatusPrivacy>, rule);
    QFETCH(bool, exact);

    QVERIFY(reportStatus(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QCOMPARE(kindOf(pushesB_->transients[0].second->asTransientUpdateUserStatus()->status),
             QStringLiteral("online"));

    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPUpdateUserStatusPrivacy>::create(rule),
                               token(kAccountA))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    const auto* now = pushesB_->transients[1].second->asTransientUpdateUserStatus();
    QVERIFY(now);
    QCOMPARE(now->userId.value, kUserA);
    const QString online = exact ? QStringLiteral("online") : QStringLiteral("recently");
    QCOMPARE(kindOf(now->status), online);
    QCOMPARE(kindOf(listedStatus(kAccountB, kUserA)), online);
    const auto record = contact(kAccountB, kUserA);
    QVERIFY(record);
    QCOMPARE(kindOf(record->asUser()->status), online);

    QVERIFY(reportStatus(kAccountA, true));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 3, kWait);
    const QString offline = exact ? QStringLiteral("offline") : QStringLiteral("recently");
    QCOMPARE(kindOf(pushesB_->transients[2].second->asTransientUpdateUserStatus()->status),
             offline);
    QCOMPARE(kindOf(listedStatus(kAccountB, kUserA)), offline);
    QVERIFY(pushesA_->transients.isEmpty());
    // The own user of the sign-in carries the rule, for the privacy dialog
    // after a restart.
    auto full = rig_->a.call<tl::TLUserFull>(QSharedPointer<tl::users::TLPGetFullUser>::create(
                                                 QSharedPointer<tl::TL_inputUserSelf>::create()),
                                             token(kAccountA));
    QVERIFY(full->answer && full->answer->asUserFull());
    const auto* self = full->answer->asUserFull()->user->asUserSelf();
    QVERIFY(self && self->statusPrivacy);
    QCOMPARE(testserver::objectBytes(*self->statusPrivacy), testserver::objectBytes(*rule));
}

// Under a contacts rule an account taken out of the contacts sees only that
// the owner was seen recently, at once and in the statuses list; back in
// the contacts it sees the exact presence again.
void TestDemoWorld::contactsRuleFollowsTheContacts()
{
    const tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> none;
    QVERIFY(reportStatus(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 1, kWait);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::users::TLPUpdateUserStatusPrivacy>::create(
                        QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create(none)),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    QCOMPARE(kindOf(listedStatus(kAccountB, kUserA)), QStringLiteral("online"));

    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserB})),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 3, kWait);
    const auto* hidden = pushesB_->transients[2].second->asTransientUpdateUserStatus();
    QVERIFY(hidden && hidden->userId.value == kUserA);
    QCOMPARE(kindOf(hidden->status), QStringLiteral("recently"));
    QCOMPARE(kindOf(listedStatus(kAccountB, kUserA)), QStringLiteral("recently"));

    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPAddContact>::create(
                                       TLint(kUserB), TLstring(""), TLstring(""),
                                       tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 4, kWait);
    QCOMPARE(kindOf(pushesB_->transients[3].second->asTransientUpdateUserStatus()->status),
             QStringLiteral("online"));
    QCOMPARE(kindOf(listedStatus(kAccountB, kUserA)), QStringLiteral("online"));
}

// The search box finds the other people by name or username, never the
// account itself; messages of the account's chats holding the text, the
// newest first, of the chat kinds the filters name; no bots or businesses.
void TestDemoWorld::globalSearchFindsPeopleAndMessages()
{
    const auto people = [this](const char* query, qint32 limit = 20) {
        QList<qint32> out;
        auto answer = rig_->a.call<tl::search::TLSearchUsersResponse>(
            QSharedPointer<tl::search::TLPSearchUsers>::create(TLstring(query), TLint(limit),
                                                               TLint(0)),
            token(kAccountA));
        if (!answer->answer || !answer->answer->asSearchUsersResponse())
            return QList<qint32>{-1};
        for (const auto& user : answer->answer->asSearchUsersResponse()->users)
            out.append(user->id_.value);
        if (answer->answer->asSearchUsersResponse()->moreAvailable.value)
            out.append(0);
        return out;
    };
    QCOMPARE(people("ben"), QList<qint32>{kUserB});
    QCOMPARE(people("KAYA"), QList<qint32>{kUserB});
    QCOMPARE(people("anna"), QList<qint32>{});
    QCOMPARE(people("a", 1), (QList<qint32>{kUserB, 0}));
    QCOMPARE(people(""), QList<qint32>{});

    using Filters =
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::search::TLSearchMessagesFilter>>;
    const auto found = [this](const char* query, const Filters& filters) {
        return rig_->a
            .call<tl::search::TLFoundMessages>(
                QSharedPointer<tl::search::TLPSearchMessages>::create(TLstring(query), TLint(500),
                                                                      TLint(0), filters),
                token(kAccountA))
            ->answer;
    };
    const auto all = found("coffee", Filters());
    QVERIFY(all && all->asFoundMessages());
    const auto* hits = all->asFoundMessages();
    QVERIFY(hits->messages.size() > 1);
    QCOMPARE(hits->totalHits.value, qint32(hits->messages.size()));
    qint32 last = std::numeric_limits<qint32>::max();
    QSet<quint32> peerKinds;
    for (const auto& message : hits->messages) {
        const auto* m = message->asMessage();
        QVERIFY(m);
        QVERIFY(textOf(m->message->text).contains(QLatin1String("coffee"), Qt::CaseInsensitive));
        QVERIFY(m->date.value <= last);
        last = m->date.value;
        peerKinds.insert(m->toId->typeId());
    }
    QVERIFY(peerKinds.size() > 1);

    Filters dialogs;
    dialogs.append(QSharedPointer<tl::search::TL_searchMessagesFilterDialogs>::create());
    const auto direct = found("coffee", dialogs);
    QVERIFY(direct && direct->asFoundMessages());
    QVERIFY(!direct->asFoundMessages()->messages.isEmpty());
    QVERIFY(direct->asFoundMessages()->messages.size() < hits->messages.size());
    for (const auto& message : direct->asFoundMessages()->messages)
        QVERIFY(message->toId && message->toId->asPeerUser());
    QCOMPARE(found("no such words anywhere", Filters())->asFoundMessages()->totalHits.value, 0);

    auto bots = rig_->a.call<tl::bot::TLSearchBotsResponse>(
        QSharedPointer<tl::bot::TLPSearchBots>::create(TLstring("bakery"), TLint(20), TLint(0)),
        token(kAccountA));
    QVERIFY(bots->answer && bots->answer->asSearchBotsResponse());
    QVERIFY(bots->answer->asSearchBotsResponse()->bots.isEmpty());
    auto shops = rig_->a.call<tl::business::TLSearchBusinessesResponse>(
        QSharedPointer<tl::business::TLPSearchBusinesses>::create(TLstring("bakery"), TLint(20),
                                                                  TLint(0)),
        token(kAccountA));
    QVERIFY(shops->answer && shops->answer->asSearchBusinessesResponse());
    const auto& cards = shops->answer->asSearchBusinessesResponse()->cards;
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first()->asBusinessCard()->userId.value, kBakery);
}

// Each account's saved messages are its own chat: a message sent or
// forwarded there is echoed to the sender alone and found in its history,
// the other account's saved messages stay empty, and the chats list does
// not show them.
void TestDemoWorld::savedMessagesAreTheAccountsOwn()
{
    const auto saved = QSharedPointer<tl::TL_inputPeerBookmarks>::create();
    const auto savedHistory = [&](qint32 account) {
        QStringList out;
        auto answer = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(saved, TLint(0), TLint(20)),
            token(account));
        if (!answer->answer)
            return QStringList{QStringLiteral("failed")};
        for (const auto& message : answer->answer->messages) {
            const auto* text = message->asMessage();
            out.append(QStringLiteral("%1 %2")
                           .arg(message->id.value)
                           .arg(text ? textOf(text->message->text) : QStringLiteral("forwarded")));
        }
        return out;
    };
    QCOMPARE(savedHistory(kAccountA), QStringList());

    const auto content = QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
        QSharedPointer<tl::messages::TL_richText>::create(
            TLstring("a note to self"),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::messages::TLPSendMessage>::create(
                                       saved, content, TLlong(700), tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const tl::TL_message* echo = pushesA_->message(0);
    QVERIFY(echo);
    QVERIFY(echo->toId && echo->toId->asPeerBookmarks());
    QVERIFY(echo->isOutgoing.value);
    QCOMPARE(textOf(echo->message->text), QStringLiteral("a note to self"));

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(1), TLlong(701)));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::messages::TLPForwardMessages>::create(
                                       inputUser(kUserB), saved, picked, tl::core::TLBool(false),
                                       tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    const QStringList mine = savedHistory(kAccountA);
    QCOMPARE(mine.size(), 2);
    QCOMPARE(mine.at(1), QStringLiteral("1 a note to self"));
    QCOMPARE(mine.at(0), QStringLiteral("2 forwarded"));
    QCOMPARE(savedHistory(kAccountB), QStringList());
    QVERIFY(pushesB_->updates.isEmpty());

    const auto list = listOf(kAccountA);
    QVERIFY(list && list->asConversations());
    for (const auto& item : list->asConversations()->conversations)
        QVERIFY(!item->peer->asPeerBookmarks());
}

// A known user the account never wrote to: the first message opens their
// chat, which then lists and pages like any other; it reaches neither the
// other account nor anyone unknown.
void TestDemoWorld::firstMessageToAContact()
{
    const auto newest = history(kAccountA, kClara, 0, 20);
    QVERIFY(newest);
    QVERIFY(messagesOf(*newest).isEmpty());
    QVERIFY(sendText(kAccountA, kClara, QStringLiteral("Hello Clara")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const tl::TL_message* echo = pushesA_->message(0);
    QVERIFY(echo);
    QVERIFY(echo->isOutgoing.value);
    QCOMPARE(userOf(echo->toId), kClara);
    QCOMPARE(echo->id.value, 1);

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
    picked.append(
        QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(TLint(1), TLlong(801)));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::messages::TLPForwardMessages>::create(
                                       inputUser(kUserB), inputUser(kDavid), picked,
                                       tl::core::TLBool(false), tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);

    const auto page = history(kAccountA, kClara, 0, 20);
    QVERIFY(page);
    const auto stored = messagesOf(*page);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(textOf(stored.at(0)->message->text), QStringLiteral("Hello Clara"));
    const auto forwarded = history(kAccountA, kDavid, 0, 20);
    QVERIFY(forwarded);
    QCOMPARE(forwarded->messages.size(), 1);

    const auto list = listOf(kAccountA);
    QVERIFY(list && list->asConversations());
    QList<qint32> users;
    for (const auto& item : list->asConversations()->conversations) {
        if (const auto* user = item->peer->asPeerUser())
            users.append(user->userId.value);
    }
    QVERIFY(users.contains(kClara));
    QVERIFY(users.contains(kDavid));
    QVERIFY(pushesB_->updates.isEmpty());
    QVERIFY(!sendText(kAccountA, 999, QStringLiteral("nobody")));
}

// A contact's new name is the account's own: it comes back in its stream
// and names the user in its records, not in the other account's. Taking a
// user out of the contacts changes the link for both sides: the remover no
// longer lists the user, the user sees it is no longer the remover's
// contact, and a user the remover had renamed gets its own name back in the
// remover's stream; a user nobody knows or blank names are refused.
void TestDemoWorld::contactRenamedThenRemoved()
{
    const auto nameIn = [](const QSharedPointer<tl::TLUser>& user) {
        return user ? textOf(user->asUser()->firstName_) + QLatin1Char(' ') +
                          textOf(user->asUser()->lastName_)
                    : QStringLiteral("not listed");
    };
    const auto edit = [this](qint32 userId, const char* first, const char* last) {
        return rig_->a.call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPEditContact>::create(
                                             TLint(userId), TLstring(first), TLstring(last)),
                                         token(kAccountA));
    };
    QVERIFY(edit(kUserB, "Benny", "K.")->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const auto* renamed = pushesA_->updates[0]->asUserUpdateEditContact();
    QVERIFY(renamed);
    QCOMPARE(renamed->userId.value, kUserB);
    QCOMPARE(textOf(renamed->firstName), QStringLiteral("Benny"));
    QCOMPARE(textOf(renamed->lastName), QStringLiteral("K."));
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Benny K."));
    QCOMPARE(nameIn(contact(kAccountB, kUserA)), QStringLiteral("Anna Berg"));
    QVERIFY(edit(9999, "Nobody", "")->failed);
    QVERIFY(edit(kUserB, " ", "")->failed);
    // A name without its first part would show as a bare last name.
    QVERIFY(edit(kUserB, " ", "Kaya")->failed);
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Benny K."));
    QVERIFY(edit(kUserA, "Me", "")->failed);

    const auto linkOf = [](const QSharedPointer<tl::TLUser>& user) {
        const auto* link = user ? user->asUser()->link->asLink() : nullptr;
        return link ? QStringLiteral("%1 %2")
                          .arg(link->myContact.value)
                          .arg(link->foreignContact.value)
                    : QStringLiteral("none");
    };
    QCOMPARE(linkOf(contact(kAccountB, kUserA)), QStringLiteral("1 1"));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserB, kClara})),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto nameUpdate = [](const QSharedPointer<up::TLUserUpdate>& update) {
        const auto* named = update->asUserUpdateEditContact();
        return named ? QStringLiteral("%1: %2 %3")
                           .arg(named->userId.value)
                           .arg(textOf(named->firstName), textOf(named->lastName))
                     : QStringLiteral("other");
    };
    const auto linkUpdate = [](const QSharedPointer<up::TLUserUpdate>& update) {
        const auto* changed = update->asUserUpdateContactLink();
        const auto* link = changed ? changed->link->asLink() : nullptr;
        return link ? QStringLiteral("%1: %2 %3")
                          .arg(changed->userId.value)
                          .arg(link->myContact.value)
                          .arg(link->foreignContact.value)
                    : QStringLiteral("other");
    };
    QCOMPARE(linkUpdate(pushesA_->updates[1]), QStringLiteral("%1: 0 1").arg(kUserB));
    QCOMPARE(nameUpdate(pushesA_->updates[2]), QStringLiteral("%1: Ben Kaya").arg(kUserB));
    QCOMPARE(linkUpdate(pushesA_->updates[3]), QStringLiteral("%1: 0 1").arg(kClara));
    QCOMPARE(linkUpdate(pushesB_->updates[0]), QStringLiteral("%1: 1 0").arg(kUserA));
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("not listed"));
    QCOMPARE(nameIn(contact(kAccountA, kClara)), QStringLiteral("not listed"));
    QVERIFY(contact(kAccountA, kDavid));
    QCOMPARE(linkOf(contact(kAccountB, kUserA)), QStringLiteral("1 0"));
    // The change carries the user under its own name again.
    QString carried;
    for (const auto& user : pushesA_->named.constLast()->asMentionedUserEntities()->users) {
        if (user->asUser() && user->asUser()->id_.value == kClara)
            carried = nameIn(user);
    }
    QCOMPARE(carried, QStringLiteral("Clara Novak"));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserB})),
                    token(kAccountA))
                ->answer);
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({9999})),
                               token(kAccountA))
            ->failed);
    QCOMPARE(pushesA_->updates.size(), 4);

    // Added back under a name of the viewer's, which comes back in its
    // stream; a user nobody knows is refused.
    const auto add = [this](qint32 userId, const char* first) {
        return rig_->a.call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPAddContact>::create(
                                             TLint(userId), TLstring(first), TLstring(""),
                                             tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()),
                                         token(kAccountA));
    };
    QVERIFY(add(9999, "Nobody")->failed);
    QVERIFY(add(kUserB, "Benjamin")->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 6, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    QCOMPARE(linkUpdate(pushesA_->updates[4]), QStringLiteral("%1: 1 1").arg(kUserB));
    QCOMPARE(nameUpdate(pushesA_->updates[5]), QStringLiteral("%1: Benjamin ").arg(kUserB));
    QCOMPARE(linkUpdate(pushesB_->updates[2]), QStringLiteral("%1: 1 1").arg(kUserA));
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Benjamin "));
    QCOMPARE(linkOf(contact(kAccountB, kUserA)), QStringLiteral("1 1"));
    // Names without a first part are no names: the ones given stay.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPAddContact>::create(
                                       TLint(kUserB), TLstring(" "), TLstring("Kaya"),
                                       tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()),
                                   token(kAccountA))
                ->answer);
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Benjamin "));
    QCOMPARE(pushesA_->updates.size(), 6);

    // Imported by number, however written: the account's number names its
    // user, who comes back; the own number and unknown ones import nobody.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserB})),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 8, kWait);
    QCOMPARE(nameUpdate(pushesA_->updates[7]), QStringLiteral("%1: Ben Kaya").arg(kUserB));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputContact>> numbers;
    for (const char* number : {"+1 555-0143", "15550142", "+4930999"})
        numbers.append(QSharedPointer<tl::TL_inputContact>::create(TLlong(numbers.size() + 7),
                                                                   TLstring(number), TLstring(""),
                                                                   TLstring("Bea"), TLstring("")));
    const auto imported = rig_->a.call<tl::contacts::TLImportedContacts>(
        QSharedPointer<tl::contacts::TLPImportContacts>::create(numbers, TLstring("ZZ")),
        token(kAccountA));
    QVERIFY(imported->answer && imported->answer->asImportedContacts());
    const auto* answer = imported->answer->asImportedContacts();
    QCOMPARE(answer->imported.size(), 1);
    QCOMPARE(answer->imported[0]->asImportedContact()->userId.value, kUserB);
    QCOMPARE(answer->imported[0]->asImportedContact()->clientId.value, quint64(7));
    QCOMPARE(answer->users.size(), 1);
    QCOMPARE(nameIn(answer->users[0]), QStringLiteral("Bea "));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 9, kWait);
    QCOMPARE(linkUpdate(pushesA_->updates[8]), QStringLiteral("%1: 1 1").arg(kUserB));
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Bea "));
    QCOMPARE(linkOf(contact(kAccountB, kUserA)), QStringLiteral("1 1"));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputContact>> unnamed;
    unnamed.append(
        QSharedPointer<tl::TL_inputContact>::create(TLlong(11), TLstring(accountstest::kPhoneB),
                                                    TLstring(""), TLstring(" "), TLstring("Kaya")));
    QVERIFY(
        rig_->a
            .call<tl::contacts::TLImportedContacts>(
                QSharedPointer<tl::contacts::TLPImportContacts>::create(unnamed, TLstring("ZZ")),
                token(kAccountA))
            ->answer);
    QCOMPARE(nameIn(contact(kAccountA, kUserB)), QStringLiteral("Bea "));
}

// An account's number shows to the accounts it keeps in its contacts: one
// taken out sees it go at once, and come back when it is added again.
void TestDemoWorld::numberFollowsTheContacts()
{
    const auto phoneOf = [](const QSharedPointer<tl::TLUser>& user) {
        return user ? textOf(user->asUser()->phone) : QStringLiteral("not listed");
    };
    const auto lastPhonePush = [this] {
        const auto* changed = pushesB_->updates.isEmpty()
                                  ? nullptr
                                  : pushesB_->updates.constLast()->asUserUpdateUserPhone();
        return changed && changed->userId.value == kUserA ? textOf(changed->phone)
                                                          : QStringLiteral("none");
    };
    const QString number = phoneOf(contact(kAccountB, kUserA));
    QVERIFY(!number.isEmpty() && number != QStringLiteral("not listed"));

    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::contacts::TLPDeleteContacts>::create(ids({kUserB})),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(lastPhonePush(), QString(), kWait);
    QCOMPARE(phoneOf(contact(kAccountB, kUserA)), QString());

    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPAddContact>::create(
                                       TLint(kUserB), TLstring(""), TLstring(""),
                                       tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(lastPhonePush(), number, kWait);
    QCOMPARE(phoneOf(contact(kAccountB, kUserA)), number);
}

// A sent message stays unread, for its sender too, until the other account
// reads the chat: then the sender hears its outbox was read up to there,
// the reader's list counts nothing unread, and reading again says nothing.
void TestDemoWorld::readingTellsTheSender()
{
    const auto unreadInList = [this](qint32 account) {
        const auto list = listOf(account);
        if (!list || !list->asConversations())
            return -1;
        const qint32 other = account == kAccountA ? kUserB : kUserA;
        for (const auto& item : list->asConversations()->conversations) {
            if (userOf(item->peer) == other)
                return item->asConversation()->unreadCount.value;
        }
        return -1;
    };
    const auto read = [this](qint32 peerUser, qint32 maxId) {
        return rig_->b.call<tl::RVLVoid>(
            QSharedPointer<tl::messages::TLPReadHistory>::create(inputUser(peerUser), TLint(maxId)),
            token(kAccountB));
    };
    QCOMPARE(unreadInList(kAccountB), 0);
    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("Lunch?")));
    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("At noon")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QVERIFY(pushesA_->message(0) && pushesA_->message(0)->isUnread.value);
    QCOMPARE(unreadInList(kAccountB), 2);
    QCOMPARE(unreadInList(kAccountA), 0);

    QVERIFY(read(kUserA, 91)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    const auto* outbox = pushesA_->updates[2]->asUserUpdateReadHistory();
    QVERIFY(outbox);
    QCOMPARE(userOf(outbox->peer), kUserB);
    QCOMPARE(outbox->readUntil.value, 91);
    QCOMPARE(outbox->unreadDelta.value, 0);
    QCOMPARE(unreadInList(kAccountB), 1);
    const auto page = history(kAccountA, kUserB, 0, 2);
    QVERIFY(page);
    const auto sent = messagesOf(*page);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0]->id.value, 92);
    QVERIFY(sent[0]->isUnread.value);
    QVERIFY(!sent[1]->isUnread.value);

    QVERIFY(read(kUserA, 92)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QCOMPARE(pushesA_->updates[3]->asUserUpdateReadHistory()->readUntil.value, 92);
    QCOMPARE(unreadInList(kAccountB), 0);
    QVERIFY(read(kUserA, 92)->answer);
    QVERIFY(read(9999, 1)->failed);
    // The reader's own stream, which its other devices follow, heard of its
    // inbox each time something became read; the sender no more.
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    for (int i = 2; i < 4; ++i) {
        const auto* inbox = pushesB_->updates[i]->asUserUpdateReadHistory();
        QVERIFY(inbox);
        QCOMPARE(userOf(inbox->peer), kUserA);
        QCOMPARE(inbox->readUntil.value, 89 + i);
        QCOMPARE(inbox->unreadDelta.value, -1);
    }
    QCOMPARE(pushesB_->updates.size(), 4);
    QCOMPARE(pushesA_->updates.size(), 4);
}

// Writing in a chat reads what the other account sent before: the other
// hears its outbox was read up to there, the writer's own stream its inbox,
// and nothing of the chat stays unread for the writer.
void TestDemoWorld::writingReadsWhatCameBefore()
{
    QVERIFY(sendText(kAccountB, kUserA, QStringLiteral("Lunch?")));
    QVERIFY(sendText(kAccountB, kUserA, QStringLiteral("At noon")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);

    QVERIFY(sendText(kAccountA, kUserB, QStringLiteral("Fine")));
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    QVERIFY(pushesB_->message(2));
    const auto* outbox = pushesB_->updates[3]->asUserUpdateReadHistory();
    QVERIFY(outbox);
    QCOMPARE(userOf(outbox->peer), kUserA);
    QCOMPARE(outbox->readUntil.value, 92);
    QCOMPARE(outbox->unreadDelta.value, 0);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    const auto* inbox = pushesA_->updates[3]->asUserUpdateReadHistory();
    QVERIFY(inbox);
    QCOMPARE(userOf(inbox->peer), kUserB);
    QCOMPARE(inbox->readUntil.value, 92);
    QCOMPARE(inbox->unreadDelta.value, -2);

    const auto page = history(kAccountB, kUserA, 0, 3);
    QVERIFY(page);
    const auto newest = messagesOf(*page);
    QCOMPARE(newest.size(), 3);
    QCOMPARE(newest[0]->id.value, 93);
    QVERIFY(newest[0]->isUnread.value);
    QVERIFY(!newest[1]->isUnread.value);
    QVERIFY(!newest[2]->isUnread.value);
    const auto list = listOf(kAccountA);
    QVERIFY(list && list->asConversations());
    bool found = false;
    for (const auto& item : list->asConversations()->conversations) {
        if (userOf(item->peer) != kUserB)
            continue;
        found = true;
        QCOMPARE(item->asConversation()->unreadCount.value, 0);
    }
    QVERIFY(found);
}

// A group message sent since the world began is seen by the members who
// read the group, not by every member once one of them did.
void TestDemoWorld::groupMessageSeenByItsReaders()
{
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    const auto seenBy = [this, &group](qint32 id) {
        auto status = rig_->a.call<Summary>(
            QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(group, TLint(id)),
            token(kAccountA));
        return status->answer ? status->answer->text : QStringLiteral("failed");
    };
    auto sent = rig_->a.call<tl::RVLVoid>(textMessage(group, QStringLiteral("Who is in?"), 782),
                                          token(kAccountA));
    QVERIFY(sent->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const auto* arrived = pushesB_->updates[0]->asUserUpdateNewMessage();
    QVERIFY(arrived);
    const qint32 id = arrived->message->asMessage()->id.value;
    QCOMPARE(seenBy(id), QStringLiteral("read by "));
    auto read = rig_->b.call<tl::RVLVoid>(
        QSharedPointer<tl::messages::TLPReadHistory>::create(group, TLint(id)), token(kAccountB));
    QVERIFY(read->answer);
    QCOMPARE(seenBy(id), QStringLiteral("read by %1").arg(kUserB));
    // The world's own history stays read by the three other members.
    QCOMPARE(seenBy(60).split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 2 + 3);
}

// Typing in a chat reaches its other account at once, naming the typist
// and the chat as that account sees it, dated now; the typist hears
// nothing; nobody types in a channel.
void TestDemoWorld::typingReachesTheOthers()
{
    const auto type = [this](const QSharedPointer<tl::TLInputPeer>& peer) {
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::messages::TLPSetTyping>::create(
                peer, QSharedPointer<tl::TL_sendMessageActionTyping>::create(), TLint(0)),
            token(kAccountA));
    };
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(type(inputUser(kUserB))->answer);
    QVERIFY(type(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)))->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->transients.size(), 2, kWait);
    const auto* direct = pushesB_->transients[0].second->asTransientUpdateTyping();
    QVERIFY(direct);
    QCOMPARE(direct->organizationId_.value, kOrganization);
    QCOMPARE(senderOf(direct->userId), kUserA);
    QCOMPARE(userOf(direct->peer), kUserA);
    QVERIFY(direct->action && direct->action->asSendMessageActionTyping());
    QVERIFY(direct->date.value >= before &&
            direct->date.value <= QDateTime::currentSecsSinceEpoch());
    const auto* group = pushesB_->transients[1].second->asTransientUpdateTyping();
    QVERIFY(group && group->peer->asPeerChat());
    QCOMPARE(group->peer->asPeerChat()->chatId.value, 301);
    QCOMPARE(pushesB_->transients[1].first, pushesB_->transients[0].first + 1);

    const auto channel =
        type(QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(401), TLlong(7)));
    QVERIFY(channel->failed);
    QCOMPARE(channel->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
    QVERIFY(pushesA_->transients.isEmpty());
    QVERIFY(pushesB_->updates.isEmpty());
}

// The relay's ended calls are the recent calls of both accounts, the newest
// first: outgoing for the caller, started once answered, paged by call id;
// a call still going is not listed yet. The callee's keys hear of an answer.
void TestDemoWorld::endedCallsAreRecent()
{
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    // The world asks the relay: it goes first.
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(77);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto offer = [this](qint32 account, qint32 peerUser) {
        auto offered = client(account).call<tc::TLSendOfferResponse>(
            offerTo(peerUser, QStringLiteral("{}")), token(account));
        return offered->answer ? qint64(offered->answer->callId.value) : 0;
    };
    const auto drop = [this](qint32 account, qint32 peerUser, qint64 callId) {
        return client(account)
                   .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                          inputUser(peerUser), TLlong(quint64(callId)),
                                          QSharedPointer<tc::TL_dropReasonCancel>::create()),
                                      token(account))
                   ->answer != nullptr;
    };
    const auto recent = [this](qint32 account, qint64 offsetId, qint32 limit) {
        QStringList out;
        auto answer = client(account).call<tl::calls::recent::TLRecentCalls>(
            QSharedPointer<tl::calls::recent::TLPGetRecentCalls>::create(TLlong(quint64(offsetId)),
                                                                         TLint(limit)),
            token(account));
        if (!answer->answer)
            return QStringList{QStringLiteral("failed")};
        for (const auto& item : answer->answer->calls) {
            const auto* call = item->asRecentCall();
            out.append(QStringLiteral("%1 with %2%3%4")
                           .arg(call->callId.value)
                           .arg(userOf(call->peer))
                           .arg(call->isOutgoing.value ? QStringLiteral(", out") : QString(),
                                call->isStarted.value ? QStringLiteral(", started") : QString()));
        }
        // A slice says that older calls follow.
        if (answer->answer->asRecentCallsSlice())
            out.append(QStringLiteral("more"));
        return out;
    };

    QCOMPARE(offer(kAccountA, kUserB), 77);
    QVERIFY(client(kAccountB)
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendAnswer>::create(
                                       inputUser(kUserA), TLlong(77),
                                       QSharedPointer<tc::TL_answer>::create(tl::core::TLBool(true),
                                                                             TLstring("answer"))),
                                   token(kAccountB))
                ->answer);
    QCOMPARE(recent(kAccountA, 0, 10), QStringList());
    QVERIFY(drop(kAccountA, kUserB, 77));
    QCOMPARE(offer(kAccountB, kUserA), 78);
    QVERIFY(drop(kAccountB, kUserA, 78));
    QCOMPARE(offer(kAccountA, kUserB), 79);
    // Each call reached both accounts as it ended, as each one's own, with
    // its line in their chat from its caller: the answered one finished,
    // the other cancelled by the one who dropped it. The one still running
    // did not.
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), pushes == pushesA_ ? 4 : 5, kWait);
        const qint32 other = pushes == pushesA_ ? kUserB : kUserA;
        QStringList pushed;
        for (const auto& update : pushes->updates) {
            if (const auto* accepted = update->asUserUpdateCallAccepted()) {
                pushed.append(QStringLiteral("accepted %1").arg(accepted->callId.value));
                continue;
            }
            if (const auto* added = update->asUserUpdateNewRecentCall()) {
                const auto* call = added->recentCall->asRecentCall();
                QCOMPARE(userOf(call->peer), other);
                pushed.append(
                    QStringLiteral("%1%2%3")
                        .arg(call->callId.value)
                        .arg(call->isOutgoing.value ? QStringLiteral(", out") : QString(),
                             call->isStarted.value ? QStringLiteral(", started") : QString()));
                continue;
            }
            const auto* added = update->asUserUpdateNewMessage();
            const auto* line = added ? added->message->asMessageService() : nullptr;
            QVERIFY(line);
            const qint32 from = senderOf(line->fromId);
            if (const auto* finished = line->action->asMessageActionCallFinish())
                pushed.append(QStringLiteral("message %1 finished %2 by %3")
                                  .arg(line->id.value)
                                  .arg(finished->callId.value)
                                  .arg(from == kUserA ? "A" : "B"));
            else if (const auto* cancelled = line->action->asMessageActionCallCancel())
                pushed.append(
                    QStringLiteral("message %1 cancelled %2 by %3, dropped by %4")
                        .arg(line->id.value)
                        .arg(cancelled->callId.value)
                        .arg(from == kUserA ? "A" : "B")
                        .arg(cancelled->creatorParticipant->asCallParticipantUser()->userId.value ==
                                     kUserA
                                 ? "A"
                                 : "B"));
        }
        const QStringList lines = {QStringLiteral("message 91 finished 77 by A"),
                                   QStringLiteral("message 92 cancelled 78 by B, dropped by B")};
        QCOMPARE(pushed,
                 pushes == pushesA_
                     ? (QStringList{lines[0], "77, out, started", lines[1], "78"})
                     : (QStringList{"accepted 77", lines[0], "77, started", lines[1], "78, out"}));
    }
    // Each account has the other's line unread, in its one-to-one chat.
    for (qint32 account : {kAccountA, kAccountB}) {
        auto state = client(account).call<up::TLUserState>(
            QSharedPointer<up::TLPGetUserState>::create(), token(account));
        QVERIFY(state->answer);
        const auto* counts = state->answer->asUserState();
        QCOMPARE(counts->dialogsUnreadCount.value, 1);
        QCOMPARE(counts->chatsUnreadCount.value, 0);
        QCOMPARE(counts->channelsUnreadCount.value, 0);
        QCOMPARE(counts->anonymousChatsUnreadCount.value, 0);
    }

    const QString second = QStringLiteral("78 with %1").arg(kUserB);
    QCOMPARE(recent(kAccountA, 0, 10),
             (QStringList{QStringLiteral("78 with %1").arg(kUserB),
                          QStringLiteral("77 with %1, out, started").arg(kUserB)}));
    QCOMPARE(recent(kAccountB, 0, 10),
             (QStringList{QStringLiteral("78 with %1, out").arg(kUserA),
                          QStringLiteral("77 with %1, started").arg(kUserA)}));
    QCOMPARE(recent(kAccountA, 0, 1), (QStringList{second, QStringLiteral("more")}));
    QCOMPARE(recent(kAccountA, 0, 2).size(), 2);
    QCOMPARE(recent(kAccountA, 78, 10),
             QStringList{QStringLiteral("77 with %1, out, started").arg(kUserB)});

    auto answer = rig_->a.call<tl::calls::recent::TLRecentCalls>(
        QSharedPointer<tl::calls::recent::TLPGetRecentCalls>::create(TLlong(0), TLint(10)),
        token(kAccountA));
    QVERIFY(answer->answer);
    for (const auto& item : answer->answer->asRecentCalls()->calls) {
        const auto* call = item->asRecentCall();
        const qint64 at = qint64(call->createdAt->asRealDateTime()->timestamp().value);
        QVERIFY(at >= before - 1 && at <= QDateTime::currentSecsSinceEpoch());
        QVERIFY(call->duration.value >= 0 &&
                call->duration.value <= QDateTime::currentSecsSinceEpoch() - before);
    }
}

// A callee busy in another call refused nothing: the call's line in the
// chat names its caller, so the callee reads it as missed, not rejected.
void TestDemoWorld::busyCalleeMissedTheCall()
{
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(77);
    auto offered = client(kAccountA).call<tc::TLSendOfferResponse>(
        offerTo(kUserB, QStringLiteral("{}")), token(kAccountA));
    QVERIFY(offered->answer);
    QCOMPARE(qint64(offered->answer->callId.value), 77);
    QVERIFY(client(kAccountB)
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       inputUser(kUserA), TLlong(77),
                                       QSharedPointer<tc::TL_dropReasonBusy>::create()),
                                   token(kAccountB))
                ->answer);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 2, kWait);
        const auto* added = pushes->updates.first()->asUserUpdateNewMessage();
        const auto* line = added ? added->message->asMessageService() : nullptr;
        QVERIFY(line);
        QCOMPARE(senderOf(line->fromId), kUserA);
        const auto* cancelled = line->action->asMessageActionCallCancel();
        QVERIFY(cancelled);
        QCOMPARE(qint64(cancelled->callId.value), 77);
        QCOMPARE(cancelled->creatorParticipant->asCallParticipantUser()->userId.value, kUserA);
    }
}

// A call, like a message, does not reach an account that blocked its caller:
// the offer is refused and rings no key of the blocker, who may still call.
// Unblocked, the caller's offers ring again.
void TestDemoWorld::blockedCallerRingsNobody()
{
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    // The world asks the relay: it goes first.
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(77);
    const auto offersFrom = [](const auto& pushes, qint32 caller) {
        QList<quint64> out;
        for (const auto& pushed : pushes->transients) {
            const auto* offer = pushed.second->asTransientUpdateOffer();
            if (offer && offer->callParticipant->asCallParticipantUser()->userId.value == caller)
                out.append(offer->callId.value);
        }
        return out;
    };
    const auto block = [this](bool blocked) {
        QSharedPointer<tl::TLRequest> request;
        if (blocked)
            request = QSharedPointer<tl::account::TLPBlock>::create(TLint(kUserA));
        else
            request = QSharedPointer<tl::account::TLPUnblock>::create(TLint(kUserA));
        return rig_->b.call<tl::RVLVoid>(request)->answer != nullptr;
    };

    QVERIFY(block(true));
    auto refused = rig_->a.call<tc::TLSendOfferResponse>(offerTo(kUserB, QStringLiteral("{}")),
                                                         token(kAccountA));
    QVERIFY(refused->failed);
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbiddenUserBlocked::kTypeId);
    // Nor may the blocked user book a call with the blocker.
    auto booked = rig_->a.call<tl::calls::scheduled::TLScheduleCallResponse>(
        QSharedPointer<tl::calls::scheduled::TLPScheduleCall>::create(
            inputUser(kUserB), at(QDateTime::currentSecsSinceEpoch() + 3600), TLstring("Sync"),
            tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(booked->failed);
    QCOMPARE(booked->error.tlError()->typeId(), tl::TL_errorForbiddenUserBlocked::kTypeId);
    // The blocker's own call goes through.
    auto own = rig_->b.call<tc::TLSendOfferResponse>(offerTo(kUserA, QStringLiteral("{}")),
                                                     token(kAccountB));
    QVERIFY(own->answer);
    QCOMPARE(own->answer->callId.value, quint64(77));
    QTRY_COMPARE_WITH_TIMEOUT(offersFrom(pushesA_, kUserB), QList<quint64>{77}, kWait);
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       inputUser(kUserA), TLlong(77),
                                       QSharedPointer<tc::TL_dropReasonCancel>::create()),
                                   token(kAccountB))
                ->answer);

    QVERIFY(block(false));
    auto rings = rig_->a.call<tc::TLSendOfferResponse>(offerTo(kUserB, QStringLiteral("{}")),
                                                       token(kAccountA));
    QVERIFY(rings->answer);
    QCOMPARE(rings->answer->callId.value, quint64(78));
    // The blocker's key heard of the later offer only; its stream, up to the
    // unblocking, of no booking.
    QTRY_COMPARE_WITH_TIMEOUT(offersFrom(pushesB_, kUserA), QList<quint64>{78}, kWait);
    const auto unblocked = [this] {
        for (const auto& update : pushesB_->updates) {
            const auto* blocked = update->asUserUpdateUserBlocked();
            if (blocked && !blocked->blocked.value)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(unblocked(), kWait);
    for (const auto& update : pushesB_->updates)
        QVERIFY(!update->asUserUpdateRequestScheduledCall());
}

void TestDemoWorld::userWithoutAccountCalled_data()
{
    QTest::addColumn<qint32>("callee");
    QTest::addColumn<bool>("called");
    QTest::newRow("the business") << kBakery << true;
    QTest::newRow("a colleague") << kClara << true;
    QTest::newRow("the bot") << kHelperBot << false;
    QTest::newRow("a stranger") << 999 << false;
}

// A user of the world without an account (the business, a colleague) is
// called: the offer is answered, rings nobody, and the caller's drop ends
// it as a recent call; a user outside the world is refused.
void TestDemoWorld::userWithoutAccountCalled()
{
    QFETCH(qint32, callee);
    QFETCH(bool, called);
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    // The world asks the relay: it goes first.
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(77);
    auto offered = rig_->a.call<tc::TLSendOfferResponse>(offerTo(callee, QStringLiteral("{}")),
                                                         token(kAccountA));
    QVERIFY(offered->done);
    if (!called) {
        QCOMPARE(refusal(*offered),
                 QStringLiteral("error %1").arg(tl::TL_errorForbiddenPeerIdInvalid::kTypeId));
        return;
    }
    QVERIFY(offered->answer);
    QCOMPARE(offered->answer->callId.value, quint64(77));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       inputUser(callee), TLlong(77),
                                       QSharedPointer<tc::TL_dropReasonCancel>::create()),
                                   token(kAccountA))
                ->answer);
    const auto recentCall = [this]() -> const tl::calls::recent::TL_recentCall* {
        for (const auto& update : pushesA_->updates) {
            if (const auto* added = update->asUserUpdateNewRecentCall())
                return added->recentCall->asRecentCall();
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(recentCall(), kWait);
    QCOMPARE(recentCall()->callId.value, quint64(77));
    QCOMPARE(userOf(recentCall()->peer), callee);
    QVERIFY(recentCall()->isOutgoing.value);
    QVERIFY(!recentCall()->isStarted.value);
    QCOMPARE(pushesB_->transients.size(), 0);
}

// An account's draft of a chat comes back in its list of chats, with the
// message it answers, and in its own stream; the other account's row of the
// chat has none; an empty draft clears it; a draft answering a missing
// message is refused.
void TestDemoWorld::draftKeptForItsAccount()
{
    const auto draftIn = [this](qint32 account) -> QString {
        const auto list = listOf(account);
        if (!list || !list->asConversations())
            return QStringLiteral("failed");
        const qint32 other = account == kAccountA ? kUserB : kUserA;
        for (const auto& item : list->asConversations()->conversations) {
            if (userOf(item->peer) != other)
                continue;
            const auto draft = item->asConversation()->draft;
            if (const auto* plain = draft->asMessageDraft())
                return textOf(plain->text()->text);
            if (const auto* reply = draft->asMessageDraftReply())
                return QStringLiteral("%1 to %2")
                    .arg(textOf(reply->text()->text))
                    .arg(reply->replyTo->id.value);
            return draft->asMessageDraftEmpty() ? QString() : QStringLiteral("other");
        }
        return QStringLiteral("no chat");
    };
    const auto text = [](const char* words) {
        return QSharedPointer<tl::messages::TL_richText>::create(
            TLstring(words),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>());
    };
    const auto save = [this](const QSharedPointer<tl::messages::TLInputMessageDraft>& draft) {
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPUpdateDraft>::create(inputUser(kUserB), draft),
            token(kAccountA));
    };
    QCOMPARE(draftIn(kAccountA), QString());
    QVERIFY(save(QSharedPointer<tl::messages::TL_inputMessageDraft>::create(text("half a thought")))
                ->answer);
    QCOMPARE(draftIn(kAccountA), QStringLiteral("half a thought"));
    QCOMPARE(draftIn(kAccountB), QString());
    QVERIFY(save(QSharedPointer<tl::messages::TL_inputMessageDraftReply>::create(text("yes"),
                                                                                 TLint(89)))
                ->answer);
    QCOMPARE(draftIn(kAccountA), QStringLiteral("yes to 89"));
    const auto missing = save(
        QSharedPointer<tl::messages::TL_inputMessageDraftReply>::create(text("no"), TLint(999)));
    QVERIFY(missing->failed);
    QCOMPARE(missing->error.tlError()->typeId(), tl::TL_errorNotFoundMessage::kTypeId);
    QCOMPARE(draftIn(kAccountA), QStringLiteral("yes to 89"));
    QVERIFY(save(QSharedPointer<tl::messages::TL_inputMessageDraftEmpty>::create())->answer);
    QCOMPARE(draftIn(kAccountA), QString());
    // Each kept draft came back in the account's own stream, the other
    // account's stream heard of none.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QStringList echoed;
    for (const auto& update : pushesA_->updates) {
        const auto* changed = update->asUserUpdateDraftChanged();
        QVERIFY(changed);
        QCOMPARE(userOf(changed->peer), kUserB);
        const auto* plain = changed->draft->asMessageDraft();
        const auto* reply = changed->draft->asMessageDraftReply();
        echoed.append(plain   ? textOf(plain->text()->text)
                      : reply ? textOf(reply->text()->text)
                              : QStringLiteral("empty"));
    }
    QCOMPARE(echoed, QStringList({"half a thought", "yes", "empty"}));
    QCOMPARE(pushesB_->updates.size(), 0);
}

// A group's new photo is the file its member uploaded, announced to both
// accounts with the group's next version and kept in the group's record;
// an empty one takes it away; a file never uploaded is refused.
void TestDemoWorld::groupPhotoReachesEveryMember()
{
    QVERIFY(uploadAsFirst(5151, QByteArray(3000, 'p')));
    const auto change = [this](quint64 fileId) {
        const QSharedPointer<tl::TLInputPhoto> photo = inputPhoto(fileId, "group.jpg");
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPEditConversationPhoto>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), photo,
                QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
            token(kAccountA));
    };
    const auto photoOfGroup = [this](qint32 account) -> quint64 {
        auto full = client(account).call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), TLint(0)),
            token(account));
        const auto* chat = full->answer && full->answer->asConversationFullChat()
                               ? full->answer->asConversationFullChat()->basicInfo->asChatPrivate()
                               : nullptr;
        if (!chat)
            return 1;
        const auto* photo = chat->photo()->asPhoto();
        return photo ? photo->id.value : 0;
    };
    QCOMPARE(photoOfGroup(kAccountB), quint64(0));
    QVERIFY(change(5151)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    qint32 version = 0;
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* message =
            pushes->updates[0]->asUserUpdateNewMessage()->message->asMessageService();
        QVERIFY(message && message->toId->asPeerChat());
        QCOMPARE(message->toId->asPeerChat()->chatId.value, 301);
        const auto* action = message->action->asMessageActionConversationEditPhoto();
        QVERIFY(action);
        const auto* photo = action->photo->asPhoto();
        QVERIFY(photo);
        QCOMPARE(photo->id.value, quint64(5151));
        // The full size and the avatar sizes, all the uploaded file.
        QStringList letters;
        for (const auto& size : photo->sizes) {
            letters.append(textOf(size->asPhotoSize()->type));
            QCOMPARE(size->asPhotoSize()->size.value, 3000);
        }
        QCOMPARE(letters, QStringList({"x", "a", "b", "c", "d"}));
        version = action->version.value;
    }
    QVERIFY(version > 1);
    QCOMPARE(photoOfGroup(kAccountB), quint64(5151));
    QCOMPARE(photoOfGroup(kAccountA), quint64(5151));

    QVERIFY(change(0)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* removed = pushesB_->updates[1]
                              ->asUserUpdateNewMessage()
                              ->message->asMessageService()
                              ->action->asMessageActionConversationEditPhoto();
    QVERIFY(removed && removed->photo->asPhotoEmpty());
    QCOMPARE(removed->version.value, version + 1);
    QCOMPARE(photoOfGroup(kAccountB), quint64(0));

    const auto never = change(6161);
    QVERIFY(never->failed);
    QCOMPARE(never->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
}

// Scheduled calls as the invitee answers them: each call reaches both
// accounts as it is made, is upcoming for its booker and a request for the
// invitee, in the invitee's calendar; accepted, it is upcoming for both;
// declined or called off, it leaves both lists and both hear of it.
void TestDemoWorld::scheduledCallAnsweredByTheInvitee()
{
    namespace sc = tl::calls::scheduled;
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
    const auto schedule = [this](const char* title, qint64 when) -> qint64 {
        auto made = rig_->a.call<sc::TLScheduleCallResponse>(
            QSharedPointer<sc::TLPScheduleCall>::create(inputUser(kUserB), at(when),
                                                        TLstring(title), tl::core::TLBool(false)),
            token(kAccountA));
        return made->answer ? qint64(made->answer->scheduledCallId.value) : 0;
    };
    const auto peerUser = [](qint32 user) { return QSharedPointer<tl::TL_peerUser>::create(user); };
    const auto answer = [this](qint32 account, bool accept, qint64 id,
                               const QSharedPointer<tl::TLPeer>& peer) -> quint32 {
        QSharedPointer<tl::TLRequest> request;
        if (accept)
            request = QSharedPointer<sc::TLPAcceptScheduledCallRequest>::create(TLlong(quint64(id)),
                                                                                peer);
        else
            request = QSharedPointer<sc::TLPDeclineScheduledCallRequest>::create(
                TLlong(quint64(id)), peer);
        auto done = client(account).call<tl::RVLVoid>(request, token(account));
        if (!done->done)
            return 1;
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId() : 0;
    };

    QCOMPARE(schedule("Sync", start + 600), 1001);
    QCOMPARE(schedule("Review", start), 1002);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[0]->asUserUpdateRequestScheduledCall();
        QVERIFY(update);
        const auto* call = update->scheduledCall->asScheduledCall();
        QCOMPARE(call->id.value, 1001);
        QCOMPARE(call->scheduledBy.value, kUserA);
        QCOMPARE(textOf(call->title), QStringLiteral("Sync"));
        QCOMPARE(qint64(call->startAt->asRealDateTime()->timestamp().value), start + 600);
        QCOMPARE(userOf(call->peer), pushes == pushesA_ ? kUserB : kUserA);
    }
    QCOMPARE(scheduledOf(kAccountA, false),
             (QStringList{QStringLiteral("1002 Review with %1").arg(kUserB),
                          QStringLiteral("1001 Sync with %1").arg(kUserB)}));
    QCOMPARE(scheduledOf(kAccountA, true), QStringList());
    QCOMPARE(scheduledOf(kAccountB, false), QStringList());
    QCOMPARE(scheduledOf(kAccountB, true),
             (QStringList{QStringLiteral("1002 Review with %1").arg(kUserA),
                          QStringLiteral("1001 Sync with %1").arg(kUserA)}));
    // Only what starts after the offset.
    QCOMPARE(scheduledOf(kAccountB, true, start),
             QStringList{QStringLiteral("1001 Sync with %1").arg(kUserA)});
    QCOMPARE(calendarOf(kAccountB, start - 60, start + 60), QStringList{"1002 request"});
    QCOMPARE(calendarOf(kAccountA, start - 60, start + 900),
             (QStringList{"1001 upcoming", "1002 upcoming"}));

    // Accepted: upcoming for both. Only the invitee answers, naming the
    // call by its booker.
    QCOMPARE(answer(kAccountB, true, 1001, peerUser(51)), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(answer(kAccountA, true, 1001, peerUser(kUserB)), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(answer(kAccountB, true, 1001, peerUser(kUserA)), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[2]->asUserUpdateAcceptScheduledCallRequest();
        QVERIFY(update);
        QCOMPARE(update->scheduledCall->asScheduledCall()->id.value, 1001);
        QCOMPARE(userOf(update->scheduledCall->asScheduledCall()->peer),
                 pushes == pushesA_ ? kUserB : kUserA);
    }
    QCOMPARE(scheduledOf(kAccountB, false),
             QStringList{QStringLiteral("1001 Sync with %1").arg(kUserA)});
    QCOMPARE(scheduledOf(kAccountB, true),
             QStringList{QStringLiteral("1002 Review with %1").arg(kUserA)});
    QCOMPARE(calendarOf(kAccountB, start - 60, start + 900),
             (QStringList{"1001 upcoming", "1002 request"}));

    // Declined: off for both, the booker told who declined it.
    QCOMPARE(answer(kAccountB, false, 1002, peerUser(kUserA)), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    const auto* declined = pushesA_->updates[3]->asUserUpdateCancelScheduledCall();
    QVERIFY(declined);
    QCOMPARE(declined->scheduledCallId.value, 1002);
    QCOMPARE(declined->cancelledBy.value, kUserB);
    QCOMPARE(textOf(declined->title), QStringLiteral("Review"));
    QCOMPARE(userOf(declined->peer), kUserB);
    QCOMPARE(scheduledOf(kAccountA, false),
             QStringList{QStringLiteral("1001 Sync with %1").arg(kUserB)});
    QCOMPARE(scheduledOf(kAccountB, true), QStringList());

    // Called off by its booker: gone for both, both told.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<sc::TLCancelScheduledCallInput>> inputs;
    inputs.append(
        QSharedPointer<sc::TL_cancelScheduledCallInput>::create(TLlong(1001), peerUser(kUserB)));
    const auto cancel = QSharedPointer<sc::TLPCancelScheduledCall>::create(inputs);
    QVERIFY(rig_->a.call<tl::RVLVoid>(cancel, token(kAccountA))->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 5, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 5, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[4]->asUserUpdateCancelScheduledCall();
        QVERIFY(update);
        QCOMPARE(update->scheduledCallId.value, 1001);
        QCOMPARE(update->cancelledBy.value, kUserA);
    }
    QCOMPARE(scheduledOf(kAccountA, false), QStringList());
    QCOMPARE(scheduledOf(kAccountB, false), QStringList());
    QCOMPARE(calendarOf(kAccountB, start - 60, start + 900), QStringList());
    auto again = rig_->a.call<tl::RVLVoid>(cancel, token(kAccountA));
    QVERIFY(again->done && again->failed && again->error.tlError());
    QCOMPARE(again->error.tlError()->typeId(), tl::TL_errorNotFound::kTypeId);
}

// A scheduled call rings at its time on every key of both accounts under
// one call id and token, and leaves both lists as started (an open request
// expires instead); the relay opens it only for its booker's offer, once,
// which every key of the booker hears of as taken; a time-out drop ends it
// as a recent call.
void TestDemoWorld::scheduledCallRingsAtItsTime()
{
    namespace sc = tl::calls::scheduled;
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    // The world asks the relay: it goes first.
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(300);
    AccountClient second;
    const auto pushesB2 = signInAnotherKey(second, kAccountB);
    QVERIFY(pushesB2);
    // Both a few seconds ahead: the accepted one rings, the open request
    // expires.
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 3;
    for (const char* title : {"Sync", "Review"}) {
        QVERIFY(rig_->a
                    .call<sc::TLScheduleCallResponse>(
                        QSharedPointer<sc::TLPScheduleCall>::create(
                            inputUser(kUserB), at(start), TLstring(title), tl::core::TLBool(true)),
                        token(kAccountA))
                    ->answer);
    }
    QVERIFY(
        rig_->b
            .call<tl::RVLVoid>(QSharedPointer<sc::TLPAcceptScheduledCallRequest>::create(
                                   TLlong(1001), QSharedPointer<tl::TL_peerUser>::create(kUserA)),
                               token(kAccountB))
            ->answer);
    QVERIFY(QDateTime::currentSecsSinceEpoch() < start);
    QVERIFY(pushesA_->transients.isEmpty());

    // Every key of both accounts rings under one call id of the relay.
    QString callToken;
    for (const auto& pushes : {pushesA_, pushesB_, pushesB2}) {
        QTRY_VERIFY_WITH_TIMEOUT(!pushes->transients.isEmpty(), kWait);
        QVERIFY(QDateTime::currentSecsSinceEpoch() >= start);
        const auto* started =
            pushes->transients.first().second->asTransientUpdateStartScheduledCall();
        QVERIFY(started);
        QCOMPARE(started->callId.value, quint64(300));
        QVERIFY(started->audioOnly.value);
        QVERIFY(started->date.value >= start);
        const auto* call = started->scheduledCall->asScheduledCall();
        QCOMPARE(call->id.value, 1001);
        QCOMPARE(call->scheduledBy.value, kUserA);
        QCOMPARE(userOf(call->peer), pushes == pushesA_ ? kUserB : kUserA);
        if (callToken.isEmpty())
            callToken = textOf(started->token);
        QCOMPARE(textOf(started->token), callToken);
    }
    QVERIFY(!callToken.isEmpty());
    // Both lists close the one as started, the other as expired.
    const auto closed = [](const QSharedPointer<up::TLUserUpdate>& update) {
        if (const auto* started = update->asUserUpdateScheduledCallStarted())
            return QStringLiteral("started %1 with %2")
                .arg(started->scheduledCallId.value)
                .arg(userOf(started->peer));
        if (const auto* expired = update->asUserUpdateScheduledCallExpired())
            return QStringLiteral("expired %1 with %2")
                .arg(expired->scheduledCallId.value)
                .arg(userOf(expired->peer));
        return QStringLiteral("other");
    };
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 5, kWait);
        const qint32 other = pushes == pushesA_ ? kUserB : kUserA;
        QCOMPARE((QStringList{closed(pushes->updates[3]), closed(pushes->updates[4])}),
                 (QStringList{QStringLiteral("started 1001 with %1").arg(other),
                              QStringLiteral("expired 1002 with %1").arg(other)}));
    }
    QCOMPARE(scheduledOf(kAccountA, false), QStringList());
    QCOMPARE(scheduledOf(kAccountB, false), QStringList());
    QCOMPARE(scheduledOf(kAccountB, true), QStringList());

    // The relay knows the call: only its booker's offer with its id and
    // token opens it, once.
    QCOMPARE(relay.calls().size(), 1);
    QCOMPARE(relay.calls().first().callId, 300);
    QCOMPARE(relay.calls().first().callerUserId, kUserA);
    QCOMPARE(relay.calls().first().calleeUserId, kUserB);
    const auto offer = [this](qint32 account, qint32 peer, qint64 callId, const QString& text) {
        auto request = offerTo(peer, QStringLiteral("{}"));
        request->context = QSharedPointer<tc::TL_offerContextScheduledCall>::create(
            TLlong(quint64(callId)), TLstring(text), TLlong(5));
        auto sent = client(account).call<tc::TLSendOfferResponse>(request, token(account));
        if (sent->answer)
            return qint64(sent->answer->callId.value);
        return sent->failed && sent->error.tlError() ? -qint64(sent->error.tlError()->typeId())
                                                     : qint64(0);
    };
    const qint64 refused = -qint64(tl::TL_errorBadRequestWrongState::kTypeId);
    QCOMPARE(offer(kAccountB, kUserA, 300, callToken), refused);
    QCOMPARE(offer(kAccountA, kUserB, 300, callToken + QStringLiteral("0")), refused);
    QCOMPARE(offer(kAccountA, kUserB, 301, callToken), refused);
    QCOMPARE(offer(kAccountA, kUserB, 300, callToken), 300);
    QCOMPARE(offer(kAccountA, kUserB, 300, callToken), refused);
    for (const auto& pushes : {pushesB_, pushesB2}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->transients.size(), 2, kWait);
        const auto* offered = pushes->transients[1].second->asTransientUpdateOffer();
        QVERIFY(offered);
        QCOMPARE(offered->callId.value, quint64(300));
    }
    // The booker's keys hear that the call was taken, so that another of
    // them stops ringing.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 6, kWait);
    const auto* taken = pushesA_->updates[5]->asUserUpdateCallAccepted();
    QVERIFY(taken);
    QCOMPARE(taken->callId.value, quint64(300));

    // Nobody answers: the invitee's time-out drops it, which stops the
    // booker and the invitee's other key, and the call is a recent one.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       inputUser(kUserA), TLlong(300),
                                       QSharedPointer<tc::TL_dropReasonTimeout>::create()),
                                   token(kAccountB))
                ->answer);
    for (const auto& pushes : {pushesA_, pushesB2}) {
        // After the start, and on the other key the offer.
        QTRY_COMPARE_WITH_TIMEOUT(pushes->transients.size(), pushes == pushesA_ ? 2 : 3, kWait);
        const auto* dropped = pushes->transients.last().second->asTransientUpdateDrop();
        QVERIFY(dropped);
        QCOMPARE(dropped->callId.value, quint64(300));
    }
    for (const auto& pushes : {pushesA_, pushesB_}) {
        // The call's line in their chat, then the recent call.
        const int line = pushes == pushesA_ ? 6 : 5;
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), line + 2, kWait);
        QVERIFY(pushes->updates[line]->asUserUpdateNewMessage());
        const auto* recent = pushes->updates[line + 1]->asUserUpdateNewRecentCall();
        QVERIFY(recent);
        QCOMPARE(recent->recentCall->asRecentCall()->callId.value, quint64(300));
    }
}

// A scheduled call that rang and was dropped before anybody offered is a
// recent call of both, dated at its end, not at the world's start.
void TestDemoWorld::scheduledCallNobodyTookIsDatedAtItsEnd()
{
    namespace sc = tl::calls::scheduled;
    namespace tc = tl::calls;
    testserver::CallRelay relay(*rig_->sessions, *rig_->signIn, *rig_->updates);
    world_->listCallsOf(relay);
    // The world asks the relay: it goes first.
    const auto worldFirst = qScopeGuard([this] { world_.reset(); });
    relay.setNextCallId(300);
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 2;
    QVERIFY(rig_->a
                .call<sc::TLScheduleCallResponse>(
                    QSharedPointer<sc::TLPScheduleCall>::create(
                        inputUser(kUserB), at(start), TLstring("Sync"), tl::core::TLBool(false)),
                    token(kAccountA))
                ->answer);
    QVERIFY(
        rig_->b
            .call<tl::RVLVoid>(QSharedPointer<sc::TLPAcceptScheduledCallRequest>::create(
                                   TLlong(1001), QSharedPointer<tl::TL_peerUser>::create(kUserA)),
                               token(kAccountB))
            ->answer);
    QTRY_VERIFY_WITH_TIMEOUT(!pushesB_->transients.isEmpty(), kWait);
    QVERIFY(pushesB_->transients.first().second->asTransientUpdateStartScheduledCall());
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tc::TLPSendDrop>::create(
                                       inputUser(kUserA), TLlong(300),
                                       QSharedPointer<tc::TL_dropReasonTimeout>::create()),
                                   token(kAccountB))
                ->answer);
    const qint64 dropped = QDateTime::currentSecsSinceEpoch();
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto recentCall = [&pushes]() -> const tl::calls::recent::TL_recentCall* {
            for (const auto& update : pushes->updates) {
                if (const auto* added = update->asUserUpdateNewRecentCall())
                    return added->recentCall->asRecentCall();
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(recentCall(), kWait);
        QCOMPARE(recentCall()->callId.value, quint64(300));
        QVERIFY(!recentCall()->isStarted.value);
        const qint64 createdAt =
            qint64(recentCall()->createdAt->asRealDateTime()->timestamp().value);
        QVERIFY2(
            createdAt >= start && createdAt <= dropped + 1,
            qPrintable(
                QStringLiteral("%1 not in [%2, %3]").arg(createdAt).arg(start).arg(dropped + 1)));
    }
}

// Meetings: a new one reaches its booker and the invited account, upcoming
// for the booker and a request for the invitee, in both calendars, its
// participants listed with their answers; accepted, it is upcoming for
// both and the booker sees the new status; declined, it is gone for the
// invitee; a renewed link reaches the invitee; called off by its booker,
// it is gone for both. Only the booker renews or calls off, only an
// invitee answers, and a meeting in the past, untitled or with an unknown
// user is refused.
void TestDemoWorld::meetingAnsweredThenCalledOff()
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
    const auto schedule = [this](const char* title, qint64 when, QList<qint32> users)
        -> QSharedPointer<accountstest::AnswerCallback<mt::TLScheduleMeetingResponse>> {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>> list;
        for (qint32 user : users)
            list.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
                TLint(user), QSharedPointer<tl::TL_inputRoleRegular>::create()));
        return rig_->a.call<mt::TLScheduleMeetingResponse>(
            QSharedPointer<mt::TLPScheduleMeeting>::create(
                at(when), TLstring(title), list,
                QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                    create(tl::core::TLBool(true)),
                tl::core::TLBool(false), TLint(0)),
            token(kAccountA));
    };
    const auto errorOf = [](const auto& answer) -> quint32 {
        return answer->failed && answer->error.tlError() ? answer->error.tlError()->typeId() : 0;
    };
    const auto voidCall = [this, errorOf](qint32 account,
                                          const QSharedPointer<tl::TLRequest>& request) {
        auto done = client(account).call<tl::RVLVoid>(request, token(account));
        return done->done ? errorOf(done) : 1u;
    };

    // Refused: in the past, untitled, with a user nobody knows.
    QCOMPARE(errorOf(schedule("Late", start - 7200, {kUserB})), tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(errorOf(schedule("  ", start, {kUserB})), tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(errorOf(schedule("Odd", start, {kUserB, 999})), tl::TL_errorBadRequest::kTypeId);

    const auto planning = schedule("Planning", start + 600, {kUserB, kClara, kUserB});
    QVERIFY(planning->answer);
    QCOMPARE(planning->answer->scheduledMeetingId.value, 2001);
    const QString firstToken = textOf(planning->answer->invitationToken);
    QVERIFY(!firstToken.isEmpty());
    const auto retro = schedule("Retro", start, {kUserB});
    QVERIFY(retro->answer);
    QCOMPARE(retro->answer->scheduledMeetingId.value, 2002);
    QVERIFY(textOf(retro->answer->invitationToken) != firstToken);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[0]->asUserUpdateRequestScheduledMeeting();
        QVERIFY(update);
        const auto* meeting = update->scheduledMeeting->asScheduledMeeting();
        QCOMPARE(meeting->id.value, 2001);
        QCOMPARE(meeting->scheduledBy.value, kUserA);
        QCOMPARE(textOf(meeting->title), QStringLiteral("Planning"));
        QCOMPARE(qint64(meeting->startAt->asRealDateTime()->timestamp().value), start + 600);
        QCOMPARE(textOf(meeting->invitationToken), firstToken);
        QCOMPARE(meeting->isOwn.value, pushes == pushesA_);
    }
    QCOMPARE(meetingsOf(kAccountA, 'u'), (QStringList{"2002 Retro", "2001 Planning"}));
    QCOMPARE(meetingsOf(kAccountA, 'r'), QStringList());
    QCOMPARE(meetingsOf(kAccountB, 'u'), QStringList());
    QCOMPARE(meetingsOf(kAccountB, 'r'), (QStringList{"2002 Retro", "2001 Planning"}));
    QCOMPARE(meetingsOf(kAccountB, 'r', start), QStringList{"2001 Planning"});
    QCOMPARE(meetingsOf(kAccountA, 'p', std::numeric_limits<qint64>::max()), QStringList());
    QCOMPARE(calendarOf(kAccountB, start - 60, start + 900),
             (QStringList{"meeting 2001 request", "meeting 2002 request"}));
    QCOMPARE(calendarOf(kAccountA, start - 60, start + 60), QStringList{"meeting 2002 upcoming"});
    const QStringList invited{QStringLiteral("%1 creator accepted").arg(kUserA),
                              QStringLiteral("%1 regular pending").arg(kUserB),
                              QStringLiteral("%1 regular pending").arg(kClara)};
    QCOMPARE(meetingParticipants(kAccountB, 2001), invited);
    QCOMPARE(meetingParticipants(kAccountA, 2001), invited);
    QCOMPARE(meetingParticipants(kAccountB, 2999), QStringList{"failed"});

    // Only an invitee answers.
    const auto accept = [](qint64 id) -> QSharedPointer<tl::TLRequest> {
        return QSharedPointer<mt::TLPAcceptScheduledMeetingRequest>::create(TLlong(quint64(id)));
    };
    const auto decline = [](qint64 id) -> QSharedPointer<tl::TLRequest> {
        return QSharedPointer<mt::TLPDeclineScheduledMeetingRequest>::create(TLlong(quint64(id)));
    };
    QCOMPARE(voidCall(kAccountA, accept(2001)), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(voidCall(kAccountB, accept(2999)), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(voidCall(kAccountB, accept(2001)), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* update = pushes->updates[2]->asUserUpdateAcceptScheduledMeetingRequest();
        QVERIFY(update);
        QCOMPARE(update->scheduledMeeting->asScheduledMeeting()->id.value, 2001);
        QCOMPARE(update->userId.value, kUserB);
    }
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    const auto* changed =
        pushesA_->transients[0].second->asTransientUpdateScheduledMeetingParticipantChanged();
    QVERIFY(changed);
    QCOMPARE(changed->meetingId.value, 2001);
    QCOMPARE(changed->participant->asScheduledMeetingParticipant()->userId.value, kUserB);
    QVERIFY(changed->participant->asScheduledMeetingParticipant()
                ->invitationStatus->asInvitationStatusAccepted());
    QCOMPARE(meetingsOf(kAccountB, 'u'), QStringList{"2001 Planning"});
    QCOMPARE(meetingsOf(kAccountB, 'r'), QStringList{"2002 Retro"});
    QCOMPARE(meetingParticipants(kAccountA, 2001)[1],
             QStringLiteral("%1 regular accepted").arg(kUserB));

    // Declined: gone for the invitee, the booker's still.
    QCOMPARE(voidCall(kAccountB, decline(2002)), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    const auto* declined = pushesB_->updates[3]->asUserUpdateCancelScheduledMeeting();
    QVERIFY(declined);
    QCOMPARE(declined->scheduledMeetingId.value, 2002);
    QCOMPARE(declined->userId.value, kUserB);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 2, kWait);
    QCOMPARE(meetingsOf(kAccountB, 'r'), QStringList());
    QCOMPARE(voidCall(kAccountB, accept(2002)), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(meetingsOf(kAccountA, 'u'), (QStringList{"2002 Retro", "2001 Planning"}));
    QCOMPARE(pushesA_->updates.size(), 3);

    // A new link: only its booker makes one, and the invitee gets it.
    const auto renew = [this](qint32 account) {
        return client(account).call<mt::TLInvitationTokenResponse>(
            QSharedPointer<mt::TLPUpdateScheduledMeetingInvitationToken>::create(TLlong(2001)),
            token(account));
    };
    QCOMPARE(errorOf(renew(kAccountB)), tl::TL_errorNotFoundMeeting::kTypeId);
    const auto renewed = renew(kAccountA);
    QVERIFY(renewed->answer);
    const QString secondToken = textOf(renewed->answer->token);
    QVERIFY(!secondToken.isEmpty() && secondToken != firstToken);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 5, kWait);
    const auto* link = pushesB_->updates[4]->asUserUpdateChangeScheduledMeetingInvitationToken();
    QVERIFY(link);
    QCOMPARE(link->scheduledMeetingId.value, 2001);
    QCOMPARE(textOf(link->invitationToken), secondToken);

    // Started only by its booker, and not without a media server.
    const auto startIt = [](qint64 id) -> QSharedPointer<tl::TLRequest> {
        return QSharedPointer<mt::TLPStartScheduledMeeting>::create(TLlong(quint64(id)));
    };
    QCOMPARE(voidCall(kAccountB, startIt(2001)), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(voidCall(kAccountA, startIt(2001)), tl::TL_errorNotSupportedError::kTypeId);

    // Called off: only by its booker, gone for both, both told.
    const auto cancel = [](qint64 id) -> QSharedPointer<tl::TLRequest> {
        tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>> ids;
        ids.append(TLlong(quint64(id)));
        return QSharedPointer<mt::TLPCancelScheduledMeeting>::create(ids);
    };
    QCOMPARE(voidCall(kAccountB, cancel(2001)), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(voidCall(kAccountA, cancel(2001)), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 6, kWait);
    for (const auto* update : {pushesA_->updates[3]->asUserUpdateCancelScheduledMeeting(),
                               pushesB_->updates[5]->asUserUpdateCancelScheduledMeeting()}) {
        QVERIFY(update);
        QCOMPARE(update->scheduledMeetingId.value, 2001);
        QCOMPARE(update->userId.value, kUserA);
        QCOMPARE(textOf(update->title), QStringLiteral("Planning"));
    }
    QCOMPARE(meetingsOf(kAccountB, 'u'), QStringList());
    QCOMPARE(meetingsOf(kAccountA, 'u'), QStringList{"2002 Retro"});
    QCOMPARE(calendarOf(kAccountB, start - 60, start + 900), QStringList());
    QCOMPARE(meetingParticipants(kAccountB, 2001), QStringList{"failed"});

    // Declined, then joined by its link: the booker hears of the new answer.
    const int heard = int(pushesA_->transients.size());
    QCOMPARE(voidCall(kAccountB, QSharedPointer<mt::TLPJoinScheduledMeeting>::create(
                                     retro->answer->invitationToken)),
             0u);
    QTRY_COMPARE_WITH_TIMEOUT(int(pushesA_->transients.size()), heard + 1, kWait);
    const auto* rejoined =
        pushesA_->transients[heard].second->asTransientUpdateScheduledMeetingParticipantChanged();
    QVERIFY(rejoined);
    QCOMPARE(rejoined->meetingId.value, 2002);
    QCOMPARE(rejoined->participant->asScheduledMeetingParticipant()->userId.value, kUserB);
    QVERIFY(rejoined->participant->asScheduledMeetingParticipant()
                ->invitationStatus->asInvitationStatusAccepted());
    QCOMPARE(meetingsOf(kAccountB, 'u'), QStringList{"2002 Retro"});
}

// Meetings search: the account's meetings whose title holds the query, in
// any letter case, the soonest first, a page at a time with the number of
// hits; an invitee finds a meeting until declining it, and a called-off
// meeting is found by nobody.
void TestDemoWorld::meetingsFoundByTitle()
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
    const auto schedule = [this](const char* title, qint64 when) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>> list;
        list.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
            TLint(kUserB), QSharedPointer<tl::TL_inputRoleRegular>::create()));
        auto answer = rig_->a.call<mt::TLScheduleMeetingResponse>(
            QSharedPointer<mt::TLPScheduleMeeting>::create(
                at(when), TLstring(title), list,
                QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                    create(tl::core::TLBool(true)),
                tl::core::TLBool(false), TLint(0)),
            token(kAccountA));
        return answer->answer ? qint64(answer->answer->scheduledMeetingId.value) : 0;
    };
    // "<id> <title>" of each hit of the page, then "of <total hits>".
    const auto found = [this](qint32 account, const char* query, qint32 limit, qint32 offset) {
        auto answer = client(account).call<tl::search::TLSearchScheduledMeetingsResponse>(
            QSharedPointer<tl::search::TLPSearchScheduledMeetings>::create(
                TLstring(query), TLint(limit), TLint(offset)),
            token(account));
        const auto* page =
            answer->answer ? answer->answer->asSearchScheduledMeetingsResponse() : nullptr;
        if (!page)
            return QStringList{QStringLiteral("failed %1").arg(answer->error.toString())};
        QStringList out;
        for (const auto& item : page->meetings) {
            const auto* meeting = item->asScheduledMeeting();
            out.append(QStringLiteral("%1 %2").arg(meeting->id.value).arg(textOf(meeting->title)));
        }
        out.append(QStringLiteral("of %1").arg(page->totalHits.value));
        return out;
    };

    const qint64 review = schedule("Budget review", start + 600);
    const qint64 kickoff = schedule("Budget kickoff", start);
    const qint64 lunch = schedule("Lunch", start + 1200);
    QVERIFY(review && kickoff && lunch);
    const QString reviewRow = QStringLiteral("%1 Budget review").arg(review);
    const QString kickoffRow = QStringLiteral("%1 Budget kickoff").arg(kickoff);
    QCOMPARE(found(kAccountA, "budget", 10, 0), (QStringList{kickoffRow, reviewRow, "of 2"}));
    QCOMPARE(found(kAccountA, "BUDGET", 1, 0), (QStringList{kickoffRow, "of 2"}));
    QCOMPARE(found(kAccountA, "budget", 1, 1), (QStringList{reviewRow, "of 2"}));
    QCOMPARE(found(kAccountA, "budget", 10, 2), QStringList{"of 2"});
    QCOMPARE(found(kAccountA, "lunch", 10, 0),
             (QStringList{QStringLiteral("%1 Lunch").arg(lunch), "of 1"}));
    QCOMPARE(found(kAccountA, "dinner", 10, 0), QStringList{"of 0"});
    QCOMPARE(found(kAccountB, "budget", 10, 0), (QStringList{kickoffRow, reviewRow, "of 2"}));

    // Declined by the invitee, then called off by its booker.
    auto declined = client(kAccountB).call<tl::RVLVoid>(
        QSharedPointer<mt::TLPDeclineScheduledMeetingRequest>::create(TLlong(quint64(kickoff))),
        token(kAccountB));
    QVERIFY(declined->done && !declined->failed);
    QCOMPARE(found(kAccountB, "budget", 10, 0), (QStringList{reviewRow, "of 1"}));
    QCOMPARE(found(kAccountA, "budget", 10, 0), (QStringList{kickoffRow, reviewRow, "of 2"}));
    tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>> ids;
    ids.append(TLlong(quint64(review)));
    auto cancelled = client(kAccountA).call<tl::RVLVoid>(
        QSharedPointer<mt::TLPCancelScheduledMeeting>::create(ids), token(kAccountA));
    QVERIFY(cancelled->done && !cancelled->failed);
    QCOMPARE(found(kAccountA, "budget", 10, 0), (QStringList{kickoffRow, "of 1"}));
    QCOMPARE(found(kAccountB, "budget", 10, 0), QStringList{"of 0"});
}

// A channel of the directory: readable before joining, not writable; once
// joined it is in the account's list with its latest message and counts one
// member more; once left it is out of the list and still listed.
void TestDemoWorld::listedChannelJoinedAndLeft()
{
    const auto coffee = QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(402), TLlong(7));
    const auto listed = [this] {
        auto answer = rig_->a.call<Summary>(
            QSharedPointer<tl::conversation::TLPGetListedChannels>::create(), token(kAccountA));
        return answer->answer ? answer->answer->text : QStringLiteral("failed");
    };
    const auto text = QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
        QSharedPointer<tl::messages::TL_richText>::create(
            TLstring("Hello"),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()));
    const auto self = [] {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        return users;
    };

    auto before = rig_->a.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(coffee, TLint(0), TLint(20)),
        token(kAccountA));
    QVERIFY(before->answer);
    QCOMPARE(before->answer->messages.size(), 6);
    QVERIFY(!chatsOf(kAccountA).contains(QStringLiteral("channel 402")));
    auto refused = rig_->a.call<tl::RVLVoid>(QSharedPointer<tl::messages::TLPSendMessage>::create(
                                                 coffee, text, TLlong(5), tl::core::TLBool(false)),
                                             token(kAccountA));
    QVERIFY(refused->done && refused->failed);
    // Another user is not added to a channel.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> other;
    other.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    auto added = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(coffee, other),
        token(kAccountA));
    QVERIFY(added->done && added->failed);

    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(
                QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(coffee, self()),
                token(kAccountA))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    const auto* role = pushesA_->updates[0]->asUserUpdateConversationRole();
    QVERIFY(role);
    QCOMPARE(role->peer->asPeerChannel()->channelId.value, 402);
    QVERIFY(role->role->asRoleRegular());
    const auto* latest = pushesA_->message(1);
    QVERIFY(latest);
    QCOMPARE(latest->id.value, 6);
    QCOMPARE(latest->toId->asPeerChannel()->channelId.value, 402);
    // The containers name the channel with the account in it.
    const tl::TL_channel* named = nullptr;
    for (const auto& channel : pushesA_->named.constLast()->asMentionedUserEntities()->channels) {
        if (channel->asChannel() && channel->asChannel()->id.value == 402)
            named = channel->asChannel();
    }
    QVERIFY(named);
    QVERIFY(named->role->asRoleRegular());
    QCOMPARE(named->participantsCount.value, 35);
    QVERIFY(chatsOf(kAccountA).contains(QStringLiteral("channel 402")));
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("channel 402")));
    QCOMPARE(listed(), QStringLiteral("402 Coffee Corner of 35, in; 403 Book Club of 12"));
    QCOMPARE(pushesB_->updates.size(), 0);

    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                                       coffee, TLint(6), tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    // The role first: a role change after the deletion would put the
    // conversation back on the leaver's list.
    QVERIFY(pushesA_->updates[2]->asUserUpdateConversationRole());
    QVERIFY(pushesA_->updates[2]->asUserUpdateConversationRole()->role->asRoleOutsider());
    QVERIFY(pushesA_->updates[3]->asUserUpdateDeleteConversation());
    QVERIFY(!chatsOf(kAccountA).contains(QStringLiteral("channel 402")));
    QCOMPARE(listed(), QStringLiteral("402 Coffee Corner of 34; 403 Book Club of 12"));
    // The channel of the office is not left.
    auto office = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
            QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(401), TLlong(7)), TLint(0),
            tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(office->done && office->failed);
}

void TestDemoWorld::seededAnonymousGroupListsItsMembers_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<qint64>("own");
    QTest::newRow("first account") << kAccountA << qint64(9001);
    QTest::newRow("second account") << kAccountB << qint64(9002);
}

// The seeded anonymous group lists as many members as its count says, the
// same for both accounts: the two colleagues' identities and the accounts'
// own, each named, the viewer's as itself and nobody as its owner. Its
// history's authors are among them.
void TestDemoWorld::seededAnonymousGroupListsItsMembers()
{
    QFETCH(qint32, account);
    QFETCH(qint64, own);
    const auto peer = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(501));
    auto full = client(account).call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(peer, TLint(0)),
        token(account));
    QVERIFY(full->answer);
    const auto* info = full->answer->asConversationFullAnonymousChat();
    QVERIFY(info);
    const auto* record = info->basicInfo->asAnonymousChatGroupPrivate();
    QVERIFY(record);
    QCOMPARE(textOf(record->title), QStringLiteral("Idea Box"));
    QVERIFY(record->role->asRoleRegular());

    QMap<qint64, QString> names;
    for (const auto& user : info->users) {
        if (const auto* self = user->asAnonymousUserSelf())
            names.insert(qint64(self->id().value), textOf(self->name()));
        else if (const auto* other = user->asAnonymousUser())
            names.insert(qint64(other->id().value), textOf(other->name()));
    }
    QMap<qint64, QString> members;
    QList<qint64> selves;
    for (const auto& entry : info->participants) {
        const auto* member = entry ? entry->asAnonymousConversationParticipant() : nullptr;
        QVERIFY(member && member->participantId && member->role);
        QVERIFY(member->role->asRoleRegular());
        const qint64 id = qint64(member->participantId->anonUserId.value);
        QVERIFY(!members.contains(id));
        members.insert(id, names.value(id));
        if (member->participantId->asAnonymousParticipantIdSelf())
            selves.append(id);
    }
    const QMap<qint64, QString> expected = {{9001, QStringLiteral("Blue Fox")},
                                            {9002, QStringLiteral("Green Owl")},
                                            {9101, QStringLiteral("Quiet Heron")},
                                            {9102, QStringLiteral("Red Lynx")}};
    QCOMPARE(members, expected);
    QCOMPARE(qsizetype(record->participantsCount.value), members.size());
    QCOMPARE(selves, QList<qint64>{own});

    auto page = client(account).call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(peer, TLint(0), TLint(100)),
        token(account));
    QVERIFY(page->answer);
    const QList<const tl::TL_message*> messages = messagesOf(*page->answer);
    QCOMPARE(messages.size(), 20);
    for (const auto* message : messages) {
        const auto* author = message->fromId->asSenderIdAnonymousUser();
        QVERIFY(author);
        QVERIFY(members.contains(qint64(author->anonUserId.value)));
    }
}

// A new anonymous group is its creator's alone, the creator in it under the
// owner name it gave; its messages come from that identity.
void TestDemoWorld::anonymousGroupOfItsCreator()
{
    namespace an = tl::anonymous;
    const auto create = [this](const QSharedPointer<an::TLInputGroupAnonymousChat>& input) {
        return rig_->a.call<an::TLCreateGroupAnonymousChatResponse>(
            QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(input, tl::core::TLBool(false)),
            token(kAccountA));
    };
    QCOMPARE(failure(create(QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(
                 TLstring("Night Owls"), TLstring(" ")))),
             tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(failure(create(QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(
                 TLstring(""), TLstring("Moth")))),
             tl::TL_errorBadRequest::kTypeId);

    auto made = create(QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(
        TLstring("Night Owls"), TLstring("Moth")));
    QVERIFY(made->answer);
    const auto* created = made->answer->asCreateGroupAnonymousChatResponse();
    const auto* record = created->anonChat->asAnonymousChatGroupPrivate();
    QVERIFY(record);
    QCOMPARE(record->id.value, 511);
    QCOMPARE(textOf(record->title), QStringLiteral("Night Owls"));
    QVERIFY(record->role->asRoleCreator());
    QCOMPARE(record->participantsCount.value, 1);
    const auto* owner = created->owner->asAnonymousConversationParticipant();
    QVERIFY(owner && owner->role->asRoleCreator());
    QCOMPARE(owner->participantId->asAnonymousParticipantIdSelf()->anonUserId.value, 9201);

    // The opening, the group and the identity named with it.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const auto* opening =
        pushesA_->updates[0]->asUserUpdateNewMessage()->message->asMessageService();
    QVERIFY(opening && opening->action->asMessageActionAnonymousChatCreate());
    QCOMPARE(opening->toId->asPeerAnonymousChat()->anonChatId.value, 511);
    QVERIFY(opening->isOutgoing.value);
    const auto* named = pushesA_->named[0]->asMentionedUserEntities();
    QString moth;
    for (const auto& user : named->anonUsers) {
        if (const auto* self = user->asAnonymousUserSelf(); self && self->id().value == 9201)
            moth = textOf(self->name());
    }
    QCOMPARE(moth, QStringLiteral("Moth"));
    QVERIFY(chatsOf(kAccountA).contains(QStringLiteral("anonymous 511")));
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("anonymous 511")));

    // A message in it is the identity's, echoed to its sender.
    const auto group = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(511));
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(textMessage(group, QStringLiteral("First!"), 77), token(kAccountA))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    const auto* echo = pushesA_->message(1);
    QVERIFY(echo);
    QCOMPARE(echo->id.value, 2);
    QVERIFY(echo->isOutgoing.value);
    QCOMPARE(echo->fromId->asSenderIdAnonymousUser()->anonUserId.value, 9201);
    QCOMPARE(pushesA_->updates[1]->asUserUpdateNewMessage()->randomId.value, 77);
    QCOMPARE(pushesB_->updates.size(), 0);
    // The old group keeps the account's first identity.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    textMessage(QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(501)),
                                QStringLiteral("Idea"), 78),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QCOMPARE(pushesA_->message(2)->fromId->asSenderIdAnonymousUser()->anonUserId.value, 9001);

    // A public one needs a free alias.
    auto open = create(QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
        TLstring("Open Owls"), TLstring("owls"), TLstring("Moth")));
    QVERIFY(open->answer);
    const auto* openRecord =
        open->answer->asCreateGroupAnonymousChatResponse()->anonChat->asAnonymousChatGroupPublic();
    QVERIFY(openRecord);
    QCOMPARE(openRecord->id.value, 512);
    QCOMPARE(textOf(openRecord->alias), QStringLiteral("owls"));
    QCOMPARE(failure(create(QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
                 TLstring("More Owls"), TLstring("Owls"), TLstring("Moth")))),
             tl::TL_errorBadRequestAliasOccupied::kTypeId);

    // The link checks of the creation dialogs see it taken.
    const auto check = [this](const char* alias,
                              const QSharedPointer<tl::alias::TLAliasType>& type) {
        auto answer = rig_->a.call<Summary>(
            QSharedPointer<tl::alias::TLPCheckAlias>::create(TLstring(alias), type),
            token(kAccountA));
        return answer->answer ? answer->answer->text : QStringLiteral("no answer");
    };
    const auto newAnonymous = [] {
        return QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(TLlong(0));
    };
    QCOMPARE(check("Owls", newAnonymous()), QStringLiteral("Owls taken"));
    QCOMPARE(check("owls", QSharedPointer<tl::alias::TL_aliasTypeChat>::create(TLint(0))),
             QStringLiteral("owls taken"));
    QCOMPARE(
        check("owls", QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(TLlong(512))),
        QStringLiteral("owls available"));
    QCOMPARE(check("owls_two", newAnonymous()), QStringLiteral("owls_two available"));
}

void TestDemoWorld::anonymousGroupJoinedByLink_data()
{
    QTest::addColumn<bool>("isPublic");
    QTest::newRow("private, by its token") << false;
    QTest::newRow("public, by its id") << true;
}

// Another account joins a new anonymous group through its link: a private
// one only by its current token, a public one only by its id. The members
// see each other under the names they gave, and one who leaves is gone
// for the owner.
void TestDemoWorld::anonymousGroupJoinedByLink()
{
    QFETCH(bool, isPublic);
    namespace an = tl::anonymous;
    const auto byToken = [this](const QString& token, const char* name) {
        return rig_->b.call<tl::RVLVoid>(
            QSharedPointer<an::TLPJoinAnonymousConversationByToken>::create(TLstring(token),
                                                                            TLstring(name)),
            this->token(kAccountB));
    };
    const auto byId = [this](qint64 id, const char* name) {
        return rig_->b.call<tl::RVLVoid>(
            QSharedPointer<an::TLPJoinPublicAnonymousConversation>::create(TLlong(quint64(id)),
                                                                           TLstring(name)),
            token(kAccountB));
    };
    const auto invitation = [this](const QString& token) {
        return rig_->b.call<tl::conversation::TLInvitationInfo>(
            QSharedPointer<tl::conversation::TLPGetInvitationInfo>::create(TLstring(token)),
            this->token(kAccountB));
    };

    QSharedPointer<an::TLInputGroupAnonymousChat> input;
    if (isPublic)
        input = QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
            TLstring("Open Owls"), TLstring("owls"), TLstring("Moth"));
    else
        input = QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(
            TLstring("Night Owls"), TLstring("Moth"));
    auto made = rig_->a.call<an::TLCreateGroupAnonymousChatResponse>(
        QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(input, tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(made->answer);
    const auto record = made->answer->asCreateGroupAnonymousChatResponse()->anonChat;
    const qint64 id = qint64(record->id.value);
    QString link;
    if (const auto* closed = record->asAnonymousChatGroupPrivate())
        link = textOf(closed->token);
    QCOMPARE(link.isEmpty(), isPublic);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);

    // Nothing joins by a token no group holds, nor a public group by
    // token, nor a private one by its id.
    QCOMPARE(failure(byToken(QStringLiteral("nosuchtoken"), "Wren")),
             tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(invitation(QStringLiteral("nosuchtoken"))), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(byToken(QString(), "Wren")), tl::TL_errorNotFound::kTypeId);
    QCOMPARE(failure(byId(501, "Wren")), tl::TL_errorNotFoundAnonymousChat::kTypeId);
    if (isPublic) {
        QCOMPARE(failure(byId(id + 1, "Wren")), tl::TL_errorNotFoundAnonymousChat::kTypeId);
    } else {
        QCOMPARE(failure(byId(id, "Wren")), tl::TL_errorNotFoundAnonymousChat::kTypeId);
        // A renewed token voids the old one.
        auto renewed = rig_->a.call<an::TLUpdateAnonymousChatInvitationTokenResponse>(
            QSharedPointer<an::TLPUpdateAnonymousChatInvitationToken>::create(TLlong(quint64(id))),
            token(kAccountA));
        QVERIFY(renewed->answer);
        const QString fresh =
            textOf(renewed->answer->asUpdateAnonymousChatInvitationTokenResponse()->token);
        QVERIFY(!fresh.isEmpty() && fresh != link);
        QCOMPARE(failure(byToken(link, "Wren")), tl::TL_errorNotFound::kTypeId);
        QCOMPARE(failure(invitation(link)), tl::TL_errorNotFound::kTypeId);
        link = fresh;
        // The invitation names the group to one who is not in it yet.
        auto info = invitation(link);
        QVERIFY(info->answer);
        const auto* named = info->answer->asInvitationInfoAnonymousChat();
        QVERIFY(named);
        const auto* seen = named->anonChat->asAnonymousChatGroupPrivate();
        QVERIFY(seen && seen->role->asRoleOutsider());
        QCOMPARE(textOf(seen->title), QStringLiteral("Night Owls"));
    }
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));
    QCOMPARE(pushesA_->updates.size(), 1);
    QCOMPARE(pushesB_->updates.size(), 0);

    QCOMPARE(failure(isPublic ? byId(id, " ") : byToken(link, " ")),
             tl::TL_errorBadRequest::kTypeId);
    auto joined = isPublic ? byId(id, "Wren") : byToken(link, "Wren");
    QVERIFY(joined->answer);
    QVERIFY(chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));

    // Both get the member list and the joining, which names the joiner.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* list = pushesA_->updates[1]->asUserUpdateAnonymousConversationParticipants();
    QVERIFY(list);
    QCOMPARE(list->participants.size(), 2);
    const auto* owner = list->participants[0]->asAnonymousConversationParticipant();
    QVERIFY(owner->participantId->asAnonymousParticipantIdSelf() && owner->role->asRoleCreator());
    const auto* joiner = list->participants[1]->asAnonymousConversationParticipant();
    QVERIFY(joiner->participantId->asAnonymousParticipantId() && joiner->role->asRoleRegular());
    const qint64 wren = qint64(joiner->participantId->asAnonymousParticipantId()->anonUserId.value);
    const auto* joining =
        pushesB_->updates[1]->asUserUpdateNewMessage()->message->asMessageService();
    QVERIFY(joining && joining->action->asMessageActionAnonymousConversationAddParticipants());
    QVERIFY(joining->isOutgoing.value);
    QVERIFY(pushesA_->updates[2]->asUserUpdateNewMessage());
    const auto nameIn = [](const QSharedPointer<tl::TLMentionedUserEntities>& peers, qint64 who,
                           bool self) {
        const auto* entities = peers ? peers->asMentionedUserEntities() : nullptr;
        if (!entities)
            return QString();
        for (const auto& user : entities->anonUsers) {
            if (const auto* own = user->asAnonymousUserSelf();
                self && own && qint64(own->id().value) == who)
                return textOf(own->name());
            if (const auto* other = user->asAnonymousUser();
                !self && other && qint64(other->id().value) == who)
                return textOf(other->name());
        }
        return QString();
    };
    QCOMPARE(nameIn(pushesA_->named.constLast(), wren, false), QStringLiteral("Wren"));
    QCOMPARE(nameIn(pushesB_->named.constLast(), wren, true), QStringLiteral("Wren"));
    QCOMPARE(nameIn(pushesB_->named.constLast(), 9201, false), QStringLiteral("Moth"));
    // The joiner is a regular member in its own view, the owner still the creator.
    bool regular = false;
    for (const auto& chat : pushesB_->named.constLast()->asMentionedUserEntities()->anonChats) {
        if (qint64(chat->id.value) == id)
            regular = isPublic ? chat->asAnonymousChatGroupPublic()->role->asRoleRegular()
                               : chat->asAnonymousChatGroupPrivate()->role->asRoleRegular();
    }
    QVERIFY(regular);

    // A message of the joiner reaches the owner from the joiner's identity.
    const auto group = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(id)));
    QVERIFY(
        rig_->b.call<tl::RVLVoid>(textMessage(group, QStringLiteral("Hoot"), 79), token(kAccountB))
            ->answer);
    // Then the read of what it follows.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 5, kWait);
    const auto* hoot = pushesA_->message(3);
    QVERIFY(hoot && !hoot->isOutgoing.value);
    QCOMPARE(qint64(hoot->fromId->asSenderIdAnonymousUser()->anonUserId.value), wren);
    QVERIFY(pushesA_->updates[4]->asUserUpdateReadHistory());

    // The joiner leaves; the owner gets the shorter list and its notice.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                                       group, TLint(0), tl::core::TLBool(false)),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 7, kWait);
    const auto* shorter = pushesA_->updates[5]->asUserUpdateAnonymousConversationParticipants();
    QVERIFY(shorter);
    QCOMPARE(shorter->participants.size(), 1);
    const auto* notice =
        pushesA_->updates[6]->asUserUpdateNewMessage()->message->asMessageService();
    QVERIFY(notice && notice->action->asMessageActionAnonymousConversationDeleteParticipants());
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));
    // The owner's own delete takes the group away (see anonymousGroupDeletedByItsOwner).
    QCOMPARE(failure(rig_->a.call<tl::RVLVoid>(
                 QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                     group, TLint(0), tl::core::TLBool(false)),
                 token(kAccountA))),
             0u);
    QVERIFY(!chatsOf(kAccountA).contains(QStringLiteral("anonymous %1").arg(id)));
}

// The owner of an anonymous group removes a member by its identity; only
// the owner may, and only members. Both hear of it under the owner's
// identity, the owner gets the shorter list, and the group is gone for the
// removed one.
void TestDemoWorld::anonymousMemberRemovedByOwner()
{
    namespace an = tl::anonymous;
    auto made = rig_->a.call<an::TLCreateGroupAnonymousChatResponse>(
        QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(
            QSharedPointer<an::TL_inputGroupAnonymousChatPublic>::create(
                TLstring("Open Owls"), TLstring("owls"), TLstring("Moth")),
            tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(made->answer);
    const qint64 id =
        qint64(made->answer->asCreateGroupAnonymousChatResponse()->anonChat->id.value);
    const qint64 moth = qint64(made->answer->asCreateGroupAnonymousChatResponse()
                                   ->owner->asAnonymousConversationParticipant()
                                   ->participantId->asAnonymousParticipantIdSelf()
                                   ->anonUserId.value);
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<an::TLPJoinPublicAnonymousConversation>::create(
                                       TLlong(quint64(id)), TLstring("Wren")),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* list = pushesA_->updates[1]->asUserUpdateAnonymousConversationParticipants();
    QVERIFY(list && list->participants.size() == 2);
    const qint64 wren = qint64(list->participants[1]
                                   ->asAnonymousConversationParticipant()
                                   ->participantId->asAnonymousParticipantId()
                                   ->anonUserId.value);

    const auto group = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(id)));
    const auto remove = [&](qint64 who, qint32 account) {
        tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>> ids;
        ids.append(TLlong(quint64(who)));
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<an::TLPDeleteAnonymousConversationUsers>::create(group, ids),
            token(account));
    };
    // A member removes nobody, the owner no stranger and not itself.
    QCOMPARE(failure(remove(moth, kAccountB)), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(failure(remove(wren + 1000, kAccountA)), tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(failure(remove(moth, kAccountA)), tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(pushesA_->updates.size(), 3);
    QCOMPARE(pushesB_->updates.size(), 2);

    QVERIFY(remove(wren, kAccountA)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 5, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    const auto serviceOf = [](const QSharedPointer<up::TLUserUpdate>& update) {
        const auto* added = update ? update->asUserUpdateNewMessage() : nullptr;
        return added && added->message ? added->message->asMessageService() : nullptr;
    };
    const auto* notice = serviceOf(pushesB_->updates[2]);
    QVERIFY(notice);
    const auto* gone = notice->action->asMessageActionAnonymousConversationDeleteParticipants();
    QVERIFY(gone && gone->participants.size() == 1);
    // The removed member reads its own identity as its own, so that its
    // client knows it is out.
    const auto* removedSelf = gone->participants[0]
                                  ->asAnonymousConversationParticipant()
                                  ->participantId->asAnonymousParticipantIdSelf();
    QVERIFY(removedSelf);
    QCOMPARE(qint64(removedSelf->anonUserId.value), wren);
    QCOMPARE(qint64(notice->fromId->asSenderIdAnonymousUser()->anonUserId.value), moth);
    // The owner's own notice rides on the answer, the list is pushed: either may come first.
    const int listAt =
        pushesA_->updates[3]->asUserUpdateAnonymousConversationParticipants() ? 3 : 4;
    const auto* ownerNotice = serviceOf(pushesA_->updates[7 - listAt]);
    QVERIFY(ownerNotice);
    const auto* ownerGone =
        ownerNotice->action->asMessageActionAnonymousConversationDeleteParticipants();
    QVERIFY(ownerGone && ownerGone->participants.size() == 1);
    const auto* removedOther = ownerGone->participants[0]
                                   ->asAnonymousConversationParticipant()
                                   ->participantId->asAnonymousParticipantId();
    QVERIFY(removedOther);
    QCOMPARE(qint64(removedOther->anonUserId.value), wren);
    const auto* shorter =
        pushesA_->updates[listAt]->asUserUpdateAnonymousConversationParticipants();
    QVERIFY(shorter);
    QCOMPARE(shorter->participants.size(), 1);
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));
    QVERIFY(chatsOf(kAccountA).contains(QStringLiteral("anonymous %1").arg(id)));
    QCOMPARE(failure(remove(wren, kAccountA)), tl::TL_errorBadRequest::kTypeId);
}

// The notification settings an account changed come back at its next sign-in,
// the account-wide ones and the per-peer ones; a reset clears them; the other
// account's stay its own.
void TestDemoWorld::notifySettingsBackAtSignIn()
{
    const auto settingsOf = [this](qint32 account) {
        auto answer = client(account).call<tl::account::TLGetNotifySettingsResponse>(
            QSharedPointer<tl::account::TLPGetNotifySettings>::create());
        QStringList out;
        if (!answer->answer)
            return QStringList{QStringLiteral("failed")};
        const auto* response = answer->answer->asGetNotifySettingsResponse();
        for (const auto& item : response->accountSettings) {
            QString kind = QStringLiteral("other");
            QSharedPointer<tl::TLNotifySettingState> state;
            if (const auto* chats = item->asAccountNotifySettingsChats()) {
                kind = QStringLiteral("chats");
                state = chats->state;
            } else if (const auto* channels = item->asAccountNotifySettingsChannels()) {
                kind = QStringLiteral("channels");
                state = channels->state;
            }
            out.append(kind + (state && state->asNotifySettingStateDisabled()
                                   ? QStringLiteral(" off")
                                   : QStringLiteral(" on")));
        }
        for (const auto& item : response->userSettings) {
            const auto* settings = item->asUserNotifySettings();
            const auto* peer = settings->peer->asNotifyPeer();
            out.append(QStringLiteral("user %1%2")
                           .arg(peer ? userOf(peer->peer) : 0)
                           .arg(settings->state->asNotifySettingStateMuted()
                                    ? QStringLiteral(" muted")
                                    : QString()));
        }
        return out;
    };
    const auto accountWide = [](bool chats, bool on) {
        const auto state = on ? QSharedPointer<tl::TLNotifySettingState>(
                                    QSharedPointer<tl::TL_notifySettingStateEnabled>::create(
                                        tl::core::TLBool(true)))
                              : QSharedPointer<tl::TLNotifySettingState>(
                                    QSharedPointer<tl::TL_notifySettingStateDisabled>::create(
                                        tl::core::TLBool(false)));
        QSharedPointer<tl::TLAccountNotifySettings> settings;
        if (chats)
            settings = QSharedPointer<tl::TL_accountNotifySettingsChats>::create(state);
        else
            settings = QSharedPointer<tl::TL_accountNotifySettingsChannels>::create(state);
        return QSharedPointer<tl::account::TLPUpdateAccountNotifySettings>::create(settings);
    };

    QCOMPARE(settingsOf(kAccountA), QStringList());
    QVERIFY(rig_->a.call<tl::RVLVoid>(accountWide(true, false))->answer);
    QVERIFY(rig_->a.call<tl::RVLVoid>(accountWide(false, false))->answer);
    // The last word on a kind counts.
    QVERIFY(rig_->a.call<tl::RVLVoid>(accountWide(true, true))->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPUpdateUserNotifySettings>::create(
                                       QSharedPointer<tl::TL_notifyPeer>::create(
                                           QSharedPointer<tl::TL_peerUser>::create(TLint(kUserB))),
                                       QSharedPointer<tl::TL_notifySettingStateMuted>::create(
                                           TLint(kNow + 3600), tl::core::TLBool(true))),
                                   token(kAccountA))
                ->answer);
    QCOMPARE(settingsOf(kAccountA), (QStringList{"chats on", "channels off",
                                                 QStringLiteral("user %1 muted").arg(kUserB)}));
    QCOMPARE(settingsOf(kAccountB), QStringList());
    // The chat list brings the own settings of its chats along.
    const auto listedSettings = [this](qint32 account) {
        const auto list = listOf(account);
        if (!list || !list->asConversations())
            return QStringList{QStringLiteral("failed")};
        QStringList out;
        for (const auto& item : list->asConversations()->notifySettings) {
            const auto* settings = item->asUserNotifySettings();
            const auto* peer = settings ? settings->peer->asNotifyPeer() : nullptr;
            out.append(QStringLiteral("user %1").arg(peer ? userOf(peer->peer) : 0));
        }
        return out;
    };
    QCOMPARE(listedSettings(kAccountA), QStringList{QStringLiteral("user %1").arg(kUserB)});
    QCOMPARE(listedSettings(kAccountB), QStringList());

    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::account::TLPResetAccountNotifySettings>::create())
            ->answer);
    QCOMPARE(settingsOf(kAccountA), QStringList{QStringLiteral("user %1 muted").arg(kUserB)});
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::users::TLPResetUserNotifySettings>::create(),
                                   token(kAccountA))
                ->answer);
    QCOMPARE(settingsOf(kAccountA), QStringList());
}

// A channel made by an account: its creator's alone at first, the members it
// adds hear of it and get it in their lists; a member leaves it, and only
// its creator deletes it, every member told. A public one needs a free
// alias.
void TestDemoWorld::newChannelOfItsCreator()
{
    const auto create = [this](const char* title, bool isPrivate, const char* alias) {
        return rig_->a.call<tl::conversation::TLCreateChannelResponse>(
            QSharedPointer<tl::conversation::TLPCreateChannel>::create(
                TLstring(title), TLstring("Who eats when."), tl::core::TLBool(isPrivate),
                TLstring(alias), tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
            token(kAccountA));
    };
    const auto named = [](const QSharedPointer<UpdateRecorder>& pushes,
                          qint32 id) -> const tl::TL_channel* {
        for (const auto& channel : pushes->named.constLast()->asMentionedUserEntities()->channels) {
            if (channel->asChannel() && channel->asChannel()->id.value == id)
                return channel->asChannel();
        }
        return nullptr;
    };
    auto made = create("Lunch Crew", false, "lunchcrew");
    QVERIFY(made->answer);
    QCOMPARE(made->answer->asCreateChannelResponse()->channelId.value, 421);
    const auto lunch = QSharedPointer<tl::TL_inputPeerChannel>::create(
        TLint(421), made->answer->asCreateChannelResponse()->accessHash);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    const auto* opening =
        pushesA_->updates[0]->asUserUpdateNewMessage()->message->asMessageService();
    QVERIFY(opening && opening->action->asMessageActionChannelCreate());
    QCOMPARE(opening->toId->asPeerChannel()->channelId.value, 421);
    const auto* record = named(pushesA_, 421);
    QVERIFY(record);
    QVERIFY(record->role->asRoleCreator());
    QCOMPARE(textOf(record->alias), QStringLiteral("lunchcrew"));
    QCOMPARE(record->participantsCount.value, 1);
    QVERIFY(chatsOf(kAccountA).contains(QStringLiteral("channel 421")));
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("channel 421")));
    // The alias is taken now, by the channel.
    auto again = create("Lunch Crew 2", false, "LunchCrew");
    QVERIFY(again->done && again->failed && again->error.tlError());
    QCOMPARE(again->error.tlError()->typeId(), tl::TL_errorBadRequestAliasOccupied::kTypeId);

    // Its creator adds the other account; both hear of it.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
    users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(lunch, users),
                    token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* added =
            pushes->updates.constLast()->asUserUpdateNewMessage()->message->asMessageService();
        QVERIFY(added && added->action->asMessageActionChatAddUsers());
        QCOMPARE(named(pushes, 421)->participantsCount.value, 2);
    }
    QVERIFY(named(pushesB_, 421)->role->asRoleRegular());
    QVERIFY(chatsOf(kAccountB).contains(QStringLiteral("channel 421")));
    // Its full record lists its members for both, the creator first and as
    // its only staff.
    for (const qint32 account : {kAccountA, kAccountB}) {
        auto full = client(account).call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(lunch, TLint(0)),
            token(account));
        QVERIFY(full->answer && full->answer->asConversationFullChannel());
        const auto* channel = full->answer->asConversationFullChannel();
        QCOMPARE(channel->participants.size(), 2);
        QCOMPARE(channel->participants.at(0)->asChatParticipantCreator()->userId.value, kUserA);
        QCOMPARE(channel->participants.at(1)->asChatParticipant()->userId.value, kUserB);
        QCOMPARE(channel->participants.at(1)->asChatParticipant()->inviterId.value, kUserA);
        QCOMPARE(channel->admins.size(), 1);
        QCOMPARE(channel->admins.at(0)->asChatParticipantCreator()->userId.value, kUserA);
    }
    // Only its creator makes the member an administrator; both hear of it,
    // and the member's record and the staff say so.
    const auto staff = [this, lunch](qint32 account) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> member;
        member.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPUpdateConversationStaff>::create(
                lunch, member, QSharedPointer<tl::TL_inputRoleAdmin>::create()),
            token(account));
    };
    auto notAllowed = staff(kAccountB);
    QVERIFY(notAllowed->done && notAllowed->failed && notAllowed->error.tlError());
    QCOMPARE(notAllowed->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    QVERIFY(staff(kAccountA)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* granted =
        pushesB_->updates.constLast()->asUserUpdateNewMessage()->message->asMessageService();
    QVERIFY(granted && granted->action->asMessageActionConversationAddAdmins());
    QVERIFY(named(pushesB_, 421)->role->asRoleAdmin());
    QVERIFY(named(pushesA_, 421)->role->asRoleCreator());
    auto full = rig_->a.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(lunch, TLint(0)),
        token(kAccountA));
    QVERIFY(full->answer && full->answer->asConversationFullChannel());
    const auto& admins = full->answer->asConversationFullChannel()->admins;
    QCOMPARE(admins.size(), 2);
    QCOMPARE(admins.at(1)->asChatParticipantAdmin()->userId.value, kUserB);
    // Only its creator deletes it.
    const auto remove = [this, lunch](qint32 account) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPDeleteChannel>::create(lunch), token(account));
    };
    auto refused = remove(kAccountB);
    QVERIFY(refused->done && refused->failed && refused->error.tlError());
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);

    // The member leaves; the creator deletes it and is told.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                                       lunch, TLint(2), tl::core::TLBool(false)),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    QVERIFY(pushesB_->updates[2]->asUserUpdateConversationRole());
    QVERIFY(pushesB_->updates[3]->asUserUpdateDeleteConversation());
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("channel 421")));
    QVERIFY(remove(kAccountA)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QCOMPARE(pushesA_->updates[3]->asUserUpdateChannelDeleted()->channelId.value, 421);
    QCOMPARE(pushesB_->updates.size(), 4);
    QVERIFY(!chatsOf(kAccountA).contains(QStringLiteral("channel 421")));

    // A private one needs no alias; the deleted channel's alias is free again.
    auto closed = create("Quiet Room", true, "");
    QVERIFY(closed->answer);
    QCOMPARE(closed->answer->asCreateChannelResponse()->channelId.value, 422);
    QVERIFY(create("Lunch Crew", false, "lunchcrew")->answer);
}

// A large tryout's group and channel: thousands of members, each full record
// within one packet, the members found by name, and a colleague its creator
// adds to the channel listed among them once.
void TestDemoWorld::crowdGroupAndChannel()
{
    world_->gatherCrowd(20000, 0);
    const QStringList chats = chatsOf(kAccountA);
    QVERIFY(chats.contains(QStringLiteral("chat 391")));
    QVERIFY(chats.contains(QStringLiteral("channel 491")));
    const auto full = [this](const QSharedPointer<tl::TLInputPeer>& peer) {
        return rig_->a.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(peer, TLint(0)),
            token(kAccountA));
    };
    const auto town = full(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(391)));
    QVERIFY(town->answer && town->answer->asConversationFullChat());
    const auto* group = town->answer->asConversationFullChat();
    // At most 8000 more than the accounts.
    QCOMPARE(group->participants.size(), 8002);
    QVERIFY(group->users.size() >= 8000);

    const auto hands = QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(491), TLlong(7));
    const auto members = [&] {
        QList<qint32> ids;
        auto answer = full(hands);
        if (!answer->answer || !answer->answer->asConversationFullChannel())
            return QList<qint32>{-1};
        for (const auto& member : answer->answer->asConversationFullChannel()->participants)
            ids.append(member->userId.value);
        return ids;
    };
    const QList<qint32> before = members();
    QCOMPARE(before.size(), 8002);
    QVERIFY(!before.contains(kClara));

    auto found = rig_->a.call<tl::search::TLSearchUsersResponse>(
        QSharedPointer<tl::search::TLPSearchUsers>::create(TLstring("Greta Adler 7"), TLint(5),
                                                           TLint(0)),
        token(kAccountA));
    QVERIFY(found->answer && found->answer->asSearchUsersResponse());
    QVERIFY(!found->answer->asSearchUsersResponse()->users.isEmpty());
    QVERIFY(before.contains(found->answer->asSearchUsersResponse()->users.at(0)->id_.value));

    for (int round = 0; round < 2; ++round) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kClara), TLlong(0)));
        QVERIFY(
            rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(hands, users),
                    token(kAccountA))
                ->done);
    }
    const QList<qint32> after = members();
    QCOMPARE(after.size(), 8003);
    QCOMPARE(after.count(kClara), 1);
}

// In a large tryout the crowd reads what an account writes in its group, a
// wave of it at a time: the author hears its outbox read, and the message's
// status lists ever more readers, each with the record of who they are.
void TestDemoWorld::crowdReadsTheAccountsMessage()
{
    world_->gatherCrowd(300, 20);
    const auto town = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(391));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(textMessage(town, QStringLiteral("Hello, town"), 783),
                                   token(kAccountA))
                ->answer);
    qint32 id = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& update : std::as_const(pushesA_->updates)) {
                const auto* added = update->asUserUpdateNewMessage();
                const auto* message = added ? added->message->asMessage() : nullptr;
                if (message && textOf(message->message->text) == QLatin1String("Hello, town"))
                    id = message->id.value;
            }
            return id != 0;
        }(),
        kWait);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& update : std::as_const(pushesA_->updates)) {
                const auto* read = update->asUserUpdateReadHistory();
                const auto* chat = read && read->peer ? read->peer->asPeerChat() : nullptr;
                if (chat && chat->chatId.value == 391 && read->readUntil.value == id)
                    return true;
            }
            return false;
        }(),
        kWait);
    const auto statusOf = [&] {
        return rig_->a.call<tl::messages::TLMessageReadStatus>(
            QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(town, TLint(id)),
            token(kAccountA));
    };
    // Every one of the crowd in the end; the accounts have not read it.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            const auto status = statusOf();
            return status->answer ? status->answer->readBy.size() : -1;
        }(),
        300, kWait);
    const auto status = statusOf();
    const auto* named = status->answer && status->answer->mentionedUserEntities
                            ? status->answer->mentionedUserEntities->asMentionedUserEntities()
                            : nullptr;
    QVERIFY(named);
    QSet<qint32> known;
    for (const auto& user : named->users)
        known.insert(user->id_.value);
    for (const auto& reader : status->answer->readBy) {
        const qint32 who = reader->asCorvantoUserId()->id.value;
        QVERIFY2(known.contains(who), qPrintable(QString::number(who)));
        QVERIFY(who != kUserA && who != kUserB);
    }
}

// A public channel made here is read and joined by another account from
// its link, a private one not; its creator gives it a photo, which reaches
// its members and stays in its record, and a regular member may not.
void TestDemoWorld::newChannelReadJoinedAndPictured()
{
    namespace cv = tl::conversation;
    const auto create = [this](const char* title, bool isPrivate, const char* alias) {
        auto made = rig_->a.call<cv::TLCreateChannelResponse>(
            QSharedPointer<cv::TLPCreateChannel>::create(
                TLstring(title), TLstring("Tides and quays."), tl::core::TLBool(isPrivate),
                TLstring(alias), tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
            token(kAccountA));
        const auto* answer = made->answer ? made->answer->asCreateChannelResponse() : nullptr;
        return answer ? QSharedPointer<tl::TL_inputPeerChannel>::create(answer->channelId,
                                                                        answer->accessHash)
                      : QSharedPointer<tl::TL_inputPeerChannel>();
    };
    const auto errorOf = [](const auto& answer) -> quint32 {
        return answer->failed && answer->error.tlError() ? answer->error.tlError()->typeId() : 0;
    };
    const auto newest = [this](qint32 account, const QSharedPointer<tl::TLInputPeer>& peer) {
        auto page = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(peer, TLint(0), TLint(100)),
            token(account));
        return page->answer ? int(page->answer->messages.size()) : -1;
    };
    const auto joinAs = [this](qint32 account, const QSharedPointer<tl::TLInputPeer>& peer) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> self;
        self.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<cv::TLPAddConversationUsers>::create(peer, self), token(account));
    };
    const auto open = create("Tide Notes", false, "tidenotes");
    const auto closed = create("Quiet Quay", true, "");
    QVERIFY(open && closed);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);

    // The outsider reads the public one, not the private one, and joins
    // only the public one.
    QCOMPARE(newest(kAccountB, open), 1);
    QCOMPARE(newest(kAccountB, closed), 0);
    QCOMPARE(errorOf(joinAs(kAccountB, closed)), tl::TL_errorBadRequest::kTypeId);
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("channel %1").arg(open->channelId.value)));
    QVERIFY(joinAs(kAccountB, open)->answer);
    QTRY_VERIFY_WITH_TIMEOUT(!pushesB_->updates.isEmpty(), kWait);
    const auto* role = pushesB_->updates[0]->asUserUpdateConversationRole();
    QVERIFY(role && role->role->asRoleRegular());
    QVERIFY(chatsOf(kAccountB).contains(QStringLiteral("channel %1").arg(open->channelId.value)));
    const qsizetype joinedB = pushesB_->updates.size();
    const qsizetype beforeA = pushesA_->updates.size();

    // The creator's photo reaches both; the member's is refused.
    QVERIFY(uploadAsFirst(5252, QByteArray(2000, 'c')));
    const auto change = [this, &open](qint32 account) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<cv::TLPEditConversationPhoto>::create(
                open, inputPhoto(5252, "tides.jpg"),
                QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
            token(account));
    };
    QCOMPARE(errorOf(change(kAccountB)), tl::TL_errorForbidden::kTypeId);
    QVERIFY(change(kAccountA)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), beforeA + 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), joinedB + 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* message =
            pushes->updates.constLast()->asUserUpdateNewMessage()->message->asMessageService();
        QVERIFY(message && message->toId->asPeerChannel());
        QCOMPARE(message->toId->asPeerChannel()->channelId.value, open->channelId.value);
        const auto* action = message->action->asMessageActionConversationEditPhoto();
        QVERIFY(action && action->photo->asPhoto());
        QCOMPARE(action->photo->asPhoto()->id.value, quint64(5252));
    }
    auto full = rig_->b.call<cv::TLConversationFull>(
        QSharedPointer<cv::TLPGetFullConversation>::create(open, TLint(0)), token(kAccountB));
    QVERIFY(full->answer && full->answer->asConversationFullChannel());
    const auto* record = full->answer->asConversationFullChannel()->basicInfo->asChannel();
    QVERIFY(record && record->photo->asPhoto());
    QCOMPARE(record->photo->asPhoto()->id.value, quint64(5252));
}

// A member joining or leaving a channel changes the count that its other
// members show, with the channel's new version; the joiner and the leaver
// have theirs with their role.
void TestDemoWorld::channelMemberCountReachesItsMembers()
{
    namespace cv = tl::conversation;
    auto made = rig_->a.call<cv::TLCreateChannelResponse>(
        QSharedPointer<cv::TLPCreateChannel>::create(
            TLstring("Tide Notes"), TLstring("Tides and quays."), tl::core::TLBool(false),
            TLstring("tidenotes"), tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
        token(kAccountA));
    const auto* created = made->answer ? made->answer->asCreateChannelResponse() : nullptr;
    QVERIFY(created);
    const auto open =
        QSharedPointer<tl::TL_inputPeerChannel>::create(created->channelId, created->accessHash);
    const auto counts = [](const UpdateRecorder& pushes) {
        QStringList out;
        for (const auto& [useq, update] : pushes.transients) {
            if (const auto* count = update->asTransientUpdateChannelParticipantsCount())
                out << QStringLiteral("%1 of %2 at %3")
                           .arg(count->channelId.value)
                           .arg(count->participantsCount.value)
                           .arg(count->version.value);
        }
        return out.join(QStringLiteral("; "));
    };
    const auto version = [this, &open](qint32 account) {
        auto full = client(account).call<cv::TLConversationFull>(
            QSharedPointer<cv::TLPGetFullConversation>::create(open, TLint(0)), token(account));
        const auto* channel =
            full->answer && full->answer->asConversationFullChannel()
                ? full->answer->asConversationFullChannel()->basicInfo->asChannel()
                : nullptr;
        return channel ? channel->version.value : -1;
    };
    const qint32 id = open->channelId.value;

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> self;
    self.append(QSharedPointer<tl::TL_inputUserSelf>::create());
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<cv::TLPAddConversationUsers>::create(open, self),
                                   token(kAccountB))
                ->answer);
    const QString joined = QStringLiteral("%1 of 2 at %2").arg(id).arg(version(kAccountA));
    QTRY_COMPARE_WITH_TIMEOUT(counts(*pushesA_), joined, kWait);
    QCOMPARE(counts(*pushesB_), QString());

    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<cv::TLPDeleteConversation>::create(
                                       open, TLint(0), tl::core::TLBool(false)),
                                   token(kAccountB))
                ->answer);
    const QString left = QStringLiteral("%1 of 1 at %2").arg(id).arg(version(kAccountA));
    QTRY_COMPARE_WITH_TIMEOUT(counts(*pushesA_), joined + QStringLiteral("; ") + left, kWait);
    QCOMPARE(counts(*pushesB_), QString());
}

// The organisation lets its users edit their profiles; a new name and
// profile text reach every account, the name not where the other account
// gave its own.
void TestDemoWorld::ownProfileReachesEveryAccount()
{
    auto current =
        rig_->a.call<tl::TLAccount>(QSharedPointer<tl::account::TLPGetCurrentAccount>::create());
    QVERIFY(current->answer && current->answer->asAccount());
    const auto& joined = current->answer->asAccount()->joinedOrganizations;
    QCOMPARE(joined.size(), 1);
    QVERIFY(joined[0]->asOrganization()->editableProfiles.value);

    const auto edit = [this](const char* first, const char* last, const char* about) {
        return rig_->a.call<tl::TLUser>(
            QSharedPointer<tl::users::TLPEditUserInfo>::create(
                QSharedPointer<tl::TL_inputUserInfo>::create(
                    TLstring(first), TLstring(last), QSharedPointer<tl::TL_genderFemale>::create(),
                    QSharedPointer<tl::TL_dateTimeEmpty>::create(), TLstring("DE"), TLstring(""),
                    TLstring(about), TLstring("Engineer"), TLstring(""))),
            token(kAccountA));
    };
    const auto nameOf = [](const QSharedPointer<tl::TLUser>& user) {
        const auto* named = dynamic_cast<const tl::TLNonEmptyUser*>(user.data());
        return named ? textOf(named->firstName()) + QLatin1Char(' ') + textOf(named->lastName())
                     : QStringLiteral("none");
    };
    const auto edited = edit(" Annika ", "Berg-Lund", "Back on Monday");
    QVERIFY(edited->answer && edited->answer->asUser());
    QCOMPARE(edited->answer->asUser()->id_.value, kUserA);
    QCOMPARE(nameOf(edited->answer), QStringLiteral("Annika Berg-Lund"));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    for (const auto& update : {pushesA_->updates[0], pushesB_->updates[0]}) {
        const auto* changed = update->asUserUpdateUserInfo();
        QVERIFY(changed);
        QCOMPARE(changed->userId.value, kUserA);
        const auto* info = changed->info->asUserInfo();
        QVERIFY(info);
        QCOMPARE(textOf(info->realFirstName), QStringLiteral("Annika"));
        QCOMPARE(textOf(info->realLastName), QStringLiteral("Berg-Lund"));
        QCOMPARE(textOf(info->about), QStringLiteral("Back on Monday"));
        QCOMPARE(textOf(info->title), QStringLiteral("Engineer"));
    }
    const auto* renamed = pushesB_->updates[1]->asUserUpdateEditContact();
    QVERIFY(renamed);
    QCOMPARE(renamed->userId.value, kUserA);
    QCOMPARE(textOf(renamed->firstName) + QLatin1Char(' ') + textOf(renamed->lastName),
             QStringLiteral("Annika Berg-Lund"));
    QCOMPARE(nameOf(contact(kAccountB, kUserA)), QStringLiteral("Annika Berg-Lund"));
    // The own user of the sign-in carries the new name too.
    auto full = rig_->a.call<tl::TLUserFull>(QSharedPointer<tl::users::TLPGetFullUser>::create(
                                                 QSharedPointer<tl::TL_inputUserSelf>::create()),
                                             token(kAccountA));
    QVERIFY(full->answer && full->answer->asUserFull());
    QCOMPARE(nameOf(full->answer->asUserFull()->user), QStringLiteral("Annika Berg-Lund"));
    const auto* ownInfo = full->answer->asUserFull()->info->asUserInfo();
    QVERIFY(ownInfo);
    QCOMPARE(textOf(ownInfo->realFirstName), QStringLiteral("Annika"));
    // The whole profile as saved: the editor opened again fills in from it.
    QCOMPARE(textOf(ownInfo->about), QStringLiteral("Back on Monday"));
    QCOMPARE(textOf(ownInfo->title), QStringLiteral("Engineer"));
    QCOMPARE(textOf(ownInfo->country), QStringLiteral("DE"));

    QVERIFY(edit(" ", "Berg", "")->failed);
    QCOMPARE(nameOf(contact(kAccountB, kUserA)), QStringLiteral("Annika Berg-Lund"));

    // A name the other account gave stays.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tl::contacts::TLPEditContact>::create(
                                       TLint(kUserA), TLstring("Boss"), TLstring("")),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QVERIFY(edit("Anna", "Berg", "")->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 4, kWait);
    QVERIFY(pushesB_->updates[3]->asUserUpdateUserInfo());
    QCOMPARE(nameOf(contact(kAccountB, kUserA)), QStringLiteral("Boss "));
    QCOMPARE(pushesB_->updates.size(), 4);
}

// An uploaded profile photo, in the full and the avatar sizes, and its
// removal reach every account and the account's user record.
void TestDemoWorld::ownPhotoReachesEveryAccount()
{
    QVERIFY(uploadAsFirst(5252, QByteArray(2500, 'q')));
    const auto change = [this](quint64 fileId) {
        const QSharedPointer<tl::TLInputPhoto> photo = inputPhoto(fileId, "me.jpg");
        return rig_->a.call<tl::TLPhoto>(
            QSharedPointer<tl::photos::TLPEditProfilePhoto>::create(
                photo, QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
            token(kAccountA));
    };
    const auto photoOf = [this](qint32 account) -> qint64 {
        const auto user = contact(account, kUserA);
        if (!user)
            return -1;
        const auto* photo = user->asUser()->photo->asPhoto();
        return photo ? qint64(photo->id.value) : 0;
    };
    // The own full user, as a new sign-in of the account asks for it.
    const auto ownPhoto = [this]() -> qint64 {
        auto full =
            rig_->a.call<tl::TLUserFull>(QSharedPointer<tl::users::TLPGetFullUser>::create(
                                             QSharedPointer<tl::TL_inputUserSelf>::create()),
                                         token(kAccountA));
        const auto* self = full->answer && full->answer->asUserFull()
                               ? full->answer->asUserFull()->user->asUserSelf()
                               : nullptr;
        if (!self || !self->photo)
            return -1;
        const auto* photo = self->photo->asPhoto();
        return photo ? qint64(photo->id.value) : 0;
    };
    QCOMPARE(photoOf(kAccountB), qint64(0));
    QCOMPARE(ownPhoto(), qint64(0));
    // A file never uploaded and a photo of the library are refused.
    QVERIFY(change(6363)->failed);
    QVERIFY(
        rig_->a
            .call<tl::TLPhoto>(QSharedPointer<tl::photos::TLPEditProfilePhoto>::create(
                                   QSharedPointer<tl::TL_inputPhoto>::create(TLlong(1), TLlong(2)),
                                   QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
                               token(kAccountA))
            ->failed);
    QCOMPARE(pushesB_->updates.size(), 0);

    const auto set = change(5252);
    QVERIFY(set->answer && set->answer->asPhoto());
    QStringList letters;
    for (const auto& size : set->answer->asPhoto()->sizes)
        letters.append(textOf(size->asPhotoSize()->type));
    QCOMPARE(letters, QStringList({"x", "a", "b", "c", "d"}));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* changed = pushes->updates[0]->asUserUpdateUserPhoto();
        QVERIFY(changed);
        QCOMPARE(changed->userId.value, kUserA);
        const auto* photo = changed->photo->asPhoto();
        QVERIFY(photo);
        QCOMPARE(photo->id.value, quint64(5252));
        QCOMPARE(photo->sizes.size(), 5);
        QCOMPARE(photo->sizes[1]->asPhotoSize()->size.value, 2500);
    }
    QCOMPARE(photoOf(kAccountB), qint64(5252));
    QCOMPARE(ownPhoto(), qint64(5252));

    const auto removed = change(0);
    QVERIFY(removed->answer && removed->answer->asPhotoEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    const auto* gone = pushesB_->updates[1]->asUserUpdateUserPhoto();
    QVERIFY(gone && gone->photo->asPhotoEmpty());
    QCOMPARE(photoOf(kAccountB), qint64(0));
    QCOMPARE(ownPhoto(), qint64(0));
}

// "All members are admins" and a member made administrator and back reach
// both accounts as service messages of the group; once not all members are
// administrators, only an administrator manages it.
void TestDemoWorld::groupAdminsReachEveryMember()
{
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301));
    const auto democracy = [this, &group](qint32 account, bool on) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPEditChatDemocracy>::create(group,
                                                                           tl::core::TLBool(on)),
            token(account));
    };
    const auto staff = [this, &group](qint32 account, qint32 userId, bool admin) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(userId), TLlong(0)));
        QSharedPointer<tl::TLInputRole> role;
        if (admin)
            role = QSharedPointer<tl::TL_inputRoleAdmin>::create();
        else
            role = QSharedPointer<tl::TL_inputRoleRegular>::create();
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPUpdateConversationStaff>::create(group, users,
                                                                                 role),
            token(account));
    };
    // The group as the account sees it: all admins or not, its own role.
    const auto seen = [this, &group](qint32 account) {
        auto full = client(account).call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
            token(account));
        const auto* chat = full->answer && full->answer->asConversationFullChat()
                               ? full->answer->asConversationFullChat()->basicInfo->asChatPrivate()
                               : nullptr;
        if (!chat)
            return QStringLiteral("none");
        return QStringLiteral("%1 %2")
            .arg(chat->democracy.value)
            .arg(chat->role()->asRoleAdmin()     ? "admin"
                 : chat->role()->asRoleRegular() ? "regular"
                                                 : "other");
    };
    const auto action = [](const QSharedPointer<up::TLUserUpdate>& update) {
        const auto* added = update->asUserUpdateNewMessage();
        const auto* service = added ? added->message->asMessageService() : nullptr;
        return service && service->toId->asPeerChat() &&
                       service->toId->asPeerChat()->chatId.value == 301
                   ? service->action
                   : QSharedPointer<tl::TLMessageAction>();
    };
    QCOMPARE(seen(kAccountB), QStringLiteral("1 regular"));
    // Unchanged: nothing to tell.
    QVERIFY(democracy(kAccountA, true)->answer);
    QVERIFY(staff(kAccountA, kUserB, true)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    qint32 version = 0;
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto made = action(pushes->updates[0]);
        QVERIFY(made);
        const auto* admins = made->asMessageActionConversationAddAdmins();
        QVERIFY(admins);
        QCOMPARE(admins->participants.size(), 1);
        QVERIFY(admins->participants[0]->asChatParticipantAdmin());
        QCOMPARE(admins->participants[0]->userId.value, kUserB);
        version = admins->version.value;
    }
    QCOMPARE(seen(kAccountB), QStringLiteral("1 admin"));

    QVERIFY(democracy(kAccountB, false)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto made = action(pushes->updates[1]);
        QVERIFY(made);
        const auto* changed = made->asMessageActionChatEditDemocracy();
        QVERIFY(changed);
        QVERIFY(!changed->democracy.value);
        QCOMPARE(changed->version.value, version + 1);
    }
    QCOMPARE(seen(kAccountA), QStringLiteral("0 regular"));
    // A regular member no longer manages the group.
    QCOMPARE(democracy(kAccountA, true)->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(staff(kAccountA, kUserB, false)->error.tlError()->typeId(),
             tl::TL_errorForbidden::kTypeId);
    // Not a member, no such user.
    QVERIFY(staff(kAccountB, 9999, true)->failed);
    QVERIFY(staff(kAccountB, 60, true)->failed);

    QVERIFY(staff(kAccountB, kUserB, false)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto made = action(pushes->updates[2]);
        QVERIFY(made);
        const auto* taken = made->asMessageActionConversationDeleteAdmins();
        QVERIFY(taken);
        QCOMPARE(taken->participants.size(), 1);
        QVERIFY(taken->participants[0]->asChatParticipant());
        QCOMPARE(taken->participants[0]->userId.value, kUserB);
        QCOMPARE(taken->version.value, version + 2);
    }
    QCOMPARE(seen(kAccountB), QStringLiteral("0 regular"));
    QCOMPARE(pushesA_->updates.size(), 3);
}

// Once not all members are admins, a regular member neither adds to the
// group, removes another from it, renews its join link, renames it nor
// changes its photo; made an administrator it does all of them. It may
// always remove itself.
void TestDemoWorld::groupMembersByItsManagers_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("add") << QStringLiteral("add");
    QTest::newRow("remove") << QStringLiteral("remove");
    QTest::newRow("renew link") << QStringLiteral("renew");
    QTest::newRow("rename") << QStringLiteral("rename");
    QTest::newRow("photo") << QStringLiteral("photo");
    QTest::newRow("remove itself") << QStringLiteral("leave");
}

void TestDemoWorld::groupMembersByItsManagers()
{
    QFETCH(QString, action);
    auto made = createGroup(QStringLiteral("Rights"), {kUserB, kClara});
    QVERIFY(made->answer && made->answer->chat->asChatPrivate());
    const qint32 id = made->answer->chat->asChatPrivate()->id().value;
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(id));
    const auto users = [](qint32 userId) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> list;
        list.append(QSharedPointer<tl::TL_inputUser>::create(TLint(userId), TLlong(0)));
        return list;
    };
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPEditChatDemocracy>::create(
                                       group, tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    // "" when the answer came, else its error.
    const auto outcome = [](const auto& answer) -> QString {
        if (!answer->done)
            return QStringLiteral("no answer");
        if (!answer->failed)
            return QString();
        return answer->error.tlError() ? QString::number(answer->error.tlError()->typeId(), 16)
                                       : QStringLiteral("failed");
    };
    // The second account's try.
    const auto attempt = [&]() -> QString {
        if (action == QLatin1String("renew"))
            return outcome(rig_->b.call<tl::conversation::TLUpdateChatInvitationTokenResponse>(
                QSharedPointer<tl::conversation::TLPUpdateChatInvitationToken>::create(TLint(id)),
                token(kAccountB)));
        QSharedPointer<tl::TLRequest> request;
        if (action == QLatin1String("rename"))
            request = QSharedPointer<tl::conversation::TLPEditConversationTitle>::create(
                group, TLstring("Wrongs"));
        else if (action == QLatin1String("photo"))
            request = QSharedPointer<tl::conversation::TLPEditConversationPhoto>::create(
                group, inputPhoto(0, ""), QSharedPointer<tl::TL_inputPhotoCropAuto>::create());
        else if (action == QLatin1String("add"))
            request = QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(
                group, users(kDavid));
        else
            request = QSharedPointer<tl::conversation::TLPDeleteConversationUsers>::create(
                group, users(action == QLatin1String("leave") ? kUserB : kClara));
        return outcome(rig_->b.call<tl::RVLVoid>(request, token(kAccountB)));
    };
    // The members the first account sees.
    const auto members = [&] {
        auto full = rig_->a.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
            token(kAccountA));
        QList<qint32> ids;
        if (full->answer && full->answer->asConversationFullChat()) {
            for (const auto& member : full->answer->asConversationFullChat()->participants)
                ids.append(member->userId.value);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The title and how many new titles and photos of the group it heard of,
    // as the first account sees them.
    const auto titled = [&] {
        int edits = 0;
        for (const auto& update : pushesA_->updates) {
            const auto* added = update ? update->asUserUpdateNewMessage() : nullptr;
            const auto* service = added ? added->message->asMessageService() : nullptr;
            if (service && service->toId->asPeerChat() &&
                service->toId->asPeerChat()->chatId.value == id &&
                (service->action->asMessageActionConversationEditTitle() ||
                 service->action->asMessageActionConversationEditPhoto()))
                ++edits;
        }
        auto full = rig_->a.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
            token(kAccountA));
        const auto* chat = full->answer && full->answer->asConversationFullChat()
                               ? full->answer->asConversationFullChat()->basicInfo->asChatPrivate()
                               : nullptr;
        return QStringLiteral("%1 %2")
            .arg(chat ? textOf(chat->title()) : QStringLiteral("none"))
            .arg(edits);
    };
    const QList<qint32> before = members();
    QCOMPARE(before.size(), 3);
    if (action == QLatin1String("leave")) {
        QCOMPARE(attempt(), QString());
        QVERIFY(!members().contains(kUserB));
        return;
    }
    QCOMPARE(attempt(), QString::number(tl::TL_errorForbidden::kTypeId, 16));
    QCOMPARE(members(), before);
    QCOMPARE(titled(), QStringLiteral("Rights 0"));

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> promoted = users(kUserB);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::conversation::TLPUpdateConversationStaff>::create(
                        group, promoted, QSharedPointer<tl::TL_inputRoleAdmin>::create()),
                    token(kAccountA))
                ->answer);
    QCOMPARE(attempt(), QString());
    if (action == QLatin1String("rename"))
        QTRY_COMPARE_WITH_TIMEOUT(titled(), QStringLiteral("Wrongs 1"), kWait);
    else if (action == QLatin1String("photo"))
        QTRY_COMPARE_WITH_TIMEOUT(titled(), QStringLiteral("Rights 1"), kWait);
    else if (action == QLatin1String("add"))
        QVERIFY(members().contains(kDavid));
    else if (action == QLatin1String("remove"))
        QVERIFY(!members().contains(kClara));
}

// A member holds the group's join link; once removed, the records it gets
// carry none, so it cannot follow the link back in.
void TestDemoWorld::removedMemberLosesTheJoinLink()
{
    auto made = createGroup(QStringLiteral("Closed circle"), {kUserB, kClara});
    QVERIFY(made->answer && made->answer->chat->asChatPrivate());
    const qint32 id = made->answer->chat->asChatPrivate()->id().value;
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(id));
    // The group's token as the second account's full record gives it.
    const auto tokenOfB = [&]() -> QString {
        auto full = rig_->b.call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
            token(kAccountB));
        const auto* chat = full->answer ? full->answer->asConversationFullChat() : nullptr;
        const auto* record = chat ? chat->basicInfo->asChatPrivate() : nullptr;
        return record ? textOf(record->token) : QStringLiteral("no record");
    };
    QCOMPARE(tokenOfB(), textOf(made->answer->chat->asChatPrivate()->token));

    const int pushed = int(pushesB_->updates.size());
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> usersB;
    usersB.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(
                QSharedPointer<tl::conversation::TLPDeleteConversationUsers>::create(group, usersB),
                token(kAccountA))
            ->answer);
    QTRY_VERIFY_WITH_TIMEOUT(pushesB_->updates.size() > pushed, kWait);
    const tl::TL_chatPrivate* told = nullptr;
    for (const auto& chat : pushesB_->named.constLast()->asMentionedUserEntities()->chats) {
        if (chat->asChatPrivate() && chat->asChatPrivate()->id().value == id)
            told = chat->asChatPrivate();
    }
    QVERIFY(told);
    QVERIFY(told->role()->asRoleOutsider());
    QCOMPARE(textOf(told->token), QString());
    QCOMPARE(tokenOfB(), QString());

    // Given the link again, it looks it up and may follow it; once renewed,
    // the link is nobody's outside the group.
    const QString link = textOf(made->answer->chat->asChatPrivate()->token);
    QVERIFY(rig_->b
                .call<tl::conversation::TLInvitationInfo>(
                    QSharedPointer<tl::conversation::TLPGetInvitationInfo>::create(TLstring(link)),
                    token(kAccountB))
                ->answer);
    QCOMPARE(tokenOfB(), link);
    QVERIFY(
        rig_->a
            .call<tl::conversation::TLUpdateChatInvitationTokenResponse>(
                QSharedPointer<tl::conversation::TLPUpdateChatInvitationToken>::create(TLint(id)),
                token(kAccountA))
            ->answer);
    QCOMPARE(tokenOfB(), QString());
}

// The bot search finds the helper bot by its alias or its name in any
// case, with its commands, stopped for an account that did not start it;
// paging past it finds nothing more.
void TestDemoWorld::botFoundBySearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<QString>("found");
    const QString helper =
        QStringLiteral("70 HelperBot stopped /help /menu /weather /drink /vote; of 1");
    QTest::newRow("alias") << QStringLiteral("helperbot") << 0 << helper;
    QTest::newRow("name") << QStringLiteral("OFFICE hel") << 0 << helper;
    QTest::newRow("part of the alias") << QStringLiteral("Bot") << 0 << helper;
    QTest::newRow("next page") << QStringLiteral("helper") << 1 << QStringLiteral("of 1");
    QTest::newRow("no match") << QStringLiteral("bakery") << 0 << QStringLiteral("of 0");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("of 0");
}

void TestDemoWorld::botFoundBySearch()
{
    QFETCH(QString, query);
    QFETCH(qint32, offset);
    QFETCH(QString, found);
    QCOMPARE(botsFound(kAccountA, query.toUtf8().constData(), offset), found);
}

void TestDemoWorld::businessFoundBySearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("openNow");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<QString>("found");
    const QString bakery =
        QStringLiteral("60 Corner Bakery 31 open Market Street 12; users 60; last");
    const QString none = QStringLiteral("users ; last");
    QTest::newRow("name") << QStringLiteral("corner") << qint64(0) << QString() << false << 0
                          << bakery;
    QTest::newRow("tag") << QStringLiteral("CAKES") << qint64(0) << QString() << false << 0
                         << bakery;
    QTest::newRow("category name")
        << QStringLiteral("bakery") << qint64(0) << QString() << false << 0 << bakery;
    QTest::newRow("no match") << QStringLiteral("dentist") << qint64(0) << QString() << false << 0
                              << none;
    QTest::newRow("empty") << QString() << qint64(0) << QString() << false << 0 << none;
    QTest::newRow("next page") << QStringLiteral("corner") << qint64(0) << QString() << false << 1
                               << none;
    QTest::newRow("its category") << QStringLiteral("corner") << qint64(31) << QString() << false
                                  << 0 << bakery;
    QTest::newRow("another category")
        << QStringLiteral("corner") << qint64(33) << QString() << false << 0 << none;
    QTest::newRow("its city") << QStringLiteral("corner") << qint64(0) << QStringLiteral("berlin")
                              << false << 0 << bakery;
    QTest::newRow("a suggested place")
        << QString() << qint64(0) << QStringLiteral("Berlin, Germany") << false << 0 << bakery;
    QTest::newRow("another city") << QStringLiteral("corner") << qint64(0)
                                  << QStringLiteral("Hamburg") << false << 0 << none;
    QTest::newRow("filter alone") << QString() << qint64(31) << QString() << false << 0 << bakery;
    QTest::newRow("open now alone") << QString() << qint64(0) << QString() << true << 0 << bakery;
    QTest::newRow("open now, no match")
        << QStringLiteral("dentist") << qint64(0) << QString() << true << 0 << none;
}

// The bakery is searchable: it is found by its name, its tags and its
// category's name, and by an advanced search whose category, place and
// opening it meets, with its record beside its card.
void TestDemoWorld::businessFoundBySearch()
{
    QFETCH(QString, query);
    QFETCH(qint64, category);
    QFETCH(QString, place);
    QFETCH(bool, openNow);
    QFETCH(qint32, offset);
    QFETCH(QString, found);
    QCOMPARE(businessesFound(query.toUtf8().constData(), category, place.toUtf8().constData(),
                             openNow, offset),
             found);
}

// Every organisation lists the same business categories, the bakery's
// profile names the first, and the place suggestions start with the typed
// text, page by page.
void TestDemoWorld::businessCategoriesAndPlacesListed()
{
    namespace tb = tl::business;
    auto categories = rig_->a.call<tb::TLBusinessCategoriesResponse>(
        QSharedPointer<tb::TLPGetBusinessCategories>::create(), token(kAccountA));
    QVERIFY(categories->answer && categories->answer->asBusinessCategoriesResponse());
    QStringList names;
    for (const auto& item : categories->answer->asBusinessCategoriesResponse()->businessCategories)
        names.append(QStringLiteral("%1 %2")
                         .arg(qint64(item->asBusinessCategory()->id.value))
                         .arg(textOf(item->asBusinessCategory()->name)));
    QCOMPARE(names,
             (QStringList{QStringLiteral("31 Bakery"), QStringLiteral("32 Coffee shop"),
                          QStringLiteral("33 Bookshop"), QStringLiteral("34 Bicycle repair")}));

    auto profile = rig_->a.call<tb::TLBusinessProfile>(
        QSharedPointer<tb::TLPGetBusinessProfile>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kBakery), TLlong(0))),
        token(kAccountA));
    QVERIFY(profile->answer && profile->answer->asBusinessProfile());
    const auto* info = profile->answer->asBusinessProfile()->info->asBusinessInfo();
    QVERIFY(info);
    QCOMPARE(qint64(info->categoryId.value), qint64(31));
    QVERIFY(info->privacy->asBusinessProfilePrivacy()->searchable.value);

    const auto places = [this](const char* query, qint32 limit, qint32 offset) {
        auto answer = rig_->a.call<tb::TLSuggestLocationResponse>(
            QSharedPointer<tb::TLPSuggestLocation>::create(TLstring(query), TLint(limit),
                                                           TLint(offset)),
            token(kAccountA));
        if (!answer->answer || !answer->answer->asSuggestLocationResponse())
            return QStringLiteral("failed");
        QStringList out;
        const auto* found = answer->answer->asSuggestLocationResponse();
        for (const auto& item : found->locations)
            out.append(textOf(item->asBusinessLocation()->city) + QStringLiteral(", ") +
                       textOf(item->asBusinessLocation()->country));
        out.append(found->moreAvailable.value ? QStringLiteral("more") : QStringLiteral("last"));
        return out.join(QStringLiteral("; "));
    };
    QCOMPARE(places("b", 15, 0), QStringLiteral("Berlin, Germany; Bremen, Germany; last"));
    QCOMPARE(places("GER", 2, 0), QStringLiteral("Berlin, Germany; Bremen, Germany; more"));
    QCOMPARE(places("ger", 2, 2), QStringLiteral("Hamburg, Germany; last"));
    QCOMPARE(places("vie", 15, 0), QStringLiteral("Vienna, Austria; last"));
    QCOMPARE(places("erlin", 15, 0), QStringLiteral("last"));
    QCOMPARE(places("", 15, 0), QStringLiteral("last"));
}

// Starting the bot comes back in the starter's stream alone and shows in
// its records of the bot from then on; starting again changes nothing;
// stopping comes back the same way. A stopped bot keeps what it was sent
// without answering; only the helper bot can be started.
void TestDemoWorld::botStartedThenStopped()
{
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(textMessage(inputUser(kHelperBot), "/help", 5101), token(kAccountA))
            ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QVERIFY(pushesA_->message(0) && pushesA_->message(0)->isOutgoing.value);

    QVERIFY(setBot(kAccountA, true));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 2, kWait);
    const auto* started = pushesA_->updates[1]->asUserUpdateBotStarted();
    QVERIFY(started);
    QCOMPARE(started->organizationId().value, kOrganization);
    QCOMPARE(started->botId.value, kHelperBot);
    QCOMPARE(started->seq().value, 2);
    QVERIFY(botsFound(kAccountA, "helper").startsWith(QLatin1String("70 HelperBot started")));
    QVERIFY(botsFound(kAccountB, "helper").startsWith(QLatin1String("70 HelperBot stopped")));
    // The records of the bot in the account's other answers say so too.
    const auto page = history(kAccountA, kHelperBot, 0, 10);
    QVERIFY(page);
    QString state;
    for (const auto& user : page->mentionedUserEntities->asMentionedUserEntities()->users) {
        if (const auto* bot = user->asUserBot())
            state = bot->state->asBotStateStarted() ? QStringLiteral("started")
                                                    : QStringLiteral("stopped");
    }
    QCOMPARE(state, QStringLiteral("started"));
    QCOMPARE(messagesOf(*page).size(), 1);

    QVERIFY(setBot(kAccountA, true));
    QVERIFY(setBot(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 3, kWait);
    const auto* stopped = pushesA_->updates[2]->asUserUpdateBotStopped();
    QVERIFY(stopped);
    QCOMPARE(stopped->botId.value, kHelperBot);
    QVERIFY(botsFound(kAccountA, "helper").startsWith(QLatin1String("70 HelperBot stopped")));
    QCOMPARE(pushesB_->updates.size(), 0);

    auto unknown = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tl::bot::TLPStartBot>::create(TLint(kClara)), token(kAccountA));
    QVERIFY(unknown->failed);
    QCOMPARE(unknown->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
}

// A spam report about a user of the organisation is taken under a ticket of
// its own, each report a new one; the reporter itself and a user nobody knows
// are not found.
void TestDemoWorld::spamReportTakesTicket()
{
    const auto report = [this](qint32 userId) {
        return rig_->a.call<tl::abuse::TLReportSpamResponse>(
            QSharedPointer<tl::abuse::TLPReportSpam>::create(TLint(userId)), token(kAccountA));
    };
    qint64 tickets[2] = {0, 0};
    for (qint64& ticket : tickets) {
        const auto taken = report(kClara);
        QVERIFY(!taken->failed);
        QVERIFY(taken->answer);
        const auto* response = taken->answer->asReportSpamResponse();
        QVERIFY(response);
        ticket = qint64(response->ticketId.value);
    }
    QVERIFY(tickets[0] > 0);
    QVERIFY(tickets[1] != tickets[0]);
    QVERIFY(!report(kUserB)->failed);
    for (const qint32 userId : {kUserA, qint32(9999)}) {
        const auto refused = report(userId);
        QVERIFY(refused->failed);
        QVERIFY(refused->error.tlError());
        QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorNotFound::kTypeId);
    }
}

// A started bot answers each text of its account at once: its commands
// (with or without its name after them), anything else with a hint. The
// answer is incoming in the account's stream after the echo, stored in its
// history, and the chat is in the account's list; the other account sees
// none of it.
void TestDemoWorld::botAnswersItsCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::newRow("help") << QStringLiteral("/help")
                          << QStringLiteral(
                                 "I know these commands:\n/help - What I can do\n"
                                 "/menu - Today's lunch menu\n"
                                 "/weather - The weather outside\n"
                                 "/drink - Order a drink\n"
                                 "/vote - Vote for Friday's lunch");
    QTest::newRow("menu") << QStringLiteral("/menu")
                          << QStringLiteral(
                                 "Today's lunch: lentil soup, pasta with pesto, apple pie.");
    QTest::newRow("with its name") << QStringLiteral(" /weather@HelperBot please")
                                   << QStringLiteral("Sunny and 21 degrees outside the office.");
    QTest::newRow("anything else")
        << QStringLiteral("Hello")
        << QStringLiteral("Sorry, I did not get that. Send /help to see what I can do.");
}

void TestDemoWorld::botAnswersItsCommands()
{
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QVERIFY(askStartedBot(text, 5201));
    const tl::TL_message* echo = pushesA_->message(1);
    const tl::TL_message* reply = pushesA_->message(2);
    QVERIFY(echo && reply);
    QCOMPARE(pushesA_->updates[1]->asUserUpdateNewMessage()->randomId.value, quint64(5201));
    QCOMPARE(pushesA_->updates[2]->asUserUpdateNewMessage()->randomId.value, quint64(0));
    QCOMPARE(echo->id.value, 1);
    QCOMPARE(reply->id.value, 2);
    QVERIFY(!reply->isOutgoing.value);
    QVERIFY(reply->isUnread.value);
    QCOMPARE(senderOf(reply->fromId), kHelperBot);
    QCOMPARE(userOf(reply->toId), kUserA);
    QCOMPARE(textOf(reply->message->text), answer);

    const auto page = history(kAccountA, kHelperBot, 0, 10);
    QVERIFY(page);
    const auto stored = messagesOf(*page);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(textOf(stored[0]->message->text), answer);
    QVERIFY(chatsOf(kAccountA).contains(QStringLiteral("user %1").arg(kHelperBot)));
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("user %1").arg(kHelperBot)));
    QCOMPARE(pushesB_->updates.size(), 0);
}

// The keyboard of a bot answer as "label:id" per button ("label:url" for
// a link), rows apart by "|"; the multiple choice's items as "id:title".
static QString describeMedia(const QSharedPointer<tl::TLMessageMedia>& media)
{
    if (!media)
        return QStringLiteral("none");
    if (const auto* keyboard = media->asMessageMediaKeyboard()) {
        QStringList rows;
        for (const auto& row : keyboard->keyboard->asKeyboardInline()->buttonsRows) {
            QStringList buttons;
            for (const auto& button : row->asButtonsRow()->buttons) {
                if (const auto* ordinary = button->asButtonOrdinary())
                    buttons.append(QStringLiteral("%1:%2")
                                       .arg(textOf(ordinary->label))
                                       .arg(ordinary->id.value));
                else if (const auto* url = button->asButtonOpenUrl())
                    buttons.append(textOf(url->label) + QLatin1Char(':') + textOf(url->url));
                else
                    buttons.append(QStringLiteral("other"));
            }
            rows.append(buttons.join(QLatin1Char(' ')));
        }
        return rows.join(QStringLiteral(" | "));
    }
    if (const auto* choice = media->asMessageMediaMultiChoice()) {
        QStringList items;
        for (const auto& item : choice->choice->asMultiChoiceInline()->items)
            items.append(textOf(item->asChoiceItem()->id) + QLatin1Char(':') +
                         textOf(item->asChoiceItem()->title));
        return items.join(QLatin1Char(' '));
    }
    if (media->asMessageMediaEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("other");
}

void TestDemoWorld::botAnswerCarriesItsButtons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("media");
    QTest::newRow("keyboard") << QStringLiteral("/drink")
                              << QStringLiteral(
                                     "Coffee:1 Tea:2 | Water:3 | "
                                     "Canteen page:https://canteen.example.com/");
    QTest::newRow("multiple choice")
        << QStringLiteral("/vote")
        << QStringLiteral("soup:Lentil soup pasta:Pasta with pesto pie:Apple pie");
    QTest::newRow("text alone") << QStringLiteral("/menu") << QStringLiteral("empty");
}

// The answers to the bot's keyboard and choice commands carry them, in the
// pushed message and in the history alike.
void TestDemoWorld::botAnswerCarriesItsButtons()
{
    QFETCH(QString, text);
    QFETCH(QString, media);
    QVERIFY(askStartedBot(text, 5301));
    const tl::TL_message* reply = pushesA_->message(2);
    QVERIFY(reply);
    QCOMPARE(senderOf(reply->fromId), kHelperBot);
    QCOMPARE(describeMedia(reply->media), media);
    const auto page = history(kAccountA, kHelperBot, 0, 10);
    QVERIFY(page);
    const auto stored = messagesOf(*page);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(describeMedia(stored[0]->media), media);
}

void TestDemoWorld::botAnswersButtonsAndChoices_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("submit");      // a submitted choice, else a button click
    QTest::addColumn<qint32>("buttonId");  // click: the button
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<qint32>("senderId");
    QTest::addColumn<qint32>("messageId");  // 2: the bot's answer, 1: the account's own
    QTest::addColumn<quint32>("error");     // 0: served
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("botText");
    const QStringList none;
    QTest::newRow("button") << QStringLiteral("/drink") << false << 2 << none << kHelperBot << 2
                            << 0u << QStringLiteral("Tea ordered")
                            << QStringLiteral("One tea, coming up.");
    QTest::newRow("button of the second row")
        << QStringLiteral("/drink") << false << 3 << none << kHelperBot << 2 << 0u
        << QStringLiteral("Water ordered") << QStringLiteral("A glass of water, coming up.");
    QTest::newRow("choice") << QStringLiteral("/vote") << true << 0
                            << QStringList{QStringLiteral("pie"), QStringLiteral("soup")}
                            << kHelperBot << 2 << 0u << QStringLiteral("Vote counted")
                            << QStringLiteral("You voted for: Apple pie, Lentil soup.");
    QTest::newRow("empty choice") << QStringLiteral("/vote") << true << 0 << none << kHelperBot << 2
                                  << 0u << QStringLiteral("Vote counted")
                                  << QStringLiteral("You voted for nothing this time.");
    QTest::newRow("unknown button")
        << QStringLiteral("/drink") << false << 9 << none << kHelperBot << 2
        << tl::TL_errorNotFoundButton::kTypeId << QString() << QString();
    QTest::newRow("button of a choice")
        << QStringLiteral("/vote") << false << 1 << none << kHelperBot << 2
        << tl::TL_errorNotFoundButton::kTypeId << QString() << QString();
    QTest::newRow("choice of a keyboard")
        << QStringLiteral("/drink") << true << 0 << QStringList{QStringLiteral("soup")}
        << kHelperBot << 2 << tl::TL_errorNotFoundChoice::kTypeId << QString() << QString();
    QTest::newRow("unknown item") << QStringLiteral("/vote") << true << 0
                                  << QStringList{QStringLiteral("soup"), QStringLiteral("cake")}
                                  << kHelperBot << 2 << tl::TL_errorNotFoundChoiceItem::kTypeId
                                  << QString() << QString();
    QTest::newRow("unknown message")
        << QStringLiteral("/drink") << false << 1 << none << kHelperBot << 99
        << tl::TL_errorNotFoundMessage::kTypeId << QString() << QString();
    QTest::newRow("own message") << QStringLiteral("/drink") << false << 1 << none << kHelperBot
                                 << 1 << tl::TL_errorNotFoundMessage::kTypeId << QString()
                                 << QString();
    QTest::newRow("another sender")
        << QStringLiteral("/vote") << true << 0 << none << kUserB << 2
        << tl::TL_errorNotFoundMessage::kTypeId << QString() << QString();
}

// A press of a bot's button or a submitted choice: the result comes back to
// the account as a transient update naming its request, then the bot's
// message; a button, choice, item or message the bot does not have is
// refused and nothing follows.
void TestDemoWorld::botAnswersButtonsAndChoices()
{
    QFETCH(QString, command);
    QFETCH(bool, submit);
    QFETCH(qint32, buttonId);
    QFETCH(QStringList, items);
    QFETCH(qint32, senderId);
    QFETCH(qint32, messageId);
    QFETCH(quint32, error);
    QFETCH(QString, result);
    QFETCH(QString, botText);
    QVERIFY(askStartedBot(command, 5401));

    constexpr quint64 kRequest = 0x1234567890ull;
    QSharedPointer<tl::TLRequest> request;
    if (submit) {
        tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> chosen;
        for (const QString& item : std::as_const(items))
            chosen.append(TLstring(item));
        request = QSharedPointer<tl::ui::TLPSubmitChoice>::create(
            inputUser(kHelperBot), TLint(senderId), TLint(messageId), chosen, TLlong(kRequest));
    } else {
        request = QSharedPointer<tl::ui::TLPClickButton>::create(inputUser(kHelperBot),
                                                                 TLint(senderId), TLint(messageId),
                                                                 TLint(buttonId), TLlong(kRequest));
    }
    auto answer = rig_->a.call<tl::RVLVoid>(request, token(kAccountA));
    QVERIFY(answer->done);
    if (error != 0) {
        QVERIFY(answer->failed);
        QVERIFY(answer->error.tlError());
        QCOMPARE(answer->error.tlError()->typeId(), error);
        const auto page = history(kAccountA, kHelperBot, 0, 10);
        QVERIFY(page);
        QCOMPARE(messagesOf(*page).size(), 2);
        QCOMPARE(pushesA_->transients.size(), 0);
        QCOMPARE(pushesA_->updates.size(), 3);
        return;
    }
    QVERIFY(answer->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    const auto& transient = pushesA_->transients[0].second;
    if (submit) {
        const auto* done = transient->asTransientUpdateChoiceSubmitResult();
        QVERIFY(done);
        QCOMPARE(userOf(done->peer), kHelperBot);
        QCOMPARE(done->messageId.value, messageId);
        QCOMPARE(done->randomId.value, kRequest);
        QCOMPARE(textOf(done->result), result);
    } else {
        const auto* done = transient->asTransientUpdateButtonClickResult();
        QVERIFY(done);
        QCOMPARE(userOf(done->peer), kHelperBot);
        QCOMPARE(done->messageId.value, messageId);
        QCOMPARE(done->buttonId.value, buttonId);
        QCOMPARE(done->randomId.value, kRequest);
        QCOMPARE(textOf(done->result), result);
    }
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    const tl::TL_message* said = pushesA_->message(3);
    QVERIFY(said);
    QCOMPARE(said->id.value, 3);
    QCOMPARE(senderOf(said->fromId), kHelperBot);
    QVERIFY(!said->isOutgoing.value);
    QCOMPARE(textOf(said->message->text), botText);
    const auto page = history(kAccountA, kHelperBot, 0, 10);
    QVERIFY(page);
    const auto stored = messagesOf(*page);
    QCOMPARE(stored.size(), 3);
    QCOMPARE(textOf(stored[0]->message->text), botText);
    QCOMPARE(pushesB_->updates.size(), 0);
}

void TestDemoWorld::stoppedBotRefusesPresses_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("submit");  // a submitted choice, else a button click
    QTest::addColumn<QString>("botText");
    QTest::newRow("button") << QStringLiteral("/drink") << false
                            << QStringLiteral("One tea, coming up.");
    QTest::newRow("choice") << QStringLiteral("/vote") << true
                            << QStringLiteral("You voted for: Lentil soup.");
}

// A bot stopped after its answer refuses a press of its buttons or a
// submitted choice there as not started, and says nothing; started again,
// it answers the same press.
void TestDemoWorld::stoppedBotRefusesPresses()
{
    QFETCH(QString, command);
    QFETCH(bool, submit);
    QFETCH(QString, botText);
    QVERIFY(askStartedBot(command, 5501));
    QVERIFY(setBot(kAccountA, false));
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 4, kWait);
    QVERIFY(pushesA_->updates[3]->asUserUpdateBotStopped());

    const auto press = [&] {
        QSharedPointer<tl::TLRequest> request;
        if (submit) {
            tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> chosen;
            chosen.append(TLstring("soup"));
            request = QSharedPointer<tl::ui::TLPSubmitChoice>::create(
                inputUser(kHelperBot), TLint(kHelperBot), TLint(2), chosen, TLlong(77));
        } else {
            request = QSharedPointer<tl::ui::TLPClickButton>::create(
                inputUser(kHelperBot), TLint(kHelperBot), TLint(2), TLint(2), TLlong(77));
        }
        return rig_->a.call<tl::RVLVoid>(request, token(kAccountA));
    };
    const auto refused = press();
    QVERIFY(refused->failed);
    QCOMPARE(refusal(*refused),
             QStringLiteral("error %1").arg(tl::TL_errorForbiddenBotNotStarted::kTypeId));
    const auto page = history(kAccountA, kHelperBot, 0, 10);
    QVERIFY(page);
    QCOMPARE(messagesOf(*page).size(), 2);
    QCOMPARE(pushesA_->transients.size(), 0);

    QVERIFY(setBot(kAccountA, true));
    QVERIFY(press()->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 6, kWait);
    const tl::TL_message* said = pushesA_->message(5);
    QVERIFY(said);
    QCOMPARE(textOf(said->message->text), botText);
}

// The latest update of the recorder that `pick` takes, null for none.
template <class T, class Pick>
static const T* latest(const UpdateRecorder& pushes, Pick pick)
{
    for (qsizetype i = pushes.updates.size() - 1; i >= 0; --i) {
        if (const T* found = pick(pushes.updates.at(i).data()))
            return found;
    }
    return nullptr;
}

// A channel's creator edits its title and description and switches signed
// posts on: the members hear of each, and a post names its author from then
// on; a member who does not manage the channel is refused and changes
// nothing.
void TestDemoWorld::channelSettingsByItsAdministrator()
{
    const auto channel = channelWithSecondAccount("Who eats when.");
    QVERIFY(channel);
    const qint32 id = channel->channelId.value;
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const auto editInfo = [&](qint32 account, const char* title, const char* about) {
        return client(account).call<tl::conversation::TLEditChannelInfoResponse>(
            QSharedPointer<tl::conversation::TLPEditChannelInfo>::create(
                channel, TLstring(title), TLstring(about),
                tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
            token(account));
    };
    const auto sign = [&](qint32 account, bool on) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPEditChannelSignatures>::create(
                channel, tl::core::TLBool(on)),
            token(account));
    };
    const auto recordFor = [&](qint32 account) -> QSharedPointer<tl::TLChannel> {
        auto full = client(account).call<tl::conversation::TLConversationFull>(
            QSharedPointer<tl::conversation::TLPGetFullConversation>::create(channel, TLint(0)),
            token(account));
        const auto* answer = full->answer ? full->answer->asConversationFullChannel() : nullptr;
        return answer ? answer->basicInfo : nullptr;
    };

    // The member is refused.
    auto refusedInfo = editInfo(kAccountB, "Mine now", "");
    QVERIFY(refusedInfo->failed && refusedInfo->error.tlError());
    QCOMPARE(refusedInfo->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    auto refusedSign = sign(kAccountB, true);
    QVERIFY(refusedSign->failed && refusedSign->error.tlError());
    QCOMPARE(refusedSign->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    const auto before = recordFor(kAccountB);
    QVERIFY(before && before->asChannel());
    QCOMPARE(textOf(before->asChannel()->title), QStringLiteral("Lunch Crew"));
    QVERIFY(!before->asChannel()->signatures.value);

    // The creator's new title and description.
    const qint32 version = before->asChannel()->version.value;
    auto edited = editInfo(kAccountA, "Lunch Club", "Who eats where.");
    QVERIFY(edited->answer);
    QCOMPARE(edited->answer->asEditChannelInfoResponse()->version.value, version + 1);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (latest<tl::TL_messageActionConversationEditTitle>(
                *pushes,
                [](up::TLUserUpdate* u) -> tl::TL_messageActionConversationEditTitle* {
                    auto* m = u->asUserUpdateNewMessage();
                    auto* service = m ? m->message->asMessageService() : nullptr;
                    return service ? service->action->asMessageActionConversationEditTitle()
                                   : nullptr;
                })),
            kWait);
    }
    for (const qint32 account : {kAccountA, kAccountB}) {
        const auto record = recordFor(account);
        QVERIFY(record && record->asChannel());
        QCOMPARE(textOf(record->asChannel()->title), QStringLiteral("Lunch Club"));
        QCOMPARE(textOf(record->asChannel()->about), QStringLiteral("Who eats where."));
        QCOMPARE(record->asChannel()->version.value, version + 1);
    }
    // The channel that travels with the service message is the edited one.
    for (const auto& pushes : {pushesA_, pushesB_}) {
        const auto* travelled = pushes->named.constLast()->asMentionedUserEntities();
        QVERIFY(travelled);
        bool found = false;
        for (const auto& channelRecord : travelled->channels) {
            const auto* c = channelRecord->asChannel();
            if (!c || c->id.value != id)
                continue;
            found = true;
            QCOMPARE(textOf(c->about), QStringLiteral("Who eats where."));
            QCOMPARE(c->version.value, version + 1);
        }
        QVERIFY(found);
    }
    // A new description alone is a new version too.
    auto aboutOnly = editInfo(kAccountA, "Lunch Club", "Who eats what.");
    QVERIFY(aboutOnly->answer);
    QCOMPARE(aboutOnly->answer->asEditChannelInfoResponse()->version.value, version + 2);
    auto blank = editInfo(kAccountA, "  ", "x");
    QVERIFY(blank->failed && blank->error.tlError());
    QCOMPARE(blank->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);

    // Signed posts: both hear of it, and the next post names its author.
    QVERIFY(sign(kAccountA, true)->answer);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (latest<up::TL_userUpdateChannelSignatures>(
                *pushes, [](up::TLUserUpdate* u) { return u->asUserUpdateChannelSignatures(); })),
            kWait);
        const auto* update = latest<up::TL_userUpdateChannelSignatures>(
            *pushes, [](up::TLUserUpdate* u) { return u->asUserUpdateChannelSignatures(); });
        QCOMPARE(update->channelId.value, id);
        QVERIFY(update->signatures.value);
        QCOMPARE(update->version.value, version + 3);
    }
    QVERIFY(recordFor(kAccountB)->asChannel()->signatures.value);
    QVERIFY(rig_->a.call<tl::RVLVoid>(textMessage(channel, "Soup today", 5501), token(kAccountA))
                ->answer);
    const auto postOf = [](up::TLUserUpdate* u) -> tl::TL_message* {
        auto* m = u->asUserUpdateNewMessage();
        return m && m->message ? m->message->asMessage() : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT((latest<tl::TL_message>(*pushesB_, postOf)), kWait);
    const auto* post = latest<tl::TL_message>(*pushesB_, postOf);
    QCOMPARE(textOf(post->message->text), QStringLiteral("Soup today"));
    const auto* signedBy = post->fromId->asSenderIdChannelSigned();
    QVERIFY(signedBy);
    QCOMPARE(signedBy->channelId.value, id);
    QCOMPARE(signedBy->userId->asCompositeUserIdCorvanto()->id->asCorvantoUserId()->id.value,
             kUserA);
    // Switched off again, a post is the channel's.
    QVERIFY(sign(kAccountA, false)->answer);
    QVERIFY(rig_->a.call<tl::RVLVoid>(textMessage(channel, "Pasta today", 5502), token(kAccountA))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(textOf(latest<tl::TL_message>(*pushesB_, postOf)->message->text),
                              QStringLiteral("Pasta today"), kWait);
    QVERIFY(latest<tl::TL_message>(*pushesB_, postOf)->fromId->asSenderIdChannel());
}

// The office's channel is the first account's: it holds the creator's
// role there and edits the channel and its signed posts; the second
// account is a member who is refused.
void TestDemoWorld::officeChannelOfTheFirstAccount()
{
    const auto office = QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(401), TLlong(7));
    const auto full = [&](qint32 account) {
        return client(account)
            .call<tl::conversation::TLConversationFull>(
                QSharedPointer<tl::conversation::TLPGetFullConversation>::create(office, TLint(0)),
                token(account))
            ->answer;
    };
    const auto editInfo = [&](qint32 account, const char* about) {
        return client(account).call<tl::conversation::TLEditChannelInfoResponse>(
            QSharedPointer<tl::conversation::TLPEditChannelInfo>::create(
                office, TLstring("Office News"), TLstring(about),
                tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
            token(account));
    };

    const auto first = full(kAccountA);
    const auto* mine = first ? first->asConversationFullChannel() : nullptr;
    QVERIFY(mine && mine->basicInfo && mine->basicInfo->asChannel());
    QVERIFY(mine->basicInfo->asChannel()->role->asRoleCreator());
    QVERIFY(!mine->participants.isEmpty());
    QCOMPARE(mine->participants.at(0)->asChatParticipantCreator()->userId.value, kUserA);
    auto second = full(kAccountB);
    const auto* theirs = second ? second->asConversationFullChannel() : nullptr;
    QVERIFY(theirs && theirs->basicInfo && theirs->basicInfo->asChannel());
    QVERIFY(theirs->basicInfo->asChannel()->role->asRoleRegular());

    auto refused = editInfo(kAccountB, "Mine now.");
    QVERIFY(refused->failed && refused->error.tlError());
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    QVERIFY(editInfo(kAccountA, "What happens around the office, weekly.")->answer);
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPEditChannelSignatures>::create(
                                   office, tl::core::TLBool(true)),
                               token(kAccountA))
            ->answer);
    second = full(kAccountB);
    theirs = second ? second->asConversationFullChannel() : nullptr;
    QVERIFY(theirs && theirs->basicInfo && theirs->basicInfo->asChannel());
    QCOMPARE(textOf(theirs->basicInfo->asChannel()->about),
             QStringLiteral("What happens around the office, weekly."));
    QVERIFY(theirs->basicInfo->asChannel()->signatures.value);
}

// A group's "show history to new members" is switched by a member who may
// manage it and reaches every member; once the group is no democracy, a
// member who is not its creator is refused.
void TestDemoWorld::groupHistoryVisibilityByItsManagers()
{
    auto made = createGroup(QStringLiteral("Book club"), {kUserB});
    QVERIFY(made->answer);
    const qint32 id = made->answer->chat->asChatPrivate()->id().value;
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(id));
    QVERIFY(made->answer->chat->asChatPrivate()->historyVisibility.value);
    const auto setVisible = [&](qint32 account, bool visible) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPEditChatHistoryVisibility>::create(
                group, tl::core::TLBool(visible)),
            token(account));
    };
    const auto visibilityOf = [](up::TLUserUpdate* u) {
        return u->asUserUpdateChatHistoryVisibility();
    };
    // Any member of a democracy.
    QVERIFY(setVisible(kAccountB, false)->answer);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (latest<up::TL_userUpdateChatHistoryVisibility>(*pushes, visibilityOf)), kWait);
        const auto* update = latest<up::TL_userUpdateChatHistoryVisibility>(*pushes, visibilityOf);
        QCOMPARE(update->chatId.value, id);
        QVERIFY(!update->visible.value);
    }
    auto full = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(group, TLint(0)),
        token(kAccountB));
    QVERIFY(full->answer && full->answer->asConversationFullChat());
    const auto* record = full->answer->asConversationFullChat()->basicInfo->asChatPrivate();
    QVERIFY(record);
    QVERIFY(!record->historyVisibility.value);
    const qint32 version = record->version().value;

    // No democracy: the creator only.
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPEditChatDemocracy>::create(
                                       group, tl::core::TLBool(false)),
                                   token(kAccountA))
                ->answer);
    auto refused = setVisible(kAccountB, true);
    QVERIFY(refused->failed && refused->error.tlError());
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    QVERIFY(setVisible(kAccountA, true)->answer);
    QTRY_VERIFY_WITH_TIMEOUT(
        latest<up::TL_userUpdateChatHistoryVisibility>(*pushesB_, visibilityOf)->visible.value,
        kWait);
    QCOMPARE(latest<up::TL_userUpdateChatHistoryVisibility>(*pushesB_, visibilityOf)->version.value,
             version + 2);
}

// A group's history as an account added to it sees it: the whole history
// while the group shows it to new members, otherwise only what came from
// its joining on, in the pages, the single messages and the list alike;
// the members who were there see all of it either way.
void TestDemoWorld::groupHistoryOfANewMember_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<QString>("nextPage");
    QTest::addColumn<QString>("asked");
    QTest::newRow("shown") << true << "4 slice"
                           << "3 2 1 all"
                           << "1 2 4";
    QTest::newRow("hidden") << false << "4 slice"
                            << "3 all"
                            << "4";
}

void TestDemoWorld::groupHistoryOfANewMember()
{
    QFETCH(bool, shown);
    QFETCH(QString, firstPage);
    QFETCH(QString, nextPage);
    QFETCH(QString, asked);
    const auto usersOf = [](qint32 user) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(user), TLlong(0)));
        return users;
    };
    // The first account's group with a colleague: its opening and a message.
    auto made = createGroup(QStringLiteral("Garden plans"), {kClara});
    QVERIFY(made->answer);
    const qint32 id = made->answer->chat->asChatPrivate()->id().value;
    const auto group = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(id));
    QVERIFY(
        rig_->a.call<tl::RVLVoid>(textMessage(group, "Tulips or roses?", 6101), token(kAccountA))
            ->answer);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tl::conversation::TLPEditChatHistoryVisibility>::create(
                        group, tl::core::TLBool(shown)),
                    token(kAccountA))
                ->answer);
    // The second account joins, then one more message.
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPAddConversationUsers>::create(
                                   group, usersOf(kUserB)),
                               token(kAccountA))
            ->answer);
    QVERIFY(rig_->a.call<tl::RVLVoid>(textMessage(group, "Roses it is.", 6102), token(kAccountA))
                ->answer);

    // The ids of a page, newest first, and whether more may follow.
    const auto page = [&](qint32 account, qint32 offset, qint32 limit) {
        auto answer = client(account).call<tl::messages::TLMessages>(
            QSharedPointer<tl::messages::TLPGetHistory>::create(group, TLint(offset), TLint(limit)),
            token(account));
        if (!answer->answer)
            return QStringLiteral("failed");
        QStringList out;
        for (const auto& message : answer->answer->messages)
            out.append(QString::number(message->id.value));
        out.append(answer->answer->asMessages() ? QStringLiteral("all") : QStringLiteral("slice"));
        return out.join(QLatin1Char(' '));
    };
    QCOMPARE(page(kAccountB, 0, 1), firstPage);
    QCOMPARE(page(kAccountB, 4, 40), nextPage);
    QCOMPARE(page(kAccountA, 0, 40), QStringLiteral("4 3 2 1 all"));

    auto single = rig_->b.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetMessages>::create(group, ids({1, 2, 4})),
        token(kAccountB));
    QVERIFY(single->answer);
    QStringList got;
    for (const auto& message : single->answer->messages)
        got.append(QString::number(message->id.value));
    QCOMPARE(got.join(QLatin1Char(' ')), asked);

    // The list names the group with its newest message, which it sees.
    const auto list = listOf(kAccountB);
    QVERIFY(list && list->asConversations());
    bool listed = false;
    for (const auto& item : list->asConversations()->conversations) {
        const auto* chat = item->peer->asPeerChat();
        if (chat && chat->chatId.value == id) {
            listed = true;
            QCOMPARE(item->topMessage.value, 4);
        }
    }
    QVERIFY(listed);
}

// The owner of an anonymous group suspends it: every member hears of it,
// its record says so and nobody writes in it until the owner resumes it; a
// member who does not own it is refused.
void TestDemoWorld::anonymousGroupSuspendedByItsOwner()
{
    namespace an = tl::anonymous;
    const qint64 id = owlsWithWren();
    QVERIFY(id);
    const auto peer = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(id)));
    const auto suspend = [&](qint32 account, bool on) -> quint32 {
        QSharedPointer<tl::TLRequest> request;
        if (on)
            request = QSharedPointer<an::TLPSuspendAnonymousChat>::create(peer);
        else
            request = QSharedPointer<an::TLPResumeAnonymousChat>::create(peer);
        auto answer = client(account).call<tl::TLEditResult>(request, token(account));
        if (answer->failed)
            return answer->error.tlError() ? answer->error.tlError()->typeId() : 1u;
        return answer->answer ? answer->answer->typeId() : 0u;
    };
    const auto say = [&](qint32 account, const char* text, qint64 randomId) -> quint32 {
        auto answer =
            client(account).call<tl::RVLVoid>(textMessage(peer, text, randomId), token(account));
        if (answer->failed)
            return answer->error.tlError() ? answer->error.tlError()->typeId() : 1u;
        return answer->answer ? 0u : 1u;
    };
    const auto stateOf = [](up::TLUserUpdate* u) {
        return u->asUserUpdateAnonymousChatStateChanged();
    };

    QCOMPARE(suspend(kAccountB, true), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(suspend(kAccountA, true), tl::TL_editResultOk::kTypeId);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (latest<up::TL_userUpdateAnonymousChatStateChanged>(*pushes, stateOf)), kWait);
        const auto* update = latest<up::TL_userUpdateAnonymousChatStateChanged>(*pushes, stateOf);
        QCOMPARE(qint64(update->anonChatId.value), id);
        QVERIFY(update->newState->asAnonymousChatStateSuspended());
    }
    auto full = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(peer, TLint(0)),
        token(kAccountB));
    QVERIFY(full->answer && full->answer->asConversationFullAnonymousChat());
    const auto& record = full->answer->asConversationFullAnonymousChat()->basicInfo;
    QVERIFY(record && record->asAnonymousChatGroupPublic());
    QVERIFY(record->asAnonymousChatGroupPublic()->state->asAnonymousChatStateSuspended());
    QCOMPARE(say(kAccountB, "Anyone?", 5601), tl::TL_errorForbiddenAnonymousChatSuspended::kTypeId);
    QCOMPARE(say(kAccountA, "Me", 5602), tl::TL_errorForbiddenAnonymousChatSuspended::kTypeId);
    QCOMPARE(suspend(kAccountA, true), tl::TL_editResultNoChanges::kTypeId);

    QCOMPARE(suspend(kAccountB, false), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(suspend(kAccountA, false), tl::TL_editResultOk::kTypeId);
    QTRY_VERIFY_WITH_TIMEOUT(latest<up::TL_userUpdateAnonymousChatStateChanged>(*pushesB_, stateOf)
                                 ->newState->asAnonymousChatStateNormal(),
                             kWait);
    QCOMPARE(say(kAccountB, "Anyone?", 5603), 0u);
}

// The owner of an anonymous group made here gives it a new title, which
// every member hears of under the owner's identity; a member is refused.
void TestDemoWorld::anonymousGroupRenamedByItsOwner()
{
    namespace an = tl::anonymous;
    const qint64 id = owlsWithWren();
    QVERIFY(id);
    const auto peer = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(id)));
    const auto rename = [&](qint32 account, const char* title) -> quint32 {
        auto answer = client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPEditConversationTitle>::create(peer,
                                                                               TLstring(title)),
            token(account));
        if (answer->failed)
            return answer->error.tlError() ? answer->error.tlError()->typeId() : 1u;
        return answer->answer ? 0u : 1u;
    };
    const auto titleOf = [](up::TLUserUpdate* u) -> const tl::TL_messageService* {
        const auto* update = u->asUserUpdateNewMessage();
        const auto* service = update ? update->message->asMessageService() : nullptr;
        return service && service->action->asMessageActionConversationEditTitle() ? service
                                                                                  : nullptr;
    };

    QCOMPARE(rename(kAccountB, "Wren's Nest"), tl::TL_errorForbidden::kTypeId);
    QCOMPARE(rename(kAccountA, "  "), tl::TL_errorBadRequest::kTypeId);
    QCOMPARE(rename(kAccountA, "Night Owls"), 0u);
    for (const auto& pushes : {pushesA_, pushesB_}) {
        QTRY_VERIFY_WITH_TIMEOUT((latest<tl::TL_messageService>(*pushes, titleOf)), kWait);
        const auto* message = latest<tl::TL_messageService>(*pushes, titleOf);
        QCOMPARE(qint64(message->toId->asPeerAnonymousChat()->anonChatId.value), id);
        QCOMPARE(message->isOutgoing.value, pushes == pushesA_);
        QCOMPARE(textOf(message->action->asMessageActionConversationEditTitle()->title),
                 QStringLiteral("Night Owls"));
    }
    auto full = rig_->b.call<tl::conversation::TLConversationFull>(
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(peer, TLint(0)),
        token(kAccountB));
    QVERIFY(full->answer && full->answer->asConversationFullAnonymousChat());
    const auto& record = full->answer->asConversationFullAnonymousChat()->basicInfo;
    QVERIFY(record && record->asAnonymousChatGroupPublic());
    QCOMPARE(textOf(record->asAnonymousChatGroupPublic()->title), QStringLiteral("Night Owls"));
}

// The owner deletes an anonymous group made here: it leaves the owner's
// list, the member keeps it as an empty record without members, and
// nobody writes in it, joins it or drops it twice.
void TestDemoWorld::anonymousGroupDeletedByItsOwner()
{
    namespace an = tl::anonymous;
    auto made = rig_->a.call<an::TLCreateGroupAnonymousChatResponse>(
        QSharedPointer<an::TLPCreateGroupAnonymousChat>::create(
            QSharedPointer<an::TL_inputGroupAnonymousChatPrivate>::create(TLstring("Night Owls"),
                                                                          TLstring("Moth")),
            tl::core::TLBool(false)),
        token(kAccountA));
    QVERIFY(made->answer);
    const auto* record =
        made->answer->asCreateGroupAnonymousChatResponse()->anonChat->asAnonymousChatGroupPrivate();
    QVERIFY(record);
    const qint64 id = qint64(record->id.value);
    const QString link = textOf(record->token);
    const auto join = [&](const char* name) {
        return rig_->b.call<tl::RVLVoid>(
            QSharedPointer<an::TLPJoinAnonymousConversationByToken>::create(TLstring(link),
                                                                            TLstring(name)),
            token(kAccountB));
    };
    QVERIFY(join("Wren")->answer);
    const auto peer = QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(id)));
    const auto drop = [&](qint32 account) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::conversation::TLPDeleteConversation>::create(
                peer, TLint(0), tl::core::TLBool(false)),
            token(account));
    };
    const auto droppedFor = [](up::TLUserUpdate* u) { return u->asUserUpdateDeleteConversation(); };
    const auto membersOf = [](up::TLUserUpdate* u) {
        return u->asUserUpdateAnonymousConversationParticipants();
    };

    QCOMPARE(failure(drop(kAccountA)), 0u);
    QTRY_VERIFY_WITH_TIMEOUT((latest<up::TL_userUpdateDeleteConversation>(*pushesA_, droppedFor)),
                             kWait);
    QCOMPARE(qint64(latest<up::TL_userUpdateDeleteConversation>(*pushesA_, droppedFor)
                        ->peer->asPeerAnonymousChat()
                        ->anonChatId.value),
             id);
    QVERIFY(!chatsOf(kAccountA).contains(QStringLiteral("anonymous %1").arg(id)));
    QTRY_VERIFY_WITH_TIMEOUT(
        (latest<up::TL_userUpdateAnonymousConversationParticipants>(*pushesB_, membersOf) &&
         latest<up::TL_userUpdateAnonymousConversationParticipants>(*pushesB_, membersOf)
             ->participants.isEmpty()),
        kWait);
    QVERIFY(!latest<up::TL_userUpdateDeleteConversation>(*pushesB_, droppedFor));
    bool empty = false;
    for (const auto& chat : pushesB_->named.constLast()->asMentionedUserEntities()->anonChats)
        empty = empty || (chat->asAnonymousChatEmpty() && qint64(chat->id.value) == id);
    QVERIFY(empty);
    QVERIFY(chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));

    QCOMPARE(failure(rig_->b.call<tl::RVLVoid>(textMessage(peer, QStringLiteral("Hello?"), 5701),
                                               token(kAccountB))),
             tl::TL_errorNotFoundAnonymousChat::kTypeId);
    QCOMPARE(failure(join("Wren")), tl::TL_errorNotFoundAnonymousChat::kTypeId);
    auto info = rig_->b.call<tl::conversation::TLInvitationInfo>(
        QSharedPointer<tl::conversation::TLPGetInvitationInfo>::create(TLstring(link)),
        token(kAccountB));
    QVERIFY(info->answer && info->answer->asInvitationInfoAnonymousChat());
    QVERIFY(info->answer->asInvitationInfoAnonymousChat()->anonChat->asAnonymousChatEmpty());

    // The member drops it from its own list.
    QCOMPARE(failure(drop(kAccountB)), 0u);
    QTRY_VERIFY_WITH_TIMEOUT((latest<up::TL_userUpdateDeleteConversation>(*pushesB_, droppedFor)),
                             kWait);
    QVERIFY(!chatsOf(kAccountB).contains(QStringLiteral("anonymous %1").arg(id)));
    QCOMPARE(failure(drop(kAccountA)), tl::TL_errorBadRequest::kTypeId);
}

// A second organisation of the accounts has its own person, the accounts'
// chat and a group, answered only under the token issued there; the first
// organisation's world stays as it was.
void TestDemoWorld::secondOrganizationOfItsOwn()
{
    constexpr qint32 kOther = 5;
    rig_->signIn->setAccount(kAccountA, {{kOrganization, 3}, {kOther, 3}});
    // B's token there as the world knows it.
    QList<testserver::DemoAccount> members = membersOf(kOther);
    members[1].token = QByteArray("token-of-b");
    world_->addOrganization(kOther, members, QStringLiteral("Elena"), QStringLiteral("Weiss"),
                            QStringLiteral("Garden Club"), kNow);
    const QByteArray tokenA = rig_->signIn->organizationToken(kAccountA, kOther);
    QVERIFY(!tokenA.isEmpty());
    QCOMPARE(conversationsIn(rig_->a, kOther, tokenA),
             (QStringList{QStringLiteral("user %1").arg(kAccountB + kOther),
                          QStringLiteral("chat 301")}));
    QCOMPARE(conversationsIn(rig_->b, kOther, QByteArray("token-of-b")),
             (QStringList{QStringLiteral("user %1").arg(kAccountA + kOther),
                          QStringLiteral("chat 301")}));
    // The group's members besides the viewer: the person and the other account.
    auto full = callIn<tl::conversation::TLConversationFull>(
        rig_->a, kOther, tokenA,
        QSharedPointer<tl::conversation::TLPGetFullConversation>::create(
            QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), TLint(0)));
    QVERIFY(full->answer);
    const auto* chat = full->answer->asConversationFullChat();
    QVERIFY(chat);
    QStringList names;
    for (const auto& user : chat->users) {
        if (const auto* known = user->asUser())
            names.append(textOf(known->firstName_) + QLatin1Char(' ') + textOf(known->lastName_));
    }
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Ben Kaya"), QStringLiteral("Elena Weiss")}));
    // The first organisation's token is not good there, nor the second's here.
    QCOMPARE(conversationsIn(rig_->a, kOther, token(kAccountA)),
             QStringList{
                 QStringLiteral("refused %1").arg(tl::TL_errorUnauthorizedUser::kTypeId, 0, 16)});
    QCOMPARE(conversationsIn(rig_->a, kOrganization, tokenA),
             QStringList{
                 QStringLiteral("refused %1").arg(tl::TL_errorUnauthorizedUser::kTypeId, 0, 16)});
    QCOMPARE(conversationsIn(rig_->a, kOrganization, token(kAccountA)).size(), 5);
}

void TestDemoWorld::communitiesFoundByName_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<QString>("found");
    QTest::newRow("first page") << QStringLiteral("org") << 0 << QStringLiteral("3 5 more");
    QTest::newRow("next page") << QStringLiteral("org") << 2 << QStringLiteral("7 9 more");
    QTest::newRow("last page") << QStringLiteral("org") << 4 << QStringLiteral("11 end");
    QTest::newRow("part of a name") << QStringLiteral("ORG 1") << 0 << QStringLiteral("11 end");
    QTest::newRow("no such name") << QStringLiteral("bakery") << 0 << QStringLiteral("end");
    QTest::newRow("blank") << QStringLiteral(" ") << 0 << QStringLiteral("end");
}

// The directory's communities whose name holds the query, two a page, each
// in the account's registration state: registered in 3, not open elsewhere.
void TestDemoWorld::communitiesFoundByName()
{
    QFETCH(QString, query);
    QFETCH(qint32, offset);
    QFETCH(QString, found);
    QList<QPair<qint32, QString>> directory;
    for (qint32 id : {3, 5, 7, 9, 11})
        directory.append({id, QStringLiteral("Org %1").arg(id)});
    world_->setDirectory(directory);
    auto answer = rig_->a.call<tl::organization::TLSearchOrganizationsResponse>(
        QSharedPointer<tl::organization::TLPSearchOrganizations>::create(TLstring(query), TLint(2),
                                                                         TLint(offset)));
    QVERIFY(answer->answer);
    const auto* page = answer->answer->asSearchOrganizationsResponse();
    QVERIFY(page);
    QStringList out;
    for (const auto& item : page->organizations) {
        const auto* record = item->asOrganization();
        QVERIFY(record);
        QCOMPARE(textOf(record->name), QStringLiteral("Org %1").arg(record->id.value));
        QCOMPARE(record->registrationState->typeId(),
                 record->id.value == kOrganization
                     ? tl::organization::TL_registrationStateRegistered::kTypeId
                     : tl::organization::TL_registrationStateRegistrationNotAllowed::kTypeId);
        out.append(QString::number(record->id.value));
    }
    out.append(page->moreAvailable.value ? QStringLiteral("more") : QStringLiteral("end"));
    QCOMPARE(out.join(QLatin1Char(' ')), found);
}

// An account that registers in an open organisation is served there from
// then on, under the token the registration issued.
void TestDemoWorld::registeredLaterIsServed()
{
    constexpr qint32 kOpen = 7;
    rig_->signIn->setAccount(kAccountA, {{kOrganization, 3}, {kOpen, 1}});
    world_->addOrganization(kOpen, membersOf(kOpen), QStringLiteral("Iris"), QStringLiteral("Lang"),
                            QStringLiteral("Welcome"), kNow);
    QVERIFY(rig_->signIn->organizationToken(kAccountA, kOpen).isEmpty());
    QCOMPARE(conversationsIn(rig_->a, kOpen, QByteArray("not-a-token")),
             QStringList{
                 QStringLiteral("refused %1").arg(tl::TL_errorUnauthorizedUser::kTypeId, 0, 16)});
    auto joined =
        rig_->a.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPRegisterUser>::create(
            TLint(kOpen), TLstring("Anna"), TLstring("Berg")));
    QVERIFY(joined->answer);
    const QByteArray tokenA = rig_->signIn->organizationToken(kAccountA, kOpen);
    QVERIFY(!tokenA.isEmpty());
    // The group; no chat with B, who is not registered there.
    QCOMPARE(conversationsIn(rig_->a, kOpen, tokenA), QStringList{QStringLiteral("chat 301")});
    // The join reaches A's account stream once, with the token, as pushed.
    QCOMPARE(conversationsIn(rig_->a, kOpen, tokenA), QStringList{QStringLiteral("chat 301")});
    auto stream = rig_->a.call<tl::updates::TLAccountDifference>(
        QSharedPointer<tl::updates::TLPGetAccountDifference>::create(TLint(0)));
    QVERIFY(stream->answer);
    const auto* difference = stream->answer->asAccountDifference();
    QVERIFY(difference);
    QCOMPARE(difference->updates.size(), 1);
    const auto* join = difference->updates.at(0)->asAccountUpdateJoinOrganization();
    QVERIFY(join);
    QCOMPARE(join->organizationId.value, kOpen);
    QCOMPARE(join->userId.value, kAccountA + kOpen);
    QCOMPARE(textOf(join->organizationToken), QString::fromLatin1(tokenA));
    QCOMPARE(join->seq().value, 1);
    QCOMPARE(rig_->b
                 .call<tl::updates::TLAccountDifference>(
                     QSharedPointer<tl::updates::TLPGetAccountDifference>::create(TLint(0)))
                 ->answer->typeId(),
             tl::updates::TL_accountDifferenceEmpty::kTypeId);
    // B, not registered there, has no token that it takes.
    QCOMPARE(conversationsIn(rig_->b, kOpen, QByteArray("not-a-token")),
             QStringList{
                 QStringLiteral("refused %1").arg(tl::TL_errorUnauthorizedUser::kTypeId, 0, 16)});
}

void TestDemoWorld::foundCommunityJoinedOrDeclined_data()
{
    QTest::addColumn<bool>("join");
    QTest::newRow("joined") << true;
    QTest::newRow("declined") << false;
}

// A community B is invited to is found in that state and can be joined or
// declined: a join reaches A, registered there, as B's user joining; a
// decline reaches B's own account stream and closes the community to B.
void TestDemoWorld::foundCommunityJoinedOrDeclined()
{
    QFETCH(bool, join);
    namespace org = tl::organization;
    constexpr qint32 kOpen = 7;
    constexpr qint32 kUserBThere = kAccountB + kOpen;
    rig_->signIn->setAccount(kAccountA, {{kOrganization, 3}, {kOpen, 3}});
    rig_->signIn->setOrganizations(kAccountB, {{kOrganization, 3}, {kOpen, 2}});
    world_->addOrganization(kOpen, membersOf(kOpen), QStringLiteral("Iris"), QStringLiteral("Lang"),
                            QStringLiteral("Welcome"), kNow);
    world_->setDirectory({{kOpen, QStringLiteral("Open Makers")}});
    const auto stateFound = [this](AccountClient& client) -> quint32 {
        auto found = client.call<org::TLSearchOrganizationsResponse>(
            QSharedPointer<org::TLPSearchOrganizations>::create(TLstring("makers"), TLint(10),
                                                                TLint(0)));
        const auto* page = found->answer ? found->answer->asSearchOrganizationsResponse() : nullptr;
        if (!page || page->organizations.size() != 1)
            return 0;
        const auto* record = page->organizations.at(0)->asOrganization();
        return record && record->id.value == kOpen ? record->registrationState->typeId() : 0;
    };
    QCOMPARE(stateFound(rig_->b), org::TL_registrationStateRegistrationInvited::kTypeId);
    QCOMPARE(stateFound(rig_->a), org::TL_registrationStateRegistered::kTypeId);

    if (join) {
        auto joined = rig_->b.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPRegisterUser>::create(TLint(kOpen), TLstring("Ben"),
                                                              TLstring("Kaya")));
        QVERIFY(joined->answer);
        QCOMPARE(stateFound(rig_->b), org::TL_registrationStateRegistered::kTypeId);
        // A hears of it at once, with B's record there.
        QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
        const auto* arrived = pushesA_->updates.at(0)->asUserUpdateUserJoined();
        QVERIFY(arrived);
        QCOMPARE(arrived->organizationId().value, kOpen);
        QCOMPARE(arrived->userId.value, kUserBThere);
        QCOMPARE(pushesA_->named.size(), 1);
        bool named = false;
        for (const auto& user : pushesA_->named.at(0)->asMentionedUserEntities()->users)
            named = named || user->id_.value == kUserBThere;
        QVERIFY(named);
        // It stays in A's stream there.
        const QByteArray tokenA = rig_->signIn->organizationToken(kAccountA, kOpen);
        auto difference = callIn<up::TLUserDifference>(
            rig_->a, kOpen, tokenA, QSharedPointer<up::TLPGetUserDifference>::create(TLint(0)));
        QVERIFY(difference->answer);
        const auto* full = difference->answer->asUserDifference();
        QVERIFY(full);
        QCOMPARE(full->updates.size(), 1);
        QVERIFY(full->updates.at(0)->asUserUpdateUserJoined());
        QCOMPARE(pushesB_->accountUpdates.size(), 0);
    } else {
        auto declined =
            rig_->b.call<tl::RVLVoid>(QSharedPointer<tl::invites::TLPDeclineInvitation>::create(
                TLint(kOpen), tl::core::TLBool(false)));
        QVERIFY(declined->answer);
        QCOMPARE(stateFound(rig_->b), org::TL_registrationStateRegistrationNotAllowed::kTypeId);
        // B's program hears of it at once, and finds it in its stream.
        QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 1, kWait);
        const auto* gone = pushesB_->accountUpdates.at(0)->asAccountUpdateInvitationDeclined();
        QVERIFY(gone);
        QCOMPARE(gone->organizationId.value, kOpen);
        auto stream = rig_->b.call<up::TLAccountDifference>(
            QSharedPointer<up::TLPGetAccountDifference>::create(TLint(0)));
        QVERIFY(stream->answer);
        const auto* difference = stream->answer->asAccountDifference();
        QVERIFY(difference);
        QCOMPARE(difference->updates.size(), 1);
        QVERIFY(difference->updates.at(0)->asAccountUpdateInvitationDeclined());
        // Nothing reaches A, and B cannot join any more.
        QCOMPARE(pushesA_->updates.size(), 0);
        auto late = rig_->b.call<tl::auth::TLAuthorization>(
            QSharedPointer<tl::auth::TLPRegisterUser>::create(TLint(kOpen), TLstring("Ben"),
                                                              TLstring("Kaya")));
        QVERIFY(late->failed);
    }
}

// An administrator's invitation after a decline reaches B's program at
// once and stays in its stream; B is found invited and may register. One
// already invited or registered is not invited again.
void TestDemoWorld::invitedAgainAfterDecline()
{
    namespace org = tl::organization;
    constexpr qint32 kOpen = 7;
    rig_->signIn->setAccount(kAccountA, {{kOrganization, 3}, {kOpen, 3}});
    rig_->signIn->setOrganizations(kAccountB, {{kOrganization, 3}, {kOpen, 2}});
    world_->addOrganization(kOpen, membersOf(kOpen), QStringLiteral("Iris"), QStringLiteral("Lang"),
                            QStringLiteral("Welcome"), kNow);
    QVERIFY(!world_->invite(kAccountB, kOpen));
    QVERIFY(!world_->invite(kAccountA, kOpen));
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tl::invites::TLPDeclineInvitation>::create(
                    TLint(kOpen), tl::core::TLBool(false)))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 1, kWait);

    QVERIFY(world_->invite(kAccountB, kOpen));
    QCOMPARE(rig_->signIn->registrationState(kAccountB, kOpen), 2);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 2, kWait);
    const auto* invited = pushesB_->accountUpdates.at(1)->asAccountUpdateNewInvitation();
    QVERIFY(invited);
    QCOMPARE(invited->organizationId.value, kOpen);
    QCOMPARE(invited->seq().value, 2);
    auto stream = rig_->b.call<up::TLAccountDifference>(
        QSharedPointer<up::TLPGetAccountDifference>::create(TLint(1)));
    QVERIFY(stream->answer);
    const auto* difference = stream->answer->asAccountDifference();
    QVERIFY(difference);
    QCOMPARE(difference->updates.size(), 1);
    QVERIFY(difference->updates.at(0)->asAccountUpdateNewInvitation());
    QCOMPARE(pushesA_->accountUpdates.size(), 0);
    QVERIFY(!world_->invite(kAccountB, kOpen));
    auto joined =
        rig_->b.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPRegisterUser>::create(
            TLint(kOpen), TLstring("Ben"), TLstring("Kaya")));
    QVERIFY(joined->answer);
    QCOMPARE(rig_->signIn->registrationState(kAccountB, kOpen), 3);
}

// A member who leaves a community hears of it in its own account stream,
// finds it open again and its old token refused there; registering again
// gives a new token that is served, and the join comes back in the stream.
// The account's other key hears of both as they happen.
void TestDemoWorld::leftCommunityJoinedAgain()
{
    constexpr qint32 kOpen = 7;
    AccountClient laptop;
    const auto atLaptop = signInAnotherKey(laptop, kAccountB);
    QVERIFY(atLaptop);
    rig_->signIn->setOrganizations(kAccountB, {{kOrganization, 3}, {kOpen, 3}});
    world_->addOrganization(kOpen, membersOf(kOpen), QStringLiteral("Iris"), QStringLiteral("Lang"),
                            QStringLiteral("Welcome"), kNow);
    const QByteArray before = rig_->signIn->organizationToken(kAccountB, kOpen);
    QVERIFY(!before.isEmpty());
    QCOMPARE(conversationsIn(rig_->b, kOpen, before), QStringList{QStringLiteral("chat 301")});

    auto left = callIn<tl::RVLVoid>(rig_->b, kOpen, before,
                                    QSharedPointer<tl::organization::TLPLeaveOrganization>::create(
                                        tl::core::TLBool(false), TLstring("")));
    QVERIFY(left->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 1, kWait);
    const auto* gone = pushesB_->accountUpdates.at(0)->asAccountUpdateLeaveOrganization();
    QVERIFY(gone);
    QCOMPARE(gone->organizationId.value, kOpen);
    QCOMPARE(gone->seq().value, 1);
    QTRY_COMPARE_WITH_TIMEOUT(atLaptop->accountUpdates.size(), 1, kWait);
    QVERIFY(atLaptop->accountUpdates.at(0)->asAccountUpdateLeaveOrganization());
    QCOMPARE(atLaptop->accountUpdates.at(0)->seq().value, 1);
    QCOMPARE(rig_->signIn->registrationState(kAccountB, kOpen), 1);
    QVERIFY(rig_->signIn->organizationToken(kAccountB, kOpen).isEmpty());
    QCOMPARE(conversationsIn(rig_->b, kOpen, before),
             QStringList{
                 QStringLiteral("refused %1").arg(tl::TL_errorUnauthorizedUser::kTypeId, 0, 16)});
    // The first organisation and the other account stay as they were.
    QCOMPARE(rig_->signIn->registrationState(kAccountB, kOrganization), 3);
    QCOMPARE(pushesA_->accountUpdates.size(), 0);

    auto joined =
        rig_->b.call<tl::auth::TLAuthorization>(QSharedPointer<tl::auth::TLPRegisterUser>::create(
            TLint(kOpen), TLstring("Ben"), TLstring("Kaya")));
    QVERIFY(joined->answer);
    const QByteArray after = rig_->signIn->organizationToken(kAccountB, kOpen);
    QVERIFY(!after.isEmpty());
    QVERIFY(after != before);
    QCOMPARE(conversationsIn(rig_->b, kOpen, after), QStringList{QStringLiteral("chat 301")});
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->accountUpdates.size(), 2, kWait);
    const auto* back = pushesB_->accountUpdates.at(1)->asAccountUpdateJoinOrganization();
    QVERIFY(back);
    QCOMPARE(back->organizationId.value, kOpen);
    QCOMPARE(textOf(back->organizationToken), QString::fromLatin1(after));
    QTRY_COMPARE_WITH_TIMEOUT(atLaptop->accountUpdates.size(), 2, kWait);
    const auto* backAtLaptop = atLaptop->accountUpdates.at(1)->asAccountUpdateJoinOrganization();
    QVERIFY(backAtLaptop);
    QCOMPARE(textOf(backAtLaptop->organizationToken), QString::fromLatin1(after));
    QCOMPARE(backAtLaptop->seq().value, 2);
    auto stream = rig_->b.call<tl::updates::TLAccountDifference>(
        QSharedPointer<tl::updates::TLPGetAccountDifference>::create(TLint(0)));
    QVERIFY(stream->answer && stream->answer->asAccountDifference());
    QCOMPARE(stream->answer->asAccountDifference()->updates.size(), 2);
}

void TestDemoWorld::creatorOfChatsAskedBeforeLeaving_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<bool>("newGroup");  // the account first makes a group with the other
    QTest::addColumn<bool>("force");
    QTest::addColumn<quint32>("error");  // 0: left
    QTest::newRow("creator of the office channel")
        << kAccountA << false << false << tl::TL_errorBadRequestChannelNonEmpty::kTypeId;
    QTest::newRow("creator of a group")
        << kAccountB << true << false << tl::TL_errorBadRequestChatNonEmpty::kTypeId;
    QTest::newRow("creator insisting") << kAccountA << true << true << 0u;
    QTest::newRow("creator of nothing") << kAccountB << false << false << 0u;
}

// A creator of a group or channel with other members who leaves the
// community is refused until it insists; it stays meanwhile.
void TestDemoWorld::creatorOfChatsAskedBeforeLeaving()
{
    QFETCH(qint32, account);
    QFETCH(bool, newGroup);
    QFETCH(bool, force);
    QFETCH(quint32, error);
    const qint32 other = account == kAccountA ? kUserB : kUserA;
    if (newGroup) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(other), TLlong(0)));
        QVERIFY(client(account)
                    .call<tl::conversation::TLCreateChatResponse>(
                        QSharedPointer<tl::conversation::TLPCreateChat>::create(
                            QSharedPointer<tl::conversation::TL_inputChatPrivate>::create(
                                users, TLstring("Rota"), tl::core::TLBool(true))),
                        token(account))
                    ->answer);
    }
    auto left = client(account).call<tl::RVLVoid>(
        QSharedPointer<tl::organization::TLPLeaveOrganization>::create(tl::core::TLBool(force),
                                                                       TLstring("")),
        token(account));
    QVERIFY(left->done);
    UpdateRecorder& pushes = account == kAccountA ? *pushesA_ : *pushesB_;
    if (error != 0) {
        QCOMPARE(refusal(*left), QStringLiteral("error %1").arg(error));
        QCOMPARE(rig_->signIn->registrationState(account, kOrganization), 3);
        QVERIFY(!rig_->signIn->organizationToken(account, kOrganization).isEmpty());
        QVERIFY(listOf(account));
        QCOMPARE(pushes.accountUpdates.size(), 0);
        return;
    }
    QVERIFY(left->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushes.accountUpdates.size(), 1, kWait);
    QVERIFY(pushes.accountUpdates.at(0)->asAccountUpdateLeaveOrganization());
    QCOMPARE(rig_->signIn->registrationState(account, kOrganization), 1);
}

void TestDemoWorld::accountDeletionSignsOut_data()
{
    QTest::addColumn<qint32>("account");
    QTest::addColumn<bool>("force");
    QTest::addColumn<quint32>("error");  // 0: deleted
    QTest::newRow("creator of the office channel")
        << kAccountA << false << tl::TL_errorBadRequestChannelNonEmpty::kTypeId;
    QTest::newRow("creator insisting") << kAccountA << true << 0u;
    QTest::newRow("creator of nothing") << kAccountB << false << 0u;
}

// Deleting an account: a creator of a chat with other members is asked
// first; then every key of the account is signed out, the other account's
// stays.
void TestDemoWorld::accountDeletionSignsOut()
{
    QFETCH(qint32, account);
    QFETCH(bool, force);
    QFETCH(quint32, error);
    AccountClient& deleting = client(account);
    AccountClient& other = client(account == kAccountA ? kAccountB : kAccountA);
    QSignalSpy unauthorised(deleting.session.get(), &crv::net::Session::authError);
    auto deleted = deleting.call<tl::auth::TLLogoutResponse>(
        QSharedPointer<tl::account::TLPDeleteAccount>::create(tl::core::TLBool(force),
                                                              TLstring("")),
        {}, 1000, 1);
    if (error != 0) {
        QVERIFY(deleted->done);
        QCOMPARE(refusal(*deleted), QStringLiteral("error %1").arg(error));
        QVERIFY(rig_->signIn->isSignedIn(deleting.keyId));
        QVERIFY(unauthorised.isEmpty());
        return;
    }
    // The key's session is failed as unauthorised.
    QTRY_VERIFY_WITH_TIMEOUT(!unauthorised.isEmpty(), kWait);
    QVERIFY(!rig_->signIn->isSignedIn(deleting.keyId));
    QVERIFY(rig_->signIn->keysOf(account).isEmpty());
    QVERIFY(rig_->signIn->isSignedIn(other.keyId));
}

// Its booker invites one more account to a meeting: the account gets the
// meeting as a request and the booker's session the new participant,
// pending; asked again it hears nothing more, and once it declined it is
// asked anew. Nobody else invites.
void TestDemoWorld::meetingInviteesAddedByItsBooker()
{
    namespace mt = tl::calls::scheduled::meeting;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>> clara;
    clara.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
        TLint(kClara), QSharedPointer<tl::TL_inputRoleRegular>::create()));
    auto made = rig_->a.call<mt::TLScheduleMeetingResponse>(
        QSharedPointer<mt::TLPScheduleMeeting>::create(
            at(QDateTime::currentSecsSinceEpoch() + 3600), TLstring("Review"), clara,
            QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                create(tl::core::TLBool(true)),
            tl::core::TLBool(false), TLint(0)),
        token(kAccountA));
    QVERIFY(made->answer);
    const qint64 id = qint64(made->answer->scheduledMeetingId.value);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->updates.size(), 1, kWait);
    QCOMPARE(pushesB_->updates.size(), 0);
    const auto invite = [this, id](qint32 account) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
        users.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
        auto done = client(account).call<tl::RVLVoid>(
            QSharedPointer<mt::TLPAddParticipantToScheduledMeeting>::create(TLlong(quint64(id)),
                                                                            users),
            token(account));
        if (done->answer)
            return 0u;
        return done->failed && done->error.tlError() ? done->error.tlError()->typeId() : 1u;
    };

    QCOMPARE(invite(kAccountB), tl::TL_errorNotFoundMeeting::kTypeId);
    QCOMPARE(invite(kAccountA), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 1, kWait);
    const auto* request = pushesB_->updates[0]->asUserUpdateRequestScheduledMeeting();
    QVERIFY(request);
    QCOMPARE(qint64(request->scheduledMeeting->asScheduledMeeting()->id.value), id);
    QVERIFY(!request->scheduledMeeting->asScheduledMeeting()->isOwn.value);
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 1, kWait);
    const auto* added =
        pushesA_->transients[0].second->asTransientUpdateScheduledMeetingParticipantAdded();
    QVERIFY(added);
    QCOMPARE(qint64(added->meetingId.value), id);
    QCOMPARE(added->participant->asScheduledMeetingParticipant()->userId.value, kUserB);
    QVERIFY(added->participant->asScheduledMeetingParticipant()
                ->invitationStatus->asInvitationStatusPending());
    QCOMPARE(meetingsOf(kAccountB, 'r'), QStringList{QStringLiteral("%1 Review").arg(id)});
    QCOMPARE(meetingParticipants(kAccountA, id),
             (QStringList{QStringLiteral("%1 creator accepted").arg(kUserA),
                          QStringLiteral("%1 regular pending").arg(kClara),
                          QStringLiteral("%1 regular pending").arg(kUserB)}));

    // Already invited: nothing new.
    QCOMPARE(invite(kAccountA), 0u);
    QCOMPARE(meetingParticipants(kAccountA, id).size(), 3);
    // Declined, then asked anew.
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<mt::TLPDeclineScheduledMeetingRequest>::create(
                                       TLlong(quint64(id))),
                                   token(kAccountB))
                ->answer);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 2, kWait);
    QCOMPARE(meetingsOf(kAccountB, 'r'), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 2, kWait);
    QCOMPARE(invite(kAccountA), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(pushesB_->updates.size(), 3, kWait);
    QVERIFY(pushesB_->updates[2]->asUserUpdateRequestScheduledMeeting());
    QCOMPARE(meetingsOf(kAccountB, 'r'), QStringList{QStringLiteral("%1 Review").arg(id)});
    QCOMPARE(meetingParticipants(kAccountA, id),
             (QStringList{QStringLiteral("%1 creator accepted").arg(kUserA),
                          QStringLiteral("%1 regular pending").arg(kClara),
                          QStringLiteral("%1 regular pending").arg(kUserB)}));
    // The booker's session hears the listed invitee's entry change back to
    // pending, not a second addition.
    QTRY_COMPARE_WITH_TIMEOUT(pushesA_->transients.size(), 3, kWait);
    QVERIFY(!pushesA_->transients[2].second->asTransientUpdateScheduledMeetingParticipantAdded());
    const auto* asked =
        pushesA_->transients[2].second->asTransientUpdateScheduledMeetingParticipantChanged();
    QVERIFY(asked);
    QCOMPARE(qint64(asked->meetingId.value), id);
    QCOMPARE(asked->participant->asScheduledMeetingParticipant()->userId.value, kUserB);
    QVERIFY(asked->participant->asScheduledMeetingParticipant()
                ->invitationStatus->asInvitationStatusPending());
}

// A meeting's link tells its meeting, as the join dialog asks; a link of no
// meeting is refused as not found.
void TestDemoWorld::meetingLinkTellsItsMeeting()
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint64 start = QDateTime::currentSecsSinceEpoch() + 3600;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<mt::TLInputScheduledMeetingParticipant>> list;
    list.append(QSharedPointer<mt::TL_inputScheduledMeetingParticipant>::create(
        TLint(kUserB), QSharedPointer<tl::TL_inputRoleRegular>::create()));
    const auto planning = rig_->a.call<mt::TLScheduleMeetingResponse>(
        QSharedPointer<mt::TLPScheduleMeeting>::create(
            at(start), TLstring("Planning"), list,
            QSharedPointer<tl::calls::conference::TL_inputConferenceCallParametersDemocracy>::
                create(tl::core::TLBool(true)),
            tl::core::TLBool(false), TLint(0)),
        token(kAccountA));
    QVERIFY(planning->answer);
    const QString link = textOf(planning->answer->invitationToken);
    auto info = rig_->b.call<mt::TLInvitationInfo>(
        QSharedPointer<mt::TLPGetInvitationInfo>::create(TLstring(link)), token(kAccountB));
    QVERIFY(info->answer);
    const auto* meeting = info->answer->asInvitationInfo();
    QVERIFY(meeting);
    QCOMPARE(qint64(meeting->meetingId.value), qint64(planning->answer->scheduledMeetingId.value));
    QCOMPARE(textOf(meeting->title), QStringLiteral("Planning"));
    QCOMPARE(qint64(meeting->startAt->asRealDateTime()->timestamp().value), start);
    QCOMPARE(meeting->chatId.value, 0);
    QVERIFY(meeting->callInfo->asConferenceCallInfoEmpty());
    auto none = rig_->b.call<mt::TLInvitationInfo>(
        QSharedPointer<mt::TLPGetInvitationInfo>::create(TLstring("no-such-link")),
        token(kAccountB));
    QVERIFY(none->failed);
    QVERIFY(none->error.tlError());
    QCOMPARE(none->error.tlError()->typeId(), tl::TL_errorNotFoundMeeting::kTypeId);
}

void TestDemoWorld::unservedRequestRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inOrganization");
    QTest::newRow("outside an organisation")
        << QStringLiteral("tl::invites::TLPGetInvitation") << false;
    QTest::newRow("within an organisation") << QStringLiteral("tl::auth::TLPSendInvites") << true;
}

// A request nobody serves is refused as not supported, naming it, and the
// session goes on answering as before.
void TestDemoWorld::unservedRequestRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, inOrganization);
    QSharedPointer<tl::TLRequest> request;
    if (inOrganization) {
        tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> recipients;
        recipients.append(TLstring("+15550199"));
        request = QSharedPointer<tl::auth::TLPSendInvites>::create(recipients, TLstring("Hi"));
    } else {
        request = QSharedPointer<tl::invites::TLPGetInvitation>::create(TLint(kOrganization));
    }
    const QList<quint64> sessionsBefore = rig_->sessions->uniqueIds();
    auto refused = rig_->a.call<tl::invites::TLInvitation>(
        request, inOrganization ? token(kAccountA) : QByteArray());
    QVERIFY(refused->failed);
    QVERIFY(refused->error.tlError());
    const auto* error =
        refused->error.tlError().dynamicCast<tl::TL_errorNotSupportedError>().data();
    QVERIFY(error);
    QVERIFY2(textOf(error->message).contains(name), qPrintable(textOf(error->message)));
    QCOMPARE(rig_->sessions->unserved(), QStringList{name});
    // Still the same session, answering the next request.
    QCOMPARE(conversationsIn(rig_->a, kOrganization, token(kAccountA)).size(), 5);
    QCOMPARE(rig_->sessions->uniqueIds(), sessionsBefore);
}

// The categories of new communities, in order, with the subcategories of
// the two that have any.
void TestDemoWorld::communityCategoriesListed()
{
    auto answer = rig_->a.call<tl::categories::TLGetOrganizationCategoriesResponse>(
        QSharedPointer<tl::categories::TLPGetOrganizationCategories>::create());
    QVERIFY(answer->answer);
    const auto* all = answer->answer->asGetOrganizationCategoriesResponse();
    QVERIFY(all);
    QStringList categories;
    for (const auto& item : all->categories) {
        const auto* category = item->asOrganizationCategory();
        QVERIFY(category);
        categories.append(
            QStringLiteral("%1 %2").arg(qint64(category->id.value)).arg(textOf(category->name)));
    }
    QCOMPARE(categories, (QStringList{QStringLiteral("1 Education"), QStringLiteral("2 Sports"),
                                      QStringLiteral("3 Neighbourhood")}));
    QStringList subcategories;
    for (auto it = all->subcategories.cbegin(); it != all->subcategories.cend(); ++it) {
        const auto* list = it.value()->asOrganizationSubcategories();
        QVERIFY(list);
        for (const auto& item : list->values) {
            const auto* sub = item->asOrganizationSubcategory();
            QVERIFY(sub);
            subcategories.append(QStringLiteral("%1/%2 %3")
                                     .arg(qint64(it.key().value))
                                     .arg(qint64(sub->id.value))
                                     .arg(textOf(sub->name)));
        }
    }
    QCOMPARE(subcategories,
             (QStringList{QStringLiteral("1/11 Schools"), QStringLiteral("1/12 Universities"),
                          QStringLiteral("2/21 Football"), QStringLiteral("2/22 Running")}));
}

void TestDemoWorld::newCommunityRequested_data()
{
    QTest::addColumn<qint64>("category");
    QTest::addColumn<qint64>("subcategoryOf");
    QTest::addColumn<qint64>("subcategory");
    QTest::addColumn<bool>("taken");
    QTest::newRow("with its subcategory") << qint64(1) << qint64(1) << qint64(12) << true;
    QTest::newRow("without subcategories") << qint64(3) << qint64(0) << qint64(0) << true;
    QTest::newRow("subcategory missing") << qint64(2) << qint64(0) << qint64(0) << false;
    QTest::newRow("another's subcategory") << qint64(2) << qint64(1) << qint64(11) << false;
    QTest::newRow("subcategory of none") << qint64(3) << qint64(3) << qint64(31) << false;
    QTest::newRow("unknown category") << qint64(9) << qint64(0) << qint64(0) << false;
}

// A request for a new community is taken (void) only for a category it
// lists, with one of its subcategories where it has any.
void TestDemoWorld::newCommunityRequested()
{
    QFETCH(qint64, category);
    QFETCH(qint64, subcategoryOf);
    QFETCH(qint64, subcategory);
    QFETCH(bool, taken);
    namespace org = tl::organization;
    QSharedPointer<org::TLInputOrganizationSubcategory> sub;
    if (subcategoryOf != 0)
        sub = QSharedPointer<org::TL_inputOrganizationSubcategory>::create(
            TLlong(quint64(subcategoryOf)), TLlong(quint64(subcategory)));
    else
        sub = QSharedPointer<org::TL_inputOrganizationSubcategoryEmpty>::create();
    auto answer = rig_->a.call<tl::RVLVoid>(QSharedPointer<org::TLPRequestNewOrganization>::create(
        TLstring("Chess Friends"), TLstring("anna@example.org"),
        QSharedPointer<org::TL_inputOrganizationCategory>::create(TLlong(quint64(category))), sub,
        TLstring("Anna"), TLstring("Berg"), QSharedPointer<org::TL_inputWelcomeBotEmpty>::create(),
        TLlong(0)));
    QCOMPARE(answer->answer != nullptr, taken);
    if (!taken) {
        QVERIFY(answer->error.tlError());
        QCOMPARE(answer->error.tlError()->typeId(), tl::TL_errorBadRequest::kTypeId);
    }
}

// The colleagues have usernames and the accounts the ones they were given,
// their own users too: the mentions of a group offer them, a username
// resolves to its user and is taken for everybody else; a new one of an
// account is in its own user from then on.
void TestDemoWorld::peopleHaveUsernames()
{
    world_.reset();
    world_ = std::make_unique<testserver::DemoWorld>(
        *rig_->sessions, *rig_->signIn, *rig_->updates, kOrganization,
        accounts(QStringLiteral("anna_berg"), QStringLiteral("ben_kaya")), kNow);
    // "self <username>" of the account's own user, then "<id> <username>"
    // of the other account and the two colleagues.
    const auto usernames = [this](qint32 account) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> asked;
        asked.append(QSharedPointer<tl::TL_inputUserSelf>::create());
        for (qint32 id : {account == kAccountA ? kUserB : kUserA, kClara, kDavid})
            asked.append(QSharedPointer<tl::TL_inputUser>::create(TLint(id), TLlong(0)));
        auto users = client(account).call<tl::users::TLUsers>(
            QSharedPointer<tl::users::TLPGetUsers>::create(asked), token(account));
        QStringList out;
        if (!users->answer || !users->answer->asUsers())
            return QStringList{QStringLiteral("failed")};
        for (const auto& user : users->answer->asUsers()->users) {
            if (const auto* self = user->asUserSelf())
                out.append(QStringLiteral("self %1").arg(textOf(self->username)));
            else if (const auto* other = user->asUser())
                out.append(
                    QStringLiteral("%1 %2").arg(other->id_.value).arg(textOf(other->username)));
        }
        return out;
    };
    QCOMPARE(
        usernames(kAccountA),
        (QStringList{QStringLiteral("self anna_berg"), QStringLiteral("%1 ben_kaya").arg(kUserB),
                     QStringLiteral("51 clara_novak"), QStringLiteral("52 david_roth")}));
    QCOMPARE(
        usernames(kAccountB),
        (QStringList{QStringLiteral("self ben_kaya"), QStringLiteral("%1 anna_berg").arg(kUserA),
                     QStringLiteral("51 clara_novak"), QStringLiteral("52 david_roth")}));
    // The group's members come with their usernames.
    auto history = rig_->a.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(
            QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), TLint(0), TLint(5)),
        token(kAccountA));
    QVERIFY(history->answer);
    QStringList members;
    for (const auto& user :
         history->answer->mentionedUserEntities->asMentionedUserEntities()->users) {
        if (const auto* other = user->asUser(); other && !textOf(other->username).isEmpty())
            members.append(textOf(other->username));
    }
    members.sort();
    QCOMPARE(members, (QStringList{QStringLiteral("ben_kaya"), QStringLiteral("clara_novak"),
                                   QStringLiteral("david_roth")}));

    const auto resolve = [this](qint32 account, const char* alias) {
        auto answer = client(account).call<tl::alias::TLResolveAliasResponse>(
            QSharedPointer<tl::alias::TLPResolveAlias>::create(TLstring(alias)), token(account));
        const auto* resolved = answer->answer ? answer->answer->asResolveAliasResponse() : nullptr;
        return resolved ? userOf(resolved->resolvedPeer) : -1;
    };
    QCOMPARE(resolve(kAccountB, "@Clara_Novak"), kClara);
    QCOMPARE(resolve(kAccountA, "ben_kaya"), kUserB);
    QCOMPARE(resolve(kAccountA, "@anna_berg"), kUserA);
    const auto check = [this](qint32 account, const char* alias) {
        auto answer = client(account).call<Summary>(
            QSharedPointer<tl::alias::TLPCheckAlias>::create(
                TLstring(alias), QSharedPointer<tl::alias::TL_aliasTypeUser>::create()),
            token(account));
        return answer->answer ? answer->answer->text : QStringLiteral("no answer");
    };
    QCOMPARE(check(kAccountA, "david_roth"), QStringLiteral("david_roth taken"));
    QCOMPARE(check(kAccountA, "ben_kaya"), QStringLiteral("ben_kaya taken"));
    QCOMPARE(check(kAccountA, "anna_berg"), QStringLiteral("anna_berg available"));
    const auto update = [this](qint32 account, const char* alias) {
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::alias::TLPUpdateAlias>::create(
                QSharedPointer<tl::alias::TL_aliasTypeUser>::create(), TLstring(alias)),
            token(account));
    };
    auto taken = update(kAccountA, "DAVID_ROTH");
    QVERIFY(taken->failed && taken->error.tlError());
    QCOMPARE(taken->error.tlError()->typeId(), tl::TL_errorBadRequestAliasOccupied::kTypeId);
    // A new public channel does not take a colleague's username either.
    auto channel = rig_->a.call<tl::conversation::TLCreateChannelResponse>(
        QSharedPointer<tl::conversation::TLPCreateChannel>::create(
            TLstring("Clara's"), TLstring(""), tl::core::TLBool(false), TLstring("clara_novak"),
            tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>()),
        token(kAccountA));
    QVERIFY(channel->failed && channel->error.tlError());
    QCOMPARE(channel->error.tlError()->typeId(), tl::TL_errorBadRequestAliasOccupied::kTypeId);

    QVERIFY(update(kAccountA, "anna_b")->answer);
    QCOMPARE(usernames(kAccountA).value(0), QStringLiteral("self anna_b"));
    QCOMPARE(usernames(kAccountB).value(1), QStringLiteral("%1 anna_b").arg(kUserA));
    QCOMPARE(check(kAccountB, "anna_berg"), QStringLiteral("anna_berg available"));
}

void TestDemoWorld::channelPostsOnlyByItsManagers_data()
{
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("sent") << false;
    QTest::newRow("forwarded") << true;
}

// Only a channel's creator and administrators post in it: a member's post
// or forward is refused as forbidden and reaches nobody; once the member is
// an administrator it posts.
void TestDemoWorld::channelPostsOnlyByItsManagers()
{
    QFETCH(bool, forwarded);
    const auto office = QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(401), TLlong(7));
    qint64 randomId = 6600;
    const auto post = [&](qint32 account, const QSharedPointer<tl::TLInputPeer>& channel) {
        ++randomId;
        if (!forwarded)
            return client(account).call<tl::RVLVoid>(
                textMessage(channel, QStringLiteral("Cake in the kitchen"), randomId),
                token(account));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLInputMessageForwarded>> picked;
        picked.append(QSharedPointer<tl::messages::TL_inputMessageForwarded>::create(
            TLint(1), TLlong(quint64(randomId))));
        return client(account).call<tl::RVLVoid>(
            QSharedPointer<tl::messages::TLPForwardMessages>::create(
                QSharedPointer<tl::TL_inputPeerChat>::create(TLint(301)), channel, picked,
                tl::core::TLBool(false), tl::core::TLBool(false)),
            token(account));
    };
    // The new message's id and channel, "none" for none.
    const auto newPostOf = [](const UpdateRecorder& pushes) {
        for (qsizetype i = pushes.updates.size() - 1; i >= 0; --i) {
            const auto* m = pushes.updates.at(i)->asUserUpdateNewMessage();
            if (!m || !m->message)
                continue;
            if (const auto* sent = m->message->asMessage())
                return QStringLiteral("%1 in %2")
                    .arg(sent->id.value)
                    .arg(sent->toId->asPeerChannel()->channelId.value);
            if (const auto* copy = m->message->asMessageForwarded())
                return QStringLiteral("%1 in %2")
                    .arg(copy->id.value)
                    .arg(copy->toId->asPeerChannel()->channelId.value);
        }
        return QStringLiteral("none");
    };

    auto refused = post(kAccountB, office);
    QVERIFY(refused->done && refused->failed && refused->error.tlError());
    QCOMPARE(refused->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    auto history = rig_->a.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(office, TLint(0), TLint(1)),
        token(kAccountA));
    QVERIFY(history->answer && !history->answer->messages.isEmpty());
    QVERIFY(history->answer->messages.at(0)->asMessage());
    QCOMPARE(history->answer->messages.at(0)->asMessage()->id.value, 25);

    // The creator posts; the member hears of it.
    QVERIFY(post(kAccountA, office)->answer);
    QTRY_COMPARE_WITH_TIMEOUT(newPostOf(*pushesB_), QStringLiteral("26 in 401"), kWait);

    // A member made an administrator of a channel posts there.
    const auto lunch = channelWithSecondAccount("");
    QVERIFY(lunch);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> member;
    member.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0)));
    auto notYet = post(kAccountB, lunch);
    QVERIFY(notYet->failed && notYet->error.tlError());
    QCOMPARE(notYet->error.tlError()->typeId(), tl::TL_errorForbidden::kTypeId);
    QVERIFY(
        rig_->a
            .call<tl::RVLVoid>(QSharedPointer<tl::conversation::TLPUpdateConversationStaff>::create(
                                   lunch, member, QSharedPointer<tl::TL_inputRoleAdmin>::create()),
                               token(kAccountA))
            ->answer);
    QVERIFY(post(kAccountB, lunch)->answer);
}

// A channel's creator edits its own posts there; a member edits none.
void TestDemoWorld::channelManagersEditTheirPosts()
{
    const auto office = QSharedPointer<tl::TL_inputPeerChannel>::create(TLint(401), TLlong(7));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(textMessage(office, QStringLiteral("Cake at three"), 6701),
                                   token(kAccountA))
                ->answer);
    const auto edit = [&](const char* text) {
        return QSharedPointer<tl::messages::TLPEditMessage>::create(
            office, TLint(26),
            QSharedPointer<tl::messages::TL_inputMessageContentText>::create(
                QSharedPointer<tl::messages::TL_richText>::create(
                    TLstring(text),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>())),
            tl::core::TLBool(false));
    };
    auto own = rig_->a.call<tl::RVLVoid>(edit("Cake at four"), token(kAccountA));
    QVERIFY2(own->answer, own->failed && own->error.tlError()
                              ? qPrintable(QString::number(own->error.tlError()->typeId(), 16))
                              : "no answer");
    auto member = rig_->b.call<tl::RVLVoid>(edit("No cake"), token(kAccountB));
    QVERIFY(member->failed && member->error.tlError());
    QCOMPARE(member->error.tlError()->typeId(), tl::TL_errorForbiddenActionForMessages::kTypeId);
    auto history = rig_->b.call<tl::messages::TLMessages>(
        QSharedPointer<tl::messages::TLPGetHistory>::create(office, TLint(0), TLint(1)),
        token(kAccountB));
    QVERIFY(history->answer && !history->answer->messages.isEmpty());
    const auto* top = history->answer->messages.at(0)->asMessage();
    QVERIFY(top);
    QCOMPARE(textOf(top->message->text), QStringLiteral("Cake at four"));
}

void TestDemoWorld::conversationsFollowTheirFilters_data()
{
    QTest::addColumn<QList<quint32>>("filters");
    QTest::addColumn<QStringList>("kinds");
    using namespace tl::conversation;
    QTest::newRow("channels") << QList<quint32>{TL_conversationsFilterChannels::kTypeId}
                              << QStringList{"channel"};
    QTest::newRow("chat list") << QList<quint32>{TL_conversationsFilterDialogs::kTypeId,
                                                 TL_conversationsFilterRegularChats::kTypeId,
                                                 TL_conversationsFilterBots::kTypeId}
                               << QStringList{"chat", "user"};
    QTest::newRow("anonymous groups")
        << QList<quint32>{TL_conversationsFilterAnonymousChats::kTypeId}
        << QStringList{"anonymous"};
    QTest::newRow("none: all") << QList<quint32>{}
                               << QStringList{"anonymous", "channel", "chat", "user"};
}

// The conversation list holds the kinds of chat its filters name.
void TestDemoWorld::conversationsFollowTheirFilters()
{
    QFETCH(QList<quint32>, filters);
    QFETCH(QStringList, kinds);
    using namespace tl::conversation;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<TLConversationsFilter>> asked;
    for (quint32 id : filters) {
        if (id == TL_conversationsFilterChannels::kTypeId)
            asked.append(QSharedPointer<TL_conversationsFilterChannels>::create());
        else if (id == TL_conversationsFilterDialogs::kTypeId)
            asked.append(QSharedPointer<TL_conversationsFilterDialogs>::create());
        else if (id == TL_conversationsFilterRegularChats::kTypeId)
            asked.append(QSharedPointer<TL_conversationsFilterRegularChats>::create());
        else if (id == TL_conversationsFilterBots::kTypeId)
            asked.append(QSharedPointer<TL_conversationsFilterBots>::create());
        else if (id == TL_conversationsFilterAnonymousChats::kTypeId)
            asked.append(QSharedPointer<TL_conversationsFilterAnonymousChats>::create());
    }
    auto list = rig_->a.call<TLConversations>(
        QSharedPointer<TLPGetConversations>::create(TLint(0), TLint(50), asked), token(kAccountA));
    QVERIFY(list->answer);
    QSet<QString> seen;
    const auto* page = list->answer->asConversations();
    QVERIFY(page);
    for (const auto& item : page->conversations) {
        if (item->peer->asPeerUser())
            seen.insert(QStringLiteral("user"));
        else if (item->peer->asPeerChat())
            seen.insert(QStringLiteral("chat"));
        else if (item->peer->asPeerChannel())
            seen.insert(QStringLiteral("channel"));
        else
            seen.insert(QStringLiteral("anonymous"));
    }
    QStringList got = seen.values();
    got.sort();
    QCOMPARE(got, kinds);
}

namespace {

// Business information as the profile editor sends it.
QSharedPointer<tl::business::TL_inputBusinessInfo> businessInput(const QString& name,
                                                                 qint64 categoryId,
                                                                 const QStringList& tags)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> list;
    for (const QString& tag : tags)
        list.append(TLstring(tag));
    return QSharedPointer<tl::business::TL_inputBusinessInfo>::create(
        TLstring(name), TLstring("Second-hand books and readings."), TLstring("Berlin, Germany"),
        TLstring(""), TLstring(""), TLlong(quint64(categoryId)), list, TLstring(""),
        QSharedPointer<tl::business::TL_businessProfilePrivacy>::create(tl::core::TLBool(false),
                                                                        tl::core::TLBool(false)));
}

// A business profile as "name, category, tags, address", or "refused <error id>".
template <class Callback>
QString profileText(const Callback& answer)
{
    if (!answer.answer || !answer.answer->asBusinessProfile())
        return QStringLiteral("refused %1")
            .arg(answer.error.tlError() ? answer.error.tlError()->typeId() : 0u, 0, 16);
    const auto* profile = answer.answer->asBusinessProfile();
    const auto* info = profile->info->asBusinessInfo();
    QStringList tags;
    for (const TLstring& tag : info->tags)
        tags.append(textOf(tag));
    return QStringLiteral("%1, %2, %3, %4%5")
        .arg(textOf(info->name))
        .arg(qint64(info->categoryId.value))
        .arg(tags.join(QLatin1Char('/')), textOf(info->address),
             profile->status->asBusinessProfileStatusActive() ? QString()
                                                              : QStringLiteral(", inactive"));
}

}  // namespace

// The upgrade with valid information makes the account a business one: both
// its keys hear of it in its account stream (the other account does not),
// its status is active, its profile is the one sent, asked by itself and by
// the other account, which sees its user as a business account.
void TestDemoWorld::businessUpgradeReachesEveryKey()
{
    namespace tb = tl::business;
    AccountClient laptop;
    const auto atLaptop = signInAnotherKey(laptop, kAccountA);
    QVERIFY(atLaptop);

    auto upgraded = rig_->a.call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
        businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})));
    QVERIFY(upgraded->answer);
    for (UpdateRecorder* pushes : {pushesA_.data(), atLaptop.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->accountUpdates.size(), 1, kWait);
        const auto* update = pushes->accountUpdates.at(0)->asAccountUpdateBusinessProfileUpgraded();
        QVERIFY(update);
        QCOMPARE(update->seq().value, 1);
        QCOMPARE(update->accountId.value, kAccountA);
    }
    auto stream = laptop.call<up::TLAccountDifference>(
        QSharedPointer<up::TLPGetAccountDifference>::create(TLint(0)));
    QVERIFY(stream->answer && stream->answer->asAccountDifference());
    QCOMPARE(stream->answer->asAccountDifference()->updates.size(), 1);
    QVERIFY(stream->answer->asAccountDifference()
                ->updates.at(0)
                ->asAccountUpdateBusinessProfileUpgraded());

    const auto status = [](AccountClient& client) {
        auto answer = client.call<tb::TLBusinessProfileStatus>(
            QSharedPointer<tb::TLPGetBusinessProfileStatus>::create());
        return answer->answer && answer->answer->asBusinessProfileStatusActive();
    };
    QVERIFY(status(laptop));
    QVERIFY(!status(rig_->b));

    const QString expected = QStringLiteral("Anna's Books, 33, books, Berlin, Germany");
    auto own =
        rig_->a.call<tb::TLBusinessProfile>(QSharedPointer<tb::TLPGetBusinessProfile>::create(
                                                QSharedPointer<tl::TL_inputUserSelf>::create()),
                                            token(kAccountA));
    QCOMPARE(profileText(*own), expected);
    auto seen = rig_->b.call<tb::TLBusinessProfile>(
        QSharedPointer<tb::TLPGetBusinessProfile>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
        token(kAccountB));
    QCOMPARE(profileText(*seen), expected);
    // The other account is no business.
    auto other = rig_->a.call<tb::TLBusinessProfile>(
        QSharedPointer<tb::TLPGetBusinessProfile>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0))),
        token(kAccountA));
    QVERIFY(other->failed);

    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> asked;
    asked.append(QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0)));
    auto users = rig_->b.call<tl::users::TLUsers>(
        QSharedPointer<tl::users::TLPGetUsers>::create(asked), token(kAccountB));
    QVERIFY(users->answer && users->answer->asUsers());
    QCOMPARE(users->answer->asUsers()->users.size(), 1);
    const auto* record = users->answer->asUsers()->users.at(0)->asUser();
    QVERIFY(record);
    QVERIFY(record->accountType->asAccountTypeBusiness());
    QCOMPARE(pushesB_->accountUpdates.size(), 0);
}

// A business account's edited information is its profile from then on and
// reaches every account's user stream; the downgrade reaches both its keys, makes it a regular
// account again with no profile, and the edits are refused after it.
void TestDemoWorld::businessInfoEditedThenDowngraded()
{
    namespace tb = tl::business;
    AccountClient laptop;
    const auto atLaptop = signInAnotherKey(laptop, kAccountA);
    QVERIFY(atLaptop);
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                    businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})))
                ->answer);

    auto edited =
        laptop.call<tl::RVLVoid>(QSharedPointer<tb::TLPEditBusinessInfo>::create(businessInput(
                                     QStringLiteral("Anna's Bikes"), 34,
                                     {QStringLiteral("bikes"), QStringLiteral("repair")})),
                                 token(kAccountA));
    QVERIFY(edited->answer);
    // Every account's user stream carries the new information, the editor's
    // keys too.
    for (UpdateRecorder* pushes : {pushesA_.data(), atLaptop.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 1, kWait);
        const auto* changed = pushes->updates.at(0)->asUserUpdateBusinessInfoChanged();
        QVERIFY(changed);
        QCOMPARE(changed->userId.value, kUserA);
        QCOMPARE(textOf(changed->info->asBusinessInfo()->name), QStringLiteral("Anna's Bikes"));
    }
    const auto profileOfA = [this] {
        return profileText(*rig_->b.call<tb::TLBusinessProfile>(
            QSharedPointer<tb::TLPGetBusinessProfile>::create(
                QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
            token(kAccountB)));
    };
    QCOMPARE(profileOfA(), QStringLiteral("Anna's Bikes, 34, bikes/repair, Berlin, Germany"));

    auto downgraded =
        laptop.call<tl::RVLVoid>(QSharedPointer<tb::TLPDowngradeFromBusiness>::create());
    QVERIFY(downgraded->answer);
    for (UpdateRecorder* pushes : {pushesA_.data(), atLaptop.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->accountUpdates.size(), 2, kWait);
        const auto* update =
            pushes->accountUpdates.at(1)->asAccountUpdateBusinessProfileDowngraded();
        QVERIFY(update);
        QCOMPARE(update->seq().value, 2);
        QCOMPARE(update->accountId.value, kAccountA);
    }
    auto status = rig_->a.call<tb::TLBusinessProfileStatus>(
        QSharedPointer<tb::TLPGetBusinessProfileStatus>::create());
    QVERIFY(status->answer && status->answer->asBusinessProfileStatusInactive());
    QCOMPARE(profileOfA(), QStringLiteral("refused %1").arg(tl::TL_errorNotFound::kTypeId, 0, 16));
    auto late = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tb::TLPEditBusinessInfo>::create(
            businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})),
        token(kAccountA));
    QCOMPARE(
        refusal(*late),
        QStringLiteral("error %1").arg(tb::TL_businessProfileErrorForbiddenNotUpgraded::kTypeId));
    QCOMPARE(pushesB_->accountUpdates.size(), 0);
}

void TestDemoWorld::businessRequestRefused_data()
{
    namespace tb = tl::business;
    QTest::addColumn<bool>("business");    // the account is a business one first
    QTest::addColumn<QString>("request");  // "upgrade", "edit" or "downgrade"
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<quint32>("error");
    QTest::addColumn<QStringList>("fields");  // the fields an input error names
    const QStringList books{QStringLiteral("books")};
    const quint32 wrong = tb::TL_businessProfileErrorInputDataIsWrong::kTypeId;
    QTest::newRow("upgrade without a name")
        << false << "upgrade"
        << "  " << qint64(33) << books << wrong << QStringList{"name"};
    QTest::newRow("upgrade without tags")
        << false << "upgrade"
        << "Anna's Books" << qint64(33) << QStringList() << wrong << QStringList{"tags"};
    QTest::newRow("upgrade with an empty tag")
        << false << "upgrade"
        << "Anna's Books" << qint64(33) << QStringList{"books", " "} << wrong
        << QStringList{"tags"};
    QTest::newRow("upgrade in no category")
        << false << "upgrade"
        << "Anna's Books" << qint64(0) << books << wrong << QStringList{"categoryId"};
    QTest::newRow("upgrade of a business")
        << true << "upgrade"
        << "Anna's Books" << qint64(33) << books
        << tb::TL_businessProfileErrorAlreadyUpgraded::kTypeId << QStringList();
    QTest::newRow("edit of a regular account")
        << false << "edit"
        << "Anna's Books" << qint64(33) << books
        << tb::TL_businessProfileErrorForbiddenNotUpgraded::kTypeId << QStringList();
    QTest::newRow("edit without a name or tags")
        << true << "edit"
        << "" << qint64(33) << QStringList() << wrong << QStringList{"name", "tags"};
    QTest::newRow("downgrade of a regular account")
        << false << "downgrade"
        << "" << qint64(0) << QStringList() << tb::TL_businessProfileErrorAlreadyDowngraded::kTypeId
        << QStringList();
}

// A refused business request changes nothing: the account keeps its type
// and its profile, and nothing reaches its account stream.
void TestDemoWorld::businessRequestRefused()
{
    namespace tb = tl::business;
    QFETCH(bool, business);
    QFETCH(QString, request);
    QFETCH(QString, name);
    QFETCH(qint64, category);
    QFETCH(QStringList, tags);
    QFETCH(quint32, error);
    QFETCH(QStringList, fields);
    if (business) {
        QVERIFY(rig_->a
                    .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                        businessInput(QStringLiteral("Anna's Books"), 33, {"books"})))
                    ->answer);
        QTRY_COMPARE_WITH_TIMEOUT(pushesA_->accountUpdates.size(), 1, kWait);
    }
    const auto input = businessInput(name, category, tags);
    QSharedPointer<accountstest::AnswerCallback<tl::RVLVoid>> refused;
    if (request == QLatin1String("upgrade"))
        refused =
            rig_->a.call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(input));
    else if (request == QLatin1String("edit"))
        refused = rig_->a.call<tl::RVLVoid>(QSharedPointer<tb::TLPEditBusinessInfo>::create(input),
                                            token(kAccountA));
    else
        refused = rig_->a.call<tl::RVLVoid>(QSharedPointer<tb::TLPDowngradeFromBusiness>::create());
    QCOMPARE(refusal(*refused), QStringLiteral("error %1").arg(error));
    QStringList named;
    if (const auto wrong =
            refused->error.tlError().dynamicCast<tb::TL_businessProfileErrorInputDataIsWrong>()) {
        for (const TLstring& field : wrong->errors)
            named.append(textOf(field));
    }
    QCOMPARE(named, fields);

    auto status = rig_->a.call<tb::TLBusinessProfileStatus>(
        QSharedPointer<tb::TLPGetBusinessProfileStatus>::create());
    QVERIFY(status->answer);
    QCOMPARE(bool(status->answer->asBusinessProfileStatusActive()), business);
    auto profile = rig_->b.call<tb::TLBusinessProfile>(
        QSharedPointer<tb::TLPGetBusinessProfile>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
        token(kAccountB));
    QCOMPARE(profileText(*profile),
             business ? QStringLiteral("Anna's Books, 33, books, Berlin, Germany")
                      : QStringLiteral("refused %1").arg(tl::TL_errorNotFound::kTypeId, 0, 16));
    QCOMPARE(pushesA_->accountUpdates.size(), business ? 1 : 0);
}

namespace {

// A schedule of one range, "hh:mm-hh:mm" in UTC, on the days (1 Monday to 7
// Sunday).
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::business::TLBusinessScheduleItem>> hoursOn(
    const QString& range, const QList<int>& days)
{
    const auto at = [](const QString& hhmm) {
        const QTime time = QTime::fromString(hhmm, QStringLiteral("hh:mm"));
        return QSharedPointer<tl::TL_time>::create(TLint(time.hour()), TLint(time.minute()),
                                                   TLint(0));
    };
    const QStringList ends = range.split(QLatin1Char('-'));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>> repeat;
    for (int day : days) {
        switch (day) {
            case 1:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekMonday>::create());
                break;
            case 2:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekTuesday>::create());
                break;
            case 3:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekWednesday>::create());
                break;
            case 4:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekThursday>::create());
                break;
            case 5:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekFriday>::create());
                break;
            case 6:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekSaturday>::create());
                break;
            default:
                repeat.append(QSharedPointer<tl::TL_dayOfWeekSunday>::create());
                break;
        }
    }
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::business::TLBusinessScheduleItem>> items;
    items.append(QSharedPointer<tl::business::TL_businessScheduleItem>::create(
        QSharedPointer<tl::TL_timeInterval>::create(at(ends.at(0)), at(ends.at(1))), repeat));
    return items;
}

QString availabilityText(tl::business::TLBusinessCurrentAvailability* now)
{
    if (!now)
        return QStringLiteral("none");
    if (now->asBusinessCurrentAvailabilityAvailable())
        return QStringLiteral("available");
    if (now->asBusinessCurrentAvailabilityBusy())
        return QStringLiteral("busy");
    if (now->asBusinessCurrentAvailabilityUnavailable())
        return QStringLiteral("unavailable");
    const auto* range = now->asBusinessCurrentAvailabilityOpen()->interval->asTimeInterval();
    return QStringLiteral("open %1:%2-%3:%4")
        .arg(range->from->asTime()->hours.value, 2, 10, QLatin1Char('0'))
        .arg(range->from->asTime()->minutes.value, 2, 10, QLatin1Char('0'))
        .arg(range->to->asTime()->hours.value, 2, 10, QLatin1Char('0'))
        .arg(range->to->asTime()->minutes.value, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TestDemoWorld::businessHoursAndAvailabilityReachEveryone_data()
{
    QTest::addColumn<QString>("set");    // "available", "busy", "unavailable" or "scheduled"
    QTest::addColumn<QString>("range");  // the hours' one range, UTC
    QTest::addColumn<QString>("days");   // "all", "not today"
    QTest::addColumn<QString>("now");    // what the other account is told now
    QTest::newRow("busy") << "busy"
                          << "09:00-18:00"
                          << "all"
                          << "busy";
    QTest::newRow("unavailable") << "unavailable"
                                 << "09:00-18:00"
                                 << "all"
                                 << "unavailable";
    QTest::newRow("available") << "available"
                               << "09:00-18:00"
                               << "not today"
                               << "available";
    // A range that ends where it starts runs round the clock, past midnight.
    QTest::newRow("by its hours, open") << "scheduled"
                                        << "12:00-12:00"
                                        << "all"
                                        << "open 12:00-12:00";
    QTest::newRow("by its hours, closed today") << "scheduled"
                                                << "00:00-23:00"
                                                << "not today"
                                                << "unavailable";
}

// The hours and the availability a business account sets are its profile
// from then on; every account of the organisation hears of each, and the
// others are told its availability now: the one it set, or by its hours.
void TestDemoWorld::businessHoursAndAvailabilityReachEveryone()
{
    namespace tb = tl::business;
    QFETCH(QString, set);
    QFETCH(QString, range);
    QFETCH(QString, days);
    QFETCH(QString, now);
    QList<int> on;
    const int today = QDateTime::currentDateTimeUtc().date().dayOfWeek();
    for (int day = 1; day <= 7; ++day) {
        if (days == QLatin1String("all") || day != today)
            on.append(day);
    }
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                    businessInput(QStringLiteral("Ben's Bikes"), 34, {QStringLiteral("bikes")})))
                ->answer);
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(
                    QSharedPointer<tb::TLPEditBusinessSchedule>::create(hoursOn(range, on)),
                    token(kAccountB))
                ->answer);
    QSharedPointer<tb::TLBusinessAvailability> availability;
    if (set == QLatin1String("available"))
        availability = QSharedPointer<tb::TL_businessAvailabilityAvailable>::create();
    else if (set == QLatin1String("busy"))
        availability = QSharedPointer<tb::TL_businessAvailabilityBusy>::create();
    else if (set == QLatin1String("unavailable"))
        availability = QSharedPointer<tb::TL_businessAvailabilityUnavailable>::create();
    else
        availability = QSharedPointer<tb::TL_businessAvailabilityScheduled>::create();
    QVERIFY(
        rig_->b
            .call<tl::RVLVoid>(QSharedPointer<tb::TLPSetBusinessAvailability>::create(availability),
                               token(kAccountB))
            ->answer);
    for (UpdateRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 2, kWait);
        const auto* hours = pushes->updates.at(0)->asUserUpdateBusinessScheduleChanged();
        QVERIFY(hours);
        QCOMPARE(hours->userId.value, kUserB);
        QCOMPARE(hours->schedule->asBusinessSchedule()->items.size(), 1);
        const auto* changed = pushes->updates.at(1)->asUserUpdateBusinessAvailabilityChanged();
        QVERIFY(changed);
        QCOMPARE(changed->userId.value, kUserB);
        QCOMPARE(changed->availability->typeId(), availability->typeId());
    }

    auto profile = rig_->a.call<tb::TLBusinessProfile>(
        QSharedPointer<tb::TLPGetBusinessProfile>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0))),
        token(kAccountA));
    QVERIFY(profile->answer && profile->answer->asBusinessProfile());
    const auto* seen = profile->answer->asBusinessProfile();
    QCOMPARE(seen->availability->typeId(), availability->typeId());
    const auto& items = seen->schedule->asBusinessSchedule()->items;
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0)->asBusinessScheduleItem()->repeatOn.size(), on.size());

    auto current = rig_->a.call<tb::TLBusinessCurrentAvailability>(
        QSharedPointer<tb::TLPGetBusinessCurrentAvailability>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserB), TLlong(0))),
        token(kAccountA));
    QVERIFY(current->answer);
    QCOMPARE(availabilityText(current->answer.data()), now);
}

void TestDemoWorld::businessAccountFoundOnceSearchable_data()
{
    QTest::addColumn<bool>("searchable");
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("category");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("openNow");
    QTest::addColumn<bool>("busy");  // it set itself busy
    QTest::addColumn<QString>("found");
    const QString bikes =
        QStringLiteral("%1 Ben's Bikes 34 open Berlin, Germany; users %1; last").arg(kUserB);
    const QString none = QStringLiteral("users ; last");
    QTest::newRow("not searchable")
        << false << "bikes" << qint64(0) << "" << false << false << none;
    QTest::newRow("name") << true << "ben's" << qint64(0) << "" << false << false << bikes;
    QTest::newRow("tag") << true << "BIKES" << qint64(0) << "" << false << false << bikes;
    QTest::newRow("description") << true << "second-hand" << qint64(0) << "" << false << false
                                 << bikes;
    QTest::newRow("category name")
        << true << "bicycle" << qint64(0) << "" << false << false << bikes;
    QTest::newRow("its category") << true << "" << qint64(34) << "" << false << false << bikes;
    QTest::newRow("another category")
        << true << "bikes" << qint64(31) << "" << false << false << none;
    QTest::newRow("its place") << true << "bikes" << qint64(0) << "berlin" << false << false
                               << bikes;
    QTest::newRow("another place")
        << true << "bikes" << qint64(0) << "Vienna" << false << false << none;
    QTest::newRow("open now") << true << "bikes" << qint64(0) << "" << true << false << bikes;
    QTest::newRow("busy, not open now")
        << true << "bikes" << qint64(0) << "" << true << true << none;
    QTest::newRow("busy, found") << true << "bikes" << qint64(0) << "" << false << true
                                 << QStringLiteral(
                                        "%1 Ben's Bikes 34 closed Berlin, Germany; "
                                        "users %1; last")
                                        .arg(kUserB);
}

// A business account is found by the others' business search once it chose
// to be searchable, like the bakery: by its name, description, category
// and tags, by a filter it meets, and open now only while it is available.
void TestDemoWorld::businessAccountFoundOnceSearchable()
{
    namespace tb = tl::business;
    QFETCH(bool, searchable);
    QFETCH(QString, query);
    QFETCH(qint64, category);
    QFETCH(QString, place);
    QFETCH(bool, openNow);
    QFETCH(bool, busy);
    QFETCH(QString, found);
    const auto input = businessInput(QStringLiteral("Ben's Bikes"), 34, {QStringLiteral("bikes")});
    QVERIFY(
        rig_->b.call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(input))->answer);
    // The upgrade is not searchable; the privacy dialog makes it so.
    QCOMPARE(
        businessesFound(query.toUtf8().constData(), category, place.toUtf8().constData(), openNow),
        QStringLiteral("users ; last"));
    input->privacy = QSharedPointer<tb::TL_businessProfilePrivacy>::create(
        tl::core::TLBool(searchable), tl::core::TLBool(false));
    QVERIFY(rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPEditBusinessInfo>::create(input),
                                   token(kAccountB))
                ->answer);
    if (busy)
        QVERIFY(
            rig_->b
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPSetBusinessAvailability>::create(
                                       QSharedPointer<tb::TL_businessAvailabilityBusy>::create()),
                                   token(kAccountB))
                ->answer);
    QCOMPARE(
        businessesFound(query.toUtf8().constData(), category, place.toUtf8().constData(), openNow),
        found);
}

// The photos a business account uploads make its gallery, which every
// account is shown and hears of as each photo comes and goes; a photo not
// in it cannot be removed, and a regular account has no gallery to add to.
void TestDemoWorld::businessGalleryPhotosAddedAndRemoved()
{
    namespace tb = tl::business;
    const auto galleryOfA = [this] {
        auto answer = rig_->b.call<tl::photos::TLPhotos>(
            QSharedPointer<tb::TLPGetBusinessGallery>::create(
                QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
            token(kAccountB));
        if (!answer->answer || !answer->answer->asPhotos())
            return QStringLiteral("refused");
        QStringList ids;
        for (const auto& photo : answer->answer->asPhotos()->photos)
            ids.append(QString::number(qint64(photo->asPhoto()->id.value)));
        return ids.join(QLatin1Char(','));
    };
    QVERIFY(uploadAsFirst(6161, QByteArray(1800, 'g')));
    auto early = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tb::TLPAddBusinessProfileGalleryPhoto>::create(inputPhoto(6161, "a.jpg")),
        token(kAccountA));
    QCOMPARE(
        refusal(*early),
        QStringLiteral("error %1").arg(tb::TL_businessProfileErrorForbiddenNotUpgraded::kTypeId));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                    businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})))
                ->answer);
    QCOMPARE(galleryOfA(), QString());

    QVERIFY(uploadAsFirst(6262, QByteArray(2100, 'h')));
    for (qint64 file : {6161, 6262})
        QVERIFY(
            rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPAddBusinessProfileGalleryPhoto>::create(
                                       inputPhoto(quint64(file), "shop.jpg")),
                                   token(kAccountA))
                ->answer);
    QCOMPARE(galleryOfA(), QStringLiteral("6161,6262"));
    auto stray = rig_->a.call<tl::RVLVoid>(
        QSharedPointer<tb::TLPDelBusinessProfileGalleryPhoto>::create(TLlong(7777)),
        token(kAccountA));
    QCOMPARE(refusal(*stray), QStringLiteral("error %1").arg(tl::TL_errorNotFound::kTypeId));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(
                    QSharedPointer<tb::TLPDelBusinessProfileGalleryPhoto>::create(TLlong(6161)),
                    token(kAccountA))
                ->answer);
    QCOMPARE(galleryOfA(), QStringLiteral("6262"));
    for (UpdateRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 3, kWait);
        QStringList heard;
        for (const auto& update : pushes->updates) {
            if (const auto* added = update->asUserUpdateBusinessProfileGalleryPhotoAdded())
                heard.append(QStringLiteral("%1 added %2")
                                 .arg(added->userId.value)
                                 .arg(qint64(added->photo->asPhoto()->id.value)));
            if (const auto* removed = update->asUserUpdateBusinessProfileGalleryPhotoRemoved())
                heard.append(QStringLiteral("%1 removed %2")
                                 .arg(removed->userId.value)
                                 .arg(qint64(removed->fileId.value)));
        }
        QCOMPARE(heard, (QStringList{QStringLiteral("%1 added 6161").arg(kUserA),
                                     QStringLiteral("%1 added 6262").arg(kUserA),
                                     QStringLiteral("%1 removed 6161").arg(kUserA)}));
    }
}

// A gallery photo carries the width and height of its uploaded JPEG
// picture in every size.
void TestDemoWorld::galleryPhotoHasItsPictureSize()
{
    namespace tb = tl::business;
    // A JPEG start: an APP0 segment, then the frame header of a 640x400
    // picture.
    const QByteArray jpeg = QByteArray::fromHex(
                                "ffd8ffe000104a46494600010100000100010000"
                                "ffc00011080190028003012200021101031101") +
                            QByteArray(600, '\0') + QByteArray::fromHex("ffd9");
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                    businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})))
                ->answer);
    QVERIFY(uploadAsFirst(6363, jpeg));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPAddBusinessProfileGalleryPhoto>::create(
                                       inputPhoto(6363, "shop.jpg")),
                                   token(kAccountA))
                ->answer);
    auto gallery = rig_->b.call<tl::photos::TLPhotos>(
        QSharedPointer<tb::TLPGetBusinessGallery>::create(
            QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
        token(kAccountB));
    QVERIFY(gallery->answer && gallery->answer->asPhotos());
    const auto& photos = gallery->answer->asPhotos()->photos;
    QCOMPARE(photos.size(), 1);
    const auto* photo = photos.first()->asPhoto();
    QVERIFY(photo);
    QVERIFY(!photo->sizes.isEmpty());
    for (const auto& size : photo->sizes) {
        const auto* stored = size->asPhotoSize();
        QVERIFY(stored);
        QCOMPARE(stored->width.value, 640);
        QCOMPARE(stored->height.value, 400);
        QCOMPARE(stored->size.value, qint32(jpeg.size()));
    }
}

// The cover photo a business account sets is in its profile for every
// account, which all hear of it; the empty photo takes it away.
void TestDemoWorld::businessCoverPhotoSetAndSeen()
{
    namespace tb = tl::business;
    const auto setCover = [this](quint64 fileId) {
        return rig_->a.call<tl::RVLVoid>(QSharedPointer<tb::TLPEditBusinessProfilePhoto>::create(
                                             inputPhoto(fileId, "cover.jpg"),
                                             QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
                                         token(kAccountA));
    };
    const auto coverOfA = [this] {
        auto answer = rig_->b.call<tb::TLBusinessProfile>(
            QSharedPointer<tb::TLPGetBusinessProfile>::create(
                QSharedPointer<tl::TL_inputUser>::create(TLint(kUserA), TLlong(0))),
            token(kAccountB));
        if (!answer->answer || !answer->answer->asBusinessProfile())
            return QStringLiteral("refused");
        const auto& photo = answer->answer->asBusinessProfile()->photo;
        if (photo->asPhotoEmpty())
            return QStringLiteral("none");
        return QString::number(qint64(photo->asPhoto()->id.value));
    };
    QVERIFY(uploadAsFirst(6464, QByteArray(1500, 'k')));
    QCOMPARE(
        refusal(*setCover(6464)),
        QStringLiteral("error %1").arg(tb::TL_businessProfileErrorForbiddenNotUpgraded::kTypeId));
    QVERIFY(rig_->a
                .call<tl::RVLVoid>(QSharedPointer<tb::TLPUpgradeToBusiness>::create(
                    businessInput(QStringLiteral("Anna's Books"), 33, {QStringLiteral("books")})))
                ->answer);
    QCOMPARE(coverOfA(), QStringLiteral("none"));
    QCOMPARE(refusal(*setCover(9898)),
             QStringLiteral("error %1").arg(tl::TL_errorBadRequest::kTypeId));
    QVERIFY(setCover(6464)->answer);
    QCOMPARE(coverOfA(), QStringLiteral("6464"));
    QVERIFY(setCover(0)->answer);
    QCOMPARE(coverOfA(), QStringLiteral("none"));
    for (UpdateRecorder* pushes : {pushesA_.data(), pushesB_.data()}) {
        QTRY_COMPARE_WITH_TIMEOUT(pushes->updates.size(), 2, kWait);
        QStringList heard;
        for (const auto& update : pushes->updates) {
            if (const auto* changed = update->asUserUpdateBusinessProfilePhotoChanged())
                heard.append(
                    QStringLiteral("%1 cover %2")
                        .arg(changed->userId.value)
                        .arg(changed->photo->asPhoto()
                                 ? QString::number(qint64(changed->photo->asPhoto()->id.value))
                                 : QStringLiteral("none")));
        }
        QCOMPARE(heard, (QStringList{QStringLiteral("%1 cover 6464").arg(kUserA),
                                     QStringLiteral("%1 cover none").arg(kUserA)}));
    }
}

// The only account that may manage the organisation's roles cannot leave
// it, even insisting; once another member may, it can.
void TestDemoWorld::lastSuperAdminStays()
{
    namespace adm = tl::administration;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<adm::TLPermission>> rights;
    rights.append(QSharedPointer<adm::TL_permissionManageRole>::create());
    const auto admin = QSharedPointer<adm::TL_accountRole>::create(
        TLlong(9), TLstring("super admin"),
        QSharedPointer<adm::TL_accountRoleTypeOrganization>::create(), rights);
    const auto leave = [this] {
        return rig_->a.call<tl::RVLVoid>(
            QSharedPointer<tl::organization::TLPLeaveOrganization>::create(tl::core::TLBool(true),
                                                                           TLstring("")),
            token(kAccountA));
    };
    rig_->signIn->addRole(kAccountA, kOrganization, admin);
    auto refused = leave();
    QCOMPARE(
        refusal(*refused),
        QStringLiteral("error %1").arg(tl::TL_errorForbiddenLastOrganizationSuperAdmin::kTypeId));
    QCOMPARE(rig_->signIn->registrationState(kAccountA, kOrganization), 3);
    QVERIFY(!rig_->signIn->organizationToken(kAccountA, kOrganization).isEmpty());

    rig_->signIn->addRole(kAccountB, kOrganization, admin);
    QVERIFY(leave()->answer);
    QCOMPARE(rig_->signIn->registrationState(kAccountA, kOrganization), 1);
}

#include "tst_demoworld.moc"
