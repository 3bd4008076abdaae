// Photo lists, whole or in slices, and the two photo requests.

#include "tl/schema/photos/photos.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/wordutil.h"

using tl::core::RVLModel;
using tl::core::RVLRequest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using Maker = std::function<QSharedPointer<RVLModel>()>;
using RequestMaker = std::function<QSharedPointer<RVLRequest>()>;
using Reader = std::function<QSharedPointer<RVLModel>(TLstream&)>;

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(RequestMaker)
Q_DECLARE_METATYPE(Reader)

namespace {

constexpr quint32 kSentinel = 0xdeadbeef;
constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTrue = 0x997275b5;
constexpr quint32 kFalse = 0xbc799737;
// "abc": the length byte and the letters in one word.
constexpr quint32 kAbc = 0x63626103;

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

using schematest::streamOf;
using schematest::words;

template <class T>
Reader reader()
{
    return [](TLstream& s) -> QSharedPointer<RVLModel> {
        return qSharedPointerDynamicCast<RVLModel>(T::create(s));
    };
}

template <class T, class... Args>
Maker make(Args... args)
{
    return [=] { return QSharedPointer<RVLModel>(QSharedPointer<T>::create(args...)); };
}

template <class T, class... Args>
RequestMaker request(Args... args)
{
    return [=] { return QSharedPointer<RVLRequest>(QSharedPointer<T>::create(args...)); };
}

namespace ph = tl::photos;

Vector<tl::TLPhoto> twoPhotos()
{
    Vector<tl::TLPhoto> photos;
    photos.append(QSharedPointer<tl::TL_photoEmpty>::create());
    photos.append(tl::testsupport::sample<tl::TL_photo>());
    return photos;
}

QList<quint32> twoPhotosWords()
{
    TLstream s;
    twoPhotos().write(s);
    return words(s);
}

}  // namespace

static_assert(std::is_base_of_v<tl::TLOrganizationRequest, ph::TLPGetUserPhotos>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, ph::TLPEditProfilePhoto>);
static_assert(std::is_void_v<ph::TLPGetUserPhotos::Answer>);
static_assert(std::is_void_v<ph::TLPEditProfilePhoto::Answer>);

class PhotoListsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");

        const Reader photos = reader<ph::TLPhotos>();
        // 16 and 12 bytes.
        QTest::newRow("empty slice") << make<ph::TL_photosSlice>(0, Vector<tl::TLPhoto>()) << photos
                                     << QList<quint32>{0x82b49927, 0, kVector, 0} << QString();
        QTest::newRow("empty list") << make<ph::TL_photos>(Vector<tl::TLPhoto>()) << photos
                                    << QList<quint32>{0xb853800f, kVector, 0} << QString();
        QTest::newRow("slice of two out of 30")
            << make<ph::TL_photosSlice>(30, twoPhotos()) << photos
            << QList<quint32>{0x82b49927, 30} + twoPhotosWords() << QString();
        QTest::newRow("list of two") << make<ph::TL_photos>(twoPhotos()) << photos
                                     << QList<quint32>{0xb853800f} + twoPhotosWords() << QString();
    }

    // Either constructor gives the same photos through the list type itself.
    void sameGallery()
    {
        TLstream stream = streamOf(QList<quint32>{0x82b49927, 30} + twoPhotosWords() +
                                   QList<quint32>{0xb853800f} + twoPhotosWords());
        const QSharedPointer<ph::TLPhotos> slice = ph::TLPhotos::create(stream);
        const QSharedPointer<ph::TLPhotos> whole = ph::TLPhotos::create(stream);
        QVERIFY(slice->asPhotosSlice());
        QVERIFY(whole->asPhotos());
        QCOMPARE(slice->photos.size(), 2);
        QCOMPARE(slice->photos.valueString(), whole->photos.valueString());
        QVERIFY(whole->photos[0]->asPhotoEmpty());
        QVERIFY(whole->photos[1]->asPhoto());
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");

        QTest::newRow("an input photo among the photos")
            << reader<ph::TLPhotos>() << QList<quint32>{0xb853800f, kVector, 1, 0x56956298}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x56956298]");
        QTest::newRow("a photo id at the list factory")
            << reader<ph::TLPhotos>() << QList<quint32>{0x2890f9a0}
            << QStringLiteral("TLPhotos::create : [bad type id : 0x2890f9a0]");
    }

    void requests_data()
    {
        QTest::addColumn<RequestMaker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        // 16 bytes beside the user object.
        QTest::newRow("getUserPhotos of self")
            << request<ph::TLPGetUserPhotos>(
                   QSharedPointer<tl::TLModel>(QSharedPointer<tl::TL_inputUserSelf>::create()), 0,
                   10, -1)
            << QList<quint32>{0xef530dc1, 0x0d248c94, 0, 10, 0xffffffff}
            << QStringLiteral("ef530dc1  00000000 0000000a ffffffff");
        // 4 bytes beside the two objects.
        QTest::newRow("editProfilePhoto: remove")
            << request<ph::TLPEditProfilePhoto>(
                   QSharedPointer<tl::TLInputPhoto>(
                       QSharedPointer<tl::TL_inputPhotoEmpty>::create()),
                   QSharedPointer<tl::TLInputPhotoCrop>(
                       QSharedPointer<tl::TL_inputPhotoCropAuto>::create()))
            << QList<quint32>{0xa4f00618, 0x56956298, 0xfaf3d6e8} << QStringLiteral("a4f00618  ");
        QTest::newRow("editProfilePhoto: a photo on the server")
            << request<ph::TLPEditProfilePhoto>(
                   QSharedPointer<tl::TLInputPhoto>(
                       QSharedPointer<tl::TL_inputPhoto>::create(TLlong(5), TLlong(6))),
                   QSharedPointer<tl::TLInputPhotoCrop>(
                       QSharedPointer<tl::TL_inputPhotoCropAuto>::create()))
            << QList<quint32>{0xa4f00618, 0xd686dc9b, 5, 0, 6, 0, 0xfaf3d6e8}
            << QStringLiteral("a4f00618 00000005 00000000 00000006 00000000 ");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);

        const QSharedPointer<RVLModel> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        if (!text.isNull())
            QCOMPARE(object->toString(), text);

        stream << static_cast<int>(kSentinel);
        const QSharedPointer<RVLModel> back = read(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->typeId(), wire.first());
        QCOMPARE(back->toString(), object->toString());
        QCOMPARE(back->valueString(), object->valueString());
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }

    // A failing field ends the whole read.
    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);

        TLstream stream = streamOf(wire);
        try {
            read(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    // Written words and size; the server-side reader gets the same request.
    void requests()
    {
        QFETCH(RequestMaker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);

        const QSharedPointer<RVLRequest> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        QCOMPARE(object->valueString(), value);

        const QSharedPointer<RVLRequest> back = tl::testsupport::readRequest(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->valueString(), value);
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }
};

QTEST_GUILESS_MAIN(PhotoListsTest)
#include "tst_photolists.moc"
