#pragma once

#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"

#include <QPixmap>
#include <QSharedPointer>

namespace crv {
class FileReader;
}

namespace crv::gui {

class Checkbox;
class LineInput;

// The last look at one prepared picture before it goes out: purpose 0 sends
// it to a conversation with a caption, 1 sets it as a peer's photo, 2 as the
// business profile photo and 3 as the organisation photo.
class PhotoUploadDialog : public ContextDialog {
    Q_OBJECT

public:
    enum Purpose : int { Send = 0, PeerPhoto = 1, BusinessPhoto = 2, OrganizationPhoto = 3 };

    PhotoUploadDialog(int purpose, const QSharedPointer<FileReader>& reader, qint8 peerType,
                      qint64 peerId);
    ~PhotoUploadDialog() override;

    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    int purpose() const { return purpose_; }
    const PeerId& peer() const { return peer_; }
    const QSharedPointer<FileReader>& reader() const { return reader_; }
    Checkbox* compressBox() const { return compressBox_; }
    LineInput* captionInput() const { return captionInput_; }
    // The picture as the last layout scaled it, and where it is painted.
    const QPixmap& preview() const { return preview_; }
    QRect previewRect() const;

private:
    int controlsHeight() const;

    int purpose_;
    PeerId peer_;
    QSharedPointer<FileReader> reader_;
    QPixmap preview_;
    int previewHeight_ = 0;
    Checkbox* compressBox_;
    LineInput* captionInput_;
};

}  // namespace crv::gui
