/*
 * Fills the panes of a call's connections from two sources: signalling is read from the current
 * call entity when that reports a change, while statistics arrive as ready text from the calls
 * manager and are routed by connection kind and subscription id. The window keeps its pages both
 * in widgets_ and in the tab bar, at equal indexes, the three fixed pages first and the
 * subscription pages after them; adding and removing keep the two in step. Subscription pages are
 * rebuilt on show and dropped on hide. The upload builds its own text from the call, the account's
 * own user and the application log.
 */
#include "gui/callscreens/calldiagnosticwindow.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "config/callsconfig.h"
#include "gui/theme/style.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace crv::gui {

namespace {

// Stands in a statistics pane until the next report for its connection arrives.
const QString kNoStats = QStringLiteral("---");
// Must equal the number of pages the window's constructor adds; removeSubscriptionTabs() cuts the
// tab bar back to this count.
constexpr int kFixedTabs = 3;

// Callers take null to mean that there is no call, the same as the INACTIVE state.
CallEntity* currentCall()
{
    return calls::CallWatcher::callEntity();
}

QString stateName(qint32 state)
{
    switch (state) {
        case INACTIVE:
            return QStringLiteral("INACTIVE");
        case CONNECTING:
            return QStringLiteral("CONNECTING");
        case PREACTIVE:
            return QStringLiteral("PREACTIVE");
        case ACTIVE:
            return QStringLiteral("ACTIVE CALL");
        case RECONNECTING:
            return QStringLiteral("RECONNECTING");
        case UPGRADING:
            return QStringLiteral("UPGRADING");
        case ERROR:
            return QStringLiteral("ERROR");
        case DISCONNECTING:
            return QStringLiteral("DISCONNECTING");
        default:
            return QStringLiteral("N/A");
    }
}

// SDPs are stored with their line ends escaped.
QString unescapedSdp(QString sdp)
{
    // The doubled backslashes match the four literal characters \r\n in the stored text, not a
    // real line end; a lone escaped \n stays as it is.
    return sdp.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
}

// The refreshing methods ask this first, because replacing a pane's text would drop a selection
// the user is about to copy.
bool hasSelection(const QTextEdit* pane)
{
    return !pane->textCursor().selectedText().isEmpty();
}

// Replaces the text, keeping the vertical scroll position.
void setPaneText(QTextEdit* pane, const QString& text)
{
    QScrollBar* bar = pane->verticalScrollBar();
    // Read before setPlainText(), which resets the view to the top. If the new text is shorter,
    // the scroll bar clamps the old value to its new range.
    const int position = bar->value();
    pane->setPlainText(text);
    bar->setValue(position);
}

QTextEdit* makePane(QWidget* parent)
{
    auto* pane = new QTextEdit(parent);
    pane->setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    pane->setFont(font);
    return pane;
}

calls::CallsManager* manager()
{
    return calls::CallsManager::instance();
}

}  // namespace

// ---------------------------------------------------------------------------

CallDiagnosticWidget::CallDiagnosticWidget(qint32 rtc, tsubscriptionid subscriptionId,
                                           QWidget* parent)
    : RVWidget(parent),
      rtc_(rtc),
      subscriptionId_(subscriptionId),
      splitter_(new QSplitter(Qt::Vertical, this)),
      signaling_(makePane(splitter_)),
      stats_(makePane(splitter_))
{
    // The panes were created as children of splitter_, so it must be initialised before them; the
    // order of the members in the class ensures that. Adding them here fixes signalling as index 0
    // and statistics as index 1, which the stretch factors rely on: extra height is shared 1 to 2.
    splitter_->addWidget(signaling_);
    splitter_->addWidget(stats_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 2);
}

CallDiagnosticWidget::~CallDiagnosticWidget() = default;

// Rebuilds the whole text from the call on each run, so repeated calls are harmless. Without a
// call, or with an inactive one, only the state line remains.
void CallDiagnosticWidget::refreshSignaling()
{
    if (hasSelection(signaling_))
        return;
    const CallEntity* call = currentCall();
    const qint32 state = call ? call->state() : INACTIVE;
    QStringList lines{QStringLiteral("CALL STATE: %1").arg(stateName(state))};
    if (call && state != INACTIVE) {
        lines.append(QStringLiteral("\n======\nOffer SDP\n======"));
        lines.append(unescapedSdp(call->offer(rtc_, subscriptionId_)));
        lines.append(QStringLiteral("\n=======\nAnswer SPD\n======="));
        lines.append(unescapedSdp(call->answer(rtc_, subscriptionId_)));
        lines.append(
            QStringLiteral("\n=================\nLocal ICE candidates\n================="));
        lines.append(call->localCandidates(rtc_, subscriptionId_).join(QLatin1Char('\n')));
        lines.append(
            QStringLiteral("\n==================\nRemote ICE candidates\n=================="));
        lines.append(call->remoteCandidates(rtc_, subscriptionId_).join(QLatin1Char('\n')));
        lines.append(QStringLiteral("\n============\nTurn config\n============"));
        lines.append(
            QStringLiteral("Relay only: %1").arg(call->testConnectionFlags(RelayOnly) ? 1 : 0));
        // The credential is never shown.
        for (const config::TurnConfig& turn : call->turnConfigs())
            lines.append(QStringLiteral("%1 (%2)").arg(turn.url(), turn.username()));
    }
    setPaneText(signaling_, lines.join(QLatin1Char('\n')));
}

// Text that arrives during a selection is dropped, not queued; the pane catches up with the next
// report after the selection is cleared.
void CallDiagnosticWidget::setStatsText(const QString& text)
{
    if (hasSelection(stats_))
        return;
    setPaneText(stats_, text);
}

void CallDiagnosticWidget::resizeEvent(QResizeEvent*)
{
    const int m = gui::style.px5;
    splitter_->setGeometry(m, m, width() - 2 * m, height() - 2 * m);
}

// ---------------------------------------------------------------------------

CallDiagnosticWindow::CallDiagnosticWindow()
    : RVFloatingWindow(8, Qt::Tool),
      tabs_(new QTabWidget(this)),
      sendLogButton_(new QPushButton(QStringLiteral("SEND LOG"), this))
{
    // layoutContent() reads the button's height, so the size is set once here.
    sendLogButton_->resize(sendLogButton_->sizeHint());
    // The order must match the addTab() calls below, as removal uses one index for both lists.
    // Fixed pages carry subscription id 0.
    widgets_ = {new CallDiagnosticWidget(P2P, 0, this),
                new CallDiagnosticWidget(AudioRoom, 0, this),
                new CallDiagnosticWidget(VideoPublish, 0, this)};
    calls::CallsManager* calls = manager();
    connect(calls, &calls::CallsManager::statsTextReport, this,
            [this](CallRtc rtc, tsubscriptionid id, const QString& text) {
                onStatsReport(rtc, id, text);
            });
    connect(calls, &calls::CallsManager::subscriptionCreated, this,
            [this](tsubscriptionid id) { addSubscriptionTab(id); });
    connect(calls, &calls::CallsManager::subscriptionRemoved, this,
            [this](tsubscriptionid id) { removeSubscriptionTab(id); });
    connect(calls->callEntity(), &CallEntity::dataChanged, this, [this] {
        for (CallDiagnosticWidget* widget : widgets_)
            widget->refreshSignaling();
    });
    connect(sendLogButton_, &QPushButton::clicked, this, &CallDiagnosticWindow::onSendLogClicked);
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" (call diag)"));
    setMinimumSize(300, 300);
    for (CallDiagnosticWidget* widget : widgets_) {
        widget->refreshSignaling();
        widget->setStatsText(kNoStats);
    }
    tabs_->addTab(widgets_.at(0), QStringLiteral("Common"));
    tabs_->addTab(widgets_.at(1), QStringLiteral("Audio"));
    tabs_->addTab(widgets_.at(2), QStringLiteral("VideoPub"));
    // Connected after the fixed tabs are added, because adding the first one already emits
    // currentChanged and the pages have just been filled.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshAll(); });
}

CallDiagnosticWindow::~CallDiagnosticWindow() = default;

void CallDiagnosticWindow::onStatsReport(qint32 rtc, tsubscriptionid id, const QString& text)
{
    for (CallDiagnosticWidget* widget : widgets_) {
        // Both parts must match, since subscription pages share one rtc value and differ only by
        // id. A report without a page is ignored.
        if (widget->rtc() == rtc && widget->subscriptionId() == id) {
            widget->setStatsText(text);
            return;
        }
    }
}

void CallDiagnosticWindow::refreshAll()
{
    for (CallDiagnosticWidget* widget : widgets_) {
        widget->refreshSignaling();
        // Old figures are cleared on a tab change or on show, so what appears afterwards is from a
        // fresh report.
        widget->setStatsText(kNoStats);
    }
}

void CallDiagnosticWindow::addSubscriptionTab(tsubscriptionid id)
{
    auto* widget = new CallDiagnosticWidget(VideoSub, id, this);
    widget->refreshSignaling();
    widget->setStatsText(kNoStats);
    // The label is a running number, not the id, and is computed before the append: with only the
    // three fixed pages the size is 3, so 3 - 2 gives "VideoSub01".
    tabs_->addTab(widget,
                  QStringLiteral("VideoSub%1").arg(widgets_.size() - 2, 2, 10, QLatin1Char('0')));
    widgets_.append(widget);
}

void CallDiagnosticWindow::removeSubscriptionTab(tsubscriptionid id)
{
    for (int i = 0; i < widgets_.size(); ++i) {
        CallDiagnosticWidget* widget = widgets_.at(i);
        // The rtc test protects the fixed pages, which would otherwise match an id of 0.
        if (widget->rtc() == VideoSub && widget->subscriptionId() == id) {
            // Goes before removeTab(), which can emit currentChanged and so run refreshAll() over
            // widgets_. removeTab() does not delete the page, hence the deleteLater().
            widgets_.removeAt(i);
            tabs_->removeTab(i);
            widget->deleteLater();
            return;
        }
    }
}

void CallDiagnosticWindow::removeSubscriptionTabs()
{
    // Runs backwards so that taking an entry does not shift those still to be checked.
    for (int i = widgets_.size() - 1; i >= 0; --i) {
        if (widgets_.at(i)->rtc() == VideoSub)
            widgets_.takeAt(i)->deleteLater();
    }
    // deleteLater() only schedules the deletion, so the pages are still in the tab bar and have to
    // be removed from its end.
    while (tabs_->count() > kFixedTabs)
        tabs_->removeTab(tabs_->count() - 1);
}

void CallDiagnosticWindow::showEvent(QShowEvent* event)
{
    RVFloatingWindow::showEvent(event);
    // Subscriptions created while the window is hidden still add tabs through the signal; clearing
    // first keeps the loop below from adding them twice.
    removeSubscriptionTabs();
    for (tsubscriptionid id : manager()->subscriptions())
        addSubscriptionTab(id);
    refreshAll();
    resize(640, 900);
}

void CallDiagnosticWindow::hideEvent(QHideEvent* event)
{
    RVFloatingWindow::hideEvent(event);
    removeSubscriptionTabs();
}

// The passed state is not used; each page reads the state from the call itself.
void CallDiagnosticWindow::callStateChanged(CallStates)
{
    for (CallDiagnosticWidget* widget : widgets_)
        widget->refreshSignaling();
}

void CallDiagnosticWindow::layoutContent(const QRect& content)
{
    const int gap = gui::style.px5;
    tabs_->setGeometry(content.x(), content.y(), content.width(),
                       content.height() - sendLogButton_->height() - gui::style.px10);
    // Placed from the tabs' geometry, so that must be set first. If px5 is 5 and px10 is 10, a
    // content height of 600 from y 0 and a 24 pixel button give tabs 566 high with bottom() 565,
    // and the button at y 570.
    sendLogButton_->move(content.x() + gap, tabs_->geometry().bottom() + gap);
}

void CallDiagnosticWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, Qt::white);
}

// Joins the user lines, call data, diagnostics and, after a row of asterisks, the log.
QString CallDiagnosticWindow::reportText() const
{
    const CallEntity* call = currentCall();
    if (!call || call->state() == INACTIVE)
        return QString();
    QString report;
    const base::Context* context = base::Context::find(call->accountId());
    const base::RVModel* model = context ? context->model() : nullptr;
    // The user lines are left out when the account has no context, model or own user; the rest of
    // the report is still built. The phone line also needs the own user to be an RVUser.
    if (model && model->selfUser()) {
        report += QStringLiteral("uid = %1\n").arg(model->selfUserId());
        if (const auto* user = dynamic_cast<const base::RVUser*>(model->selfUser()))
            report += QStringLiteral("phone = %1\n").arg(user->phone());
        report += QStringLiteral("name = %1\n").arg(model->selfUser()->name());
    }
    report += QStringLiteral("callId = %1\n").arg(quint64(call->callId()));
    report += QStringLiteral("activatedAt = %1\n")
                  .arg(base::formatDateTimeEnglish(
                      QDateTime::fromSecsSinceEpoch(call->activationTime()).toLocalTime(),
                      QStringLiteral("MMMM d hh:mm:ss")));
    report += QStringLiteral("duration = %1 seconds\n").arg(call->duration());
    report += QLatin1Char('\n') + call->diagnosticsText();
    report += QString(40, QLatin1Char('*')) + QLatin1Char('\n');
    report += QString::fromUtf8(AppLog::instance()->logContent());
    return report;
}

void CallDiagnosticWindow::onSendLogClicked()
{
    const CallEntity* call = currentCall();
    // The same test as in reportText(), so an empty report is not uploaded and the user gets a
    // message instead.
    if (!call || call->state() == INACTIVE) {
        UiFacade::instance()->showInfo(tr("No active call."), QString());
        return;
    }
    // The report holds names and titles of any script: it goes as UTF-8.
    AppServices::instance()->sendLog(reportText().toUtf8(),
                                     QStringLiteral("CALL-LOG-UUID%1").arg(call->callId()));
}

}  // namespace crv::gui
