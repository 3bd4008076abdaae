#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QString>

namespace crv::gui {

class LineInput;

// Changes the password of the e-mail sign-in: the current one and the new
// one twice, each at least the server's minimum length and without blanks.
class ChangeEmailPasswordDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    // The inputs' pattern; %0 stands for the minimum length.
    static const QString kPasswordPattern;

    // Reads the minimum length of the runtime configuration now: a later
    // configuration applies to dialogs made later.
    ChangeEmailPasswordDialog();
    ~ChangeEmailPasswordDialog() override;

    bool canAccept() override;
    // Checks the confirmation and sends; the reply closes the dialog.
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;

    LineInput* currentInput() const { return currentInput_; }
    LineInput* newInput() const { return newInput_; }
    LineInput* confirmInput() const { return confirmInput_; }

private:
    LineInput* currentInput_;
    LineInput* newInput_;
    LineInput* confirmInput_;
};

}  // namespace crv::gui
