/*
 * Creates and places the three buttons that act on selected messages. Their clicks go straight to
 * the content's slots, so nothing is decided here. The owner reports the number selected through
 * refresh() and the title rectangle through setGeometry(); the buttons start hidden until a
 * refresh finds a selection in a loaded history.
 */
#include "gui/chatview/historyselectionbar.h"

#include "gui/chatview/historycontent.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/textbutton.h"

#include <QWidget>

namespace crv::gui {

namespace {

// Counts above this show the plain words.
constexpr int kMaxShownCount = 99;

int textButtonMargin()
{
    return scaled(16, gui::style.scale);
}

// Built with the longest numbered text, the one for 99.
FlatButton* makeButton(QWidget* parent, const QString& widest)
{
    auto* button =
        new FlatButton(parent, widest, gui::style.accent, gui::style.common.buttonPaddingX,
                       gui::style.common.buttonPaddingY, gui::style.fontSemibold13, true);
    button->setTextColor(gui::style.white);
    return button;
}

}  // namespace

HistorySelectionBar::HistorySelectionBar(QWidget* view, HistoryContent* content)
    : QObject(view),
      forward_(makeButton(view, tr("Forward %0").arg(kMaxShownCount))),
      delete_(makeButton(view, tr("Delete %0").arg(kMaxShownCount))),
      cancel_(new TextButton(view, tr("Cancel"), TextButton::LinkStyle, gui::style.link,
                             gui::style.link, gui::style.fontSemibold13, 0xffffff))
{
    forward_->hide();
    delete_->hide();
    cancel_->hide();
    connect(forward_, &FlatButton::clicked, content, &HistoryContent::forwardAction);
    connect(delete_, &FlatButton::clicked, content, &HistoryContent::deleteAction);
    connect(cancel_, &TextButton::clicked, content, &HistoryContent::deselectAction);
}

HistorySelectionBar::~HistorySelectionBar() = default;

void HistorySelectionBar::refresh(int selected, bool loaded)
{
    shown_ = selected > 0 && loaded;
    if (shown_) {
        // A count of 99 still reads "Forward 99", while 100 gives plain "Forward".
        const bool many = selected > kMaxShownCount;
        forward_->setText(many ? tr("Forward") : tr("Forward %0").arg(selected), false, true);
        delete_->setText(many ? tr("Delete") : tr("Delete %0").arg(selected), false, true);
    }
    for (QWidget* button : {static_cast<QWidget*>(forward_), static_cast<QWidget*>(delete_),
                            static_cast<QWidget*>(cancel_)}) {
        button->setVisible(shown_);
        // Raised on each refresh, so that siblings in the view stacked later do not cover them.
        if (shown_)
            button->raise();
    }
}

void HistorySelectionBar::setGeometry(const QRect& title)
{
    // The vertical margin also serves as the left margin and the gap: a title 54 high and a button
    // 34 high give 10.
    const int m = (title.height() - forward_->height()) / 2;
    forward_->move(title.left() + m, title.top() + m);
    // QRect::right() is the last pixel inside, hence the + 1.
    delete_->move(forward_->geometry().right() + 1 + m, title.top() + m);
    cancel_->move(title.right() + 1 - textButtonMargin() - cancel_->width(),
                  title.top() + (title.height() - cancel_->height()) / 2);
}

}  // namespace crv::gui
