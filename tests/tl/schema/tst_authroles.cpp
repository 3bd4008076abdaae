// Account roles and temporary permissions: the twenty permissions, role types
// and contexts, roles and memberships, the account record that carries them,
// and the permission sets of temporary sign-in. Words, texts, read back and
// refusals of nested elements.

#include "tl/schema/acl/permissions.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/account.h"
#include "tl/schema/root/users.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::administration;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

using Permissions = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLPermission>>;
using TempPermissions = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::acl::TLTempPermission>>;

// Role types and role contexts are separate families with separate ids, although both have a
// global and an organisation form. kGlobalType belongs inside a role, kGlobal inside a membership,
// and the refusal rows below swap ids between the families to show that the factories do not
// accept them.
constexpr quint32 kGlobalType = 0xa731759d;
constexpr quint32 kOrganizationType = 0xd417252c;
constexpr quint32 kGlobal = 0xff5ab754;
constexpr quint32 kInOrganization = 0x644bc40c;

// The entries must be distinct: permissions() compares this list's length with the size of a set
// of the ids it met, so an entry listed twice would raise the one without raising the other.
const QList<quint32> kPermissionIds = {0x19c079c1, 0xb4586fa9, 0x615505a0, 0x80096f5b, 0xca67e5cb,
                                       0x083ad0cb, 0xb4dc38eb, 0x668b27f6, 0x139b2e08, 0xaea58a68,
                                       0xc3502897, 0x432707cd, 0x8be4f671, 0xb3efc103, 0x8c45e420,
                                       0x60bb9a93, 0x4cd75b7d, 0x25118141, 0xd68c6237, 0x67ed26b6};

// Builds a role whose type is fixed to the global one, so the expected words of a role made here
// carry kGlobalType after the name. The list is copied in its order and repeats are kept; an empty
// list still writes a vector id and a zero count.
QSharedPointer<TL_accountRole> role(quint64 id, const char* name,
                                    const QList<QSharedPointer<TLPermission>>& list)
{
    Permissions permissions;
    for (const auto& p : list)
        permissions.append(p);
    return QSharedPointer<TL_accountRole>::create(
        id, TLstring(name), QSharedPointer<TLAccountRoleType>(obj<TL_accountRoleTypeGlobal>()),
        permissions);
}

// Wraps the fixed role 3 "ab" without permissions, so the rows differ only in the context. If the
// id or the name changes here, kRoleAb must change with it.
QSharedPointer<TLMembership> membership(QSharedPointer<TLRoleContext> context)
{
    return QSharedPointer<TL_membership>::create(role(3, "ab", {}), context);
}

// Seven words: the role's type id, the 64-bit id 3 as low word then high word, the name, the role
// type, then the boxed empty vector. The name fits one word because a length byte and two letters
// take three bytes and are padded to four: 0x00626102.
const QList<quint32> kRoleAb = {0x7aeaf820, 3, 0, kAb, kGlobalType, kVector, 0};

QSharedPointer<tl::acl::TLTempPermission> meeting(quint64 id)
{
    return QSharedPointer<tl::acl::TL_tempPermissionJoinMeeting>::create(id);
}

// The peer is an object of its own, so its type id stands between the permission's id and the chat
// id: chat 5 gives 0x8135834e, 0xc87323b9, 5. The anonymous peer below has another type id and a
// chat id of two words.
QSharedPointer<tl::acl::TLTempPermission> conferenceChat(int chatId)
{
    return QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
        QSharedPointer<tl::calls::conference::TLConferencePeer>(
            QSharedPointer<tl::calls::conference::TL_conferencePeerChat>::create(chatId)));
}

QSharedPointer<tl::acl::TLTempPermission> conferenceAnonymous(quint64 chatId)
{
    return QSharedPointer<tl::acl::TL_tempPermissionJoinConferenceCall>::create(
        QSharedPointer<tl::calls::conference::TLConferencePeer>(
            QSharedPointer<tl::calls::conference::TL_conferencePeerAnonymousChat>::create(chatId)));
}

QSharedPointer<tl::acl::TL_tempPermissionSet> permissionSet(
    const QList<QSharedPointer<tl::acl::TLTempPermission>>& list, int organizationId,
    const char* token)
{
    TempPermissions permissions;
    for (const auto& p : list)
        permissions.append(p);
    return QSharedPointer<tl::acl::TL_tempPermissionSet>::create(permissions, organizationId,
                                                                 TLstring(token));
}

// Serialises an object into a fresh stream and gives back its words, type id included; a
// permission therefore comes back as a list of one word. fullAccount() uses it to get an
// organisation's words without spelling them out.
QList<quint32> written(const tl::core::RVLObject& object)
{
    TLstream s;
    object.write(s);
    return words(s);
}

}  // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name plus
// _data, which fills a table and makes the test run once per row. golden and refusals work this
// way; the others build their own objects and streams.
class AuthRolesTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // Rows stream their values in the order of these addColumn calls, and golden() fetches
        // them by name and type, so renaming, retyping or moving a column means changing golden()
        // or the rows with it. The wire words include the leading type id; the value strings leave
        // out the type ids of the object and of nested objects but keep the vector id 0x1cb5c415.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // The role type's empty value string leaves two blanks.
        QTest::newRow("accountRole without permissions")
            << from<TL_accountRole>([] { return role(Q_UINT64_C(0x0000000100000002), "abc", {}); })
            << reader<TLAccountRole>()
            << QList<quint32>{0x7aeaf820, 2, 1, kAbc, kGlobalType, kVector, 0}
            << QStringLiteral(
                   "\t[id] = 4294967298\n\t[name] = \"abc\"\n\t[roleType] = \n"
                   "\t[permissions] = ") +
                   kEmptyVector
            << QStringLiteral("00000002 00000001 63626103  1cb5c415 00000000");
        // A permission repeated in the list stays repeated: count 4, with 0x615505a0 first and
        // last. Each permission has an empty value string, so the joined value string ends in four
        // blanks, one per element, and trimming them would break the comparison.
        QTest::newRow("accountRole with a repeated permission")
            << from<TL_accountRole>([] {
                   return role(7, "",
                               {obj<TL_permissionEditChannelCategories>(),
                                obj<TL_permissionManageAuditRecords>(),
                                obj<TL_permissionUseIntegrationApi>(),
                                obj<TL_permissionEditChannelCategories>()});
               })
            << reader<TLAccountRole>()
            << QList<quint32>{0x7aeaf820, 7,          0,          0,          kGlobalType, kVector,
                              4,          0x615505a0, 0x8be4f671, 0x8c45e420, 0x615505a0}
            << QString() << QStringLiteral("00000007 00000000 00000000  1cb5c415 00000004    ");
        // The nested role prints its own fields inline after its label, with no extra indentation.
        // The global context has no fields, so the text ends right after its label and the value
        // string ends with a blank.
        QTest::newRow("membership, global context")
            << from<TLMembership>([] {
                   return membership(QSharedPointer<TLRoleContext>(obj<TL_roleContextGlobal>()));
               })
            << reader<TLMembership>()
            << QList<quint32>{0x0aace0b4} + kRoleAb + QList<quint32>{kGlobal}
            << QStringLiteral(
                   "\t[role] = \t[id] = 3\n\t[name] = \"ab\"\n\t[roleType] = \n"
                   "\t[permissions] = ") +
                   kEmptyVector + QStringLiteral("\n\t[context] = ")
            << QStringLiteral("00000003 00000000 00626102  1cb5c415 00000000 ");
        QTest::newRow("membership, organisation context")
            << from<TLMembership>([] {
                   return membership(QSharedPointer<TLRoleContext>(
                       QSharedPointer<TL_roleContextOrganization>::create(42)));
               })
            << reader<TLMembership>()
            << QList<quint32>{0x0aace0b4} + kRoleAb + QList<quint32>{kInOrganization, 42}
            << QString()
            << QStringLiteral("00000003 00000000 00626102  1cb5c415 00000000 0000002a");
        QTest::newRow("roleContextOrganization")
            << make<TL_roleContextOrganization>(-1) << reader<TLRoleContext>()
            << QList<quint32>{kInOrganization, 0xffffffff}
            << QStringLiteral("\t[organizationId] = -1") << QStringLiteral("ffffffff");
        QTest::newRow("roleContextGlobal")
            << make<TL_roleContextGlobal>() << reader<TLRoleContext>() << QList<quint32>{kGlobal}
            << QString() << QString();
        QTest::newRow("accountRoleTypeOrganization")
            << make<TL_accountRoleTypeOrganization>() << reader<TLAccountRoleType>()
            << QList<quint32>{kOrganizationType} << QString() << QString();

        // Temporary permissions.
        QTest::newRow("tempPermissionJoinMeeting")
            << Maker([] { return Object(meeting(Q_UINT64_C(0x0000000100000002))); })
            << reader<tl::acl::TLTempPermission>() << QList<quint32>{0x14df3465, 2, 1}
            << QStringLiteral("\t[meetingId] = 4294967298") << QStringLiteral("00000002 00000001");
        QTest::newRow("conference call of a chat: 32-bit id")
            << Maker([] { return Object(conferenceChat(5)); })
            << reader<tl::acl::TLTempPermission>() << QList<quint32>{0x8135834e, 0xc87323b9, 5}
            << QStringLiteral("\t[peer] = \t[chatId] = 5") << QStringLiteral("00000005");
        // The two halves differ, so a swapped or dropped half shows up: 0x0000000300000004 is 3
        // times 4294967296 plus 4, which prints as 12884901892 and is written as 4, 3.
        QTest::newRow("conference call of an anonymous chat: 64-bit id")
            << Maker([] { return Object(conferenceAnonymous(Q_UINT64_C(0x0000000300000004))); })
            << reader<tl::acl::TLTempPermission>() << QList<quint32>{0x8135834e, 0xb8f8e57e, 4, 3}
            << QStringLiteral("\t[peer] = \t[anonChatId] = 12884901892")
            << QStringLiteral("00000004 00000003");
        QTest::newRow("tempPermissionSet without permissions")
            << from<tl::acl::TL_tempPermissionSet>([] { return permissionSet({}, 7, "abc"); })
            << reader<tl::acl::TLTempPermissionSet>()
            << QList<quint32>{0x666d7819, kVector, 0, 7, kAbc}
            << QStringLiteral("\t[permissions] = ") + kEmptyVector +
                   QStringLiteral("\n\t[organizationId] = 7\n\t[organizationToken] = <redacted>")
            << QStringLiteral("1cb5c415 00000000 00000007 <redacted>");
        // Both kinds in any order, several of one kind, an empty token.
        QTest::newRow("tempPermissionSet mixed, empty token")
            << from<tl::acl::TL_tempPermissionSet>([] {
                   // The elements differ in length: a meeting or a chat call takes three words,
                   // the anonymous call four. The reader finds each boundary by following the type
                   // ids, so a wrong field width would misplace the elements after it and the
                   // closing 3 and 0, the organisation id and the empty token.
                   return permissionSet(
                       {meeting(1), conferenceChat(5), meeting(2), conferenceAnonymous(9)}, 3, "");
               })
            << reader<tl::acl::TLTempPermissionSet>()
            << QList<quint32>{0x666d7819, kVector,    4, 0x14df3465, 1, 0,
                              0x8135834e, 0xc87323b9, 5, 0x14df3465, 2, 0,
                              0x8135834e, 0xb8f8e57e, 9, 0,          3, 0}
            << QString() << QString();

        // The account record.
        QTest::newRow("account, empty: 48 bytes")
            << from<tl::TL_account>([] {
                   // Setting only the id leaves four empty vectors, and each still writes its id
                   // and a zero count: 4 words for type id, id, phone and email plus 4 times 2
                   // makes 12 words, or 48 bytes. The account id is a single word, unlike the
                   // two-word id of a role.
                   auto a = QSharedPointer<tl::TL_account>::create();
                   a->id = 7;
                   return a;
               })
            << reader<tl::TLAccount>()
            << QList<quint32>{0xad6d32f3, 7, 0, 0, kVector, 0, kVector, 0, kVector, 0, kVector, 0}
            << QStringLiteral("\t[id] = 7\n\t[phone] = \"\"\n\t[email] = \"\"\n\t[roles] = ") +
                   kEmptyVector + QStringLiteral("\n\t[users] = ") + kEmptyVector +
                   QStringLiteral("\n\t[joinedOrganizations] = ") + kEmptyVector +
                   QStringLiteral("\n\t[invitedOrganizations] = ") + kEmptyVector
            << QStringLiteral(
                   "00000007 00000000 00000000 1cb5c415 00000000 1cb5c415 00000000 "
                   "1cb5c415 00000000 1cb5c415 00000000");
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

    // Every permission is its id alone and reads back as itself.
    void permissions()
    {
        QSet<quint32> seen;
        for (const auto& c : tl::testsupport::modelCases()) {
            const QSharedPointer<tl::core::RVLModel> m = c.make();
            if (!dynamic_cast<TLPermission*>(m.data()))
                continue;
            QVERIFY2(kPermissionIds.contains(c.id), c.name);
            seen.insert(c.id);
            QCOMPARE(written(*m), QList<quint32>{c.id});
            QCOMPARE(c.checkAccessors(m.data()), QString());
            // The extra word 0xdeadbeef stands behind the id to prove that create() reads one word
            // and no more: the cursor must be 1 and not 2.
            TLstream s = streamOf({c.id, 0xdeadbeef});
            const QSharedPointer<TLPermission> back = TLPermission::create(s);
            QCOMPARE(back->typeId(), c.id);
            QCOMPARE(s.readCursor(), 1);
            QVERIFY(back->toString().isEmpty() && back->valueString().isEmpty());
        }
        // Each id met was checked to be in the list, so equal sizes mean that the two hold the
        // same ids. This also catches a loop that found no permission at all, which would
        // otherwise pass unnoticed.
        QCOMPARE(seen.size(), kPermissionIds.size());
        // The accessors follow the table's order.
        TLstream s = streamOf({0x8c45e420});
        const auto p = TLPermission::create(s);
        QVERIFY(p->asPermissionUseIntegrationApi() && !p->asPermissionEditRole());
    }

    void fullAccount()
    {
        // The joined organisation is a ready-made sample whose words are taken from its own writer
        // further down. The test thus fixes where the organisation stands in the account but not
        // how it is laid out.
        const auto org = tl::testsupport::sample<tl::organization::TL_organization>();
        auto account = QSharedPointer<tl::TL_account>::create();
        account->id = 1;
        account->phone = TLstring("abc");
        account->roles.append(membership(
            QSharedPointer<TLRoleContext>(QSharedPointer<TL_roleContextOrganization>::create(42))));
        account->roles.append(
            membership(QSharedPointer<TLRoleContext>(obj<TL_roleContextGlobal>())));
        account->users.append(QSharedPointer<tl::TL_userEmpty>::create(5, 42));
        account->joinedOrganizations.append(org);
        const QList<quint32> orgWords = written(*org);
        // The words follow the account's field order: id, phone, email, then the four vectors. The
        // roles have a count of 2, and each membership writes its own type id before kRoleAb.
        // invitedOrganizations was not filled, so the record ends with a vector id and a zero.
        const QList<quint32> wire =
            QList<quint32>{0xad6d32f3, 1, kAbc, 0, kVector, 2, 0x0aace0b4} + kRoleAb +
            QList<quint32>{kInOrganization, 42, 0x0aace0b4} + kRoleAb +
            QList<quint32>{kGlobal, kVector, 1, 0x55bb490b, 5, 42, kVector, 1} + orgWords +
            QList<quint32>{kVector, 0};
        checkGolden([account] { return Object(account); }, reader<tl::TLAccount>(), wire, QString(),
                    QString());
        // A failed check inside checkGolden returns from that helper only and not from this slot.
        // Without this test the code below would go on to read words already known to be wrong.
        if (QTest::currentTestFailed())
            return;

        TLstream s = streamOf(wire);
        const QSharedPointer<tl::TLAccount> read = tl::TLAccount::create(s);
        // asAccount() gives a plain pointer to the object that read owns, so read has to outlive
        // back and the pointers taken from it.
        tl::TL_account* back = read->asAccount();
        QCOMPARE(back->roles.size(), 2);
        const auto first = back->roles.at(0)->asMembership();
        QCOMPARE(first->context->asRoleContextOrganization()->organizationId.value, 42);
        QVERIFY(!first->context->asRoleContextGlobal());
        QVERIFY(back->roles.at(1)->asMembership()->context->asRoleContextGlobal());
        QCOMPARE(first->role->asAccountRole()->id.value, Q_UINT64_C(3));
        QVERIFY(dynamic_cast<tl::RVLAccount*>(back));
        TLstream again = streamOf(wire);
        QVERIFY(dynamic_cast<tl::TL_account*>(tl::RVLAccount::create(again).data()));
    }

    void refusals_data()
    {
        // The cursor column counts the words read before the refusal. A create() that meets a
        // foreign id leaves it unread, so the cursor is the index of the bad word; a vector id or
        // an element count is consumed before it is judged, so there the cursor is one past it.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // A role type where a permission stands fails the role, its membership
        // and the account.
        const QList<quint32> badRole = {
            0x7aeaf820, 1, 0, 0, kGlobalType, kVector, 2, 0x19c079c1, kOrganizationType};
        // The text names the innermost create() that failed, and the enclosing reads pass it on
        // unchanged. The three rows share it and differ in the cursor: the bad id is word 8 of the
        // role, word 9 behind a membership id, and word 15 behind the seven words that open the
        // account.
        const QString badPermission =
            QStringLiteral("TLPermission::create : [bad type id : 0xd417252c]");
        QTest::newRow("role type among the permissions")
            << reader<TLAccountRole>() << badRole << badPermission << 8;
        QTest::newRow("membership of that role")
            << reader<TLMembership>()
            << QList<quint32>{0x0aace0b4} + badRole + QList<quint32>{kGlobal} << badPermission << 9;
        QTest::newRow("account with that membership")
            << reader<tl::TLAccount>()
            << QList<quint32>{0xad6d32f3, 1, 0, 0, kVector, 1, 0x0aace0b4} + badRole
            << badPermission << 15;
        QTest::newRow("permission as the role type")
            << reader<TLAccountRole>()
            << QList<quint32>{0x7aeaf820, 1, 0, 0, 0x19c079c1, kVector, 0}
            << QStringLiteral("TLAccountRoleType::create : [bad type id : 0x19c079c1]") << 4;
        QTest::newRow("role type as the context")
            << reader<TLMembership>()
            << QList<quint32>{0x0aace0b4} + kRoleAb + QList<quint32>{kGlobalType}
            << QStringLiteral("TLRoleContext::create : [bad type id : 0xa731759d]") << 8;
        QTest::newRow("role to TLMembership")
            << reader<TLMembership>() << kRoleAb
            << QStringLiteral("TLMembership::create : [bad type id : 0x7aeaf820]") << 0;
        QTest::newRow("membership to TLAccountRole")
            << reader<TLAccountRole>() << QList<quint32>{0x0aace0b4} + kRoleAb
            << QStringLiteral("TLAccountRole::create : [bad type id : 0x0aace0b4]") << 0;
        QTest::newRow("context to TLPermission")
            << reader<TLPermission>() << QList<quint32>{kGlobal}
            << QStringLiteral("TLPermission::create : [bad type id : 0xff5ab754]") << 0;
        // 0x80000000 read as a signed number is -2147483648. The count is word 6 and is refused
        // before an element is looked for, so the cursor stops right behind it at 7.
        QTest::newRow("permissions with a negative count")
            << reader<TLAccountRole>()
            << QList<quint32>{0x7aeaf820, 1, 0, 0, kGlobalType, kVector, 0x80000000}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 7;
        QTest::newRow("permissions without the vector id")
            << reader<TLAccountRole>() << QList<quint32>{0x7aeaf820, 1, 0, 0, kGlobalType, 0, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x00000000)]")
            << 6;
        QTest::newRow("organisation context without its id")
            << reader<TLRoleContext>() << QList<quint32>{kInOrganization}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 1;
        QTest::newRow("account with a bad user")
            << reader<tl::TLAccount>()
            << QList<quint32>{0xad6d32f3, 1, 0, 0, kVector, 0, kVector, 1, 0x0aace0b4}
            << QStringLiteral("TLUser::create : [bad type id : 0x0aace0b4]") << 8;
        QTest::newRow("membership to TLAccount")
            << reader<tl::TLAccount>() << QList<quint32>{0x0aace0b4}
            << QStringLiteral("TLAccount::create : [bad type id : 0x0aace0b4]") << 0;

        const Reader permission = reader<tl::acl::TLTempPermission>();
        QTest::newRow("set to TLTempPermission")
            << permission << QList<quint32>{0x666d7819, kVector, 0, 1, 0}
            << QStringLiteral("TLTempPermission::create : [bad type id : 0x666d7819]") << 0;
        // A set is not itself a permission, so it cannot be nested: the outer id, vector id and
        // count pass, and the inner set's id at word 3 is refused where a permission belongs.
        QTest::newRow("set inside a set")
            << reader<tl::acl::TLTempPermissionSet>()
            << QList<quint32>{0x666d7819, kVector, 1, 0x666d7819, kVector, 0, 1, 0, 1, 0}
            << QStringLiteral("TLTempPermission::create : [bad type id : 0x666d7819]") << 3;
        QTest::newRow("input peer as the conference peer")
            << permission << QList<quint32>{0x8135834e, 0xb883de11, 5}
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0xb883de11]") << 1;
        // The 64-bit meeting id needs two words and only its low half is there. The refusal comes
        // from readOneUnit, whereas the missing 32-bit organisation id above is refused by
        // operator>>.
        QTest::newRow("meeting permission cut short")
            << permission << QList<quint32>{0x14df3465, 1}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << -1;
        QTest::newRow("permission to RVLTempPermissionSet")
            << reader<tl::RVLTempPermissionSet>() << QList<quint32>{0x14df3465, 1, 0}
            << QStringLiteral("RVLTempPermissionSet::create : [bad type id : 0x14df3465]") << 0;
        QTest::newRow("set to RVLTempPermission")
            << reader<tl::RVLTempPermission>() << QList<quint32>{0x666d7819, kVector, 0, 1, 0}
            << QStringLiteral("RVLTempPermission::create : [bad type id : 0x666d7819]") << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void interfaceCreates()
    {
        TLstream m = streamOf({0x14df3465, 1, 0});
        QVERIFY(dynamic_cast<tl::acl::TL_tempPermissionJoinMeeting*>(
            tl::RVLTempPermission::create(m).data()));
        TLstream c = streamOf({0x8135834e, 0xc87323b9, 5});
        const auto call = tl::RVLTempPermission::create(c);
        // A failed cast gives null, so the pointer is verified before the peer is followed. It is
        // only borrowed from call, which must stay in scope.
        auto* asCall = dynamic_cast<tl::acl::TL_tempPermissionJoinConferenceCall*>(call.data());
        QVERIFY(asCall);
        QCOMPARE(asCall->peer->asConferencePeerChat()->chatId.value, 5);
        TLstream s = streamOf({0x666d7819, kVector, 0, 1, 0});
        QVERIFY(dynamic_cast<tl::acl::TL_tempPermissionSet*>(
            tl::RVLTempPermissionSet::create(s).data()));
        QCOMPARE(s.readCursor(), 5);
    }

    void faults()
    {
        // A default-made object has null object fields. Writing this one throws with the name of
        // the first null field, while toString() copes and leaves the places after the labels
        // empty, so a half-filled membership can still be printed.
        TL_membership empty;
        TLstream out;
        QCOMPARE(exceptionText([&] { empty.write(out); }),
                 QStringLiteral("TL_membership::writeFields : [null field role]"));
        QCOMPARE(empty.toString(), QStringLiteral("\t[role] = \n\t[context] = "));
        TL_accountRole r;
        QCOMPARE(exceptionText([&] { r.byteSize(); }),
                 QStringLiteral("TL_accountRole::fieldsByteSize : [null field roleType]"));
        QCOMPARE(r.id.value, Q_UINT64_C(0));
        QCOMPARE(r.permissions.size(), 0);
        tl::acl::TL_tempPermissionJoinConferenceCall call;
        QVERIFY(
            exceptionText([&] { call.write(out); }).contains(QStringLiteral("null field peer")));
        // Five words of four bytes: type id, vector id, zero count, organisation id and empty
        // token. The set has no object field that could be null, so a fresh one can be sized where
        // the role above throws.
        QCOMPARE(tl::acl::TL_tempPermissionSet().byteSize(), 20);
    }
};

// Starts the test without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AuthRolesTest)
#include "tst_authroles.moc"
