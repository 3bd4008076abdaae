#pragma once

#include "base/context/contextmember.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"
#include "gui/windows/abstractscreen.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <functional>

namespace crv::gui {

class HomeScreenMenu;
class HomeScreenMenuItem;
class HomeScreenOrganizationBar;
class IconButton;
class Label;
class TextButton;
class UpcomingMeetingsPanel;

// The number in a tile's corner: a green rounded badge, hidden at 0.
class CounterBadge : public RVWidget {
    Q_OBJECT

public:
    CounterBadge(QWidget* parent, const Font& font, const Color& color);
    ~CounterBadge() override;

    void setCount(int count);
    QString text() const { return text_; }
    QRect badgeRect() const { return rect_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Font font_;
    Color color_;
    QString text_;
    QRect rect_;
};

// One tile of the home screen: a large icon, its caption and badge, and an
// optional drop-down of further actions.
class HomeScreenMenuItem : public RVWidget {
    Q_OBJECT

public:
    struct SubItem {
        QString text;
        RVPixmap icon;
        std::function<void()> action;
    };

    HomeScreenMenuItem(QWidget* grid, const QSize& tileSize, const RVPixmap& icon,
                       const QString& caption, std::function<void()> action);
    ~HomeScreenMenuItem() override;

    void addSubItem(const QString& text, const RVPixmap& icon, std::function<void()> action);
    const QList<SubItem>& subItems() const { return subItems_; }
    // The sub-item menu at the mouse cursor.
    void showSubItems();
    void layoutItem();
    QSize sizeHint() const override;

    IconButton* iconButton() const { return iconButton_; }
    CounterBadge* badge() const { return badge_; }
    Label* caption() const { return caption_; }
    IconButton* dropDownButton() const { return dropDown_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize tileSize_;
    QList<SubItem> subItems_;
    IconButton* iconButton_;
    CounterBadge* badge_;
    Label* caption_;
    IconButton* dropDown_;
};

// Keeps the Meetings tile's badge at the default organisation's open meeting
// invitations.
class MeetingInvitationsObserver : public base::ContextMember {
public:
    MeetingInvitationsObserver(base::Context* context, HomeScreenMenuItem* tile);
    ~MeetingInvitationsObserver() override;

    int openInvitations() const;
    void onScheduledMeetingsChanged() override;

private:
    HomeScreenMenuItem* tile_;
};

// The grid of six tiles.
class HomeScreenMenu : public RVWidget {
    Q_OBJECT

public:
    enum Tile : int {
        Meetings = 0,
        Chats = 1,
        Calls = 2,
        Communities = 3,
        Channels = 4,
        Contacts = 5
    };
    static constexpr int kTileCount = 6;

    explicit HomeScreenMenu(QWidget* homeScreen);
    ~HomeScreenMenu() override;

    void setCounter(int tile, int count);
    HomeScreenMenuItem* tile(int index) const { return tiles_[size_t(index)]; }
    MeetingInvitationsObserver* invitationsObserver() const { return observer_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<HomeScreenMenuItem*, kTileCount> tiles_{};
    MeetingInvitationsObserver* observer_ = nullptr;
};

// The organisation's name, "click to change" and its avatar.
class HomeScreenOrganizationBar : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    HomeScreenOrganizationBar(QWidget* parent, base::Context* context);
    ~HomeScreenOrganizationBar() override;

    QSize sizeHint() const override;
    Label* nameLabel() const { return name_; }
    TextButton* changeButton() const { return change_; }
    QRect avatarRect() const { return avatarRect_; }
    // The widest the bar may be.
    void setMaxWidth(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect avatarRect_;
    Label* name_;
    TextButton* change_;
};

// Screen 3 of the main window: the start page with the organisation bar,
// the lock and settings buttons, the tile grid and today's meetings.
class HomeScreen : public AbstractScreen, public base::ContextMember {
    Q_OBJECT

public:
    // The width below which the panel goes under the grid.
    static int wideLayoutWidth();
    // Where the local day comes from; null restores the system clock.
    using DaySource = QDate (*)();
    static void setDaySource(DaySource source);

    HomeScreen(QWidget* mainWindow, base::Context* context);
    ~HomeScreen() override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;
    void afterActivate() override;
    void aboutToHide() override;

    // Badges of the Chats, Channels and Communities tiles.
    void setUnreadCounters(int chats, int channels, int otherOrganizations);
    void setCounters(int chats, int visits, int channels, int otherOrganizations) override;

    void onScheduledMeetingsChanged() override;
    void onScheduledCallsChanged() override;

    HomeScreenMenu* menu() const { return menu_; }
    HomeScreenOrganizationBar* organizationBar() const { return organizationBar_; }
    IconButton* lockButton() const { return lockButton_; }
    IconButton* settingsButton() const { return settingsButton_; }
    UpcomingMeetingsPanel* upcomingPanel() const { return upcomingPanel_; }
    QDate currentDay() const { return currentDay_; }
    bool isNarrow() const { return narrow_; }
    void layoutScreen();

protected:
    void showChildren() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QDate currentDay_;
    HomeScreenOrganizationBar* organizationBar_;
    IconButton* lockButton_;
    IconButton* settingsButton_;
    HomeScreenMenu* menu_;
    UpcomingMeetingsPanel* upcomingPanel_ = nullptr;
    bool narrow_ = false;
};

}  // namespace crv::gui
