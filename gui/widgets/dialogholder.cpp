/*
 * Frames a Dialog with a title, a close button and up to two buttons, and turns clicks and keys
 * into a single finished signal. updateContent drives the layout: it sets the texts, sizes the
 * card from the measured pieces and then places the buttons, and each step needs the sizes left by
 * the one before. accept and cancel consult the dialog and meet in finish, which only emits and
 * starts no fade itself. The end of a hide fade closes the widget, and the end of a show fade
 * gives the dialog the focus.
 */
#include "gui/widgets/dialogholder.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"

#include <QKeyEvent>
#include <QPainter>

namespace crv::gui {

DialogHolder::DialogHolder(Dialog* dialog, QWidget* parent)
    : RVAnimatedWidget(parent), RVWidgetShadowImpl(0), dialog_(dialog)
{
    // The back pointer comes first, so that the dialog can reach its holder from here on. As a
    // child, the dialog is deleted together with the holder.
    dialog_->holder_ = this;
    dialog_->setParent(this);

    titleLabel_ = new Label(this, QString(), gui::style.fontRegular22,
                            Qt::AlignLeft | Qt::AlignVCenter, -1, QString(), 0, RVPixmap());
    titleLabel_->setColors(Color(68, 85, 102, 255), Color());

    closeButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kCloseDialog),
                                  gui::style.titleBar.buttonSize, gui::style.controlIcon, 0,
                                  gui::style.accent);
    closeButton_->setHighlight(true, Color(), 0.85f);
    closeButton_->hide();
    connect(closeButton_, &AbstractButton::clicked, this, &DialogHolder::cancel);

    acceptButton_ = new FlatButton(
        this, dialog_->acceptText(), gui::style.controlAccent, gui::style.common.buttonPaddingX,
        gui::style.common.buttonPaddingY, gui::style.fontSemibold13B, true);
    connect(acceptButton_, &AbstractButton::clicked, this, &DialogHolder::accept);

    cancelButton_ = new FlatButton(
        this, dialog_->cancelText(), gui::style.panelBackground, gui::style.common.buttonPaddingX,
        gui::style.common.buttonPaddingY, gui::style.fontSemibold13B, true);
    connect(cancelButton_, &AbstractButton::clicked, this, &DialogHolder::cancel);

    applyVisibility();
    updateContent();
}

DialogHolder::~DialogHolder() = default;

bool DialogHolder::isCloseButtonShown() const
{
    return !dialog_->title().isEmpty() || dialog_->testFlags(Dialog::CloseButton);
}

// An empty text means that the piece is absent. The height and width sums below test the same
// texts, so hidden pieces take up no room.
void DialogHolder::applyVisibility()
{
    titleLabel_->setVisible(!dialog_->title().isEmpty());
    closeButton_->setVisible(isCloseButtonShown());
    acceptButton_->setVisible(!dialog_->acceptText().isEmpty());
    cancelButton_->setVisible(!dialog_->cancelText().isEmpty());
}

void DialogHolder::updateContent()
{
    // The texts go in before updateGeometry, which reads the sizes of the label and the buttons.
    titleLabel_->setText(Label::plainText(dialog_->title()), gui::style.fontSemibold18);
    acceptButton_->setText(dialog_->acceptText(), true, true);
    cancelButton_->setText(dialog_->cancelText(), true, true);
    acceptButton_->setActive(dialog_->canAccept());
    // While a fade runs the children stay hidden; the fade's end applies
    // the rules again.
    if (isAnimationStopped() || !isVisible())
        applyVisibility();
    // This is the class's own method, not QWidget's of the same name: it resizes and centres the
    // card.
    updateGeometry();
    // Called directly because a new button text can change a button's width while the card keeps
    // its size, and then no resize event follows.
    layoutButtons();
}

void DialogHolder::updateAcceptButton()
{
    acceptButton_->setActive(dialog_->canAccept());
}

int DialogHolder::sideMargin() const
{
    return dialog_->metrics().marginX + shadowMargin();
}

int DialogHolder::headerHeight() const
{
    int header = dialog_->metrics().marginY + shadowMargin();
    if (!dialog_->title().isEmpty())
        header += titleLabel_->height() + gui::style.px12;
    return header;
}

// Both buttons share one row, so only the accept button's height counts when it exists. With
// marginY 20, shadow margin 10, buttons 36 high and gaps of 24 and 12, the footer is 90 with an
// accept button and 78 with cancel alone.
int DialogHolder::footerHeight() const
{
    int footer = dialog_->metrics().marginY + shadowMargin();
    if (!dialog_->acceptText().isEmpty())
        footer += acceptButton_->height() + gui::style.px24;
    else if (!dialog_->cancelText().isEmpty())
        footer += cancelButton_->height() + gui::style.px12;
    return footer;
}

// The narrowest card that holds the button row. With side margins of 34, buttons of 90 and 80 and
// a gap of 8, that is 68 + 178 = 246.
int DialogHolder::minimumCardWidth() const
{
    int width = 2 * sideMargin();
    const bool accept = !dialog_->acceptText().isEmpty();
    const bool cancel = !dialog_->cancelText().isEmpty();
    if (accept && cancel)
        width += acceptButton_->width() + gui::style.px8 + cancelButton_->width();
    else if (accept)
        width += acceptButton_->width();
    else if (cancel)
        width += cancelButton_->width();
    return width;
}

QSize DialogHolder::overlaySize() const
{
    const QWidget* overlay = parentWidget();
    // Without a parent the overlay counts as empty, so maxContentWidth comes to minus both side
    // margins.
    return overlay ? overlay->size() : QSize(0, 0);
}

int DialogHolder::maxContentWidth() const
{
    // The card may take 85 percent of the overlay, margins included: an overlay 1000 wide with
    // side margins of 34 leaves 850 - 68 = 782 for the content.
    return int(overlaySize().width() * 0.85) - 2 * sideMargin();
}

int DialogHolder::maxContentHeight() const
{
    return overlaySize().height() - headerHeight() - footerHeight();
}

// The width is settled first, then the title is fitted to it, and only then are the heights taken,
// as the label's height and the content's height can depend on the width.
void DialogHolder::updateGeometry()
{
    const QSize overlay = overlaySize();
    const int h = sideMargin();
    const int s = shadowMargin();
    const bool hasTitle = !dialog_->title().isEmpty();

    int width = dialog_->contentWidth() + 2 * h;
    width = qMin(width, int(overlay.width() * 0.85));
    // The lower bound is applied last and wins: in an overlay 200 wide the cap is 170, but a
    // button row that needs 246 makes the card 246 wide, and it then overhangs both sides equally.
    width = qMax(width, minimumCardWidth());

    if (hasTitle)
        titleLabel_->setMaxWidth(width - 2 * h - closeButton_->width());

    const int header = headerHeight();
    const int footer = footerHeight();
    const int contentWidth = width - 2 * h;
    const int contentHeight = dialog_->contentHeightForWidth(contentWidth);
    // When the overlay is too low, the content gives way, not header or footer. With an overlay of
    // 600, a header of 70, a footer of 90 and content of 700, the dialog gets 440.
    const int height = qMin(header + contentHeight + footer, overlay.height());

    dialog_->setGeometry(h, header, contentWidth, height - header - footer);
    if (hasTitle)
        titleLabel_->move((width - titleLabel_->width()) / 2, s + gui::style.px24);
    if (isCloseButtonShown())
        closeButton_->move(width - (s + gui::style.px16) - closeButton_->width(),
                           s + gui::style.px16);
    setGeometry((overlay.width() - width) / 2, (overlay.height() - height) / 2, width, height);
}

void DialogHolder::layoutButtons()
{
    const int m1 = dialog_->metrics().marginX;
    const int m2 = dialog_->metrics().marginY;
    const int s = shadowMargin();
    const bool accept = !dialog_->acceptText().isEmpty();
    const bool cancel = !dialog_->cancelText().isEmpty();
    // When neither text is set this points to the cancel button, but then neither branch below
    // moves anything.
    FlatButton* single = accept ? acceptButton_ : cancelButton_;
    // Positions count back from the right edge. In a card 400 wide with marginX 24, shadow margin
    // 10, buttons of 90 and 80 and a gap of 8, accept lands at 276 and cancel at 188.
    const int x = width() - m1 - s - (accept ? acceptButton_->width() : single->width());
    const int y = height() - m2 - s - (accept ? acceptButton_->height() : single->height());
    if (accept && cancel) {
        acceptButton_->move(x, y);
        cancelButton_->move(x - gui::style.px8 - cancelButton_->width(), y);
    } else if (accept || cancel) {
        single->move(x, y);
    }
}

void DialogHolder::setBusy(bool busy)
{
    busy_ = busy;
    // Only the content is disabled; the cancel and close buttons keep working, so a running
    // request can still be cancelled.
    dialog_->setDisabled(busy);
    acceptButton_->setActive(!busy);
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void DialogHolder::finish()
{
    if (finished_)
        return;
    // Set before the signal, so that a slot which calls the dialog's close() comes back here and
    // returns at once.
    finished_ = true;
    emit finished();
}

void DialogHolder::accept()
{
    // The fading card still takes clicks and keys: a finished dialog acts
    // no more, so that a second Return sends nothing twice.
    if (finished_)
        return;
    // canAccept is asked again because Return arrives here without passing through the button. If
    // onAccept has already called close(), the finish() here does nothing.
    if (dialog_->canAccept() && dialog_->onAccept())
        finish();
}

void DialogHolder::cancel()
{
    if (finished_)
        return;
    // onCancel stands on the left so that it runs even under NoCancel; swapping the operands would
    // silence it.
    if (dialog_->onCancel() && !dialog_->testFlags(Dialog::NoCancel))
        finish();
}

void DialogHolder::keyPressEvent(QKeyEvent* event)
{
    // Key events arrive accepted and the base is not called, so other keys that reach the holder
    // end here and do not go on to its parent.
    switch (event->key()) {
        case Qt::Key_Escape:
            cancel();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The disabled content passes its keys on to here; while its
            // request runs, Return must not send it again.
            if (!busy_ && dialog_->testFlags(Dialog::EnterAccepts))
                accept();
            break;
        default:
            break;
    }
}

void DialogHolder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintAnimation(painter))
        return;
    drawShadow(painter);
}

void DialogHolder::resizeEvent(QResizeEvent*)
{
    // The second argument is the corner radius, as in DatePicker; here smallSpacing from the
    // dialog's metrics supplies it.
    updateShadow(QRect(0, 0, width(), height()), dialog_->metrics().smallSpacing);
    layoutButtons();
}

void DialogHolder::showChildren()
{
    RVAnimatedWidget::showChildren();
    // Runs after the base has shown the children, to hide again the pieces whose text is empty.
    applyVisibility();
}

void DialogHolder::animationFinished(int state)
{
    if (state == Hiding) {
        close();
    } else if (state == Showing && isVisible()) {
        // If setContentWidget has set a focus proxy, the focus passes through the dialog to that
        // widget. The holder's own proxy then sends later focus requests the same way.
        dialog_->setFocus(Qt::OtherFocusReason);
        setFocusProxy(dialog_);
    }
}

}  // namespace crv::gui
