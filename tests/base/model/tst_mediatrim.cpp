// The memory budget of decoded photos: past it the application manager trims
// the media of every context's model.

#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "config/globalconfig.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using crv::AbstractPhoto;
using crv::PhotoLocal;
using crv::base::HistoryMessage;
using crv::base::RVAppManager;
using crv::base::RVModel;
using crv::base::RVOrganization;
using crv::base::RVPhotoMedia;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

constexpr quint64 kAccessHash = 0x1122334455667788ull;
// Only the linked page is tied to a message. A trim drops the other one, and the two ids let the
// test tell them apart.
constexpr qint64 kUnusedPage = 31;
constexpr qint64 kLinkedPage = 32;

// PNG is lossless and the picture has a single colour, so the colour read after decoding can be
// compared exactly at any point.
QByteArray png(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A photo whose "m" size came with its picture.
QSharedPointer<tl::TL_photo> photoOf(qint64 id, qint32 organizationId, QColor color)
{
    // Decoded at 4 bytes a pixel this is 128 * 32 * 4 = 16384 bytes, a figure the expected totals
    // in budget() are built on.
    const QByteArray bytes = png(128, 32, color);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring("m"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id) + 1), TLint(organizationId),
                                                    TLlong(kAccessHash)),
        TLint(128), TLint(32), TLstring(bytes.toStdString())));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(kAccessHash), TLint(1700), TLstring(""),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

QSharedPointer<tl::opengraph::TLWebPage> pendingPage(qint64 id)
{
    return QSharedPointer<tl::opengraph::TL_webPagePending>::create(
        TLlong(quint64(id)), TLstring("https://example.org/p"));
}

// A message stands in by address only: the model never looks behind it.
HistoryMessage* messageToken()
{
    // The storage is static, so the address stays valid longer than any model that keeps it, and
    // each call returns the same one. It holds no message and must never be dereferenced.
    alignas(16) static char storage[16];
    return reinterpret_cast<HistoryMessage*>(storage);
}

std::unique_ptr<RVOrganization> organization(qint32 id)
{
    return std::make_unique<RVOrganization>(nullptr, id, QStringLiteral("Org %1").arg(id),
                                            QString(), QString(), QString(), false, nullptr,
                                            nullptr, nullptr, RVOrganization::Registered);
}

// What one context shows: a photo on screen, a link preview in a message and
// one that no message took.
struct Shown {
    Shown(qint32 organization, QColor picture) : organizationId(organization), color(picture) {}

    qint32 organizationId = 0;
    QColor color;
    // Borrowed from the model, which a trim must leave holding this same object.
    RVPhotoMedia* media = nullptr;
    QSharedPointer<AbstractPhoto> photo;
    // A QPixmap shares its pixels by reference, so this copy keeps them alive when the photo lets
    // go of its own.
    QPixmap onScreen;
};

}  // namespace

class TestMediaTrim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void budget_data();
    void budget();
    void withoutManagerOnlyAnswers();

private:
    QTemporaryDir dir_;
};

void TestMediaTrim::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    // The count is shared by the whole process, so it has to start at zero for the first row to
    // begin from a known value.
    QCOMPARE(AbstractPhoto::decodedBytes(), quint64(0));
}

// Offsets are bytes from the limit. One pixel takes 4 bytes, so -4 and 4 are the closest steps to
// either side, and reaching the limit exactly must not trim. The far rows are 100 lines of 4096
// pixels away, or 1638400 bytes.
void TestMediaTrim::budget_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("trimmed");

    QTest::newRow("far below") << qint64(-4 * 4096 * 100) << false;
    QTest::newRow("one pixel below") << qint64(-4) << false;
    QTest::newRow("at the limit") << qint64(0) << false;
    QTest::newRow("one pixel above") << qint64(4) << true;
    QTest::newRow("far above") << qint64(4 * 4096 * 100) << true;
}

void TestMediaTrim::budget()
{
    QFETCH(qint64, offset);
    QFETCH(bool, trimmed);

    const quint64 start = AbstractPhoto::decodedBytes();
    // Constructing the manager makes it the instance that the memory check works through.
    auto manager = std::make_unique<RVAppManager>(nullptr, nullptr);
    QCOMPARE(RVAppManager::instance(), manager.get());
    auto three = organization(3);
    auto five = organization(5);
    manager->createContext(three.get());
    manager->createContext(five.get());
    QCOMPARE(manager->contexts().size(), size_t(2));

    std::vector<Shown> shown{{3, QColor(Qt::red)}, {5, QColor(Qt::blue)}};
    for (Shown& entry : shown) {
        RVModel* model = manager->findContext(entry.organizationId)->model();
        entry.media =
            model->addPhoto(photoOf(100 + entry.organizationId, entry.organizationId, entry.color));
        QVERIFY(entry.media);
        entry.photo = entry.media->photoAt(RVPhotoMedia::sizeIndex(QStringLiteral("m")));
        QVERIFY(entry.photo);
        QVERIFY(entry.photo->ensureLoaded());
        // The scaled picture is kept by the photo as well and counts towards the decoded bytes, on
        // top of the full one.
        entry.onScreen = entry.photo->pixmap(64, 16, 0);
        QCOMPARE(entry.onScreen.size(), QSize(64, 16));
        QVERIFY(model->addWebpage(pendingPage(kUnusedPage), false));
        // The link to a message is what makes this page survive the trim.
        model->linkMedia(model->addWebpage(pendingPage(kLinkedPage), false), messageToken());
    }
    // The full picture and the painted copy of both photos.
    const quint64 modelBytes = 2 * (128 * 32 + 64 * 16) * 4;
    QCOMPARE(AbstractPhoto::decodedBytes() - start, modelBytes);

    // Pictures outside every model bring the count to the row's value.
    const quint64 target = quint64(qint64(AbstractPhoto::kMemoryLimit) + offset);
    // Counted in pixels. With the limit at 75497472 bytes, a start of 0 and an offset of 0,
    // (75497472 - 40960) / 4 = 18864128 pixels are missing: one pixmap of 4096 by 4605 and one of
    // 2048 by 1. Whichever part is zero is left out, since it would give a null pixmap.
    const quint64 missing = (target - AbstractPhoto::decodedBytes()) / 4;
    std::vector<std::unique_ptr<PhotoLocal>> others;
    if (missing / 4096)
        others.push_back(std::make_unique<PhotoLocal>(1, QPixmap(4096, int(missing / 4096))));
    if (missing % 4096)
        others.push_back(std::make_unique<PhotoLocal>(1, QPixmap(int(missing % 4096), 1)));
    QCOMPARE(AbstractPhoto::decodedBytes(), target);

    // The answer tells whether the count was past the limit when asked; the trimming happens
    // inside the same call.
    QCOMPARE(AbstractPhoto::checkMemoryLimit(), trimmed);

    // Only what the models hold is released. In the far-above row the count therefore stays over
    // the limit even after the trim.
    QCOMPARE(AbstractPhoto::decodedBytes(), trimmed ? target - modelBytes : target);
    for (const Shown& entry : shown) {
        RVModel* model = manager->findContext(entry.organizationId)->model();
        QCOMPARE(model->webpage(kUnusedPage) == nullptr, trimmed);
        QVERIFY(model->webpage(kLinkedPage));
        // Trimming drops decoded pixels, not the photo's entry: the model still returns the same
        // media object.
        QCOMPARE(model->photo(100 + entry.organizationId), entry.media);
        // The copy being painted keeps its pixels.
        QVERIFY(!entry.onScreen.isNull());
        QCOMPARE(entry.onScreen.size(), QSize(64, 16));
        QCOMPARE(entry.onScreen.toImage().pixelColor(10, 5), entry.color);
        // The encoded picture stays and decodes again.
        QVERIFY(!entry.photo->data().isEmpty());
    }
    // These photos belong to no model, so the trim can't reach them.
    for (const std::unique_ptr<PhotoLocal>& other : others)
        QVERIFY(!other->decodedPixmap().isNull());
    // Taken before the pictures are asked for again, to measure what decoding them adds.
    const quint64 before = AbstractPhoto::decodedBytes();
    for (const Shown& entry : shown)
        QCOMPARE(entry.photo->decodedPixmap().toImage().pixelColor(100, 20), entry.color);
    // After a trim both full pictures are decoded anew, 2 * 16384 = 32768 bytes; the scaled copies
    // are not rebuilt. Without a trim the pictures were still there and nothing is added.
    QCOMPARE(AbstractPhoto::decodedBytes() - before,
             trimmed ? quint64(2 * 128 * 32 * 4) : quint64(0));

    // Below the limit again: nothing more is trimmed.
    others.clear();
    const quint64 afterFill = AbstractPhoto::decodedBytes();
    QVERIFY(!AbstractPhoto::checkMemoryLimit());
    QCOMPARE(AbstractPhoto::decodedBytes(), afterFill);

    // The pixels are released explicitly and then the test's own reference is dropped.
    for (Shown& entry : shown) {
        entry.photo->releasePixmap();
        entry.photo.reset();
    }
    // The manager is destroyed here, while both organizations its contexts were made for still
    // exist; they are declared after it and would otherwise go first. The count must return to its
    // starting value, because the next row builds on it.
    manager.reset();
    QCOMPARE(AbstractPhoto::decodedBytes(), start);
}

void TestMediaTrim::withoutManagerOnlyAnswers()
{
    // Holds because budget() destroys its manager at the end of each row.
    QCOMPARE(RVAppManager::instance(), nullptr);
    const quint64 start = AbstractPhoto::decodedBytes();
    // 4096 * 4608 * 4 bytes is exactly the limit, so the single extra pixel is what takes the
    // count past it.
    PhotoLocal big(1, QPixmap(4096, 4608));
    PhotoLocal onePixel(1, QPixmap(1, 1));
    QCOMPARE(AbstractPhoto::decodedBytes() - start, AbstractPhoto::kMemoryLimit + 4);
    // The answer is the same as with a manager, but with no contexts to trim the count stays where
    // it was.
    QVERIFY(AbstractPhoto::checkMemoryLimit());
    QCOMPARE(AbstractPhoto::decodedBytes() - start, AbstractPhoto::kMemoryLimit + 4);
}

QTEST_MAIN(TestMediaTrim)
#include "tst_mediatrim.moc"
