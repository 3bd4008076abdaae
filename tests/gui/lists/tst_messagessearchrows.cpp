// The rows of a search inside one conversation, painted from the real model
// of a context on the loopback server: the conversation header, the status
// row and the messages found, on a recording device and on a list view.

#include "rowrig.h"

#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "gui/lists/messagessearchdelegate.h"
#include "gui/lists/modelmessagessearch.h"
#include "gui/theme/iconslots.h"
#include "tests/gui/support/guitest.h"

#include <QListView>
#include <QTest>

using crv::ModelPeerMessagesSearch;
using crv::gui::MessagesSearchDelegate;
using ctxtest::kWait;
using listrig::ListRig;
using listrig::user;
using namespace rowrig;
namespace icons = crv::gui::icons;

// Paints the rows of a conversation search through the delegate and compares the recorded texts,
// shapes and icons with positions computed from the theme's metrics and fonts. Rows come from a
// real model: searchIn sets the peer, fills the store and waits for the expected row count, and
// paintRow then records a single row. Row 0 is the header, row 1 the status row, and messages
// follow from row 2. The last test puts the same model into a shown list view and samples pixels,
// which covers hover as the view reports it.
class TestMessagesSearchRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void header_data();
    void header();
    void statusRow_data();
    void statusRow();
    void messageRows();
    void hoverOnly();
    void emptyRowsPaintNothing();
    void listView();

private:
    // Searches the conversation; true once the rows are there.
    bool searchIn(ModelPeerMessagesSearch& model, const crv::base::RVPeerData* peer,
                  const QList<QSharedPointer<tl::TLMessage>>& found, int total, int rows);
    crv::base::RVChat* team();

    ListRig rig_;
    // Shared by the tests that paint on the recording device; the list view test creates its own
    // delegate, owned by the view.
    MessagesSearchDelegate delegate_{nullptr};
};

void TestMessagesSearchRows::initTestCase()
{
    QString reason;
    if (!rig_.start(&reason))
        QFAIL(qPrintable(reason));
    // The message rows show clock times, so the run requires a local zone without an offset from
    // UTC. A failure here stops the tests from running at all.
    QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 0);
}

void TestMessagesSearchRows::cleanupTestCase()
{
    rig_.finish();
}

// No user is registered here; each test creates the peers it needs.
void TestMessagesSearchRows::init()
{
    rig_.begin();
}

void TestMessagesSearchRows::cleanup()
{
    rig_.unwatch();
    rig_.end();
}

// The rows argument is the full count the model must reach, so callers add two to the messages for
// header and status row. The total goes to the server separately because it may exceed the
// messages returned. A timeout yields false, which callers turn into a failure with QVERIFY.
bool TestMessagesSearchRows::searchIn(ModelPeerMessagesSearch& model,
                                      const crv::base::RVPeerData* peer,
                                      const QList<QSharedPointer<tl::TLMessage>>& found, int total,
                                      int rows)
{
    model.reset();
    model.setPeer(peer);
    rig_.store->setMessages(found, total);
    model.search("hit");
    return QTest::qWaitFor([&] { return model.rowCount() == rows; }, kWait);
}

// Registers Anna as user 43 along with the chat, since messages from sender 43 are expected to
// show her name. The chat is obtained from the rig's model and is not for the caller to delete.
crv::base::RVChat* TestMessagesSearchRows::team()
{
    rig_.person(43, "Anna");
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(5);
    chat->setTitle("Team");
    chat->setRole(1);
    return chat;
}

// A person and a group differ in the badge: only the group has one, and it moves the name to the
// right.
void TestMessagesSearchRows::header_data()
{
    QTest::addColumn<bool>("chat");
    QTest::newRow("a person") << false;
    QTest::newRow("a group chat") << true;
}

void TestMessagesSearchRows::header()
{
    QFETCH(bool, chat);
    const crv::base::RVPeerData* peer = nullptr;
    if (chat)
        peer = team();
    else
        peer = rig_.person(41, "Anna");
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    model.setPeer(peer);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex index = model.index(0, 0);
    const Metrics m;
    // A width of -1 leaves the width to the view; only the height is fixed by the delegate.
    QCOMPARE(delegate_.sizeHint(QStyleOptionViewItem(), index), QSize(-1, m.H));
    // The row is placed one height down instead of at 0, so a position that ignored the top of the
    // rectangle would show up in the comparisons below.
    const QRect rect(0, m.H, rowWidth(), m.H);
    auto rec = paintRow(delegate_, index, rect);

    QCOMPARE(rec->shapesAt(ShapeRecord::Rect, rect).size(), 1);
    QCOMPARE(fillAt(*rec, rect), QColor(0xf2, 0xf2, 0xf2));
    const int T = rect.top();
    const crv::gui::Font& nameFont = st().fontSemibold13D;
    const crv::gui::Font& textFont = st().fontRegular13B;
    const QRect avatar(m.p, T + m.q, m.A, m.A);
    QCOMPARE(rec->shapesAt(ShapeRecord::Ellipse, avatar).size(), 1);
    // Text starts after the avatar, with the same padding on both sides of it. The baseline y1 is
    // the font's ascent below the top of the first line.
    const int x0 = m.p + m.A + m.p;
    const int y1 = T + m.q + m.s3 + nameFont->ascent;
    int badgeWidth = 0;
    if (chat) {
        // The badge sits at x0 and is centred vertically against the name's line. The name then
        // starts a gap of s6 after the icon's right edge.
        const crv::gui::RVPixmap* icon = st().pixmap(icons::kBadgeGroup);
        const int y = T + m.q + m.s3 - m.s1 +
                      (m.s3 + nameFont->ascent + textFont->descent - icon->height()) / 2;
        QCOMPARE(iconTargets(*rec, icons::kBadgeGroup),
                 QList<QRectF>{QRectF(x0, y, icon->width(), icon->height())});
        badgeWidth = icon->width() + m.s6;
    } else {
        QCOMPARE(iconsDrawn(*rec), QList<unsigned>());
    }
    const TextRecord* name = rec->findText(peer->name());
    QVERIFY(name);
    QCOMPARE(name->baseline, QPointF(x0 + badgeWidth, y1));
    QCOMPARE(name->color, QColor(Qt::black));
    QVERIFY(sameFont(name->font, nameFont));
    // The hint may be recorded in several pieces, so its first word is located and textOn then
    // gathers everything on that baseline.
    const TextRecord* hint = rec->findText("Search");
    QVERIFY(hint);
    QCOMPARE(rec->textOn(hint->baseline.y()), QStringLiteral("Search in this chat"));
    QCOMPARE(hint->baseline.x(), qreal(x0));
    QCOMPARE(hint->color, color(st().secondaryText));
    // The hint's line is counted up from the bottom of the row. Its baseline is only required to
    // fall within that line's height, not on an exact pixel.
    const int y2 = rect.bottom() - (m.q + m.s3 + textFont->height);
    QVERIFY(hint->baseline.y() > y2 && hint->baseline.y() <= y2 + textFont->height);
}

// Covers the empty wording, the singular and the plural. In the last case three messages arrive
// with a total of nine: the text says 9 while the model has 3 + 2 = 5 rows.
void TestMessagesSearchRows::statusRow_data()
{
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << 0 << "No messages found";
    QTest::newRow("one") << 1 << 1 << "Found 1 message";
    QTest::newRow("seven") << 7 << 7 << "Found 7 messages";
    QTest::newRow("the server's total") << 3 << 9 << "Found 9 messages";
}

void TestMessagesSearchRows::statusRow()
{
    QFETCH(int, found);
    QFETCH(int, total);
    QFETCH(QString, text);
    rig_.addUser(42);
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    QVERIFY(searchIn(model, rig_.model()->user(42), listrig::messages(found), total, found + 2));
    const QModelIndex status = model.index(1, 0);
    const Metrics m;
    // The status row is half as high as the header.
    QCOMPARE(delegate_.sizeHint(QStyleOptionViewItem(), status), QSize(-1, m.H / 2));
    const QRect rect(0, 0, rowWidth(), m.H / 2);
    auto rec = paintRow(delegate_, status, rect);
    // The row consists of a single text without any background or avatar.
    QVERIFY(rec->shapes.isEmpty());
    QCOMPARE(rec->texts.size(), 1);
    QCOMPARE(rec->texts.first().text, text);
    QCOMPARE(rec->texts.first().baseline.x(), qreal(2 * m.p));
    QCOMPARE(rec->texts.first().color, color(st().secondaryText));
    QVERIFY(sameFont(rec->texts.first().font, st().fontRegular13B));
}

void TestMessagesSearchRows::messageRows()
{
    crv::base::RVChat* chat = team();
    const qint32 self = ctxtest::kSelfId;
    const qint32 t = now();
    // Four kinds of row: an own message, one from Anna a day earlier, a forwarded one, and a media
    // message whose text is empty. With the header and the status row that makes the six rows
    // awaited below.
    const QList<QSharedPointer<tl::TLMessage>> found{
        textMessage(300, self, chatPeer(5), t, "mine", true, false),
        textMessage(301, 43, chatPeer(5), t - 86400, "hers", false, false),
        forwardedMessage(302, 43, chatPeer(5), t, "passed on"),
        textMessage(303, 43, chatPeer(5), t, "", false, false, true)};
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    QVERIFY(searchIn(model, chat, found, 4, 6));
    const Metrics m;
    const QRect rect(0, 0, rowWidth(), m.H);
    const int x0 = m.p + m.A + m.p;
    // The last pixel column of the row, matching QRect::right() for a rectangle that starts at 0;
    // right-aligned items are measured from it.
    const int right = rowWidth() - 1;
    const crv::gui::Font& nameFont = st().fontSemibold13D;
    const int y1 = m.q + m.s3 + nameFont->ascent;
    // The line is written without spaces because the painted text has its spaces removed before
    // the comparison. An invalid prefix colour marks a row that has no sender prefix, as with the
    // forwarded message.
    struct Expected {
        qint32 time;
        QString line;
        QColor prefix;
        QColor preview;
    };
    const QColor grey = color(st().secondaryText);
    const QColor prefixGrey(0x20, 0x20, 0x20);
    const QList<Expected> rows{
        {t, "You:mine", prefixGrey, grey},
        {t - 86400, "Anna:hers", prefixGrey, grey},
        {t, "Forwardedmessage", QColor(), grey},
        {t, "Anna:", prefixGrey, color(st().accent)},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const Expected& e = rows.at(i);
        // Messages start below the header and the status row, hence the offset of 2.
        const QModelIndex index = model.index(2 + i, 0);
        auto rec = paintRow(delegate_, index, rect);
        // The conversation's name at x0, no badge; the time measured in
        // the title font and drawn smaller.
        const TextRecord* title = rec->findText("Team");
        QVERIFY(title);
        QCOMPARE(title->baseline, QPointF(x0, y1));
        QVERIFY(iconTargets(*rec, icons::kBadgeGroup).isEmpty());
        const QString label = rowTimeOf(e.time);
        const TextRecord* time = rec->findText(label);
        QVERIFY2(time, qPrintable(label));
        // The label's left edge follows from its width in the title font, although the text itself
        // is drawn in the smaller one. Measuring with the drawn font would give a different start.
        const int w = QFontMetrics(nameFont->font).horizontalAdvance(label);
        QCOMPARE(time->baseline, QPointF(right - m.p - w, y1));
        QVERIFY(sameFont(time->font, st().fontRegular12));
        QCOMPARE(time->color, grey);
        // The sender's avatar.
        QCOMPARE(rec->shapesAt(ShapeRecord::Ellipse, QRect(m.p, m.q, m.A, m.A)).size(), 1);
        // Line 2.
        const TextRecord* first = nullptr;
        // Finds the leftmost text of the second line. The lower half of the row excludes title and
        // time, and x0 excludes whatever is drawn in the avatar column.
        for (const TextRecord& text : rec->texts) {
            if (text.baseline.y() > m.H / 2 && text.baseline.x() >= x0 &&
                (!first || text.baseline.x() < first->baseline.x()))
                first = &text;
        }
        QVERIFY(first);
        QCOMPARE(first->baseline.x(), qreal(x0));
        // The media row's preview is the media's text.
        if (e.line != QLatin1String("Anna:"))
            QCOMPARE(rec->textOn(first->baseline.y()).remove(QLatin1Char(' ')), e.line);
        if (e.prefix.isValid()) {
            QCOMPARE(first->color, e.prefix);
            // Keeps the text up to and including the colon: in "You:mine" the colon is at 3, so
            // the first four characters, "You:", are the prefix.
            const QString prefix = e.line.left(e.line.indexOf(QLatin1Char(':')) + 1);
            const TextRecord* preview = nullptr;
            // The preview is the nearest text to the right of the prefix on the same baseline. It
            // must start a gap of s5 after the prefix's width as rich text.
            for (const TextRecord& text : rec->texts) {
                if (text.baseline.y() == first->baseline.y() && text.baseline.x() > x0 &&
                    (!preview || text.baseline.x() < preview->baseline.x()))
                    preview = &text;
            }
            QVERIFY(preview);
            QCOMPARE(preview->baseline.x(), qreal(x0 + richWidth(prefix) + m.s5));
            QCOMPARE(preview->color, e.preview);
        } else {
            // Without a prefix the first text of the line is already the preview, so it takes the
            // preview's colour.
            QCOMPARE(first->color, e.preview);
        }
    }
    // The own read message shows its double check left of the time; once
    // deleted, neither time nor icon nor prefix.
    const QModelIndex mine = model.index(2, 0);
    auto own = paintRow(delegate_, mine, rect);
    const crv::gui::RVPixmap* check = st().pixmap(icons::kDoubleGreenCheck1);
    const QString time = rowTimeOf(t);
    const int w = QFontMetrics(nameFont->font).horizontalAdvance(time);
    const int y =
        m.q + (m.s3 + nameFont->ascent + st().fontRegular13B->descent - check->height()) / 2;
    // The check ends a quarter of g before the time's left edge, which lies at right - p - w.
    QCOMPARE(iconTargets(*own, icons::kDoubleGreenCheck1),
             QList<QRectF>{QRectF(right - m.p - m.g / 4 - check->width() - w, y, check->width(),
                                  check->height())});
    // Role 260 hands out the message itself as a void pointer, so the change reaches the object
    // the model's row refers to. Painting the same index again is enough to show the deleted
    // state.
    auto* message = static_cast<crv::base::HistoryBaseMessage*>(mine.data(260).value<void*>());
    message->setDeleted(true);
    auto deleted = paintRow(delegate_, mine, rect);
    QVERIFY(iconsDrawn(*deleted).isEmpty());
    QVERIFY(!deleted->findText(time));
    QVERIFY(!deleted->findText("You:"));
    QVERIFY(deleted->findText("Message deleted"));
}

// Hover fills the whole row, while selection alone adds no background, though the message text is
// still painted.
void TestMessagesSearchRows::hoverOnly()
{
    rig_.addUser(42);
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    QVERIFY(searchIn(model, rig_.model()->user(42), listrig::messages(1), 1, 3));
    const QRect rect(0, 0, rowWidth(), Metrics().H);
    auto hovered = paintRow(delegate_, model.index(2, 0), rect,
                            QStyle::State_Enabled | QStyle::State_MouseOver);
    QCOMPARE(hovered->shapesAt(ShapeRecord::Rect, rect).size(), 1);
    QCOMPARE(fillAt(*hovered, rect), QColor(0xe8, 0xed, 0xf2));
    auto selected = paintRow(delegate_, model.index(2, 0), rect,
                             QStyle::State_Enabled | QStyle::State_Selected);
    QVERIFY(selected->shapesAt(ShapeRecord::Rect, rect).isEmpty());
    QVERIFY(selected->findText("hit"));
}

void TestMessagesSearchRows::emptyRowsPaintNothing()
{
    // The hover state is set on purpose: an invalid index must suppress even the background that
    // hover would otherwise fill.
    auto rec = paintRow(delegate_, QModelIndex(), QRect(0, 0, rowWidth(), Metrics().H),
                        QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(rec->texts.isEmpty());
    QVERIFY(rec->shapes.isEmpty());
    QVERIFY(rec->pixmaps.isEmpty());
}

void TestMessagesSearchRows::listView()
{
    crv::base::RVChat* chat = team();
    ModelPeerMessagesSearch model(rig_.context.get(), nullptr);
    QVERIFY(searchIn(model, chat,
                     {textMessage(300, ctxtest::kSelfId, chatPeer(5), now(), "mine", true, false),
                      textMessage(301, 43, chatPeer(5), now(), "hers", false, false)},
                     2, 4));
    // Declared after the model, so the view is destroyed first and does not outlive the model it
    // shows.
    QListView view;
    view.setItemDelegate(new MessagesSearchDelegate(&view));
    view.setModel(&model);
    // Mouse tracking delivers moves while no button is pressed, which hover needs here.
    view.setMouseTracking(true);
    view.viewport()->setAttribute(Qt::WA_Hover);
    // Four full row heights leave room for all four rows, as the status row takes only half of
    // one; the last row can be pointed at without scrolling.
    view.resize(rowWidth(), 4 * Metrics().H);
    QVERIFY(guitest::showAndExpose(&view));
    // Clears a hover left by wherever the pointer happens to be when the window appears, so that
    // the first samples see rows at rest.
    guitest::sendLeave(view.viewport());
    const QColor hover(0xe8, 0xed, 0xf2);
    // Samples near the right edge at mid-height, inside the margin the time keeps free, so the
    // pixel shows background and not text.
    const auto sample = [&](int row) {
        const QRect r = view.visualRect(model.index(row, 0));
        return guitest::pixelAt(view.viewport(), QPoint(r.right() - 1, r.center().y()));
    };
    QTRY_COMPARE_WITH_TIMEOUT(sample(0), QColor(0xf2, 0xf2, 0xf2), kWait);
    QVERIFY(sample(2) != hover);
    // Row 3 is the second message, the one from Anna.
    const QRect third = view.visualRect(model.index(3, 0));
    QTest::mouseMove(view.viewport(), QPoint(third.center().x(), third.center().y()));
    // The repaint follows the mouse move through the event loop, so the colour is polled. Row 2 is
    // checked afterwards to show that only the pointed row is filled.
    QTRY_COMPARE_WITH_TIMEOUT(sample(3), hover, kWait);
    QVERIFY(sample(2) != hover);
    QVERIFY(!guitest::saveScreenshot(&view, "conversation-search").isEmpty());
}

ROWRIG_TEST_MAIN(TestMessagesSearchRows)

#include "tst_messagessearchrows.moc"
