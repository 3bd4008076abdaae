#include "gui/text/emoji/sprites.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <array>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "config/appsettings.h"
#include "config/globalconfig.h"

namespace crv::emoji {

namespace {

constexpr int kStreamVersion = 19;

std::array<int, kSizeCount> sizes = {};
struct Sheet {
    gui::RVPixmap pixmap;
    QImage image;  // the pixmap's pixels, shared, for the cell views of draw
    // Cells drawn before, each copied once from its view into memory of its
    // own: a cell's rows lie a whole sheet row apart, so reading them in
    // place costs far more than the drawing.
    std::vector<QImage> cells;
};
using Store = std::array<std::array<Sheet, kSheetCount>, kSizeCount>;
// Made by the first load (pixmaps need the application) and kept until the
// process ends.
Store* store = nullptr;
QList<const One*> recent;
QList<qint16> counts;

// The sheet and size that hold an emoji, or null.
Sheet* sheetFor(const One* emoji, int sizeIndex, int& size)
{
    if (!emoji || sizeIndex < 0 || sizeIndex >= kSizeCount || emoji->index < 0)
        return nullptr;
    const int sheetIndex = emoji->index / kPerSheet;
    size = sizes[size_t(sizeIndex)];
    if (sheetIndex >= kSheetCount || size <= 0)
        return nullptr;
    if (!store)
        return nullptr;
    Sheet& sheet = (*store)[size_t(sizeIndex)][size_t(sheetIndex)];
    return sheet.pixmap.isNull() ? nullptr : &sheet;
}

QPoint cellOrigin(const One* emoji, int size)
{
    return QPoint((emoji->index % kSheetColumns) * size,
                  ((emoji->index / kSheetColumns) % kSheetRows) * size);
}

void setDefaultRecent()
{
    const QList<const One*>& first = categoryList(0);
    recent = first.mid(0, kRecentCount);
    counts = QList<qint16>(recent.size(), 0);
}

}  // namespace

void loadSprites(int size0, int size1, int size2, int size3)
{
    if (size0 == 0 || size2 == 0)
        return;
    initTable();
    const bool hiDpi = config::isHiDpi();
    const float ratio = hiDpi ? config::devicePixelRatio() : 1.0f;
    const std::array<int, kSizeCount> wanted = {size0, size1, size2, size3};
    if (!store)
        store = new Store;
    for (auto& row : *store)
        row.fill(Sheet());
    // Decoding takes nearly all of the load: the sheets are decoded side by
    // side, then made into pixmaps here as QPixmap's own file load does.
    std::array<QImage, kSheetCount> decoded;
    {
        std::vector<std::thread> decoders;
        decoders.reserve(kSheetCount);
        for (int n = 1; n <= kSheetCount; ++n) {
            const auto decode = [&decoded, n] {
                decoded[size_t(n - 1)] =
                    QImageReader(QStringLiteral(":/images/emoji_%1.webp").arg(n), "WEBP").read();
            };
            try {
                decoders.emplace_back(decode);
            } catch (const std::system_error&) {
                decode();  // no thread to be had: here, in turn
            }
        }
        for (std::thread& decoder : decoders)
            decoder.join();
    }
    for (int n = 1; n <= kSheetCount; ++n) {
        const QPixmap sheet = QPixmap::fromImage(std::move(decoded[size_t(n - 1)]));
        if (sheet.isNull())
            continue;
        const int cell = sheet.width() / kSheetColumns;
        sizes = wanted;
        for (int k = 0; k < kSizeCount; ++k) {
            const int size = wanted[size_t(k)];
            Sheet& entry = (*store)[size_t(k)][size_t(n - 1)];
            entry.pixmap = cell == size
                               ? gui::RVPixmap(sheet, hiDpi, ratio)
                               : gui::RVPixmap(sheet.scaledToWidth(kSheetColumns * size,
                                                                   Qt::SmoothTransformation),
                                               hiDpi, ratio);
            entry.image = entry.pixmap.pixmap().toImage();
        }
    }
    loadRecent(config::appSettings().recentEmoji());
}

void draw(QPainter* painter, const One* emoji, int x, int y, int sizeIndex)
{
    int size = 0;
    Sheet* sheet = sheetFor(emoji, sizeIndex, size);
    if (!sheet || !painter)
        return;
    const size_t cell = size_t(emoji->index % kPerSheet);
    if (cell < sheet->cells.size() && !sheet->cells[cell].isNull()) {
        painter->drawImage(QPoint(x, y), sheet->cells[cell]);
        return;
    }
    // The view below reads the sheet's pixels in place.
    const QImage& image = sheet->image;
    const int bytesPerPixel = image.depth() / 8;
    const QPoint origin = cellOrigin(emoji, size);
    if (bytesPerPixel < 1 || origin.x() + size > image.width() ||
        origin.y() + size > image.height())
        return;
    const uchar* bits = image.constBits() + qsizetype(origin.y()) * image.bytesPerLine() +
                        qsizetype(origin.x()) * bytesPerPixel;
    QImage view(bits, size, size, image.bytesPerLine(), image.format());
    if (sheet->pixmap.isHiDpi())
        view.setDevicePixelRatio(sheet->pixmap.ratio());
    if (sheet->cells.empty())
        sheet->cells.resize(size_t(kPerSheet));
    QImage& copy = sheet->cells[cell];
    copy = view.copy();
    painter->drawImage(QPoint(x, y), copy);
}

gui::RVPixmap pixmap(const One* emoji, int sizeIndex)
{
    int size = 0;
    const Sheet* sheet = sheetFor(emoji, sizeIndex, size);
    if (!sheet)
        return gui::RVPixmap();
    const QPoint origin = cellOrigin(emoji, size);
    return sheet->pixmap.copy(origin.x(), origin.y(), size, size);
}

const gui::RVPixmap& sheet(int sizeIndex, int sheetIndex)
{
    static const gui::RVPixmap none;
    if (!store || sizeIndex < 0 || sizeIndex >= kSizeCount || sheetIndex < 0 ||
        sheetIndex >= kSheetCount)
        return none;
    return (*store)[size_t(sizeIndex)][size_t(sheetIndex)].pixmap;
}

int spriteSize(int sizeIndex)
{
    return sizeIndex >= 0 && sizeIndex < kSizeCount ? sizes[size_t(sizeIndex)] : 0;
}

const QList<const One*>* recentOrCategory(int category)
{
    if (category == -1)
        return &recent;
    return &categoryList(category);
}

const QList<qint16>& recentCounts()
{
    return counts;
}

void addRecent(const One* emoji)
{
    if (!emoji)
        return;
    bool found = false;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent.at(i) == emoji) {
            // The stored count is 16-bit: a wrap would send the most used
            // emoji to the end of the list.
            if (counts.at(i) < std::numeric_limits<qint16>::max())
                ++counts[i];
            found = true;
        }
    }
    if (found)
        return;
    // The least used entry goes; a list not loaded yet only grows.
    if (!recent.isEmpty()) {
        recent.removeLast();
        counts.removeLast();
    }
    recent.append(emoji);
    counts.append(1);
}

void sortRecent()
{
    for (qsizetype k = recent.size() - 1; k > 0; --k) {
        if (counts.at(k - 1) < counts.at(k)) {
            recent.swapItemsAt(k - 1, k);
            counts.swapItemsAt(k - 1, k);
        }
    }
}

QByteArray serializeRecent()
{
    sortRecent();
    QByteArray data;
    QDataStream stream(&data, QIODevice::ReadWrite);
    stream.setVersion(kStreamVersion);
    stream << qint64(recent.size());
    for (qsizetype i = 0; i < recent.size(); ++i)
        stream << qint32(recent.at(i)->index) << qint16(counts.at(i));
    return data;
}

void loadRecent(const QByteArray& data)
{
    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    qint64 count = 0;
    stream >> count;
    QList<const One*> list;
    QList<qint16> uses;
    // A damaged count ends at the data's end; more than 42 entries are never
    // taken.
    for (qint64 i = 0; stream.status() == QDataStream::Ok && i < count; ++i) {
        qint32 index = 0;
        qint16 uses16 = 0;
        stream >> index >> uses16;
        if (stream.status() != QDataStream::Ok)
            break;
        if (const One* emoji = byIndex(index)) {
            list.append(emoji);
            uses.append(uses16);
            if (list.size() > kRecentCount)
                break;
        }
    }
    if (list.size() == kRecentCount) {
        recent = list;
        counts = uses;
    } else {
        setDefaultRecent();
    }
}

}  // namespace crv::emoji
