#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace crv::gui {

struct FontData;

// A font handle: one pointer into a process-wide cache of fonts with their
// metrics measured once. Handles never own their record. GUI thread only.
class Font {
public:
    enum Flags { Bold = 1, Italic = 2, Underline = 4 };

    Font() = default;
    // Pixel size (below 1024), a combination of Flags, and an index into the
    // family list ("Open Sans" 0, "Open Sans Semibold" 1).
    Font(int size, int flags, int family);
    // A family by name; a new name joins the family list.
    Font(int size, int flags, const QString& family);

    // The cached record of the key, built on first request. A new record
    // starts with a copy of `base` (eight variant slots) when given.
    static FontData* cached(int size, int flags, int family, FontData* const* base = nullptr);

    Font bold(bool on = true) const;
    Font italic(bool on = true) const;
    Font underline(bool on = true) const;
    Font withFlag(int bits, bool on) const;

    int size() const;
    int flags() const;
    int family() const;

    bool isNull() const { return data_ == nullptr; }
    const FontData* data() const { return data_; }
    const FontData* operator->() const { return data_; }

private:
    explicit Font(FontData* data) : data_(data) {}
    Font variant(int flags) const;

    FontData* data_ = nullptr;
};

// The record behind a font.
struct FontData {
    FontData(int size, int flags, int family, FontData* const* base);
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    QFont font;
    QFontMetrics metrics;
    qint32 height = 0;
    qint32 ascent = 0;
    qint32 descent = 0;
    qint32 spaceWidth = 0;
    qint32 ellipsisWidth = 0;
    // Indexed by a flag combination; the record's own slot points to itself.
    FontData* variants[8] = {};
    qint32 size = 0;
    qint32 flags = 0;
    qint32 family = 0;
};

// The family list that family indexes refer to.
const QStringList& fontFamilies();

}  // namespace crv::gui
