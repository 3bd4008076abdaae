// The message requests: exact words, value texts, request bases, answers,
// the conversation each names, and the server-side reader getting back the
// same request.

#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace msg = tl::messages;

// The two halves differ, low word 1 and high word 5, so a 64-bit value written high word first
// would show up as 5, 1 where the rows expect 1, 5.
constexpr quint64 kRandomId = Q_UINT64_C(0x0000000500000001);

// A vector of objects is written as the vector id, the count, then the items, each opening with
// its own constructor id. `Ints` below has the same head but bare items, so ints({7, 9}) becomes
// kVector, 2, 7, 9.
template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;
using Styles = Vector<msg::TLTextStyle>;

QSharedPointer<tl::TLInputPeer> chat4()
{
    // Each call makes a new object with equal contents but another address, so a test that
    // compares pointers has to keep one result in a variable.
    return QSharedPointer<tl::TL_inputPeerChat>::create(4);
}
// Must stay in step with chat4(): the rows splice these words in where a request writes its peer.
// The value texts show only the 4, because they leave out the constructor ids of nested objects.
const QList<quint32> kChat4 = {0xe678ace1, 4};

QSharedPointer<tl::TLInputPeer> channel3()
{
    // The 64-bit argument has unequal halves too, so kChannel3 ends in 2, 1: low word first.
    return QSharedPointer<tl::TL_inputPeerChannel>::create(3,
                                                           TLlong(Q_UINT64_C(0x0000000100000002)));
}
const QList<quint32> kChannel3 = {0xe5973516, 3, 2, 1};

QSharedPointer<msg::TLInputMessageContent> textAbc()
{
    return QSharedPointer<msg::TL_inputMessageContentText>::create(
        QSharedPointer<msg::TL_richText>::create(TLstring("abc"), Styles()));
}
// The content id, the rich text id, the string and an empty style vector. "abc" fits one word,
// with the length byte 3 lowest and the letters above it: 0x63626103. In a value text this shrinks
// to 63626103 1cb5c415 00000000, since the object ids go but the vector id stays.
const QList<quint32> kContent = {0x3586e281, 0xaa94bb43, kAbc, kVector, 0};

Ints ints(std::initializer_list<int> values)
{
    Ints list;
    for (int v : values)
        list.append(v);
    return list;
}

Vector<msg::TLInputMessageForwarded> forwarded(int id)
{
    // Always a single item, carrying kRandomId. With id 7 the whole vector is kVector, 1,
    // 0x2354c2cd, 7, 1, 5.
    Vector<msg::TLInputMessageForwarded> items;
    items.append(QSharedPointer<msg::TL_inputMessageForwarded>::create(id, TLlong(kRandomId)));
    return items;
}

}  // namespace

// Bases as the requests declare them.
static_assert(std::is_base_of_v<tl::TLConversationRequest, msg::TLPSendMessage>);
// These are compile-time checks: moving a request to another base stops this test from building.
// `is_base_of_v` accepts indirect bases as well, so an intermediate class may be slipped in
// without touching them.
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPSendMessage>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPSendMessageReply>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPEditMessage>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPDeleteMessages>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPReadHistory>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPSetTyping>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, msg::TLPForwardMessages>);
// Being a conversation request does not bring the any-auth base along: a forward has the first and
// not the second, unlike sendMessage.
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPForwardMessages>);
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPHideMessages>);
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPGetHistory>);
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, msg::TLPSendReaction>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, msg::TLPGetMessageReadStatus>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, msg::TLPReadMessageContent>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, msg::TLPGetChats>);
// getChats carries a list of ids and no peer, so it has no conversation to name. The negative
// check keeps it from drifting onto the conversation base.
static_assert(!std::is_base_of_v<tl::TLConversationRequest, msg::TLPGetChats>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, msg::TLPSendBroadcast>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, msg::TLPSendBroadcast>);

// The answers their reply callbacks decode; `void` where the answer is not
// read or the request is not sent.
static_assert(std::is_same_v<msg::TLPSendMessage::Answer, tl::RVLVoid>);
// `is_same_v` wants the exact type, so an answer class merely derived from the expected one would
// fail as well.
static_assert(std::is_same_v<msg::TLPSendMessageReply::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<msg::TLPForwardMessages::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<msg::TLPEditMessage::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<msg::TLPReadHistory::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<msg::TLPSendReaction::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<msg::TLPGetHistory::Answer, msg::TLMessages>);
static_assert(std::is_same_v<msg::TLPGetMessages::Answer, msg::TLMessages>);
static_assert(
    std::is_same_v<msg::TLPGetMessagesReactions::Answer, msg::TLGetMessagesReactionsResponse>);
static_assert(std::is_same_v<msg::TLPGetMessageReadStatus::Answer, msg::TLMessageReadStatus>);
static_assert(std::is_void_v<msg::TLPDeleteMessages::Answer>);
static_assert(std::is_void_v<msg::TLPHideMessages::Answer>);
static_assert(std::is_void_v<msg::TLPDeleteHistory::Answer>);
static_assert(std::is_void_v<msg::TLPReceiveMessages::Answer>);
static_assert(std::is_void_v<msg::TLPSetTyping::Answer>);
static_assert(std::is_void_v<msg::TLPGetMessagesInfo::Answer>);
static_assert(std::is_void_v<msg::TLPReadMessageContent::Answer>);
static_assert(std::is_void_v<msg::TLPGetChats::Answer>);
static_assert(std::is_void_v<msg::TLPSendBroadcast::Answer>);

// QTest runs the private slots as tests; where a slot has a partner ending in `_data`, that one
// runs first and the test is repeated for each of its rows. A new request therefore needs a row in
// encodings_data() and, if it names a conversation, an entry in conversationPeers().
class MessageRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        // The columns have to exist before the first row is added. The rows below then stream in
        // the maker, the expected words and the value text, in that order.
        addRequestColumns();

        // The random id low word first; flag true last.
        QTest::newRow("sendMessage")
            << make<msg::TLPSendMessage>(chat4(), textAbc(), TLlong(kRandomId), TLBool(true))
            << QList<quint32>{0x6d89d88f} + kChat4 + kContent + QList<quint32>{1, 5, kTrue}
            << QStringLiteral(
                   "6d89d88f 00000004 63626103 1cb5c415 00000000 00000001 00000005 997275b5");
        // The id being answered sits between the peer and the content; the rest matches
        // sendMessage apart from the request id.
        QTest::newRow("sendMessageReply to 12")
            << make<msg::TLPSendMessageReply>(chat4(), 12, textAbc(), TLlong(kRandomId),
                                              TLBool(true))
            << QList<quint32>{0x5143814c} + kChat4 + QList<quint32>{12} + kContent +
                   QList<quint32>{1, 5, kTrue}
            << QString();
        // 20 bytes beside the two peers and the items.
        QTest::newRow("forwardMessages anonymous")
            << make<msg::TLPForwardMessages>(chat4(), channel3(), forwarded(7), TLBool(true),
                                             TLBool(true))
            << QList<quint32>{0xf118ef31} + kChat4 + kChannel3 +
                   QList<quint32>{kVector, 1, 0x2354c2cd, 7, 1, 5, kTrue, kTrue}
            << QString();
        // Only here do the two flags differ. With true, true as in the row above, swapping them
        // would go unnoticed; the words kFalse, kTrue pin the anonymous flag to the place before
        // the last.
        QTest::newRow("forwardMessages not anonymous")
            << make<msg::TLPForwardMessages>(chat4(), channel3(), forwarded(7), TLBool(false),
                                             TLBool(true))
            << QList<quint32>{0xf118ef31} + kChat4 + kChannel3 +
                   QList<quint32>{kVector, 1, 0x2354c2cd, 7, 1, 5, kFalse, kTrue}
            << QString();
        // An edit carries no random id: after the content comes only the flag, here false, which
        // reads bc799737 in the value text.
        QTest::newRow("editMessage 12")
            << make<msg::TLPEditMessage>(chat4(), 12, textAbc(), TLBool(false))
            << QList<quint32>{0x20201ab5} + kChat4 + QList<quint32>{12} + kContent +
                   QList<quint32>{kFalse}
            << QStringLiteral("20201ab5 00000004 0000000c 63626103 1cb5c415 00000000 bc799737");
        QTest::newRow("deleteMessages 7 and 9")
            << make<msg::TLPDeleteMessages>(chat4(), ints({7, 9}))
            << QList<quint32>{0x396b6c1d} + kChat4 + QList<quint32>{kVector, 2, 7, 9}
            << QStringLiteral("396b6c1d 00000004 1cb5c415 00000002 00000007 00000009");
        // An empty list is still written, as the vector id and a zero count; leaving it out would
        // shift whatever the reader takes next.
        QTest::newRow("hideMessages none")
            << make<msg::TLPHideMessages>(chat4(), Ints())
            << QList<quint32>{0x8724ee0b} + kChat4 + QList<quint32>{kVector, 0}
            << QStringLiteral("8724ee0b 00000004 1cb5c415 00000000");
        // This row uses the channel peer, so the value text also covers a peer of three words: 3,
        // then 2 and 1 for the 64-bit part, then 100 as 00000064.
        QTest::newRow("deleteHistory up to 100")
            << make<msg::TLPDeleteHistory>(channel3(), 100)
            << QList<quint32>{0x5d13ce9e} + kChannel3 + QList<quint32>{100}
            << QStringLiteral("5d13ce9e 00000003 00000002 00000001 00000064");
        QTest::newRow("getHistory newest 40")
            << make<msg::TLPGetHistory>(chat4(), 0, 40)
            << QList<quint32>{0x9cad2fa5} + kChat4 + QList<quint32>{0, 40}
            << QStringLiteral("9cad2fa5 00000004 00000000 00000028");
        // The count is signed, and a negative one asks in the other direction. It travels as two's
        // complement: 2^32 - 40 is 0xffffffd8. The 60 is 0000003c.
        QTest::newRow("getHistory 40 newer than 60")
            << make<msg::TLPGetHistory>(chat4(), 60, -40)
            << QList<quint32>{0x9cad2fa5} + kChat4 + QList<quint32>{60, 0xffffffd8}
            << QStringLiteral("9cad2fa5 00000004 0000003c ffffffd8");
        QTest::newRow("getMessages 12")
            << make<msg::TLPGetMessages>(chat4(), ints({12}))
            << QList<quint32>{0xfab8a448} + kChat4 + QList<quint32>{kVector, 1, 12} << QString();
        QTest::newRow("readHistory 30")
            << make<msg::TLPReadHistory>(chat4(), 30)
            << QList<quint32>{0x654e2afa} + kChat4 + QList<quint32>{30} << QString();
        QTest::newRow("receiveMessages 30")
            << make<msg::TLPReceiveMessages>(chat4(), 30)
            << QList<quint32>{0x3a52ee50} + kChat4 + QList<quint32>{30} << QString();
        // The typing action has no fields, so on the wire it is just its id, and in the value text
        // it leaves an empty piece between two separators. The double space before 6553f100, which
        // is 1700000000, is therefore part of the expected text.
        QTest::newRow("setTyping")
            << make<msg::TLPSetTyping>(
                   chat4(),
                   QSharedPointer<tl::TLSendMessageAction>(
                       QSharedPointer<tl::TL_sendMessageActionTyping>::create()),
                   1700000000)
            << QList<quint32>{0xb32003cd} + kChat4 + QList<quint32>{0xa5b1b630, 1700000000}
            << QStringLiteral("b32003cd 00000004  6553f100");
        // The vector has to be filled by append, so the request is built in a lambda. The explicit
        // `Maker` is needed because QTest compares the type streamed in with the type of the
        // column, and a bare lambda has a type of its own.
        QTest::newRow("sendReaction abc") << Maker([] {
            Vector<tl::reactions::TLReaction> reactions;
            reactions.append(
                QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring("abc")));
            return QSharedPointer<RVLRequest>(
                QSharedPointer<msg::TLPSendReaction>::create(chat4(), 12, reactions));
        }) << QList<quint32>{0x70d7afaa} + kChat4 + QList<quint32>{12, kVector, 1, 0x1c11631a, kAbc}
                                          << QString();
        QTest::newRow("getMessagesReactions 1 2")
            << make<msg::TLPGetMessagesReactions>(chat4(), ints({1, 2}))
            << QList<quint32>{0xdded12d8} + kChat4 + QList<quint32>{kVector, 2, 1, 2} << QString();
        QTest::newRow("getMessageReadStatus 12")
            << make<msg::TLPGetMessageReadStatus>(chat4(), 12)
            << QList<quint32>{0xa5274ea8} + kChat4 + QList<quint32>{12} << QString();
        // In kVector, 1, 1 the first 1 is the count and the second is the id.
        QTest::newRow("getMessagesInfo")
            << make<msg::TLPGetMessagesInfo>(chat4(), ints({1}))
            << QList<quint32>{0x83421eae} + kChat4 + QList<quint32>{kVector, 1, 1} << QString();
        QTest::newRow("readMessageContent")
            << make<msg::TLPReadMessageContent>(chat4(), ints({1}))
            << QList<quint32>{0xb1c1a24e} + kChat4 + QList<quint32>{kVector, 1, 1} << QString();
        // With no peer in front, the vector follows the request id directly.
        QTest::newRow("getChats") << make<msg::TLPGetChats>(ints({1, 2}))
                                  << QList<quint32>{0xd0a151db, kVector, 2, 1, 2}
                                  << QStringLiteral("d0a151db 1cb5c415 00000002 00000001 00000002");
        // After the receiver's id come the user, one word because it has no fields, and the random
        // id as 1, 5. The long 9 then takes the words 9, 0. The last parameter is declared as a
        // plain model, yet it still writes its own id before the 1.
        QTest::newRow("sendBroadcast") << Maker([] {
            Vector<msg::TLInputBroadcastReceiver> items;
            items.append(QSharedPointer<msg::TL_inputBroadcastReceiver>::create(
                QSharedPointer<tl::TL_inputUserSelf>::create(), TLlong(kRandomId)));
            return QSharedPointer<RVLRequest>(QSharedPointer<msg::TLPSendBroadcast>::create(
                items, TLlong(9),
                QSharedPointer<tl::TLModel>(QSharedPointer<msg::TL_messageInfo>::create(1))));
        }) << QList<quint32>{0x632e499a, kVector, 1, 0x663f9ad5, 0x0d248c94, 1,
                             5,          9,       0, 0x91c99c73, 1}
                                       << QString();
    }

    // Written words and size; the server-side reader gets back a request of
    // the same id and value text, and leaves nothing unread.
    void encodings() { checkRequestRow(); }

    // Every conversation request names the very peer object of its `peer`
    // parameter; a forward names its destination.
    void conversationPeers()
    {
        const QSharedPointer<tl::TLInputPeer> peer = chat4();
        // Used only as the source of the forward, so that returning the first parameter instead of
        // the second would give a different pointer and fail.
        const QSharedPointer<tl::TLInputPeer> other = channel3();
        // Building this list is a check in itself: an entry that did not derive from the
        // conversation request would not convert to the element type.
        const QList<QSharedPointer<tl::TLConversationRequest>> requests = {
            QSharedPointer<msg::TLPSendMessage>::create(peer, textAbc(), TLlong(1), TLBool(true)),
            QSharedPointer<msg::TLPSendMessageReply>::create(peer, 1, textAbc(), TLlong(1),
                                                             TLBool(true)),
            QSharedPointer<msg::TLPEditMessage>::create(peer, 1, textAbc(), TLBool(false)),
            QSharedPointer<msg::TLPDeleteMessages>::create(peer, Ints()),
            QSharedPointer<msg::TLPHideMessages>::create(peer, Ints()),
            QSharedPointer<msg::TLPDeleteHistory>::create(peer, 1),
            QSharedPointer<msg::TLPGetHistory>::create(peer, 0, 40),
            QSharedPointer<msg::TLPGetMessages>::create(peer, Ints()),
            QSharedPointer<msg::TLPReadHistory>::create(peer, 1),
            QSharedPointer<msg::TLPReceiveMessages>::create(peer, 1),
            QSharedPointer<msg::TLPSetTyping>::create(
                peer, QSharedPointer<tl::TL_sendMessageActionCancel>::create(), 1),
            QSharedPointer<msg::TLPSendReaction>::create(peer, 1,
                                                         Vector<tl::reactions::TLReaction>()),
            QSharedPointer<msg::TLPGetMessagesReactions>::create(peer, Ints()),
            QSharedPointer<msg::TLPGetMessageReadStatus>::create(peer, 1),
            QSharedPointer<msg::TLPGetMessagesInfo>::create(peer, Ints()),
            QSharedPointer<msg::TLPReadMessageContent>::create(peer, Ints()),
            QSharedPointer<msg::TLPForwardMessages>::create(other, peer, forwarded(1),
                                                            TLBool(false), TLBool(true)),
        };
        // The raw pointers are compared, so a request that returned an equal copy of the peer
        // would fail. QCOMPARE leaves the function at the first mismatch, and the entries after it
        // are then not tried.
        for (const auto& request : requests)
            QCOMPARE(request->conversationPeer().data(), peer.data());
    }

    // A request whose object parameter is missing is refused on writing.
    void nullParameters()
    {
        // The peer is valid and only the content is null, so the exception can be put down to the
        // content.
        msg::TLPSendMessage send(chat4(), QSharedPointer<msg::TLInputMessageContent>(), TLlong(1),
                                 TLBool(true));
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, send.write(stream));
        // Asking for the size has to throw as well; a caller that sizes a buffer before writing
        // meets the refusal at that point.
        QVERIFY_THROWS_EXCEPTION(RVException, send.byteSize());
        msg::TLPSendBroadcast broadcast(Vector<msg::TLInputBroadcastReceiver>(), TLlong(1),
                                        QSharedPointer<tl::TLModel>());
        // The null object comes after an empty vector and a long, so the check also holds for a
        // parameter at the end. The stream still has whatever the first failed write left in it,
        // which does not matter because its contents are not examined.
        QVERIFY_THROWS_EXCEPTION(RVException, broadcast.write(stream));
    }
};

// Supplies a main() with a core application and no GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MessageRequestsTest)
#include "tst_messagerequests.moc"
