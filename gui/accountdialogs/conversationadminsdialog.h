#pragma once

#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"

#include <QSet>

namespace crv::base {
class RVConversationPeer;
}

namespace crv::gui {

class Checkbox;
class UsersList;

// Which members of a group chat or channel are administrators, and for a
// private group chat whether every member is one. The list's selection
// holds the rows the user flipped; "Save" hands the changes to the
// context's request API and closes.
class ConversationAdminsDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit ConversationAdminsDialog(base::RVConversationPeer* conversation);
    ~ConversationAdminsDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the conversation: the dialog goes.
    void onContextReset() override;

    Checkbox* democracyBox() const { return democracyBox_; }
    UsersList* usersList() const { return usersList_; }
    const ModelConversationAdmins& admins() const { return admins_; }

public slots:
    void onCheckboxDemocracyToggled(bool checked);

private:
    bool isPrivateChat() const;
    bool chatDemocracy() const;
    int listTop() const;

    base::RVConversationPeer* conversation_;
    ModelConversationAdmins admins_;
    Checkbox* democracyBox_;
    UsersList* usersList_;
};

}  // namespace crv::gui
