/*
 * Keeps a planned meeting with its participants, tells the Context and the subscribers about
 * changes, and writes the meeting as an iCalendar event. Changes to the meeting's own data go to
 * the Context, while changes to the participant list go to the subscribers. Meeting and subscriber
 * point at each other, and whichever is destroyed first clears the link on the other side. For the
 * export, the title is escaped first and then folded to the line limit.
 */
#include "base/model/scheduledmeeting.h"

#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/context/context.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "gui/theme/style.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"

#include <QDateTime>
#include <QStringList>

namespace crv::base::meetings {
namespace {

// An iCalendar TEXT value: backslash, semicolon and comma escaped, every line
// break (CR LF, LF or CR) as \n.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            // Steps over the LF of a CR LF pair, so the pair gives one \n and not two.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QLatin1String("\\n");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Counts the octets a character takes in UTF-8 without encoding it: U+20AC takes 3, U+1F600 takes
// 4.
int utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// A content line longer than 75 octets continues on lines that start with
// one blank; lines break between characters, never inside one.
QString foldLine(const QString& line)
{
    // The limit is in UTF-8 octets while QString holds UTF-16 units, so octets and the position i
    // advance separately.
    constexpr int kMaxOctets = 75;
    QString out;
    int octets = 0;
    for (qsizetype i = 0; i < line.size();) {
        // Both halves of a surrogate pair are taken together, or a fold could split the character.
        // A lone surrogate passes as a single unit, counted as 3 octets.
        const bool pair =
            line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t codePoint =
            pair ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
        const int length = utf8Length(codePoint);
        // At 74 octets a two-octet character would make 76, so the break comes before it. The new
        // line starts at 1 for its leading blank and stands at 3 after the character; the CR LF
        // itself is not counted.
        if (octets + length > kMaxOctets) {
            out += QLatin1String("\r\n ");
            octets = 1;
        }
        out += line.mid(i, units);
        octets += length;
        i += units;
    }
    return out;
}

}  // namespace

qint32 MeetingParticipant::invitationStatusFromTL(
    const QSharedPointer<tl::calls::scheduled::meeting::TLInvitationStatus>& status)
{
    // A missing status and a kind not handled below both end as Unknown.
    if (!status)
        return Unknown;
    if (status->asInvitationStatusPending())
        return Pending;
    if (status->asInvitationStatusAccepted())
        return Accepted;
    if (status->asInvitationStatusDeclined())
        return Declined;
    return Unknown;
}

CallerUser* MeetingParticipant::user()
{
    // Looked up on first use and then cached. A null result is not remembered, so the next call
    // asks the model again.
    if (!user_ && meeting_ && meeting_->model())
        user_ = meeting_->model()->user(userId_);
    return user_;
}

ScheduledMeeting::ScheduledMeeting(
    RVModel* model, const tl::calls::scheduled::meeting::TL_scheduledMeeting& meeting, bool request)
    : ScheduledEvent(model, fromTLstring(meeting.title),
                     meeting.startAt ? qint64(meeting.startAt->timestamp().value) : 0, request),
      id_(quint64(meeting.id.value)),
      scheduledBy_(qint64(meeting.scheduledBy.value)),
      invitationToken_(fromTLstring(meeting.invitationToken)),
      chatId_(qint64(meeting.chatId.value)),
      isOwn_(meeting.isOwn.value)
{
    const qint64 avatarId = qint64(id_);
    setAvatarColors(gui::style.peerColor(avatarId, true, 0),
                    gui::style.peerColor(avatarId, true, 1));
    // Uses the title as cleaned by the base class, so a stripped formatting character cannot
    // become the avatar letter.
    const QString title = copyTitle();
    setAvatarText(title.isEmpty() ? QStringLiteral("?") : firstLetter(title));
}

ScheduledMeeting::~ScheduledMeeting()
{
    // A subscriber may outlive the meeting. With its pointer cleared, its destructor does not call
    // removeSubscriber on a destroyed object.
    for (ScheduledMeetingSubscriber* subscriber : std::as_const(subscribers_))
        subscriber->meeting_ = nullptr;
    subscribers_.clear();
}

void ScheduledMeeting::notifyChanged()
{
    if (Context* owner = context()) {
        owner->notifyScheduledMeetingsChanged();
        owner->notifyScheduledMeetingChanged(this);
    }
}

int ScheduledMeeting::status() const
{
    // 0 is an open request, 1 a meeting without a chat, 2 one with a chat. A closed request falls
    // through to 1 or 2.
    if (isOpenRequest())
        return 0;
    return chatId_ == 0 ? 1 : 2;
}

void ScheduledMeeting::setInvitationToken(const QString& token)
{
    if (token == invitationToken_)
        return;
    invitationToken_ = token;
    // Only the meeting itself is announced here, not the set of meetings.
    if (Context* owner = context())
        owner->notifyScheduledMeetingChanged(this);
}

void ScheduledMeeting::setChatId(const qint64& chatId)
{
    if (chatId == chatId_)
        return;
    // Can move status() between 1 and 2, and both the set and the meeting are announced.
    chatId_ = chatId;
    if (Context* owner = context()) {
        owner->notifyScheduledMeetingsChanged();
        owner->notifyScheduledMeetingChanged(this);
    }
}

RVChat* ScheduledMeeting::chat()
{
    if (!chat_ && chatId_ != 0 && model())
        chat_ = model()->chat(chatId_);
    return chat_;
}

template <typename Fn>
void ScheduledMeeting::notifySubscribers(Fn notify)
{
    // Callbacks may add or remove subscribers, which would upset a loop over the live set. One
    // added during the round is first called in the next round.
    const QSet<ScheduledMeetingSubscriber*> copy = subscribers_;
    for (ScheduledMeetingSubscriber* subscriber : copy) {
        // One that an earlier call detached is skipped.
        if (subscribers_.contains(subscriber))
            notify(subscriber);
    }
}

void ScheduledMeeting::setParticipants(const QList<MeetingParticipant>& participants)
{
    participants_ = participants;
    notifySubscribers([](ScheduledMeetingSubscriber* s) { s->onParticipantsLoaded(); });
}

bool ScheduledMeeting::addParticipant(const MeetingParticipant& participant)
{
    // The user id identifies a participant; a second entry with the same id is refused and nobody
    // is notified.
    if (hasParticipant(participant.userId()))
        return false;
    participants_.append(participant);
    // Keeps the value steady for the whole round, even if a callback changes the object the
    // argument refers to.
    const MeetingParticipant held = participant;
    notifySubscribers([&held](ScheduledMeetingSubscriber* s) { s->onParticipantAdded(held); });
    return true;
}

bool ScheduledMeeting::updateParticipant(const MeetingParticipant& participant)
{
    for (MeetingParticipant& entry : participants_) {
        if (entry.userId() != participant.userId())
            continue;
        entry = participant;
        const MeetingParticipant held = participant;
        notifySubscribers(
            [&held](ScheduledMeetingSubscriber* s) { s->onParticipantChanged(held); });
        // Leaves at once, because a callback may have changed participants_ and made the loop's
        // position and entry invalid.
        return true;
    }
    return false;
}

bool ScheduledMeeting::hasParticipant(qint64 userId) const
{
    for (const MeetingParticipant& entry : participants_) {
        if (entry.userId() == userId)
            return true;
    }
    return false;
}

void ScheduledMeeting::addSubscriber(ScheduledMeetingSubscriber* subscriber)
{
    // The set keeps a subscriber once, however often it is added.
    subscribers_.insert(subscriber);
}

void ScheduledMeeting::removeSubscriber(ScheduledMeetingSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

QString ScheduledMeeting::toVEvent() const
{
    // The title is the one free text here, so it alone is escaped and folded. Escaping has to come
    // first, or the CR LF of a fold would be turned into a literal \n. The length is fixed at one
    // hour. The join puts breaks only between lines, so none follows END:VEVENT.
    const QStringList lines{
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:%1-%2").arg(scheduledBy_).arg(startAt()),
        QStringLiteral("DTSTAMP:%1").arg(formatVEventTime(appClock()->serverTime())),
        QStringLiteral("DTSTART:%1").arg(formatVEventTime(startAt())),
        QStringLiteral("DURATION:PT1H0M0S"),
        foldLine(QStringLiteral("SUMMARY:") + escapeText(copyTitle())),
        QStringLiteral("END:VEVENT"),
    };
    return lines.join(QLatin1String("\r\n"));
}

QString ScheduledMeeting::formatVEventTime(qint64 seconds)
{
    // The quoted Z is plain text that marks the time as UTC, so the conversion must use UTC too.
    // 90061 seconds give 19700102T010101Z.
    return formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC),
                                 QStringLiteral("yyyyMMdd'T'hhmmss'Z'"));
}

ScheduledMeetingSubscriber::ScheduledMeetingSubscriber(ScheduledMeeting* meeting)
    : meeting_(meeting)
{
    // A null meeting is accepted and leaves the subscriber unattached.
    if (meeting_)
        meeting_->addSubscriber(this);
}

ScheduledMeetingSubscriber::~ScheduledMeetingSubscriber()
{
    // Null here when there was no meeting or it was destroyed first.
    if (meeting_)
        meeting_->removeSubscriber(this);
}

}  // namespace crv::base::meetings
