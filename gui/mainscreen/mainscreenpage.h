#pragma once

#include "base/context/contextmember.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace crv::gui {

class ContextMenu;
class IconButton;
class MainScreen;
class SearchField;

// Base of the pages of the main screen's page column. Without a context the
// page belongs to the main screen's.
class MainScreenPage : public RVWidget, public base::ContextMember {
    Q_OBJECT

public:
    explicit MainScreenPage(MainScreen* mainScreen, base::Context* context = nullptr);
    ~MainScreenPage() override;

    virtual int pageId() = 0;
    // False for a page that takes the whole area and hides the views.
    virtual bool showsViews();
    // Called once, right after the main screen made the page.
    virtual void initialize();
    virtual void layoutContent();
    virtual QRect contentRect();
    virtual void paintContent(QPainter& painter);
    virtual void layoutBody();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A page with a header strip: the search field, the actions button (while
// the page has actions) and the lock button (while a passcode is set).
class MainScreenPageWithSearch : public MainScreenPage {
    Q_OBJECT

public:
    struct PageAction {
        QString text;
        RVPixmap icon;
        int iconAttribute = 0;
        std::function<void()> action;
    };

    explicit MainScreenPageWithSearch(MainScreen* mainScreen, base::Context* context = nullptr);
    ~MainScreenPageWithSearch() override;

    void initialize() override;
    void layoutContent() override;
    QRect contentRect() override;
    virtual QRect headerRect();
    virtual void onSearchQueryChanged(const QString& query);
    virtual void onSearchCleared();
    virtual void onSearchFocused();

    void addPageAction(const QString& text, const RVPixmap& icon, int iconAttribute,
                       std::function<void()> action);
    void clearPageActions();
    const QList<PageAction>& pageActions() const { return pageActions_; }

    QString searchText() const;
    void clearSearch();
    void setSearchEnabled(bool enabled);
    void setSearchVisible(bool visible);
    void setSearchPlaceholder(const QString& text);
    void setClearButtonAlwaysVisible(bool visible);

    SearchField* searchField() const { return searchField_; }
    IconButton* actionsButton() const { return actionsButton_; }
    IconButton* lockButton() const { return lockButton_; }

    // Opens the actions menu at the cursor; nothing without page actions.
    void showActionsMenu();
    // The actions menu while it is open.
    ContextMenu* actionsMenu() const;

private:
    void onPasscodeChanged();

    QList<PageAction> pageActions_;
    SearchField* searchField_;
    IconButton* actionsButton_;
    IconButton* lockButton_;
    QPointer<ContextMenu> actionsMenu_;
};

}  // namespace crv::gui
