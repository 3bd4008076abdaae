// Aliases: whose alias a request means, the resolve and check answers, and the
// three organisation requests with their two parameter orders.

#include "tl/schema/alias/alias.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::alias;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

// Words expected in front of the objects. kPeerUser also serves in the refusal rows as an id that
// is valid for a peer and wrong for anything else.
constexpr quint32 kUserType = 0x0806b293;
constexpr quint32 kChannelType = 0x929b96f9;
constexpr quint32 kChatType = 0xe5c21a6c;
constexpr quint32 kAnonChatType = 0xbe5ae3f6;
constexpr quint32 kResolved = 0x76a03aee;
constexpr quint32 kPeerUser = 0xe18f6db2;

// Returns the pointer as the base type, the form in which the update and check requests take their
// alias type.
QSharedPointer<TLAliasType> userType()
{
    return QSharedPointer<TL_aliasTypeUser>::create();
}

// An entities object with nothing in it, whose words on the wire are kNoEntities. It cannot be
// replaced by a null pointer, because the response refuses to write or to measure itself with a
// null field.
QSharedPointer<tl::TLMentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// Builds a complete response around the peer under test, so that the rows differ in the peer
// alone.
QSharedPointer<TL_resolveAliasResponse> resolved(const QSharedPointer<tl::TLPeer>& peer)
{
    return QSharedPointer<TL_resolveAliasResponse>::create(peer, noEntities());
}

}  // namespace

// Models here go both ways, written and read back, while a request refuses fromStream(). The
// golden rows fix the words, the refusal rows the error and the place where reading stops, and the
// remaining slots the constructor queries, answer types and null fields.
class AliasTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // The cells of a row follow the order of these columns. golden() finds them by name, so a
        // renamed column has to be renamed there too.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();
        const Reader type = reader<TLAliasType>();

        // The user's type has no fields: one word on the wire, and nothing to print in the text or
        // the value.
        QTest::newRow("aliasTypeUser")
            << make<TL_aliasTypeUser>() << type << QList<quint32>{kUserType} << QStringLiteral("")
            << QStringLiteral("");
        QTest::newRow("aliasTypeChannel")
            << make<TL_aliasTypeChannel>(7) << type << QList<quint32>{kChannelType, 7}
            << QStringLiteral("\t[channelId] = 7") << QStringLiteral("00000007");
        // An id of 0 is written like any other number; nothing is left out of the wire for a chat
        // that does not exist yet.
        QTest::newRow("aliasTypeChat, being created")
            << make<TL_aliasTypeChat>(0) << type << QList<quint32>{kChatType, 0}
            << QStringLiteral("\t[chatId] = 0") << QStringLiteral("00000000");
        // The 64-bit id as two words, low word first: 12 bytes in all.
        QTest::newRow("aliasTypeAnonymousChat")
            << make<TL_aliasTypeAnonymousChat>(tl::core::TLlong(Q_UINT64_C(0x0000000300000004)))
            << type << QList<quint32>{kAnonChatType, 4, 3}
            << QStringLiteral("\t[anonChatId] = 12884901892")
            << QStringLiteral("00000004 00000003");

        // The peer is written with its id, so the response starts with kResolved, kPeerUser and 5,
        // followed by the words of the entities.
        QTest::newRow("resolveAliasResponse, a user")
            << Maker([] { return Object(resolved(QSharedPointer<tl::TL_peerUser>::create(5))); })
            << reader<TLResolveAliasResponse>()
            << (QList<quint32>{kResolved, kPeerUser, 5} + kNoEntities) << QString() << QString();
        // Bookmarks have no id number, so the peer shrinks to a single word and the entities start
        // one word earlier than for a user.
        QTest::newRow("resolveAliasResponse, bookmarks")
            << Maker([] { return Object(resolved(obj<tl::TL_peerBookmarks>())); })
            << reader<TLResolveAliasResponse>()
            << (QList<quint32>{kResolved, 0x0e56797c} + kNoEntities) << QString() << QString();
        // The alias text is not compared with the one sent.
        QTest::newRow("checkAliasResponse, taken")
            << make<TL_checkAliasResponse>(TLstring("abc"), TLBool(false))
            << reader<TLCheckAliasResponse>() << QList<quint32>{0xf9963c1a, kAbc, kFalse}
            << QStringLiteral("\t[alias] = \"abc\"\n\t[available] = false")
            << QStringLiteral("63626103 bc799737");
        // An empty alias still takes one word, 0, so the Bool is the third word here just as it is
        // for the three-letter alias.
        QTest::newRow("checkAliasResponse, free")
            << make<TL_checkAliasResponse>(TLstring(""), TLBool(true))
            << reader<TLCheckAliasResponse>() << QList<quint32>{0xf9963c1a, 0, kTrue} << QString()
            << QString();

        // A request prints its own type id first, in the text and in the value alike. That differs
        // from the models above, whose output starts at the first field.
        QTest::newRow("resolveAlias")
            << make<TLPResolveAlias>(TLstring("abc")) << request << QList<quint32>{0xaa92868f, kAbc}
            << QStringLiteral("aa92868f 63626103") << QStringLiteral("aa92868f 63626103");
        // The type before the alias: 8 bytes plus the string.
        QTest::newRow("updateAlias, the user")
            << make<TLPUpdateAlias>(userType(), TLstring("abc")) << request
            << QList<quint32>{0xbb27b0c9, kUserType, kAbc} << QString()
            << QStringLiteral("bb27b0c9  63626103");
        // The id 0xffffffff00000001 gives the words 1 and 0xffffffff, which shows that the high
        // half survives. The two-letter alias is padded with a zero byte to 0x00626102. The value
        // skips the nested type's id and goes from the request id straight to the chat's words.
        QTest::newRow("updateAlias, an anonymous chat")
            << make<TLPUpdateAlias>(
                   QSharedPointer<TLAliasType>(QSharedPointer<TL_aliasTypeAnonymousChat>::create(
                       tl::core::TLlong(Q_UINT64_C(0xffffffff00000001)))),
                   TLstring("ab"))
            << request << QList<quint32>{0xbb27b0c9, kAnonChatType, 1, 0xffffffff, kAb} << QString()
            << QStringLiteral("bb27b0c9 00000001 ffffffff 00626102");
        // The alias before the type; a chat still being created has id 0.
        QTest::newRow("checkAlias, a chat being created")
            << make<TLPCheckAlias>(TLstring("abc"),
                                   QSharedPointer<TLAliasType>(obj<TL_aliasTypeChat>()))
            << request << QList<quint32>{0x2b06de44, kAbc, kChatType, 0} << QString()
            << QStringLiteral("2b06de44 63626103 00000000");
        // The same order with a type that carries a number: the alias word comes first, then the
        // channel's id word and the 3.
        QTest::newRow("checkAlias, a channel")
            << make<TLPCheckAlias>(
                   TLstring("ab"),
                   QSharedPointer<TLAliasType>(QSharedPointer<TL_aliasTypeChannel>::create(3)))
            << request << QList<quint32>{0x2b06de44, kAb, kChannelType, 3} << QString()
            << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // The helper gets the maker and not a finished object, so the row's object is built when
        // the test runs.
        checkGolden(make, read, wire, text, value);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        // Counts the words consumed before the error. A factory leaves a refused id unread, while
        // a Bool takes its word first.
        QTest::addColumn<int>("cursor");

        const Reader resolve = reader<TLResolveAliasResponse>();
        // The response id is consumed, the peer's id is looked at and left, so the cursor is 1.
        QTest::newRow("resolved peer of an unknown kind")
            << resolve << (QList<quint32>{kResolved, 0x12345678, 5} + kNoEntities)
            << QStringLiteral("TLPeer::create : [bad type id : 0x12345678]") << 1;
        // Ids of a related family are not accepted either: the peer factory stops at the id and
        // never gets to the three words that belong to it.
        QTest::newRow("resolved peer given as an input peer")
            << resolve << (QList<quint32>{kResolved, 0x65ddcb5d, 5, 0, 0} + kNoEntities)
            << QStringLiteral("TLPeer::create : [bad type id : 0x65ddcb5d]") << 1;
        // The peer is read in full, which makes three words with the response id. The second peer
        // then stands where the entities must start.
        QTest::newRow("entities given as a peer")
            << resolve << QList<quint32>{kResolved, kPeerUser, 5, kPeerUser, 6}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0xe18f6db2]") << 3;
        // The entities are not optional. After the peer the factory looks for their id past the
        // end, and the stream's index operator reports it.
        QTest::newRow("reply without its entities")
            << resolve << QList<quint32>{kResolved, kPeerUser, 5}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 3;
        // The two answers are told apart by their first word, so a mixed-up reply fails before any
        // of its fields is read.
        QTest::newRow("check answer to TLResolveAliasResponse")
            << resolve << QList<quint32>{0xf9963c1a, kAbc, kTrue}
            << QStringLiteral("TLResolveAliasResponse::create : [bad type id : 0xf9963c1a]") << 0;
        // One word is enough for this row, because the id is refused before anything after it is
        // needed.
        QTest::newRow("resolve answer to TLCheckAliasResponse")
            << reader<TLCheckAliasResponse>() << QList<quint32>{kResolved}
            << QStringLiteral("TLCheckAliasResponse::create : [bad type id : 0x76a03aee]") << 0;
        // The answer id, the alias word and the rejected Bool word make 3. A plain 0 is not false:
        // false has an id of its own.
        QTest::newRow("check answer with a word for its Bool")
            << reader<TLCheckAliasResponse>() << QList<quint32>{0xf9963c1a, kAbc, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 3;
        QTest::newRow("peer id to TLAliasType")
            << reader<TLAliasType>() << QList<quint32>{kPeerUser, 5}
            << QStringLiteral("TLAliasType::create : [bad type id : 0xe18f6db2]") << 0;
        // A 64-bit id is read as two units. The low word 4 is consumed and the high word is
        // missing, which leaves the cursor at 2.
        QTest::newRow("anonymous chat type without its high word")
            << reader<TLAliasType>() << QList<quint32>{kAnonChatType, 4}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The handler tells the kinds of the resolved peer apart by constructor.
    void resolvedPeerKinds_data()
    {
        // The rows hold the peer's words alone; the test adds the response id in front and the
        // entities behind. The peers are one to three words long, so a wrong length in one of them
        // shifts the entities and is noticed.
        QTest::addColumn<QList<quint32>>("peer");
        QTest::newRow("user") << QList<quint32>{kPeerUser, 5};
        QTest::newRow("chat") << QList<quint32>{0x050dd725, 6};
        QTest::newRow("channel") << QList<quint32>{0x17107723, 7};
        // The words 8 and 1 are a single 64-bit id, 4294967304.
        QTest::newRow("anonymous chat") << QList<quint32>{0xc625f86c, 8, 1};
        QTest::newRow("external user") << QList<quint32>{0xdaadd47e, kAb};
        QTest::newRow("bookmarks") << QList<quint32>{0x0e56797c};
    }

    void resolvedPeerKinds()
    {
        QFETCH(QList<quint32>, peer);
        TLstream s = streamOf(QList<quint32>{kResolved} + peer + kNoEntities);
        const QSharedPointer<TLResolveAliasResponse> answer = TLResolveAliasResponse::create(s);
        // The query returns a plain pointer into the answer, so the shared pointer above has to
        // stay alive while r is used.
        const TL_resolveAliasResponse* r = answer->asResolveAliasResponse();
        QVERIFY(r);
        // The first word of the row is the peer's type id, so the row needs no extra column for
        // the expected kind.
        QCOMPARE(r->resolvedPeer->typeId(), peer.first());
        QCOMPARE(r->mentionedUserEntities->typeId(), 0xc7ee96edu);
        // For the user the sum is 1 for the response id, 2 for the peer and then the entities. The
        // size below leaves the response id out and counts bytes, hence the factor 4.
        QCOMPARE(s.readCursor(), 1 + peer.size() + kNoEntities.size());
        QCOMPARE(r->fieldsByteSize(), (peer.size() + kNoEntities.size()) * 4);
    }

    void aliasTypes()
    {
        // The user's type is its id alone.
        TLstream s = streamOf({kUserType, kUserType});
        const QSharedPointer<TLAliasType> user = TLAliasType::create(s);
        // The stream holds the same id twice. A cursor of 1 shows that reading the first type does
        // not touch the word after it.
        QCOMPARE(s.readCursor(), 1);
        // One query answers and the other three give null, which is how callers tell the types
        // apart.
        QVERIFY(user->asAliasTypeUser() && !user->asAliasTypeChannel() &&
                !user->asAliasTypeChat() && !user->asAliasTypeAnonymousChat());
        // The id is 4 bytes, a channel or chat number adds 4, and the 64-bit id of an anonymous
        // chat adds 8.
        QCOMPARE(user->byteSize(), 4);
        QCOMPARE(TL_aliasTypeChannel(1).byteSize(), 8);
        QCOMPARE(TL_aliasTypeChat(1).byteSize(), 8);
        QCOMPARE(TL_aliasTypeAnonymousChat(tl::core::TLlong(1)).byteSize(), 12);

        TLstream anon = streamOf({kAnonChatType, 4, 3});
        const QSharedPointer<TLAliasType> chat = TLAliasType::create(anon);
        // The words 4 and 3 join to 0x0000000300000004. With the halves swapped the result would
        // be 0x0000000400000003.
        QVERIFY(chat->asAliasTypeAnonymousChat());
        QCOMPARE(chat->asAliasTypeAnonymousChat()->anonChatId.value,
                 Q_UINT64_C(0x0000000300000004));
    }

    void requests()
    {
        // The Answer type ties a request to the model its reply is read as. Updating an alias has
        // void, so it has no reply model. A mismatch stops the build and not just the test.
        static_assert(std::is_same_v<TLPResolveAlias::Answer, TLResolveAliasResponse>);
        static_assert(std::is_same_v<TLPUpdateAlias::Answer, void>);
        static_assert(std::is_same_v<TLPCheckAlias::Answer, TLCheckAliasResponse>);
        // The requests are held through their common base, so the casts below test the class of
        // the object itself and not that of the pointer.
        const QList<QSharedPointer<tl::core::RVLRequest>> all = {
            obj<TLPResolveAlias>(), obj<TLPUpdateAlias>(), obj<TLPCheckAlias>()};
        for (const auto& r : all) {
            QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(r.data()));
            QVERIFY(!dynamic_cast<tl::TLConversationRequest*>(r.data()));
        }
        // Aliases are no secrets.
        TLPResolveAlias resolve(TLstring("public_name"));
        // The value contains the alias as hexadecimal words, so the check looks for the marker and
        // not for the name.
        QVERIFY(!resolve.valueString().contains(QStringLiteral("<redacted>")));
        // The request id, the field-less user type and the three-letter alias take one word each.
        QCOMPARE(TLPUpdateAlias(userType(), TLstring("abc")).byteSize(), 12);
    }

    void faults()
    {
        // Both pointers are null here, and the error names resolvedPeer, the first of the two in
        // field order.
        TL_resolveAliasResponse empty;
        TLstream out;
        QCOMPARE(
            exceptionText([&] { empty.write(out); }),
            QStringLiteral("TL_resolveAliasResponse::writeFields : [null field resolvedPeer]"));
        // The size cannot be known without the peer, so byteSize() throws as well, and the
        // location in the message is the fieldsByteSize() it relies on.
        QCOMPARE(
            exceptionText([&] { empty.byteSize(); }),
            QStringLiteral("TL_resolveAliasResponse::fieldsByteSize : [null field resolvedPeer]"));
        // Printing accepts the null fields and leaves their places empty.
        QCOMPARE(empty.toString(),
                 QStringLiteral("\t[resolvedPeer] = \n\t[mentionedUserEntities] = "));
        TLPCheckAlias check;
        // Just the part that names the field is compared, so the test does not depend on which
        // method reports it.
        QVERIFY(exceptionText([&] {
                    check.byteSize();
                }).contains(QStringLiteral("null field aliasType")));
        // Default objects start with an empty alias and a zero id; plain values, unlike the
        // pointers above, have no null state to refuse.
        QCOMPARE(TL_checkAliasResponse().alias, TLstring(""));
        QCOMPARE(TL_aliasTypeAnonymousChat().anonChatId.value, Q_UINT64_C(0));
        TLstream in = streamOf({0xaa92868f, kAbc});
        TLPResolveAlias resolve;
        // The words are a well-formed resolveAlias request, so the refusal is not about the input:
        // a request is meant to be written and has no read of its own.
        QCOMPARE(exceptionText([&] { resolve.fromStream(in); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }
};

// A core application without a GUI is enough here, since the tests work on memory streams.
QTEST_GUILESS_MAIN(AliasTest)
#include "tst_alias.moc"
