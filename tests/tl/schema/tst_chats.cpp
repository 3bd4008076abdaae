// Chats, channels and the small types they carry (ring and write policies),
// the TURN server record and the conference media services: exact words and
// texts, the shared accessors of non-empty chats and the failures of decoding.

#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;

namespace {

// Builds a boxed vector, whose wire form is the vector id, the count and then one word per value:
// {3, 9} becomes 0x1cb5c415, 2, 3, 9.
Ints ints(const QList<int>& values)
{
    Ints out;
    for (int v : values)
        out.append(v);
    return out;
}

// A default channel with a regular role and an empty photo, up to its
// category ids.
const QList<quint32> kChannelHead = {0x0cea5f8f, 0, 0,      0,      0x9333bf80, kFalse, kFalse,
                                     kFalse,     0, 0,      0,      0x2890f9a0, 0,      0,
                                     0,          0, kFalse, kFalse, kFalse,     0,      0};

// The numbers 1 to 5 are all different, so two fields swapped in the encoding would show. Both the
// chatPublic row and nonEmptyChatFactory() use this chat, and the latter expects its participants
// count of 3.
QSharedPointer<tl::TL_chatPublic> publicChat()
{
    return QSharedPointer<tl::TL_chatPublic>::create(
        1, TLstring(""), TLstring(""), obj<tl::TL_roleAdmin>(), 2, obj<tl::TL_photoEmpty>(), 3, 4,
        5, obj<tl::calls::TL_callRingPolicySilent>(), TLstring(""),
        obj<tl::messages::TL_writePolicyAllowedWhileCall>());
}

}  // namespace

// The table-driven slots encodings() and failures() cover exact words, texts and refusals; the
// remaining slots build or read objects directly, for behaviour that a row of words cannot
// express.
class ChatsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row checks one object in three forms: its words, its text by field name and its hex
    // value. The column names must match the QFETCH lines in encodings().
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // One abstract reader serves the empty, public and private chat; the first word decides
        // which of them is built.
        const Reader chat = reader<tl::TLChat>();
        QTest::newRow("chatEmpty 7")
            << make<tl::TL_chatEmpty>(7) << chat << QList<quint32>{0x2963da50, 7}
            << QStringLiteral("\t[id] = 7") << QStringLiteral("00000007");
        // Empty strings, field-less role and policies, an empty photo: 20 bytes
        // of numbers, 12 of strings, 12 of role and policies and the photo's 4.
        QTest::newRow("chatPublic")
            << Maker([] { return QSharedPointer<RVLModel>(publicChat()); }) << chat
            << QList<quint32>{0xed4896ca, 1, 0, 0,          0x3333420c, 2,         0x2890f9a0,
                              3,          4, 5, 0x19ced4a7, 0,          0x2ea6e9b4}
            << QStringLiteral(
                   "\t[id] = 1\n\t[title] = \"\"\n\t[alias] = \"\"\n\t[role] = \n"
                   "\t[pinnedMsgId] = 2\n\t[photo] = \n\t[participantsCount] = 3\n"
                   "\t[version] = 4\n\t[createdAt] = 5\n\t[callRingPolicy] = \n"
                   "\t[callInvitationToken] = <redacted>\n\t[regularWritePolicy] = ")
            << QStringLiteral(
                   "00000001 00000000 00000000  00000002  00000003 00000004 00000005  <redacted> ");
        // Both tokens are on the wire as plain kAbc words, but print as <redacted> in both texts.
        // The title has the same content and does print, so the rows show that redaction goes by
        // field and not by value. Role, photo and the two policies have no fields and leave only
        // doubled spaces in the value form.
        QTest::newRow("chatPrivate")
            << make<tl::TL_chatPrivate>(
                   7, TLstring("abc"), TLstring("abc"), TLBool(true), obj<tl::TL_roleCreator>(), 0,
                   obj<tl::TL_photoEmpty>(), 2, 3, 4, obj<tl::calls::TL_callRingPolicyRegular>(),
                   TLstring("abc"), obj<tl::messages::TL_writePolicyAlwaysAllowed>(), TLBool(false))
            << chat
            << QList<quint32>{0xf48111d4, 7, kAbc, kAbc,       kTrue, 0x83b241ea, 0,     0x2890f9a0,
                              2,          3, 4,    0x8f835286, kAbc,  0xd9778586, kFalse}
            << QStringLiteral(
                   "\t[id] = 7\n\t[title] = \"abc\"\n\t[token] = <redacted>\n"
                   "\t[democracy] = true\n\t[role] = \n\t[pinnedMsgId] = 0\n"
                   "\t[photo] = \n\t[participantsCount] = 2\n\t[version] = 3\n"
                   "\t[createdAt] = 4\n\t[callRingPolicy] = \n"
                   "\t[callInvitationToken] = <redacted>\n\t[regularWritePolicy] = \n"
                   "\t[historyVisibility] = false")
            << QStringLiteral(
                   "00000007 63626103 <redacted> 997275b5  00000000  00000002 "
                   "00000003 00000004  <redacted>  bc799737");

        const Reader channel = reader<tl::TLChannel>();
        QTest::newRow("channelEmpty 3")
            << make<tl::TL_channelEmpty>(3) << channel << QList<quint32>{0x0988c293, 3}
            << QStringLiteral("\t[id] = 3") << QStringLiteral("00000003");
        // accessHash 0x0000000100000002 goes low word first: 2, then 1.
        QTest::newRow("channel")
            << make<tl::TL_channel>(5, TLstring("abc"), TLstring(""), obj<tl::TL_roleAdmin>(),
                                    TLBool(true), TLBool(false), TLBool(true),
                                    Q_UINT64_C(0x0000000100000002), 11, obj<tl::TL_photoEmpty>(),
                                    12, 13, TLstring(""), 14, TLBool(true), TLBool(false),
                                    TLBool(true), 15, 16, ints({3, 9}))
            << channel << QList<quint32>{0x0cea5f8f, 5,  kAbc,  0,      0x3333420c, kTrue, kFalse,
                                         kTrue,      2,  1,     11,     0x2890f9a0, 12,    13,
                                         0,          14, kTrue, kFalse, kTrue,      15,    16,
                                         0x1cb5c415, 2,  3,     9}
            << QStringLiteral(
                   "\t[id] = 5\n\t[title] = \"abc\"\n\t[alias] = \"\"\n\t[role] = \n"
                   "\t[signatures] = true\n\t[verified] = false\n\t[restricted] = true\n"
                   "\t[accessHash] = 4294967298\n\t[pinnedMsgId] = 11\n\t[photo] = \n"
                   "\t[participantsCount] = 12\n\t[version] = 13\n\t[about] = \"\"\n"
                   "\t[createdAt] = 14\n\t[isListed] = true\n\t[isFavorite] = false\n"
                   "\t[isLiked] = true\n\t[favoritesCount] = 15\n\t[likesCount] = 16\n"
                   "\t[categoryIds] = ") +
                   kVectorHead + QStringLiteral("2\n\t{\n3 , \n\t9\n\t}")
            << QStringLiteral(
                   "00000005 63626103 00000000  997275b5 bc799737 997275b5 00000002 "
                   "00000001 0000000b  0000000c 0000000d 00000000 0000000e 997275b5 "
                   "bc799737 997275b5 0000000f 00000010 1cb5c415 00000002 00000003 "
                   "00000009");

        // A constructor without fields is its type id alone, and both of its texts are empty. The
        // same holds for the write policies and the conference services below.
        QTest::newRow("callRingPolicyRegular")
            << make<tl::calls::TL_callRingPolicyRegular>() << reader<tl::calls::TLCallRingPolicy>()
            << QList<quint32>{0x8f835286} << QString() << QString();
        QTest::newRow("callRingPolicySilent")
            << make<tl::calls::TL_callRingPolicySilent>() << reader<tl::calls::TLCallRingPolicy>()
            << QList<quint32>{0x19ced4a7} << QString() << QString();
        QTest::newRow("writePolicyAlwaysAllowed")
            << make<tl::messages::TL_writePolicyAlwaysAllowed>()
            << reader<tl::messages::TLWritePolicy>() << QList<quint32>{0xd9778586} << QString()
            << QString();
        QTest::newRow("writePolicyAllowedWhileCall")
            << make<tl::messages::TL_writePolicyAllowedWhileCall>()
            << reader<tl::messages::TLWritePolicy>() << QList<quint32>{0x2ea6e9b4} << QString()
            << QString();
        QTest::newRow("conferenceCallServiceJanus")
            << make<tl::calls::conference::TL_conferenceCallServiceJanus>()
            << reader<tl::calls::conference::TLConferenceCallService>()
            << QList<quint32>{0xfe776461} << QString() << QString();
        QTest::newRow("conferenceCallServiceZoomVideo")
            << make<tl::calls::conference::TL_conferenceCallServiceZoomVideo>()
            << reader<tl::calls::conference::TLConferenceCallService>()
            << QList<quint32>{0x9874d057} << QString() << QString();
        // The credential travels unchanged and never prints.
        QTest::newRow("turnConfig")
            << make<tl::calls::TL_turnConfig>(TLstring("abc"), TLstring(""), TLstring("abc"))
            << reader<tl::calls::TLTurnConfig>() << QList<quint32>{0xbf06ccd0, kAbc, 0, kAbc}
            << QStringLiteral("\t[url] = \"abc\"\n\t[username] = \"\"\n\t[credential] = <redacted>")
            << QStringLiteral("63626103 00000000 <redacted>");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    // Covers three kinds of failure: an id that the expected type does not know, data that ends
    // too early, and vector counts that cannot be right. The cursor column tells how far the read
    // got, in words.
    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader chat = reader<tl::TLChat>();
        const Reader channel = reader<tl::TLChannel>();
        // kChannelHead plus an empty vector is a complete, readable channel, so the refusal comes
        // from its first word alone and nothing is consumed.
        QTest::newRow("channel to TLChat")
            << chat << kChannelHead + QList<quint32>{0x1cb5c415, 0}
            << QStringLiteral("TLChat::create : [bad type id : 0x0cea5f8f]") << 0;
        QTest::newRow("chat to TLChannel")
            << channel << QList<quint32>{0x2963da50, 7}
            << QStringLiteral("TLChannel::create : [bad type id : 0x2963da50]") << 0;
        // The message names operator[] and not operator>>, because the factory looks at the type
        // id without consuming it. An empty stream therefore fails on the look, with the cursor
        // still 0.
        QTest::newRow("TLChat at the end")
            << chat << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        // Here the id was there and has been consumed, so the failure comes from reading the
        // chat's number, at word 1.
        QTest::newRow("chatEmpty without id")
            << chat << QList<quint32>{0x2963da50} << QStringLiteral("TLstream::operator>> : [EOS]")
            << 1;
        // Words 1 to 3 are the id and two empty strings, so the role is due at word 4.
        QTest::newRow("input role in a chat")
            << chat << QList<quint32>{0xed4896ca, 1, 0, 0, 0x263a1c4a}
            << QStringLiteral("TLRole::create : [bad type id : 0x263a1c4a]") << 4;
        QTest::newRow("write policy as ring policy")
            << chat
            << QList<quint32>{0xed4896ca, 1, 0, 0, 0x3333420c, 2, 0x2890f9a0, 3, 4, 5, 0xd9778586}
            << QStringLiteral("TLCallRingPolicy::create : [bad type id : 0xd9778586]") << 10;
        // The ring policy at word 10 is valid this time and the empty token takes word 11, which
        // brings the read to the write policy at word 12.
        QTest::newRow("ring policy as write policy")
            << chat << QList<quint32>{0xed4896ca, 1, 0,          0, 0x3333420c, 2, 0x2890f9a0, 3,
                                      4,          5, 0x8f835286, 0, 0x19ced4a7}
            << QStringLiteral("TLWritePolicy::create : [bad type id : 0x19ced4a7]") << 12;
        // A Bool is one of two type ids, so a plain 1 is not true. The word at index 4 is consumed
        // before the check, which leaves the cursor at 5.
        QTest::newRow("democracy neither Bool")
            << chat << QList<quint32>{0xf48111d4, 7, 0, 0, 1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 5;
        QTest::newRow("chatPublic cut after the photo")
            << chat << QList<quint32>{0xed4896ca, 1, 0, 0, 0x3333420c, 2, 0x2890f9a0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 7;
        // The access hash takes words 8 and 9 and the pinned message word 10, so the photo's type
        // id is word 11.
        QTest::newRow("channel photo unknown")
            << channel << QList<quint32>{0x0cea5f8f, 0,      0, 0, 0x9333bf80, kFalse,
                                         kFalse,     kFalse, 0, 0, 0,          0x8415a159}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x8415a159]") << 11;
        // kChannelHead has 21 words, so the vector id is word 21. It is consumed before the
        // comparison, hence 22; the next two rows also read the count and stop at 23.
        QTest::newRow("categories without the vector id")
            << channel << kChannelHead + QList<quint32>{0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 22;
        QTest::newRow("categories with a negative count")
            << channel << kChannelHead + QList<quint32>{0x1cb5c415, 0xffffffff}
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 23;
        // The count of 3 is compared with the two words left before any item is read. That is why
        // the cursor stays at 23 and the message is not the end-of-stream one.
        QTest::newRow("categories beyond the data")
            << channel << kChannelHead + QList<quint32>{0x1cb5c415, 3, 1, 2}
            << QStringLiteral("TLvector::fromStream : [items count > available]") << 23;

        QTest::newRow("write policy to TLCallRingPolicy")
            << reader<tl::calls::TLCallRingPolicy>() << QList<quint32>{0xd9778586}
            << QStringLiteral("TLCallRingPolicy::create : [bad type id : 0xd9778586]") << 0;
        QTest::newRow("ring policy to TLWritePolicy")
            << reader<tl::messages::TLWritePolicy>() << QList<quint32>{0x19ced4a7}
            << QStringLiteral("TLWritePolicy::create : [bad type id : 0x19ced4a7]") << 0;
        // Zero is refused like any other unknown id.
        QTest::newRow("zero to TLConferenceCallService")
            << reader<tl::calls::conference::TLConferenceCallService>() << QList<quint32>{0}
            << QStringLiteral("TLConferenceCallService::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("ring policy to TLTurnConfig")
            << reader<tl::calls::TLTurnConfig>() << QList<quint32>{0x8f835286}
            << QStringLiteral("TLTurnConfig::create : [bad type id : 0x8f835286]") << 0;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // A public and a private chat are given the same values, so one loop can check that the shared
    // accessors return the same fields whichever class is behind them.
    void nonEmptyChatAccessors()
    {
        const TLstring title("Team");
        const TLstring token("call-token");
        const auto role = obj<tl::TL_roleRegular>();
        const auto photo = obj<tl::TL_photoEmpty>();
        const auto ring = obj<tl::calls::TL_callRingPolicySilent>();
        const auto write = obj<tl::messages::TL_writePolicyAllowedWhileCall>();
        // Alias and invite are the strings the two classes do not share, so they differ here and
        // the loop leaves them out.
        const QSharedPointer<tl::TLChat> pub = QSharedPointer<tl::TL_chatPublic>::create(
            4, title, TLstring("alias"), role, 8, photo, 15, 16, 23, ring, token, write);
        const QSharedPointer<tl::TLChat> priv = QSharedPointer<tl::TL_chatPrivate>::create(
            4, title, TLstring("invite"), TLBool(true), role, 8, photo, 15, 16, 23, ring, token,
            write, TLBool(false));

        // These are plain pointers into objects owned by `pub` and `priv`, which must outlive the
        // loop. A failed cast would put a null in the list.
        const QList<tl::TLNonEmptyChat*> chats = {dynamic_cast<tl::TLNonEmptyChat*>(pub.data()),
                                                  dynamic_cast<tl::TLNonEmptyChat*>(priv.data())};
        for (const tl::TLNonEmptyChat* c : chats) {
            // Has to come first: the checks below dereference the pointer.
            QVERIFY(c);
            QCOMPARE(c->id().value, 4);
            QCOMPARE(c->pinnedMsgId().value, 8);
            QCOMPARE(c->participantsCount().value, 15);
            QCOMPARE(c->version().value, 16);
            QCOMPARE(c->createdAt().value, 23);
            // Compares pointers, so the accessor has to return the very object passed to the
            // constructor; an equal copy would fail. The photo and both policies are checked the
            // same way.
            QVERIFY(c->role() == role);
            QVERIFY(c->photo() == photo);
            QVERIFY(c->callRingPolicy() == ring);
            QVERIFY(c->regularWritePolicy() == write);
            // Strings come back sharing the member's payload.
            QCOMPARE(c->title().cdata(TLstring::kTypeId), title.cdata(TLstring::kTypeId));
            QCOMPARE(c->callInvitationToken().cdata(TLstring::kTypeId),
                     token.cdata(TLstring::kTypeId));
        }
        // The id can also be read from the abstract TLChat, without casting to the shared
        // interface.
        QCOMPARE(pub->id_.value, 4);
        QVERIFY(pub->asChatPublic() != nullptr);
        QVERIFY(pub->asChatPrivate() == nullptr);
        QVERIFY(priv->asChatPrivate() != nullptr);
        QVERIFY(priv->asChatPublic() == nullptr);
        // The empty chat must not offer the shared accessors, so the cast gives null. The
        // temporary lives until the end of the full expression, long enough for the pointer taken
        // from it.
        QVERIFY(dynamic_cast<tl::TLNonEmptyChat*>(tl::TL_chatEmpty(1).asChatEmpty()) == nullptr);
    }

    void nonEmptyChatFactory()
    {
        TLstream stream = streamOf({0x2963da50, 7});
        // Without QFAIL a factory that accepted the empty chat would go unnoticed, since nothing
        // would be thrown. Any other exception type is not caught here and does not count as the
        // expected refusal.
        try {
            tl::TLNonEmptyChat::create(stream);
            QFAIL("the empty chat was read");
        } catch (const tl::core::TLBadTypeIdException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("TLNonEmptyChat::create : [bad type id : 0x2963da50]"));
        }
        // The refused id is not consumed, so the same stream can be handed to TLChat::create(),
        // which reads the whole chat from the start.
        QCOMPARE(stream.readCursor(), 0);
        QCOMPARE(tl::TLChat::create(stream)->asChatEmpty()->id_.value, 7);

        TLstream written;
        publicChat()->write(written);
        // The narrower factory reads a public chat in full and returns it as the shared interface.
        const QSharedPointer<tl::TLNonEmptyChat> chat = tl::TLNonEmptyChat::create(written);
        QCOMPARE(chat->participantsCount().value, 3);
        // dynamicCast gives a null pointer for any other policy, which QVERIFY reports as a
        // failure.
        QVERIFY(chat->callRingPolicy().dynamicCast<tl::calls::TL_callRingPolicySilent>());
        // Nothing may be left over: the last field read is also the last one written.
        QCOMPARE(written.readCursor(), written.size());
    }

    void channelWithoutCategories()
    {
        TLstream stream = streamOf(kChannelHead + QList<quint32>{0x1cb5c415, 0});
        const QSharedPointer<tl::TLChannel> channel = tl::TLChannel::create(stream);
        QVERIFY(channel->asChannel()->categoryIds.isEmpty());
        // The 60 bytes are the numbers and flags: six Bools, seven 32-bit numbers and the 8-byte
        // hash. Three empty strings add 3 * 4, role and photo 4 each, and the vector's id and
        // count 8. The sum is 88, which is the 23 words of the stream less the channel's own type
        // id.
        QCOMPARE(channel->asChannel()->fieldsByteSize(), 60 + 3 * 4 + 4 + 4 + 8);
        TLstream again;
        channel->write(again);
        const QList<quint32> out = words(again);
        // An empty vector has to be written back as id and zero count, since a reader expects both
        // there.
        QCOMPARE(out.mid(out.size() - 2), (QList<quint32>{0x1cb5c415, 0}));
        QCOMPARE(channel->id.value, 0);
    }

    // Default-constructed objects have flags at false and numbers at zero, but their object fields
    // are null pointers until they are set.
    void defaults()
    {
        tl::TL_chatPrivate chat;
        QVERIFY(!chat.democracy.value && !chat.historyVisibility.value);
        QVERIFY(chat.role_.isNull() && chat.photo_.isNull() && chat.callRingPolicy_.isNull());
        // Unlike the object fields, a default string does have a payload: cdata() is dereferenced
        // here and its value is empty.
        QVERIFY(chat.token.cdata(TLstring::kTypeId)->value.empty());
        tl::TL_channel channel;
        QVERIFY(!channel.signatures.value && !channel.isLiked.value);
        QCOMPARE(channel.accessHash.value, Q_UINT64_C(0));
        // Four bytes of type id and three empty strings of 4 bytes each.
        QCOMPARE(tl::calls::TL_turnConfig().byteSize(), 16);
    }
};

// The tests need no display, so this main() creates a QCoreApplication. The moc include must
// follow the class, which is declared in this .cpp file.
QTEST_GUILESS_MAIN(ChatsTest)
#include "tst_chats.moc"
