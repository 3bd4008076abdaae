/*
 * Turns the server's reaction counters into a sorted list and measures the chips that show it.
 * fromProtocol() keeps the server's order; replaceWith() sorts and then compares with what is
 * stored, so a stored list should only be filled through it. The chip sizes are computed anew from
 * the current style and scale at each call.
 */
#include "base/history/messagereactions.h"

#include "gui/text/emoji/emoji.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"

#include <algorithm>

namespace crv::base {

MessageReaction::MessageReaction(const QString& emoticon, qint32 count, qint64 chosenAt)
    : emoticon_(emoticon), count_(count), chosenAt_(chosenAt)
{
}

MessageReaction MessageReaction::fromCounter(const tl::reactions::TLReactionCounter& counter)
{
    QString emoticon;
    if (counter.reaction)
        emoticon = QString::fromStdString(
            counter.reaction->emoticon.cdata(tl::core::TLstring::kTypeId)->value);
    // A missing time becomes 0, which isChosen() reads as not chosen by the current user.
    const qint64 chosenAt = counter.chosenAt ? qint64(counter.chosenAt->timestamp().value) : 0;
    return MessageReaction(emoticon, counter.count.value, chosenAt);
}

const emoji::One* MessageReaction::emoji() const
{
    if (!emoji_ && !emoticon_.isEmpty())
        emoji_ = emoji::find(emoticon_.constData(), emoticon_.constData() + emoticon_.size());
    return emoji_;
}

bool MessageReaction::sortsBefore(const MessageReaction& a, const MessageReaction& b)
{
    // At equal counts the user's own choice comes first, as any positive time beats 0. The text
    // decides last, so the order of different emoticons does not depend on the server's.
    if (a.count_ != b.count_)
        return a.count_ > b.count_;
    if (a.chosenAt_ != b.chosenAt_)
        return a.chosenAt_ > b.chosenAt_;
    return QStringView(a.emoticon_).compare(QStringView(b.emoticon_), Qt::CaseSensitive) > 0;
}

MessageReactionList MessageReactionList::fromProtocol(
    const tl::reactions::TLMessageReactions& reactions)
{
    MessageReactionList list;
    list.reserve(reactions.reactionCounters.size());
    // A counter that nobody chose (a count below one) names no reaction: it
    // would show as a chip of nobody, and taking the own choice back from it
    // would count below zero.
    for (const auto& counter : reactions.reactionCounters) {
        if (counter && counter->count.value >= 1)
            list.append(MessageReaction::fromCounter(*counter));
    }
    return list;
}

bool MessageReactionList::replaceWith(const MessageReactionList& list)
{
    MessageReactionList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), &MessageReaction::sortsBefore);
    // Sorting first means that a mere reordering by the server is no change. Since equality
    // ignores the chosen time, a new time counts only when it moves a reaction among others of the
    // same count.
    if (sorted == *this)
        return false;
    *this = std::move(sorted);
    return true;
}

namespace reactionchips {

namespace {

int s(int base)
{
    return gui::scaled(base, gui::style.scale);
}

}  // namespace

bool countShown(qint32 count, bool userChat)
{
    return !userChat || count > 1;
}

int digits(qint32 count)
{
    return count < 10 ? 1 : count < 100 ? 2 : count < 1000 ? 3 : 4;
}

int emojiSize()
{
    return gui::style.emojiSizes.small.logical;
}

int width(qint32 count, bool userChat)
{
    int result = emojiSize() + s(8);
    if (countShown(count, userChat)) {
        const gui::Font& font = gui::style.fontBold10;
        const int widest = font.isNull() ? 0 : font->metrics.maxWidth();
        // Each digit gets the room of the font's widest character, so a chip keeps its width from
        // 10 to 99 and does not jitter as the count changes. From 1000 on the room stays at four
        // digits.
        result += digits(count) * widest + s(2);
    }
    return result;
}

int height()
{
    return emojiSize() + s(6);
}

int spacing()
{
    return s(2);
}

int radius()
{
    return s(10);
}

}  // namespace reactionchips

}  // namespace crv::base
