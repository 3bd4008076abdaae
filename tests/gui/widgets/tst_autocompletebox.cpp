// The auto-complete box on a private X server with a window manager (focus needs an active window
// that no other test takes): local filtering in both match modes, the choice, the keys, a
// searchable model and the popup width.

#include "tests/gui/support/guitest.h"

#include "base/context/searchers.h"
#include "gui/theme/style.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/popuplist.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>

using crv::gui::AutoCompleteBox;
using crv::gui::LineInput;
using crv::gui::PopupList;
using crv::gui::RVAnimatedWidget;

namespace {

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// Keeps the queries in call order and finds nothing itself, so a test decides when rows arrive by
// filling the model by hand.
class RecordingSearcher : public crv::search::ISearchable {
public:
    void search(const QString& text) override { queries.append(text); }
    QStringList queries;
};

// The rows tell the match modes apart: "ber" starts two of them and sits inside "Oberhausen",
// while "a.c" next to "abc" shows whether a typed full stop is taken literally. A lone "(" would
// be a broken regular expression, so "(unknown)" matches it only if the typed text is escaped.
const QStringList kPlaces = {
    QStringLiteral("Berlin"), QStringLiteral("Bern"), QStringLiteral("Oberhausen"),
    QStringLiteral("a.c"),    QStringLiteral("abc"),  QStringLiteral("(unknown)"),
    QStringLiteral("Lisbon"),
};

// Counts the Escape presses that reach the watched widget.
class EscapeCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++count;
        // False lets the event go on to the watched widget, so counting changes nothing for the
        // code under test.
        return false;
    }
    int count = 0;
};

// Member order matters. The clock is built before the widgets and outlives them. The box and the
// line edit are members as well as children of the window; being declared after it they are
// destroyed first and leave its child list, so the window never deletes them itself.
struct Form {
    explicit Form(int popupWidth = 0, int boxWidth = 200)
        : box(&window, QStringLiteral("City"), -1, st().fontRegular15, st().fontRegular12, 0,
              LineInput::NoFilter, popupWidth),
          other(&window),
          model(kPlaces)
    {
        window.resize(500, 300);
        box.setGeometry(30, 20, boxWidth, box.sizeHint().height());
        other.setGeometry(30, 200, 100, 25);
    }

    // False when the window is not exposed, or not active within five seconds. Tests check this
    // before they type, because focus, and with it the popup, depends on an active window.
    bool show()
    {
        if (!guitest::showAndExpose(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 5000);
    }

    // Appends at the cursor, as a user would. The fake clock is stepped after the focus-in and
    // again after the keys, so animations started by either have run before the caller looks at
    // the popup.
    void type(const QString& text)
    {
        box.setFocus();
        clock.advance(180);
        QTest::keyClicks(&box, text);
        clock.advance(120);
    }

    // Reads the model the popup is showing, which may be a proxy over the form's model, and gives
    // an empty list when there is none.
    QStringList shown() const
    {
        QStringList rows;
        QAbstractItemModel* m = box.popup()->model();
        for (int i = 0; m && i < m->rowCount(); ++i)
            rows.append(m->index(i, 0).data().toString());
        return rows;
    }

    guitest::FakeAnimationClock clock;
    QWidget window;
    AutoCompleteBox box;
    QLineEdit other;
    QStringListModel model;
};

}  // namespace

class TestAutoCompleteBox : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Animations are dropped before the widgets they may belong to. Deferred deletions are
        // then sent by type, since no event loop runs here that would carry them out before the
        // next test.
        crv::AnimationManager::instance()->shutdown();
        // The popups the boxes released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Mode 0 matches anywhere in a row and mode 1 at its start; both ignore case, as "BERL" and
    // "BE" show.
    void matching_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("contains") << 0 << "ber" << QStringList{"Berlin", "Bern", "Oberhausen"};
        QTest::newRow("contains, any case") << 0 << "BERL" << QStringList{"Berlin"};
        QTest::newRow("starts with") << 1 << "BE" << QStringList{"Berlin", "Bern"};
        QTest::newRow("starts with a full stop, literally") << 1 << "a.c" << QStringList{"a.c"};
        QTest::newRow("starts with a bracket") << 1 << "(" << QStringList{"(unknown)"};
        QTest::newRow("contains a bracket") << 0 << "(" << QStringList{"(unknown)"};
        QTest::newRow("nothing") << 0 << "xyz" << QStringList{};
    }

    void matching()
    {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        Form form;
        form.box.setModel(&form.model);
        form.box.setMatchMode(mode);
        QVERIFY(form.show());
        form.type(typed);
        QCOMPARE(form.shown(), rows);
        // Open also when nothing matches; the list then says so.
        QVERIFY(form.box.popup()->isVisible());
        QCOMPARE(form.box.popup()->listView()->emptyText(), QStringLiteral("Not found"));
        // QRect::bottom() is top + height - 1, so the popup starts on the last pixel row of the
        // box, not below it. Its left edge lies px8 left of the box, at window x = 30 - px8.
        const QRect g = form.box.geometry();
        QCOMPARE(form.box.popup()->pos(),
                 form.window.mapToGlobal(QPoint(g.left() - st().px8, g.bottom())));
        // Among the data rows one has no match and one has three, so each of the two pictures is
        // written once.
        if (rows.isEmpty() || rows.size() == 3) {
            QVERIFY(QTest::qWaitForWindowExposed(form.box.popup()));
            guitest::saveScreenshot(
                form.box.popup(),
                QStringLiteral("autocomplete_%1").arg(rows.isEmpty() ? "not_found" : "rows"));
        }
    }

    void choiceClosesWithoutReopening()
    {
        Form form;
        form.box.setModel(&form.model);
        QVERIFY(form.show());
        form.type(QStringLiteral("lis"));
        PopupList* popup = form.box.popup();
        QVERIFY(popup->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // Attached after the typing, so the typed letters do not count. QLineEdit emits textEdited
        // for user edits and not for setText(), hence a choice that fills the box must leave the
        // count at 0.
        QSignalSpy edited(&form.box, &QLineEdit::textEdited);
        const QModelIndex row = popup->model()->index(0, 0);
        QTest::mouseClick(popup->listView()->viewport(), Qt::LeftButton, {},
                          popup->listView()->visualRect(row).center());
        QCOMPARE(form.box.text(), QStringLiteral("Lisbon"));
        QVERIFY(!popup->isVisible());
        QVERIFY(form.box.hasFocus());
        form.clock.advance(200);
        QVERIFY(!popup->isVisible());
        QCOMPARE(edited.count(), 0);
        // The next focus-in opens it again.
        form.other.setFocus();
        // The focus has to go elsewhere first: setFocus() on a widget that already has it sends no
        // focus-in event.
        form.box.setFocus();
        form.clock.advance(120);
        QVERIFY(popup->isVisible());
    }

    void keys()
    {
        Form form;
        form.box.setModel(&form.model);
        QVERIFY(form.show());
        PopupList* popup = form.box.popup();
        form.type(QStringLiteral("b"));
        QVERIFY(popup->isVisible());

        // Enter on the keypad is not Return here: the popup stays, no hide has begun and the focus
        // is kept.
        QTest::keyClick(&form.box, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->animationState(), int(RVAnimatedWidget::NoAnimation));
        QVERIFY(form.box.hasFocus());

        QTest::keyClick(&form.box, Qt::Key_Escape);
        QCOMPARE(popup->animationState(), int(RVAnimatedWidget::Hiding));
        form.clock.advance(120);
        QVERIFY(!popup->isVisible());
        QVERIFY(form.box.hasFocus());

        // The box still has the focus after Escape, so one more letter, making "be", is enough to
        // open the list again.
        QTest::keyClicks(&form.box, QStringLiteral("e"));
        form.clock.advance(120);
        QVERIFY(popup->isVisible());
        // Return gives up the focus at once, while the popup needs the clock to fade out.
        QTest::keyClick(&form.box, Qt::Key_Return);
        QVERIFY(!form.box.hasFocus());
        form.clock.advance(120);
        QVERIFY(!popup->isVisible());
    }

    // The window around the box (a dialog) sees Escape only while no
    // suggestions are open.
    void escapeStaysWithOpenSuggestions()
    {
        Form form;
        form.box.setModel(&form.model);
        EscapeCounter window;
        // The filter sits on the window and not on the box, so it counts just the presses that the
        // box leaves unaccepted and Qt passes on to the parent.
        form.window.installEventFilter(&window);
        QVERIFY(form.show());
        PopupList* popup = form.box.popup();
        form.type(QStringLiteral("b"));
        QVERIFY(popup->isVisible());

        QTest::keyClick(&form.box, Qt::Key_Escape);
        form.clock.advance(120);
        QVERIFY(!popup->isVisible());
        QCOMPARE(window.count, 0);

        QTest::keyClick(&form.box, Qt::Key_Escape);
        QCOMPARE(window.count, 1);
    }

    // While an input method composes, Return and Escape neither close the
    // suggestions nor take the focus away, nor reach the window around.
    void compositionKeepsSuggestions()
    {
        Form form;
        form.box.setModel(&form.model);
        EscapeCounter window;
        form.window.installEventFilter(&window);
        QVERIFY(form.show());
        PopupList* popup = form.box.popup();
        form.type(QStringLiteral("b"));
        QVERIFY(popup->isVisible());
        // Carries preedit text without a commit: the box shows "e" as being composed while text()
        // is still "b".
        QInputMethodEvent composing(QStringLiteral("e"), {});
        QCoreApplication::sendEvent(&form.box, &composing);
        QTest::keyClick(&form.box, Qt::Key_Return);
        QTest::keyClick(&form.box, Qt::Key_Escape);
        form.clock.advance(120);
        QVERIFY(form.box.hasFocus());
        QVERIFY(popup->isVisible());
        QCOMPARE(window.count, 0);

        // An event without preedit text ends the composition, and its commit string turns "b" into
        // "be". Return then drops the focus again, which shows that the keys were held back just
        // for the composition.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("e"));
        QCoreApplication::sendEvent(&form.box, &commit);
        QCOMPARE(form.box.text(), QStringLiteral("be"));
        QTest::keyClick(&form.box, Qt::Key_Return);
        QVERIFY(!form.box.hasFocus());
    }

    void searchableModel()
    {
        Form form;
        RecordingSearcher searcher;
        QStringListModel found;
        // With a searcher the box builds no proxy and hands the model straight to the popup;
        // filtering is the searcher's work.
        form.box.setModel(&found, &searcher);
        QVERIFY(!form.box.proxyModel());
        QCOMPARE(form.box.popup()->model(), &found);
        QVERIFY(form.show());
        form.box.setFocus();
        searcher.queries.clear();
        QTest::keyClick(&form.box, Qt::Key_K);
        // One key makes two queries: the empty one cancels the running search, then the new text
        // is searched.
        QCOMPARE(searcher.queries, (QStringList{QString(), QStringLiteral("k")}));
        form.clock.advance(120);
        // Unlike local filtering, which opens on "Not found", an empty searched model keeps the
        // popup closed.
        QVERIFY(!form.box.popup()->isVisible());
        // Rows arriving open it.
        found.setStringList({QStringLiteral("Kassel")});
        // setStringList() resets the model, and a reset does not open the popup. insertRows()
        // announces inserted rows, which does, even though the added row is blank.
        QVERIFY(!form.box.popup()->isVisible());
        found.insertRows(1, 1);
        form.clock.advance(120);
        QVERIFY(form.box.popup()->isVisible());
        // Every hide cancels the search.
        searcher.queries.clear();
        form.other.setFocus();
        QCOMPARE(searcher.queries, QStringList{QString()});
    }

    // A popup width of 0 means the smaller of the box's width and the style's; another value is
    // taken as it is, so 300 stays 300 over a box 180 wide.
    void popupWidth_data()
    {
        QTest::addColumn<int>("popupWidth");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("expected");
        QTest::newRow("follows a narrow box") << 0 << 180 << 180;
        QTest::newRow("at most the style's width") << 0 << 400 << st().popupList.width;
        QTest::newRow("fixed") << 300 << 180 << 300;
    }

    void popupWidth()
    {
        QFETCH(int, popupWidth);
        QFETCH(int, boxWidth);
        QFETCH(int, expected);
        Form form(popupWidth, boxWidth);
        form.box.setModel(&form.model);
        QVERIFY(form.show());
        QCOMPARE(form.box.popup()->width(), expected);
        // fixedWidth() gives the limit and not the current width: for popup width 0 and a box of
        // 180 it still returns the style's width.
        QCOMPARE(form.box.popup()->fixedWidth(), popupWidth ? popupWidth : st().popupList.width);
        if (guitest::guiScaleIndex() == 1)
            QCOMPARE(st().popupList.width, 250);
    }

    void sortAndFilterRoles()
    {
        Form form;
        form.box.setModel(&form.model);
        QSortFilterProxyModel* proxy = form.box.proxyModel();
        QVERIFY(proxy);
        QCOMPARE(proxy->filterCaseSensitivity(), Qt::CaseInsensitive);
        QVERIFY(proxy->dynamicSortFilter());
        // No window is shown and nothing typed: text set by the program must filter too. Of the
        // seven places just "abc" contains "ab", so one row is left.
        form.box.setText(QStringLiteral("ab"));
        form.box.setFilterRole(Qt::EditRole);
        QCOMPARE(proxy->filterRole(), int(Qt::EditRole));
        QCOMPARE(proxy->rowCount(), 1);
        form.box.setSortRole(Qt::EditRole);
        QCOMPARE(proxy->sortRole(), int(Qt::EditRole));
    }
};

BRIVOLA_GUI_TEST_MAIN_WM(TestAutoCompleteBox)

#include "tst_autocompletebox.moc"
