// The photo, photo gallery and inline choice items of a message, driven
// directly: laid out at a width, painted into images at scale 1, hit-tested
// and fed the pointer. Photos come from a real context; remote sizes are
// served by the loopback test server's file store.

#include "base/history/historymedia.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "config/appsettings.h"
#include "config/deployment.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/text/textlink.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/historymedia/mediaimages.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/stripes.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/inline.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

using crv::base::HistoryInlineChoice;
using crv::base::HistoryMedia;
using crv::base::HistoryPhoto;
using crv::base::HistoryPhotoGallery;
using crv::base::Link;
using crv::base::RVPhotoMedia;
using crv::gui::style;
using tl::core::TLdouble;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

using namespace mediaimages;

// Milliseconds, the upper bound of each wait for a download. QTRY_VERIFY_WITH_TIMEOUT returns as
// soon as its condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 20000;
// One value for both sides: it is registered with the server's file and written into the location
// of the photo size, so that the two agree.
constexpr quint64 kAccessHash = 77;
// The fill of the solid pictures. It is far from the white canvas and from the greys of the
// plates, so finding it means that a picture was drawn, and not finding it that none was.
const QColor kPictureColor(230, 120, 20);

// Whether any pixel of the rectangle is near the colour.
bool anyNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 8)
{
    // Clipped so that pixelColor() is not asked for a point outside the image. A rectangle wholly
    // outside becomes empty, the loops do not run and the answer is false, so a negated check on
    // such a rectangle passes without looking at a pixel.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

// A solid picture as a file. PNG is lossless, so the decoded colour is exactly kPictureColor and
// the checks can use small tolerances.
QByteArray pictureBytes(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kPictureColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

using GeoPtr = QSharedPointer<tl::TLGeoPoint>;
using SizeList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>;

GeoPtr noPlace()
{
    return QSharedPointer<tl::TL_geoPointEmpty>::create();
}

// The values are passed on as they are, out of range ones too; locationBadge() relies on that for
// a latitude of 95.
GeoPtr place(double latitude, double longitude)
{
    return QSharedPointer<tl::TL_geoPoint>::create(TLdouble(latitude), TLdouble(longitude));
}

// A size that carries its own PNG bytes, so a test can paint the photo at once, without a download
// or a wait. The file location is still filled in, and callers pass a new id for each.
QSharedPointer<tl::TLPhotoSize> cachedSize(quint64 fileId, int width, int height)
{
    return QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("full")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(fileId), TLint(apitest::kOrganization),
                                                    TLlong(kAccessHash)),
        TLint(width), TLint(height), TLstring(pictureBytes(width, height).toStdString()));
}

// Restores the settings and the web-map host on scope exit.
class Settings {
public:
    // The member initialiser copies the settings before the body changes the flag, so saved_ holds
    // the earlier value.
    explicit Settings(bool autoDownload) : saved_(crv::config::appSettings())
    {
        crv::config::appSettings().setAutoPhotoDownload(autoDownload);
    }
    // Only the automatic download flag is put back; other settings changed within the scope would
    // stay changed.
    ~Settings() { crv::config::appSettings().setAutoPhotoDownload(saved_.autoPhotoDownload()); }

private:
    // A copy and not a reference: a reference would show the value set by the constructor, and
    // nothing would be left to restore.
    crv::config::AppSettings saved_;
};

class MapHost {
public:
    // Must be a named local in the test. A temporary would be destroyed at the end of its
    // statement and the old host would be back before the item is painted or hit-tested.
    explicit MapHost(const QString& host) : saved_(crv::config::deployment().webMapHost)
    {
        crv::config::deployment().webMapHost = host;
    }
    ~MapHost() { crv::config::deployment().webMapHost = saved_; }

private:
    QString saved_;
};

// The id is what the link of a clicked button reports: keyboardRowsAndLinks() expects 5 for Yes
// and 7 for No.
QSharedPointer<tl::ui::TLButton> ordinary(qint32 id, const QString& label)
{
    return QSharedPointer<tl::ui::TL_buttonOrdinary>::create(TLint(id), TLstring(label),
                                                             TLstring(""));
}

QSharedPointer<tl::ui::TLButtonsRow> buttonRow(
    const QList<QSharedPointer<tl::ui::TLButton>>& buttons)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> list;
    for (const auto& button : buttons)
        list.append(button);
    return QSharedPointer<tl::ui::TL_buttonsRow>::create(list);
}

// Rows [Yes, Site, Pay] and [No].
QSharedPointer<tl::ui::TLKeyboard> keyboard()
{
    // Tiles are numbered through the rows, not within each: Yes, Site and Pay are tiles 0 to 2 and
    // No is tile 3.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
    rows.append(buttonRow({ordinary(5, QStringLiteral("Yes")),
                           QSharedPointer<tl::ui::TL_buttonOpenUrl>::create(
                               TLstring("Site"), TLstring("https://example.org")),
                           QSharedPointer<tl::ui::TL_buttonStripePayment>::create(
                               TLstring("Pay"), TLlong(100), TLstring("EUR"), TLstring("DE"),
                               TLstring("pk"), TLstring("/key"), TLstring("/intent"))}));
    rows.append(buttonRow({ordinary(7, QStringLiteral("No"))}));
    return QSharedPointer<tl::ui::TL_keyboardInline>::create(rows);
}

// Ids follow the position in the list: three titles get id0, id1 and id2. Tests compare the
// submitted choices with these ids and not with the titles.
QSharedPointer<tl::ui::TLMultiChoice> choice(const QStringList& titles)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLChoiceItem>> items;
    for (int i = 0; i < titles.size(); ++i)
        items.append(QSharedPointer<tl::ui::TL_choiceItem>::create(
            TLstring(QStringLiteral("id%1").arg(i)), TLstring(titles.at(i))));
    return QSharedPointer<tl::ui::TL_multiChoiceInline>::create(items);
}

// A press and a release at the point.
void click(HistoryMedia& item, const QPoint& point)
{
    // Points are in the item's own coordinates, those of tileRect() and submitRect(). The pointer
    // is moved there first, as hovering would do, and the result of the click is then read through
    // link() or linkAt().
    item.setCursorPosition(point);
    item.mousePress(point);
    item.mouseRelease(point);
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration: initTestCase() starts the
// shared rig once, then init() and cleanup() enclose every test function and every data row of it.
// A slot ending in _data supplies the rows of its namesake. The helpers stand in a plain private
// section because a slot there would be run as a test.
class TestHistoryMediaPhotos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoLayout_data();
    void photoLayout();
    void smallPhotoCentredOnBackground();
    void progressShare_data();
    void progressShare();
    void photoWithoutSize();
    void manualDownloadButtonAndCancelMark();
    void repeatedPaintsStartOneDownload();
    void locationBadge_data();
    void locationBadge();
    void photoPreview();

    void galleryRowHeight_data();
    void galleryRowHeight();
    void galleryTileLinks();
    void galleryDrawsOnlyWhileAttached();
    void galleryTilesLoadOnce();
    void galleryRowsOfTallPhotos_data();
    void galleryRowsOfTallPhotos();
    void galleryPhotoOfNegativeSize_data();
    void galleryPhotoOfNegativeSize();
    void photoOfNegativeByteCount_data();
    void photoOfNegativeByteCount();

    void choiceTileWidths_data();
    void choiceTileWidths();
    void choiceSubmit();
    void keyboardRowsAndLinks();
    void choiceLinkAt();
    void submitBarHoverAndPress();
    void submitBarAtFractionalRatio();

    void photoMadeForDeviceRatio_data();
    void photoMadeForDeviceRatio();
    void cornersFollowTheRatio();
    void galleryTilesMadeForDeviceRatio();

    void screenshots();

private:
    // Gives an item the message it is attached to. Tests that attach an item call
    // setMessage(nullptr) at their end, so that it lets go of the message before cleanup() ends
    // the rig's round.
    crv::base::HistoryBaseMessage* message(qint32 id)
    {
        return rig_.history->createMessage(histrig::message(histrig::kFriend, id, false));
    }
    // Each call takes a new photo id, so two photos of one test stay separate in the model even
    // when their sizes are alike. Without a geo argument the photo has no place.
    RVPhotoMedia* photo(const SizeList& sizes, const GeoPtr& geo = noPlace())
    {
        return rig_.model()->addPhoto(QSharedPointer<tl::TL_photo>::create(
            TLlong(++nextId_), TLlong(kAccessHash), TLint(1), TLstring(""), geo, sizes));
    }
    // Uses two ids, one for the file and one for the photo: the first call of a run takes 9001 for
    // the file and 9002 for the photo.
    RVPhotoMedia* cachedPhoto(int width, int height, const GeoPtr& geo = noPlace())
    {
        SizeList sizes;
        sizes.append(cachedSize(++nextId_, width, height));
        return photo(sizes, geo);
    }
    // One "x" size whose bytes the server holds.
    RVPhotoMedia* remotePhoto(int width, int height, quint64* fileId = nullptr)
    {
        const quint64 id = ++nextId_;
        const QByteArray bytes = pictureBytes(width, height);
        // The file is registered before the photo exists, so the server can answer whenever a
        // paint or ensureLoaded() asks for it.
        rig_.api.server().addFile(id, kAccessHash, bytes);
        SizeList sizes;
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring("x"),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(id), TLint(apitest::kOrganization),
                                                        TLlong(kAccessHash)),
            TLint(width), TLint(height), TLint(qint32(bytes.size()))));
        // Only tests that count requests need the file id; the others leave the pointer null.
        if (fileId)
            *fileId = id;
        return photo(sizes);
    }
    // Every request for the first part, a second download's included; the
    // session's resends of one request are not counted. A second download
    // asks on the next download session, so it is never taken for a resend.
    int requestsFor(quint64 fileId)
    {
        int count = 0;
        // Only the part at offset 0 is counted, so a download counts once however many parts it
        // takes. Three parts give 1, and a second full download makes it 2.
        for (const testserver::FilePartRecord& part : rig_.api.server().fileParts())
            if (part.fileId == fileId && part.offset == 0 && !part.repeat)
                ++count;
        return count;
    }

    histrig::Rig rig_;
    // One counter for file and photo ids, not reset between tests. A test therefore never gets the
    // id of an earlier one, and a picture loaded before cannot stand in for the one under test.
    quint64 nextId_ = 9000;
};

// A failed check here makes Qt Test skip the test functions, so they may take a started rig for
// granted. The reason filled in by start() becomes the failure text.
void TestHistoryMediaPhotos::initTestCase()
{
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    // The expected sizes are written as plain pixels, such as 420 x 210, and some checks mix them
    // with s(). Both agree only at scale 1.
    QCOMPARE(style.scale, 1.0);
}

// Runs before each data row as well, so the rows of one test do not share a round of the rig.
void TestHistoryMediaPhotos::init()
{
    rig_.begin();
}

void TestHistoryMediaPhotos::cleanup()
{
    rig_.end();
}

void TestHistoryMediaPhotos::photoLayout_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<int>("available");
    QTest::addColumn<QSize>("laidOut");
    // The width is cut to 420 and the height follows the shape: 1000 * 420 / 2000 = 210. With 300
    // available, as in the narrow row, the same photo becomes 300 x 150.
    QTest::newRow("wide") << QSize(2000, 1000) << 1000 << QSize(420, 210);
    // Brought down to a height of 340 the photo would be 100 * 340 / 2000 = 17 wide. The item is
    // then raised to the least width of 100, so the box no longer has the photo's shape.
    QTest::newRow("tall, widened") << QSize(100, 2000) << 1000 << QSize(100, 340);
    // Both sides are raised to 100. The picture itself is not enlarged, which
    // smallPhotoCentredOnBackground() checks.
    QTest::newRow("small") << QSize(50, 50) << 1000 << QSize(100, 100);
    QTest::newRow("narrow room") << QSize(2000, 1000) << 300 << QSize(300, 150);
    QTest::newRow("fits") << QSize(300, 200) << 1000 << QSize(300, 200);
}

void TestHistoryMediaPhotos::photoLayout()
{
    QFETCH(QSize, photo);
    QFETCH(int, available);
    QFETCH(QSize, laidOut);
    HistoryPhoto item(cachedPhoto(photo.width(), photo.height()));
    // layout() returns the height it settled on. Width and height are read afterwards, since they
    // are the outcome of this call.
    QCOMPARE(item.layout(available), laidOut.height());
    QCOMPARE(QSize(item.width(), item.height()), laidOut);
    QVERIFY(!item.hasError());
}

void TestHistoryMediaPhotos::smallPhotoCentredOnBackground()
{
    HistoryPhoto item(cachedPhoto(50, 50));
    item.layout(1000);
    const QImage image = painted(item);
    // The 50 x 50 picture sits in the middle; the rest is the light plate.
    QVERIFY(near(image.pixelColor(50, 50), kPictureColor));
    // The picture covers columns and rows 25 to 74 of the 100 x 100 box, so 12 lies on the plate.
    // A tolerance of 1 tells the plate's 249 from the canvas's 255.
    QVERIFY(near(image.pixelColor(12, 50), QColor(249, 249, 249), 1));
    QVERIFY(near(image.pixelColor(50, 12), QColor(249, 249, 249), 1));
    // Column 20 is still left of the picture's edge at 25. A picture stretched to the box would
    // colour it.
    QVERIFY(!near(image.pixelColor(20, 50), kPictureColor));
    // The corner is cut round, so the white canvas shows there and not the plate.
    QVERIFY(near(image.pixelColor(0, 0), Qt::white, 10));
    // A picture filling the box is drawn as it is.
    HistoryPhoto big(cachedPhoto(300, 200));
    big.layout(1000);
    const QImage full = painted(big);
    QVERIFY(near(full.pixelColor(20, 100), kPictureColor));
    // The upper and lower 20 rows are left out, because blended pixels of the rounded corners
    // could come near the plate's colour by chance.
    QVERIFY(!anyNear(full, QRect(0, 20, 300, 160), QColor(249, 249, 249), 1));
}

void TestHistoryMediaPhotos::progressShare_data()
{
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<float>("share");
    QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 0.05f;
    // 10 of 1000 would be 0.01, too thin an arc to see; the share does not go below 0.05.
    QTest::newRow("a little") << qint64(10) << qint64(1000) << 0.05f;
    QTest::newRow("half") << qint64(500) << qint64(1000) << 0.5f;
    QTest::newRow("unknown total") << qint64(0) << qint64(0) << 0.2f;
    // Without a total there is nothing to divide by, so the share is a fixed 0.2, whatever number
    // of bytes has come.
    QTest::newRow("bytes without total") << qint64(300) << qint64(0) << 0.2f;
}

void TestHistoryMediaPhotos::progressShare()
{
    QFETCH(qint64, shown);
    QFETCH(qint64, total);
    QFETCH(float, share);
    QCOMPARE(HistoryPhoto::progressShare(shown, total), share);
}

void TestHistoryMediaPhotos::photoWithoutSize()
{
    HistoryPhoto item(photo(SizeList()));
    // With no size to scale, the item falls back to a square of 100 and reports an error, so it
    // still has a place in the message.
    QCOMPARE(item.layout(1000), s(100));
    QCOMPARE(item.width(), s(100));
    QVERIFY(item.hasError());
    // Starts with a link in it on purpose: the check below then shows that a miss clears the
    // caller's pointer and does not just leave it alone.
    QSharedPointer<Link> out(new crv::TextLink(QStringLiteral("https://example.org"), true));
    QVERIFY(!item.linkAt(50, 50, out));
    QVERIFY(!out);
    // Nothing to show: no picture, no circle, no button.
    const QImage image = painted(item);
    QVERIFY(!anyNear(image, image.rect(), kPictureColor, 30));
    QVERIFY(near(image.pixelColor(50, 50), Qt::white, 0));
}

void TestHistoryMediaPhotos::manualDownloadButtonAndCancelMark()
{
    // Lives to the end of the test, so no paint below starts the download and each step can be
    // looked at by itself.
    const Settings manual(false);
    RVPhotoMedia* media = remotePhoto(300, 200);
    HistoryPhoto item(media);
    item.layout(1000);
    const QPoint centre(150, 100);
    const QImage idle = painted(item);
    // The dark round button with the arrow; nothing loads by itself.
    const QColor plate = idle.pixelColor(centre.x() - s(18), centre.y());
    QVERIFY2(plate.red() < 210 && plate.red() > 170, qPrintable(plate.name()));
    QVERIFY(!media->largestPhoto(0)->isLoading());
    QVERIFY(!media->largestPhoto(0)->isLoaded());
    QVERIFY(!anyNear(idle, idle.rect(), kPictureColor, 30));
    saveArtifact(idle, QStringLiteral("photo-download-button"));

    // Once asked for, the circle turns with the cancel mark in it.
    QVERIFY(!media->largestPhoto(0)->ensureLoaded());
    QVERIFY(media->largestPhoto(0)->isLoading());
    const QImage loading = painted(item);
    saveArtifact(loading, QStringLiteral("photo-loading-cancel"));
    // A 9 x 9 square around the centre, columns 146 to 154 and rows 96 to 104, where the arrow
    // gives way to the cancel mark.
    const QRect middle(centre.x() - 4, centre.y() - 4, 9, 9);
    QVERIFY(anyNear(loading, middle, QColor(255, 255, 255), 20));
    // White pixels alone would not prove the change, as the idle button may have some there too.
    // The two squares must differ.
    QVERIFY(loading.copy(middle) != idle.copy(middle));
    // The download is waited for, so it does not run on into the next test.
    QTRY_VERIFY_WITH_TIMEOUT(media->largestPhoto(0)->isLoaded(), kWait);
}

void TestHistoryMediaPhotos::repeatedPaintsStartOneDownload()
{
    // With automatic download on, painting is what starts the loading; nothing in this test calls
    // ensureLoaded().
    const Settings automatic(true);
    quint64 fileId = 0;
    RVPhotoMedia* media = remotePhoto(300, 200, &fileId);
    HistoryPhoto item(media);
    item.setMessage(message(701));
    item.layout(1000);
    // Until the bytes are here: the dark circle, no picture.
    const QImage first = painted(item);
    QVERIFY(!anyNear(first, first.rect(), kPictureColor, 30));
    QVERIFY(anyNear(first, QRect(130, 80, 40, 40), QColor(191, 191, 191), 12));
    // These paints follow at once, without a wait between them, so they meet a download under way
    // and must not start another.
    for (int i = 0; i < 4; ++i)
        painted(item);
    QTRY_VERIFY_WITH_TIMEOUT(media->largestPhoto(0)->isLoaded(), kWait);
    const QImage loaded = painted(item);
    // Column 20 lies inside the rounded edge and far from the circle in the middle, so the colour
    // can only come from the picture.
    QVERIFY(near(loaded.pixelColor(20, 100), kPictureColor));
    // Five paints before the picture came and one after it, yet the first part was asked for once.
    QCOMPARE(requestsFor(fileId), 1);
    item.setMessage(nullptr);
}

void TestHistoryMediaPhotos::locationBadge_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<bool>("placeLink");
    QTest::newRow("valid") << 45.5 << true;
    // Latitudes end at 90. The badge is drawn all the same, but a point on it gives the photo's
    // link, as if the badge were not there.
    QTest::newRow("latitude 95") << 95.0 << false;
}

void TestHistoryMediaPhotos::locationBadge()
{
    QFETCH(double, latitude);
    QFETCH(bool, placeLink);
    // Set before the item is made and kept until after the hit tests, so the place link is built
    // and answered with a known host.
    const MapHost host(QStringLiteral("maps.example.test"));
    HistoryPhoto item(cachedPhoto(300, 200, place(latitude, 10.0)));
    item.layout(1000);
    const QImage image = painted(item);
    // The dark badge over the picture in the top-right corner.
    const QRect badge(300 - s(3) - s(20), s(3), s(20), s(20));
    const QColor corner = image.pixelColor(badge.left() + 2, badge.top() + 2);
    // The bare picture has a red of 230, so a value under 160 means that the badge darkens it.
    QVERIFY2(corner.red() < 160, qPrintable(corner.name()));
    QSharedPointer<Link> out;
    QVERIFY(item.linkAt(badge.center().x(), badge.center().y(), out));
    QVERIFY(out);
    if (placeLink) {
        QVERIFY(out->type() != crv::base::PhotoLinkType);
        // dynamicCast gives null for another link class, so this checks the class as well as the
        // type above.
        QVERIFY(out.dynamicCast<crv::TextLink>());
    } else {
        QCOMPARE(out->type(), int(crv::base::PhotoLinkType));
    }
    // Elsewhere the photo itself.
    QVERIFY(item.linkAt(20, 150, out));
    QCOMPARE(out->type(), int(crv::base::PhotoLinkType));
}

void TestHistoryMediaPhotos::photoPreview()
{
    HistoryPhoto item(cachedPhoto(300, 200));
    QImage tile = canvas(120, 120);
    {
        // The inner block ends the painter before the image is read. The black ground makes both
        // the picture and a white square stand out, and shows any paint outside the square.
        QPainter painter(&tile);
        painter.fillRect(tile.rect(), Qt::black);
        item.paintPreview(&painter, 10, 10, 100, 100, false);
    }
    QVERIFY(near(tile.pixelColor(12, 12), kPictureColor));
    // The square covers pixels 10 to 109. The picture reaches both opposite corners, so a 300 x
    // 200 photo fills it without bands.
    QVERIFY(near(tile.pixelColor(108, 108), kPictureColor));
    QVERIFY(near(tile.pixelColor(5, 5), Qt::black, 0));
    // No size at all: a white square.
    HistoryPhoto empty(photo(SizeList()));
    QImage blank = canvas(120, 120);
    {
        QPainter painter(&blank);
        painter.fillRect(blank.rect(), Qt::black);
        empty.paintPreview(&painter, 10, 10, 100, 100, false);
    }
    QVERIFY(near(blank.pixelColor(50, 50), Qt::white, 0));
    saveArtifact(tile, QStringLiteral("photo-preview"));
}

void TestHistoryMediaPhotos::galleryRowHeight_data()
{
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("3 photos") << 3 << 1000 << 90;
    // The row height shrinks with the room: 210 is half of the full 420, so 90 becomes 45. At 1000
    // the item stays at 420 and the height is not scaled.
    QTest::newRow("3 photos, half width") << 3 << 210 << 45;
    QTest::newRow("8 photos") << 8 << 1000 << 60;
    QTest::newRow("1 photo") << 1 << 420 << 110;
}

void TestHistoryMediaPhotos::galleryRowHeight()
{
    QFETCH(int, photos);
    QFETCH(int, available);
    QFETCH(int, rowHeight);
    QList<crv::base::RVMediaData*> list;
    for (int i = 0; i < photos; ++i)
        list.append(cachedPhoto(400, 300));
    HistoryPhotoGallery item(list);
    const int height = item.layout(available);
    QCOMPARE(item.rowHeight(), rowHeight);
    // rowHeight() is what the rows aim for. The finished rows may be taller, so the total is only
    // bounded from below.
    QVERIFY(height >= rowHeight);
    // The item is never wider than the room it was given, nor wider than 420 when there is more.
    QVERIFY(item.width() <= std::min(available, s(420)));
    QVERIFY(item.width() > 0);
    for (int i = 0; i < photos; ++i)
        QVERIFY(!item.tileRect(i).isEmpty());
}

void TestHistoryMediaPhotos::galleryTileLinks()
{
    RVPhotoMedia* sizeless = photo(SizeList());
    // The photo without a size stands in the middle of the list, so an index that counted only
    // visible tiles would be wrong for the tiles after it.
    const QList<crv::base::RVMediaData*> list{cachedPhoto(400, 300), sizeless,
                                              cachedPhoto(300, 400), cachedPhoto(400, 400)};
    HistoryPhotoGallery item(list);
    item.layout(420);
    QCOMPARE(item.photoAt(1), sizeless);
    // One index on each side of the valid range 0 to 3; both give null.
    QVERIFY(!item.photoAt(-1));
    QVERIFY(!item.photoAt(4));
    // The photo without a size has no tile.
    QVERIFY(item.tileRect(1).isNull());
    for (const int index : {0, 2, 3}) {
        const QRect tile = item.tileRect(index);
        QVERIFY2(!tile.isEmpty(), qPrintable(QString::number(index)));
        QSharedPointer<Link> out;
        QVERIFY(item.linkAt(tile.center().x(), tile.center().y(), out));
        QCOMPARE(out->type(), int(crv::base::PhotoGalleryLinkType));
        // The link carries the position in the list, so the third photo gives 2 although only one
        // tile comes before it. The static cast is reached only when the type check above has
        // passed.
        QCOMPARE(out.staticCast<crv::base::HistoryPhotoGalleryLink>()->index(), index);
    }
    QSharedPointer<Link> out;
    QVERIFY(!item.linkAt(item.width() + 5, 5, out));
    QVERIFY(!out);
}

void TestHistoryMediaPhotos::galleryDrawsOnlyWhileAttached()
{
    const QList<crv::base::RVMediaData*> list{cachedPhoto(400, 300), cachedPhoto(400, 300),
                                              cachedPhoto(400, 300)};
    HistoryPhotoGallery item(list);
    item.layout(420);
    // Laid out but without a message, the gallery draws no picture, even though the bytes are
    // there.
    const QImage detached = painted(item);
    QVERIFY(!anyNear(detached, detached.rect(), kPictureColor, 30));
    item.setMessage(message(711));
    const QImage attached = painted(item);
    saveArtifact(attached, QStringLiteral("photo-gallery"));
    const QRect tile = item.tileRect(0);
    QVERIFY(near(attached.pixelColor(tile.center()), kPictureColor));
    // The rounded clip leaves the very corner white.
    QVERIFY(near(attached.pixelColor(0, 0), Qt::white, 40));
    // The tile under the pointer is drawn lighter.
    item.setCursorPosition(tile.center());
    const QColor hovered = painted(item).pixelColor(tile.center());
    // The picture's lightness is (230 + 20) / 2 = 125, so the hovered tile must be above 128.
    QVERIFY2(hovered.lightness() > kPictureColor.lightness() + 3, qPrintable(hovered.name()));
    // The pointer still rests on tile 0, so the neighbour must keep the exact picture colour.
    QVERIFY(near(painted(item).pixelColor(item.tileRect(1).center()), kPictureColor));
    item.setMessage(nullptr);
}

void TestHistoryMediaPhotos::galleryTilesLoadOnce()
{
    const Settings automatic(true);
    // Filled in by remotePhoto(), so that the requests of each file can be counted separately at
    // the end.
    quint64 first = 0;
    quint64 second = 0;
    RVPhotoMedia* a = remotePhoto(400, 300, &first);
    RVPhotoMedia* b = remotePhoto(300, 400, &second);
    HistoryPhotoGallery item(QList<crv::base::RVMediaData*>{a, b});
    item.setMessage(message(712));
    item.layout(420);
    // Each tile shows its circle over the dark ground until its bytes come.
    const QImage waiting = painted(item);
    QVERIFY(!anyNear(waiting, waiting.rect(), kPictureColor, 30));
    for (int i = 0; i < 3; ++i)
        painted(item);
    QTRY_VERIFY_WITH_TIMEOUT(a->largestPhoto(0)->isLoaded() && b->largestPhoto(0)->isLoaded(),
                             kWait);
    const QImage loaded = painted(item);
    // A point 5 pixels into the tile, away from the circle in its centre, so the colour comes from
    // the loaded picture.
    QVERIFY(near(loaded.pixelColor(item.tileRect(0).topLeft() + QPoint(5, 5)), kPictureColor));
    QVERIFY(near(loaded.pixelColor(item.tileRect(1).topLeft() + QPoint(5, 5)), kPictureColor));
    QCOMPARE(requestsFor(first), 1);
    QCOMPARE(requestsFor(second), 1);
    item.setMessage(nullptr);
}

// In the first row the tall photo stops at 2 * 420 = 840. Its width is then 20 * 840 / 3000 = 5.6,
// cut to 5. The wide photo gets 420 * 600 / 800 = 315, and 3 is the gap between the rows.
void TestHistoryMediaPhotos::galleryRowsOfTallPhotos_data()
{
    QTest::addColumn<QList<QSize>>("photos");
    QTest::addColumn<int>("available");
    QTest::addColumn<QSize>("firstTile");
    QTest::addColumn<int>("height");
    // A row alone with a 20 x 3000 photo stops at twice the width and keeps
    // the photo's shape; the wide photo below it is laid out as ever.
    QTest::newRow("very tall photo")
        << QList<QSize>{{20, 3000}, {800, 600}} << 420 << QSize(5, 840) << 840 + 3 + 315;
    // The limit follows the room: 2 * 300 = 600 high and 20 * 600 / 3000 = 4 wide, then 300 * 600
    // / 800 = 225 for the photo below.
    QTest::newRow("very tall photo, narrow room")
        << QList<QSize>{{20, 3000}, {800, 600}} << 300 << QSize(4, 600) << 600 + 3 + 225;
    // Rows of ordinary photos are not cut: a portrait alone fills the width.
    QTest::newRow("portrait") << QList<QSize>{{300, 400}, {800, 600}} << 420 << QSize(420, 560)
                              << 560 + 3 + 315;
}

void TestHistoryMediaPhotos::galleryRowsOfTallPhotos()
{
    QFETCH(QList<QSize>, photos);
    QFETCH(int, available);
    QFETCH(QSize, firstTile);
    QFETCH(int, height);
    // The expected heights contain the gap as a plain 3, which holds only at scale 1.
    QCOMPARE(s(1), 1);
    QList<crv::base::RVMediaData*> list;
    for (const QSize& size : photos)
        list.append(cachedPhoto(size.width(), size.height()));
    HistoryPhotoGallery item(list);
    QCOMPARE(item.layout(available), height);
    QCOMPARE(item.height(), height);
    QCOMPARE(item.tileRect(0).size(), firstTile);
    // The second photo begins a row of its own strictly below the first, so the narrow tile does
    // not draw it up beside itself.
    QVERIFY(item.tileRect(1).top() > item.tileRect(0).bottom());
    // The tall row still answers clicks, its tile only.
    item.setMessage(message(713));
    QSharedPointer<Link> out;
    QVERIFY(item.linkAt(item.tileRect(0).center().x(), item.tileRect(0).center().y(), out));
    QCOMPARE(out.staticCast<crv::base::HistoryPhotoGalleryLink>()->index(), 0);
    const QImage drawn = painted(item);
    QVERIFY(near(drawn.pixelColor(item.tileRect(0).center()), kPictureColor));
    QVERIFY(near(drawn.pixelColor(item.tileRect(1).center()), kPictureColor));
    item.setMessage(nullptr);
}

void TestHistoryMediaPhotos::galleryPhotoOfNegativeSize_data()
{
    QTest::addColumn<QList<QSize>>("photos");
    QTest::addColumn<QList<bool>>("placed");
    // A negative width stands for the width the rows have when the tile is
    // added (none yet: no tile), a negative height for the row height.
    QTest::newRow("negative height")
        << QList<QSize>{{400, -300}, {800, 600}} << QList<bool>{true, true};
    QTest::newRow("negative width")
        << QList<QSize>{{-400, 300}, {800, 600}} << QList<bool>{false, true};
    QTest::newRow("both negative")
        << QList<QSize>{{-400, -300}, {800, 600}} << QList<bool>{false, true};
    QTest::newRow("between two") << QList<QSize>{{400, 300}, {-400, 300}, {800, 600}}
                                 << QList<bool>{true, false, true};
    QTest::newRow("alone, negative height") << QList<QSize>{{400, -300}} << QList<bool>{true};
    // The largest qint32: even doubling it overflows an int. At 420 wide the true height would be
    // far below one pixel, yet a tile that can be seen is expected.
    QTest::newRow("widest, alone") << QList<QSize>{{2147483647, 1}} << QList<bool>{true};
    QTest::newRow("widest, first")
        << QList<QSize>{{2147483647, 1}, {800, 600}} << QList<bool>{true, true};
    QTest::newRow("widest, last") << QList<QSize>{{800, 600}, {2147483647, 1}}
                                  << QList<bool>{true, true};
    // The same the other way round: the height is the huge side and the width would shrink to
    // nothing.
    QTest::newRow("tallest, alone") << QList<QSize>{{1, 2147483647}} << QList<bool>{true};
    QTest::newRow("tallest, first")
        << QList<QSize>{{1, 2147483647}, {800, 600}} << QList<bool>{true, true};
}

// The declared sizes come from the server; a negative one neither makes the
// item negative nor lays tiles over each other, and one of 2147483647 x 1
// still gets a tile of some height (or width).
void TestHistoryMediaPhotos::galleryPhotoOfNegativeSize()
{
    QFETCH(QList<QSize>, photos);
    QFETCH(QList<bool>, placed);
    QList<crv::base::RVMediaData*> list;
    for (const QSize& size : photos) {
        // A new file id for each photo. The file is not given to the server, because this test
        // only lays the gallery out and never paints it.
        const quint64 id = ++nextId_;
        SizeList sizes;
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring("x"),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(id), TLint(apitest::kOrganization),
                                                        TLlong(kAccessHash)),
            TLint(size.width()), TLint(size.height()), TLint(100)));
        list.append(photo(sizes));
    }
    HistoryPhotoGallery item(list);
    const int height = item.layout(420);
    QVERIFY2(height > 0, qPrintable(QString::number(height)));
    QCOMPARE(item.height(), height);
    for (int i = 0; i < photos.size(); ++i) {
        const QRect tile = item.tileRect(i);
        // A photo that gets no tile has a null rectangle, one with width and height both 0.
        QCOMPARE(!tile.isNull(), placed.at(i));
        if (tile.isNull())
            continue;
        // isNull() alone would let a tile through that has a width but no height. isEmpty()
        // catches it, and the bounds keep the tile inside the item.
        QVERIFY2(!tile.isEmpty() && tile.top() >= 0 && tile.bottom() <= height,
                 qPrintable(QString::number(i)));
        // Each tile is compared with those before it, so every pair is seen once. A null rectangle
        // intersects nothing, so photos without a tile do no harm here.
        for (int j = 0; j < i; ++j)
            QVERIFY2(!tile.intersects(item.tileRect(j)), qPrintable(QString::number(i)));
    }
}

void TestHistoryMediaPhotos::photoOfNegativeByteCount_data()
{
    QTest::addColumn<qint32>("declared");
    QTest::newRow("unknown") << 0;
    QTest::newRow("minus one") << -1;
    // The one qint32 whose negation does not fit the type, so turning the sign round would not
    // yield a usable count.
    QTest::newRow("lowest") << std::numeric_limits<qint32>::min();
}

// A byte count the server declares below 0 says as little as 0: the photo
// downloads whole over several parts, and its progress counts the bytes.
void TestHistoryMediaPhotos::photoOfNegativeByteCount()
{
    QFETCH(qint32, declared);
    // Noise, because a solid picture would shrink to a tiny file. The pixels hold 300 * 300 * 3 =
    // 270000 bytes of colour and hardly compress.
    QImage noise(300, 300, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
            // picture on every run.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits become the colour, as the low bits of such a generator repeat
            // after few steps. The shift leaves the top byte free for full alpha.
            noise.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
    // Makes sure that the file is over 262144 bytes, long enough to need several parts; a shorter
    // one would not test what this case is for.
    QVERIFY(bytes.size() > 4 * 65536);
    const quint64 id = ++nextId_;
    rig_.api.server().addFile(id, kAccessHash, bytes);
    SizeList sizes;
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring("x"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(id), TLint(apitest::kOrganization),
                                                    TLlong(kAccessHash)),
        TLint(300), TLint(300), TLint(declared)));
    const QSharedPointer<crv::AbstractPhoto> picture = photo(sizes)->largestPhoto(0);
    QVERIFY(picture);
    // Before the download the declared count reads as 0 in each row. A negative number taken as
    // unsigned would show up here as a huge total.
    QCOMPARE(picture->totalBytes(), 0u);
    picture->ensureLoaded();
    // An error ends the wait too, so a failed download is reported by the next line and not after
    // the full timeout.
    QTRY_VERIFY_WITH_TIMEOUT(picture->isLoaded() || picture->hasError(), kWait);
    QVERIFY(!picture->hasError());
    // The real size has replaced the declared one by the time the picture is loaded.
    QCOMPARE(picture->totalBytes(), quint32(bytes.size()));
}

void TestHistoryMediaPhotos::choiceTileWidths_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("thirds");
    QTest::newRow("short") << QStringLiteral("a") << 1;
    QTest::newRow("medium") << QString(14, QLatin1Char('m')) << 2;
    QTest::newRow("long") << QString(30, QLatin1Char('m')) << 3;
}

void TestHistoryMediaPhotos::choiceTileWidths()
{
    QFETCH(QString, title);
    QFETCH(int, thirds);
    // A single tile per row: each option is followed by a full-width one.
    HistoryInlineChoice item(choice({title, QString(40, QLatin1Char('w'))}));
    const int available = 300;
    // The tiles have a margin of 10 on each side, so 320 is asked for to leave 300 for a row.
    item.layout(available + 2 * s(10));
    const int width = item.tileRect(0).width();
    // Thirds leave room for the gaps of a row: three thirds, or a third and
    // two thirds, fill the whole width.
    const int third = (available - 2 * s(4)) / 3;
    // With 300 for a row and gaps of 4, a third is (300 - 8) / 3 = 97, two thirds are 300 - 4 - 97
    // = 199 and three are 300. A third, a gap and two thirds make 97 + 4 + 199 = 300.
    const int expected = thirds == 1 ? third : thirds == 2 ? available - s(4) - third : available;
    QCOMPARE(width, expected);
}

void TestHistoryMediaPhotos::choiceSubmit()
{
    HistoryInlineChoice item(choice({"one", "two", "three"}));
    item.setMessage(message(721));
    item.layout(400);
    // Painted before the bar is used: until then linkAt() does not answer over it, as
    // choiceLinkAt() shows.
    painted(item);
    const QRect bar = item.submitRect();
    QVERIFY(!bar.isNull());
    // QRect::bottom() is the last row inside the rectangle, so a bar that ends with the item has
    // height() - 1 there.
    QCOMPARE(bar.bottom(), item.height() - 1);

    // Nothing chosen: an empty list.
    click(item, bar.center());
    QSharedPointer<Link> out;
    QVERIFY(item.linkAt(bar.center().x(), bar.center().y(), out));
    QCOMPARE(out->type(), int(crv::base::MultiChoiceLinkType));
    QCOMPARE(out.staticCast<crv::base::MultiChoiceItemLink>()->choices(), QStringList());

    // Third, then first: the ids come in tile order.
    click(item, item.tileRect(2).center());
    click(item, item.tileRect(0).center());
    QVERIFY(item.items().at(0).selected && item.items().at(2).selected);
    click(item, bar.center());
    QVERIFY(item.linkAt(bar.center().x(), bar.center().y(), out));
    QCOMPARE(out.staticCast<crv::base::MultiChoiceItemLink>()->choices(),
             (QStringList{"id0", "id2"}));

    // A second click deselects; the tile is drawn plain again.
    const QImage chosen = painted(item);
    // Close to the left edge at half height, so that the fill of the tile is read and not its
    // text.
    const QPoint inside = item.tileRect(0).topLeft() + QPoint(s(4), item.tileRect(0).height() / 2);
    QVERIFY(near(chosen.pixelColor(inside), QColor(46, 125, 106), 10));
    click(item, item.tileRect(0).center());
    QVERIFY(!item.items().at(0).selected);
    const QImage plain = painted(item);
    QVERIFY(!near(plain.pixelColor(inside), QColor(46, 125, 106), 40));
    // The bar is clicked again because the link at hand was made by the earlier release and still
    // lists both ids.
    click(item, bar.center());
    QVERIFY(item.linkAt(bar.center().x(), bar.center().y(), out));
    QCOMPARE(out.staticCast<crv::base::MultiChoiceItemLink>()->choices(), QStringList{"id2"});
    saveArtifact(plain, QStringLiteral("multiple-choice"));
    item.setMessage(nullptr);
}

void TestHistoryMediaPhotos::keyboardRowsAndLinks()
{
    HistoryInlineChoice item(keyboard());
    item.setMessage(message(731));
    item.layout(600);
    // The tiles are placed where paint draws them, before any paint.
    const QRect before = item.tileRect(0);
    QVERIFY(before.left() >= s(10) && before.top() >= s(7));
    painted(item);
    QCOMPARE(item.tileRect(0), before);
    const QRect yes = item.tileRect(0);
    const QRect site = item.tileRect(1);
    const QRect pay = item.tileRect(2);
    const QRect no = item.tileRect(3);
    QVERIFY(!yes.isEmpty() && !site.isEmpty() && !pay.isEmpty() && !no.isEmpty());
    // Every protocol row starts a tile row.
    QCOMPARE(site.top(), yes.top());
    QCOMPARE(pay.top(), yes.top());
    QVERIFY(no.top() > yes.bottom());
    QCOMPARE(no.left(), yes.left());

    click(item, yes.center());
    // For buttons the result of a click is read from link(); linkAt() gives nothing over them, as
    // choiceLinkAt() checks.
    QSharedPointer<Link> made = item.link();
    QVERIFY(made);
    QCOMPARE(made->type(), int(crv::base::KeyboardButtonLinkType));
    QCOMPARE(made.staticCast<crv::base::KeyboardButtonLink>()->buttonId(), 5);
    click(item, no.center());
    QCOMPARE(item.link().staticCast<crv::base::KeyboardButtonLink>()->buttonId(), 7);
    // URL and payment buttons give nothing.
    for (const QRect& tile : {site, pay}) {
        click(item, tile.center());
        QVERIFY(!item.link());
    }
    saveArtifact(painted(item), QStringLiteral("inline-keyboard"));
    item.setMessage(nullptr);
}

void TestHistoryMediaPhotos::choiceLinkAt()
{
    HistoryInlineChoice buttons(keyboard());
    buttons.layout(600);
    painted(buttons);
    QVERIFY(buttons.submitRect().isNull());
    QSharedPointer<Link> out;
    // A point in the margin, one on a button and one near the lower edge, where a multiple choice
    // would have its bar.
    for (const QPoint& point : {QPoint(5, 5), buttons.tileRect(0).center(),
                                QPoint(buttons.width() / 2, buttons.height() - 5)})
        QVERIFY(!buttons.linkAt(point.x(), point.y(), out));

    // Over the bar before any release: true, with no link yet.
    HistoryInlineChoice options(choice({"a", "b"}));
    options.layout(400);
    // The same point is asked twice with only a paint in between, so the different answers come
    // from the painting.
    QVERIFY(!options.linkAt(options.width() / 2, options.height() - 5, out));
    painted(options);
    QVERIFY(options.linkAt(options.width() / 2, options.height() - 5, out));
    QVERIFY(!out);
    QVERIFY(!options.linkAt(options.width() / 2, 2, out));
}

void TestHistoryMediaPhotos::submitBarHoverAndPress()
{
    HistoryInlineChoice item(choice({"a", "b"}));
    item.layout(400);
    painted(item);
    const QRect bar = item.submitRect();
    // Low and far to the left in the bar, away from the middle where a caption would disturb the
    // colour.
    const QPoint probe(bar.left() + s(12), bar.bottom() - s(3));
    const QColor plainColor(46, 125, 106);
    QVERIFY(near(painted(item).pixelColor(probe), plainColor, 3));
    item.setCursorPosition(bar.center());
    const QColor hovered = painted(item).pixelColor(probe);
    // The plain colour has a lightness of about (125 + 46) / 2 = 85, so the hovered bar must be
    // above 95.
    QVERIFY2(hovered.lightness() > plainColor.lightness() + 10, qPrintable(hovered.name()));
    item.mousePress(bar.center());
    // The pointer is still over the bar, so the pressed state wins over the hover and the bar goes
    // back to its plain colour.
    QVERIFY(near(painted(item).pixelColor(probe), plainColor, 3));
    // Away from the bar it is plain too.
    item.mouseRelease(QPoint(2, 2));
    // The button was let go outside the bar first, so neither a press nor a hover is left when the
    // colour is read.
    item.setCursorPosition(QPoint(2, 2));
    QVERIFY(near(painted(item).pixelColor(probe), plainColor, 3));
}

// At a ratio of 1.5 the gap above the bar stays white and the bar keeps
// its colour up to its top edge.
void TestHistoryMediaPhotos::submitBarAtFractionalRatio()
{
    HistoryInlineChoice item(choice({"a", "b"}));
    item.layout(401);
    painted(item);
    const QRect bar = item.submitRect();
    const qreal ratio = 1.5;
    // At 1.5 a step of one logical pixel moves an edge by half a device pixel: 10 falls on 15, but
    // 11 on 16.5. The two offsets thus cover both a whole and a split device row.
    for (const int y : {0, 1}) {
        // Rounded up so that a last partial row or column still has a pixel. The height has room
        // for the offset above and below.
        QImage image(int(std::ceil(item.width() * ratio)),
                     int(std::ceil((item.height() + 2 * y) * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so the painter works in logical coordinates and scales
        // them by the ratio itself.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            item.paint(&painter, 0, y);
        }
        // The bar's visible part starts s(4) below its rectangle's top.
        const qreal gapTop = (y + bar.top() - s(16)) * ratio;
        const qreal barTop = (y + bar.top() + s(4)) * ratio;
        const int column = image.width() / 2;
        // Only rows that lie wholly in the gap are checked. With barTop at 16.5 the last one is
        // row 15, as row 16 belongs partly to the bar.
        for (int row = int(std::ceil(gapTop)); row + 1 <= barTop; ++row)
            QVERIFY2(image.pixel(column, row) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("row %1 at offset %2: %3")
                                    .arg(row)
                                    .arg(y)
                                    .arg(image.pixelColor(column, row).name())));
        // The first row wholly inside the bar: 16.5 gives 17. A blended edge reaching further down
        // would change its colour.
        const int firstBarRow = int(std::ceil(barTop));
        QVERIFY2(near(image.pixelColor(column, firstBarRow), QColor(46, 125, 106), 3),
                 qPrintable(image.pixelColor(column, firstBarRow).name()));
    }
}

namespace {

// A white image of the logical size at the ratio, in device pixels.
QImage canvasAt(int width, int height, qreal ratio)
{
    // Rounded up to hold the last partial pixel: 421 at 1.25 is 526.25 and needs 527 columns.
    QImage image(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

}  // namespace

// A photo is made in the device's pixels at a fractional ratio: stripes two
// photo pixels wide, shrunk by exactly 2 into the device box, alternate
// column by column. At whole ratios the logical picture is drawn as before.
void TestHistoryMediaPhotos::photoMadeForDeviceRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("deviceSized");
    QTest::newRow("1") << qreal(1.0) << false;
    QTest::newRow("1.25") << qreal(1.25) << true;
    QTest::newRow("1.75") << qreal(1.75) << true;
    QTest::newRow("2") << qreal(2.0) << false;
}

void TestHistoryMediaPhotos::photoMadeForDeviceRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, deviceSized);
    // Laid out at 420 x 210, twice the device width in photo pixels.
    const int logicalWidth = s(420);
    // For 1.25 the device width is 525 and the photo 1050 wide; for 1.75 they are 735 and 1470.
    // Rounding before doubling keeps the reduction at exactly 2.
    const int photoWidth = 2 * int(std::lround(logicalWidth * ratio));
    SizeList sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("full")),
        QSharedPointer<tl::TL_fileLocation>::create(
            TLlong(++nextId_), TLint(apitest::kOrganization), TLlong(kAccessHash)),
        TLint(photoWidth), TLint(photoWidth / 2),
        TLstring(testsupport::stripedPng(photoWidth, photoWidth / 2).toStdString())));
    RVPhotoMedia* media = photo(sizes);
    HistoryPhoto item(media);
    item.layout(1000);
    QCOMPARE(QSize(item.width(), item.height()), QSize(logicalWidth, logicalWidth / 2));

    QImage image = canvasAt(item.width(), item.height(), ratio);
    {
        QPainter painter(&image);
        item.paint(&painter, 0, 0);
    }
    saveArtifact(image, QStringLiteral("photo-ratio-%1").arg(ratio));
    const int row = image.height() / 2;
    // Leaves out 20 logical pixels on either side, 25 columns at 1.25, where the edges could
    // disturb the pattern.
    const int from = int(std::ceil(s(20) * ratio));
    const int to = image.width() - from;
    if (deviceSized) {
        for (int x = from; x < to; ++x) {
            // Each stripe of two photo pixels becomes one device column, so even columns are red
            // and odd ones blue. A second scaling on the way to the screen would mix them.
            const QColor expected = x % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0);
            QVERIFY2(
                near(image.pixelColor(x, row), expected, 12),
                qPrintable(
                    QStringLiteral("column %1: %2").arg(x).arg(image.pixelColor(x, row).name())));
        }
        return;
    }
    // The logical picture, stretched by the painter.
    QImage reference = canvasAt(item.width(), item.height(), ratio);
    {
        QPainter painter(&reference);
        painter.drawPixmap(0, 0,
                           media->largestPhoto(0)->pixmap(item.width(), item.height(),
                                                          crv::AbstractPhoto::RoundedCorners));
    }
    QCOMPARE(image, reference);
}

// Rounded corners are cut at the radius times the ratio, and the pixmaps of
// one size for two ratios are kept apart.
void TestHistoryMediaPhotos::cornersFollowTheRatio()
{
    RVPhotoMedia* media = cachedPhoto(300, 200);
    crv::AbstractPhoto* source = media->largestPhoto(0).data();
    const int radius = style.whiteCorners.image(0)->width();
    // With a smaller radius the two arcs would lie too close together for one pixel to tell them
    // apart.
    QVERIFY(radius >= 6);
    // Both requests name 450 x 300 device pixels with the same option. Only the ratio differs, so
    // a cache that ignored it would return the first pixmap for both.
    const QPixmap plain = source->pixmap(450, 300, crv::AbstractPhoto::RoundedCorners);
    const QPixmap scaled = source->pixmap(450, 300, crv::AbstractPhoto::RoundedCorners, 1.5);
    QCOMPARE(plain.devicePixelRatio(), 1.0);
    QCOMPARE(scaled.devicePixelRatio(), 1.5);
    QCOMPARE(scaled.size(), QSize(450, 300));
    QCOMPARE(scaled.deviceIndependentSize(), QSizeF(300, 200));
    QVERIFY(plain.cacheKey() != scaled.cacheKey());
    // On the diagonal just inside the plain radius, outside the scaled one.
    const int d = int(std::floor(radius * (1.0 - 1.0 / std::sqrt(2.0)))) + 1;
    const QImage a = plain.toImage();
    const QImage b = scaled.toImage();
    QVERIFY2(qAlpha(a.pixel(d, d)) > 200, qPrintable(QString::number(qAlpha(a.pixel(d, d)))));
    QVERIFY2(qAlpha(b.pixel(d, d)) < 100, qPrintable(QString::number(qAlpha(b.pixel(d, d)))));
    // The centre of 450 x 300 must be opaque, so the low alpha above comes from the corner and not
    // from an empty pixmap.
    QCOMPARE(qAlpha(b.pixel(225, 150)), 255);
    // Each is served from the cache again.
    QCOMPARE(source->pixmap(450, 300, crv::AbstractPhoto::RoundedCorners, 1.5).cacheKey(),
             scaled.cacheKey());
    // Asked for after the scaled one, to show that the later pixmap has not taken the place of the
    // plain one.
    QCOMPARE(source->pixmap(450, 300, crv::AbstractPhoto::RoundedCorners).devicePixelRatio(), 1.0);
}

// Album tiles ask for their pictures in device pixels at a fractional ratio:
// those are in the cache after a paint.
void TestHistoryMediaPhotos::galleryTilesMadeForDeviceRatio()
{
    const QList<crv::base::RVMediaData*> list{cachedPhoto(400, 300), cachedPhoto(300, 400),
                                              cachedPhoto(400, 400)};
    HistoryPhotoGallery item(list);
    // Without a message the gallery draws no pictures, and the paint below would ask for none.
    item.setMessage(message(741));
    item.layout(420);
    const qreal ratio = 1.25;
    QImage image = canvasAt(item.width(), item.height(), ratio);
    {
        QPainter painter(&image);
        item.paint(&painter, 0, 0);
    }
    saveArtifact(image, QStringLiteral("photo-gallery-ratio-1.25"));
    for (int i = 0; i < list.size(); ++i) {
        const QRect tile = item.tileRect(i);
        QVERIFY(!tile.isEmpty());
        // Has to be rounded just as the gallery does it: a side of 101 gives 126.25 and thus 126.
        // A size off by one would be a different request and would have to be made anew.
        const QSize device(int(std::lround(tile.width() * ratio)),
                           int(std::lround(tile.height() * ratio)));
        crv::AbstractPhoto* source = item.photoAt(i)->largestPhoto(0).data();
        // Read before the request and compared after it. An unchanged count means that nothing was
        // decoded, so the pixmap was already in the cache from the paint.
        const quint64 before = crv::AbstractPhoto::decodedBytes();
        const QPixmap picture =
            source->pixmap(device.width(), device.height(), crv::AbstractPhoto::ExactSize, ratio);
        QCOMPARE(crv::AbstractPhoto::decodedBytes(), before);
        QCOMPARE(picture.size(), device);
        // The tile is in logical coordinates, while pixelColor() counts device pixels, so the
        // centre is multiplied by the ratio.
        QVERIFY(
            near(image.pixelColor(int(tile.center().x() * ratio), int(tile.center().y() * ratio)),
                 kPictureColor));
    }
    item.setMessage(nullptr);
}

// Has no checks of its own; it only saves pictures to look at. The map host is set so that the
// wide photo's place is shown under the same conditions as in locationBadge().
void TestHistoryMediaPhotos::screenshots()
{
    const MapHost host(QStringLiteral("maps.example.test"));
    HistoryPhoto wide(cachedPhoto(2000, 1000, place(52.5, 13.4)));
    wide.layout(1000);
    saveArtifact(painted(wide), QStringLiteral("photo-wide-with-badge"));
    HistoryPhoto small(cachedPhoto(50, 50));
    small.layout(1000);
    saveArtifact(painted(small), QStringLiteral("photo-small"));
    HistoryPhoto tall(cachedPhoto(100, 2000));
    tall.layout(1000);
    saveArtifact(painted(tall), QStringLiteral("photo-tall"));
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the generated moc
// file has to be included after it.
BRIVOLA_GUI_TEST_MAIN(TestHistoryMediaPhotos)
#include "tst_historymediaphotos.moc"
