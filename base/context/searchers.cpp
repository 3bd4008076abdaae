#include "base/context/searchers.h"

#include "app/core/applog.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/organization.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/tltext.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"

namespace crv::search {

namespace {

using tl::core::TLint;
using tl::core::TLstring;

constexpr qint32 kSmallPage = 5;
constexpr qint32 kLocationsPage = 15;
constexpr qint32 kMessagesPage = 10;
constexpr int kFloodWaitCode = 34;

// A user of a search answer, registered in the model; null when left out.
const base::RVUser* searchedUser(base::Context* context, const QSharedPointer<tl::TLUser>& item,
                                 bool botsOnly, bool exclude)
{
    if (!item || !context)
        return nullptr;
    const bool bot = item->asUserBot() != nullptr;
    if (!bot && (botsOnly || !item->asUser()))
        return nullptr;
    base::RVUser* user = context->model()->addUser(item, true);
    if (!user)
        return nullptr;
    if (exclude) {
        const base::History* history = context->model()->history(user->peerId(), false);
        if (history && (history->isLoaded() || !history->isEmpty()))
            return nullptr;
    }
    return user;
}

}  // namespace

SearcherTimings& searcherTimings()
{
    static SearcherTimings timings;
    return timings;
}

AbstractSearcher::AbstractSearcher(Callback resetCallback, base::Context* context, qint32 pageSize,
                                   qint32 minQueryLength)
    : context_(context),
      minQueryLength_(minQueryLength),
      pageSize_(pageSize),
      resetCallback_(std::move(resetCallback))
{
    timer_.setSingleShot(true);
    timer_.setInterval(kDebounceMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fetch(); });
}

AbstractSearcher::~AbstractSearcher() = default;

void AbstractSearcher::search(const QString& text)
{
    if (text.size() < minQueryLength_) {
        reset();
        return;
    }
    if (text.compare(query_, Qt::CaseInsensitive) == 0 && !invalidated_)
        return;
    reset();
    hasMore_ = true;
    invalidated_ = false;
    query_ = text;
    timer_.start(kDebounceMs);
    if (startedCallback_)
        startedCallback_();
}

void AbstractSearcher::reset()
{
    if (!query_.isNull())
        query_ = QString();
    timer_.stop();
    cancelAllRequests();
    hasMore_ = false;
    offset_ = 0;
    resetCallback_();
}

void AbstractSearcher::fetch()
{
    if (query_.size() < minQueryLength_ || !hasMore_ || timer_.isActive() || hasPendingRequests())
        return;
    QSharedPointer<tl::core::RVLRequest> request = createRequest();
    if (!request)
        return;
    send(request, createResultHandler(), base::contextRequestTimings().request, 0, context_);
}

void AbstractSearcher::setHasMore(bool hasMore)
{
    if (hasMore_ == hasMore)
        return;
    hasMore_ = hasMore;
    if (!hasMore && finishedCallback_)
        finishedCallback_();
}

bool AbstractSearcher::advanceOffset(qint32 n)
{
    if (offset_ >= n)
        return false;
    offset_ = n;
    return true;
}

void AbstractSearcher::pageArrived(qint32 items, bool more)
{
    if (advanceOffset(offset_ + items))
        setHasMore(more);
    else
        setHasMore(false);
}

void AbstractSearcher::failed(const char* category, const char* label, const Error& error,
                              qint32 floodWaitMs)
{
    AppLog::instance()->msgv(category, AppLog::Error, true, LogNormal, label, error.toString());
    if (floodWaitMs > 0 && error.code() == kFloodWaitCode)
        timer_.start(floodWaitMs);  // fetch() refuses while it runs
    else if (error.isTemporary())
        fetch();
    else
        setHasMore(false);
}

// Organisations.

OrganizationsSearcher::OrganizationsSearcher(Results results, Callback resetCallback)
    : AbstractSearcher(std::move(resetCallback), nullptr, kSmallPage, 1),
      results_(std::move(results))
{
}

QSharedPointer<tl::core::RVLRequest> OrganizationsSearcher::createRequest()
{
    return QSharedPointer<tl::organization::TLPSearchOrganizations>::create(
        TLstring(query()), TLint(pageSize()), TLint(offset()));
}

rpc::RpcAbstractCallbackPtr OrganizationsSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<
        OrganizationsSearcher,
        tl::organization::TLSearchOrganizationsResponse>::create(this,
                                                                 &OrganizationsSearcher::onResult,
                                                                 &OrganizationsSearcher::onError);
}

void OrganizationsSearcher::onResult(
    QSharedPointer<tl::organization::TLSearchOrganizationsResponse> answer)
{
    tl::organization::TL_searchOrganizationsResponse* response =
        answer ? answer->asSearchOrganizationsResponse() : nullptr;
    QList<QSharedPointer<base::RVOrganization>> list;
    // Only communities the signed-in account has not got yet are offered;
    // with no persistent account signed in, every item is left out (still
    // counted in the offset).
    base::AccountManager* manager = base::AccountManager::instance();
    base::PersistentAccount* account =
        manager && manager->account() ? manager->account()->asPersistent() : nullptr;
    if (response && account) {
        for (const auto& item : std::as_const(response->organizations)) {
            tl::organization::TL_organization* record = item ? item->asOrganization() : nullptr;
            if (record && !account->organization(record->id.value))
                list.append(account->makeRecord(*record));
        }
    }
    const qint32 count = response ? qint32(response->organizations.size()) : 0;
    pageArrived(count, response && response->moreAvailable.value);
    results_(list, hasMore());
}

void OrganizationsSearcher::onError(Error error)
{
    failed("search::organizations", "TLPSearchOrganizations", error);
}

// Users.

AbstractUsersSearcher::AbstractUsersSearcher(base::Context* context, Results results,
                                             Callback resetCallback, bool exclude)
    : AbstractSearcher(std::move(resetCallback), context, kSmallPage, 1),
      results_(std::move(results)),
      exclude_(exclude)
{
}

void AbstractUsersSearcher::search(const QString& text)
{
    AbstractSearcher::search(text.startsWith(QLatin1Char('@')) ? text.mid(1) : text);
}

void AbstractUsersSearcher::usersArrived(const QList<QSharedPointer<tl::TLUser>>& items,
                                         bool botsOnly, bool more)
{
    QList<const base::RVUser*> list;
    for (const auto& item : items) {
        if (const base::RVUser* user = searchedUser(context(), item, botsOnly, exclude_))
            list.append(user);
    }
    pageArrived(qint32(items.size()), more);
    results_(list, hasMore());
}

QSharedPointer<tl::core::RVLRequest> UsersSearcher::createRequest()
{
    return QSharedPointer<tl::search::TLPSearchUsers>::create(TLstring(query()), TLint(pageSize()),
                                                              TLint(offset()));
}

rpc::RpcAbstractCallbackPtr UsersSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<UsersSearcher, tl::search::TLSearchUsersResponse>::create(
        this, &UsersSearcher::onResult, &UsersSearcher::onError);
}

void UsersSearcher::onResult(QSharedPointer<tl::search::TLSearchUsersResponse> answer)
{
    tl::search::TL_searchUsersResponse* response =
        answer ? answer->asSearchUsersResponse() : nullptr;
    if (response)
        usersArrived(response->users, false, response->moreAvailable.value);
    else
        usersArrived({}, false, false);
}

void UsersSearcher::onError(Error error)
{
    failed("search::users", "TLPSearchUsers", error);
}

// Places.

LocationSearcher::LocationSearcher(base::Context* context, Results results, Callback resetCallback)
    : AbstractSearcher(std::move(resetCallback), context, kLocationsPage, 1),
      results_(std::move(results))
{
}

QSharedPointer<tl::core::RVLRequest> LocationSearcher::createRequest()
{
    return QSharedPointer<tl::business::TLPSuggestLocation>::create(
        TLstring(query()), TLint(pageSize()), TLint(offset()));
}

rpc::RpcAbstractCallbackPtr LocationSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<LocationSearcher, tl::business::TLSuggestLocationResponse>::
        create(this, &LocationSearcher::onResult, &LocationSearcher::onError);
}

void LocationSearcher::onResult(QSharedPointer<tl::business::TLSuggestLocationResponse> answer)
{
    tl::business::TL_suggestLocationResponse* response =
        answer ? answer->asSuggestLocationResponse() : nullptr;
    QList<Location> list;
    qint32 count = 0;
    if (response) {
        count = qint32(response->locations.size());
        for (const auto& item : response->locations) {
            if (tl::business::TL_businessLocation* place =
                    item ? item->asBusinessLocation() : nullptr)
                list.append(
                    Location{base::fromTLstring(place->city), base::fromTLstring(place->country)});
        }
    }
    pageArrived(count, response && response->moreAvailable.value);
    results_(list, hasMore());
}

void LocationSearcher::onError(Error error)
{
    failed("search::locations", "TLPSuggestLocation", error);
}

// Bots.

QSharedPointer<tl::core::RVLRequest> BotsSearcher::createRequest()
{
    return QSharedPointer<tl::bot::TLPSearchBots>::create(TLstring(query()), TLint(pageSize()),
                                                          TLint(offset()));
}

rpc::RpcAbstractCallbackPtr BotsSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<BotsSearcher, tl::bot::TLSearchBotsResponse>::create(
        this, &BotsSearcher::onResult, &BotsSearcher::onError);
}

void BotsSearcher::onResult(QSharedPointer<tl::bot::TLSearchBotsResponse> answer)
{
    tl::bot::TL_searchBotsResponse* response = answer ? answer->asSearchBotsResponse() : nullptr;
    if (!response) {
        usersArrived({}, true, false);
        return;
    }
    // Compared with the new offset: the page's own items count toward it.
    const qint32 count = qint32(response->bots.size());
    usersArrived(response->bots, true, response->totalHits.value > offset() + count);
}

void BotsSearcher::onError(Error error)
{
    failed("search::bots", "TLPSearchBots", error);
}

// Messages.

AbstractMessagesSearcher::AbstractMessagesSearcher(base::Context* context, Results results,
                                                   Callback resetCallback)
    : AbstractSearcher(std::move(resetCallback), context, kMessagesPage, 1),
      results_(std::move(results))
{
}

void AbstractMessagesSearcher::reset()
{
    totalHits_ = 0;
    AbstractSearcher::reset();
}

rpc::RpcAbstractCallbackPtr AbstractMessagesSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<AbstractMessagesSearcher, tl::search::TLFoundMessages>::create(
        this, &AbstractMessagesSearcher::onResult, &AbstractMessagesSearcher::onError);
}

void AbstractMessagesSearcher::onResult(QSharedPointer<tl::search::TLFoundMessages> answer)
{
    tl::search::TL_foundMessages* found = answer ? answer->asFoundMessages() : nullptr;
    QList<const base::HistoryBaseMessage*> list;
    qint32 count = 0;
    qint32 total = 0;
    if (found && context()) {
        base::RVModel* model = context()->model();
        model->addPeers(found->mentionedUserEntities);
        count = qint32(found->messages.size());
        for (const auto& item : found->messages) {
            if (!item || !(item->asMessage() || item->asMessageReply() ||
                           item->asMessageForwarded() || item->asMessageService()))
                continue;
            if (const base::HistoryBaseMessage* message = model->addMessage(item, true))
                list.append(message);
        }
        total = found->totalHits.value;
    }
    // Compared with the new offset: the page's own items count toward it.
    pageArrived(count, total > offset() + count);
    totalHits_ = total;
    results_(list, hasMore());
}

void AbstractMessagesSearcher::onError(Error error)
{
    failed("search::messages", "TLPSearchMessages", error);
}

GlobalMessagesSearcher::GlobalMessagesSearcher(base::Context* context, qint32 scope,
                                               Results results, Callback resetCallback)
    : AbstractMessagesSearcher(context, std::move(results), std::move(resetCallback)), scope_(scope)
{
}

QSharedPointer<tl::core::RVLRequest> GlobalMessagesSearcher::createRequest()
{
    return QSharedPointer<tl::search::TLPSearchMessages>::create(
        TLstring(query()), TLint(pageSize()), TLint(offset()),
        base::RVPeerData::searchMessagesFilters(scope_));
}

PeerMessagesSearcher::PeerMessagesSearcher(base::Context* context, Results results,
                                           Callback resetCallback)
    : AbstractMessagesSearcher(context, std::move(results), std::move(resetCallback))
{
}

void PeerMessagesSearcher::setPeer(const QSharedPointer<tl::TLInputPeer>& peer)
{
    peer_ = peer;
    AbstractMessagesSearcher::reset();
}

// Without a conversation there is nothing to search in: nothing is sent.
QSharedPointer<tl::core::RVLRequest> PeerMessagesSearcher::createRequest()
{
    if (!peer_)
        return nullptr;
    return QSharedPointer<tl::search::TLPSearchConversationMessages>::create(
        peer_, TLstring(query()), TLint(pageSize()), TLint(offset()));
}

// Businesses.

BusinessesSearcher::BusinessesSearcher(base::Context* context, Results results,
                                       Callback resetCallback)
    : AbstractSearcher(std::move(resetCallback), context, kMessagesPage, 1),
      results_(std::move(results))
{
}

void BusinessesSearcher::setFilter(const BusinessSearchFilter& filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    setMinQueryLength(filter_.isEmpty() ? 1 : 0);
    invalidate();
    reset();
}

QSharedPointer<tl::core::RVLRequest> BusinessesSearcher::createRequest()
{
    if (filter_.isEmpty())
        return QSharedPointer<tl::business::TLPSearchBusinesses>::create(
            TLstring(query()), TLint(pageSize()), TLint(offset()));
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>> categories;
    if (filter_.categoryId != 0)
        categories.append(tl::core::TLlong(quint64(filter_.categoryId)));
    return QSharedPointer<tl::business::TLPSearchBusinessesAdvanced>::create(
        TLstring(query()), categories, TLstring(filter_.location),
        tl::core::TLBool(filter_.availableNow), TLint(pageSize()), TLint(offset()));
}

rpc::RpcAbstractCallbackPtr BusinessesSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<BusinessesSearcher, tl::business::TLSearchBusinessesResponse>::
        create(this, &BusinessesSearcher::onResult, &BusinessesSearcher::onError);
}

void BusinessesSearcher::onResult(QSharedPointer<tl::business::TLSearchBusinessesResponse> answer)
{
    tl::business::TL_searchBusinessesResponse* response =
        answer ? answer->asSearchBusinessesResponse() : nullptr;
    QList<QSharedPointer<base::RVBusinessCard>> list;
    qint32 count = 0;
    if (response && context()) {
        base::RVModel* model = context()->model();
        for (const auto& user : response->users) {
            if (user)
                model->addUser(user, true);
        }
        count = qint32(response->cards.size());
        for (const auto& item : response->cards) {
            tl::business::TL_businessCard* card = item ? item->asBusinessCard() : nullptr;
            base::RVUser* user = card ? model->user(card->userId.value) : nullptr;
            if (!user)
                continue;
            auto entry = QSharedPointer<base::RVBusinessCard>::create(user);
            entry->setName(base::fromTLstring(card->name));
            entry->setAddress(base::fromTLstring(card->address));
            entry->setCategoryId(qint64(card->categoryId.value));
            if (card->availability)
                entry->setAvailability(base::RVBusinessAvailability(card->availability));
            entry->setPhoto(model->addPhoto(card->photo));
            list.append(entry);
        }
    }
    pageArrived(count, response && response->moreAvailable.value);
    results_(list, hasMore());
}

void BusinessesSearcher::onError(Error error)
{
    failed("search::businesses", "BusinessesSearcher error:", error);
}

// Meetings.

MeetingsSearcher::MeetingsSearcher(base::Context* context, Results results, Callback resetCallback)
    : AbstractSearcher(std::move(resetCallback), context, kMessagesPage, 1),
      results_(std::move(results))
{
}

QSharedPointer<tl::core::RVLRequest> MeetingsSearcher::createRequest()
{
    return QSharedPointer<tl::search::TLPSearchScheduledMeetings>::create(
        TLstring(query()), TLint(pageSize()), TLint(offset()));
}

rpc::RpcAbstractCallbackPtr MeetingsSearcher::createResultHandler()
{
    return rpc::RpcResultCallback<MeetingsSearcher, tl::search::TLSearchScheduledMeetingsResponse>::
        create(this, &MeetingsSearcher::onResult, &MeetingsSearcher::onError);
}

void MeetingsSearcher::onResult(
    QSharedPointer<tl::search::TLSearchScheduledMeetingsResponse> answer)
{
    tl::search::TL_searchScheduledMeetingsResponse* response =
        answer ? answer->asSearchScheduledMeetingsResponse() : nullptr;
    QList<const base::meetings::ScheduledMeeting*> list;
    qint32 count = 0;
    qint32 total = 0;
    if (response && context()) {
        base::RVModel* model = context()->model();
        model->addPeers(response->mentionedUserEntities);
        count = qint32(response->meetings.size());
        for (const auto& item : response->meetings) {
            tl::calls::scheduled::meeting::TL_scheduledMeeting* record =
                item ? item->asScheduledMeeting() : nullptr;
            // A stored meeting comes back unchanged; a new one is announced.
            if (const base::meetings::ScheduledMeeting* meeting =
                    record ? model->addScheduledMeeting(*record, false) : nullptr)
                list.append(meeting);
        }
        total = response->totalHits.value;
    }
    // Compared with the new offset: the page's own items count toward it.
    pageArrived(count, total > offset() + count);
    results_(list, hasMore());
}

void MeetingsSearcher::onError(Error error)
{
    failed("search::meetings", "TLPSearchScheduledMeetings", error,
           searcherTimings().floodWaitRetryMs);
}

}  // namespace crv::search
