// The business hours editor on the real main window's overlay, signed in at
// the loopback test server. Registered in two locales, one of them in a time
// zone half an hour off the hour.

#include "tests/gui/profiles/businessrig.h"

#include "gui/profiles/businesshourseditdialog.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/scrollarea.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

using businesstest::arrived;
using businesstest::Info;
using businesstest::kWait;
using businesstest::Range;
using crv::gui::BusinessHoursEditDialog;
namespace biz = tl::business;

// Drives the business hours editor through its real widgets and checks the outcome on screen and
// in the schedule the test server receives. Most tests call open(), which stores a profile on the
// own user and shows the dialog, and then inspect the blocks or call save(), which presses the
// dialog's button and rebuilds the schedule from the recorded request. One rig serves the whole
// run, and the overlay is cleared after each test. The profile put on the own user outlives a
// test, so the test that needs none has to come first. Ranges are in UTC, with days counted from
// Monday as 1.
Q_DECLARE_METATYPE(QList<businesstest::Range>)

namespace {

constexpr quint32 kSave = biz::TLPEditBusinessSchedule::kTypeId;

// The first day of the week of the locale the test runs in.
Qt::DayOfWeek expectedFirstDay()
{
    // An unset variable reads as an empty string, which matches neither prefix, so the system
    // locale decides. Matching by prefix also accepts a name with an encoding, such as
    // de_DE.UTF-8.
    const QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.startsWith(QLatin1String("de_DE")))
        return Qt::Monday;
    if (locale.startsWith(QLatin1String("en_US")))
        return Qt::Sunday;
    return QLocale::system().firstDayOfWeek();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, so moving a test changes which
// profile the own user already has when it starts.
class TestBusinessHoursEditor : public QObject {
    Q_OBJECT

private:
    businesstest::Rig rig_;

    // The profile is stored before the dialog is built from the user. With withProfile false the
    // ranges are ignored and the own user stays as it is. Callers check the result before they use
    // it.
    BusinessHoursEditDialog* open(const QList<Range>& ranges, bool withProfile = true)
    {
        if (withProfile)
            rig_.self()->setBusinessProfile(businesstest::profileRecord(Info(), ranges));
        rig_.facade()->showDialog(new BusinessHoursEditDialog(rig_.self()), true, false);
        return rig_.waitFor<BusinessHoursEditDialog>();
    }
    // Saves and returns the schedule the server received.
    crv::base::RVBusinessSchedule save()
    {
        // Requests of earlier tests are dropped first. One left over would end the wait below at
        // once and be read as the answer to this click.
        rig_.service.sessions->clearRecords();
        // A click that fails, or a request that does not arrive within kWait, gives an empty
        // schedule, so a test that expects items stops at its size check.
        if (!rig_.clickHolder(true) ||
            !QTest::qWaitFor([this] { return !rig_.service.sessions->arrivals(kSave).isEmpty(); },
                             kWait))
            return {};
        const auto sent = arrived<biz::TLPEditBusinessSchedule>(rig_);
        // The received items go through the model's own schedule class, so that the tests compare
        // days and UTC intervals and not wire records.
        biz::TL_businessSchedule schedule;
        schedule.items = sent->items;
        return crv::base::RVBusinessSchedule(schedule);
    }
    void clickAdd(BusinessHoursEditDialog* dialog)
    {
        // The button gets a real mouse event and no direct call, so a disabled button ignores it.
        // The test of the ten block limit depends on that.
        crv::gui::IconButton* add = dialog->content()->addButton();
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    }

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stopAll(); }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // Runs first: the own user has no business profile yet.
    void newBlockSendsNothing()
    {
        BusinessHoursEditDialog* dialog = open({}, false);
        QVERIFY(dialog);
        QVERIFY(dialog->content()->inputs().isEmpty());
        clickAdd(dialog);
        QCOMPARE(dialog->content()->inputs().size(), 1);
        crv::gui::BusinessHoursInput* block = dialog->content()->inputs().first();
        QCOMPARE(block->intervalInput()->startEdit()->time(), QTime(9, 0));
        QCOMPARE(block->intervalInput()->endEdit()->time(), QTime(18, 0));
        QVERIFY(block->days().isEmpty());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("hours_editor"));
        // The new block has hours but no day, so it adds no item to the schedule that is sent.
        QVERIFY(save().items().isEmpty());
    }

    // The delete mark paints the cross's colour under its icon: the icon's
    // square takes the white of the dialog and only the cross shows the fill.
    void deleteMarkShowsOnlyTheCross()
    {
        crv::gui::TimeIntervalInput input(nullptr);
        crv::gui::IconButton* mark = input.deleteButton();
        const QColor fill(170, 187, 204);
        QCOMPARE(mark->currentColor(), fill);
        // The grab lays the fields out first.
        const QImage grab = input.grab().toImage();
        // The icon's rectangle is in the button's coordinates, and adding the button's position
        // brings it into those of the grabbed field. The position is read after the grab because
        // the layout has run by then.
        const QRect icon = mark->iconRect().translated(mark->pos());
        const QString mismatch = guitest::crossIconMismatch(grab, icon, Qt::white, fill);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        guitest::saveScreenshot(&input, QStringLiteral("hours_delete_mark"));
    }

    void dayLabelsTellTheDaysApart_data()
    {
        QTest::addColumn<QLocale>("language");
        QTest::addColumn<QStringList>("monToSun");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringList{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
        // Every short name starts with the article; the narrow names differ.
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::UnitedStates)
                                << QString::fromUtf8(
                                       "\u0646 \u062b \u0631 \u062e \u062c "
                                       "\u0633 \u062d")
                                       .split(QLatin1Char(' '));
    }

    // The boxes' labels under the default locale the interface language makes.
    void dayLabelsTellTheDaysApart()
    {
        QFETCH(QLocale, language);
        QFETCH(QStringList, monToSun);
        // A default constructed QLocale copies the current default. It is put back as soon as the
        // block is built and before any comparison, because a failing QCOMPARE leaves the function
        // and would otherwise leave the changed locale to the tests that follow.
        const QLocale before;
        QLocale::setDefault(language);
        crv::gui::BusinessHoursInput block(nullptr);
        QLocale::setDefault(before);
        for (const crv::gui::Checkbox* box : block.dayBoxes()) {
            // Qt counts the days from Monday as 1 to Sunday as 7, whatever the locale, so
            // Saturday, 6, is looked up at index 5 and gives "Sa" in the English row.
            const int day = int(box->property("day").value<Qt::DayOfWeek>());
            QCOMPARE(box->text(), monToSun.at(day - 1));
        }
    }

    void daysFollowTheLocale()
    {
        BusinessHoursEditDialog* dialog = open({});
        QVERIFY(dialog);
        clickAdd(dialog);
        crv::gui::BusinessHoursInput* block = dialog->content()->inputs().first();
        const QList<crv::gui::Checkbox*>& boxes = block->dayBoxes();
        QCOMPARE(boxes.size(), 7);
        const Qt::DayOfWeek first = expectedFirstDay();
        QCOMPARE(boxes.first()->property("day").value<Qt::DayOfWeek>(), first);
        QCOMPARE(boxes.first()->text(), QLocale().dayName(first, QLocale::ShortFormat).left(2));
        // The boxes stand at a fixed step in week order.
        QCOMPARE(boxes.at(1)->x() - boxes.at(0)->x(), boxes.at(6)->x() - boxes.at(5)->x());
        // Checked last box first: the days go out in box order.
        QTest::mouseClick(boxes.last(), Qt::LeftButton, {}, boxes.last()->rect().center());
        QTest::mouseClick(boxes.first(), Qt::LeftButton, {}, boxes.first()->rect().center());
        const crv::base::RVBusinessSchedule sent = save();
        QCOMPARE(sent.items().size(), 1);
        const QList<Qt::DayOfWeek> days = sent.items().first().days;
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.first(), first);
        // This is the day before the first one, the last of the week: Sunday, 7, gives 12 % 7 + 1
        // = 6, Saturday, and Monday, 1, gives 6 % 7 + 1 = 7, Sunday.
        QCOMPARE(days.last(), Qt::DayOfWeek((int(first) + 5) % 7 + 1));
    }

    void tenBlocksDisableAdding()
    {
        BusinessHoursEditDialog* dialog = open({});
        QVERIFY(dialog);
        crv::gui::IconButton* add = dialog->content()->addButton();
        for (int i = 0; i < 10; ++i)
            clickAdd(dialog);
        QCOMPARE(dialog->content()->inputs().size(), 10);
        QVERIFY(!add->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(add->currentColor(), QColor(238, 238, 238), kWait);
        // An eleventh click must change nothing, which shows that the limit holds for the click
        // and not just for the look of the button.
        clickAdd(dialog);
        QCOMPARE(dialog->content()->inputs().size(), 10);

        // Taking out a block from the middle brings the count to nine, below the limit, and that
        // alone has to enable adding again.
        crv::gui::IconButton* remove =
            dialog->content()->inputs().at(3)->intervalInput()->deleteButton();
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QCOMPARE(dialog->content()->inputs().size(), 9);
        QVERIFY(add->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(add->currentColor(), QColor(Qt::white), kWait);
    }

    // Turning the wheel over a field that is not being edited scrolls the
    // blocks and leaves the time alone; a field being edited steps.
    void wheelScrollsPastTheFields()
    {
        QList<Range> ranges;
        for (int i = 0; i < 8; ++i)
            ranges.append({QTime(12, 0), QTime(13, 0), {1}});
        BusinessHoursEditDialog* dialog = open(ranges);
        QVERIFY(dialog);
        QScrollBar* bar = dialog->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // From the top the bar can only move down, which is the direction of the turn below: -120
        // is one wheel notch towards the user.
        bar->setValue(0);
        crv::gui::TimeEdit* edit = dialog->content()->inputs().first()->intervalInput()->endEdit();
        const QTime before = edit->time();
        const auto turn = [edit] {
            const QPointF at = edit->rect().center();
            QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // As from the window system, so that an ignored turn goes on to
            // the parents.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            // The event goes to notify() directly because sendEvent() would clear the spontaneous
            // mark just set.
            qApp->notify(edit, &wheel);
        };
        turn();
        QCOMPARE(edit->time(), before);
        QVERIFY(!edit->hasFocus());
        QVERIFY(bar->value() > 0);

        // A widget gets the keyboard focus only in an active window, so the window is activated
        // and waited for before the field asks for it.
        rig_.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig_.window()));
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kWait);
        turn();
        QVERIFY(edit->time() != before);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QList<Range>>("ranges");
        // The end lies before the start, so the range runs into the next day. It must come back as
        // one item and not as two halves.
        QTest::newRow("across midnight") << QList<Range>{{QTime(22, 0), QTime(2, 0), {1, 3}}};
        QTest::newRow("two on one day")
            << QList<Range>{{QTime(8, 0), QTime(10, 0), {2}}, {QTime(12, 30), QTime(14, 0), {2}}};
        QTest::newRow("none") << QList<Range>{};
    }
    void roundTrip()
    {
        QFETCH(QList<Range>, ranges);
        BusinessHoursEditDialog* dialog = open(ranges);
        QVERIFY(dialog);
        const QList<crv::gui::BusinessHoursInput*>& blocks = dialog->content()->inputs();
        QCOMPARE(blocks.size(), ranges.size());
        for (int i = 0; i < ranges.size(); ++i) {
            const crv::base::RVTimeInterval utc(ranges[i].from, ranges[i].to, false);
            QCOMPARE(blocks[i]->intervalInput()->startEdit()->time(), utc.localFrom());
            // The fields show the zone's local time.
            const int offset = QDateTime::currentDateTime().offsetFromUtc();
            // QTime::addSecs() wraps at midnight. In a zone five and a half hours ahead, 22:00
            // plus 19800 seconds gives 03:30, and saving has to turn that back into 22:00 on the
            // original days.
            QCOMPARE(utc.localFrom(), ranges[i].from.addSecs(offset));
            QCOMPARE(blocks[i]->intervalInput()->endEdit()->time(), utc.localTo());
        }
        const crv::base::RVBusinessSchedule sent = save();
        QCOMPARE(sent.items().size(), ranges.size());
        for (int i = 0; i < ranges.size(); ++i) {
            const crv::base::RVBusinessScheduleItem& item = sent.items().at(i);
            QCOMPARE(item.interval.from(), ranges[i].from);
            QCOMPARE(item.interval.to(), ranges[i].to);
            QList<int> days;
            for (Qt::DayOfWeek day : item.days)
                days.append(int(day));
            // The days arrive in the order of the boxes, which begins with the locale's first day,
            // while the expected list is ascending.
            std::sort(days.begin(), days.end());
            QCOMPARE(days, ranges[i].days);
        }
    }
};

int main(int argc, char** argv)
{
    return businesstest::runWithWindowManager<TestBusinessHoursEditor>(argc, argv);
}

#include "tst_businesshourseditor.moc"
