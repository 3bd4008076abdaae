#pragma once

#include "gui/widgets/toolbox.h"

namespace crv::gui {

// The menu over the composer's attach button: what can be attached. The row
// ids are the actions' ids; the camera row exists only when a camera did at
// construction, the four document rows only while their feature is on.
class AttachmentsMenu : public MenuToolBox {
    Q_OBJECT

public:
    enum ItemId {
        Screenshot = 0,
        TakePhoto = 1,
        Photo = 2,
        File = 3,
        MeetingsMinutes = 4,
        MeetingPresentation = 5,
        Report = 6,
        Kpi = 7,
    };

    explicit AttachmentsMenu(QWidget* parent);
    ~AttachmentsMenu() override;
};

}  // namespace crv::gui
