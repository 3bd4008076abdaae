#pragma once

#include "base/context/aliaschecker.h"
#include "gui/lists/userproxies.h"
#include "gui/widgets/dialog.h"

namespace crv::gui {

class Checkbox;
class Label;
class LineInput;
class UsersList;

// Creates a group chat in the current context in up to three steps: the
// title, the public link (public groups only), then the members. The last
// step hands the request to the context's request API and closes.
class CreateChatDialog : public ContextDialog {
    Q_OBJECT

public:
    enum Step : int {
        TitleStep = 0,
        LinkStep = 1,
        MembersStep = 2,
    };

    CreateChatDialog();
    ~CreateChatDialog() override;

    void setStep(int step);
    int step() const { return step_; }

    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    LineInput* titleInput() const { return titleInput_; }
    Checkbox* publicBox() const { return publicBox_; }
    LineInput* linkInput() const { return linkInput_; }
    Label* membersLabel() const { return membersLabel_; }
    UsersList* usersList() const { return usersList_; }
    const AliasChecker& checker() const { return checker_; }

public slots:
    void onMembersSelectionChanged();
    void onCheckerStateChanged();

private:
    int step_ = TitleStep;
    ModelContacts contacts_;
    AliasChecker checker_;
    LineInput* titleInput_;
    Checkbox* publicBox_;
    LineInput* linkInput_;
    Label* membersLabel_;
    UsersList* usersList_;
};

}  // namespace crv::gui
