// The conversation requests that read lists, full conversations, peers, the
// channel directory, media pages and invitation information: exact words,
// value texts, request bases, the conversation peer they name, and the
// server-side reader getting back the same request.

#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/storage/storagerequest.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLRequest;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace cv = tl::conversation;

// Object lists write a vector id, a count and then complete objects. The Ints alias below it
// writes the same two leading words but then bare numbers.
template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;

// The rows below spell this peer out as 0xe5973516, 3, 2, 1: type id, channel, then the 64-bit
// value low word first. Changing a number here means changing those rows too.
QSharedPointer<tl::TLInputPeer> channelPeer()
{
    return QSharedPointer<tl::TL_inputPeerChannel>::create(3,
                                                           TLlong(Q_UINT64_C(0x0000000100000002)));
}

// A filter list with one field-less element, so the whole vector is three words: vector id, count
// 1 and the filter's type id.
Vector<cv::TLConversationsFilter> channelsOnly()
{
    Vector<cv::TLConversationsFilter> filters;
    filters.append(QSharedPointer<cv::TL_conversationsFilterChannels>::create());
    return filters;
}

// Keeps the order given and allows negative numbers, which go out in two's complement: {5, -1}
// becomes 5 and 0xffffffff after the count.
Ints ints(std::initializer_list<int> values)
{
    Ints list;
    for (int v : values)
        list.append(v);
    return list;
}

}  // namespace

// encodings() and storageRequestRefuses() are driven by rows from their _data slots; the other
// tests run once. The test objects are built inside each slot or row, so no test depends on
// another having run first.
class ConversationRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        // These names are the link to encodings(), which fetches the values by the same names and
        // types. A mismatch is found when the test runs, not when it is compiled.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        // The first number is the largest signed 32-bit value, and the limit 30 shows as 0x1e. The
        // value text ends with a space: the filter has no fields and prints nothing, but the
        // separator before it stays.
        QTest::newRow("getConversations first channel page")
            << make<cv::TLPGetConversations>(0x7fffffff, 30, channelsOnly())
            << QList<quint32>{0xa79c1ee2, 0x7fffffff, 0x1e, kVector, 1, 0xa7a2a721}
            << QStringLiteral("a79c1ee2 7fffffff 0000001e 1cb5c415 00000001 ");
        // 20 bytes.
        QTest::newRow("getConversations no filters")
            << make<cv::TLPGetConversations>(100, 30, Vector<cv::TLConversationsFilter>())
            << QList<quint32>{0xa79c1ee2, 100, 30, kVector, 0}
            << QStringLiteral("a79c1ee2 00000064 0000001e 1cb5c415 00000000");
        // A version of -1 is a legal argument and travels as 0xffffffff. Six words go out and five
        // groups are printed, because the peer's type id is not part of the value text.
        QTest::newRow("getFullConversation version -1")
            << make<cv::TLPGetFullConversation>(channelPeer(), -1)
            << QList<quint32>{0xfb799d78, 0xe5973516, 3, 2, 1, 0xffffffff}
            << QStringLiteral("fb799d78 00000003 00000002 00000001 ffffffff");
        // The list is filled in a lambda, so the request and its peers are built afresh each time
        // the maker is called.
        QTest::newRow("getPeers one chat") << Maker([] {
            Vector<tl::TLInputPeer> peers;
            peers.append(QSharedPointer<tl::TL_inputPeerChat>::create(7));
            return QSharedPointer<RVLRequest>(QSharedPointer<cv::TLPGetPeers>::create(peers));
        }) << QList<quint32>{0xb41e5991, kVector, 1, 0xe678ace1, 7}
                                           << QStringLiteral("b41e5991 1cb5c415 00000001 00000007");
        // A request without fields is one word, its type id, and its value text is that same word.
        QTest::newRow("getListedChannels")
            << make<cv::TLPGetListedChannels>() << QList<quint32>{0xcd0c0542}
            << QStringLiteral("cd0c0542");
        // The media type is itself a wrapper: 0x035113fc is followed by the document type
        // 0xb83b850e. Neither has a field to print, which leaves two spaces in the value text
        // between the count and 00000032, the 50 in hexadecimal.
        QTest::newRow("getMedia: files of a channel, from message 50")
            << Maker([] {
                   Vector<cv::TLInputMediaType> types;
                   types.append(QSharedPointer<cv::TL_inputMediaTypeDocument>::create(
                       QSharedPointer<tl::TL_documentTypeFile>::create()));
                   return QSharedPointer<RVLRequest>(
                       QSharedPointer<cv::TLPGetMedia>::create(channelPeer(), types, 50, 15));
               })
            << QList<quint32>{0x75541e53, 0xe5973516, 3,          2,  1, kVector,
                              1,          0x035113fc, 0xb83b850e, 50, 15}
            << QStringLiteral(
                   "75541e53 00000003 00000002 00000001 1cb5c415 00000001  00000032 0000000f");
        // The token goes out whole but prints redacted.
        QTest::newRow("getInvitationInfo abc")
            << make<cv::TLPGetInvitationInfo>(TLstring("abc")) << QList<quint32>{0xdcc3fc03, kAbc}
            << QStringLiteral("dcc3fc03 <redacted>");
        // The body equals that of getInvitationInfo, a single token, under another request id. Its
        // text must hide the token in the same way.
        QTest::newRow("getConferenceCallInvitationTokenInfo abc")
            << make<cv::TLPGetConferenceCallInvitationTokenInfo>(TLstring("abc"))
            << QList<quint32>{0xb55dea49, kAbc} << QStringLiteral("b55dea49 <redacted>");
        // An empty list is still written in full, as its vector id and a count of 0.
        QTest::newRow("getConversationsForPeers empty")
            << make<cv::TLPGetConversationsForPeers>(Vector<tl::TLInputPeer>())
            << QList<quint32>{0x121296ec, kVector, 0}
            << QStringLiteral("121296ec 1cb5c415 00000000");
        // 12 bytes with no ids; ids are bare words after the count.
        QTest::newRow("getChannelsByIds empty")
            << make<cv::TLPGetChannelsByIds>(Ints()) << QList<quint32>{0xb95f7541, kVector, 0}
            << QStringLiteral("b95f7541 1cb5c415 00000000");
        // The negative id checks that elements are taken as signed numbers and lose no bits on the
        // way out and back.
        QTest::newRow("getChannelsByIds 5 -1")
            << make<cv::TLPGetChannelsByIds>(ints({5, -1}))
            << QList<quint32>{0xb95f7541, kVector, 2, 5, 0xffffffff}
            << QStringLiteral("b95f7541 1cb5c415 00000002 00000005 ffffffff");
        QTest::newRow("getConversationStats empty")
            << make<cv::TLPGetConversationStats>(Ints()) << QList<quint32>{0x9d3af8dc, kVector, 0}
            << QStringLiteral("9d3af8dc 1cb5c415 00000000");
        // The filter is passed as a general model object and so carries its type id 0x4953f6c1 on
        // the wire. In the text it leaves an empty place, seen as two spaces after 63626103, while
        // the empty string still prints as 00000000.
        QTest::newRow("searchChannels with a favourite filter")
            << make<cv::TLPSearchChannels>(
                   TLstring("abc"),
                   QSharedPointer<tl::TLModel>(
                       QSharedPointer<cv::TL_channelsFilterFavorite>::create()),
                   ints({9}), TLstring(), 20)
            << QList<quint32>{0xcaeb27f3, kAbc, 0x4953f6c1, kVector, 1, 9, 0, 20}
            << QStringLiteral("caeb27f3 63626103  1cb5c415 00000001 00000009 00000000 00000014");
        QTest::newRow("getChannelCategories")
            << make<cv::TLPGetChannelCategories>() << QList<quint32>{0xb4f30294}
            << QStringLiteral("b4f30294");
        QTest::newRow("getFavoriteChannels")
            << make<cv::TLPGetFavoriteChannels>() << QList<quint32>{0x073a615f}
            << QStringLiteral("073a615f");
    }

    // Written words and size; the server-side reader gets back a request of
    // the same id and value text, and leaves nothing unread.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);
        // Checked on an object of its own before the comparison, since these makers must yield
        // requests and not just any model.
        QVERIFY(make()->isRequest());
        // Unlike the record tests, which pass a reader for one abstract type, this passes the
        // general request reader.
        checkGolden(make, requestReader(), wire, value, value);
    }

    // The request bases, and the conversation both conversation requests
    // name: the very peer object they hold.
    void requestKinds()
    {
        // The two requests built from this pointer share ownership of one peer, which lets the
        // checks compare addresses.
        const QSharedPointer<tl::TLInputPeer> peer = channelPeer();
        cv::TLPGetFullConversation full(peer, 4);
        // An empty list of media types is a valid argument, and naming the conversation depends on
        // the peer alone.
        cv::TLPGetMedia media(peer, Vector<cv::TLInputMediaType>(), 0, 15);
        QCOMPARE(full.conversationPeer().data(), peer.data());
        QCOMPARE(media.conversationPeer().data(), peer.data());
        QCOMPARE(full.peer.data(), peer.data());
        // The same question asked through the base reference, which is how code that handles any
        // conversation request would ask it.
        const tl::TLConversationRequest& asConversation = media;
        QCOMPARE(asConversation.conversationPeer().data(), peer.data());

        // The static checks sit inside the slot but are settled by the compiler, so they hold or
        // stop the build whether or not this test runs. This request combines three bases:
        // conversation, any-auth and organization.
        static_assert(std::is_base_of_v<tl::TLConversationRequest, cv::TLPGetFullConversation>);
        static_assert(
            std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, cv::TLPGetFullConversation>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetFullConversation>);
        static_assert(std::is_base_of_v<tl::TLConversationRequest, cv::TLPGetMedia>);
        static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, cv::TLPGetMedia>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetMedia>);
        // This pair shows that the any-auth base does not itself bring in the organization base. A
        // request that has both, like the full-conversation one above, gets them from separate
        // branches.
        static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest,
                                        cv::TLPGetConferenceCallInvitationTokenInfo>);
        static_assert(!std::is_base_of_v<tl::TLOrganizationRequest,
                                         cv::TLPGetConferenceCallInvitationTokenInfo>);
        // Likewise, being an authorized request does not make a request an organization request.
        static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, cv::TLPGetChannelCategories>);
        static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetChannelCategories>);
        // Fetching the list of conversations concerns no single conversation, so there is no peer
        // to name and the conversation base must be absent.
        static_assert(!std::is_base_of_v<tl::TLConversationRequest, cv::TLPGetConversations>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetConversations>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetPeers>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetListedChannels>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPGetInvitationInfo>);
        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, cv::TLPSearchChannels>);

        // The answers their reply callbacks decode.
        static_assert(std::is_same_v<cv::TLPGetConversations::Answer, cv::TLConversations>);
        static_assert(std::is_same_v<cv::TLPGetFullConversation::Answer, cv::TLConversationFull>);
        static_assert(std::is_same_v<cv::TLPGetPeers::Answer, cv::TLGetPeersResponse>);
        static_assert(
            std::is_same_v<cv::TLPGetListedChannels::Answer, cv::TLGetListedChannelsResponse>);
        static_assert(std::is_same_v<cv::TLPGetMedia::Answer, tl::messages::TLMessages>);
        static_assert(std::is_same_v<cv::TLPGetInvitationInfo::Answer, cv::TLInvitationInfo>);
        static_assert(std::is_same_v<cv::TLPGetConferenceCallInvitationTokenInfo::Answer,
                                     cv::TLConferenceCallInvitationTokenInfo>);
        // These two have void as their Answer, so no reply type is tied to them.
        static_assert(std::is_void_v<cv::TLPSearchChannels::Answer>);
        static_assert(std::is_void_v<cv::TLPGetConversationStats::Answer>);

        // The stream holds exactly the right id for this request, so the refusal below cannot be
        // blamed on bad input.
        TLstream stream = streamOf({0xcd0c0542});
        cv::TLPGetListedChannels listed;
        // A try block is used, not the throw macro, because the message text is compared too.
        // QFAIL returns from the slot and throws nothing, so the catch branch cannot swallow it.
        try {
            listed.fromStream(stream);
            QFAIL("a request was read");
        } catch (const RVException& e) {
            // The message names RVLRequest and not the request's own class.
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        }
    }

    // The storage-request marker is never read: its factory refuses any
    // stream, an empty one included, and leaves both cursors alone.
    void storageRequestRefuses_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::newRow("empty") << QList<quint32>{};
        // A stream with a plausible id and two more words must be refused just like the empty one.
        QTest::newRow("a storage request id") << QList<quint32>{0xde1c7d6f, 1, 0};
    }

    void storageRequestRefuses()
    {
        QFETCH(QList<quint32>, wire);
        TLstream stream = streamOf(wire);
        try {
            tl::storage::TLStorageRequest::create(stream);
            QFAIL("a storage request was read");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TLStorageRequest::create : [not implemented]"));
        }
        // The refusal comes before any word is consumed, the id included. Cursors count words
        // here, so the second row must leave the write cursor at 3.
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(stream.writeCursor(), wire.size());
    }

    // A request whose object parameter is missing is refused on writing.
    void nullParameters()
    {
        // The peer pointer is null while the version is valid, so the null peer is what causes the
        // exceptions.
        cv::TLPGetFullConversation full(QSharedPointer<tl::TLInputPeer>(), 1);
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, full.write(stream));
        QVERIFY_THROWS_EXCEPTION(RVException, full.byteSize());
        // The filter is the null parameter this time. The empty strings and the empty list beside
        // it are legal, as the rows above show, and cannot be the cause.
        cv::TLPSearchChannels search(TLstring(), QSharedPointer<tl::TLModel>(), Ints(), TLstring(),
                                     1);
        QVERIFY_THROWS_EXCEPTION(RVException, search.write(stream));
    }
};

// Runs the tests without a GUI. The .moc include has to follow the class, since the generated code
// needs its full definition.
QTEST_GUILESS_MAIN(ConversationRequestsTest)
#include "tst_conversationrequests.moc"
