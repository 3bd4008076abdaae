#pragma once

#include "gui/profiles/searchmode.h"
#include "gui/widgets/rvwidget.h"

#include <QList>

namespace crv::gui {

class TextButton;

// The row of search tabs over the chats page's results; each tab carries
// its mode in the property "mode".
class SearchModePanel : public RVWidget {
    Q_OBJECT

public:
    explicit SearchModePanel(QWidget* parent);
    ~SearchModePanel() override;

    // Checks the first tab of that mode, or none for an unknown mode, and
    // emits modeSelected unless that tab was already the current one.
    void setMode(int mode);
    int mode() const { return currentMode_; }
    TextButton* currentButton() const { return currentButton_; }
    const QList<TextButton*>& buttons() const { return buttons_; }

    QSize sizeHint() const override;
    // Spreads the tabs over the width: the first and the last at the
    // margins, the others with equal gaps between them.
    static void layoutTabs(const QList<TextButton*>& tabs, int width, int margin);

signals:
    void modeSelected(crv::gui::SearchMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TextButton* currentButton_ = nullptr;
    qint32 currentMode_ = 0;
    QList<TextButton*> buttons_;
};

}  // namespace crv::gui
