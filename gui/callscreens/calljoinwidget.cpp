/*
 * Shows a local camera preview with mute, settings and join buttons before the user enters a
 * conference. A new call comes in through setJoinableCall() and ends in onConferenceCallChanged(),
 * which sets title, placeholder and video availability and then the layout. Mute clicks go to the
 * calls manager, and its signals set the buttons and the preview. The camera is started only while
 * cameraEnabled_ and videoEnabled_ are both set, whichever changes last. activate() brings devices
 * and mute states up to date.
 */
#include "gui/callscreens/calljoinwidget.h"

#include "app/core/uifacade.h"
#include "base/model/anonymouschat.h"
#include "base/model/anonymoususer.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "gui/callscreens/devicesetupwidget.h"
#include "gui/callscreens/videowidget.h"
#include "gui/core/images.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"

#include <QPainter>
#include <QSignalBlocker>

namespace crv::gui {

namespace {

using namespace icons;

int s(int value)
{
    return scaled(value, gui::style.scale);
}

Color accent()
{
    return Color(0x2E, 0x7D, 0x6A, 255);
}

// For the camera and microphone buttons, checked means muted. The size is taken last, once pixmaps
// and texts are set, because updateLayout() places the buttons by their actual size.
IconButton* makeMediaButton(QWidget* parent, unsigned icon, unsigned checkedIcon,
                            const QString& text, const QString& checkedText)
{
    const Color clear(0, 0, 0, 0);
    auto* button = new IconButton(parent, RVPixmap(), s(44), clear, IconButton::TextBelow, clear);
    button->setPixmaps(gui::style.pixmapCopy(icon), gui::style.pixmapCopy(checkedIcon));
    button->setText(text, Color(Qt::white), gui::style.fontSemibold13, s(8));
    button->setCheckedText(checkedText);
    button->resize(button->sizeHint());
    return button;
}

calls::CallsManager* manager()
{
    return calls::CallsManager::instance();
}

// Sets a state that comes from the manager while the button's signals are blocked, so it can't be
// taken for a user's action.
void setCheckedQuietly(IconButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

}  // namespace

// deviceSetup_ is handed camera_, so camera_ has to be declared ahead of it in the class: members
// are initialised in the order of declaration.
CallJoinWidget::CallJoinWidget(QWidget* parent)
    : RVWidget(parent),
      camera_(new calls::LocalCamera()),
      backButton_(new IconButton(this, gui::style.pixmapCopy(kSvgArrowBack2), s(48),
                                 Color(Qt::black), IconButton::LightenOnHover, accent())),
      titleLabel_(new Label(this, QString(), gui::style.fontSemibold18, Qt::AlignCenter, s(250))),
      videoWidget_(new VideoWidget(this, VideoWidget::Local, Color(0x26, 0x26, 0x26, 255),
                                   Color(Qt::white))),
      videoButton_(makeMediaButton(this, kSvgMuteCamera, kSvgUnmuteCamera,
                                   QWidget::tr("Stop video"), QWidget::tr("Start video"))),
      audioButton_(makeMediaButton(this, kSvgMuteMic, kSvgUnmuteMic, QWidget::tr("Mute"),
                                   QWidget::tr("Unmute"))),
      settingsButton_(makeMediaButton(this, kSvgAudioSettings, kSvgAudioSettings2,
                                      QWidget::tr("Audio settings"),
                                      QWidget::tr("Audio settings"))),
      joinButton_(new FlatButton(this, QWidget::tr("Join"), Color(0x29, 0x29, 0x29, 255), s(40),
                                 int(1.5 * s(9)), gui::style.fontSemibold13, true)),
      deviceSetup_(new DeviceSetupWidget(this, camera_))
{
    backButton_->resize(backButton_->sizeHint());
    titleLabel_->setColors(Color(Qt::white));
    videoWidget_->setUpscale(true);
    videoWidget_->setRounded(true);
    videoWidget_->setCornerRadius(s(8));
    videoWidget_->setBorderColor(Color(0xB7, 0xB7, 0xB7, 255));
    videoWidget_->setIgnoreRendererSize(false);
    videoWidget_->setMaximumVideoSize(QSize(s(250), s(350)), false);
    settingsButton_->setCheckable(true);
    settingsButton_->setCheckedTextColor(accent());
    joinButton_->setBorderColor(Color(0xB7, 0xB7, 0xB7, 255));
    deviceSetup_->hide();

    connect(backButton_, &IconButton::clicked, this, [] { UiFacade::instance()->showScreen(4); });
    connect(camera_, &calls::LocalCamera::rendererChanged, videoWidget_, &VideoWidget::setRenderer);
    // updateLayout() moves the video widget but does not resize it, so this connection does not
    // feed itself.
    connect(videoWidget_, &VideoWidget::sizeChanged, this, [this] { updateLayout(); });
    // The click is passed on to the manager; the button's checked state is set by the mute signals
    // connected below.
    connect(videoButton_, &IconButton::clicked, this, [] { manager()->switchCamera(); });
    connect(audioButton_, &IconButton::clicked, this, [] { manager()->switchMicrophone(); });
    connect(manager(), &calls::CallsManager::audioMuteChanged, this,
            [this](bool muted) { setCheckedQuietly(audioButton_, muted); });
    connect(manager(), &calls::CallsManager::videoMuteChanged, this,
            [this](voxalin::VideoRendererType type, bool muted) {
                // The signal carries a renderer type, and the preview follows just the local one.
                if (type != voxalin::LocalVideo)
                    return;
                setCheckedQuietly(videoButton_, muted);
                videoWidget_->setVideoMuted(muted);
            });
    // Bound to toggled rather than clicked, so that unchecking the button from code, as activate()
    // does, closes the panel too.
    connect(settingsButton_, &IconButton::toggled, this, [this](bool checked) {
        deviceSetup_->setVisible(checked);
        if (checked)
            deviceSetup_->raise();
    });
    connect(joinButton_, &FlatButton::clicked, this, [this] { join(); });
}

CallJoinWidget::~CallJoinWidget()
{
    // The panel keeps a pointer to the camera; it goes first.
    delete deviceSetup_;
    // Created without a parent object, so it has to be deleted by hand.
    delete camera_;
}

void CallJoinWidget::join()
{
    // The button is checked while the camera is muted, so the second argument carries that mute
    // state.
    manager()->joinConferenceCall(joinableCall_, videoButton_->isChecked());
}

void CallJoinWidget::setJoinableCall(const base::JoinableConferenceCall& call)
{
    joinableCall_ = call;
    // Compared before setConferenceCall(), as the old call can no longer be told from the new one
    // afterwards.
    const bool same = conferenceCall() == call.call;
    setConferenceCall(call.call);
    // The same call tells nothing; the view still follows its state.
    if (same)
        onConferenceCallChanged();
}

void CallJoinWidget::setCameraEnabled(bool enabled)
{
    if (enabled == cameraEnabled_)
        return;
    cameraEnabled_ = enabled;
    // If video is not available yet, the camera stays off here and setVideoEnabled() starts it
    // later.
    if (cameraEnabled_ && videoEnabled_)
        camera_->start();
    else
        camera_->stop();
}

bool CallJoinWidget::videoAvailable() const
{
    const base::ConferenceCall* call = conferenceCall();
    // Devices are asked for last, and just for a call that allows video; without a call the answer
    // is false.
    return call && call->videoAllowed() && calls::hasVideoCaptureDevices();
}

// Callers run updateLayout() afterwards, since the button row changes its width. There is no early
// return for an unchanged value, so start() or stop() can be called repeatedly.
void CallJoinWidget::setVideoEnabled(bool enabled)
{
    videoEnabled_ = enabled;
    videoButton_->setActive(enabled);
    videoButton_->setVisible(enabled);
    videoWidget_->setVideoDisabled(!enabled);
    deviceSetup_->setCameraVisible(enabled);
    if (cameraEnabled_) {
        if (enabled)
            camera_->start();
        else
            camera_->stop();
    }
}

void CallJoinWidget::onConferenceCallChanged()
{
    base::ConferenceCall* call = conferenceCall();
    base::RVPeerData* peer = call ? call->peer() : nullptr;
    if (peer) {
        base::AvatarProvider* owner = nullptr;
        base::RVModel* model = call->model();
        // The placeholder shows the user's own avatar in a chat and that of the user's anonymous
        // identity in an anonymous chat. For other peers, or without a model, owner stays null and
        // the pixmap is empty.
        if (peer->isChat() && model) {
            if (base::RVPeerData* self = model->selfUser())
                owner = self;
        } else if (peer->isAnonymousChat() && model) {
            const base::anonymous::RVAnonymousChat* chat = model->anonymousChat(peer->peerId().id);
            if (base::anonymous::RVAnonymousUser* self =
                    chat ? model->anonymousUser(chat->selfAnonymousUserId()) : nullptr)
                owner = self->avatarProvider();
        }
        titleLabel_->setText(Label::plainText(peer->name()));
        const int side = int(0.3 * s(450));
        videoWidget_->setPlaceholder(
            owner ? avatarPixmap(owner, QSize(side, side), AvatarShape::Ellipse,
                                 gui::style.fontSemibold35,
                                 pictureRatio(videoWidget_->devicePixelRatioF()))
                  : QPixmap(),
            false);
    } else {
        titleLabel_->setText(QString());
        videoWidget_->setPlaceholder(QPixmap(), false);
    }
    // The label needs its new size before updateLayout() centres by it.
    titleLabel_->resize(titleLabel_->sizeHint());
    setVideoEnabled(videoAvailable());
    updateLayout();
}

void CallJoinWidget::activate()
{
    deviceSetup_->reloadDevices();
    settingsButton_->setChecked(false);
    // Unchecking hides the panel through toggled; this call covers a button that was already
    // unchecked.
    deviceSetup_->hide();
    // The mute signals tell of changes, so the current state is read here. Without a call entity
    // both devices count as not muted.
    const CallEntity* entity = manager()->callEntity();
    const bool cameraMuted = entity && entity->testFlags(CameraMuted);
    setCheckedQuietly(videoButton_, cameraMuted);
    setCheckedQuietly(audioButton_, entity && entity->testFlags(MicrophoneMuted));
    videoWidget_->setVideoMuted(cameraMuted);
    setVideoEnabled(videoAvailable());
    updateLayout();
}

void CallJoinWidget::updateLayout()
{
    const int w = width();
    const int h = height();
    const int g = s(20);
    backButton_->move(0, 0);

    const bool titled = !titleLabel_->isEmpty();
    // isActive() is set by setVideoEnabled(). isVisible() would not do, as it is false for a child
    // while its parent is not shown.
    const bool withVideoButton = videoButton_->isActive();
    int column = videoWidget_->height() + g + settingsButton_->height() + g + joinButton_->height();
    if (titled)
        column += titleLabel_->height() + g;
    // With h = 800, g = 20, a title of 30, video of 350, buttons of 70 and a join button of 40,
    // the column is 550 high. The title then starts at 125, the video at 175, the row at 545 and
    // the join button at 635. A column higher than the window gives a negative y and sticks out at
    // both ends.
    int y = (h - column) / 2;
    if (titled) {
        titleLabel_->move((w - titleLabel_->width()) / 2, y);
        y += titleLabel_->height() + g;
    }
    videoWidget_->move((w - videoWidget_->width()) / 2, y);
    y += videoWidget_->height() + g;

    // With buttons 80 wide, g = 20 and w = 1000 the row is 280 wide and starts at 359; without the
    // video button it is 180 wide and starts at 409.
    const int row = audioButton_->width() + g + (withVideoButton ? videoButton_->width() + g : 0) +
                    settingsButton_->width();
    int x = (w - 1) / 2 - row / 2;
    audioButton_->move(x, y);
    x += audioButton_->width() + g;
    if (withVideoButton) {
        videoButton_->move(x, y);
        x += videoButton_->width() + g;
    }
    settingsButton_->move(x, y);
    joinButton_->move((w - 1) / 2 - joinButton_->width() / 2, y + settingsButton_->height() + g);

    deviceSetup_->resize(int(0.5 * s(450)), h);
    // The panel ends one pixel short of the right edge and takes no room from the column, which it
    // overlaps in a narrow window.
    deviceSetup_->move(w - deviceSetup_->width() - 1, 0);
    update();
}

void CallJoinWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void CallJoinWidget::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

}  // namespace crv::gui
