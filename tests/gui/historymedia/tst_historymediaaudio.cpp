// The voice message and GIF items of a message, driven directly: laid out
// at a width, painted into images at scale 1, hit-tested and played on the
// real player over a private sound server. Media come from a real context;
// their bytes are cached or served by the loopback test server's file store.

#include "base/history/historymedia.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/audiomedia.h"
#include "base/model/giphymedia.h"
#include "base/model/photo.h"
#include "config/appsettings.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/core/durationtext.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/text/textlink.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/historymedia/mediaimages.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/filestore.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messagemedia.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>

#include <cmath>
#include <memory>

using crv::base::HistoryAudio;
using crv::base::HistoryGiphy;
using crv::base::HistoryMedia;
using crv::base::Link;
using crv::base::RVAudioMedia;
using crv::base::RVGiphyMedia;
using crv::gui::style;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using TrackPtr = QSharedPointer<MediaTrack>;
namespace icons = crv::gui::icons;

namespace {

using namespace mediaimages;

// Milliseconds for the QTRY waits. They return as soon as their condition holds, so it is a
// failing run that spends the whole 20 seconds.
constexpr int kWait = 20000;
// Used both for the files put at the test server and for the media that refer to them, so the two
// sides of a download agree.
constexpr quint64 kAccessHash = 0x6677;
// The colours ffmpeg is asked for in initTestCase. Painted frames are compared with them at a
// tolerance of 40, not exactly.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// A file that cannot be opened reads as empty, so a caller has to look at the contents to notice
// it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the icon of the slot is drawn centred in the square, moved right
// by `shift`: nearly every opaque pixel of the icon is there.
bool showsIcon(const QImage& image, const QRect& square, unsigned slot, int shift = 0)
{
    const crv::gui::RVPixmap* icon = style.pixmap(slot);
    // A missing icon counts as not shown, so a test that expects it fails instead of dereferencing
    // null.
    if (!icon || icon->isNull())
        return false;
    const QImage glyph = icon->pixmap().toImage();
    // The same centring as an icon in a button, in whole pixels: a 16 pixel icon in a 40 pixel
    // square at 0 starts at (40 - 16) / 2 = 12, or at 14 with a shift of 2.
    const int left = square.left() + (square.width() - icon->width()) / 2 + shift;
    const int top = square.top() + (square.height() - icon->height()) / 2;
    int opaque = 0;
    int matching = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor pixel = glyph.pixelColor(x, y);
            // Translucent edge pixels blend with whatever lies below them, so their painted colour
            // cannot be compared with the icon's own.
            if (pixel.alpha() < 255)
                continue;
            ++opaque;
            if (near(image.pixelColor(left + x, top + y), pixel, 12))
                ++matching;
        }
    }
    // An icon with ten or fewer opaque pixels proves nothing and is refused. Otherwise nine tenths
    // have to match, rounded down: of 101 opaque pixels, 90 are enough.
    return opaque > 10 && matching >= opaque * 9 / 10;
}

bool anyNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 8)
{
    // Clipping keeps pixelColor inside the image. A rectangle wholly outside gives a null QRect,
    // whose bottom is above its top, so the loops do not run and the answer is false. QRect's
    // bottom and right are inclusive, hence the <= below.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

QImage preview(HistoryMedia& item, const QSize& size, bool hovered)
{
    // The item is painted from the origin, so coordinates inside the row or tile are also
    // coordinates of the image.
    QImage image = canvas(size.width(), size.height());
    QPainter painter(&image);
    item.paintPreview(&painter, 0, 0, size.width(), size.height(), hovered);
    return image;
}

// Restores the download preferences on scope exit.
class Settings {
public:
    // The copy is taken in the initialiser, before the body changes the setting; the other way
    // round the old value would be lost.
    explicit Settings(bool autoAudio) : saved_(crv::config::appSettings())
    {
        crv::config::appSettings().setAutoAudioDownload(autoAudio);
    }
    // Puts back the audio flag alone. It also undoes later changes to that flag within the scope,
    // such as the one in manualVoiceStartsNothing; a test that alters another preference has to
    // restore it itself.
    ~Settings() { crv::config::appSettings().setAutoAudioDownload(saved_.autoAudioDownload()); }

private:
    crv::config::AppSettings saved_;
};

// Gives the voice message a title longer than any width used here.
class LongTitle final : public QTranslator {
public:
    // A QTranslator with nothing loaded reports itself empty, and installTranslator then returns
    // false, which longTitleIsCapped checks.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "History" && QByteArray(source) == "Voice message")
            return QStringLiteral("A voice message with a title far too long for one line");
        // A null string tells Qt that this translator has no entry, so other texts fall through to
        // the next translator or to the source text.
        return {};
    }
};

}  // namespace

// Most tests follow one path: a helper adds a media object to the rig's model, an item is built on
// it, given a message where needed, laid out and then painted, and the pixels, the media's state
// and the server's request record are checked. Painting is not passive here: it is what starts
// downloads and GIF animations, so the number and order of paints matter. The generated media and
// the sound server last for the whole run, while init and cleanup put a fresh rig session around
// each test and each data row.
class TestHistoryMediaAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void voiceLayout_data();
    void voiceLayout();
    void longTitleIsCapped();
    void voiceLinkAt_data();
    void voiceLinkAt();
    void voiceWithoutTrack_data();
    void voiceWithoutTrack();
    void manualVoiceStartsNothing();
    void repeatedPaintsDownloadVoiceOnce();
    void voiceTrackOutlivesItem();
    void voicePreview_data();
    void voicePreview();

    void gifLayout_data();
    void gifLayout();
    void gifLinkCoversTheItem();
    void gifStartsFromPaintAndStops();
    void repeatedPaintsDownloadGifOnce();
    void failedGifShowsRetryArrow();
    void gifPreview();
    void gifThumbnailAtFractionalRatio();

private:
    crv::base::HistoryBaseMessage* message(qint32 id, bool outgoing = false)
    {
        return rig_.history->createMessage(histrig::message(histrig::kFriend, id, outgoing));
    }
    crv::DataCache* cache() const { return rig_.context()->dataCache(); }
    // A voice message of the model; cached in the audio store or served.
    RVAudioMedia* voice(qint32 duration, bool cached, bool served = false)
    {
        // A fresh id for each voice message, so neither the store nor the server's record holds
        // anything for it from an earlier test.
        const quint64 id = ++nextId_;
        if (served)
            rig_.api.server().addFile(id, kAccessHash, tone_);
        // The duration is what the metadata declares. Every voice message carries the same tone
        // bytes, so voice(75, true) reads 01:15 whatever the length of the tone.
        RVAudioMedia* media = rig_.model()->addAudio(
            tl::TL_audio(TLlong(id), TLlong(kAccessHash), TLint(1700), TLint(duration),
                         TLstring("audio/wav"), TLint(qint32(tone_.size())), TLint(2)));
        // The bytes go to the store after the model has accepted the media; a null result is
        // passed on to the caller.
        if (cached && media)
            cache()->putAudio(id, tone_);
        return media;
    }
    // A message GIF with one large size; the file of `fileId` at the server
    // when served. No web addresses: its sources are the store and the
    // server.
    RVGiphyMedia* gif(const QSize& size, quint64 fileId, qint64 fileSize)
    {
        // The dimensions and the byte count are declared, not read from a file, so gifLayout can
        // describe a GIF of any shape, even 0 x 0, with no bytes behind it.
        RVGiphyMedia::ResourceSizes sizes;
        sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
            TLstring("x"), TLstring(""), TLstring(""),
            QSharedPointer<tl::TL_fileLocation>::create(
                TLlong(fileId), TLint(apitest::kOrganization), TLlong(kAccessHash)),
            TLlong(quint64(fileSize)), TLint(size.width()), TLint(size.height())));
        // The name takes a number of its own from the counter, so a GIF made with ++nextId_ as its
        // file uses up two values.
        const std::string name = "gif-" + std::to_string(++nextId_);
        return rig_.model()->addGiphy(
            tl::TL_messageMediaGiphy(TLstring(name), TLBool(false), sizes));
    }
    // A GIF whose bytes are in the store, loaded from there.
    RVGiphyMedia* cachedGif(const QByteArray& bytes, const QSize& size)
    {
        // The media comes first because the store is keyed by the id it has in the model. Its file
        // id is not registered at the server, which leaves the store as the source of the bytes.
        RVGiphyMedia* media = gif(size, ++nextId_, bytes.size());
        if (!media || !cache()->putGiphy(quint64(media->id()), bytes))
            return nullptr;
        // There is no wait between download() and the check: cached bytes have to be taken over
        // within the call. Otherwise the helper returns null and the calling test fails.
        media->download(QString());
        return media->isDownloaded() ? media : nullptr;
    }
    // Every request for the first part, a second download's included; the
    // session's resends of one request are not counted.
    int requestsFor(quint64 fileId)
    {
        // Counting the part at offset 0 alone makes this a number of downloads, not of parts: a
        // file fetched once in three parts gives 1.
        int count = 0;
        for (const testserver::FilePartRecord& part : rig_.api.server().fileParts())
            if (part.fileId == fileId && part.offset == 0 && !part.repeat)
                ++count;
        return count;
    }
    // Tested for null before its first use in gifStartsFromPaintAndStops, as cleanup does with the
    // same pointer.
    static crv::mmedia::GifPlayWorker* gifs() { return Player::instance()->gifWorker(); }

    // Members are destroyed in reverse order, so the rig and the sound server are gone before this
    // directory, which holds the storage root, is removed.
    QTemporaryDir dir_;
    testsupport::PulseRig pulse_;
    histrig::Rig rig_;
    QByteArray tone_;
    QByteArray wideGif_;
    QByteArray smallGif_;
    // Incremented before use, so the first id is 0x9101. Qt Test runs all tests on one object and
    // nothing resets the counter, which keeps ids distinct across the run.
    quint64 nextId_ = 0x9100;
};

// When a check fails here, Qt Test skips the test functions. The order counts: the storage root is
// set before the rig starts, and the sound server has its speaker before the audio device is
// opened.
void TestHistoryMediaAudio::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());

    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    const QString tone = dir_.filePath(QStringLiteral("tone.wav"));
    const QString wide = dir_.filePath(QStringLiteral("wide.gif"));
    const QString small = dir_.filePath(QStringLiteral("small.gif"));
    QVERIFY(makeMedia(testTone(3), tone));
    // Red first, then blue: the thumbnail is red, the later frames blue.
    QVERIFY(makeMedia(
        {"-f", "lavfi", "-i", "color=c=red:s=500x200:r=10:d=0.3", "-f", "lavfi", "-i",
         "color=c=blue:s=500x200:r=10:d=2", "-filter_complex", "[0][1]concat=n=2:v=1:a=0"},
        wide));
    // At 10 frames a second, 0.3 s gives three red frames. The wide GIF starts with the same three
    // and goes on with 20 blue ones, so its colour tells whether the animation has advanced.
    QVERIFY(makeMedia({"-f", "lavfi", "-i", "color=c=red:s=50x50:r=10:d=0.3"}, small));
    tone_ = readAll(tone);
    wideGif_ = readAll(wide);
    smallGif_ = readAll(small);
    // GIF8 begins both GIF signatures, GIF87a and GIF89a. An empty result from readAll fails here
    // too.
    QVERIFY(wideGif_.startsWith("GIF8") && smallGif_.startsWith("GIF8"));

    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    crv::base::installMediaTrackModel();
    // The tests mix scaled lengths such as s(40) with plain pixel positions such as (20, 20); the
    // two agree at a scale of exactly 1.
    QCOMPARE(style.scale, 1.0);
    // Checked up front because showsIcon cannot tell an icon that was not loaded from one that was
    // not drawn.
    QVERIFY(!style.pixmap(icons::kPlayWhite)->isNull());
}

// Runs before each data row as well. The cache belongs to the rig's context, so the session has to
// begin before the cache is initialised.
void TestHistoryMediaAudio::init()
{
    rig_.begin();
    QVERIFY(cache()->initialize());
}

// Also runs after a test that left early at a failed check and so skipped its own stopPlayback.
// Animations are stopped while the session that owns their media still exists.
void TestHistoryMediaAudio::cleanup()
{
    if (Player::instance()->gifWorker())
        Player::instance()->gifWorker()->stopAll();
    rig_.end();
}

// ---- voice messages

void TestHistoryMediaAudio::voiceLayout_data()
{
    QTest::addColumn<int>("available");
    QTest::newRow("room") << 1000;
    QTest::newRow("narrow") << 100;
    QTest::newRow("less than the circle") << 30;
}

void TestHistoryMediaAudio::voiceLayout()
{
    QFETCH(int, available);
    HistoryAudio item(voice(7, true));
    // The time line reserves room for its widest text rather than the current one, so the item's
    // width does not depend on the playing position.
    const int times =
        style.fontRegular13->metrics.horizontalAdvance(QStringLiteral("99:99 / 99:99"));
    // The natural width is in 1/64 pixel and is rounded up: 6400 gives 100 pixels, 6401 gives 101.
    const int title = (item.title().naturalWidth + 63) >> 6;
    QCOMPARE(item.title().text, QStringLiteral("Voice message"));
    QCOMPARE(item.layout(available), s(40));
    QCOMPARE(item.height(), s(40));
    // 48 is the circle of 40 and a gap of 8. The room available is a hard limit: with 30 the item
    // is narrower than its own circle, yet keeps its height of 40.
    QCOMPARE(item.width(), std::min(available, s(48) + std::max(title, times)));
}

void TestHistoryMediaAudio::longTitleIsCapped()
{
    LongTitle translator;
    // The translator is needed just while the item is constructed, since the title is fetched then
    // and kept. Removing it before the first check on the item keeps a failure from leaving the
    // long title to later tests.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    HistoryAudio item(voice(7, true));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(item.title().text.startsWith(QStringLiteral("A voice message")));
    QCOMPARE(item.layout(300), s(40));
    QCOMPARE(item.width(), 300);
    // Layout can be repeated on one item and starts afresh from the new room: at 2000 the title
    // fits and the width is its natural one. The next call goes back to 300, so that the elided
    // form is painted.
    QVERIFY(item.layout(2000) == s(40) && item.width() > 300 && item.width() < 2000);
    item.layout(300);
    const QImage image = painted(item);
    saveArtifact(image, QStringLiteral("voice-long-title"));
    // One elided line: nothing is drawn below the item.
    QCOMPARE(image.height(), s(40));
}

void TestHistoryMediaAudio::voiceLinkAt_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    // The rows describe a circle of radius 20 around (20, 20) whose edge does not count. A hit
    // needs a squared distance below 400: (1, 20) has 19 * 19 = 361, (0, 20) and (20, 40) have
    // exactly 400, and (4, 4) has 256 + 256 = 512.
    QTest::newRow("centre") << QPoint(20, 20) << true;
    QTest::newRow("just inside the left edge") << QPoint(1, 20) << true;
    QTest::newRow("on the left edge") << QPoint(0, 20) << false;
    QTest::newRow("bottom edge") << QPoint(20, 40) << false;
    QTest::newRow("corner of the square") << QPoint(4, 4) << false;
    QTest::newRow("over the title") << QPoint(80, 10) << false;
}

void TestHistoryMediaAudio::voiceLinkAt()
{
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    HistoryAudio item(voice(7, true));
    item.layout(1000);
    // Passed in as the current link, so that a miss which clears or replaces `out` shows up; a
    // miss has to leave it alone.
    const QSharedPointer<Link> marker(
        new crv::TextLink(QStringLiteral("https://example.org"), true));
    QSharedPointer<Link> out = marker;
    QCOMPARE(item.linkAt(point.x(), point.y(), out), hit);
    if (hit) {
        QVERIFY(out);
        QCOMPARE(out->type(), int(crv::base::AudioLinkType));
        // The very same object, not an equal one: QSharedPointer compares the pointers.
        QCOMPARE(out, item.link());
    } else {
        QCOMPARE(out, marker);
    }
}

void TestHistoryMediaAudio::voiceWithoutTrack_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("time");
    QTest::newRow("7 s, incoming") << 7 << false << "00:00 / 00:07";
    // 75 seconds are one minute and 15. This row also switches the test to the yellow icon and the
    // green of own messages.
    QTest::newRow("75 s, own") << 75 << true << "00:00 / 01:15";
}

void TestHistoryMediaAudio::voiceWithoutTrack()
{
    QFETCH(int, duration);
    QFETCH(bool, own);
    QFETCH(QString, time);
    HistoryAudio item(voice(duration, true));
    item.setMessage(message(801, own));
    item.layout(1000);
    QCOMPARE(item.timeText(), time);
    const QImage image = painted(item);
    const QRect circle(0, 0, s(40), s(40));
    // The play triangle is expected two pixels right of the centre; the pause, close and arrow
    // icons are checked without a shift.
    QVERIFY(showsIcon(image, circle, own ? icons::kPlayYellow : icons::kPlayWhite, s(2)));
    // The fill of the circle beside the icon.
    const QColor fill = own ? QColor(120, 198, 127) : QColor(46, 125, 106);
    // (6, 20) lies 14 pixels left of the centre, well inside the radius of 20, so an antialiased
    // edge does not affect it.
    QVERIFY2(near(image.pixelColor(6, 20), fill), qPrintable(image.pixelColor(6, 20).name()));
    // The title and the time line in grey to the right.
    QVERIFY(anyNear(image, QRect(s(48), 0, 100, s(20)), QColor(104, 104, 104), 40));
    // Thin antialiased letters may not reach their nominal colour at any pixel, hence the wide
    // tolerance. The white background still cannot match: it is 95 away from 160.
    QVERIFY(anyNear(image, QRect(s(48), s(20), 100, s(20)), QColor(160, 160, 160), 30));
    saveArtifact(image, own ? QStringLiteral("voice-own") : QStringLiteral("voice-incoming"));
    item.setMessage(nullptr);
}

void TestHistoryMediaAudio::manualVoiceStartsNothing()
{
    const Settings manual(false);
    // Served but not cached: a download started by mistake would find its file and be noticed
    // below.
    RVAudioMedia* media = voice(3, false, true);
    HistoryAudio item(media);
    item.setMessage(message(802));
    item.layout(1000);
    QImage image;
    // A paint is what starts an automatic download, so several are made to show that none of them
    // does.
    for (int i = 0; i < 3; ++i)
        image = painted(item);
    QVERIFY(!media->isDownloading());
    QVERIFY(!media->isDownloaded());
    QVERIFY(showsIcon(image, QRect(0, 0, s(40), s(40)), icons::kSvgArrowDown));
    saveArtifact(image, QStringLiteral("voice-download-arrow"));

    // Automatic download on, but the last one failed: still nothing.
    crv::config::appSettings().setAutoAudioDownload(true);
    // With automatic download on, the failed flag is all that holds the item back;
    // repeatedPaintsDownloadVoiceOnce shows the same paint starting a download without it.
    media->setFailed(true);
    painted(item);
    QVERIFY(!media->isDownloading());
    QCOMPARE(requestsFor(quint64(media->id())), 0);
    item.setMessage(nullptr);
}

void TestHistoryMediaAudio::repeatedPaintsDownloadVoiceOnce()
{
    const Settings automatic(true);
    RVAudioMedia* media = voice(3, false, true);
    HistoryAudio item(media);
    item.setMessage(message(803));
    item.layout(1000);
    const QRect circle(0, 0, s(40), s(40));
    // This paint starts the download; the next one finds it running and draws the close icon in
    // place of the arrow.
    painted(item);
    QVERIFY(media->isDownloading());
    const QImage loading = painted(item);
    QVERIFY(showsIcon(loading, circle, icons::kCloseWhite));
    saveArtifact(loading, QStringLiteral("voice-loading"));
    // The comma expression paints at each poll and then yields the download state, while the
    // events that carry the transfer run between polls. The extra parentheses keep the macro from
    // taking the comma as an argument separator.
    QTRY_VERIFY_WITH_TIMEOUT((painted(item), media->isDownloaded()), kWait);
    for (int i = 0; i < 3; ++i)
        painted(item);
    QCOMPARE(requestsFor(quint64(media->id())), 1);
    QVERIFY(showsIcon(painted(item), circle, icons::kPlayWhite, s(2)));
    item.setMessage(nullptr);
}

void TestHistoryMediaAudio::voiceTrackOutlivesItem()
{
    RVAudioMedia* media = voice(3, true);
    // Held by a unique_ptr because the item has to be destroyed in the middle of the test, while
    // its track plays.
    auto item = std::make_unique<HistoryAudio>(media);
    item->setMessage(message(804));
    item->layout(1000);

    // The item does not keep its track alive.
    {
        // The strong pointer returned by mediaTrack() dies at the end of this statement. Had the
        // item kept one of its own, the weak pointer would still be valid.
        QWeakPointer<MediaTrack> weak = item->mediaTrack();
        QVERIFY(weak.isNull());
    }

    // While this strong reference lives, the item hands out the same track again instead of making
    // another.
    const TrackPtr track = item->mediaTrack();
    QCOMPARE(item->mediaTrack(), track);
    QCOMPARE(track->name(), QStringLiteral("Voice message"));
    // The track counts in milliseconds, the media in seconds.
    QCOMPARE(track->duration(), qint64(3000));
    QVERIFY(track->isAudio());
    Player::instance()->play(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying() && track->position() > 0, kWait);

    // Playing: the pause icon, the progress ring and the position.
    const QImage image = painted(*item);
    QVERIFY(showsIcon(image, QRect(0, 0, s(40), s(40)), icons::kPauseWhite));
    // Milliseconds are cut to whole seconds, so a position of 1999 still counts as 1.
    QCOMPARE(item->timeText(),
             crv::gui::formatDuration(int(track->position() / 1000)) + QStringLiteral(" / 00:03"));
    saveArtifact(image, QStringLiteral("voice-playing"));
    QImage row = preview(*item, QSize(300, 60), false);
    // The row of the current track has a light grey background. The tolerance has to be 0: 247 and
    // the 255 of white are 8 apart, which the default tolerance of 8 would accept as equal.
    QVERIFY(near(row.pixelColor(295, 2), QColor(247, 247, 247), 0));
    // In a row of 60, a padding of 5 above and below leaves 50, and the circle of 40 centred in it
    // starts at 5 + 5 = 10.
    QVERIFY(showsIcon(row, QRect(s(10), s(10), s(40), s(40)), icons::kPauseWhite));
    saveArtifact(row, QStringLiteral("voice-preview-playing"));

    // Paused past the first second: the play icon, the position kept in the
    // item's time line; the overview row counts only while it plays.
    QTRY_VERIFY_WITH_TIMEOUT(track->position() >= 1000, kWait);
    Player::instance()->pause();
    QTRY_VERIFY_WITH_TIMEOUT(track->isPaused(), kWait);
    // Pausing has to keep the position; a reset to 0 would also make the time line below read as
    // if nothing had been played.
    QVERIFY(track->position() >= 1000);
    QCOMPARE(item->timeText(),
             crv::gui::formatDuration(int(track->position() / 1000)) + QStringLiteral(" / 00:03"));
    QVERIFY(showsIcon(painted(*item), QRect(0, 0, s(40), s(40)), icons::kPlayWhite, s(2)));
    row = preview(*item, QSize(300, 60), false);
    // Still grey: the paused track remains the current one.
    QVERIFY(near(row.pixelColor(295, 2), QColor(247, 247, 247), 0));
    saveArtifact(painted(*item), QStringLiteral("voice-paused"));
    Player::instance()->resume(0);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);

    // The player's track outlives the item. Its link back to the item has to be cleared by then,
    // and its media id with it, or the player would be left with a pointer to a destroyed object.
    item.reset();
    QCOMPARE(Player::instance()->currentTrack(), track);
    QVERIFY(!track->historyMedia());
    QCOMPARE(track->mediaId(), qint64(0));
    // The stop takes effect later, hence the wait. It has to be done here because cleanup stops
    // GIF animations, not audio.
    Player::instance()->stop(track);
    QTRY_VERIFY_WITH_TIMEOUT(track->isStopped() && !Player::instance()->currentTrack(), kWait);
}

void TestHistoryMediaAudio::voicePreview_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("cached");
    QTest::newRow("cached") << false << true;
    QTest::newRow("cached, hovered") << true << true;
    QTest::newRow("not downloaded") << false << false;
}

void TestHistoryMediaAudio::voicePreview()
{
    QFETCH(bool, hovered);
    QFETCH(bool, cached);
    // With automatic download off, the row that is not cached stays at its download arrow.
    const Settings manual(false);
    HistoryAudio item(voice(75, cached, !cached));
    const QImage row = preview(item, QSize(300, 60), hovered);
    // The circle is centred in the padded row height.
    const QRect circle(s(10), s(5) + (60 - 2 * s(5) - s(40)) / 2, s(40), s(40));
    const QColor accent(46, 125, 106);
    // lighter(110) raises the green part from 125 to about 137. The tolerance of 2 below keeps the
    // plain and the hovered fill well apart.
    const QColor fill = hovered ? accent.lighter(110) : accent;
    QVERIFY2(near(row.pixelColor(circle.left() + 6, circle.center().y()), fill, 2),
             qPrintable(row.pixelColor(circle.left() + 6, circle.center().y()).name()));
    QVERIFY(showsIcon(row, circle, cached ? icons::kPlayWhite : icons::kSvgArrowDown,
                      cached ? s(2) : 0));
    // Title and time to the right, on the white row.
    const int left = circle.left() + s(40) + 2 * s(5);
    // The text starts at 10 + 40 + 2 * 5 = 60.
    QVERIFY(anyNear(row, QRect(left, circle.top(), 120, s(20)), QColor(104, 104, 104), 40));
    QVERIFY(anyNear(row, QRect(left, circle.top() + s(20), 120, s(20)), QColor(160, 160, 160), 30));
    // Nothing is playing, so the row lacks the grey of a current track.
    QVERIFY(near(row.pixelColor(295, 2), Qt::white, 0));
    saveArtifact(row, QStringLiteral("voice-preview-%1%2")
                          .arg(cached ? "cached" : "remote", hovered ? "-hovered" : ""));
}

// ---- GIFs

void TestHistoryMediaAudio::gifLayout_data()
{
    QTest::addColumn<QSize>("gif");
    QTest::addColumn<int>("available");
    QTest::addColumn<QSize>("laidOut");
    // Wider than the limit of 320, so both sides shrink by 320 / 500: 200 * 0.64 = 128.
    QTest::newRow("wide") << QSize(500, 200) << 600 << QSize(320, 128);
    // Neither side of an item goes below 100, even if that is larger than the GIF.
    QTest::newRow("small") << QSize(50, 50) << 600 << QSize(100, 100);
    // The height limit of 340 gives a factor of 340 / 800 and a width of 85, which the minimum
    // then raises to 100. The item no longer has the GIF's proportions.
    QTest::newRow("tall") << QSize(200, 800) << 600 << QSize(100, 340);
    // The room of 200 replaces the limit of 320: the height would be 200 * 200 / 500 = 80 and is
    // raised to 100.
    QTest::newRow("wide, narrow room") << QSize(500, 200) << 200 << QSize(200, 100);
    QTest::newRow("fits") << QSize(240, 180) << 600 << QSize(240, 180);
    QTest::newRow("no size") << QSize(0, 0) << 600 << QSize(100, 100);
}

void TestHistoryMediaAudio::gifLayout()
{
    QFETCH(QSize, gif);
    QFETCH(int, available);
    QFETCH(QSize, laidOut);
    // The fetched `gif` hides the helper of the same name, hence this->.
    HistoryGiphy item(this->gif(gif, ++nextId_, 1000));
    QCOMPARE(item.layout(available), laidOut.height());
    QCOMPARE(QSize(item.width(), item.height()), laidOut);
    QVERIFY(item.hasTimeOverlay());
    QVERIFY(!item.hasPadding());
    // Layout alone sets no playback size; gifStartsFromPaintAndStops finds one after the first
    // paint.
    QVERIFY(!item.playbackSize().isValid());
}

void TestHistoryMediaAudio::gifLinkCoversTheItem()
{
    HistoryGiphy item(gif(QSize(50, 50), ++nextId_, 1000));
    item.layout(600);
    QSharedPointer<Link> out;
    // Beyond the 50 x 50 of the GIF itself, inside the item.
    QVERIFY(item.linkAt(75, 75, out));
    QVERIFY(out);
    QCOMPARE(out->type(), int(crv::base::GiphyLinkType));
    // The corner counts: the hit area is the whole rectangle, not a circle as for a voice message.
    QVERIFY(item.linkAt(0, 0, out));
    // Emptied after the hits, so that the misses can be seen to leave it unset.
    out.clear();
    // The far edges are outside: an item of 100 x 100 covers 0 to 99 in each direction.
    QVERIFY(!item.linkAt(100, 50, out));
    QVERIFY(!item.linkAt(50, 100, out));
    QVERIFY(!out);
}

void TestHistoryMediaAudio::gifStartsFromPaintAndStops()
{
    RVGiphyMedia* media = cachedGif(wideGif_, QSize(500, 200));
    QVERIFY(media);
    auto item = std::make_unique<HistoryGiphy>(media);
    item->setMessage(message(901));
    item->layout(600);
    QCOMPARE(QSize(item->width(), item->height()), QSize(320, 128));

    // The first paint shows the thumbnail, one frame of the GIF, and starts
    // the animation.
    const QImage first = painted(*item);
    saveArtifact(first, QStringLiteral("gif-thumbnail"));
    // Halfway down and 30 pixels in, away from the rounded corners.
    const QColor shown = first.pixelColor(30, 64);
    QVERIFY2(near(shown, kRed, 40) || near(shown, kBlue, 40), qPrintable(shown.name()));
    // The thumbnail may be red or blue. Waiting for the opposite colour proves a change of frame
    // in either case.
    const QColor other = near(shown, kRed, 40) ? kBlue : kRed;
    QCOMPARE(item->playbackSize(), QSize(320, 128));
    // Held weakly, with the strong pointer confined to the block below; otherwise the test itself
    // would keep the track alive past the stop.
    QWeakPointer<MediaTrack> weak = item->mediaTrack();
    {
        const TrackPtr track = weak.toStrongRef();
        QVERIFY(track);
        // One number carries the playback size, the width in the low 32 bits and the height above
        // them: 320 + 128 * 2^32 = 549755814208.
        QCOMPARE(track->userData(), qint64(320) | (qint64(128) << 32));
        QVERIFY(gifs() && gifs()->isPlaying(track));
        QVERIFY(track->isAnimation());
    }
    // Then the animation's frames, with rounded corners: the other colour
    // shows.
    QImage frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = painted(*item), near(frame.pixelColor(30, 64), other, 40)),
                             kWait);
    QVERIFY(!near(frame.pixelColor(0, 0), other, 40));
    // 319 is the last column, so the frame fills the item's whole width; the corner checked above
    // stays uncovered because of the rounding.
    QVERIFY(near(frame.pixelColor(319, 64), other, 40));
    saveArtifact(frame, QStringLiteral("gif-playing"));

    // Stopped, the player lets go of the track, and nothing else holds it.
    item->stopPlayback();
    // Checked without a wait: the track has to be released within stopPlayback.
    QVERIFY(weak.isNull());
    QVERIFY(!gifs()->isPlaying(item->mediaTrack()));

    // The next paint starts a new track; destroying the item while it plays
    // leaves the player a track that refers to nothing.
    painted(*item);
    weak = item->mediaTrack();
    QVERIFY(!weak.isNull());
    item.reset();
    // The item is gone and the test holds no other strong pointer, so a track found here is one
    // the player keeps.
    const TrackPtr orphan = weak.toStrongRef();
    QVERIFY(orphan);
    QVERIFY(!orphan->historyMedia());
    QVERIFY(gifs()->isPlaying(orphan));
    // There is no item left to stop this track, so it is stopped through the player.
    Player::instance()->stop(orphan);
    QVERIFY(!gifs()->isPlaying(orphan));
}

void TestHistoryMediaAudio::repeatedPaintsDownloadGifOnce()
{
    const quint64 fileId = ++nextId_;
    rig_.api.server().addFile(fileId, kAccessHash, smallGif_);
    RVGiphyMedia* media = gif(QSize(50, 50), fileId, smallGif_.size());
    HistoryGiphy item(media);
    item.setMessage(message(902));
    item.layout(600);
    // The item is raised to 100 x 100, so the circle of 40 starts at (100 - 40) / 2 = 30.
    const QRect circle(30, 30, s(40), s(40));

    // Not cached: the dark placeholder and the download arrow.
    const QImage first = painted(item);
    QVERIFY2(near(first.pixelColor(50, 5), QColor(207, 207, 207), 3),
             qPrintable(first.pixelColor(50, 5).name()));
    QVERIFY(showsIcon(first, circle, icons::kSvgArrowDown));
    saveArtifact(first, QStringLiteral("gif-download-arrow"));

    // Every paint moves the chain on until the server's download runs; the
    // paints while it runs start nothing.
    bool sawTransfer = false;
    // Each poll paints, notes whether a transfer is running, and then tests for the end.
    // sawTransfer stays true once set, which shows that the bytes came by a download and not from
    // the store.
    QTRY_VERIFY_WITH_TIMEOUT(
        (painted(item), sawTransfer = sawTransfer || media->isDownloading(), media->isDownloaded()),
        kWait);
    QVERIFY(sawTransfer);
    for (int i = 0; i < 3; ++i)
        painted(item);
    QCOMPARE(requestsFor(fileId), 1);
    // Paints after the download can start the animation, so it is stopped before the item goes.
    item.stopPlayback();
    item.setMessage(nullptr);
}

void TestHistoryMediaAudio::failedGifShowsRetryArrow()
{
    const quint64 fileId = ++nextId_;
    rig_.api.server().addFile(fileId, kAccessHash, smallGif_);
    // Requests for the first part are made to fail; the same call with a last argument of 0 lifts
    // the fault further down.
    rig_.api.server().setPartFault(fileId, 0, testserver::PartFault::Fail, 10);
    RVGiphyMedia* media = gif(QSize(50, 50), fileId, smallGif_.size());
    HistoryGiphy item(media);
    item.setMessage(message(903, true));
    item.layout(600);
    const QRect circle(30, 30, s(40), s(40));
    // All three conditions are needed. With an action still queued or running, the chain could
    // move on later and spoil the check that nothing starts by itself.
    QTRY_VERIFY_WITH_TIMEOUT((painted(item), media->isFailed() && !media->isDownloading() &&
                                                 media->queuedActions() == 0),
                             kWait);
    const QImage image = painted(item);
    QVERIFY(showsIcon(image, circle, icons::kArrowDownMirroredOutgoing));
    QVERIFY(!showsIcon(image, circle, icons::kSvgArrowDown2));
    // On the dark circle.
    const QColor plate = image.pixelColor(circle.left() + 4, circle.center().y());
    // The point lies 4 pixels inside the circle's left edge. The bound of 140 sets the circle
    // apart from the placeholder around it, which is at 207.
    QVERIFY2(plate.red() < 140, qPrintable(plate.name()));
    saveArtifact(image, QStringLiteral("gif-retry-arrow"));
    // Nothing starts again by itself.
    const int requests = requestsFor(fileId);
    painted(item);
    QVERIFY(!media->isDownloading());
    QCOMPARE(media->queuedActions(), 0);
    QCOMPARE(requestsFor(fileId), requests);
    // A click on the arrow starts the chain again, up to the server.
    rig_.api.server().setPartFault(fileId, 0, testserver::PartFault::Fail, 0);
    // The link is a temporary made for this one click; it works on the item itself, so the failed
    // state is dropped and the following paints carry the download on.
    crv::base::HistoryGiphyLink(&item).onClick();
    QTRY_VERIFY_WITH_TIMEOUT((painted(item), media->isDownloaded()), kWait);
    QVERIFY(requestsFor(fileId) > requests);
    QVERIFY(!media->isFailed());
    item.stopPlayback();
    item.setMessage(nullptr);
}

void TestHistoryMediaAudio::gifPreview()
{
    // Cached: the first frame fills the square tile to its corners.
    HistoryGiphy item(cachedGif(smallGif_, QSize(50, 50)));
    // A null from cachedGif would show up here, before anything is painted.
    QVERIFY(item.giphy());
    QImage tile = canvas(120, 120);
    {
        QPainter painter(&tile);
        // The black margin of 10 pixels reveals painting outside the tile, which would be less
        // plain on white.
        painter.fillRect(tile.rect(), Qt::black);
        item.paintPreview(&painter, 10, 10, 100, 100, false);
    }
    QVERIFY(near(tile.pixelColor(10, 10), kRed, 40));
    // 109 is the last pixel of the tile, 10 + 100 - 1. A red corner shows that the tile is not
    // rounded, unlike the item in a message.
    QVERIFY(near(tile.pixelColor(109, 109), kRed, 40));
    QVERIFY(near(tile.pixelColor(5, 5), Qt::black, 0));
    saveArtifact(tile, QStringLiteral("gif-preview"));
    item.stopPlayback();

    // Without a thumbnail: a square dark fill.
    HistoryGiphy remote(gif(QSize(50, 50), ++nextId_, 1000));
    // The file id is known neither to the store nor to the server, so there is nothing to make a
    // thumbnail from.
    const QImage blank = preview(remote, QSize(100, 100), false);
    QVERIFY2(near(blank.pixelColor(0, 0), QColor(207, 207, 207), 3),
             qPrintable(blank.pixelColor(0, 0).name()));
    QVERIFY(near(blank.pixelColor(99, 99), QColor(207, 207, 207), 3));
    saveArtifact(blank, QStringLiteral("gif-preview-placeholder"));
}

// At a fractional ratio the thumbnail is made in device pixels, with its
// corners cut at the scaled radius: that picture is in the cache after a
// paint, and the GIF fills the item to its device edge.
void TestHistoryMediaAudio::gifThumbnailAtFractionalRatio()
{
    RVGiphyMedia* media = cachedGif(wideGif_, QSize(500, 200));
    QVERIFY(media && media->thumbnail());
    HistoryGiphy item(media);
    item.setMessage(message(905));
    item.layout(600);
    const qreal ratio = 1.25;
    // 320 x 128 at a ratio of 1.25 is 400 x 160 device pixels.
    const QSize device(int(std::lround(item.width() * ratio)),
                       int(std::lround(item.height() * ratio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    // From here on the painter takes logical coordinates, so an item of 320 x 128 has to fill the
    // whole 400 x 160 image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        item.paint(&painter, 0, 0);
    }
    item.stopPlayback();
    saveArtifact(image, QStringLiteral("gif-thumbnail-ratio-1.25"));
    // Decoding raises this counter. If it stands still while the same size, corners and ratio are
    // asked for, the picture was already made by the paint above; a difference in any of them
    // would mean new work.
    const quint64 before = crv::AbstractPhoto::decodedBytes();
    const QPixmap picture = media->thumbnail()->pixmap(device.width(), device.height(),
                                                       crv::AbstractPhoto::RoundedCorners, ratio);
    QCOMPARE(crv::AbstractPhoto::decodedBytes(), before);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    // The last device column, 399, halfway down. A thumbnail made for 320 pixels and not enlarged
    // would leave it white.
    const QColor edge = image.pixelColor(device.width() - 1, device.height() / 2);
    QVERIFY2(near(edge, kRed, 40) || near(edge, kBlue, 40), qPrintable(edge.name()));
    item.setMessage(nullptr);
}

BRIVOLA_GUI_TEST_MAIN(TestHistoryMediaAudio)
#include "tst_historymediaaudio.moc"
