// The media track control in a test widget, in both modes, driving the real
// player on a private sound server; the tracks are real media tracks of
// document media whose bytes are clips made at run time.

#include "base/history/historymedia.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/mediatrackcontrol.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/contextrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tests/support/zerosizemedia.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using crv::base::HistoryMedia;
using crv::base::RVDocumentMedia;
using crv::gui::MediaTrackControl;
using crv::mmedia::MediaTrack;
using crv::mmedia::Player;
using TrackPtr = QSharedPointer<MediaTrack>;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Milliseconds, as the upper limit of the polling checks. They go on as soon as their condition
// holds, so a large value costs time only in a failing run.
constexpr int kWait = 20000;
const QColor kOwnerBackground(40, 90, 160);

// A chat item whose track the control plays.
class TrackItem final : public testsupport::ZeroSizeMedia {
public:
    // The base class gets the media as a plain pointer, so the media must live longer than the
    // item. The fixture keeps the two in separate lists for that reason.
    explicit TrackItem(RVDocumentMedia* media) : ZeroSizeMedia(media) {}
    ~TrackItem() override
    {
        // The track was built with a plain pointer to this item, while shared copies of it, such
        // as the player's, can outlive the item. Detaching here cuts that link before the item is
        // gone.
        if (track)
            track->detachMedia();
    }
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return Document; }
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }

    TrackPtr track;
};

// The owner: paints its backdrop, then the control over the given area.
class Host : public QWidget {
public:
    // The 70 pixel height leaves room for the lowest area in use, which starts at 16 and is 50
    // high, so it ends at row 65. A taller area would be cut off in the grabbed pictures.
    explicit Host(int mode) : control(mode) { resize(520, 70); }

    // The host forwards no mouse events. The tests call the control's mouse methods directly, with
    // points in the host's coordinates.
    MediaTrackControl control;
    TrackPtr track;
    // A default QRect is null, and that selects the paint call which takes no area in paintEvent.
    // Setting it makes the host place the control anew with each paint.
    QRect area;
    int radius = 6;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kOwnerBackground);
        // With no area the control must work with the rectangle it already has, which for a fresh
        // control is null. The other branch hands over area and radius together with the paint.
        if (area.isNull())
            control.paint(&painter, track);
        else
            control.paintAt(area, radius, &painter, track);
    }
};

// One paint of the host, as its owner's paint event would run it.
QImage paintOnce(Host& host)
{
    // grab() runs paintEvent at once, even for a widget that was never shown, so the tests need no
    // visible window. It is also the step in which the control acts on earlier mouse input.
    return host.grab().toImage();
}

// Gives the middle row of a bar of the given height, centred in compact mode and px8 above the
// bottom edge in full mode. QRect::bottom() is top + height - 1, hence the + 1. For an area from
// row 10 to row 59, a height of 6 and a px8 of 8, compact gives 10 + 44 / 2 + 3 = 35 and full
// gives 59 - 6 - 8 + 3 = 48.
int middleY(const QRect& area, int mode, int height)
{
    return mode == MediaTrackControl::Compact
               ? area.top() + (area.bottom() - height - area.top() + 1) / 2 + height / 2
               : area.bottom() - height - crv::gui::style.px8 + height / 2;
}

}  // namespace

// The tests share one sound server, one context and the single player, set up in initTestCase;
// cleanup empties the player again between them. A typical test hands a press or move to the
// control, paints the host once so that the control acts on it, and then checks the control, the
// track or the player. Geometry is read after a paint or setRect, because without a rectangle it
// has no useful values. Among the track states, 0 is playing and 1 is paused, while stopped is
// asked through isStopped().
class TestMediaTrackControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nullRectPaintsAndProcessesNothing();
    void withoutSoundNoVolumePart_data();
    void withoutSoundNoVolumePart();
    void pressOnTheProgressOfAStoppedTrackStartsAndSeeks();
    void playButtonPlaysPausesResumes();
    void mutingWhileStoppedAppliesZeroAtTheNextPlay();
    void volumeDragPastTheEndStaysAtTheEnd();
    void repaintFollowsEveryChange_data();
    void repaintFollowsEveryChange();

private:
    TrackPtr track(const QString& mime, const QString& clip);
    void waitForState(const TrackPtr& t, qint32 state)
    {
        // The macro keeps the event loop running between its checks, which a state that changes
        // some time after the paint needs.
        QTRY_COMPARE_WITH_TIMEOUT(t->state(), state, kWait);
    }

    // Members are destroyed in reverse order: items first, then the media they point to, then the
    // context whose model the media were made from, then the directory with the clips, and the
    // sound server last. Keep this order when adding members.
    testsupport::PulseRig pulse_;
    QTemporaryDir dir_;
    std::unique_ptr<rig::TestContext> context_;
    // The elements are held by pointer so that their addresses stay fixed while the vector grows,
    // as items keep plain pointers to them. cleanup() leaves this list alone, so the media live as
    // long as the test object.
    std::vector<std::unique_ptr<RVDocumentMedia>> media_;
    std::vector<std::unique_ptr<TrackItem>> items_;
    // Raised before use, so the first track gets 0x7301. Ids are not used twice, which keeps the
    // cached location of one clip from being replaced by that of another.
    quint64 nextId_ = 0x7300;
};

// The order matters: the storage root comes before the data cache that is initialized under it,
// and the sound server with its speaker comes before the player library, which opens its device
// there. A failed check here makes Qt Test skip the test functions.
void TestMediaTrackControl::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Points storage into the temporary directory, so the run leaves nothing behind and does not
    // touch a user's data.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(pulse_.error()));
    QVERIFY(crv::mmedia::initialize());
    QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
    context_ = std::make_unique<rig::TestContext>(7);
    QVERIFY(context_->dataCache()->initialize());
    crv::base::installMediaTrackModel();
    using namespace testsupport;
    // The clips below cannot be made without this program, so its absence fails the run here with
    // a clear message instead of later in a player check.
    QVERIFY2(!ffmpegProgram().isEmpty(), "the ffmpeg program is needed");
    // The length of 6 belongs together with the 6000 milliseconds in the seek test and with the 6
    // given to the tracks; change them together.
    QVERIFY(makeMedia(testTone(6), dir_.filePath(QStringLiteral("tone.wav"))));
    // A clip with a picture and no sound stream, for the control's layout without a volume part.
    QVERIFY(makeMedia(testPicture("64x48", 2) + QStringList{"-c:v", "mpeg4"},
                      dir_.filePath(QStringLiteral("silent.mkv"))));
}

void TestMediaTrackControl::cleanup()
{
    // The player must let go of its track before the items are destroyed. The reset also gives the
    // next test or data row a player without a current track, which several checks rely on.
    Player::instance()->reset();
    items_.clear();
}

// Builds the chain from a document record through media and item to a track, and returns the
// track. The fixture keeps media and item; the caller gets a shared copy that stays usable until
// cleanup().
TrackPtr TestMediaTrackControl::track(const QString& mime, const QString& clip)
{
    const quint64 id = ++nextId_;
    // Ties the new id to the clip on disk before the media is created, so the document counts as a
    // local file and nothing has to be fetched.
    context_->dataCache()->setLocation(id, dir_.filePath(clip));
    const tl::TL_document record(
        TLlong(id), TLlong(1), TLint(1700), TLstring(mime), TLint(4321),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>(),
        QSharedPointer<tl::TL_documentTypeFile>::create());
    media_.emplace_back(RVDocumentMedia::create(record, context_->model()));
    items_.push_back(std::make_unique<TrackItem>(media_.back().get()));
    TrackItem* item = items_.back().get();
    // The item holds the track by shared pointer and the track refers back by plain pointer, so
    // there is no ownership cycle.
    item->track = TrackPtr(new MediaTrack(item, 6, QStringLiteral("clip")));
    return item->track;
}

void TestMediaTrackControl::nullRectPaintsAndProcessesNothing()
{
    Host host(MediaTrackControl::Full);
    host.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    QVERIFY(host.control.rect().isNull());
    // The press arrives before any paint and while the control has no rectangle. The paint that
    // follows must neither draw nor start the track.
    host.control.mousePress(QPoint(20, 30));
    const QImage shot = paintOnce(host);
    for (const QPoint& p : {QPoint(2, 2), QPoint(20, 30), QPoint(260, 50), QPoint(500, 60)})
        QCOMPARE(shot.pixelColor(p), kOwnerBackground);
    QVERIFY(host.track->isStopped());
    QVERIFY(!Player::instance()->currentTrack());
    QCOMPARE(host.control.geometry(true).progressEnd, 0);
}

void TestMediaTrackControl::withoutSoundNoVolumePart_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("full") << int(MediaTrackControl::Full);
    QTest::newRow("compact") << int(MediaTrackControl::Compact);
}

// Paints two hosts of equal size, one with a sound track and one with a silent one, and compares
// layout, pixels and reaction to a press.
void TestMediaTrackControl::withoutSoundNoVolumePart()
{
    QFETCH(int, mode);
    const int v = crv::gui::style.px16;
    Host sound(mode);
    sound.area = QRect(10, 10, 500, 50);
    sound.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    Host silent(mode);
    silent.area = sound.area;
    silent.track = track(QStringLiteral("video/x-matroska"), QStringLiteral("silent.mkv"));
    // Checks the clips first, since the comparison below means something only if the two tracks
    // differ in having sound.
    QVERIFY(sound.track->hasAudio());
    QVERIFY(!silent.track->hasAudio());
    const QImage withSound = paintOnce(sound);
    const QImage withoutSound = paintOnce(silent);
    const QString suffix = mode == MediaTrackControl::Full ? "full" : "compact";
    guitest::saveScreenshot(&sound, "mediatrackcontrol-" + suffix + "-sound-stopped");
    guitest::saveScreenshot(&silent, "mediatrackcontrol-" + suffix + "-silent");

    // The argument says whether the layout has a volume part, so it must match the track that the
    // control has just painted.
    const MediaTrackControl::Geometry a = sound.control.geometry(true);
    const MediaTrackControl::Geometry b = silent.control.geometry(false);
    QCOMPARE(b.progressStart, a.progressStart);
    // Without sound the progress bar grows by the volume bar's width plus two and a half times
    // px16, which is 40 pixels when px16 is 16. The rest of the freed space stays reserved for the
    // mute button.
    QCOMPARE(b.progressEnd - a.progressEnd, sound.control.volumeBarWidth() + 5 * v / 2);
    QCOMPARE(b.volumeWidth, 0);

    // The silent control paints nothing right of its progress bar: the mute
    // button's width stays reserved and empty, and there is no volume bar.
    const int cy = sound.area.center().y();
    // The centre row and the bar's row are both scanned, because in full mode the bar lies well
    // below the centre. In compact mode they nearly meet: with a bar height of 6 they are rows 34
    // and 35.
    const int barY = middleY(sound.area, mode, crv::gui::style.px6);
    // Sampled from the silent picture near its left edge instead of using the host's colour, so
    // that it fits whatever the control lays over the host there.
    const QColor backdrop = withoutSound.pixelColor(sound.area.left() + 2, cy);
    for (int x = b.progressEnd + 1; x < sound.area.right(); ++x) {
        QCOMPARE(withoutSound.pixelColor(x, cy), backdrop);
        QCOMPARE(withoutSound.pixelColor(x, barY), backdrop);
    }
    QVERIFY(withSound.pixelColor(a.volumeStart + a.volumeWidth / 2, barY) != backdrop);
    bool muteDrawn = false;
    // Any differing pixel between the mute button's left edge and the volume bar counts, so the
    // check does not depend on the icon's shape.
    for (int x = a.muteX; x < a.volumeStart; ++x) {
        for (int y = sound.area.top(); y <= sound.area.bottom(); ++y)
            muteDrawn = muteDrawn || withSound.pixelColor(x, y) != backdrop;
    }
    QVERIFY(muteDrawn);
    // A press in the reserved place at the right changes nothing.
    silent.control.mousePress(QPoint(b.progressEnd + 2, cy));
    // The press takes effect in a paint, so without the one that follows, the checks below would
    // pass without testing anything.
    silent.control.mouseRelease();
    paintOnce(silent);
    QVERIFY(!silent.control.isMuted());
    QCOMPARE(silent.control.volume(), 1.0f);
    QVERIFY(silent.track->isStopped());
    QVERIFY(!Player::instance()->currentTrack());
}

void TestMediaTrackControl::pressOnTheProgressOfAStoppedTrackStartsAndSeeks()
{
    Host host(MediaTrackControl::Compact);
    host.area = QRect(0, 0, 520, 40);
    host.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    paintOnce(host);
    const MediaTrackControl::Geometry g = host.control.geometry(true);
    const int n = g.progressEnd - g.progressStart;
    // Half way along the bar, which for a tone of 6000 milliseconds is about 3000.
    const int x = g.progressStart + n / 2;
    host.control.mousePress(QPoint(x, 20));
    host.control.mouseRelease();
    paintOnce(host);
    QCOMPARE(Player::instance()->currentTrack(), host.track);
    QCOMPARE(host.track->userData(), qint64(-1));
    // Started from a seek: paused at the chosen place.
    waitForState(host.track, 1);
    // Maps the pixel to milliseconds and rounds. With a bar 300 pixels long and a press 150 pixels
    // in, this gives 150 * 6000 / 300 = 3000. The check allows 300 milliseconds either way, as a
    // seek need not land exactly.
    const qint64 wanted = qint64(double(x - g.progressStart) * 6000.0 / double(n) + 0.5);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(host.track->position() - wanted) < 300, kWait);
    // The press is processed once.
    const qint64 position = host.track->position();
    // No new input was given, so this paint must leave state and position as they are. A press
    // that was kept would seek or toggle again here.
    paintOnce(host);
    QCOMPARE(host.track->state(), 1);
    QVERIFY(qAbs(host.track->position() - position) < 300);
}

void TestMediaTrackControl::playButtonPlaysPausesResumes()
{
    Host host(MediaTrackControl::Full);
    host.area = QRect(0, 10, 520, 50);
    host.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    const QPoint play(crv::gui::style.px16 + 2, 35);
    // The same click has to start, pause and resume. The wait inside the loop matters, because
    // what the next click does depends on the state the track has reached.
    for (const qint32 state : {0, 1, 0}) {
        host.control.mousePress(play);
        host.control.mouseRelease();
        paintOnce(host);
        waitForState(host.track, state);
    }
    host.control.mouseMove(QPoint(200, 50));
    guitest::saveScreenshot(&host, "mediatrackcontrol-full-playing-hovered");
}

void TestMediaTrackControl::mutingWhileStoppedAppliesZeroAtTheNextPlay()
{
    Host host(MediaTrackControl::Full);
    host.area = QRect(0, 10, 520, 50);
    host.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    // This first paint gives the control its rectangle; the geometry read next would otherwise not
    // tell where the mute button is.
    paintOnce(host);
    const MediaTrackControl::Geometry g = host.control.geometry(true);
    host.control.mousePress(QPoint(g.muteX + 2, 35));
    host.control.mouseRelease();
    paintOnce(host);
    QVERIFY(host.control.isMuted());
    QVERIFY(host.track->isStopped());
    QVERIFY(!Player::instance()->currentTrack());
    // Muting is kept apart from the volume: the control still reports 1.0, which is what lets
    // unmuting restore it later.
    QCOMPARE(host.control.volume(), 1.0f);
    guitest::saveScreenshot(&host, "mediatrackcontrol-full-muted");

    host.control.mousePress(QPoint(crv::gui::style.px16 + 2, 35));
    host.control.mouseRelease();
    paintOnce(host);
    waitForState(host.track, 0);
    // Polled, because the player takes a new volume some time after the paint that set it.
    QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), 0.0f, kWait);

    // Unmuting while playing gives back the control's volume.
    host.control.mousePress(QPoint(g.muteX + 2, 35));
    host.control.mouseRelease();
    paintOnce(host);
    QVERIFY(!host.control.isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), 1.0f, kWait);
}

void TestMediaTrackControl::volumeDragPastTheEndStaysAtTheEnd()
{
    Host host(MediaTrackControl::Full);
    host.area = QRect(0, 10, 520, 50);
    host.track = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    host.control.mousePress(QPoint(crv::gui::style.px16 + 2, 35));
    host.control.mouseRelease();
    paintOnce(host);
    waitForState(host.track, 0);
    const MediaTrackControl::Geometry g = host.control.geometry(true);
    const int y = middleY(host.area, MediaTrackControl::Full, crv::gui::style.px6);

    QPoint at(g.volumeStart + 4, y);
    // Moves the pointer onto the bar before pressing, as a real mouse would. Four pixels from the
    // left end must give a volume below 0.2.
    host.control.mouseMove(at);
    host.control.mousePress(at);
    paintOnce(host);
    QVERIFY(host.control.volume() < 0.2f);
    QTRY_VERIFY_WITH_TIMEOUT(Player::instance()->volume() < 0.2f, kWait);
    // Drags in steps of 10 beyond the area's right edge, which is column 519, up to 559 and so
    // outside the host. The paint after each move makes the control take that position, and the
    // volume has to stay clamped at 1.0.
    for (int x = g.volumeStart + 10; x <= host.area.right() + 40; x += 10) {
        host.control.mouseMove(QPoint(x, y));
        paintOnce(host);
        QVERIFY(host.control.volume() <= 1.0f);
    }
    host.control.mouseMove(QPoint(g.volumeStart + g.volumeWidth - 2, y));
    paintOnce(host);
    guitest::saveScreenshot(&host, "mediatrackcontrol-full-volume-drag");
    // Ends the drag 6 pixels past the bar, so the release happens outside it. The volume reached
    // there must stay near the top and not fall back to the value of the first press.
    host.control.mouseMove(QPoint(g.volumeStart + g.volumeWidth + 6, y));
    paintOnce(host);
    host.control.mouseRelease();
    QVERIFY(host.control.volume() > 0.9f);
    QVERIFY(host.control.volume() <= 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(Player::instance()->volume() > 0.9f, kWait);
    QVERIFY(Player::instance()->volume() <= 1.0f);
    // The fill reaches the bar's end: near white there, over the grey track.
    const QImage released = paintOnce(host);
    const QColor end = released.pixelColor(g.volumeStart + g.volumeWidth - 5, y);
    QVERIFY2(end.red() > 160 && end.green() > 160 && end.blue() > 160,
             qPrintable(end.name(QColor::HexArgb)));
}

void TestMediaTrackControl::repaintFollowsEveryChange_data()
{
    // The numbers select a case in the apply function of the test, so a new row needs a new case
    // there.
    QTest::addColumn<int>("change");
    QTest::newRow("hover on the progress bar") << 0;
    QTest::newRow("hover on the volume bar") << 1;
    QTest::newRow("muted") << 2;
    QTest::newRow("moved area") << 3;
    QTest::newRow("seek while paused") << 4;
}

// The control draws its last picture again while nothing changed; after a
// change it draws what a control that never painted draws.
void TestMediaTrackControl::repaintFollowsEveryChange()
{
    QFETCH(int, change);
    const TrackPtr played = track(QStringLiteral("audio/x-wav"), QStringLiteral("tone.wav"));
    // warm paints before the change and so has an old picture to throw away. cold has never
    // painted and serves as the reference for what the picture should be.
    Host warm(MediaTrackControl::Full);
    Host cold(MediaTrackControl::Full);
    for (Host* host : {&warm, &cold}) {
        host->area = QRect(0, 10, 520, 50);
        host->track = played;
    }
    // Paused on its start, so that both hosts show the same times.
    Player::instance()->play(played, true);
    waitForState(played, 1);

    const QImage before = paintOnce(warm);
    QCOMPARE(paintOnce(warm), before);
    const MediaTrackControl::Geometry g = warm.control.geometry(true);
    const int y = middleY(warm.area, MediaTrackControl::Full, crv::gui::style.px6);
    // Makes the same change on whichever host it is given. The positions come from warm's geometry
    // and fit both hosts, since their areas are equal. The presses are followed by a paint because
    // they take effect there, while a hover or a moved area is picked up by the comparing paint.
    const auto apply = [&](Host& host) {
        switch (change) {
            case 0:
                host.control.mouseMove(QPoint((g.progressStart + g.progressEnd) / 2, y));
                break;
            case 1:
                host.control.mouseMove(QPoint(g.volumeStart + g.volumeWidth / 3, y));
                break;
            case 2:
                host.control.mousePress(QPoint(g.muteX + 2, 35));
                host.control.mouseRelease();
                paintOnce(host);
                break;
            case 3:
                // Six pixels lower at the same size, so just the position differs from the picture
                // kept before.
                host.area = QRect(0, 16, 520, 50);
                break;
            case 4:
                // Three quarters along the bar is a progress of about 0.75. The check for more
                // than 0.6 tells this from the paused start while leaving room for an inexact
                // seek.
                host.control.mousePress(
                    QPoint(g.progressStart + (g.progressEnd - g.progressStart) * 3 / 4, y));
                host.control.mouseRelease();
                paintOnce(host);
                break;
        }
    };
    apply(warm);
    // The player takes a new volume on its own thread: the second control
    // reads the muted one, and both paint it.
    if (change == 2)
        QTRY_COMPARE_WITH_TIMEOUT(Player::instance()->volume(), 0.0f, kWait);
    if (change == 4) {
        // Both hosts share the track: the seek is done once.
        QTRY_VERIFY_WITH_TIMEOUT(played->progress() > 0.6f, kWait);
    } else {
        // Placed as its owner places it, but never painted.
        cold.control.setRect(cold.area, cold.radius);
        apply(cold);
    }
    const QImage after = paintOnce(warm);
    // Without this, a change that has no visible effect would still pass the comparison with cold.
    QVERIFY(after != before);
    QCOMPARE(after, paintOnce(cold));
    // Painting once more with nothing changed must repeat the new picture, so the change was taken
    // over fully in one paint.
    QCOMPARE(paintOnce(warm), after);
}

BRIVOLA_GUI_TEST_MAIN(TestMediaTrackControl)
#include "tst_mediatrackcontrol.moc"
