#include "gui/theme/color.h"

#include <algorithm>
#include <map>

namespace crv::gui {
namespace {

// Records live until the process ends; the map is freed with them.
struct ColorCache {
    std::map<quint32, ColorData*> records;
    ~ColorCache()
    {
        for (auto& entry : records)
            delete entry.second;
    }
};

ColorCache& colorCache()
{
    static ColorCache cache;
    return cache;
}

// The colour in RGB form with every 16-bit component an exact 8-bit value.
QColor rgb8(const QColor& color)
{
    return QColor(color.red(), color.green(), color.blue(), color.alpha());
}

}  // namespace

ColorData::ColorData(const QColor& c) : color(c), pen(c), brush(c, Qt::SolidPattern) {}

Color::Color(int red, int green, int blue, int alpha) : data_(cached(red, green, blue, alpha)) {}

Color::Color(quint32 argb)
    : data_(cached(int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff),
                   int(argb >> 24)))
{
}

Color::Color(const QColor& color)
    : data_(cached(color.red(), color.green(), color.blue(), color.alpha()))
{
}

Color::Color(Qt::GlobalColor color) : Color(QColor(color)) {}

Color::Color(const Color& other)
    : data_(other.owned_ ? new ColorData(*other.data_) : other.data_), owned_(other.owned_)
{
}

Color& Color::operator=(const Color& other)
{
    if (this == &other)
        return *this;
    if (owned_)
        delete data_;
    owned_ = other.owned_;
    data_ = owned_ ? new ColorData(*other.data_) : other.data_;
    return *this;
}

Color::~Color()
{
    if (owned_)
        delete data_;
}

ColorData* Color::cached(int red, int green, int blue, int alpha)
{
    const quint32 key =
        quint32(red) << 24 | quint32(green) << 16 | quint32(blue) << 8 | quint32(alpha);
    auto& records = colorCache().records;
    const auto found = records.find(key);
    if (found != records.end())
        return found->second;
    ColorData* record = new ColorData(QColor(red, green, blue, alpha));
    records.emplace(key, record);
    return record;
}

Color::operator const QPen&() const
{
    static const QPen nullPen;
    return data_ ? data_->pen : nullPen;
}

Color::operator const QBrush&() const
{
    static const QBrush nullBrush;
    return data_ ? data_->brush : nullBrush;
}

Color Color::ownedFrom(const QColor& color)
{
    Color result;
    result.setColor(color);
    return result;
}

Color Color::lighter(int factor) const
{
    return data_ ? ownedFrom(data_->color.lighter(factor)) : Color();
}

Color Color::darker(int factor) const
{
    return data_ ? ownedFrom(data_->color.darker(factor)) : Color();
}

Color Color::transparent(float amount) const
{
    if (!data_)
        return Color();
    const int alpha = int(std::max(0.0f, 1.0f - amount) * 255.0f);
    const QColor& c = data_->color;
    return Color(c.red(), c.green(), c.blue(), alpha);
}

void Color::setColor(const QColor& color)
{
    const QColor c = rgb8(color);
    if (!owned_) {
        data_ = new ColorData(c);
        owned_ = true;
        return;
    }
    data_->color = c;
    data_->pen = QPen(c);
    data_->brush = QBrush(c, Qt::SolidPattern);
}

void Color::setRgba(int red, int green, int blue, int alpha)
{
    setColor(QColor(red, green, blue, alpha));
}

}  // namespace crv::gui
