// Contacts and contact groups: the contact list, import results, links, found
// entries, groups, and the twelve organisation requests. Words with the read
// back, and refusals of nested elements.

#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QTest>

#include <cstring>
#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::contacts;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

using ContactList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLContact>>;
using UserList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>>;
using GroupList = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLGroup>>;
using ImportedList = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLImportedContact>>;
using InputContacts = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputContact>>;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;
using Longs = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLlong>>;

constexpr quint32 kUserEmpty = 0x55bb490b;
constexpr quint32 kPlusOne = 0x00312b02;  // "+1"
constexpr quint32 kZz = 0x005a5a02;       // "ZZ"

Ints ints(const QList<int>& values)
{
    Ints out;
    for (int v : values)
        out.append(v);
    return out;
}

QSharedPointer<TL_contacts> oneOfEach()
{
    ContactList contacts;
    Longs groupIds;
    groupIds.append(Q_UINT64_C(1));
    contacts.append(
        QSharedPointer<tl::TL_contact>::create(5, TLBool(true), TLBool(false), groupIds));
    UserList users;
    users.append(QSharedPointer<tl::TL_userEmpty>::create(5, 0));
    GroupList groups;
    groups.append(QSharedPointer<TL_group>::create(Q_UINT64_C(1), TLstring("abc")));
    return QSharedPointer<TL_contacts>::create(contacts, users, groups);
}

const QList<quint32> kOneOfEach = {
    0xaaa70fad, kVector, 1,          0x2cf013fa, 5, kTrue,   kFalse, kVector,    1, 1, 0,
    kVector,    1,       kUserEmpty, 5,          0, kVector, 1,      0x06f274a9, 1, 0, kAbc};

}  // namespace

class ContactsTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();

        QTest::newRow("contactsNotModified")
            << make<TL_contactsNotModified>() << reader<TLContacts>() << QList<quint32>{0x74dee56c}
            << QString() << QString();
        QTest::newRow("contacts, three empty vectors")
            << make<TL_contacts>() << reader<TLContacts>()
            << QList<quint32>{0xaaa70fad, kVector, 0, kVector, 0, kVector, 0}
            << QStringLiteral("\t[contacts] = ") + kEmptyVector + QStringLiteral("\n\t[users] = ") +
                   kEmptyVector + QStringLiteral("\n\t[groups] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000 1cb5c415 00000000 1cb5c415 00000000");
        QTest::newRow("contacts, one of each")
            << from<TL_contacts>(&oneOfEach) << reader<TLContacts>() << kOneOfEach << QString()
            << QString();
        QTest::newRow("link, only myContact")
            << make<TL_link>(TLBool(true), TLBool(false), TLBool(false)) << reader<TLLink>()
            << QList<quint32>{0x7b7b1fd7, kTrue, kFalse, kFalse}
            << QStringLiteral(
                   "\t[myContact] = true\n\t[foreignContact] = false\n\t[publicContact] = false")
            << QStringLiteral("997275b5 bc799737 bc799737");
        QTest::newRow("importedContact: the long low word first")
            << make<TL_importedContact>(7, Q_UINT64_C(0x0000000100000002))
            << reader<TLImportedContact>() << QList<quint32>{0x9f63d615, 7, 2, 1}
            << QStringLiteral("\t[userId] = 7\n\t[clientId] = 4294967298")
            << QStringLiteral("00000007 00000002 00000001");
        QTest::newRow("importedContacts") << from<TL_importedContacts>([] {
            ImportedList imported;
            imported.append(QSharedPointer<TL_importedContact>::create(7, Q_UINT64_C(3)));
            UserList users;
            users.append(QSharedPointer<tl::TL_userEmpty>::create(7, 1));
            return QSharedPointer<TL_importedContacts>::create(imported, users);
        }) << reader<TLImportedContacts>() << QList<quint32>{0x04171545, kVector,    1, 0x9f63d615,
                                                             7,          3,          0, kVector,
                                                             1,          kUserEmpty, 7, 1}
                                          << QString() << QString();
        // The ints of results carry no ids.
        QTest::newRow("found 3 and 7")
            << make<TL_found>(ints({3, 7}), UserList()) << reader<TLFound>()
            << QList<quint32>{0x374d12ea, kVector, 2, 3, 7, kVector, 0}
            << QStringLiteral(
                   "\t[results] = \n\t{typeid = 0x1cb5c415}\n\titems count = 2\n\t{\n3 , "
                   "\n\t7\n\t}\n\t[users] = ") +
                   kEmptyVector
            << QStringLiteral("1cb5c415 00000002 00000003 00000007 1cb5c415 00000000");
        QTest::newRow("group") << make<TL_group>(Q_UINT64_C(0x0000000100000002), TLstring("abc"))
                               << reader<TLGroup>() << QList<quint32>{0x06f274a9, 2, 1, kAbc}
                               << QStringLiteral("\t[id] = 4294967298\n\t[name] = \"abc\"")
                               << QStringLiteral("00000002 00000001 63626103");
        QTest::newRow("createGroupResponse")
            << make<TL_createGroupResponse>(Q_UINT64_C(9)) << reader<TLCreateGroupResponse>()
            << QList<quint32>{0x882edcd3, 9, 0} << QStringLiteral("\t[groupId] = 9")
            << QStringLiteral("00000009 00000000");

        QTest::newRow("getContacts as the controller sends it")
            << make<TLPGetContacts>(TLstring("")) << request << QList<quint32>{0xdf532e53, 0}
            << QStringLiteral("df532e53 00000000") << QStringLiteral("df532e53 00000000");
        QTest::newRow("getStatuses") << make<TLPGetStatuses>() << request
                                     << QList<quint32>{0x391c1559} << QString() << QString();
        QTest::newRow("search") << make<TLPSearch>(TLstring("abc"), 20) << request
                                << QList<quint32>{0x4e31ba0d, kAbc, 20} << QString()
                                << QStringLiteral("4e31ba0d 63626103 00000014");
        QTest::newRow("importContacts as importContact sends it") << from<TLPImportContacts>([] {
            InputContacts list;
            list.append(QSharedPointer<tl::TL_inputContact>::create(Q_UINT64_C(0x0000000300000004),
                                                                    TLstring("+1"), TLstring(""),
                                                                    TLstring("abc"), TLstring("")));
            return QSharedPointer<TLPImportContacts>::create(list, TLstring("ZZ"));
        }) << request << QList<quint32>{0xbdf88dac, kVector, 1,    0xed8727fb, 4,  3,
                                        kPlusOne,   0,       kAbc, 0,          kZz}
                                                                  << QString() << QString();
        QTest::newRow("deleteContacts 42: 16 bytes")
            << make<TLPDeleteContacts>(ints({42})) << request
            << QList<quint32>{0xedb9ce0d, kVector, 1, 42} << QString()
            << QStringLiteral("edb9ce0d 1cb5c415 00000001 0000002a");
        QTest::newRow("editContact")
            << make<TLPEditContact>(5, TLstring("abc"), TLstring("ab")) << request
            << QList<quint32>{0x33cbf959, 5, kAbc, kAb} << QString() << QString();
        // A user id above 2^31 - 1: the sender passes its low 32 bits.
        QTest::newRow("addContact as addContact sends it")
            << make<TLPAddContact>(static_cast<qint32>(Q_UINT64_C(0x180000005) & 0xffffffffu),
                                   TLstring("abc"), TLstring(""), Longs())
            << request << QList<quint32>{0x3555ddc5, 0x80000005, kAbc, 0, kVector, 0} << QString()
            << QStringLiteral("3555ddc5 80000005 63626103 00000000 1cb5c415 00000000");
        QTest::newRow("createGroup") << make<TLPCreateGroup>(TLstring("abc")) << request
                                     << QList<quint32>{0x54a18856, kAbc} << QString() << QString();
        QTest::newRow("editGroup")
            << make<TLPEditGroup>(Q_UINT64_C(0x0000000100000002), TLstring("ab")) << request
            << QList<quint32>{0x47541701, 2, 1, kAb} << QString() << QString();
        QTest::newRow("deleteGroup: 12 bytes")
            << make<TLPDeleteGroup>(Q_UINT64_C(0x0000000100000002)) << request
            << QList<quint32>{0x79de591e, 2, 1} << QString() << QString();
        QTest::newRow("assignGroup")
            << make<TLPAssignGroup>(Q_UINT64_C(9), ints({1, 2})) << request
            << QList<quint32>{0xf28deb10, 9, 0, kVector, 2, 1, 2} << QString() << QString();
        QTest::newRow("unassignGroup")
            << make<TLPUnassignGroup>(Q_UINT64_C(9), ints({})) << request
            << QList<quint32>{0x20cf12e4, 9, 0, kVector, 0} << QString() << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // The import ends with the bytes of "ZZ" as they stand in the stream.
    void importEndsWithRegion()
    {
        InputContacts list;
        list.append(QSharedPointer<tl::TL_inputContact>::create());
        const TLPImportContacts request(list, TLstring("ZZ"));
        TLstream s;
        request.write(s);
        const quint32 last = static_cast<quint32>(s[s.size() - 1]);
        unsigned char bytes[4];
        std::memcpy(bytes, &last, 4);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes), 4), QByteArray("\x02ZZ\x00", 4));
        QCOMPARE(request.byteSize(), 12 + 28 + 4);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QList<quint32> badContact = kOneOfEach;
        badContact[3] = 0x06f274a9;
        QTest::newRow("group among the contacts")
            << reader<TLContacts>() << badContact
            << QStringLiteral("TLContact::create : [bad type id : 0x06f274a9]") << 3;
        QList<quint32> badUser = kOneOfEach;
        badUser[13] = 0x2cf013fa;
        QTest::newRow("contact among the users")
            << reader<TLContacts>() << badUser
            << QStringLiteral("TLUser::create : [bad type id : 0x2cf013fa]") << 13;
        QList<quint32> badGroup = kOneOfEach;
        badGroup[18] = kUserEmpty;
        QTest::newRow("user among the groups")
            << reader<TLContacts>() << badGroup
            << QStringLiteral("TLGroup::create : [bad type id : 0x55bb490b]") << 18;
        QList<quint32> badFlag = kOneOfEach;
        badFlag[6] = 0;
        QTest::newRow("contact flag neither Bool")
            << reader<TLContacts>() << badFlag
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 7;
        QTest::newRow("link to TLContacts")
            << reader<TLContacts>() << QList<quint32>{0x7b7b1fd7, kTrue, kTrue, kTrue}
            << QStringLiteral("TLContacts::create : [bad type id : 0x7b7b1fd7]") << 0;
        QTest::newRow("user among the imported")
            << reader<TLImportedContacts>()
            << QList<quint32>{0x04171545, kVector, 1, kUserEmpty, 7, 1, kVector, 0}
            << QStringLiteral("TLImportedContact::create : [bad type id : 0x55bb490b]") << 3;
        QTest::newRow("link flag neither Bool")
            << reader<TLLink>() << QList<quint32>{0x7b7b1fd7, kTrue, 1, kFalse}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 3;
        QTest::newRow("contacts with a negative count")
            << reader<TLContacts>() << QList<quint32>{0xaaa70fad, kVector, 0xfffffffe, 0}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("found results without the vector id")
            << reader<TLFound>() << QList<quint32>{0x374d12ea, 0, 0, kVector, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x00000000)]")
            << 2;
        QTest::newRow("found results counting past the end")
            << reader<TLFound>() << QList<quint32>{0x374d12ea, kVector, 4, 1, 2}
            << QStringLiteral("TLvector::fromStream : [items count > available]") << 3;
        QTest::newRow("group name past the end")
            << reader<TLGroup>() << QList<quint32>{0x06f274a9, 1, 0, 0x00000010}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << -1;
        QTest::newRow("group to TLCreateGroupResponse")
            << reader<TLCreateGroupResponse>() << QList<quint32>{0x06f274a9, 1, 0, 0}
            << QStringLiteral("TLCreateGroupResponse::create : [bad type id : 0x06f274a9]") << 0;
        QTest::newRow("imported contact to TLFound")
            << reader<TLFound>() << QList<quint32>{0x9f63d615, 1, 0, 0}
            << QStringLiteral("TLFound::create : [bad type id : 0x9f63d615]") << 0;
        QTest::newRow("imported contacts to TLImportedContact")
            << reader<TLImportedContact>() << QList<quint32>{0x04171545}
            << QStringLiteral("TLImportedContact::create : [bad type id : 0x04171545]") << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void decodedContents()
    {
        TLstream s = streamOf(kOneOfEach);
        const QSharedPointer<TLContacts> read = TLContacts::create(s);
        TL_contacts* list = read->asContacts();
        QVERIFY(list && !read->asContactsNotModified());
        QCOMPARE(list->contacts.size(), 1);
        QCOMPARE(list->contacts.at(0)->asContact()->userId.value, 5);
        QCOMPARE(list->users.at(0)->asUserEmpty()->id_.value, 5);
        QCOMPARE(list->groups.at(0)->asGroup()->name.toString(), QStringLiteral("\"abc\""));
        QCOMPARE(list->fieldsByteSize(), kOneOfEach.size() * 4 - 4);
    }

    void kindsAndAnswers()
    {
        const QList<QSharedPointer<tl::core::RVLRequest>> all = {
            obj<TLPGetContacts>(),    obj<TLPGetStatuses>(),    obj<TLPSearch>(),
            obj<TLPImportContacts>(), obj<TLPDeleteContacts>(), obj<TLPEditContact>(),
            obj<TLPAddContact>(),     obj<TLPCreateGroup>(),    obj<TLPEditGroup>(),
            obj<TLPDeleteGroup>(),    obj<TLPAssignGroup>(),    obj<TLPUnassignGroup>()};
        for (const auto& r : all)
            QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(r.data()));
        static_assert(std::is_same_v<TLPGetContacts::Answer, TLContacts>);
        static_assert(std::is_same_v<TLPGetStatuses::Answer, tl::TLUsersStatuses>);
        static_assert(std::is_same_v<TLPImportContacts::Answer, TLImportedContacts>);
        static_assert(std::is_same_v<TLPAddContact::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPSearch::Answer, void>);
        // Defaults.
        QCOMPARE(TL_importedContact().byteSize(), 16);
        QCOMPARE(TL_group().byteSize(), 16);
        QCOMPARE(TL_createGroupResponse().byteSize(), 12);
        QCOMPARE(TL_contacts().fieldsByteSize(), 24);
    }
};

QTEST_GUILESS_MAIN(ContactsTest)
#include "tst_contacts.moc"
