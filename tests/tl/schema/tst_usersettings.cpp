// Users, blocking and user settings: the users, blocked and known-users
// answers and the nine organisation requests. Words with the read back,
// refusals of nested answers, request kinds and answers.

#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/users.h"
#include "tl/schema/users/users.h"

#include <QTest>

#include <type_traits>
#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using namespace tl::users;
using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

namespace {

using UserList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>>;
using BlockedList = tl::core::TLTypeBoxed<tl::core::TLptrVector<TLBlockedUser>>;
using InputUsers = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>;

// Ids that appear nested in the words below: an empty user inside answers, and the self reference
// inside requests. The refusal rows also put kInputSelf where a user is due.
constexpr quint32 kUserEmpty = 0x55bb490b;
constexpr quint32 kInputSelf = 0x0d248c94;

// Returns the base pointer that lists and fields of TLUser take. On the wire this is three words:
// kUserEmpty, the id and the organisation.
QSharedPointer<tl::TLUser> userEmpty(int id, int organizationId)
{
    return QSharedPointer<tl::TL_userEmpty>::create(id, organizationId);
}

// The user inside belongs to organisation 1, so blockedUser(5, 1) is written as 0x0a55a3c5,
// kUserEmpty, 5, 1, 1, where the last 1 is `at`.
QSharedPointer<TL_blockedUser> blockedUser(int id, int at)
{
    return QSharedPointer<TL_blockedUser>::create(userEmpty(id, 1), at);
}

// A list with `selfCount` self references, each one word long. Zero gives an empty list, which
// still writes its vector id and count.
InputUsers inputs(int selfCount)
{
    InputUsers out;
    for (int i = 0; i < selfCount; ++i)
        out.append(obj<tl::TL_inputUserSelf>());
    return out;
}

}  // namespace

class UserSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Answers are read through their own base type and requests through the common request reader.
    // The value of an answer leaves out its id, while that of a request begins with it.
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const Reader request = requestReader();

        // The 8 bytes are the vector id and the count; the constructor id before them is not part
        // of the field size.
        QTest::newRow("users, empty: field size 8")
            << make<TL_users>(UserList()) << reader<TLUsers>()
            << QList<quint32>{0xa256fd61, kVector, 0}
            << QStringLiteral("\t[users] = ") + kEmptyVector << QStringLiteral("1cb5c415 00000000");
        // The ids run 5, then 3, so a list that sorted its users would fail. The null text does
        // not mean that the answer prints nothing: the row above shows its [users] field.
        QTest::newRow("users, two in order")
            << from<TL_users>([] {
                   UserList list;
                   list.append(userEmpty(5, 0));
                   list.append(userEmpty(3, 0));
                   return QSharedPointer<TL_users>::create(list);
               })
            << reader<TLUsers>()
            << QList<quint32>{0xa256fd61, kVector, 2, kUserEmpty, 5, 0, kUserEmpty, 3, 0}
            << QString() << QStringLiteral("1cb5c415 00000002 00000005 00000000 00000003 00000000");
        // The time follows the nested user directly: 1700000000 is 6553f100 in the value, where
        // the ids of both objects are left out.
        QTest::newRow("blockedUser")
            << Maker([] { return Object(blockedUser(5, 1700000000)); }) << reader<TLBlockedUser>()
            << QList<quint32>{0x0a55a3c5, kUserEmpty, 5, 1, 1700000000}
            << QStringLiteral(
                   "\t[user] = \t[id] = 5\n\t[organizationId] = 1\n"
                   "\t[blockedAt] = 1700000000")
            << QStringLiteral("00000005 00000001 6553f100");
        // Each element repeats both ids, its own and that of its user, and so takes five words.
        // With the three leading words this makes 13.
        QTest::newRow("blocked, two") << from<TL_blocked>([] {
            BlockedList list;
            list.append(blockedUser(5, 1));
            list.append(blockedUser(6, 2));
            return QSharedPointer<TL_blocked>::create(list);
        }) << reader<TLBlocked>() << QList<quint32>{0x9f84f1a7, kVector, 2, 0x0a55a3c5, kUserEmpty,
                                                    5,          1,       1, 0x0a55a3c5, kUserEmpty,
                                                    6,          1,       2}
                                      << QString() << QString();
        // The users answer nested whole, with its own id.
        QTest::newRow("knownUsers")
            << make<TL_knownUsers>(QSharedPointer<TLUsers>(QSharedPointer<TL_users>::create()))
            << reader<TLKnownUsers>() << QList<quint32>{0xe252736b, 0xa256fd61, kVector, 0}
            << QStringLiteral("\t[users] = \t[users] = ") + kEmptyVector
            << QStringLiteral("1cb5c415 00000000");
        QTest::newRow("knownUsersNotModified")
            << make<TL_knownUsersNotModified>() << reader<TLKnownUsers>()
            << QList<quint32>{0x0edb277b} << QString() << QString();

        // A request without parameters prints its id as text, unlike an answer without fields,
        // whose text is empty.
        QTest::newRow("resetUserNotifySettings")
            << make<TLPResetUserNotifySettings>() << request << QList<quint32>{0x86b77e2a}
            << QStringLiteral("86b77e2a") << QStringLiteral("86b77e2a");
        QTest::newRow("getBlocked")
            << make<TLPGetBlocked>() << request << QList<quint32>{0x81133ad3}
            << QStringLiteral("81133ad3") << QStringLiteral("81133ad3");
        // Four words: request id, vector id, count and the self reference. The value ends in a
        // space because that reference has no fields to show.
        QTest::newRow("getUsers, self: 16 bytes")
            << make<TLPGetUsers>(inputs(1)) << request
            << QList<quint32>{0xc7e9cb17, kVector, 1, kInputSelf} << QString()
            << QStringLiteral("c7e9cb17 1cb5c415 00000001 ");
        QTest::newRow("getUsers, none: 12 bytes")
            << make<TLPGetUsers>(inputs(0)) << request << QList<quint32>{0xc7e9cb17, kVector, 0}
            << QString() << QString();
        // The input user's id 0x78e80271 is on the wire but not in the value. The 64-bit number
        // follows the 5 with its low word first, as 2 and 1.
        QTest::newRow("getFullUser")
            << make<TLPGetFullUser>(QSharedPointer<tl::TLInputUser>(
                   QSharedPointer<tl::TL_inputUser>::create(5, Q_UINT64_C(0x0000000100000002))))
            << request << QList<quint32>{0x6d5a2db0, 0x78e80271, 5, 2, 1} << QString()
            << QStringLiteral("6d5a2db0 00000005 00000002 00000001");
        // The peer has no fields, so it leaves a double space in the value. The state then gives
        // 100, which is 00000064, and the id of true.
        QTest::newRow("updateUserNotifySettings muted")
            << make<TLPUpdateUserNotifySettings>(
                   QSharedPointer<tl::TLNotifyPeer>(obj<tl::TL_notifyPeerAll>()),
                   QSharedPointer<tl::TLNotifySettingState>(
                       QSharedPointer<tl::TL_notifySettingStateMuted>::create(100, TLBool(true))))
            << request << QList<quint32>{0xd5900114, 0x667b7058, 0x229f86aa, 100, kTrue}
            << QString() << QStringLiteral("d5900114  00000064 997275b5");
        // A default privacy object already holds an empty vector of exceptions, so it can be
        // written without being filled in.
        QTest::newRow("updateUserStatusPrivacy for contacts")
            << make<TLPUpdateUserStatusPrivacy>(QSharedPointer<tl::TLUserStatusPrivacy>(
                   QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create()))
            << request << QList<quint32>{0xf6ef5213, 0x88726432, kVector, 0} << QString()
            << QStringLiteral("f6ef5213 1cb5c415 00000000");
        // The request nests the input form of the user information, id 0x04547696, whose nine
        // fields take the last nine of the 11 words.
        QTest::newRow("editUserInfo") << from<TLPEditUserInfo>([] {
            const TLstring e("");
            return QSharedPointer<TLPEditUserInfo>::create(
                QSharedPointer<tl::TLInputUserInfo>(QSharedPointer<tl::TL_inputUserInfo>::create(
                    TLstring("abc"), e, obj<tl::TL_genderNotSpecified>(),
                    obj<tl::TL_dateTimeEmpty>(), e, e, e, e, e)));
        }) << request << QList<quint32>{0xc5e38b26, 0x04547696, kAbc, 0, 0x6166753a, 0x975a320d,
                                        0,          0,          0,    0, 0}
                                      << QString() << QString();
        // The same reference twice stays two elements: equal entries are not merged.
        QTest::newRow("getUsersStatuses")
            << make<TLPGetUsersStatuses>(inputs(2)) << request
            << QList<quint32>{0x32b114b1, kVector, 2, kInputSelf, kInputSelf} << QString()
            << QString();
        QTest::newRow("getKnownUsers")
            << make<TLPGetKnownUsers>(TLstring("abc")) << request
            << QList<quint32>{0xf3b842d9, kAbc} << QString() << QStringLiteral("f3b842d9 63626103");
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

    // As the stream is read in order, the expected cursor tells how deep decoding went: 0 for the
    // outer id, higher for something nested. An id refused by a create() stays unread.
    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The outer id is right, so TLUsers refuses the nested answer at word 1. A blocked answer
        // has the same shape, a single vector, and differs by its id.
        QTest::newRow("known users holding a blocked answer")
            << reader<TLKnownUsers>() << QList<quint32>{0xe252736b, 0x9f84f1a7, kVector, 0}
            << QStringLiteral("TLUsers::create : [bad type id : 0x9f84f1a7]") << 1;
        // The inner answer alone is not a known-users answer, although it is valid inside one.
        QTest::newRow("users answer to TLKnownUsers")
            << reader<TLKnownUsers>() << QList<quint32>{0xa256fd61, kVector, 0}
            << QStringLiteral("TLKnownUsers::create : [bad type id : 0xa256fd61]") << 0;
        // 0xffffffff is read as -1 and refused with the cursor behind the count, at 3. The word
        // after it is not touched.
        QTest::newRow("blocked users with a negative count")
            << reader<TLBlocked>() << QList<quint32>{0x9f84f1a7, kVector, 0xffffffff, 0x0a55a3c5}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        // The boxed vector consumes the word before comparing it with its id, so the cursor is 2
        // and not 1.
        QTest::newRow("blocked users without the vector id")
            << reader<TLBlocked>() << QList<quint32>{0x9f84f1a7, 0x0a55a3c5, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad id: "
                   "0x0a55a3c5)]")
            << 2;
        // The vector and its count of 1 are accepted; the element's factory then refuses the id at
        // word 3.
        QTest::newRow("users answer among the blocked")
            << reader<TLBlocked>() << QList<quint32>{0x9f84f1a7, kVector, 1, 0xa256fd61, kVector, 0}
            << QStringLiteral("TLBlockedUser::create : [bad type id : 0xa256fd61]") << 3;
        // Input users and users are separate types, so a reference fit for a request cannot stand
        // inside an answer.
        QTest::newRow("blocked user holding an input user")
            << reader<TLBlockedUser>() << QList<quint32>{0x0a55a3c5, kInputSelf, 1}
            << QStringLiteral("TLUser::create : [bad type id : 0x0d248c94]") << 1;
        // The nested user is complete, and the stream ends where the time should be. The cursor is
        // 4, the number of words present.
        QTest::newRow("blocked user without blockedAt")
            << reader<TLBlockedUser>() << QList<quint32>{0x0a55a3c5, kUserEmpty, 5, 1}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 4;
        QTest::newRow("input user among the users")
            << reader<TLUsers>() << QList<quint32>{0xa256fd61, kVector, 1, kInputSelf}
            << QStringLiteral("TLUser::create : [bad type id : 0x0d248c94]") << 3;
        QTest::newRow("blocked answer to TLUsers")
            << reader<TLUsers>() << QList<quint32>{0x9f84f1a7, kVector, 0}
            << QStringLiteral("TLUsers::create : [bad type id : 0x9f84f1a7]") << 0;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The second word is a valid id of a users answer, and it must be left alone: this constructor
    // has no fields, so reading ends after its own id.
    void notModifiedReadsOneWord()
    {
        TLstream s = streamOf({0x0edb277b, 0xa256fd61});
        const QSharedPointer<TLKnownUsers> known = TLKnownUsers::create(s);
        QVERIFY(known->asKnownUsersNotModified() && !known->asKnownUsers());
        QCOMPARE(s.readCursor(), 1);
    }

    void kindsAndAnswers()
    {
        // These objects are built by default, with nested objects still unset. That does no harm
        // here because the loop only casts them and does not write them.
        const QList<QSharedPointer<tl::core::RVLRequest>> all = {obj<TLPResetUserNotifySettings>(),
                                                                 obj<TLPUpdateUserNotifySettings>(),
                                                                 obj<TLPUpdateUserStatusPrivacy>(),
                                                                 obj<TLPGetFullUser>(),
                                                                 obj<TLPGetUsers>(),
                                                                 obj<TLPEditUserInfo>(),
                                                                 obj<TLPGetBlocked>(),
                                                                 obj<TLPGetUsersStatuses>(),
                                                                 obj<TLPGetKnownUsers>()};
        for (const auto& r : all) {
            // Each request must be of the organisation kind and not of the conversation kind. Both
            // types must be complete for these casts to compile, hence the header for conversation
            // requests.
            QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(r.data()));
            QVERIFY(!dynamic_cast<tl::TLConversationRequest*>(r.data()));
        }
        // The answer types are checked at compile time, so a wrong one stops the build instead of
        // failing a run. Plain void and tl::RVLVoid are different types, and both occur below.
        static_assert(std::is_same_v<TLPGetFullUser::Answer, tl::TLUserFull>);
        static_assert(std::is_same_v<TLPGetUsers::Answer, TLUsers>);
        static_assert(std::is_same_v<TLPGetBlocked::Answer, TLBlocked>);
        static_assert(std::is_same_v<TLPUpdateUserStatusPrivacy::Answer, tl::RVLVoid>);
        static_assert(std::is_same_v<TLPEditUserInfo::Answer, void>);

        // Unset objects are refused by name.
        TLPGetFullUser unset;
        TLstream out;
        QVERIFY(exceptionText([&] {
                    unset.write(out);
                }).contains(QStringLiteral("null field inputUser")));
        // The integer has a usable default of 0, but the user starts as null. Even asking for the
        // size throws, as the size depends on the nested object.
        TL_blockedUser empty;
        QCOMPARE(empty.blockedAt.value, 0);
        QCOMPARE(exceptionText([&] { empty.byteSize(); }),
                 QStringLiteral("TL_blockedUser::fieldsByteSize : [null field user]"));
    }
};

// The slots above run in this program without a GUI application; the generated .moc file follows
// the class it describes.
QTEST_GUILESS_MAIN(UserSettingsTest)
#include "tst_usersettings.moc"
