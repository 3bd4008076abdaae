// The meeting rows: the action button and its text, the presses and
// releases on a real list view, the time line with its countdown, the
// elision of narrow rows, painted on the recording device and shown in both
// forms over the meetings of a real context.

#include "meetingrig.h"
#include "rowrig.h"

#include "app/core/textutils.h"
#include "base/context/context.h"
#include "gui/lists/meetingdelegate.h"
#include "gui/lists/modelmeetings.h"
#include "gui/theme/iconslots.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <limits>
#include <memory>
#include <utility>

using crv::ModelMeetings;
using crv::gui::MeetingDelegate;
using namespace meetingrig;
using namespace rowrig;
namespace icons = crv::gui::icons;

namespace {

// Seconds since 1970, a moment in March 2030. Starts are built by adding to it, so these meetings
// count as upcoming while the clock stands before that.
constexpr qint64 kFuture = 1900000000;
constexpr qint32 kOther = 55;

// The meetings of the context in a list view with mouse tracking.
struct MeetingList {
    // Members are set up in declaration order, so the view exists when the delegate is given its
    // address. Putting delegate above view would hand out a pointer to an object not yet
    // constructed.
    MeetingList(crv::base::Context* context, bool compact, int width)
        : model(context, nullptr), delegate(new MeetingDelegate(compact, &view))
    {
        view.setMouseTracking(true);
        // Without a frame or a scroll bar the viewport is as wide as the view, so a row spans the
        // whole width passed in and offsets counted from its right edge hold.
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        // Five rows high, one for each meeting of addMeetings, so all of them lie inside the
        // viewport and can be hit by the mouse. A case with more meetings has to resize the view.
        view.resize(
            width, 5 * (compact ? st().upcomingMeetingList.rowHeight : st().meetingList.rowHeight));
    }

    // In viewport coordinates, which is why the cases send their mouse events to the viewport and
    // not to the view.
    QRect row(int r) const { return view.visualRect(model.index(r, 0)); }
    QPoint buttonCentre(int r) const
    {
        // The delegate gives the rectangle relative to the top right corner of a row, with
        // negative x. x() + width() is the edge just past the last pixel; QRect::right() would be
        // one less.
        const QRect at = delegate->buttonRect().translated(row(r).x() + row(r).width(), row(r).y());
        return at.center();
    }
    QPoint moreCentre(int r) const
    {
        // Unlike buttonRect this one takes the index, because an action button on the row pushes
        // the more button to the left.
        const QRect at = delegate->moreRect(model.index(r, 0))
                             .translated(row(r).x() + row(r).width(), row(r).y());
        return at.center();
    }

    // Declared before the view, so it is destroyed after it and the view does not outlive the
    // model it shows.
    ModelMeetings model;
    QListView view;
    MeetingDelegate* delegate;
};

// The signals of the delegate as one text per click: "accepted 2".
struct Clicks {
    // The spies record from their construction on, so this object has to exist before the first
    // press of a case.
    explicit Clicks(MeetingDelegate* delegate)
        : clicked(delegate, &MeetingDelegate::clicked),
          accepted(delegate, &MeetingDelegate::accepted),
          more(delegate, &MeetingDelegate::more)
    {
    }
    // Empties the spies as it reads them, so each call reports what came since the one before. The
    // texts are grouped by signal, clicked then accepted then more, and not by time: a press on
    // the more button followed by a row click would still give "clicked" first.
    QStringList take()
    {
        QStringList out;
        for (auto [spy, name] : {std::pair{&clicked, "clicked"}, std::pair{&accepted, "accepted"},
                                 std::pair{&more, "more"}}) {
            // The first argument of each of the three signals is the index of the row; only its
            // row number goes into the text.
            for (const QList<QVariant>& call : *spy)
                out.append(QStringLiteral("%1 %2")
                               .arg(QLatin1String(name))
                               .arg(call.at(0).value<QModelIndex>().row()));
            spy->clear();
        }
        return out;
    }
    QSignalSpy clicked;
    QSignalSpy accepted;
    QSignalSpy more;
};

}  // namespace

class TestMeetingRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonText_data();
    void buttonText();
    void pressesOnTheButton();
    void pressesOnAChatRow();
    void moreReleasedOutside();
    void releaseOnAnotherRow();
    void timeLine_data();
    void timeLine();
    void narrowRowElides();
    void oddMeetingsStayInTheRow_data();
    void oddMeetingsStayInTheRow();
    void screenshots();

private:
    void addMeetings();

    // One rig for the whole run: started once, with begin and end around each case.
    MeetingRig rig_;
};

void TestMeetingRows::initTestCase()
{
    // A failure here makes QTest skip all the cases, so none of them runs on a rig that did not
    // start.
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
}

void TestMeetingRows::cleanupTestCase()
{
    rig_.finish();
}

void TestMeetingRows::init()
{
    rig_.begin();
    // The host of the meetings that are not the user's own. It is set up again before each case,
    // so a case may rename the person, as narrowRowElides does.
    rig_.person(kOther, QStringLiteral("Ann"));
}

void TestMeetingRows::cleanup()
{
    rig_.unwatch();
    rig_.end();
}

// 1 an invitation, 2 an own meeting, 3 another's, 4 an own invitation with
// a chat, 5 an own invitation.
void TestMeetingRows::addMeetings()
{
    // Meeting n lands in row n - 1, and the cases address the rows by that number. Inserting a
    // meeting in the middle would shift the rows of buttonText_data and of the press cases.
    auto add = [this](qint64 id, qint32 chat, bool request, qint32 by, const QString& title) {
        rig_.model()->addScheduledMeeting(*meetingRecord(id, kFuture + id, chat, title, by),
                                          request);
    };
    add(1, 0, true, kOther, QStringLiteral("Design review"));
    add(2, 0, false, ctxtest::kSelfId, QStringLiteral("Weekly planning"));
    add(3, 0, false, kOther, QStringLiteral("Ann's sync"));
    add(4, 31, true, ctxtest::kSelfId, QStringLiteral("Retrospective"));
    add(5, 0, true, ctxtest::kSelfId, QStringLiteral("Kick-off"));
}

void TestMeetingRows::buttonText_data()
{
    // The row is the model's row, and an empty text stands for no button. Row 4 is both the user's
    // own and an invitation and shows Join, so the request decides before the ownership; row 3 is
    // the same with a chat and shows nothing.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("invitation") << 0 << QStringLiteral("Join");
    QTest::newRow("own") << 1 << QStringLiteral("Start");
    QTest::newRow("another's") << 2 << QString();
    QTest::newRow("with a chat") << 3 << QString();
    QTest::newRow("own invitation") << 4 << QStringLiteral("Join");
}

void TestMeetingRows::buttonText()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    addMeetings();
    MeetingList list(rig_.context.get(), false, rowWidth());
    rig_.watch(&list.model);
    const QModelIndex index = list.model.index(row, 0);
    // The static test that decides on the button has to agree with what is painted further down.
    QCOMPARE(MeetingDelegate::hasActionButton(index), !text.isEmpty());
    const QRect rect(0, 0, rowWidth(), st().meetingList.rowHeight);
    const auto recorder = paintRow(*list.delegate, index, rect);
    // Both words are looked up on every row, so a row that paints the wrong one, or both, fails as
    // well as a row that paints none.
    for (const QString& word : {QStringLiteral("Join"), QStringLiteral("Start")}) {
        const TextRecord* drawn = recorder->findText(word);
        QCOMPARE(drawn != nullptr, word == text);
        if (drawn)
            QCOMPARE(drawn->color, QColor(Qt::white));
    }
    // The more button on every row, moved left of an action button.
    const QRect more = list.delegate->moreRect(index).translated(rect.width(), 0);
    // Exactly one icon, with its centre inside the rectangle that takes the clicks: what is
    // painted and what is pressed must not drift apart.
    const QList<QRectF> dots = iconTargets(*recorder, icons::kSvgThreeDots);
    QCOMPARE(dots.size(), 1);
    QVERIFY2(more.contains(dots.first().center().toPoint()), qPrintable(text));
    // Without an action button the more button ends at the inset, to the right of this limit. With
    // one it has to be shifted by more than its own width, so its right edge falls below the
    // limit.
    QCOMPARE(more.right() < rect.width() - st().meetingList.inset - st().meetingList.moreWidth,
             !text.isEmpty());
    // The badge tells an invitation from a meeting.
    const bool invitation = index.data(289).toBool();
    // The expectation comes from the model's role and both badges are counted, so painting the two
    // on top of each other fails too.
    QCOMPARE(iconTargets(*recorder, icons::kSvgBadgeInvitation).size(), invitation ? 1 : 0);
    QCOMPARE(iconTargets(*recorder, icons::kSvgBadgeMeeting).size(), invitation ? 0 : 1);
}

void TestMeetingRows::pressesOnTheButton()
{
    addMeetings();
    MeetingList list(rig_.context.get(), false, rowWidth());
    // Shown before any position is asked for, because the row rectangles come from the laid out
    // view.
    QVERIFY(guitest::showAndExpose(&list.view));
    QWidget* viewport = list.view.viewport();
    Clicks clicks(list.delegate);

    // Pressed, moved out, released on the same row: nothing.
    const QPoint button = list.buttonCentre(1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, button);
    // One button width to the left leaves the button but not the row. The release below is back at
    // the button's centre, so the empty result shows that leaving it drops the press for good,
    // wherever the button is released.
    QTest::mouseMove(viewport, button - QPoint(list.delegate->buttonRect().width(), 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, button);
    QCOMPARE(clicks.take(), QStringList());

    // Released inside.
    QTest::mousePress(viewport, Qt::LeftButton, {}, button);
    // A move that stays inside must keep the press, so one pixel is moved before the release.
    QTest::mouseMove(viewport, button + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, button + QPoint(1, 1));
    QCOMPARE(clicks.take(), QStringList{"accepted 1"});

    // Elsewhere on the row, and on the more button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list.row(1).topLeft() + QPoint(20, 60));
    // The two clicks go to places on the same row that must not be mixed up: each gives its own
    // signal and neither gives accepted.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list.moreCentre(1));
    QCOMPARE(clicks.take(), (QStringList{"clicked 1", "more 1"}));
}

void TestMeetingRows::pressesOnAChatRow()
{
    addMeetings();
    MeetingList list(rig_.context.get(), false, rowWidth());
    QVERIFY(guitest::showAndExpose(&list.view));
    QWidget* viewport = list.view.viewport();
    Clicks clicks(list.delegate);
    // Row 3 has a chat: where the button would be, a row click; its more
    // button stays at the right.
    const QPoint wouldBeButton = list.buttonCentre(3);
    // buttonRect does not depend on the row, so the place can be computed even for a row that has
    // no button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, wouldBeButton);
    QCOMPARE(clicks.take(), QStringList{"clicked 3"});
    const QRect more = list.delegate->moreRect(list.model.index(3, 0));
    // Counted from the right edge of the row: the inset, then the button itself, with no room kept
    // for an action button.
    QCOMPARE(more.left(), -(st().meetingList.moreWidth + st().meetingList.inset));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list.moreCentre(3));
    QCOMPARE(clicks.take(), QStringList{"more 3"});
}

void TestMeetingRows::moreReleasedOutside()
{
    addMeetings();
    MeetingList list(rig_.context.get(), false, rowWidth());
    QVERIFY(guitest::showAndExpose(&list.view));
    QWidget* viewport = list.view.viewport();
    Clicks clicks(list.delegate);
    // No move in between: the release outside the more button is a row
    // click.
    QTest::mousePress(viewport, Qt::LeftButton, {}, list.moreCentre(2));
    // Only press and release reach the delegate here. The second half of the case differs just by
    // the mouseMove, and that alone turns the row click into nothing.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, list.row(2).topLeft() + QPoint(20, 20));
    QCOMPARE(clicks.take(), QStringList{"clicked 2"});
    // A move out of it drops the press.
    QTest::mousePress(viewport, Qt::LeftButton, {}, list.moreCentre(2));
    QTest::mouseMove(viewport, list.row(2).topLeft() + QPoint(20, 20));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, list.row(2).topLeft() + QPoint(20, 20));
    QCOMPARE(clicks.take(), QStringList());
}

void TestMeetingRows::releaseOnAnotherRow()
{
    addMeetings();
    MeetingList list(rig_.context.get(), false, rowWidth());
    QVERIFY(guitest::showAndExpose(&list.view));
    QWidget* viewport = list.view.viewport();
    Clicks clicks(list.delegate);
    // Rows 0 and 1 both have an action button, at the same place within the row. The release on
    // the second one must not accept either meeting, nor count as a row click.
    QTest::mousePress(viewport, Qt::LeftButton, {}, list.buttonCentre(0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, list.buttonCentre(1));
    QCOMPARE(clicks.take(), QStringList());
}

void TestMeetingRows::timeLine_data()
{
    // The start is given in seconds from now, negative once the meeting has begun. The last row
    // has the same 600 seconds as the first but the full form, which paints no countdown.
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("ahead");
    QTest::addColumn<bool>("countdown");
    QTest::newRow("compact, ahead") << true << 600 << true;
    QTest::newRow("compact, started") << true << -60 << false;
    QTest::newRow("full, ahead") << false << 600 << false;
}

void TestMeetingRows::timeLine()
{
    QFETCH(bool, compact);
    QFETCH(int, ahead);
    QFETCH(bool, countdown);
    // Read once and used for both the meeting and the expected text, so a minute that turns over
    // during the case cannot make the two differ.
    const qint64 start = QDateTime::currentSecsSinceEpoch() + ahead;
    rig_.addMeeting(1, start);
    MeetingList list(rig_.context.get(), compact, rowWidth());
    const QModelIndex index = list.model.index(0, 0);
    const crv::gui::MeetingListMetrics& m = compact ? st().upcomingMeetingList : st().meetingList;
    const QRect rect(0, 0, rowWidth(), m.rowHeight);
    const auto recorder = paintRow(*list.delegate, index, rect);
    // The compact form ends in a bar that sets the time off from what follows; the full form
    // writes out the weekday and the date instead.
    const QString time = crv::formatDateTime(
        QDateTime::fromSecsSinceEpoch(start),
        compact ? QStringLiteral("hh:mm |") : QStringLiteral("hh:mm dddd, MMMM d"));
    const TextRecord* drawn = recorder->findText(time);
    QVERIFY2(drawn, qPrintable(time));
    QCOMPARE(drawn->color, color(st().mediaInfoText));
    const int P = m.inset;
    // The top of the time line: the title's line height below the top margin, then two spacings.
    // Text is recorded at its baseline, hence the ascent that is added in the comparison.
    const int y1 = m.top + st().fontSemibold14->height + 2 * m.spacing;
    QCOMPARE(drawn->baseline,
             QPointF(P + MeetingDelegate::badgeColumn(), y1 + st().fontRegular14->ascent));
    const TextRecord* starts = recorder->findText(QStringLiteral("Starts in"));
    QCOMPARE(starts != nullptr, countdown);
    if (starts) {
        // The countdown starts where the time text ends, so its x is the left edge of the time
        // plus the measured width of that text plus a gap of px7.
        QCOMPARE(starts->color, color(st().accent));
        QCOMPARE(starts->baseline.x(),
                 double(P + MeetingDelegate::badgeColumn() +
                        st().fontRegular14->metrics.horizontalAdvance(time) + st().px7));
    }
    // The host line under it.
    const TextRecord* host = recorder->findText(QStringLiteral("Host: me"));
    QVERIFY(host);
    // One line of the regular font and one spacing below the time line, again with the ascent down
    // to the baseline.
    QCOMPARE(host->baseline.y(),
             double(y1 + st().fontRegular14->height + m.spacing + st().fontRegular14->ascent));
}

void TestMeetingRows::narrowRowElides()
{
    const QString title = QStringLiteral("Quarterly planning with the whole product group");
    // Two meetings with the same title: row 0 is the user's own and has a button, row 1 is
    // another's and has none. The title therefore has two different widths to be cut to.
    rig_.model()->addScheduledMeeting(*meetingRecord(1, kFuture, 0, title), false);
    rig_.model()->addScheduledMeeting(*meetingRecord(2, kFuture, 0, title, kOther), false);
    rig_.model()->findOrCreateUser(kOther)->setFirstName(
        QStringLiteral("Annabel with a very long name indeed"));
    MeetingList list(rig_.context.get(), false, rowWidth());
    // The row is painted into a rectangle of this width, whatever the width of the view is.
    const int width = int(260 * st().scale);
    const crv::gui::MeetingListMetrics& m = st().meetingList;
    const QRect rect(0, 0, width, m.rowHeight);
    for (int row : {0, 1}) {
        const QModelIndex index = list.model.index(row, 0);
        const bool action = MeetingDelegate::hasActionButton(index);
        QCOMPARE(action, row == 0);
        const auto recorder = paintRow(*list.delegate, index, rect);
        // What is left for the title: the width less both insets, less the more button and its
        // gap, and on row 0 less the action button and its gap.
        const int titleWidth = width - 2 * m.inset - (m.spacing + m.moreWidth) -
                               (action ? m.buttonWidth + m.spacing : 0);
        const QString elided =
            st().fontSemibold14->metrics.elidedText(title, Qt::ElideRight, titleWidth);
        // Makes sure the row really is too narrow. If the title fitted, the search below would
        // succeed without anything having been elided.
        QVERIFY(elided != title);
        QVERIFY2(recorder->findText(elided), qPrintable(elided));
        QCOMPARE(colorOf(*recorder, elided), color(st().black));
        const QString host = index.data(294).toString();
        // The host line gives up no room to the buttons, it only keeps the two insets. On row 0
        // the text is short and may come back whole.
        const QString hostElided =
            st().fontRegular14->metrics.elidedText(host, Qt::ElideRight, width - 2 * m.inset);
        QVERIFY2(recorder->findText(hostElided), qPrintable(hostElided));
    }
}

// Titles and starts of no sensible size: every text of the row within it.
void TestMeetingRows::oddMeetingsStayInTheRow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("start");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Ten thousand wide letters, far more than any row holds, so a title painted without a limit
    // runs past the right edge.
    QTest::newRow("long title") << QString(10000, QLatin1Char('W')) << now + 600;
    QTest::newRow("line breaks and controls")
        << QStringLiteral("one\ntwo\rthree\tfour\x01\x7f") << now + 600;
    QTest::newRow("empty title") << QString() << now + 600;
    // The two ends of the 64-bit range: the time text for such a start must still be one that fits
    // in the row.
    QTest::newRow("largest start") << QStringLiteral("Later") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest start")
        << QStringLiteral("Earlier") << std::numeric_limits<qint64>::min();
    QTest::newRow("before 1970") << QStringLiteral("Old") << qint64(-86400);
    QTest::newRow("in 2100") << QStringLiteral("Far") << qint64(4102444800);
}

void TestMeetingRows::oddMeetingsStayInTheRow()
{
    QFETCH(QString, title);
    QFETCH(qint64, start);
    // A request without a chat, so the full form has the action button and its label is among the
    // texts that are checked.
    rig_.model()->addScheduledMeeting(*meetingRecord(1, start, 0, title), true);
    for (bool compact : {false, true}) {
        MeetingList list(rig_.context.get(), compact, rowWidth());
        const crv::gui::MeetingListMetrics& m =
            compact ? st().upcomingMeetingList : st().meetingList;
        const QRect rect(0, 0, rowWidth(), m.rowHeight);
        const auto recorder = paintRow(*list.delegate, list.model.index(0, 0), rect);
        // The loop below would pass on a row without any text, so there has to be at least one.
        QVERIFY(!recorder->texts.isEmpty());
        for (const painttest::TextRecord& text : recorder->texts) {
            const QFontMetricsF metrics(text.font);
            // Only the first 40 characters go into the message, else the long title would fill the
            // log.
            const QString what = QStringLiteral("%1 at %2,%3")
                                     .arg(text.text.left(40))
                                     .arg(text.baseline.x())
                                     .arg(text.baseline.y());
            QVERIFY2(text.baseline.x() >= rect.left(), qPrintable(what));
            // QRect::right() is the last pixel inside, so the edge is one further: a row 400 wide
            // has right() 399 and text may end at 400. The bottom is treated alike.
            QVERIFY2(text.baseline.x() + metrics.horizontalAdvance(text.text) <= rect.right() + 1,
                     qPrintable(what));
            QVERIFY2(text.baseline.y() - metrics.ascent() >= rect.top(), qPrintable(what));
            QVERIFY2(text.baseline.y() + metrics.descent() <= rect.bottom() + 1, qPrintable(what));
        }
    }
}

void TestMeetingRows::screenshots()
{
    addMeetings();
    // Fifteen minutes ahead, so the pictures also show a row with a start that is near, next to
    // the five that lie far off.
    rig_.addMeeting(6, QDateTime::currentSecsSinceEpoch() + 900, 0, false,
                    QStringLiteral("Starts soon"));
    for (bool compact : {false, true}) {
        MeetingList list(rig_.context.get(), compact, int(420 * st().scale));
        // The list was sized for five meetings and there are six now; the height is taken anew
        // from the delegate's own size hint.
        list.view.resize(list.view.width(),
                         6 * list.delegate->sizeHint({}, list.model.index(0, 0)).height());
        QVERIFY(guitest::showAndExpose(&list.view));
        const QString path = guitest::saveScreenshot(
            &list.view, compact ? QStringLiteral("meetings-compact") : QStringLiteral("meetings"));
        QVERIFY2(!path.isEmpty(), "no screenshot");
        // The accent button of the invitation in its place.
        const QPoint button =
            list.buttonCentre(0) - QPoint(list.delegate->buttonRect().width() / 2 - 3, 0);
        // The sampled point lies three pixels inside the left edge of the button: for a width of
        // 80 it is 37 left of the centre. There it meets the background and not the white label.
        QCOMPARE(guitest::pixelAt(list.view.viewport(), button), color(st().accent));
    }
}

int main(int argc, char** argv)
{
    // The rows show local time, so the zone is fixed unless the caller has chosen one. It is set
    // and taken over by tzset before the application and the first conversion of a time.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestMeetingRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_meetingrows.moc"
