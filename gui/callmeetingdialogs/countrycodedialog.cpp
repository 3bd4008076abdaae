#include "gui/callmeetingdialogs/countrycodedialog.h"

#include "base/model/countriesmodel.h"
#include "gui/lists/countrycodedelegate.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"

#include <QSortFilterProxyModel>

namespace crv::gui {

namespace {

constexpr int kListFlags = ListView::HandCursor | ListView::HideScrollBarOnLeave;

int searchHeight()
{
    return scaled(35, gui::style.scale);
}

}  // namespace

CountryCodeDialog::CountryCodeDialog()
    : Dialog(tr("Country Code"), QString(), tr("Close"),
             DialogMetrics(gui::style.scale, 300, 600, 30, 30))
{
    search_ = new SearchField(this, gui::style.pixmap(icons::kSearch), Color(0, 0, 0, 255),
                              Color(153, 153, 153, 255), Color(222, 229, 236, 255));
    list_ = new ListView(this, kListFlags);
    list_->setItemDelegate(new CountryCodeDelegate(list_));
    connect(list_, &QAbstractItemView::clicked, this, &CountryCodeDialog::onCountryClicked);

    proxy_ = new QSortFilterProxyModel(list_);
    proxy_->setSourceModel(CountriesModel::instance());
    proxy_->setDynamicSortFilter(true);
    proxy_->setSortRole(CountriesModel::NameRole);
    proxy_->setFilterRole(CountriesModel::NameRole);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy_->sort(0, Qt::AscendingOrder);
    list_->setModel(proxy_);

    connect(search_, &SearchField::queryChanged, proxy_,
            &QSortFilterProxyModel::setFilterFixedString);
    // Typing filters at once; Tab goes on to the rows.
    setFocusProxy(search_);
}

CountryCodeDialog::~CountryCodeDialog() = default;

void CountryCodeDialog::layoutContent()
{
    const int spacing = gui::style.px16;
    search_->setGeometry(0, 0, width(), searchHeight());
    list_->setGeometry(0, search_->geometry().bottom() + 1 + spacing, width(),
                       height() - searchHeight() - spacing);
}

void CountryCodeDialog::onCountryClicked(QModelIndex idx)
{
    emit countryCodeSelected(idx.data(CountriesModel::DialCodeRole).toString());
    close();
}

}  // namespace crv::gui
