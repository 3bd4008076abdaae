#pragma once

#include <QMultiHash>
#include <QString>

namespace crv {

// One row of the built-in countries table: UTF-8 texts that live for the
// whole run.
struct Country {
    const char* name;      // English name
    const char* isoCode;   // ISO 3166 alpha-2
    const char* dialCode;  // 1 to 4 digits, without "+"
};

constexpr int kCountriesCount = 241;
// In the fixed order of the countries list; never changed.
extern const Country countries[kCountriesCount];

// Dialling code to rows; rows that share a code are all kept, the one
// standing last in the table first. Empty until ensureDialCodeIndex.
const QMultiHash<QString, const Country*>& dialCodeIndex();
// Fills the index on its first call.
void ensureDialCodeIndex();

// Codes are compared exactly: no trimming, no "+" removed.
bool isDialCode(const QString& code);
// The row that stands last in the table among those with the code; null when
// none has it.
const Country* countryByDialCode(const QString& code);
// The longest known code among the first one to four characters, else the
// first character, and the rest. An empty phone leaves both outputs alone.
void splitPhone(const QString& phone, QString& code, QString& number);

}  // namespace crv
