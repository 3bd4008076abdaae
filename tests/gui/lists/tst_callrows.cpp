// The rows of the calls page over a signed-in context: what the call row
// delegate paints for recent and scheduled calls on the recording device
// (texts, avatar, kind icons, the group badge, the accept and more
// buttons), and its buttons on a real list view driven by mouse events.

#include "callpagerig.h"
#include "rowrig.h"

#include "base/model/rvchat.h"
#include "gui/lists/callmodels.h"
#include "gui/lists/scheduledcalldelegate.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"

#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

using crv::ModelRecentCallsProxy;
using crv::ModelScheduledCalls;
using crv::ModelScheduledCallsProxy;
using crv::base::ScheduledCallType;
using crv::gui::ScheduledCallDelegate;
using namespace callpage;
using namespace rowrig;
namespace icons = crv::gui::icons;

namespace {

// The row formulas, from the style's metrics.
struct RowGeometry {
    // Offsets build on each other from the row's top left, so the order of the assignments
    // matters. QRect::right() is left + width - 1, which the formulas rely on: with an inset of 14
    // and an avatar of 50 the text starts at 14 + 50 - 1 + 14 = 77.
    explicit RowGeometry(const QRect& row) : r(row)
    {
        textTop = r.top() + m.top;
        avatar = QRect(r.left() + m.inset, textTop + (r.height() - 2 * m.top - m.avatarSize) / 2,
                       m.avatarSize, m.avatarSize);
        textLeft = avatar.right() + m.inset;
        // The kind icon stands at textLeft on the third line, so the time starts a scaled 20
        // pixels further right to clear it.
        timeX = textLeft + crv::gui::scaled(20, st().scale);
        line2Top = textTop + st().fontSemibold14->height + m.spacing;
        line3Top = line2Top + st().fontRegular14->height + m.spacing;
        // Measured back from the last pixel of the row, not from its width. On a 360 pixel row
        // right() is 359, so an inset of 14 and a button of 70 give 359 - 84 = 275.
        accept = QRect(r.right() - (m.inset + m.buttonWidth), r.top() + m.top, m.buttonWidth,
                       m.buttonHeight);
        // The place of the more button in a row without an accept button. It shares the right
        // margin with the accept area: with a width of 30 it starts at 359 - 44 = 315, inside the
        // 275 to 344 that "Accept" would cover.
        more = QRect(r.right() - (m.inset + m.moreWidth), r.top() + m.top, m.moreWidth,
                     m.buttonHeight);
    }
    // The more button of an open request, left of the accept button.
    QRect requestMore() const { return more.translated(-(m.buttonWidth + m.spacing), 0); }
    // Where the three dots go in a more button.
    QRectF dotsIn(const QRect& button) const
    {
        // The halves are integer divisions, and the expected position has to round the same way.
        // For a button from 241 to 270 the middle is 511 / 2 = 255, whereas the centre of the
        // equal QRectF would be 256.
        const crv::gui::RVPixmap* dots = st().pixmap(icons::kSvgThreeDots);
        return QRectF(QPointF((button.left() + button.right()) / 2 - dots->width() / 2 + 1,
                              (button.top() + button.bottom()) / 2 - dots->height() / 2 + 1),
                      QSizeF(dots->width(), dots->height()));
    }

    const crv::gui::ScheduledCallListMetrics& m = st().scheduledCallList;
    QRect r;
    int textTop = 0;
    QRect avatar;
    int textLeft = 0;
    int timeX = 0;
    int line2Top = 0;
    int line3Top = 0;
    QRect accept;
    QRect more;
};

// The second row starts at a y other than zero, so a delegate that painted from the origin and not
// from the top of its option's rectangle would miss the expected positions.
QRect secondRow()
{
    const int height = st().scheduledCallList.rowHeight;
    return QRect(0, height, rowWidth(), height);
}

// A list view with the call row delegate over a model, and spies on the
// delegate's signals and the view's press.
struct CallList {
    // The model is not owned and has to outlive the list. Members are set up in declaration order,
    // so the view exists before the delegate takes its address, and the delegate before the spies
    // connect to it.
    explicit CallList(QAbstractItemModel* model)
        : delegate(new ScheduledCallDelegate(&view)),
          accepted(delegate, &ScheduledCallDelegate::accepted),
          more(delegate, &ScheduledCallDelegate::more),
          pressed(&view, &QAbstractItemView::pressed)
    {
        // With tracking on, the viewport also gets moves while no button is held, so hovering and
        // leaving a button reach the view.
        view.setMouseTracking(true);
        view.setItemDelegate(delegate);
        view.setModel(model);
        // As wide as the painted rows, and tall enough for the two invitation rows that the mouse
        // tests press to be visible without scrolling.
        view.resize(rowWidth(), 4 * st().scheduledCallList.rowHeight);
    }
    bool show() { return guitest::showAndExpose(&view); }
    QWidget* viewport() const { return view.viewport(); }
    // visualRect() answers in viewport coordinates, the same ones the tests use when they send
    // mouse events to viewport(). A RowGeometry built on it can therefore be clicked directly.
    QRect rowRect(int row) const { return view.visualRect(view.model()->index(row, 0)); }

    QListView view;
    ScheduledCallDelegate* delegate;
    QSignalSpy accepted;
    QSignalSpy more;
    QSignalSpy pressed;
};

// The invitations tab.
std::unique_ptr<ModelScheduledCallsProxy> invitationsOf(crv::base::Context* context)
{
    // Returned through a pointer because a QObject can be neither copied nor moved. It has no
    // parent, so the caller's unique_ptr is its sole owner.
    auto proxy = std::make_unique<ModelScheduledCallsProxy>(context, nullptr);
    proxy->setFilterKind(0);
    return proxy;
}

// The invitations tab in a list view.
struct InvitationsView {
    explicit InvitationsView(crv::base::Context* context)
        : proxy(invitationsOf(context)), list(proxy.get())
    {
    }
    // Declared before the list, which takes the raw pointer in its constructor. The reverse order
    // of destruction then takes the view down while its model still exists.
    std::unique_ptr<ModelScheduledCallsProxy> proxy;
    CallList list;
};

}  // namespace

// Checks the call rows in two ways. The painting tests hand one index to a delegate without a view
// and compare the recorded texts, shapes and icons with RowGeometry. The mouse tests put the
// delegate on a shown view and count its signals. The servers start once for the class, while the
// context begins and ends around each test function, so calls loaded by one test do not serve
// another.
class TestCallRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { rig_.finish(); }
    void init();
    void cleanup() { rig_.end(); }

    void buttons_data();
    void buttons();
    void texts();
    void timesPast2038_data();
    void timesPast2038();
    void kindIcons_data();
    void kindIcons();
    void groupBadge();
    void unknownPeer();
    void longNameElided();
    void clicksOnTheButtons();
    void pressMoveOffAndBack();
    void releaseOnAnotherRow();
    void answeredBetweenPressAndRelease();
    void acceptAreaNotConsumed_data();
    void acceptAreaNotConsumed();
    void screenshots();

private:
    // One open request (Alice), one other scheduled call (Bob) and two
    // recent calls (Alice incoming and started, Bob outgoing and missed).
    void loadCalls();

    CallPageRig rig_;
};

void TestCallRows::initTestCase()
{
    // Comes before the rest because the metrics, fonts and pixmaps that the tests compare with are
    // read from st().
    guitest::initStyle();
    QString reason;
    QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
}

void TestCallRows::init()
{
    // A failure here makes Qt Test skip the test function, so no test runs on a context that did
    // not begin.
    QVERIFY(rig_.begin());
}

void TestCallRows::loadCalls()
{
    // Two open requests, since the mouse tests need a second invitation row to tell the rows
    // apart. Call 1 starts an hour before call 2, and several tests count on call 1 being row 0.
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Requests,
                               {{1, kAlice, QStringLiteral("Review"), 1700000000},
                                {2, kCarol, QStringLiteral("Retro"), 1700003600}}));
    QVERIFY(rig_.loadScheduled(ScheduledCallType::Scheduled,
                               {{3, kBob, QStringLiteral("Planning"), 1700007200}}));
    RecentEntry incoming;
    incoming.id = 10;
    incoming.user = kAlice;
    incoming.title = QStringLiteral("Standup");
    incoming.createdAt = 1700000000;
    RecentEntry missed;
    missed.id = 11;
    missed.user = kBob;
    missed.title = QString();
    missed.outgoing = true;
    missed.started = false;
    missed.createdAt = 1700086400;
    QVERIFY(rig_.loadRecent({incoming, missed}));
}

void TestCallRows::buttons_data()
{
    QTest::addColumn<int>("list");  // 0 invitations, 1 upcoming, 2 recent
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("more");

    QTest::newRow("open request") << 0 << true << true;
    QTest::newRow("other scheduled call") << 1 << false << true;
    QTest::newRow("recent call") << 2 << false << false;
}

void TestCallRows::buttons()
{
    QFETCH(int, list);
    QFETCH(bool, accept);
    QFETCH(bool, more);
    loadCalls();
    ModelScheduledCallsProxy scheduled(rig_.context, nullptr);
    scheduled.setFilterKind(list == 0 ? 0 : 1);
    ModelRecentCallsProxy recent(rig_.context, nullptr);
    // The two proxies are different classes, so the conditional operator needs one branch cast to
    // the common base before it has a type.
    QAbstractItemModel* model = list == 2 ? static_cast<QAbstractItemModel*>(&recent) : &scheduled;
    const QModelIndex index = model->index(0, 0);
    QVERIFY(index.isValid());

    ScheduledCallDelegate delegate(nullptr);
    // The delegate fixes just the height. A width of -1 is no width at all and leaves that side to
    // the view.
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), index),
             QSize(-1, st().scheduledCallList.rowHeight));
    QCOMPARE(ScheduledCallDelegate::hasAcceptButton(index), accept);
    QCOMPARE(ScheduledCallDelegate::isScheduledRow(index), more);
    const RowGeometry g(secondRow());
    const auto& m = g.m;
    // The delegate gives its button rectangles relative to the row's top right corner, hence the
    // negative x. At the smaller scale that is -(14 + 70) = -84, which added to a right() of 359
    // gives the 275 of RowGeometry.
    QCOMPARE(delegate.acceptButtonRect(),
             QRect(-(m.inset + m.buttonWidth), m.top, m.buttonWidth, m.buttonHeight));
    // In a row with "Accept" the more button moves left by that button and one spacing, 70 + 4 =
    // 74 at the smaller scale. The check on the shift below makes sure that the separately scaled
    // parts add up to the scaled sum.
    const int shift = accept ? st().scheduledCallList.buttonWidth + m.spacing : 0;
    QCOMPARE(delegate.moreButtonRect(index),
             QRect(-(m.inset + m.moreWidth) - shift, m.top, m.moreWidth, m.buttonHeight));
    QCOMPARE(shift, accept ? crv::gui::scaled(74, st().scale) : 0);

    // The formulas anchored at both scales, on the second row.
    const bool doubled = guitest::guiScaleIndex() == 4;
    // Fixed numbers catch an error that the delegate and RowGeometry might share. At the smaller
    // scale the row is 86 high with a top margin of 9, so the second row's buttons start at 86 + 9
    // = 95. The more button starts at 359 - (14 + 30) - 74 = 241.
    QCOMPARE(g.accept, doubled ? QRect(551, 190, 140, 50) : QRect(275, 95, 70, 25));
    QCOMPARE(g.requestMore(), doubled ? QRect(483, 190, 60, 50) : QRect(241, 95, 30, 25));

    const auto recorder = paintRow(delegate, index, g.r);
    // Looked up in the accept area for all three lists, so a row without the button also has to
    // leave that area free of a filled path.
    const QList<painttest::ShapeRecord> fills =
        recorder->shapesAt(painttest::ShapeRecord::Path, QRectF(g.accept));
    const painttest::TextRecord* label = recorder->findText(QStringLiteral("Accept"));
    QCOMPARE(label != nullptr, accept);
    QCOMPARE(fills.size(), accept ? 1 : 0);
    if (accept) {
        QCOMPARE(fills.first().brush, color(st().accent));
        QVERIFY(!fills.first().pen.isValid());
        QVERIFY(fills.first().antialiased);
        QCOMPARE(label->color, QColor(Qt::white));
        QVERIFY(sameFont(label->font, st().fontRegular14));
        // Centred in the button.
        const qreal middle = (label->baseline.x() + rightEdge(*label)) / 2;
        QVERIFY2(std::abs(middle - QRectF(g.accept).center().x()) <= 1.0,
                 qPrintable(QString::number(middle)));
    }
    const QList<QRectF> dots = iconTargets(*recorder, icons::kSvgThreeDots);
    QCOMPARE(dots.size(), more ? 1 : 0);
    if (more)
        QCOMPARE(dots.first(), g.dotsIn(accept ? g.requestMore() : g.more));
}

void TestCallRows::texts()
{
    loadCalls();
    const auto invitationsTab = invitationsOf(rig_.context);
    ModelScheduledCallsProxy& invitations = *invitationsTab;
    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const QModelIndex index = invitations.index(0, 0);
    // Role 287 gives the id of the call in a row. Checking it first ties the texts below to call
    // 1.
    QCOMPARE(index.data(287).value<quint64>(), quint64(1));

    const bool doubled = guitest::guiScaleIndex() == 4;
    QCOMPARE(g.avatar, doubled ? QRect(28, 208, 100, 100) : QRect(14, 104, 50, 50));
    QCOMPARE(g.textLeft, doubled ? 155 : 77);

    const auto recorder = paintRow(delegate, index, g.r);
    const crv::gui::Font& semibold = st().fontSemibold14;
    const crv::gui::Font& regular = st().fontRegular14;
    const painttest::TextRecord* name = recorder->findText(QStringLiteral("Alice Last"));
    QVERIFY(name);
    // Recorded text positions are baselines, so the font's ascent is added to the top of the line.
    QCOMPARE(name->baseline, QPointF(g.textLeft, g.textTop + semibold->ascent));
    QCOMPARE(name->color, QColor(Qt::black));
    QVERIFY(sameFont(name->font, semibold));
    const painttest::TextRecord* title = recorder->findText(QStringLiteral("Review"));
    QVERIFY(title);
    QCOMPARE(title->baseline, QPointF(g.textLeft, g.line2Top + regular->ascent));
    QCOMPARE(title->color, QColor(0x68, 0x68, 0x68));
    QVERIFY(sameFont(title->font, regular));
    // The start in the application's locale, local time (UTC here).
    const painttest::TextRecord* time = recorder->findText(QStringLiteral("22:13"));
    QVERIFY(time);
    // 1700000000 seconds is 22:13:20 UTC on 14 November 2023; the row leaves out the seconds and
    // the year. The search above takes just the hour and minute, and this compares the whole text.
    QCOMPARE(time->text, QStringLiteral("22:13 Tuesday, November 14"));
    QCOMPARE(time->baseline, QPointF(g.timeX, g.line3Top + regular->ascent));
    QCOMPARE(time->color, QColor(0x68, 0x68, 0x68));
    // The avatar: the initials circle in its square.
    QVERIFY(!recorder->shapesAt(painttest::ShapeRecord::Ellipse, QRectF(g.avatar)).isEmpty());
    // No hover fill unless hovered.
    QVERIFY(!fillAt(*recorder, QRectF(g.r)).isValid());
    const auto hovered =
        paintRow(delegate, index, g.r, QStyle::State_Enabled | QStyle::State_MouseOver);
    // The same index and rectangle are painted again with the mouse-over state added, so the fill
    // can come from nothing but that state.
    QCOMPARE(fillAt(*hovered, QRectF(g.r)), QColor(0xe8, 0xed, 0xf2));
}

void TestCallRows::timesPast2038_data()
{
    QTest::addColumn<bool>("recent");

    QTest::newRow("scheduled call") << false;
    QTest::newRow("recent call") << true;
}

void TestCallRows::timesPast2038()
{
    QFETCH(bool, recent);
    // 12:05 UTC on 2 January 2099: past what 32 bits of seconds hold.
    const qint64 start = 4071038700;
    if (recent) {
        RecentEntry call;
        call.id = 30;
        call.createdAt = start;
        QVERIFY(rig_.loadRecent({call}));
    } else {
        QVERIFY(rig_.loadScheduled(ScheduledCallType::Scheduled,
                                   {{30, kBob, QStringLiteral("Far ahead"), start}}));
    }
    ModelScheduledCallsProxy scheduled(rig_.context, nullptr);
    scheduled.setFilterKind(1);
    ModelRecentCallsProxy history(rig_.context, nullptr);
    const QAbstractItemModel& model =
        recent ? static_cast<const QAbstractItemModel&>(history) : scheduled;
    // The call just loaded has to be the sole row, which lets the test paint row 0 without looking
    // for an id.
    QCOMPARE(model.rowCount(), 1);
    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const auto recorder = paintRow(delegate, model.index(0, 0), g.r);
    const painttest::TextRecord* time = recorder->findText(QStringLiteral("12:05"));
    QVERIFY(time);
    QCOMPARE(time->text, QStringLiteral("12:05 Friday, January 2"));
}

void TestCallRows::kindIcons_data()
{
    QTest::addColumn<int>("list");  // 0 invitations, 1 upcoming, 2 recent
    QTest::addColumn<quint64>("callId");
    QTest::addColumn<unsigned>("icon");

    QTest::newRow("open request") << 0 << quint64(1) << icons::kSvgBadgeInvitation;
    QTest::newRow("scheduled call") << 1 << quint64(3) << icons::kSvgBadgeMeeting;
    QTest::newRow("incoming, started") << 2 << quint64(10) << icons::kSvgRecentCallIncoming;
    // A call that did not start shows the missed icon in both directions; the direction decides
    // the icon just for started calls.
    QTest::newRow("outgoing, not started") << 2 << quint64(11) << icons::kSvgRecentCallMissed;
    QTest::newRow("outgoing, started") << 2 << quint64(12) << icons::kSvgRecentCallOutgoing;
    QTest::newRow("incoming, not started") << 2 << quint64(13) << icons::kSvgRecentCallMissed;
}

void TestCallRows::kindIcons()
{
    QFETCH(int, list);
    QFETCH(quint64, callId);
    QFETCH(unsigned, icon);
    loadCalls();
    RecentEntry outgoing;
    outgoing.id = 12;
    outgoing.outgoing = true;
    RecentEntry missed;
    missed.id = 13;
    missed.started = false;
    // These join the two calls that loadCalls() added, and the recent rows of the test data look
    // for ids from both loads. Fields left unset keep the entry's defaults, under which a call is
    // incoming and started.
    QVERIFY(rig_.loadRecent({outgoing, missed}));
    ModelScheduledCallsProxy scheduled(rig_.context, nullptr);
    scheduled.setFilterKind(list == 0 ? 0 : 1);
    ModelRecentCallsProxy recent(rig_.context, nullptr);
    const QAbstractItemModel& model =
        list == 2 ? static_cast<const QAbstractItemModel&>(recent) : scheduled;
    QModelIndex index;
    // Rows are found by id, so the test does not depend on how the proxy sorts them. If the id is
    // absent the index stays invalid and the check after the loop fails.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data(287).value<quint64>() == callId)
            index = model.index(row, 0);
    }
    QVERIFY(index.isValid());

    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const auto recorder = paintRow(delegate, index, g.r);
    // The row may draw other icons as well, such as the three dots. Keeping just the kind icons
    // and comparing the whole list also catches a second kind icon or the same one drawn twice.
    const QList<unsigned> kinds{icons::kSvgBadgeInvitation, icons::kSvgBadgeMeeting,
                                icons::kSvgRecentCallIncoming, icons::kSvgRecentCallOutgoing,
                                icons::kSvgRecentCallMissed};
    QList<unsigned> drawn;
    for (unsigned slot : iconsDrawn(*recorder)) {
        if (kinds.contains(slot))
            drawn.append(slot);
    }
    QCOMPARE(drawn, QList<unsigned>{icon});
    const crv::gui::RVPixmap* pixmap = st().pixmap(icon);
    // The icon begins at the text column and is centred in the height of the third line, beside
    // the time.
    QCOMPARE(iconTargets(*recorder, icon).first().topLeft(),
             QPointF(g.textLeft, g.line3Top + (st().fontRegular14->height - pixmap->height()) / 2));
}

void TestCallRows::groupBadge()
{
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(77);
    chat->setTitle(QStringLiteral("Team"));
    RecentEntry call;
    call.id = 20;
    // With a chat set the row takes its name from the chat and not from a user.
    call.chat = 77;
    QVERIFY(rig_.loadRecent({call}));
    ModelRecentCallsProxy recent(rig_.context, nullptr);
    QCOMPARE(recent.rowCount(), 1);

    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const auto recorder = paintRow(delegate, recent.index(0, 0), g.r);
    const crv::gui::RVPixmap* badge = st().pixmap(icons::kBadgeGroup);
    QVERIFY(badge && !badge->isNull());
    const QList<QRectF> badges = iconTargets(*recorder, icons::kBadgeGroup);
    QCOMPARE(badges.size(), 1);
    // Centred in the height of the name's line and then moved down by px1. The name gives way to
    // the right by the badge's width plus px6.
    QCOMPARE(badges.first().topLeft(),
             QPointF(g.textLeft,
                     g.textTop + (st().fontSemibold14->height - badge->height()) / 2 + st().px1));
    const painttest::TextRecord* name = recorder->findText(QStringLiteral("Team"));
    QVERIFY(name);
    QCOMPARE(name->baseline.x(), qreal(g.textLeft + badge->width() + st().px6));

    // A user's row has none.
    RecentEntry other;
    other.id = 21;
    QVERIFY(rig_.loadRecent({other}));
    // The proxy now holds both calls and follows the load without being rebuilt. Which of them
    // comes first is not assumed, so the id picks the user's row.
    const QModelIndex user = recent.index(0, 0).data(287).value<quint64>() == 21
                                 ? recent.index(0, 0)
                                 : recent.index(1, 0);
    const auto plain = paintRow(delegate, user, g.r);
    QVERIFY(iconTargets(*plain, icons::kBadgeGroup).isEmpty());
    QCOMPARE(plain->findText(QStringLiteral("Alice"))->baseline.x(), qreal(g.textLeft));
}

void TestCallRows::unknownPeer()
{
    RecentEntry call;
    call.id = 30;
    call.user = kStranger;
    QVERIFY(rig_.loadRecent({call}));
    ModelRecentCallsProxy recent(rig_.context, nullptr);
    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const auto recorder = paintRow(delegate, recent.index(0, 0), g.r);
    const painttest::TextRecord* name = recorder->findText(QStringLiteral("Unknown"));
    QVERIFY(name);
    // The name keeps its usual column even though no avatar is painted to its left.
    QCOMPARE(name->baseline, QPointF(g.textLeft, g.textTop + st().fontSemibold14->ascent));
    QVERIFY(recorder->shapesAt(painttest::ShapeRecord::Ellipse, QRectF(g.avatar)).isEmpty());
    // An avatar could be a picture as well as a drawn circle, so no pixmap may touch the square
    // either.
    for (const painttest::PixmapRecord& pixmap : recorder->pixmaps)
        QVERIFY(!pixmap.target.intersects(QRectF(g.avatar)));
}

void TestCallRows::longNameElided()
{
    loadCalls();
    const QString longName(60, QLatin1Char('W'));
    rig_.model()->user(kAlice)->setFirstName(longName);
    rig_.model()->user(kAlice)->updateName();
    const auto invitationsTab = invitationsOf(rig_.context);
    ModelScheduledCallsProxy& invitations = *invitationsTab;
    ScheduledCallDelegate delegate(nullptr);
    const RowGeometry g(secondRow());
    const auto recorder = paintRow(delegate, invitations.index(0, 0), g.r);
    const painttest::TextRecord* name = recorder->findText(QStringLiteral("WWW"));
    QVERIFY(name);
    // U+2026 is the ellipsis character, the sign that the text was cut rather than painted over
    // the buttons.
    QVERIFY(name->text.endsWith(QChar(0x2026)));
    // It stops before the more button, which sits left of "Accept".
    const int limit = g.r.width() - (g.textLeft - g.r.left()) - g.m.inset - g.m.spacing -
                      g.m.moreWidth - (g.m.buttonWidth + g.m.spacing);
    QVERIFY2(rightEdge(*name) <= g.textLeft + limit, qPrintable(QString::number(rightEdge(*name))));
    QVERIFY(rightEdge(*name) <= g.requestMore().left());

    // A narrow row cuts the time before its right margin.
    const QRect narrow(0, 0, g.timeX + st().px50, g.m.rowHeight);
    const auto cut = paintRow(delegate, invitations.index(0, 0), narrow);
    const painttest::TextRecord* time = cut->findText(QStringLiteral("22"));
    QVERIFY(time);
    QVERIFY(time->text.endsWith(QChar(0x2026)));
    QVERIFY(rightEdge(*time) <= narrow.width() - g.m.inset);
}

void TestCallRows::clicksOnTheButtons()
{
    loadCalls();
    InvitationsView shown(rig_.context);
    CallList& list = shown.list;
    QVERIFY(list.show());
    QWidget* viewport = list.viewport();

    // The second row is used so that a signal carrying the first index would be noticed.
    const RowGeometry row(list.rowRect(1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.accept.center());
    QCOMPARE(list.accepted.size(), 1);
    QCOMPARE(list.accepted.first().first().value<QModelIndex>(), shown.proxy->index(1, 0));
    QCOMPARE(list.more.size(), 0);
    // The border pixels belong to the button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.accept.bottomRight());
    QCOMPARE(list.accepted.size(), 2);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.requestMore().center());
    QCOMPARE(list.more.size(), 1);
    QCOMPARE(list.more.first().first().value<QModelIndex>(), shown.proxy->index(1, 0));
    QCOMPARE(list.accepted.size(), 2);
    // A press that the delegate consumes does not reach the view's own handling, so the clicks on
    // the buttons leave pressed() silent.
    QCOMPARE(list.pressed.size(), 0);

    // Elsewhere the view has the press.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.avatar.center());
    QCOMPARE(list.pressed.size(), 1);
    // Still the two accepts and the one more from before: the click on the avatar added nothing.
    QCOMPARE(list.accepted.size() + list.more.size(), 3);
}

void TestCallRows::pressMoveOffAndBack()
{
    loadCalls();
    InvitationsView shown(rig_.context);
    CallList& list = shown.list;
    QVERIFY(list.show());
    QWidget* viewport = list.viewport();
    const RowGeometry row(list.rowRect(0));

    QTest::mousePress(viewport, Qt::LeftButton, {}, row.accept.center());
    // One button width to the left leaves both buttons. At the smaller scale x goes from 309 to
    // 239, while "Accept" starts at 275 and the more button at 241. Leaving cancels the press, and
    // coming back does not revive it.
    QTest::mouseMove(viewport, row.accept.center() - QPoint(row.m.buttonWidth, 0));
    QTest::mouseMove(viewport, row.accept.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.accept.center());
    QCOMPARE(list.accepted.size(), 0);

    QTest::mousePress(viewport, Qt::LeftButton, {}, row.requestMore().center());
    // Half a row down leaves the button but not the row: in a row of 86 with its top at 0, y goes
    // from 21 to 64, below the button's last pixel at 33. Leaving the button is thus enough to
    // cancel.
    QTest::mouseMove(viewport, row.requestMore().center() + QPoint(0, row.m.rowHeight / 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.requestMore().center());
    QCOMPARE(list.more.size(), 0);

    // Without the detour the same press and release emit.
    QTest::mousePress(viewport, Qt::LeftButton, {}, row.accept.center());
    // Moving by a pixel within the button does not cancel, and the two cancelled presses before
    // leave nothing behind that blocks this one.
    QTest::mouseMove(viewport, row.accept.center() + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.accept.center());
    QCOMPARE(list.accepted.size(), 1);
}

void TestCallRows::releaseOnAnotherRow()
{
    loadCalls();
    InvitationsView shown(rig_.context);
    CallList& list = shown.list;
    QVERIFY(list.show());
    QCOMPARE(shown.proxy->rowCount(), 2);
    QWidget* viewport = list.viewport();
    const RowGeometry first(list.rowRect(0));
    const RowGeometry second(list.rowRect(1));

    // One delegate serves all rows, and the button sits at the same place in each of these two.
    // The release therefore has to be matched with the row of the press as well as with the
    // button.
    QTest::mousePress(viewport, Qt::LeftButton, {}, first.accept.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second.accept.center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, first.requestMore().center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second.requestMore().center());
    QCOMPARE(list.accepted.size(), 0);
    QCOMPARE(list.more.size(), 0);
    // A press on one button and a release on the other emits nothing either.
    QTest::mousePress(viewport, Qt::LeftButton, {}, first.accept.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first.requestMore().center());
    QCOMPARE(list.accepted.size() + list.more.size(), 0);
}

void TestCallRows::answeredBetweenPressAndRelease()
{
    loadCalls();
    // The source keeps the row when the request is answered.
    ModelScheduledCallsProxy proxy(rig_.context, nullptr);
    ModelScheduledCalls* source = proxy.scheduledCalls();
    CallList list(source);
    QVERIFY(list.show());
    // The view shows the unfiltered source here, so this makes sure that row 0 is the request
    // about to be changed.
    QCOMPARE(source->index(0, 0).data(287).value<quint64>(), quint64(1));
    const RowGeometry row(list.rowRect(0));

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, row.accept.center());
    // The press landed on a button that was there, but the row has lost it by the time of the
    // release. The release has to look at the call's present state and not rely on what held at
    // the press.
    rig_.scheduledCall(kAlice, 1)->setRequest(false);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, row.accept.center());
    QCOMPARE(list.accepted.size(), 0);
}

void TestCallRows::acceptAreaNotConsumed_data()
{
    QTest::addColumn<quint64>("callId");
    QTest::addColumn<bool>("closed");

    QTest::newRow("closed request") << quint64(1) << true;
    QTest::newRow("scheduled call") << quint64(3) << false;
}

void TestCallRows::acceptAreaNotConsumed()
{
    QFETCH(quint64, callId);
    QFETCH(bool, closed);
    loadCalls();
    if (closed)
        rig_.scheduledCall(kAlice, 1)->setClosed(true);
    // The source shows closed calls too.
    ModelScheduledCallsProxy proxy(rig_.context, nullptr);
    ModelScheduledCalls* source = proxy.scheduledCalls();
    CallList list(source);
    QVERIFY(list.show());
    int row = -1;
    // The source's order is not assumed, so the row is found by its id, and a missing call fails
    // the check below.
    for (int i = 0; i < source->rowCount(); ++i) {
        if (source->index(i, 0).data(287).value<quint64>() == callId)
            row = i;
    }
    QVERIFY(row >= 0);
    const QModelIndex index = source->index(row, 0);
    // Role 289 gives the closed flag. Both data rows end without an accept button, one because the
    // request is closed and the other because the call is not a request.
    QCOMPARE(index.data(289).toBool(), closed);
    QVERIFY(!ScheduledCallDelegate::hasAcceptButton(index));

    QStyleOptionViewItem option;
    option.rect = list.rowRect(row);
    const RowGeometry g(option.rect);
    // Left of the more button, inside the accept button's area.
    const QPoint at(g.accept.left() + 2, g.accept.center().y());
    QVERIFY(!g.more.contains(at));
    QMouseEvent press(QEvent::MouseButtonPress, at, list.view.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, {});
    // Called directly to see the return value: false tells the view that the event was not
    // consumed and that its own press handling goes on.
    QVERIFY(!list.delegate->editorEvent(&press, source, option, index));

    // On the view the press goes to the view.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list.pressed.size(), 1);
    QCOMPARE(list.accepted.size(), 0);
    // The more button still takes its press.
    QMouseEvent onMore(QEvent::MouseButtonPress, g.more.center(),
                       list.view.viewport()->mapToGlobal(g.more.center()), Qt::LeftButton,
                       Qt::LeftButton, {});
    QVERIFY(list.delegate->editorEvent(&onMore, source, option, index));
}

void TestCallRows::screenshots()
{
    loadCalls();
    const auto invitationsTab = invitationsOf(rig_.context);
    ModelScheduledCallsProxy& invitations = *invitationsTab;
    ModelScheduledCallsProxy upcoming(rig_.context, nullptr);
    ModelRecentCallsProxy recent(rig_.context, nullptr);
    const std::initializer_list<std::pair<QAbstractItemModel*, const char*>> lists{
        {&invitations, "call-rows-invitations"},
        {&upcoming, "call-rows-upcoming"},
        {&recent, "call-rows-previous"}};
    for (const auto& [model, name] : lists) {
        CallList list(model);
        QVERIFY(list.show());
        QVERIFY(!guitest::saveScreenshot(&list.view, QString::fromLatin1(name)).isEmpty());
        const RowGeometry row(list.rowRect(0));
        // A point near the left edge of the accept area, at half height, away from the centred
        // label. In rows without the button it is also left of the more button, so it shows the
        // row's background.
        const QColor button = guitest::pixelAt(
            list.view.viewport(), QPoint(row.accept.left() + 6, row.accept.center().y()));
        // Checked in both directions: the accent colour has to appear in the invitations and must
        // not appear in the other two lists.
        QCOMPARE(button == color(st().accent), model == &invitations);
    }
}

int main(int argc, char** argv)
{
    // Set before the application and the tests run, because the expected times are local times
    // written for UTC. tzset() makes the C library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    return signintest::runTests<TestCallRows>(argc, argv);
}

#include "tst_callrows.moc"
