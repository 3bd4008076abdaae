// Laying out a 10,000-message history (texts of 20 to 300 characters, some
// emoji, replies and forwards) against measuring the same texts alone with
// RichText::heightForWidth at the item width; a second layout at the same
// width; one middle item resized; painting and itemAt of the 30 visible items
// of that history against a history of 100 items.

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using MessagePtr = QSharedPointer<tl::TLMessage>;

namespace {

constexpr qint32 kOrganization = 7;
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
constexpr qint32 kOther = 3;
constexpr qint32 kStart = 1700049600;
constexpr int kWidth = 600;
constexpr int kVisible = 30;

// Builds the same text for the same index on each call, so the history and the baseline in main
// measure identical strings.
QString textOf(int index)
{
    static const QString words[] = {QStringLiteral("meeting"),   QStringLiteral("today"),
                                    QStringLiteral("the"),       QStringLiteral("report"),
                                    QStringLiteral("is"),        QStringLiteral("ready"),
                                    QStringLiteral("\U0001F600")};
    // 281 is prime and 37 is no multiple of it, so 281 consecutive indexes give each length from
    // 20 to 300 once. Index 8 gives 296 % 281 = 15, so 35 characters.
    const int length = 20 + (index * 37) % 281;
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        // The step of 3 shares no factor with 7, so seven rounds visit each word once: index 1
        // starts with words 1, 4, 0, 3, 6. Its word 6, the emoji, becomes "the", because 1 is not
        // a multiple of 5.
        const int word = (index + i * 3) % 7;
        // One message in five has emoji.
        text += words[word == 6 && index % 5 ? 2 : word] + QLatin1Char(' ');
    }
    // The cut can fall right after a word's space; trimming it leaves such a text shorter than
    // length.
    return text.left(length).trimmed();
}

// The id alone decides the message: multiples of 3 are outgoing, of 17 replies to the message
// before, of 23 forwards from kOther. The reply test comes first, so 391 (17 * 23) is a reply. Id
// 51 is an outgoing reply to 50.
MessagePtr messageOf(qint32 id)
{
    const auto from = msgrig::senderOf(id % 3 ? kFriend : kSelf);
    const auto to = msgrig::userPeer(id % 3 ? kSelf : kFriend);
    const auto text = msgrig::richText(textOf(id));
    const auto media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    const auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    // One minute apart, so 10,000 messages span almost seven days and the history crosses several
    // dates.
    const qint32 date = kStart + id * 60;
    if (id % 17 == 0 && id > 1)
        return msgrig::decoded<tl::TLMessage>(tl::TL_messageReply(
            TLBool(false), TLBool(id % 3 == 0), TLBool(false), TLint(id), TLint(id - 1), from, to,
            TLint(date), text, media, TLint(0), reactions));
    if (id % 23 == 0)
        return msgrig::decoded<tl::TLMessage>(tl::TL_messageForwarded(
            TLBool(false), TLBool(id % 3 == 0), TLint(id), msgrig::senderOf(kOther),
            TLint(date - 50), from, to, TLint(date), text, media, reactions));
    return msgrig::decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(id % 3 == 0), TLBool(false), TLBool(false), TLint(id),
                       from, to, TLint(date), text, media, TLint(0), reactions));
}

// Ids start at 1 and rise, so messages are added oldest first. Two histories filled with different
// counts share the content of the messages they have in common.
History* filled(RVModel* model, qint32 peer, int count)
{
    History* history = model->history(PeerId::User, peer, true);
    for (qint32 id = 1; id <= count; ++id)
        history->_addItem(history->createMessage(messageOf(id)));
    return history;
}

double elapsedMs(const QElapsedTimer& timer)
{
    // Goes through nanoseconds to keep fractions, since some of the timed steps may take far less
    // than a millisecond.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Paints and hit-tests the items of one viewport at the bottom.
double visibleWork(History* history, int rounds)
{
    QImage image(kWidth, 2000, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    // Each round creates its own painter and walks the items from the bottom up, alternating
    // itemAt and painting, so both costs are in the result.
    for (int round = 0; round < rounds; ++round) {
        QPainter p(&image);
        // Starts one pixel above the bottom margin. Each step then moves to the pixel above the
        // item just painted: an item with top 500 continues the search at 499.
        int y = history->height() - historyMetrics().margin - 1;
        for (int i = 0; i < kVisible; ++i) {
            HistoryItem* item = history->itemAt(y);
            if (!item)
                break;
            const int top = item->top();
            // Maps the last 2,000 pixels of the history onto the image. In a history 50,000 high,
            // an item at 49,900 is painted at 1,900.
            item->paintWithComponents(&p, top - (history->height() - 2000));
            y = top - 1;
        }
    }
    // The mean per round, so calls with different round counts can be compared.
    return elapsedMs(timer) / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The style has to be set up before the sprites are loaded, because their pixel sizes are read
    // from it.
    guitest::initStyle();
    crv::emoji::initTable();
    const crv::gui::Style& style = crv::gui::style;
    crv::emoji::loadSprites(style.emojiSizes.normal.pixel, style.emojiSizes.large.pixel,
                            style.emojiSizes.picker.pixelSize, style.emojiSizes.small.pixel);
    installHistoryItemServices();
    // Declared before the context, so the directory outlives it.
    QTemporaryDir storage;
    crv::config::setStorageRootPath(storage.path());
    rig::TestEnvironment environment;
    auto context = std::make_unique<rig::TestContext>(kOrganization);
    environment.active = context.get();
    rig::installEnvironment(&environment);
    context->initialize();
    RVModel* model = context->model();
    // The generated messages name these users as sender, recipient or forward source, so they are
    // added before any history is filled.
    model->addUser(msgrig::selfRecord(kSelf, kOrganization), true);
    model->addUser(msgrig::userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    model->addUser(msgrig::userRecord(kOther, kOrganization, QStringLiteral("Other")), true);
    model->addUser(msgrig::userRecord(kFriend + 10, kOrganization, QStringLiteral("Small")), true);

    constexpr int kCount = 10000;
    History* big = filled(model, kFriend, kCount);
    History* small = filled(model, kFriend + 10, 100);
    const int itemWidth = historyItemWidth(kWidth);

    // Baseline: the same texts measured alone at the item width.
    QList<crv::gui::RichText> texts;
    // The texts are parsed here, before the timer starts, so the baseline holds only the height
    // measurement.
    texts.reserve(kCount);
    crv::gui::TextParseOptions options;
    options.flags = HistoryBaseMessage::kTextOptions;
    for (int id = 1; id <= kCount; ++id)
        texts.append(crv::gui::RichText(style.fontSemibold13E, textOf(id), options));
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    // std::as_const keeps the loop from detaching the list, which could copy it inside the timed
    // section.
    for (const crv::gui::RichText& text : std::as_const(texts))
        sum += text.heightForWidth(itemWidth - 20);
    const double baseline = elapsedMs(timer);

    // Done before the timer restarts, so marking the layout is not counted as part of the first
    // layout.
    big->markLayoutDirty();
    timer.restart();
    big->resizeToWidth(kWidth);
    const double first = elapsedMs(timer);
    timer.restart();
    big->resizeToWidth(kWidth);
    const double second = elapsedMs(timer);
    // Takes the middle item of the middle block, so that there are items both before and after the
    // one resized.
    HistoryBlock* middle = big->blocks().at(big->blocks().size() / 2);
    timer.restart();
    big->itemResized(middle->itemAt(middle->count() / 2), true);
    const double resized = elapsedMs(timer);
    // The small history is laid out outside the timed part, as its painting needs item positions.
    small->resizeToWidth(kWidth);
    // The result of these three rounds is dropped, so one-time costs of painting the big history
    // stay out of its average.
    visibleWork(big, 3);
    const double bigVisible = visibleWork(big, 20);
    const double smallVisible = visibleWork(small, 20);

    // Printing the sum uses the measured heights, so the baseline loop cannot be optimised away as
    // dead code.
    std::printf("heights sum %lld\n", static_cast<long long>(sum));
    std::printf("baseline heightForWidth x%d: %.2f ms\n", kCount, baseline);
    std::printf("first resizeToWidth: %.2f ms (%.2fx baseline, target <= 1.5x)\n", first,
                first / baseline);
    std::printf("second resizeToWidth: %.4f ms (%.4f%% of first, target <= 1%%)\n", second,
                100.0 * second / first);
    std::printf("itemResized of a middle item: %.4f ms (%.4f%% of first, target <= 2%%)\n", resized,
                100.0 * resized / first);
    std::printf(
        "30 visible items, paint and itemAt: %.3f ms at 10,000, %.3f ms at 100 "
        "(%.2fx, target <= 1.2x)\n",
        bigVisible, smallVisible, bigVisible / smallVisible);
    // The context is destroyed while the environment is still installed and the application object
    // still exists.
    context.reset();
    rig::installEnvironment(nullptr);
    // The targets are only printed next to the figures; a missed one does not change the exit
    // code.
    return 0;
}
