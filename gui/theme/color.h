#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QtGlobal>

namespace crv::gui {

// The record behind a colour: the colour with a ready pen and brush.
struct ColorData {
    explicit ColorData(const QColor& c);

    QColor color;
    QPen pen;
    QBrush brush;
};

// A colour handle. Equal colours share one record of a process-wide cache;
// a handle made by lighter(), darker(), setColor() or setRgba(), or copied
// from such a handle, owns its own record. GUI thread only.
class Color {
public:
    Color() = default;
    Color(int red, int green, int blue, int alpha);
    // 0xAARRGGBB.
    Color(quint32 argb);
    Color(const QColor& color);
    Color(Qt::GlobalColor color);
    Color(const Color& other);
    Color& operator=(const Color& other);
    ~Color();

    // The cache's record of these components, made on first request.
    static ColorData* cached(int red, int green, int blue, int alpha);

    bool isNull() const { return data_ == nullptr; }
    bool isOwned() const { return owned_; }
    const ColorData* data() const { return data_; }
    const ColorData* operator->() const { return data_; }

    // A null colour gives a default pen and a brush without pattern.
    operator const QPen&() const;
    operator const QBrush&() const;

    Color lighter(int factor) const;
    Color darker(int factor) const;
    // This colour's red, green and blue with alpha (1 - amount) * 255 (not
    // below 0), from the cache.
    Color transparent(float amount) const;

    // Give this handle its own record (a shared one is never changed) and
    // store the colour in it.
    void setColor(const QColor& color);
    void setRgba(int red, int green, int blue, int alpha);

private:
    static Color ownedFrom(const QColor& color);

    ColorData* data_ = nullptr;
    bool owned_ = false;
};

}  // namespace crv::gui
