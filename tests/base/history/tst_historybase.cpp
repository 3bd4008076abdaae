/*
 * Checks the history container and its items through a test item of fixed body height and a
 * history that records the notifications it receives. Most tests build a Fixture, add items to it,
 * give it a width, and then compare pixel positions, search results or recorded notifications with
 * sums worked out by hand. Positions mean something only after resizeToWidth, so tests about
 * geometry call it before they read tops. Tests about days and times also swap the process's time
 * zone, default locale or application clock; these are shared by the whole program and have to be
 * put back before the next test.
 */
#include "app/core/clock.h"
#include "base/history/historybase.h"
#include "base/history/historyitem.h"
#include "base/history/localdays.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

#include <ctime>
#include <memory>
#include <vector>

using namespace crv::base;

namespace {

// An item whose body has a set height (0 while deleted).
class TestItem final : public HistoryItem {
public:
    // The date is set here, before the item can be added, because the history compares days when
    // it decides on a date header.
    TestItem(HistoryBase* history, qint32 date, int bodyHeight, bool deleted = false)
        : HistoryItem(history), bodyHeight_(bodyHeight), deleted_(deleted)
    {
        setDate(date);
    }

    // The width is recorded so that tests can tell whether and how an item was laid out: -1 means
    // not since the last reset. A deleted item takes no height, whatever body height it was given.
    int layout(int width) override
    {
        lastLayoutWidth = width;
        const int h = deleted_ ? 0 : bodyHeight_;
        setBodySize(h, width);
        return h;
    }
    // Keeps the position handed to the body, which lies below any unread bar and date header. The
    // painter is ignored, so a test may pass null.
    void paint(QPainter*, int top, const HistoryPaintArgs&) override { paintedAt = top; }
    bool isDeleted() const override { return deleted_; }

    // Changes only the stored number. The history goes on using the old height until the item is
    // laid out again, for example by repaint(true).
    void setBodyHeight(int height) { bodyHeight_ = height; }

    int lastLayoutWidth = -1;
    int paintedAt = -1;

private:
    int bodyHeight_;
    bool deleted_;
};

// Records what the container reports.
class RecordingHistory final : public HistoryBase {
public:
    ~RecordingHistory() override = default;

    void heightChanged() override { ++heightChanges; }
    void itemsChanged() override { ++itemsChanges; }
    void itemChanged(HistoryItem* item) override { changed.append(item); }
    // The pointer is good for comparison only: in destroyedItemLeavesItsBlock the item is already
    // gone when this list is read.
    void itemRemoved(HistoryItem* item) override { removed.append(item); }

    // Leaves `removed` as it is, so that list covers the whole life of the history while the other
    // three restart.
    void resetCounts()
    {
        heightChanges = 0;
        itemsChanges = 0;
        changed.clear();
    }

    int heightChanges = 0;
    int itemsChanges = 0;
    QList<HistoryItem*> changed;
    QList<HistoryItem*> removed;
};

// The time is local, as days are split at local midnight: at(10, 23) and at(11, 0) are one hour
// apart and still belong to two days.
qint32 at(int day, int hour)
{
    return qint32(QDateTime(QDate(2026, 3, day), QTime(hour, 0)).toSecsSinceEpoch());
}

// With these three numbers the first item, at 7, is 41 + 10 = 51 high and ends at 58. Later items
// of the same day add 10 each, and the bottom margin closes the sum: three items give 7 + 41 + 30
// + 7 = 85.
constexpr int kBody = 10;
// Date header height plus the spacing below it, 41 in all. The unread bar has the same two
// numbers, so it takes 41 as well. metricDefaults fails first if the metrics move away from these
// values.
constexpr int kHeader = 25 + 16;
constexpr int kMargin = 7;

// The items are declared after the history, so they go first.
struct Fixture {
    RecordingHistory history;
    // Owns the items; the history only refers to them. Each sits behind its own pointer, so the
    // raw pointers held by tests and blocks stay good when the vector grows.
    std::vector<std::unique_ptr<TestItem>> items;

    TestItem* add(qint32 date, int bodyHeight = kBody, bool deleted = false)
    {
        items.push_back(std::make_unique<TestItem>(&history, date, bodyHeight, deleted));
        history._addItem(items.back().get());
        return items.back().get();
    }
    // All items share one date, so only the first of an empty history gets a day header. The
    // position sums in the tests below depend on that.
    void addMany(int count)
    {
        for (int i = 0; i < count; ++i)
            add(at(10, 12));
    }
};

// Shared by all tests that use the fake clock. Each of them sets it to 1000 before starting the
// clock, so what an earlier test left here does not matter.
quint64 fakeMs = 0;
quint64 fakeTicks()
{
    return fakeMs;
}

// Puts the time zone back as it was when the returned guard goes.
[[nodiscard]] auto keepTimeZone()
{
    // Remembered apart from the value, as an unset variable and an empty one read the same through
    // qgetenv but have to be restored differently.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray zone = qgetenv("TZ");
    // Captured by value, since the guard runs long after this function has returned. A guard is
    // used because a failed QCOMPARE returns from the test at once and would skip clean-up written
    // at its end.
    return qScopeGuard([hadZone, zone] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        // The C library keeps what it last read from TZ, so changing the variable has to be
        // followed by this call.
        tzset();
    });
}

// The time zone `zone` until it ends; then the one before.
struct InZone {
    explicit InZone(const QByteArray& zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    // Members are initialised before the constructor body runs, so the old zone is saved here
    // before the body overwrites TZ, although this line stands below it.
    const decltype(keepTimeZone()) restore = keepTimeZone();
};

// The fake clock at 1 s and the zone UTC, both put back when it ends; the
// evening is 21:30 UTC on March 10, 2026.
struct EveningInUtc {
    EveningInUtc()
    {
        fakeMs = 1000;
        crv::appClock()->start(1000000, 1, &fakeTicks);  // one tick a millisecond
        qputenv("TZ", "UTC0");
        tzset();
    }
    // Starts the clock again with its default arguments. The zone comes back right after, when the
    // `zone` member is destroyed.
    ~EveningInUtc() { crv::appClock()->start(); }
    // A copy would restore the clock and the zone a second time, perhaps in the middle of a test.
    EveningInUtc(const EveningInUtc&) = delete;
    EveningInUtc& operator=(const EveningInUtc&) = delete;

    // Has to be a member with an initialiser, not a statement in the constructor: this way it
    // reads TZ before the constructor sets UTC0.
    const decltype(keepTimeZone()) zone = keepTimeZone();
    // Computed with Qt::UTC, so the number does not depend on the zone in force while members are
    // initialised.
    const qint32 evening =
        qint32(QDateTime(QDate(2026, 3, 10), QTime(21, 30), Qt::UTC).toSecsSinceEpoch());
};

}  // namespace

// Each test builds its own history, and the slots are independent as long as the zone, clock and
// locale are put back. Slots ending in _data fill the table for the slot of the same name, which
// then runs once for each row.
class HistoryBaseTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. Expected texts such as "March 10" and "09:05"
    // are English, so the locale must not come from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void metricDefaults()
    {
        const HistoryMetrics& m = historyMetrics();
        QCOMPARE(m.itemSpacing, 16);
        QCOMPARE(m.margin, 7);
        QCOMPARE(m.maxMessageWidth, 450);
        QCOMPARE(m.minMessageWidth, 200);
        QCOMPARE(m.dateHeaderHeight, 25);
        QCOMPARE(m.unreadBarHeight, 25);
    }

    // An item takes three quarters of the history's width, rounded down and kept within 200 to
    // 450. A width of 266 gives 199 and is raised to 200; 599 gives 449; 601 gives 450, which is
    // also the cap.
    void itemWidth_data()
    {
        QTest::addColumn<int>("historyWidth");
        QTest::addColumn<int>("itemWidth");
        QTest::newRow("zero: narrowest") << 0 << 200;
        QTest::newRow("below narrowest") << 266 << 200;
        QTest::newRow("three quarters") << 400 << 300;
        QTest::newRow("truncated") << 599 << 449;
        QTest::newRow("widest reached") << 601 << 450;
        QTest::newRow("capped") << 1000 << 450;
    }
    void itemWidth()
    {
        QFETCH(int, historyWidth);
        QFETCH(int, itemWidth);
        // The rule is checked twice: here as a plain function, and below as the width that really
        // reaches an item's layout.
        QCOMPARE(historyItemWidth(historyWidth), itemWidth);

        Fixture f;
        TestItem* item = f.add(at(10, 12));
        f.history.resizeToWidth(historyWidth + 1);  // not the stored width
        f.history.resizeToWidth(historyWidth);
        QCOMPARE(item->lastLayoutWidth, itemWidth);
        QCOMPARE(item->width(), itemWidth);
    }

    // A block holds 50 items, so the 51st opens a second one. Day headers look across that border:
    // the new item is of the same day and gets none, which is why both heights contain a single
    // kHeader.
    void fiftyOnePerTwoBlocks()
    {
        Fixture f;
        f.addMany(50);
        // 7 + 41 + 500 + 7 = 555.
        QCOMPARE(f.history.resizeToWidth(600), kMargin + kHeader + 50 * kBody + kMargin);
        QList<int> tops;
        for (const auto& item : f.items)
            tops.append(item->top());
        QCOMPARE(f.history.blocks().size(), 1);

        f.history.resetCounts();
        TestItem* last = f.add(at(10, 13));
        QCOMPARE(f.history.blocks().size(), 2);
        QCOMPARE(f.history.blocks().at(0)->count(), 50);
        QCOMPARE(last->block(), f.history.blocks().at(1));
        // Indexes count within the block, so they start again at 0 here.
        QCOMPARE(last->indexInBlock(), 0);
        // An item that opens a new block is reported through itemsChanged, while one appended to a
        // laid-out block is reported through heightChanged, as appendedItemsMatchFullLayout shows.
        QCOMPARE(f.history.itemsChanges, 1);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(f.items[i]->top(), tops[i]);

        // The new block is placed by the next full layout.
        QCOMPARE(f.history.resizeToWidth(600), kMargin + kHeader + 51 * kBody + kMargin);
        QCOMPARE(last->top(), kMargin + kHeader + 50 * kBody);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(f.items[i]->top(), tops[i]);
        QCOMPARE(last->previous(), f.items[49].get());
        QCOMPARE(f.items[49]->next(), last);
    }

    // Items appended to a laid-out block are placed one by one. The test keeps those positions,
    // forces a full layout and expects the same result, so the two ways of placing items cannot
    // drift apart.
    void appendedItemsMatchFullLayout()
    {
        Fixture f;
        f.add(at(10, 12));
        f.history.resizeToWidth(600);
        f.history.resetCounts();
        f.add(at(10, 13), 30);
        f.add(at(11, 9), 0, true);
        f.add(at(11, 10), 20);
        f.add(at(11, 11), 0, true);
        f.add(at(11, 12), 0, true);
        f.add(at(12, 8), 15);
        // One report for each item added, the deleted ones of height 0 included.
        QCOMPARE(f.history.heightChanges, 6);
        QCOMPARE(f.history.itemsChanges, 0);

        QList<int> tops, heights;
        for (const auto& item : f.items) {
            tops.append(item->top());
            heights.append(item->height());
        }
        const int height = f.history.height();
        // The width stays at 600, so the layout has to be marked old for the next call to work
        // everything out again.
        f.history.markLayoutDirty();
        QCOMPARE(f.history.resizeToWidth(600), height);
        for (int i = 0; i < int(f.items.size()); ++i) {
            QCOMPARE(f.items[i]->top(), tops[i]);
            QCOMPARE(f.items[i]->height(), heights[i]);
        }
        // Three days show a header, and the three deleted items add nothing: 7 + 123 + 75 + 7 =
        // 212.
        QCOMPARE(height, kMargin + 3 * kHeader + kBody + 30 + 20 + 15 + kMargin);
    }

    // A header goes to the first item of a day that is not deleted. In the last row the 8 o'clock
    // item of the 11th is deleted, so the 9 o'clock one carries the header and the 10 o'clock one
    // does not.
    void dayHeaders_data()
    {
        QTest::addColumn<QList<qint32>>("dates");
        QTest::addColumn<QList<bool>>("deleted");
        QTest::addColumn<QList<bool>>("headers");
        QTest::newRow("first") << QList<qint32>{at(10, 12)} << QList<bool>{false}
                               << QList<bool>{true};
        QTest::newRow("same day none") << QList<qint32>{at(10, 9), at(10, 23)}
                                       << QList<bool>{false, false} << QList<bool>{true, false};
        QTest::newRow("new day") << QList<qint32>{at(10, 23), at(11, 0)}
                                 << QList<bool>{false, false} << QList<bool>{true, true};
        QTest::newRow("deleted never") << QList<qint32>{at(10, 12), at(11, 12)}
                                       << QList<bool>{true, true} << QList<bool>{false, false};
        QTest::newRow("after a deleted first of the day")
            << QList<qint32>{at(10, 12), at(11, 8), at(11, 9), at(11, 10)}
            << QList<bool>{false, true, false, false} << QList<bool>{true, false, true, false};
    }
    // No width is set: headers are decided when an item is added, not when it is laid out.
    void dayHeaders()
    {
        QFETCH(QList<qint32>, dates);
        QFETCH(QList<bool>, deleted);
        QFETCH(QList<bool>, headers);
        Fixture f;
        for (int i = 0; i < dates.size(); ++i)
            f.add(dates[i], kBody, deleted[i]);
        for (int i = 0; i < dates.size(); ++i)
            QCOMPARE(f.items[i]->hasComponent(HistoryItemComponent::DateHeader), headers[i]);
    }

    void dayHeaderText()
    {
        Fixture f;
        TestItem* item = f.add(at(10, 12));
        const auto* header = dynamic_cast<const HistoryDateComponent*>(
            item->component(HistoryItemComponent::DateHeader));
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("March 10"));
        // The same number that componentAt reports for a point on the date header.
        QCOMPARE(header->type(), 1);
        QCOMPARE(item->componentsHeight(), kHeader);
    }

    // A time zone changed while the program runs: the next item is placed
    // by its day in the new zone, not by the bounds kept from the old one.
    void dayFollowsTheTimeZone()
    {
        const EveningInUtc utc;
        // 21:30 and 22:30 UTC: one day in UTC, two days two hours east of it.
        const qint32 evening = utc.evening;
        Fixture f;
        TestItem* first = f.add(evening);
        QCOMPARE(first->day(), QDate(2026, 3, 10));
        // In a TZ string the sign counts westward, so -2 means two hours east of UTC.
        qputenv("TZ", "EET-2");
        tzset();
        // Time moves on with the zone: the test expects the change to be followed a second later
        // and says nothing about an item added at the same instant.
        fakeMs += 1000;
        // 22:30 UTC is 00:30 on the 11th in the new zone. The first item, at 21:30 UTC, is 23:30
        // on the 10th there, so its day is right in both zones.
        TestItem* second = f.add(evening + 3600);
        QCOMPARE(second->day(), QDate(2026, 3, 11));
        QCOMPARE(first->day(), QDate(2026, 3, 10));
        QVERIFY(second->hasComponent(HistoryItemComponent::DateHeader));
    }

    // The time of day read from the kept day bounds is the local time, also
    // on the days the clocks change and in zones off the whole hour.
    void timeOfDayIsLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("from");
        QTest::newRow("spring forward")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << QDate(2026, 3, 28);
        QTest::newRow("fall back")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << QDate(2026, 10, 24);
        QTest::newRow("quarter hour") << QByteArray("<+0545>-5:45") << QDate(2026, 6, 1);
        QTest::newRow("before 1970") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << QDate(1969, 12, 30);
    }
    void timeOfDayIsLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, from);
        const InZone inZone(zone);
        Fixture f;
        // The start is a UTC midnight, in these zones not a local one, so the walk enters its
        // first local day part of the way through.
        const qint64 start = QDateTime(from, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // Three days, every seven minutes: each day's bounds are found once
        // and read for the times after.
        for (qint64 t = start; t < start + 3 * 86400; t += 7 * 60) {
            const TestItem item(&f.history, qint32(t), kBody);
            QCOMPARE(item.timeOfDay(), QDateTime::fromSecsSinceEpoch(t).time());
        }
    }

    // Walked back in time as pages are filed, each time also with one six
    // hours later, so that about a change of day both days are asked in turn.
    void daysWalkedBackAreLocal_data() { timeOfDayIsLocalTime_data(); }
    void daysWalkedBackAreLocal()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, from);
        const InZone inZone(zone);
        Fixture f;
        const qint64 start = QDateTime(from, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // Lives through the whole loop, so days found early are still in use when the walk has
        // crossed a clock change.
        const HeldLocalDays held;
        for (qint64 t = start + 3 * 86400; t > start; t -= 7 * 60) {
            // At 20:00 the later date is 02:00 of the next day, so the two lookups of one step
            // alternate between neighbouring days. The right day must be picked for each, not just
            // the one used last.
            for (const qint64 date : {t, t + 6 * 3600}) {
                const TestItem item(&f.history, qint32(date), kBody);
                const QDateTime local = QDateTime::fromSecsSinceEpoch(date);
                QCOMPARE(item.day(), local.date());
                QCOMPARE(item.timeOfDay(), local.time());
            }
        }
    }

    // Days found while held stand until the outermost hold ends; then the
    // clock is asked again and a changed time zone is followed.
    void heldDaysEndWithTheOutermostHold()
    {
        const EveningInUtc utc;
        const qint32 evening = utc.evening;
        Fixture f;
        {
            const HeldLocalDays outer;
            {
                const HeldLocalDays inner;
                // The day is first looked up under the inner hold. It has to outlive that hold,
                // because the outer one is still there.
                QCOMPARE(TestItem(&f.history, evening, kBody).day(), QDate(2026, 3, 10));
            }
            qputenv("TZ", "EET-2");
            tzset();
            fakeMs += 1000;
            // By the new zone this would be the 11th. The answer is still the 10th because the
            // bounds found in UTC, which take in 22:30, are held.
            QCOMPARE(TestItem(&f.history, evening + 3600, kBody).day(), QDate(2026, 3, 10));
        }
        // Both holds are gone, so the same date is now read in the new zone.
        QCOMPARE(TestItem(&f.history, evening + 3600, kBody).day(), QDate(2026, 3, 11));
    }

    // The time text is in the default locale's digits, also after it has
    // changed; a hold looks at the locale when it is first asked.
    void timeTextFollowsTheLocale()
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // A later failure returns early; the guard still gives the following tests the English
        // locale.
        const auto restore = qScopeGuard([english] { QLocale::setDefault(english); });
        Fixture f;
        const TestItem item(&f.history, at(10, 9) + 5 * 60, kBody);
        QCOMPARE(timeOfDayText(item), QStringLiteral("09:05"));
        const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        // Taken from QLocale instead of being spelled out, as the digits depend on Qt's locale
        // data.
        const QString arabicText = arabic.toString(QTime(9, 5), QStringLiteral("hh:mm"));
        // If both locales wrote the time alike, the comparisons below would pass without showing
        // anything.
        QVERIFY(arabicText != QStringLiteral("09:05"));
        QLocale::setDefault(arabic);
        QCOMPARE(timeOfDayText(item), arabicText);
        // Created while Arabic is still the default, and asked only after the switch back. English
        // text therefore shows that the locale is read at the first question, not when the hold
        // begins.
        const HeldLocalDays held;
        QLocale::setDefault(english);
        QCOMPARE(timeOfDayText(item), QStringLiteral("09:05"));
    }

    // The two margins differ: a point in the top margin counts as the first item, one in the
    // bottom margin as no item. An item's end belongs to the next one, so 57 is the first and 58
    // the second.
    void itemAt_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");  // -1: null
        // Items: [7, 58) with the day header, [58, 68), [68, 78); height 85.
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("top margin") << 0 << 0;
        QTest::newRow("first row end") << 57 << 0;
        QTest::newRow("second row") << 58 << 1;
        QTest::newRow("last row") << 77 << 2;
        QTest::newRow("bottom margin") << 80 << -1;
        QTest::newRow("height") << 85 << -1;
    }
    void itemAt()
    {
        QFETCH(int, y);
        QFETCH(int, index);
        Fixture f;
        f.addMany(3);
        QCOMPARE(f.history.resizeToWidth(600), 85);
        HistoryItem* expected = index < 0 ? nullptr : f.items[index].get();
        QCOMPARE(f.history.itemAt(y), expected);
    }

    // With no first item, the top margin has nothing to give, and 7, where a first item would
    // start, gives null too.
    void itemAtEmpty()
    {
        RecordingHistory history;
        history.resizeToWidth(600);
        QVERIFY(!history.itemAt(0));
        QVERIFY(!history.itemAt(7));
    }

    // The search begins with the newest item that ends at or above y and goes towards older ones,
    // calling the function for each until it answers Take or Stop. Only Take gives an item; Stop,
    // running out of items and an empty function all give null.
    void searchAbove()
    {
        Fixture f;
        f.addMany(3);
        f.history.resizeToWidth(600);
        HistoryItem* first = f.items[0].get();
        HistoryItem* second = f.items[1].get();
        const auto takeAll = [](const HistoryItem*) { return HistoryBase::Take; };

        // The second row ends exactly at 68; at 67 it reaches below y.
        QCOMPARE(f.history.searchAbove(68, takeAll), second);
        QCOMPARE(f.history.searchAbove(67, takeAll), first);
        // The first item ends at 58, so at 57 no item lies wholly above.
        QVERIFY(!f.history.searchAbove(57, takeAll));
        QVERIFY(!f.history.searchAbove(-1, takeAll));
        QVERIFY(!f.history.searchAbove(100, HistoryBase::SearchFunction()));

        QList<const HistoryItem*> visited;
        const auto record = [&visited](const HistoryItem* item) {
            visited.append(item);
            return HistoryBase::Continue;
        };
        QVERIFY(!f.history.searchAbove(85, record));
        // The extra parentheses keep the commas of the list from being read as further macro
        // arguments.
        QCOMPARE(visited, (QList<const HistoryItem*>{f.items[2].get(), second, first}));

        // A stop ends the search even though an older item would match.
        const auto stopAtSecond = [second](const HistoryItem* item) {
            return item == second ? HistoryBase::Stop : HistoryBase::Take;
        };
        // The newest item is passed over, the second one stops the search, and the first, which
        // would have been taken, is not reached.
        QVERIFY(!f.history.searchAbove(85, [&](const HistoryItem* item) {
            return item == f.items[2].get() ? HistoryBase::Continue : stopAtSecond(item);
        }));
    }

    // Item 55 starts at 58 + 54 * 10 = 598, just where item 54 ends, so item 54 is visited first.
    // The search then crosses from the second block to the first between items 50 and 49.
    void searchAboveAcrossBlocks()
    {
        Fixture f;
        f.addMany(60);
        f.history.resizeToWidth(600);
        QList<const HistoryItem*> visited;
        const HistoryItem* found =
            f.history.searchAbove(f.items[55]->top(), [&](const HistoryItem* item) {
                visited.append(item);
                return item == f.items[3].get() ? HistoryBase::Take : HistoryBase::Continue;
            });
        QCOMPARE(found, f.items[3].get());
        QCOMPARE(visited.size(), 52);  // items 54 down to 3
        QCOMPARE(visited.first(), f.items[54].get());
    }

    // Starts at the newest item whatever its position, so no layout is needed before it.
    void searchBackward()
    {
        Fixture f;
        f.addMany(3);
        QList<const HistoryItem*> visited;
        QVERIFY(!f.history.searchBackward([&](const HistoryItem* item) {
            visited.append(item);
            return HistoryBase::Continue;
        }));
        QCOMPARE(visited,
                 (QList<const HistoryItem*>{f.items[2].get(), f.items[1].get(), f.items[0].get()}));
        QCOMPARE(f.history.searchBackward([&](const HistoryItem* item) {
            return item == f.items[0].get() ? HistoryBase::Take : HistoryBase::Continue;
        }),
                 f.items[0].get());
        QVERIFY(!f.history.searchBackward([&](const HistoryItem* item) {
            if (item == f.items[1].get())
                return HistoryBase::Stop;
            return item == f.items[0].get() ? HistoryBase::Take : HistoryBase::Continue;
        }));
        QVERIFY(!f.history.searchBackward(HistoryBase::SearchFunction()));
        RecordingHistory empty;
        QVERIFY(!empty.searchBackward([](const HistoryItem*) { return HistoryBase::Take; }));
    }

    // The anchor is the item at a given y together with the distance of y from its top. Each step
    // starts from the anchor the previous one left, so the order of the table decides which way
    // the search goes.
    void scrollAnchor()
    {
        Fixture f;
        f.history.updateScrollAnchor(10);
        QVERIFY(!f.history.scrollAnchorItem());
        QCOMPARE(f.history.scrollAnchorOffset(), 0);

        f.addMany(60);
        f.history.resizeToWidth(600);
        // Rows: item 0 [7, 58), item i [58 + 10 (i - 1), 68 + 10 (i - 1)).
        struct Step {
            int y;
            int item;
            int offset;
        };
        // Item 55 starts at 598, so 600 gives an offset of 2. Item 56 starts at 608, giving 6 at
        // 614. The last item ends at 648, so 660 meets none: the anchor stays on item 56 and the
        // offset grows to 52.
        const Step steps[] = {
            {62, 1, 4},     // no anchor: from the last block back to the first
            {10, 0, 3},     // above the anchor: towards older
            {600, 55, 2},   // below: towards newer, into the second block
            {614, 56, 6},   // newer, same block
            {660, 56, 52},  // in the bottom margin: anchor kept
        };
        for (const Step& s : steps) {
            f.history.updateScrollAnchor(s.y);
            QCOMPARE(f.history.scrollAnchorItem(), f.items[s.item].get());
            QCOMPARE(f.history.scrollAnchorOffset(), s.offset);
        }
        f.history.setScrollAnchor(f.items[3].get(), 9);
        QCOMPARE(f.history.scrollAnchorItem(), f.items[3].get());
        QCOMPARE(f.history.scrollAnchorOffset(), 9);
        // From the bottom (no anchor) straight into the top margin: the first
        // item, above it.
        f.history.setScrollAnchor(nullptr, 0);
        f.history.updateScrollAnchor(2);
        QCOMPARE(f.history.scrollAnchorItem(), f.items[0].get());
        // The first item starts at 7, so 2 lies five above it and the offset is negative.
        QCOMPARE(f.history.scrollAnchorOffset(), -5);
    }

    // The 120 items fill blocks of 50, 50 and 20. Growth in the first has to push down the later
    // items of that block and both later blocks, while the item's own top stays.
    void itemResizedShiftsLaterBlocks()
    {
        Fixture f;
        f.addMany(120);
        const int height = f.history.resizeToWidth(600);
        const int secondTop = f.history.blocks().at(1)->top();
        const int thirdTop = f.history.blocks().at(2)->top();
        const int before = f.items[10]->top();
        const int after = f.items[11]->top();
        f.history.resetCounts();

        f.items[10]->setBodyHeight(kBody + 20);
        f.items[10]->repaint(true);
        QCOMPARE(f.history.height(), height + 20);
        QCOMPARE(f.history.blocks().at(1)->top(), secondTop + 20);
        QCOMPARE(f.history.blocks().at(2)->top(), thirdTop + 20);
        QCOMPARE(f.items[10]->top(), before);
        QCOMPARE(f.items[11]->top(), after + 20);
        QCOMPARE(f.history.heightChanges, 1);
        QCOMPARE(f.history.changed, QList<HistoryItem*>{f.items[10].get()});

        // A relayout that changes nothing only repaints; so does a plain repaint.
        f.history.resetCounts();
        f.items[10]->repaint(true);
        f.items[70]->setBodyHeight(kBody + 5);
        // The new body height is set but no relayout is asked for, so the history's height must
        // not change.
        f.items[70]->repaint(false);
        QCOMPARE(f.history.heightChanges, 0);
        QCOMPARE(f.history.height(), height + 20);
        QCOMPARE(f.history.changed.size(), 2);
    }

    // A resized item is laid out alone, the items after it move; after a
    // removal the block's tops are old, and the whole block is laid out.
    void relayoutLaysOutOnlyTheItem()
    {
        Fixture f;
        f.addMany(60);
        f.history.resizeToWidth(600);
        // Marks every item as not laid out, so that laidOut() afterwards lists just those the next
        // step touched.
        const auto forget = [&f] {
            for (const auto& item : f.items)
                item->lastLayoutWidth = -1;
        };
        const auto laidOut = [&f] {
            QList<int> found;
            for (size_t i = 0; i < f.items.size(); ++i)
                if (f.items[i]->lastLayoutWidth >= 0)
                    found.append(int(i));
            return found;
        };
        const auto contiguous = [&f] {
            for (size_t i = 1; i < f.items.size(); ++i) {
                const HistoryItem* a = f.items[i - 1].get();
                const HistoryItem* b = f.items[i].get();
                // Only neighbours in the same block are compared, as tops are followed here within
                // a block.
                if (a->block() == b->block() && b->top() != a->top() + a->height())
                    return false;
            }
            return true;
        };
        forget();
        f.items[10]->setBodyHeight(kBody + 20);
        f.items[10]->repaint(true);
        QCOMPARE(laidOut(), QList<int>{10});
        QVERIFY(contiguous());

        // Erasing destroys the item, which takes itself out of its block. Those after it keep
        // their old tops for now, so moving them by a difference would carry the gap along.
        f.items.erase(f.items.begin() + 5);
        forget();
        f.items[12]->setBodyHeight(kBody + 3);
        f.items[12]->repaint(true);
        // The first block is down to 49 items, and all of them are laid out, but none of the
        // second block.
        QCOMPARE(laidOut().size(), f.items[0]->block()->count());
        QVERIFY(contiguous());
        // These two became neighbours through the removal; the gap between them has to be closed.
        QCOMPARE(f.items[5]->top(), f.items[4]->top() + f.items[4]->height());
    }

    void setComponentRelayout()
    {
        Fixture f;
        f.addMany(2);
        const int height = f.history.resizeToWidth(600);
        f.history.resetCounts();
        TestItem* second = f.items[1].get();
        // The last argument asks for a relayout. With it the height grows by 41 at once; without
        // it, as further down, the component changes but the height stays until something else
        // lays the item out.
        second->setComponent(HistoryItemComponent::UnreadBar, true, true);
        QCOMPARE(f.history.height(), height + 25 + 16);
        QCOMPARE(f.history.heightChanges, 1);
        // The state it already has: nothing happens.
        second->setComponent(HistoryItemComponent::UnreadBar, true, true);
        second->setComponent(HistoryItemComponent::DateHeader, false, true);
        // Still the one report from the first call.
        QCOMPARE(f.history.changed.size(), 1);
        second->setComponent(HistoryItemComponent::UnreadBar, false, false);
        QCOMPARE(f.history.height(), height + 25 + 16);
        QVERIFY(!second->hasComponent(HistoryItemComponent::UnreadBar));
    }

    // The unread bar comes above the date header. Each slot is 41 high with the spacing counted
    // in, so with both the bar has 0 to 40, the header 41 to 81, and the body starts at 82. Kind 0
    // is the bar, 1 the header, -1 neither.
    void componentAt_data()
    {
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("kind");
        QTest::newRow("both, above") << true << true << -1 << -1;
        QTest::newRow("both, bar start") << true << true << 0 << 0;
        QTest::newRow("both, bar slot end") << true << true << 40 << 0;
        QTest::newRow("both, header start") << true << true << 41 << 1;
        QTest::newRow("both, header slot end") << true << true << 81 << 1;
        QTest::newRow("both, body") << true << true << 82 << -1;
        QTest::newRow("header only, start") << false << true << 0 << 1;
        QTest::newRow("header only, body") << false << true << 41 << -1;
        QTest::newRow("bar only, body") << true << false << 41 << -1;
        QTest::newRow("none") << false << false << 0 << -1;
    }
    void componentAt()
    {
        QFETCH(bool, bar);
        QFETCH(bool, header);
        QFETCH(int, y);
        QFETCH(int, kind);
        RecordingHistory history;
        TestItem item(&history, at(10, 12), kBody);
        // The item is in no block, so both components are set by hand and no relayout is asked
        // for.
        item.setComponent(HistoryItemComponent::UnreadBar, bar, false);
        item.setComponent(HistoryItemComponent::DateHeader, header, false);
        QCOMPARE(item.componentAt(0, y), kind);
        QCOMPARE(item.componentsHeight(), (bar ? 41 : 0) + (header ? 41 : 0));
    }

    void bodyPointsSkipComponents()
    {
        Fixture f;
        TestItem* item = f.add(at(10, 12));
        item->setComponent(HistoryItemComponent::UnreadBar, true, false);
        f.history.resizeToWidth(600);
        item->paintWithComponents(nullptr, 100);
        QCOMPARE(item->paintedAt, 100 + 2 * 41);
        // With 82 taken by the components, 90 is a point 8 into the body. The test item does not
        // override these two queries, so the answers are those of the base class.
        QCOMPARE(item->textPositionAtPoint(0, 90), 0);
        QVERIFY(!item->hasPointAt(0, 90));
    }

    // A tracked item stores every point but repaints only when more than 100 ms have passed since
    // its last repaint. An untracked item repaints only when the cursor enters or leaves it, with
    // (0, 0) standing for outside.
    void cursorTracking()
    {
        fakeMs = 1000;
        crv::appClock()->start(1000000, 1, &fakeTicks);  // one tick a millisecond
        Fixture f;
        TestItem* tracked = f.add(at(10, 12));
        tracked->setCursorTracking(true);
        struct Move {
            quint64 ms;
            QPoint point;
            int repaints;  // so far
        };
        // After the repaint at 1200, the move at 1300 is exactly 100 ms later and still too early;
        // 1301 is the first that counts.
        const Move moves[] = {
            {1200, {5, 5}, 1},
            {1250, {6, 5}, 1},  // two moves within 100 ms
            {1300, {7, 5}, 1},
            {1301, {8, 5}, 2},  // 101 ms after the last repaint
        };
        for (const Move& m : moves) {
            fakeMs = m.ms;
            tracked->setCursorPosition(m.point);
            QCOMPARE(f.history.changed.size(), m.repaints);
            QCOMPARE(tracked->cursorPosition(), m.point);
        }
        // Counted from the start of the clock: 1301 - 1000.
        QCOMPARE(tracked->lastCursorUpdate(), 301);

        f.history.resetCounts();
        TestItem* plain = f.add(at(10, 12));
        // Adding the item may itself be reported, so the counting starts after it.
        f.history.resetCounts();
        const QPoint steps[] = {{3, 4}, {5, 6}, {0, 0}, {0, 0}, {1, 1}};
        // Entering repaints, moving inside does not, leaving does, staying outside does not, and
        // entering again does.
        const int repaints[] = {1, 1, 2, 2, 3};
        for (int i = 0; i < 5; ++i) {
            plain->setCursorPosition(steps[i]);
            QCOMPARE(f.history.changed.size(), repaints[i]);
        }
        // A move inside the item does not update the stored point.
        plain->setCursorPosition({2, 2});
        QCOMPARE(plain->cursorPosition(), QPoint(1, 1));
        crv::appClock()->start();
    }

    void previousAndNext()
    {
        Fixture f;
        TestItem* a = f.add(at(10, 12));
        TestItem* d = f.add(at(10, 13), kBody, true);
        TestItem* b = f.add(at(10, 14));
        QCOMPARE(b->previous(), a);  // deleted items skipped by default
        QCOMPARE(a->next(), b);
        const auto isA = [a](HistoryItem* c) { return c == a; };
        const auto isD = [d](HistoryItem* c) { return c == d; };
        // Walking back from b meets the deleted item first. It stops the walk there, so a is not
        // reached.
        QVERIFY(!b->previous(isA, isD));
        // Match is tested before stop.
        QCOMPARE(b->previous(isD, isD), d);
        QVERIFY(!a->previous());
        QVERIFY(!b->next());

        // Belongs to the history but was not added to it, so it has no block, no neighbours and a
        // top of 0.
        TestItem detached(&f.history, at(10, 12), kBody);
        QVERIFY(!detached.previous());
        QVERIFY(!detached.next());
        QCOMPARE(detached.top(), 0);
    }

    void destroyedItemLeavesItsBlock()
    {
        Fixture f;
        f.addMany(3);
        HistoryItem* middle = f.items[1].get();
        // Destroying the item is all it takes: it leaves its block, the later index moves from 2
        // to 1, and the two remaining items become neighbours.
        f.items.erase(f.items.begin() + 1);
        QCOMPARE(f.history.removed, QList<HistoryItem*>{middle});
        QCOMPARE(f.history.blocks().at(0)->count(), 2);
        QCOMPARE(f.items[1]->indexInBlock(), 1);
        QCOMPARE(f.items[0]->next(), f.items[1].get());
    }

    // Clearing empties the history without destroying the items, which it does not own. Each item
    // loses its block, index and components, and the history reports one change as a whole and no
    // single removals.
    void clearLeavesItemsDetached()
    {
        Fixture f;
        f.addMany(55);
        f.items[3]->setComponent(HistoryItemComponent::UnreadBar, true, false);
        f.history.resizeToWidth(600);
        f.history.updateScrollAnchor(20);
        f.history.resetCounts();

        f.history.clear();
        QVERIFY(f.history.isEmpty());
        QCOMPARE(f.history.height(), 0);
        // The width is forgotten too, so a cleared history needs resizeToWidth again before
        // positions mean anything.
        QCOMPARE(f.history.width(), 0);
        QVERIFY(!f.history.scrollAnchorItem());
        QCOMPARE(f.history.itemsChanges, 1);
        QVERIFY(f.history.removed.isEmpty());
        for (const auto& item : f.items) {
            QVERIFY(!item->block());
            QCOMPARE(item->indexInBlock(), -1);
            QVERIFY(!item->hasComponent(HistoryItemComponent::UnreadBar));
            QVERIFY(!item->hasComponent(HistoryItemComponent::DateHeader));
        }

        // The items can be placed again.
        f.history._addItem(f.items[0].get());
        QVERIFY(f.items[0]->hasComponent(HistoryItemComponent::DateHeader));
        // The item is again the first of its day, so its header is back: 7 + 41 + 10 + 7 = 65.
        QCOMPARE(f.history.resizeToWidth(600), kMargin + kHeader + kBody + kMargin);
    }

    // Files an older page in front of the existing items by hand. Attaching an item directly to a
    // block adds no day header, so the older item is only 10 high and the next block starts at 17.
    void prependedBlock()
    {
        Fixture f;
        f.addMany(2);
        f.history.resizeToWidth(600);
        auto older = std::make_unique<TestItem>(&f.history, at(9, 12), kBody);
        auto* block = new HistoryBlock(1);
        older->attachToBlock(block);
        f.history.prependBlock(block);
        QCOMPARE(f.history.blocks().first(), block);
        QCOMPARE(f.items[0]->previous(), older.get());
        QCOMPARE(older->next(), f.items[0].get());
        // The new block must have its height before the tops are worked out, because the following
        // block is placed below it.
        block->layout(f.history.width());
        f.history.updateBlockTops();
        QCOMPARE(f.history.blocks().at(1)->top(), kMargin + kBody);
        QCOMPARE(f.history.height(), kMargin + kBody + kHeader + 2 * kBody + kMargin);
        f.history.clear();
    }
};

// Needs no graphical platform: the items draw nothing and the one paint call passes a null
// painter.
QTEST_GUILESS_MAIN(HistoryBaseTest)
#include "tst_historybase.moc"
