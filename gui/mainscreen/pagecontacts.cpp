/*
 * Builds the contacts page from a filtering model over the context's users and a list showing it.
 * The search text and the optional tab bar both act on that one model, so the list itself is never
 * swapped. A click comes back as a peer id, which is resolved to a user before the profile opens.
 */
#include "gui/mainscreen/pagecontacts.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/segmentedbutton.h"

namespace crv::gui {
namespace {

// The public contacts tab.
constexpr quint32 kPublicContactsFeature = 1;

// Yields null when the context or its models are missing, so the contacts model may be constructed
// without a source.
QAbstractItemModel* usersOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->users() : nullptr;
}

}  // namespace

PageContacts::PageContacts(MainScreen* mainScreen) : MainScreenPageWithSearch(mainScreen)
{
    contacts_ = new ModelContacts(usersOf(context()), this);
    // Matches the first tab, and stays in force when no tab bar is created.
    contacts_->setFilterFlags(true, false);
    if (config::isFeatureAvailable(kPublicContactsFeature)) {
        const float scale = gui::style.scale;
        tabs_ =
            new SegmentedButton(this, {tr("Private"), tr("Public")}, gui::style.accent,
                                gui::style.panelBackground, scaled(20, scale), scaled(6, scale), 0);
        // Segment 0 gives (true, false) and segment 1 gives (false, true), so one flag is set at a
        // time.
        connect(tabs_, &SegmentedButton::segmentSelected, this,
                [this](tint32 index) { contacts_->setFilterFlags(index != 1, index == 1); });
    }
    list_ = new UsersList(contacts_, 0, this, context());
    list_->setEmptyText(tr("No contacts found"));
    connect(list_, &UsersList::peerClicked, this, &PageContacts::onPeerClicked);
    addPageAction(tr("Add Contact"), RVPixmap(), 0,
                  [] { UiFacade::instance()->showAddContactDialog(); });
}

PageContacts::~PageContacts() = default;

int PageContacts::pageId()
{
    return kPageId;
}

void PageContacts::onSearchQueryChanged(const QString& query)
{
    contacts_->setFilterFixedString(query);
}

void PageContacts::onSearchCleared() {}

void PageContacts::onPeerClicked(::PeerId peer)
{
    base::Context* ctx = context();
    // Without a context, or with an id the model does not know, the click does nothing.
    if (base::RVUser* user = ctx ? ctx->model()->user(peer.id) : nullptr)
        UiFacade::instance()->showPeerInfo(user, false);
}

void PageContacts::layoutBody()
{
    const QRect rect = contentRect();
    const float scale = gui::style.scale;
    if (!tabs_) {
        list_->setGeometry(rect);
        return;
    }
    const int margin = scaled(10, scale);
    tabs_->setGeometry(rect.left() + margin, rect.top(), rect.width() - 2 * margin,
                       tabs_->height());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the first free
    // one.
    const int top = tabs_->geometry().bottom() + 1 + scaled(12, scale);
    list_->setGeometry(rect.left(), top, rect.width(), std::max(0, rect.bottom() + 1 - top));
}

}  // namespace crv::gui
