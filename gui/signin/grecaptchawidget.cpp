/*
 * Runs the reCAPTCHA check in an embedded web page and turns its results into Qt signals. The
 * constructor joins view, profile, page and web channel, then loads the inline page; its load
 * callback opens the channel, renders the check and reports back, which sets loaded_. From then on
 * execute() starts a check, and the token returns through the channel object as finished().
 * Resizing starts a timer that blocks execute() until the check has been reset.
 */
#include "gui/signin/grecaptchawidget.h"

#include "config/deployment.h"
#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"

#include <QFile>
#include <QResizeEvent>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace crv::gui {
namespace {

// Must equal the name the page's script uses, in channel.objects.grWidget and in its later calls;
// otherwise no call reaches the widget.
const QString kObjectName = QStringLiteral("grWidget");

// %1: the site key, %2: the host of the service's script.
const char kPage[] = R"HTML(<!DOCTYPE html>
<html>
<head>
<style>
.center {
    margin: 0;
    position: absolute;
    top: 50%;
    left: 50%;
    -ms-transform: translate(-50%, -50%);
    transform: translate(-50%, -50%);
}
.full-screen {
    width: 100%;
    height: 100%;
    position: absolute;
    top: 0;
    left: 0;
}
</style>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title></title>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
function onloadCallback() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        window.grWidget = channel.objects.grWidget;
        grecaptcha.render("recaptcha", {
            "sitekey": "%1",
            "callback": "onChallengeDone",
            "expired-callback": "onChallengeExpired",
            "error-callback": "onChallengeError",
            "size": "invisible",
            "badge": "inline"
        });
        grWidget.onGrLoaded();
    });
}
function onChallengeDone(token) {
    grecaptcha.reset();
    grWidget.onGrFinish(token);
}
function onChallengeError() {
    grWidget.onGrError();
}
function onChallengeExpired() {
    grecaptcha.reset();
    grWidget.onGrExpired();
}
function onOutsideClick() {
    grWidget.onGrOutsideClick();
}
</script>
<script src="%2/recaptcha/api.js?onload=onloadCallback&amp;hl=en" async defer></script>
</head>
<body>
<div class="full-screen" onclick="onOutsideClick()">
<div id="recaptcha" class="center" onclick="onOutsideClick()"></div>
</div>
</body>
</html>
)HTML";

// The channel's client script, put into the page before its own scripts
// run: an https page may not load it from the resources itself.
QWebEngineScript channelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QWebEngineScript script;
    // The script returned here has no source code, which the constructor takes as the sign not to
    // insert it.
    if (!file.open(QIODevice::ReadOnly))
        return script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own scripts run in the main world too; in an isolated world they would not see
    // the QWebChannel class defined here.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

RecaptchaWebPage::RecaptchaWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

RecaptchaWebPage::~RecaptchaWebPage() = default;

QWebEnginePage* RecaptchaWebPage::createWindow(WebWindowType type)
{
    // The new page shares this page's profile, and so its settings, and is deleted with this page
    // at the latest.
    if (type == WebBrowserTab)
        return new MedicalPanelLinksHandlerWebPage(profile(), this);
    return QWebEnginePage::createWindow(type);
}

RecaptchaChannelObject::RecaptchaChannelObject(GRecaptchaWidget* widget)
    : QObject(widget), widget_(widget)
{
}

RecaptchaChannelObject::~RecaptchaChannelObject() = default;

void RecaptchaChannelObject::onGrLoaded()
{
    // Set before the signal, so that a slot on loaded() can call execute() at once.
    widget_->loaded_ = true;
    emit widget_->loaded();
}

void RecaptchaChannelObject::onGrFinish(QString token)
{
    // The page resets the check before it passes the token on, so a further execute() can follow.
    emit widget_->finished(token);
}

void RecaptchaChannelObject::onGrError()
{
    emit widget_->error();
}

// The page has reset the check already.
void RecaptchaChannelObject::onGrExpired() {}

void RecaptchaChannelObject::onGrOutsideClick()
{
    widget_->execute();
}

GRecaptchaWidget::GRecaptchaWidget(QWidget* parent) : RVWidget(parent)
{
    view_ = new QWebEngineView(this);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // No storage name: off the record, nothing outlives the widget.
    profile_ = new QWebEngineProfile(this);
    // The service's script is outside content.
    restrictOutsideContent(profile_);
    // The view owns the page and was added to the widget before the profile. Qt deletes children
    // in the order they were added, so the page goes before the profile, which has to outlive it.
    page_ = new RecaptchaWebPage(profile_, view_);
    view_->setPage(page_);
    channel_ = new QWebChannel(this);
    channelObject_ = new RecaptchaChannelObject(this);
    channel_->registerObject(kObjectName, channelObject_);
    const QWebEngineScript script = channelScript();
    if (!script.sourceCode().isEmpty())
        page_->scripts().insert(script);
    // Gives the main world qt.webChannelTransport, from which the page's load callback builds its
    // channel. It is set before the HTML is loaded, so the callback finds it.
    page_->setWebChannel(channel_, QWebEngineScript::MainWorld);
    connect(page_, &QWebEnginePage::contentsSizeChanged, this, &GRecaptchaWidget::contentsResized);
    resetTimer_.setSingleShot(true);
    resetTimer_.setInterval(kResetDelayMs);
    connect(&resetTimer_, &QTimer::timeout, this, [this] {
        resetTimer_.stop();
        reset();
    });
    const QString host = config::recaptchaHost();
    // The signal is queued because nobody can be connected to it yet during construction. No page
    // is loaded in this case, so loaded_ stays false and execute() and reset() do nothing.
    if (host.isEmpty()) {
        // Without the service's host there is no check to pass.
        QMetaObject::invokeMethod(this, &GRecaptchaWidget::error, Qt::QueuedConnection);
        return;
    }
    // The base address gives the inline page the web site's origin, which matters because site
    // keys are tied to domains.
    page_->setHtml(pageHtml(config::recaptchaSiteKey(), host), QUrl(config::webSiteUrl()));
}

GRecaptchaWidget::~GRecaptchaWidget()
{
    channel_->deregisterObject(channelObject_);
}

QString GRecaptchaWidget::pageHtml(const QString& siteKey, const QString& host)
{
    // Both markers are replaced in one pass, so a "%2" inside the site key would stay as it is.
    // The percent signs in the styles survive because no digit follows them.
    return QString::fromUtf8(kPage).arg(siteKey, host);
}

void GRecaptchaWidget::execute()
{
    if (loaded_ && !resetTimer_.isActive())
        page_->runJavaScript(QStringLiteral("grecaptcha.execute();"));
}

void GRecaptchaWidget::reset()
{
    // Before the page has reported itself loaded, the grecaptcha object may not exist yet.
    if (loaded_)
        page_->runJavaScript(QStringLiteral("grecaptcha.reset();"));
}

void GRecaptchaWidget::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    view_->setGeometry(0, 0, width(), height());
    // Each resize restarts the delay: with resizes at 0, 500 and 1500 ms, the single reset comes
    // at about 3500 ms.
    if (loaded_)
        resetTimer_.start();
}

}  // namespace crv::gui
