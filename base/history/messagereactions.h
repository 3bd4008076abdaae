#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tl::reactions {
class TLMessageReactions;
class TLReactionCounter;
}  // namespace tl::reactions

namespace crv::emoji {
struct One;
}  // namespace crv::emoji

namespace crv::base {

// One reaction of a message: the emoji text, how many users chose it and
// when the current user did (0 when not).
class MessageReaction {
public:
    MessageReaction() = default;
    MessageReaction(const QString& emoticon, qint32 count, qint64 chosenAt);

    static MessageReaction fromCounter(const tl::reactions::TLReactionCounter& counter);

    // The emoji record at the start of the emoticon, looked up on first use;
    // a miss is looked up again next time.
    const emoji::One* emoji() const;
    const QString& emoticon() const { return emoticon_; }
    qint32 count() const { return count_; }
    void setCount(qint32 count) { count_ = count; }
    qint64 chosenAt() const { return chosenAt_; }
    void setChosenAt(qint64 chosenAt) { chosenAt_ = chosenAt; }
    bool isChosen() const { return chosenAt_ != 0; }

    // Same emoticon and count; the chosen time is not compared, so a change
    // of it alone is not stored.
    bool operator==(const MessageReaction& other) const
    {
        return count_ == other.count_ && emoticon_ == other.emoticon_;
    }
    bool operator!=(const MessageReaction& other) const { return !(*this == other); }

    // The list order: count, then chosen time, then text, each descending.
    static bool sortsBefore(const MessageReaction& a, const MessageReaction& b);

private:
    mutable const emoji::One* emoji_ = nullptr;
    QString emoticon_;
    qint32 count_ = 0;
    qint64 chosenAt_ = 0;
};

class MessageReactionList : public QList<MessageReaction> {
public:
    using QList<MessageReaction>::QList;

    // One record per counter, in the server's order.
    static MessageReactionList fromProtocol(const tl::reactions::TLMessageReactions& reactions);

    // Stores a sorted copy of list unless it equals this list element by
    // element; returns whether it stored.
    bool replaceWith(const MessageReactionList& list);
};

// The chips of a message's reaction row.
namespace reactionchips {

// Hidden in a one-to-one chat for counts of 1 and less.
bool countShown(qint32 count, bool userChat);
// 1 below 10, 2 below 100, 3 below 1000, else 4.
int digits(qint32 count);
int emojiSize();
int width(qint32 count, bool userChat);
int height();
int spacing();
int radius();

}  // namespace reactionchips

}  // namespace crv::base
