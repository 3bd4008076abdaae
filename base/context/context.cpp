/*
 * Ties together the services, model and members of one account and carries news between them. The
 * constructor builds the owned objects and then the factory members; further members join through
 * addMember. Peer, history and message reports are collected in pending containers and delivered
 * later by queued calls, while the notify methods reach members at once through forEachMember,
 * which tolerates members leaving during delivery. reset() empties the objects but keeps them, the
 * destructor takes them down, and both deal with holders of model pointers before the model
 * itself.
 */
#include "base/context/context.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "app/core/appservices.h"
#include "app/core/singlequeuedcall.h"
#include "app/core/uifacade.h"
#include "app/platform/environment.h"
#include "app/platform/peeravatar.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/actingpeersmanager.h"
#include "base/context/callscontrol.h"
#include "base/context/contextcontroller.h"
#include "base/context/contextmember.h"
#include "base/context/contextmodels.h"
#include "base/context/pendingrequests.h"
#include "base/context/webpagesmanager.h"
#include "base/history/desktopnotifier.h"
#include "base/history/historiesmanager.h"
#include "base/history/history.h"
#include "base/model/peerclickcallback.h"
#include "base/model/rvmodel.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "base/model/timerange.h"
#include "base/updates/transientupdateshandler.h"
#include "base/updates/userupdateshandler.h"
#include "config/datacache.h"
#include "filetasks/uploads.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"

namespace crv::base {

namespace {

// The peer-update flag of a changed avatar.
constexpr int kPeerPhotoChanged = 0x2;

using MemberFactories = QList<std::pair<QByteArray, Context::MemberFactory>>;

// A function-local static, so registration works even from other static initialisers. The list
// keeps registration order, which becomes the order in which a Context creates its factory
// members.
MemberFactories& memberFactories()
{
    static MemberFactories factories;
    return factories;
}

}  // namespace

// An existing key keeps its place: with A, B and C registered, a new factory for B still runs
// second, and a null one leaves A and C. Contexts that already exist keep the members they made.
void Context::registerMemberFactory(const QByteArray& key, MemberFactory factory)
{
    MemberFactories& factories = memberFactories();
    for (qsizetype i = 0; i < factories.size(); ++i) {
        if (factories.at(i).first != key)
            continue;
        if (factory)
            factories[i].second = std::move(factory);
        else
            factories.removeAt(i);
        // Leaves right after the change, since removeAt has shifted the indices.
        return;
    }
    if (factory)
        factories.append({key, std::move(factory)});
}

// The pointer is borrowed; the Context owns the member. Null means that the key is unknown, that
// its factory returned nothing, or that the member has not been made yet, as when one factory asks
// for a later one's member.
ContextMember* Context::factoryMember(const QByteArray& key) const
{
    for (const auto& [name, member] : factoryMembers_) {
        if (name == key)
            return member.get();
    }
    return nullptr;
}

QList<CallsControl*> Context::callsControls() const
{
    QList<CallsControl*> controls;
    for (const auto& entry : factoryMembers_) {
        // A cast across to an unrelated base: members that do not implement CallsControl give null
        // and are left out.
        if (auto* control = dynamic_cast<CallsControl*>(entry.second.get()))
            controls.append(control);
    }
    return controls;
}

Context::Context()
{
    // Screenshots go to the active account's context.
    FileTaskOwner::setCurrentLookup([]() -> FileTaskOwner* { return Context::current(); });
    // The handlers are named by string, so renaming one of these methods needs the same change
    // here, and the compiler will not point it out.
    peersUpdateCall_ = std::make_unique<SingleQueuedCall>(this, "handlePeersUpdate");
    historiesUpdateCall_ = std::make_unique<SingleQueuedCall>(this, "handleHistoriesUpdate");
    messagesReceivedCall_ = std::make_unique<SingleQueuedCall>(this, "handleMessagesReceived");

    // The owned objects, in their order of creation.
    apiWrapper_ = std::make_unique<ApiWrapper>(this);
    model_ = std::make_unique<RVModel>(this);
    dataCache_ = std::make_unique<DataCache>(this);
    controller_ = std::make_unique<ContextController>(this);
    models_ = std::make_unique<ContextModels>(this);
    transientUpdatesHandler_ = std::make_unique<TransientUpdatesHandler>(this);
    userUpdatesHandler_ = std::make_unique<UserUpdatesHandler>(this);
    userUpdatesHandler_->setStateCallback([] {
        if (RVAppManager* manager = RVAppManager::instance())
            manager->onUpdatesStateChanged();
    });

    // A copy: a factory may register another.
    const MemberFactories factories = memberFactories();
    for (const auto& [key, factory] : factories) {
        // Factories run after the objects above exist, so they may use the model, the controller
        // and the update handlers of the Context they receive. A factory may decline by returning
        // null.
        if (std::unique_ptr<ContextMember> member = factory(this))
            factoryMembers_.emplace_back(key, std::move(member));
    }
}

Context::~Context()
{
    // Makes notifyHistoryCleared leave the desktop notifications alone from here on.
    destroying_ = true;
    // Members first, while everything still stands; then the owned objects,
    // in reverse declaration order.
    forEachMember([](ContextMember* member) { member->onContextDestroyed(); });
    // Taken from the back one at a time, so a member goes before those created earlier, on which
    // it may rely.
    while (!factoryMembers_.empty())
        factoryMembers_.pop_back();

    failedPhotoGalleries_.clear();
    photoGalleryFiles_.clear();
    photoGalleryMessages_.clear();
    fileQueue_.clear();
    // Here and below, a queued call is dropped before the pending data its handler would read.
    messagesReceivedCall_.reset();
    pendingMessages_.clear();
    historiesUpdateCall_.reset();
    pendingHistoryItems_.clear();
    pendingHistories_.clear();
    peersUpdateCall_.reset();
    pendingPeers_.clear();
    // From here on forEachMember finds nobody, so whatever the teardown of the model reports
    // reaches no member. The cached order has to be invalidated with it, or it would still list
    // the old pointers.
    members_.clear();
    memberOrderValid_ = false;

    peerClickCallback_.reset();
    historiesManager_.reset();
    userUpdatesHandler_.reset();
    transientUpdatesHandler_.reset();
    webpagesManager_.reset();
    pendingRequests_.reset();
    actingPeersManager_.reset();
    uploadsManager_.reset();
    models_.reset();
    controller_.reset();
    dataCache_.reset();
    // Goes after the managers, handlers and models that work on it; the ApiWrapper, which was made
    // first, goes last.
    model_.reset();
    apiWrapper_.reset();
    organizationToken_.clear();
}

// Rebuilds the cached list only after a member has joined or left. The order is the one members_
// yields, so a member must not count on hearing something before another.
const QList<ContextMember*>& Context::memberOrder()
{
    if (!memberOrderValid_) {
        memberOrder_ = members_.values();
        memberOrderValid_ = true;
    }
    return memberOrder_;
}

template <typename Call>
void Context::forEachMember(Call&& call)
{
    // A shared copy: a member joining or leaving meanwhile makes a new list.
    const QList<ContextMember*> members = memberOrder();
    // The pointer is looked up before it is used, so a member removed by an earlier one's handler
    // is skipped without being touched. A member that joins during the walk is not told.
    for (ContextMember* member : members) {
        if (members_.contains(member))
            call(member);
    }
}

template <typename Call>
void Context::forEachHistoriesSubscriber(Call&& call)
{
    forEachMember([&call](ContextMember* member) {
        if (member->isHistoriesSubscriber())
            call(member);
    });
}

void Context::sendNavigationState() {}

QString Context::organizationToken() const
{
    return organizationToken_;
}

void Context::onUnreadCountChanged() {}

Context* Context::find(int organizationId)
{
    RVAppManager* manager = RVAppManager::instance();
    return manager ? manager->findContext(organizationId) : nullptr;
}

Context* Context::current()
{
    RVAppManager* manager = RVAppManager::instance();
    return manager ? manager->activeContext() : nullptr;
}

// Asks the platform environment, whereas current() asks the RVAppManager. Without an environment
// no Context is current, and history reports are then dropped.
bool Context::isCurrent() const
{
    platform::IPlatformEnvironment* environment = platform::environment();
    return environment && environment->activeContext() == this;
}

void Context::setOrganizationToken(const QString& token)
{
    organizationToken_ = token;
}

// Asking does not create the uploads manager; as long as none was needed, the answer is false.
bool Context::isUploading(quint64 fileId) const
{
    return uploadsManager_ && uploadsManager_->isUploading(fileId);
}

bool Context::isUploadFailed(quint64 fileId) const
{
    return uploadsManager_ && uploadsManager_->isFailed(fileId);
}

// Made on first request, like the other services below. The pointer stays good until the Context
// is destroyed, because reset() clears the object instead of replacing it.
net::UploadsManager* Context::uploadsManager()
{
    if (!uploadsManager_)
        uploadsManager_ = std::make_unique<net::UploadsManager>(this);
    return uploadsManager_.get();
}

PendingRequests* Context::pendingRequests()
{
    if (!pendingRequests_)
        pendingRequests_ = std::make_unique<PendingRequests>();
    return pendingRequests_.get();
}

WebpagesManager* Context::webpagesManager()
{
    if (!webpagesManager_)
        webpagesManager_ = std::make_unique<WebpagesManager>(this);
    return webpagesManager_.get();
}

ActingPeersManager* Context::actingPeersManager()
{
    if (!actingPeersManager_)
        actingPeersManager_ = std::make_unique<ActingPeersManager>(this);
    return actingPeersManager_.get();
}

HistoriesManager* Context::historiesManager()
{
    if (!historiesManager_)
        historiesManager_ = std::make_unique<HistoriesManager>(this);
    return historiesManager_.get();
}

void Context::setCurrentPeer(const PeerId& peer, bool byClick)
{
    if (peer == currentPeer_)
        return;
    // Stored before anyone is told, so a handler that selects the same peer again returns at the
    // check above and does not recurse.
    currentPeer_ = peer;
    // Members receive null both for an empty selection and for a peer the model does not know.
    RVPeerData* record = peer.isEmpty() ? nullptr : model_->findPeer(peer.type, peer.id);
    forEachMember([record, byClick](ContextMember* member) {
        member->onCurrentPeerChanged(record, byClick);
    });
    // Media is trimmed after the members have been told of the new peer, not while they still show
    // the old one.
    model_->trimMedia();
    if (!peer.isEmpty())
        DesktopNotifier::instance()->removeNotifications(organizationId(), peer, 0x7fffffff);
}

void Context::clearCurrentPeer()
{
    // Done separately because setCurrentPeer returns early when no peer is selected, and a pending
    // click action has to end in that case too.
    resetPeerClickCallback();
    setCurrentPeer(PeerId{}, false);
}

void Context::peerClicked(const PeerId& peer)
{
    // Without a pending action a click selects the peer. With one, the click goes to the action
    // and the current peer is not changed here.
    if (!peerClickCallback_) {
        setCurrentPeer(peer, true);
        return;
    }
    // Held here while it runs: whatever the click sets off may reset the
    // pending action.
    const std::unique_ptr<PeerClickCallback> action = std::move(peerClickCallback_);
    action->onPeerClicked(peer);
    // The action has already been moved out; this call is what tells members that the special
    // click mode is over.
    resetPeerClickCallback();
}

void Context::setPeerClickCallback(std::unique_ptr<PeerClickCallback> callback)
{
    peerClickCallback_ = std::move(callback);
    // Passing null drops the action silently. Ending the mode with a report to the members takes
    // resetPeerClickCallback.
    if (!peerClickCallback_)
        return;
    forEachMember([](ContextMember* member) { member->onPeerClickCallbackChanged(true); });
}

void Context::resetPeerClickCallback()
{
    peerClickCallback_.reset();
    // Reported even if no action was pending, so handlers must accept a repeated false.
    forEachMember([](ContextMember* member) { member->onPeerClickCallbackChanged(false); });
}

void Context::addMember(ContextMember* member)
{
    members_.insert(member);
    memberOrderValid_ = false;
}

void Context::removeMember(ContextMember* member)
{
    members_.remove(member);
    // Also protects walks in progress: they hold their own copy of the old list and consult
    // members_ before each call.
    memberOrderValid_ = false;
}

void Context::initialize()
{
    model_->init();
    dataCache_->initialize();
}

void Context::start()
{
    load();
}

void Context::startUpdates()
{
    // Running conference calls are requested before either update handler starts.
    for (CallsControl* control : callsControls())
        control->requestConferenceCalls();
    userUpdatesHandler_->start();
    transientUpdatesHandler_->start();
}

void Context::pauseUpdates()
{
    userUpdatesHandler_->pause();
    transientUpdatesHandler_->pause();
}

void Context::restartUpdates()
{
    userUpdatesHandler_->restart();
    transientUpdatesHandler_->restart();
}

bool Context::isUpdating() const
{
    // Speaks for the user updates alone; the state of the transient handler is not considered.
    return userUpdatesHandler_->isUpdating();
}

// The order matters: requests and queued reports go first, then the services, then the members,
// and the model last, since the others may hold pointers into it.
void Context::reset()
{
    resetPeerClickCallback();
    cancelRequests();

    // These hold raw pointers to peers, histories and items that the model is about to free. A
    // queued call that is already scheduled may still run, but it finds nothing to deliver.
    pendingPeers_.clear();
    pendingHistories_.clear();
    pendingHistoryItems_.clear();
    pendingMessages_.clear();

    controller_->reset();
    // The call controllers' replies point into the model: cancelled first.
    for (CallsControl* control : callsControls())
        control->resetRequests();
    apiWrapper_->reset();

    userUpdatesHandler_->reset();
    transientUpdatesHandler_->reset();

    // Galleries still uploading end with the uploads; the file queue stays.
    photoGalleryMessages_.clear();
    failedPhotoGalleries_.clear();
    photoGalleryFiles_.clear();

    // Lazily made services that exist are emptied, none is made.
    if (uploadsManager_)
        uploadsManager_->clear();
    if (actingPeersManager_)
        actingPeersManager_->reset();
    if (pendingRequests_)
        pendingRequests_->clear();
    if (webpagesManager_)
        webpagesManager_->reset();

    // Members are told while the model is still filled, so they can let go of its objects in an
    // orderly way.
    forEachMember([](ContextMember* member) { member->onContextReset(); });

    // Notifications point at the peers and messages the model frees.
    if (DesktopNotifier::exists())
        DesktopNotifier::instance()->removeContextNotifications(this);
    model_->reset();
}

bool Context::handleUserUpdates(const QSharedPointer<tl::updates::TLUserUpdates>& updates)
{
    // Updates refused here are not kept for later; the false result is all the caller gets.
    if (!canHandleUpdates())
        return false;
    return userUpdatesHandler_->onUpdates(updates);
}

bool Context::handleTransientUpdates(const QSharedPointer<tl::updates::TLTransientUpdates>& updates)
{
    if (!canHandleUpdates())
        return false;
    return transientUpdatesHandler_->onUpdates(updates);
}

// Collected for any Context, current or not, unlike the history reports below. Delivery waits for
// handlePeersUpdate, so a peer that is freed before then must be taken out with forgetPendingPeer.
void Context::peerUpdated(RVPeerData* peer, int flags)
{
    pendingPeers_.add(peer, flags);
    peersUpdateCall_->schedule();
}

void Context::historyUpdated(History* history, int flags)
{
    // A report for a Context in the background is dropped, not postponed, so views have to read
    // the history afresh when that Context becomes current.
    if (!isCurrent())
        return;
    pendingHistories_.add(history, flags);
    historiesUpdateCall_->schedule();
}

void Context::historyItemUpdated(HistoryItem* item)
{
    if (!isCurrent())
        return;
    pendingHistoryItems_.insert(item);
    // Shares its queued call with historyUpdated, so one run of handleHistoriesUpdate delivers
    // both kinds.
    historiesUpdateCall_->schedule();
}

void Context::historyItemRemoved(HistoryItem* item)
{
    // The queued pointer is withdrawn before anyone is told, so the next batch does not carry a
    // removed item. Subscribers hear at once and without an isCurrent check, because they may hold
    // the pointer in any Context.
    pendingHistoryItems_.remove(item);
    forEachHistoriesSubscriber(
        [item](ContextMember* member) { member->onHistoryItemRemoved(item); });
}

void Context::messageReceived(RVPeerData* peer, int maxId)
{
    // There is one id per peer and a later report replaces the earlier: after 10 and then 12 for
    // the same peer, 12 is delivered.
    pendingMessages_.insert(peer, maxId);
    messagesReceivedCall_->schedule();
}

void Context::forgetPendingPeer(RVPeerData* peer)
{
    // Both containers are keyed by the raw peer pointer, so both have to forget it.
    pendingPeers_.remove(peer);
    pendingMessages_.remove(peer);
}

void Context::handlePeersUpdate()
{
    // Taken first: reports made by members during delivery form the next
    // batch. Members are walked as they were at the start, skipping those
    // that left meanwhile.
    const QMap<RVPeerData*, int> peers = pendingPeers_.take();
    const QList<ContextMember*> members = memberOrder();
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        RVPeerData* peer = it.key();
        const int flags = it.value();
        // Flags of 0x3 contain the 0x2 bit and pass, 0x1 does not. The platform hears of the new
        // avatar before the members do, once per peer and not once per member.
        if (flags & kPeerPhotoChanged)
            platform::onPeerAvatarChanged(peer);
        for (ContextMember* member : members) {
            // The same member list serves the whole batch, so a member that left during the first
            // peer must be skipped for the following ones too.
            if (members_.contains(member))
                member->onPeerUpdated(peer, flags);
        }
    }
}

void Context::handleHistoriesUpdate()
{
    // Both containers are emptied before delivery, so reports made by a handler go into the next
    // run and the loops below walk data that does not change.
    const QMap<History*, int> histories = pendingHistories_.take();
    const QSet<HistoryItem*> items = std::exchange(pendingHistoryItems_, {});
    // Goes member by member, the other way round from handlePeersUpdate: a subscriber gets its
    // histories, then its items, before the next one is served.
    forEachHistoriesSubscriber([&](ContextMember* member) {
        // A handler may delete its own member: stop at once then.
        for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
            if (!members_.contains(member))
                return;
            member->onHistoryUpdated(it.key(), it.value());
        }
        for (HistoryItem* item : items) {
            if (!members_.contains(member))
                return;
            member->onHistoryItemUpdated(item);
        }
    });
}

void Context::handleMessagesReceived()
{
    // Emptied before the foreground test, so messages that arrive while the application is in the
    // background are discarded and not announced on return.
    const QMap<RVPeerData*, int> received = std::exchange(pendingMessages_, {});
    if (!AppServices::instance()->isInForeground())
        return;
    for (auto it = received.cbegin(); it != received.cend(); ++it)
        onMessageReceived(it.key(), it.value());
}

void Context::notifyAvatarPhotoLoaded(quint64 photoId)
{
    forEachMember([photoId](ContextMember* member) { member->onAvatarPhotoLoaded(photoId); });
}

void Context::notifyFileMediaLoaded(RVMediaData* media)
{
    forEachMember([media](ContextMember* member) { member->onFileMediaLoaded(media); });
}

void Context::notifyFileMediaLoadFailed(RVMediaData* media)
{
    forEachMember([media](ContextMember* member) { member->onFileMediaLoadFailed(media); });
    // Members are told in any Context, but the error message appears only for the one in use.
    if (isCurrent())
        UiFacade::instance()->showError(
            QCoreApplication::translate("QApplication", "Download failed"), QString());
}

void Context::notifyMessageSent(RVPeerData* peer)
{
    forEachMember([peer](ContextMember* member) { member->onMessageSent(peer); });
}

void Context::notifyUserAdded(RVUser* user)
{
    forEachMember([user](ContextMember* member) { member->onUserAdded(user); });
}

void Context::notifyStatusPrivacyChanged()
{
    const int value = model_->statusPrivacy();
    forEachMember([value](ContextMember* member) { member->onStatusPrivacyChanged(value); });
}

void Context::notifyScheduledCallAdded(ScheduledEvent* call)
{
    forEachMember([call](ContextMember* member) { member->onScheduledCallAdded(call); });
}

void Context::notifyScheduledCallChanged(ScheduledEvent* call)
{
    // Members are told first and receive the pointer even when it is null. The notification is
    // withdrawn once the call is no longer an open request.
    forEachMember([call](ContextMember* member) { member->onScheduledCallUpdated(call); });
    const ScheduledCall* scheduled = call ? call->toScheduledCall() : nullptr;
    // Nothing is shown before the notifier exists.
    if (!scheduled || scheduled->isOpenRequest() || !DesktopNotifier::exists())
        return;
    DesktopNotifier::instance()->removeNotification(scheduledCallNotificationId(scheduled));
}

// Type, peer and call id together make the text unique: type 2, peer 15 and call 7 give
// "scheduled-call-2-15-7". Withdrawing works by this text, so a notification has to be shown under
// the same one.
QString Context::scheduledCallNotificationId(const ScheduledCall* call)
{
    const ScheduledCallKey& key = call->key();
    return QStringLiteral("scheduled-call-%1-%2-%3")
        .arg(int(key.peer.type))
        .arg(key.peer.id)
        .arg(key.callId);
}

// The meeting id suffices here, without a peer: 42 gives "scheduled-meeting-42".
QString Context::scheduledMeetingNotificationId(quint64 meetingId)
{
    return QStringLiteral("scheduled-meeting-%1").arg(meetingId);
}

void Context::notifyScheduledCallsChanged()
{
    forEachMember([](ContextMember* member) { member->onScheduledCallsChanged(); });
}

void Context::notifyRecentCallAdded(RecentCall* call)
{
    forEachMember([call](ContextMember* member) { member->onRecentCallAdded(call); });
}

void Context::notifyScheduledMeetingAdded(meetings::ScheduledMeeting* meeting)
{
    forEachMember([meeting](ContextMember* member) { member->onScheduledMeetingAdded(meeting); });
}

void Context::notifyScheduledMeetingChanged(ScheduledEvent* meeting)
{
    // Follows the same steps as notifyScheduledCallChanged, with the meeting's own notification
    // id.
    forEachMember([meeting](ContextMember* member) { member->onScheduledMeetingUpdated(meeting); });
    const meetings::ScheduledMeeting* scheduled = meeting ? meeting->toScheduledMeeting() : nullptr;
    // Nothing is shown before the notifier exists.
    if (!scheduled || scheduled->isOpenRequest() || !DesktopNotifier::exists())
        return;
    DesktopNotifier::instance()->removeNotification(
        scheduledMeetingNotificationId(scheduled->id()));
}

void Context::notifyScheduledMeetingsChanged()
{
    forEachMember([](ContextMember* member) { member->onScheduledMeetingsChanged(); });
}

void Context::notifyCalendarEventsLoaded(const TimeRange& range)
{
    // Capturing the range by reference is enough, because the handlers run before forEachMember
    // returns; a member that needs it later has to copy it.
    forEachMember([&range](ContextMember* member) { member->onCalendarEventsLoaded(range); });
}

void Context::notifyBusinessProfileLoaded(anonymous::RVAnonymousUser* user)
{
    forEachMember([user](ContextMember* member) { member->onBusinessProfileLoaded(user); });
}

void Context::notifyRolesChanged()
{
    forEachMember([](ContextMember* member) { member->onRolesChanged(); });
}

void Context::notifyHistoryCreated(const History* history)
{
    forEachHistoriesSubscriber(
        [history](ContextMember* member) { member->onHistoryCreated(history); });
}

void Context::notifyHistoryCleared(History* history)
{
    // Nothing is queued before the notifier exists. A Context is reset, which
    // withdraws its notifications, before it is destroyed.
    if (!destroying_ && DesktopNotifier::exists() && history && history->peer())
        DesktopNotifier::instance()->removeNotifications(organizationId(), history->peerId(),
                                                         0x7fffffff);
    // Subscribers are told in every case, also with a null history or one without a peer; the
    // conditions above guard the notifications alone.
    forEachHistoriesSubscriber(
        [history](ContextMember* member) { member->onHistoryCleared(history); });
}

void Context::notifyMessageDeleted(HistoryBaseMessage* message)
{
    // Gallery records are dropped before the subscribers hear, so a handler does not find the
    // message still listed there.
    dropPhotoGallery(message);
    forEachHistoriesSubscriber(
        [message](ContextMember* member) { member->onMessageDeleted(message); });
}

void Context::notifyMessageMediaReplaced(HistoryMessage* message)
{
    // Goes out at once and for any Context, while historyItemUpdated queues its report and keeps
    // to the current one.
    forEachHistoriesSubscriber(
        [message](ContextMember* member) { member->onMessageMediaReplaced(message); });
}

}  // namespace crv::base
