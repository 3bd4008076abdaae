// The call video combiner over the real facade, its main window and call
// screen, in a conference of the model whose videos are real renderers of
// the call library: the hidden surface follows the visible one, and its
// pictures go through the real remote-video recorder into a file that
// ffprobe and ffmpeg read back. Also the call bar's Record button in that
// conference: the directory dialog, the choice of a participant and the
// combined recording.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/gui/support/guitest.h"
#include "tests/mmedia/recorderfeed.h"
#include "tests/support/logrecorder.h"
#include "tests/support/mediafiles.h"

#include "app/core/clock.h"
#include "gui/callscreens/callsvideocombiner.h"
#include "gui/callscreens/callvideolayout.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/conferenceparticipantsdialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/iconbutton.h"
#include "mmedia/callsrecorder.h"
#include "mmedia/callsrecorderworker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::calls::CallsRecorder;
using crv::calls::CallsVideoCombiner;
using crv::gui::CallScreen;
using crv::gui::CallVideoSurface;
using crv::gui::MainWindow;
using crv::gui::VideoWidget;
using dialogtest::kWait;
using B = crv::gui::CallControlPanel;
namespace conf = tl::calls::conference;

Q_DECLARE_METATYPE(Situation)

namespace {

constexpr qint64 kThird = 6;
constexpr int kFileWait = 60000;
const QString kNotActive =
    QStringLiteral("CallsVideoCombiner::setRecordingEnabled() call is not active");

CallsVideoCombiner* combiner()
{
    return CallsVideoCombiner::instance();
}

bool run(const QString& program, const QStringList& arguments, QByteArray* out)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *out = p.readAllStandardOutput();
    return true;
}

QJsonObject probe(const QString& file, const QStringList& what)
{
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             QStringList{"-v", "error", "-of", "json"} + what + QStringList{file}, &out))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}

QJsonObject videoStreamOf(const QString& file)
{
    const QJsonArray streams = probe(file, {"-show_streams"}).value("streams").toArray();
    for (const QJsonValue& s : streams) {
        if (s.toObject().value("codec_type").toString() == "video")
            return s.toObject();
    }
    return QJsonObject();
}

// The presentation times of the file's video frames, in ms.
QList<qint64> videoTimes(const QString& file)
{
    QList<qint64> times;
    const QJsonArray frames =
        probe(file, {"-select_streams", "v", "-show_entries", "frame=pts_time"})
            .value("frames")
            .toArray();
    for (const QJsonValue& f : frames)
        times.append(
            qint64(std::llround(f.toObject().value("pts_time").toString().toDouble() * 1000.0)));
    return times;
}

// The last decoded picture of the file's video.
QImage lastPicture(const QString& file, const QString& folder)
{
    const QString png = QDir(folder).filePath("last.png");
    QProcess p;
    p.start(testsupport::ffmpegProgram(),
            {"-hide_banner", "-loglevel", "error", "-y", "-sseof", "-1", "-i", file, "-update", "1",
             "-frames:v", "1", png});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QImage();
    return QImage(png);
}

// A participant of the conference with a published camera.
QSharedPointer<conf::TLConferenceCallParticipant> publisherOf(qint64 userId)
{
    using P = crv::base::ConferenceCallParticipant;
    return msgrig::decoded<conf::TLConferenceCallParticipant>(conf::TL_conferenceCallParticipant(
        QSharedPointer<tl::TL_corvantoUserId>::create(tl::core::TLint(qint32(userId))),
        callviewtest::stateOf(P::IsConnected | P::IsVideoPublished)));
}

// How many pixels of the picture are near the colour, every 4th on both axes.
int pixelsNear(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    }
    return n;
}

// 10 ms of both sides of a call: a 440 Hz tone at 16 kHz mono and an 880 Hz
// tone at 48 kHz stereo, pushed into recorder 0 until its rings take them.
class AudioSource {
public:
    AudioSource() : low_(160), high_(960) {}
    bool push(CallsRecorder* recorder, int chunks)
    {
        for (int i = 0; i < chunks; ++i, ++n_) {
            for (int k = 0; k < 160; ++k)
                low_[size_t(k)] =
                    qint16(8000 * std::sin(2 * M_PI * 440 * (n_ * 160 + k) / 16000.0));
            for (int k = 0; k < 480; ++k) {
                const auto v = qint16(8000 * std::sin(2 * M_PI * 880 * (n_ * 480 + k) / 48000.0));
                high_[size_t(2 * k)] = v;
                high_[size_t(2 * k + 1)] = v;
            }
            if (!testsupport::waitForRoom(recorder, 100) ||
                !recorder->recordAudioData(testsupport::pcmChunk(low_.data(), 160, 1, 16000, 0)) ||
                !recorder->recordAudioData(testsupport::pcmChunk(high_.data(), 480, 2, 48000, 1)))
                return false;
        }
        return true;
    }

private:
    std::vector<qint16> low_;
    std::vector<qint16> high_;
    qint64 n_ = 0;
};

// The application clock of this program: real time, except while a test
// holds it still and moves it on in steps; it never runs back.
class SteppedClock {
public:
    static void install() { crv::appClock()->start(1, 1, &SteppedClock::ticks); }
    static void hold()
    {
        held_ = realNow() + shift_;
        holding_ = true;
    }
    static void step(qint64 ms) { held_ += quint64(ms) * 1000000; }
    static void release()
    {
        const quint64 now = realNow();
        if (held_ > now + shift_)
            shift_ = held_ - now;
        holding_ = false;
    }

private:
    static quint64 realNow() { return crv::Clock::monotonicTicks(); }
    static quint64 ticks() { return holding_ ? held_.load() : realNow() + shift_.load(); }

    static inline std::atomic<bool> holding_{false};
    static inline std::atomic<quint64> held_{0};
    static inline std::atomic<quint64> shift_{0};
};

// Answers the next directory dialog: `folder` chosen and accepted, or, with
// an empty folder, cancelled. Until then the timer looks for it.
QTimer* answerDirectoryDialog(QObject* owner, const QString& folder, QString* caption)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, folder, caption] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        *caption = dialog->windowTitle();
        if (folder.isEmpty() || dialog->fileMode() != QFileDialog::Directory) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
    return timer;
}

}  // namespace

class TestCallsVideoCombiner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusedOutsideActiveCall_data();
    void refusedOutsideActiveCall();
    void onTwiceThenOff();
    void endingCallTurnsItOff();
    void followsVisibleScreen();
    void scrollReachesHiddenSurface();
    void pagingIsNotRepeated();
    void recordsTimedFrames();
    void keepsConnectionRecording();
    void recordButton_data();
    void recordButton();

private:
    CallScreen* callScreen() const
    {
        return qobject_cast<CallScreen*>(rig_.window()->existingScreen(MainWindow::ScreenCall));
    }
    CallVideoSurface* visible() const { return callScreen()->callWidget()->videoSurface(); }
    // The conference shown on the call screen, with `extra` more participants
    // than the own user and one other.
    bool enterConference(int extra);
    // Remote videos of one colour each in subscriptions 1.., shown by the
    // surfaces that are attached now.
    void addVideos(int count, const QList<qint64>& users = {});
    void announceVideos();
    bool visibleHasVideos(int count) const;

    CallViewRig rig_;
    std::vector<std::unique_ptr<callscreenstest::FrameFeed>> feeds_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestCallsVideoCombiner::initTestCase()
{
    SteppedClock::install();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    MainWindow::setScreenMaker(MainWindow::ScreenCall,
                               [](MainWindow* window, crv::base::Context* context) {
                                   return new CallScreen(window, context);
                               });
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    QVERIFY(!testsupport::ffmpegProgram().isEmpty());
}

void TestCallsVideoCombiner::cleanupTestCase()
{
    CallsVideoCombiner::deleteInstance();
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i)
        CallsRecorder::deleteInstance(i);
    rig_.stop();
    MainWindow::setScreenMaker(MainWindow::ScreenCall, {});
    crv::calls::cleanupCallLibrary();
}

void TestCallsVideoCombiner::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestCallsVideoCombiner::cleanup()
{
    QVERIFY(rig_.clearOverlay());
    combiner()->setRecordingEnabled(false, QString());
    for (qint32 i = 0; i < CallsRecorder::kCount; ++i) {
        if (CallsRecorder* r = CallsRecorder::existing(i))
            r->reset();
    }
    for (size_t i = 0; i < feeds_.size(); ++i) {
        emit rig_.manager()->subscriptionRendererChanged(tsubscriptionid(i + 1), nullptr,
                                                         crv::voxalin::RemoteVideo);
        rig_.call()->removeSubscription(qint32(i + 1));
    }
    feeds_.clear();
    rig_.manager()->setRecordingEnabled(CallParticipantId(callviewtest::kOther), false, QString());
    rig_.manager()->setRecordingEnabled(CallParticipantId(kThird), false, QString());
    QVERIFY(rig_.leave());
    rig_.facade()->setCallGuiMode(crv::gui::NoCallGui);
    rig_.window()->setCurrentScreen(MainWindow::ScreenMain);
}

bool TestCallsVideoCombiner::enterConference(int extra)
{
    rig_.enter(Situation{ConferenceCallType::Democracy, false, true, crv::Participant, true, false,
                         crv::ACTIVE});
    crv::base::ConferenceCall* conference = rig_.call()->conferenceCall();
    if (!conference)
        return false;
    for (int i = 0; i < extra; ++i)
        conference->addParticipant(callviewtest::participantOf(kThird + i));
    return QTest::qWaitFor(
        [this] {
            return rig_.window()->currentScreenId() == MainWindow::ScreenCall && callScreen() &&
                   callScreen()->isActive() && visible()->isVisible();
        },
        kWait);
}

void TestCallsVideoCombiner::addVideos(int count, const QList<qint64>& users)
{
    static const quint32 colours[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00,
                                      0xFF00FF, 0x00FFFF, 0xFF8000, 0x8000FF};
    for (int i = 0; i < count; ++i) {
        const quint32 c = colours[size_t(i) % std::size(colours)];
        feeds_.push_back(std::make_unique<callscreenstest::FrameFeed>(
            callscreenstest::Picture{640, 360, c, c}, 10));
        const qint32 id = qint32(feeds_.size());
        const qint64 user = i < users.size() ? users[i]
                            : id == 1        ? callviewtest::kOther
                                             : kThird + id - 2;
        rig_.call()->setSubscriptionParticipant(id, CallParticipantId(user));
    }
    announceVideos();
}

void TestCallsVideoCombiner::announceVideos()
{
    for (size_t i = 0; i < feeds_.size(); ++i)
        emit rig_.manager()->subscriptionRendererChanged(
            tsubscriptionid(i + 1), feeds_[i]->renderer(), crv::voxalin::RemoteVideo);
}

bool TestCallsVideoCombiner::visibleHasVideos(int count) const
{
    for (int i = 1; i <= count; ++i) {
        if (!visible()->hasRemoteVideo(tsubscriptionid(i)))
            return false;
    }
    return true;
}

void TestCallsVideoCombiner::refusedOutsideActiveCall_data()
{
    QTest::addColumn<qint32>("state");
    QTest::newRow("no call") << qint32(crv::INACTIVE);
    QTest::newRow("connecting") << qint32(crv::CONNECTING);
    QTest::newRow("preactive") << qint32(crv::PREACTIVE);
    QTest::newRow("reconnecting") << qint32(crv::RECONNECTING);
}

// Turning it on outside an active call logs one line and starts nothing.
void TestCallsVideoCombiner::refusedOutsideActiveCall()
{
    QFETCH(qint32, state);
    rig_.enter(Situation{ConferenceCallType::Democracy, false, true, crv::Participant, true, false,
                         state});
    testsupport::LogRecorder log;
    combiner()->setRecordingEnabled(true, dir_->path());
    QCOMPARE(log.count(kNotActive), 1);
    QVERIFY(log.lines().last().contains("calls:videocombiner"));
    QVERIFY(!combiner()->isEnabled());
    QVERIFY(!combiner()->timer()->isActive());
    QVERIFY(!combiner()->hasResources());
    QVERIFY(!CallsRecorder::instance(2)->isInitialised());
    // Turning off is not refused and does nothing.
    combiner()->setRecordingEnabled(false, QString());
    QCOMPARE(log.count(kNotActive), 1);
}

// On twice keeps the first recording; off completes the file, drops the
// per-recording resources and no longer hears the call screen.
void TestCallsVideoCombiner::onTwiceThenOff()
{
    QVERIFY(enterConference(0));
    addVideos(2);
    QTRY_VERIFY_WITH_TIMEOUT(visibleHasVideos(2), kWait);
    CallsRecorder* remote = CallsRecorder::instance(2);
    combiner()->setRecordingEnabled(true, dir_->filePath("first"));
    QVERIFY(combiner()->isEnabled());
    QVERIFY(combiner()->hasResources());
    QVERIFY(combiner()->timer()->isActive());
    QCOMPARE(combiner()->timer()->interval(), 200);
    QVERIFY(remote->isInitialised());
    QVERIFY(remote->isExternalAudio());
    QCOMPARE(remote->proxy(), nullptr);
    QCOMPARE(remote->locationPath(), dir_->filePath("first"));
    const QString file = remote->worker()->filePath();
    QVERIFY(file.endsWith("(Video remote).mkv"));

    combiner()->setRecordingEnabled(true, dir_->filePath("second"));
    QCOMPARE(remote->locationPath(), dir_->filePath("first"));
    QCOMPARE(remote->worker()->filePath(), file);
    QVERIFY(!QFileInfo::exists(dir_->filePath("second")));

    // Frames reach the recorder at the timer's pace.
    QSignalSpy added(remote, &CallsRecorder::recordAdded);
    QTRY_VERIFY_WITH_TIMEOUT(added.count() >= 2, kWait);

    combiner()->setRecordingEnabled(false, QString());
    QVERIFY(!combiner()->isEnabled());
    QVERIFY(!remote->isInitialised());
    QVERIFY(!combiner()->timer()->isActive());
    QVERIFY(!combiner()->hasResources());
    QCOMPARE(combiner()->surface()->remoteVideoCount(), 0);
    // Off twice does nothing more.
    combiner()->setRecordingEnabled(false, QString());
    QVERIFY(!remote->isInitialised());

    // Attached again by hand, the hidden surface no longer follows a click
    // on the visible one.
    combiner()->surface()->activate();
    announceVideos();
    QTRY_VERIFY_WITH_TIMEOUT(
        combiner()->surface()->hasRemoteVideo(1) && combiner()->surface()->hasRemoteVideo(2),
        kWait);
    const tsubscriptionid hidden = combiner()->surface()->centralSubscriptionId();
    VideoWidget* tile = visible()->remoteVideo(2);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(visible()->centralSubscriptionId(), tsubscriptionid(2), kWait);
    QCOMPARE(combiner()->surface()->centralSubscriptionId(), hidden);
    combiner()->surface()->deactivate();
}

// The call going away while recording turns the combiner off and resets
// the recorder.
void TestCallsVideoCombiner::endingCallTurnsItOff()
{
    QVERIFY(enterConference(0));
    combiner()->setRecordingEnabled(true, dir_->path());
    QVERIFY(combiner()->isEnabled());
    QVERIFY(CallsRecorder::instance(2)->isInitialised());
    rig_.call()->setState(crv::DISCONNECTING);
    QVERIFY(!combiner()->isEnabled());
    QVERIFY(!combiner()->timer()->isActive());
    QVERIFY(!combiner()->hasResources());
    QVERIFY(!CallsRecorder::instance(2)->isInitialised());
}

// The hidden surface takes the visible screen's central video once it has
// it, retrying at every tick; a click on a visible tile selects the same one.
void TestCallsVideoCombiner::followsVisibleScreen()
{
    QVERIFY(enterConference(1));
    addVideos(2);
    QTRY_VERIFY_WITH_TIMEOUT(visibleHasVideos(2), kWait);
    // The visible screen shows the second video in its centre.
    const tsubscriptionid first = 1;
    const tsubscriptionid second = 2;
    VideoWidget* tile = visible()->remoteVideo(second);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(callScreen()->centralSubscriptionId(), second, kWait);

    // The hidden surface starts without the videos, which were announced
    // before it was attached.
    CallsRecorder* remote = CallsRecorder::instance(2);
    QSignalSpy added(remote, &CallsRecorder::recordAdded);
    combiner()->setRecordingEnabled(true, dir_->path());
    QCOMPARE(combiner()->surface()->remoteVideoCount(), 0);
    QVERIFY(combiner()->isFollowingCentral());
    QTRY_VERIFY_WITH_TIMEOUT(added.count() >= 3, kWait);
    QVERIFY(combiner()->isFollowingCentral());

    announceVideos();
    QTRY_VERIFY_WITH_TIMEOUT(!combiner()->isFollowingCentral(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(combiner()->surface()->centralSubscriptionId(), second, kWait);

    // A click on the other visible tile reaches the hidden surface.
    tile = visible()->remoteVideo(first);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(visible()->centralSubscriptionId(), first, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(combiner()->surface()->centralSubscriptionId(), first, kWait);
    QVERIFY(guitest::saveScreenshot(rig_.window(), "combiner_visible_screen").size() > 0);
}

// A scroll button of the visible tile row scrolls the hidden one the same
// way.
void TestCallsVideoCombiner::scrollReachesHiddenSurface()
{
    const int count = 8;
    QVERIFY(enterConference(count - 1));
    addVideos(count);
    QTRY_VERIFY_WITH_TIMEOUT(visibleHasVideos(count), kWait);
    combiner()->setRecordingEnabled(true, dir_->path());
    announceVideos();
    CallVideoSurface* hidden = combiner()->surface();
    QTRY_COMPARE_WITH_TIMEOUT(hidden->remoteVideoCount(), count, kWait);
    // A video in the centre puts the others into a row on both surfaces.
    VideoWidget* tile = visible()->remoteVideo(1);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(hidden->centralSubscriptionId(), tsubscriptionid(1), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(hidden->videoLayout()->canScrollRight(), kWait);
    QVERIFY(!hidden->videoLayout()->canScrollLeft());
    crv::gui::IconButton* right = visible()->scrollRightButton();
    QTRY_VERIFY_WITH_TIMEOUT(right->isVisible(), kWait);
    QTest::mouseClick(right, Qt::LeftButton, {}, right->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(hidden->videoLayout()->canScrollLeft(), kWait);
    crv::gui::IconButton* left = visible()->scrollLeftButton();
    QTRY_VERIFY_WITH_TIMEOUT(left->isVisible(), kWait);
    QTest::mouseClick(left, Qt::LeftButton, {}, left->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(!hidden->videoLayout()->canScrollLeft(), kWait);
}

// With more cameras than tiles the visible arrows page the call's
// subscriptions; the hidden surface follows the new page and does not page
// once more.
void TestCallsVideoCombiner::pagingIsNotRepeated()
{
    QVERIFY(enterConference(0));
    crv::base::ConferenceCall* conference = rig_.call()->conferenceCall();
    for (qint64 user : {kThird, kThird + 1, kThird + 2})
        conference->addParticipant(publisherOf(user));
    addVideos(2, {kThird, kThird + 1});
    QTRY_VERIFY_WITH_TIMEOUT(visibleHasVideos(2), kWait);
    VideoWidget* tile = visible()->remoteVideo(1);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(visible()->centralSubscriptionId(), tsubscriptionid(1), kWait);
    combiner()->setRecordingEnabled(true, dir_->path());
    announceVideos();
    CallVideoSurface* hidden = combiner()->surface();
    QTRY_COMPARE_WITH_TIMEOUT(hidden->centralSubscriptionId(), tsubscriptionid(1), kWait);
    QVERIFY(hidden->hasHiddenPublishers());
    QVERIFY(hidden->scrollRightButton()->isHidden());

    crv::gui::IconButton* right = visible()->scrollRightButton();
    QTRY_VERIFY_WITH_TIMEOUT(right->isVisible(), kWait);
    const int before = std::max(0, rig_.count(conf::TLPSwitchVideo::kTypeId));
    QTest::mouseClick(right, Qt::LeftButton, {}, right->rect().center());
    QCOMPARE(rig_.call()->subscriptionParticipant(2), CallParticipantId(kThird + 2));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSwitchVideo::kTypeId), before + 1, kWait);
    QCOMPARE(rig_.call()->subscriptionParticipant(2), CallParticipantId(kThird + 2));
}

// Frames at 200 ms steps of the application clock, the first at 0, with the
// call's shared audio: a 1280 x 720 VP8 track whose last picture shows the
// videos.
void TestCallsVideoCombiner::recordsTimedFrames()
{
    QVERIFY(enterConference(1));
    addVideos(2);
    QTRY_VERIFY_WITH_TIMEOUT(visibleHasVideos(2), kWait);
    CallsRecorder* audio = CallsRecorder::instance(0);
    QVERIFY(audio->init(dir_->filePath("audio"), nullptr, false));
    testsupport::LogRecorder log;
    combiner()->setRecordingEnabled(true, dir_->filePath("combined"));
    CallsRecorder* remote = CallsRecorder::instance(2);
    const QString file = remote->worker()->filePath();
    // The test runs the ticks itself on a fake clock.
    combiner()->timer()->stop();
    announceVideos();
    QTRY_VERIFY_WITH_TIMEOUT(
        combiner()->surface()->hasRemoteVideo(1) && combiner()->surface()->hasRemoteVideo(2),
        kWait);
    // The hidden tiles show their pictures before the ticks start.
    QTRY_VERIFY_WITH_TIMEOUT(
        combiner()->surface()->remoteVideo(1)->state() == VideoWidget::Active &&
            combiner()->surface()->remoteVideo(2)->state() == VideoWidget::Active,
        kWait);
    QSignalSpy added(remote, &CallsRecorder::recordAdded);
    AudioSource source;
    const int frames = 15;
    SteppedClock::hold();
    for (int k = 0; k < frames; ++k) {
        combiner()->onTimer();
        if (added.count() != k + 1)
            break;
        // The first frame opens the file and waits there for the call's first
        // shared audio; a later frame would take its place.
        if (k == 0)
            QTRY_COMPARE_WITH_TIMEOUT(remote->pendingRecords(), 0, kFileWait);
        if (!source.push(audio, 20))
            break;
        if (k == 0)
            QTRY_COMPARE_WITH_TIMEOUT(audio->pendingRecords(), 0, kFileWait);
        SteppedClock::step(200);
    }
    SteppedClock::release();
    QCOMPARE(added.count(), frames);
    QTRY_COMPARE_WITH_TIMEOUT(audio->pendingRecords(), 0, kFileWait);
    QTRY_COMPARE_WITH_TIMEOUT(remote->pendingRecords(), 0, kFileWait);
    combiner()->setRecordingEnabled(false, QString());
    audio->reset();
    QCOMPARE(log.count("new video encoding start detected"), 1);
    QCOMPARE(log.count("incorrect renderTimeMs"), 0);

    const QJsonObject video = videoStreamOf(file);
    QCOMPARE(video.value("codec_name").toString(), QStringLiteral("vp8"));
    QCOMPARE(video.value("width").toInt(), 1280);
    QCOMPARE(video.value("height").toInt(), 720);
    const QList<qint64> times = videoTimes(file);
    QVERIFY2(times.size() >= frames - 1, qPrintable(QString::number(times.size())));
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(std::abs(times[i] - times[i - 1] - 200) <= 1,
                 qPrintable(QStringLiteral("%1 -> %2").arg(times[i - 1]).arg(times[i])));
    const QImage last = lastPicture(file, dir_->path());
    QCOMPARE(last.size(), QSize(1280, 720));
    QVERIFY(QDir().mkpath(guitest::artifactsDir()));
    QVERIFY(last.save(QDir(guitest::artifactsDir()).filePath("combiner_recorded_frame.png")));
    // The two videos, red and green, are in the picture.
    QVERIFY(pixelsNear(last, QColor(255, 0, 0)) > 100);
    QVERIFY(pixelsNear(last, QColor(0, 192, 0)) > 100);
}

// Recorder 2 already recording for a connection keeps its file; the combined
// pictures are added to it.
void TestCallsVideoCombiner::keepsConnectionRecording()
{
    QVERIFY(enterConference(0));
    CallsRecorder* remote = CallsRecorder::instance(2);
    QVERIFY(remote->init(dir_->filePath("connection"), nullptr, true));
    const QString file = remote->worker()->filePath();
    QSignalSpy added(remote, &CallsRecorder::recordAdded);
    combiner()->setRecordingEnabled(true, dir_->filePath("combined"));
    QVERIFY(combiner()->isEnabled());
    QCOMPARE(remote->locationPath(), dir_->filePath("connection"));
    QCOMPARE(remote->worker()->filePath(), file);
    QTRY_VERIFY_WITH_TIMEOUT(added.count() >= 2, kWait);
    QVERIFY(!QFileInfo::exists(dir_->filePath("combined")));
}

void TestCallsVideoCombiner::recordButton_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<int>("answer");
    // answer: 0 Escape, 1 "Select" on the first row.
    QTest::newRow("cancelled") << 0 << false << 0;
    QTest::newRow("two participants") << 0 << true << 0;
    QTest::newRow("three, escape") << 1 << true << 0;
    QTest::newRow("three, select") << 1 << true << 1;
}

// The Record button: a directory from the non-native dialog, the calls'
// recording into its "Call records" folder and, in a conference with video,
// the other participant, or with three and more a choice where Escape
// records the combined picture.
void TestCallsVideoCombiner::recordButton()
{
    QFETCH(int, extra);
    QFETCH(bool, choose);
    QFETCH(int, answer);
    QVERIFY(enterConference(extra));
    B* panel = callScreen()->callWidget()->controlPanel();
    QTRY_VERIFY_WITH_TIMEOUT(
        panel->isButtonShown(B::RecordButton) && !panel->isButtonInMenu(B::RecordButton), kWait);
    crv::gui::IconButton* record = panel->button(B::RecordButton)->iconButton();
    QString caption;
    answerDirectoryDialog(this, choose ? dir_->path() : QString(), &caption);
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QCOMPARE(caption, QStringLiteral("Select directory for records"));
    const QString location = dir_->path() + "/Call records";
    if (!choose) {
        QVERIFY(!record->isChecked());
        QVERIFY(rig_.manager()->recordedParticipant().isNull());
        QVERIFY(!combiner()->isEnabled());
        QVERIFY(!rig_.currentHolder());
        return;
    }
    QVERIFY(record->isChecked());
    if (extra == 0) {
        QCOMPARE(rig_.manager()->recordedParticipant(), CallParticipantId(callviewtest::kOther));
        QVERIFY(!rig_.currentHolder());
    } else {
        auto* choice = rig_.waitFor<crv::gui::ConferenceParticipantsDialog>();
        QVERIFY(choice);
        QCOMPARE(rig_.currentHolder()->dialog()->title(),
                 QStringLiteral("Record selected or all videos?"));
        // Both others are listed, the own user is not; the first is selected.
        QCOMPARE(choice->listView()->model()->rowCount(), 2);
        QVERIFY(choice->canAccept());
        QVERIFY(guitest::saveScreenshot(rig_.window(), "combiner_record_choice").size() > 0);
        if (answer == 0) {
            QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(combiner()->isEnabled(), kWait);
            QCOMPARE(CallsRecorder::instance(2)->locationPath(), location);
            QVERIFY(rig_.manager()->recordedParticipant().isNull());
        } else {
            QVERIFY(rig_.clickBox(true));
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.manager()->recordedParticipant().isNull(), kWait);
            QVERIFY(rig_.manager()->recordedParticipant() != CallParticipantId(rig_.selfId()));
            QVERIFY(!combiner()->isEnabled());
        }
    }
    // Unchecking stops both.
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QVERIFY(!record->isChecked());
    QVERIFY(!combiner()->isEnabled());
    QVERIFY(!CallsRecorder::instance(2)->isInitialised());
}

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestCallsVideoCombiner>(argc, argv);
}

#include "tst_callsvideocombiner.moc"
