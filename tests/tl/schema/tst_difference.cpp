// The user and account state and difference, and the four catch-up
// requests: exact words and texts, the factories, and the reads that fail.

#include "tests/tl/schema/goldenutil.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

using tl::core::TLstream;

using namespace schematest;
namespace up = tl::updates;
namespace ts = tl::testsupport;

namespace {

using UserUpdates = tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLUserUpdate>>;
using AccountUpdates = tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLAccountUpdate>>;
using Organizations =
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::organization::TLOrganization>>;

constexpr quint32 kUserState = 0x80d0aac8;
constexpr quint32 kUserEmpty = 0xcf7abb24;
constexpr quint32 kUserFull = 0x86842dbb;
constexpr quint32 kUserSlice = 0x3fcb7965;
constexpr quint32 kAccountState = 0xdf55075d;
constexpr quint32 kAccountEmpty = 0xfbaca6cb;
constexpr quint32 kAccountFull = 0x23126822;
constexpr quint32 kAccountSlice = 0x211ff658;

const QList<quint32> kState = {kUserState, 1, 2, 3, 4, 5, 6, 7};
const QString kStateText = QStringLiteral(
    "\t[seq] = 1\n\t[dialogsUnreadCount] = 2\n\t[chatsUnreadCount] = 3\n"
    "\t[anonymousChatsUnreadCount] = 4\n\t[channelsUnreadCount] = 5\n\t[callsUnreadCount] = 6\n"
    "\t[meetingsUnreadCount] = 7");

QSharedPointer<up::TL_userState> state()
{
    return QSharedPointer<up::TL_userState>::create(1, 2, 3, 4, 5, 6, 7);
}

QSharedPointer<tl::TLMentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

}  // namespace

class DifferenceTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        addGoldenColumns();
        QTest::addColumn<QString>("value");
        const Reader user = reader<up::TLUserDifference>();
        const Reader account = reader<up::TLAccountDifference>();
        QTest::newRow("user state")
            << from<up::TL_userState>(state) << reader<up::TLUserState>() << kState << kStateText
            << QStringLiteral("00000001 00000002 00000003 00000004 00000005 00000006 00000007");
        QTest::newRow("user difference empty")
            << make<up::TL_userDifferenceEmpty>() << user << QList<quint32>{kUserEmpty}
            << QString("") << QString("");
        QTest::newRow("user difference without updates") << from<up::TL_userDifference>([] {
            return QSharedPointer<up::TL_userDifference>::create(UserUpdates(), noEntities(),
                                                                 state());
        }) << user << (QList<quint32>{kUserFull, kVector, 0} + kNoEntities + kState)
                                                         << QString() << QString();
        QTest::newRow("user slice with two updates")
            << from<up::TL_userDifferenceSlice>([] {
                   UserUpdates updates;
                   updates.append(QSharedPointer<up::TL_userUpdateEmpty>::create(7, 1));
                   updates.append(QSharedPointer<up::TL_userUpdateUserDeleted>::create(7, 2, 9));
                   return QSharedPointer<up::TL_userDifferenceSlice>::create(updates, noEntities(),
                                                                             state());
               })
            << user
            << (QList<quint32>{kUserSlice, kVector, 2, 0xed93b605, 7, 1, 0x40acce0a, 7, 2, 9} +
                kNoEntities + kState)
            << QString() << QString();
        QTest::newRow("account state")
            << make<up::TL_accountState>(1, 255) << reader<up::TLAccountState>()
            << QList<quint32>{kAccountState, 1, 255}
            << QStringLiteral("\t[seq] = 1\n\t[unreadCount] = 255")
            << QStringLiteral("00000001 000000ff");
        QTest::newRow("account state, seq -1")
            << make<up::TL_accountState>(-1, 0) << reader<up::TLAccountState>()
            << QList<quint32>{kAccountState, 0xffffffff, 0} << QString()
            << QStringLiteral("ffffffff 00000000");
        QTest::newRow("account difference empty")
            << make<up::TL_accountDifferenceEmpty>() << account << QList<quint32>{kAccountEmpty}
            << QString("") << QString("");
        QTest::newRow("account difference, nothing in it")
            << from<up::TL_accountDifference>([] {
                   return QSharedPointer<up::TL_accountDifference>::create(
                       AccountUpdates(), Organizations(),
                       QSharedPointer<up::TL_accountState>::create(7, 3));
               })
            << account << QList<quint32>{kAccountFull, kVector, 0, kVector, 0, kAccountState, 7, 3}
            << (QStringLiteral("\t[updates] = ") + kEmptyVector +
                QStringLiteral("\n\t[organizations] = ") + kEmptyVector +
                QStringLiteral("\n\t[state] = \t[seq] = 7\n\t[unreadCount] = 3"))
            << QString();
        QTest::newRow("account slice with an update") << from<up::TL_accountDifferenceSlice>([] {
            AccountUpdates updates;
            updates.append(QSharedPointer<up::TL_accountUpdateEmpty>::create(8));
            return QSharedPointer<up::TL_accountDifferenceSlice>::create(
                updates, Organizations(), QSharedPointer<up::TL_accountState>::create(8, 0));
        }) << account << QList<quint32>{kAccountSlice, kVector, 1, 0x0e34632d, 8, kVector, 0,
                                        kAccountState, 8,       0}
                                                      << QString() << QString();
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

    void requests_data()
    {
        addRequestColumns();
        QTest::newRow("user state") << make<up::TLPGetUserState>() << QList<quint32>{0x805dc94f}
                                    << QStringLiteral("805dc94f");
        QTest::newRow("user difference 5")
            << make<up::TLPGetUserDifference>(5) << QList<quint32>{0xd1ec7e84, 5}
            << QStringLiteral("d1ec7e84 00000005");
        QTest::newRow("user difference -2")
            << make<up::TLPGetUserDifference>(-2) << QList<quint32>{0xd1ec7e84, 0xfffffffe}
            << QStringLiteral("d1ec7e84 fffffffe");
        QTest::newRow("account state") << make<up::TLPGetAccountState>()
                                       << QList<quint32>{0x0ad04559} << QStringLiteral("0ad04559");
        QTest::newRow("account difference 9")
            << make<up::TLPGetAccountDifference>(9) << QList<quint32>{0xf4863ca7, 9}
            << QStringLiteral("f4863ca7 00000009");
    }

    void requests() { checkRequestRow(); }

    void requestKinds()
    {
        const up::TLPGetUserState userState;
        const up::TLPGetUserDifference userDifference(1);
        const up::TLPGetAccountState accountState;
        const up::TLPGetAccountDifference accountDifference(1);
        QVERIFY(isOrganizationRequest(userState));
        QVERIFY(isOrganizationRequest(userDifference));
        QVERIFY(dynamic_cast<const tl::TLAnyAuthOrganizationRequest*>(&userState));
        QVERIFY(dynamic_cast<const tl::TLAnyAuthOrganizationRequest*>(&userDifference));
        QVERIFY(!isOrganizationRequest(accountState));
        QVERIFY(!isOrganizationRequest(accountDifference));
        QVERIFY(dynamic_cast<const tl::TLAuthorizedRequest*>(&accountState));
        QVERIFY(dynamic_cast<const tl::TLAuthorizedRequest*>(&accountDifference));
        static_assert(std::is_same_v<up::TLPGetUserState::Answer, up::TLUserState>);
        static_assert(std::is_same_v<up::TLPGetUserDifference::Answer, up::TLUserDifference>);
        static_assert(std::is_same_v<up::TLPGetAccountState::Answer, up::TLAccountState>);
        static_assert(std::is_same_v<up::TLPGetAccountDifference::Answer, up::TLAccountDifference>);
    }

    void emptyUserDifferenceFromWords()
    {
        TLstream stream = streamOf({kUserEmpty, 0xdeadbeef});
        const QSharedPointer<up::TLUserDifference> read = up::TLUserDifference::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        QVERIFY(read->asUserDifferenceEmpty());
        QVERIFY(!read->asUserDifference());
        QVERIFY(!read->asUserDifferenceSlice());
        QCOMPARE(read->byteSize(), 4);
        QCOMPARE(dynamic_cast<tl::core::RVLObject*>(read.data())->toString(), QString());
    }

    void userStateKeepsItsOrder()
    {
        TLstream stream = streamOf(kState);
        const QSharedPointer<up::TLUserState> read = up::TLUserState::create(stream);
        auto* s = read->asUserState();
        QVERIFY(s);
        QCOMPARE((QList<int>{s->seq.value, s->dialogsUnreadCount.value, s->chatsUnreadCount.value,
                             s->anonymousChatsUnreadCount.value, s->channelsUnreadCount.value,
                             s->callsUnreadCount.value, s->meetingsUnreadCount.value}),
                 (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(s->fieldsByteSize(), 28);
        const up::TL_userState fresh;
        QCOMPARE(fresh.seq.value + fresh.meetingsUnreadCount.value, 0);
    }

    void accountSliceEndsWithItsState()
    {
        TLstream stream = streamOf({kAccountSlice, kVector, 0, kVector, 0, kAccountState, 7, 3});
        const QSharedPointer<up::TLAccountDifference> read =
            up::TLAccountDifference::create(stream);
        auto* slice = read->asAccountDifferenceSlice();
        QVERIFY(slice);
        QVERIFY(!read->asAccountDifference());
        QCOMPARE(slice->byteSize(), 32);
        QVERIFY(slice->toString().endsWith(
            QStringLiteral("\n\t[intermediateState] = \t[seq] = 7\n\t[unreadCount] = 3")));
    }

    void userDifferenceSize()
    {
        const up::TL_userDifference difference(UserUpdates(), noEntities(), state());
        QCOMPARE(difference.fieldsByteSize(), 8 + 52 + 32);
    }

    void refusals_data()
    {
        addRefusalColumns();
        QTest::addColumn<int>("cursor");
        const Reader user = reader<up::TLUserDifference>();
        const Reader account = reader<up::TLAccountDifference>();
        QTest::newRow("user state, foreign id")
            << reader<up::TLUserState>() << QList<quint32>{kAccountState, 1, 2}
            << QStringLiteral("TLUserState::create : [bad type id : 0xdf55075d]") << 0;
        QTest::newRow("user difference, foreign id")
            << user << QList<quint32>{kAccountEmpty}
            << QStringLiteral("TLUserDifference::create : [bad type id : 0xfbaca6cb]") << 0;
        QTest::newRow("user difference at the end")
            << user << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("user state at the end")
            << reader<up::TLUserState>() << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("one bad user update fails the difference")
            << user
            << (QList<quint32>{kUserFull, kVector, 2, 0xed93b605, 7, 1, 0x0e34632d, 2} +
                kNoEntities + kState)
            << QStringLiteral("TLUserUpdate::create : [bad type id : 0x0e34632d]") << 6;
        QTest::newRow("user difference with an account state")
            << user
            << (QList<quint32>{kUserFull, kVector, 0} + kNoEntities +
                QList<quint32>{kAccountState, 1, 2})
            << QStringLiteral("TLUserState::create : [bad type id : 0xdf55075d]") << 16;
        QTest::newRow("account state, foreign id")
            << reader<up::TLAccountState>() << QList<quint32>{kAccountFull}
            << QStringLiteral("TLAccountState::create : [bad type id : 0x23126822]") << 0;
        QTest::newRow("account difference, foreign id")
            << account << QList<quint32>{kUserEmpty}
            << QStringLiteral("TLAccountDifference::create : [bad type id : 0xcf7abb24]") << 0;
        QTest::newRow("account difference at the end")
            << account << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("account difference with an empty difference as its state")
            << account << QList<quint32>{kAccountFull, kVector, 0, kVector, 0, kAccountEmpty}
            << QStringLiteral("TLAccountState::create : [bad type id : 0xfbaca6cb]") << 5;
        QTest::newRow("account difference, count -1")
            << account << QList<quint32>{kAccountFull, kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("one bad account update fails the difference")
            << account << QList<quint32>{kAccountFull,  kVector, 1, 0xed93b605, 1, 2, kVector, 0,
                                         kAccountState, 1,       2}
            << QStringLiteral("TLAccountUpdate::create : [bad type id : 0xed93b605]") << 3;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void stateMissing()
    {
        const up::TL_accountDifference difference;
        TLstream stream;
        QCOMPARE(exceptionText([&] { difference.write(stream); }),
                 QStringLiteral("TL_accountDifference::writeFields : [null field state]"));
        QCOMPARE(exceptionText([&] { difference.byteSize(); }),
                 QStringLiteral("TL_accountDifference::fieldsByteSize : [null field state]"));
    }
};

QTEST_GUILESS_MAIN(DifferenceTest)
#include "tst_difference.moc"
