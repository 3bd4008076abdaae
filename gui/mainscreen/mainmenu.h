#pragma once

#include "base/context/contextmember.h"
#include "gui/widgets/abstractbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/rvwidget.h"

#include <QList>

namespace crv::gui {

class ButtonTooltip;
class ButtonsGroup;
class MainMenu;
class MainScreen;

// The round avatar of the current organisation with the unread count of
// all the other organisations.
class OrganizationButton : public AbstractButton, public base::ContextMember {
    Q_OBJECT

public:
    OrganizationButton(MainMenu* parent, base::Context* context);
    ~OrganizationButton() override;

    void setCounterText(const QString& text);
    QString counterText() const { return counterText_; }

    void onAvatarPhotoLoaded(quint64 photoId) override;

protected:
    void stateChanged(int oldState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString counterText_;
};

// A menu entry: the icon over its text, both kept in the middle when the
// button is shorter than they need with their padding; the icon alone when
// it is too short for both.
class MainMenuItem : public IconButtonWithCounter {
    Q_OBJECT

public:
    MainMenuItem(QWidget* parent, const RVPixmap& icon, const QString& text);
    ~MainMenuItem() override;

    QRect iconRect() const override;
    // Whether the text fits below the icon at the button's height.
    bool isTextShown() const;

protected:
    QString shownText() const override;

private:
    int textHeight_;
};

// A page button: accent background and bar while checked, slate otherwise.
class MainMenuButton : public MainMenuItem {
    Q_OBJECT

public:
    MainMenuButton(QWidget* parent, int pageId, const RVPixmap& icon, const QString& text);
    ~MainMenuButton() override;

    int id() const override;
    int pageId() const { return pageId_; }

protected:
    void stateChanged(int oldState) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const int pageId_;
};

// The main screen's left column: the organisation, the Home button and
// one button per page.
class MainMenu : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    explicit MainMenu(MainScreen* mainScreen);
    ~MainMenu() override;

    void setCurrentPage(int pageId);
    void setPageCounter(int pageId, int count);
    void setOrganizationCounter(int count);

    OrganizationButton* organizationButton() const { return organizationButton_; }
    MainMenuItem* homeButton() const { return homeButton_; }
    const QList<MainMenuButton*>& pageButtons() const { return pageButtons_; }
    ButtonTooltip* tooltip() const { return tooltip_; }

    // The open invitations on the Calls and Meetings buttons.
    void onScheduledCallsChanged() override;
    void onScheduledMeetingsChanged() override;

protected:
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasHomeScreen() const;
    void onOrganizationEntered();

    MainScreen* const mainScreen_;
    OrganizationButton* organizationButton_;
    MainMenuItem* homeButton_;
    QList<MainMenuButton*> pageButtons_;
    ButtonsGroup* group_;
    ButtonTooltip* tooltip_;
};

}  // namespace crv::gui
