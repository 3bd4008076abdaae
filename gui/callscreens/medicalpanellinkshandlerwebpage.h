#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

namespace crv::gui {

// Sets up a profile that shows outside content: no other program is started
// from its pages, and no window opens without the user's click.
void restrictOutsideContent(QWebEngineProfile* profile);

// The page handed out when web content opens a new tab: a clicked link goes
// to the desktop's browser instead, when it is an http or https address; any
// other scheme is refused and logged; either way the page then goes, as it
// does after any load in it, which nobody sees. Other navigations go through.
class MedicalPanelLinksHandlerWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit MedicalPanelLinksHandlerWebPage(QObject* parent);
    // On the profile of the page that opened it.
    MedicalPanelLinksHandlerWebPage(QWebEngineProfile* profile, QObject* parent);
    ~MedicalPanelLinksHandlerWebPage() override;

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void watchLoads();
};

}  // namespace crv::gui
