#include "gui/theme/font.h"

#include <QMap>

#include <map>

namespace crv::gui {
namespace {

struct FontCache {
    QStringList families{QStringLiteral("Open Sans"), QStringLiteral("Open Sans Semibold")};
    QMap<QString, int> familyIndexes;
    std::map<quint32, FontData*> records;
    // The records go with the cache at exit, so nothing is left behind.
    ~FontCache()
    {
        for (auto& entry : records)
            delete entry.second;
    }
};

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

int familyIndex(const QString& name)
{
    FontCache& cache = fontCache();
    if (cache.familyIndexes.isEmpty()) {
        for (int i = 0; i < cache.families.size(); ++i)
            cache.familyIndexes.insert(cache.families.at(i), i);
    }
    const auto found = cache.familyIndexes.constFind(name);
    if (found != cache.familyIndexes.constEnd())
        return found.value();
    cache.families.append(name);
    const int index = int(cache.families.size()) - 1;
    cache.familyIndexes.insert(name, index);
    return index;
}

}  // namespace

FontData::FontData(int size, int flags, int family, FontData* const* base)
    : font(fontCache().families.value(family), -1, -1, false), metrics(font)
{
    for (int i = 0; i < 8; ++i)
        variants[i] = base ? base[i] : nullptr;
    variants[flags & 7] = this;
    this->size = size;
    this->flags = flags;
    this->family = family;

    font.setPixelSize(size);
    font.setWeight((flags & Font::Bold) ? QFont::Bold : QFont::Normal);
    font.setStyle((flags & Font::Italic) ? QFont::StyleItalic : QFont::StyleNormal);
    font.setUnderline(flags & Font::Underline);
    font.setStyleStrategy(QFont::PreferQuality);

    metrics = QFontMetrics(font);
    height = metrics.height();
    ascent = metrics.ascent();
    descent = metrics.descent();
    spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    ellipsisWidth = 3 * metrics.horizontalAdvance(QLatin1Char('.'));
}

Font::Font(int size, int flags, int family) : data_(cached(size, flags, family)) {}

Font::Font(int size, int flags, const QString& family)
    : data_(cached(size, flags, familyIndex(family)))
{
}

FontData* Font::cached(int size, int flags, int family, FontData* const* base)
{
    const quint32 key = quint32(family) << 13 | quint32(size) << 3 | quint32(flags);
    auto& records = fontCache().records;
    const auto found = records.find(key);
    if (found != records.end())
        return found->second;
    FontData* record = new FontData(size, flags, family, base);
    records.emplace(key, record);
    return record;
}

Font Font::variant(int flags) const
{
    if (!data_)
        return Font();
    flags &= 7;
    if (!data_->variants[flags])
        data_->variants[flags] = cached(data_->size, flags, data_->family, data_->variants);
    return Font(data_->variants[flags]);
}

Font Font::withFlag(int bits, bool on) const
{
    if (!data_)
        return Font();
    return variant(on ? (data_->flags | bits) : (data_->flags & ~bits));
}

Font Font::bold(bool on) const
{
    return withFlag(Bold, on);
}
Font Font::italic(bool on) const
{
    return withFlag(Italic, on);
}
Font Font::underline(bool on) const
{
    return withFlag(Underline, on);
}

int Font::size() const
{
    return data_ ? data_->size : 0;
}
int Font::flags() const
{
    return data_ ? data_->flags : 0;
}
int Font::family() const
{
    return data_ ? data_->family : 0;
}

const QStringList& fontFamilies()
{
    return fontCache().families;
}

}  // namespace crv::gui
