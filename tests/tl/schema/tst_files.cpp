// Uploaded files, file locations, input file locations and e-mail
// addresses: exact words and texts, and factories that do not stand in for
// each other.

#include "tl/schema/root/email.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/photos.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

// A 16-byte checksum (printable, so that the text stays readable).
TLstring digest()
{
    // The length byte 0x10 and the 16 characters make 17 bytes, which three zero bytes pad to 20.
    // That is why the digest takes five words in the inputFile row and the last one, 0x00000066,
    // holds just the final "f".
    return TLstring("0123456789abcdef");
}

}  // namespace

// Qt Test pairs each slot with the function of the same name plus _data and runs the slot once per
// row. The pair must be renamed together, or the QFETCH calls find no columns.
class FilesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row describes one record from several sides. The wire list starts with the
    // constructor's id, while the value text leaves that id out and begins at the first field.
    void encodings_data()
    {
        // Rows are filled by position, so the columns must be declared in the order of the <<
        // chain. Qt checks the type of each cell, but text and value are both QString, and
        // swapping them would show up as a failed comparison at best.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader location = reader<tl::TLFileLocation>();
        // A TLlong fills two words and a plain int one, so the fields 1, 2, 3 become 1 0, 2 and 3
        // 0: five words after the id.
        QTest::newRow("fileLocation 1 2 3")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_fileLocation>::create(TLlong(1), 2, TLlong(3)));
               })
            << location << QList<quint32>{0x8415a159, 1, 0, 2, 3, 0}
            << QStringLiteral("\t[fileId] = 1\n\t[organizationId] = 2\n\t[accessHash] = 3")
            << QStringLiteral("00000001 00000000 00000002 00000003 00000000");
        // Low word first, high word second.
        QTest::newRow("fileLocation above 2^32")
            << Maker([] {
                   // 0x700000001 is 7 * 4294967296 + 1, so its words are 1 and 7 and its text is
                   // 30064771073. The all-ones hash must print as 18446744073709551615; a signed
                   // conversion would give -1.
                   return QSharedPointer<RVLModel>(QSharedPointer<tl::TL_fileLocation>::create(
                       TLlong(Q_UINT64_C(0x700000001)), 0, TLlong(Q_UINT64_C(0xffffffffffffffff))));
               })
            << location << QList<quint32>{0x8415a159, 1, 7, 0, 0xffffffff, 0xffffffff}
            << QStringLiteral(
                   "\t[fileId] = 30064771073\n\t[organizationId] = 0\n"
                   "\t[accessHash] = 18446744073709551615")
            << QStringLiteral("00000001 00000007 00000000 ffffffff ffffffff");

        const Reader input = reader<tl::TLInputFileLocation>();
        // A default-built location can be written at once, because both of its fields are numbers
        // that start at zero and there is no object field to fill first.
        QTest::newRow("fresh inputFileLocation")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_inputFileLocation>::create());
               })
            << input << QList<quint32>{0xd3361a6f, 0, 0, 0, 0}
            << QStringLiteral("\t[fileId] = 0\n\t[accessHash] = 0")
            << QStringLiteral("00000000 00000000 00000000 00000000");
        // 4294967301 is 2^32 + 5, hence the words 5 and 1. A value above 32 bits shows a lost or
        // swapped high word, which a small number such as 9 would partly hide.
        QTest::newRow("inputFileLocation 4294967301 9")
            << Maker([] {
                   return QSharedPointer<RVLModel>(QSharedPointer<tl::TL_inputFileLocation>::create(
                       TLlong(Q_UINT64_C(4294967301)), TLlong(9)));
               })
            << input << QList<quint32>{0xd3361a6f, 5, 1, 9, 0}
            << QStringLiteral("\t[fileId] = 4294967301\n\t[accessHash] = 9")
            << QStringLiteral("00000005 00000001 00000009 00000000");

        // 4 for the id, 12 for the numbers, 4 for the empty name, 20 for the digest.
        QTest::newRow("inputFile empty name, 16-byte digest")
            << Maker([] {
                   // The empty name still costs one zero word, its length byte and three bytes of
                   // padding. Without that word the digest would start one word too early.
                   return QSharedPointer<RVLModel>(QSharedPointer<tl::TL_inputFile>::create(
                       TLlong(2), 3, TLstring(), digest()));
               })
            << reader<tl::TLInputFile>()
            << QList<quint32>{0x4615b139, 2,          0,          3,          0,
                              0x32313010, 0x36353433, 0x61393837, 0x65646362, 0x00000066}
            << QStringLiteral(
                   "\t[id] = 2\n\t[parts] = 3\n\t[name] = \"\"\n"
                   "\t[md5Checksum] = \"0123456789abcdef\"")
            // The string's hex dump breaks its line after eight words.
            << QStringLiteral(
                   "00000002 00000000 00000003 00000000 32313010 36353433 61393837 "
                   "65646362\n00000066");

        const Reader email = reader<tl::TLEmail>();
        // The address "a" packs into 0x00006101: length 1, the letter 0x61 and two padding bytes.
        // The flag follows as a word of its own, the id that stands for true.
        QTest::newRow("email a confirmed")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_email>::create(TLstring("a"), true));
               })
            << email << QList<quint32>{0x644d3d9f, 0x00006101, 0x997275b5}
            << QStringLiteral("\t[address] = \"a\"\n\t[confirmed] = true")
            << QStringLiteral("00006101 997275b5");
        // False is written as the id 0xbc799737, not as zero; the zero word here is the empty
        // address.
        QTest::newRow("email empty unconfirmed")
            << Maker([] {
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<tl::TL_email>::create(TLstring(), false));
               })
            << email << QList<quint32>{0x644d3d9f, 0, 0xbc799737}
            << QStringLiteral("\t[address] = \"\"\n\t[confirmed] = false")
            << QStringLiteral("00000000 bc799737");
    }

    // QFETCH looks a column up by the variable's name and type, so these declarations must match
    // the addColumn calls exactly.
    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // The two location types do not stand in for each other; a foreign id
    // leaves the stream unread, a bad Bool fails after the address.
    void refusals_data()
    {
        // The cursor column counts the words already consumed when the exception leaves the
        // factory, and what holds the exact message.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        // The words form a complete fileLocation, so the id alone causes the refusal. Cursor 0
        // means that the id was looked at but not consumed.
        QTest::newRow("fileLocation to TLInputFileLocation")
            << reader<tl::TLInputFileLocation>() << QList<quint32>{0x8415a159, 1, 0, 2, 3, 0}
            << QStringLiteral("TLInputFileLocation::create : [bad type id : 0x8415a159]") << 0;
        QTest::newRow("inputFileLocation to TLFileLocation")
            << reader<tl::TLFileLocation>() << QList<quint32>{0xd3361a6f, 1, 0, 2, 0}
            << QStringLiteral("TLFileLocation::create : [bad type id : 0xd3361a6f]") << 0;
        QTest::newRow("email to TLInputFile")
            << reader<tl::TLInputFile>() << QList<quint32>{0x644d3d9f, 0, 0x997275b5}
            << QStringLiteral("TLInputFile::create : [bad type id : 0x644d3d9f]") << 0;
        // The zeros would be valid field values for an inputFile, but the email factory stops at
        // the id and does not reach them.
        QTest::newRow("inputFile to TLEmail")
            << reader<tl::TLEmail>() << QList<quint32>{0x4615b139, 0, 0, 0, 0, 0}
            << QStringLiteral("TLEmail::create : [bad type id : 0x4615b139]") << 0;
        // Three words are gone: the email id, the empty address and the bad Bool word itself. The
        // Bool reader consumes the word it refuses, unlike the class factories above, which stay
        // at 0.
        QTest::newRow("email confirmed 1")
            << reader<tl::TLEmail>() << QList<quint32>{0x644d3d9f, 0, 1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 3;
        // The id, both words of fileId and the low word of accessHash are read, then the high word
        // is missing. The cursor stays at 4, so a half-read number is not rolled back.
        QTest::newRow("inputFileLocation cut short")
            << reader<tl::TLInputFileLocation>() << QList<quint32>{0xd3361a6f, 1, 0, 2}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 4;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The input location's fields sit on its abstract type.
    void inputLocationFields()
    {
        // After the id, the words 5 and 1 join to 4294967301, and 9 and 0 to 9. The fields are
        // then read through the abstract pointer without a downcast.
        TLstream stream = streamOf({0xd3361a6f, 5, 1, 9, 0});
        const QSharedPointer<tl::TLInputFileLocation> location =
            tl::TLInputFileLocation::create(stream);
        QCOMPARE(location->fileId.value, Q_UINT64_C(4294967301));
        QCOMPARE(location->accessHash.value, Q_UINT64_C(9));
        // Casting both sides to void* gives QCOMPARE equal types and compares plain addresses: the
        // accessor must return this very object, not a copy.
        QCOMPARE(static_cast<void*>(location->asInputFileLocation()),
                 static_cast<void*>(location.data()));
    }
};

// The guiless main runs on QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
