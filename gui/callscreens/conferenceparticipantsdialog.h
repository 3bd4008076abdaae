// Asks the user to pick one participant of a running conference: a list of
// the participants with the first row selected; accept names the selected
// one, cancel (also the close button and Escape) reports a refusal.
#pragma once

#include "base/values/callparticipantid.h"
#include "gui/widgets/dialog.h"

#include <QAbstractItemDelegate>

class QSortFilterProxyModel;

namespace crv {
class ModelConferenceParticipants;
namespace base {
class ConferenceCall;
}
}  // namespace crv

namespace crv::gui {

class ListView;

// Rows of 55 px: the avatar and the participant's name.
class ConferenceParticipantsDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit ConferenceParticipantsDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ConferenceParticipantsDialog : public ContextDialog {
    Q_OBJECT

public:
    ConferenceParticipantsDialog(base::ConferenceCall* call, const QString& title,
                                 const QString& acceptText, const QString& cancelText,
                                 bool excludeSelf, bool videoOnly);
    ~ConferenceParticipantsDialog() override;

    ListView* listView() const { return view_; }
    ModelConferenceParticipants* participantsModel() const { return model_; }

    bool canAccept() override;
    bool onAccept() override;
    bool onCancel() override;
    int contentHeight() override;
    void layoutContent() override;

signals:
    void participantSelected(base::CallParticipantId id);
    void canceled();

private:
    ModelConferenceParticipants* model_;
    QSortFilterProxyModel* proxy_;
    ListView* view_;
};

}  // namespace crv::gui
