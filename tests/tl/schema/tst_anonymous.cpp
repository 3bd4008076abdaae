// Anonymous users, participants, chat states and chats: exact words and
// texts, the non-empty user interface, dispatch, refusals and the fields
// that print redacted.

#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/users.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace an = tl::anonymous;

// TLNonEmptyAnonymousUser does not derive from RVLModel, so its pointer cannot be returned as a
// Reader's result directly. The dynamic cast goes across to the object's model side and shares
// ownership with the first pointer. In the refusal rows create() throws before the cast is
// reached.
Reader nonEmptyReader()
{
    return [](TLstream& s) -> QSharedPointer<RVLModel> {
        const QSharedPointer<an::TLNonEmptyAnonymousUser> user =
            an::TLNonEmptyAnonymousUser::create(s);
        return qSharedPointerDynamicCast<RVLModel>(user);
    };
}

using Map = tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>>;

// The values are mirrored in kChatHead, kChatValueHead and kChatWords: id 1, empty title,
// field-less photo, role and state, then 2 participants and version 3. A change here needs the
// same change in those three.
QSharedPointer<an::TL_anonymousChatInPrivate> inPrivate()
{
    return QSharedPointer<an::TL_anonymousChatInPrivate>::create(
        Q_UINT64_C(1), TLstring(), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<an::TL_anonymousChatStateNormal>::create(), 2, 3);
}

// Starts with the same seven values as inPrivate() and appends the fields of a private group. The
// two tokens are parameters so that the golden row can use empty ones and the secrets test real
// text. The metadata is an empty map.
QSharedPointer<an::TL_anonymousChatGroupPrivate> groupPrivate(const TLstring& token,
                                                              const TLstring& callToken)
{
    return QSharedPointer<an::TL_anonymousChatGroupPrivate>::create(
        Q_UINT64_C(1), TLstring(), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<an::TL_anonymousChatStateNormal>::create(), 2, 3, token,
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), true, callToken,
        Map());
}

// The public group has an alias, left empty here, where the private one has its token, and no flag
// for invitation tokens. The metadata is a parameter because one row needs an entry in it.
QSharedPointer<an::TL_anonymousChatGroupPublic> groupPublic(const Map& metaData,
                                                            const TLstring& callToken)
{
    return QSharedPointer<an::TL_anonymousChatGroupPublic>::create(
        Q_UINT64_C(1), TLstring(), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<an::TL_anonymousChatStateNormal>::create(), 2, 3, TLstring(),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), callToken, metaData);
}

// Text shared by the chat rows. Photo, role and state have no fields and print nothing after their
// equals signs.
const QString kChatHead = QStringLiteral(
    "\t[id] = 1\n\t[title] = \"\"\n\t[photo] = \n\t[role] = \n\t[state] = \n"
    "\t[participantsCount] = 2\n\t[version] = 3");
// The first two words are the 64-bit id and the third is the empty title. The three field-less
// objects print as empty parts, which leaves four blanks in a row before the participant count.
const QString kChatValueHead = QStringLiteral("00000001 00000000 00000000    00000002 00000003");
// A map prints its type id and a pair of braces even when it is empty, so the text is not blank.
const QString kEmptyMap = QStringLiteral("\n\t{typeid = 0x2dc6d526}\n\t{\n\n\t}");
// The same seven fields as words: 1 and 0 for the id, 0 for the title, the ids of photo, role and
// state, then 2 and 3. That makes eight words, because the id takes two.
const QList<quint32> kChatWords = {1, 0, 0, 0x2890f9a0, 0x9333bf80, 0x543bc43f, 2, 3};

// Puts the chat's type id in front of the shared words and its special fields behind them. The
// tail therefore starts at word 9, which the cursors in the refusal rows build on.
QList<quint32> chatWords(quint32 id, const QList<quint32>& tail)
{
    return QList<quint32>{id} + kChatWords + tail;
}

}  // namespace

// The non-empty user interface is a class of its own, outside the models.
static_assert(std::is_polymorphic_v<an::TLNonEmptyAnonymousUser>);
// This is the reason for nonEmptyReader(): no plain conversion leads from the interface to a
// model, just a cast on the live object.
static_assert(!std::is_base_of_v<RVLModel, an::TLNonEmptyAnonymousUser>);
// The two users with a name implement the interface and the empty user does not. Code that holds
// the interface can thus rely on an id and a name.
static_assert(std::is_base_of_v<an::TLNonEmptyAnonymousUser, an::TL_anonymousUser>);
static_assert(std::is_base_of_v<an::TLNonEmptyAnonymousUser, an::TL_anonymousUserSelf>);
static_assert(!std::is_base_of_v<an::TLNonEmptyAnonymousUser, an::TL_anonymousUserEmpty>);
// Both accessors return by value. declval gives a reference to call them on without an object
// having to be created.
static_assert(
    std::is_same_v<decltype(std::declval<an::TLNonEmptyAnonymousUser&>().id()), tl::core::TLlong>);
static_assert(std::is_same_v<decltype(std::declval<an::TLNonEmptyAnonymousUser&>().name()),
                             tl::core::TLstring>);

// Covers the anonymous types from three sides: fixed words and texts, refused input, and the
// behaviour of objects that were read, such as the constructor queries, the shared name and the
// redacted tokens.
class AnonymousTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        // The columns are declared here in full, and encodings() fetches them by the same five
        // names.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader user = reader<an::TLAnonymousUser>();
        // 4294967301 is 2 to the power of 32 plus 5, so the words are 5 and 1. An id below that
        // limit would not show a lost or swapped high word.
        QTest::newRow("anonymousUserEmpty 4294967301") << Maker([] {
            return QSharedPointer<an::TL_anonymousUserEmpty>::create(Q_UINT64_C(4294967301));
        }) << user << QList<quint32>{0x9f13424c, 5, 1} << QStringLiteral("\t[id] = 4294967301")
                                                       << QStringLiteral("00000005 00000001");
        // A small id keeps its full width: 3 is followed by the high word 0.
        QTest::newRow("anonymousUserSelfEmpty 3")
            << Maker([] { return QSharedPointer<an::TL_anonymousUserSelfEmpty>::create(3); })
            << user << QList<quint32>{0xe55fa229, 3, 0} << QStringLiteral("\t[id] = 3")
            << QStringLiteral("00000003 00000000");
        // The id's two words come before the name, whose three letters and length byte share one
        // word.
        QTest::newRow("anonymousUserSelf 7 abc") << Maker([] {
            return QSharedPointer<an::TL_anonymousUserSelf>::create(7, TLstring("abc"));
        }) << user << QList<quint32>{0xdab6063a, 7, 0, kAbc}
                                                 << QStringLiteral("\t[id] = 7\n\t[name] = \"abc\"")
                                                 << QStringLiteral("00000007 00000000 63626103");
        // The fourth letter no longer fits beside the length byte. The first word is 0x63626104,
        // with length 4 and the letters abc, and the second holds the d and three zero bytes.
        QTest::newRow("anonymousUserSelf four letters")
            << Maker([] {
                   return QSharedPointer<an::TL_anonymousUserSelf>::create(7, TLstring("abcd"));
               })
            << user << QList<quint32>{0xdab6063a, 7, 0, 0x63626104, 0x00000064}
            << QStringLiteral("\t[id] = 7\n\t[name] = \"abcd\"")
            << QStringLiteral("00000007 00000000 63626104 00000064");
        // The field-less account type prints empty: the value ends in a blank.
        QTest::newRow("anonymousUser regular")
            << Maker([] {
                   return QSharedPointer<an::TL_anonymousUser>::create(
                       1, TLstring(), QSharedPointer<tl::TL_accountTypeRegular>::create());
               })
            << user << QList<quint32>{0x794c0d15, 1, 0, 0, 0x9036aa9a}
            << QStringLiteral("\t[id] = 1\n\t[name] = \"\"\n\t[accountType] = ")
            << QStringLiteral("00000001 00000000 00000000 ");

        const Reader participant = reader<an::TLAnonymousConversationParticipant>();
        // The participant id is an object and not a number: its own type id comes first, then the
        // 64-bit 9. The role is a bare id, which prints nothing and leaves the blank at the end of
        // the value.
        QTest::newRow("participantTemp self 9 creator")
            << Maker([] {
                   return QSharedPointer<an::TL_anonymousConversationParticipantTemp>::create(
                       QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(9),
                       QSharedPointer<tl::TL_roleCreator>::create());
               })
            << participant << QList<quint32>{0xd5c70bf4, 0xfd77ea00, 9, 0, 0x83b241ea}
            << QStringLiteral("\t[participantId] = \t[anonUserId] = 9\n\t[role] = ")
            << QStringLiteral("00000009 00000000 ");
        // The layout is that of the row above with other ids for the participant and for the kind
        // of its id. The printed texts have the same shape, so the type ids are what separates the
        // two.
        QTest::newRow("participant 2 admin")
            << Maker([] {
                   return QSharedPointer<an::TL_anonymousConversationParticipant>::create(
                       QSharedPointer<tl::TL_anonymousParticipantId>::create(2),
                       QSharedPointer<tl::TL_roleAdmin>::create());
               })
            << participant << QList<quint32>{0xffad14d7, 0xe35a700f, 2, 0, 0x3333420c}
            << QStringLiteral("\t[participantId] = \t[anonUserId] = 2\n\t[role] = ")
            << QStringLiteral("00000002 00000000 ");

        const Reader state = reader<an::TLAnonymousChatState>();
        // A state has no fields, so its id is the whole object and the two states differ in that
        // word alone.
        QTest::newRow("stateNormal")
            << Maker([] { return QSharedPointer<an::TL_anonymousChatStateNormal>::create(); })
            << state << QList<quint32>{0x543bc43f} << QString() << QString();
        QTest::newRow("stateSuspended")
            << Maker([] { return QSharedPointer<an::TL_anonymousChatStateSuspended>::create(); })
            << state << QList<quint32>{0x7adfdd27} << QString() << QString();

        const Reader chat = reader<an::TLAnonymousChat>();
        // An empty chat keeps its id and nothing else. In the value 12 appears in hexadecimal, as
        // 0000000c.
        QTest::newRow("chatEmpty 12")
            << Maker([] { return QSharedPointer<an::TL_anonymousChatEmpty>::create(12); }) << chat
            << QList<quint32>{0x93b731d1, 12, 0} << QStringLiteral("\t[id] = 12")
            << QStringLiteral("0000000c 00000000");
        // This chat has no fields beyond the shared ones: the type id and eight words make nine,
        // or 36 bytes.
        QTest::newRow("chatInPrivate 36 bytes")
            << Maker([] { return inPrivate(); }) << chat << chatWords(0x247297a5, {}) << kChatHead
            << kChatValueHead;
        // The tail is the empty token, the write policy's id, the Bool for true, the empty call
        // token, the map id and its count 0. With the nine words before it that makes 15 words, or
        // 60 bytes. Both tokens print as redacted although they are empty, and the field-less
        // policy leaves the double blank in the value.
        QTest::newRow("chatGroupPrivate 60 bytes")
            << Maker([] { return groupPrivate(TLstring(), TLstring()); }) << chat
            << chatWords(0x28245698, {0, 0xd9778586, 0x997275b5, 0, 0x2dc6d526, 0})
            << kChatHead +
                   QStringLiteral(
                       "\n\t[token] = <redacted>\n\t[regularWritePolicy] = "
                       "\n\t[invitationTokenEnabled] = true"
                       "\n\t[callInvitationToken] = <redacted>\n\t[metaData] = ") +
                   kEmptyMap
            << kChatValueHead +
                   QStringLiteral(" <redacted>  997275b5 <redacted> 2dc6d526 00000000");
        // The tail is one word shorter than that of the private group, as the Bool is missing: 14
        // words, 56 bytes. The alias prints openly, while the call token is redacted.
        QTest::newRow("chatGroupPublic 56 bytes")
            << Maker([] { return groupPublic(Map(), TLstring()); }) << chat
            << chatWords(0xa7f39fbe, {0, 0xd9778586, 0, 0x2dc6d526, 0})
            << kChatHead +
                   QStringLiteral(
                       "\n\t[alias] = \"\"\n\t[regularWritePolicy] = "
                       "\n\t[callInvitationToken] = <redacted>\n\t[metaData] = ") +
                   kEmptyMap
            << kChatValueHead + QStringLiteral(" 00000000  <redacted> 2dc6d526 00000000");
        // One entry adds its key and value to the map, two words, so 56 bytes become 64. The
        // string k is 0x00006b01: length 1, the letter, two zero bytes. The count changes from 0
        // to 1, and the text gains a line between the braces.
        QTest::newRow("chatGroupPublic one metadata entry 64 bytes")
            << Maker([] {
                   Map meta;
                   meta.insert(TLstring("k"), TLstring("v"));
                   return groupPublic(meta, TLstring());
               })
            << chat
            << chatWords(0xa7f39fbe, {0, 0xd9778586, 0, 0x2dc6d526, 1, 0x00006b01, 0x00007601})
            << kChatHead + QStringLiteral(
                               "\n\t[alias] = \"\"\n\t[regularWritePolicy] = "
                               "\n\t[callInvitationToken] = <redacted>\n\t[metaData] = "
                               "\n\t{typeid = 0x2dc6d526}\n\t{\n\"k\" -> \"v\"\n\t}")
            << kChatValueHead +
                   QStringLiteral(" 00000000  <redacted> 2dc6d526 00000001 00006b01 00007601");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // The object, its words and both printed forms are checked together, so a row describes
        // one constructor completely.
        checkGoldenTexts(make, read, wire, text, value);
    }

    // Each create refuses with its own location, leaving the cursor on the id;
    // a failure inside a field ends the whole read.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The id is a valid one, but for a chat. A factory accepts the ids of its own type and no
        // others, however similar the fields behind them are.
        QTest::newRow("empty chat to TLAnonymousUser")
            << reader<an::TLAnonymousUser>() << QList<quint32>{0x93b731d1, 12, 0}
            << QStringLiteral("TLAnonymousUser::create : [bad type id : 0x93b731d1]") << 0;
        // TLAnonymousUser accepts this id; the narrower factory does not, because an empty user
        // has no name to offer. The next row says the same of the empty self.
        QTest::newRow("anonymousUserEmpty to TLNonEmptyAnonymousUser")
            << nonEmptyReader() << QList<quint32>{0x9f13424c, 1, 0}
            << QStringLiteral("TLNonEmptyAnonymousUser::create : [bad type id : 0x9f13424c]") << 0;
        QTest::newRow("anonymousUserSelfEmpty to TLNonEmptyAnonymousUser")
            << nonEmptyReader() << QList<quint32>{0xe55fa229, 1, 0}
            << QStringLiteral("TLNonEmptyAnonymousUser::create : [bad type id : 0xe55fa229]") << 0;
        QTest::newRow("state to TLAnonymousChat")
            << reader<an::TLAnonymousChat>() << QList<quint32>{0x543bc43f}
            << QStringLiteral("TLAnonymousChat::create : [bad type id : 0x543bc43f]") << 0;
        QTest::newRow("empty chat to TLAnonymousChatState")
            << reader<an::TLAnonymousChatState>() << QList<quint32>{0x93b731d1, 12, 0}
            << QStringLiteral("TLAnonymousChatState::create : [bad type id : 0x93b731d1]") << 0;
        QTest::newRow("user to TLAnonymousConversationParticipant")
            << reader<an::TLAnonymousConversationParticipant>()
            << QList<quint32>{0x794c0d15, 1, 0, 0, 0x9036aa9a}
            << QStringLiteral(
                   "TLAnonymousConversationParticipant::create : [bad type id : 0x794c0d15]")
            << 0;
        // Nine shared words, the token, the policy id and the Bool make 12. The cursor is behind
        // the 0 because TLBool consumes its word before refusing it.
        QTest::newRow("invitationTokenEnabled 0")
            << reader<an::TLAnonymousChat>()
            << chatWords(0x28245698, {0, 0xd9778586, 0, 0, 0x2dc6d526, 0})
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 12;
        // The wrong id is the one that the participant lists below use for a vector. A boxed type
        // also takes its id before comparing, so the cursor is 13: nine words, then the alias, the
        // policy, the call token and the id itself.
        QTest::newRow("metaData without the map id")
            << reader<an::TLAnonymousChat>()
            << chatWords(0xa7f39fbe, {0, 0xd9778586, 0, 0x1cb5c415, 0})
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, "
                   "bad id: 0x1cb5c415)]")
            << 13;
        // The last word is the id that a creator role has in the participant rows. The type id,
        // the two id words and the name are consumed; the refused id is not, so the cursor is 4.
        QTest::newRow("anonymousUser with an unknown account type")
            << reader<an::TLAnonymousUser>() << QList<quint32>{0x794c0d15, 1, 0, 0, 0x83b241ea}
            << QStringLiteral("TLAccountType::create : [bad type id : 0x83b241ea]") << 4;
        // The low word of the id is read and the high word is missing, which is reported by the
        // stream and not by the factory.
        QTest::newRow("anonymousUserSelf cut in its id")
            << reader<an::TLAnonymousUser>() << QList<quint32>{0xdab6063a, 7}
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

    void participantLists_data()
    {
        // A row sets either a count or an error text. An empty text means that the read has to
        // succeed.
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("what");

        QTest::newRow("empty") << QList<quint32>{0x1cb5c415, 0} << 0 << QString();
        // The list has its id and the count 2, then two participants of five words each, 12 words
        // in all. They have different constructors, so the vector has to choose the class for each
        // item.
        QTest::newRow("two") << QList<quint32>{0x1cb5c415, 2, 0xffad14d7, 0xe35a700f,
                                               4,          0, 0x9333bf80, 0xd5c70bf4,
                                               0xfd77ea00, 9, 0,          0x83b241ea}
                             << 2 << QString();
        // The first participant is good and the second is a user. The count of -1 is a filler: the
        // read throws before a count is compared.
        QTest::newRow("a user among the participants")
            << QList<quint32>{0x1cb5c415, 2,          0xffad14d7, 0xe35a700f, 4, 0,
                              0x9333bf80, 0x794c0d15, 1,          0,          0, 0x9036aa9a}
            << -1
            << QStringLiteral(
                   "TLAnonymousConversationParticipant::create : [bad type id : 0x794c0d15]");
    }

    void participantLists()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(int, count);
        QFETCH(QString, what);

        TLstream stream = streamOf(wire);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<an::TLAnonymousConversationParticipant>> list;
        // Both outcomes are checked on one path. A read that should have failed stops at the first
        // check, since its text is not empty, and a read that should have worked but throws
        // compares its message with an empty text.
        try {
            list.fromStream(stream);
            QVERIFY2(what.isEmpty(), "read succeeded");
            QCOMPARE(list.size(), count);
            // The cursor at the end of the words shows that the items took exactly what belongs to
            // them.
            QCOMPARE(stream.readCursor(), wire.size());
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    // The constructor queries answer the object itself for its own constructor.
    void queries()
    {
        // The last word makes this a business account, which the nested query at the end of this
        // block confirms.
        TLstream stream = streamOf({0x794c0d15, 1, 0, 0, 0xf09fc173});
        const QSharedPointer<an::TLAnonymousUser> user = an::TLAnonymousUser::create(stream);
        QVERIFY(!user->asAnonymousUserEmpty());
        QVERIFY(!user->asAnonymousUserSelfEmpty());
        // The two pointers have different static types, so they are compared as plain addresses.
        // Equal addresses mean that the query returns the object and not a copy. This also needs
        // the TLAnonymousUser part to lie at the start of the object, which has the interface as a
        // further base.
        QCOMPARE(static_cast<void*>(user->asAnonymousUser()), static_cast<void*>(user.data()));
        QVERIFY(!user->asAnonymousUserSelf());
        QVERIFY(user->asAnonymousUser()->accountType->asAccountTypeBusiness());

        TLstream empty = streamOf({0x9f13424c, 1, 0});
        // The empty user is a TLAnonymousUser like the others, so callers have to ask for the
        // constructor before they use a name or an account type.
        const QSharedPointer<an::TLAnonymousUser> none = an::TLAnonymousUser::create(empty);
        QVERIFY(none->asAnonymousUserEmpty());
        QVERIFY(!none->asAnonymousUser());

        TLstream temp = streamOf({0xd5c70bf4, 0xfd77ea00, 9, 0, 0x83b241ea});
        // participantId and role are reached below without asking for the constructor first,
        // because the base class offers them for both kinds of participant.
        const auto participant = an::TLAnonymousConversationParticipant::create(temp);
        QVERIFY(participant->asAnonymousConversationParticipantTemp());
        QVERIFY(!participant->asAnonymousConversationParticipant());
        QVERIFY(participant->participantId->asAnonymousParticipantIdSelf());
        // The outer and the inner query are separate choices: the participant is the temporary
        // kind, and its id is the self kind, holding 9.
        QCOMPARE(participant->participantId->asAnonymousParticipantIdSelf()->anonUserId.value,
                 Q_UINT64_C(9));
        QVERIFY(participant->role->asRoleCreator());

        TLstream suspended = streamOf({0x7adfdd27});
        const auto state = an::TLAnonymousChatState::create(suspended);
        QVERIFY(!state->asAnonymousChatStateNormal());
        QVERIFY(state->asAnonymousChatStateSuspended());

        TLstream written;
        // The words come from the object itself this time, so the block also shows that what
        // inPrivate() writes is read back as the same constructor.
        inPrivate()->write(written);
        const auto chat = an::TLAnonymousChat::create(written);
        QVERIFY(!chat->asAnonymousChatEmpty());
        QVERIFY(chat->asAnonymousChatInPrivate());
        QVERIFY(!chat->asAnonymousChatGroupPrivate());
        QVERIFY(!chat->asAnonymousChatGroupPublic());
    }

    // The interface's own create, and a name that shares the object's text.
    void nonEmptyUser()
    {
        // The sentinel is a word behind the object. The cursor must stop at 4, after the type id,
        // two id words and the name, and leave it unread.
        TLstream stream = streamOf({0xdab6063a, 7, 0, kAbc, kSentinel});
        const QSharedPointer<an::TLNonEmptyAnonymousUser> user =
            an::TLNonEmptyAnonymousUser::create(stream);
        QCOMPARE(stream.readCursor(), 4);
        QCOMPARE(user->id().value, Q_UINT64_C(7));
        const TLstring name = user->name();
        // The text is reached through cdata() with the string's type id, which gives access to the
        // stored value.
        QCOMPARE(QString::fromStdString(name.cdata(TLstring::kTypeId)->value),
                 QStringLiteral("abc"));
        // The cast goes down from the interface to the concrete class, as the interface has no
        // constructor queries to ask. The pointer is owned by user and is valid as long as that
        // is.
        auto* self = dynamic_cast<an::TL_anonymousUserSelf*>(user.data());
        QVERIFY(self);
        // name() returns by value, yet both strings point to the same stored data. Equal texts
        // alone would not show this, so the addresses are compared.
        QCOMPARE(name.cdata(TLstring::kTypeId), self->name_.cdata(TLstring::kTypeId));

        TLstream other = streamOf({0x794c0d15, 5, 1, kAbc, 0x9036aa9a});
        const auto business = an::TLNonEmptyAnonymousUser::create(other);
        // The id words 5 and 1 give 4294967301, so the interface passes on the high word too.
        QCOMPARE(business->id().value, Q_UINT64_C(4294967301));
        QVERIFY(dynamic_cast<an::TL_anonymousUser*>(business.data()));
    }

    // Invitation tokens print redacted and travel unchanged.
    void secrets()
    {
        const TLstring token("inv-7f3a9c41-private");
        const TLstring callToken("call-b82e55d0-join");
        // valueString() prints fields as hexadecimal words, so a token could appear there without
        // its letters being readable. These are the forms to search for besides the plain text.
        const QString tokenHex = token.valueString();
        const QString callHex = callToken.valueString();

        // The private group carries both tokens and the public one just the call token. Both are
        // held as plain models, since printing and writing need no more than that.
        const QList<QSharedPointer<RVLModel>> chats = {groupPrivate(token, callToken),
                                                       groupPublic(Map(), callToken)};
        for (const QSharedPointer<RVLModel>& chat : chats) {
            // The two printed forms are produced separately, so each has to redact on its own.
            for (const QString& printed : {chat->toString(), chat->valueString()}) {
                QVERIFY(printed.contains(QStringLiteral("<redacted>")));
                // The plain texts searched for are the front parts of the tokens, so a token that
                // is printed cut off is found as well.
                for (const QString& secret : {QStringLiteral("inv-7f3a9c41"),
                                              QStringLiteral("call-b82e55d0"), tokenHex, callHex})
                    QVERIFY2(!printed.contains(secret), qPrintable(printed));
            }
            TLstream stream;
            chat->write(stream);
            // The size has to count the real token and not the printed marker, or it would
            // disagree with the words written.
            QCOMPARE(chat->byteSize(), stream.size() * 4);
            const auto back = an::TLAnonymousChat::create(stream);
            // One of the two queries answers, depending on which chat is being read back; the
            // other gives null and must not be followed. Both branches end in a C string, so the
            // conditional has one type, and the text is copied into the QString.
            const QString callText = back->asAnonymousChatGroupPrivate()
                                         ? back->asAnonymousChatGroupPrivate()
                                               ->callInvitationToken.cdata(TLstring::kTypeId)
                                               ->value.c_str()
                                         : back->asAnonymousChatGroupPublic()
                                               ->callInvitationToken.cdata(TLstring::kTypeId)
                                               ->value.c_str();
            QCOMPARE(callText, QStringLiteral("call-b82e55d0-join"));
        }
        // Reads the stored field directly: the marker belongs to the printed forms, and the object
        // keeps the token as it was given.
        const auto back = groupPrivate(token, callToken);
        QCOMPARE(QString::fromStdString(back->token.cdata(TLstring::kTypeId)->value),
                 QStringLiteral("inv-7f3a9c41-private"));
    }
};

// Runs without any application object, which is enough because nothing here needs an event loop.
QTEST_APPLESS_MAIN(AnonymousTest)
#include "tst_anonymous.moc"
