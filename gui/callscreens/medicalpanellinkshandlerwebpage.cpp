#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"

#include "app/core/applog.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace crv::gui {

void restrictOutsideContent(QWebEngineProfile* profile)
{
    QWebEngineSettings* settings = profile->settings();
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

MedicalPanelLinksHandlerWebPage::MedicalPanelLinksHandlerWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
    watchLoads();
}

MedicalPanelLinksHandlerWebPage::MedicalPanelLinksHandlerWebPage(QWebEngineProfile* profile,
                                                                 QObject* parent)
    : QWebEnginePage(profile, parent)
{
    watchLoads();
}

MedicalPanelLinksHandlerWebPage::~MedicalPanelLinksHandlerWebPage() = default;

void MedicalPanelLinksHandlerWebPage::watchLoads()
{
    // Addresses the engine itself blocks (scripts, other programs) end in a
    // load that nobody sees: the page goes with it.
    connect(this, &QWebEnginePage::loadFinished, this, &QObject::deleteLater);
}

bool MedicalPanelLinksHandlerWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                                              bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
    else
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal, "Link refused: scheme",
                                 scheme);
    // The tab was opened for this link only; nothing else is shown in it.
    deleteLater();
    return false;
}

}  // namespace crv::gui
