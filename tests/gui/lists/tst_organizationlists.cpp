// The organisation lists of a signed-in account: the account's rows, the
// server search section with its separator, the picker and sign-in proxies,
// and the rows, tiles and category rows painted from them.

#include "orgrig.h"

#include "app/core/textutils.h"
#include "base/model/organization.h"
#include "gui/lists/modelorganizations.h"
#include "gui/lists/organizationdelegates.h"
#include "gui/lists/orgcategories.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/gui/support/paintrecorder.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using crv::ModelOrganizations;
using crv::ModelOrganizationsSearch;
using crv::ModelProxyOganizations;
using crv::OrganizationsComparator;
using crv::base::RVOrganization;
using orgrig::column;
using orgrig::kWait;
using orgrig::organizationsPage;
using painttest::PaintRecorder;
using painttest::ShapeRecord;

namespace {

constexpr quint32 kSearch = tl::organization::TLPSearchOrganizations::kTypeId;

const crv::gui::Style& st()
{
    return crv::gui::style;
}

QColor color(const crv::gui::Color& c)
{
    return c->color;
}

QList<int> ids(const QAbstractItemModel& model)
{
    QList<int> out;
    for (const QVariant& value : column(model, ModelOrganizations::IdRole))
        out.append(value.isValid() ? value.toInt() : -1);
    return out;
}

// The proxy row of an organisation id; invalid when not shown.
QModelIndex rowOf(const QAbstractItemModel& model, int id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data(ModelOrganizations::IdRole) == QVariant(id))
            return index;
    }
    return QModelIndex();
}

// The paths (rounded rectangles, badges) filled with `brush`.
QList<ShapeRecord> pathsFilled(const PaintRecorder& recorder, const QColor& brush)
{
    QList<ShapeRecord> out;
    for (const ShapeRecord& shape : recorder.shapes) {
        if (shape.kind == ShapeRecord::Path && shape.brush == brush)
            out.append(shape);
    }
    return out;
}

}  // namespace

class TestOrganizationLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    void init() { QVERIFY(rig_.begin()); }
    void cleanup() { rig_.end(); }

    void noOrganizationsGiveNoRows();
    void accountRowsAndRoles();
    void firstPageInOneInsertion();
    void emptyPages_data();
    void emptyPages();
    void failedPageKeepsResults();
    void separatorAndProxies();
    void namesInEitherForm_data();
    void namesInEitherForm();
    void comparatorOrder_data();
    void comparatorOrder();
    void tiesGoToTheLargerId();
    void leavingMovesBehindRegistered();
    void sameTextInOtherCaseStartsNoSearch();
    void unlistedChangesIgnored();
    void nameColours_data();
    void nameColours();
    void rowGeometryAndSeparator();
    void badges_data();
    void badges();
    void tileBackgroundAndBadgeBorder_data();
    void tileBackgroundAndBadgeBorder();
    void categories();
    void categoryRows_data();
    void categoryRows();
    void screenshots();

private:
    // The account's rows, then found 20 and 21 under the separator.
    void fillSearch(ModelOrganizationsSearch& model);

    orgrig::OrgRig rig_;
};

void TestOrganizationLists::fillSearch(ModelOrganizationsSearch& model)
{
    rig_.answers->queue(kSearch, organizationsPage({20, 21}, false));
    model.search(QStringLiteral("Found"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 6, kWait);
}

void TestOrganizationLists::noOrganizationsGiveNoRows()
{
    crv::base::PersistentAccount empty;
    ModelOrganizationsSearch model(&empty, nullptr);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 0);
    ModelProxyOganizations proxy(&model, true, nullptr);
    rig_.watch(&proxy);
    QCOMPARE(proxy.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data(ModelOrganizations::SeparatorRole).isValid());
}

void TestOrganizationLists::accountRowsAndRoles()
{
    crv::base::Context* context = rig_.context(3);
    context->model()->setUnreadCount(0, 4);
    context->model()->setUnreadCount(1, 2);
    context->model()->setUnreadCount(2, 1);
    rig_.appManager->activateContext(7, PeerId(), false);
    QCOMPARE(crv::base::Context::current(), rig_.context(7));

    ModelOrganizations model(rig_.account(), nullptr);
    rig_.watch(&model);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9}));
    QCOMPARE(column(model, ModelOrganizations::NameRole),
             (QVariantList{"Org 3", "Org 7", "Org 9"}));
    QCOMPARE(column(model, ModelOrganizations::UnreadCountRole), (QVariantList{7, 0, 0}));
    QCOMPARE(column(model, ModelOrganizations::CurrentRole), (QVariantList{false, true, false}));
    QCOMPARE(column(model, ModelOrganizations::SeparatorRole), (QVariantList{false, false, false}));
    QCOMPARE(column(model, ModelOrganizations::SearchResultRole),
             (QVariantList{false, false, false}));
    const QModelIndex first = model.index(0, 0);
    QCOMPARE(static_cast<RVOrganization*>(
                 first.data(ModelOrganizations::OrganizationRole).value<void*>()),
             rig_.account()->organization(3).data());
    QCOMPARE(OrganizationsComparator::fromVariant(first.data(ModelOrganizations::SortRole)),
             OrganizationsComparator(3, QStringLiteral("Org 3"), 3, false));
    QCOMPARE(
        OrganizationsComparator::fromVariant(model.index(2, 0).data(ModelOrganizations::SortRole)),
        OrganizationsComparator(9, QStringLiteral("Org 9"), 2, false));
    QVERIFY(!first.data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(3, 0).data(ModelOrganizations::IdRole).isValid());
    QCOMPARE(QMetaType::fromName("crv::OrganizationsComparator"),
             QMetaType::fromType<OrganizationsComparator>());

    // The count is read at each call.
    context->model()->setUnreadCount(2, 11);
    QCOMPARE(first.data(ModelOrganizations::UnreadCountRole).toInt(), 17);

    // A new organisation of the account is appended.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    rig_.account()->addOrganization(orgrig::organization(5, QStringLiteral("Later"), 2));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9, 5}));
}

void TestOrganizationLists::firstPageInOneInsertion()
{
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    rig_.watch(&model);
    // The account's own 3 is dropped from the page but counts for the offset.
    rig_.answers->queue(kSearch, organizationsPage({3, 20, 21}, true));
    rig_.answers->queue(kSearch, organizationsPage({22}, false));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.search(QStringLiteral("Org"));
    // The model tester asks for the next page as a view at the end does.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 7, kWait);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QCOMPARE(inserted.first().at(2).toInt(), 5);
    QCOMPARE(inserted.last().at(1).toInt(), 6);
    QCOMPARE(inserted.last().at(2).toInt(), 6);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9, -1, 20, 21, 22}));
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QCOMPARE(rig_.answers->requestsText(kSearch), QStringLiteral("Org 0/5, Org 3/5"));

    const QModelIndex separator = model.index(3, 0);
    QCOMPARE(separator.data(ModelOrganizations::SeparatorRole), QVariant(true));
    QCOMPARE(separator.data(ModelOrganizations::SearchResultRole), QVariant(true));
    QCOMPARE(OrganizationsComparator::fromVariant(separator.data(ModelOrganizations::SortRole)),
             OrganizationsComparator(0, QString(), 0, true));
    for (int role : {256, 257, 258, 260, 261})
        QVERIFY(!separator.data(role).isValid());
    const QModelIndex found = model.index(4, 0);
    QCOMPARE(found.data(ModelOrganizations::NameRole), QVariant("Found 20"));
    QVERIFY(!found.data(ModelOrganizations::UnreadCountRole).isValid());
    QCOMPARE(found.data(ModelOrganizations::SearchResultRole), QVariant(true));
    QCOMPARE(found.data(ModelOrganizations::SeparatorRole), QVariant(false));
    QCOMPARE(OrganizationsComparator::fromVariant(found.data(ModelOrganizations::SortRole)),
             OrganizationsComparator(20, QStringLiteral("Found 20"), 1, true));

    // A new query empties the results before its first page.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.search(QStringLiteral("Other"));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9}));
}

void TestOrganizationLists::emptyPages_data()
{
    QTest::addColumn<bool>("more");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("requests");
    QTest::newRow("more to come: the next page at once")
        << true << QList<int>{3, 7, 9, -1, 30} << QStringLiteral("Org 0/5, Org 1/5");
    QTest::newRow("nothing more: unchanged")
        << false << QList<int>{3, 7, 9} << QStringLiteral("Org 0/5");
}

void TestOrganizationLists::emptyPages()
{
    QFETCH(bool, more);
    QFETCH(QList<int>, rows);
    QFETCH(QString, requests);
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    rig_.watch(&model);
    // 7 is the account's own: the page comes back empty.
    rig_.answers->queue(kSearch, organizationsPage({7}, more));
    rig_.answers->queue(kSearch, organizationsPage({30}, false));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.search(QStringLiteral("Org"));
    QTRY_VERIFY_WITH_TIMEOUT(model.searcher().isFinished(), kWait);
    QCOMPARE(ids(model), rows);
    QCOMPARE(inserted.size(), more ? 1 : 0);
    QCOMPARE(rig_.answers->requestsText(kSearch), requests);
}

void TestOrganizationLists::failedPageKeepsResults()
{
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    rig_.watch(&model);
    rig_.answers->queue(kSearch, organizationsPage({20}, true));
    rig_.answers->queue(kSearch, tl::TL_errorNotFound(), true);
    testsupport::LogRecorder log;
    model.search(QStringLiteral("Org"));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 5, kWait);
    model.fetchMore(QModelIndex());
    QTRY_VERIFY_WITH_TIMEOUT(!model.canFetchMore(QModelIndex()), kWait);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9, -1, 20}));
    QCOMPARE(log.count(QStringLiteral("search::organizations")), 1);
}

void TestOrganizationLists::separatorAndProxies()
{
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    rig_.watch(&model);
    ModelProxyOganizations picker(&model, true, nullptr);
    ModelProxyOganizations signIn(&model, false, nullptr);
    rig_.watch(&picker);
    rig_.watch(&signIn);
    fillSearch(model);

    const Qt::ItemFlags separatorFlags = model.flags(model.index(3, 0));
    QVERIFY(!(separatorFlags & Qt::ItemIsSelectable));
    QVERIFY(!(separatorFlags & Qt::ItemIsEnabled));
    QVERIFY(model.flags(model.index(4, 0)) & Qt::ItemIsSelectable);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEnabled);

    QCOMPARE(ids(picker), (QList<int>{3, 7, 9, -1, 20, 21}));
    QCOMPARE(ids(signIn), (QList<int>{3, 7, 9, 20, 21}));

    // The text filter reaches the account's rows only, ignoring case.
    picker.setFilterFixedString(QStringLiteral("org 7"));
    signIn.setFilterFixedString(QStringLiteral("ORG 7"));
    QCOMPARE(ids(picker), (QList<int>{7, -1, 20, 21}));
    QCOMPARE(ids(signIn), (QList<int>{7, 20, 21}));
    picker.setFilterFixedString(QStringLiteral("nothing"));
    QCOMPARE(ids(picker), (QList<int>{-1, 20, 21}));
}

void TestOrganizationLists::namesInEitherForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    const QString decomposed = QString::fromUtf8("Cafe\u0301 Co");
    QTest::newRow("two characters, typed as one")
        << decomposed << QString::fromUtf8("\u00c9 C") << true;
    QTest::newRow("one character, typed as two")
        << QString::fromUtf8("Caf\u00e9 Co") << QString::fromUtf8("cafe\u0301") << true;
    QTest::newRow("the mark still counts") << decomposed << QStringLiteral("cafe c") << false;
}

// A letter with its mark is found whether the organisation's name or the
// typed text holds it as one character or as two.
void TestOrganizationLists::namesInEitherForm()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    rig_.account()->addOrganization(orgrig::organization(5, name, 2));
    ModelOrganizations model(rig_.account(), nullptr);
    rig_.watch(&model);
    ModelProxyOganizations proxy(&model, false, nullptr);
    rig_.watch(&proxy);
    proxy.setFilterFixedString(typed);
    QCOMPARE(ids(proxy), found ? QList<int>{5} : QList<int>());
}

void TestOrganizationLists::comparatorOrder_data()
{
    QTest::addColumn<OrganizationsComparator>("a");
    QTest::addColumn<OrganizationsComparator>("b");
    QTest::addColumn<bool>("less");
    using C = OrganizationsComparator;
    QTest::newRow("own before found") << C(9, "z", 0, false) << C(1, "a", 3, true) << true;
    QTest::newRow("separator heads the found") << C(0, "", 0, true) << C(1, "a", 3, true) << true;
    QTest::newRow("found after the separator") << C(1, "a", 3, true) << C(0, "", 0, true) << false;
    QTest::newRow("registered before invited")
        << C(1, "z", 3, false) << C(2, "a", 2, false) << true;
    QTest::newRow("open before none") << C(1, "z", 1, true) << C(2, "a", 0, true) << true;
    QTest::newRow("name ignoring case")
        << C(1, "alpha", 3, false) << C(2, "Beta", 3, false) << true;
    QTest::newRow("same name: larger id first")
        << C(8, "Same", 3, false) << C(4, "same", 3, false) << true;
    QTest::newRow("same name: smaller id after")
        << C(4, "same", 3, false) << C(8, "Same", 3, false) << false;
    QTest::newRow("equal") << C(4, "same", 3, false) << C(4, "same", 3, false) << false;
}

void TestOrganizationLists::comparatorOrder()
{
    QFETCH(OrganizationsComparator, a);
    QFETCH(OrganizationsComparator, b);
    QFETCH(bool, less);
    QCOMPARE(a < b, less);
    // The proxies compare the role values through the registered type.
    OrganizationsComparator::registerMetaType();
    QCOMPARE(
        QVariant::compare(QVariant::fromValue(a), QVariant::fromValue(b)) == QPartialOrdering::Less,
        less);
}

void TestOrganizationLists::tiesGoToTheLargerId()
{
    ModelOrganizations model(rig_.account(), nullptr);
    ModelProxyOganizations proxy(&model, true, nullptr);
    rig_.watch(&proxy);
    rig_.account()->updateOrganizationName(3, QStringLiteral("same"));
    rig_.account()->updateOrganizationName(7, QStringLiteral("SAME"));
    QCOMPARE(ids(proxy), (QList<int>{7, 3, 9}));
    rig_.account()->updateOrganizationName(7, QStringLiteral("Zed"));
    QCOMPARE(ids(proxy), (QList<int>{3, 7, 9}));
}

void TestOrganizationLists::leavingMovesBehindRegistered()
{
    ModelOrganizations model(rig_.account(), nullptr);
    ModelProxyOganizations proxy(&model, false, nullptr);
    rig_.watch(&model);
    rig_.watch(&proxy);
    QCOMPARE(ids(proxy), (QList<int>{3, 7, 9}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    rig_.account()->leaveOrganization(3);
    QVERIFY(changed.size() >= 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
    QCOMPARE(ids(proxy), (QList<int>{7, 9, 3}));
    QVERIFY(!rig_.context(3));
    QCOMPARE(rowOf(proxy, 3).data(ModelOrganizations::UnreadCountRole), QVariant(0));
}

void TestOrganizationLists::sameTextInOtherCaseStartsNoSearch()
{
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    rig_.watch(&model);
    model.search(QStringLiteral("Org"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.answers->requests(kSearch).size(), 1, kWait);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.search(QStringLiteral("ORG"));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model.searcher().query(), QStringLiteral("Org"));
    QVERIFY(!model.searcher().isWaiting());
    // Another text does start one.
    model.search(QStringLiteral("Orgs"));
    QCOMPARE(resets.size(), 1);
    QVERIFY(model.searcher().isWaiting());
}

void TestOrganizationLists::unlistedChangesIgnored()
{
    ModelOrganizations model(rig_.account(), nullptr);
    rig_.watch(&model);
    const QSharedPointer<RVOrganization> stranger =
        rig_.account()->makeRecord(orgrig::organization(99, QStringLiteral("Stranger"), 3));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.onOrganizationUpdated(stranger.data());
    model.onOrganizationRemoved(stranger.data());
    model.onOrganizationUpdated(nullptr);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(ids(model), (QList<int>{3, 7, 9}));

    // A listed one goes.
    model.onOrganizationRemoved(rig_.account()->organization(7).data());
    QCOMPARE(removed.size(), 1);
    QCOMPARE(ids(model), (QList<int>{3, 9}));
}

void TestOrganizationLists::nameColours_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("registered") << 3 << QColor(0, 0, 0);
    QTest::newRow("invited") << 2 << QColor(0x00, 0xb7, 0x00);
    QTest::newRow("registration open") << 1 << QColor(0x2e, 0x7d, 0x6a);
    QTest::newRow("none") << 0 << QColor(0x82, 0x82, 0x82);
    QTest::newRow("other") << 7 << QColor(0x82, 0x82, 0x82);
}

void TestOrganizationLists::nameColours()
{
    QFETCH(int, state);
    QFETCH(QColor, expected);
    ModelOrganizations model(rig_.account(), nullptr);
    rig_.account()->setOrganizationRegistrationState(9, state);
    const QModelIndex index = model.index(2, 0);
    crv::gui::OrganizationDelegate row(nullptr);
    crv::gui::OrganizationGridDelegate tile(nullptr);
    const int width = int(300 * st().scale);
    const auto painted =
        painttest::paintItem(row, index, QRect(0, 0, width, st().organizationList.rowHeight));
    const auto tiled =
        painttest::paintItem(tile, index, QRect(QPoint(0, 0), tile.sizeHint({}, index)));
    for (const PaintRecorder* recorder : {painted.get(), tiled.get()}) {
        const painttest::TextRecord* name = recorder->findText(QStringLiteral("Org 9"));
        QVERIFY(name);
        QCOMPARE(name->color, expected);
        QCOMPARE(name->font.pixelSize(), st().fontRegular14->font.pixelSize());
    }
}

void TestOrganizationLists::rowGeometryAndSeparator()
{
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    fillSearch(model);
    crv::gui::OrganizationDelegate row(nullptr);
    const crv::gui::OrganizationListMetrics& m = st().organizationList;

    const QModelIndex separator = model.index(3, 0);
    const QSize separatorSize = row.sizeHint({}, separator);
    QCOMPARE(separatorSize.width(), -1);
    QCOMPARE(separatorSize.height(), m.rowHeight * 3 / 4);
    if (st().scale == 1.0f)
        QCOMPARE(separatorSize.height(), 37);
    QCOMPARE(row.sizeHint({}, model.index(0, 0)), QSize(-1, m.rowHeight));

    const int width = int(300 * st().scale);
    const QRect header(0, 10, width, separatorSize.height());
    const auto separatorPaint = painttest::paintItem(row, separator, header);
    QCOMPARE(separatorPaint->texts.size(), 1);
    QCOMPARE(separatorPaint->texts.first().text, QStringLiteral("Global search result"));
    QVERIFY(separatorPaint->pixmaps.isEmpty());
    QCOMPARE(separatorPaint->shapesAt(ShapeRecord::Rect, QRectF(header)).size(), 1);

    // An organisation row: the name beside the avatar, centred in the row.
    const QRect rect(0, 20, width, m.rowHeight);
    const auto painted = painttest::paintItem(row, model.index(0, 0), rect);
    const painttest::TextRecord* name = painted->findText(QStringLiteral("Org 3"));
    QVERIFY(name);
    const crv::gui::Font& font = st().fontRegular14;
    QCOMPARE(name->baseline.x(), qreal(m.paddingX + m.avatarSize + m.paddingX));
    QCOMPARE(name->baseline.y(), qreal(rect.top() + m.paddingY + font->ascent +
                                       (rect.height() - 2 * m.paddingY - font->height) / 2));
    // A long name is elided to its room.
    rig_.account()->updateOrganizationName(3, QString(200, QLatin1Char('w')));
    const auto elided = painttest::paintItem(row, model.index(0, 0), rect);
    const painttest::TextRecord* longName = elided->findText(QStringLiteral("www"));
    QVERIFY(longName);
    QVERIFY(longName->text.endsWith(QChar(0x2026)));
    QVERIFY(painttest::rightEdge(*longName) <=
            name->baseline.x() + width - 3 * m.paddingX - m.avatarSize + 1);
}

void TestOrganizationLists::badges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("one") << 1 << QStringLiteral("1");
    QTest::newRow("99") << 99 << QStringLiteral("99");
    QTest::newRow("100") << 100 << QStringLiteral("99+");
    QTest::newRow("1000") << 1000 << QStringLiteral("99+");
}

void TestOrganizationLists::badges()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    rig_.context(3)->model()->setUnreadCount(0, count);
    ModelOrganizations model(rig_.account(), nullptr);
    const QModelIndex index = model.index(0, 0);
    QCOMPARE(index.data(ModelOrganizations::UnreadCountRole).toInt(), count);
    crv::gui::OrganizationDelegate row(nullptr);
    crv::gui::OrganizationGridDelegate tile(nullptr);
    const int width = int(300 * st().scale);
    const auto painted =
        painttest::paintItem(row, index, QRect(0, 0, width, st().organizationList.rowHeight));
    const auto tiled =
        painttest::paintItem(tile, index, QRect(QPoint(0, 0), tile.sizeHint({}, index)));
    const QColor green = color(st().unreadCounter);
    const int badgeFontSize = st().fontRegular10->font.pixelSize();
    for (const PaintRecorder* recorder : {painted.get(), tiled.get()}) {
        QStringList texts;
        for (const painttest::TextRecord& record : recorder->texts) {
            if (record.font.pixelSize() == badgeFontSize)
                texts.append(record.text);
        }
        QCOMPARE(texts, text.isEmpty() ? QStringList() : QStringList{text});
        QCOMPARE(pathsFilled(*recorder, green).size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(recorder->findText(text)->color, QColor(Qt::white));
        }
    }
    if (text.isEmpty())
        return;
    // The row's badge is centred on the row's middle, its right edge inset
    // by half the rest of the row height.
    const ShapeRecord badge = pathsFilled(*painted, green).first();
    const int h = st().organizationList.rowHeight;
    QVERIFY(qAbs(badge.rect.right() - (width - 1 - (h - int(16 * st().scale)) / 2)) <= 1.0);
    QVERIFY(qAbs(badge.rect.center().y() - (h - 1) / 2.0) <= 1.0);
    QVERIFY(!badge.pen.isValid());
}

void TestOrganizationLists::tileBackgroundAndBadgeBorder_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("tile");
    QTest::addColumn<QColor>("border");
    const QColor selected(0xdc, 0xef, 0xe6);
    const QColor hover(0xe8, 0xed, 0xf2);
    QTest::newRow("plain") << int(QStyle::State_Enabled) << QColor() << QColor(Qt::white);
    QTest::newRow("selected") << int(QStyle::State_Selected) << selected << selected;
    QTest::newRow("hovered") << int(QStyle::State_MouseOver) << hover << hover;
    QTest::newRow("selected and hovered")
        << int(QStyle::State_Selected | QStyle::State_MouseOver) << selected << selected;
}

void TestOrganizationLists::tileBackgroundAndBadgeBorder()
{
    QFETCH(int, state);
    QFETCH(QColor, tile);
    QFETCH(QColor, border);
    rig_.context(3)->model()->setUnreadCount(0, 3);
    ModelOrganizations model(rig_.account(), nullptr);
    const QModelIndex index = model.index(0, 0);
    crv::gui::OrganizationGridDelegate delegate(nullptr);
    const QSize size = delegate.sizeHint({}, index);
    QCOMPARE(size, QSize(st().organizationList.gridCellSize, st().organizationList.gridCellSize));
    const QRect rect(QPoint(0, 0), size);
    const auto painted = painttest::paintItem(delegate, index, rect, QStyle::State(state));

    const QList<ShapeRecord> backgrounds =
        tile.isValid() ? pathsFilled(*painted, tile) : QList<ShapeRecord>();
    if (tile.isValid()) {
        QVERIFY(!backgrounds.isEmpty());
        const int inset = st().px2;
        QCOMPARE(backgrounds.first().rect, QRectF(rect.adjusted(inset, inset, -inset, -inset)));
        QVERIFY(!backgrounds.first().pen.isValid());
    } else {
        // No rounded tile: the badge is the only path.
        int paths = 0;
        for (const ShapeRecord& shape : painted->shapes)
            paths += shape.kind == ShapeRecord::Path ? 1 : 0;
        QCOMPARE(paths, 1);
    }
    const QList<ShapeRecord> badges = pathsFilled(*painted, color(st().unreadCounter));
    QCOMPARE(badges.size(), 1);
    QCOMPARE(badges.first().pen, border);

    // The avatar centred at the top, the badge centred on its bottom edge.
    const int v = st().organizationList.gridSpacingY;
    const int s = int(0.75 * (size.height() - 2 * v));
    QVERIFY(qAbs(badges.first().rect.center().y() - (v + s)) <= 1.0);
    QVERIFY(qAbs(badges.first().rect.center().x() - size.width() / 2.0) <= 1.5);
    const painttest::TextRecord* name = painted->findText(QStringLiteral("Org 3"));
    QVERIFY(name);
    QVERIFY(name->baseline.y() <= size.height() - v);
    QVERIFY(name->baseline.y() > v + s);
}

void TestOrganizationLists::categories()
{
    QList<QSharedPointer<crv::base::BaseOrgCategory>> list;
    crv::ModelOrganizationCategories empty(list, nullptr);
    rig_.watch(&empty);
    QCOMPARE(empty.rowCount(), 0);

    auto wide = QSharedPointer<crv::base::RVOrgCategory>::create(
        QSharedPointer<tl::categories::TL_organizationCategory>::create(
            orgrig::TLlong(quint64(0x123456789aLL)), orgrig::TLint(4), orgrig::TLstring("Crafts")));
    auto sub = QSharedPointer<crv::base::RVOrgSubcategory>::create();
    list << wide << sub;
    crv::ModelOrganizationCategories model(list, nullptr);
    rig_.watch(&model);
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex first = model.index(0, 0);
    QCOMPARE(first.data(256).metaType(), QMetaType::fromType<quint64>());
    QCOMPARE(first.data(256).value<quint64>(), quint64(0x123456789aLL));
    QCOMPARE(first.data(257), QVariant("Crafts"));
    QCOMPARE(first.data(258), QVariant(4));
    QVERIFY(!first.data(259).isValid());
    QVERIFY(!first.data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(2, 0).data(257).isValid());
}

void TestOrganizationLists::categoryRows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    const QColor selection(0xe8, 0xed, 0xf2);
    const QColor accent(0x2e, 0x7d, 0x6a);
    QTest::newRow("plain") << int(QStyle::State_Enabled) << QColor() << QColor(Qt::black);
    QTest::newRow("hovered") << int(QStyle::State_MouseOver) << QColor() << accent;
    QTest::newRow("selected") << int(QStyle::State_Selected) << selection << QColor(Qt::black);
    QTest::newRow("selected and hovered")
        << int(QStyle::State_Selected | QStyle::State_MouseOver) << selection << accent;
}

void TestOrganizationLists::categoryRows()
{
    QFETCH(int, state);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    auto named = [](const QString& name) {
        return QSharedPointer<crv::base::RVOrgCategory>::create(
            QSharedPointer<tl::categories::TL_organizationCategory>::create(
                orgrig::TLlong(7), orgrig::TLint(0), orgrig::TLstring(name)));
    };
    crv::ModelOrganizationCategories model({named("Food"), named(QString(300, QLatin1Char('m')))},
                                           nullptr);
    crv::gui::OrgCategoryDelegate delegate(nullptr);
    const QSize size = delegate.sizeHint({}, model.index(0, 0));
    QCOMPARE(size.width(), -1);
    QCOMPARE(size.height(), crv::gui::scaled(40, st().scale));
    const int width = int(200 * st().scale);
    const QRect rect(0, 5, width, size.height());
    const auto painted =
        painttest::paintItem(delegate, model.index(0, 0), rect, QStyle::State(state));
    const QList<ShapeRecord> fills = painted->shapesAt(ShapeRecord::Rect, QRectF(rect));
    QCOMPARE(fills.size(), background.isValid() ? 1 : 0);
    if (background.isValid())
        QCOMPARE(fills.first().brush, background);
    const painttest::TextRecord* name = painted->findText(QStringLiteral("Food"));
    QVERIFY(name);
    QCOMPARE(name->color, text);
    QCOMPARE(name->baseline.x(), qreal(st().px6));

    // A long name ends in an ellipsis inside the margins.
    const auto elided = painttest::paintItem(delegate, model.index(1, 0), rect);
    QCOMPARE(elided->texts.size(), 1);
    QVERIFY(elided->texts.first().text.endsWith(QChar(0x2026)));
    QVERIFY(painttest::rightEdge(elided->texts.first()) <= width - st().px6 + 1);
}

void TestOrganizationLists::screenshots()
{
    rig_.context(3)->model()->setUnreadCount(0, 120);
    rig_.context(7)->model()->setUnreadCount(1, 4);
    rig_.account()->setOrganizationRegistrationState(9, 1);
    ModelOrganizationsSearch model(rig_.account(), nullptr);
    fillSearch(model);
    ModelProxyOganizations picker(&model, true, nullptr);
    ModelProxyOganizations signIn(&model, false, nullptr);

    QListView list;
    list.setModel(&picker);
    list.setItemDelegate(new crv::gui::OrganizationDelegate(&list));
    list.resize(int(320 * st().scale), int(360 * st().scale));
    list.setCurrentIndex(picker.index(1, 0));
    QVERIFY(guitest::showAndExpose(&list));
    QVERIFY(!guitest::saveScreenshot(&list, QStringLiteral("organization-list")).isEmpty());
    // The separator row is the header's grey.
    const QRect separator = list.visualRect(picker.index(3, 0));
    QCOMPARE(separator.height(), st().organizationList.rowHeight * 3 / 4);
    QCOMPARE(guitest::pixelAt(&list,
                              list.viewport()->mapTo(
                                  &list, separator.topLeft() + QPoint(2, separator.height() / 2))),
             QColor(0xf2, 0xf2, 0xf2));

    QListView grid;
    grid.setViewMode(QListView::IconMode);
    const int cell = st().organizationList.gridCellSize;
    grid.setGridSize(QSize(cell, cell));
    grid.setModel(&signIn);
    grid.setItemDelegate(new crv::gui::OrganizationGridDelegate(&grid));
    grid.resize(cell * 3 + int(20 * st().scale), cell * 2 + int(20 * st().scale));
    QVERIFY(guitest::showAndExpose(&grid));
    QVERIFY(!guitest::saveScreenshot(&grid, QStringLiteral("organization-grid")).isEmpty());

    auto named = [](qint64 id, const QString& name) {
        return QSharedPointer<crv::base::RVOrgCategory>::create(
            QSharedPointer<tl::categories::TL_organizationCategory>::create(
                orgrig::TLlong(quint64(id)), orgrig::TLint(0), orgrig::TLstring(name)));
    };
    crv::ModelOrganizationCategories categories(
        {named(1, "Education"), named(2, "Food and drink"), named(3, "Sports")}, nullptr);
    QListView picks;
    picks.setModel(&categories);
    picks.setItemDelegate(new crv::gui::OrgCategoryDelegate(&picks));
    picks.resize(int(240 * st().scale), int(160 * st().scale));
    picks.setCurrentIndex(categories.index(1, 0));
    QVERIFY(guitest::showAndExpose(&picks));
    QVERIFY(!guitest::saveScreenshot(&picks, QStringLiteral("organization-categories")).isEmpty());
}

int main(int argc, char** argv)
{
    return signintest::runTests<TestOrganizationLists>(argc, argv);
}

#include "tst_organizationlists.moc"
