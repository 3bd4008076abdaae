/*
 * Builds the main screen's vertical menu: the organisation's avatar on top, then an optional Home
 * button and a column of checkable page buttons. A toggle in the button group goes to
 * MainScreen::setCurrentPage, while Home and the avatar go through the UI facade. Counters are
 * addressed by page id, and those of Calls and Meetings are counted again from the model on each
 * change. resizeEvent places everything by hand and shrinks the buttons when height is short; each
 * item then decides from its own height whether its text still fits.
 */
#include "gui/mainscreen/mainmenu.h"

#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/organization.h"
#include "base/model/rvmodel.h"
#include "config/defaults.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/counterbadge.h"

#include <QPainter>

#include <algorithm>

namespace crv::gui {
namespace {

constexpr int kButtonPadding = 48;
constexpr int kButtonFlags = 18;
constexpr int kTextSpacing = 3;
constexpr int kBarWidth = 5;
constexpr int kTooltipFadeInMs = 250;
constexpr int kTooltipFadeOutMs = 200;

// One page button. The id is what MainScreen::setCurrentPage receives and what setPageCounter
// looks for, so it must be unique; the scheduled-change handlers below use 3 and 4 directly.
struct PageRow {
    int id;
    const char* text;
    unsigned icon;
    quint32 feature;  // 0: always there
};

// The order is that of the buttons from top to bottom. The texts are only marked here and
// translated by tr in the MainMenu constructor, so the context named in each row has to stay that
// class.
constexpr PageRow kPageRows[] = {
    {0, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Chats"), icons::kSvgMenuChats, 0},
    {1, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Visits"), icons::kSvgMenuVisits, 13},
    {2, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Channels"), icons::kSvgMenuChannels, 0},
    {3, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Calls"), icons::kSvgMenuCalls, 0},
    {4, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Meetings"), icons::kSvgMenuMeetings, 0},
    {5, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Contacts"), icons::kSvgMenuContacts, 0},
    {6, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Settings"), icons::kSvgMenuSettings, 0},
    {7, QT_TRANSLATE_NOOP("crv::gui::MainMenu", "Calendar"), icons::kSvgMenuCalendar, 0},
};

Font menuFont(int size, int family)
{
    return Font(scaled(size, gui::style.scale), 0, family);
}

}  // namespace

OrganizationButton::OrganizationButton(MainMenu* parent, base::Context* context)
    : AbstractButton(parent), base::ContextMember(context)
{
    setCursor(Qt::PointingHandCursor);
}

OrganizationButton::~OrganizationButton() = default;

void OrganizationButton::setCounterText(const QString& text)
{
    counterText_ = text;
    update();
}

// The id is not looked at: any loaded photo causes a repaint, and paintEvent draws the avatar from
// the organisation again.
void OrganizationButton::onAvatarPhotoLoaded(quint64)
{
    update();
}

// The hover effect is drawn in paintEvent, so a change of state shows only after a repaint.
void OrganizationButton::stateChanged(int)
{
    update();
}

void OrganizationButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area(0, 0, width(), height());
    // Without a context or an organisation, the avatar and the hover disc are left out, but the
    // counter is still painted.
    if (base::RVOrganization* organization = context() ? context()->organization() : nullptr) {
        // The avatar is drawn afterwards with an inset of px2, so the disc remains visible around
        // its edge.
        if (state() & Hovered) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(gui::style.separator.darker(105)->color);
            p.drawEllipse(area.adjusted(0, 0, -1, -1));
        }
        const int inset = gui::style.px2;
        paintOrganizationAvatar(p, organization, area.adjusted(inset, inset, -inset, -inset),
                                gui::style.fontBold14);
    }
    const float scale = gui::style.scale;
    paintCounterBadge(p, QPoint(width() - 1, 0), int(8 * scale), int(15 * scale), int(15 * scale),
                      gui::style.fontRegular9, counterText_, 2, gui::style.unreadCounter,
                      gui::style.white, gui::style.white);
}

MainMenuItem::MainMenuItem(QWidget* parent, const RVPixmap& icon, const QString& text)
    : IconButtonWithCounter(parent, icon, scaled(kButtonPadding, gui::style.scale), 1,
                            gui::style.mainMenuIcon, kButtonFlags, gui::style.accent)
{
    const Font font = menuFont(12, 0);
    // Kept because isTextShown and iconRect need it to work out whether and where the text fits.
    textHeight_ = font->height;
    setHighlight(true, Color(), 0.85f);
    setText(text, gui::style.hintText, font, kTextSpacing);
    setCounterColor(gui::style.unreadCounter);
    setCursor(Qt::PointingHandCursor);
}

MainMenuItem::~MainMenuItem() = default;

// Counts only the icon, the spacing and the text, without padding: an icon 24 high and text 15
// high need 24 + 3 + 15 = 42. Below that the item shows its icon alone.
bool MainMenuItem::isTextShown() const
{
    return height() >= currentPixmap().height() + kTextSpacing + textHeight_;
}

QString MainMenuItem::shownText() const
{
    return isTextShown() ? IconButtonWithCounter::shownText() : QString();
}

QRect MainMenuItem::iconRect() const
{
    const QRect base = IconButtonWithCounter::iconRect();
    // With the text hidden or the full height available, the base class position is kept.
    if (!isTextShown() || height() >= contentHeight())
        return base;
    // Too short for the padded content: the icon and the text below it
    // go to the middle as one block.
    const int top = iconSize() / 2 - base.height() / 2;
    // With height 60, iconSize() 72, an icon 24 high and text 15 high, the block is 42 and should
    // start at 9. The base icon starts at 36 - 12 = 24, so it moves by 9 - 24 = -15.
    const int block = base.height() + kTextSpacing + textHeight_;
    return base.translated(0, (height() - block) / 2 - top);
}

MainMenuButton::MainMenuButton(QWidget* parent, int pageId, const RVPixmap& icon,
                               const QString& text)
    : MainMenuItem(parent, icon, text), pageId_(pageId)
{
    setCheckedTextColor(gui::style.accent);
    setCheckable(true);
}

MainMenuButton::~MainMenuButton() = default;

int MainMenuButton::id() const
{
    return pageId_;
}

void MainMenuButton::stateChanged(int oldState)
{
    // Only a change of the checked bit switches the colour; hover and other state changes skip
    // this and go straight to the base class.
    if (bool(oldState & Checked) != isChecked())
        setBackgroundColor(isChecked() ? gui::style.accent : gui::style.mainMenuIcon);
    IconButtonWithCounter::stateChanged(oldState);
}

void MainMenuButton::paintEvent(QPaintEvent* event)
{
    IconButtonWithCounter::paintEvent(event);
    if (!isChecked())
        return;
    QPainter p(this);
    // Drawn after the base class so that the bar marking the checked page lies on top, along the
    // left edge.
    p.fillRect(QRect(0, 0, gui::style.px5, height()), gui::style.accent->color);
}

MainMenu::MainMenu(MainScreen* mainScreen)
    : RVWidget(mainScreen), base::ContextMember(mainScreen->context()), mainScreen_(mainScreen)
{
    organizationButton_ = new OrganizationButton(this, mainScreen->context());
    homeButton_ = new MainMenuItem(this, gui::style.pixmapCopy(icons::kSvgMenuHome), tr("Home"));
    homeButton_->setVisible(hasHomeScreen());
    for (const PageRow& row : kPageRows) {
        // A page whose feature is unavailable gets no button at all. pageButtons_ can therefore be
        // shorter than the table, and a position in it is not a page id.
        if (row.feature && !config::isFeatureAvailable(row.feature))
            continue;
        pageButtons_.append(
            new MainMenuButton(this, row.id, gui::style.pixmapCopy(row.icon), tr(row.text)));
    }
    group_ = new ButtonsGroup(this);
    for (MainMenuButton* button : pageButtons_)
        group_->addButton(button);

    connect(homeButton_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showScreen(3); });
    // A null button leaves the current page as it is.
    connect(group_, &ButtonsGroup::buttonToggled, this, [this](AbstractButton* button) {
        if (button)
            mainScreen_->setCurrentPage(button->id());
    });
    connect(organizationButton_, &AbstractButton::mouseEnter, this,
            &MainMenu::onOrganizationEntered);
    // tooltip_ is created only further down. The lambda captures this and reads the member when it
    // runs, by which time it is set.
    connect(organizationButton_, &AbstractButton::mouseLeave, this,
            [this] { tooltip_->hideAnimated(kTooltipFadeOutMs); });
    connect(organizationButton_, &AbstractButton::clicked, this,
            [] { UiFacade::instance()->showOrganizationsDialog(); });

    // The parent is the main screen, not this menu, so the tooltip can reach beyond the menu's
    // narrow column without being clipped.
    tooltip_ = new ButtonTooltip(mainScreen, QString(), menuFont(13, 1), gui::style.accent,
                                 gui::style.white);
    tooltip_->update();
    tooltip_->hide();
    // Fills in the first counts; the page buttons must already exist, as setPageCounter searches
    // them.
    onScheduledMeetingsChanged();
    onScheduledCallsChanged();
    setMouseTracking(true);
}

MainMenu::~MainMenu() = default;

// Needs a context that is not temporary as well as the feature. resizeEvent asks again, so a
// changed answer shows at the next resize.
bool MainMenu::hasHomeScreen() const
{
    return context() && !context()->isTemporary() && config::isFeatureAvailable(9);
}

void MainMenu::onOrganizationEntered()
{
    base::RVOrganization* organization = context() ? context()->organization() : nullptr;
    if (!organization)
        return;
    // The text comes first because the size is taken from it; raise then puts the tooltip above
    // its siblings in the main screen.
    tooltip_->setText(organization->name());
    tooltip_->resize(tooltip_->sizeHint());
    tooltip_->showAnimated(QPixmap(), kTooltipFadeInMs);
    tooltip_->raise();
}

void MainMenu::setCurrentPage(int pageId)
{
    group_->setCheckedId(pageId);
}

// An id without a button, such as a page left out for its feature, matches nothing and the count
// is dropped.
void MainMenu::setPageCounter(int pageId, int count)
{
    for (MainMenuButton* button : pageButtons_) {
        if (button->pageId() == pageId)
            button->setCounter(count);
    }
}

void MainMenu::setOrganizationCounter(int count)
{
    organizationButton_->setCounterText(base::counterText(count, 1000));
}

// Page 3 is Calls in kPageRows. Without a context or a model the count is 0.
void MainMenu::onScheduledCallsChanged()
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    setPageCounter(3, model ? int(model->openScheduledCallsCount(0)) : 0);
}

// Does for page 4, Meetings, what the handler above does for Calls.
void MainMenu::onScheduledMeetingsChanged()
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    setPageCounter(4, model ? int(model->openScheduledMeetingsCount(0)) : 0);
}

void MainMenu::leaveEvent(QEvent*)
{
    tooltip_->hideAnimated(kTooltipFadeOutMs);
}

void MainMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(gui::style.separator->color);
    p.drawLine(width() - 1, 0, width() - 1, height());
}

void MainMenu::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // Centres the avatar in a square as wide as the menu: a width of 90 gives a margin of 13 and a
    // side of 64. The column of buttons starts below that square, at y = 90.
    const int x = int(w * 0.15);
    organizationButton_->setGeometry(x, x, w - 2 * x, w - 2 * x);
    const bool home = hasHomeScreen();
    homeButton_->setVisible(home);
    QList<MainMenuItem*> column;
    if (home)
        column.append(homeButton_);
    for (MainMenuButton* button : pageButtons_)
        column.append(button);
    int natural = 0;
    for (MainMenuItem* item : column)
        natural += item->sizeHint().height();
    // Below the organisation; buttons that do not fit share what is left
    // evenly, the odd pixels going to the first ones.
    const int room = std::max(0, height() - w);
    // An empty column is ruled out here, before the divisions by its size.
    const bool share = natural > room && !column.isEmpty();
    // With room 500 and 9 buttons, each gets 55 and 5 pixels remain, so the first five are 56 high
    // and the other four 55, which fills the 500 exactly.
    const int each = share ? room / int(column.size()) : 0;
    int extra = share ? room % int(column.size()) : 0;
    int y = w;
    for (MainMenuItem* item : column) {
        int h = item->sizeHint().height();
        if (share) {
            h = each + (extra > 0 ? 1 : 0);
            extra = std::max(0, extra - 1);
        }
        // One pixel narrower than the menu, so the buttons do not cover the separator line that
        // paintEvent draws along the right edge.
        item->setGeometry(0, y, w - 1, h);
        y += h;
    }
    // The menu's geometry is in its parent's coordinates, the same ones the tooltip uses, so the
    // tooltip overlaps the menu's right edge by about px16.
    tooltip_->move(geometry().right() - gui::style.px16, organizationButton_->geometry().top());
}

}  // namespace crv::gui
