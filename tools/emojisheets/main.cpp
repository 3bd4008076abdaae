// Draws the emoji sprite sheets at build time: every entry of the emoji
// order file, in table order, drawn with one colour emoji font into a cell of
// 72 x 72 pixels, 32 cells a row and 512 a sheet, written as lossless WebP
// files emoji_1.webp, emoji_2.webp, ... Fails when an entry does not shape
// to exactly one glyph of that font, when a cell stays blank, or when a sheet
// does not read back unchanged.
//
// emojisheets --order <emoji-order.txt> --font <font file> --out <folder>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kCell = 72;
constexpr int kColumns = 32;
constexpr int kRowsPerSheet = 16;
constexpr int kPerSheet = kColumns * kRowsPerSheet;

struct Entry {
    int index = 0;
    QString text;
};

void fail(const QString& message)
{
    std::fprintf(stderr, "emojisheets: %s\n", qPrintable(message));
}

// Lines "index<TAB>code points<TAB>text<TAB>selector"; "#" starts a comment.
bool readOrder(const QString& path, QList<Entry>& entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(QStringLiteral("%1: cannot read").arg(path));
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = fields.size() >= 2;
        Entry entry;
        if (ok)
            entry.index = fields.at(0).toInt(&ok);
        if (ok && entry.index != entries.size())
            ok = false;
        for (const QString& point :
             ok ? fields.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList()) {
            const uint code = point.toUInt(&ok, 16);
            if (!ok || code > 0x10FFFF)
                break;
            const char32_t c = char32_t(code);
            entry.text.append(QString::fromUcs4(&c, 1));
        }
        if (!ok || entry.text.isEmpty()) {
            fail(QStringLiteral("%1:%2: malformed line").arg(path).arg(number));
            return false;
        }
        entries.append(entry);
    }
    if (entries.isEmpty()) {
        fail(QStringLiteral("%1: no entries").arg(path));
        return false;
    }
    return true;
}

// The glyphs the text shapes to in the font, without fallback.
int glyphCount(const QString& text, const QFont& font, const QString& family)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.rawFont().familyName() != family)
            return -1;
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return -1;
            ++count;
        }
    }
    return count;
}

bool isBlank(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

bool writeSheet(const QImage& sheet, const QString& path)
{
    QImageWriter writer(path, "webp");
    writer.setQuality(100);  // lossless
    if (!writer.write(sheet)) {
        fail(QStringLiteral("%1: %2").arg(path, writer.errorString()));
        return false;
    }
    QImageReader reader(path, "webp");
    const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage original = sheet.convertToFormat(QImage::Format_ARGB32);
    if (back.size() != original.size()) {
        fail(QStringLiteral("%1: does not read back").arg(path));
        return false;
    }
    for (int y = 0; y < original.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(original.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(back.constScanLine(y));
        for (int x = 0; x < original.width(); ++x) {
            // Fully transparent pixels may come back with other colour bits.
            if (a[x] != b[x] && (qAlpha(a[x]) != 0 || qAlpha(b[x]) != 0)) {
                fail(QStringLiteral("%1: not lossless at %2,%3").arg(path).arg(x).arg(y));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("order"), QStringLiteral("emoji order file"), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("font"), QStringLiteral("colour emoji font"), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("folder")});
    parser.process(app);
    const QString orderPath = parser.value(QStringLiteral("order"));
    const QString fontPath = parser.value(QStringLiteral("font"));
    const QDir out(parser.value(QStringLiteral("out")));
    if (orderPath.isEmpty() || fontPath.isEmpty() || out.path().isEmpty()) {
        fail(QStringLiteral("usage: emojisheets --order <file> --font <file> --out <folder>"));
        return 2;
    }

    QList<Entry> entries;
    if (!readOrder(orderPath, entries))
        return 1;

    const int id = QFontDatabase::addApplicationFont(fontPath);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        fail(QStringLiteral("%1: cannot load the font (install fonts-noto-color-emoji)")
                 .arg(fontPath));
        return 1;
    }
    const QString family = families.first();
    QFont font(family);
    // The font's own bitmap size; the cell is scaled down from it.
    font.setPixelSize(109);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferQuality));
    const QFontMetricsF metrics(font);
    const qreal frame = std::max(metrics.height(), metrics.horizontalAdvance(entries.first().text));
    const int frameSide = int(std::ceil(frame));

    if (!QDir().mkpath(out.path())) {
        fail(QStringLiteral("%1: cannot create").arg(out.path()));
        return 1;
    }
    bool ok = true;
    const int sheets = int((entries.size() + kPerSheet - 1) / kPerSheet);
    for (int s = 0; s < sheets; ++s) {
        const int first = s * kPerSheet;
        const int count = std::min<int>(kPerSheet, int(entries.size()) - first);
        const int rows = (count + kColumns - 1) / kColumns;
        QImage sheet(kColumns * kCell, rows * kCell, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QImage glyph(frameSide, frameSide, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < count; ++i) {
            const Entry& entry = entries.at(first + i);
            if (glyphCount(entry.text, font, family) != 1) {
                fail(QStringLiteral("entry %1 (%2) does not shape to one glyph")
                         .arg(entry.index)
                         .arg(entry.text));
                ok = false;
                continue;
            }
            glyph.fill(Qt::transparent);
            {
                QPainter p(&glyph);
                p.setFont(font);
                const qreal advance = metrics.horizontalAdvance(entry.text);
                const qreal top = (frame - metrics.height()) / 2;
                p.drawText(QPointF((frame - advance) / 2, top + metrics.ascent()), entry.text);
            }
            const QImage cell =
                glyph.scaled(kCell, kCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QPoint at((i % kColumns) * kCell, (i / kColumns) * kCell);
            {
                QPainter p(&sheet);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(at, cell);
            }
            if (isBlank(sheet, QRect(at, QSize(kCell, kCell)))) {
                fail(QStringLiteral("entry %1 (%2) draws a blank cell")
                         .arg(entry.index)
                         .arg(entry.text));
                ok = false;
            }
        }
        if (!ok)
            continue;
        if (!writeSheet(sheet, out.filePath(QStringLiteral("emoji_%1.webp").arg(s + 1))))
            ok = false;
    }
    return ok ? 0 : 1;
}
