#include "base/history/messagereactions.h"

#include "gui/text/emoji/emoji.h"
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
    for (const auto& counter : reactions.reactionCounters) {
        if (counter)
            list.append(MessageReaction::fromCounter(*counter));
    }
    return list;
}

bool MessageReactionList::replaceWith(const MessageReactionList& list)
{
    MessageReactionList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), &MessageReaction::sortsBefore);
    if (sorted == *this)
        return false;
    *this = std::move(sorted);
    return true;
}

}  // namespace crv::base
