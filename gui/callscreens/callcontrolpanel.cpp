#include "gui/callscreens/callcontrolpanel.h"

#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "config/defaults.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callpanelbutton.h"
#include "gui/callscreens/callsvideocombiner.h"
#include "gui/callscreens/callwidget.h"
#include "gui/callscreens/conferenceparticipantsdialog.h"
#include "gui/callscreens/currentcall.h"
#include "gui/callscreens/screensharingdialog.h"
#include "gui/core/durationtext.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/toolbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>

namespace crv::gui {

using namespace icons;

namespace {

constexpr int kCheckedHover = IconButton::CheckedHover;
// Room left of the row for the title, at scale 1.
constexpr int kTitleReserve = 300;
constexpr quint32 kRecordingFeature = 10;

UiFacade* facade()
{
    return UiFacade::instance();
}

// Gets the main window out of the call window's way. Without a tray,
// closing it would ask whether to quit the application: it is minimised.
void putMainWindowAside(UiFacade* ui)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ui->closeMainWindow();
        return;
    }
    QWindow* handle = ui->mainWindowHandle();
    if (QWidget* main = handle ? QWidget::find(handle->winId()) : nullptr)
        main->showMinimized();
}

bool invitationPending()
{
    UiFacade* ui = facade();
    return ui && ui->hasConferenceCallInvitation();
}

// Whether the records folder exists or can be made, and takes files.
bool recordsFolderUsable(const QString& location)
{
    if (!QDir().mkpath(location))
        return false;
    const QFileInfo folder(location);
    return folder.isDir() && folder.isWritable();
}

// The visit id an anonymous chat carries; the call bar's web panel needs one.
bool hasVisitId(const base::RVPeerData* peer)
{
    const base::anonymous::RVAnonymousChat* chat = peer ? peer->toAnonymousChat() : nullptr;
    return chat && !chat->metaData(QStringLiteral("visitId")).isEmpty();
}

}  // namespace

CallControlPanel::CallControlPanel(CallWidget* parent)
    : RVWidget(parent),
      base::ContextMember(parent ? parent->context() : nullptr),
      mode_(parent ? parent->callGuiMode() : NoCallGui),
      callWidget_(parent),
      margin_(gui::style.px10),
      invitationExtra_(scaled(36, gui::style.scale)),
      buttonSize_(0),
      defaultStatusColor_(Qt::white),
      statusColor_(defaultStatusColor_),
      buttonSpacing_(gui::style.px1),
      visibleButtons_(kButtonCount, true),
      overflowButtons_(kButtonCount, false),
      wantedButtons_(kButtonCount, true)
{
    buttonSize_ = isIncomingLayout() ? gui::style.callScreen.value8 : gui::style.callScreen.value1;
    createButtons();
    moreMenu_ = new MenuToolBox(parent ? static_cast<QWidget*>(parent) : this,
                                QSize(scaled(150, gui::style.scale), scaled(50, gui::style.scale)));
    moreMenu_->hide();
    connectButtons();
}

CallControlPanel::~CallControlPanel() = default;

void CallControlPanel::createButtons()
{
    const bool incoming = isIncomingLayout();
    const int base = incoming
                         ? IconButton::FillRect
                         : IconButton::FillRect | IconButton::TextBelow | IconButton::CompactText;
    const Color transparent(Qt::transparent);
    const Color checked(32, 32, 32, 255);
    const Color accent(0x2e, 0x7d, 0x6a, 255);
    auto make = [&](int index, const QString& text, unsigned icon, unsigned checkedIcon, int flags,
                    bool checkable, const Color& background = Color(),
                    const Color& checkedColour = Color()) {
        auto* button =
            new CallPanelButton(this, buttonSize_, text, gui::style.pixmapCopy(icon), buttonSize_,
                                background.isNull() ? transparent : background, flags,
                                checkedColour.isNull() ? checked : checkedColour);
        if (checkedIcon)
            button->iconButton()->setPixmaps(gui::style.pixmapCopy(icon),
                                             gui::style.pixmapCopy(checkedIcon));
        if (checkable)
            button->iconButton()->setCheckable(true);
        buttons_[size_t(index)] = button;
        return button;
    };
    make(BackButton, tr("Back"), kSvgCallBack, 0, base, false);
    make(AcceptButton, tr("Accept"), kSvgCallAccept, 0, base | IconButton::LightenOnHover, false,
         Color(0, 153, 51, 255), accent);
    if (incoming)
        make(EndCallButton, tr("End call"), kSvgCallDrop, 0, base | IconButton::LightenOnHover,
             false, Color(171, 55, 55, 255), accent);
    else
        make(EndCallButton, tr("End call"), kSvgCallDrop2, 0, base, false);
    make(ChatButton, tr("Chat"), kSvgCallChat, 0, base | kCheckedHover, true);
    make(ScreencastButton, tr("Screencast"), kSvgCallScreencast, kSvgCallScreencastActive30,
         base | kCheckedHover, false);
    make(MicButton, tr("Mute mic"), kSvgCallAudioOn30, kSvgCallAudioOff30, base, false)
        ->setCheckedText(tr("Unmute mic"));
    make(VideoButton, tr("Stop video"), kSvgCallVideoOn30, kSvgCallVideoOff30, base, false)
        ->setCheckedText(tr("Start video"));
    make(RaiseHandButton, tr("Raise hand"), kSvgCallRaiseHand, kSvgCallRaiseHandActive30,
         base | kCheckedHover, true)
        ->setCheckedText(tr("Lower hand"));
    make(StopSpeakButton, tr("Stop speak"), kSvgCallSpeaker22, 0, base | kCheckedHover, true);
    make(MuteAllButton, tr("Mute all"), kSvgCallMuteall, 0, base | kCheckedHover, true)
        ->setCheckedText(tr("Unmute all"));
    make(GridViewButton, tr("Grid view"), kSvgCallGridView, 0, base, false);
    make(FullScreenButton, tr("Full screen"), kSvgCallFullscreen, 0, base | kCheckedHover, true);
    make(WhiteboardButton, tr("Whiteboard"), kSvgCallWhiteboard, 0, base | kCheckedHover, false);
    make(AddUsersButton, tr("Add users"), kSvgCallUpgrade, 0, base, false);
    make(ParticipantsButton, tr("Participants"), kSvgCallParticipants, 0, base | kCheckedHover,
         true);
    make(WebPanelButton, tr("Web panel"), kSvgCallPatientRecord, 0, base | kCheckedHover, true);
    make(SettingsButton, tr("Settings"), kSvgCallSettings, 0, base, false);
    buttons_[RecordButton] = new CallPanelRecordButton(this, buttonSize_, buttonSize_, checked);
    make(MoreButton, tr("More..."), kSvgCallDots, 0, base, false);
}

void CallControlPanel::connectButtons()
{
    auto clicked = [this](int index, auto slot) {
        connect(button(index)->iconButton(), &AbstractButton::clicked, this, slot);
    };
    auto toggled = [this](int index, auto slot) {
        connect(button(index)->iconButton(), &AbstractButton::toggled, this, slot);
    };
    clicked(MoreButton, &CallControlPanel::showMoreMenu);
    clicked(BackButton, &CallControlPanel::backClicked);
    clicked(SettingsButton, &CallControlPanel::onSettingsClicked);
    clicked(FullScreenButton, &CallControlPanel::onFullScreenClicked);
    clicked(GridViewButton, [this] {
        if (callWidget_)
            callWidget_->toggleGridView();
    });
    clicked(WhiteboardButton, &CallControlPanel::onWhiteboardButtonClicked);
    clicked(MuteAllButton, &CallControlPanel::onUnmuteAllParticipantsClicked);
    clicked(ScreencastButton, &CallControlPanel::onShareDesktopButtonClicked);
    toggled(RaiseHandButton, &CallControlPanel::onRequestToSpeakToggled);
    clicked(StopSpeakButton, &CallControlPanel::onFinishToSpeakClicked);
    clicked(MicButton, &CallControlPanel::onMuteAudioButtonClicked);
    clicked(VideoButton, &CallControlPanel::onMuteVideoButtonClicked);
    toggled(ChatButton, &CallControlPanel::chatToggled);
    toggled(WebPanelButton, &CallControlPanel::webViewToggled);
    toggled(ParticipantsButton, &CallControlPanel::participantsToggled);
    toggled(RecordButton, &CallControlPanel::onRecordButtonToggled);
    clicked(AcceptButton, &CallControlPanel::callAcceptClicked);
    clicked(EndCallButton, &CallControlPanel::callDropClicked);
    clicked(AddUsersButton, &CallControlPanel::onAddUsersClicked);

    connect(moreMenu_, &MenuToolBox::itemSelected, this,
            [this](tint32 id) { onMenuItemSelected(id); });
    if (UiFacade* ui = facade()) {
        connect(ui, &UiFacade::callGuiModeChanged, this,
                [this](int mode) { button(FullScreenButton)->setChecked(mode == FullScreen); });
    }
    if (calls::CallsManager* calls = currentcall::manager()) {
        connect(calls, &calls::CallsManager::audioMuteChanged, this,
                &CallControlPanel::onAudioMuteChanged);
        connect(calls, &calls::CallsManager::videoMuteChanged, this,
                &CallControlPanel::onVideoMuteChanged);
        connect(calls, &calls::CallsManager::requestToSpeakChanged, this,
                &CallControlPanel::onRequestToSpeakChanged);
        connect(calls, &calls::CallsManager::allowToSpeakChanged, this,
                [this](bool) { updateLayoutIfActive(0); });
    }
    if (callWidget_) {
        connect(callWidget_, &CallWidget::centralVideoActivated, this,
                [this] { updateLayoutIfActive(0); });
        connect(callWidget_, &CallWidget::centralVideoDeactivated, this,
                [this] { updateLayoutIfActive(0); });
    }
}

// Clicks.

void CallControlPanel::onSettingsClicked()
{
    CallEntity* call = currentcall::call();
    UiFacade* ui = facade();
    if (!call || !ui)
        return;
    if (call->isAccepted() || !call->isConference() || call->isBroadcast())
        ui->showCallsSettingsDialog({});
    else
        ui->showConferenceCallJoin(base::JoinableConferenceCall{call->conferenceCall(), {}});
}

void CallControlPanel::onFullScreenClicked()
{
    UiFacade* ui = facade();
    if (!ui)
        return;
    if (ui->callGuiMode() == FullScreen) {
        if (ui->previousCallGuiMode() == InMainWindow) {
            ui->setCallGuiMode(InMainWindow);
            return;
        }
        ui->setCallGuiMode(Floating);
    } else {
        ui->setCallGuiMode(FullScreen);
    }
    putMainWindowAside(ui);
}

void CallControlPanel::onMuteAudioButtonClicked()
{
    CallEntity* call = currentcall::call();
    calls::CallsManager* calls = currentcall::manager();
    if (!call || !calls || (!call->isActive() && !invitationPending()))
        return;
    calls->switchMicrophone();
}

void CallControlPanel::onMuteVideoButtonClicked()
{
    CallEntity* call = currentcall::call();
    calls::CallsManager* calls = currentcall::manager();
    if (!call || !calls || (!call->isActive() && !invitationPending()))
        return;
    if (invitationPending() || call->testFlags(DesktopMuted) ||
        call->testConnectionFlags(SeparateDesktopTrack)) {
        calls->switchCamera();
        return;
    }
    // The shared picture travels in place of the camera's.
    const bool cameraOffForSharing = call->testFlags(CameraMutedByDesktop);
    calls->disableDesktopSharing();
    if (!cameraOffForSharing)
        calls->switchCamera();
    button(ScreencastButton)->setChecked(false);
    button(WhiteboardButton)->setChecked(false);
}

void CallControlPanel::onShareDesktopButtonClicked()
{
    calls::CallsManager* calls = currentcall::manager();
    UiFacade* ui = facade();
    if (!calls || !ui)
        return;
    if (button(ScreencastButton)->iconButton()->isChecked()) {
        calls->disableDesktopSharing();
        ui->setCallGuiMode(InMainWindow);
        return;
    }
    auto* dialog = new ScreenSharingDialog;
    connect(dialog, &ScreenSharingDialog::sourceSelected, calls,
            [calls](voxalin::DesktopCaptureSourceId source) {
                calls->enableDesktopSharing(source);
                if (UiFacade* facadeNow = UiFacade::instance()) {
                    facadeNow->setCallGuiMode(ScreenSharing);
                    putMainWindowAside(facadeNow);
                }
            });
    ui->showDialog(dialog, true, false);
}

void CallControlPanel::onWhiteboardButtonClicked()
{
    calls::CallsManager* calls = currentcall::manager();
    if (!calls)
        return;
    if (button(WhiteboardButton)->iconButton()->isChecked())
        calls->disableDesktopSharing();
    else
        calls->enableWhiteboard();
}

void CallControlPanel::onRequestToSpeakToggled(bool toggled)
{
    base::ConferenceCall* conference = conferenceCall();
    calls::CallsManager* calls = currentcall::manager();
    if (!active_ || !conference || !calls)
        return;
    if (toggled)
        calls->requestToSpeak();
    else
        calls->setAllowedToSpeak(conference->selfParticipantId(), false);
}

void CallControlPanel::onFinishToSpeakClicked()
{
    base::ConferenceCall* conference = conferenceCall();
    calls::CallsManager* calls = currentcall::manager();
    if (!active_ || !conference || !calls)
        return;
    calls->setAllowedToSpeak(conference->selfParticipantId(), false);
}

void CallControlPanel::onUnmuteAllParticipantsClicked()
{
    base::ConferenceCall* conference = conferenceCall();
    calls::CallsManager* calls = currentcall::manager();
    if (!active_ || !conference || !calls)
        return;
    calls->setAllParticipantsMuted(conference->hasUnmutedParticipants());
}

// Recording: the folder comes from a directory dialog; in a conference with
// video the other participant, a chosen one or the combined picture is
// recorded beside the call.
void CallControlPanel::onRecordButtonToggled(bool checked)
{
    calls::CallsManager* calls = currentcall::manager();
    if (!checked) {
        if (calls)
            calls->setRecordingEnabled(false, QString());
        calls::CallsVideoCombiner::instance()->setRecordingEnabled(false, QString());
        button(RecordButton)->setChecked(false);
        return;
    }
    QPointer<CallControlPanel> self(this);
    QFileDialog dialog(QApplication::activeWindow(), tr("Select directory for records"),
                       system::downloadFolder());
    dialog.setFileMode(QFileDialog::Directory);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!self)
        return;
    // The call may have ended while the folder was being chosen; recording
    // only starts in an active call.
    calls = currentcall::manager();
    const CallEntity* call = currentcall::call();
    bool recording = accepted && calls && call && call->state() == ACTIVE;
    QString location;
    if (recording) {
        const QStringList files = dialog.selectedFiles();
        const QString dir = files.isEmpty() ? dialog.directory().absolutePath() : files.first();
        location = dir + QLatin1Char('/') + QStringLiteral("Call records");
        // A folder that can not be made or written records nothing: say so.
        recording = recordsFolderUsable(location);
        if (recording) {
            calls->setRecordingEnabled(true, location);
        } else if (UiFacade* ui = facade()) {
            ui->showError(tr("The call can not be recorded into this folder."),
                          QStringLiteral("dlg_failed_callrecord"));
        }
    }
    if (recording) {
        base::ConferenceCall* conference = conferenceCall();
        if (conference && conference->videoAllowed()) {
            if (conference->participantCount() < 3) {
                if (const base::ConferenceCallParticipants* all = conference->participants()) {
                    for (const base::ConferenceCallParticipantPtr& p : *all) {
                        if (!p->isSelf()) {
                            calls->setRecordingEnabled(p->id(), true, location);
                            break;
                        }
                    }
                }
            } else if (UiFacade* ui = facade()) {
                auto* choice = new ConferenceParticipantsDialog(
                    conference, tr("Record selected or all videos?"), tr("Select"),
                    tr("Record all"), true, false);
                connect(choice, &ConferenceParticipantsDialog::participantSelected, this,
                        [location](base::CallParticipantId id) {
                            if (calls::CallsManager* manager = currentcall::manager())
                                manager->setRecordingEnabled(id, true, location);
                        });
                connect(choice, &ConferenceParticipantsDialog::canceled, this, [location] {
                    calls::CallsVideoCombiner::instance()->setRecordingEnabled(true, location);
                });
                ui->showDialog(choice, true, false);
            }
        }
    }
    button(RecordButton)->setChecked(recording);
}

namespace {

CallControlPanel::AddUsersDialogMaker& addUsersDialogMaker()
{
    static CallControlPanel::AddUsersDialogMaker maker;
    return maker;
}

}  // namespace

void CallControlPanel::setAddUsersDialogMaker(const AddUsersDialogMaker& maker)
{
    addUsersDialogMaker() = maker;
}

// Users are added in the default organisation's context.
void CallControlPanel::onAddUsersClicked()
{
    base::Context* context = base::Context::findDefault();
    UiFacade* ui = facade();
    if (!context || !ui || !addUsersDialogMaker())
        return;
    if (QWidget* dialog = addUsersDialogMaker()(context))
        ui->showDialog(dialog, true, false);
}

void CallControlPanel::onMenuItemSelected(int id)
{
    if (id < 0 || id >= kButtonCount)
        return;
    // Back or Full screen in a floating window changes the call GUI mode,
    // which deletes that window with this bar and its buttons.
    QPointer<IconButton> icon = button(id)->iconButton();
    const bool checkable = icon->isCheckable();
    const bool checked = icon->isChecked();
    emit icon->clicked();
    if (icon && checkable)
        emit icon->toggled(!checked);
}

// Call and conference events.

void CallControlPanel::callStateChanged(CallStates state)
{
    CallEntity* call = currentcall::call();
    Color colour = defaultStatusColor_;
    if (state == INACTIVE) {
        setConferenceCall(nullptr);
        button(ChatButton)->setChecked(false);
        button(RecordButton)->setChecked(false);
    } else if (state == ACTIVE && call) {
        setConferenceCall(call->conferenceCall());
        statusText_.clear();
        button(MicButton)->setChecked(call->testFlags(MicrophoneMuted));
        button(VideoButton)->setChecked(call->testFlags(CameraMuted));
        button(ScreencastButton)->setChecked(!call->testFlags(DesktopMuted));
        button(WhiteboardButton)->setChecked(isWhiteboardShared());
    }
    if (!conferenceCall()) {
        const Color failure(243, 79, 73, 255);
        switch (state) {
            case INACTIVE:
                statusText_ = tr("Waiting online...");
                break;
            case CONNECTING:
            case PREACTIVE:
                statusText_ = tr("Connecting...");
                break;
            case ACTIVE:
                statusText_ = tr("Online");
                break;
            case RECONNECTING:
                statusText_ = tr("Weak connection...");
                colour = failure;
                break;
            case UPGRADING:
                statusText_ = tr("Upgrading to conference...");
                break;
            case ERROR:
                statusText_ = tr("Connection Failure");
                colour = failure;
                break;
            case DISCONNECTING:
                statusText_ = tr("Call Ended");
                break;
            default:
                break;
        }
    }
    statusColor_ = colour;
    updateLayoutIfActive(0);
    update();
}

bool CallControlPanel::isWhiteboardShared() const
{
    CallEntity* call = currentcall::call();
    UiFacade* ui = facade();
    if (!call || !ui || call->testFlags(DesktopMuted))
        return false;
    const qint64 window = ui->whiteboardWindowNumber();
    const voxalin::DesktopCaptureSourceId& source = call->desktopCaptureSourceId();
    return window != 0 && source.type == 1 && source.id == window;
}

void CallControlPanel::onAudioMuteChanged(bool muted)
{
    button(MicButton)->setChecked(muted);
}

void CallControlPanel::onVideoMuteChanged(voxalin::VideoRendererType type, bool muted)
{
    if (type == voxalin::LocalVideo) {
        button(VideoButton)->setChecked(muted);
        return;
    }
    CallEntity* call = currentcall::call();
    if (type != voxalin::LocalDesktopVideo || !call || !call->isActive())
        return;
    button(ScreencastButton)->setChecked(!muted);
    button(WhiteboardButton)->setChecked(!muted && isWhiteboardShared());
    setButtonVisible(FullScreenButton, muted);
    updateLayoutIfActive(0);
}

void CallControlPanel::onRequestToSpeakChanged(bool requested)
{
    button(RaiseHandButton)->setChecked(requested);
}

void CallControlPanel::updateMuteAllChecked()
{
    if (base::ConferenceCall* conference = conferenceCall())
        button(MuteAllButton)->setChecked(!conference->hasUnmutedParticipants());
}

void CallControlPanel::onParticipantConnected(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllChecked();
    if (invitationPending())
        update();
}

void CallControlPanel::onParticipantDisconnected(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllChecked();
}

void CallControlPanel::onParticipantStateChanged(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllChecked();
}

void CallControlPanel::onParticipantAllowedToSpeakChanged(const base::ConferenceCallParticipantPtr&)
{
    updateMuteAllChecked();
}

void CallControlPanel::onParticipantVideoPublishedChanged(const base::ConferenceCallParticipantPtr&)
{
    updateLayout(0);
}

void CallControlPanel::onParticipantVideoMuteChanged(const base::ConferenceCallParticipantPtr&)
{
    updateLayout(0);
}

void CallControlPanel::onParticipantSpeakingChanged(
    const base::ConferenceCallParticipantPtr& participant)
{
    if (mode_ != ScreenSharing || !participant || participant->isSelf())
        return;
    if (participant->state() & base::ConferenceCallParticipant::IsSpeaking)
        speakers_.append(participant->id());
    else
        speakers_.removeAll(participant->id());
    if (!speakers_.isEmpty()) {
        base::RVModel* owner = context() ? context()->model() : nullptr;
        base::RVPeerData* user =
            owner ? owner->findPeer(base::RVPeerData::UserType, speakers_.first().id()) : nullptr;
        if (user) {
            speakingPeer_ = user;
            statusColor_ = Color(153, 153, 153, 255);
            statusText_ = tr("Speaking now");
        }
    } else {
        speakingPeer_ = nullptr;
    }
    update();
}

void CallControlPanel::onPeerUpdated(base::RVPeerData* changed, int flags)
{
    if (!changed || changed != peer_)
        return;
    CallEntity* call = currentcall::call();
    // Only an active call shows its duration; a weak, failed or ended
    // connection keeps its status line.
    if (!speakingPeer_ && (flags & base::RVPeerData::CallState) && call &&
        call->activationTime() != 0 && call->state() == ACTIVE) {
        statusColor_ = defaultStatusColor_;
        statusText_ = formatDuration(call->duration());
        update();
    }
    if (peer_->isAnonymousChat() && (flags & 0x200000))
        updateLayout(0);
}

void CallControlPanel::onContextReset()
{
    peer_ = nullptr;
    update();
}

// Life cycle.

void CallControlPanel::activate(base::RVPeerData* peer)
{
    if (active_)
        return;
    active_ = true;
    if (peer != peer_) {
        peer_ = peer;
        if (peer_) {
            setContext(peer_->context());
            onPeerUpdated(peer_, base::RVPeerData::CallState);
        }
    }
    UiFacade* ui = facade();
    const bool pending = invitationPending();
    if (pending)
        setConferenceCall(ui->conferenceCallInvitation());
    CallEntity* call = currentcall::call();
    if (call && !call->isAccepted())
        buttonSpacing_ = 0;
    button(MicButton)->setChecked(call && call->testFlags(MicrophoneMuted));
    button(VideoButton)->setChecked(call && call->testFlags(CameraMuted));
    button(FullScreenButton)->setChecked(mode_ == FullScreen);
    if (call && call->isConference())
        button(EndCallButton)->setText(tr("Leave call"));
    if (!pending && call) {
        callStateChanged(CallStates(call->state()));
    } else {
        updateLayoutIfActive(0);
        update();
    }
}

void CallControlPanel::deactivate()
{
    if (!active_)
        return;
    active_ = false;
    peer_ = nullptr;
    // The menu belongs to the call that ends here.
    moreMenu_->hide();
}

void CallControlPanel::setStatus(const QString& text, const Color& color)
{
    statusText_ = text;
    statusColor_ = color.isNull() ? defaultStatusColor_ : color;
}

QColor CallControlPanel::statusColor() const
{
    return statusColor_.isNull() ? QColor() : statusColor_->color;
}

void CallControlPanel::setCornerRadius(int radius)
{
    cornerRadius_ = radius;
    update();
}

void CallControlPanel::setAvatarVisible(bool visible)
{
    if (avatarVisible_ == visible)
        return;
    avatarVisible_ = visible;
    updateLayoutIfActive(0);
    update();
}

void CallControlPanel::setChatChecked(bool checked)
{
    button(ChatButton)->setChecked(checked);
}

void CallControlPanel::setParticipantsChecked(bool checked)
{
    button(ParticipantsButton)->setChecked(checked);
}

void CallControlPanel::setWebViewChecked(bool checked)
{
    button(WebPanelButton)->setChecked(checked);
}

void CallControlPanel::updateLayoutIfActive(int width)
{
    if (active_)
        updateLayout(width);
}

bool CallControlPanel::hasButtonAt(const QPoint& point) const
{
    const QPoint local = parentWidget() ? mapFromParent(point) : point;
    for (CallPanelButton* b : buttons_) {
        if (b->geometry().contains(local))
            return true;
    }
    return false;
}

// Rules and placement.

bool CallControlPanel::isIncomingLayout() const
{
    if (mode_ != InDialog && mode_ != Floating)
        return false;
    CallEntity* call = currentcall::call();
    const bool ringing = call && !call->isAccepted() && call->isIncoming() && !call->isConference();
    return ringing || invitationPending();
}

int CallControlPanel::barHeight() const
{
    return isIncomingLayout() ? gui::style.callScreen.value8 : gui::style.callScreen.value7;
}

int CallControlPanel::preferredHeight() const
{
    return barHeight() + gui::style.px1;
}

int CallControlPanel::minimumHeight() const
{
    return gui::style.px1 + 3 * barHeight() + (invitationPending() ? invitationExtra_ : 0);
}

int CallControlPanel::minimumWidth() const
{
    return std::max(buttonsWidth(), scaled(kTitleReserve, gui::style.scale));
}

int CallControlPanel::buttonsWidth() const
{
    int total = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        if (visibleButtons_.testBit(i) && !overflowButtons_.testBit(i))
            total += button(i)->width() + buttonSpacing_;
    }
    return total;
}

bool CallControlPanel::setButtonVisible(int index, bool wanted)
{
    wantedButtons_.setBit(index, wanted);
    const bool shown = wanted && !overflowButtons_.testBit(index);
    if (shown == visibleButtons_.testBit(index))
        return false;
    visibleButtons_.setBit(index, shown);
    button(index)->setVisible(shown);
    return true;
}

void CallControlPanel::updateButtons(bool silent)
{
    CallEntity* call = currentcall::call();
    const bool I = invitationPending();
    UiFacade* ui = facade();
    base::ConferenceCall* inv = I && ui ? ui->conferenceCallInvitation() : nullptr;
    const bool A = call && call->isAccepted();
    const bool C = call && call->isConference();
    const bool Inc = call && call->isIncoming();
    const bool Act = call && call->isActive();
    const bool Mod = call && call->isModerated();
    const bool Bc = call && call->isBroadcast();
    const bool Own = call && call->isOwn();
    const bool Speak = call && call->canSpeak();
    const bool Main = mode_ == InMainWindow || mode_ == FullScreen;
    const bool NotSS = mode_ != ScreenSharing;
    bool Mic = true;
    if (I)
        Mic = inv && !inv->isBroadcast() && (!inv->isModerated() || inv->isOwn());
    else if (Bc)
        Mic = call->mediaRole() != Viewer;
    else if (Mod)
        Mic = Speak;
    const bool Share = call && call->isVideoAllowed() && !(Mod && !Speak) && !I;

    // Clickability.
    auto setActive = [this](int index, bool on) { button(index)->iconButton()->setActive(on); };
    setActive(AcceptButton, Act || I);
    setActive(EndCallButton, Act || I);
    setActive(MicButton, Act || (I && !Bc));
    setActive(VideoButton, Act || (I && !Bc));
    setActive(FullScreenButton, Act);
    setActive(WhiteboardButton, Act);
    setActive(ScreencastButton, Act);

    // Visibility.
    base::ConferenceCall* conference = conferenceCall();
    const bool gridView =
        A && C && call->conferenceParams().type().videoAllowed() &&
        call->conferenceParams().type().type() != base::ConferenceCallType::Broadcast &&
        conference && conference->activeVideoCount() >= 2 && callWidget_ &&
        callWidget_->centralHasVideo();
    bool changed = false;
    auto want = [&](int index, bool wanted) { changed |= setButtonVisible(index, wanted); };
    want(AcceptButton, (!A && Inc && !C) || I);
    want(EndCallButton, true);
    want(ChatButton, (A || C) && !I && Main);
    want(BackButton, !I && A);
    want(ScreencastButton, A && Share);
    want(VideoButton, call && call->isCameraAllowed() && Mic);
    want(MicButton, Mic);
    want(MuteAllButton, Mod && A && Own && NotSS);
    want(RaiseHandButton, !I && Mod && !Own && !Speak && NotSS);
    want(StopSpeakButton, !I && Mod && !Own && Speak && NotSS);
    want(GridViewButton, gridView);
    want(FullScreenButton, (A || C) && !I && NotSS);
    want(WhiteboardButton, A && Share && NotSS);
    want(AddUsersButton, A && !C && NotSS);
    want(ParticipantsButton, A && C && Main);
    want(WebPanelButton, A && C && Main && call && hasVisitId(call->peer()));
    want(SettingsButton, NotSS && ((C && !Bc) || (A && Act)));
    want(RecordButton,
         call && call->state() == ACTIVE && config::isFeatureAvailable(kRecordingFeature) && NotSS);
    want(MoreButton, (overflowButtons_ & wantedButtons_).count(true) > 0);

    const bool raiseHandRule = !I && Mod && !Own && !Speak && NotSS;
    button(RaiseHandButton)->setChecked(call && call->isRequestingToSpeak() && raiseHandRule);
    button(StopSpeakButton)->setChecked(visibleButtons_.testBit(StopSpeakButton));

    if (!A) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < kButtonCount; ++i) {
            if (!visibleButtons_.testBit(i))
                continue;
            if (first < 0)
                first = i;
            last = i;
        }
        if (first >= 0) {
            IconButton* icon = button(first)->iconButton();
            icon->setFlags(icon->flags() | IconButton::RoundLeft);
            icon = button(last)->iconButton();
            icon->setFlags(icon->flags() | IconButton::RoundRight);
        }
    }
    if (changed && !silent)
        emit layoutChanged();
}

void CallControlPanel::updateLayout(int width)
{
    const int w = width > 0 ? width : this->width();
    CallEntity* call = currentcall::call();
    int x = 0;
    if (call && call->isAccepted() && mode_ != ScreenSharing) {
        const int reserve = scaled(kTitleReserve, gui::style.scale) + buttonSize_ / 2 +
                            (avatarVisible_ ? gui::style.callScreen.value7 - margin_ : 0);
        overflowButtons_.fill(false);
        updateButtons(true);
        int free = w - buttonsWidth();
        // Only shown buttons move into the menu: a hidden one there would
        // offer what the call cannot do now.
        for (int i = 1; i < kButtonCount; ++i) {
            if (!visibleButtons_.testBit(i))
                continue;
            free += buttonSize_ + buttonSpacing_;
            if (free < reserve)
                overflowButtons_.setBit(i, true);
        }
        updateButtons(false);
        // A bar narrower than the title's room and the row (the floating
        // window, a main window narrowed beside the side panel) ends the row
        // at its right edge, where the title's text stops too, so that More
        // is not cut off.
        x = std::min((w + reserve - buttonsWidth()) / 2 - buttonSize_, w - buttonsWidth());
    } else {
        updateButtons(false);
        x = w - buttonsWidth();
    }
    const int h = barHeight();
    for (int i = 0; i < kButtonCount; ++i) {
        if (!visibleButtons_.testBit(i) || overflowButtons_.testBit(i))
            continue;
        CallPanelButton* b = button(i);
        b->move(x, (h - b->height()) / 2);
        b->updateTooltipPosition();
        x += buttonSize_ + buttonSpacing_;
    }
}

void CallControlPanel::showMoreMenu()
{
    if (!visibleButtons_.testBit(MoreButton) || moreMenu_->isVisible())
        return;
    moreMenu_->clear();
    for (int i = 1; i < kButtonCount; ++i) {
        if (!overflowButtons_.testBit(i) || !wantedButtons_.testBit(i))
            continue;
        CallPanelButton* b = button(i);
        moreMenu_->addItem(i, b->shownText(), RVPixmap(), -1, true);
    }
    moreMenu_->updateSize();
    CallPanelButton* more = button(MoreButton);
    placeMoreMenu(QPoint(std::min(more->x(), width() - moreMenu_->width() - gui::style.px3),
                         more->y() - gui::style.px3 - moreMenu_->height()));
    moreMenu_->popup(0);
    // A press outside the menu or Escape closes it.
    qApp->installEventFilter(this);
}

// The menu lies on the call view, pushed down to the view's top edge when
// the room above the bar is too low. A menu that does not fit the view (a
// long list in the floating window), or whose place there is off the
// screen, becomes a window of its own, kept to its wanted place as far as
// the screen allows.
void CallControlPanel::placeMoreMenu(const QPoint& wanted)
{
    QWidget* host = moreMenu_->parentWidget();
    if (!host)
        return;
    const QSize size = moreMenu_->size();
    QRect inHost(host == this ? wanted : mapTo(host, wanted), size);
    inHost.moveTopLeft(QPoint(std::max(0, inHost.left()), std::max(0, inHost.top())));
    QScreen* screen = host->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const bool onScreen =
        available.isEmpty() || available.contains(QRect(host->mapToGlobal(inHost.topLeft()), size));
    if (host->rect().contains(inHost) && onScreen) {
        if (moreMenu_->isWindow()) {
            moreMenu_->setWindowFlags(Qt::Widget);
            moreMenu_->setAttribute(Qt::WA_TranslucentBackground, false);
            moreMenu_->setAttribute(Qt::WA_NoSystemBackground, false);
            moreMenu_->clearMask();
        }
        moreMenu_->move(inHost.topLeft());
        return;
    }
    QPoint global = mapToGlobal(wanted);
    if (!available.isEmpty()) {
        global.setX(
            std::max(available.left(), std::min(global.x(), available.right() + 1 - size.width())));
        global.setY(std::max(available.top(),
                             std::min(global.y(), available.bottom() + 1 - size.height())));
    }
    if (!moreMenu_->isWindow()) {
        // Above the call window, without taking the focus from it.
        moreMenu_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                  Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        moreMenu_->setAttribute(Qt::WA_TranslucentBackground);
        moreMenu_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // A window off a compositing screen is cut to the menu's shape.
    moreMenu_->updateShadow(moreMenu_->contentRect(), gui::style.common.radius);
    moreMenu_->move(global);
}

// Painting.

void CallControlPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    if (cornerRadius_ != 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(r), cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(r);
        painter.fillRect(r, Qt::black);
    }
    if (isIncomingLayout()) {
        painter.fillRect(QRect(QPoint(r.right() - buttonsWidth() + 1, r.top()), r.bottomRight()),
                         QColor(41, 41, 41));
    }
    if (!peer_)
        return;
    CallEntity* call = currentcall::call();
    const QRect t(QPoint(margin_, margin_),
                  QPoint(r.right() - buttonsWidth(), r.bottom() - margin_));
    const Font& nameFont =
        call && call->isAccepted() ? gui::style.fontRegular14 : gui::style.fontSemibold13;
    const Font& statusFont = gui::style.fontRegular13;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    UiFacade* ui = facade();
    base::ConferenceCall* inv =
        invitationPending() && ui ? ui->conferenceCallInvitation() : nullptr;
    QString name;
    base::RVPeerData* shown = speakingPeer_ ? speakingPeer_ : peer_;
    if (inv) {
        // The chat's name keeps off the buttons: it is elided to the part of
        // the bar they leave free, and left out when they leave none.
        const QRect top(r.left() + margin_, r.top(), r.width() - buttonsWidth() - 2 * margin_,
                        r.height() - 2 * margin_);
        if (top.width() > 0) {
            painter.setFont(gui::style.fontSemibold14->font);
            painter.setPen(Qt::white);
            painter.drawText(
                top, Qt::AlignCenter,
                painter.fontMetrics().elidedText(peer_->name(), Qt::ElideRight, top.width()));
        }
        base::CallerUser* caller = inv->initiatorCaller();
        if (!caller)
            return;
        name = caller->name();
        shown = nullptr;
    } else {
        name = shown->name();
    }
    // The title block: an optional round avatar, the name and the status line.
    QRect text = t;
    if (avatarVisible_ && shown) {
        const int side = std::min(t.height(), gui::style.callScreen.value7 - 2 * margin_);
        const QRect avatar(t.left(), t.top() + (t.height() - side) / 2, side, side);
        paintPeerAvatar(painter, shown, avatar, gui::style.fontSemibold13, 0, 0);
        text.setLeft(avatar.right() + 1 + margin_);
    }
    const QFontMetrics& nameMetrics = nameFont->metrics;
    const QFontMetrics& statusMetrics = statusFont->metrics;
    const int block = nameMetrics.height() + (statusText_.isEmpty() ? 0 : statusMetrics.height());
    int y = text.top() + (text.height() - block) / 2;
    painter.setFont(nameFont->font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(text.left(), y, text.width(), nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
    if (!statusText_.isEmpty()) {
        y += nameMetrics.height();
        painter.setFont(statusFont->font);
        painter.setPen(statusColor());
        painter.drawText(QRect(text.left(), y, text.width(), statusMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         statusMetrics.elidedText(statusText_, Qt::ElideRight, text.width()));
    }
}

void CallControlPanel::moveEvent(QMoveEvent* event)
{
    RVWidget::moveEvent(event);
    for (CallPanelButton* b : buttons_)
        b->updateTooltipPosition();
}

// The menu does not outlive the bar's showing: a child of the call view
// would come back with the view, a window of its own would stay behind.
void CallControlPanel::hideEvent(QHideEvent* event)
{
    RVWidget::hideEvent(event);
    moreMenu_->hide();
}

bool CallControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return RVWidget::eventFilter(watched, event);
    if (!moreMenu_->isVisible() || moreMenu_->animationState() == RVAnimatedWidget::Hiding) {
        qApp->removeEventFilter(this);
        return RVWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!QRect(moreMenu_->mapToGlobal(QPoint(0, 0)), moreMenu_->size()).contains(at))
            moreMenu_->fadeOut();
    } else if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        moreMenu_->fadeOut();
        return true;
    }
    return RVWidget::eventFilter(watched, event);
}

void CallControlPanel::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    updateLayoutIfActive(0);
    for (CallPanelButton* b : buttons_)
        b->updateTooltipPosition();
}

}  // namespace crv::gui
