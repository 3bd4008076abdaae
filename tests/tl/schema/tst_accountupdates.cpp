// The account updates and their containers: seq first or last on the wire,
// exact words of the layouts that differ, the secret token, the two
// factories, and the reads that fail.

#include "tests/tl/schema/goldenutil.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/accountupdates.h"

#include <QTest>

using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

using namespace schematest;
namespace up = tl::updates;
namespace ts = tl::testsupport;

namespace {

using AccountUpdates = tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLAccountUpdate>>;
using Organizations =
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::organization::TLOrganization>>;

// These ids are the first word of an object on the wire, and a nested object writes its own id as
// well. They are spelled out as numbers instead of being read from kTypeId, so the rows state the
// wire format independently of the classes they test.
constexpr quint32 kShort = 0xd28773fa;
constexpr quint32 kFull = 0x7d30b265;
constexpr quint32 kEmpty = 0x0e34632d;
constexpr quint32 kUpgraded = 0x0c868519;
constexpr quint32 kDowngraded = 0x4193b0d1;
constexpr quint32 kSettings = 0x8df4b418;
constexpr quint32 kDate = 0xa73f9ba1;
constexpr quint32 kDateEmpty = 0x975a320d;
constexpr quint32 kGlobal = 0xff5ab754;

// Hands the date back as a pointer to its base type, which is how the updates hold it. The 64-bit
// count goes out low word first: 0x100000002 becomes the words 2 and 1.
QSharedPointer<tl::TLDateTime> date(quint64 seconds)
{
    return QSharedPointer<tl::TL_dateTime>::create(TLlong(seconds));
}

}  // namespace

// Covers both directions of the update types. Rows of the data functions go through the shared
// golden and refusal helpers, while the other slots build objects or word lists by hand to check
// sizes, cursors and the constructor queries. Sizes are in bytes; stream sizes and cursors count
// words of four bytes.
class AccountUpdatesTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        // The helper has to supply make, read, wire and text, because golden() fetches these and
        // the function itself adds just the fifth column. A row streams its cells in that same
        // order, so value comes last.
        addGoldenColumns();
        QTest::addColumn<QString>("value");
        const Reader read = reader<up::TLAccountUpdate>();
        // The wire list starts with the type id, while the text and the value start at the first
        // field. The value is the field words in hexadecimal, eight digits for each.
        QTest::newRow("empty") << make<up::TL_accountUpdateEmpty>(7) << read
                               << QList<quint32>{kEmpty, 7} << QStringLiteral("\t[seq] = 7")
                               << QStringLiteral("00000007");
        QTest::newRow("reset notify settings")
            << make<up::TL_accountUpdateResetNotifySettings>(7) << read
            << QList<quint32>{0xea18b84b, 7} << QStringLiteral("\t[seq] = 7")
            << QStringLiteral("00000007");
        // Here seq follows the organization: 5 is the organizationId and 9 the seq. Different
        // numbers are needed, since equal ones would hide a swap of the two fields.
        QTest::newRow("invitation") << make<up::TL_accountUpdateNewInvitation>(5, 9) << read
                                    << QList<quint32>{0x00c9344f, 5, 9}
                                    << QStringLiteral("\t[organizationId] = 5\n\t[seq] = 9")
                                    << QStringLiteral("00000005 00000009");
        // The date's own id stands in the wire list between 9 and 2, but the value leaves it out
        // and shows the date's two words alone. In the text the nested date follows the equals
        // sign directly, bringing its own tab.
        QTest::newRow("business upgrade, seq first")
            << from<up::TL_accountUpdateBusinessProfileUpgraded>([] {
                   // The date is created inside the lambda, so each run of the maker gets a fresh
                   // one.
                   return QSharedPointer<up::TL_accountUpdateBusinessProfileUpgraded>::create(
                       5, 9, date(0x100000002ull));
               })
            << read << QList<quint32>{kUpgraded, 5, 9, kDate, 2, 1}
            << QStringLiteral(
                   "\t[seq] = 5\n\t[accountId] = 9\n\t[updatedAt] = "
                   "\t[timestamp] = 4294967298")
            << QStringLiteral("00000005 00000009 00000002 00000001");
        // An empty date is its id and nothing more, so this update ends with kDateEmpty and takes
        // four words where the upgrade above takes six.
        QTest::newRow("business downgrade, empty date")
            << from<up::TL_accountUpdateBusinessProfileDowngraded>([] {
                   return QSharedPointer<up::TL_accountUpdateBusinessProfileDowngraded>::create(
                       6, 9, obj<tl::TL_dateTimeEmpty>());
               })
            << read << QList<quint32>{kDowngraded, 6, 9, kDateEmpty} << QString() << QString();
        // The role id 0x0000000200000001 prints as 8589934593 and travels as 1, then 2. The global
        // context has no fields: it adds one id word to the wire, nothing to the text, and an
        // empty part to the value, which leaves two blanks in front of the seq.
        QTest::newRow("role revoked, global") << from<up::TL_accountUpdateRoleRevoked>([] {
            return QSharedPointer<up::TL_accountUpdateRoleRevoked>::create(
                TLlong(0x0000000200000001ull), obj<tl::administration::TL_roleContextGlobal>(), 3);
        }) << read << QList<quint32>{0xd85d6553, 1, 2, kGlobal, 3}
                                              << QStringLiteral(
                                                     "\t[roleId] = 8589934593\n\t[context] = "
                                                     "\n\t[seq] = 3")
                                              << QStringLiteral("00000001 00000002  00000003");
        // A TLBool is written as an id word of its own, not as 0 or 1. That is why the value shows
        // 997275b5 for true while the text shows the plain word.
        QTest::newRow("settings updated")
            << make<up::TL_accountUpdateOrganizationSettingsUpdated>(4, TLBool(true), 6) << read
            << QList<quint32>{kSettings, 4, kTrue, 6}
            << QStringLiteral(
                   "\t[organizationId] = 4\n\t[editableProfiles] = "
                   "true\n\t[seq] = 6")
            << QStringLiteral("00000004 997275b5 00000006");
        // Three bytes are the longest string that fits in one word: the length byte 3 sits in the
        // low byte and the letters above it, giving 0x63626103.
        QTest::newRow("name of three bytes")
            << make<up::TL_accountUpdateOrganizationName>(4, TLstring("abc"), 8) << read
            << QList<quint32>{0x2cf19d17, 4, kAbc, 8} << QString() << QString();
        // The token prints as redacted even when it is empty, so the output does not tell whether
        // there was one. On the wire the empty string still takes a word, 0, between the
        // organization and the seq.
        QTest::newRow("join with an empty token")
            << make<up::TL_accountUpdateJoinOrganization>(11, 4, TLstring(), 8) << read
            << QList<quint32>{0xe867bc62, 11, 4, 0, 8}
            << QStringLiteral(
                   "\t[userId] = 11\n\t[organizationId] = 4\n\t[organizationToken] = "
                   "<redacted>\n\t[seq] = 8")
            << QStringLiteral("0000000b 00000004 <redacted> 00000008");
        // The short container holds a single update without a vector around it, so the update's id
        // follows kShort directly. Its text is nested in the same way as the date's above.
        QTest::newRow("short with empty, seq 3") << from<up::TL_accountUpdatesShort>([] {
            return QSharedPointer<up::TL_accountUpdatesShort>::create(
                QSharedPointer<up::TL_accountUpdateEmpty>::create(3));
        }) << reader<up::TLAccountUpdates>() << QList<quint32>{kShort, kEmpty, 3}
                                                 << QStringLiteral("\t[update] = \t[seq] = 3")
                                                 << QStringLiteral("00000003");
        // Both vectors are boxed: each writes kVector and its count even with no items, so the
        // smallest full container is five words.
        QTest::newRow("full with two empty vectors")
            << make<up::TL_accountUpdates>(AccountUpdates(), Organizations())
            << reader<up::TLAccountUpdates>() << QList<quint32>{kFull, kVector, 0, kVector, 0}
            << (QStringLiteral("\t[updates] = ") + kEmptyVector +
                QStringLiteral("\n\t[organizations] = ") + kEmptyVector)
            << QString();
    }

    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // QFETCH looks a column up by its name and type, so the names in this function have to
        // match those in golden_data() and in the helper that adds the first four.
        checkGolden(make, read, wire, text, value);
    }

    void fieldSizes()
    {
        // fieldsByteSize() leaves out the object's own id and byteSize() adds it. Here the user,
        // the organization, the empty string and the seq take 4 bytes each, which makes 16, and
        // the id brings it to 20.
        QCOMPARE(up::TL_accountUpdateJoinOrganization(1, 2, TLstring(), 3).fieldsByteSize(), 16);
        QCOMPARE(up::TL_accountUpdateJoinOrganization(1, 2, TLstring(), 3).byteSize(), 20);
        QCOMPARE(up::TL_accountUpdateOrganizationName(1, TLstring("abc"), 3).fieldsByteSize(), 12);
        const up::TL_accountUpdateRoleRevoked revoked(
            TLlong(1), obj<tl::administration::TL_roleContextGlobal>(), 2);
        // The 16 bytes are 8 for the role id, 4 for the context and 4 for the seq. A nested object
        // counts with its id, so even the field-less context is not free.
        QCOMPARE(revoked.fieldsByteSize(), 16);
        const up::TL_accountUpdatesShort container(
            QSharedPointer<up::TL_accountUpdateEmpty>::create(3));
        // The 8 bytes are the inner update in full, its id and its seq; the container's own id
        // makes 12.
        QCOMPARE(container.fieldsByteSize(), 8);
        QCOMPARE(container.byteSize(), 12);
    }

    void businessUpgradeFromWords()
    {
        // create() reads the id and picks the class from it. Six words given and a cursor of 6
        // mean that the nested date was read to its end.
        TLstream stream = streamOf({kUpgraded, 5, 9, kDate, 7, 0});
        const QSharedPointer<up::TLAccountUpdate> read = up::TLAccountUpdate::create(stream);
        QCOMPARE(stream.readCursor(), 6);
        auto* upgrade = read->asAccountUpdateBusinessProfileUpgraded();
        // The query answers null for any other constructor, so this check must come before the
        // fields are used.
        QVERIFY(upgrade);
        QCOMPARE(read->seq().value, 5);
        QCOMPARE(upgrade->accountId.value, 9);
        QVERIFY(upgrade->updatedAt->asDateTime());
    }

    void emptyFromWords()
    {
        TLstream stream = streamOf({kEmpty, 7});
        up::TL_accountUpdateEmpty update;
        // With the class already chosen, fromStream() still expects the type id in front of the
        // fields: the cursor ends at 2, one word for the id and one for the seq.
        update.fromStream(stream);
        QCOMPARE(update.seq().value, 7);
        QCOMPARE(stream.readCursor(), 2);
        QCOMPARE(update.byteSize(), 8);
    }

    // seq() gives the first word after the id for the two business-profile
    // updates and the last word of every other account update.
    void seqWhereItStands()
    {
        // The count guards the loop. If the location string in the filter stopped matching, no
        // case would run and the checks inside would pass without testing anything.
        int count = 0;
        for (const ts::ModelCase& c : ts::modelCases()) {
            if (qstrcmp(c.createLocation, "TLAccountUpdate::create") != 0)
                continue;
            ++count;
            const auto update = c.make().dynamicCast<up::TLAccountUpdate>();
            QVERIFY2(update, c.name);
            TLstream stream;
            update->write(stream);
            // Word 0 is the type id, so all[1] is the first field. For the two business updates
            // the last word belongs to the date, which is why they need the other index.
            const QList<quint32> all = words(stream);
            const bool first = c.id == up::TL_accountUpdateBusinessProfileUpgraded::kTypeId ||
                               c.id == up::TL_accountUpdateBusinessProfileDowngraded::kTypeId;
            // The seq is cast because the stream hands out unsigned words and QCOMPARE wants the
            // same type on both sides.
            QCOMPARE(quint32(update->seq().value), first ? all[1] : all.last());
        }
        // A new update constructor among the model cases changes this number. Before raising it,
        // check where the seq of the new one stands.
        QCOMPARE(count, 19);
    }

    void secretToken()
    {
        // The second argument has to repeat the token put into the object. With a different text
        // the check would say nothing about the secret that is really there.
        checkSecret(QSharedPointer<up::TL_accountUpdateJoinOrganization>::create(
                        11, 4, TLstring("org-token-secret"), 8),
                    "org-token-secret", QStringLiteral("organizationToken"));
    }

    void fullWithUpdatesAndOrganizations()
    {
        AccountUpdates updates;
        updates.append(QSharedPointer<up::TL_accountUpdateLeaveOrganization>::create(4, 1));
        updates.append(QSharedPointer<up::TL_accountUpdateEmpty>::create(2));
        Organizations organizations;
        organizations.append(ts::sample<tl::organization::TL_organization>());
        const up::TL_accountUpdates container(updates, organizations);
        TLstream stream;
        container.write(stream);
        // The stream counts words, hence the factor 4.
        QCOMPARE(container.byteSize(), stream.size() * 4);
        // The 16 bytes are the id and the count of both vectors. The leave update adds 12 for its
        // id and two numbers, the empty update 8, and the organization its own full size. The
        // container's id is not part of the sum.
        QCOMPARE(container.fieldsByteSize(), 16 + 12 + 8 + organizations[0]->byteSize());
        const QSharedPointer<up::TLAccountUpdates> read = up::TLAccountUpdates::create(stream);
        // Writing does not move the read cursor, so the same stream can be read from its start.
        // Ending at its size shows that no word was left over.
        QCOMPARE(stream.readCursor(), stream.size());
        auto* full = read->asAccountUpdates();
        QVERIFY(full);
        QVERIFY(!read->asAccountUpdatesShort());
        QCOMPARE(full->updates.size(), 2);
        QVERIFY(full->updates[0]->asAccountUpdateLeaveOrganization());
        QCOMPARE(full->updates[1]->seq().value, 2);
        // Comparing the texts covers the fields not checked one by one, above all those of the
        // sample organization.
        QCOMPARE(read->toString(), container.toString());
    }

    void refusals_data()
    {
        addRefusalColumns();
        // The cursor column is the number of words consumed when the read failed. It tells a word
        // that was looked at and left in place from one that was taken and then rejected.
        QTest::addColumn<int>("cursor");
        const Reader update = reader<up::TLAccountUpdate>();
        const Reader updates = reader<up::TLAccountUpdates>();
        // Both factories look at the id without consuming it, so a refused id leaves the cursor at
        // 0.
        QTest::newRow("container id as an update")
            << update << QList<quint32>{kFull, kVector, 0, kVector, 0}
            << QStringLiteral("TLAccountUpdate::create : [bad type id : 0x7d30b265]") << 0;
        QTest::newRow("user update id as an update")
            << update << QList<quint32>{0xed93b605, 1, 2}
            << QStringLiteral("TLAccountUpdate::create : [bad type id : 0xed93b605]") << 0;
        QTest::newRow("update id as a container")
            << updates << QList<quint32>{kEmpty, 3}
            << QStringLiteral("TLAccountUpdates::create : [bad type id : 0x0e34632d]") << 0;
        // With no word left, the look at the id itself fails, and the error therefore comes from
        // the stream's index operator and not from create().
        QTest::newRow("update at the end")
            << update << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("container at the end")
            << updates << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        // TLBool takes its word before judging it. The id, the organization and the bad word make
        // 3.
        QTest::newRow("settings with a middle word 0")
            << update << QList<quint32>{kSettings, 4, 0, 6}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 3;
        // The cursor is again 3, for another reason: the update id and the two words of the role
        // id are consumed, and the context's bad id stays unread.
        QTest::newRow("role context of another type")
            << update << QList<quint32>{0xd85d6553, 1, 2, kDate, 0, 0, 3}
            << QStringLiteral("TLRoleContext::create : [bad type id : 0xa73f9ba1]") << 3;
        // The container id, the vector id, the count 2 and the first update's two words make 5.
        // The good first update does not rescue the container.
        QTest::newRow("one bad update fails the container")
            << updates << QList<quint32>{kFull, kVector, 2, kEmpty, 1, 0x12345678, 2, kVector, 0}
            << QStringLiteral("TLAccountUpdate::create : [bad type id : 0x12345678]") << 5;
        // Both ids are accepted and consumed, then the seq of the inner update finds the end of
        // the stream.
        QTest::newRow("short cut after the update id")
            << updates << QList<quint32>{kShort, kEmpty}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 2;
        // The count is read as a signed number, so 0xffffffff is -1. It is refused right after it
        // was read, before an item is tried.
        QTest::newRow("update count -1")
            << updates << QList<quint32>{kFull, kVector, 0xffffffff, kVector, 0}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void nullFields()
    {
        // The default constructor leaves the update null. Writing refuses that with an error
        // naming the field, whereas toString() prints nothing after the equals sign, so a
        // half-built object can still be logged.
        const up::TL_accountUpdatesShort container;
        TLstream stream;
        QCOMPARE(exceptionText([&] { container.write(stream); }),
                 QStringLiteral("TL_accountUpdatesShort::writeFields : [null field update]"));
        QCOMPARE(container.toString(), QStringLiteral("\t[update] = "));
    }
};

// Starts the tests with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(AccountUpdatesTest)
#include "tst_accountupdates.moc"
