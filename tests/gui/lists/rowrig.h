#pragma once

// Painting list rows for the delegate tests: one row painted on the
// recording device, the style's metrics under the names the row formulas
// use, and the messages and conversations the rows show.

#include "listrig.h"

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "gui/text/richtext.h"
#include "gui/theme/style.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/paintrecorder.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace rowrig {

using painttest::PaintRecorder;
using painttest::PixmapRecord;
using painttest::ShapeRecord;
using painttest::TextRecord;

inline const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The chat row metrics by the names of the row formulas.
struct Metrics {
    int H = st().businessCardList.rowHeight;
    int p = st().businessCardList.paddingX;
    int q = st().businessCardList.paddingY;
    int g = st().businessCardList.spacing;
    int A = st().businessCardList.avatarSize;
    int D = st().businessCardList.textSpacing;
    int s1 = st().px1;
    int s3 = st().px3;
    int s5 = st().px5;
    int s6 = st().px6;
};

// The rows' width in the tests, scaled like the rows.
inline int rowWidth()
{
    return int(360 * st().scale);
}

using painttest::rightEdge;

inline std::unique_ptr<PaintRecorder> paintRow(const QAbstractItemDelegate& delegate,
                                               const QModelIndex& index, const QRect& rect,
                                               QStyle::State state = QStyle::State_Enabled)
{
    return painttest::paintItem(delegate, index, rect, state);
}

// A rectangle with edges within a thousandth of a pixel of the other's.
inline bool sameRect(const QRectF& a, const QRectF& b)
{
    return std::abs(a.left() - b.left()) < 1e-3 && std::abs(a.top() - b.top()) < 1e-3 &&
           std::abs(a.width() - b.width()) < 1e-3 && std::abs(a.height() - b.height()) < 1e-3;
}

// The brush of the rectangle fill that covers exactly `rect`; invalid when
// there is none.
inline QColor fillAt(const PaintRecorder& recorder, const QRectF& rect)
{
    const QList<ShapeRecord> fills = recorder.shapesAt(ShapeRecord::Rect, rect);
    return fills.isEmpty() ? QColor() : fills.first().brush;
}

// The pen and baseline of the first text item with `part`; invalid or
// (-1, -1) when none has it.
inline QColor colorOf(const PaintRecorder& recorder, const QString& part)
{
    const TextRecord* text = recorder.findText(part);
    return text ? text->color : QColor();
}

inline QPointF baselineOf(const PaintRecorder& recorder, const QString& part)
{
    const TextRecord* text = recorder.findText(part);
    return text ? text->baseline : QPointF(-1, -1);
}

inline bool sameFont(const QFont& font, const crv::gui::Font& expected)
{
    return font.pixelSize() == expected->font.pixelSize() &&
           font.family() == expected->font.family() && font.bold() == expected->font.bold();
}

// The targets of the style icon's pixmap.
inline QList<QRectF> iconTargets(const PaintRecorder& recorder, unsigned slot)
{
    QList<QRectF> out;
    const crv::gui::RVPixmap* icon = st().pixmap(slot);
    if (!icon)
        return out;
    for (const PixmapRecord& record : recorder.pixmapsWithKey(icon->pixmap().cacheKey()))
        out.append(record.target);
    return out;
}

// Every style icon drawn, by slot.
inline QList<unsigned> iconsDrawn(const PaintRecorder& recorder)
{
    QList<unsigned> out;
    for (unsigned slot = 0; slot < crv::gui::Style::kPixmapCount; ++slot) {
        const crv::gui::RVPixmap* icon = st().pixmap(slot);
        if (icon && !icon->isNull() &&
            !recorder.pixmapsWithKey(icon->pixmap().cacheKey()).isEmpty())
            out.append(slot);
    }
    return out;
}

// The natural width of a one-line rich text in whole pixels.
inline int richWidth(const QString& text)
{
    const crv::gui::RichText laidOut(st().fontRegular13B, text, crv::gui::TextParseOptions());
    return (laidOut.naturalWidth + 63) / 64;
}

inline QColor color(const crv::gui::Color& c)
{
    return c->color;
}

// The application clock's local time; the tests run in UTC.
inline qint32 now()
{
    return qint32(crv::appClock()->localTime());
}

inline QString timeOf(qint64 seconds, const char* format)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QLatin1String(format));
}

// A row's time label as read now: the time of day for today, else the date.
// Read it after painting, so a test that runs over midnight still agrees.
inline QString rowTimeOf(qint64 seconds)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds);
    return at.date() == QDateTime::fromSecsSinceEpoch(now()).date() ? timeOf(seconds, "h:mm")
                                                                    : timeOf(seconds, "d.MM.yy");
}

// A text message of the server: from `from` to `to`, at `date`, with a
// photo when `photo` is set.
inline QSharedPointer<tl::TLMessage> textMessage(qint32 id, qint32 from,
                                                 const QSharedPointer<tl::TLPeer>& to, qint32 date,
                                                 const QString& text, bool outgoing, bool unread,
                                                 bool photo = false)
{
    using namespace msgrig;
    QSharedPointer<tl::TLMessageMedia> media;
    if (photo)
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(photoOf(9));
    else
        media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    return decoded<tl::TLMessage>(
        tl::TL_message(TLBool(unread), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
                       senderOf(from), to, TLint(date), richText(text), media, TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

inline QSharedPointer<tl::TLMessage> forwardedMessage(qint32 id, qint32 from,
                                                      const QSharedPointer<tl::TLPeer>& to,
                                                      qint32 date, const QString& text)
{
    using namespace msgrig;
    return decoded<tl::TLMessage>(tl::TL_messageForwarded(
        TLBool(false), TLBool(false), TLint(id), senderOf(from), TLint(date - 60), senderOf(from),
        to, TLint(date), richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(),
        QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

inline QSharedPointer<tl::TLPeer> chatPeer(qint32 chatId)
{
    return QSharedPointer<tl::TL_peerChat>::create(tl::core::TLint(chatId));
}

// Files the message into its history as the last one.
inline crv::base::HistoryBaseMessage* addLast(crv::base::History* history,
                                              const QSharedPointer<tl::TLMessage>& message)
{
    crv::base::HistoryBaseMessage* item = history->addMessage(message, true);
    if (item)
        history->updateLastMessage(item, true);
    return item;
}

}  // namespace rowrig

// The main of a row test: the harness, in a fixed time zone.
#define ROWRIG_TEST_MAIN(TestClass)             \
    int main(int argc, char** argv)             \
    {                                           \
        qputenv("TZ", "UTC");                   \
        tzset();                                \
        QApplication app(argc, argv);           \
        guitest::GuiTestSetup setup;            \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
