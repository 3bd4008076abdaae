// Playing media in the message list of the real conversation view, signed in
// at the loopback test server: a GIF message whose file comes from a loopback
// HTTP server and an animated video document from the server's file store,
// both made at run time by the ffmpeg program. They play while the message
// is in the viewport, let the player drop the track and its decoded frames
// once it has left, and play again when it is back; the same when the
// window is minimised or hidden or another view is shown. Sound goes on
// playing out of view, through OpenAL Soft into a null sink of the private
// PulseAudio daemon.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/giphymedia.h"
#include "config/datacache.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/mainscreen/mainscreen.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/httpserver.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>

using chatviewtest::kWait;
using crv::base::History;
using crv::base::HistoryMedia;
using crv::base::HistoryMessage;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

using TrackPtr = QSharedPointer<MediaTrack>;

constexpr quint64 kAccessHash = 0x5150;
// Downloads over HTTP and from the file store, decoding on the player's pool:
// generous on a loaded machine.
constexpr int kLongWait = 20000;
// Longer than a scroll and a slice on a loaded machine.
constexpr int kToneSeconds = 20;

// The rig's environment with a network access manager for the GIF files.
class WebEnvironment : public rig::TestEnvironment {
public:
    QNetworkAccessManager* networkAccessManager() override { return &manager_; }

private:
    QNetworkAccessManager manager_;
};

QByteArray pngBytes(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The item's track while the player animates it and has shown a frame;
// null otherwise.
TrackPtr animating(HistoryMedia* media)
{
    crv::mmedia::GifPlayWorker* worker = Player::instance()->gifWorker();
    const TrackPtr track = media ? media->mediaTrack() : TrackPtr();
    if (!track || !worker || !worker->isPlaying(track) || !track->isPlaying() ||
        track->frameCount() == 0)
        return {};
    return track;
}

}  // namespace

class TestHistoryPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void playsOnlyInViewport_data();
    void playsOnlyInViewport();
    void stopsOffScreen_data();
    void stopsOffScreen();
    void soundPlaysOnOutOfView_data();
    void soundPlaysOnOutOfView();

private:
    // A friend's conversation of `count` messages of the rig's mix whose
    // newest one, incoming, carries the media; opened and settled.
    History* openWithNewest(qint32 count, const QSharedPointer<tl::TLMessageMedia>& media)
    {
        const qint32 user = nextUser_++;
        rig_.model()->addUser(
            msgrig::userRecord(user, chatviewtest::kOrganization, QStringLiteral("Friend")), true);
        crv::base::RVPeerData* peer = rig_.model()->findPeer(PeerId::User, user);
        const QByteArray input = chatviewtest::bytesOf(*peer->inputPeer());
        for (qint32 id = 1; id < count; ++id)
            rig_.store->addMessage(input, id, chatviewtest::mixBytes(user, id));
        const tl::TL_message newest(
            msgrig::TLBool(false), msgrig::TLBool(false), msgrig::TLBool(false),
            msgrig::TLBool(false), msgrig::TLint(count), msgrig::senderOf(user),
            msgrig::userPeer(chatviewtest::selfId), msgrig::TLint(chatviewtest::kNoon + count * 60),
            msgrig::richText(QString()), media, msgrig::TLint(0),
            QSharedPointer<tl::reactions::TL_messageReactions>::create());
        const QByteArray bytes = chatviewtest::bytesOf(newest);
        rig_.store->addMessage(input, count, bytes);
        History* history = rig_.historyOf(peer);
        tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
        history->prependTlMessages({tl::TLMessage::create(in)});
        history->setDialogState(count, 0);
        history->setLoaded();
        return rig_.openAndSettle(peer);
    }
    QSharedPointer<tl::TLMessageMedia> gifMedia()
    {
        const QString id = QStringLiteral("play%1").arg(++nextGif_);
        const QString base = http_.baseUrl() + QStringLiteral("/gif/") + id;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>> sizes;
        for (const auto& [type, suffix, w, h] :
             {std::tuple{"m", "-m", 64, 48}, std::tuple{"x", "-x", 128, 96}})
            sizes.append(QSharedPointer<tl::TL_giphyResourceSize>::create(
                msgrig::TLstring(QString::fromLatin1(type)),
                msgrig::TLstring(base + QLatin1String(suffix) + QStringLiteral(".gif")),
                msgrig::TLstring(base + QLatin1String(suffix) + QStringLiteral("-g.gif")),
                QSharedPointer<tl::TL_fileLocation>::create(msgrig::TLlong(0), msgrig::TLint(0),
                                                            msgrig::TLlong(0)),
                msgrig::TLlong(0), msgrig::TLint(w), msgrig::TLint(h)));
        return QSharedPointer<tl::TL_messageMediaGiphy>::create(msgrig::TLstring(id),
                                                                msgrig::TLBool(false), sizes);
    }
    // An animated mp4 document with a small picture, served by the file
    // store.
    QSharedPointer<tl::TLMessageMedia> animationMedia()
    {
        const quint64 id = ++nextFile_;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
            msgrig::TLstring(QStringLiteral("loop%1.mp4").arg(id))));
        attributes.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
        attributes.append(QSharedPointer<tl::TL_documentAttributeVideo>::create(
            msgrig::TLint(1), msgrig::TLint(64), msgrig::TLint(48)));
        const auto thumb = QSharedPointer<tl::TL_photoSizeCached>::create(
            msgrig::TLstring("s"),
            QSharedPointer<tl::TL_fileLocation>::create(msgrig::TLlong(id + 50000),
                                                        msgrig::TLint(chatviewtest::kOrganization),
                                                        msgrig::TLlong(kAccessHash)),
            msgrig::TLint(64), msgrig::TLint(48),
            msgrig::TLstring(pngBytes({64, 48}).toStdString()));
        rig_.service.sessions->addFile(id, kAccessHash, mp4_);
        return QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                msgrig::TLlong(id), msgrig::TLlong(kAccessHash), msgrig::TLint(chatviewtest::kNoon),
                msgrig::TLstring(QStringLiteral("video/mp4")), msgrig::TLint(qint32(mp4_.size())),
                thumb, msgrig::TLint(chatviewtest::kOrganization), attributes,
                QSharedPointer<tl::TL_documentTypeFile>::create()));
    }

    // A voice message in the audio store, or an audio document whose file the
    // media cache knows.
    QSharedPointer<tl::TLMessageMedia> soundMedia(bool voice)
    {
        const quint64 id = ++nextFile_;
        const qint32 size = qint32(tone_.size());
        if (voice) {
            if (!rig_.context()->dataCache()->putAudio(id, tone_))
                return {};
            return QSharedPointer<tl::TL_messageMediaAudio>::create(
                QSharedPointer<tl::TL_audio>::create(
                    msgrig::TLlong(id), msgrig::TLlong(kAccessHash),
                    msgrig::TLint(chatviewtest::kNoon), msgrig::TLint(kToneSeconds),
                    msgrig::TLstring(QStringLiteral("audio/wav")), msgrig::TLint(size),
                    msgrig::TLint(chatviewtest::kOrganization)));
        }
        rig_.context()->dataCache()->setLocation(id, tonePath_);
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
            msgrig::TLstring(QStringLiteral("tone%1.wav").arg(id))));
        attributes.append(
            QSharedPointer<tl::TL_documentAttributeAudio>::create(msgrig::TLint(kToneSeconds)));
        return QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                msgrig::TLlong(id), msgrig::TLlong(kAccessHash), msgrig::TLint(chatviewtest::kNoon),
                msgrig::TLstring(QStringLiteral("audio/wav")), msgrig::TLint(size),
                QSharedPointer<tl::TL_photoSizeEmpty>::create(msgrig::TLstring("s")),
                msgrig::TLint(chatviewtest::kOrganization), attributes,
                QSharedPointer<tl::TL_documentTypeFile>::create()));
    }

    // Before any OpenAL call of the process; stopped after everything else.
    testsupport::PulseRig pulse_;
    QTemporaryDir dir_;
    WebEnvironment environment_;
    chatviewtest::Rig rig_;
    testsupport::HttpServer http_;
    QByteArray gif_;
    QByteArray mp4_;
    QByteArray tone_;
    QString tonePath_;
    qint32 nextUser_ = 3500;
    int nextGif_ = 0;
    quint64 nextFile_ = 0x7700;
};

void TestHistoryPlayback::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    const QString gif = dir_.filePath(QStringLiteral("loop.gif"));
    const QString mp4 = dir_.filePath(QStringLiteral("loop.mp4"));
    tonePath_ = dir_.filePath(QStringLiteral("tone.wav"));
    QVERIFY(makeMedia(testPicture("128x96", 1.0, 10), gif));
    QVERIFY(makeMedia(testPicture("64x48", 1.0) + h264() + QStringList{"-an"}, mp4));
    QVERIFY(makeMedia(testTone(kToneSeconds) + QStringList{"-ar", "8000", "-ac", "1"}, tonePath_));
    for (const auto& [path, bytes] :
         {std::pair{gif, &gif_}, std::pair{mp4, &mp4_}, std::pair{tonePath_, &tone_}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        *bytes = file.readAll();
    }
    QVERIFY(gif_.startsWith("GIF8"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(http_.listen(QHostAddress::LocalHost));
    const QByteArray body = gif_;
    http_.route(QStringLiteral("/gif/"), [body](const HttpRequest&) {
        HttpResponse r;
        r.contentType = "image/gif";
        r.body = body;
        return r;
    });
    // As the program does at start.
    crv::base::installMediaTrackModel();
    crv::base::installHistoryItemServices();
    QString reason;
    QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
    rig_.window()->resize(1000, 700);
    environment_.active = rig_.context();
    rig::installEnvironment(&environment_);
}

void TestHistoryPlayback::cleanupTestCase()
{
    Player::instance()->reset();
    Player::instance()->stopGif();
    rig_.stopAll();
}

void TestHistoryPlayback::init()
{
    rig_.window()->showNormal();
    rig_.window()->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
}

void TestHistoryPlayback::cleanup()
{
    Player::instance()->reset();
    Player::instance()->stopGif();
}

void TestHistoryPlayback::playsOnlyInViewport_data()
{
    QTest::addColumn<bool>("gif");
    QTest::newRow("GIF message") << true;
    QTest::newRow("animated video document") << false;
}

void TestHistoryPlayback::playsOnlyInViewport()
{
    QFETCH(bool, gif);
    constexpr qint32 kCount = 60;
    History* history = openWithNewest(kCount, gif ? gifMedia() : animationMedia());
    QVERIFY(history);
    auto* message = dynamic_cast<HistoryMessage*>(history->findMessage(kCount));
    QVERIFY(message && message->media());
    HistoryMedia* media = message->media();
    QCOMPARE(media->type(), gif ? HistoryMedia::Giphy : HistoryMedia::Document);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(kCount), kWait);

    // Painted in view: downloaded, then animated frame after frame.
    QTRY_VERIFY_WITH_TIMEOUT(media->mediaData()->isDownloaded(), kLongWait);
    TrackPtr track;
    QTRY_VERIFY_WITH_TIMEOUT((track = animating(media)), kLongWait);
    const quint64 shown = track->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > shown + 2, kWait);
    guitest::saveScreenshot(rig_.window(),
                            gif ? QStringLiteral("playback-gif") : QStringLiteral("playback-mp4"));

    // Scrolled out of the viewport: the player lets the track go, and with it
    // the decoded frames.
    const QWeakPointer<MediaTrack> played = track;
    const qint64 playedId = track->id();
    track.reset();
    rig_.bar()->setValue(0);
    QVERIFY(rig_.settle(history));
    rig_.bar()->setValue(0);
    QVERIFY(!rig_.content()->isMessageVisible(kCount));
    QTRY_VERIFY_WITH_TIMEOUT(played.isNull(), kWait);
    QVERIFY(Player::instance()->gifWorker());
    QVERIFY(!Player::instance()->gifWorker()->task(playedId));
    QVERIFY(media->mediaData()->isDownloaded());

    // Back in view it plays again, on a new track.
    rig_.bar()->setValue(rig_.bar()->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(kCount), kWait);
    QTRY_VERIFY_WITH_TIMEOUT((track = animating(media)), kLongWait);
    QVERIFY(track->id() != playedId);
}

void TestHistoryPlayback::stopsOffScreen_data()
{
    QTest::addColumn<int>("away");
    QTest::addColumn<bool>("gif");
    for (const bool gif : {true, false}) {
        const char* kind = gif ? "GIF" : "animated video";
        QTest::addRow("window minimised, %s", kind) << 0 << gif;
        QTest::addRow("window hidden, %s", kind) << 1 << gif;
        QTest::addRow("another view, %s", kind) << 2 << gif;
    }
}

// An animation in the viewport stops while nobody can see it, so that the
// program does not wake up for its frames; it plays again when it is back.
void TestHistoryPlayback::stopsOffScreen()
{
    QFETCH(int, away);
    QFETCH(bool, gif);
    constexpr qint32 kCount = 60;
    History* history = openWithNewest(kCount, gif ? gifMedia() : animationMedia());
    QVERIFY(history);
    auto* message = dynamic_cast<HistoryMessage*>(history->findMessage(kCount));
    QVERIFY(message && message->media());
    HistoryMedia* media = message->media();
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(kCount), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(media->mediaData()->isDownloaded(), kLongWait);
    TrackPtr track;
    QTRY_VERIFY_WITH_TIMEOUT((track = animating(media)), kLongWait);
    const quint64 shown = track->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > shown + 2, kWait);
    const QWeakPointer<MediaTrack> played = track;
    const qint64 playedId = track->id();
    track.reset();

    crv::gui::MainScreen* screen = rig_.mainScreen();
    switch (away) {
        case 0:
            rig_.window()->showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(rig_.window()->isMinimized(), kWait);
            break;
        case 1:
            // Closed to the tray.
            rig_.window()->hideWindow();
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.window()->isVisible(), kWait);
            break;
        default:
            screen->showView(1, false, false);
            QCOMPARE(screen->currentView(), 1);
            QVERIFY(!rig_.view()->isVisible());
            break;
    }
    QVERIFY(!rig_.content()->isMessageVisible(kCount));
    QTRY_VERIFY_WITH_TIMEOUT(played.isNull(), kWait);
    QVERIFY(Player::instance()->gifWorker());
    QVERIFY(!Player::instance()->gifWorker()->task(playedId));

    // Back on screen it plays again, on a new track.
    if (away == 2) {
        screen->showView(crv::gui::HistoryView::kViewId, true, false);
    } else if (away == 1) {
        rig_.window()->showFromTray();
        // The offscreen platform does not activate a window shown again, as
        // a window system would.
        QApplication::setActiveWindow(rig_.window());
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    } else {
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
        // As the window system asks when the window is mapped again.
        rig_.window()->update();
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(kCount), kWait);
    QTRY_VERIFY_WITH_TIMEOUT((track = animating(media)), kLongWait);
    QVERIFY(track->id() != playedId);
}

void TestHistoryPlayback::soundPlaysOnOutOfView_data()
{
    QTest::addColumn<bool>("voice");
    QTest::newRow("voice message") << true;
    QTest::newRow("audio document") << false;
}

// A voice message or an audio document playing goes on when its message
// leaves the viewport, while its progress keeps reaching the list.
void TestHistoryPlayback::soundPlaysOnOutOfView()
{
    QFETCH(bool, voice);
    constexpr qint32 kCount = 60;
    const QSharedPointer<tl::TLMessageMedia> sound = soundMedia(voice);
    QVERIFY(sound);
    History* history = openWithNewest(kCount, sound);
    QVERIFY(history);
    auto* message = dynamic_cast<HistoryMessage*>(history->findMessage(kCount));
    QVERIFY(message && message->media());
    HistoryMedia* media = message->media();
    QCOMPARE(media->type(), voice ? HistoryMedia::Audio : HistoryMedia::Document);
    QVERIFY(media->mediaData()->isDownloaded());
    QTRY_VERIFY_WITH_TIMEOUT(rig_.content()->isMessageVisible(kCount), kWait);
    const TrackPtr track = media->mediaTrack();
    QVERIFY(track && track->isAudio());
    Player::instance()->play(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying() && track->position() > 0, kLongWait);

    rig_.bar()->setValue(0);
    QVERIFY(rig_.settle(history));
    rig_.bar()->setValue(0);
    QVERIFY(!rig_.content()->isMessageVisible(kCount));
    // A second of progress out of view, each step an update of the item.
    const qint64 at = track->position();
    QTRY_VERIFY_WITH_TIMEOUT(!track->isPlaying() || track->position() >= at + 1000, kLongWait);
    QVERIFY(track->isPlaying());
    QCOMPARE(Player::instance()->currentTrack(), track);
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestHistoryPlayback>(argc, argv);
}
#include "tst_historyplayback.moc"
