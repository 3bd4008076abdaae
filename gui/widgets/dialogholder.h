#pragma once

#include "gui/widgets/rvanimatedwidget.h"
#include "gui/widgets/rvwidgetshadow.h"

namespace crv::gui {

class Dialog;
class FlatButton;
class IconButton;
class Label;

// The floating card that hosts a dialog on the overlay: shadow and white
// background, the title, a close button and the accept and cancel buttons
// around the content, sized and centred on its parent. Reports the end of
// the dialog once with finished().
class DialogHolder : public RVAnimatedWidget, public RVWidgetShadowImpl {
    Q_OBJECT

public:
    // Takes the dialog as its child; the parent stands for the overlay.
    DialogHolder(Dialog* dialog, QWidget* parent);
    ~DialogHolder() override;

    // Texts, active state, geometry and buttons from the dialog's data.
    void updateContent();
    void updateAcceptButton();
    // Sizes the card from the content and centres it on the parent.
    void updateGeometry();
    void layoutButtons();
    int maxContentWidth() const;
    int maxContentHeight() const;
    // Disables the content and shows the wait cursor; Return does nothing
    // meanwhile. Ending it makes the accept button active.
    void setBusy(bool busy);

    bool isFinished() const { return finished_; }
    Dialog* dialog() const { return dialog_; }
    Label* titleLabel() const { return titleLabel_; }
    IconButton* closeButton() const { return closeButton_; }
    FlatButton* acceptButton() const { return acceptButton_; }
    FlatButton* cancelButton() const { return cancelButton_; }

    // Emits finished() unless it was emitted before.
    void finish();

signals:
    void finished();

public slots:
    void accept();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showChildren() override;
    void animationFinished(int state) override;

private:
    void applyVisibility();
    bool isCloseButtonShown() const;
    int sideMargin() const;
    int headerHeight() const;
    int footerHeight() const;
    int minimumCardWidth() const;
    QSize overlaySize() const;

    bool finished_ = false;
    bool busy_ = false;
    Dialog* dialog_;
    Label* titleLabel_;
    IconButton* closeButton_;
    FlatButton* acceptButton_;
    FlatButton* cancelButton_;
};

}  // namespace crv::gui
