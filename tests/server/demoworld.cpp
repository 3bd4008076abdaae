#include "tests/server/demoworld.h"

#include "tests/server/callrelay.h"
#include "tests/server/callupgrades.h"
#include "tests/server/conferencebridge.h"
#include "tests/server/echomedia.h"
#include "tests/server/gifservice.h"
#include "tests/server/signinservice.h"
#include "tests/server/updateservice.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/abuse/abuse.h"
#include "tl/schema/account/account.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/calls/calendar/calendar.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/conference/service.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/recent/recent.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/scheduled/scheduled.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/config/config.h"
#include "tl/schema/config/network.h"
#include "tl/schema/contacts/contacts.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/conversation/creation.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/lookups.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/messagelists.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/contacts.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/search/search.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/ui/requests.h"
#include "tl/schema/updates/accountupdates.h"
#include "tl/schema/updates/difference.h"
#include "tl/schema/updates/transientupdates.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/users.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace testserver {

namespace up = tl::updates;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

template <typename T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

namespace {

// The time of now as a protocol date.
QSharedPointer<tl::TL_dateTime> dateTimeNow()
{
    return QSharedPointer<tl::TL_dateTime>::create(
        tl::core::TLlong(quint64(QDateTime::currentSecsSinceEpoch())));
}

// Bookmarks: an account's saved messages, a chat of its own.
enum class ChatKind { Direct, Group, Channel, Anonymous, Bookmarks };

struct DemoMessage {
    qint32 id = 0;
    qint32 fromUser = 0;       // the author's user
    qint64 fromAnonymous = 0;  // in an anonymous chat: the author's identity
    qint32 date = 0;
    QSharedPointer<tl::messages::TLRichText> text;
    QSharedPointer<tl::TLMessageMedia> media;    // null: none
    QSharedPointer<tl::TLMessageAction> action;  // set: a service message, no text
    bool unread = false;
    // The users who read it since it was sent; empty and not unread: the
    // world's own history, read by everybody.
    QList<qint32> readBy;
    bool edited = false;
    qint32 replyTo = 0;                            // 0: no reply
    QSharedPointer<tl::TLSenderId> forwardedFrom;  // null: not forwarded
    qint32 forwardedDate = 0;
    QList<int> hiddenFor;  // the viewers who hid it
    // Each viewer's reactions on it, the newest first, with when it chose
    // each (Unix seconds).
    QMap<int, QList<QPair<QString, qint64>>> reactions;
    bool signedPost = false;  // a channel's post signed by its author
};

struct DemoChat {
    ChatKind kind = ChatKind::Direct;
    qint32 id = 0;  // group, channel or anonymous chat id
    qint32 userA = 0;
    qint32 userB = 0;             // a direct chat's two users
    QList<int> viewers;           // indexes of the accounts that see it
    QList<DemoMessage> messages;  // by ascending id
    // A group's title, members, creator (0: none among them) and start.
    QString title;
    QList<qint32> members;
    qint32 creator = 0;
    qint32 createdAt = 0;
    qint32 version = 1;   // a group's, raised by each change of its members
    qint32 erasedId = 0;  // the highest id of a message deleted for everyone
    // A group's join link token, its own from the start.
    QString inviteToken = QString::number(QRandomGenerator::global()->generate64(), 16);
    qint32 inviteTokens = 0;  // tokens issued since the start
    QList<int> linkHolders;   // viewers outside who looked its current join link up
    QMap<int, QSharedPointer<tl::messages::TLMessageDraft>> drafts;  // by viewer
    QSharedPointer<tl::TLPhoto> photo;  // a group's or channel's; null: none
    bool democracy = true;              // a group's: every member may manage it
    QList<qint32> admins;               // members of a group or channel made administrators
    bool silentRing = false;            // a quick call's group: its conference rings nobody
    QString callToken;                  // a group's call link token, which its members share
    qint64 conferenceId = 0;            // the conference opened in it; 0: none
    qint32 conferenceAt = 0;
    qint32 conferenceBy = 0;  // the user who started it
    QSharedPointer<tl::calls::conference::TLConferenceCallType> conferenceType;
    // A channel's description, member count and place in the directory;
    // a channel made here is private or public by its alias.
    QString about;
    qint32 memberCount = 0;
    bool listed = false;
    bool restricted = false;
    bool signatures = false;     // a channel's posts are signed by their authors
    bool historyVisible = true;  // a group shows its history to new members
    // An anonymous group made here: the identity of each viewer in it (the
    // others appear under their own), the names of those identities, its
    // owner's and its alias when public.
    QMap<int, qint64> identities;
    QMap<qint64, QString> identityNames;
    qint64 ownerIdentity = 0;
    QString alias;
    QString anonymousToken;  // a private one's invitation token; empty: none issued
    bool suspended = false;  // an anonymous group its owner suspended
    bool deleted = false;    // an anonymous group its owner deleted
    // The seeded anonymous group's members who are no accounts, by identity;
    // its accounts are in it under their own identities.
    QList<qint64> guestIdentities;
    // The accounts removed from a group by another member, each with the
    // id of the message that told it; until it is back or deletes the
    // group it still reads what came up to there.
    QMap<int, qint32> removedAt;
};

// A call booked by one user with another: listed for both, a request to the
// invitee until it accepts.
struct DemoScheduledCall {
    qint64 id = 0;
    qint32 by = 0;    // the user who booked it
    qint32 with = 0;  // the invitee
    QString title;
    qint64 startAt = 0;
    bool audioOnly = false;
    bool accepted = false;
    bool over = false;     // declined or cancelled
    bool started = false;  // its time came (or had passed when the world began)
};

// How an invitee answered a meeting.
enum class Invitation { Pending, Accepted, Declined };

struct DemoMeeting {
    qint64 id = 0;
    qint32 by = 0;  // the user who booked it
    QString title;
    qint64 startAt = 0;
    bool guests = false;  // users outside the organisation may join by its link
    QString token;        // the invitation token
    QList<QPair<qint32, Invitation>> invitees;  // in the order the booker named them
    bool cancelled = false;
    qint32 chatId = 0;  // the group it started in; 0: not started
    // The conference's kind asked for; null: regular, without video.
    QSharedPointer<tl::calls::conference::TLInputConferenceCallParameters> parameters;

    Invitation statusOf(qint32 user) const
    {
        for (const auto& invitee : invitees) {
            if (invitee.first == user)
                return invitee.second;
        }
        return Invitation::Declined;
    }
    bool invited(qint32 user) const
    {
        for (const auto& invitee : invitees) {
            if (invitee.first == user)
                return true;
        }
        return false;
    }
};

struct Viewer {
    DemoAccount account;
    qint64 anonymousId = 0;
    QMap<qint32, QSharedPointer<up::TLUserUpdate>> log;  // by seq
    qint32 lastSeq = 0;
    bool otherDeviceSignedIn = true;  // the session besides the client's own
    QString alias;                    // the username, empty when not set
    QMap<qint32, qint32> blocked;     // the users it blocked, with when
    qint32 aliasVersion = 0;
    QSharedPointer<tl::TLUserStatus> status;  // the last one it reported; null: none yet
    QSharedPointer<tl::TLUserStatusPrivacy> statusPrivacy;  // null: everybody sees the status
    QMap<qint32, QSharedPointer<up::TLAccountUpdate>> accountLog;  // its account stream, by seq
    qint32 lastAccountSeq = 0;
    QMap<qint32, QPair<QString, QString>> contactNames;  // the names it gave its contacts
    QList<qint32> removedContacts;                       // the users it took out of its contacts
    // Its notification settings as last set: the account-wide ones by their
    // kind's constructor id, the per-peer ones by the notify peer's bytes.
    QMap<quint32, QSharedPointer<tl::TLAccountNotifySettings>> accountNotify;
    QMap<QByteArray, QSharedPointer<tl::TLUserNotifySettings>> userNotify;
    QSharedPointer<tl::TLUserInfo> info;  // its own profile as last edited; null: never
    QSharedPointer<tl::TLPhoto> photo;    // its profile photo; null: none
    bool botStarted = false;              // it started the helper bot
    // The messages it sent, by the random id it gave each: the chat's index
    // and the message's id.
    QHash<quint64, QPair<int, qint32>> sent;
};

// The people who are not accounts: two colleagues, a business, the other
// anonymous identities.
constexpr qint32 kClara = 51;
constexpr qint32 kDavid = 52;
constexpr qint32 kBakery = 60;
// The business categories of every organisation, and the places the
// location field suggests; the bakery is the first category's, in the first
// place.
struct BusinessCategory {
    qint64 id;
    const char* name;
};
const std::array<BusinessCategory, 4> kBusinessCategories = {
    {{31, "Bakery"}, {32, "Coffee shop"}, {33, "Bookshop"}, {34, "Bicycle repair"}}};
constexpr qint64 kBakeryCategory = 31;
struct Place {
    const char* city;
    const char* country;
};
const std::array<Place, 4> kPlaces = {
    {{"Berlin", "Germany"}, {"Bremen", "Germany"}, {"Hamburg", "Germany"}, {"Vienna", "Austria"}}};
// The helper bot every account may start; once started it answers its
// commands.
constexpr qint32 kHelperBot = 70;
// Its username, which names it like any user's and is nobody else's.
constexpr const char* kHelperBotAlias = "HelperBot";
// What the bot's answer to a command carries besides its text.
enum class BotMedia { None, Keyboard, Choice };
struct BotCommand {
    const char* command;
    const char* description;
    const char* answer;  // null: the list of the commands
    BotMedia media = BotMedia::None;
};
const std::array<BotCommand, 5> kBotCommands = {
    {{"help", "What I can do", nullptr},
     {"menu", "Today's lunch menu", "Today's lunch: lentil soup, pasta with pesto, apple pie."},
     {"weather", "The weather outside", "Sunny and 21 degrees outside the office."},
     {"drink", "Order a drink", "What would you like to drink?", BotMedia::Keyboard},
     {"vote", "Vote for Friday's lunch", "Which dishes should be on Friday's menu? Pick any.",
      BotMedia::Choice}}};
// The ordinary buttons of the drink keyboard, by row: id, label and the
// bot's message once pressed; a last row opens the canteen's page.
struct BotButton {
    qint32 id;
    const char* label;
    const char* reply;
};
const std::array<std::array<BotButton, 2>, 2> kDrinkButtons = {
    {{{{1, "Coffee", "One coffee, coming up."}, {2, "Tea", "One tea, coming up."}}},
     {{{3, "Water", "A glass of water, coming up."}, {0, nullptr, nullptr}}}}};
constexpr const char* kCanteenLabel = "Canteen page";
constexpr const char* kCanteenUrl = "https://canteen.example.com/";
// The items of the lunch vote: id and title.
const std::array<std::pair<const char*, const char*>, 3> kVoteItems = {
    {{"soup", "Lentil soup"}, {"pasta", "Pasta with pesto"}, {"pie", "Apple pie"}}};
constexpr qint32 kGroupId = 301;
constexpr qint32 kFirstNewGroupId = 311;
constexpr quint64 kFirstWebPage = 800001;
constexpr qint32 kChannelId = 401;
// The channels of the directory, which nobody has joined at the start.
constexpr qint32 kCoffeeChannelId = 402;
constexpr qint32 kBooksChannelId = 403;
constexpr qint64 kAnonymousChatId = 501;
constexpr qint32 kFirstNewAnonymousChatId = 511;
constexpr qint32 kFirstNewChannelId = 421;
constexpr qint64 kFirstNewIdentity = 9201;
constexpr qint64 kFirstScheduledCall = 1001;
constexpr qint64 kFirstMeeting = 2001;
// A meeting stays upcoming for an hour after its start.
constexpr qint64 kMeetingSpan = 3600;
constexpr qint64 kFirstIdentity = 9001;
constexpr qint64 kHeron = 9101;
constexpr qint64 kLynx = 9102;
// The crowd of a large tryout: its users, the first of them the ones who
// write, and its group and channel.
constexpr qint32 kFirstCrowdUser = 100001;
constexpr int kCrowdVoices = 40;
constexpr int kCrowdMax = 8000;
constexpr qint32 kCrowdGroupId = 391;
constexpr qint32 kCrowdChannelId = 491;
// How many of the crowd take part in a running conference, and how many
// join at once until they are there.
constexpr int kCrowdListeners = 150;
constexpr int kCrowdWave = 50;
const std::array<const char*, 16> kCrowdFirstNames = {
    "Alma", "Bruno", "Celia", "Dario", "Elena", "Felix", "Greta", "Hugo",
    "Ines", "Jonas", "Karla", "Lukas", "Maja",  "Nils",  "Olga",  "Paul"};
const std::array<const char*, 12> kCrowdLastNames = {"Adler", "Brandt", "Conti", "Dietz",
                                                     "Ebert", "Fuchs",  "Graf",  "Hahn",
                                                     "Jung",  "Keller", "Lang",  "Moser"};
// The key of each account's second device: this plus the account id.
constexpr quint64 kOtherDeviceKey = 0x0de7000000000000ull;
// How long an account counts as online after it said so; the client repeats
// its online status well within that.
constexpr qint32 kOnlineSeconds = 300;
// The reactions one user may give a message, and the different ones a
// message may carry.
constexpr qint32 kMaxUserReactions = 3;
constexpr qint32 kMaxUniqueReactions = 10;

const std::array<const char*, 10> kOpenings = {"Good morning!",
                                               "Quick question:",
                                               "By the way,",
                                               "Heads up:",
                                               "Thanks!",
                                               "Sounds good.",
                                               "Hm,",
                                               "Update:",
                                               "Sorry for the delay,",
                                               "One more thing:"};
const std::array<const char*, 10> kSubjects = {
    "the slides",      "the release notes", "the budget figures", "the room bookings",
    "the logo drafts", "the train tickets", "the test plans",     "the lunch plans",
    "the call notes",  "the project tasks"};
const std::array<const char*, 10> kRemarks = {"look fine to me.",          "need another pass.",
                                              "are ready for review.",     "moved to Thursday.",
                                              "are in the shared folder.", "still need a decision.",
                                              "can wait until Monday.",    "are done, finally.",
                                              "got a lot better.",         "deserve a coffee."};
const std::array<const char*, 4> kBakeryTexts = {
    "Welcome to Corner Bakery! Ask us about today's bread.",
    "Fresh rye and spelt loaves are out of the oven at 7.", "We are closed on Sunday afternoons.",
    "Pre-orders for the weekend are open until Friday noon."};

// The same sequence of numbers every start.
class Sequence {
public:
    explicit Sequence(quint32 seed) : x_(seed) {}
    quint32 next()
    {
        x_ = x_ * 1664525u + 1013904223u;
        return x_ >> 8;
    }

private:
    quint32 x_;
};

QSharedPointer<tl::messages::TLRichText> richText(const QString& text)
{
    return QSharedPointer<tl::messages::TL_richText>::create(TLstring(text),
                                                             Vector<tl::messages::TLTextStyle>());
}

QString sentence(Sequence& sequence)
{
    const quint32 n = sequence.next();
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kOpenings.at(n % kOpenings.size())),
             QLatin1String(kSubjects.at((n / 16) % kSubjects.size())),
             QLatin1String(kRemarks.at((n / 256) % kRemarks.size())));
}

QSharedPointer<tl::TLUser> userRecord(qint32 id, qint32 organizationId, const QString& first,
                                      const QString& last, bool business,
                                      const QString& username = QString(),
                                      QSharedPointer<tl::TLUserStatus> status = {},
                                      bool blocked = false)
{
    if (!status)
        status = QSharedPointer<tl::TL_userStatusEmpty>::create();
    QSharedPointer<tl::TLAccountType> type;
    if (business)
        type = QSharedPointer<tl::TL_accountTypeBusiness>::create();
    else
        type = QSharedPointer<tl::TL_accountTypeRegular>::create();
    return QSharedPointer<tl::TL_user>::create(
        TLint(id), TLint(organizationId), TLstring(first), TLstring(last), TLstring(username),
        TLlong(quint64(id) * 1000 + 1), TLstring(""), TLstring(""),
        QSharedPointer<tl::TL_photoEmpty>::create(), status,
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(true), TLBool(true), TLBool(false)),
        TLBool(blocked), type);
}

QSharedPointer<tl::TLSenderId> userSender(qint32 userId)
{
    return QSharedPointer<tl::TL_senderIdUser>::create(
        QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(userId)));
}

// A picture uploaded as a profile, group or gallery photo: the whole file,
// with the width and height of its JPEG picture, in the full size and in
// each avatar size; null unless the file was uploaded.
QSharedPointer<tl::TLPhoto> uploadedPhoto(const tl::TL_inputPhotoUploaded& uploaded,
                                          qint32 organizationId,
                                          const std::function<qint64(quint64)>& uploadedSize)
{
    const auto* file = uploaded.file ? uploaded.file->asInputFile() : nullptr;
    const qint64 size = file && uploadedSize ? uploadedSize(quint64(file->id.value)) : 0;
    if (size <= 0)
        return {};
    const auto* files = uploadedSize.target<UploadedFiles>();
    const PictureSize picture =
        files && files->bytes ? jpegSize(files->bytes(quint64(file->id.value))) : PictureSize();
    Vector<tl::TLPhotoSize> sizes;
    for (const char* letter : {"x", "a", "b", "c", "d"}) {
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring(QString::fromLatin1(letter)),
            QSharedPointer<tl::TL_fileLocation>::create(file->id, TLint(organizationId),
                                                        TLlong(DemoWorld::kMediaAccessHash)),
            TLint(picture.width), TLint(picture.height), TLint(qint32(size))));
    }
    return QSharedPointer<tl::TL_photo>::create(
        file->id, TLlong(DemoWorld::kMediaAccessHash),
        TLint(qint32(QDateTime::currentSecsSinceEpoch())), uploaded.caption,
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// The photo an input photo names: an uploaded file's, or null for an empty
// one; false for any other input or a file never uploaded.
bool photoOfInput(const QSharedPointer<tl::TLInputPhoto>& input, qint32 organizationId,
                  const std::function<qint64(quint64)>& uploadedSize,
                  QSharedPointer<tl::TLPhoto>& photo)
{
    photo.reset();
    if (!input)
        return false;
    if (auto* uploaded = input->asInputPhotoUploaded()) {
        photo = uploadedPhoto(*uploaded, organizationId, uploadedSize);
        return !photo.isNull();
    }
    return input->asInputPhotoEmpty() != nullptr;
}

// Where the media messages sit in the one-to-one chat of 90: near its end,
// so the chat's first screen shows them.
constexpr int kPhotoMessage = 86;
constexpr int kDocumentMessage = 87;
constexpr int kVoiceMessage = 88;

QSharedPointer<tl::TLMessageMedia> photoMedia(const DemoMedia& media, qint32 date,
                                              qint32 organizationId)
{
    Vector<tl::TLPhotoSize> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring(QStringLiteral("x")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(DemoWorld::kPhotoFile),
                                                    TLint(organizationId),
                                                    TLlong(DemoWorld::kMediaAccessHash)),
        TLint(media.photoWidth), TLint(media.photoHeight), TLint(qint32(media.photo.size()))));
    return QSharedPointer<tl::TL_messageMediaPhoto>::create(QSharedPointer<tl::TL_photo>::create(
        TLlong(DemoWorld::kPhotoFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
        TLstring(""), QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes));
}

QSharedPointer<tl::TLMessageMedia> documentMedia(qint32 date)
{
    Vector<tl::TLDocumentAttribute> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        TLstring(DemoWorld::documentName())));
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(DemoWorld::kDocumentFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
            TLstring("text/plain"), TLint(qint32(DemoWorld::documentText().size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring(QStringLiteral("s"))), TLint(1),
            attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
}

QSharedPointer<tl::TLMessageMedia> voiceMedia(const DemoMedia& media, qint32 date)
{
    return QSharedPointer<tl::TL_messageMediaAudio>::create(QSharedPointer<tl::TL_audio>::create(
        TLlong(DemoWorld::kVoiceFile), TLlong(DemoWorld::kMediaAccessHash), TLint(date),
        TLint(media.voiceSeconds), TLstring("audio/ogg"), TLint(qint32(media.voice.size())),
        TLint(1)));
}

// Turns three text messages of the chat into the media messages.
void addMedia(DemoChat& chat, const DemoMedia& media, qint32 organizationId)
{
    for (DemoMessage& message : chat.messages) {
        QSharedPointer<tl::TLMessageMedia> made;
        if (message.id == kPhotoMessage && !media.photo.isEmpty())
            made = photoMedia(media, message.date, organizationId);
        else if (message.id == kDocumentMessage && !media.photo.isEmpty())
            made = documentMedia(message.date);
        else if (message.id == kVoiceMessage && !media.voice.isEmpty())
            made = voiceMedia(media, message.date);
        if (!made)
            continue;
        message.media = made;
        message.text = richText(QString());
    }
}

// The width and height in a JPEG's start-of-frame segment; 0 when none.
QPair<qint32, qint32> jpegFrameSize(const QByteArray& bytes)
{
    qsizetype at = 2;
    while (at + 9 < bytes.size() && quint8(bytes.at(at)) == 0xFF) {
        const quint8 marker = quint8(bytes.at(at + 1));
        const qint32 length = (quint8(bytes.at(at + 2)) << 8) | quint8(bytes.at(at + 3));
        if ((marker >= 0xC0 && marker <= 0xC3) ||
            (marker >= 0xC5 && marker <= 0xCB && marker != 0xC8)) {
            const qint32 height = (quint8(bytes.at(at + 5)) << 8) | quint8(bytes.at(at + 6));
            const qint32 width = (quint8(bytes.at(at + 7)) << 8) | quint8(bytes.at(at + 8));
            return {width, height};
        }
        if (length < 2)
            break;
        at += 2 + length;
    }
    return {0, 0};
}

// Whole seconds of an Ogg Opus stream: the last page's granule position
// (48 kHz samples) less the header's pre-skip.
qint32 oggOpusSeconds(const QByteArray& bytes)
{
    const qsizetype last = bytes.lastIndexOf("OggS");
    const qsizetype head = bytes.indexOf("OpusHead");
    if (last < 0 || head < 0 || last + 14 > bytes.size() || head + 12 > bytes.size())
        return 0;
    quint64 granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = (granule << 8) | quint8(bytes.at(last + 6 + i));
    const quint32 preSkip = quint8(bytes.at(head + 10)) | (quint8(bytes.at(head + 11)) << 8);
    if (granule <= preSkip)
        return 0;
    return qint32((granule - preSkip + 47999) / 48000);
}

QList<qint32> idsOf(const tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>& ids)
{
    QList<qint32> out;
    for (const TLint& id : ids)
        out.append(id.value);
    return out;
}

// The bot's command a text starts with (its alias after the command
// allowed); null: none.
const BotCommand* botCommand(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    QString word = trimmed.left(end);
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    if (at >= 0 && word.mid(at + 1).compare(QLatin1String("HelperBot"), Qt::CaseInsensitive) == 0)
        word.truncate(at);
    for (const BotCommand& command : kBotCommands) {
        if (word.compare(QStringLiteral("/%1").arg(QLatin1String(command.command)),
                         Qt::CaseInsensitive) == 0)
            return &command;
    }
    return nullptr;
}

// An anonymous group's state on the wire.
QSharedPointer<tl::anonymous::TLAnonymousChatState> anonymousState(bool suspended)
{
    if (suspended)
        return QSharedPointer<tl::anonymous::TL_anonymousChatStateSuspended>::create();
    return QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create();
}

// An anonymous group's service line about members as one member sees it:
// its own identity among them marked as its own, the others as they are.
QSharedPointer<tl::TLMessageAction> anonymousActionFor(
    const QSharedPointer<tl::TLMessageAction>& action, qint64 own)
{
    const auto mark = [own](const Vector<tl::anonymous::TLAnonymousConversationParticipant>& in,
                            bool& changed) {
        Vector<tl::anonymous::TLAnonymousConversationParticipant> out;
        for (const auto& member : in) {
            tl::TLAnonymousParticipantId* id = member ? member->participantId.data() : nullptr;
            if (!id || qint64(id->anonUserId.value) != own || id->asAnonymousParticipantIdSelf()) {
                out.append(member);
                continue;
            }
            changed = true;
            out.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
                QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(id->anonUserId),
                member->role));
        }
        return out;
    };
    bool changed = false;
    if (auto* added =
            action ? action->asMessageActionAnonymousConversationAddParticipants() : nullptr) {
        auto marked = mark(added->participants, changed);
        if (changed)
            return QSharedPointer<tl::TL_messageActionAnonymousConversationAddParticipants>::create(
                marked, added->version);
    } else if (auto* removed =
                   action ? action->asMessageActionAnonymousConversationDeleteParticipants()
                          : nullptr) {
        auto marked = mark(removed->participants, changed);
        if (changed)
            return QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::
                create(marked, removed->version);
    }
    return action;
}

// The media of the bot's answer to a command; null: a text alone.
QSharedPointer<tl::TLMessageMedia> botMedia(BotMedia kind)
{
    if (kind == BotMedia::Keyboard) {
        Vector<tl::ui::TLButtonsRow> rows;
        for (const auto& row : kDrinkButtons) {
            Vector<tl::ui::TLButton> buttons;
            for (const BotButton& button : row) {
                if (button.label)
                    buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
                        TLint(button.id), TLstring(QLatin1String(button.label)), TLstring()));
            }
            rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
        }
        Vector<tl::ui::TLButton> link;
        link.append(QSharedPointer<tl::ui::TL_buttonOpenUrl>::create(
            TLstring(QLatin1String(kCanteenLabel)), TLstring(QLatin1String(kCanteenUrl))));
        rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(link));
        return QSharedPointer<tl::TL_messageMediaKeyboard>::create(
            QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
    }
    if (kind == BotMedia::Choice) {
        Vector<tl::ui::TLChoiceItem> items;
        for (const auto& item : kVoteItems)
            items.append(QSharedPointer<tl::ui::TL_choiceItem>::create(
                TLstring(QLatin1String(item.first)), TLstring(QLatin1String(item.second))));
        return QSharedPointer<tl::TL_messageMediaMultiChoice>::create(
            QSharedPointer<tl::ui::TL_multiChoiceInline>::create(items));
    }
    return {};
}

// The helper bot's answer to a text: its command's answer, else a hint.
QString botAnswer(const QString& text)
{
    const BotCommand* command = botCommand(text);
    if (!command)
        return QStringLiteral("Sorry, I did not get that. Send /help to see what I can do.");
    if (command->answer)
        return QLatin1String(command->answer);
    QStringList list;
    for (const BotCommand& known : kBotCommands)
        list.append(QStringLiteral("/%1 - %2")
                        .arg(QLatin1String(known.command), QLatin1String(known.description)));
    return QStringLiteral("I know these commands:\n") + list.join(QLatin1Char('\n'));
}

// Answers the bot gives without listing them among its commands, for trying
// by hand how a client treats odd links and buttons: "/oddlinks" is a text of
// links of many schemes and forms, "/oddpage <address>" a link preview whose
// title names a safe page and whose page is the address, "/oddbuttons" a
// keyboard of every kind of button, some with odd ids and labels.
struct OddAnswer {
    QString text;
    QSharedPointer<tl::TLMessageMedia> media;
};

// The odd pages' ids, one for each address (a client keeps a page by its id).
constexpr quint64 kOddWebPage = 899001;

QSharedPointer<tl::ui::TLButtonsRow> oddRow(
    std::initializer_list<QSharedPointer<tl::ui::TLButton>> buttons)
{
    Vector<tl::ui::TLButton> row;
    for (const auto& button : buttons)
        row.append(button);
    return QSharedPointer<tl::ui::TL_buttonsRow>::create(row);
}

QSharedPointer<tl::TLMessageMedia> oddKeyboard()
{
    using tl::ui::TL_buttonOrdinary;
    const auto ordinary = [](qint32 id, const QString& label) {
        return QSharedPointer<TL_buttonOrdinary>::create(TLint(id), TLstring(label), TLstring());
    };
    const auto url = [](const char* label, const char* address) {
        return QSharedPointer<tl::ui::TL_buttonOpenUrl>::create(TLstring(QLatin1String(label)),
                                                                TLstring(QLatin1String(address)));
    };
    const QChar command(0x10);
    const QString inlineLink =
        QString(command) + QChar(8) + QChar(18) + QStringLiteral("file:///etc/passwd") + command;
    Vector<tl::ui::TLButtonsRow> rows;
    rows.append(oddRow({ordinary(1, QStringLiteral("Coffee (known)")),
                        ordinary(-1, QStringLiteral("Id -1")),
                        ordinary(2147483647, QStringLiteral("Id 2147483647"))}));
    rows.append(
        oddRow({url("Script", "javascript:alert(1)"), url("Local file", "file:///etc/passwd"),
                url("Web", "https://example.com/")}));
    rows.append(oddRow(
        {QSharedPointer<tl::ui::TL_buttonStripePayment>::create(
             TLstring(QStringLiteral("Pay 5 EUR")), TLlong(500), TLstring(QStringLiteral("EUR")),
             TLstring(QStringLiteral("DE")), TLstring(QStringLiteral("pk_test")),
             TLstring(QStringLiteral("/e")), TLstring(QStringLiteral("/p"))),
         QSharedPointer<tl::ui::TL_buttonCreateAnonymousChatInPrivate>::create(
             TLint(4), TLstring(QStringLiteral("Anonymous chat")),
             TLstring(QStringLiteral("Secret")), TLstring(QStringLiteral("You")),
             TLstring(QStringLiteral("Me")))}));
    rows.append(
        oddRow({ordinary(5, QStringLiteral("<a href=\"file:///etc/passwd\">Markup</a> ") +
                                inlineLink + QStringLiteral("Command")),
                ordinary(6, QStringLiteral("Long ").repeated(120)), ordinary(7, QString())}));
    return QSharedPointer<tl::TL_messageMediaKeyboard>::create(
        QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
}

bool oddAnswer(const QString& text, OddAnswer* answer)
{
    const QString trimmed = text.trimmed();
    const QString word = trimmed.section(QLatin1Char(' '), 0, 0).toLower();
    if (word == QLatin1String("/oddlinks")) {
        const QStringList links = {
            QStringLiteral("javascript:alert(1) javascript://example.com/%0Aalert(1)"),
            QStringLiteral("file:///etc/passwd file://example.com/etc/passwd FILE://example.com/x"),
            QStringLiteral("data:text/html,<b>x</b> data://example.com/x"),
            QStringLiteral("ftp://files.example.org/pub/ FTP://files.example.org/up"),
            QStringLiteral("mailto:someone@example.org?subject=hi someone@example.org:25"),
            QStringLiteral("tel:+4930123456 tel://example.com/123"),
            QStringLiteral("corvo://example.com/x itmss://example.com/x smb://example.com/share"),
            QStringLiteral("brivola:///org/1/joinchat/abc brivola://example.com/org/1/calls/x"),
            QStringLiteral("https://example.com/a\"quote\"b https://example.com/a'b"),
            QStringLiteral("https://example.com/%00null https://example.com/a%0Ab%0D%0Ac"),
            QStringLiteral("https://example.com/a b https://user:pw@example.com/x"),
            QStringLiteral("https://example.com/") + QStringLiteral("long").repeated(1200),
            QString(QChar(0x10)) + QChar(8) + QChar(18) + QStringLiteral("file:///etc/passwd") +
                QChar(0x10) + QStringLiteral("example.com/hidden"),
        };
        answer->text = links.join(QLatin1Char('\n'));
        return true;
    }
    if (word == QLatin1String("/oddpage")) {
        const QString address = trimmed.mid(word.size()).trimmed();
        answer->text = QStringLiteral("A page on https://safe.example.com/");
        answer->media = QSharedPointer<tl::TL_messageMediaWebPage>::create(
            QSharedPointer<tl::opengraph::TL_webPage>::create(
                TLlong(kOddWebPage + qHash(address) % 1000),
                TLstring(QStringLiteral("https://safe.example.com/")),
                QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(address),
                TLstring(QStringLiteral("A safe page."))));
        return true;
    }
    if (word == QLatin1String("/oddbuttons")) {
        answer->text = QStringLiteral("Buttons of every kind:");
        answer->media = oddKeyboard();
        return true;
    }
    return false;
}

}  // namespace

DemoMedia DemoMedia::fromFolder(const QString& folder)
{
    DemoMedia media;
    QFile photo(folder + QStringLiteral("/photo.jpg"));
    if (photo.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = photo.readAll();
        const QPair<qint32, qint32> size = jpegFrameSize(bytes);
        if (size.first > 0 && size.second > 0) {
            media.photo = bytes;
            media.photoWidth = size.first;
            media.photoHeight = size.second;
        }
    }
    QFile voice(folder + QStringLiteral("/voice.ogg"));
    if (voice.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = voice.readAll();
        const qint32 seconds = oggOpusSeconds(bytes);
        if (seconds > 0) {
            media.voice = bytes;
            media.voiceSeconds = seconds;
        }
    }
    return media;
}

QString DemoWorld::documentName()
{
    return QStringLiteral("agenda.txt");
}

QByteArray DemoWorld::documentText()
{
    return QByteArrayLiteral(
        "Team meeting, Thursday 10:00\n"
        "1. The release notes\n"
        "2. The test plan\n"
        "3. The team lunch\n");
}

struct DemoWorldState;

// Which state answers a request: the one of its organisation, else the first.
struct DemoRoutes {
    QMutex mutex;
    std::weak_ptr<DemoWorldState> first;
    QMap<qint32, std::shared_ptr<DemoWorldState>> others;
};

struct DemoWorldState {
    QMutex mutex;
    SignInService* signIn = nullptr;
    UpdateService* updates = nullptr;
    qint32 organizationId = 0;
    qint32 created = 0;
    QList<Viewer> viewers;
    QList<DemoChat> chats;
    QList<QSharedPointer<tl::TLUser>> others;  // users who are not accounts
    // The members of the large group and channel, apart from the others:
    // only those who write come with every answer; by id, their place.
    QList<QSharedPointer<tl::TLUser>> crowd;
    QHash<qint32, qsizetype> crowdAt;
    quint32 crowdTicks = 0;
    quint32 crowdCursor = 0;                     // who of the crowd joins a conference next
    QHash<qint64, QList<qint32>> crowdSpeaking;  // by conference
    qint32 nextGroupId = kFirstNewGroupId;
    qint32 nextChannelId = kFirstNewChannelId;
    QMap<QString, quint64> webPageIds;  // link previews handed out, by address
    QMap<quint64, QString> webPageUrls;
    CallRelay* relay = nullptr;   // whose ended calls are the recent calls
    qint64 relaySince = 0;        // the wall clock when it was linked, taken as its start, in ms
    QList<EndedCall> endedCalls;  // the relay's, as they ended
    QList<DemoScheduledCall> scheduled;
    qint64 nextScheduledId = kFirstScheduledCall;
    QList<DemoMeeting> meetings;
    qint64 nextMeetingId = kFirstMeeting;
    // The conferences' bridge; null: quick calls are refused.
    ConferenceBridge* bridge = nullptr;
    // Files a sent GIF or sticker of its catalogue; the world's, outlives it.
    const GifService* gifs = nullptr;
    SessionServer* server = nullptr;  // for pushes outside a request
    quint64 asker = 0;                // the key of the request being answered; 0 outside one
    std::weak_ptr<DemoWorldState> self;
    qint32 nextAnonymousChatId = kFirstNewAnonymousChatId;
    qint64 nextIdentity = kFirstNewIdentity;
    qint64 nextSpamTicket = 1;  // the ticket the next spam report is taken under
    // A smaller organisation beside the first: its one person and group.
    bool branch = false;
    QString personFirst;
    QString personLast;
    QString groupTitle;
    // The communities a search finds (id and name), each as the asking
    // account's record has it (not open where it lists none).
    QList<QPair<qint32, QString>> directory;
    // The opening hours and the availability the business accounts set
    // here, by user id: without hours a business is closed all week, and it
    // is available until it sets another availability.
    QHash<qint32, QSharedPointer<tl::business::TLBusinessSchedule>> businessHours;
    QHash<qint32, QSharedPointer<tl::business::TLBusinessAvailability>> businessAvailability;
    // The photos of their galleries, in the order they were added.
    QHash<qint32, QList<QSharedPointer<tl::TLPhoto>>> businessGallery;
    // The cover photos of their profiles; none until one is set.
    QHash<qint32, QSharedPointer<tl::TLPhoto>> businessCover;
    // An account that registered later, first served here: its join is
    // still to reach its account stream.
    struct Join {
        qint32 accountId = 0;
        qint32 userId = 0;
        QByteArray token;
    };
    mutable QList<Join> joins;
    mutable QSet<qint32> joined;  // accounts whose join was handed on

    // The join of an account in that organisation, through tellAccount().
    void tellJoined(qint32 organization, const Join& join, quint64 askerKey, Response& response);
    // The account's new member user reaches the other accounts registered
    // in this organisation as a user joined, with its record.
    void tellMembers(qint32 accountId, Response& response);
    // An account update in the account's own stream, pushed to every key of
    // the account the change is about.
    void tellAccount(qint32 accountId, quint64 askerKey,
                     const std::function<QSharedPointer<up::TLAccountUpdate>(qint32 seq)>& make,
                     Response& response);
    void tellDeclined(const SignInService::MembershipChange& change, Response& response);
    // A declined invitation and a left organisation, through tellAccount().
    void tellLeft(const SignInService::MembershipChange& change, Response& response);
    // The refusal of the request to leave the organisation: a creator of
    // a group or channel that has other members leaves only when it
    // insists; empty when it may go.
    QByteArray leaveRefusal(const ClientItem& item) const;
    // The account of the key is deleted: a creator of a group or channel
    // with other members only when it insists; then every key of the
    // account is signed out and its sessions told.
    Response deleteAccount(const tl::account::TLPDeleteAccount& request, quint64 keyId);
    QByteArray creatorRefusal(qint32 self) const;
    // The account left this organisation: its token no longer serves, and a
    // later registration is handed on as a new join.
    void forgetMember(qint32 accountId);

    void generate(qint32 now, const DemoMedia& media);
    // A group and a channel of the accounts with `members` more users and a
    // long history.
    void gather(int members, qint32 now);
    // One of the crowd's writers says something in its group, and now and
    // then one of the crowd comes online or goes offline.
    void chatter();
    // The crowd reads what the accounts write in its group, a wave of it
    // at each step; the first reader tells the author.
    void crowdReads(DemoChat& chat, Response& response);
    // The crowd in the conferences that run, one step of it.
    void crowdInConferences(quint32 tick);
    Response searchOrganizations(const tl::organization::TLPSearchOrganizations& request,
                                 quint64 keyId) const;
    Response requestOrganization(const tl::organization::TLPRequestNewOrganization& request) const;
    Response answer(const ClientItem& item);

    int viewerOf(const ClientItem& item) const;
    // The viewer whose account signed in with the key; -1 none.
    int viewerOfKey(quint64 keyId) const;
    int chatOf(const tl::TLInputPeer* peer, int viewer) const;
    // The chat a message to the peer goes to: a known user the viewer has
    // never written to gets a direct chat of its own here; -1 for no chat.
    int chatToWrite(const tl::TLInputPeer* peer, int viewer);
    // The group the peer names for the viewer, or -1.
    int groupOf(const tl::TLInputPeer* peer, int viewer) const
    {
        const int index = chatOf(peer, viewer);
        return index >= 0 && chats.at(index).kind == ChatKind::Group ? index : -1;
    }
    QSharedPointer<tl::TLPeer> peerOf(const DemoChat& chat, int viewer) const;
    QSharedPointer<tl::TLMessage> view(const DemoChat& chat, const DemoMessage& message,
                                       int viewer) const;
    QSharedPointer<tl::TL_mentionedUserEntities> mentioned(int viewer) const;
    QSharedPointer<up::TL_userState> state(int viewer) const;
    // The messages of the others in the chat the viewer has not read.
    qint32 unreadIn(const DemoChat& chat, int viewer) const;
    // The account's user as the seer sees it: its presence by its last-seen
    // rule, blocked when the seer blocked it.
    QSharedPointer<tl::TLUser> accountUser(int index, int seer) const;
    // A user's record as the seer sees it: by the name the seer gave it, in
    // the seer's contacts or not, with the seer in its contacts or not,
    // blocked by the seer or not.
    QSharedPointer<tl::TLUser> seenBy(const QSharedPointer<tl::TLUser>& user, int seer) const;
    // The record of a known user as the seer sees it; null for anyone else.
    QSharedPointer<tl::TLUser> userById(qint32 userId, int seer) const;
    // The helper bot as the viewer sees it: started by the viewer or not.
    QSharedPointer<tl::TLUser> botRecord(int viewer) const;
    Response searchBots(const tl::bot::TLPSearchBots& request, int viewer) const;
    Response setBotStarted(qint32 botId, bool started, int viewer);
    // A spam report about another user known here, taken under a new ticket.
    Response reportSpam(const tl::abuse::TLPReportSpam& request, int viewer);
    // The bot's answer to the viewer's message in their chat.
    void botAnswers(DemoChat& chat, const DemoMessage& asked, int viewer, Response& response);
    // The bot's message in the viewer's chat with it, spread like an answer.
    void botSays(DemoChat& chat, const QString& text, int viewer, Response& response,
                 const QSharedPointer<tl::TLMessageMedia>& media = {},
                 qint32 date = qint32(QDateTime::currentSecsSinceEpoch()));
    // A press of a button of the bot's keyboard, a submitted choice of its
    // multiple choice: the result to the viewer, then the bot's message.
    // The result of the viewer's click to the viewer's own session, when it has one.
    void resultToClicker(int viewer, const QSharedPointer<up::TLTransientUpdate>& result,
                         Response& response);
    Response clickButton(const tl::ui::TLPClickButton& request, int viewer);
    Response submitChoice(const tl::ui::TLPSubmitChoice& request, int viewer);
    // The bot's message of the request, with the media of that kind; null
    // and the error to answer when there is none.
    const DemoMessage* botMessage(const tl::TLInputPeer* peer, qint32 senderId, qint32 messageId,
                                  quint32 mediaKind, int viewer, DemoChat** chat,
                                  Response* refused);
    Response editContact(const tl::contacts::TLPEditContact& request, int viewer);
    Response deleteContacts(const tl::contacts::TLPDeleteContacts& request, int viewer);
    Response addContact(const tl::contacts::TLPAddContact& request, int viewer);
    Response importContacts(const tl::contacts::TLPImportContacts& request, int viewer);
    // The viewer's new link to the user, to the viewer and the user's sessions.
    void pushContactLink(int viewer, qint32 userId, Response& response);
    // The name the viewer knows the user by now, to the viewer.
    void pushContactName(int viewer, qint32 userId, const TLstring& first, const TLstring& last,
                         Response& response);
    // The owner's presence as the seer may see it; null: none reported yet,
    // or the owner blocked the seer.
    QSharedPointer<tl::TLUserStatus> statusSeen(int owner, int seer) const;
    // The owner's presence as the seer sees it, pushed to the seer's key as a
    // transient update; nothing without a presence or a session.
    void pushStatus(int owner, int seer, Response& response) const;
    void pushStatusToUser(int owner, qint32 userId, Response& response) const;
    // That status of the owner, to the seer at once.
    void pushStatusOf(int owner, int seer, const QSharedPointer<tl::TLUserStatus>& status,
                      Response& response) const;
    bool knownUser(qint32 userId) const;
    // Whether the account whose own user is `owner` blocked `user`.
    bool blockedBy(qint32 owner, qint32 user) const;
    QSharedPointer<tl::TLChat> chatRecord(const DemoChat& chat, int viewer) const;
    Vector<tl::TLChatParticipant> participants(const DemoChat& chat) const;
    Vector<tl::TLChatParticipant> channelParticipants(const DemoChat& chat,
                                                      bool staff = false) const;
    QSharedPointer<tl::opengraph::TLWebPage> webPage(quint64 id) const;
    QSharedPointer<tl::TLMessageMedia> mediaOf(
        const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
        const std::function<qint64(quint64)>& uploadedSize) const;

    Response conversations(const tl::conversation::TLPGetConversations& request, int viewer) const;
    Response history(const tl::messages::TLPGetHistory& request, int viewer) const;
    Response sharedMedia(const tl::conversation::TLPGetMedia& request, int viewer) const;
    Response messages(const tl::messages::TLPGetMessages& request, int viewer) const;
    Response difference(const up::TLPGetUserDifference& request, int viewer) const;
    Response send(const tl::TLInputPeer* peer,
                  const QSharedPointer<tl::messages::TLInputMessageContent>& content,
                  const TLlong& randomId, qint32 replyTo, int viewer,
                  const std::function<qint64(quint64)>& uploadedSize);
    Response forward(const tl::messages::TLPForwardMessages& request, int viewer);
    Response edit(const tl::messages::TLPEditMessage& request, int viewer,
                  const std::function<qint64(quint64)>& uploadedSize);
    QSharedPointer<tl::reactions::TL_messageReactions> reactionsOf(const DemoMessage& message,
                                                                   int viewer) const;
    Response react(const tl::messages::TLPSendReaction& request, int viewer);
    Response messageReactions(const tl::messages::TLPGetMessagesReactions& request,
                              int viewer) const;
    qint32 userIdOf(const QSharedPointer<tl::TLInputUser>& user, int viewer) const;
    QSharedPointer<tl::TLUser> anyUser(qint32 userId, int viewer) const;
    QSharedPointer<tl::TLUserInfo> infoOf(qint32 userId) const;
    Response fullUser(const tl::users::TLPGetFullUser& request, int viewer) const;
    Response users(const tl::users::TLPGetUsers& request, int viewer) const;
    Response peers(const tl::conversation::TLPGetPeers& request, int viewer) const;
    Response remove(const tl::TLInputPeer* peer, const QList<qint32>& ids, int viewer,
                    bool everyone);
    Response search(const tl::search::TLPSearchConversationMessages& request, int viewer) const;
    Response searchUsers(const tl::search::TLPSearchUsers& request, int viewer) const;
    Response searchMessages(const tl::search::TLPSearchMessages& request, int viewer) const;
    Response sessions(quint64 keyId, int viewer) const;
    Response readStatus(const tl::messages::TLPGetMessageReadStatus& request, int viewer) const;
    Response readHistory(const tl::messages::TLPReadHistory& request, int viewer);
    // The others' messages of the chat up to maxId become read by the
    // viewer; their authors hear their outbox was read, the viewer's own
    // stream its inbox, when something became read.
    void readUpTo(DemoChat& chat, qint32 maxId, int viewer, Response& response);
    Response typing(const tl::messages::TLPSetTyping& request, int viewer);
    Response updateDraft(const tl::conversation::TLPUpdateDraft& request, int viewer);
    Response recentCalls(const tl::calls::recent::TLPGetRecentCalls& request, int viewer) const;
    // The ended call as the viewer's recent call; null when it was not in it.
    QSharedPointer<tl::calls::recent::TLRecentCall> recentCall(const EndedCall& ended,
                                                               int viewer) const;
    // A call of the relay ended: it is recent for both its accounts, each of
    // which is told at once.
    void callEnded(const EndedCall& ended, Response& response);
    void callAnswered(const RelayedCall& call, qint32 takenBy, Response& response);
    // Whether the viewer wrote the message of the chat.
    bool ownMessage(const DemoChat& chat, const DemoMessage& message, int viewer) const;
    // The viewer's anonymous identity in the chat.
    qint64 identityIn(const DemoChat& chat, int viewer) const;
    // The chat the viewer is in, or else a listed or public channel it may
    // look into; -1 none.
    int readableChat(const tl::TLInputPeer* peer, int viewer) const;
    // A group the viewer was removed from and still reads up to its
    // removal; -1 none.
    int keptGroupOf(const tl::TLInputPeer* peer, int viewer) const;
    // The newest message of the chat the viewer may read: its removal from
    // a group kept, else every message.
    static qint32 readableUpTo(const DemoChat& chat, int viewer);
    // A channel listed in the directory or public under its alias.
    static bool isOpenChannel(const DemoChat& chat);
    QSharedPointer<tl::TLChannel> channelRecord(const DemoChat& chat, int viewer) const;
    QSharedPointer<tl::anonymous::TLAnonymousChat> anonymousRecord(const DemoChat& chat,
                                                                   int viewer) const;
    Response listedChannels(int viewer) const;
    // The viewer joins a listed channel or leaves one.
    Response joinChannel(DemoChat& chat, int viewer);
    Response leaveChannel(DemoChat& chat, int viewer);
    // A channel's member count, with its version, to its members but the
    // viewer.
    void pushMemberCount(const DemoChat& chat, int viewer, Response& response) const;
    Response createAnonymous(const tl::anonymous::TLPCreateGroupAnonymousChat& request, int viewer);
    // The members of an anonymous group made here as the viewer sees them.
    Vector<tl::anonymous::TLAnonymousConversationParticipant> anonymousMembers(const DemoChat& chat,
                                                                               int viewer) const;
    // Pushes each member the group's member list as that member sees it;
    // `viewer` and `withPeers` as push's.
    void pushAnonymousMembers(const DemoChat& chat, int viewer, Response& response, bool withPeers);
    // The anonymous group of a current invitation token; -1 none.
    int anonymousByToken(const QString& token) const;
    // The group of a current join link token; -1 none.
    int groupByToken(const QString& token) const;
    Response invitationInfo(const tl::conversation::TLPGetInvitationInfo& request, int viewer);
    // The viewer follows a group's current join link and becomes a member.
    Response joinByToken(const tl::conversation::TLPJoinConversation& request, int viewer);
    Response joinAnonymousByToken(const tl::anonymous::TLPJoinAnonymousConversationByToken& request,
                                  int viewer);
    Response joinPublicAnonymous(const tl::anonymous::TLPJoinPublicAnonymousConversation& request,
                                 int viewer);
    // The viewer joins the group under a new identity of the name.
    Response joinAnonymous(DemoChat& chat, const TLstring& name, int viewer);
    Response leaveAnonymous(DemoChat& chat, int viewer);
    // The conversation leaves the viewer's list, for the viewer alone.
    void conversationGone(const DemoChat& chat, int viewer, Response& response);
    // The owner deletes an anonymous group made here.
    Response deleteAnonymous(DemoChat& chat, int viewer);
    // The owner of an anonymous group made here removes members by identity.
    Response removeAnonymous(const tl::anonymous::TLPDeleteAnonymousConversationUsers& request,
                             int viewer);
    Response newAnonymousToken(const tl::anonymous::TLPUpdateAnonymousChatInvitationToken& request,
                               int viewer);
    // Whether the alias names no chat and no account yet.
    bool aliasFree(const QString& alias) const;
    Response createChannel(const tl::conversation::TLPCreateChannel& request, int viewer);
    // Users its creator adds to a channel made here, announced to them all.
    Response addToChannel(DemoChat& chat, const QList<qint32>& users, int viewer);
    Response announceAdded(DemoChat& chat, int viewer, const Vector<tl::TLChatParticipant>& added);
    Response deleteChannel(const tl::conversation::TLPDeleteChannel& request, int viewer);
    QSharedPointer<tl::calls::scheduled::TLScheduledCall> scheduledRecord(
        const DemoScheduledCall& call, int viewer) const;
    // The other side of the call as the viewer sees it.
    QSharedPointer<tl::TLPeer> scheduledPeer(const DemoScheduledCall& call, int viewer) const;
    Response scheduleCall(const tl::calls::scheduled::TLPScheduleCall& request, int viewer);
    // The viewer's upcoming calls, or the requests it has to answer, that
    // start after the offset, the soonest first.
    Response scheduledCalls(qint64 offset, qint32 limit, bool requests, int viewer) const;
    // The call of the viewer that the id and its peer name; null none.
    DemoScheduledCall* scheduledCallOf(qint64 id, const QSharedPointer<tl::TLPeer>& peer,
                                       int viewer);
    Response answerScheduledCall(qint64 id, const QSharedPointer<tl::TLPeer>& peer, bool accept,
                                 int viewer);
    Response cancelScheduledCalls(const tl::calls::scheduled::TLPCancelScheduledCall& request,
                                  int viewer);
    Response calendar(const tl::calendar::TLPGetCalendar& request, int viewer) const;
    // Meetings: the record as the viewer sees it, the accounts that hear of
    // it (its booker and the invitees who did not decline), and the
    // requests on them.
    QSharedPointer<tl::calls::scheduled::meeting::TLScheduledMeeting> meetingRecord(
        const DemoMeeting& meeting, int viewer) const;
    QList<int> meetingAccounts(const DemoMeeting& meeting) const;
    DemoMeeting* meetingOf(qint64 id, int viewer);
    QString newMeetingToken() const;
    DemoChat callGroup(qint32 id, const QString& title, qint32 creator, const QList<qint32>& users,
                       qint32 now) const;
    Response scheduleMeeting(const tl::calls::scheduled::meeting::TLPScheduleMeeting& request,
                             int viewer);
    enum class MeetingList { Upcoming, Previous, Requests };
    Response meetingList(MeetingList list, qint64 offset, qint32 limit, int viewer) const;
    Response searchMeetings(const tl::search::TLPSearchScheduledMeetings& request,
                            int viewer) const;
    Response answerMeeting(qint64 id, bool accept, int viewer);
    Response cancelMeetings(const tl::calls::scheduled::meeting::TLPCancelScheduledMeeting& request,
                            int viewer);
    Response meetingParticipants(qint64 id, int viewer);
    Response renewMeetingToken(qint64 id, int viewer);
    Response inviteToMeeting(
        const tl::calls::scheduled::meeting::TLPAddParticipantToScheduledMeeting& request,
        int viewer);
    const DemoChat& conferenceGroup(
        const QString& title, const QList<qint32>& users,
        const QSharedPointer<tl::calls::conference::TLInputConferenceCallParameters>& parameters,
        bool silentRing, int viewer, Response& response);
    Response quickCall(const tl::calls::conference::TLPCreateQuickCall& request, int viewer);
    Response startMeeting(qint64 id, int viewer);
    Response finishMeeting(qint64 id, int viewer, quint64 keyId);
    // The meeting's invitation link opened by a user of the organisation.
    Response joinMeeting(const QString& token, int viewer);
    // On the server thread, the world's lock not held: the conference
    // ended for everybody.
    void conferenceEnded(qint64 callId);
    // The group chat that `matches` picks; null for none.
    DemoChat* groupWhere(const std::function<bool(const DemoChat&)>& matches);
    // On the server thread, the world's lock not held: the conference of a
    // quick call's chat is ready.
    void conferenceOpened(qint32 chatId, int viewer, qint64 callId, bool bySystem,
                          const QSharedPointer<tl::calls::conference::TLConferenceCallType>& type);
    Response createConference(const tl::calls::conference::TLPCreateConferenceCall& request,
                              int viewer);
    Response conferenceCalls(int viewer) const;
    // The calls whose time has come, each once: an accepted one rings both
    // accounts under a call id of the relay and is closed as started, an
    // open request expires. Takes the world's lock itself.
    void startDueCalls();
    void startCall(const DemoScheduledCall& call, qint64 callId, const QString& token,
                   Response& response);
    // The user updates of each account of the call that the make builds.
    void pushToCall(const DemoScheduledCall& call, int viewer,
                    const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
                    Response& response);
    Response notifySettings(int viewer) const;
    // The service's configuration, its limits those the client assumes
    // without one; asked before any sign-in.
    static Response serviceConfig();
    Response extendedProfile(const tl::business::TLPGetExtendedUserProfile& request) const;
    Response createChat(const tl::conversation::TLPCreateChat& request, int viewer);
    Response webPageByUrl(const tl::opengraph::TLPGetWebPageByUrl& request);
    Response updateAlias(const tl::alias::TLPUpdateAlias& request, int viewer);
    // A channel's public name, set or cleared by its creator or an
    // administrator.
    Response channelAlias(qint32 channelId, const QString& alias, int viewer);
    // Whether no chat but the channel of the id and no user holds the alias.
    bool channelAliasFree(const QString& alias, qint32 channelId) const;
    // Free for the conversation of that kind and id (0: one not made yet).
    bool chatAliasFree(const QString& alias, ChatKind kind, qint64 id) const;
    Response checkAlias(const tl::alias::TLPCheckAlias& request, int viewer) const;
    Response resolveAlias(const tl::alias::TLPResolveAlias& request, int viewer) const;
    Response ownSetting(const std::function<QSharedPointer<up::TLUserUpdate>(qint32)>& make,
                        int viewer);
    Response clearHistory(const tl::messages::TLPDeleteHistory& request, int viewer);
    Response leave(const tl::conversation::TLPDeleteConversation& request, int viewer);
    Response renameGroup(const tl::conversation::TLPEditConversationTitle& request, int viewer);
    Response changeGroupPhoto(const tl::conversation::TLPEditConversationPhoto& request, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize);
    // Whether the viewer may manage the group: every member while all are
    // administrators, otherwise its creator and administrators.
    bool managesGroup(const DemoChat& chat, int viewer) const;
    bool isMember(const DemoChat& chat, qint32 userId) const;
    // Whether the viewer is the channel's creator or one of its administrators.
    bool managesChannel(const DemoChat& chat, int viewer) const;
    // The user whose username the alias is (in any case), an account other
    // than the viewer or a colleague; 0 for none.
    qint32 aliasHolder(const QString& alias, int viewer) const;
    Response editDemocracy(const tl::conversation::TLPEditChatDemocracy& request, int viewer);
    // The owner of an anonymous group suspends or resumes it.
    Response suspendAnonymous(const tl::TLInputPeer* peer, bool suspended, int viewer);
    Response editHistoryVisibility(const tl::conversation::TLPEditChatHistoryVisibility& request,
                                   int viewer);
    // The channel of the request the viewer manages (its creator or an
    // administrator); -1 and the refusal otherwise.
    int managedChannel(const tl::TLInputPeer* peer, int viewer, Response* refused) const;
    Response editChannelInfo(const tl::conversation::TLPEditChannelInfo& request, int viewer);
    Response editSignatures(const tl::conversation::TLPEditChannelSignatures& request, int viewer);
    // A chat's switch set to the value, the chat's version raised and the
    // change sent to every member as the update; the same value changes nothing.
    template <typename Update>
    Response switchSetting(DemoChat& chat, bool DemoChat::*setting, bool value, int viewer);
    Response updateStaff(const tl::conversation::TLPUpdateConversationStaff& request, int viewer);
    Response editProfile(const tl::users::TLPEditUserInfo& request, int viewer);
    Response editProfilePhoto(const tl::photos::TLPEditProfilePhoto& request, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize);
    Response addMembers(const tl::conversation::TLPAddConversationUsers& request, int viewer);
    Response removeMembers(const tl::conversation::TLPDeleteConversationUsers& request, int viewer);
    void upgraded(const CallUpgrade& upgrade, qint64 callId);
    QSharedPointer<tl::calls::conference::TLConferenceCallInfo> runningCall(
        const DemoChat& chat, const QStringList& media) const;
    Response callTokenInfo(
        const tl::conversation::TLPGetConferenceCallInvitationTokenInfo& request) const;
    Response meetingTokenInfo(
        const tl::calls::scheduled::meeting::TLPGetInvitationInfo& request) const;
    Response newInviteToken(const tl::conversation::TLPUpdateChatInvitationToken& request,
                            int viewer);
    Response setBlocked(qint32 userId, bool blocked, int viewer);
    Response statusPrivacy(const tl::users::TLPUpdateUserStatusPrivacy& request, int viewer);
    // The account's last key signed out: its online presence ends now.
    void signedOut(qint32 accountId, Response& response);
    // An account-wide setting the viewer changed: the update `make` builds
    // for the next seq of its own account stream, kept there and pushed back.
    Response accountSetting(const std::function<QSharedPointer<up::TLAccountUpdate>(qint32)>& make,
                            int viewer);
    Response accountDifference(const up::TLPGetAccountDifference& request, int viewer) const;
    Response blockedList(int viewer) const;
    // A service message of the viewer in the group, in the stream of every
    // member account, the container naming the group.
    Response announce(DemoChat& chat, int viewer,
                      const QSharedPointer<tl::TLMessageAction>& action);
    // The members the users name; 0 for a user nobody knows.
    QList<qint32> usersOf(
        const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>& users,
        int viewer) const;
    Response updateStatus(const tl::account::TLPUpdateStatus& request, int viewer);
    Response statuses(int viewer) const;
    // The update made for each viewer of the chat under its next seq, kept in
    // its stream and pushed: to the sender's own session, to each other
    // viewer's key while it has a session. With `othersToo` false only the
    // sender gets it.
    // With `withPeers` the container names the peers the update mentions,
    // for a chat the receivers do not know yet.
    void spread(const DemoChat& chat, int viewer,
                const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
                Response& response, bool othersToo = true, bool withPeers = false);
    void push(const QList<int>& to, int viewer,
              const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
              Response& response, bool withPeers);
    // The viewer's new role in the chat, with the chat's current version.
    void pushRole(const DemoChat& chat, int viewer, const QSharedPointer<tl::TLRole>& role,
                  Response& response, bool withPeers);
    // A group's new join token, with its raised version, to its other
    // members; the asking one has it in the answer.
    void pushInviteToken(DemoChat& chat, const QString& token, int viewer, Response& response);
    // The keys signed in as the viewer's account, each device of it; for
    // its own update all but the asking key, whose session has it with the
    // answer.
    QList<quint64> keysOf(int viewer, bool own) const;
    // The id the chat's next message takes.
    static qint32 nextId(const DemoChat& chat);
    // A message of the viewer under the id, dated now and unread.
    DemoMessage authored(const DemoChat& chat, qint32 id, int viewer) const;
    // The chat's new message in the stream of each of its viewers; the
    // sender's echo carries the random id.
    void spreadNew(const DemoChat& chat, const DemoMessage& message, int viewer,
                   const TLlong& randomId, Response& response, bool withPeers = false);
    // Files the viewer's new message under its random id (0 names none).
    void fileSent(int chatIndex, qint32 messageId, const TLlong& randomId, int viewer);
    // A random id the viewer sent before names the message filed then,
    // which comes back to the viewer alone once more carrying that id;
    // false for a new one.
    bool sentBefore(const TLlong& randomId, int viewer, Response& response);
    static const DemoMessage* find(const DemoChat& chat, qint32 id);
    // The chat's message under the id unless the viewer hid it; null: none.
    static DemoMessage* shownTo(DemoChat& chat, qint32 id, int viewer);
    QSharedPointer<tl::TLSenderId> senderOf(const DemoChat& chat, const DemoMessage& message) const;
    Response businessProfile(const tl::business::TLPGetBusinessProfile& request, int viewer) const;
    // An account's business information while it is a business account
    // (the sign-in service keeps it, account-wide); null for a regular one.
    QSharedPointer<tl::business::TL_businessInfo> businessOf(qint32 userId) const;
    // Every window's index, for an update that all of them hear.
    QList<int> everyViewer() const;
    // A void answer, and the update `make` gives for every window.
    Response voidToEveryone(
        int viewer, const std::function<QSharedPointer<up::TLUserUpdate>(qint32 seq)>& make);
    // The upgrade and downgrade come from the account's key; each reaches
    // every key of the account in its account stream. The edit of the
    // information comes within an organisation, whose accounts all hear of
    // it in their user streams.
    Response upgradeToBusiness(const tl::business::TLPUpgradeToBusiness& request, int viewer);
    Response downgradeFromBusiness(int viewer);
    Response editBusinessInfo(const tl::business::TLPEditBusinessInfo& request, int viewer);
    // The business account's hours and availability, taken like its
    // information: every account of the organisation hears of them.
    Response editBusinessSchedule(const tl::business::TLPEditBusinessSchedule& request, int viewer);
    Response setBusinessAvailability(const tl::business::TLPSetBusinessAvailability& request,
                                     int viewer);
    // A photo the business account uploaded joins its gallery; one of them
    // leaves it (by its id). Every account of the organisation hears of it.
    Response addGalleryPhoto(const tl::business::TLPAddBusinessProfileGalleryPhoto& request,
                             int viewer, const std::function<qint64(quint64)>& uploadedSize);
    Response deleteGalleryPhoto(const tl::business::TLPDelBusinessProfileGalleryPhoto& request,
                                int viewer);
    // A photo the business account uploaded becomes its profile's cover;
    // every account of the organisation hears of it.
    Response editCoverPhoto(const tl::business::TLPEditBusinessProfilePhoto& request, int viewer,
                            const std::function<qint64(quint64)>& uploadedSize);
    // A business account's availability now: the one it set, or by its
    // hours open in the range that holds the time (UTC), else unavailable.
    QSharedPointer<tl::business::TLBusinessCurrentAvailability> availabilityNow(
        qint32 userId) const;
    // The cards of the bakery and of the searchable business accounts whose
    // name, description, category or a tag holds the query and that pass
    // the filter (their category, a place in their address, open now); an
    // empty query finds them by the filter alone. A page of them.
    Response searchBusinesses(const TLstring& query, const QList<qint64>& categories,
                              const QString& location, bool filtered, bool openNow, qint32 limit,
                              qint32 offset, int viewer) const;
    // The places whose city or country starts with the query, a page of them.
    static Response suggestLocations(const tl::business::TLPSuggestLocation& request);
    Response contacts(int viewer) const;
    Response fullConversation(const tl::conversation::TLPGetFullConversation& request,
                              int viewer) const;
};

void DemoWorldState::generate(qint32 now, const DemoMedia& media)
{
    created = now - 30 * 86400;
    if (branch)
        others = {userRecord(kClara, organizationId, personFirst, personLast, false)};
    else
        others = {
            userRecord(kClara, organizationId, QStringLiteral("Clara"), QStringLiteral("Novak"),
                       false, QStringLiteral("clara_novak")),
            userRecord(kDavid, organizationId, QStringLiteral("David"), QStringLiteral("Roth"),
                       false, QStringLiteral("david_roth")),
            userRecord(kBakery, organizationId, QStringLiteral("Corner Bakery"), QString(), true)};

    QList<int> everyone;
    for (int i = 0; i < viewers.size(); ++i) {
        viewers[i].anonymousId = kFirstIdentity + i;
        // The demo's accounts have been about: each was last seen as the
        // world begins, until its client reports a presence.
        if (!viewers[i].status)
            viewers[i].status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now));
        everyone.append(i);
    }
    // Messages `spacing` seconds apart, the last `last` seconds before now,
    // each by the author `authorOf` picks for its number.
    auto fill = [now](DemoChat& chat, int count, qint32 spacing, qint32 last, quint32 seed,
                      const std::function<void(DemoMessage&, quint32)>& authorOf) {
        Sequence sequence(seed);
        for (int i = 0; i < count; ++i) {
            DemoMessage message;
            message.id = i + 1;
            message.date = now - last - (count - 1 - i) * spacing;
            message.text = richText(sentence(sequence));
            authorOf(message, sequence.next());
            chat.messages.append(message);
        }
    };

    const qint32 first = viewers.value(0).account.userId;
    const qint32 second = viewers.value(1).account.userId;
    const auto addSavedMessages = [this] {
        for (int i = 0; i < viewers.size(); ++i) {
            DemoChat saved;
            saved.kind = ChatKind::Bookmarks;
            saved.userA = viewers.at(i).account.userId;
            saved.viewers = {i};
            chats.append(saved);
        }
    };
    // A branch has the accounts' chat only when both are registered there.
    if (viewers.size() >= 2 && (!branch || (!viewers.at(0).account.token.isEmpty() &&
                                            !viewers.at(1).account.token.isEmpty()))) {
        DemoChat direct;
        direct.userA = first;
        direct.userB = second;
        direct.viewers = {0, 1};
        const auto author = [&](DemoMessage& m, quint32 n) { m.fromUser = n % 2 ? second : first; };
        if (branch) {
            fill(direct, 8, 2400, 600, 11, author);
        } else {
            fill(direct, 90, 1300, 120, 1, author);
            addMedia(direct, media, organizationId);
        }
        chats.append(direct);
    }

    // A branch's group has its one person, whom an account finds once it
    // registers there.
    DemoChat group;
    group.kind = ChatKind::Group;
    group.id = kGroupId;
    group.viewers = everyone;
    group.title = branch ? groupTitle : QStringLiteral("Weekend Trip");
    group.createdAt = created;
    group.callToken = newMeetingToken();
    QList<qint32> members = {kClara};
    if (!branch)
        members.append(kDavid);
    for (const Viewer& v : std::as_const(viewers))
        members.append(v.account.userId);
    group.members = members;
    const auto member = [&members](DemoMessage& m, quint32 n) {
        m.fromUser = members.at(int(n % members.size()));
    };
    if (branch)
        fill(group, 12, 3600, 1800, 12, member);
    else
        fill(group, 60, 2900, 900, 2, member);
    chats.append(group);
    if (branch) {
        addSavedMessages();
        return;
    }

    DemoChat channel;
    channel.kind = ChatKind::Channel;
    channel.id = kChannelId;
    channel.viewers = everyone;
    channel.title = QStringLiteral("Office News");
    channel.about = QStringLiteral("What happens around the office.");
    // The first account runs it, so that its settings can be tried.
    channel.creator = first;
    channel.memberCount = 120;
    channel.createdAt = created;
    fill(channel, 25, 3 * 3600, 5 * 3600, 3, [](DemoMessage&, quint32) {});
    chats.append(channel);

    // The directory's channels, with their own short histories.
    const auto listed = [&](qint32 id, const char* title, const char* about, qint32 members,
                            quint32 seed) {
        DemoChat directory;
        directory.kind = ChatKind::Channel;
        directory.id = id;
        directory.title = QLatin1String(title);
        directory.about = QLatin1String(about);
        directory.memberCount = members;
        directory.listed = true;
        directory.createdAt = created;
        fill(directory, 6, 86400, 7 * 3600, seed, [](DemoMessage&, quint32) {});
        chats.append(directory);
    };
    listed(kCoffeeChannelId, "Coffee Corner", "Where the office meets for coffee.", 34, 5);
    listed(kBooksChannelId, "Book Club", "One book a month, talked over on Fridays.", 12, 6);

    DemoChat anonymous;
    anonymous.kind = ChatKind::Anonymous;
    anonymous.id = qint32(kAnonymousChatId);
    anonymous.viewers = everyone;
    anonymous.title = QStringLiteral("Idea Box");
    anonymous.guestIdentities = {kHeron, kLynx};
    anonymous.memberCount = qint32(anonymous.guestIdentities.size() + viewers.size());
    QList<qint64> identities = anonymous.guestIdentities;
    for (const Viewer& v : std::as_const(viewers))
        identities.append(v.anonymousId);
    fill(anonymous, 20, 5400, 3 * 3600, 4, [&identities](DemoMessage& m, quint32 n) {
        m.fromAnonymous = identities.at(int(n % identities.size()));
    });
    chats.append(anonymous);

    // Each account's own chat with the business.
    for (int i = 0; i < viewers.size(); ++i) {
        DemoChat shop;
        shop.userA = viewers.at(i).account.userId;
        shop.userB = kBakery;
        shop.viewers = {i};
        for (int k = 0; k < int(kBakeryTexts.size()); ++k) {
            DemoMessage message;
            message.id = k + 1;
            message.fromUser = kBakery;
            message.date = now - 3600 - (int(kBakeryTexts.size()) - 1 - k) * 86400;
            message.text = richText(QString::fromLatin1(kBakeryTexts.at(size_t(k))));
            shop.messages.append(message);
        }
        chats.append(shop);
    }
    addSavedMessages();
    // Each account's own chat with the bot, empty until it writes there.
    for (int i = 0; i < viewers.size(); ++i) {
        DemoChat bot;
        bot.userA = viewers.at(i).account.userId;
        bot.userB = kHelperBot;
        bot.viewers = {i};
        chats.append(bot);
    }
}

void DemoWorldState::gather(int members, qint32 now)
{
    if (branch || members <= 0 || !crowd.isEmpty() || viewers.isEmpty())
        return;
    // The group's full record, every member with its user, fits into one
    // packet of the length the configuration announces.
    members = qMin(members, kCrowdMax);
    QList<qint32> ids;
    for (int i = 0; i < members; ++i) {
        const qint32 id = kFirstCrowdUser + i;
        const QString first =
            QLatin1String(kCrowdFirstNames.at(size_t(i) % kCrowdFirstNames.size()));
        const QString last =
            QStringLiteral("%1 %2")
                .arg(QLatin1String(kCrowdLastNames.at(size_t(i / int(kCrowdFirstNames.size())) %
                                                      kCrowdLastNames.size())))
                .arg(i + 1);
        // One in nine is online, for the next five minutes to an hour.
        QSharedPointer<tl::TLUserStatus> status;
        if (i % 9 == 0)
            status = QSharedPointer<tl::TL_userStatusOnline>::create(
                TLint(now + kOnlineSeconds + (i / 9) % 3300));
        else
            status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now - 60 * (i % 500)));
        auto user = userRecord(id, organizationId, first, last, false,
                               QStringLiteral("crowd%1").arg(i + 1), status);
        // Nobody's contact.
        user->asUser()->link = QSharedPointer<tl::contacts::TL_link>::create(
            TLBool(false), TLBool(false), TLBool(false));
        crowdAt.insert(id, crowd.size());
        crowd.append(user);
        ids.append(id);
    }
    QList<int> everyone;
    for (int i = 0; i < viewers.size(); ++i)
        everyone.append(i);
    const qint32 first = viewers.first().account.userId;

    DemoChat group;
    group.kind = ChatKind::Group;
    group.id = kCrowdGroupId;
    group.viewers = everyone;
    group.title = QStringLiteral("Town Hall");
    group.createdAt = created;
    group.callToken = newMeetingToken();
    group.creator = first;
    group.democracy = false;
    for (const Viewer& v : std::as_const(viewers))
        group.members.append(v.account.userId);
    group.members.append(ids);
    for (int i = 0; i < members && i < 25 * 7; i += 7)
        group.admins.append(ids.at(i));
    Sequence sequence(21);
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        DemoMessage message;
        message.id = i + 1;
        message.date = now - 600 - (count - 1 - i) * 240;
        message.text = richText(sentence(sequence));
        message.fromUser = ids.at(int(sequence.next() % quint32(qMin(members, kCrowdVoices))));
        group.messages.append(message);
    }
    chats.append(group);

    DemoChat channel;
    channel.kind = ChatKind::Channel;
    channel.id = kCrowdChannelId;
    channel.viewers = everyone;
    channel.title = QStringLiteral("All Hands");
    channel.about = QStringLiteral("Announcements for everyone in the company.");
    channel.creator = first;
    channel.members = ids;
    channel.memberCount = qint32(viewers.size()) + members;
    for (int i = 3; i < members && i < 3 + 12 * 11; i += 11)
        channel.admins.append(ids.at(i));
    channel.createdAt = created;
    for (int i = 0; i < 1500; ++i) {
        DemoMessage message;
        message.id = i + 1;
        message.date = now - 1800 - (1500 - 1 - i) * 1800;
        message.text = richText(sentence(sequence));
        channel.messages.append(message);
    }
    chats.append(channel);
}

// The crowd joins every conference that runs: a wave at each step until
// kCrowdListeners of it are there, then a few leave and others come; two
// of them speak at a time (those who may), and in a moderated conference
// now and then some of those who may not ask for the word.
void DemoWorldState::crowdInConferences(quint32 tick)
{
    if (!bridge || crowd.isEmpty())
        return;
    const QStringList media = bridge->mediaLog();
    const qsizetype target = qMin<qsizetype>(crowd.size(), kCrowdListeners);
    for (const DemoChat& chat : std::as_const(chats)) {
        const qint64 callId = chat.conferenceId;
        if (chat.kind != ChatKind::Group || callId == 0 ||
            media.contains(QStringLiteral("destroyed %1").arg(callId)))
            continue;
        const QList<qint32> in = bridge->standIns(callId);
        QList<qint32> joining;
        const qsizetype wanted = in.size() < target
                                     ? qMin<qsizetype>(kCrowdWave, target - in.size())
                                     : qMin<qsizetype>(3, in.size());
        for (qsizetype tries = 0; joining.size() < wanted && tries < crowd.size(); ++tries) {
            const qint32 id = crowd.at(qsizetype(crowdCursor++ % quint32(crowd.size())))->id_.value;
            if (!in.contains(id) && !joining.contains(id))
                joining.append(id);
        }
        if (in.size() >= target)
            bridge->dropStandIns(callId, in.mid(0, joining.size()));
        // Their records as they are now: the crowd's own change later.
        QList<QSharedPointer<tl::TLUser>> records;
        for (qint32 id : std::as_const(joining)) {
            const auto* u = crowd.at(crowdAt.value(id))->asUser();
            records.append(QSharedPointer<tl::TL_user>::create(
                u->id_, u->organizationId_, u->firstName_, u->lastName_, u->username, u->accessHash,
                u->phone, u->email, u->photo, u->status, u->link, u->blocked_, u->accountType));
        }
        bridge->addListeners(callId, joining, records);
        if (in.isEmpty())
            continue;
        const auto at = [&in](quint32 k) { return in.at(qsizetype(k % quint32(in.size()))); };
        QList<qint32>& speaking = crowdSpeaking[callId];
        for (qint32 user : std::as_const(speaking))
            bridge->setStandInState(callId, user, false, false);
        speaking = {at(tick * 5u), at(tick * 5u + 17u)};
        for (qint32 user : std::as_const(speaking))
            bridge->setStandInState(callId, user, true, false);
        const bool moderated =
            chat.conferenceType && chat.conferenceType->asConferenceCallTypeModerated();
        // Of those without the word, now and then some ask for it.
        for (quint32 k = 0; moderated && tick % 4 == 0 && k < 5; ++k)
            bridge->setStandInState(callId, at(tick * 11u + k * 29u + 3u), false, true);
    }
}

void DemoWorldState::chatter()
{
    Response response;
    {
        QMutexLocker lock(&mutex);
        const int index = [this] {
            for (int i = 0; i < chats.size(); ++i) {
                if (chats.at(i).kind == ChatKind::Group && chats.at(i).id == kCrowdGroupId)
                    return i;
            }
            return -1;
        }();
        if (index < 0 || crowd.isEmpty())
            return;
        DemoChat& chat = chats[index];
        const quint32 tick = crowdTicks++;
        Sequence sequence(1000 + tick);
        const qint32 author =
            crowd.at(qsizetype(tick % quint32(qMin(crowd.size(), kCrowdVoices))))->id_.value;
        if (chat.members.contains(author)) {
            DemoMessage message;
            message.id = nextId(chat);
            message.fromUser = author;
            message.date = qint32(QDateTime::currentSecsSinceEpoch());
            message.unread = true;
            message.text = richText(sentence(sequence));
            chat.messages.append(message);
            spreadNew(chat, message, -1, TLlong(0), response);
        }
        crowdReads(chat, response);
        // Someone of the crowd comes online or goes offline.
        const qsizetype who = qsizetype((tick * 7919u) % quint32(crowd.size()));
        auto* user = crowd.at(who)->asUser();
        const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
        if (user->status && user->status->asUserStatusOnline())
            user->status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now));
        else
            user->status =
                QSharedPointer<tl::TL_userStatusOnline>::create(TLint(now + kOnlineSeconds));
        const auto update = QSharedPointer<up::TL_transientUpdateUserStatus>::create(
            TLint(organizationId), user->id_, user->status);
        for (int w = 0; w < viewers.size(); ++w) {
            for (const quint64 key : keysOf(w, false))
                response.pushes.append(
                    {updates->nextTransient(key, organizationId, update), 0, key});
        }
        crowdInConferences(tick);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            server->pushTo(push.keyId, push.body);
    }
}

void DemoWorldState::crowdReads(DemoChat& chat, Response& response)
{
    constexpr qsizetype kReadersAtOnce = 50;
    for (DemoMessage& message : chat.messages) {
        int author = -1;
        for (int w : std::as_const(chat.viewers)) {
            if (ownMessage(chat, message, w))
                author = w;
        }
        // The history the world made counts as read by everyone already.
        if (author < 0 || (!message.unread && message.readBy.isEmpty()))
            continue;
        // The crowd reads in its own order: those before have read.
        qsizetype next = 0;
        for (qint32 reader : std::as_const(message.readBy))
            next += crowdAt.contains(reader) ? 1 : 0;
        const qsizetype end = qMin<qsizetype>(crowd.size(), next + kReadersAtOnce);
        const qsizetype before = message.readBy.size();
        for (qsizetype at = next; at < end; ++at) {
            const qint32 reader = crowd.at(at)->id_.value;
            if (chat.members.contains(reader))
                message.readBy.append(reader);
        }
        if (message.readBy.size() == before || !message.unread)
            continue;
        message.unread = false;
        const qint32 maxId = message.id;
        push(
            {author}, -1,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateReadHistory>::create(
                    TLint(organizationId), peerOf(chat, w), TLint(maxId), TLint(0), TLint(seq));
            },
            response, false);
    }
}

int DemoWorldState::viewerOf(const ClientItem& item) const
{
    if (!item.inOrganization || item.organizationId != organizationId)
        return -1;
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.token == item.organizationToken)
            return i;
    }
    // An account that registered later: by the token issued to it then.
    const qint32 account = signIn->accountOfToken(organizationId, item.organizationToken);
    for (int i = 0; i < viewers.size(); ++i) {
        const DemoAccount& known = viewers.at(i).account;
        if (account != 0 && known.token.isEmpty() && known.accountId == account) {
            if (!joined.contains(account)) {
                joined.insert(account);
                joins.append({account, known.userId, item.organizationToken});
            }
            return i;
        }
    }
    return -1;
}

void DemoWorldState::tellJoined(qint32 organization, const Join& join, quint64 askerKey,
                                Response& response)
{
    tellAccount(
        join.accountId, askerKey,
        [&](qint32 seq) {
            return QSharedPointer<up::TL_accountUpdateJoinOrganization>::create(
                TLint(join.userId), TLint(organization),
                TLstring(std::string(join.token.constData(), size_t(join.token.size()))),
                TLint(seq));
        },
        response);
}

void DemoWorldState::tellMembers(qint32 accountId, Response& response)
{
    int joiner = -1;
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        const qint32 account = viewers.at(i).account.accountId;
        if (account == accountId)
            joiner = i;
        else if (signIn->registrationState(account, organizationId) == 3)
            to.append(i);
    }
    // An account new here, as a number that signed up: it joins as itself.
    if (joiner < 0 && signIn->registrationState(accountId, organizationId) == 3) {
        Viewer newcomer;
        newcomer.account.accountId = accountId;
        newcomer.account.userId = signIn->userOf(accountId, organizationId);
        const QPair<QString, QString> name = signIn->accountName(accountId);
        newcomer.account.firstName = name.first;
        newcomer.account.lastName = name.second;
        newcomer.account.phone = signIn->accountPhone(accountId);
        viewers.append(newcomer);
        joiner = int(viewers.size()) - 1;
    }
    if (joiner < 0)
        return;
    const qint32 userId = viewers.at(joiner).account.userId;
    push(
        to, joiner,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserJoined>::create(TLint(organizationId),
                                                                       TLint(userId), TLint(seq));
        },
        response, true);
}

void DemoWorldState::tellAccount(
    qint32 accountId, quint64 askerKey,
    const std::function<QSharedPointer<up::TLAccountUpdate>(qint32 seq)>& make, Response& response)
{
    for (Viewer& v : viewers) {
        if (v.account.accountId != accountId)
            continue;
        const qint32 seq = ++v.lastAccountSeq;
        const QSharedPointer<up::TLAccountUpdate> update = make(seq);
        v.accountLog.insert(seq, update);
        // The asking key with the answer, every other key of the account too.
        const QByteArray body = objectBytes(up::TL_accountUpdatesShort(update));
        response.pushes.append({body, 0, 0});
        for (const quint64 key : signIn->keysOf(accountId)) {
            if (key != askerKey)
                response.pushes.append({body, 0, key});
        }
    }
}

void DemoWorldState::tellDeclined(const SignInService::MembershipChange& change, Response& response)
{
    tellAccount(
        change.accountId, change.keyId,
        [&](qint32 seq) {
            return QSharedPointer<up::TL_accountUpdateInvitationDeclined>::create(
                TLint(change.organizationId), TLint(seq));
        },
        response);
}

void DemoWorldState::tellLeft(const SignInService::MembershipChange& change, Response& response)
{
    tellAccount(
        change.accountId, change.keyId,
        [&](qint32 seq) {
            return QSharedPointer<up::TL_accountUpdateLeaveOrganization>::create(
                TLint(change.organizationId), TLint(seq));
        },
        response);
}

QByteArray DemoWorldState::leaveRefusal(const ClientItem& item) const
{
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        return {};
    }
    const auto* leave = dynamic_cast<const tl::organization::TLPLeaveOrganization*>(request.data());
    const int viewer = viewerOf(item);
    if (!leave || leave->force.value || viewer < 0)
        return {};
    return creatorRefusal(viewers.at(viewer).account.userId);
}

QByteArray DemoWorldState::creatorRefusal(qint32 self) const
{
    bool group = false;
    bool channel = false;
    for (const DemoChat& chat : chats) {
        if (chat.creator == 0 || chat.creator != self)
            continue;
        if (chat.kind == ChatKind::Group)
            group = group || std::any_of(chat.members.cbegin(), chat.members.cend(),
                                         [self](qint32 member) { return member != self; });
        else if (chat.kind == ChatKind::Channel)
            channel = channel || chat.memberCount > 1 || chat.viewers.size() > 1;
    }
    if (group)
        return errorResponse(tl::TL_errorBadRequestChatNonEmpty()).body;
    if (channel)
        return errorResponse(tl::TL_errorBadRequestChannelNonEmpty()).body;
    return {};
}

Response DemoWorldState::deleteAccount(const tl::account::TLPDeleteAccount& request, quint64 keyId)
{
    const qint32 account = signIn->accountOf(keyId);
    if (account == 0)
        return errorResponse(tl::TL_errorUnauthorizedAccount());
    const int viewer = viewerOfKey(keyId);
    if (viewer >= 0 && !request.force.value) {
        const QByteArray refusal = creatorRefusal(viewers.at(viewer).account.userId);
        if (!refusal.isEmpty()) {
            Response response;
            response.error = true;
            response.body = refusal;
            return response;
        }
    }
    Response done = resultResponse(tl::auth::TL_logoutResponse());
    for (const quint64 key : signIn->keysOf(account)) {
        signIn->signOut(key);
        done.revokedKeys.append(key);
    }
    if (viewer >= 0)
        viewers[viewer].otherDeviceSignedIn = false;
    return done;
}

void DemoWorldState::forgetMember(qint32 accountId)
{
    for (Viewer& v : viewers) {
        if (v.account.accountId == accountId)
            v.account.token.clear();
    }
    joined.remove(accountId);
}

namespace {

// The categories of new communities: id, name and subcategories (id and
// name); the last one has none.
struct DemoCategory {
    qint64 id;
    const char* name;
    QList<QPair<qint64, const char*>> subcategories;
};

QList<DemoCategory> communityCategories()
{
    return {{1, "Education", {{11, "Schools"}, {12, "Universities"}}},
            {2, "Sports", {{21, "Football"}, {22, "Running"}}},
            {3, "Neighbourhood", {}}};
}

Response categoriesResponse()
{
    tl::categories::TL_getOrganizationCategoriesResponse answer;
    qint32 priority = 0;
    for (const DemoCategory& category : communityCategories()) {
        answer.categories.append(QSharedPointer<tl::categories::TL_organizationCategory>::create(
            TLlong(quint64(category.id)), TLint(priority++), TLstring(category.name)));
        if (category.subcategories.isEmpty())
            continue;
        Vector<tl::categories::TLOrganizationSubcategory> list;
        qint32 rank = 0;
        for (const auto& sub : category.subcategories)
            list.append(QSharedPointer<tl::categories::TL_organizationSubcategory>::create(
                TLlong(quint64(sub.first)), TLint(rank++), TLstring(sub.second)));
        answer.subcategories.insert(
            TLlong(quint64(category.id)),
            QSharedPointer<tl::categories::TL_organizationSubcategories>::create(list));
    }
    return resultResponse(answer);
}

}  // namespace

// A request for a new community is taken when it names a category and, for
// a category with subcategories, one of them; it waits for an approval that
// never comes here.
Response DemoWorldState::requestOrganization(
    const tl::organization::TLPRequestNewOrganization& request) const
{
    const auto* category =
        request.category ? request.category->asInputOrganizationCategory() : nullptr;
    const auto* sub =
        request.subcategory ? request.subcategory->asInputOrganizationSubcategory() : nullptr;
    for (const DemoCategory& known : communityCategories()) {
        if (!category || qint64(category->id.value) != known.id)
            continue;
        bool fits = known.subcategories.isEmpty() && !sub;
        for (const auto& entry : known.subcategories)
            fits = fits || (sub && qint64(sub->categoryId.value) == known.id &&
                            qint64(sub->id.value) == entry.first);
        if (fits)
            return resultResponse(tl::RVL_void());
    }
    return errorResponse(tl::TL_errorBadRequest());
}

Response DemoWorldState::searchOrganizations(
    const tl::organization::TLPSearchOrganizations& request, quint64 keyId) const
{
    namespace org = tl::organization;
    const qint32 account = signIn->accountOf(keyId);
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<QPair<qint32, QString>> found;
    for (const auto& entry : directory) {
        if (!query.isEmpty() && entry.second.contains(query, Qt::CaseInsensitive))
            found.append(entry);
    }
    const int offset = qMax(0, request.offset.value);
    const int limit = qMax(0, request.limit.value);
    tl::organization::TL_searchOrganizationsResponse answer;
    for (int i = offset; i < found.size() && i < offset + limit; ++i) {
        QSharedPointer<org::TLRegistrationState> registration;
        switch (account != 0 ? signIn->registrationState(account, found.at(i).first) : -1) {
            case 1:
                registration = QSharedPointer<org::TL_registrationStateRegistrationOpen>::create();
                break;
            case 2:
                registration =
                    QSharedPointer<org::TL_registrationStateRegistrationInvited>::create();
                break;
            case 3:
                registration = QSharedPointer<org::TL_registrationStateRegistered>::create();
                break;
            default:
                registration =
                    QSharedPointer<org::TL_registrationStateRegistrationNotAllowed>::create();
                break;
        }
        answer.organizations.append(QSharedPointer<tl::organization::TL_organization>::create(
            TLint(found.at(i).first),
            QSharedPointer<tl::TL_email>::create(TLstring(), TLBool(false)),
            TLstring(found.at(i).second), TLstring(), TLstring(),
            QSharedPointer<tl::TL_photoEmpty>::create(), registration,
            QSharedPointer<tl::categories::TL_organizationCategory>::create(TLlong(1), TLint(0),
                                                                            TLstring("C")),
            QSharedPointer<tl::categories::TL_organizationSubcategoryEmpty>::create(),
            TLBool(false)));
    }
    answer.moreAvailable = TLBool(offset + limit < found.size());
    return resultResponse(answer);
}

int DemoWorldState::viewerOfKey(quint64 keyId) const
{
    const qint32 account = signIn->accountOf(keyId);
    for (int i = 0; i < viewers.size(); ++i) {
        if (account != 0 && viewers.at(i).account.accountId == account)
            return i;
    }
    return -1;
}

int DemoWorldState::chatOf(const tl::TLInputPeer* peer, int viewer) const
{
    if (!peer)
        return -1;
    const qint32 self = viewers.at(viewer).account.userId;
    for (int i = 0; i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (!chat.viewers.contains(viewer))
            continue;
        bool match = false;
        switch (chat.kind) {
            case ChatKind::Direct:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerUser())
                    match = (chat.userA == self && chat.userB == p->userId.value) ||
                            (chat.userB == self && chat.userA == p->userId.value);
                break;
            case ChatKind::Group:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerChat())
                    match = p->chatId.value == chat.id;
                break;
            case ChatKind::Channel:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerChannel())
                    match = p->channelId.value == chat.id;
                break;
            case ChatKind::Anonymous:
                if (const auto* p = const_cast<tl::TLInputPeer*>(peer)->asInputPeerAnonymousChat())
                    match = qint64(p->anonChatId.value) == chat.id;
                break;
            case ChatKind::Bookmarks:
                match = const_cast<tl::TLInputPeer*>(peer)->asInputPeerBookmarks() != nullptr;
                break;
        }
        if (match)
            return i;
    }
    return -1;
}

int DemoWorldState::chatToWrite(const tl::TLInputPeer* peer, int viewer)
{
    const int index = chatOf(peer, viewer);
    const auto* user = peer ? const_cast<tl::TLInputPeer*>(peer)->asInputPeerUser() : nullptr;
    const qint32 self = viewers.at(viewer).account.userId;
    if (index >= 0 || !user || user->userId.value == self || !knownUser(user->userId.value))
        return index;
    DemoChat direct;
    direct.userA = self;
    direct.userB = user->userId.value;
    direct.viewers = {viewer};
    // Another account sees it too once it is registered here.
    for (int i = 0; i < viewers.size(); ++i) {
        const DemoAccount& other = viewers.at(i).account;
        if (other.userId == direct.userB &&
            (!other.token.isEmpty() ||
             signIn->registrationState(other.accountId, organizationId) == 3))
            direct.viewers.append(i);
    }
    chats.append(direct);
    return int(chats.size()) - 1;
}

QSharedPointer<tl::TLPeer> DemoWorldState::peerOf(const DemoChat& chat, int viewer) const
{
    switch (chat.kind) {
        case ChatKind::Direct: {
            const qint32 self = viewers.at(viewer).account.userId;
            return QSharedPointer<tl::TL_peerUser>::create(chat.userA == self ? chat.userB
                                                                              : chat.userA);
        }
        case ChatKind::Group:
            return QSharedPointer<tl::TL_peerChat>::create(chat.id);
        case ChatKind::Channel:
            return QSharedPointer<tl::TL_peerChannel>::create(chat.id);
        case ChatKind::Bookmarks:
            return QSharedPointer<tl::TL_peerBookmarks>::create();
        case ChatKind::Anonymous:
            break;
    }
    return QSharedPointer<tl::TL_peerAnonymousChat>::create(TLlong(quint64(chat.id)));
}

QSharedPointer<tl::TLMessage> DemoWorldState::view(const DemoChat& chat, const DemoMessage& message,
                                                   int viewer) const
{
    const QSharedPointer<tl::TLSenderId> from = senderOf(chat, message);
    // A direct message is addressed to the other user: the recipient finds
    // the chat by the sender. A service line (a call's) names the other side
    // as each viewer sees it, the peer its call is known by.
    qint32 other = message.fromUser == chat.userA ? chat.userB : chat.userA;
    if (message.action && viewer >= 0 && viewer < viewers.size()) {
        const qint32 self = viewers.at(viewer).account.userId;
        if (self == chat.userA || self == chat.userB)
            other = self == chat.userA ? chat.userB : chat.userA;
    }
    const QSharedPointer<tl::TLPeer> to =
        chat.kind == ChatKind::Direct
            ? QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerUser>::create(other))
            : peerOf(chat, viewer);
    const bool outgoing = ownMessage(chat, message, viewer);
    const auto media = message.media ? message.media
                                     : QSharedPointer<tl::TLMessageMedia>(
                                           QSharedPointer<tl::TL_messageMediaEmpty>::create());
    const auto reactions = reactionsOf(message, viewer);
    // Unread until a reader of the chat reads it, for its sender too.
    const TLBool unread(message.unread);
    if (message.action) {
        const bool member =
            chat.kind == ChatKind::Anonymous && viewer >= 0 && viewer < viewers.size();
        const QSharedPointer<tl::TLMessageAction> action =
            member ? anonymousActionFor(message.action, identityIn(chat, viewer)) : message.action;
        return QSharedPointer<tl::TL_messageService>::create(
            unread, TLBool(outgoing), TLint(message.id), from, to, TLint(message.date), action);
    }
    if (message.forwardedFrom)
        return QSharedPointer<tl::TL_messageForwarded>::create(
            unread, TLBool(outgoing), TLint(message.id), message.forwardedFrom,
            TLint(message.forwardedDate), from, to, TLint(message.date), message.text, media,
            reactions);
    if (message.replyTo != 0)
        return QSharedPointer<tl::TL_messageReply>::create(
            unread, TLBool(outgoing), TLBool(message.edited), TLint(message.id),
            TLint(message.replyTo), from, to, TLint(message.date), message.text, media, TLint(0),
            reactions);
    return QSharedPointer<tl::TL_message>::create(
        unread, TLBool(outgoing), TLBool(message.edited), TLBool(chat.kind == ChatKind::Channel),
        TLint(message.id), from, to, TLint(message.date), message.text, media, TLint(0), reactions);
}

QSharedPointer<tl::TLSenderId> DemoWorldState::senderOf(const DemoChat& chat,
                                                        const DemoMessage& message) const
{
    switch (chat.kind) {
        case ChatKind::Channel:
            if (message.signedPost)
                return QSharedPointer<tl::TL_senderIdChannelSigned>::create(
                    TLint(chat.id),
                    QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                        QSharedPointer<tl::TL_corvantoUserId>::create(TLint(message.fromUser))));
            return QSharedPointer<tl::TL_senderIdChannel>::create(chat.id);
        case ChatKind::Anonymous:
            return QSharedPointer<tl::TL_senderIdAnonymousUser>::create(
                TLlong(quint64(message.fromAnonymous)));
        case ChatKind::Direct:
        case ChatKind::Group:
        case ChatKind::Bookmarks:
            break;
    }
    return userSender(message.fromUser);
}

const DemoMessage* DemoWorldState::find(const DemoChat& chat, qint32 id)
{
    for (const DemoMessage& message : chat.messages) {
        if (message.id == id)
            return &message;
    }
    return nullptr;
}

DemoMessage* DemoWorldState::shownTo(DemoChat& chat, qint32 id, int viewer)
{
    DemoMessage* message = const_cast<DemoMessage*>(find(chat, id));
    return message && !message->hiddenFor.contains(viewer) ? message : nullptr;
}

QSharedPointer<tl::TL_mentionedUserEntities> DemoWorldState::mentioned(int viewer) const
{
    auto out = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer)
            out->users.append(accountUser(i, viewer));
    }
    for (const auto& user : others)
        out->users.append(seenBy(user, viewer));
    for (qsizetype i = 0; i < crowd.size() && i < kCrowdVoices; ++i)
        out->users.append(crowd.at(i));
    out->users.append(botRecord(viewer));
    // The directory's channels whether joined or not.
    for (const DemoChat& chat : chats) {
        const bool in = chat.viewers.contains(viewer);
        if (chat.kind == ChatKind::Group && (in || chat.removedAt.contains(viewer)))
            out->chats.append(chatRecord(chat, viewer));
        if (chat.kind == ChatKind::Channel && (in || chat.listed))
            out->channels.append(channelRecord(chat, viewer));
        if (chat.kind == ChatKind::Anonymous && in)
            out->anonChats.append(anonymousRecord(chat, viewer));
    }
    const auto regular = QSharedPointer<tl::TL_accountTypeRegular>::create();
    out->anonUsers.append(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(quint64(kHeron)), TLstring("Quiet Heron"), regular));
    out->anonUsers.append(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
        TLlong(quint64(kLynx)), TLstring("Red Lynx"), regular));
    for (int i = 0; i < viewers.size(); ++i) {
        const Viewer& v = viewers.at(i);
        const TLlong id(quint64(v.anonymousId));
        const TLstring name(v.account.anonymousName);
        if (i == viewer)
            out->anonUsers.append(
                QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(id, name));
        else
            out->anonUsers.append(
                QSharedPointer<tl::anonymous::TL_anonymousUser>::create(id, name, regular));
    }
    // The identities taken in the anonymous groups made here.
    for (const DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Anonymous || !chat.viewers.contains(viewer))
            continue;
        for (auto it = chat.identities.cbegin(); it != chat.identities.cend(); ++it) {
            const TLlong id(quint64(it.value()));
            const TLstring name(chat.identityNames.value(it.value()));
            if (it.key() == viewer)
                out->anonUsers.append(
                    QSharedPointer<tl::anonymous::TL_anonymousUserSelf>::create(id, name));
            else
                out->anonUsers.append(
                    QSharedPointer<tl::anonymous::TL_anonymousUser>::create(id, name, regular));
        }
    }
    return out;
}

QSharedPointer<tl::TLChannel> DemoWorldState::channelRecord(const DemoChat& chat, int viewer) const
{
    QSharedPointer<tl::TLRole> role;
    const qint32 self = viewers.at(viewer).account.userId;
    if (chat.creator != 0 && chat.creator == self)
        role = QSharedPointer<tl::TL_roleCreator>::create();
    else if (chat.viewers.contains(viewer) && chat.admins.contains(self))
        role = QSharedPointer<tl::TL_roleAdmin>::create();
    else if (chat.viewers.contains(viewer))
        role = QSharedPointer<tl::TL_roleRegular>::create();
    else
        role = QSharedPointer<tl::TL_roleOutsider>::create();
    return QSharedPointer<tl::TL_channel>::create(
        TLint(chat.id), TLstring(chat.title), TLstring(chat.alias), role, TLBool(chat.signatures),
        TLBool(false), TLBool(chat.restricted), TLlong(7), TLint(0),
        chat.photo ? chat.photo
                   : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
        TLint(chat.memberCount), TLint(chat.version), TLstring(chat.about), TLint(chat.createdAt),
        TLBool(chat.listed), TLBool(false), TLBool(false), TLint(0), TLint(0),
        tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>());
}

// An anonymous group as one of its members sees it: its owner holds the
// creator's role.
QSharedPointer<tl::anonymous::TLAnonymousChat> DemoWorldState::anonymousRecord(const DemoChat& chat,
                                                                               int viewer) const
{
    if (chat.deleted)
        return QSharedPointer<tl::anonymous::TL_anonymousChatEmpty>::create(
            TLlong(quint64(chat.id)));
    QSharedPointer<tl::TLRole> role;
    const bool member = chat.viewers.contains(viewer);
    if (!member)
        role = QSharedPointer<tl::TL_roleOutsider>::create();
    else if (chat.ownerIdentity != 0 && identityIn(chat, viewer) == chat.ownerIdentity)
        role = QSharedPointer<tl::TL_roleCreator>::create();
    else
        role = QSharedPointer<tl::TL_roleRegular>::create();
    const auto photo = QSharedPointer<tl::TL_photoEmpty>::create();
    const auto state = anonymousState(chat.suspended);
    const auto policy = QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create();
    const tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>> metaData;
    if (!chat.alias.isEmpty())
        return QSharedPointer<tl::anonymous::TL_anonymousChatGroupPublic>::create(
            TLlong(quint64(chat.id)), TLstring(chat.title), photo, role, state,
            TLint(chat.memberCount), TLint(chat.version), TLstring(chat.alias), policy,
            TLstring(""), metaData);
    return QSharedPointer<tl::anonymous::TL_anonymousChatGroupPrivate>::create(
        TLlong(quint64(chat.id)), TLstring(chat.title), photo, role, state, TLint(chat.memberCount),
        TLint(chat.version), TLstring(member ? chat.anonymousToken : QString()), policy,
        TLBool(!chat.anonymousToken.isEmpty()), TLstring(""), metaData);
}

qint64 DemoWorldState::identityIn(const DemoChat& chat, int viewer) const
{
    return chat.identities.value(viewer, viewers.at(viewer).anonymousId);
}

qint32 DemoWorldState::unreadIn(const DemoChat& chat, int viewer) const
{
    qint32 unread = 0;
    const qint32 upTo = readableUpTo(chat, viewer);
    for (const DemoMessage& message : chat.messages)
        unread += message.unread && message.id <= upTo && !message.hiddenFor.contains(viewer) &&
                  !ownMessage(chat, message, viewer);
    return unread;
}

// The viewer's stream position and the unread messages of its listed chats
// by kind.
QSharedPointer<up::TL_userState> DemoWorldState::state(int viewer) const
{
    qint32 dialogs = 0;
    qint32 groups = 0;
    qint32 anonymous = 0;
    qint32 channels = 0;
    for (const DemoChat& chat : chats) {
        if (!chat.viewers.contains(viewer) && !chat.removedAt.contains(viewer))
            continue;
        const qint32 unread = unreadIn(chat, viewer);
        switch (chat.kind) {
            case ChatKind::Direct:
                dialogs += unread;
                break;
            case ChatKind::Group:
                groups += unread;
                break;
            case ChatKind::Anonymous:
                anonymous += unread;
                break;
            case ChatKind::Channel:
                channels += unread;
                break;
            case ChatKind::Bookmarks:
                break;
        }
    }
    return QSharedPointer<up::TL_userState>::create(TLint(viewers.at(viewer).lastSeq),
                                                    TLint(dialogs), TLint(groups), TLint(anonymous),
                                                    TLint(channels), TLint(0), TLint(0));
}

QSharedPointer<tl::TLUser> DemoWorldState::accountUser(int index, int seer) const
{
    const Viewer& v = viewers.at(index);
    QSharedPointer<tl::TLUser> record = userRecord(
        v.account.userId, organizationId, v.account.firstName, v.account.lastName,
        signIn->businessInfo(v.account.accountId) != nullptr, v.alias, statusSeen(index, seer));
    if (v.photo)
        record.staticCast<tl::TL_user>()->photo = v.photo;
    // Its number shows to the accounts it keeps in its contacts.
    if (index != seer && !v.removedContacts.contains(viewers.at(seer).account.userId))
        record.staticCast<tl::TL_user>()->phone = TLstring(v.account.phone);
    return seenBy(record, seer);
}

QSharedPointer<tl::TLUser> DemoWorldState::seenBy(const QSharedPointer<tl::TLUser>& user,
                                                  int seer) const
{
    const auto* u = user ? user->asUser() : nullptr;
    if (!u)
        return user;
    const Viewer& v = viewers.at(seer);
    const qint32 id = u->id_.value;
    TLstring first = u->firstName_;
    TLstring last = u->lastName_;
    if (const auto name = v.contactNames.constFind(id); name != v.contactNames.cend()) {
        first = TLstring(name->first);
        last = TLstring(name->second);
    }
    // Only an account can take the seer out of its contacts.
    bool foreign = true;
    for (const Viewer& other : viewers) {
        if (other.account.userId == id)
            foreign = !other.removedContacts.contains(v.account.userId);
    }
    return QSharedPointer<tl::TL_user>::create(
        u->id_, u->organizationId_, first, last, u->username, u->accessHash, u->phone, u->email,
        u->photo, u->status,
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(!v.removedContacts.contains(id)),
                                                      TLBool(foreign), TLBool(false)),
        TLBool(v.blocked.contains(id)), u->accountType);
}

QSharedPointer<tl::TLUser> DemoWorldState::userById(qint32 userId, int seer) const
{
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.userId == userId)
            return accountUser(i, seer);
    }
    for (const auto& other : others) {
        if (other->id_.value == userId)
            return seenBy(other, seer);
    }
    if (const auto at = crowdAt.constFind(userId); at != crowdAt.cend())
        return crowd.at(*at);
    return {};
}

QSharedPointer<tl::TLUser> DemoWorldState::botRecord(int viewer) const
{
    Vector<tl::bot::TLCommand> commands;
    for (const BotCommand& command : kBotCommands)
        commands.append(QSharedPointer<tl::bot::TL_command>::create(
            TLstring(QLatin1String(command.command)),
            TLstring(QLatin1String(command.description))));
    QSharedPointer<tl::bot::TLBotState> state;
    if (viewers.at(viewer).botStarted)
        state = QSharedPointer<tl::bot::TL_botStateStarted>::create();
    else
        state = QSharedPointer<tl::bot::TL_botStateStopped>::create();
    return QSharedPointer<tl::TL_userBot>::create(
        TLint(kHelperBot), TLint(organizationId), TLlong(quint64(kHelperBot) * 1000 + 1),
        TLstring(kHelperBotAlias), TLstring("Office"), TLstring("Helper"),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::bot::TL_botInfo>::create(
            TLstring("Answers a few questions about the office."),
            TLstring("Send /help to see what I can do."), commands),
        state, TLBool(false));
}

// The bot when its alias or its name holds the query, a page of it.
Response DemoWorldState::searchBots(const tl::bot::TLPSearchBots& request, int viewer) const
{
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<QSharedPointer<tl::TLUser>> hits;
    if (!query.isEmpty() &&
        QStringLiteral("HelperBot Office Helper").contains(query, Qt::CaseInsensitive))
        hits.append(botRecord(viewer));
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::TLUser> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(hits.at(i));
    return resultResponse(tl::bot::TL_searchBotsResponse(page, TLint(qint32(hits.size()))));
}

// The viewer starts or stops the bot for itself; a change comes back in its
// own stream.
Response DemoWorldState::setBotStarted(qint32 botId, bool started, int viewer)
{
    if (botId != kHelperBot)
        return errorResponse(tl::TL_errorBadRequest());
    Response response = resultResponse(tl::RVL_void());
    Viewer& v = viewers[viewer];
    if (v.botStarted == started)
        return response;
    v.botStarted = started;
    push(
        {viewer}, viewer,
        [&](int, qint32 seq) -> QSharedPointer<up::TLUserUpdate> {
            if (started)
                return QSharedPointer<up::TL_userUpdateBotStarted>::create(
                    TLint(organizationId), TLint(seq), TLint(kHelperBot));
            return QSharedPointer<up::TL_userUpdateBotStopped>::create(
                TLint(organizationId), TLint(seq), TLint(kHelperBot));
        },
        response, false);
    return response;
}

Response DemoWorldState::reportSpam(const tl::abuse::TLPReportSpam& request, int viewer)
{
    const qint32 userId = request.userId.value;
    if (userId == viewers.at(viewer).account.userId || !userById(userId, viewer))
        return errorResponse(tl::TL_errorNotFound());
    return resultResponse(tl::abuse::TL_reportSpamResponse(TLlong(quint64(nextSpamTicket++))));
}

void DemoWorldState::botAnswers(DemoChat& chat, const DemoMessage& asked, int viewer,
                                Response& response)
{
    const QString text = QString::fromStdString(asked.text->text.cdata(TLstring::kTypeId)->value);
    OddAnswer odd;
    if (oddAnswer(text, &odd)) {
        botSays(chat, odd.text, viewer, response, odd.media, asked.date);
        return;
    }
    const BotCommand* command = botCommand(text);
    botSays(chat, botAnswer(text), viewer, response,
            command ? botMedia(command->media) : QSharedPointer<tl::TLMessageMedia>(), asked.date);
}

void DemoWorldState::botSays(DemoChat& chat, const QString& text, int viewer, Response& response,
                             const QSharedPointer<tl::TLMessageMedia>& media, qint32 date)
{
    DemoMessage answer;
    answer.id = nextId(chat);
    answer.fromUser = kHelperBot;
    answer.date = date;
    answer.unread = true;
    answer.text = richText(text);
    answer.media = media;
    chat.messages.append(answer);
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateNewMessage>::create(
                TLint(organizationId), view(chat, answer, w), TLlong(0), TLint(seq));
        },
        response);
}

const DemoMessage* DemoWorldState::botMessage(const tl::TLInputPeer* peer, qint32 senderId,
                                              qint32 messageId, quint32 mediaKind, int viewer,
                                              DemoChat** chat, Response* refused)
{
    const int index = chatOf(peer, viewer);
    if (index < 0) {
        *refused = errorResponse(tl::TL_errorBadRequest());
        return nullptr;
    }
    DemoChat& found = chats[index];
    const DemoMessage* message = shownTo(found, messageId, viewer);
    if (!message || message->action || message->fromUser != kHelperBot || senderId != kHelperBot) {
        *refused = errorResponse(tl::TL_errorNotFoundMessage());
        return nullptr;
    }
    if (!message->media || message->media->typeId() != mediaKind) {
        if (mediaKind == tl::TL_messageMediaKeyboard::kTypeId)
            *refused = errorResponse(tl::TL_errorNotFoundButton());
        else
            *refused = errorResponse(tl::TL_errorNotFoundChoice());
        return nullptr;
    }
    *chat = &found;
    return message;
}

void DemoWorldState::resultToClicker(int viewer,
                                     const QSharedPointer<up::TLTransientUpdate>& result,
                                     Response& response)
{
    // The clicking session's key when it asks, else the account's newest.
    const qint32 account = viewers.at(viewer).account.accountId;
    const quint64 key = signIn->accountOf(asker) == account ? asker : signIn->keyOf(account);
    if (key != 0)
        response.pushes.append({updates->nextTransient(key, organizationId, result), 0, key});
}

Response DemoWorldState::clickButton(const tl::ui::TLPClickButton& request, int viewer)
{
    DemoChat* chat = nullptr;
    Response refused;
    if (!botMessage(request.peer.data(), request.senderId.value, request.messageId.value,
                    tl::TL_messageMediaKeyboard::kTypeId, viewer, &chat, &refused))
        return refused;
    if (!viewers.at(viewer).botStarted)
        return errorResponse(tl::TL_errorForbiddenBotNotStarted());
    const BotButton* pressed = nullptr;
    for (const auto& row : kDrinkButtons) {
        for (const BotButton& button : row) {
            if (button.label && button.id == request.buttonId.value)
                pressed = &button;
        }
    }
    if (!pressed)
        return errorResponse(tl::TL_errorNotFoundButton());
    Response response = resultResponse(tl::RVL_void());
    resultToClicker(viewer,
                    QSharedPointer<up::TL_transientUpdateButtonClickResult>::create(
                        TLint(organizationId), peerOf(*chat, viewer), request.messageId,
                        request.buttonId, request.randomId,
                        TLstring(QStringLiteral("%1 ordered").arg(QLatin1String(pressed->label)))),
                    response);
    botSays(*chat, QLatin1String(pressed->reply), viewer, response);
    return response;
}

Response DemoWorldState::submitChoice(const tl::ui::TLPSubmitChoice& request, int viewer)
{
    DemoChat* chat = nullptr;
    Response refused;
    if (!botMessage(request.peer.data(), request.senderId.value, request.messageId.value,
                    tl::TL_messageMediaMultiChoice::kTypeId, viewer, &chat, &refused))
        return refused;
    if (!viewers.at(viewer).botStarted)
        return errorResponse(tl::TL_errorForbiddenBotNotStarted());
    QStringList chosen;
    for (const TLstring& id : request.itemIds) {
        const QString text = QString::fromStdString(id.cdata(TLstring::kTypeId)->value);
        const auto item = std::find_if(kVoteItems.cbegin(), kVoteItems.cend(), [&](const auto& i) {
            return text == QLatin1String(i.first);
        });
        if (item == kVoteItems.cend())
            return errorResponse(tl::TL_errorNotFoundChoiceItem());
        const QString title = QLatin1String(item->second);
        if (!chosen.contains(title))
            chosen.append(title);
    }
    Response response = resultResponse(tl::RVL_void());
    resultToClicker(viewer,
                    QSharedPointer<up::TL_transientUpdateChoiceSubmitResult>::create(
                        TLint(organizationId), peerOf(*chat, viewer), request.messageId,
                        request.randomId, TLstring(QStringLiteral("Vote counted"))),
                    response);
    botSays(*chat,
            chosen.isEmpty()
                ? QStringLiteral("You voted for nothing this time.")
                : QStringLiteral("You voted for: %1.").arg(chosen.join(QStringLiteral(", "))),
            viewer, response);
    return response;
}

// A new name for a user the viewer knows, the viewer's own: it comes back in
// its stream and names the user in its records from now on.
Response DemoWorldState::editContact(const tl::contacts::TLPEditContact& request, int viewer)
{
    Viewer& v = viewers[viewer];
    const qint32 userId = request.userId.value;
    if (!knownUser(userId) || userId == v.account.userId)
        return errorResponse(tl::TL_errorBadRequest());
    const QString first =
        QString::fromStdString(request.firstName.cdata(TLstring::kTypeId)->value).trimmed();
    const QString last =
        QString::fromStdString(request.lastName.cdata(TLstring::kTypeId)->value).trimmed();
    // A name needs its first part, as the own profile's does.
    if (first.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    v.contactNames.insert(userId, {first, last});
    return ownSetting(
        [&](qint32 seq) {
            return QSharedPointer<up::TL_userUpdateEditContact>::create(
                TLint(organizationId), TLint(userId), TLstring(first), TLstring(last), TLint(seq));
        },
        viewer);
}

// The users leave the viewer's contacts: each change of link comes back in
// its stream with the user's record (under its own name again); a user the
// viewer had renamed then gets its own name back there too. An account
// taken out sees the viewer no longer has it.
Response DemoWorldState::deleteContacts(const tl::contacts::TLPDeleteContacts& request, int viewer)
{
    const QList<qint32> named = idsOf(request.userIds);
    for (qint32 userId : named) {
        if (!knownUser(userId) || userId == viewers.at(viewer).account.userId)
            return errorResponse(tl::TL_errorBadRequest());
    }
    Response response = resultResponse(tl::RVL_void());
    for (qint32 userId : named) {
        Viewer& v = viewers[viewer];
        if (v.removedContacts.contains(userId))
            continue;
        v.removedContacts.append(userId);
        const bool renamed = v.contactNames.remove(userId) > 0;
        pushContactLink(viewer, userId, response);
        pushStatusToUser(viewer, userId, response);
        const QSharedPointer<tl::TLUser> record = userById(userId, viewer);
        const auto* own = record ? record->asUser() : nullptr;
        if (renamed && own)
            pushContactName(viewer, userId, own->firstName_, own->lastName_, response);
    }
    return response;
}

void DemoWorldState::pushContactName(int viewer, qint32 userId, const TLstring& first,
                                     const TLstring& last, Response& response)
{
    push(
        {viewer}, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateEditContact>::create(
                TLint(organizationId), TLint(userId), first, last, TLint(seq));
        },
        response, false);
}

void DemoWorldState::pushContactLink(int viewer, qint32 userId, Response& response)
{
    QList<int> to = {viewer};
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.userId == userId)
            to.append(i);
    }
    const qint32 own = viewers.at(viewer).account.userId;
    push(
        to, viewer,
        [&](int w, qint32 seq) {
            const qint32 about = w == viewer ? userId : own;
            const auto record = userById(about, w);
            return QSharedPointer<up::TL_userUpdateContactLink>::create(
                TLint(organizationId), TLint(about), record->asUser()->link, TLint(seq));
        },
        response, true);
    // The viewer's number shows to the accounts it keeps in its contacts:
    // the account taken out or added sees it go or come back.
    to.removeAll(viewer);
    push(
        to, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserPhone>::create(
                TLint(organizationId), TLint(own), accountUser(viewer, w)->asUser()->phone,
                TLint(seq));
        },
        response, false);
}

// A user comes back into the viewer's contacts, under the names given when
// there are any (a first name at least); the change of link reaches the viewer and the account
// added the same way as a removal, and new names come back to the viewer
// as by editContact.
Response DemoWorldState::addContact(const tl::contacts::TLPAddContact& request, int viewer)
{
    const qint32 userId = request.userId.value;
    if (!knownUser(userId) || userId == viewers.at(viewer).account.userId)
        return errorResponse(tl::TL_errorBadRequest());
    const QString first =
        QString::fromStdString(request.firstName.cdata(TLstring::kTypeId)->value).trimmed();
    const QString last =
        QString::fromStdString(request.lastName.cdata(TLstring::kTypeId)->value).trimmed();
    Viewer& v = viewers[viewer];
    const QPair<QString, QString> names{first, last};
    const bool renamed = !first.isEmpty() && v.contactNames.value(userId) != names;
    if (renamed)
        v.contactNames.insert(userId, names);
    Response response = resultResponse(tl::RVL_void());
    if (v.removedContacts.removeAll(userId)) {
        pushContactLink(viewer, userId, response);
        pushStatusToUser(viewer, userId, response);
    }
    if (renamed)
        pushContactName(viewer, userId, TLstring(first), TLstring(last), response);
    return response;
}

// Contacts imported by number: an account's number (its digits) or another
// user's names that user, who comes back into the viewer's contacts as by
// addContact. Nobody outside the organisation uses the service, so other
// numbers import nobody.
Response DemoWorldState::importContacts(const tl::contacts::TLPImportContacts& request, int viewer)
{
    const auto digits = [](const QString& phone) {
        QString out;
        for (const QChar c : phone) {
            if (c.isDigit())
                out.append(c);
        }
        return out;
    };
    const qint32 self = viewers.at(viewer).account.userId;
    const auto userOfNumber = [&](const QString& wanted) -> qint32 {
        if (wanted.isEmpty())
            return 0;
        for (const Viewer& v : viewers) {
            if (digits(v.account.phone) == wanted)
                return v.account.userId;
        }
        for (const auto& other : others) {
            const auto* user = other->asUser();
            if (user && digits(QString::fromStdString(
                            user->phone.cdata(TLstring::kTypeId)->value)) == wanted)
                return user->id_.value;
        }
        return 0;
    };
    auto answer = QSharedPointer<tl::contacts::TL_importedContacts>::create();
    QList<qint32> added;
    Response response;
    for (const auto& item : request.contacts) {
        const auto* contact = item ? item->asInputContact() : nullptr;
        if (!contact)
            continue;
        const qint32 userId = userOfNumber(
            digits(QString::fromStdString(contact->phone.cdata(TLstring::kTypeId)->value)));
        if (userId == 0 || userId == self || added.contains(userId))
            continue;
        added.append(userId);
        const QString first =
            QString::fromStdString(contact->firstName.cdata(TLstring::kTypeId)->value).trimmed();
        const QString last =
            QString::fromStdString(contact->lastName.cdata(TLstring::kTypeId)->value).trimmed();
        Viewer& v = viewers[viewer];
        if (!first.isEmpty())
            v.contactNames.insert(userId, {first, last});
        if (v.removedContacts.removeAll(userId)) {
            pushContactLink(viewer, userId, response);
            pushStatusToUser(viewer, userId, response);
        }
        answer->imported.append(QSharedPointer<tl::contacts::TL_importedContact>::create(
            TLint(userId), contact->clientId));
        answer->users.append(userById(userId, viewer));
    }
    Response result = resultResponse(*answer);
    result.pushes = response.pushes;
    return result;
}

// The exact presence when the owner's last-seen rule lets the seer see it
// (every account is in the others' contacts until taken out; the rule's
// exceptions turn it round for the users they name), otherwise only that it
// was seen recently: every presence of a run is. A user the owner blocked
// sees none.
QSharedPointer<tl::TLUserStatus> DemoWorldState::statusSeen(int owner, int seer) const
{
    const Viewer& v = viewers.at(owner);
    const qint32 seerId = viewers.at(seer).account.userId;
    if (!v.status || v.blocked.contains(seerId))
        return {};
    bool exact = true;
    if (const auto& rule = v.statusPrivacy) {
        const bool excepted = idsOf(rule->except).contains(seerId);
        exact = rule->asUserStatusPrivacyForNobody() ? excepted : !excepted;
        if (rule->asUserStatusPrivacyForContacts() && v.removedContacts.contains(seerId))
            exact = false;
    }
    if (exact)
        return v.status;
    return QSharedPointer<tl::TL_userStatusRecently>::create();
}

void DemoWorldState::pushStatus(int owner, int seer, Response& response) const
{
    pushStatusOf(owner, seer, statusSeen(owner, seer), response);
}

// The owner's contacts changed: under a contacts rule the user's accounts
// get the presence they may see now.
void DemoWorldState::pushStatusToUser(int owner, qint32 userId, Response& response) const
{
    const auto& rule = viewers.at(owner).statusPrivacy;
    if (!rule || !rule->asUserStatusPrivacyForContacts())
        return;
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != owner && viewers.at(i).account.userId == userId)
            pushStatus(owner, i, response);
    }
}

void DemoWorldState::pushStatusOf(int owner, int seer,
                                  const QSharedPointer<tl::TLUserStatus>& status,
                                  Response& response) const
{
    if (!status)
        return;
    const auto update = QSharedPointer<up::TL_transientUpdateUserStatus>::create(
        TLint(organizationId), TLint(viewers.at(owner).account.userId), status);
    for (const quint64 key : keysOf(seer, false))
        response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
}

bool DemoWorldState::blockedBy(qint32 owner, qint32 user) const
{
    for (const Viewer& v : viewers) {
        if (v.account.userId == owner && v.blocked.contains(user))
            return true;
    }
    return false;
}

bool DemoWorldState::knownUser(qint32 userId) const
{
    if (crowdAt.contains(userId))
        return true;
    for (const Viewer& v : viewers) {
        if (v.account.userId == userId)
            return true;
    }
    for (const auto& user : others) {
        if (user->id_.value == userId)
            return true;
    }
    return false;
}

// A group as one of its members sees it: its creator holds the creator's
// role, and only members get its call token; others are outsiders, who get
// its join link only after looking it up themselves.
QSharedPointer<tl::TLChat> DemoWorldState::chatRecord(const DemoChat& chat, int viewer) const
{
    QSharedPointer<tl::TLRole> role;
    const qint32 self = viewers.at(viewer).account.userId;
    if (chat.creator != 0 && chat.creator == self)
        role = QSharedPointer<tl::TL_roleCreator>::create();
    else if (chat.admins.contains(self))
        role = QSharedPointer<tl::TL_roleAdmin>::create();
    else if (chat.members.contains(self))
        role = QSharedPointer<tl::TL_roleRegular>::create();
    else
        role = QSharedPointer<tl::TL_roleOutsider>::create();
    return QSharedPointer<tl::TL_chatPrivate>::create(
        TLint(chat.id), TLstring(chat.title),
        TLstring(chat.members.contains(self) || chat.linkHolders.contains(viewer) ? chat.inviteToken
                                                                                  : QString()),
        TLBool(chat.democracy), role, TLint(0),
        chat.photo ? chat.photo
                   : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
        TLint(qint32(chat.members.size())), TLint(chat.version), TLint(chat.createdAt),
        chat.silentRing ? QSharedPointer<tl::calls::TLCallRingPolicy>(
                              QSharedPointer<tl::calls::TL_callRingPolicySilent>::create())
                        : QSharedPointer<tl::calls::TLCallRingPolicy>(
                              QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create()),
        TLstring(chat.members.contains(self) ? chat.callToken : QString()),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLBool(chat.historyVisible));
}

// The members of a group; a group the world made counts as added by the
// first account.
Vector<tl::TLChatParticipant> DemoWorldState::participants(const DemoChat& chat) const
{
    const qint32 inviter = chat.creator != 0 ? chat.creator : viewers.first().account.userId;
    Vector<tl::TLChatParticipant> out;
    for (qint32 member : chat.members) {
        if (member == chat.creator)
            out.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(member)));
        else if (chat.admins.contains(member))
            out.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(
                TLint(member), TLint(inviter), TLint(chat.createdAt)));
        else
            out.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(member), TLint(inviter),
                                                                      TLint(chat.createdAt)));
    }
    return out;
}

// The members of a channel made here, its creator first; with `staff` only
// its creator and administrators. The directory's channels list nobody.
Vector<tl::TLChatParticipant> DemoWorldState::channelParticipants(const DemoChat& chat,
                                                                  bool staff) const
{
    Vector<tl::TLChatParticipant> out;
    if (chat.creator == 0)
        return out;
    out.append(QSharedPointer<tl::TL_chatParticipantCreator>::create(TLint(chat.creator)));
    for (int i : chat.viewers) {
        const qint32 member = viewers.at(i).account.userId;
        if (member == chat.creator)
            continue;
        if (chat.admins.contains(member))
            out.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(
                TLint(member), TLint(chat.creator), TLint(chat.createdAt)));
        else if (!staff)
            out.append(QSharedPointer<tl::TL_chatParticipant>::create(
                TLint(member), TLint(chat.creator), TLint(chat.createdAt)));
    }
    // Users who are not accounts.
    for (qint32 member : chat.members) {
        if (chat.admins.contains(member))
            out.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(
                TLint(member), TLint(chat.creator), TLint(chat.createdAt)));
        else if (!staff)
            out.append(QSharedPointer<tl::TL_chatParticipant>::create(
                TLint(member), TLint(chat.creator), TLint(chat.createdAt)));
    }
    return out;
}

// The preview of a link: its host as the title; an address without a host
// has no page.
QSharedPointer<tl::opengraph::TLWebPage> DemoWorldState::webPage(quint64 id) const
{
    const QString url = webPageUrls.value(id);
    const QString host = QUrl::fromUserInput(url).host();
    if (host.isEmpty())
        return QSharedPointer<tl::opengraph::TL_webPageUnavailable>::create(TLlong(id),
                                                                            TLstring(url));
    return QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(id), TLstring(host), QSharedPointer<tl::TL_photoEmpty>::create(), TLstring(url),
        TLstring(QStringLiteral("A page on %1.").arg(host)));
}

// A link preview the world handed out travels with its page; other media
// as the server files them.
QSharedPointer<tl::TLMessageMedia> DemoWorldState::mediaOf(
    const QSharedPointer<tl::messages::TLInputMessageContent>& content, qint32 date,
    const std::function<qint64(quint64)>& uploadedSize) const
{
    const auto* withMedia = content ? content->asInputMessageContentMedia() : nullptr;
    const auto* link =
        withMedia && withMedia->media ? withMedia->media->asInputMediaWebPage() : nullptr;
    if (link && webPageUrls.contains(link->webPageId.value))
        return QSharedPointer<tl::TL_messageMediaWebPage>::create(webPage(link->webPageId.value));
    if (gifs && withMedia && withMedia->media) {
        if (auto gif = gifs->filedMedia(*withMedia->media))
            return gif;
    }
    // A shared contact with an account's number (its digits) names its user.
    const auto digits = [](const QString& phone) {
        QString out;
        for (const QChar c : phone) {
            if (c.isDigit())
                out.append(c);
        }
        return out;
    };
    return echoedMedia(content, date, uploadedSize, [this, &digits](const QString& phone) {
        const QString wanted = digits(phone);
        for (const Viewer& v : viewers) {
            if (!wanted.isEmpty() && digits(v.account.phone) == wanted)
                return v.account.userId;
        }
        return 0;
    });
}

Response DemoWorldState::conversations(const tl::conversation::TLPGetConversations& request,
                                       int viewer) const
{
    struct Top {
        const DemoChat* chat;
        const DemoMessage* message;
    };
    QList<Top> below;
    // The kinds of chat the filters ask for; no filter asks for all.
    bool dialogs = request.filters.isEmpty(), bots = dialogs, groups = dialogs, anonymous = dialogs,
         channels = dialogs;
    for (const auto& filter : request.filters) {
        if (!filter)
            continue;
        dialogs = dialogs || filter->asConversationsFilterDialogs();
        bots = bots || filter->asConversationsFilterBots();
        groups = groups || filter->asConversationsFilterRegularChats();
        anonymous = anonymous || filter->asConversationsFilterAnonymousChats();
        channels = channels || filter->asConversationsFilterChannels();
    }
    const auto asked = [&](const DemoChat& chat) {
        switch (chat.kind) {
            case ChatKind::Direct:
                return chat.userA == kHelperBot || chat.userB == kHelperBot ? bots : dialogs;
            case ChatKind::Group:
                return groups;
            case ChatKind::Channel:
                return channels;
            case ChatKind::Anonymous:
                return anonymous;
            case ChatKind::Bookmarks:
                break;
        }
        return false;
    };
    // The saved messages open from their own button, not from the list.
    for (const DemoChat& chat : chats) {
        if ((!chat.viewers.contains(viewer) && !chat.removedAt.contains(viewer)) || !asked(chat))
            continue;
        const qint32 upTo = readableUpTo(chat, viewer);
        const DemoMessage* top = nullptr;
        for (auto it = chat.messages.crbegin(); it != chat.messages.crend() && !top; ++it) {
            if (it->id <= upTo && !it->hiddenFor.contains(viewer))
                top = &*it;
        }
        if (top && (request.offsetDate.value <= 0 || top->date < request.offsetDate.value))
            below.append({&chat, top});
    }
    std::stable_sort(below.begin(), below.end(),
                     [](const Top& a, const Top& b) { return a.message->date > b.message->date; });
    const qint32 limit = qMax(request.limit.value, 0);
    Vector<tl::conversation::TLConversation> page;
    Vector<tl::TLMessage> tops;
    // The page's chats come with the viewer's own settings for them, which
    // a new sign-in applies as the chats arrive.
    Vector<tl::TLUserNotifySettings> notify;
    const Viewer& self = viewers.at(viewer);
    for (const Top& top : below) {
        if (page.size() == limit)
            break;
        const auto own =
            self.userNotify.constFind(objectBytes(tl::TL_notifyPeer(peerOf(*top.chat, viewer))));
        if (own != self.userNotify.cend())
            notify.append(*own);
        const qint32 unread = unreadIn(*top.chat, viewer);
        page.append(QSharedPointer<tl::conversation::TL_conversation>::create(
            peerOf(*top.chat, viewer), TLint(top.message->id), TLint(top.message->date),
            TLint(top.message->date), TLint(unread),
            top.chat->drafts.value(viewer,
                                   QSharedPointer<tl::messages::TL_messageDraftEmpty>::create())));
        tops.append(view(*top.chat, *top.message, viewer));
    }
    if (below.size() <= limit)
        return resultResponse(
            tl::conversation::TL_conversations(page, notify, tops, mentioned(viewer)));
    return resultResponse(
        tl::conversation::TL_conversationsSlice(page, notify, tops, mentioned(viewer)));
}

Response DemoWorldState::history(const tl::messages::TLPGetHistory& request, int viewer) const
{
    int index = readableChat(request.peer.data(), viewer);
    if (index < 0)
        index = keptGroupOf(request.peer.data(), viewer);
    // A group is read by its members only.
    const auto* group = request.peer
                            ? const_cast<tl::TLInputPeer*>(request.peer.data())->asInputPeerChat()
                            : nullptr;
    for (int i = 0; index < 0 && group && i < chats.size(); ++i) {
        if (chats.at(i).kind == ChatKind::Group && chats.at(i).id == group->chatId.value)
            return errorResponse(tl::TL_errorForbidden());
    }
    QList<DemoMessage> all;
    if (index >= 0) {
        const qint32 upTo = readableUpTo(chats.at(index), viewer);
        for (const DemoMessage& message : chats.at(index).messages) {
            if (message.id <= upTo && !message.hiddenFor.contains(viewer))
                all.append(message);
        }
    }
    const qint32 offset = request.offsetId.value;
    const qint32 limit = request.limit.value;
    // A positive limit pages down from the offset (newest first), a negative
    // one up from it; either way the answer lists the newest first.
    QList<const DemoMessage*> picked;
    bool complete = true;
    if (limit > 0) {
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (offset != 0 && it->id >= offset)
                continue;
            if (picked.size() == limit) {
                complete = false;
                break;
            }
            picked.append(&*it);
        }
    } else {
        for (const DemoMessage& message : all) {
            if (message.id <= offset)
                continue;
            if (picked.size() == -limit) {
                complete = false;
                break;
            }
            picked.prepend(&message);
        }
    }
    Vector<tl::TLMessage> list;
    for (const DemoMessage* message : picked)
        list.append(view(chats.at(index), *message, viewer));
    if (complete)
        return resultResponse(tl::messages::TL_messages(list, mentioned(viewer)));
    return resultResponse(
        tl::messages::TL_messagesSlice(TLint(qint32(all.size())), list, mentioned(viewer)));
}

namespace {

// Whether a message's media is of a kind that a shared-media page asks for.
bool isOfMediaType(tl::TLMessageMedia& media, tl::conversation::TLInputMediaType& type)
{
    if (type.asInputMediaTypePhoto())
        return media.asMessageMediaPhoto() || media.asMessageMediaPhotoGallery();
    if (type.asInputMediaTypeVideo())
        return media.asMessageMediaVideo();
    if (type.asInputMediaTypeAudio())
        return media.asMessageMediaAudio();
    if (type.asInputMediaTypeWebPage())
        return media.asMessageMediaWebPage();
    if (type.asInputMediaTypeContact())
        return media.asMessageMediaContact();
    if (type.asInputMediaTypeGif())
        return media.asMessageMediaGiphy();
    if (type.asInputMediaTypeGeoPoint())
        return media.asMessageMediaGeo();
    if (auto* wanted = type.asInputMediaTypeDocument()) {
        auto* shared = media.asMessageMediaDocument();
        auto* document = shared && shared->document ? shared->document->asDocument() : nullptr;
        return document && document->doctype && wanted->doctype &&
               document->doctype->typeId() == wanted->doctype->typeId();
    }
    return false;
}

}  // namespace

// The messages of the asked kinds below the offset (all when it is 0),
// newest first, as the history shows them to the viewer.
Response DemoWorldState::sharedMedia(const tl::conversation::TLPGetMedia& request, int viewer) const
{
    int index = readableChat(request.peer.data(), viewer);
    if (index < 0)
        index = keptGroupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorForbidden());
    const DemoChat& chat = chats.at(index);
    const qint32 upTo = readableUpTo(chat, viewer);
    const qint32 offset = request.offsetId.value;
    const qint32 limit = qMax(request.limit.value, 0);
    Vector<tl::TLMessage> list;
    int count = 0;
    bool more = false;
    for (auto it = chat.messages.crbegin(); it != chat.messages.crend(); ++it) {
        if (it->id > upTo || it->hiddenFor.contains(viewer) || !it->media)
            continue;
        bool wanted = false;
        for (const auto& type : request.mediaTypes)
            wanted = wanted || (type && isOfMediaType(*it->media, *type));
        if (!wanted)
            continue;
        ++count;
        if (offset != 0 && it->id >= offset)
            continue;
        if (list.size() < limit)
            list.append(view(chat, *it, viewer));
        else
            more = true;
    }
    // The last page is the whole list; the others are slices of it.
    if (!more)
        return resultResponse(tl::messages::TL_messages(list, mentioned(viewer)));
    return resultResponse(tl::messages::TL_messagesSlice(TLint(count), list, mentioned(viewer)));
}

Response DemoWorldState::messages(const tl::messages::TLPGetMessages& request, int viewer) const
{
    const int index = readableChat(request.peer.data(), viewer);
    Vector<tl::TLMessage> list;
    if (index >= 0) {
        const DemoChat& chat = chats.at(index);
        for (const TLint& id : request.messageIds) {
            const DemoMessage* message = find(chat, id.value);
            if (message && !message->hiddenFor.contains(viewer))
                list.append(view(chat, *message, viewer));
        }
    }
    return resultResponse(tl::messages::TL_messages(list, mentioned(viewer)));
}

Response DemoWorldState::difference(const up::TLPGetUserDifference& request, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    if (request.seq.value >= v.lastSeq)
        return resultResponse(up::TL_userDifferenceEmpty());
    Vector<up::TLUserUpdate> updates;
    for (auto it = v.log.upperBound(request.seq.value); it != v.log.cend(); ++it)
        updates.append(it.value());
    return resultResponse(up::TL_userDifference(updates, mentioned(viewer), state(viewer)));
}

void DemoWorldState::spread(
    const DemoChat& chat, int viewer,
    const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make, Response& response,
    bool othersToo, bool withPeers)
{
    push(othersToo ? chat.viewers : QList<int>{viewer}, viewer, make, response, withPeers);
}

qint32 DemoWorldState::nextId(const DemoChat& chat)
{
    // An id stays taken once its message is deleted.
    return qMax(chat.erasedId, chat.messages.isEmpty() ? 0 : chat.messages.constLast().id) + 1;
}

DemoMessage DemoWorldState::authored(const DemoChat& chat, qint32 id, int viewer) const
{
    const Viewer& sender = viewers.at(viewer);
    DemoMessage message;
    message.id = id;
    message.fromUser = sender.account.userId;
    message.fromAnonymous = identityIn(chat, viewer);
    message.date = qint32(QDateTime::currentSecsSinceEpoch());
    message.unread = true;
    message.signedPost = chat.kind == ChatKind::Channel && chat.signatures;
    return message;
}

void DemoWorldState::spreadNew(const DemoChat& chat, const DemoMessage& message, int viewer,
                               const TLlong& randomId, Response& response, bool withPeers)
{
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateNewMessage>::create(
                TLint(organizationId), view(chat, message, w), w == viewer ? randomId : TLlong(0),
                TLint(seq));
        },
        response, true, withPeers);
}

void DemoWorldState::fileSent(int chatIndex, qint32 messageId, const TLlong& randomId, int viewer)
{
    if (randomId.value != 0)
        viewers[viewer].sent.insert(randomId.value, {chatIndex, messageId});
}

bool DemoWorldState::sentBefore(const TLlong& randomId, int viewer, Response& response)
{
    const QHash<quint64, QPair<int, qint32>>& sent = viewers.at(viewer).sent;
    if (randomId.value == 0 || !sent.contains(randomId.value))
        return false;
    const auto [chatIndex, messageId] = sent.value(randomId.value);
    const DemoChat& chat = chats.at(chatIndex);
    // Nothing comes back of a message deleted or hidden since.
    const DemoMessage* message = find(chat, messageId);
    if (message && !message->hiddenFor.contains(viewer))
        push(
            {viewer}, viewer,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateNewMessage>::create(
                    TLint(organizationId), view(chat, *message, w), randomId, TLint(seq));
            },
            response, false);
    return true;
}

void DemoWorldState::push(const QList<int>& to, int viewer,
                          const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make,
                          Response& response, bool withPeers)
{
    for (int w : to) {
        const bool own = w == viewer;
        Viewer& v = viewers[w];
        const qint32 seq = ++v.lastSeq;
        const QSharedPointer<up::TLUserUpdate> update = make(w, seq);
        v.log.insert(seq, update);
        Vector<up::TLUserUpdate> list;
        list.append(update);
        const QByteArray body =
            withPeers ? objectBytes(up::TL_userUpdates(TLint(organizationId), list, mentioned(w)))
                      : objectBytes(up::TL_userUpdatesShort(TLint(organizationId), update));
        if (own)
            response.pushes.append({body, 0, 0});
        for (const quint64 key : keysOf(w, own))
            response.pushes.append({body, 0, key});
    }
}

void DemoWorldState::pushInviteToken(DemoChat& chat, const QString& token, int viewer,
                                     Response& response)
{
    ++chat.version;
    QList<int> others = chat.viewers;
    others.removeAll(viewer);
    push(
        others, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateConversationToken>::create(
                TLint(organizationId), peerOf(chat, w), TLstring(token), TLint(chat.version),
                TLint(seq));
        },
        response, false);
}

void DemoWorldState::pushRole(const DemoChat& chat, int viewer,
                              const QSharedPointer<tl::TLRole>& role, Response& response,
                              bool withPeers)
{
    push(
        {viewer}, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateConversationRole>::create(
                TLint(organizationId), peerOf(chat, w), role, TLint(chat.version), TLint(seq));
        },
        response, withPeers);
}

QList<quint64> DemoWorldState::keysOf(int viewer, bool own) const
{
    QList<quint64> keys = signIn->keysOf(viewers.at(viewer).account.accountId);
    if (own)
        keys.removeAll(asker);
    return keys;
}

Response DemoWorldState::send(const tl::TLInputPeer* peer,
                              const QSharedPointer<tl::messages::TLInputMessageContent>& content,
                              const TLlong& randomId, qint32 replyTo, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize)
{
    // A send repeated after a lost answer files nothing new.
    Response repeated = resultResponse(tl::RVL_void());
    if (sentBefore(randomId, viewer, repeated))
        return repeated;
    const int index = chatToWrite(peer, viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (replyTo != 0 && !find(chat, replyTo))
        return errorResponse(tl::TL_errorNotFoundMessage());
    if (chat.deleted)
        return errorResponse(tl::TL_errorNotFoundAnonymousChat(TLlong(quint64(chat.id))));
    if (chat.suspended)
        return errorResponse(tl::TL_errorForbiddenAnonymousChatSuspended());
    if (chat.kind == ChatKind::Channel && !managesChannel(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    // Nothing reaches an account that blocked the sender.
    if (chat.kind == ChatKind::Direct) {
        const qint32 self = viewers.at(viewer).account.userId;
        if (blockedBy(chat.userA == self ? chat.userB : chat.userA, self))
            return errorResponse(tl::TL_errorForbiddenUserBlocked());
    }
    DemoMessage message = authored(chat, nextId(chat), viewer);
    message.text = content && content->text ? content->text : richText(QString());
    message.media = mediaOf(content, message.date, uploadedSize);
    message.replyTo = replyTo;
    chat.messages.append(message);
    fileSent(index, message.id, randomId, viewer);

    // The echo in the sender's stream carries its random id.
    Response response = resultResponse(tl::RVL_void());
    spreadNew(chat, message, viewer, randomId, response);
    // Writing in a chat reads what came before.
    readUpTo(chat, message.id - 1, viewer, response);
    // A started bot answers at once; a stopped one keeps what it was sent.
    if (chat.kind == ChatKind::Direct && chat.userB == kHelperBot && viewers.at(viewer).botStarted)
        botAnswers(chat, message, viewer, response);
    return response;
}

// Each message a new one of the target chat, naming its original sender and
// date; the sender's echoes carry the random ids.
Response DemoWorldState::forward(const tl::messages::TLPForwardMessages& request, int viewer)
{
    const int from = chatOf(request.fromPeer.data(), viewer);
    const int to = chatToWrite(request.toPeer.data(), viewer);
    if (from < 0 || to < 0)
        return errorResponse(tl::TL_errorBadRequest());
    if (chats.at(to).kind == ChatKind::Channel && !managesChannel(chats.at(to), viewer))
        return errorResponse(tl::TL_errorForbidden());
    QList<QPair<DemoMessage, TLlong>> made;
    QList<TLlong> repeated;
    qint32 next = nextId(chats.at(to));
    for (const auto& item : request.messages) {
        // Forwarded before, with an answer that got lost.
        if (item && item->randomId.value != 0 &&
            viewers.at(viewer).sent.contains(item->randomId.value)) {
            repeated.append(item->randomId);
            continue;
        }
        const DemoMessage* original = item ? find(chats.at(from), item->id.value) : nullptr;
        if (!original || original->hiddenFor.contains(viewer))
            return errorResponse(tl::TL_errorNotFoundMessage());
        if (original->action)
            return errorResponse(tl::TL_errorForbiddenActionForMessages());
        DemoMessage message = authored(chats.at(to), next++, viewer);
        message.text = original->text;
        message.media = original->media;
        // An anonymous forward is a plain message of the forwarder's.
        if (!request.anonymous.value) {
            message.forwardedFrom = original->forwardedFrom ? original->forwardedFrom
                                                            : senderOf(chats.at(from), *original);
            message.forwardedDate =
                original->forwardedFrom ? original->forwardedDate : original->date;
        }
        made.append({message, item->randomId});
    }
    DemoChat& chat = chats[to];
    Response response = resultResponse(tl::RVL_void());
    for (const TLlong& randomId : std::as_const(repeated))
        sentBefore(randomId, viewer, response);
    for (const auto& [message, randomId] : made) {
        chat.messages.append(message);
        fileSent(to, message.id, randomId, viewer);
        spreadNew(chat, message, viewer, randomId, response);
    }
    if (!made.isEmpty())
        readUpTo(chat, made.constFirst().first.id - 1, viewer, response);
    return response;
}

// Only the author edits; the new text (and media, when the content brings
// it) reaches every viewer of the chat.
Response DemoWorldState::edit(const tl::messages::TLPEditMessage& request, int viewer,
                              const std::function<qint64(quint64)>& uploadedSize)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    DemoMessage* message = shownTo(chat, request.messageId.value, viewer);
    if (!message)
        return errorResponse(tl::TL_errorNotFoundMessage());
    const Viewer& editor = viewers.at(viewer);
    const bool own = chat.kind == ChatKind::Anonymous
                         ? message->fromAnonymous == identityIn(chat, viewer)
                         : message->fromUser == editor.account.userId;
    // In a channel, its creator and administrators edit their own posts.
    if (!own || message->action ||
        (chat.kind == ChatKind::Channel && !managesChannel(chat, viewer)))
        return errorResponse(tl::TL_errorForbiddenActionForMessages());
    if (request.content && request.content->text)
        message->text = request.content->text;
    if (request.content && request.content->asInputMessageContentMedia())
        message->media = mediaOf(request.content, message->date, uploadedSize);
    message->edited = true;
    const DemoMessage edited = *message;
    Response response = resultResponse(tl::RVL_void());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateEditMessage>::create(
                TLint(organizationId), peerOf(chat, w), TLint(edited.id), edited.text,
                edited.media ? edited.media
                             : QSharedPointer<tl::TLMessageMedia>(
                                   QSharedPointer<tl::TL_messageMediaEmpty>::create()),
                TLint(seq));
        },
        response);
    return response;
}

// Per emoticon how many users gave it and when the viewer did (0: not),
// the most given first.
QSharedPointer<tl::reactions::TL_messageReactions> DemoWorldState::reactionsOf(
    const DemoMessage& message, int viewer) const
{
    QMap<QString, QPair<qint32, qint64>> counters;
    for (auto it = message.reactions.cbegin(); it != message.reactions.cend(); ++it) {
        for (const auto& chosen : it.value()) {
            auto& counter = counters[chosen.first];
            ++counter.first;
            if (it.key() == viewer)
                counter.second = chosen.second;
        }
    }
    QList<QString> order = counters.keys();
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
        return counters.value(a).first > counters.value(b).first;
    });
    auto out = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    for (const QString& emoticon : std::as_const(order))
        out->reactionCounters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoticon)),
            TLint(counters.value(emoticon).first),
            QSharedPointer<tl::TL_realDateTime>::create(
                TLlong(quint64(counters.value(emoticon).second)))));
    return out;
}

// The request holds all the viewer's reactions on the message, the newest
// first: they replace its earlier ones (an emoticon kept keeps its time), and
// the new counters reach every viewer of the chat that sees the message.
Response DemoWorldState::react(const tl::messages::TLPSendReaction& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    DemoMessage* message = shownTo(chat, request.messageId.value, viewer);
    if (!message)
        return errorResponse(tl::TL_errorNotFoundMessage());
    if (message->action)
        return errorResponse(tl::TL_errorForbiddenActionForMessages());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QList<QPair<QString, qint64>> before = message->reactions.value(viewer);
    QList<QPair<QString, qint64>> chosen;
    for (const auto& reaction : request.reactions) {
        const auto* emoji = reaction ? reaction->asReactionEmoji() : nullptr;
        const QString emoticon =
            emoji ? QString::fromStdString(emoji->emoticon.cdata(TLstring::kTypeId)->value)
                  : QString();
        if (emoticon.isEmpty())
            return errorResponse(tl::TL_errorBadRequest());
        const auto same = [&](const QPair<QString, qint64>& r) { return r.first == emoticon; };
        if (std::any_of(chosen.cbegin(), chosen.cend(), same))
            continue;
        const auto old = std::find_if(before.cbegin(), before.cend(), same);
        chosen.append({emoticon, old == before.cend() ? now : old->second});
    }
    if (chosen.size() > kMaxUserReactions)
        return errorResponse(tl::TL_errorBadRequestTooManyReactions());
    QSet<QString> unique;
    for (auto it = message->reactions.cbegin(); it != message->reactions.cend(); ++it) {
        if (it.key() == viewer)
            continue;
        for (const auto& r : it.value())
            unique.insert(r.first);
    }
    for (const auto& r : std::as_const(chosen))
        unique.insert(r.first);
    if (unique.size() > kMaxUniqueReactions)
        return errorResponse(tl::TL_errorBadRequestTooManyReactions());
    if (chosen.isEmpty())
        message->reactions.remove(viewer);
    else
        message->reactions.insert(viewer, chosen);
    const DemoMessage reacted = *message;
    QList<int> to;
    for (int w : chat.viewers) {
        if (!reacted.hiddenFor.contains(w))
            to.append(w);
    }
    Response response = resultResponse(tl::RVL_void());
    push(
        to, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateMessageReactions>::create(
                TLint(organizationId), peerOf(chat, w), TLint(reacted.id), reactionsOf(reacted, w),
                TLint(seq));
        },
        response, false);
    return response;
}

// The counters of the asked messages the viewer sees; others are left out.
Response DemoWorldState::messageReactions(const tl::messages::TLPGetMessagesReactions& request,
                                          int viewer) const
{
    tl::core::TLTypeBoxed<tl::core::TLptrMap<TLint, tl::reactions::TLMessageReactions>> map;
    const int index = readableChat(request.peer.data(), viewer);
    if (index >= 0) {
        const DemoChat& chat = chats.at(index);
        for (const TLint& id : request.messageIds) {
            const DemoMessage* message = find(chat, id.value);
            if (message && !message->action && !message->hiddenFor.contains(viewer))
                map.insert(id, reactionsOf(*message, viewer));
        }
    }
    return resultResponse(tl::messages::TL_getMessagesReactionsResponse(map));
}

qint32 DemoWorldState::userIdOf(const QSharedPointer<tl::TLInputUser>& user, int viewer) const
{
    if (user && user->asInputUserSelf())
        return viewers.at(viewer).account.userId;
    const auto* named = user ? user->asInputUser() : nullptr;
    return named ? named->userId.value : 0;
}

// A user as the viewer sees it, its own user as it signed in; null for a
// user nobody knows.
QSharedPointer<tl::TLUser> DemoWorldState::anyUser(qint32 userId, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    if (userId == v.account.userId) {
        const auto own = signIn->ownFullUser(v.account.accountId, organizationId);
        return own ? own->user : nullptr;
    }
    if (userId == kHelperBot)
        return botRecord(viewer);
    return userById(userId, viewer);
}

// What a user's profile tells: an account's as it last edited it (its
// names only until then), a colleague's job and a line about it; the
// business and the bot tell nothing here.
QSharedPointer<tl::TLUserInfo> DemoWorldState::infoOf(qint32 userId) const
{
    const auto info = [](const QString& first, const QString& last, const char* about,
                         const char* title) {
        return QSharedPointer<tl::TLUserInfo>(QSharedPointer<tl::TL_userInfo>::create(
            TLstring(first), TLstring(last), QSharedPointer<tl::TL_genderNotSpecified>::create(),
            QSharedPointer<tl::TL_dateTimeEmpty>::create(), TLstring(), TLstring(), TLstring(about),
            TLstring(title), TLstring()));
    };
    for (const Viewer& v : viewers) {
        if (v.account.userId != userId)
            continue;
        if (v.info)
            return v.info;
        return info(v.account.firstName, v.account.lastName, "", "");
    }
    for (const auto& other : others) {
        const auto* u = other->asUser();
        if (!u || u->id_.value != userId || u->accountType->asAccountTypeBusiness())
            continue;
        const QString first = QString::fromStdString(u->firstName_.cdata(TLstring::kTypeId)->value);
        const QString last = QString::fromStdString(u->lastName_.cdata(TLstring::kTypeId)->value);
        if (userId == kClara && !branch)
            return info(first, last, "Drawing the new logo this week.", "Designer");
        if (userId == kDavid)
            return info(first, last, "Ask me about the budget sheet.", "Accountant");
        return info(first, last, "", "");
    }
    return QSharedPointer<tl::TL_userInfoEmpty>::create();
}

// The viewer's own full user as it signed in; anyone else's as the viewer
// sees it, with its profile.
Response DemoWorldState::fullUser(const tl::users::TLPGetFullUser& request, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    const qint32 id = userIdOf(request.inputUser, viewer);
    if (id == v.account.userId) {
        const auto own = signIn->ownFullUser(v.account.accountId, organizationId);
        if (own)
            return resultResponse(*own);
    }
    const QSharedPointer<tl::TLUser> user = id ? anyUser(id, viewer) : nullptr;
    if (!user)
        return errorResponse(
            tl::TL_errorNotFoundUser(QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
                QSharedPointer<tl::TL_corvantoUserId>::create(id))));
    return resultResponse(tl::TL_userFull(user, infoOf(id)));
}

// The users asked for that the world knows, as the viewer sees them.
Response DemoWorldState::users(const tl::users::TLPGetUsers& request, int viewer) const
{
    Vector<tl::TLUser> list;
    for (const auto& input : request.inputUsers) {
        if (const auto user = anyUser(userIdOf(input, viewer), viewer))
            list.append(user);
    }
    return resultResponse(tl::users::TL_users(list));
}

// The peers asked for that the viewer may see: users it knows, its groups
// and anonymous groups, its channels and those of the directory.
Response DemoWorldState::peers(const tl::conversation::TLPGetPeers& request, int viewer) const
{
    auto out = QSharedPointer<tl::TL_mentionedUserEntities>::create();
    for (const auto& peer : request.peers) {
        if (const auto* user = peer ? peer->asInputPeerUser() : nullptr) {
            if (const auto record = anyUser(user->userId.value, viewer))
                out->users.append(record);
            continue;
        }
        const int index = readableChat(peer.data(), viewer);
        if (index < 0)
            continue;
        const DemoChat& chat = chats.at(index);
        if (chat.kind == ChatKind::Group)
            out->chats.append(chatRecord(chat, viewer));
        else if (chat.kind == ChatKind::Channel)
            out->channels.append(channelRecord(chat, viewer));
        else if (chat.kind == ChatKind::Anonymous)
            out->anonChats.append(anonymousRecord(chat, viewer));
    }
    return resultResponse(tl::conversation::TL_getPeersResponse(out));
}

// For everyone: the messages leave the chat and every viewer is told; else
// they are hidden from this viewer only. Ids the viewer does not see are
// left alone.
Response DemoWorldState::remove(const tl::TLInputPeer* peer, const QList<qint32>& ids, int viewer,
                                bool everyone)
{
    const int index = chatOf(peer, viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> removed;
    for (auto it = chat.messages.begin(); it != chat.messages.end();) {
        if (!ids.contains(it->id) || it->hiddenFor.contains(viewer)) {
            ++it;
            continue;
        }
        removed.append(TLint(it->id));
        if (everyone) {
            chat.erasedId = qMax(chat.erasedId, it->id);
            it = chat.messages.erase(it);
        } else {
            it->hiddenFor.append(viewer);
            ++it;
        }
    }
    Response response = resultResponse(tl::RVL_void());
    if (removed.isEmpty())
        return response;
    spread(
        chat, viewer,
        [&](int w, qint32 seq) -> QSharedPointer<up::TLUserUpdate> {
            if (everyone)
                return QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
                    TLint(organizationId), peerOf(chat, w), removed, TLint(seq));
            return QSharedPointer<up::TL_userUpdateHideMessages>::create(
                TLint(organizationId), peerOf(chat, w), removed, TLint(seq));
        },
        response, everyone);
    return response;
}

// The chat's messages whose text holds the query, any case, newest first.
Response DemoWorldState::search(const tl::search::TLPSearchConversationMessages& request,
                                int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    const DemoChat& chat = chats.at(index);
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<const DemoMessage*> hits;
    for (auto it = chat.messages.crbegin(); it != chat.messages.crend(); ++it) {
        if (query.isEmpty() || it->hiddenFor.contains(viewer) || !it->text)
            continue;
        if (QString::fromStdString(it->text->text.cdata(TLstring::kTypeId)->value)
                .contains(query, Qt::CaseInsensitive))
            hits.append(&*it);
    }
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::TLMessage> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(view(chat, *hits.at(i), viewer));
    return resultResponse(
        tl::search::TL_foundMessages(page, mentioned(viewer), TLint(qint32(hits.size()))));
}

// The viewer's unsent text of a chat, kept for its list of chats, with the
// message it answers, edits or forwards; an empty one clears it.
Response DemoWorldState::updateDraft(const tl::conversation::TLPUpdateDraft& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || !request.draft)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    const TLint now(qint32(QDateTime::currentSecsSinceEpoch()));
    const auto shown = [&](const DemoChat& in, qint32 id) -> QSharedPointer<tl::TLMessage> {
        const DemoMessage* message = find(in, id);
        if (!message || message->hiddenFor.contains(viewer))
            return {};
        return view(in, *message, viewer);
    };
    QSharedPointer<tl::messages::TLMessageDraft> draft;
    tl::messages::TLInputMessageDraft* input = request.draft.data();
    if (auto* d = input->asInputMessageDraft()) {
        draft = QSharedPointer<tl::messages::TL_messageDraft>::create(d->text, now);
    } else if (auto* d = input->asInputMessageDraftReply()) {
        const auto replyTo = shown(chat, d->replyTo.value);
        if (!replyTo)
            return errorResponse(tl::TL_errorNotFoundMessage());
        draft = QSharedPointer<tl::messages::TL_messageDraftReply>::create(d->text, replyTo, now);
    } else if (auto* d = input->asInputMessageDraftEdit()) {
        const auto original = shown(chat, d->original.value);
        if (!original)
            return errorResponse(tl::TL_errorNotFoundMessage());
        draft = QSharedPointer<tl::messages::TL_messageDraftEdit>::create(d->text, original, now);
    } else if (auto* d = input->asInputMessageDraftForward()) {
        const int from = chatOf(d->source.data(), viewer);
        if (from < 0)
            return errorResponse(tl::TL_errorBadRequest());
        Vector<tl::TLMessage> originals;
        for (const TLint& id : d->originals) {
            const auto original = shown(chats.at(from), id.value);
            if (!original)
                return errorResponse(tl::TL_errorNotFoundMessage());
            originals.append(original);
        }
        draft = QSharedPointer<tl::messages::TL_messageDraftForward>::create(
            d->text, peerOf(chats.at(from), viewer), originals, now);
    }
    if (draft)
        chat.drafts.insert(viewer, draft);
    else
        chat.drafts.remove(viewer);
    // The account's own stream carries the draft now kept, as its chat list
    // shows drafts from there.
    Response response = resultResponse(tl::RVL_void());
    const QSharedPointer<tl::messages::TLMessageDraft> kept =
        draft ? draft : QSharedPointer<tl::messages::TL_messageDraftEmpty>::create();
    push(
        {viewer}, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDraftChanged>::create(
                TLint(organizationId), peerOf(chat, w), kept, TLint(seq));
        },
        response, false);
    return response;
}

// What the viewer is doing in a chat reaches the chat's other accounts at
// once, dated now, each under its key's next useq; nobody types in a
// channel.
Response DemoWorldState::typing(const tl::messages::TLPSetTyping& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || !request.action)
        return errorResponse(tl::TL_errorBadRequest());
    const DemoChat& chat = chats.at(index);
    if (chat.kind == ChatKind::Channel)
        return errorResponse(tl::TL_errorBadRequest());
    const Viewer& v = viewers.at(viewer);
    const QSharedPointer<tl::TLSenderId> actor =
        chat.kind == ChatKind::Anonymous
            ? QSharedPointer<tl::TLSenderId>(QSharedPointer<tl::TL_senderIdAnonymousUser>::create(
                  TLlong(quint64(identityIn(chat, viewer)))))
            : userSender(v.account.userId);
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Response response = resultResponse(tl::RVL_void());
    for (int w : chat.viewers) {
        if (w == viewer)
            continue;
        const auto update = QSharedPointer<up::TL_transientUpdateTyping>::create(
            TLint(organizationId), actor, peerOf(chat, w), request.action, TLint(now));
        for (const quint64 key : keysOf(w, false))
            response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
    }
    return response;
}

// The ended call as the viewer's: started at the offer (a scheduled call that
// nobody took has none: at its end), as long as from the answer to the end.
QSharedPointer<tl::calls::recent::TLRecentCall> DemoWorldState::recentCall(const EndedCall& ended,
                                                                           int viewer) const
{
    const RelayedCall& call = ended.call;
    const qint32 self = viewers.at(viewer).account.userId;
    if (call.organizationId != organizationId ||
        (call.callerUserId != self && call.calleeUserId != self))
        return {};
    const bool outgoing = call.callerUserId == self;
    const qint64 offered = ended.offeredMsecs >= 0 ? ended.offeredMsecs : ended.endedMsecs;
    const qint64 started = (relaySince + qMax<qint64>(offered, 0)) / 1000;
    const bool answered = ended.answeredMsecs >= 0;
    const qint32 seconds = answered && ended.endedMsecs >= ended.answeredMsecs
                               ? qint32((ended.endedMsecs - ended.answeredMsecs) / 1000)
                               : 0;
    return QSharedPointer<tl::calls::recent::TL_recentCall>::create(
        TLlong(quint64(call.callId)),
        QSharedPointer<tl::TL_peerUser>::create(
            TLint(outgoing ? call.calleeUserId : call.callerUserId)),
        QSharedPointer<tl::calls::TL_callTypeRegular>::create(), TLstring(""), TLBool(outgoing),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(started))), TLint(seconds),
        TLBool(answered));
}

// The viewer's ended one-to-one calls, the highest call id first, from below
// the offset's call id.
Response DemoWorldState::recentCalls(const tl::calls::recent::TLPGetRecentCalls& request,
                                     int viewer) const
{
    QList<EndedCall> ended = endedCalls;
    std::stable_sort(ended.begin(), ended.end(), [](const EndedCall& a, const EndedCall& b) {
        return a.call.callId > b.call.callId;
    });
    Vector<tl::calls::recent::TLRecentCall> page;
    bool more = false;
    for (const EndedCall& call : std::as_const(ended)) {
        if (request.offsetId.value != 0 && quint64(call.call.callId) >= request.offsetId.value)
            continue;
        const auto entry = recentCall(call, viewer);
        if (!entry)
            continue;
        if (page.size() >= qMax(request.limit.value, 0)) {
            more = true;
            break;
        }
        page.append(entry);
    }
    // Older calls than the page holds: a slice, so that the client asks on.
    if (more)
        return resultResponse(tl::calls::recent::TL_recentCallsSlice(page, mentioned(viewer)));
    return resultResponse(tl::calls::recent::TL_recentCalls(page, mentioned(viewer)));
}

void DemoWorldState::callEnded(const EndedCall& ended, Response& response)
{
    endedCalls.append(ended);
    // The call's line in the two users' chat, from its caller: finished with
    // its length once answered, else cancelled by whoever ended it. A busy
    // callee refused nothing: its line names the caller, a missed call.
    const RelayedCall& call = ended.call;
    const qint32 cancelledBy = ended.endReason == tl::calls::TL_dropReasonBusy::kTypeId
                                   ? call.callerUserId
                                   : ended.endedBy;
    for (DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Direct || call.organizationId != organizationId ||
            !((chat.userA == call.callerUserId && chat.userB == call.calleeUserId) ||
              (chat.userB == call.callerUserId && chat.userA == call.calleeUserId)))
            continue;
        DemoMessage message;
        message.id = nextId(chat);
        message.fromUser = call.callerUserId;
        message.date = qint32(QDateTime::currentSecsSinceEpoch());
        message.unread = true;
        if (ended.answeredMsecs >= 0)
            message.action = QSharedPointer<tl::TL_messageActionCallFinish>::create(
                TLlong(quint64(call.callId)),
                TLint(qint32(qMax<qint64>(ended.endedMsecs - ended.answeredMsecs, 0) / 1000)));
        else
            message.action = QSharedPointer<tl::TL_messageActionCallCancel>::create(
                TLlong(quint64(call.callId)),
                QSharedPointer<tl::calls::TL_callParticipantUser>::create(TLint(cancelledBy)));
        chat.messages.append(message);
        spreadNew(chat, chat.messages.constLast(), -1, TLlong(0), response);
        break;
    }
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        if (recentCall(ended, i))
            to.append(i);
    }
    push(
        to, -1,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateNewRecentCall>::create(
                TLint(organizationId), recentCall(ended, w), TLint(seq));
        },
        response, false);
}

// Every key of the side that took the call (the answering callee, or a
// scheduled call's offering booker) hears that it was taken: those still
// ringing stop.
void DemoWorldState::callAnswered(const RelayedCall& call, qint32 takenBy, Response& response)
{
    if (call.organizationId != organizationId)
        return;
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.userId == takenBy)
            to.append(i);
    }
    push(
        to, -1,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateCallAccepted>::create(
                TLint(organizationId), TLlong(quint64(call.callId)), TLint(seq));
        },
        response, false);
}

bool DemoWorldState::ownMessage(const DemoChat& chat, const DemoMessage& message, int viewer) const
{
    if (chat.kind == ChatKind::Anonymous)
        return message.fromAnonymous == identityIn(chat, viewer);
    return message.fromUser == viewers.at(viewer).account.userId;
}

// The others' messages of the chat up to the id are read: each account
// whose messages that were tells it, as its outbox read up to the id.
Response DemoWorldState::readHistory(const tl::messages::TLPReadHistory& request, int viewer)
{
    int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        index = keptGroupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    Response response = resultResponse(tl::RVL_void());
    readUpTo(chats[index], qMin(request.maxId.value, readableUpTo(chats.at(index), viewer)), viewer,
             response);
    return response;
}

void DemoWorldState::readUpTo(DemoChat& chat, qint32 maxId, int viewer, Response& response)
{
    const qint32 self = viewers.at(viewer).account.userId;
    QList<int> authors;
    qint32 newlyRead = 0;
    for (DemoMessage& message : chat.messages) {
        const bool readAlready =
            !message.unread && (message.readBy.isEmpty() || message.readBy.contains(self));
        if (message.id > maxId || readAlready || ownMessage(chat, message, viewer) ||
            message.hiddenFor.contains(viewer))
            continue;
        message.unread = false;
        message.readBy.append(self);
        ++newlyRead;
        for (int w : std::as_const(chat.viewers)) {
            if (w != viewer && ownMessage(chat, message, w) && !authors.contains(w))
                authors.append(w);
        }
    }
    push(
        authors, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateReadHistory>::create(
                TLint(organizationId), peerOf(chat, w), TLint(maxId), TLint(0), TLint(seq));
        },
        response, false);
    // The reader's own stream hears of its inbox too, so that its other
    // devices count the messages as read.
    if (newlyRead > 0)
        push(
            {viewer}, viewer,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateReadHistory>::create(
                    TLint(organizationId), peerOf(chat, w), TLint(maxId), TLint(-newlyRead),
                    TLint(seq));
            },
            response, false);
}

// The people besides the viewer whose name or username holds the query, a
// page of them.
Response DemoWorldState::searchUsers(const tl::search::TLPSearchUsers& request, int viewer) const
{
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<QSharedPointer<tl::TLUser>> hits;
    const auto match = [&](const QSharedPointer<tl::TLUser>& user) {
        const auto* u = user ? user->asUser() : nullptr;
        if (!u || query.isEmpty())
            return;
        const QString name = QStringLiteral("%1 %2").arg(
            QString::fromStdString(u->firstName_.cdata(TLstring::kTypeId)->value),
            QString::fromStdString(u->lastName_.cdata(TLstring::kTypeId)->value));
        const QString alias = QString::fromStdString(u->username.cdata(TLstring::kTypeId)->value);
        if (name.contains(query, Qt::CaseInsensitive) || alias.contains(query, Qt::CaseInsensitive))
            hits.append(user);
    };
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer)
            match(accountUser(i, viewer));
    }
    for (const auto& user : others)
        match(seenBy(user, viewer));
    for (const auto& user : crowd)
        match(user);
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::TLUser> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(hits.at(i));
    return resultResponse(
        tl::search::TL_searchUsersResponse(page, TLBool(offset + limit < hits.size())));
}

// The messages holding the query in the viewer's chats of the kinds the
// filters name (all kinds without one), the newest first.
Response DemoWorldState::searchMessages(const tl::search::TLPSearchMessages& request,
                                        int viewer) const
{
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<ChatKind> kinds;
    for (const auto& filter : request.filters) {
        if (!filter)
            continue;
        if (filter->asSearchMessagesFilterDialogs())
            kinds.append(ChatKind::Direct);
        else if (filter->asSearchMessagesFilterRegularChats())
            kinds.append(ChatKind::Group);
        else if (filter->asSearchMessagesFilterChannels())
            kinds.append(ChatKind::Channel);
        else if (filter->asSearchMessagesFilterAnonymousChats())
            kinds.append(ChatKind::Anonymous);
    }
    QList<QPair<const DemoChat*, const DemoMessage*>> hits;
    for (const DemoChat& chat : chats) {
        if (query.isEmpty() || !chat.viewers.contains(viewer) ||
            (!kinds.isEmpty() && !kinds.contains(chat.kind)))
            continue;
        for (const DemoMessage& message : chat.messages) {
            if (message.hiddenFor.contains(viewer) || !message.text)
                continue;
            if (QString::fromStdString(message.text->text.cdata(TLstring::kTypeId)->value)
                    .contains(query, Qt::CaseInsensitive))
                hits.append({&chat, &message});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.second->date > b.second->date; });
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::TLMessage> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(view(*hits.at(i).first, *hits.at(i).second, viewer));
    return resultResponse(
        tl::search::TL_foundMessages(page, mentioned(viewer), TLint(qint32(hits.size()))));
}

// The history the world makes counts as read by every other member of its
// chat; a message sent since, by the members who read it.
Response DemoWorldState::readStatus(const tl::messages::TLPGetMessageReadStatus& request,
                                    int viewer) const
{
    const int index = chatOf(request.peer.data(), viewer);
    const DemoChat* chat = index < 0 ? nullptr : &chats.at(index);
    const DemoMessage* message = chat ? find(*chat, request.messageId.value) : nullptr;
    if (!message || message->hiddenFor.contains(viewer))
        return errorResponse(tl::TL_errorNotFoundMessage());
    QList<qint32> members;
    if (chat->kind == ChatKind::Direct) {
        members = {chat->userA, chat->userB};
    } else if (chat->kind == ChatKind::Group) {
        members = chat->members;
    }
    Vector<tl::TLCorvantoUserId> readBy;
    const QSet<qint32> readers(message->readBy.cbegin(), message->readBy.cend());
    // The answer carries the readers of the crowd that the usual peers leave out.
    const QSharedPointer<tl::TL_mentionedUserEntities> peers = mentioned(viewer);
    for (qint32 member : members) {
        const bool read = readers.isEmpty() ? !message->unread : readers.contains(member);
        if (!read || member == message->fromUser)
            continue;
        readBy.append(QSharedPointer<tl::TL_corvantoUserId>::create(TLint(member)));
        if (const qsizetype at = crowdAt.value(member, -1); at >= kCrowdVoices)
            peers->users.append(crowd.at(at));
    }
    return resultResponse(tl::messages::TL_messageReadStatus(readBy, peers));
}

// A group of the asking account and the users it names, opened by a
// service message that reaches every member account with the group's
// record.
Response DemoWorldState::createChat(const tl::conversation::TLPCreateChat& request, int viewer)
{
    if (!request.chat)
        return errorResponse(tl::TL_errorBadRequest());
    const QString title =
        QString::fromStdString(request.chat->title.cdata(TLstring::kTypeId)->value).trimmed();
    if (title.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    const qint32 self = viewers.at(viewer).account.userId;
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    DemoChat chat;
    chat.kind = ChatKind::Group;
    chat.id = nextGroupId;
    chat.title = title;
    chat.creator = self;
    chat.createdAt = now;
    chat.callToken = newMeetingToken();
    chat.members = {self};
    for (const auto& user : request.chat->users) {
        qint32 id = 0;
        if (user && user->asInputUserSelf())
            id = self;
        else if (const auto* named = user ? user->asInputUser() : nullptr)
            id = named->userId.value;
        if (!knownUser(id))
            return errorResponse(tl::TL_errorBadRequest());
        if (!chat.members.contains(id))
            chat.members.append(id);
    }
    for (int i = 0; i < viewers.size(); ++i) {
        if (chat.members.contains(viewers.at(i).account.userId))
            chat.viewers.append(i);
    }
    DemoMessage opening;
    opening.id = 1;
    opening.fromUser = self;
    opening.date = now;
    opening.unread = true;
    opening.action = QSharedPointer<tl::TL_messageActionChatCreate>::create(
        TLstring(title), participants(chat), TLint(1));
    chat.messages.append(opening);
    ++nextGroupId;
    chats.append(chat);

    const DemoChat& made = chats.constLast();
    Response response = resultResponse(
        tl::conversation::TL_createChatResponse(chatRecord(made, viewer), participants(made)));
    spreadNew(made, opening, viewer, TLlong(0), response, true);
    return response;
}

// The preview of a link, the same page each time it is asked for.
Response DemoWorldState::webPageByUrl(const tl::opengraph::TLPGetWebPageByUrl& request)
{
    const QString url = QString::fromStdString(request.url.cdata(TLstring::kTypeId)->value);
    quint64 id = webPageIds.value(url);
    if (id == 0) {
        id = kFirstWebPage + quint64(webPageIds.size());
        webPageIds.insert(url, id);
        webPageUrls.insert(id, url);
    }
    const auto page = webPage(id);
    return resultResponse(*page);
}

// The account's own username, unless another account holds it; every
// account hears of the change.
Response DemoWorldState::updateAlias(const tl::alias::TLPUpdateAlias& request, int viewer)
{
    const QString alias = QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value);
    if (const auto* channel = request.aliasType ? request.aliasType->asAliasTypeChannel() : nullptr)
        return channelAlias(channel->channelId.value, alias, viewer);
    if (!request.aliasType || !request.aliasType->asAliasTypeUser())
        return errorResponse(tl::TL_errorNotSupportedError());
    if (!alias.isEmpty() && aliasHolder(alias, viewer) != 0)
        return errorResponse(tl::TL_errorBadRequestAliasOccupied());
    Viewer& v = viewers[viewer];
    Response response = resultResponse(tl::RVL_void());
    if (v.alias == alias)
        return response;
    v.alias = alias;
    // Its own user carries it from now on, at the next sign-in too.
    signIn->setAccountAlias(v.account.accountId, organizationId, alias);
    const qint32 version = ++v.aliasVersion;
    const qint32 self = v.account.userId;
    const QList<int> everyone = everyViewer();
    push(
        everyone, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAlias>::create(
                TLint(organizationId), TLstring(alias),
                QSharedPointer<tl::TL_peerUser>::create(self), TLint(version), TLint(seq));
        },
        response, false);
    return response;
}

// A notification or last-seen setting the account changed comes back to
// it alone, as the update that carries the new value.
Response DemoWorldState::ownSetting(
    const std::function<QSharedPointer<up::TLUserUpdate>(qint32)>& make, int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    push(
        {viewer}, viewer, [&](int, qint32 seq) { return make(seq); }, response, false);
    return response;
}

// A channel's new name reaches every member as an alias update of the
// channel; its old link then names nothing.
Response DemoWorldState::channelAlias(qint32 channelId, const QString& alias, int viewer)
{
    int index = -1;
    for (int i = 0; index < 0 && i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (chat.kind == ChatKind::Channel && chat.id == channelId && chat.viewers.contains(viewer))
            index = i;
    }
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!managesChannel(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    if (!alias.isEmpty() && !channelAliasFree(alias, channelId))
        return errorResponse(tl::TL_errorBadRequestAliasOccupied());
    Response response = resultResponse(tl::RVL_void());
    if (chat.alias == alias)
        return response;
    chat.alias = alias;
    ++chat.version;
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAlias>::create(TLint(organizationId),
                                                                  TLstring(alias), peerOf(chat, w),
                                                                  TLint(chat.version), TLint(seq));
        },
        response, true);
    return response;
}

bool DemoWorldState::channelAliasFree(const QString& alias, qint32 channelId) const
{
    return chatAliasFree(alias, ChatKind::Channel, channelId);
}

bool DemoWorldState::chatAliasFree(const QString& alias, ChatKind kind, qint64 id) const
{
    for (const DemoChat& chat : chats) {
        if (chat.kind == kind && chat.id == id)
            continue;
        if (chat.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return false;
    }
    return aliasHolder(alias, -1) == 0;
}

// A username is free unless another account, a colleague or the bot holds
// it; a channel's name unless another chat or any user holds it.
Response DemoWorldState::checkAlias(const tl::alias::TLPCheckAlias& request, int viewer) const
{
    const QString alias = QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value);
    const auto* channel = request.aliasType ? request.aliasType->asAliasTypeChannel() : nullptr;
    const auto* group = request.aliasType ? request.aliasType->asAliasTypeChat() : nullptr;
    const auto* anonymous =
        request.aliasType ? request.aliasType->asAliasTypeAnonymousChat() : nullptr;
    bool free = aliasHolder(alias, viewer) == 0;
    if (channel)
        free = channelAliasFree(alias, channel->channelId.value);
    else if (group)
        free = chatAliasFree(alias, ChatKind::Group, group->chatId.value);
    else if (anonymous)
        free = chatAliasFree(alias, ChatKind::Anonymous, qint64(anonymous->anonChatId.value));
    return resultResponse(tl::alias::TL_checkAliasResponse(request.alias, TLBool(free)));
}

qint32 DemoWorldState::aliasHolder(const QString& alias, int viewer) const
{
    if (alias.isEmpty())
        return 0;
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer && viewers.at(i).alias.compare(alias, Qt::CaseInsensitive) == 0)
            return viewers.at(i).account.userId;
    }
    for (const auto& other : others) {
        const auto* user = other->asUser();
        if (user && QString::fromStdString(user->username.cdata(TLstring::kTypeId)->value)
                            .compare(alias, Qt::CaseInsensitive) == 0)
            return user->id_.value;
    }
    if (alias.compare(QLatin1String(kHelperBotAlias), Qt::CaseInsensitive) == 0)
        return kHelperBot;
    return 0;
}

// The account or the public channel or anonymous group holding the
// username (a leading "@" aside, in any case), with its record; none is not
// found.
Response DemoWorldState::resolveAlias(const tl::alias::TLPResolveAlias& request, int viewer) const
{
    QString alias = QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value).trimmed();
    if (alias.startsWith(QLatin1Char('@')))
        alias.remove(0, 1);
    if (alias.isEmpty())
        return errorResponse(tl::TL_errorNotFound());
    auto named = mentioned(viewer);
    if (viewers.at(viewer).alias.compare(alias, Qt::CaseInsensitive) == 0)
        return resultResponse(tl::alias::TL_resolveAliasResponse(
            QSharedPointer<tl::TL_peerUser>::create(TLint(viewers.at(viewer).account.userId)),
            named));
    if (const qint32 holder = aliasHolder(alias, viewer))
        return resultResponse(tl::alias::TL_resolveAliasResponse(
            QSharedPointer<tl::TL_peerUser>::create(TLint(holder)), named));
    for (const DemoChat& chat : chats) {
        if (chat.alias.isEmpty() || chat.alias.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        if (chat.kind == ChatKind::Channel)
            named->channels.append(channelRecord(chat, viewer));
        else if (chat.kind == ChatKind::Anonymous)
            named->anonChats.append(anonymousRecord(chat, viewer));
        else
            continue;
        return resultResponse(tl::alias::TL_resolveAliasResponse(peerOf(chat, viewer), named));
    }
    return errorResponse(tl::TL_errorNotFound());
}

// The viewer's messages up to the id are hidden from it alone.
Response DemoWorldState::clearHistory(const tl::messages::TLPDeleteHistory& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    for (DemoMessage& message : chat.messages) {
        if (message.id <= request.maxId.value && !message.hiddenFor.contains(viewer))
            message.hiddenFor.append(viewer);
    }
    Response response = resultResponse(tl::RVL_void());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteHistory>::create(
                TLint(organizationId), peerOf(chat, w), request.maxId, TLint(0), TLint(seq));
        },
        response, false);
    return response;
}

// The viewer's history of the chat goes; from a group it also leaves, and
// the members who stay get the new member list and a service message of
// its leaving.
Response DemoWorldState::leave(const tl::conversation::TLPDeleteConversation& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    // A group kept after a removal goes for the viewer alone.
    if (const int kept = index < 0 ? keptGroupOf(request.peer.data(), viewer) : -1; kept >= 0) {
        DemoChat& chat = chats[kept];
        chat.removedAt.remove(viewer);
        Response response = resultResponse(tl::RVL_void());
        conversationGone(chat, viewer, response);
        return response;
    }
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    chat.removedAt.remove(viewer);
    // The office's channel stays; its creator deletes a channel made here.
    if (chat.kind == ChatKind::Channel && chat.id != kChannelId &&
        chat.creator != viewers.at(viewer).account.userId)
        return leaveChannel(chat, viewer);
    if (chat.kind == ChatKind::Anonymous && !chat.identities.isEmpty())
        return leaveAnonymous(chat, viewer);
    if (chat.kind == ChatKind::Channel || chat.kind == ChatKind::Anonymous)
        return errorResponse(tl::TL_errorNotSupportedError());
    for (DemoMessage& message : chat.messages) {
        if (!message.hiddenFor.contains(viewer))
            message.hiddenFor.append(viewer);
    }
    Response response = resultResponse(tl::RVL_void());
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
                TLint(organizationId), peerOf(chat, w), TLint(now), TLint(0), TLint(seq));
        },
        response, false);
    if (chat.kind != ChatKind::Group)
        return response;
    const qint32 self = viewers.at(viewer).account.userId;
    Vector<tl::TLChatParticipant> leaving;
    for (const auto& member : participants(chat)) {
        if (member->userId.value == self)
            leaving.append(member);
    }
    chat.members.removeAll(self);
    chat.admins.removeAll(self);
    chat.viewers.removeAll(viewer);
    ++chat.version;
    spread(
        chat, -1,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateConversationParticipants>::create(
                TLint(organizationId), peerOf(chat, w), participants(chat), TLint(chat.version),
                TLint(seq));
        },
        response);
    // The members who stay see it in the group as the leaver's own removal.
    ++chat.version;
    const Response told = announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(leaving, TLint(chat.version)));
    response.pushes.append(told.pushes);
    return response;
}

// The account's presence: online for a while, or offline since now. The
// other accounts hear of it at once, each under its key's next useq.
Response DemoWorldState::updateStatus(const tl::account::TLPUpdateStatus& request, int viewer)
{
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Viewer& v = viewers[viewer];
    if (request.offline.value)
        v.status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now));
    else
        v.status = QSharedPointer<tl::TL_userStatusOnline>::create(TLint(now + kOnlineSeconds));
    Response response = resultResponse(tl::RVL_void());
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer)
            pushStatus(viewer, i, response);
    }
    return response;
}

// Shown online until its presence ran out, the account is offline from now
// on; the other accounts hear of it as of a report.
void DemoWorldState::signedOut(qint32 accountId, Response& response)
{
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    for (int viewer = 0; viewer < viewers.size(); ++viewer) {
        Viewer& v = viewers[viewer];
        const auto* online = v.status ? v.status->asUserStatusOnline() : nullptr;
        if (v.account.accountId != accountId || !online || online->expires.value <= now)
            continue;
        v.status = QSharedPointer<tl::TL_userStatusOffline>::create(TLint(now));
        for (int i = 0; i < viewers.size(); ++i) {
            if (i != viewer)
                pushStatus(viewer, i, response);
        }
    }
}

// The presence of the other accounts that reported one, as the viewer may
// see it.
Response DemoWorldState::statuses(int viewer) const
{
    tl::TL_usersStatuses out;
    for (int i = 0; i < viewers.size(); ++i) {
        if (i == viewer)
            continue;
        const QSharedPointer<tl::TLUserStatus> status = statusSeen(i, viewer);
        if (status)
            out.statuses.append(QSharedPointer<tl::TL_userStatusContainer>::create(
                TLint(viewers.at(i).account.userId), status));
    }
    return resultResponse(out);
}

// The new last-seen rule comes back to its account; the other accounts get
// the presence they may now see.
Response DemoWorldState::statusPrivacy(const tl::users::TLPUpdateUserStatusPrivacy& request,
                                       int viewer)
{
    viewers[viewer].statusPrivacy = request.statusPrivacy;
    // The own user of a later sign-in carries the rule.
    signIn->setStatusPrivacy(viewers.at(viewer).account.accountId, request.statusPrivacy);
    Response response = ownSetting(
        [&](qint32 seq) {
            return QSharedPointer<up::TL_userUpdateStatusPrivacyChanged>::create(
                TLint(organizationId), request.statusPrivacy, TLint(seq));
        },
        viewer);
    for (int i = 0; i < viewers.size(); ++i) {
        if (i != viewer)
            pushStatus(viewer, i, response);
    }
    return response;
}

Response DemoWorldState::accountSetting(
    const std::function<QSharedPointer<up::TLAccountUpdate>(qint32)>& make, int viewer)
{
    Viewer& v = viewers[viewer];
    const qint32 seq = ++v.lastAccountSeq;
    const QSharedPointer<up::TLAccountUpdate> update = make(seq);
    v.accountLog.insert(seq, update);
    Response response = resultResponse(tl::RVL_void());
    const QByteArray body = objectBytes(up::TL_accountUpdatesShort(update));
    response.pushes.append({body, 0, 0});
    for (const quint64 key : keysOf(viewer, true))
        response.pushes.append({body, 0, key});
    return response;
}

// The updates of the viewer's own account stream after the seq, in one
// difference.
Response DemoWorldState::accountDifference(const up::TLPGetAccountDifference& request,
                                           int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    if (request.seq.value >= v.lastAccountSeq)
        return resultResponse(up::TL_accountDifferenceEmpty());
    Vector<up::TLAccountUpdate> list;
    for (auto it = v.accountLog.upperBound(request.seq.value); it != v.accountLog.end(); ++it)
        list.append(it.value());
    return resultResponse(up::TL_accountDifference(
        list, Vector<tl::organization::TLOrganization>(),
        QSharedPointer<up::TL_accountState>::create(TLint(v.lastAccountSeq), TLint(0))));
}

// The session of the asking key, and the account's second device until it
// is ended.
Response DemoWorldState::sessions(quint64 keyId, int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    tl::auth::TL_activeSessions out;
    out.sessions.append(QSharedPointer<tl::auth::TL_authSession>::create(
        TLlong(keyId), TLstring("Brivola Desktop"), TLstring("Linux"),
        TLint(qint32(QDateTime::currentSecsSinceEpoch())), TLstring("Local network")));
    // The account's other desktops, as they signed in.
    for (const quint64 other : signIn->keysOf(v.account.accountId)) {
        if (other != keyId)
            out.sessions.append(QSharedPointer<tl::auth::TL_authSession>::create(
                TLlong(other), TLstring("Brivola Desktop"), TLstring("Linux"),
                TLint(signIn->signedInAt(other)), TLstring("Local network")));
    }
    if (v.otherDeviceSignedIn)
        out.sessions.append(QSharedPointer<tl::auth::TL_authSession>::create(
            TLlong(kOtherDeviceKey + quint64(v.account.accountId)), TLstring("Brivola Mobile"),
            TLstring("Phone"), TLint(created), TLstring("Berlin, Germany")));
    return resultResponse(out);
}

namespace {

// The bakery opens 07:00 to 18:00 from Monday to Saturday and on Sunday
// mornings.
QSharedPointer<tl::business::TLBusinessSchedule> bakeryHours()
{
    const auto at = [](qint32 hours) {
        return QSharedPointer<tl::TL_time>::create(TLint(hours), TLint(0), TLint(0));
    };
    Vector<tl::TLDayOfWeek> weekdays;
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekMonday>::create());
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekTuesday>::create());
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekWednesday>::create());
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekThursday>::create());
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekFriday>::create());
    weekdays.append(QSharedPointer<tl::TL_dayOfWeekSaturday>::create());
    Vector<tl::TLDayOfWeek> sunday;
    sunday.append(QSharedPointer<tl::TL_dayOfWeekSunday>::create());
    Vector<tl::business::TLBusinessScheduleItem> items;
    items.append(QSharedPointer<tl::business::TL_businessScheduleItem>::create(
        QSharedPointer<tl::TL_timeInterval>::create(at(7), at(18)), weekdays));
    items.append(QSharedPointer<tl::business::TL_businessScheduleItem>::create(
        QSharedPointer<tl::TL_timeInterval>::create(at(8), at(12)), sunday));
    return QSharedPointer<tl::business::TL_businessSchedule>::create(items);
}

}  // namespace

Response DemoWorldState::businessProfile(const tl::business::TLPGetBusinessProfile& request,
                                         int viewer) const
{
    const qint32 userId = userIdOf(request.user, viewer);
    if (const auto info = businessOf(userId)) {
        QSharedPointer<tl::business::TLBusinessSchedule> hours = businessHours.value(userId);
        if (!hours)
            hours = QSharedPointer<tl::business::TL_businessSchedule>::create();
        QSharedPointer<tl::business::TLBusinessAvailability> availability =
            businessAvailability.value(userId);
        if (!availability)
            availability = QSharedPointer<tl::business::TL_businessAvailabilityAvailable>::create();
        QSharedPointer<tl::TLPhoto> cover = businessCover.value(userId);
        if (!cover)
            cover = QSharedPointer<tl::TL_photoEmpty>::create();
        return resultResponse(tl::business::TL_businessProfile(
            info, cover, hours, availability,
            QSharedPointer<tl::business::TL_businessProfileStatusActive>::create(),
            info->updatedAt));
    }
    if (userId != kBakery)
        return errorResponse(tl::TL_errorNotFound());
    const auto updated = QSharedPointer<tl::TL_dateTime>::create(TLlong(quint64(created)));
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tags;
    tags.append(TLstring("bread"));
    tags.append(TLstring("cakes"));
    return resultResponse(tl::business::TL_businessProfile(
        QSharedPointer<tl::business::TL_businessInfo>::create(
            TLstring("Corner Bakery"), TLstring("Bread, cakes and coffee since 1998."),
            TLstring("Market Street 12"), TLstring("hello@bakery.test"), TLstring("+49 30 1234567"),
            TLlong(quint64(kBakeryCategory)), tags, TLstring(""),
            QSharedPointer<tl::business::TL_businessProfilePrivacy>::create(TLBool(true),
                                                                            TLBool(false)),
            updated),
        QSharedPointer<tl::TL_photoEmpty>::create(), bakeryHours(),
        QSharedPointer<tl::business::TL_businessAvailabilityAvailable>::create(),
        QSharedPointer<tl::business::TL_businessProfileStatusActive>::create(), updated));
}

namespace {

QString plainText(const TLstring& value)
{
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value).trimmed();
}

// The fields of the information the service refuses, by name: it needs a
// name, one to 20 tags, none of them empty, and one of the categories.
tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> refusedFields(
    const tl::business::TL_inputBusinessInfo& info)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> refused;
    if (plainText(info.name).isEmpty())
        refused.append(TLstring("name"));
    bool emptyTag = false;
    for (const TLstring& tag : info.tags)
        emptyTag = emptyTag || plainText(tag).isEmpty();
    if (info.tags.isEmpty() || info.tags.size() > 20 || emptyTag)
        refused.append(TLstring("tags"));
    const bool known = std::any_of(
        kBusinessCategories.cbegin(), kBusinessCategories.cend(),
        [&info](const BusinessCategory& c) { return c.id == qint64(info.categoryId.value); });
    if (!known)
        refused.append(TLstring("categoryId"));
    return refused;
}

}  // namespace

QList<int> DemoWorldState::everyViewer() const
{
    QList<int> all;
    for (int i = 0; i < viewers.size(); ++i)
        all.append(i);
    return all;
}

Response DemoWorldState::voidToEveryone(
    int viewer, const std::function<QSharedPointer<up::TLUserUpdate>(qint32 seq)>& make)
{
    Response response = resultResponse(tl::RVL_void());
    push(
        everyViewer(), viewer, [&](int, qint32 seq) { return make(seq); }, response, false);
    return response;
}

QSharedPointer<tl::business::TL_businessInfo> DemoWorldState::businessOf(qint32 userId) const
{
    for (const Viewer& v : viewers) {
        if (v.account.userId == userId)
            return signIn->businessInfo(v.account.accountId);
    }
    return {};
}

namespace {

// The information as stored, dated now; null with the refusal for
// information the service does not take.
QSharedPointer<tl::business::TL_businessInfo> takenInfo(
    const QSharedPointer<tl::business::TLInputBusinessInfo>& input, Response& refusal)
{
    const auto* info = input ? input->asInputBusinessInfo() : nullptr;
    if (!info || !info->privacy) {
        refusal = errorResponse(tl::business::TL_businessProfileErrorForbiddenWrongInput());
        return {};
    }
    const auto refused = refusedFields(*info);
    if (!refused.isEmpty()) {
        refusal = errorResponse(tl::business::TL_businessProfileErrorInputDataIsWrong(refused));
        return {};
    }
    return QSharedPointer<tl::business::TL_businessInfo>::create(
        info->name, info->description, info->address, info->email, info->contactInfo,
        info->categoryId, info->tags, info->site, info->privacy, dateTimeNow());
}

}  // namespace

Response DemoWorldState::upgradeToBusiness(const tl::business::TLPUpgradeToBusiness& request,
                                           int viewer)
{
    const qint32 accountId = viewers.at(viewer).account.accountId;
    if (signIn->businessInfo(accountId))
        return errorResponse(tl::business::TL_businessProfileErrorAlreadyUpgraded());
    Response response;
    const auto info = takenInfo(request.info, response);
    if (!info)
        return response;
    signIn->setBusinessInfo(accountId, info);
    // A new business starts without hours or photos, available.
    businessHours.remove(viewers.at(viewer).account.userId);
    businessAvailability.remove(viewers.at(viewer).account.userId);
    businessGallery.remove(viewers.at(viewer).account.userId);
    businessCover.remove(viewers.at(viewer).account.userId);
    response = resultResponse(tl::RVL_void());
    tellAccount(
        accountId, asker,
        [&](qint32 seq) {
            return QSharedPointer<up::TL_accountUpdateBusinessProfileUpgraded>::create(
                TLint(seq), TLint(accountId), info->updatedAt);
        },
        response);
    return response;
}

Response DemoWorldState::downgradeFromBusiness(int viewer)
{
    const qint32 accountId = viewers.at(viewer).account.accountId;
    if (!signIn->businessInfo(accountId))
        return errorResponse(tl::business::TL_businessProfileErrorAlreadyDowngraded());
    signIn->setBusinessInfo(accountId, {});
    businessHours.remove(viewers.at(viewer).account.userId);
    businessAvailability.remove(viewers.at(viewer).account.userId);
    businessGallery.remove(viewers.at(viewer).account.userId);
    businessCover.remove(viewers.at(viewer).account.userId);
    Response response = resultResponse(tl::RVL_void());
    const auto now = dateTimeNow();
    tellAccount(
        accountId, asker,
        [&](qint32 seq) {
            return QSharedPointer<up::TL_accountUpdateBusinessProfileDowngraded>::create(
                TLint(seq), TLint(accountId), now);
        },
        response);
    return response;
}

Response DemoWorldState::editBusinessInfo(const tl::business::TLPEditBusinessInfo& request,
                                          int viewer)
{
    const qint32 accountId = viewers.at(viewer).account.accountId;
    if (!signIn->businessInfo(accountId))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    Response refusal;
    const auto info = takenInfo(request.info, refusal);
    if (!info)
        return refusal;
    signIn->setBusinessInfo(accountId, info);
    // Every account of the organisation hears of it, the editor too.
    const qint32 self = viewers.at(viewer).account.userId;
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessInfoChanged>::create(
            TLint(organizationId), TLint(seq), TLint(self), info, info->updatedAt);
    });
}

Response DemoWorldState::editBusinessSchedule(const tl::business::TLPEditBusinessSchedule& request,
                                              int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (!businessOf(self))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    for (const auto& item : request.items) {
        const auto* entry = item ? item->asBusinessScheduleItem() : nullptr;
        const auto* range = entry && entry->interval ? entry->interval->asTimeInterval() : nullptr;
        if (!range || !range->from || !range->to || !range->from->asTime() || !range->to->asTime())
            return errorResponse(tl::business::TL_businessProfileErrorForbiddenWrongInput());
    }
    const auto hours = QSharedPointer<tl::business::TL_businessSchedule>::create(request.items);
    businessHours.insert(self, hours);
    const auto now = dateTimeNow();
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessScheduleChanged>::create(
            TLint(organizationId), TLint(self), hours, now, TLint(seq));
    });
}

Response DemoWorldState::setBusinessAvailability(
    const tl::business::TLPSetBusinessAvailability& request, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (!businessOf(self))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    if (!request.availability)
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenWrongInput());
    businessAvailability.insert(self, request.availability);
    const auto now = dateTimeNow();
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessAvailabilityChanged>::create(
            TLint(organizationId), TLint(self), request.availability, now, TLint(seq));
    });
}

Response DemoWorldState::addGalleryPhoto(
    const tl::business::TLPAddBusinessProfileGalleryPhoto& request, int viewer,
    const std::function<qint64(quint64)>& uploadedSize)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (!businessOf(self))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    QSharedPointer<tl::TLPhoto> photo;
    if (!photoOfInput(request.photo, organizationId, uploadedSize, photo) || !photo)
        return errorResponse(tl::TL_errorBadRequest());
    businessGallery[self].append(photo);
    const auto now = dateTimeNow();
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoAdded>::create(
            TLint(organizationId), TLint(seq), TLint(self), photo, now);
    });
}

Response DemoWorldState::editCoverPhoto(const tl::business::TLPEditBusinessProfilePhoto& request,
                                        int viewer,
                                        const std::function<qint64(quint64)>& uploadedSize)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (!businessOf(self))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    // An empty input photo takes the cover away.
    QSharedPointer<tl::TLPhoto> photo;
    if (!photoOfInput(request.photo, organizationId, uploadedSize, photo))
        return errorResponse(tl::TL_errorBadRequest());
    if (photo) {
        businessCover.insert(self, photo);
    } else {
        businessCover.remove(self);
        photo = QSharedPointer<tl::TL_photoEmpty>::create();
    }
    const auto now = dateTimeNow();
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessProfilePhotoChanged>::create(
            TLint(organizationId), TLint(seq), TLint(self), photo, now);
    });
}

Response DemoWorldState::deleteGalleryPhoto(
    const tl::business::TLPDelBusinessProfileGalleryPhoto& request, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (!businessOf(self))
        return errorResponse(tl::business::TL_businessProfileErrorForbiddenNotUpgraded());
    QList<QSharedPointer<tl::TLPhoto>>& photos = businessGallery[self];
    const auto found = std::find_if(photos.begin(), photos.end(), [&](const auto& photo) {
        const auto* p = photo ? photo->asPhoto() : nullptr;
        return p && p->id.value == request.photoId.value;
    });
    if (found == photos.end())
        return errorResponse(tl::TL_errorNotFound());
    photos.erase(found);
    const auto now = dateTimeNow();
    return voidToEveryone(viewer, [&](qint32 seq) {
        return QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>::create(
            TLint(organizationId), TLint(seq), TLint(self), request.photoId, now);
    });
}

namespace {

qint32 secondsOf(const QSharedPointer<tl::TLTime>& time)
{
    const auto* t = time ? time->asTime() : nullptr;
    return t ? t->hours.value * 3600 + t->minutes.value * 60 + t->seconds.value : 0;
}

// The day constructor of a day of the week, 1 Monday to 7 Sunday.
quint32 dayTypeOf(int day)
{
    static const std::array<quint32, 7> ids = {
        tl::TL_dayOfWeekMonday::kTypeId,    tl::TL_dayOfWeekTuesday::kTypeId,
        tl::TL_dayOfWeekWednesday::kTypeId, tl::TL_dayOfWeekThursday::kTypeId,
        tl::TL_dayOfWeekFriday::kTypeId,    tl::TL_dayOfWeekSaturday::kTypeId,
        tl::TL_dayOfWeekSunday::kTypeId};
    return ids.at(size_t(qBound(1, day, 7) - 1));
}

}  // namespace

QSharedPointer<tl::business::TLBusinessCurrentAvailability> DemoWorldState::availabilityNow(
    qint32 userId) const
{
    namespace tb = tl::business;
    const auto set = businessAvailability.value(userId);
    if (!set || set->asBusinessAvailabilityAvailable())
        return QSharedPointer<tb::TL_businessCurrentAvailabilityAvailable>::create();
    if (set->asBusinessAvailabilityBusy())
        return QSharedPointer<tb::TL_businessCurrentAvailabilityBusy>::create();
    if (set->asBusinessAvailabilityUnavailable())
        return QSharedPointer<tb::TL_businessCurrentAvailabilityUnavailable>::create();
    // By its hours: a range that runs past midnight holds on into the next day.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint32 time = now.time().msecsSinceStartOfDay() / 1000;
    const int today = now.date().dayOfWeek();
    const auto on = [](const tb::TL_businessScheduleItem& item, int day) {
        return std::any_of(item.repeatOn.cbegin(), item.repeatOn.cend(),
                           [day](const QSharedPointer<tl::TLDayOfWeek>& d) {
                               return d && d->typeId() == dayTypeOf(day);
                           });
    };
    const auto hours = businessHours.value(userId);
    if (const auto* schedule = hours ? hours->asBusinessSchedule() : nullptr) {
        for (const auto& entry : schedule->items) {
            const auto* item = entry ? entry->asBusinessScheduleItem() : nullptr;
            const auto* range = item && item->interval ? item->interval->asTimeInterval() : nullptr;
            if (!range)
                continue;
            const qint32 from = secondsOf(range->from);
            const qint32 to = secondsOf(range->to);
            const bool open = from < to ? on(*item, today) && time >= from && time < to
                                        : (on(*item, today) && time >= from) ||
                                              (on(*item, today == 1 ? 7 : today - 1) && time < to);
            if (open)
                return QSharedPointer<tb::TL_businessCurrentAvailabilityOpen>::create(
                    item->interval);
        }
    }
    return QSharedPointer<tb::TL_businessCurrentAvailabilityUnavailable>::create();
}

Response DemoWorldState::searchBusinesses(const TLstring& query, const QList<qint64>& categories,
                                          const QString& location, bool filtered, bool openNow,
                                          qint32 limit, qint32 offset, int viewer) const
{
    namespace tb = tl::business;
    const QString text = QString::fromStdString(query.cdata(TLstring::kTypeId)->value).trimmed();
    const QString place = location.trimmed();
    const auto passes = [&](const QString& words, qint64 category, const QString& address,
                            bool open) {
        return (text.isEmpty() ? filtered : words.contains(text, Qt::CaseInsensitive)) &&
               (categories.isEmpty() || categories.contains(category)) &&
               (place.isEmpty() || address.contains(place, Qt::CaseInsensitive)) &&
               (!openNow || open);
    };
    QList<QPair<QSharedPointer<tb::TL_businessCard>, QSharedPointer<tl::TLUser>>> hits;
    // The bakery is open whenever it is asked, so open now keeps it.
    const QSharedPointer<tl::TLUser> bakery = userById(kBakery, viewer);
    if (bakery && passes(QStringLiteral("Corner Bakery Bakery bread cakes"), kBakeryCategory,
                         QStringLiteral("Market Street 12, Berlin, Germany"), true))
        hits.append({QSharedPointer<tb::TL_businessCard>::create(
                         TLstring("Corner Bakery"), QSharedPointer<tl::TL_photoEmpty>::create(),
                         TLlong(quint64(kBakeryCategory)),
                         QSharedPointer<tb::TL_businessCurrentAvailabilityAvailable>::create(),
                         TLstring("Market Street 12"), TLint(kBakery)),
                     bakery});
    // The business accounts that chose to be searchable.
    for (const Viewer& v : viewers) {
        const auto info = signIn->businessInfo(v.account.accountId);
        const auto* privacy =
            info && info->privacy ? info->privacy->asBusinessProfilePrivacy() : nullptr;
        if (!privacy || !privacy->searchable.value)
            continue;
        QStringList words{plainText(info->name), plainText(info->description)};
        for (const BusinessCategory& category : kBusinessCategories) {
            if (category.id == qint64(info->categoryId.value))
                words.append(QLatin1String(category.name));
        }
        for (const TLstring& tag : info->tags)
            words.append(plainText(tag));
        const auto now = availabilityNow(v.account.userId);
        const bool open = now->asBusinessCurrentAvailabilityAvailable() ||
                          now->asBusinessCurrentAvailabilityOpen();
        const QSharedPointer<tl::TLUser> user = userById(v.account.userId, viewer);
        if (user && passes(words.join(QLatin1Char(' ')), qint64(info->categoryId.value),
                           plainText(info->address), open))
            hits.append({QSharedPointer<tb::TL_businessCard>::create(
                             info->name, QSharedPointer<tl::TL_photoEmpty>::create(),
                             info->categoryId, now, info->address, TLint(v.account.userId)),
                         user});
    }
    Vector<tb::TLBusinessCard> cards;
    Vector<tl::TLUser> users;
    const qsizetype first = qMax(offset, 0);
    for (qsizetype i = first; i < hits.size() && i < first + qMax(limit, 0); ++i) {
        cards.append(hits.at(i).first);
        users.append(hits.at(i).second);
    }
    return resultResponse(tb::TL_searchBusinessesResponse(
        cards, users, TLBool(first + qMax(limit, 0) < hits.size())));
}

Response DemoWorldState::suggestLocations(const tl::business::TLPSuggestLocation& request)
{
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<const Place*> hits;
    for (const Place& place : kPlaces) {
        if (!query.isEmpty() &&
            (QLatin1String(place.city).startsWith(query, Qt::CaseInsensitive) ||
             QLatin1String(place.country).startsWith(query, Qt::CaseInsensitive)))
            hits.append(&place);
    }
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::business::TLBusinessLocation> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(QSharedPointer<tl::business::TL_businessLocation>::create(
            TLstring(hits.at(i)->city), TLstring(hits.at(i)->country)));
    return resultResponse(
        tl::business::TL_suggestLocationResponse(page, TLBool(offset + limit < hits.size())));
}

Response DemoWorldState::contacts(int viewer) const
{
    // Everyone the viewer's chats name and it did not take out, by the names
    // it gave them.
    const auto named = mentioned(viewer);
    tl::contacts::TL_contacts list;
    for (const auto& user : named->users) {
        // The bot is nobody's contact.
        if (!user->asUser() || viewers.at(viewer).removedContacts.contains(user->id_.value))
            continue;
        const auto* link = user->asUser()->link->asLink();
        list.contacts.append(QSharedPointer<tl::TL_contact>::create(
            user->id_, TLBool(link && link->foreignContact.value), TLBool(false),
            tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>()));
        list.users.append(user);
    }
    return resultResponse(list);
}

// A chat's members and a channel's record; only the anonymous groups made
// here list their members.
Response DemoWorldState::fullConversation(const tl::conversation::TLPGetFullConversation& request,
                                          int viewer) const
{
    int index = readableChat(request.peer.data(), viewer);
    // A removed member still sees the group, as one outside it.
    if (index < 0)
        index = keptGroupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorForbidden());
    const DemoChat& chat = chats.at(index);
    const auto known = mentioned(viewer);
    if (chat.id == kCrowdGroupId || chat.id == kCrowdChannelId) {
        for (qsizetype i = kCrowdVoices; i < crowd.size(); ++i)
            known->users.append(crowd.at(i));
    }
    switch (chat.kind) {
        case ChatKind::Group:
            return resultResponse(tl::conversation::TL_conversationFullChat(
                chatRecord(chat, viewer), participants(chat), known->users));
        case ChatKind::Channel:
            return resultResponse(tl::conversation::TL_conversationFullChannel(
                channelRecord(chat, viewer), channelParticipants(chat, true),
                channelParticipants(chat), known->users));
        case ChatKind::Anonymous:
            return resultResponse(tl::conversation::TL_conversationFullAnonymousChat(
                anonymousRecord(chat, viewer), anonymousMembers(chat, viewer), known->anonUsers));
        case ChatKind::Direct:
        case ChatKind::Bookmarks:
            break;
    }
    return errorResponse(tl::TL_errorInternalServerError());
}

Response DemoWorldState::announce(DemoChat& chat, int viewer,
                                  const QSharedPointer<tl::TLMessageAction>& action)
{
    DemoMessage message = authored(chat, nextId(chat), viewer);
    message.action = action;
    chat.messages.append(message);
    Response response = resultResponse(tl::RVL_void());
    spreadNew(chat, message, viewer, TLlong(0), response, true);
    return response;
}

QList<qint32> DemoWorldState::usersOf(
    const tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>& users, int viewer) const
{
    QList<qint32> out;
    for (const auto& user : users) {
        qint32 id = 0;
        if (user && user->asInputUserSelf())
            id = viewers.at(viewer).account.userId;
        else if (const auto* named = user ? user->asInputUser() : nullptr)
            id = named->userId.value;
        out.append(knownUser(id) ? id : 0);
    }
    return out;
}

// A group's new title by a member who manages it, announced to its members.
Response DemoWorldState::renameGroup(const tl::conversation::TLPEditConversationTitle& request,
                                     int viewer)
{
    int index = groupOf(request.peer.data(), viewer);
    if (index >= 0 && !managesGroup(chats.at(index), viewer))
        return errorResponse(tl::TL_errorForbidden());
    // An anonymous group made here takes a new title from its owner.
    if (const int anonymous = chatOf(request.peer.data(), viewer);
        index < 0 && anonymous >= 0 && chats.at(anonymous).kind == ChatKind::Anonymous &&
        !chats.at(anonymous).identities.isEmpty()) {
        const DemoChat& chat = chats.at(anonymous);
        if (!chat.viewers.contains(viewer) || chat.ownerIdentity == 0 ||
            identityIn(chat, viewer) != chat.ownerIdentity)
            return errorResponse(tl::TL_errorForbidden());
        index = anonymous;
    }
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    if (title.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    chat.title = title;
    ++chat.version;
    return announce(chat, viewer,
                    QSharedPointer<tl::TL_messageActionConversationEditTitle>::create(
                        TLstring(title), TLint(chat.version)));
}

// A group's new photo by a member who manages it, or a channel's by its
// creator or an administrator: the uploaded file under the media hash (an
// empty one takes the photo away), announced to every member.
Response DemoWorldState::changeGroupPhoto(const tl::conversation::TLPEditConversationPhoto& request,
                                          int viewer,
                                          const std::function<qint64(quint64)>& uploadedSize)
{
    int index = groupOf(request.peer.data(), viewer);
    if (index >= 0 && !managesGroup(chats.at(index), viewer))
        return errorResponse(tl::TL_errorForbidden());
    if (const int channel = chatOf(request.peer.data(), viewer);
        index < 0 && channel >= 0 && chats.at(channel).kind == ChatKind::Channel) {
        if (!managesChannel(chats.at(channel), viewer))
            return errorResponse(tl::TL_errorForbidden());
        index = channel;
    }
    QSharedPointer<tl::TLPhoto> photo;
    if (index < 0 || !photoOfInput(request.photo, organizationId, uploadedSize, photo))
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    chat.photo = photo;
    ++chat.version;
    return announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
            photo ? photo
                  : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
            TLint(chat.version)));
}

bool DemoWorldState::managesGroup(const DemoChat& chat, int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    return (chat.kind == ChatKind::Group && chat.democracy) || chat.creator == self ||
           chat.admins.contains(self);
}

// A group's members are listed; a channel's are the accounts that see it.
bool DemoWorldState::isMember(const DemoChat& chat, qint32 userId) const
{
    if (chat.kind != ChatKind::Channel)
        return chat.members.contains(userId);
    for (int i : chat.viewers) {
        if (viewers.at(i).account.userId == userId)
            return true;
    }
    return false;
}

// "All members are admins" switched on or off, announced to every member.
Response DemoWorldState::editDemocracy(const tl::conversation::TLPEditChatDemocracy& request,
                                       int viewer)
{
    const int index = groupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!managesGroup(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    const bool democracy = request.democracy.value;
    if (chat.democracy == democracy)
        return resultResponse(tl::RVL_void());
    chat.democracy = democracy;
    ++chat.version;
    return announce(chat, viewer,
                    QSharedPointer<tl::TL_messageActionChatEditDemocracy>::create(
                        TLBool(democracy), TLint(chat.version)));
}

// Whether a group shows its history to new members, for the members who
// may manage it; the change reaches every member.
Response DemoWorldState::editHistoryVisibility(
    const tl::conversation::TLPEditChatHistoryVisibility& request, int viewer)
{
    const int index = groupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!managesGroup(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    return switchSetting<up::TL_userUpdateChatHistoryVisibility>(
        chat, &DemoChat::historyVisible, request.historyVisibility.value, viewer);
}

int DemoWorldState::managedChannel(const tl::TLInputPeer* peer, int viewer, Response* refused) const
{
    const int index = chatOf(peer, viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Channel) {
        *refused = errorResponse(tl::TL_errorBadRequest());
        return -1;
    }
    if (!managesChannel(chats.at(index), viewer)) {
        *refused = errorResponse(tl::TL_errorForbidden());
        return -1;
    }
    return index;
}

bool DemoWorldState::managesChannel(const DemoChat& chat, int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    return chat.viewers.contains(viewer) &&
           ((chat.creator != 0 && chat.creator == self) || chat.admins.contains(self));
}

// A channel's new title and description, by its creator or an
// administrator: a new title reaches every member as a service message, and
// the answer carries the channel's new version.
Response DemoWorldState::editChannelInfo(const tl::conversation::TLPEditChannelInfo& request,
                                         int viewer)
{
    Response refused;
    const int index = managedChannel(request.peer.data(), viewer, &refused);
    if (index < 0)
        return refused;
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    const QString about =
        QString::fromStdString(request.about.cdata(TLstring::kTypeId)->value).trimmed();
    if (title.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    const bool renamed = title != chat.title;
    if (renamed || about != chat.about)
        ++chat.version;
    chat.title = title;
    chat.about = about;
    // The records that travel with the service message are the edited ones.
    Response response;
    if (renamed)
        response = announce(chat, viewer,
                            QSharedPointer<tl::TL_messageActionConversationEditTitle>::create(
                                TLstring(title), TLint(chat.version)));
    const QList<Response::Push> pushes = response.pushes;
    response = resultResponse(tl::conversation::TL_editChannelInfoResponse(TLint(chat.version)));
    response.pushes = pushes;
    return response;
}

// Signed posts in a channel, switched by its creator or an administrator:
// the change reaches every member, and the posts made from then on carry
// their author.
Response DemoWorldState::editSignatures(const tl::conversation::TLPEditChannelSignatures& request,
                                        int viewer)
{
    Response refused;
    const int index = managedChannel(request.peer.data(), viewer, &refused);
    if (index < 0)
        return refused;
    return switchSetting<up::TL_userUpdateChannelSignatures>(chats[index], &DemoChat::signatures,
                                                             request.signatures.value, viewer);
}

template <typename Update>
Response DemoWorldState::switchSetting(DemoChat& chat, bool DemoChat::*setting, bool value,
                                       int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    if (chat.*setting == value)
        return response;
    chat.*setting = value;
    ++chat.version;
    spread(
        chat, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<Update>::create(TLint(organizationId), TLint(chat.id),
                                                  TLBool(value), TLint(chat.version), TLint(seq));
        },
        response);
    return response;
}

// Members of a group or of a channel made here made administrators or
// regular members again, announced to every member; the creator keeps its
// role.
Response DemoWorldState::updateStaff(const tl::conversation::TLPUpdateConversationStaff& request,
                                     int viewer)
{
    int index = groupOf(request.peer.data(), viewer);
    if (const int channel = chatOf(request.peer.data(), viewer);
        index < 0 && channel >= 0 && chats.at(channel).kind == ChatKind::Channel &&
        chats.at(channel).creator != 0)
        index = channel;
    if (index < 0 || !request.role)
        return errorResponse(tl::TL_errorBadRequest());
    const bool admin = request.role->asInputRoleAdmin() != nullptr;
    if (!admin && !request.role->asInputRoleRegular())
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!managesGroup(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    const QList<qint32> named = usersOf(request.users, viewer);
    if (named.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    for (qint32 id : named) {
        if (id == 0 || !isMember(chat, id) || id == chat.creator)
            return errorResponse(tl::TL_errorBadRequest());
    }
    const qint32 inviter = chat.creator != 0 ? chat.creator : viewers.first().account.userId;
    Vector<tl::TLChatParticipant> changed;
    for (qint32 id : named) {
        if (chat.admins.contains(id) == admin)
            continue;
        if (admin) {
            chat.admins.append(id);
            changed.append(QSharedPointer<tl::TL_chatParticipantAdmin>::create(
                TLint(id), TLint(inviter), TLint(chat.createdAt)));
        } else {
            chat.admins.removeAll(id);
            changed.append(QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(inviter),
                                                                          TLint(chat.createdAt)));
        }
    }
    if (changed.isEmpty())
        return resultResponse(tl::RVL_void());
    ++chat.version;
    if (admin)
        return announce(chat, viewer,
                        QSharedPointer<tl::TL_messageActionConversationAddAdmins>::create(
                            changed, TLint(chat.version)));
    return announce(chat, viewer,
                    QSharedPointer<tl::TL_messageActionConversationDeleteAdmins>::create(
                        changed, TLint(chat.version)));
}

// The account's own profile: its new name and profile text, answered with
// its user. Every account gets the text; the others, unless they named the
// account themselves, its new name too.
Response DemoWorldState::editProfile(const tl::users::TLPEditUserInfo& request, int viewer)
{
    const auto* input = request.userInfo ? request.userInfo->asInputUserInfo() : nullptr;
    if (!input)
        return errorResponse(tl::TL_errorBadRequest());
    const QString first =
        QString::fromStdString(input->realFirstName.cdata(TLstring::kTypeId)->value).trimmed();
    const QString last =
        QString::fromStdString(input->realLastName.cdata(TLstring::kTypeId)->value).trimmed();
    if (first.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    Viewer& v = viewers[viewer];
    v.account.firstName = first;
    v.account.lastName = last;
    v.info = QSharedPointer<tl::TL_userInfo>::create(
        TLstring(first), TLstring(last), input->gender, input->birthday, input->country,
        input->email, input->about, input->title, input->organization);
    signIn->setAccountName(v.account.accountId, first, last);
    signIn->setAccountInfo(v.account.accountId, v.info);
    const qint32 self = v.account.userId;
    Response response = resultResponse(*accountUser(viewer, viewer));
    QList<int> everyone;
    QList<int> renamed;
    for (int i = 0; i < viewers.size(); ++i) {
        everyone.append(i);
        if (i != viewer && !viewers.at(i).contactNames.contains(self))
            renamed.append(i);
    }
    const QSharedPointer<tl::TLUserInfo> info = v.info;
    push(
        everyone, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserInfo>::create(TLint(organizationId),
                                                                     TLint(self), info, TLint(seq));
        },
        response, false);
    push(
        renamed, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateEditContact>::create(
                TLint(organizationId), TLint(self), TLstring(first), TLstring(last), TLint(seq));
        },
        response, false);
    return response;
}

// The account's new profile photo, the uploaded file under the media hash,
// or none for an empty one; answered with it and pushed to every account.
Response DemoWorldState::editProfilePhoto(const tl::photos::TLPEditProfilePhoto& request,
                                          int viewer,
                                          const std::function<qint64(quint64)>& uploadedSize)
{
    QSharedPointer<tl::TLPhoto> photo;
    if (!photoOfInput(request.photo, organizationId, uploadedSize, photo))
        return errorResponse(tl::TL_errorBadRequest());
    Viewer& v = viewers[viewer];
    v.photo = photo;
    signIn->setAccountPhoto(v.account.accountId, organizationId, photo);
    const QSharedPointer<tl::TLPhoto> shown =
        photo ? photo : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create());
    const qint32 self = v.account.userId;
    Response response = resultResponse(*shown);
    const QList<int> everyone = everyViewer();
    push(
        everyone, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserPhoto>::create(
                TLint(organizationId), TLint(self), shown, TLBool(false), TLint(seq));
        },
        response, false);
    return response;
}

// The members just added to a group or channel, announced to everyone in it.
Response DemoWorldState::announceAdded(DemoChat& chat, int viewer,
                                       const Vector<tl::TLChatParticipant>& added)
{
    if (added.isEmpty())
        return resultResponse(tl::RVL_void());
    ++chat.version;
    return announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionChatAddUsers>::create(added, TLint(chat.version)));
}

// Users who join a group, announced to every member, the new ones too.
Response DemoWorldState::addMembers(const tl::conversation::TLPAddConversationUsers& request,
                                    int viewer)
{
    // Oneself into a listed channel, or into a public one not yet in:
    // joining it.
    const int open = readableChat(request.peer.data(), viewer);
    if (open >= 0 && isOpenChannel(chats.at(open)) &&
        (chats.at(open).listed || !chats.at(open).viewers.contains(viewer))) {
        if (request.users.size() != 1 || !request.users.first() ||
            !request.users.first()->asInputUserSelf())
            return errorResponse(tl::TL_errorForbidden());
        return joinChannel(chats[open], viewer);
    }
    const int index = chatOf(request.peer.data(), viewer);
    const QList<qint32> named = usersOf(request.users, viewer);
    if (index >= 0 && chats.at(index).kind == ChatKind::Channel && chats.at(index).creator != 0) {
        if (named.isEmpty() || named.contains(0))
            return errorResponse(tl::TL_errorBadRequest());
        return addToChannel(chats[index], named, viewer);
    }
    if (index < 0 || chats.at(index).kind != ChatKind::Group)
        return errorResponse(tl::TL_errorBadRequest());
    if (named.isEmpty() || named.contains(0))
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    // Only those who manage the group add to it.
    if (!managesGroup(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    const qint32 self = viewers.at(viewer).account.userId;
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Vector<tl::TLChatParticipant> added;
    QList<int> joined;
    for (qint32 id : named) {
        if (chat.members.contains(id))
            continue;
        chat.members.append(id);
        added.append(
            QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(self), TLint(now)));
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id && !chat.viewers.contains(i)) {
                chat.viewers.append(i);
                joined.append(i);
            }
        }
    }
    // A group that hides its history from new members shows the accounts
    // added now only what comes from their joining on.
    if (!chat.historyVisible) {
        for (DemoMessage& message : chat.messages) {
            for (int i : std::as_const(joined)) {
                if (!message.hiddenFor.contains(i))
                    message.hiddenFor.append(i);
            }
        }
    }
    return announceAdded(chat, viewer, added);
}

// Members who leave a group by another member's hand; the removed ones
// still hear of it, then see the group only up to there.
Response DemoWorldState::removeMembers(const tl::conversation::TLPDeleteConversationUsers& request,
                                       int viewer)
{
    const int index = groupOf(request.peer.data(), viewer);
    if (index < 0)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    const QList<qint32> named = usersOf(request.users, viewer);
    if (named.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    for (qint32 id : named) {
        if (id == 0 || !chat.members.contains(id) || id == chat.creator)
            return errorResponse(tl::TL_errorBadRequest());
    }
    // Others are removed only by those who manage the group.
    const qint32 self = viewers.at(viewer).account.userId;
    if (named != QList<qint32>{self} && !managesGroup(chat, viewer))
        return errorResponse(tl::TL_errorForbidden());
    Vector<tl::TLChatParticipant> removed;
    for (const auto& member : participants(chat)) {
        if (named.contains(member->userId.value))
            removed.append(member);
    }
    ++chat.version;
    // The removed ones hear of it as outsiders already, without the join link.
    for (qint32 id : named) {
        chat.members.removeAll(id);
        chat.admins.removeAll(id);
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id)
                chat.linkHolders.removeAll(i);
        }
    }
    Response response = announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionChatDeleteUsers>::create(removed, TLint(chat.version)));
    for (qint32 id : named) {
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id && chat.viewers.removeAll(i) > 0)
                chat.removedAt.insert(i, chat.messages.last().id);
        }
    }
    return response;
}

// A fresh join link token for a group of the viewer; the old one is void,
// and the other members hear the new one.
Response DemoWorldState::newInviteToken(
    const tl::conversation::TLPUpdateChatInvitationToken& request, int viewer)
{
    for (DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Group || chat.id != request.chatId.value ||
            !chat.viewers.contains(viewer))
            continue;
        if (!managesGroup(chat, viewer))
            return errorResponse(tl::TL_errorForbidden());
        chat.inviteToken = QStringLiteral("g%1t%2").arg(chat.id).arg(++chat.inviteTokens);
        chat.linkHolders.clear();
        Response response = resultResponse(
            tl::conversation::TL_updateChatInvitationTokenResponse(TLstring(chat.inviteToken)));
        pushInviteToken(chat, chat.inviteToken, viewer, response);
        return response;
    }
    return errorResponse(tl::TL_errorBadRequest());
}

// A user of the organisation blocked or unblocked by the account; the
// change comes back in its own stream.
Response DemoWorldState::setBlocked(qint32 userId, bool blocked, int viewer)
{
    Viewer& v = viewers[viewer];
    if (!knownUser(userId) || userId == v.account.userId)
        return errorResponse(tl::TL_errorBadRequest());
    Response response = resultResponse(tl::RVL_void());
    if (v.blocked.contains(userId) == blocked)
        return response;
    if (blocked)
        v.blocked.insert(userId, qint32(QDateTime::currentSecsSinceEpoch()));
    else
        v.blocked.remove(userId);
    push(
        {viewer}, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateUserBlocked>::create(
                TLint(organizationId), TLint(userId), TLBool(blocked), TLint(seq));
        },
        response, false);
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.userId != userId)
            continue;
        if (blocked) {
            // The blocked account no longer sees the blocker's presence.
            if (v.status)
                pushStatusOf(viewer, i, QSharedPointer<tl::TL_userStatusEmpty>::create(), response);
        } else {
            // Each sees the other's presence again, the blocker in place
            // of "blocked".
            pushStatus(i, viewer, response);
            pushStatus(viewer, i, response);
        }
    }
    return response;
}

Response DemoWorldState::blockedList(int viewer) const
{
    tl::users::TL_blocked out;
    const Viewer& v = viewers.at(viewer);
    for (auto it = v.blocked.cbegin(); it != v.blocked.cend(); ++it) {
        const QSharedPointer<tl::TLUser> user = userById(it.key(), viewer);
        if (user)
            out.users.append(
                QSharedPointer<tl::users::TL_blockedUser>::create(user, TLint(it.value())));
    }
    return resultResponse(out);
}

int DemoWorldState::readableChat(const tl::TLInputPeer* peer, int viewer) const
{
    const int index = chatOf(peer, viewer);
    if (index >= 0 || !peer)
        return index;
    const auto* channel = const_cast<tl::TLInputPeer*>(peer)->asInputPeerChannel();
    for (int i = 0; channel && i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (isOpenChannel(chat) && chat.id == channel->channelId.value)
            return i;
    }
    return -1;
}

int DemoWorldState::keptGroupOf(const tl::TLInputPeer* peer, int viewer) const
{
    const auto* group = peer ? const_cast<tl::TLInputPeer*>(peer)->asInputPeerChat() : nullptr;
    for (int i = 0; group && i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (chat.kind == ChatKind::Group && chat.id == group->chatId.value &&
            !chat.viewers.contains(viewer) && chat.removedAt.contains(viewer))
            return i;
    }
    return -1;
}

qint32 DemoWorldState::readableUpTo(const DemoChat& chat, int viewer)
{
    if (chat.viewers.contains(viewer))
        return std::numeric_limits<qint32>::max();
    return chat.removedAt.value(viewer, std::numeric_limits<qint32>::max());
}

bool DemoWorldState::isOpenChannel(const DemoChat& chat)
{
    return chat.kind == ChatKind::Channel && (chat.listed || !chat.alias.isEmpty());
}

Response DemoWorldState::listedChannels(int viewer) const
{
    tl::conversation::TL_getListedChannelsResponse out;
    for (const DemoChat& chat : chats) {
        if (chat.kind == ChatKind::Channel && chat.listed)
            out.channels.append(channelRecord(chat, viewer));
    }
    return resultResponse(out);
}

// The viewer's new role reaches it with the channel's record; the channel
// comes into its list with its latest message.
Response DemoWorldState::joinChannel(DemoChat& chat, int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    if (chat.viewers.contains(viewer))
        return response;
    chat.viewers.append(viewer);
    ++chat.memberCount;
    ++chat.version;
    pushRole(chat, viewer, QSharedPointer<tl::TL_roleRegular>::create(), response, true);
    pushMemberCount(chat, viewer, response);
    if (!chat.messages.isEmpty()) {
        const DemoMessage& latest = chat.messages.constLast();
        push(
            {viewer}, viewer,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateNewMessage>::create(
                    TLint(organizationId), view(chat, latest, w), TLlong(0), TLint(seq));
            },
            response, true);
    }
    return response;
}

// The channel leaves the viewer's list; it stays in the directory. The
// viewer hears of the new role before the conversation goes, since a role
// change puts a conversation back on the list.
Response DemoWorldState::leaveChannel(DemoChat& chat, int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    chat.viewers.removeAll(viewer);
    chat.admins.removeAll(viewers.at(viewer).account.userId);
    chat.drafts.remove(viewer);
    --chat.memberCount;
    ++chat.version;
    pushRole(chat, viewer, QSharedPointer<tl::TL_roleOutsider>::create(), response, false);
    conversationGone(chat, viewer, response);
    pushMemberCount(chat, viewer, response);
    return response;
}

void DemoWorldState::pushMemberCount(const DemoChat& chat, int viewer, Response& response) const
{
    const auto update = QSharedPointer<up::TL_transientUpdateChannelParticipantsCount>::create(
        TLint(organizationId), TLint(chat.id), TLint(chat.memberCount), TLint(chat.version));
    for (int w : chat.viewers) {
        if (w == viewer)
            continue;
        for (const quint64 key : keysOf(w, false))
            response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
    }
}

// An anonymous group of the viewer alone, under a new identity named as its
// owner asked; it opens with a service message in the viewer's stream.
Response DemoWorldState::createAnonymous(const tl::anonymous::TLPCreateGroupAnonymousChat& request,
                                         int viewer)
{
    if (!request.chat)
        return errorResponse(tl::TL_errorBadRequest());
    QString title;
    QString owner;
    QString alias;
    if (const auto* open = request.chat->asInputGroupAnonymousChatPublic()) {
        title = QString::fromStdString(open->title.cdata(TLstring::kTypeId)->value);
        owner = QString::fromStdString(open->ownerName.cdata(TLstring::kTypeId)->value);
        alias = QString::fromStdString(open->alias.cdata(TLstring::kTypeId)->value).trimmed();
        if (alias.isEmpty())
            return errorResponse(tl::TL_errorBadRequest());
        if (!aliasFree(alias))
            return errorResponse(tl::TL_errorBadRequestAliasOccupied());
    } else if (const auto* closed = request.chat->asInputGroupAnonymousChatPrivate()) {
        title = QString::fromStdString(closed->title.cdata(TLstring::kTypeId)->value);
        owner = QString::fromStdString(closed->ownerName.cdata(TLstring::kTypeId)->value);
    }
    title = title.trimmed();
    owner = owner.trimmed();
    if (title.isEmpty() || owner.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());

    const qint64 identity = nextIdentity++;
    DemoChat chat;
    chat.kind = ChatKind::Anonymous;
    chat.id = nextAnonymousChatId++;
    chat.title = title;
    chat.alias = alias;
    chat.viewers = {viewer};
    chat.memberCount = 1;
    chat.createdAt = qint32(QDateTime::currentSecsSinceEpoch());
    chat.identities.insert(viewer, identity);
    chat.identityNames.insert(identity, owner);
    chat.ownerIdentity = identity;
    if (alias.isEmpty())
        chat.anonymousToken = newMeetingToken();
    const auto ownerEntry =
        QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(quint64(identity))),
            QSharedPointer<tl::TL_roleCreator>::create());
    Vector<tl::anonymous::TLAnonymousConversationParticipant> members;
    members.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
        QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(identity))),
        QSharedPointer<tl::TL_roleCreator>::create()));
    DemoMessage opening = authored(chat, 1, viewer);
    opening.action = QSharedPointer<tl::TL_messageActionAnonymousChatCreate>::create(
        TLstring(title), members, TLint(chat.version));
    chat.messages.append(opening);
    chats.append(chat);

    const DemoChat& made = chats.constLast();
    Response response = resultResponse(tl::anonymous::TL_createGroupAnonymousChatResponse(
        anonymousRecord(made, viewer), ownerEntry));
    spreadNew(made, opening, viewer, TLlong(0), response, true);
    return response;
}

Vector<tl::anonymous::TLAnonymousConversationParticipant> DemoWorldState::anonymousMembers(
    const DemoChat& chat, int viewer) const
{
    Vector<tl::anonymous::TLAnonymousConversationParticipant> out;
    if (chat.deleted)
        return out;
    const auto add = [&chat, &out](qint64 identity, bool self) {
        const TLlong id{quint64(identity)};
        QSharedPointer<tl::TLAnonymousParticipantId> who;
        if (self)
            who = QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(id);
        else
            who = QSharedPointer<tl::TL_anonymousParticipantId>::create(id);
        QSharedPointer<tl::TLRole> role;
        if (chat.ownerIdentity != 0 && identity == chat.ownerIdentity)
            role = QSharedPointer<tl::TL_roleCreator>::create();
        else
            role = QSharedPointer<tl::TL_roleRegular>::create();
        out.append(
            QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(who, role));
    };
    for (const qint64 identity : chat.guestIdentities)
        add(identity, false);
    // The seeded group's accounts are in it under their own identities.
    for (const int w : chat.viewers) {
        if (!chat.identities.contains(w))
            add(viewers.at(w).anonymousId, w == viewer);
    }
    for (auto it = chat.identities.cbegin(); it != chat.identities.cend(); ++it) {
        if (chat.viewers.contains(it.key()))
            add(it.value(), it.key() == viewer);
    }
    return out;
}

void DemoWorldState::pushAnonymousMembers(const DemoChat& chat, int viewer, Response& response,
                                          bool withPeers)
{
    push(
        chat.viewers, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAnonymousConversationParticipants>::create(
                TLint(organizationId), peerOf(chat, w), anonymousMembers(chat, w),
                TLint(chat.version), TLint(seq));
        },
        response, withPeers);
}

int DemoWorldState::anonymousByToken(const QString& token) const
{
    if (token.isEmpty())
        return -1;
    for (int i = 0; i < chats.size(); ++i) {
        const DemoChat& chat = chats.at(i);
        if (chat.kind == ChatKind::Anonymous && chat.alias.isEmpty() &&
            chat.anonymousToken == token)
            return i;
    }
    return -1;
}

int DemoWorldState::groupByToken(const QString& token) const
{
    if (token.isEmpty())
        return -1;
    for (int i = 0; i < chats.size(); ++i) {
        if (chats.at(i).kind == ChatKind::Group && chats.at(i).inviteToken == token)
            return i;
    }
    return -1;
}

// The group or private anonymous group a current invitation token names, as
// the viewer sees it; any other token is not found.
Response DemoWorldState::invitationInfo(const tl::conversation::TLPGetInvitationInfo& request,
                                        int viewer)
{
    const QString token = QString::fromStdString(request.token.cdata(TLstring::kTypeId)->value);
    if (const int group = groupByToken(token); group >= 0) {
        if (!chats.at(group).linkHolders.contains(viewer))
            chats[group].linkHolders.append(viewer);
        return resultResponse(
            tl::conversation::TL_invitationInfoChat(chatRecord(chats.at(group), viewer)));
    }
    const int index = anonymousByToken(token);
    if (index < 0)
        return errorResponse(tl::TL_errorNotFound());
    return resultResponse(
        tl::conversation::TL_invitationInfoAnonymousChat(anonymousRecord(chats.at(index), viewer)));
}

// A private group only by its current token, a public one only by its id.
Response DemoWorldState::joinAnonymousByToken(
    const tl::anonymous::TLPJoinAnonymousConversationByToken& request, int viewer)
{
    const int index =
        anonymousByToken(QString::fromStdString(request.token.cdata(TLstring::kTypeId)->value));
    if (index < 0)
        return errorResponse(tl::TL_errorNotFound());
    return joinAnonymous(chats[index], request.name, viewer);
}

// The joiner is added by itself: it hears its role (which loads the
// history afresh) and every member the new member list, then the join is
// announced like an added member. A member who follows the link again
// changes nothing. A group's call link token joins it as its join token does.
Response DemoWorldState::joinByToken(const tl::conversation::TLPJoinConversation& request,
                                     int viewer)
{
    const QString token = QString::fromStdString(request.token.cdata(TLstring::kTypeId)->value);
    int index = groupByToken(token);
    for (int i = 0; index < 0 && !token.isEmpty() && i < chats.size(); ++i) {
        if (chats.at(i).kind == ChatKind::Group && chats.at(i).callToken == token)
            index = i;
    }
    if (index < 0)
        return errorResponse(tl::TL_errorNotFound());
    DemoChat& chat = chats[index];
    const qint32 self = viewers.at(viewer).account.userId;
    if (chat.members.contains(self))
        return resultResponse(tl::RVL_void());
    chat.members.append(self);
    if (!chat.viewers.contains(viewer))
        chat.viewers.append(viewer);
    if (!chat.historyVisible) {
        for (DemoMessage& message : chat.messages) {
            if (!message.hiddenFor.contains(viewer))
                message.hiddenFor.append(viewer);
        }
    }
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    ++chat.version;
    Response response = resultResponse(tl::RVL_void());
    pushRole(chat, viewer, QSharedPointer<tl::TL_roleRegular>::create(), response, true);
    spread(
        chat, -1,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateConversationParticipants>::create(
                TLint(organizationId), peerOf(chat, w), participants(chat), TLint(chat.version),
                TLint(seq));
        },
        response);
    Vector<tl::TLChatParticipant> added;
    added.append(
        QSharedPointer<tl::TL_chatParticipant>::create(TLint(self), TLint(self), TLint(now)));
    const Response told = announceAdded(chat, viewer, added);
    response.pushes.append(told.pushes);
    return response;
}

Response DemoWorldState::joinPublicAnonymous(
    const tl::anonymous::TLPJoinPublicAnonymousConversation& request, int viewer)
{
    for (DemoChat& chat : chats) {
        if (chat.kind == ChatKind::Anonymous && !chat.alias.isEmpty() &&
            qint64(request.anonChatId.value) == chat.id)
            return joinAnonymous(chat, request.name, viewer);
    }
    return errorResponse(tl::TL_errorNotFoundAnonymousChat(request.anonChatId));
}

// The joiner takes a new identity; every member gets the new member list,
// and the group's new service message names the joiner.
Response DemoWorldState::joinAnonymous(DemoChat& chat, const TLstring& name, int viewer)
{
    if (chat.deleted)
        return errorResponse(tl::TL_errorNotFoundAnonymousChat(TLlong(quint64(chat.id))));
    const QString shown = QString::fromStdString(name.cdata(TLstring::kTypeId)->value).trimmed();
    if (shown.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    if (chat.viewers.contains(viewer))
        return resultResponse(tl::RVL_void());
    const qint64 identity = nextIdentity++;
    chat.identities.insert(viewer, identity);
    chat.identityNames.insert(identity, shown);
    chat.viewers.append(viewer);
    chat.memberCount = qint32(chat.guestIdentities.size() + chat.viewers.size());
    ++chat.version;
    Response response = resultResponse(tl::RVL_void());
    pushAnonymousMembers(chat, viewer, response, true);
    Vector<tl::anonymous::TLAnonymousConversationParticipant> joined;
    joined.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
        QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(identity))),
        QSharedPointer<tl::TL_roleRegular>::create()));
    const Response told =
        announce(chat, viewer,
                 QSharedPointer<tl::TL_messageActionAnonymousConversationAddParticipants>::create(
                     joined, TLint(chat.version)));
    response.pushes.append(told.pushes);
    return response;
}

// A member other than its owner leaves a group made here: its history
// goes, and those who stay get the new member list and a service message.
Response DemoWorldState::leaveAnonymous(DemoChat& chat, int viewer)
{
    const qint64 identity = identityIn(chat, viewer);
    if (chat.identities.contains(viewer) && identity == chat.ownerIdentity && !chat.deleted)
        return deleteAnonymous(chat, viewer);
    if (!chat.identities.contains(viewer) || identity == chat.ownerIdentity)
        return errorResponse(tl::TL_errorNotSupportedError());
    Response response = resultResponse(tl::RVL_void());
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    spread(
        chat, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
                TLint(organizationId), peerOf(chat, w), TLint(now), TLint(0), TLint(seq));
        },
        response, false);
    // A deleted group only leaves the list of the member who drops it.
    if (chat.deleted) {
        chat.viewers.removeAll(viewer);
        return response;
    }
    Vector<tl::anonymous::TLAnonymousConversationParticipant> leaving;
    leaving.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
        QSharedPointer<tl::TL_anonymousParticipantId>::create(TLlong(quint64(identity))),
        QSharedPointer<tl::TL_roleRegular>::create()));
    chat.viewers.removeAll(viewer);
    chat.memberCount = qint32(chat.guestIdentities.size() + chat.viewers.size());
    ++chat.version;
    pushAnonymousMembers(chat, -1, response, false);
    // Its message reaches the members who stay, under the identity that left.
    DemoMessage message = authored(chat, nextId(chat), viewer);
    message.action =
        QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::create(
            leaving, TLint(chat.version));
    chat.messages.append(message);
    spreadNew(chat, message, -1, TLlong(0), response, true);
    return response;
}

void DemoWorldState::conversationGone(const DemoChat& chat, int viewer, Response& response)
{
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    push(
        {viewer}, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateDeleteConversation>::create(
                TLint(organizationId), peerOf(chat, w), TLint(now), TLint(0), TLint(seq));
        },
        response, false);
}

// The owner's group goes: it leaves the owner's list, and the members who
// stay keep it as an empty record without members.
Response DemoWorldState::deleteAnonymous(DemoChat& chat, int viewer)
{
    Response response = resultResponse(tl::RVL_void());
    conversationGone(chat, viewer, response);
    chat.deleted = true;
    chat.suspended = false;
    chat.viewers.removeAll(viewer);
    chat.memberCount = 0;
    ++chat.version;
    pushAnonymousMembers(chat, -1, response, true);
    return response;
}

// Members removed by the owner: all hear of it under the owner's identity,
// those who stay get the shorter list, and the group is gone for the others.
Response DemoWorldState::removeAnonymous(
    const tl::anonymous::TLPDeleteAnonymousConversationUsers& request, int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Anonymous ||
        chats.at(index).identities.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!chat.viewers.contains(viewer) || chat.ownerIdentity == 0 ||
        identityIn(chat, viewer) != chat.ownerIdentity)
        return errorResponse(tl::TL_errorForbidden());
    QList<int> removed;
    Vector<tl::anonymous::TLAnonymousConversationParticipant> leaving;
    for (const TLlong& id : request.anonUserIds) {
        const int member = chat.identities.key(qint64(id.value), -1);
        if (member < 0 || member == viewer || !chat.viewers.contains(member))
            return errorResponse(tl::TL_errorBadRequest());
        removed.append(member);
        leaving.append(QSharedPointer<tl::anonymous::TL_anonymousConversationParticipant>::create(
            QSharedPointer<tl::TL_anonymousParticipantId>::create(id),
            QSharedPointer<tl::TL_roleRegular>::create()));
    }
    if (removed.isEmpty())
        return errorResponse(tl::TL_errorBadRequest());
    ++chat.version;
    Response response = announce(
        chat, viewer,
        QSharedPointer<tl::TL_messageActionAnonymousConversationDeleteParticipants>::create(
            leaving, TLint(chat.version)));
    for (int member : std::as_const(removed))
        chat.viewers.removeAll(member);
    chat.memberCount = qint32(chat.guestIdentities.size() + chat.viewers.size());
    pushAnonymousMembers(chat, -1, response, false);
    return response;
}

// A fresh invitation token of a private group for its owner, or for any
// member of one without an owner; the old token is void, and the other
// members hear the new one.
Response DemoWorldState::newAnonymousToken(
    const tl::anonymous::TLPUpdateAnonymousChatInvitationToken& request, int viewer)
{
    for (DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Anonymous || qint64(request.anonChatId.value) != chat.id ||
            !chat.viewers.contains(viewer))
            continue;
        if (!chat.alias.isEmpty() ||
            (chat.ownerIdentity != 0 && identityIn(chat, viewer) != chat.ownerIdentity))
            return errorResponse(tl::TL_errorForbidden());
        chat.anonymousToken = newMeetingToken();
        Response response =
            resultResponse(tl::anonymous::TL_updateAnonymousChatInvitationTokenResponse(
                TLstring(chat.anonymousToken)));
        pushInviteToken(chat, chat.anonymousToken, viewer, response);
        return response;
    }
    return errorResponse(tl::TL_errorNotFoundAnonymousChat(request.anonChatId));
}

// An anonymous group suspended or resumed by its owner: the new state
// reaches every member, and nobody writes in it while it is suspended.
Response DemoWorldState::suspendAnonymous(const tl::TLInputPeer* peer, bool suspended, int viewer)
{
    const int index = chatOf(peer, viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Anonymous)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (!chat.viewers.contains(viewer) || chat.ownerIdentity == 0 ||
        identityIn(chat, viewer) != chat.ownerIdentity)
        return errorResponse(tl::TL_errorForbidden());
    if (chat.suspended == suspended)
        return resultResponse(tl::TL_editResultNoChanges());
    chat.suspended = suspended;
    ++chat.version;
    Response response = resultResponse(tl::TL_editResultOk());
    spread(
        chat, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAnonymousChatStateChanged>::create(
                TLint(organizationId), TLlong(quint64(chat.id)), anonymousState(suspended),
                TLint(chat.version), TLint(seq));
        },
        response);
    return response;
}

bool DemoWorldState::aliasFree(const QString& alias) const
{
    for (const DemoChat& chat : chats) {
        if (chat.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return false;
    }
    // Every account's and colleague's, none left out.
    return aliasHolder(alias, -1) == 0;
}

// A channel of its creator alone, public under a free alias or private; it
// opens with a service message in the creator's stream.
Response DemoWorldState::createChannel(const tl::conversation::TLPCreateChannel& request,
                                       int viewer)
{
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    const QString alias =
        QString::fromStdString(request.alias.cdata(TLstring::kTypeId)->value).trimmed();
    const bool restricted = request.isPrivate.value;
    if (title.isEmpty() || (!restricted && alias.isEmpty()))
        return errorResponse(tl::TL_errorBadRequest());
    if (!restricted && !aliasFree(alias))
        return errorResponse(tl::TL_errorBadRequestAliasOccupied());
    DemoChat chat;
    chat.kind = ChatKind::Channel;
    chat.id = nextChannelId++;
    chat.title = title;
    chat.about = QString::fromStdString(request.about.cdata(TLstring::kTypeId)->value);
    chat.alias = restricted ? QString() : alias;
    chat.restricted = restricted;
    chat.creator = viewers.at(viewer).account.userId;
    chat.viewers = {viewer};
    chat.memberCount = 1;
    chat.createdAt = qint32(QDateTime::currentSecsSinceEpoch());
    DemoMessage opening = authored(chat, 1, viewer);
    opening.action = QSharedPointer<tl::TL_messageActionChannelCreate>::create(TLstring(title),
                                                                               TLint(chat.version));
    chat.messages.append(opening);
    chats.append(chat);

    const DemoChat& made = chats.constLast();
    Response response =
        resultResponse(tl::conversation::TL_createChannelResponse(TLint(made.id), TLlong(7)));
    spreadNew(made, opening, viewer, TLlong(0), response, true);
    return response;
}

Response DemoWorldState::addToChannel(DemoChat& chat, const QList<qint32>& users, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    if (chat.creator != self)
        return errorResponse(tl::TL_errorForbidden());
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    Vector<tl::TLChatParticipant> added;
    for (qint32 id : users) {
        bool in = id == self;
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id && chat.viewers.contains(i))
                in = true;
        }
        if (in || chat.members.contains(id))
            continue;
        added.append(
            QSharedPointer<tl::TL_chatParticipant>::create(TLint(id), TLint(self), TLint(now)));
        ++chat.memberCount;
        bool account = false;
        for (int i = 0; i < viewers.size(); ++i) {
            if (viewers.at(i).account.userId == id) {
                chat.viewers.append(i);
                account = true;
            }
        }
        // Others are listed among its members.
        if (!account)
            chat.members.append(id);
    }
    return announceAdded(chat, viewer, added);
}

// Its creator deletes a channel made here; every member hears of it.
Response DemoWorldState::deleteChannel(const tl::conversation::TLPDeleteChannel& request,
                                       int viewer)
{
    const int index = chatOf(request.peer.data(), viewer);
    if (index < 0 || chats.at(index).kind != ChatKind::Channel)
        return errorResponse(tl::TL_errorBadRequest());
    DemoChat& chat = chats[index];
    if (chat.creator == 0 || chat.creator != viewers.at(viewer).account.userId)
        return errorResponse(tl::TL_errorForbidden());
    Response response = resultResponse(tl::RVL_void());
    push(
        chat.viewers, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateChannelDeleted>::create(
                TLint(organizationId), TLint(chat.id), TLint(seq));
        },
        response, false);
    chat.viewers.clear();
    chat.alias.clear();
    return response;
}

QSharedPointer<tl::TLPeer> DemoWorldState::scheduledPeer(const DemoScheduledCall& call,
                                                         int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    return QSharedPointer<tl::TL_peerUser>::create(TLint(call.by == self ? call.with : call.by));
}

QSharedPointer<tl::calls::scheduled::TLScheduledCall> DemoWorldState::scheduledRecord(
    const DemoScheduledCall& call, int viewer) const
{
    return QSharedPointer<tl::calls::scheduled::TL_scheduledCall>::create(
        TLlong(quint64(call.id)), scheduledPeer(call, viewer), TLint(call.by), TLstring(call.title),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(call.startAt))),
        TLBool(call.audioOnly));
}

void DemoWorldState::pushToCall(
    const DemoScheduledCall& call, int viewer,
    const std::function<QSharedPointer<up::TLUserUpdate>(int, qint32)>& make, Response& response)
{
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        const qint32 user = viewers.at(i).account.userId;
        if (user == call.by || user == call.with)
            to.append(i);
    }
    push(to, viewer, make, response, false);
}

// A call with another user of the organisation, later than now and titled;
// it reaches both accounts as a new call, a request for the invitee. An
// invitee who blocked the booker is not asked.
Response DemoWorldState::scheduleCall(const tl::calls::scheduled::TLPScheduleCall& request,
                                      int viewer)
{
    const auto* peer = request.peer ? request.peer->asInputPeerUser() : nullptr;
    const qint32 self = viewers.at(viewer).account.userId;
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    const auto* start = request.startAt ? request.startAt->asRealDateTime() : nullptr;
    if (!peer || !knownUser(peer->userId.value) || peer->userId.value == self || title.isEmpty() ||
        !start)
        return errorResponse(tl::TL_errorBadRequest());
    const qint64 startAt = qint64(start->timestamp().value);
    if (startAt <= QDateTime::currentSecsSinceEpoch())
        return errorResponse(tl::TL_errorBadRequest());
    if (blockedBy(peer->userId.value, self))
        return errorResponse(tl::TL_errorForbiddenUserBlocked());
    DemoScheduledCall call;
    call.id = nextScheduledId++;
    call.by = self;
    call.with = peer->userId.value;
    call.title = title;
    call.startAt = startAt;
    call.audioOnly = request.audioOnly.value;
    scheduled.append(call);
    Response response = resultResponse(tl::calls::scheduled::TL_scheduleCallResponse(
        TLlong(quint64(call.id)), scheduledPeer(call, viewer)));
    pushToCall(
        call, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateRequestScheduledCall>::create(
                TLint(organizationId), scheduledRecord(call, w), TLint(seq));
        },
        response);
    return response;
}

Response DemoWorldState::scheduledCalls(qint64 offset, qint32 limit, bool requests,
                                        int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    QList<const DemoScheduledCall*> listed;
    for (const DemoScheduledCall& call : scheduled) {
        if (call.over || call.started || call.startAt <= offset)
            continue;
        const bool request = call.with == self && !call.accepted;
        const bool upcoming = call.by == self || (call.with == self && call.accepted);
        if (requests ? request : upcoming)
            listed.append(&call);
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto* a, const auto* b) { return a->startAt < b->startAt; });
    Vector<tl::calls::scheduled::TLScheduledCall> page;
    for (const DemoScheduledCall* call : std::as_const(listed)) {
        if (page.size() >= qMax(limit, 0))
            break;
        page.append(scheduledRecord(*call, viewer));
    }
    if (page.size() < listed.size())
        return resultResponse(
            tl::calls::scheduled::TL_getScheduledCallsResponseSlice(page, mentioned(viewer)));
    return resultResponse(
        tl::calls::scheduled::TL_getScheduledCallsResponse(page, mentioned(viewer)));
}

DemoScheduledCall* DemoWorldState::scheduledCallOf(qint64 id,
                                                   const QSharedPointer<tl::TLPeer>& peer,
                                                   int viewer)
{
    const auto* user = peer ? peer->asPeerUser() : nullptr;
    const qint32 self = viewers.at(viewer).account.userId;
    for (DemoScheduledCall& call : scheduled) {
        const qint32 other = call.by == self ? call.with : call.by;
        if (call.id == id && !call.over && !call.started && user && user->userId.value == other &&
            (call.by == self || call.with == self))
            return &call;
    }
    return nullptr;
}

// The invitee's answer: accepted, the call is upcoming for both; declined,
// it is off for both, its booker told.
Response DemoWorldState::answerScheduledCall(qint64 id, const QSharedPointer<tl::TLPeer>& peer,
                                             bool accept, int viewer)
{
    DemoScheduledCall* found = scheduledCallOf(id, peer, viewer);
    if (!found || found->with != viewers.at(viewer).account.userId)
        return errorResponse(tl::TL_errorNotFound());
    Response response = resultResponse(tl::RVL_void());
    if (found->accepted && accept)
        return response;
    if (accept)
        found->accepted = true;
    else
        found->over = true;
    const DemoScheduledCall call = *found;
    const qint32 self = viewers.at(viewer).account.userId;
    pushToCall(
        call, viewer,
        [&](int w, qint32 seq) -> QSharedPointer<up::TLUserUpdate> {
            if (accept)
                return QSharedPointer<up::TL_userUpdateAcceptScheduledCallRequest>::create(
                    TLint(organizationId), scheduledRecord(call, w), TLint(seq));
            return QSharedPointer<up::TL_userUpdateCancelScheduledCall>::create(
                TLint(organizationId), TLlong(quint64(call.id)), scheduledPeer(call, w),
                TLint(self), TLstring(call.title), TLint(seq));
        },
        response);
    return response;
}

void DemoWorldState::startDueCalls()
{
    QList<DemoScheduledCall> due;
    CallRelay* callRelay = nullptr;
    {
        QMutexLocker lock(&mutex);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (DemoScheduledCall& call : scheduled) {
            if (call.over || call.started || call.startAt > now)
                continue;
            call.started = true;
            due.append(call);
        }
        callRelay = relay;
    }
    if (due.isEmpty())
        return;
    // The relay's lock comes before the world's: it learns the calls first.
    QList<QPair<qint64, QString>> ids;
    for (const DemoScheduledCall& call : std::as_const(due)) {
        QString token;
        qint64 callId = 0;
        if (call.accepted && callRelay) {
            token = QString::number(QRandomGenerator::global()->generate64(), 16);
            callId = callRelay->startScheduledCall(organizationId, call.by, call.with,
                                                   call.audioOnly, token);
        }
        ids.append({callId, token});
    }
    Response response;
    {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < due.size(); ++i)
            startCall(due.at(i), ids.at(i).first, ids.at(i).second, response);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            server->pushTo(push.keyId, push.body);
    }
}

// Every signed-in key of both accounts rings, then both lists close it; a
// request never accepted expires instead.
void DemoWorldState::startCall(const DemoScheduledCall& call, qint64 callId, const QString& token,
                               Response& response)
{
    if (!call.accepted) {
        pushToCall(
            call, -1,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateScheduledCallExpired>::create(
                    TLint(organizationId), TLlong(quint64(call.id)), scheduledPeer(call, w),
                    TLint(seq));
            },
            response);
        return;
    }
    if (callId != 0) {
        const TLint now(qint32(QDateTime::currentSecsSinceEpoch()));
        for (int w = 0; w < viewers.size(); ++w) {
            const qint32 user = viewers.at(w).account.userId;
            if (user != call.by && user != call.with)
                continue;
            const auto update = QSharedPointer<up::TL_transientUpdateStartScheduledCall>::create(
                TLint(organizationId), scheduledRecord(call, w), TLlong(quint64(callId)),
                TLstring(token), scheduledPeer(call, w), now, TLBool(call.audioOnly));
            for (const quint64 key : keysOf(w, false))
                response.pushes.append(
                    {updates->nextTransient(key, organizationId, update), 0, key});
        }
    }
    pushToCall(
        call, -1,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateScheduledCallStarted>::create(
                TLint(organizationId), TLlong(quint64(call.id)), scheduledPeer(call, w),
                TLint(seq));
        },
        response);
}

// Either side calls it off; both hear of it.
Response DemoWorldState::cancelScheduledCalls(
    const tl::calls::scheduled::TLPCancelScheduledCall& request, int viewer)
{
    QList<DemoScheduledCall*> named;
    for (const auto& input : request.inputs) {
        const auto* fields = input ? input->asCancelScheduledCallInput() : nullptr;
        DemoScheduledCall* call =
            fields ? scheduledCallOf(qint64(fields->scheduledCallId.value), fields->peer, viewer)
                   : nullptr;
        if (!call)
            return errorResponse(tl::TL_errorNotFound());
        named.append(call);
    }
    Response response = resultResponse(tl::RVL_void());
    const qint32 self = viewers.at(viewer).account.userId;
    for (DemoScheduledCall* found : std::as_const(named)) {
        if (found->over)
            continue;
        found->over = true;
        const DemoScheduledCall call = *found;
        pushToCall(
            call, viewer,
            [&](int w, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateCancelScheduledCall>::create(
                    TLint(organizationId), TLlong(quint64(call.id)), scheduledPeer(call, w),
                    TLint(self), TLstring(call.title), TLint(seq));
            },
            response);
    }
    return response;
}

// The viewer's scheduled calls that start within the span.
Response DemoWorldState::calendar(const tl::calendar::TLPGetCalendar& request, int viewer) const
{
    const auto* from = request.from ? request.from->asRealDateTime() : nullptr;
    const auto* to = request.to ? request.to->asRealDateTime() : nullptr;
    if (!from || !to)
        return errorResponse(tl::TL_errorBadRequest());
    const qint32 self = viewers.at(viewer).account.userId;
    Vector<tl::calendar::TLCalendarEvent> events;
    for (const DemoScheduledCall& call : scheduled) {
        if (call.over || call.started || (call.by != self && call.with != self) ||
            call.startAt < qint64(from->timestamp().value) ||
            call.startAt > qint64(to->timestamp().value))
            continue;
        events.append(QSharedPointer<tl::calendar::TL_calendarEventScheduledCall>::create(
            scheduledRecord(call, viewer), TLBool(call.with == self && !call.accepted)));
    }
    for (const DemoMeeting& meeting : meetings) {
        const bool own = meeting.by == self;
        if (meeting.cancelled || (!own && !meeting.invited(self)) ||
            (!own && meeting.statusOf(self) == Invitation::Declined) ||
            meeting.startAt < qint64(from->timestamp().value) ||
            meeting.startAt > qint64(to->timestamp().value))
            continue;
        events.append(QSharedPointer<tl::calendar::TL_calendarEventScheduledMeeting>::create(
            meetingRecord(meeting, viewer),
            TLBool(!own && meeting.statusOf(self) == Invitation::Pending)));
    }
    return resultResponse(tl::calendar::TL_getCalendarResponse(events, mentioned(viewer)));
}

QSharedPointer<tl::calls::scheduled::meeting::TLScheduledMeeting> DemoWorldState::meetingRecord(
    const DemoMeeting& meeting, int viewer) const
{
    return QSharedPointer<tl::calls::scheduled::meeting::TL_scheduledMeeting>::create(
        TLlong(quint64(meeting.id)), TLint(meeting.by), TLstring(meeting.title),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(meeting.startAt))),
        TLstring(meeting.token), TLint(meeting.chatId),
        TLBool(meeting.by == viewers.at(viewer).account.userId), TLBool(meeting.guests));
}

QList<int> DemoWorldState::meetingAccounts(const DemoMeeting& meeting) const
{
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        const qint32 user = viewers.at(i).account.userId;
        if (user == meeting.by ||
            (meeting.invited(user) && meeting.statusOf(user) != Invitation::Declined))
            to.append(i);
    }
    return to;
}

// The meeting the viewer booked or is invited to, not called off; null none.
DemoMeeting* DemoWorldState::meetingOf(qint64 id, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    for (DemoMeeting& meeting : meetings) {
        if (meeting.id == id && !meeting.cancelled && (meeting.by == self || meeting.invited(self)))
            return &meeting;
    }
    return nullptr;
}

QString DemoWorldState::newMeetingToken() const
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

// A titled meeting later than now with users of the organisation; it
// reaches its booker and every invited account as a new meeting, a request
// for the invitees.
Response DemoWorldState::scheduleMeeting(
    const tl::calls::scheduled::meeting::TLPScheduleMeeting& request, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    const QString title =
        QString::fromStdString(request.title.cdata(TLstring::kTypeId)->value).trimmed();
    const auto* start = request.startAt ? request.startAt->asRealDateTime() : nullptr;
    if (title.isEmpty() || !start ||
        qint64(start->timestamp().value) <= QDateTime::currentSecsSinceEpoch())
        return errorResponse(tl::TL_errorBadRequest());
    DemoMeeting meeting;
    for (const auto& entry : request.participants) {
        const auto* participant = entry ? entry->asInputScheduledMeetingParticipant() : nullptr;
        if (!participant || !knownUser(participant->userId.value))
            return errorResponse(tl::TL_errorBadRequest());
        const qint32 user = participant->userId.value;
        if (user != self && !meeting.invited(user))
            meeting.invitees.append({user, Invitation::Pending});
    }
    meeting.id = nextMeetingId++;
    meeting.by = self;
    meeting.title = title;
    meeting.startAt = qint64(start->timestamp().value);
    meeting.guests = request.tempUsersAllowed.value;
    meeting.parameters = request.callParameters;
    meeting.token = newMeetingToken();
    meetings.append(meeting);
    Response response = resultResponse(tl::calls::scheduled::meeting::TL_scheduleMeetingResponse(
        TLlong(quint64(meeting.id)), TLstring(meeting.token)));
    push(
        meetingAccounts(meeting), viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateRequestScheduledMeeting>::create(
                TLint(organizationId), meetingRecord(meeting, w), TLint(seq));
        },
        response, true);
    return response;
}

// Upcoming: booked or accepted, not an hour past its start, after the
// offset, the soonest first. Requests: the same for those still to answer.
// Previous: booked or accepted, more than an hour past its start, before
// the offset, the latest first.
Response DemoWorldState::meetingList(MeetingList list, qint64 offset, qint32 limit,
                                     int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    const qint64 over = QDateTime::currentSecsSinceEpoch() - kMeetingSpan;
    QList<const DemoMeeting*> listed;
    for (const DemoMeeting& meeting : meetings) {
        if (meeting.cancelled || (meeting.by != self && !meeting.invited(self)))
            continue;
        const Invitation status =
            meeting.by == self ? Invitation::Accepted : meeting.statusOf(self);
        bool in = false;
        switch (list) {
            case MeetingList::Upcoming:
                in = status == Invitation::Accepted && meeting.startAt > over &&
                     meeting.startAt > offset;
                break;
            case MeetingList::Requests:
                in = status == Invitation::Pending && meeting.startAt > over &&
                     meeting.startAt > offset;
                break;
            case MeetingList::Previous:
                in = status == Invitation::Accepted && meeting.startAt <= over &&
                     meeting.startAt < offset;
                break;
        }
        if (in)
            listed.append(&meeting);
    }
    const bool latestFirst = list == MeetingList::Previous;
    std::stable_sort(listed.begin(), listed.end(), [latestFirst](const auto* a, const auto* b) {
        return latestFirst ? a->startAt > b->startAt : a->startAt < b->startAt;
    });
    namespace mt = tl::calls::scheduled::meeting;
    Vector<mt::TLScheduledMeeting> page;
    for (const DemoMeeting* meeting : std::as_const(listed)) {
        if (page.size() >= qMax(limit, 0))
            break;
        page.append(meetingRecord(*meeting, viewer));
    }
    if (page.size() < listed.size())
        return resultResponse(mt::TL_getScheduledMeetingsResponseSlice(page, mentioned(viewer)));
    return resultResponse(mt::TL_getScheduledMeetingsResponse(page, mentioned(viewer)));
}

// The meetings the viewer booked, or is invited to and did not decline,
// not called off, whose title holds the query, the soonest first.
Response DemoWorldState::searchMeetings(const tl::search::TLPSearchScheduledMeetings& request,
                                        int viewer) const
{
    const qint32 self = viewers.at(viewer).account.userId;
    const QString query =
        QString::fromStdString(request.query.cdata(TLstring::kTypeId)->value).trimmed();
    QList<const DemoMeeting*> hits;
    for (const DemoMeeting& meeting : meetings) {
        if (query.isEmpty() || meeting.cancelled ||
            (meeting.by != self &&
             (!meeting.invited(self) || meeting.statusOf(self) == Invitation::Declined)))
            continue;
        if (meeting.title.contains(query, Qt::CaseInsensitive))
            hits.append(&meeting);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto* a, const auto* b) { return a->startAt < b->startAt; });
    const qsizetype offset = qMax(request.offset.value, 0);
    const qsizetype limit = qMax(request.limit.value, 0);
    Vector<tl::calls::scheduled::meeting::TLScheduledMeeting> page;
    for (qsizetype i = offset; i < hits.size() && i < offset + limit; ++i)
        page.append(meetingRecord(*hits.at(i), viewer));
    return resultResponse(tl::search::TL_searchScheduledMeetingsResponse(
        page, mentioned(viewer), TLint(qint32(hits.size()))));
}

// An invitee's answer. Accepted, the meeting is upcoming for it, and it and
// the booker hear of it; declined, it is gone for the invitee. The booker's
// session sees the participant's new status either way.
Response DemoWorldState::answerMeeting(qint64 id, bool accept, int viewer)
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint32 self = viewers.at(viewer).account.userId;
    DemoMeeting* found = meetingOf(id, viewer);
    if (!found || found->by == self || found->statusOf(self) == Invitation::Declined)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    Response response = resultResponse(tl::RVL_void());
    const Invitation status = accept ? Invitation::Accepted : Invitation::Declined;
    if (found->statusOf(self) == status)
        return response;
    for (auto& invitee : found->invitees) {
        if (invitee.first == self)
            invitee.second = status;
    }
    const DemoMeeting meeting = *found;
    QList<int> to{viewer};
    int booker = -1;
    for (int i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).account.userId == meeting.by) {
            booker = i;
            if (accept)
                to.append(i);
        }
    }
    push(
        to, viewer,
        [&](int w, qint32 seq) -> QSharedPointer<up::TLUserUpdate> {
            if (accept)
                return QSharedPointer<up::TL_userUpdateAcceptScheduledMeetingRequest>::create(
                    TLint(organizationId), meetingRecord(meeting, w), TLint(self), TLint(seq));
            return QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
                TLint(organizationId), TLlong(quint64(meeting.id)), TLint(self),
                TLstring(meeting.title), TLint(seq));
        },
        response, true);
    if (booker >= 0) {
        const auto update =
            QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantChanged>::create(
                TLint(organizationId), TLlong(quint64(meeting.id)),
                QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
                    TLint(self), QSharedPointer<tl::TL_roleRegular>::create(),
                    accept ? QSharedPointer<mt::TLInvitationStatus>(
                                 QSharedPointer<mt::TL_invitationStatusAccepted>::create())
                           : QSharedPointer<mt::TLInvitationStatus>(
                                 QSharedPointer<mt::TL_invitationStatusDeclined>::create())));
        for (const quint64 key : keysOf(booker, false))
            response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
    }
    return response;
}

// Only its booker calls a meeting off; every account of it hears of it.
Response DemoWorldState::cancelMeetings(
    const tl::calls::scheduled::meeting::TLPCancelScheduledMeeting& request, int viewer)
{
    const qint32 self = viewers.at(viewer).account.userId;
    QList<DemoMeeting*> named;
    for (const auto& id : request.meetingIds) {
        DemoMeeting* meeting = meetingOf(qint64(id.value), viewer);
        if (!meeting || meeting->by != self)
            return errorResponse(tl::TL_errorNotFoundMeeting());
        named.append(meeting);
    }
    Response response = resultResponse(tl::RVL_void());
    for (DemoMeeting* found : std::as_const(named)) {
        if (found->cancelled)
            continue;
        const QList<int> to = meetingAccounts(*found);
        found->cancelled = true;
        const DemoMeeting meeting = *found;
        push(
            to, viewer,
            [&](int, qint32 seq) {
                return QSharedPointer<up::TL_userUpdateCancelScheduledMeeting>::create(
                    TLint(organizationId), TLlong(quint64(meeting.id)), TLint(self),
                    TLstring(meeting.title), TLint(seq));
            },
            response, false);
    }
    return response;
}

// Its booker first, then the invitees as they answered.
Response DemoWorldState::meetingParticipants(qint64 id, int viewer)
{
    namespace mt = tl::calls::scheduled::meeting;
    const DemoMeeting* meeting = meetingOf(id, viewer);
    if (!meeting)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    const auto status = [](Invitation invitation) -> QSharedPointer<mt::TLInvitationStatus> {
        switch (invitation) {
            case Invitation::Accepted:
                return QSharedPointer<mt::TL_invitationStatusAccepted>::create();
            case Invitation::Declined:
                return QSharedPointer<mt::TL_invitationStatusDeclined>::create();
            case Invitation::Pending:
                break;
        }
        return QSharedPointer<mt::TL_invitationStatusPending>::create();
    };
    Vector<mt::TLScheduledMeetingParticipant> out;
    out.append(QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
        TLint(meeting->by), QSharedPointer<tl::TL_roleCreator>::create(),
        status(Invitation::Accepted)));
    for (const auto& invitee : meeting->invitees)
        out.append(QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
            TLint(invitee.first), QSharedPointer<tl::TL_roleRegular>::create(),
            status(invitee.second)));
    return resultResponse(mt::TL_scheduledMeetingParticipants(out, mentioned(viewer)));
}

// Its booker renews the link; the old token no longer leads to it, and the
// invitees' accounts get the new one.
Response DemoWorldState::renewMeetingToken(qint64 id, int viewer)
{
    DemoMeeting* found = meetingOf(id, viewer);
    if (!found || found->by != viewers.at(viewer).account.userId)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    found->token = newMeetingToken();
    const DemoMeeting meeting = *found;
    Response response = resultResponse(
        tl::calls::scheduled::meeting::TL_invitationTokenResponse(TLstring(meeting.token)));
    QList<int> to = meetingAccounts(meeting);
    to.removeAll(viewer);
    push(
        to, viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateChangeScheduledMeetingInvitationToken>::create(
                TLint(organizationId), TLlong(quint64(meeting.id)), TLstring(meeting.token),
                TLint(seq));
        },
        response, false);
    return response;
}

// Its booker invites more users of the organisation to a meeting not yet
// started: each new invitee, and one who declined, is asked, its account
// getting the meeting as a request, and the booker's session sees the new
// participants, pending.
Response DemoWorldState::inviteToMeeting(
    const tl::calls::scheduled::meeting::TLPAddParticipantToScheduledMeeting& request, int viewer)
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint32 self = viewers.at(viewer).account.userId;
    DemoMeeting* found = meetingOf(qint64(request.meetingId.value), viewer);
    if (!found || found->by != self)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    if (found->chatId != 0)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    const QList<qint32> named = usersOf(request.users, viewer);
    if (named.isEmpty() || named.contains(0))
        return errorResponse(tl::TL_errorBadRequest());
    QList<qint32> added;
    // Invitees who had declined are listed already: their entry changes.
    QList<qint32> again;
    for (const qint32 user : named) {
        if (user == self || added.contains(user) ||
            (found->invited(user) && found->statusOf(user) != Invitation::Declined))
            continue;
        for (auto& invitee : found->invitees) {
            if (invitee.first == user) {
                invitee.second = Invitation::Pending;
                again.append(user);
            }
        }
        if (!again.contains(user))
            found->invitees.append({user, Invitation::Pending});
        added.append(user);
    }
    const DemoMeeting meeting = *found;
    Response response = resultResponse(tl::RVL_void());
    QList<int> to;
    for (int i = 0; i < viewers.size(); ++i) {
        if (added.contains(viewers.at(i).account.userId))
            to.append(i);
    }
    push(
        to, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateRequestScheduledMeeting>::create(
                TLint(organizationId), meetingRecord(meeting, w), TLint(seq));
        },
        response, true);
    for (const quint64 key : keysOf(viewer, false)) {
        for (const qint32 user : std::as_const(added)) {
            const auto entry = QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
                TLint(user), QSharedPointer<tl::TL_roleRegular>::create(),
                QSharedPointer<mt::TL_invitationStatusPending>::create());
            const TLlong meetingId(quint64(meeting.id));
            const QSharedPointer<up::TLTransientUpdate> update =
                again.contains(user)
                    ? QSharedPointer<up::TLTransientUpdate>(
                          QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantChanged>::
                              create(TLint(organizationId), meetingId, entry))
                    : QSharedPointer<up::TLTransientUpdate>(
                          QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantAdded>::
                              create(TLint(organizationId), meetingId, entry));
            response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
        }
    }
    return response;
}

// A group of a call made by the creator with the users: its accounts see
// it, and its call token names its conference.
DemoChat DemoWorldState::callGroup(qint32 id, const QString& title, qint32 creator,
                                   const QList<qint32>& users, qint32 now) const
{
    DemoChat chat;
    chat.kind = ChatKind::Group;
    chat.id = id;
    chat.title = title;
    chat.creator = creator;
    chat.createdAt = now;
    chat.members = {creator};
    for (const qint32 user : users) {
        if (!chat.members.contains(user))
            chat.members.append(user);
    }
    for (int i = 0; i < viewers.size(); ++i) {
        if (chat.members.contains(viewers.at(i).account.userId))
            chat.viewers.append(i);
    }
    chat.callToken = newMeetingToken();
    return chat;
}

// A new group of the viewer and the users, with an invitation token and
// its opening message in the response; its conference opens at the bridge,
// of the kind `parameters` ask for, created by the viewer, and once its room
// exists its creation (by the viewer; started by the system in a ring-silent
// group) reaches the group's accounts. Gives the group.
const DemoChat& DemoWorldState::conferenceGroup(
    const QString& title, const QList<qint32>& users,
    const QSharedPointer<tl::calls::conference::TLInputConferenceCallParameters>& parameters,
    bool silentRing, int viewer, Response& response)
{
    const qint32 self = viewers.at(viewer).account.userId;
    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    DemoChat chat = callGroup(nextGroupId++, title, self, users, now);
    chat.silentRing = silentRing;
    DemoMessage opening;
    opening.id = 1;
    opening.fromUser = self;
    opening.date = now;
    opening.action = QSharedPointer<tl::TL_messageActionChatCreate>::create(
        TLstring(chat.title), participants(chat), TLint(1));
    chat.messages.append(opening);
    chats.append(chat);
    const DemoChat& made = chats.constLast();
    spreadNew(made, opening, viewer, TLlong(0), response, true);
    const std::weak_ptr<DemoWorldState> weak = this->self;
    const qint32 chatId = made.id;
    const auto type = ConferenceBridge::callTypeOf(parameters);
    // A quick call's conference is started by the system; a started
    // meeting's by its booker, so that the booker is not rung about it.
    bridge->openConference(
        organizationId, chatId,
        [weak, chatId, viewer, type, silentRing](qint64 callId) {
            if (const auto alive = weak.lock())
                alive->conferenceOpened(chatId, viewer, callId, silentRing, type);
        },
        self, type);
    return made;
}

// Meet Now: a ring-silent group of its creator and the users it names, its
// conference joined by the creator at once. Without a bridge it is refused.
Response DemoWorldState::quickCall(const tl::calls::conference::TLPCreateQuickCall& request,
                                   int viewer)
{
    if (!bridge)
        return errorResponse(tl::TL_errorNotSupportedError());
    const QList<qint32> users = usersOf(request.users, viewer);
    if (users.contains(0))
        return errorResponse(tl::TL_errorBadRequest());
    const QString topic =
        QString::fromStdString(request.topic.cdata(TLstring::kTypeId)->value).trimmed();
    Response response;
    const DemoChat& made = conferenceGroup(topic.isEmpty() ? QStringLiteral("Meeting") : topic,
                                           users, request.parameters, true, viewer, response);
    Response answer = resultResponse(tl::calls::conference::TL_createQuickCallResponse(
        TLint(made.id), TLstring(made.callToken)));
    answer.pushes = response.pushes;
    return answer;
}

// Its booker starts a meeting: a group of the booker and the invitees who
// did not decline, titled by the meeting, whose conference rings them;
// every account of the meeting hears that it started there. Started once;
// without a bridge it is refused.
Response DemoWorldState::startMeeting(qint64 id, int viewer)
{
    DemoMeeting* found = meetingOf(id, viewer);
    if (!found || found->by != viewers.at(viewer).account.userId)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    if (found->chatId != 0)
        return resultResponse(tl::RVL_void());
    if (!bridge)
        return errorResponse(tl::TL_errorNotSupportedError());
    QList<qint32> users;
    for (const auto& invitee : found->invitees) {
        if (invitee.second != Invitation::Declined)
            users.append(invitee.first);
    }
    Response response = resultResponse(tl::RVL_void());
    found->chatId =
        conferenceGroup(found->title, users, found->parameters, false, viewer, response).id;
    const DemoMeeting meeting = *found;
    push(
        meetingAccounts(meeting), viewer,
        [&](int, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateScheduledMeetingStarted>::create(
                TLint(organizationId), TLlong(quint64(meeting.id)), TLint(meeting.chatId),
                TLint(seq));
        },
        response, false);
    return response;
}

// Whoever opens a meeting's link is one of its participants from then on,
// and hears of it as of an accepted meeting; in a started meeting also a
// member of its group, announced to the group.
Response DemoWorldState::joinMeeting(const QString& token, int viewer)
{
    namespace mt = tl::calls::scheduled::meeting;
    const qint32 self = viewers.at(viewer).account.userId;
    DemoMeeting* found = nullptr;
    for (DemoMeeting& meeting : meetings) {
        if (!meeting.cancelled && !token.isEmpty() && meeting.token == token)
            found = &meeting;
    }
    if (!found)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    bool listed = false;
    bool answered = false;
    if (found->by != self) {
        answered = found->statusOf(self) != Invitation::Accepted;
        for (auto& invitee : found->invitees) {
            if (invitee.first == self) {
                invitee.second = Invitation::Accepted;
                listed = true;
            }
        }
        if (!listed)
            found->invitees.append({self, Invitation::Accepted});
    }
    const DemoMeeting meeting = *found;
    Response response = resultResponse(tl::RVL_void());
    DemoChat* chat = meeting.chatId == 0 ? nullptr : groupWhere([&meeting](const DemoChat& each) {
        return each.id == meeting.chatId;
    });
    if (chat && !chat->members.contains(self)) {
        chat->members.append(self);
        if (!chat->viewers.contains(viewer))
            chat->viewers.append(viewer);
        Vector<tl::TLChatParticipant> added;
        added.append(QSharedPointer<tl::TL_chatParticipant>::create(
            TLint(self), TLint(meeting.by), TLint(qint32(QDateTime::currentSecsSinceEpoch()))));
        response = announceAdded(*chat, viewer, added);
    }
    // Its booker's invitee lists follow, as for an answered invitation.
    for (int i = 0; answered && i < int(viewers.size()); ++i) {
        if (viewers.at(i).account.userId != meeting.by)
            continue;
        const auto entry = QSharedPointer<mt::TL_scheduledMeetingParticipant>::create(
            TLint(self), QSharedPointer<tl::TL_roleRegular>::create(),
            QSharedPointer<mt::TL_invitationStatusAccepted>::create());
        const QSharedPointer<up::TLTransientUpdate> update =
            listed ? QSharedPointer<up::TLTransientUpdate>(
                         QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantChanged>::
                             create(TLint(organizationId), TLlong(quint64(meeting.id)), entry))
                   : QSharedPointer<up::TLTransientUpdate>(
                         QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantAdded>::
                             create(TLint(organizationId), TLlong(quint64(meeting.id)), entry));
        for (const quint64 key : keysOf(i, false))
            response.pushes.append({updates->nextTransient(key, organizationId, update), 0, key});
    }
    push(
        {viewer}, viewer,
        [&](int w, qint32 seq) {
            return QSharedPointer<up::TL_userUpdateAcceptScheduledMeetingRequest>::create(
                TLint(organizationId), meetingRecord(meeting, w), TLint(self), TLint(seq));
        },
        response, true);
    return response;
}

// "End Meeting For All": its booker ends the started meeting's conference
// for everybody; another account of the meeting leaves it alone, with the
// participant it joined with from that session.
Response DemoWorldState::finishMeeting(qint64 id, int viewer, quint64 keyId)
{
    const DemoMeeting* found = meetingOf(id, viewer);
    if (!found)
        return errorResponse(tl::TL_errorNotFoundMeeting());
    if (found->chatId == 0 || !bridge)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    qint64 callId = 0;
    for (const DemoChat& chat : std::as_const(chats)) {
        if (chat.kind == ChatKind::Group && chat.id == found->chatId)
            callId = chat.conferenceId;
    }
    if (callId == 0)
        return errorResponse(tl::TL_errorBadRequestWrongState());
    if (found->by == viewers.at(viewer).account.userId)
        bridge->endConference(callId);
    else
        bridge->leaveConference(callId, keyId);
    return resultResponse(tl::RVL_void());
}

DemoChat* DemoWorldState::groupWhere(const std::function<bool(const DemoChat&)>& matches)
{
    for (DemoChat& each : chats) {
        if (each.kind == ChatKind::Group && matches(each))
            return &each;
    }
    return nullptr;
}

// The conference's end reaches its group's accounts as a service message,
// from the user who started it.
void DemoWorldState::conferenceEnded(qint64 callId)
{
    Response response;
    {
        QMutexLocker lock(&mutex);
        DemoChat* chat =
            groupWhere([callId](const DemoChat& each) { return each.conferenceId == callId; });
        if (!chat || chat->viewers.isEmpty())
            return;
        int by = chat->viewers.first();
        for (const int each : std::as_const(chat->viewers)) {
            if (viewers.at(each).account.userId == chat->conferenceBy)
                by = each;
        }
        DemoMessage message = authored(*chat, nextId(*chat), by);
        message.action = QSharedPointer<tl::TL_messageActionConferenceCallFinished>::create(
            TLlong(quint64(callId)), TLint(qMax(0, message.date - chat->conferenceAt)));
        chat->messages.append(message);
        spreadNew(*chat, message, -1, TLlong(0), response, true);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            server->pushTo(push.keyId, push.body);
    }
}

void DemoWorldState::conferenceOpened(
    qint32 chatId, int viewer, qint64 callId, bool bySystem,
    const QSharedPointer<tl::calls::conference::TLConferenceCallType>& type)
{
    Response response;
    {
        QMutexLocker lock(&mutex);
        DemoChat* chat = groupWhere([chatId](const DemoChat& each) { return each.id == chatId; });
        if (!chat)
            return;
        DemoMessage message = authored(*chat, nextId(*chat), viewer);
        message.action = QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
            TLlong(quint64(callId)),
            QSharedPointer<tl::calls::conference::TL_conferenceParticipantId>::create(
                TLint(viewers.at(viewer).account.userId)),
            type, TLBool(bySystem),
            QSharedPointer<tl::calls::conference::TL_conferenceCallServiceJanus>::create());
        chat->messages.append(message);
        chat->conferenceId = callId;
        chat->conferenceAt = message.date;
        chat->conferenceBy = message.fromUser;
        chat->conferenceType = type;
        // Nobody asked: every account hears of it by its key.
        spreadNew(*chat, message, -1, TLlong(0), response, true);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            server->pushTo(push.keyId, push.body);
    }
}

// A member starts a conference in one of the world's groups; the bridge
// opens it under the id answered, and the member joins it. Once its room
// exists the conference's creation reaches the group's accounts. Without a
// bridge it is refused.
Response DemoWorldState::createConference(
    const tl::calls::conference::TLPCreateConferenceCall& request, int viewer)
{
    if (!bridge)
        return errorResponse(tl::TL_errorNotSupportedError());
    const auto* peer = request.peer ? request.peer->asInputConferencePeerChat() : nullptr;
    const qint32 chatId = peer ? peer->chatId.value : 0;
    bool member = false;
    for (const DemoChat& chat : std::as_const(chats)) {
        if (chat.kind == ChatKind::Group && chat.id == chatId && chat.viewers.contains(viewer))
            member = true;
    }
    if (!member)
        return errorResponse(tl::TL_errorBadRequest());
    const std::weak_ptr<DemoWorldState> weak = self;
    const auto type = ConferenceBridge::callTypeOf(request.parameters);
    const qint64 callId = bridge->openConference(
        organizationId, chatId,
        [weak, chatId, viewer, type](qint64 opened) {
            if (const auto alive = weak.lock())
                alive->conferenceOpened(chatId, viewer, opened, false, type);
        },
        viewers.at(viewer).account.userId, type);
    return resultResponse(
        tl::calls::conference::TL_conferenceCallCreateResponse(TLlong(quint64(callId))));
}

// An upgraded call's conference is ready: the upgrade in the two sides'
// chat, then its new group opening with the conference's creation.
void DemoWorldState::upgraded(const CallUpgrade& upgrade, qint64 callId)
{
    namespace conf = tl::calls::conference;
    Response response;
    {
        QMutexLocker lock(&mutex);
        if (upgrade.organizationId != organizationId ||
            groupWhere([&upgrade](const DemoChat& each) { return each.id == upgrade.chatId; }))
            return;
        const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
        for (DemoChat& chat : chats) {
            if (chat.kind != ChatKind::Direct ||
                !((chat.userA == upgrade.userId && chat.userB == upgrade.peerUserId) ||
                  (chat.userB == upgrade.userId && chat.userA == upgrade.peerUserId)))
                continue;
            DemoMessage message;
            message.id = nextId(chat);
            message.fromUser = upgrade.userId;
            message.date = now;
            message.unread = true;
            message.action = QSharedPointer<tl::TL_messageActionCallUpgraded>::create(
                TLlong(quint64(upgrade.callId)), TLint(upgrade.chatId), TLint(0));
            chat.messages.append(message);
            spreadNew(chat, chat.messages.constLast(), -1, TLlong(0), response);
            break;
        }
        QList<qint32> users{upgrade.peerUserId};
        users.append(upgrade.userIds);
        users.removeAll(0);
        DemoChat chat =
            callGroup(upgrade.chatId, QStringLiteral("Call"), upgrade.userId, users, now);
        const auto type =
            QSharedPointer<conf::TL_conferenceCallTypeDemocracy>::create(TLBool(false));
        DemoMessage created;
        created.id = 1;
        created.fromUser = upgrade.userId;
        created.date = now;
        created.unread = true;
        created.action = QSharedPointer<tl::TL_messageActionConferenceCallCreated>::create(
            TLlong(quint64(callId)),
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(upgrade.userId)), type,
            TLBool(true), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
        chat.messages.append(created);
        chat.conferenceId = callId;
        chat.conferenceAt = now;
        chat.conferenceBy = upgrade.userId;
        chat.conferenceType = type;
        chats.append(chat);
        spreadNew(chats.constLast(), chats.constLast().messages.constLast(), -1, TLlong(0),
                  response, true);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            server->pushTo(push.keyId, push.body);
    }
}

// The group's running conference, or the empty call where none runs or its
// room was destroyed.
QSharedPointer<tl::calls::conference::TLConferenceCallInfo> DemoWorldState::runningCall(
    const DemoChat& chat, const QStringList& media) const
{
    namespace conf = tl::calls::conference;
    if (chat.conferenceId == 0 ||
        media.contains(QStringLiteral("destroyed %1").arg(chat.conferenceId)))
        return QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create();
    return QSharedPointer<conf::TL_conferenceCallInfo>::create(
        TLlong(quint64(chat.conferenceId)),
        chat.conferenceType
            ? chat.conferenceType
            : ConferenceBridge::callTypeOf(QSharedPointer<conf::TLInputConferenceCallParameters>()),
        QSharedPointer<conf::TL_conferenceCallServiceJanus>::create());
}

// A call link: the group by its call token, with its running conference;
// any other token is no call.
Response DemoWorldState::callTokenInfo(
    const tl::conversation::TLPGetConferenceCallInvitationTokenInfo& request) const
{
    namespace conf = tl::calls::conference;
    const QString token = QString::fromStdString(request.token.cdata(TLstring::kTypeId)->value);
    const QStringList media = bridge ? bridge->mediaLog() : QStringList();
    for (const DemoChat& chat : chats) {
        if (chat.kind != ChatKind::Group || token.isEmpty() || chat.callToken != token)
            continue;
        return resultResponse(tl::conversation::TL_conferenceCallInvitationTokenInfo(
            QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat.id)),
            TLstring(chat.title), runningCall(chat, media)));
    }
    return errorResponse(tl::TL_errorNotFoundMeeting());
}

// A meeting link: the meeting not called off by its current token, with the
// conference of the group it started in while that runs; any other token is
// no meeting.
Response DemoWorldState::meetingTokenInfo(
    const tl::calls::scheduled::meeting::TLPGetInvitationInfo& request) const
{
    namespace conf = tl::calls::conference;
    const QString token = QString::fromStdString(request.token.cdata(TLstring::kTypeId)->value);
    const QStringList media = bridge ? bridge->mediaLog() : QStringList();
    for (const DemoMeeting& meeting : meetings) {
        if (meeting.cancelled || token.isEmpty() || meeting.token != token)
            continue;
        QSharedPointer<conf::TLConferenceCallInfo> call =
            QSharedPointer<conf::TL_conferenceCallInfoEmpty>::create();
        for (const DemoChat& chat : chats) {
            if (meeting.chatId != 0 && chat.id == meeting.chatId)
                call = runningCall(chat, media);
        }
        return resultResponse(tl::calls::scheduled::meeting::TL_invitationInfo(
            TLlong(quint64(meeting.id)), TLstring(meeting.title), TLBool(false),
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(meeting.startAt))),
            TLint(meeting.chatId), call));
    }
    return errorResponse(tl::TL_errorNotFoundMeeting());
}

// The conferences running in the viewer's groups: opened, their rooms not
// destroyed by a participant's finishing drop.
Response DemoWorldState::conferenceCalls(int viewer) const
{
    namespace conf = tl::calls::conference;
    const QStringList media = bridge ? bridge->mediaLog() : QStringList();
    Vector<conf::TLConferenceCall> calls;
    for (const DemoChat& chat : chats) {
        if (chat.conferenceId == 0 || !chat.viewers.contains(viewer) ||
            media.contains(QStringLiteral("destroyed %1").arg(chat.conferenceId)))
            continue;
        calls.append(QSharedPointer<conf::TL_conferenceCall>::create(
            TLint(organizationId), TLlong(quint64(chat.conferenceId)),
            QSharedPointer<conf::TL_conferencePeerChat>::create(TLint(chat.id)),
            QSharedPointer<conf::TL_conferenceParticipantId>::create(TLint(chat.conferenceBy)),
            TLint(chat.conferenceAt),
            chat.conferenceType ? chat.conferenceType
                                : ConferenceBridge::callTypeOf(
                                      QSharedPointer<conf::TLInputConferenceCallParameters>()),
            TLBool(true), QSharedPointer<conf::TL_conferenceCallServiceJanus>::create()));
    }
    return resultResponse(conf::TL_getConferenceCallsResponse(calls));
}

// The settings the account set, account-wide and per peer.
Response DemoWorldState::notifySettings(int viewer) const
{
    const Viewer& v = viewers.at(viewer);
    tl::account::TL_getNotifySettingsResponse out;
    for (const auto& settings : v.userNotify)
        out.userSettings.append(settings);
    for (const auto& settings : v.accountNotify)
        out.accountSettings.append(settings);
    return resultResponse(out);
}

Response DemoWorldState::serviceConfig()
{
    namespace tc = tl::config;
    const auto number = [](qint32 value) { return TLint(value); };
    tc::TL_config config;
    config.date = TLint(qint32(QDateTime::currentSecsSinceEpoch()));
    config.expires = TLint(86400);
    config.fileSizeLimit = TLlong(quint64(1) << 30);
    config.protocolConfig = QSharedPointer<tc::TL_protocolConfig>::create(
        TLBool(false), number(2), number(3600),
        QSharedPointer<tc::TL_networkConfiguration>::create(), number(0xFD800));
    config.callConfig = QSharedPointer<tc::TL_callConfig>::create(number(30), number(45));
    config.botConfig = QSharedPointer<tc::TL_botConfig>::create(number(30));
    config.authCodeConfig = QSharedPointer<tc::TL_authCodeConfig>::create(number(5));
    config.organizationConfig =
        QSharedPointer<tc::TL_organizationConfig>::create(number(1), number(200), number(3));
    config.aliasConfig = QSharedPointer<tc::TL_aliasConfig>::create(number(5), number(32));
    config.userConfig = QSharedPointer<tc::TL_userConfig>::create(
        number(255), number(1), number(255), number(1), number(255), number(255), number(255),
        number(255), number(255), number(kOnlineSeconds));
    // One title limit for chats and channels: the channels' shorter one.
    config.conversationConfig = QSharedPointer<tc::TL_conversationConfig>::create(
        number(100), number(1), number(200), number(0), number(5), number(4096), number(2592000),
        number(200), number(100000), number(200), number(10), number(kMaxUserReactions),
        number(kMaxUniqueReactions));
    config.gifConfig = QSharedPointer<tc::TL_gifConfig>::create(number(50));
    config.conferenceCallsConfig = QSharedPointer<tc::TL_conferenceCallsConfig>::create(
        number(30), number(0), number(6),
        QSharedPointer<tl::calls::conference::TL_conferenceCallServiceJanus>::create());
    config.authConfig = QSharedPointer<tc::TL_authConfig>::create(number(6));
    config.contactConfig = QSharedPointer<tc::TL_contactConfig>::create(number(64));
    return resultResponse(config);
}

// The bakery's extended profile, in the shape the client's profile reads;
// nobody else has one, the asking account neither.
Response DemoWorldState::extendedProfile(
    const tl::business::TLPGetExtendedUserProfile& request) const
{
    const auto* user = request.user ? request.user->asInputUser() : nullptr;
    if (!user || user->userId.value != kBakery)
        return errorResponse(tl::TL_errorNotFoundSsoId(TLint(0)));
    const auto hours = [](const char* day, const char* open, const char* close) {
        return QJsonObject{
            {QStringLiteral("day"), QLatin1String(day)},
            {QStringLiteral("openTimeRanges"),
             QJsonArray{QJsonObject{{QStringLiteral("openTime"), QLatin1String(open)},
                                    {QStringLiteral("closeTime"), QLatin1String(close)}}}}};
    };
    QJsonArray week;
    for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat"})
        week.append(hours(day, "07:00:00", "18:00:00"));
    week.append(hours("sun", "08:00:00", "12:00:00"));
    const QJsonObject profile{
        {QStringLiteral("specializations"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Bread")}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("Cakes")}}}},
        {QStringLiteral("averageRating"), 4.7},
        {QStringLiteral("totalRatings"), 128},
        {QStringLiteral("mobile"), QStringLiteral("+49 30 1234567")},
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("firstName"), QStringLiteral("Corner")},
                     {QStringLiteral("lastName"), QStringLiteral("Bakery")},
                     {QStringLiteral("email"), QStringLiteral("hello@bakery.test")}}},
        {QStringLiteral("address"),
         QJsonObject{{QStringLiteral("city"), QStringLiteral("Berlin")},
                     {QStringLiteral("streetAddress1"), QStringLiteral("Market Street 12")},
                     {QStringLiteral("country"),
                      QJsonObject{{QStringLiteral("countryCode"), QStringLiteral("DE")},
                                  {QStringLiteral("country"), QStringLiteral("Germany")}}}}},
        {QStringLiteral("workingHours"), week},
        {QStringLiteral("bio"), QStringLiteral("Bread, cakes and coffee since 1998.")},
        {QStringLiteral("languages"), QJsonArray{QStringLiteral("en"), QStringLiteral("de")}}};
    const QJsonObject document{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("doctor"), profile}}}};
    return resultResponse(tl::business::TL_extendedUserProfile(
        TLstring(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)))));
}

Response DemoWorldState::answer(const ClientItem& item)
{
    QSharedPointer<tl::core::RVLRequest> request;
    try {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        request = tl::testsupport::readRequest(in);
    } catch (const RVException&) {
        return errorResponse(tl::TL_errorInternalServerError());
    }
    if (dynamic_cast<tl::config::TLPGetConfig*>(request.data()))
        return serviceConfig();
    // A search for communities finds those of the directory by name.
    if (auto* r = dynamic_cast<tl::organization::TLPSearchOrganizations*>(request.data()))
        return searchOrganizations(*r, item.keyId);
    if (dynamic_cast<tl::categories::TLPGetOrganizationCategories*>(request.data()))
        return categoriesResponse();
    if (auto* r = dynamic_cast<tl::organization::TLPRequestNewOrganization*>(request.data()))
        return requestOrganization(*r);
    // The session requests come outside any organisation, from a key.
    if (dynamic_cast<tl::auth::TLPGetActiveSessions*>(request.data()) ||
        dynamic_cast<tl::auth::TLPTerminateSession*>(request.data()) ||
        dynamic_cast<tl::auth::TLPResetAuthorizations*>(request.data())) {
        const qint32 account = signIn->accountOf(item.keyId);
        int index = -1;
        for (int i = 0; i < viewers.size(); ++i) {
            if (account != 0 && viewers.at(i).account.accountId == account)
                index = i;
        }
        if (index < 0)
            return errorResponse(tl::TL_errorUnauthorizedAccount());
        Viewer& v = viewers[index];
        // Another key of the account is signed out, and its session told.
        Response ended = resultResponse(tl::RVL_void());
        const auto endSession = [&](quint64 other) {
            signIn->signOut(other);
            ended.revokedKeys.append(other);
        };
        if (auto* r = dynamic_cast<tl::auth::TLPTerminateSession*>(request.data())) {
            const quint64 other = r->authKeyId.value;
            if (other != item.keyId && signIn->accountOf(other) == account) {
                endSession(other);
                return ended;
            }
            if (!v.otherDeviceSignedIn ||
                r->authKeyId.value != kOtherDeviceKey + quint64(v.account.accountId))
                return errorResponse(tl::TL_errorNotFound());
            v.otherDeviceSignedIn = false;
            return resultResponse(tl::RVL_void());
        }
        if (dynamic_cast<tl::auth::TLPResetAuthorizations*>(request.data())) {
            v.otherDeviceSignedIn = false;
            for (const quint64 other : signIn->keysOf(account)) {
                if (other != item.keyId)
                    endSession(other);
            }
            return ended;
        }
        return sessions(item.keyId, index);
    }
    if (auto* r = dynamic_cast<tl::account::TLPDeleteAccount*>(request.data()))
        return deleteAccount(*r, item.keyId);
    auto* upgrade = dynamic_cast<tl::business::TLPUpgradeToBusiness*>(request.data());
    const bool downgrade =
        dynamic_cast<tl::business::TLPDowngradeFromBusiness*>(request.data()) != nullptr;
    if (upgrade || downgrade) {
        const int index = viewerOfKey(item.keyId);
        if (index < 0)
            return errorResponse(tl::TL_errorUnauthorizedAccount());
        return upgrade ? upgradeToBusiness(*upgrade, index) : downgradeFromBusiness(index);
    }
    // Blocking, the account stream and the account-wide notification
    // settings are the account's own, asked from its key.
    auto* block = dynamic_cast<tl::account::TLPBlock*>(request.data());
    auto* unblock = dynamic_cast<tl::account::TLPUnblock*>(request.data());
    auto* accountNotify =
        dynamic_cast<tl::account::TLPUpdateAccountNotifySettings*>(request.data());
    auto* accountDiff = dynamic_cast<up::TLPGetAccountDifference*>(request.data());
    const bool accountReset =
        dynamic_cast<tl::account::TLPResetAccountNotifySettings*>(request.data()) != nullptr;
    const bool accountState = dynamic_cast<up::TLPGetAccountState*>(request.data()) != nullptr;
    const bool notifyList =
        dynamic_cast<tl::account::TLPGetNotifySettings*>(request.data()) != nullptr;
    if (block || unblock || accountNotify || accountDiff || accountReset || accountState ||
        notifyList) {
        const int index = viewerOfKey(item.keyId);
        // A signed-in account registered nowhere here yet: an empty stream.
        if (index < 0 && signIn->accountOf(item.keyId) != 0 && (accountState || accountDiff))
            return accountDiff ? resultResponse(up::TL_accountDifferenceEmpty())
                               : resultResponse(up::TL_accountState(TLint(0), TLint(0)));
        if (index < 0)
            return errorResponse(tl::TL_errorUnauthorizedAccount());
        if (block || unblock)
            return setBlocked(block ? block->userId.value : unblock->userId.value, bool(block),
                              index);
        if (notifyList)
            return notifySettings(index);
        if (accountNotify && !accountNotify->settings)
            return errorResponse(tl::TL_errorBadRequest());
        if (accountNotify)
            viewers[index].accountNotify.insert(accountNotify->settings->typeId(),
                                                accountNotify->settings);
        if (accountReset)
            viewers[index].accountNotify.clear();
        if (accountNotify)
            return accountSetting(
                [&](qint32 seq) {
                    return QSharedPointer<up::TL_accountUpdateNotifySettings>::create(
                        accountNotify->settings, TLint(seq));
                },
                index);
        if (accountReset)
            return accountSetting(
                [](qint32 seq) {
                    return QSharedPointer<up::TL_accountUpdateResetNotifySettings>::create(
                        TLint(seq));
                },
                index);
        if (accountDiff)
            return accountDifference(*accountDiff, index);
        return resultResponse(
            up::TL_accountState(TLint(viewers.at(index).lastAccountSeq), TLint(0)));
    }
    const int viewer = viewerOf(item);
    if (viewer < 0)
        return errorResponse(tl::TL_errorUnauthorizedUser(TLint(item.organizationId)));

    if (auto* r = dynamic_cast<tl::conversation::TLPGetConversations*>(request.data()))
        return conversations(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetHistory*>(request.data()))
        return history(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetMedia*>(request.data()))
        return sharedMedia(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetMessages*>(request.data()))
        return messages(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPSendMessage*>(request.data()))
        return send(r->peer.data(), r->content, r->randomId, 0, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::messages::TLPSendMessageReply*>(request.data())) {
        if (r->replyToMessageId.value <= 0)
            return errorResponse(tl::TL_errorNotFoundMessage());
        return send(r->peer.data(), r->content, r->randomId, r->replyToMessageId.value, viewer,
                    item.uploadedSize);
    }
    if (auto* r = dynamic_cast<tl::messages::TLPForwardMessages*>(request.data()))
        return forward(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPEditMessage*>(request.data()))
        return edit(*r, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::messages::TLPDeleteMessages*>(request.data()))
        return remove(r->peer.data(), idsOf(r->messageIds), viewer, true);
    if (auto* r = dynamic_cast<tl::messages::TLPHideMessages*>(request.data()))
        return remove(r->peer.data(), idsOf(r->messageIds), viewer, false);
    if (auto* r = dynamic_cast<tl::search::TLPSearchConversationMessages*>(request.data()))
        return search(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetMessageReadStatus*>(request.data()))
        return readStatus(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPReadHistory*>(request.data()))
        return readHistory(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPSetTyping*>(request.data()))
        return typing(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPUpdateDraft*>(request.data()))
        return updateDraft(*r, viewer);
    if (auto* r = dynamic_cast<tl::search::TLPSearchUsers*>(request.data()))
        return searchUsers(*r, viewer);
    if (auto* r = dynamic_cast<tl::search::TLPSearchMessages*>(request.data()))
        return searchMessages(*r, viewer);
    if (auto* r = dynamic_cast<tl::search::TLPSearchScheduledMeetings*>(request.data()))
        return searchMeetings(*r, viewer);
    if (auto* r = dynamic_cast<tl::bot::TLPSearchBots*>(request.data()))
        return searchBots(*r, viewer);
    if (auto* r = dynamic_cast<tl::bot::TLPStartBot*>(request.data()))
        return setBotStarted(r->botId.value, true, viewer);
    if (auto* r = dynamic_cast<tl::bot::TLPStopBot*>(request.data()))
        return setBotStarted(r->botId.value, false, viewer);
    if (auto* r = dynamic_cast<tl::abuse::TLPReportSpam*>(request.data()))
        return reportSpam(*r, viewer);
    if (auto* r = dynamic_cast<tl::ui::TLPClickButton*>(request.data()))
        return clickButton(*r, viewer);
    if (auto* r = dynamic_cast<tl::ui::TLPSubmitChoice*>(request.data()))
        return submitChoice(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPSearchBusinesses*>(request.data()))
        return searchBusinesses(r->query, {}, QString(), false, false, r->limit.value,
                                r->offset.value, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPSearchBusinessesAdvanced*>(request.data())) {
        QList<qint64> categories;
        for (const auto& id : r->categoryIds)
            categories.append(qint64(id.value));
        const QString location =
            QString::fromStdString(r->location.cdata(TLstring::kTypeId)->value).trimmed();
        const bool filtered = !categories.isEmpty() || !location.isEmpty() || r->availableNow.value;
        return searchBusinesses(r->query, categories, location, filtered, r->availableNow.value,
                                r->limit.value, r->offset.value, viewer);
    }
    if (auto* r = dynamic_cast<tl::business::TLPSuggestLocation*>(request.data()))
        return suggestLocations(*r);
    if (dynamic_cast<tl::business::TLPGetBusinessCategories*>(request.data())) {
        Vector<tl::business::TLBusinessCategory> list;
        for (const BusinessCategory& category : kBusinessCategories)
            list.append(QSharedPointer<tl::business::TL_businessCategory>::create(
                TLlong(quint64(category.id)), TLstring(category.name)));
        return resultResponse(tl::business::TL_businessCategoriesResponse(list));
    }
    if (dynamic_cast<up::TLPGetUserState*>(request.data()))
        return resultResponse(*state(viewer));
    if (auto* r = dynamic_cast<up::TLPGetUserDifference*>(request.data()))
        return difference(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessProfile*>(request.data()))
        return businessProfile(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPEditBusinessInfo*>(request.data()))
        return editBusinessInfo(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPEditBusinessSchedule*>(request.data()))
        return editBusinessSchedule(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPSetBusinessAvailability*>(request.data()))
        return setBusinessAvailability(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPAddBusinessProfileGalleryPhoto*>(request.data()))
        return addGalleryPhoto(*r, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::business::TLPDelBusinessProfileGalleryPhoto*>(request.data()))
        return deleteGalleryPhoto(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPEditBusinessProfilePhoto*>(request.data()))
        return editCoverPhoto(*r, viewer, item.uploadedSize);
    // The bakery is always open and has no gallery; the business accounts
    // are as they set themselves. Nobody else is a business.
    const auto isBusiness = [this, viewer](const QSharedPointer<tl::TLInputUser>& input) {
        const qint32 userId = userIdOf(input, viewer);
        return userId == kBakery || (userId != 0 && businessOf(userId));
    };
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessCurrentAvailability*>(request.data())) {
        if (!isBusiness(r->user))
            return errorResponse(tl::TL_errorNotFound());
        const qint32 userId = userIdOf(r->user, viewer);
        if (userId == kBakery)
            return resultResponse(tl::business::TL_businessCurrentAvailabilityAvailable());
        return resultResponse(*availabilityNow(userId));
    }
    if (auto* r = dynamic_cast<tl::business::TLPGetBusinessGallery*>(request.data())) {
        if (!isBusiness(r->user))
            return errorResponse(tl::TL_errorNotFound());
        tl::photos::TL_photos gallery;
        for (const auto& photo : businessGallery.value(userIdOf(r->user, viewer)))
            gallery.photos.append(photo);
        return resultResponse(gallery);
    }
    if (dynamic_cast<tl::contacts::TLPGetContacts*>(request.data()))
        return contacts(viewer);
    if (auto* r = dynamic_cast<tl::contacts::TLPEditContact*>(request.data()))
        return editContact(*r, viewer);
    if (auto* r = dynamic_cast<tl::contacts::TLPDeleteContacts*>(request.data()))
        return deleteContacts(*r, viewer);
    if (auto* r = dynamic_cast<tl::contacts::TLPAddContact*>(request.data()))
        return addContact(*r, viewer);
    if (dynamic_cast<tl::contacts::TLPGetStatuses*>(request.data()))
        return statuses(viewer);
    if (auto* r = dynamic_cast<tl::account::TLPUpdateStatus*>(request.data()))
        return updateStatus(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetFullConversation*>(request.data()))
        return fullConversation(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPGetMessagesReactions*>(request.data()))
        return messageReactions(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPSendReaction*>(request.data()))
        return react(*r, viewer);
    if (auto* r = dynamic_cast<tl::users::TLPGetFullUser*>(request.data()))
        return fullUser(*r, viewer);
    if (auto* r = dynamic_cast<tl::users::TLPGetUsers*>(request.data()))
        return users(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetPeers*>(request.data()))
        return peers(*r, viewer);
    // Nobody blocked, no listed channels, nothing scheduled, no calls yet.
    if (dynamic_cast<tl::users::TLPGetBlocked*>(request.data()))
        return blockedList(viewer);
    if (dynamic_cast<tl::conversation::TLPGetListedChannels*>(request.data()))
        return listedChannels(viewer);
    const auto offsetOf = [](const QSharedPointer<tl::TLRealDateTime>& date) {
        const auto* real = date ? date->asRealDateTime() : nullptr;
        return real ? qint64(real->timestamp().value) : 0;
    };
    if (auto* r = dynamic_cast<tl::calls::scheduled::TLPGetScheduledCalls*>(request.data()))
        return scheduledCalls(offsetOf(r->offsetDate), r->limit.value, false, viewer);
    if (auto* r = dynamic_cast<tl::calls::scheduled::TLPGetScheduledCallsRequests*>(request.data()))
        return scheduledCalls(offsetOf(r->offsetDate), r->limit.value, true, viewer);
    if (auto* r = dynamic_cast<tl::calls::scheduled::TLPScheduleCall*>(request.data()))
        return scheduleCall(*r, viewer);
    if (auto* r =
            dynamic_cast<tl::calls::scheduled::TLPAcceptScheduledCallRequest*>(request.data()))
        return answerScheduledCall(qint64(r->scheduledCallId.value), r->peer, true, viewer);
    if (auto* r =
            dynamic_cast<tl::calls::scheduled::TLPDeclineScheduledCallRequest*>(request.data()))
        return answerScheduledCall(qint64(r->scheduledCallId.value), r->peer, false, viewer);
    if (auto* r = dynamic_cast<tl::calls::scheduled::TLPCancelScheduledCall*>(request.data()))
        return cancelScheduledCalls(*r, viewer);
    if (auto* r = dynamic_cast<tl::anonymous::TLPCreateGroupAnonymousChat*>(request.data()))
        return createAnonymous(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetInvitationInfo*>(request.data()))
        return invitationInfo(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPJoinConversation*>(request.data()))
        return joinByToken(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPGetConferenceCallInvitationTokenInfo*>(
            request.data()))
        return callTokenInfo(*r);
    if (auto* r =
            dynamic_cast<tl::calls::scheduled::meeting::TLPGetInvitationInfo*>(request.data()))
        return meetingTokenInfo(*r);
    if (auto* r = dynamic_cast<tl::anonymous::TLPJoinAnonymousConversationByToken*>(request.data()))
        return joinAnonymousByToken(*r, viewer);
    if (auto* r = dynamic_cast<tl::anonymous::TLPJoinPublicAnonymousConversation*>(request.data()))
        return joinPublicAnonymous(*r, viewer);
    if (auto* r =
            dynamic_cast<tl::anonymous::TLPUpdateAnonymousChatInvitationToken*>(request.data()))
        return newAnonymousToken(*r, viewer);
    if (auto* r = dynamic_cast<tl::business::TLPGetExtendedUserProfile*>(request.data()))
        return extendedProfile(*r);
    namespace mt = tl::calls::scheduled::meeting;
    if (auto* r = dynamic_cast<mt::TLPGetUpcomingScheduledMeetings*>(request.data()))
        return meetingList(MeetingList::Upcoming, offsetOf(r->offset), r->limit.value, viewer);
    if (auto* r = dynamic_cast<mt::TLPGetPreviousScheduledMeetings*>(request.data()))
        return meetingList(MeetingList::Previous, offsetOf(r->offset), r->limit.value, viewer);
    if (auto* r = dynamic_cast<mt::TLPGetScheduledMeetingsRequests*>(request.data()))
        return meetingList(MeetingList::Requests, offsetOf(r->offset), r->limit.value, viewer);
    if (auto* r = dynamic_cast<mt::TLPScheduleMeeting*>(request.data()))
        return scheduleMeeting(*r, viewer);
    if (auto* r = dynamic_cast<mt::TLPAcceptScheduledMeetingRequest*>(request.data()))
        return answerMeeting(qint64(r->meetingId.value), true, viewer);
    if (auto* r = dynamic_cast<mt::TLPDeclineScheduledMeetingRequest*>(request.data()))
        return answerMeeting(qint64(r->meetingId.value), false, viewer);
    if (auto* r = dynamic_cast<mt::TLPCancelScheduledMeeting*>(request.data()))
        return cancelMeetings(*r, viewer);
    if (auto* r = dynamic_cast<mt::TLPGetScheduledMeetingParticipants*>(request.data()))
        return meetingParticipants(qint64(r->meetingId.value), viewer);
    if (auto* r = dynamic_cast<mt::TLPUpdateScheduledMeetingInvitationToken*>(request.data()))
        return renewMeetingToken(qint64(r->meetingId.value), viewer);
    if (auto* r = dynamic_cast<mt::TLPAddParticipantToScheduledMeeting*>(request.data()))
        return inviteToMeeting(*r, viewer);
    if (auto* r = dynamic_cast<tl::calls::conference::TLPCreateQuickCall*>(request.data()))
        return quickCall(*r, viewer);
    if (auto* r = dynamic_cast<mt::TLPStartScheduledMeeting*>(request.data()))
        return startMeeting(qint64(r->meetingId.value), viewer);
    if (auto* r = dynamic_cast<mt::TLPFinishScheduledMeeting*>(request.data()))
        return finishMeeting(qint64(r->meetingId.value), viewer, item.keyId);
    if (auto* r = dynamic_cast<mt::TLPJoinScheduledMeeting*>(request.data()))
        return joinMeeting(QString::fromStdString(r->token.cdata(TLstring::kTypeId)->value),
                           viewer);
    if (dynamic_cast<tl::calls::conference::TLPGetConferenceCalls*>(request.data()))
        return conferenceCalls(viewer);
    if (auto* r = dynamic_cast<tl::calls::conference::TLPCreateConferenceCall*>(request.data()))
        return createConference(*r, viewer);
    if (auto* r = dynamic_cast<tl::calls::recent::TLPGetRecentCalls*>(request.data()))
        return recentCalls(*r, viewer);
    if (auto* r = dynamic_cast<tl::calendar::TLPGetCalendar*>(request.data()))
        return calendar(*r, viewer);
    if (auto* r = dynamic_cast<tl::alias::TLPCheckAlias*>(request.data()))
        return checkAlias(*r, viewer);
    if (auto* r = dynamic_cast<tl::alias::TLPResolveAlias*>(request.data()))
        return resolveAlias(*r, viewer);
    if (auto* r = dynamic_cast<tl::alias::TLPUpdateAlias*>(request.data()))
        return updateAlias(*r, viewer);
    if (auto* r = dynamic_cast<tl::users::TLPUpdateUserNotifySettings*>(request.data())) {
        if (!r->notifyPeer || !r->notifyState)
            return errorResponse(tl::TL_errorBadRequest());
        const auto settings = QSharedPointer<tl::TL_userNotifySettings>::create(
            TLint(organizationId), r->notifyPeer, r->notifyState);
        viewers[viewer].userNotify.insert(objectBytes(*r->notifyPeer), settings);
        return ownSetting(
            [&](qint32 seq) {
                return QSharedPointer<up::TL_userUpdateNotifySettings>::create(
                    TLint(organizationId), settings, TLint(seq));
            },
            viewer);
    }
    if (dynamic_cast<tl::users::TLPResetUserNotifySettings*>(request.data())) {
        viewers[viewer].userNotify.clear();
        return ownSetting(
            [&](qint32 seq) {
                return QSharedPointer<up::TL_userUpdateResetNotifySettings>::create(
                    TLint(organizationId), TLint(seq));
            },
            viewer);
    }
    if (auto* r = dynamic_cast<tl::users::TLPUpdateUserStatusPrivacy*>(request.data()))
        return statusPrivacy(*r, viewer);
    if (auto* r = dynamic_cast<tl::opengraph::TLPGetWebPageByUrl*>(request.data()))
        return webPageByUrl(*r);
    if (auto* r = dynamic_cast<tl::conversation::TLPCreateChat*>(request.data()))
        return createChat(*r, viewer);
    if (auto* r = dynamic_cast<tl::messages::TLPDeleteHistory*>(request.data()))
        return clearHistory(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPDeleteConversation*>(request.data()))
        return leave(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditConversationTitle*>(request.data()))
        return renameGroup(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditConversationPhoto*>(request.data()))
        return changeGroupPhoto(*r, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditChatDemocracy*>(request.data()))
        return editDemocracy(*r, viewer);
    if (auto* r = dynamic_cast<tl::anonymous::TLPSuspendAnonymousChat*>(request.data()))
        return suspendAnonymous(r->peer.data(), true, viewer);
    if (auto* r = dynamic_cast<tl::anonymous::TLPDeleteAnonymousConversationUsers*>(request.data()))
        return removeAnonymous(*r, viewer);
    if (auto* r = dynamic_cast<tl::anonymous::TLPResumeAnonymousChat*>(request.data()))
        return suspendAnonymous(r->peer.data(), false, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditChatHistoryVisibility*>(request.data()))
        return editHistoryVisibility(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditChannelInfo*>(request.data()))
        return editChannelInfo(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPEditChannelSignatures*>(request.data()))
        return editSignatures(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPUpdateConversationStaff*>(request.data()))
        return updateStaff(*r, viewer);
    if (auto* r = dynamic_cast<tl::users::TLPEditUserInfo*>(request.data()))
        return editProfile(*r, viewer);
    if (auto* r = dynamic_cast<tl::photos::TLPEditProfilePhoto*>(request.data()))
        return editProfilePhoto(*r, viewer, item.uploadedSize);
    if (auto* r = dynamic_cast<tl::conversation::TLPAddConversationUsers*>(request.data()))
        return addMembers(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPDeleteConversationUsers*>(request.data()))
        return removeMembers(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPUpdateChatInvitationToken*>(request.data()))
        return newInviteToken(*r, viewer);
    if (auto* r = dynamic_cast<tl::contacts::TLPImportContacts*>(request.data()))
        return importContacts(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPCreateChannel*>(request.data()))
        return createChannel(*r, viewer);
    if (auto* r = dynamic_cast<tl::conversation::TLPDeleteChannel*>(request.data()))
        return deleteChannel(*r, viewer);
    return errorResponse(tl::TL_errorInternalServerError());
}

QList<quint32> DemoWorld::methods()
{
    return {tl::conversation::TLPGetConversations::kTypeId,
            tl::messages::TLPGetHistory::kTypeId,
            tl::conversation::TLPGetMedia::kTypeId,
            tl::messages::TLPGetMessages::kTypeId,
            tl::messages::TLPSendMessage::kTypeId,
            up::TLPGetUserState::kTypeId,
            up::TLPGetUserDifference::kTypeId,
            tl::business::TLPGetBusinessProfile::kTypeId,
            tl::business::TLPGetBusinessCurrentAvailability::kTypeId,
            tl::business::TLPGetBusinessGallery::kTypeId,
            tl::business::TLPUpgradeToBusiness::kTypeId,
            tl::business::TLPDowngradeFromBusiness::kTypeId,
            tl::business::TLPEditBusinessInfo::kTypeId,
            tl::business::TLPEditBusinessSchedule::kTypeId,
            tl::business::TLPSetBusinessAvailability::kTypeId,
            tl::business::TLPAddBusinessProfileGalleryPhoto::kTypeId,
            tl::business::TLPDelBusinessProfileGalleryPhoto::kTypeId,
            tl::business::TLPEditBusinessProfilePhoto::kTypeId,
            tl::contacts::TLPGetContacts::kTypeId,
            tl::contacts::TLPEditContact::kTypeId,
            tl::contacts::TLPDeleteContacts::kTypeId,
            tl::contacts::TLPAddContact::kTypeId,
            tl::contacts::TLPGetStatuses::kTypeId,
            tl::account::TLPUpdateStatus::kTypeId,
            tl::conversation::TLPGetFullConversation::kTypeId,
            tl::messages::TLPGetMessagesReactions::kTypeId,
            tl::messages::TLPSendReaction::kTypeId,
            tl::users::TLPGetFullUser::kTypeId,
            tl::users::TLPGetUsers::kTypeId,
            tl::conversation::TLPGetPeers::kTypeId,
            tl::messages::TLPSendMessageReply::kTypeId,
            tl::messages::TLPForwardMessages::kTypeId,
            tl::messages::TLPEditMessage::kTypeId,
            tl::messages::TLPDeleteMessages::kTypeId,
            tl::messages::TLPHideMessages::kTypeId,
            tl::search::TLPSearchConversationMessages::kTypeId,
            tl::messages::TLPGetMessageReadStatus::kTypeId,
            tl::messages::TLPReadHistory::kTypeId,
            tl::messages::TLPSetTyping::kTypeId,
            tl::conversation::TLPUpdateDraft::kTypeId,
            tl::search::TLPSearchUsers::kTypeId,
            tl::search::TLPSearchMessages::kTypeId,
            tl::search::TLPSearchScheduledMeetings::kTypeId,
            tl::bot::TLPSearchBots::kTypeId,
            tl::bot::TLPStartBot::kTypeId,
            tl::bot::TLPStopBot::kTypeId,
            tl::abuse::TLPReportSpam::kTypeId,
            tl::ui::TLPClickButton::kTypeId,
            tl::ui::TLPSubmitChoice::kTypeId,
            tl::business::TLPSearchBusinesses::kTypeId,
            tl::business::TLPSearchBusinessesAdvanced::kTypeId,
            tl::business::TLPSuggestLocation::kTypeId,
            tl::business::TLPGetBusinessCategories::kTypeId,
            tl::auth::TLPGetActiveSessions::kTypeId,
            tl::auth::TLPTerminateSession::kTypeId,
            tl::auth::TLPResetAuthorizations::kTypeId,
            tl::account::TLPDeleteAccount::kTypeId,
            tl::users::TLPGetBlocked::kTypeId,
            tl::conversation::TLPGetListedChannels::kTypeId,
            tl::organization::TLPSearchOrganizations::kTypeId,
            tl::categories::TLPGetOrganizationCategories::kTypeId,
            tl::organization::TLPRequestNewOrganization::kTypeId,
            tl::calls::scheduled::TLPGetScheduledCalls::kTypeId,
            tl::calls::scheduled::TLPGetScheduledCallsRequests::kTypeId,
            tl::calls::scheduled::meeting::TLPGetUpcomingScheduledMeetings::kTypeId,
            tl::calls::scheduled::meeting::TLPGetPreviousScheduledMeetings::kTypeId,
            tl::calls::scheduled::meeting::TLPGetScheduledMeetingsRequests::kTypeId,
            tl::calls::recent::TLPGetRecentCalls::kTypeId,
            tl::calendar::TLPGetCalendar::kTypeId,
            tl::alias::TLPCheckAlias::kTypeId,
            tl::alias::TLPUpdateAlias::kTypeId,
            tl::alias::TLPResolveAlias::kTypeId,
            tl::users::TLPUpdateUserNotifySettings::kTypeId,
            tl::users::TLPResetUserNotifySettings::kTypeId,
            tl::users::TLPUpdateUserStatusPrivacy::kTypeId,
            tl::opengraph::TLPGetWebPageByUrl::kTypeId,
            tl::messages::TLPDeleteHistory::kTypeId,
            tl::conversation::TLPDeleteConversation::kTypeId,
            tl::contacts::TLPImportContacts::kTypeId,
            tl::conversation::TLPCreateChat::kTypeId,
            tl::conversation::TLPEditConversationTitle::kTypeId,
            tl::conversation::TLPEditConversationPhoto::kTypeId,
            tl::conversation::TLPEditChatDemocracy::kTypeId,
            tl::anonymous::TLPSuspendAnonymousChat::kTypeId,
            tl::anonymous::TLPResumeAnonymousChat::kTypeId,
            tl::anonymous::TLPDeleteAnonymousConversationUsers::kTypeId,
            tl::conversation::TLPEditChatHistoryVisibility::kTypeId,
            tl::conversation::TLPEditChannelInfo::kTypeId,
            tl::conversation::TLPEditChannelSignatures::kTypeId,
            tl::conversation::TLPUpdateConversationStaff::kTypeId,
            tl::users::TLPEditUserInfo::kTypeId,
            tl::photos::TLPEditProfilePhoto::kTypeId,
            tl::conversation::TLPAddConversationUsers::kTypeId,
            tl::conversation::TLPDeleteConversationUsers::kTypeId,
            tl::conversation::TLPUpdateChatInvitationToken::kTypeId,
            tl::account::TLPBlock::kTypeId,
            tl::account::TLPUnblock::kTypeId,
            tl::account::TLPUpdateAccountNotifySettings::kTypeId,
            tl::account::TLPResetAccountNotifySettings::kTypeId,
            up::TLPGetAccountState::kTypeId,
            up::TLPGetAccountDifference::kTypeId,
            tl::conversation::TLPCreateChannel::kTypeId,
            tl::conversation::TLPDeleteChannel::kTypeId,
            tl::anonymous::TLPCreateGroupAnonymousChat::kTypeId,
            tl::conversation::TLPGetInvitationInfo::kTypeId,
            tl::conversation::TLPJoinConversation::kTypeId,
            tl::conversation::TLPGetConferenceCallInvitationTokenInfo::kTypeId,
            tl::anonymous::TLPJoinAnonymousConversationByToken::kTypeId,
            tl::anonymous::TLPJoinPublicAnonymousConversation::kTypeId,
            tl::anonymous::TLPUpdateAnonymousChatInvitationToken::kTypeId,
            tl::calls::scheduled::TLPScheduleCall::kTypeId,
            tl::calls::scheduled::TLPAcceptScheduledCallRequest::kTypeId,
            tl::calls::scheduled::TLPDeclineScheduledCallRequest::kTypeId,
            tl::calls::scheduled::TLPCancelScheduledCall::kTypeId,
            tl::account::TLPGetNotifySettings::kTypeId,
            tl::business::TLPGetExtendedUserProfile::kTypeId,
            tl::config::TLPGetConfig::kTypeId,
            tl::calls::scheduled::meeting::TLPScheduleMeeting::kTypeId,
            tl::calls::scheduled::meeting::TLPAcceptScheduledMeetingRequest::kTypeId,
            tl::calls::scheduled::meeting::TLPDeclineScheduledMeetingRequest::kTypeId,
            tl::calls::scheduled::meeting::TLPCancelScheduledMeeting::kTypeId,
            tl::calls::scheduled::meeting::TLPGetScheduledMeetingParticipants::kTypeId,
            tl::calls::scheduled::meeting::TLPUpdateScheduledMeetingInvitationToken::kTypeId,
            tl::calls::scheduled::meeting::TLPAddParticipantToScheduledMeeting::kTypeId,
            tl::calls::scheduled::meeting::TLPGetInvitationInfo::kTypeId,
            tl::calls::conference::TLPCreateQuickCall::kTypeId,
            tl::calls::conference::TLPGetConferenceCalls::kTypeId,
            tl::calls::scheduled::meeting::TLPStartScheduledMeeting::kTypeId,
            tl::calls::scheduled::meeting::TLPFinishScheduledMeeting::kTypeId,
            tl::calls::scheduled::meeting::TLPJoinScheduledMeeting::kTypeId,
            tl::calls::conference::TLPCreateConferenceCall::kTypeId};
}

DemoWorld::DemoWorld(SessionServer& sessions, SignInService& signIn, UpdateService& updates,
                     qint32 organizationId, const QList<DemoAccount>& accounts, qint32 now,
                     const DemoMedia& media)
    : sessions_(sessions), state_(std::make_shared<DemoWorldState>())
{
    state_->signIn = &signIn;
    signIn.setEditableProfiles(organizationId, true);
    state_->updates = &updates;
    state_->organizationId = organizationId;
    for (const DemoAccount& account : accounts) {
        Viewer viewer;
        viewer.account = account;
        viewer.alias = account.username;
        if (!account.username.isEmpty())
            signIn.setAccountAlias(account.accountId, organizationId, account.username);
        state_->viewers.append(viewer);
    }
    state_->generate(now, media);
    state_->server = &sessions_;
    state_->self = state_;
    if (!media.photo.isEmpty()) {
        sessions_.addFile(kPhotoFile, kMediaAccessHash, media.photo);
        sessions_.addFile(kDocumentFile, kMediaAccessHash, documentText());
    }
    if (!media.voice.isEmpty())
        sessions_.addFile(kVoiceFile, kMediaAccessHash, media.voice);
    routes_ = std::make_shared<DemoRoutes>();
    routes_->first = state_;
    const std::weak_ptr<DemoRoutes> weak = routes_;
    for (quint32 method : methods()) {
        sessions_.setResponder(method, [weak](const ClientItem& item) {
            const auto routes = weak.lock();
            std::shared_ptr<DemoWorldState> alive;
            if (routes) {
                QMutexLocker lock(&routes->mutex);
                alive = routes->first.lock();
                if (item.inOrganization && routes->others.contains(item.organizationId))
                    alive = routes->others.value(item.organizationId);
            }
            if (!alive) {
                Response none;
                none.silence = true;
                return none;
            }
            Response response;
            QList<DemoWorldState::Join> joins;
            {
                QMutexLocker lock(&alive->mutex);
                alive->asker = item.keyId;
                response = alive->answer(item);
                alive->asker = 0;
                joins.swap(alive->joins);
            }
            // The first organisation keeps the account streams; a branch's
            // lock is never taken under its lock.
            const auto first = routes ? routes->first.lock() : nullptr;
            if (first && !joins.isEmpty()) {
                QMutexLocker lock(&first->mutex);
                for (const DemoWorldState::Join& join : std::as_const(joins))
                    first->tellJoined(item.organizationId, join, item.keyId, response);
            }
            return response;
        });
    }
    gifs_ = std::make_unique<GifService>(sessions_);
    {
        QMutexLocker lock(&state_->mutex);
        state_->gifs = gifs_.get();
    }
    startScheduledCalls();
    // Registrations, declines and leaving reach the accounts they concern.
    signIn.setMembershipListener(
        [weak](const SignInService::MembershipChange& change, Response& response) {
            const auto routes = weak.lock();
            if (!routes)
                return;
            std::shared_ptr<DemoWorldState> first;
            std::shared_ptr<DemoWorldState> place;
            {
                QMutexLocker lock(&routes->mutex);
                first = routes->first.lock();
                place = routes->others.value(change.organizationId);
            }
            if (!place && first && first->organizationId == change.organizationId)
                place = first;
            if (change.kind == SignInService::MembershipChange::Kind::Declined) {
                if (first) {
                    QMutexLocker lock(&first->mutex);
                    first->tellDeclined(change, response);
                }
            } else if (change.kind == SignInService::MembershipChange::Kind::Left) {
                if (place) {
                    QMutexLocker lock(&place->mutex);
                    place->forgetMember(change.accountId);
                }
                if (first) {
                    QMutexLocker lock(&first->mutex);
                    first->tellLeft(change, response);
                }
            } else if (place) {
                QMutexLocker lock(&place->mutex);
                place->tellMembers(change.accountId, response);
            }
        });
    signIn.setLeaveCheck([weak](const ClientItem& item) {
        const auto routes = weak.lock();
        if (!routes || !item.inOrganization)
            return QByteArray();
        std::shared_ptr<DemoWorldState> place;
        {
            QMutexLocker lock(&routes->mutex);
            place = routes->others.value(item.organizationId);
            const auto first = routes->first.lock();
            if (!place && first && first->organizationId == item.organizationId)
                place = first;
        }
        if (!place)
            return QByteArray();
        QMutexLocker lock(&place->mutex);
        return place->leaveRefusal(item);
    });
    // The logout of an account's last key ends its presence everywhere.
    SignInService* service = &signIn;
    signIn.setSignOutListener([weak, service](qint32 accountId, Response& response) {
        const auto routes = weak.lock();
        if (!routes || !service->keysOf(accountId).isEmpty())
            return;
        QList<std::shared_ptr<DemoWorldState>> places;
        {
            QMutexLocker lock(&routes->mutex);
            if (const auto first = routes->first.lock())
                places.append(first);
            for (const auto& other : std::as_const(routes->others))
                places.append(other);
        }
        for (const auto& place : places) {
            QMutexLocker lock(&place->mutex);
            place->signedOut(accountId, response);
        }
    });
}

void DemoWorld::addOrganization(qint32 organizationId, const QList<DemoAccount>& accounts,
                                const QString& firstName, const QString& lastName,
                                const QString& groupTitle, qint32 now)
{
    auto branch = std::make_shared<DemoWorldState>();
    {
        QMutexLocker lock(&state_->mutex);
        branch->signIn = state_->signIn;
        branch->updates = state_->updates;
        branch->gifs = state_->gifs;
    }
    branch->signIn->setEditableProfiles(organizationId, true);
    branch->organizationId = organizationId;
    branch->branch = true;
    branch->personFirst = firstName;
    branch->personLast = lastName;
    branch->groupTitle = groupTitle;
    for (const DemoAccount& account : accounts) {
        Viewer viewer;
        viewer.account = account;
        viewer.alias = account.username;
        if (!account.username.isEmpty())
            branch->signIn->setAccountAlias(account.accountId, organizationId, account.username);
        branch->viewers.append(viewer);
    }
    branch->generate(now, {});
    branch->server = &sessions_;
    branch->self = branch;
    QMutexLocker lock(&routes_->mutex);
    routes_->others.insert(organizationId, branch);
}

void DemoWorld::setDirectory(const QList<QPair<qint32, QString>>& organizations)
{
    QMutexLocker lock(&state_->mutex);
    state_->directory = organizations;
}

void DemoWorld::listCallsOf(CallRelay& relay)
{
    {
        QMutexLocker lock(&state_->mutex);
        state_->relay = &relay;
        state_->relaySince = QDateTime::currentMSecsSinceEpoch();
    }
    std::weak_ptr<DemoWorldState> weak = state_;
    relay.setEndListener([weak](const EndedCall& ended, Response& response) {
        if (const auto alive = weak.lock()) {
            QMutexLocker lock(&alive->mutex);
            alive->callEnded(ended, response);
        }
    });
    relay.setAnswerListener([weak](const RelayedCall& call, qint32 takenBy, Response& response) {
        if (const auto alive = weak.lock()) {
            QMutexLocker lock(&alive->mutex);
            alive->callAnswered(call, takenBy, response);
        }
    });
    // A call, like a message, does not reach an account that blocked its caller.
    relay.setBlockedCheck([weak](qint32 organizationId, qint32 caller, qint32 callee) {
        const auto alive = weak.lock();
        if (!alive)
            return false;
        QMutexLocker lock(&alive->mutex);
        return organizationId == alive->organizationId && alive->blockedBy(callee, caller);
    });
    // Its people without an account (the colleagues, the business) may be
    // called; nobody answers.
    relay.setUserCheck([weak](qint32 organizationId, qint32 userId) {
        const auto alive = weak.lock();
        if (!alive)
            return false;
        QMutexLocker lock(&alive->mutex);
        return organizationId == alive->organizationId && alive->knownUser(userId);
    });
}

void DemoWorld::announceUpgradesOf(CallUpgrades& upgrades)
{
    std::weak_ptr<DemoWorldState> weak = state_;
    upgrades.setAnnouncer([weak](const CallUpgrade& upgrade, qint64 callId) {
        if (const auto alive = weak.lock())
            alive->upgraded(upgrade, callId);
    });
}

void DemoWorld::openConferencesAt(ConferenceBridge* bridge)
{
    {
        QMutexLocker lock(&state_->mutex);
        state_->bridge = bridge;
    }
    if (bridge) {
        std::weak_ptr<DemoWorldState> weak = state_;
        bridge->setEndListener([weak](qint64 callId) {
            if (const auto alive = weak.lock())
                alive->conferenceEnded(callId);
        });
    }
    // The world opens the conferences of its groups: it answers their
    // creation in the bridge's place.
    setStateResponders(
        sessions_, QList<quint32>{tl::calls::conference::TLPCreateConferenceCall::kTypeId}, state_);
}

// A timer of the creating thread, as the session server's delayed answers.
void DemoWorld::startScheduledCalls()
{
    // What was due before the world began never rings.
    for (DemoScheduledCall& call : state_->scheduled)
        call.started = call.started || call.startAt <= QDateTime::currentSecsSinceEpoch();
    starts_ = std::make_unique<QTimer>();
    starts_->setInterval(200);
    const std::weak_ptr<DemoRoutes> weak = routes_;
    QObject::connect(starts_.get(), &QTimer::timeout, [weak] {
        QList<std::shared_ptr<DemoWorldState>> states;
        if (const auto routes = weak.lock()) {
            QMutexLocker lock(&routes->mutex);
            if (const auto first = routes->first.lock())
                states.append(first);
            states.append(routes->others.values());
        }
        for (const auto& state : std::as_const(states))
            state->startDueCalls();
    });
    starts_->start();
}

void DemoWorld::gatherCrowd(int members, int intervalMs)
{
    {
        QMutexLocker lock(&state_->mutex);
        state_->gather(members, qint32(QDateTime::currentSecsSinceEpoch()));
    }
    if (members <= 0 || intervalMs <= 0)
        return;
    chatter_ = std::make_unique<QTimer>();
    chatter_->setInterval(intervalMs);
    const std::weak_ptr<DemoWorldState> weak = state_;
    QObject::connect(chatter_.get(), &QTimer::timeout, [weak] {
        if (const auto state = weak.lock())
            state->chatter();
    });
    chatter_->start();
}

bool DemoWorld::invite(qint32 accountId, qint32 organizationId)
{
    if (!state_->signIn->invite(accountId, organizationId))
        return false;
    Response response;
    {
        QMutexLocker lock(&state_->mutex);
        state_->tellAccount(
            accountId, 0,
            [organizationId](qint32 seq) {
                return QSharedPointer<up::TL_accountUpdateNewInvitation>::create(
                    TLint(organizationId), TLint(seq));
            },
            response);
    }
    for (const Response::Push& push : std::as_const(response.pushes)) {
        if (push.keyId != 0)
            sessions_.pushTo(push.keyId, push.body);
    }
    return true;
}

void DemoWorld::serveGifsOn(testsupport::HttpServer& web)
{
    gifs_->serveSampleCatalogue(web);
}

DemoWorld::~DemoWorld()
{
    starts_.reset();
    chatter_.reset();
    // The relay's lock comes before the world's: not taken here.
    if (state_->relay) {
        state_->relay->setEndListener({});
        state_->relay->setAnswerListener({});
        state_->relay->setBlockedCheck({});
        state_->relay->setUserCheck({});
    }
    if (state_->bridge)
        state_->bridge->setEndListener({});
    state_->signIn->setMembershipListener({});
    state_->signIn->setLeaveCheck({});
    state_->signIn->setSignOutListener({});
    for (quint32 method : methods())
        sessions_.setResponder(method, {});
    // The sends filed its GIFs.
    gifs_.reset();
}

}  // namespace testserver
