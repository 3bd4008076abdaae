#pragma once

#include "base/model/businessinfo.h"
#include "base/model/notificationsettings.h"
#include "base/model/timerange.h"
#include "base/values/peerid.h"
#include "tl/core/containers.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <array>
#include <compare>
#include <functional>

namespace tl {
class TLChannel;
class TLChat;
class TLCompositeUserId;
class TLExternalUser;
class TLInputMedia;
class TLMessage;
class TLPhoto;
class TLSenderId;
class TLUser;
class TL_audio;
class TL_document;
class TL_externalUserEmail;
class TL_mentionedUserEntities;
class TLMentionedUserEntities;
class TL_messageMediaGiphy;
class TL_userNotifySettings;
}  // namespace tl
namespace tl::conversation {
class TLConversation;
class TLConversationFull;
}  // namespace tl::conversation
namespace tl::anonymous {
class TLAnonymousChat;
class TLAnonymousUser;
}  // namespace tl::anonymous
namespace tl::opengraph {
class TLWebPage;
}
namespace tl::calls::conference {
class TLConferenceCall;
class TL_conferenceCallFullInfo;
}  // namespace tl::calls::conference
namespace tl::calls::scheduled {
class TL_scheduledCall;
class TLScheduledCall;
}  // namespace tl::calls::scheduled
namespace tl::calls::scheduled::meeting {
class TL_scheduledMeeting;
class TLScheduledMeeting;
}  // namespace tl::calls::scheduled::meeting
namespace tl::calls::recent {
class TL_recentCall;
}
namespace tl::calendar {
class TLCalendarEvent;
}

namespace crv::base {

namespace anonymous {
class RVAnonymousChat;
class RVAnonymousUser;
}  // namespace anonymous
namespace meetings {
class ScheduledMeeting;
}

class CallParticipantId;
class ConferenceCall;
class ConferenceCallType;
class RecentCall;
class ScheduledEvent;
class Context;
class History;
class HistoryBaseMessage;
class HistoryMessage;
class RVAudioMedia;
class RVChannel;
class RVChat;
class RVDocumentMedia;
class RVExternalUser;
class RVGiphyMedia;
class RVMediaData;
class RVModel;
class RVPeerData;
class RVPhotoMedia;
class RVSender;
class RVSenderUnknownUser;
class RVUser;
class RVWebpageMedia;

// Ties a model object to the model that owns it.
class RVModelObject {
public:
    explicit RVModelObject(RVModel* model) : model_(model) {}

    RVModel* model() const { return model_; }
    // Read from the model on every call.
    Context* context() const;
    // The context's organisation id; 0 without a context.
    qint32 organizationId() const;

private:
    RVModel* model_;
};

// A message of a peer's history, by the history's peer and the message id.
struct MessageKey {
    PeerId peer;
    qint32 id = 0;

    friend bool operator==(const MessageKey& a, const MessageKey& b)
    {
        return a.peer == b.peer && a.id == b.id;
    }
};

inline size_t qHash(const MessageKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.peer.type, key.peer.id, key.id);
}

// A scheduled call's identity: its peer, then its id.
struct ScheduledCallKey {
    PeerId peer;
    quint64 callId = 0;

    friend bool operator==(const ScheduledCallKey&, const ScheduledCallKey&) = default;
    friend std::strong_ordering operator<=>(const ScheduledCallKey&,
                                            const ScheduledCallKey&) = default;
};

// A message on its way to the server, found again by its random id when the
// echo comes back. All zero and null stands for none.
struct SentMessage {
    qint64 randomId = 0;
    HistoryMessage* message = nullptr;
    // The peer a forwarded copy comes from; null for an ordinary send.
    RVPeerData* forwardedFrom = nullptr;
    // The id of the forwarded message in that peer's history.
    qint32 forwardedMessageId = 0;
    // The media a file message went out with (its finished upload): what a
    // resend sends again, as the message's own media has only local ids.
    QSharedPointer<tl::TLInputMedia> inputMedia;
};

// The in-memory registry of one Context: its peers keyed by PeerId, the own
// user, the paging values and unread counters of the conversation lists, the
// user's notification settings in the organisation, and the media objects of
// its messages, shared by every message that shows them. Owns everything it
// hands out until clear(). GUI thread only.
class RVModel {
public:
    static constexpr int kListCount = 3;
    static constexpr qint32 kNoOffset = 0x7fffffff;

    explicit RVModel(Context* context);
    // clear(), then the members go.
    ~RVModel();

    RVModel(const RVModel&) = delete;
    RVModel& operator=(const RVModel&) = delete;

    Context* context() const { return context_; }

    // A regular context gets the bookmarks peer; a temporary one a
    // placeholder own user.
    void init();
    // Forgets the own user, the paging values and the unread counts, then
    // clear(). The status privacy and the notification settings stay.
    void reset();
    // Deletes every owned object and empties the tables; counters stay.
    void clear();

    RVPeerData* selfUser() const { return selfUser_; }
    qint64 selfUserId() const { return selfUserId_; }
    int statusPrivacy() const { return statusPrivacy_; }
    // Members hear of a changed value.
    void setStatusPrivacy(int value);

    NotificationsSettings* notificationsSettings() { return &notificationsSettings_; }
    void updateNotifySettings(const tl::TL_userNotifySettings& settings);
    // Back to the defaults; every peer whose own setting changes is reported.
    void resetNotifySettings();

    RVBusinessCategoryList* businessCategories() { return &businessCategories_; }

    // Lookups: null when absent, nothing is created.
    RVPeerData* findPeer(qint8 type, qint64 id) const;
    RVUser* user(qint64 id) const;
    RVChat* chat(qint64 id) const;
    RVChannel* channel(qint64 id) const;
    RVExternalUser* externalUser(const QString& email) const;
    anonymous::RVAnonymousChat* anonymousChat(qint64 id) const;
    anonymous::RVAnonymousUser* anonymousUser(qint64 id) const;
    // Every anonymous user, in id order.
    QList<anonymous::RVAnonymousUser*> anonymousUsers() const;
    // Every user, in peer order.
    QList<RVUser*> users() const;

    // Null for a type that has no peer class here; creating tells nobody.
    RVPeerData* findOrCreatePeer(qint8 type, qint64 id);
    RVUser* findOrCreateUser(qint64 id);
    RVChat* findOrCreateChat(qint64 id);
    RVChannel* findOrCreateChannel(qint64 id);
    RVExternalUser* findOrCreateExternalUser(const QString& email);

    // A new user is announced before its fields are filled and always
    // applied; a known one only when `update` is set (or when a full user
    // record revives a deleted or deactivated one).
    RVUser* addUser(const QSharedPointer<tl::TLUser>& user, bool update);
    void addUsers(const tl::core::TLptrVector<tl::TLUser>& users, bool update);
    RVChat* addChat(const QSharedPointer<tl::TLChat>& chat);
    void addChats(const tl::core::TLptrVector<tl::TLChat>& chats);
    RVChannel* addChannel(const QSharedPointer<tl::TLChannel>& channel);
    void addChannels(const tl::core::TLptrVector<tl::TLChannel>& channels);
    // A known address is returned unchanged.
    RVExternalUser* addExternalUser(const tl::TL_externalUserEmail& user);
    void addExternalUsers(const tl::core::TLptrVector<tl::TLExternalUser>& users);
    // A new chat gets its input peer; the record is applied without storing
    // its version.
    anonymous::RVAnonymousChat* addAnonymousChat(
        const QSharedPointer<tl::anonymous::TLAnonymousChat>& chat);
    void addAnonymousChats(const tl::core::TLptrVector<tl::anonymous::TLAnonymousChat>& chats);
    // Made and kept on first sight; tells nobody.
    anonymous::RVAnonymousUser* addAnonymousUser(
        const QSharedPointer<tl::anonymous::TLAnonymousUser>& user);
    void addAnonymousUsers(const tl::core::TLptrVector<tl::anonymous::TLAnonymousUser>& users);
    // The peers an answer or update names beside its content.
    void addPeers(const tl::TL_mentionedUserEntities& entities);
    // The same for a field that may be empty: null adds nothing.
    void addPeers(const QSharedPointer<tl::TLMentionedUserEntities>& entities);
    // The users, then the conversation's record and its members when the
    // conversation is known.
    void addConversationFull(const tl::conversation::TLConversationFull& full);

    // The sender a message names; with createUnknown a user the model does
    // not know gets a placeholder.
    RVSender* sender(const QSharedPointer<tl::TLSenderId>& senderId, bool createUnknown);
    // Made on first use and kept.
    RVSenderUnknownUser* unknownUserSender(qint64 id);

    // The history of a peer; with create, a peer of the model without one
    // gets it, filed at the end of its list.
    History* history(qint8 type, qint64 id, bool create);
    History* history(const PeerId& peer, bool create)
    {
        return history(peer.type, peer.id, create);
    }
    const QList<History*>& historyList(uint index) const;

    // Files the message in its peer's history (a private message to the own
    // user in its sender's); null when dropped.
    HistoryBaseMessage* addMessage(const QSharedPointer<tl::TLMessage>& message, bool keepUnplaced);
    void addMessages(const tl::core::TLptrVector<tl::TLMessage>& messages, bool keepUnplaced);
    // The conversation addMessage files the message in; type None when it
    // has none.
    PeerId messagePeerId(const tl::TLMessage& message) const;
    // The own user's pending copy of a message in the peer's history.
    HistoryMessage* addForwardedMessage(qint8 type, qint64 id, int localId, HistoryMessage* source);
    HistoryMessage* addForwardedMessage(qint8 type, qint64 id, int localId, RVSender* forwardSource,
                                        HistoryMessage* source);

    // Message tables: the first registration of a key wins.
    bool registerMessage(HistoryBaseMessage* message);
    // Removes the key's entry, whatever object it holds.
    bool unregisterMessage(HistoryBaseMessage* message);
    HistoryBaseMessage* message(const MessageKey& key) const;
    // Turns the message into a deleted one in place; it stays registered and
    // in its history.
    void markMessageDeleted(HistoryBaseMessage* message);
    void deleteMessage(const MessageKey& key);
    void deleteMessages(qint8 type, qint64 id, const tl::core::TLvector<tl::core::TLint>& ids);
    // Every message of a peer, unordered.
    QList<HistoryBaseMessage*> messages(const PeerId& peer) const;

    // Replies, by the key of the message they quote.
    void addLinkedMessage(const MessageKey& key, HistoryMessage* reply);
    bool removeLinkedMessage(const MessageKey& key, HistoryMessage* reply);
    // Redraws the replies to the key's message; false when there is none.
    bool updateLinkedMessages(const MessageKey& key);

    // Conversation lists, indexes 0 to 2: the oldest top message date seen,
    // and the unread counts.
    qint32 conversationsOffset(uint index) const;
    void updateConversationsOffset(qint32 value, uint index);
    qint32 unreadCount(uint index) const;
    // Stores max(count, 0) and tells the context, unless count equals the
    // stored value.
    void setUnreadCount(uint index, qint32 count);
    qint32 totalUnreadCount() const;
    void parseConversations(const tl::core::TLptrVector<tl::conversation::TLConversation>& list,
                            uint index);

    // The messages that show a medium, linked by their history items.
    void linkMedia(RVMediaData* media, HistoryMessage* message);
    void unlinkMedia(RVMediaData* media, HistoryMessage* message);
    void forEachMediaMessage(RVMediaData* media, const std::function<void(HistoryMessage*)>& call);

    // Refreshes every message linked to the medium; with relayout its
    // history measures the message again.
    void updateMessages(RVMediaData* media, bool relayout);
    // Marks every message that carries the medium deleted (a snapshot of the
    // links is taken first).
    void deleteMediaMessages(RVMediaData* media);

    // Replaces a record with the same random id.
    void registerSentMessage(const SentMessage& sent);
    SentMessage sentMessage(qint64 randomId) const;
    void unregisterSentMessage(qint64 randomId);
    // The first record, by random id, of the message; else the empty record.
    SentMessage sentMessageFor(const HistoryMessage* message) const;
    // The records of a peer's messages, smallest message id first.
    QList<SentMessage> sentMessages(const PeerId& peer) const;

    // A known id is updated from the document; a new one is made by its MIME
    // type (null when no kind takes it).
    RVMediaData* addDocument(const tl::TL_document& document);
    RVMediaData* document(qint64 id) const;
    // Files the document under its real id and moves its cache entry; false
    // for equal ids or an unknown old id.
    bool changeDocumentId(qint64 oldId, qint64 newId);

    // Null for a null pointer or anything but a full photo; a known id is
    // updated from the protocol photo, a new one is created and stored.
    RVPhotoMedia* addPhoto(const QSharedPointer<tl::TLPhoto>& photo);
    RVPhotoMedia* photo(qint64 id) const;

    RVAudioMedia* addAudio(const tl::TL_audio& audio);
    RVAudioMedia* audio(qint64 id) const;
    // As changeDocumentId, renaming the cached audio file.
    bool changeAudioId(qint64 oldId, qint64 newId);

    // The preview of the page's id: created when new; a stored one is
    // updated from the page only when `update` is set.
    RVWebpageMedia* addWebpage(const QSharedPointer<tl::opengraph::TLWebPage>& page, bool update);
    RVWebpageMedia* webpage(qint64 id) const;
    // Deletes the preview unless a message shows it.
    void removeUnusedWebpage(qint64 id);

    // Always a new object, stored under its text id. An object it replaces
    // in the table stays owned by the model until clear(), since messages may
    // still show it.
    RVGiphyMedia* addGiphy(const tl::TL_messageMediaGiphy& media);
    RVGiphyMedia* giphy(const QString& giphyId) const;

    // Drops the decoded pictures of every photo and the previews no message
    // shows.
    void trimMedia();

    // Scheduled calls. List index 0 is the requests: a call added through it
    // is an open request. A stored call is returned unchanged.
    ScheduledEvent* addScheduledCall(const tl::calls::scheduled::TL_scheduledCall& call, int index);
    void addScheduledCalls(
        const tl::core::TLptrVector<tl::calls::scheduled::TLScheduledCall>& calls, uint index);
    ScheduledEvent* scheduledCall(const ScheduledCallKey& key) const;
    // In key order.
    QList<ScheduledEvent*> scheduledCalls() const;
    // Calls of the status that are not closed.
    uint openScheduledCallsCount(int status) const;
    qint64 scheduledCallsLatestStart(uint index) const;
    void raiseScheduledCallsLatestStart(qint64 value, uint index);

    // Recent calls, by call id; a stored one is returned unchanged.
    RecentCall* addRecentCall(const tl::calls::recent::TL_recentCall& call);
    RecentCall* recentCall(qint64 callId) const;
    QList<RecentCall*> recentCalls() const;
    // The smallest stored call id; INT64_MAX when none.
    qint64 recentCallsOffset() const { return recentCallsOffset_; }
    void lowerRecentCallsOffset(qint64 value);

    // Scheduled meetings, by id; a stored one is returned unchanged. List
    // index 0 is the requests.
    meetings::ScheduledMeeting* addScheduledMeeting(
        const tl::calls::scheduled::meeting::TL_scheduledMeeting& meeting, bool request);
    void addScheduledMeetings(
        const tl::core::TLptrVector<tl::calls::scheduled::meeting::TLScheduledMeeting>& meetings,
        uint index);
    ScheduledEvent* scheduledMeeting(quint64 id) const;
    // In id order.
    QList<meetings::ScheduledMeeting*> scheduledMeetings() const;
    uint openScheduledMeetingsCount(int status) const;
    qint64 meetingsEarliestStart(uint index) const;
    qint64 meetingsLatestStart(uint index) const;
    void lowerMeetingsEarliestStart(qint64 value, uint index);
    void raiseMeetingsLatestStart(qint64 value, uint index);
    // The calendar's marks of a local day: per open scheduled call, then per
    // open meeting, starting that day, 0 for an invitation, 1 for a meeting
    // with a chat, 2 for any other.
    QList<int> dayMarks(const QDate& date) const;

    // The events of a calendar answer, then the loaded range grows to take
    // in the period (both ends may move).
    void addCalendarEvents(const tl::core::TLptrVector<tl::calendar::TLCalendarEvent>& events,
                           qint64 from, qint64 to);
    const TimeRange* calendarRange() const { return &calendarRange_; }
    // One mark per open event starting on the local date: 0 open request,
    // 2 no chat (or a call), 1 a meeting with a chat.
    QList<int> calendarDayMarks(const QDate& date) const;

    // The call running in a conversation; null when none.
    ConferenceCall* conferenceCall(const PeerId& peer) const;
    // A stored call with the same id is returned; one with another id is
    // replaced.
    ConferenceCall* addConferenceCall(const PeerId& peer, qint64 callId,
                                      const CallParticipantId& creator,
                                      const ConferenceCallType& type);
    void removeConferenceCall(const PeerId& peer);
    // The full list of running calls: every call it does not name goes.
    void setConferenceCalls(
        const tl::core::TLptrVector<tl::calls::conference::TLConferenceCall>& calls);
    // Hands a full participant list to the call of its conversation.
    void updateConferenceCall(const tl::calls::conference::TL_conferenceCallFullInfo& info);

private:
    RVSender* userSender(const QSharedPointer<tl::TLCompositeUserId>& userId, bool createUnknown);

    Context* context_;
    RVPeerData* selfUser_ = nullptr;
    qint64 selfUserId_ = 0;
    // 0 last seen visible to all, 1 to contacts, 2 to nobody.
    int statusPrivacy_ = 0;
    std::array<qint32, kListCount> conversationsOffsets_;
    std::array<qint32, kListCount> unreadCounts_;
    QMap<PeerId, RVPeerData*> peers_;
    std::array<QList<History*>, kListCount> historyLists_;
    QMap<PeerId, History*> histories_;
    // A peer's registered messages. Most peers hold one (the top message of
    // a listed chat), which stays in place; the others go in the hash.
    struct MessageTable {
        qint32 firstId = 0;
        HistoryBaseMessage* first = nullptr;
        QHash<qint32, HistoryBaseMessage*> more;

        bool isEmpty() const { return !first && more.isEmpty(); }
    };
    QHash<PeerId, MessageTable> messageTables_;
    QMultiHash<MessageKey, HistoryMessage*> linkedMessages_;
    // Filled by the history items that show a medium.
    QMultiHash<RVMediaData*, HistoryMessage*> mediaMessages_;
    QMap<qint64, SentMessage> sentMessages_;
    QHash<qint64, RVDocumentMedia*> documentMedia_;
    QHash<qint64, RVPhotoMedia*> photoMedia_;
    QHash<qint64, RVAudioMedia*> audioMedia_;
    QHash<qint64, RVWebpageMedia*> webpageMedia_;
    QHash<QString, RVGiphyMedia*> giphyMedia_;
    QList<RVGiphyMedia*> replacedGiphyMedia_;
    void resetCallPaging();
    void clearCalls();

    QMap<PeerId, ConferenceCall*> conferenceCalls_;
    QMap<ScheduledCallKey, ScheduledEvent*> scheduledCalls_;
    std::array<qint64, 2> scheduledCallsLatestStart_;
    QMap<qint64, RecentCall*> recentCalls_;
    qint64 recentCallsOffset_;
    QMap<quint64, meetings::ScheduledMeeting*> scheduledMeetings_;
    std::array<qint64, kListCount> meetingsEarliestStart_;
    std::array<qint64, kListCount> meetingsLatestStart_;
    TimeRange calendarRange_;
    RVBusinessCategoryList businessCategories_;
    NotificationsSettings notificationsSettings_;
    QMap<qint64, RVSenderUnknownUser*> unknownUserSenders_;
    QMap<qint64, anonymous::RVAnonymousUser*> anonymousUsers_;
};

}  // namespace crv::base
