#include <QtTest>

#include <QGuiApplication>
#include <QPainter>

#include "gui/theme/color.h"
#include "gui/theme/cornerimages.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"

using crv::gui::Color;
using crv::gui::Font;
using crv::gui::RVPixmap;

namespace {

using Check = void (*)();

// Each case records failures through the QTest macros, which return from the
// case at the first one.

void sharedRecord()
{
    const Color a(0xFF2E7D6Au);
    const Color b(46, 125, 106, 255);
    QVERIFY(!a.isNull());
    QCOMPARE(a.data(), b.data());
    QVERIFY(!a.isOwned());
    QCOMPARE(a->color, QColor(46, 125, 106, 255));
    QCOMPARE(a->color.rgba64().red(), quint16(46 * 257));
    QCOMPARE(a->color.rgba64().alpha(), quint16(0xffff));
    QCOMPARE(a->pen.color(), QColor(46, 125, 106));
    QCOMPARE(a->pen.style(), Qt::SolidLine);
    QCOMPARE(a->brush.style(), Qt::SolidPattern);
    QCOMPARE(a->brush.color(), QColor(46, 125, 106));
    const crv::gui::ColorData* record = a.data();
    {
        const Color copy(a);
        Color assigned;
        assigned = b;
        QCOMPARE(copy.data(), record);
        QCOMPARE(assigned.data(), record);
        QVERIFY(!copy.isOwned());
    }
    // Dropping the copies leaves the record in the cache.
    QCOMPARE(Color::cached(46, 125, 106, 255), record);
    QCOMPARE(Color(QColor(46, 125, 106)).data(), record);
    QCOMPARE(Color(Qt::white).data(), Color(255, 255, 255, 255).data());
}

void lighterIsOwned()
{
    const Color shared(46, 125, 106, 255);
    const Color light = shared.lighter(110);
    QVERIFY(light.isOwned());
    QVERIFY(light.data() != shared.data());
    // In 8-bit form, as every record holds it.
    const QRgb expected = QColor(46, 125, 106).lighter(110).rgba();
    QCOMPARE(light->color.rgba(), expected);
    QCOMPARE(light->color.rgba64().green(), quint16(qGreen(expected) * 257));
    QCOMPARE(light->pen.color().rgba(), expected);
    QCOMPARE(light->brush.color().rgba(), expected);
    const Color copy(light);
    QVERIFY(copy.isOwned());
    QVERIFY(copy.data() != light.data());
    QCOMPARE(copy->color, light->color);
    Color assigned(1, 2, 3, 4);
    assigned = light;
    QVERIFY(assigned.isOwned());
    QVERIFY(assigned.data() != light.data());
    Color& alias = assigned;
    assigned = alias;
    QCOMPARE(assigned->color.rgba(), expected);
    const Color dark = shared.darker(120);
    QVERIFY(dark.isOwned());
    QCOMPARE(dark->color.rgba(), QColor(46, 125, 106).darker(120).rgba());
    QVERIFY(Color().lighter(110).isNull());
    QVERIFY(Color().darker(110).isNull());
}

void setColorLeavesOthers()
{
    const Color other(10, 20, 30, 255);
    Color changed(10, 20, 30, 255);
    QCOMPARE(changed.data(), other.data());
    changed.setColor(QColor(200, 100, 50));
    QVERIFY(changed.isOwned());
    QCOMPARE(changed->color, QColor(200, 100, 50));
    QCOMPARE(changed->pen.color(), QColor(200, 100, 50));
    QCOMPARE(other->color, QColor(10, 20, 30));
    QCOMPARE(Color(10, 20, 30, 255)->color, QColor(10, 20, 30));
    const crv::gui::ColorData* own = changed.data();
    changed.setRgba(1, 2, 3, 4);
    QCOMPARE(changed.data(), own);
    QCOMPARE(changed->color, QColor(1, 2, 3, 4));
    QCOMPARE(changed->brush.color(), QColor(1, 2, 3, 4));
}

void transparentForms()
{
    const Color base(10, 20, 30, 128);
    const Color faded = base.transparent(0.4f);
    QCOMPARE(faded->color, QColor(10, 20, 30, 153));
    QVERIFY(!faded.isOwned());
    QCOMPARE(faded.data(), Color(10, 20, 30, 153).data());
    QCOMPARE(base.transparent(1.5f)->color, QColor(10, 20, 30, 0));
    QCOMPARE(base.transparent(1.0f)->color.alpha(), 0);
    QCOMPARE(base.transparent(0.0f)->color.alpha(), 255);
    QVERIFY(Color().transparent(0.4f).isNull());
}

void nullColorPenAndBrush()
{
    const Color none;
    QVERIFY(none.isNull());
    const QPen& pen = none;
    const QBrush& brush = none;
    QCOMPARE(pen, QPen());
    QCOMPARE(brush.style(), Qt::NoBrush);
    const Color some(1, 2, 3, 255);
    const QPen& somePen = some;
    QCOMPARE(somePen.color(), QColor(1, 2, 3));
}

void boldVariant()
{
    const Font regular(13, 0, 0);
    QVERIFY(!regular.isNull());
    QCOMPARE(regular.size(), 13);
    QCOMPARE(regular.flags(), 0);
    QCOMPARE(regular.family(), 0);
    QCOMPARE(regular->font.pixelSize(), 13);
    QCOMPARE(regular->font.family(), QStringLiteral("Open Sans"));
    const Font bold = regular.bold();
    QCOMPARE(regular.bold().data(), bold.data());
    QVERIFY(bold.data() != regular.data());
    QCOMPARE(bold.flags(), int(Font::Bold));
    QCOMPARE(bold->font.weight(), QFont::Bold);
    QCOMPARE(bold.bold(false).data(), regular.data());
    QCOMPARE(Font(13, Font::Bold, 0).data(), bold.data());
    // Cached fonts with the measurements taken once.
    QCOMPARE(Font(13, 0, 0).data(), regular.data());
    QCOMPARE(regular->height, regular->metrics.height());
    QCOMPARE(regular->ascent, regular->metrics.ascent());
    QCOMPARE(regular->descent, regular->metrics.descent());
    QCOMPARE(regular->spaceWidth, regular->metrics.horizontalAdvance(QLatin1Char(' ')));
    QCOMPARE(regular->ellipsisWidth, 3 * regular->metrics.horizontalAdvance(QLatin1Char('.')));
    QCOMPARE(regular->font.styleStrategy(), QFont::PreferQuality);
    const Font styled = regular.italic().underline();
    QCOMPARE(styled.flags(), int(Font::Italic | Font::Underline));
    QCOMPARE(styled->font.style(), QFont::StyleItalic);
    QVERIFY(styled->font.underline());
    QCOMPARE(styled.withFlag(Font::Italic | Font::Underline, false).data(), regular.data());
    QVERIFY(Font().bold().isNull());
}

void newFamilyName()
{
    const QString name = QStringLiteral("Brivola Test Family");
    const qsizetype before = crv::gui::fontFamilies().size();
    const Font first(12, 0, name);
    QCOMPARE(crv::gui::fontFamilies().size(), before + 1);
    QCOMPARE(crv::gui::fontFamilies().last(), name);
    QCOMPARE(first.family(), int(before));
    const Font second(15, Font::Bold, name);
    QCOMPARE(crv::gui::fontFamilies().size(), before + 1);
    QCOMPARE(second.family(), first.family());
    // Known names map to their indexes.
    QCOMPARE(Font(12, 0, QStringLiteral("Open Sans Semibold")).family(), 1);
    QCOMPARE(Font(12, 0, QStringLiteral("Open Sans")).data(), Font(12, 0, 0).data());
    QCOMPARE(crv::gui::fontFamilies().size(), before + 1);
}

void logicalWidth()
{
    QPixmap source(45, 30);
    source.fill(Qt::red);
    const RVPixmap hi(source, true, 2.0f);
    QCOMPARE(hi.width(), 22);
    QCOMPARE(hi.height(), 15);
    QCOMPARE(hi.rect(), QRect(0, 0, 22, 15));
    QCOMPARE(hi.pixelSize(), QSize(45, 30));
    QCOMPARE(hi.pixmap().devicePixelRatio(), 2.0);
    const RVPixmap plain(source, false, 2.0f);
    QCOMPARE(plain.width(), 45);
    QCOMPARE(plain.pixmap().devicePixelRatio(), 1.0);
    const RVPixmap part = hi.copy(5, 0, 20, 10);
    QCOMPARE(part.pixelSize(), QSize(20, 10));
    QVERIFY(part.isHiDpi());
    QCOMPARE(part.ratio(), 2.0f);
    QCOMPARE(part.width(), 10);
    QCOMPARE(part.pixmap().devicePixelRatio(), 2.0);
    RVPixmap scaled = hi;
    scaled.scaleToWidth(30);
    QCOMPARE(scaled.pixelSize(), QSize(30, 20));
    QCOMPARE(scaled.pixmap().devicePixelRatio(), 2.0);
    const RVPixmap missing(QStringLiteral(":/no/such/file.png"), true, 2.0f);
    QVERIFY(missing.isNull());
    QVERIFY(RVPixmap().isNull());
    QCOMPARE(RVPixmap().ratio(), 1.0f);
}

void colorizedKeepsAlpha()
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(40, 50, 60, 100));
    image.setPixel(2, 0, qRgba(70, 80, 90, 0));
    const RVPixmap source(QPixmap::fromImage(image), true, 2.0f);
    const RVPixmap tinted = source.colorized(Color(200, 150, 100, 255));
    QVERIFY(tinted.isHiDpi());
    QCOMPARE(tinted.ratio(), 2.0f);
    const QImage out = tinted.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(out.pixel(0, 0), qRgba(200, 150, 100, 255));
    // The pixmap keeps its pixels premultiplied: one step of rounding.
    QCOMPARE(qAlpha(out.pixel(1, 0)), 100);
    QVERIFY(qAbs(qRed(out.pixel(1, 0)) - 200) <= 1);
    QVERIFY(qAbs(qGreen(out.pixel(1, 0)) - 150) <= 1);
    QCOMPARE(qAlpha(out.pixel(2, 0)), 0);
}

void cornerFourIsNull()
{
    crv::gui::CornerImages set;
    QVERIFY(!set.isNull());
    QVERIFY(set.image(3) != nullptr);
    QCOMPARE(set.image(4), nullptr);
}

}  // namespace

Q_DECLARE_METATYPE(Check)

class TestValueTypes : public QObject {
    Q_OBJECT

private slots:
    void edgeCases_data()
    {
        QTest::addColumn<Check>("check");
        QTest::newRow("hex and components share one record") << &sharedRecord;
        QTest::newRow("lighter is owned, its copy separate") << &lighterIsOwned;
        QTest::newRow("setColor on a shared handle leaves the others") << &setColorLeavesOthers;
        QTest::newRow("transparent 0.4 and 1.5") << &transparentForms;
        QTest::newRow("null colour pen and brush") << &nullColorPenAndBrush;
        QTest::newRow("bold variant twice is one record") << &boldVariant;
        QTest::newRow("new family name grows the list once") << &newFamilyName;
        QTest::newRow("logical width 22") << &logicalWidth;
        QTest::newRow("colorized keeps alpha") << &colorizedKeepsAlpha;
        QTest::newRow("corner image 4 is null") << &cornerFourIsNull;
    }
    void edgeCases()
    {
        QFETCH(Check, check);
        check();
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestValueTypes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_valuetypes.moc"
