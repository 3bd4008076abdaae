#pragma once

#include "base/model/conferencecall.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace crv::gui {

class CallEventNotification;

// Turns changes of a conference's participants into short notices stacked
// upwards from the bottom-left corner of an area of the call widget: at most
// three, older ones fainter.
class CallEventManager : public QObject, public base::ConferenceCallSubscriber {
    Q_OBJECT

public:
    static constexpr int kMaxNotifications = 3;

    explicit CallEventManager(QWidget* parent);
    ~CallEventManager() override;

    void setArea(const QRect& area);
    QRect area() const { return area_; }
    static QSize notificationSize();
    // Oldest first.
    const QList<CallEventNotification*>& notifications() const { return notifications_; }

    void onParticipantConnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantDisconnected(const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantRequestToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onParticipantAllowedToSpeakChanged(
        const base::ConferenceCallParticipantPtr& participant) override;
    void onConferenceCallDestroyed() override;
    void onConferenceCallChanged() override;

private:
    void addNotification(const base::ConferenceCallParticipantPtr& participant, const QString& text,
                         unsigned icon);
    void layoutNotifications();
    void clearNotifications();
    base::ConferenceCallParticipantPtr initiator() const;

    QWidget* parent_;
    QRect area_;
    QList<CallEventNotification*> notifications_;
};

}  // namespace crv::gui
