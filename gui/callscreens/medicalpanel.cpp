/*
 * Shows the pages of one visit in a web view, with a column of page buttons at the right edge. A
 * new visit id, a checked button or setButtonsVisible() leads to loadPage(), which builds the
 * address or falls back to an empty one; showUrl() records the result and hands it to the view.
 * The view, its profile and its page are created together at the first non-empty address, so view_
 * stays null until then. visitId_ and currentPage_ carry the state between these calls, and
 * updateLayout() positions the children by hand.
 */
#include "gui/callscreens/medicalpanel.h"

#include "app/core/applog.h"
#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

#include <QPainter>
#include <QResizeEvent>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace crv::gui {
namespace {

int px(int n)
{
    return scaled(n, gui::style.scale);
}

// Indexed like pageName(): entry i is the icon of the button that loads page i, so both must keep
// the same order.
const unsigned kPageIcons[MedicalPanel::kPageCount] = {
    icons::kSvgHalvionNotes, icons::kSvgHalvionDiagnosis, icons::kSvgHalvionRadiology,
    icons::kSvgHalvionLabtests, icons::kSvgHalvionPrescription};

// A query value with every character outside the unreserved set
// percent-encoded, so that "&", "#", "+" or "=" in it stay part of it.
QString encoded(const QString& value)
{
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing: "a&b" becomes
    // "a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

MedicalPanelButton::MedicalPanelButton(QWidget* parent, int index, const RVPixmap& icon)
    : IconButton(parent, icon, px(40), Color(Qt::transparent), 272, Color(0, 0, 0, 255)),
      index_(index)
{
    setToolTip(QString());
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
}

MedicalPanelButton::~MedicalPanelButton() = default;

MedicalPanelWebPage::MedicalPanelWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

MedicalPanelWebPage::~MedicalPanelWebPage() = default;

QWebEnginePage* MedicalPanelWebPage::createWindow(WebWindowType type)
{
    // The links page runs on the opener's profile, so it shares that profile's settings, and is
    // parented to the opener, so it cannot outlive it.
    if (type == WebBrowserTab)
        return new MedicalPanelLinksHandlerWebPage(profile(), this);
    return QWebEnginePage::createWindow(type);
}

MedicalPanel::MedicalPanel(QWidget* parent, QWidget* callScreen)
    : RVWidget(parent),
      callScreen_(callScreen),
      buttonColumnWidth_(px(50)),
      pageGroup_(new ButtonsGroup(this))
{
    for (int i = 0; i < kPageCount; ++i) {
        auto* button = new MedicalPanelButton(this, i, gui::style.pixmapCopy(kPageIcons[i]));
        button->hide();
        pageButtons_.append(button);
        pageGroup_->addButton(button);
    }
    // A button that becomes unchecked is reported here too; the test keeps it from loading its own
    // page.
    connect(pageGroup_, &ButtonsGroup::buttonToggled, this, [this](AbstractButton* button) {
        if (button->isChecked())
            loadPage(button->id());
    });
    const RVPixmap closeIcon = gui::style.pixmapCopy(icons::kSvgCallParticipantslistclose);
    closeButton_ = new IconButton(this, closeIcon, closeIcon.width(), Color(Qt::transparent),
                                  IconButton::LightenOnHover, Color(46, 125, 106, 255));
    connect(closeButton_, &IconButton::clicked, this, &MedicalPanel::closeClicked);
    // Must follow the creation of the buttons, the connection and closeButton_, because checking
    // button 0 runs loadPage(0). visitId_ is still empty then, so no view is created yet.
    pageGroup_->setCheckedId(0);
    updateLayout();
}

MedicalPanel::~MedicalPanel()
{
    // The page goes with the view, before the profile it runs on.
    delete view_;
    view_ = nullptr;
}

QString MedicalPanel::pageName(int index)
{
    switch (index) {
        case 0:
            return QStringLiteral("notes");
        case 1:
            return QStringLiteral("diagnosis");
        case 2:
            return QStringLiteral("radiology");
        case 3:
            return QStringLiteral("lab-tests");
        case 4:
            return QStringLiteral("prescription");
        default:
            return QString();
    }
}

void MedicalPanel::setVisitId(const QString& visitId)
{
    // Setting the same id again does not reload, so the page keeps its scroll position and input.
    // An empty id blanks an existing view through loadPage().
    if (visitId == visitId_)
        return;
    visitId_ = visitId;
    loadPage(currentPage_);
}

void MedicalPanel::setButtonsVisible(bool visible)
{
    buttonsVisible_ = visible;
    for (MedicalPanelButton* button : std::as_const(pageButtons_))
        button->setVisible(visible);
    // The checked button follows the page; checking it loads the page.
    if (pageGroup_->checkedId() != 0)
        pageGroup_->setCheckedId(0);
    else
        loadPage(0);
    updateLayout();
    update();
}

void MedicalPanel::loadPage(int index)
{
    if (visitId_.isEmpty()) {
        showUrl(QUrl());
        return;
    }
    currentPage_ = index;
    // Read again at each load, so a changed configuration value takes effect with the next page.
    const QString base =
        config::runtimeConfig().productValue(QString::fromLatin1(config::kWebPanelUrlKey));
    if (base.isEmpty()) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 "Base url not found for medical panel");
        showUrl(QUrl());
        return;
    }
    // The address carries the authorisation token: only over TLS.
    QUrl url(base + QLatin1Char('/') + pageName(index), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                                 "Base url is not https for medical panel");
        showUrl(QUrl());
        return;
    }
    url.setQuery(QStringLiteral("visitId=") + encoded(visitId_) + QStringLiteral("&token=") +
                     encoded(config::oauthToken()),
                 QUrl::StrictMode);
    // Logs the base and the page name rather than url, whose query holds the token by now.
    AppLog::instance()->msgv(nullptr, AppLog::Info, true, LogNormal, "Medical panel base url =>",
                             base, pageName(index));
    showUrl(url);
}

void MedicalPanel::showUrl(const QUrl& url)
{
    // Recorded even when there is no view to load it, so pageUrl() also reports the blank state.
    pageUrl_ = url;
    if (!view_) {
        // Nothing to blank before the first page.
        if (url.isEmpty())
            return;
        view_ = new QWebEngineView(this);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        // An empty storage name: off the record, everything in memory.
        profile_ = new QWebEngineProfile(this);
        // Set on the profile before its page exists, so the page starts under these settings.
        restrictOutsideContent(profile_);
        // The view owns the page: deleting view_ in the destructor takes the page along while
        // profile_ still exists.
        view_->setPage(new MedicalPanelWebPage(profile_, view_));
        view_->show();
        // The view is a newer sibling and would otherwise cover the close button.
        closeButton_->raise();
        updateLayout();
    }
    view_->load(url);
}

void MedicalPanel::updateLayout()
{
    // With a width of 800, a column of 50 and a margin of 5, the view is 750 wide and the buttons
    // stand at x 755, one row step apart. With the buttons hidden the view takes all 800, and the
    // close button moves along with the view's right edge.
    const int w = width();
    const int m = gui::style.px5;
    const int viewWidth = buttonsVisible_ ? w - buttonColumnWidth_ : w;
    for (int i = 0; i < pageButtons_.size(); ++i)
        pageButtons_[i]->move(w - buttonColumnWidth_ + m, m + i * gui::style.px50);
    if (view_)
        view_->setGeometry(0, 0, viewWidth, height());
    closeButton_->move(viewWidth - closeButton_->width() - m, m);
    closeButton_->raise();
}

void MedicalPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(41, 41, 41));
}

void MedicalPanel::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    updateLayout();
}

}  // namespace crv::gui
