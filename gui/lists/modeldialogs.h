#pragma once

#include "base/context/contextmember.h"
#include "gui/lists/dialogscomparator.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <limits>
#include <vector>

namespace crv {

namespace base {
class History;
class RVPeerData;
}  // namespace base

// Item roles shared by the chat list, the global search and the message
// search models.
enum DialogsRole : int {
    PeerIdRole = 256,
    PeerRole = 258,
    MessageRole = 260,
    IsActiveRole = 262,
    PeerTypeRole = 263,
    ComparatorRole = 264,
    FilterTextRole = 265,
    ListedRole = 266,
    CallDurationRole = 267,
    OngoingCallRole = 268,
    OngoingBroadcastRole = 269,
    TotalCountRole = 270,
    MessageIdRole = 271,
    BusinessCardRole = 272,
    CategoryNameRole = 273,
    InPeopleRole = 274,
    InMessagesRole = 275,
    InBusinessesRole = 276,
    InBotsRole = 277,
    PeopleHeaderRole = 278,
    MessagesHeaderRole = 279,
    BusinessesHeaderRole = 280,
    BotsHeaderRole = 281,
    SeeMoreRole = 282,
};

// Wakes its owner when the first online time it watches has run out with
// nothing heard about it (a client that simply went away), so that rows
// drawn with the online dot are drawn again as the user's status now says.
class OnlineRunOut {
public:
    // `ranOut` gets the server time of the previous wake-up (or of the
    // start): users whose online time ended since then went offline.
    explicit OnlineRunOut(std::function<void(qint32 since)> ranOut);

    // Arms for the peer's online time when it is a user who is online and
    // runs out before the time armed for.
    void watch(const base::RVPeerData* peer);
    void stop();
    const QTimer& timer() const { return timer_; }

private:
    std::function<void(qint32)> ranOut_;
    QTimer timer_;
    qint32 until_ = 0;  // the online time armed for; 0 none
    qint32 since_ = 0;
};

// A chat's line counts the members online and nobody may say when one of
// them runs out: in how many ms to read it again, 0 with no other member
// online (or no chat).
qint64 membersOnlineRefreshMs(const base::RVPeerData* peer);

// Of `histories` (rows in that order), draws again through `redraw` those
// whose user's online time ran out since `since`, and watches the users
// still online again.
void redrawRanOut(const QList<const base::History*>& histories, qint32 since, OnlineRunOut& runOut,
                  const std::function<void(int row)>& redraw);

// One row per history of one conversation list of the context's model, in
// the list's order: a row always sits at its history's list row. Rows are
// only appended, and all go at once in a reset.
class ModelDialogs : public QAbstractListModel, public base::ContextMember {
    Q_OBJECT

public:
    ModelDialogs(base::Context* context, int listIndex);
    ~ModelDialogs() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;

    void onContextReset() override;
    bool isHistoriesSubscriber() const override;
    void onHistoryCreated(const base::History* history) override;
    void onHistoryUpdated(base::History* history, int flags) override;
    void onPeerUpdated(base::RVPeerData* peer, int flags) override;

    void reset();
    int listIndex() const { return listIndex_; }
    const OnlineRunOut& onlineRunOut() const { return runOut_; }
    // A row shows a time for today and a date for earlier days: the timer
    // looks every minute whether the local day changed (also across a
    // sleep or a clock change) and then draws every row again.
    const QTimer& dayTimer() const { return dayTimer_; }
    const QDate& shownDay() const { return shownDay_; }
    void checkDay(const QDate& today);
    // A muted row's unread badge is grey: the timer wakes when the first
    // mute of a row runs out (and the minute check looks too, after a
    // sleep), and those rows are drawn again.
    const QTimer& muteTimer() const { return muteTimer_; }
    // Draws again the rows whose mute ended since the last look; `now` is
    // server time.
    void checkMuteEnds(qint32 now);
    // The history of a row; null out of range.
    const base::History* historyAt(int row) const;
    // The sort key of a row whose history has a peer.
    DialogsComparator rowComparator(int row) const;
    // rowComparator(a) < rowComparator(b), reading the names only for rows
    // active in the same second.
    bool rowLess(int a, int b) const;

    // The peer flags that change what a row shows; the notify settings
    // colour its unread badge.
    static constexpr int kPeerFlags = 0x200df;
    // The value of a history row for a role; invalid for a history without
    // a peer and for roles no history row answers.
    static QVariant historyData(const base::History* history, int role);
    static DialogsComparator historyComparator(const base::History* history);

private:
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();

    // The last activity without a draft, converted from its date-time once
    // and again after each change of the row's peer.
    qint64 activitySeconds(int row) const;
    int activityTime(int row) const;
    void forgetActivity(int row);
    // Draws the rows again whose user's online time ran out since `since`.
    void onlineRanOut(qint32 since);
    // Arms the mute timer for the peer's mute end when it comes before the
    // one armed for.
    void watchMute(const base::RVPeerData* peer);

    int listIndex_;
    QList<const base::History*> rows_;
    mutable std::vector<qint64> seconds_;
    OnlineRunOut runOut_;
    QTimer dayTimer_;
    QDate shownDay_;
    QTimer muteTimer_;
    qint32 muteUntil_ = 0;  // the mute end armed for; 0 none
    qint32 muteSince_ = 0;  // server time of the last look
};

}  // namespace crv
