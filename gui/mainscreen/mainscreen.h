#pragma once

#include "base/context/contextmember.h"
#include "gui/windows/abstractscreen.h"

#include <QList>
#include <QPointer>

#include <array>
#include <functional>

namespace crv::gui {

class AbstractView;
class MainMenu;
class MainScreenPage;
class Splitter;

// The working screen after sign-in: the page column and the view column
// with a splitter between them. Pages and views are made on first use
// through the makers registered for their ids; view 1 always exists.
class MainScreen : public AbstractScreen, public base::ContextMember {
    Q_OBJECT

public:
    static constexpr int kPageCount = 8;
    static constexpr int kViewCount = 6;
    static constexpr int kBackListSize = 4;

    using ViewMaker = std::function<AbstractView*(MainScreen* screen)>;
    using PageMaker = std::function<MainScreenPage*(MainScreen* screen)>;
    // An empty maker removes the row; views 2-5 and pages 0-7.
    static void setViewMaker(int id, ViewMaker maker);
    static void setPageMaker(int id, PageMaker maker);

    MainScreen(QWidget* mainWindow, base::Context* context);
    ~MainScreen() override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;
    int currentView() override;
    void setLayoutMode(int mode) override;

    // The view of that id, made on first use; null for an unknown id or a
    // view without a maker.
    AbstractView* view(int id);
    AbstractView* existingView(int id) const;
    AbstractView* currentViewWidget() const;
    MainScreenPage* page(int id);
    MainScreenPage* existingPage(int id) const;
    MainScreenPage* currentPage() const;
    int currentPageId() const { return currentPageId_; }

    void setCurrentPage(int id);
    void showView(int id, bool back, bool animate);
    // Newest first.
    const QList<int>& backList() const { return backList_; }
    Splitter* splitter() const { return splitter_; }
    MainMenu* mainMenu() const { return menu_; }
    // Unread counts: pages 0, 1 and 2, and all the other organisations.
    void setCounters(int chats, int visits, int channels, int otherOrganizations) override;
    void updateSplitter();

    void onContextReset() override;
    void onCurrentPeerChanged(base::RVPeerData* peer, bool byClick) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;

public slots:
    void layoutScreen(bool resized);
    void layoutScreen();
    void undoView();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showChildren() override;

private:
    bool currentPageShowsViews() const;
    void onSplitterMoved();

    int currentPageId_ = -1;
    int currentViewId_ = 1;
    QList<int> backList_;
    std::array<MainScreenPage*, kPageCount> pages_{};
    std::array<QPointer<AbstractView>, kViewCount> views_{};
    MainMenu* menu_;
    Splitter* splitter_;
};

}  // namespace crv::gui
