#pragma once

#include "gui/widgets/dialog.h"

namespace crv::base {
class RVPeerData;
}

namespace crv::gui {

class Checkbox;
class Label;

// Asks to confirm the deletion of the selected messages of a conversation
// and, where the opener allows it, whether they go for everyone. Deletes
// nothing itself: confirming emits exactly one of its signals.
class DeleteMessagesDialog : public ContextDialog {
    Q_OBJECT

public:
    DeleteMessagesDialog(base::RVPeerData* peer, bool mayDeleteForEveryone, int messageCount);
    ~DeleteMessagesDialog() override;

    void prepare() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the conversation and the selection: the dialog goes
    // without a signal.
    void onContextReset() override;

    Label* questionLabel() const { return questionLabel_; }
    Checkbox* everyoneSwitch() const { return everyoneSwitch_; }
    Label* noteLabel() const { return noteLabel_; }

signals:
    void deleteSelected();
    void hideSelected();

private:
    bool isBookmarks() const;

    base::RVPeerData* peer_;
    bool mayDeleteForEveryone_;
    Label* questionLabel_;
    Checkbox* everyoneSwitch_;
    Label* noteLabel_;
};

}  // namespace crv::gui
