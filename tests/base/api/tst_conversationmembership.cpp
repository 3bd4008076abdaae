// Conversation requests end to end on loopback: the words each method sends
// for chats and channels filled from protocol records, the calls that send
// nothing, the messages shown on errors, and the answers applied to the
// model.

#include "profilerig.h"

#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/history/history.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/rvchannel.h"
#include "base/model/rvchat.h"
#include "base/values/peerid.h"
#include "tests/base/history/messagerig.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/roles.h"

using namespace profiletest;
using apitest::apiLines;
using apitest::bytesOf;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;

namespace {

// ConversationRig::begin() puts the two chats and two channels with these ids in the model.
// kUnknown is given to none of them, nor to a user, so it serves as the id that a lookup must
// miss.
constexpr qint32 kPrivateChat = 301;
constexpr qint32 kPublicChat = 302;
constexpr qint32 kPublicChannel = 401;
constexpr qint32 kPrivateChannel = 402;
// The halves differ, so a request with the two words swapped fails: the expected order is
// 0x55667788, then 0x11223344.
constexpr qint64 kChannelHash = 0x1122334455667788;
constexpr qint32 kUnknown = 999;
// Both anonymous ids need 64 bits. This one splits into 1 and 5, the user's into 0x87654321 and
// 0x12345678, where the low word has its top bit set and would show a sign extension.
constexpr qint64 kAnonymousChat = 0x500000001;
constexpr qint64 kAnonymousUser = 0x1234567887654321;

// The flag picks the record type: a public chat is titled "Team" and carries an alias, a private
// one is titled "Board" and carries the invite hash. `hash` is ignored for a public chat, so a
// test that wants one there sets it on the model object.
QSharedPointer<tl::TLChat> chatRecord(qint32 id, bool isPublic, qint32 version,
                                      const QString& hash = QStringLiteral("invite-hash"))
{
    auto ring = QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create();
    auto write = QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create();
    auto role = QSharedPointer<tl::TL_roleRegular>::create();
    auto photo = QSharedPointer<tl::TL_photoEmpty>::create();
    if (isPublic)
        return QSharedPointer<tl::TL_chatPublic>::create(
            TLint(id), TLstring(QStringLiteral("Team")), TLstring(QStringLiteral("team")), role,
            TLint(0), photo, TLint(3), TLint(version), TLint(1600000000), ring, TLstring(QString()),
            write);
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(id), TLstring(QStringLiteral("Board")), TLstring(hash), TLBool(false), role, TLint(0),
        photo, TLint(3), TLint(version), TLint(1600000000), ring, TLstring(QString()), write,
        TLBool(true));
}

// `isPrivate` ends up in the field `restricted` and changes nothing else: both kinds carry the
// alias "news" and the same access hash. Title and description are what editChannelInfoAnswer()
// expects to find again when an answer is not applied.
QSharedPointer<tl::TL_channel> channelRecord(qint32 id, bool isPrivate, qint32 version)
{
    auto record = QSharedPointer<tl::TL_channel>::create();
    record->id = TLint(id);
    record->title = TLstring(QStringLiteral("News"));
    record->alias = TLstring(QStringLiteral("news"));
    record->role = QSharedPointer<tl::TL_roleAdmin>::create();
    record->signatures = TLBool(false);
    record->verified = TLBool(false);
    record->restricted = TLBool(isPrivate);
    record->accessHash = TLlong(quint64(kChannelHash));
    record->pinnedMsgId = TLint(0);
    record->photo = QSharedPointer<tl::TL_photoEmpty>::create();
    record->participantsCount = TLint(10);
    record->version = TLint(version);
    record->about = TLstring(QStringLiteral("Daily"));
    record->createdAt = TLint(1600000000);
    record->isListed = TLBool(false);
    return record;
}

// Members differ by user id alone; the other two values are the same for each of them.
QSharedPointer<tl::TLChatParticipant> member(qint32 userId)
{
    return QSharedPointer<tl::TL_chatParticipant>::create(TLint(userId), TLint(kSelfId),
                                                          TLint(1700));
}

// A chat peer is a type word and the id, with no access hash, unlike the channel peer below.
QByteArray inputPeerChat(qint32 id)
{
    return wordBytes({0xe678ace1, quint32(id)});
}

// Written for kPublicChannel, the channel whose requests are compared word by word. The hash
// follows the id, low word first.
QByteArray inputPeerChannel()
{
    return wordBytes({0xe5973516, quint32(kPublicChannel), quint32(quint64(kChannelHash)),
                      quint32(quint64(kChannelHash) >> 32)});
}

// A boolean takes a whole word in this protocol, one of two fixed constants, and not 0 or 1.
QByteArray boolWord(bool value)
{
    return wordBytes({value ? 0x997275b5u : 0xbc799737u});
}

// Turns the short code of a data row into the bytes of an error. 22 and 23 give the two
// "non-empty" errors, and any other code, such as 109, gives the plain not-found error.
QByteArray errorOf(int code)
{
    if (code == 22)
        return bytesOf(tl::TL_errorBadRequestChannelNonEmpty());
    if (code == 23)
        return bytesOf(tl::TL_errorBadRequestChatNonEmpty());
    return notFound();
}

// Declared ahead so that ConversationCall can take a pointer to the rig. Rows store such callables
// because the chats and channels they act on are looked up when the row runs.
class ConversationRig;
using ConversationCall = std::function<void(ConversationRig*)>;

// Records the members dialog as "members <peer id> <mode> <flags>".
class MembersFacade : public rig::RecordingFacade {
public:
    void showConversationMembersDialog(crv::base::RVConversationPeer* conversation, int mode,
                                       bool closeOnClickOutside, bool replaceAll) override
    {
        // Goes into the same list as the other recorded interface calls, with flags as 0 or 1. For
        // channel 410, mode 1, true and false the entry is members, 410, 1, 1, 0.
        shown.append({QStringLiteral("members"), QString::number(conversation->peerId().id),
                      QString::number(mode), QString::number(int(closeOnClickOutside)),
                      QString::number(int(replaceAll))});
    }
};

// The profile rig with two chats and two channels in the model and a
// recording interface registered.
class ConversationRig : public ProfileRig {
public:
    void begin()
    {
        // The base rig comes first, because the model filled below is reached through its context.
        ProfileRig::begin();
        crv::base::RVModel* model = api.context->model();
        model->addChat(chatRecord(kPrivateChat, false, 5));
        model->addChat(chatRecord(kPublicChat, true, 5));
        model->addChannel(channelRecord(kPublicChannel, false, 5));
        model->addChannel(channelRecord(kPrivateChannel, true, 5));
        // A list record leaves the version alone; the full record would set it.
        for (qint32 id : {kPrivateChat, kPublicChat})
            chat(id)->setVersion(5);
        // Version 5 is the starting point of the version tests: an answer with 6 counts as newer,
        // 5 as equal and 4 as older.
        for (qint32 id : {kPublicChannel, kPrivateChannel})
            channel(id)->setVersion(5);
        flush();
        // Made directly and owned by the rig instead of being added to the model as a record.
        // Tests that need an anonymous chat held by the model add their own, under kAnonymousChat
        // + 1.
        anonymousChat = std::make_unique<crv::base::anonymous::RVAnonymousChat>(
            model, crv::base::RVPeerData::AnonymousChatType, kAnonymousChat);
        // Set by hand, as no record supplies it. The anonymous requests are expected to carry
        // exactly this peer.
        anonymousChat->setInputPeer(
            QSharedPointer<tl::TL_inputPeerAnonymousChat>::create(TLlong(quint64(kAnonymousChat))));
        anonymousUser =
            std::make_unique<crv::base::anonymous::RVAnonymousUser>(model, kAnonymousUser);
        // Registers a plain pointer to a member of this rig, so end() has to take it back. The
        // list is cleared afterwards, so that each row starts with nothing shown.
        crv::UiFacade::registerImplementation(&facade);
        facade.shown.clear();
    }
    // Undoes begin() in reverse: the two anonymous peers were built on the model, so they are
    // released first, then the interface is unregistered, and the base rig ends last.
    void end()
    {
        anonymousUser.reset();
        anonymousChat.reset();
        crv::UiFacade::registerImplementation(nullptr);
        ProfileRig::end();
    }

    crv::base::RVChat* chat(qint32 id) const { return api.context->model()->chat(id); }
    crv::base::RVChannel* channel(qint32 id) const { return api.context->model()->channel(id); }
    // The request that follows every call that is to send nothing.
    void sendMarker()
    {
        // The rule makes the server answer the marker, so it can complete and add no error line to
        // the log.
        server().setRule(tl::account::TLPBlock::kTypeId, RequestRule(Reply::Answer));
        wrapper()->blockUser(1);
    }

    MembersFacade facade;
    std::unique_ptr<crv::base::anonymous::RVAnonymousChat> anonymousChat;
    std::unique_ptr<crv::base::anonymous::RVAnonymousUser> anonymousUser;
};

// 0x500000001 gives the words 1 and 5 after the type word.
QByteArray inputPeerAnonymous()
{
    return wordBytes(
        {0x35eac33a, quint32(quint64(kAnonymousChat)), quint32(quint64(kAnonymousChat) >> 32)});
}

}  // namespace

// Needed for addColumn and QFETCH, which keep the callable in a QVariant. It stands at global
// scope because the macro specialises a Qt template.
Q_DECLARE_METATYPE(ConversationCall)

class TestConversationMembership : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase() { rig_.endCase(); }
    void init()
    {
        // anonymousChatStateErrors() shortens the shared timings. Putting the defaults back before
        // each row keeps its 500 ms from reaching the rows that follow.
        crv::base::apiRequestTimings() = crv::base::ApiRequestTimings();
        rig_.begin();
    }
    void cleanup() { rig_.end(); }

    void sends_data();
    void sends();
    void sendsNothing_data();
    void sendsNothing();
    void deleteErrors_data();
    void deleteErrors();
    void fullInfo_data();
    void fullInfo();
    void fullInfoSendsStoredVersion();
    void fullInfoOfChannelTakesBothLists();
    void fullInfoOfAnonymousChat_data();
    void fullInfoOfAnonymousChat();
    void getPeerAddsEntities();
    void createdChatIsAddedNotSelected();
    void clearPeerHistorySendsNewestLoadedId();
    void createdChannel_data();
    void createdChannel();
    void editChannelInfoAnswer_data();
    void editChannelInfoAnswer();
    void anonymousChatStateErrors_data();
    void anonymousChatStateErrors();

private:
    ConversationRig rig_;
};

// sends() answers every row with the not-found error, so each row expects at least one error line.
// The rows otherwise differ in the call, the method it must reach and the words that must arrive.
void TestConversationMembership::sends_data()
{
    QTest::addColumn<ConversationCall>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("lines");

    using namespace tl;
    using conversation::TLPAddConversationUsers;
    const QByteArray chatPeer = inputPeerChat(kPrivateChat);
    // Builds the single line most rows expect. The name passed in is not always the bare method:
    // some calls add a suffix such as "(userSelf)", which tells apart two paths that send the same
    // request.
    const auto failed = [](const char* text) {
        return QStringList{QStringLiteral("ERROR %1 Error::NotFound").arg(QLatin1String(text))};
    };

    // The chat's stored peer is replaced by one with the id 77, yet the expected words hold 301.
    // Taking the peer from the chat object would fail this row.
    QTest::newRow("editChatDemocracy builds the chat peer from the id")
        << ConversationCall([](ConversationRig* r) {
               // The stored input peer is not the one sent.
               r->chat(kPrivateChat)
                   ->setInputPeer(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(77)));
               r->wrapper()->editChatDemocracy(r->chat(kPrivateChat), true);
           })
        << conversation::TLPEditChatDemocracy::kTypeId
        << wordBytes({0xac5a7ff5}) + chatPeer + boolWord(true) << failed("TLPEditChatDemocracy");
    // 999 is dropped without a line, and the vector count is 1, the number of users found and not
    // the number of ids given.
    QTest::newRow("addConversationUsers skips unknown ids")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->addConversationUsers(r->chat(kPrivateChat), {kUnknown, kPersonId});
           })
        << TLPAddConversationUsers::kTypeId
        << wordBytes({0xe4d0e6df}) + chatPeer + wordBytes({kVector, 1}) + inputPerson()
        << failed("TLPAddConversationUsers");
    // With no known user the request still goes out with the count 0. editConversationAdmins()
    // differs here: in sendsNothing_data() unknown ids alone send no request at all.
    QTest::newRow("addConversationUsers sends an empty vector")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->addConversationUsers(r->chat(kPrivateChat), {kUnknown});
           })
        << TLPAddConversationUsers::kTypeId
        << wordBytes({0xe4d0e6df}) + chatPeer + wordBytes({kVector, 0})
        << failed("TLPAddConversationUsers");
    // The own user goes out as an ordinary user with his id and a zero hash. Removing him and
    // joining a conversation use the separate self form, so the two must not be merged into one
    // helper unnoticed.
    QTest::newRow("addConversationUsers builds a plain input user for the own user")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->addConversationUsers(r->chat(kPrivateChat), {kSelfId});
           })
        << TLPAddConversationUsers::kTypeId
        << wordBytes({0xe4d0e6df}) + chatPeer +
               wordBytes({kVector, 1, kInputUser, quint32(kSelfId), 0, 0})
        << failed("TLPAddConversationUsers");
    // Here the own user is the single word for self, with neither id nor hash.
    QTest::newRow("deleteConversationUser of the own user")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->deleteConversationUser(r->chat(kPrivateChat), r->self());
           })
        << conversation::TLPDeleteConversationUsers::kTypeId
        << wordBytes({0x5d891b1f}) + chatPeer + wordBytes({kVector, 1, kInputUserSelf})
        << failed("TLPDeleteConversationUsers");
    QTest::newRow("deleteConversationUser of another user")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->deleteConversationUser(r->chat(kPrivateChat), r->person());
           })
        << conversation::TLPDeleteConversationUsers::kTypeId
        << wordBytes({0x5d891b1f}) + chatPeer + wordBytes({kVector, 1}) + inputPerson()
        << failed("TLPDeleteConversationUsers");
    // The number and the flag follow the peer in the order of the parameters.
    QTest::newRow("deleteConversation")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->deleteConversation(r->chat(kPrivateChat), 88, false);
           })
        << conversation::TLPDeleteConversation::kTypeId
        << wordBytes({0x28d32db7}) + chatPeer + wordBytes({88}) + boolWord(false)
        << failed("TLPDeleteConversation");
    QTest::newRow("deleteChannel") << ConversationCall([](ConversationRig* r) {
        r->wrapper()->deleteChannel(r->channel(kPublicChannel));
    }) << conversation::TLPDeleteChannel::kTypeId
                                   << wordBytes({0x7a57bcb0}) + inputPeerChannel()
                                   << failed("TLPDeleteChannel");

    // Being public decides the path, not the presence of a hash: the hash set here must not turn
    // this into a join by token.
    QTest::newRow("joinConversation of a public chat with an invite hash adds the own user")
        << ConversationCall([](ConversationRig* r) {
               r->chat(kPublicChat)->setInviteHash(QStringLiteral("hash"));
               r->wrapper()->joinConversation(r->chat(kPublicChat));
           })
        << TLPAddConversationUsers::kTypeId
        << wordBytes({0xe4d0e6df}) + inputPeerChat(kPublicChat) +
               wordBytes({kVector, 1, kInputUserSelf})
        << failed("TLPAddConversationUsers(userSelf)");
    QTest::newRow("joinConversation of a public channel adds the own user")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->joinConversation(r->channel(kPublicChannel));
           })
        << TLPAddConversationUsers::kTypeId
        << wordBytes({0xe4d0e6df}) + inputPeerChannel() + wordBytes({kVector, 1, kInputUserSelf})
        << failed("TLPAddConversationUsers(userSelf)");
    // The request holds the invite hash alone and no peer. "invite-hash" is the default that
    // chatRecord() gives a private chat.
    QTest::newRow("joinConversation of a private chat sends its invite hash")
        << ConversationCall(
               [](ConversationRig* r) { r->wrapper()->joinConversation(r->chat(kPrivateChat)); })
        << conversation::TLPJoinConversation::kTypeId
        << wordBytes({0xde1b105c}) + text("invite-hash") << failed("TLPJoinConversation(token)");
    // A missing hash is not checked before sending. The request carries an empty string, and it is
    // left to the server to refuse it.
    QTest::newRow("joinConversation of a private chat without a hash sends it empty")
        << ConversationCall([](ConversationRig* r) {
               r->chat(kPrivateChat)->setInviteHash(QString());
               r->wrapper()->joinConversation(r->chat(kPrivateChat));
           })
        << conversation::TLPJoinConversation::kTypeId << wordBytes({0xde1b105c}) + text("")
        << failed("TLPJoinConversation(token)");

    // The unknown id costs a line but does not stop the call: the request follows with the one
    // user found. The order of the lines is fixed, since the first is written while the request is
    // built and the second when the server's error comes back.
    QTest::newRow("editConversationAdmins writes a line per unknown id")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editConversationAdmins(r->chat(kPrivateChat), {kUnknown, kPersonId},
                                                    true);
           })
        << conversation::TLPUpdateConversationStaff::kTypeId
        << wordBytes({0xad432f2a}) + chatPeer + wordBytes({kVector, 1}) + inputPerson() +
               wordBytes({0x263a1c4a})
        << QStringList{"ERROR editConversationAdmins() user not found",
                       "ERROR TLPUpdateConversationStaff Error::NotFound"};
    // The final word is the role. It differs from the row above because the flag is false here,
    // and the own user is sent in the self form.
    QTest::newRow("editConversationAdmins to regular sends the own user as self")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editConversationAdmins(r->channel(kPublicChannel), {kSelfId}, false);
           })
        << conversation::TLPUpdateConversationStaff::kTypeId
        << wordBytes({0xad432f2a}) + inputPeerChannel() +
               wordBytes({kVector, 1, kInputUserSelf, 0xbff61fa1})
        << failed("TLPUpdateConversationStaff");
    QTest::newRow("editConversationTitle") << ConversationCall([](ConversationRig* r) {
        r->wrapper()->editConversationTitle(r->chat(kPrivateChat), "New title");
    }) << conversation::TLPEditConversationTitle::kTypeId
                                           << wordBytes({0x147801ea}) + chatPeer + text("New title")
                                           << failed("TLPEditConversationTitle");
    // Captured by value in the row, so the shared photo lives until the row runs. Its own
    // serialised bytes serve as the expected ones, followed by one word for the crop.
    const auto photo = QSharedPointer<tl::TL_inputPhoto>::create(TLlong(0x55), TLlong(0x66));
    QTest::newRow("editConversationPhoto asks for automatic crop")
        << ConversationCall([photo](ConversationRig* r) {
               r->wrapper()->editConversationPhoto(r->channel(kPublicChannel), photo);
           })
        << conversation::TLPEditConversationPhoto::kTypeId
        << wordBytes({0xa09c76f8}) + inputPeerChannel() + bytesOf(*photo) + wordBytes({0xfaf3d6e8})
        << failed("TLPEditConversationPhoto");
    QTest::newRow("editChannelSignatures")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editChannelSignatures(r->channel(kPublicChannel), true);
           })
        << conversation::TLPEditChannelSignatures::kTypeId
        << wordBytes({0x2b2868bd}) + inputPeerChannel() + boolWord(true)
        << failed("TLPEditChannelSignatures");
    // An alias request names its target by a type word and the bare id, not by an input peer. The
    // type word differs for a chat, a channel and an anonymous group.
    QTest::newRow("updateConversationAlias of a chat")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->updateConversationAlias(r->chat(kPublicChat), "crew");
           })
        << alias::TLPUpdateAlias::kTypeId
        << wordBytes({0xbb27b0c9, 0xe5c21a6c, quint32(kPublicChat)}) + text("crew")
        << failed("TLPUpdateAlias(TL_aliasTypeChat)");
    // No access hash is sent for the channel, although its input peer has one.
    QTest::newRow("updateConversationAlias of a channel")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->updateConversationAlias(r->channel(kPublicChannel), "daily");
           })
        << alias::TLPUpdateAlias::kTypeId
        << wordBytes({0xbb27b0c9, 0x929b96f9, quint32(kPublicChannel)}) + text("daily")
        << failed("TLPUpdateAlias(TL_aliasTypeChannel)");

    // The vector holds bare 64-bit ids, two words each, with no type word in front of an element.
    // 0x1234567887654321 arrives as 0x87654321, then 0x12345678.
    QTest::newRow("deleteAnonymousConversationUser sends the id low word first")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->deleteAnonymousConversationUser(r->anonymousChat.get(),
                                                             r->anonymousUser.get());
           })
        << anonymous::TLPDeleteAnonymousConversationUsers::kTypeId
        << wordBytes({0x640974c7}) + inputPeerAnonymous() +
               wordBytes({kVector, 1, 0x87654321, 0x12345678})
        << failed("TLPDeleteAnonymousConversationUsers");
    // Ids are not looked up for an anonymous group: 999, skipped with a line for a chat, is sent
    // here widened to 64 bits as 999, 0.
    QTest::newRow("editConversationAdmins of an anonymous group takes every id")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editConversationAdmins(r->anonymousChat.get(), {kUnknown}, true);
           })
        << anonymous::TLPUpdateAnonymousConversationStaff::kTypeId
        << wordBytes({0xaceef174}) + inputPeerAnonymous() +
               wordBytes({kVector, 1, quint32(kUnknown), 0, 0x263a1c4a})
        << failed("TLPUpdateAnonymousConversationStaff");
    // The same request as for a chat or channel, but the id takes two words, 1 and 5.
    QTest::newRow("updateConversationAlias of an anonymous group")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->updateConversationAlias(r->anonymousChat.get(), "guests");
           })
        << alias::TLPUpdateAlias::kTypeId
        << wordBytes({0xbb27b0c9, 0xbe5ae3f6, quint32(quint64(kAnonymousChat)),
                      quint32(quint64(kAnonymousChat) >> 32)}) +
               text("guests")
        << failed("TLPUpdateAlias(TL_aliasTypeAnonymousChat)");
    // The order is title, description, flag, alias and a list of ids, which stays empty because
    // the call takes no users.
    QTest::newRow("createChannel sends an empty id vector")
        << ConversationCall(
               [](ConversationRig* r) { r->wrapper()->createChannel("Radio", "Music", true, ""); })
        << conversation::TLPCreateChannel::kTypeId
        << wordBytes({0x5101f6f4}) + text("Radio") + text("Music") + boolWord(true) + text("") +
               wordBytes({kVector, 0})
        << failed("TLPCreateChannel");
    QTest::newRow("editChannelInfo sends an empty id vector")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editChannelInfo(r->channel(kPublicChannel), "Radio", "Music");
           })
        << conversation::TLPEditChannelInfo::kTypeId
        << wordBytes({0x8257037b}) + inputPeerChannel() + text("Radio") + text("Music") +
               wordBytes({kVector, 0})
        << failed("TLPEditChannelInfo");
    // The second word tells the kind of chat. A private one lists users and title and ends in a
    // boolean, which is true although the caller has no parameter for it.
    QTest::newRow("createPrivateChat skips unknown ids, democracy true")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->createPrivateChat("Crew", {kPersonId, kUnknown});
           })
        << conversation::TLPCreateChat::kTypeId
        << wordBytes({0x56db6e24, 0x2db5d622, kVector, 1}) + inputPerson() + text("Crew") +
               boolWord(true)
        << failed("TLPCreateChat");
    // A chat may be created with nobody else in it: the user list is sent with the count 0.
    QTest::newRow("createPrivateChat with no users")
        << ConversationCall([](ConversationRig* r) { r->wrapper()->createPrivateChat("Crew", {}); })
        << conversation::TLPCreateChat::kTypeId
        << wordBytes({0x56db6e24, 0x2db5d622, kVector, 0}) + text("Crew") + boolWord(true)
        << failed("TLPCreateChat");
    // The public kind has another second word and ends in the alias where the private kind has the
    // boolean.
    QTest::newRow("createPublicChat") << ConversationCall([](ConversationRig* r) {
        r->wrapper()->createPublicChat("Crew", {kPersonId}, "crew");
    }) << conversation::TLPCreateChat::kTypeId
                                      << wordBytes({0x56db6e24, 0x54344c9e, kVector, 1}) +
                                             inputPerson() + text("Crew") + text("crew")
                                      << failed("TLPCreateChat");
}

// Each request arrives within the organisation with its words; a failure
// writes only its lines and leaves the model as it was.
void TestConversationMembership::sends()
{
    QFETCH(ConversationCall, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, request);
    QFETCH(QStringList, lines);

    // Each request is refused, so no answer can change the model, and the checks for an empty
    // `shown` and `heard` hold for every row.
    rig_.server().setRule(method, RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    call(&rig_);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, apitest::kWait);
    const testserver::ClientItem arrival = rig_.server().arrivals(method).first();
    QCOMPARE(words(arrival.method), words(request));
    QVERIFY(arrival.inOrganization);
    QCOMPARE(arrival.organizationId, apitest::kOrganization);
    // The arrival shows just that the request got out. The error line is written once the reply
    // has come back, so the log is read after settling.
    QVERIFY(rig_.settle());
    QCOMPARE(apiLines(log), lines);
    // Exactly one request: a call that also sent a second one, for instance to refresh the
    // conversation, would fail here.
    QCOMPARE(rig_.api.requestMethods(), QList<quint32>{method});
    QCOMPARE(rig_.facade.shown, QList<QStringList>());
    // Nothing was announced by the model either, so a refused change is not shown to listeners as
    // if it had happened.
    QCOMPARE(rig_.heard, QStringList());
}

void TestConversationMembership::sendsNothing_data()
{
    QTest::addColumn<ConversationCall>("call");
    QTest::addColumn<QStringList>("lines");

    // begin() creates no history for the chat, so there is no message id to send.
    QTest::newRow("clearPeerHistory without a history") << ConversationCall([](ConversationRig* r) {
        r->wrapper()->clearPeerHistory(r->chat(kPrivateChat));
    }) << QStringList{"ERROR clearPeerHistory() peer without active history"};
    // The history now exists but holds no message, and it is refused with the same line as a
    // missing one. QVERIFY inside the lambda returns from the lambda alone; the row still counts
    // as failed.
    QTest::newRow("clearPeerHistory with an empty history")
        << ConversationCall([](ConversationRig* r) {
               crv::base::RVChat* chat = r->chat(kPrivateChat);
               QVERIFY(r->api.context->model()->history(chat->peerId(), true));
               r->wrapper()->clearPeerHistory(chat);
           })
        << QStringList{"ERROR clearPeerHistory() peer without active history"};
    // Gives the channel a chat's input peer and returns it for the call. The three rows that use
    // it expect the name of the calling method in the line, so each method must make the check
    // itself.
    const auto notChannelPeer = [](ConversationRig* r) {
        crv::base::RVChannel* channel = r->channel(kPublicChannel);
        channel->setInputPeer(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(kPublicChannel)));
        return channel;
    };
    QTest::newRow("deleteChannel without a channel input peer")
        << ConversationCall([notChannelPeer](ConversationRig* r) {
               r->wrapper()->deleteChannel(notChannelPeer(r));
           })
        << QStringList{"ERROR deleteChannel() inputPeer not a channel"};
    QTest::newRow("editChannelSignatures without a channel input peer")
        << ConversationCall([notChannelPeer](ConversationRig* r) {
               r->wrapper()->editChannelSignatures(notChannelPeer(r), true);
           })
        << QStringList{"ERROR editChannelSignatures() inputPeer not a channel"};
    QTest::newRow("editChannelInfo without a channel input peer")
        << ConversationCall([notChannelPeer](ConversationRig* r) {
               r->wrapper()->editChannelInfo(notChannelPeer(r), "Radio", "Music");
           })
        << QStringList{"ERROR editChannelInfo() inputPeer not a channel"};
    // Refused without a line, as are the alias of a user, the private channel and the empty set
    // below. The rows with an empty list of lines check that silence too.
    QTest::newRow("joinConversation of a private anonymous group")
        << ConversationCall(
               [](ConversationRig* r) { r->wrapper()->joinConversation(r->anonymousChat.get()); })
        << QStringList();
    QTest::newRow("updateConversationAlias of a user") << ConversationCall([](ConversationRig* r) {
        r->wrapper()->updateConversationAlias(r->person(), "ann");
    }) << QStringList();
    QTest::newRow("joinConversation of a private channel")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->joinConversation(r->channel(kPrivateChannel));
           })
        << QStringList();
    QTest::newRow("editConversationAdmins with an empty set")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editConversationAdmins(r->chat(kPrivateChat), {}, true);
           })
        << QStringList();
    // One line for each id. Both lines are equal, so the order in which the ids are walked does
    // not matter. With no user left the request is dropped.
    QTest::newRow("editConversationAdmins with unknown ids only")
        << ConversationCall([](ConversationRig* r) {
               r->wrapper()->editConversationAdmins(r->channel(kPublicChannel),
                                                    {kUnknown, kUnknown + 1}, true);
           })
        << QStringList{"ERROR editConversationAdmins() user not found",
                       "ERROR editConversationAdmins() user not found"};
}

void TestConversationMembership::sendsNothing()
{
    QFETCH(ConversationCall, call);
    QFETCH(QStringList, lines);

    LogRecorder log;
    call(&rig_);
    // Waiting for a request that must not come proves little, so a marker is sent after the call.
    // Once it has arrived and all is settled, it has to be the one method in the list.
    rig_.sendMarker();
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(tl::account::TLPBlock::kTypeId).size(), 1,
                              apitest::kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.api.requestMethods(), QList<quint32>{tl::account::TLPBlock::kTypeId});
    QCOMPARE(apiLines(log), lines);
}

// A message is shown when two things hold: the error is the "non-empty" one of that kind, 23 for a
// chat and 22 for a channel, and the rig's own Context is the current one. An empty `info` means
// no message. The log line is expected in each row.
void TestConversationMembership::deleteErrors_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("info");

    const QString chatInfo =
        QStringLiteral("Please remove all members from the chat before delete.");
    const QString channelInfo =
        QStringLiteral("Please remove all members from the channel before delete.");
    QTest::newRow("chat not empty, current") << false << 23 << true
                                             << "ERROR TLPDeleteConversation "
                                                "Error::BadRequestChatNonEmpty"
                                             << chatInfo;
    QTest::newRow("chat not empty, another Context current")
        << false << 23 << false << "ERROR TLPDeleteConversation Error::BadRequestChatNonEmpty"
        << QString();
    // The code of the channel error sent for a chat. It is logged like any other, but the request
    // to remove the members must not be shown.
    QTest::newRow("chat, other error")
        << false << 22 << true << "ERROR TLPDeleteConversation Error::BadRequestChannelNonEmpty"
        << QString();
    QTest::newRow("channel not empty, current")
        << true << 22 << true << "ERROR TLPDeleteChannel Error::BadRequestChannelNonEmpty"
        << channelInfo;
    QTest::newRow("channel not empty, another Context current")
        << true << 22 << false << "ERROR TLPDeleteChannel Error::BadRequestChannelNonEmpty"
        << QString();
    QTest::newRow("channel, other error")
        << true << 23 << true << "ERROR TLPDeleteChannel Error::BadRequestChatNonEmpty"
        << QString();
}

void TestConversationMembership::deleteErrors()
{
    QFETCH(bool, channel);
    QFETCH(int, code);
    QFETCH(bool, current);
    QFETCH(QString, line);
    QFETCH(QString, info);

    const quint32 method = channel ? tl::conversation::TLPDeleteChannel::kTypeId
                                   : tl::conversation::TLPDeleteConversation::kTypeId;
    rig_.server().setRule(method, RequestRule(Reply::Error, errorOf(code)));
    // A Context of another organisation, made current in some rows in place of the rig's. The
    // request still goes through the rig's own wrapper.
    rig::TestContext other(apitest::kOrganization + 1);
    if (!current)
        rig_.api.service.environment.context = &other;
    LogRecorder log;
    if (channel)
        rig_.wrapper()->deleteChannel(rig_.channel(kPublicChannel));
    else
        rig_.wrapper()->deleteConversation(rig_.chat(kPrivateChat), 5, false);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, apitest::kWait);
    QVERIFY(rig_.settle());
    // Put back before the comparisons, because a failed QCOMPARE returns at once and `other` ends
    // with this function.
    rig_.api.service.environment.context = rig_.api.context.get();

    QCOMPARE(apiLines(log), QStringList{line});
    QList<QStringList> shown;
    // The entry holds the recorded call, the message and an empty last value.
    if (!info.isEmpty())
        shown.append({QStringLiteral("showInfo"), info, QString()});
    QCOMPARE(rig_.facade.shown, shown);
}

void TestConversationMembership::fullInfo_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<qint64>>("participants");
    QTest::addColumn<bool>("userAdded");

    using tl::core::TLptrVector;
    // Builds a whole answer: the chat record with a given version, two members and one user
    // record. The record is for 203, the member the model does not yet hold, so finding him later
    // proves that the users of the answer were read.
    const auto chatFull = [](qint32 version, qint32 chatId) {
        TLptrVector<tl::TLChatParticipant> members;
        members.append(member(kPersonId));
        members.append(member(203));
        TLptrVector<tl::TLUser> users;
        users.append(personRecord(203, 0x33));
        return bytesOf(tl::conversation::TL_conversationFullChat(chatRecord(chatId, false, version),
                                                                 members, users));
    };
    QTest::newRow("newer chat record replaces the participants")
        << chatFull(6, kPrivateChat) << QList<qint64>{kPersonId, 203} << true;
    // The version decides about the participants but not about the users: with 5 against 5 the
    // list stays as it was, while 203 is still added.
    QTest::newRow("equal version keeps the participants")
        << chatFull(5, kPrivateChat) << QList<qint64>{kSelfId} << true;
    // An answer about chat 355 does not create that chat, and it must not touch the chat that was
    // asked about.
    QTest::newRow("chat the model does not hold adds the users only")
        << chatFull(6, 355) << QList<qint64>{kSelfId} << true;
    // This answer carries neither members nor users, so it is the one row in which 203 stays
    // unknown.
    QTest::newRow("not changed") << bytesOf(tl::conversation::TL_conversationFullNotChanged())
                                 << QList<qint64>{kSelfId} << false;
}

void TestConversationMembership::fullInfo()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<qint64>, participants);
    QFETCH(bool, userAdded);

    crv::base::RVChat* chat = rig_.chat(kPrivateChat);
    {
        // The chat starts with the own user as its single participant. He is in no answer, so a
        // kept list and a replaced one cannot be confused.
        tl::core::TLptrVector<tl::TLChatParticipant> start;
        start.append(member(kSelfId));
        chat->setParticipants(start);
    }
    using Request = tl::conversation::TLPGetFullConversation;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    LogRecorder log;
    rig_.wrapper()->requestFullConversationInfo(chat);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    // The answer has to be applied before the model is read; its arrival at the server says
    // nothing about that.
    QVERIFY(rig_.settle());

    QCOMPARE(rig_.chat(kPrivateChat)->participants().keys(), participants);
    QCOMPARE(rig_.user(203) != nullptr, userAdded);
    QCOMPARE(rig_.chat(355) != nullptr, false);
    QCOMPARE(apiLines(log), QStringList());
}

// The request tells the server which version the client holds. Both requests are refused, so
// neither reply can alter what the other sends.
void TestConversationMembership::fullInfoSendsStoredVersion()
{
    using Request = tl::conversation::TLPGetFullConversation;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Error, notFound()));
    // Made from the id alone, with no record, so it has no version yet and needs its input peer
    // set by hand. The expected last word is 0xffffffff, which is -1 as a signed number.
    crv::base::RVChat* fresh = rig_.api.context->model()->findOrCreateChat(360);
    fresh->setInputPeer(QSharedPointer<tl::TL_inputPeerChat>::create(TLint(360)));
    LogRecorder log;
    rig_.wrapper()->requestFullConversationInfo(fresh);
    rig_.wrapper()->requestFullConversationInfo(rig_.chat(kPrivateChat));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 2, apitest::kWait);
    const QList<testserver::ClientItem> arrivals = rig_.server().arrivals(Request::kTypeId);
    QCOMPARE(words(arrivals[0].method),
             words(wordBytes({0xfb799d78}) + inputPeerChat(360) + wordBytes({0xffffffff})));
    QCOMPARE(words(arrivals[1].method),
             words(wordBytes({0xfb799d78}) + inputPeerChat(kPrivateChat) + wordBytes({5})));
    QVERIFY(rig_.settle());
    // Two equal lines, one for each refused request.
    QCOMPARE(apiLines(log), QStringList(2, "ERROR TLPGetFullConversation Error::NotFound"));
}

// The answer for a channel has administrators and members in separate lists. Both must end up in
// the participants: the own user comes from the first, the person and 205 from the second.
void TestConversationMembership::fullInfoOfChannelTakesBothLists()
{
    using Request = tl::conversation::TLPGetFullConversation;
    tl::core::TLptrVector<tl::TLChatParticipant> admins;
    admins.append(member(kSelfId));
    tl::core::TLptrVector<tl::TLChatParticipant> members;
    members.append(member(kPersonId));
    members.append(member(205));
    tl::core::TLptrVector<tl::TLUser> users;
    // 205 alone needs a record here, because the own user and the person are already in the model.
    users.append(personRecord(205, 0x55));
    const QByteArray answer = bytesOf(tl::conversation::TL_conversationFullChannel(
        channelRecord(kPublicChannel, false, 6), admins, members, users));
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    rig_.wrapper()->requestFullConversationInfo(rig_.channel(kPublicChannel));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    QCOMPARE(words(rig_.server().arrivals(Request::kTypeId).first().method),
             words(wordBytes({0xfb799d78}) + inputPeerChannel() + wordBytes({5})));
    QVERIFY(rig_.settle());
    QVERIFY(rig_.user(205));
    QCOMPARE(rig_.channel(kPublicChannel)->participants().keys(),
             (QList<qint64>{kSelfId, kPersonId, 205}));
    // A full record does set the version, from 5 to 6, so that the next request would name the
    // newer one.
    QCOMPARE(rig_.channel(kPublicChannel)->version(), 6);
}

void TestConversationMembership::fullInfoOfAnonymousChat_data()
{
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<qint32>("version");
    QTest::addColumn<QList<qint64>>("participants");
    // The id of the chat the test adds to the model. kAnonymousChat itself is the rig's own
    // object, and kAnonymousChat + 2 is the one the model must not know.
    const qint64 held = kAnonymousChat + 1;
    QTest::newRow("newer record replaces the participants")
        << held << 6 << QList<qint64>{kAnonymousUser + 1, kAnonymousUser + 2};
    QTest::newRow("equal version keeps the participants")
        << held << 5 << QList<qint64>{kAnonymousUser};
    QTest::newRow("chat the model does not hold adds the users only")
        << kAnonymousChat + 2 << 6 << QList<qint64>{kAnonymousUser};
}

void TestConversationMembership::fullInfoOfAnonymousChat()
{
    QFETCH(qint64, chatId);
    QFETCH(qint32, version);
    QFETCH(QList<qint64>, participants);

    using tl::core::TLptrVector;
    const auto anonymousRecord = [](qint64 id, qint32 chatVersion) {
        return msgrig::decoded<tl::anonymous::TLAnonymousChat>(
            tl::anonymous::TL_anonymousChatInPrivate(
                TLlong(quint64(id)), TLstring("Guests"),
                QSharedPointer<tl::TL_photoEmpty>::create(),
                QSharedPointer<tl::TL_roleRegular>::create(),
                QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
                TLint(chatVersion)));
    };
    const auto guestRecord = [](qint64 id) {
        return QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            TLlong(quint64(id)), TLstring(QStringLiteral("Guest")),
            QSharedPointer<tl::TL_accountTypeRegular>::create());
    };
    // A participant wraps the bare id in a typed one and adds a role, whereas the user record
    // above carries the id directly.
    const auto participant = [](qint64 id) {
        return QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(id))),
            QSharedPointer<tl::TL_roleRegular>::create());
    };

    crv::base::RVModel* model = rig_.api.context->model();
    const qint64 held = kAnonymousChat + 1;
    model->addAnonymousUser(guestRecord(kAnonymousUser));
    crv::base::anonymous::RVAnonymousChat* chat = model->addAnonymousChat(anonymousRecord(held, 5));
    QVERIFY(chat);
    // Set by hand so that the comparison with the answer, 5 or 6, has a known starting point.
    chat->setVersion(5);
    {
        TLptrVector<tl::anonymous::TLAnonymousConversationParticipant> start;
        // The starting participant is in no answer, so it tells a kept list from a replaced one.
        start.append(participant(kAnonymousUser));
        chat->setParticipants(start);
    }

    TLptrVector<tl::anonymous::TLAnonymousConversationParticipant> members;
    members.append(participant(kAnonymousUser + 1));
    members.append(participant(kAnonymousUser + 2));
    TLptrVector<tl::anonymous::TLAnonymousUser> users;
    users.append(guestRecord(kAnonymousUser + 1));
    users.append(guestRecord(kAnonymousUser + 2));
    const QByteArray answer = bytesOf(tl::conversation::TL_conversationFullAnonymousChat(
        anonymousRecord(chatId, version), members, users));
    using Request = tl::conversation::TLPGetFullConversation;
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    LogRecorder log;
    rig_.wrapper()->requestFullConversationInfo(chat);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    // The held id 0x500000002 gives the words 2 and 5, and the last 5 is the version. The peer
    // words are written out because inputPeerAnonymous() is bound to kAnonymousChat.
    QCOMPARE(words(rig_.server().arrivals(Request::kTypeId).first().method),
             words(wordBytes({0xfb799d78, 0x35eac33a, quint32(quint64(held)),
                              quint32(quint64(held) >> 32), 5})));
    QVERIFY(rig_.settle());

    // Expected in each row: the users of an answer are taken even when its chat is unknown or its
    // version not newer.
    QVERIFY(model->anonymousUser(kAnonymousUser + 1));
    QVERIFY(model->anonymousUser(kAnonymousUser + 2));
    QCOMPARE(chat->participants().keys(), participants);
    // The version moves to 6 in the one case where the answer is about the held chat and is newer.
    // An answer about another chat leaves it at 5, even though that answer says 6.
    QCOMPARE(chat->version(), chatId == held && version == 6 ? 6 : 5);
    QVERIFY(!model->anonymousChat(kAnonymousChat + 2));
    QCOMPARE(apiLines(log), QStringList());
}

// getPeer() asks for a list, so a single peer goes out as a vector of one. The model knows neither
// user 204 nor chat 370 beforehand, so finding them shows that the answer was applied.
void TestConversationMembership::getPeerAddsEntities()
{
    using Request = tl::conversation::TLPGetPeers;
    auto entities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    entities->users.append(personRecord(204, 0x44));
    entities->chats.append(chatRecord(370, true, 1));
    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Answer, bytesOf(tl::conversation::TL_getPeersResponse(entities))));
    const auto peer = QSharedPointer<tl::TL_inputPeerChat>::create(TLint(370));
    rig_.wrapper()->getPeer(peer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    QCOMPARE(words(rig_.server().arrivals(Request::kTypeId).first().method),
             words(wordBytes({0xb41e5991, kVector, 1}) + inputPeerChat(370)));
    QVERIFY(rig_.settle());
    QVERIFY(rig_.user(204));
    // The hash from the record is kept as well; without it, later requests could not name the user
    // in full.
    QCOMPARE(rig_.user(204)->accessHash(), qint64(0x44));
    QVERIFY(rig_.chat(370));
}

void TestConversationMembership::createdChatIsAddedNotSelected()
{
    using Request = tl::conversation::TLPCreateChat;
    // The participants in the answer are empty, so the chat must be added from its record alone.
    const QByteArray answer = bytesOf(tl::conversation::TL_createChatResponse(
        chatRecord(380, false, 1), tl::core::TLptrVector<tl::TLChatParticipant>()));
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    const ::PeerId before = rig_.api.context->currentPeer();
    rig_.wrapper()->createPrivateChat("Board", {kPersonId});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    QVERIFY(rig_.settle());
    QVERIFY(rig_.chat(380));
    QCOMPARE(rig_.chat(380)->title(), QStringLiteral("Board"));
    // Creating a chat leaves the selected conversation alone. Creating a channel, tested in
    // createdChannel(), does select it when its Context is current.
    QCOMPARE(rig_.api.context->currentPeer(), before);
}

void TestConversationMembership::clearPeerHistorySendsNewestLoadedId()
{
    crv::base::RVModel* model = rig_.api.context->model();
    crv::base::History* history = model->history(::PeerId::User, kPersonId, true);
    history->setBottomLoaded(1);
    // Two messages make the choice visible: with 7 and 9 loaded, the request has to end in 9.
    for (qint32 id : {7, 9}) {
        model->addMessage(msgrig::decoded<tl::TLMessage>(tl::TL_message(
                              TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                              msgrig::senderOf(kPersonId), msgrig::userPeer(kSelfId),
                              TLint(1700000000 + id), msgrig::richText(QStringLiteral("hello")),
                              QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                              QSharedPointer<tl::reactions::TL_messageReactions>::create())),
                          false);
    }
    QVERIFY(!history->isEmpty());
    // Checks the setup before the request, so that a wrong word further down points to the call
    // and not to the messages.
    QCOMPARE(history->maxLoadedId(), 9);

    // The expected peer is serialised from the stored one. The check for null comes first, because
    // it is dereferenced in the next statement.
    QVERIFY(rig_.person()->inputPeer());
    const QByteArray inputPeerPerson = bytesOf(*rig_.person()->inputPeer());
    rig_.checkRequestWords([](ProfileRig* r) { r->wrapper()->clearPeerHistory(r->person()); },
                           tl::messages::TLPDeleteHistory::kTypeId,
                           wordBytes({0x5d13ce9e}) + inputPeerPerson + wordBytes({9}),
                           QByteArray());
}

void TestConversationMembership::createdChannel_data()
{
    QTest::addColumn<bool>("current");
    QTest::newRow("current Context selects and opens the dialog") << true;
    QTest::newRow("another Context current only adds the record") << false;
}

void TestConversationMembership::createdChannel()
{
    QFETCH(bool, current);

    using Request = tl::conversation::TLPCreateChannel;
    // The answer names just an id and an access hash. The title, description and the rest of the
    // new channel must be filled in by the client from what it sent.
    const QByteArray answer = bytesOf(
        tl::conversation::TL_createChannelResponse(TLint(410), TLlong(0x0a0b0c0d0e0f0102ull)));
    rig_.server().setRule(Request::kTypeId, RequestRule(Reply::Answer, answer));
    rig::TestContext other(apitest::kOrganization + 1);
    if (!current)
        rig_.api.service.environment.context = &other;
    const ::PeerId before = rig_.api.context->currentPeer();
    // Taken before the call, as the creation time is set by the client. The check below allows 5
    // seconds from here, enough for the round trip.
    const qint32 started = crv::appClock()->serverTime();
    LogRecorder log;
    rig_.wrapper()->createChannel("Radio", "Music", true, "");
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    QVERIFY(rig_.settle());
    // Put back before the comparisons: a failed one returns at once, and `other` does not outlive
    // this function.
    rig_.api.service.environment.context = rig_.api.context.get();

    crv::base::RVChannel* channel = rig_.channel(410);
    QVERIFY(channel);
    QCOMPARE(channel->title(), QStringLiteral("Radio"));
    QCOMPARE(channel->about(), QStringLiteral("Music"));
    // The call passed an empty alias, and a channel without one is not public.
    QCOMPARE(channel->alias(), QString());
    QVERIFY(!channel->isPublic());
    QCOMPARE(channel->role(), 6);
    QCOMPARE(channel->membersCount(), 1);
    QVERIFY(channel->createdAt() >= started && channel->createdAt() <= started + 5);
    // Guards against a missing input peer as well as one of another kind; in both cases the
    // QVERIFY below fails instead of a null pointer being used.
    const tl::TL_inputPeerChannel* peer =
        channel->inputPeer() ? channel->inputPeer()->asInputPeerChannel() : nullptr;
    QVERIFY(peer);
    QCOMPARE(quint64(peer->accessHash.value), 0x0a0b0c0d0e0f0102ull);

    QList<QStringList> shown;
    // With its Context current, the new channel is selected and the members dialog opens in mode
    // 1, closing on a click outside and not replacing the others. Otherwise the channel is added
    // quietly and the selection stays.
    if (current) {
        QCOMPARE(rig_.api.context->currentPeer(), channel->peerId());
        shown.append({"members", "410", "1", "1", "0"});
    } else {
        QCOMPARE(rig_.api.context->currentPeer(), before);
    }
    QCOMPARE(rig_.facade.shown, shown);
    QCOMPARE(apiLines(log), QStringList());
}

// The texts are applied when the answer's version is above the stored 5. Equal counts as already
// known, as it does for the full records.
void TestConversationMembership::editChannelInfoAnswer_data()
{
    QTest::addColumn<qint32>("version");
    QTest::addColumn<bool>("applied");
    QTest::newRow("newer version") << 6 << true;
    QTest::newRow("equal version") << 5 << false;
    QTest::newRow("older version") << 4 << false;
}

void TestConversationMembership::editChannelInfoAnswer()
{
    QFETCH(qint32, version);
    QFETCH(bool, applied);

    using Request = tl::conversation::TLPEditChannelInfo;
    // The answer holds a version and no texts, so an applied title and description can come from
    // nowhere but the request.
    rig_.server().setRule(
        Request::kTypeId,
        RequestRule(Reply::Answer,
                    bytesOf(tl::conversation::TL_editChannelInfoResponse(TLint(version)))));
    crv::base::RVChannel* channel = rig_.channel(kPublicChannel);
    rig_.heard.clear();
    // Declared before the watcher, whose callback refers to it, so it is destroyed after the
    // watcher.
    QStringList flags;
    rig::RecordingMember watcher(rig_.api.context.get());
    watcher.onCall = [&](const rig::Call& call) {
        // Notifications about other peers and other kinds of call are left out. The flags are kept
        // in hexadecimal, which makes the single bits readable.
        if (call.name == QLatin1String("onPeerUpdated") && call.object == channel)
            flags.append(QString::number(quint32(call.value), 16));
    };
    rig_.wrapper()->editChannelInfo(channel, "Radio", "Music");
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(Request::kTypeId).size(), 1, apitest::kWait);
    QVERIFY(rig_.settle());

    QCOMPARE(channel->title(), applied ? QStringLiteral("Radio") : QStringLiteral("News"));
    QCOMPARE(channel->about(), applied ? QStringLiteral("Music") : QStringLiteral("Daily"));
    // Stays at 5 in each row, including the one that applies the texts.
    QCOMPARE(channel->version(), 5);
    // 0x2001 is two bits, 0x2000 and 0x1, in one notification. A single entry means that title and
    // description are announced together and not one after the other.
    QCOMPARE(flags, applied ? QStringList{"2001"} : QStringList());
}

// Unlike the delete errors, the box is expected for any error and also while another Context is
// current, as the resume row shows.
void TestConversationMembership::anonymousChatStateErrors_data()
{
    QTest::addColumn<bool>("suspend");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("code");  // 1: the server stays silent
    QTest::addColumn<QString>("error");
    QTest::newRow("suspend refused") << true << true << 109 << "Error::NotFound";
    QTest::newRow("suspend refused with another code")
        << true << true << 23 << "Error::BadRequestChatNonEmpty";
    QTest::newRow("resume refused, another Context current")
        << false << false << 109 << "Error::NotFound";
    // The 1 is a mark for this test and is not passed to errorOf(). It makes the server stay
    // silent, so the error must come from the client's own time-out.
    QTest::newRow("suspend timed out") << true << true << 1 << "Error::RequestTimeout";
}

void TestConversationMembership::anonymousChatStateErrors()
{
    QFETCH(bool, suspend);
    QFETCH(bool, current);
    QFETCH(int, code);
    QFETCH(QString, error);

    const quint32 method = suspend ? tl::anonymous::TLPSuspendAnonymousChat::kTypeId
                                   : tl::anonymous::TLPResumeAnonymousChat::kTypeId;
    // Has to be known before the rule is set, because a silent server needs another kind of rule
    // than a refusing one.
    const bool silent = code == 1;
    // A silent server: three sends of 500 ms, the time-out growing with each.
    crv::base::apiRequestTimings().request = 3ull << 32 | 500;
    rig_.server().setRule(
        method, silent ? RequestRule(Reply::Silence) : RequestRule(Reply::Error, errorOf(code)));
    rig::TestContext other(apitest::kOrganization + 1);
    if (!current)
        rig_.api.service.environment.context = &other;
    LogRecorder log;
    if (suspend)
        rig_.wrapper()->suspendAnonymousChat(rig_.anonymousChat.get());
    else
        rig_.wrapper()->resumeAnonymousChat(rig_.anonymousChat.get());
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.server().arrivals(method).isEmpty(), apitest::kWait);
    // The box is the last thing to wait for: in the silent row the first arrival comes long before
    // the request is given up.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.facade.shown.isEmpty(), apitest::kWait);
    rig_.api.service.environment.context = rig_.api.context.get();
    // Three sends in the silent row match the 3 in the upper half of the timing value. A refusal
    // ends the request after the first one.
    QCOMPARE(rig_.server().arrivals(method).size(), silent ? 3 : 1);

    const QString name = suspend ? QStringLiteral("TLPSuspendAnonymousChat")
                                 : QStringLiteral("TLPResumeAnonymousChat");
    // One line even after three sends: the failure is reported when the request is given up, not
    // at each attempt.
    QCOMPARE(apiLines(log), QStringList{QStringLiteral("ERROR %1 %2").arg(name, error)});
    const QString box = suspend ? QStringLiteral("Failed to suspend anonymous chat.")
                                : QStringLiteral("Failed to resume anonymous chat.");
    // The text depends on the action and not on the error, so a refusal and a time-out of the same
    // action show the same box.
    QCOMPARE(rig_.facade.shown, (QList<QStringList>{{"showError", box, QString()}}));
}

// Supplies main(). The moc output is included at the end because the Q_OBJECT class lives in this
// source file.
QTEST_MAIN(TestConversationMembership)
#include "tst_conversationmembership.moc"
