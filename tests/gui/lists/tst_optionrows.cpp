// The rows of the option lists: check-box rows, call device rows over the
// device model, and country rows over a sorted list of countries with the
// flag pictures of the emoji sheets.

#include "gui/lists/checkboxdelegate.h"
#include "gui/lists/countrycodedelegate.h"
#include "gui/lists/modelphonedevices.h"
#include "gui/lists/phonedevicedelegate.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/paintrecorder.h"

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cmath>
#include <memory>

using crv::ModelPhoneDevices;
using crv::calls::PhoneDevice;
using painttest::paintItem;
using painttest::PaintRecorder;
using painttest::PixmapRecord;
using painttest::rightEdge;
using painttest::ShapeRecord;
using painttest::TextRecord;
namespace icons = crv::gui::icons;

namespace {

constexpr int kWidth = 300;
constexpr int kWait = 5000;

const crv::gui::Style& st()
{
    return crv::gui::style;
}

QList<QRectF> checkTargets(const PaintRecorder& recorder)
{
    QList<QRectF> out;
    for (const PixmapRecord& record :
         recorder.pixmapsWithKey(st().pixmap(icons::kListCheck)->pixmap().cacheKey()))
        out.append(record.target);
    return out;
}

QStyle::State stateOf(bool selected, bool hovered)
{
    QStyle::State state = QStyle::State_Enabled;
    if (selected)
        state |= QStyle::State_Selected;
    if (hovered)
        state |= QStyle::State_MouseOver;
    return state;
}

QList<PhoneDevice> speakers(int count)
{
    QList<PhoneDevice> out;
    for (int i = 0; i < count; ++i)
        out.append(PhoneDevice{crv::calls::AudioPlayback, QStringLiteral("id-%1").arg(i),
                               QStringLiteral("Speaker %1").arg(i)});
    return out;
}

// Countries as the countries list hands them out: roles 257 to 259.
QStandardItem* country(const QString& name, const QString& iso, const QString& dial)
{
    auto* item = new QStandardItem;
    item->setData(name, 257);
    item->setData(iso, 258);
    item->setData(dial, 259);
    return item;
}

// The hover fill at the right end of each row.
QList<bool> hoveredRows(QListView& view)
{
    QList<bool> out;
    const QColor hover(0xe8, 0xed, 0xf2);
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QRect r = view.visualRect(view.model()->index(row, 0));
        out.append(guitest::pixelAt(view.viewport(), QPoint(r.right() - 1, r.center().y())) ==
                   hover);
    }
    return out;
}

// Shows the view, hovers `row` and waits until only that row is filled.
bool hoverRow(QListView& view, int row)
{
    view.setMouseTracking(true);
    view.viewport()->setAttribute(Qt::WA_Hover);
    if (!guitest::showAndExpose(&view))
        return false;
    guitest::sendLeave(view.viewport());
    QList<bool> expected(view.model()->rowCount(), false);
    if (hoveredRows(view) != expected)
        return false;
    QTest::mouseMove(view.viewport(), view.visualRect(view.model()->index(row, 0)).center());
    expected[row] = true;
    return QTest::qWaitFor([&] { return hoveredRows(view) == expected; }, kWait);
}

}  // namespace

class TestOptionRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void checkboxRows_data();
    void checkboxRows();
    void checkboxOnListView();

    void deviceModel();
    void deviceResetClearsSelection();
    void deviceRows_data();
    void deviceRows();
    void deviceOnListView();

    void countryRows_data();
    void countryRows();
    void countryOnListView();
};

void TestOptionRows::initTestCase()
{
    crv::emoji::loadSprites(st().emojiSizes.normal.pixel, st().emojiSizes.large.pixel,
                            st().emojiSizes.picker.pixelSize, st().emojiSizes.small.pixel);
    QVERIFY(crv::emoji::flagForCountry("AW"));
    QVERIFY(!crv::emoji::pixmap(crv::emoji::flagForCountry("AW"), 2).isNull());
}

void TestOptionRows::checkboxRows_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::newRow("plain") << false << false;
    QTest::newRow("selected") << true << false;
    QTest::newRow("hovered") << false << true;
    QTest::newRow("selected and hovered") << true << true;
}

void TestOptionRows::checkboxRows()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QStandardItemModel model;
    const QString longText = QStringLiteral("Use the relay candidates only ").repeated(4);
    model.appendRow(new QStandardItem(longText));
    crv::gui::CheckboxDelegate delegate(nullptr);
    const int height = delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height();
    QCOMPARE(height, st().px30);
    QCOMPARE(height, guitest::guiScaleIndex() == 4 ? 60 : 30);
    const QRect rect(0, height, kWidth, height);
    const QStyle::State state = stateOf(selected, hovered);
    auto rec = paintItem(delegate, model.index(0, 0), rect, state);

    QCOMPARE(rec->shapesAt(ShapeRecord::Rect, rect).size(), int(hovered));
    if (hovered)
        QCOMPARE(rec->shapesAt(ShapeRecord::Rect, rect).first().brush, QColor(0xe8, 0xed, 0xf2));
    const crv::gui::RVPixmap* check = st().pixmap(icons::kListCheck);
    const int x = st().px10;
    const int y = rect.top() + (rect.bottom() - rect.top() - (check->height() - 1)) / 2;
    QCOMPARE(checkTargets(*rec), selected
                                     ? QList<QRectF>{QRectF(x, y, check->width(), check->height())}
                                     : QList<QRectF>());
    // The text keeps its place and ends in an ellipsis before the inset.
    QCOMPARE(rec->texts.size(), 1);
    const TextRecord& text = rec->texts.first();
    QCOMPARE(text.baseline.x(), qreal(x + check->width() + st().px10));
    QVERIFY(text.text.endsWith(QChar(0x2026)));
    QVERIFY(rightEdge(text) <= kWidth - st().px10 + 0.5);
    QCOMPARE(text.color, QColor(Qt::black));
    QCOMPARE(text.font.pixelSize(), crv::gui::scaled(14, st().scale));
}

void TestOptionRows::checkboxOnListView()
{
    QStandardItemModel model;
    for (const char* text : {"UDP", "TCP", "Relay"})
        model.appendRow(new QStandardItem(QString::fromLatin1(text)));
    QListView view;
    view.setItemDelegate(new crv::gui::CheckboxDelegate(&view));
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
    view.resize(kWidth, 4 * st().px30);
    QVERIFY(hoverRow(view, 1));
    QVERIFY(!guitest::saveScreenshot(&view, "checkbox-rows").isEmpty());
}

void TestOptionRows::deviceModel()
{
    ModelPhoneDevices model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setDevices(speakers(3));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.rowCount(model.index(0, 0)), 3);
    const QModelIndex second = model.index(1, 0);
    QCOMPARE(second.data(Qt::DisplayRole).toString(), QStringLiteral("Speaker 1"));
    QCOMPARE(second.data(257).toString(), QStringLiteral("Speaker 1"));
    QCOMPARE(second.data(256).toString(), QStringLiteral("id-1"));
    QVERIFY(!second.data(258).isValid());
    QVERIFY(!second.data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(3, 0).data(256).isValid());
    QVERIFY(!model.data(model.index(-1, 0), 256).isValid());
    model.setDevices({});
    QCOMPARE(model.rowCount(), 0);
}

void TestOptionRows::deviceResetClearsSelection()
{
    ModelPhoneDevices model(nullptr);
    model.setDevices(speakers(2));
    QListView view;
    view.setModel(&model);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    view.setCurrentIndex(model.index(1, 0));
    QVERIFY(view.selectionModel()->hasSelection());
    model.setDevices(speakers(3));
    QCOMPARE(resets, 1);
    QVERIFY(!view.selectionModel()->hasSelection());
    QVERIFY(!view.currentIndex().isValid());
    QCOMPARE(model.rowCount(), 3);
}

void TestOptionRows::deviceRows_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::newRow("plain") << false << false;
    QTest::newRow("selected") << true << false;
    QTest::newRow("hovered") << false << true;
}

void TestOptionRows::deviceRows()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    ModelPhoneDevices model(nullptr);
    const QString longName = QStringLiteral("Built-in Audio Analog Stereo Headphones ").repeated(3);
    model.setDevices({PhoneDevice{crv::calls::AudioPlayback, QStringLiteral("hw:0"), longName}});
    crv::gui::PhoneDeviceDelegate delegate(nullptr);
    const int height = delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height();
    QCOMPARE(height, crv::gui::scaled(30, st().scale));
    const QRect rect(0, 0, kWidth, height);
    const QStyle::State state = stateOf(selected, hovered);
    auto rec = paintItem(delegate, model.index(0, 0), rect, state);
    QCOMPARE(rec->shapesAt(ShapeRecord::Rect, rect).size(), int(hovered));
    const crv::gui::RVPixmap* check = st().pixmap(icons::kListCheck);
    QCOMPARE(checkTargets(*rec),
             selected ? QList<QRectF>{QRectF(st().px6, (height - check->height()) / 2,
                                             check->width(), check->height())}
                      : QList<QRectF>());
    QCOMPARE(rec->texts.size(), 1);
    const TextRecord& text = rec->texts.first();
    QCOMPARE(text.baseline.x(), qreal(st().px6 + check->width() + st().px10));
    QVERIFY(text.text.endsWith(QChar(0x2026)));
    QVERIFY(rightEdge(text) <= kWidth - st().px6 + 0.5);
    QCOMPARE(text.color, QColor(0x20, 0x20, 0x20));
    QCOMPARE(text.font.pixelSize(), crv::gui::scaled(13, st().scale));
}

void TestOptionRows::deviceOnListView()
{
    ModelPhoneDevices model(nullptr);
    model.setDevices(speakers(3));
    QListView view;
    view.setItemDelegate(new crv::gui::PhoneDeviceDelegate(&view));
    view.setModel(&model);
    view.setCurrentIndex(model.index(2, 0));
    view.resize(kWidth, 4 * st().px30);
    QVERIFY(hoverRow(view, 0));
    QVERIFY(!guitest::saveScreenshot(&view, "device-rows").isEmpty());
}

void TestOptionRows::countryRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("flag");
    QTest::newRow("digits get a plus") << "Aruba"
                                       << "aw"
                                       << "297"
                                       << "+297" << true;
    QTest::newRow("a plus stays") << "Canada"
                                  << "CA"
                                  << "+1"
                                  << "+1" << true;
    QTest::newRow("no code") << "Antarctica"
                             << "AQ"
                             << ""
                             << "" << true;
    QTest::newRow("no flag") << "Nowhere"
                             << "XX"
                             << "999"
                             << "+999" << false;
    QTest::newRow("long name") << QString("Saint Vincent and the Grenadines ").repeated(3) << "VC"
                               << "1784"
                               << "+1784" << true;
}

void TestOptionRows::countryRows()
{
    QFETCH(QString, name);
    QFETCH(QString, iso);
    QFETCH(QString, dial);
    QFETCH(QString, shown);
    QFETCH(bool, flag);
    QStandardItemModel countries;
    countries.appendRow(country(name, iso, dial));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&countries);
    proxy.setSortRole(257);
    proxy.setFilterRole(257);
    crv::gui::CountryCodeDelegate delegate(nullptr);
    const QModelIndex index = proxy.index(0, 0);
    const int height = delegate.sizeHint(QStyleOptionViewItem(), index).height();
    QCOMPARE(height, st().px30);
    const QRect rect(0, height, kWidth, height);
    // Selection changes nothing.
    auto rec = paintItem(delegate, index, rect, QStyle::State_Enabled | QStyle::State_Selected);
    QVERIFY(rec->shapes.isEmpty());
    const int a = st().px5;
    const QRect content(QPoint(a, rect.top() + a),
                        QPoint(rect.right() - st().px10, rect.bottom() - a));
    const int f = st().emojiSizes.picker.size;
    const QList<int> flagSizes{27, 36, 45, 56};
    QCOMPARE(f, flagSizes.at(guitest::guiScaleIndex() - 1));

    // The flag at the content's corner; nothing without one.
    if (flag) {
        const crv::emoji::One* one = crv::emoji::flagForCountry(iso);
        QVERIFY(one);
        QCOMPARE(rec->pixmaps.size(), 1);
        QCOMPARE(rec->pixmaps.first().target, QRectF(content.topLeft(), QSizeF(f, f)));
        QCOMPARE(rec->pixmaps.first().pixmap.toImage(),
                 crv::emoji::pixmap(one, 2).pixmap().toImage());
    } else {
        QVERIFY(!crv::emoji::flagForCountry(iso));
        QVERIFY(rec->pixmaps.isEmpty());
    }
    const crv::gui::Font& font = st().fontRegular14F;
    const int w = QFontMetrics(font->font).horizontalAdvance(shown);
    const TextRecord* nameText = nullptr;
    const TextRecord* dialText = nullptr;
    for (const TextRecord& text : rec->texts) {
        if (text.color == QColor(0x68, 0x68, 0x68))
            nameText = &text;
        else if (text.color == QColor(Qt::black))
            dialText = &text;
    }
    QVERIFY(nameText);
    // The name keeps its column after the flag and stops before the code.
    QCOMPARE(nameText->baseline.x(), qreal(content.left() + f + st().px4));
    QVERIFY(rightEdge(*nameText) <= content.right() - w + 1 + 0.5);
    QCOMPARE(nameText->text,
             QFontMetrics(font->font)
                 .elidedText(name, Qt::ElideRight,
                             content.right() - w - (content.left() + f + st().px4) + 1));
    QCOMPARE(nameText->font.pixelSize(), crv::gui::scaled(14, st().scale));
    if (shown.isEmpty()) {
        QVERIFY(!dialText);
    } else {
        QVERIFY(dialText);
        QCOMPARE(dialText->text, shown);
        QVERIFY(std::abs(rightEdge(*dialText) - (content.right() + 1)) < 1.0);
    }
}

void TestOptionRows::countryOnListView()
{
    QStandardItemModel countries;
    countries.appendRow(country("Canada", "CA", "1"));
    countries.appendRow(country("Aruba", "AW", "297"));
    countries.appendRow(country("Belgium", "BE", "32"));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&countries);
    proxy.setSortRole(257);
    proxy.setFilterRole(257);
    proxy.sort(0);
    QCOMPARE(proxy.index(0, 0).data(257).toString(), QStringLiteral("Aruba"));
    QListView view;
    view.setItemDelegate(new crv::gui::CountryCodeDelegate(&view));
    view.setModel(&proxy);
    view.resize(kWidth, 4 * st().px30);
    QVERIFY(hoverRow(view, 1));
    QVERIFY(!guitest::saveScreenshot(&view, "country-rows").isEmpty());
}

BRIVOLA_GUI_TEST_MAIN(TestOptionRows)

#include "tst_optionrows.moc"
