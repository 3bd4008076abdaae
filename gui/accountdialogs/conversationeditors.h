#pragma once

#include "gui/widgets/dialog.h"

namespace crv::base {
class RVChannel;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class LineInput;

// The title and description of a channel. Opens filled, asks for the
// channel's full information, and "Save" always sends the edit.
class EditChannelDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit EditChannelDialog(base::RVChannel* channel);
    ~EditChannelDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the channel: the dialog goes.
    void onContextReset() override;

    LineInput* titleInput() const { return titleInput_; }
    LineInput* descriptionInput() const { return descriptionInput_; }

private:
    base::RVChannel* channel_;
    LineInput* titleInput_;
    LineInput* descriptionInput_;
};

// Renames a conversation; an unchanged title sends nothing.
class EditConversationTitleDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit EditConversationTitleDialog(base::RVPeerData* peer);
    ~EditConversationTitleDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the conversation: the dialog goes.
    void onContextReset() override;

    LineInput* titleInput() const { return titleInput_; }

private:
    base::RVPeerData* peer_;
    LineInput* titleInput_;
};

}  // namespace crv::gui
