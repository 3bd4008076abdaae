#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace crv::gui {

class FlatButton;
class HistoryContent;
class TextButton;

// The "Forward", "Delete" and "Cancel" buttons that stand in the title area
// of the conversation view while messages of its list are selected. The
// buttons are children of the view.
class HistorySelectionBar : public QObject {
    Q_OBJECT

public:
    HistorySelectionBar(QWidget* view, HistoryContent* content);
    ~HistorySelectionBar() override;

    FlatButton* forwardButton() const { return forward_; }
    FlatButton* deleteButton() const { return delete_; }
    TextButton* cancelButton() const { return cancel_; }
    bool isShown() const { return shown_; }

    // Shows the counts of `selected` messages and the buttons when there are
    // some in a loaded history; hides them otherwise.
    void refresh(int selected, bool loaded);
    // Places the buttons in the title area.
    void setGeometry(const QRect& title);

private:
    FlatButton* forward_;
    FlatButton* delete_;
    TextButton* cancel_;
    bool shown_ = false;
};

}  // namespace crv::gui
