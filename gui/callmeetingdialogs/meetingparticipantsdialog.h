#pragma once

#include "gui/widgets/dialog.h"

#include <QAbstractItemDelegate>

namespace crv {
class ModelMeetingParticipantsSorted;
}

namespace crv::base {
class ScheduledEvent;
}

namespace crv::gui {

class IconButton;
class Label;
class ListView;

// One invitee per row: avatar, name and the answer to the invitation.
class MeetingParticipantsDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit MeetingParticipantsDelegate(QObject* parent = nullptr);
    ~MeetingParticipantsDelegate() override;

    // The text and colour of an invitation status.
    static QString statusText(qint32 status);
    static QColor statusColor(qint32 status);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The invitees of a scheduled meeting with their answers, under the
// meeting's start. Showing it loads the participant list; the list follows
// the meeting's changes. The meeting must outlive the dialog.
class MeetingParticipantsDialog : public ContextDialog {
    Q_OBJECT

public:
    explicit MeetingParticipantsDialog(base::ScheduledEvent* meeting);
    ~MeetingParticipantsDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentHeight() override;
    void layoutContent() override;
    // The reset frees the meeting: the dialog goes.
    void onContextReset() override;

    base::ScheduledEvent* meeting() const { return meeting_; }
    ModelMeetingParticipantsSorted* participants() const { return participants_; }
    Label* dateLabel() const { return dateLabel_; }
    IconButton* addButton() const { return addButton_; }
    Label* inviteesCaption() const { return inviteesCaption_; }
    Label* statusCaption() const { return statusCaption_; }
    ListView* list() const { return list_; }

private:
    void openInviteDialog();

    base::ScheduledEvent* meeting_;
    ModelMeetingParticipantsSorted* participants_;
    Label* dateLabel_;
    IconButton* addButton_;
    Label* inviteesCaption_;
    Label* statusCaption_;
    ListView* list_;
};

}  // namespace crv::gui
