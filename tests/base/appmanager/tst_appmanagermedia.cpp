// The application manager's reset and stop end the media: the player is
// reset (its scheduled sounds and playback go) and a running voice recording
// ends without data. On a private sound server with a tone microphone.

#include <QtTest>

#include "base/appmanager/rvappmanager.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/audiorecorder.h"
#include "mmedia/player.h"
#include "tests/base/appmanager/managertestbase.h"
#include "tests/base/appmanager/recordingui.h"
#include "tests/support/pulserig.h"

using crv::base::RVAppManager;
using crv::mmedia::AudioRecorder;
using crv::mmedia::Player;

class TestAppManagerMedia : public appmanagertest::ManagerTestBase {
    Q_OBJECT

private:
    appmanagertest::RecordingUi facade_;
    testsupport::PulseRig sound_;

    // The timer is found by its object name among the player's children. Without a child of that
    // name the result is null, and the callers use it unchecked.
    QTimer* awaitingTimer()
    {
        return Player::instance()->findChild<QTimer*>(QStringLiteral("awaitingTimer"));
    }

    // A recording running and a sound scheduled.
    void startMedia()
    {
        // wait() is satisfied just by a signal that arrives while it waits, so recording() has to
        // come from the event loop, after startRecording() has returned.
        QSignalSpy started(AudioRecorder::instance(), &AudioRecorder::recording);
        AudioRecorder::instance()->startRecording();
        QVERIFY(started.wait(5000));
        // The delay of 60000 lies far beyond the waits of 5000, so a timer found inactive later
        // was stopped and did not run out.
        Player::instance()->playAfter(crv::mmedia::SoundNewMessage, 60000);
        QVERIFY(awaitingTimer()->isActive());
    }

    // The timer is checked before the event loop runs again, so the player must be reset within
    // the manager's own call. The recorder may end later: stopped() has to arrive during the wait,
    // as an earlier one would not satisfy it.
    void checkMediaEnded(QSignalSpy& stopped, QSignalSpy& data)
    {
        QVERIFY(!awaitingTimer()->isActive());
        QVERIFY(stopped.wait(5000));
        QVERIFY(!AudioRecorder::instance()->isRecording());
        QVERIFY(data.isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sound_.start(), qPrintable(sound_.error()));
        QVERIFY2(sound_.addSpeaker("speaker", "Test Speaker") >= 0, qPrintable(sound_.error()));
        QVERIFY2(sound_.addToneMicrophone("mic", "Test Microphone"), qPrintable(sound_.error()));
        QVERIFY2(sound_.pactl({"set-default-source", "mic.monitor"}), qPrintable(sound_.error()));
        QVERIFY(crv::mmedia::initialize());
        QVERIFY(crv::mmedia::AudioPlayDevice::instance()->isOpen());
        startCase(&facade_);
    }
    void cleanupTestCase()
    {
        endCase();
        // Both singletons go before the media library is shut down, in reverse of the set-up.
        Player::deleteInstance();
        AudioRecorder::deleteInstance();
        crv::mmedia::uninitialize();
    }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void resetEndsPlayerAndRecording()
    {
        QVERIFY(manager_->start());
        startMedia();
        QSignalSpy stopped(AudioRecorder::instance(), &AudioRecorder::stopped);
        QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
        manager_->resetAuthorization(true);
        checkMediaEnded(stopped, data);
        // Unlike a stop, a reset brings the manager back to Running, possibly after some passes of
        // the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(manager_->runState(), qint32(RVAppManager::Running), 5000);
    }

    void stopEndsPlayerAndRecording()
    {
        QVERIFY(manager_->start());
        startMedia();
        QSignalSpy stopped(AudioRecorder::instance(), &AudioRecorder::stopped);
        QSignalSpy data(AudioRecorder::instance(), &AudioRecorder::dataReady);
        manager_->stop(crv::ExitReasonSystemQuit);
        checkMediaEnded(stopped, data);
        // The stop leaves its exit reason in the configuration, so it is put back for whatever
        // runs next.
        crv::config::setExitReason(crv::ExitReasonRunning);
    }

    // A reset with neither made creates neither.
    void resetWithoutMediaMakesNone()
    {
        // Earlier tests may have left both singletons behind. Afterwards exists() is asked,
        // because instance() is the accessor that hands out an object.
        Player::deleteInstance();
        AudioRecorder::deleteInstance();
        QVERIFY(manager_->start());
        manager_->resetAuthorization(true);
        QVERIFY(!Player::exists());
        QVERIFY(!AudioRecorder::exists());
    }
};

QTEST_MAIN(TestAppManagerMedia)
#include "moc_recordingui.cpp"
#include "tst_appmanagermedia.moc"
