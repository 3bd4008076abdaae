/*
 * Holds the common frame of the main screen's pages and a variant with a header strip on top. A
 * resize runs layoutContent(), which places the header's widgets where there are any and ends in
 * layoutBody(), the hook where a page places its own children. Painting fills the page white and
 * then calls paintContent(). Adding or clearing page actions and changing the passcode show or
 * hide a header button and lay out again, because the search field takes the width the buttons
 * leave.
 */
#include "gui/mainscreen/mainscreenpage.h"

#include "app/core/appservices.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/searchfield.h"

#include <QCursor>
#include <QPainter>

namespace crv::gui {
namespace {

constexpr int kHeaderHeight = 55;
constexpr int kMenuWidth = 210;

IconButton* makeHeaderButton(QWidget* parent, unsigned icon)
{
    return new IconButton(parent, gui::style.pixmapCopy(icon), 0, Color(Qt::transparent));
}

int headerHeight()
{
    return scaled(kHeaderHeight, gui::style.scale);
}

}  // namespace

// An explicit context wins over the main screen's. With neither, the member gets null, so pages
// must be ready for a null context().
MainScreenPage::MainScreenPage(MainScreen* mainScreen, base::Context* context)
    : RVWidget(mainScreen),
      base::ContextMember(context ? context : (mainScreen ? mainScreen->context() : nullptr))
{
}

MainScreenPage::~MainScreenPage() = default;

bool MainScreenPage::showsViews()
{
    return true;
}

void MainScreenPage::initialize() {}

void MainScreenPage::layoutContent()
{
    layoutBody();
}

QRect MainScreenPage::contentRect()
{
    return rect();
}

void MainScreenPage::paintContent(QPainter&) {}

void MainScreenPage::layoutBody() {}

void MainScreenPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The painter is already active on this page, so an override draws with it and must not open a
    // second one on the same widget.
    paintContent(painter);
}

void MainScreenPage::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

MainScreenPageWithSearch::MainScreenPageWithSearch(MainScreen* mainScreen, base::Context* context)
    : MainScreenPage(mainScreen, context),
      searchField_(new SearchField(this, gui::style.pixmap(icons::kSearch), Color(Qt::black),
                                   gui::style.placeholderText, gui::style.inputBorder)),
      actionsButton_(makeHeaderButton(this, icons::kSvgActionsButton)),
      lockButton_(makeHeaderButton(this, icons::kSvgLockButton))
{
    actionsButton_->hide();
    lockButton_->hide();
    setFocusProxy(searchField_);
    // The three search hooks are virtual, and connecting them here still reaches an override. A
    // derived page that connected them again would be called twice.
    connect(searchField_, &SearchField::queryChanged, this,
            &MainScreenPageWithSearch::onSearchQueryChanged);
    connect(searchField_, &SearchField::clearClicked, this,
            &MainScreenPageWithSearch::onSearchCleared);
    connect(searchField_, &SearchField::firstFocus, this,
            &MainScreenPageWithSearch::onSearchFocused);
    connect(actionsButton_, &IconButton::clicked, this, &MainScreenPageWithSearch::showActionsMenu);
    connect(lockButton_, &IconButton::clicked, this, [] { AppServices::instance()->lock(); });
    AppServices::instance()->connectPasscodeChanged(this, [this] { onPasscodeChanged(); });
}

MainScreenPageWithSearch::~MainScreenPageWithSearch() = default;

// An override has to call this one, or the lock button stays hidden until the passcode next
// changes.
void MainScreenPageWithSearch::initialize()
{
    lockButton_->setVisible(AppServices::instance()->hasPasscode());
}

void MainScreenPageWithSearch::onPasscodeChanged()
{
    lockButton_->setVisible(AppServices::instance()->hasPasscode());
    layoutContent();
}

// The two-point QRect includes both corners, hence the minus ones: a header 55 high covers rows 0
// to 54, and contentRect() starts at row 55.
QRect MainScreenPageWithSearch::headerRect()
{
    return QRect(QPoint(0, 0), QPoint(width() - 1, headerHeight() - 1));
}

QRect MainScreenPageWithSearch::contentRect()
{
    return QRect(QPoint(0, headerHeight()), QPoint(width() - 1, height() - 1));
}

void MainScreenPageWithSearch::layoutContent()
{
    const int h = gui::style.mainScreenPages.marginX;
    const int v = gui::style.mainScreenPages.marginY;
    const int header = headerHeight();
    // x is the right edge for the next button. With a width of 400, a margin of 10 and only a lock
    // button 30 wide, the button goes to 360, x drops to 355, and the search field gets 345 from
    // 10 on, ending 5 short of the button.
    int x = width() - h;
    int right = x;
    for (IconButton* button : {lockButton_, actionsButton_}) {
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // while the page is not on screen, and the layout would then leave no room for the
        // buttons.
        if (button->isHidden())
            continue;
        const int w = button->width();
        button->move(x - w, (header - button->height()) / 2);
        x -= w + h / 2;
        right = x;
    }
    searchField_->setGeometry(h, v, std::max(0, right - h), header - 2 * v);
    layoutBody();
}

void MainScreenPageWithSearch::onSearchQueryChanged(const QString&) {}

void MainScreenPageWithSearch::onSearchCleared() {}

void MainScreenPageWithSearch::onSearchFocused() {}

void MainScreenPageWithSearch::addPageAction(const QString& text, const RVPixmap& icon,
                                             int iconAttribute, std::function<void()> action)
{
    pageActions_.append({text, icon, iconAttribute, std::move(action)});
    actionsButton_->show();
    layoutContent();
}

void MainScreenPageWithSearch::clearPageActions()
{
    pageActions_.clear();
    // An open menu would still offer the removed actions.
    if (actionsMenu_)
        actionsMenu_->close();
    actionsButton_->hide();
    layoutContent();
}

void MainScreenPageWithSearch::showActionsMenu()
{
    if (pageActions_.isEmpty())
        return;
    auto* menu = new ContextMenu(scaled(kMenuWidth, gui::style.scale), Color(Qt::white),
                                 Color(Qt::black), gui::style.fontRegular13, true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PageAction& entry : pageActions_) {
        ContextMenuAction* item = menu->addAction(entry.text, entry.icon);
        // Queued, the action runs from the event loop after the menu's signal has returned. The
        // connection keeps its own copy of the callable, so an action may call clearPageActions()
        // without destroying itself. An entry with an empty action is listed but does nothing.
        if (entry.action)
            connect(item, &QAction::toggled, this, entry.action, Qt::QueuedConnection);
    }
    actionsMenu_ = menu;
    menu->popup(QCursor::pos());
}

ContextMenu* MainScreenPageWithSearch::actionsMenu() const
{
    return actionsMenu_.data();
}

QString MainScreenPageWithSearch::searchText() const
{
    return searchField_->text();
}

void MainScreenPageWithSearch::clearSearch()
{
    searchField_->clear();
}

void MainScreenPageWithSearch::setSearchEnabled(bool enabled)
{
    searchField_->setEnabled(enabled);
}

void MainScreenPageWithSearch::setSearchVisible(bool visible)
{
    searchField_->setVisible(visible);
}

void MainScreenPageWithSearch::setSearchPlaceholder(const QString& text)
{
    searchField_->setPlaceholderText(text);
}

void MainScreenPageWithSearch::setClearButtonAlwaysVisible(bool visible)
{
    searchField_->setClearButtonAlwaysVisible(visible);
}

}  // namespace crv::gui
