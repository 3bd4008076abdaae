#include "gui/text/emoji/emoji.h"

#include "gui/text/emoji/tabledata.h"

namespace crv::emoji {

namespace {

constexpr quint32 kToneBaseMask = 0xFFF;
constexpr int kLengthShift = 12;
constexpr quint32 kLengthMask = 0x3F;
constexpr quint32 kNeedsSelectorBit = 1u << 18;
constexpr quint32 kHasToneVariantsBit = 1u << 19;

std::vector<One> table;

QList<const One*> buildCategory(int kind)
{
    int first = 0;
    for (int k = 0; k < kind; ++k)
        first += data::kCategorySizes[k];
    const int size = data::kCategorySizes[kind];
    QList<const One*> list;
    list.reserve(size);
    for (int i = first; i < first + size; ++i)
        list.append(&table[data::kCategoryIndices[i]]);
    return list;
}

template <int Kind>
const QList<const One*>& category()
{
    static const QList<const One*> list = buildCategory(Kind);
    return list;
}

}  // namespace

const std::vector<One>& allEmoji = table;

void initTable()
{
    if (!table.empty())
        return;
    table.reserve(data::kEntryCount);
    const QChar* text = reinterpret_cast<const QChar*>(data::kText);
    for (const quint32 descriptor : data::kDescriptors) {
        const int length = int((descriptor >> kLengthShift) & kLengthMask);
        const quint32 toneBase = descriptor & kToneBaseMask;
        One one;
        one.text = QString::fromRawData(text, length);
        one.toneBase = toneBase ? &table[toneBase - 1] : nullptr;
        one.index = qint32(table.size());
        one.needsSelector = descriptor & kNeedsSelectorBit;
        one.hasToneVariants = descriptor & kHasToneVariantsBit;
        table.push_back(std::move(one));
        text += length;
    }
}

const QList<const One*>& categoryList(int kind)
{
    static const QList<const One*> empty;
    // A list asked for before the table is filled would point nowhere.
    if (table.size() != size_t(data::kEntryCount))
        return empty;
    static_assert(data::kCategoryCount == 7);
    switch (kind) {
        case 0:
            return category<0>();
        case 1:
            return category<1>();
        case 2:
            return category<2>();
        case 3:
            return category<3>();
        case 4:
            return category<4>();
        case 5:
            return category<5>();
        case 6:
            return category<6>();
        default:
            return empty;
    }
}

const One* find(const QChar* begin, const QChar* end, int* length)
{
    const int result = matchSequence(begin, end, length);
    return result ? byIndex(result - 1) : nullptr;
}

const One* byIndex(int index)
{
    if (index < 0 || size_t(index) >= table.size())
        return nullptr;
    return &table[size_t(index)];
}

const One* flagForCountry(const QString& code)
{
    if (code.size() != 2)
        return nullptr;
    constexpr char32_t kBase = 0x1F1A5;  // + 'A' gives the regional indicator A
    QChar units[4];
    for (int i = 0; i < 2; ++i) {
        const char16_t c = code.at(i).toUpper().unicode();
        const char32_t point = c < 128 ? kBase + c : c < 256 ? kBase + c - 256 : kBase;
        units[2 * i] = QChar::highSurrogate(point);
        units[2 * i + 1] = QChar::lowSurrogate(point);
    }
    // Only a match of both code points is a flag: a code point that is an
    // emoji by itself (U+1F170 from a Latin-1 letter) is not.
    int length = 0;
    const One* found = find(units, units + 4, &length);
    return length == 4 ? found : nullptr;
}

}  // namespace crv::emoji
