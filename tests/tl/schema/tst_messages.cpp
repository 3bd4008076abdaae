// Messages and what hangs on them: message media, message actions, the call
// types they nest, link previews, inline attachments, rich text, reactions and
// GIF sizes: exact words and texts, the factories and the failures of decoding.

#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/ui/inline.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using GifSizes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>>;
using Participants = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>>;
using AnonParticipants =
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::anonymous::TLAnonymousConversationParticipant>>;
using ActionProbe = std::function<bool(tl::TLMessageAction*)>;

// Lets QTest keep a std::function in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and ahead of the
// first use in addColumn.
Q_DECLARE_METATYPE(ActionProbe)

namespace {

// "m": the length byte and the letter in one word.
constexpr quint32 kM = 0x00006d01;

QSharedPointer<tl::TLFileLocation> location(qint64 fileId)
{
    // Written as the id 0x8415a159 and five words: the file id as two, the organization id as one,
    // the access hash as two. location(1) therefore gives 1, 0, 0, 0, 0 after the constructor id.
    return QSharedPointer<tl::TL_fileLocation>::create(fileId, 0, 0);
}

QSharedPointer<tl::TLSenderId> channelSender(int id)
{
    // On the wire 0xb56f41a4 and the id; the message rows below contain this pair where the sender
    // is written.
    return QSharedPointer<tl::TL_senderIdChannel>::create(id);
}

QSharedPointer<tl::TLPeer> chatPeer(int id)
{
    // On the wire 0x050dd725 and the id. It always follows the sender in a message, and its
    // different constructor id makes a swap of the two visible.
    return QSharedPointer<tl::TL_peerChat>::create(id);
}

// The message of the encodings table: a reply with an empty text, no media
// and no reactions.
QSharedPointer<tl::TL_messageReply> reply()
{
    // The numbers 10, 3, 1, 2, 100 and 7 are all different, so two fields written in the wrong
    // order cannot cancel out. Both the encodings table and sharedMessageFields() rely on these
    // values; changing one here means changing the expectations in both.
    return QSharedPointer<tl::TL_messageReply>::create(
        TLBool(true), TLBool(false), TLBool(true), 10, 3, channelSender(1), chatPeer(2), 100,
        QSharedPointer<tl::messages::TL_richText>::create(),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), 7,
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

}  // namespace

// The message actions in the order of their accessors.
#define MESSAGE_ACTIONS(X)                                                                      \
    X(messageActionCallParticipantDisconnected, MessageActionCallParticipantDisconnected)       \
    X(messageActionCallUpgraded, MessageActionCallUpgraded)                                     \
    X(messageActionCallParticipantConnected, MessageActionCallParticipantConnected)             \
    X(messageActionCallFinish, MessageActionCallFinish)                                         \
    X(messageActionConversationDeleteAdmins, MessageActionConversationDeleteAdmins)             \
    X(messageActionAuthCode, MessageActionAuthCode)                                             \
    X(messageActionConferenceCallCancelled, MessageActionConferenceCallCancelled)               \
    X(messageActionAnonymousConversationAddParticipants,                                        \
      MessageActionAnonymousConversationAddParticipants)                                        \
    X(messageActionAnonymousConversationDeleteAdmins,                                           \
      MessageActionAnonymousConversationDeleteAdmins)                                           \
    X(messageActionEmpty, MessageActionEmpty)                                                   \
    X(messageActionConversationAddAdmins, MessageActionConversationAddAdmins)                   \
    X(messageActionConferenceCallCreated, MessageActionConferenceCallCreated)                   \
    X(messageActionChannelCreate, MessageActionChannelCreate)                                   \
    X(messageActionAnonymousConversationDeleteParticipants,                                     \
      MessageActionAnonymousConversationDeleteParticipants)                                     \
    X(messageActionCallCreate, MessageActionCallCreate)                                         \
    X(messageActionConferenceCallFinished, MessageActionConferenceCallFinished)                 \
    X(messageActionChatAddUsers, MessageActionChatAddUsers)                                     \
    X(messageActionConversationEditTitle, MessageActionConversationEditTitle)                   \
    X(messageActionChatCreate, MessageActionChatCreate)                                         \
    X(messageActionChatEditDemocracy, MessageActionChatEditDemocracy)                           \
    X(messageActionContactJoined, MessageActionContactJoined)                                   \
    X(messageActionCallCancel, MessageActionCallCancel)                                         \
    X(messageActionAnonymousConversationAddAdmins, MessageActionAnonymousConversationAddAdmins) \
    X(messageActionConversationEditPhoto, MessageActionConversationEditPhoto)                   \
    X(messageActionConversationEditPinnedMessage, MessageActionConversationEditPinnedMessage)   \
    X(messageActionAnonymousChatCreate, MessageActionAnonymousChatCreate)                       \
    X(messageActionChatDeleteUsers, MessageActionChatDeleteUsers)

// Three of the tests run from tables: encodings() for good words, failures() for refused ones and
// actionDispatch() for the action factory. The rest check single properties directly.
// MESSAGE_ACTIONS feeds both the rows of actionDispatch() and the probes of allProbes(), so a new
// action is added to that list once and is then covered on both sides.
class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        // A row streams its values in this order: how to build the object, which factory reads it
        // back, the words including the constructor id, the named field text, and the value text
        // in hex. QTest checks the types at run time, so a swapped pair stops the test instead of
        // failing to compile.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // These readers are those of the abstract types. A row therefore also proves that the
        // factory picks the right class from the leading id, and not only that the class can read
        // its own fields.
        const Reader media = reader<tl::TLMessageMedia>();
        const Reader action = reader<tl::TLMessageAction>();
        const Reader message = reader<tl::TLMessage>();

        QTest::newRow("messageMediaEmpty") << make<tl::TL_messageMediaEmpty>() << media
                                           << QList<quint32>{0x0d851a8f} << QString() << QString();
        // An empty string still takes a whole word, a zero length byte plus padding. Four strings
        // and the user id make the five zero words.
        QTest::newRow("messageMediaContact empty")
            << make<tl::TL_messageMediaContact>() << media
            << QList<quint32>{0xe3b99dee, 0, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[phoneNumber] = \"\"\n\t[email] = \"\"\n\t[firstName] = \"\"\n"
                   "\t[lastName] = \"\"\n\t[userId] = 0")
            << QStringLiteral("00000000 00000000 00000000 00000000 00000000");
        QTest::newRow("messageMediaPhotoGallery empty")
            << make<tl::TL_messageMediaPhotoGallery>() << media
            << QList<quint32>{0xe05a0c95, kVector, 0}
            << QStringLiteral("\t[photos] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        // The nested page writes its own id, and its 64-bit id 5 becomes 5, 0. In the field text a
        // nested object starts right after the equals sign with its own tab, which is why a tab
        // stands in the middle of the expected line.
        QTest::newRow("messageMediaWebPage with an empty page")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageMediaWebPage>::create(
                           QSharedPointer<tl::opengraph::TL_webPageEmpty>::create(Q_UINT64_C(5))));
               })
            << media << QList<quint32>{0xe8baec36, 0xfcba75ba, 5, 0}
            << QStringLiteral("\t[webPage] = \t[id] = 5") << QStringLiteral("00000005 00000000");
        // The flag is a full word holding an id, 997275b5 for true, and not a bit or a 1.
        QTest::newRow("messageMediaGiphy sticker")
            << make<tl::TL_messageMediaGiphy>(TLstring("abc"), TLBool(true), GifSizes()) << media
            << QList<quint32>{0xc63c9896, kAbc, kTrue, kVector, 0}
            << QStringLiteral("\t[id] = \"abc\"\n\t[isSticker] = true\n\t[sizes] = ") + kEmptyVector
            << QStringLiteral("63626103 997275b5 1cb5c415 00000000");
        // Both the media id and the keyboard id are missing from the value text, so it starts at
        // the vector id of the button rows.
        QTest::newRow("messageMediaKeyboard empty")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageMediaKeyboard>::create(
                           QSharedPointer<tl::ui::TL_keyboardInline>::create()));
               })
            << media << QList<quint32>{0x77da3a3e, 0xd125636d, kVector, 0}
            << QStringLiteral("\t[keyboard] = \t[buttonsRows] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        // A size above 32 bits shows that the field really is 64 bits wide: 4294967301 is 2^32 + 5
        // and is written as 5, 1. If it were cut to one word, the width 2 and height 3 after it
        // would move up and the words would no longer match.
        QTest::newRow("giphyResourceSize fileSize 2^32+5")
            << make<tl::TL_giphyResourceSize>(TLstring("m"), TLstring(), TLstring(), location(1),
                                              Q_UINT64_C(4294967301), 2, 3)
            << reader<tl::TLGiphyResourceSize>()
            << QList<quint32>{0xf1f84180, kM, 0, 0, 0x8415a159, 1, 0, 0, 0, 0, 5, 1, 2, 3}
            << QStringLiteral(
                   "\t[type] = \"m\"\n\t[url] = \"\"\n\t[gifUrl] = \"\"\n"
                   "\t[file] = \t[fileId] = 1\n\t[organizationId] = 0\n"
                   "\t[accessHash] = 0\n\t[fileSize] = 4294967301\n\t[width] = 2\n"
                   "\t[height] = 3")
            << QStringLiteral(
                   "00006d01 00000000 00000000 00000001 00000000 00000000 00000000 "
                   "00000000 00000005 00000001 00000002 00000003");

        QTest::newRow("messageActionEmpty") << make<tl::TL_messageActionEmpty>() << action
                                            << QList<quint32>{0x3891f184} << QString() << QString();
        QTest::newRow("messageActionContactJoined")
            << make<tl::TL_messageActionContactJoined>() << action << QList<quint32>{0x81990583}
            << QString() << QString();
        // The version follows the vector, so of the three zero-looking parts the first zero is the
        // count and the second the version.
        QTest::newRow("messageActionChatAddUsers empty")
            << make<tl::TL_messageActionChatAddUsers>() << action
            << QList<quint32>{0x8d7ec4d3, kVector, 0, 0}
            << QStringLiteral("\t[participants] = ") + kEmptyVector +
                   QStringLiteral("\n\t[version] = 0")
            << QStringLiteral("1cb5c415 00000000 00000000");
        // The item brings its own id 0x2b2a40f0 on the wire but appears in the value text only as
        // 0000002a, which is 42. In the field text the count comes first and the item's fields
        // stand between braces on lines of their own.
        QTest::newRow("messageActionChatCreate one creator")
            << Maker([] {
                   Participants p;
                   p.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(42));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageActionChatCreate>::create(TLstring("abc"), p,
                                                                              3));
               })
            << action << QList<quint32>{0x82fbe0fa, kAbc, kVector, 1, 0x2b2a40f0, 42, 3}
            << QStringLiteral("\t[title] = \"abc\"\n\t[participants] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[userId] = 42\n\t}\n\t[version] = 3")
            << QStringLiteral("63626103 1cb5c415 00000001 0000002a 00000003");
        QTest::newRow("messageActionChatEditDemocracy true 5")
            << make<tl::TL_messageActionChatEditDemocracy>(TLBool(true), 5) << action
            << QList<quint32>{0x00042502, kTrue, 5}
            << QStringLiteral("\t[democracy] = true\n\t[version] = 5")
            << QStringLiteral("997275b5 00000005");
        // The call id 0x0000000100000002 is 4294967298 in the field text and 2, 1 in the words.
        // The duration shows the two number formats: 65 in the field text, 00000041 in the value
        // text.
        QTest::newRow("messageActionCallUpgraded")
            << make<tl::TL_messageActionCallUpgraded>(Q_UINT64_C(0x0000000100000002), 7, 65)
            << action << QList<quint32>{0x670345e9, 2, 1, 7, 65}
            << QStringLiteral("\t[callId] = 4294967298\n\t[chatId] = 7\n\t[duration] = 65")
            << QStringLiteral("00000002 00000001 00000007 00000041");
        // With all bits set, a signed field would print -1. The expected 18446744073709551615,
        // which is 2^64 - 1, fixes the call id as unsigned.
        QTest::newRow("messageActionCallCreate all bits")
            << make<tl::TL_messageActionCallCreate>(Q_UINT64_C(0xffffffffffffffff)) << action
            << QList<quint32>{0x8a9d0df2, 0xffffffff, 0xffffffff}
            << QStringLiteral("\t[callId] = 18446744073709551615")
            << QStringLiteral("ffffffff ffffffff");
        // The counterpart of the call id above: here the same bit pattern in one word has to print
        // as -1, because the code is signed.
        QTest::newRow("messageActionAuthCode -1")
            << make<tl::TL_messageActionAuthCode>(-1) << action
            << QList<quint32>{0x7a982d4c, 0xffffffff} << QStringLiteral("\t[code] = -1")
            << QStringLiteral("ffffffff");
        // The participant is an object inside the action, so its id 0xf7b9190c precedes the 42.
        // The row "unknown creator participant" in failures_data() puts an id at this same place
        // that the participant factory refuses.
        QTest::newRow("messageActionCallCancel by user 42")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageActionCallCancel>::create(
                           Q_UINT64_C(1),
                           QSharedPointer<tl::calls::TL_callParticipantUser>::create(42)));
               })
            << action << QList<quint32>{0xb3e47032, 1, 0, 0xf7b9190c, 42}
            << QStringLiteral("\t[callId] = 1\n\t[creatorParticipant] = \t[userId] = 42")
            << QStringLiteral("00000001 00000000 0000002a");
        // The call type and the service have no fields. Each is one id on the wire and nothing in
        // the texts, which leaves a bare equals sign with a space in the field text, and a double
        // and a trailing space in the value text. Those spaces belong to the expectation; trimming
        // them breaks the row.
        QTest::newRow("messageActionConferenceCallCreated broadcast")
            << Maker([] {
                   namespace cc = tl::calls::conference;
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
                           Q_UINT64_C(1), QSharedPointer<cc::TL_conferenceParticipantId>::create(5),
                           QSharedPointer<cc::TL_conferenceCallTypeBroadcast>::create(),
                           TLBool(true),
                           QSharedPointer<cc::TL_conferenceCallServiceJanus>::create()));
               })
            << action
            << QList<quint32>{0xeb0d073d, 1, 0, 0x5b47bd28, 5, 0xf289c01f, kTrue, 0xfe776461}
            << QStringLiteral(
                   "\t[callId] = 1\n\t[createdBy] = \t[userId] = 5\n\t[type] = \n"
                   "\t[isStartedBySystem] = true\n\t[service] = ")
            << QStringLiteral("00000001 00000000 00000005  997275b5 ");
        // The same action with a call type that has fields. Three flags now stand in a row: true
        // and false of the type, then false of isStartedBySystem. In the value text nothing marks
        // where the type ends, so only the order tells them apart. The service is again empty and
        // leaves the trailing space.
        QTest::newRow("messageActionConferenceCallCreated moderated")
            << Maker([] {
                   namespace cc = tl::calls::conference;
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
                           Q_UINT64_C(1), QSharedPointer<cc::TL_conferenceParticipantId>::create(5),
                           QSharedPointer<cc::TL_conferenceCallTypeModerated>::create(
                               TLBool(true), TLBool(false)),
                           TLBool(false),
                           QSharedPointer<cc::TL_conferenceCallServiceZoomVideo>::create()));
               })
            << action << QList<quint32>{0xeb0d073d, 1,     0,      0x5b47bd28, 5,
                                        0x3ca8c5a1, kTrue, kFalse, kFalse,     0x9874d057}
            << QStringLiteral(
                   "\t[callId] = 1\n\t[createdBy] = \t[userId] = 5\n"
                   "\t[type] = \t[videoAllowed] = true\n\t[defaultAllowedToSpeak] = false\n"
                   "\t[isStartedBySystem] = false\n\t[service] = ")
            << QStringLiteral("00000001 00000000 00000005 997275b5 bc799737 bc799737 ");

        QTest::newRow("messageActionAnonymousChatCreate empty")
            << make<tl::TL_messageActionAnonymousChatCreate>() << action
            << QList<quint32>{0x2a6eab5c, 0, kVector, 0, 0}
            << QStringLiteral("\t[title] = \"\"\n\t[participants] = ") + kEmptyVector +
                   QStringLiteral("\n\t[version] = 0")
            << QStringLiteral("00000000 1cb5c415 00000000 00000000");
        QTest::newRow("messageActionAnonymousConversationAddParticipants version 5")
            << make<tl::TL_messageActionAnonymousConversationAddParticipants>(AnonParticipants(), 5)
            << action << QList<quint32>{0x411feb19, kVector, 0, 5}
            << QStringLiteral("\t[participants] = ") + kEmptyVector +
                   QStringLiteral("\n\t[version] = 5")
            << QStringLiteral("1cb5c415 00000000 00000005");
        // The version is signed: -1 in the field text, ffffffff in the value text.
        QTest::newRow("messageActionAnonymousConversationDeleteAdmins version -1")
            << make<tl::TL_messageActionAnonymousConversationDeleteAdmins>(AnonParticipants(), -1)
            << action << QList<quint32>{0x59908cc1, kVector, 0, 0xffffffff}
            << QStringLiteral("\t[participants] = ") + kEmptyVector +
                   QStringLiteral("\n\t[version] = -1")
            << QStringLiteral("1cb5c415 00000000 ffffffff");
        // All six vectors are written even when empty, each as the vector id and a zero count,
        // which gives the twelve words after the constructor id.
        QTest::newRow("mentionedUserEntities empty")
            << make<tl::TL_mentionedUserEntities>() << reader<tl::TLMentionedUserEntities>()
            << QList<quint32>{0xc7ee96ed, kVector, 0,       kVector, 0,       kVector, 0,
                              kVector,    0,       kVector, 0,       kVector, 0}
            << QStringLiteral("\t[users] = ") + kEmptyVector + QStringLiteral("\n\t[extUsers] = ") +
                   kEmptyVector + QStringLiteral("\n\t[chats] = ") + kEmptyVector +
                   QStringLiteral("\n\t[channels] = ") + kEmptyVector +
                   QStringLiteral("\n\t[anonUsers] = ") + kEmptyVector +
                   QStringLiteral("\n\t[anonChats] = ") + kEmptyVector
            << QStringLiteral(
                   "1cb5c415 00000000 1cb5c415 00000000 1cb5c415 00000000 1cb5c415 "
                   "00000000 1cb5c415 00000000 1cb5c415 00000000");
        // The first and the fourth of the six vectors are filled, so a reader that mixed up their
        // order would hand a channel to the user factory or the reverse. The user takes three
        // words, its id and 5, 0; the channel takes two.
        QTest::newRow("mentionedUserEntities: a user, then a channel")
            << Maker([] {
                   // Kept as the concrete type so that the vectors can be filled in place; it is
                   // turned into the base pointer only on return.
                   auto m = QSharedPointer<tl::TL_mentionedUserEntities>::create();
                   m->users.append(QSharedPointer<tl::TL_userEmpty>::create(5, 0));
                   m->channels.append(QSharedPointer<tl::TL_channelEmpty>::create(9));
                   return QSharedPointer<RVLModel>(m);
               })
            << reader<tl::TLMentionedUserEntities>()
            << QList<quint32>{0xc7ee96ed, kVector, 1,       0x55bb490b, 5,       0,
                              kVector,    0,       kVector, 0,          kVector, 1,
                              0x0988c293, 9,       kVector, 0,          kVector, 0}
            << QStringLiteral("\t[users] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[id] = 5\n\t[organizationId] = 0\n\t}") +
                   QStringLiteral("\n\t[extUsers] = ") + kEmptyVector +
                   QStringLiteral("\n\t[chats] = ") + kEmptyVector +
                   QStringLiteral("\n\t[channels] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[id] = 9\n\t}") +
                   QStringLiteral("\n\t[anonUsers] = ") + kEmptyVector +
                   QStringLiteral("\n\t[anonChats] = ") + kEmptyVector
            << QStringLiteral(
                   "1cb5c415 00000001 00000005 00000000 1cb5c415 00000000 1cb5c415 "
                   "00000000 1cb5c415 00000001 00000009 1cb5c415 00000000 1cb5c415 "
                   "00000000");

        // The flags alternate, so exchanging any two neighbours changes the words. They come
        // before the id, and the sender and peer, each with an id of its own, come before the date
        // 100, written 00000064.
        QTest::newRow("messageEmpty five Bools first")
            << make<tl::TL_messageEmpty>(TLBool(true), TLBool(false), TLBool(true), TLBool(false),
                                         TLBool(true), 9, channelSender(3), chatPeer(4), 100)
            << message << QList<quint32>{0x847e2c08, kTrue,      kFalse, kTrue,      kFalse, kTrue,
                                         9,          0xb56f41a4, 3,      0x050dd725, 4,      100}
            << QStringLiteral(
                   "\t[isUnread] = true\n\t[isOutgoing] = false\n\t[isDeleted] = true\n"
                   "\t[isHidden] = false\n\t[isBroadcast] = true\n\t[id] = 9\n"
                   "\t[fromId] = \t[channelId] = 3\n\t[toId] = \t[chatId] = 4\n"
                   "\t[date] = 100")
            << QStringLiteral(
                   "997275b5 bc799737 997275b5 bc799737 997275b5 00000009 00000003 "
                   "00000004 00000064");
        // A service message has two flags before its id where messageEmpty has five, so the id is
        // already the fourth word. The action comes last and has no fields, hence the trailing
        // space in the value text.
        QTest::newRow("messageService with an empty action")
            << make<tl::TL_messageService>(TLBool(false), TLBool(true), 4, channelSender(3),
                                           chatPeer(4), 100,
                                           QSharedPointer<tl::TLMessageAction>(
                                               QSharedPointer<tl::TL_messageActionEmpty>::create()))
            << message << QList<quint32>{0xc112d4ea, kFalse,     kTrue, 4,   0xb56f41a4,
                                         3,          0x050dd725, 4,     100, 0x3891f184}
            << QStringLiteral(
                   "\t[isUnread] = false\n\t[isOutgoing] = true\n\t[id] = 4\n"
                   "\t[fromId] = \t[channelId] = 3\n\t[toId] = \t[chatId] = 4\n"
                   "\t[date] = 100\n\t[action] = ")
            << QStringLiteral("bc799737 997275b5 00000004 00000003 00000004 00000064 ");
        // Here the third flag is isEdited, and the replied-to id 3 stands between the message's
        // own id 10 and the sender. The empty media contributes only its constructor id, which is
        // why the value text has a double space before the views count 00000007.
        QTest::newRow("messageReply: replyTo after id")
            << Maker([] { return QSharedPointer<RVLModel>(reply()); }) << message
            << QList<quint32>{0xb0b65bfd, kTrue,      kFalse, kTrue,      10,         3, 0xb56f41a4,
                              1,          0x050dd725, 2,      100,        0xaa94bb43, 0, kVector,
                              0,          0x0d851a8f, 7,      0x18f8c0ec, kVector,    0}
            << QStringLiteral(
                   "\t[isUnread] = true\n\t[isOutgoing] = false\n\t[isEdited] = true\n"
                   "\t[id] = 10\n\t[replyTo] = 3\n\t[fromId] = \t[channelId] = 1\n"
                   "\t[toId] = \t[chatId] = 2\n\t[date] = 100\n"
                   "\t[message] = \t[text] = \"\"\n\t[style] = ") +
                   kEmptyVector +
                   QStringLiteral(
                       "\n\t[media] = \n\t[viewsCount] = 7\n"
                       "\t[reactions] = \t[reactionCounters] = ") +
                   kEmptyVector
            << QStringLiteral(
                   "997275b5 bc799737 997275b5 0000000a 00000003 00000001 00000002 "
                   "00000064 00000000 1cb5c415 00000000  00000007 1cb5c415 00000000");
        QTest::newRow("richText default")
            << make<tl::messages::TL_richText>() << reader<tl::messages::TLRichText>()
            << QList<quint32>{0xaa94bb43, 0, kVector, 0}
            << QStringLiteral("\t[text] = \"\"\n\t[style] = ") + kEmptyVector
            << QStringLiteral("00000000 1cb5c415 00000000");
    }

    void encodings()
    {
        // The names and types fetched here have to match the columns of encodings_data() exactly,
        // because QFETCH looks a column up by name and checks its type at run time.
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        // `what` is the full exception text and `cursor` the number of words consumed when reading
        // stopped. The rows show a fixed pattern: a factory leaves an unknown id unread, while a
        // Bool, a boxed vector head and a vector count have already been consumed when they are
        // refused.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // Foreign ids at each factory: short message, nothing consumed.
        const struct {
            // The name goes into the row title, and the location is the prefix expected in the
            // exception text. The vector id serves as the foreign id for all of them, as it begins
            // a vector and none of these objects.
            const char* name;
            Reader read;
            const char* location;
        } foreign[] = {
            {"media", reader<tl::TLMessageMedia>(), "TLMessageMedia::create"},
            {"action", reader<tl::TLMessageAction>(), "TLMessageAction::create"},
            {"message", reader<tl::TLMessage>(), "TLMessage::create"},
            {"user", reader<tl::TLUser>(), "TLUser::create"},
            {"link", reader<tl::contacts::TLLink>(), "TLLink::create"},
            {"web page", reader<tl::opengraph::TLWebPage>(), "TLWebPage::create"},
            {"multiple choice", reader<tl::ui::TLMultiChoice>(), "TLMultiChoice::create"},
            {"keyboard", reader<tl::ui::TLKeyboard>(), "TLKeyboard::create"},
            {"rich text", reader<tl::messages::TLRichText>(), "TLRichText::create"},
            {"reactions", reader<tl::reactions::TLMessageReactions>(),
             "TLMessageReactions::create"},
            {"GIF size", reader<tl::TLGiphyResourceSize>(), "TLGiphyResourceSize::create"},
            {"call participant", reader<tl::calls::TLCallParticipant>(),
             "TLCallParticipant::create"},
            {"conference participant", reader<tl::calls::conference::TLConferenceParticipantId>(),
             "TLConferenceParticipantId::create"},
            {"conference call type", reader<tl::calls::conference::TLConferenceCallType>(),
             "TLConferenceCallType::create"},
            {"conference service", reader<tl::calls::conference::TLConferenceCallService>(),
             "TLConferenceCallService::create"},
        };
        // One row per factory, with the same two words throughout; only the reader and the
        // location change. The cursor stays at 0 because the factory looks at the id without
        // taking it.
        for (const auto& f : foreign) {
            QTest::addRow("foreign id at %s", f.name)
                << f.read << QList<quint32>{kVector, 0}
                << QStringLiteral("%1 : [bad type id : 0x1cb5c415]").arg(QLatin1String(f.location))
                << 0;
        }
        // The id is a valid one, that of an empty web page, but it belongs inside
        // messageMediaWebPage. The media factory must not accept it on its own.
        QTest::newRow("web page id is no media")
            << reader<tl::TLMessageMedia>() << QList<quint32>{0xfcba75ba, 5, 0}
            << QStringLiteral("TLMessageMedia::create : [bad type id : 0xfcba75ba]") << 0;
        QTest::newRow("geo point id is no message")
            << reader<tl::TLMessage>() << QList<quint32>{0x0c3791c2, 0, 0, 0, 0}
            << QStringLiteral("TLMessage::create : [bad type id : 0x0c3791c2]") << 0;
        // The general user factory reads this id, as the mentioned-entities row shows. The
        // narrower factory has to refuse it although the words themselves are well formed.
        QTest::newRow("empty user is no non-empty user")
            << reader<tl::TLNonEmptyUser>() << QList<quint32>{0x55bb490b, 5, 0}
            << QStringLiteral("TLNonEmptyUser::create : [bad type id : 0x55bb490b]") << 0;
        QTest::newRow("system user is not blockable")
            << reader<tl::TLBlockableUser>() << QList<quint32>{0x29f4b1dc}
            << QStringLiteral("TLBlockableUser::create : [bad type id : 0x29f4b1dc]") << 0;
        // The constructor id, kTrue and the bad flag are consumed, which makes 3. A plain 1 is not
        // taken as true; only the two Bool ids are valid.
        QTest::newRow("flag word 1 in a message")
            << reader<tl::TLMessage>() << QList<quint32>{0xc112d4ea, kTrue, 1, 4}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 3;
        // Counting the words: the action id, two for the call id, two for createdBy, one for the
        // type, and the bad flag as the seventh. The valid service id after it is never reached.
        QTest::newRow("isStartedBySystem word 1")
            << reader<tl::TLMessageAction>()
            << QList<quint32>{0xeb0d073d, 1, 0, 0x5b47bd28, 5, 0xf289c01f, 1, 0xfe776461}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 7;
        QTest::newRow("democracy word 1")
            << reader<tl::TLMessageAction>() << QList<quint32>{0x00042502, 1, 5}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 2;
        // The count is read as signed, so 0xffffffff is -1 and is refused before any item is read.
        // Without that check it would stand for more than four thousand million items. Consumed
        // are the action id, the vector id and the count.
        QTest::newRow("participants count -1")
            << reader<tl::TLMessageAction>() << QList<quint32>{0x8d7ec4d3, kVector, 0xffffffff, 0}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        // The head of a boxed vector is checked by the box and not by a factory, so the message
        // names both the valid and the bad id, and the bad one counts as consumed: cursor 2.
        QTest::newRow("participants without the vector id")
            << reader<tl::TLMessageAction>() << QList<quint32>{0xa875356f, 0x2dc6d526, 0, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x2dc6d526)]")
            << 2;
        QTest::newRow("foreign id at mentioned entities")
            << reader<tl::TLMentionedUserEntities>() << QList<quint32>{kVector, 0}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x1cb5c415]") << 0;
        // The vector head and the count 1 are fine, and the item fails in the user factory. Its id
        // is left unread, so the cursor stops at 3, right at the item.
        QTest::newRow("chat id in the mentioned users")
            << reader<tl::TLMentionedUserEntities>()
            << QList<quint32>{0xc7ee96ed, kVector, 1, 0x2963da50, 1}
            << QStringLiteral("TLUser::create : [bad type id : 0x2963da50]") << 3;
        QTest::newRow("unknown anonymous participant")
            << reader<tl::TLMessageAction>()
            << QList<quint32>{0x939ba35f, kVector, 1, 0x12345678, 0}
            << QStringLiteral(
                   "TLAnonymousConversationParticipant::create : [bad type id : 0x12345678]")
            << 3;
        // The error names TLvector and not TLptrVector as above: these are the bare items, which
        // have their own reading code and their own count check.
        QTest::newRow("status privacy count -1")
            << reader<tl::TLUserStatusPrivacy>() << QList<quint32>{0x91b8d475, kVector, 0xffffffff}
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 3;
        // Three empty strings and the constructor id are consumed before the file location is
        // reached, so the cursor is 4. An input file looks similar but has another id, and the
        // location factory refuses it.
        QTest::newRow("input file in a GIF size")
            << reader<tl::TLGiphyResourceSize>()
            << QList<quint32>{0xf1f84180, 0, 0, 0, 0x4615b139, 1, 0, 1, 0, 0}
            << QStringLiteral("TLFileLocation::create : [bad type id : 0x4615b139]") << 4;
        // The call id and createdBy have been read by then, 1 + 2 + 2 words, and the unknown type
        // id at position 5 is left in the stream.
        QTest::newRow("unknown conference call type after createdBy")
            << reader<tl::TLMessageAction>()
            << QList<quint32>{0xeb0d073d, 1, 0, 0x5b47bd28, 5, 0x12345678, kTrue, 0xfe776461}
            << QStringLiteral("TLConferenceCallType::create : [bad type id : 0x12345678]") << 5;
        // The outer participant id 0x9a982bcd is accepted and consumed; the failure lies one level
        // deeper. That is why the cursor is 4 and not 3, and why the message names the anonymous
        // participant id instead of the call participant.
        QTest::newRow("anonymous creator with an unknown id")
            << reader<tl::TLMessageAction>()
            << QList<quint32>{0xb3e47032, 1, 0, 0x9a982bcd, 0x12345678, 0, 0}
            << QStringLiteral("TLAnonymousParticipantId::create : [bad type id : 0x12345678]") << 4;
        // 0x5b47bd28 is right as the createdBy of a conference call, but a cancelled call expects
        // another participant type. The refusal comes at that id, after the action id and the two
        // words of the call id.
        QTest::newRow("unknown creator participant")
            << reader<tl::TLMessageAction>() << QList<quint32>{0xb3e47032, 1, 0, 0x5b47bd28, 5}
            << QStringLiteral("TLCallParticipant::create : [bad type id : 0x5b47bd28]") << 3;
        // A media that fails deep inside a message: the whole read ends and the
        // half-read message, with the sender and peer it holds, is released.
        QTest::newRow("web page id as the media of a message")
            << reader<tl::TLMessage>()
            << QList<quint32>{0x878fbcd2, kTrue,   kFalse,     kFalse,     kFalse, 10,
                              0xb56f41a4, 1,       0x050dd725, 2,          100,    0xaa94bb43,
                              kAbc,       kVector, 0,          0xfcba75ba, 5,      0}
            << QStringLiteral("TLMessageMedia::create : [bad type id : 0xfcba75ba]") << 15;
        // The same message up to the style vector, which now claims one item. The unknown style is
        // met at position 15, inside the rich text and thus before any media is read.
        QTest::newRow("text style with an unknown id in a message")
            << reader<tl::TLMessage>()
            << QList<quint32>{0x878fbcd2, kTrue,   kFalse,     kFalse,    kFalse, 10,
                              0xb56f41a4, 1,       0x050dd725, 2,         100,    0xaa94bb43,
                              kAbc,       kVector, 1,          0x80c2ce00}
            << QStringLiteral("TLTextStyle::create : [bad type id : 0x80c2ce00]") << 15;
        // All nine words are good, but the action is missing. The error comes from the stream, not
        // from a factory, because the attempt to look at the next id already steps past the end.
        QTest::newRow("end of stream at the action")
            << reader<tl::TLMessage>()
            << QList<quint32>{0xc112d4ea, kTrue, kFalse, 4, 0xb56f41a4, 3, 0x050dd725, 4, 100}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 9;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        // Expects the exception text and the stop position to match together; a right message at
        // the wrong position would mean that some reader consumed a word too many or too few.
        checkRefusal(read, wire, what, cursor);
    }

    void actionDispatch_data()
    {
        // `own` is the probe for the accessor that belongs to the row's class; the probes for the
        // others come from allProbes() in the test itself.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<ActionProbe>("own");

// One list entry supplies three things: the row title through #ctor, the class name TL_ plus ctor,
// and the accessor as plus Acc. The lambdas capture nothing, so the object is only built when the
// test calls its maker. The wrappers give both values the exact column types.
#define ROW(ctor, Acc)                                                             \
    QTest::newRow(#ctor) << Maker([] {                                             \
        return QSharedPointer<RVLModel>(tl::testsupport::sample<tl::TL_##ctor>()); \
    }) << ActionProbe([](tl::TLMessageAction* a) { return a->as##Acc() != nullptr; });
        MESSAGE_ACTIONS(ROW)
#undef ROW
    }

    // Every action, filled, read back through the action factory: the same
    // class and words, its own accessor answers and every other one gives null.
    void actionDispatch()
    {
        QFETCH(Maker, make);
        QFETCH(ActionProbe, own);

        const Object object = make();
        TLstream stream;
        // Written without any outside wrapper, so the stream begins with the action's own id,
        // which is what the factory below dispatches on.
        object->write(stream);
        const QSharedPointer<tl::TLMessageAction> back = tl::TLMessageAction::create(stream);
        // Everything written has to be read again. A field forgotten in reading could otherwise
        // hide, since the remaining words would simply stay in the stream.
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(back->typeId(), object->typeId());
        // The value text covers the fields but leaves out nested ids, so the type is compared
        // separately above.
        QCOMPARE(back->valueString(), object->valueString());
        QVERIFY(own(back.data()));

        // The other accessors: every action of the table but this one says no.
        int answered = 0;
        // Counts the accessors that return an object. Together with the check of `own` a total of
        // 1 means that no other accessor answered; if a second one did, the total would be 2. A
        // class missing from MESSAGE_ACTIONS is not noticed here.
        for (const ActionProbe& probe : allProbes())
            answered += probe(back.data()) ? 1 : 0;
        QCOMPARE(answered, 1);
    }

    void sharedMessageFields()
    {
        const QSharedPointer<tl::TL_messageReply> object = reply();
        TLstream stream;
        object->write(stream);
        // Held by the abstract type on purpose: the checks below are about what can be reached
        // without knowing the concrete class.
        const QSharedPointer<tl::TLMessage> back = tl::TLMessage::create(stream);
        QVERIFY(back->asMessageReply());
        // A reply is a class of its own, not a kind of plain message, so code that asks only
        // asMessage() gets null for replies.
        QVERIFY(!back->asMessage());
        // Read through the abstract type, without a downcast.
        QCOMPARE(back->isUnread.value, true);
        QCOMPARE(back->isOutgoing.value, false);
        QCOMPARE(back->id.value, 10);
        QCOMPARE(back->date.value, 100);
        // The pointer is tested first; the && keeps the accessor from being called through a null
        // pointer if the field was not read.
        QVERIFY(back->fromId && back->fromId->asSenderIdChannel());
        QVERIFY(back->toId && back->toId->asPeerChat());
        // The replied-to id exists only in the concrete class, so this one needs the accessor.
        QCOMPARE(back->asMessageReply()->replyTo.value, 3);
    }

    void membersOfTheAbstractTypes()
    {
        // The size type of every photo size and every field of a GIF size
        // live in the abstract type.
        QSharedPointer<tl::TLPhotoSize> size =
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("full"));
        // toString() of a string adds the quotes, which is why they are part of the expected text.
        QCOMPARE(size->type.toString(), QStringLiteral("\"full\""));
        QSharedPointer<tl::TLGiphyResourceSize> gif =
            QSharedPointer<tl::TL_giphyResourceSize>::create(
                TLstring("m"), TLstring("abc"), TLstring(), location(7), Q_UINT64_C(9), 2, 3);
        QCOMPARE(gif->url.toString(), QStringLiteral("\"abc\""));
        // The last three numbers of the constructor are 9, 2 and 3, all different, so a mix-up of
        // size, width and height would be caught.
        QCOMPARE(gif->fileSize.value, Q_UINT64_C(9));
        QCOMPARE(gif->width.value, 2);
        QCOMPARE(gif->height.value, 3);
        QVERIFY(gif->file);
    }

    // The value constructors share what they are given: a later change to
    // the caller's vector does not reach the object.
    void valueConstructorsCopyVectors()
    {
        GifSizes sizes;
        // One filled size goes in before the media is built; what happens to `sizes` afterwards
        // must not show in the media.
        sizes.append(tl::testsupport::sample<tl::TL_giphyResourceSize>());
        tl::TL_messageMediaGiphy gif(TLstring("abc"), TLBool(false), sizes);
        sizes.append(tl::testsupport::sample<tl::TL_giphyResourceSize>());
        // Resets the shared pointer in the caller's vector to null; it does not touch the size
        // object behind it. Appending tests the length of the list and this tests its elements.
        sizes.first().clear();
        // If the media used the caller's storage, it would have two items here and the first would
        // be null.
        QCOMPARE(gif.sizes.size(), 1);
        QVERIFY(gif.sizes.first());

        const QSharedPointer<tl::TLPhoto> photo = tl::testsupport::sample<tl::TL_photo>();
        tl::TL_messageMediaPhoto media(photo);
        // Only the list is separate. An object passed by shared pointer is not cloned: the media
        // holds the very same photo, so a change made through one pointer is seen through the
        // other.
        QCOMPARE(media.photo.data(), photo.data());
    }

    void webPageEmptyInsideTheWebPageMedia()
    {
        // The media id, the page id and the 64-bit id 5 as 5, 0. These are the words of the web
        // page row in the encodings table, now checked by walking the objects instead of comparing
        // texts.
        TLstream stream = streamOf({0xe8baec36, 0xfcba75ba, 5, 0});
        const QSharedPointer<tl::TLMessageMedia> media = tl::TLMessageMedia::create(stream);
        QVERIFY(media->asMessageMediaWebPage());
        // The page is read through its own factory, so it arrives as the abstract type and needs
        // an accessor before its id can be reached.
        const auto page = media->asMessageMediaWebPage()->webPage;
        QVERIFY(page->asWebPageEmpty());
        QCOMPARE(page->asWebPageEmpty()->id.value, Q_UINT64_C(5));
    }

private:
    static QList<ActionProbe> allProbes()
    {
        // One probe per entry of MESSAGE_ACTIONS, in the order of that list. The list is built
        // anew on each call, which happens once per row of actionDispatch().
        QList<ActionProbe> out;
// The same condition as in ROW but without the maker: only the accessor's name is used, and `ctor`
// is left out of the expansion.
#define PROBE(ctor, Acc) out.append([](tl::TLMessageAction* a) { return a->as##Acc() != nullptr; });
        MESSAGE_ACTIONS(PROBE)
#undef PROBE
        return out;
    }
};

// None of these tests needs a window system, so the main() made here starts only a core
// application.
QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
