// Same-run cost ratio of painting 1,000 chat rows with the common delegate
// into an image (previews of 20 to 120 characters with some emoji, unread
// counters, delivery marks) against drawing the same names, times and
// previews with QPainter::drawText in the same fonts at the same points
// (target 5x). Medians of 5.

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/commondelegate.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyleOptionViewItem>

#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kReps = 5;
constexpr int kWidth = 360;
// Outside the 1000 to 1999 range that main gives its users, so the two ends of a message are never
// the same peer.
constexpr qint32 kSelf = 100;

// Builds text word by word until it reaches a drawn length, then cuts it to exactly that length,
// mid-word if need be. Lengths count UTF-16 units, so the first two emoji add 2 each. bounded(101)
// yields 0 to 100, hence 20 to 120 units.
QString preview(QRandomGenerator& random)
{
    static const QStringList words{"meeting", "tomorrow", "at", "the", "office", "please",
                                   "bring",   "report",   "ok", "see", "you",    "soon"};
    static const QStringList emoji{QStringLiteral("\U0001F600"), QStringLiteral("\U0001F44D"),
                                   QStringLiteral("\u2764\uFE0F")};
    const int length = 20 + int(random.bounded(101));
    QString text;
    while (text.size() < length) {
        // About one piece in six is an emoji, which gives many rows a mix of text and sprites.
        if (random.bounded(6) == 0)
            text += emoji.at(int(random.bounded(emoji.size())));
        else
            text += words.at(int(random.bounded(words.size())));
        text += QLatin1Char(' ');
    }
    return text.left(length);
}

// Dates each message by its id, so a higher id is also a later message: id 5 gets 1700000005.
QSharedPointer<tl::TLMessage> message(qint32 id, qint32 from, qint32 to, const QString& text,
                                      bool outgoing)
{
    using namespace msgrig;
    return decoded<tl::TLMessage>(
        tl::TL_message(TLBool(true), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
                       senderOf(from), userPeer(to), TLint(1700000000 + id), richText(text),
                       QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    guitest::initStyle();
    const crv::gui::Style& st = crv::gui::style;
    // Takes its pixel sizes from the style, so initStyle has to run first.
    crv::emoji::loadSprites(st.emojiSizes.normal.pixel, st.emojiSizes.large.pixel,
                            st.emojiSizes.picker.pixelSize, st.emojiSizes.small.pixel);
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    // The fixed seed repeats the same rows on every run. An added or reordered draw changes all
    // values drawn after it.
    QRandomGenerator random(20261228);
    for (int i = 0; i < kRows; ++i) {
        const qint32 id = 1000 + i;
        crv::base::RVUser* user = model->findOrCreateUser(id);
        user->setFirstName(QStringLiteral("Person %1").arg(i));
        crv::base::History* history = model->history(PeerId{PeerId::User, id}, true);
        // Decides both the direction and the flag: an outgoing message goes from kSelf to the
        // user, an incoming one the other way.
        const bool outgoing = random.bounded(2) == 0;
        crv::base::HistoryBaseMessage* item = history->addMessage(
            message(i + 1, outgoing ? kSelf : id, outgoing ? id : kSelf, preview(random), outgoing),
            true);
        history->updateLastMessage(item, true);
        // Times one second apart leave no ties between histories.
        history->setLastMessageTime(1700000000 + i);
        // Refers to the message just added, whose id is i + 1. About a quarter of the rows draw a
        // count from 0 to 1499; the others get 0.
        history->setDialogState(i + 1, random.bounded(4) == 0 ? int(random.bounded(1500)) : 0);
        history->setLoaded();
    }
    // Delivers events queued during setup now, so that they don't run later inside a timed pass.
    QCoreApplication::sendPostedEvents();

    crv::ModelDialogsProxy proxy(&context, 0, nullptr);
    crv::gui::CommonDelegate delegate(nullptr);
    const int height = st.businessCardList.rowHeight;
    // Holds ten rows; both sides reuse it, row 10 painting over row 0.
    QImage image(kWidth, height * 10, QImage::Format_ARGB32_Premultiplied);

    // The plain side: the same texts at the same points.
    struct Plain {
        QString name;
        QString time;
        QString preview;
    };
    // Filled in proxy order before timing starts, so row n has the same texts on both sides and
    // the baseline pays only for drawing, not for lookups or date formatting.
    std::vector<Plain> plain;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        // The pointer travels as void*, so the cast is valid only if the model stored it as an
        // RVPeerData*; a derived pointer stored directly would not be adjusted.
        const auto* peer =
            static_cast<crv::base::RVPeerData*>(proxy.index(row, 0).data(258).value<void*>());
        const crv::base::History* history = peer->history();
        plain.push_back({peer->name(), history->lastActivityTime().toString("d.MM.yy"),
                         history->lastMessage()->previewText()});
    }
    const auto& m = st.businessCardList;
    const int x0 = m.paddingX + m.avatarSize + m.paddingX;
    // The last pixel column inside the right padding; columns run from 0 to kWidth - 1.
    const int x1 = kWidth - 1 - m.paddingX;

    const bench::Result rows = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] {
                // Created inside the timed call on both sides, so each pays for starting and
                // ending a painter, and it ends before the other side opens one on the same image.
                QPainter painter(&image);
                QStyleOptionViewItem option;
                // Neither selected nor hovered: each row is painted in its ordinary state.
                option.state = QStyle::State_Enabled;
                for (int row = 0; row < proxy.rowCount(); ++row) {
                    // Row 23 lands in slot 3, at y = 3 * height.
                    option.rect = QRect(0, (row % 10) * height, kWidth, height);
                    delegate.paint(&painter, option, proxy.index(row, 0));
                }
            });
        },
        [&] {
            return bench::timed([&] {
                QPainter painter(&image);
                for (int row = 0; row < int(plain.size()); ++row) {
                    const int top = (row % 10) * height;
                    // drawText with a point takes the text baseline, so the ascent is added to get
                    // from the top of the line down to it.
                    const int y1 = top + m.paddingY + st.px3 + st.fontSemibold13D->ascent;
                    // Measured up from the row's last pixel line, so the preview stays at the
                    // bottom whatever the row height.
                    const int y2 = top + height - 1 - m.paddingY - st.px3;
                    painter.setFont(st.fontSemibold13D->font);
                    painter.drawText(QPoint(x0, y1), plain[size_t(row)].name);
                    painter.setFont(st.fontRegular12->font);
                    painter.drawText(QPoint(x1 - 40, y1), plain[size_t(row)].time);
                    painter.setFont(st.fontRegular13B->font);
                    painter.drawText(QPoint(x0, y2), plain[size_t(row)].preview);
                }
            });
        });
    // The result of the check against the ratio of 5 becomes the exit status.
    return bench::report("1,000 chat rows vs plain drawText", rows, 5.0);
}
