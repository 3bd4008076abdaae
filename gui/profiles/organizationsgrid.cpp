/*
 * Lays out a search field above a wrapping grid of tiles and feeds the typed query to both a local
 * filter and an optional searcher. Changes of the query or of the model's rows end in
 * layoutChanged(), upon which the owner calls updateLayout() with the space it has. The widget
 * then sizes itself to whole tiles, and rows that do not fit are left to the view's scrolling.
 */
#include "gui/profiles/organizationsgrid.h"

#include "base/account/accountmanager.h"
#include "base/context/searchers.h"
#include "gui/lists/composedtext.h"
#include "gui/lists/organizationdelegates.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

#include <QKeyEvent>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace crv::gui {
namespace {

int px(int value)
{
    return scaled(value, gui::style.scale);
}

}  // namespace

// The field and the view are members, not heap children: they are destroyed before the QWidget
// base and leave its child list by then, so they are not deleted twice. The delegate has no parent
// and is deleted by the destructor.
OrganizationsGrid::OrganizationsGrid(QAbstractItemModel* model, search::ISearchable* searcher,
                                     QWidget* parent)
    : RVWidget(parent),
      delegate_(new OrganizationGridDelegate(nullptr)),
      searcher_(searcher),
      searchField_(this, gui::style.pixmap(icons::kSearch), Color(Qt::black),
                   gui::style.placeholderText, gui::style.inputBorder),
      view_(this, ListView::HandCursor | ListView::HideScrollBarOnLeave)
{
    searchField_.setIconVisible(true);
    view_.setModel(model);
    view_.setItemDelegate(delegate_);
    view_.setEmptyText(tr("No communities found"));
    view_.setFlow(QListView::LeftToRight);
    view_.setWrapping(true);
    view_.setResizeMode(QListView::Adjust);
    view_.setSpacing(0);
    view_.setGridSize(QSize(px(120), px(120)));
    view_.setSelectionMode(QAbstractItemView::NoSelection);
    view_.setMouseTracking(true);
    view_.viewport()->setMouseTracking(true);
    // Tab reaches the tiles, the arrows move between them and Return or Enter
    // opens the current one as a click would.
    view_.setFocusPolicy(Qt::StrongFocus);
    view_.installEventFilter(this);

    connect(&searchField_, &SearchField::queryChanged, this, &OrganizationsGrid::onQueryChanged);
    // The public organisations are requested when the field first gets the focus, not when the
    // grid is built.
    connect(&searchField_, &SearchField::firstFocus, this, [] {
        if (base::AccountManager* accounts = base::AccountManager::instance())
            accounts->getPublicOrganizations(0);
    });
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &OrganizationsGrid::layoutChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &OrganizationsGrid::layoutChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &OrganizationsGrid::layoutChanged);
    }
}

OrganizationsGrid::~OrganizationsGrid()
{
    view_.removeEventFilter(this);
    // view_ outlives the destructor's body, so it must let go of the delegate before that is
    // deleted.
    view_.setItemDelegate(nullptr);
    delete delegate_;
}

bool OrganizationsGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = view_.currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            // Emitting the view's own signal sends keyboard and mouse through the same handlers.
            // Returning true keeps the view from handling the key as well.
            emit view_.clicked(current);
            return true;
        }
    }
    return RVWidget::eventFilter(watched, event);
}

void OrganizationsGrid::onQueryChanged(const QString& query)
{
    // Local filtering needs a sort/filter proxy as the model; with another model only the searcher
    // sees the query.
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(view_.model()))
        setComposedFilter(*proxy, query);
    if (searcher_)
        searcher_->search(query);
    emit layoutChanged();
}

void OrganizationsGrid::updateLayout(QSize available)
{
    const int tile = px(120);
    const int extra = px(8);
    const int fieldWidth = px(250);
    const int fieldHeight = px(35);
    const int spacing = px(16);
    const int count = view_.model() ? view_.model()->rowCount() : 0;

    searchField_.resize(fieldWidth, fieldHeight);
    if (count > 0) {
        // At scale 1, ten tiles in 500 x 400 give (500 - 8) / 120 = 4 columns and 3 rows, of which
        // (400 - 35 - 16) / 120 = 2 are shown, so the view becomes 488 x 240. At least one column
        // is kept however narrow the space.
        const int columns = std::max(1, std::min(count, (available.width() - extra) / tile));
        const int rows = rows_ != 0 ? rows_ : (count + columns - 1) / columns;
        const int shown =
            std::max(0, std::min(rows, (available.height() - fieldHeight - spacing) / tile));
        view_.resize(columns * tile + extra, shown * tile);
    } else {
        // An empty grid keeps the height of its fixed rows, or of one, so that the empty text has
        // room.
        view_.resize(fieldWidth, tile * (rows_ != 0 ? rows_ : 1));
    }
    resize(std::max(view_.width(), fieldWidth), view_.height() + fieldHeight + spacing);
    searchField_.move((width() - fieldWidth) / 2, 0);
    view_.move((width() - view_.width()) / 2, searchField_.geometry().bottom() + spacing);
}

}  // namespace crv::gui
