#include "gui/accountdialogs/secretinputs.h"

#include "gui/widgets/dialog.h"
#include "gui/widgets/dialogholder.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace crv::gui {

namespace {

// Waits for the holder the overlay wraps around the dialog, then clears the
// inputs when that holder finishes.
class FinishWatcher : public QObject {
public:
    FinishWatcher(Dialog* dialog, const QList<QLineEdit*>& inputs)
        : QObject(dialog), dialog_(dialog)
    {
        for (QLineEdit* input : inputs)
            inputs_.append(input);
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::ParentChange && !holder_ &&
            dialog_->holder()) {
            holder_ = dialog_->holder();
            connect(holder_, &DialogHolder::finished, this, &FinishWatcher::clearInputs);
        }
        return false;
    }

private:
    void clearInputs()
    {
        for (const QPointer<QLineEdit>& input : std::as_const(inputs_)) {
            if (input)
                input->clear();
        }
    }

    Dialog* dialog_;
    QPointer<DialogHolder> holder_;
    QList<QPointer<QLineEdit>> inputs_;
};

}  // namespace

void wipeSecret(QString& text)
{
    if (!text.isEmpty()) {
        QChar* characters = text.data();
        std::fill(characters, characters + text.size(), QChar());
    }
    text.clear();
}

void clearOnFinish(Dialog* dialog, const QList<QLineEdit*>& inputs)
{
    if (dialog)
        new FinishWatcher(dialog, inputs);
}

}  // namespace crv::gui
