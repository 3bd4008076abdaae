// The media preview window over a real context at the loopback test server:
// photos and galleries of a chat whose sizes the server holds as file parts,
// a video made with the ffmpeg program and played by the real player, the
// counter, the edge areas, the closing paths and the painting of the frame.

#include "app/appservicesimpl.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/participants.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/updates/userupdateshandler.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/mediapreviewwindow.h"
#include "gui/windows/uifacadeimpl.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/savedialog.h"
#include "tests/server/filestore.h"
#include "tests/support/httpserver.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/updates/userupdates.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <memory>

using crv::base::HistoryMessage;
using crv::base::RVPhotoMedia;
using crv::gui::MediaPreviewWindow;
using crv::mmedia::Player;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using TrackPtr = QSharedPointer<crv::mmedia::MediaTrack>;
using SizeList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>;

namespace {

// The upper limit in milliseconds for waits that poll; a condition that comes true earlier ends
// its wait at once.
constexpr int kWait = 20000;
// Files are stored at the server under this hash and the file locations name the same one, so both
// sides refer to the same file.
constexpr quint64 kAccessHash = 0x6611;
// The kind of media list, as given to showMedia() and addMediaId(). Videos are listed with the
// photos under 0, and the GIF case uses 9. badInputOpensNothing expects 1 and 10 to be refused.
constexpr int kPhotos = 0;
constexpr int kGifs = 9;
// The fill of each picture made by jpeg(). Finding it at the middle of the window shows that the
// photo is painted there with nothing over it.
const QColor kPhotoColor(20, 40, 160);
const QColor kBackdrop(16, 16, 16);

// A file that does not open gives an empty array, the same as an empty file, so initTestCase
// checks the contents after reading.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One flat colour keeps its value through JPEG compression and scaling, apart from small rounding,
// so a single pixel is enough to recognise the picture.
QByteArray jpeg(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kPhotoColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

// Compares channel by channel, and one channel too far off is enough to fail. With a tolerance of
// 8, (28, 40, 160) still matches (20, 40, 160) while (29, 40, 160) does not.
bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The eight bytes of a 64-bit number with the lowest first, to be searched for in a request body:
// 0x6611 becomes 11 66 and six zero bytes.
QByteArray littleEndian(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// grab() paints the widget before it returns. Some cases drop the image and call this just to make
// a paint happen at that point.
QImage render(QWidget* widget)
{
    return widget->grab().toImage();
}

}  // namespace

// The servers, the sound and the sample files live for the whole class, while init() and cleanup()
// renew the history rig and the window around each case and each data row. Message ids may
// therefore repeat between cases, but the file ids run on.
class TestMediaPreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timingDefaults();
    void badInputOpensNothing_data();
    void badInputOpensNothing();
    void photoSizes_data();
    void photoSizes();
    void counterAsksForMoreMedia();
    void stepPastTheLastEntryIsClamped();
    void firstPhotoWithEverythingLoaded();
    void galleryStepsInsideFirst();
    void closingPaths_data();
    void closingPaths();
    void progressRing_data();
    void progressRing();
    void hiddenAreaPaintsNothingAndTakesNoClick();
    void senderButtonOpensProfile();
    void menuSetsProfilePhoto();
    void menuSavesImage();
    void keysStayWithThePreview_data();
    void keysStayWithThePreview();
    void videoPlaysThroughItsLink();
    void rotatedVideoShowsUpright();
    void gifDownloadsAndPlaysByItself();
    void deletedItemIsLetGo();
    void editedAwayMediaIsLetGo_data();
    void editedAwayMediaIsLetGo();
    void otherDeletedEntriesRecount();
    void arrivedEntryRecounts_data();
    void arrivedEntryRecounts();
    void facadeShowsAndReportsThePreview();

private:
    // Stores the bytes at the server under a new id and returns it for a file location. The file
    // is there before any message can name it.
    quint64 serve(const QByteArray& bytes)
    {
        const quint64 id = ++nextId_;
        rig_.api.server().addFile(id, kAccessHash, bytes);
        return id;
    }
    // Describes a size that has to be fetched from the server. A negative `declared` means the
    // real byte count, while 0 is passed on as it is and stands for an unknown total. With
    // `served` false the id is used up but no file is stored, so the download does not complete.
    QSharedPointer<tl::TLPhotoSize> remoteSize(const QString& letter, const QSize& size,
                                               qint32 declared = -1, bool served = true)
    {
        const QByteArray bytes = jpeg(size);
        const quint64 id = served ? serve(bytes) : ++nextId_;
        return QSharedPointer<tl::TL_photoSize>::create(
            TLstring(letter),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(id), TLint(apitest::kOrganization),
                                                        TLlong(kAccessHash)),
            TLint(size.width()), TLint(size.height()),
            TLint(declared >= 0 ? declared : qint32(bytes.size())));
    }
    // The picture's bytes travel inside the object itself. Its location gets a new id, but no file
    // is stored under it.
    QSharedPointer<tl::TLPhotoSize> cachedSize(const QString& letter, const QSize& size)
    {
        return QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring(letter),
            QSharedPointer<tl::TL_fileLocation>::create(
                TLlong(++nextId_), TLint(apitest::kOrganization), TLlong(kAccessHash)),
            TLint(size.width()), TLint(size.height()), TLstring(jpeg(size).toStdString()));
    }
    // A small cached "s" size and a served "x" size of the given size.
    QSharedPointer<tl::TL_photo> photo(const QSize& size, qint32 declared = -1, bool served = true)
    {
        // The small size can be drawn at once from its own bytes while the large one is still on
        // its way; progressRing relies on that.
        SizeList sizes;
        sizes.append(cachedSize(QStringLiteral("s"), QSize(40, 30)));
        sizes.append(remoteSize(QStringLiteral("x"), size, declared, served));
        return QSharedPointer<tl::TL_photo>::create(
            TLlong(++nextId_), TLlong(kAccessHash), TLint(1700), TLstring(QString()),
            QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
    }
    // Makes an item from a friend's plain message and puts the given media into it. With `listed`
    // the id also joins the photo list, which the counter and the arrows go by. Returns null when
    // the history makes some other kind of item.
    HistoryMessage* place(qint32 id, const QSharedPointer<tl::TLMessageMedia>& media,
                          bool listed = true)
    {
        auto* message = dynamic_cast<HistoryMessage*>(
            rig_.history->createMessage(histrig::message(histrig::kFriend, id)));
        if (!message)
            return nullptr;
        // The media goes in before the id is listed, so the list does not name a message that has
        // yet to get it.
        message->setMedia(media);
        if (listed)
            rig_.history->addMediaId(kPhotos, id);
        return message;
    }
    // A video of `name` that the server holds and the client has not downloaded.
    QSharedPointer<tl::TL_messageMediaDocument> videoMedia(const QString& name)
    {
        // The length of 4 and the size of 640 x 360 agree with the clip made in initTestCase.
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeVideo>::create(
            TLint(4), TLint(640), TLint(360)));
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name)));
        // The thumbnail is an empty size, so the message brings no preview picture of its own.
        return QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                TLlong(serve(video_)), TLlong(kAccessHash), TLint(1700), TLstring("video/mp4"),
                TLint(qint32(video_.size())),
                QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
                QSharedPointer<tl::TL_documentTypeFile>::create()));
    }
    HistoryMessage* photoMessage(qint32 id, const QSize& size = QSize(300, 200))
    {
        return place(id, QSharedPointer<tl::TL_messageMediaPhoto>::create(photo(size)));
    }
    // All photos belong to one message, and one id joins the list. A gallery of three therefore
    // counts as one entry in "Photo 2 of 3".
    HistoryMessage* galleryMessage(qint32 id, int count)
    {
        auto gallery = QSharedPointer<tl::TL_messageMediaPhotoGallery>::create();
        for (int i = 0; i < count; ++i)
            gallery->photos.append(photo(QSize(300, 200)));
        return place(id, gallery);
    }
    // A gallery keeps its items in a list and a single photo has that list empty, so the index
    // matters for galleries alone. An index out of range gives null, as does a message without
    // media.
    static RVPhotoMedia* photoOf(HistoryMessage* message, int index = 0)
    {
        if (!message || !message->media())
            return nullptr;
        const QList<crv::base::RVMediaData*>& list = message->media()->mediaDataList();
        if (!list.isEmpty())
            return dynamic_cast<RVPhotoMedia*>(list.value(index));
        return dynamic_cast<RVPhotoMedia*>(message->media()->mediaData());
    }
    // The index -1 stands for a message that is no gallery. It is raised to 0 just for finding the
    // media and goes on to the window unchanged.
    bool show(HistoryMessage* message, int galleryIndex = -1)
    {
        RVPhotoMedia* media = photoOf(message, std::max(galleryIndex, 0));
        window_->showMedia(kPhotos, media, message, galleryIndex);
        return window_->isVisible();
    }
    // The number grows over time, so a case notes it before its own step and looks for the
    // difference.
    int mediaRequests() const
    {
        return int(rig_.requests(tl::conversation::TLPGetMedia::kTypeId).size());
    }
    // The pointer comes from elsewhere, so that the window sees it move.
    void click(const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseMove(window_.get(), point + QPoint(1, 1));
        QTest::mouseMove(window_.get(), point);
        QTest::mouseClick(window_.get(), button, {}, point);
    }

    // Declared first and so destroyed last, after the members that may still use files below it.
    QTemporaryDir dir_;
    testsupport::PulseRig pulse_;
    histrig::Rig rig_;
    guitest::RecordingFacade facade_;
    std::unique_ptr<MediaPreviewWindow> window_;
    QByteArray video_;
    QByteArray gif_;
    testsupport::HttpServer http_;
    // Files and photos share this one counter, and it is not reset between cases. A file kept from
    // an earlier case cannot be taken for a new one, as the ids differ.
    quint64 nextId_ = 0xb100;
};

void TestMediaPreview::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Set before anything below starts, so that stored data goes into the temporary folder, which
    // is removed with the test object.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    // The sound server and its output are set up before the media code is initialised, so that it
    // finds them.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());

    using namespace testsupport;
    // Without the program the whole class fails here instead of leaving out the video cases
    // quietly.
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    const QString video = dir_.filePath(QStringLiteral("clip.mp4"));
    // With sound: a silent clip would play as an animation.
    QVERIFY(makeMedia(testPicture(QStringLiteral("640x360"), 4) + testTone(4) + h264() +
                          QStringList{"-c:a", "aac", "-shortest"},
                      video));
    video_ = readAll(video);
    QVERIFY(!video_.isEmpty());
    const QString gif = dir_.filePath(QStringLiteral("loop.gif"));
    QVERIFY(makeMedia(testPicture(QStringLiteral("128x96"), 2.0, 10), gif));
    gif_ = readAll(gif);
    // Both GIF signatures, GIF87a and GIF89a, begin with these four bytes, so this shows that a
    // real GIF was written.
    QVERIFY(gif_.startsWith("GIF8"));
    // Requests to the loopback server must go straight there, also on a machine with a proxy set.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(http_.listen(QHostAddress::LocalHost));
    // The handler captures its own copy of the array, so it does not depend on this object.
    const QByteArray body = gif_;
    // The answer is the same for each address below this path, so the two GIF sizes of
    // gifDownloadsAndPlaysByItself give one and the same file.
    http_.route(QStringLiteral("/gif/"), [body](const testsupport::HttpRequest&) {
        testsupport::HttpResponse r;
        r.contentType = "image/gif";
        r.body = body;
        return r;
    });

    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    crv::base::installMediaTrackModel();
    // Calls to the facade are recorded from here on, and cleanupTestCase registers the usual test
    // facade again, because this one is a member and goes with the object.
    crv::UiFacade::registerImplementation(&facade_);
    // Longer than the 500 ms slide, so that a slide in is seen to finish.
    MediaPreviewWindow::timings().controlsHideMs = 800;
}

void TestMediaPreview::init()
{
    rig_.begin();
    QVERIFY(rig_.context()->dataCache()->initialize());
    // The recorder serves the whole class, so it is emptied here; otherwise
    // senderButtonOpensProfile could find a call from an earlier case.
    facade_.clear();
    // Each case gets a new window, made after the rig has begun, so nothing shown earlier can
    // answer its checks.
    window_ = std::make_unique<MediaPreviewWindow>();
}

void TestMediaPreview::cleanup()
{
    // The window goes first, since it shows items that belong to the rig's history, which ends
    // last.
    window_.reset();
    // Playing ends some time after the call, so the next line waits until no video is left before
    // the rig is taken down.
    Player::instance()->stop(TrackPtr());
    QTRY_VERIFY_WITH_TIMEOUT(!Player::instance()->isPlayingVideo(), kWait);
    rig_.end();
}

void TestMediaPreview::cleanupTestCase()
{
    crv::UiFacade::registerImplementation(guitest::facade());
}

void TestMediaPreview::timingDefaults()
{
    // A new Timings object is looked at here, because the shared one was set to 800 in
    // initTestCase.
    QCOMPARE(MediaPreviewWindow::Timings().controlsHideMs, 1000);
}

void TestMediaPreview::badInputOpensNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withMedia");
    QTest::newRow("kind 1") << 1 << true;
    QTest::newRow("kind 10") << 10 << true;
    QTest::newRow("null media") << 0 << false;
}

void TestMediaPreview::badInputOpensNothing()
{
    QFETCH(int, kind);
    QFETCH(bool, withMedia);
    HistoryMessage* message = photoMessage(101);
    // The message itself is a good one in each row, so it is the kind or the null media that keeps
    // the window shut. The id -1 means that no message is shown.
    window_->showMedia(kind, withMedia ? photoOf(message) : nullptr, message, -1);
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->messageId(), -1);
}

void TestMediaPreview::photoSizes_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("tiny: at least 100 x 100") << QSize(60, 40) << QSize(100, 100);
    QTest::newRow("small: its own size") << QSize(300, 200) << QSize(300, 200);
    // The invalid size marks a photo with no fixed result: it depends on the screen, so the case
    // checks the limits and the aspect instead.
    QTest::newRow("big: between the arrows") << QSize(4000, 3000) << QSize();
}

void TestMediaPreview::photoSizes()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, shown);
    HistoryMessage* message = photoMessage(111, photo);
    QVERIFY(show(message));
    QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(window_->geometry(), screen->geometry());
    const QRect rect = window_->photoRect();
    if (shown.isValid()) {
        QCOMPARE(rect.size(), shown);
    } else {
        // The photo has to stay clear of both edge areas, and its 4000 x 3000 shape must survive:
        // 800 x 600 gives 1.333, well inside the 0.02 allowed.
        QVERIFY(rect.left() > window_->previousArea().rect.right());
        QVERIFY(rect.right() < window_->nextArea().rect.left());
        QVERIFY(qAbs(double(rect.width()) / rect.height() - 4.0 / 3.0) < 0.02);
    }
    // The expected place follows integer rounding on both sides. For a photo 300 wide in a window
    // 1920 wide it is 959 - 149 = 810.
    QCOMPARE(rect.topLeft(), QPoint((window_->width() - 1) / 2 - (rect.width() - 1) / 2,
                                    (window_->height() - 1) / 2 - (rect.height() - 1) / 2));
    QTRY_VERIFY_WITH_TIMEOUT(window_->fullPhoto() && window_->fullPhoto()->isLoaded(), kWait);
    // The full size replaces the thumbnail: its own aspect inside the rectangle.
    const auto fitted = [this, &rect] {
        // One side must touch the rectangle and the other stay within it. In the 100 x 100
        // rectangle the 60 x 40 photo is thus expected scaled up until a side reaches 100.
        const QSize size = window_->preparedPixmap().size();
        return size.width() <= rect.width() && size.height() <= rect.height() &&
               (size.width() == rect.width() || size.height() == rect.height());
    };
    QTRY_VERIFY_WITH_TIMEOUT(window_->fullPhoto()->isLoaded() && fitted(), kWait);
    // Once the ring has caught up with the loaded bytes the photo is bare.
    QTRY_VERIFY_WITH_TIMEOUT(near(render(window_.get()).pixelColor(rect.center()), kPhotoColor, 8),
                             kWait);
    guitest::saveScreenshot(
        window_.get(),
        QStringLiteral("mediapreview_photo_%1x%2").arg(photo.width()).arg(photo.height()));
}

void TestMediaPreview::counterAsksForMoreMedia()
{
    HistoryMessage* shown = nullptr;
    // Eight photos with the third one shown: the position counts from 0 and is 2, while the title
    // counts from 1 and says 3.
    for (qint32 id = 121; id <= 128; ++id) {
        HistoryMessage* message = photoMessage(id);
        if (id == 123)
            shown = message;
    }
    // Taken before the window opens, so that the request caused by showing the photo is the one
    // counted below.
    const int asked = mediaRequests();
    QVERIFY(show(shown));
    QCOMPARE(window_->title(), QStringLiteral("Photo 3 of 8"));
    QCOMPARE(window_->position(), 2);
    QVERIFY(rig_.waitRequests(tl::conversation::TLPGetMedia::kTypeId, asked + 1));
    const auto requests = rig_.requests(tl::conversation::TLPGetMedia::kTypeId);
    // The wait above ends at the first new request; this line makes sure there has been no second
    // one by then.
    QCOMPARE(requests.size(), asked + 1);
    QCOMPARE(requests.last().limit, 15);
    // The answer completes the list; the counter is unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(rig_.history->isMediaLoaded(kPhotos), kWait);
    QCOMPARE(window_->title(), QStringLiteral("Photo 3 of 8"));
    QCOMPARE(window_->senderButton()->text(), QStringLiteral("Friend Last"));
    QVERIFY(window_->dateButton()->text().contains(QStringLiteral(" at ")));
    window_->showNext();
    QCOMPARE(window_->messageId(), 124);
    QCOMPARE(window_->title(), QStringLiteral("Photo 4 of 8"));
    guitest::saveScreenshot(window_.get(), QStringLiteral("mediapreview_counter"));
}

void TestMediaPreview::stepPastTheLastEntryIsClamped()
{
    for (qint32 id = 131; id <= 134; ++id)
        photoMessage(id);
    HistoryMessage* last = photoMessage(135);
    // The list is declared complete, so the counts below rest on the five photos placed here.
    rig_.history->setMediaLoaded(kPhotos, true);
    QVERIFY(show(last));
    QCOMPARE(window_->title(), QStringLiteral("Photo 5 of 5"));
    // The shown message leaves the list: the next step goes to the newest
    // entry and the counter stays inside the list.
    rig_.history->removeMediaId(135);
    // The window still stands at the fifth place while the list now has four entries. Stepping on
    // must end at the last of them, message 134, and not beyond the list.
    window_->showNext();
    QCOMPARE(window_->messageId(), 134);
    QCOMPARE(window_->title(), QStringLiteral("Photo 4 of 4"));
}

void TestMediaPreview::firstPhotoWithEverythingLoaded()
{
    HistoryMessage* first = photoMessage(141);
    photoMessage(142);
    rig_.history->setMediaLoaded(kPhotos, true);
    QVERIFY(show(first));
    // Nothing comes before the first photo and nothing older is to be loaded, so the left arrow is
    // gone.
    QVERIFY(!window_->previousArea().visible);
    QVERIFY(window_->nextArea().visible);
    // The key follows the same rule as the arrow: with nothing before the photo it neither moves
    // nor closes the preview.
    QTest::keyClick(window_.get(), Qt::Key_Left);
    QCOMPARE(window_->messageId(), 141);
    QCOMPARE(window_->title(), QStringLiteral("Photo 1 of 2"));
    QTest::keyClick(window_.get(), Qt::Key_Right);
    QCOMPARE(window_->messageId(), 142);
    QVERIFY(window_->previousArea().visible);
    QVERIFY(!window_->nextArea().visible);

    // Older media still to come: the arrow stays on the first one.
    window_->closePreview();
    // With the list no longer complete there may be older photos. The left arrow is therefore
    // expected although the first known photo is shown.
    rig_.history->setMediaLoaded(kPhotos, false);
    QVERIFY(show(first));
    QVERIFY(window_->previousArea().visible);
}

void TestMediaPreview::galleryStepsInsideFirst()
{
    photoMessage(151);
    HistoryMessage* gallery = galleryMessage(152, 3);
    photoMessage(153);
    QVERIFY(show(gallery, 0));
    QCOMPARE(window_->title(), QStringLiteral("Photo 2 of 3"));
    QCOMPARE(window_->photoMedia(), photoOf(gallery, 0));
    // The right key goes through the photos of the gallery before it leaves the message. The
    // message and the title stay the same and just the index moves.
    for (int index = 1; index <= 2; ++index) {
        QTest::keyClick(window_.get(), Qt::Key_Right);
        QCOMPARE(window_->messageId(), 152);
        QCOMPARE(window_->galleryIndex(), index);
        QCOMPARE(window_->photoMedia(), photoOf(gallery, index));
        QCOMPARE(window_->title(), QStringLiteral("Photo 2 of 3"));
    }
    // The last photo of the gallery still has a right arrow, because message 153 comes after it.
    QVERIFY(window_->nextArea().visible);
    QTest::keyClick(window_.get(), Qt::Key_Right);
    QCOMPARE(window_->messageId(), 153);
    // Message 153 holds a single photo, so the index returns to -1.
    QCOMPARE(window_->galleryIndex(), -1);
    QCOMPARE(window_->title(), QStringLiteral("Photo 3 of 3"));
    // Back into the gallery at its last photo.
    QTest::keyClick(window_.get(), Qt::Key_Left);
    QCOMPARE(window_->messageId(), 152);
    // Going back enters the gallery from its end, at index 2 of 0 to 2, so the steps are the exact
    // reverse of the way forward.
    QCOMPARE(window_->galleryIndex(), 2);
    QCOMPARE(window_->title(), QStringLiteral("Photo 2 of 3"));
    guitest::saveScreenshot(window_.get(), QStringLiteral("mediapreview_gallery"));
}

void TestMediaPreview::closingPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("escape") << "escape";
    QTest::newRow("close area") << "close";
    QTest::newRow("backdrop") << "backdrop";
    QTest::newRow("photo") << "photo";
}

void TestMediaPreview::closingPaths()
{
    QFETCH(QString, path);
    HistoryMessage* message = photoMessage(161);
    QVERIFY(show(message));
    // The rows differ in the key or the place that is hit. The backdrop is hit five pixels below
    // the top edge at half the width, which is off the centred photo.
    if (path == QLatin1String("escape"))
        QTest::keyClick(window_.get(), Qt::Key_Escape);
    else if (path == QLatin1String("close"))
        click(window_->closeArea().rect.center());
    else if (path == QLatin1String("backdrop"))
        click(QPoint(window_->width() / 2, 5));
    else
        click(window_->photoRect().center());
    QVERIFY(!window_->isVisible());
    // Closing does more than hide the window: the message, the title and the full photo are let go
    // as well.
    QCOMPARE(window_->messageId(), -1);
    QVERIFY(window_->title().isEmpty());
    QVERIFY(!window_->fullPhoto());
}

void TestMediaPreview::progressRing_data()
{
    QTest::addColumn<int>("declared");
    QTest::addColumn<float>("share");
    // Nothing of the file arrives, so the real share would be 0; the ring keeps a minimum of 5 %
    // to stay visible.
    QTest::newRow("2 MB: the 5 % floor") << 2 * 1024 * 1024 << 0.05f;
    // A declared size of 0 gives nothing to divide by, and a fixed share of 20 % is shown instead.
    QTest::newRow("unknown total: 20 %") << 0 << 0.2f;
}

void TestMediaPreview::progressRing()
{
    QFETCH(int, declared);
    QFETCH(float, share);
    // The full size is never served: it stays loading while painted.
    HistoryMessage* message = place(171, QSharedPointer<tl::TL_messageMediaPhoto>::create(
                                             photo(QSize(400, 300), declared, false)));
    QVERIFY(show(message));
    // Both conditions are needed for the picture below: the large size is still loading, and the
    // small cached one is already prepared for drawing.
    QVERIFY(window_->fullPhoto()->isLoading());
    QVERIFY(!window_->preparedPixmap().isNull());
    QCOMPARE(window_->photoProgressShare(), share);
    const QImage image = render(window_.get());
    // The ring runs clockwise from three o'clock on a radius of the
    // indicator size less the pen.
    const QPoint centre = window_->photoRect().center();
    // The y axis points down, so growing angles run clockwise: 0 degrees lies 45 pixels to the
    // right of the centre and 90 degrees 45 pixels below it.
    const auto ringPoint = [&centre](double degrees) {
        const double radius = 45.0;
        return QPoint(centre.x() + qRound(radius * qCos(qDegreesToRadians(degrees))),
                      centre.y() + qRound(radius * qSin(qDegreesToRadians(degrees))));
    };
    const QColor ring(248, 248, 248);
    // A share of 5 % covers 18 degrees and 20 % covers 72. The point at 9 degrees lies on the ring
    // in both rows, the one at 40 in the second row alone, and the one at 180 in neither.
    QVERIFY(near(image.pixelColor(ringPoint(9)), ring, 40));
    QCOMPARE(near(image.pixelColor(ringPoint(40)), ring, 40), share > 0.1f);
    QVERIFY(!near(image.pixelColor(ringPoint(180)), ring, 40));
}

void TestMediaPreview::hiddenAreaPaintsNothingAndTakesNoClick()
{
    HistoryMessage* first = photoMessage(181);
    photoMessage(182);
    // The first photo of a complete list has no left arrow, which makes the left area the hidden
    // one.
    rig_.history->setMediaLoaded(kPhotos, true);
    QVERIFY(show(first));
    QVERIFY(!window_->previousArea().visible);
    const QRect area = window_->previousArea().rect;
    QTest::mouseMove(window_.get(), area.center());
    // The area notices the pointer even while hidden, but it does not become active by that. Paint
    // and click have to go by isActive() and not by the hover alone.
    QTRY_VERIFY_WITH_TIMEOUT(window_->previousArea().hovered, kWait);
    QVERIFY(!window_->previousArea().isActive());
    const QImage image = render(window_.get());
    // The reference colour comes from the same picture, near the top edge, so the comparison below
    // can be exact.
    const QColor backdrop = image.pixelColor(QPoint(window_->width() / 2, 5));
    for (const QPoint& point : {area.center(), area.topLeft() + QPoint(2, 2),
                                area.center() + QPoint(0, area.height() / 4)})
        QCOMPARE(image.pixelColor(point), backdrop);
    // A click there is a click on the backdrop.
    click(area.center());
    QVERIFY(!window_->isVisible());
}

void TestMediaPreview::senderButtonOpensProfile()
{
    HistoryMessage* message = photoMessage(191);
    QVERIFY(show(message));
    crv::gui::TextButton* sender = window_->senderButton();
    QVERIFY(sender->isVisible());
    // The event goes straight to the button and not through the window's click() helper.
    QTest::mouseClick(sender, Qt::LeftButton, {}, sender->rect().center());
    QVERIFY(!window_->isVisible());
    bool opened = false;
    // The recorded call is found by the beginning of its text, so its arguments do not matter
    // here. If it is missing, the failure message lists the calls that were made.
    for (const QString& call : facade_.calls)
        opened = opened || call.startsWith(QStringLiteral("showPeerInfo"));
    QVERIFY2(opened, qPrintable(facade_.calls.join(QLatin1Char('\n'))));
}

void TestMediaPreview::menuSetsProfilePhoto()
{
    HistoryMessage* message = photoMessage(195);
    QVERIFY(show(message));
    // The release goes to the menu, which takes the mouse.
    QTest::mousePress(window_.get(), Qt::RightButton, {}, window_->photoRect().center());
    // The press alone opens the menu, so it is there at once without waiting for the release.
    crv::gui::ContextMenu* menu = window_->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Save Image As.."));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Set As Profile Photo.."));
    // The right click opens the menu and leaves the preview open.
    QVERIFY(window_->isVisible());
    RVPhotoMedia* media = photoOf(message);
    // The signal is emitted by hand, which runs the item's handler without needing the pointer
    // over the menu.
    menu->actions().at(1)->toggled(true);
    const quint32 method = tl::photos::TLPEditProfilePhoto::kTypeId;
    // Goes through the items at the server anew on each call, so the wait below can poll it until
    // the request has arrived.
    const auto edits = [this, method] {
        QList<QByteArray> out;
        for (const testserver::ClientItem& item : rig_.api.server().items())
            if (item.methodId == method)
                out.append(item.body);
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(edits().size(), 1, kWait);
    const QByteArray body = edits().constFirst();
    // The request must name this very photo, so its id and its access hash are looked for in the
    // byte order in which they are sent.
    QVERIFY(body.contains(littleEndian(quint64(media->id()))));
    QVERIFY(body.contains(littleEndian(quint64(media->accessHash()))));
    // Deleting the menu must also clear the window's own pointer to it, or the window would go on
    // with a menu that is gone.
    delete menu;
    QVERIFY(!window_->contextMenu());
    // Lets go of the button for the tests that follow.
    QTest::mouseRelease(window_.get(), Qt::RightButton, {}, QPoint(window_->width() / 2, 5));
}

void TestMediaPreview::menuSavesImage()
{
    HistoryMessage* message = photoMessage(197);
    QVERIFY(show(message));
    // The full photo has to be there first, because the saved file is compared with its bytes
    // further down.
    QTRY_VERIFY_WITH_TIMEOUT(window_->fullPhoto() && window_->fullPhoto()->isLoaded(), kWait);
    // The application's real file dialogs.
    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    // The services live on this function's stack. The guard is declared after them and so runs
    // before they are destroyed, also when a check fails and returns early.
    const auto unregister = qScopeGuard([] { crv::AppServices::registerImplementation(nullptr); });
    const QString folder = dir_.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/chosen.jpg");
    QString proposed;
    // The next save dialog is answered with the folder and a name.
    QTimer* timer =
        guitest::answerSaveDialog(this, folder, QStringLiteral("chosen.jpg"), &proposed);
    // The timer may be gone by the end of the case. The guarded pointer is null then, and deleting
    // null does nothing.
    const QPointer<QTimer> answering = timer;
    const auto stopAnswering = qScopeGuard([answering] { delete answering.data(); });

    QTest::mousePress(window_.get(), Qt::RightButton, {}, window_->photoRect().center());
    // The menu goes by itself once the dialog takes the focus.
    const QPointer<crv::gui::ContextMenu> menu = window_->contextMenu();
    QVERIFY(menu);
    menu->actions().at(0)->toggled(true);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kWait);
    // The name offered by the dialog is checked apart from the chosen one, which the test supplies
    // itself.
    QVERIFY2(proposed.endsWith(QStringLiteral(".jpg")), qPrintable(proposed));
    // The file holds the downloaded bytes unchanged, so the photo is written as it came and not
    // compressed a second time.
    QCOMPARE(readAll(path), window_->fullPhoto()->data());
    // The preview stays open above the other windows.
    QVERIFY(window_->isVisible());
    // Null when the menu has already closed by itself, in which case nothing is deleted.
    delete menu.data();
    QTest::mouseRelease(window_.get(), Qt::RightButton, {}, QPoint(window_->width() / 2, 5));
}

void TestMediaPreview::keysStayWithThePreview_data()
{
    // What takes the focus while the preview is shown or after it closed,
    // and whether the preview takes it back.
    QTest::addColumn<QString>("taker");
    // The preview wins the focus back from an ordinary window it covers, but leaves it to a modal
    // dialog and asks for nothing once it is closed.
    QTest::addColumn<bool>("reclaimed");
    QTest::newRow("covered window") << "covered" << true;
    QTest::newRow("modal dialog") << "modal" << false;
    QTest::newRow("after closing") << "closed" << false;
}

void TestMediaPreview::keysStayWithThePreview()
{
    QFETCH(QString, taker);
    QFETCH(bool, reclaimed);
    // The main window under the preview, as after a dialog the window
    // manager gives it the focus.
    QWidget covered;
    covered.resize(300, 200);
    QVERIFY(guitest::showAndExpose(&covered));
    HistoryMessage* message = photoMessage(231);
    QVERIFY(show(message));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window_->windowHandle(), kWait);

    // The activations the preview asked for when it opened come in first.
    QCoreApplication::processEvents();
    // Set up after the opening has settled, so that the recorded changes belong to the window that
    // takes the focus below.
    QSignalSpy changes(qGuiApp, &QGuiApplication::focusWindowChanged);
    QDialog dialog(&covered);
    dialog.resize(200, 100);
    QWidget* target = &covered;
    if (taker == QLatin1String("modal")) {
        dialog.setModal(true);
        target = &dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    } else if (taker == QLatin1String("closed")) {
        // The preview is closed before the other window asks for the focus, so a reclaim seen
        // later would come from a preview that is no longer shown.
        window_->closePreview();
    }
    target->activateWindow();
    // The record is searched instead of the present focus, as the preview may have taken it back
    // before a poll could see it. This proves that the other window really had it for a moment.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(changes.cbegin(), changes.cend(),
                                         [target](const QList<QVariant>& args) {
                                             return args.at(0).value<QWindow*>() ==
                                                    target->windowHandle();
                                         }),
                             kWait);
    if (reclaimed) {
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window_->windowHandle(), kWait);
        QVERIFY(window_->isActiveWindow());
    } else {
        // The preview answers the change at once, so one more turn shows it.
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::focusWindow(), target->windowHandle());
    }
    window_->closePreview();
}

void TestMediaPreview::videoPlaysThroughItsLink()
{
    const quint64 fileId = serve(video_);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeVideo>::create(TLint(4), TLint(640), TLint(360)));
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("clip.mp4")));
    auto media =
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            TLlong(fileId), TLlong(kAccessHash), TLint(1700), TLstring("video/mp4"),
            TLint(qint32(video_.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create()));
    HistoryMessage* message = place(201, media);
    QVERIFY(message && message->media());
    auto* document = dynamic_cast<crv::base::RVDocumentMedia*>(message->media()->mediaData());
    QVERIFY(document && document->kind() == crv::base::RVDocumentMedia::Video);
    // The file is fetched before the preview opens, so that the click below plays the video and
    // has no download to start.
    rig_.context()->saveDocument(document, QString());
    QTRY_VERIFY_WITH_TIMEOUT(document->isDownloaded(), kWait);

    window_->showMedia(kPhotos, document, message, -1);
    QVERIFY(window_->isVisible());
    QVERIFY(window_->isVideo());
    QCOMPARE(window_->title(), QStringLiteral("clip.mp4 (Video 1 of 1)"));
    // The first frame of the file stands in until it plays.
    QVERIFY(window_->thumbnail());
    // The message carries an empty thumbnail, so a width of 640 can just come from the video file.
    QCOMPARE(window_->thumbnail()->width(), 640);
    const QRect rect = window_->mediaRect();
    QVERIFY(!rect.isEmpty());
    QVERIFY(rect.left() > window_->previousArea().rect.right());

    // A left click on the video activates its link: the player plays it.
    click(rect.center());
    // The track is asked for after the click, which is what starts the playing.
    const TrackPtr track = message->media()->mediaTrack();
    QVERIFY(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QVERIFY(window_->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window_->frameImage().isNull(), kWait);
    QCOMPARE(window_->frameImage().size(), window_->mediaRect().size());
    // One size has been used so far, so the scaler was set up once; the number should grow with
    // new sizes and not with frames.
    QCOMPARE(window_->scalingHints(), 1);
    guitest::saveScreenshot(window_.get(), QStringLiteral("mediapreview_video"));

    // The mouse rests: the controls slide out by the edge area's size.
    const int m = std::min(window_->width() / 10, window_->height() / 10);
    QTRY_VERIFY_WITH_TIMEOUT(window_->slideOffset() == m && window_->isSlideFinished(), kWait);
    // Without the arrows the video grows: a new size, one more hint.
    QTRY_COMPARE_WITH_TIMEOUT(window_->frameImage().size(), window_->mediaRect().size(), kWait);
    // Read once the slide has ended and the frame has its new size, so the larger picture has been
    // counted by now.
    const int hints = window_->scalingHints();
    QVERIFY(hints >= 2);
    // A resize while it plays, the controls out of sight: a new frame
    // image, one hint for the size.
    const int before = window_->scalingHints();
    window_->setGeometry(window_->geometry().adjusted(0, 0, -100, -60));
    // The size is taken after the window has shrunk, and the frame image is then waited for until
    // it follows.
    const QSize wanted = window_->mediaRect().size();
    QTRY_COMPARE_WITH_TIMEOUT(window_->frameImage().size(), wanted, kWait);
    // Playing has to go on by more than 200 before the hints are read, so that further frames had
    // their chance to add one by mistake.
    const qint64 at = track->position();
    QTRY_VERIFY_WITH_TIMEOUT(track->position() > at + 200, kWait);
    QCOMPARE(window_->scalingHints(), before + 1);

    // A new frame while paused: the frame image holds exactly what one smooth
    // draw of the frame over its whole size gives.
    Player::instance()->pause();
    // While paused the player does not put its own next frame over the ones that are set by hand
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(track->isPaused(), kWait);
    // A copy of its own, because the marks painted below must not touch the picture held by the
    // track.
    QImage frame = track->currentFrame().copy();
    QVERIFY(!frame.isNull());
    {
        QPainter mark(&frame);
        // The mark covers a corner and not a whole side, so a frame that is mirrored, turned or
        // shifted would not match.
        mark.fillRect(QRect(0, 0, frame.width() / 3, frame.height() / 2), QColor(250, 20, 90));
    }
    track->setFrameImage(frame);
    // The paint is what makes the window scale the new frame; its frame image is compared
    // afterwards.
    render(window_.get());
    QImage expected(window_->mediaRect().size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(expected.rect(), frame);
    }
    // An exact comparison of all pixels and of the format, which is why the expected picture is
    // built as RGB32.
    QVERIFY(window_->frameImage() == expected);

    // A move brings them back.
    QTest::mouseMove(window_.get(), rect.center() + QPoint(3, 3));
    QTRY_VERIFY_WITH_TIMEOUT(window_->slideOffset() == 0 && window_->isSlideFinished(), kWait);

    // With the frame inside the window, the paint shows the pixels of the
    // frame image where the frame lies, and the frame's colours there.
    {
        QPainter mark(&frame);
        mark.fillRect(QRect(0, frame.height() / 2, frame.width(), frame.height() / 2),
                      QColor(20, 200, 60));
    }
    track->setFrameImage(frame);
    const QImage shown = render(window_.get());
    const QRect area = window_->mediaRect();
    // If the frame reached beyond the window, the cut-out below would take in pixels that were not
    // painted.
    QVERIFY(QRect(QPoint(), window_->size()).contains(area));
    QCOMPARE(window_->frameImage().size(), area.size());
    // Above the control bar.
    const QRect upperRows(0, 0, area.width(), area.height() * 2 / 3);
    // The rows are cut from the window at the frame's place and from the frame image at its own
    // origin. The grab is converted first, as pictures of different formats do not compare equal.
    QVERIFY(
        shown.copy(upperRows.translated(area.topLeft())).convertToFormat(QImage::Format_RGB32) ==
        window_->frameImage().copy(upperRows));
    // Three fifths of the height lies in the lower half, which was just painted green, and still
    // above the cut at two thirds.
    QVERIFY(
        near(shown.pixelColor(area.left() + area.width() / 2, area.top() + area.height() * 3 / 5),
             QColor(20, 200, 60), 8));
    // The same through the window's own surface, which the frame is copied
    // into while it is scaled.
    {
        // The upper half gets another colour, so the window's surface cannot pass with what the
        // last frame left on it.
        QPainter mark(&frame);
        mark.fillRect(QRect(0, 0, frame.width(), frame.height() / 2), QColor(240, 220, 30));
    }
    track->setFrameImage(frame);
    // repaint() paints before it returns, whereas update() would just queue a paint and the
    // surface could be read too early.
    window_->repaint();
    const QImage surface = window_->screen()->grabWindow(window_->winId()).toImage();
    // The sizes agree when one pixel of the window is one pixel of the screen, and the cut-outs
    // below count on that as well.
    QCOMPARE(surface.size(), window_->size());
    QVERIFY(
        surface.copy(upperRows.translated(area.topLeft())).convertToFormat(QImage::Format_RGB32) ==
        window_->frameImage().copy(upperRows));
    QVERIFY(near(surface.pixelColor(area.left() + area.width() / 2, area.top() + area.height() / 4),
                 QColor(240, 220, 30), 8));
    // A paint of part of the window with a new frame changes nothing outside
    // that part.
    {
        QPainter mark(&frame);
        mark.fillRect(frame.rect(), QColor(200, 40, 160));
    }
    track->setFrameImage(frame);
    QImage partial(window_->size(), QImage::Format_ARGB32_Premultiplied);
    // A colour that the paint does not use, so that any pixel written outside the region stands
    // out.
    const QColor untouched(1, 2, 3);
    partial.fill(untouched);
    const QRect upper(area.left(), area.top(), area.width(), area.height() / 2);
    // The region is painted at its own top left corner, so the points of the picture have the same
    // coordinates as in the window.
    window_->render(&partial, upper.topLeft(), QRegion(upper));
    QVERIFY(near(partial.pixelColor(upper.center()), QColor(200, 40, 160), 8));
    // One point lies near the lower edge of the frame and the other four pixels below the painted
    // half. A frame copied as a whole would change both.
    for (const QPoint& outside : {QPoint(area.center().x(), area.bottom() - 2),
                                  QPoint(area.left() + 2, upper.bottom() + 4)})
        QCOMPARE(partial.pixelColor(outside), untouched);

    window_->closePreview();
    // Closing also ends the paused track; that happens after the call returns, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
}

void TestMediaPreview::rotatedVideoShowsUpright()
{
    // Stored as 320 x 180, left half red and right half blue, with a turn
    // of 90 degrees in its display matrix: upright it stands 180 x 320,
    // red at the top.
    using namespace testsupport;
    const QString path = dir_.filePath(QStringLiteral("turned.mp4"));
    QVERIFY(makeMedia(QStringList{"-f", "lavfi", "-i",
                                  "color=c=blue:s=320x180:r=25:d=4,drawbox=x=0:y=0:w=160:h=180:"
                                  "color=red:t=fill"} +
                          testTone(4) + h264() + QStringList{"-c:a", "aac", "-shortest"},
                      path));
    // The turn is written into the finished file, so the pictures stay stored lying down and it is
    // up to the player to turn them.
    QVERIFY(setMp4DisplayRotation90(path));
    const QByteArray bytes = readAll(path);
    const quint64 fileId = serve(bytes);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    // The message states the stored size of 320 x 180, so the upright shape below has to come from
    // the file.
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeVideo>::create(TLint(4), TLint(320), TLint(180)));
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("turned.mp4")));
    HistoryMessage* message = place(
        205,
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            TLlong(fileId), TLlong(kAccessHash), TLint(1700), TLstring("video/mp4"),
            TLint(qint32(bytes.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create())));
    QVERIFY(message && message->media());
    auto* document = dynamic_cast<crv::base::RVDocumentMedia*>(message->media()->mediaData());
    QVERIFY(document);
    rig_.context()->saveDocument(document, QString());
    QTRY_VERIFY_WITH_TIMEOUT(document->isDownloaded(), kWait);

    window_->showMedia(kPhotos, document, message, -1);
    QVERIFY(window_->isVisible());
    // The first frame of the file, upright.
    QVERIFY(window_->thumbnail());
    // Width and height have changed places compared with the stored 320 x 180.
    QCOMPARE(window_->thumbnail()->width(), 180);
    QCOMPARE(window_->thumbnail()->height(), 320);
    const QRect rect = window_->mediaRect();
    QVERIFY(rect.height() > rect.width());

    click(rect.center());
    const TrackPtr track = message->media()->mediaTrack();
    QVERIFY(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->frameImage().isNull(), kWait);
    const QImage frame = window_->frameImage();
    QVERIFY(frame.height() > frame.width());
    // The samples lie at one eighth and seven eighths of the height, far from the border between
    // the colours. A turn the wrong way would exchange red and blue.
    const QColor top = frame.pixelColor(frame.width() / 2, frame.height() / 8);
    const QColor bottom = frame.pixelColor(frame.width() / 2, frame.height() * 7 / 8);
    // The wide tolerance of 48 leaves room for what video compression does to pure colours.
    QVERIFY2(near(top, QColor(Qt::red), 48), qPrintable(top.name()));
    QVERIFY2(near(bottom, QColor(Qt::blue), 48), qPrintable(bottom.name()));
    guitest::saveScreenshot(window_.get(), QStringLiteral("mediapreview_rotated_video"));

    window_->closePreview();
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped(), kWait);
}

// A shown item deleted under the window.
void TestMediaPreview::deletedItemIsLetGo()
{
    // A video not downloaded yet: the window draws its file card from the
    // message's media.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeVideo>::create(TLint(4), TLint(640), TLint(360)));
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("gone.mp4")));
    auto media =
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            TLlong(serve(video_)), TLlong(kAccessHash), TLint(1700), TLstring("video/mp4"),
            TLint(qint32(video_.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create()));
    HistoryMessage* message = place(231, media);
    QVERIFY(message && message->media());
    window_->showMedia(kPhotos, message->media()->mediaData(), message, -1);
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->document(), message->media());
    // A paint with the item in place, so that whatever the window keeps from drawing it is there
    // before the deletion.
    render(window_.get());

    // The other side deletes it: its media goes, the window stays open
    // with nothing to show until it is closed.
    QVERIFY(!window_->title().isEmpty());
    // The title and the sender are seen to be filled first, as otherwise finding them empty later
    // would prove nothing.
    QVERIFY(!window_->senderButton()->text().isEmpty());
    // No event loop runs between this call and the checks, so the window has to let go during the
    // deletion and not in a later turn.
    rig_.context()->model()->deleteMessage({rig_.history->peerId(), 231});
    QVERIFY(!message->media());
    QVERIFY(!window_->document());
    // Without an item the media takes no room, yet the window stays visible and waits for the user
    // to close it.
    QVERIFY(window_->mediaRect().isEmpty());
    QVERIFY(window_->isVisible());
    // Nothing of the gone message stays: no counter, sender, date or arrows.
    QCOMPARE(window_->title(), QString());
    QCOMPARE(window_->senderButton()->text(), QString());
    QCOMPARE(window_->dateButton()->text(), QString());
    QVERIFY(!window_->previousArea().visible);
    QVERIFY(!window_->nextArea().visible);
    // A page of the chat's media that comes afterwards brings no counter.
    window_->onHistoryMediaLoaded(rig_.history, kPhotos);
    QCOMPARE(window_->title(), QString());
    const QImage shot = render(window_.get());
    // The middle, where the file card was, shows the plain backdrop again.
    QVERIFY(near(shot.pixelColor(window_->width() / 2, window_->height() / 2), kBackdrop));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
}

// The other side edits the shown video's message so that its media goes or
// another item takes its place: the window lets go of the old item at once,
// before anything draws or lays out again, and the message stays shown
// without a counter naming the video.
void TestMediaPreview::editedAwayMediaIsLetGo_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("kept");
    QTest::newRow("media emptied") << QStringLiteral("empty") << false;
    // Media of another kind takes the place of the video, so the window has to let go here just as
    // when the media is emptied.
    QTest::newRow("keyboard in its place") << QStringLiteral("keyboard") << false;
    // An edit that brings a photo leaves the video as it was.
    QTest::newRow("photo") << QStringLiteral("photo") << true;
}

void TestMediaPreview::editedAwayMediaIsLetGo()
{
    QFETCH(QString, edit);
    QFETCH(bool, kept);
    HistoryMessage* message = place(232, videoMedia(QStringLiteral("edited.mp4")));
    QVERIFY(message && message->media());
    // A second entry makes the counter say "1 of 2", and deleting it further down changes the list
    // without touching the shown message.
    QVERIFY(photoMessage(234));
    window_->showMedia(kPhotos, message->media()->mediaData(), message, -1);
    QVERIFY(window_->isVisible());
    // Kept to compare addresses. In the rows where the edit removes the media this pointer is not
    // followed afterwards.
    crv::base::HistoryMedia* shown = message->media();
    QCOMPARE(window_->document(), shown);
    render(window_.get());
    const QString sender = window_->senderButton()->text();
    QVERIFY(!sender.isEmpty());
    QCOMPARE(window_->title(), QStringLiteral("edited.mp4 (Video 1 of 2)"));
    // Mid-slide, so that the slide's next step lays the window out again.
    window_->onMouseUnmovedTimeout();
    // The slide must still be under way, or the layout that follows the edit would not be tested.
    QVERIFY(!window_->isSlideFinished());

    QSharedPointer<tl::TLMessageMedia> media;
    if (edit == QLatin1String("empty")) {
        media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    } else if (edit == QLatin1String("keyboard")) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> buttons;
        buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
            TLint(1), TLstring(QStringLiteral("Yes")), TLstring()));
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
        rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
        media = QSharedPointer<tl::TL_messageMediaKeyboard>::create(
            QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
    } else {
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(photo(QSize(300, 200)));
    }
    auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
    update->organizationId_ = TLint(apitest::kOrganization);
    update->peer = QSharedPointer<tl::TL_peerUser>::create(TLint(histrig::kFriend));
    update->messageId = TLint(232);
    update->newText = QSharedPointer<tl::messages::TL_richText>::create(
        TLstring(QStringLiteral("Changed")),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>());
    update->newMedia = media;
    // The edit is applied in this call and checked straight after it, before a queued paint or a
    // slide step can run.
    rig_.context()->userUpdatesHandler()->applyUpdate(update);
    QCOMPARE(message->media() == shown, kept);
    QCOMPARE(window_->document(), kept ? shown : nullptr);
    // The message stays the shown one even when its media has gone, so its sender remains on the
    // window.
    QCOMPARE(window_->messageId(), 232);
    QVERIFY(window_->isVisible());
    if (!kept)
        QVERIFY(window_->mediaRect().isEmpty());
    // The counter names no video that went, also once the list changes.
    QCOMPARE(window_->title(), kept ? QStringLiteral("edited.mp4 (Video 1 of 2)") : QString());
    // A change of the list makes the counter be worked out again. With the video kept it goes from
    // "1 of 2" to "1 of 1"; without it the title has to stay empty.
    rig_.context()->model()->deleteMessage({rig_.history->peerId(), 234});
    const QString title = kept ? QStringLiteral("edited.mp4 (Video 1 of 1)") : QString();
    QCOMPARE(window_->title(), title);

    // The slide, the queued updates, a resize and the paints run over what
    // is left.
    QTRY_VERIFY_WITH_TIMEOUT(window_->isSlideFinished(), kWait);
    // A new width brings one more layout, now without the old item in two of the rows.
    window_->resize(window_->width() - 20, window_->height());
    QCOMPARE(window_->document(), kept ? shown : nullptr);
    QCOMPARE(window_->senderButton()->text(), sender);
    QCOMPARE(window_->title(), title);
    const QImage shot = render(window_.get());
    if (!kept)
        QVERIFY(near(shot.pixelColor(window_->width() / 2, window_->height() / 2), kBackdrop));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
}

// Other photos of the chat deleted while one is shown: the counter and the
// arrows follow the list that is left, and the shown photo stays.
void TestMediaPreview::otherDeletedEntriesRecount()
{
    photoMessage(241);
    HistoryMessage* middle = photoMessage(242);
    photoMessage(243);
    rig_.history->setMediaLoaded(kPhotos, true);
    QVERIFY(show(middle));
    QCOMPARE(window_->title(), QStringLiteral("Photo 2 of 3"));
    QVERIFY(window_->previousArea().visible);
    QVERIFY(window_->nextArea().visible);

    // An entry before the shown one goes, so photo 242 moves from "2 of 3" to "1 of 2" and loses
    // its left arrow.
    rig_.context()->model()->deleteMessage({rig_.history->peerId(), 241});
    QCOMPARE(window_->messageId(), 242);
    QCOMPARE(window_->title(), QStringLiteral("Photo 1 of 2"));
    QVERIFY(!window_->previousArea().visible);
    QVERIFY(window_->nextArea().visible);

    // An entry after it goes, so its own place stays 1, the total falls to 1 and the right arrow
    // disappears.
    rig_.context()->model()->deleteMessage({rig_.history->peerId(), 243});
    QCOMPARE(window_->title(), QStringLiteral("Photo 1 of 1"));
    QVERIFY(!window_->previousArea().visible);
    QVERIFY(!window_->nextArea().visible);
    // Through both deletions the window keeps the same photo object and not a new one for the same
    // message.
    QCOMPARE(window_->photoMedia(), photoOf(middle, 0));
    QVERIFY(!window_->senderButton()->text().isEmpty());
}

void TestMediaPreview::arrivedEntryRecounts_data()
{
    QTest::addColumn<int>("bottomLoaded");
    QTest::addColumn<bool>("chatShown");  // a live message already placed
    QTest::newRow("first placed message") << 1 << false;
    QTest::newRow("after placed messages") << 1 << true;
    QTest::newRow("history away from its end") << 0 << false;
}

// A photo that arrives while the last one is shown joins the list: the
// counter counts it and the right arrow leads to it, whether the arrival
// starts the chat's items, joins those already shown or is not placed.
void TestMediaPreview::arrivedEntryRecounts()
{
    QFETCH(int, bottomLoaded);
    QFETCH(bool, chatShown);
    // Set before anything arrives, since it decides whether a new message finds the end of the
    // history loaded.
    rig_.history->setBottomLoaded(bottomLoaded);
    if (chatShown)
        QVERIFY(rig_.history->addMessage(histrig::message(histrig::kFriend, 250), false));
    photoMessage(251);
    HistoryMessage* last = photoMessage(252);
    rig_.history->setMediaLoaded(kPhotos, true);
    QVERIFY(show(last));
    QCOMPARE(window_->title(), QStringLiteral("Photo 2 of 2"));
    // No right arrow at first, so seeing it later is owed to the arrival.
    QVERIFY(!window_->nextArea().visible);
    // What the chat reported so far reaches the window before the arrival.
    QCoreApplication::processEvents();

    // The message is written to bytes and read back as one from the server would be. The array has
    // to outlive the stream that reads from it.
    const QByteArray bytes = histrig::messageBytes(histrig::kFriend, 253, false, 0, true);
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    QVERIFY(rig_.history->addMessage(tl::TLMessage::create(in), false));
    // The window hears of the arrival through the event loop, hence the wait. Just the total
    // grows, from 2 to 3, as the new photo comes after the shown one.
    QTRY_COMPARE_WITH_TIMEOUT(window_->title(), QStringLiteral("Photo 2 of 3"), kWait);
    QVERIFY(window_->nextArea().visible);
    QCOMPARE(window_->messageId(), 252);

    // The arrow has to work and not just be visible: a click on it leads to the message that has
    // just arrived.
    click(window_->nextArea().rect.center());
    QCOMPARE(window_->messageId(), 253);
    QCOMPARE(window_->title(), QStringLiteral("Photo 3 of 3"));
}

// A GIF of the chat: the file comes from the web, the preview takes its
// first frame and then plays it by itself, without the track control.
void TestMediaPreview::gifDownloadsAndPlaysByItself()
{
    const QString id = QStringLiteral("loop");
    const QString base = http_.baseUrl() + QStringLiteral("/gif/") + id;
    // Two sizes with addresses of their own are offered. Both addresses return the same 128 x 96
    // file, so the checks do not depend on which one is taken.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
    for (const auto& [type, suffix, w, h] :
         {std::tuple{"m", "-m", 64, 48}, std::tuple{"x", "-x", 128, 96}})
        sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
            TLstring(QString::fromLatin1(type)),
            TLstring(base + QLatin1String(suffix) + QStringLiteral(".gif")),
            TLstring(base + QLatin1String(suffix) + QStringLiteral("-g.gif")),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(0), TLint(0), TLlong(0)), TLlong(0),
            TLint(w), TLint(h)));
    HistoryMessage* message = place(
        221, QSharedPointer<tl::TL_messageMediaGiphy>::create(TLstring(id), TLBool(false), sizes),
        false);
    QVERIFY(message && message->media());
    QCOMPARE(message->media()->type(), crv::base::HistoryMedia::Giphy);
    // place() adds to the photo list and was told not to, so the id is put into the GIF list here.
    rig_.history->addMediaId(kGifs, 221);
    crv::base::RVMediaData* file = message->media()->mediaData();
    // The file must be missing at first, or the download by the window would not be seen.
    QVERIFY(file && !file->isDownloaded());

    window_->showMedia(kGifs, file, message, -1);
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->gif(), message->media());
    QVERIFY(!window_->document());
    QCOMPARE(window_->title(), QStringLiteral("Giphy GIF 1 of 1"));
    // Not in the cache yet: the window fetches it.
    QTRY_VERIFY_WITH_TIMEOUT(file->isDownloaded(), kWait);
    // The file really came over the web server and not from something stored earlier.
    QVERIFY(!http_.requests().isEmpty());

    // Once there, its first frame sizes the media and the GIF plays.
    QTRY_COMPARE_WITH_TIMEOUT(window_->thumbnail() ? window_->thumbnail()->width() : 0, 128, kWait);
    const TrackPtr track = message->media()->mediaTrack();
    QVERIFY(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->frameImage().isNull(), kWait);
    const QRect rect = window_->mediaRect();
    // Animated: kept at its own size, not fitted to the screen.
    QCOMPARE(rect.width(), 128);
    // The file is 96 high and the media area has a minimum of 100 on each side, so the height is
    // raised while the width of 128 stays.
    QCOMPARE(rect.height(), 100);
    QCOMPARE(window_->frameImage().size(), rect.size());
    QCOMPARE(window_->frameImage().format(), QImage::Format_ARGB32_Premultiplied);
    // More than two further frames are waited for, which shows that the GIF is running and not
    // standing at its first picture.
    const quint64 shown = track->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > shown + 2, kWait);

    // The frame is what the window shows there, and no control covers it:
    // the frame image read right after the paint is the one it drew.
    const QImage shot = render(window_.get());
    // Copied before the event loop can run again, as the next frame would change the picture under
    // the comparison.
    const QImage frame = window_->frameImage().copy();
    // The middle, a point 25 pixels above the lower edge and one near the corner. A track control
    // laid over the lower part would change the second one.
    for (const QPoint& at : {QPoint(rect.width() / 2, rect.height() / 2),
                             QPoint(rect.width() / 2, rect.height() - 25), QPoint(8, 8)}) {
        const QColor drawn = shot.pixelColor(rect.topLeft() + at);
        // The frame has to be opaque at these points, otherwise the backdrop would show through
        // and the colours could not be compared.
        QCOMPARE(frame.pixelColor(at).alpha(), 255);
        QVERIFY2(near(drawn, frame.pixelColor(at), 8), qPrintable(drawn.name()));
    }
    guitest::saveScreenshot(window_.get(), QStringLiteral("mediapreview_gif"));

    // Closing stops the animation.
    crv::mmedia::GifPlayWorker* worker = Player::instance()->gifWorker();
    // The worker must hold the track now, so that its absence after the closing means something.
    QVERIFY(worker && worker->isPlaying(track));
    window_->closePreview();
    QTRY_VERIFY_WITH_TIMEOUT(!worker->isPlaying(track), kWait);
    Player::instance()->stopGif();
}

void TestMediaPreview::facadeShowsAndReportsThePreview()
{
    HistoryMessage* message = photoMessage(211);
    // The real facade is taken here and not the recording one, since it is the one that makes and
    // owns the preview window.
    crv::UiFacadeImpl* facade = crv::UiFacadeImpl::instance();
    QVERIFY(!facade->isMediaPreviewVisible());
    facade->showMediaPreview(photoOf(message));
    // A guarded pointer, so that the deletion by destroyWindows() can be seen at the end.
    QPointer<MediaPreviewWindow> preview = facade->mediaPreviewWindow();
    QVERIFY(preview);
    QVERIFY(facade->isMediaPreviewVisible());
    QCOMPARE(preview->geometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
    // A single photo: no list, no counter, no arrows.
    QVERIFY(preview->title().isEmpty());
    QVERIFY(!preview->previousArea().visible && !preview->nextArea().visible);
    QCOMPARE(preview->photoMedia(), photoOf(message));
    preview->closePreview();
    QVERIFY(!facade->isMediaPreviewVisible());
    // Reused, then deleted with the facade's windows.
    facade->showMediaPreview(0, photoOf(message), message, -1);
    // The second call shows its photo in the same window, this time with a list and a message.
    QCOMPARE(facade->mediaPreviewWindow(), preview.data());
    QCOMPARE(preview->messageId(), 211);
    facade->destroyWindows();
    QVERIFY(!preview);
    QVERIFY(!facade->isMediaPreviewVisible());
    // The instance is deleted within the case, after its windows, so it is not left over for
    // anything that runs later.
    crv::UiFacadeImpl::deleteInstance();
}

BRIVOLA_GUI_TEST_MAIN(TestMediaPreview)
#include "tst_mediapreview.moc"
