/*
 * Serves the fixed countries table as list rows and passes dialling-code questions on to the free
 * functions over that table, so the rows and the lookups share one source.
 */
#include "base/model/countriesmodel.h"

namespace crv {

CountriesModel* CountriesModel::instance()
{
    static CountriesModel model;
    return &model;
}

int CountriesModel::rowCount(const QModelIndex&) const
{
    return kCountriesCount;
}

QVariant CountriesModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // An invalid index has row -1 and ends here too, so the table is never read out of range.
    if (row < 0 || row >= kCountriesCount)
        return QVariant();
    const Country& country = countries[row];
    switch (role) {
        case NameRole:
            return QString::fromUtf8(country.name);
        case IsoCodeRole:
            return QString::fromUtf8(country.isoCode);
        case DialCodeRole:
            return QString::fromUtf8(country.dialCode);
        // Qt's standard roles, display included, get an empty value.
        default:
            return QVariant();
    }
}

bool CountriesModel::hasDialCode(const QString& code)
{
    return isDialCode(code);
}

const Country* CountriesModel::findByDialCode(const QString& code)
{
    return countryByDialCode(code);
}

void CountriesModel::splitPhoneNumber(const QString& phone, QString& code, QString& number)
{
    splitPhone(phone, code, number);
}

}  // namespace crv
