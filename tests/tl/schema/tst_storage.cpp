// File storage and transfer: downloaded parts, file and upload types, the
// link and fresh-upload answers, the six storage requests with their bases,
// and raw bytes carried unchanged through string fields.

#include "tl/schema/root/connection.h"
#include "tl/schema/root/files.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/storage/storage.h"
#include "tl/schema/storage/storagerequest.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <string>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace st = tl::storage;

// `size` bytes counting up from 0, wrapping at 256.
std::string countingBytes(int size)
{
    // The string is created at full length so that the loop can assign by index. Size 0 gives an
    // empty string; a negative size would turn into a huge size_t, so callers pass counts of zero
    // or more.
    std::string bytes(static_cast<size_t>(size), '\0');
    // The mask restarts the count after 255, so byte 256 is 0 again and a string of 65536 bytes
    // runs through the whole range 256 times.
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i & 0xff);
    return bytes;
}

// On the wire this location takes five words: its id 0xd3361a6f, then 1, 0 for the file id and 2,
// 0 for the access hash, because a TLlong goes out low word first. The rows below spell out these
// words, so changing a number here breaks them.
QSharedPointer<tl::TLInputFileLocation> location12()
{
    return QSharedPointer<tl::TL_inputFileLocation>::create(TLlong(1), TLlong(2));
}

// Gives the raw bytes rather than the printed text, which is cut for long strings. The result is a
// reference, not a copy, so the TLstring has to stay alive while it is used.
const std::string& bytesOf(const TLstring& s)
{
    return s.cdata(TLstring::kTypeId)->value;
}

}  // namespace

// Storage requests carry the marker, then their two request bases.
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPInitUpload>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, st::TLPInitUpload>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, st::TLPInitUpload>);
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPSaveFilePart>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, st::TLPSaveFilePart>);
static_assert(std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, st::TLPSaveFilePart>);
// The downloads name their organisation themselves and are not wrapped.
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPGetFile>);
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, st::TLPGetFile>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, st::TLPGetFile>);
// The negative checks guard the other direction: a download that gained an organisation base would
// still compile, and only these lines would stop it.
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, st::TLPGetFile>);
static_assert(!std::is_base_of_v<tl::TLAnyAuthOrganizationRequest, st::TLPGetFile>);
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPGetFileLink>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, st::TLPGetFileLink>);
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPUploadFileLink>);
static_assert(std::is_base_of_v<tl::TLSomehowAuthorizedRequest, st::TLPUploadFileLink>);
static_assert(std::is_base_of_v<st::TLStorageRequest, st::TLPFreshFileUpload>);
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, st::TLPFreshFileUpload>);

static_assert(std::is_same_v<st::TLPInitUpload::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<st::TLPSaveFilePart::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<st::TLPGetFile::Answer, st::TLFile>);
// Answer is the language's own void here, not the schema type RVLVoid that the two upload requests
// above name.
static_assert(std::is_void_v<st::TLPGetFileLink::Answer>);
static_assert(std::is_void_v<st::TLPUploadFileLink::Answer>);
static_assert(std::is_void_v<st::TLPFreshFileUpload::Answer>);

// Qt Test runs the private slots one by one, and a slot called X_data supplies the rows with which
// X is then run. The slots share no members, so their order does not matter.
class StorageTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a maker, a reader, the expected words and the expected text. A nested object
    // contributes its own id word in front of its fields; a field-less type contributes that id
    // alone and prints as nothing, which leaves "[type] = " with an empty value.
    void records_data()
    {
        addGoldenColumns();

        // 16 bytes.
        QTest::newRow("empty jpeg part")
            << make<st::TL_file>(
                   QSharedPointer<st::TLFileType>(QSharedPointer<st::TL_fileTypeJpeg>::create()), 0,
                   TLstring())
            << reader<st::TLFile>() << QList<quint32>{0x6cfd5758, 0x38256d62, 0, 0}
            << QStringLiteral("\t[type] = \n\t[mtime] = 0\n\t[bytes] = \"\"");
        // This row is as long as the one above although it carries three bytes: a short string has
        // one length byte in front, so 03 61 62 63 fills exactly one word, just as the empty
        // string takes one zero word.
        QTest::newRow("pdf part of three bytes")
            << make<st::TL_file>(
                   QSharedPointer<st::TLFileType>(QSharedPointer<st::TL_fileTypePdf>::create()), 9,
                   TLstring("abc"))
            << reader<st::TLFile>() << QList<quint32>{0x6cfd5758, 0xfff93cd9, 9, kAbc}
            << QStringLiteral("\t[type] = \n\t[mtime] = 9\n\t[bytes] = \"abc\"");
        QTest::newRow("file link")
            << make<st::TL_fileLinkResponse>(TLstring("abc")) << reader<st::TLFileLinkResponse>()
            << QList<quint32>{0x07da9f86, kAbc} << QStringLiteral("\t[url] = \"abc\"");
        // The nested location prints its own lines straight after "[location] = ", with its
        // leading tab and no line break between.
        QTest::newRow("fresh upload")
            << make<st::TL_freshFileUploadResponse>(location12())
            << reader<st::TLFreshFileUploadResponse>()
            << QList<quint32>{0xa25abab3, 0xd3361a6f, 1, 0, 2, 0}
            << QStringLiteral("\t[location] = \t[fileId] = 1\n\t[accessHash] = 2");
    }

    void records() { checkGoldenRow(); }

    // Each of the field-less types, through its factory: the matching
    // constructor, its id alone, empty texts; the other family is refused.
    void fieldlessTypes_data()
    {
        // The column names have to match the names fetched in fieldlessTypes(), which looks them
        // up as strings at run time.
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("isFileType");
        // std::function hides the different lambda types, so that both families of types fit into
        // one column.
        QTest::addColumn<std::function<bool(TLstream&)>>("check");

        // Turns an accessor such as asFileTypePdf into a check that reads an object from the
        // stream and asks it for that constructor; a null answer becomes false. QSharedPointer has
        // no ->* operator, hence the explicit dereference before .* is applied.
        const auto file = [](auto accessor) {
            return std::function<bool(TLstream&)>(
                [accessor](TLstream& s) { return ((*st::TLFileType::create(s)).*accessor)(); });
        };
        // The twin of the helper above: the accessors are members of another class and a different
        // factory does the reading, so one lambda cannot serve both families.
        const auto upload = [](auto accessor) {
            return std::function<bool(TLstream&)>(
                [accessor](TLstream& s) { return ((*st::TLUploadType::create(s)).*accessor)(); });
        };
        QTest::newRow("unknown") << 0x483faecfu << true << file(&st::TLFileType::asFileTypeUnknown);
        QTest::newRow("partial") << 0x5ae4d8f6u << true << file(&st::TLFileType::asFileTypePartial);
        QTest::newRow("pdf") << 0xfff93cd9u << true << file(&st::TLFileType::asFileTypePdf);
        QTest::newRow("mp4") << 0xee2d5e46u << true << file(&st::TLFileType::asFileTypeMp4);
        QTest::newRow("gif") << 0xff5555c5u << true << file(&st::TLFileType::asFileTypeGif);
        QTest::newRow("mp3") << 0xdf356931u << true << file(&st::TLFileType::asFileTypeMp3);
        QTest::newRow("png") << 0xc2b1ec14u << true << file(&st::TLFileType::asFileTypePng);
        QTest::newRow("jpeg") << 0x38256d62u << true << file(&st::TLFileType::asFileTypeJpeg);
        QTest::newRow("webp") << 0x4ce6bf6au << true << file(&st::TLFileType::asFileTypeWebp);
        QTest::newRow("mov") << 0xab86208du << true << file(&st::TLFileType::asFileTypeMov);
        // From here on the flag is false, which makes fieldlessTypes() read with the upload
        // factory and expect the refusal from the file type factory.
        QTest::newRow("photo upload")
            << 0xdacda2d2u << false << upload(&st::TLUploadType::asUploadTypePhoto);
        QTest::newRow("document upload")
            << 0x54465b99u << false << upload(&st::TLUploadType::asUploadTypeDocument);
        QTest::newRow("audio upload")
            << 0x16766c9eu << false << upload(&st::TLUploadType::asUploadTypeAudio);
        QTest::newRow("video upload")
            << 0x0f016e1du << false << upload(&st::TLUploadType::asUploadTypeVideo);
    }

    void fieldlessTypes()
    {
        QFETCH(quint32, id);
        QFETCH(bool, isFileType);
        QFETCH(std::function<bool(TLstream&)>, check);

        // The sentinel is a second word that must stay unread: a cursor of 1 shows that the
        // factory took the id and did not look for fields.
        TLstream stream = streamOf({id, kSentinel});
        QVERIFY(check(stream));
        QCOMPARE(stream.readCursor(), 1);

        // The first stream has been consumed, so the object is read again from a new one. The
        // casts to RVLModel give both branches of the conditional one common type.
        TLstream again = streamOf({id});
        const QSharedPointer<RVLModel> object =
            isFileType ? qSharedPointerDynamicCast<RVLModel>(st::TLFileType::create(again))
                       : qSharedPointerDynamicCast<RVLModel>(st::TLUploadType::create(again));
        QCOMPARE(object->typeId(), id);
        // Four bytes are the id word itself; the fields add nothing.
        QCOMPARE(object->byteSize(), 4);
        QCOMPARE(object->toString(), QString());
        QCOMPARE(object->valueString(), QString());

        // The other family's factory refuses the id and reads nothing.
        TLstream foreign = streamOf({id});
        // Names the factory that is about to refuse, which is the one of the opposite family,
        // since its name opens the exception text.
        const QString where = isFileType ? QStringLiteral("TLUploadType::create")
                                         : QStringLiteral("TLFileType::create");
        // The exception is caught by hand because its text is compared too. QFAIL returns from the
        // slot, so a missing exception ends the row here.
        try {
            if (isFileType)
                st::TLUploadType::create(foreign);
            else
                st::TLFileType::create(foreign);
            QFAIL("a foreign id was read");
        } catch (const RVException& e) {
            // The id is padded to eight digits. For the video upload, QString::number gives
            // "f016e1d" and the padding makes it "0f016e1d", as the factory prints it.
            QCOMPARE(QString::fromLatin1(e.what()),
                     where + QStringLiteral(" : [bad type id : 0x") +
                         QString::number(id, 16).rightJustified(8, QLatin1Char('0')) +
                         QStringLiteral("]"));
        }
        // A refused id stays in the stream, so a caller could still hand the same stream to
        // another factory.
        QCOMPARE(foreign.readCursor(), 0);
    }

    // Each row gives a reader, the words to read and the exact exception text. The text names the
    // place that gave up, which for nested data is the inner factory and not the one called first.
    void failures_data()
    {
        addRefusalColumns();

        // The outer id is accepted; the refusal comes from the second word, which is a valid id of
        // the wrong family.
        QTest::newRow("an upload type where the file type belongs")
            << reader<st::TLFile>() << QList<quint32>{0x6cfd5758, 0x54465b99, 0, 0}
            << QStringLiteral("TLFileType::create : [bad type id : 0x54465b99]");
        // The words end after the modification time. Even an empty string needs its one zero word,
        // so this is an error and not an empty part.
        QTest::newRow("a part without its bytes")
            << reader<st::TLFile>() << QList<quint32>{0x6cfd5758, 0x38256d62, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]");
        // The low byte announces 9 bytes. With the length byte that makes 10, padded to 12, but
        // just two words, 8 bytes, are left from here.
        QTest::newRow("a part whose length runs past the end")
            << reader<st::TLFile>() << QList<quint32>{0x6cfd5758, 0x38256d62, 0, 0x00000009, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]");
        QTest::newRow("file type id at the file factory")
            << reader<st::TLFile>() << QList<quint32>{0x38256d62}
            << QStringLiteral("TLFile::create : [bad type id : 0x38256d62]");
        QTest::newRow("fresh upload id at the link factory")
            << reader<st::TLFileLinkResponse>() << QList<quint32>{0xa25abab3}
            << QStringLiteral("TLFileLinkResponse::create : [bad type id : 0xa25abab3]");
        QTest::newRow("link id at the fresh upload factory")
            << reader<st::TLFreshFileUploadResponse>() << QList<quint32>{0x07da9f86, kAbc}
            << QStringLiteral("TLFreshFileUploadResponse::create : [bad type id : 0x07da9f86]");
        // The location's factory is reached after the outer id, and it does not accept an id
        // merely because some other type of the schema owns it.
        QTest::newRow("an input peer where the location belongs")
            << reader<st::TLFreshFileUploadResponse>() << QList<quint32>{0xa25abab3, 0xe678ace1, 4}
            << QStringLiteral("TLInputFileLocation::create : [bad type id : 0xe678ace1]");
    }

    void failures() { checkRefusalRow(); }

    void requests_data()
    {
        addRequestColumns();

        // 20 bytes beside the upload type.
        QTest::newRow("initUpload document in 128 KiB parts")
            << make<st::TLPInitUpload>(TLlong(Q_UINT64_C(0x0000000500000001)), 300000,
                                       QSharedPointer<st::TLUploadType>(
                                           QSharedPointer<st::TL_uploadTypeDocument>::create()),
                                       131072)
            << QList<quint32>{0xde1c7d6f, 1, 5, 300000, 0x54465b99, 131072}
            << QStringLiteral("de1c7d6f 00000001 00000005 000493e0  00020000");
        QTest::newRow("saveFilePart 2 of abc")
            << make<st::TLPSaveFilePart>(TLlong(9), 2, TLstring("abc"))
            << QList<quint32>{0xb3c10b69, 9, 0, 2, kAbc} << QString();
        // The wire has nine words but the value text eight: the id 0xd3361a6f of the nested
        // location is left out there, while the id of the request itself comes first.
        QTest::newRow("getFile 7/(1,2)/65536/65536")
            << make<st::TLPGetFile>(7, location12(), 65536, 65536)
            << QList<quint32>{0xfb2e764b, 7, 0xd3361a6f, 1, 0, 2, 0, 65536, 65536}
            << QStringLiteral(
                   "fb2e764b 00000007 00000001 00000000 00000002 00000000 00010000 "
                   "00010000");
        // The parameter is a general TLModel here, so the location is cast up. Its words stay the
        // same as in the row above.
        QTest::newRow("getFileLink of a location")
            << make<st::TLPGetFileLink>(7, QSharedPointer<tl::TLModel>(location12()))
            << QList<quint32>{0x6df60163, 7, 0xd3361a6f, 1, 0, 2, 0} << QString();
        // Always 16 bytes.
        QTest::newRow("uploadFileLink")
            << make<st::TLPUploadFileLink>(7, TLlong(Q_UINT64_C(0xffffffff00000003)))
            << QList<quint32>{0x884638cd, 7, 3, 0xffffffff}
            << QStringLiteral("884638cd 00000007 00000003 ffffffff");
        // Both strings fit into one word, the empty one as zero, so the request ends in a zero
        // word that must not be dropped.
        QTest::newRow("freshFileUpload")
            << make<st::TLPFreshFileUpload>(7, TLstring("abc"), TLstring())
            << QList<quint32>{0xcddf8c6f, 7, kAbc, 0}
            << QStringLiteral("cddf8c6f 00000007 63626103 00000000");
    }

    // Written words and size; the server-side reader gets the same request.
    void requests()
    {
        QFETCH(Maker, make);
        // The marker base is checked on the built object as well. The temporary pointer lives
        // until the end of this expression, which is long enough for the cast.
        QVERIFY(dynamic_cast<st::TLStorageRequest*>(make().data()));
        checkRequestRow();
    }

    // A part holding all 256 byte values goes out in the long string form
    // and reaches the server side unchanged inside the organisation wrapper.
    void partBytesUnchanged()
    {
        // 256 bytes are too many for the one-byte length of the short string form, which ends at
        // 253.
        const std::string all = countingBytes(256);
        const auto part = QSharedPointer<st::TLPSaveFilePart>::create(TLlong(9), 0, TLstring(all));
        TLstream stream;
        part->write(stream);
        // Sizes of a stream count words: id, two words of the file id and the part index make 4,
        // the long header 1, and 256 bytes 64. The last word is therefore number 68.
        QCOMPARE(stream.size(), 4 + 1 + 64);
        // The low byte 0xfe marks the long form and the upper three bytes hold the length,
        // 0x000100 = 256. The next word packs bytes 0 to 3 with the first one lowest, and the last
        // word holds bytes 252 to 255.
        QCOMPARE(static_cast<quint32>(stream[4]), 0x000100feu);
        QCOMPARE(static_cast<quint32>(stream[5]), 0x03020100u);
        QCOMPARE(static_cast<quint32>(stream[68]), 0xfffefdfcu);

        tl::TL_invokeInOrganization wrapped(7, TLstring("token"), part);
        TLstream envelope;
        wrapped.write(envelope);
        // size() counts words and byteSize() counts bytes, hence the factor 4.
        QCOMPARE(envelope.size() * 4, wrapped.byteSize());
        const auto model = tl::testsupport::readModelWithRequests(envelope);
        QCOMPARE(envelope.readCursor(), envelope.size());
        // The cast pointers here and below do not own anything; they stay valid while `model` is
        // in scope.
        const auto* invoke = dynamic_cast<tl::TL_invokeInOrganization*>(model.data());
        QVERIFY(invoke);
        QCOMPARE(invoke->organizationId.value, 7);
        const auto* received = dynamic_cast<st::TLPSaveFilePart*>(invoke->query.data());
        QVERIFY(received);
        // std::string compares by length, so the NUL at the very start does not cut the comparison
        // short.
        QCOMPARE(bytesOf(received->bytes), all);
        QCOMPARE(received->partIndex.value, 0);
    }

    // A downloaded part of 64 KiB keeps every byte, NUL and high bytes
    // included.
    void downloadedBytesUnchanged()
    {
        const std::string bytes = countingBytes(65536);
        st::TL_file file(QSharedPointer<st::TL_fileTypePartial>::create(), 0, TLstring(bytes));
        TLstream stream;
        file.write(stream);
        // The terms are the id, the id of the type, the modification time, the long string header
        // and the data, 65552 bytes together. 65536 is a multiple of four, so no padding follows.
        QCOMPARE(file.byteSize(), 4 + 4 + 4 + 4 + 65536);
        // Writing does not move the read cursor, so the stream can be read back from its first
        // word.
        const QSharedPointer<st::TLFile> back = st::TLFile::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(bytesOf(back->bytes), bytes);
        QVERIFY(back->type->asFileTypePartial());
        // The printed text shows the start only.
        QVERIFY(back->toString().endsWith(QStringLiteral(" ...\"")));
    }

    // The storage-request marker reads nothing and refuses.
    void markerRefuses()
    {
        // These are the words of a well-formed saveFilePart, so the refusal cannot be blamed on
        // broken data.
        TLstream stream = streamOf({0xb3c10b69, 9, 0, 2, kAbc});
        QVERIFY_THROWS_EXCEPTION(RVException, st::TLStorageRequest::create(stream));
        QCOMPARE(stream.readCursor(), 0);
    }

    // A missing object parameter has to end in an RVException, both when writing and when the size
    // is asked for, instead of a null pointer being followed. A default-built TL_file is refused
    // in the same way.
    void nullParameters()
    {
        st::TLPGetFile get(7, QSharedPointer<tl::TLInputFileLocation>(), 0, 65536);
        TLstream stream;
        QVERIFY_THROWS_EXCEPTION(RVException, get.write(stream));
        QVERIFY_THROWS_EXCEPTION(RVException, get.byteSize());
        st::TL_file file;
        QVERIFY_THROWS_EXCEPTION(RVException, file.write(stream));
    }
};

// Supplies main() with a core application and no GUI, so the test runs without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
