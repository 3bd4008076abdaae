#pragma once

#include "gui/widgets/toolbox.h"

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

// The pop-up with which a conference call is started from a group chat:
// video, audio, and for the chat's creator a broadcast. Rows a chat does not
// allow are hidden.
class ConferenceCallsMenu : public MenuToolBox {
    Q_OBJECT

public:
    enum Row : int { VideoConference = 0, AudioConference = 1, Broadcasting = 2 };

    explicit ConferenceCallsMenu(QWidget* parent);
    ~ConferenceCallsMenu() override;

    void setPeer(base::RVPeerData* peer);
};

}  // namespace crv::gui
