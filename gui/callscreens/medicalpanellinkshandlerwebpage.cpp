#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"

#include "app/core/applog.h"

#include <QDesktopServices>
#include <QUrl>

namespace crv::gui {

MedicalPanelLinksHandlerWebPage::MedicalPanelLinksHandlerWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

MedicalPanelLinksHandlerWebPage::MedicalPanelLinksHandlerWebPage(QWebEngineProfile* profile,
                                                                 QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

MedicalPanelLinksHandlerWebPage::~MedicalPanelLinksHandlerWebPage() = default;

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
    return false;
}

}  // namespace crv::gui
