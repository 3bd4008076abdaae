// The calls settings dialog and the new device dialog over the real facade,
// main window and call library: three speakers of a private sound server
// (the first carries a 1 kHz tone, so its monitor is a live microphone and
// the others' are silent) and no camera; in-call cases over a call record
// and over a real one-to-one call with the call peer program.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/peercallrig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

#include "calls/callstimings.h"
#include "calls/localcamera.h"
#include "calls/phonedevicesmanager.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/callssettingsdialog.h"
#include "gui/callmeetingdialogs/phonedevicesdialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/textbutton.h"

#include <QItemSelectionModel>
#include <QPointer>

#include <utility>

using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::calls::PhoneDevice;
using crv::gui::CallsSettingsDialog;
using crv::gui::ListView;
using crv::gui::PhoneDevicesDialog;
using dialogtest::kWait;

namespace {

// Frame counts below are derived from this rate: kRate / 5 is 48000 / 5 = 9600 frames, a fifth of
// a second.
constexpr int kRate = 48000;
// Names as the device lists show them, not ids. They are matched against NameRole and
// PhoneDevice::name, while the config stores ids, so the tests translate with idNamed() before
// comparing.
const QString kMonitorA = testsupport::PulseRig::microphoneName("Sink A");
const QString kMonitorB = testsupport::PulseRig::microphoneName("Sink B");

// Returns the first row whose name matches exactly, or -1. Some tests compare the result with 0 to
// show that the device heads the list.
int rowNamed(const ListView* list, const QString& name)
{
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data(crv::ModelPhoneDevices::NameRole).toString() == name)
            return row;
    return -1;
}

// Clicks the row, as the user picks a device.
bool pick(ListView* list, const QString& name)
{
    const int row = rowNamed(list, name);
    if (row < 0)
        return false;
    const QModelIndex index = list->model()->index(row, 0);
    // visualRect() is in viewport coordinates and may lie outside the viewport for a row scrolled
    // out of view, so without this the click below could miss the row.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    // The answer comes from the selection model after the click, so a click that leaves the row
    // unselected is reported as a failure.
    return list->selectionModel()->isSelected(index);
}

// An unknown name gives an empty id. That would equal a device key that was never set, so tests
// that compare with a possibly untouched config check the id for emptiness first.
QString idNamed(const QList<PhoneDevice>& devices, const QString& name)
{
    for (const PhoneDevice& device : devices)
        if (device.name == name)
            return device.id;
    return {};
}

// Gives the whole device, as showPhoneDevicesDialog() takes. An unknown name gives a
// default-constructed one, which callers can tell by its empty id.
PhoneDevice deviceNamed(const QList<PhoneDevice>& devices, const QString& name)
{
    for (const PhoneDevice& device : devices)
        if (device.name == name)
            return device;
    return {};
}

}  // namespace

// The sound server, main window, call library and peer program are started once and shared by the
// tests. Qt Test runs init() and cleanup() around each test function and each data row, so a test
// starts from a default config with no overlay and no call, whatever the one before it stored.
class TestCallsSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyKeysStoreTheFirstRows();
    void levelFollowsTheMicrophone();
    void playSoundReachesTheSpeaker_data();
    void playSoundReachesTheSpeaker();
    void noCameraNoResolution();
    void contentFitsTheWindow_data();
    void contentFitsTheWindow();
    void notifyInterval_data();
    void notifyInterval();
    void bothTransportsOff();
    void inCallMode();
    void inCallModeOfARealCall();
    void newDeviceTitle_data();
    void newDeviceTitle();
    void newDeviceOkSelectsIt();
    void newDeviceClosesWithTheCall();
    void newDeviceClosesWithARealCall();
    void sinkLoadedDuringTheCallIsOffered();
    void fallbackOutlivesAnOpenDialog();
    void unpluggedDeviceIsNotOffered();

private:
    CallsSettingsDialog* openSettings();
    // A new-device offer of that kind is on screen.
    bool offers(int kind)
    {
        // Both kinds of offer use the same dialog class, so the type alone does not tell a speaker
        // offer from a microphone offer; the kind has to be compared too.
        auto* dialog = rig_.current<PhoneDevicesDialog>();
        return dialog && dialog->kind() == kind;
    }
    bool closeSettings(bool accept);

    // Members are destroyed in reverse order, so the sound server declared first outlives the rig
    // and the peer call that use it.
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    peercalltest::PeerCall call_;
};

void TestCallsSettingsDialog::initTestCase()
{
    // The server and its sinks come up before the call library, so the library finds these devices
    // from its start. The peer call comes last because it needs both the rig and the sinks.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addToneMicrophone("sink_a", "Sink A", 1000, 0.5), qPrintable(pulse_.error()));
    // addSpeaker() returns a module number that unloadModule() takes later. A negative value means
    // failure; 0 counts as success.
    QVERIFY2(pulse_.addSpeaker("sink_b", "Sink B") >= 0, qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("sink_c", "Sink C") >= 0, qPrintable(pulse_.error()));
    // Registers the compiled-in sounds by hand, which Qt requires when a resource collection is
    // linked in from a static library.
    Q_INIT_RESOURCE(brivola_sounds);
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    rig_.manager();
    // The peer records the tone and plays into sink C.
    QVERIFY2(call_.start(rig_, pulse_, kMonitorA, QStringLiteral("Sink C"), &reason),
             qPrintable(reason));
}

void TestCallsSettingsDialog::cleanupTestCase()
{
    // Taken down in the reverse of the start order: the peer and the window go while the library
    // and the sound server are still up.
    call_.stop();
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    pulse_.stop();
}

void TestCallsSettingsDialog::init()
{
    // setCallsConfig() replaces the stored settings and updateConfig() makes the library take them
    // over. Without the second call the library could go on using a device picked by the previous
    // test.
    crv::config::setCallsConfig(crv::config::CallsConfig());
    crv::calls::updateConfig();
}

void TestCallsSettingsDialog::cleanup()
{
    QVERIFY(rig_.clearOverlay());
    QVERIFY(rig_.leave());
}

// Opens the dialog by way of the facade, then waits for it to appear. Callers check the pointer
// before use. Opening is not neutral: with empty device keys the dialog stores the first
// microphone and speaker at once.
CallsSettingsDialog* TestCallsSettingsDialog::openSettings()
{
    crv::UiFacade::instance()->showCallsSettingsDialog({});
    return rig_.waitFor<CallsSettingsDialog>();
}

bool TestCallsSettingsDialog::closeSettings(bool accept)
{
    // The dialog has no buttons: Return accepts, Escape cancels.
    if (!rig_.settleBox())
        return false;
    // The key goes to the widget that holds the dialog, not to the dialog itself. The result only
    // says that the dialog went away; what was stored is for the caller to check.
    QTest::keyClick(rig_.currentHolder(), accept ? Qt::Key_Return : Qt::Key_Escape);
    return QTest::qWaitFor([this] { return !rig_.current<CallsSettingsDialog>(); }, kWait);
}

void TestCallsSettingsDialog::emptyKeysStoreTheFirstRows()
{
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    QVERIFY(!content->isInCallMode());
    const QList<PhoneDevice> microphones = crv::calls::audioInputDevices();
    const QList<PhoneDevice> speakers = crv::calls::audioPlaybackDevices();
    QVERIFY(!microphones.isEmpty() && !speakers.isEmpty());
    // init() left both device keys empty, so the selected first rows are the dialog's own choice,
    // and opening it is enough to write their ids to the config.
    QVERIFY(content->microphoneList()->selectionModel()->isRowSelected(0));
    QVERIFY(content->speakersList()->selectionModel()->isRowSelected(0));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), microphones.first().id);
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), speakers.first().id);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("calls_settings_devices")));
}

void TestCallsSettingsDialog::levelFollowsTheMicrophone()
{
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    QVERIFY(pick(content->microphoneList(), kMonitorA));
    // The pick is stored at once, without waiting for the dialog to be accepted.
    QCOMPARE(crv::config::callsConfig().audioInputDevice(),
             idNamed(crv::calls::audioInputDevices(), kMonitorA));
    // The level arrives over time, so it is polled. The tone has to lift it above 0.05, a bound
    // that a silent source cannot reach.
    QTRY_VERIFY_WITH_TIMEOUT(content->levelBar()->value() > 0.05f, kWait);
    QVERIFY(pick(content->microphoneList(), kMonitorB));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(),
             idNamed(crv::calls::audioInputDevices(), kMonitorB));
    // QCOMPARE's tolerance for floats scales with the values, so a comparison with zero passes
    // only on an exact zero: the old microphone's tone must be gone completely.
    QTRY_COMPARE_WITH_TIMEOUT(content->levelBar()->value(), 0.0f, kWait);
    // Closing keeps the picked microphone.
    QVERIFY(closeSettings(false));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(),
             idNamed(crv::calls::audioInputDevices(), kMonitorB));
}

void TestCallsSettingsDialog::playSoundReachesTheSpeaker_data()
{
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<QString>("heardSink");
    QTest::addColumn<QString>("silentSink");
    // The two rows swap the roles, so each sink is tested both as the target and as the bystander.
    // Sink A is left out because its own tone would keep its monitor from being silent.
    QTest::newRow("sink B") << "Sink B"
                            << "sink_b"
                            << "sink_c";
    QTest::newRow("sink C") << "Sink C"
                            << "sink_c"
                            << "sink_b";
}

// The ring tone goes to the picked speaker and nowhere else.
void TestCallsSettingsDialog::playSoundReachesTheSpeaker()
{
    QFETCH(QString, speaker);
    QFETCH(QString, heardSink);
    QFETCH(QString, silentSink);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    // The speakers and the button are below the dialog's fold.
    dialog->scrollToBottom();
    QVERIFY(pick(content->speakersList(), speaker));
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(),
             idNamed(crv::calls::audioPlaybackDevices(), speaker));
    // Both monitors are opened before the click, so the start of the ring tone cannot be missed
    // and a stray sound on the other sink would be recorded.
    auto heard = pulse_.recordMonitor(heardSink);
    auto quiet = pulse_.recordMonitor(silentSink);
    QVERIFY(heard->started() && quiet->started());
    // Only what arrives after the click counts: a monitor may start with
    // what its sink held before.
    QVERIFY(heard->waitForFrames(kRate / 5, kWait) && quiet->waitForFrames(kRate / 5, kWait));
    // These marks are indexes into the sample vector, not frame counts, which waitForFrames()
    // takes.
    const qsizetype heardFrom = qsizetype(heard->samples().size());
    const qsizetype quietFrom = qsizetype(quiet->samples().size());
    // The samples are fetched anew on each call because the recording grows while it is polled,
    // and a pointer kept from an earlier call could be left dangling by a reallocation.
    const auto peakSince = [](testsupport::MonitorRecording& monitor, qsizetype from) {
        const std::vector<int16_t>& samples = monitor.samples();
        return testsupport::peakOf(samples.data() + from, qsizetype(samples.size()) - from);
    };

    QVERIFY(content->playSoundButton()->isVisible());
    QVERIFY(content->playSoundButton()->width() > 0);
    QTest::mouseClick(content->playSoundButton(), Qt::LeftButton, {},
                      content->playSoundButton()->rect().center());
    // The ring tone peaks near a third of full scale.
    QTRY_VERIFY_WITH_TIMEOUT(peakSince(*heard, heardFrom) > 4000, kWait);
    // The quiet monitor must first have recorded at least as many frames as the other one.
    // Otherwise its silence could merely mean that it lags behind and has not reached the moment
    // of the ring tone.
    QVERIFY(quiet->waitForFrames(heard->frames(), kWait));
    // Exactly zero is expected: even one faint sample on the unpicked sink fails the test.
    QCOMPARE(peakSince(*quiet, quietFrom), 0);
}

void TestCallsSettingsDialog::noCameraNoResolution()
{
    crv::config::CallsConfig config;
    // An id that matches no listed device. Unlike the audio keys, which are filled from the first
    // row when empty, this key must survive the opening of the dialog.
    config.setVideoCaptureDevice(QStringLiteral("usb-camera"));
    crv::config::setCallsConfig(config);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    QCOMPARE(content->cameraList()->model()->rowCount(), 0);
    QCOMPARE(content->cameraList()->emptyText(), QStringLiteral("No devices found"));
    QVERIFY(content->cameraList()->isVisible());
    QVERIFY(content->preview()->isVisible());
    QVERIFY(content->preview()->isVideoDisabled());
    QVERIFY(!content->resolutionCaption()->isVisible());
    for (crv::gui::RadioButton* radio : content->resolutionButtons())
        QVERIFY(!radio->isVisible());
    // The stored camera stays while no camera is listed.
    QCOMPARE(crv::config::callsConfig().videoCaptureDevice(), QStringLiteral("usb-camera"));
    // Without a camera row the preview is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!content->camera()->renderer(), kWait);
}

void TestCallsSettingsDialog::contentFitsTheWindow_data()
{
    QTest::addColumn<bool>("narrow");
    QTest::newRow("wide window") << false;
    QTest::newRow("narrowest window") << true;
}

void TestCallsSettingsDialog::contentFitsTheWindow()
{
    QFETCH(bool, narrow);
    QWidget* window = rig_.window();
    QVERIFY(window);
    // The window is shared with the other tests, so its size is noted here and given back at the
    // end.
    const QSize before = window->size();
    const QSize wanted = narrow ? window->minimumSize() : QSize(1000, 700);
    window->resize(wanted);
    // The window system may apply a resize later, and the dialog must be opened at the final size
    // for the widths below to mean anything.
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), wanted, kWait);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QVERIFY(rig_.settleBox());
    CallsSettingsDialog::Content* content = dialog->content();
    // The width left for the content once the dialog's horizontal deductions are taken off. The
    // content and both audio lists must fill it exactly, while the preview only has to lie within
    // it.
    const int layoutWidth =
        dialog->width() - crv::gui::scaled(8, crv::gui::style.scale) - crv::gui::style.px5;
    // In the wide window the dialog has its nominal width. In the narrow one it must really have
    // shrunk, or that row would repeat the first one without testing the squeeze.
    if (!narrow)
        QCOMPARE(dialog->width(), dialog->metrics().width);
    else
        QVERIFY(dialog->width() < dialog->metrics().width);
    QCOMPARE(content->width(), layoutWidth);
    QCOMPARE(content->microphoneList()->width(), layoutWidth);
    QCOMPARE(content->speakersList()->width(), layoutWidth);
    const QWidget* preview = content->preview();
    QVERIFY(preview->x() >= 0);
    QVERIFY(preview->x() + preview->width() <= layoutWidth);
    QVERIFY(closeSettings(false));
    window->resize(before);
}

void TestCallsSettingsDialog::notifyInterval_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("switchOff");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("reopenText");
    QTest::addColumn<bool>("reopenOn");
    QTest::newRow("7 is kept") << 7 << false << 7 << "7 sec." << true;
    QTest::newRow("20 is kept") << 20 << false << 20 << "20 sec." << true;
    // 0 is how "off" is stored. The earlier 7 is not remembered: the reopened dialog shows 15 sec.
    // in a disabled box with the notification unchecked.
    QTest::newRow("off saves 0") << 7 << true << 0 << "15 sec." << false;
}

void TestCallsSettingsDialog::notifyInterval()
{
    QFETCH(int, stored);
    QFETCH(bool, switchOff);
    QFETCH(int, saved);
    QFETCH(QString, reopenText);
    QFETCH(bool, reopenOn);
    crv::config::CallsConfig config;
    config.setMicProblemNotifyInterval(stored);
    crv::config::setCallsConfig(config);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    QVERIFY(content->notifyBox()->isChecked());
    QCOMPARE(content->intervalBox()->text(), QStringLiteral("%1 sec.").arg(stored));
    QVERIFY(content->soundBox()->isVisible());
    // Switching off disables the interval box but leaves it in view, whereas the sound box is
    // hidden altogether.
    if (switchOff) {
        QTest::mouseClick(content->notifyBox(), Qt::LeftButton);
        QVERIFY(!content->notifyBox()->isChecked());
        QVERIFY(!content->intervalBox()->isEnabled());
        QVERIFY(!content->soundBox()->isVisible());
    }
    // Return is used because this test is about what accepting the dialog saves.
    QVERIFY(closeSettings(true));
    QCOMPARE(crv::config::callsConfig().micProblemNotifyInterval(), saved);

    // The first dialog is gone by now, so both pointers are taken again from a new one, which has
    // to build its state from the stored value alone.
    dialog = openSettings();
    QVERIFY(dialog);
    content = dialog->content();
    QCOMPARE(content->notifyBox()->isChecked(), reopenOn);
    QCOMPARE(content->intervalBox()->isEnabled(), reopenOn);
    QCOMPARE(content->intervalBox()->text(), reopenText);
}

void TestCallsSettingsDialog::bothTransportsOff()
{
    crv::config::CallsConfig config;
    config.setTcpEnabled(false);
    config.setUdpEnabled(false);
    crv::config::setCallsConfig(config);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    // Asking is enough to raise the message: no key is pressed here, yet the text waited for below
    // appears on screen.
    QVERIFY(!dialog->canAccept());
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.currentText(),
        QStringLiteral("Please select transport protocol (both TCP and UDP disabled)"), kWait);
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("calls_settings_transport")));
}

// The in-call sections: microphone and speaker only.
static void verifyInCallSections(CallsSettingsDialog* dialog)
{
    // A failed QVERIFY returns only from this helper, not from the test that called it, so callers
    // check QTest::currentTestFailed() right afterwards. The camera list, preview and play button
    // are null in this mode, not just hidden, so code for both modes must test them before use.
    CallsSettingsDialog::Content* content = dialog->content();
    QVERIFY(content->isInCallMode());
    QVERIFY(!content->cameraList());
    QVERIFY(!content->preview());
    QVERIFY(!content->playSoundButton());
    QVERIFY(content->microphoneList()->isVisible());
    QVERIFY(content->speakersList()->isVisible());
}

// During the call: only the microphone and speaker sections, no validation,
// and the call's end closes the dialog.
void TestCallsSettingsDialog::inCallMode()
{
    crv::config::CallsConfig config;
    // With both transports off canAccept() is false outside a call, as bothTransportsOff() shows.
    // Here the same config must pass, which proves that the check is skipped during a call.
    config.setTcpEnabled(false);
    config.setUdpEnabled(false);
    crv::config::setCallsConfig(config);
    // The call is entered before the dialog is opened, because the dialog chooses its in-call
    // sections from a call that is already active.
    rig_.enter(Situation{});
    QVERIFY(rig_.call()->isActive());
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    verifyInCallSections(dialog);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(dialog->content()->levelBar()->isVisible());
    QVERIFY(dialog->canAccept());
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("calls_settings_in_call")));

    // QPointer turns null when the dialog is destroyed, so the wait below proves deletion and not
    // mere hiding, and no dangling pointer is touched.
    QPointer<CallsSettingsDialog> guard(dialog);
    // DISCONNECTING alone has to close the dialog; the test never moves the record on to INACTIVE.
    rig_.call()->setState(crv::DISCONNECTING);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(!rig_.current<CallsSettingsDialog>());
}

// The same during a real call: the peer's hang-up takes the call through
// DISCONNECTING, which closes the dialog. The ended call's connection closes
// late; a call record made at once stays active.
void TestCallsSettingsDialog::inCallModeOfARealCall()
{
    // Runs on every way out, including the early return of a failed check, so a call still up does
    // not leak into the next test. After a normal hang-up the peer's state is no longer above 0
    // and nothing is done.
    const auto hangUp = qScopeGuard([this] {
        if (call_.peer.state() > 0)
            call_.end();
    });
    QVERIFY(call_.connect(rig_));
    crv::config::CallsConfig config = crv::config::callsConfig();
    config.setTcpEnabled(false);
    config.setUdpEnabled(false);
    crv::config::setCallsConfig(config);
    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    verifyInCallSections(dialog);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(dialog->canAccept());

    // Serves as the connection's context: when it is destroyed the connection goes too, so a state
    // change after the test has returned cannot reach the lambda and its reference to the local
    // list.
    QObject scope;
    QList<int> states;
    QObject::connect(rig_.call(), &crv::CallEntity::stateChanged, &scope,
                     [&states](crv::CallStates state) { states.append(int(state)); });
    QPointer<CallsSettingsDialog> guard(dialog);
    // Created before the hang-up, so the counts below cover everything the call's end logs.
    testsupport::LogRecorder log;
    call_.peer.command("drop");
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    QVERIFY(!rig_.current<CallsSettingsDialog>());
    QVERIFY(!states.isEmpty());
    // The first recorded change matters, not merely that the state occurs: the call must not jump
    // straight to INACTIVE.
    QCOMPARE(states.first(), int(crv::DISCONNECTING));

    // The end, then at once the next call record.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    // Entered without waiting for the old connection to close, so that its late closing message
    // meets a newer call record.
    rig_.enter(Situation{});
    // Waiting for this line first gives the zero counts below their meaning: the late close has
    // arrived by then, was credited to the earlier connection, and neither ended the new call nor
    // put it into error.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("<== RTC closed, an earlier connection ( [rtcType = 0] )"),
                              1, kWait);
    QCOMPARE(log.count("<== RTC closed ( [rtcType = 0] )"), 0);
    QCOMPARE(log.count("call state: ERROR"), 0);
    QVERIFY(rig_.call()->isActive());
}

void TestCallsSettingsDialog::newDeviceTitle_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    // Kind 2 draws on the microphones and kind 3 on the speakers. Only the microphone title has
    // separate singular and plural forms; the speaker title is the same for one and two.
    QTest::newRow("one microphone") << 2 << 1 << "New microphone detected";
    QTest::newRow("two microphones") << 2 << 2 << "New microphones detected";
    QTest::newRow("one speaker") << 3 << 1 << "New speakers/headphones detected";
    QTest::newRow("two speakers") << 3 << 2 << "New speakers/headphones detected";
    // An empty offer still opens the dialog, with no title and no rows.
    QTest::newRow("no device") << 2 << 0 << "";
}

void TestCallsSettingsDialog::newDeviceTitle()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, title);
    const QList<PhoneDevice> all =
        kind == 2 ? crv::calls::audioInputDevices() : crv::calls::audioPlaybackDevices();
    // mid() quietly returns fewer items when the list is short, so without this check the
    // two-device rows could run with only one device.
    QVERIFY(all.size() >= 2);
    rig_.enter(Situation{});
    crv::UiFacade::instance()->showPhoneDevicesDialog(kind, all.mid(0, count));
    PhoneDevicesDialog* dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), title);
    QCOMPARE(dialog->devicesView()->model()->rowCount(), count);
    // The first device is selected in advance, so Ok has something to store without a click in the
    // list.
    if (count > 0)
        QVERIFY(dialog->devicesView()->selectionModel()->isRowSelected(0));
    // One row high at least.
    QVERIFY(dialog->devicesView()->height() > 0);
    if (count == 1 && kind == 2)
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("new_device_dialog")));
}

void TestCallsSettingsDialog::newDeviceOkSelectsIt()
{
    rig_.enter(Situation{});
    const PhoneDevice toneMonitor = deviceNamed(crv::calls::audioInputDevices(), kMonitorA);
    QVERIFY(!toneMonitor.id.isEmpty());
    crv::config::CallsConfig config;
    // Starting from the silent monitor makes the final level check conclusive: a level above 0.05
    // can then come only from the switch to Sink A.
    config.setAudioInputDevice(idNamed(crv::calls::audioInputDevices(), kMonitorB));
    crv::config::setCallsConfig(config);
    crv::calls::updateConfig();
    crv::voxalin::GetDeviceManager()->setAudioTestMode(true);
    // The guard ends the test mode even when a check fails, so it does not carry over into later
    // tests.
    const auto off = qScopeGuard([] { crv::voxalin::GetDeviceManager()->setAudioTestMode(false); });
    // Waits until the silent device is really in use. Without this baseline, sound from a
    // previously used microphone could be mistaken for the result of pressing Ok.
    QTRY_COMPARE_WITH_TIMEOUT(crv::voxalin::GetDeviceManager()->recordingLevel(), 0.0f, kWait);

    crv::UiFacade::instance()->showPhoneDevicesDialog(crv::calls::AudioInput, {toneMonitor});
    QVERIFY(rig_.waitFor<PhoneDevicesDialog>());
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PhoneDevicesDialog>(), kWait);
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), toneMonitor.id);
    // The library records from it at once.
    QTRY_VERIFY_WITH_TIMEOUT(crv::voxalin::GetDeviceManager()->recordingLevel() > 0.05f, kWait);
}

void TestCallsSettingsDialog::newDeviceClosesWithTheCall()
{
    rig_.enter(Situation{});
    const PhoneDevice speaker = deviceNamed(crv::calls::audioPlaybackDevices(), "Sink C");
    crv::UiFacade::instance()->showPhoneDevicesDialog(crv::calls::AudioPlayback, {speaker});
    // Held in a QPointer because the call's end deletes the dialog while the test still refers to
    // it.
    QPointer<PhoneDevicesDialog> dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    rig_.call()->setState(crv::INACTIVE);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
    // The key is still empty from init(). The row selected in advance is not stored when the
    // dialog closes by itself, and the settings dialog, which would fill the key, is never opened
    // here.
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), QString());
}

// The peer hangs up while the dialog is open: it closes, nothing stored.
void TestCallsSettingsDialog::newDeviceClosesWithARealCall()
{
    const auto hangUp = qScopeGuard([this] {
        if (call_.peer.state() > 0)
            call_.end();
    });
    QVERIFY(call_.connect(rig_));
    const PhoneDevice speaker = deviceNamed(crv::calls::audioPlaybackDevices(), "Sink C");
    QVERIFY(!speaker.id.isEmpty());
    crv::UiFacade::instance()->showPhoneDevicesDialog(crv::calls::AudioPlayback, {speaker});
    QPointer<PhoneDevicesDialog> dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    call_.peer.command("drop");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), QString());
    // Waits for the call to end fully, so that its last state changes do not fall into cleanup()
    // or the next test.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
}

// A sink loaded during the call: the device watching offers it as a speaker
// and its monitor as a microphone, each in its own dialog, the speaker's on
// top; Ok on each stores it and the library switches to it.
void TestCallsSettingsDialog::sinkLoadedDuringTheCallIsOffered()
{
    testsupport::LogRecorder log;
    // callsTimings() is shared by the whole process. The value is changed before the call is
    // entered, so the device watching runs at this pace from its start, and the guard puts the
    // defaults back for the tests that follow.
    crv::calls::callsTimings().devicePoll = 100;
    const auto timings =
        qScopeGuard([] { crv::calls::callsTimings() = crv::calls::CallsTimings(); });
    crv::calls::PhoneDevicesManager* watcher = crv::calls::PhoneDevicesManager::instance();
    rig_.enter(Situation{});
    QVERIFY(watcher->isWatching());
    // Devices present when the watching begins are not offered. If sinks A to C brought up a
    // dialog, it could be taken for the one about Sink D.
    QVERIFY(!rig_.current<PhoneDevicesDialog>());

    const int module = pulse_.addSpeaker("sink_d", "Sink D");
    QVERIFY2(module >= 0, qPrintable(pulse_.error()));
    // The call is left before the sink is unloaded, so the watching does not see the device vanish
    // in mid-call and react to it. This guard is declared after the timings guard and therefore
    // runs before it.
    const auto unload = qScopeGuard([this, module] {
        rig_.leave();
        pulse_.unloadModule(module);
    });
    QTRY_VERIFY_WITH_TIMEOUT(offers(crv::calls::AudioPlayback), kWait);
    PhoneDevicesDialog* dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("New speakers/headphones detected"));
    QCOMPARE(dialog->devicesView()->model()->rowCount(), 1);
    // One row in all, and it is the new sink: the offer lists only what was added, not the devices
    // known before.
    QCOMPARE(rowNamed(dialog->devicesView(), "Sink D"), 0);
    QVERIFY(dialog->devicesView()->selectionModel()->isRowSelected(0));
    const QString speaker = idNamed(crv::calls::audioPlaybackDevices(), "Sink D");
    QVERIFY(!speaker.isEmpty());
    QVERIFY(rig_.clickBox(true));
    QTRY_COMPARE_WITH_TIMEOUT(crv::config::callsConfig().audioPlaybackDevice(), speaker, kWait);
    // Exactly one line shows that the library took the new speaker over, and that it did so once.
    QCOMPARE(log.count("calls:updateConfig() set audio playback device: " + speaker), 1);

    // The microphone dialog was below it.
    const QString monitor = testsupport::PulseRig::microphoneName("Sink D");
    QTRY_VERIFY_WITH_TIMEOUT(offers(crv::calls::AudioInput), kWait);
    dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("New microphone detected"));
    QCOMPARE(dialog->devicesView()->model()->rowCount(), 1);
    QCOMPARE(rowNamed(dialog->devicesView(), monitor), 0);
    const QString microphone = idNamed(crv::calls::audioInputDevices(), monitor);
    QVERIFY(!microphone.isEmpty());
    QVERIFY(rig_.clickBox(true));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PhoneDevicesDialog>(), kWait);
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), microphone);
    // Accepting the second dialog must not disturb the speaker stored by the first.
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), speaker);
    QCOMPARE(log.count("calls:updateConfig() set audio input device: " + microphone), 1);
}

// The chosen speaker goes away during a call while the calls settings dialog
// is open: the call falls back to the first speaker, and neither a
// microphone pick in the dialog nor closing it brings the gone one back.
void TestCallsSettingsDialog::fallbackOutlivesAnOpenDialog()
{
    crv::calls::callsTimings().devicePoll = 100;
    const auto timings =
        qScopeGuard([] { crv::calls::callsTimings() = crv::calls::CallsTimings(); });
    rig_.enter(Situation{});
    QVERIFY(crv::calls::PhoneDevicesManager::instance()->isWatching());
    int module = pulse_.addSpeaker("sink_e", "Sink E");
    QVERIFY2(module >= 0, qPrintable(pulse_.error()));
    // The number is captured by reference because the test itself unloads the sink half-way and
    // sets it to -1, which tells the guard that nothing is left to unload.
    const auto unload = qScopeGuard([this, &module] {
        rig_.leave();
        if (module >= 0)
            pulse_.unloadModule(module);
    });
    const QString gone = idNamed(crv::calls::audioPlaybackDevices(), "Sink E");
    QVERIFY(!gone.isEmpty());
    // Sink E as the speaker; its monitor is not taken as the microphone.
    QTRY_VERIFY_WITH_TIMEOUT(offers(crv::calls::AudioPlayback), kWait);
    QVERIFY(rig_.waitFor<PhoneDevicesDialog>());
    QVERIFY(rig_.clickBox(true));
    QTRY_COMPARE_WITH_TIMEOUT(crv::config::callsConfig().audioPlaybackDevice(), gone, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(offers(crv::calls::AudioInput), kWait);
    QVERIFY(rig_.waitFor<PhoneDevicesDialog>());
    // The microphone offer is declined, so Sink E is in use as the speaker only and its removal
    // concerns just that one key.
    QVERIFY(rig_.clickBox(false));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PhoneDevicesDialog>(), kWait);

    CallsSettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    CallsSettingsDialog::Content* content = dialog->content();
    QVERIFY(content->isInCallMode());
    // rowNamed() gives -1 if the sink is not listed, and no such row can be selected, so this
    // checks both presence and selection.
    QVERIFY(content->speakersList()->selectionModel()->isRowSelected(
        rowNamed(content->speakersList(), "Sink E")));

    // std::exchange() hands over the real number and leaves -1 behind in one step, so the guard
    // does not unload the same module again, even if this call fails.
    QVERIFY(pulse_.unloadModule(std::exchange(module, -1)));
    // value(0) yields a default device for an empty list where first() would assert. The check
    // below then rejects an empty id, and also a list still headed by the removed sink.
    const QString fallback = crv::calls::audioPlaybackDevices().value(0).id;
    QVERIFY(!fallback.isEmpty() && fallback != gone);
    QTRY_COMPARE_WITH_TIMEOUT(crv::config::callsConfig().audioPlaybackDevice(), fallback, kWait);

    const QString microphone = idNamed(crv::calls::audioInputDevices(), kMonitorB);
    QVERIFY(pick(content->microphoneList(), kMonitorB));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), microphone);
    // The dialog was opened while Sink E was the speaker. A microphone pick must write the
    // microphone alone and not put back the speaker the dialog saw on opening.
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), fallback);
    QVERIFY(closeSettings(false));
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), fallback);
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), microphone);
}

// The offered sink goes away while its dialogs are open: both close on the
// next check and nothing is stored.
void TestCallsSettingsDialog::unpluggedDeviceIsNotOffered()
{
    crv::calls::callsTimings().devicePoll = 100;
    const auto timings =
        qScopeGuard([] { crv::calls::callsTimings() = crv::calls::CallsTimings(); });
    rig_.enter(Situation{});
    QVERIFY(crv::calls::PhoneDevicesManager::instance()->isWatching());
    int module = pulse_.addSpeaker("sink_f", "Sink F");
    QVERIFY2(module >= 0, qPrintable(pulse_.error()));
    const auto unload = qScopeGuard([this, &module] {
        rig_.leave();
        if (module >= 0)
            pulse_.unloadModule(module);
    });
    QTRY_VERIFY_WITH_TIMEOUT(offers(crv::calls::AudioPlayback), kWait);
    // The watching closes this dialog without the test touching it, so a plain pointer would
    // dangle by the time of the check.
    QPointer<PhoneDevicesDialog> dialog = rig_.waitFor<PhoneDevicesDialog>();
    QVERIFY(dialog);
    QCOMPARE(rowNamed(dialog->devicesView(), "Sink F"), 0);

    QVERIFY(pulse_.unloadModule(std::exchange(module, -1)));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
    // The monitor's microphone dialog below it went too.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<PhoneDevicesDialog>(), kWait);
    // Both keys still hold the default from init(): neither the selected row nor the closing of
    // the two dialogs has written a device that no longer exists.
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(), QString());
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), QString());
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallsSettingsDialog>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_callssettingsdialog.moc"
