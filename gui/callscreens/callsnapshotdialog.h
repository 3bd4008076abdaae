#pragma once

#include "app/core/rvtypes.h"
#include "base/values/callparticipantid.h"
#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <memory>

namespace crv::calls {
class LocalCamera;
}

namespace crv::gui {

class IconButton;
class LineInput;
class VideoWidget;

// A still picture of one participant's video with the own camera beside it,
// a description and Save, which hands it to the file tasks for upload.
class CallSnapshotDialog : public ContextDialog {
    Q_OBJECT

public:
    enum State { Live = 0, Shown = 1 };

    CallSnapshotDialog(const PeerId& peer, qint64 callId,
                       const base::CallParticipantId& participant, tsubscriptionid subscriptionId);
    ~CallSnapshotDialog() override;

    // The remote frame with the local one scaled into 0.4 of its size to its
    // right, both top-aligned on black with 5 px borders; null without a
    // remote frame.
    static QPixmap composeSnapshot(const QPixmap& remote, const QPixmap& local);

    void prepare() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    int state() const { return state_; }
    const QPixmap& snapshot() const { return snapshot_; }
    VideoWidget* videoWidget() const { return video_; }
    IconButton* takeButton() const { return takeButton_; }
    IconButton* saveButton() const { return saveButton_; }
    LineInput* descriptionInput() const { return description_; }
    calls::LocalCamera* camera() const { return camera_.get(); }

private:
    void setState(int state);
    void onTakeClicked();
    void onSaveClicked();
    bool takeSnapshot();

    PeerId peer_;
    qint64 callId_;
    base::CallParticipantId participant_;
    tsubscriptionid subscriptionId_;
    int state_ = Live;
    QPixmap snapshot_;
    // The snapshot as last drawn: scaled into shownArea_ from the pixmap
    // whose cache key is shownFrom_.
    QPixmap shown_;
    qint64 shownFrom_ = 0;
    QSize shownArea_;
    std::unique_ptr<calls::LocalCamera> camera_;
    VideoWidget* video_;
    IconButton* takeButton_;
    IconButton* saveButton_;
    LineInput* description_;
};

}  // namespace crv::gui
