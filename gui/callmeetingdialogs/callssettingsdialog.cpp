/*
 * The dialog edits the stored call settings through an inner Content widget that works in one of
 * two modes, fixed when it is built. Without a call it shows cameras with a live preview,
 * microphones and speakers; during a call only the audio part exists. loadSettings() copies the
 * stored configuration into the widgets, collectConfig() reads them back, and applySettings()
 * stores the result and notifies the calls module. Device picks are applied at once, the other
 * controls at the next apply, at the latest when the dialog finishes. updateLayout() places
 * everything by hand and sets the height the dialog reports.
 */
#include "gui/callmeetingdialogs/callssettingsdialog.h"

#include "app/core/uifacade.h"
#include "calls/callentity.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "config/globalconfig.h"
#include "gui/callscreens/videowidget.h"
#include "gui/lists/checkboxdelegate.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/lists/phonedevicedelegate.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/combobox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/textbutton.h"
#include "mmedia/audioplaydevice.h"
#include "voxalin/voxalin.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStringListModel>

#include <algorithm>

namespace crv::gui {

namespace {

int s(int value)
{
    return scaled(value, gui::style.scale);
}

// A text button's maximum width when it takes the width of its text.
constexpr int kNoMaxWidth = 0xffffff;

const int kIntervals[] = {3, 5, 10, 15, 20, 25, 30};
// Row 3 of kIntervals is 15 seconds.
constexpr int kDefaultIntervalRow = 3;

QString intervalText(int seconds)
{
    return CallsSettingsDialog::tr("%1 sec.").arg(seconds);
}

// The first blank-separated word of the text as a number; 0 when it is none.
int intervalFromText(const QString& text)
{
    bool ok = false;
    // "15 sec." gives 15. A translation of the interval text must keep the number first and a
    // blank after it, or the interval is read back as 0, which stands for switched off.
    const int value = text.section(QLatin1Char(' '), 0, 0).toInt(&ok, 10);
    return ok ? value : 0;
}

// The result can be null, so callers test it before use.
voxalin::IDeviceManager* devices()
{
    return voxalin::GetDeviceManager();
}

// This is the first free pixel row below the widget, one more than QRect::bottom() would give.
int bottomOf(const QWidget* w)
{
    return w->y() + w->height();
}

void fitToHint(QWidget* w)
{
    w->resize(w->sizeHint());
}

}  // namespace

// ---------------------------------------------------------------------------

CallsSettingsDialog::CallsSettingsDialog(std::function<void()> closeCallback)
    : Dialog(tr("Calls Settings"), QString(), QString(),
             DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      content_(new Content(this)),
      closeCallback_(std::move(closeCallback))
{
    setContentWidget(content_);
    // The order matters: the widgets need their contents before the layout, since the list heights
    // follow from the row counts.
    content_->loadSettings();
    content_->updateLayout(layoutWidth());
}

CallsSettingsDialog::~CallsSettingsDialog() = default;

int CallsSettingsDialog::layoutWidth() const
{
    // Once shown the dialog has the width its holder gave it, which is less
    // than the metrics' width in a narrow window.
    const int width = holder() ? this->width() : metrics().width;
    return width - s(8) - gui::style.px5;
}

bool CallsSettingsDialog::canAccept()
{
    return content_->validate();
}

// Accepting and cancelling both end here, so cancelling keeps the changes too. The settings are
// stored before the callback runs, which can thus read the new values.
void CallsSettingsDialog::finish()
{
    content_->applySettings();
    if (closeCallback_)
        closeCallback_();
}

bool CallsSettingsDialog::onAccept()
{
    finish();
    return true;
}

bool CallsSettingsDialog::onCancel()
{
    finish();
    return true;
}

int CallsSettingsDialog::contentHeight()
{
    const int limit = s(400);
    const int h = content_->height();
    // Content taller than the limit is cut to it, while a height of zero or less, before any
    // layout, asks for the full limit.
    return h <= 0 ? limit : std::min(h, limit);
}

void CallsSettingsDialog::layoutContent()
{
    content_->updateLayout(layoutWidth());
}

// ---------------------------------------------------------------------------

CallsSettingsDialog::Content::Content(CallsSettingsDialog* dialog)
    : RVWidget(dialog),
      dialog_(dialog),
      callWasActive_(calls::CallWatcher::callEntity() &&
                     calls::CallWatcher::callEntity()->isActive()),
      microphonesModel_(new ModelPhoneDevices(this)),
      speakersModel_(new ModelPhoneDevices(this)),
      intervalsModel_(new QStringListModel(this))
{
    // The mode is taken once and does not follow later call changes. The camera, its models and
    // the widgets of the second block below exist only without a call, so code that touches them
    // has to test callWasActive_ or the pointer first.
    const bool deviceMode = !callWasActive_;
    if (deviceMode) {
        camerasModel_ = new ModelPhoneDevices(this);
        featuresModel_ = new QStringListModel(this);
        iceModel_ = new QStringListModel(this);
        // The camera gets no parent here; the destructor deletes it.
        camera_ = new calls::LocalCamera();
    }

    microphoneCaption_ = caption(CallsSettingsDialog::tr("Microphone:"));
    microphoneList_ = deviceList();
    microphoneList_->setModel(microphonesModel_);
    levelBar_ = new ProgressBar(this, 0.0f, 1.0f, gui::style.px3);
    notifyBox_ = new Checkbox(this, CallsSettingsDialog::tr("Notify of microphone problems every"),
                              gui::style.fontRegular13, gui::style.px16);
    soundBox_ = new Checkbox(this, CallsSettingsDialog::tr("Sound when microphone problems"),
                             gui::style.fontRegular13, gui::style.px16);
    // updateLayout() shows this box again when the notification box is checked.
    soundBox_->hide();
    QStringList intervals;
    for (int seconds : kIntervals)
        intervals.append(intervalText(seconds));
    intervalsModel_->setStringList(intervals);
    intervalBox_ = new ComboBox(this, Color(Qt::black), Color(0x99, 0x99, 0x99, 255),
                                gui::style.fontRegular13);
    intervalBox_->setModel(intervalsModel_);
    intervalBox_->setCurrentIndex(intervalsModel_->index(kDefaultIntervalRow, 0));
    intervalBox_->resize(s(75), intervalBox_->sizeHint().height());
    speakersCaption_ = caption(CallsSettingsDialog::tr("Speakers:"));
    speakersList_ = deviceList();
    speakersList_->setModel(speakersModel_);

    if (deviceMode) {
        playSoundButton_ =
            new TextButton(this, CallsSettingsDialog::tr("Play Sound"), TextButton::NoFlags,
                           Color(0x2E, 0x7D, 0x6A, 255), Color(0x99, 0x99, 0x99, 255),
                           gui::style.fontRegular13, kNoMaxWidth);
        cameraCaption_ = caption(CallsSettingsDialog::tr("Camera:"));
        cameraList_ = deviceList();
        cameraList_->setModel(camerasModel_);
        preview_ = new VideoWidget(this, VideoWidget::Local, Color(0x26, 0x26, 0x26, 255),
                                   Color(Qt::white));
        preview_->setUpscale(true);
        preview_->setPlaceholder(gui::style.pixmapCopy(icons::kCameraError).pixmap(), false);
        if (calls::hasVideoCaptureDevices()) {
            preview_->setVideoDisabled(false);
            preview_->setIgnoreRendererSize(false);
        } else {
            preview_->setVideoDisabled(true);
        }

        resetButton_ =
            new TextButton(this, CallsSettingsDialog::tr("Reset To Defaults"), TextButton::NoFlags,
                           Color(0x2E, 0x7D, 0x6A, 255), Color(0x99, 0x99, 0x99, 255),
                           gui::style.fontRegular13, kNoMaxWidth);
        advancedCaption_ = caption(CallsSettingsDialog::tr("Advanced settings:"));
        h264Box_ = new Checkbox(this, CallsSettingsDialog::tr("H264 enabled (need to restart)"),
                                gui::style.fontRegular13, gui::style.px16);
        extendedLogsBox_ = new Checkbox(this, CallsSettingsDialog::tr("Extended logs enabled"),
                                        gui::style.fontRegular13, gui::style.px16);
        iceCaption_ = caption(CallsSettingsDialog::tr("ICE Candidates Filter:"));
        iceList_ = new ListView(this);
        iceList_->setItemDelegate(new CheckboxDelegate(iceList_));
        iceList_->setSelectionMode(QAbstractItemView::MultiSelection);
        iceList_->setEmptyText(CallsSettingsDialog::tr("No types found"));
        iceList_->setModel(iceModel_);
        transportCaption_ = caption(CallsSettingsDialog::tr("Transport:"));
        udpBox_ = new Checkbox(this, CallsSettingsDialog::tr("UDP enabled"),
                               gui::style.fontRegular13, gui::style.px16);
        tcpBox_ = new Checkbox(this, CallsSettingsDialog::tr("TCP enabled"),
                               gui::style.fontRegular13, gui::style.px16);
        layeringCaption_ = caption(CallsSettingsDialog::tr("Video layering in conference:"));
        layeringGroup_ = new ButtonsGroup(this);
        const QStringList layerings{"Auto", "No video layering", "Simulcast (rid based)",
                                    "Simulcast (SDP munging)", "Scalable Video Coding (SVC)"};
        // The button id is the list index and is also the number stored as the layering setting.
        // Reordering the texts would change the meaning of stored values, and a sixth entry needs
        // the range check in collectConfig() widened.
        for (int id = 0; id < layerings.size(); ++id) {
            auto* radio = new RadioButton(this, id, layerings.at(id), gui::style.fontRegular13);
            layeringGroup_->addButton(radio);
            layeringButtons_.append(radio);
        }
        featuresCaption_ = caption(CallsSettingsDialog::tr("Features:"));
        featuresList_ = new ListView(this);
        featuresList_->setItemDelegate(new CheckboxDelegate(featuresList_));
        featuresList_->setSelectionMode(QAbstractItemView::MultiSelection);
        featuresList_->setEmptyText(CallsSettingsDialog::tr("No features found"));
        featuresList_->setModel(featuresModel_);
        turnCaption_ = caption(CallsSettingsDialog::tr("Custom Turn:"));
        const auto input = [this](const QString& hint) {
            return new LineInput(this, hint, -1, gui::style.fontRegular13,
                                 gui::style.fontRegular13);
        };
        turnUrl_ = input(CallsSettingsDialog::tr("Turn URL"));
        turnUser_ = input(CallsSettingsDialog::tr("Turn User"));
        turnPassword_ = input(CallsSettingsDialog::tr("Turn Password"));
        turnPassword_->setEchoMode(QLineEdit::Password);

        resolutionCaption_ = caption(CallsSettingsDialog::tr("Camera Resolution:"));
        resolutionGroup_ = new ButtonsGroup(this);
        const QStringList resolutions{CallsSettingsDialog::tr("Auto"),
                                      CallsSettingsDialog::tr("VGA (640x480)"),
                                      CallsSettingsDialog::tr("HD (1280x720)"),
                                      CallsSettingsDialog::tr("Full HD (1920x1080)")};
        // As with the layerings, the index doubles as the stored resolution value, 0 to 3.
        for (int id = 0; id < resolutions.size(); ++id) {
            auto* radio = new RadioButton(this, id, resolutions.at(id), gui::style.fontRegular13);
            resolutionGroup_->addButton(radio);
            resolutionButtons_.append(radio);
        }
        // The hidden advanced widgets are still filled by loadSettings(), read by collectConfig()
        // and checked by validate(). They carry the stored values through a save, so they must
        // exist even though they are not seen.
        setAdvancedHidden();
        resolutionCaption_->hide();
        for (RadioButton* radio : resolutionButtons_)
            radio->hide();
    }

    // Connections.
    connect(microphoneList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                // While loadSettings() fills the widgets, a selection change must not write
                // half-filled widgets back over the stored settings.
                if (!loading_)
                    applySettings();
            });
    connect(speakersList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!loading_)
            applySettings();
    });
    connect(notifyBox_, &Checkbox::toggled, this, [this](bool on) {
        intervalBox_->setEnabled(on);
        // Checking the box shows or hides the sound option below it, which moves everything
        // underneath. The new state itself is stored by a later applySettings().
        updateLayout(dialog_->layoutWidth());
    });
    connect(&levelTimer_, &QTimer::timeout, this, [this] {
        if (voxalin::IDeviceManager* manager = devices())
            levelBar_->setValue(manager->recordingLevel());
    });
    if (deviceMode) {
        connect(playSoundButton_, &TextButton::clicked, this, [this] { playTestSound(); });
        connect(camera_, &calls::LocalCamera::rendererChanged, preview_, &VideoWidget::setRenderer);
        // The preview takes its size from the video, so a new size shifts the widgets under it and
        // changes the height of the content. The layout comes first because the dialog reports its
        // height from it.
        connect(preview_, &VideoWidget::sizeChanged, dialog_, [this] {
            updateLayout(dialog_->layoutWidth());
            dialog_->updateHolder();
        });
        connect(resetButton_, &TextButton::clicked, this, [this] { resetToDefaults(); });
        connect(cameraList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] {
                    if (!loading_)
                        onCameraSelectionChanged();
                });
        connect(resolutionGroup_, &ButtonsGroup::buttonToggled, this, [this] {
            if (!loading_)
                onCameraSelectionChanged();
        });
    }
}

CallsSettingsDialog::Content::~Content()
{
    levelTimer_.stop();
    // This undoes the test mode that loadSettings() switches on, which it does only without a
    // call.
    if (!callWasActive_) {
        if (voxalin::IDeviceManager* manager = devices())
            manager->setAudioTestMode(false);
    }
    delete camera_;
}

Label* CallsSettingsDialog::Content::caption(const QString& text)
{
    return new Label(this, text, gui::style.fontSemibold13, Qt::AlignLeft | Qt::AlignVCenter, -1);
}

ListView* CallsSettingsDialog::Content::deviceList()
{
    auto* list = new ListView(this);
    list->setItemDelegate(new PhoneDeviceDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEmptyText(CallsSettingsDialog::tr("No devices found"));
    return list;
}

void CallsSettingsDialog::Content::setAdvancedHidden()
{
    const QList<QWidget*> block{resetButton_, advancedCaption_, h264Box_,          extendedLogsBox_,
                                iceCaption_,  iceList_,         transportCaption_, udpBox_,
                                tcpBox_,      layeringCaption_, featuresCaption_,  featuresList_,
                                turnCaption_, turnUrl_,         turnUser_,         turnPassword_};
    for (QWidget* w : block)
        w->hide();
    for (RadioButton* radio : layeringButtons_)
        radio->hide();
}

// Selects the row of the device with the given id, or the first row when no device has it: with
// devices a, b, c the key c gives row 2 and an unknown key gives row 0. An empty list leaves the
// selection alone. The rows of the model must match the order of the devices passed in.
void CallsSettingsDialog::Content::selectDevice(ListView* list, ModelPhoneDevices* model,
                                                const QString& key,
                                                const QList<calls::PhoneDevice>& devices)
{
    if (devices.isEmpty())
        return;
    int row = 0;
    for (int i = 0; i < devices.size(); ++i) {
        if (devices.at(i).id == key) {
            row = i;
            break;
        }
    }
    if (row >= model->rowCount())
        return;
    // The blocked signals keep the change from being taken for a user's pick. The view does not
    // hear of it either, so its viewport is repainted by hand.
    const QSignalBlocker blocker(list->selectionModel());
    list->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect);
    list->viewport()->update();
}

// A null string means that no row is selected; collectConfig() then leaves the stored device
// unchanged.
QString CallsSettingsDialog::Content::selectedKey(const ListView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QString();
    return rows.first().data(ModelPhoneDevices::IdRole).toString();
}

// Entry i of the list belongs to row i of the model, so the caller fills the model first and
// builds the flags in the same order. The old selection is cleared, as rows are only ever added
// afterwards.
void CallsSettingsDialog::Content::selectRows(ListView* list, const QList<bool>& selected)
{
    const QSignalBlocker blocker(list->selectionModel());
    list->selectionModel()->clearSelection();
    for (int row = 0; row < selected.size(); ++row) {
        if (selected.at(row))
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select);
    }
}

// Fills all widgets from the stored configuration; it runs at construction and again after a
// reset. loading_ is set throughout the filling so that the connected handlers do not store
// anything in between.
void CallsSettingsDialog::Content::loadSettings()
{
    loading_ = true;
    const config::CallsConfig stored = config::callsConfig();

    const QList<calls::PhoneDevice> microphones = calls::audioInputDevices();
    microphonesModel_->setDevices(microphones);
    selectDevice(microphoneList_, microphonesModel_, stored.audioInputDevice(), microphones);

    // An interval of 0 means that notification is off: the box is unchecked and the interval box
    // is disabled but keeps its text.
    const int interval = stored.micProblemNotifyInterval();
    {
        const QSignalBlocker blocker(notifyBox_);
        notifyBox_->setChecked(interval > 0);
    }
    intervalBox_->setEnabled(interval > 0);
    if (interval > 0)
        intervalBox_->setText(intervalText(interval), false);
    soundBox_->setChecked(stored.micProblemSound());

    const QList<calls::PhoneDevice> speakers = calls::audioPlaybackDevices();
    speakersModel_->setDevices(speakers);
    selectDevice(speakersList_, speakersModel_, stored.audioPlaybackDevice(), speakers);

    // The level bar is refreshed every 50 ms, that is 20 times a second.
    levelTimer_.start(50);

    if (!callWasActive_) {
        const QList<calls::PhoneDevice> cameras = calls::videoCaptureDevices();
        camerasModel_->setDevices(cameras);
        selectDevice(cameraList_, camerasModel_, stored.videoCaptureDevice(), cameras);
        extendedLogsBox_->setChecked(stored.extendedLogs());
        h264Box_->setChecked(stored.h264Enabled());

        const QStringList iceTypes = stored.iceCandidateTypes().keys();
        iceModel_->setStringList(iceTypes);
        QList<bool> iceOn;
        // The flags follow the key order given to the model, as selectRows() matches them by row.
        for (const QString& type : iceTypes)
            iceOn.append(stored.isIceCandidateEnabled(type));
        selectRows(iceList_, iceOn);

        tcpBox_->setChecked(stored.tcpEnabled());
        udpBox_->setChecked(stored.udpEnabled());
        resolutionGroup_->setCheckedId(stored.cameraResolution());
        layeringGroup_->setCheckedId(stored.videoLayering());

        const QStringList features = stored.features().keys();
        featuresModel_->setStringList(features);
        QList<bool> featureOn;
        for (const QString& name : features)
            featureOn.append(stored.getFeature(name));
        selectRows(featuresList_, featureOn);

        const config::TurnConfig& turn = config::customTurnConfig();
        // A stored URL that does not pass the check leaves all three fields empty, and
        // collectTurnConfig() then yields an empty configuration at the next store.
        if (config::isTurnServerUrl(turn.url())) {
            turnUrl_->setText(turn.url());
            turnUser_->setText(turn.username());
            turnPassword_->setText(turn.credential());
        } else {
            turnUrl_->clear();
            turnUser_->clear();
            turnPassword_->clear();
        }
        loading_ = false;
        // The signals were blocked during the filling, so the handler is called directly to show
        // the resolution buttons, start the camera and lay out the content. It also stores what
        // the widgets now show: if the stored camera was gone, the first one in the list takes its
        // place.
        onCameraSelectionChanged();
        if (voxalin::IDeviceManager* manager = devices())
            manager->setAudioTestMode(true);
    }
    loading_ = false;

    // Without a call the state counts as INACTIVE, which enables the camera caption.
    const CallEntity* call = calls::CallWatcher::callEntity();
    callStateChanged(CallStates(call ? call->state() : INACTIVE));
}

config::CallsConfig CallsSettingsDialog::Content::collectConfig() const
{
    // Starting from the stored configuration keeps every value that is not set below. During a
    // call that includes the camera and all the advanced settings.
    config::CallsConfig config = config::callsConfig();
    // A row whose device went away while the dialog is open leaves the stored key as it is
    // (during a call that is the device the call fell back to).
    const QString microphone = selectedKey(microphoneList_);
    if (!microphone.isNull() && calls::holdsDevice(calls::audioInputDevices(), microphone))
        config.setAudioInputDevice(microphone);
    const QString speakers = selectedKey(speakersList_);
    if (!speakers.isNull() && calls::holdsDevice(calls::audioPlaybackDevices(), speakers))
        config.setAudioPlaybackDevice(speakers);
    // The checkbox and the interval share one number: unchecked gives 0, and checked with "15
    // sec." gives 15.
    config.setMicProblemNotifyInterval(
        notifyBox_->isChecked() ? intervalFromText(intervalBox_->text()) : 0);
    config.setMicProblemSound(soundBox_->isChecked());
    if (callWasActive_)
        return config;

    const QString camera = selectedKey(cameraList_);
    if (!camera.isNull())
        config.setVideoCaptureDevice(camera);
    config.setExtendedLogs(extendedLogsBox_->isChecked());
    config.setH264Enabled(h264Box_->isChecked());
    const QItemSelectionModel* ice = iceList_->selectionModel();
    // Each row is written whether selected or not, so that a type the user has turned off is
    // stored as off.
    for (int row = 0; row < iceModel_->rowCount(); ++row) {
        const QModelIndex index = iceModel_->index(row, 0);
        config.setIceCandidateEnabled(index.data().toString(), ice->isSelected(index));
    }
    config.setUdpEnabled(udpBox_->isChecked());
    config.setTcpEnabled(tcpBox_->isChecked());
    const int resolution = resolutionGroup_->checkedId();
    // An id outside 0 to 3 falls back to 0, the "Auto" button.
    config.setCameraResolution(quint8(resolution >= 0 && resolution < 4 ? resolution : 0));
    const int layering = layeringGroup_->checkedId();
    config.setVideoLayering(quint8(layering >= 0 && layering < 5 ? layering : 0));
    const QItemSelectionModel* features = featuresList_->selectionModel();
    for (int row = 0; row < featuresModel_->rowCount(); ++row) {
        const QModelIndex index = featuresModel_->index(row, 0);
        config.setFeature(index.data().toString(), features->isSelected(index));
    }
    return config;
}

config::TurnConfig CallsSettingsDialog::Content::collectTurnConfig() const
{
    // The URL field does not exist during a call. An empty URL drops the user name and password as
    // well.
    if (!turnUrl_ || turnUrl_->text().isEmpty())
        return config::TurnConfig();
    return config::TurnConfig(turnUrl_->text(), turnUser_->text(), turnPassword_->text());
}

void CallsSettingsDialog::Content::applySettings()
{
    // updateConfig() is passed no settings, so both configurations are stored before it is called.
    config::setCallsConfig(collectConfig());
    if (!callWasActive_)
        config::setCustomTurnConfig(collectTurnConfig());
    calls::updateConfig();
}

void CallsSettingsDialog::Content::resetToDefaults()
{
    // The defaults go into the store first because loadSettings() reads from there to refill the
    // widgets.
    config::setCallsConfig(config::CallsConfig());
    config::setCustomTurnConfig(config::TurnConfig());
    calls::updateConfig();
    loadSettings();
    UiFacade::instance()->showInfo(
        CallsSettingsDialog::tr("All call settings were reset to default values."), QString());
}

bool CallsSettingsDialog::Content::validate()
{
    // The boxes tested below exist only without a call.
    if (callWasActive_)
        return true;
    // One of the two transports is enough to pass; only switching off both is refused.
    if (!tcpBox_->isChecked() && !udpBox_->isChecked()) {
        UiFacade::instance()->showInfo(
            CallsSettingsDialog::tr("Please select transport protocol (both TCP and UDP disabled)"),
            QString());
        return false;
    }
    if (!iceList_->selectionModel()->hasSelection()) {
        UiFacade::instance()->showInfo(
            CallsSettingsDialog::tr("Please select one of ICE candidates filter items "
                                    "(all types of candidates disabled)"),
            QString());
        return false;
    }
    return true;
}

// Brings the stored settings, the resolution buttons, the preview and the layout in line with the
// camera list. It serves a new camera as well as a new resolution, so the camera is stopped and
// started again in both cases.
void CallsSettingsDialog::Content::onCameraSelectionChanged()
{
    const bool selected = cameraList_->selectionModel()->hasSelection();
    // start() is given neither device nor resolution, so the new choice is stored before the
    // camera restarts.
    applySettings();
    resolutionCaption_->setVisible(selected);
    for (RadioButton* radio : resolutionButtons_)
        radio->setVisible(selected);
    camera_->stop();
    if (selected)
        camera_->start();
    updateLayout(dialog_->layoutWidth());
    dialog_->updateHolder();
}

void CallsSettingsDialog::Content::playTestSound()
{
    // The sound player exists before its sound file is read.
    mmedia::AudioPlayDevice::instance();
    const QByteArray pcm =
        mmedia::AudioPlayDevice::loadSoundFile(QStringLiteral(":/sounds/call_ringtone.wav"));
    // Without any sound data the click has no effect.
    if (pcm.isEmpty())
        return;
    if (voxalin::IDeviceManager* manager = devices())
        manager->playTestSound(pcm.constData(), int32_t(pcm.size()));
}

void CallsSettingsDialog::Content::callStateChanged(CallStates state)
{
    if (cameraCaption_)
        cameraCaption_->setEnabled(state == INACTIVE);
    // Only a dialog opened during a call closes with that call. One opened without a call stays
    // open and just disables its camera caption while a call is there.
    if (callWasActive_ && state == DISCONNECTING)
        dialog_->close();
}

// Stacks the widgets from top to bottom for the given width and then resizes the content to the
// height reached. y is the bottom of the last placed widget throughout. The first block is for the
// mode without a call; the audio part follows in both modes.
void CallsSettingsDialog::Content::updateLayout(int width)
{
    const int p8 = gui::style.px8;
    const int p16 = gui::style.px16;
    const auto listHeight = [](const ListView* list, int row) {
        // An empty list still gets the height of one row, which leaves room for its "nothing
        // found" text: three devices at 30 give 90, none gives 30.
        return std::max(list->model() ? list->model()->rowCount() : 0, 1) * row;
    };
    const int deviceRow = s(30);
    int y = 0;
    // A widget needs its final size before it is placed, because its height moves y on. From y =
    // 20, a gap of 8 and a height of 30 put the widget at 28 and leave y at 58.
    const auto place = [&](QWidget* w, int gap, int x = 0) {
        w->move(x, y + gap);
        y = bottomOf(w);
    };

    if (!callWasActive_) {
        fitToHint(cameraCaption_);
        place(cameraCaption_, 0);
        cameraList_->resize(width, listHeight(cameraList_, deviceRow));
        place(cameraList_, p8);
        int gap = p16;
        // The same condition decides in onCameraSelectionChanged() whether the resolution buttons
        // are visible. The two must agree, or the buttons would leave a gap or overlap the
        // preview.
        if (cameraList_->selectionModel()->hasSelection()) {
            fitToHint(resolutionCaption_);
            place(resolutionCaption_, p16);
            int buttonGap = p16;
            for (RadioButton* radio : resolutionButtons_) {
                fitToHint(radio);
                place(radio, buttonGap, gui::style.px10);
                buttonGap = p8;
            }
            gap = 2 * p8;
        }
        // The size limit is set before the position, which is worked out from the preview's width.
        preview_->setMaximumVideoSize(QSize(width, s(200)), false);
        preview_->move((width - preview_->width()) / 2, y + gap);
        y = bottomOf(preview_);
    }

    fitToHint(microphoneCaption_);
    place(microphoneCaption_, callWasActive_ ? 0 : p16);
    microphoneList_->resize(width, listHeight(microphoneList_, deviceRow));
    place(microphoneList_, p8);
    levelBar_->resize(width, levelBar_->sizeHint().height());
    place(levelBar_, p8);
    fitToHint(notifyBox_);
    place(notifyBox_, p16);
    // The interval box shares the line of the checkbox and does not move y. It is centred on it:
    // with heights of 20 and 30 it starts 5 above the checkbox, and px1 more is taken off.
    intervalBox_->move(
        notifyBox_->x() + notifyBox_->width() - gui::style.px5,
        notifyBox_->y() + (notifyBox_->height() - intervalBox_->height()) / 2 - gui::style.px1);
    soundBox_->setVisible(notifyBox_->isChecked());
    // The sound option takes up space only while it is shown.
    if (notifyBox_->isChecked()) {
        fitToHint(soundBox_);
        place(soundBox_, p16);
    }

    fitToHint(speakersCaption_);
    place(speakersCaption_, p16);
    speakersList_->resize(width, listHeight(speakersList_, deviceRow));
    place(speakersList_, p8);

    // This is the height for a dialog opened during a call, where the speakers list is the last
    // widget. Without a call the button below it replaces the value.
    int end = y + p8 + p16;
    if (!callWasActive_) {
        fitToHint(playSoundButton_);
        place(playSoundButton_, p8);
        end = y + 2 * p16;
    }
    // contentHeight() reads this height, so a caller that needs the dialog to resize calls
    // updateHolder() after the layout.
    resize(width, end);
}

}  // namespace crv::gui
