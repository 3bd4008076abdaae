// Users and what they carry: the seven user constructors and their shared
// accessors, status privacy, account kinds, contact links, bot records,
// profile information and the full user: exact words and texts, the user
// factories and the failures of decoding.

#include "tl/schema/bot/bot.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;
using Commands = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::bot::TLCommand>>;

namespace {

// The largest 64-bit value fills both words of an access hash with ones. Text that treated the
// hash as signed would print -1 where the rows expect 18446744073709551615.
constexpr quint64 kAllBits = Q_UINT64_C(0xffffffffffffffff);

// Constructor ids of userDeactivated, userSelf, userEmpty, userDeleted, userBot, userSystem and
// user, in that order. userFactories looks ids up here to decide what a model must derive from, so
// a new user constructor needs an entry here and a higher count at the end of that test.
const QList<quint32> kUserIds = {0x5ea4c3bb, 0x5a611771, 0x55bb490b, 0xb355c138,
                                 0x53b00d4a, 0x29f4b1dc, 0xf26087d8};
// The users that carry a `blocked` field: userDeleted, user and userDeactivated. Each id must also
// stand in kUserIds, because a blockable user is expected to pass as a plain user too.
const QList<quint32> kBlockableIds = {0xb355c138, 0xf26087d8, 0x5ea4c3bb};

// Builds a boxed vector, which writes its own id before the count: ints({5, 7}) goes out as
// 0x1cb5c415, 2, 5, 7. An empty list still takes two words, the id and a count of 0.
Ints ints(const QList<int>& values)
{
    Ints out;
    for (int v : values)
        out.append(v);
    return out;
}

// A fresh link on each call, with the flags in the order myContact, foreignContact, publicContact.
// Setting just the first makes a swap with either of the others visible in the words.
QSharedPointer<tl::contacts::TL_link> myContact()
{
    return QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(false),
                                                         TLBool(false));
}

// The object whose words are kFullUser; change the two together. The halves of the access hash
// differ so that their order shows: 0x0000000100000002 is written low word first, as 2 and then 1.
Maker fullUser()
{
    return make<tl::TL_user>(1, 2, TLstring("abc"), TLstring(""), TLstring(""),
                             Q_UINT64_C(0x0000000100000002), TLstring(""), TLstring(""),
                             obj<tl::TL_photoEmpty>(), obj<tl::TL_userStatusRecently>(),
                             myContact(), TLBool(true), obj<tl::TL_accountTypeBusiness>());
}

// The failure rows address this list by index: the hash is at 6 and 7, the photo at 10, the status
// at 11, the link id at 12 with its flags at 13 to 15, `blocked` at 16 and the account type at 17.
// Adding or moving a field shifts these positions and the cursors expected there.
const QList<quint32> kFullUser = {0xf26087d8, 1,     2,      kAbc,   0,          0,
                                  2,          1,     0,      0,      0x2890f9a0, 0x4cfb8314,
                                  0x7b7b1fd7, kTrue, kFalse, kFalse, kTrue,      0xf09fc173};

// Changes one word and drops what follows it, so the bad word is the last one: replaced(kFullUser,
// 12, w) keeps words 0 to 12, 13 in total. The list comes by value, which leaves the shared
// constant untouched. `at` must be a valid index of the list.
QList<quint32> replaced(QList<quint32> list, int at, quint32 word)
{
    list[at] = word;
    return list.mid(0, at + 1);
}

}  // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. A failed check returns from the slot at once,
// so later checks in the same row or loop do not run.
class UsersTest : public QObject {
    Q_OBJECT

private slots:
    // In `wire`, each object starts with its constructor id. `value` leaves out the id of the
    // object and of nested objects, but keeps the vector id 1cb5c415 and the ids that stand for
    // Bool values. A nested object without fields adds an empty string between separators, which
    // is why some expected values hold double spaces or end in one.
    void encodings_data()
    {
        // Rows must stream their cells in this column order and with exactly these types, and the
        // names must match the QFETCH calls in encodings().
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // Shared by the seven user rows: reading goes through the base type, so the leading id
        // alone has to select the right class.
        const Reader user = reader<tl::TLUser>();
        // The smallest user: two integers after the id, with no access hash and no names.
        QTest::newRow("userEmpty 5")
            << make<tl::TL_userEmpty>(5, 0) << user << QList<quint32>{0x55bb490b, 5, 0}
            << QStringLiteral("\t[id] = 5\n\t[organizationId] = 0")
            << QStringLiteral("00000005 00000000");
        // The hash of all ones takes two words, and `blocked` is written as the id of true,
        // 0x997275b5, not as 1.
        QTest::newRow("userDeleted")
            << make<tl::TL_userDeleted>(3, 1, kAllBits, TLstring("abc"), TLstring(""), TLBool(true))
            << user << QList<quint32>{0xb355c138, 3, 1, 0xffffffff, 0xffffffff, kAbc, 0, kTrue}
            << QStringLiteral(
                   "\t[id] = 3\n\t[organizationId] = 1\n"
                   "\t[accessHash] = 18446744073709551615\n\t[firstName] = \"abc\"\n"
                   "\t[lastName] = \"\"\n\t[blocked] = true")
            << QStringLiteral("00000003 00000001 ffffffff ffffffff 63626103 00000000 997275b5");
        // The deleted user with a photo before `blocked`.
        QTest::newRow("userDeactivated")
            << make<tl::TL_userDeactivated>(3, 1, kAllBits, TLstring("abc"), TLstring(""),
                                            obj<tl::TL_photoEmpty>(), TLBool(true))
            << user
            << QList<quint32>{0x5ea4c3bb, 3, 1, 0xffffffff, 0xffffffff, kAbc, 0, 0x2890f9a0, kTrue}
            << QStringLiteral(
                   "\t[id] = 3\n\t[organizationId] = 1\n"
                   "\t[accessHash] = 18446744073709551615\n\t[firstName] = \"abc\"\n"
                   "\t[lastName] = \"\"\n\t[photo] = \n\t[blocked] = true")
            << QStringLiteral("00000003 00000001 ffffffff ffffffff 63626103 00000000  997275b5");
        // The three spaces after the email in the value enclose two empty strings, for the photo
        // and the status. The link adds its three flags without its own id, then come `blocked`
        // and the empty account type, which leaves the trailing space. In the text, the link's
        // fields follow directly after "[link] = ".
        QTest::newRow("user") << fullUser() << user << kFullUser
                              << QStringLiteral(
                                     "\t[id] = 1\n\t[organizationId] = 2\n\t[firstName] = \"abc\"\n"
                                     "\t[lastName] = \"\"\n\t[username] = \"\"\n"
                                     "\t[accessHash] = 4294967298\n\t[phone] = \"\"\n"
                                     "\t[email] = \"\"\n\t[photo] = \n\t[status] = \n"
                                     "\t[link] = \t[myContact] = true\n\t[foreignContact] = false\n"
                                     "\t[publicContact] = false\n\t[blocked] = true\n"
                                     "\t[accountType] = ")
                              << QStringLiteral(
                                     "00000001 00000002 63626103 00000000 00000000 "
                                     "00000002 00000001 00000000 00000000   997275b5 "
                                     "bc799737 bc799737 997275b5 ");
        // Six empty strings: 4 + 12 + 6 x 4, then photo, status and privacy.
        QTest::newRow("userSelf")
            << make<tl::TL_userSelf>(1, 2, TLstring(""), TLstring(""), TLstring(""), TLstring(""),
                                     TLstring(""), obj<tl::TL_photoEmpty>(),
                                     obj<tl::TL_userStatusEmpty>(), TLBool(false), TLstring("abc"),
                                     obj<tl::TL_userStatusPrivacyForAll>())
            << user
            << QList<quint32>{0x5a611771, 1,          2,      0,    0,          0,          0, 0,
                              0x2890f9a0, 0x79030a28, kFalse, kAbc, 0x91b8d475, 0x1cb5c415, 0}
            << QStringLiteral(
                   "\t[id] = 1\n\t[organizationId] = 2\n\t[firstName] = \"\"\n"
                   "\t[lastName] = \"\"\n\t[username] = \"\"\n\t[phone] = \"\"\n"
                   "\t[email] = \"\"\n\t[photo] = \n\t[status] = \n"
                   "\t[inactive] = false\n\t[organizationToken] = <redacted>\n"
                   "\t[statusPrivacy] = \t[except] = ") +
                   kEmptyVector
            << QStringLiteral(
                   "00000001 00000002 00000000 00000000 00000000 00000000 00000000   "
                   "bc799737 <redacted> 1cb5c415 00000000");
        // The alias comes before the first name, and the two differ ("abc" and "ab") so that an
        // exchange of the fields would change words 5 and 6. The default bot info contributes its
        // id, two empty strings and an empty command vector, five words, before the state.
        QTest::newRow("userBot")
            << make<tl::TL_userBot>(9, 2, Q_UINT64_C(0), TLstring("abc"), TLstring("ab"),
                                    TLstring(""), obj<tl::TL_photoEmpty>(),
                                    obj<tl::bot::TL_botInfo>(), obj<tl::bot::TL_botStateStarted>(),
                                    TLBool(true))
            << user
            << QList<quint32>{0x53b00d4a, 9,          2, 0, 0,          kAbc, kAb,        0,
                              0x2890f9a0, 0x734f566e, 0, 0, 0x1cb5c415, 0,    0x0e5f9685, kTrue}
            << QStringLiteral(
                   "\t[id] = 9\n\t[organizationId] = 2\n\t[accessHash] = 0\n"
                   "\t[alias] = \"abc\"\n\t[firstName] = \"ab\"\n\t[lastName] = \"\"\n"
                   "\t[photo] = \n\t[info] = \t[about] = \"\"\n\t[description] = \"\"\n"
                   "\t[supportedCommands] = ") +
                   kEmptyVector + QStringLiteral("\n\t[state] = \n\t[featured] = true")
            << QStringLiteral(
                   "00000009 00000002 00000000 00000000 63626103 00626102 00000000  "
                   "00000000 00000000 1cb5c415 00000000  997275b5");
        // This user has no status, link or `blocked`. The hash 5 fits in one word but still takes
        // two, 5 and 0.
        QTest::newRow("userSystem")
            << make<tl::TL_userSystem>(1, 0, TLstring("abc"), TLstring(""), TLstring(""),
                                       Q_UINT64_C(5), obj<tl::TL_photoEmpty>())
            << user << QList<quint32>{0x29f4b1dc, 1, 0, kAbc, 0, 0, 5, 0, 0x2890f9a0}
            << QStringLiteral(
                   "\t[id] = 1\n\t[organizationId] = 0\n\t[firstName] = \"abc\"\n"
                   "\t[lastName] = \"\"\n\t[username] = \"\"\n\t[accessHash] = 5\n"
                   "\t[photo] = ")
            << QStringLiteral("00000001 00000000 63626103 00000000 00000000 00000005 00000000 ");

        // The three privacy constructors share one layout, an id and the vector of exceptions, so
        // the id alone tells them apart.
        const Reader privacy = reader<tl::TLUserStatusPrivacy>();
        QTest::newRow("userStatusPrivacyForAll []")
            << make<tl::TL_userStatusPrivacyForAll>(ints({})) << privacy
            << QList<quint32>{0x91b8d475, 0x1cb5c415, 0}
            << QStringLiteral("\t[except] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        // Two items show the separator of the vector text: a space, a comma and a space, then a
        // new line and a tab before the next item. The `+` binds tighter than `<<`, so the pieces
        // are joined before they enter the table as one cell.
        QTest::newRow("userStatusPrivacyForContacts [5, 7]")
            << make<tl::TL_userStatusPrivacyForContacts>(ints({5, 7})) << privacy
            << QList<quint32>{0x88726432, 0x1cb5c415, 2, 5, 7}
            << QStringLiteral("\t[except] = ") + kVectorHead +
                   QStringLiteral("2\n\t{\n5 , \n\t7\n\t}")
            << QStringLiteral("1cb5c415 00000002 00000005 00000007");
        // Items are signed 32-bit numbers: -3 is written as 0xfffffffd, which is 2^32 - 3, and
        // must come back in the text as -3 rather than 4294967293.
        QTest::newRow("userStatusPrivacyForNobody [-3]")
            << make<tl::TL_userStatusPrivacyForNobody>(ints({-3})) << privacy
            << QList<quint32>{0xcb270150, 0x1cb5c415, 1, 0xfffffffd}
            << QStringLiteral("\t[except] = ") + kVectorHead + QStringLiteral("1\n\t{\n-3\n\t}")
            << QStringLiteral("1cb5c415 00000001 fffffffd");
        // A constructor without fields is just its id on the wire, and has an empty text and an
        // empty value. The id is therefore the whole difference between the two account types.
        QTest::newRow("accountTypeRegular")
            << make<tl::TL_accountTypeRegular>() << reader<tl::TLAccountType>()
            << QList<quint32>{0x9036aa9a} << QString() << QString();
        QTest::newRow("accountTypeBusiness")
            << make<tl::TL_accountTypeBusiness>() << reader<tl::TLAccountType>()
            << QList<quint32>{0xf09fc173} << QString() << QString();

        // Genders have no fields either, so the three rows pin the ids that the info rows below
        // nest.
        const Reader gender = reader<tl::TLGender>();
        QTest::newRow("genderMale") << make<tl::TL_genderMale>() << gender
                                    << QList<quint32>{0xb642675c} << QString() << QString();
        QTest::newRow("genderFemale") << make<tl::TL_genderFemale>() << gender
                                      << QList<quint32>{0xdb0565e3} << QString() << QString();
        QTest::newRow("genderNotSpecified") << make<tl::TL_genderNotSpecified>() << gender
                                            << QList<quint32>{0x6166753a} << QString() << QString();
        QTest::newRow("userInfoEmpty") << make<tl::TL_userInfoEmpty>() << reader<tl::TLUserInfo>()
                                       << QList<quint32>{0x592289cc} << QString() << QString();
        // Seven empty strings and two field-less objects: 40 bytes.
        const TLstring e("");
        // Gender and birthday are objects, so even without fields each puts its id between the
        // strings, at words 3 and 4. The value omits both, which leaves the three spaces after the
        // second string.
        QTest::newRow("userInfo empty texts")
            << make<tl::TL_userInfo>(e, e, obj<tl::TL_genderNotSpecified>(),
                                     obj<tl::TL_dateTimeEmpty>(), e, e, e, e, e)
            << reader<tl::TLUserInfo>()
            << QList<quint32>{0x14493d8b, 0, 0, 0x6166753a, 0x975a320d, 0, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[realFirstName] = \"\"\n\t[realLastName] = \"\"\n\t[gender] = \n"
                   "\t[birthday] = \n\t[country] = \"\"\n\t[email] = \"\"\n"
                   "\t[about] = \"\"\n\t[title] = \"\"\n\t[organization] = \"\"")
            << QStringLiteral("00000000 00000000   00000000 00000000 00000000 00000000 00000000");
        // Nine fields in the same order as userInfo, under another id. The birthday now has a
        // field, so the wire gains a word after its id: 86400, shown as 00015180 in the value.
        // With text in the first and last fields, a shift anywhere between them would show.
        QTest::newRow("inputUserInfo")
            << make<tl::TL_inputUserInfo>(
                   TLstring("abc"), e, obj<tl::TL_genderMale>(),
                   QSharedPointer<tl::TLDateTime>(QSharedPointer<tl::TL_dateTime>::create(86400)),
                   e, e, e, e, TLstring("ab"))
            << reader<tl::TLInputUserInfo>()
            << QList<quint32>{0x04547696, kAbc, 0, 0xb642675c, 0xa73f9ba1, 86400,
                              0,          0,    0, 0,          0,          kAb}
            << QStringLiteral(
                   "\t[realFirstName] = \"abc\"\n\t[realLastName] = \"\"\n"
                   "\t[gender] = \n\t[birthday] = \t[timestamp] = 86400\n"
                   "\t[country] = \"\"\n\t[email] = \"\"\n\t[about] = \"\"\n"
                   "\t[title] = \"\"\n\t[organization] = \"ab\"")
            << QStringLiteral(
                   "63626103 00000000  00015180 00000000 00000000 00000000 00000000 "
                   "00000000 00626102");
        // A user nested in another object keeps its constructor id, 0x55bb490b, so the reader can
        // pick the class from it. The user's text is set inline after "[user] = ", and the value
        // ends in a space because the empty info adds nothing.
        QTest::newRow("userFull")
            << make<tl::TL_userFull>(
                   QSharedPointer<tl::TLUser>(QSharedPointer<tl::TL_userEmpty>::create(5, 0)),
                   obj<tl::TL_userInfoEmpty>())
            << reader<tl::TLUserFull>() << QList<quint32>{0xbb620eeb, 0x55bb490b, 5, 0, 0x592289cc}
            << QStringLiteral("\t[user] = \t[id] = 5\n\t[organizationId] = 0\n\t[info] = ")
            << QStringLiteral("00000005 00000000 ");

        // The lambda turns the link into a pointer to the model base, the type that a Maker
        // returns, and builds a new link whenever it is called.
        QTest::newRow("link myContact")
            << Maker([] { return QSharedPointer<RVLModel>(myContact()); })
            << reader<tl::contacts::TLLink>() << QList<quint32>{0x7b7b1fd7, kTrue, kFalse, kFalse}
            << QStringLiteral(
                   "\t[myContact] = true\n\t[foreignContact] = false\n"
                   "\t[publicContact] = false")
            << QStringLiteral("997275b5 bc799737 bc799737");
        QTest::newRow("botStateStarted")
            << make<tl::bot::TL_botStateStarted>() << reader<tl::bot::TLBotState>()
            << QList<quint32>{0x0e5f9685} << QString() << QString();
        QTest::newRow("botStateStopped")
            << make<tl::bot::TL_botStateStopped>() << reader<tl::bot::TLBotState>()
            << QList<quint32>{0xdd58b882} << QString() << QString();
        // A default command has both strings present and empty, so it still writes two words after
        // its id.
        QTest::newRow("command default")
            << make<tl::bot::TL_command>() << reader<tl::bot::TLCommand>()
            << QList<quint32>{0x7464bce3, 0, 0}
            << QStringLiteral("\t[command] = \"\"\n\t[description] = \"\"")
            << QStringLiteral("00000000 00000000");
        // An unset command list is not left out: it goes on the wire as the vector id and a count
        // of 0.
        QTest::newRow("botInfo default")
            << make<tl::bot::TL_botInfo>() << reader<tl::bot::TLBotInfo>()
            << QList<quint32>{0x734f566e, 0, 0, 0x1cb5c415, 0}
            << QStringLiteral(
                   "\t[about] = \"\"\n\t[description] = \"\"\n\t[supportedCommands] = ") +
                   kEmptyVector
            << QStringLiteral("00000000 00000000 1cb5c415 00000000");
        // The vector holds pointers to the base type, so each command is written with its own id
        // 0x7464bce3 after the count. In the value that id is missing, while the vector id before
        // the count stays.
        Commands one;
        one.append(QSharedPointer<tl::bot::TL_command>::create(TLstring("abc"), e));
        QTest::newRow("botInfo one command")
            << make<tl::bot::TL_botInfo>(e, e, one) << reader<tl::bot::TLBotInfo>()
            << QList<quint32>{0x734f566e, 0, 0, 0x1cb5c415, 1, 0x7464bce3, kAbc, 0}
            << QStringLiteral(
                   "\t[about] = \"\"\n\t[description] = \"\"\n\t[supportedCommands] = ") +
                   kVectorHead +
                   QStringLiteral("1\n\t{\n\t[command] = \"abc\"\n\t[description] = \"\"\n\t}")
            << QStringLiteral("00000000 00000000 1cb5c415 00000001 63626103 00000000");
    }

    // Runs for one row at a time. QFETCH declares a local variable named after the column, and a
    // name or type that differs from the table fails the test.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    // `what` is the exact exception text and `cursor` the word position where reading stopped. The
    // position depends on who refuses: a create() leaves the bad id unread, while Bool and boxed
    // vector readers have already passed the bad word.
    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader user = reader<tl::TLUser>();
        // Zero is no constructor id. The cursor stays at 0, so the caller still has the stream at
        // the refused word.
        QTest::newRow("zero to TLUser")
            << user << QList<quint32>{0, 0, 0}
            << QStringLiteral("TLUser::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("user info to TLUser")
            << user << QList<quint32>{0x592289cc}
            << QStringLiteral("TLUser::create : [bad type id : 0x592289cc]") << 0;
        // Here create() looks at the next word by index, so an empty stream fails in operator[]
        // and not in operator>>, which reports missing fields as in the next row.
        QTest::newRow("TLUser at the end")
            << user << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        // The id and the 5 are consumed before the missing field is noticed, so the cursor stands
        // at 2, the end of the stream.
        QTest::newRow("userEmpty without organizationId")
            << user << QList<quint32>{0x55bb490b, 5}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 2;
        // Words 0 to 11 are sound, so reading gets as far as the link. The error names TLLink and
        // not TLUser, and the cursor rests on the bad id at 12.
        QTest::newRow("link of another id")
            << user << replaced(kFullUser, 12, 0x12345678)
            << QStringLiteral("TLLink::create : [bad type id : 0x12345678]") << 12;
        // A Bool is one of two ids, so a plain 1 is refused. The bad word is at 16 but the cursor
        // is 17, as the Bool reader takes the word before judging it.
        QTest::newRow("blocked neither Bool")
            << user << replaced(kFullUser, 16, 1)
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 17;
        // The cursor is 17 as in the row above, for another reason: here the bad word itself is at
        // 17 and remains unread.
        QTest::newRow("account type of another id")
            << user << replaced(kFullUser, 17, 0x9306ea00)
            << QStringLiteral("TLAccountType::create : [bad type id : 0x9306ea00]") << 17;
        // The id of a command is valid in the schema but not as a bot state. The 14 words before
        // it, 0 to 13, are the user's fields up to the empty command vector.
        QTest::newRow("bot state of a command")
            << user << QList<quint32>{0x53b00d4a, 9,          2, 0, 0,          kAbc, kAb,       0,
                                      0x2890f9a0, 0x734f566e, 0, 0, 0x1cb5c415, 0,    0x7464bce3}
            << QStringLiteral("TLBotState::create : [bad type id : 0x7464bce3]") << 14;
        QTest::newRow("command to TLBotState")
            << reader<tl::bot::TLBotState>() << QList<quint32>{0x7464bce3, 0, 0}
            << QStringLiteral("TLBotState::create : [bad type id : 0x7464bce3]") << 0;
        QTest::newRow("command to TLBotInfo")
            << reader<tl::bot::TLBotInfo>() << QList<quint32>{0x7464bce3, 0, 0}
            << QStringLiteral("TLBotInfo::create : [bad type id : 0x7464bce3]") << 0;
        // The count of 1 has been read and accepted at word 4, so the refusal comes from the
        // element's own factory, at word 5.
        QTest::newRow("bot state in the commands")
            << reader<tl::bot::TLBotInfo>()
            << QList<quint32>{0x734f566e, 0, 0, 0x1cb5c415, 1, 0x0e5f9685}
            << QStringLiteral("TLCommand::create : [bad type id : 0x0e5f9685]") << 5;
        // Zero does not mean false; false has its own id. The first flag is at 1 and the bad one
        // at 2, so the cursor ends at 3.
        QTest::newRow("link flag neither Bool")
            << reader<tl::contacts::TLLink>() << QList<quint32>{0x7b7b1fd7, kTrue, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 3;

        const Reader privacy = reader<tl::TLUserStatusPrivacy>();
        // The vector id is read and then compared, which puts the cursor at 2, behind the wrong
        // word. The message gives both the expected and the found id.
        QTest::newRow("except without the vector id")
            << privacy << QList<quint32>{0x91b8d475, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 2;
        // The count is signed, so 0xffffffff is -1. It is refused right after being read, at
        // cursor 3.
        QTest::newRow("except with a negative count")
            << privacy << QList<quint32>{0x91b8d475, 0x1cb5c415, 0xffffffff}
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 3;
        // Two items are announced and one word is left. The count is checked against what remains
        // before any item is read, so the cursor is 3 and the 5 is untouched.
        QTest::newRow("except ending early")
            << privacy << QList<quint32>{0x88726432, 0x1cb5c415, 2, 5}
            << QStringLiteral("TLvector::fromStream : [items count > available]") << 3;
        QTest::newRow("account type to TLUserStatusPrivacy")
            << privacy << QList<quint32>{0x9036aa9a}
            << QStringLiteral("TLUserStatusPrivacy::create : [bad type id : 0x9036aa9a]") << 0;
        QTest::newRow("zero to TLAccountType")
            << reader<tl::TLAccountType>() << QList<quint32>{0}
            << QStringLiteral("TLAccountType::create : [bad type id : 0x00000000]") << 0;

        // Both info types have the same nine fields, so only the id keeps one from being read as
        // the other. This row and the next check that in both directions.
        QTest::newRow("input user info to TLUserInfo")
            << reader<tl::TLUserInfo>() << QList<quint32>{0x04547696, 0}
            << QStringLiteral("TLUserInfo::create : [bad type id : 0x04547696]") << 0;
        QTest::newRow("user info to TLInputUserInfo")
            << reader<tl::TLInputUserInfo>() << QList<quint32>{0x14493d8b, 0}
            << QStringLiteral("TLInputUserInfo::create : [bad type id : 0x14493d8b]") << 0;
        QTest::newRow("user to TLUserFull")
            << reader<tl::TLUserFull>() << QList<quint32>{0x55bb490b, 5, 0}
            << QStringLiteral("TLUserFull::create : [bad type id : 0x55bb490b]") << 0;
        // Two strings precede the gender, so its id is at word 3. The list ends there, which is
        // enough because the refusal comes before the birthday is needed.
        QTest::newRow("unknown gender")
            << reader<tl::TLUserInfo>() << QList<quint32>{0x14493d8b, 0, 0, 0xb5a9b438}
            << QStringLiteral("TLGender::create : [bad type id : 0xb5a9b438]") << 3;
        // The gender at word 3 is valid this time, so reading moves on and stops at the birthday's
        // id, word 4.
        QTest::newRow("birthday of another type")
            << reader<tl::TLUserInfo>() << QList<quint32>{0x14493d8b, 0, 0, 0x6166753a, 0x05f87329}
            << QStringLiteral("TLDateTime::create : [bad type id : 0x05f87329]") << 4;
        // The info id stands where the user must come first. The outer id has been consumed, so
        // the cursor is 1, not 0 as when TLUser is read directly.
        QTest::newRow("info to TLUser in a full user")
            << reader<tl::TLUserFull>() << QList<quint32>{0xbb620eeb, 0x592289cc}
            << QStringLiteral("TLUser::create : [bad type id : 0x592289cc]") << 1;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // Over every model of the schema: the user factories read exactly the
    // seven users, the non-empty ones or the blockable ones, and the classes
    // derive from the interfaces accordingly.
    void userFactories()
    {
        // Counts the users met in the loop. Without it, a user constructor absent from the model
        // cases would go untested and the slot would still pass.
        int users = 0;
        for (const auto& c : tl::testsupport::modelCases()) {
            const QSharedPointer<RVLModel> sample = c.make();
            TLstream written;
            // A model that can be created from a stream is written in full, since an accepting
            // factory goes on to read its fields. For the others the id alone is enough, because a
            // factory refuses a foreign id before it looks further.
            if (c.readBack == tl::testsupport::ReadBack::Create)
                sample->write(written);
            else
                written << static_cast<int>(c.id);
            const bool isUser = kUserIds.contains(c.id);
            // The excluded id is userEmpty, the one user without names.
            const bool nonEmpty = isUser && c.id != 0x55bb490b;
            const bool blockable = kBlockableIds.contains(c.id);
            users += isUser;
            // The casts check the class hierarchy on a live object, and the factories below check
            // the same expectations on the written words. The two can drift apart, for example
            // when a class gains an interface but its id is not added to the factory.
            QCOMPARE(dynamic_cast<tl::TLUser*>(sample.data()) != nullptr, isUser);
            QCOMPARE(dynamic_cast<tl::RVLUser*>(sample.data()) != nullptr, isUser);
            QCOMPARE(dynamic_cast<tl::TLNonEmptyUser*>(sample.data()) != nullptr, nonEmpty);
            QCOMPARE(dynamic_cast<tl::TLBlockableUser*>(sample.data()) != nullptr, blockable);

            // Pairs what should happen for this model with the factory to try. The created object
            // is dropped, as only acceptance and the cursor matter here.
            const QList<std::pair<bool, std::function<void(TLstream&)>>> factories = {
                {isUser, [](TLstream& s) { tl::TLUser::create(s); }},
                {isUser, [](TLstream& s) { tl::RVLUser::create(s); }},
                {nonEmpty, [](TLstream& s) { tl::TLNonEmptyUser::create(s); }},
                {blockable, [](TLstream& s) { tl::TLBlockableUser::create(s); }}};
            for (const auto& [accepts, read] : factories) {
                // Each factory gets its own copy, so it starts at the first word whatever the one
                // before it consumed.
                TLstream stream = written;
                try {
                    read(stream);
                    QVERIFY2(accepts, c.name);
                    // An accepted model must be read to its last word; leftover words would mean
                    // that a field was skipped.
                    QCOMPARE(stream.readCursor(), stream.size());
                } catch (const tl::core::TLBadTypeIdException&) {
                    // Only a bad type id counts as a refusal here; other exceptions are not caught
                    // by this handler. The cursor must still be 0, which shows that the outer id
                    // was refused and not one nested deeper.
                    QVERIFY2(!accepts, c.name);
                    QCOMPARE(stream.readCursor(), 0);
                }
            }
        }
        QCOMPARE(users, 7);
    }

    void interfaceAccessors()
    {
        // A bot's names stand after its alias on the wire; the accessors give
        // the names, not the alias.
        TLstream bot = streamOf({0x53b00d4a, 9, 2, 0, 0, kAbc, kAb, 0, 0x2890f9a0, 0x734f566e, 0, 0,
                                 0x1cb5c415, 0, 0x0e5f9685, kTrue});
        // Reads through the narrower interface, whose accessors work without knowing that the
        // object is a bot.
        const QSharedPointer<tl::TLNonEmptyUser> named = tl::TLNonEmptyUser::create(bot);
        QCOMPARE(named->firstName().cdata(TLstring::kTypeId)->value, std::string("ab"));
        QVERIFY(named->lastName().cdata(TLstring::kTypeId)->value.empty());
        QCOMPARE(named->id().value, 9);
        QCOMPARE(named->organizationId().value, 2);
        // A plain pointer into the object owned by `named`, valid as long as that pointer lives.
        // It reaches the alias, which is a member of the bot itself.
        auto* asBot = dynamic_cast<tl::TL_userBot*>(named.data());
        QVERIFY(asBot);
        QCOMPARE(asBot->alias.cdata(TLstring::kTypeId)->value, std::string("abc"));
        // The accessor shares the member's text.
        QCOMPARE(named->firstName().cdata(TLstring::kTypeId),
                 asBot->firstName_.cdata(TLstring::kTypeId));

        TLstream full = streamOf(kFullUser);
        const QSharedPointer<tl::TLUser> user = tl::TLUser::create(full);
        // `blocked` is reached by a cast across to the blockable interface, as the static type
        // here is the general TLUser.
        QVERIFY(dynamic_cast<tl::TLBlockableUser*>(user.data())->blocked().value);
        QCOMPARE(user->id_.value, 1);
        QCOMPARE(user->organizationId_.value, 2);
        QVERIFY(user->asUser()->link->asLink()->myContact.value);
        QVERIFY(user->asUser()->accountType->asAccountTypeBusiness() != nullptr);
        // Exactly one of the as...() accessors may give an object for a user; the other six must
        // give null.
        QVERIFY(!user->asUserSelf() && !user->asUserEmpty() && !user->asUserBot() &&
                !user->asUserSystem() && !user->asUserDeleted() && !user->asUserDeactivated());
        // `blocked` stands between the link and the account type.
        const QString text = user->toString();
        // indexOf gives -1 when the piece is missing. Requiring more than 0 also demands that
        // other fields are printed before it.
        QVERIFY(text.indexOf(QStringLiteral("\t[publicContact] = false\n\t[blocked] = true\n"
                                            "\t[accountType] = ")) > 0);

        TLstream empty = streamOf({0x55bb490b, 5, 0});
        const QSharedPointer<tl::TLUser> placeholder = tl::TLUser::create(empty);
        QVERIFY(placeholder->asUserEmpty() != nullptr);
        // An empty user is still a user in both general interfaces, but code that needs names must
        // be able to tell it apart by this null cast.
        QVERIFY(dynamic_cast<tl::TLNonEmptyUser*>(placeholder.data()) == nullptr);
        QVERIFY(dynamic_cast<tl::RVLUser*>(placeholder.data()) != nullptr);
    }

    void defaults()
    {
        // Bool fields start as false and nested objects as null pointers, so a default user has to
        // be given its objects before code follows them.
        tl::TL_user user;
        QVERIFY(!user.blocked_.value);
        QVERIFY(user.photo.isNull() && user.link.isNull() && user.accountType.isNull());
        QVERIFY(!tl::TL_userSelf().inactive.value);
        QVERIFY(!tl::TL_userBot().featured.value);
        tl::contacts::TL_link link;
        QVERIFY(!link.myContact.value && !link.foreignContact.value && !link.publicContact.value);
        // Sizes include the 4-byte constructor id: two integers make 12, a vector id and a count
        // make 12, and three Bools of one word each make 16.
        QCOMPARE(tl::TL_userEmpty().byteSize(), 12);
        QCOMPARE(tl::TL_userStatusPrivacyForAll().byteSize(), 12);
        QCOMPARE(tl::contacts::TL_link().byteSize(), 16);
    }
};

// Supplies a main() without a GUI application. The .moc file has to be included after the class,
// because a Q_OBJECT class declared in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(UsersTest)
#include "tst_users.moc"
