#pragma once

#include "gui/widgets/dialog.h"

#include <QModelIndex>
#include <QString>

class QSortFilterProxyModel;

namespace crv::gui {

class ListView;
class SearchField;

// Picks a country from the searchable countries list and hands back its
// dialling code, without "+".
class CountryCodeDialog : public Dialog {
    Q_OBJECT

public:
    CountryCodeDialog();
    ~CountryCodeDialog() override;

    void layoutContent() override;

    SearchField* searchField() const { return search_; }
    ListView* list() const { return list_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }

signals:
    void countryCodeSelected(QString code);

public slots:
    void onCountryClicked(QModelIndex idx);

private:
    SearchField* search_;
    ListView* list_;
    QSortFilterProxyModel* proxy_;
};

}  // namespace crv::gui
