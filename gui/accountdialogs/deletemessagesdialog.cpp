/*
 * Builds a confirmation from a conversation, a permission flag and a message count, then reports
 * the answer through a signal. The question, the switch and the note are all created up front;
 * prepare() decides which of the last two is visible, and contentHeight() must follow the same
 * rule.
 */
#include "gui/accountdialogs/deletemessagesdialog.h"

#include "base/model/peerdata.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"

namespace crv::gui {

namespace {

constexpr int kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

DialogMetrics metricsOf()
{
    return DialogMetrics(gui::style.scale, 300, 0, 30, 30);
}

// tr() is called through the class so that these free functions use the dialog's translation
// context. A count of 1 takes the singular text; 5 gives "Do you want to delete 5 messages?".
QString questionText(int count)
{
    return count == 1 ? DeleteMessagesDialog::tr("Do you want to delete this message?")
                      : DeleteMessagesDialog::tr("Do you want to delete %0 messages?")
                            .arg(QString::number(count));
}

// Only a single user is named; a null peer or any other kind gets the general text.
QString switchText(const base::RVPeerData* peer)
{
    return peer && peer->isUser() ? DeleteMessagesDialog::tr("Delete for %0").arg(peer->name())
                                  : DeleteMessagesDialog::tr("Delete for everyone");
}

QString noteText(int count)
{
    return count == 1 ? DeleteMessagesDialog::tr("This will delete it just for you.")
                      : DeleteMessagesDialog::tr("This will delete them just for you.");
}

}  // namespace

DeleteMessagesDialog::DeleteMessagesDialog(base::RVPeerData* peer, bool mayDeleteForEveryone,
                                           int messageCount)
    : ContextDialog(tr("Delete"), tr("Cancel"), metricsOf()),
      peer_(peer),
      mayDeleteForEveryone_(mayDeleteForEveryone),
      questionLabel_(
          new Label(this, questionText(messageCount), gui::style.fontRegular14, kAlignment)),
      everyoneSwitch_(
          new Checkbox(this, switchText(peer), gui::style.fontRegular14, gui::style.px16)),
      noteLabel_(new Label(this, noteText(messageCount), gui::style.fontRegular14, kAlignment))
{
    everyoneSwitch_->setChecked(false);
}

DeleteMessagesDialog::~DeleteMessagesDialog() = default;

bool DeleteMessagesDialog::isBookmarks() const
{
    return peer_ && peer_->isBookmarks();
}

void DeleteMessagesDialog::prepare()
{
    // At most one of the two is visible, and neither for bookmarks. That lets layoutContent() put
    // both at the same position.
    everyoneSwitch_->setVisible(!isBookmarks() && mayDeleteForEveryone_);
    noteLabel_->setVisible(!isBookmarks() && !mayDeleteForEveryone_);
}

bool DeleteMessagesDialog::onAccept()
{
    // The flag is tested as well as the box, so without permission the result is hideSelected()
    // whatever the box holds.
    if (mayDeleteForEveryone_ && everyoneSwitch_->isChecked())
        emit deleteSelected();
    else
        emit hideSelected();
    return true;
}

int DeleteMessagesDialog::contentHeight()
{
    const int question = questionLabel_->sizeHint().height();
    if (isBookmarks())
        return question;
    QWidget* below = mayDeleteForEveryone_ ? static_cast<QWidget*>(everyoneSwitch_) : noteLabel_;
    return question + gui::style.px16 + below->sizeHint().height();
}

void DeleteMessagesDialog::layoutContent()
{
    questionLabel_->resize(questionLabel_->sizeHint());
    questionLabel_->move(0, 0);
    const int y = questionLabel_->geometry().bottom() + gui::style.px16;
    everyoneSwitch_->resize(everyoneSwitch_->sizeHint());
    everyoneSwitch_->move(questionLabel_->x(), y);
    noteLabel_->resize(noteLabel_->sizeHint());
    noteLabel_->move(questionLabel_->x(), y);
}

void DeleteMessagesDialog::onContextReset()
{
    // Cleared before closing so that a later isBookmarks() finds null, not a freed conversation.
    peer_ = nullptr;
    close();
}

}  // namespace crv::gui
