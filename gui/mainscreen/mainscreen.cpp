/*
 * Arranges a menu column, a page column and a view column, with an audio bar above the last two
 * and an overlay for choosing a recipient. Pages and views come from static tables of makers and
 * are kept once made. Callers change the current page or view id, and layoutScreen then derives
 * geometry, visibility and stacking from those ids, so the id has to be set before a layout pass
 * runs. In layout mode 1 either the page or one view is seen, and view 1 stands for the page. The
 * context's callbacks drive the same path: a new current peer opens view 2, and a reset parks the
 * screen on view 1 until the model knows the peer again.
 */
#include "gui/mainscreen/mainscreen.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "calls/callentity.h"
#include "config/globalconfig.h"
#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/businessprofilecontrol.h"
#include "gui/mainscreen/mainmenu.h"
#include "gui/mainscreen/mainscreenpage.h"
#include "gui/mainscreen/pagecalls.h"
#include "gui/mainscreen/pagemeetings.h"
#include "gui/profiles/mediaoverviewcontrol.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/splitter.h"
#include "gui/windows/audioplayer.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/overlaylayer.h"

#include <QKeyEvent>
#include <QMap>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace crv::gui {
namespace {

constexpr int kMenuWidth = 88;
constexpr int kAudioSlideMs = 300;

// A static inside the function is built on the first call, so makers can be registered during
// static initialisation of other source files without depending on its order.
QMap<int, MainScreen::ViewMaker>& viewMakers()
{
    static QMap<int, MainScreen::ViewMaker> makers;
    return makers;
}

QMap<int, MainScreen::PageMaker>& pageMakers()
{
    static QMap<int, MainScreen::PageMaker> makers;
    return makers;
}

// The widget of a row, or null while the row is not registered.
template <class Maker>
auto makeRow(const QMap<int, Maker>& makers, int id, MainScreen* screen)
    -> decltype(std::declval<Maker>()(screen))
{
    // A missing row is not remembered by the callers, so a maker registered later is used at the
    // next request for that id.
    const auto maker = makers.constFind(id);
    return maker == makers.constEnd() ? nullptr : (*maker)(screen);
}

void logLine(AppLog::MessageType type, const char* text)
{
    AppLog::instance()->msgv(nullptr, type, true, LogNormal, text);
}

}  // namespace

// Replacing or removing a maker affects later requests only; a view that already exists stays in
// its slot.
void MainScreen::setViewMaker(int id, ViewMaker maker)
{
    if (maker)
        viewMakers().insert(id, std::move(maker));
    else
        viewMakers().remove(id);
}

void MainScreen::setPageMaker(int id, PageMaker maker)
{
    if (maker)
        pageMakers().insert(id, std::move(maker));
    else
        pageMakers().remove(id);
}

MainScreen::MainScreen(QWidget* mainWindow, base::Context* context)
    : AbstractScreen(mainWindow), base::ContextMember(context), audioHeight_(easeOutCirc, [this] {
          layoutScreen(false);
      })
{
    MainScreenAccess::registerImplementation(this);
    menu_ = new MainMenu(this);
    const int metric = gui::style.px10;
    splitter_ = new Splitter(this, 0, nullptr, nullptr, metric / 2, metric / 4);
    // A stored ratio below 0.2 is raised to it: 0.05 becomes 0.2, while 0.4 stays.
    splitter_->setRatio(std::max(config::mainSplitterRatio(), 0.2f));
    connect(splitter_, &Splitter::moved, this, &MainScreen::onSplitterMoved);
    // View 1 needs no maker because currentViewId_ starts at 1 and several paths fall back to it.
    // Slot 0 stays null, as ids below 1 are refused.
    views_[1] = new DummyView(this);
}

MainScreen::~MainScreen()
{
    // Another main screen may have registered itself since the constructor ran; its registration
    // must survive this one's end.
    if (MainScreenAccess::current() == this)
        MainScreenAccess::registerImplementation(nullptr);
}

void MainScreen::playAudio(const QSharedPointer<mmedia::MediaTrack>& track)
{
    if (!audioPlayer_) {
        audioPlayer_ = new AudioPlayer(this, context());
        audioPlayer_->hide();
        connect(audioPlayer_, &AudioPlayer::hideMe, this, &MainScreen::hideAudioPlayer);
    }
    audioPlayer_->setTrack(track);
    // A visible bar just gets the new track; starting the slide again is for a hidden one.
    if (audioPlayer_->isVisible())
        return;
    audioPlayer_->show();
    audioHeight_.start(audioHeight_.value(), audioPlayer_->height(), kAudioSlideMs);
    if (AbstractView* current = currentViewWidget())
        current->raise();
}

void MainScreen::hideAudioPlayer()
{
    if (!audioPlayer_ || (audioHeight_.isFinished() && audioHeight_.value() == 0))
        return;
    // The track is kept while the bar slides out. layoutScreen drops it when the animation has
    // finished at height 0.
    audioHeight_.start(audioHeight_.value(), 0, kAudioSlideMs);
    if (AbstractView* current = currentViewWidget())
        current->raise();
}

void MainScreen::activate()
{
    // The id is -1 until the first activation, which opens page 0; later activations keep the page
    // the user left.
    if (currentPageId_ == -1)
        setCurrentPage(0);
    if (AbstractView* current = existingView(currentViewId_))
        current->activate();
    layoutScreen();
}

void MainScreen::cleanup()
{
    if (audioPlayer_) {
        audioPlayer_->setTrack({});
        delete audioPlayer_;
        // Cleared before the animation is ended, because the animation's callback runs
        // layoutScreen, which uses any player that is not null.
        audioPlayer_ = nullptr;
        audioHeight_.finish();
        audioHeight_.setValue(0);
        layoutScreen(false);
    }
    for (const QPointer<AbstractView>& view : views_) {
        if (view)
            view->reset();
    }
    // Closing it drops the pending callback, which takes the overlay away.
    if (recipientOverlay_)
        recipientOverlay_->close();
    // Does nothing when closing the overlay has already led here through the end of the callback.
    closeRecipientOverlay();
    backList_.clear();
}

bool MainScreen::isExclusive()
{
    return false;
}

int MainScreen::currentView()
{
    return currentViewId_;
}

void MainScreen::setLayoutMode(int mode)
{
    backList_.clear();
    for (const QPointer<AbstractView>& view : views_) {
        if (view)
            view->setLayoutMode(mode == 1);
    }
    // A recipient is picked in the chat list: narrowed while the choice is
    // open, the screen shows that list as if the choice began narrow.
    if (mode == 1 && recipientOverlay_) {
        setCurrentPage(0);
        // If page 0 was already current, setCurrentPage returned at once, so the view still has to
        // be changed here.
        if (currentViewId_ != 1)
            showView(1, false, false);
    }
    layoutScreen();
    updateSplitter();
}

AbstractView* MainScreen::existingView(int id) const
{
    // Valid ids are 1 to 5. The slots are QPointers, so a view destroyed elsewhere reads as null
    // here and can be made again.
    return id > 0 && id < kViewCount ? views_[id].data() : nullptr;
}

AbstractView* MainScreen::currentViewWidget() const
{
    return existingView(currentViewId_);
}

AbstractView* MainScreen::view(int id)
{
    if (id >= kViewCount)
        return nullptr;
    // Zero and negative ids are logged, while ids from kViewCount up return null silently above.
    if (id <= 0) {
        logLine(AppLog::Warn, "mainscreen: unknown view id");
        layoutScreen();
        return nullptr;
    }
    if (views_[id])
        return views_[id];
    AbstractView* made = makeRow(viewMakers(), id, this);
    if (!made)
        return nullptr;
    // Stored before setPeer and layoutScreen, so that a nested request for the same id finds this
    // view instead of making a second one.
    views_[id] = made;
    // A view made late would otherwise miss the peer that onCurrentPeerChanged has already handed
    // to the existing views.
    made->setPeer(currentPeerData());
    layoutScreen();
    return made;
}

MainScreenPage* MainScreen::existingPage(int id) const
{
    return id >= 0 && id < kPageCount ? pages_[id] : nullptr;
}

MainScreenPage* MainScreen::currentPage() const
{
    return existingPage(currentPageId_);
}

MainScreenPage* MainScreen::page(int id)
{
    // -1 is the state before any page is chosen and kPageCount is accepted as no page, so neither
    // is logged; -2 or 9 would be.
    if (id == -1 || id == kPageCount)
        return nullptr;
    if (id < 0 || id >= kPageCount) {
        logLine(AppLog::Warn, "mainscreen: unknown page id");
        return nullptr;
    }
    if (pages_[id])
        return pages_[id];
    MainScreenPage* made = makeRow(pageMakers(), id, this);
    if (!made)
        return nullptr;
    // Stored before initialize, so that code running inside it can already reach the page by its
    // id.
    pages_[id] = made;
    made->initialize();
    layoutScreen();
    return made;
}

// Null also when the context names a peer that the model does not hold. giveBackCurrentPeer relies
// on this to tell whether it must go on waiting.
base::RVPeerData* MainScreen::currentPeerData() const
{
    base::Context* ctx = context();
    if (!ctx || !ctx->model() || ctx->currentPeer().isEmpty())
        return nullptr;
    const PeerId& current = ctx->currentPeer();
    return ctx->model()->findPeer(current.type, current.id);
}

bool MainScreen::currentPageShowsViews() const
{
    MainScreenPage* current = currentPage();
    return current && current->showsViews();
}

void MainScreen::setCurrentPage(int id)
{
    if (id == currentPageId_)
        return;
    // Read before currentPageId_ changes, since currentPage looks the page up by that id.
    MainScreenPage* left = currentPage();
    const bool leftWithoutViews = left && !left->showsViews();
    // Set before page(), because making a page runs a layout pass that works from this id.
    currentPageId_ = id;
    menu_->setCurrentPage(id);
    MainScreenPage* selected = page(id);
    if (selected && selected->showsViews())
        splitter_->setWidgets(selected, nullptr);
    updateSplitter();
    // In layout mode 1 an open view would hide the new page, so choosing a page also goes back to
    // view 1. showView lays the screen out itself, hence the else.
    if (layoutMode() == 1 && currentViewId_ != 1)
        showView(1, false, true);
    else
        layoutScreen();
    // A page without views covers the view column and takes the keyboard,
    // so that no key reaches an editor of the hidden view; the view gets it
    // back with the next page that shows it.
    if (selected && !selected->showsViews()) {
        setFocusProxy(selected);
        selected->setFocus(Qt::OtherFocusReason);
    } else if (AbstractView* current = existingView(currentViewId_);
               current && current->isVisible()) {
        setFocusProxy(current);
        if (leftWithoutViews)
            current->setFocus(Qt::OtherFocusReason);
    }
}

// Makes the view current and moves the keyboard to it. With back set, the view being left is not
// recorded, so undoView cannot bounce between two views.
void MainScreen::showView(int id, bool back, bool animate)
{
    const int oldId = currentViewId_;
    // Set before view(id), whose layout pass for a new view must already see it as the current
    // one.
    currentViewId_ = id;
    if (oldId == id) {
        if (AbstractView* current = existingView(id))
            current->setFocus(Qt::OtherFocusReason);
        layoutScreen();
        updateSplitter();
        return;
    }
    AbstractView* oldView = existingView(oldId);
    AbstractView* newView = view(id);
    // The list holds at most kBackListSize ids, newest first, and may repeat one: leaving view 3
    // with 5, 4, 3, 2 stored gives 3, 5, 4, 3, 2, and the last 2 is dropped.
    if (!back && oldView && oldView->isInHistory()) {
        backList_.prepend(oldId);
        while (backList_.size() > kBackListSize)
            backList_.removeLast();
    }
    if (newView) {
        const bool compact = layoutMode() == 1;
        // Outside layout mode 1, leaving view 2 slides the new view in from the left and returning
        // to it from the right, unless back is set: 2 to 3 comes from the left, 3 to 2 from the
        // right.
        bool slideBack = compact ? back : (oldId == 2 || back);
        if (compact && id == 1) {
            slideBack = true;
            // Returning to the list means no conversation is open. currentViewId_ is already 1, so
            // if this brings in onCurrentPeerChanged with null, its showView(1) takes the short
            // path above instead of repeating the switch.
            if (base::Context* ctx = context())
                ctx->setCurrentPeer(PeerId(), false);
        }
        QPixmap snapshot;
        if (oldView) {
            oldView->stopAnimation();
            // The picture has to be taken before the view is deactivated and hidden. It stays null
            // without animation or when the old view was not visible.
            if (animate && oldView->isVisible())
                snapshot = oldView->grab();
            oldView->deactivate();
            oldView->hide();
            if (oldView->isDisposable()) {
                // Emptying the slot makes the next request build a new view. Deletion waits for
                // the event loop because this call may come from the old view's own handler, and
                // oldView is still used below.
                views_[oldId] = nullptr;
                oldView->deleteLater();
            }
        }
        // Back on the page column: the layout pass shows the page and keeps
        // view 1 hidden.
        if (compact && id == 1) {
            layoutScreen();
            updateSplitter();
            // The hidden view's editor would keep the keys: the page list
            // that comes back takes them.
            QWidget* focused = window()->focusWidget();
            // Focus in another visible widget is left alone; the page takes it when nothing has
            // it, its holder is hidden, or it sits inside the view just left.
            MainScreenPage* shown = currentPage();
            if (shown && shown->isVisible() &&
                (!focused || !focused->isVisible() ||
                 (oldView && oldView->isAncestorOf(focused)))) {
                setFocusProxy(shown);
                shown->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        newView->stopAnimation();
        newView->activate();
        newView->setLayoutMode(compact);
        newView->raise();
        // Three ways in: at once without animation, by its own animation when there is no picture
        // of the old view, or sliding against that picture.
        if (!animate)
            newView->show();
        else if (snapshot.isNull())
            newView->showAnimated(QPixmap(), 250);
        else
            newView->slideAnimated(
                snapshot, slideBack ? RVAnimatedWidget::FromLeft : RVAnimatedWidget::FromRight,
                300);
        newView->setFocus(Qt::OtherFocusReason);
        setFocusProxy(newView);
    }
    // Also reached when view(id) gave null; the layout pass then hides the old view, whose id is
    // no longer current.
    layoutScreen();
    updateSplitter();
}

void MainScreen::undoView()
{
    // Going back never puts the view being left on the list.
    if (backList_.isEmpty()) {
        showView(1, true, true);
        return;
    }
    // The id is taken off before showView runs: with 3, 2 stored, view 3 opens and 2 remains for
    // the next step back.
    showView(backList_.takeFirst(), true, true);
}

void MainScreen::updateSplitter()
{
    if (layoutMode() == 0 && currentPageShowsViews())
        splitter_->showOnTop();
    else
        splitter_->hide();
}

void MainScreen::layoutScreen()
{
    layoutScreen(false);
}

// Derives the whole arrangement from the current ids, so it can be run again at any time. With
// resized set it moves the pages and views but leaves their visibility and order alone.
void MainScreen::layoutScreen(bool resized)
{
    if (context() && context()->isTemporary())
        menu_->setGeometry(0, 0, 0, 0);
    else
        menu_->setGeometry(0, 0, scaled(kMenuWidth, gui::style.scale), height());
    // QRect takes inclusive corners: with a menu 88 wide on a screen 1000 wide, the content runs
    // from x 88 to 999 and is 912 wide.
    QRect content(QPoint(menu_->width(), 0), rect().bottomRight());
    if (audioPlayer_) {
        // Height 0 alone is not enough, since a slide-in also begins there; the animation must
        // have finished as well.
        if (audioHeight_.isFinished() && audioHeight_.value() == 0) {
            audioPlayer_->setTrack({});
            audioPlayer_->hide();
        } else {
            content.setTop(content.top() + audioHeight_.value());
        }
        const int barHeight = audioPlayer_->height();
        // The bar keeps its full height and is pushed up out of sight: 40 high with 10 slid in, it
        // starts at -30 and shows its lowest 10 rows.
        audioPlayer_->setGeometry(content.left(), content.top() - barHeight, content.width(),
                                  barHeight);
    }
    MainScreenPage* current = currentPage();
    if (!current)
        return;
    const bool compact = layoutMode() == 1;
    if (!compact)
        splitter_->setArea(content);
    QRect viewRect = content;
    const bool showsViews = current->showsViews();
    if (showsViews && !compact) {
        splitter_->setFirstSizeLimits(
            gui::style.mainScreenPages.minListWidth,
            int(content.width() * gui::style.mainScreenPages.splitterRatio));
        // Must come before the page's geometry is read below, as the view column starts where the
        // splitter has put the page's edge.
        splitter_->updateLayout();
        // QRect::right() is the last column inside the rectangle: a page at x 88 and 300 wide ends
        // at 387, so the views start at 388.
        viewRect =
            QRect(QPoint(current->geometry().right() + 1, content.top()), content.bottomRight());
    } else {
        splitter_->setFirstSizeLimits(-1, -1);
        current->setGeometry(content);
    }
    if (!resized) {
        // The page is hidden in one case: layout mode 1 with a view other than 1 open on a page
        // that shows views.
        current->setVisible(!showsViews || !compact || currentViewId_ == 1);
        current->raise();
        for (MainScreenPage* other : pages_) {
            if (other && other != current)
                other->hide();
        }
    }
    for (const QPointer<AbstractView>& view : views_) {
        if (!view)
            continue;
        // Hidden views are sized too, so one that is shown later already fits its column.
        view->setGeometry(viewRect);
        if (resized)
            continue;
        // In layout mode 1 the page takes the place of view 1, so that view stays hidden even
        // while it is current.
        const bool shown =
            showsViews && view->viewId() == currentViewId_ && (!compact || currentViewId_ != 1);
        if (shown) {
            view->show();
            view->raise();
        } else {
            view->hide();
        }
    }
    // Raised after the page and the view, which would otherwise cover the handle.
    splitter_->raise();
    if (recipientOverlay_) {
        // The overlay covers the view column alone, leaving the list free for the click that picks
        // the recipient. Where there is no separate view column it gets an empty rectangle.
        recipientOverlay_->setGeometry(!compact && showsViews ? viewRect : QRect());
        recipientOverlay_->raise();
    }
}

void MainScreen::resizeEvent(QResizeEvent*)
{
    layoutScreen(true);
}

void MainScreen::showChildren()
{
    menu_->setVisible(!context() || !context()->isTemporary());
    const bool showsViews = currentPageShowsViews();
    const bool compact = layoutMode() == 1;
    // Unlike a layout pass, this also activates the current view; geometry stays as last set.
    for (const QPointer<AbstractView>& view : views_) {
        if (!view)
            continue;
        if (showsViews && view->viewId() == currentViewId_) {
            if (compact && currentViewId_ == 1)
                continue;
            view->show();
            view->activate();
        } else {
            view->hide();
        }
    }
    for (int id = 0; id < kPageCount; ++id) {
        if (pages_[id])
            pages_[id]->setVisible(id == currentPageId_ && (!compact || currentViewId_ == 1));
    }
    if (recipientOverlay_)
        recipientOverlay_->show();
    // The animation hid every child; a bar still in use comes back.
    if (audioPlayer_ && audioHeight_.value() > 0)
        audioPlayer_->show();
    updateSplitter();
}

void MainScreen::setCounters(int chats, int visits, int channels, int otherOrganizations)
{
    menu_->setPageCounter(0, chats);
    menu_->setPageCounter(1, visits);
    menu_->setPageCounter(2, channels);
    menu_->setOrganizationCounter(otherOrganizations);
}

void MainScreen::onContextReset()
{
    cleanup();
    // The records of the current peer go with the model; the peer itself
    // stays current, so the views take it again from the next model: once
    // the context has started over (its own peers are there at once), or
    // when the model reports the peer later.
    base::Context* ctx = context();
    // Remembered for giveBackCurrentPeer; with no current peer there is nothing to give back and
    // the view stays as it is.
    peerLostByReset_ = ctx && !ctx->currentPeer().isEmpty();
    if (!peerLostByReset_)
        return;
    // Meanwhile the emptied view gives way to the one of no conversation.
    if (currentViewId_ != 1) {
        // A second reset before the peer returns finds view 1 current and skips this block, so the
        // view lost first is still the one restored.
        viewLostByReset_ = currentViewId_;
        AbstractView* emptied = existingView(currentViewId_);
        QWidget* focused = window()->focusWidget();
        // Its keyboard waits for it instead of passing to the next widget.
        if (emptied && focused && emptied->isAncestorOf(focused))
            focused->clearFocus();
        // Set directly, not through showView, which would take the keyboard and, in layout mode 1,
        // clear the current peer that has to outlive the reset.
        currentViewId_ = 1;
        AbstractView* none = view(1);
        if (none && emptied && focusProxy() == emptied)
            setFocusProxy(none);
        layoutScreen();
    }
    // Runs once control is back in the event loop. If the model still lacks the peer, the call
    // changes nothing and onPeerUpdated tries again.
    QTimer::singleShot(0, this, &MainScreen::giveBackCurrentPeer);
}

void MainScreen::onPeerUpdated(base::RVPeerData*, int)
{
    // Called for any peer's update; without a pending reset the first test there ends it.
    giveBackCurrentPeer();
}

void MainScreen::giveBackCurrentPeer()
{
    if (!peerLostByReset_)
        return;
    base::RVPeerData* peer = currentPeerData();
    if (!peer)
        return;
    // Cleared before the views are touched, so a peer update arriving during setPeer does not
    // start this again.
    peerLostByReset_ = false;
    const int lost = std::exchange(viewLostByReset_, 1);
    // The keyboard stays where the user has put it since.
    const QWidget* focused = window()->focusWidget();
    const bool takeFocus =
        !focused || std::any_of(views_.cbegin(), views_.cend(), [focused](const auto& view) {
            return view && view->isAncestorOf(focused);
        });
    {
        // The flag holds for the loop below and gets its former value back at the end of the
        // block. Views can ask keepsFocus() while they take the peer.
        const QScopedValueRollback keep(keepsFocus_, !takeFocus);
        for (const QPointer<AbstractView>& view : views_) {
            if (view)
                view->setPeer(peer);
        }
    }
    if (AbstractView* history = existingView(2))
        history->showLastMessage();
    // Where the reset left the screen, unless another view was chosen
    // since: no animation.
    AbstractView* back = currentViewId_ == 1 && lost != 1 ? existingView(lost) : nullptr;
    // If the reset hit view 2 and view 1 is still current, view 2 comes back; if the user has
    // opened view 3 meanwhile, this is null and view 3 stays.
    if (back) {
        currentViewId_ = lost;
        back->activate();
        back->setLayoutMode(layoutMode() == 1);
        if (focusProxy() == existingView(1))
            setFocusProxy(back);
    }
    layoutScreen();
    // Comes after layoutScreen, which has made the view visible.
    if (back && takeFocus)
        back->setFocus(Qt::OtherFocusReason);
}

void MainScreen::onCurrentPeerChanged(base::RVPeerData* peer, bool)
{
    // A peer chosen now replaces the one waiting since a reset, so the pending return is called
    // off along with its view.
    peerLostByReset_ = false;
    viewLostByReset_ = 1;
    AbstractView* history = nullptr;
    if (peer) {
        history = view(2);
        if (history) {
            // The history has its peer before showView, so the animation brings in the new
            // conversation and not the former one.
            history->setPeer(peer);
            history->showLastMessage();
            history->setFocus(Qt::OtherFocusReason);
            showView(2, false, true);
        }
    } else {
        showView(1, false, true);
        // Cleared after showView, which may just have put the view being left on the list.
        backList_.clear();
    }
    for (const QPointer<AbstractView>& other : views_) {
        // View 2 is skipped because it took the new peer above. Views not yet made get theirs in
        // view().
        if (other && other->viewId() != 2)
            other->setPeer(peer);
    }
    layoutScreen();
}

void MainScreen::onPeerClickCallbackChanged(bool pending)
{
    if (pending) {
        forwardMessages();
        return;
    }
    // Told also when nothing was being chosen (a context reset, say): then
    // the keyboard stays where it is.
    if (!recipientOverlay_)
        return;
    closeRecipientOverlay();
    if (AbstractView* current = currentViewWidget())
        current->setFocus(Qt::OtherFocusReason);
}

void MainScreen::keyPressEvent(QKeyEvent* event)
{
    base::Context* ctx = context();
    // Escape with a modifier, or with no choice pending, goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && ctx &&
        ctx->peerClickCallback()) {
        ctx->resetPeerClickCallback();
        event->accept();
        return;
    }
    AbstractScreen::keyPressEvent(event);
}

void MainScreen::forwardMessages()
{
    setCurrentPage(0);
    if (layoutMode() == 1) {
        setCurrentPage(0);
        showView(1, false, true);
    } else if (auto* window = qobject_cast<MainWindow*>(parentWidget());
               window && window->currentScreenId() == MainWindow::ScreenCall) {
        // The call's organisation first; its main screen takes the choice.
        QPointer<MainScreen> self(this);
        CallEntity* call = callEntity();
        base::RVAppManager* manager = base::RVAppManager::instance();
        if (call && manager)
            manager->activateContext(call->accountId(), PeerId(), false);
        // Activating another context can destroy this screen; the guarded pointer is then null and
        // no member may be touched.
        if (!self)
            return;
        window->setCurrentScreen(MainWindow::ScreenMain);
    }
    // A second request during a choice keeps the overlay and its connection, and just sets the
    // caption again.
    if (!recipientOverlay_) {
        recipientOverlay_ = new OverlayLayer(this, false);
        // Closing the overlay by hand resets the callback, and the context's answer in
        // onPeerClickCallbackChanged then removes the overlay.
        connect(recipientOverlay_, &OverlayLayer::closed, this, [this] {
            if (base::Context* ctx = context())
                ctx->resetPeerClickCallback();
        });
    }
    recipientOverlay_->showCaption(tr("Choose recipient.."));
    layoutScreen();
}

void MainScreen::callStateChanged(CallStates state)
{
    if (state == DISCONNECTING && recipientOverlay_)
        recipientOverlay_->dimOut();
}

void MainScreen::updateJoinCallButton()
{
    if (AbstractView* history = existingView(2))
        history->updateJoinCallButton();
}

void MainScreen::keepDrafts()
{
    if (AbstractView* history = existingView(2))
        history->saveDraft();
}

void MainScreen::releaseHistoryForCall()
{
    AbstractView* history = existingView(2);
    if (!history)
        return;
    history->updateJoinCallButton();
    // The draft must be saved while the view still has its peer, which the next step takes away.
    history->saveDraft();
    history->setPeer(nullptr);
}

void MainScreen::closeRecipientOverlay()
{
    OverlayLayer* overlay = recipientOverlay_;
    if (!overlay)
        return;
    // Cleared first, so that a nested call during the closing finds nothing left to do.
    recipientOverlay_ = nullptr;
    // Its closing must not reset the callback again.
    overlay->disconnect(this);
    overlay->close();
    // Deferred because this can run inside the overlay's own closed signal.
    overlay->deleteLater();
}

void MainScreen::showPeerHistory(base::RVPeerData* peer)
{
    // Fetched before the page is touched: without a view 2 the screen stays as it is. The
    // context's current peer is not changed here.
    AbstractView* history = view(2);
    if (!history)
        return;
    showPageWithViews();
    history->setPeer(peer);
    history->showLastMessage();
    showView(2, false, true);
}

void MainScreen::showPeerInfo(base::RVPeerData* peer, bool reload)
{
    AbstractView* profile = view(3);
    if (!profile)
        return;
    showPageWithViews();
    // Passing through null makes the next call a change of peer even when the same one is shown
    // again.
    if (reload)
        profile->setPeer(nullptr);
    profile->setPeer(peer);
    showView(3, false, true);
}

void MainScreen::showPageWithViews()
{
    // A page without views would keep the view out of sight. Selected
    // before the view gets its peer: in layout mode 1 a new page goes back
    // to the page list, which clears the views' peer.
    if (!currentPageShowsViews())
        setCurrentPage(0);
}

void MainScreen::openBusinessProfileView()
{
    showView(5, false, true);
}

BusinessProfileControl* MainScreen::businessProfileView()
{
    // Null both when view 5 is missing and when the registered view does not implement this
    // interface.
    return dynamic_cast<BusinessProfileControl*>(view(5));
}

void MainScreen::showBusinessProfile(base::RVUser* user)
{
    // Makes the view or stops before the page changes, so a missing view leaves the screen as it
    // was.
    if (!view(5))
        return;
    showPageWithViews();
    if (BusinessProfileControl* profile = businessProfileView())
        profile->setUser(user);
    openBusinessProfileView();
}

void MainScreen::showAnonymousUserProfile(base::anonymous::RVAnonymousUser* user)
{
    if (!view(5))
        return;
    showPageWithViews();
    if (BusinessProfileControl* profile = businessProfileView())
        profile->setAnonymousUser(user);
    openBusinessProfileView();
}

void MainScreen::showMediaOverview(base::RVPeerData* peer, int filter)
{
    if (!peer) {
        logLine(AppLog::Error, "mainscreen: null peer");
        return;
    }
    if (base::Context* ctx = context())
        ctx->setCurrentPeer(peer->peerId(), false);
    // Fetched after the peer change, so a view made here starts with the new peer through
    // currentPeerData.
    AbstractView* overview = view(4);
    if (!overview)
        return;
    if (auto* control = dynamic_cast<MediaOverviewControl*>(overview))
        control->setFilter(filter);
    if (currentViewId_ != 4)
        showView(4, false, true);
}

void MainScreen::showCurrentMediaOverview(int filter)
{
    showMediaOverview(currentPeerData(), filter);
}

void MainScreen::showMessage(const PeerId& peer, qint32 messageId)
{
    if (base::Context* ctx = context())
        ctx->setCurrentPeer(peer, true);
    // Looked up after the peer change, which can make view 2 through onCurrentPeerChanged. This
    // method does not make it itself.
    AbstractView* history = existingView(2);
    if (!history)
        return;
    history->showMessage(messageId);
    history->setFocus(Qt::OtherFocusReason);
    showView(2, false, true);
}

int MainScreen::mediaOverviewFilter()
{
    auto* control = dynamic_cast<MediaOverviewControl*>(existingView(4));
    // The filter counts while view 4 is current; an overview that exists but is out of sight gives
    // 0, as does a missing one.
    return control && currentViewId_ == 4 ? control->filter() : 0;
}

void MainScreen::refreshMediaOverview()
{
    if (auto* control = dynamic_cast<MediaOverviewControl*>(existingView(4)))
        control->reload();
}

void MainScreen::showCallsPage(int tab)
{
    // The cast gives null for a missing page; the page id is still selected and just the tab is
    // skipped.
    auto* calls = qobject_cast<PageCalls*>(page(PageCalls::kPageId));
    setCurrentPage(PageCalls::kPageId);
    if (calls)
        calls->setCurrentTab(tab);
}

void MainScreen::showMeetingsPage(int tab)
{
    if (auto* meetings = qobject_cast<PageMeetings*>(page(PageMeetings::kPageId)))
        meetings->setCurrentTab(tab);
    setCurrentPage(PageMeetings::kPageId);
}

void MainScreen::onAvatarPhotoLoaded(quint64)
{
    // The photo id is not compared with what a view shows, so each existing view is repainted.
    for (const QPointer<AbstractView>& view : views_) {
        if (view)
            view->update();
    }
}

void MainScreen::onSplitterMoved()
{
    config::setMainSplitterRatio(splitter_->ratio());
    AppServices::instance()->saveSettings(AppServices::Settings);
    // The view column takes its left edge from the page's width, so it has to be laid out again
    // after each move.
    layoutScreen();
}

}  // namespace crv::gui
