// The chats page's search widgets: the mode tabs and the business filter.

#include "app/core/uifacade.h"
#include "base/model/businessinfo.h"
#include "base/model/rvmodel.h"
#include "gui/profiles/businesscategoriesdialog.h"
#include "gui/profiles/businesssearchfilterwidget.h"
#include "gui/profiles/searchmodepanel.h"
#include "gui/theme/style.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tests/base/contextrig.h"
#include "tests/gui/support/guitest.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using crv::gui::BusinessSearchFilterWidget;
using crv::gui::SearchMode;
using crv::gui::SearchModePanel;
using crv::gui::TextButton;

// Lets the data tables below carry lists of modes, since addColumn() and QFETCH go through Qt's
// meta-type system. The macro specializes a global template and so stands outside the anonymous
// namespace.
Q_DECLARE_METATYPE(QList<int>)

namespace {

QStringList tabTexts(const SearchModePanel& panel)
{
    QStringList texts;
    for (const TextButton* button : panel.buttons())
        texts.append(button->text());
    return texts;
}

// Returns a list and not a single mode, so that no checked tab and two checked tabs both show up
// in a comparison. The mode comes from the button's "mode" property, as a tab's position does not
// give it.
QList<int> checkedModes(const SearchModePanel& panel)
{
    QList<int> modes;
    for (const TextButton* button : panel.buttons()) {
        if (button->isChecked())
            modes.append(button->property("mode").toInt());
    }
    return modes;
}

// Keeps the order of emission and any repeats, so one signal too many makes the list differ.
QList<int> emittedModes(const QSignalSpy& spy)
{
    QList<int> modes;
    for (const QList<QVariant>& args : spy)
        modes.append(int(args.at(0).value<SearchMode>()));
    return modes;
}

// Takes the dialogs shown, as the overlay would.
class DialogRecorder : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    void showDialog(QWidget* dialog, bool closeOnClickOutside, bool replaceAll) override
    {
        dialogs.append(dialog);
        flags.append({closeOnClickOutside, replaceAll});
    }
    // QPointer turns null when a dialog is destroyed elsewhere, so a test can notice that instead
    // of using a dead pointer. The recorder does not own the dialogs.
    QList<QPointer<QWidget>> dialogs;
    // Runs parallel to dialogs: entry i holds closeOnClickOutside first and replaceAll second for
    // dialog i.
    QList<QPair<bool, bool>> flags;
};

}  // namespace

// Each test builds its own widgets and relies on no other test. Where a TestContext is used, it is
// declared before the widget that points to it, so it is destroyed after that widget.
class TestSearchWidgets : public QObject {
    Q_OBJECT

private slots:
    void tabsInOrder()
    {
        SearchModePanel panel(nullptr);
        QCOMPARE(tabTexts(panel), (QStringList{QStringLiteral("All"), QStringLiteral("Chats"),
                                               QStringLiteral("People"), QStringLiteral("Bots"),
                                               QStringLiteral("Business")}));
        QList<int> modes;
        for (const TextButton* button : panel.buttons())
            modes.append(button->property("mode").toInt());
        // The mode numbers do not follow the tab order: "Bots" at index 3 has mode 5 and
        // "Business" at index 4 has mode 4. Code that picks a tab by index has to allow for this.
        QCOMPARE(modes, (QList<int>{1, 2, 3, 5, 4}));
        QCOMPARE(panel.mode(), 1);
        QCOMPARE(checkedModes(panel), QList<int>{1});
        QCOMPARE(panel.sizeHint().height(), panel.buttons().first()->height());
        QVERIFY(panel.sizeHint().height() > 0);
    }

    void setModeRules_data()
    {
        QTest::addColumn<QList<int>>("calls");
        QTest::addColumn<QList<int>>("emitted");
        QTest::addColumn<int>("finalMode");
        QTest::addColumn<QList<int>>("checked");

        // A new panel is already in mode 1, so selecting 1 changes nothing and emits nothing.
        QTest::newRow("current mode") << QList<int>{1} << QList<int>{} << 1 << QList<int>{1};
        QTest::newRow("people") << QList<int>{3} << QList<int>{3} << 3 << QList<int>{3};
        QTest::newRow("people twice") << QList<int>{3, 3} << QList<int>{3} << 3 << QList<int>{3};
        QTest::newRow("bots then business")
            << QList<int>{5, 4} << QList<int>{5, 4} << 4 << QList<int>{4};
        QTest::newRow("unknown") << QList<int>{0} << QList<int>{0} << 0 << QList<int>{};
        // The first unknown mode, 9, is taken: it is emitted, stored and leaves no tab checked.
        // The following 6 is dropped because there is no tab before or after the change, so the
        // mode stays 9.
        QTest::newRow("unknown twice") << QList<int>{9, 6} << QList<int>{9} << 9 << QList<int>{};
        // Leaving an unknown mode for a known one is a real change, so both 6 and 2 are emitted
        // and the "Chats" tab ends up checked.
        QTest::newRow("unknown then chats")
            << QList<int>{6, 2} << QList<int>{6, 2} << 2 << QList<int>{2};
    }
    void setModeRules()
    {
        QFETCH(QList<int>, calls);
        QFETCH(QList<int>, emitted);
        QFETCH(int, finalMode);
        QFETCH(QList<int>, checked);

        SearchModePanel panel(nullptr);
        QSignalSpy spy(&panel, &SearchModePanel::modeSelected);
        for (int mode : calls)
            panel.setMode(mode);
        QCOMPARE(emittedModes(spy), emitted);
        QCOMPARE(panel.mode(), finalMode);
        QCOMPARE(checkedModes(panel), checked);
        // currentButton() is null exactly when no tab is checked, which covers the rows that end
        // in an unknown mode.
        QCOMPARE(panel.currentButton() != nullptr, !checked.isEmpty());
    }

    void tabClickSelects()
    {
        SearchModePanel panel(nullptr);
        // The panel needs a real width and has to be exposed before the simulated click, which is
        // aimed at the centre of a laid-out tab.
        panel.resize(400, panel.sizeHint().height());
        QVERIFY(guitest::showAndExpose(&panel));
        QSignalSpy spy(&panel, &SearchModePanel::modeSelected);
        // Index 2 is "People", whose mode is 3, the value expected from the signal.
        TextButton* people = panel.buttons().at(2);
        QTest::mouseClick(people, Qt::LeftButton, {}, people->rect().center());
        QCOMPARE(emittedModes(spy), QList<int>{3});
        QCOMPARE(checkedModes(panel), QList<int>{3});
        guitest::saveScreenshot(&panel, QStringLiteral("searchmodepanel_people"));
    }

    void tabLayout_data()
    {
        QTest::addColumn<int>("count");
        // The counts cover the separate cases of the layout: several tabs with even gaps, a single
        // middle tab, two tabs at opposite edges and one tab at the left.
        QTest::newRow("five") << 5;
        QTest::newRow("three") << 3;
        QTest::newRow("two") << 2;
        QTest::newRow("one") << 1;
    }
    void tabLayout()
    {
        QFETCH(int, count);
        const int width = 500;
        const int margin = 12;
        QWidget host;
        QList<TextButton*> tabs;
        int total = 0;
        for (int i = 0; i < count; ++i) {
            // Tab i carries i + 1 letters, so the tabs differ in width and a layout that assumed
            // equal widths would miss the expected positions.
            auto* tab = new TextButton(&host, QString(i + 1, QLatin1Char('w')), TextButton::NoHover,
                                       crv::gui::style.accent, crv::gui::style.accent2,
                                       crv::gui::style.fontRegular13, QWIDGETSIZE_MAX);
            // Starts each tab off the expected row, so one that layoutTabs() failed to move would
            // not pass by chance.
            tab->move(-1, -1);
            total += tab->width();
            tabs.append(tab);
        }
        SearchModePanel::layoutTabs(tabs, width, margin);
        QCOMPARE(tabs.first()->pos(), QPoint(margin, 0));
        // With a single tab only the left margin applies; it is not pushed to the right edge.
        if (count > 1)
            QCOMPARE(tabs.last()->pos(), QPoint(width - margin - tabs.last()->width(), 0));
        // The division drops the remainder, which ends up before the last tab because that one is
        // pinned to the right margin. With five tabs and a total of 178, (500 - 24 - 178) / 4
        // gives gaps of 74 and leaves 2 over, so the last gap is 76.
        const int gap = count > 2 ? (width - 2 * margin - total) / (count - 1) : 0;
        // Stops before the last tab, whose position follows from the right margin and not from the
        // gap.
        for (int i = 1; i < count - 1; ++i) {
            QCOMPARE(tabs.at(i)->x(), tabs.at(i - 1)->x() + tabs.at(i - 1)->width() + gap);
            QCOMPARE(tabs.at(i)->y(), 0);
        }
        // Two tabs have no middle tab to compute a gap for, so it is enough that they do not
        // touch.
        if (count == 2)
            QVERIFY(tabs.at(1)->x() > tabs.at(0)->x() + tabs.at(0)->width());
    }

    void panelSpreadsItsTabs()
    {
        SearchModePanel panel(nullptr);
        panel.resize(480, panel.sizeHint().height());
        QVERIFY(guitest::showAndExpose(&panel));
        const QList<TextButton*>& tabs = panel.buttons();
        const int margin = crv::gui::style.mainScreenPages.marginX;
        QCOMPARE(tabs.first()->x(), margin);
        // The last tab's right edge is checked, not its x, because its width depends on the text
        // and font.
        QCOMPARE(tabs.last()->x() + tabs.last()->width(), 480 - margin);
        // "Bots" stands before "Business".
        QVERIFY(tabs.at(3)->x() < tabs.at(4)->x());
    }

    void filterOnOff()
    {
        rig::TestContext context(3);
        // The category has to be in the model for setCategory(12) below to find the name it puts
        // in the field.
        context.model()->businessCategories()->add(12, QStringLiteral("Bakery"));
        BusinessSearchFilterWidget widget(&context, nullptr);
        widget.resize(320, 200);
        QVERIFY(guitest::showAndExpose(&widget));
        QVERIFY(!widget.isActivated());
        const int switchHeight = widget.advancedSearchButton()->height();
        QCOMPARE(widget.sizeHint().height(), switchHeight);

        // Both signals write into one list, since two separate spies could not tell which of them
        // came first.
        QStringList order;
        connect(&widget, &BusinessSearchFilterWidget::filterChanged, this,
                [&order] { order.append(QStringLiteral("filter")); });
        connect(&widget, &BusinessSearchFilterWidget::activationChanged, this,
                [&order] { order.append(QStringLiteral("activation")); });

        QTest::mouseClick(widget.advancedSearchButton(), Qt::LeftButton, {},
                          widget.advancedSearchButton()->rect().center());
        QVERIFY(widget.isActivated());
        // The filter is reported before the activation, so a listener to filterChanged is called
        // ahead of one to activationChanged.
        QCOMPARE(order, (QStringList{QStringLiteral("filter"), QStringLiteral("activation")}));
        QVERIFY(widget.locationInput()->isVisible());
        QVERIFY(widget.specializationInput()->isVisible());
        QVERIFY(widget.availableNowCheckbox()->isVisible());
        QCOMPARE(widget.focusProxy(), widget.locationInput());
        // The 18 covers the spacing: filterLayout() shows 6 after the specialization field and 6
        // after the location field, which leaves 6 below the checkbox.
        QCOMPARE(widget.sizeHint().height(), switchHeight +
                                                 widget.specializationInput()->sizeHint().height() +
                                                 widget.locationInput()->sizeHint().height() +
                                                 widget.availableNowCheckbox()->height() + 18);
        guitest::saveScreenshot(&widget, QStringLiteral("businessfilter_on"));

        order.clear();
        widget.setCategory(12);
        QCOMPARE(widget.specializationInput()->text(), QStringLiteral("Bakery"));
        widget.locationInput()->setText(QStringLiteral("Berlin"));
        widget.availableNowCheckbox()->setChecked(true);
        // Three changes give two signals: setCategory() called from code reports nothing itself,
        // while the location text and the checkbox each do. A category chosen in the dialog is
        // reported, as categoryFromDialog() checks.
        QCOMPARE(order, (QStringList{QStringLiteral("filter"), QStringLiteral("filter")}));
        const crv::gui::BusinessSearchFilter on = widget.filter();
        // The filter holds the id as qint64 while categoryId() returns quint64. QCOMPARE wants the
        // same type on both sides, hence the different casts here and further down.
        QCOMPARE(on.categoryId, qint64(12));
        QCOMPARE(on.location, QStringLiteral("Berlin"));
        QVERIFY(on.availableNow);

        // Off: the cleared location and box report, then the switch does.
        order.clear();
        widget.setActivated(false);
        // Clearing category 12 adds no signal of its own, so there are three "filter" entries and
        // not four. The activation again comes last, when the filter is already empty.
        QCOMPARE(order, (QStringList{QStringLiteral("filter"), QStringLiteral("filter"),
                                     QStringLiteral("filter"), QStringLiteral("activation")}));
        QVERIFY(!widget.advancedSearchButton()->isChecked());
        QCOMPARE(widget.categoryId(), quint64(0));
        QVERIFY(widget.specializationInput()->text().isEmpty());
        QVERIFY(widget.locationInput()->text().isEmpty());
        QVERIFY(!widget.availableNowCheckbox()->isChecked());
        QVERIFY(widget.locationInput()->isHidden());
        // The location field is hidden now, so it must no longer receive the widget's focus.
        QCOMPARE(widget.focusProxy(), nullptr);
        QVERIFY(widget.filter().isEmpty());
        QCOMPARE(widget.sizeHint().height(), switchHeight);

        // On again starts from an empty filter.
        widget.setActivated(true);
        QVERIFY(widget.filter().isEmpty());
    }

    void filterOffIsEmpty()
    {
        rig::TestContext context(3);
        BusinessSearchFilterWidget widget(&context, nullptr);
        // The fields accept values while the switch is off, but filter() ignores them until the
        // widget is activated.
        widget.locationInput()->setText(QStringLiteral("Paris"));
        widget.availableNowCheckbox()->setChecked(true);
        QVERIFY(widget.filter().isEmpty());
        QVERIFY(!widget.isActivated());
    }

    void unknownCategory_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << quint64(12) << QStringLiteral("Bakery");
        // An id missing from the model clears the field's text yet still goes into the filter, so
        // 99 is searched for without a name being shown.
        QTest::newRow("unknown") << quint64(99) << QString();
        QTest::newRow("none") << quint64(0) << QString();
    }
    void unknownCategory()
    {
        QFETCH(quint64, id);
        QFETCH(QString, name);
        rig::TestContext context(3);
        context.model()->businessCategories()->add(12, QStringLiteral("Bakery"));
        BusinessSearchFilterWidget widget(&context, nullptr);
        // Without activation filter() would be empty and the category check at the end could not
        // see the id.
        widget.setActivated(true);
        // Puts "Bakery" in the field first, so the rows with 99 and 0 prove that an old name is
        // removed. The "known" row sets the same id twice.
        widget.setCategory(12);
        widget.setCategory(id);
        QCOMPARE(widget.specializationInput()->text(), name);
        QCOMPARE(widget.filter().categoryId, qint64(id));
    }

    // The specialization field opens the categories dialog; its choice
    // becomes the filter's category.
    void categoryFromDialog()
    {
        rig::TestContext context(3);
        context.model()->businessCategories()->add(12, QStringLiteral("Bakery"));
        BusinessSearchFilterWidget widget(&context, nullptr);
        widget.setActivated(true);
        DialogRecorder recorder;
        // The facade is a global registration, so the recorder receives the dialog that the widget
        // opens through it.
        crv::UiFacade::registerImplementation(&recorder);
        QSignalSpy changed(&widget, &BusinessSearchFilterWidget::filterChanged);
        // Emitting the signal directly stands in for a press, so the widget need not be shown. The
        // dialog is recorded before the emit returns.
        emit widget.specializationInput()->pressed();
        // Unregistered before the checks, because a failing QCOMPARE returns from the function at
        // once and would leave the global pointing at a destroyed local.
        crv::UiFacade::registerImplementation(nullptr);
        QCOMPARE(recorder.dialogs.size(), 1);
        // The dialog closes on a click outside and does not replace the dialogs already open.
        QCOMPARE(recorder.flags.at(0), qMakePair(true, false));
        auto* dialog = qobject_cast<crv::gui::BusinessCategoriesDialog*>(recorder.dialogs.at(0));
        QVERIFY(dialog);
        // Opening the dialog alone must leave the filter unchanged; only a choice in it is
        // reported, exactly once.
        QCOMPARE(changed.count(), 0);
        emit dialog->categorySelected(12);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(widget.specializationInput()->text(), QStringLiteral("Bakery"));
        QCOMPARE(widget.filter().categoryId, qint64(12));
        // The recorder holds no ownership, so the test deletes the dialog itself while the widget
        // and the context still exist.
        delete dialog;
    }

    // Typed text is matched as it stands, never as a pattern.
    void typedTextIsPlain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("matches");
        // A lone parenthesis would be an invalid regular expression; as plain text it finds the
        // one place that contains it.
        QTest::newRow("parenthesis")
            << QStringLiteral("(") << QStringList{QStringLiteral("(North)")};
        // As a pattern this would match all three places, but none of them contains a dot followed
        // by a star.
        QTest::newRow("pattern") << QStringLiteral(".*") << QStringList{};
        // Shows that case is ignored and that the match may start inside the text: "north" finds
        // "(North)" behind its parenthesis.
        QTest::newRow("word") << QStringLiteral("north")
                              << QStringList{QStringLiteral("(North)"),
                                             QStringLiteral("North Cape")};
    }
    void typedTextIsPlain()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, matches);
        QStringListModel places(
            {QStringLiteral("(North)"), QStringLiteral("North Cape"), QStringLiteral("Paris")});
        crv::gui::AutoCompleteBox box(nullptr, QStringLiteral("Location"), 100,
                                      crv::gui::style.fontRegular13, crv::gui::style.fontRegular13,
                                      crv::gui::LineInput::CaptionInside,
                                      crv::gui::LineInput::NoFilter, 0);
        box.setModel(&places);
        box.setText(typed);
        // Called explicitly after the text is set, so that the proxy model is filtered by the time
        // its rows are read.
        box.updateSuggestions();
        QStringList shown;
        for (int row = 0; row < box.proxyModel()->rowCount(); ++row)
            shown.append(box.proxyModel()->index(row, 0).data().toString());
        // Compares the order too: the matches keep the order of the source model.
        QCOMPARE(shown, matches);
    }

    void filterLayout()
    {
        rig::TestContext context(3);
        BusinessSearchFilterWidget widget(&context, nullptr);
        widget.setActivated(true);
        // The height is taken after the activation, because the size hint covers only the switch
        // while the filter is off.
        widget.resize(300, widget.sizeHint().height());
        QVERIFY(guitest::showAndExpose(&widget));
        const int top = widget.advancedSearchButton()->height();
        // QRect::right() is x + width - 1, so a right margin of 10 in a width of 300 puts it at
        // 289.
        QCOMPARE(widget.advancedSearchButton()->geometry().right(), 300 - 10 - 1);
        // The field starts directly below the switch with no gap and fills the width between the
        // margins: 300 - 2 * 10 = 280.
        QCOMPARE(widget.specializationInput()->geometry(),
                 QRect(10, top, 280, widget.specializationInput()->sizeHint().height()));
        // Each further row starts 6 below the one before. With a switch of 30 and fields of 40,
        // the location would be at 30 + 6 + 40 = 76 and the checkbox at 76 + 6 + 40 = 122.
        const int locationY = top + 6 + widget.specializationInput()->sizeHint().height();
        QCOMPARE(widget.locationInput()->geometry(),
                 QRect(10, locationY, 280, widget.locationInput()->sizeHint().height()));
        QCOMPARE(widget.availableNowCheckbox()->pos(),
                 QPoint(10, locationY + 6 + widget.locationInput()->sizeHint().height()));
        // The specialization is picked in the dialog and not typed, so its field is read-only and
        // takes no focus, while the location field can be clicked and edited.
        QCOMPARE(widget.specializationInput()->focusPolicy(), Qt::NoFocus);
        QVERIFY(widget.specializationInput()->isReadOnly());
        QCOMPARE(widget.locationInput()->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(widget.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(widget.specializationInput()->maxLength(), 50);
        QCOMPARE(widget.locationInput()->maxLength(), 100);
    }
};

BRIVOLA_GUI_TEST_MAIN(TestSearchWidgets)

#include "tst_searchwidgets.moc"
