// The player with its real workers, threads and output device on a private
// sound server; tracks are real media tracks whose media model is the test's.

#include "mmedia/audioplaydevice.h"
#include "mmedia/audioplayworker.h"
#include "mmedia/gifplayworker.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/mmedia/onefilemodel.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using crv::mmedia::AudioPlayDevice;
using crv::mmedia::MediaTrack;
using crv::mmedia::MediaTrackModel;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;

namespace {

// A file that cannot be opened gives an empty array, the same value as an empty file.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands for a chat item: the test's model answers for it.
struct FakeItem {
    // Filled by track() in the order type, has video, has audio, and handed out by
    // chatTrackKind().
    MediaTrackModel::Kind kind;
    QByteArray bytes;
    // Not owned. Items stay in items_ for the whole run while tracks live in shared pointers, so
    // this is good just as long as some TrackPtr holds the track.
    MediaTrack* track = nullptr;
    // New states in the order they were reported, so a test can compare the whole sequence. In
    // these tests 0 is playing, 1 paused, 2 stopped, 3 failed, and -1 follows an unknown report.
    std::vector<qint32> states;
    // Each frame the player put on show: its pts, the heard time then and the
    // wall clock then (seconds).
    struct Shown {
        double pts;
        double heard;
        double at;
    };
    std::vector<Shown> shown;
    // The track's frame count at the last recorded repaint; an equal count means the repaint
    // brought no new picture.
    quint64 seenFrames = 0;
};

// The timer is static and starts on the first call, so the values count from an arbitrary moment
// and just their differences carry meaning.
double wallSeconds()
{
    static QElapsedTimer wall;
    if (!wall.isValid())
        wall.start();
    return double(wall.nsecsElapsed()) / 1e9;
}

// The pointer is used as a key and never read as a HistoryMedia here; itemOf() casts it back to
// the type it came from.
crv::base::HistoryMedia* keyOf(FakeItem* item)
{
    return reinterpret_cast<crv::base::HistoryMedia*>(item);
}
FakeItem* itemOf(crv::base::HistoryMedia* key)
{
    return reinterpret_cast<FakeItem*>(key);
}

// One model serves every track: each call carries the key, and the key leads back to the item that
// holds the answers and collects the reports.
class Model : public mmediatest::DownloadedModel {
public:
    Kind chatTrackKind(crv::base::HistoryMedia* item) override { return itemOf(item)->kind; }
    QByteArray data(crv::base::HistoryMedia* item, crv::base::RVMediaData*) override
    {
        return itemOf(item)->bytes;
    }
    void stateChanged(crv::base::HistoryMedia* item, qint32, qint32 newState) override
    {
        itemOf(item)->states.push_back(newState);
    }
    void repaint(crv::base::HistoryMedia* key, crv::base::RVMediaData*) override
    {
        FakeItem* item = itemOf(key);
        // An unchanged frame count is skipped, or one picture repainted twice would be recorded
        // twice with two different heard times.
        if (!item->track || item->track->frameCount() == item->seenFrames)
            return;
        item->seenFrames = item->track->frameCount();
        crv::mmedia::VideoFrame* frame = item->track->frameQueue().current();
        // The audio clock: the time stamp of the sound heard now.
        crv::mmedia::AudioPlayWorker* audio = Player::instance()->audioWorker();
        // With no current frame or no audio worker there is nothing to compare, so the frame
        // counts as seen but leaves no record.
        if (frame && audio)
            item->shown.push_back({frame->pts, audio->playbackClock(), wallSeconds()});
    }
};

}  // namespace

class TestPlayer : public QObject {
    Q_OBJECT

private:
    // Declared first, so it is destroyed after all the other members.
    testsupport::PulseRig rig_;
    QTemporaryDir dir_;
    Model model_;
    // Tracks carry just the address of their item, so the items are kept until the test object
    // goes. Each is allocated on its own, so a growing vector does not move it.
    std::vector<std::unique_ptr<FakeItem>> items_;
    // Twelve seconds of a 440 Hz tone, long enough that tests which stop or replace the track do
    // not meet its end.
    QByteArray tone_;
    QByteArray clip_;
    // One second of the same tone, for the test that waits for the end.
    QByteArray second_;
    Player* player() { return Player::instance(); }
    AudioPlayDevice* device() { return AudioPlayDevice::instance(); }

    TrackPtr track(qint32 type, bool hasVideo, bool hasAudio, const QByteArray& bytes)
    {
        auto item = std::make_unique<FakeItem>();
        item->kind = {type, hasVideo, hasAudio};
        item->bytes = bytes;
        // The key is the raw address. It stays right after the unique_ptr is moved into items_,
        // because the item itself does not move.
        TrackPtr t(new MediaTrack(keyOf(item.get()), 60, QStringLiteral("track")));
        item->track = t.get();
        items_.push_back(std::move(item));
        return t;
    }
    FakeItem* item(const TrackPtr& t) { return itemOf(t->historyMedia()); }
    // Each call makes a new track with its own item, so two calls give tracks that differ although
    // their bytes are equal.
    TrackPtr audio() { return track(1, false, true, tone_); }
    TrackPtr video() { return track(0, true, true, clip_); }
    // Looked up by object name; the timer must keep that name or this returns null.
    QTimer* awaitingTimer()
    {
        return player()->findChild<QTimer*>(QStringLiteral("awaitingTimer"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!testsupport::ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
        // The server and its speaker come up before initialize(), so that the device finds an
        // output to open.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        QVERIFY2(rig_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(rig_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(device()->isOpen());
        crv::mmedia::setMediaTrackModel(&model_);
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12", "-ac", "2"},
            dir_.filePath("tone.wav")));
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("320x180", 7) +
                                           testsupport::testTone(7) + testsupport::h264() +
                                           QStringList{"-c:a", "aac", "-shortest"},
                                       dir_.filePath("clip.mp4")));
        QVERIFY(testsupport::makeMedia(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2"},
            dir_.filePath("second.wav")));
        tone_ = bytesOf(dir_.filePath("tone.wav"));
        second_ = bytesOf(dir_.filePath("second.wav"));
        clip_ = bytesOf(dir_.filePath("clip.mp4"));
        // Later tests use the timer without a null check, so a missing one stops the run here.
        QVERIFY(awaitingTimer());
        // The new server's first output stream takes a while to run; the
        // tests start on a warm one.
        QVERIFY(device()->playSound(crv::mmedia::SoundShutter));
        QTRY_COMPARE_WITH_TIMEOUT(device()->soundState(crv::mmedia::SoundShutter), 3, 5000);
        device()->pauseDevice();
    }

    // Runs after every test function, also a failed one, so no track or sound carries over. The
    // ids 0 to 5 cover the numbered sounds the tests play.
    void cleanup()
    {
        player()->reset();
        for (int i = 0; i < 6; ++i)
            device()->stopSound(i);
    }

    void cleanupTestCase()
    {
        // The player goes first, while the model and the device it works with still exist. After a
        // full run uninitialize() is called here for the second time, since the last test has
        // already closed the device.
        Player::deleteInstance();
        crv::mmedia::setMediaTrackModel(nullptr);
        crv::mmedia::uninitialize();
        AudioPlayDevice::deleteInstance();
    }

    void secondTrackWaitsForTheStop()
    {
        TrackPtr first = audio();
        player()->play(first, false);
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), 0, 3000);
        QVERIFY(player()->isPlayingAudio());
        // Made once the first track plays, so it counts the commands caused by the replacement
        // alone.
        QSignalSpy stops(player(), &Player::stopCmd);
        TrackPtr second = video();
        // Asked paused, it starts playing once the first has stopped.
        player()->play(second, true);
        // Checked without waiting: stopCmd is emitted inside play(), before any event is
        // processed.
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().at(0).toBool(), true);
        // Until the first track has stopped both are held, the old one as current and the new one
        // as awaiting.
        QCOMPARE(player()->awaitingTrack(), second);
        QCOMPARE(player()->currentTrack(), first);
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), 0, 3000);
        QCOMPARE(player()->currentTrack(), second);
        QVERIFY(!player()->awaitingTrack());
        QCOMPARE(first->state(), 2);
        QVERIFY(player()->isPlayingVideo());

        // An audio track replacing a video is stopped with a fade.
        stops.clear();
        TrackPtr third = audio();
        player()->play(third, false);
        // The flag was true when a video replaced the audio track. It is false here, which lets
        // the sound fade out.
        QCOMPARE(stops.first().at(0).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(third->state(), 0, 3000);
    }

    void trackPlayedToItsEndFinishes()
    {
        TrackPtr t = track(1, false, true, second_);
        QSignalSpy finished(player(), &Player::finished);
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        // Guards against an end reported at the start; the sound has one second to run.
        QCOMPARE(finished.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 4000);
        // The end names its track for those who follow another.
        QCOMPARE(player()->finishedTrack(), t);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 2, 1000);
        // The exact sequence also rules out a second stop report.
        QCOMPARE(item(t)->states, (std::vector<qint32>{0, 2}));
        // The track may show state 2 a little before the player lets go of it, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!player()->currentTrack(), 1000);
        QVERIFY(!player()->isPlayingAudio());
        // The worker is gone: whatever it reported has been posted.
        QCoreApplication::sendPostedEvents(player(), QEvent::MetaCall);
        QCOMPARE(finished.size(), 1);

        // The same track again ends once more.
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 4000);
    }

    void trackStoppedEarlyDoesNotFinish()
    {
        TrackPtr t = audio();
        QSignalSpy finished(player(), &Player::finished);
        player()->play(t, false);
        // Positions are in milliseconds: 400 of the 12000 have played, so the end is far off and
        // cannot cause a finished of its own.
        QTRY_VERIFY_WITH_TIMEOUT(t->position() >= 400, 3000);
        player()->stop(t);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 2, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!player()->currentTrack(), 1000);
        QCoreApplication::sendPostedEvents(player(), QEvent::MetaCall);
        QCOMPARE(finished.size(), 0);
    }

    void currentTrackAgainRestarts()
    {
        TrackPtr t = audio();
        player()->play(t, false);
        QTRY_VERIFY_WITH_TIMEOUT(t->position() >= 600, 3000);
        player()->play(t, false);
        // The restart is a full stop followed by a new start, so the item sees 0, then 2, then 0
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(item(t)->states, (std::vector<qint32>{0, 2, 0}), 3000);
        // The track had passed 600 before, so a value below 400 can come just from starting over.
        // The next check shows that it then moves on.
        QVERIFY2(t->position() < 400, qPrintable(QString::number(t->position())));
        QTRY_VERIFY_WITH_TIMEOUT(t->position() > 0, 3000);
    }

    void onlyTheLastOfThreeWaits()
    {
        TrackPtr playing = audio();
        player()->play(playing, false);
        QTRY_COMPARE_WITH_TIMEOUT(playing->state(), 0, 3000);
        TrackPtr a = audio();
        TrackPtr b = audio();
        TrackPtr c = audio();
        player()->play(a, false);
        player()->play(b, false);
        player()->play(c, false);
        // There is a single waiting place, and each play() puts its track there in place of the
        // one before.
        QCOMPARE(player()->awaitingTrack(), c);
        QTRY_COMPARE_WITH_TIMEOUT(c->state(), 0, 3000);
        // An empty list means more than not playing: the dropped tracks were not reported as
        // stopped either.
        QVERIFY(item(a)->states.empty());
        QVERIFY(item(b)->states.empty());
    }

    void unknownReportEndsThePlayback()
    {
        TrackPtr t = audio();
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        testsupport::LogRecorder log;
        // Called straight on the player, so its effects can be checked on the next line without
        // waiting. The value 7 is outside the states used in these tests.
        player()->onWorkerStateChanged(7);
        QCOMPARE(t->state(), -1);
        QCOMPARE(log.count("player: unknown state"), 1);
        QVERIFY(!player()->currentTrack());
        QVERIFY(!player()->reader());
        // Nothing is left playing, and the next track plays.
        QCOMPARE(device()->soundState(-1), 3);
        TrackPtr next = audio();
        player()->play(next, false);
        QTRY_COMPARE_WITH_TIMEOUT(next->state(), 0, 3000);
    }

    void animationsGoToTheGifWorker()
    {
        QVERIFY(testsupport::makeMedia(testsupport::testPicture("64x48", 0.5, 10),
                                       dir_.filePath("moving.gif")));
        TrackPtr gif = track(2, true, false, bytesOf(dir_.filePath("moving.gif")));
        TrackPtr playing = audio();
        player()->play(playing, false);
        QTRY_COMPARE_WITH_TIMEOUT(playing->state(), 0, 3000);
        QSignalSpy stops(player(), &Player::stopCmd);
        // Asked paused, yet the animation is in state 0 as soon as play() returns.
        player()->play(gif, true);
        QVERIFY(player()->gifWorker());
        QVERIFY(player()->gifWorker()->isPlaying(gif));
        QCOMPARE(gif->state(), 0);
        // The animation runs beside the sound: it neither becomes current nor waits, and the sound
        // gets no stop command.
        QCOMPARE(player()->currentTrack(), playing);
        QVERIFY(!player()->awaitingTrack());
        QVERIFY(stops.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(gif->frameCount() > 0, 3000);
        // Stopping a track that is not current: the animation stops, any
        // other is ignored.
        player()->stop(audio());
        QVERIFY(stops.isEmpty());
        player()->stop(gif);
        QVERIFY(!player()->gifWorker()->isPlaying(gif));
        QVERIFY(stops.isEmpty());
        QCOMPARE(playing->state(), 0);
        // A null track stops the current playback.
        player()->stop(TrackPtr());
        QCOMPARE(stops.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(playing->state(), 2, 3000);
        QVERIFY(!player()->currentTrack());
        // Stopping the animation left its worker in place, as the isPlaying() call on it shows;
        // stopGif() is what removes it.
        player()->stopGif();
        QVERIFY(!player()->gifWorker());
    }

    void reportsWithoutATrack()
    {
        testsupport::LogRecorder log;
        // With no current track, report 1 is logged as a mistake while report 2 passes in silence.
        player()->onWorkerStateChanged(1);
        QCOMPARE(log.count("Player::onWorkerStateChanged() active task is null"), 1);
        player()->onWorkerStateChanged(2);
        // Counts all lines, not one message, so anything logged for report 2 would show.
        QCOMPARE(log.lines().size(), 1);
    }

    // A track whose reader cannot open gets no worker to report on it: it
    // ends as failed and frees the player for the next one.
    void unreadableTrackEndsAsFailed()
    {
        testsupport::LogRecorder log;
        // The bytes are there but form no media, so loading succeeds and opening the reader fails.
        // An empty array fails one step earlier, at loading, and logs another message.
        TrackPtr broken = track(1, false, true, QByteArray(4096, 'x'));
        player()->play(broken, false);
        // With nothing playing the reader is opened inside play(), so the failure is already set
        // on return.
        QCOMPARE(broken->state(), 3);
        QCOMPARE(log.count("Player::startWorkers() reader init failed"), 1);
        QVERIFY(!player()->currentTrack());

        TrackPtr playing = audio();
        player()->play(playing, false);
        QTRY_COMPARE_WITH_TIMEOUT(playing->state(), 0, 3000);
        TrackPtr empty = track(1, false, true, QByteArray());
        player()->play(empty, false);
        // Here a track has to stop first. The new one is tried when that stop is reported, so its
        // failure comes later and must be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(empty->state(), 3, 3000);
        QCOMPARE(log.count("Player::onWorkerStateChanged() failed to load track media data"), 1);
        QVERIFY(!player()->currentTrack());
        QCOMPARE(playing->state(), 2);

        // A stopped track can be played again; it sets the scene for bytes that load but do not
        // open while another track is playing.
        player()->play(playing, false);
        QTRY_COMPARE_WITH_TIMEOUT(playing->state(), 0, 3000);
        TrackPtr unreadable = track(1, false, true, QByteArray(4096, 'y'));
        player()->play(unreadable, false);
        QTRY_COMPARE_WITH_TIMEOUT(unreadable->state(), 3, 3000);
        QVERIFY(!player()->currentTrack());
        TrackPtr next = audio();
        player()->play(next, false);
        QTRY_COMPARE_WITH_TIMEOUT(next->state(), 0, 3000);
    }

    void playAfterZeroPlaysNothing()
    {
        // A delay of zero or less is dropped, not taken as "play at once": the timer stays idle.
        player()->playAfter(3, 0);
        player()->playAfter(3, -5);
        QVERIFY(!awaitingTimer()->isActive());
        // A sound that has played and stopped reads 3, so 0 shows that this one was never started.
        // That holds as long as no earlier test plays sound 3.
        QCOMPARE(device()->soundState(3), 0);
    }

    void laterCallMovesTheDueTime()
    {
        QElapsedTimer clock;
        clock.start();
        // A short sound may be over before a poll sees it play: the time it
        // started is taken from the ducking it asks for.
        std::vector<qint64> startedAt;
        const auto started = connect(player(), &Player::muteCmd, this,
                                     [&](qint32) { startedAt.push_back(clock.elapsed()); });
        player()->playAfter(3, 30);
        // The second call for the same sound replaces its due time, so one start is expected near
        // 300 ms and none near 30.
        player()->playAfter(3, 300);
        QTRY_COMPARE_WITH_TIMEOUT(startedAt.size(), size_t(1), 2000);
        // The lambda refers to locals of this function, so the connection must not outlive it.
        disconnect(started);
        // Ten milliseconds below the delay asked for, as slack for the timer.
        QVERIFY2(startedAt[0] >= 290, qPrintable(QString::number(startedAt[0])));
        // It may still be playing (1) or be over already (3).
        QVERIFY(device()->soundState(3) == 1 || device()->soundState(3) == 3);
        QVERIFY(!awaitingTimer()->isActive());
    }

    void stopCancelsTheScheduledSound()
    {
        player()->playAfter(3, 30);
        QVERIFY(awaitingTimer()->isActive());
        // stop() on a sound that is still waiting takes it off the schedule; the next part shows
        // that cancelAwaiting() does this without silencing one that plays.
        player()->stop(3);
        QVERIFY(!awaitingTimer()->isActive());
        QVERIFY(device()->soundState(3) != 1);
        // Cancelling keeps a sound that already plays.
        player()->play(3, false);
        player()->playAfter(3, 30);
        player()->cancelAwaiting(3);
        QVERIFY(!awaitingTimer()->isActive());
        QCOMPARE(device()->soundState(3), 1);
    }

    void dueTimesFireInTurn()
    {
        QSignalSpy shots(awaitingTimer(), &QTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> startedAt;
        const auto started = connect(player(), &Player::muteCmd, this,
                                     [&](qint32) { startedAt.push_back(clock.elapsed()); });
        player()->playAfter(1, 2);
        player()->playAfter(2, 40);
        // One timer serves all waiting sounds and is set for the nearest, with 5 ms as the
        // shortest interval: the 2 ms asked for become 5.
        QCOMPARE(awaitingTimer()->interval(), 5);
        QVERIFY(shots.wait(2000));
        QVERIFY(clock.elapsed() >= 5);
        QCOMPARE(device()->soundState(1), 1);
        QVERIFY(device()->soundState(2) != 1);
        QVERIFY(awaitingTimer()->isActive());
        // The timer is now set for what is left of the 40 ms. At least 5 have gone, so at most 35
        // remain; after a shot at 12 ms, for example, about 28.
        QVERIFY2(awaitingTimer()->interval() >= 5 && awaitingTimer()->interval() <= 35,
                 qPrintable(QString::number(awaitingTimer()->interval())));
        QTRY_COMPARE_WITH_TIMEOUT(startedAt.size(), size_t(2), 2000);
        disconnect(started);
        QVERIFY2(startedAt[1] >= 40, qPrintable(QString::number(startedAt[1])));
        QVERIFY(device()->soundState(2) == 1 || device()->soundState(2) == 3);
        QVERIFY(!awaitingTimer()->isActive());
    }

    void playingSoundIsLeftAlone()
    {
        TrackPtr t = audio();
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        QSignalSpy mutes(player(), &Player::muteCmd);
        player()->play(0, true);
        QCOMPARE(mutes.size(), 1);
        // The track is ducked for as long as the sound lasts.
        QCOMPARE(mutes.first().at(0).toInt(), device()->soundDuration(0));
        QCOMPARE(device()->soundState(0), 1);
        // Neither value of the flag restarts a sound that is playing or ducks the track a second
        // time.
        player()->play(0, false);
        player()->play(0, true);
        QCOMPARE(mutes.size(), 1);
        QCOMPARE(device()->soundState(0), 1);
        player()->stop(0);
        QCOMPARE(device()->soundState(0), 3);
    }

    void soundDucksTheTrack()
    {
        auto rec = rig_.recordMonitor("speaker");
        QVERIFY(rec->started());
        TrackPtr t = audio();
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        const qint64 from = rec->frames();
        // At 48000 frames a second this is half a second of tone, so the reference window taken
        // later lies inside steady sound.
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= from + 24000, 5000);
        const qint64 before = rec->frames();
        player()->play(4, false);
        const qint32 length = device()->soundDuration(4);
        // There are 48 frames to a millisecond. For a sound of 500 ms this waits for 72000 frames,
        // which covers the last window, 700 ms after the sound's length.
        QTRY_VERIFY_WITH_TIMEOUT(rec->frames() >= before + 48 * (length + 1000), 5000);
        // The tone's level in 16 ms windows, against the second before.
        const std::vector<int16_t>& s = rec->samples();
        const auto toneLevel = [&](qint64 at) {
            // Samples are interleaved stereo, so frame `at` starts at index at * 2, and 768 frames
            // make 16 ms. The root turns power into amplitude, so the limits below are ratios of
            // amplitude.
            return std::sqrt(testsupport::tonePower(s.data() + at * 2, 768, 2, 0, 440, 48000));
        };
        // This window starts 50 ms before the sound was asked for and ends 34 ms before it, so the
        // ducking is not in it.
        const double full = toneLevel(before - 2400);
        // Against near silence the ratios below would mean nothing.
        QVERIFY(full > 0.01);
        double lowest = 1e9;
        // Looks through 25 windows in the first 400 ms, since the moment the ducking reaches the
        // output is not known.
        for (qint64 f = before; f < before + 48 * 400; f += 768)
            lowest = std::min(lowest, toneLevel(f));
        QVERIFY2(lowest < 0.25 * full, qPrintable(QString("%1 %2").arg(lowest).arg(full)));
        // Taken 700 ms past the sound's length, to leave time for output delay and for the level
        // to rise again.
        const double after = toneLevel(before + 48 * (length + 700));
        QVERIFY2(after > 0.85 * full, qPrintable(QString("%1 %2").arg(after).arg(full)));
    }

    void videoFollowsTheAudioClock()
    {
        TrackPtr t = video();
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        FakeItem* it = item(t);
        // Stops two seconds short of the clip's end, so the end of stream plays no part in the
        // figures.
        QTRY_VERIFY_WITH_TIMEOUT(!it->shown.empty() && it->shown.back().pts >= 5.0, 9000);
        QVERIFY(it->shown.size() >= 100);
        // The heard time stands still while the sound server is held up (as
        // on a loaded machine) and then jumps ahead; the pictures catch up
        // within a few frames. A frame is judged where the heard time ran with
        // the wall clock over the 100 ms before it, from the moment the first
        // sound is heard (the clip's AAC starts with its encoder delay, at a
        // negative time).
        const std::vector<FakeItem::Shown>& shown = it->shown;
        double steadySince = shown.front().at;
        double worst = 0;
        size_t worstAt = 0;
        int judged = 0;
        int heard = 0;
        for (size_t i = 1; i < shown.size(); ++i) {
            const double ran = shown[i].heard - shown[i - 1].heard;
            // Compares how far the two clocks moved between frames. If 40 ms passed on the wall
            // and the heard time stood still, the difference of 0.04 restarts the steady stretch
            // at this frame.
            if (std::abs(ran - (shown[i].at - shown[i - 1].at)) > 0.02)
                steadySince = shown[i].at;
            // Placed after the clock check, so the steady stretch is kept up to date for skipped
            // frames too.
            if (shown[i].heard < 0.0)
                continue;
            ++heard;
            if (shown[i].at - steadySince < 0.1)
                continue;
            ++judged;
            const double off = std::abs(shown[i].pts - shown[i].heard);
            if (off > worst) {
                worst = off;
                worstAt = i;
            }
        }
        // At least half of the heard frames must have been judged; otherwise a run that was hardly
        // ever steady would pass with a worst offset of 0.
        QVERIFY2(judged * 2 >= heard, qPrintable(QString("%1 of %2").arg(judged).arg(heard)));
        QVERIFY2(worst <= 0.05, qPrintable(QString("%1 at frame %2 of %3, pts %4")
                                               .arg(worst)
                                               .arg(worstAt)
                                               .arg(shown.size())
                                               .arg(shown[worstAt].pts)));
    }

    // Every playback runs its workers on threads of its own; a video played,
    // paused, resumed and stopped over and over keeps working.
    void videoPlayedAgainAndAgain()
    {
        for (int round = 0; round < 8; ++round) {
            TrackPtr t = video();
            player()->play(t, false);
            QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
            QTRY_VERIFY_WITH_TIMEOUT(t->frameCount() > 2, 3000);
            player()->pause();
            QTRY_COMPARE_WITH_TIMEOUT(t->state(), 1, 3000);
            player()->resume(0);
            QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
            // Counted after the resume, so growth shows that pictures move again and not just that
            // the state changed.
            const quint64 frames = t->frameCount();
            QTRY_VERIFY_WITH_TIMEOUT(t->frameCount() > frames, 3000);
            player()->stop(t);
            QTRY_COMPARE_WITH_TIMEOUT(t->state(), 2, 3000);
            // Waits until the player is free, so the next round starts from idle and not as an
            // awaiting track.
            QTRY_VERIFY_WITH_TIMEOUT(!player()->currentTrack(), 3000);
        }
    }

    void pausedSeekShowsTheNewPicture()
    {
        TrackPtr t = video();
        player()->play(t, false);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(t->frameCount() > 10, 3000);
        player()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 1, 3000);
        // Taken while paused, so a higher count afterwards points to the picture read for the
        // seek.
        const quint64 frames = t->frameCount();
        player()->setPosition(4000);
        QTRY_VERIFY_WITH_TIMEOUT(t->frameCount() > frames, 3000);
        QVERIFY2(t->position() >= 3900 && t->position() <= 4100,
                 qPrintable(QString::number(t->position())));
        QVERIFY(!t->currentFrame().isNull());
        QCOMPARE(t->currentFrame().size(), QSize(320, 180));
        // Resuming drops the held picture: the queue's frames show again.
        const QImage held = t->currentFrame();
        player()->resume(0);
        // Checked before any event runs: the held picture is gone when resume() returns.
        QVERIFY(t->currentFrame() != held);
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), 0, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!t->currentFrame().isNull(), 3000);
        QVERIFY(t->position() >= 3900);
    }

    // Last: it closes the device.
    void commandsWithoutADevice()
    {
        crv::mmedia::uninitialize();
        testsupport::LogRecorder log;
        // Each command must come back without a device and log a line of its own; the counts of 1
        // below also show that none logs twice.
        player()->play(audio(), false);
        player()->mute(10);
        player()->unmute();
        player()->setPosition(10);
        player()->setVolume(0.5f);
        player()->play(3, false);
        player()->stop(3);
        player()->reset();
        QCOMPARE(log.count("Player::play(): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::mute(): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::unmute(): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::setPosition(): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::setVolume(): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::play( 3 ): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::stop( 3 ): audio playback not initialized"), 1);
        QCOMPARE(log.count("Player::reset(): audio playback not initialized"), 1);
        // A null track has its own message, apart from the one for the closed device.
        player()->play(TrackPtr(), false);
        QCOMPARE(log.count("Player::play() track is null"), 1);
    }
};

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
