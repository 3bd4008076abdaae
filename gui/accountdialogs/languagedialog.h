#pragma once

#include "gui/widgets/dialog.h"

#include <QList>

namespace crv::gui {

class ButtonsGroup;
class RadioButton;

// Picks the interface language among the shipped ones; a new choice is
// stored at once and the program offers to restart to apply it.
class LanguageDialog : public Dialog {
    Q_OBJECT

public:
    LanguageDialog();
    ~LanguageDialog() override;

    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;

    const QList<RadioButton*>& radioButtons() const { return radioButtons_; }
    ButtonsGroup* group() const { return group_; }

signals:
    void languageChanged();

private:
    ButtonsGroup* group_;
    QList<RadioButton*> radioButtons_;
};

}  // namespace crv::gui
