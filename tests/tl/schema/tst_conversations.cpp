// Conversation records: lists and full conversations, creation and input
// records, the channel directory, peer look-ups and invitation tokens:
// exact words and texts, the factories and the failures of decoding.

#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/debug/debug.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/push/push.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/users.h"

#include <QTest>

#include <functional>
#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLModel;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace cv = tl::conversation;
namespace cc = tl::calls::conference;

// Short name for a boxed list of schema objects. Default construction gives an empty list, written
// as the vector id and a 0 count, and many rows below rely on that.
template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

// An empty entities record. The constant kNoEntities holds its words, so rows that use this helper
// append that constant at the place of the record.
QSharedPointer<tl::TL_mentionedUserEntities> entities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// One entry: chat 2, top message 10 at 100, shown at 90, five unread, no draft.
QSharedPointer<cv::TL_conversation> entry(int unread = 5)
{
    // The arguments are in field order, which is also wire order: peer, top message, its date, the
    // display date, unread count, draft. Distinct numbers make two swapped fields show up.
    return QSharedPointer<cv::TL_conversation>::create(
        QSharedPointer<tl::TL_peerChat>::create(2), 10, 100, 90, unread,
        QSharedPointer<tl::messages::TL_messageDraftEmpty>::create());
}
// The wire form of entry() with its default count: record id, peer id and chat 2, then 10, 100, 90
// and 5, and last the draft's type id. Eight words in all, so a change to entry() must be repeated
// here.
const QList<quint32> kEntry = {0x43975b91, 0x050dd725, 2, 10, 100, 90, 5, 0xe3248270};

// Works for both list constructors because they take the same arguments in the same order. T picks
// the type id that leads the words and nothing else.
template <class T>
Maker conversationsWithEntry()
{
    // Everything is created inside the lambda, so each call of the maker gives an independent list
    // with its own entry.
    return [] {
        Vector<cv::TLConversation> list;
        list.append(entry());
        return QSharedPointer<RVLModel>(QSharedPointer<T>::create(
            list, Vector<tl::TLUserNotifySettings>(), Vector<tl::TLMessage>(), entities()));
    };
}

// The same kind of maker with three empty lists. The entities record must still be supplied, since
// it is an object and not a list that could have a count of 0.
template <class T>
Maker emptyConversations()
{
    return [] {
        return QSharedPointer<RVLModel>(QSharedPointer<T>::create(
            Vector<cv::TLConversation>(), Vector<tl::TLUserNotifySettings>(),
            Vector<tl::TLMessage>(), entities()));
    };
}

// A one-element participant list, written as the vector id, 1, the creator's type id 0x2b2a40f0
// and the user id.
Vector<tl::TLChatParticipant> creator(int userId)
{
    Vector<tl::TLChatParticipant> list;
    list.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(userId));
    return list;
}

// A one-element user list built from the empty user, which is three words long: type id
// 0x55bb490b, the id and 0.
Vector<tl::TLUser> oneUser(int id)
{
    Vector<tl::TLUser> list;
    list.append(QSharedPointer<tl::TL_userEmpty>::create(id, 0));
    return list;
}

// Fixes the peer and the title so that rows differ only in the call info. The peer's 64-bit number
// has the halves 4 and 3, written in that order, and the caller passes an object even when there
// is no call.
QSharedPointer<cv::TL_conferenceCallInvitationTokenInfo> tokenInfo(
    const QSharedPointer<cc::TLConferenceCallInfo>& callInfo)
{
    return QSharedPointer<cv::TL_conferenceCallInvitationTokenInfo>::create(
        QSharedPointer<cc::TL_conferencePeerAnonymousChat>::create(Q_UINT64_C(0x0000000300000004)),
        TLstring("abc"), callInfo);
}

// Satisfied when these member expressions compile for T; nothing is evaluated. Applied to an
// abstract type, it proves that the shared fields can be read without a cast to a constructor.
template <class T>
concept HoldsLists = requires(T& m)
{
    m.conversations.size();
    m.notifySettings.size();
    m.messages.size();
    m.mentionedUserEntities.data();
};
// Asking the title for its type id demands a schema string, so a plain QString member in its place
// would not satisfy the concept.
template <class T>
concept HoldsChatInput = requires(T& m)
{
    m.users.size();
    m.title.typeId();
};
// Used both ways in heldMembers(): one type must have this member and another must not.
template <class T>
concept HoldsBasicInfo = requires(T& m)
{
    m.basicInfo.data();
};

}  // namespace

// The tests build makers and word lists, hand them to the shared golden helpers, and keep no state
// between slots. Rows in encodings_data() cover what must decode, and rows in failures_data()
// cover what must not.
class ConversationsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and size of each record; it reads back through its factory to
    // the same words and texts.
    void encodings_data()
    {
        // Three columns here, without a value text: the printed forms are covered by texts_data().
        // The reader is a column because the rows span many abstract types, each with its own
        // factory.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        // Readers for the abstract types that several rows share. Each starts from the factory of
        // the abstract type, so the type id in the words decides which constructor comes back.
        const Reader lists = reader<cv::TLConversations>();
        const Reader full = reader<cv::TLConversationFull>();
        const Reader filters = reader<cv::TLConversationsFilter>();
        const Reader mediaTypes = reader<cv::TLInputMediaType>();
        const Reader inputChats = reader<cv::TLInputChat>();
        const Reader channelFilters = reader<cv::TLChannelsFilter>();

        // 20 bytes plus the peer and the draft; unreadCount last.
        QTest::newRow("conversation") << Maker([] { return QSharedPointer<RVLModel>(entry()); })
                                      << reader<cv::TLConversation>() << kEntry;
        // The unread count is a signed field: -5 becomes 0xfffffffb and must return as -5.
        QTest::newRow("conversation unread -5")
            << Maker([] { return QSharedPointer<RVLModel>(entry(-5)); })
            << reader<cv::TLConversation>()
            << QList<quint32>{0x43975b91, 0x050dd725, 2, 10, 100, 90, 0xfffffffb, 0xe3248270};
        // 28 bytes plus the entities.
        QTest::newRow("conversations empty")
            << emptyConversations<cv::TL_conversations>() << lists
            << QList<quint32>{0x2e5d28e2, kVector, 0, kVector, 0, kVector, 0} + kNoEntities;
        // The body matches the plain empty list, so the first word is what tells the receiver
        // which of the two lists it has.
        QTest::newRow("conversationsSlice empty")
            << emptyConversations<cv::TL_conversationsSlice>() << lists
            << QList<quint32>{0x16462254, kVector, 0, kVector, 0, kVector, 0} + kNoEntities;
        // kEntry is spliced in directly after the count 1. The two empty lists and the entities
        // follow it, which shows that entries come before settings and messages.
        QTest::newRow("conversations one entry")
            << conversationsWithEntry<cv::TL_conversations>() << lists
            << QList<quint32>{0x2e5d28e2, kVector, 1} + kEntry +
                   QList<quint32>{kVector, 0, kVector, 0} + kNoEntities;
        QTest::newRow("conversationsSlice one entry")
            << conversationsWithEntry<cv::TL_conversationsSlice>() << lists
            << QList<quint32>{0x16462254, kVector, 1} + kEntry +
                   QList<quint32>{kVector, 0, kVector, 0} + kNoEntities;

        // The basic info comes first, then the participants, then the users. The user id 42
        // appears twice because the participant refers to a user by id and the user record is sent
        // separately.
        QTest::newRow("conversationFullChat") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_conversationFullChat>::create(
                QSharedPointer<tl::TL_chatEmpty>::create(7), creator(42), oneUser(42)));
        }) << full << QList<quint32>{0x2d23123f, 0x2963da50, 7, kVector,    1,  0x2b2a40f0,
                                     42,         kVector,    1, 0x55bb490b, 42, 0};
        // The two participant lists have the same type, so the row fills them with different
        // constructors: creator 42 as admin and outsider 43 as participant. Swapping the lists
        // would change the words. The user list at the end is empty.
        QTest::newRow("conversationFullChannel: admins before participants") << Maker([] {
            Vector<tl::TLChatParticipant> members;
            members.append(QSharedPointer<tl::TL_chatParticipantOutsider>::create(43));
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_conversationFullChannel>::create(
                QSharedPointer<tl::TL_channelEmpty>::create(8), creator(42), members,
                Vector<tl::TLUser>()));
        }) << full << QList<quint32>{0x3665234a, 0x0988c293, 8,       kVector, 1,
                                     0x2b2a40f0, 42,         kVector, 1,       0xad48e5c4,
                                     43,         kVector,    0};
        // The anonymous chat's number takes two words, 2 and 1, where an ordinary chat id takes
        // one. Participants come before users: the empty list is the former, and user 6 with its
        // high word 0 is the latter.
        QTest::newRow("conversationFullAnonymousChat") << Maker([] {
            Vector<tl::anonymous::TLAnonymousUser> users;
            users.append(
                QSharedPointer<tl::anonymous::TL_anonymousUserEmpty>::create(Q_UINT64_C(6)));
            return QSharedPointer<RVLModel>(
                QSharedPointer<cv::TL_conversationFullAnonymousChat>::create(
                    QSharedPointer<tl::anonymous::TL_anonymousChatEmpty>::create(
                        Q_UINT64_C(0x0000000100000002)),
                    Vector<tl::anonymous::TLAnonymousConversationParticipant>(), users));
        }) << full << QList<quint32>{0xa6fecd4d, 0x93b731d1, 2,          1, kVector, 0,
                                     kVector,    1,          0x9f13424c, 6, 0};
        // This answer has no fields, not even a basic info, so the type id is the whole message.
        QTest::newRow("conversationFullNotChanged")
            << make<cv::TL_conversationFullNotChanged>() << full << QList<quint32>{0x88402b9a};

        // Field-less constructors in a table: their entire wire form is the type id, so one loop
        // can produce all the rows.
        const struct {
            const char* name;
            Maker make;
            quint32 id;
        } ids[] = {
            {"regular chats", make<cv::TL_conversationsFilterRegularChats>(), 0xaf9cf560},
            {"anonymous chats", make<cv::TL_conversationsFilterAnonymousChats>(), 0x06341578},
            {"bots", make<cv::TL_conversationsFilterBots>(), 0x80aeb5a7},
            {"channels", make<cv::TL_conversationsFilterChannels>(), 0xa7a2a721},
            {"dialogs", make<cv::TL_conversationsFilterDialogs>(), 0xad1d5597},
        };
        // addRow() formats the row name like printf, which keeps the names distinct, as in
        // "conversations filter bots".
        for (const auto& f : ids)
            QTest::addRow("conversations filter %s", f.name)
                << f.make << filters << QList<quint32>{f.id};

        // The new chat comes first and its participants second: 0x2963da50 and 7, then a list of
        // one with creator 42.
        QTest::newRow("createChatResponse") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_createChatResponse>::create(
                QSharedPointer<tl::TL_chatEmpty>::create(7), creator(42)));
        }) << reader<cv::TLCreateChatResponse>()
                                            << QList<quint32>{0x3a3394f4, 0x2963da50, 7, kVector,
                                                              1,          0x2b2a40f0, 42};
        // 16 bytes; accessHash low word first.
        QTest::newRow("createChannelResponse")
            << make<cv::TL_createChannelResponse>(9, TLlong(Q_UINT64_C(0x0000000100000002)))
            << reader<cv::TLCreateChannelResponse>() << QList<quint32>{0xfd69ed63, 9, 2, 1};
        // The version is a signed word, so -1 is written as 0xffffffff.
        QTest::newRow("editChannelInfoResponse")
            << make<cv::TL_editChannelInfoResponse>(-1) << reader<cv::TLEditChannelInfoResponse>()
            << QList<quint32>{0x53f69b06, 0xffffffff};
        // The deleted chat is stood for by the empty chat record, which keeps nothing but its id
        // 7.
        QTest::newRow("invitationInfoChat deleted") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_invitationInfoChat>::create(
                QSharedPointer<tl::TL_chatEmpty>::create(7)));
        }) << reader<cv::TLInvitationInfo>() << QList<quint32>{0x24d8e2ca, 0x2963da50, 7};
        // The same case for an anonymous chat, whose number is 64 bits wide, so 3 takes the two
        // words 3 and 0.
        QTest::newRow("invitationInfoAnonymousChat deleted") << Maker([] {
            return QSharedPointer<RVLModel>(
                QSharedPointer<cv::TL_invitationInfoAnonymousChat>::create(
                    QSharedPointer<tl::anonymous::TL_anonymousChatEmpty>::create(Q_UINT64_C(3))));
        }) << reader<cv::TLInvitationInfo>() << QList<quint32>{0x82f266ab, 0x93b731d1, 3, 0};

        // Media types that consist of a type id alone. The document type is left out of this table
        // because it carries an inner object and gets a row of its own.
        const struct {
            const char* name;
            Maker make;
            quint32 id;
        } media[] = {
            {"web page", make<cv::TL_inputMediaTypeWebPage>(), 0x006b0c1c},
            {"video", make<cv::TL_inputMediaTypeVideo>(), 0xb9580d35},
            {"geo point", make<cv::TL_inputMediaTypeGeoPoint>(), 0x4074e29e},
            {"audio", make<cv::TL_inputMediaTypeAudio>(), 0xa9b38b34},
            {"photo", make<cv::TL_inputMediaTypePhoto>(), 0xba61ebb7},
            {"gif", make<cv::TL_inputMediaTypeGif>(), 0xc241b1c7},
            {"contact", make<cv::TL_inputMediaTypeContact>(), 0x18b3b098},
        };
        for (const auto& m : media)
            QTest::addRow("input media type %s", m.name)
                << m.make << mediaTypes << QList<quint32>{m.id};
        // A document media type is always two objects deep: its own id 0x035113fc, then the id of
        // the document type it wraps.
        QTest::newRow("input media type meeting KPI") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_inputMediaTypeDocument>::create(
                QSharedPointer<tl::TL_documentTypeMeetingKPI>::create()));
        }) << mediaTypes << QList<quint32>{0x035113fc, 0x23e657df};
        // 20 bytes each.
        QTest::newRow("inputChatPrivate empty, democracy")
            << make<cv::TL_inputChatPrivate>(Vector<tl::TLInputUser>(), TLstring(), TLBool(true))
            << inputChats << QList<quint32>{0x2db5d622, kVector, 0, 0, kTrue};
        // A default-constructed record can be written as it stands. Its flag goes out as kFalse, a
        // proper type id, while the title beside it is a plain 0 word.
        QTest::newRow("inputChatPrivate default")
            << make<cv::TL_inputChatPrivate>() << inputChats
            << QList<quint32>{0x2db5d622, kVector, 0, 0, kFalse};
        // It differs from the private form in its last field: a string, whose empty form is 0,
        // where the private chat has a flag written as kTrue or kFalse.
        QTest::newRow("inputChatPublic empty") << make<cv::TL_inputChatPublic>() << inputChats
                                               << QList<quint32>{0x54344c9e, kVector, 0, 0, 0};
        // The users go out in append order, user 5 with four words before the self user with one.
        // The count 2 is in elements and not in words.
        QTest::newRow("inputChatPublic two users") << Maker([] {
            Vector<tl::TLInputUser> users;
            users.append(QSharedPointer<tl::TL_inputUser>::create(5, TLlong(Q_UINT64_C(6))));
            users.append(QSharedPointer<tl::TL_inputUserSelf>::create());
            return QSharedPointer<RVLModel>(QSharedPointer<cv::TL_inputChatPublic>::create(
                users, TLstring("abc"), TLstring("abc")));
        }) << inputChats << QList<quint32>{0x54344c9e, kVector, 2,          0x78e80271, 5,
                                           6,          0,       0x0d248c94, kAbc,       kAbc};

        QTest::newRow("getListedChannelsResponse empty")
            << make<cv::TL_getListedChannelsResponse>() << reader<cv::TLGetListedChannelsResponse>()
            << QList<quint32>{0x25307be5, kVector, 0};
        // Each channel carries its own type id again, so the words after the count 2 repeat as a
        // pair: 0x0988c293 with 3, then with 4.
        QTest::newRow("getListedChannelsResponse two channels")
            << Maker([] {
                   Vector<tl::TLChannel> channels;
                   channels.append(QSharedPointer<tl::TL_channelEmpty>::create(3));
                   channels.append(QSharedPointer<tl::TL_channelEmpty>::create(4));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<cv::TL_getListedChannelsResponse>::create(channels));
               })
            << reader<cv::TLGetListedChannelsResponse>()
            << QList<quint32>{0x25307be5, kVector, 2, 0x0988c293, 3, 0x0988c293, 4};
        // One word longer than the favourites answer in the next row: after the empty channel list
        // comes a further field, 0 by default.
        QTest::newRow("searchChannelsResponse empty")
            << make<cv::TL_searchChannelsResponse>() << reader<cv::TLSearchChannelsResponse>()
            << QList<quint32>{0x93502303, kVector, 0, 0};
        QTest::newRow("getFavoriteChannelsResponse empty")
            << make<cv::TL_getFavoriteChannelsResponse>()
            << reader<cv::TLGetFavoriteChannelsResponse>()
            << QList<quint32>{0xb42f6065, kVector, 0};
        // These filters belong to the channel directory and have their own factory. Their ids are
        // not valid as conversation filters, which a row in failures_data() checks.
        const struct {
            const char* name;
            Maker make;
            quint32 id;
        } channelIds[] = {
            {"all", make<cv::TL_channelsFilterAll>(), 0xf6b4bc78},
            {"created", make<cv::TL_channelsFilterCreated>(), 0xa90be8b6},
            {"subscribed", make<cv::TL_channelsFilterSubscribed>(), 0x661780ba},
            {"favorite", make<cv::TL_channelsFilterFavorite>(), 0x4953f6c1},
        };
        for (const auto& f : channelIds)
            QTest::addRow("channels filter %s", f.name)
                << f.make << channelFilters << QList<quint32>{f.id};
        // Number, name and deletion flag: the empty name is one 0 word, and the flag is kTrue.
        QTest::newRow("category empty name, deleted")
            << make<cv::TL_category>(3, TLstring(), TLBool(true)) << reader<cv::TLCategory>()
            << QList<quint32>{0x569d7d9c, 3, 0, kTrue};
        // The default category has number 0, an empty name and a false flag, and the false flag is
        // the one field not written as 0.
        QTest::newRow("category default") << make<cv::TL_category>() << reader<cv::TLCategory>()
                                          << QList<quint32>{0x569d7d9c, 0, 0, kFalse};
        // A category inside a list keeps its type id 0x569d7d9c, so the list answer is three words
        // longer than the four words of the category itself.
        QTest::newRow("getChannelCategoriesResponse one category") << Maker([] {
            Vector<cv::TLCategory> list;
            list.append(QSharedPointer<cv::TL_category>::create(1, TLstring("abc"), TLBool(false)));
            return QSharedPointer<RVLModel>(
                QSharedPointer<cv::TL_getChannelCategoriesResponse>::create(list));
        }) << reader<cv::TLGetChannelCategoriesResponse>() << QList<quint32>{0x2a01ecd9, kVector,
                                                                             1,          0x569d7d9c,
                                                                             1,          kAbc,
                                                                             kFalse};
        // 20 bytes: id, audios, videos, photos.
        QTest::newRow("conversationStats")
            << make<cv::TL_conversationStats>(1, 2, 3, 4) << reader<cv::TLConversationStats>()
            << QList<quint32>{0x1c878eea, 1, 2, 3, 4};
        // The counts 0, 0 and 1 follow the conversation id 9, so the single 1 at the end marks the
        // last counter, photos.
        QTest::newRow("getConversationStatsResponse one item")
            << Maker([] {
                   Vector<cv::TLConversationStats> list;
                   list.append(QSharedPointer<cv::TL_conversationStats>::create(9, 0, 0, 1));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<cv::TL_getConversationStatsResponse>::create(list));
               })
            << reader<cv::TLGetConversationStatsResponse>()
            << QList<quint32>{0x3e93d6b1, kVector, 1, 0x1c878eea, 9, 0, 0, 1};

        // The answer wraps one entities record and nothing more, hence its id followed directly by
        // kNoEntities.
        QTest::newRow("getPeersResponse") << Maker([] {
            return QSharedPointer<RVLModel>(
                QSharedPointer<cv::TL_getPeersResponse>::create(entities()));
        }) << reader<cv::TLGetPeersResponse>()
                                          << QList<quint32>{0x51a50237} + kNoEntities;
        // 8 bytes each with an empty token.
        QTest::newRow("updateChatInvitationTokenResponse empty")
            << make<cv::TL_updateChatInvitationTokenResponse>()
            << reader<cv::TLUpdateChatInvitationTokenResponse>() << QList<quint32>{0x05c0a2bf, 0};
        // Same shape as the chat token answer above, under another type id. The two are separate
        // types with separate factories.
        QTest::newRow("updateCallInvitationTokenResponse empty")
            << make<cv::TL_updateCallInvitationTokenResponse>()
            << reader<cv::TLUpdateCallInvitationTokenResponse>() << QList<quint32>{0x3a6397ca, 0};
        // On the wire the token is complete, as kAbc shows. Hiding it concerns the printed texts
        // only.
        QTest::newRow("updateChatInvitationTokenResponse abc")
            << make<cv::TL_updateChatInvitationTokenResponse>(TLstring("abc"))
            << reader<cv::TLUpdateChatInvitationTokenResponse>()
            << QList<quint32>{0x05c0a2bf, kAbc};
        // The peer with its id, the title, then the call info with its id.
        QTest::newRow("conferenceCallInvitationTokenInfo without a call")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       tokenInfo(QSharedPointer<cc::TL_conferenceCallInfoEmpty>::create()));
               })
            << reader<cv::TLConferenceCallInvitationTokenInfo>()
            << QList<quint32>{0xde972797, 0xb8f8e57e, 4, 3, kAbc, 0x60f4d411};
        // The call info starts with its type id and the 64-bit number as 6 and 5, and then the
        // call type and the service add one word each. Compared with the row above, only the words
        // from the call info onwards change.
        QTest::newRow("conferenceCallInvitationTokenInfo with a call")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       tokenInfo(QSharedPointer<cc::TL_conferenceCallInfo>::create(
                           TLlong(Q_UINT64_C(0x0000000500000006)),
                           QSharedPointer<cc::TL_conferenceCallTypeBroadcast>::create(),
                           QSharedPointer<cc::TL_conferenceCallServiceJanus>::create())));
               })
            << reader<cv::TLConferenceCallInvitationTokenInfo>()
            << QList<quint32>{0xde972797, 0xb8f8e57e, 4, 3,          kAbc,
                              0xedcc18e1, 6,          5, 0xf289c01f, 0xfe776461};
    }

    // Runs once per row. The call passes no texts, so the expectations here are the words and what
    // is read back from them.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        checkGolden(make, read, wire);
    }

    // Printed texts: labels in wire order, empty records empty, tokens redacted.
    void texts_data()
    {
        // Two expected strings per row: the labelled text for people and the compact value text,
        // which shows fields as hexadecimal words.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // A record without fields has nothing to label, so both strings are empty.
        QTest::newRow("conversationFullNotChanged")
            << make<cv::TL_conversationFullNotChanged>() << QString() << QString();
        QTest::newRow("channelsFilterAll")
            << make<cv::TL_channelsFilterAll>() << QString() << QString();
        QTest::newRow("conversationsFilterDialogs")
            << make<cv::TL_conversationsFilterDialogs>() << QString() << QString();
        // A nested record is printed straight after its label with its own tab, as in "[peer] =
        // \t[chatId] = 2". The empty draft prints nothing after its label and leaves a trailing
        // space in the value text. The count is -5 in one and fffffffb in the other.
        QTest::newRow("conversation")
            << Maker([] { return QSharedPointer<RVLModel>(entry(-5)); })
            << QStringLiteral(
                   "\t[peer] = \t[chatId] = 2\n\t[topMessage] = 10\n\t[topMessageDate] = 100\n"
                   "\t[displayMessageDate] = 90\n\t[unreadCount] = -5\n\t[draft] = ")
            << QStringLiteral("00000002 0000000a 00000064 0000005a fffffffb ");
        // The 64-bit number is one decimal in the labelled text, 4294967296 + 2 = 4294967298, and
        // two hexadecimal words in the value text, low word first.
        QTest::newRow("createChannelResponse")
            << make<cv::TL_createChannelResponse>(9, TLlong(Q_UINT64_C(0x0000000100000002)))
            << QStringLiteral("\t[channelId] = 9\n\t[accessHash] = 4294967298")
            << QStringLiteral("00000009 00000002 00000001");
        // The labelled text shows the string in quotes and the flag as true. The value text shows
        // the same fields as they are encoded: 63626103 and the type id 997275b5.
        QTest::newRow("inputChatPrivate")
            << make<cv::TL_inputChatPrivate>(Vector<tl::TLInputUser>(), TLstring("abc"),
                                             TLBool(true))
            << QStringLiteral("\t[users] = ") + kEmptyVector +
                   QStringLiteral("\n\t[title] = \"abc\"\n\t[democracy] = true")
            << QStringLiteral("1cb5c415 00000000 63626103 997275b5");
        QTest::newRow("category") << make<cv::TL_category>(3, TLstring("abc"), TLBool(false))
                                  << QStringLiteral(
                                         "\t[id] = 3\n\t[name] = \"abc\"\n\t[isDeleted] = false")
                                  << QStringLiteral("00000003 63626103 bc799737");
        QTest::newRow("conversationStats")
            << make<cv::TL_conversationStats>(1, 2, 3, 4)
            << QStringLiteral(
                   "\t[id] = 1\n\t[audiosCount] = 2\n\t[videosCount] = 3\n\t[photosCount] = 4")
            << QStringLiteral("00000001 00000002 00000003 00000004");
        // Both forms must hide the token, so neither reveals "abc" when an answer is printed.
        QTest::newRow("chat invitation token")
            << make<cv::TL_updateChatInvitationTokenResponse>(TLstring("abc"))
            << QStringLiteral("\t[token] = <redacted>") << QStringLiteral("<redacted>");
        QTest::newRow("call invitation token")
            << make<cv::TL_updateCallInvitationTokenResponse>(TLstring("abc"))
            << QStringLiteral("\t[token] = <redacted>") << QStringLiteral("<redacted>");
        // The chat number is 3 * 4294967296 + 4 = 12884901892 in decimal, shown as 00000004
        // 00000003 in the value text. The title is printed in clear, and the empty call info
        // leaves its label with nothing after it.
        QTest::newRow("conference token info")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       tokenInfo(QSharedPointer<cc::TL_conferenceCallInfoEmpty>::create()));
               })
            << QStringLiteral(
                   "\t[peer] = \t[anonChatId] = 12884901892\n\t[chatTitle] = \"abc\"\n"
                   "\t[callInfo] = ")
            << QStringLiteral("00000004 00000003 63626103 ");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // A row states the reader, the words, the exact message and where the read cursor must stop.
    // The cursor is a word index counted from 0, so it shows how much was consumed before the
    // refusal.
    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The expected message begins with the name of the factory that refused, so the table
        // pairs each reader with that name.
        const struct {
            const char* name;
            Reader read;
            const char* location;
        } foreign[] = {
            {"conversation", reader<cv::TLConversation>(), "TLConversation::create"},
            {"conversations", reader<cv::TLConversations>(), "TLConversations::create"},
            {"full conversation", reader<cv::TLConversationFull>(), "TLConversationFull::create"},
            {"conversations filter", reader<cv::TLConversationsFilter>(),
             "TLConversationsFilter::create"},
            {"create chat", reader<cv::TLCreateChatResponse>(), "TLCreateChatResponse::create"},
            {"create channel", reader<cv::TLCreateChannelResponse>(),
             "TLCreateChannelResponse::create"},
            {"edit channel", reader<cv::TLEditChannelInfoResponse>(),
             "TLEditChannelInfoResponse::create"},
            {"invitation info", reader<cv::TLInvitationInfo>(), "TLInvitationInfo::create"},
            {"input media type", reader<cv::TLInputMediaType>(), "TLInputMediaType::create"},
            {"input chat", reader<cv::TLInputChat>(), "TLInputChat::create"},
            {"listed channels", reader<cv::TLGetListedChannelsResponse>(),
             "TLGetListedChannelsResponse::create"},
            {"search channels", reader<cv::TLSearchChannelsResponse>(),
             "TLSearchChannelsResponse::create"},
            {"favorite channels", reader<cv::TLGetFavoriteChannelsResponse>(),
             "TLGetFavoriteChannelsResponse::create"},
            {"channels filter", reader<cv::TLChannelsFilter>(), "TLChannelsFilter::create"},
            {"category", reader<cv::TLCategory>(), "TLCategory::create"},
            {"channel categories", reader<cv::TLGetChannelCategoriesResponse>(),
             "TLGetChannelCategoriesResponse::create"},
            {"conversation stats", reader<cv::TLConversationStats>(),
             "TLConversationStats::create"},
            {"conversation stats list", reader<cv::TLGetConversationStatsResponse>(),
             "TLGetConversationStatsResponse::create"},
            {"peers", reader<cv::TLGetPeersResponse>(), "TLGetPeersResponse::create"},
            {"chat token", reader<cv::TLUpdateChatInvitationTokenResponse>(),
             "TLUpdateChatInvitationTokenResponse::create"},
            {"call token", reader<cv::TLUpdateCallInvitationTokenResponse>(),
             "TLUpdateCallInvitationTokenResponse::create"},
            {"conference token info", reader<cv::TLConferenceCallInvitationTokenInfo>(),
             "TLConferenceCallInvitationTokenInfo::create"},
        };
        // One input for all of them: an empty vector, whose id belongs to none of these types. The
        // factories must refuse it without consuming it, hence cursor 0, and the message shows the
        // offending id in hexadecimal.
        for (const auto& f : foreign) {
            QTest::addRow("foreign id at %s", f.name)
                << f.read << QList<quint32>{kVector, 0}
                << QStringLiteral("%1 : [bad type id : 0x1cb5c415]").arg(QLatin1String(f.location))
                << 0;
        }
        // Ids of one type are refused by its neighbours.
        QTest::newRow("a full conversation is no list")
            << reader<cv::TLConversations>() << QList<quint32>{0x88402b9a}
            << QStringLiteral("TLConversations::create : [bad type id : 0x88402b9a]") << 0;
        // The two filter families look alike in use but share no ids, so "all channels" must not
        // pass as a conversation filter.
        QTest::newRow("a channels filter is no conversations filter")
            << reader<cv::TLConversationsFilter>() << QList<quint32>{0xf6b4bc78}
            << QStringLiteral("TLConversationsFilter::create : [bad type id : 0xf6b4bc78]") << 0;
        // The document type is valid only behind the media type's own id 0x035113fc. Standing
        // alone it has to be refused.
        QTest::newRow("a document type is no media type")
            << reader<cv::TLInputMediaType>() << QList<quint32>{0xb83b850e}
            << QStringLiteral("TLInputMediaType::create : [bad type id : 0xb83b850e]") << 0;

        // Nested failures end the whole answer.
        QTest::newRow("an input peer as the conversation peer")
            << reader<cv::TLConversations>()
            << QList<quint32>{0x2e5d28e2, kVector, 1, 0x43975b91, 0xe678ace1, 2}
            << QStringLiteral("TLPeer::create : [bad type id : 0xe678ace1]") << 4;
        // Words 0 to 6 are read as the record id, the peer and four numbers. The cursor stays at
        // 7, on the id that is no draft, and the message names the draft factory and not the
        // conversation's.
        QTest::newRow("a rich text as the draft")
            << reader<cv::TLConversation>()
            << QList<quint32>{0x43975b91, 0x050dd725, 2, 10, 100, 90, 5, 0xaa94bb43, 0, kVector, 0}
            << QStringLiteral("TLMessageDraft::create : [bad type id : 0xaa94bb43]") << 7;
        // List id, vector id and count are consumed, and the refused entry id is word 3.
        QTest::newRow("an unknown entry id")
            << reader<cv::TLConversations>() << QList<quint32>{0x16462254, kVector, 1, 0x12345678}
            << QStringLiteral("TLConversation::create : [bad type id : 0x12345678]") << 3;
        // The empty first list ends at word 2, and the second list starts at word 3 with count 1.
        // Its first element is at word 5, where a user id is not accepted.
        QTest::newRow("a user among the notify settings")
            << reader<cv::TLConversations>()
            << QList<quint32>{0x16462254, kVector, 0, kVector, 1, 0x55bb490b, 5, 0}
            << QStringLiteral("TLUserNotifySettings::create : [bad type id : 0x55bb490b]") << 5;
        // With two empty lists in front, the message list has its first element at word 7. Each
        // list checks its elements with its own factory, so a chat is refused although it is a
        // known record.
        QTest::newRow("a chat among the messages")
            << reader<cv::TLConversations>()
            << QList<quint32>{0x16462254, kVector, 0, kVector, 0, kVector, 1, 0x2963da50, 5}
            << QStringLiteral("TLMessage::create : [bad type id : 0x2963da50]") << 7;
        // After three lists, words 1 to 6, an entities record must follow. A fourth vector at word
        // 7 is not taken for an empty record.
        QTest::newRow("a list without its entities")
            << reader<cv::TLConversations>()
            << QList<quint32>{0x16462254, kVector, 0, kVector, 0, kVector, 0, kVector, 0}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x1cb5c415]") << 7;
        // The outer id decides which factory reads the basic info. Here it is the one for chats,
        // so a channel at word 1 is refused; the next row tries the reverse.
        QTest::newRow("a channel as the basic info of a chat")
            << reader<cv::TLConversationFull>() << QList<quint32>{0x2d23123f, 0x0988c293, 8}
            << QStringLiteral("TLChat::create : [bad type id : 0x0988c293]") << 1;
        QTest::newRow("a chat as the basic info of a channel")
            << reader<cv::TLConversationFull>() << QList<quint32>{0x3665234a, 0x2963da50, 7}
            << QStringLiteral("TLChannel::create : [bad type id : 0x2963da50]") << 1;
        // Ordinary and anonymous chats are separate types, and an ordinary one does not fit here
        // even though its id is well known.
        QTest::newRow("a chat as the basic info of an anonymous chat")
            << reader<cv::TLConversationFull>() << QList<quint32>{0xa6fecd4d, 0x2963da50, 7}
            << QStringLiteral("TLAnonymousChat::create : [bad type id : 0x2963da50]") << 1;
        // The empty channel takes words 1 and 2 and the admin list's header words 3 and 4, so the
        // refused element is word 5.
        QTest::newRow("a user among the channel admins")
            << reader<cv::TLConversationFull>()
            << QList<quint32>{0x3665234a, 0x0988c293, 8, kVector, 1, 0x55bb490b, 5, 0}
            << QStringLiteral("TLChatParticipant::create : [bad type id : 0x55bb490b]") << 5;
        // The anonymous chat fills words 1 to 3 and the empty participant list words 4 and 5. The
        // user list begins at word 6, which puts its first element at word 8.
        QTest::newRow("a participant among the anonymous users")
            << reader<cv::TLConversationFull>()
            << QList<quint32>{0xa6fecd4d, 0x93b731d1, 2, 0, kVector, 0, kVector, 1, 0x2b2a40f0, 42}
            << QStringLiteral("TLAnonymousUser::create : [bad type id : 0x2b2a40f0]") << 8;
        // The mirror of the row above: the participant list comes first, so the wrong element is
        // already met at word 6.
        QTest::newRow("an anonymous user among the anonymous participants")
            << reader<cv::TLConversationFull>()
            << QList<quint32>{0xa6fecd4d, 0x93b731d1, 2, 0, kVector, 1, 0x9f13424c, 6, 0}
            << QStringLiteral(
                   "TLAnonymousConversationParticipant::create : [bad type id : 0x9f13424c]")
            << 6;
        QTest::newRow("an empty anonymous chat in a chat invitation")
            << reader<cv::TLInvitationInfo>() << QList<quint32>{0x24d8e2ca, 0x93b731d1, 3, 0}
            << QStringLiteral("TLChat::create : [bad type id : 0x93b731d1]") << 1;
        // The wrapper's id is accepted and consumed, and then the inner id is checked by the
        // factory for document types, which knows no media types.
        QTest::newRow("a media type as the document type")
            << reader<cv::TLInputMediaType>() << QList<quint32>{0x035113fc, 0xba61ebb7}
            << QStringLiteral("TLDocumentType::create : [bad type id : 0xba61ebb7]") << 1;
        QTest::newRow("an input peer among the input chat users")
            << reader<cv::TLInputChat>()
            << QList<quint32>{0x2db5d622, kVector, 1, 0xe678ace1, 3, 0, kTrue}
            << QStringLiteral("TLInputUser::create : [bad type id : 0xe678ace1]") << 3;
        // The flag is word 4, yet the cursor ends at 5: the bool reads its word before judging it,
        // whereas the factories leave a refused id unread. The number 1 is not a valid true; a
        // type id is required.
        QTest::newRow("democracy word 1")
            << reader<cv::TLInputChat>() << QList<quint32>{0x2db5d622, kVector, 0, 0, 1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 5;
        // The first channel, words 3 and 4, decodes well, and the second fails at word 5. One bad
        // element fails the whole list, and no partial result is returned.
        QTest::newRow("an unknown listed channel")
            << reader<cv::TLGetListedChannelsResponse>()
            << QList<quint32>{0x25307be5, kVector, 2, 0x0988c293, 3, 0x12345678, 4}
            << QStringLiteral("TLChannel::create : [bad type id : 0x12345678]") << 5;
        QTest::newRow("a chat among the listed channels")
            << reader<cv::TLGetListedChannelsResponse>()
            << QList<quint32>{0x25307be5, kVector, 1, 0x2963da50, 3}
            << QStringLiteral("TLChannel::create : [bad type id : 0x2963da50]") << 3;
        // The outer id and the list header are correct, so the refusal comes from the category
        // factory at word 3. The next row swaps the two kinds of record.
        QTest::newRow("a stats record among the categories")
            << reader<cv::TLGetChannelCategoriesResponse>()
            << QList<quint32>{0x2a01ecd9, kVector, 1, 0x1c878eea, 1, 2, 3, 4}
            << QStringLiteral("TLCategory::create : [bad type id : 0x1c878eea]") << 3;
        QTest::newRow("a category among the stats")
            << reader<cv::TLGetConversationStatsResponse>()
            << QList<quint32>{0x3e93d6b1, kVector, 1, 0x569d7d9c, 1, 0, kTrue}
            << QStringLiteral("TLConversationStats::create : [bad type id : 0x569d7d9c]") << 3;
        // The count claims 100 elements with no words left. The vector compares the count with
        // what the stream still holds and refuses before reading an element, so the cursor stops
        // at 3, just behind the count.
        QTest::newRow("stats count beyond the stream")
            << reader<cv::TLGetConversationStatsResponse>()
            << QList<quint32>{0x3e93d6b1, kVector, 100}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 3;
        // Peers used in requests and peers found in answers have different type ids, so the input
        // form is refused at word 1.
        QTest::newRow("an input conference peer in the token info")
            << reader<cv::TLConferenceCallInvitationTokenInfo>()
            << QList<quint32>{0xde972797, 0xb883de11, 7, kAbc, 0x60f4d411}
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0xb883de11]") << 1;
        // The peer in words 1 and 2 and the title in word 3 are accepted. Word 4 is a call type,
        // which may stand inside a call info but not in place of one.
        QTest::newRow("a call type as the call info")
            << reader<cv::TLConferenceCallInvitationTokenInfo>()
            << QList<quint32>{0xde972797, 0xc87323b9, 7, kAbc, 0xf289c01f}
            << QStringLiteral("TLConferenceCallInfo::create : [bad type id : 0xf289c01f]") << 4;
        QTest::newRow("peers answer without entities")
            << reader<cv::TLGetPeersResponse>() << QList<quint32>{0x51a50237, kVector, 0}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x1cb5c415]") << 1;
        // The channel id and the low half of the 64-bit number are read, and then its high half is
        // not there. This failure comes from the stream itself, so the message names no factory
        // and the cursor is at the end, 3.
        QTest::newRow("end of stream in a channel response")
            << reader<cv::TLCreateChannelResponse>() << QList<quint32>{0xfd69ed63, 9, 2}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        // Compares both the message and the cursor, so a refusal with the right words but at the
        // wrong place still fails.
        checkRefusal(read, wire, what, cursor);
    }

    // The factories of neighbouring types that these records and requests
    // rest on: each reads the field-less ids it lists, in full, and refuses a
    // foreign id with its own location.
    void neighbourFactories_data()
    {
        // The second column lists ids that must be accepted, not a single stream: each is tried in
        // a stream of its own.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("accepted");
        QTest::addColumn<QString>("location");

        QTest::newRow("failure") << reader<tl::debug::TLFailure>()
                                 << QList<quint32>{0xa6359d82, 0x41a639a4, 0xea6f1168}
                                 << QStringLiteral("TLFailure::create");
        QTest::newRow("app environment")
            << reader<tl::push::TLAppEnvironment>() << QList<quint32>{0x74c98939, 0xabec4ce5}
            << QStringLiteral("TLAppEnvironment::create");
        QTest::newRow("push type")
            << reader<tl::push::TLAPNSPushType>() << QList<quint32>{0x8c1f9c38, 0x065c2262}
            << QStringLiteral("TLAPNSPushType::create");
        QTest::newRow("topic") << reader<tl::push::TLAPNSTopic>()
                               << QList<quint32>{0x1ba5bb12, 0x64ad29bb, 0x2f84028f, 0x97fb3fa8,
                                                 0x5867958f}
                               << QStringLiteral("TLAPNSTopic::create");
        QTest::newRow("registration type") << reader<tl::organization::TLRegistrationType>()
                                           << QList<quint32>{0xfaec0224, 0xa9032151}
                                           << QStringLiteral("TLRegistrationType::create");
        // Only the empty call info is listed, as the other one has fields and would need more
        // words than its id.
        QTest::newRow("conference call info")
            << reader<cc::TLConferenceCallInfo>() << QList<quint32>{0x60f4d411}
            << QStringLiteral("TLConferenceCallInfo::create");
        // With no ids to accept, the row tests just the refusal of a foreign id. The conference
        // peers used in this suite carry a number after the id and so do not qualify as
        // field-less.
        QTest::newRow("conference peer") << reader<cc::TLConferencePeer>() << QList<quint32>{}
                                         << QStringLiteral("TLConferencePeer::create");
        QTest::newRow("scheduled meeting")
            << reader<tl::calls::scheduled::meeting::TLScheduledMeeting>() << QList<quint32>{}
            << QStringLiteral("TLScheduledMeeting::create");
        // The empty anonymous chat still carries its 64-bit number, as the rows above show, so it
        // is not listed here either.
        QTest::newRow("anonymous chat")
            << reader<tl::anonymous::TLAnonymousChat>() << QList<quint32>{}
            << QStringLiteral("TLAnonymousChat::create");
        QTest::newRow("anonymous user")
            << reader<tl::anonymous::TLAnonymousUser>() << QList<quint32>{}
            << QStringLiteral("TLAnonymousUser::create");
        QTest::newRow("anonymous participant")
            << reader<tl::anonymous::TLAnonymousConversationParticipant>() << QList<quint32>{}
            << QStringLiteral("TLAnonymousConversationParticipant::create");
    }

    void neighbourFactories()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, accepted);
        QFETCH(QString, location);

        for (quint32 id : accepted) {
            // A sentinel word follows the id. Together with the cursor check below, it shows that
            // a field-less record takes its id and leaves the next word alone.
            TLstream stream = streamOf({id, kSentinel});
            const Object object = read(stream);
            // Several ids lead to one abstract type, so the object must report the id it was read
            // from.
            QCOMPARE(object->typeId(), id);
            QCOMPARE(stream.readCursor(), 1);
            QCOMPARE(object->toString(), QString());
        }
        // The id of conversationFullNotChanged, a real id from the schema that none of the types
        // in the rows accepts.
        TLstream foreign = streamOf({0x88402b9a});
        try {
            read(foreign);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            // The row supplies the location, and the rest of the message is the same for all
            // factories.
            QCOMPARE(QString::fromLatin1(e.what()),
                     location + QStringLiteral(" : [bad type id : 0x88402b9a]"));
        }
        QCOMPARE(foreign.readCursor(), 0);
    }

    // The two list constructors differ only in their first word; the
    // receiver tells them apart by the type id and reads the shared fields
    // from the abstract type.
    void listKinds()
    {
        TLstream slice;
        // The first pair of brackets gets the maker and the second runs it. The temporary object
        // lives until the end of the statement, long enough for the write.
        conversationsWithEntry<cv::TL_conversationsSlice>()()->write(slice);
        TLstream whole;
        conversationsWithEntry<cv::TL_conversations>()()->write(whole);
        QList<quint32> a = words(slice);
        QList<quint32> b = words(whole);
        // takeFirst() removes the type id as well as returning it, so these two lines must come
        // before the comparison, which then covers the rest of the words.
        QCOMPARE(a.takeFirst(), 0x16462254u);
        QCOMPARE(b.takeFirst(), 0x2e5d28e2u);
        QCOMPARE(a, b);

        // Loops over pointers, so the same streams are decoded and their addresses tell which of
        // the two is at hand.
        for (TLstream* stream : {&slice, &whole}) {
            // Decoding has to begin at the type id, so the cursor is set back to the first word
            // whatever was read from the stream before.
            stream->moveReadCursor(0);
            const QSharedPointer<cv::TLConversations> list = cv::TLConversations::create(*stream);
            // True for the plain list and false for the slice, judged by the type id alone. The
            // accessors after it must agree: the matching one returns a pointer, the other returns
            // null.
            const bool last = list->typeId() == cv::TL_conversations::kTypeId;
            QCOMPARE(last, stream == &whole);
            QCOMPARE(list->asConversations() != nullptr, last);
            QCOMPARE(list->asConversationsSlice() != nullptr, !last);
            QCOMPARE(list->conversations.size(), 1);
            // A plain pointer into an object that the list owns. It stays valid for as long as the
            // list does, which here is to the end of the loop body.
            const auto* one = list->conversations.first()->asConversation();
            QVERIFY(one);
            QCOMPARE(one->topMessageDate, 100);
            QCOMPARE(one->unreadCount, 5);
            QVERIFY(one->draft->asMessageDraftEmpty());
            QCOMPARE(one->peer->asPeerChat()->chatId, 2);
            QVERIFY(list->notifySettings.isEmpty());
            QVERIFY(list->messages.isEmpty());
            // The record is present even though it is empty, so code that receives a list can
            // expect an object here and not null.
            QVERIFY(list->mentionedUserEntities);
        }
    }

    // Each full-conversation constructor answers its own accessor only.
    void fullConversationAccessors()
    {
        // The shortest valid words for the four constructors, with all lists empty. Their order
        // must match the order of the accessors in the array below, since the loop compares
        // positions.
        const QList<QList<quint32>> wires = {
            {0x2d23123f, 0x2963da50, 7, kVector, 0, kVector, 0},
            {0x3665234a, 0x0988c293, 8, kVector, 0, kVector, 0, kVector, 0},
            {0xa6fecd4d, 0x93b731d1, 2, 0, kVector, 0, kVector, 0},
            {0x88402b9a},
        };
        for (int i = 0; i < wires.size(); ++i) {
            TLstream stream = streamOf(wires[i]);
            const QSharedPointer<cv::TLConversationFull> full =
                cv::TLConversationFull::create(stream);
            // The whole input must be consumed: 7, 9, 8 and 1 words for the four rows. A field
            // left unread would show here.
            QCOMPARE(stream.readCursor(), wires[i].size());
            const bool own[] = {full->asConversationFullChat() != nullptr,
                                full->asConversationFullChannel() != nullptr,
                                full->asConversationFullAnonymousChat() != nullptr,
                                full->asConversationFullNotChanged() != nullptr};
            // Accessor k may answer only for words i = k, so each round expects one true and three
            // false. A fifth constructor would need a new word list, a new array element and a
            // higher bound.
            for (int k = 0; k < 4; ++k)
                QCOMPARE(own[k], k == i);
        }
    }

    // The media-type vectors of the media lists 0 and 1: 12 and 16 bytes;
    // the list-0 filter vector: 24 bytes.
    void requestVectors()
    {
        Vector<cv::TLInputMediaType> photos;
        photos.append(QSharedPointer<cv::TL_inputMediaTypePhoto>::create());
        TLstream one;
        photos.write(one);
        // The brackets around the expected list are needed because QCOMPARE is a macro, and the
        // commas inside the braces would otherwise split it into more arguments.
        QCOMPARE(words(one), (QList<quint32>{kVector, 1, 0xba61ebb7}));
        // byteSize() counts bytes while the lists count words: three words of 4 bytes make 12.
        QCOMPARE(photos.byteSize(), 12);

        Vector<cv::TLInputMediaType> files;
        files.append(QSharedPointer<cv::TL_inputMediaTypeDocument>::create(
            QSharedPointer<tl::TL_documentTypeFile>::create()));
        TLstream two;
        files.write(two);
        QCOMPARE(words(two), (QList<quint32>{kVector, 1, 0x035113fc, 0xb83b850e}));
        // Still one element, but the document media type brings the wrapped document type along,
        // so there are four words, or 16 bytes.
        QCOMPARE(files.byteSize(), 16);

        Vector<cv::TLConversationsFilter> filters;
        // The append order is the wire order and is part of the expectation: dialogs, regular
        // chats, anonymous chats, bots.
        filters.append(QSharedPointer<cv::TL_conversationsFilterDialogs>::create());
        filters.append(QSharedPointer<cv::TL_conversationsFilterRegularChats>::create());
        filters.append(QSharedPointer<cv::TL_conversationsFilterAnonymousChats>::create());
        filters.append(QSharedPointer<cv::TL_conversationsFilterBots>::create());
        TLstream list;
        filters.write(list);
        QCOMPARE(words(list),
                 (QList<quint32>{kVector, 4, 0xad1d5597, 0xaf9cf560, 0x06341578, 0x80aeb5a7}));
        // Two words of header and four field-less filters make six words, or 24 bytes.
        QCOMPARE(filters.byteSize(), 24);
    }

    // Fields shared by every constructor are held by the abstract type.
    void heldMembers()
    {
        // The concepts are applied to the abstract types, so moving a shared field down into the
        // constructors would stop the build.
        static_assert(HoldsLists<cv::TLConversations>);
        static_assert(HoldsChatInput<cv::TLInputChat>);
        // The basic info has a different type in the chat, channel and anonymous constructors, and
        // the not-changed answer has none. It therefore cannot sit in the abstract type, and a
        // caller must go through an accessor first.
        static_assert(!HoldsBasicInfo<cv::TLConversationFull>);
        static_assert(HoldsBasicInfo<cv::TL_conversationFullChat>);
        static_assert(std::is_base_of_v<tl::TLModel, cv::TLConversation>);
    }
};

// Runs the tests without a GUI. The generated .moc code is included after the class because it
// refers to its slots.
QTEST_GUILESS_MAIN(ConversationsTest)
#include "tst_conversations.moc"
