// The pre-join view and its device set-up panel over the real call library:
// two speakers of a private sound server (the first one carries a 1 kHz
// tone, so its monitor is a live microphone and the other's is silent) and
// no camera, or the generated camera (red left half, blue right half) where
// a case lists it, on the real main window with organisation 7 signed in at
// the loopback test server.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/callscreens/cameralisting.h"
#include "tests/gui/callscreens/videofeed.h"
#include "tests/support/pulserig.h"

#include "base/model/rvchat.h"
#include "calls/localcamera.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "gui/callscreens/calljoinwidget.h"
#include "gui/callscreens/devicesetupwidget.h"
#include "gui/callscreens/videowidget.h"
#include "gui/core/images.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/testsupport.h"
#include "voxalin/voxalin.h"

#include <QSignalSpy>

#include <cmath>
#include <memory>

using callviewtest::CallViewRig;
using callviewtest::kChat;
using callviewtest::kChatId;
using crv::base::CallParticipantId;
using crv::base::ConferenceCallType;
using crv::gui::CallJoinWidget;
using crv::gui::ComboBox;
using crv::gui::DeviceSetupWidget;
using crv::gui::VideoWidget;
using dialogtest::kWait;

namespace {

// The chat name that initTestCase() puts in the chat record and noVideo() expects to read back as
// the view's title.
const QString kTitle = QStringLiteral("Design review");
// The id of the view's own conference. offerOfAnotherConference() offers a second one under
// kConferenceId + 1, that is 9301, so the id inside a join request tells which of the two was
// joined.
constexpr qint64 kConferenceId = 9300;

// The row of the box's model whose name is `name`; invalid when none.
QModelIndex rowNamed(const ComboBox* box, const QString& name)
{
    // A box may have no model yet; the loop then never runs and the result is the invalid index,
    // the same as for a name that is not listed. With equal names the first row wins.
    QAbstractItemModel* model = box->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(crv::ModelPhoneDevices::NameRole).toString() == name)
            return index;
    }
    return {};
}

// The boxes show names but the configuration stores ids, so the cases translate through the
// library's own list. The first match wins. A name that is not listed gives an empty string, which
// would also equal a configuration that was never set.
QString idNamed(const QList<crv::calls::PhoneDevice>& devices, const QString& name)
{
    for (const crv::calls::PhoneDevice& device : devices)
        if (device.name == name)
            return device.id;
    return {};
}

// The names in row order. A box without a model and a box whose model has no rows both give an
// empty list.
QStringList namesOf(const ComboBox* box)
{
    QStringList names;
    for (int row = 0; box->model() && row < box->model()->rowCount(); ++row)
        names.append(box->model()->index(row, 0).data(crv::ModelPhoneDevices::NameRole).toString());
    return names;
}

// The level of what the library is recording at this moment. It needs time to follow a change of
// device, so callers poll it instead of reading it once.
float recordingLevel()
{
    return crv::voxalin::GetDeviceManager()->recordingLevel();
}

// Each channel has to be less than 48 away from the expected one. Seen as (40, 10, 215), a pixel
// passes for Qt::blue, with differences of 40, 10 and 40; a black pixel fails on the blue channel
// with 255.
bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 48 && qAbs(seen.green() - expected.green()) < 48 &&
           qAbs(seen.blue() - expected.blue()) < 48;
}

// The tile shows the own camera mirrored: blue on the left, red on the right.
QString checkPreview(const QImage& tile)
{
    // Both samples lie on the middle row, a quarter of the width in from either side, so they keep
    // clear of the seam in the centre and of the tile's edges. In a 250 x 187 picture they are
    // (62, 93) and (187, 93). An empty result means a match; otherwise the text names both colours
    // for the failure message.
    const int y = tile.height() / 2;
    const QColor left = tile.pixelColor(tile.width() / 4, y);
    const QColor right = tile.pixelColor(tile.width() * 3 / 4, y);
    if (!near(left, Qt::blue) || !near(right, Qt::red))
        return QStringLiteral("left %1, right %2").arg(left.name(), right.name());
    return QString();
}

}  // namespace

// Qt Test runs the slots in the order declared here and puts init() and cleanup() around each case
// and each data row. The sound server, the call library and the rig last for the entire run, while
// the host window and the view are built anew for each row.
class TestCallJoinWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void panelListsTheLibrarysDevices();
    void configuredDeviceShown_data();
    void configuredDeviceShown();
    void pickingAppliesAllThree();
    void pickingACameraRestartsThePreview();
    void hidingTheCameraSection();
    void noVideo_data();
    void noVideo();
    void ownCameraInTheTile();
    void buttonsFollowTheManager();
    void settingsPanelAtTheRightEdge();
    // The first join of the program: a closed event of an earlier call's
    // audio room may still be on its way and end the next call.
    void joinRequestAtTheServer();
    void joinWithVideoOff();
    // Another conference offered, or that offer gone, while the view is up:
    // the buttons show the record, the microphone stays muted, and Join
    // sends what the buttons show.
    void offerOfAnotherConference_data();
    void offerOfAnotherConference();
    // The record of an ended call cleared under the view.
    void callEndingUnderTheView();

private:
    crv::base::ConferenceCall* addConference(bool videoAllowed);
    void showView(bool videoAllowed);

    // Started before the libraries and stopped after them, so the sound server outlives their use
    // of its devices.
    testsupport::PulseRig pulse_;
    CallViewRig rig_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ as its child widget. It dangles once host_ is reset, which is why cleanup()
    // sets it to null right after.
    CallJoinWidget* view_ = nullptr;
};

void TestCallJoinWidget::initTestCase()
{
    // The sound server and both of its speakers come first, so that they exist by the time the
    // call library is initialised. A failed QVERIFY2 leaves this method at once, with the server's
    // own error as the message.
    QVERIFY2(pulse_.start(), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addToneMicrophone("sink_a", "Sink A", 1000, 0.5), qPrintable(pulse_.error()));
    QVERIFY2(pulse_.addSpeaker("sink_b", "Sink B") >= 0, qPrintable(pulse_.error()));
    QVERIFY(callscreenstest::initializeLibrary());
    QVERIFY(crv::calls::initializeCallLibrary());
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    // Joining asks for the TURN servers first: none.
    rig_.answer(tl::calls::TLPGetTurnConfig::kTypeId,
                nettest::serializedBytes(tl::calls::TL_turnConfigs(tl::core::TLBool(false), {})));
    rig_.manager();
    rig_.model()->findOrCreateChat(kChatId);
    // The record gives the chat its name, which the view later takes as its title. The comparison
    // below proves here that the name arrived, so a wrong title in noVideo() points at the view
    // and not at this set-up.
    QVERIFY(crv::base::RVChatData::update(
        rig_.model()->chat(kChatId),
        dialogtest::DialogRig::chatRecord(kChatId, kTitle,
                                          QSharedPointer<tl::TL_roleRegular>::create()),
        false));
    QCOMPARE(rig_.model()->chat(kChatId)->name(), kTitle);
}

void TestCallJoinWidget::cleanupTestCase()
{
    // The exact reverse of initTestCase(): the rig stops while the call library still works, and
    // the sound server goes last.
    rig_.stop();
    crv::calls::cleanupCallLibrary();
    callscreenstest::cleanupLibrary();
    pulse_.stop();
}

void TestCallJoinWidget::init()
{
    // No camera is the starting point of each case. One that needs the camera lists it again
    // before showView().
    callscreenstest::listGeneratedCamera(false);
    // A default configuration replaces what the previous case picked, and updateConfig() follows
    // so that the call library is brought up to date with it. Without this, a device chosen in one
    // case would decide what the boxes of the next one show.
    crv::config::setCallsConfig(crv::config::CallsConfig());
    crv::calls::updateConfig();
    host_ = std::make_unique<QWidget>();
    // The view fills the host exactly, so the 1000 x 800 here are the numbers that the position
    // checks in noVideo() and settingsPanelAtTheRightEdge() calculate with.
    host_->resize(1000, 800);
    view_ = new CallJoinWidget(host_.get());
    view_->setGeometry(0, 0, 1000, 800);
}

void TestCallJoinWidget::cleanup()
{
    // The view goes before the call is ended, so it is no longer there to react to that. If
    // endCall() fails, QVERIFY returns and the two steps after it are skipped.
    host_.reset();
    view_ = nullptr;
    QVERIFY(rig_.endCall());
    // A case that stopped before joining leaves no flags to the next one.
    rig_.call()->reset();
    // addConference() uses the same chat and id each time, so the conference has to leave the
    // model before the next case adds it again.
    rig_.model()->removeConferenceCall(kChat);
}

crv::base::ConferenceCall* TestCallJoinWidget::addConference(bool videoAllowed)
{
    // Only the permission for video varies. The chat is fixed, so cleanup() can remove the
    // conference by its chat alone, whether or not the case joined it.
    return rig_.model()->addConferenceCall(
        kChat, kConferenceId, CallParticipantId(0, callviewtest::kOther),
        ConferenceCallType(ConferenceCallType::Democracy, videoAllowed, true));
}

void TestCallJoinWidget::showView(bool videoAllowed)
{
    // The view gets its conference before it is activated. The camera is enabled in both variants,
    // so whether video is offered depends on the conference type and on the listed cameras. The
    // host is shown at the end because isVisible() is true only when the parents are shown too.
    view_->setJoinableCall(crv::base::JoinableConferenceCall{addConference(videoAllowed), {}});
    view_->setCameraEnabled(true);
    view_->activate();
    host_->show();
}

void TestCallJoinWidget::panelListsTheLibrarysDevices()
{
    DeviceSetupWidget* panel = view_->deviceSetup();
    // Creating the panel does not fill the speaker box; reloadDevices() does, and it becomes
    // active with that.
    QVERIFY(!panel->speakersBox()->isActive());
    panel->reloadDevices();
    const QStringList speakers = namesOf(panel->speakersBox());
    // Looking for the two names, instead of comparing the complete list, leaves room for further
    // rows that the library may add.
    QVERIFY2(speakers.contains("Sink A") && speakers.contains("Sink B"),
             qPrintable(speakers.join(", ")));
    const QStringList microphones = namesOf(panel->microphoneBox());
    QVERIFY2(microphones.contains(testsupport::PulseRig::microphoneName("Sink A")) &&
                 microphones.contains(testsupport::PulseRig::microphoneName("Sink B")),
             qPrintable(microphones.join(", ")));
    for (ComboBox* box : {panel->speakersBox(), panel->microphoneBox()})
        QVERIFY(box->isActive());
    // No camera: an empty, inactive box that leaves the configured one alone.
    QVERIFY(crv::calls::videoCaptureDevices().isEmpty());
    QVERIFY(namesOf(panel->cameraBox()).isEmpty());
    QVERIFY(!panel->cameraBox()->isActive());
    crv::config::CallsConfig config;
    // An id that no listed camera has. The speaker pick below writes the boxes back to the
    // configuration, and the empty camera box must not replace this value with nothing.
    config.setVideoCaptureDevice(QStringLiteral("usb-camera"));
    crv::config::setCallsConfig(config);
    panel->reloadDevices();
    panel->speakersBox()->setCurrentIndex(rowNamed(panel->speakersBox(), "Sink A"));
    QCOMPARE(crv::config::callsConfig().videoCaptureDevice(), QStringLiteral("usb-camera"));
    QCOMPARE(crv::config::callsConfig().audioPlaybackDevice(),
             idNamed(crv::calls::audioPlaybackDevices(), "Sink A"));
}

void TestCallJoinWidget::configuredDeviceShown_data()
{
    // The real ids are known only once the library has listed its devices, so the rows hold
    // markers: "#first" is the first microphone and "#B" the monitor of Sink B.
    // configuredDeviceShown() turns them into ids; other text is taken as it stands.
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedAfterSpeakerPick");
    const QString monitorB = testsupport::PulseRig::microphoneName("Sink B");
    QTest::newRow("empty: the first, nothing written")
        << QString() << QString("#first") << "#first";
    QTest::newRow("present") << QString("#B") << monitorB << "#B";
    // The box has no row for this id and shows "None". With no current row there is nothing to
    // write back, so the speaker pick keeps the stored id.
    QTest::newRow("not present: no row until picked") << "unplugged-mic"
                                                      << "None"
                                                      << "unplugged-mic";
}

// The shown microphone, the configuration before any pick and after a
// speaker pick, which rewrites the microphone with what its box shows.
void TestCallJoinWidget::configuredDeviceShown()
{
    QFETCH(QString, configured);
    QFETCH(QString, shown);
    QFETCH(QString, storedAfterSpeakerPick);
    const QList<crv::calls::PhoneDevice> microphones = crv::calls::audioInputDevices();
    QVERIFY(!microphones.isEmpty());
    // Gives ids, for comparing with the configuration. The box shows names, so the expected text
    // below handles "#first" by itself and does not go through here.
    const auto resolve = [&](const QString& value) {
        if (value == "#first")
            return microphones.first().id;
        if (value == "#B")
            return idNamed(microphones, testsupport::PulseRig::microphoneName("Sink B"));
        return value;
    };
    crv::config::CallsConfig config;
    config.setAudioInputDevice(resolve(configured));
    crv::config::setCallsConfig(config);

    DeviceSetupWidget* panel = view_->deviceSetup();
    panel->reloadDevices();
    QCOMPARE(panel->microphoneBox()->text(), shown == "#first" ? microphones.first().name : shown);
    // Filling the boxes must not write anything. In the empty row the box already shows the first
    // microphone while the configuration still holds an empty id.
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), resolve(configured));

    // Only the speaker is picked, yet the microphone is stored along with it. In the empty row
    // this is the moment when the id of the first microphone replaces the empty one.
    panel->speakersBox()->setCurrentIndex(rowNamed(panel->speakersBox(), "Sink B"));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(), resolve(storedAfterSpeakerPick));
}

void TestCallJoinWidget::pickingAppliesAllThree()
{
    DeviceSetupWidget* panel = view_->deviceSetup();
    panel->reloadDevices();
    const QString monitorA = testsupport::PulseRig::microphoneName("Sink A");
    const QString monitorB = testsupport::PulseRig::microphoneName("Sink B");
    // The recording level is read below without a call, so the audio test mode stays on for the
    // entire case. The guard switches it off even when a failed check returns early; otherwise the
    // next case would inherit it.
    crv::voxalin::GetDeviceManager()->setAudioTestMode(true);
    const auto off = qScopeGuard([] { crv::voxalin::GetDeviceManager()->setAudioTestMode(false); });

    // The microphone box shows monitor A; a speaker pick stores all three.
    {
        // With its signals blocked the box changes what it shows but tells nobody. The id found in
        // the configuration afterwards can therefore come only from the speaker pick, which is
        // what the checks below are about.
        const QSignalBlocker blocker(panel->microphoneBox());
        panel->microphoneBox()->setCurrentIndex(rowNamed(panel->microphoneBox(), monitorA));
    }
    panel->speakersBox()->setCurrentIndex(rowNamed(panel->speakersBox(), "Sink B"));
    const crv::config::CallsConfig& stored = crv::config::callsConfig();
    QCOMPARE(stored.audioPlaybackDevice(), idNamed(crv::calls::audioPlaybackDevices(), "Sink B"));
    QCOMPARE(stored.audioInputDevice(), idNamed(crv::calls::audioInputDevices(), monitorA));
    // No camera is listed in this case, so the camera entry keeps the empty default from init().
    QCOMPARE(stored.videoCaptureDevice(), QString());
    // The library records the tone of monitor A...
    QTRY_VERIFY_WITH_TIMEOUT(recordingLevel() > 0.05f, kWait);

    // ... and the silence of monitor B once that is picked.
    panel->microphoneBox()->setCurrentIndex(rowNamed(panel->microphoneBox(), monitorB));
    QCOMPARE(crv::config::callsConfig().audioInputDevice(),
             idNamed(crv::calls::audioInputDevices(), monitorB));
    // Qt's floating-point comparison has no tolerance around zero, so the level has to drop to
    // exact silence. A rest of monitor A's tone would keep this waiting until the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(recordingLevel(), 0.0f, kWait);
}

// A camera choice stops the preview and starts it again: a new renderer.
void TestCallJoinWidget::pickingACameraRestartsThePreview()
{
    crv::calls::LocalCamera* camera = view_->camera();
    DeviceSetupWidget* panel = view_->deviceSetup();
    panel->reloadDevices();
    // No camera is listed here, yet a started preview still gets a renderer. It does not have to
    // be there when start() returns, hence the polling.
    QVERIFY(camera->start());
    QTRY_VERIFY_WITH_TIMEOUT(camera->renderer() != nullptr, kWait);
    // Kept for the comparison after the restart: a renderer that is merely present could still be
    // the old one.
    const crv::voxalin::VideoRendererPtr first = camera->renderer();
    QSignalSpy renderers(camera, &crv::calls::LocalCamera::rendererChanged);
    // The box has no rows, so the invalid index is the only choice there is, and setting it counts
    // as a pick. The spy is read without waiting, which requires the stop to be signalled before
    // setCurrentIndex() returns.
    panel->cameraBox()->setCurrentIndex(QModelIndex());
    QVERIFY(!renderers.isEmpty());
    // The first signal has to carry no renderer. That fixes the order, stop before start, and
    // rules out a direct swap from the old renderer to a new one.
    QVERIFY(!renderers.first().first().value<crv::voxalin::VideoRendererPtr>());
    QTRY_VERIFY_WITH_TIMEOUT(camera->renderer() != nullptr && camera->renderer() != first, kWait);

    // Without the camera section the choice only stops it.
    panel->setCameraVisible(false);
    panel->cameraBox()->setCurrentIndex(QModelIndex());
    QTRY_VERIFY_WITH_TIMEOUT(!camera->renderer(), kWait);
}

void TestCallJoinWidget::hidingTheCameraSection()
{
    DeviceSetupWidget* panel = view_->deviceSetup();
    // 225 is the width the view itself gives the panel. The host is never shown in this case, so
    // the checks below ask isVisibleTo(panel), which leaves the parents out, where isVisible()
    // would be false throughout.
    panel->resize(225, 800);
    panel->show();
    panel->reloadDevices();
    panel->updateLayout();
    // There is one line for each section, and the camera's is the third. Hiding the section takes
    // its line away, which leaves two.
    QCOMPARE(panel->lineYs().size(), 3);
    QVERIFY(panel->cameraBox()->isVisibleTo(panel));
    const QImage with = panel->grab().toImage();
    // In the picture's device pixels.
    const qreal dpr = with.devicePixelRatio();
    // Worked out while the camera section is still there, because lineYs() has no third entry
    // after hiding it. The y is in logical pixels: with a line at 300 and a ratio of 2 the row is
    // (300 + 1) * 2 = 602 and the column 200.
    const int cameraLine = int((panel->lineYs().at(2) + 1) * dpr);
    const int column = int(100 * dpr);
    QCOMPARE(with.pixelColor(column, cameraLine), QColor(0x19, 0x19, 0x19));

    panel->setCameraVisible(false);
    QVERIFY(!panel->cameraBox()->isVisibleTo(panel));
    QVERIFY(!panel->cameraLabel()->isVisibleTo(panel));
    QCOMPARE(panel->lineYs().size(), 2);
    const QImage without = panel->grab().toImage();
    // The same pixel as before: where the camera's line was there is now plain background.
    QCOMPARE(without.pixelColor(column, cameraLine), QColor(Qt::black));
    // The left strip stays.
    QCOMPARE(without.pixelColor(0, int(700 * dpr)), QColor(0x19, 0x19, 0x19));
}

void TestCallJoinWidget::noVideo_data()
{
    // Neither row lists a camera; the second also forbids video in the conference type. Both must
    // lead to the same view, so there are no columns for expected values.
    QTest::addColumn<bool>("videoAllowed");
    QTest::newRow("video allowed, no camera") << true;
    QTest::newRow("video not allowed") << false;
}

// Without video: the title, the avatar in the disabled tile, no video
// button, no camera section and no preview.
void TestCallJoinWidget::noVideo()
{
    QFETCH(bool, videoAllowed);
    showView(videoAllowed);
    QCOMPARE(view_->titleLabel()->text(), kTitle);
    QVERIFY(view_->titleLabel()->isVisible());
    QVERIFY(!view_->videoButton()->isVisible());
    QVERIFY(!view_->isVideoEnabled());
    VideoWidget* tile = view_->videoWidget();
    QVERIFY(tile->isVideoDisabled());
    QVERIFY(!view_->deviceSetup()->isCameraVisible());
    QVERIFY(!view_->camera()->renderer());
    // The own avatar is painted in the tile's middle, made at the ratio
    // pictures are made for on the tile's screen.
    const QImage picture = tile->grab().toImage();
    QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2) !=
            QColor(0x26, 0x26, 0x26));
    // The placeholder is 135 logical pixels square, but its size() counts device pixels, so the
    // expected size is converted with the same ratio that the picture carries.
    const qreal ratio = crv::gui::pictureRatio(tile->devicePixelRatioF());
    QCOMPARE(tile->placeholder().devicePixelRatio(), ratio);
    QCOMPARE(tile->placeholder().size(),
             QSize(crv::gui::devicePixels(135, ratio), crv::gui::devicePixels(135, ratio)));

    // The column: title, tile, buttons and Join; two buttons in the row.
    QCOMPARE(tile->x(), (1000 - tile->width()) / 2);
    // The column keeps gaps of 20 between its parts, here from the title to the tile and below
    // from the button row to Join.
    QCOMPARE(tile->y(), view_->titleLabel()->y() + view_->titleLabel()->height() + 20);
    QCOMPARE(view_->joinButton()->y(),
             view_->settingsButton()->y() + view_->settingsButton()->height() + 20);
    // The hidden video button must not leave a hole: the row is as wide as the two remaining
    // buttons and one gap of 20.
    const int row = view_->audioButton()->width() + 20 + view_->settingsButton()->width();
    // The centre of a 1000 wide rectangle in whole pixels is 999 / 2 = 499. A row 140 wide would
    // start at 499 - 70 = 429.
    QCOMPARE(view_->audioButton()->x(), 999 / 2 - row / 2);
    QCOMPARE(view_->settingsButton()->x(),
             view_->audioButton()->x() + view_->audioButton()->width() + 20);
    QVERIFY(dialogtest::DialogRig::save(
        host_.get(), videoAllowed ? QStringLiteral("call_join_view")
                                  : QStringLiteral("call_join_view_video_not_allowed")));
}

// With the camera listed: its frames in the tile, which takes the frame's
// shape inside 250 x 350; the video button stops and starts them again.
void TestCallJoinWidget::ownCameraInTheTile()
{
    // Has to come before showView(), whose activation settles whether the view offers video.
    // Listing the camera is the only difference from the first row of noVideo().
    callscreenstest::listGeneratedCamera(true);
    showView(true);
    QVERIFY(view_->isVideoEnabled());
    QVERIFY(view_->videoButton()->isVisible());
    QVERIFY(view_->deviceSetup()->isCameraVisible());
    QCOMPARE(namesOf(view_->deviceSetup()->cameraBox()), QStringList{"Test Camera"});
    QVERIFY(view_->deviceSetup()->cameraBox()->isActive());
    VideoWidget* tile = view_->videoWidget();
    QTRY_COMPARE_WITH_TIMEOUT(tile->state(), VideoWidget::Active, kWait);
    // The tile takes the full width of 250, and a 4:3 picture is then 250 * 3 / 4 = 187.5 high,
    // cut to 187. The size is polled because it follows the frames.
    QTRY_COMPARE_WITH_TIMEOUT(tile->size(), QSize(250, 187), kWait);
    // The tile may be active before the expected picture is painted, so each attempt grabs it
    // anew. The message is built from another grab and shows the colours at that time.
    QTRY_VERIFY2_WITH_TIMEOUT(checkPreview(tile->grab().toImage()).isEmpty(),
                              qPrintable(checkPreview(tile->grab().toImage())), kWait);
    QVERIFY(dialogtest::DialogRig::save(host_.get(), QStringLiteral("call_join_view_camera")));

    // Off: the tile shows the avatar, no picture.
    QTest::mouseClick(view_->videoButton(), Qt::LeftButton);
    // Checked means that video is off, and the audio button works the same way. The button and the
    // tile's state change within the click, while the painted picture is given time to disappear.
    QVERIFY(view_->videoButton()->isChecked());
    QCOMPARE(tile->state(), VideoWidget::Muted);
    QTRY_VERIFY_WITH_TIMEOUT(!checkPreview(tile->grab().toImage()).isEmpty(), kWait);
    // On again: the camera's picture is back.
    QTest::mouseClick(view_->videoButton(), Qt::LeftButton);
    QVERIFY(!view_->videoButton()->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(tile->state(), VideoWidget::Active, kWait);
    QTRY_VERIFY2_WITH_TIMEOUT(checkPreview(tile->grab().toImage()).isEmpty(),
                              qPrintable(checkPreview(tile->grab().toImage())), kWait);
}

void TestCallJoinWidget::buttonsFollowTheManager()
{
    showView(true);
    QVERIFY(!view_->audioButton()->isChecked());
    // The change is made at the manager, not with a click, and checked without waiting: the view
    // has to follow before the setter returns. No camera is listed, so the video button is hidden,
    // but its checked state must follow all the same.
    rig_.manager()->setMicrophoneMuted(true);
    QVERIFY(view_->audioButton()->isChecked());
    rig_.manager()->setCameraMuted(true);
    QVERIFY(view_->videoButton()->isChecked());
    QCOMPARE(view_->videoWidget()->state(), VideoWidget::Muted);
    rig_.manager()->setMicrophoneMuted(false);
    rig_.manager()->setCameraMuted(false);
    QVERIFY(!view_->audioButton()->isChecked());
    QVERIFY(!view_->videoButton()->isChecked());
}

void TestCallJoinWidget::settingsPanelAtTheRightEdge()
{
    showView(true);
    DeviceSetupWidget* panel = view_->deviceSetup();
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(view_->settingsButton(), Qt::LeftButton);
    QVERIFY(view_->settingsButton()->isChecked());
    QVERIFY(panel->isVisible());
    // The panel starts at x = 1000 - 225 - 1 = 774 and covers the columns up to 998, which leaves
    // one column of the view free at the right. It takes the full height.
    QCOMPARE(panel->geometry(), QRect(1000 - 225 - 1, 0, 225, 800));
    QVERIFY(dialogtest::DialogRig::save(host_.get(), QStringLiteral("call_join_settings")));
    // Activation unchecks the button and hides the panel.
    view_->activate();
    QVERIFY(!view_->settingsButton()->isChecked());
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(view_->settingsButton(), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(view_->settingsButton(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
}

void TestCallJoinWidget::joinWithVideoOff()
{
    callscreenstest::listGeneratedCamera(true);
    showView(true);
    // The click comes after activation, so the muted camera that the manager joins with below can
    // only be the user's choice in the view.
    QTest::mouseClick(view_->videoButton(), Qt::LeftButton);
    QVERIFY(view_->videoButton()->isChecked());
    QTest::mouseClick(view_->joinButton(), Qt::LeftButton);
    // The manager joins this conference with the camera muted.
    QCOMPARE(rig_.call()->state(), qint32(crv::CONNECTING));
    QVERIFY(rig_.call()->testFlags(crv::CameraMuted));
    QCOMPARE(rig_.call()->peerId(), kChat);
    // The same object and not just an equal id: the manager works on the record that the view was
    // given.
    QCOMPARE(rig_.manager()->conferenceCall(), view_->joinableCall().call);
}

// Join reaches the server as the join request of this conference in the
// chat, with the camera and the microphone muted as the view left them.
void TestCallJoinWidget::joinRequestAtTheServer()
{
    namespace conf = tl::calls::conference;
    callscreenstest::listGeneratedCamera(true);
    showView(true);
    QTest::mouseClick(view_->videoButton(), Qt::LeftButton);
    QVERIFY(view_->videoButton()->isChecked());
    QVERIFY(!view_->audioButton()->isChecked());
    QTest::mouseClick(view_->audioButton(), Qt::LeftButton);
    QVERIFY(view_->audioButton()->isChecked());
    // The server keeps the requests of earlier cases. Counting before the click makes the wait
    // below end on a new arrival, and last() is then the request of this case.
    const int before =
        int(rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).size());
    QTest::mouseClick(view_->joinButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        int(rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).size()),
        before + 1, kWait);
    const testserver::ClientItem item =
        rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).last();
    QVERIFY(item.inOrganization);
    QCOMPARE(item.organizationId, dialogtest::kOrganization);
    // The item holds the request as serialized bytes. They are decoded into an object here, and
    // the cast gives null if it is not a join request, which the check after it reports.
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const auto join = tl::testsupport::readRequest(in).dynamicCast<conf::TLPJoinConferenceCall>();
    QVERIFY(join);
    // The peer may be absent from a request, so it is tested before asking for its chat form. A
    // null result covers both an absent peer and one of another kind.
    auto* chat = join->peer ? join->peer->asInputConferencePeerChat() : nullptr;
    QVERIFY(chat);
    QCOMPARE(chat->chatId.value, kChatId);
    auto* janus = join->parameters->asInputJoinConferenceCallParametersJanus();
    QVERIFY(janus);
    QCOMPARE(janus->callId.value, quint64(kConferenceId));
    QVERIFY(janus->videoMuted.value);
    QVERIFY(janus->audioMuted.value);
}

void TestCallJoinWidget::offerOfAnotherConference_data()
{
    // The microphone's state is crossed with what becomes of the offer. The camera has no column,
    // since its expected state follows from offerEnds.
    QTest::addColumn<bool>("microphoneMuted");
    QTest::addColumn<bool>("offerEnds");
    QTest::newRow("muted, offered") << true << false;
    QTest::newRow("muted, offer ended") << true << true;
    QTest::newRow("live, offered") << false << false;
    QTest::newRow("live, offer ended") << false << true;
}

void TestCallJoinWidget::offerOfAnotherConference()
{
    namespace conf = tl::calls::conference;
    QFETCH(bool, microphoneMuted);
    QFETCH(bool, offerEnds);
    callscreenstest::listGeneratedCamera(true);
    showView(true);
    QVERIFY(!view_->videoButton()->isChecked());
    if (microphoneMuted)
        QTest::mouseClick(view_->audioButton(), Qt::LeftButton);
    QCOMPARE(view_->audioButton()->isChecked(), microphoneMuted);
    // The mute flag sits on the call record even before anything is joined, which is why the offer
    // that arrives next could overwrite it.
    QCOMPARE(rig_.call()->testFlags(crv::MicrophoneMuted), microphoneMuted);

    // The offer belongs to another chat and has another id, so neither the peer nor the callId
    // checked after joining can match it by accident.
    constexpr qint32 kOtherChatId = 62;
    const PeerId otherChat{PeerId::Chat, kOtherChatId};
    rig_.model()->findOrCreateChat(kOtherChatId);
    crv::base::ConferenceCall* other = rig_.model()->addConferenceCall(
        otherChat, kConferenceId + 1, CallParticipantId(0, callviewtest::kOther),
        ConferenceCallType(ConferenceCallType::Democracy, true, true));
    // cleanup() removes only the conference of kChat. The guard takes this one out of the model
    // however the case ends.
    const auto removeOther = qScopeGuard([&] { rig_.model()->removeConferenceCall(otherChat); });
    // The offer takes over the call record, as the pending invitation shows, while the view keeps
    // its own conference.
    rig_.manager()->signalingJoinableConferenceCall(other);
    QVERIFY(rig_.call()->testFlags(crv::InvitationPending));
    if (offerEnds)
        rig_.manager()->stopCall(rig_.call()->identity(), crv::base::OrganizationPeerId());

    QCOMPARE(rig_.call()->testFlags(crv::MicrophoneMuted), microphoneMuted);
    QCOMPARE(view_->audioButton()->isChecked(), microphoneMuted);
    // An offer that stands mutes the camera, and one that ended leaves it on. For "live, offered"
    // the request must therefore say audio live and video muted, for "live, offer ended" both
    // live. The value is read before Join so that the request is compared with what the buttons
    // showed.
    const bool cameraMuted = rig_.call()->testFlags(crv::CameraMuted);
    QCOMPARE(cameraMuted, !offerEnds);
    QCOMPARE(view_->videoButton()->isChecked(), cameraMuted);
    QCOMPARE(view_->videoWidget()->isVideoMuted(), cameraMuted);

    const int before =
        int(rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).size());
    QTest::mouseClick(view_->joinButton(), Qt::LeftButton);
    // With the other chat's offer still pending, Join has to move the call record to the view's
    // own chat.
    QCOMPARE(rig_.call()->peerId(), kChat);
    QTRY_COMPARE_WITH_TIMEOUT(
        int(rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).size()),
        before + 1, kWait);
    const testserver::ClientItem item =
        rig_.service.sessions->arrivals(conf::TLPJoinConferenceCall::kTypeId).last();
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    const auto join = tl::testsupport::readRequest(in).dynamicCast<conf::TLPJoinConferenceCall>();
    QVERIFY(join);
    auto* janus = join->parameters->asInputJoinConferenceCallParametersJanus();
    QVERIFY(janus);
    QCOMPARE(janus->callId.value, quint64(kConferenceId));
    QCOMPARE(bool(janus->audioMuted.value), microphoneMuted);
    QCOMPARE(bool(janus->videoMuted.value), cameraMuted);
}

void TestCallJoinWidget::callEndingUnderTheView()
{
    callscreenstest::listGeneratedCamera(true);
    showView(true);
    // A one-to-one call still ending, muted, when the view is activated.
    crv::CallEntity* ending = rig_.call();
    // The record is filled by hand instead of making a call. Its peer is a user, so it is not the
    // conference in the view, and the mute flags are set after the state so that they belong to
    // this ending call.
    ending->setIdentity(
        crv::CallId(dialogtest::kOrganization, PeerId{PeerId::User, callviewtest::kOther}, 77));
    ending->setCallType(crv::Video);
    ending->setMediaRole(crv::Participant);
    ending->setState(crv::DISCONNECTING);
    rig_.manager()->setMicrophoneMuted(true);
    rig_.manager()->setCameraMuted(true);
    // The second activation finds the muted record, and the buttons must take its flags over,
    // although showView() had activated the view with both devices live.
    view_->activate();
    QVERIFY(view_->audioButton()->isChecked());
    QVERIFY(view_->videoButton()->isChecked());

    rig_.call()->setState(crv::INACTIVE);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), qint32(crv::INACTIVE), kWait);
    // The expected values are read from the record instead of being written out: whatever flags it
    // holds once the call is inactive, the buttons and the tile must agree with them.
    QCOMPARE(view_->audioButton()->isChecked(), rig_.call()->testFlags(crv::MicrophoneMuted));
    QCOMPARE(view_->videoButton()->isChecked(), rig_.call()->testFlags(crv::CameraMuted));
    QCOMPARE(view_->videoWidget()->isVideoMuted(), rig_.call()->testFlags(crv::CameraMuted));
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallJoinWidget>(argc, argv);
}

#include "tst_calljoinwidget.moc"
