#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/organizationcontext.h"
#include "base/context/contextmember.h"
#include "base/values/callsnapshotparams.h"
#include "base/values/peerid.h"
#include "filetasks/filetaskowner.h"

namespace tl {
class TLInputFile;
class TLInputMedia;
class TLPhoto;
}  // namespace tl

namespace tl::updates {
class TLTransientUpdates;
class TLUserUpdates;
}  // namespace tl::updates

namespace crv {

class AbstractPhoto;
class DataCache;
class FileReader;
class SingleQueuedCall;

namespace net {
class Upload;
class UploadsManager;
}  // namespace net

namespace base {

class ApiWrapper;
class CallsControl;
class ContextController;
class ContextModels;
class HistoriesManager;
class PendingRequests;
class RVModel;
class RVOrganization;
class TransientUpdatesHandler;
class UserUpdatesHandler;
class WebpagesManager;
class ActingPeersManager;
class PeerClickCallback;
class RVDocumentMedia;
class RVUserAction;
class HistoryMessage;
class ScheduledCall;

// Flags reported per object until delivered, in the key order. Reports come
// in runs about one object: the entry of the last one is kept at hand.
template <typename Key>
class PendingFlags {
public:
    void add(Key* key, int flags)
    {
        if (!lastFlags_ || key != lastKey_) {
            lastFlags_ = &flags_.try_emplace(key, 0).first->second;
            lastKey_ = key;
        }
        *lastFlags_ |= flags;
    }
    void remove(Key* key)
    {
        if (key == lastKey_)
            lastFlags_ = nullptr;
        flags_.erase(key);
    }
    QMap<Key*, int> take()
    {
        lastFlags_ = nullptr;
        return QMap<Key*, int>(std::exchange(flags_, {}));
    }
    void clear()
    {
        lastFlags_ = nullptr;
        flags_.clear();
    }
    qsizetype size() const { return qsizetype(flags_.size()); }

private:
    std::map<Key*, int> flags_;
    Key* lastKey_ = nullptr;
    int* lastFlags_ = nullptr;
};

// The session of one organisation of the account: owns what belongs to it,
// keeps its members informed (the frequent changes merged once per turn of the
// event loop) and takes the update containers pushed for the organisation.
// Abstract: the organisation context and the temporary one supply the
// pure operations. GUI thread only, no locks.
class Context : public QObject, public IOrganizationContext, public FileTaskOwner {
    Q_OBJECT

public:
    Context();
    ~Context() override;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Members that live in the layers above the core (the call controllers,
    // the interface's list models) come from factories that those layers
    // register at start-up. A Context made afterwards calls each factory once,
    // in registration order, after its own objects exist, and owns what it
    // returns; those members are deleted, last made first, right after the
    // members have heard of the Context's destruction. A factory runs inside
    // the Context's constructor: it must not call the Context's virtual
    // operations. The same key replaces a factory; a null factory removes it.
    using MemberFactory = std::function<std::unique_ptr<ContextMember>(Context*)>;
    static void registerMemberFactory(const QByteArray& key, MemberFactory factory);
    // The member made by the factory registered under `key`; null when none.
    ContextMember* factoryMember(const QByteArray& key) const;
    // The factory members that are call controllers, in registration order.
    QList<CallsControl*> callsControls() const;

    // The concrete kinds' operations.
    virtual void sendNavigationState();
    virtual bool hasEditableProfiles() const = 0;
    virtual QString organizationName() const = 0;
    virtual RVOrganization* organization() const = 0;
    virtual bool isFeature8Available() const = 0;
    virtual bool isTemporary() const = 0;
    QString organizationToken() const override;
    // Called by the model whenever one of its unread counters changes.
    virtual void onUnreadCountChanged();
    virtual void load() = 0;
    virtual void cancelRequests() = 0;
    virtual bool canHandleUpdates() const = 0;
    // Acknowledges the messages of a peer up to maxId.
    virtual void onMessageReceived(const RVPeerData* peer, int maxId) = 0;

    ApiWrapper* apiWrapper() const { return apiWrapper_.get(); }
    RVModel* model() const { return model_.get(); }
    ContextController* controller() const { return controller_.get(); }
    // The shared list models; never null for a built Context.
    ContextModels* models() const { return models_.get(); }
    DataCache* dataCache() const { return dataCache_.get(); }
    UserUpdatesHandler* userUpdatesHandler() const { return userUpdatesHandler_.get(); }
    TransientUpdatesHandler* transientUpdatesHandler() const
    {
        return transientUpdatesHandler_.get();
    }
    // True while the user update stream fetches a difference.
    bool isUpdating() const;
    // True while this is the active context of the application.
    bool isCurrent() const;
    void setOrganizationToken(const QString& token);

    // False while the uploads manager was never made; makes none.
    bool isUploading(quint64 fileId) const;
    // The upload of that file failed and waits for a retry; makes none.
    bool isUploadFailed(quint64 fileId) const;

    // Cancels the upload of a file. One that was running or waiting has
    // ended, so a message file waiting in the file queue takes its turn.
    void cancelUpload(quint64 fileId);

    // Created on first use; live as long as the Context.
    net::UploadsManager* uploadsManager();
    PendingRequests* pendingRequests();
    WebpagesManager* webpagesManager();
    ActingPeersManager* actingPeersManager();
    // Whether the acting peers manager was made; makes none.
    bool hasActingPeersManager() const { return actingPeersManager_ != nullptr; }
    HistoriesManager* historiesManager();

    // The peer whose conversation is open; type 255 for none.
    const PeerId& currentPeer() const override { return currentPeer_; }
    QObject* fileTaskOwnerObject() override { return this; }
    // An equal peer changes nothing; otherwise members hear of it and the
    // peer's desktop notifications are withdrawn.
    void setCurrentPeer(const PeerId& peer, bool byClick);
    // Drops the pending click action, then no peer is current.
    void clearCurrentPeer();
    // A click on a peer in a list: the pending action takes it (and is then
    // dropped), otherwise the peer becomes current.
    void peerClicked(const PeerId& peer);
    // Replaces the pending action (the one before goes silently); members
    // hear of a new one.
    void setPeerClickCallback(std::unique_ptr<PeerClickCallback> callback);
    // Deletes the pending action, if any; members are told in any case.
    void resetPeerClickCallback();
    PeerClickCallback* peerClickCallback() const { return peerClickCallback_.get(); }

    // Called by ContextMember only.
    void addMember(ContextMember* member);
    void removeMember(ContextMember* member);

    // The application manager's context of `organizationId`, and its active
    // one; null without a manager or context.
    static Context* find(int organizationId);
    static Context* current();
    // find() of the runtime configuration's default organisation id.
    static Context* findDefault();

    // Life: see the operations' definitions for their ordered steps.
    void initialize();
    void start();
    void startUpdates();
    void pauseUpdates();
    void restartUpdates();
    // Empties the Context; token and members stay.
    void reset();
    // Dropped silently unless canHandleUpdates; true when the stream took
    // the container, false when it was dropped or the stream refused it.
    bool handleUserUpdates(const QSharedPointer<tl::updates::TLUserUpdates>& updates);
    bool handleTransientUpdates(const QSharedPointer<tl::updates::TLTransientUpdates>& updates);

    // Batched reports: delivered once per turn of the event loop.
    void peerUpdated(RVPeerData* peer, int flags);
    // Taken by the active Context only.
    void historyUpdated(History* history, int flags);
    void historyItemUpdated(HistoryItem* item);
    // Keeps a pending item from being delivered.
    void historyItemRemoved(HistoryItem* item);
    // The latest maxId of a peer replaces an earlier one.
    void messageReceived(RVPeerData* peer, int maxId);
    // Called by the model just before it deletes the peer: no pending
    // report names it afterwards.
    void forgetPendingPeer(RVPeerData* peer);

    // Passed on to every member at once.
    void notifyAvatarPhotoLoaded(quint64 photoId);
    void notifyFileMediaLoaded(RVMediaData* media);
    void notifyFileMediaLoadFailed(RVMediaData* media);
    void notifyMessageSent(RVPeerData* peer);
    void notifyUserAdded(RVUser* user);
    // Every member gets the model's current status privacy.
    void notifyStatusPrivacyChanged();
    void notifyScheduledCallAdded(ScheduledEvent* call);
    void notifyScheduledCallChanged(ScheduledEvent* call);
    void notifyScheduledCallsChanged();
    void notifyRecentCallAdded(RecentCall* call);
    void notifyScheduledMeetingAdded(meetings::ScheduledMeeting* meeting);
    void notifyScheduledMeetingChanged(ScheduledEvent* meeting);
    void notifyScheduledMeetingsChanged();
    // The keys of a scheduled call's and a meeting's request notification.
    static QString scheduledCallNotificationId(const ScheduledCall* call);
    static QString scheduledMeetingNotificationId(quint64 meetingId);
    void notifyCalendarEventsLoaded(const TimeRange& range);
    void notifyBusinessProfileLoaded(anonymous::RVAnonymousUser* user);
    void notifyRolesChanged();
    // To history subscribers only.
    void notifyHistoryCreated(const History* history);
    void notifyHistoryCleared(History* history);
    void notifyMessageDeleted(HistoryBaseMessage* message);
    void notifyMessageMediaReplaced(HistoryMessage* message);

    // Sending files (base/contextfiles.cpp). A file becomes a pending
    // message at once and is sent when its upload has finished.
    void sendFile(const PeerId& peer, const QSharedPointer<FileReader>& file) override;
    // Replaces the queue; its files go one by one, one per ended upload.
    void sendFileQueue(const PeerId& peer, const QList<QSharedPointer<FileReader>>& files);
    // The upload callbacks of message files; failures of every upload but
    // gallery photos come to onUploadFailed.
    void onUploadProgress(net::Upload* upload);
    void onUploadFailed(net::Upload* upload);
    const PeerId& fileQueuePeer() const { return fileQueuePeer_; }
    qsizetype fileQueueSize() const { return fileQueue_.size(); }

    // Photo galleries (base/photogallery.cpp): photos grouped into messages
    // of at most the configured gallery size, uploaded one gallery at a time.
    struct PhotoGalleryMessage {
        qint32 messageId = 0;
        // Photos whose uploads have not ended, in list order.
        QList<QSharedPointer<FileReader>> files;
        // Photos whose uploads failed: the gallery waits for their retry.
        QList<QSharedPointer<FileReader>> failedFiles;
        // File ids of every uploaded photo, in list order.
        QList<quint64> fileIds;
        QList<QSharedPointer<tl::TLPhoto>> photos;
        // Uploaded files of the photos finished so far, in list order.
        QList<QSharedPointer<tl::TLInputFile>> inputFiles;
    };
    void sendPhotoGallery(const PeerId& peer, const QList<QSharedPointer<FileReader>>& files);
    void startPhotoGalleryMessageUploading(const QSharedPointer<PhotoGalleryMessage>& gallery);
    void onPhotoGalleryUploadProgress(net::Upload* upload);
    void onPhotoGalleryUploadFailed(net::Upload* upload);
    // A gallery whose message was deleted (a cancelled photo deletes it)
    // uploads no more photos; the next gallery starts.
    void dropPhotoGallery(const HistoryBaseMessage* message);
    qsizetype photoGalleryCount() const { return photoGalleryMessages_.size(); }
    // Galleries whose uploads ended with failed photos, kept for a retry.
    qsizetype failedPhotoGalleryCount() const { return failedPhotoGalleries_.size(); }

    // Profile, business, gallery and organisation photos, and call snapshots
    // (base/contextphotos.cpp): checked, uploaded, then handed to the request
    // object.
    void selectPeerPhoto(const PeerId& peer);
    void selectBusinessProfilePhoto();
    void addBusinessGalleryPhoto();
    void uploadPeerPhoto(const PeerId& peer, const QSharedPointer<FileReader>& file);
    void uploadBusinessProfilePhoto(const QSharedPointer<FileReader>& file);
    void uploadBusinessGalleryPhoto(const QSharedPointer<FileReader>& file) override;
    void uploadOrganizationPhoto(const QSharedPointer<FileReader>& file);
    void uploadCallSnapshot(const CallSnapshotParams& params,
                            const QSharedPointer<FileReader>& file) override;
    void onPeerPhotoUploadProgress(net::Upload* upload, const PeerId& peer);
    void onBusinessProfilePhotoUploadProgress(net::Upload* upload);
    void onBusinessGalleryPhotoUploadProgress(net::Upload* upload);
    void onOrganizationPhotoUploadProgress(net::Upload* upload);
    void onCallSnapshotUploadProgress(net::Upload* upload, const CallSnapshotParams& params);

    // Saving and opening media (base/contextmedia.cpp).
    void savePhoto(const QSharedPointer<AbstractPhoto>& photo, const QString& name) const;
    void openPhoto(const QSharedPointer<AbstractPhoto>& photo) const;
    // Writes a loaded photo into the storage's "tmp" folder and opens it
    // with the desktop's default application.
    void openPhotoFile(const AbstractPhoto& photo) const;
    void saveDocument(RVDocumentMedia* document, const QString& path);

private slots:
    // The three batches, run by the queued calls.
    void handlePeersUpdate();
    void handleHistoriesUpdate();
    void handleMessagesReceived();

protected:
    // In declaration order; construction and destruction follow their own
    // lists (see the constructor and the destructor).
    QString organizationToken_;
    std::unique_ptr<ApiWrapper> apiWrapper_;
    std::unique_ptr<RVModel> model_;
    std::unique_ptr<DataCache> dataCache_;
    std::unique_ptr<ContextController> controller_;
    std::unique_ptr<ContextModels> models_;
    std::unique_ptr<net::UploadsManager> uploadsManager_;
    std::unique_ptr<ActingPeersManager> actingPeersManager_;
    std::unique_ptr<PendingRequests> pendingRequests_;
    std::unique_ptr<WebpagesManager> webpagesManager_;
    std::unique_ptr<TransientUpdatesHandler> transientUpdatesHandler_;
    std::unique_ptr<UserUpdatesHandler> userUpdatesHandler_;
    std::unique_ptr<HistoriesManager> historiesManager_;
    // Set while the destructor runs: the concrete kind is gone, so its
    // organisation id can no longer be asked for.
    bool destroying_ = false;
    PeerId currentPeer_;
    std::unique_ptr<PeerClickCallback> peerClickCallback_;
    QSet<ContextMember*> members_;
    QList<ContextMember*> memberOrder_;
    bool memberOrderValid_ = false;
    std::vector<std::pair<QByteArray, std::unique_ptr<ContextMember>>> factoryMembers_;
    PendingFlags<RVPeerData> pendingPeers_;
    std::unique_ptr<SingleQueuedCall> peersUpdateCall_;
    PendingFlags<History> pendingHistories_;
    QSet<HistoryItem*> pendingHistoryItems_;
    std::unique_ptr<SingleQueuedCall> historiesUpdateCall_;
    QMap<RVPeerData*, int> pendingMessages_;
    std::unique_ptr<SingleQueuedCall> messagesReceivedCall_;
    // File sending state: the queue lives as long as the Context; the
    // galleries are emptied by a reset.
    PeerId fileQueuePeer_;
    QList<QSharedPointer<FileReader>> fileQueue_;
    QMap<qint32, QSharedPointer<PhotoGalleryMessage>> photoGalleryMessages_;
    QMap<quint64, qint32> photoGalleryFiles_;
    QMap<qint32, QSharedPointer<PhotoGalleryMessage>> failedPhotoGalleries_;

private:
    // The members in the set's order, listed again after the set changes.
    const QList<ContextMember*>& memberOrder();
    // Calls `call` on every member of the set as it was at the start, skipping
    // those that left it meanwhile (a handler may delete or rebind members).
    template <typename Call>
    void forEachMember(Call&& call);
    template <typename Call>
    void forEachHistoriesSubscriber(Call&& call);

    // The medium a message-file upload fills (null when the model holds
    // none) and the own action kind it shows.
    RVMediaData* uploadMedia(net::Upload* upload, qint32* actionKind) const;
    void setOwnUploadAction(HistoryMessage* message, const RVUserAction& action);
    void sendNextQueuedFile();
    // Drops a gallery that has no photo left to upload; the next one starts.
    void finishPhotoGallery(qint32 messageId);
    // The gallery of a message, uploading, waiting or kept for a retry.
    QSharedPointer<PhotoGalleryMessage> photoGallery(qint32 messageId) const;
    // False, after showing `text` with the limit as its %1, for a file at
    // or above the file size limit.
    bool checkFileSize(const FileReader& file, const char* text, bool translated);
    // Uploads a photo within the size limit; anything else is left alone.
    void uploadPhotoFile(const QSharedPointer<FileReader>& file, bool translated,
                         std::function<void(net::Upload*)> progress);
    // Sends a message whose file has been uploaded; a refusal marks it failed.
    void sendUploadedMessage(HistoryMessage* message,
                             const QSharedPointer<tl::TLInputMedia>& inputMedia);
};

}  // namespace base
}  // namespace crv
