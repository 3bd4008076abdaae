#pragma once

#include "base/model/countries.h"

#include <QAbstractListModel>

namespace crv {

// The countries table as a list model, one row per country in table order.
// One instance for the whole program; its users put their own proxies and
// delegates in front of it and never change it.
class CountriesModel : public QAbstractListModel {
public:
    enum Role : int {
        NameRole = Qt::UserRole + 1,
        IsoCodeRole = Qt::UserRole + 2,
        DialCodeRole = Qt::UserRole + 3,
    };

    static CountriesModel* instance();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Only the three roles above; the column is not looked at.
    QVariant data(const QModelIndex& index, int role) const override;

    static bool hasDialCode(const QString& code);
    // Among rows sharing the code, the one standing last in the table.
    static const Country* findByDialCode(const QString& code);
    static void splitPhoneNumber(const QString& phone, QString& code, QString& number);

private:
    CountriesModel() = default;
};

}  // namespace crv
