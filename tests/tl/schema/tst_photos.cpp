// Photos, photo sizes, geo points, photo crops, photo inputs, uploaded files
// and file locations: exact words and texts, dispatch and the failures of
// decoding.

#include "tl/schema/root/photos.h"

#include <QTest>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Sizes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>;

namespace {

// "m" and "full" as TL strings.
constexpr quint32 kM = 0x00006d01;
const QList<quint32> kFull = {0x6c756604, 0x0000006c};

QSharedPointer<tl::TL_fileLocation> location(quint64 fileId, int org, quint64 hash)
{
    return QSharedPointer<tl::TL_fileLocation>::create(fileId, org, hash);
}

QSharedPointer<tl::TL_photo> defaultPhoto()
{
    return QSharedPointer<tl::TL_photo>::create(Q_UINT64_C(0), Q_UINT64_C(0), 0, TLstring(""),
                                                QSharedPointer<tl::TL_geoPointEmpty>::create(),
                                                Sizes());
}

}  // namespace

class PhotosTest : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader photo = reader<tl::TLPhoto>();
        QTest::newRow("photoEmpty") << make<tl::TL_photoEmpty>() << photo
                                    << QList<quint32>{0x2890f9a0} << QString() << QString();
        // Ten words: the id, two int64, the date, the empty caption, the empty
        // place and the empty list.
        QTest::newRow("photo default")
            << Maker([] { return QSharedPointer<RVLModel>(defaultPhoto()); }) << photo
            << QList<quint32>{0x8a518115, 0, 0, 0, 0, 0, 0, 0xb5a9b438, 0x1cb5c415, 0}
            << QStringLiteral(
                   "\t[id] = 0\n\t[accessHash] = 0\n\t[date] = 0\n\t[caption] = \"\"\n"
                   "\t[geo] = \n\t[sizes] = ") +
                   kVectorHead + QStringLiteral("0\n\t{\n\n\t}")
            << QStringLiteral(
                   "00000000 00000000 00000000 00000000 00000000 00000000  "
                   "1cb5c415 00000000");
        Sizes two;
        two.append(QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("m")));
        two.append(QSharedPointer<tl::TL_photoSize>::create(TLstring("m"), location(1, 0, 0), 90,
                                                            90, 1234));
        QTest::newRow("photo all bits")
            << make<tl::TL_photo>(Q_UINT64_C(0xffffffffffffffff), Q_UINT64_C(2), -1, TLstring("m"),
                                  QSharedPointer<tl::TLGeoPoint>(
                                      QSharedPointer<tl::TL_geoPoint>::create(0.5, -1.25)),
                                  two)
            << photo
            << QList<quint32>{0x8a518115, 0xffffffff, 0xffffffff, 2,  0,          0xffffffff, kM,
                              0x0c3791c2, 0,          0x3fe00000, 0,  0xbff40000, 0x1cb5c415, 2,
                              0x15fea21d, kM,         0x2436cd0b, kM, 0x8415a159, 1,          0,
                              0,          0,          0,          90, 90,         1234}
            << QStringLiteral(
                   "\t[id] = 18446744073709551615\n\t[accessHash] = 2\n"
                   "\t[date] = -1\n\t[caption] = \"m\"\n"
                   "\t[geo] = \t[latitude] = 0.5\n\t[longitude] = -1.25\n"
                   "\t[sizes] = ") +
                   kVectorHead +
                   QStringLiteral(
                       "2\n\t{\n\t[type] = \"m\" , \n\t\t[type] = \"m\"\n"
                       "\t[location] = \t[fileId] = 1\n\t[organizationId] = 0\n"
                       "\t[accessHash] = 0\n\t[width] = 90\n\t[height] = 90\n"
                       "\t[size] = 1234\n\t}")
            << QStringLiteral(
                   "ffffffff ffffffff 00000002 00000000 ffffffff 00006d01 00000000 "
                   "3fe00000 00000000 bff40000 1cb5c415 00000002 00006d01 00006d01 "
                   "00000001 00000000 00000000 00000000 00000000 0000005a 0000005a "
                   "000004d2");

        const Reader geo = reader<tl::TLGeoPoint>();
        QTest::newRow("geoPointEmpty") << make<tl::TL_geoPointEmpty>() << geo
                                       << QList<quint32>{0xb5a9b438} << QString() << QString();
        QTest::newRow("geoPoint default")
            << make<tl::TL_geoPoint>() << geo << QList<quint32>{0x0c3791c2, 0, 0, 0, 0}
            << QStringLiteral("\t[latitude] = 0\n\t[longitude] = 0")
            << QStringLiteral("00000000 00000000 00000000 00000000");
        // Six significant digits, fixed or exponent form, whichever is shorter.
        QTest::newRow("geoPoint 55.751244 1234567")
            << make<tl::TL_geoPoint>(55.751244, 1234567.0) << geo
            << QList<quint32>{0x0c3791c2, 0xc36da87a, 0x404be028, 0, 0x4132d687}
            << QStringLiteral("\t[latitude] = 55.7512\n\t[longitude] = 1.23457e+06")
            << QStringLiteral("c36da87a 404be028 00000000 4132d687");
        QTest::newRow("geoPoint 1.0 0") << make<tl::TL_geoPoint>(1.0, 0.0) << geo
                                        << QList<quint32>{0x0c3791c2, 0, 0x3ff00000, 0, 0}
                                        << QStringLiteral("\t[latitude] = 1\n\t[longitude] = 0")
                                        << QStringLiteral("00000000 3ff00000 00000000 00000000");
        const Reader inputGeo = reader<tl::TLInputGeoPoint>();
        QTest::newRow("inputGeoPoint 0.5 -1.25")
            << make<tl::TL_inputGeoPoint>(0.5, -1.25) << inputGeo
            << QList<quint32>{0x155d97b9, 0, 0x3fe00000, 0, 0xbff40000}
            << QStringLiteral("\t[latitude] = 0.5\n\t[longitude] = -1.25")
            << QStringLiteral("00000000 3fe00000 00000000 bff40000");
        QTest::newRow("inputGeoPointEmpty") << make<tl::TL_inputGeoPointEmpty>() << inputGeo
                                            << QList<quint32>{0xbe6cdd07} << QString() << QString();

        const Reader crop = reader<tl::TLInputPhotoCrop>();
        QTest::newRow("inputPhotoCropAuto") << make<tl::TL_inputPhotoCropAuto>() << crop
                                            << QList<quint32>{0xfaf3d6e8} << QString() << QString();
        QTest::newRow("inputPhotoCrop zeros")
            << make<tl::TL_inputPhotoCrop>(0.0, 0.0, 0.0) << crop
            << QList<quint32>{0xc187ab0e, 0, 0, 0, 0, 0, 0}
            << QStringLiteral("\t[cropLeft] = 0\n\t[cropTop] = 0\n\t[cropWidth] = 0")
            << QStringLiteral("00000000 00000000 00000000 00000000 00000000 00000000");

        const Reader size = reader<tl::TLPhotoSize>();
        QTest::newRow("photoSizeEmpty default")
            << make<tl::TL_photoSizeEmpty>() << size << QList<quint32>{0x15fea21d, 0}
            << QStringLiteral("\t[type] = \"\"") << QStringLiteral("00000000");
        // 4 for the id, 4 for "m", 24 for the location, 12 for the numbers.
        QTest::newRow("photoSize m 90x90")
            << make<tl::TL_photoSize>(TLstring("m"), location(1, 0, 0), 90, 90, 1234) << size
            << QList<quint32>{0x2436cd0b, kM, 0x8415a159, 1, 0, 0, 0, 0, 90, 90, 1234}
            << QStringLiteral(
                   "\t[type] = \"m\"\n\t[location] = \t[fileId] = 1\n"
                   "\t[organizationId] = 0\n\t[accessHash] = 0\n\t[width] = 90\n"
                   "\t[height] = 90\n\t[size] = 1234")
            << QStringLiteral(
                   "00006d01 00000001 00000000 00000000 00000000 00000000 0000005a "
                   "0000005a 000004d2");
        QTest::newRow("photoSizeCached full")
            << make<tl::TL_photoSizeCached>(TLstring("full"), location(0, 0, 0), 2, 3,
                                            TLstring("m"))
            << size << QList<quint32>{0xf64f8c54} + kFull + QList<quint32>{0x8415a159, 0, 0, 0, 0,
                                                                           0,          2, 3, kM}
            << QStringLiteral(
                   "\t[type] = \"full\"\n\t[location] = \t[fileId] = 0\n"
                   "\t[organizationId] = 0\n\t[accessHash] = 0\n\t[width] = 2\n"
                   "\t[height] = 3\n\t[bytes] = \"m\"")
            << QStringLiteral(
                   "6c756604 0000006c 00000000 00000000 00000000 00000000 00000000 "
                   "00000002 00000003 00006d01");

        QTest::newRow("inputPhoto 1 2")
            << make<tl::TL_inputPhoto>(Q_UINT64_C(1), Q_UINT64_C(2)) << reader<tl::TLInputPhoto>()
            << QList<quint32>{0xd686dc9b, 1, 0, 2, 0}
            << QStringLiteral("\t[id] = 1\n\t[accessHash] = 2")
            << QStringLiteral("00000001 00000000 00000002 00000000");
        QTest::newRow("inputPhotoEmpty")
            << make<tl::TL_inputPhotoEmpty>() << reader<tl::TLInputPhoto>()
            << QList<quint32>{0x56956298} << QString() << QString();
        QTest::newRow("inputPhotoUploaded")
            << make<tl::TL_inputPhotoUploaded>(
                   QSharedPointer<tl::TLInputFile>(QSharedPointer<tl::TL_inputFile>::create(
                       Q_UINT64_C(0x0000000500000007), 3, TLstring("m"), TLstring(""))),
                   TLstring(""),
                   QSharedPointer<tl::TLInputGeoPoint>(
                       QSharedPointer<tl::TL_inputGeoPointEmpty>::create()))
            << reader<tl::TLInputPhoto>()
            << QList<quint32>{0x22254cd0, 0x4615b139, 7, 5, 3, kM, 0, 0, 0xbe6cdd07}
            << QStringLiteral(
                   "\t[file] = \t[id] = 21474836487\n\t[parts] = 3\n"
                   "\t[name] = \"m\"\n\t[md5Checksum] = \"\"\n\t[caption] = \"\"\n"
                   "\t[geoPoint] = ")
            << QStringLiteral("00000007 00000005 00000003 00006d01 00000000 00000000 ");

        // An empty name and a 16-byte digest: 4 + 12 + 4 + 20 bytes.
        QTest::newRow("inputFile digest")
            << make<tl::TL_inputFile>(Q_UINT64_C(9), 1, TLstring(""),
                                      TLstring(std::string(16, '\x01').c_str()))
            << reader<tl::TLInputFile>()
            << QList<quint32>{0x4615b139, 9,          0,          1,          0,
                              0x01010110, 0x01010101, 0x01010101, 0x01010101, 0x00000001}
            << QStringLiteral("\t[id] = 9\n\t[parts] = 1\n\t[name] = \"\"\n\t[md5Checksum] = \"") +
                   QString(16, QChar(1)) + QLatin1Char('"')
            // A string's value prints four words to a line.
            << QStringLiteral(
                   "00000009 00000000 00000001 00000000 01010110 01010101 01010101 "
                   "01010101\n00000001");
        QTest::newRow("fileLocation 1 2 3")
            << Maker([] { return QSharedPointer<RVLModel>(location(1, 2, 3)); })
            << reader<tl::TLFileLocation>() << QList<quint32>{0x8415a159, 1, 0, 2, 3, 0}
            << QStringLiteral("\t[fileId] = 1\n\t[organizationId] = 2\n\t[accessHash] = 3")
            << QStringLiteral("00000001 00000000 00000002 00000003 00000000");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader photo = reader<tl::TLPhoto>();
        const QList<quint32> head = {0x8a518115, 0, 0, 0, 0, 0, 0};
        QTest::newRow("photo size to TLPhoto")
            << photo << QList<quint32>{0x15fea21d, 0}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x15fea21d]") << 0;
        QTest::newRow("input place as the photo's place")
            << photo << head + QList<quint32>{0x155d97b9, 0, 0, 0, 0}
            << QStringLiteral("TLGeoPoint::create : [bad type id : 0x155d97b9]") << 7;
        QTest::newRow("sizes without the vector id")
            << photo << head + QList<quint32>{0xb5a9b438, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 9;
        QTest::newRow("sizes with a negative count")
            << photo << head + QList<quint32>{0xb5a9b438, 0x1cb5c415, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 10;
        QTest::newRow("photo in the sizes")
            << photo << head + QList<quint32>{0xb5a9b438, 0x1cb5c415, 1, 0x8a518115}
            << QStringLiteral("TLPhotoSize::create : [bad type id : 0x8a518115]") << 10;
        QTest::newRow("photo cut in the caption")
            << photo << QList<quint32>{0x8a518115, 0, 0, 0, 0, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 6;
        QTest::newRow("TLPhoto at the end")
            << photo << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;

        QTest::newRow("input place to TLGeoPoint")
            << reader<tl::TLGeoPoint>() << QList<quint32>{0x155d97b9, 0, 0, 0, 0}
            << QStringLiteral("TLGeoPoint::create : [bad type id : 0x155d97b9]") << 0;
        QTest::newRow("place to TLInputGeoPoint")
            << reader<tl::TLInputGeoPoint>() << QList<quint32>{0x0c3791c2, 0, 0, 0, 0}
            << QStringLiteral("TLInputGeoPoint::create : [bad type id : 0x0c3791c2]") << 0;
        QTest::newRow("geoPoint cut in longitude")
            << reader<tl::TLGeoPoint>() << QList<quint32>{0x0c3791c2, 0, 0, 0}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 4;
        QTest::newRow("photo to TLPhotoSize")
            << reader<tl::TLPhotoSize>() << QList<quint32>{0x8a518115}
            << QStringLiteral("TLPhotoSize::create : [bad type id : 0x8a518115]") << 0;
        QTest::newRow("input file as a location")
            << reader<tl::TLPhotoSize>() << QList<quint32>{0x2436cd0b, kM, 0x4615b139}
            << QStringLiteral("TLFileLocation::create : [bad type id : 0x4615b139]") << 2;
        QTest::newRow("input photo to TLInputFile")
            << reader<tl::TLInputFile>() << QList<quint32>{0xd686dc9b, 0, 0, 0, 0}
            << QStringLiteral("TLInputFile::create : [bad type id : 0xd686dc9b]") << 0;
        QTest::newRow("place as the uploaded file")
            << reader<tl::TLInputPhoto>() << QList<quint32>{0x22254cd0, 0xbe6cdd07}
            << QStringLiteral("TLInputFile::create : [bad type id : 0xbe6cdd07]") << 1;
        QTest::newRow("server place in an upload")
            << reader<tl::TLInputPhoto>()
            << QList<quint32>{0x22254cd0, 0x4615b139, 0, 0, 0, 0, 0, 0, 0xb5a9b438}
            << QStringLiteral("TLInputGeoPoint::create : [bad type id : 0xb5a9b438]") << 8;
        QTest::newRow("auto crop to TLInputPhoto")
            << reader<tl::TLInputPhoto>() << QList<quint32>{0xfaf3d6e8}
            << QStringLiteral("TLInputPhoto::create : [bad type id : 0xfaf3d6e8]") << 0;
        QTest::newRow("input photo to TLInputPhotoCrop")
            << reader<tl::TLInputPhotoCrop>() << QList<quint32>{0x56956298}
            << QStringLiteral("TLInputPhotoCrop::create : [bad type id : 0x56956298]") << 0;
        QTest::newRow("input file to TLFileLocation")
            << reader<tl::TLFileLocation>() << QList<quint32>{0x4615b139, 0, 0, 0, 0}
            << QStringLiteral("TLFileLocation::create : [bad type id : 0x4615b139]") << 0;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    void dispatchAndMembers()
    {
        TLstream stream = streamOf({0x2890f9a0, 0x0c3791c2, 0, 0, 0, 0, 0xfaf3d6e8});
        const auto empty = tl::TLPhoto::create(stream);
        QCOMPARE(stream.readCursor(), 1);
        QVERIFY(empty->asPhotoEmpty() != nullptr);
        QVERIFY(empty->asPhoto() == nullptr);
        const auto point = tl::TLGeoPoint::create(stream);
        QCOMPARE(stream.readCursor(), 6);
        QVERIFY(point->asGeoPoint() != nullptr && point->asGeoPointEmpty() == nullptr);
        QVERIFY(tl::TLInputPhotoCrop::create(stream)->asInputPhotoCropAuto() != nullptr);

        // Every photo size has its size type without a downcast.
        TLstream sizes =
            streamOf({0x15fea21d, kM, 0x2436cd0b, kM, 0x8415a159, 1, 0, 2, 3, 0, 90, 90, 1234});
        const auto first = tl::TLPhotoSize::create(sizes);
        const auto second = tl::TLPhotoSize::create(sizes);
        QCOMPARE(first->type.cdata(TLstring::kTypeId)->value, std::string("m"));
        QCOMPARE(second->type.cdata(TLstring::kTypeId)->value, std::string("m"));
        QCOMPARE(second->asPhotoSize()->location->asFileLocation()->accessHash.value,
                 Q_UINT64_C(3));
        QVERIFY(second->asPhotoSizeEmpty() == nullptr && second->asPhotoSizeCached() == nullptr);
    }

    void longBytesPrintCut()
    {
        const std::string bytes(300, 'x');
        const tl::TL_photoSizeCached cached(TLstring("full"), location(0, 0, 0), 1, 1,
                                            TLstring(bytes.c_str()));
        const QString text = cached.toString();
        QVERIFY(text.endsWith(QStringLiteral("\t[bytes] = \"") + QString(255, QLatin1Char('x')) +
                              QStringLiteral(" ...\"")));
        // The wire form keeps every byte: the long length form takes four bytes.
        QCOMPARE(cached.byteSize(), 4 + 8 + 24 + 8 + 304);
    }

    void defaults()
    {
        tl::TL_photo photo;
        QVERIFY(photo.geo.isNull());
        QVERIFY(photo.sizes.isEmpty());
        QCOMPARE(photo.id.value, Q_UINT64_C(0));
        QCOMPARE(tl::TL_photoSizeEmpty().byteSize(), 8);
        QCOMPARE(tl::TL_inputPhotoCrop().byteSize(), 28);
        QCOMPARE(tl::TL_inputGeoPoint().byteSize(), 20);
        QCOMPARE(tl::TL_fileLocation().byteSize(), 24);
        QCOMPARE(tl::TL_inputPhoto().byteSize(), 20);
    }
};

QTEST_GUILESS_MAIN(PhotosTest)
#include "tst_photos.moc"
