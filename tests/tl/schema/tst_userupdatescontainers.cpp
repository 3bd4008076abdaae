// The user update containers and their factory: the short and the full
// container on the wire, the order of the updates, and a container that one
// bad update fails whole.

#include "tests/tl/schema/goldenutil.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

using tl::core::TLstream;

using namespace schematest;
namespace up = tl::updates;
namespace ts = tl::testsupport;

namespace {

using Updates = tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLUserUpdate>>;

constexpr quint32 kShort = 0x36bf4c63;
constexpr quint32 kFull = 0x33c962c4;
constexpr quint32 kEmpty = 0xed93b605;
constexpr quint32 kDeleted = 0x40acce0a;
constexpr quint32 kBot = 0xeebe6751;

QSharedPointer<tl::TLMentionedUserEntities> noEntities()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

QSharedPointer<up::TL_userUpdates> full(int organizationId, const Updates& updates)
{
    return QSharedPointer<up::TL_userUpdates>::create(organizationId, updates, noEntities());
}

}  // namespace

class UserUpdatesContainersTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("short with empty") << from<up::TL_userUpdatesShort>([] {
            return QSharedPointer<up::TL_userUpdatesShort>::create(
                7, QSharedPointer<up::TL_userUpdateEmpty>::create(7, 42));
        }) << QList<quint32>{kShort, 7, kEmpty, 7, 42}
                                          << QStringLiteral(
                                                 "\t[organizationId] = 7\n\t[update] = "
                                                 "\t[organizationId] = 7\n\t[seq] = 42")
                                          << QStringLiteral("00000007 00000007 0000002a");
        QTest::newRow("full without updates")
            << from<up::TL_userUpdates>([] { return full(7, Updates()); })
            << (QList<quint32>{kFull, 7, kVector, 0} + kNoEntities) << QString() << QString();
        QTest::newRow("full with three") << from<up::TL_userUpdates>([] {
            Updates updates;
            updates.append(QSharedPointer<up::TL_userUpdateEmpty>::create(7, 1));
            updates.append(QSharedPointer<up::TL_userUpdateBotStarted>::create(7, 2, 1001));
            updates.append(QSharedPointer<up::TL_userUpdateUserDeleted>::create(7, 5, 3));
            return full(7, updates);
        })
                                         << (QList<quint32>{kFull, 7, kVector, 3, kEmpty, 7, 1,
                                                            kBot, 7, 2, 1001, kDeleted, 7, 5, 3} +
                                             kNoEntities)
                                         << QString() << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, reader<up::TLUserUpdates>(), wire, text, value);
    }

    void shortFromWords()
    {
        TLstream stream = streamOf({kShort, 7, kEmpty, 7, 42});
        const QSharedPointer<up::TLUserUpdates> read = up::TLUserUpdates::create(stream);
        QCOMPARE(stream.readCursor(), 5);
        auto* container = read->asUserUpdatesShort();
        QCOMPARE(static_cast<up::TLUserUpdates*>(container), read.data());
        QVERIFY(!read->asUserUpdates());
        QCOMPARE(container->organizationId.value, 7);
        QCOMPARE(container->byteSize(), 20);
        auto* update = container->update->asUserUpdateEmpty();
        QVERIFY(update);
        QCOMPARE(update->organizationId().value, 7);
        QCOMPARE(update->seq().value, 42);
    }

    void fullInOrder()
    {
        TLstream stream = streamOf(QList<quint32>{kFull, 9, kVector, 3, kDeleted, 9, 100, 3, kBot,
                                                  9, 1, 1001, kEmpty, 9, 2} +
                                   kNoEntities);
        const QSharedPointer<up::TLUserUpdates> read = up::TLUserUpdates::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        auto* container = read->asUserUpdates();
        QVERIFY(container);
        QVERIFY(!read->asUserUpdatesShort());
        QCOMPARE(container->organizationId.value, 9);
        QCOMPARE(container->updates.size(), 3);
        QVERIFY(container->updates[0]->asUserUpdateUserDeleted());
        QVERIFY(container->updates[1]->asUserUpdateBotStarted());
        QVERIFY(container->updates[2]->asUserUpdateEmpty());
        QList<int> seqs;
        for (const auto& update : container->updates)
            seqs.append(update->seq().value);
        QCOMPARE(seqs, (QList<int>{3, 1, 2}));
        QVERIFY(container->mentionedUserEntities->asMentionedUserEntities());
        QCOMPARE(container->byteSize(), 16 + 16 + 16 + 12 + 52);
    }

    // Every generated user update inside a full container reads back whole.
    void everyUpdateInAContainer()
    {
        Updates updates;
        for (const ts::ModelCase& c : ts::modelCases()) {
            if (qstrcmp(c.createLocation, "TLUserUpdate::create") == 0)
                updates.append(c.make().dynamicCast<up::TLUserUpdate>());
        }
        QCOMPARE(updates.size(), 63);
        const auto container = full(4, updates);
        TLstream stream;
        container->write(stream);
        QCOMPARE(container->byteSize(), stream.size() * 4);
        const QSharedPointer<up::TLUserUpdates> read = up::TLUserUpdates::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(read->asUserUpdates()->updates.size(), 63);
        QCOMPARE(read->toString(), container->toString());
        for (int i = 0; i < updates.size(); ++i)
            QCOMPARE(read->asUserUpdates()->updates[i]->typeId(), updates[i]->typeId());
    }

    void refusals_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");
        QTest::newRow("a user update is no container")
            << QList<quint32>{kEmpty, 7, 42}
            << QStringLiteral("TLUserUpdates::create : [bad type id : 0xed93b605]") << 0;
        QTest::newRow("nothing to read")
            << QList<quint32>{} << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("short with an account update")
            << QList<quint32>{kShort, 7, 0x0e34632d, 7, 42}
            << QStringLiteral("TLUserUpdate::create : [bad type id : 0x0e34632d]") << 2;
        QTest::newRow("short cut after the update id")
            << QList<quint32>{kShort, 7, kEmpty} << QStringLiteral("TLstream::operator>> : [EOS]")
            << 3;
        // The third update is unknown: the whole container fails there.
        QTest::newRow("one bad update")
            << (QList<quint32>{kFull, 7, kVector, 3, kEmpty, 7, 1, kEmpty, 7, 2, 0x12345678, 7, 3} +
                kNoEntities)
            << QStringLiteral("TLUserUpdate::create : [bad type id : 0x12345678]") << 10;
        QTest::newRow("vector id wrong")
            << (QList<quint32>{kFull, 7, 0x2dc6d526, 0} + kNoEntities)
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 3;
        QTest::newRow("count -1") << (QList<quint32>{kFull, 7, kVector, 0xffffffff} + kNoEntities)
                                  << QStringLiteral("TLptrVector::fromStream : [items count < 0]")
                                  << 4;
        QTest::newRow("count above the words")
            << (QList<quint32>{kFull, 7, kVector, 100000} + kNoEntities)
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 4;
        QTest::newRow("entities missing")
            << QList<quint32>{kFull, 7, kVector, 0}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 4;
        QTest::newRow("entities of another type")
            << QList<quint32>{kFull, 7, kVector, 0, 0x050dd725, 5}
            << QStringLiteral("TLMentionedUserEntities::create : [bad type id : 0x050dd725]") << 4;
    }

    void refusals()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(reader<up::TLUserUpdates>(), wire, what, cursor);
    }

    void nullUpdate()
    {
        const up::TL_userUpdatesShort container(7, {});
        TLstream stream;
        QCOMPARE(exceptionText([&] { container.write(stream); }),
                 QStringLiteral("TL_userUpdatesShort::writeFields : [null field update]"));
        Updates updates;
        updates.append(QSharedPointer<up::TLUserUpdate>());
        const auto list = full(7, updates);
        QCOMPARE(exceptionText([&] { list->byteSize(); }),
                 QStringLiteral("TLptrVector::byteSize : [null item]"));
    }
};

QTEST_GUILESS_MAIN(UserUpdatesContainersTest)
#include "tst_userupdatescontainers.moc"
