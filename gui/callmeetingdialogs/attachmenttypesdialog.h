#pragma once

#include "app/core/rvtypes.h"
#include "base/values/peerid.h"
#include "gui/widgets/dialog.h"

#include <QList>
#include <QSharedPointer>

namespace crv {
class FileReader;
}

namespace crv::gui {

class Label;
class MenuToolBox;

// Asks what a batch of prepared files is before they go to a conversation:
// photos, plain files or a meeting document category. A choice sends the
// whole batch and closes the dialog.
class AttachmentTypesDialog : public ContextDialog {
    Q_OBJECT

public:
    enum Choice {
        Photos = 0,
        Files = 1,
        MeetingsMinutes = 2,
        MeetingPresentation = 3,
        Kpi = 4,
        Report = 5,
    };

    AttachmentTypesDialog(qint8 peerType, qint64 peerId,
                          const QList<QSharedPointer<FileReader>>& files);
    ~AttachmentTypesDialog() override;

    void prepare() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;

    MenuToolBox* menu() const { return menu_; }
    Label* caption() const { return caption_; }

public slots:
    void onTypeSelected(tint32 type);

private:
    bool allPhotos() const;

    PeerId peer_;
    QList<QSharedPointer<FileReader>> files_;
    Label* caption_;
    MenuToolBox* menu_;
};

}  // namespace crv::gui
