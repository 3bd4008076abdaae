// The document item of a message, driven directly: laid out at a width,
// painted into images at scale 1, hit-tested and played on the real player
// over a private sound server. Documents come from a real context; their
// files are made by ffmpeg at run time and cached, or served by the loopback
// test server's file store.

#include "base/history/historymedia.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/filesize.h"
#include "base/model/photo.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/historymedia/mediaimages.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

using crv::base::HistoryDocument;
using crv::base::Link;
using crv::base::RVDocumentMedia;
using crv::gui::style;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using TrackPtr = QSharedPointer<MediaTrack>;

namespace {

using namespace mediaimages;

// Upper limit in milliseconds for the waits below. A wait ends as soon as its condition holds, so
// the value only costs time when a test fails.
constexpr int kWait = 20000;
// One hash is shared by the document records and the files registered with the test server, so a
// record and its served file carry the same id and hash.
constexpr quint64 kAccessHash = 91;
const QColor kThumbColor(230, 120, 20);

// Gives an empty array when the file can't be opened, so callers notice a missing file through
// their own check for emptiness or equality.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// PNG is lossless, so a thumbnail decoded from these bytes still has kThumbColor, and the pixel
// checks on painted thumbnails can compare against that constant.
QByteArray pictureBytes(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kThumbColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The dark rounded box of a button with the icon in it, as a reference.
QImage buttonWith(unsigned slot, const QColor& fill, int dx = 0)
{
    QImage image = canvas(s(40), s(40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRect(0, 0, s(40), s(40)));
    const crv::gui::RVPixmap* icon = style.pixmap(slot);
    // The icon is centred and then moved right by dx. With a 16 pixel icon at scale 1 the left
    // edge is (40 - 16) / 2 = 12, or 14 with a dx of 2, the shift audioPlayTime passes for the
    // play icon.
    painter.drawPixmap((s(40) - icon->width()) / 2 + dx, (s(40) - icon->height()) / 2,
                       icon->pixmap());
    return image;
}

// Compares pixel by pixel with a tolerance of 3. Images of different size are unequal at once,
// which also keeps the loops inside both images; a caller expecting "different" must pass equal
// sizes, or the result says nothing about the pixels.
bool sameImage(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.pixelColor(x, y), b.pixelColor(x, y), 3))
                return false;
    return true;
}

// Sum of the three channels, from 0 for black to 765 for white. It only serves to tell darker from
// lighter; two different hues can have the same value.
int lightness(const QColor& color)
{
    return color.red() + color.green() + color.blue();
}

// The packed size a started animation carries.
qint64 packedSize(int width, int height)
{
    // Width goes in the low 32 bits, height in the high 32. The cast through quint32 keeps the
    // sign of a width from spilling into the height's half. For 150 x 150 the value is 150 *
    // 4294967296 + 150 = 644245094550.
    return qint64(quint32(width)) | (qint64(height) << 32);
}

// The interface as the item sees it.
class Facade : public guitest::RecordingFacade {
public:
    // Set by a test to act as if the preview window were open; init() clears it before each test.
    bool previewVisible = false;
    bool isMediaPreviewVisible() override { return previewVisible; }
};

}  // namespace

// Fixture for the document item. The rig, the sound server, the media files and the facade are set
// up once and shared by the tests, while documents are made anew by each test. Player::instance()
// is shared too, so cleanup() resets it between tests.
class TestHistoryMediaDocument : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the tests and cleanupTestCase once after them, and
    // wraps init and cleanup around each test function and each of its data rows. A slot ending in
    // _data fills the table for the test of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void thumbnailLayout_data();
    void thumbnailLayout();
    void thumbnailAtFractionalRatio();
    void rowLayoutAndHits();
    void activeVideoLayoutAndControlsStrip_data();
    void activeVideoLayoutAndControlsStrip();
    void controlsTakeClicksInItemCoordinates();
    void stoppedTrackShowsNoTopBar();
    void scalingHintWaitsForPreview();
    void frameOfAnotherShapeIsNotStretched();
    void audioPlayTime();
    void trackWithoutFrameKeepsThumbnail();
    void fallbackIcons_data();
    void fallbackIcons();
    void animationDownloadsOnceThenStarts();
    void failedAnimationIsNotFetchedAgain();
    void declaredSizeNotPositive_data();
    void declaredSizeNotPositive();
    void previewRows();
    void screenshots();

private:
    // A document of the model; `cached` becomes its cached file, `served`
    // the server's file of its id; a thumbnail of that size when not empty.
    RVDocumentMedia* document(const QString& mime, const QString& name, const QSize& thumbnail,
                              const QString& cached = QString(),
                              const QByteArray& served = QByteArray(), bool animated = false,
                              qint32 duration = 0)
    {
        // A fresh id for each document keeps cache locations, served files and request counts of
        // different tests apart. The first one handed out is 0x6101, since the counter is raised
        // before use.
        const quint64 id = ++nextId_;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name)));
        if (animated)
            attributes.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
        // The video attribute declares the thumbnail's size as the video's. When a test passes {}
        // for the thumbnail, that is an invalid QSize, so -1 x -1 is declared and the real shape
        // has to come from the cached file.
        if (mime.startsWith(QLatin1String("video")))
            attributes.append(QSharedPointer<tl::TL_documentAttributeVideo>::create(
                TLint(duration), TLint(thumbnail.width()), TLint(thumbnail.height())));
        // Without a thumbnail the record carries the empty size type. Otherwise the PNG bytes
        // travel inside the record itself, and the location id, being derived from the document's
        // id, differs for each document.
        QSharedPointer<tl::TLPhotoSize> thumb =
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s"));
        if (!thumbnail.isEmpty())
            thumb = QSharedPointer<tl::TL_photoSizeCached>::create(
                TLstring("s"),
                QSharedPointer<tl::TL_fileLocation>::create(
                    TLlong(id + 50000), TLint(apitest::kOrganization), TLlong(kAccessHash)),
                TLint(thumbnail.width()), TLint(thumbnail.height()),
                TLstring(pictureBytes(thumbnail).toStdString()));
        // Served bytes decide the size first, then the cached file, then a fixed 2048. Tests that
        // pass neither rely on that last value, such as the info text in rowLayoutAndHits.
        const qint32 size = qint32(!served.isEmpty()   ? served.size()
                                   : !cached.isEmpty() ? QFileInfo(cached).size()
                                                       : 2048);
        const tl::TL_document record(TLlong(id), TLlong(kAccessHash), TLint(1700), TLstring(mime),
                                     TLint(size), thumb, TLint(apitest::kOrganization), attributes,
                                     QSharedPointer<tl::TL_documentTypeFile>::create());
        // A document given no served bytes leaves the server without a file of its id;
        // failedAnimationIsNotFetchedAgain uses that to make a download fail.
        if (!served.isEmpty())
            rig_.api.server().addFile(id, kAccessHash, served);
        if (!cached.isEmpty())
            rig_.context()->dataCache()->setLocation(id, cached);
        // The cast yields null if the model hands back another kind of media. The result is a
        // plain pointer that the tests never delete.
        return dynamic_cast<RVDocumentMedia*>(rig_.model()->addDocument(record));
    }
    // Creates a message from the friend in the rig's current history. Tests that hand one to an
    // item take it back with setMessage(nullptr) at their end, before cleanup() ends the rig.
    crv::base::HistoryBaseMessage* message(qint32 id, bool outgoing = false)
    {
        return rig_.history->createMessage(histrig::message(histrig::kFriend, id, outgoing));
    }
    // The requests for the first part of the file; the session's own resends
    // of one request are not another download.
    int firstPartRequests(quint64 fileId)
    {
        // Only offset 0 is counted, so a file fetched in several parts adds one per download
        // rather than one per part.
        int count = 0;
        for (const testserver::FilePartRecord& part : rig_.api.server().fileParts())
            if (part.fileId == fileId && part.offset == 0 && !part.repeat)
                ++count;
        return count;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Plays the item's track and waits until it plays; the caller keeps it.
    TrackPtr playing(HistoryDocument& item)
    {
        // Returns null when the item has no track or the track doesn't start in time, so callers
        // check the result first.
        const TrackPtr track = item.mediaTrack();
        if (!track)
            return {};
        Player::instance()->play(track, false);
        // The QTRY macros leave the function with a plain return, which doesn't compile in a
        // function that returns a value; qWaitFor also keeps events running but reports its
        // result.
        if (!QTest::qWaitFor([&] { return track->isPlaying(); }, kWait))
            return {};
        return track;
    }

    histrig::Rig rig_;
    testsupport::PulseRig pulse_;
    QTemporaryDir dir_;
    // Registered by address in initTestCase, so cleanupTestCase has to put the shared facade back
    // before this object is destroyed.
    Facade facade_;
    quint64 nextId_ = 0x6100;
};

void TestHistoryMediaDocument::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The data tables give sizes as plain pixels, such as 150 x 150 or 420 x 236, while other
    // checks go through s(). The two agree only at scale 1.
    QCOMPARE(style.scale, 1.0);
    // Set before the rig starts, so that what is stored under the root lands in the temporary
    // directory.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    // The sound server and its speaker come before the media library is initialized, since the
    // play device is expected to be open right after that.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
    crv::base::installMediaTrackModel();
    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    const QStringList sound = testTone(6) + QStringList{"-c:a", "aac", "-shortest"};
    QVERIFY(makeMedia(testPicture("320x180", 6) + sound + h264(), path("wide.mp4")));
    QVERIFY(makeMedia(testPicture("90x90", 6) + sound + h264(), path("square.mp4")));
    // Its first 40 %: it plays for a while, the picture at its middle is gone.
    QVERIFY(makeMedia(testPicture("320x180", 6) + sound + h264() +
                          QStringList{"-g", "1", "-movflags", "+faststart"},
                      path("cut.mp4")));
    // With -g 1 each picture is a key frame and decodes without its neighbours, and +faststart
    // puts the index at the front, so the file still opens after its tail is gone. A file of
    // 100000 bytes keeps 100000 * 2 / 5 = 40000.
    QFile cut(path("cut.mp4"));
    QVERIFY(cut.resize(cut.size() * 2 / 5));
    QVERIFY(makeMedia(testPicture("64x48", 1) + h264() + QStringList{"-an"}, path("anim.mp4")));
    // The extra half second shows that the duration is cut down to whole seconds: audioPlayTime
    // expects 02:05 for 125.5 seconds. The low rate and single channel keep the file small.
    QVERIFY(makeMedia(testTone(125.5) + QStringList{"-ar", "8000", "-ac", "1"}, path("long.wav")));
    QFile file(path("report.pdf"));
    // 2048 bytes is also the size document() falls back to, so the info text is the same for a
    // cached report.pdf and a document without any file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(2048, 'p')) == 2048);
    file.close();
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    crv::UiFacade::registerImplementation(&facade_);
}

void TestHistoryMediaDocument::cleanupTestCase()
{
    crv::UiFacade::registerImplementation(guitest::facade());
}

void TestHistoryMediaDocument::init()
{
    rig_.begin();
    // A failed check leaves its test function at once, so scalingHintWaitsForPreview could end
    // with the flag still set; clearing it here protects the next test.
    facade_.previewVisible = false;
}

void TestHistoryMediaDocument::cleanup()
{
    // A test that fails midway leaves its track in the player, so playback is reset before the rig
    // ends.
    Player::instance()->reset();
    rig_.end();
}

void TestHistoryMediaDocument::thumbnailLayout_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<int>("available");
    QTest::addColumn<QSize>("laidOut");
    QTest::newRow("video that fits") << "video/mp4" << QSize(320, 180) << 600 << QSize(320, 180);
    // Small thumbnails grow to a minimum side, 150 for a video and 100 for an image. The 90 x 60
    // image becomes a full 100 x 100 square, so its shape is not kept.
    QTest::newRow("small square video") << "video/mp4" << QSize(90, 90) << 600 << QSize(150, 150);
    QTest::newRow("small image") << "image/png" << QSize(90, 60) << 600 << QSize(100, 100);
    // Large thumbnails shrink in proportion to at most 420 or the available width, whichever is
    // less, and the height is cut to whole pixels: 420 * 720 / 1280 = 236.25 gives 236, and 300 *
    // 720 / 1280 = 168.75 gives 168.
    QTest::newRow("large video") << "video/mp4" << QSize(1280, 720) << 600 << QSize(420, 236);
    QTest::newRow("large image, narrow room")
        << "image/png" << QSize(1280, 720) << 300 << QSize(300, 168);
}

void TestHistoryMediaDocument::thumbnailLayout()
{
    QFETCH(QString, mime);
    QFETCH(QSize, thumbnail);
    QFETCH(int, available);
    QFETCH(QSize, laidOut);
    HistoryDocument item(document(mime, QStringLiteral("file"), thumbnail));
    QCOMPARE(item.layout(available), laidOut.height());
    QCOMPARE(QSize(item.width(), item.height()), laidOut);
    QVERIFY(item.hasTimeOverlay());
    QVERIFY(!item.hasPadding());
    QVERIFY(item.isTimeVisible());
    // Every point of the thumbnail is the item's.
    QSharedPointer<Link> out;
    QVERIFY(item.linkAt(laidOut.width() - 1, laidOut.height() - 1, out));
    QCOMPARE(out->type(), 1);
    // Bounds are half-open: the last pixel, at width - 1 and height - 1, belongs to the item,
    // while a coordinate equal to the width or the height is already outside.
    QVERIFY(!item.linkAt(laidOut.width(), 0, out));
    QVERIFY(!item.linkAt(0, laidOut.height(), out));
}

// At a fractional ratio the thumbnail is made in device pixels, with
// corners cut at the scaled radius: that picture is in the cache after a
// paint, and it covers the item up to its device edge.
void TestHistoryMediaDocument::thumbnailAtFractionalRatio()
{
    RVDocumentMedia* media =
        document(QStringLiteral("video/mp4"), QStringLiteral("clip.mp4"), QSize(320, 180));
    QVERIFY(media && media->thumbnail());
    HistoryDocument item(media);
    item.layout(600);
    const qreal ratio = 1.25;
    // The 320 x 180 item becomes 400 x 225 device pixels at a ratio of 1.25.
    const QSize device(int(std::lround(item.width() * ratio)),
                       int(std::lround(item.height() * ratio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved and read.
        QPainter painter(&image);
        item.paint(&painter, 0, 0);
    }
    saveArtifact(image, QStringLiteral("document-thumbnail-ratio-1.25"));
    // The counter is read after the paint and again after asking for the same size, corners and
    // ratio. If the paint had used any other combination, this request would have to decode the
    // picture and the counter would move.
    const quint64 before = crv::AbstractPhoto::decodedBytes();
    const QPixmap picture = media->thumbnail()->pixmap(device.width(), device.height(),
                                                       crv::AbstractPhoto::RoundedCorners, ratio);
    QCOMPARE(crv::AbstractPhoto::decodedBytes(), before);
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(item.width(), item.height()));
    // The last device column would stay white if the picture were made too narrow. A third of the
    // way down is clear of the rounded corners.
    QVERIFY(near(image.pixelColor(device.width() - 1, device.height() / 3), kThumbColor));
}

void TestHistoryMediaDocument::rowLayoutAndHits()
{
    HistoryDocument item(document(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), {}));
    // The row reserves room for this long progress text although it shows just the plain size, so
    // its width is text + 40 + 8 and doesn't follow the shorter file name or info text.
    const int info =
        style.fontRegular13F->metrics.horizontalAdvance(QStringLiteral("9999 / 9999 bytes"));
    QCOMPARE(item.layout(600), s(40));
    QCOMPARE(item.width(), info + s(40) + s(8));
    QVERIFY(item.hasPadding());
    QVERIFY(!item.hasTimeOverlay());
    QVERIFY(!item.isPlayable());
    QCOMPARE(item.typeText(), QStringLiteral("a.pdf"));
    QCOMPARE(item.infoText(), crv::base::formatFileSize(2048));
    // A name of 200 characters wants far more than the 200 pixels offered, so the row has to stop
    // at the available width.
    HistoryDocument narrow(
        document(QStringLiteral("application/pdf"), QString("long name ").repeated(20), {}));
    narrow.layout(200);
    QCOMPARE(narrow.width(), 200);
    // Only the round button is a target.
    QSharedPointer<Link> out;
    // The target is a circle of radius 20 around (20, 20). (20, 1) is 19 away and hits; (20, 0) is
    // exactly 20 away and misses; (39, 39) lies inside the button's square but about 26.9 away, so
    // it misses too.
    QVERIFY(item.linkAt(s(20), s(20), out));
    QVERIFY(item.linkAt(s(20), 1, out));
    QVERIFY(!item.linkAt(s(20), 0, out));
    QVERIFY(!item.linkAt(s(39), s(39), out));
    QVERIFY(!item.linkAt(s(60), s(20), out));
}

void TestHistoryMediaDocument::activeVideoLayoutAndControlsStrip_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QSize>("still");
    QTest::addColumn<QSize>("active");
    // An active video grows beyond its thumbnail: the wide clip fills the 600 available, with 600
    // * 180 / 320 = 337.5 rounded to 338, while the square one stops at 480.
    QTest::newRow("wide") << "wide.mp4" << QSize(320, 180) << QSize(600, 338);
    QTest::newRow("square") << "square.mp4" << QSize(150, 150) << QSize(480, 480);
}

void TestHistoryMediaDocument::activeVideoLayoutAndControlsStrip()
{
    QFETCH(QString, clip);
    QFETCH(QSize, still);
    QFETCH(QSize, active);
    // No thumbnail is passed, so the still size in the table must come from the clip itself.
    HistoryDocument item(document(QStringLiteral("video/mp4"), clip, {}, path(clip)));
    item.setMessage(message(801));
    item.layout(600);
    QCOMPARE(QSize(item.width(), item.height()), still);
    QVERIFY(item.isPlayable());

    const TrackPtr track = playing(item);
    QVERIFY(track);
    QVERIFY(track->hasVideo());
    QVERIFY(!track->isAnimation());
    QVERIFY(item.isVideoActive());
    QVERIFY(item.isVideoPlaying());
    item.layout(600);
    QCOMPARE(QSize(item.width(), item.height()), active);
    // The bottom strip is the controls'; the time is hidden.
    QVERIFY(!item.isTimeVisible());
    QSharedPointer<Link> out;
    // The controls take the bottom 30 pixels. For the wide clip, 338 high, y = 323 and y = 308
    // belong to them and y = 307 is the first row above that opens the item's link again.
    QVERIFY(!item.linkAt(active.width() / 2, active.height() - s(15), out));
    QVERIFY(!item.linkAt(active.width() / 2, active.height() - s(30), out));
    QVERIFY(item.linkAt(active.width() / 2, active.height() - s(30) - 1, out));
    // A track can count as playing before its first picture is decoded; waiting for one keeps the
    // saved image from showing an item without a frame.
    QTRY_VERIFY_WITH_TIMEOUT(!track->currentFrame().isNull(), kWait);
    saveArtifact(painted(item),
                 QStringLiteral("document-video-playing-") + QTest::currentDataTag());

    // Stopping takes effect later, so the state is polled before the checks on the stopped item.
    Player::instance()->stop(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
    QVERIFY(item.isTimeVisible());
    QVERIFY(!item.isVideoActive());
    item.layout(600);
    QCOMPARE(QSize(item.width(), item.height()), still);
    QVERIFY(item.linkAt(still.width() / 2, still.height() - s(15), out));
    item.setMessage(nullptr);
}

void TestHistoryMediaDocument::controlsTakeClicksInItemCoordinates()
{
    HistoryDocument item(
        document(QStringLiteral("video/mp4"), QStringLiteral("wide.mp4"), {}, path("wide.mp4")));
    item.setMessage(message(805));
    item.layout(600);
    const TrackPtr track = playing(item);
    QVERIFY(track);
    item.layout(600);
    QTRY_VERIFY_WITH_TIMEOUT(!track->currentFrame().isNull(), kWait);
    // The message paints its media well inside the view while the pointer
    // events reach the item in its own coordinates.
    const int x = 57;
    const int y = 412;
    // The button's place is given relative to the item, about (12, 323) here. Painted at (57, 412)
    // it appears elsewhere in the view, so an item that mixed up the two systems would miss the
    // click.
    const QPoint playButton(s(12), item.height() - s(15));
    // A full click is the position, the press, the release and then a paint at the far offset, so
    // the second click arrives after the item has been painted away from its origin.
    const auto click = [&](const QPoint& point) {
        item.setCursorPosition(point);
        item.mousePress(point);
        item.mouseRelease(point);
        painted(item, x, y);
    };

    click(playButton);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPaused(), kWait);
    // A paused video stays active and keeps its controls; only isVideoPlaying() turns false.
    QVERIFY(item.isVideoActive());
    QVERIFY(!item.isVideoPlaying());
    click(playButton);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);

    // A click on the strip above the item's own area does nothing.
    item.setCursorPosition(QPoint(s(12), -s(15)));
    item.mousePress(QPoint(s(12), -s(15)));
    item.mouseRelease(QPoint(s(12), -s(15)));
    painted(item, x, y);
    QVERIFY(track->isPlaying());

    Player::instance()->stop(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
    item.setMessage(nullptr);
}

void TestHistoryMediaDocument::stoppedTrackShowsNoTopBar()
{
    HistoryDocument item(
        document(QStringLiteral("video/mp4"), QStringLiteral("wide.mp4"), {}, path("wide.mp4")));
    item.layout(600);
    // Painted before any track exists, so this picture has the bar; the one to compare comes after
    // a track was played and stopped.
    const QImage withBar = painted(item);
    const QPoint below(item.width() / 2, s(40));

    // The pointer is held to the end of the test on purpose: the stopped track must still be alive
    // when the second picture is painted, or the item would count as having no track.
    const TrackPtr track = playing(item);
    QVERIFY(track);
    Player::instance()->stop(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
    item.layout(600);
    const QImage withoutBar = painted(item);
    saveArtifact(withBar, QStringLiteral("document-video-top-bar"));
    saveArtifact(withoutBar, QStringLiteral("document-video-stopped"));
    // The bar darkens the top of the picture only while no track lives.
    const auto rowLightness = [&](const QImage& image) {
        // Sums the third row of pixels, leaving out 12 at each end to stay clear of the rounded
        // corners.
        qint64 sum = 0;
        for (int x = s(12); x < item.width() - s(12); ++x)
            sum += lightness(image.pixelColor(x, s(2)));
        return sum;
    };
    // Whole-number form of "less than three quarters": a sum of 1000 without the bar demands less
    // than 750 with it. The point 40 pixels down lies below the bar and must look alike in both.
    QVERIFY(rowLightness(withBar) * 4 < rowLightness(withoutBar) * 3);
    QVERIFY(near(withBar.pixelColor(below), withoutBar.pixelColor(below), 3));
    QVERIFY(item.isTimeVisible());
}

void TestHistoryMediaDocument::scalingHintWaitsForPreview()
{
    HistoryDocument item(
        document(QStringLiteral("video/mp4"), QStringLiteral("wide.mp4"), {}, path("wide.mp4")));
    const TrackPtr track = playing(item);
    QVERIFY(track);
    QTRY_VERIFY_WITH_TIMEOUT(!track->currentFrame().isNull(), kWait);
    // A spy counts only what is emitted after it is made, so hints sent while playback started
    // don't disturb the counts below.
    QSignalSpy hints(Player::instance(), &Player::setScalingHint);
    item.layout(600);
    const QSize area(item.width(), item.height());
    QCOMPARE(area, QSize(600, 338));
    // While the preview window shows, the new layout waits.
    facade_.previewVisible = true;
    painted(item);
    QCOMPARE(hints.count(), 0);
    // Then the first paint asks for frames of the new size, once.
    facade_.previewVisible = false;
    painted(item);
    QCOMPARE(hints.count(), 1);
    QCOMPARE(hints.at(0).at(0).toSize(), area);
    painted(item);
    QCOMPARE(hints.count(), 1);
}

// A thumbnail of another shape than the video (the sender's, when no picture
// could be read from a damaged file): the picture shows whole, with borders.
void TestHistoryMediaDocument::frameOfAnotherShapeIsNotStretched()
{
    HistoryDocument item(document(QStringLiteral("video/mp4"), QStringLiteral("cut.mp4"),
                                  QSize(90, 90), path("cut.mp4")));
    // The sender's square thumbnail sets the item's shape, since the middle of the clip, where a
    // picture of its own would be read, has been cut off.
    item.layout(600);
    const TrackPtr track = playing(item);
    QVERIFY(track);
    QTRY_VERIFY_WITH_TIMEOUT(!track->currentFrame().isNull(), kWait);
    QSignalSpy hints(Player::instance(), &Player::setScalingHint);
    item.layout(600);
    const QSize area(item.width(), item.height());
    QCOMPARE(area, QSize(480, 480));
    const QImage shown = painted(item);
    saveArtifact(shown, QStringLiteral("document-video-other-shape"));
    QCOMPARE(hints.count(), 1);
    // The hint asks for the video's own shape fitted into the square: 480 * 180 / 320 = 270.
    QCOMPARE(hints.at(0).at(0).toSize(), QSize(480, 270));
    // Bands above and below the 16:9 picture, the picture between them.
    QVERIFY(near(shown.pixelColor(area.width() / 2, s(60)), Qt::black, 3));
    QVERIFY(near(shown.pixelColor(area.width() / 2, area.height() - s(60)), Qt::black, 3));
    QVERIFY(!near(shown.pixelColor(area.width() / 4, area.height() / 2), Qt::black, 40));
    Player::instance()->stop(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
}

void TestHistoryMediaDocument::audioPlayTime()
{
    HistoryDocument item(
        document(QStringLiteral("audio/wav"), QStringLiteral("long.wav"), {}, path("long.wav")));
    item.layout(600);
    // Without a live track, the duration alone.
    QCOMPARE(item.infoText(), QStringLiteral("02:05"));
    const TrackPtr track = playing(item);
    QVERIFY(track);
    QVERIFY(!track->hasVideo());
    QVERIFY(item.isTimeVisible());
    QVERIFY(!item.isVideoActive());
    // The position is in milliseconds, so 75000 reads as 01:15. The seek isn't immediate, hence
    // the polling.
    Player::instance()->setPosition(75000);
    QTRY_COMPARE_WITH_TIMEOUT(item.infoText(), QStringLiteral("01:15 / 02:05"), kWait);
    saveArtifact(painted(item), QStringLiteral("document-audio-playing"));
    // The pause mark sits in the button while it plays.
    const QImage image = painted(item);
    // Cut to the same 40 x 40 as the reference, because sameImage() also answers false for a mere
    // difference in size.
    const QImage button = image.copy(0, 0, s(40), s(40));
    QVERIFY(
        !sameImage(button, buttonWith(crv::gui::icons::kPlayWhite, QColor(46, 125, 106), s(2))));
}

void TestHistoryMediaDocument::trackWithoutFrameKeepsThumbnail()
{
    HistoryDocument item(
        document(QStringLiteral("video/mp4"), QStringLiteral("wide.mp4"), {}, path("wide.mp4")));
    item.layout(600);
    const QPoint probe(item.width() / 4, item.height() / 2);
    const QImage still = painted(item);
    // Makes sure a thumbnail was painted at all; otherwise two blank pictures would match in the
    // comparison with the paused state.
    QVERIFY(!near(still.pixelColor(probe), Qt::white, 10));

    // Paused without any frame: the thumbnail stays.
    const TrackPtr track = item.mediaTrack();
    QVERIFY(track);
    // The state is set on the track directly and the player is never involved, so no frame gets
    // decoded and the item is active with nothing to show.
    track->setState(1);
    QVERIFY(item.isVideoActive());
    QVERIFY(track->currentFrame().isNull());
    const QImage paused = painted(item);
    QVERIFY(near(paused.pixelColor(probe), still.pixelColor(probe), 3));

    // A frame replaces it, with the controls over the bottom strip.
    QImage frame(item.width(), item.height(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0, 200, 0));
    track->setFrameImage(frame);
    const QImage shown = painted(item);
    saveArtifact(shown, QStringLiteral("document-video-paused-controls"));
    QVERIFY(near(shown.pixelColor(probe), QColor(0, 200, 0)));
    // The item wasn't laid out again, so it is still 180 high and the strip starts at y = 150. At
    // y = 152 the green of 200 must be dimmed but still shine through, between 60 and 140; at y =
    // 147 it must be untouched.
    const QColor strip = shown.pixelColor(item.width() / 2, item.height() - s(30) + 2);
    QVERIFY2(strip.green() < 140 && strip.green() > 60, qPrintable(strip.name()));
    QVERIFY(near(shown.pixelColor(item.width() / 2, item.height() - s(30) - 3), QColor(0, 200, 0)));
    track->setState(2);
}

void TestHistoryMediaDocument::fallbackIcons_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<unsigned>("inMessage");
    QTest::addColumn<unsigned>("inOverview");
    using namespace crv::gui::icons;
    QTest::newRow("remote") << false << false << kSvgArrowDown << kSvgArrowDown;
    // The one row where the two views differ: after a failed download the message still offers the
    // download arrow, while the overview shows the mirrored one.
    QTest::newRow("failed download") << false << true << kSvgArrowDown << kArrowDownMirrored;
    QTest::newRow("failed local file") << true << true << kArrowDownMirrored << kArrowDownMirrored;
    QTest::newRow("local file") << true << false << kAttachItemFileIncomingInverse
                                << kAttachItemFileIncomingInverse;
}

void TestHistoryMediaDocument::fallbackIcons()
{
    QFETCH(bool, cached);
    QFETCH(bool, failed);
    QFETCH(unsigned, inMessage);
    QFETCH(unsigned, inOverview);
    RVDocumentMedia* media = document(QStringLiteral("application/pdf"), QStringLiteral("r.pdf"),
                                      {}, cached ? path("report.pdf") : QString());
    // The flag goes on the media object, and the item is expected to report it through hasError().
    media->setFailed(failed);
    HistoryDocument item(media);
    item.layout(600);
    QCOMPARE(item.hasError(), failed);
    const QColor fill(46, 125, 106);
    const QImage row = painted(item);
    QVERIFY(sameImage(row.copy(0, 0, s(40), s(40)), buttonWith(inMessage, fill)));

    QImage overview = canvas(300, 60);
    {
        QPainter painter(&overview);
        item.paintPreview(&painter, 0, 0, 300, 60, false);
    }
    const int side = 60 - 2 * s(5);
    // The overview row has a 50 pixel square, 60 - 2 * 5, starting at (10, 5), and the 40 pixel
    // button is centred in it: x = 10 + 5 = 15, y = 5 + 5 = 10.
    const QRect button(s(10) + (side - s(40)) / 2, s(5) + (side - s(40)) / 2, s(40), s(40));
    QVERIFY(sameImage(overview.copy(button), buttonWith(inOverview, fill)));
    saveArtifact(row, QStringLiteral("document-row-") + QTest::currentDataTag());
}

void TestHistoryMediaDocument::animationDownloadsOnceThenStarts()
{
    const QByteArray bytes = readAll(path("anim.mp4"));
    // Empty bytes would make document() treat the file as not served, and the download would then
    // fail for the wrong reason.
    QVERIFY(!bytes.isEmpty());
    RVDocumentMedia* media = document(QStringLiteral("video/mp4"), QStringLiteral("anim.mp4"),
                                      QSize(64, 48), QString(), bytes, true, 1);
    HistoryDocument item(media);
    item.setMessage(message(802));
    item.layout(600);
    QVERIFY(!media->isDownloaded());
    // Each paint of an animation that isn't there yet may start its download; the request count
    // below proves that repeated paints share one.
    for (int i = 0; i < 5; ++i)
        painted(item);
    // So small a file may already have arrived by now, so either state is accepted.
    QVERIFY(item.isTransferring(0) || media->isDownloaded());
    QTRY_VERIFY_WITH_TIMEOUT(media->isDownloaded(), kWait);
    QCOMPARE(firstPartRequests(quint64(media->id())), 1);

    // Cached: the next paint plays it, its size as the track's value.
    item.layout(600);
    painted(item);
    TrackPtr track = item.mediaTrack();
    QVERIFY(track);
    QVERIFY(track->isAnimation());
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QCOMPARE(track->userData(), packedSize(item.width(), item.height()));
    // An animation keeps its size while it plays.
    QVERIFY(!item.isVideoActive());
    item.layout(600);
    QCOMPARE(QSize(item.width(), item.height()), QSize(s(150), s(150)));
    // Stopped, the player lets go of it, and the item keeps no track alive.
    const QWeakPointer<MediaTrack> weak = track;
    // The test's own pointer has to go first. After that only the player can keep the track alive,
    // and the weak pointer turns null once stopPlayback() has made it let go.
    track.reset();
    item.stopPlayback();
    QTRY_VERIFY_WITH_TIMEOUT(weak.isNull(), kWait);
    QCOMPARE(firstPartRequests(quint64(media->id())), 1);
    item.setMessage(nullptr);
}

void TestHistoryMediaDocument::declaredSizeNotPositive_data()
{
    QTest::addColumn<qint32>("declared");
    QTest::newRow("unknown") << 0;
    QTest::newRow("minus one") << -1;
    // The exact negative of the 200000 bytes served below.
    QTest::newRow("minus the file's size") << -200000;
    QTest::newRow("lowest") << std::numeric_limits<qint32>::min();
}

// A size the server declares below 0 says as little as 0: the file reads as
// of unknown size and downloads whole, over several parts.
void TestHistoryMediaDocument::declaredSizeNotPositive()
{
    QFETCH(qint32, declared);
    // The record is built by hand because document() derives the declared size from the real
    // bytes, and here the two must disagree.
    const quint64 id = ++nextId_;
    QByteArray served(200000, 'd');
    // Neighbouring bytes differ, and the product wraps at 256: i = 37 gives 259, stored as 3.
    for (int i = 0; i < served.size(); ++i)
        served[i] = char(i * 7);
    rig_.api.server().addFile(id, kAccessHash, served);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("sized.bin")));
    const tl::TL_document record(TLlong(id), TLlong(kAccessHash), TLint(1700),
                                 TLstring("application/octet-stream"), TLint(declared),
                                 QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")),
                                 TLint(apitest::kOrganization), attributes,
                                 QSharedPointer<tl::TL_documentTypeFile>::create());
    auto* media = dynamic_cast<RVDocumentMedia*>(rig_.model()->addDocument(record));
    QVERIFY(media);
    HistoryDocument item(media);
    item.setMessage(message(803));
    item.layout(600);
    QCOMPARE(media->size(), 0);
    QCOMPARE(item.infoText(), crv::base::formatFileSize(0));

    // Each data row gets a target of its own, so a file left by an earlier row can't pass for this
    // row's download.
    const QString target = path(QStringLiteral("sized-%1.bin").arg(QTest::currentDataTag()));
    media->download(target);
    // Waiting for failure as well ends the wait early when the download goes wrong; the next check
    // then tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(media->isDownloaded() || media->failed(), kWait);
    QVERIFY(!media->failed());
    QCOMPARE(readAll(target), served);
    item.setMessage(nullptr);
}

void TestHistoryMediaDocument::failedAnimationIsNotFetchedAgain()
{
    // The server has no such file: the download fails.
    RVDocumentMedia* media = document(QStringLiteral("video/mp4"), QStringLiteral("gone.mp4"),
                                      QSize(64, 48), QString(), QByteArray(), true, 1);
    HistoryDocument item(media);
    item.layout(600);
    painted(item);
    QTRY_VERIFY_WITH_TIMEOUT(media->failed() && !media->isDownloading(), kWait);
    // Taken once the download has settled. The test doesn't fix how many requests a failure takes,
    // only that further paints add none.
    const int asked = firstPartRequests(quint64(media->id()));
    QVERIFY(asked >= 1);
    for (int i = 0; i < 3; ++i)
        painted(item);
    QVERIFY(!media->isDownloading());
    QCOMPARE(firstPartRequests(quint64(media->id())), asked);
    // A click still asks again.
    item.link()->onClick();
    // Checked without a wait: the click itself must start the download. The wait after it lets
    // that attempt finish before the test ends.
    QVERIFY(media->isDownloading());
    QTRY_VERIFY_WITH_TIMEOUT(!media->isDownloading(), kWait);
}

void TestHistoryMediaDocument::previewRows()
{
    HistoryDocument file(document(QStringLiteral("application/pdf"), QStringLiteral("plan.pdf"), {},
                                  path("report.pdf")));
    HistoryDocument picture(
        document(QStringLiteral("image/png"), QStringLiteral("shot.png"), QSize(200, 100)));
    QImage rows = canvas(300, 180);
    {
        QPainter painter(&rows);
        file.paintPreview(&painter, 0, 0, 300, 60, false);
        file.paintPreview(&painter, 0, 60, 300, 60, true);
        picture.paintPreview(&painter, 0, 120, 300, 60, false);
    }
    saveArtifact(rows, QStringLiteral("document-overview-rows"));
    const int side = 60 - 2 * s(5);
    // Probes 3 pixels inside the button's left edge, at x = 10 + 5 + 3 = 18, where the fill shows
    // and not the icon in the middle. The rows are centred at 5 + 25 = 30 from their tops.
    const int fillX = s(10) + (side - s(40)) / 2 + 3;
    const int middle = s(5) + side / 2;
    // The green button, lighter under the pointer.
    QVERIFY(near(rows.pixelColor(fillX, middle), QColor(46, 125, 106)));
    const QColor hovered = rows.pixelColor(fillX, 60 + middle);
    QVERIFY(near(hovered, QColor(46, 125, 106).lighter(110)));
    QVERIFY(lightness(hovered) > lightness(QColor(46, 125, 106)));
    // The thumbnail under a dark button.
    QVERIFY(near(rows.pixelColor(s(10) + 1, 120 + middle), kThumbColor));
    QVERIFY(lightness(rows.pixelColor(fillX, 120 + middle)) < lightness(kThumbColor) - 100);
    QCOMPARE(file.infoText(), crv::base::formatFileSize(2048));
    // Texts right of the button: grey ink.
    const int left = s(10) + (side - s(40)) / 2 + s(40) - 1 + 2 * s(5);
    bool ink = false;
    for (int x = left; x < 300 && !ink; ++x)
        for (int y = 0; y < 60 && !ink; ++y)
            ink = lightness(rows.pixelColor(x, y)) < 3 * 200;
    QVERIFY(ink);
}

void TestHistoryMediaDocument::screenshots()
{
    // Compares nothing; it only saves pictures for a person to look at. This item is given an
    // outgoing message, the others have none.
    HistoryDocument file(document(QStringLiteral("application/pdf"), QStringLiteral("plan.pdf"), {},
                                  path("report.pdf")));
    file.setMessage(message(803, true));
    file.layout(600);
    saveArtifact(painted(file, 4, 4), QStringLiteral("document-row-own"));
    HistoryDocument video(
        document(QStringLiteral("video/mp4"), QStringLiteral("wide.mp4"), {}, path("wide.mp4")));
    video.layout(600);
    saveArtifact(painted(video, 4, 4), QStringLiteral("document-video-thumbnail"));
    HistoryDocument image(
        document(QStringLiteral("image/png"), QStringLiteral("shot.png"), QSize(90, 60)));
    image.layout(600);
    saveArtifact(painted(image, 4, 4), QStringLiteral("document-image-small"));
    file.setMessage(nullptr);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
BRIVOLA_GUI_TEST_MAIN(TestHistoryMediaDocument)
#include "tst_historymediadocument.moc"
