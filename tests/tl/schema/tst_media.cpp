// Input media, document types, videos, audio files, documents and document
// attributes: exact words and texts, dispatch and the failures of decoding.

#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/photos.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Accessor = std::function<RVLModel*(RVLModel*)>;
using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>;
using Files = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputFile>>;
using Words = QList<quint32>;

Q_DECLARE_METATYPE(Accessor)

namespace {

// Short TL strings: the length byte and the letters in one word.
constexpr quint32 kM = 0x00006d01;
constexpr quint32 kS = 0x00007301;
// "audio/ogg; codecs=opus": 22 bytes, six words.
const Words kOpus = {0x64756116, 0x6f2f6f69, 0x203b6767, 0x65646f63, 0x6f3d7363, 0x00737570};
const QString kOpusValue = QStringLiteral("64756116 6f2f6f69 203b6767 65646f63\n6f3d7363 00737570");

template <class T, class C>
Accessor accessor(C* (T::*get)())
{
    return [get](RVLModel* m) -> RVLModel* { return (dynamic_cast<T*>(m)->*get)(); };
}

// An uploaded file of one part without name and checksum.
QSharedPointer<tl::TLInputFile> file(int id)
{
    return QSharedPointer<tl::TL_inputFile>::create(quint64(id), 1, TLstring(""), TLstring(""));
}

Words fileWords(int id)
{
    return {0x4615b139, quint32(id), 0, 1, 0, 0};
}

QString fileText(int id)
{
    return QStringLiteral("\t[id] = %1\n\t[parts] = 1\n\t[name] = \"\"\n\t[md5Checksum] = \"\"")
        .arg(id);
}

QString fileValue(int id)
{
    return QStringLiteral("%1 00000000 00000001 00000000 00000000")
        .arg(id, 8, 16, QLatin1Char('0'));
}

template <class T>
QSharedPointer<tl::TLDocumentType> doctype()
{
    return QSharedPointer<T>::create();
}

QSharedPointer<tl::TLPhotoSize> emptySize()
{
    return QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("m"));
}

Attributes attributesOf(QList<QSharedPointer<tl::TLDocumentAttribute>> items)
{
    Attributes out;
    for (const auto& item : items)
        out.append(item);
    return out;
}

QSharedPointer<tl::TLDocumentAttribute> fileName(const char* name)
{
    return QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name));
}

}  // namespace

class MediaTest : public QObject {
    Q_OBJECT

    // "a/b": a member of the test, so that it hides schematest::kAb ("ab").
    static constexpr quint32 kAb = 0x622f6103;

private slots:
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<Words>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        const Reader media = reader<tl::TLInputMedia>();
        QTest::newRow("inputMediaPhoto 1 2")
            << make<tl::TL_inputMediaPhoto>(QSharedPointer<tl::TLInputPhoto>(
                   QSharedPointer<tl::TL_inputPhoto>::create(Q_UINT64_C(1), Q_UINT64_C(2))))
            << media << Words{0xe3d1b35c, 0xd686dc9b, 1, 0, 2, 0}
            << QStringLiteral("\t[id] = \t[id] = 1\n\t[accessHash] = 2")
            << QStringLiteral("00000001 00000000 00000002 00000000");
        QTest::newRow("inputMediaUploadedPhoto")
            << make<tl::TL_inputMediaUploadedPhoto>(file(9)) << media
            << Words{0xc430306d} + fileWords(9) << QStringLiteral("\t[file] = ") + fileText(9)
            << fileValue(9);
        QTest::newRow("inputMediaUploadedVideo")
            << make<tl::TL_inputMediaUploadedVideo>(file(9), 10, 640, 480, TLstring("a/b")) << media
            << Words{0xd0f4016b} + fileWords(9) + Words{10, 640, 480, kAb}
            << QStringLiteral("\t[file] = ") + fileText(9) +
                   QStringLiteral(
                       "\n\t[duration] = 10\n\t[w] = 640\n\t[h] = 480\n\t[mimeType] = \"a/b\"")
            << fileValue(9) + QStringLiteral(" 0000000a 00000280 000001e0 622f6103");
        QTest::newRow("inputMediaWebPage")
            << make<tl::TL_inputMediaWebPage>(Q_UINT64_C(0x0000000100000002)) << media
            << Words{0xff44d277, 2, 1} << QStringLiteral("\t[webPageId] = 4294967298")
            << QStringLiteral("00000002 00000001");
        QTest::newRow("inputMediaGeoPoint")
            << make<tl::TL_inputMediaGeoPoint>(QSharedPointer<tl::TLInputGeoPoint>(
                   QSharedPointer<tl::TL_inputGeoPoint>::create(0.5, -1.25)))
            << media << Words{0xd0fc2746, 0x155d97b9, 0, 0x3fe00000, 0, 0xbff40000}
            << QStringLiteral("\t[geoPoint] = \t[latitude] = 0.5\n\t[longitude] = -1.25")
            << QStringLiteral("00000000 3fe00000 00000000 bff40000");
        QTest::newRow("inputMediaContact empty")
            << make<tl::TL_inputMediaContact>() << media << Words{0xaa6d8fca, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[phoneNumber] = \"\"\n\t[email] = \"\"\n\t[firstName] = \"\"\n"
                   "\t[lastName] = \"\"")
            << QStringLiteral("00000000 00000000 00000000 00000000");
        QTest::newRow("inputMediaContact +1")
            << make<tl::TL_inputMediaContact>(TLstring("+1"), TLstring("abc"), TLstring("abc"),
                                              TLstring(""))
            << media << Words{0xaa6d8fca, 0x00312b02, kAbc, kAbc, 0}
            << QStringLiteral(
                   "\t[phoneNumber] = \"+1\"\n\t[email] = \"abc\"\n\t[firstName] = \"abc\"\n"
                   "\t[lastName] = \"\"")
            << QStringLiteral("00312b02 63626103 63626103 00000000");
        // The document type after the attributes.
        QTest::newRow("inputMediaUploadedThumbDocument")
            << make<tl::TL_inputMediaUploadedThumbDocument>(file(9), file(10), TLstring("a/b"),
                                                            attributesOf({fileName("abc")}),
                                                            doctype<tl::TL_documentTypeFile>())
            << media
            << Words{0x2cdddd50} + fileWords(9) + fileWords(10) +
                   Words{kAb, kVector, 1, 0x9e4bbf1d, kAbc, 0xb83b850e}
            << QStringLiteral("\t[file] = ") + fileText(9) + QStringLiteral("\n\t[thumb] = ") +
                   fileText(10) + QStringLiteral("\n\t[mimeType] = \"a/b\"\n\t[attributes] = ") +
                   kVectorHead +
                   QStringLiteral("1\n\t{\n\t[fileName] = \"abc\"\n\t}\n\t[doctype] = ")
            << fileValue(9) + QLatin1Char(' ') + fileValue(10) +
                   QStringLiteral(" 622f6103 1cb5c415 00000001 63626103 ");
        QTest::newRow("inputMediaDocument")
            << make<tl::TL_inputMediaDocument>(Q_UINT64_C(1), Q_UINT64_C(2)) << media
            << Words{0x1c7b7dcd, 1, 0, 2, 0} << QStringLiteral("\t[id] = 1\n\t[accessHash] = 2")
            << QStringLiteral("00000001 00000000 00000002 00000000");
        QTest::newRow("inputMediaUploadedPhotoGallery empty")
            << make<tl::TL_inputMediaUploadedPhotoGallery>() << media
            << Words{0xa58a1b01, kVector, 0}
            << QStringLiteral("\t[files] = ") + kVectorHead + QStringLiteral("0\n\t{\n\n\t}")
            << QStringLiteral("1cb5c415 00000000");
        Files two;
        two.append(file(9));
        two.append(file(10));
        QTest::newRow("inputMediaUploadedPhotoGallery two")
            << make<tl::TL_inputMediaUploadedPhotoGallery>(two) << media
            << Words{0xa58a1b01, kVector, 2} + fileWords(9) + fileWords(10)
            << QStringLiteral("\t[files] = ") + kVectorHead + QStringLiteral("2\n\t{\n") +
                   fileText(9) + QStringLiteral(" , \n\t") + fileText(10) + QStringLiteral("\n\t}")
            << QStringLiteral("1cb5c415 00000002 ") + fileValue(9) + QLatin1Char(' ') +
                   fileValue(10);
        QTest::newRow("inputMediaAudio")
            << make<tl::TL_inputMediaAudio>(Q_UINT64_C(0xffffffffffffffff), Q_UINT64_C(0)) << media
            << Words{0x7a2b82e9, 0xffffffff, 0xffffffff, 0, 0}
            << QStringLiteral("\t[id] = 18446744073709551615\n\t[accessHash] = 0")
            << QStringLiteral("ffffffff ffffffff 00000000 00000000");
        QTest::newRow("inputMediaVideo")
            << make<tl::TL_inputMediaVideo>(Q_UINT64_C(3), Q_UINT64_C(0x0000000500000004)) << media
            << Words{0x461ee270, 3, 0, 4, 5}
            << QStringLiteral("\t[id] = 3\n\t[accessHash] = 21474836484")
            << QStringLiteral("00000003 00000000 00000004 00000005");
        QTest::newRow("inputMediaUploadedThumbVideo")
            << make<tl::TL_inputMediaUploadedThumbVideo>(file(9), file(10), 10, 640, 480,
                                                         TLstring("a/b"))
            << media << Words{0xc0933642} + fileWords(9) + fileWords(10) + Words{10, 640, 480, kAb}
            << QStringLiteral("\t[file] = ") + fileText(9) + QStringLiteral("\n\t[thumb] = ") +
                   fileText(10) +
                   QStringLiteral(
                       "\n\t[duration] = 10\n\t[w] = 640\n\t[h] = 480\n\t[mimeType] = \"a/b\"")
            << fileValue(9) + QLatin1Char(' ') + fileValue(10) +
                   QStringLiteral(" 0000000a 00000280 000001e0 622f6103");
        // The document type before the attributes.
        QTest::newRow("inputMediaUploadedDocument")
            << make<tl::TL_inputMediaUploadedDocument>(
                   file(9), TLstring("a/b"), doctype<tl::TL_documentTypeMeetingReport>(),
                   attributesOf({QSharedPointer<tl::TL_documentAttributeImageSize>::create(2, 3)}))
            << media << Words{0x01418c37} + fileWords(9) + Words{kAb,        0xa838c1a3, kVector, 1,
                                                                 0x0b3b875c, 2,          3}
            << QStringLiteral("\t[file] = ") + fileText(9) +
                   QStringLiteral("\n\t[mimeType] = \"a/b\"\n\t[doctype] = \n\t[attributes] = ") +
                   kVectorHead + QStringLiteral("1\n\t{\n\t[w] = 2\n\t[h] = 3\n\t}")
            << fileValue(9) + QStringLiteral(" 622f6103  1cb5c415 00000001 00000002 00000003");
        QTest::newRow("inputMediaUploadedPhotoExt")
            << make<tl::TL_inputMediaUploadedPhotoExt>(
                   file(9), TLstring("abc"),
                   QSharedPointer<tl::TLInputGeoPoint>(
                       QSharedPointer<tl::TL_inputGeoPointEmpty>::create()))
            << media << Words{0x90207bc3} + fileWords(9) + Words{kAbc, 0xbe6cdd07}
            << QStringLiteral("\t[file] = ") + fileText(9) +
                   QStringLiteral("\n\t[caption] = \"abc\"\n\t[geoPoint] = ")
            << fileValue(9) + QStringLiteral(" 63626103 ");
        QTest::newRow("inputMediaGiphy sticker")
            << make<tl::TL_inputMediaGiphy>(TLstring("abc"), true) << media
            << Words{0x4bcb70f0, kAbc, kTrue}
            << QStringLiteral("\t[id] = \"abc\"\n\t[isSticker] = true")
            << QStringLiteral("63626103 997275b5");
        QTest::newRow("inputMediaGiphy gif")
            << make<tl::TL_inputMediaGiphy>(TLstring("abc"), false) << media
            << Words{0x4bcb70f0, kAbc, kFalse}
            << QStringLiteral("\t[id] = \"abc\"\n\t[isSticker] = false")
            << QStringLiteral("63626103 bc799737");
        QTest::newRow("inputMediaUploadedAudio voice")
            << make<tl::TL_inputMediaUploadedAudio>(file(9), 3, TLstring("audio/ogg; codecs=opus"))
            << media << Words{0xac8bf8f7} + fileWords(9) + Words{3} + kOpus
            << QStringLiteral("\t[file] = ") + fileText(9) +
                   QStringLiteral("\n\t[duration] = 3\n\t[mimeType] = \"audio/ogg; codecs=opus\"")
            << fileValue(9) + QStringLiteral(" 00000003 ") + kOpusValue;

        const Reader type = reader<tl::TLDocumentType>();
        QTest::newRow("documentTypeMeetingPresentation")
            << make<tl::TL_documentTypeMeetingPresentation>() << type << Words{0xab988587}
            << QString() << QString();
        QTest::newRow("documentTypeMeetingReport")
            << make<tl::TL_documentTypeMeetingReport>() << type << Words{0xa838c1a3} << QString()
            << QString();
        QTest::newRow("documentTypeMeetingMinutes")
            << make<tl::TL_documentTypeMeetingMinutes>() << type << Words{0xb2b8a912} << QString()
            << QString();
        QTest::newRow("documentTypeMeetingKPI") << make<tl::TL_documentTypeMeetingKPI>() << type
                                                << Words{0x23e657df} << QString() << QString();
        QTest::newRow("documentTypeFile") << make<tl::TL_documentTypeFile>() << type
                                          << Words{0xb83b850e} << QString() << QString();

        const Reader attribute = reader<tl::TLDocumentAttribute>();
        QTest::newRow("documentAttributeVideo 5 640 480")
            << make<tl::TL_documentAttributeVideo>(5, 640, 480) << attribute
            << Words{0xca99839e, 5, 640, 480}
            << QStringLiteral("\t[duration] = 5\n\t[w] = 640\n\t[h] = 480")
            << QStringLiteral("00000005 00000280 000001e0");
        QTest::newRow("documentAttributeImageSize 1280 720")
            << make<tl::TL_documentAttributeImageSize>(1280, 720) << attribute
            << Words{0x0b3b875c, 1280, 720} << QStringLiteral("\t[w] = 1280\n\t[h] = 720")
            << QStringLiteral("00000500 000002d0");
        QTest::newRow("documentAttributeFilename abc")
            << make<tl::TL_documentAttributeFilename>(TLstring("abc")) << attribute
            << Words{0x9e4bbf1d, kAbc} << QStringLiteral("\t[fileName] = \"abc\"")
            << QStringLiteral("63626103");
        QTest::newRow("documentAttributeAnimated")
            << make<tl::TL_documentAttributeAnimated>() << attribute << Words{0x6c47fa9c}
            << QString() << QString();
        QTest::newRow("documentAttributeTextPreview abc")
            << make<tl::TL_documentAttributeTextPreview>(TLstring("abc")) << attribute
            << Words{0x4ef65a37, kAbc} << QStringLiteral("\t[text] = \"abc\"")
            << QStringLiteral("63626103");
        QTest::newRow("documentAttributeAudio 3")
            << make<tl::TL_documentAttributeAudio>(3) << attribute << Words{0xde04b228, 3}
            << QStringLiteral("\t[duration] = 3") << QStringLiteral("00000003");

        QTest::newRow("audio default")
            << make<tl::TL_audio>() << reader<tl::TLAudio>()
            << Words{0xd2f6b484, 0, 0, 0, 0, 0, 0, 0, 0, 0}
            << QStringLiteral(
                   "\t[id] = 0\n\t[accessHash] = 0\n\t[date] = 0\n\t[duration] = 0\n"
                   "\t[mimeType] = \"\"\n\t[size] = 0\n\t[dcId] = 0")
            << QStringLiteral(
                   "00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
                   "00000000 00000000");
        QTest::newRow("audio voice")
            << make<tl::TL_audio>(Q_UINT64_C(0xffffffffffffffff), Q_UINT64_C(0), 1700000000, 3,
                                  TLstring("audio/ogg; codecs=opus"), 5000, 2)
            << reader<tl::TLAudio>()
            << Words{0xd2f6b484, 0xffffffff, 0xffffffff, 0, 0, 1700000000, 3} + kOpus +
                   Words{5000, 2}
            << QStringLiteral(
                   "\t[id] = 18446744073709551615\n\t[accessHash] = 0\n\t[date] = 1700000000\n"
                   "\t[duration] = 3\n\t[mimeType] = \"audio/ogg; codecs=opus\"\n"
                   "\t[size] = 5000\n\t[dcId] = 2")
            << QStringLiteral("ffffffff ffffffff 00000000 00000000 6553f100 00000003 ") +
                   kOpusValue + QStringLiteral(" 00001388 00000002");
        QTest::newRow("video")
            << make<tl::TL_video>(Q_UINT64_C(1), Q_UINT64_C(2), 3, TLstring("abc"), 10,
                                  TLstring("a/b"), 100, emptySize(), 4, 640, 480)
            << reader<tl::TLVideo>()
            << Words{0x017498e8, 1, 0, 2, 0, 3, kAbc, 10, kAb, 100, 0x15fea21d, kM, 4, 640, 480}
            << QStringLiteral(
                   "\t[id] = 1\n\t[accessHash] = 2\n\t[date] = 3\n\t[caption] = \"abc\"\n"
                   "\t[duration] = 10\n\t[mimeType] = \"a/b\"\n\t[size] = 100\n"
                   "\t[thumb] = \t[type] = \"m\"\n\t[dcId] = 4\n\t[w] = 640\n\t[h] = 480")
            << QStringLiteral(
                   "00000001 00000000 00000002 00000000 00000003 63626103 0000000a "
                   "622f6103 00000064 00006d01 00000004 00000280 000001e0");
        // The empty attribute list between dcId and the document type.
        QTest::newRow("document without attributes")
            << make<tl::TL_document>(Q_UINT64_C(1), Q_UINT64_C(2), 3, TLstring("a/b"), 100,
                                     emptySize(), 4, Attributes(),
                                     doctype<tl::TL_documentTypeFile>())
            << reader<tl::TLDocument>()
            << Words{0x4a47f5b6, 1, 0, 2, 0, 3, kAb, 100, 0x15fea21d, kM, 4, kVector, 0, 0xb83b850e}
            << QStringLiteral(
                   "\t[id] = 1\n\t[accessHash] = 2\n\t[date] = 3\n\t[mimeType] = \"a/b\"\n"
                   "\t[size] = 100\n\t[thumb] = \t[type] = \"m\"\n\t[dcId] = 4\n"
                   "\t[attributes] = ") +
                   kVectorHead + QStringLiteral("0\n\t{\n\n\t}\n\t[doctype] = ")
            << QStringLiteral(
                   "00000001 00000000 00000002 00000000 00000003 622f6103 00000064 "
                   "00006d01 00000004 1cb5c415 00000000 ");
        QTest::newRow("document with a cached thumbnail and three attributes")
            << make<tl::TL_document>(
                   Q_UINT64_C(1), Q_UINT64_C(2), 3, TLstring("a/b"), 100,
                   QSharedPointer<tl::TLPhotoSize>(QSharedPointer<tl::TL_photoSizeCached>::create(
                       TLstring("s"),
                       QSharedPointer<tl::TL_fileLocation>::create(Q_UINT64_C(1), 2, Q_UINT64_C(3)),
                       2, 3, TLstring("abc"))),
                   4,
                   attributesOf(
                       {fileName("abc"), QSharedPointer<tl::TL_documentAttributeAnimated>::create(),
                        QSharedPointer<tl::TL_documentAttributeVideo>::create(5, 640, 480)}),
                   doctype<tl::TL_documentTypeMeetingKPI>())
            << reader<tl::TLDocument>()
            << Words{0x4a47f5b6, 1,          0,          2,   0,       3,         kAb,        100,
                     0xf64f8c54, kS,         0x8415a159, 1,   0,       2,         3,          0,
                     2,          3,          kAbc,       4,   kVector, 3,         0x9e4bbf1d, kAbc,
                     0x6c47fa9c, 0xca99839e, 5,          640, 480,     0x23e657df}
            << QStringLiteral(
                   "\t[id] = 1\n\t[accessHash] = 2\n\t[date] = 3\n\t[mimeType] = \"a/b\"\n"
                   "\t[size] = 100\n\t[thumb] = \t[type] = \"s\"\n\t[location] = "
                   "\t[fileId] = 1\n\t[organizationId] = 2\n\t[accessHash] = 3\n"
                   "\t[width] = 2\n\t[height] = 3\n\t[bytes] = \"abc\"\n\t[dcId] = 4\n"
                   "\t[attributes] = ") +
                   kVectorHead +
                   QStringLiteral(
                       "3\n\t{\n\t[fileName] = \"abc\" , \n\t , \n\t\t[duration] = 5\n"
                       "\t[w] = 640\n\t[h] = 480\n\t}\n\t[doctype] = ")
            << QStringLiteral(
                   "00000001 00000000 00000002 00000000 00000003 622f6103 00000064 "
                   "00007301 00000001 00000000 00000002 00000003 00000000 00000002 "
                   "00000003 63626103 00000004 1cb5c415 00000003 63626103  00000005 "
                   "00000280 000001e0 ");
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(Words, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<Words>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader media = reader<tl::TLInputMedia>();
        QTest::newRow("input photo to TLInputMedia")
            << media << Words{0xd686dc9b, 1, 0, 2, 0}
            << QStringLiteral("TLInputMedia::create : [bad type id : 0xd686dc9b]") << 0;
        QTest::newRow("zero to TLInputMedia")
            << media << Words{0}
            << QStringLiteral("TLInputMedia::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("input file as the photo")
            << media << Words{0xe3d1b35c} + fileWords(9)
            << QStringLiteral("TLInputPhoto::create : [bad type id : 0x4615b139]") << 1;
        QTest::newRow("input photo as the file")
            << media << Words{0xc430306d, 0xd686dc9b, 1, 0, 2, 0}
            << QStringLiteral("TLInputFile::create : [bad type id : 0xd686dc9b]") << 1;
        QTest::newRow("server place as the input place")
            << media << Words{0xd0fc2746, 0x0c3791c2, 0, 0, 0, 0}
            << QStringLiteral("TLInputGeoPoint::create : [bad type id : 0x0c3791c2]") << 1;
        QTest::newRow("gallery with an input photo")
            << media << Words{0xa58a1b01, kVector, 1, 0xd686dc9b, 1, 0, 2, 0}
            << QStringLiteral("TLInputFile::create : [bad type id : 0xd686dc9b]") << 3;
        QTest::newRow("gallery with a negative count")
            << media << Words{0xa58a1b01, kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 3;
        QTest::newRow("gallery count beyond the data")
            << media << Words{0xa58a1b01, kVector, 0x7fffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << 3;
        QTest::newRow("giphy with a bad Bool")
            << media << Words{0x4bcb70f0, kAbc, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 3;
        // Each uploaded document reads the document type and the attributes
        // in its own order.
        QTest::newRow("uploaded document with attributes first")
            << media << Words{0x01418c37} + fileWords(9) + Words{kAb, kVector, 0, 0xb83b850e}
            << QStringLiteral("TLDocumentType::create : [bad type id : 0x1cb5c415]") << 8;
        QTest::newRow("thumb document with the type first")
            << media
            << Words{0x2cdddd50} + fileWords(9) + fileWords(10) + Words{kAb, 0xb83b850e, kVector, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0xb83b850e)]")
            << 15;
        QTest::newRow("document reference cut in accessHash")
            << media << Words{0x1c7b7dcd, 1, 0, 2}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 4;
        QTest::newRow("TLInputMedia at the end")
            << media << Words{} << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;

        QTest::newRow("zero to TLDocumentType")
            << reader<tl::TLDocumentType>() << Words{0}
            << QStringLiteral("TLDocumentType::create : [bad type id : 0x00000000]") << 0;
        QTest::newRow("photo size to TLDocumentAttribute")
            << reader<tl::TLDocumentAttribute>() << Words{0x15fea21d, kM}
            << QStringLiteral("TLDocumentAttribute::create : [bad type id : 0x15fea21d]") << 0;
        QTest::newRow("filename longer than the stream")
            << reader<tl::TLDocumentAttribute>() << Words{0x9e4bbf1d, 0x00626109}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << 1;
        QTest::newRow("video to TLDocument")
            << reader<tl::TLDocument>() << Words{0x017498e8}
            << QStringLiteral("TLDocument::create : [bad type id : 0x017498e8]") << 0;
        QTest::newRow("document to TLVideo")
            << reader<tl::TLVideo>() << Words{0x4a47f5b6}
            << QStringLiteral("TLVideo::create : [bad type id : 0x4a47f5b6]") << 0;
        QTest::newRow("video to TLAudio")
            << reader<tl::TLAudio>() << Words{0x017498e8}
            << QStringLiteral("TLAudio::create : [bad type id : 0x017498e8]") << 0;
        QTest::newRow("audio attribute to TLAudio")
            << reader<tl::TLAudio>() << Words{0xde04b228, 3}
            << QStringLiteral("TLAudio::create : [bad type id : 0xde04b228]") << 0;

        // id, accessHash, date, MIME type and size are read before the thumbnail.
        const Reader document = reader<tl::TLDocument>();
        const Words head = {0x4a47f5b6, 1, 0, 2, 0, 3, kAb, 100};
        QTest::newRow("document with an unknown thumbnail")
            << document << head + Words{0x12345678}
            << QStringLiteral("TLPhotoSize::create : [bad type id : 0x12345678]") << 8;
        const Words thumb = head + Words{0x15fea21d, kM, 4};
        QTest::newRow("attributes without the vector id")
            << document << thumb + Words{0x2dc6d526, 0, 0xb83b850e}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 12;
        QTest::newRow("attributes with a negative count")
            << document << thumb + Words{kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 13;
        QTest::newRow("document type among the attributes")
            << document << thumb + Words{kVector, 1, 0xb83b850e}
            << QStringLiteral("TLDocumentAttribute::create : [bad type id : 0xb83b850e]") << 13;
        QTest::newRow("attribute as the document type")
            << document << thumb + Words{kVector, 0, 0x6c47fa9c}
            << QStringLiteral("TLDocumentType::create : [bad type id : 0x6c47fa9c]") << 13;
        QTest::newRow("document without its type")
            << document << thumb + Words{kVector, 0}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 13;
        QTest::newRow("video cut in w")
            << reader<tl::TLVideo>()
            << Words{0x017498e8, 1, 0, 2, 0, 3, 0, 10, 0, 100, 0x15fea21d, kM, 4}
            << QStringLiteral("TLstream::operator>> : [EOS]") << 13;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(Words, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The own accessor gives the object; every other one gives null.
    void downcasts_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<Words>("wire");
        QTest::addColumn<QList<Accessor>>("accessors");
        QTest::addColumn<int>("own");

        using M = tl::TLInputMedia;
        const QList<Accessor> media = {accessor(&M::asInputMediaPhoto),
                                       accessor(&M::asInputMediaUploadedPhoto),
                                       accessor(&M::asInputMediaUploadedVideo),
                                       accessor(&M::asInputMediaWebPage),
                                       accessor(&M::asInputMediaGeoPoint),
                                       accessor(&M::asInputMediaContact),
                                       accessor(&M::asInputMediaUploadedThumbDocument),
                                       accessor(&M::asInputMediaDocument),
                                       accessor(&M::asInputMediaUploadedPhotoGallery),
                                       accessor(&M::asInputMediaAudio),
                                       accessor(&M::asInputMediaVideo),
                                       accessor(&M::asInputMediaUploadedThumbVideo),
                                       accessor(&M::asInputMediaUploadedDocument),
                                       accessor(&M::asInputMediaUploadedPhotoExt),
                                       accessor(&M::asInputMediaGiphy),
                                       accessor(&M::asInputMediaUploadedAudio)};
        const Words f = fileWords(9);
        const QList<Words> mediaWires = {
            Words{0xe3d1b35c, 0x56956298},
            Words{0xc430306d} + f,
            Words{0xd0f4016b} + f + Words{1, 2, 3, 0},
            Words{0xff44d277, 1, 0},
            Words{0xd0fc2746, 0xbe6cdd07},
            Words{0xaa6d8fca, 0, 0, 0, 0},
            Words{0x2cdddd50} + f + f + Words{0, kVector, 0, 0xb83b850e},
            Words{0x1c7b7dcd, 1, 0, 2, 0},
            Words{0xa58a1b01, kVector, 0},
            Words{0x7a2b82e9, 1, 0, 2, 0},
            Words{0x461ee270, 1, 0, 2, 0},
            Words{0xc0933642} + f + f + Words{1, 2, 3, 0},
            Words{0x01418c37} + f + Words{0, 0xb83b850e, kVector, 0},
            Words{0x90207bc3} + f + Words{0, 0xbe6cdd07},
            Words{0x4bcb70f0, kAbc, kTrue},
            Words{0xac8bf8f7} + f + Words{3, 0}};
        for (int i = 0; i < mediaWires.size(); ++i)
            QTest::addRow("input media %d", i + 1) << reader<M>() << mediaWires[i] << media << i;

        using T = tl::TLDocumentType;
        const QList<Accessor> types = {
            accessor(&T::asDocumentTypeMeetingPresentation),
            accessor(&T::asDocumentTypeMeetingReport), accessor(&T::asDocumentTypeMeetingMinutes),
            accessor(&T::asDocumentTypeMeetingKPI), accessor(&T::asDocumentTypeFile)};
        const Words typeIds = {0xab988587, 0xa838c1a3, 0xb2b8a912, 0x23e657df, 0xb83b850e};
        for (int i = 0; i < typeIds.size(); ++i)
            QTest::addRow("document type %d", i + 1)
                << reader<T>() << Words{typeIds[i]} << types << i;

        using A = tl::TLDocumentAttribute;
        const QList<Accessor> attributes = {accessor(&A::asDocumentAttributeVideo),
                                            accessor(&A::asDocumentAttributeImageSize),
                                            accessor(&A::asDocumentAttributeFilename),
                                            accessor(&A::asDocumentAttributeAnimated),
                                            accessor(&A::asDocumentAttributeTextPreview),
                                            accessor(&A::asDocumentAttributeAudio)};
        const QList<Words> attributeWires = {{0xca99839e, 1, 2, 3}, {0x0b3b875c, 1, 2},
                                             {0x9e4bbf1d, kAbc},    {0x6c47fa9c},
                                             {0x4ef65a37, kAbc},    {0xde04b228, 1}};
        for (int i = 0; i < attributeWires.size(); ++i)
            QTest::addRow("attribute %d", i + 1)
                << reader<A>() << attributeWires[i] << attributes << i;

        using P = tl::TLInputPhoto;
        const QList<Accessor> photos = {accessor(&P::asInputPhoto), accessor(&P::asInputPhotoEmpty),
                                        accessor(&P::asInputPhotoUploaded)};
        QTest::newRow("inputPhotoEmpty") << reader<P>() << Words{0x56956298} << photos << 1;
        QTest::newRow("inputFile") << reader<tl::TLInputFile>() << f
                                   << QList<Accessor>{accessor(&tl::TLInputFile::asInputFile)} << 0;
        QTest::newRow("video") << reader<tl::TLVideo>()
                               << Words{0x017498e8, 1,   0,          2,  0, 3, 0, 10,
                                        0,          100, 0x15fea21d, kM, 4, 5, 6}
                               << QList<Accessor>{accessor(&tl::TLVideo::asVideo)} << 0;
        QTest::newRow("audio") << reader<tl::TLAudio>()
                               << Words{0xd2f6b484, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                               << QList<Accessor>{accessor(&tl::TLAudio::asAudio)} << 0;
        QTest::newRow("document") << reader<tl::TLDocument>()
                                  << Words{0x4a47f5b6, 1,          0,  2, 0,       3, kAb,
                                           100,        0x15fea21d, kM, 4, kVector, 0, 0xb83b850e}
                                  << QList<Accessor>{accessor(&tl::TLDocument::asDocument)} << 0;
    }

    void downcasts()
    {
        QFETCH(Reader, read);
        QFETCH(Words, wire);
        QFETCH(QList<Accessor>, accessors);
        QFETCH(int, own);

        TLstream stream = streamOf(wire);
        const QSharedPointer<RVLModel> object = qSharedPointerDynamicCast<RVLModel>(read(stream));
        QCOMPARE(stream.readCursor(), wire.size());
        for (int i = 0; i < accessors.size(); ++i)
            QCOMPARE(accessors[i](object.data()), i == own ? object.data() : nullptr);
    }

    // What the media model takes from a read document.
    void fieldsThroughDowncasts()
    {
        TLstream stream = streamOf({0x4a47f5b6, 1, 0, 2, 0, 3, kAb, 100, 0x15fea21d, kM, 4, kVector,
                                    2, 0x6c47fa9c, 0x0b3b875c, 1280, 720, 0xb2b8a912});
        const auto read = tl::TLDocument::create(stream);
        const auto document = read->asDocument();
        QCOMPARE(stream.readCursor(), stream.size());
        QCOMPARE(document->mimeType.cdata(TLstring::kTypeId)->value, std::string("a/b"));
        QCOMPARE(document->size.value, 100);
        QCOMPARE(document->attributes.size(), 2);
        QVERIFY(document->attributes[0]->asDocumentAttributeAnimated() != nullptr);
        QCOMPARE(document->attributes[1]->asDocumentAttributeImageSize()->w.value, 1280);
        QVERIFY(document->doctype->asDocumentTypeMeetingMinutes() != nullptr);
        QVERIFY(document->thumb->asPhotoSizeEmpty() != nullptr);

        TLstream gallery = streamOf(Words{0xa58a1b01, kVector, 2} + fileWords(9) + fileWords(10));
        const auto media = tl::TLInputMedia::create(gallery);
        const auto files = media->asInputMediaUploadedPhotoGallery();
        QCOMPARE(files->files.size(), 2);
        QCOMPARE(files->files[1]->asInputFile()->id.value, Q_UINT64_C(10));
    }

    void defaults()
    {
        QVERIFY(!tl::TL_inputMediaGiphy().isSticker.value);
        QVERIFY(tl::TL_inputMediaPhoto().id.isNull());
        QVERIFY(tl::TL_inputMediaUploadedDocument().doctype.isNull());
        QVERIFY(tl::TL_inputMediaUploadedPhotoGallery().files.isEmpty());
        QCOMPARE(tl::TL_inputMediaDocument().byteSize(), 20);
        QCOMPARE(tl::TL_inputMediaAudio().byteSize(), 20);
        QCOMPARE(tl::TL_inputMediaVideo().byteSize(), 20);
        QCOMPARE(tl::TL_inputMediaContact().byteSize(), 20);
        QCOMPARE(tl::TL_audio().byteSize(), 40);
        QCOMPARE(tl::TL_documentAttributeFilename().byteSize(), 8);
        const tl::TL_document document;
        QVERIFY(document.thumb.isNull() && document.doctype.isNull());
        QVERIFY(document.attributes.isEmpty());
        const tl::TL_video video;
        QVERIFY(video.caption.cdata(TLstring::kTypeId) != video.mimeType.cdata(TLstring::kTypeId));
    }

    // A document without its thumbnail cannot be written or sized.
    void nullThumbField()
    {
        tl::TL_document document;
        document.doctype = doctype<tl::TL_documentTypeFile>();
        try {
            (void)document.byteSize();
            QFAIL("sized");
        } catch (const RVException& e) {
            QCOMPARE(e.location(), std::string("TL_document::fieldsByteSize"));
            QCOMPARE(e.message(), std::string("null field thumb"));
        }
        TLstream stream;
        try {
            document.write(stream);
            QFAIL("written");
        } catch (const RVException& e) {
            QCOMPARE(e.location(), std::string("TL_document::writeFields"));
        }
    }
};

QTEST_GUILESS_MAIN(MediaTest)
#include "tst_media.moc"
