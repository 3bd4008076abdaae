// The photo gallery on a real X server with a real photo collection: photos
// read from image files on disk, and one downloaded later from the loopback
// test server's file store.

#include "tests/gui/support/guitest.h"

#include "base/model/photo.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/photogallery.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/stripes.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

using crv::AbstractPhoto;
using crv::base::RVPhotoMedia;
using crv::base::RVPhotoMediaCollection;
using crv::gui::PhotoGallery;
using crv::gui::PhotoItem;
using crv::gui::TileLayoutItem;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Upper limit in milliseconds for connecting and for finished loads. The QTRY checks poll and go
// on as soon as their condition holds, so the long limit costs time only when a test fails.
constexpr int kWait = 30000;
constexpr qint32 kOrganization = 7;
// Goes both into the file locations built here and into the server's addFile(), so the two sides
// agree on the hash of a stored file.
constexpr quint64 kAccessHash = 0x1122334455667788ull;
// How late the test server answers a photo whose loading a test looks at.
constexpr qint32 kLoadDelayMs = 500;

// PNG is lossless and RGB32 has no transparency, so a tile showing this image can be compared with
// the exact colour. A zero width or height would give a null image and no bytes, which is why
// photoFromFile() passes at least 1.
QByteArray encoded(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Only the file id varies; organization and access hash are shared constants. Tests that download
// must register the same id with the test server.
QSharedPointer<tl::TL_fileLocation> locationOf(quint64 fileId)
{
    return QSharedPointer<tl::TL_fileLocation>::create(TLlong(fileId), TLint(kOrganization),
                                                       TLlong(kAccessHash));
}

// A null size is left out, which gives a photo with an empty size list; emptyPhoto() relies on
// that.
tl::TL_photo photoWith(quint64 id, const QSharedPointer<tl::TLPhotoSize>& size)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    if (size)
        sizes.append(size);
    return tl::TL_photo(TLlong(id), TLlong(kAccessHash), TLint(1), TLstring(),
                        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// Counts its paint events and the region of each.
class CountingGallery : public PhotoGallery {
public:
    CountingGallery() : PhotoGallery(nullptr) {}
    QList<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Recorded before the base class draws, so the list holds one entry for each event
        // delivered, whatever the drawing does.
        paints.append(event->region());
        PhotoGallery::paintEvent(event);
    }
};

// Records the repaint requests of its tiles.
class RecordingLayout : public crv::gui::TileLayout {
public:
    explicit RecordingLayout(int minRowHeight) : TileLayout(minRowHeight) {}
    // Clears while the override of repaintArea() and the repaints list still exist. By the time
    // the base destructor runs, both are gone.
    ~RecordingLayout() override { clear(); }
    void repaintArea(const QRect& rect) override { repaints.append(rect); }
    QList<QRect> repaints;
};

// The first call delivers what is already posted, processEvents() then handles window system
// events and timers, and the last call delivers what those handlers posted in turn, such as update
// requests.
void flush()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Sends the move straight to the widget and returns once it is handled; the real pointer stays
// where it is. The click tests call it first, so that the gallery has seen the pointer over the
// tile before the press.
void moveTo(QWidget* widget, const QPoint& at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// The tests share three things: the temporary directory, the photo media in photos_, and the
// recording facade of guitest. Collections, galleries and tiles are local to a test and work with
// raw pointers into photos_, so the media have to outlive them. Qt Test calls cleanup() after the
// test function has returned, also when a check failed, and by then those locals are destroyed.
class TestPhotoGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Set before the first test, so that stored data lands below the temporary directory and
        // is removed along with it.
        crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    }

    void cleanup()
    {
        guitest::facade()->clear();
        // Would otherwise keep the address of a medium that is freed below. A later medium could
        // be allocated at that same address and make a stale pointer compare equal.
        guitest::facade()->previewedMedia = nullptr;
        photos_.clear();
    }

    void threePhotosInOrder()
    {
        // Declared before the gallery, and so destroyed after it: the gallery is given a pointer
        // to this object and follows its changes.
        RVPhotoMediaCollection collection;
        collection.setPhotos({photoFromFile(101, 400, 300, Qt::red),
                              photoFromFile(102, 300, 400, Qt::green),
                              photoFromFile(103, 400, 300, Qt::blue)});
        CountingGallery gallery;
        gallery.setWidth(400, false);
        QSignalSpy changed(&gallery, &PhotoGallery::changed);
        gallery.setCollection(&collection);
        // Attaching a collection that already holds three photos is announced once, not once per
        // photo. The later counts in this test build on this 1.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(gallery.count(), 3);
        QCOMPARE(gallery.minRowHeight(), 100);
        QCOMPARE(gallery.spacing(), crv::gui::style.mediaOverview.spacing);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gallery.itemAt(i)->id(), quint64(101 + i));

        gallery.relayout();
        QVERIFY(guitest::showAndExpose(&gallery));
        flush();
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            const TileLayoutItem* tile = gallery.itemAt(i);
            // The files are of one colour each, so the centre pixel shows both that the photo was
            // drawn and that it landed in the right tile.
            QCOMPARE(guitest::pixelAt(&gallery, tile->rect().center()), colours.at(i));
        }
        guitest::saveScreenshot(&gallery, QStringLiteral("gallery"));

        // Removing, also an id without a tile.
        collection.removeByFileId(102);
        // The id removed is the photo's own, 102, not that of its file location, which
        // photoFromFile() makes 0x9000 + 102 = 0x9066.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(gallery.count(), 2);
        QCOMPARE(gallery.item(102), nullptr);
        // Calls the slot directly, since the collection holds no photo 999. The signal still
        // comes, though the number of tiles stays at 2.
        gallery.onPhotoRemoved(999);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(gallery.count(), 2);

        collection.append(photoFromFile(104, 200, 200, Qt::yellow));
        QCOMPARE(changed.size(), 4);
        // Checked first because the next line dereferences the tile. The new photo comes last,
        // after 101 and 103.
        QVERIFY(gallery.itemAt(2));
        QCOMPARE(gallery.itemAt(2)->id(), quint64(104));
    }

    void tileSizesDoNotDependOnOrder_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("one landscape") << QList<QSize>{{1200, 800}};
        QTest::newRow("one portrait") << QList<QSize>{{600, 900}};
        // At the gallery's minimum row height of 100 these are about 133 and 75 wide, 208
        // together, well below the width of 400.
        QTest::newRow("two") << QList<QSize>{{400, 300}, {300, 400}};
        // At height 100 these four are about 133, 75, 133 and 133 wide. Their sum of roughly 475
        // exceeds the width of 400, hence a second row.
        QTest::newRow("four in two rows")
            << QList<QSize>{{400, 300}, {300, 400}, {400, 300}, {400, 300}};
    }

    // The same photos give the same tiles whether the width was set before
    // or after they came, all at once or one by one; the first photo is one
    // whose bytes are not here yet.
    void tileSizesDoNotDependOnOrder()
    {
        QFETCH(QList<QSize>, sizes);
        QList<RVPhotoMedia*> photos;
        for (int i = 0; i < sizes.size(); ++i) {
            const QSize size = sizes.at(i);
            if (i == 0) {
                // This size names dimensions and a file location but carries no bytes, so the
                // layout has to work from the declared width and height. The others get their
                // bytes through photoFromFile().
                photos_.push_back(std::make_unique<RVPhotoMedia>(
                    photoWith(601, QSharedPointer<tl::TL_photoSize>::create(
                                       TLstring("x"), locationOf(0x7600), TLint(size.width()),
                                       TLint(size.height()), TLint(5000))),
                    nullptr));
                photos.append(photos_.back().get());
            } else {
                photos.append(photoFromFile(601 + i, size.width(), size.height(), Qt::gray));
            }
        }
        // Guards the premise: with the first photo already loaded, the test would no longer cover
        // layout ahead of the bytes.
        QVERIFY(!photos.first()->largestPhoto(0)->isLoaded());
        // Collects the geometry in index order, so comparing two lists checks the order of the
        // tiles as well as their places and sizes.
        const auto tiles = [](const PhotoGallery& gallery) {
            QList<QRect> out;
            for (int i = 0; i < gallery.count(); ++i) {
                const TileLayoutItem* tile = gallery.itemAt(i);
                out.append(QRect(tile->x(), tile->y(), tile->width(), tile->height()));
            }
            return out;
        };

        RVPhotoMediaCollection collection;
        collection.setPhotos(photos);
        PhotoGallery widthLast(nullptr);
        widthLast.setCollection(&collection);
        widthLast.setWidth(400, false);
        const QList<QRect> expected = tiles(widthLast);
        QCOMPARE(expected.size(), sizes.size());
        // The last row is closed: its last tile reaches the right edge.
        const QRect last = expected.last();
        // Accepts a right edge from 400 to 402, which leaves one pixel either way for rounding the
        // tile widths.
        QVERIFY2(qAbs(last.x() + last.width() - 401) <= 1,
                 qPrintable(QStringLiteral("right edge %1").arg(last.x() + last.width())));

        PhotoGallery widthFirst(nullptr);
        widthFirst.setWidth(400, false);
        widthFirst.setCollection(&collection);
        QCOMPARE(tiles(widthFirst), expected);
        QCOMPARE(widthFirst.size(), widthLast.size());

        // Attached while still empty, so here the tiles come from single appends and the layout is
        // redone with an open last row in between. The media are the same objects as above; only
        // the collection is new.
        RVPhotoMediaCollection growing;
        PhotoGallery oneByOne(nullptr);
        oneByOne.setWidth(400, false);
        oneByOne.setCollection(&growing);
        for (RVPhotoMedia* photo : std::as_const(photos))
            growing.append(photo);
        QCOMPARE(tiles(oneByOne), expected);
        QCOMPARE(oneByOne.size(), widthLast.size());
    }

    void zeroSizePhotoGetsNoTile()
    {
        RVPhotoMediaCollection collection;
        CountingGallery gallery;
        gallery.setWidth(400, false);
        gallery.setCollection(&collection);
        // Created after setCollection(), so the signal for attaching is not counted and the 2
        // below stands for the two appends.
        QSignalSpy changed(&gallery, &PhotoGallery::changed);
        // The file itself is a valid image 1 pixel wide, as photoFromFile() clamps what it writes.
        // Only the declared width is 0, and that alone keeps the photo from getting a tile.
        collection.append(photoFromFile(201, 0, 300, Qt::red));
        collection.append(emptyPhoto(202));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(gallery.count(), 0);
        // Shows that the two photos without tiles do not stand in the way of a later one.
        collection.append(photoFromFile(203, 300, 300, Qt::red));
        QCOMPARE(gallery.count(), 1);
    }

    void clickOpensThePreview()
    {
        RVPhotoMediaCollection collection;
        RVPhotoMedia* photo = photoFromFile(301, 400, 300, Qt::magenta);
        collection.setPhotos({photo});
        CountingGallery gallery;
        gallery.setWidth(400, false);
        gallery.setCollection(&collection);
        QVERIFY(guitest::showAndExpose(&gallery));
        QSignalSpy selected(&gallery, &PhotoGallery::itemSelected);
        const QPoint at = gallery.itemAt(0)->rect().center();
        moveTo(&gallery, at);
        QTest::mouseClick(&gallery, Qt::LeftButton, {}, at);
        // Compares the whole list of calls, so a second preview or another call to the facade
        // fails here too.
        QCOMPARE(guitest::facade()->calls, QStringList{QStringLiteral("showMediaPreview object")});
        // Compares addresses: the preview must get the very medium held by the collection, not a
        // copy with the same id.
        QCOMPARE(guitest::facade()->previewedMedia, static_cast<const void*>(photo));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toULongLong(), 301ull);
    }

    void withoutAnInterfaceTheClickIsLogged()
    {
        RVPhotoMediaCollection collection;
        collection.setPhotos({photoFromFile(311, 300, 300, Qt::magenta)});
        CountingGallery gallery;
        gallery.setWidth(400, false);
        gallery.setCollection(&collection);
        QVERIFY(guitest::showAndExpose(&gallery));
        crv::UiFacade::registerImplementation(nullptr);
        // Puts the facade back also when a check below returns early; otherwise the tests that
        // follow would run without an interface.
        const auto restore =
            qScopeGuard([] { crv::UiFacade::registerImplementation(guitest::facade()); });
        // Started only now, so that lines logged while the gallery was being shown do not count
        // towards the single line expected.
        testsupport::LogRecorder recorder;
        const QPoint at = gallery.itemAt(0)->rect().center();
        moveTo(&gallery, at);
        QTest::mouseClick(&gallery, Qt::LeftButton, {}, at);
        QCOMPARE(recorder.lines().size(), 1);
        QVERIFY(recorder.lines().first().contains(
            QStringLiteral("UiFacade::showMediaPreview: no interface registered")));
        QVERIFY(guitest::facade()->calls.isEmpty());
    }

    void photoLoadedLaterRepaintsItsTile()
    {
        nettest::ServiceRig rig;
        QString reason;
        QVERIFY2(rig.startServers(&reason), qPrintable(reason));
        QVERIFY(rig.setUp(true));
        QVERIFY(rig.startConnected(kWait));
        const quint64 fileId = 0x7100;
        const QByteArray bytes = encoded(300, 300, Qt::darkGreen);
        // The file and the delay must be in place before the gallery is painted, because the
        // request for the photo may go out from then on.
        rig.sessions->addFile(fileId, kAccessHash, bytes);
        // Answered late, so that the load is still running when looked at.
        rig.sessions->setFilePace(0, kLoadDelayMs);

        RVPhotoMediaCollection collection;
        RVPhotoMedia* local = photoFromFile(401, 400, 300, Qt::red);
        photos_.push_back(std::make_unique<RVPhotoMedia>(
            photoWith(402, QSharedPointer<tl::TL_photoSize>::create(
                               TLstring("x"), locationOf(fileId), TLint(300), TLint(300),
                               TLint(qint32(bytes.size())))),
            nullptr));
        RVPhotoMedia* remote = photos_.back().get();
        collection.setPhotos({local, remote});

        auto gallery = std::make_unique<CountingGallery>();
        gallery->setWidth(400, false);
        gallery->setCollection(&collection);
        gallery->relayout();
        QVERIFY(guitest::showAndExpose(gallery.get()));
        // Drains the paints caused by showing the window, so that they are not mistaken for the
        // repaint after the load.
        flush();
        const QSharedPointer<AbstractPhoto> picture = remote->largestPhoto(0);
        QVERIFY(picture->isLoading());
        const TileLayoutItem* tile = gallery->item(402);
        // The tile must not show the photo's colour yet, or the same check at the end would prove
        // nothing.
        QVERIFY(guitest::pixelAt(gallery.get(), tile->rect().center()) != QColor(Qt::darkGreen));

        gallery->paints.clear();
        QTRY_VERIFY_WITH_TIMEOUT(picture->isLoaded(), kWait);
        flush();
        QCOMPARE(gallery->paints.size(), 1);
        // The grown rectangle may reach past the widget's edge, while Qt clips paint regions to
        // the widget, hence the intersection. A repaint of the whole gallery would fail here, as
        // the local photo has a tile too.
        QCOMPARE(gallery->paints.first().boundingRect(),
                 gallery->grownRect(tile) & gallery->rect());
        QCOMPARE(guitest::pixelAt(gallery.get(), tile->rect().center()), QColor(Qt::darkGreen));
        guitest::saveScreenshot(gallery.get(), QStringLiteral("gallery-loaded"));

        rig.tearDown();
    }

    void destroyingClearsTheLoadedCallbacks()
    {
        nettest::ServiceRig rig;
        QString reason;
        QVERIFY2(rig.startServers(&reason), qPrintable(reason));
        QVERIFY(rig.setUp(true));
        QVERIFY(rig.startConnected(kWait));
        const quint64 fileId = 0x7200;
        const QByteArray bytes = encoded(200, 200, Qt::cyan);
        rig.sessions->addFile(fileId, kAccessHash, bytes);
        rig.sessions->setFilePace(0, kLoadDelayMs);

        photos_.push_back(std::make_unique<RVPhotoMedia>(
            photoWith(501, QSharedPointer<tl::TL_photoSize>::create(
                               TLstring("x"), locationOf(fileId), TLint(200), TLint(200),
                               TLint(qint32(bytes.size())))),
            nullptr));
        RVPhotoMedia* remote = photos_.back().get();
        RVPhotoMediaCollection collection;
        collection.setPhotos({remote});
        // A tile drawn on a layout that outlives it: the draw leaves the
        // photo's loaded callback pointing at the tile.
        RecordingLayout layout(100);
        layout.setWidth(400, false);
        auto* tile = new PhotoItem(&layout, remote, 200, 200);
        QVERIFY(layout.addItem(501, tile));
        QImage canvas(400, 200, QImage::Format_ARGB32);
        {
            QPainter painter(&canvas);
            layout.paint(painter);
        }
        const QSharedPointer<AbstractPhoto> picture = remote->largestPhoto(0);
        // The tile has to go while the load is still running; a finished load would leave no
        // callback to test.
        QVERIFY(picture->isLoading());
        // Only takes the tile out of the layout. It is not freed by that, so the test deletes it.
        QVERIFY(layout.removeItem(501));
        delete tile;
        // Drops requests from drawing and removing, so that what is recorded from here on comes
        // from the finished load.
        layout.repaints.clear();
        QTRY_VERIFY_WITH_TIMEOUT(picture->isLoaded(), kWait);
        flush();
        // The finished load reached no deleted tile.
        QVERIFY(layout.repaints.isEmpty());

        // The same through a whole gallery destroyed while its photo loads.
        const quint64 secondId = 0x7201;
        // Needs a file id of its own, because the first file has been loaded by now and would not
        // give a load in progress.
        rig.sessions->addFile(secondId, kAccessHash, bytes);
        photos_.push_back(std::make_unique<RVPhotoMedia>(
            photoWith(502, QSharedPointer<tl::TL_photoSize>::create(
                               TLstring("x"), locationOf(secondId), TLint(200), TLint(200),
                               TLint(qint32(bytes.size())))),
            nullptr));
        RVPhotoMedia* second = photos_.back().get();
        collection.setPhotos({second});
        auto gallery = std::make_unique<CountingGallery>();
        gallery->setWidth(400, false);
        gallery->setCollection(&collection);
        QVERIFY(guitest::showAndExpose(gallery.get()));
        flush();
        const QSharedPointer<AbstractPhoto> secondPicture = second->largestPhoto(0);
        QVERIFY(secondPicture->isLoading());
        // There is no list to look at for this half: it passes when the load finishes and the
        // events are handled without a call into the destroyed gallery.
        gallery.reset();
        QTRY_VERIFY_WITH_TIMEOUT(secondPicture->isLoaded(), kWait);
        flush();
        rig.tearDown();
    }

    void tileAtRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("deviceSized");
        QTest::newRow("1.25") << qreal(1.25) << true;
        QTest::newRow("1.5") << qreal(1.5) << true;
        QTest::newRow("2") << qreal(2.0) << false;
    }
    // At a fractional ratio a tile's photo is made in the device's pixels: a
    // photo twice the device size in stripes two pixels wide shows stripes
    // one device pixel wide. At whole ratios the logical picture is drawn.
    void tileAtRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, deviceSized);
        const int side = 100;
        // For 1.25 this is 125 device pixels and a source image of 250, for 1.5 it is 150 and 300,
        // for 2 it is 200 and 400.
        const int device = int(std::lround(side * ratio));
        const QByteArray bytes = testsupport::stripedPng(2 * device, 2 * device);
        photos_.push_back(std::make_unique<RVPhotoMedia>(
            photoWith(701, QSharedPointer<tl::TL_photoSizeCached>::create(
                               TLstring("x"), locationOf(0x9701), TLint(2 * device),
                               TLint(2 * device), TLstring(bytes.toStdString()))),
            nullptr));
        RecordingLayout layout(100);
        PhotoItem tile(&layout, photos_.back().get(), side, side);
        // The tile is not added to the layout, so its size is set by hand.
        tile.setWidth(side);
        tile.setHeight(side);
        QImage canvas(device, device, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in logical units: 125 device pixels at 1.25 are
        // 100 units, just what the tile covers.
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tile.draw(painter);
        }
        int blurred = -1;
        // Looks at the middle half of one row and stops at the first wrong column. For 125 pixels
        // that is columns 31 to 93 in row 62, clear of the tile's edges.
        for (int x = device / 4; x < device - device / 4 && blurred < 0; ++x) {
            const QColor seen = canvas.pixelColor(x, device / 2);
            const QColor expected = x % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0);
            // Sharp stripes stay within 12 of pure red or blue. An even mix of the two has about
            // 128 in both channels and is far outside.
            if (qAbs(seen.red() - expected.red()) > 12 || qAbs(seen.blue() - expected.blue()) > 12)
                blurred = x;
        }
        // At ratio 2 the logical picture is 100 pixels wide for a source of 400, so each of its
        // pixels spans four source pixels, a red and a blue stripe's worth. The stripes cannot
        // survive, and a blurred column is expected.
        if (deviceSized)
            QVERIFY2(blurred < 0, qPrintable(QStringLiteral("column %1").arg(blurred)));
        else
            QVERIFY(blurred >= 0);
    }

private:
    // A photo media whose one size carries the bytes of an image file.
    RVPhotoMedia* photoFromFile(quint64 id, int width, int height, const QColor& color)
    {
        const QString path = dir_.filePath(QStringLiteral("photo%1.png").arg(id));
        {
            // The inner scope closes the file, which writes out buffered data before it is opened
            // again for reading.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return nullptr;
            file.write(encoded(qMax(width, 1), qMax(height, 1), color));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray bytes = file.readAll();
        // The size keeps the width and height as passed, even 0, while the file was written with
        // at least 1. The returned pointer is owned by photos_ and stays valid when the vector
        // grows, since only the unique_ptr moves; it ends with cleanup().
        photos_.push_back(std::make_unique<RVPhotoMedia>(
            photoWith(id, QSharedPointer<tl::TL_photoSizeCached>::create(
                              TLstring("x"), locationOf(0x9000 + id), TLint(width), TLint(height),
                              TLstring(bytes.toStdString()))),
            nullptr));
        return photos_.back().get();
    }

    RVPhotoMedia* emptyPhoto(quint64 id)
    {
        // The empty braces make a null size pointer, which photoWith() leaves out.
        photos_.push_back(std::make_unique<RVPhotoMedia>(photoWith(id, {}), nullptr));
        return photos_.back().get();
    }

    QTemporaryDir dir_;
    // Owns the media behind the raw pointers that tests hand to collections and tiles. Emptied by
    // cleanup() after each test.
    std::vector<std::unique_ptr<RVPhotoMedia>> photos_;
};

// The moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
BRIVOLA_GUI_TEST_MAIN(TestPhotoGallery)
#include "tst_photogallerywidget.moc"
