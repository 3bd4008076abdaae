/*
 * Builds and lays out the start page: a grid of six tiles with count badges, an organisation bar,
 * lock and settings buttons and, for some accounts, a panel of upcoming meetings. Clicks go out
 * through the UI facade, while counts come in through setCounters and the scheduled-change
 * callbacks and pass through HomeScreenMenu::setCounter to a badge. A badge changes width with its
 * number, so each new count is followed by a fresh layout of its tile. Positions are computed by
 * hand in the resize handlers and in layoutScreen, from unscaled constants passed through px.
 * HomeScreen hands the panel its day in activate.
 */
#include "gui/mainscreen/homescreen.h"

#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "gui/mainscreen/upcomingmeetingspanel.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/uifacadeimpl.h"

#include <QCursor>
#include <QDateTime>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace crv::gui {
namespace {

// Sizes here are written for scale 1 and go through this function. The constants below are
// unscaled, so geometry that used them raw would be wrong at other scales.
int px(int n)
{
    return scaled(n, gui::style.scale);
}

constexpr int kTileWidth = 125;
constexpr int kTileHeight = 145;
constexpr int kRowGap = 15;
// Three tiles make the grid 375 wide; two rows and the gap between them make it 2 * 145 + 15 = 305
// high.
constexpr int kGridWidth = 3 * kTileWidth;
constexpr int kGridHeight = 2 * kTileHeight + kRowGap;
constexpr int kGap = 5;
constexpr int kMargin = 10;
constexpr int kSpacing = 30;
constexpr int kBadgeHeight = 24;

Font regular(int size)
{
    return Font(px(size), 0, 0);
}

UiFacade* facade()
{
    return UiFacade::instance();
}

// Null when there is no account manager, so the result has to be checked before use.
base::Account* account()
{
    base::AccountManager* accounts = base::AccountManager::instance();
    return accounts ? accounts->account() : nullptr;
}

// Without a context the count is 0, which makes CounterBadge::setCount hide the badge.
int openMeetingInvitations(const base::Context* context)
{
    return context ? int(context->model()->openScheduledMeetingsCount(0)) : 0;
}

// One source for every home screen, read in activate. While it is null, activate takes the date
// from serverDateTime.
HomeScreen::DaySource daySource = nullptr;

int openCallInvitations(const base::Context* context)
{
    return context ? int(context->model()->openScheduledCallsCount(0)) : 0;
}

}  // namespace

CounterBadge::CounterBadge(QWidget* parent, const Font& font, const Color& color)
    : RVWidget(parent), font_(font), color_(color), rect_(0, 0, 0, 0)
{
    // This gives a width and height of -1, an empty rectangle, so paintEvent draws nothing until
    // setCount has supplied a real one.
    rect_ = QRect(0, 0, 0, 0).adjusted(0, 0, -1, -1);
    // The badge lies over the tile's corner; mouse events pass through it to whatever is
    // underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CounterBadge::~CounterBadge() = default;

// Updates text, size and visibility together, but not the position. The badge is aligned to the
// tile's right edge, so the caller must run layoutItem afterwards.
void CounterBadge::setCount(int count)
{
    if (count <= 0) {
        text_.clear();
        rect_ = QRect(0, 0, 0, 0);
        hide();
    } else {
        text_ = QString::number(count);
        // One digit gives a circle and each further digit adds 6 scaled pixels: at scale 1, 7 is
        // 24 wide, 42 is 30 and 128 is 36.
        const int width = int(float(text_.size() - 1) * 6.0f * gui::style.scale + px(kBadgeHeight));
        rect_ = QRect(0, 0, width, px(kBadgeHeight));
        show();
    }
    // Has to follow the change of rect_, because sizeHint returns that rectangle's size.
    resize(sizeHint());
}

QSize CounterBadge::sizeHint() const
{
    return rect_.size();
}

void CounterBadge::paintEvent(QPaintEvent*)
{
    if (rect_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_->color);
    // Half the height turns the ends into semicircles, and a one-digit badge into a full circle.
    const qreal radius = px(kBadgeHeight) / 2.0;
    painter.drawRoundedRect(rect_, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::white);
    painter.setFont(font_->font);
    painter.drawText(rect_, Qt::AlignHCenter | Qt::AlignVCenter, text_);
}

HomeScreenMenuItem::HomeScreenMenuItem(QWidget* grid, const QSize& tileSize, const RVPixmap& icon,
                                       const QString& caption, std::function<void()> action)
    : RVWidget(grid), tileSize_(tileSize)
{
    // The tile size arrives already scaled, so it needs no px here: a tile 125 wide gives 100 for
    // the button.
    iconButton_ = new IconButton(this, icon, int(tileSize.width() * 0.8), gui::style.accent,
                                 IconButton::LightenOnHover | IconButton::Round);
    iconButton_->setCursor(Qt::PointingHandCursor);
    // An empty std::function throws when called, so it is not connected at all.
    if (action)
        connect(iconButton_, &IconButton::clicked, this, std::move(action));
    badge_ = new CounterBadge(this, regular(14), Color(0x2d, 0xb4, 0x67, 255));
    badge_->setCount(0);
    caption_ = new Label(this, caption, regular(14), Qt::AlignLeft | Qt::AlignVCenter, -1);
    const RVPixmap arrow = gui::style.pixmapCopy(icons::kSvgArrowDropdownMenu);
    dropDown_ = new IconButton(this, arrow, arrow.width(), Color(Qt::transparent), 0);
    // Stays hidden until addSubItem is called, so a tile without sub-items shows no arrow.
    dropDown_->hide();
    connect(dropDown_, &IconButton::clicked, this, &HomeScreenMenuItem::showSubItems);
    // Qt delivers the resize event at the latest before the widget is first shown, and resizeEvent
    // then places the children through layoutItem.
    resize(sizeHint());
}

HomeScreenMenuItem::~HomeScreenMenuItem() = default;

QSize HomeScreenMenuItem::sizeHint() const
{
    return tileSize_;
}

// Entries appear in the menu in the order they are added. The arrow widens the caption row, which
// is centred as a whole, so the tile is laid out again.
void HomeScreenMenuItem::addSubItem(const QString& text, const RVPixmap& icon,
                                    std::function<void()> action)
{
    subItems_.append({text, icon, std::move(action)});
    dropDown_->show();
    layoutItem();
}

// Builds a new menu from subItems_ on each call. popup returns while the menu is still open, so it
// lives on the heap and deletes itself when closed.
void HomeScreenMenuItem::showSubItems()
{
    auto* menu = new ContextMenu(px(200), Color(Qt::white), Color(Qt::black),
                                 gui::style.fontRegular14, true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const SubItem& item : subItems_) {
        ContextMenuAction* row = menu->addAction(item.text, item.icon);
        // The lambda gets its own copy, so it does not depend on an element of subItems_ while the
        // menu is open.
        std::function<void()> action = item.action;
        connect(row, &QAction::toggled, menu, [action](bool) {
            if (action)
                action();
        });
    }
    menu->popup(QCursor::pos());
}

// Puts the badge in the top right corner, the icon in the middle and the caption, with its arrow
// if there is one, centred below. It must run again after a change of the badge's width or of the
// sub-items.
void HomeScreenMenuItem::layoutItem()
{
    const int w = width();
    const int h = height();
    const int g = px(kGap);
    badge_->move(w - badge_->width() - 1, 0);
    badge_->raise();
    iconButton_->move((w - iconButton_->width()) / 2, g);
    const QSize captionSize = caption_->sizeHint();
    caption_->resize(captionSize);
    const bool arrow = !subItems_.isEmpty();
    const int rowWidth = captionSize.width() + (arrow ? g + dropDown_->width() : 0);
    // QRect::bottom is top plus height minus 1, hence the + 1; the same goes for right further
    // down.
    const int below = iconButton_->geometry().bottom() + 1;
    // Centres the caption in the strip under the icon. With a tile 145 high, a button of 100, a
    // gap of 5 and a caption of 20, below is 105 and the caption starts at 105 + 20 / 2 = 115,
    // leaving 10 free beneath it.
    const int captionTop = below + (h - iconButton_->height() - g - captionSize.height()) / 2;
    const int left = (w - rowWidth) / 2;
    caption_->move(left, captionTop);
    if (arrow)
        dropDown_->move(caption_->geometry().right() + 1 + g,
                        captionTop + (captionSize.height() - dropDown_->height()) / 2);
}

void HomeScreenMenuItem::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    layoutItem();
}

MeetingInvitationsObserver::MeetingInvitationsObserver(base::Context* context,
                                                       HomeScreenMenuItem* tile)
    : base::ContextMember(context), tile_(tile)
{
}

MeetingInvitationsObserver::~MeetingInvitationsObserver() = default;

int MeetingInvitationsObserver::openInvitations() const
{
    return openMeetingInvitations(context());
}

// Counts afresh from the model instead of adjusting the old number, so it gives the same result
// however often it is called.
void MeetingInvitationsObserver::onScheduledMeetingsChanged()
{
    tile_->badge()->setCount(openInvitations());
    tile_->layoutItem();
}

HomeScreenMenu::HomeScreenMenu(QWidget* homeScreen) : RVWidget(homeScreen)
{
    const QSize tileSize(px(kTileWidth), px(kTileHeight));
    struct Row {
        const char* caption;
        unsigned icon;
        std::function<void()> action;
    };
    // The order must match the Tile enum, because counters and sub-items reach tiles_ through it.
    // It also fixes the places on screen: the first three rows form the upper line.
    const std::array<Row, kTileCount> rows = {{
        {QT_TR_NOOP("Meetings"), icons::kSvgHomescreenMeetings,
         [this] {
             // The page is opened first, then the invitations if any are open. observer_ is read
             // at the time of the click, since it is set only after this table is built and stays
             // null without a default context.
             facade()->showMainPage(4);
             if (observer_ && observer_->openInvitations() > 0)
                 UiFacadeImpl::instance()->showMeetingInvitations();
         }},
        {QT_TR_NOOP("Chats"), icons::kSvgHomescreenChats, [] { facade()->showMainPage(0); }},
        {QT_TR_NOOP("Calls"), icons::kSvgHomescreenCalls, [] { facade()->showMainPage(3); }},
        {QT_TR_NOOP("Communities"), icons::kSvgHomescreenCommunities,
         [] { facade()->showOrganizationsDialog(); }},
        {QT_TR_NOOP("Channels"), icons::kSvgHomescreenChannels, [] { facade()->showMainPage(2); }},
        {QT_TR_NOOP("Contacts"), icons::kSvgHomescreenContacts, [] { facade()->showMainPage(5); }},
    }};
    // QT_TR_NOOP only marked the captions for translation; tr looks them up here, once, as the
    // tiles are created.
    for (int i = 0; i < kTileCount; ++i)
        tiles_[size_t(i)] =
            new HomeScreenMenuItem(this, tileSize, gui::style.pixmapCopy(rows[size_t(i)].icon),
                                   tr(rows[size_t(i)].caption), rows[size_t(i)].action);
    tiles_[Meetings]->addSubItem(tr("Meet Now"),
                                 gui::style.pixmapCopy(icons::kSvgMeetingsContextmenuNew),
                                 [] { facade()->showStartQuickMeetingDialog(); });
    tiles_[Meetings]->addSubItem(tr("Schedule"),
                                 gui::style.pixmapCopy(icons::kSvgMeetingsContextmenuSchedule),
                                 [] { facade()->showCreateScheduledMeetingDialog(); });
    if (base::Context* defaultContext = base::Context::findDefault())
        observer_ = new MeetingInvitationsObserver(defaultContext, tiles_[Meetings]);
}

HomeScreenMenu::~HomeScreenMenu()
{
    // The observer was given no parent to delete it. It goes here, before the QWidget destructor
    // deletes the child tiles, so it does not outlive the tile it points to.
    delete observer_;
}

QSize HomeScreenMenu::sizeHint() const
{
    return QSize(px(kGridWidth), px(kGridHeight));
}

// Indexes outside 0 to 5 are ignored. A count of 0 or less hides the badge.
void HomeScreenMenu::setCounter(int tile, int count)
{
    if (tile < 0 || tile >= kTileCount)
        return;
    tiles_[size_t(tile)]->badge()->setCount(count);
    tiles_[size_t(tile)]->layoutItem();
}

void HomeScreenMenu::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    const int row2 = px(kTileHeight) + px(kRowGap);
    // The remainder picks the column and the comparison the row: tile 4, Channels, goes to column
    // 1 of the second row, at 125, 160 for scale 1.
    for (int i = 0; i < kTileCount; ++i)
        tiles_[size_t(i)]->move((i % 3) * px(kTileWidth), i < 3 ? 0 : row2);
}

void HomeScreenMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

// Without a context the name is empty, and paintEvent leaves out the avatar.
HomeScreenOrganizationBar::HomeScreenOrganizationBar(QWidget* parent, base::Context* context)
    : RVWidget(parent), base::ContextMember(context)
{
    name_ = new Label(this, context ? Label::plainText(context->organizationName()) : QString(),
                      regular(15), Qt::AlignRight | Qt::AlignVCenter, -1);
    const Color grey(153, 153, 153, 255);
    change_ = new TextButton(this, tr("click to change"), TextButton::LinkStyle, grey, grey,
                             regular(13), 0xffffff);
    connect(change_, &TextButton::clicked, this, [] { facade()->showOrganizationsDialog(); });
    resize(sizeHint());
}

HomeScreenOrganizationBar::~HomeScreenOrganizationBar() = default;

// Room for the avatar, the gap beside it and the wider of the two text lines: at scale 1, text 120
// wide gives 50 + 16 + 120 = 186.
QSize HomeScreenOrganizationBar::sizeHint() const
{
    const int text = std::max(name_->sizeHint().width(), change_->sizeHint().width());
    return QSize(px(50) + px(16) + text, px(50));
}

// layoutScreen can arrive at a negative width in a very narrow window, and Qt does not accept a
// negative maximum.
void HomeScreenOrganizationBar::setMaxWidth(int width)
{
    setMaximumWidth(std::max(0, width));
}

// Works from the right: a square avatar as high as the bar, then the name and the link beside it,
// centred vertically as one block.
void HomeScreenOrganizationBar::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    avatarRect_ = QRect(w - h, 0, h, h);
    // The limit is set before the label is sized, since the positions below use its final width. A
    // bar 200 wide and 50 high leaves the name at most 200 - 50 - 10 = 140.
    name_->setMaxWidth(std::max(0, w - h - px(kMargin)));
    name_->resize(name_->sizeHint());
    const int block = name_->height() + change_->height();
    const int top = (h - block) / 2;
    name_->move(avatarRect_.left() - px(16) - name_->width(), top);
    change_->move(avatarRect_.left() - px(12) - change_->width(), top + name_->height());
}

void HomeScreenOrganizationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), gui::style.white->color);
    base::Context* ctx = context();
    if (ctx && ctx->organization())
        paintOrganizationAvatar(painter, ctx->organization(), avatarRect_,
                                Font(px(14), Font::Bold, 0));
}

// Takes effect at the next activate; until then a screen keeps the day it has.
void HomeScreen::setDaySource(DaySource source)
{
    daySource = source;
}

// Two grid widths, the gap between them and a margin on either side: 750 + 30 + 20 = 800 at scale
// 1. A window of exactly this width still counts as wide.
int HomeScreen::wideLayoutWidth()
{
    return px(kSpacing) + 2 * px(kMargin) + 2 * px(kGridWidth);
}

// Creates the bar, both buttons and the menu unconditionally, and layoutScreen relies on that.
// Only upcomingPanel_ may remain null.
HomeScreen::HomeScreen(QWidget* mainWindow, base::Context* context)
    : AbstractScreen(mainWindow), base::ContextMember(context)
{
    organizationBar_ = new HomeScreenOrganizationBar(this, context);
    const auto button = [this](unsigned icon) {
        auto* made = new IconButton(this, gui::style.pixmapCopy(icon), px(50),
                                    Color(Qt::transparent), 0, Color(Qt::transparent));
        return made;
    };
    lockButton_ = button(icons::kSvgLockClosed);
    connect(lockButton_, &IconButton::clicked, this, [] { AppServices::instance()->lock(); });
    settingsButton_ = button(icons::kSvgHomescreenSettings);
    connect(settingsButton_, &IconButton::clicked, this, [] { facade()->showMainPage(6); });
    menu_ = new HomeScreenMenu(this);
    menu_->resize(menu_->sizeHint());
    base::Account* current = account();
    // Decided once, at construction. For other accounts the pointer stays null, so code that uses
    // the panel has to check it.
    if (current && current->isRegisteredInDefaultOrganization())
        upcomingPanel_ = new UpcomingMeetingsPanel(this, base::Context::current());
    // The organisation bar starts from the leftmost button, so showing or hiding the lock moves it
    // too and calls for a full layout.
    AppServices::instance()->connectPasscodeChanged(this, [this] {
        lockButton_->setVisible(AppServices::instance()->hasPasscode());
        layoutScreen();
    });
    lockButton_->setVisible(AppServices::instance()->hasPasscode());
    // Meetings and Calls can be counted from the model right away; the Chats, Channels and
    // Communities badges stay hidden until setUnreadCounters brings their numbers.
    menu_->setCounter(HomeScreenMenu::Meetings, openMeetingInvitations(context));
    menu_->setCounter(HomeScreenMenu::Calls, openCallInvitations(context));
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::activate()
{
    // The local day by the server's clock, which the meeting times go by.
    const QDate today = daySource ? daySource() : serverDateTime().date();
    // currentDay_ starts as a null date, which equals no real day, so the first activation sets
    // the panel's date. Later ones do so only after the day has changed.
    if (today != currentDay_) {
        currentDay_ = today;
        if (upcomingPanel_)
            upcomingPanel_->setDate(today);
    }
    lockButton_->setVisible(AppServices::instance()->hasPasscode());
}

void HomeScreen::cleanup() {}

bool HomeScreen::isExclusive()
{
    return false;
}

void HomeScreen::afterActivate() {}

void HomeScreen::aboutToHide() {}

void HomeScreen::setUnreadCounters(int chats, int channels, int otherOrganizations)
{
    menu_->setCounter(HomeScreenMenu::Chats, chats);
    menu_->setCounter(HomeScreenMenu::Channels, channels);
    menu_->setCounter(HomeScreenMenu::Communities, otherOrganizations);
}

// Visits have no tile of their own and are added to the chats: 3 chats and 2 visits show as 5 on
// the Chats tile.
void HomeScreen::setCounters(int chats, int visits, int channels, int otherOrganizations)
{
    setUnreadCounters(chats + visits, channels, otherOrganizations);
}

void HomeScreen::onScheduledMeetingsChanged()
{
    menu_->setCounter(HomeScreenMenu::Meetings, openMeetingInvitations(context()));
}

void HomeScreen::onScheduledCallsChanged()
{
    menu_->setCounter(HomeScreenMenu::Calls, openCallInvitations(context()));
}

// Places the top row from the right edge leftwards, then the grid and the panel below it. It must
// run again whenever the lock button appears or disappears.
void HomeScreen::layoutScreen()
{
    const int W = width();
    const int H = height();
    const int m = px(kMargin);
    const int t = px(kSpacing);
    settingsButton_->move(W - settingsButton_->width() - m, m);
    int leftmost = settingsButton_->x();
    // isHidden tells whether the button itself was hidden. isVisible would also be false while a
    // parent is not shown, and an early layout would then leave no room for the lock.
    if (!lockButton_->isHidden()) {
        lockButton_->move(settingsButton_->x() - px(kGap) - lockButton_->width(), m);
        leftmost = lockButton_->x();
    }
    // At scale 1 and W 800, with both buttons 50 wide, settings is at 740 and the lock at 685, so
    // the bar may take 685 - 20 = 665 and ends at 675. Negative widths become 0 below.
    const int barWidth = std::min(organizationBar_->sizeHint().width(), leftmost - 2 * m);
    // Set before the geometry, because Qt limits a widget to its maximum size and the old limit
    // would hold the bar back after the window grows.
    organizationBar_->setMaxWidth(leftmost - 2 * m);
    organizationBar_->setGeometry(leftmost - m - std::max(0, barWidth), m, std::max(0, barWidth),
                                  organizationBar_->sizeHint().height());
    const int barBottom = organizationBar_->geometry().bottom() + 1;
    const int barHeight = organizationBar_->height();
    const int gridW = px(kGridWidth);
    const int gridH = px(kGridHeight);
    narrow_ = W < wideLayoutWidth();
    if (narrow_) {
        const int x = (W - gridW) / 2;
        const int y = t + barBottom;
        menu_->move(x, y);
        // The panel goes under the grid, as high as the grid or as the space left. At scale 1,
        // with H 700 and a bar of 50, that is 700 - 50 - 305 - 20 - 60 = 265; it starts at 425 and
        // ends 10 above the bottom edge.
        if (upcomingPanel_)
            upcomingPanel_->setGeometry(
                x, y + gridH + t, gridW,
                std::max(0, std::min(gridH, H - barHeight - gridH - 2 * m - 2 * t)));
    } else {
        // Grid, gap and panel are centred as one block: at scale 1, W 1000 gives x = (1000 - 750 -
        // 30) / 2 = 110. With H 700 and a bar of 50, y is 60 + 315 / 2 = 217.
        const int x = (W - 2 * gridW - t) / 2;
        const int y = barBottom + (H - barHeight - t - gridH) / 2;
        menu_->move(x, y);
        if (upcomingPanel_)
            upcomingPanel_->setGeometry(x + gridW + t, y, gridW, gridH);
    }
}

void HomeScreen::showChildren()
{
    AbstractScreen::showChildren();
    // Comes after the base call, so the passcode decides whether the lock is visible, whatever the
    // base class did with the children.
    lockButton_->setVisible(AppServices::instance()->hasPasscode());
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    AbstractScreen::resizeEvent(event);
    layoutScreen();
}

void HomeScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // When this returns true the event is finished; filling the background afterwards would paint
    // over the result.
    if (paintAnimation(painter))
        return;
    painter.fillRect(rect(), gui::style.white->color);
}

}  // namespace crv::gui
