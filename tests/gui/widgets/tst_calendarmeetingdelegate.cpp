// The rows of the calendar's day list: heights, the button and its text, the
// status stripe, the participant avatars and the clicks, on a real list view
// over a proxy that belongs to a test context, with real meetings and
// scheduled calls of that context's model.

#include "tests/gui/support/guitest.h"

#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledevent.h"
#include "base/model/scheduledmeeting.h"
#include "gui/lists/calendarroles.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/calendarmeetingdelegate.h"
#include "tests/base/contextrig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/peers.h"

#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <vector>

using crv::base::ScheduledCall;
using crv::base::ScheduledEvent;
using crv::base::meetings::MeetingParticipant;
using crv::base::meetings::ScheduledMeeting;
using crv::gui::CalendarMeetingDelegate;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// Drives the delegate through a real list view and judges it by grabbed pixels, row rectangles and
// signals. A slot builds a Rig, adds rows described by Event values, shows the view, and then
// reads geometry from the delegate or sends mouse events to the viewport. Rig::add() turns an
// Event into a real meeting or call, stores it, and copies its properties into the item roles that
// the view reads through the proxy. The helpers after the Rig work out where things should be
// painted, so they repeat the delegate's layout arithmetic and have to change along with it. Users
// are added before the rows that name them, and rectangles are read after show().
constexpr qint64 kStart = 1767000000;

const crv::gui::Style& st()
{
    return crv::gui::style;
}

QSharedPointer<tl::TLRealDateTime> at(qint64 seconds)
{
    return QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(seconds)));
}

// The day list's proxy as the calendar page has it: a proxy model that is a
// member of the account's context.
class DayRows : public QSortFilterProxyModel, public crv::base::ContextMember {
public:
    // The delegate is constructed without a context, so this proxy is the object in the view's
    // chain that is handed one.
    explicit DayRows(crv::base::Context* context) : ContextMember(context) {}
};

// What a meeting or a call row should look like.
struct Event {
    // The rows fill this struct by position: {Event::Meeting, true, false, 0, {}} is an open
    // request for somebody else's meeting, without a chat or participants. A new field placed
    // before the title would shift those values.
    enum Kind { Meeting, Call };
    Kind kind = Meeting;
    bool request = false;
    bool own = false;
    // 0 means the meeting has no chat; the tests use any other number for one that has. A call
    // ignores this field, as well as own, participants and title.
    qint32 chatId = 0;
    QList<qint64> participants;
    QString title = QStringLiteral("Weekly planning");
};

// A participant id that no user record has.
constexpr qint64 kNoUser = 99;

// A context with users, its events and their rows on a shown list view.
class Rig {
public:
    // Without frame and vertical scroll bar a row is as wide as the view, which the narrow row
    // test relies on. Mouse tracking and the hover attribute let moves without a pressed button
    // reach the delegate.
    explicit Rig(int width = 520)
    {
        source.setColumnCount(1);
        rows.setSourceModel(&source);
        view.setModel(&rows);
        view.setItemDelegate(&delegate);
        view.setMouseTracking(true);
        view.viewport()->setAttribute(Qt::WA_Hover);
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(width, 420);
    }

    // Users whose avatar colours differ from each other, from white and from
    // the green of the "+N" disc.
    QList<qint64> addDistinctUsers(int count)
    {
        // Walks ids from 11 and takes those whose colour is still unused, so a sampled pixel
        // identifies one user. The walk ends at 999, and the list is shorter than asked if the
        // palette runs out of colours; callers index it up to the count they asked for.
        QList<qint64> ids;
        QList<QColor> taken{QColor(Qt::white), st().unreadCounter->color};
        for (qint64 id = 11; ids.size() < count && id < 1000; ++id) {
            const QColor colour = st().peerColor(id, true, 0)->color;
            // kNoUser is skipped, so no record is ever created for it here.
            if (id == kNoUser || taken.contains(colour))
                continue;
            context.model()->findOrCreateUser(id);
            taken.append(colour);
            ids.append(id);
        }
        return ids;
    }
    QColor avatarColour(qint64 id) const
    {
        // The id must be one returned by addDistinctUsers(), because the user's record is
        // dereferenced.
        return context.model()->user(id)->avatarColor(0)->color;
    }

    // Builds the event first and fills the roles from its getters, so a row shows what the real
    // object reports and not what the Event asked for. Returns the row's number in the source
    // model.
    int add(const Event& event)
    {
        auto* item = new QStandardItem();
        ScheduledEvent* made = nullptr;
        if (event.kind == Event::Meeting) {
            // The id grows with the row count, so events of one rig differ: a meeting in row 0
            // gets 100, a call in row 1 gets 201.
            tl::calls::scheduled::meeting::TL_scheduledMeeting record(
                TLlong(quint64(100 + source.rowCount())), TLint(42), TLstring(event.title),
                at(kStart), TLstring("token"), TLint(event.chatId), TLBool(event.own),
                TLBool(false));
            auto meeting =
                std::make_unique<ScheduledMeeting>(context.model(), record, event.request);
            QList<MeetingParticipant> list;
            QVariantList ids;
            for (qint64 id : event.participants) {
                list.append(MeetingParticipant(meeting.get(), id, 1, 2));
                ids.append(id);
            }
            meeting->setParticipants(list);
            item->setData(meeting->hasChat(), crv::CalendarHasChatRole);
            // The role holds a raw pointer. It stays valid after the unique_ptr is moved into the
            // vector, as the move does not relocate the meeting itself.
            item->setData(QVariant::fromValue<void*>(meeting.get()), crv::CalendarMeetingRole);
            item->setData(meeting->isOwn(), crv::CalendarOwnMeetingRole);
            item->setData(ids, crv::CalendarParticipantsRole);
            made = meeting.get();
            events.push_back(std::move(meeting));
        } else {
            tl::calls::scheduled::TL_scheduledCall record(
                TLlong(quint64(200 + source.rowCount())),
                QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerChat>::create(TLint(3))),
                TLint(42), TLstring("Sync"), at(kStart), TLBool(true));
            auto call = std::make_unique<ScheduledCall>(context.model(), record, event.request);
            made = call.get();
            events.push_back(std::move(call));
        }
        // These roles are common to both kinds. The chat, meeting, own and participants roles are
        // left unset for a call, so the delegate reads invalid variants there.
        item->setData(made->startAt(), crv::CalendarStartTimeRole);
        item->setData(made->copyTitle(), crv::CalendarTitleRole);
        item->setData(made->isOpenRequest(), crv::CalendarOpenRequestRole);
        item->setData(QStringLiteral("Host: me"), crv::CalendarHostRole);
        // The model takes ownership of the item, and all roles are set by now, so the view never
        // sees a half filled row.
        source.appendRow(item);
        return source.rowCount() - 1;
    }

    bool show() { return guitest::showAndExpose(&view); }
    // A proxy index, as the view and the delegate use. The proxy neither sorts nor filters here,
    // so source and proxy rows have the same number.
    QModelIndex index(int row) const { return rows.index(row, 0); }
    QRect rowRect(int row) const { return view.visualRect(index(row)); }
    // Row rectangles are in viewport coordinates too, so they address the pixels of this image
    // without an offset.
    QImage image() { return view.viewport()->grab().toImage(); }

    // The member order matters. The context comes first because the proxy takes its address and
    // the events take its model; in reverse order of destruction the events go first and the
    // context last.
    rig::TestContext context;
    QStandardItemModel source;
    DayRows rows{&context};
    CalendarMeetingDelegate delegate;
    QListView view;
    std::vector<std::unique_ptr<ScheduledEvent>> events;
};

int buttonHeight()
{
    // This is the height of a row that has a button, not of the button.
    return st().meetingList.rowHeight;
}

int plainHeight()
{
    // A row without a button loses the button and the gap of px10 above or below it: at scale 1
    // that is 100 - 35 = 65.
    return st().meetingList.rowHeight - (st().px10 + st().meetingList.buttonHeight);
}

// How many pixels of `area` in `image` differ from a button drawn with the
// text by hand.
int buttonMismatch(const QImage& image, const QRect& area, const QString& text)
{
    QImage expected(area.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(st().unreadCounter->brush);
        p.drawRoundedRect(QRect(QPoint(0, 0), area.size()), st().meetingList.buttonRadius,
                          st().meetingList.buttonRadius);
        p.setPen(Qt::white);
        p.setFont(st().fontRegular14B->font);
        p.drawText(QRect(QPoint(0, 0), area.size()), Qt::AlignCenter, text);
    }
    int differing = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor a = image.pixelColor(area.left() + x, area.top() + y);
            const QColor b = expected.pixelColor(x, y);
            // Sums the differences of the three channels, so 20 + 20 + 20 still counts as equal
            // and 61 does not. That leaves room for small differences in smoothing.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) >
                60)
                ++differing;
        }
    }
    return differing;
}

// The avatars' square for slot `slot` of a row with `count` participants.
QRect avatarSlot(const CalendarMeetingDelegate& delegate, const QRect& row, int count, int slot)
{
    // With a moreWidth of 25 the side is rounded down to an even 24 and the step is 4 * 12 / 3 =
    // 16, so neighbours overlap by 8. Four slots take 3 * 16 + 24 = 72 pixels and end px5 before
    // the dots. Above four participants the width stays at four slots. The count includes
    // participants without a user record, and a slot equal to the count gives the place just after
    // the last one.
    const QRect more = delegate.moreArea(row);
    const int side = st().meetingList.moreWidth & ~1;
    const int step = (4 * (side / 2)) / 3;
    const int width = (std::min(count, 4) - 1) * step + side;
    const int x = more.left() - width - st().px5 + slot * step;
    const int y = more.top() + more.height() / 2 - side / 2;
    return QRect(x, y, side, side);
}

// A point of a slot that the next avatar does not cover.
QPoint slotSample(const QRect& slot)
{
    // At side 24 the next avatar starts at 16, so 5 is clear of it. The avatar before reaches 8
    // pixels into this slot, so seeing the slot's own colour here also shows that later avatars
    // are painted over earlier ones.
    return QPoint(slot.left() + 5, slot.center().y());
}

// A point of a slot that the avatar before it does not cover either.
QPoint freeSample(const QRect& slot)
{
    // At side 24 this is 24 - 16 + 5 = 13, past the 8 pixels that the previous avatar covers. An
    // empty slot has to be sampled here, because slotSample() would find the neighbour's colour.
    const int step = (4 * (slot.width() / 2)) / 3;
    return QPoint(slot.left() + slot.width() - step + 5, slot.center().y());
}

}  // namespace

// Lets QTest keep an Event in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(Event)

class TestCalendarMeetingDelegate : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void stripes_data();
    void stripes();
    void avatars_data();
    void avatars();
    void narrowRowHasNoAvatars();
    void clicks_data();
    void clicks();
    void pressSurvivesJitterOnItsRow();
    void pressDroppedOnAnotherRow();
    void hover();
};

void TestCalendarMeetingDelegate::rows_data()
{
    // The rows fix the order of the choice for meetings: a chat removes the button even with a
    // request on an own meeting, a request gives "Join" even on an own meeting, and ownership
    // alone gives "Start". For a call only the request counts.
    QTest::addColumn<Event>("event");
    QTest::addColumn<QString>("button");
    QTest::newRow("meeting with its chat")
        << Event{Event::Meeting, true, true, 77, {}} << QString();
    QTest::newRow("open request") << Event{Event::Meeting, true, false, 0, {}} << "Join";
    QTest::newRow("own meeting") << Event{Event::Meeting, false, true, 0, {}} << "Start";
    QTest::newRow("own meeting with a request")
        << Event{Event::Meeting, true, true, 0, {}} << "Join";
    QTest::newRow("other's meeting") << Event{Event::Meeting, false, false, 0, {}} << QString();
    QTest::newRow("call with a request") << Event{Event::Call, true, false, 0, {}} << "Join";
    QTest::newRow("call") << Event{Event::Call, false, false, 0, {}} << QString();
}

void TestCalendarMeetingDelegate::rows()
{
    QFETCH(Event, event);
    QFETCH(QString, button);
    Rig rig;
    rig.add(event);
    QVERIFY(rig.show());
    const QRect row = rig.rowRect(0);
    QCOMPARE(rig.delegate.hasActionButton(rig.index(0)), !button.isEmpty());
    QCOMPARE(row.height(), button.isEmpty() ? plainHeight() : buttonHeight());
    // An empty style option must give the same height, so the hint may not depend on what the view
    // passes in.
    QCOMPARE(rig.delegate.sizeHint(QStyleOptionViewItem(), rig.index(0)).height(), row.height());
    // The fixed numbers hold at scale 1; at other scales the comparison with the style values
    // above has to do.
    if (st().scale == 1.0f)
        QCOMPARE(row.height(), button.isEmpty() ? 65 : 100);

    if (button.isEmpty())
        return;
    const QImage image = rig.image();
    const QRect area = rig.delegate.buttonArea(row);
    // Three pixels in at mid height misses both the rounded corners and the centred text.
    QCOMPARE(image.pixelColor(area.left() + 3, area.center().y()), st().unreadCounter->color);
    const QString other =
        button == QLatin1String("Join") ? QStringLiteral("Start") : QStringLiteral("Join");
    const int expected = buttonMismatch(image, area, button);
    const int wrong = buttonMismatch(image, area, other);
    // Compares two mismatches and not one with a fixed limit, since glyph smoothing varies. The
    // right word must fit more than four times better than the wrong one: 10 against 41 passes, 10
    // against 40 fails.
    QVERIFY2(expected * 4 < wrong, qPrintable(QStringLiteral("%1 vs %2").arg(expected).arg(wrong)));
    guitest::saveScreenshot(&rig.view, QStringLiteral("meeting-row-") + button.toLower());
}

void TestCalendarMeetingDelegate::stripes_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("meeting request")
        << Event{Event::Meeting, true, false, 0, {}} << st().orange->color;
    QTest::newRow("meeting without chat")
        << Event{Event::Meeting, false, false, 0, {}} << st().unreadCounter2->color;
    QTest::newRow("meeting with chat")
        << Event{Event::Meeting, false, false, 9, {}} << st().amber->color;
    QTest::newRow("call request") << Event{Event::Call, true, false, 0, {}} << st().orange->color;
    QTest::newRow("call") << Event{Event::Call, false, false, 0, {}} << st().unreadCounter2->color;
}

void TestCalendarMeetingDelegate::stripes()
{
    QFETCH(Event, event);
    QFETCH(QColor, colour);
    Rig rig;
    rig.add(event);
    QVERIFY(rig.show());
    const QRect row = rig.rowRect(0);
    const int inset = st().meetingList.inset;
    const int timeColumn = crv::gui::scaled(40, st().scale);
    // From the left come an inset, the time column and another inset, and then the stripe, px4
    // wide. Half of px4 lands in its middle.
    const QPoint middle(2 * inset + timeColumn + st().px4 / 2,
                        row.top() + st().meetingList.top + 8);
    QCOMPARE(rig.image().pixelColor(middle), colour);
    // The three colours are really three.
    QVERIFY(st().orange->color != st().amber->color);
    QVERIFY(st().orange->color != st().unreadCounter2->color);
    QVERIFY(st().amber->color != st().unreadCounter2->color);
}

void TestCalendarMeetingDelegate::avatars_data()
{
    // Participants by their place in the rig's user list, -1 for an id
    // without a user record.
    QTest::addColumn<QList<int>>("participants");
    // What each slot shows: a user by place, -1 for nothing.
    QTest::addColumn<QList<int>>("shown");
    // The text of the disc after the third avatar, if any.
    QTest::addColumn<QString>("rest");
    // The number on the disc is the participant count less the three avatars shown: 6 - 3 = 3.
    QTest::newRow("six") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 2} << "+3";
    QTest::newRow("four") << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2, 3} << QString();
    // The known users move up and the gap stays at the end: user 2 takes slot 1, while slot 2
    // keeps its space but is empty.
    QTest::newRow("missing user skipped")
        << QList<int>{0, -1, 2} << QList<int>{0, 2, -1} << QString();
    // The participant without a record gets no avatar but still counts. Only four users are known,
    // which would fit without a disc, yet five participants give the disc and 5 - 3 = 2.
    QTest::newRow("five, one missing") << QList<int>{0, -1, 1, 2, 3} << QList<int>{0, 1, 2} << "+2";
}

void TestCalendarMeetingDelegate::avatars()
{
    QFETCH(QList<int>, participants);
    QFETCH(QList<int>, shown);
    QFETCH(QString, rest);
    Rig rig;
    const QList<qint64> users = rig.addDistinctUsers(6);
    QList<qint64> ids;
    for (int place : participants)
        ids.append(place < 0 ? kNoUser : users[place]);
    rig.add({Event::Meeting, false, false, 0, ids});
    QVERIFY(rig.show());
    const QRect row = rig.rowRect(0);
    const QImage image = rig.image();
    // Taken from the ids and not from the avatars shown, because the space is reserved for missing
    // users as well.
    const int count = int(participants.size());
    for (int slot = 0; slot < shown.size(); ++slot) {
        const QRect square = avatarSlot(rig.delegate, row, count, slot);
        const QColor seen =
            image.pixelColor(shown[slot] < 0 ? freeSample(square) : slotSample(square));
        const QColor expected =
            shown[slot] < 0 ? QColor(Qt::white) : rig.avatarColour(users[shown[slot]]);
        QVERIFY2(
            seen == expected,
            qPrintable(
                QStringLiteral("slot %1: %2, not %3").arg(slot).arg(seen.name(), expected.name())));
    }
    if (rest.isEmpty()) {
        // No disc after the last avatar.
        const QRect after = avatarSlot(rig.delegate, row, count, int(shown.size()));
        QCOMPARE(image.pixelColor(freeSample(after)), QColor(Qt::white));
        return;
    }
    const QRect disc = avatarSlot(rig.delegate, row, count, 3);
    // This green was kept out of the users' colours, so a fourth avatar cannot pass for the disc.
    QCOMPARE(image.pixelColor(slotSample(disc)), st().unreadCounter->color);
    // Nothing follows the disc.
    QCOMPARE(image.pixelColor(disc.right() + 3, disc.center().y()), QColor(Qt::white));
    // The disc's text: "+N" in white, centred.
    QImage expected(disc.size(), QImage::Format_ARGB32_Premultiplied);
    // On a transparent ground the alpha of a pixel tells how much of it the glyphs cover.
    expected.fill(Qt::transparent);
    const crv::gui::Font font(crv::gui::scaled(12, st().scale), 0, 0);
    {
        QPainter p(&expected);
        p.setPen(Qt::white);
        p.setFont(font->font);
        p.drawText(QRect(QPoint(0, 0), disc.size()), Qt::AlignCenter, rest);
    }
    int whiteSeen = 0;
    int whiteMissed = 0;
    for (int y = 0; y < disc.height(); ++y) {
        for (int x = 0; x < disc.width(); ++x) {
            // Half covered edge pixels are left out, as their colour is a blend.
            if (qAlpha(expected.pixel(x, y)) < 200)
                continue;
            const QColor c = image.pixelColor(disc.left() + x, disc.top() + y);
            (c.green() > 230 && c.red() > 200 ? whiteSeen : whiteMissed)++;
        }
    }
    // Without this check an empty text area would pass the next one, since 0 * 5 <= 0.
    QVERIFY(whiteSeen > 0);
    // Allows one missed pixel for five that are white, for instance 10 missed with 50 seen.
    QVERIFY2(whiteMissed * 5 <= whiteSeen,
             qPrintable(QStringLiteral("%1 of %2").arg(whiteMissed).arg(whiteSeen)));
    guitest::saveScreenshot(&rig.view, QStringLiteral("meeting-row-avatars-") +
                                           QString::fromLatin1(QTest::currentDataTag()));
}

void TestCalendarMeetingDelegate::narrowRowHasNoAvatars()
{
    // Four avatars need more than twice their width beside the title.
    const int side = st().meetingList.moreWidth & ~1;
    // The same arithmetic as avatarSlot() for four slots, 72 pixels at side 24.
    const int avatarsWidth = 3 * ((4 * (side / 2)) / 3) + side;
    const int inset = st().meetingList.inset;
    const int textLeft = 3 * inset + crv::gui::scaled(40, st().scale) + st().px4;
    // At this width the title area is exactly twice the avatars' width, 144 in that example, which
    // is not yet enough. One pixel more is, so the two widths pin the limit from both sides.
    const int narrowWidth =
        2 * avatarsWidth + textLeft + inset + st().px5 + st().meetingList.moreWidth;
    for (const int width : {narrowWidth, narrowWidth + 1}) {
        Rig rig(width);
        const QList<qint64> users = rig.addDistinctUsers(4);
        Event event{Event::Meeting, false, false, 0, users};
        // A short title keeps its glyphs away from the first avatar's place, which has to be white
        // in the narrow row.
        event.title = QStringLiteral("W");
        rig.add(event);
        QVERIFY(rig.show());
        const QRect row = rig.rowRect(0);
        QCOMPARE(row.width(), width);
        const QColor first =
            rig.image().pixelColor(slotSample(avatarSlot(rig.delegate, row, 4, 0)));
        QCOMPARE(first, width == narrowWidth ? QColor(Qt::white) : rig.avatarColour(users[0]));
    }
}

void TestCalendarMeetingDelegate::clicks_data()
{
    QTest::addColumn<bool>("hasChat");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("signal");
    // The button and the dots fire their own signal when press and release hit the same one of
    // them. A press and release in different areas of one row counts as a click on the row. Where
    // the row has no button, its place belongs to the body.
    QTest::newRow("button") << false << "button"
                            << "button"
                            << "accepted";
    QTest::newRow("dots") << false << "more"
                          << "more"
                          << "more";
    QTest::newRow("button to dots") << false << "button"
                                    << "more"
                                    << "clicked";
    QTest::newRow("dots to button") << false << "more"
                                    << "button"
                                    << "clicked";
    QTest::newRow("button to body") << false << "button"
                                    << "body"
                                    << "clicked";
    QTest::newRow("body") << false << "body"
                          << "body"
                          << "clicked";
    QTest::newRow("no button: its place") << true << "button"
                                          << "button"
                                          << "clicked";
    QTest::newRow("no button: dots") << true << "more"
                                     << "more"
                                     << "more";
}

void TestCalendarMeetingDelegate::clicks()
{
    QFETCH(bool, hasChat);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, signal);
    Rig rig;
    // A plain row in front puts the tested row at index 1, so a signal carrying the first row's
    // index would be noticed.
    rig.add({Event::Meeting, false, false, 0, {}});
    // The row under test: an own meeting, with or without its chat.
    rig.add({Event::Meeting, true, true, hasChat ? 5 : 0, {}});
    QVERIFY(rig.show());
    const QRect row = rig.rowRect(1);
    const QRect button = rig.delegate.buttonArea(row);
    const QRect more = rig.delegate.moreArea(row);
    auto pointOf = [&](const QString& area) {
        // A row without a button ends inside the button's place.
        if (area == QLatin1String("button"))
            return QPoint(button.center().x(), std::min(button.center().y(), row.bottom() - 1));
        if (area == QLatin1String("more"))
            return more.center();
        return QPoint(row.left() + 150, row.top() + st().meetingList.top + 4);
    };
    const QPoint start = pointOf(from);
    const QPoint end = pointOf(to);
    // These checks cover the test's own points, so a changed layout fails here and not as a
    // puzzling signal count.
    QVERIFY(row.contains(start));
    QVERIFY(row.contains(end));
    if (from == QLatin1String("button"))
        QVERIFY(button.contains(start));

    QSignalSpy clicked(&rig.delegate, &CalendarMeetingDelegate::clicked);
    QSignalSpy accepted(&rig.delegate, &CalendarMeetingDelegate::accepted);
    QSignalSpy dots(&rig.delegate, &CalendarMeetingDelegate::more);
    QWidget* viewport = rig.view.viewport();
    QTest::mouseMove(viewport, start);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QCOMPARE(rig.delegate.pressedIndex(), rig.index(1));
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);

    // One signal per click and silence from the other two: accepting or opening the dots must not
    // count as a row click too.
    QCOMPARE(clicked.size(), signal == QLatin1String("clicked") ? 1 : 0);
    QCOMPARE(accepted.size(), signal == QLatin1String("accepted") ? 1 : 0);
    QCOMPARE(dots.size(), signal == QLatin1String("more") ? 1 : 0);
    QSignalSpy& fired = signal == QLatin1String("clicked")    ? clicked
                        : signal == QLatin1String("accepted") ? accepted
                                                              : dots;
    // The counts above ensure that the chosen spy holds one emission, so first() has something to
    // return. Its first argument is the proxy index.
    QCOMPARE(fired.first().first().value<QModelIndex>(), rig.index(1));
    QVERIFY(!rig.delegate.pressedIndex().isValid());
}

void TestCalendarMeetingDelegate::pressSurvivesJitterOnItsRow()
{
    Rig rig;
    rig.add({Event::Meeting, true, false, 0, {}});
    QVERIFY(rig.show());
    const QRect row = rig.rowRect(0);
    QSignalSpy clicked(&rig.delegate, &CalendarMeetingDelegate::clicked);
    QSignalSpy accepted(&rig.delegate, &CalendarMeetingDelegate::accepted);
    QWidget* viewport = rig.view.viewport();

    // A press on the title, a pixel of movement, the release.
    const QPoint title(row.left() + 120, row.top() + st().meetingList.top + 6);
    QTest::mousePress(viewport, Qt::LeftButton, {}, title);
    // A move within the pressed row must not drop the press.
    QTest::mouseMove(viewport, title + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, title + QPoint(1, 1));
    QCOMPARE(clicked.size(), 1);

    // The same inside the button keeps the button's press.
    const QPoint button = rig.delegate.buttonArea(row).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, button);
    QTest::mouseMove(viewport, button + QPoint(2, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, button + QPoint(2, 0));
    QCOMPARE(accepted.size(), 1);
    // Still 1 from the title click, since the spies keep counting: the button's press added none.
    QCOMPARE(clicked.size(), 1);
}

void TestCalendarMeetingDelegate::pressDroppedOnAnotherRow()
{
    Rig rig;
    rig.add({Event::Meeting, true, false, 0, {}});
    rig.add({Event::Meeting, true, false, 0, {}});
    QVERIFY(rig.show());
    const QRect first = rig.rowRect(0);
    const QRect second = rig.rowRect(1);
    QSignalSpy clicked(&rig.delegate, &CalendarMeetingDelegate::clicked);
    QSignalSpy accepted(&rig.delegate, &CalendarMeetingDelegate::accepted);
    QWidget* viewport = rig.view.viewport();

    // Released on another row: nothing.
    const QPoint onFirst(first.left() + 120, first.center().y());
    const QPoint onSecond(second.left() + 120, second.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, onFirst);
    // No move is sent in between, so the release position alone has to cancel the click.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onSecond);
    QCOMPARE(clicked.size(), 0);

    // Moved onto another row and back: the press was dropped on the way.
    QTest::mousePress(viewport, Qt::LeftButton, {}, onFirst);
    QTest::mouseMove(viewport, onSecond);
    QVERIFY(!rig.delegate.pressedIndex().isValid());
    QTest::mouseMove(viewport, onFirst);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onFirst);
    // Coming back to the first row does not revive the press, and the release there finds nothing
    // to complete.
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(accepted.size(), 0);
}

void TestCalendarMeetingDelegate::hover()
{
    Rig rig;
    rig.add({Event::Meeting, true, false, 0, {}});
    rig.add({Event::Meeting, true, false, 0, {}});
    QVERIFY(rig.show());
    QWidget* viewport = rig.view.viewport();
    // Clears a hover that the pointer's position may have caused when the window appeared, so the
    // first colours are the resting ones.
    guitest::sendLeave(viewport);
    const QRect row = rig.rowRect(0);
    const QRect button = rig.delegate.buttonArea(row);
    const QRect more = rig.delegate.moreArea(row);
    const QPoint buttonSample(button.left() + 3, button.center().y());
    // Inside the hover disc, left of the dots.
    const QPoint moreSample(more.left() + 4,
                            more.top() + (more.height() - more.width()) / 2 + more.width() / 2);
    const QColor green = st().unreadCounter->color;
    const QColor lighter = st().unreadCounter.lighter(110)->color;
    QCOMPARE(rig.image().pixelColor(buttonSample), green);
    QCOMPARE(rig.image().pixelColor(moreSample), QColor(Qt::white));

    QTest::mouseMove(viewport, button.center());
    // Polls with a fresh grab for up to two seconds, since the new colour need not be there in the
    // first frame.
    QTRY_COMPARE_WITH_TIMEOUT(rig.image().pixelColor(buttonSample), lighter, 2000);
    // The other row's button stays as it was.
    const QRect otherButton = rig.delegate.buttonArea(rig.rowRect(1));
    QCOMPARE(rig.image().pixelColor(otherButton.left() + 3, otherButton.center().y()), green);
    guitest::saveScreenshot(&rig.view, QStringLiteral("meeting-row-button-hover"));

    QTest::mouseMove(viewport, more.center());
    QTRY_COMPARE_WITH_TIMEOUT(rig.image().pixelColor(moreSample), st().separator->color, 2000);
    // The button must have lost its highlight by the time the disc is visible; the two are not lit
    // together.
    QCOMPARE(rig.image().pixelColor(buttonSample), green);
    guitest::saveScreenshot(&rig.view, QStringLiteral("meeting-row-more-hover"));

    // A point over neither area takes the disc away again although the pointer is still on the
    // row.
    QTest::mouseMove(viewport, QPoint(row.left() + 120, row.center().y()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.image().pixelColor(moreSample), QColor(Qt::white), 2000);
}

BRIVOLA_GUI_TEST_MAIN(TestCalendarMeetingDelegate)
#include "tst_calendarmeetingdelegate.moc"
