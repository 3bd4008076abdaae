// Photo lists, whole or in slices, and the two photo requests.

#include "tl/schema/photos/photos.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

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
        addGoldenColumns();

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
        addRefusalColumns();

        QTest::newRow("an input photo among the photos")
            << reader<ph::TLPhotos>() << QList<quint32>{0xb853800f, kVector, 1, 0x56956298}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x56956298]");
        QTest::newRow("a photo id at the list factory")
            << reader<ph::TLPhotos>() << QList<quint32>{0x2890f9a0}
            << QStringLiteral("TLPhotos::create : [bad type id : 0x2890f9a0]");
    }

    void requests_data()
    {
        addRequestColumns();

        // 16 bytes beside the user object.
        QTest::newRow("getUserPhotos of self")
            << make<ph::TLPGetUserPhotos>(
                   QSharedPointer<tl::TLModel>(QSharedPointer<tl::TL_inputUserSelf>::create()), 0,
                   10, -1)
            << QList<quint32>{0xef530dc1, 0x0d248c94, 0, 10, 0xffffffff}
            << QStringLiteral("ef530dc1  00000000 0000000a ffffffff");
        // 4 bytes beside the two objects.
        QTest::newRow("editProfilePhoto: remove")
            << make<ph::TLPEditProfilePhoto>(
                   QSharedPointer<tl::TLInputPhoto>(
                       QSharedPointer<tl::TL_inputPhotoEmpty>::create()),
                   QSharedPointer<tl::TLInputPhotoCrop>(
                       QSharedPointer<tl::TL_inputPhotoCropAuto>::create()))
            << QList<quint32>{0xa4f00618, 0x56956298, 0xfaf3d6e8} << QStringLiteral("a4f00618  ");
        QTest::newRow("editProfilePhoto: a photo on the server")
            << make<ph::TLPEditProfilePhoto>(
                   QSharedPointer<tl::TLInputPhoto>(
                       QSharedPointer<tl::TL_inputPhoto>::create(TLlong(5), TLlong(6))),
                   QSharedPointer<tl::TLInputPhotoCrop>(
                       QSharedPointer<tl::TL_inputPhotoCropAuto>::create()))
            << QList<quint32>{0xa4f00618, 0xd686dc9b, 5, 0, 6, 0, 0xfaf3d6e8}
            << QStringLiteral("a4f00618 00000005 00000000 00000006 00000000 ");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records() { checkGoldenRow(); }

    // A failing field ends the whole read.
    void failures() { checkRefusalRow(); }

    // Written words and size; the server-side reader gets the same request.
    void requests() { checkRequestRow(); }
};

QTEST_GUILESS_MAIN(PhotoListsTest)
#include "tst_photolists.moc"
