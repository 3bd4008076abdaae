#pragma once

#include "base/callwatcher.h"
#include "base/context/contextmember.h"
#include "gui/core/animation.h"
#include "gui/historylinks/mainscreenaccess.h"
#include "gui/windows/abstractscreen.h"
#include "gui/windows/mainscreencontrol.h"

#include <QList>
#include <QPointer>
#include <QSharedPointer>

#include <array>
#include <functional>

namespace crv::gui {

class AbstractView;
class AudioPlayer;
class BusinessProfileControl;
class MainMenu;
class MainScreenPage;
class OverlayLayer;
class Splitter;

// The working screen after sign-in: the page column and the view column
// with a splitter between them. Pages and views are made on first use
// through the makers registered for their ids; view 1 always exists.
class MainScreen : public AbstractScreen,
                   public base::ContextMember,
                   public MainScreenControl,
                   public MainScreenAccess,
                   public calls::CallWatcher {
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
    // View 5 as made on first use; null without one.
    BusinessProfileControl* businessProfileView();
    AbstractView* currentViewWidget() const;
    MainScreenPage* page(int id);
    MainScreenPage* existingPage(int id) const;
    MainScreenPage* currentPage() const;
    int currentPageId() const { return currentPageId_; }

    void setCurrentPage(int id) override;
    void showView(int id, bool back, bool animate) override;
    // Newest first.
    const QList<int>& backList() const { return backList_; }
    Splitter* splitter() const { return splitter_; }
    MainMenu* mainMenu() const { return menu_; }
    // Unread counts: pages 0, 1 and 2, and all the other organisations.
    void setCounters(int chats, int visits, int channels, int otherOrganizations) override;
    void keepDrafts() override;
    void updateSplitter();

    // Opening peers, their profiles, media and messages; each stops where
    // its view is not there.
    void showPeerHistory(base::RVPeerData* peer) override;
    void showPeerInfo(base::RVPeerData* peer, bool reload) override;
    void showBusinessProfile(base::RVUser* user) override;
    void showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user) override;
    void showMediaOverview(base::RVPeerData* peer, int filter) override;
    void showCurrentMediaOverview(int filter) override;
    void showMessage(const PeerId& peer, qint32 messageId) override;
    int mediaOverviewFilter() override;
    void refreshMediaOverview() override;
    // Page 3 or 4, made on first use, on one of its tabs.
    void showCallsPage(int tab) override;
    void showMeetingsPage(int tab) override;
    void updateJoinCallButton() override;
    void releaseHistoryForCall() override;

    // The recipient choice: the chats page, and the caption over the view
    // column until a peer is clicked or the caption is closed.
    void forwardMessages();
    // Present only while recipients are being chosen.
    OverlayLayer* recipientOverlay() const { return recipientOverlay_; }

    // The audio bar on the track, slid in above both columns; made on first
    // use. While shown, only the track changes.
    void playAudio(const QSharedPointer<mmedia::MediaTrack>& track) override;
    // Slides the bar out; at height 0 its track is dropped and it hides.
    void hideAudioPlayer();
    AudioPlayer* audioPlayer() const { return audioPlayer_; }
    int audioPlayerHeight() const { return audioHeight_.value(); }
    int currentView() const override { return currentViewId_; }
    // True while the views get a peer that must not take the keyboard.
    bool keepsFocus() const { return keepsFocus_; }

    void onContextReset() override;
    void onCurrentPeerChanged(base::RVPeerData* peer, bool byClick) override;
    // After a reset, gives the current peer back to the views once the
    // model holds it again.
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    void onPeerClickCallbackChanged(bool pending) override;
    void onAvatarPhotoLoaded(quint64 photoId) override;
    // Disconnecting dims the recipient overlay out.
    void callStateChanged(CallStates state) override;

public slots:
    void layoutScreen(bool resized);
    void layoutScreen();
    void undoView();

protected:
    // Escape that no child took ends a recipient choice.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showChildren() override;

private:
    bool currentPageShowsViews() const;
    // Page 0 when the current page shows no views.
    void showPageWithViews();
    // The model's peer of the context's current peer; null for none.
    base::RVPeerData* currentPeerData() const;
    void onSplitterMoved();
    // The business profile view made current.
    void openBusinessProfileView();
    void closeRecipientOverlay();
    // After a reset: the views get the current peer once the model holds
    // it again.
    void giveBackCurrentPeer();

    int currentPageId_ = -1;
    int currentViewId_ = 1;
    // A reset emptied the views while the current peer stayed.
    bool peerLostByReset_ = false;
    // The view the reset emptied, current again once the peer is back; 1
    // for none.
    int viewLostByReset_ = 1;
    // While the views get the peer back and the keyboard is elsewhere.
    bool keepsFocus_ = false;
    QList<int> backList_;
    std::array<MainScreenPage*, kPageCount> pages_{};
    std::array<QPointer<AbstractView>, kViewCount> views_{};
    MainMenu* menu_;
    Splitter* splitter_;
    OverlayLayer* recipientOverlay_ = nullptr;
    AudioPlayer* audioPlayer_ = nullptr;
    AnimatedValue<int> audioHeight_;
};

}  // namespace crv::gui
