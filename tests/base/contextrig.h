/*
 * Records what the code under test calls, so that a test can compare it afterwards. Members keep
 * each call with its arguments, and recorders given the same EventLog also add a line there, which
 * shows the order of calls across different objects. Hooks on the context and the members run
 * after the call has been noted, letting a test change things in the middle of a notification.
 * Logs, contexts and windows are held as plain pointers and not owned, so the test must keep them
 * alive while they are in use.
 */
#pragma once

// A context of the tests' own kind, members that record every call, an
// environment whose active context the test sets, and an interface that
// records what it is asked to show.

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "app/platform/environment.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "base/context/contextmember.h"
#include "base/context/pendingrequests.h"
#include "base/model/timerange.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>

namespace rig {

using namespace crv::base;

// Distinct addresses that stand for model objects; the Context never looks
// behind them.
template <typename T>
T* token(int index)
{
    // The array is static inside a template, so each T has its own, and the same index gives the
    // same pointer on every call. Addresses lie 8 bytes apart: token(3) is 24 bytes in, and index
    // must stay within 0 to 511. No object exists there, so the pointers are for comparing and
    // must not be dereferenced.
    alignas(16) static char storage[4096];
    return reinterpret_cast<T*>(&storage[index * 8]);
}

// Every call seen, in order, across all recorders of a test.
struct EventLog {
    QStringList lines;
    void add(const QString& line) { lines.append(line); }
};

// One recorded call. The object is compared by address only, and value carries the call's flag, id
// or number, or 0 if it has none.
struct Call {
    QString name;
    const void* object = nullptr;
    qint64 value = 0;
    bool operator==(const Call& other) const
    {
        return name == other.name && object == other.object && value == other.value;
    }
};

// Qt Test picks this up to print a mismatch in QCOMPARE and frees the result with delete[], hence
// qstrdup. The address is in hex: an object at 0x10 with value 3 prints as onPeerUpdated(10, 3).
inline char* toString(const Call& call)
{
    return qstrdup(QStringLiteral("%1(%2, %3)")
                       .arg(call.name)
                       .arg(quintptr(call.object), 0, 16)
                       .arg(call.value)
                       .toUtf8()
                       .constData());
}

class TestContext : public Context {
public:
    explicit TestContext(int id = 7, EventLog* log = nullptr) : id_(id), log_(log) {}

    int organizationId() const override { return id_; }
    bool hasEditableProfiles() const override { return false; }
    QString organizationName() const override { return QString(); }
    RVOrganization* organization() const override { return nullptr; }
    bool isFeature8Available() const override { return false; }
    bool isTemporary() const override { return false; }
    void load() override { record("load"); }
    void cancelRequests() override
    {
        record("cancelRequests");
        // Runs after the log entry, so anything the hook causes to be logged comes behind
        // "cancelRequests".
        if (onCancelRequests)
            onCancelRequests();
    }
    bool canHandleUpdates() const override
    {
        // The question is counted even when the answer is no. The method is const, so the counter
        // is mutable.
        ++canHandleUpdatesAsked;
        return canHandle;
    }
    void onMessageReceived(const RVPeerData* peer, int maxId) override
    {
        // Kept apart from the event log, with maxId as the value of the call.
        acknowledged.append({QStringLiteral("onMessageReceived"), peer, maxId});
    }

    // What the pending collections hold now.
    int pendingPeerCount() const { return int(pendingPeers_.size()); }
    int pendingHistoryCount() const { return int(pendingHistories_.size()); }
    int pendingItemCount() const { return int(pendingHistoryItems_.size()); }
    int pendingMessageCount() const { return int(pendingMessages_.size()); }
    bool hasPendingRequestsObject() const { return pendingRequests_ != nullptr; }
    bool hasWebpagesManagerObject() const { return webpagesManager_ != nullptr; }
    // Members other than the Context's own controller.
    int memberCount() const
    {
        // The controller may be registered among the members itself. contains() gives 1 or 0, so
        // it is subtracted only if present: three entries including the controller count as 2.
        return int(members_.size()) -
               int(members_.contains(static_cast<ContextMember*>(controller())));
    }

    bool canHandle = true;
    mutable int canHandleUpdatesAsked = 0;
    QList<Call> acknowledged;
    std::function<void()> onCancelRequests;

private:
    void record(const char* what)
    {
        if (log_)
            log_->add(QLatin1String(what));
    }

    int id_;
    EventLog* log_;
};

// Overrides the notifications of a member and notes each of them through record(). Apart from
// onContextDestroyed(), the handlers do not call the base class.
class RecordingMember : public ContextMember {
public:
    RecordingMember(Context* context, QString name = QString(), EventLog* log = nullptr,
                    bool historiesSubscriber = false)
        : ContextMember(context),
          name_(std::move(name)),
          log_(log),
          historiesSubscriber_(historiesSubscriber)
    {
    }

    QList<Call> calls;
    // Run after a call was recorded; may delete or rebind members.
    std::function<void(const Call&)> onCall;
    // Whether context() was still set up when onContextDestroyed came.
    bool contextAliveAtDestroyed = false;

    QStringList names() const
    {
        QStringList out;
        for (const Call& call : calls)
            out.append(call.name);
        return out;
    }

    void onContextReset() override { record("onContextReset"); }
    void onContextDestroyed() override
    {
        // Read before the base handler runs, so it shows the state in which the notification
        // arrived. The recording comes last because its hook may delete this member.
        contextAliveAtDestroyed = context() && context()->dataCache();
        ContextMember::onContextDestroyed();
        record("onContextDestroyed");
    }
    void onContextChanged(Context* previous) override { record("onContextChanged", previous); }
    void onCurrentPeerChanged(RVPeerData* peer, bool byClick) override
    {
        // Flags are stored as numbers: true becomes 1 and false 0.
        record("onCurrentPeerChanged", peer, byClick);
    }
    void onPeerUpdated(RVPeerData* peer, int flags) override
    {
        record("onPeerUpdated", peer, flags);
    }
    void onPeerClickCallbackChanged(bool pending) override
    {
        record("onPeerClickCallbackChanged", nullptr, pending);
    }
    void onAvatarPhotoLoaded(quint64 photoId) override
    {
        // The id is stored signed, so one with its top bit set shows up negative; cast the
        // expected id in the same way.
        record("onAvatarPhotoLoaded", nullptr, qint64(photoId));
    }
    void onFileMediaLoaded(RVMediaData* media) override { record("onFileMediaLoaded", media); }
    void onFileMediaLoadFailed(RVMediaData* media) override
    {
        record("onFileMediaLoadFailed", media);
    }
    void onMessageSent(RVPeerData* peer) override { record("onMessageSent", peer); }
    void onStatusPrivacyChanged(int value) override
    {
        record("onStatusPrivacyChanged", nullptr, value);
    }
    void onUserAdded(RVUser* user) override { record("onUserAdded", user); }
    void onScheduledCallAdded(ScheduledEvent* call) override
    {
        record("onScheduledCallAdded", call);
    }
    void onScheduledCallUpdated(ScheduledEvent* call) override
    {
        record("onScheduledCallUpdated", call);
    }
    void onRecentCallAdded(RecentCall* call) override { record("onRecentCallAdded", call); }
    void onScheduledCallsChanged() override { record("onScheduledCallsChanged"); }
    void onScheduledMeetingAdded(meetings::ScheduledMeeting* meeting) override
    {
        record("onScheduledMeetingAdded", meeting);
    }
    void onScheduledMeetingUpdated(ScheduledEvent* meeting) override
    {
        record("onScheduledMeetingUpdated", meeting);
    }
    void onScheduledMeetingsChanged() override { record("onScheduledMeetingsChanged"); }
    bool isHistoriesSubscriber() const override { return historiesSubscriber_; }
    void onHistoryCreated(const History* history) override { record("onHistoryCreated", history); }
    void onHistoryUpdated(History* history, int flags) override
    {
        record("onHistoryUpdated", history, flags);
    }
    void onHistoryCleared(History* history) override { record("onHistoryCleared", history); }
    void onHistoryItemUpdated(HistoryItem* item) override { record("onHistoryItemUpdated", item); }
    void onMessageDeleted(HistoryBaseMessage* message) override
    {
        record("onMessageDeleted", message);
    }
    void onCalendarEventsLoaded(const TimeRange& range) override
    {
        // Packs both ends into one number: from 5 and to 7 give 5007. Different ranges stay
        // distinct only while the end lies between 0 and 999. The object is the address of the
        // caller's range, which may be gone by the time the test looks.
        record("onCalendarEventsLoaded", &range, range.from * 1000 + range.to);
    }
    void onRolesChanged() override { record("onRolesChanged"); }
    void onBusinessProfileLoaded(anonymous::RVAnonymousUser* user) override
    {
        record("onBusinessProfileLoaded", user);
    }

private:
    void record(const char* what, const void* object = nullptr, qint64 value = 0)
    {
        // A local copy, so the hook's argument does not depend on the list, which goes away with
        // the member.
        const Call call{QLatin1String(what), object, value};
        calls.append(call);
        // A member named "a" logs "a:onContextReset"; one without a name logs ":onContextReset".
        if (log_)
            log_->add(name_ + QLatin1Char(':') + call.name);
        // Must stay the last step: the hook may delete this member, so no field may be touched
        // after it.
        if (onCall)
            onCall(call);
    }

    QString name_;
    EventLog* log_;
    bool historiesSubscriber_;
};

// Uses the application's own clock but has no network access manager, and ignores error and
// language notices.
class TestEnvironment : public crv::platform::IPlatformEnvironment {
public:
    crv::Clock* clock() override { return crv::appClock(); }
    QNetworkAccessManager* networkAccessManager() override { return nullptr; }
    IOrganizationContext* activeContext() override { return active; }
    QString deviceModel() override { return QStringLiteral("PC (Linux)"); }
    QString deviceName() override { return QStringLiteral("test"); }
    QString applicationVersion() override { return QStringLiteral("test"); }
    void onAuthError() override {}
    void onUnsupportedLayerError() override {}
    void onStreamError() override {}
    void notifyLanguageChanged() override {}

    // Null until the test sets it. It is read on each request, so the active context can be
    // switched at any time.
    IOrganizationContext* active = nullptr;
};

// Stores the environment for the whole test process (null forgets it).
inline void installEnvironment(crv::platform::IPlatformEnvironment* environment)
{
    // Only the pointer is handed over, so the environment has to outlive its use; pass null before
    // destroying it.
    crv::platform::setEnvironment(environment);
}

class RecordingFacade : public crv::UiFacade {
public:
    explicit RecordingFacade(EventLog* log = nullptr) : log_(log) {}

    void activateMainWindow() override {}
    void showInfo(const QString& text, const QString& dialogName) override
    {
        // Keeps kind, text and dialog name as one list, for example {"showInfo", "Hi", "dialog"}.
        // The shared log gets the kind alone, which is enough to check the order.
        shown.append({QStringLiteral("showInfo"), text, dialogName});
        if (log_)
            log_->add(QStringLiteral("showInfo"));
    }
    void showError(const QString& text, const QString& dialogName) override
    {
        shown.append({QStringLiteral("showError"), text, dialogName});
        if (log_)
            log_->add(QStringLiteral("showError"));
    }
    QWindow* mainWindowHandle() override { return mainWindow; }
    bool isMainWindowMinimized() override { return minimized; }

    QList<QStringList> shown;
    // Returned as it stands, so the main window is null until the test provides one.
    QWindow* mainWindow = nullptr;
    bool minimized = false;
    EventLog* log_;
};

}  // namespace rig
