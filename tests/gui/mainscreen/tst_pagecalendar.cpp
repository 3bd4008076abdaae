// The calendar page on the real facade's main screen after a sign-in: the
// month windows it asks the loopback server for, the day marks of what the
// answers hold, the day list with its call menu, and the two layouts.

#include "tests/base/context/contextimplrig.h"
#include "tests/gui/lists/meetingrig.h"
#include "tests/gui/mainscreen/pagerig.h"

#include "base/context/context.h"
#include "calls/callscontroller.h"
#include "gui/lists/modelcalendar.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagecalendar.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendar.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/listview.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/root/mentioned.h"

#include <QDateTime>
#include <QScopeGuard>

using crv::gui::PageCalendar;
using windowstest::kWait;
namespace cal = tl::calendar;
using tl::core::TLBool;

namespace {

const QDate kDay(2027, 3, 15);

// The window the page asks for when it shows the month of `first`.
QPair<qint64, qint64> windowOf(const QDate& first)
{
    return {QDateTime(first.addDays(-10), QTime(0, 0, 0)).toSecsSinceEpoch(),
            QDateTime(first.addDays(40), QTime(23, 59, 59)).toSecsSinceEpoch()};
}

// One day's events: an agreed call, a meeting invitation and a meeting with
// its chat, in that order of the answer.
QByteArray dayAnswer()
{
    const qint64 noon = meetingrig::localSeconds(kDay, 12, 0);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<cal::TLCalendarEvent>> events;
    events.append(QSharedPointer<cal::TL_calendarEventScheduledMeeting>::create(
        meetingrig::meetingRecord(52, noon + 120, 900, "Board"), TLBool(false)));
    events.append(QSharedPointer<cal::TL_calendarEventScheduledMeeting>::create(
        meetingrig::meetingRecord(51, noon + 60, 0, "Invite", 501), TLBool(true)));
    events.append(QSharedPointer<cal::TL_calendarEventScheduledCall>::create(
        meetingrig::callRecord(41, 501, noon, "Sync"), TLBool(false)));
    return testserver::objectBytes(cal::TL_getCalendarResponse(
        events, QSharedPointer<tl::TL_mentionedUserEntities>::create()));
}

}  // namespace

class TestPageCalendar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::calls::registerContextMembers();
        QString reason;
        QVERIFY2(rig_.startSignedIn(&reason), qPrintable(reason));
        rig_.service.sessions->setRule(
            cal::TLPGetCalendar::kTypeId,
            testserver::RequestRule(testserver::Reply::Answer, dayAnswer()));
        page_ = rig_.showPage();
        QVERIFY(page_);
        QCOMPARE(page_->pageId(), 7);
        QVERIFY(!page_->showsViews());
        QCOMPARE(page_->listView()->emptyText(), QStringLiteral("No meetings found"));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecalendar"));
    }
    void cleanupTestCase()
    {
        rig_.stopAll();
        crv::calls::unregisterContextMembers();
    }

    // The shown month at start, then March: each window as the page asks
    // for it, and the marks of the loaded day.
    void monthWindowsAndMarks()
    {
        const QDate today = QDate::currentDate();
        QTRY_VERIFY_WITH_TIMEOUT(windows().size() >= 1, kWait);
        QCOMPARE(windows().first(), windowOf(QDate(today.year(), today.month(), 1)));

        const int before = int(windows().size());
        page_->calendar()->setCurrentPage(2027, 3);
        QTRY_COMPARE_WITH_TIMEOUT(int(windows().size()), before + 1, kWait);
        QCOMPARE(windows().last(), windowOf(QDate(2027, 3, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(page_->calendar()->dayMarks(kDay), (QList<int>{2, 0, 1}), kWait);
        QCOMPARE(page_->calendar()->dayMarks(kDay.addDays(1)), QList<int>{});

        // The day's list: the call first, with its menu; meetings have none.
        page_->calendar()->setSelectedDate(kDay);
        QTRY_COMPARE_WITH_TIMEOUT(page_->dayList()->rowCount(), 3, kWait);
        const QModelIndex call = page_->dayList()->index(0, 0);
        QVERIFY(call.data(crv::ModelCalendar::CalendarIsCallRole).toBool());
        crv::gui::ContextMenu* menu = page_->makeCallMenu(call);
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Cancel"));
        delete menu;
        QVERIFY(!page_->makeCallMenu(page_->dayList()->index(1, 0)));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("pagecalendar_marks"));
    }

    // A reset of the community's data, as after missed updates: the old
    // marks go at once, and once the context starts again the shown month is
    // asked for whole. With `screenHidden` the screen is away meanwhile and
    // the month comes when it is back.
    void monthAgainAfterReset_data()
    {
        QTest::addColumn<bool>("screenHidden");
        QTest::newRow("on screen") << false;
        QTest::newRow("screen hidden") << true;
    }
    void monthAgainAfterReset()
    {
        QFETCH(bool, screenHidden);
        page_->calendar()->setCurrentPage(2027, 3);
        QTRY_COMPARE_WITH_TIMEOUT(page_->calendar()->dayMarks(kDay), (QList<int>{2, 0, 1}), kWait);
        const int before = int(windows().size());
        crv::base::Context* context = page_->context();
        QVERIFY(context);
        // Back on screen whatever the outcome, for the tests that follow.
        const auto showAgain = qScopeGuard([this] { rig_.screen->show(); });
        if (screenHidden)
            rig_.screen->hide();

        context->reset();
        QCOMPARE(page_->calendar()->dayMarks(kDay), QList<int>{});
        QCOMPARE(page_->dayList()->rowCount(), 0);
        context->initialize();
        context->start();
        if (screenHidden) {
            QCoreApplication::sendPostedEvents();
            QCOMPARE(page_->calendar()->dayMarks(kDay), QList<int>{});
            rig_.screen->show();
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(windows().size()), before + 1, kWait);
        QCOMPARE(windows().last(), windowOf(QDate(2027, 3, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(page_->calendar()->dayMarks(kDay), (QList<int>{2, 0, 1}), kWait);
        page_->calendar()->setSelectedDate(kDay.addDays(1));
        page_->calendar()->setSelectedDate(kDay);
        QTRY_COMPARE_WITH_TIMEOUT(page_->dayList()->rowCount(), 3, kWait);
    }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        const int edge = crv::gui::scaled(560, crv::gui::style.scale);
        QTest::newRow("narrow") << edge - 1 << true;
        QTest::newRow("wide") << edge << false;
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        const float scale = crv::gui::style.scale;
        const int gap = crv::gui::scaled(12, scale);
        page_->resize(width, 900);
        QCOMPARE(page_->isNarrow(), narrow);
        const QRect calendar = page_->calendar()->geometry();
        const QRect list = page_->listView()->geometry();
        QCOMPARE(calendar.height(), 6 * crv::gui::scaled(54, scale));
        QCOMPARE(calendar.left(), gap);
        if (narrow) {
            QCOMPARE(calendar.width(), width - 2 * gap);
            QCOMPARE(list.top(), calendar.bottom() + 1 + 2 * gap);
            QCOMPARE(list.left(), gap);
        } else {
            QCOMPARE(calendar.width(), 7 * crv::gui::scaled(52, scale));
            QCOMPARE(list.left(), calendar.right() + 1 + 2 * gap);
            QCOMPARE(list.top(), gap);
        }
        guitest::saveScreenshot(page_, narrow ? QStringLiteral("pagecalendar_narrow")
                                              : QStringLiteral("pagecalendar_wide"));
    }

private:
    QList<QPair<qint64, qint64>> windows()
    {
        QList<QPair<qint64, qint64>> out;
        for (const testserver::ClientItem& item :
             rig_.service.sessions->arrivals(cal::TLPGetCalendar::kTypeId)) {
            const auto request = ctxtest::requestOf<cal::TLPGetCalendar>(item);
            out.append(
                {qint64(request->from->timestamp().value), qint64(request->to->timestamp().value)});
        }
        return out;
    }

    pagetest::PageRig<PageCalendar> rig_;
    PageCalendar* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runWithWindowManager<TestPageCalendar>(argc, argv);
}

#include "tst_pagecalendar.moc"
