#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

namespace crv::base {
class Context;
class ScheduledEvent;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace crv::base

namespace crv::gui {

class ContextMenu;

// The context menu of one scheduled meeting: which entries it offers
// follows the meeting's state when it is built. The object deletes itself
// after its menu is gone; a chosen entry's handler still runs before that.
class MeetingActionsMenu : public QObject {
    Q_OBJECT

public:
    MeetingActionsMenu(base::ScheduledEvent* meeting, QObject* parent);
    ~MeetingActionsMenu() override;

    // No entry, or the menu is gone.
    bool isEmpty() const;
    void popup(const QPoint& global);
    ContextMenu* menu() const;

    // "Meeting-<title>" with the characters that would leave the chosen
    // folder or end the name replaced by "_".
    static QString exportFileName(const QString& title);

private:
    void addEntries();
    // The meeting while its context still holds it: a reset frees it while
    // the menu is open.
    base::meetings::ScheduledMeeting* meeting() const;
    // Asks before the calls controller of the meeting's context acts on it.
    void confirm(const QString& text, const QString& acceptText, const QString& cancelText,
                 int action);

    QPointer<base::Context> context_;
    quint64 meetingId_ = 0;
    QPointer<ContextMenu> menu_;
};

}  // namespace crv::gui
