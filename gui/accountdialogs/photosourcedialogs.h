#pragma once

#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"

#include <memory>

namespace crv::calls {
class LocalCamera;
}

namespace crv::gui {

class FlatButton;
class VideoWidget;

// Where a peer's new photo comes from: a picture file or the camera. The
// peer and the photo purpose travel on unchanged.
class PeerPhotoSourceDialog : public ContextDialog {
    Q_OBJECT

public:
    PeerPhotoSourceDialog(qint8 peerType, qint64 peerId, qint32 purpose);
    ~PeerPhotoSourceDialog() override;

    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;

    const PeerId& peer() const { return peer_; }
    qint32 purpose() const { return purpose_; }
    FlatButton* fileButton() const { return fileButton_; }
    FlatButton* cameraButton() const { return cameraButton_; }

public slots:
    void onButtonFromFileClicked();
    void onButtonFromCameraClicked();

private:
    PeerId peer_;
    qint32 purpose_;
    FlatButton* fileButton_;
    FlatButton* cameraButton_;
};

// The live camera picture; "Take Photo" hands the current frame to the file
// tasks, which open the photo preview in the given purpose.
class TakePhotoDialog : public ContextDialog {
    Q_OBJECT

public:
    TakePhotoDialog(qint8 peerType, qint64 peerId, qint32 purpose);
    ~TakePhotoDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;

    const PeerId& peer() const { return peer_; }
    qint32 purpose() const { return purpose_; }
    calls::LocalCamera* camera() const { return camera_.get(); }
    VideoWidget* video() const { return video_; }

private:
    PeerId peer_;
    qint32 purpose_;
    std::unique_ptr<calls::LocalCamera> camera_;
    VideoWidget* video_;
};

}  // namespace crv::gui
