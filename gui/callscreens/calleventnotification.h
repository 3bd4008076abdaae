#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QSharedPointer>
#include <QString>

class QTimer;

namespace crv::base {
class ConferenceCallParticipant;
}

namespace crv::gui {

class RVPixmap;

// A short notice about a conference participant: avatar, name and one line
// of text with an optional icon. Fades in, stays 2.5 s after the last show,
// fades out and then reports fadedOut(). The owner places and deletes it.
class CallEventNotification : public RVAnimatedWidget {
    Q_OBJECT

public:
    explicit CallEventNotification(QWidget* parent);
    ~CallEventNotification() override;

    // The icon is not owned and may be null. A second call while shown
    // replaces the content and restarts the 2.5 s.
    void showNotification(QSharedPointer<base::ConferenceCallParticipant> participant,
                          const QString& text, RVPixmap* icon);
    // Of the background (halved) and the content; repaints.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    const QSharedPointer<base::ConferenceCallParticipant>& participant() const
    {
        return participant_;
    }
    const QString& text() const { return text_; }
    QTimer* hideTimer() const { return hideTimer_; }

signals:
    void fadedOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void animationFinished(int state) override;

private:
    QSharedPointer<base::ConferenceCallParticipant> participant_;
    QString text_;
    RVPixmap* icon_ = nullptr;
    QTimer* hideTimer_;
    double opacity_ = 1.0;
};

}  // namespace crv::gui
