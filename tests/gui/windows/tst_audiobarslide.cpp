// The main screen's audio bar slot on the real facade's main window, with
// the account signed in: a voice message of a chat slides the bar in above
// both columns and the slide-out drops its track.

#include "tests/gui/mainscreen/mainscreenrig.h"

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/rvmodel.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/mainscreenaccess.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/windows/audioplayer.h"
#include "mmedia/mediatrack.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"

using crv::gui::AudioPlayer;
using crv::gui::MainScreen;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using TrackPtr = QSharedPointer<crv::mmedia::MediaTrack>;

namespace {

// The user whose chat with the account of context 7 holds the voice message. It is narrowed to
// qint32 where the history and the message take it, which 701 fits.
constexpr qint64 kFriendOf7 = 701;
// Length of a slide in milliseconds. The test advances the clock by 150 to catch the bar part-way
// and by another 150 to find it at its end, so the value has to agree with the bar's own slide
// time.
constexpr int kSlideMs = 300;

}  // namespace

// One slot over one signed-in rig: the voice message is built by hand, and a fake clock drives the
// slides, so that intermediate heights can be checked.
class TestAudioBarSlide : public QObject {
    Q_OBJECT

private slots:
    // The steps build on each other: the context of account 7 exists only after the sign-in, so it
    // is activated after that, and screen 4 is shown for it last.
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        crv::base::installHistoryItemServices();
        crv::base::installMediaTrackModel();
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.startConnected());
        QVERIFY(rig_.signInByPhone());
        QVERIFY(rig_.waitForUpdateStates());
        // The maker is set on the class, not on one screen, so it has to be in place before the
        // screen is shown and is emptied again in cleanupTestCase.
        MainScreen::setPageMaker(
            0, [](MainScreen* s) { return new mainscreentest::SearchPage(s, 0); });
        rig_.appManager->activateContext(7, ::PeerId(), false);
        rig_.facade()->showScreen(4);
        QCOMPARE(rig_.window()->currentScreenId(), 4);
    }
    void cleanupTestCase()
    {
        MainScreen::setPageMaker(0, {});
        rig_.stop();
    }

    void slidesInAndOut()
    {
        MainScreen* screen = qobject_cast<MainScreen*>(rig_.window()->existingScreen(4));
        QVERIFY(screen);
        QCOMPARE(crv::gui::MainScreenAccess::current(), screen);
        crv::base::Context* context = rig_.appManager->findContext(7);
        QVERIFY(context && context->model()->findOrCreateUser(kFriendOf7));
        crv::base::History* history =
            context->model()->history(PeerId::User, qint32(kFriendOf7), true);
        QVERIFY(history);
        auto* message = dynamic_cast<crv::base::HistoryMessage*>(
            history->createMessage(histrig::message(qint32(kFriendOf7), 901)));
        QVERIFY(message);
        // TLint(4) is the duration in seconds and returns below as the 00:04 of the time text. The
        // test neither caches nor serves bytes for this audio; the track must count as playable
        // all the same.
        message->setMedia(QSharedPointer<tl::TL_messageMediaAudio>::create(
            QSharedPointer<tl::TL_audio>::create(TLlong(0xb001), TLlong(7), TLint(1700), TLint(4),
                                                 TLstring("audio/ogg"), TLint(1000), TLint(2))));
        const TrackPtr track = message->media() ? message->media()->mediaTrack() : TrackPtr();
        QVERIFY(track && track->isPlayable());

        // Made before playAudio, so that the slide it starts already runs on the fake time.
        guitest::FakeAnimationClock clock;
        screen->playAudio(track);
        AudioPlayer* bar = screen->audioPlayer();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->track(), track);
        QCOMPARE(bar->timeText(), QStringLiteral("00:00 / 00:04"));
        // The bar has its full height at once; what grows from 0 during the slide is
        // audioPlayerHeight().
        const int full = bar->height();
        QCOMPARE(full, crv::gui::scaled(40, crv::gui::style.scale));
        clock.advance(kSlideMs / 2);
        QVERIFY(screen->audioPlayerHeight() > 0 && screen->audioPlayerHeight() < full);
        clock.advance(kSlideMs / 2);
        QCOMPARE(screen->audioPlayerHeight(), full);
        // Above the view column, across the content area, ending at its top.
        QCOMPARE(bar->geometry().bottom() + 1, full);
        QCOMPARE(bar->geometry().right(), screen->width() - 1);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("audiobar_mainwindow"));

        // While shown only the track changes.
        screen->playAudio(track);
        // Checked without advancing the clock: a slide begun anew would show a smaller height
        // here.
        QCOMPARE(screen->audioPlayerHeight(), full);

        // Coming back to the screen (as after a call) slides it in again;
        // the bar it still holds is shown and answers the mouse.
        QPixmap previous(screen->size());
        previous.fill(Qt::black);
        screen->slideAnimated(previous, crv::gui::RVAnimatedWidget::FromRight, kSlideMs);
        // During the screen's own slide the bar is hidden; it must be back once the 300 ms are
        // over.
        QVERIFY(!bar->isVisible());
        clock.advance(kSlideMs);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->track(), track);
        // childAt returns the deepest child at the point, which may be a label or button inside
        // the bar, hence the ancestor test.
        QWidget* under = screen->childAt(bar->geometry().center());
        QVERIFY(under == bar || bar->isAncestorOf(under));

        // The slide-out hides the bar and drops its track but keeps the object, so the pointer is
        // still good for the checks after the clock has moved.
        screen->hideAudioPlayer();
        clock.advance(kSlideMs);
        QCOMPARE(screen->audioPlayerHeight(), 0);
        QVERIFY(!bar->isVisible());
        QVERIFY(!bar->track());
    }

private:
    mainscreentest::MainScreenRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestAudioBarSlide>(argc, argv);
}

#include "tst_audiobarslide.moc"
