#pragma once

#include "gui/widgets/dialog.h"

#include <array>

namespace crv::gui {

class FlatButton;

// Switches the server environment: forgets the learned connection
// configuration, saves the settings and signs out.
class BackendEnvDialog : public Dialog {
    Q_OBJECT

public:
    BackendEnvDialog();
    ~BackendEnvDialog() override;

    int contentHeight() override;
    void layoutContent() override;

    // 0 Prod, 1 Demo, 2 Test, 3 Dev.
    FlatButton* button(int environment) const { return buttons_.at(size_t(environment)); }

public slots:
    void onButtonProdClicked();
    void onButtonDemoClicked();
    void onButtonTestClicked();
    void onButtonDevClicked();

private:
    void switchTo(qint32 environment);

    std::array<FlatButton*, 4> buttons_{};
};

}  // namespace crv::gui
