// The audio bar over a real context at the loopback test server: voice
// messages and audio documents of a chat made with the ffmpeg program,
// cached or served as file parts, played by the real player into the null
// sink of a private sound server.

#include "base/context/context.h"
#include "base/history/desktopnotifier.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/filemedia.h"
#include "base/model/rvmodel.h"
#include "config/appsettings.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/core/durationtext.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/profiles/panel/mediaoverview.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/slider.h"
#include "gui/windows/audioplayer.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/filestore.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"

#include <QEnterEvent>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using crv::gui::AudioPlayer;
using crv::gui::style;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using TrackPtr = QSharedPointer<MediaTrack>;
namespace icons = crv::gui::icons;

namespace {

// Upper bound in milliseconds for the waits. They return as soon as their condition holds, so the
// length costs time only when a test fails.
constexpr int kWait = 20000;
// Goes both to the file server and into the media object, so that the two agree about the file.
constexpr quint64 kAccessHash = 0x5511;
// The media list under which place() enters a message. The bar's playlist is made from it, and the
// overview opened from the bar is expected to name the same number.
constexpr int kVoiceFilter = 6;

// A file that cannot be opened gives an empty array, the same as an empty file; initTestCase
// checks the results for that.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the media overview requests; everything else as the fixture's.
class OverviewFacade : public guitest::RecordingFacade {
public:
    void showMediaOverview(int filter, crv::base::RVPeerData* peer) override
    {
        overviews.append({filter, peer});
    }
    // The calls in order, as filter and peer. The peers are not owned and belong to the current
    // test's chat, so init() empties the list before each test.
    QList<QPair<int, crv::base::RVPeerData*>> overviews;
};

// The shared-media grid in the overview pop-up, as the program registers it
// at start.
void registerVoiceGrid()
{
    using crv::gui::AudioOverviewPopup;
    // The maker is set on the class, so a test calls this before bar() and clears it again by a
    // scope guard. The returned load function holds the bare grid pointer and may be called only
    // while that grid exists.
    AudioOverviewPopup::setGridMaker([](QAbstractScrollArea* area, crv::base::Context* context) {
        auto* grid = new crv::gui::MediaOverviewContent(nullptr, area, context);
        return AudioOverviewPopup::Grid{
            grid, [grid](crv::base::History* history, int kind) { grid->load(history, kind); }};
    });
}

}  // namespace

// The servers, the sound sink and the encoded media are made once for all tests, while init() and
// cleanup() begin and end the chat around each one. Message ids may therefore repeat between tests
// (641 is used in two of them), but file ids keep counting up.
class TestAudioPlayer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test slot, and for a slot with a _data
    // companion around each of its rows, so every row starts with a fresh chat.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void voiceShowsItsTimes();
    void downloadShowsProgressThenPlays();
    void playlistRunsOldestToNewest();
    void neighbours_data();
    void neighbours();
    void deletedNeighbourIsSkipped();
    void laterVoiceJoinsThePlaylist();
    void loneOrUnlistedTrackStays();
    void voiceEndsAndStays();
    void failedTrackPlaysAgain();
    void repeatReplays();
    void repeatShowsItIsOn();
    void anotherTracksEndIsNotRepeated();
    void documentEndsAndAdvances();
    void fileNameShownAsItReads();
    void volumeMutesBelowThreshold();
    void firstVolumeOpeningShowsOne();
    void closeCancelsOnlyTheDownload();
    void closeShowsOnlyTheCross();
    void buttonsShowOnlyTheirGlyphs_data();
    void buttonsShowOnlyTheirGlyphs();
    void detachedTrackHidesTheBar();
    void sliderSeeksOnlyItsOwnTrack_data();
    void sliderSeeksOnlyItsOwnTrack();
    void deletedBarStopsItsTrack_data();
    void deletedBarStopsItsTrack();
    void hoverGrowsTheSlider();
    void titleClickOpensVoiceOverview();
    void hoverShowsVoiceOverview();
    void secondHoverKeepsTheOpenOverview();
    void resetLeavesNoOverviewShown();
    void newMessageSoundReachesTheSink();

private:
    // A voice message of the friend's chat, listed under the voice filter.
    crv::base::HistoryMessage* voiceMessage(qint32 id, bool cached, bool served = false,
                                            bool listed = true, bool longer = false)
    {
        // Counted up first, so the first file is 0xa101. The counter is not reset between tests,
        // so what one test cached or downloaded under an id cannot answer for a file of a later
        // one.
        const quint64 fileId = ++nextId_;
        // The long voice differs only in its bytes: the duration declared below stays 1 second
        // although the sound runs for 20. sliderSeeksOnlyItsOwnTrack relies on this, as 90 % of
        // the declared 1000 ms is position 900.
        const QByteArray& bytes = longer ? longVoice_ : voice_;
        if (served)
            rig_.api.server().addFile(fileId, kAccessHash, bytes);
        auto media =
            QSharedPointer<tl::TL_messageMediaAudio>::create(QSharedPointer<tl::TL_audio>::create(
                TLlong(fileId), TLlong(kAccessHash), TLint(1700), TLint(1), TLstring("audio/ogg"),
                TLint(qint32(bytes.size())), TLint(2)));
        // With the bytes in the cache the track is ready to play without the server. A test of the
        // download passes cached as false and served as true instead.
        if (cached)
            rig_.context()->dataCache()->putAudio(fileId, bytes);
        return place(id, media, listed);
    }
    // An audio document, served and downloaded.
    crv::base::HistoryMessage* audioDocument(qint32 id, const QByteArray& bytes,
                                             const QString& name, const QString& mime)
    {
        // Unlike a voice message, the document always takes the way over the server and is not put
        // into the cache by hand.
        const quint64 fileId = ++nextId_;
        rig_.api.server().addFile(fileId, kAccessHash, bytes);
        // The first attribute declares the sound's length, 1 second; the second carries the file
        // name, which ends up in the bar's title.
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeAudio>::create(TLint(1)));
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name)));
        auto media = QSharedPointer<tl::TL_messageMediaDocument>::create(
            QSharedPointer<tl::TL_document>::create(
                TLlong(fileId), TLlong(kAccessHash), TLint(1700), TLstring(mime),
                TLint(qint32(bytes.size())),
                QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
                QSharedPointer<tl::TL_documentTypeFile>::create()));
        // Listed under the voice filter like the voice messages, so documents take part in the
        // bar's playlist.
        crv::base::HistoryMessage* message = place(id, media, true);
        if (!message || !message->media())
            return nullptr;
        message->media()->mediaData()->download(QString());
        // The download needs the event loop, which qWaitFor keeps running. On a timeout the caller
        // gets null, so its own check fails there and not later in playback.
        if (!QTest::qWaitFor([message] { return message->media()->isDownloaded(0); }, kWait))
            return nullptr;
        return message;
    }
    // Makes the message in the friend's chat, gives it its media and only then lists its id, so an
    // entry of the list already has a track behind it. With listed as false the message and its
    // track exist, but the playlist does not find them.
    crv::base::HistoryMessage* place(qint32 id, const QSharedPointer<tl::TLMessageMedia>& media,
                                     bool listed)
    {
        // The cast gives null when the history made no item or one of another kind; the helpers
        // pass that null on.
        auto* message = dynamic_cast<crv::base::HistoryMessage*>(
            rig_.history->createMessage(histrig::message(histrig::kFriend, id)));
        if (!message)
            return nullptr;
        message->setMedia(media);
        if (listed)
            rig_.history->addMediaId(kVoiceFilter, id);
        return message;
    }
    // Plays the track from its start and lets it run out.
    static bool playToEnd(const TrackPtr& track)
    {
        // Returns as soon as the track is playing, not at its end. Callers create their spy on
        // Player::finished beforehand and wait for it, since a sound of one second could otherwise
        // end unseen.
        Player::instance()->play(track, false);
        return QTest::qWaitFor([&track] { return track->isPlaying(); }, kWait);
    }
    // A null message or one without media gives a null track, so the result of voiceMessage() can
    // be passed in unchecked and the test checks the track alone.
    static TrackPtr trackOf(crv::base::HistoryMessage* message)
    {
        return message && message->media() ? message->media()->mediaTrack() : TrackPtr();
    }
    // The bar is a child of host_ and also held by the unique_ptr. That works because the pointer
    // deletes it first, at the end of the test, and a deleted widget leaves its parent's list of
    // children. Only the width is set; the height stays the bar's own.
    std::unique_ptr<AudioPlayer> bar()
    {
        auto made = std::make_unique<AudioPlayer>(&host_, rig_.context());
        made->resize(800, made->height());
        return made;
    }

    // Holds the storage root and the encoded files. Declared first, it is destroyed last, after
    // the rig and the widgets.
    QTemporaryDir dir_;
    testsupport::PulseRig pulse_;
    histrig::Rig rig_;
    // Registered from initTestCase to cleanupTestCase, so the test object has to outlive that
    // span.
    OverviewFacade facade_;
    // Parent of each bar and of its overview pop-up. Only the tests of that pop-up show it; the
    // others work on a hidden host.
    QWidget host_;
    QByteArray voice_;
    // Twenty seconds of sound, for tests that need the track still running after several steps;
    // voice_ lasts one second, for tests that wait for the end.
    QByteArray longVoice_;
    QByteArray mp3_;
    QByteArray m4a_;
    quint64 nextId_ = 0xa100;
};

// The order counts: the storage root is set before anything is stored, and the private sound
// server has its speaker before the media library starts, so that the play device opens on it. The
// rig and the facade follow once the media bytes are read.
void TestAudioPlayer::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());

    using namespace testsupport;
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    const QString voice = dir_.filePath(QStringLiteral("voice.ogg"));
    const QString longVoice = dir_.filePath(QStringLiteral("long.ogg"));
    // The argument of testTone is the length in seconds: 20 here, 1 for the other three files.
    QVERIFY(makeMedia(testTone(20) + QStringList{"-c:a", "libopus"}, longVoice));
    longVoice_ = readAll(longVoice);
    const QString mp3 = dir_.filePath(QStringLiteral("song.mp3"));
    const QString m4a = dir_.filePath(QStringLiteral("song.m4a"));
    QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "libopus"}, voice));
    QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "libmp3lame"}, mp3));
    QVERIFY(makeMedia(testTone(1) + QStringList{"-c:a", "aac"}, m4a));
    voice_ = readAll(voice);
    mp3_ = readAll(mp3);
    m4a_ = readAll(m4a);
    // An empty array means that a file was made but not read; caught here, it does not turn up as
    // a playback timeout in some later test.
    QVERIFY(!voice_.isEmpty() && !mp3_.isEmpty() && !m4a_.isEmpty());

    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    crv::base::installMediaTrackModel();
    crv::UiFacade::registerImplementation(&facade_);
    host_.resize(1000, 600);
}

// begin() comes first, as the cache belongs to the context it provides. The player is shared by
// all tests, so a volume of 0.6 or 0.5 left by one of them is set back to 1.
void TestAudioPlayer::init()
{
    rig_.begin();
    QVERIFY(rig_.context()->dataCache()->initialize());
    facade_.overviews.clear();
    Player::instance()->setVolume(1.0f);
}

void TestAudioPlayer::cleanup()
{
    // The null track names none in particular, since a test may leave any track playing. Stopping
    // takes effect on the audio side later, so the wait has to pass before end() takes the chat
    // away.
    Player::instance()->stop(TrackPtr());
    QTRY_VERIFY_WITH_TIMEOUT(!Player::instance()->isPlayingAudio(), kWait);
    rig_.end();
}

void TestAudioPlayer::cleanupTestCase()
{
    // facade_ goes with the test object, so the fixture's own facade is registered again before
    // that.
    crv::UiFacade::registerImplementation(guitest::facade());
}

void TestAudioPlayer::voiceShowsItsTimes()
{
    auto player = bar();
    // Without a track the bar shows a fixed title and zero times; setTrack replaces both.
    QCOMPARE(player->titleText(), QStringLiteral("Audio"));
    QCOMPARE(player->timeText(), QStringLiteral("00:00 / 00:00"));
    const TrackPtr track = trackOf(voiceMessage(501, true));
    QVERIFY(track && track->isPlayable());
    player->setTrack(track);
    QCOMPARE(player->timeText(), QStringLiteral("00:00 / 00:01"));
    QCOMPARE(player->titleText(), track->name());
    QVERIFY(!player->playsWhenDownloaded());
    // The slider runs to 10000, not to the track's 1000 ms: a position of 500 ms in a track of one
    // second would stand at 5000.
    QCOMPARE(player->positionSlider()->maximum(), 10000.0f);
    QVERIFY(!player->positionSlider()->isKnobVisible());
    guitest::saveScreenshot(player.get(), QStringLiteral("audioplayer_voice"));
}

void TestAudioPlayer::downloadShowsProgressThenPlays()
{
    auto player = bar();
    crv::base::HistoryMessage* message = voiceMessage(502, false, true);
    const TrackPtr track = trackOf(message);
    QVERIFY(track);
    QVERIFY(!track->isDownloaded());
    // Started before the bar gets the track, so setTrack meets a download under way and the bar
    // notes that it has to play when the file is there.
    message->media()->mediaData()->download(QString());
    QVERIFY(track->isDownloading());
    player->setTrack(track);
    QVERIFY(player->playsWhenDownloaded());
    QVERIFY(player->timeText().startsWith(QStringLiteral("Loading  ")));
    QVERIFY(player->timeText().endsWith(QStringLiteral("...")));
    // The test does not go back to the event loop between setTrack and this check, so the byte
    // counts read here are still those in the bar's text.
    QVERIFY(player->timeText().contains(crv::gui::formatBytesProgress(
        message->media()->downloadedBytes(0), message->media()->fileSize(0))));
    // Nothing in the test calls play: the bar itself starts the track when the download ends, and
    // then drops its note.
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QVERIFY(!player->playsWhenDownloaded());
    QVERIFY(player->timeText().endsWith(QStringLiteral(" / 00:01")));
}

void TestAudioPlayer::playlistRunsOldestToNewest()
{
    auto player = bar();
    // Made out of order, 613 before 611 and 612, so that the expected list shows the bar ordering
    // by message id and not by creation.
    const TrackPtr newest = trackOf(voiceMessage(613, true));
    const TrackPtr oldest = trackOf(voiceMessage(611, true));
    const TrackPtr middle = trackOf(voiceMessage(612, true));
    // Not a voice message of the list: left out.
    voiceMessage(614, true, false, false);
    player->setTrack(middle);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{oldest, middle, newest}));
}

void TestAudioPlayer::neighbours_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("expected");
    // The list runs 0 (oldest) to 2: next goes older, previous newer.
    QTest::newRow("next from the middle") << 1 << true << 0;
    // Index 0 has nothing older, so next wraps to the other end: from message 621 the bar goes to
    // 623. The last row is its mirror, from 623 back to 621.
    QTest::newRow("next from the first wraps") << 0 << true << 2;
    QTest::newRow("previous from the middle") << 1 << false << 2;
    QTest::newRow("previous from the last wraps") << 2 << false << 0;
}

void TestAudioPlayer::neighbours()
{
    QFETCH(int, start);
    QFETCH(bool, next);
    QFETCH(int, expected);
    auto player = bar();
    // A braced list is evaluated from left to right, so the messages are made in the order of
    // their ids and the index in the list equals the index in the playlist.
    const QList<TrackPtr> tracks{trackOf(voiceMessage(621, true)), trackOf(voiceMessage(622, true)),
                                 trackOf(voiceMessage(623, true))};
    player->setTrack(tracks.at(start));
    if (next)
        player->onButtonNextClicked();
    else
        player->onButtonPrevClicked();
    // The bar changes its track within the click handler, so this needs no wait; the sound starts
    // later.
    QCOMPARE(player->track(), tracks.at(expected));
    QCOMPARE(player->playlist(), tracks);
    // Downloaded: the bar plays it.
    QTRY_VERIFY_WITH_TIMEOUT(tracks.at(expected)->isPlaying(), kWait);
}

void TestAudioPlayer::deletedNeighbourIsSkipped()
{
    auto player = bar();
    const TrackPtr oldest = trackOf(voiceMessage(631, true));
    const TrackPtr middle = trackOf(voiceMessage(632, true));
    const TrackPtr newest = trackOf(voiceMessage(633, true));
    player->setTrack(middle);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{oldest, middle, newest}));
    // The older one is deleted while the list holds it: next passes over it
    // and wraps to the newest.
    rig_.context()->model()->deleteMessage({rig_.history->peerId(), 631});
    // The test's own shared pointer keeps the track object alive after its message is gone, so the
    // track can still be asked and says that it is not playable.
    QVERIFY(!oldest->isPlayable());
    player->onButtonNextClicked();
    // From 632 next would be 631, which can no longer play; past the old end of the list the
    // search goes on at 633.
    QCOMPARE(player->track(), newest);
    QTRY_VERIFY_WITH_TIMEOUT(newest->isPlaying(), kWait);
    // The list has lost the deleted message as well, so later steps do not meet it again.
    QCOMPARE(player->playlist(), (QList<TrackPtr>{middle, newest}));
}

void TestAudioPlayer::laterVoiceJoinsThePlaylist()
{
    auto player = bar();
    const TrackPtr older = trackOf(voiceMessage(641, true));
    player->setTrack(older);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{older}));
    // A voice message of the same chat arrives after the list was made; the
    // user plays it, and next goes back to the older one.
    const TrackPtr newer = trackOf(voiceMessage(642, true));
    // The track is not in the list made for the older one, so the bar makes the list again and
    // finds both. From index 1 next then leads to index 0.
    player->setTrack(newer);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{older, newer}));
    player->onButtonNextClicked();
    QCOMPARE(player->track(), older);
    QTRY_VERIFY_WITH_TIMEOUT(older->isPlaying(), kWait);
}

void TestAudioPlayer::loneOrUnlistedTrackStays()
{
    auto player = bar();
    const TrackPtr lone = trackOf(voiceMessage(631, true));
    player->setTrack(lone);
    QCOMPARE(player->playlist().size(), 1);
    // In a list of one, wrapping round leads back to the same track, and the bar must not take
    // that as a reason to play it.
    player->onButtonNextClicked();
    player->onButtonPrevClicked();
    QCOMPARE(player->track(), lone);

    // A track whose message is not in the map.
    const TrackPtr unlisted = trackOf(voiceMessage(632, true, false, false));
    // The message is in the chat but not under the voice filter, so the track has no neighbours to
    // go to and the buttons leave it in place.
    player->setTrack(unlisted);
    player->onButtonNextClicked();
    player->onButtonPrevClicked();
    QCOMPARE(player->track(), unlisted);
    // Covers the lone track too: none of the four clicks may have started playback.
    QVERIFY(!Player::instance()->isPlayingAudio());
}

void TestAudioPlayer::voiceEndsAndStays()
{
    auto player = bar();
    const TrackPtr first = trackOf(voiceMessage(641, true));
    // The shown track has an older neighbour, 641, which next would reach. A voice message must
    // stay at its end all the same, whereas documentEndsAndAdvances expects a document to go on.
    const TrackPtr second = trackOf(voiceMessage(642, true));
    player->setTrack(second);
    QSignalSpy finished(Player::instance(), &Player::finished);
    QVERIFY(playToEnd(second));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(player->track(), second);
    QVERIFY(!first->isPlaying());
    QVERIFY(!second->isPlaying());
}

// A voice message whose playback failed (its file could not be read) is
// played again by the play button.
void TestAudioPlayer::failedTrackPlaysAgain()
{
    auto player = bar();
    crv::base::HistoryMessage* message = voiceMessage(645, true);
    const TrackPtr track = trackOf(message);
    QVERIFY(track);
    const quint64 fileId = quint64(message->media()->mediaData()->id());
    // Overwrites the cached voice under the same file id with bytes that are no audio. Their
    // number is kept, so the size still fits the one declared in the message and only the decoding
    // fails.
    QVERIFY(rig_.context()->dataCache()->putAudio(fileId, QByteArray(voice_.size(), 'x')));
    player->setTrack(track);
    QVERIFY(!player->playsWhenDownloaded());
    QTest::mouseClick(player->playButton(), Qt::LeftButton);
    // 3 is the state the track is expected to reach after the failed attempt. The player has then
    // let go of it, so the next click has to start it anew, not resume it.
    QTRY_COMPARE_WITH_TIMEOUT(track->state(), 3, kWait);
    QCOMPARE(Player::instance()->currentTrack(), TrackPtr());
    // The good bytes are back under the same id, and the same button must now bring the same track
    // to play.
    QVERIFY(rig_.context()->dataCache()->putAudio(fileId, voice_));
    QTest::mouseClick(player->playButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(player->playButton()->isChecked(), kWait);
}

// The checked repeat button keeps the accent away from the pointer, so the
// user sees that repeat is on.
void TestAudioPlayer::repeatShowsItIsOn()
{
    auto player = bar();
    crv::gui::IconButton* repeat = player->repeatButton();
    QCOMPARE(repeat->currentColor(), style.panelBackground->color);
    QTest::mouseClick(repeat, Qt::LeftButton);
    QVERIFY(player->isRepeat());
    // mouseClick sends no enter event, so the button is not hovered and the accent seen next can
    // come only from its checked state.
    QVERIFY(!repeat->isHovered());
    QTRY_COMPARE_WITH_TIMEOUT(repeat->currentColor(), style.accent->color, kWait);
    QTest::mouseClick(repeat, Qt::LeftButton);
    QVERIFY(!player->isRepeat());
    QTRY_COMPARE_WITH_TIMEOUT(repeat->currentColor(), style.panelBackground->color, kWait);
}

// With repeat on, the end of a track the bar does not show (a video played
// in the chat) leaves the bar's track where it is.
void TestAudioPlayer::anotherTracksEndIsNotRepeated()
{
    auto player = bar();
    const TrackPtr shown = trackOf(voiceMessage(661, true));
    // Unlisted and never given to the bar, this track plays the part of a sound started elsewhere.
    const TrackPtr other = trackOf(voiceMessage(662, true, false, false));
    player->setTrack(shown);
    QTest::mouseClick(player->repeatButton(), Qt::LeftButton);
    QVERIFY(player->isRepeat());
    // Connected after the bar: it records once the bar has answered.
    QSignalSpy finished(Player::instance(), &Player::finished);
    QVERIFY(playToEnd(other));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    // The player names the track that ended, by which it can be told from the one the bar shows.
    // With repeat on, a bar that answered to any end would have started a track here, and
    // currentTrack would not be null.
    QCOMPARE(Player::instance()->finishedTrack(), other);
    QCOMPARE(Player::instance()->currentTrack(), TrackPtr());
    QVERIFY(shown->isStopped());
    QCOMPARE(player->track(), shown);
}

void TestAudioPlayer::repeatReplays()
{
    auto player = bar();
    const TrackPtr track = trackOf(voiceMessage(651, true));
    player->setTrack(track);
    QTest::mouseClick(player->repeatButton(), Qt::LeftButton);
    QVERIFY(player->isRepeat());
    // Counts the ends over the whole test. After the first one nothing here calls play again, so
    // the track heard from then on is the bar's own repeat; the second end shows that repeat stays
    // on.
    QSignalSpy finished(Player::instance(), &Player::finished);
    QVERIFY(playToEnd(track));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QCOMPARE(player->track(), track);
    // And again at the end of the replay.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    QCOMPARE(player->track(), track);
}

void TestAudioPlayer::documentEndsAndAdvances()
{
    auto player = bar();
    // The lower id makes the mp3 the older of the two, so it comes after the m4a when the bar goes
    // on to the next track.
    crv::base::HistoryMessage* mp3 =
        audioDocument(661, mp3_, QStringLiteral("song.mp3"), QStringLiteral("audio/mpeg"));
    crv::base::HistoryMessage* m4a =
        audioDocument(662, m4a_, QStringLiteral("song.m4a"), QStringLiteral("audio/mp4"));
    QVERIFY(mp3 && m4a);
    const TrackPtr first = trackOf(mp3);
    const TrackPtr second = trackOf(m4a);
    QVERIFY(first && first->isPlayable() && second && second->isPlayable());
    player->setTrack(second);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{first, second}));
    // The AAC document plays from its first frame.
    QSignalSpy finished(Player::instance(), &Player::finished);
    Player::instance()->play(second, false);
    QTRY_VERIFY_WITH_TIMEOUT(second->isPlaying(), kWait);
    // Half of the one second: a track that began late in the file would already be past it.
    QVERIFY(second->position() < 500);
    // The bar was connected to finished before this spy, and Qt calls receivers in the order of
    // their connection, so the bar has moved on by the time the count is 1.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    // Next is the older one.
    QCOMPARE(player->track(), first);
    QTRY_VERIFY_WITH_TIMEOUT(first->isPlaying(), kWait);
}

// The sender's file name can neither link nor format the title.
void TestAudioPlayer::fileNameShownAsItReads()
{
    auto player = bar();
    const QString url = QStringLiteral("https://elsewhere.example/");
    // The name mixes control characters with a tag and a web address, the address preceded by its
    // length as a single character. The title expected below keeps the readable text in order, the
    // tag as literal letters, and drops the control characters.
    const QString name = QStringLiteral("\x10\x01\x10<b>loud</b> \x10\x08") +
                         QChar(char16_t(url.size())) + url + QStringLiteral("\x10song.mp3");
    crv::base::HistoryMessage* message =
        audioDocument(681, mp3_, name, QStringLiteral("audio/mpeg"));
    QVERIFY(message);
    player->setTrack(trackOf(message));
    QCOMPARE(player->titleText(),
             QStringLiteral("<b>loud</b> ") + url + QStringLiteral("song.mp3"));
    const crv::gui::RichText& title = player->titleLabel()->richText();
    // The right letters alone would not prove a plain title, so the parsed text is checked too: it
    // has no links, and each block has link index 0 and no format flags.
    QVERIFY(title.links.isEmpty());
    for (const crv::gui::ITextBlock* block : title.blocks) {
        QCOMPARE(block->linkIndex(), quint16(0));
        QCOMPARE(block->textFlags(), quint32(0));
    }
}

void TestAudioPlayer::volumeMutesBelowThreshold()
{
    auto player = bar();
    // The volume lives in the playing track's worker.
    const TrackPtr track = trackOf(voiceMessage(671, true, false, true, true));
    player->setTrack(track);
    Player::instance()->play(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    player->showVolumeSlider();
    crv::gui::Slider* slider = player->volumePopup()->slider();
    // The slider goes beyond 1.0, so the user can make a sound louder than it was recorded.
    QCOMPARE(slider->maximum(), 1.3f);
    const crv::gui::RVPixmap* off = style.pixmap(icons::kVolumeOff);
    const crv::gui::RVPixmap* on = style.pixmap(icons::kVolume);
    QVERIFY(off && on);

    struct Step {
        float value;
        bool muted;
        float volume;
    };
    // The threshold lies between the first two steps: 0.01 is taken as silence, so the player gets
    // 0, while 0.02 passes unchanged. The last step returns to 0, so the icon is seen changing in
    // both directions.
    for (const Step& step : {Step{0.01f, true, 0.0f}, Step{0.02f, false, 0.02f},
                             Step{1.3f, false, 1.3f}, Step{0.0f, true, 0.0f}}) {
        slider->setValue(step.value);
        // Emitted by hand to stand for the user's drag, since the bar acts on the signal and the
        // test sets the value in code.
        emit slider->valueChanged();
        QCOMPARE(player->isMuted(), step.muted);
        QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), step.volume, kWait);
        const crv::gui::RVPixmap* icon = step.muted ? off : on;
        // QPixmap has no comparison of its own; equal cache keys mean that the button holds the
        // very pixmap of the style.
        QCOMPARE(player->volumeButton()->currentPixmap().pixmap().cacheKey(),
                 icon->pixmap().cacheKey());
    }
}

void TestAudioPlayer::firstVolumeOpeningShowsOne()
{
    auto player = bar();
    const TrackPtr track = trackOf(voiceMessage(675, true, false, true, true));
    player->setTrack(track);
    Player::instance()->play(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    // Set while the pop-up has not been opened yet. The first opening shows 1.0 whatever the
    // player has, and must not send that 1.0 to the player, which stays at 0.6.
    Player::instance()->setVolume(0.6f);
    player->showVolumeSlider();
    QCOMPARE(player->volumePopup()->volume(), 1.0f);
    QVERIFY(player->volumeButton()->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), 0.6f, kWait);
    guitest::saveScreenshot(player->volumePopup(), QStringLiteral("audioplayer_volume"));
    // From the second call on, the pop-up takes over the player's volume, here 0.6.
    player->showVolumeSlider();
    QCOMPARE(player->volumePopup()->volume(), 0.6f);
}

// The close button paints the cross's colour under its icon: the icon's
// square takes the bar's white and only the cross shows the button's grey.
void TestAudioPlayer::closeShowsOnlyTheCross()
{
    auto player = bar();
    crv::gui::IconButton* close = player->closeButton();
    QCOMPARE(close->currentColor(), style.panelBackground->color);
    // The grab lays the bar out first.
    const QImage grab = player->grab().toImage();
    // iconRect() is in the button's coordinates; adding the button's position gives the place in
    // the bar's picture.
    const QRect icon = close->iconRect().translated(close->pos());
    // An empty string means that the picture fits; otherwise the text says where it differs and
    // becomes the failure message.
    const QString mismatch =
        guitest::crossIconMismatch(grab, icon, style.white->color, close->currentColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    guitest::saveScreenshot(player.get(), QStringLiteral("audioplayer_close"));
}

void TestAudioPlayer::buttonsShowOnlyTheirGlyphs_data()
{
    // The index picks from the array of buttons in the test, so the rows and that array have to
    // keep the same order.
    QTest::addColumn<int>("index");
    QTest::newRow("previous") << 0;
    QTest::newRow("play") << 1;
    QTest::newRow("next") << 2;
    QTest::newRow("volume") << 3;
    QTest::newRow("repeat") << 4;
}

// Every button of the bar is drawn alike: white around the glyph, the
// button's grey only along its strokes.
void TestAudioPlayer::buttonsShowOnlyTheirGlyphs()
{
    QFETCH(int, index);
    auto player = bar();
    const QImage grab = player->grab().toImage();
    crv::gui::IconButton* buttons[] = {player->previousButton(), player->playButton(),
                                       player->nextButton(), player->volumeButton(),
                                       player->repeatButton()};
    crv::gui::IconButton* button = buttons[index];
    const QColor fill = button->currentColor();
    QCOMPARE(fill, style.panelBackground->color);
    const QRect icon = button->iconRect().translated(button->pos());
    const qreal ratio = grab.devicePixelRatio();
    // The picture is in device pixels while the rectangles are in logical ones: at a ratio of 2
    // the point (10, 5) is read at pixel (20, 10).
    const auto at = [&](QPoint p) { return grab.pixelColor((QPointF(p) * ratio).toPoint()); };
    // The corners are probed a tenth of the width inside the icon, 2 pixels for an icon 20 wide,
    // so the probes lie within its square and not on its border.
    const int m = icon.width() / 10;
    for (const QPoint corner :
         {icon.topLeft() + QPoint(m, m), icon.topRight() + QPoint(-m, m),
          icon.bottomLeft() + QPoint(m, -m), icon.bottomRight() + QPoint(-m, -m)})
        QCOMPARE(at(corner), style.white->color);
    // Counts only points of exactly the button's colour; blended edges of the strokes do not
    // count. An icon 20 wide needs at least 20 of them, so a button drawn blank, with 0, fails.
    int strokes = 0;
    for (int x = icon.left(); x <= icon.right(); ++x) {
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            strokes += at(QPoint(x, y)) == fill ? 1 : 0;
    }
    QVERIFY2(strokes >= icon.width(), qPrintable(QString::number(strokes)));
}

void TestAudioPlayer::closeCancelsOnlyTheDownload()
{
    auto player = bar();
    // The long voice, so that it is still playing when the last check looks at it.
    const TrackPtr other = trackOf(voiceMessage(681, true, false, true, true));
    crv::base::HistoryMessage* waiting = voiceMessage(682, false, true);
    const TrackPtr track = trackOf(waiting);
    QVERIFY(other && track);
    waiting->media()->mediaData()->download(QString());
    QVERIFY(track->isDownloading());
    player->setTrack(track);
    Player::instance()->play(other, false);
    QTRY_VERIFY_WITH_TIMEOUT(other->isPlaying(), kWait);
    QSignalSpy hide(player.get(), &AudioPlayer::hideMe);
    QTest::mouseClick(player->closeButton(), Qt::LeftButton);
    // The signal comes within the click, so no wait is needed. The bar then holds neither track
    // nor list, but the player's track, which the bar did not show, plays on.
    QCOMPARE(hide.count(), 1);
    QVERIFY(!track->isDownloading());
    QVERIFY(!player->track());
    QVERIFY(player->playlist().isEmpty());
    QVERIFY(other->isPlaying());
}

void TestAudioPlayer::detachedTrackHidesTheBar()
{
    auto player = bar();
    const TrackPtr older = trackOf(voiceMessage(685, true));
    const TrackPtr track = trackOf(voiceMessage(686, true));
    player->setTrack(track);
    QCOMPARE(player->playlist(), (QList<TrackPtr>{older, track}));
    QSignalSpy hide(player.get(), &AudioPlayer::hideMe);
    // Called directly, as if the message had lost its media. The bar answers at once: it asks to
    // be hidden, forgets the track and takes it off its list.
    track->detachMedia();
    QCOMPARE(hide.count(), 1);
    QVERIFY(!player->track());
    QVERIFY(!player->playlist().contains(track));
    // The track that was current before no longer reports to the bar.
    player->setTrack(older);
    // Setting a null track also asks for hiding, which makes the count 2. It must still be 2 after
    // the older track is detached, or the bar would be listening to a track it has given up.
    player->setTrack(TrackPtr());
    QCOMPARE(hide.count(), 2);
    older->detachMedia();
    QCOMPARE(hide.count(), 2);
}

void TestAudioPlayer::sliderSeeksOnlyItsOwnTrack_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("the bar's track") << true;
    QTest::newRow("another track") << false;
}

// A click at 90 % of the slider seeks the bar's track when it is the one
// that plays; a track of the bar that does not play leaves the player's
// track (a video in the chat, say) where it is.
void TestAudioPlayer::sliderSeeksOnlyItsOwnTrack()
{
    QFETCH(bool, own);
    auto player = bar();
    const TrackPtr shown = trackOf(voiceMessage(697, true));
    const TrackPtr played = trackOf(voiceMessage(698, true, false, true, true));
    player->setTrack(own ? played : shown);
    Player::instance()->play(played, false);
    QTRY_VERIFY_WITH_TIMEOUT(played->isPlaying(), kWait);
    // Paused first, so that the position stands still and can be compared exactly before and after
    // the click.
    Player::instance()->pause();
    QTRY_VERIFY_WITH_TIMEOUT(played->isPaused(), kWait);
    const qint64 before = played->position();
    // Keeps the start clearly away from the target of 900, so that reaching 900 can only be the
    // work of the seek.
    QVERIFY2(before < 800, qPrintable(QString::number(before)));

    crv::gui::Slider* slider = player->positionSlider();
    // On a slider 800 wide the click falls at x = 720, that is 9000 of 10000, which for the
    // declared second is position 900.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() * 9 / 10, slider->height() / 2));
    // A round trip through the audio thread: a seek sent by the click went
    // before it, and its report is queued by the time the volume is set.
    Player::instance()->setVolume(0.5f);
    QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), 0.5f, kWait);
    // Delivers the reports queued so far. Without it the branch for another track could pass
    // merely because a wrong seek had not been reported yet.
    QCoreApplication::processEvents();
    if (own) {
        // The few milliseconds allow for the click falling on a whole pixel and the seek not
        // landing exactly.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(played->position() - 900) <= 5, kWait);
    } else {
        QCOMPARE(played->position(), before);
        QCOMPARE(slider->value(), 0.0f);
    }
    // A seek moves a paused track but must not set it going again.
    QVERIFY(played->isPaused());
}

void TestAudioPlayer::deletedBarStopsItsTrack_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("playing") << false;
    QTest::newRow("paused") << true;
}

// The bar goes with its screen (another community is opened): the track it
// showed stops instead of playing on out of reach.
void TestAudioPlayer::deletedBarStopsItsTrack()
{
    QFETCH(bool, paused);
    auto player = bar();
    const TrackPtr track = trackOf(voiceMessage(695, true, false, true, true));
    player->setTrack(track);
    Player::instance()->play(track, false);
    QTRY_VERIFY_WITH_TIMEOUT(track->isPlaying(), kWait);
    if (paused) {
        Player::instance()->pause();
        QTRY_VERIFY_WITH_TIMEOUT(track->isPaused(), kWait);
    }
    // The test still holds the track by its shared pointer, so the sound cannot end because the
    // track went away; it has to be the bar that stops it while being deleted.
    player.reset();
    // Far less than the twenty seconds the track runs.
    QTRY_VERIFY_WITH_TIMEOUT(!Player::instance()->isPlayingAudio(), 3000);
    QVERIFY(track->isStopped());
}

void TestAudioPlayer::hoverGrowsTheSlider()
{
    // Made before the bar, so that its animations run on the fake time from the start.
    guitest::FakeAnimationClock clock;
    auto player = bar();
    QCOMPARE(player->sliderHeight(), 3);
    // Sent straight to the bar, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(player.get(), &enter);
    // The growth takes 120 ms: after 60 the height is somewhere between 3 and 6, after another 60
    // it is 6. Leaving takes the same time back to 3.
    clock.advance(60);
    QVERIFY(player->sliderHeight() > 3 && player->sliderHeight() < 6);
    clock.advance(60);
    QCOMPARE(player->sliderHeight(), 6);
    QCOMPARE(player->positionSlider()->height(), 6);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(player.get(), &leave);
    clock.advance(120);
    QCOMPARE(player->sliderHeight(), 3);
    QCOMPARE(player->positionSlider()->height(), 3);
}

void TestAudioPlayer::titleClickOpensVoiceOverview()
{
    auto player = bar();
    // Without a track there is no chat whose messages could be shown, so the click must not reach
    // the facade.
    QTest::mouseClick(player.get(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(facade_.overviews.isEmpty());
    player->setTrack(trackOf(voiceMessage(691, true)));
    // Right of the time label: nothing.
    QTest::mouseClick(player.get(), Qt::LeftButton, {},
                      QPoint(player->timeLabel()->geometry().right() + 4, 2));
    QVERIFY(facade_.overviews.isEmpty());
    // The click goes to the bar itself; the label's geometry is in the bar's coordinates, so its
    // centre can be used as it is.
    QTest::mouseClick(player.get(), Qt::LeftButton, {}, player->titleLabel()->geometry().center());
    QCOMPARE(facade_.overviews.size(), 1);
    QCOMPARE(facade_.overviews.first().first, kVoiceFilter);
    QCOMPARE(facade_.overviews.first().second, rig_.history->peer());
}

// Hovering the title or the time pops up the chat's voice messages under
// the bar; leaving hides them again.
void TestAudioPlayer::hoverShowsVoiceOverview()
{
    using crv::gui::AudioOverviewPopup;
    using crv::gui::MediaOverviewContent;
    // Has to come before bar(): right after the bar is made its pop-up is expected to hold a grid.
    // The guard in the next line empties the maker even when a failed check leaves the test early.
    registerVoiceGrid();
    const auto unregister = qScopeGuard([] { AudioOverviewPopup::setGridMaker({}); });
    crv::base::HistoryMessage* older = voiceMessage(701, true);
    crv::base::HistoryMessage* newer = voiceMessage(702, true);
    crv::base::HistoryMessage* unlisted = voiceMessage(703, true, false, false);
    QVERIFY(older && newer && unlisted);
    // Nothing older to ask the server for.
    rig_.history->setMediaLoaded(kVoiceFilter, true);
    host_.show();
    const auto hideHost = qScopeGuard([this] { host_.hide(); });
    {
        // The inner block ends the bar's life before the deferred deletions are sent below.
        auto player = bar();
        // Moved off the corner, so that a pop-up left at the host's origin would fail the position
        // check.
        player->move(0, 40);
        AudioOverviewPopup* popup = player->overviewPopup();
        QVERIFY(popup && popup->hasGrid());
        QCOMPARE(popup->parentWidget(), &host_);
        QVERIFY(popup->isHidden());

        // Without a playable track there is nothing to show.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(player->titleLabel(), &enter);
        QVERIFY(popup->isHidden());

        player->setTrack(trackOf(newer));
        QCoreApplication::sendEvent(player->timeLabel(), &enter);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), kWait);
        auto* grid = qobject_cast<MediaOverviewContent*>(popup->grid());
        QVERIFY(grid);
        QCOMPARE(grid->history(), rig_.history);
        QCOMPARE(grid->kind(), kVoiceFilter);
        QVERIFY(grid->tileOf(older));
        QVERIFY(grid->tileOf(newer));
        QVERIFY(!grid->tileOf(unlisted));
        QCOMPARE(popup->scrollArea()->widget(), grid);
        QCOMPARE(grid->width(), popup->scrollArea()->width());
        // Its top-left corner at the bar's bottom-left corner.
        QCOMPARE(popup->pos(), player->mapTo(&host_, player->rect().bottomLeft()));
        QCOMPARE(popup->autoHideTimer().isActive(), false);
        guitest::saveScreenshot(popup, QStringLiteral("audioplayer_voice_overview"));

        // Leaving only arms a timer, so the pop-up is still there for a moment and the test waits
        // until it has gone.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(player->timeLabel(), &leave);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isHidden(), kWait);
    }
    // The bar hands its pop-ups over for deletion; they go before the chat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A hover while the pop-up is open keeps that one pop-up: the pending hide
// is cancelled without a second fade-in, the grid is loaded again and the
// pop-up goes back under the bar.
void TestAudioPlayer::secondHoverKeepsTheOpenOverview()
{
    using crv::gui::AudioOverviewPopup;
    using crv::gui::MediaOverviewContent;
    registerVoiceGrid();
    const auto unregister = qScopeGuard([] { AudioOverviewPopup::setGridMaker({}); });
    crv::base::HistoryMessage* older = voiceMessage(711, true);
    crv::base::HistoryMessage* newer = voiceMessage(712, true);
    QVERIFY(older && newer);
    rig_.history->setMediaLoaded(kVoiceFilter, true);
    host_.show();
    const auto hideHost = qScopeGuard([this] { host_.hide(); });
    {
        auto player = bar();
        player->move(0, 40);
        AudioOverviewPopup* popup = player->overviewPopup();
        QVERIFY(popup && popup->hasGrid());
        player->setTrack(trackOf(newer));
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(player->titleLabel(), &enter);
        // Waits for the end of the fade-in as well; otherwise the later check for no running
        // animation could not tell a second fade from the first one.
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->isAnimationStopped(), kWait);
        auto* grid = qobject_cast<MediaOverviewContent*>(popup->grid());
        QVERIFY(grid && grid->tileOf(older) && grid->tileOf(newer));

        // From the title to the time: the leave arms the delayed hide.
        QCoreApplication::sendEvent(player->titleLabel(), &leave);
        QVERIFY(popup->autoHideTimer().isActive());
        QVERIFY(popup->isVisible());
        // Meanwhile the bar moved and the chat got another voice message.
        player->move(0, 90);
        crv::base::HistoryMessage* added = voiceMessage(713, true);
        QVERIFY(added);
        // The open grid does not follow the chat by itself here, so the tile found after the
        // second hover proves that the hover loaded the grid again.
        QVERIFY(!grid->tileOf(added));
        QCoreApplication::sendEvent(player->timeLabel(), &enter);

        QVERIFY(!popup->autoHideTimer().isActive());
        QVERIFY(popup->isVisible());
        // Read right after the event, without a wait, so a fade started again would still be
        // running and be seen here.
        QCOMPARE(popup->animationState(), int(crv::gui::RVAnimatedWidget::NoAnimation));
        QCOMPARE(popup->opacity(), 1.0f);
        QCOMPARE(popup->grid(), grid);
        QVERIFY(grid->tileOf(added));
        QVERIFY(grid->tileOf(older));
        QCOMPARE(popup->pos(), player->mapTo(&host_, player->rect().bottomLeft()));
        // Looks through the host's children, since a second pop-up would be a child of the host
        // beside the first one.
        int shown = 0;
        for (AudioOverviewPopup* each : host_.findChildren<AudioOverviewPopup*>())
            shown += each->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);

        QCoreApplication::sendEvent(player->timeLabel(), &leave);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isHidden(), kWait);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The notifier's new-message sound goes through the player to the sink.
// A reset of the context (as after missed updates) deletes the bar with
// its screen's reset and then empties the model: the open voice overview is
// gone from view before its tiles' messages go.
void TestAudioPlayer::resetLeavesNoOverviewShown()
{
    using crv::gui::AudioOverviewPopup;
    using crv::gui::MediaOverviewContent;
    registerVoiceGrid();
    const auto unregister = qScopeGuard([] { AudioOverviewPopup::setGridMaker({}); });
    crv::base::HistoryMessage* older = voiceMessage(721, true);
    crv::base::HistoryMessage* newer = voiceMessage(722, true);
    QVERIFY(older && newer);
    rig_.history->setMediaLoaded(kVoiceFilter, true);
    host_.show();
    const auto hideHost = qScopeGuard([this] { host_.hide(); });
    auto player = bar();
    player->move(0, 40);
    // A QPointer becomes null when its widget is deleted, so the test can tell a pop-up that is
    // only hidden from one that is gone.
    QPointer<AudioOverviewPopup> popup(player->overviewPopup());
    QVERIFY(popup && popup->hasGrid());
    player->setTrack(trackOf(newer));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(player->titleLabel(), &enter);
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->isAnimationStopped(), kWait);
    auto* grid = qobject_cast<MediaOverviewContent*>(popup->grid());
    QVERIFY(grid && grid->tileOf(older) && grid->tileOf(newer));

    // Deleting the bar must hide the pop-up at once but leaves the object for later deletion. The
    // order matters: the context's reset comes next, and the grid must be out of view by then.
    player.reset();
    QVERIFY(popup);
    QVERIFY(popup->isHidden());
    rig_.context()->reset();
    // Whatever is painted before the pop-up goes, it is not the grid.
    popup->repaint();
    // Carries out the pending deletion now, so that the pop-up is gone before cleanup() ends the
    // chat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(popup.isNull());
}

void TestAudioPlayer::newMessageSoundReachesTheSink()
{
    // The recording of the speaker's monitor runs before the sound is asked for, so its beginning
    // is not missed.
    auto recording = pulse_.recordMonitor(QStringLiteral("speaker"));
    QVERIFY(recording->started());
    crv::config::appSettings().setPlaySound(true);
    crv::DesktopNotifier& notifier = *crv::DesktopNotifier::instance();
    notifier.notify(QStringLiteral("text"), QStringLiteral("title"), QString(), QString(),
                    QString(), nullptr, false, true, {});
    // The frames are checked first, so peakOf() is not run on an empty recording. Frames alone
    // prove little, as a silent sink can be recorded too; the peak above 1000 shows that a sound
    // went through.
    QTRY_VERIFY_WITH_TIMEOUT(recording->frames() > 0 &&
                                 testsupport::peakOf(recording->samples().data(),
                                                     qsizetype(recording->samples().size())) > 1000,
                             kWait);
    recording->stop();
    crv::DesktopNotifier::deleteInstance();
}

// Stands in the place of main(). The .moc include follows it because a class with Q_OBJECT is
// defined in this source file and not in a header.
BRIVOLA_GUI_TEST_MAIN(TestAudioPlayer)
#include "tst_audioplayer.moc"
