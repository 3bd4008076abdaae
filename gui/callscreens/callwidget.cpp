/*
 * Shows one call, or the invitation to a conference, as a video surface with a control panel, and
 * paints the peer's avatar and status itself while no remote tile has video. activate() picks
 * context and peer and wires the panel's buttons, callStateChanged() then drives status, badges
 * and microphone checks, and deactivate() undoes the wiring. Geometry goes through
 * layoutContent(), which the sliding panel, the surface and mode changes all trigger. The current
 * call, manager and facade are fetched anew at each use and may be null. Two detectors watch the
 * microphone: speech while muted raises a hint, total silence opens a dialog.
 */
#include "gui/callscreens/callwidget.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/calleruser.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "calls/callsaudiodetector.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "config/globalconfig.h"
#include "gui/callscreens/callcontrolpanel.h"
#include "gui/callscreens/calldropdialog.h"
#include "gui/callscreens/calleventmanager.h"
#include "gui/callscreens/callguimode.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/callscreens/currentcall.h"
#include "gui/callscreens/micproblemsdialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "mmedia/player.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace crv::gui {

using namespace icons;

namespace {

constexpr int kSlideMs = 300;
constexpr int kProblemSound = 3;
const QColor kFailure(243, 79, 73);

// Shared by all call bodies, so a mode change that replaces the widget cannot lead to a second
// dialog. It is cleared when the dialog is answered, destroyed unanswered, or overtaken by the end
// of the call.
bool micProblemDialogShown = false;

// Every call body alive, so that a window can reach the main window's one.
QList<CallWidget*>& liveBodies()
{
    // Holds the widgets without owning them: the constructor appends each one and the destructor
    // takes it out.
    static QList<CallWidget*> bodies;
    return bodies;
}

UiFacade* facade()
{
    return UiFacade::instance();
}

// Closes the microphone problem dialog it belongs to once the call is over:
// the warning is about a call that no longer runs.
class CallEndCloser : public QObject, public calls::CallWatcher {
public:
    // Being a child of the dialog, the closer is deleted with it, so dialog_ stays valid for as
    // long as the closer lives.
    explicit CallEndCloser(Dialog* dialog) : QObject(dialog), dialog_(dialog) {}

    void callStateChanged(CallStates state) override
    {
        // Passing states such as RECONNECTING leave the dialog open, as the call may still go on.
        if (state != DISCONNECTING && state != ERROR && state != INACTIVE)
            return;
        // Cleared before the close, because the destroyed handler in notifyMicProblem() tests this
        // flag and would otherwise treat the dialog as dismissed unanswered.
        micProblemDialogShown = false;
        // Queued: finishing the dialog may delete it, and this with it.
        QMetaObject::invokeMethod(dialog_, &Dialog::close, Qt::QueuedConnection);
    }

private:
    Dialog* dialog_;
};

// Runs its action once: when asked, or at the latest when it goes.
class RunOnce {
public:
    explicit RunOnce(std::function<void()> action) : action_(std::move(action)) {}
    ~RunOnce() { run(); }
    // A copy would carry the action too and run it a second time from its own destructor; sharing
    // goes through a shared_ptr instead.
    RunOnce(const RunOnce&) = delete;
    RunOnce& operator=(const RunOnce&) = delete;

    void run()
    {
        // The exchange empties action_ before the call, so a nested run(), or the destructor
        // later, finds nothing left to do.
        if (std::function<void()> action = std::exchange(action_, {}))
            action();
    }

private:
    std::function<void()> action_;
};

int s(int n)
{
    return scaled(n, gui::style.scale);
}

}  // namespace

// One changeable set for all widgets. The constructor copies the values into its timers, so a
// change reaches only widgets created afterwards.
CallWidget::Timings& CallWidget::timings()
{
    static Timings value;
    return value;
}

// Builds an inactive widget without a context; activate() supplies both later. The callback of
// panelHeight_ uses the video surface and the panel, so the animation must not fire before these
// exist.
CallWidget::CallWidget(QWidget* parent, int mode, const QSize& localTileSize)
    : RVWidget(parent),
      base::ContextMember(nullptr),
      mode_(mode),
      localTileSize_(localTileSize),
      panelHeight_(easeOutCirc, [this] { layoutContent(); }),
      statusColor_(Qt::white),
      speechDetector_(new calls::CallsAudioDetector(this, 1000, 20.0f)),
      silenceDetector_(new calls::CallsAudioDetector(this, 5000, 0.0f)),
      videoSurface_(new CallVideoSurface(this, localTileSize, Color(16, 16, 16, 255))),
      controlPanel_(new CallControlPanel(this)),
      liveBadge_(new FlatButton(this, tr("LIVE"), Color(242, 63, 63, 255), s(12), s(3),
                                gui::style.fontSemibold13, true)),
      micHint_(new IconButton(this, gui::style.pixmapCopy(kSvgCallAudioOn30),
                              gui::style.callScreen.value1, Color(171, 55, 55, 255), 10,
                              Color(46, 125, 106, 255))),
      viewersBadge_(new FlatButton(this, QString(), Color(0, 0, 0, 127), s(12), s(3),
                                   gui::style.fontSemibold13, true)),
      eventManager_(new CallEventManager(this))
{
    hideTimer_.setInterval(timings().hideMs);
    // One tick a second, which lets onHintTick() count hintTicks_ as seconds.
    hintTimer_.setInterval(1000);
    micCheckTimer_.setSingleShot(true);
    // The setting is in seconds and the timer wants milliseconds: 30 becomes 30000. onHintTick()
    // uses the same setting as a number of one-second ticks.
    micCheckTimer_.setInterval(config::callsConfig().micProblemNotifyInterval() * 1000);
    invitationTimer_.setSingleShot(true);
    invitationTimer_.setInterval(timings().invitationDropMs);
    liveBodies().append(this);

    for (FlatButton* badge : {liveBadge_, viewersBadge_}) {
        badge->setTextColor(Color(Qt::white));
        badge->setActive(false);
        badge->setSquareCorners(FlatButton::SquareLeft | FlatButton::SquareRight);
        badge->hide();
    }
    micHint_->setBackgroundColor(Color(171, 55, 55, 255));
    micHint_->setText(tr("Are you talking? Your mic is muted. Click to unmute"), Color(Qt::white),
                      gui::style.fontSemibold14, gui::style.px16);
    micHint_->hide();

    connect(controlPanel_, &CallControlPanel::layoutChanged, this, &CallWidget::layoutContent);
    connect(videoSurface_, &CallVideoSurface::allVideosDisabled, this, &CallWidget::layoutContent);
    connect(videoSurface_, &CallVideoSurface::allRemoteVideosDisabled, this,
            &CallWidget::layoutContent);
    // Connected ahead of the forwarding below. Slots run in the order of connection, so the
    // panel's avatar is up to date before anyone outside hears of the new size.
    connect(videoSurface_, &CallVideoSurface::localVideoSizeChanged, this,
            &CallWidget::updatePeerAvatar);
    connect(videoSurface_, &CallVideoSurface::localVideoSizeChanged, this,
            &CallWidget::localVideoSizeChanged);
    // onVideoClicked() takes no argument, so Qt drops the subscription id for it; the forwarded
    // signal on the next line still carries it.
    connect(videoSurface_, &CallVideoSurface::videoClicked, this, &CallWidget::onVideoClicked);
    connect(videoSurface_, &CallVideoSurface::videoClicked, this, &CallWidget::videoClicked);
    connect(videoSurface_, &CallVideoSurface::videoHovered, this, &CallWidget::videoHovered);
    connect(videoSurface_, &CallVideoSurface::centralVideoActivated, this,
            &CallWidget::centralVideoActivated);
    connect(videoSurface_, &CallVideoSurface::centralVideoDeactivated, this,
            &CallWidget::centralVideoDeactivated);
    connect(videoSurface_, &CallVideoSurface::scrollVideosButtonClicked, this,
            &CallWidget::scrollVideosButtonClicked);
    connect(controlPanel_, &CallControlPanel::chatToggled, this, &CallWidget::chatToggled);
    connect(controlPanel_, &CallControlPanel::participantsToggled, this,
            &CallWidget::participantsToggled);
    connect(controlPanel_, &CallControlPanel::webViewToggled, this, &CallWidget::webViewToggled);
    connect(controlPanel_, &CallControlPanel::backClicked, this, &CallWidget::onBackClicked);

    connect(speechDetector_, &calls::CallsAudioDetector::audioDetected, this,
            &CallWidget::onSpeechDetected);
    connect(micHint_, &AbstractButton::clicked, this, &CallWidget::onHintClicked);
    connect(&hintTimer_, &QTimer::timeout, this, &CallWidget::onHintTick);
    connect(silenceDetector_, &calls::CallsAudioDetector::totalSilenceDetected, this,
            &CallWidget::onSilenceDetected);
    connect(&micCheckTimer_, &QTimer::timeout, this, &CallWidget::onMicCheck);
    connect(&invitationTimer_, &QTimer::timeout, this, [this] {
        // Only the invitation the timer was armed for goes.
        UiFacade* ui = facade();
        base::ConferenceCall* pending = ui ? ui->conferenceCallInvitation() : nullptr;
        if (pending && pending->peerKey() == invitationKey_)
            ui->hideConferenceCallInvitation();
    });

    if (calls::CallsManager* calls = currentcall::manager()) {
        connect(calls, &calls::CallsManager::audioMuteChanged, this, &CallWidget::onMuteChanged);
        // Muting the remote video is the only kind that matters here; changes of the other
        // renderer types are ignored.
        connect(calls, &calls::CallsManager::videoMuteChanged, this,
                [this](voxalin::VideoRendererType type, bool) {
                    if (type == voxalin::RemoteVideo)
                        updateStatusText();
                });
    }
    if (UiFacade* ui = facade()) {
        connect(ui, &UiFacade::callGuiModeChanged, this, [this](int mode) {
            // Goes first because it resets panelHeight_, which layoutContent() reads in full
            // screen.
            setFullScreenMode(mode == FullScreen);
            updateLiveBadge();
            layoutContent();
        });
    }
    connect(&hideTimer_, &QTimer::timeout, this, &CallWidget::hideControlPanelAnim);
    // A widget created while full screen is already on gets no mode change signal for it, so the
    // mode is applied once by hand.
    setFullScreenMode(currentcall::facadeMode() == FullScreen);
}

CallWidget::~CallWidget()
{
    // Taken off the list first, so that openMainWindowPanel() cannot find a widget that is going
    // away. The child widgets used by deactivate() still exist here, as QWidget deletes them only
    // after this destructor body.
    liveBodies().removeOne(this);
    deactivate();
}

void CallWidget::openMainWindowPanel(int button)
{
    if (currentcall::facadeMode() != InMainWindow)
        return;
    // Only the first main window body is served, and bodies of other windows are skipped. Without
    // one, the request does nothing.
    for (CallWidget* body : liveBodies()) {
        if (body->mode_ != InMainWindow)
            continue;
        switch (button) {
            case CallControlPanel::ChatButton:
                // Marks the button on the panel and then tells the listeners, so that they open
                // the chat just as they do for a click.
                body->setChatChecked(true);
                emit body->chatToggled(true);
                break;
            case CallControlPanel::WebPanelButton:
                body->setWebViewChecked(true);
                emit body->webViewToggled(true);
                break;
            case CallControlPanel::ParticipantsButton:
                body->setParticipantsChecked(true);
                emit body->participantsToggled(true);
                break;
            default:
                break;
        }
        return;
    }
}

bool CallWidget::isMicProblemDialogShown()
{
    return micProblemDialogShown;
}

QColor CallWidget::statusColor() const
{
    // An unset colour gives an invalid QColor, not black.
    return statusColor_.isNull() ? QColor() : statusColor_->color;
}

// Life cycle.

void CallWidget::activate()
{
    // Makes a repeated call harmless and ends a loop: activate() runs callStateChanged(), which
    // may call activate() again after an upgrade.
    if (active_)
        return;
    UiFacade* ui = facade();
    base::ConferenceCall* invitation = ui ? ui->conferenceCallInvitation() : nullptr;
    CallEntity* call = currentcall::call();
    qint32 organization = 0;
    PeerId chat;
    // An invitation wins over a running call: the widget then shows the inviting chat, even though
    // a call exists.
    if (invitation) {
        const base::ConferenceCallPeerKey key = invitation->peerKey();
        organization = key.organizationId;
        chat = key.peer;
        AppLog::instance()->msgv(
            nullptr, AppLog::Info, true, LogNormal,
            QStringLiteral("Ui.conferenceNotification()->pidFull() = ") + QString::number(chat.id));
    } else if (call) {
        organization = call->accountId();
        chat = call->peerId();
        AppLog::instance()->msgv(
            nullptr, AppLog::Info, true, LogNormal,
            QStringLiteral("call()->id().pidFull() = ") + QString::number(chat.id));
    }
    base::Context* context = base::Context::find(organization);
    // Leaves before active_ is set, so a later activate() can still succeed once the context is
    // there.
    if (!context)
        return;
    setContext(context);
    active_ = true;
    // May stay null, in which case paintEvent() draws the background alone.
    peer_ = context->model() ? context->model()->findPeer(chat.type, chat.id) : nullptr;
    const bool accepted = call && call->isAccepted();
    controlPanel_->setCornerRadius(accepted ? 0 : gui::style.px8);
    controlPanel_->activate(peer_);

    calls::CallsManager* calls = currentcall::manager();
    if (invitation) {
        controlPanel_->setAvatarVisible(true);
        controlPanel_->setStatus(
            invitation->isBroadcast() ? tr("Started broadcasting") : tr("Started conference"),
            Color());
        // The invitation is looked up again at the click, since it may have been hidden or
        // replaced since activation.
        connect(controlPanel_, &CallControlPanel::callAcceptClicked, this, [this] {
            UiFacade* facadeNow = facade();
            base::ConferenceCall* pending =
                facadeNow ? facadeNow->conferenceCallInvitation() : nullptr;
            if (!pending)
                return;
            facadeNow->hideConferenceCallInvitation();
            CallEntity* callNow = currentcall::call();
            // The second argument is true only if there is a current call and its camera is muted;
            // with no call it is false.
            if (calls::CallsManager* callsNow = currentcall::manager())
                callsNow->joinConferenceCall(base::JoinableConferenceCall{pending, {}},
                                             callNow && callNow->testFlags(CameraMuted));
        });
        // Declining an invitation just hides it. No call was joined, so there is nothing to drop.
        connect(controlPanel_, &CallControlPanel::callDropClicked, this, [] {
            if (UiFacade* facadeNow = facade())
                facadeNow->hideConferenceCallInvitation();
        });
        // Remembered so that the timer can tell this invitation from one that has taken its place
        // in the meantime.
        invitationKey_ = invitation->peerKey();
        invitationTimer_.start();
    } else {
        if (call && call->isConference())
            setConferenceCall(context->model() ? context->model()->conferenceCall(chat) : nullptr);
        if (call && call->isBroadcast())
            controlPanel_->setAvatarVisible(true);
        if (calls)
            connect(controlPanel_, &CallControlPanel::callAcceptClicked, calls,
                    &calls::CallsManager::acceptCall);
        connect(controlPanel_, &CallControlPanel::callDropClicked, this, &CallWidget::onDropCall);
    }
    if (mode_ == ScreenSharing)
        videoSurface_->hide();
    else
        videoSurface_->activate();
    // Starts with the panel fully out; without this, full screen would be laid out with whatever
    // height the last slide left.
    panelHeight_.setValue(controlPanel_->preferredHeight());
    // The call may have reached its state before this widget became active, so the handler is run
    // by hand to catch up. No call counts as INACTIVE.
    callStateChanged(CallStates(call ? call->state() : INACTIVE));
    updateLiveBadge();
    layoutContent();
}

void CallWidget::deactivate()
{
    if (!active_)
        return;
    // Cleared early so that a layout triggered by the steps below finds the widget inactive and
    // updatePeerAvatar() returns at once.
    active_ = false;
    peer_ = nullptr;
    // The null receiver cuts every connection of the signal, whichever object it leads to: accept
    // goes to this widget for an invitation but to the manager for a call. If they were left, the
    // next activation would add to them and one click would act twice.
    disconnect(controlPanel_, &CallControlPanel::callAcceptClicked, nullptr, nullptr);
    disconnect(controlPanel_, &CallControlPanel::callDropClicked, nullptr, nullptr);
    invitationTimer_.stop();
    setContext(nullptr);
    setConferenceCall(nullptr);
    controlPanel_->deactivate();
    // The counterpart of activate(), which leaves the surface alone in this mode.
    if (mode_ != ScreenSharing)
        videoSurface_->deactivate();
    micHint_->hide();
    speechDetector_->stop();
    silenceDetector_->stop();
    update();
}

void CallWidget::onContextReset()
{
    // peer_ came from the model of the context that is going, so it must not be used any longer.
    peer_ = nullptr;
    update();
}

void CallWidget::callStateChanged(CallStates state)
{
    CallEntity* call = currentcall::call();
    switch (state) {
        case INACTIVE:
            setConferenceCall(nullptr);
            break;
        case CONNECTING:
            // An upgrade to a conference switches the widget off at UPGRADING; here it comes back
            // with the call's new peer. The nested callStateChanged() still sees UPGRADING as the
            // previous state, and the active_ test in activate() stops the recursion.
            if (previousCallState_ == UPGRADING && call && call->isConference())
                activate();
            break;
        case ACTIVE:
            if (call) {
                setConferenceCall(call->conferenceCall());
                base::ConferenceCall* conference = conferenceCall();
                if (conference && context()) {
                    base::RVPeerData* chat = conference->peer();
                    // The chat's full information is requested only for a lasting context whose
                    // peer is a conversation; the conference's own details are requested in either
                    // case.
                    if (!context()->isTemporary() && context()->apiWrapper() && chat &&
                        chat->toConversationPeer())
                        context()->apiWrapper()->requestFullConversationInfo(
                            chat->toConversationPeer());
                    conference->requestFullInfo();
                }
                // Someone who merely watches a broadcast does not speak in it, so neither of the
                // microphone checks is started.
                const bool listener = call->isBroadcast() && !call->isOwn();
                if (!listener) {
                    // Speech matters only while muted, as its purpose is the hint to unmute. If
                    // the user mutes later, onMuteChanged() starts the detector.
                    if (mode_ != ScreenSharing && call->testFlags(MicrophoneMuted))
                        speechDetector_->start();
                    if (config::callsConfig().showMicProblemDialog())
                        micCheckTimer_.start();
                }
            }
            break;
        case UPGRADING:
            deactivate();
            break;
        case DISCONNECTING:
            // Mirrors the ACTIVE case, which does not start the timer for a mere listener. With
            // the call already gone, the timer is stopped as well.
            if (!call || !call->isBroadcast() || call->isOwn())
                micCheckTimer_.stop();
            break;
        default:
            break;
    }
    // Stored after the switch, because the CONNECTING case compares with the state before this
    // one.
    previousCallState_ = state;
    updateStatusText();
    updateLiveBadge();
    layoutContent();
}

void CallWidget::onParticipantsChanged()
{
    updateLiveBadge();
    videoSurface_->adjustLayout();
    controlPanel_->updateLayoutIfActive(0);
}

void CallWidget::onParticipantStateChanged(const base::ConferenceCallParticipantPtr&) {}

void CallWidget::onConferenceCallChanged()
{
    // A null conference is passed on too, so that the event manager lets go of the old one; only
    // the information request is skipped for it.
    eventManager_->setConferenceCall(conferenceCall());
    if (base::ConferenceCall* conference = conferenceCall())
        conference->requestFullInfo();
    updateLiveBadge();
}

void CallWidget::onAvatarPhotoLoaded(quint64)
{
    updatePeerAvatar();
}

// Layout.

void CallWidget::layoutContent()
{
    const int W = width();
    const int H = height();
    const int ph = controlPanel_->preferredHeight();
    const int m16 = gui::style.px16;
    CallEntity* call = currentcall::call();
    const int pw = controlPanel_->buttonsWidth();
    // Before acceptance the panel floats centred below the video. With H 600, ph 80 and m16 16 the
    // surface covers 16 to 472 and the panel 488 to 568, which leaves 16 between them and 32
    // below.
    if (!call || !call->isAccepted()) {
        videoSurface_->setGeometry(m16, m16, W - 2 * m16, H - 4 * m16 - ph);
        controlPanel_->setGeometry((W - pw) / 2, H - ph - 2 * m16, pw, ph);
    } else if (mode_ == ScreenSharing) {
        controlPanel_->setGeometry(0, 0, W, ph);
    } else {
        int visible = ph;
        // While the panel slides it keeps its full height and moves past the lower edge: with H
        // 1000, ph 80 and 30 visible, the surface is 970 high and the panel starts at 970, its
        // last 50 rows outside. The minimum covers a panel that has become lower than the stored
        // animation value.
        if (currentcall::facadeMode() == FullScreen)
            visible = std::min(ph, panelHeight_.value());
        videoSurface_->setGeometry(0, 0, W, H - visible);
        controlPanel_->setGeometry(0, H - visible, W, ph);
        // Placed by the full panel height, not the visible part, so the hint stays put while the
        // panel slides.
        micHint_->setGeometry(gui::style.px1, H - ph - gui::style.px1 - s(44),
                              W - 2 * gui::style.px1, s(44));
    }
    if (currentcall::facadeMode() != FullScreen)
        updatePeerAvatar();
    liveBadge_->move(s(12), gui::style.px8);
    // QRect::right() is the last column inside, hence the extra 1: a badge at 12 with width 50
    // ends at 61, so the next starts at 67 with a gap of 5.
    viewersBadge_->move(liveBadge_->geometry().right() + 1 + gui::style.px5, liveBadge_->y());
    eventManager_->setArea(videoSurface_->geometry());
    update();
}

void CallWidget::updatePeerAvatar()
{
    if (!active_)
        return;
    CallEntity* call = currentcall::call();
    // In an accepted call the panel shows the avatar while remote video or desktop is on, because
    // the large painted one is then absent. With both off, the large one does the job, except in
    // ScreenSharing mode, whose surface is hidden.
    bool wanted = true;
    if (!call || !call->isAccepted())
        wanted = false;
    else if (call->testFlags(RemoteVideoDisabled) && call->testFlags(RemoteDesktopDisabled))
        wanted = mode_ == ScreenSharing;
    // layoutContent() calls back into this method, so the new layout is made only on a change; the
    // second pass finds both values equal and the recursion ends.
    if (wanted != controlPanel_->isAvatarVisible()) {
        controlPanel_->setAvatarVisible(wanted);
        layoutContent();
    }
}

void CallWidget::updateLiveBadge()
{
    base::ConferenceCall* conference = conferenceCall();
    CallEntity* call = currentcall::call();
    const int mode = currentcall::facadeMode();
    // The badges need a conference, a window large enough to be the main or full screen one, and a
    // running call. A reconnecting call keeps them, so they do not flicker when the line is weak.
    const bool allowed = conference && (mode == InMainWindow || mode == FullScreen) && call &&
                         (call->state() == ACTIVE || call->state() == RECONNECTING);
    if (allowed) {
        const bool broadcast = conference->isBroadcast();
        liveBadge_->setVisible(broadcast);
        viewersBadge_->setVisible(broadcast);
        // A conference without a participant list counts as 0. The number is the size of the whole
        // list, with no one left out.
        const int count = conference->participants() ? int(conference->participants()->size()) : 0;
        viewersBadge_->setText(QString::number(count));
    } else {
        liveBadge_->hide();
        viewersBadge_->hide();
        viewersBadge_->setText(QString());
    }
}

void CallWidget::updateStatusText()
{
    // Reset on each update, so the failure colour of an earlier state does not stay on later
    // texts.
    statusColor_ = Color(Qt::white);
    CallEntity* call = currentcall::call();
    // Without a call the state is INACTIVE, which is why the CONNECTING and PREACTIVE cases may
    // use call unchecked while the INACTIVE case tests it.
    const qint32 state = call ? call->state() : INACTIVE;
    switch (state) {
        case INACTIVE: {
            base::ConferenceCall* conference = call ? call->conferenceCall() : nullptr;
            base::CallerUser* caller = conference ? conference->initiatorCaller() : nullptr;
            if (call && call->isConference() && !call->isAccepted() && caller)
                statusText_ = tr("%0 calling...").replace(QLatin1String("%0"), caller->name());
            else
                statusText_ = tr("Waiting online...");
            break;
        }
        case CONNECTING:
        case PREACTIVE:
            if (call->isAccepted())
                statusText_ = tr("Connecting...");
            else if (call->isIncoming())
                statusText_ = tr("Incoming call");
            else
                statusText_ = tr("Connecting...");
            break;
        case ACTIVE:
        case UPGRADING:
            // An empty text makes paintEvent() leave out the status line altogether.
            statusText_.clear();
            break;
        case RECONNECTING:
            // The line break is kept: avatarView() splits the text there and shortens each line on
            // its own.
            statusText_ = tr("Your connection is weak,\nplease wait while we try to fix this");
            statusColor_ = Color(kFailure);
            break;
        case ERROR:
            statusText_ = tr("Connection Failure");
            statusColor_ = Color(kFailure);
            break;
        case DISCONNECTING:
            statusText_ = tr("Call Ended");
            break;
        default:
            break;
    }
    update();
}

// Painting.

CallWidget::AvatarView CallWidget::avatarView() const
{
    // Returned as it is when there is nothing to show; callers test shown before they touch the
    // fonts or boxes.
    AvatarView view;
    CallEntity* call = currentcall::call();
    if (!peer_ || !call)
        return view;
    base::RVPeerData* shown = peer_;
    // A broadcast shows the person who started it, not the chat, if the initiator has type 0 and
    // so is looked up among the model's users. An initiator of another type leaves the chat in
    // place, and a user the model lacks gives an empty view.
    if (call->isBroadcast()) {
        base::ConferenceCall* conference = conferenceCall();
        const base::CallParticipantId initiator =
            conference ? conference->initiator() : base::CallParticipantId();
        if (conference && initiator.type() == 0) {
            base::RVModel* model = context() ? context()->model() : nullptr;
            shown = model ? model->user(initiator.id()) : nullptr;
        }
        if (!shown)
            return view;
    }
    view.shown = shown;
    view.nameFont = Font(s(17), 0, 1);
    view.statusFont = Font(s(13), 0, 1);
    const QRect area = videoSurface_->geometry();
    const QFontMetrics& nm = view.nameFont->metrics;
    const QFontMetrics& sm = view.statusFont->metrics;
    // Long names are elided to the video area rather than cut at its edges.
    QStringList statusLines = statusText_.split(QLatin1Char('\n'));
    for (QString& line : statusLines)
        line = sm.elidedText(line, Qt::ElideRight, area.width());
    view.status = statusLines.join(QLatin1Char('\n'));
    // The box is far larger than the text, so lines break only at the line breaks within it. Just
    // the width and height of the result are used, as its position refers to this measuring box.
    view.statusBox = sm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignHCenter, view.status);
    view.name = nm.elidedText(shown->name(), Qt::ElideRight, area.width());
    // In a video area too low for the whole group and the glow around the
    // avatar, the avatar shrinks rather than being cut at the top.
    const int texts = gui::style.px48 + gui::style.px6 + nm.height() + 2 * sm.height();
    // With a name 20 high, status lines of 16 and unscaled margins, texts is 48 + 6 + 20 + 32 =
    // 106. An area 200 high leaves 200 - 106 - 32 = 62 for the avatar, if the style's limit allows
    // it, and the group then starts 16 from the top, just enough for the glow. At 120 the sum is
    // negative and becomes 0.
    const int A =
        std::clamp(area.height() - texts - 2 * gui::style.px16, 0, gui::style.callScreen.value3);
    // The widest of name, status and avatar sets the column, so centring each within it lines all
    // three up on one axis.
    view.column = std::max({nm.horizontalAdvance(view.name), view.statusBox.width(), A});
    view.left = area.left() + (area.width() - view.column) / 2;
    const int top = area.top() + (area.height() - (texts + A)) / 2;
    view.avatar = QRect(view.left + (view.column - A) / 2, top, A, A);
    return view;
}

QRect CallWidget::avatarViewRect() const
{
    // Comes from the same calculation as the painting, so the rectangle matches what is on screen;
    // it is a null rectangle if nothing is shown.
    return avatarView().avatar;
}

void CallWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(opacity_);
    // A floating window gets rounded corners, whose outside is left unpainted here; the other
    // modes fill the whole rectangle.
    if (mode_ == Floating) {
        p.setPen(Qt::NoPen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.drawRoundedRect(rect(), cornerRadius_, cornerRadius_);
    } else {
        p.fillRect(rect(), Qt::black);
    }
    if (!peer_ || !currentcall::call())
        return;
    bool anyVideo = false;
    // One remote tile with video is enough to drop the avatar and the status text, whatever the
    // other tiles show.
    for (VideoWidget* tile : videoSurface_->remoteVideos())
        anyVideo |= tile->hasVideo();
    if (anyVideo)
        return;
    const AvatarView view = avatarView();
    if (!view.shown)
        return;
    const QRect& avatar = view.avatar;
    const QFontMetrics& nm = view.nameFont->metrics;
    // The glow fades out at half the avatar's width plus 16, which is also the edge of the ellipse
    // drawn below. The avatar is painted over its middle, so a soft ring remains.
    QRadialGradient glow(
        QPointF((avatar.left() + avatar.right()) / 2, (avatar.top() + avatar.bottom()) / 2),
        avatar.width() / 2 + gui::style.px16);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawEllipse(
        avatar.adjusted(-gui::style.px16, -gui::style.px16, gui::style.px16, gui::style.px16));
    paintPeerAvatar(p, view.shown, avatar, gui::style.fontSemibold35, 0, 0);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(view.nameFont->font);
    // These offsets must agree with texts in avatarView(), which reserves the same 48 and 6 when
    // it sizes and centres the group.
    const int nameTop = avatar.top() + avatar.height() + gui::style.px48;
    p.drawText(QRect(view.left, nameTop, view.column, nm.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, view.name);
    if (!statusText_.isEmpty()) {
        p.setPen(statusColor());
        p.setFont(view.statusFont->font);
        p.drawText(QRect(view.left, nameTop + nm.height() + gui::style.px6, view.column,
                         view.statusBox.height()),
                   Qt::AlignHCenter, view.status);
    }
}

void CallWidget::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    layoutContent();
}

// Full screen.

bool CallWidget::isFullScreenNow() const
{
    return currentcall::facadeMode() == FullScreen;
}

int CallWidget::centralFrameHeight() const
{
    // With -1 the comparisons below take the video as not reaching the panel, so the panel stays
    // out while there is no central video.
    return videoSurface_->hasCentralVideo() ? videoSurface_->centralVideoSize().height() : -1;
}

void CallWidget::setFullScreenMode(bool on)
{
    // Without tracking Qt sends moves only while a button is held, and the panel could not react
    // to the bare pointer. The surface covers most of the widget, so it needs tracking as well.
    setMouseTracking(on);
    videoSurface_->setMouseTracking(on);
    videoSurface_->setPassMouseMoves(on);
    if (on)
        hideTimer_.start();
    else
        hideTimer_.stop();
    // Put back to full height in both directions, so a panel hidden in full screen is not still
    // hidden at the next switch.
    panelHeight_.setValue(controlPanel_->preferredHeight());
}

void CallWidget::showControlPanelAnim()
{
    // Starts from the present height, not from 0, so a slide that is interrupted halfway turns
    // round without a jump.
    panelHeight_.start(panelHeight_.value(), controlPanel_->preferredHeight(), kSlideMs);
}

void CallWidget::hideControlPanelAnim()
{
    // Hiding the panel makes sense only if it costs the video room. With a height of 1000 and a
    // panel of 80, a frame 700 high fits into the 920 above and the panel stays, while a frame of
    // 1000 lets it slide away.
    if (!isFullScreenNow() || height() - controlPanel_->preferredHeight() >= centralFrameHeight())
        return;
    panelHeight_.start(panelHeight_.value(), 0, kSlideMs);
}

void CallWidget::mouseMoveEvent(QMouseEvent* event)
{
    RVWidget::mouseMoveEvent(event);
    if (!isFullScreenNow())
        return;
    const int ph = controlPanel_->preferredHeight();
    // The zone that calls up the panel is twice its height: with a height of 1000 and a panel of
    // 80, moves down to y 840 only restart the countdown. Below that, or when the video does not
    // reach the panel, the panel comes out and the countdown stops, so it does not vanish under
    // the pointer.
    if (qRound(event->position().y()) <= height() - 2 * ph &&
        height() - ph < centralFrameHeight()) {
        hideTimer_.start();
        return;
    }
    showControlPanelAnim();
    hideTimer_.stop();
}

void CallWidget::onVideoClicked()
{
    if (!isFullScreenNow() || height() - controlPanel_->preferredHeight() >= centralFrameHeight())
        return;
    // Unlike a move near the panel, a click leaves the countdown running, so the panel goes away
    // again by itself.
    showControlPanelAnim();
    hideTimer_.start();
}

// The microphone hint.

bool CallWidget::isMuted() const
{
    CallEntity* call = currentcall::call();
    return call && call->testFlags(MicrophoneMuted);
}

void CallWidget::playProblemSound()
{
    if (config::callsConfig().micProblemSound())
        mmedia::Player::instance()->play(kProblemSound, false);
}

void CallWidget::onSpeechDetected()
{
    CallEntity* call = currentcall::call();
    if (currentcall::facadeMode() == ScreenSharing || mode_ == ScreenSharing || !call ||
        !call->isActive())
        return;
    // The microphone may have been unmuted by the time speech is reported; then there is no hint
    // and detection just ends.
    if (isMuted()) {
        micHint_->show();
        micHint_->raise();
        playProblemSound();
        hintTimer_.start();
    }
    // Stopped so that continued talking does not raise the hint again at once; onHintTick() starts
    // it again after the pause.
    speechDetector_->stop();
}

void CallWidget::onHintTick()
{
    if (currentcall::facadeMode() == ScreenSharing || !isMuted())
        return;
    // Two phases share hintTicks_. From 0, three ticks count up with the hint visible and the
    // fourth hides it and starts over; then, with a notify interval of 30, the 30th hidden tick
    // restarts the detector and stops this timer, about 34 seconds after the hint appeared.
    if (micHint_->isVisible()) {
        if (hintTicks_ < 3) {
            ++hintTicks_;
        } else {
            micHint_->hide();
            hintTicks_ = 0;
        }
        return;
    }
    if (++hintTicks_ >= config::callsConfig().micProblemNotifyInterval()) {
        speechDetector_->start();
        hintTicks_ = 0;
        hintTimer_.stop();
    }
}

void CallWidget::onHintClicked()
{
    // switchMicrophone() toggles, so it is called only while still muted; otherwise a late click
    // on the hint would mute the user again.
    if (isMuted()) {
        if (calls::CallsManager* calls = currentcall::manager())
            calls->switchMicrophone();
        hintTimer_.stop();
    }
    micHint_->hide();
}

void CallWidget::onMuteChanged(bool muted)
{
    CallEntity* call = currentcall::call();
    if (currentcall::facadeMode() == ScreenSharing || mode_ == ScreenSharing || !call ||
        !call->isActive())
        return;
    // A mere listener of a broadcast gets no speech detection, the same rule as in
    // callStateChanged().
    if (call->isBroadcast() && !call->isOwn())
        return;
    if (muted) {
        speechDetector_->start();
    } else {
        speechDetector_->stop();
        micHint_->hide();
        hintTimer_.stop();
    }
}

// The silent microphone.

void CallWidget::onMicCheck()
{
    // A check armed before the call ended has nothing left to check.
    CallEntity* call = currentcall::call();
    if (!call || !call->isActive())
        return;
    // With no input device there is nothing to listen to, so the problem is reported at once;
    // otherwise the silence detector has to confirm it.
    if (calls::audioInputDevices().isEmpty())
        notifyMicProblem();
    else
        silenceDetector_->start();
}

void CallWidget::onSilenceDetected()
{
    CallEntity* call = currentcall::call();
    if (currentcall::facadeMode() == ScreenSharing || mode_ == ScreenSharing || !call ||
        !call->isActive())
        return;
    notifyMicProblem();
    // One report per check: the next one comes from micCheckTimer_, which the dialog's answer
    // starts again.
    silenceDetector_->stop();
}

void CallWidget::notifyMicProblem()
{
    UiFacade* ui = facade();
    if (!ui || !config::callsConfig().showMicProblemDialog() || micProblemDialogShown)
        return;
    auto* dialog = new MicProblemsDialog;
    // A mode change may delete this widget while the dialog is open.
    QPointer<CallWidget> self(this);
    QPointer<MicProblemsDialog> box(dialog);
    // Shared by the handlers below, so that the one for destruction knows whether the dialog has
    // already been answered and does not restart the check twice.
    auto answered = std::make_shared<bool>(false);
    auto restart = [self](bool dontShowAgain) {
        // The next check only while the call the dialog was about goes on.
        CallEntity* call = currentcall::call();
        if (self && !dontShowAgain && call && call->isActive())
            self->micCheckTimer_.start();
        // Cleared on every path, even if this widget is gone or the call is over, as otherwise no
        // later call could show the dialog.
        micProblemDialogShown = false;
    };
    connect(dialog, &MicProblemsDialog::showSettingsPressed, dialog, [restart, box, answered] {
        *answered = true;
        // Read now and passed on by value, since the dialog may no longer exist when the settings
        // dialog calls back. A vanished dialog counts as not ticked.
        const bool dontShow = box && box->dontShowAgain();
        // The settings dialog may also go without calling back (it closes
        // itself when the call ends): the last copy of the callback does it then.
        auto done = std::make_shared<RunOnce>([restart, dontShow] { restart(dontShow); });
        if (UiFacade* facadeNow = UiFacade::instance())
            facadeNow->showCallsSettingsDialog([done] { done->run(); });
        else
            done->run();
    });
    connect(dialog, &MicProblemsDialog::closed, dialog, [restart, box, answered] {
        *answered = true;
        restart(box && box->dontShowAgain());
    });
    // Closed unanswered by another box replacing every box: checked again
    // later, as after "Close".
    connect(dialog, &QObject::destroyed, [restart, answered] {
        if (!*answered && micProblemDialogShown)
            restart(false);
    });
    new CallEndCloser(dialog);
    // Set before the dialog is shown, so that a second report arriving during showDialog() is
    // turned away.
    micProblemDialogShown = true;
    ui->showDialog(dialog, false, false);
    playProblemSound();
}

// Hanging up and going back.

void CallWidget::onDropCall()
{
    CallEntity* call = currentcall::call();
    calls::CallsManager* calls = currentcall::manager();
    if (!call || !calls || !call->isActive())
        return;
    base::ConferenceCall* conference = conferenceCall();
    // The question is asked only of the owner of a moderated or meeting call with at least two
    // participants listed; all others drop the call directly.
    const bool ask = conference && conference->isOwn() && conference->participants() &&
                     conference->participants()->size() > 1 &&
                     (call->isModerated() || conference->isMeetingCall());
    if (!ask) {
        calls->dropCall(CallDropType(1));
        return;
    }
    auto* dialog = new CallDropDialog(conference->isMeetingCall());
    // The manager is the receiver, not this widget, so the choice still takes effect if the widget
    // is replaced while the dialog is open.
    connect(dialog, &CallDropDialog::callDropTypeSelected, calls,
            [dialog, calls] { calls->dropCall(CallDropType(dialog->dropType())); });
    if (UiFacade* ui = facade())
        ui->showDialog(dialog, true, false);
    else
        delete dialog;
}

void CallWidget::onBackClicked()
{
    UiFacade* ui = facade();
    if (!ui)
        return;
    const int mode = ui->callGuiMode();
    // The back button switches between two sizes: the small modes return to the main window, while
    // the main window and full screen shrink the call to the floating one.
    if (mode == Floating || mode == ScreenSharing) {
        ui->activateMainWindow();
        ui->setCallGuiMode(InMainWindow);
        return;
    }
    if (mode == FullScreen)
        ui->activateMainWindow();
    // Brings the app to the account and peer of the call before the widget shrinks; without a call
    // or an app manager only the mode changes.
    if (CallEntity* call = currentcall::call(); call && base::RVAppManager::instance())
        base::RVAppManager::instance()->activateContext(call->accountId(), call->peerId(), true);
    ui->setCallGuiMode(Floating);
}

// Forwarded queries.

void CallWidget::setCornerRadius(int radius)
{
    // paintEvent() uses the radius only for the floating background, while the panel receives it
    // in every mode.
    cornerRadius_ = radius;
    controlPanel_->setCornerRadius(radius);
}

void CallWidget::setChatChecked(bool checked)
{
    controlPanel_->setChatChecked(checked);
}

void CallWidget::setParticipantsChecked(bool checked)
{
    controlPanel_->setParticipantsChecked(checked);
}

void CallWidget::setWebViewChecked(bool checked)
{
    controlPanel_->setWebViewChecked(checked);
}

int CallWidget::controlPanelHeight() const
{
    return controlPanel_->height();
}

int CallWidget::controlPanelMinimumWidth() const
{
    return controlPanel_->minimumWidth();
}

int CallWidget::controlPanelMinimumHeight() const
{
    return controlPanel_->minimumHeight();
}

bool CallWidget::isDragArea(const QPoint& point) const
{
    if (currentcall::facadeMode() == FullScreen)
        return false;
    // The point comes in the parent's coordinates, if there is a parent, and has to be mapped
    // twice: to this widget, and then to the surface for isFreeArea().
    const QPoint local = parentWidget() ? mapFromParent(point) : point;
    // With screen sharing the surface is hidden, so only the panel's buttons limit the area by
    // which the window can be dragged.
    if (mode_ == ScreenSharing || videoSurface_->isFreeArea(videoSurface_->mapFrom(this, local)))
        return !controlPanel_->hasButtonAt(local);
    return false;
}

// A click on the central video sends it back into the grid.
void CallWidget::toggleGridView()
{
    videoSurface_->clickCentralVideo();
}

bool CallWidget::localHasVideo() const
{
    return videoSurface_->hasLocalVideo();
}

QSize CallWidget::localVideoFrameSize() const
{
    return videoSurface_->localVideoSize();
}

void CallWidget::setLocalVideoBoundingSize(const QSize& size, bool fixed)
{
    videoSurface_->setLocalVideoMaximumSize(size, fixed);
}

bool CallWidget::centralHasVideo() const
{
    return videoSurface_->hasCentralVideo();
}

tsubscriptionid CallWidget::centralSubscriptionId() const
{
    return videoSurface_->centralSubscriptionId();
}

tsubscriptionid CallWidget::subscriptionForParticipant(const base::CallParticipantId& id) const
{
    return videoSurface_->subscriptionForParticipant(id);
}

void CallWidget::showParticipantVideo(const base::CallParticipantId& id)
{
    videoSurface_->showParticipantVideo(id);
}

void CallWidget::selectVideo(tsubscriptionid subscriptionId)
{
    // The id is always passed on; for a one-to-one call the caller has to give
    // CallVideoSurface::kOneToOne itself, as the surface's overload without an argument is not
    // used here.
    videoSurface_->selectRemoteVideo(subscriptionId);
}

}  // namespace crv::gui
