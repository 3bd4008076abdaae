/*
 * The dialog previews a picture held by a file reader and, on accept, passes the reader to the
 * context call that fits the purpose. Only the Send purpose shows a caption and a compress box;
 * the others give the whole content area to the preview. layoutContent() divides the area and
 * prepares the scaled picture, and previewRect() and paintContent() rely on the size and picture
 * it leaves behind.
 */
#include "gui/accountdialogs/photouploaddialog.h"

#include "base/context/context.h"
#include "filetasks/filereader.h"
#include "gui/core/images.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"

#include <QPainter>

namespace crv::gui {

namespace {

DialogMetrics metricsOf()
{
    return DialogMetrics(gui::style.scale, 320, 160, 30, 30);
}

}  // namespace

PhotoUploadDialog::PhotoUploadDialog(int purpose, const QSharedPointer<FileReader>& reader,
                                     qint8 peerType, qint64 peerId)
    : ContextDialog(purpose != Send ? tr("Set") : tr("Send"), tr("Cancel"), metricsOf()),
      purpose_(purpose),
      peer_{peerType, peerId},
      reader_(reader),
      compressBox_(new Checkbox(this, tr("Compress photo"), gui::style.fontRegular14,
                                gui::style.common.checkboxSize)),
      captionInput_(new LineInput(this, tr("Caption"), -1, gui::style.fontRegular14,
                                  gui::style.fontRegular11))
{
    // The box starts out as the reader's type has it: checked for a photo, clear for other types
    // or without a reader.
    compressBox_->setChecked(reader_ && reader_->type() == FileReader::Photo);
    compressBox_->setVisible(purpose_ == Send);
    captionInput_->setVisible(purpose_ == Send);
    setFlag(CloseButton, true);
    setFocusProxy(captionInput_);
}

PhotoUploadDialog::~PhotoUploadDialog() = default;

int PhotoUploadDialog::controlsHeight() const
{
    // The controls are hidden for these purposes, so they must not take up height either.
    if (purpose_ != Send)
        return 0;
    return captionInput_->sizeHint().height() + compressBox_->sizeHint().height() +
           2 * gui::style.px16;
}

int PhotoUploadDialog::contentWidth()
{
    return qMax(scaled(200, gui::style.scale), metrics().width);
}

int PhotoUploadDialog::contentHeight()
{
    return metrics().height + controlsHeight();
}

void PhotoUploadDialog::layoutContent()
{
    previewHeight_ = height();
    // The controls are stacked from the bottom up. With a height of 300, a box of 20, an input of
    // 40 and gaps of 16, the box is at 280, the caption at 224, and the preview gets 300 - 92 =
    // 208.
    if (purpose_ == Send) {
        const int boxHeight = compressBox_->sizeHint().height();
        const int inputHeight = captionInput_->sizeHint().height();
        compressBox_->resize(compressBox_->sizeHint());
        compressBox_->move(0, height() - boxHeight);
        captionInput_->setGeometry(0, compressBox_->y() - gui::style.px16 - inputHeight, width(),
                                   inputHeight);
        previewHeight_ = height() - controlsHeight();
    }
    const QPixmap picture = reader_ ? reader_->image() : QPixmap();
    // Negative sizes are clamped to 0, and an empty room then drops the preview instead of scaling
    // to nothing.
    const QSize room(qMax(width(), 0), qMax(previewHeight_, 0));
    if (picture.isNull() || room.isEmpty()) {
        preview_ = QPixmap();
    } else if (picture.width() <= room.width() && picture.height() <= room.height()) {
        preview_ = picture;
    } else {
        // Scaled in device pixels, or a fractional screen scale stretches it
        // soft.
        const qreal ratio = pictureRatio(devicePixelRatioF());
        const QSize device(devicePixels(room.width(), ratio), devicePixels(room.height(), ratio));
        preview_ = picture.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // This makes the picture draw at its logical size: 150 by 150 pixels at a ratio of 1.5
        // cover 100 by 100.
        preview_.setDevicePixelRatio(ratio);
    }
    update();
}

QRect PhotoUploadDialog::previewRect() const
{
    // The logical size is used because the widget's own sizes are logical too. The picture is
    // centred in the preview part only, so it stays clear of the controls.
    const QSize size = preview_.deviceIndependentSize().toSize();
    return QRect((width() - size.width()) / 2, (previewHeight_ - size.height()) / 2, size.width(),
                 size.height());
}

void PhotoUploadDialog::paintContent(QPainter& painter)
{
    if (!preview_.isNull())
        painter.drawPixmap(previewRect().topLeft(), preview_);
}

bool PhotoUploadDialog::onAccept()
{
    base::Context* own = context();
    // With no context or no reader there is nothing to hand over, and the dialog still closes.
    if (!own || !reader_)
        return true;
    switch (purpose_) {
        case Send:
            // The caption and the compress choice have to be in the reader before sendFile(),
            // which is given only the peer and the reader.
            reader_->setCaption(captionInput_->text(), compressBox_->isChecked());
            own->sendFile(peer_, reader_);
            break;
        case PeerPhoto:
            own->uploadPeerPhoto(peer_, reader_);
            break;
        case BusinessPhoto:
            own->uploadBusinessProfilePhoto(reader_);
            break;
        case OrganizationPhoto:
            own->uploadOrganizationPhoto(reader_);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace crv::gui
