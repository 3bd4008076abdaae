// Message lists, chat lists and formatted text: exact words and texts, the
// members the abstract types hold, the factories and the failures of decoding.

#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"

#include <QTest>

#include <functional>
#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLModel;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace msg = tl::messages;

// Labelled text of entities with six empty lists, shared by the message and chat list rows. It
// starts at its first label because the rows put the `mentionedUserEntities` label in front, and
// it ends without a newline.
const QString kEntitiesText =
    QStringLiteral("\t[users] = ") + kEmptyVector + QStringLiteral("\n\t[extUsers] = ") +
    kEmptyVector + QStringLiteral("\n\t[chats] = ") + kEmptyVector +
    QStringLiteral("\n\t[channels] = ") + kEmptyVector + QStringLiteral("\n\t[anonUsers] = ") +
    kEmptyVector + QStringLiteral("\n\t[anonChats] = ") + kEmptyVector;
// Six pairs of vector id and zero count. The constructor id of the entities is absent because the
// bare form leaves out the ids of nested objects, while vectors do print theirs.
const QString kEntitiesValue = QStringLiteral(
    "1cb5c415 00000000 1cb5c415 00000000 1cb5c415 00000000 1cb5c415 00000000 "
    "1cb5c415 00000000 1cb5c415 00000000");

using Messages = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>>;
using Chats = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChat>>;
using Styles = tl::core::TLTypeBoxed<tl::core::TLptrVector<msg::TLTextStyle>>;
using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<msg::TLTextAttribute>>;

// Makes a new object on each call, so the lists built in different rows do not share their
// entities.
QSharedPointer<tl::TL_mentionedUserEntities> entities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

// A deleted message of 48 bytes, and its words.
QSharedPointer<tl::TLMessage> emptyMessage()
{
    // The flags are unread, outgoing, deleted, hidden and broadcast, in that order. They
    // alternate, so a shift by one place changes the words. The message id 9, sender channel 3,
    // peer chat 4 and date 100 all differ, which makes an exchange of two of them visible.
    return QSharedPointer<tl::TL_messageEmpty>::create(
        TLBool(true), TLBool(false), TLBool(true), TLBool(false), TLBool(true), 9,
        QSharedPointer<tl::TL_senderIdChannel>::create(3),
        QSharedPointer<tl::TL_peerChat>::create(4), 100);
}
// Must stay in step with emptyMessage(): the constructor id, five Bools, the message id, two words
// for the sender, two for the peer and the date make 12 words. Rows append it right after a
// vector's count, since items carry no length or separator of their own.
const QList<quint32> kEmptyMessage = {0x847e2c08, kTrue,      kFalse, kTrue,      kFalse, kTrue,
                                      9,          0xb56f41a4, 3,      0x050dd725, 4,      100};

Messages oneMessage()
{
    Messages list;
    list.append(emptyMessage());
    return list;
}

// Bold comes before italic, and the order is kept on the wire, where the ids 0x80c2ce00 and
// 0x9524de10 follow each other.
Attributes boldItalic()
{
    Attributes list;
    list.append(QSharedPointer<msg::TL_textAttributeBold>::create());
    list.append(QSharedPointer<msg::TL_textAttributeItalic>::create());
    return list;
}

// A requires-expression turns a missing member into false instead of a compile error, which lets
// heldMembers() assert that `count` is absent. The parameter is not evaluated, so no object is
// needed and abstract types can be asked too.
template <class T>
concept HasCount = requires(T& m)
{
    m.count;
};
// Calls size() and data() instead of just naming the members, so a member with the right name but
// an unsuitable type fails as well.
template <class T>
concept HoldsList = requires(T& m)
{
    m.messages.size();
    m.mentionedUserEntities.data();
};
template <class T>
concept HoldsChats = requires(T& m)
{
    m.chats.size();
    m.mentionedUserEntities.data();
};
// Asks the text for typeId() because readers take the string out by its type id, as heldMembers()
// does further down.
template <class T>
concept HoldsText = requires(T& m)
{
    m.text.typeId();
    m.style.size();
};
// Naming the two ends is enough: both must be reachable through the base type, whichever of the
// two styles was decoded.
template <class T>
concept HoldsRange = requires(T& m)
{
    m.from;
    m.to;
};

}  // namespace

// The table slots check the bytes, the printed forms and the refusals. listKinds() and
// heldMembers() then look at the same types as a consumer does, the first at run time and the
// second mostly at compile time.
class MessageListsTest : public QObject {
    Q_OBJECT

private slots:
    // Wire words, labelled text and bare value of an object stand in one row, so a field added to
    // a type has to be entered in three cells.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // These readers take the abstract types: the two message list constructors, the two styles
        // and the four attributes each share the factory of their base.
        const Reader lists = reader<msg::TLMessages>();
        const Reader styles = reader<msg::TLTextStyle>();
        const Reader attributes = reader<msg::TLTextAttribute>();

        // 16 bytes plus the entities; `count` before the shared fields.
        QTest::newRow("messagesSlice empty, count 7")
            << Maker([] {
                   // The count 7 goes with no messages at all. It is a field of its own and is not
                   // derived from the size of the list.
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_messagesSlice>::create(7, Messages(), entities()));
               })
            << lists << QList<quint32>{0xd16612cb, 7, kVector, 0} + kNoEntities
            << QStringLiteral("\t[count] = 7\n\t[messages] = ") + kEmptyVector +
                   QStringLiteral("\n\t[mentionedUserEntities] = ") + kEntitiesText
            << QStringLiteral("00000007 1cb5c415 00000000 ") + kEntitiesValue;
        QTest::newRow("messagesSlice count -1 with one message")
            << Maker([] {
                   // A negative count is carried as it is, 0xffffffff on the wire and -1 in the
                   // labelled text, whereas the same word as a vector's item count is refused in
                   // failures_data(). In the bare value the date 100 appears as 64 hex, and the
                   // ids of the message, sender and peer are left out.
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_messagesSlice>::create(-1, oneMessage(), entities()));
               })
            << lists
            << QList<quint32>{0xd16612cb, 0xffffffff, kVector, 1} + kEmptyMessage + kNoEntities
            << QStringLiteral("\t[count] = -1\n\t[messages] = ") + kVectorHead +
                   QStringLiteral(
                       "1\n\t{\n\t[isUnread] = true\n\t[isOutgoing] = false\n"
                       "\t[isDeleted] = true\n\t[isHidden] = false\n\t[isBroadcast] = true\n"
                       "\t[id] = 9\n\t[fromId] = \t[channelId] = 3\n"
                       "\t[toId] = \t[chatId] = 4\n\t[date] = 100\n\t}") +
                   QStringLiteral("\n\t[mentionedUserEntities] = ") + kEntitiesText
            << QStringLiteral(
                   "ffffffff 1cb5c415 00000001 997275b5 bc799737 997275b5 bc799737 997275b5 "
                   "00000009 00000003 00000004 00000064 ") +
                   kEntitiesValue;
        // 12 bytes plus the entities.
        QTest::newRow("messages empty") << Maker([] {
            // This constructor has no `count`, so the vector follows its id directly.
            return QSharedPointer<RVLModel>(
                QSharedPointer<msg::TL_messages>::create(Messages(), entities()));
        }) << lists << QList<quint32>{0x356c2d32, kVector, 0} + kNoEntities
                                        << QStringLiteral("\t[messages] = ") + kEmptyVector +
                                               QStringLiteral("\n\t[mentionedUserEntities] = ") +
                                               kEntitiesText
                                        << QStringLiteral("1cb5c415 00000000 ") + kEntitiesValue;
        QTest::newRow("chats with an empty chat")
            << Maker([] {
                   // A chat with one field shows the layout of a printed list: the item count, an
                   // opening brace, the item's own text and a closing brace. On the wire the item
                   // is its constructor id and 5.
                   Chats chats;
                   chats.append(QSharedPointer<tl::TL_chatEmpty>::create(5));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_chats>::create(chats, entities()));
               })
            << reader<msg::TLChats>()
            << QList<quint32>{0x13b35bcc, kVector, 1, 0x2963da50, 5} + kNoEntities
            << QStringLiteral("\t[chats] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[id] = 5\n\t}\n\t[mentionedUserEntities] = ") +
                   kEntitiesText
            << QStringLiteral("1cb5c415 00000001 00000005 ") + kEntitiesValue;

        QTest::newRow("richText default")
            << Maker([] {
                   // A default object must be writable as it stands: its id, one zero word for the
                   // empty text and an empty vector, 16 bytes in all.
                   return QSharedPointer<RVLModel>(QSharedPointer<msg::TL_richText>::create());
               })
            << reader<msg::TLRichText>() << QList<quint32>{0xaa94bb43, 0, kVector, 0}
            << QStringLiteral("\t[text] = \"\"\n\t[style] = ") + kEmptyVector
            << QStringLiteral("00000000 1cb5c415 00000000");
        QTest::newRow("richText abc, monospace 0..2")
            << Maker([] {
                   // A short string keeps its length in the low byte and its letters above it, so
                   // `abc` becomes the single word 63626103. The two ends of the range follow the
                   // style's id as plain words.
                   Styles list;
                   list.append(QSharedPointer<msg::TL_textStyleMonospace>::create(0, 2));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_richText>::create(TLstring("abc"), list));
               })
            << reader<msg::TLRichText>()
            << QList<quint32>{0xaa94bb43, kAbc, kVector, 1, 0x1d231f19, 0, 2}
            << QStringLiteral("\t[text] = \"abc\"\n\t[style] = ") + kVectorHead +
                   QStringLiteral("1\n\t{\n\t[from] = 0\n\t[to] = 2\n\t}")
            << QStringLiteral("63626103 1cb5c415 00000001 00000000 00000002");
        // The range 3 to -1 runs backwards and still has to survive the round trip: the style
        // carries both ends as given and checks neither their order nor their sign.
        QTest::newRow("textStyleMonospace 12 bytes") << Maker([] {
            return QSharedPointer<RVLModel>(
                QSharedPointer<msg::TL_textStyleMonospace>::create(3, -1));
        }) << styles << QList<quint32>{0x1d231f19, 3, 0xffffffff}
                                                     << QStringLiteral("\t[from] = 3\n\t[to] = -1")
                                                     << QStringLiteral("00000003 ffffffff");
        QTest::newRow("textStyleAttributed empty 20 bytes")
            << Maker([] {
                   // The default range is 0 to 0. Unlike the monospace style this one ends with a
                   // vector, which is written even when empty, hence five words.
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_textStyleAttributed>::create());
               })
            << styles << QList<quint32>{0xdee78640, 0, 0, kVector, 0}
            << QStringLiteral("\t[from] = 0\n\t[to] = 0\n\t[attributes] = ") + kEmptyVector
            << QStringLiteral("00000000 00000000 1cb5c415 00000000");
        QTest::newRow("textStyleAttributed bold italic 28 bytes")
            << Maker([] {
                   // Attributes have no fields, so the labelled text shows just what stands around
                   // them: a comma with its spaces, a newline and a tab between two empty items.
                   // The bare value ends in two spaces for the same reason, one before each empty
                   // item.
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<msg::TL_textStyleAttributed>::create(1, 4, boldItalic()));
               })
            << styles << QList<quint32>{0xdee78640, 1, 4, kVector, 2, 0x80c2ce00, 0x9524de10}
            << QStringLiteral("\t[from] = 1\n\t[to] = 4\n\t[attributes] = ") + kVectorHead +
                   QStringLiteral("2\n\t{\n , \n\t\n\t}")
            << QStringLiteral("00000001 00000004 1cb5c415 00000002  ");

        // Name, wire id and factory of the four attributes. The lambdas have four different types,
        // and std::function gives them one that fits an array.
        const struct {
            const char* name;
            quint32 id;
            std::function<QSharedPointer<RVLModel>()> make;
        } attrs[] = {
            {"bold", 0x80c2ce00,
             [] {
                 return QSharedPointer<RVLModel>(
                     QSharedPointer<msg::TL_textAttributeBold>::create());
             }},
            {"italic", 0x9524de10,
             [] {
                 return QSharedPointer<RVLModel>(
                     QSharedPointer<msg::TL_textAttributeItalic>::create());
             }},
            {"underline", 0xbe95be2a,
             [] {
                 return QSharedPointer<RVLModel>(
                     QSharedPointer<msg::TL_textAttributeUnderline>::create());
             }},
            {"strikethrough", 0x9b4fadfb,
             [] {
                 return QSharedPointer<RVLModel>(
                     QSharedPointer<msg::TL_textAttributeStrikethrough>::create());
             }},
        };
        // An attribute is its id word and nothing more, so both expected texts are empty. addRow()
        // formats the row name like printf, which newRow() does not do.
        for (const auto& a : attrs) {
            QTest::addRow("textAttribute %s", a.name)
                << Maker(a.make) << attributes << QList<quint32>{a.id} << QString() << QString();
        }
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

    // `cursor` is a word index: the offending id for a refused type, one past the count for a
    // refused count, and the end of the stream when the words run out.
    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The five factories get the same foreign word, the vector id, and must each put their own
        // name in the message. The cursor stays at 0 because the id is refused without being
        // consumed.
        const struct {
            const char* name;
            Reader read;
            const char* location;
        } foreign[] = {
            {"message list", reader<msg::TLMessages>(), "TLMessages::create"},
            {"chat list", reader<msg::TLChats>(), "TLChats::create"},
            {"text attribute", reader<msg::TLTextAttribute>(), "TLTextAttribute::create"},
            {"text style", reader<msg::TLTextStyle>(), "TLTextStyle::create"},
            {"rich text", reader<msg::TLRichText>(), "TLRichText::create"},
        };
        for (const auto& f : foreign) {
            QTest::addRow("foreign id at %s", f.name)
                << f.read << QList<quint32>{kVector, 0}
                << QStringLiteral("%1 : [bad type id : 0x1cb5c415]").arg(QLatin1String(f.location))
                << 0;
        }
        // Both kinds of list are an id, a vector and entities, so the first word alone keeps one
        // from being decoded as the other. This row and the next try it in both directions.
        QTest::newRow("a chat list is no message list")
            << reader<msg::TLMessages>() << QList<quint32>{0x13b35bcc, kVector, 0} + kNoEntities
            << QStringLiteral("TLMessages::create : [bad type id : 0x13b35bcc]") << 0;
        QTest::newRow("a message list is no chat list")
            << reader<msg::TLChats>() << QList<quint32>{0x356c2d32, kVector, 0} + kNoEntities
            << QStringLiteral("TLChats::create : [bad type id : 0x356c2d32]") << 0;
        // Words 0 to 3 are the rich text's id, the text, the vector id and the count, so the
        // item's id is word 4. An attribute is valid inside an attributed style, not in place of a
        // style.
        QTest::newRow("an attribute id in a style list")
            << reader<msg::TLRichText>() << QList<quint32>{0xaa94bb43, kAbc, kVector, 1, 0x80c2ce00}
            << QStringLiteral("TLTextStyle::create : [bad type id : 0x80c2ce00]") << 4;
        // The innermost factory reports the failure, so the message names the attribute and not
        // the style being read. The style's id, two range ends, vector id and count come first,
        // which makes it word 5.
        QTest::newRow("an unknown attribute in a style")
            << reader<msg::TLTextStyle>()
            << QList<quint32>{0xdee78640, 0, 1, kVector, 1, 0x12345678}
            << QStringLiteral("TLTextAttribute::create : [bad type id : 0x12345678]") << 5;
        // The slice's `count` pushes the first item to word 4. In the chat list of the next row,
        // which has no such field, it sits at word 3.
        QTest::newRow("a chat in the messages of a slice")
            << reader<msg::TLMessages>() << QList<quint32>{0xd16612cb, 1, kVector, 1, 0x2963da50, 5}
            << QStringLiteral("TLMessage::create : [bad type id : 0x2963da50]") << 4;
        QTest::newRow("a user among the chats")
            << reader<msg::TLChats>() << QList<quint32>{0x13b35bcc, kVector, 1, 0x55bb490b, 5, 0}
            << QStringLiteral("TLChat::create : [bad type id : 0x55bb490b]") << 3;
        // The empty list is complete after word 2, so word 3 is taken as the id of the entities. A
        // bare vector there is refused even though it is well formed.
        QTest::newRow("a message list without its entities")
            << reader<msg::TLMessages>() << QList<quint32>{0x356c2d32, kVector, 0, kVector, 0}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x1cb5c415]") << 3;
        // More items than words left: refused before anything is allocated.
        QTest::newRow("message count beyond the stream")
            << reader<msg::TLMessages>() << QList<quint32>{0x356c2d32, kVector, 1000000}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 3;
        // The count is read before its sign is checked: it is word 3 and the cursor ends at 4.
        QTest::newRow("style count -1")
            << reader<msg::TLRichText>() << QList<quint32>{0xaa94bb43, 0, kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 4;
        // The count 1 passes, as two words are left, and the style's id is accepted. Reading
        // `from` takes the last of the six words, so `to` meets the end of the stream and the
        // cursor stays at 6.
        QTest::newRow("end of stream inside a style")
            << reader<msg::TLRichText>() << QList<quint32>{0xaa94bb43, 0, kVector, 1, 0x1d231f19, 0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 6;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // A reader holding the abstract type reaches the shared fields without a
    // downcast and tells the last part of a list by its type id.
    void listKinds_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<bool>("last");
        // Both rows carry the same single message. The slice's count of 40 must not be mistaken
        // for the number of items that follow.
        QTest::newRow("slice") << QList<quint32>{0xd16612cb, 40, kVector, 1} + kEmptyMessage +
                                      kNoEntities
                               << false;
        QTest::newRow("last part")
            << QList<quint32>{0x356c2d32, kVector, 1} + kEmptyMessage + kNoEntities << true;
    }

    void listKinds()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(bool, last);

        TLstream stream = streamOf(wire);
        const QSharedPointer<msg::TLMessages> list = msg::TLMessages::create(stream);
        // The type id and the two accessors must agree on the kind: for either row one accessor
        // gives an object and the other null.
        QCOMPARE(list->typeId() == msg::TL_messages::kTypeId, last);
        QCOMPARE(list->asMessages() != nullptr, last);
        QCOMPARE(list->asMessagesSlice() != nullptr, !last);
        QCOMPARE(list->messages.size(), 1);
        QCOMPARE(list->messages.first()->typeId(), tl::TL_messageEmpty::kTypeId);
        QVERIFY(list->mentionedUserEntities);
        QVERIFY(list->mentionedUserEntities->asMentionedUserEntities());
        // The guard is needed because asMessagesSlice() is null for the last part, which has no
        // count to read.
        if (!last)
            QCOMPARE(list->asMessagesSlice()->count, 40);
    }

    // The members the abstract types hold: `count` only in the slice; the
    // chat list and rich text hold their constructor's fields.
    void heldMembers()
    {
        // These checks run at compile time, so moving a field between an abstract type and its
        // constructors stops the build instead of failing a test. A reader of the abstract list
        // must go through the slice accessor to get `count`.
        static_assert(!HasCount<msg::TLMessages>);
        static_assert(HasCount<msg::TL_messagesSlice>);
        static_assert(HoldsList<msg::TLMessages>);
        static_assert(HoldsChats<msg::TLChats>);
        static_assert(HoldsText<msg::TLRichText>);
        static_assert(HoldsRange<msg::TLTextStyle>);
        // Formatted text is a core model only, kept out of the generic factories.
        static_assert(!std::is_base_of_v<tl::TLObject, msg::TLRichText>);
        static_assert(!std::is_base_of_v<tl::TLObject, msg::TLTextStyle>);
        static_assert(!std::is_base_of_v<tl::TLObject, msg::TLTextAttribute>);
        // The two lists do derive from the schema's own model type, in contrast to the three
        // formatted text types above.
        static_assert(std::is_base_of_v<tl::TLModel, msg::TLMessages>);
        static_assert(std::is_base_of_v<tl::TLModel, msg::TLChats>);

        // A rich text for sending: the UTF-8 bytes of the text and the given styles.
        const QString composed = QStringLiteral("\u00e9t\u00e9");
        // The object is const and lives on the stack: writing needs neither a shared pointer nor a
        // changeable object.
        const msg::TL_richText text{TLstring(composed), Styles{}};
        TLstream stream;
        text.write(stream);
        // Three characters, but five UTF-8 bytes: c3 a9 74 c3 a9. The first word holds the length
        // 05 and three of them, the second the remaining two and zero padding, because strings
        // fill whole words.
        QCOMPARE(words(stream), (QList<quint32>{0xaa94bb43, 0x74a9c305, 0x0000a9c3, kVector, 0}));
        // Decoding begins at the read cursor, so it is put on the first word, where the factory
        // expects the constructor id.
        stream.moveReadCursor(0);
        const QSharedPointer<msg::TLRichText> back = msg::TLRichText::create(stream);
        // The text is fetched by its type id and holds raw bytes. fromStdString() decodes them as
        // UTF-8, so equality shows that the accented letters survived both directions.
        QCOMPARE(QString::fromStdString(back->text.cdata(TLstring::kTypeId)->value), composed);
        QVERIFY(back->style.isEmpty());
    }
};

// Generates a main() that runs the class without a GUI application, so the class must be complete
// at this point.
QTEST_GUILESS_MAIN(MessageListsTest)
#include "tst_messagelists.moc"
