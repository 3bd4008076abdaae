// A tool window for examining the current call: one tab per connection with
// its signalling and its latest statistics report, and "SEND LOG", which
// uploads a call report with the application log.
#pragma once

#include "app/core/rvtypes.h"
#include "base/callwatcher.h"
#include "gui/widgets/floatingwindow.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QString>

class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;

namespace crv::gui {

class CallDiagnosticWidget : public RVWidget {
    Q_OBJECT

public:
    CallDiagnosticWidget(qint32 rtc, tsubscriptionid subscriptionId, QWidget* parent);
    ~CallDiagnosticWidget() override;

    qint32 rtc() const { return rtc_; }
    tsubscriptionid subscriptionId() const { return subscriptionId_; }
    QTextEdit* signalingPane() const { return signaling_; }
    QTextEdit* statsPane() const { return stats_; }

    void refreshSignaling();
    void setStatsText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qint32 rtc_;
    tsubscriptionid subscriptionId_;
    QSplitter* splitter_;
    QTextEdit* signaling_;
    QTextEdit* stats_;
};

class CallDiagnosticWindow : public RVFloatingWindow, public calls::CallWatcher {
    Q_OBJECT

public:
    CallDiagnosticWindow();
    ~CallDiagnosticWindow() override;

    QTabWidget* tabs() const { return tabs_; }
    const QList<CallDiagnosticWidget*>& widgets() const { return widgets_; }
    QPushButton* sendLogButton() const { return sendLogButton_; }
    // The report SEND LOG uploads; empty without a call.
    QString reportText() const;

    void callStateChanged(CallStates state) override;
    void layoutContent(const QRect& content) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onSendLogClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshAll();
    void addSubscriptionTab(tsubscriptionid id);
    void removeSubscriptionTab(tsubscriptionid id);
    void removeSubscriptionTabs();
    void onStatsReport(qint32 rtc, tsubscriptionid id, const QString& text);

    QTabWidget* tabs_;
    QList<CallDiagnosticWidget*> widgets_;
    QPushButton* sendLogButton_;
};

}  // namespace crv::gui
