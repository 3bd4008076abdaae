// A page of messages as the message lists carry it: TL_message records, each
// with a rich text of 200 characters, a photo media with three sizes and
// reactions with two counters, followed by the mentioned entities with 100
// users. Decoding a page through TLMessage::create is
// measured against writing the same page, and 1000 messages against 100, in
// one run; each side runs once untimed before it is timed, and the median
// ratio of several repetitions is printed with its target. Exits 1 when a
// target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;
using Messages = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLMessage>>;

namespace {

constexpr int kPage = 100;
constexpr int kLarge = 1000;
constexpr int kRepetitions = 31;
// Upper bound for the time to decode a page divided by the time to write it.
constexpr double kReadTarget = 3.0;
// Upper bound for ten times the messages. Both streams end with the same 100 users, a fixed cost,
// so decoding that grows linearly with the messages stays at or below 10, and the rest is
// headroom.
constexpr double kScaleTarget = 12.0;

// One square photo size, with side as both width and height and a stated byte size of side * 100,
// so 90 gives 9000.
QSharedPointer<tl::TLPhotoSize> size(const char* type, int i, int side)
{
    return QSharedPointer<tl::TL_photoSize>::create(
        TLstring(type), QSharedPointer<tl::TL_fileLocation>::create(quint64(i) << 4, 1, quint64(i)),
        side, side, side * 100);
}

// Builds message i with objects of its own at every level, nothing being shared between messages,
// so a page holds as many separate objects as decoding it has to create.
QSharedPointer<tl::TLMessage> messageOf(int i)
{
    // The letter changes with the message and repeats after 26: message 0 is all 'a', message 27
    // all 'b'.
    const QString text = QString(200, QChar(u'a' + i % 26));
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(size("s", i, 90));
    sizes.append(size("m", i, 320));
    sizes.append(size("x", i, 800));
    const auto photo = QSharedPointer<tl::TL_photo>::create(
        quint64(i), quint64(i) * 3, 1700000000 + i, TLstring("caption"),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> counters;
    // The two counters differ in count, 1 and 2, and in their time, which is one second apart.
    for (int k = 0; k < 2; ++k) {
        counters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring("+1")), k + 1,
            QSharedPointer<tl::TL_realDateTime>::create(quint64(1700000000 + k))));
    }
    const auto sender = QSharedPointer<tl::TL_senderIdUser>::create(
        QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(i)));
    return QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), i, sender,
        QSharedPointer<tl::TL_peerChat>::create(7), 1700000000 + i,
        QSharedPointer<tl::messages::TL_richText>::create(
            TLstring(text),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
        QSharedPointer<tl::TL_messageMediaPhoto>::create(photo), 3,
        QSharedPointer<tl::reactions::TL_messageReactions>::create(counters));
}

// Returns the concrete type, because the users are appended to its field directly. Decoding goes
// through the base class instead.
QSharedPointer<tl::TL_mentionedUserEntities> mentionedOf(int count)
{
    auto entities = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (int i = 0; i < count; ++i) {
        entities->users.append(QSharedPointer<tl::TL_user>::create(
            i, 1, TLstring("First"), TLstring("Last"), TLstring("user"), quint64(i) * 11,
            TLstring("+10000000000"), TLstring("user@example.org"),
            QSharedPointer<tl::TL_photoEmpty>::create(),
            QSharedPointer<tl::TL_userStatusOnline>::create(1700000000),
            QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(false),
                                                          TLBool(false)),
            TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
    }
    return entities;
}

Messages messagesOf(int count)
{
    Messages items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(messageOf(i));
    return items;
}

}  // namespace

int main()
{
    const Messages page = messagesOf(kPage);
    const Messages large = messagesOf(kLarge);
    const auto mentioned = mentionedOf(kPage);
    TLstream pageStream;
    page.write(pageStream);
    // The entities follow the messages without any separator, so readAll has to read the two in
    // this same order.
    mentioned->write(pageStream);
    TLstream largeStream;
    large.write(largeStream);
    // The same 100 users as in the page stream, so the two streams differ only in their messages.
    mentioned->write(largeStream);

    volatile int sink = 0;
    // The decoded objects are kept until after the timer stops: their
    // release is not part of decoding.
    Messages decoded;
    QSharedPointer<tl::TLMentionedUserEntities> entities;
    const auto readAll = [&](TLstream& stream) {
        // Each run leaves the cursor at the end of what it read, so it is set back to the first
        // word before the next one.
        stream.moveReadCursor(0);
        decoded.fromStream(stream);
        // Relies on fromStream having stopped right behind the last message, where the entities
        // begin.
        entities = tl::TLMentionedUserEntities::create(stream);
    };
    // Writes into a new stream each time, so the memory that stream needs, and its release at the
    // end of the lambda, are part of the write time.
    const auto writePage = [&] {
        TLstream out;
        page.write(out);
        mentioned->write(out);
        // The volatile sink makes the size an observable result, so the writing can't be dropped
        // as unused.
        sink = sink + out.size();
    };
    const auto readPage = [&] { readAll(pageStream); };
    const auto readLarge = [&] { readAll(largeStream); };

    std::vector<double> readRatios;
    std::vector<double> scaleRatios;
    for (int r = 0; r < kRepetitions; ++r) {
        writePage();
        const qint64 write = bench::timed(writePage);
        readPage();
        // Frees the messages of the untimed run before the timer starts. The other clear() calls
        // do the same, so every timed read begins with an empty vector.
        decoded.clear();
        const qint64 read = bench::timed(readPage);
        decoded.clear();
        readLarge();
        decoded.clear();
        const qint64 readMany = bench::timed(readLarge);
        decoded.clear();
        // A time of 0 ns is counted as 1, which avoids a division by zero.
        readRatios.push_back(double(read) / double(std::max<qint64>(write, 1)));
        // The page time measured just before serves as the divisor, so both sides of the ratio
        // come from the same repetition.
        scaleRatios.push_back(double(readMany) / double(std::max<qint64>(read, 1)));
    }
    // Uses the decoded entities once after the loop, so that they count as needed.
    sink = sink + int(entities ? 1 : 0);
    const double readRatio = bench::median(readRatios);
    const double scaleRatio = bench::median(scaleRatios);
    std::printf("decode %d messages / write them: %.2f (target <= %.1f)\n", kPage, readRatio,
                kReadTarget);
    std::printf("decode %d messages / decode %d: %.2f (target <= %.1f)\n", kLarge, kPage,
                scaleRatio, kScaleTarget);
    // Both limits have to hold for exit code 0, and a ratio exactly equal to its target still
    // passes.
    return readRatio <= kReadTarget && scaleRatio <= kScaleTarget ? 0 : 1;
}
