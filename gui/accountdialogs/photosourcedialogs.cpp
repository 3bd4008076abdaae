/*
 * Two dialogs obtain a new photo for a peer and turn it into an upload task. The first offers a
 * file or the camera: a chosen path becomes a task at once, while the camera button opens the
 * second dialog with the same peer and purpose. That one connects a local camera to a video
 * widget, starts it in prepare(), and on accept grabs the current frame for a task. Both need a
 * live context to create a task, and both close without one.
 */
#include "gui/accountdialogs/photosourcedialogs.h"

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "calls/localcamera.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"
#include "gui/callscreens/videowidget.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "mmedia/player.h"

#include <QPointer>

namespace crv::gui {

namespace {

constexpr qint32 kShutterSound = 5;

FlatButton* sourceButton(QWidget* parent, const QString& text)
{
    auto* button =
        new FlatButton(parent, text, Color(0x2e, 0x7d, 0x6a, 255), scaled(20, gui::style.scale),
                       scaled(9, gui::style.scale), gui::style.fontSemibold13, true);
    button->setTextColor(gui::style.white);
    return button;
}

}  // namespace

PeerPhotoSourceDialog::PeerPhotoSourceDialog(qint8 peerType, qint64 peerId, qint32 purpose)
    : ContextDialog(tr("Photo"), QString(), QString(),
                    DialogMetrics(gui::style.scale, 240, 240, 30, 30)),
      peer_{peerType, peerId},
      purpose_(purpose),
      fileButton_(sourceButton(this, tr("Select file"))),
      cameraButton_(sourceButton(this, tr("Take photo")))
{
    connect(fileButton_, &FlatButton::clicked, this,
            &PeerPhotoSourceDialog::onButtonFromFileClicked);
    connect(cameraButton_, &FlatButton::clicked, this,
            &PeerPhotoSourceDialog::onButtonFromCameraClicked);
}

PeerPhotoSourceDialog::~PeerPhotoSourceDialog() = default;

int PeerPhotoSourceDialog::contentWidth()
{
    return scaled(240, gui::style.scale);
}

int PeerPhotoSourceDialog::contentHeight()
{
    return fileButton_->height() + cameraButton_->height() + gui::style.px8;
}

void PeerPhotoSourceDialog::layoutContent()
{
    fileButton_->setGeometry(0, 0, width(), fileButton_->height());
    // bottom() is the last row inside the button, hence the + 1: a height of 36 gives bottom 35,
    // so with a gap of 8 the second button starts at 44. The sum matches contentHeight().
    cameraButton_->setGeometry(0, fileButton_->geometry().bottom() + 1 + gui::style.px8, width(),
                               cameraButton_->height());
}

void PeerPhotoSourceDialog::onButtonFromFileClicked()
{
    // The file choice may finish after the dialog is gone. The guarded pointer is then null, and
    // the callback returns before it touches any member.
    const QPointer<PeerPhotoSourceDialog> self(this);
    const PeerId peer = peer_;
    AppServices::instance()->selectFile(
        QStringLiteral("Photos (*.jpg *.jpeg *.png *.bmp)"), [self, peer](const QString& path) {
            if (!self || path.isEmpty())
                return;
            // The context is asked for only now, as it may have changed during the choice. Without
            // one no task is added, but the dialog still closes.
            base::Context* own = self->context();
            if (own)
                FileTasksManager::instance()->addTask(
                    FileTaskPtr(new PeerPhotoUploadTask(own, peer, path, self->purpose_)));
            self->close();
        });
}

void PeerPhotoSourceDialog::onButtonFromCameraClicked()
{
    // The camera dialog gets the peer and purpose as plain values, so it does not depend on this
    // dialog, which closes right after.
    UiFacade::instance()->showDialog(new TakePhotoDialog(peer_.type, peer_.id, purpose_), true,
                                     false);
    close();
}

TakePhotoDialog::TakePhotoDialog(qint8 peerType, qint64 peerId, qint32 purpose)
    : ContextDialog(tr("Take Photo"), tr("Close"),
                    DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      peer_{peerType, peerId},
      purpose_(purpose),
      camera_(std::make_unique<calls::LocalCamera>()),
      video_(new VideoWidget(this, VideoWidget::Local, gui::style.white, Color(153, 153, 153, 255),
                             VideoWidget::Rounded))
{
    if (const RVPixmap* placeholder = gui::style.pixmap(icons::kCameraError))
        video_->setPlaceholder(placeholder->pixmap(), false);
    video_->setUpscale(true);
    video_->setVideoDisabled(false);
    video_->setIgnoreRendererSize(false);
    // This connection is made before prepare() starts the camera, so the first renderer is not
    // missed.
    connect(camera_.get(), &calls::LocalCamera::rendererChanged, video_, &VideoWidget::setRenderer);
    // The layout centres the video by its current width, so a change of size has to reach the
    // holder.
    connect(video_, &VideoWidget::sizeChanged, this, [this](QSize) { updateHolder(); });
}

// The camera goes first: that ends its preview connection.
TakePhotoDialog::~TakePhotoDialog()
{
    camera_.reset();
}

void TakePhotoDialog::prepare()
{
    // The camera starts here and not in the constructor, so creating the dialog does not switch it
    // on.
    camera_->start();
}

bool TakePhotoDialog::onAccept()
{
    mmedia::Player::instance()->play(kShutterSound, false);
    // The frame is taken while the video widget still exists. If it is null, as when there is no
    // picture yet, no task is made and the dialog closes all the same.
    const QPixmap frame = video_->grabFrame();
    base::Context* own = context();
    if (!frame.isNull() && own) {
        FileTaskPtr task;
        // A purpose other than 0 goes along with a peer photo task. With 0 the frame becomes a
        // plain pixmap upload in photo mode, which takes no purpose.
        if (purpose_ != 0)
            task.reset(new PeerPhotoUploadTask(own, peer_, frame, purpose_));
        else
            task.reset(new PixmapUploadTask(own, peer_, frame, PixmapUploadTask::PhotoMode));
        FileTasksManager::instance()->addTask(task);
    }
    return true;
}

int TakePhotoDialog::contentWidth()
{
    return scaled(500, gui::style.scale);
}

int TakePhotoDialog::contentHeight()
{
    return scaled(400, gui::style.scale);
}

void TakePhotoDialog::layoutContent()
{
    // The size limit comes first because it can change the width used for centring: in a content
    // width of 500, a video 400 wide is placed at x = 50.
    video_->setMaximumVideoSize(contentsRect().size(), false);
    video_->move((width() - video_->width()) / 2, contentsRect().top());
}

}  // namespace crv::gui
