// The searchable list on a private X server with a window manager (focus needs an active window
// that no other test takes): preferred heights, layout, the queries that reach a proxy filter and
// the searchers, and row clicks.

#include "tests/gui/support/guitest.h"

#include "base/context/searchers.h"
#include "gui/theme/style.h"
#include "gui/widgets/searchablelist.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>

using crv::gui::SearchableList;

namespace {

// Both this and the widgets read the shared style, so expected sizes built from it follow the
// style's own values instead of fixed pixel counts.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Keeps each query in the order it arrives, empty ones too, so a test can check how often the list
// calls its searcher as well as with what.
class RecordingSearcher : public crv::search::ISearchable {
public:
    void search(const QString& text) override { queries.append(text); }
    QStringList queries;
};

// The override records the index and does not call the base class. A test that also sees
// itemClicked therefore shows that the signal does not depend on the base handler.
class ClickRecordingList : public SearchableList {
public:
    using SearchableList::SearchableList;
    void onItemClicked(QModelIndex index) override { clicked.append(index); }
    QList<QModelIndex> clicked;
};

// The model has no parent, so the caller owns it; the tests here hold it in a QScopedPointer. Zero
// rows give an empty model, which is a different case from no model at all.
QStringListModel* makeModel(int rows)
{
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names.append(QStringLiteral("Name %1").arg(i));
    return new QStringListModel(names);
}

// Row height handed to every list here, so expected heights are plain multiples of 40.
const int kRow = 40;

}  // namespace

class TestSearchableList : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row. The manager is one shared instance, so
    // animations must be ended here and not left for the next test.
    void cleanup() { crv::AnimationManager::instance()->shutdown(); }

    // counted is the number of rows the height is made for: the model's row count, but at least 4.
    // So 2 rows count as 4 and 5 rows as 5. A rows value of -1 stands for a list that never gets a
    // model.
    void preferredHeight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("counted");
        QTest::newRow("no model") << -1 << 4;
        for (int rows = 0; rows <= 4; ++rows)
            QTest::addRow("%d rows", rows) << rows << 4;
        QTest::newRow("5 rows") << 5 << 5;
        QTest::newRow("9 rows") << 9 << 9;
    }

    void preferredHeight()
    {
        QFETCH(int, rows);
        QFETCH(int, counted);
        SearchableList list(nullptr, kRow);
        // Declared after the list, so it is destroyed first, while the list still exists.
        QScopedPointer<QStringListModel> model(rows >= 0 ? makeModel(rows) : nullptr);
        if (model)
            list.setModel(model.data());
        // The search part adds the field and a gap of px8. With 5 rows the list wants 5 * 40 = 200
        // plus this; with the search hidden, just 200.
        const int search = st().px8 + st().searchableList.searchFieldHeight;
        QCOMPARE(list.preferredHeight(), counted * kRow + search);
        // An explicit row count is taken as it is: 3 rows give 120 plus the search part, without
        // the minimum of 4 that preferredHeight applies.
        QCOMPARE(list.heightForRows(3), 3 * kRow + search);
        list.setSearchVisible(false);
        QCOMPARE(list.preferredHeight(), counted * kRow);
        QCOMPARE(list.heightForRows(3), 3 * kRow);
    }

    void layout()
    {
        QWidget window;
        window.resize(400, 400);
        auto* list = new SearchableList(nullptr, kRow, &window);
        list->setGeometry(10, 10, 300, 320);
        QVERIFY(guitest::showAndExpose(&window));
        const int field = st().searchableList.searchFieldHeight;
        QCOMPARE(list->searchField()->geometry(), QRect(0, 0, 300, field));
        // The view starts one pixel higher than field plus gap, but its height is not enlarged for
        // that. Top and height add up to 319 of the 320 pixels, whatever the style's sizes are.
        QCOMPARE(list->listView()->geometry(),
                 QRect(0, field - 1 + st().px8, 300, 320 - field - st().px8));
        list->setSearchVisible(false);
        QVERIFY(!list->searchField()->isVisible());
        QVERIFY(!list->searchField()->isEnabled());
        // A new height brings a resize event. The geometry is compared only after it, so the test
        // does not demand that hiding the search lays out the view at once.
        list->resize(300, 321);
        QCOMPARE(list->listView()->geometry(), QRect(0, 0, 300, 321));
        list->setSearchVisible(true);
        QVERIFY(list->searchField()->isVisible());
        QVERIFY(list->searchField()->isEnabled());
        // Row delegates follow the pointer.
        QVERIFY(list->listView()->hasMouseTracking());
        QVERIFY(list->listView()->viewport()->hasMouseTracking());
        // Clicks are reported by signal and handler, so a row must not stay marked as selected.
        QCOMPARE(list->listView()->selectionMode(), QAbstractItemView::NoSelection);
    }

    void queriesReachFilterAndSearchers()
    {
        QWidget window;
        window.resize(400, 400);
        RecordingSearcher recorder;
        int resets = 0;
        int started = 0;
        // Both callbacks capture their counters by reference, so the counters are declared before
        // the searcher and outlive it.
        crv::search::OrganizationsSearcher real({}, [&resets] { ++resets; });
        real.setStartedCallback([&started] { ++started; });
        QScopedPointer<QStringListModel> source(makeModel(12));
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(source.data());

        auto* list = new SearchableList(&recorder, kRow, &window);
        auto* second = new SearchableList(&real, kRow, &window);
        list->setModel(&proxy);
        // Both lists cover the same area. That does no harm because the keys are sent straight to
        // one input, not to a place on the screen.
        list->setGeometry(0, 0, 300, 300);
        second->setGeometry(0, 0, 300, 300);
        // One empty query has reached the searcher before any typing. The counts below include it.
        QCOMPARE(recorder.queries, QStringList{QString()});
        QVERIFY(real.query().isEmpty());
        QVERIFY(guitest::showAndExpose(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 5000));

        list->searchField()->input()->setFocus();
        QTest::keyClicks(list->searchField()->input(), QStringLiteral("e 1"));
        // Each key sends the whole text at once, with no delay: one query from the setup plus
        // three keys make four.
        QCOMPARE(recorder.queries, (QStringList{QString(), QStringLiteral("e"),
                                                QStringLiteral("e "), QStringLiteral("e 1")}));
        // Typed text is matched literally. The escaped form differs from the plain one even here,
        // because escape also puts a backslash before the space.
        QCOMPARE(proxy.filterRegularExpression().pattern(),
                 QRegularExpression::escape(QStringLiteral("e 1")));
        QCOMPARE(proxy.rowCount(), 3);  // 1, 10, 11
        guitest::saveScreenshot(&window, QStringLiteral("searchablelist_filtered"));
        list->searchField()->clear();
        QCOMPARE(recorder.queries.last(), QString());
        // Clearing sends a single empty query, 4 + 1 = 5, and the proxy shows all 12 rows again.
        QCOMPARE(recorder.queries.size(), 5);
        QCOMPARE(proxy.rowCount(), 12);

        second->searchField()->input()->setFocus();
        QTest::keyClicks(second->searchField()->input(), QStringLiteral("ab"));
        QCOMPARE(real.query(), QStringLiteral("ab"));
        // No result has come in, so the searcher still waits after the second key; it was started
        // once for each of the two keys.
        QVERIFY(real.isWaiting());
        QCOMPARE(started, 2);
        // Typing may already have caused resets, so only the difference made by clearing is
        // checked.
        const int before = resets;
        second->searchField()->clear();
        QVERIFY(real.query().isEmpty());
        QVERIFY(!real.isWaiting());
        QCOMPARE(resets, before + 1);
        // Must go while the searcher it points to is alive. The window was declared before the
        // searcher, so as a mere child this list would be destroyed after it.
        delete second;
    }

    void typedMarksAreComposed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QString composed = QString::fromUtf8("Zo\u00eb");
        // The last two characters are an e and a combining mark. Composed they become one
        // character, so the query matches the first name without regard to case, and not the plain
        // "Zoe".
        QTest::newRow("two characters") << QString::fromUtf8("zoe\u0308") << QStringList{composed};
        QTest::newRow("one character") << QString::fromUtf8("\u00eb") << QStringList{composed};
        QTest::newRow("the mark still counts") << QStringLiteral("zoe") << QStringList{"Zoe"};
    }
    // The proxy gets the typed text in composed form, as the names it
    // filters are compared.
    void typedMarksAreComposed()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QStringListModel source({QString::fromUtf8("Zo\u00eb"), QStringLiteral("Zoe")});
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&source);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        SearchableList list(nullptr, kRow, nullptr);
        list.setModel(&proxy);
        QLineEdit* input = list.searchField()->input();
        // Each character travels as the event's text with no key code, so the combining mark
        // arrives as a key press of its own.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Composing concerns only the query. The input keeps what was typed, so the first data row
        // still has four characters in it.
        QCOMPARE(input->text(), typed);
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(proxy.index(row, 0).data().toString());
        QCOMPARE(rows, shown);
    }

    void rowClick()
    {
        QWidget window;
        window.resize(400, 400);
        QScopedPointer<QStringListModel> model(makeModel(3));
        auto* list = new ClickRecordingList(nullptr, kRow, &window);
        list->setModel(model.data());
        list->setGeometry(0, 0, 300, 300);
        QVERIFY(guitest::showAndExpose(&window));
        QSignalSpy clicked(list, &SearchableList::itemClicked);
        const QModelIndex row = model->index(1);
        // visualRect is in viewport coordinates, and an item view gets its mouse events through
        // the viewport, so the click has to go there.
        QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {},
                          list->listView()->visualRect(row).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.last().at(0).value<QModelIndex>(), row);
        // The handler gets the same index as the signal, and just once.
        QCOMPARE(list->clicked, QList<QModelIndex>{row});
    }

    // Focus given to the list (as a box gives it) lands in the search field,
    // so typing filters at once; without the search field it stays unused.
    void focusGoesToTheSearchField()
    {
        QWidget window;
        window.resize(400, 400);
        QScopedPointer<QStringListModel> source(makeModel(12));
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(source.data());
        auto* list = new ClickRecordingList(nullptr, kRow, &window);
        list->setModel(&proxy);
        list->setGeometry(0, 0, 300, 300);
        QVERIFY(guitest::showAndExpose(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 5000));

        // Focus is given to the list itself; its focus proxy passes it on to the input.
        list->setFocus(Qt::OtherFocusReason);
        QLineEdit* input = list->searchField()->input();
        QVERIFY(input->hasFocus());
        QTest::keyClicks(input, QStringLiteral("e 1"));
        QCOMPARE(proxy.rowCount(), 3);  // 1, 10, 11

        list->setSearchVisible(false);
        // With the proxy still set, focus given to the list would be sent to a field that is
        // hidden and disabled.
        QVERIFY(!list->focusProxy());
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestSearchableList)

#include "tst_searchablelist.moc"
