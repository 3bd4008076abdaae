/*
 * Freezes one participant's remote video, puts the own camera's picture beside it and hands the
 * result on with a description. prepare() feeds the live view and starts the camera; after that
 * the take button moves the dialog between its two states, and setState() decides which widgets
 * show in each. A successful take fills snapshot_, which paintContent() draws and onSaveClicked()
 * wraps into an upload task. Going back to Live keeps the old snapshot_ until the next take, so
 * code that uses it checks state_ as well.
 */
#include "gui/callscreens/callsnapshotdialog.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/values/callsnapshotparams.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/localcamera.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/callscreens/videorendererwrapper.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/player.h"

#include <QPainter>

namespace crv::gui {
namespace {

// The scale is read at each call, so a size kept from here does not follow a later change of
// scale.
int px(int base)
{
    return scaled(base, gui::style.scale);
}

const Color kAccent(0x2e, 0x7d, 0x6a, 255);

// setState() sets the take button's text again with the same colour, font and 8. Keep the two
// calls alike, or Take and Save will differ in look.
IconButton* makeButton(QWidget* parent, unsigned icon, const QString& text)
{
    const RVPixmap pixmap = gui::style.pixmapCopy(icon);
    auto* button = new IconButton(parent, pixmap, pixmap.width(), Color(Qt::transparent),
                                  IconButton::LightenOnHover | IconButton::TextBelow, kAccent);
    button->setText(text, kAccent, gui::style.fontSemibold13, px(8));
    return button;
}

}  // namespace

CallSnapshotDialog::CallSnapshotDialog(const PeerId& peer, qint64 callId,
                                       const base::CallParticipantId& participant,
                                       tsubscriptionid subscriptionId)
    : ContextDialog(DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      peer_(peer),
      callId_(callId),
      participant_(participant),
      subscriptionId_(subscriptionId),
      camera_(std::make_unique<calls::LocalCamera>())
{
    video_ =
        new VideoWidget(this, VideoWidget::Remote, Color(Qt::white), Color(153, 153, 153, 255));
    video_->setPlaceholder(gui::style.pixmapCopy(icons::kCameraError).pixmap(), false);
    video_->setUpscale(true);
    video_->setVideoDisabled(false);
    video_->setIgnoreRendererSize(false);
    takeButton_ = makeButton(this, icons::kSvgCallSnapshotTake, tr("Take"));
    saveButton_ = makeButton(this, icons::kSvgCallSnapshotSave, tr("Save"));
    description_ = new LineInput(this, tr("Description"), -1, gui::style.fontRegular14,
                                 gui::style.fontRegular11);
    connect(takeButton_, &AbstractButton::clicked, this, &CallSnapshotDialog::onTakeClicked);
    connect(saveButton_, &AbstractButton::clicked, this, &CallSnapshotDialog::onSaveClicked);
    connect(video_, &VideoWidget::sizeChanged, this, [this] { updateHolder(); });
    setFlag(CloseButton, true);
    // Comes last because setState() uses all four child widgets, whose pointers have no initial
    // value before the lines above.
    setState(Live);
}

// Defined here because the header only forward-declares LocalCamera, and the unique_ptr needs the
// full type to delete it.
CallSnapshotDialog::~CallSnapshotDialog() = default;

// For a 1280 x 720 remote frame, a 640 x 360 local one and borders of 5, the local picture becomes
// 512 x 288, the canvas is 1280 + 512 + 15 = 1807 wide and 720 + 10 = 730 high, and the local
// picture starts at x = 1290. Without a local frame the canvas is just the remote one with a
// border around it.
QPixmap CallSnapshotDialog::composeSnapshot(const QPixmap& remote, const QPixmap& local)
{
    if (remote.isNull())
        return QPixmap();
    const int b = px(5);
    QPixmap scaledLocal;
    if (!local.isNull())
        scaledLocal = local.scaled(int(remote.width() * 0.4), int(remote.height() * 0.4),
                                   Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int width = remote.width() + (scaledLocal.isNull() ? 2 * b : scaledLocal.width() + 3 * b);
    const int height = std::max(remote.height(), scaledLocal.height()) + 2 * b;
    QPixmap canvas(width, height);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.drawPixmap(b, b, remote);
    if (!scaledLocal.isNull())
        p.drawPixmap(remote.width() + 2 * b, b, scaledLocal);
    return canvas;
}

// Without a calls manager neither the view nor the camera starts. Without a renderer for the
// subscription the camera still starts, and the view is left as the constructor set it up.
void CallSnapshotDialog::prepare()
{
    if (!calls::CallsManager::exists())
        return;
    calls::CallsManager* manager = calls::CallsManager::instance();
    const voxalin::VideoRendererPtr renderer =
        manager->renderer(voxalin::RemoteVideo, subscriptionId_);
    if (renderer) {
        if (subscriptionId_ != 0)
            manager->switchSubscriptionSubstream(subscriptionId_, 1);
        video_->setRenderer(renderer);
    }
    if (calls::hasVideoCaptureDevices())
        camera_->start();
}

// Takes effect even when the state does not change; the constructor relies on that to set up Live.
void CallSnapshotDialog::setState(int state)
{
    state_ = state;
    video_->setVisible(state == Live);
    description_->setVisible(state == Shown);
    saveButton_->setVisible(state == Shown);
    takeButton_->setText(state == Shown ? tr("Retake") : tr("Take"), kAccent,
                         gui::style.fontSemibold13, px(8));
    // Lets the user type the description at once after a take; null removes the proxy while the
    // input is hidden.
    setFocusProxy(state == Shown ? description_ : nullptr);
    updateHolder();
    layoutContent();
    update();
}

// In Shown the button only returns to the live view; the next press takes the new picture. A
// failed take stays in Live and reports the error.
void CallSnapshotDialog::onTakeClicked()
{
    if (state_ == Shown) {
        setState(Live);
        return;
    }
    if (takeSnapshot()) {
        setState(Shown);
        return;
    }
    if (UiFacade::instance())
        UiFacade::instance()->showError(tr("Unable to create snapshot"), QString());
}

// The old picture is dropped first, so a failed take leaves snapshot_ null. Only the remote frame
// is required: a missing local one gives a picture without it.
bool CallSnapshotDialog::takeSnapshot()
{
    snapshot_ = QPixmap();
    mmedia::Player::instance()->play(mmedia::SoundShutter, false);
    const QPixmap remote = video_->grabFrame();
    if (remote.isNull())
        return false;
    QPixmap local;
    if (calls::hasVideoCaptureDevices()) {
        VideoRendererWrapper wrapper;
        voxalin::VideoRendererPtr renderer = camera_->renderer();
        wrapper.setRenderer(renderer);
        wrapper.setMuted(false);
        local = wrapper.grabFrame();
        // The dialog's own camera may have delivered no frame, so the call's local video is tried
        // before giving up on the local picture.
        if (local.isNull() && calls::CallsManager::exists()) {
            wrapper.setRenderer(calls::CallsManager::instance()->renderer(voxalin::LocalVideo));
            local = wrapper.grabFrame();
        }
    }
    snapshot_ = composeSnapshot(remote, local);
    return !snapshot_.isNull();
}

void CallSnapshotDialog::onSaveClicked()
{
    if (state_ != Shown || snapshot_.isNull() || !context())
        return;
    base::CallSnapshotParams params;
    params.peerId = peer_;
    params.callId = callId_;
    params.description = description_->text();
    params.participantId = participant_;
    FileTasksManager::instance()->addTask(
        FileTaskPtr(new CallSnapshotUploadTask(context(), snapshot_, params)));
    close();
}

int CallSnapshotDialog::contentWidth()
{
    return px(750);
}

int CallSnapshotDialog::contentHeight()
{
    return px(500);
}

// From the bottom up: the buttons, a gap of 16, then the description. The live video may reach
// down into the description's strip, which is free because the description is hidden in Live.
void CallSnapshotDialog::layoutContent()
{
    const int D = width();
    const int H = height();
    const QSize take = takeButton_->sizeHint();
    const QSize save = saveButton_->sizeHint();
    const int B = take.height();
    const int gap = px(16);
    const int I = description_->sizeHint().height();
    video_->setMaximumVideoSize(QSize(D, std::max(H - B - gap, 0)), false);
    video_->move((D - video_->width()) / 2, 0);
    description_->setGeometry(0, H - B - gap - I, D, I);
    takeButton_->resize(take);
    saveButton_->resize(save);
    if (state_ == Shown) {
        const int x = (D - take.width() - save.width() - gap) / 2;
        saveButton_->move(x, H - B);
        takeButton_->move(x + save.width() + gap, H - B);
    } else {
        takeButton_->move((D - take.width()) / 2, H - B);
    }
}

void CallSnapshotDialog::paintContent(QPainter& painter)
{
    if (state_ != Shown || snapshot_.isNull())
        return;
    const int I = description_->sizeHint().height();
    const int B = takeButton_->sizeHint().height();
    // Two gaps here, one above and one below the description. With a height of 500, buttons of 60
    // and a description of 40, the picture gets 368 and ends 16 above the description at 384.
    const QSize area(width(), std::max(height() - B - I - 2 * px(16), 0));
    // The picture is still: it is scaled smoothly once for each size it is
    // shown at, not at every paint.
    if (shown_.isNull() || shownFrom_ != snapshot_.cacheKey() || shownArea_ != area) {
        // A retake makes a new pixmap with another cache key, so the scaled copy is renewed even
        // when the area stays the same.
        shown_ = snapshot_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shownFrom_ = snapshot_.cacheKey();
        shownArea_ = area;
    }
    painter.drawPixmap((area.width() - shown_.width()) / 2, (area.height() - shown_.height()) / 2,
                       shown_);
}

}  // namespace crv::gui
