// The conversation requests that create, join, edit and delete
// conversations: exact words, value texts, request bases, answers, the
// conversation each names, and the server-side reader getting back the same
// request.

#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace cv = tl::conversation;
namespace msg = tl::messages;

// A list of schema objects in its boxed form: the vector's own type id, a count, then the elements
// in append order, every one led by its own type id. The two aliases after it hold plain ints and
// strings, whose elements follow the count with no id of their own.
template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;
using Strings = tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>;

// Builds a new peer object on each call, so two calls give peers with equal words but different
// addresses. Tests that compare addresses must keep one result and reuse it.
QSharedPointer<tl::TLInputPeer> channel3()
{
    // The two halves of the 64-bit number differ, 2 low and 1 high, so an encoder that swapped
    // them would produce other words than kChannel3.
    return QSharedPointer<tl::TL_inputPeerChannel>::create(3,
                                                           TLlong(Q_UINT64_C(0x0000000100000002)));
}
// The wire form of channel3(): the peer's type id, channel 3, then the 64-bit value with its low
// word 2 before its high word 1. It has to change together with channel3(), because many rows
// splice it in.
const QList<quint32> kChannel3 = {0xe5973516, 3, 2, 1};

// A list that mixes a user with no fields and a user with fields, so the rows show that elements
// may differ in length within one vector.
Vector<tl::TLInputUser> selfAndUser5()
{
    Vector<tl::TLInputUser> users;
    users.append(QSharedPointer<tl::TL_inputUserSelf>::create());
    // The 64-bit value 6 becomes the two words 6 and 0 on the wire, low half first.
    users.append(QSharedPointer<tl::TL_inputUser>::create(5, TLlong(6)));
    return users;
}
// The wire form of selfAndUser5(): vector id, count 2, one word for the self user, then four words
// for user 5 (type id, 5, 6, 0). The order follows the append calls, so reordering those breaks
// every row that uses this constant.
const QList<quint32> kSelfAndUser5 = {kVector, 2, 0x0d248c94, 0x78e80271, 5, 6, 0};

// Builds a string list in the given order. An empty text stays an element of its own: {"abc", ""}
// has count 2 and writes kAbc followed by a 0 word, which is not the same as a one-element list.
Strings strings(std::initializer_list<const char*> values)
{
    Strings list;
    for (const char* v : values)
        list.append(TLstring(v));
    return list;
}

}  // namespace

// These base checks are settled at compile time, so a request moved to another base stops the
// build before any test runs. Creating a chat names no existing conversation, hence an
// organization request that must not be a conversation request.
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPCreateChat>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, cv::TLPCreateChat>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPCreateChannel>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPJoinConversation>);
// This request carries a plain chat id, not a peer object, as its row further down shows with the
// single word 4. It therefore has no peer to hand out as a conversation request would.
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPUpdateChatInvitationToken>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, cv::TLPUpdateChatInvitationToken>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPSendConferenceCallInvitation>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, cv::TLPSendConferenceCallInvitation>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPUpdateCallInvitationToken>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, cv::TLPUpdateCallInvitationToken>);
// Deleting a channel is addressed to a conversation, and the second check keeps it out of the
// any-auth family of requests.
static_assert(std::is_base_of_v<tl::TLConversationRequest, cv::TLPDeleteChannel>);
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, cv::TLPDeleteChannel>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, cv::TLPUpdateDraft>);

// Answer is the type tied to a request at compile time. Changing one of these aliases changes what
// callers receive, so each is pinned to an exact type and not just to something convertible.
static_assert(std::is_same_v<cv::TLPCreateChat::Answer, cv::TLCreateChatResponse>);
static_assert(std::is_same_v<cv::TLPCreateChannel::Answer, cv::TLCreateChannelResponse>);
static_assert(std::is_same_v<cv::TLPJoinConversation::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<cv::TLPEditChannelInfo::Answer, cv::TLEditChannelInfoResponse>);
static_assert(std::is_same_v<cv::TLPUpdateChatInvitationToken::Answer,
                             cv::TLUpdateChatInvitationTokenResponse>);
static_assert(std::is_same_v<cv::TLPSendConferenceCallInvitation::Answer, tl::RVLVoid>);
// For the requests from here on Answer is plain void, so there is no C++ type for a caller to
// decode a reply into.
static_assert(std::is_void_v<cv::TLPAddConversationUsers::Answer>);
static_assert(std::is_void_v<cv::TLPDeleteConversation::Answer>);
static_assert(std::is_void_v<cv::TLPUpdateDraft::Answer>);
static_assert(std::is_void_v<cv::TLPUpdateCallInvitationToken::Answer>);
static_assert(std::is_void_v<cv::TLPLikeChannel::Answer>);

// QtTest runs the private slots as tests, and a slot named with the suffix _data supplies the rows
// for the slot of the same name without it. Renaming one of such a pair cuts the link between
// them.
class ConversationEditingTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds a maker for the request, the expected words and the expected value text,
    // streamed in that order. The words start with the request's own type id and go on with its
    // fields in constructor order.
    void encodings_data()
    {
        // The columns have to exist before the first newRow(), and the values streamed into a row
        // must match them in order and type.
        addRequestColumns();

        // The chat description is an object of its own, so its type id 0x2db5d622 follows the
        // request id, and the users, the title and the flag come after it. The title "abc" fits
        // one word: length 3 in the low byte, then the three letters.
        QTest::newRow("createChat private") << Maker([] {
            return QSharedPointer<RVLRequest>(QSharedPointer<cv::TLPCreateChat>::create(
                QSharedPointer<cv::TL_inputChatPrivate>::create(selfAndUser5(), TLstring("abc"),
                                                                TLBool(true))));
        }) << QList<quint32>{0x56db6e24, 0x2db5d622} + kSelfAndUser5 + QList<quint32>{kAbc, kTrue}
                                            << QString();
        // A private channel with an empty description: empty strings take
        // one word each.
        QTest::newRow("createChannel private, empty texts")
            << make<cv::TLPCreateChannel>(TLstring("abc"), TLstring(), TLBool(true), TLstring(),
                                          Ints())
            << QList<quint32>{0x5101f6f4, kAbc, 0, kTrue, 0, kVector, 0}
            << QStringLiteral("5101f6f4 63626103 00000000 997275b5 00000000 1cb5c415 00000000");
        // The token goes out whole but prints redacted.
        QTest::newRow("joinConversation abc")
            << make<cv::TLPJoinConversation>(TLstring("abc")) << QList<quint32>{0xde1b105c, kAbc}
            << QStringLiteral("de1b105c <redacted>");
        QTest::newRow("addConversationUsers")
            << make<cv::TLPAddConversationUsers>(channel3(), selfAndUser5())
            << QList<quint32>{0xe4d0e6df} + kChannel3 + kSelfAndUser5 << QString();
        // The body is word for word that of addConversationUsers. The request id alone tells
        // adding from deleting, so mixing up the two ids would reverse the meaning without any
        // decoding error.
        QTest::newRow("deleteConversationUsers")
            << make<cv::TLPDeleteConversationUsers>(channel3(), selfAndUser5())
            << QList<quint32>{0x5d891b1f} + kChannel3 + kSelfAndUser5 << QString();
        // The role has no fields and takes one word, its type id, after the user list.
        QTest::newRow("updateConversationStaff to admin")
            << make<cv::TLPUpdateConversationStaff>(
                   channel3(), selfAndUser5(),
                   QSharedPointer<tl::TLInputRole>(QSharedPointer<tl::TL_inputRoleAdmin>::create()))
            << QList<quint32>{0xad432f2a} + kChannel3 + kSelfAndUser5 + QList<quint32>{0x263a1c4a}
            << QString();
        QTest::newRow("editConversationTitle")
            << make<cv::TLPEditConversationTitle>(channel3(), TLstring("abc"))
            << QList<quint32>{0x147801ea} + kChannel3 + QList<quint32>{kAbc} << QString();
        // Removing a photo is expressed by sending the empty photo object, not by leaving the
        // field out. Both the photo and the crop are field-less here and add one word each.
        QTest::newRow("editConversationPhoto: remove")
            << make<cv::TLPEditConversationPhoto>(
                   channel3(),
                   QSharedPointer<tl::TLInputPhoto>(
                       QSharedPointer<tl::TL_inputPhotoEmpty>::create()),
                   QSharedPointer<tl::TLInputPhotoCrop>(
                       QSharedPointer<tl::TL_inputPhotoCropAuto>::create()))
            << QList<quint32>{0xa09c76f8} + kChannel3 + QList<quint32>{0x56956298, 0xfaf3d6e8}
            << QString();
        // The value text leaves out the type id of the nested peer: the wire has four words,
        // 0xe678ace1 among them, but the text has three groups. The request's own id is printed,
        // and so is the id that stands for true.
        QTest::newRow("editChatDemocracy on")
            << make<cv::TLPEditChatDemocracy>(
                   QSharedPointer<tl::TLInputPeer>(QSharedPointer<tl::TL_inputPeerChat>::create(4)),
                   TLBool(true))
            << QList<quint32>{0xac5a7ff5, 0xe678ace1, 4, kTrue}
            << QStringLiteral("ac5a7ff5 00000004 997275b5");
        // False is written as a type id of its own, kFalse, and not as a 0 word.
        QTest::newRow("editChatHistoryVisibility off")
            << make<cv::TLPEditChatHistoryVisibility>(channel3(), TLBool(false))
            << QList<quint32>{0x563c797f} + kChannel3 + QList<quint32>{kFalse} << QString();
        // The two kinds of emptiness differ in size: the empty string after "abc" is a single 0
        // word, while the empty int list still takes two, its vector id and a count of 0.
        QTest::newRow("editChannelInfo")
            << make<cv::TLPEditChannelInfo>(channel3(), TLstring("abc"), TLstring(), Ints())
            << QList<quint32>{0x8257037b} + kChannel3 + QList<quint32>{kAbc, 0, kVector, 0}
            << QString();
        QTest::newRow("editChannelSignatures on")
            << make<cv::TLPEditChannelSignatures>(channel3(), TLBool(true))
            << QList<quint32>{0x2b2868bd} + kChannel3 + QList<quint32>{kTrue} << QString();
        // Ends with false.
        QTest::newRow("deleteConversation up to 77")
            << make<cv::TLPDeleteConversation>(channel3(), 77, TLBool(false))
            << QList<quint32>{0x28d32db7} + kChannel3 + QList<quint32>{77, kFalse}
            << QStringLiteral("28d32db7 00000003 00000002 00000001 0000004d bc799737");
        // Five words go out but four groups are printed, since the peer's type id is dropped from
        // the text. The 64-bit value shows as two groups, low word first.
        QTest::newRow("deleteChannel")
            << make<cv::TLPDeleteChannel>(channel3()) << QList<quint32>{0x7a57bcb0} + kChannel3
            << QStringLiteral("7a57bcb0 00000003 00000002 00000001");
        // 8 bytes.
        QTest::newRow("updateChatInvitationToken 4")
            << make<cv::TLPUpdateChatInvitationToken>(4) << QList<quint32>{0x2ef747ed, 4}
            << QStringLiteral("2ef747ed 00000004");
        // The peer here belongs to the conference family and has its own type id, so an ordinary
        // input peer does not fit. The first list, for phones, is empty and the second holds the
        // e-mail; filling just one of them makes swapped lists visible.
        QTest::newRow("sendConferenceCallInvitation, e-mail only")
            << make<cv::TLPSendConferenceCallInvitation>(
                   QSharedPointer<tl::calls::conference::TLInputConferencePeer>(
                       QSharedPointer<tl::calls::conference::TL_inputConferencePeerChat>::create(
                           4)),
                   Strings(), strings({"abc"}))
            << QList<quint32>{0xdaa8cf60, 0xb883de11, 4, kVector, 0, kVector, 1, kAbc} << QString();
        // An anonymous chat is named by a 64-bit number, so the peer takes three words: its type
        // id, 2 and 1. The second phone is empty and still counts, giving the list the words
        // kVector, 2, kAbc, 0.
        QTest::newRow("sendConferenceCallInvitation, anonymous chat, two phones")
            << make<cv::TLPSendConferenceCallInvitation>(
                   QSharedPointer<tl::calls::conference::TLInputConferencePeer>(
                       QSharedPointer<tl::calls::conference::TL_inputConferencePeerAnonymousChat>::
                           create(TLlong(Q_UINT64_C(0x100000002)))),
                   strings({"abc", ""}), Strings())
            << QList<quint32>{0xdaa8cf60, 0x1a13d6f0, 2, 1, kVector, 2, kAbc, 0, kVector, 0}
            << QString();
        // Having no draft is stated by an object with a type id and no fields. A null pointer is
        // something else, and nullParameters() expects it to be refused.
        QTest::newRow("updateDraft: no draft")
            << make<cv::TLPUpdateDraft>(
                   channel3(), QSharedPointer<msg::TLInputMessageDraft>(
                                   QSharedPointer<msg::TL_inputMessageDraftEmpty>::create()))
            << QList<quint32>{0x848e5d53} + kChannel3 + QList<quint32>{0x093cfc2c} << QString();
        QTest::newRow("editConversationPinnedMessage")
            << make<cv::TLPEditConversationPinnedMessage>(channel3(), 9)
            << QList<quint32>{0xff15361d} + kChannel3 + QList<quint32>{9} << QString();
        // The parameter is declared as the general model type, so the object must carry its own
        // type id for a reader to know what follows. The chat peer is just a sample object with
        // one field: id 0xe678ace1, then 4.
        QTest::newRow("updateCallInvitationToken with an object")
            << make<cv::TLPUpdateCallInvitationToken>(
                   QSharedPointer<tl::TLModel>(QSharedPointer<tl::TL_inputPeerChat>::create(4)))
            << QList<quint32>{0xf74b75a2, 0xe678ace1, 4} << QString();
        // This row and the three after it share one shape, a request id followed by the peer.
        // Their four ids are all that separates adding from removing and liking from unliking.
        QTest::newRow("addChannelToFavorites")
            << make<cv::TLPAddChannelToFavorites>(channel3())
            << QList<quint32>{0x5191831b} + kChannel3 << QString();
        QTest::newRow("removeChannelFromFavorites")
            << make<cv::TLPRemoveChannelFromFavorites>(channel3())
            << QList<quint32>{0x30f6db98} + kChannel3 << QString();
        QTest::newRow("likeChannel") << make<cv::TLPLikeChannel>(channel3())
                                     << QList<quint32>{0x300421de} + kChannel3 << QString();
        QTest::newRow("unlikeChannel") << make<cv::TLPUnlikeChannel>(channel3())
                                       << QList<quint32>{0xf56fcb01} + kChannel3 << QString();
    }

    // Written words and size; the server-side reader gets back a request of
    // the same id and value text, and leaves nothing unread.
    void encodings() { checkRequestRow(); }

    // Every conversation request names the very peer object it holds.
    void conversationPeers()
    {
        // One peer object is shared by all the requests below, so that the loop can compare
        // addresses.
        const QSharedPointer<tl::TLInputPeer> peer = channel3();
        // The element type is a pointer to the common base, so a request placed here that stops
        // deriving from it no longer compiles. The list is kept by hand: a new conversation
        // request is tested only once it is added.
        const QList<QSharedPointer<tl::TLConversationRequest>> requests = {
            QSharedPointer<cv::TLPAddConversationUsers>::create(peer, selfAndUser5()),
            QSharedPointer<cv::TLPDeleteConversationUsers>::create(peer, selfAndUser5()),
            QSharedPointer<cv::TLPUpdateConversationStaff>::create(
                peer, selfAndUser5(), QSharedPointer<tl::TL_inputRoleRegular>::create()),
            QSharedPointer<cv::TLPEditConversationTitle>::create(peer, TLstring()),
            QSharedPointer<cv::TLPEditConversationPhoto>::create(
                peer, QSharedPointer<tl::TL_inputPhotoEmpty>::create(),
                QSharedPointer<tl::TL_inputPhotoCropAuto>::create()),
            QSharedPointer<cv::TLPEditChatDemocracy>::create(peer, TLBool(true)),
            QSharedPointer<cv::TLPEditChatHistoryVisibility>::create(peer, TLBool(true)),
            QSharedPointer<cv::TLPEditChannelInfo>::create(peer, TLstring(), TLstring(), Ints()),
            QSharedPointer<cv::TLPEditChannelSignatures>::create(peer, TLBool(true)),
            QSharedPointer<cv::TLPDeleteConversation>::create(peer, 1, TLBool(false)),
            QSharedPointer<cv::TLPDeleteChannel>::create(peer),
            QSharedPointer<cv::TLPUpdateDraft>::create(
                peer, QSharedPointer<msg::TL_inputMessageDraftEmpty>::create()),
            QSharedPointer<cv::TLPEditConversationPinnedMessage>::create(peer, 1),
            QSharedPointer<cv::TLPAddChannelToFavorites>::create(peer),
            QSharedPointer<cv::TLPRemoveChannelFromFavorites>::create(peer),
            QSharedPointer<cv::TLPLikeChannel>::create(peer),
            QSharedPointer<cv::TLPUnlikeChannel>::create(peer),
        };
        // Asks through the base and compares addresses, not fields. A request that returned an
        // equal copy of the peer would fail here.
        for (const auto& request : requests)
            QCOMPARE(request->conversationPeer().data(), peer.data());
    }

    // One empty draft object saved twice gives the same four bytes.
    void sharedEmptyDraft()
    {
        // Both requests share ownership of this one object, so a write that altered it would show
        // up in the second request.
        const QSharedPointer<msg::TLInputMessageDraft> none =
            QSharedPointer<msg::TL_inputMessageDraftEmpty>::create();
        cv::TLPUpdateDraft first(channel3(), none);
        cv::TLPUpdateDraft second(channel3(), none);
        TLstream a;
        TLstream b;
        first.write(a);
        second.write(b);
        QCOMPARE(words(a), words(b));
        // The draft is the last field and consists of its type id alone, so the final word of the
        // stream is the whole draft.
        QCOMPARE(words(a).last(), 0x093cfc2cu);
        QCOMPARE(first.draft.data(), second.draft.data());
    }

    // A null object pointer has no type id to write, so writing must raise an exception and not
    // emit a shortened request that a reader would misread.
    void nullParameters()
    {
        cv::TLPUpdateDraft draft(channel3(), QSharedPointer<msg::TLInputMessageDraft>());
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, draft.write(stream));
        // The size is refused as well, so a caller that asks for it before writing meets the same
        // exception and not a wrong number.
        QVERIFY_THROWS_EXCEPTION(RVException, draft.byteSize());
        // The braces matter. With round brackets this line would declare a function named token
        // that takes a function parameter, and no object would exist to test.
        cv::TLPUpdateCallInvitationToken token{QSharedPointer<tl::TLModel>()};
        QVERIFY_THROWS_EXCEPTION(RVException, token.write(stream));
    }
};

// Supplies a main() that runs the class with a QCoreApplication and no GUI. The .moc include after
// it is needed because a Q_OBJECT class defined in a .cpp file has its generated code compiled in
// the same file.
QTEST_GUILESS_MAIN(ConversationEditingTest)
#include "tst_conversationediting.moc"
